// Mixer inputs: registration and removal, block admission into each input's bounded
// ring, placement on the graph timeline, the sync-delay buffers, the sidechain
// registry and the presentation-time queries.

#include "runtime/audio/AudioMixer.h"

#include "foundation/text/CodePointCase.h"
#include "foundation/text/WideClasses.h"
#include "runtime/audio/AudioMixerTapState.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Orvex::Native::Audio
{

namespace
{

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

// Rounds to nearest, halves away from zero; false outside the signed 64-bit range.
bool RoundToInt64(long double value, std::int64_t& out) noexcept
{
    // NaN and infinity are refused before the cast at the end, because converting such a value to
    // an integer is undefined.
    if (!std::isfinite(static_cast<double>(value)))
    {
        return false;
    }
    const long double rounded = std::round(value);
    // The upper bound is exclusive and the lower one inclusive: -2^63 fits a signed 64-bit
    // integer, while 2^63 is one past the largest. On failure `out` keeps whatever the caller had
    // in it.
    if (rounded < -9223372036854775808.0L || rounded >= 9223372036854775808.0L)
    {
        return false;
    }
    out = static_cast<std::int64_t>(rounded);
    return true;
}

// On overflow `out` still receives the wrapped sum, so a caller must test the result before using
// it.
bool CheckedAdd(std::int64_t a, std::int64_t b, std::int64_t& out) noexcept
{
    return !__builtin_add_overflow(a, b, &out);
}

std::int64_t SaturatingAddSigned(std::int64_t a, std::int64_t b) noexcept
{
    std::int64_t out;
    if (__builtin_add_overflow(a, b, &out))
    {
        // An addition overflows only when both operands have the same sign, so the sign of b alone
        // tells which limit was passed.
        return b > 0 ? kInt64Max : kInt64Min;
    }
    return out;
}

// Divides rounding up, for example 1000 frames in quanta of 480 give (1000 + 479) / 480 = 3. The
// divisor must not be zero and a + b - 1 must fit 64 bits; a zero dividend gives 0.
std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b) noexcept
{
    return (a + b - 1) / b;
}

bool ObservationRunning(const OrvexRuntimeClockObservation& observation) noexcept
{
    return observation.size == sizeof(OrvexRuntimeClockObservation) &&
           observation.clockDomain == ORVEX_RUNTIME_CLOCK_DOMAIN_AUDIO_MASTER && observation.running != 0;
}

// The media time in graph frames: value × numerator × rate ÷ denominator, rounded.
bool MediaTimeToFrames(const OrvexRuntimeMediaTime& time, std::uint32_t rate, std::int64_t& frames) noexcept
{
    // The size field must match this build's structure, and a zero timebase or rate is refused
    // before the division. The missing flag is not looked at here, so callers that care test it
    // themselves. As an example, value 10 with timebase 1/1000 at 48000 Hz gives 480 frames.
    if (time.size != sizeof(OrvexRuntimeMediaTime) || time.timebaseNumerator == 0 || time.timebaseDenominator == 0 ||
        rate == 0)
    {
        return false;
    }
    return RoundToInt64(static_cast<long double>(time.value) * time.timebaseNumerator * rate / time.timebaseDenominator,
                        frames);
}

// Unlike the frame conversion above, this one also refuses a time flagged as missing.
bool MediaTimeToNanoseconds(const OrvexRuntimeMediaTime& time, std::int64_t& nanoseconds) noexcept
{
    if (time.size != sizeof(OrvexRuntimeMediaTime) || time.timebaseNumerator == 0 || time.timebaseDenominator == 0 ||
        (time.flags & ORVEX_RUNTIME_MEDIA_TIME_FLAG_MISSING) != 0)
    {
        return false;
    }
    return RoundToInt64(static_cast<long double>(time.value) * time.timebaseNumerator * 1e9L / time.timebaseDenominator,
                        nanoseconds);
}

} // namespace

// Returns the trimmed name, or a generic label chosen by origin when nothing but space is left, so
// the result is never empty.
std::wstring SafeInputDisplayName(std::wstring name, AudioInputOriginKind kind)
{
    // The view points into the by-value parameter, so it must be copied into a new string before
    // returning.
    const std::wstring_view trimmed = Core::Text::TrimWideSpace(name);
    if (!trimmed.empty())
    {
        return std::wstring(trimmed);
    }
    switch (kind)
    {
    case 4:
        return L"Preview audio";
    case 3:
        return L"Host audio input";
    case 2:
        return L"Guest audio";
    default:
        return L"Audio input";
    }
}

// Ids that differ only in letter case or surrounding space come out as the same string.
std::wstring NormalizePhysicalInputId(const std::wstring& value)
{
    return Core::Text::TrimLowerCodePoints(value);
}

// The caller must hold mutex_ and supplies the error text for an unknown id. The reference points
// into inputs_, so it is good only until that entry is erased.
AudioInputSnapshot& AudioMixer::FindInputLocked(const std::wstring& id, const char* unknownMessage)
{
    const auto found = inputs_.find(id);
    if (found == inputs_.end())
    {
        throw AudioException(unknownMessage, AudioErrorCode::InvalidArgument);
    }
    return found->second;
}

bool AudioMixer::FormatMatchesGraph(const OrvexRuntimeAudioFormatDescriptor& format) const
{
    return IsSupportedAudioFormat(format) && format.sampleFormat == format_.sampleFormat &&
           format.sampleRate == format_.sampleRate && format.channelCount == format_.channelCount &&
           format.planeCount == format_.planeCount && format.bytesPerSample == format_.bytesPerSample;
}

// Copies the stored monitor routes into the enabled state of the sends. It has to run again
// whenever monitorRoutes changes, or the two disagree.
void AudioMixer::RecomputeInputMonitorRoutesLocked(AudioInputSnapshot& input) noexcept
{
    for (std::uint32_t m = 0; m < kAudioMonitorCount; ++m)
    {
        input.monitorSends[m].enabled = input.monitorRoutes[m];
    }
}

