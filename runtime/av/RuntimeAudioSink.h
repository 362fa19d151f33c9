#pragma once

#include "orvex/runtime/media_records.h"

#include <cstdint>
#include <string>

namespace Orvex::Native::Runtime::Av
{

// Where played media sits when one of its audio blocks is delivered: the position of
// the block's first frame and the media's duration, in seconds. Both values must be
// finite and not negative, or the audio graph refuses the block. The two permissions
// say whether the mix may fade the media in at its start and out at its end.
struct AudioPlaybackPosition
{
    double first = 0.0;
    double second = 0.0;
    bool fadeInAllowed = false;
    bool fadeOutAllowed = false;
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

namespace Orvex::Native::Guest
{

// Where a participant stands in a guest session; 6 is also the stage of a default
// guest audio route.
enum class GuestParticipantStage : std::uint32_t
{
    Waiting = 1,
    Joined = 2,
    Backstage = 3,
    OnScreen = 4,
    Removed = 5,
    Disconnected = 6,
};

// Where a guest stream delivers audio: each block carries the participant's stage and
// flags, which decide the bus the guest is heard on.
class IGuestAudioSink
{
public:
    virtual ~IGuestAudioSink() = default;
    virtual OrvexRuntimeQueueAdmission SubmitGuestAudioBlock(const OrvexRuntimeAudioBlockView& block,
                                                             GuestParticipantStage stage, bool audioEnabled,
                                                             bool coordinated) = 0;
    // Never throws.
    virtual void UpdateGuestAudioState(GuestParticipantStage stage, bool audioEnabled, bool coordinated) = 0;
};

} // namespace Orvex::Native::Guest
