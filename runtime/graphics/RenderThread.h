#pragma once

#include "foundation/memory/InlineFunction.h"
#include "runtime/graphics/RenderThreadClock.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

namespace Orvex::Native::Graphics
{

enum class RenderThreadFailureKind : std::int32_t
{
    None = 0,
    // A posted work item or the exit callback threw.
    PostedWork = 1,
    // A synchronous work item timed out.
    SynchronousTimeout = 2,
    // A keyed latest work item threw.
    LatestWork = 3,
    // The frame callback or the presentation time provider threw.
    Frame = 4,
};

struct RenderThreadSnapshot
{
    std::uint64_t queuedWork = 0;
    std::uint64_t pendingLatestWork = 0;
    std::uint64_t peakPendingWork = 0;
    std::uint64_t latestWorkPosts = 0;
    std::uint64_t latestWorkReplacements = 0;
    std::uint64_t latestWorkApplied = 0;
    std::uint64_t latestWorkFailures = 0;
    std::uint64_t rejectedWork = 0;
    std::uint64_t synchronousWorkTimeouts = 0;
    std::uint64_t cancelledWork = 0;
    std::int32_t failureKind = 0;
    std::uint64_t lateFrames = 0;
    std::uint64_t skippedFrames = 0;
    std::uint64_t renderedFrames = 0;
    std::uint64_t totalRenderNanoseconds = 0;
    std::uint64_t lastRenderNanoseconds = 0;
    std::uint64_t maxRenderNanoseconds = 0;
};

// The single worker thread on which all GPU rendering happens. It paces itself at a
// rational frame rate, calls one frame callback per due frame slot, and between frames
// runs posted work (first in, first out), keyed latest work (newest per key, all keys
// in ascending order before each frame) and synchronous work. The first failure of any
// work or callback stops it; the failure is handed to every later caller.
class RenderThread
{
public:
    // Work holding up to 48 bytes of captures is queued without allocating.
    using Work = Core::Memory::InlineFunction<void(), 48>;
    using FrameCallback = std::function<void(std::uint64_t)>;
    using PresentationTimeProvider = std::function<bool(std::uint64_t&)>;

    explicit RenderThread(std::int64_t synchronousWorkTimeoutMilliseconds,
                          std::shared_ptr<RenderThreadClock> clock = SteadyRenderThreadClock());
    ~RenderThread();
    RenderThread(const RenderThread&) = delete;
    RenderThread& operator=(const RenderThread&) = delete;

    void Start(std::uint32_t numerator, std::uint32_t denominator, FrameCallback frameCallback, Work exitCallback);
    void Stop() noexcept;
    void SetFrameRate(std::uint32_t numerator, std::uint32_t denominator);
    void SetPresentationTimeProvider(PresentationTimeProvider provider);

    void Post(Work work);
    void PostLatest(std::uint64_t key, Work work);
    void ExecuteAndWait(Work work, bool applyLatestWorkFirst);
    bool ApplyLatestWorkOnRenderThread();

    bool WaitForFrame(std::uint64_t targetFrame, std::int64_t timeoutMilliseconds, std::stop_token stopToken);
    bool WaitForPublishedFrame(std::uint64_t targetFrame, std::int64_t timeoutMilliseconds);

    std::uint64_t RenderedFrames() const noexcept { return frameCounter_.load(std::memory_order_acquire); }
    std::uint64_t PublishedFrameNumber() const noexcept { return publishedFrameNumber_.load(std::memory_order_acquire); }
    std::uint64_t PublishedFrameMonotonicNanoseconds() const noexcept
    {
        return publishedMonotonic_.load(std::memory_order_acquire);
    }
    std::uint64_t PublishedFrameSequence() const;
    // The current frame interval in nanoseconds; 0 while stopped.
    std::int64_t FrameInterval() const noexcept { return interval_.load(std::memory_order_acquire); }
    bool IsRunning() const;
    RenderThreadSnapshot Snapshot() const;

private:
    struct QueuedWorkItem
    {
        Work work;
        std::shared_ptr<std::atomic<bool>> cancelled;
        Work cancelAction;

        bool Cancel() noexcept;
    };

    void ThreadMain();
    void RecordFailureLocked(std::exception_ptr failure, RenderThreadFailureKind kind);
    void ThrowIfNotAcceptingLocked();
    void DrainLocked();
    void WakeFrameWaiters();
    bool OnRenderThreadLocked() const;

    const std::int64_t synchronousTimeoutMilliseconds_;
    const std::shared_ptr<RenderThreadClock> clock_;

    mutable std::mutex mutex_;
    std::condition_variable_any frameCondition_;
    std::condition_variable workCondition_;
    // Posted work in order; the nodes of work that left the queue wait in the free list
    // for the next posts, so that steady posting allocates nothing.
    std::list<QueuedWorkItem> posted_;
    std::list<QueuedWorkItem> freePosted_;
    void PushPostedLocked(QueuedWorkItem item);
    void RemovePostedLocked(std::list<QueuedWorkItem>::iterator at) noexcept;
    std::map<std::uint64_t, Work> latest_;
    using LatestNode = std::map<std::uint64_t, Work>::node_type;
    // Nodes of keyed work that ran, reused by the next posts (guarded by the mutex),
    // and the batch being run (render thread only).
    std::vector<LatestNode> latestNodes_;
    std::vector<LatestNode> latestBatch_;
    bool latestBatchInUse_ = false;
    std::thread thread_;
    std::optional<std::thread::id> renderThreadId_;
    FrameCallback frameCallback_;
    PresentationTimeProvider presentationTimeProvider_;
    Work exitCallback_;

    std::atomic<std::uint64_t> frameCounter_{0};
    std::atomic<std::uint64_t> publishedFrameNumber_{0};
    std::atomic<std::uint64_t> publishedMonotonic_{0};
    std::atomic<std::int64_t> interval_{0};

    std::exception_ptr failure_;
    RenderThreadFailureKind failureKind_ = RenderThreadFailureKind::None;
    RenderThreadSnapshot statistics_;
    bool running_ = false;
    bool stopRequested_ = false;
};

} // namespace Orvex::Native::Graphics