// The refusals up front come before any change, so a rejected descriptor leaves the mixer as it
// was. The input is then built in a local, inserted, and wired into the meters and derived tables,
// with a rollback if that last stage throws. mutex_ is held from start to end.
void AudioMixer::RegisterInput(AudioInputDescriptor descriptor)
{
    std::lock_guard lock(mutex_);
    if (!running_)
    {
        throw AudioException("Audio mixer input registration requires a running graph.", AudioErrorCode::InvalidState);
    }
    if (descriptor.id.empty())
    {
        throw AudioException("Audio input registration requires a stable input id.", AudioErrorCode::InvalidArgument);
    }
    if (!FormatMatchesGraph(descriptor.format))
    {
        throw AudioException("Audio input descriptor must match the normalized graph mix format.",
                             AudioErrorCode::UnsupportedFormat);
    }
    if (descriptor.queueDepth < 1 || descriptor.queueDepth > 256)
    {
        throw AudioException("Audio input queue depth is outside the supported bounded range.",
                             AudioErrorCode::InvalidArgument);
    }
    if (inputs_.contains(descriptor.id))
    {
        throw AudioException("Audio input id is already registered.", AudioErrorCode::InvalidArgument);
    }
    // Zero means that the identities have run out. Otherwise the current value is taken and the
    // counter advances, so registering an id again after removal gives its route meters new names.
    if (meterIdentityCounter_ == 0)
    {
        throw AudioException("Audio meter identity space is exhausted.", AudioErrorCode::InternalFailure);
    }

    // Samples in one quantum over all channels; the work buffers below are sized with it.
    const std::size_t n = static_cast<std::size_t>(config_.channelCount) * config_.quantumFrames;
    AudioInputSnapshot input;
    input.id = descriptor.id;
    input.meterIdentity = meterIdentityCounter_++;
    input.displayName = SafeInputDisplayName(std::move(descriptor.displayName), descriptor.originKind);
    input.physicalInputId = NormalizePhysicalInputId(descriptor.physicalInputId);
    input.originKind = descriptor.originKind;
    input.controlPolicy = descriptor.controlPolicy;
    input.mixerVisible = descriptor.mixerVisible;
    input.localPlayback = descriptor.localPlayback;
    input.format = descriptor.format;
    input.routeSends[0].enabled = true;
    RecomputeInputMonitorRoutesLocked(input);
    input.queueDepth = descriptor.queueDepth;
    // This is the number of slots that may be in use, while the ring itself is allocated larger
    // below. With depth 8, 960 buffering frames and a 480-frame quantum it is 8 + 2 = 10.
    input.queueCapacity =
        descriptor.queueDepth + static_cast<std::uint32_t>(CeilDiv(bufferingFrames_, config_.quantumFrames));
    // Each registration gets its own converter. SubmitInputBlock also compares this pointer to
    // notice that an id was removed and registered again while it worked without the lock.
    input.converter = std::make_shared<AudioInputConverter>(format_, config_.inputResamplerFactory);
    // The ring has room for a full second of extra buffering, the most SubmitInputBlock lets
    // bufferingFrames_ grow to, so queueCapacity can rise later without moving queued blocks. At
    // 48000 Hz with 480-frame quanta and depth 8 that is 108 slots.
    input.queue.resize(descriptor.queueDepth + CeilDiv(config_.sampleRate, config_.quantumFrames));
    for (AudioQueuedInputBlock& slot : input.queue)
    {
        // Two quanta are enough for a merge in SubmitInputBlock, which appends at most one quantum
        // to a block shorter than one quantum. The append then needs no allocation.
        slot.samples.reserve(2 * n);
    }
    // The input meter is keyed by the input id, which may equal another meter's identity, whereas
    // the route meters below are keyed by the numeric identity and the bus index.
    input.meter = MakeSilentMeter(input.id, masterMeter_.clock);
    for (std::uint32_t b = 0; b < kAudioBusCount; ++b)
    {
        input.routeMeters[b] =
            MakeSilentMeter(L"input-route-meter:" + std::to_wstring(input.meterIdentity) + L":" + std::to_wstring(b),
                            masterMeter_.clock);
    }
    input.pulledQuantum.assign(n, 0.0f);
    input.sidechainQuantum.assign(n, 0.0f);
    input.syncDelayOutput.assign(n, 0.0f);
    input.tapScratch.assign(n, 0.0f);
    input.filterScratch.assign(n, 0.0f);
    input.fadeEnvelope.assign(n, 1.0f);
    input.delayedFadeEnvelope.assign(n, 1.0f);
    // A transition role can be set before its input exists. An incoming input starts at gain 0 and
    // any other role at 1, and the current, previous and base gains start equal so that no step
    // lies between them.
    if (const auto role = transitionRoles_.find(input.id); role != transitionRoles_.end())
    {
        const float start = role->second == AudioTransitionInputRole::Incoming ? 0.0f : 1.0f;
        input.transitionGain = input.previousTransitionGain = input.transitionBaseGain = start;
        input.transitionGainValid = true;
    }

    // The id is copied first because the input is moved into the map, and the rollback needs a key
    // that does not live inside the entry being erased.
    const std::wstring id = input.id;
    AudioInputSnapshot& inserted = inputs_.emplace(id, std::move(input)).first->second;
    try
    {
        meterCalculator_.PrepareMeter(inserted.meter.identity, config_.channelCount);
        for (const AudioMeterSnapshot& meter : inserted.routeMeters)
        {
            meterCalculator_.PrepareMeter(meter.identity, config_.channelCount);
        }
        // The states are looked up after the identities of this input have been prepared, so that
        // there is something to find.
        inserted.meterState = meterCalculator_.FindMeterState(inserted.meter.identity);
        for (std::uint32_t b = 0; b < kAudioBusCount; ++b)
        {
            inserted.routeMeterStates[b] = meterCalculator_.FindMeterState(inserted.routeMeters[b].identity);
        }
        RebuildPhysicalInputGroupsLocked();
        RebuildFilterSidechainBlocksLocked();
        // This runs last because the rollback does not undo it. It throws only before swapping any
        // buffer, so when it fails the other inputs still have their old delay lines.
        RebuildSyncDelayBuffersLocked();
    }
    catch (...)
    {
        // Rollback: the meters are reset while the entry still holds their identities, then the
        // entry goes and the tables derived from inputs_ are rebuilt without it.
        meterCalculator_.ResetMeter(inserted.meter.identity);
        for (const AudioMeterSnapshot& meter : inserted.routeMeters)
        {
            meterCalculator_.ResetMeter(meter.identity);
        }
        inputs_.erase(id);
        RefreshMeterStatesLocked();
        // A second failure here is swallowed so that the caller receives the exception that caused
        // the rollback.
        try
        {
            RebuildPhysicalInputGroupsLocked();
        }
        catch (...)
        {
        }
        // The registry may already hold pointers into the erased input, so it has to be rebuilt
        // before the exception leaves.
        RebuildFilterSidechainBlocksLocked();
        throw;
    }
    CommitLocked();
}

