/*
 * Supplies the session's time from one process-wide pointer: an installed override if there is
 * one, otherwise the system clocks. Each call reads the pointer afresh, so a replacement takes
 * effect at the next call, while a reference already obtained stays with the old clock.
 */
#include "runtime/integrations/IntegrationsClock.h"

#include <atomic>
#include <chrono>

namespace Orvex::Native::Integrations
{
namespace
{

class SystemIntegrationsClock final : public IntegrationsClock
{
public:
    std::uint64_t UnixMicroseconds() override
    {
        // A system time before 1970 becomes 0 instead of wrapping to a huge unsigned value.
        const auto since =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        return since > 0 ? static_cast<std::uint64_t>(since) : 0;
    }

    std::int64_t SteadyNanoseconds() override
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // The deadline has to come from SteadyNanoseconds, because it is read against the same
    // steady_clock origin.
    void WaitUntil(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
                   std::int64_t deadlineNanoseconds) override
    {
        condition.wait_until(lock,
                             std::chrono::steady_clock::time_point(std::chrono::nanoseconds(deadlineNanoseconds)));
    }
};

// Never destroyed: a scheduler thread that is still running while the process exits
// (a runtime the host never destroyed) reads the clock after static destructors ran.
IntegrationsClock& SystemClock() noexcept
{
    static IntegrationsClock* const clock = new SystemIntegrationsClock;
    return *clock;
}

std::atomic<IntegrationsClock*> installedClock{nullptr};

} // namespace

IntegrationsClock& CurrentIntegrationsClock() noexcept
{
    // Acquire pairs with the release store, so a thread that sees the pointer also sees the clock
    // fully built.
    IntegrationsClock* clock = installedClock.load(std::memory_order_acquire);
    return clock != nullptr ? *clock : SystemClock();
}

void SetIntegrationsClockOverride(IntegrationsClock* clock) noexcept
{
    installedClock.store(clock, std::memory_order_release);
}

std::uint64_t IntegrationsUnixSeconds() noexcept
{
    return CurrentIntegrationsClock().UnixMicroseconds() / 1000000;
}

} // namespace Orvex::Native::Integrations
