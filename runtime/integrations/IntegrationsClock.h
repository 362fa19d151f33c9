#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

// The time source under every due time, tick and wait of the integrations session.
// The system clocks by default; tests install a virtual clock so that minutes of
// refresh intervals pass without real time.
namespace Orvex::Native::Integrations
{

class IntegrationsClock
{
public:
    virtual ~IntegrationsClock() = default;
    // Microseconds since 1970-01-01T00:00:00Z.
    virtual std::uint64_t UnixMicroseconds() = 0;
    // Nanoseconds of a monotonic clock with an arbitrary origin.
    virtual std::int64_t SteadyNanoseconds() = 0;
    // Waits on `condition` (whose mutex `lock` holds) until it is notified or the
    // steady time reaches `deadlineNanoseconds`; may return early, so callers check
    // their condition and the deadline again.
    virtual void WaitUntil(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
                           std::int64_t deadlineNanoseconds) = 0;
};

// The installed clock, else the system's.
IntegrationsClock& CurrentIntegrationsClock() noexcept;

// Installs `clock` for the whole process (borrowed until replaced); null restores the
// system clock.
void SetIntegrationsClockOverride(IntegrationsClock* clock) noexcept;

// Whole Unix seconds of the current clock (microseconds truncated).
std::uint64_t IntegrationsUnixSeconds() noexcept;

} // namespace Orvex::Native::Integrations
