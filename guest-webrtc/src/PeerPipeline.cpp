/*
 * Runs one guest's WebRTC connection on a GStreamer webrtcbin: it negotiates SDP, reports state
 * and messages as peer events, hands received media to the engine and sends return video and
 * audio. Create builds and starts the pipeline, and PrepareForOffer then reads an offer and adds
 * the return branches it has codecs for. GStreamer calls in on its own threads, so signal handlers
 * copy what they need and report through Post, while media samples are delivered straight from the
 * streaming threads. mutex_ guards the parsed offer and the data channel, decodeMutex_ and
 * encodeMutex_ guard the codecs, and the peer record is used under the engine's stateMutex. Stop
 * raises stopping_ before it takes anything down, and later work checks that flag.
 */
#include "guest-webrtc/src/PeerPipeline.h"

#include "guest-webrtc/src/EngineState.h"
#include "guest-webrtc/src/EngineText.h"
#include "guest-webrtc/src/H264AccessUnits.h"
#include "guest-webrtc/src/ReturnAudioBuffer.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/video/video.h>
#include <gst/webrtc/webrtc.h>

#include <arpa/inet.h>

#include <chrono>
#include <cstring>
#include <sstream>

namespace Orvex::GuestWebRtc
{

namespace
{

// Counted in bytes of UTF-8 text, not characters. A message of exactly 262144 bytes still passes;
// HandleMessage turns a longer one into an error event and drops its text.
constexpr std::size_t kMaxIncomingMessage = 262144;

// The four states with an offer or provisional answer pending share code 2, so the peer record
// does not tell which side made the offer. A value outside the enum gives 0.
std::int32_t MapSignalingState(int state)
{
    switch (state)
    {
    case GST_WEBRTC_SIGNALING_STATE_STABLE: return 3;
    case GST_WEBRTC_SIGNALING_STATE_HAVE_LOCAL_OFFER:
    case GST_WEBRTC_SIGNALING_STATE_HAVE_REMOTE_OFFER:
    case GST_WEBRTC_SIGNALING_STATE_HAVE_LOCAL_PRANSWER:
    case GST_WEBRTC_SIGNALING_STATE_HAVE_REMOTE_PRANSWER: return 2;
    case GST_WEBRTC_SIGNALING_STATE_CLOSED: return 6;
    default: return 0;
    }
}

// Spelled out case by case because GStreamer lists failed before disconnected, while the codes
// here put disconnected at 4 and failed at 5. That keeps them in line with the codes from
// MapConnectionState. Connected and completed both count as 3.
std::int32_t MapIceConnectionState(int state)
{
    switch (state)
    {
    case GST_WEBRTC_ICE_CONNECTION_STATE_NEW: return 1;
    case GST_WEBRTC_ICE_CONNECTION_STATE_CHECKING: return 2;
    case GST_WEBRTC_ICE_CONNECTION_STATE_CONNECTED:
    case GST_WEBRTC_ICE_CONNECTION_STATE_COMPLETED: return 3;
    case GST_WEBRTC_ICE_CONNECTION_STATE_FAILED: return 5;
    case GST_WEBRTC_ICE_CONNECTION_STATE_DISCONNECTED: return 4;
    case GST_WEBRTC_ICE_CONNECTION_STATE_CLOSED: return 6;
    default: return 0;
    }
}

std::int32_t MapConnectionState(int state)
{
    // GStreamer numbers these states from new at 0 to closed at 5, so adding one gives 1 to 6 and
    // leaves 0 for anything out of range. Connected is 2 there and becomes 3, the code HandleState
    // tests for.
    return state >= GST_WEBRTC_PEER_CONNECTION_STATE_NEW && state <= GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED
               ? state + 1
               : 0;
}

// Gives a floating reference, or null when the plugin is not installed. Adding the element to a
// bin hands that reference to the bin, so callers unref by hand only what never got into one.
GstElement* Make(const char* factory)
{
    return gst_element_factory_make(factory, nullptr);
}

} // namespace

// Keeps one entry per "m=" line in the order of the offer. The position in the result is therefore
// the media line index that webrtcbin uses for candidates and transceivers, so sections must not
// be skipped or reordered here.
std::vector<OfferMedia> ReadOfferMedia(const std::string& sdp)
{
    std::vector<OfferMedia> media;
    std::istringstream lines(sdp);
    std::string line;
    while (std::getline(lines, line))
    {
        // SDP lines end in CRLF and getline splits at the line feed alone. A carriage return left
        // on would become part of the mid or track id and break later comparisons.
        if (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
        }
        if (line.rfind("m=", 0) == 0)
        {
            OfferMedia item;
            // For "m=video 9 UDP/TLS/RTP/SAVPF 96" the space is at 7, so five characters from
            // position 2 give "video". Without a space the rest of the line is the kind.
            item.kind = line.substr(2, line.find(' ') == std::string::npos ? std::string::npos : line.find(' ') - 2);
            media.push_back(item);
            continue;
        }
        // Attributes ahead of the first "m=" line belong to the session as a whole and have no
        // entry to go to.
        if (media.empty())
        {
            continue;
        }
        OfferMedia& current = media.back();
        if (line.rfind("a=mid:", 0) == 0)
        {
            current.mid = line.substr(6);
        }
        else if (line.rfind("a=msid:", 0) == 0)
        {
            const std::size_t space = line.find(' ');
            // The line holds a stream id, a space and a track id; the second is kept.
            // DeliverRemoteAccessUnit compares it with the peer's screen track to tell screen
            // pictures from camera ones. A line with a stream id alone leaves it empty.
            current.trackId = space == std::string::npos ? std::string() : line.substr(space + 1);
        }
        else if (line.rfind("a=rtpmap:", 0) == 0)
        {
            const std::size_t space = line.find(' ');
            if (space == std::string::npos)
            {
                continue;
            }
            // In "a=rtpmap:96 H264/90000" the prefix is nine characters long, so atoi starts at
            // "96" and stops at the space.
            const int payloadType = std::atoi(line.c_str() + 9);
            std::string encoding = line.substr(space + 1);
            // Encoding names in SDP are case-insensitive, so "opus/48000/2" has to match as well
            // as "OPUS/48000/2".
            for (char& c : encoding)
            {
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            // The first H.264 payload type in the section wins; later ones, which browsers list
            // for other profiles, do not replace it. Matching by prefix lets Opus carry its
            // channel count after the clock rate.
            if (encoding.rfind("H264/90000", 0) == 0 && current.h264PayloadType < 0)
            {
                current.h264PayloadType = payloadType;
            }
            else if (encoding.rfind("OPUS/48000", 0) == 0 && current.opusPayloadType < 0)
            {
                current.opusPayloadType = payloadType;
            }
        }
        else if (line.rfind("a=fmtp:", 0) == 0 && current.h264PayloadType >= 0 &&
                 std::atoi(line.c_str() + 7) == current.h264PayloadType)
        {
            // Reached just for the payload type chosen above, so the parameters of other H.264
            // entries in the section cannot change the flag. It relies on the rtpmap line coming
            // before its fmtp line.
            current.h264SingleNal = line.find("packetization-mode=0") != std::string::npos;
        }
    }
    return media;
}

// Returns 1 for an address in a loopback, private, link-local or shared range, 2 for any other IP
// literal, and 0 for text that is not an IP literal, such as an mDNS host name. QueryRoute takes 0
// as a sign to try the next candidate.
std::int32_t ClassifyIceRoute(const std::string& address)
{
    in_addr v4{};
    in6_addr v6{};
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1)
    {
        const std::uint32_t a = ntohl(v4.s_addr);
        const bool local = (a >> 24) == 127 || (a >> 24) == 10 || (a >> 20) == (172u << 4 | 1u) ||
                           (a >> 16) == (192u << 8 | 168u) || (a >> 16) == (169u << 8 | 254u) ||
                           (a >> 22) == (100u << 2 | 1u);
        return local ? 1 : 2;
    }
    if (inet_pton(AF_INET6, address.c_str(), &v6) == 1)
    {
        const std::uint8_t* b = v6.s6_addr;
        const bool loopback = IN6_IS_ADDR_LOOPBACK(&v6);
        // The mask drops the lowest bit of the first byte, so both fc and fd match, which is the
        // whole of fc00::/7. The link-local test below likewise looks at ten bits and takes fe80
        // to febf.
        const bool unique = (b[0] & 0xFE) == 0xFC;
        const bool linkLocal = b[0] == 0xFE && (b[1] & 0xC0) == 0x80;
        return loopback || unique || linkLocal ? 1 : 2;
    }
    return 0;
}

PeerPipeline::PeerPipeline(Options options) : options_(std::move(options)) {}

// Stop returns at once if it already ran, so an owner may call it earlier and still let the object
// go normally.
PeerPipeline::~PeerPipeline()
{
    Stop();
}

std::shared_ptr<PeerPipeline> PeerPipeline::Create(Options options, std::wstring& error)
{
    // A shared_ptr has to own the object before Build connects signals. Post relies on
    // weak_from_this, and without an owner that pointer would be empty and the posted work would
    // be dropped.
    std::shared_ptr<PeerPipeline> pipeline(new PeerPipeline(std::move(options)));
    if (!pipeline->Build(error))
    {
        // A failed Build may already have made the pipeline and connected handlers that hold a raw
        // pointer to this object, so they are taken down before the object goes away.
        pipeline->Stop();
        return nullptr;
    }
    return pipeline;
}

// Signals are connected before the pipeline starts playing, so that no early state change is
// missed. After gst_bin_add the bin owns webrtcbin and webrtc_ is a borrowed pointer, valid as
// long as pipeline_ is.
bool PeerPipeline::Build(std::wstring& error)
{
    pipeline_ = gst_pipeline_new(nullptr);
    webrtc_ = Make("webrtcbin");
    if (pipeline_ == nullptr || webrtc_ == nullptr)
    {
        if (webrtc_ != nullptr)
        {
            // The element is not in a bin yet, so nothing else would release it. A pipeline that
            // was created is left for Stop.
            gst_object_unref(webrtc_);
            webrtc_ = nullptr;
        }
        error = L"Guest participant connection could not be created. webrtcbin is unavailable";
        return false;
    }
    // Max-bundle puts the media sections and the data channel on one transport, so there is a
    // single set of ICE candidates to get through.
    g_object_set(webrtc_, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
    if (!options_.environment->stunServer.empty())
    {
        g_object_set(webrtc_, "stun-server", options_.environment->stunServer.c_str(), nullptr);
    }
    gst_bin_add(GST_BIN(pipeline_), webrtc_);
    void* self = this;
    // The handlers receive a raw pointer that keeps nothing alive. Their ids are stored so that
    // Stop can disconnect them while webrtcbin still exists.
    handlers_.push_back(g_signal_connect(webrtc_, "on-ice-candidate", G_CALLBACK(&PeerPipeline::OnIceCandidate), self));
    // The four state properties share one handler, which finds out from the property name which of
    // them changed.
    for (const char* property : {"notify::signaling-state", "notify::ice-connection-state", "notify::connection-state",
                                 "notify::ice-gathering-state"})
    {
        handlers_.push_back(g_signal_connect(webrtc_, property, G_CALLBACK(&PeerPipeline::OnNotify), self));
    }
    handlers_.push_back(
        g_signal_connect(webrtc_, "on-negotiation-needed", G_CALLBACK(&PeerPipeline::OnNegotiationNeeded), self));
    handlers_.push_back(g_signal_connect(webrtc_, "pad-added", G_CALLBACK(&PeerPipeline::OnPadAdded), self));
    handlers_.push_back(g_signal_connect(webrtc_, "on-data-channel", G_CALLBACK(&PeerPipeline::OnDataChannel), self));
    // An asynchronous or no-preroll result is normal for a live pipeline, so a plain failure is
    // the one outcome treated as an error.
    if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
    {
        error = L"Guest participant connection could not be created. The media pipeline did not start";
        return false;
    }
    return true;
}

// Cuts the parameter out of fmtp lines and passes other lines through, rewriting each line end as
// CRLF. The plain "stereo=" parameter stays, since the search is for the full "sprop-stereo="
// name.
std::string WithoutSenderStereoHint(const std::string& sdp)
{
    // An Opus offer's "sprop-stereo" only says how the guest sends; webrtcbin would
    // compare it with the return branch's own and answer the section receive-only.
    std::istringstream lines(sdp);
    std::string out;
    for (std::string line; std::getline(lines, line);)
    {
        if (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
        }
        if (line.rfind("a=fmtp:", 0) == 0)
        {
            const std::size_t at = line.find("sprop-stereo=");
            if (at != std::string::npos)
            {
                // The cut includes the separator after the value:
                // "minptime=10;sprop-stereo=1;useinbandfec=1" becomes
                // "minptime=10;useinbandfec=1". When the parameter comes last there is no
                // separator after it, and the loop below trims the one left in front.
                std::size_t end = line.find(';', at);
                end = end == std::string::npos ? line.size() : end + 1;
                line.erase(at, end - at);
                while (!line.empty() && (line.back() == ';' || line.back() == ' '))
                {
                    line.pop_back();
                }
            }
        }
        out += line + "\r\n";
    }
    return out;
}

// Stores the parsed offer and builds a return branch for each kind that the options ask for and
// the offer has a codec for. An offer without H.264 or Opus is no failure: that branch is left out
// and the result is still true. A branch that exists from an earlier offer is kept along with its
// payload type.
bool PeerPipeline::PrepareForOffer(const std::string& sdp, std::wstring& error)
{
    std::vector<OfferMedia> media = ReadOfferMedia(sdp);
    int videoPayload = -1;
    int audioPayload = -1;
    for (const OfferMedia& item : media)
    {
        // The index stays negative until a video section with H.264 turns up. If the first video
        // section has none and the second offers payload 102, then 102 is used. Audio below
        // follows the same rule.
        if (item.kind == "video" && videoPayload < 0)
        {
            videoPayload = item.h264PayloadType;
        }
        if (item.kind == "audio" && audioPayload < 0)
        {
            audioPayload = item.opusPayloadType;
        }
    }
    {
        // Streaming threads and posted work read the offer to find track ids and mids, so the new
        // list is swapped in under the lock.
        std::lock_guard lock(mutex_);
        offer_ = std::move(media);
    }
    if (options_.returnVideo && returnVideoSource_ == nullptr && videoPayload >= 0 &&
        !BuildReturnVideo(videoPayload, error))
    {
        return false;
    }
    if (options_.returnAudio && returnAudioSource_ == nullptr && audioPayload >= 0 &&
        !BuildReturnAudio(audioPayload, error))
    {
        return false;
    }
    return true;
}

// Links appsrc, h264parse, rtph264pay and a capsfilter to a newly requested webrtcbin sink pad.
// The pictures come in already encoded from PushReturnVideo. Once the elements are in the bin the
// pipeline owns them, so the failure path after linking does not unref them.
bool PeerPipeline::BuildReturnVideo(int payloadType, std::wstring& error)
{
    GstElement* source = Make("appsrc");
    GstElement* parse = Make("h264parse");
    GstElement* pay = Make("rtph264pay");
    GstElement* filter = Make("capsfilter");
    if (source == nullptr || parse == nullptr || pay == nullptr || filter == nullptr)
    {
        for (GstElement* element : {source, parse, pay, filter})
        {
            if (element != nullptr)
            {
                gst_object_unref(element);
            }
        }
        error = L"Guest return video could not be started.";
        return false;
    }
    GstCaps* caps = gst_caps_from_string("video/x-h264,stream-format=byte-stream,alignment=au");
    // With do-timestamp, appsrc stamps each buffer with the pipeline's running time on arrival,
    // which is why PushReturnVideo pushes buffers without a timestamp. The 8 MiB level does not
    // make a push wait, because appsrc does not block by default.
    g_object_set(source, "caps", caps, "is-live", TRUE, "format", GST_FORMAT_TIME, "do-timestamp", TRUE,
                 "max-bytes", static_cast<guint64>(8 * 1024 * 1024), nullptr);
    gst_caps_unref(caps);
    // An interval of -1 sends the parameter sets again with each IDR picture, so the receiver can
    // start or recover at any of them.
    g_object_set(pay, "pt", static_cast<guint>(payloadType), "config-interval", -1, nullptr);
    g_object_set(parse, "config-interval", -1, nullptr);
    // The mode is set by its nickname because the enum type belongs to the plugin and has no
    // public header. It lets small units share a packet without holding one back for the next
    // picture.
    gst_util_set_object_arg(G_OBJECT(pay), "aggregate-mode", "zero-latency");
    // webrtcbin pairs the branch with the offer's video section by these caps.
    GstCaps* rtp = gst_caps_new_simple("application/x-rtp", "media", G_TYPE_STRING, "video", "encoding-name",
                                       G_TYPE_STRING, "H264", "payload", G_TYPE_INT, payloadType, "clock-rate",
                                       G_TYPE_INT, 90000, nullptr);
    g_object_set(filter, "caps", rtp, nullptr);
    gst_caps_unref(rtp);
    gst_bin_add_many(GST_BIN(pipeline_), source, parse, pay, filter, nullptr);
    GstPad* sink = gst_element_request_pad_simple(webrtc_, "sink_%u");
    const std::string trackId = "orvex-return-video-" + std::to_string(options_.peerId);
    // Not every webrtcbin version has this pad property, and setting an unknown one would log a
    // critical warning. Where it is absent, NameReturnTracks still puts the stream name into the
    // SDP.
    if (sink != nullptr && g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "msid") != nullptr)
    {
        g_object_set(sink, "msid", "orvex-return-feed", nullptr);
    }
    GstPad* payOut = gst_element_get_static_pad(filter, "src");
    // The null test on the sink comes before gst_pad_link, so a refused pad request ends as an
    // unlinked branch and never reaches the pad call.
    const bool linked = gst_element_link_many(source, parse, pay, filter, nullptr) && sink != nullptr &&
                        gst_pad_link(payOut, sink) == GST_PAD_LINK_OK;
    gst_object_unref(payOut);
    if (sink != nullptr)
    {
        // Drops just the reference that the request returned; the pad itself stays with webrtcbin.
        gst_object_unref(sink);
    }
    if (!linked)
    {
        error = L"Guest return video could not be attached. The return video branch did not link";
        return false;
    }
    // A key-unit request from the far end (a picture loss) asks the host for a key frame.
    GstPad* out = gst_element_get_static_pad(source, "src");
    // An upstream event ends its way at the source, so requests raised by webrtcbin or the
    // payloader arrive at this pad. The probe runs on a GStreamer thread and therefore only raises
    // an atomic flag, which PushReturnVideo uses up with its next picture. Returning OK lets the
    // event carry on.
    gst_pad_add_probe(
        out, GST_PAD_PROBE_TYPE_EVENT_UPSTREAM,
        [](GstPad*, GstPadProbeInfo* info, gpointer data) -> GstPadProbeReturn {
            GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
            if (event != nullptr && gst_video_event_is_force_key_unit(event))
            {
                static_cast<PeerPipeline*>(data)->keyFrameRequested_.store(true);
            }
            return GST_PAD_PROBE_OK;
        },
        this, nullptr);
    gst_object_unref(out);
    // Started from the downstream end, so each element can take data before the one feeding it
    // runs.
    for (GstElement* element : {filter, pay, parse, source})
    {
        gst_element_sync_state_with_parent(element);
    }
    // Set last, because a non-null source tells PushReturnVideo that the branch can take pictures.
    // After a failed build it stays null, and the next offer tries again. The pipeline owns the
    // element.
    returnVideoSource_ = source;
    (void)trackId;
    return true;
}

// Differs from the video branch in that the encoding happens inside the pipeline: opusenc takes
// the raw samples that the pump thread pushes. Success starts that thread, so this must not run
// twice; PrepareForOffer sees to it by testing returnAudioSource_.
bool PeerPipeline::BuildReturnAudio(int payloadType, std::wstring& error)
{
    GstElement* source = Make("appsrc");
    GstElement* encoder = Make("opusenc");
    GstElement* pay = Make("rtpopuspay");
    GstElement* filter = Make("capsfilter");
    if (source == nullptr || encoder == nullptr || pay == nullptr || filter == nullptr)
    {
        for (GstElement* element : {source, encoder, pay, filter})
        {
            if (element != nullptr)
            {
                gst_object_unref(element);
            }
        }
        error = L"Guest return audio could not be started.";
        return false;
    }
    GstCaps* caps = gst_caps_from_string("audio/x-raw,format=S16LE,rate=48000,channels=2,layout=interleaved");
    g_object_set(source, "caps", caps, "is-live", TRUE, "format", GST_FORMAT_TIME, "do-timestamp", TRUE, nullptr);
    gst_caps_unref(caps);
    // The pump pushes 10 ms at a time. A matching Opus frame lets each block be encoded at once,
    // where the default of 20 ms would wait for a second block.
    gst_util_set_object_arg(G_OBJECT(encoder), "frame-size", "10");
    g_object_set(pay, "pt", static_cast<guint>(payloadType), nullptr);
    GstCaps* rtp = gst_caps_new_simple("application/x-rtp", "media", G_TYPE_STRING, "audio", "encoding-name",
                                       G_TYPE_STRING, "OPUS", "payload", G_TYPE_INT, payloadType, "clock-rate",
                                       G_TYPE_INT, 48000, nullptr);
    g_object_set(filter, "caps", rtp, nullptr);
    gst_caps_unref(rtp);
    gst_bin_add_many(GST_BIN(pipeline_), source, encoder, pay, filter, nullptr);
    GstPad* sink = gst_element_request_pad_simple(webrtc_, "sink_%u");
    if (sink != nullptr && g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "msid") != nullptr)
    {
        g_object_set(sink, "msid", "orvex-return-feed", nullptr);
    }
    GstPad* payOut = gst_element_get_static_pad(filter, "src");
    const bool linked = gst_element_link_many(source, encoder, pay, filter, nullptr) && sink != nullptr &&
                        gst_pad_link(payOut, sink) == GST_PAD_LINK_OK;
    gst_object_unref(payOut);
    if (sink != nullptr)
    {
        gst_object_unref(sink);
    }
    if (!linked)
    {
        error = L"Guest return audio could not be attached. The return audio branch did not link";
        return false;
    }
    for (GstElement* element : {filter, pay, encoder, source})
    {
        gst_element_sync_state_with_parent(element);
    }
    // Must be set before StartAudioPump, which takes its own reference from this field.
    returnAudioSource_ = source;
    StartAudioPump();
    return true;
}

