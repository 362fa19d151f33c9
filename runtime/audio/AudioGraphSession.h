#pragma once

#include "foundation/threading/JoiningThread.h"
#include "runtime/audio/AudioEndpointCatalog.h"
#include "runtime/audio/AudioMixer.h"
#include "runtime/audio/AudioMonitorSession.h"
#include "runtime/audio/MasterAudioClock.h"
#include "runtime/audio/TransitionAudioPolicy.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The one object through which the runtime uses the mix graph: it owns the mixer, the
// master clock, the transition policy, the monitor outputs and the mix thread, which
// mixes one quantum per period on absolute deadlines. Callers use it from their own
// threads; operations that change the mix refuse with code 2 while it is stopped.
namespace Orvex::Native::Audio
{

struct AudioGraphSnapshot
{
    bool running = false;
    AudioGraphConfig config;
    std::wstring defaultMonitorOutputDevice = L"default";
    OrvexRuntimeAudioFormatDescriptor format{};
    OrvexRuntimeClockObservation clock{};
    std::uint64_t registeredInputCount = 0;
    std::uint64_t submittedFrames = 0;
    std::uint64_t processedFrames = 0;
    std::uint64_t acceptedBlocks = 0;
    std::uint64_t rejectedBlocks = 0;
    std::uint64_t overrunCount = 0;
    std::uint64_t underrunCount = 0;
    std::uint64_t bufferingFrames = 0;
    std::uint64_t bufferingIncreaseCount = 0;
    std::uint64_t discontinuityCount = 0;
    std::uint64_t quantaProcessed = 0;
    std::uint64_t lateDeadlines = 0;
    std::uint64_t transitionSnapshotSkips = 0;
    std::uint64_t monitorRenderedFrames = 0;
    std::uint64_t monitorSilenceFrames = 0;
    std::uint64_t monitorOutputErrors = 0;
    bool systemAudioDucking = true;
    std::uint64_t monitorConfigurationChanges = 0;
    std::uint64_t reservedMonitorTotal = 0;
    std::uint64_t registeredOutputTapCount = 0;
    std::uint64_t outputTapAllocatedSamples = 0;
    std::uint64_t rejectedOutputTapRegistrations = 0;
    std::uint64_t droppedOutputTapBlocks = 0;
    std::uint64_t skippedOutputTapBlocks = 0;
    std::uint32_t realTimeSchedulingActive = 0;
    std::uint32_t platformRuntimeInitialized = 0;
    std::uint32_t faulted = 0;
    std::wstring status = L"Audio processing is stopped.";
    std::uint32_t faultCode = 0;
    AudioMeterSnapshot masterMeter;
    std::vector<AudioInputGraphSnapshot> inputs;
    AudioBusSnapshots buses{};
    AudioMonitorSnapshots monitors{};
    AudioEndpointCatalogSnapshot endpoints;
};

class AudioGraphSession
{
public:
    using InputControlObserver = std::function<void(const AudioInputControlState&, bool announced)>;
    // Runs on the mix thread before each quantum is mixed, with its number; what it
    // throws fails the quantum as a mixing failure would. For tests of the loop.
    using QuantumProbe = std::function<void(std::uint64_t quantum)>;

    AudioGraphSession();
    ~AudioGraphSession();
    AudioGraphSession(const AudioGraphSession&) = delete;
    AudioGraphSession& operator=(const AudioGraphSession&) = delete;

    void Start(const AudioGraphConfig& config);
    void Stop();
    AudioGraphSnapshot Snapshot() const;

    // Operations that need a running graph (code 2 otherwise).
    void PlaySoundClip(const std::wstring& inputId, const std::wstring& playbackId, const std::wstring& soundId,
                       std::shared_ptr<const AudioClip> clip, bool loop, float gain);
    void RegisterInput(AudioInputDescriptor descriptor);
    void ConfigureInputSend(const std::wstring& inputId, AudioBusId bus, float gain, bool enabled, bool muted,
                            bool solo, float leftGain, float rightGain);
    void ReplaceInputSends(const std::wstring& inputId, const AudioRouteSends& sends);
    void ConfigureInputMonitorSend(const std::wstring& inputId, std::uint32_t monitor, float gain, bool enabled,
                                   bool muted, bool solo, float balance, bool restoreMuteAfterSolo);
    void ConfigureBusDefinition(AudioBusId bus, std::wstring name, std::wstring displayCode, bool enabled,
                                std::wstring monitorId, bool routeToMaster);
    void ConfigureBusMonitorSend(AudioBusId bus, std::uint32_t monitor, float gain, bool enabled, bool muted, bool solo,
                                 float balance, bool restoreMuteAfterSolo);
    void ConfigureMonitorDefinition(std::uint32_t monitor, std::wstring id, std::wstring name, std::wstring displayCode,
                                    bool enabled, std::wstring device, float gain);
    void ConfigureDefaultMonitorOutputDevice(std::wstring device);
    void ConfigureSystemAudioDucking(bool enabled);
    void ApplyInputControls(const AudioInputGraphSnapshot& controls);
    void SetInputGain(const std::wstring& id, float gain);
    void SetInputMuted(const std::wstring& id, bool muted);
    void ToggleInputMuted(const std::wstring& id);
    void SetInputBalance(const std::wstring& id, float balance);
    void SetInputChannelMode(const std::wstring& id, AudioInputChannelMode mode);
    void SetInputSyncOffsetFrames(const std::wstring& id, std::int64_t frames);
    void SetInputDisplayName(const std::wstring& id, std::wstring name);
    void SetBusGain(AudioBusId bus, float gain);
    void SetBusMuted(AudioBusId bus, bool muted);
    void ToggleBusMuted(AudioBusId bus);
    // Checks the running flag under the session lock, then admits the block without it.
    AudioMeterSnapshot SubmitInputBlock(const std::wstring& id, const OrvexRuntimeAudioBlockView& block,
                                        const Runtime::Av::AudioPlaybackPosition* position);
    void RegisterOutputTap(AudioOutputTapDescriptor descriptor);
    void RegisterInputTap(AudioInputTapDescriptor descriptor);
    void StartTransition(AudioTransitionKind kind, bool manual, double progress, double splitPoint,
                         bool linearCrossfade, std::map<std::wstring, AudioTransitionInputRole> roles);
    void SetTransitionProgress(double progress);