// Removing an unknown id does nothing, so a repeated removal is harmless. Meters and clip voices
// are released while the entry still exists, then the entry is erased, and after that the tables
// that refer to inputs are rebuilt.
void AudioMixer::RemoveInput(const std::wstring& id)
{
    std::lock_guard lock(mutex_);
    const auto found = inputs_.find(id);
    if (found == inputs_.end())
    {
        return;
    }
    // An identity another meter still uses (an input named "Master" shares the master
    // meter) keeps its state, or that meter would stop the next quantum.
    const auto inUseElsewhere = [&](const std::wstring& identity)
    {
        for (const AudioBusSnapshot& bus : buses_)
        {
            if (bus.meter.identity == identity)
            {
                return true;
            }
        }
        for (const AudioMonitorSnapshot& monitor : monitors_)
        {
            if (monitor.meter.identity == identity)
            {
                return true;
            }
        }
        for (const auto& [otherId, other] : inputs_)
        {
            // The input being removed is left out of the search, otherwise its own meters would
            // count as still in use and never be reset.
            if (otherId == id)
            {
                continue;
            }
            if (other.meter.identity == identity ||
                std::any_of(other.routeMeters.begin(), other.routeMeters.end(),
                            [&](const AudioMeterSnapshot& meter) { return meter.identity == identity; }))
            {
                return true;
            }
        }
        return false;
    };
    if (!inUseElsewhere(found->second.meter.identity))
    {
        meterCalculator_.ResetMeter(found->second.meter.identity);
    }
    for (AudioClipVoice& voice : clipVoices_)
    {
        if (voice.inputId == id)
        {
            // A voice refers to its input by id, so one left running would match a later input
            // registered under the same id.
            voice = AudioClipVoice{};
        }
    }
    for (const AudioMeterSnapshot& meter : found->second.routeMeters)
    {
        if (!inUseElsewhere(meter.identity))
        {
            meterCalculator_.ResetMeter(meter.identity);
        }
    }
    inputs_.erase(found);
    // The cached meter states were looked up before the resets above, so they are fetched again
    // for what remains.
    RefreshMeterStatesLocked();
    {
        // inputTapMutex_ is taken while mutex_ is held. Code that needs both must keep this order,
        // since the reverse order could deadlock. The inner scope releases it before the rebuilds.
        std::lock_guard tapLock(inputTapMutex_);
        std::erase_if(inputTaps_, [&id](const auto& entry) { return entry.second->inputId == id; });
        inputTapCounts_.erase(id);
    }
    // A failure to regroup does not stop the removal, because the entry is already gone and the
    // registry below must still drop its pointers.
    try
    {
        RebuildPhysicalInputGroupsLocked();
    }
    catch (...)
    {
    }
    // The old registry still points at the erased input's id and sample buffer until this call
    // replaces it.
    RebuildFilterSidechainBlocksLocked();
    // The removed input may have set the largest compensation, in which case the delays of the
    // remaining inputs shrink.
    RebuildSyncDelayBuffersLocked();
    CommitLocked();
}

// Fetches the cached states of bus, monitor, input and route meters again by identity. Callers run
// it after resetting meters, because the cached values date from before the reset.
void AudioMixer::RefreshMeterStatesLocked() noexcept
{
    for (std::uint32_t b = 0; b < kAudioBusCount; ++b)
    {
        busMeterStates_[b] = meterCalculator_.FindMeterState(buses_[b].meter.identity);
    }
    for (std::uint32_t m = 0; m < kAudioMonitorCount; ++m)
    {
        monitorMeterStates_[m] = meterCalculator_.FindMeterState(monitors_[m].meter.identity);
    }
    for (auto& [id, input] : inputs_)
    {
        input.meterState = meterCalculator_.FindMeterState(input.meter.identity);
        for (std::uint32_t b = 0; b < kAudioBusCount; ++b)
        {
            input.routeMeterStates[b] = meterCalculator_.FindMeterState(input.routeMeters[b].identity);
        }
    }
}

// Builds one block per input, holding borrowed pointers to its id text and sidechain samples.
// Nothing is copied, so the registry must be rebuilt when inputs_ gains or loses an entry, and
// sidechainQuantum must not be reallocated in between.
void AudioMixer::RebuildFilterSidechainBlocksLocked()
{
    sidechainRegistry_.clear();
    sidechainRegistry_.reserve(inputs_.size());
    for (auto& [id, input] : inputs_)
    {
        AudioFilterSidechainBlock block;
        block.sourceId = input.id.c_str();
        block.sourceIdLength = input.id.size();
        block.samples = input.sidechainQuantum.data();
        block.sampleCount = input.sidechainQuantum.size();
        sidechainRegistry_.push_back(block);
    }
}

// Finds the shared delay that lets the input furthest behind keep its offset: the largest filter
// latency minus sync offset, and at least 0. With input A at latency 480 and offset 0, and input B
// at latency 0 and offset -960, the differences are 480 and 960, so the result is 960.
std::int64_t AudioMixer::LatencyCompensationLocked() const
{
    // Formed in 128 bits so that no offset can overflow the comparison.
    __int128 compensation = 0;
    for (const auto& [id, input] : inputs_)
    {
        const __int128 difference = static_cast<__int128>(input.filterLatencyFrames) - input.syncOffsetFrames;
        if (difference > kInt64Max)
        {
            throw AudioException("Audio filter latency compensation exceeds the supported frame range.",
                                 AudioErrorCode::InvalidArgument);
        }
        compensation = std::max(compensation, difference);
    }
    return static_cast<std::int64_t>(compensation);
}

