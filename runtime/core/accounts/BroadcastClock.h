#pragma once

#include <cstdint>

// The time source under every deadline and pause of the broadcast sign-in and
// platform clients. The system clocks by default; tests install their own so that
// hours of waiting pass without real time.
namespace Orvex::Native::Core::Security
{

class BroadcastClock
{
public:
    virtual ~BroadcastClock() = default;
    // Whole seconds since 1970-01-01T00:00:00Z.
    virtual std::int64_t UnixSeconds() = 0;
    // Milliseconds of a monotonic clock with an arbitrary origin.
    virtual std::int64_t SteadyMilliseconds() = 0;
    virtual void SleepMilliseconds(std::uint32_t milliseconds) = 0;
};

// The installed clock, else the system's.
BroadcastClock& CurrentBroadcastClock() noexcept;

// Installs `clock` for the whole process (borrowed until replaced); null restores the
// system clock.
void SetBroadcastClockOverride(BroadcastClock* clock) noexcept;

} // namespace Orvex::Native::Core::Security