// Starts the thread that moves return audio from the shared buffer into appsrc every 10 ms. It
// holds its own references to both, while the raw pointer to this object, used for stopping_,
// stays valid because Stop joins the thread.
void PeerPipeline::StartAudioPump()
{
    std::shared_ptr<ReturnAudioBuffer> buffer = options_.returnAudio;
    GstElement* source = GST_ELEMENT(gst_object_ref(returnAudioSource_));
    audioPump_ = std::thread([this, buffer, source] {
        auto next = std::chrono::steady_clock::now();
        while (!stopping_.load())
        {
            // The deadline moves on from the previous deadline and not from the current time, so
            // the time spent on pulling and pushing does not add up to drift. After a late wake-up
            // the next sleeps are shorter until the pace is regained.
            next += std::chrono::milliseconds(10);
            // Two bytes for each 16-bit sample.
            GstBuffer* block = gst_buffer_new_allocate(nullptr, ReturnAudioBuffer::kPullSamples * 2, nullptr);
            GstMapInfo map;
            if (gst_buffer_map(block, &map, GST_MAP_WRITE))
            {
                buffer->Pull(reinterpret_cast<std::int16_t*>(map.data));
                gst_buffer_unmap(block, &map);
            }
            // The push takes ownership of the block even when it is refused, so there is no unref
            // here. A refused block costs 10 ms of sound and the loop goes on.
            GST_BUFFER_DURATION(block) = 10 * GST_MSECOND;
            (void)gst_app_src_push_buffer(GST_APP_SRC(source), block);
            std::this_thread::sleep_until(next);
        }
        gst_object_unref(source);
    });
}