// Gives each input the delay that makes filter latency plus delay equal its sync offset plus the
// shared compensation. New buffers are prepared for all changed inputs first and swapped in
// afterwards, so a failed check or allocation changes nothing.
void AudioMixer::RebuildSyncDelayBuffersLocked()
{
    const std::int64_t compensation = LatencyCompensationLocked();
    const std::size_t channels = config_.channelCount;
    struct Prepared
    {
        AudioInputSnapshot* input;
        std::int64_t delay;
        std::vector<float> line;
        std::vector<float> envelope;
    };
    std::vector<Prepared> prepared;
    for (auto& [id, input] : inputs_)
    {
        // Continuing the example of A and B with compensation 960, A gets 0 + 960 - 480 = 480
        // frames and B gets -960 + 960 - 0 = 0.
        const __int128 delay = static_cast<__int128>(input.syncOffsetFrames) + compensation - input.filterLatencyFrames;
        // The compensation is at least latency minus offset for every input, so a negative delay
        // would mean the two calculations disagree.
        if (delay < 0)
        {
            throw AudioException("Audio sync-delay compensation became negative.", AudioErrorCode::InternalFailure);
        }
        if (delay > kInt64Max)
        {
            throw AudioException("Audio sync-delay buffer exceeds native frame range.",
                                 AudioErrorCode::InvalidArgument);
        }
        const auto d = static_cast<std::int64_t>(delay);
        const std::size_t lineSize = static_cast<std::size_t>(d) * channels;
        // The envelope line spans the filter latency as well as the delay. For A in stereo the
        // sample line holds 480 × 2 = 960 values and the envelope line (480 + 480) × 2 = 1920.
        const std::size_t envelopeSize = (static_cast<std::size_t>(input.filterLatencyFrames) + d) * channels;
        // An input whose delay and sizes are unchanged keeps its lines, so the audio already
        // inside them is not lost when another input changes.
        if (input.syncDelayFrames == d && input.syncDelayLine.size() == lineSize &&
            input.envelopeDelayLine.size() == envelopeSize)
        {
            continue;
        }
        // New sample lines start silent and new envelope lines at unity gain.
        prepared.push_back({&input, d, std::vector<float>(lineSize, 0.0f), std::vector<float>(envelopeSize, 1.0f)});
    }
    for (Prepared& entry : prepared)
    {
        // A delay of -1 means none has been set yet. A first sizing interrupts nothing, while
        // replacing an existing line discards its contents and has to be reported.
        if (entry.input->syncDelayFrames != -1)
        {
            pendingDiscontinuity_ = true;
        }
        entry.input->syncDelayLine.swap(entry.line);
        entry.input->envelopeDelayLine.swap(entry.envelope);
        // The old position may lie beyond the end of a shorter line, so it restarts at the
        // beginning.
        entry.input->syncDelayPosition = 0;
        entry.input->syncDelayFrames = entry.delay;
    }
}

// Empties the ring but leaves each slot's sample vector allocated for reuse. The walk starts at
// queueHead and wraps, since the used slots need not start at index 0.
void AudioMixer::ClearQueuedInputBlocksLocked(AudioInputSnapshot& input) noexcept
{
    for (std::uint64_t i = 0; i < input.queuedBlocks; ++i)
    {
        AudioQueuedInputBlock& block = input.queue[(input.queueHead + i) % input.queue.size()];
        block.consumedFrames = 0;
        block.discontinuityFlags = 0;
        block.graphStartFrame = 0;
        block.discontinuityReported = false;
    }
    input.queueHead = 0;
    input.queuedBlocks = 0;
}

// Forgets the anchor, so the next block is placed afresh by ResolveInputBlockTimingLocked. Queued
// blocks are not touched here; that caller clears them first. The delay lines are refilled with
// silence and unity gain but keep their sizes, because the configured delay has not changed.
void AudioMixer::ResetInputTimelineAndRuntimeLocked(AudioInputSnapshot& input) noexcept
{
    input.timelineAnchored = false;
    input.timelineMonotonic = false;
    input.nextSourceFrame = 0;
    input.nextGraphFrame = 0;
    input.lastSequenceNumber = 0;
    input.lastTargetLatencyFrames = 0;
    input.syncDelayPosition = 0;
    input.sequenceValid = false;
    std::fill(input.syncDelayLine.begin(), input.syncDelayLine.end(), 0.0f);
    std::fill(input.envelopeDelayLine.begin(), input.envelopeDelayLine.end(), 1.0f);
}

// Puts a sample vector back into the next free slot, from which SubmitInputBlock borrowed one. The
// larger allocation is kept, so slots keep their capacity across merges and dropped blocks. If the
// ring is full, the vector stays with the caller.
void AudioMixer::ReturnFreeSlotVectorLocked(AudioInputSnapshot& input, std::vector<float>&& samples) noexcept
{
    if (input.queuedBlocks < input.queueCapacity && !input.queue.empty())
    {
        AudioQueuedInputBlock& slot = input.queue[(input.queueHead + input.queuedBlocks) % input.queue.size()];
        if (slot.samples.capacity() < samples.capacity())
        {
            slot.samples.swap(samples);
        }
    }
}

