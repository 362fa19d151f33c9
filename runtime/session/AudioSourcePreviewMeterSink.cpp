/*
 * Paces an audio preview's blocks to real time, meters them and passes them on. A call to
 * SubmitAudioBlock first sleeps in WaitForPreviewClock until the block is due, then fills a
 * private meter, swaps it into the shared snapshot under the mutex and calls the output sink with
 * the mutex released. Control calls share that mutex: the stopped, paused and failed reports close
 * the sink, which also ends a wait in progress, and ReportStarting opens it again.
 */
#include "runtime/session/AudioSourcePreviewMeterSink.h"

#include "runtime/session/AudioEndpointPreviewSession.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <thread>
#include <utility>

namespace Orvex::Native::Runtime
{

namespace
{

// The media time in nanoseconds, rounded to the nearest; nothing for a record that
// cannot be converted or a time outside 0..INT64_MAX.
std::optional<std::int64_t> MediaTimeNanoseconds(const OrvexRuntimeMediaTime& time)
{
    if (time.size != sizeof(OrvexRuntimeMediaTime) || time.timebaseNumerator == 0 || time.timebaseDenominator == 0)
    {
        return std::nullopt;
    }
    // A value of 1 with the timebase 1/48000 is 20833.33 ns and gives 20833.
    const long double nanoseconds =
        static_cast<long double>(time.value) * time.timebaseNumerator * 1'000'000'000.0L / time.timebaseDenominator;
    const long double rounded = std::nearbyint(nanoseconds);
    // The negated comparison also refuses NaN. The upper test is >= because a long double no wider
    // than double rounds this limit up to 2^63, which does not fit the result.
    if (!(rounded >= 0.0L) || rounded >= 9223372036854775807.0L)
    {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(rounded);
}

} // namespace

AudioSourcePreviewMeterSink::AudioSourcePreviewMeterSink(std::wstring sourceId) : sourceId_(std::move(sourceId))
{
    calculator_.Configure({Audio::AudioMeterDecayRate::Fast, Audio::AudioPeakMeterType::Sample});
    snapshot_.sourceId = sourceId_;
    snapshot_.meter = MakeSilentMeter();
    snapshot_.statusText = UiMessage(L"native.b8523f3aff113a61");
}

Audio::AudioMeterSnapshot AudioSourcePreviewMeterSink::MakeSilentMeter() const
{
    return MakeSilentPreviewMeter(sourceId_);
}

bool AudioSourcePreviewMeterSink::WaitForPreviewClock(const OrvexRuntimeMediaTime& time)
{
    std::chrono::steady_clock::time_point deadline;
    {
        std::unique_lock lock(mutex_);
        if (closed_)
        {
            return false;
        }
        const std::optional<std::int64_t> media = MediaTimeNanoseconds(time);
        if (!media)
        {
            return true;
        }
        // After a block at 5.0 s, one at 4.8 s keeps the anchor, while one at 4.7 s is more than
        // 250 ms back and sets a new one. With the old anchor, blocks after a loop would count as
        // overdue and run through unpaced.
        if (!clockAnchored_ || *media < lastMediaTime_ - kAudioPreviewReanchorNanoseconds)
        {
            anchorMediaTime_ = *media;
            anchorSteadyTime_ = std::chrono::steady_clock::now();
            clockAnchored_ = true;
        }
        lastMediaTime_ = *media;
        // A block 20 ms past the anchor's media time is due 20 ms after the anchor's steady time;
        // one before it is due at once.
        const std::int64_t ahead = *media - anchorMediaTime_;
        deadline = ahead > 0 ? anchorSteadyTime_ + std::chrono::nanoseconds(ahead) : anchorSteadyTime_;
    }
    for (;;)
    {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
        {
            return !Closed();
        }
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        // Short naps let a close be noticed soon, and the minimum of 1 keeps a remainder below a
        // millisecond from spinning. The mutex is not held meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp<long long>(remaining, 1, 5)));
        if (Closed())
        {
            return false;
        }
    }
}

OrvexRuntimeQueueAdmission AudioSourcePreviewMeterSink::SubmitAudioBlock(const OrvexRuntimeAudioBlockView& block,
                                                                         const Av::AudioPlaybackPosition* position)
{
    if (!WaitForPreviewClock(block.presentationTime))
    {
        return ORVEX_RUNTIME_QUEUE_CLOSED;
    }
    try
    {
        const OrvexRuntimeClockObservation observation = MakeAudioBlockObservation(block);
        // The meter is filled in the producer's own snapshot and swapped with the
        // published one, so that after the first blocks metering allocates nothing.
        const std::uint32_t channels = block.format.channelCount;
        if (channels != meteredChannels_)
        {
            calculator_.PrepareMeter(sourceId_, channels);
            meteredChannels_ = channels;
        }
        // Checked for each block, since the swap below hands back the formerly published meter:
        // after a start that is the silent one with two channels, which does not fit a mono block.
        if (workingMeter_.channels.size() != channels || workingMeter_.identity != sourceId_)
        {
            workingMeter_.identity = sourceId_;
            workingMeter_.channels.resize(channels);
        }
        calculator_.CalculateInto(workingMeter_, block, observation, 1.0f, false, true, nullptr);
        std::shared_ptr<Av::IRuntimeAudioSink> output;
        {
            std::unique_lock lock(mutex_);
            if (!playingShown_)
            {
                // The text is fetched with the mutex released, so that the lookup does not hold up
                // a poll.
                lock.unlock();
                std::wstring playing = UiMessage(L"native.62a2518163c3fd65");
                lock.lock();
                snapshot_.statusText = std::move(playing);
                snapshot_.detailText.clear();
                playingShown_ = true;
            }
            std::swap(snapshot_.meter, workingMeter_);
            snapshot_.frameTotal += block.frameCount;
            snapshot_.blockTotal += 1;
            snapshot_.active = true;
            snapshot_.degraded = false;
            snapshot_.nativeCode = 0;
            // The local copy keeps the output alive during the call below even if SetOutputSink
            // replaces it meanwhile.
            output = output_;
        }
        return output ? output->SubmitAudioBlock(block, position) : ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    catch (...)
    {
        // An exception from the output lands here too, although its block is already in the
        // totals. Fetching the text may itself throw, hence the inner try.
        try
        {
            std::wstring problem = UiMessage(L"native.31b4ce2494fd78d9");
            std::lock_guard lock(mutex_);
            // Lets the next good block replace the problem text with the playing one.
            playingShown_ = false;
            snapshot_.failures += 1;
            snapshot_.active = false;
            snapshot_.degraded = true;
            snapshot_.statusText = std::move(problem);
        }
        catch (...)
        {
        }
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
}

void AudioSourcePreviewMeterSink::SetOutputSink(std::shared_ptr<Av::IRuntimeAudioSink> output)
{
    {
        std::lock_guard lock(mutex_);
        output_.swap(output);
    }
}

void AudioSourcePreviewMeterSink::CloseLocked(std::wstring statusText, bool degraded, std::uint32_t nativeCode)
{
    // Only ReportStarting clears this again. The output sink is kept, so a restart plays through
    // it unless SetOutputSink changes it.
    closed_ = true;
    // Time spent paused must not count as playing time: measured from the old anchor, the next
    // blocks would be overdue.
    clockAnchored_ = false;
    snapshot_.frameTotal = 0;
    snapshot_.blockTotal = 0;
    snapshot_.failures = 0;
    snapshot_.meter = MakeSilentMeter();
    snapshot_.active = false;
    snapshot_.degraded = degraded;
    snapshot_.nativeCode = nativeCode;
    snapshot_.statusText = std::move(statusText);
    snapshot_.detailText.clear();
}

void AudioSourcePreviewMeterSink::ReportStarting()
{
    std::wstring text = UiMessage(L"native.1736bc3178253c51");
    std::lock_guard lock(mutex_);
    closed_ = false;
    clockAnchored_ = false;
    playingShown_ = false;
    snapshot_.frameTotal = 0;
    snapshot_.blockTotal = 0;
    snapshot_.failures = 0;
    snapshot_.meter = MakeSilentMeter();
    snapshot_.active = false;
    snapshot_.degraded = false;
    snapshot_.nativeCode = 0;
    snapshot_.statusText = std::move(text);
    snapshot_.detailText.clear();
}

void AudioSourcePreviewMeterSink::ReportStopped()
{
    std::wstring text = UiMessage(L"native.70db2cb33640e5f9");
    std::lock_guard lock(mutex_);
    CloseLocked(std::move(text), false, 0);
}

void AudioSourcePreviewMeterSink::ReportPaused()
{
    std::wstring text = UiMessage(L"native.a4f8ed3aa5b0afe9");
    std::lock_guard lock(mutex_);
    CloseLocked(std::move(text), false, 0);
}

void AudioSourcePreviewMeterSink::ReportFailed(const Providers::SourceProviderResult& result)
{
    std::wstring text = UiMessage(L"native.65177485ff48146b");
    std::lock_guard lock(mutex_);
    CloseLocked(std::move(text), true, result.nativeCode);
}

AudioSourcePreviewSnapshot AudioSourcePreviewMeterSink::Snapshot() const
{
    // The copy is made under the mutex, so meter, totals and status belong to the same moment.
    std::lock_guard lock(mutex_);
    return snapshot_;
}

bool AudioSourcePreviewMeterSink::Closed() const
{
    std::lock_guard lock(mutex_);
    return closed_;
}

} // namespace Orvex::Native::Runtime