    // Operations that do nothing (or answer false, or 4) while the graph is stopped.
    void RemoveInput(const std::wstring& id);
    std::uint32_t SetInputPhysicalInputId(const std::wstring& id, const std::wstring& physicalId);
    void ClearTransitionInputRoles();
    void RemoveOutputTap(const std::wstring& id);
    void RemoveInputTap(const std::wstring& id);
    bool TryReadOutputTapBlock(const std::wstring& id, AudioOutputTapBlock& block);
    bool TryReadInputTapBlock(const std::wstring& id, AudioInputTapBlock& block);
    bool TryReadLatestOutputTapBlock(const std::wstring& id, AudioOutputTapBlock& block, std::uint64_t& skipped);
    bool TryGetInputMeter(const std::wstring& id, AudioMeterSnapshot& meter);
    void ReleaseManualTransition();
    void CompleteTransition(bool holdInputGains);
    void CancelTransition();

    // Operations without a running check.
    void ControlSoundClip(const std::wstring& playbackId, AudioClipState action);
    void StopSoundClips(const std::wstring& inputId);
    std::vector<AudioClipPlayback> SoundClipSnapshot();
    AudioTransitionSnapshot TransitionSnapshot() const;
    AudioTransitionInputRole InputTransitionRole(const std::wstring& inputId) const;
    AudioFilterStats FilterStats() const;
    // Prepared on the caller's thread; the mix thread keeps running meanwhile.
    void ConfigureInputFilters(const std::wstring& inputId, AudioFilterChain chain);
    void ConfigureBusFilters(AudioBusId bus, AudioFilterChain chain);
    void SetInputControlObserver(InputControlObserver observer);
    void PublishInputControlStates();
    void ConfigureMeterSettings(AudioMeterSettings settings);
    AudioMeterSettings MeterSettings() const;
    void ConfigurePlaybackFadeDefaults(bool useFadeIn, bool useFadeOut, std::uint32_t durationMilliseconds);
    void ConfigureInputPlaybackFade(const std::wstring& id, SceneAudioFadeSettings settings);
    bool TryReadMeterFrame(AudioMeterFrameSnapshot& frame) const;
    // Runs `visit` on the latest published frame in place, without copying it, with the
    // endpoint catalog's revision; `visit` must not block. False without a call when no
    // frame could be held.
    using MeterFrameVisitor = void (*)(const AudioMeterFrameSnapshot& frame, std::uint64_t endpointCatalogRevision,
                                       void* context) noexcept;
    bool TryVisitMeterFrame(MeterFrameVisitor visit, void* context) const;
    bool TryGetInputPresentationTime(const std::wstring& id, OrvexRuntimeMediaTime& time) const;
    // Enumerates the audio devices again and answers the new list.
    AudioEndpointCatalogSnapshot RefreshEndpointCatalog();

    void SetQuantumProbeForTesting(QuantumProbe probe);

private:
    void MixLoop(Core::Threading::StopToken token);
    void RequireRunningLocked(const char* message) const;
    void PublishControlStateLocked(const std::wstring& id, bool announced);

    InputControlObserver inputControlObserver_;
    mutable std::mutex mutex_;
    AudioGraphConfig config_;
    std::wstring defaultMonitorOutputDevice_ = L"default";
    bool systemAudioDucking_ = true;
    MasterAudioClock clock_;
    AudioMixer mixer_;
    std::unique_ptr<IAudioMonitorSession> monitorOutput_;
    AudioEndpointCatalog endpointCatalog_;
    std::unique_ptr<IAudioMonitorSession> localPlaybackOutput_;
    std::atomic<bool> localPlaybackStarted_{false};
    TransitionAudioPolicy transitionPolicy_;
    Core::Threading::JoiningThread mixThread_;
    bool mixThreadPresent_ = false;
    std::atomic<std::uint64_t> quantaProcessed_{0};
    std::atomic<std::uint64_t> lateDeadlines_{0};
    std::atomic<std::uint64_t> transitionSnapshotSkips_{0};
    std::atomic<std::uint32_t> realTimeSchedulingActive_{0};
    std::atomic<std::uint32_t> platformRuntimeInitialized_{0};
    bool running_ = false;
    std::uint32_t faulted_ = 0;
    std::uint32_t faultCode_ = 0;
    std::int32_t faultNativeError_ = 0;
    std::wstring faultMessage_;
    QuantumProbe quantumProbe_;
};

} // namespace Orvex::Native::Audio
