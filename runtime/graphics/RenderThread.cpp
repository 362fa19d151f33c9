/*
 * Runs one thread that draws frames at a set interval and executes work other threads hand it.
 * Posted and synchronous work share one queue and run in order; keyed work keeps the newest entry
 * of each key and is applied just before a frame or when a synchronous call asks for it. The state
 * lock guards queues, statistics and failure, and is not held while work or frame callbacks run. A
 * failure in posted work, keyed work or a frame ends the loop. Stop must join an ended thread
 * before Start is called again.
 */
#include "runtime/graphics/RenderThread.h"

#include "foundation/memory/RecyclingAllocator.h"

#include "runtime/graphics/GraphicsContracts.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace Orvex::Native::Graphics
{
namespace
{

// Posted and synchronous work count together against this limit; a caller that meets a full queue
// gets an exception and does not wait.
constexpr std::size_t kPostedCapacity = 256;
// Limits the distinct pending keys, and also the spare map nodes kept for reuse.
constexpr std::size_t kLatestCapacity = 512;
// With a frame due, at most this many queued items run before it, so a long queue cannot hold the
// frame back until it is empty.
constexpr std::size_t kBatchPerFrame = 8;

// One synchronous call: the caller's work, whether the caller gave up on it, and its
// completion. Its block is reused by later calls.
struct SynchronousWork
{
    RenderThread::Work work;
    // Atomic because the render thread reads it without a lock while the waiting caller may set
    // it.
    std::atomic<bool> cancelled{false};
    std::mutex mutex;
    std::condition_variable condition;
    // Stays null when the work succeeded. It is written before done under the same lock, so a
    // caller that sees done also sees the error.
    std::exception_ptr error;
    bool done = false;

    void Complete(std::exception_ptr failure)
    {
        {
            std::lock_guard guard(mutex);
            error = std::move(failure);
            done = true;
        }
        condition.notify_all();
    }
};

std::exception_ptr MakeError(const char* message)
{
    return std::make_exception_ptr(GraphicsException(message));
}

std::chrono::steady_clock::time_point DeadlineAfter(std::int64_t milliseconds)
{
    // A negative wait counts as zero, which makes the deadline the present moment.
    const auto now = std::chrono::steady_clock::now();
    const auto limit = std::chrono::milliseconds(std::max<std::int64_t>(milliseconds, 0));
    if (limit > std::chrono::steady_clock::time_point::max() - now)
    {
        return std::chrono::steady_clock::time_point::max();
    }
    return now + limit;
}

} // namespace

// Returns true only to the one call that set the flag, so the item is counted and completed once.
// Plain posted work has no flag and yields false, as does an item cancelled earlier; callers tell
// the two apart by the flag pointer.
bool RenderThread::QueuedWorkItem::Cancel() noexcept
{
    if (!cancelled || cancelled->exchange(true))
    {
        return false;
    }
    if (cancelAction)
    {
        try
        {
            cancelAction();
        }
        catch (...)
        {
        }
    }
    return true;
}

RenderThread::RenderThread(std::int64_t synchronousWorkTimeoutMilliseconds, std::shared_ptr<RenderThreadClock> clock)
    : synchronousTimeoutMilliseconds_(synchronousWorkTimeoutMilliseconds),
      clock_(clock ? std::move(clock) : SteadyRenderThreadClock())
{
    if (synchronousWorkTimeoutMilliseconds < 1)
    {
        throw GraphicsException("Graphics render thread synchronous work timeout must be positive.");
    }
}

RenderThread::~RenderThread()
{
    // Joining here is required, since destroying a std::thread that is still joinable terminates
    // the process.
    Stop();
}

// Holds the state lock throughout, so the new thread cannot get past its first lock until the
// setup is finished. The failure, counters and statistics of an earlier run are cleared.
void RenderThread::Start(std::uint32_t numerator, std::uint32_t denominator, FrameCallback frameCallback,
                         Work exitCallback)
{
    const std::int64_t interval = FrameIntervalNanoseconds(numerator, denominator);
    std::lock_guard guard(mutex_);
    if (running_)
    {
        throw GraphicsException("Graphics render thread is already running.");
    }
    frameCallback_ = std::move(frameCallback);
    if (!frameCallback_)
    {
        throw GraphicsException("Graphics render thread requires a render callback.");
    }
    frameCounter_.store(0);
    publishedFrameNumber_.store(0);
    publishedMonotonic_.store(0);
    failure_ = nullptr;
    failureKind_ = RenderThreadFailureKind::None;
    statistics_ = RenderThreadSnapshot{};
    running_ = true;
    stopRequested_ = false;
    // Stored before the thread is created, because ThreadMain reads it before taking the lock.
    interval_.store(interval);
    exitCallback_ = std::move(exitCallback);
    try
    {
        thread_ = std::thread([this] { ThreadMain(); });
    }
    catch (...)
    {
        // If no thread could be created, the object goes back to not running, so that later posts
        // are refused and not queued for nobody.
        running_ = false;
        frameCallback_ = nullptr;
        exitCallback_ = nullptr;
        interval_.store(0);
        throw;
    }
}

// The caller holds the state lock. The stop request ends the loop, and the stored exception is
// what later posts rethrow.
void RenderThread::RecordFailureLocked(std::exception_ptr failure, RenderThreadFailureKind kind)
{
    failure_ = std::move(failure);
    failureKind_ = kind;
    stopRequested_ = true;
}

// Must be called without the state lock, which it takes itself.
void RenderThread::WakeFrameWaiters()
{
    // The waiters use the state lock; taking it once orders the wake-up after their check.
    {
        std::lock_guard guard(mutex_);
    }
    frameCondition_.notify_all();
}

bool RenderThread::OnRenderThreadLocked() const
{
    // The id is set only while ThreadMain is active, so this is false before the start and after
    // the end.
    return renderThreadId_ && *renderThreadId_ == std::this_thread::get_id();
}

// Each pass takes queued work, runs it, and draws a frame if the deadline has passed. However the
// loop ends, control reaches the exit callback and the final drain below.
void RenderThread::ThreadMain()
{
    std::int64_t interval = interval_.load();
    // The first deadline is the present moment, so the first frame is due without waiting an
    // interval.
    std::int64_t deadline = clock_->Now();
    {
        std::lock_guard guard(mutex_);
        renderThreadId_ = std::this_thread::get_id();
    }

    // Items taken into a batch but never run are completed as cancelled, so no
    // synchronous caller is left waiting for them.
    auto discard = [this](std::vector<QueuedWorkItem>& batch, std::size_t from) {
        std::uint64_t discarded = 0;
        for (std::size_t i = from; i < batch.size(); ++i)
        {
            // Cancel also returns false when a timed-out caller had set the flag already. That
            // caller still waits for completion, so the action has to run here.
            if (!batch[i].Cancel() && batch[i].cancelAction)
            {
                try
                {
                    batch[i].cancelAction();
                }
                catch (...)
                {
                }
            }
            ++discarded;
        }
        std::lock_guard guard(mutex_);
        statistics_.cancelledWork += discarded;
    };

    std::vector<QueuedWorkItem> batch;
    batch.reserve(kBatchPerFrame);
    bool leave = false;
    while (!leave)
    {
        const std::int64_t current = interval_.load();
        // Zero is the value Stop leaves behind and is not taken as a rate. A real change counts
        // the next deadline from now, so no slots of the old rate are carried over.
        if (current != 0 && current != interval)
        {
            interval = current;
            deadline = clock_->Now() + interval;
        }

        bool frameDue = false;
        {
            std::unique_lock lock(mutex_);
            // Only posted work or a stop ends this wait early; keyed work alone waits for the next
            // frame.
            clock_->WaitUntil(lock, workCondition_, deadline, [this] { return stopRequested_ || !posted_.empty(); });
            if (stopRequested_)
            {
                break;
            }
            frameDue = clock_->Now() >= deadline;
            // With no frame due only one item is taken, so the deadline is looked at again after
            // each. The items are moved out under the lock and run after it is released.
            const std::size_t take = std::min(posted_.size(), frameDue ? kBatchPerFrame : std::size_t{1});
            batch.clear();
            for (std::size_t i = 0; i < take; ++i)
            {
                batch.push_back(std::move(posted_.front()));
                RemovePostedLocked(posted_.begin());
            }
        }

        for (std::size_t i = 0; i < batch.size() && !leave; ++i)
        {
            QueuedWorkItem& item = batch[i];
            if (item.cancelled && item.cancelled->load())
            {
                // A synchronous caller gave up on this item after it was taken: release it.
                if (item.cancelAction)
                {
                    try
                    {
                        item.cancelAction();
                    }
                    catch (...)
                    {
                    }
                }
                std::lock_guard guard(mutex_);
                ++statistics_.cancelledWork;
                continue;
            }
            try
            {
                // Only work from Post can end up in the handler below through its own exception;
                // the work of ExecuteAndWait catches its exception and hands it to the waiting
                // caller.
                item.work();
            }
            catch (...)
            {
                {
                    std::lock_guard guard(mutex_);
                    RecordFailureLocked(std::current_exception(), RenderThreadFailureKind::PostedWork);
                }
                WakeFrameWaiters();
                workCondition_.notify_all();
                discard(batch, i + 1);
                leave = true;
                break;
            }
            bool stop = false;
            {
                std::lock_guard guard(mutex_);
                // The item may have ended the run without throwing, for example through failed
                // keyed work or a caller's timeout, so the rest of the batch must not start.
                stop = failure_ || stopRequested_;
            }
            if (stop)
            {
                discard(batch, i + 1);
                leave = true;
            }
        }
        if (leave)
        {
            continue;
        }
        if (!frameDue)
        {
            continue;
        }

        // Runs before the frame callback, so the frame sees the newest keyed state. The failure
        // was already recorded inside, which leaves only the waiters to wake.
        if (!ApplyLatestWorkOnRenderThread())
        {
            WakeFrameWaiters();
            workCondition_.notify_all();
            break;
        }

        const std::int64_t start = clock_->Now();
        std::uint64_t timeStamp = static_cast<std::uint64_t>(start);
        std::uint64_t skippedBefore = 0;
        bool late = false;
        // A start more than one interval late skips the missed slots. With an interval of 10, a
        // deadline of 100 and a start at 125, skippedBefore is 25 / 10 = 2; a start at 110 skips
        // none.
        if (start > deadline + interval)
        {
            skippedBefore = static_cast<std::uint64_t>((start - deadline) / interval);
            late = true;
        }

        PresentationTimeProvider provider;
        FrameCallback callback;
        {
            std::lock_guard guard(mutex_);
            if (late)
            {
                ++statistics_.lateFrames;
            }
            // Copied under the lock so that both can be called without it.
            provider = presentationTimeProvider_;
            callback = frameCallback_;
        }

        std::uint64_t frameNumber = 0;
        try
        {
            if (provider)
            {
                const bool present = provider(timeStamp);
                // A refused frame, or one whose time stamp is not later than the last published
                // one, uses up no frame number. The next attempt comes one interval after this
                // start.
                if (!present || timeStamp <= publishedMonotonic_.load())
                {
                    deadline = start + interval;
                    continue;
                }
            }
            // Numbers follow the time slots and not the frames drawn: with the counter at 7 and 2
            // slots skipped, this is frame 10.
            frameNumber = frameCounter_.load() + skippedBefore + 1;
            callback(frameNumber);
        }
        catch (...)
        {
            {
                std::lock_guard guard(mutex_);
                RecordFailureLocked(std::current_exception(), RenderThreadFailureKind::Frame);
            }
            WakeFrameWaiters();
            workCondition_.notify_all();
            break;
        }

        const std::int64_t end = clock_->Now();
        const auto duration = static_cast<std::uint64_t>(std::max<std::int64_t>(end - start, 0));
        // Moves on by the skipped slots plus the drawn one and not from the present time, so small
        // delays do not add up: 100 with 2 skipped and an interval of 10 becomes 130.
        deadline += static_cast<std::int64_t>(skippedBefore + 1) * interval;
        std::uint64_t skippedAfter = 0;
        // Drawing ran into the next slots. An end at 131 with the deadline at 130 gives 1 / 10 + 1
        // = 1 skipped slot and a deadline of 140.
        if (end >= deadline)
        {
            skippedAfter = static_cast<std::uint64_t>((end - deadline) / interval) + 1;
            deadline += static_cast<std::int64_t>(skippedAfter) * interval;
        }
        {
            std::lock_guard guard(mutex_);
            ++statistics_.renderedFrames;
            statistics_.totalRenderNanoseconds += duration;
            statistics_.lastRenderNanoseconds = duration;
            statistics_.maxRenderNanoseconds = std::max(statistics_.maxRenderNanoseconds, duration);
            // The counter includes the slots lost while drawing, the published number does not:
            // frame 10 with 1 slot lost leaves 11 and 10, and the next frame is 12. Both are
            // stored under the lock that waiters check them with, so the notification is not
            // missed.
            frameCounter_.store(frameNumber + skippedAfter);
            publishedMonotonic_.store(timeStamp);
            publishedFrameNumber_.store(frameNumber);
            statistics_.skippedFrames += skippedBefore + skippedAfter;
        }
        frameCondition_.notify_all();
    }

    Work exitCallback;
    {
        std::lock_guard guard(mutex_);
        // Moved out so that it runs once, on the render thread and without the lock, while the
        // thread still counts as running.
        exitCallback = std::move(exitCallback_);
        exitCallback_ = nullptr;
    }
    if (exitCallback)
    {
        try
        {
            exitCallback();
        }
        catch (...)
        {
            std::lock_guard guard(mutex_);
            RecordFailureLocked(std::current_exception(), RenderThreadFailureKind::PostedWork);
        }
    }
    {
        std::lock_guard guard(mutex_);
        running_ = false;
        renderThreadId_.reset();
        // Releases synchronous callers whose work was still queued. Nothing can be added
        // afterwards, since running_ is already false under this lock.
        DrainLocked();
    }
    WakeFrameWaiters();
    workCondition_.notify_all();
}

// The caller holds the state lock. An item whose flag was set earlier was counted by whoever
// cancelled it, so it is only removed here. Pending keyed work is counted and dropped without
// running.
void RenderThread::DrainLocked()
{
    while (!posted_.empty())
    {
        if (posted_.front().Cancel())
        {
            ++statistics_.cancelledWork;
        }
        else if (!posted_.front().cancelled)
        {
            // Posted work that never ran.
            ++statistics_.cancelledWork;
        }
        RemovePostedLocked(posted_.begin());
    }
    statistics_.cancelledWork += latest_.size();
    latest_.clear();
}

// Reuses a list node of earlier work when there is one. Splicing relinks the node without
// allocating, and the spare nodes never outnumber the longest queue so far.
void RenderThread::PushPostedLocked(QueuedWorkItem item)
{
    if (freePosted_.empty())
    {
        posted_.push_back(std::move(item));
        return;
    }
    posted_.splice(posted_.end(), freePosted_, freePosted_.begin());
    posted_.back() = std::move(item);
}

void RenderThread::RemovePostedLocked(std::list<QueuedWorkItem>::iterator at) noexcept
{
    // What the entry still holds is released now, as an erase would.
    *at = QueuedWorkItem{};
    freePosted_.splice(freePosted_.begin(), posted_, at);
}

void RenderThread::ThrowIfNotAcceptingLocked()
{
    // Tested first, so that callers learn the original cause and not just that the thread has
    // stopped.
    if (failure_)
    {
        std::rethrow_exception(failure_);
    }
    if (!running_ || stopRequested_)
    {
        throw GraphicsException("Graphics render thread is not accepting work.");
    }
}

// Returns before the work has run. An exception thrown by the work does not reach the caller; it
// ends the render thread.
void RenderThread::Post(Work work)
{
    if (!work)
    {
        return;
    }
    {
        std::lock_guard guard(mutex_);
        ThrowIfNotAcceptingLocked();
        if (posted_.size() >= kPostedCapacity)
        {
            ++statistics_.rejectedWork;
            throw GraphicsException("Graphics render thread work queue is full.");
        }
        PushPostedLocked(QueuedWorkItem{std::move(work), nullptr, nullptr});
        statistics_.peakPendingWork =
            std::max<std::uint64_t>(statistics_.peakPendingWork, posted_.size() + latest_.size());
    }
    workCondition_.notify_one();
}

// Three posts under one key before the next frame run only the third and count as two
// replacements.
void RenderThread::PostLatest(std::uint64_t key, Work work)
{
    if (!work)
    {
        return;
    }
    {
        std::lock_guard guard(mutex_);
        ThrowIfNotAcceptingLocked();
        ++statistics_.latestWorkPosts;
        auto found = latest_.find(key);
        if (found != latest_.end())
        {
            // A replacement adds no entry, so it is accepted even when the map is at its capacity.
            found->second = std::move(work);
            ++statistics_.latestWorkReplacements;
        }
        else
        {
            if (latest_.size() >= kLatestCapacity)
            {
                ++statistics_.rejectedWork;
                throw GraphicsException("Graphics render thread latest-work queue is full.");
            }
            if (latestNodes_.empty())
            {
                latest_.emplace(key, std::move(work));
            }
            else
            {
                // A node of earlier keyed work, so that steady posting allocates nothing.
                LatestNode node = std::move(latestNodes_.back());
                latestNodes_.pop_back();
                node.key() = key;
                node.mapped() = std::move(work);
                latest_.insert(std::move(node));
            }
        }
        statistics_.peakPendingWork =
            std::max<std::uint64_t>(statistics_.peakPendingWork, posted_.size() + latest_.size());
    }
    workCondition_.notify_one();
}

// Must run on the render thread. All pending entries are taken out under the lock and run without
// it, so the work may post again; what it posts waits for the next call.
bool RenderThread::ApplyLatestWorkOnRenderThread()
{
    // The batch and its nodes are kept for the next call; work that applies keyed work
    // itself (a synchronous call made from keyed work) takes a batch of its own.
    std::vector<LatestNode> nested;
    std::vector<LatestNode>& batch = latestBatchInUse_ ? nested : latestBatch_;
    const bool outermost = &batch == &latestBatch_;
    {
        std::lock_guard guard(mutex_);
        while (!latest_.empty())
        {
            batch.push_back(latest_.extract(latest_.begin()));
        }
    }
    if (outermost)
    {
        // Marks the shared batch as taken while its entries run. A nested call that used it too
        // would add to and clear the vector being walked here.
        latestBatchInUse_ = true;
    }
    bool succeeded = true;
    std::size_t ran = 0;
    for (; ran < batch.size(); ++ran)
    {
        try
        {
            batch[ran].mapped()();
        }
        catch (...)
        {
            std::lock_guard guard(mutex_);
            ++statistics_.latestWorkFailures;
            RecordFailureLocked(std::current_exception(), RenderThreadFailureKind::LatestWork);
            succeeded = false;
            // The entries after the failed one are not run; the loop below releases their work.
            break;
        }
        std::lock_guard guard(mutex_);
        ++statistics_.latestWorkApplied;
    }
    // What the work holds is released now, as when it ran from the map.
    for (LatestNode& node : batch)
    {
        node.mapped() = nullptr;
    }
    {
        std::lock_guard guard(mutex_);
        for (LatestNode& node : batch)
        {
            // Nodes beyond the limit are not kept and are freed when the batch is cleared.
            if (latestNodes_.size() < kLatestCapacity)
            {
                latestNodes_.push_back(std::move(node));
            }
        }
    }
    batch.clear();
    if (outermost)
    {
        latestBatchInUse_ = false;
    }
    return succeeded;
}

// Runs the work on the render thread and returns when it is done, rethrowing its exception. It can
// throw a timeout even if the work finished in the end.
void RenderThread::ExecuteAndWait(Work work, bool applyLatestWorkFirst)
{
    if (!work)
    {
        return;
    }
    bool inline_ = false;
    {
        std::lock_guard guard(mutex_);
        inline_ = OnRenderThreadLocked();
    }
    // On the render thread itself the work runs at once, because waiting for the queue there would
    // block the very thread that empties it.
    if (inline_)
    {
        if (applyLatestWorkFirst && !ApplyLatestWorkOnRenderThread())
        {
            throw GraphicsException("Graphics render thread latest work failed.");
        }
        work();
        return;
    }

    const auto completion = std::allocate_shared<SynchronousWork>(Core::Memory::RecyclingAllocator<SynchronousWork>{});
    completion->work = std::move(work);
    // The flag lives in the call's block; the queue entry shares that block.
    const std::shared_ptr<std::atomic<bool>> cancelled(completion, &completion->cancelled);
    {
        std::lock_guard guard(mutex_);
        ThrowIfNotAcceptingLocked();
        if (posted_.size() >= kPostedCapacity)
        {
            ++statistics_.rejectedWork;
            throw GraphicsException("Graphics render thread work queue is full.");
        }
        Work item = [this, completion, applyLatestWorkFirst]() {
            // Covers a timeout that falls between the loop's own test of the flag and this point.
            if (completion->cancelled.load())
            {
                completion->Complete(MakeError("Graphics render thread work was canceled before execution."));
                return;
            }
            if (applyLatestWorkFirst && !ApplyLatestWorkOnRenderThread())
            {
                completion->Complete(MakeError("Graphics render thread latest work failed."));
                return;
            }
            try
            {
                completion->work();
                // Released before completion is reported, so whatever the work captured is gone by
                // the time the caller continues.
                completion->work = nullptr;
                completion->Complete(nullptr);
            }
            catch (...)
            {
                completion->work = nullptr;
                completion->Complete(std::current_exception());
            }
        };
        Work cancelAction = [completion]() {
            completion->Complete(MakeError("Graphics render thread work was canceled before execution."));
        };
        PushPostedLocked(QueuedWorkItem{std::move(item), cancelled, std::move(cancelAction)});
        statistics_.peakPendingWork = std::max<std::uint64_t>(statistics_.peakPendingWork, posted_.size());
    }
    workCondition_.notify_one();

    {
        std::unique_lock wait(completion->mutex);
        if (completion->condition.wait_until(wait, DeadlineAfter(synchronousTimeoutMilliseconds_),
                                             [&] { return completion->done; }))
        {
            if (completion->error)
            {
                std::rethrow_exception(completion->error);
            }
            return;
        }
    }

    // The completion lock was released above before the state lock is taken. Cancelling takes them
    // in the opposite order, so holding both here could deadlock.
    bool stillQueued = false;
    {
        std::lock_guard guard(mutex_);
        ++statistics_.synchronousWorkTimeouts;
        failureKind_ = RenderThreadFailureKind::SynchronousTimeout;
        // The shared flag pointer identifies this call's entry. If it is still queued it is
        // removed and the render thread carries on.
        auto found = std::find_if(posted_.begin(), posted_.end(),
                                  [&](const QueuedWorkItem& queued) { return queued.cancelled == cancelled; });
        if (found != posted_.end())
        {
            stillQueued = true;
            if (found->Cancel())
            {
                ++statistics_.cancelledWork;
            }
            RemovePostedLocked(found);
        }
        else
        {
            // The render thread already took the item, so it may be running and cannot be
            // withdrawn. The whole thread is then failed and asked to stop.
            cancelled->store(true);
            failure_ = MakeError("Graphics render thread work timed out.");
            stopRequested_ = true;
        }
    }
    workCondition_.notify_all();
    if (!stillQueued)
    {
        std::unique_lock wait(completion->mutex);
        // Waits without a limit, because the running work may use objects of the caller that must
        // not go away before it ends.
        completion->condition.wait(wait, [&] { return completion->done; });
    }
    throw GraphicsException("Graphics render thread work timed out.");
}

// The loop reads the new interval at the start of its next pass, so a wait already under way keeps
// its old deadline.
void RenderThread::SetFrameRate(std::uint32_t numerator, std::uint32_t denominator)
{
    const std::int64_t interval = FrameIntervalNanoseconds(numerator, denominator);
    {
        std::lock_guard guard(mutex_);
        if (!running_ || stopRequested_ || failure_)
        {
            throw GraphicsException("Graphics render thread is not accepting frame-rate changes.");
        }
        interval_.store(interval);
    }
    workCondition_.notify_all();
}

void RenderThread::SetPresentationTimeProvider(PresentationTimeProvider provider)
{
    // The exchange happens on the render thread, between frames. When another thread's call
    // returns, no frame is still using the earlier provider. The thread has to be running already.
    ExecuteAndWait([this, provider = std::move(provider)]() mutable {
        std::lock_guard guard(mutex_);
        presentationTimeProvider_ = std::move(provider);
    },
                   false);
}

bool RenderThread::WaitForFrame(std::uint64_t targetFrame, std::int64_t timeoutMilliseconds, std::stop_token stopToken)
{
    std::unique_lock lock(mutex_);
    // Uses the counter that includes skipped slots, so the target may be passed without having
    // been drawn. The end of the thread or a failure also satisfies it, so true does not prove
    // that the frame was reached.
    auto ready = [&] { return frameCounter_.load() >= targetFrame || !running_ || failure_; };
    const bool reached = frameCondition_.wait_until(lock, stopToken, DeadlineAfter(timeoutMilliseconds), ready);
    return reached && !stopToken.stop_requested();
}

bool RenderThread::WaitForPublishedFrame(std::uint64_t targetFrame, std::int64_t timeoutMilliseconds)
{
    std::unique_lock lock(mutex_);
    frameCondition_.wait_until(lock, DeadlineAfter(timeoutMilliseconds), [&] {
        return publishedFrameNumber_.load() >= targetFrame || !running_ || stopRequested_ || failure_;
    });
    // Tested again under the lock, so unlike WaitForFrame this is true only if the number was
    // published and the thread is still healthy.
    return running_ && !stopRequested_ && !failure_ && publishedFrameNumber_.load() >= targetFrame;
}

std::uint64_t RenderThread::PublishedFrameSequence() const
{
    std::lock_guard guard(mutex_);
    // Counts the frames drawn, which falls behind the frame numbers as soon as slots are skipped.
    return statistics_.renderedFrames;
}

bool RenderThread::IsRunning() const
{
    std::lock_guard guard(mutex_);
    return running_ && !stopRequested_ && !failure_;
}

RenderThreadSnapshot RenderThread::Snapshot() const
{
    std::lock_guard guard(mutex_);
    RenderThreadSnapshot snapshot = statistics_;
    // The queue lengths and the failure kind are not kept in the statistics, so they are filled in
    // on the copy under the same lock.
    snapshot.queuedWork = posted_.size();
    snapshot.pendingLatestWork = latest_.size();
    snapshot.failureKind = static_cast<std::int32_t>(failureKind_);
    return snapshot;
}

// Must be called from another thread, since it joins the render thread. It may be called
// repeatedly, and returns at once when nothing ran.
void RenderThread::Stop() noexcept
{
    {
        std::lock_guard guard(mutex_);
        if (!running_ && !thread_.joinable())
        {
            return;
        }
        stopRequested_ = true;
        for (QueuedWorkItem& item : posted_)
        {
            // Cancelling before the join frees waiting callers now and not only after the current
            // work or frame has ended.
            if (item.Cancel())
            {
                ++statistics_.cancelledWork;
            }
        }
    }
    workCondition_.notify_all();
    if (thread_.joinable())
    {
        thread_.join();
    }
    Work exitCallback;
    {
        std::lock_guard guard(mutex_);
        running_ = false;
        frameCallback_ = nullptr;
        presentationTimeProvider_ = nullptr;
        DrainLocked();
        renderThreadId_.reset();
        interval_.store(0);
        // Moved out so that anything it still holds is destroyed after the lock is released.
        exitCallback = std::move(exitCallback_);
        exitCallback_ = nullptr;
    }
    WakeFrameWaiters();
}

} // namespace Orvex::Native::Graphics
