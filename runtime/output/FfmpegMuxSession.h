#pragma once

// The session behind every recording and every FFmpeg-muxed live output: a producer
// thread captures program frames on the GPU, encodes them on the platform encoder,
// reads the output audio, stamps everything on one session clock and fans it out to
// a primary writer (a file or a stream URL) and, for a live broadcast, an optional
// backup recording. Each writer has its own thread and bounded queue, reconnects a
// failing network destination and finalizes its destination when the session ends.
// A finite session (an offline recording, a replay input's recording) numbers its
// frames one per encoded frame and stamps audio by sample count; it ends when its
// capture reaches its end.

#include "orvex/runtime/media_records.h"
#include "runtime/av/GpuContextLease.h"
#include "runtime/output/OutputResult.h"
#include "runtime/output/OutputSessionRecords.h"
#include "runtime/output/OutputVideoFrameCapture.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
class RecordingFileCatalog;
}

namespace Orvex::Native::Audio
{
struct AudioOutputTapBlock;
}

namespace Orvex::Native::Output
{

class ZadoRudHttpServer;

// One muxed audio track.
struct FfmpegMuxAudioInputConfig
{
    // 1-based output audio track the input feeds.
    std::uint32_t trackNumber = 1;
    // Shifts the track's time stamps in the muxer.
    std::uint32_t delayMs = 0;
    std::wstring label;
    // 32-bit float interleaved (sample format 1) with a rate and channel count.
    OrvexRuntimeAudioFormatDescriptor format{};
    // Fills the next block; false when none is ready.
    std::function<bool(Audio::AudioOutputTapBlock&)> reader;
    // Audio that remains before a broadcast cutoff: frames from `firstFrame` on, after
    // `framesRead` already read, into `out`; returns the frames written.
    std::function<std::uint32_t(std::uint32_t firstFrame, std::uint32_t framesRead, std::span<float> out)> readTail;
};

struct FfmpegMuxSessionStartConfig
{
    OutputSessionSnapshot snapshot;
    // Called under the session lock on every state change; must not call back into the
    // session. `republish` is true only for PublishState.
    std::function<void(const OutputSessionSnapshot&, bool republish)> stateObserver;
    std::filesystem::path ffmpegRuntimeDirectory;
    // Whether that FFmpeg's TCP protocol binds a local address (RTMP and TCP streams).
    bool tcpLocalAddressAvailable = false;
    bool finite = false;
    // A finite recording of live frames takes one per frame interval; one of stored
    // material (false) takes them as fast as the encoder does.
    bool pacedFinite = true;
    // The next program frame; frames stay on the GPU, so the scratch vector stays empty.
    std::function<OutputVideoFrameCapture(std::vector<std::byte>& scratch)> captureVideoFrame;
    std::function<Core::GpuContextLease()> acquireGpuContext;
    std::wstring audioLabel;
    OrvexRuntimeAudioFormatDescriptor audioFormat{};
    std::function<bool(Audio::AudioOutputTapBlock&)> primaryAudioReader;
    // Asked by the writers' blocking I/O; true abandons a pending open or write.
    std::function<bool()> interruptRequested;
    std::vector<FfmpegMuxAudioInputConfig> audioInputs;
    std::shared_ptr<ZadoRudHttpServer> lanHlsServer;
    Core::RecordingFileCatalog* recordingCatalog = nullptr;
    std::function<std::optional<std::uint64_t>(const std::filesystem::path&)> queryFreeSpace;
};

class FfmpegMuxSession
{
public:
    explicit FfmpegMuxSession(FfmpegMuxSessionStartConfig&& config);
    ~FfmpegMuxSession();
    FfmpegMuxSession(const FfmpegMuxSession&) = delete;
    FfmpegMuxSession& operator=(const FfmpegMuxSession&) = delete;

    OutputResult Start();
    OutputResult Pause();
    OutputResult Resume();
    // Moves the capture area of a built-in browser page recording to (x, y).
    OutputResult MoveOBrowserCapture(double x, double y);
    OutputResult UpdateReconnectPolicy(const OutputReconnectPolicy& policy);
    OutputResult SetBackupRecording(const OutputSessionSnapshot& configuration, bool enabled);
    // The cutoff of a live broadcast on the monotonic clock, set once; 0 means now.
    void RequestStopAt(std::uint64_t monotonicNs);
    // Waits for the end at most `timeout`; a negative timeout after an abort waits
    // without a deadline.
    OutputResult Stop(std::chrono::milliseconds timeout, std::uint64_t stopAtMonotonicNs = 0);
    // Waits for a finite session's capture to reach its end.
    OutputResult FinishFinite(std::chrono::milliseconds timeout);
    void InterruptPendingStopForShutdown();
    void PublishState() const;
    OutputSessionSnapshot Snapshot() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

// The muxer the primary writer of a session uses: the recording file's, or the
// stream kind's and protocol's.
std::wstring MuxSessionPrimaryMuxer(const OutputSessionSnapshot& snapshot);

// The reconnect policy rule shared by the session and the coordinator: 0 attempts turn
// reconnecting off; otherwise at most 1000 attempts and 1 ms <= retry <= maximum <= 300 s.
bool IsValidMuxReconnectPolicy(std::uint32_t maximumAttempts, std::uint32_t retryDelayMs,
                               std::uint32_t maximumRetryDelayMs) noexcept;

// True when ORVEX_BROADCAST_DIAGNOSTICS is exactly "1" (read once per process).
bool BroadcastDiagnosticsEnabled();

} // namespace Orvex::Native::Output
