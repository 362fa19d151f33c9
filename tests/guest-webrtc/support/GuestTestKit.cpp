#include "tests/guest-webrtc/support/GuestTestKit.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/video/video.h>
#include <gst/webrtc/webrtc.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unistd.h>
#include <sstream>
#include <thread>

namespace Orvex::Tests::Guest
{

std::vector<std::uint16_t> Utf16(const std::string& text)
{
    std::vector<std::uint16_t> units;
    gunichar2* converted = g_utf8_to_utf16(text.c_str(), -1, nullptr, nullptr, nullptr);
    for (gunichar2* unit = converted; unit != nullptr && *unit != 0; ++unit)
    {
        units.push_back(*unit);
    }
    g_free(converted);
    units.push_back(0);
    return units;
}

std::string FromUtf16(const std::uint16_t* text, std::size_t max)
{
    std::size_t length = 0;
    while (length < max && text[length] != 0)
    {
        ++length;
    }
    gchar* converted = g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(text), static_cast<glong>(length), nullptr,
                                       nullptr, nullptr);
    std::string result = converted != nullptr ? converted : "";
    g_free(converted);
    return result;
}

std::string LastError()
{
    std::uint16_t buffer[1024];
    OrvexGuestWebRtc_GetLastError(buffer, 1024);
    return FromUtf16(buffer);
}

// ---- Surfaces -----------------------------------------------------------------

std::atomic<std::uint64_t>& ReleasedSurfaces()
{
    static std::atomic<std::uint64_t> released{0};
    return released;
}

namespace
{

void ReleaseSurface(void* owner, void*)
{
    delete static_cast<TestSurface*>(owner);
    ReleasedSurfaces().fetch_add(1);
}

OrvexGuestWebRtcVideoFrameInfo FrameOf(TestSurface* surface)
{
    OrvexGuestWebRtcVideoFrameInfo frame{};
    frame.size = sizeof(frame);
    frame.storageKind = ORVEX_GUEST_WEBRTC_STORAGE_GPU_TEXTURE;
    frame.view.size = 600;
    frame.view.format.size = 128;
    frame.view.format.width = surface->width;
    frame.view.format.height = surface->height;
    frame.view.resource.size = 264;
    frame.view.resource.handle = reinterpret_cast<std::uint64_t>(surface);
    frame.view.synchronization.size = 48;
    frame.releaseOwner = surface;
    frame.releaseFunction = &ReleaseSurface;
    return frame;
}

std::once_flag g_gstOnce;

void EnsureGst()
{
    std::call_once(g_gstOnce, [] { gst_init(nullptr, nullptr); });
}

} // namespace

OrvexGuestWebRtcVideoFrameInfo MakeSurfaceFrame(std::uint32_t width, std::uint32_t height, std::uint8_t luma)
{
    auto* surface = new TestSurface{width, height, {}, {}, 0};
    surface->i420.assign(std::size_t{width} * height * 3 / 2, 128);
    std::memset(surface->i420.data(), luma, std::size_t{width} * height);
    return FrameOf(surface);
}

OrvexGuestWebRtcVideoFrameInfo MakeSurfaceFrame(std::uint32_t width, std::uint32_t height,
                                                std::vector<std::uint8_t> i420)
{
    return FrameOf(new TestSurface{width, height, std::move(i420), {}, 0});
}

const TestSurface* SurfaceOf(const OrvexGuestWebRtcVideoFrameInfo& frame)
{
    return reinterpret_cast<const TestSurface*>(frame.view.resource.handle);
}

// ---- Test codec -------------------------------------------------------------------

TestCodecStats& CodecStats()
{
    static TestCodecStats stats;
    return stats;
}

namespace
{

std::mutex g_decoderInputsMutex;
std::vector<DecoderInput> g_decoderInputs;

void RecordDecoderInput(const OrvexGuestWebRtcEncodedVideoFrameInfo& frame, const TestSurface* picture)
{
    DecoderInput input;
    input.rtpTimestamp = frame.rtpTimestamp;
    input.keyFrame = frame.keyFrame != 0;
    const auto bytes = static_cast<std::size_t>(frame.dataBytes);
    for (std::size_t at = 0; at + 3 < bytes; ++at)
    {
        if (frame.data[at] == 0 && frame.data[at + 1] == 0 && frame.data[at + 2] == 1)
        {
            input.nalTypes.push_back(frame.data[at + 3] & 0x1F);
            at += 2;
        }
    }
    if (picture != nullptr && picture->Bytes() >= std::size_t{picture->width} * picture->height)
    {
        const std::uint8_t* luma = picture->Pixels();
        const auto [low, high] = std::minmax_element(luma, luma + std::size_t{picture->width} * picture->height);
        input.lumaMin = *low;
        input.lumaMax = *high;
    }
    std::lock_guard lock(g_decoderInputsMutex);
    g_decoderInputs.push_back(std::move(input));
}

} // namespace

