#pragma once

#include "runtime/audio/AudioFormat.h"

#include <cstdint>
#include <mutex>

// The graph's master clock: frames processed since Start at the graph rate, advanced
// once per quantum by the mix thread, with the monotonic time each position stands for.
namespace Orvex::Native::Audio
{

class MasterAudioClock
{
public:
    void Start(const AudioGraphConfig& config);
    void Stop() noexcept;
    // Throws code 2 before Start or when the frame range is exhausted. With
    // `resynchronize` the clock jumps forward to the wall clock plus `frames`.
    void AdvanceFrames(std::uint64_t frames, bool discontinuity, bool resynchronize);
    OrvexRuntimeClockObservation Observation() const;
    std::uint64_t ProcessedFrames() const;
    std::uint32_t DiscontinuityCount() const;
    bool IsRunning() const;

private:
    mutable std::mutex mutex_;
    std::uint32_t sampleRate_ = 48000;
    std::uint64_t processedFrames_ = 0;
    std::uint64_t startTime_ = 0;
    std::uint64_t tickCount_ = 0;
    std::uint32_t discontinuityCount_ = 0;
    bool running_ = false;
};

} // namespace Orvex::Native::Audio
