#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

// Paces the mix thread: real-time scheduling when the system grants it, and waits to
// absolute deadlines on the monotonic clock so small wake-up delays never accumulate.
namespace Orvex::Native::Audio::Platform
{

class IAudioThreadRuntime
{
public:
    virtual ~IAudioThreadRuntime() = default;
    virtual bool PlatformRuntimeInitialized() const = 0;
    virtual bool RealTimeSchedulingActive() const = 0;
    // Advances `deadline` by one period and waits for it; true when the thread woke more
    // than one period late, in which case `deadline` restarts at now.
    virtual bool SleepUntilNextDeadline(std::chrono::steady_clock::time_point& deadline,
                                        std::chrono::nanoseconds period) = 0;
};

// Asks for the real-time policy for the calling thread and answers whether it was
// granted; tests replace it to see the refusal path.
using RealTimePolicyRequest = std::function<bool()>;
void SetRealTimePolicyRequestForTesting(RealTimePolicyRequest request);

// Must run on the thread it paces, because it changes that thread's scheduling.
std::unique_ptr<IAudioThreadRuntime> CreateAudioThreadRuntime(std::chrono::nanoseconds period);

} // namespace Orvex::Native::Audio::Platform
