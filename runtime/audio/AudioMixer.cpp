// The mixer's life: construction, Start (which resets every member), Stop, the meter
// settings, the commit of a configuration change, the triple-buffered meter frames and
// the counters.

#include "runtime/audio/AudioMixer.h"

#include "runtime/audio/AudioMixerTapState.h"

#include <algorithm>
#include <string>

namespace Orvex::Native::Audio
{

// Allocates the three meter buffers once and gives each send list its full capacity.
// PublishMeterFrameLocked stops adding records at that capacity, so the lists do not grow while
// publishing.
AudioMixer::AudioMixer() : meterFrames_(std::make_unique<std::array<MeterFrameBuffer, 3>>())
{
    for (MeterFrameBuffer& buffer : *meterFrames_)
    {
        buffer.frame.sends.reserve(kAudioMeterFrameSendCapacity);
    }
}

AudioMixer::~AudioMixer() = default;

AudioMeterSnapshot AudioMixer::MakeSilentMeter(std::wstring identity,
                                               const OrvexRuntimeClockObservation& observation) const
{
    AudioMeterSnapshot meter;
    meter.identity = std::move(identity);
    meter.clock = observation;
    // A stored channel count of 0 falls back to two silent channels. Start stores config_ before
    // it builds meters, so with 6 channels configured they get entries 0 to 5.
    const std::uint32_t channels = config_.channelCount != 0 ? config_.channelCount : 2;
    meter.channels.resize(channels);
    for (std::uint32_t c = 0; c < channels; ++c)
    {
        meter.channels[c] = AudioMeterChannelSnapshot{c, 0, 0, 0, 0, 0, 0, 0, 0, 0, false, false, false};
    }
    return meter;
}

std::uint64_t AudioMixer::AdvanceStateRevisionLocked() noexcept
{
    if (stateRevision_ != ~0ull)
    {
        ++stateRevision_;
    }
    return stateRevision_;
}

// Call it last, once the members have changed: the revision must advance before the frame is
// built, because the frame records it.
void AudioMixer::CommitLocked()
{
    AdvanceStateRevisionLocked();
    PublishMeterFrameLocked(masterMeter_.clock);
}

void AudioMixer::RecomputeBusMonitorRoutesLocked(AudioBusSnapshot& bus) noexcept
{
    bus.hasMonitorRoutes = false;
    for (std::uint32_t m = 0; m < kAudioMonitorCount; ++m)
    {
        // A route counts only while the bus itself is enabled. Routes set on a disabled bus give
        // disabled sends and hasMonitorRoutes false, but monitorRoutes stays as it was for the
        // next recomputation.
        bus.monitorSends[m].enabled = bus.enabled && bus.monitorRoutes[m];
        bus.hasMonitorRoutes = bus.hasMonitorRoutes || bus.monitorSends[m].enabled;
    }
}

void AudioMixer::ResetClipVoicesLocked() noexcept
{
    for (AudioClipVoice& voice : clipVoices_)
    {
        voice = AudioClipVoice{};
    }
}

void AudioMixer::ClearTapsLocked()
{
    {
        // The inner scope releases outputTapMutex_ before inputTapMutex_ is taken, so the two are
        // not held together here. Map, per-bus counts and sample total are cleared under one lock
        // and stay consistent with one another.
        std::lock_guard tapLock(outputTapMutex_);
        outputTaps_.clear();
        outputTapCounts_.fill(0);
        outputTapAllocatedSamples_ = 0;
        rejectedOutputTapRegistrations_ = 0;
        droppedOutputTapBlocks_.store(0);
        skippedOutputTapBlocks_.store(0);
    }
    std::lock_guard tapLock(inputTapMutex_);
    inputTaps_.clear();
    inputTapCounts_.clear();
}

void AudioMixer::Start(const AudioGraphConfig& config)
{
    // The validation, the format test and the running test all come before the first member is
    // written, so a throw from them leaves the mixer unchanged.
    ValidateAudioGraphConfig(config);
    if (config.sampleFormat != ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_INTERLEAVED)
    {
        throw AudioException("The authoritative native mix graph requires float32-interleaved samples.",
                             AudioErrorCode::UnsupportedFormat);
    }
    std::lock_guard lock(mutex_);
    if (running_)
    {
        throw AudioException("Audio mixer is already running.", AudioErrorCode::InvalidState);
    }
    config_ = config;
    format_ = MakeAudioFormatDescriptor(config);

    // Inputs go before the calculator is reset, because each one keeps raw pointers to meter
    // states.
    inputs_.clear();
    ResetClipVoicesLocked();
    transitionRoles_.clear();
    transitionConflictGroups_.clear();
    transitionGeneration_ = 0;
    holdTransitionGains_ = false;
    sidechainRegistry_.clear();
    ClearBusFiltersLocked();
    meterCalculator_.Reset();
    skippedPublications_ = 0;
    for (MeterFrameBuffer& buffer : *meterFrames_)
    {
        buffer.frame.sends.clear();
        if (buffer.frame.sends.capacity() < kAudioMeterFrameSendCapacity)
        {
            buffer.frame.sends.reserve(kAudioMeterFrameSendCapacity);
        }
    }
    ClearTapsLocked();

    acceptedBlocks_ = rejectedBlocks_ = submittedFrames_ = overruns_ = underruns_ = 0;
    bufferingFrames_ = bufferingIncreases_ = 0;
    nextQuantumStartFrame_ = 0;
    lastObservedClockFrame_ = 0;
    lastQuantumClock_ = {};
    pendingDiscontinuity_ = false;
    filterStats_ = {};

    OrvexRuntimeClockObservation initial{};
    initial.size = sizeof(OrvexRuntimeClockObservation);
    initial.clockDomain = ORVEX_RUNTIME_CLOCK_DOMAIN_AUDIO_MASTER;
    initial.position.size = sizeof(OrvexRuntimeMediaTime);
    initial.position.timebaseDenominator = config.sampleRate;
    initial.running = 1;

    const std::size_t samples = static_cast<std::size_t>(config.channelCount) * config.quantumFrames;
    static constexpr const wchar_t* kCodes = L"MABCDEFGH";
    for (std::uint32_t b = 0; b < kAudioBusCount; ++b)
    {
        AudioBusSnapshot& bus = buses_[b];
        bus = AudioBusSnapshot{};
        bus.id = b;
        bus.name = AudioBusLabel(b);
        // The letter is picked by bus index: bus 0 gets M, bus 1 gets A and bus 8 gets H. A tenth
        // bus would need a tenth letter here.
        bus.displayCode = std::wstring(1, kCodes[b]);
        bus.enabled = b == 0;
        RecomputeBusMonitorRoutesLocked(bus);
        // The name must be set by now, as it becomes the meter's identity. PrepareMeter has to run
        // before FindMeterState with that same identity, so that there is a state to keep a
        // pointer to.
        bus.meter = MakeSilentMeter(bus.name, initial);
        meterCalculator_.PrepareMeter(bus.meter.identity, config.channelCount);
        busMeterStates_[b] = meterCalculator_.FindMeterState(bus.meter.identity);
        busScratch_[b].assign(samples, 0.0f);
    }
    for (std::uint32_t m = 0; m < kAudioMonitorCount; ++m)
    {
        AudioMonitorSnapshot& monitor = monitors_[m];
        monitor = AudioMonitorSnapshot{};
        monitor.index = m;
        monitor.id = std::to_wstring(m);
        monitor.name = L"Channel " + monitor.id;
        monitor.displayCode = monitor.id;
        monitor.enabled = m == 0;
        // Monitor meters are keyed apart from bus meters; the master bus meter and the
        // master meter share "Master".
        monitor.meter = MakeSilentMeter(monitor.name, initial);
        meterCalculator_.PrepareMeter(monitor.meter.identity, config.channelCount);
        monitorMeterStates_[m] = meterCalculator_.FindMeterState(monitor.meter.identity);
    }
    masterMeter_ = MakeSilentMeter(L"Master", initial);
    meterCalculator_.PrepareMeter(L"Master", config.channelCount);

    // Set before publishing, so that the first frame of the run already says running.
    running_ = true;
    AdvanceStateRevisionLocked();
    PublishMeterFrameLocked(initial);
}

// Runs its full course on a stopped mixer too, so a repeated call still advances the revision. Bus
// and monitor snapshots, the master meter and the block counters are left alone; their last values
// stay readable until the next Start.
void AudioMixer::Stop() noexcept
{
    std::lock_guard lock(mutex_);
    running_ = false;
    inputs_.clear();
    ResetClipVoicesLocked();
    transitionRoles_.clear();
    transitionConflictGroups_.clear();
    transitionGeneration_ = 0;
    holdTransitionGains_ = false;
    sidechainRegistry_.clear();
    ClearBusFiltersLocked();
    meterCalculator_.Reset();
    busMeterStates_.fill(nullptr);
    monitorMeterStates_.fill(nullptr);
    // Locking a mutex can throw and Stop is noexcept, so an exception escaping from here would end
    // the process. The revision and the closing frame are still handled afterwards.
    try
    {
        ClearTapsLocked();
    }
    catch (...)
    {
    }
    AdvanceStateRevisionLocked();
    PublishMeterFrameLocked(masterMeter_.clock);
}

bool AudioMixer::IsRunning() const
{
    std::lock_guard lock(mutex_);
    return running_;
}

std::uint64_t AudioMixer::StateRevision() const
{
    std::lock_guard lock(mutex_);
    return stateRevision_;
}

void AudioMixer::ConfigureMeterSettings(AudioMeterSettings settings)
{
    std::lock_guard lock(mutex_);
    // A copy taken before Configure overwrites the settings, for the comparison below. Repeating
    // the current settings therefore neither advances the revision nor publishes a frame.
    const AudioMeterSettings previous = meterCalculator_.Settings();
    meterCalculator_.Configure(settings);
    meterSettingsPacked_.store(AudioMeterCalculator::PackSettings(settings), std::memory_order_release);
    if (!(previous == settings))
    {
        CommitLocked();
    }
}

AudioMeterSettings AudioMixer::MeterSettings() const noexcept
{
    return AudioMeterCalculator::UnpackSettings(meterSettingsPacked_.load(std::memory_order_acquire));
}

// Fills a buffer that is not current and only then makes it current. The caller holds mutex_,
// which keeps it to one publisher at a time; frame readers do not take that lock and are tracked
// by the reader counts.
void AudioMixer::PublishMeterFrameLocked(const OrvexRuntimeClockObservation& observation)
{
    std::array<MeterFrameBuffer, 3>& buffers = *meterFrames_;
    const std::uint32_t current = currentFrame_.load(std::memory_order_acquire);
    // With buffer 2 current, buffer 0 is tried first and buffer 1 second. If both still have
    // readers, the old frame stays current and just the skip count rises.
    std::uint32_t chosen = (current + 1) % 3;
    if (buffers[chosen].readers.load(std::memory_order_acquire) != 0)
    {
        chosen = (current + 2) % 3;
        if (buffers[chosen].readers.load(std::memory_order_acquire) != 0)
        {
            ++skippedPublications_;
            return;
        }
    }
    AudioMeterFrameSnapshot& frame = buffers[chosen].frame;
    frame.sequence = ++frameSequence_;
    frame.skippedPublications = skippedPublications_;
    frame.configurationRevision = stateRevision_;
    frame.running = running_;
    frame.settings = meterCalculator_.Settings();
    frame.warningScale = AudioMeterCalculator::WarningScale(frame.settings.peakType);
    frame.errorScale = AudioMeterCalculator::ErrorScale(frame.settings.peakType);
    frame.clock = observation;
    CopyMeterValue(masterMeter_, frame.mix);
    for (std::uint32_t b = 0; b < kAudioBusCount; ++b)
    {
        CopyMeterValue(buses_[b].meter, frame.buses[b]);
    }
    for (std::uint32_t m = 0; m < kAudioMonitorCount; ++m)
    {
        CopyMeterValue(monitors_[m].meter, frame.monitors[m]);
    }
    frame.inputCount = inputs_.size();
    // Inputs beyond the capacity are counted but not stored: with room for 64 and 70 inputs, 64
    // are stored and 6 omitted. A reader must stop at storedInputCount, as later slots are not
    // rewritten.
    frame.storedInputCount =
        static_cast<std::uint32_t>(std::min<std::size_t>(inputs_.size(), kAudioMeterFrameInputCapacity));
    frame.omittedInputCount = frame.inputCount - frame.storedInputCount;
    std::uint32_t stored = 0;
    for (const auto& [id, input] : inputs_)
    {
        if (stored == frame.storedInputCount)
        {
            break;
        }
        frame.inputs[stored].meterIdentity = input.meterIdentity;
        CopyMeterValue(input.meter, frame.inputs[stored].meter);
        ++stored;
    }
    frame.sends.clear();
    frame.sendCount = 0;
    for (const auto& [id, input] : inputs_)
    {
        for (std::uint32_t b = 0; b < kAudioBusCount; ++b)
        {
            bool counted = input.routeSends[b].enabled;
            // An input also counts for a bus when another member of its physical group has the
            // send enabled. If two inputs share group 5 and just one is sent to bus 2, both are
            // counted. Group 0 means no group, so such inputs are not matched with each other.
            if (!counted && input.physicalGroup != 0)
            {
                for (const auto& [otherId, other] : inputs_)
                {
                    if (other.physicalGroup == input.physicalGroup && other.routeSends[b].enabled)
                    {
                        counted = true;
                        break;
                    }
                }
            }
            if (!counted)
            {
                continue;
            }
            // Counted before the capacity test, so sendCount is the full number and
            // omittedSendCount the part that found no room.
            ++frame.sendCount;
            if (frame.sends.size() < kAudioMeterFrameSendCapacity)
            {
                AudioInputRouteMeterFrameSnapshot& record = frame.sends.emplace_back();
                record.meterIdentity = input.meterIdentity;
                record.busIndex = b;
                CopyMeterValue(input.routeMeters[b], record.meter);
            }
        }
    }
    frame.omittedSendCount = frame.sendCount - frame.sends.size();
    // The release store comes after the last write to the frame, so a reader that loads this index
    // with acquire sees the frame complete.
    currentFrame_.store(chosen, std::memory_order_release);
}

bool AudioMixer::TryReadMeterFrame(AudioMeterFrameSnapshot& frame) const
{
    std::array<MeterFrameBuffer, 3>& buffers = *meterFrames_;
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        const std::uint32_t index = currentFrame_.load(std::memory_order_acquire);
        buffers[index].readers.fetch_add(1, std::memory_order_acq_rel);
        // The index is read again after registering as a reader. If a publication moved it in
        // between, the publisher may already be choosing this buffer for reuse, so the reader
        // signs off and starts over.
        if (currentFrame_.load(std::memory_order_acquire) == index)
        {
            frame = buffers[index].frame;
            buffers[index].readers.fetch_sub(1, std::memory_order_acq_rel);
            return true;
        }
        buffers[index].readers.fetch_sub(1, std::memory_order_acq_rel);
    }
    return false;
}