// Only the first call does the work. A second caller returns at once, possibly while the first is
// still busy. It must not be called from the pump thread, which cannot join itself.
void PeerPipeline::Stop()
{
    if (stopping_.exchange(true))
    {
        return;
    }
    // The pump still pushes into the audio source, so it has to end before the pipeline is taken
    // down.
    if (audioPump_.joinable())
    {
        audioPump_.join();
    }
    // The channel is taken out of the field under the lock and closed after the lock is released,
    // so no GStreamer call runs with mutex_ held.
    GstWebRTCDataChannel* channel = nullptr;
    {
        std::lock_guard lock(mutex_);
        channel = channel_;
        channel_ = nullptr;
    }
    if (channel != nullptr)
    {
        // Disconnected before the close, or the closing state change would call back into an
        // object that is shutting down.
        g_signal_handlers_disconnect_by_data(channel, this);
        gst_webrtc_data_channel_close(channel);
        g_object_unref(channel);
    }
    if (webrtc_ != nullptr)
    {
        // With the handlers gone first, the state changes caused by the shutdown below are not
        // reported to the peer.
        for (unsigned long handler : handlers_)
        {
            g_signal_handler_disconnect(webrtc_, handler);
        }
        handlers_.clear();
    }
    if (pipeline_ != nullptr)
    {
        // Going to the null state waits for the streaming threads, so the appsink callbacks, which
        // hold raw pointers to this object, have ended when it returns. Releasing the pipeline
        // also releases the elements in it, hence webrtc_ is cleared without an unref.
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(pipeline_);
        pipeline_ = nullptr;
        webrtc_ = nullptr;
    }
    {
        // The codec locks are taken after the pipeline has stopped and not around it: a streaming
        // thread can hold decodeMutex_ while it decodes, and waiting for that thread with the lock
        // held would deadlock.
        std::lock_guard lock(encodeMutex_);
        encoder_.reset();
    }
    {
        std::lock_guard lock(decodeMutex_);
        decoder_.reset();
    }
}

