#pragma once

// The input recordings of a replay run written by the output layer's mux sessions:
// every input records its feed, rendered by the graphics session at the recording
// size, and its sound from the audio graph's taps into one segment file with its
// index files; a continuation starts the next segment set on the same timeline.

#include "runtime/av/GpuContextLease.h"
#include "runtime/output/OutputCoordinator.h"
#include "runtime/output/OutputResult.h"
#include "runtime/output/OutputSessionRecords.h"
#include "runtime/output/OutputVideoFrameCapture.h"
#include "runtime/replay/ReplayBufferSession.h"
#include "runtime/replay/ReplayRecordingAudio.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace Orvex::Platform::Foundation
{
struct LocalCalendarTime;
} // namespace Orvex::Platform::Foundation

namespace Orvex::Native::Replay
{

struct ReplayMuxRecordingsConfig
{
    Graphics::GraphicsSession* graphics = nullptr;
    Audio::AudioGraphSession* audioGraph = nullptr;
    // The output layer's FFmpeg facts, asked at every segment set; nothing when there is
    // no output layer.
    std::function<std::optional<Output::OutputDependencySnapshot>()> dependencies;
    // What renders one frame of an input; the graphics session's capture when empty.
    std::function<Output::OutputVideoFrameCapture(const Graphics::DisplayFeedDescriptor& feed,
                                                  const std::wstring& label, std::uint32_t width, std::uint32_t height)>
        captureFrame;
    // Where the taps are read; the audio graph's when empty.
    ReplayTapReader tapReader;
    // The GPU the mux sessions encode on; the graphics session's when empty.
    std::function<Core::GpuContextLease()> gpuContext;
};

ReplayInputRecordingsFactory MakeReplayMuxInputRecordingsFactory(ReplayMuxRecordingsConfig config);

// An output result as a replay result: codes 0-3 stay, 4 (unavailable) becomes 7,
// 5 (unsupported) 1, 6 stays, 7 (timed out) 2, 8 stays and anything higher 6; the
// message and native error are kept, the key while the message is unchanged.
ReplayResult OutputToReplayResult(const Output::OutputResult& output);

// The folder of an input's segment files: the replay buffer's input storage folder,
// for instant replay "input_NN" (slots above 99 as 99) or the session folder itself
// for the program input (slot 0).
std::filesystem::path ReplayRecordingInputFolder(std::uint32_t kind, const std::filesystem::path& sessionFolder,
                                                 const ReplayCaptureInputSlot& input);

// "stream-YYYYMMDD-HHMMSS-mmm-<slot>" (1 for slot 0) with ".avi" (replay buffer) or
// ".mp4" (instant replay).
std::wstring ReplayRecordingFileName(std::uint32_t kind, const Platform::Foundation::LocalCalendarTime& time,
                                     std::uint32_t milliseconds, std::uint32_t slot);

// The packets a segment's writer may queue: buffer seconds × (frames per second
// rounded up + 400 audio packets for the replay buffer or 200 for instant replay when
// the recording has audio) + 128, at most 2^32 - 1.
std::uint64_t ReplayRecordingQueueCapacity(std::uint32_t kind, std::uint32_t bufferSeconds, std::uint32_t fpsNumerator,
                                           std::uint32_t fpsDenominator, bool hasAudio);

// The frame counter a recording's video capture keeps and the times it hands out.
struct ReplayRecordingFrameClock
{
    std::int64_t baseTime = 0;
    std::int64_t frameInterval = 0;
    std::atomic<std::uint64_t> nextFrame{0};

    // The next frame's index (counted whether or not it is then captured).
    std::uint64_t Take() noexcept { return nextFrame.fetch_add(1); }
    std::int64_t PresentationTime(std::uint64_t index) const noexcept
    {
        return baseTime + static_cast<std::int64_t>(index) * frameInterval;
    }
    // The index record's time: the frame's offset from the segment's first frame.
    std::int64_t IndexTime(std::uint64_t index) const noexcept
    {
        return static_cast<std::int64_t>(index) * frameInterval;
    }
};

} // namespace Orvex::Native::Replay