// Works in three stages: check the input and borrow a buffer under the lock, convert without it,
// then lock again and repeat the checks, since the mixer may have stopped or the input gone
// meanwhile. The block is then dropped as too late, merged into the newest one, queued or refused.
// A normal return gives the input's current meter and does not prove that the block was queued.
AudioMeterSnapshot AudioMixer::SubmitInputBlock(const std::wstring& id, const OrvexRuntimeAudioBlockView& block,
                                                const OrvexRuntimeClockObservation& observation,
                                                const Runtime::Av::AudioPlaybackPosition* position)
{
    ValidateAudioBlockView(block);
    if (position != nullptr && (!std::isfinite(position->first) || position->first < 0.0 ||
                                !std::isfinite(position->second) || position->second < 0.0))
    {
        throw AudioException("Playback audio timing is invalid.", AudioErrorCode::InvalidArgument);
    }

    std::shared_ptr<AudioInputConverter> converter;
    std::vector<float> buffer;
    {
        std::lock_guard lock(mutex_);
        if (!running_)
        {
            ++rejectedBlocks_;
            throw AudioException("Audio mixer cannot accept blocks before the graph is running.",
                                 AudioErrorCode::InvalidState);
        }
        const auto found = inputs_.find(id);
        if (found == inputs_.end())
        {
            ++rejectedBlocks_;
            throw AudioException("Audio block referenced an unknown registered input.",
                                 AudioErrorCode::InvalidArgument);
        }
        AudioInputSnapshot& input = found->second;
        // The limit uses the block's own rate rather than the graph's, so a 44100 Hz source may
        // ask for up to 88200 frames.
        if (block.targetLatencyFrames > 2ull * block.format.sampleRate)
        {
            ++rejectedBlocks_;
            ++input.rejectedBlocks;
            throw AudioException("Audio input target latency exceeds the bounded two-second limit.",
                                 AudioErrorCode::InvalidArgument);
        }
        if (!input.converter)
        {
            ++rejectedBlocks_;
            ++input.rejectedBlocks;
            throw AudioException("Audio input converter is unavailable for the registered input.",
                                 AudioErrorCode::InvalidState);
        }
        // The shared pointer keeps the converter alive if the input is removed during conversion.
        converter = input.converter;
        // A full ring is not refused yet: by the time conversion ends a slot may be free, or the
        // block may merge into the newest one. Only the reuse of a buffer is lost.
        if (input.queuedBlocks < input.queueCapacity)
        {
            buffer.swap(input.queue[(input.queueHead + input.queuedBlocks) % input.queue.size()].samples);
        }
    }

    AudioInputConversion converted;
    try
    {
        // Conversion runs without mutex_, so other users of the mixer do not wait for it.
        converted = converter->Convert(block, std::move(buffer));
    }
    catch (...)
    {
        std::lock_guard lock(mutex_);
        ++rejectedBlocks_;
        if (running_)
        {
            // The failure is charged to the input only if it is still the same registration, not a
            // newer one under the same id.
            if (const auto found = inputs_.find(id); found != inputs_.end() && found->second.converter == converter)
            {
                ++found->second.rejectedBlocks;
                // The failed block leaves a hole in the stream, so the next accepted block will
                // carry the replace flag.
                found->second.pendingDiscontinuity = true;
            }
        }
        throw;
    }
    const std::size_t n = static_cast<std::size_t>(config_.channelCount) * config_.quantumFrames;
    // The capacity is raised before locking again, which keeps this allocation out of the locked
    // section and gives the slot room for a later merge.
    if (converted.frames <= config_.quantumFrames && converted.samples.capacity() < 2 * n)
    {
        converted.samples.reserve(2 * n);
    }

    std::lock_guard lock(mutex_);
    const auto found = inputs_.find(id);
    // An equal converter pointer shows that this is the registration the block was converted for;
    // an id that was removed and added again has another one.
    const bool same = running_ && found != inputs_.end() && found->second.converter == converter;
    // Zero frames is a normal result when the resampler has kept the audio for later. The borrowed
    // buffer goes back, and nothing is counted as accepted.
    if (converted.frames == 0)
    {
        if (!same)
        {
            ++rejectedBlocks_;
            throw AudioException("Audio input was removed while a resampler block was buffered.",
                                 AudioErrorCode::InvalidState);
        }
        ReturnFreeSlotVectorLocked(found->second, std::move(converted.samples));
        return found->second.meter;
    }
    if (!running_)
    {
        ++rejectedBlocks_;
        throw AudioException("Audio mixer stopped while an input block was being prepared.",
                             AudioErrorCode::InvalidState);
    }
    if (!same)
    {
        ++rejectedBlocks_;
        throw AudioException("Audio input was removed while a block was being prepared.", AudioErrorCode::InvalidState);
    }
    AudioInputSnapshot& input = found->second;
    const std::uint32_t rate = config_.sampleRate;
    const std::uint64_t frames = converted.frames;
    const std::uint32_t latency = converted.targetLatencyFrames;

    // Counts the slots needed to hold the target latency, plus one. A latency of 1920 frames in
    // 480-frame blocks needs 4 + 1 = 5. Blocks shorter than a quantum count as a full quantum,
    // since they can be merged.
    const std::uint64_t required =
        latency == 0 ? 1 : CeilDiv(latency, std::max<std::uint64_t>(frames, config_.quantumFrames)) + 1;
    if (required > input.queueCapacity)
    {
        ++rejectedBlocks_;
        ++input.rejectedBlocks;
        throw AudioException("Audio input queue depth cannot hold the normalized provider target latency.",
                             AudioErrorCode::InvalidArgument);
    }

    // Wraps the converted samples for the timing code without copying them, so the view must not
    // be used once the vector has been swapped away.
    OrvexRuntimeAudioBlockView view{};
    view.size = sizeof(OrvexRuntimeAudioBlockView);
    view.format = format_;
    view.planes[0].size = sizeof(OrvexRuntimeAudioPlaneView);
    view.planes[0].data = converted.samples.data();
    view.planes[0].byteLength = converted.samples.size() * sizeof(float);
    view.planes[0].strideBytes = config_.channelCount * 4;
    view.presentationTime = converted.presentationTime;
    view.duration = converted.duration;
    view.frameCount = frames;
    view.sequenceNumber = converted.sequenceNumber;
    view.discontinuityFlags = converted.discontinuityFlags;
    view.targetLatencyFrames = latency;

    // A monotonic block due more than a second ago is of no use to anyone.
    const OrvexRuntimeMediaTime& time = converted.presentationTime;
    // Runs before the timeline is touched, so a dropped block leaves the anchor alone. At 48000 Hz
    // with the clock at 100000, a timestamp of 50000, latency 960 and 480 frames, the lateness is
    // 48560 and the block is dropped. The drop is counted in droppedFrames and does not throw.
    if (position == nullptr && latency != 0 && ObservationRunning(observation) &&
        (time.flags & ORVEX_RUNTIME_MEDIA_TIME_FLAG_PRESENTATION_CLOCK) != 0 &&
        (time.flags & ORVEX_RUNTIME_MEDIA_TIME_FLAG_MISSING) == 0 && observation.monotonicFrequency != 0)
    {
        std::int64_t t = 0;
        std::int64_t h = 0;
        if (MediaTimeToFrames(time, rate, t) &&
            RoundToInt64(static_cast<long double>(observation.monotonicTime) * rate / observation.monotonicFrequency,
                         h))
        {
            const __int128 lateness = static_cast<__int128>(h) - t - latency - static_cast<__int128>(frames);
            if (lateness >= rate)
            {
                SaturatingAdd(input.droppedFrames, frames);
                ReturnFreeSlotVectorLocked(input, std::move(converted.samples));
                return input.meter;
            }
        }
    }

    std::uint32_t flags = converted.discontinuityFlags;
    // The pending mark is cleared only where the block is accepted, so an exception in between
    // leaves it for the next block.
    if (input.pendingDiscontinuity)
    {
        flags |= kAudioDiscontinuityReplace;
    }
    // This must come before the merge and capacity checks: it can empty the ring, move its head
    // and add flags, and those checks depend on all three.
    const std::int64_t start = ResolveInputBlockTimingLocked(input, view, observation, flags);

    std::int64_t clockFrame = 0;
    if (latency != 0 && MediaTimeToFrames(observation.position, rate, clockFrame))
    {
        // The caller's observation may be older than the last clock frame the mixer saw, so the
        // later of the two is used.
        const std::int64_t latest = std::max(clockFrame, lastObservedClockFrame_);
        const __int128 lag = static_cast<__int128>(latest) - start;
        // The block starts further behind the clock than the present buffering covers, so the
        // buffering grows. With a lag of 1000 and a 480-frame quantum it becomes 480 × (3 + 1) =
        // 1920 frames. Growth stops at one second.
        if (lag > static_cast<__int128>(bufferingFrames_) && bufferingFrames_ < rate)
        {
            const std::uint64_t x = static_cast<std::uint64_t>(std::min<__int128>(lag, rate));
            bufferingFrames_ =
                std::min<std::uint64_t>(config_.quantumFrames * (CeilDiv(x, config_.quantumFrames) + 1), rate);
            ++bufferingIncreases_;
            pendingDiscontinuity_ = true;
            const std::uint64_t extra = CeilDiv(bufferingFrames_, config_.quantumFrames);
            // Buffering is shared by the whole graph, so the capacity of every input rises,
            // limited to the slots its ring was given at registration.
            for (auto& [otherId, other] : inputs_)
            {
                other.queueCapacity =
                    static_cast<std::uint32_t>(std::min<std::uint64_t>(other.queueDepth + extra, other.queue.size()));
            }
        }
    }

    double playbackPosition = 0.0;
    if (position != nullptr)
    {
        playbackPosition = position->first;
        std::int64_t before = 0;
        std::int64_t after = 0;
        if (MediaTimeToNanoseconds(block.presentationTime, before) && MediaTimeToNanoseconds(time, after))
        {
            // Conversion can shift the block's start, and the playback position moves by the same
            // amount. If the timestamp goes from 100 ms to 95 ms, a position of 2.0 s becomes
            // 1.995 s. If either time cannot be converted, the caller's position is used.
            playbackPosition = std::max(0.0, position->first + static_cast<double>(after - before) / 1e9);
        }
    }

    const std::size_t slots = input.queue.size();
    // Short blocks are joined so that they do not use up the ring, for example 200 and 280 frames
    // fill one 480-frame slot. A flagged block needs its own slot, because its flags apply from
    // its first frame. Only a block that starts exactly where the newest ends can be joined, and
    // this works even when the ring is full.
    if (input.queuedBlocks > 0 && frames <= config_.quantumFrames && flags == 0)
    {
        AudioQueuedInputBlock& newest = input.queue[(input.queueHead + input.queuedBlocks - 1) % slots];
        bool mergeable = newest.hasPlaybackPosition == (position != nullptr) && newest.frames < config_.quantumFrames &&
                         SaturatingAddSigned(newest.graphStartFrame, static_cast<std::int64_t>(newest.frames)) == start;
        if (mergeable && position != nullptr)
        {
            // One slot holds a single set of playback values, so the fade permissions and duration
            // must match and the position must continue to within one frame.
            mergeable = newest.fadeInAllowed == position->fadeInAllowed &&
                        newest.fadeOutAllowed == position->fadeOutAllowed &&
                        newest.playbackDurationSeconds == position->second &&
                        std::fabs(static_cast<double>(newest.frames) / rate + newest.playbackPositionSeconds -
                                  playbackPosition) <= 1.0 / rate;
        }
        if (mergeable)
        {
            // Appending leaves the block's start and consumed count valid, even if part of it has
            // already been read.
            newest.samples.insert(newest.samples.end(), converted.samples.begin(), converted.samples.end());
            newest.frames += frames;
            newest.duration = {
                sizeof(OrvexRuntimeMediaTime), 0, static_cast<std::int64_t>(newest.frames), 1, rate, 0, 0};
            ReturnFreeSlotVectorLocked(input, std::move(converted.samples));
            input.pendingDiscontinuity = false;
            SaturatingAdd(input.submittedFrames, frames);
            ++input.acceptedBlocks;
            ++acceptedBlocks_;
            SaturatingAdd(submittedFrames_, frames);
            return input.meter;
        }
    }

    // The timeline has already advanced past this block, so the next one is placed after the gap
    // instead of in this block's place.
    if (input.queuedBlocks >= input.queueCapacity)
    {
        ++rejectedBlocks_;
        ++input.rejectedBlocks;
        ++overruns_;
        input.pendingDiscontinuity = true;
        throw AudioException("Audio input queue filled while a block was being prepared.", AudioErrorCode::QueueFull);
    }

    input.pendingDiscontinuity = false;
    SaturatingAdd(input.submittedFrames, frames);
    ++input.acceptedBlocks;
    ++acceptedBlocks_;
    SaturatingAdd(submittedFrames_, frames);
    // The slot is looked up anew because a timeline reset may have moved the head since the buffer
    // was borrowed.
    AudioQueuedInputBlock& slot = input.queue[(input.queueHead + input.queuedBlocks) % slots];
    slot.hasPlaybackPosition = position != nullptr;
    slot.playbackPositionSeconds = playbackPosition;
    slot.playbackDurationSeconds = position != nullptr ? position->second : 0.0;
    slot.fadeInAllowed = position != nullptr && position->fadeInAllowed;
    slot.fadeOutAllowed = position != nullptr && position->fadeOutAllowed;
    slot.samples.swap(converted.samples);
    slot.presentationTime = converted.presentationTime;
    slot.duration = converted.duration;
    slot.frames = frames;
    slot.consumedFrames = 0;
    slot.discontinuityFlags = flags;
    slot.graphStartFrame = start;
    slot.discontinuityReported = false;
    ++input.queuedBlocks;
    return input.meter;
}

