#pragma once

#include "runtime/audio/AudioGraphRecords.h"
#include "runtime/audio/filters/AudioFilterRecords.h"

#include <cstddef>
#include <cstdint>
#include <span>

// The built-in signal kernels of the filter chain. Each works in place on the chain's
// scratch, reads its parameters from the node on every block (so a parameter swapped
// in place takes effect on the next block) and keeps its memories in the state.
namespace Orvex::Native::Audio::FilterKernels
{

// Where the block driver keeps the samples: sample (frame, channel) of the scratch.
struct ScratchLayout
{
    float* samples = nullptr;
    std::uint32_t channels = 0;
    std::uint64_t frames = 0;
    std::uint32_t sampleRate = 0;
    bool planar = false;

    // Strides instead of a branch per sample: planar frames are adjacent, interleaved
    // channels are.
    std::uint64_t frameStride = 0;
    std::uint64_t channelStride = 0;

    ScratchLayout(float* samples_, std::uint32_t channels_, std::uint64_t frames_, std::uint32_t sampleRate_,
                  bool planar_) noexcept
        : samples(samples_), channels(channels_), frames(frames_), sampleRate(sampleRate_), planar(planar_),
          frameStride(planar_ ? 1 : channels_), channelStride(planar_ ? frames_ : 1)
    {
    }

    float& At(std::uint64_t frame, std::uint32_t channel) const noexcept
    {
        return samples[frame * frameStride + channel * channelStride];
    }
};

// The first parameter of that name; throws when it is missing or of another kind.
double NumberParameter(const AudioFilterNodeConfig& node, std::wstring_view name);
const std::wstring& TextParameter(const AudioFilterNodeConfig& node, std::wstring_view name);
bool BooleanParameter(const AudioFilterNodeConfig& node, std::wstring_view name);

void Compressor(const AudioFilterNodeConfig& node, const ScratchLayout& scratch, AudioFilterRuntimeState& state,
                std::span<const AudioFilterSidechainBlock> sidechains);
// `inputGain` is a gain filter just before the limiter, applied as the limiter reads
// each sample (with the same float product and the same clearing of an overflow) so
// the block is walked once for both.
void Limiter(const AudioFilterNodeConfig& node, const ScratchLayout& scratch, AudioFilterRuntimeState& state,
             float inputGain = 1.0f);
void NoiseGate(const AudioFilterNodeConfig& node, const ScratchLayout& scratch, AudioFilterRuntimeState& state);
// The expander and the upward compressor share one per-channel gain computer.
void Expander(const AudioFilterNodeConfig& node, const ScratchLayout& scratch, AudioFilterRuntimeState& state,
              bool upward);
void ThreeBandEq(const AudioFilterNodeConfig& node, const ScratchLayout& scratch, AudioFilterRuntimeState& state);
void NoiseSuppression(const AudioFilterNodeConfig& node, const ScratchLayout& scratch, AudioFilterRuntimeState& state);

} // namespace Orvex::Native::Audio::FilterKernels
