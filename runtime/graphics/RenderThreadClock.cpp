/*
 * Supplies the time source and matching timed wait for pacing a thread, in real and virtual form.
 * The real clock hands the wait to the condition variable's own timeout. The virtual one records
 * who is waiting, and Advance moves the time and wakes that waiter so that it tests its deadline
 * again.
 */
#include "runtime/graphics/RenderThreadClock.h"

#include "foundation/platform/ProcessIdentity.h"

#include <chrono>

namespace Orvex::Native::Graphics
{
namespace
{

class SteadyClock final : public RenderThreadClock
{
public:
    std::int64_t Now() override
    {
        // The clock of std::chrono::steady_clock on Linux, which the wait below uses.
        return static_cast<std::int64_t>(Platform::Foundation::MonotonicNanosecondsNow());
    }

    void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition, std::int64_t deadline,
                   const std::function<bool()>& ready) override
    {
        // The deadline counts nanoseconds on the same clock as Now(), so it converts directly to a
        // time point; one already past returns without blocking.
        const std::chrono::steady_clock::time_point until{std::chrono::nanoseconds(deadline)};
        condition.wait_until(lock, until, ready);
    }
};

} // namespace

std::shared_ptr<RenderThreadClock> SteadyRenderThreadClock()
{
    static const std::shared_ptr<RenderThreadClock> clock = std::make_shared<SteadyClock>();
    return clock;
}

std::int64_t VirtualRenderThreadClock::Now()
{
    std::lock_guard guard(mutex_);
    return now_;
}

void VirtualRenderThreadClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                                         std::int64_t deadline, const std::function<bool()>& ready)
{
    {
        std::lock_guard guard(mutex_);
        waiterMutex_ = lock.mutex();
        waiterCondition_ = &condition;
        ++waiters_;
    }
    // The predicate calls Now(), which locks mutex_ while the caller's mutex is held, so mutex_
    // must be free by this point.
    condition.wait(lock, [&] { return ready() || Now() >= deadline; });
    std::lock_guard guard(mutex_);
    --waiters_;
}

void VirtualRenderThreadClock::Advance(std::int64_t nanoseconds)
{
    std::mutex* waiterMutex = nullptr;
    std::condition_variable* waiterCondition = nullptr;
    {
        std::lock_guard guard(mutex_);
        now_ += nanoseconds;
        waiterMutex = waiterMutex_;
        waiterCondition = waiterCondition_;
    }
    // mutex_ is released before the waiter's mutex is taken, since the waiter locks them in the
    // opposite order and holding both could deadlock.
    if (waiterMutex != nullptr)
    {
        // Taking the waiter's mutex orders this wake-up after its predicate check.
        std::lock_guard guard(*waiterMutex);
        waiterCondition->notify_all();
    }
}

bool VirtualRenderThreadClock::HasWaiter()
{
    std::lock_guard guard(mutex_);
    return waiters_ > 0;
}

} // namespace Orvex::Native::Graphics
