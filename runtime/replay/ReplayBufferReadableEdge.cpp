// The live edge of a running recording as a reader sees it.

#include "runtime/graphics/GraphicsSession.h"
#include "runtime/replay/ReplayBufferSession.h"
#include "runtime/replay/ReplayVideoFrameReading.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace Orvex::Native::Replay
{
namespace
{

// Polls the recording until a frame covering the wanted position can really be read back, instead
// of trusting the segment times alone. Each round copies the segments and tools under mutex_, then
// reads without it, so recording can go on in between.
constexpr auto kReadablePollInterval = std::chrono::milliseconds(25);

} // namespace

ReplayResult ReplayBufferSession::WaitUntilReadableThrough(std::int64_t positionNs, std::uint32_t inputSlot,
                                                           std::uint32_t timeoutMilliseconds) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    for (;;)
    {
        std::vector<ReplayBufferSegmentSnapshot> segments;
        std::function<std::optional<std::filesystem::path>()> location;
        Graphics::GraphicsSession* graphics = nullptr;
        {
            std::lock_guard lock(mutex_);
            segments = CurrentSegmentsLocked();
            location = sessionConfig_.mediaRuntimeLocation;
            graphics = sessionConfig_.graphics;
        }
        // The location callback runs after mutex_ is released; if it is missing or returns
        // nothing, an empty path is passed on.
        const std::filesystem::path ffmpeg =
            location ? location().value_or(std::filesystem::path{}) : std::filesystem::path{};
        if (!segments.empty())
        {
            std::int64_t start = segments.front().startTime;
            for (const ReplayBufferSegmentSnapshot& segment : segments)
            {
                start = std::min(start, segment.startTime);
            }
            // A fresh reader opens the file again and so sees the fragments closed since.
            ReplayVideoReadState state;
            const ReplayVideoFrameReadResult read = ReadReplayVideoFrameAt(
                state, segments, start, positionNs + 1, positionNs, inputSlot, ReplayVideoFrameMemoryRequirement::Any,
                graphics != nullptr ? graphics->AcquireNativeGpuContext() : Core::GpuContextLease{}, ffmpeg);
            // The frame must extend past the position: one at 1000 lasting 40 covers 1039 but not
            // 1040. A duration of zero counts as 1, so a frame exactly at the position is enough.
            if (read.has_frame &&
                read.frame.timestamp_ns + std::max<std::int64_t>(read.frame.duration_ns, 1) > positionNs)
            {
                return {};
            }
        }
        // The deadline is checked after a read, so even a timeout of 0 gets one attempt.
        if (std::chrono::steady_clock::now() >= deadline)
        {
            return MakeReplayResult(ReplayErrorCode::OperationFailed,
                                    L"The Instant Replay recording did not reach the marked out point in time.");
        }
        std::this_thread::sleep_for(kReadablePollInterval);
    }
}

} // namespace Orvex::Native::Replay