std::vector<DecoderInput> DecoderInputs()
{
    std::lock_guard lock(g_decoderInputsMutex);
    return g_decoderInputs;
}

namespace
{

// A pipeline from one appsrc to one appsink, pushed and pulled synchronously.
struct CodecPipeline
{
    GstElement* pipeline = nullptr;
    GstElement* source = nullptr;
    GstElement* sink = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool Start(const std::string& description)
    {
        EnsureGst();
        GError* error = nullptr;
        pipeline = gst_parse_launch(description.c_str(), &error);
        if (error != nullptr)
        {
            g_error_free(error);
            return false;
        }
        source = gst_bin_get_by_name(GST_BIN(pipeline), "in");
        sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
        return gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    }
    ~CodecPipeline()
    {
        if (pipeline != nullptr)
        {
            gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(source);
            gst_object_unref(sink);
            gst_object_unref(pipeline);
        }
    }
};

int32_t CreateEncoder(void*, const OrvexGuestWebRtcVideoCodecConfig* config, void** encoder)
{
    auto codec = std::make_unique<CodecPipeline>();
    codec->width = config->width;
    codec->height = config->height;
    std::ostringstream description;
    description << "appsrc name=in format=time caps=video/x-raw,format=I420,width=" << config->width
                << ",height=" << config->height
                << ",framerate=30/1 ! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=60 bitrate="
                << std::max<std::uint32_t>(config->startBitrateKbps, 100)
                << " ! video/x-h264,profile=constrained-baseline,stream-format=byte-stream,alignment=au "
                   "! appsink name=out sync=false";
    if (!codec->Start(description.str()))
    {
        return -99;
    }
    CodecStats().encodersCreated.fetch_add(1);
    CodecStats().lastEncoderWidth.store(config->width);
    *encoder = codec.release();
    return 0;
}

int32_t UpdateEncoderRates(void*, void*, int32_t bitrateKbps, int32_t frameRate)
{
    CodecStats().lastBitrateKbps.store(bitrateKbps);
    CodecStats().lastFrameRate.store(frameRate);
    return 0;
}

int32_t EncodeFrame(void*, void* encoder, const OrvexGuestWebRtcVideoFrameInfo* frame, uint32_t rtpTimestamp,
                    int32_t keyFrame, OrvexGuestWebRtcEncodedFrameSink sink, void* sinkContext)
{
    auto* codec = static_cast<CodecPipeline*>(encoder);
    const TestSurface* surface = SurfaceOf(*frame);
    if (surface == nullptr || surface->width != codec->width || surface->height != codec->height)
    {
        return -2;
    }
    if (keyFrame != 0)
    {
        CodecStats().keyFramesRequested.fetch_add(1);
        GstPad* pad = gst_element_get_static_pad(codec->source, "src");
        gst_pad_push_event(pad, gst_video_event_new_downstream_force_key_unit(GST_CLOCK_TIME_NONE, GST_CLOCK_TIME_NONE,
                                                                              GST_CLOCK_TIME_NONE, TRUE, 0));
        gst_object_unref(pad);
    }
    GstBuffer* buffer = gst_buffer_new_memdup(surface->Pixels(), surface->Bytes());
    GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(rtpTimestamp, GST_SECOND, 90000);
    if (gst_app_src_push_buffer(GST_APP_SRC(codec->source), buffer) != GST_FLOW_OK)
    {
        return -99;
    }
    GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(codec->sink), GST_SECOND);
    if (sample == nullptr)
    {
        return -7;
    }
    GstBuffer* coded = gst_sample_get_buffer(sample);
    GstMapInfo map;
    int32_t result = -99;
    if (gst_buffer_map(coded, &map, GST_MAP_READ))
    {
        OrvexGuestWebRtcEncodedVideoFrameInfo info{};
        info.size = sizeof(info);
        info.data = map.data;
        info.dataBytes = static_cast<int32_t>(map.size);
        info.rtpTimestamp = rtpTimestamp;
        info.keyFrame = GST_BUFFER_FLAG_IS_SET(coded, GST_BUFFER_FLAG_DELTA_UNIT) ? 0 : 1;
        info.qp = -1;
        result = sink(&info, sinkContext) == 0 ? 0 : -99;
        gst_buffer_unmap(coded, &map);
    }
    gst_sample_unref(sample);
    CodecStats().framesEncoded.fetch_add(1);
    return result;
}

