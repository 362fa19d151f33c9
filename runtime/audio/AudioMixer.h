/*
 * Declares a mixer that turns queued blocks of many inputs into bus and monitor mixes, one quantum
 * at a time, and the records it keeps per input. Start has to come first, since it sizes the
 * buffers and empties the input map; inputs, sends, filters and taps are configured after it, and
 * Stop empties them again. Blocks enter through SubmitInputBlock, and ProcessQuantum draws on them
 * to fill an AudioMixQuantum. Meter results leave by a second path: frames published into three
 * buffers, which readers reach without the main mutex. Taps have mutexes of their own.
 */
#pragma once

#include "runtime/audio/AudioGraphRecords.h"
#include "runtime/audio/AudioInputConverter.h"
#include "runtime/audio/TransitionAudioPolicy.h"
#include "runtime/audio/filters/AudioFilterRecords.h"
#include "runtime/av/RuntimeAudioSink.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// The mix engine: inputs with their queues and controls, nine buses, eight monitors,
// transition roles, taps, meters and sound clip voices. One mutex guards it all; the
// mix thread holds it for a whole quantum, so every change lands between two quanta.
// Storage the quantum writes is sized by the control calls, never on the mix thread.
namespace Orvex::Native::Audio
{

// One queue entry. It owns its samples in a vector, while SubmitInputBlock is handed only a view
// of the caller's block. Moving an entry takes the samples away but copies the numbers, so frames
// says nothing about a moved-from entry.
struct AudioQueuedInputBlock
{
    double playbackPositionSeconds = 0.0;
    double playbackDurationSeconds = 0.0;
    bool fadeInAllowed = false;
    bool fadeOutAllowed = false;
    bool hasPlaybackPosition = false;
    std::vector<float> samples;
    OrvexRuntimeMediaTime presentationTime{};
    OrvexRuntimeMediaTime duration{};
    std::uint64_t frames = 0;
    std::uint64_t consumedFrames = 0;
    std::uint32_t discontinuityFlags = 0;
    std::int64_t graphStartFrame = 0;
    bool discontinuityReported = false;
};

// The mixer's state of one input; owned by the input map, never copied.
struct AudioInputSnapshot
{
    std::wstring id;
    // Published with the input's meter and again with its send records, so a reader of a frame can
    // match the two.
    std::uint64_t meterIdentity = 0;
    std::wstring displayName;
    std::wstring physicalInputId;
    // Inputs with the same non-zero number form one group, and 0 means no group. Meter frames list
    // an input under a bus when any member of its group has that send enabled.
    std::uint64_t physicalGroup = 0;
    bool physicalGroupOwner = true;
    AudioInputOriginKind originKind = 1;
    AudioInputControlPolicy controlPolicy = 1;
    bool mixerVisible = true;
    bool localPlayback = false;
    OrvexRuntimeAudioFormatDescriptor format{};
    std::uint64_t submittedFrames = 0;
    std::uint64_t acceptedBlocks = 0;
    std::uint64_t rejectedBlocks = 0;
    AudioMeterSnapshot meter;
    // One meter per bus. A frame may copy an entry even where the input's own send is off, because
    // another group member's enabled send is enough.
    std::array<AudioMeterSnapshot, kAudioBusCount> routeMeters;
    // The prepared meter states of `meter` and the route meters, kept for the quantum.
    AudioMeterCalculator::MeterState* meterState = nullptr;
    // Borrowed pointers into the mixer's calculator; the input does not own them. Start and Stop
    // erase the inputs before resetting the calculator, so that no input outlives the states it
    // points to.
    std::array<AudioMeterCalculator::MeterState*, kAudioBusCount> routeMeterStates{};
    AudioRouteSends routeSends{};
    AudioMonitorSends monitorSends{};
    AudioMonitorRoutes monitorRoutes{};
    float gain = 1.0f;
    bool muted = false;
    float balance = 0.0f;
    float transitionGain = 1.0f;
    float previousTransitionGain = 1.0f;
    float transitionBaseGain = 1.0f;
    bool transitionGainValid = false;
    SceneAudioFadeSettings playbackFade;
    std::vector<float> fadeEnvelope;
    std::vector<float> delayedFadeEnvelope;
    // Both envelopes hold only 1.0, so the mix can skip them.
    bool fadeEnvelopeUnity = true;
    // True fits the initial empty envelopes. Code that writes a value other than 1.0 into an
    // envelope has to clear its flag as well, or the mix could skip that envelope.
    bool delayedFadeEnvelopeUnity = true;
    std::vector<float> envelopeDelayLine;
    AudioInputChannelMode channelMode = AudioInputChannelMode::Stereo;
    std::int64_t syncOffsetFrames = 0;
    std::uint32_t filterLatencyFrames = 0;
    std::uint32_t queueCapacity = 0;
    std::uint32_t queueDepth = 0;
    std::shared_ptr<AudioInputConverter> converter;
    std::vector<AudioQueuedInputBlock> queue;
    std::uint64_t queueHead = 0;
    std::uint64_t queuedBlocks = 0;
    bool timelineAnchored = false;
    bool timelineMonotonic = false;
    std::int64_t nextSourceFrame = 0;
    std::int64_t nextGraphFrame = 0;
    bool sequenceValid = false;
    std::uint64_t lastSequenceNumber = 0;
    std::uint32_t lastTargetLatencyFrames = 0;
    bool pendingDiscontinuity = false;
    std::uint64_t discontinuityCount = 0;
    std::uint64_t silenceFrames = 0;
    std::uint64_t droppedFrames = 0;
    std::vector<float> syncDelayLine;
    std::uint64_t syncDelayPosition = 0;
    // Begins at -1 rather than 0, so the initial state differs from a delay of zero frames.
    std::int64_t syncDelayFrames = -1;
    std::vector<float> pulledQuantum;
    std::vector<float> sidechainQuantum;
    bool echoReferenceMissing = false;
    bool echoCleanupFailed = false;
    std::vector<float> syncDelayOutput;
    std::vector<float> tapScratch;
    std::uint32_t lastPulledFrames = 0;
    // The filter chain of the input and one runtime state per node; `hasFilters`
    // tells whether the chain is not empty.
    bool hasFilters = false;
    AudioFilterChain filters;
    AudioFilterRuntimeStates filterStates;
    std::vector<float> filterScratch;
    std::uint64_t filterRevision = 0;
};

// SetInputPhysicalInputId's answers.
inline constexpr std::uint32_t kPhysicalInputApplied = 0;
// Codes 0 and 1 both mean the value was applied, so a test for non-zero would take this one for a
// failure.
inline constexpr std::uint32_t kPhysicalInputAppliedAsMember = 1;
inline constexpr std::uint32_t kPhysicalInputFiltersClaimed = 2;
inline constexpr std::uint32_t kPhysicalInputUnknownInput = 3;
inline constexpr std::uint32_t kPhysicalInputGraphUnavailable = 4;

// The voices are one fixed array for the whole mixer, not a pool per input, so the inputs share
// these 32.
inline constexpr std::size_t kAudioClipVoiceCount = 32;
inline constexpr std::size_t kAudioOutputTapLimit = 64;
// At 4 bytes per float the budget comes to 67108864 bytes, or 64 MiB. Spread over 64 taps that is
// 262144 samples each.
inline constexpr std::uint64_t kAudioOutputTapBudgetSamples = 16777216;

// "Guest audio", "Preview audio", ... for a name that is blank after trimming.
std::wstring SafeInputDisplayName(std::wstring name, AudioInputOriginKind kind);
// Trimmed and lower-cased by the fixed tables.
std::wstring NormalizePhysicalInputId(const std::wstring& value);

// Methods ending in Locked expect the caller to hold mutex_. That mutex is not recursive, so code
// already holding it must use these helpers and not a public method that locks: calling IsRunning
// from within Stop would be undefined behaviour, in practice usually a deadlock.
class AudioMixer
{
public:
    AudioMixer();
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // Lifecycle and meter frames.
    void Start(const AudioGraphConfig& config);
    // Must come before a second Start, which otherwise throws InvalidState. It clears inputs,
    // roles, taps and bus filters, so a restarted mixer needs them set up again.
    void Stop() noexcept;
    bool IsRunning() const;
    void ConfigureMeterSettings(AudioMeterSettings settings);
    AudioMeterSettings MeterSettings() const noexcept;
    // Copies the whole frame, including its list of sends, and that copy may allocate. On false
    // the caller's frame is unchanged. TryVisitMeterFrame avoids the copy.
    bool TryReadMeterFrame(AudioMeterFrameSnapshot& frame) const;
    // Runs `visit` on the latest published frame in place, holding that buffer against
    // reuse meanwhile (the mix thread publishes into another); false, without a call,
    // when readers kept changing buffers for eight attempts.
    using MeterFrameVisitor = void (*)(const AudioMeterFrameSnapshot& frame, void* context) noexcept;
    bool TryVisitMeterFrame(MeterFrameVisitor visit, void* context) const;
    // A frame whose configurationRevision is lower than this was published before the latest
    // change. It can stay behind until the next publication, because the one belonging to the
    // change may have been skipped.
    std::uint64_t StateRevision() const;