// Queues work for the signaling thread with a weak reference, so pending work does not keep the
// connection alive. Work that comes up after the object is gone or Stop has begun is dropped
// without notice, so nothing that must happen may depend on it.
void PeerPipeline::Post(std::function<void(PeerPipeline&)> work)
{
    std::weak_ptr<PeerPipeline> weak = weak_from_this();
    options_.environment->Post([weak, work = std::move(work)] {
        if (auto self = weak.lock(); self && !self->stopping_.load())
        {
            work(*self);
        }
    });
}

// ---- Negotiation ------------------------------------------------------------

namespace
{

template <typename Done>
struct PromiseTask
{
    Done done;
};

// An empty result means success, whether the promise has no reply or a reply without an error
// field.
std::string PromiseErrorText(GstPromise* promise)
{
    const GstStructure* reply = gst_promise_get_reply(promise);
    if (reply == nullptr)
    {
        return {};
    }
    GError* error = nullptr;
    if (gst_structure_has_field(reply, "error"))
    {
        gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr);
    }
    if (error == nullptr)
    {
        return {};
    }
    // An error without a message still yields the word "error", since an empty string would read
    // as success. The structure hands out a copy of the error, which is freed below.
    std::string text = error->message != nullptr && *error->message != 0 ? error->message : "error";
    g_error_free(error);
    return text;
}

} // namespace

// Calls done with an empty text on success and a reason otherwise. Unreadable SDP is answered
// directly on the calling thread; other results come on the thread that settles the promise, so
// done must cope with both.
void PeerPipeline::SetDescription(bool local, int type, const std::string& sdp, std::function<void(std::string)> done)
{
    GstSDPMessage* message = nullptr;
    if (gst_sdp_message_new_from_text(sdp.c_str(), &message) != GST_SDP_OK || webrtc_ == nullptr)
    {
        // Parsing comes first in the test, so a readable message may exist even though there is no
        // connection to give it to.
        if (message != nullptr)
        {
            gst_sdp_message_free(message);
        }
        done("description could not be read");
        return;
    }
    // The description takes over the parsed message, and freeing the description at the end frees
    // both.
    GstWebRTCSessionDescription* description =
        gst_webrtc_session_description_new(static_cast<GstWebRTCSDPType>(type), message);
    // The promise can settle after this method has returned, so the callback lives on the heap.
    // The promise deletes it through the destroy function when the promise itself is freed.
    auto* task = new std::function<void(std::string)>(std::move(done));
    GstPromise* promise = gst_promise_new_with_change_func(
        [](GstPromise* promise, gpointer data) {
            auto* callback = static_cast<std::function<void(std::string)>*>(data);
            if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED)
            {
                (*callback)("description was interrupted");
                return;
            }
            (*callback)(PromiseErrorText(promise));
        },
        task, [](gpointer data) { delete static_cast<std::function<void(std::string)>*>(data); });
    g_signal_emit_by_name(webrtc_, local ? "set-local-description" : "set-remote-description", description, promise);
    // Gives up the local reference; webrtcbin holds its own until it has replied.
    gst_promise_unref(promise);
    gst_webrtc_session_description_free(description);
}

