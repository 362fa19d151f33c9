/*
 * Captures audio in attempts and repeats them until a stop is requested or the sink closes. Input
 * devices are read through ALSA on a thread of their own, while system and application sound
 * arrives through PulseAudio callbacks. Both paths pass their blocks to CapturedAudioDelivery,
 * which dates, describes and submits them and records a closed sink or an error. The thread that
 * runs the attempt polls that state every 10 milliseconds and turns it into a result. The worker
 * reports a failed attempt as degraded, pauses and tries again.
 */
#include "runtime/media/capture/PlatformAudioCapture.h"

#include "foundation/platform/ProcessIdentity.h"
#include "foundation/text/TextEncoding.h"
#include "platform-linux/capture/AlsaCapture.h"
#include "platform-linux/capture/PulseAudioCapture.h"
#include "runtime/media/capture/CaptureCatalog.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <limits>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace Orvex::Native::Media::Capture
{
namespace
{

namespace Platform = Orvex::Platform::Capture;
using Runtime::Providers::OkProviderResult;
using Runtime::Providers::SourceProviderResult;

// The upper limit Deliver accepts for one block, and the size on which the ALSA read buffer is
// based.
constexpr std::uint32_t kMaximumBlockFrames = 48000;
constexpr std::uint32_t kPulseRate = 48000;
// 20 milliseconds at 48000 frames per second, the same length the ALSA path gets from rate / 50.
constexpr std::uint32_t kPulseNominalFrames = 960;
constexpr std::uint32_t kConnectMilliseconds = 5000;
constexpr std::uint32_t kStartMilliseconds = 5000;

std::int64_t MonotonicNow() noexcept
{
    return static_cast<std::int64_t>(Orvex::Platform::Foundation::MonotonicNanosecondsNow());
}

// A callback that throws counts as a stop request, so the polling loops end instead of letting the
// exception escape this noexcept function.
bool StopRequested(const AudioCaptureCallbacks& callbacks) noexcept
{
    try
    {
        return callbacks.shouldStop();
    }
    catch (...)
    {
        return true;
    }
}

void Sleep10Milliseconds()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// ---- Input devices through ALSA ----

SourceProviderResult InputUnavailable(std::int32_t status)
{
    return Failure(4, L"Audio input is reconnecting.", {}, status);
}

// One opened device with the thread that reads it. The reader works on the device, buffer and
// delivery held here, so the object must stay in place until that thread is joined.
struct AlsaInputAttempt
{
    explicit AlsaInputAttempt(const AudioCaptureCallbacks& callbacks) : delivery(callbacks) {}
    std::unique_ptr<Platform::AlsaCaptureDevice> device;
    bool deviceTimestamps = true;
    CapturedAudioDelivery delivery;
    std::vector<float> buffer;
    std::uint64_t skippedFrames = 0;
    std::atomic<bool> stopping{false};
    std::thread io;

    // Joins before any member is destroyed. The flag is checked only between reads, so the join
    // waits for a Read in progress to return.
    ~AlsaInputAttempt()
    {
        stopping.store(true);
        if (io.joinable())
        {
            io.join();
        }
    }

    // The body of the device thread. It reports nothing by return value: errors and a closed sink
    // are left in `delivery`, where RunAlsaInputAttempt finds them on its next poll.
    void Run() noexcept
    {
        const std::uint32_t rate = device->SampleRate();
        const std::uint32_t channels = device->Channels();
        while (!stopping.load() && delivery.ErrorStatus() == 0 && !delivery.Finished())
        {
            Platform::AlsaCaptureDevice::Block read;
            const int status = device->Read(buffer.data(), read);
            if (status != 0)
            {
                delivery.Fail(status);
                return;
            }
            // A read that reports lost frames delivers nothing, but marks the next block as
            // discontinuous. Losses add up until a block with frames arrives; two seconds' worth,
            // 96000 frames at a rate of 48000, ends the attempt.
            if (read.lostFrames > 0)
            {
                delivery.MarkDiscontinuity();
                skippedFrames += read.lostFrames;
                if (skippedFrames >= 2ull * rate)
                {
                    delivery.Fail(kAudioStatusCannotRender);
                    return;
                }
                continue;
            }
            // An empty read is not progress, so it leaves the count of lost frames as it was.
            if (read.frames == 0)
            {
                continue;
            }
            skippedFrames = 0;
            const std::int64_t duration = static_cast<std::int64_t>(read.frames) * 1000000000 / rate;
            // The block has just been completed, so its first frame lies one duration back: 480
            // frames at 48000 are 10 milliseconds. This estimate stands unless a device time stamp
            // replaces it.
            std::int64_t time = MonotonicNow() - duration;
            if (deviceTimestamps && read.hostTimeValid)
            {
                try
                {
                    time = HostNanosecondsToMonotonic(read.hostNanoseconds);
                }
                catch (...)
                {
                    delivery.Fail(kAudioStatusBadParameter);
                    return;
                }
            }
            delivery.Deliver(buffer.data(), read.frames, channels, rate, rate / 50, time);
        }
    }
};

// ---- System and application sound through PulseAudio ----

struct PulseAttemptState final : Platform::IPulseAudioBlockHandler
{
    explicit PulseAttemptState(const AudioCaptureCallbacks& callbacks) : delivery(callbacks) {}
    CapturedAudioDelivery delivery;
    std::atomic<bool> active{true};

    void OnPulseAudioBlock(const float* samples, std::uint32_t frames) noexcept override
    {
        // Blocks that arrive once shutdown has begun are dropped here, before they reach the
        // delivery.
        if (!active.load())
        {
            return;
        }
        // The server dates no fragment: it arrived now, so it began one duration ago.
        const std::int64_t duration = static_cast<std::int64_t>(frames) * 1000000000 / kPulseRate;
        delivery.Deliver(samples, frames, 2, kPulseRate, kPulseNominalFrames, MonotonicNow() - duration);
    }
};

SourceProviderResult ContentUnavailable(AudioCaptureEndpointKind kind, std::int32_t status)
{
    return Failure(4,
                   kind == AudioCaptureEndpointKind::Application
                       ? L"The selected application is not currently available."
                       : L"System audio capture is unavailable.",
                   {}, status);
}

} // namespace

// Submits one block of interleaved float samples. The plane points straight at the caller's
// memory, so nothing is copied here. Failures are not returned but recorded: Fail keeps a status
// and finished_ marks a closed sink, and either one turns later calls into no-ops.
void CapturedAudioDelivery::Deliver(const float* samples, std::uint32_t frames, std::uint32_t channels,
                                    std::uint32_t rate, std::uint32_t nominalFrames, std::int64_t time) noexcept
{
    // Once the sink closed or a block failed the attempt is ending: nothing more goes out.
    if (finished_.load() || errorStatus_.load() != 0)
    {
        return;
    }
    if (frames < 1 || frames > kMaximumBlockFrames || rate == 0)
    {
        Fail(kAudioStatusBadParameter);
        return;
    }
    const std::int64_t duration = static_cast<std::int64_t>(frames) * 1000000000 / rate;
    // Submitted times must increase. If the last admitted block began at 1000000000 and lasted
    // 20000000, a block dated 1000000000 or earlier is moved to 1020000000. A later time is kept,
    // even if it falls inside the previous block. A negative lastTime_ skips the check.
    if (lastTime_ >= 0 && time <= lastTime_)
    {
        time = lastTime_ + std::max<std::int64_t>(lastDuration_, 1);
    }
    OrvexRuntimeAudioBlockView block{};
    block.size = sizeof(OrvexRuntimeAudioBlockView);
    block.format.size = sizeof(OrvexRuntimeAudioFormatDescriptor);
    block.format.sampleFormat = ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_INTERLEAVED;
    // Every channel count other than 1 is labelled stereo.
    block.format.speakerLayout =
        channels == 1 ? ORVEX_RUNTIME_SPEAKER_LAYOUT_MONO : ORVEX_RUNTIME_SPEAKER_LAYOUT_STEREO;
    block.format.sampleRate = rate;
    block.format.channelCount = channels;
    block.format.planeCount = 1;
    block.format.bytesPerSample = 4;
    block.planes[0].size = sizeof(OrvexRuntimeAudioPlaneView);
    block.planes[0].data = samples;
    block.planes[0].byteLength = static_cast<std::uint64_t>(frames) * channels * 4;
    block.planes[0].strideBytes = channels * 4;
    block.presentationTime.size = sizeof(OrvexRuntimeMediaTime);
    block.presentationTime.value = time;
    block.presentationTime.timebaseNumerator = 1;
    block.presentationTime.timebaseDenominator = 1000000000;
    block.presentationTime.flags = ORVEX_RUNTIME_MEDIA_TIME_FLAG_PRESENTATION_CLOCK;
    block.duration.size = sizeof(OrvexRuntimeMediaTime);
    block.duration.value = frames;
    block.duration.timebaseNumerator = 1;
    block.duration.timebaseDenominator = rate;
    block.frameCount = frames;
    // Carries the discontinuities gathered since the last admitted block, both from lost device
    // frames and from blocks a full queue refused.
    block.discontinuityFlags = flags_;
    block.nominalFrameCount = nominalFrames;
    // A block is dated when its first frame was captured and handed over only once its
    // last one was: it asks for its own length as latency, which lets the mix graph
    // place it (and grow its buffering to the delivery's delay) instead of finding every
    // block already due and dropping it.
    block.targetLatencyFrames = nominalFrames;
    // The callbacks and the sink may throw, and this function is noexcept, so an exception is
    // turned into an error status that ends the attempt.
    try
    {
        block.sequenceNumber = callbacks_->nextFrameSequence();
        const OrvexRuntimeQueueAdmission answer = callbacks_->sink->SubmitAudioBlock(block, nullptr);
        callbacks_->admissionReport(answer, block.discontinuityFlags);
        switch (answer)
        {
        // Only an admitted block clears the flags and becomes the reference for the next time
        // check; a refused one leaves both times untouched.
        case ORVEX_RUNTIME_QUEUE_ADMITTED:
            flags_ = 0;
            lastTime_ = time;
            lastDuration_ = duration;
            break;
        // The refused block is not offered again. Its gap is noted in the flags, which stay set
        // until a later block is admitted.
        case ORVEX_RUNTIME_QUEUE_FULL:
            flags_ |= kAudioBlockDiscontinuity;
            break;
        // A closed queue is a normal end, not an error: the attempts answer it with an OK result,
        // and the worker then stops retrying.
        case ORVEX_RUNTIME_QUEUE_CLOSED:
            finished_.store(true);
            break;
        default:
            Fail(kAudioStatusBadParameter);
            break;
        }
    }
    catch (...)
    {
        Fail(kAudioStatusBadParameter);
    }
}

// Moves a raw-clock time onto the monotonic clock by reading both clocks now and applying their
// difference. The raw clock is read between two monotonic readings, whose midpoint is taken as the
// same instant. With readings 1000 and 1040 around a raw 900, a stamp of 850 becomes 850 + 1020 -
// 900 = 970.
std::int64_t HostNanosecondsToMonotonic(std::int64_t hostNanoseconds)
{
    const std::int64_t before = MonotonicNow();
    timespec raw{};
    ::clock_gettime(CLOCK_MONOTONIC_RAW, &raw);
    const std::int64_t after = MonotonicNow();
    const std::int64_t host = static_cast<std::int64_t>(raw.tv_sec) * 1000000000 + raw.tv_nsec;
    const std::int64_t middle = before + (after - before) / 2;
    // The sum is formed in 128 bits so that an extreme stamp cannot overflow before the range
    // check sees it.
    const __int128 result = static_cast<__int128>(hostNanoseconds) + middle - host;
    if (result < 0 || result > std::numeric_limits<std::int64_t>::max())
    {
        throw std::overflow_error("Capture host timestamp is outside the monotonic clock range.");
    }
    return static_cast<std::int64_t>(result);
}

// Replaces the requested endpoint id with the one the catalog found. `resolved` is filled from the
// request first, so it is written even when a failure is returned.
SourceProviderResult ResolvePlatformAudioCaptureSettings(const AudioEndpointCaptureSettings& requested,
                                                         AudioEndpointCaptureSettings& resolved)
{
    resolved = requested;
    resolved.useDeviceTimestamps = true;
    // Accepts inputs and the system output only. The application kind has the value 2 and is
    // refused here.
    if (static_cast<std::uint32_t>(requested.kind) >= 2)
    {
        return Failure(1, L"Audio capture type is not supported.");
    }
    const std::optional<AudioEndpointDescriptor> endpoint =
        CaptureCatalog::FindAudioEndpoint(requested.kind, requested.endpointId);
    if (!endpoint || !endpoint->available || endpoint->endpointId.empty())
    {
        return Failure(4, L"Selected audio device is unavailable.");
    }
    resolved.endpointId = endpoint->endpointId;
    return OkProviderResult();
}

// Runs one device until stop, closed sink or error. Leaving by any path destroys the attempt,
// which stops and joins its thread.
SourceProviderResult RunAlsaInputAttempt(const AudioEndpointCaptureSettings& settings,
                                         const AudioCaptureCallbacks& callbacks)
{
    std::string name;
    if (!Core::Text::TryWideToUtf8(settings.endpointId, name) || name.empty())
    {
        return InputUnavailable(kAudioStatusBadDevice);
    }
    auto attempt = std::make_unique<AlsaInputAttempt>(callbacks);
    const int opened = Platform::AlsaCaptureDevice::Open(name, attempt->device);
    // A device that opens only at an unsupported rate is told apart in the native status; the
    // failure code and message are the same for either cause.
    if (opened != 0)
    {
        return InputUnavailable(opened == Platform::AlsaCaptureDevice::kRateOutOfRange ? kAudioStatusFormatNotSupported
                                                                                       : kAudioStatusBadDevice);
    }
    attempt->deviceTimestamps = settings.useDeviceTimestamps;
    // Room for the largest block, made before the device thread runs, which allocates
    // nothing.
    attempt->buffer.assign(static_cast<std::size_t>(kMaximumBlockFrames) * 2, 0.0f);
    // The raw pointer stays valid because the attempt's destructor joins this thread before the
    // memory is released.
    attempt->io = std::thread([raw = attempt.get()] { raw->Run(); });
    callbacks.recovered();
    while (true)
    {
        // Tested before the error status, so a stop request or a closed sink ends the attempt as a
        // success even if an error was recorded too.
        if (StopRequested(callbacks) || attempt->delivery.Finished())
        {
            return OkProviderResult();
        }
        if (const std::int32_t status = attempt->delivery.ErrorStatus(); status != 0)
        {
            return Failure(4, L"Audio input became unavailable.", {}, status);
        }
        Sleep10Milliseconds();
    }
}

// Connects, looks up what to record, starts the stream and then polls. The recorder is declared
// before the state and the exit guard, so it is destroyed last, after the guard has stopped the
// stream.
SourceProviderResult RunPulseAudioAttempt(const AudioEndpointCaptureSettings& settings,
                                          const AudioCaptureCallbacks& callbacks)
{
    std::unique_ptr<Platform::PulseAudioRecorder> recorder;
    if (const int status = Platform::PulseAudioRecorder::Connect(recorder, kConnectMilliseconds); status != 0)
    {
        return ContentUnavailable(settings.kind, status);
    }
    std::string source;
    std::uint32_t sinkInput = 0;
    const bool application = settings.kind == AudioCaptureEndpointKind::Application;
    // An application is found by its process id and fills sinkInput; system sound uses the monitor
    // of the default sink and fills source. The other variable keeps its initial value, and the
    // `application` argument of StartRecording says which case applies.
    const int found = application ? recorder->FindSinkInputOfProcess(static_cast<std::uint32_t>(settings.processId),
                                                                     sinkInput, kConnectMilliseconds)
                                  : recorder->FindDefaultSinkMonitor(source, kConnectMilliseconds);
    if (found != 0)
    {
        return ContentUnavailable(settings.kind, found);
    }
    auto state = std::make_unique<PulseAttemptState>(callbacks);
    if (const int status = recorder->StartRecording(source, sinkInput, application, *state, kStartMilliseconds);
        status != 0)
    {
        return Failure(8, L"Audio capture could not start.", {}, status);
    }
    // Stops the stream before the state goes, so no fragment reaches it afterwards.
    struct StopOnExit
    {
        Platform::PulseAudioRecorder& recorder;
        PulseAttemptState& state;
        ~StopOnExit()
        {
            // The flag is lowered first, so blocks that arrive while StopRecording is still at
            // work are ignored.
            state.active.store(false);
            recorder.StopRecording();
        }
    } stopOnExit{*recorder, *state};
    callbacks.recovered();
    while (true)
    {
        const bool stop = StopRequested(callbacks);
        if (stop || state->delivery.Finished())
        {
            return OkProviderResult();
        }
        std::int32_t status = state->delivery.ErrorStatus();
        // The stream is asked for a failure only when the delivery has none, so a delivery error
        // is the one reported.
        if (status == 0)
        {
            status = recorder->StreamFailure();
        }
        if (status != 0)
        {
            return Failure(4, L"Audio capture became unavailable.", {}, status);
        }
        Sleep10Milliseconds();
    }
}

// Keeps one capture alive across failures. Any failed attempt is retried, whatever its code, and
// only a stop request or an attempt that ends with success leads out of the loop.
SourceProviderResult RunPlatformAudioCaptureWorker(const AudioEndpointCaptureSettings& settings,
                                                   const AudioCaptureCallbacks& callbacks)
{
    while (true)
    {
        if (StopRequested(callbacks))
        {
            return OkProviderResult();
        }
        const SourceProviderResult attempt = settings.kind == AudioCaptureEndpointKind::Input
                                                 ? RunAlsaInputAttempt(settings, callbacks)
                                                 : RunPulseAudioAttempt(settings, callbacks);
        // The stop request is checked again so that a failure that coincides with shutdown is not
        // reported as degraded.
        if (StopRequested(callbacks) || attempt.Succeeded())
        {
            return OkProviderResult();
        }
        callbacks.degraded(attempt);
        // A pause of 50 times 10 milliseconds, half a second, cut into short sleeps so that a stop
        // request is noticed quickly.
        for (int round = 0; round < 50; ++round)
        {
            if (StopRequested(callbacks))
            {
                return OkProviderResult();
            }
            Sleep10Milliseconds();
        }
    }
}

} // namespace Orvex::Native::Media::Capture