    // Inputs and admission.
    void RegisterInput(AudioInputDescriptor descriptor);
    bool FormatMatchesGraph(const OrvexRuntimeAudioFormatDescriptor& format) const;
    void RemoveInput(const std::wstring& id);
    AudioMeterSnapshot SubmitInputBlock(const std::wstring& id, const OrvexRuntimeAudioBlockView& block,
                                        const OrvexRuntimeClockObservation& observation,
                                        const Runtime::Av::AudioPlaybackPosition* position);
    bool ConsumePendingDiscontinuity(std::int64_t clockFrame, std::uint32_t frames);
    bool TryGetPresentationTime(OrvexRuntimeMediaTime& time) const;
    bool TryGetInputPresentationTime(const std::wstring& id, OrvexRuntimeMediaTime& time) const;

    // Input and bus controls, physical groups, transition roles, playback fades.
    void ApplyInputControls(const AudioInputGraphSnapshot& controls);
    void SetInputGain(const std::wstring& id, float gain);
    void SetInputMuted(const std::wstring& id, bool muted);
    void ToggleInputMuted(const std::wstring& id);
    void SetInputBalance(const std::wstring& id, float balance);
    void SetInputChannelMode(const std::wstring& id, AudioInputChannelMode mode);
    void SetInputSyncOffsetFrames(const std::wstring& id, std::int64_t frames);
    void SetInputDisplayName(const std::wstring& id, std::wstring name);
    std::uint32_t SetInputPhysicalInputId(const std::wstring& id, const std::wstring& value);
    void SetBusGain(AudioBusId bus, float gain);
    void SetBusMuted(AudioBusId bus, bool muted);
    void ToggleBusMuted(AudioBusId bus);
    // Start and Stop both drop the roles, the conflict groups and the generation, so roles set
    // before Start do not reach the running mixer.
    void ConfigureTransitionInputRoles(std::map<std::wstring, AudioTransitionInputRole> roles,
                                       std::uint64_t generation);
    void ClearTransitionInputRoles();
    void HoldTransitionInputGains();
    void ConfigurePlaybackFadeDefaults(bool useFadeIn, bool useFadeOut, std::uint32_t durationMilliseconds);
    void ConfigureInputPlaybackFade(const std::wstring& id, SceneAudioFadeSettings settings);