// Asks webrtcbin for an answer and turns the reply into text. A remote offer has to be set
// beforehand, or the reply carries an error in place of an answer. ok becomes true only with
// non-empty SDP text; the other paths fill in error.
void PeerPipeline::CreateAnswer(std::function<void(SdpCreateResult)> done)
{
    if (webrtc_ == nullptr)
    {
        done(SdpCreateResult{false, {}, {}, "no connection"});
        return;
    }
    auto* task = new std::function<void(SdpCreateResult)>(std::move(done));
    GstPromise* promise = gst_promise_new_with_change_func(
        [](GstPromise* promise, gpointer data) {
            auto* callback = static_cast<std::function<void(SdpCreateResult)>*>(data);
            SdpCreateResult result;
            const GstStructure* reply =
                gst_promise_wait(promise) == GST_PROMISE_RESULT_REPLIED ? gst_promise_get_reply(promise) : nullptr;
            GstWebRTCSessionDescription* answer = nullptr;
            if (reply != nullptr && gst_structure_has_field(reply, "answer"))
            {
                gst_structure_get(reply, "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &answer, nullptr);
            }
            if (answer == nullptr)
            {
                // The reason given in the reply is preferred. A reply with neither answer nor
                // error falls back to the general text, so a failure always has a message.
                result.error = reply != nullptr ? PromiseErrorText(promise) : "guest connection answer was empty";
                if (result.error.empty())
                {
                    result.error = "guest connection answer was empty";
                }
            }
            else
            {
                gchar* text = gst_sdp_message_as_text(answer->sdp);
                if (text == nullptr || *text == 0)
                {
                    result.error = "guest connection answer could not be prepared";
                }
                else
                {
                    result.ok = true;
                    result.sdp = text;
                    result.type = gst_webrtc_sdp_type_to_string(answer->type);
                }
                // g_free accepts null, so this covers the failed conversion too. The answer is a
                // copy out of the reply and is released here as well.
                g_free(text);
                gst_webrtc_session_description_free(answer);
            }
            (*callback)(std::move(result));
        },
        task, [](gpointer data) { delete static_cast<std::function<void(SdpCreateResult)>*>(data); });
    g_signal_emit_by_name(webrtc_, "create-answer", nullptr, promise);
    gst_promise_unref(promise);
}

// Gives each returned section that sends a stable track name. For peer 7, a video section with
// "a=sendrecv" and no msid line before it gains "a=msid:orvex-return-feed orvex-return-video-7".
// Sections that only receive, or whose kind is not returned, are unchanged.
std::string PeerPipeline::NameReturnTracks(const std::string& sdp) const
{
    std::istringstream lines(sdp);
    std::string out;
    std::string kind;
    bool named = false;
    for (std::string line; std::getline(lines, line);)
    {
        if (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
        }
        if (line.rfind("m=", 0) == 0)
        {
            kind = line.substr(2, line.find(' ') - 2);
            // The flag counts per section, so a name in the audio section does not keep the video
            // section from getting one.
            named = false;
        }
        named = named || line.rfind("a=msid:", 0) == 0;
        out += line + "\r\n";
        const bool sending = line == "a=sendrecv" || line == "a=sendonly";
        const bool returned = (kind == "video" && options_.returnVideo) || (kind == "audio" && options_.returnAudio);
        if (sending && returned && !named)
        {
            out += "a=msid:orvex-return-feed orvex-return-" + kind + "-" + std::to_string(options_.peerId) + "\r\n";
            named = true;
        }
    }
    return out;
}

// The index is the zero-based media line position, the same numbering as in offer_. After Stop
// there is no element left and the candidate is dropped.
void PeerPipeline::AddIceCandidate(std::uint32_t lineIndex, const std::string& candidate)
{
    if (webrtc_ != nullptr)
    {
        g_signal_emit_by_name(webrtc_, "add-ice-candidate", lineIndex, candidate.c_str());
    }
}

// ---- Observer events ----------------------------------------------------------

void PeerPipeline::OnIceCandidate(GstElement*, unsigned mline, char* candidate, void* self)
{
    auto* pipeline = static_cast<PeerPipeline*>(self);
    // The signal's string is valid only during the callback, so it is copied before the work is
    // queued.
    std::string line = candidate != nullptr ? candidate : "";
    pipeline->Post([mline, line](PeerPipeline& p) {
        std::string mid;
        {
            std::lock_guard lock(p.mutex_);
            // The mid comes from the offer's section at the same index. An index beyond the parsed
            // offer gives an empty mid, and the JSON still carries the index to identify the
            // section.
            if (mline < p.offer_.size())
            {
                mid = p.offer_[mline].mid;
            }
        }
        const std::string json = "{\"type\":\"candidate\",\"candidate\":\"" + EscapeJson(line) + "\",\"sdpMid\":\"" +
                                 EscapeJson(mid) + "\",\"sdpMLineIndex\":" + std::to_string(mline) + "}";
        RaisePeerEvent(p.options_.record, ORVEX_GUEST_WEBRTC_EVENT_LOCAL_ICE_CANDIDATE, 0, Utf8ToWide(json));
    });
}

// The value is read here and not in the posted work, so that an event reports the state as it was
// at the notification even if it has moved on by the time the work runs. Enum properties can be
// read into an int.
void PeerPipeline::OnNotify(GstElement* webrtc, void* spec, void* self)
{
    auto* pipeline = static_cast<PeerPipeline*>(self);
    const std::string property = g_param_spec_get_name(static_cast<GParamSpec*>(spec));
    int value = 0;
    g_object_get(webrtc, property.c_str(), &value, nullptr);
    pipeline->Post([property, value](PeerPipeline& p) { p.HandleState(property, value); });
}

// Stores the new state in the peer record and reports it. The gathering state is not stored, and
// its event carries GStreamer's own number. For the others the record and the event target are
// handled under one lock, so a closed peer is neither changed nor reported.
void PeerPipeline::HandleState(const std::string& property, int value)
{
    PeerContext* peer = options_.record;
    if (property == "ice-gathering-state")
    {
        RaisePeerEvent(peer, ORVEX_GUEST_WEBRTC_EVENT_NETWORK, value, L"Guest network state changed.");
        return;
    }
    std::int32_t kind = 0;
    std::int32_t code = 0;
    std::wstring message;
    CapturedEventTarget target;
    {
        std::lock_guard lock(Engine().stateMutex);
        if (!IsLivePeer(peer) || peer->closed)
        {
            return;
        }
        if (property == "signaling-state")
        {
            code = MapSignalingState(value);
            peer->signalingState = code;
            kind = ORVEX_GUEST_WEBRTC_EVENT_SIGNALING;
            message = L"Guest connection state changed.";
        }
        else if (property == "ice-connection-state")
        {
            code = MapIceConnectionState(value);
            peer->networkState = code;
            kind = ORVEX_GUEST_WEBRTC_EVENT_NETWORK;
            message = L"Guest network connection state changed.";
        }
        else
        {
            code = MapConnectionState(value);
            peer->connectionState = code;
            // Code 3 reports the peer as connected, and 4, 5 and 6, which are disconnected, failed
            // and closed, all report it as closed. New and connecting, at 1 and 2, are plain
            // information.
            kind = code == 3 ? ORVEX_GUEST_WEBRTC_EVENT_PEER_CONNECTED
                             : (code >= 4 && code <= 6 ? ORVEX_GUEST_WEBRTC_EVENT_PEER_CLOSED
                                                       : ORVEX_GUEST_WEBRTC_EVENT_PEER_INFO);
            message = L"Guest media connection state changed.";
        }
        (void)CaptureEventTargetLocked(nullptr, peer, target);
    }
    // Dispatched after the lock is released, so the receiver of the event does not run with
    // stateMutex held.
    DispatchCapturedEvent(target, kind, code, message);
    if (property == "connection-state" && code == 3)
    {
        QueryRoute();
    }
}

// Asks webrtcbin for statistics and reports whether the far end is reached through a local or a
// public address. The reply comes later on another thread, so the request carries a weak pointer,
// and a reply for a vanished connection is ignored.
void PeerPipeline::QueryRoute()
{
    if (webrtc_ == nullptr)
    {
        return;
    }
    std::weak_ptr<PeerPipeline> weak = weak_from_this();
    auto* task = new std::weak_ptr<PeerPipeline>(weak);
    GstPromise* promise = gst_promise_new_with_change_func(
        [](GstPromise* promise, gpointer data) {
            auto self = static_cast<std::weak_ptr<PeerPipeline>*>(data)->lock();
            const GstStructure* stats =
                gst_promise_wait(promise) == GST_PROMISE_RESULT_REPLIED ? gst_promise_get_reply(promise) : nullptr;
            if (!self || stats == nullptr)
            {
                return;
            }
            std::int32_t route = 0;
            const int fields = gst_structure_n_fields(stats);
            // The reply nests one structure for each statistic. The loop ends at the first remote
            // candidate whose address can be classified; one with a host name gives 0 and the
            // search continues.
            for (int i = 0; i < fields && route == 0; ++i)
            {
                const GValue* value = gst_structure_get_value(stats, gst_structure_nth_field_name(stats, i));
                if (value == nullptr || !GST_VALUE_HOLDS_STRUCTURE(value))
                {
                    continue;
                }
                const GstStructure* entry = gst_value_get_structure(value);
                GstWebRTCStatsType type{};
                if (!gst_structure_get(entry, "type", GST_TYPE_WEBRTC_STATS_TYPE, &type, nullptr) ||
                    type != GST_WEBRTC_STATS_REMOTE_CANDIDATE)
                {
                    continue;
                }
                const gchar* address = gst_structure_get_string(entry, "address");
                if (address != nullptr)
                {
                    route = ClassifyIceRoute(address);
                }
            }
            self->Post([route](PeerPipeline& p) {
                // A reconnect often finds the same route, and repeating the event would tell the
                // host nothing new. The field is used here in posted work, which is why no lock is
                // taken.
                if (p.routeReported_ == route)
                {
                    return;
                }
                p.routeReported_ = route;
                RaisePeerEvent(p.options_.record, ORVEX_GUEST_WEBRTC_EVENT_ICE_ROUTE, route,
                               L"Guest media route changed.");
            });
        },
        task, [](gpointer data) { delete static_cast<std::weak_ptr<PeerPipeline>*>(data); });
    g_signal_emit_by_name(webrtc_, "get-stats", nullptr, promise);
    gst_promise_unref(promise);
}

// Only tells the host that something is changing; no offer is made in response.
void PeerPipeline::OnNegotiationNeeded(GstElement*, void* self)
{
    static_cast<PeerPipeline*>(self)->Post([](PeerPipeline& p) {
        RaisePeerEvent(p.options_.record, ORVEX_GUEST_WEBRTC_EVENT_PEER_INFO, 0, L"Guest media setup is updating.");
    });
}

// ---- Data channel -----------------------------------------------------------

void PeerPipeline::OnDataChannel(GstElement*, GstWebRTCDataChannel* channel, void* self)
{
    auto* pipeline = static_cast<PeerPipeline*>(self);
    if (channel == nullptr)
    {
        return;
    }
    // Keeps the channel alive until the posted adoption runs. AdoptChannel takes this reference
    // over.
    g_object_ref(channel);
    // Messages may arrive before the adoption runs on the signaling thread; they are
    // queued there behind it.
    g_signal_connect(channel, "on-message-string", G_CALLBACK(&PeerPipeline::OnChannelMessage), self);
    g_signal_connect(channel, "notify::ready-state", G_CALLBACK(&PeerPipeline::OnChannelState), self);
    pipeline->Post([channel](PeerPipeline& p) { p.AdoptChannel(channel); });
}

// Makes a new channel the current one and takes over the caller's reference, either into channel_
// or by releasing it when the peer is no longer live. stateMutex is locked before mutex_ here;
// code that needs both must keep that order.
void PeerPipeline::AdoptChannel(GstWebRTCDataChannel* channel)
{
    PeerContext* peer = options_.record;
    GstWebRTCDataChannel* previous = nullptr;
    CapturedEventTarget target;
    bool adopted = false;
    {
        std::lock_guard lock(Engine().stateMutex);
        if (IsLivePeer(peer) && !peer->closed)
        {
            // Counts each adopted channel, so that a user of the peer record can tell a new
            // channel from the one it replaced.
            ++peer->dataChannelGeneration;
            std::lock_guard channelLock(mutex_);
            previous = channel_;
            channel_ = channel;
            adopted = true;
            (void)CaptureEventTargetLocked(nullptr, peer, target);
        }
    }
    if (previous != nullptr)
    {
        // A replaced channel is released, not closed; its messages are no longer reported.
        g_signal_handlers_disconnect_by_data(previous, this);
        g_object_unref(previous);
    }
    if (!adopted)
    {
        // The handlers were connected before the peer was checked, so they come off before the
        // reference is dropped.
        g_signal_handlers_disconnect_by_data(channel, this);
        g_object_unref(channel);
        return;
    }
    DispatchCapturedEvent(target, ORVEX_GUEST_WEBRTC_EVENT_PEER_INFO, 0, L"Guest control channel attached.");
}

void PeerPipeline::OnChannelMessage(GstWebRTCDataChannel* channel, char* text, void* self)
{
    auto* pipeline = static_cast<PeerPipeline*>(self);
    if (text == nullptr || *text == 0)
    {
        return;
    }
    std::string copy(text);
    // The channel pointer goes along as an identity to compare, not as a reference. HandleMessage
    // never looks inside it, so it may outlive the channel.
    pipeline->Post([channel, copy = std::move(copy)](PeerPipeline& p) mutable { p.HandleMessage(channel, std::move(copy)); });
}

void PeerPipeline::HandleMessage(GstWebRTCDataChannel* channel, std::string text)
{
    {
        std::lock_guard lock(mutex_);
        // A message queued before its channel was replaced arrives here afterwards and is dropped,
        // so the host hears from the current channel alone.
        if (channel != channel_)
        {
            return;
        }
    }
    if (text.size() > kMaxIncomingMessage)
    {
        RaisePeerEvent(options_.record, ORVEX_GUEST_WEBRTC_EVENT_ERROR, -2,
                       L"The remote connection sent an oversized message.");
        return;
    }
    RaisePeerEvent(options_.record, ORVEX_GUEST_WEBRTC_EVENT_DATA_MESSAGE, 0, Utf8ToWide(text));
}

void PeerPipeline::OnChannelState(GstWebRTCDataChannel* channel, void*, void* self)
{
    // The event says only that the state changed and carries no value. SendText reads the state
    // itself at the time of sending.
    static_cast<PeerPipeline*>(self)->Post([channel](PeerPipeline& p) {
        {
            std::lock_guard lock(p.mutex_);
            if (channel != p.channel_)
            {
                return;
            }
        }
        RaisePeerEvent(p.options_.record, ORVEX_GUEST_WEBRTC_EVENT_PEER_INFO, 0, L"Guest control channel state changed.");
    });
}

// Returns 0 when the text was handed over, 1 when the channel refused it and -7 when there is no
// open channel.
std::int32_t PeerPipeline::SendText(const std::string& text)
{
    GstWebRTCDataChannel* channel = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (channel_ != nullptr)
        {
            // A reference of its own keeps the channel alive if Stop or a replacement drops it
            // during the send, and lets the send run without mutex_ held.
            channel = GST_WEBRTC_DATA_CHANNEL(g_object_ref(channel_));
        }
    }
    if (channel == nullptr)
    {
        return -7;
    }
    GstWebRTCDataChannelState state = GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED;
    g_object_get(channel, "ready-state", &state, nullptr);
    std::int32_t result = -7;
    if (state == GST_WEBRTC_DATA_CHANNEL_STATE_OPEN)
    {
        GError* error = nullptr;
        result = gst_webrtc_data_channel_send_string_full(channel, text.c_str(), &error) ? 0 : 1;
        if (error != nullptr)
        {
            g_error_free(error);
        }
    }
    g_object_unref(channel);
    return result;
}

