/*
 * Keeps the monitor settings of an audio graph in memory and reports them back through snapshots,
 * without making sound. Start resets the settings and opens the session to the Configure calls,
 * which throw while it is stopped. One mutex covers the settings and the running flag, so control
 * calls and ApplyOutputState may come from different threads.
 */
#include "runtime/audio/AudioMonitorSession.h"

#include <array>
#include <atomic>
#include <cmath>
#include <mutex>

namespace Orvex::Native::Audio
{

namespace
{

struct ChannelState
{
    std::wstring endpointId = L"default";
    bool enabled = false;
    float gain = 1.0f;
    // Moves, together with configured, when ducking changes on an enabled channel;
    // ConfigureChannel leaves both alone.
    std::uint64_t configurationChanges = 0;
    bool configured = false;
};

// Records what the graph asks of its outputs; it opens no device, so every channel
// stays inactive and renders nothing.
class RecordingAudioMonitorSession final : public IAudioMonitorSession
{
public:
    ~RecordingAudioMonitorSession() override { Stop(); }

    void Start(const AudioGraphConfig& config) override
    {
        // This check and the format check come before the lock and before any write, so a refused
        // config leaves the session as it was.
        ValidateAudioGraphConfig(config);
        if (config.sampleFormat != ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_INTERLEAVED)
        {
            throw AudioException("Audio monitoring requires the authoritative float32-interleaved mix format.",
                                 AudioErrorCode::UnsupportedFormat);
        }
        std::lock_guard lock(mutex_);
        if (running_)
        {
            throw AudioException("Audio monitor session is already running.", AudioErrorCode::InvalidState);
        }
        // A Start after Stop begins from defaults: earlier endpoints, gains and change counts are
        // dropped.
        channels_ = {};
        defaultDevice_ = L"default";
        ducking_ = true;
        running_ = true;
    }

    void ConfigureDefaultOutputDevice(std::wstring endpointId) override
    {
        if (endpointId.empty())
        {
            throw AudioException("Default audio monitor output requires an endpoint id.",
                                 AudioErrorCode::InvalidArgument);
        }
        std::lock_guard lock(mutex_);
        RequireRunning();
        defaultDevice_ = std::move(endpointId);
    }

    void ConfigureSystemAudioDucking(bool enabled) override
    {
        std::lock_guard lock(mutex_);
        RequireRunning();
        // ducking_ starts as true, so a first call with true counts nothing, while false and then
        // true adds two changes to each enabled channel.
        if (enabled == ducking_)
        {
            return;
        }
        ducking_ = enabled;
        for (ChannelState& channel : channels_)
        {
            if (channel.enabled)
            {
                ++channel.configurationChanges;
                channel.configured = true;
            }
        }
    }

    void ConfigureChannel(std::uint32_t index, std::wstring endpointId, bool enabled, float gain) override
    {
        // NaN compares false against both bounds, so isfinite is what refuses it. The index is
        // checked here because channels_[index] does no check of its own.
        if (index >= kAudioMonitorCount || endpointId.empty() || !std::isfinite(gain) || gain < 0.0f || gain > 1.0f)
        {
            throw AudioException("Audio monitor output configuration is invalid.", AudioErrorCode::InvalidArgument);
        }
        std::lock_guard lock(mutex_);
        RequireRunning();
        ChannelState& channel = channels_[index];
        channel.endpointId = std::move(endpointId);
        channel.enabled = enabled;
        channel.gain = gain;
    }

    void SubmitQuantum(const AudioMixQuantum&) override {}
    void ShutdownOnAudioThread() override {}

    void Stop() noexcept override
    {
        std::lock_guard lock(mutex_);
        // Only the flag drops, so ApplyOutputState goes on reporting the last counts until the
        // next Start.
        running_ = false;
    }

    void ApplyOutputState(AudioMonitorSnapshots& monitors) const override
    {
        std::lock_guard lock(mutex_);
        for (std::uint32_t m = 0; m < kAudioMonitorCount; ++m)
        {
            // Three fields are written; the rest of each snapshot keeps what the caller had in it.
            monitors[m].outputRunning = false;
            monitors[m].outputConfigured = channels_[m].configured;
            monitors[m].outputConfigurationChanges = channels_[m].configurationChanges;
        }
    }

private:
    // Callers hold mutex_, because running_ is a plain bool.
    void RequireRunning() const
    {
        if (!running_)
        {
            throw AudioException("Audio monitor output configuration requires a running session.",
                                 AudioErrorCode::InvalidState);
        }
    }

    mutable std::mutex mutex_;
    bool running_ = false;
    std::wstring defaultDevice_ = L"default";
    bool ducking_ = true;
    std::array<ChannelState, kAudioMonitorCount> channels_{};
};

} // namespace

// AudioMonitorOutputSession.cpp defines this same function over ALSA, so a program can link only
// one of the two.
std::unique_ptr<IAudioMonitorSession> CreatePlatformAudioMonitorSession()
{
    return std::make_unique<RecordingAudioMonitorSession>();
}

} // namespace Orvex::Native::Audio