    // Buses, monitors and sends.
    void ConfigureSend(const std::wstring& inputId, AudioBusId bus, float gain, bool enabled, bool muted, bool solo,
                       float leftGain, float rightGain);
    void ReplaceSends(const std::wstring& inputId, AudioRouteSends sends);
    void ConfigureMonitorSend(const std::wstring& inputId, std::uint32_t monitor, float gain, bool enabled, bool muted,
                              bool solo, float balance, bool restoreMuteAfterSolo);
    void ConfigureBusMonitorSend(AudioBusId bus, std::uint32_t monitor, float gain, bool enabled, bool muted, bool solo,
                                 float balance, bool restoreMuteAfterSolo);
    void ConfigureBus(AudioBusId bus, std::wstring name, std::wstring displayCode, bool enabled, std::wstring monitorId,
                      bool routeToMaster);
    void ConfigureMonitor(std::uint32_t monitor, std::wstring id, std::wstring name, std::wstring displayCode,
                          bool enabled, std::wstring outputDeviceId, float gain);
    AudioBusSnapshots BusSnapshots() const;
    AudioMonitorSnapshots MonitorSnapshots() const;

    // The quantum and what it reports.
    void ProcessQuantum(const OrvexRuntimeClockObservation& clock, const AudioTransitionSnapshot& transition,
                        AudioMixQuantum& quantum);
    std::vector<AudioInputGraphSnapshot> InputSnapshots() const;
    AudioInputControlState InputControlState(const std::wstring& inputId) const;
    // None when the input has no role in the running transition (or no transition runs).
    AudioTransitionInputRole InputTransitionRole(const std::wstring& inputId) const;
    std::vector<AudioInputControlState> InputControlStates() const;
    bool TryGetInputMeter(const std::wstring& inputId, AudioMeterSnapshot& meter) const;
    AudioMeterSnapshot MasterMeter() const;
    std::uint64_t RegisteredInputCount() const;
    std::uint64_t AcceptedBlocks() const;
    std::uint64_t RejectedBlocks() const;
    std::uint64_t SubmittedFrames() const;
    std::uint64_t BufferingFrames() const;
    std::uint64_t BufferingIncreaseCount() const;
    std::uint64_t OverrunCount() const;
    std::uint64_t UnderrunCount() const;
    AudioFilterStats FilterStats() const;