void DestroyEncoder(void*, void* encoder)
{
    delete static_cast<CodecPipeline*>(encoder);
}

// A decoder that runs on the caller's thread, as a hardware decoder's call does: coded
// units go in through a pad of our own, so each push returns with its picture queued
// in the sink.
struct InlineDecoder
{
    GstElement* pipeline = nullptr;
    GstElement* sink = nullptr;
    GstPad* feed = nullptr;

    bool Start()
    {
        EnsureGst();
        GError* error = nullptr;
        pipeline = gst_parse_launch("avdec_h264 name=dec max-threads=1 ! videoconvert ! video/x-raw,format=I420 "
                                    "! appsink name=out sync=false async=false",
                                    &error);
        if (error != nullptr)
        {
            g_error_free(error);
            return false;
        }
        sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
        GstElement* decoder = gst_bin_get_by_name(GST_BIN(pipeline), "dec");
        GstPad* input = gst_element_get_static_pad(decoder, "sink");
        feed = gst_pad_new("feed", GST_PAD_SRC);
        const bool linked = gst_pad_link(feed, input) == GST_PAD_LINK_OK;
        gst_object_unref(input);
        gst_object_unref(decoder);
        if (!linked || gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        {
            return false;
        }
        gst_pad_set_active(feed, TRUE);
        gst_pad_push_event(feed, gst_event_new_stream_start("guest-test-decoder"));
        GstCaps* caps = gst_caps_from_string("video/x-h264,stream-format=byte-stream,alignment=au");
        gst_pad_push_event(feed, gst_event_new_caps(caps));
        gst_caps_unref(caps);
        GstSegment segment;
        gst_segment_init(&segment, GST_FORMAT_TIME);
        gst_pad_push_event(feed, gst_event_new_segment(&segment));
        return true;
    }
    ~InlineDecoder()
    {
        if (pipeline != nullptr)
        {
            gst_element_set_state(pipeline, GST_STATE_NULL);
            if (feed != nullptr)
            {
                gst_pad_set_active(feed, FALSE);
                gst_object_unref(feed);
            }
            if (sink != nullptr)
            {
                gst_object_unref(sink);
            }
            gst_object_unref(pipeline);
        }
    }
};

int32_t CreateDecoder(void*, const OrvexGuestWebRtcVideoCodecConfig*, void** decoder)
{
    auto codec = std::make_unique<InlineDecoder>();
    if (!codec->Start())
    {
        return -99;
    }
    CodecStats().decodersCreated.fetch_add(1);
    *decoder = codec.release();
    return 0;
}

int32_t DecodeFrame(void*, void* decoder, const OrvexGuestWebRtcEncodedVideoFrameInfo* frame,
                    OrvexGuestWebRtcDecodedFrameSink sink, void* sinkContext)
{
    auto* codec = static_cast<InlineDecoder*>(decoder);
    GstBuffer* buffer = gst_buffer_new_memdup(frame->data, static_cast<gsize>(frame->dataBytes));
    GST_BUFFER_PTS(buffer) = static_cast<GstClockTime>(frame->timestampNs);
    if (frame->keyFrame == 0)
    {
        GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT);
    }
    if (gst_pad_push(codec->feed, buffer) != GST_FLOW_OK)
    {
        RecordDecoderInput(*frame, nullptr);
        return -99;
    }
    GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(codec->sink), 0);
    if (sample == nullptr)
    {
        RecordDecoderInput(*frame, nullptr);
        return -7;
    }
    GstVideoInfo info;
    int32_t result = -99;
    if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample)))
    {
        auto* surface = new TestSurface{static_cast<std::uint32_t>(info.width), static_cast<std::uint32_t>(info.height), {}, {}, 0};
        // The surface keeps the sample mapped until it is released.
        auto* mapped = new std::pair<GstSample*, GstMapInfo>(sample, GstMapInfo{});
        if (!gst_buffer_map(gst_sample_get_buffer(sample), &mapped->second, GST_MAP_READ))
        {
            delete mapped;
            delete surface;
            gst_sample_unref(sample);
            return -99;
        }
        surface->decodedBytes = mapped->second.size;
        surface->decoded = std::shared_ptr<const std::uint8_t>(mapped->second.data, [mapped](const std::uint8_t*) {
            gst_buffer_unmap(gst_sample_get_buffer(mapped->first), &mapped->second);
            gst_sample_unref(mapped->first);
            delete mapped;
        });
        sample = nullptr;
        RecordDecoderInput(*frame, surface);
        OrvexGuestWebRtcVideoFrameInfo decoded = FrameOf(surface);
        decoded.timestampNs = frame->timestampNs;
        if (sink(&decoded, sinkContext) == 0)
        {
            result = 0;
        }
        else
        {
            ReleaseSurface(surface, nullptr); // not taken: still ours
        }
        CodecStats().framesDecoded.fetch_add(1);
    }
    if (sample != nullptr)
    {
        gst_sample_unref(sample);
    }
    return result;
}

