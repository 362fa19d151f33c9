#pragma once

#include "orvex/guest_webrtc/guest_webrtc.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct _GstElement GstElement;

// What the guest engine tests stand on: surface frames with a release hook, the host's
// H.264 callbacks over GStreamer's x264enc and avdec_h264, an event recorder, texts, and
// a guest stand-in, a webrtcbin offerer with H.264, Opus and a data channel of its own.
namespace Orvex::Tests::Guest
{

std::vector<std::uint16_t> Utf16(const std::string& text);
std::string FromUtf16(const std::uint16_t* text, std::size_t max = 4096);
std::string LastError();
template <std::size_t N>
void SetText(std::uint16_t (&field)[N], const std::string& text)
{
    const std::vector<std::uint16_t> units = Utf16(text);
    for (std::size_t i = 0; i < N; ++i)
    {
        field[i] = i < units.size() ? units[i] : 0;
    }
    field[N - 1] = 0;
}

// A picture in memory standing in for a GPU surface: the frame's surface handle points
// to it, and the release function counts and frees it.
struct TestSurface
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> i420;
    // A decoded picture stays in the decoder's buffer, as a hardware decoder's surface
    // would, in place of a copy in `i420`.
    std::shared_ptr<const std::uint8_t> decoded;
    std::size_t decodedBytes = 0;

    const std::uint8_t* Pixels() const { return decoded ? decoded.get() : i420.data(); }
    std::size_t Bytes() const { return decoded ? decodedBytes : i420.size(); }
};
std::atomic<std::uint64_t>& ReleasedSurfaces();
// A frame of a new surface filled with `luma`; its release hook frees the surface.
OrvexGuestWebRtcVideoFrameInfo MakeSurfaceFrame(std::uint32_t width, std::uint32_t height, std::uint8_t luma);
// A frame of a new surface holding `i420` (width x height).
OrvexGuestWebRtcVideoFrameInfo MakeSurfaceFrame(std::uint32_t width, std::uint32_t height,
                                                std::vector<std::uint8_t> i420);
const TestSurface* SurfaceOf(const OrvexGuestWebRtcVideoFrameInfo& frame);

// The host's codec callbacks: x264enc and avdec_h264 behind the nine functions.
struct TestCodecStats
{
    std::atomic<int> encodersCreated{0};
    std::atomic<int> decodersCreated{0};
    std::atomic<int> framesEncoded{0};
    std::atomic<int> keyFramesRequested{0};
    std::atomic<int> framesDecoded{0};
    std::atomic<int> lastBitrateKbps{0};
    std::atomic<int> lastFrameRate{0};
    std::atomic<std::uint32_t> lastEncoderWidth{0};
};
TestCodecStats& CodecStats();
// What the engine handed one decodeFrame call of the test codec.
struct DecoderInput
{
    std::uint32_t rtpTimestamp = 0;
    bool keyFrame = false;
    std::vector<std::uint8_t> nalTypes; // in stream order
    // Lowest and highest luma of the decoded picture; -1 when none came out.
    int lumaMin = -1;
    int lumaMax = -1;
};
// Every decodeFrame call of the process so far.
std::vector<DecoderInput> DecoderInputs();
OrvexGuestWebRtcHardwareVideoCallbacks TestCodecCallbacks();
// Configures the test codec and initializes the engine (0 or the failing code).
std::int32_t StartEngine();

