#pragma once

#include "orvex/runtime/media_records.h"
#include "runtime/audio/AudioGraphRecords.h"
#include "runtime/audio/filters/AudioFilterRecords.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

// Checks, prepares and runs audio filter chains. Holds nothing itself: every caller
// (the mixer for inputs and buses, other audio processors) brings its own chain,
// states and scratch. Failures are AudioException.
namespace Orvex::Native::Audio
{

class AudioFilterProcessor
{
public:
    // Throws at the first fault; an empty chain is valid.
    void ValidateChain(const AudioFilterChain& chain) const;
    bool SameChainConfiguration(const AudioFilterChain& a, const AudioFilterChain& b) const noexcept;
    // True when `next` may replace `current` by swapping the nodes while every runtime
    // state (and the runtime objects it holds) stays.
    bool CanUpdateParametersInPlace(const AudioFilterChain& current, const AudioFilterChain& next) const noexcept;

    // Builds one state per node of `chain` for the format; `maxFrames` is the largest
    // block that will ever be processed. The second form takes over the fitting
    // states of the chain being replaced (parallel to `previousChain`).
    void PrepareRuntimeState(const AudioFilterChain& chain, std::uint32_t sampleRate, std::uint32_t channels,
                             std::uint32_t maxFrames,
                             const std::shared_ptr<IAudioFilterDedicatedOutputFactory>& dedicatedOutputFactory,
                             AudioFilterRuntimeStates& states) const;
    void PrepareRuntimeState(const AudioFilterChain& chain, std::uint32_t sampleRate, std::uint32_t channels,
                             std::uint32_t maxFrames,
                             const std::shared_ptr<IAudioFilterDedicatedOutputFactory>& dedicatedOutputFactory,
                             const AudioFilterChain& previousChain, const AudioFilterRuntimeStates& previousStates,
                             AudioFilterRuntimeStates& states) const;
    // The chain's delay in frames, capped at the 32-bit range.
    static std::uint32_t MaxLatencyFrames(const AudioFilterRuntimeStates& states) noexcept;

    // Runs the enabled nodes over a copy of `block` in `scratch`; allocates nothing.
    // `ownerId` names the input being processed (empty for buses): its own audio is
    // never its echo reference.
    AudioFilterProcessResult Process(const AudioFilterChain& chain, const OrvexRuntimeAudioBlockView& block,
                                     std::vector<float>& scratch, AudioFilterRuntimeStates& states,
                                     std::span<const AudioFilterSidechainBlock> sidechainBlocks,
                                     std::wstring_view ownerId) const;
};

bool SameAudioFilterParameterValue(const AudioFilterParameterValue& a, const AudioFilterParameterValue& b) noexcept;
bool SameAudioFilterNode(const AudioFilterNodeConfig& a, const AudioFilterNodeConfig& b) noexcept;

} // namespace Orvex::Native::Audio
