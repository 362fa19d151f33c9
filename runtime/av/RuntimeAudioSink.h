#pragma once

#include "orvex/runtime/media_records.h"

#include <cstdint>
#include <string>

namespace Orvex::Native::Runtime::Av
{

// Where played media sits when one of its audio blocks is delivered. Both values must
// be finite and not negative, or the audio graph refuses the block.
struct AudioPlaybackPosition
{
    double first = 0.0;
    double second = 0.0;
};

// Where a producer delivers audio; answers with the sink queue's admission.
class IRuntimeAudioSink
{
public:
    virtual ~IRuntimeAudioSink() = default;
    virtual OrvexRuntimeQueueAdmission SubmitAudioBlock(const OrvexRuntimeAudioBlockView& block,
                                                        const AudioPlaybackPosition* position) = 0;
};

// Names the physical device an audio capture comes from; answers the sink's physical
// input state, which tells the capture whether another input already holds the device.
class IRuntimeAudioCaptureIdentitySink
{
public:
    virtual ~IRuntimeAudioCaptureIdentitySink() = default;
    virtual std::uint32_t SetPhysicalAudioInputId(std::wstring id) = 0;
};

} // namespace Orvex::Native::Runtime::Av
