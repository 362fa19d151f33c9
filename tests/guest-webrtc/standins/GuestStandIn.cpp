/*
 * Builds a GStreamer pipeline around a webrtcbin that makes an offer, sends test or pushed video
 * and a sine, and decodes what the other side returns. The constructor writes the pipeline as
 * text, connects the signals and starts it; from then on GStreamer's threads run the callbacks,
 * which fill the private state under its mutex or through atomics. The public methods read that
 * state from the test's thread. A caller waits for the offer, applies the answer, trades
 * candidates and then watches the counters. At the end, two plain functions measure how strongly a
 * tone stands out in the received samples.
 */
#include "tests/guest-webrtc/standins/GuestStandIn.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/video/video.h>
#include <gst/webrtc/webrtc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <numbers>
#include <sstream>

namespace Orvex::Tests::Guest
{

namespace
{

// One second at the rate the samples branch forces through its caps: 48000 Hz in one channel, so
// one float is one sample.
constexpr std::size_t kKeptAudioSamples = 48000;
std::once_flag g_gstOnce;

} // namespace

// Callers that arrive while another thread is still initializing block in call_once until it is
// done, so GStreamer is ready for whoever returns from here.
void EnsureGstreamer()
{
    std::call_once(g_gstOnce, [] { gst_init(nullptr, nullptr); });
}

// The state shared between the test's thread and GStreamer's. The mutex guards offer, candidates,
// received, audio and audioSamples. The owner, onVideoPicture and keepAudio are set before any
// signal is connected and only read afterwards, so the callbacks use them without the lock.
struct GuestStandIn::Private
{
    GuestStandIn* owner = nullptr;
    std::function<void(const std::uint8_t*, std::uint32_t, std::uint32_t)> onVideoPicture;
    GstElement* pipeline = nullptr;
    GstElement* webrtc = nullptr;
    // An owned reference, released in the destructor; null when the pipeline could not be parsed
    // or the channel was not created.
    GstWebRTCDataChannel* channel = nullptr;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::string offer;
    std::vector<std::pair<std::uint32_t, std::string>> candidates;
    std::vector<std::string> received;
    bool keepAudio = false;
    std::deque<float> audio; // the newest second of received audio
    std::uint64_t audioSamples = 0;
    // Set on the test's thread and cleared by the pad probe on a streaming thread, so the probe
    // needs no lock for the packets it lets through.
    std::atomic<bool> loseNextPictureEnd{false};
};

namespace
{

// The answer to create-offer. The offer goes to webrtcbin as the local description before it is
// published, so whoever WaitForOffer wakes can already go on with the answer.
void OnOfferCreated(GstPromise* promise, gpointer data)
{
    auto* p = static_cast<GuestStandIn::Private*>(data);
    const GstStructure* reply = gst_promise_get_reply(promise);
    GstWebRTCSessionDescription* offer = nullptr;
    // For a boxed type this hands out a copy, which is why the promise can be dropped right after
    // and the offer is freed separately at the end. If the reply holds no offer, the pointer stays
    // null.
    gst_structure_get(reply, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &offer, nullptr);
    gst_promise_unref(promise);
    if (offer == nullptr)
    {
        return;
    }
    g_signal_emit_by_name(p->webrtc, "set-local-description", offer, nullptr);
    gchar* text = gst_sdp_message_as_text(offer->sdp);
    {
        // The inner scope drops the lock before notify_all, so a woken waiter does not run
        // straight into a mutex that is still held.
        std::lock_guard lock(p->mutex);
        p->offer = text;
    }
    p->changed.notify_all();
    g_free(text);
    gst_webrtc_session_description_free(offer);
}

// The request is asynchronous: the promise calls OnOfferCreated once the reply is there, with the
// same private state as data, and the reference is given up there.
void OnNegotiationNeeded(GstElement* webrtc, gpointer data)
{
    GstPromise* promise = gst_promise_new_with_change_func(&OnOfferCreated, data, nullptr);
    g_signal_emit_by_name(webrtc, "create-offer", nullptr, promise);
}

// Candidates trickle in on a GStreamer thread after the local description is set. Nothing is
// notified, because no method waits for them; TakeCandidates has to be polled.
void OnIceCandidate(GstElement*, guint mline, gchar* candidate, gpointer data)
{
    auto* p = static_cast<GuestStandIn::Private*>(data);
    std::lock_guard lock(p->mutex);
    p->candidates.emplace_back(mline, candidate);
}

// A message without text is kept as an empty string, so it still counts as received. The
// notification also wakes WaitForOffer, whose predicate then simply checks the offer again.
void OnMessage(GstWebRTCDataChannel*, gchar* text, gpointer data)
{
    auto* p = static_cast<GuestStandIn::Private*>(data);
    std::lock_guard lock(p->mutex);
    p->received.emplace_back(text != nullptr ? text : "");
    p->changed.notify_all();
}

// A fakesink emits handoff only with signal-handoffs on, and sync off lets it count buffers as
// they arrive instead of at their clock time. The counter is used for as long as the sink runs, so
// it must outlive the pipeline.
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

// The class befriends this struct by name, which lets the callbacks inside it reach the private
// counters videoFrames_ and audioBuffers_.
struct GuestStandInAccess
{
    // Plugs a receiving branch onto a new webrtcbin pad. The media type and the options select one
    // of four: decoded pictures or counted video, kept samples or counted audio. Whatever is not
    // marked as video takes an audio branch.
    static void OnPadAdded(GstElement*, GstPad* pad, gpointer data)
    {
        auto* p = static_cast<GuestStandIn::Private*>(data);
        // The signal fires for sink pads too; received media leaves webrtcbin only through source
        // pads.
        if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
        {
            return;
        }
        GstCaps* caps = gst_pad_get_current_caps(pad);
        // The string belongs to the caps, so it has to be compared before they are released below.
        const gchar* media = caps != nullptr ? gst_structure_get_string(gst_caps_get_structure(caps, 0), "media") : nullptr;
        const bool video = media != nullptr && std::strcmp(media, "video") == 0;
        if (caps != nullptr)
        {
            gst_caps_unref(caps);
        }
        const bool pictures = video && p->onVideoPicture;
        const bool samples = !video && p->keepAudio;
        GError* error = nullptr;
        // TRUE gives the bin ghost pads for its unlinked ends, and the "sink" pad linked at the
        // end of this method is one of them. The caps in front of each appsink fix the layout its
        // callback relies on: I420 pictures, or interleaved mono 32-bit floats at 48 kHz.
        GstElement* bin = gst_parse_bin_from_description(
            pictures  ? "rtph264depay ! h264parse ! avdec_h264 max-threads=1 ! videoconvert "
                        "! video/x-raw,format=I420 ! appsink name=pictures sync=false"
            : video   ? "rtph264depay ! h264parse ! avdec_h264 ! fakesink name=count"
            : samples ? "rtpopusdepay ! opusdec ! audioconvert ! audioresample "
                        "! audio/x-raw,format=F32LE,rate=48000,channels=1,layout=interleaved "
                        "! appsink name=samples sync=false"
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
            // Runs on a streaming thread. The picture is counted before it is handed over, so a
            // handler that reads VideoFramesReceived finds its own picture included. The pixels
            // stay valid only until the unmap below; a handler that wants to keep them must copy.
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
            // The callbacks struct is copied by the sink, so the local one may go out of scope.
            // The lambdas capture nothing and get the private state through the data pointer.
            gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, p, nullptr);
            gst_object_unref(sink);
        }
        else if (samples)
        {
            GstElement* sink = gst_bin_get_by_name(GST_BIN(bin), "samples");
            GstAppSinkCallbacks callbacks{};
            callbacks.new_sample = [](GstAppSink* appsink, gpointer data) -> GstFlowReturn {
                auto* self = static_cast<GuestStandIn::Private*>(data);
                GstSample* sample = gst_app_sink_pull_sample(appsink);
                GstMapInfo map;
                GstBuffer* buffer = gst_sample_get_buffer(sample);
                if (gst_buffer_map(buffer, &map, GST_MAP_READ))
                {
                    const auto* values = reinterpret_cast<const float*>(map.data);
                    // Mono floats take four bytes each: a 20 ms buffer of 3840 bytes holds 960
                    // samples.
                    const std::size_t count = map.size / sizeof(float);
                    {
                        std::lock_guard lock(self->mutex);
                        // New samples go in at the back and the surplus leaves at the front. With
                        // 47500 kept and 960 arriving, the 460 oldest are dropped; audioSamples
                        // still grows by the full 960.
                        self->audio.insert(self->audio.end(), values, values + count);
                        while (self->audio.size() > kKeptAudioSamples)
                        {
                            self->audio.pop_front();
                        }
                        self->audioSamples += count;
                    }
                    self->owner->audioBuffers_.fetch_add(1);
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
            // The same sink serves both media, so the counter is chosen here; each one counts
            // buffers after decoding, not packets.
            CountBuffers(sink, video ? &p->owner->videoFrames_ : &p->owner->audioBuffers_);
            gst_object_unref(sink);
        }
        // The bin must be in the pipeline before it can follow the pipeline's state or be linked
        // to a pad there. Raising its state before the link matters as well, since an element that
        // is not yet active refuses the data pushed into it.
        gst_bin_add(GST_BIN(p->pipeline), bin);
        gst_element_sync_state_with_parent(bin);
        GstPad* input = gst_element_get_static_pad(bin, "sink");
        gst_pad_link(pad, input);
        gst_object_unref(input);
    }
};

// The options are stored first because the callbacks read them, then the pipeline is described,
// parsed, wired and started. If parsing fails the constructor returns early, webrtc and channel
// stay null, and WaitForOffer runs into its timeout.
GuestStandIn::GuestStandIn(Options options) : p_(std::make_unique<Private>())
{
    EnsureGstreamer();
    p_->owner = this;
    p_->keepAudio = options.keepAudio;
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
    // The avc format carries SPS and PPS in the caps rather than in the stream, and a
    // config-interval of 0 keeps the payloader from inserting them; -1 inserts them with every IDR
    // picture. The text stops at "pt=" so that both video branches can append their payload type,
    // such as 96.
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
        // The buffers from PushVideoFrame carry no time of their own; do-timestamp stamps them as
        // they arrive. The caps declare size and rate, so what is pushed has to match them.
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
        description << " audiotestsrc is-live=true wave=sine freq=" << options.toneFrequency << " ! audioconvert ! audioresample ! opusenc "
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
    // The payloader exists only when video is sent; without it there is no packet to lose and no
    // probe is installed.
    if (GstElement* pay = gst_bin_get_by_name(GST_BIN(p_->pipeline), "videopay"); pay != nullptr)
    {
        GstPad* out = gst_element_get_static_pad(pay, "src");
        // The payloader may push packets singly or as a list for one picture, so the probe asks
        // for both kinds and handles them differently.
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
                    // The marker flag sits on the last packet of a picture. Other packets pass and
                    // the request stays armed until a marker comes by.
                    if (!GST_BUFFER_FLAG_IS_SET(GST_PAD_PROBE_INFO_BUFFER(info), GST_BUFFER_FLAG_MARKER))
                    {
                        return GST_PAD_PROBE_OK;
                    }
                    p->loseNextPictureEnd.store(false);
                    return GST_PAD_PROBE_DROP;
                }
                // Making the list writable can replace it with a copy and uses up the old
                // reference, so the result must be written back into the probe info. Otherwise
                // downstream would get the former list.
                GstBufferList* list = gst_buffer_list_make_writable(GST_PAD_PROBE_INFO_BUFFER_LIST(info));
                GST_PAD_PROBE_INFO_DATA(info) = list;
                for (guint i = 0; i < gst_buffer_list_length(list); ++i)
                {
                    if (GST_BUFFER_FLAG_IS_SET(gst_buffer_list_get(list, i), GST_BUFFER_FLAG_MARKER))
                    {
                        // Only the marked packet leaves the list; the rest of the picture is still
                        // sent. The break ends the loop after one loss, matching the cleared flag.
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
    // Connected before the pipeline starts, because negotiation can be requested as soon as it
    // runs and the signal would be missed.
    g_signal_connect(p_->webrtc, "on-negotiation-needed", G_CALLBACK(&OnNegotiationNeeded), p_.get());
    g_signal_connect(p_->webrtc, "on-ice-candidate", G_CALLBACK(&OnIceCandidate), p_.get());
    g_signal_connect(p_->webrtc, "pad-added", G_CALLBACK(&GuestStandInAccess::OnPadAdded), p_.get());
    // webrtcbin must have left the NULL state before it can create a data channel. Creating it
    // ahead of PLAYING puts the channel into the first offer, with no second negotiation.
    gst_element_set_state(p_->pipeline, GST_STATE_READY);
    g_signal_emit_by_name(p_->webrtc, "create-data-channel", "control", nullptr, &p_->channel);
    if (p_->channel != nullptr)
    {
        g_signal_connect(p_->channel, "on-message-string", G_CALLBACK(&OnMessage), p_.get());
    }
    gst_element_set_state(p_->pipeline, GST_STATE_PLAYING);
}

// The order matters: the NULL state stops the streaming threads first, so their callbacks no
// longer use the private state or the counters. Then the channel's handlers are disconnected
// before its reference goes, as others may still hold the channel, and the pipeline is released
// last.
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

// An offer that came before the call is returned at once, and it is copied rather than taken, so
// later calls succeed too. On a timeout sdp is left as it was.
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

// Blocks until webrtcbin has dealt with the answer. Text that cannot be parsed returns false
// before webrtcbin sees it.
bool GuestStandIn::ApplyAnswer(const std::string& sdp)
{
    GstSDPMessage* message = nullptr;
    if (gst_sdp_message_new_from_text(sdp.c_str(), &message) != GST_SDP_OK)
    {
        return false;
    }
    // The description takes over the parsed message, so freeing the answer below frees both.
    GstWebRTCSessionDescription* answer = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, message);
    GstPromise* promise = gst_promise_new();
    g_signal_emit_by_name(p_->webrtc, "set-remote-description", answer, promise);
    gst_promise_wait(promise);
    const GstStructure* reply = gst_promise_get_reply(promise);
    // A promise may be answered without any structure, which counts as success; a failure shows up
    // as an "error" field.
    const bool ok = reply == nullptr || !gst_structure_has_field(reply, "error");
    gst_promise_unref(promise);
    gst_webrtc_session_description_free(answer);
    return ok;
}

void GuestStandIn::AddCandidate(std::uint32_t lineIndex, const std::string& candidate)
{
    g_signal_emit_by_name(p_->webrtc, "add-ice-candidate", lineIndex, candidate.c_str());
}

// Hands out each candidate once: what is returned is gone from the store, and later ones wait for
// the next call.
std::vector<std::pair<std::uint32_t, std::string>> GuestStandIn::TakeCandidates()
{
    std::lock_guard lock(p_->mutex);
    auto taken = std::move(p_->candidates);
    // A moved-from vector is valid but its content is unspecified; clearing makes it surely empty
    // for the next candidate.
    p_->candidates.clear();
    return taken;
}

// Returns false without a channel or when GStreamer refuses the text; the reason in the error is
// dropped.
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

// Does nothing when the pipeline has no "feed" source, that is without videoFromFrames. The
// picture is copied, so the caller can reuse its vector at once; at 320x240 it should hold 115200
// bytes. The source takes over the buffer.
void GuestStandIn::PushVideoFrame(const std::vector<std::uint8_t>& i420)
{
    GstElement* feed = gst_bin_get_by_name(GST_BIN(p_->pipeline), "feed");
    if (feed != nullptr)
    {
        gst_app_src_push_buffer(GST_APP_SRC(feed), gst_buffer_new_memdup(i420.data(), i420.size()));
        gst_object_unref(feed);
    }
}

// Arms the probe for one packet. Calling it twice before a picture ends still loses only one.
void GuestStandIn::LoseNextPictureEnd()
{
    p_->loseNextPictureEnd.store(true);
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

// Gives the number of the GstWebRTCPeerConnectionState value as text, so "0" is new and "2" is
// connected.
std::string GuestStandIn::ConnectionState() const
{
    GstWebRTCPeerConnectionState state = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
    g_object_get(p_->webrtc, "connection-state", &state, nullptr);
    return std::to_string(static_cast<int>(state));
}


// Asking for more than is stored returns what there is: a count of 4096 with 1000 samples kept
// gives 1000.
std::vector<float> GuestStandIn::ReceivedAudio(std::size_t count) const
{
    std::lock_guard lock(p_->mutex);
    const std::size_t kept = std::min(count, p_->audio.size());
    return std::vector<float>(p_->audio.end() - static_cast<std::ptrdiff_t>(kept), p_->audio.end());
}

std::uint64_t GuestStandIn::AudioSamplesReceived() const
{
    std::lock_guard lock(p_->mutex);
    return p_->audioSamples;
}

// ---- Spectrum -----------------------------------------------------------------------

std::vector<double> MagnitudeSpectrum(const std::vector<float>& samples)
{
    const std::size_t size = samples.size();
    // A power of two shares no bit with its predecessor: 4096 & 4095 is 0, while 3000 & 2999 is
    // not. The lower limit of 2 also keeps the window's divisor, size - 1, from being zero.
    if (size < 2 || (size & (size - 1)) != 0)
    {
        return {};
    }
    std::vector<std::complex<double>> values(size);
    for (std::size_t i = 0; i < size; ++i)
    {
        // The Hann window fades to zero at both ends, so a tone that does not fit a whole number
        // of periods spreads less into distant bins.
        const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                                   static_cast<double>(size - 1));
        values[i] = static_cast<double>(samples[i]) * window;
    }
    // Iterative radix-2: bit-reversed order, then butterflies of growing length.
    for (std::size_t i = 1, j = 0; i < size; ++i)
    {
        // Adds one to j from the top bit downwards, so j is i with its bits reversed. For a size
        // of 8, j runs 4, 2, 6, 1, 5, 3, 7. Swapping only when i < j exchanges each pair once
        // instead of undoing it later.
        std::size_t bit = size >> 1;
        for (; (j & bit) != 0; bit >>= 1)
        {
            j ^= bit;
        }
        j ^= bit;
        if (i < j)
        {
            std::swap(values[i], values[j]);
        }
    }
    for (std::size_t length = 2; length <= size; length <<= 1)
    {
        // The rotation between neighbouring factors of this stage; the inner loop multiplies it up
        // instead of calling a sine and cosine for every k.
        const std::complex<double> step = std::polar(1.0, -2.0 * std::numbers::pi / static_cast<double>(length));
        for (std::size_t start = 0; start < size; start += length)
        {
            std::complex<double> twiddle = 1.0;
            for (std::size_t k = 0; k < length / 2; ++k)
            {
                // Both inputs are read before either is overwritten, since the results go back
                // into the same two places.
                const std::complex<double> even = values[start + k];
                const std::complex<double> odd = values[start + k + length / 2] * twiddle;
                values[start + k] = even + odd;
                values[start + k + length / 2] = even - odd;
                twiddle *= step;
            }
        }
    }
    // For real input the upper half mirrors the lower, so only size / 2 bins are kept: 4096
    // samples give 2048.
    std::vector<double> magnitudes(size / 2);
    for (std::size_t i = 0; i < magnitudes.size(); ++i)
    {
        magnitudes[i] = std::abs(values[i]);
    }
    return magnitudes;
}

// The spectrum holds half as many bins as there were samples, hence the doubling. With 2048 bins
// at 48000 Hz a bin is about 11.72 Hz wide, the search for the strongest starts at bin 5, and 440
// Hz falls on bin 38.
double RelativeToneLevel(const std::vector<double>& spectrum, double frequency, double sampleRate)
{
    // Covers the empty spectrum MagnitudeSpectrum returns for a length it rejects.
    if (spectrum.size() < 4)
    {
        return 0.0;
    }
    const double binWidth = sampleRate / static_cast<double>(spectrum.size() * 2);
    // Below 50 Hz lie the window's and a DC offset's leakage, not a tone.
    const auto first = static_cast<std::size_t>(std::ceil(50.0 / binWidth));
    double strongest = 0.0;
    for (std::size_t i = first; i < spectrum.size(); ++i)
    {
        strongest = std::max(strongest, spectrum[i]);
    }
    const auto bin = static_cast<std::size_t>(std::lround(frequency / binWidth));
    double level = 0.0;
    // Looks one bin to either side, as a tone between two bins splits its energy. The test for 0
    // keeps the unsigned subtraction from wrapping, and a frequency beyond the spectrum leaves the
    // level at 0.
    for (std::size_t i = bin == 0 ? 0 : bin - 1; i <= bin + 1 && i < spectrum.size(); ++i)
    {
        level = std::max(level, spectrum[i]);
    }
    // Silence has no strongest bin; it yields 0 instead of a division by zero.
    return strongest > 0.0 ? level / strongest : 0.0;
}

} // namespace Orvex::Tests::Guest
