#pragma once

// The levelling of the studio's return audio before it reaches a remote guest: a gain
// followed by a true-peak limiter at -1 dB, over 48 kHz stereo blocks of at most 960
// frames. The chain is prepared once and the output lands in a scratch buffer that is
// swapped into the block, so levelling a block allocates nothing. The limiter keeps its
// gain reduction from block to block: one processor serves one guest's stream.

#include "runtime/audio/AudioGraphRecords.h"
#include "runtime/audio/filters/AudioFilterProcessor.h"

#include <vector>

namespace Orvex::Native::Runtime::Guest
{

class GuestReturnAudioProcessor
{
public:
    static constexpr std::uint32_t kSampleRate = 48000;
    static constexpr std::uint32_t kChannels = 2;
    static constexpr std::uint32_t kMaxFrames = 960;
    static constexpr double kMaxGainDb = 20.0;

    GuestReturnAudioProcessor();

    // Levels `block` in place; false (the block untouched) for a gain that is not finite
    // or outside -20..20 dB, a block that is not 48 kHz stereo of 1..960 frames with
    // frames x 2 samples, or a chain that did not process it.
    bool Process(Audio::AudioOutputTapBlock& block, double gainDb);

private:
    Audio::AudioFilterProcessor processor_;
    Audio::AudioFilterChain chain_;
    Audio::AudioFilterRuntimeStates states_;
    std::vector<float> scratch_;
};

} // namespace Orvex::Native::Runtime::Guest
