// The session's activity counts (host calls, operations, callback leases), the
// drain that destruction waits on, and quiescence.

#include "runtime/session/ApplicationSession.h"

namespace Orvex::Native::Runtime
{

// Tests destroying and raises the count in one hold of the lock, so a call is either refused or
// already visible to the drain. A false return means nothing was counted, so the caller must not
// answer it with CompleteRuntimeCall.
bool ApplicationSession::TryBeginRuntimeCall() noexcept
{
    try
    {
        std::lock_guard lock(lifecycleMutex);
        if (destroying)
        {
            return false;
        }
        ++runtimeCalls;
        return true;
    }
    catch (...)
    {
        return false;
    }
}

void ApplicationSession::CompleteRuntimeCall() noexcept
{
    try
    {
        // Told under the lock: once the destroy drain sees the count reach zero the
        // session may be freed, and a notification after unlocking would reach it.
        std::lock_guard lock(lifecycleMutex);
        if (runtimeCalls > 0)
        {
            // An unmatched completion at zero leaves the count at zero instead of taking it below.
            --runtimeCalls;
        }
        lifecycleChanged.notify_all();
    }
    catch (...)
    {
    }
}

// Same gate as TryBeginRuntimeCall with its own count: open operations also hold off quiescence,
// while runtime calls do not.
bool ApplicationSession::TryBeginOperation() noexcept
{
    try
    {
        std::lock_guard lock(lifecycleMutex);
        if (destroying)
        {
            return false;
        }
        ++openOperations;
        return true;
    }
    catch (...)
    {
        return false;
    }
}

void ApplicationSession::CompleteOperation() noexcept
{
    try
    {
        // Told under the lock, as CompleteRuntimeCall does.
        std::lock_guard lock(lifecycleMutex);
        if (openOperations > 0)
        {
            --openOperations;
        }
        lifecycleChanged.notify_all();
    }
    catch (...)
    {
    }
}

bool ApplicationSession::WaitForDestroyCallAndCallbackDrain() noexcept
{
    try
    {
        std::unique_lock lock(lifecycleMutex);
        // There is no timeout, so a thread that still holds a call, operation or lease of its own
        // would wait here for itself. The auto switcher is not part of this condition.
        lifecycleChanged.wait(lock, [this] { return runtimeCalls == 0 && openOperations == 0 && callbackLeases == 0; });
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool ApplicationSession::IsQuiescentLocked() const noexcept
{
    // The caller must already hold lifecycleMutex, as none of these fields is locked here.
    return callbackLeases == 0 && openOperations == 0 && !autoSwitcherRunning;
}

QuiescenceState ApplicationSession::QueryQuiescence() const
{
    QuiescenceState state;
    std::lock_guard lock(lifecycleMutex);
    state.startupCancelled = startupCancelled;
    state.quiescent = IsQuiescentLocked();
    state.callbacksInFlight = callbackLeases;
    state.openOperations = openOperations;
    return state;
}

bool ApplicationSession::WaitForQuiescence(std::uint32_t timeoutMilliseconds) const
{
    // One fixed deadline for the whole wait, so wakeups for unrelated changes do not extend it. A
    // timeout of 0 skips the loop and reports the present state.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    std::unique_lock lock(lifecycleMutex);
    while (!IsQuiescentLocked() && std::chrono::steady_clock::now() < deadline)
    {
        lifecycleChanged.wait_until(lock, deadline);
    }
    return IsQuiescentLocked();
}

void ApplicationSession::SetAutoSwitcherRunning(bool running) noexcept
{
    try
    {
        std::lock_guard lock(lifecycleMutex);
        autoSwitcherRunning = running;
    }
    catch (...)
    {
        return;
    }
    lifecycleChanged.notify_all();
}

bool ApplicationSession::IsDestroying() const
{
    std::lock_guard lock(lifecycleMutex);
    return destroying;
}

} // namespace Orvex::Native::Runtime
