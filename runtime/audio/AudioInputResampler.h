#pragma once

#include "orvex/runtime/media_records.h"

#include <cstdint>
#include <memory>
#include <vector>

// How the mix graph converts provider audio it cannot take as it is: a factory makes
// one converter per source format, and the converter keeps its state between the
// blocks of one stream.
namespace Orvex::Native::Audio
{

struct AudioResamplerOutput
{
    // Interleaved in the target format; may reuse the vector lent to Convert.
    std::vector<float> samples;
    // Frames in `samples`.
    std::uint64_t frames = 0;
    // What the converter held back before this block, in nanoseconds.
    std::int64_t delayNanoseconds = 0;
};

class IAudioInputResamplerBackend
{
public:
    virtual ~IAudioInputResamplerBackend() = default;
    // Throws AudioException on failure. `output` lends its storage.
    virtual AudioResamplerOutput Convert(const OrvexRuntimeAudioBlockView& block, std::vector<float> output) = 0;
};

class IAudioInputResamplerFactory
{
public:
    virtual ~IAudioInputResamplerFactory() = default;
    // Throws AudioException when no converter can be made.
    virtual std::unique_ptr<IAudioInputResamplerBackend> Create(const OrvexRuntimeAudioFormatDescriptor& source,
                                                                 const OrvexRuntimeAudioFormatDescriptor& target) = 0;
};

} // namespace Orvex::Native::Audio
