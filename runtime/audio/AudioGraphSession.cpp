/*
 * Runs the audio mix graph: a dedicated mix thread advances the clock, has the mixer produce one
 * quantum per period and hands it to the monitor output, while other threads configure and observe
 * the graph. Control calls take the session lock, check that the graph runs and forward to the
 * mixer, the transition policy or the outputs. The mix thread only tries that lock inside its
 * loop, so a busy control call cannot stall the sound. Meter reads and the block submission itself
 * go to the mixer without the lock. Start must come before configuration, and a failure on the mix
 * thread clears the running flag, which makes later configuration calls throw.
 */
#include "runtime/audio/AudioGraphSession.h"

#include "foundation/platform/PlatformFeatures.h"
#include "runtime/audio/AudioThreadRuntime.h"

#include <chrono>

namespace Orvex::Native::Audio
{

// Two separate outputs are created: one carries the monitor mixes, the other the local playback
// mix. Only the first is started with the graph; the second waits for an input that asks for it in
// RegisterInput.
AudioGraphSession::AudioGraphSession()
    : monitorOutput_(CreatePlatformAudioMonitorSession()), localPlaybackOutput_(CreatePlatformAudioMonitorSession())
{
}

AudioGraphSession::~AudioGraphSession()
{
    // An exception that left a destructor would terminate the process, so a failure while stopping
    // is swallowed here.
    try
    {
        Stop();
    }
    catch (...)
    {
    }
}

// The caller holds the session lock, otherwise the flag could change between this check and the
// call it guards. It also throws after a mix thread failure, because MixLoop clears the same flag.
void AudioGraphSession::RequireRunningLocked(const char* message) const
{
    if (!running_)
    {
        throw AudioException(message, AudioErrorCode::InvalidState);
    }
}

// Reads the state back from the mixer instead of passing on the requested value, so the observer
// sees what the mixer holds after the change. The announced flag is true for a registration or a
// full replay and false for a change. The observer runs under the session lock, so it should
// return quickly and must not wait for a thread that needs the session.
void AudioGraphSession::PublishControlStateLocked(const std::wstring& id, bool announced)
{
    if (inputControlObserver_)
    {
        inputControlObserver_(mixer_.InputControlState(id), announced);
    }
}

void AudioGraphSession::Start(const AudioGraphConfig& config)
{
    // Validated before the lock and before any field changes, so a rejected configuration leaves
    // the session as it was.
    ValidateAudioGraphConfig(config);
    std::lock_guard lock(mutex_);
    if (running_)
    {
        throw AudioException("Audio graph is already running.", AudioErrorCode::InvalidState);
    }
    // The state of the previous run is cleared here and not in Stop, so Snapshot can still report
    // the last counters and the fault message after the graph has stopped.
    config_ = config;
    defaultMonitorOutputDevice_ = L"default";
    systemAudioDucking_ = true;
    faulted_ = 0;
    faultCode_ = 0;
    faultNativeError_ = 0;
    faultMessage_.clear();
    quantaProcessed_ = 0;
    lateDeadlines_ = 0;
    transitionSnapshotSkips_ = 0;
    realTimeSchedulingActive_ = 0;
    platformRuntimeInitialized_ = 0;
    try
    {
        mixer_.Start(config);
        monitorOutput_->Start(config);
        // Enumerated at every start and kept current by device notifications while
        // the graph runs; the list is read through the snapshot.
        endpointCatalog_.Refresh();
        endpointCatalog_.Start();
        clock_.Start(config);
        // Set before the thread exists. MixLoop begins by taking the session lock, which is held
        // here, so the new thread waits until Start has finished and then sees the complete state.
        running_ = true;
        // Assigning over a finished thread joins it first.
        mixThread_ = Core::Threading::JoiningThread([this](Core::Threading::StopToken token) { MixLoop(token); });
        mixThreadPresent_ = true;
    }
    catch (...)
    {
        // Reached when a component or the thread itself could not start. The parts are stopped
        // again and the exception goes on to the caller, so a failed Start leaves the session not
        // running.
        running_ = false;
        endpointCatalog_.Stop();
        monitorOutput_->Stop();
        mixer_.Stop();
        clock_.Stop();
        throw;
    }
}

// Works in two locked phases with the join between them: first the flag is cleared and the thread
// taken over, then, with no mix thread left, the outputs, the mixer and the clock are stopped.
void AudioGraphSession::Stop()
{
    Core::Threading::JoiningThread thread;
    {
        std::lock_guard lock(mutex_);
        // Both conditions are needed. After a mix thread failure the flag is already false but the
        // thread object is still present, and the join and the teardown remain to be done.
        if (!running_ && !mixThreadPresent_)
        {
            return;
        }
        // Cleared before the join, so that control calls arriving while the thread winds down are
        // refused.
        running_ = false;
        mixThread_.RequestStop();
        thread = std::move(mixThread_);
        mixThreadPresent_ = false;
    }
    // The loop takes the session lock when it fails, so it is joined without it.
    thread = Core::Threading::JoiningThread();
    std::lock_guard lock(mutex_);
    endpointCatalog_.Stop();
    monitorOutput_->Stop();
    localPlaybackOutput_->Stop();
    // Cleared so that the next run starts the local playback output anew when an input asks for
    // it.
    localPlaybackStarted_.exchange(false);
    mixer_.Stop();
    clock_.Stop();
}

// The body of the mix thread. It copies its configuration once, allocates its buffers, then
// repeats one cycle per quantum: advance the clock, take the transition state, mix, submit, sleep.
// A stop request is noticed between quanta, so the quantum in progress is completed first.
void AudioGraphSession::MixLoop(Core::Threading::StopToken token)
{
    AudioGraphConfig config;
    QuantumProbe probe;
    {
        // Configuration and probe are copied once and used for the whole run, so the loop needs no
        // lock to read them.
        std::lock_guard lock(mutex_);
        config = config_;
        probe = quantumProbe_;
    }
    // The length of a quantum in nanoseconds, computed in floating point and then truncated. 480
    // frames at 48000 Hz give 10000000 ns; 480 frames at 44100 Hz give 10884353 ns.
    const auto period = std::chrono::nanoseconds(
        static_cast<std::int64_t>(static_cast<double>(config.quantumFrames) / config.sampleRate * 1e9));
    std::unique_ptr<Platform::IAudioThreadRuntime> runtime = Platform::CreateAudioThreadRuntime(period);
    platformRuntimeInitialized_ = runtime->PlatformRuntimeInitialized() ? 1 : 0;
    realTimeSchedulingActive_ = runtime->RealTimeSchedulingActive() ? 1 : 0;
    auto deadline = std::chrono::steady_clock::now();

    // Samples of all channels together, as the buffers are interleaved: 2 channels of 480 frames
    // make 960.
    const std::size_t samples = static_cast<std::size_t>(config.channelCount) * config.quantumFrames;
    AudioMixQuantum quantum;
    AudioMixQuantum localQuantum;
    // The buffers get their full size before the loop, so this setup is not repeated for each
    // quantum. The bus buffers of the local quantum stay empty, as only its monitor buffers are
    // used.
    for (std::vector<float>& bus : quantum.buses)
    {
        bus.assign(samples, 0.0f);
    }
    for (std::vector<float>& monitor : quantum.monitors)
    {
        monitor.assign(samples, 0.0f);
    }
    quantum.localPlayback.assign(samples, 0.0f);
    for (std::vector<float>& monitor : localQuantum.monitors)
    {
        monitor.assign(samples, 0.0f);
    }
    AudioTransitionSnapshot transition;
    const OrvexRuntimeAudioFormatDescriptor format = MakeAudioFormatDescriptor(config);
    bool late = false;

    try
    {
        while (!token.StopRequested())
        {
            const OrvexRuntimeClockObservation before = clock_.Observation();
            // A missed deadline in the previous round already counts as a break, and the mixer is
            // then not asked. Otherwise the mixer decides from the frame position at which this
            // quantum begins and its length.
            const bool discontinuity =
                late || mixer_.ConsumePendingDiscontinuity(before.position.value, config.quantumFrames);
            // The clock moves before the mixing, so from here on its position marks the end of the
            // quantum being produced.
            clock_.AdvanceFrames(config.quantumFrames, discontinuity, late);
            const OrvexRuntimeClockObservation after = clock_.Observation();
            quantum.format = format;
            quantum.clock = after;
            // The start of the quantum, found by taking its length off the advanced position. With
            // the position at 960 and 480 frames it is 480 at a rate of 48000, which is 10 ms. The
            // lower bound of 0 keeps the time from going negative.
            quantum.presentationTime = {sizeof(OrvexRuntimeMediaTime),
                                        0,
                                        std::max<std::int64_t>(after.position.value - config.quantumFrames, 0),
                                        1,
                                        config.sampleRate,
                                        0,
                                        0};
            quantum.duration = {sizeof(OrvexRuntimeMediaTime), 0, config.quantumFrames, 1, config.sampleRate, 0, 0};
            quantum.frameCount = config.quantumFrames;
            {
                // The lock is only tried, because waiting for a control call could miss the
                // deadline. If it is taken, the transition state of the previous quantum is used
                // again and the skip is counted.
                std::unique_lock lock(mutex_, std::try_to_lock);
                if (lock.owns_lock())
                {
                    transition = transitionPolicy_.Snapshot();
                }
                else
                {
                    transitionSnapshotSkips_.fetch_add(1, std::memory_order_relaxed);
                }
            }
            if (probe)
            {
                // Receives the number of quanta completed so far, so the first call of a run gets
                // 0. It runs on the mix thread, and its time counts against the deadline.
                probe(quantaProcessed_.load(std::memory_order_relaxed));
            }
            mixer_.ProcessQuantum(clock_.Observation(), transition, quantum);
            // The frame count was set to the full quantum above, so a zero here comes from the
            // mixer and means there is nothing to submit. The quantum still counts as processed.
            if (quantum.frameCount != 0)
            {
                monitorOutput_->SubmitQuantum(quantum);
                // Pairs with the release store in RegisterInput: once the flag reads true, the
                // start and the configuration of the local output are visible to this thread.
                if (localPlaybackStarted_.load(std::memory_order_acquire))
                {
                    localQuantum.format = quantum.format;
                    localQuantum.clock = quantum.clock;
                    localQuantum.presentationTime = quantum.presentationTime;
                    localQuantum.duration = quantum.duration;
                    localQuantum.frameCount = quantum.frameCount;
                    // The local playback samples travel as monitor 0 of a second quantum, the
                    // channel RegisterInput configures. Swapping the vectors avoids copying the
                    // samples, and the second swap puts both buffers back for the next round.
                    quantum.localPlayback.swap(localQuantum.monitors[0]);
                    localPlaybackOutput_->SubmitQuantum(localQuantum);
                    quantum.localPlayback.swap(localQuantum.monitors[0]);
                }
            }
            quantaProcessed_.fetch_add(1, std::memory_order_relaxed);
            // The result is carried into the next round, where it marks a discontinuity and is
            // passed to the clock.
            late = runtime->SleepUntilNextDeadline(deadline, period);
            if (late)
            {
                lateDeadlines_.fetch_add(1, std::memory_order_relaxed);
            }
        }
    }
    catch (const AudioException& failure)
    {
        // Only flags and fault details are set here; the thread cannot join itself. The thread
        // object stays marked as present, so a later Stop still joins it and stops the components.
        std::lock_guard lock(mutex_);
        running_ = false;
        faulted_ = 1;
        faultCode_ = static_cast<std::uint32_t>(failure.Code());
        faultNativeError_ = failure.NativeError();
        faultMessage_ = L"Audio processing stopped after a problem.";
    }
    catch (...)
    {
        std::lock_guard lock(mutex_);
        running_ = false;
        faulted_ = 1;
        faultCode_ = static_cast<std::uint32_t>(AudioErrorCode::InternalFailure);
        // Such an exception carries no native error, so -1 stands in its place.
        faultNativeError_ = -1;
        faultMessage_ = L"Audio processing stopped after a problem.";
    }
    // Reached after a normal stop as well as after a failure, and still on the mix thread. Stop
    // joins this thread before it stops the outputs, so this step comes first there.
    monitorOutput_->ShutdownOnAudioThread();
    if (localPlaybackStarted_.load(std::memory_order_acquire))
    {
        localPlaybackOutput_->ShutdownOnAudioThread();
    }
    realTimeSchedulingActive_ = 0;
    platformRuntimeInitialized_ = 0;
}

// Collects the state under one hold of the session lock, so session fields such as the running
// flag and the fault details belong together. It also works on a stopped graph and then shows the
// configuration of the last start, or the defaults before the first one.
AudioGraphSnapshot AudioGraphSession::Snapshot() const
{
    std::lock_guard lock(mutex_);
    AudioGraphSnapshot snapshot;
    snapshot.running = running_;
    snapshot.config = config_;
    snapshot.defaultMonitorOutputDevice = defaultMonitorOutputDevice_;
    snapshot.systemAudioDucking = systemAudioDucking_;
    snapshot.format = MakeAudioFormatDescriptor(config_);
    snapshot.clock = clock_.Observation();
    snapshot.registeredInputCount = mixer_.RegisteredInputCount();
    snapshot.submittedFrames = mixer_.SubmittedFrames();
    snapshot.processedFrames = clock_.ProcessedFrames();
    snapshot.acceptedBlocks = mixer_.AcceptedBlocks();
    snapshot.rejectedBlocks = mixer_.RejectedBlocks();
    snapshot.overrunCount = mixer_.OverrunCount();
    snapshot.underrunCount = mixer_.UnderrunCount();
    snapshot.bufferingFrames = mixer_.BufferingFrames();
    snapshot.bufferingIncreaseCount = mixer_.BufferingIncreaseCount();
    snapshot.discontinuityCount = clock_.DiscontinuityCount();
    snapshot.quantaProcessed = quantaProcessed_.load();
    snapshot.lateDeadlines = lateDeadlines_.load();
    snapshot.transitionSnapshotSkips = transitionSnapshotSkips_.load();
    snapshot.registeredOutputTapCount = mixer_.RegisteredOutputTapCount();
    snapshot.outputTapAllocatedSamples = mixer_.OutputTapAllocatedSamples();
    snapshot.rejectedOutputTapRegistrations = mixer_.RejectedOutputTapRegistrations();
    snapshot.droppedOutputTapBlocks = mixer_.DroppedOutputTapBlocks();
    snapshot.skippedOutputTapBlocks = mixer_.SkippedOutputTapBlocks();
    snapshot.realTimeSchedulingActive = realTimeSchedulingActive_.load();
    snapshot.platformRuntimeInitialized = platformRuntimeInitialized_.load();
    snapshot.faulted = faulted_;
    // A fault message takes precedence over the running flag and stays until the next Start clears
    // it.
    snapshot.status = !faultMessage_.empty() ? faultMessage_
                      : running_             ? L"Audio processing is running."
                                             : L"Audio processing is stopped.";
    snapshot.faultCode = faultCode_;
    snapshot.masterMeter = mixer_.MasterMeter();
    snapshot.inputs = mixer_.InputSnapshots();
    snapshot.buses = mixer_.BusSnapshots();
    snapshot.monitors = mixer_.MonitorSnapshots();
    // The mixer supplies the monitor records and the output then adds its own state to them. This
    // has to precede the loop below, which sums the output counters of the monitors.
    monitorOutput_->ApplyOutputState(snapshot.monitors);
    for (const AudioMonitorSnapshot& monitor : snapshot.monitors)
    {
        snapshot.monitorRenderedFrames += monitor.outputRenderedFrames;
        snapshot.monitorSilenceFrames += monitor.outputSilenceFrames;
        snapshot.monitorOutputErrors += monitor.outputErrorCount;
        snapshot.monitorConfigurationChanges += monitor.outputConfigurationChanges;
        snapshot.reservedMonitorTotal += monitor.reservedCounter;
    }
    snapshot.endpoints = endpointCatalog_.Snapshot();
    return snapshot;
}

void AudioGraphSession::PlaySoundClip(const std::wstring& inputId, const std::wstring& playbackId,
                                      const std::wstring& soundId, std::shared_ptr<const AudioClip> clip, bool loop,
                                      float gain)
{
    std::lock_guard lock(mutex_);
    RequireRunningLocked("Audio is not running.");
    mixer_.PlaySoundClip(inputId, playbackId, soundId, std::move(clip), loop, gain);
}

// The first input with local playback also starts the local output, which then runs until Stop.
// Later ones find the flag set and share it.
void AudioGraphSession::RegisterInput(AudioInputDescriptor descriptor)
{
    std::lock_guard lock(mutex_);
    RequireRunningLocked("Audio input registration requires a running graph.");
    if (descriptor.localPlayback && !localPlaybackStarted_.load())
    {
        localPlaybackOutput_->Start(config_);
        localPlaybackOutput_->ConfigureDefaultOutputDevice(L"default");
        // Channel 0 is the one MixLoop fills with the local playback samples.
        localPlaybackOutput_->ConfigureChannel(0, L"default", true, 1.0f);
        // Stored last and with release order, because the mix thread submits to this output as
        // soon as it sees the flag.
        localPlaybackStarted_.store(true, std::memory_order_release);
    }
    // Copied first, since the descriptor is moved into the mixer and its id is needed afterwards.
    const std::wstring id = descriptor.id;
    mixer_.RegisterInput(std::move(descriptor));
    PublishControlStateLocked(id, true);
}

void AudioGraphSession::ConfigureInputSend(const std::wstring& inputId, AudioBusId bus, float gain, bool enabled,
                                           bool muted, bool solo, float leftGain, float rightGain)
{
    std::lock_guard lock(mutex_);
    RequireRunningLocked("Audio route configuration requires a running graph.");
    mixer_.ConfigureSend(inputId, bus, gain, enabled, muted, solo, leftGain, rightGain);
}

void AudioGraphSession::ReplaceInputSends(const std::wstring& inputId, const AudioRouteSends& sends)
{
    std::lock_guard lock(mutex_);
    RequireRunningLocked("Audio route configuration requires a running graph.");
    mixer_.ReplaceSends(inputId, sends);
}

void AudioGraphSession::ConfigureInputMonitorSend(const std::wstring& inputId, std::uint32_t monitor, float gain,
                                                  bool enabled, bool muted, bool solo, float balance,
                                                  bool restoreMuteAfterSolo)
{
    std::lock_guard lock(mutex_);
    RequireRunningLocked("Audio monitor route configuration requires a running graph.");
    mixer_.ConfigureMonitorSend(inputId, monitor, gain, enabled, muted, solo, balance, restoreMuteAfterSolo);
}

void AudioGraphSession::ConfigureBusDefinition(AudioBusId bus, std::wstring name, std::wstring displayCode,
                                               bool enabled, std::wstring monitorId, bool routeToMaster)
{
    std::lock_guard lock(mutex_);
    RequireRunningLocked("Audio bus definition requires a running graph.");
    mixer_.ConfigureBus(bus, std::move(name), std::move(displayCode), enabled, std::move(monitorId), routeToMaster);
}

void AudioGraphSession::ConfigureBusMonitorSend(AudioBusId bus, std::uint32_t monitor, float gain, bool enabled,
                                                bool muted, bool solo, float balance, bool restoreMuteAfterSolo)
{
    std::lock_guard lock(mutex_);
    RequireRunningLocked("Audio bus monitor-send configuration requires a running graph.");
    mixer_.ConfigureBusMonitorSend(bus, monitor, gain, enabled, muted, solo, balance, restoreMuteAfterSolo);
}

void AudioGraphSession::ConfigureMonitorDefinition(std::uint32_t monitor, std::wstring id, std::wstring name,
                                                   std::wstring displayCode, bool enabled, std::wstring device,
                                                   float gain)
{
    std::lock_guard lock(mutex_);
    RequireRunningLocked("Audio monitor definition requires a running graph.");
    // The device name is passed on without a move here because the output call below still needs
    // it.
    mixer_.ConfigureMonitor(monitor, std::move(id), std::move(name), std::move(displayCode), enabled, device, gain);
    // Monitor 0 always plays at the output, whatever its definition says.
    monitorOutput_->ConfigureChannel(monitor, std::move(device), enabled || monitor == 0, gain);
}

void AudioGraphSession::ConfigureDefaultMonitorOutputDevice(std::wstring device)
{
    std::lock_guard lock(mutex_);
    RequireRunningLocked("Default audio monitor output requires a running graph.");
    monitorOutput_->ConfigureDefaultOutputDevice(device);
    defaultMonitorOutputDevice_ = std::move(device);
}

// On a platform without ducking the request is not an error: the output is left alone and the
// stored setting becomes false, so Snapshot does not report ducking after such a call.
void AudioGraphSession::ConfigureSystemAudioDucking(bool enabled)
{
    std::lock_guard lock(mutex_);
    RequireRunningLocked("System audio ducking configuration requires a running graph.");
    if (::Orvex::Platform::Features::QueryPlatformFeatureCatalog().systemAudioDucking)
    {
        monitorOutput_->ConfigureSystemAudioDucking(enabled);
        systemAudioDucking_ = enabled;
    }
    else
    {
        systemAudioDucking_ = false;
    }
}

void AudioGraphSession::ApplyInputControls(const AudioInputGraphSnapshot& controls)
{
    std::lock_guard lock(mutex_);
    RequireRunningLocked("Audio input controls require a running graph.");
    mixer_.ApplyInputControls(controls);
    PublishControlStateLocked(controls.id, false);
}

void AudioGraphSession::SetInputGain(const std::wstring& id, float gain)
{
    std::lock_guard lock(mutex_);
    RequireRunningLocked("Audio input gain requires a running graph.");
    mixer_.SetInputGain(id, gain);
    PublishControlStateLocked(id, false);
}

void AudioGraphSession::SetInputMuted(const std::wstring& id, bool muted)
{
    std::lock_guard lock(mutex_);
    RequireRunningLocked("Audio input mute requires a running graph.");
    mixer_.SetInputMuted(id, muted);
    PublishControlStateLocked(id, false);
}

// The caller does not learn the new state from this call; the observer does, as the state is read
// back after the toggle.
void AudioGraphSession::ToggleInputMuted(const std::wstring& id)
{
    std::lock_guard lock(mutex_);
    RequireRunningLocked("Audio input mute toggle requires a running graph.");
    mixer_.ToggleInputMuted(id);
    PublishControlStateLocked(id, false);
}

// No control state is published here, because that record holds gain and mute but no balance.
void AudioGraphSession::SetInputBalance(const std::wstring& id, float balance)
{
    std::lock_guard lock(mutex_);
    RequireRunningLocked("Audio input balance requires a running graph.");
    mixer_.SetInputBalance(id, balance);
}

void AudioGraphSession::SetInputChannelMode(const std::wstring& id, AudioInputChannelMode mode)
{
    std::lock_guard lock(mutex_);
    RequireRunningLocked("Audio input channel-mode requires a running graph.");
    mixer_.SetInputChannelMode(id, mode);
}

void AudioGraphSession::SetInputSyncOffsetFrames(const std::wstring& id, std::int64_t frames)
{
    std::lock_guard lock(mutex_);
    RequireRunningLocked("Audio input sync offset requires a running graph.");
    mixer_.SetInputSyncOffsetFrames(id, frames);
}

void AudioGraphSession::SetInputDisplayName(const std::wstring& id, std::wstring name)
{
    std::lock_guard lock(mutex_);
    RequireRunningLocked("Audio input name update requires a running graph.");
    mixer_.SetInputDisplayName(id, std::move(name));
}

void AudioGraphSession::SetBusGain(AudioBusId bus, float gain)
{
    std::lock_guard lock(mutex_);
    RequireRunningLocked("Audio bus gain requires a running graph.");
    mixer_.SetBusGain(bus, gain);
}

void AudioGraphSession::SetBusMuted(AudioBusId bus, bool muted)
{
    std::lock_guard lock(mutex_);
    RequireRunningLocked("Audio bus mute requires a running graph.");
    mixer_.SetBusMuted(bus, muted);
}

void AudioGraphSession::ToggleBusMuted(AudioBusId bus)
{
    std::lock_guard lock(mutex_);
    RequireRunningLocked("Audio bus mute toggle requires a running graph.");
    mixer_.ToggleBusMuted(bus);
}

// The lock covers only the running check and is released before the mixer takes the block. Long
// submissions therefore neither hold up control calls nor make the mix thread skip its transition
// update. The block is handed over together with the clock reading of that moment.
AudioMeterSnapshot AudioGraphSession::SubmitInputBlock(const std::wstring& id, const OrvexRuntimeAudioBlockView& block,
                                                       const Runtime::Av::AudioPlaybackPosition* position)
{
    {
        std::lock_guard lock(mutex_);
        RequireRunningLocked("Audio block submission requires a running graph.");
    }
    return mixer_.SubmitInputBlock(id, block, clock_.Observation(), position);
}

void AudioGraphSession::RegisterOutputTap(AudioOutputTapDescriptor descriptor)
{
    std::lock_guard lock(mutex_);
    RequireRunningLocked("Audio output tap registration requires a running graph.");
    mixer_.RegisterOutputTap(std::move(descriptor));
}

void AudioGraphSession::RegisterInputTap(AudioInputTapDescriptor descriptor)
{
    std::lock_guard lock(mutex_);
    RequireRunningLocked("Audio input tap registration requires a running graph.");
    mixer_.RegisterInputTap(std::move(descriptor));
}

void AudioGraphSession::StartTransition(AudioTransitionKind kind, bool manual, double progress, double splitPoint,
                                        bool linearCrossfade, std::map<std::wstring, AudioTransitionInputRole> roles)
{
    std::lock_guard lock(mutex_);
    RequireRunningLocked("Audio transition start requires a running graph.");
    // The policy starts first, because the roles are handed to the mixer with the generation its
    // snapshot shows after the start. In the other order they would carry the generation read
    // before this transition began.
    transitionPolicy_.Start(kind, manual, progress, splitPoint, linearCrossfade);
    mixer_.ConfigureTransitionInputRoles(std::move(roles), transitionPolicy_.Snapshot().generation);
}

void AudioGraphSession::SetTransitionProgress(double progress)
{
    std::lock_guard lock(mutex_);
    RequireRunningLocked("Audio transition progress requires a running graph.");
    transitionPolicy_.SetProgress(progress);
}

// On a stopped graph this does nothing, unlike the setters, which throw; cleanup code can call it
// without checking first.
void AudioGraphSession::RemoveInput(const std::wstring& id)
{
    std::lock_guard lock(mutex_);
    if (!running_)
    {
        return;
    }
    // Read before the removal so the observer can be told the last gain and mute. An input with
    // persistent controls at gain 0.5 and muted is reported with those values; without persistent
    // controls it is reported at gain 0 and unmuted. Both are marked as unregistered.
    AudioInputControlState state = mixer_.InputControlState(id);
    mixer_.RemoveInput(id);
    state.registered = false;
    if (!state.persistentControls)
    {
        state.gain = 0.0f;
        state.muted = false;
    }
    if (inputControlObserver_)
    {
        inputControlObserver_(state, false);
    }
}

// Reports a stopped graph through its return code instead of an exception, so callers have to
// check the result.
std::uint32_t AudioGraphSession::SetInputPhysicalInputId(const std::wstring& id, const std::wstring& physicalId)
{
    std::lock_guard lock(mutex_);
    if (!running_)
    {
        return kPhysicalInputGraphUnavailable;
    }
    return mixer_.SetInputPhysicalInputId(id, physicalId);
}

void AudioGraphSession::ClearTransitionInputRoles()
{
    std::lock_guard lock(mutex_);
    if (running_)
    {
        mixer_.ClearTransitionInputRoles();
    }
}

void AudioGraphSession::RemoveOutputTap(const std::wstring& id)
{
    std::lock_guard lock(mutex_);
    if (running_)
    {
        mixer_.RemoveOutputTap(id);
    }
}

void AudioGraphSession::RemoveInputTap(const std::wstring& id)
{
    std::lock_guard lock(mutex_);
    if (running_)
    {
        mixer_.RemoveInputTap(id);
    }
}

bool AudioGraphSession::TryReadOutputTapBlock(const std::wstring& id, AudioOutputTapBlock& block)
{
    std::lock_guard lock(mutex_);
    // On a stopped graph the mixer is not asked: the result is false and the caller's block stays
    // as it was.
    return running_ && mixer_.TryReadOutputTapBlock(id, block);
}

bool AudioGraphSession::TryReadInputTapBlock(const std::wstring& id, AudioInputTapBlock& block)
{
    std::lock_guard lock(mutex_);
    return running_ && mixer_.TryReadInputTapBlock(id, block);
}

bool AudioGraphSession::TryReadLatestOutputTapBlock(const std::wstring& id, AudioOutputTapBlock& block,
                                                    std::uint64_t& skipped)
{
    std::lock_guard lock(mutex_);
    // Set before the running check, so the caller gets 0 and not an old count even when the graph
    // is stopped.
    skipped = 0;
    return running_ && mixer_.TryReadLatestOutputTapBlock(id, block, skipped);
}

bool AudioGraphSession::TryGetInputMeter(const std::wstring& id, AudioMeterSnapshot& meter)
{
    std::lock_guard lock(mutex_);
    return running_ && mixer_.TryGetInputMeter(id, meter);
}

void AudioGraphSession::ReleaseManualTransition()
{
    std::lock_guard lock(mutex_);
    if (running_)
    {
        transitionPolicy_.ReleaseManual();
    }
}

// Ends the transition in the policy and, on request, tells the mixer to hold the input gains. The
// input roles are not cleared here, as they are in CancelTransition; ClearTransitionInputRoles
// does that separately.
void AudioGraphSession::CompleteTransition(bool holdInputGains)
{
    std::lock_guard lock(mutex_);
    if (!running_)
    {
        return;
    }
    transitionPolicy_.Complete();
    if (holdInputGains)
    {
        mixer_.HoldTransitionInputGains();
    }
}

void AudioGraphSession::CancelTransition()
{
    std::lock_guard lock(mutex_);
    if (!running_)
    {
        return;
    }
    transitionPolicy_.Cancel();
    mixer_.ClearTransitionInputRoles();
}

// Passed to the mixer whether or not the graph runs, while PlaySoundClip requires a running graph.
void AudioGraphSession::ControlSoundClip(const std::wstring& playbackId, AudioClipState action)
{
    std::lock_guard lock(mutex_);
    mixer_.ControlSoundClip(playbackId, action);
}

void AudioGraphSession::StopSoundClips(const std::wstring& inputId)
{
    std::lock_guard lock(mutex_);
    mixer_.StopSoundClips(inputId);
}

std::vector<AudioClipPlayback> AudioGraphSession::SoundClipSnapshot()
{
    std::lock_guard lock(mutex_);
    return mixer_.SoundClipSnapshot();
}

AudioTransitionSnapshot AudioGraphSession::TransitionSnapshot() const
{
    std::lock_guard lock(mutex_);
    return transitionPolicy_.Snapshot();
}

AudioTransitionInputRole AudioGraphSession::InputTransitionRole(const std::wstring& inputId) const
{
    std::lock_guard lock(mutex_);
    return mixer_.InputTransitionRole(inputId);
}

void AudioGraphSession::ConfigureInputFilters(const std::wstring& inputId, AudioFilterChain chain)
{
    std::lock_guard lock(mutex_);
    RequireRunningLocked("Audio input filters require a running graph.");
    mixer_.ConfigureInputFilters(inputId, std::move(chain));
}

void AudioGraphSession::ConfigureBusFilters(AudioBusId bus, AudioFilterChain chain)
{
    std::lock_guard lock(mutex_);
    RequireRunningLocked("Audio bus filters require a running graph.");
    mixer_.ConfigureBusFilters(bus, std::move(chain));
}

AudioFilterStats AudioGraphSession::FilterStats() const
{
    std::lock_guard lock(mutex_);
    return mixer_.FilterStats();
}

// Replaces the previous observer, and an empty one turns publishing off. Inputs registered earlier
// are not reported by this call; PublishInputControlStates replays them.
void AudioGraphSession::SetInputControlObserver(InputControlObserver observer)
{
    std::lock_guard lock(mutex_);
    inputControlObserver_ = std::move(observer);
}

// Reports the mixer's current input states as announced, just as a registration does, so an
// observer set late can catch up.
void AudioGraphSession::PublishInputControlStates()
{
    std::lock_guard lock(mutex_);
    if (!inputControlObserver_)
    {
        return;
    }
    for (const AudioInputControlState& state : mixer_.InputControlStates())
    {
        inputControlObserver_(state, true);
    }
}

// Goes to the mixer without the session lock or a running check, so it can be called before Start.
void AudioGraphSession::ConfigureMeterSettings(AudioMeterSettings settings)
{
    mixer_.ConfigureMeterSettings(settings);
}

AudioMeterSettings AudioGraphSession::MeterSettings() const
{
    return mixer_.MeterSettings();
}

void AudioGraphSession::ConfigurePlaybackFadeDefaults(bool useFadeIn, bool useFadeOut,
                                                      std::uint32_t durationMilliseconds)
{
    mixer_.ConfigurePlaybackFadeDefaults(useFadeIn, useFadeOut, durationMilliseconds);
}

void AudioGraphSession::ConfigureInputPlaybackFade(const std::wstring& id, SceneAudioFadeSettings settings)
{
    mixer_.ConfigureInputPlaybackFade(id, settings);
}

// Takes no session lock, so polling meters neither waits for control calls nor makes the mix
// thread skip a transition update. The session adds the endpoint revision itself, and only when a
// frame was read.
bool AudioGraphSession::TryReadMeterFrame(AudioMeterFrameSnapshot& frame) const
{
    if (!mixer_.TryReadMeterFrame(frame))
    {
        return false;
    }
    frame.endpointCatalogRevision = endpointCatalog_.Revision();
    return true;
}

// Lets the visitor see the mixer's frame by reference instead of filling a caller's copy. The
// endpoint revision is read before the visit and passed beside the frame, as the frame is constant
// there.
bool AudioGraphSession::TryVisitMeterFrame(MeterFrameVisitor visit, void* context) const
{
    // Carries the visitor, its context and the revision through the mixer's single context
    // pointer, since a lambda without captures is needed for a plain function pointer. It lives on
    // this stack frame and is valid only during the call.
    struct Forward
    {
        MeterFrameVisitor visit;
        void* context;
        std::uint64_t revision;
    } forward{visit, context, endpointCatalog_.Revision()};
    return mixer_.TryVisitMeterFrame(
        [](const AudioMeterFrameSnapshot& frame, void* forwarded) noexcept
        {
            const Forward& target = *static_cast<const Forward*>(forwarded);
            // The surrounding lambda is noexcept, so an exception leaving the visitor would
            // terminate the process.
            target.visit(frame, target.revision, target.context);
        },
        &forward);
}

// Runs without the session lock, so a slow device enumeration does not block control calls.
AudioEndpointCatalogSnapshot AudioGraphSession::RefreshEndpointCatalog()
{
    return endpointCatalog_.Refresh();
}

bool AudioGraphSession::TryGetInputPresentationTime(const std::wstring& id, OrvexRuntimeMediaTime& time) const
{
    // Prefers the time of the input itself and falls back to the mixer's general presentation
    // time. The result is false only when neither is available.
    return mixer_.TryGetInputPresentationTime(id, time) || mixer_.TryGetPresentationTime(time);
}

// MixLoop copies the probe when it begins, so a probe set during a run takes effect only after the
// next Start.
void AudioGraphSession::SetQuantumProbeForTesting(QuantumProbe probe)
{
    std::lock_guard lock(mutex_);
    quantumProbe_ = std::move(probe);
}

} // namespace Orvex::Native::Audio
