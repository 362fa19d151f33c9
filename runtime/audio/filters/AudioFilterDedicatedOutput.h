#pragma once

#include "orvex/runtime/media_records.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

// The senders a dedicated-output audio filter feeds with its chain's audio (NDI
// outputs of one input or bus). The graph only holds the factory the session gives
// it; the senders themselves live outside the audio area.
namespace Orvex::Native::Audio
{

struct AudioFilterDedicatedOutputConfig
{
    std::wstring nodeId;
    std::wstring ndiName;
    std::wstring ndiGroups;
    std::uint32_t sampleRate = 0;
    std::uint32_t channelCount = 0;
    std::uint32_t maxFramesPerBlock = 0;
};

class IAudioFilterDedicatedOutput
{
public:
    virtual ~IAudioFilterDedicatedOutput() = default;
    // Mix thread: hands over one block (the filtered samples, laid out as `block`
    // describes). False when the sender refused it; the audio is never changed.
    virtual bool Submit(const OrvexRuntimeAudioBlockView& block, std::span<const float> samples) = 0;
};

class IAudioFilterDedicatedOutputFactory
{
public:
    virtual ~IAudioFilterDedicatedOutputFactory() = default;
    // An empty result is a failure; an implementation may also throw AudioException.
    virtual std::shared_ptr<IAudioFilterDedicatedOutput>
    CreateDedicatedNdiOutput(const AudioFilterDedicatedOutputConfig& config) = 0;
};

} // namespace Orvex::Native::Audio
