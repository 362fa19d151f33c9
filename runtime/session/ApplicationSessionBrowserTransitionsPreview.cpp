// The browser transition preview worker: one thread that waits for a transition preview
// played by a browser page to reach its last frame and then stops the page. A worker
// whose generation went stale (a newer preview, a stop, shutdown) leaves the page alone.

#include "runtime/session/ApplicationSession.h"

#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/RenderStateVisibilityTransitions.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <chrono>

namespace Orvex::Native::Runtime
{

// A ticket is the generation number handed out by PrepareBrowserTransitionPreviewWorker. It is
// current only while the session is not being destroyed, no stop is in progress and no newer
// generation has been taken. The worker asks this before each wait and once more before it stops
// the page.
bool ApplicationSession::BrowserPreviewIsCurrent(std::uint64_t ticket) const
{
    if (IsDestroying())
    {
        return false;
    }
    std::lock_guard lock(transitionWorkerMutex);
    return !browserPreviewStopping && ticket == browserPreviewGeneration;
}

bool ApplicationSession::BrowserTransitionPreviewWorkerInstalled() const
{
    // joinable() stays true after the worker function has returned, until the thread is joined, so
    // a finished worker that nobody has joined yet still counts as installed.
    std::lock_guard lock(transitionWorkerMutex);
    return browserPreviewThread.joinable();
}

std::uint64_t ApplicationSession::PrepareBrowserTransitionPreviewWorker()
{
    // The stop joins the old worker and raises the generation, and the increment below raises it
    // again: from generation 4 the stop gives 5 and the returned ticket is 6. Zero is skipped on
    // wrap-around, so it is never a valid ticket.
    StopBrowserTransitionPreviewWorker();
    std::lock_guard lock(transitionWorkerMutex);
    browserPreviewStopping = false;
    ++browserPreviewGeneration;
    if (browserPreviewGeneration == 0)
    {
        browserPreviewGeneration = 1;
    }
    return browserPreviewGeneration;
}

void ApplicationSession::LaunchBrowserTransitionPreviewWorker(std::uint64_t ticket, std::uint64_t runtimeToken,
                                                              std::uint64_t targetFrame,
                                                              std::uint32_t timeoutMilliseconds)
{
    if (!TryBeginOperation())
    {
        // No worker will run to end this preview, so the page is stopped here under its token.
        StopBrowserTransitionRuntime(false, runtimeToken, L"");
        return;
    }
    std::unique_lock lock(transitionWorkerMutex);
    // A launch for an older preview, or while a worker is installed, is dropped.
    if (ticket != browserPreviewGeneration || browserPreviewStopping || browserPreviewThread.joinable())
    {
        lock.unlock();
        CompleteOperation();
        return;
    }
    // Set under the lock that is held until the thread is stored. The new worker needs the same
    // mutex in BrowserPreviewIsCurrent, so it cannot finish and clear the flag before both are in
    // place.
    browserPreviewRunning = true;
    try
    {
        browserPreviewThread = std::jthread(
            [this, ticket, runtimeToken, targetFrame, timeoutMilliseconds]
            { RunBrowserTransitionPreviewWorker(ticket, runtimeToken, targetFrame, timeoutMilliseconds); });
    }
    catch (...)
    {
        browserPreviewRunning = false;
        lock.unlock();
        CompleteOperation();
        StopBrowserTransitionRuntime(false, runtimeToken, L"");
        throw;
    }
}

void ApplicationSession::RunBrowserTransitionPreviewWorker(std::uint64_t ticket, std::uint64_t runtimeToken,
                                                           std::uint64_t targetFrame, std::uint32_t timeoutMilliseconds)
{
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once on a monotonic clock, so neither repeated slices nor a change of
    // the system time can move it.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    try
    {
        bool reached = false;
        while (!reached && BrowserPreviewIsCurrent(ticket))
        {
            const Clock::time_point now = Clock::now();
            if (now >= deadline)
            {
                RecordTransitionRuntimeFailure(L"Browser transition preview timeout",
                                               MakeResult(RuntimeCode::Failed, UiMessage(L"native.9ca45b224aefbe2c")));
                break;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
            // Short slices let the worker notice a stale ticket soon. With 1230 ms left it waits
            // 50, with 20 left it waits 20, and with 0.4 left the cast gives 0, which is raised to
            // 1 so the loop does not spin.
            const std::int64_t slice = std::clamp<std::int64_t>(left, 1, 50);
            if (Graphics::GraphicsSession* graphics = GraphicsSession(); graphics != nullptr)
            {
                reached = graphics->WaitForFrames(targetFrame, slice, std::stop_token{});
            }
            else
            {
                // Without a graphics session no frame can be counted, so reached stays false and
                // the loop ends by deadline or stale ticket.
                std::this_thread::sleep_for(std::chrono::milliseconds(slice));
            }
        }
        if (BrowserPreviewIsCurrent(ticket))
        {
            StopBrowserTransitionRuntime(false, runtimeToken, L"");
        }
    }
    catch (...)
    {
        // StopBrowserTransitionRuntime records its own failures; a wait that fails ends
        // the worker like a time-out.
    }
    {
        std::lock_guard lock(transitionWorkerMutex);
        browserPreviewRunning = false;
    }
    browserPreviewChanged.notify_all();
    // Balances the TryBeginOperation of the launch and comes last, so the worker touches no
    // session state once its operation is over.
    CompleteOperation();
}

void ApplicationSession::JoinCompletedBrowserTransitionPreviewWorker() noexcept
{
    std::jthread finished;
    {
        std::lock_guard lock(transitionWorkerMutex);
        // A cleared running flag means the worker is past its last locked section, so the join
        // below waits only for its tail. A worker that calls this itself is left out, because a
        // thread cannot join itself.
        if (!browserPreviewThread.joinable() || browserPreviewRunning ||
            browserPreviewThread.get_id() == std::this_thread::get_id())
        {
            return;
        }
        finished = std::move(browserPreviewThread);
    }
    try
    {
        finished.join();
    }
    catch (...)
    {
    }
}

void ApplicationSession::StopBrowserTransitionPreviewWorker() noexcept
{
    JoinCompletedBrowserTransitionPreviewWorker();
    std::jthread worker;
    {
        std::lock_guard lock(transitionWorkerMutex);
        browserPreviewStopping = true;
        // Raising the generation makes the running worker's ticket stale, so its loop ends at the
        // next check and it leaves the page alone.
        ++browserPreviewGeneration;
        if (browserPreviewGeneration == 0)
        {
            browserPreviewGeneration = 1;
        }
        // A worker stopping itself stays in its slot.
        if (browserPreviewThread.joinable() && browserPreviewThread.get_id() != std::this_thread::get_id())
        {
            // Moved out so that the join happens without the mutex, which the worker still needs
            // to check its ticket and clear its running flag.
            worker = std::move(browserPreviewThread);
        }
    }
    try
    {
        if (worker.joinable())
        {
            worker.join();
        }
    }
    catch (...)
    {
    }
    {
        std::lock_guard lock(transitionWorkerMutex);
        // New launches are allowed again; older tickets stay stale because the generation has
        // moved on.
        browserPreviewStopping = false;
    }
    browserPreviewChanged.notify_all();
}

} // namespace Orvex::Native::Runtime