    // Filter chains: validated and prepared outside the lock, installed between quanta
    // unless the graph, the owner or its chain changed meanwhile.
    void ConfigureInputFilters(const std::wstring& inputId, AudioFilterChain chain);
    void ConfigureBusFilters(AudioBusId bus, AudioFilterChain chain);
    std::uint32_t BusFilterLatencyFrames(AudioBusId bus) const;

    // Taps.
    void RegisterOutputTap(AudioOutputTapDescriptor descriptor);
    void RegisterInputTap(AudioInputTapDescriptor descriptor);
    void RemoveOutputTap(const std::wstring& tapId);
    void RemoveInputTap(const std::wstring& tapId);
    bool TryReadOutputTapBlock(const std::wstring& tapId, AudioOutputTapBlock& block);
    bool TryReadInputTapBlock(const std::wstring& tapId, AudioInputTapBlock& block);
    bool TryReadLatestOutputTapBlock(const std::wstring& tapId, AudioOutputTapBlock& block, std::uint64_t& skipped);
    std::uint64_t RegisteredOutputTapCount() const;
    std::uint64_t OutputTapAllocatedSamples() const;
    std::uint64_t RejectedOutputTapRegistrations() const;
    std::uint64_t DroppedOutputTapBlocks() const noexcept;
    std::uint64_t SkippedOutputTapBlocks() const noexcept;

    // Sound clip voices.
    void PlaySoundClip(const std::wstring& inputId, const std::wstring& playbackId, const std::wstring& soundId,
                       std::shared_ptr<const AudioClip> clip, bool loop, float gain);
    void ControlSoundClip(const std::wstring& playbackId, AudioClipState action);
    void StopSoundClips(const std::wstring& inputId);
    std::vector<AudioClipPlayback> SoundClipSnapshot();

