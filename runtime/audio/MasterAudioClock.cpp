/*
 * Counts the frames the graph has processed and converts that count to monotonic time from the
 * moment of Start. Start zeroes the counters, AdvanceFrames moves them while the clock runs, and
 * Stop freezes them so that they can still be read. A mutex guards the whole state, so an
 * observation never mixes values from two ticks.
 */
#include "runtime/audio/MasterAudioClock.h"

#include "foundation/platform/ProcessIdentity.h"

#include <algorithm>

namespace Orvex::Native::Audio
{

void MasterAudioClock::Start(const AudioGraphConfig& config)
{
    ValidateAudioGraphConfig(config);
    std::lock_guard lock(mutex_);
    sampleRate_ = config.sampleRate;
    processedFrames_ = 0;
    startTime_ = ::Orvex::Platform::Foundation::MonotonicNanosecondsNow();
    tickCount_ = 0;
    discontinuityCount_ = 0;
    running_ = true;
}

void MasterAudioClock::Stop() noexcept
{
    std::lock_guard lock(mutex_);
    running_ = false;
}

void MasterAudioClock::AdvanceFrames(std::uint64_t frames, bool discontinuity, bool resynchronize)
{
    std::lock_guard lock(mutex_);
    if (!running_)
    {
        throw AudioException("Audio clock cannot advance before the graph is running.", AudioErrorCode::InvalidState);
    }
    // Keeps the sum within the signed 64-bit range that Observation casts to; subtracting on the
    // right keeps the test itself from overflowing.
    if (frames > 9223372036854775807ull - processedFrames_)
    {
        throw AudioException("Audio clock frame range exhausted.", AudioErrorCode::InvalidState);
    }
    processedFrames_ += frames;
    if (resynchronize)
    {
        const std::uint64_t now = ::Orvex::Platform::Foundation::MonotonicNanosecondsNow();
        const std::uint64_t elapsed = now > startTime_ ? now - startTime_ : 0;
        const auto wallFrames =
            static_cast<std::uint64_t>(static_cast<unsigned __int128>(elapsed) * sampleRate_ / 1000000000u);
        // At 48000 Hz, one second after Start, wallFrames is 48000. A clock that reached 47480
        // with this 480-frame quantum jumps to 48480. The maximum keeps a clock that is already
        // ahead from going backwards.
        processedFrames_ = std::max(processedFrames_, wallFrames + frames);
    }
    ++tickCount_;
    if (discontinuity)
    {
        ++discontinuityCount_;
    }
}

OrvexRuntimeClockObservation MasterAudioClock::Observation() const
{
    std::lock_guard lock(mutex_);
    OrvexRuntimeClockObservation observation{};
    observation.size = sizeof(OrvexRuntimeClockObservation);
    observation.clockDomain = ORVEX_RUNTIME_CLOCK_DOMAIN_AUDIO_MASTER;
    observation.position = {
        sizeof(OrvexRuntimeMediaTime), 0, static_cast<std::int64_t>(processedFrames_), 1, sampleRate_, 0, 0};
    // Derived from the frame count and not read from the system clock, so wake-up jitter does not
    // show: 72000 frames at 48000 Hz give startTime_ plus 1500000000 ns. The nonzero default rate
    // keeps this division valid before Start.
    observation.monotonicTime = static_cast<std::int64_t>(
        startTime_ +
        static_cast<std::uint64_t>(static_cast<unsigned __int128>(processedFrames_) * 1000000000u / sampleRate_));
    observation.monotonicFrequency = 1000000000;
    observation.tickCount = tickCount_;
    observation.running = running_ ? 1 : 0;
    observation.discontinuityCount = discontinuityCount_;
    return observation;
}

std::uint64_t MasterAudioClock::ProcessedFrames() const
{
    std::lock_guard lock(mutex_);
    return processedFrames_;
}

std::uint32_t MasterAudioClock::DiscontinuityCount() const
{
    std::lock_guard lock(mutex_);
    return discontinuityCount_;
}

bool MasterAudioClock::IsRunning() const
{
    std::lock_guard lock(mutex_);
    return running_;
}

} // namespace Orvex::Native::Audio
