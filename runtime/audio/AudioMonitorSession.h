#pragma once

#include "runtime/audio/AudioGraphRecords.h"

#include <memory>
#include <string>

// Plays monitor mixes on output devices: the ALSA PCMs the endpoint catalog lists, or
// ALSA's default PCM for "default". Device trouble never throws; it ends in the
// channel's status and counters, which the monitor snapshots report.
namespace Orvex::Native::Audio
{

class IAudioMonitorSession
{
public:
    virtual ~IAudioMonitorSession() = default;
    virtual void Start(const AudioGraphConfig& config) = 0;
    virtual void ConfigureDefaultOutputDevice(std::wstring endpointId) = 0;
    virtual void ConfigureSystemAudioDucking(bool enabled) = 0;
    virtual void ConfigureChannel(std::uint32_t index, std::wstring endpointId, bool enabled, float gain) = 0;
    // Mix thread: never blocks, never throws for device trouble.
    virtual void SubmitQuantum(const AudioMixQuantum& quantum) = 0;
    virtual void ShutdownOnAudioThread() = 0;
    virtual void Stop() noexcept = 0;
    virtual void ApplyOutputState(AudioMonitorSnapshots& monitors) const = 0;
};

std::unique_ptr<IAudioMonitorSession> CreatePlatformAudioMonitorSession();

} // namespace Orvex::Native::Audio
