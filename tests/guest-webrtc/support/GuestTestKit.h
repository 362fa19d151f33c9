#pragma once

#include "orvex/guest_webrtc/guest_webrtc.h"
#include "tests/guest-webrtc/standins/GuestStandIn.h"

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
// the wiring of an engine peer to a guest stand-in (GuestStandIn.h).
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
