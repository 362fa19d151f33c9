#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace Orvex::Native::Graphics
{

// The clock the render thread paces itself on, with the timed wait that goes with it.
// Production uses the steady clock; tests pass a virtual clock so pacing runs on
// virtual time.
class RenderThreadClock
{
public:
    virtual ~RenderThreadClock() = default;
    // Nanoseconds on this clock; only differences mean anything.
    virtual std::int64_t Now() = 0;
    // With `lock` held on the mutex that guards `condition`: blocks until `ready()` holds
    // or Now() reaches `deadline`. May return early; callers re-check.
    virtual void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                           std::int64_t deadline, const std::function<bool()>& ready) = 0;
};

// The steady clock (CLOCK_MONOTONIC, the clock of MonotonicNanosecondsNow).
std::shared_ptr<RenderThreadClock> SteadyRenderThreadClock();

// Virtual time that moves only when Advance is called. A waiter blocked on a deadline
// wakes once the time reaches it.
class VirtualRenderThreadClock final : public RenderThreadClock
{
public:
    explicit VirtualRenderThreadClock(std::int64_t start = 1'000'000'000) : now_(start) {}

    std::int64_t Now() override;
    void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition, std::int64_t deadline,
                   const std::function<bool()>& ready) override;
    void Advance(std::int64_t nanoseconds);
    // True while a waiter is blocked waiting for time to pass (tests use it to tell that
    // the thread is idle before they advance).
    bool HasWaiter();

private:
    std::mutex mutex_;
    std::int64_t now_;
    std::mutex* waiterMutex_ = nullptr;
    std::condition_variable* waiterCondition_ = nullptr;
    int waiters_ = 0;
};

} // namespace Orvex::Native::Graphics
