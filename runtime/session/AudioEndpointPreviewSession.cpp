/*
 * Captures one endpoint or one application on a worker thread and turns the blocks into a snapshot
 * that another thread can read. Start launches Run, which builds the capture settings and
 * callbacks and then stays inside the shared capture until it ends. Blocks and state changes reach
 * the meter sink through those callbacks, and the sink folds them into its snapshot under a mutex.
 * Stop raises a flag the capture polls and then joins the worker, so the session outlives the
 * pointers it gave to the capture.
 */
#include "runtime/session/AudioEndpointPreviewSession.h"

#include "foundation/platform/ProcessIdentity.h"
#include "runtime/media/capture/SharedAudioCapture.h"
#include "runtime/session/UiLocalization.h"

#include <utility>

namespace Orvex::Native::Runtime
{

OrvexRuntimeClockObservation MakeAudioBlockObservation(const OrvexRuntimeAudioBlockView& block)
{
    OrvexRuntimeClockObservation observation{};
    observation.size = sizeof(OrvexRuntimeClockObservation);
    observation.clockDomain = ORVEX_RUNTIME_CLOCK_DOMAIN_SOURCE;
    observation.position = block.presentationTime;
    observation.monotonicTime = static_cast<std::int64_t>(Orvex::Platform::Foundation::MonotonicNanosecondsNow());
    observation.monotonicFrequency = 1'000'000'000;
    observation.tickCount = block.sequenceNumber;
    observation.running = 1;
    return observation;
}

Audio::AudioMeterSnapshot MakeSilentPreviewMeter(const std::wstring& meterId)
{
    Audio::AudioMeterSnapshot meter;
    meter.identity = meterId;
    meter.clock.size = sizeof(OrvexRuntimeClockObservation);
    meter.clock.clockDomain = ORVEX_RUNTIME_CLOCK_DOMAIN_SOURCE;
    meter.clock.position.size = sizeof(OrvexRuntimeMediaTime);
    meter.clock.position.value = 0;
    // Even a zero time needs a non-zero timebase to be convertible, so it is given as 0 in units
    // of one nanosecond.
    meter.clock.position.timebaseNumerator = 1;
    meter.clock.position.timebaseDenominator = 1'000'000'000;
    meter.clock.monotonicTime = static_cast<std::int64_t>(Orvex::Platform::Foundation::MonotonicNanosecondsNow());
    meter.clock.monotonicFrequency = 1'000'000'000;
    meter.clock.running = 1;
    for (std::uint32_t channel = 0; channel < 2; ++channel)
    {
        Audio::AudioMeterChannelSnapshot silent{};
        silent.channel = channel;
        silent.rmsDb = -120.0f;
        silent.peakDb = -120.0f;
        silent.peakHoldDb = -120.0f;
        silent.inputPeakDb = -120.0f;
        silent.peakZone = 0;
        silent.inputPeakZone = 0;
        meter.channels.push_back(silent);
    }
    return meter;
}

using MeterSink = AudioEndpointPreviewSession::MeterSink;

MeterSink::MeterSink(std::wstring previewId, Audio::AudioEndpointFlow flow, std::wstring endpointId,
                     bool applicationAudio)
    : previewId_(std::move(previewId)), flow_(flow), endpointId_(std::move(endpointId)),
      applicationAudio_(applicationAudio)
{
    calculator_.Configure({Audio::AudioMeterDecayRate::Fast, Audio::AudioPeakMeterType::Sample});
    // The snapshot is filled before the first block, so an early poll already finds the ids, a
    // silent meter and the starting text.
    snapshot_.previewId = previewId_;
    snapshot_.flow = flow_;
    snapshot_.endpointId = endpointId_;
    snapshot_.meter = MakeSilentMeter();
    snapshot_.statusText = StartingStatusText();
}

std::wstring MeterSink::Label() const
{
    if (applicationAudio_)
    {
        return L"Application audio";
    }
    return flow_ == Audio::AudioEndpointFlow::Output ? L"Output" : L"Input";
}

std::wstring MeterSink::StartingStatusText() const
{
    // Label() is capitalised to open a sentence; here the word stands in the middle, as in
    // "Starting application audio preview."
    const wchar_t* lower =
        applicationAudio_ ? L"application audio" : (flow_ == Audio::AudioEndpointFlow::Output ? L"output" : L"input");
    return std::wstring(L"Starting ") + lower + L" preview.";
}

std::wstring MeterSink::ActiveStatusText() const
{
    return Label() + L" preview active.";
}

std::wstring MeterSink::StoppedStatusText() const
{
    return Label() + L" preview stopped.";
}

Audio::AudioMeterSnapshot MeterSink::MakeSilentMeter() const
{
    return MakeSilentPreviewMeter(previewId_);
}

// Metering is done before the lock is taken, so a polling host waits only for the update of the
// snapshot. An exception becomes the answer "invalid" and does not unwind into the capture; when
// the metering throws, the snapshot keeps its previous state.
OrvexRuntimeQueueAdmission MeterSink::SubmitAudioBlock(const OrvexRuntimeAudioBlockView& block,
                                                       const Av::AudioPlaybackPosition*)
{
    try
    {
        const OrvexRuntimeClockObservation observation = MakeAudioBlockObservation(block);
        Audio::AudioMeterSnapshot meter = calculator_.Calculate(previewId_, block, observation, 1.0f, false);
        std::lock_guard lock(mutex_);
        snapshot_.meter = std::move(meter);
        snapshot_.frameTotal += block.frameCount;
        snapshot_.blockTotal += 1;
        // A delivered block shows that the capture works, so it also clears an earlier degraded
        // state and its native code.
        snapshot_.active = true;
        snapshot_.degraded = false;
        snapshot_.nativeCode = 0;
        snapshot_.statusText = ActiveStatusText();
        snapshot_.detailText.clear();
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    catch (...)
    {
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
}

// The silent meter is built before the lock to keep the locked part short. The frame, block and
// admission totals are not reset, so they run on when one session is started again.
void MeterSink::ReportStarting()
{
    Audio::AudioMeterSnapshot silent = MakeSilentMeter();
    std::lock_guard lock(mutex_);
    snapshot_.active = false;
    snapshot_.degraded = false;
    snapshot_.nativeCode = 0;
    snapshot_.statusText = StartingStatusText();
    snapshot_.detailText.clear();
    snapshot_.meter = std::move(silent);
}

void MeterSink::ReportStopped()
{
    Audio::AudioMeterSnapshot silent = MakeSilentMeter();
    std::lock_guard lock(mutex_);
    snapshot_.active = false;
    snapshot_.degraded = false;
    snapshot_.nativeCode = 0;
    snapshot_.statusText = StoppedStatusText();
    snapshot_.detailText.clear();
    snapshot_.meter = std::move(silent);
}

void MeterSink::ReportRecovered()
{
    std::lock_guard lock(mutex_);
    snapshot_.active = true;
    snapshot_.degraded = false;
    snapshot_.nativeCode = 0;
    snapshot_.statusText = ActiveStatusText();
    snapshot_.detailText.clear();
}

void MeterSink::ReportFailed(const Providers::SourceProviderResult& result)
{
    std::wstring text = Label() + UiMessage(L"native.ded6f7ebb0d604b7");
    std::lock_guard lock(mutex_);
    // The meter is left as the last block or report set it; only the flags, the code and the texts
    // change.
    snapshot_.active = false;
    snapshot_.degraded = true;
    snapshot_.nativeCode = result.nativeCode;
    snapshot_.statusText = std::move(text);
    snapshot_.detailText.clear();
}

void MeterSink::ReportDegraded(const Providers::SourceProviderResult& result)
{
    std::wstring text = Label() + UiMessage(L"native.f901b6c1590e2b6f");
    std::lock_guard lock(mutex_);
    snapshot_.active = false;
    snapshot_.degraded = true;
    snapshot_.nativeCode = result.nativeCode;
    snapshot_.statusText = std::move(text);
    snapshot_.detailText.clear();
}

void MeterSink::RecordAdmission(OrvexRuntimeQueueAdmission admission, std::uint32_t flags)
{
    if (admission == ORVEX_RUNTIME_QUEUE_ADMITTED)
    {
        return;
    }
    std::wstring text =
        admission == ORVEX_RUNTIME_QUEUE_CLOSED ? StoppedStatusText() : Label() + UiMessage(L"native.d39485d553d4fa8c");
    std::lock_guard lock(mutex_);
    snapshot_.admissionEvents += 1;
    // The flags stay on the meter until the next metered block or silent report replaces it whole.
    snapshot_.meter.reserved |= flags;
    // Closed reads as the end of the preview. Another refusal marks it degraded but leaves active
    // as it was, and the next metered block clears the mark.
    if (admission == ORVEX_RUNTIME_QUEUE_CLOSED)
    {
        snapshot_.active = false;
    }
    else
    {
        snapshot_.degraded = true;
    }
    snapshot_.statusText = std::move(text);
}

AudioEndpointPreviewSnapshot MeterSink::Snapshot() const
{
    std::lock_guard lock(mutex_);
    return snapshot_;
}

// The sink is built from the members because the string parameters have been moved from by then,
// which requires the ids, flow and process id to be declared before sink_. A non-zero process id
// makes this an application preview.
AudioEndpointPreviewSession::AudioEndpointPreviewSession(std::wstring previewId, Audio::AudioEndpointFlow flow,
                                                         std::wstring endpointId, bool captureOption,
                                                         std::uint32_t processId)
    : previewId_(std::move(previewId)), flow_(flow), endpointId_(std::move(endpointId)), captureOption_(captureOption),
      processId_(processId), sink_(previewId_, flow_, endpointId_, processId_ != 0)
{
}

AudioEndpointPreviewSession::~AudioEndpointPreviewSession()
{
    Stop();
}

RuntimeResult AudioEndpointPreviewSession::Start()
{
    if (previewId_.empty())
    {
        return MakeResult(RuntimeCode::InvalidArgument, L"Audio endpoint preview requires a preview id.");
    }
    if (flow_ != Audio::AudioEndpointFlow::Output && flow_ != Audio::AudioEndpointFlow::Input)
    {
        return MakeResult(RuntimeCode::InvalidArgument,
                          L"Audio endpoint preview requires an input or output endpoint flow.");
    }
    // The exchange lets just one of several simultaneous callers through. It follows the argument
    // checks, so a call refused by them leaves the flag alone.
    if (running_.exchange(true))
    {
        return MakeResult(RuntimeCode::InvalidArgument, L"Audio endpoint preview session is already running.");
    }
    if (worker_.joinable())
    {
        // A worker that ended by itself: nothing of it is left to wait for.
        worker_.join();
    }
    // Both steps must precede the thread: a stop flag left from the last run would end the new
    // capture, and a late starting report could overwrite one from the worker.
    stopRequested_.store(false);
    sink_.ReportStarting();
    try
    {
        worker_ = std::thread([this] { Run(); });
    }
    catch (const std::system_error&)
    {
        // Without this, later calls would be refused as already running.
        running_.store(false);
        return MakeResult(RuntimeCode::Failed, L"Audio endpoint preview could not start.");
    }
    return RuntimeOk();
}

void AudioEndpointPreviewSession::Stop()
{
    // False when the worker already ended by itself; its final report, such as a failure, then
    // stays in the snapshot.
    const bool wasRunning = running_.exchange(false);
    // Set before the join, because the capture learns of the stop through this flag and a join
    // without it could wait forever.
    stopRequested_.store(true);
    if (worker_.joinable())
    {
        try
        {
            worker_.join();
        }
        catch (const std::system_error&)
        {
        }
    }
    if (wasRunning)
    {
        sink_.ReportStopped();
    }
}

void AudioEndpointPreviewSession::Run()
{
    Media::Capture::AudioEndpointCaptureSettings settings;
    // A process id outranks the flow and the endpoint id. Id 4312, for example, gives the kind
    // Application and the endpoint id "4312".
    if (processId_ != 0)
    {
        settings.kind = Media::Capture::AudioCaptureEndpointKind::Application;
        settings.endpointId = std::to_wstring(processId_);
        settings.processId = static_cast<std::int32_t>(processId_);
    }
    else
    {
        settings.kind = flow_ == Audio::AudioEndpointFlow::Output ? Media::Capture::AudioCaptureEndpointKind::Output
                                                                  : Media::Capture::AudioCaptureEndpointKind::Input;
        settings.endpointId = endpointId_;
        settings.processId = 0;
    }
    settings.useDeviceTimestamps = captureOption_;

    Media::Capture::AudioCaptureCallbacks callbacks;
    callbacks.sink = &sink_;
    callbacks.shouldStop = [this] { return stopRequested_.load(); };
    // The first call yields 1, the next 2. Start does not reset the counter, so the numbers keep
    // rising over restarts.
    callbacks.nextFrameSequence = [this] { return sequence_.fetch_add(1) + 1; };
    callbacks.admissionReport = [this](OrvexRuntimeQueueAdmission admission, std::uint32_t flags)
    { sink_.RecordAdmission(admission, flags); };
    callbacks.degraded = [this](const Providers::SourceProviderResult& result) { sink_.ReportDegraded(result); };
    callbacks.recovered = [this] { sink_.ReportRecovered(); };

    Providers::SourceProviderResult result;
    try
    {
        result = Media::Capture::RunSharedAudioCaptureSession(settings, callbacks);
    }
    catch (const std::exception& error)
    {
        // An exception that left the thread's function would terminate the process, so it is
        // turned into a result here.
        result = Providers::ExceptionResult("AudioEndpointPreview", error);
    }
    // A requested stop outranks the result, so an error that comes up during the shutdown still
    // reads as stopped.
    if (stopRequested_.load() || result.Succeeded())
    {
        sink_.ReportStopped();
    }
    else
    {
        sink_.ReportFailed(result);
    }
    // Cleared after the final report: once it is false a new Start may proceed, and that joins
    // this thread before it reports starting.
    running_.store(false);
}

} // namespace Orvex::Native::Runtime