int32_t FlushDecoder(void*, void*)
{
    return 0;
}

void DestroyDecoder(void*, void* decoder)
{
    delete static_cast<InlineDecoder*>(decoder);
}

int g_codecUserData = 0;

} // namespace

OrvexGuestWebRtcHardwareVideoCallbacks TestCodecCallbacks()
{
    OrvexGuestWebRtcHardwareVideoCallbacks callbacks{};
    callbacks.size = sizeof(callbacks);
    callbacks.userData = &g_codecUserData;
    callbacks.createEncoder = &CreateEncoder;
    callbacks.updateEncoderRates = &UpdateEncoderRates;
    callbacks.encodeFrame = &EncodeFrame;
    callbacks.destroyEncoder = &DestroyEncoder;
    callbacks.createDecoder = &CreateDecoder;
    callbacks.decodeFrame = &DecodeFrame;
    callbacks.flushDecoder = &FlushDecoder;
    callbacks.destroyDecoder = &DestroyDecoder;
    return callbacks;
}

std::int32_t StartEngine()
{
    const OrvexGuestWebRtcHardwareVideoCallbacks callbacks = TestCodecCallbacks();
    const std::int32_t configured = OrvexGuestWebRtc_ConfigureHardwareVideo(&callbacks);
    if (configured != 0 && configured != -7)
    {
        return configured;
    }
    return OrvexGuestWebRtc_Initialize();
}

// ---- Events -----------------------------------------------------------------------

void EventLog::Callback(const OrvexGuestWebRtcEvent* event, void* self)
{
    auto* log = static_cast<EventLog*>(self);
    Entry entry;
    entry.kind = event->kind;
    entry.code = event->code;
    entry.peerId = event->peerId;
    entry.message = FromUtf16(event->messageText != nullptr ? event->messageText : event->message,
                              event->messageText != nullptr ? event->messageLength : 512);
    entry.width = event->width;
    entry.height = event->height;
    entry.frames = event->frames;
    entry.mediaFormat = event->mediaFormat;
    entry.dataBytes = event->dataBytes;
    entry.screenGeneration = event->screenGeneration;
    entry.timestampNs = event->timestampNs;
    entry.thread = static_cast<long>(gettid());
    std::lock_guard lock(log->mutex_);
    if (entry.kind == ORVEX_GUEST_WEBRTC_EVENT_LOCAL_ICE_CANDIDATE)
    {
        log->candidates_.push_back(entry.message);
    }
    log->entries_.push_back(std::move(entry));
    log->changed_.notify_all();
}

std::vector<EventLog::Entry> EventLog::Snapshot() const
{
    std::lock_guard lock(mutex_);
    return entries_;
}

std::size_t EventLog::Count(std::int32_t kind, const std::string& message) const
{
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const Entry& entry : entries_)
    {
        count += entry.kind == kind && (message.empty() || entry.message == message) ? 1 : 0;
    }
    return count;
}

bool EventLog::WaitFor(const std::function<bool(const std::vector<Entry>&)>& done,
                       std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return done(entries_); });
}

bool EventLog::WaitForKind(std::int32_t kind, const std::string& message, std::chrono::milliseconds timeout) const
{
    return WaitFor(
        [&](const std::vector<Entry>& entries) {
            for (const Entry& entry : entries)
            {
                if (entry.kind == kind && (message.empty() || entry.message == message))
                {
                    return true;
                }
            }
            return false;
        },
        timeout);
}

std::vector<std::string> EventLog::TakeCandidates()
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> taken(candidates_.begin(), candidates_.end());
    candidates_.clear();
    return taken;
}

OrvexGuestWebRtcSessionConfig SessionConfig(std::int32_t maximumPeers, std::int32_t mode, bool returnVideo,
                                            bool returnAudio)
{
    OrvexGuestWebRtcSessionConfig config{};
    config.size = sizeof(config);
    SetText(config.sessionLabel, "Studio");
    SetText(config.roomId, "room-1");
    SetText(config.displayName, "Host");
    config.maximumPeers = maximumPeers;
    config.mode = mode;
    config.returnVideo = returnVideo ? 1 : 0;
    config.returnAudio = returnAudio ? 1 : 0;
    return config;
}