    // Only declared here. The maps below hold them through std::shared_ptr, which works with an
    // incomplete type as long as the definition is known where a state is created.
    struct OutputTapState;
    struct InputTapState;

private:
    using InputMap = std::map<std::wstring, AudioInputSnapshot, std::less<>>;

    // Lifecycle helpers.
    void PublishMeterFrameLocked(const OrvexRuntimeClockObservation& observation);
    AudioMeterSnapshot MakeSilentMeter(std::wstring identity, const OrvexRuntimeClockObservation& observation) const;
    std::uint64_t AdvanceStateRevisionLocked() noexcept;
    void CommitLocked();
    // Derives hasMonitorRoutes and the enabled flags of the monitor sends from the bus switch and
    // its routes. A change to either source needs this call afterwards, or the derived flags go
    // stale.
    void RecomputeBusMonitorRoutesLocked(AudioBusSnapshot& bus) noexcept;
    void ResetClipVoicesLocked() noexcept;
    void ClearTapsLocked();

    // Inputs.
    std::int64_t ResolveInputBlockTimingLocked(AudioInputSnapshot& input, const OrvexRuntimeAudioBlockView& block,
                                               const OrvexRuntimeClockObservation& observation, std::uint32_t& flags);
    void ClearQueuedInputBlocksLocked(AudioInputSnapshot& input) noexcept;
    void ResetInputTimelineAndRuntimeLocked(AudioInputSnapshot& input) noexcept;
    void RebuildSyncDelayBuffersLocked();
    void RebuildFilterSidechainBlocksLocked();
    void RecomputeInputMonitorRoutesLocked(AudioInputSnapshot& input) noexcept;
    // The answer is a reference, so it has no null for an unknown id. It stays valid until that
    // input is erased, since inserting or removing other inputs does not move map nodes.
    AudioInputSnapshot& FindInputLocked(const std::wstring& id, const char* unknownMessage);
    void ReturnFreeSlotVectorLocked(AudioInputSnapshot& input, std::vector<float>&& samples) noexcept;
    std::int64_t LatencyCompensationLocked() const;

    // Groups and roles.
    void RebuildPhysicalInputGroupsLocked();
    void RebuildTransitionPhysicalGroupsLocked();
    const AudioRouteSend& EffectiveRouteSendLocked(const AudioInputSnapshot& input, std::uint32_t bus) const;
    const AudioMonitorSend& EffectiveMonitorSendLocked(const AudioInputSnapshot& input, std::uint32_t monitor) const;
    bool EffectiveExplicitMonitorRouteLocked(const AudioInputSnapshot& input, std::uint32_t monitor) const;
    bool BusSoloLocked(std::uint32_t bus) const;
    bool MonitorSoloLocked(std::uint32_t monitor) const;

    // The quantum.
    std::uint32_t PullInputQuantumLocked(AudioInputSnapshot& input, std::int64_t start, std::vector<float>& out);
    std::uint32_t MixClipVoicesLocked(AudioInputSnapshot& input, std::vector<float>& out);
    void ApplyInputChannelStageLocked(AudioInputSnapshot& input) const;
    void ApplySyncDelayLocked(AudioInputSnapshot& input, const std::vector<float>& in, std::int64_t compensation,
                              std::vector<float>& out, std::int64_t quantumStart);
    void AccumulateInputLocked(const std::vector<float>& src, float gain, float balance, float leftGain,
                               float rightGain, std::vector<float>& dst, float rampStart, float rampEnd,
                               const std::vector<float>* envelope) const;
    void AccumulateBusSendLocked(const std::vector<float>& src, const AudioMonitorSend& send,
                                 std::vector<float>& dst) const;
    float ResolveTransitionGainLocked(const AudioInputSnapshot& input, const AudioTransitionSnapshot& transition) const;
    OrvexRuntimeAudioBlockView MakeMixBlockView(const std::vector<float>& samples,
                                                const AudioMixQuantum& quantum) const;
    // Looks every kept meter state up again after a meter was reset: identities of
    // different owners may coincide (an input named "Master" shares the master meter).
    void RefreshMeterStatesLocked() noexcept;
    void MeterBus(std::uint32_t bus, const OrvexRuntimeAudioBlockView& view, const OrvexRuntimeClockObservation& clock,
                  bool muted);
    void AddInputToBusLocked(const AudioInputSnapshot& input, std::uint32_t bus, bool busSolo,
                             std::vector<float>& dst) const;

