#pragma once

#include "orvex/runtime/media_records.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Orvex::Native::Audio
{

// One block read from an output tap of the mix graph: interleaved 32-bit float
// samples (frameCount x channels values) placed on the graph timeline by the media
// time of its first frame. The fields between the identifier and the samples travel
// together when a block is passed on.
struct AudioOutputTapBlock
{
    std::wstring tapId;
    std::uint32_t busId = 0;
    OrvexRuntimeAudioFormatDescriptor format{};
    OrvexRuntimeMediaTime mediaTime{};
    OrvexRuntimeMediaTime duration{};
    std::uint64_t frameCount = 0;
    std::uint64_t sequence = 0;
    std::vector<float> samples;
};

} // namespace Orvex::Native::Audio