OrvexGuestWebRtcPeerConfig PeerConfig(const std::string& participant)
{
    OrvexGuestWebRtcPeerConfig config{};
    config.size = sizeof(config);
    SetText(config.participantId, participant);
    SetText(config.displayLabel, participant + " label");
    return config;
}

// ---- Guest stand-in -----------------------------------------------------------------

struct GuestStandIn::Private
{
    GuestStandIn* owner = nullptr;
    std::function<void(const std::uint8_t*, std::uint32_t, std::uint32_t)> onVideoPicture;
    GstElement* pipeline = nullptr;
    GstElement* webrtc = nullptr;
    GstWebRTCDataChannel* channel = nullptr;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::string offer;
    std::vector<std::pair<std::uint32_t, std::string>> candidates;
    std::vector<std::string> received;
    std::atomic<bool> loseNextPictureEnd{false};
};

namespace
{

void OnOfferCreated(GstPromise* promise, gpointer data)
{
    auto* p = static_cast<GuestStandIn::Private*>(data);
    const GstStructure* reply = gst_promise_get_reply(promise);
    GstWebRTCSessionDescription* offer = nullptr;
    gst_structure_get(reply, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &offer, nullptr);
    gst_promise_unref(promise);
    if (offer == nullptr)
    {
        return;
    }
    g_signal_emit_by_name(p->webrtc, "set-local-description", offer, nullptr);
    gchar* text = gst_sdp_message_as_text(offer->sdp);
    {
        std::lock_guard lock(p->mutex);
        p->offer = text;
    }
    p->changed.notify_all();
    g_free(text);
    gst_webrtc_session_description_free(offer);
}

void OnNegotiationNeeded(GstElement* webrtc, gpointer data)
{
    GstPromise* promise = gst_promise_new_with_change_func(&OnOfferCreated, data, nullptr);
    g_signal_emit_by_name(webrtc, "create-offer", nullptr, promise);
}

void OnIceCandidate(GstElement*, guint mline, gchar* candidate, gpointer data)
{
    auto* p = static_cast<GuestStandIn::Private*>(data);
    std::lock_guard lock(p->mutex);
    p->candidates.emplace_back(mline, candidate);
}

void OnMessage(GstWebRTCDataChannel*, gchar* text, gpointer data)
{
    auto* p = static_cast<GuestStandIn::Private*>(data);
    std::lock_guard lock(p->mutex);
    p->received.emplace_back(text != nullptr ? text : "");
    p->changed.notify_all();
}

void CountBuffers(GstElement* sink, std::atomic<std::uint64_t>* counter)
{
    g_object_set(sink, "signal-handoffs", TRUE, "sync", FALSE, nullptr);
    g_signal_connect(sink, "handoff",
                     G_CALLBACK(+[](GstElement*, GstBuffer*, GstPad*, gpointer counter) {
                         static_cast<std::atomic<std::uint64_t>*>(counter)->fetch_add(1);
                     }),
                     counter);
}

} // namespace

struct GuestStandInAccess
{
    static void OnPadAdded(GstElement*, GstPad* pad, gpointer data)
    {
        auto* p = static_cast<GuestStandIn::Private*>(data);
        if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
        {
            return;
        }
        GstCaps* caps = gst_pad_get_current_caps(pad);
        const gchar* media = caps != nullptr ? gst_structure_get_string(gst_caps_get_structure(caps, 0), "media") : nullptr;
        const bool video = media != nullptr && std::strcmp(media, "video") == 0;
        if (caps != nullptr)
        {
            gst_caps_unref(caps);
        }
        const bool pictures = video && p->onVideoPicture;
        GError* error = nullptr;
        GstElement* bin = gst_parse_bin_from_description(
            pictures ? "rtph264depay ! h264parse ! avdec_h264 max-threads=1 ! videoconvert "
                       "! video/x-raw,format=I420 ! appsink name=pictures sync=false"
            : video  ? "rtph264depay ! h264parse ! avdec_h264 ! fakesink name=count"
                     : "rtpopusdepay ! opusdec ! fakesink name=count",
            TRUE, &error);
        if (error != nullptr)
        {
            g_error_free(error);
            return;
        }
        if (pictures)
        {
            GstElement* sink = gst_bin_get_by_name(GST_BIN(bin), "pictures");
            GstAppSinkCallbacks callbacks{};
            callbacks.new_sample = [](GstAppSink* appsink, gpointer data) -> GstFlowReturn {
                auto* self = static_cast<GuestStandIn::Private*>(data);
                GstSample* sample = gst_app_sink_pull_sample(appsink);
                GstVideoInfo info;
                GstMapInfo map;
                GstBuffer* buffer = gst_sample_get_buffer(sample);
                if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) &&
                    gst_buffer_map(buffer, &map, GST_MAP_READ))
                {
                    self->owner->videoFrames_.fetch_add(1);
                    self->onVideoPicture(map.data, static_cast<std::uint32_t>(GST_VIDEO_INFO_WIDTH(&info)),
                                         static_cast<std::uint32_t>(GST_VIDEO_INFO_HEIGHT(&info)));
                    gst_buffer_unmap(buffer, &map);
                }
                gst_sample_unref(sample);
                return GST_FLOW_OK;
            };
            gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, p, nullptr);
            gst_object_unref(sink);
        }
        else
        {
            GstElement* sink = gst_bin_get_by_name(GST_BIN(bin), "count");
            CountBuffers(sink, video ? &p->owner->videoFrames_ : &p->owner->audioBuffers_);
            gst_object_unref(sink);
        }
        gst_bin_add(GST_BIN(p->pipeline), bin);
        gst_element_sync_state_with_parent(bin);
        GstPad* input = gst_element_get_static_pad(bin, "sink");
        gst_pad_link(pad, input);
        gst_object_unref(input);
    }
};