    // Filters.
    void RunInputFiltersLocked(AudioInputSnapshot& input, const AudioMixQuantum& quantum);
    void RunBusFiltersLocked(AudioBusId bus, std::vector<float>& buffer, const AudioMixQuantum& quantum);
    void ClearBusFiltersLocked() noexcept;

    // Taps.
    void PublishOutputTapBlockLocked(AudioBusId bus, const std::vector<float>& samples, const AudioMixQuantum& quantum,
                                     const AudioTransitionSnapshot& transition);
    void PublishInputTapBlockLocked(const std::wstring& inputId, const std::vector<float>& samples,
                                    const AudioMixQuantum& quantum);
    void RenderOutputTapMixMinusLocked(OutputTapState& tap, std::vector<float>& mix, std::vector<float>& scratch) const;
    void CountDroppedOutputTapBlock(OutputTapState& tap) noexcept;
    void CountDroppedInputTapBlock(InputTapState& tap) noexcept;

    // Mutable so that const getters can lock it. It comes before a tap mutex when both are needed:
    // ClearTapsLocked takes the tap mutexes while its callers hold this one.
    mutable std::mutex mutex_;
    std::array<AudioClipVoice, kAudioClipVoiceCount> clipVoices_{};
    AudioGraphConfig config_;
    OrvexRuntimeAudioFormatDescriptor format_{};
    // Iterated in id order, which decides the inputs that fit into a meter frame when there are
    // too many. std::less<> allows lookups by a string view without building a wstring.
    InputMap inputs_;
    std::vector<AudioFilterSidechainBlock> sidechainRegistry_;

    // A thread that holds this must not go on to lock mutex_. Stop takes the two in the opposite
    // order, and each thread could then wait for the other.
    mutable std::mutex outputTapMutex_;
    std::map<std::wstring, std::shared_ptr<OutputTapState>, std::less<>> outputTaps_;
    std::array<std::uint64_t, kAudioBusCount> outputTapCounts_{};
    std::uint64_t outputTapAllocatedSamples_ = 0;
    std::uint64_t rejectedOutputTapRegistrations_ = 0;
    // Atomic, unlike the counters above, so it can be raised or read without outputTapMutex_.
    std::atomic<std::uint64_t> droppedOutputTapBlocks_{0};
    std::atomic<std::uint64_t> skippedOutputTapBlocks_{0};

    mutable std::mutex inputTapMutex_;
    std::map<std::wstring, std::shared_ptr<InputTapState>, std::less<>> inputTaps_;
    std::map<std::wstring, std::uint64_t, std::less<>> inputTapCounts_;

    AudioBusSnapshots buses_{};
    // Borrowed from meterCalculator_, and null before the first Start and after Stop. A reset of
    // the calculator calls for a new lookup before the next use.
    std::array<AudioMeterCalculator::MeterState*, kAudioBusCount> busMeterStates_{};
    std::array<AudioMeterCalculator::MeterState*, kAudioMonitorCount> monitorMeterStates_{};
    // Start sizes each buffer for one quantum of interleaved samples: 2 channels of 480 frames
    // give 960 floats. The mix thread can then write that much without allocating.
    std::array<std::vector<float>, kAudioBusCount> busScratch_;
    std::array<AudioFilterChain, kAudioBusCount> busFilters_;
    std::array<AudioFilterRuntimeStates, kAudioBusCount> busFilterStates_;
    std::array<std::uint32_t, kAudioBusCount> busFilterLatency_{};
    std::array<std::uint64_t, kAudioBusCount> busFilterRevision_{};
    AudioMonitorSnapshots monitors_{};

