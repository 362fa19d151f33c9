#pragma once

#include "orvex/runtime/media_records.h"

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

// Names the physical device an audio capture comes from.
class IRuntimeAudioCaptureIdentitySink
{
public:
    virtual ~IRuntimeAudioCaptureIdentitySink() = default;
    virtual void SetPhysicalAudioInputId(std::wstring id) = 0;
};

} // namespace Orvex::Native::Runtime::Av
