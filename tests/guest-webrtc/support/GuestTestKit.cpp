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

// The result always ends in a zero unit, so its data can be passed as a terminated string. Text
// that is not valid UTF-8 converts to null and gives just that zero.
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

// Stops at the first zero or after max units, so a fixed array that is filled to the end is not
// read beyond it. Text that cannot be converted, such as a lone surrogate, gives an empty string.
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
    // A local static is set up on first use, even with several threads arriving at once, and does
    // not depend on the initialization order of other files.
    static std::atomic<std::uint64_t> released{0};
    return released;
}

namespace
{

// The release function that FrameOf puts into a frame. It counts only after the delete, so a test
// that sees the number rise knows the surface and any decoded sample it held are gone.
void ReleaseSurface(void* owner, void*)
{
    delete static_cast<TestSurface*>(owner);
    ReleasedSurfaces().fetch_add(1);
}

// The surface pointer goes in twice: as the resource handle, from which SurfaceOf gets it back,
// and as the owner passed to ReleaseSurface. Whoever holds the frame owes it one call of the
// release function; copying the struct does not copy the surface.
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

} // namespace

// Makes a flat grey picture: all bytes start at 128, neutral for the chroma planes, then the luma
// plane is overwritten. At 320x240 that is 115200 bytes with the first 76800 set to luma. Widening
// to size_t first keeps the product from overflowing 32 bits.
OrvexGuestWebRtcVideoFrameInfo MakeSurfaceFrame(std::uint32_t width, std::uint32_t height, std::uint8_t luma)
{
    auto* surface = new TestSurface{width, height, {}, {}, 0};
    surface->i420.assign(std::size_t{width} * height * 3 / 2, 128);
    std::memset(surface->i420.data(), luma, std::size_t{width} * height);
    return FrameOf(surface);
}

// Takes the pixels as they are, without checking them against the size; they should come to width
// x height x 3 / 2 bytes.
OrvexGuestWebRtcVideoFrameInfo MakeSurfaceFrame(std::uint32_t width, std::uint32_t height,
                                                std::vector<std::uint8_t> i420)
{
    return FrameOf(new TestSurface{width, height, std::move(i420), {}, 0});
}

// Valid only for frames made by FrameOf and only until they are released, since the handle is a
// plain pointer.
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

// Guards the list below, which decoder callbacks append to while tests copy it. Entries stay for
// the life of the process, so a test should look at what was added since it began.
std::mutex g_decoderInputsMutex;
std::vector<DecoderInput> g_decoderInputs;

// Notes what a decoder was given and what came of it: timestamp, key frame flag, NAL unit types
// and the luma range of the picture. Without a picture the luma fields keep their defaults.
void RecordDecoderInput(const OrvexGuestWebRtcEncodedVideoFrameInfo& frame, const TestSurface* picture)
{
    DecoderInput input;
    input.rtpTimestamp = frame.rtpTimestamp;
    input.keyFrame = frame.keyFrame != 0;
    const auto bytes = static_cast<std::size_t>(frame.dataBytes);
    for (std::size_t at = 0; at + 3 < bytes; ++at)
    {
        // Finds the start code 0, 0, 1; a four-byte one matches from its second zero. The low five
        // bits of the byte after it are the NAL type, so 0x67 gives 7, an SPS. The loop bound
        // keeps that byte inside the data.
        if (frame.data[at] == 0 && frame.data[at + 1] == 0 && frame.data[at + 2] == 1)
        {
            input.nalTypes.push_back(frame.data[at + 3] & 0x1F);
            // Together with the loop's own step this lands on the NAL header, past the start code
            // just read.
            at += 2;
        }
    }
    // The luma plane comes first in I420, so width x height bytes suffice here; a shorter buffer
    // is left unmeasured.
    if (picture != nullptr && picture->Bytes() >= std::size_t{picture->width} * picture->height)
    {
        const std::uint8_t* luma = picture->Pixels();
        const auto [low, high] = std::minmax_element(luma, luma + std::size_t{picture->width} * picture->height);
        input.lumaMin = *low;
        input.lumaMax = *high;
    }
    // Taken only now, so scanning the data and the picture does not hold up other threads.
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

    // The description must name its ends "in" and "out", as they are looked up by those names.
    // Only an outright failure counts as one: a pipeline waiting for its first buffer reports an
    // asynchronous change instead.
    bool Start(const std::string& description)
    {
        EnsureGstreamer();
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
            // The pipeline is stopped before the references go, so no streaming thread is still
            // running when its elements are freed.
            gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(source);
            gst_object_unref(sink);
            gst_object_unref(pipeline);
        }
    }
};

