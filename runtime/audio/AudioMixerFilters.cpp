/*
 * Swaps filter chains on inputs and buses while the graph runs, and applies those chains to the
 * audio of a quantum. A change that needs new filter state is handled in two stages: the current
 * setup is copied under mutex_, the new state is prepared with the lock released, and the result
 * is installed under a second lock if format and filter revision still match. Changes that the
 * processor can take in place skip the preparation and keep the running state. The run methods
 * work on the installed chain and state with the lock already held, write into a scratch buffer
 * and swap it in when processing succeeds.
 */
#include "runtime/audio/AudioMixer.h"

#include "runtime/audio/filters/AudioFilterProcessor.h"

#include <algorithm>
#include <span>

namespace Orvex::Native::Audio
{
namespace
{

bool IsFloatFormat(std::uint32_t format) noexcept
{
    return format == ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_INTERLEAVED ||
           format == ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_PLANAR;
}

[[noreturn]] void Throw(const char* message, AudioErrorCode code)
{
    throw AudioException(message, code);
}

// What a preparation outside the lock works from, and what it must find unchanged.
struct PreparationSnapshot
{
    std::uint32_t sampleRate = 0;
    std::uint32_t channels = 0;
    std::uint32_t quantumFrames = 0;
    // Holding a shared pointer keeps the factory alive while preparation runs without the lock,
    // even if the configuration lets go of it meanwhile.
    std::shared_ptr<IAudioFilterDedicatedOutputFactory> factory;
    AudioFilterChain previousChain;
    AudioFilterRuntimeStates previousStates;
    // Compared again after preparation. A different number means another call changed the chain in
    // the meantime.
    std::uint64_t revision = 0;
};

} // namespace

void AudioMixer::ConfigureInputFilters(const std::wstring& inputId, AudioFilterChain chain)
{
    const AudioFilterProcessor processor;
    // Validation needs no mixer state, so a bad chain is refused before the lock is taken.
    processor.ValidateChain(chain);
    PreparationSnapshot snapshot;
    {
        std::unique_lock lock(mutex_);
        if (!running_)
        {
            Throw("Audio input filters require a running graph.", AudioErrorCode::InvalidState);
        }
        const auto found = inputs_.find(inputId);
        if (found == inputs_.end())
        {
            Throw("Audio filter configuration referenced an unknown input.", AudioErrorCode::InvalidArgument);
        }
        AudioInputSnapshot& input = found->second;
        // An identical chain returns without raising the revision, so it does not spoil a
        // preparation that another caller has in progress.
        if (processor.SameChainConfiguration(input.filters, chain))
        {
            return;
        }
        if (processor.CanUpdateParametersInPlace(input.filters, chain))
        {
            // Only read-afresh parameters changed: the states carry on with the new nodes.
            input.filters.swap(chain);
            // The in-place path raises the revision too, so a slower preparation begun from the
            // old parameters fails its check and cannot overwrite these.
            ++input.filterRevision;
            CommitLocked();
            lock.unlock();
            return;
        }
        // An empty chain is let through on any sample format, so filters can always be removed.
        if (!chain.empty() && !IsFloatFormat(config_.sampleFormat))
        {
            Throw("Audio filter execution requires a float32 graph format.", AudioErrorCode::UnsupportedFormat);
        }
        snapshot = PreparationSnapshot{
            config_.sampleRate, config_.channelCount, config_.quantumFrames, config_.dedicatedOutputFactory,
            input.filters,      input.filterStates,   input.filterRevision};
    }

    // The mutex is not held during this step, so the mix and other control calls are not kept
    // waiting while state is built.
    AudioFilterRuntimeStates states;
    processor.PrepareRuntimeState(chain, snapshot.sampleRate, snapshot.channels, snapshot.quantumFrames,
                                  snapshot.factory, snapshot.previousChain, snapshot.previousStates, states);

    std::unique_lock lock(mutex_);
    if (!running_ || config_.sampleRate != snapshot.sampleRate || config_.channelCount != snapshot.channels ||
        config_.quantumFrames != snapshot.quantumFrames)
    {
        Throw("Audio graph changed while input filters were being prepared.", AudioErrorCode::InvalidState);
    }
    // The input has to be looked up again, because it may have been removed while the lock was
    // released and the earlier reference would then dangle.
    const auto found = inputs_.find(inputId);
    if (found == inputs_.end())
    {
        Throw("Audio input was removed while filters were being prepared.", AudioErrorCode::InvalidState);
    }
    AudioInputSnapshot& input = found->second;
    // If the copy was taken at revision 4 and another call has since moved it to 5, this call
    // throws and its prepared states are discarded.
    if (input.filterRevision != snapshot.revision)
    {
        Throw("Audio input filters changed while a new chain was being prepared.", AudioErrorCode::InvalidState);
    }
    // Checked before anything is installed, because the regrouping below throws when two inputs on
    // one device have filters. By then the new chain would already be in place.
    if (!chain.empty() && !input.physicalInputId.empty())
    {
        for (const auto& [otherId, other] : inputs_)
        {
            if (otherId != inputId && other.physicalInputId == input.physicalInputId && !other.filters.empty())
            {
                Throw("Only one channel can own audio filters for a shared audio device.",
                      AudioErrorCode::InvalidState);
            }
        }
    }
    // Must be read before the swap, after which the local holds the replaced states.
    input.filterLatencyFrames = AudioFilterProcessor::MaxLatencyFrames(states);
    // The replaced chain and states go to the locals, released after the lock.
    input.filterStates.swap(states);
    input.filters.swap(chain);
    input.hasFilters = !input.filters.empty();
    // Both flags describe the outgoing chain. RunInputFiltersLocked sets them again from the new
    // chain's results.
    input.echoReferenceMissing = false;
    input.echoCleanupFailed = false;
    ++input.filterRevision;
    RebuildPhysicalInputGroupsLocked();
    // Counting afresh stays right when one chain replaces another, where a simple increment would
    // count the input twice.
    filterStats_.filteredInputCount = static_cast<std::uint64_t>(
        std::count_if(inputs_.begin(), inputs_.end(), [](const auto& entry) { return entry.second.hasFilters; }));
    RebuildSyncDelayBuffersLocked();
    CommitLocked();
    lock.unlock();
}

// Follows the same two stages as ConfigureInputFilters. Buses are a fixed set, so the second lock
// has no removed target to look for, and there is no device ownership to check.
void AudioMixer::ConfigureBusFilters(AudioBusId bus, AudioFilterChain chain)
{
    const AudioFilterProcessor processor;
    processor.ValidateChain(chain);
    PreparationSnapshot snapshot;
    {
        std::unique_lock lock(mutex_);
        if (!running_)
        {
            Throw("Audio bus filters require a running graph.", AudioErrorCode::InvalidState);
        }
        if (!chain.empty() && !IsFloatFormat(config_.sampleFormat))
        {
            Throw("Audio filter execution requires a float32 graph format.", AudioErrorCode::UnsupportedFormat);
        }
        // Has to come before the first use of the id as an index into the bus arrays.
        if (bus >= kAudioBusCount)
        {
            Throw("Audio bus id is outside the authoritative bus range.", AudioErrorCode::InvalidArgument);
        }
        if (processor.SameChainConfiguration(busFilters_[bus], chain))
        {
            return;
        }
        if (processor.CanUpdateParametersInPlace(busFilters_[bus], chain))
        {
            busFilters_[bus].swap(chain);
            ++busFilterRevision_[bus];
            CommitLocked();
            lock.unlock();
            return;
        }
        snapshot = PreparationSnapshot{
            config_.sampleRate, config_.channelCount,  config_.quantumFrames,  config_.dedicatedOutputFactory,
            busFilters_[bus],   busFilterStates_[bus], busFilterRevision_[bus]};
    }

    AudioFilterRuntimeStates states;
    processor.PrepareRuntimeState(chain, snapshot.sampleRate, snapshot.channels, snapshot.quantumFrames,
                                  snapshot.factory, snapshot.previousChain, snapshot.previousStates, states);

    std::unique_lock lock(mutex_);
    if (!running_ || config_.sampleRate != snapshot.sampleRate || config_.channelCount != snapshot.channels ||
        config_.quantumFrames != snapshot.quantumFrames)
    {
        Throw("Audio graph changed while bus filters were being prepared.", AudioErrorCode::InvalidState);
    }
    if (busFilterRevision_[bus] != snapshot.revision)
    {
        Throw("Audio bus filters changed while a new chain was being prepared.", AudioErrorCode::InvalidState);
    }
    busFilterLatency_[bus] = AudioFilterProcessor::MaxLatencyFrames(states);
    busFilterStates_[bus].swap(states);
    busFilters_[bus].swap(chain);
    // Sizes the scratch buffer for one quantum, such as 960 floats for 480 frames of two channels,
    // so that it is ready when the bus is next processed.
    busScratch_[bus].assign(static_cast<std::size_t>(config_.quantumFrames) * config_.channelCount, 0.0f);
    ++busFilterRevision_[bus];
    filterStats_.filteredBusCount = static_cast<std::uint64_t>(
        std::count_if(busFilters_.begin(), busFilters_.end(), [](const AudioFilterChain& c) { return !c.empty(); }));
    CommitLocked();
    lock.unlock();
}

std::uint32_t AudioMixer::BusFilterLatencyFrames(AudioBusId bus) const
{
    if (bus >= kAudioBusCount)
    {
        Throw("Audio bus id is outside the authoritative bus range.", AudioErrorCode::InvalidArgument);
    }
    std::lock_guard lock(mutex_);
    return busFilterLatency_[bus];
}

void AudioMixer::ClearBusFiltersLocked() noexcept
{
    // An empty chain makes RunBusFiltersLocked return at once, and the latency goes back to 0 with
    // it.
    for (std::uint32_t b = 0; b < kAudioBusCount; ++b)
    {
        busFilters_[b].clear();
        busFilterStates_[b].clear();
        busFilterLatency_[b] = 0;
    }
}

// Filters the audio already pulled for this input. The chain reads pulledQuantum and writes to
// filterScratch, so the unfiltered audio is still intact if processing fails.
void AudioMixer::RunInputFiltersLocked(AudioInputSnapshot& input, const AudioMixQuantum& quantum)
{
    if (input.filters.empty())
    {
        return;
    }
    const AudioFilterProcessor processor;
    try
    {
        const AudioFilterProcessResult result = processor.Process(
            input.filters, MakeMixBlockView(input.pulledQuantum, quantum), input.filterScratch, input.filterStates,
            std::span<const AudioFilterSidechainBlock>(sidechainRegistry_), input.id);
        filterStats_.filterWarnings += result.warningCount;
        // The state revision moves when one of these flags changes, not on each quantum in which a
        // problem persists.
        if (result.echoReferenceMissing != input.echoReferenceMissing ||
            result.echoCleanupFailed != input.echoCleanupFailed)
        {
            input.echoReferenceMissing = result.echoReferenceMissing;
            input.echoCleanupFailed = result.echoCleanupFailed;
            AdvanceStateRevisionLocked();
        }
        if (result.processed)
        {
            // Swapping avoids a copy and leaves the old buffer as scratch for the next quantum.
            input.pulledQuantum.swap(input.filterScratch);
            // The chain also runs when nothing was pulled, but such a quantum is left out of the
            // block, frame and filter totals.
            if (input.lastPulledFrames != 0)
            {
                ++filterStats_.processedBlocks;
                filterStats_.processedFrames += input.lastPulledFrames;
                filterStats_.appliedFilters += result.appliedFilterCount;
            }
        }
    }
    catch (const std::exception&)
    {
        // The input stays audible unfiltered; the warning counts the failure.
        ++filterStats_.filterWarnings;
    }
}

void AudioMixer::RunBusFiltersLocked(AudioBusId bus, std::vector<float>& buffer, const AudioMixQuantum& quantum)
{
    if (busFilters_[bus].empty())
    {
        return;
    }
    const AudioFilterProcessor processor;
    try
    {
        const AudioFilterProcessResult result = processor.Process(
            busFilters_[bus], MakeMixBlockView(buffer, quantum), busScratch_[bus], busFilterStates_[bus],
            std::span<const AudioFilterSidechainBlock>(sidechainRegistry_), std::wstring_view());
        filterStats_.filterWarnings += result.warningCount;
        if (result.processed)
        {
            // Until this swap the caller's buffer holds the unfiltered mix, so a chain that
            // reports nothing processed leaves the bus sound as it was.
            buffer.swap(busScratch_[bus]);
            ++filterStats_.processedBlocks;
            filterStats_.processedFrames += quantum.frameCount;
            filterStats_.appliedFilters += result.appliedFilterCount;
        }
    }
    catch (const std::exception&)
    {
        // A failing chain does not stop the mix: the exception ends here, the buffer has not been
        // swapped, and the failure shows up as a warning.
        ++filterStats_.filterWarnings;
    }
}

} // namespace Orvex::Native::Audio