// Maps the block to its starting graph frame in one of three ways: from the monotonic clock or
// relative to the current clock when there is no anchor, or as a continuation when there is one. A
// break first discards the anchor and the queued blocks. Flags found here are added to the
// caller's.
std::int64_t AudioMixer::ResolveInputBlockTimingLocked(AudioInputSnapshot& input,
                                                       const OrvexRuntimeAudioBlockView& block,
                                                       const OrvexRuntimeClockObservation& observation,
                                                       std::uint32_t& flags)
{
    const std::uint32_t rate = config_.sampleRate;
    if (!ObservationRunning(observation))
    {
        throw AudioException("Audio input timing requires a running master Audio clock observation.",
                             AudioErrorCode::InvalidState);
    }
    // Frame counts from 2^63 up would turn negative in the signed arithmetic below.
    if (block.frameCount >= (1ull << 63))
    {
        throw AudioException("Audio input block frame count exceeds the signed master-clock range.",
                             AudioErrorCode::InvalidArgument);
    }
    std::int64_t g = 0;
    if (!MediaTimeToFrames(observation.position, rate, g))
    {
        throw AudioException("Master Audio clock timebase cannot be converted to graph frames.",
                             AudioErrorCode::InvalidState);
    }
    const OrvexRuntimeMediaTime& time = block.presentationTime;
    std::int64_t ts = 0;
    // A block without a usable time counts as discontinuous, so it ends up without an anchor and
    // is placed relative to the clock. Its zero timestamp then only serves as the origin for the
    // source frames that follow.
    const bool usable = (time.flags & ORVEX_RUNTIME_MEDIA_TIME_FLAG_MISSING) == 0 && MediaTimeToFrames(time, rate, ts);
    if (!usable)
    {
        ts = 0;
    }
    bool monotonic = usable && (time.flags & ORVEX_RUNTIME_MEDIA_TIME_FLAG_PRESENTATION_CLOCK) != 0;
    const bool timeBreak = (time.flags & ORVEX_RUNTIME_MEDIA_TIME_FLAG_DISCONTINUITY) != 0;
    if (timeBreak)
    {
        flags |= kAudioDiscontinuityTimelineBreak;
    }
    const bool discontinuous = (flags & kAudioDiscontinuityBreakBits) != 0 || !usable || timeBreak;
    const auto frames = static_cast<std::int64_t>(block.frameCount);
    const std::uint32_t latency = block.targetLatencyFrames;

    bool reset = false;
    // Without an anchor there is no earlier timing to contradict, so only the block's own
    // discontinuity causes a reset.
    if (!input.timelineAnchored)
    {
        reset = discontinuous;
        if (reset && !usable)
        {
            flags |= kAudioDiscontinuityTimelineBreak;
        }
    }
    else if (monotonic != input.timelineMonotonic || latency != input.lastTargetLatencyFrames ||
             (input.sequenceValid && block.sequenceNumber <= input.lastSequenceNumber))
    {
        // Switching clock kind, changing the target latency, or a sequence number that repeats or
        // goes back means the old anchor no longer describes this stream.
        reset = true;
        flags |= kAudioDiscontinuityTimelineBreak;
    }
    else if (discontinuous)
    {
        reset = true;
        if (!usable)
        {
            flags |= kAudioDiscontinuityTimelineBreak;
        }
    }
    else if (std::fabs(static_cast<long double>(ts) - input.nextSourceFrame) > 2.0L * rate)
    {
        // A jump of more than two seconds from the expected source frame, 96000 frames at 48000
        // Hz, is treated as a new stream and not as drift.
        reset = true;
        flags |= kAudioDiscontinuityTimelineBreak;
    }
    if (reset)
    {
        // Queued blocks were placed on the old timeline and go with it. The input is unanchored
        // afterwards, so one of the two anchoring branches below runs.
        ClearQueuedInputBlocksLocked(input);
        ResetInputTimelineAndRuntimeLocked(input);
        SaturatingIncrement(input.discontinuityCount);
    }

    std::int64_t start = 0;
    std::int64_t source = ts;
    if (!input.timelineAnchored && monotonic)
    {
        std::int64_t h = 0;
        if (rate == 0 || observation.monotonicFrequency == 0 ||
            !RoundToInt64(static_cast<long double>(static_cast<std::uint64_t>(observation.monotonicTime)) * rate /
                              static_cast<std::uint64_t>(observation.monotonicFrequency),
                          h))
        {
            throw AudioException("Monotonic audio timing requires a valid master-clock QPC observation.",
                                 AudioErrorCode::InvalidState);
        }
        // The block's age on the monotonic clock is carried over to the graph clock, and the
        // latency is added. With the graph at 10000, a timestamp of 47520, a clock of 48000 and
        // latency 960, it starts at 10000 - 480 + 960 = 10480.
        const __int128 placed = static_cast<__int128>(g) + (static_cast<__int128>(ts) - h) + latency;
        if (placed > std::numeric_limits<std::int64_t>::max() || placed < std::numeric_limits<std::int64_t>::min())
        {
            throw AudioException("Monotonic audio timestamp mapping overflowed the master clock.",
                                 AudioErrorCode::InvalidArgument);
        }
        start = static_cast<std::int64_t>(placed);
    }
    else if (!input.timelineAnchored)
    {
        // Such timestamps have no known relation to the clock, so the first block simply starts
        // one target latency after the current graph frame.
        if (!CheckedAdd(g, latency, start))
        {
            throw AudioException("Relative audio timestamp mapping overflowed the master clock.",
                                 AudioErrorCode::InvalidArgument);
        }
        monotonic = false;
    }
    else
    {
        // The tolerance is half the latency but at least one quantum, and at most 70 ms. With a
        // 480-frame quantum and latency 1920 at 48000 Hz it is 960 frames; the ceiling there is
        // 3360.
        const std::int64_t threshold = std::min<std::int64_t>(
            std::max<std::int64_t>(config_.quantumFrames, latency / 2), CeilDiv(rate * 70ull, 1000));
        const __int128 drift = static_cast<__int128>(ts) - input.nextSourceFrame;
        // Beyond the tolerance, or after a lost block, the timestamp decides: a drift of 2000
        // frames starts the block 2000 frames later than expected and leaves a gap.
        if ((flags & kAudioDiscontinuityReplace) != 0 || drift > threshold || drift < -threshold)
        {
            const __int128 placed = static_cast<__int128>(input.nextGraphFrame) + drift;
            if (placed > std::numeric_limits<std::int64_t>::max() || placed < std::numeric_limits<std::int64_t>::min())
            {
                throw AudioException("Audio timestamp placement overflowed the master graph timeline.",
                                     AudioErrorCode::InvalidArgument);
            }
            start = static_cast<std::int64_t>(placed);
        }
        else
        {
            // Small drift is ignored and the block joins the previous one without a gap. The
            // source position also advances from the expected frame and not from the timestamp, so
            // slow drift adds up until it passes the tolerance and is corrected in one step.
            start = input.nextGraphFrame;
            source = input.nextSourceFrame;
        }
    }
    std::int64_t nextSource = 0;
    std::int64_t nextGraph = 0;
    if (!CheckedAdd(source, frames, nextSource) || !CheckedAdd(start, frames, nextGraph))
    {
        throw AudioException("Audio input block end timestamp overflowed the graph timeline.",
                             AudioErrorCode::InvalidArgument);
    }
    // The new anchor is stored only after both end frames are known to fit, so an overflow never
    // leaves a half-updated timeline.
    input.nextSourceFrame = nextSource;
    input.nextGraphFrame = nextGraph;
    input.timelineAnchored = true;
    input.timelineMonotonic = monotonic;
    input.sequenceValid = true;
    input.lastSequenceNumber = block.sequenceNumber;
    input.lastTargetLatencyFrames = latency;
    return start;
}