// ---- Remote media -----------------------------------------------------------

void PeerPipeline::OnPadAdded(GstElement*, GstPad* pad, void* self)
{
    auto* pipeline = static_cast<PeerPipeline*>(self);
    // The pads requested for the return branches are announced by the same signal. Those are
    // sinks; remote media comes out of source pads.
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
    {
        return;
    }
    // A new pad may not have settled its caps yet, in which case the caps it could carry are asked
    // for. The media string belongs to the caps, so it is copied into kind before they are
    // released.
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (caps == nullptr)
    {
        caps = gst_pad_query_caps(pad, nullptr);
    }
    const GstStructure* structure = caps != nullptr ? gst_caps_get_structure(caps, 0) : nullptr;
    const gchar* media = structure != nullptr ? gst_structure_get_string(structure, "media") : nullptr;
    const std::string kind = media != nullptr ? media : "";
    if (caps != nullptr)
    {
        gst_caps_unref(caps);
    }
    std::uint32_t mline = 0;
    GstWebRTCRTPTransceiver* transceiver = nullptr;
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(pad), "transceiver") != nullptr)
    {
        // Reading the property returns a new reference, released below once the media line index
        // is known.
        g_object_get(pad, "transceiver", &transceiver, nullptr);
    }
    if (transceiver != nullptr)
    {
        guint index = 0;
        g_object_get(transceiver, "mlineindex", &index, nullptr);
        mline = index;
        gst_object_unref(transceiver);
    }
    // Linked directly in the signal handler and not through Post, because data can start to flow
    // as soon as the handler returns and an unlinked pad would stop the stream with an error.
    if (kind == "video")
    {
        pipeline->LinkRemoteVideo(pad, mline);
    }
    else if (kind == "audio")
    {
        pipeline->LinkRemoteAudio(pad);
    }
    else
    {
        return;
    }
    PeerContext* peer = pipeline->options_.record;
    const bool video = kind == "video";
    {
        // The record is updated on GStreamer's thread, ahead of the posted event, so the track
        // counts are already right when the host hears of the new track.
        std::lock_guard lock(Engine().stateMutex);
        if (!IsLivePeer(peer) || peer->closed)
        {
            return;
        }
        if (video)
        {
            peer->remoteVideoPresent = true;
            ++peer->remoteVideoTracks;
            ++peer->videoGeneration;
        }
        else
        {
            peer->remoteAudioPresent = true;
            ++peer->remoteAudioTracks;
            ++peer->audioGeneration;
        }
    }
    pipeline->Post([video](PeerPipeline& p) {
        RaisePeerEvent(p.options_.record, ORVEX_GUEST_WEBRTC_EVENT_PEER_INFO, 0,
                       video ? L"Guest video connected." : L"Guest audio connected.");
    });
}

namespace
{

// The state behind one video track's appsink, which deletes it along with its callbacks. The
// pipeline pointer is raw and stays valid because Stop ends the streaming threads before the
// object is gone.
struct SinkLink
{
    PeerPipeline* pipeline;
    std::uint32_t mline;
    // Only this track's streaming thread touches it.
    H264AccessUnitAssembler pictures;
};

} // namespace

