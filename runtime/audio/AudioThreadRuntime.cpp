/*
 * Asks for FIFO scheduling on the calling thread and then paces that thread against absolute
 * monotonic deadlines. The factory probes the clock, makes the scheduling request once and stores
 * both answers in the runtime object, which does not change afterwards. The caller owns the
 * deadline and passes it to each sleep, so the object itself holds no timing state.
 */
#include "runtime/audio/AudioThreadRuntime.h"

#include <cerrno>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <time.h>

namespace Orvex::Native::Audio::Platform
{

namespace
{

constexpr int kMixThreadPriority = 20;

// A function-local static is built on first use, so a call made during static initialisation still
// finds a live mutex.
std::mutex& RequestMutex()
{
    static std::mutex mutex;
    return mutex;
}

RealTimePolicyRequest& RequestOverride()
{
    static RealTimePolicyRequest request;
    return request;
}

// SCHED_FIFO needs CAP_SYS_NICE or an RLIMIT_RTPRIO of at least the priority; without
// either the call is refused and the thread stays at normal priority.
bool RequestFifoScheduling()
{
    sched_param parameters{};
    parameters.sched_priority = kMixThreadPriority;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameters) == 0;
}

class LinuxAudioThreadRuntime final : public IAudioThreadRuntime
{
public:
    LinuxAudioThreadRuntime(bool initialized, bool realTime) : initialized_(initialized), realTime_(realTime) {}

    bool PlatformRuntimeInitialized() const override { return initialized_; }
    bool RealTimeSchedulingActive() const override { return realTime_; }

    bool SleepUntilNextDeadline(std::chrono::steady_clock::time_point& deadline,
                                std::chrono::nanoseconds period) override
    {
        // Without a positive period there is no deadline to wait for; the thread just yields and
        // the deadline stays as it was.
        if (period.count() <= 0)
        {
            sched_yield();
            return false;
        }
        deadline += period;
        const auto now = std::chrono::steady_clock::now();
        if (now < deadline && initialized_)
        {
            // The steady clock is CLOCK_MONOTONIC, so its time points are absolute
            // deadlines for clock_nanosleep.
            const auto since = deadline.time_since_epoch();
            timespec target{};
            // The deadline is split into whole seconds and the remainder: 5.25 s becomes tv_sec 5
            // and tv_nsec 250000000.
            target.tv_sec = static_cast<time_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
            target.tv_nsec = static_cast<long>((since - std::chrono::seconds(target.tv_sec)).count());
            // A signal can end the sleep early. The target is absolute, so sleeping again does not
            // lengthen the wait.
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &target, nullptr) == EINTR)
            {
            }
            return false;
        }
        // With a 10 ms period and a deadline of 110 ms, waking at 115 ms keeps the deadline, and
        // the next one, 120 ms, catches up. Waking at 125 ms is 15 ms late, so the deadline
        // restarts at 125 ms instead of running a burst of overdue periods.
        if (now - deadline > period)
        {
            deadline = now;
            return true;
        }
        return false;
    }

private:
    bool initialized_;
    bool realTime_;
};

} // namespace

void SetRealTimePolicyRequestForTesting(RealTimePolicyRequest request)
{
    std::lock_guard lock(RequestMutex());
    RequestOverride() = std::move(request);
}

std::unique_ptr<IAudioThreadRuntime> CreateAudioThreadRuntime(std::chrono::nanoseconds period)
{
    // The host timebase is CLOCK_MONOTONIC in nanoseconds: numerator and denominator 1.
    timespec resolution{};
    const bool initialized = clock_getres(CLOCK_MONOTONIC, &resolution) == 0;
    bool realTime = false;
    if (initialized && period.count() > 0)
    {
        RealTimePolicyRequest request;
        {
            // The request is copied under the lock but called after it is released, so a slow
            // request, or one that calls the setter, cannot block on this mutex.
            std::lock_guard lock(RequestMutex());
            request = RequestOverride();
        }
        realTime = request ? request() : RequestFifoScheduling();
    }
    return std::make_unique<LinuxAudioThreadRuntime>(initialized, realTime);
}

} // namespace Orvex::Native::Audio::Platform