// Returns whether the given range has a discontinuity to report, and clears what it reports. Both
// sources are always handled: the mixer-wide flag and the oldest block of each input.
bool AudioMixer::ConsumePendingDiscontinuity(std::int64_t clockFrame, std::uint32_t frames)
{
    std::lock_guard lock(mutex_);
    bool result = pendingDiscontinuity_;
    pendingDiscontinuity_ = false;
    // Inputs are read behind the clock by the buffering amount. With the clock at 10000, 960
    // buffering frames and a 480-frame request, the range ends at 9520. Saturation keeps extreme
    // clock values from wrapping.
    const std::int64_t end = SaturatingAddSigned(
        SaturatingAddSigned(clockFrame,
                            -static_cast<std::int64_t>(std::min<std::uint64_t>(bufferingFrames_, kInt64Max))),
        frames);
    for (auto& [id, input] : inputs_)
    {
        if (input.queuedBlocks == 0)
        {
            continue;
        }
        AudioQueuedInputBlock& oldest = input.queue[input.queueHead % input.queue.size()];
        if (!oldest.discontinuityReported && oldest.discontinuityFlags != 0 &&
            SaturatingAddSigned(oldest.graphStartFrame, static_cast<std::int64_t>(oldest.consumedFrames)) < end)
        {
            // A block can stay at the head over several calls, and this mark makes it count once.
            oldest.discontinuityReported = true;
            result = true;
        }
    }
    return result;
}