GuestStandIn::GuestStandIn(Options options) : p_(std::make_unique<Private>())
{
    EnsureGst();
    p_->owner = this;
    p_->onVideoPicture = std::move(options.onVideoPicture);
    // With zero-latency tuning x264 cuts every picture into one slice per thread, and
    // the payloader repeats SPS and PPS in front of every IDR slice. Without the
    // parameter sets in band they travel only in the offer.
    std::ostringstream encoder;
    encoder << "x264enc tune=zerolatency speed-preset=ultrafast key-int-max=30";
    if (options.videoSlices > 0)
    {
        encoder << " threads=" << options.videoSlices;
    }
    encoder << " ! video/x-h264,profile=constrained-baseline"
            << (options.parameterSetsInBand ? "" : ",stream-format=avc") << " ! rtph264pay name=videopay config-interval="
            << (options.parameterSetsInBand ? -1 : 0) << " pt=";
    const std::string encode = encoder.str();
    std::ostringstream description;
    description << "webrtcbin name=w bundle-policy=max-bundle";
    if (!options.stunServer.empty())
    {
        description << " stun-server=" << options.stunServer;
    }
    if (options.sendVideo && options.videoFromFrames)
    {
        description << " appsrc name=feed is-live=true format=time do-timestamp=true caps=video/x-raw,format=I420,width="
                    << options.width << ",height=" << options.height << ",framerate=" << options.frameRate
                    << "/1 ! " << encode
                    << options.videoPayloadType << " ! application/x-rtp,media=video,encoding-name=H264,payload="
                    << options.videoPayloadType << " ! w.";
    }
    else if (options.sendVideo)
    {
        description << " videotestsrc is-live=true pattern=ball ! video/x-raw,width=" << options.width
                    << ",height=" << options.height
                    << ",framerate=" << options.frameRate << "/1 ! videoconvert ! " << encode
                    << options.videoPayloadType << " ! application/x-rtp,media=video,encoding-name=H264,payload="
                    << options.videoPayloadType << " ! w.";
    }
    if (options.sendAudio)
    {
        description << " audiotestsrc is-live=true wave=sine ! audioconvert ! audioresample ! opusenc "
                       "! rtpopuspay pt="
                    << options.audioPayloadType << " ! application/x-rtp,media=audio,encoding-name=OPUS,payload="
                    << options.audioPayloadType << " ! w.";
    }
    GError* error = nullptr;
    p_->pipeline = gst_parse_launch(description.str().c_str(), &error);
    if (error != nullptr)
    {
        g_error_free(error);
        return;
    }
    p_->webrtc = gst_bin_get_by_name(GST_BIN(p_->pipeline), "w");
    if (GstElement* pay = gst_bin_get_by_name(GST_BIN(p_->pipeline), "videopay"); pay != nullptr)
    {
        GstPad* out = gst_element_get_static_pad(pay, "src");
        gst_pad_add_probe(
            out, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
            [](GstPad*, GstPadProbeInfo* info, gpointer data) -> GstPadProbeReturn {
                auto* p = static_cast<GuestStandIn::Private*>(data);
                if (!p->loseNextPictureEnd.load())
                {
                    return GST_PAD_PROBE_OK;
                }
                if ((info->type & GST_PAD_PROBE_TYPE_BUFFER) != 0)
                {
                    if (!GST_BUFFER_FLAG_IS_SET(GST_PAD_PROBE_INFO_BUFFER(info), GST_BUFFER_FLAG_MARKER))
                    {
                        return GST_PAD_PROBE_OK;
                    }
                    p->loseNextPictureEnd.store(false);
                    return GST_PAD_PROBE_DROP;
                }
                GstBufferList* list = gst_buffer_list_make_writable(GST_PAD_PROBE_INFO_BUFFER_LIST(info));
                GST_PAD_PROBE_INFO_DATA(info) = list;
                for (guint i = 0; i < gst_buffer_list_length(list); ++i)
                {
                    if (GST_BUFFER_FLAG_IS_SET(gst_buffer_list_get(list, i), GST_BUFFER_FLAG_MARKER))
                    {
                        gst_buffer_list_remove(list, i, 1);
                        p->loseNextPictureEnd.store(false);
                        break;
                    }
                }
                return GST_PAD_PROBE_OK;
            },
            p_.get(), nullptr);
        gst_object_unref(out);
        gst_object_unref(pay);
    }
    g_signal_connect(p_->webrtc, "on-negotiation-needed", G_CALLBACK(&OnNegotiationNeeded), p_.get());
    g_signal_connect(p_->webrtc, "on-ice-candidate", G_CALLBACK(&OnIceCandidate), p_.get());
    g_signal_connect(p_->webrtc, "pad-added", G_CALLBACK(&GuestStandInAccess::OnPadAdded), p_.get());
    gst_element_set_state(p_->pipeline, GST_STATE_READY);
    g_signal_emit_by_name(p_->webrtc, "create-data-channel", "control", nullptr, &p_->channel);
    if (p_->channel != nullptr)
    {
        g_signal_connect(p_->channel, "on-message-string", G_CALLBACK(&OnMessage), p_.get());
    }
    gst_element_set_state(p_->pipeline, GST_STATE_PLAYING);
}

