#include "runtime/core/accounts/BroadcastClock.h"

#include "foundation/security/EncodingHelpers.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace Orvex::Native::Core::Security
{
namespace
{

class SystemBroadcastClock final : public BroadcastClock
{
public:
    std::int64_t UnixSeconds() override { return CurrentUnixTimeSeconds(); }

    std::int64_t SteadyMilliseconds() override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    void SleepMilliseconds(std::uint32_t milliseconds) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
};

SystemBroadcastClock systemClock;
std::atomic<BroadcastClock*> installedClock{nullptr};

} // namespace

BroadcastClock& CurrentBroadcastClock() noexcept
{
    BroadcastClock* clock = installedClock.load(std::memory_order_acquire);
    return clock != nullptr ? *clock : systemClock;
}

void SetBroadcastClockOverride(BroadcastClock* clock) noexcept
{
    installedClock.store(clock, std::memory_order_release);
}

} // namespace Orvex::Native::Core::Security