// Adds a depayloader and an appsink for one remote video track. The media line index travels with
// the sink, so each picture can later be matched to its track in the offer. If an element cannot
// be made, the pad stays unlinked.
void PeerPipeline::LinkRemoteVideo(GstPad* pad, std::uint32_t mline)
{
    // The depayloader's buffers go straight to the host decoder, joined into whole
    // pictures here: a parser in between would split a key frame whose slices each
    // repeat the parameter sets, as the depayloader does.
    GstElement* depay = Make("rtph264depay");
    GstElement* sink = Make("appsink");
    if (depay == nullptr || sink == nullptr)
    {
        for (GstElement* element : {depay, sink})
        {
            if (element != nullptr)
            {
                gst_object_unref(element);
            }
        }
        return;
    }
    GstCaps* caps = gst_caps_from_string("video/x-h264,stream-format=byte-stream,alignment=au");
    // Pictures are passed on as they arrive and not held for the clock. With async off, a sink
    // added to a running pipeline does not wait for a first buffer before it changes state. No
    // buffer limit means no picture is dropped here, since later ones may depend on it.
    g_object_set(sink, "caps", caps, "sync", FALSE, "async", FALSE, "max-buffers", 0u, nullptr);
    gst_caps_unref(caps);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = [](GstAppSink* appsink, gpointer data) -> GstFlowReturn {
        auto* link = static_cast<SinkLink*>(data);
        GstSample* sample = gst_app_sink_pull_sample(appsink);
        // No sample means end of stream or a sink that is stopping, neither of which is an error
        // to send upstream.
        if (sample == nullptr)
        {
            return GST_FLOW_OK;
        }
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        GstMapInfo map;
        if (buffer != nullptr && gst_buffer_map(buffer, &map, GST_MAP_READ))
        {
            H264Piece piece;
            piece.data = map.data;
            piece.bytes = map.size;
            piece.hasPts = GST_BUFFER_PTS_IS_VALID(buffer);
            piece.ptsNs = piece.hasPts ? GST_BUFFER_PTS(buffer) : 0;
            // GStreamer marks the pictures that depend on others, so a key picture is one without
            // the delta flag. The marker flag stands for the RTP marker bit, which is set on a
            // picture's last packet.
            piece.key = !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT);
            piece.last = GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_MARKER);
            link->pictures.Push(piece, [link](const H264AccessUnit& unit) {
                link->pipeline->DeliverRemoteAccessUnit(unit.data, unit.bytes, unit.ptsNs, unit.key, link->mline);
            });
            // Unmapped only after Push has returned, because the piece points into the mapped
            // memory.
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    };
    // The appsink owns the new SinkLink from here on.
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, new SinkLink{this, mline, {}},
                               [](gpointer data) { delete static_cast<SinkLink*>(data); });
    gst_bin_add_many(GST_BIN(pipeline_), depay, sink, nullptr);
    gst_element_link(depay, sink);
    // Both elements run before the pad is linked below, so the first packet meets elements that
    // can take it.
    for (GstElement* element : {sink, depay})
    {
        gst_element_sync_state_with_parent(element);
    }
    GstPad* input = gst_element_get_static_pad(depay, "sink");
    gst_pad_link(pad, input);
    gst_object_unref(input);
}

