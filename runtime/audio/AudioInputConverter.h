#pragma once

#include "runtime/audio/AudioFormat.h"

#include <memory>
#include <vector>

// Turns the blocks of one input stream, in any supported format, into interleaved
// float samples in the graph format: it keeps one resampler for the stream, notices
// format changes and breaks, shifts the presentation time by the resampler's delay
// and rescales the producer's target latency to the graph rate.
namespace Orvex::Native::Audio
{

struct AudioInputConversion
{
    std::vector<float> samples;
    OrvexRuntimeAudioFormatDescriptor format{};
    OrvexRuntimeMediaTime presentationTime{};
    OrvexRuntimeMediaTime duration{};
    std::uint64_t frames = 0;
    std::uint64_t sequenceNumber = 0;
    std::uint32_t discontinuityFlags = 0;
    std::uint32_t targetLatencyFrames = 0;
};

class AudioInputConverter
{
public:
    // Throws code 3 unless `target` is a supported float32-interleaved format. An empty
    // factory is accepted: only blocks that need a resampler then fail.
    AudioInputConverter(OrvexRuntimeAudioFormatDescriptor target, std::shared_ptr<IAudioInputResamplerFactory> factory);
    ~AudioInputConverter();
    AudioInputConverter(const AudioInputConverter&) = delete;
    AudioInputConverter& operator=(const AudioInputConverter&) = delete;

    // Serialised per converter; `output` lends its storage to the result.
    AudioInputConversion Convert(const OrvexRuntimeAudioBlockView& block, std::vector<float> output);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace Orvex::Native::Audio