// Builds an encoder for one fixed size, which EncodeFrame checks against. On success the pipeline
// belongs to the caller as an opaque pointer until DestroyEncoder; on failure the unique_ptr takes
// it down and the caller's pointer is left alone.
int32_t CreateEncoder(void*, const OrvexGuestWebRtcVideoCodecConfig* config, void** encoder)
{
    auto codec = std::make_unique<CodecPipeline>();
    codec->width = config->width;
    codec->height = config->height;
    std::ostringstream description;
    // Zero latency makes x264 return a picture for each one put in, which the push and pull in
    // EncodeFrame depend on. The caps ask for whole pictures with start codes, the form the
    // decoder's caps name. A start bitrate below 100 kbps is raised to 100.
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

// Only records the request for the tests to read; the running x264enc keeps the bitrate it was
// created with.
int32_t UpdateEncoderRates(void*, void*, int32_t bitrateKbps, int32_t frameRate)
{
    CodecStats().lastBitrateKbps.store(bitrateKbps);
    CodecStats().lastFrameRate.store(frameRate);
    return 0;
}

// Encodes on the caller's thread: one picture in, one coded picture out, handed to the sink before
// returning. Gives 0 on success, -2 for a surface that is missing or of another size, -7 when
// nothing comes out within a second, and -99 for other failures, a refusing sink among them.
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
        // Sent ahead of the picture so that the encoder meets the request first and makes this
        // picture the key frame. TRUE asks for the parameter sets to be sent along with it.
        gst_pad_push_event(pad, gst_video_event_new_downstream_force_key_unit(GST_CLOCK_TIME_NONE, GST_CLOCK_TIME_NONE,
                                                                              GST_CLOCK_TIME_NONE, TRUE, 0));
        gst_object_unref(pad);
    }
    GstBuffer* buffer = gst_buffer_new_memdup(surface->Pixels(), surface->Bytes());
    // RTP video time runs at 90000 ticks a second: 3000 ticks become 33333333 ns. The scale
    // function keeps the product with GST_SECOND from overflowing on the way.
    GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(rtpTimestamp, GST_SECOND, 90000);
    // The push takes over the buffer whether or not it succeeds, so it is not released here.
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
    // Stays in place if the coded buffer cannot be mapped.
    int32_t result = -99;
    if (gst_buffer_map(coded, &map, GST_MAP_READ))
    {
        OrvexGuestWebRtcEncodedVideoFrameInfo info{};
        info.size = sizeof(info);
        // Points straight into the mapped buffer, so the sink has to copy or finish with the data
        // before it returns.
        info.data = map.data;
        info.dataBytes = static_cast<int32_t>(map.size);
        info.rtpTimestamp = rtpTimestamp;
        // GStreamer marks the pictures that depend on others; one without the flag is a key frame.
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
    // Belongs to no element and is held by this struct. DecodeFrame pushes into it directly,
    // without an appsrc and its thread in between.
    GstPad* feed = nullptr;

    bool Start()
    {
        EnsureGstreamer();
        GError* error = nullptr;
        // One decoder thread and no queue keep the work on the pushing thread. With async off, the
        // sink lets the pipeline reach PLAYING without waiting for a first picture.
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
        // A pad refuses data until it is active, and the elements behind it must be running by
        // now. The events then have to go in this order, stream start, caps, segment, ahead of any
        // buffer; an appsrc would send them by itself.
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
    // Copes with a Start that stopped halfway, where sink or feed may still be null. The pipeline
    // is stopped before the pad feeding it is shut and released.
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

// The configuration is ignored: the decoder learns the picture size from the stream's own
// parameter sets.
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

// Decodes on the caller's thread and hands the picture to the sink before returning. Gives 0 when
// the sink took it, -7 when the data produced no picture, and -99 when the push, the mapping or
// the sink failed.
int32_t DecodeFrame(void*, void* decoder, const OrvexGuestWebRtcEncodedVideoFrameInfo* frame,
                    OrvexGuestWebRtcDecodedFrameSink sink, void* sinkContext)
{
    auto* codec = static_cast<InlineDecoder*>(decoder);
    // A copy, because the frame's data belongs to the caller while the decoder may hold on to its
    // buffer.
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
    // No waiting is needed: the push above ran the decoder to its end, so a picture is either
    // queued already or not coming for this data.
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
        // Until the shared_ptr below exists nothing cleans up by itself, so this path frees the
        // pair, the surface and the sample by hand.
        if (!gst_buffer_map(gst_sample_get_buffer(sample), &mapped->second, GST_MAP_READ))
        {
            delete mapped;
            delete surface;
            gst_sample_unref(sample);
            return -99;
        }
        surface->decodedBytes = mapped->second.size;
        // The pixels are not copied. This deleter runs when the last holder of the surface's
        // pixels lets go, and it unmaps before it drops the sample, since the mapping lives in the
        // sample's buffer.
        surface->decoded = std::shared_ptr<const std::uint8_t>(mapped->second.data, [mapped](const std::uint8_t*) {
            gst_buffer_unmap(gst_sample_get_buffer(mapped->first), &mapped->second);
            gst_sample_unref(mapped->first);
            delete mapped;
        });
        // The deleter owns the sample from here on; clearing the pointer keeps the release at the
        // end from dropping it a second time.
        sample = nullptr;
        // Must come before the sink call, because a sink that takes the frame may release it at
        // once and the surface would be gone.
        RecordDecoderInput(*frame, surface);
        OrvexGuestWebRtcVideoFrameInfo decoded = FrameOf(surface);
        decoded.timestampNs = frame->timestampNs;
        // Zero means the sink accepted the frame and now owes the release call. Otherwise the
        // surface is released here, which ReleasedSurfaces counts as well.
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

// There is nothing to flush, as DecodeFrame pulls each picture in the same call that produced it.
int32_t FlushDecoder(void*, void*)
{
    return 0;
}

void DestroyDecoder(void*, void* decoder)
{
    delete static_cast<InlineDecoder*>(decoder);
}

// Only its address is used, as a non-null user pointer; the callbacks ignore that argument.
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

// The callbacks have to be registered before the engine is initialized. A result of -7 from the
// registration is let through as well; any other failure is returned without initializing.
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
    // Called on the engine's thread with the log as its user pointer. The event is copied into an
    // entry before the lock is taken, so nothing in the log points back into the engine's memory.
    auto* log = static_cast<EventLog*>(self);
    Entry entry;
    entry.kind = event->kind;
    entry.code = event->code;
    entry.peerId = event->peerId;
    // The separate text with its own length wins when there is one; otherwise the event's fixed
    // field is read, up to 512 units or its first zero.
    entry.message = FromUtf16(event->messageText != nullptr ? event->messageText : event->message,
                              event->messageText != nullptr ? event->messageLength : 512);
    entry.width = event->width;
    entry.height = event->height;
    entry.frames = event->frames;
    entry.mediaFormat = event->mediaFormat;
    entry.dataBytes = event->dataBytes;
    entry.screenGeneration = event->screenGeneration;
    entry.timestampNs = event->timestampNs;
    // The id of the thread that delivered the event, so tests can tell where callbacks run.
    entry.thread = static_cast<long>(gettid());
    std::lock_guard lock(log->mutex_);
    // A candidate is stored twice: here to be taken once by TakeCandidates, and in entries_ as
    // part of the lasting record. The copy has to happen before the entry is moved away below.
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

// An empty message matches any text, so only the kind decides then.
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

// The predicate sees the whole history, so an event from before the call satisfies it at once. It
// runs with the log's mutex held and must work on the entries it is given, not call back into this
// log.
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

// Leaves entries_ untouched: taken candidates still show up in Snapshot and Count.
std::vector<std::string> EventLog::TakeCandidates()
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> taken(candidates_.begin(), candidates_.end());
    candidates_.clear();
    return taken;
}

// Fields not set here stay zero from the braces; the size tells the engine which layout of the
// struct it was given.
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

// Writes the value as 64 squares of 16 x 16 luma samples along the top edge, lowest bit at the
// left: 235 for a one, 16 for a zero. A value of 5 lights squares 0 and 2. The picture must be at
// least 1024 wide and 16 high, which is not checked here.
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

// Reads back what StampPicture wrote, even after lossy coding. Rows must lie exactly width bytes
// apart. A picture too small for the stamp gives -1, so -1 is no use as a stamped value.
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
        // Only the inner 8 x 8 samples count, leaving out four on every side where coding blurs
        // neighbouring squares together. Their average over 64 samples is compared with 128, about
        // midway between the two levels.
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

// ---- Wiring ---------------------------------------------------------------------------

namespace
{

// Reads the three values of an engine candidate event's JSON.
bool ReadCandidateJson(const std::string& json, std::string& candidate, std::uint32_t& lineIndex)
{
    // A plain text search rather than a JSON parser: it expects these keys without spaces around
    // the colon and a candidate without escaped quotes. If either key is missing, both outputs
    // stay as they were.
    const std::string key = "\"candidate\":\"";
    const std::size_t start = json.find(key);
    const std::size_t index = json.find("\"sdpMLineIndex\":");
    if (start == std::string::npos || index == std::string::npos)
    {
        return false;
    }
    const std::size_t end = json.find('"', start + key.size());
    candidate = json.substr(start + key.size(), end - start - key.size());
    // The searched key is 16 characters long, so the number starts right behind it; stoul stops at
    // the first character that is not a digit.
    lineIndex = static_cast<std::uint32_t>(std::stoul(json.substr(index + 16)));
    return true;
}

} // namespace

// Moves the candidates known so far, once in each direction. Both sides keep finding more for a
// while, so it is meant to be called again until the connection stands; each call passes on only
// what is new.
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

// Runs the whole exchange in its fixed order: offer from the guest, answer from the engine, answer
// back to the guest. It stops at the first step that fails and names it in failure, which is left
// alone on success. Candidates are not included; ExchangeCandidates carries them.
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
    // The engine writes into this buffer and is told its size. It starts out zeroed and is read
    // back as terminated text.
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