// Unlike video, Opus is decoded inside the pipeline. The convert and resample steps bring it to
// the fixed 48 kHz stereo 16-bit format that DeliverRemoteAudio reports, whatever the decoder puts
// out.
void PeerPipeline::LinkRemoteAudio(GstPad* pad)
{
    GstElement* depay = Make("rtpopusdepay");
    GstElement* decoder = Make("opusdec");
    GstElement* convert = Make("audioconvert");
    GstElement* resample = Make("audioresample");
    GstElement* sink = Make("appsink");
    if (depay == nullptr || decoder == nullptr || convert == nullptr || resample == nullptr || sink == nullptr)
    {
        return;
    }
    GstCaps* caps = gst_caps_from_string("audio/x-raw,format=S16LE,rate=48000,channels=2,layout=interleaved");
    g_object_set(sink, "caps", caps, "sync", FALSE, "async", FALSE, nullptr);
    gst_caps_unref(caps);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = [](GstAppSink* appsink, gpointer data) -> GstFlowReturn {
        auto* pipeline = static_cast<PeerPipeline*>(data);
        GstSample* sample = gst_app_sink_pull_sample(appsink);
        if (sample == nullptr)
        {
            return GST_FLOW_OK;
        }
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        GstMapInfo map;
        if (buffer != nullptr && gst_buffer_map(buffer, &map, GST_MAP_READ))
        {
            // A frame is two channels of two bytes, hence the division by four: a 20 ms packet of
            // 3840 bytes holds 960 frames.
            pipeline->DeliverRemoteAudio(reinterpret_cast<const std::int16_t*>(map.data),
                                         static_cast<std::uint32_t>(map.size / 4));
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    };
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
    gst_bin_add_many(GST_BIN(pipeline_), depay, decoder, convert, resample, sink, nullptr);
    gst_element_link_many(depay, decoder, convert, resample, sink, nullptr);
    for (GstElement* element : {sink, resample, convert, decoder, depay})
    {
        gst_element_sync_state_with_parent(element);
    }
    GstPad* input = gst_element_get_static_pad(depay, "sink");
    gst_pad_link(pad, input);
    gst_object_unref(input);
}

// Decodes one picture and reports each decoded frame as a camera or screen event. It runs on the
// track's streaming thread; the tracks share one decoder, and decodeMutex_ keeps two of them from
// using it at once.
void PeerPipeline::DeliverRemoteAccessUnit(const std::uint8_t* data, std::size_t bytes, std::uint64_t ptsNs,
                                           bool key, std::uint32_t mline)
{
    std::lock_guard decodeLock(decodeMutex_);
    // Tested under the lock because Stop raises the flag before it resets the decoder under the
    // same lock. A late picture therefore cannot create a new decoder after that reset.
    if (stopping_.load())
    {
        return;
    }
    if (!decoder_)
    {
        decoder_ = std::make_unique<HostVideoDecoder>(options_.callbacks, options_.diagnostics);
    }
    // The decoder is set up with the first picture. If that fails the picture is dropped and the
    // next one tries again.
    if (!decoder_->Configured() && !decoder_->Configure())
    {
        return;
    }
    bool screen = false;
    std::uint64_t screenGeneration = 0;
    std::string trackId;
    {
        std::lock_guard lock(mutex_);
        if (mline < offer_.size())
        {
            trackId = offer_[mline].trackId;
        }
    }
    PeerContext* peer = options_.record;
    {
        std::lock_guard lock(Engine().stateMutex);
        // An index beyond the offer leaves trackId empty, and a peer without a screen share has an
        // empty screenTrackId. The emptiness test keeps those two from matching and turning camera
        // video into screen video.
        if (IsLivePeer(peer) && !peer->screenTrackId.empty() && peer->screenTrackId == trackId)
        {
            screen = true;
            screenGeneration = peer->screenGeneration;
        }
    }
    // Converts nanoseconds to the 90 kHz video clock: 2000000000 ns gives 180000. The cast keeps
    // the low 32 bits, so the value wraps around as RTP timestamps do.
    const auto rtpTimestamp = static_cast<std::uint32_t>(ptsNs * 90000ull / 1000000000ull);
    (void)decoder_->Decode(data, bytes, rtpTimestamp, key, [&](const OrvexGuestWebRtcVideoFrameInfo& decoded) {
        // The decoded frame belongs to this callback, so each way out of it has to call
        // ReleaseFrame.
        OrvexGuestWebRtcVideoFrameInfo info = decoded;
        CapturedEventTarget target;
        {
            std::lock_guard lock(Engine().stateMutex);
            if (!IsLivePeer(peer) || peer->closed || !peer->receiveVideo)
            {
                ReleaseFrame(info);
                return 0;
            }
            const std::int64_t now = MonotonicNs();
            ++peer->remoteVideoSequence;
            ++peer->remoteVideoFramesReceived;
            // An odd number of quarter turns swaps the sides: a 1920 by 1080 frame turned once is
            // recorded as 1080 by 1920. The event below keeps the stored, unturned size.
            const bool swapped = (FrameQuarterTurns(info) & 1u) != 0;
            peer->lastRemoteWidth = static_cast<std::int32_t>(swapped ? info.view.format.height : info.view.format.width);
            peer->lastRemoteHeight = static_cast<std::int32_t>(swapped ? info.view.format.width : info.view.format.height);
            if (peer->frameRateWindowStart == 0)
            {
                peer->frameRateWindowStart = now;
                peer->framesInWindow = 1;
            }
            else
            {
                ++peer->framesInWindow;
                const std::int64_t elapsed = now - peer->frameRateWindowStart;
                if (elapsed >= 1000000000)
                {
                    // The rate is kept in hundredths of a frame per second. The frame that opened
                    // the window counts as its start, so 31 frames over exactly one second are 30
                    // intervals and give 3000. The frame that closes a window also opens the next.
                    const long double rate = static_cast<long double>(peer->framesInWindow - 1) * 100000000000.0L /
                                             static_cast<long double>(elapsed);
                    peer->remoteFrameRate = static_cast<std::int32_t>(std::min<long double>(rate, 2147483647.0L));
                    peer->frameRateWindowStart = now;
                    peer->framesInWindow = 1;
                }
            }
            // The decoder's own number and time are replaced by the peer's running count and the
            // time of receipt, and the event repeats both.
            info.sequenceNumber = peer->remoteVideoSequence;
            info.timestampNs = now;
            (void)CaptureEventTargetLocked(nullptr, peer, target);
        }
        DispatchCapturedEvent(target, screen ? ORVEX_GUEST_WEBRTC_EVENT_REMOTE_SCREEN_FRAME
                                             : ORVEX_GUEST_WEBRTC_EVENT_REMOTE_VIDEO_FRAME,
                              0, L"Guest video frame received.", [&](OrvexGuestWebRtcEvent& event) {
                                  event.timestampNs = info.timestampNs;
                                  event.mediaSequence = info.sequenceNumber;
                                  event.mediaFormat = info.storageKind;
                                  event.width = info.view.format.width;
                                  event.height = info.view.format.height;
                                  event.videoFrame = info;
                                  event.screenGeneration = screen ? screenGeneration : 0;
                              });
        // The picture is the engine's once taken; it is done with it after the event.
        ReleaseFrame(info);
        return 0;
    });
}

// Reports one block of decoded sound. The samples lie in a GStreamer buffer that is unmapped as
// soon as this returns, so the pointer must not be kept beyond the event.
void PeerPipeline::DeliverRemoteAudio(const std::int16_t* samples, std::uint32_t frames)
{
    PeerContext* peer = options_.record;
    CapturedEventTarget target;
    std::uint64_t sequence = 0;
    std::int64_t now = 0;
    {
        std::lock_guard lock(Engine().stateMutex);
        if (stopping_.load() || !IsLivePeer(peer) || peer->closed || !peer->receiveAudio)
        {
            return;
        }
        now = MonotonicNs();
        // Counted before the event target is looked up, so a block that finds no target still uses
        // up a number.
        sequence = ++peer->remoteAudioSequence;
        if (!CaptureEventTargetLocked(nullptr, peer, target))
        {
            return;
        }
    }
    DispatchCapturedEvent(target, ORVEX_GUEST_WEBRTC_EVENT_REMOTE_AUDIO_FRAME, 0, L"Guest audio frame received.",
                          [&](OrvexGuestWebRtcEvent& event) {
                              event.timestampNs = now;
                              event.mediaSequence = sequence;
                              event.mediaFormat = ORVEX_GUEST_WEBRTC_SAMPLE_INT16;
                              event.sampleRate = 48000;
                              event.channels = 2;
                              event.frames = frames;
                              // Two channels of two bytes each: 480 frames are 1920 bytes.
                              event.dataBytes = frames * 2 * 2;
                              event.audioFrame.size = sizeof(OrvexGuestWebRtcAudioFrameInfo);
                              event.audioFrame.sequenceNumber = sequence;
                              event.audioFrame.timestampNs = now;
                              event.audioFrame.sampleFormat = ORVEX_GUEST_WEBRTC_SAMPLE_INT16;
                              event.audioFrame.sampleRate = 48000;
                              event.audioFrame.channels = 2;
                              event.audioFrame.frames = frames;
                              event.audioFrame.samples = samples;
                              event.audioFrame.dataBytes = frames * 2 * 2;
                          });
}

// ---- Return video -----------------------------------------------------------

void PeerPipeline::ApplyRates(std::int32_t bitrateBps, std::int32_t frameRate)
{
    std::lock_guard lock(encodeMutex_);
    // Kept even when there is no encoder yet, so that PushReturnVideo can apply the rates once it
    // has initialized one.
    rateBitrate_ = bitrateBps;
    rateFrameRate_ = frameRate;
    if (encoder_ && encoder_->Initialized() && (bitrateBps > 0 || frameRate > 0))
    {
        // Zero or less means not given. If one of the two is missing it is filled with 2 Mbit/s or
        // 30 frames per second; if both are missing the encoder is left as it is.
        encoder_->SetRates(bitrateBps > 0 ? bitrateBps : 2000000.0, frameRate > 0 ? frameRate : 30.0);
    }
}

// Encodes one host picture and pushes it into the return branch. False means the frame was
// unusable and has not been released here. True means it was taken and released, even if nothing
// was encoded because the branch is absent or the encoder failed.
bool PeerPipeline::PushReturnVideo(const OrvexGuestWebRtcVideoFrameInfo& incoming)
{
    if (!IsUsableGpuFrame(incoming, true))
    {
        return false;
    }
    OrvexGuestWebRtcVideoFrameInfo frame = incoming;
    // The engine never rotates the return picture: the encoder gets it upright.
    SetFrameQuarterTurns(frame, 0);
    const std::int64_t timestampNs = frame.timestampNs > 0 ? frame.timestampNs : MonotonicNs();
    {
        std::lock_guard lock(encodeMutex_);
        GstElement* source = returnVideoSource_;
        if (!stopping_.load() && source != nullptr)
        {
            if (!encoder_)
            {
                encoder_ = std::make_unique<HostVideoEncoder>(options_.callbacks, options_.diagnostics);
            }
            const std::uint32_t width = frame.view.format.width;
            const std::uint32_t height = frame.view.format.height;
            // A change of picture size sets the encoder up anew, as does an earlier setup that
            // failed.
            if (!encoder_->Initialized() || encoder_->Width() != width || encoder_->Height() != height)
            {
                // The start rate is in kilobits: 2500000 becomes 2500, and 500, which would divide
                // to 0, is raised to 1. Without a requested rate it is 2000.
                const std::uint32_t start = rateBitrate_ > 0 ? std::max<std::uint32_t>(1, rateBitrate_ / 1000) : 2000;
                if (encoder_->Initialize(width, height, start, 60, 3000))
                {
                    // The receiver has no earlier picture of the new stream to build on, so it
                    // must begin with a key frame.
                    keyFrameRequested_.store(true);
                    if (rateBitrate_ > 0 || rateFrameRate_ > 0)
                    {
                        encoder_->SetRates(rateBitrate_ > 0 ? rateBitrate_ : 2000000.0,
                                           rateFrameRate_ > 0 ? rateFrameRate_ : 30.0);
                    }
                }
            }
            if (encoder_->Initialized())
            {
                // Reads and clears the request in one step, so one that arrives while this picture
                // is being encoded is kept for the next.
                const bool key = keyFrameRequested_.exchange(false);
                const auto rtpTimestamp = static_cast<std::uint32_t>(
                    static_cast<std::uint64_t>(timestampNs) * 90000ull / 1000000000ull);
                const std::int32_t result =
                    encoder_->Encode(frame, rtpTimestamp, key, [source](const OrvexGuestWebRtcEncodedVideoFrameInfo& unit) {
                        // The encoder's data is copied because the buffer travels on through the
                        // pipeline after this callback has returned. The push takes ownership of
                        // the buffer.
                        GstBuffer* buffer = gst_buffer_new_memdup(unit.data, static_cast<gsize>(unit.dataBytes));
                        if (unit.keyFrame == 0)
                        {
                            GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT);
                        }
                        return gst_app_src_push_buffer(GST_APP_SRC(source), buffer) == GST_FLOW_OK;
                    });
                // The request was cleared above. If no key frame came of it, it is raised again,
                // or the far end would go on waiting for one.
                if (result != 0 && key)
                {
                    keyFrameRequested_.store(true);
                }
            }
        }
    }
    // Coded or not, the engine is done with the picture.
    ReleaseFrame(frame);
    return true;
}

} // namespace Orvex::GuestWebRtc