// Gives the monotonic time at which the next quantum is due, in nanoseconds. It returns false and
// leaves `time` untouched when the mixer is stopped or the last clock cannot be converted.
bool AudioMixer::TryGetPresentationTime(OrvexRuntimeMediaTime& time) const
{
    std::lock_guard lock(mutex_);
    if (!running_)
    {
        return false;
    }
    const OrvexRuntimeClockObservation& clock = lastQuantumClock_;
    const OrvexRuntimeMediaTime& position = clock.position;
    if (clock.monotonicFrequency == 0 || position.size != sizeof(OrvexRuntimeMediaTime) ||
        position.timebaseNumerator == 0 || position.timebaseDenominator == 0 || config_.sampleRate == 0)
    {
        return false;
    }
    std::int64_t p = 0;
    std::int64_t q = 0;
    if (!RoundToInt64(static_cast<long double>(position.value) * position.timebaseNumerator * 1e9L /
                          position.timebaseDenominator,
                      p) ||
        !RoundToInt64(static_cast<long double>(nextQuantumStartFrame_) * 1e9L / config_.sampleRate, q))
    {
        return false;
    }
    // The distance from the clock position to the next quantum is added to the monotonic time of
    // that observation. At 5.00 s monotonic with the position at 1.00 s and the next quantum at
    // 1.02 s, the result is 5.02 s.
    const long double result = static_cast<long double>(clock.monotonicTime) * 1e9L / clock.monotonicFrequency + q - p;
    std::int64_t value = 0;
    if (!RoundToInt64(result, value))
    {
        return false;
    }
    time = {
        sizeof(OrvexRuntimeMediaTime), 0, value, 1, 1000000000u, ORVEX_RUNTIME_MEDIA_TIME_FLAG_PRESENTATION_CLOCK, 0};
    return true;
}

// Answers in the input's own source time, using the mapping left by the last placed block. It
// fails until a block has anchored the timeline, and again after a reset until the next one does.
bool AudioMixer::TryGetInputPresentationTime(const std::wstring& id, OrvexRuntimeMediaTime& time) const
{
    std::lock_guard lock(mutex_);
    if (!running_)
    {
        return false;
    }
    const auto found = inputs_.find(id);
    if (found == inputs_.end() || !found->second.timelineAnchored)
    {
        return false;
    }
    const AudioInputSnapshot& input = found->second;
    // The next expected source and graph frames mark the same instant, so the quantum start is
    // carried across by their difference. With source 50000, graph 12000 and the next quantum at
    // 10080, the result is 48080.
    const __int128 value = static_cast<__int128>(input.nextSourceFrame) + nextQuantumStartFrame_ - input.nextGraphFrame;
    if (value > kInt64Max || value < kInt64Min)
    {
        return false;
    }
    // The value counts frames at the graph rate. The clock flag is set only for a monotonic
    // timeline; otherwise the time has meaning only within the input's own stream.
    time = {sizeof(OrvexRuntimeMediaTime),
            0,
            static_cast<std::int64_t>(value),
            1,
            config_.sampleRate,
            input.timelineMonotonic ? ORVEX_RUNTIME_MEDIA_TIME_FLAG_PRESENTATION_CLOCK : 0u,
            0};
    return true;
}

} // namespace Orvex::Native::Audio