GuestStandIn::~GuestStandIn()
{
    if (p_->pipeline != nullptr)
    {
        gst_element_set_state(p_->pipeline, GST_STATE_NULL);
    }
    if (p_->channel != nullptr)
    {
        g_signal_handlers_disconnect_by_data(p_->channel, p_.get());
        g_object_unref(p_->channel);
    }
    if (p_->webrtc != nullptr)
    {
        gst_object_unref(p_->webrtc);
    }
    if (p_->pipeline != nullptr)
    {
        gst_object_unref(p_->pipeline);
    }
}

bool GuestStandIn::WaitForOffer(std::string& sdp, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(p_->mutex);
    if (!p_->changed.wait_for(lock, timeout, [&] { return !p_->offer.empty(); }))
    {
        return false;
    }
    sdp = p_->offer;
    return true;
}

bool GuestStandIn::ApplyAnswer(const std::string& sdp)
{
    GstSDPMessage* message = nullptr;
    if (gst_sdp_message_new_from_text(sdp.c_str(), &message) != GST_SDP_OK)
    {
        return false;
    }
    GstWebRTCSessionDescription* answer = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, message);
    GstPromise* promise = gst_promise_new();
    g_signal_emit_by_name(p_->webrtc, "set-remote-description", answer, promise);
    gst_promise_wait(promise);
    const GstStructure* reply = gst_promise_get_reply(promise);
    const bool ok = reply == nullptr || !gst_structure_has_field(reply, "error");
    gst_promise_unref(promise);
    gst_webrtc_session_description_free(answer);
    return ok;
}

void GuestStandIn::AddCandidate(std::uint32_t lineIndex, const std::string& candidate)
{
    g_signal_emit_by_name(p_->webrtc, "add-ice-candidate", lineIndex, candidate.c_str());
}

std::vector<std::pair<std::uint32_t, std::string>> GuestStandIn::TakeCandidates()
{
    std::lock_guard lock(p_->mutex);
    auto taken = std::move(p_->candidates);
    p_->candidates.clear();
    return taken;
}

bool GuestStandIn::SendText(const std::string& text)
{
    if (p_->channel == nullptr)
    {
        return false;
    }
    GError* error = nullptr;
    const bool sent = gst_webrtc_data_channel_send_string_full(p_->channel, text.c_str(), &error);
    if (error != nullptr)
    {
        g_error_free(error);
    }
    return sent;
}

