#pragma once

// One DeckLink output: an `ffmpeg` child with the device output plays the session's
// frames, written raw on its standard input, and its 32-bit float audio, written into
// a named pipe. A worker thread captures, paces and writes the frames and relaunches
// the child with back-off after a failed attempt; an audio thread per attempt pumps
// the audio.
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
#include <string>
#include <vector>

namespace Orvex::Native::Audio
{
struct AudioOutputTapBlock;
}

namespace Orvex::Native::Output
{

struct DeckLinkSenderSessionConfig
{
    // Configured; its picture, audio, DeckLink and reconnect fields drive the session.
    OutputSessionSnapshot snapshot;
    std::function<void(const OutputSessionSnapshot&, bool republish)> stateObserver;
    // The FFmpeg tools: the executable's folder and the child's working folder.
    std::filesystem::path ffmpegRuntimeDirectory;
    // Where the audio pipe is made.
    std::filesystem::path pipeRootDirectory;
    std::function<OutputVideoFrameCapture(std::vector<std::byte>&)> captureVideoFrame;
    std::function<Core::GpuContextLease()> acquireGpuContext;
    OrvexRuntimeAudioFormatDescriptor audioFormat{};
    std::function<bool(Audio::AudioOutputTapBlock&)> readAudioBlock;
    // Outside cancellation of a launch; may be empty.
    std::function<bool()> cancellationRequested;
    std::vector<std::wstring> extraArguments;
    std::vector<std::filesystem::path> librarySearchDirectories;
};

// The frame interval in nanoseconds (rounded), 0 without a rate.
std::uint64_t DeckLinkFrameIntervalNs(std::uint32_t numerator, std::uint32_t denominator) noexcept;
// The wait before reconnect attempt `attempt` (1 the first): the first delay, grown by
// half (rounded down) once per earlier attempt, never above the maximum.
std::uint32_t DeckLinkReconnectDelayForAttempt(std::uint64_t attempt, std::uint32_t firstDelayMs,
                                       std::uint32_t maximumDelayMs) noexcept;
// "bgra", "bgr0" or "rgba" for pixel formats 1 to 3; empty for any other.
std::wstring DeckLinkPixelFormatName(std::uint32_t pixelFormat);
// The child's arguments after the executable; `audioEndpoint` is read with audio only.
std::vector<std::wstring> DeckLinkFfmpegArguments(const OutputSessionSnapshot& snapshot,
                                                  const std::wstring& pixelFormat,
                                                  const OrvexRuntimeAudioFormatDescriptor& audioFormat,
                                                  const std::wstring& audioEndpoint,
                                                  const std::vector<std::wstring>& extraArguments);

class DeckLinkSenderSession
{
public:
    explicit DeckLinkSenderSession(DeckLinkSenderSessionConfig config);
    ~DeckLinkSenderSession();
    DeckLinkSenderSession(DeckLinkSenderSession&&) noexcept;
    DeckLinkSenderSession& operator=(DeckLinkSenderSession&&) noexcept;

    // Once: success once the first child runs.
    OutputResult Start();
    // A negative time-out waits without limit.
    OutputResult Stop(std::chrono::milliseconds timeout);
    OutputResult Stop(std::int64_t timeoutMilliseconds) { return Stop(std::chrono::milliseconds(timeoutMilliseconds)); }
    // Makes a pending stop terminate the child instead of waiting for it; never blocks.
    void InterruptPendingStopForShutdown() noexcept;
    void RequestStopForShutdown() noexcept { InterruptPendingStopForShutdown(); }
    void PublishState() const;
    OutputSessionSnapshot Snapshot() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

} // namespace Orvex::Native::Output
