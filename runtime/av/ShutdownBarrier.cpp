/*
 * Keeps a teardown and its callbacks apart with a counter and a flag under one mutex. The owner
 * closes first and then waits, so the count can only fall meanwhile.
 */
#include "runtime/av/ShutdownBarrier.h"

#include <stdexcept>

namespace Orvex::Native::Runtime::Av
{

bool ShutdownBarrier::TryEnterCallback()
{
    std::lock_guard lock(mutex);
    if (closing)
    {
        return false;
    }
    // Tested and counted under one lock; a refused caller is not counted and must not leave.
    ++activeCallbacks;
    return true;
}

void ShutdownBarrier::LeaveCallback()
{
    std::lock_guard lock(mutex);
    if (activeCallbacks == 0)
    {
        throw std::logic_error("ShutdownBarrier leave without enter.");
    }
    --activeCallbacks;
    changed.notify_all();
}

void ShutdownBarrier::BeginClosing()
{
    std::lock_guard lock(mutex);
    closing = true;
    changed.notify_all();
}

bool ShutdownBarrier::WaitForDrained(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, timeout, [this] { return activeCallbacks == 0; });
}

std::uint32_t ShutdownBarrier::ActiveCallbacks()
{
    std::lock_guard lock(mutex);
    return activeCallbacks;
}

} // namespace Orvex::Native::Runtime::Av