// Records a session's events.
class EventLog
{
public:
    struct Entry
    {
        std::int32_t kind = 0;
        std::int32_t code = 0;
        std::uint64_t peerId = 0;
        std::string message;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::uint32_t frames = 0;
        std::uint32_t mediaFormat = 0;
        std::uint32_t dataBytes = 0;
        std::uint64_t screenGeneration = 0;
        std::int64_t timestampNs = 0;
        long thread = 0; // the kernel thread id, not reused as std::thread ids are
    };
    static void Callback(const OrvexGuestWebRtcEvent* event, void* self);
    std::vector<Entry> Snapshot() const;
    std::size_t Count(std::int32_t kind, const std::string& message = {}) const;
    bool WaitFor(const std::function<bool(const std::vector<Entry>&)>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(15)) const;
    bool WaitForKind(std::int32_t kind, const std::string& message = {},
                     std::chrono::milliseconds timeout = std::chrono::seconds(15)) const;
    std::vector<std::string> TakeCandidates();

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Entry> entries_;
    std::deque<std::string> candidates_;
};

// A session config and a peer config.
OrvexGuestWebRtcSessionConfig SessionConfig(std::int32_t maximumPeers, std::int32_t mode, bool returnVideo,
                                            bool returnAudio);
OrvexGuestWebRtcPeerConfig PeerConfig(const std::string& participant);

// The guest: a webrtcbin offerer sending H.264 (x264enc) and Opus, opening a data
// channel, decoding what comes back and counting it.
class GuestStandIn
{
public:
    struct Options
    {
        std::string stunServer; // "stun://host:port" or empty
        int width = 320;
        int height = 240;
        int frameRate = 30;
        int videoPayloadType = 96;
        int audioPayloadType = 97;
        bool sendVideo = true;
        // Video from PushVideoFrame (I420 of width x height) in place of a test pattern.
        bool videoFromFrames = false;
        bool sendAudio = true;
        // Slices per picture (x264 threads); 0 leaves it to the encoder.
        int videoSlices = 0;
        // SPS and PPS in front of every key frame, or only in the offer.
        bool parameterSetsInBand = true;
        // When set, received video is decoded to I420 and each picture handed here (on
        // a streaming thread) in place of only being counted.
        std::function<void(const std::uint8_t* i420, std::uint32_t width, std::uint32_t height)> onVideoPicture;
    };
    explicit GuestStandIn(Options options);
    ~GuestStandIn();

    // The offer, once webrtcbin made and applied it.
    bool WaitForOffer(std::string& sdp, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool ApplyAnswer(const std::string& sdp);
    void AddCandidate(std::uint32_t lineIndex, const std::string& candidate);
    // Local candidates as (m-line, line).
    std::vector<std::pair<std::uint32_t, std::string>> TakeCandidates();
    bool SendText(const std::string& text);
    // One I420 picture for a stand-in made with videoFromFrames.
    void PushVideoFrame(const std::vector<std::uint8_t>& i420);
    // The next video packet that ends a picture (the RTP marker) is not sent, as if
    // the network lost it.
    void LoseNextPictureEnd();
    bool ChannelOpen() const;
    std::vector<std::string> Received() const;
    std::uint64_t VideoFramesReceived() const { return videoFrames_.load(); }
    std::uint64_t AudioBuffersReceived() const { return audioBuffers_.load(); }
    std::string ConnectionState() const;

    struct Private;

private:
    std::unique_ptr<Private> p_;
    std::atomic<std::uint64_t> videoFrames_{0};
    std::atomic<std::uint64_t> audioBuffers_{0};
    friend struct GuestStandInAccess;
};

// A time written into the luma of an I420 picture as 64 black or white 16 x 16 blocks
// (they survive H.264), and read back; -1 when the picture is too small.
void StampPicture(std::vector<std::uint8_t>& i420, std::uint32_t width, std::int64_t value);
std::int64_t ReadPictureStamp(const std::uint8_t* i420, std::uint32_t width, std::uint32_t height);

// Wires an engine peer and a stand-in together: offer, answer and candidates both
// ways. Returns false with the reason in `failure`.
bool Negotiate(OrvexGuestWebRtcPeer peer, GuestStandIn& guest, std::string& failure);
// Moves any candidates gathered since the last call.
void ExchangeCandidates(OrvexGuestWebRtcPeer peer, EventLog& events, GuestStandIn& guest);

} // namespace Orvex::Tests::Guest