void GuestStandIn::PushVideoFrame(const std::vector<std::uint8_t>& i420)
{
    GstElement* feed = gst_bin_get_by_name(GST_BIN(p_->pipeline), "feed");
    if (feed != nullptr)
    {
        gst_app_src_push_buffer(GST_APP_SRC(feed), gst_buffer_new_memdup(i420.data(), i420.size()));
        gst_object_unref(feed);
    }
}

void GuestStandIn::LoseNextPictureEnd()
{
    p_->loseNextPictureEnd.store(true);
}

void StampPicture(std::vector<std::uint8_t>& i420, std::uint32_t width, std::int64_t value)
{
    for (int bit = 0; bit < 64; ++bit)
    {
        const std::uint8_t level = ((static_cast<std::uint64_t>(value) >> bit) & 1u) != 0 ? 235 : 16;
        for (std::uint32_t y = 0; y < 16; ++y)
        {
            std::memset(i420.data() + std::size_t{y} * width + static_cast<std::size_t>(bit) * 16, level, 16);
        }
    }
}

std::int64_t ReadPictureStamp(const std::uint8_t* i420, std::uint32_t width, std::uint32_t height)
{
    if (width < 1024 || height < 16)
    {
        return -1;
    }
    std::uint64_t value = 0;
    for (int bit = 0; bit < 64; ++bit)
    {
        unsigned sum = 0;
        for (std::uint32_t y = 4; y < 12; ++y)
        {
            for (std::uint32_t x = 4; x < 12; ++x)
            {
                sum += i420[std::size_t{y} * width + static_cast<std::size_t>(bit) * 16 + x];
            }
        }
        if (sum / 64 > 128)
        {
            value |= std::uint64_t{1} << bit;
        }
    }
    return static_cast<std::int64_t>(value);
}

bool GuestStandIn::ChannelOpen() const
{
    if (p_->channel == nullptr)
    {
        return false;
    }
    GstWebRTCDataChannelState state = GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED;
    g_object_get(p_->channel, "ready-state", &state, nullptr);
    return state == GST_WEBRTC_DATA_CHANNEL_STATE_OPEN;
}

std::vector<std::string> GuestStandIn::Received() const
{
    std::lock_guard lock(p_->mutex);
    return p_->received;
}

std::string GuestStandIn::ConnectionState() const
{
    GstWebRTCPeerConnectionState state = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
    g_object_get(p_->webrtc, "connection-state", &state, nullptr);
    return std::to_string(static_cast<int>(state));
}

// ---- Wiring ---------------------------------------------------------------------------

namespace
{

// Reads the three values of an engine candidate event's JSON.
bool ReadCandidateJson(const std::string& json, std::string& candidate, std::uint32_t& lineIndex)
{
    const std::string key = "\"candidate\":\"";
    const std::size_t start = json.find(key);
    const std::size_t index = json.find("\"sdpMLineIndex\":");
    if (start == std::string::npos || index == std::string::npos)
    {
        return false;
    }
    const std::size_t end = json.find('"', start + key.size());
    candidate = json.substr(start + key.size(), end - start - key.size());
    lineIndex = static_cast<std::uint32_t>(std::stoul(json.substr(index + 16)));
    return true;
}

} // namespace

void ExchangeCandidates(OrvexGuestWebRtcPeer peer, EventLog& events, GuestStandIn& guest)
{
    for (const auto& [line, candidate] : guest.TakeCandidates())
    {
        OrvexGuestWebRtc_AddRemoteIceCandidate(peer, candidate.c_str(), "0", static_cast<int32_t>(line));
    }
    for (const std::string& json : events.TakeCandidates())
    {
        std::string candidate;
        std::uint32_t line = 0;
        if (ReadCandidateJson(json, candidate, line))
        {
            guest.AddCandidate(line, candidate);
        }
    }
}

bool Negotiate(OrvexGuestWebRtcPeer peer, GuestStandIn& guest, std::string& failure)
{
    std::string offer;
    if (!guest.WaitForOffer(offer))
    {
        failure = "the stand-in made no offer";
        return false;
    }
    if (OrvexGuestWebRtc_SetRemoteOffer(peer, offer.c_str()) != 0)
    {
        failure = "offer refused: " + LastError();
        return false;
    }
    std::vector<char> answer(64 * 1024);
    if (OrvexGuestWebRtc_CreateLocalAnswer(peer, answer.data(), static_cast<int32_t>(answer.size())) != 0)
    {
        failure = "no answer: " + LastError();
        return false;
    }
    if (!guest.ApplyAnswer(answer.data()))
    {
        failure = "the stand-in refused the answer";
        return false;
    }
    return true;
}

} // namespace Orvex::Tests::Guest