bool AudioMixer::TryVisitMeterFrame(MeterFrameVisitor visit, void* context) const
{
    std::array<MeterFrameBuffer, 3>& buffers = *meterFrames_;
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        const std::uint32_t index = currentFrame_.load(std::memory_order_acquire);
        buffers[index].readers.fetch_add(1, std::memory_order_acq_rel);
        if (currentFrame_.load(std::memory_order_acquire) == index)
        {
            visit(buffers[index].frame, context);
            // Reached after each visit because the visitor is noexcept. While it runs, its buffer
            // is closed to the publisher, so a slow visitor makes skipped publications more
            // likely.
            buffers[index].readers.fetch_sub(1, std::memory_order_acq_rel);
            return true;
        }
        buffers[index].readers.fetch_sub(1, std::memory_order_acq_rel);
    }
    return false;
}

std::uint64_t AudioMixer::RegisteredInputCount() const
{
    std::lock_guard lock(mutex_);
    return inputs_.size();
}

// The counters are plain integers, so each getter takes mutex_, and two calls in a row may see the
// state of different quanta.
std::uint64_t AudioMixer::AcceptedBlocks() const
{
    std::lock_guard lock(mutex_);
    return acceptedBlocks_;
}

std::uint64_t AudioMixer::RejectedBlocks() const
{
    std::lock_guard lock(mutex_);
    return rejectedBlocks_;
}

std::uint64_t AudioMixer::SubmittedFrames() const
{
    std::lock_guard lock(mutex_);
    return submittedFrames_;
}

std::uint64_t AudioMixer::BufferingFrames() const
{
    std::lock_guard lock(mutex_);
    return bufferingFrames_;
}

std::uint64_t AudioMixer::BufferingIncreaseCount() const
{
    std::lock_guard lock(mutex_);
    return bufferingIncreases_;
}

std::uint64_t AudioMixer::OverrunCount() const
{
    std::lock_guard lock(mutex_);
    return overruns_;
}

std::uint64_t AudioMixer::UnderrunCount() const
{
    std::lock_guard lock(mutex_);
    return underruns_;
}

AudioFilterStats AudioMixer::FilterStats() const
{
    std::lock_guard lock(mutex_);
    return filterStats_;
}

// Returns a copy made under the lock, so the caller may keep it while the mix goes on.
AudioMeterSnapshot AudioMixer::MasterMeter() const
{
    std::lock_guard lock(mutex_);
    return masterMeter_;
}

} // namespace Orvex::Native::Audio
