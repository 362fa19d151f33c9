#pragma once

#include "guest-webrtc/src/HardwareVideo.h"
#include "orvex/guest_webrtc/guest_webrtc.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;
typedef struct _GstWebRTCDataChannel GstWebRTCDataChannel;

// One peer's media on GStreamer: a pipeline around webrtcbin (max-bundle), the return
// branches (host-coded H.264 through appsrc and rtph264pay, return audio through
// appsrc, opusenc and rtpopuspay) and the remote branches (rtph264depay into the host's
// decoder, opusdec into 48 kHz stereo 16-bit blocks). Observer events are handed to the
// environment's signaling thread; media events are raised on GStreamer's threads.
namespace Orvex::GuestWebRtc
{

class GuestWebRtcEnvironment;
class ReturnAudioBuffer;
struct PeerContext;

struct SdpCreateResult
{
    bool ok = false;
    std::string sdp;
    std::string type;
    std::string error;
};

// The payload types and media identifications of an offer, by m-line.
struct OfferMedia
{
    std::string kind; // "video", "audio", "application"
    std::string mid;
    std::string trackId; // the track id of its a=msid line
    int h264PayloadType = -1;
    bool h264SingleNal = false;
    int opusPayloadType = -1;
};
std::vector<OfferMedia> ReadOfferMedia(const std::string& sdp);
// The offer without the guest's Opus "sprop-stereo" hints.
std::string WithoutSenderStereoHint(const std::string& sdp);
// 1 for a loopback, link-local or private address, 2 for any other, 0 when unreadable.
std::int32_t ClassifyIceRoute(const std::string& address);

class PeerPipeline : public std::enable_shared_from_this<PeerPipeline>
{
public:
    struct Options
    {
        std::weak_ptr<PeerContext> peer;
        PeerContext* record = nullptr;
        std::shared_ptr<GuestWebRtcEnvironment> environment;
        OrvexGuestWebRtcHardwareVideoCallbacks callbacks{};
        std::shared_ptr<HardwareVideoDiagnostics> diagnostics;
        std::shared_ptr<ReturnAudioBuffer> returnAudio; // null without return audio
        bool returnVideo = false;
        std::uint64_t peerId = 0;
    };

    // Builds and starts the pipeline; null with `error` set on failure.
    static std::shared_ptr<PeerPipeline> Create(Options options, std::wstring& error);
    ~PeerPipeline();

    // Starts applying a description; `done` gets an empty text when it was applied or
    // the error text. `sdp` was parsed already.
    void SetDescription(bool local, int type, const std::string& sdp, std::function<void(std::string)> done);
    void CreateAnswer(std::function<void(SdpCreateResult)> done);
    // Prepares the return branches for the payload types of an offer about to be applied.
    bool PrepareForOffer(const std::string& sdp, std::wstring& error);
    // The answer with the return tracks named in the return feed stream
    // ("orvex-return-video-" and "orvex-return-audio-" with the peer id).
    std::string NameReturnTracks(const std::string& sdp) const;
    void AddIceCandidate(std::uint32_t lineIndex, const std::string& candidate);
    // -7 when no open channel is current, 0 sent, 1 not accepted.
    std::int32_t SendText(const std::string& text);
    // False when the frame could not be taken (it is then still the caller's).
    bool PushReturnVideo(const OrvexGuestWebRtcVideoFrameInfo& frame);
    void ApplyRates(std::int32_t bitrateBps, std::int32_t frameRate);
    void Stop();

private:
    explicit PeerPipeline(Options options);
    bool Build(std::wstring& error);
    bool BuildReturnVideo(int payloadType, std::wstring& error);
    bool BuildReturnAudio(int payloadType, std::wstring& error);
    void StartAudioPump();

    // Signal handlers (GStreamer threads).
    static void OnIceCandidate(GstElement* webrtc, unsigned mline, char* candidate, void* self);
    static void OnNotify(GstElement* webrtc, void* spec, void* self);
    static void OnNegotiationNeeded(GstElement* webrtc, void* self);
    static void OnPadAdded(GstElement* webrtc, GstPad* pad, void* self);
    static void OnDataChannel(GstElement* webrtc, GstWebRTCDataChannel* channel, void* self);
    static void OnChannelMessage(GstWebRTCDataChannel* channel, char* text, void* self);
    static void OnChannelState(GstWebRTCDataChannel* channel, void* spec, void* self);

    void HandleState(const std::string& property, int value);
    void AdoptChannel(GstWebRTCDataChannel* channel);
    void HandleMessage(GstWebRTCDataChannel* channel, std::string text);
    void LinkRemoteVideo(GstPad* pad, std::uint32_t mline);
    void LinkRemoteAudio(GstPad* pad);
    void DeliverRemoteAccessUnit(const std::uint8_t* data, std::size_t bytes, std::uint64_t ptsNs, bool key,
                                 std::uint32_t mline);
    void DeliverRemoteAudio(const std::int16_t* samples, std::uint32_t frames);
    void QueryRoute();
    // Runs on the signaling thread while the pipeline lives.
    void Post(std::function<void(PeerPipeline&)> work);

    Options options_;
    GstElement* pipeline_ = nullptr;
    GstElement* webrtc_ = nullptr;
    GstElement* returnVideoSource_ = nullptr;
    GstElement* returnAudioSource_ = nullptr;
    // Guards the channel, the offer media and the codecs' creation.
    std::mutex mutex_;
    GstWebRTCDataChannel* channel_ = nullptr;
    std::vector<OfferMedia> offer_;
    std::mutex encodeMutex_;
    std::unique_ptr<HostVideoEncoder> encoder_;
    std::int32_t rateBitrate_ = 0;
    std::int32_t rateFrameRate_ = 0;
    std::mutex decodeMutex_;
    std::unique_ptr<HostVideoDecoder> decoder_;
    std::atomic<bool> keyFrameRequested_{true};
    std::atomic<bool> stopping_{false};
    std::thread audioPump_;
    std::vector<unsigned long> handlers_;
    int routeReported_ = -1;
};

} // namespace Orvex::GuestWebRtc