    std::map<std::wstring, AudioTransitionInputRole, std::less<>> transitionRoles_;
    std::set<std::uint64_t> transitionConflictGroups_;
    std::uint64_t transitionGeneration_ = 0;
    bool holdTransitionGains_ = false;

    // Neither Start nor Stop touches the fade defaults, so they carry over to the next run.
    bool fadeInDefault_ = false;
    bool fadeOutDefault_ = false;
    // Kept in seconds, while ConfigurePlaybackFadeDefaults takes milliseconds: 250 ms corresponds
    // to 0.25.
    double fadeDurationSeconds_ = 0.0;

    // Its clock also stamps the frames published by CommitLocked and Stop, which have no fresh
    // observation.
    AudioMeterSnapshot masterMeter_;
    AudioMeterCalculator meterCalculator_;
    // A mirror of the calculator's settings for reads without the mutex. ConfigureMeterSettings
    // writes both; until its first call MeterSettings answers with this literal, so it has to
    // agree with the settings the calculator starts with.
    std::atomic<std::uint32_t> meterSettingsPacked_{0x00010001};
    std::uint64_t meterIdentityCounter_ = 1;

    // One slot of the triple buffer. A reader raises the count before it touches the frame and
    // lowers it afterwards; the publisher picks only a slot that is not current and whose count it
    // reads as 0.
    struct MeterFrameBuffer
    {
        std::atomic<std::uint32_t> readers{0};
        AudioMeterFrameSnapshot frame;
    };
    // Constness does not pass through unique_ptr, which lets the const read methods change the
    // reader counts.
    std::unique_ptr<std::array<MeterFrameBuffer, 3>> meterFrames_;
    // Buffer 0 is current from construction on, so a read before the first Start succeeds and
    // yields its default frame.
    std::atomic<std::uint32_t> currentFrame_{0};
    // Raised just for frames that are really published, so a skipped one leaves no gap. Start does
    // not reset it, and the numbers keep rising over a restart.
    std::uint64_t frameSequence_ = 0;
    // Counts publications dropped because both spare buffers had readers. Start sets it to 0, and
    // the next published frame reports it.
    std::uint64_t skippedPublications_ = 0;
    // Stops at its largest value instead of wrapping to 0, so a later revision is never smaller
    // than an earlier one.
    std::uint64_t stateRevision_ = 0;

    AudioFilterStats filterStats_{};
    std::uint64_t acceptedBlocks_ = 0;
    std::uint64_t rejectedBlocks_ = 0;
    std::uint64_t submittedFrames_ = 0;
    std::uint64_t overruns_ = 0;
    std::uint64_t underruns_ = 0;
    std::uint64_t bufferingFrames_ = 0;
    std::uint64_t bufferingIncreases_ = 0;
    std::int64_t nextQuantumStartFrame_ = 0;
    std::int64_t lastObservedClockFrame_ = 0;
    OrvexRuntimeClockObservation lastQuantumClock_{};
    bool pendingDiscontinuity_ = false;

    // Per-quantum solo states, kept here so the quantum needs no storage of its own.
    std::array<bool, kAudioBusCount> busSolo_{};
    std::array<bool, kAudioMonitorCount> monitorSolo_{};
    AudioMeterMeasurementFrame measurement_{};

    // Start throws while this is set. It is a plain bool, so reading it needs mutex_.
    bool running_ = false;
};

} // namespace Orvex::Native::Audio
