/*
 * Sends a session's video, and its audio when enabled, to a DeckLink device through an ffmpeg
 * child process: raw frames go to its standard input, float samples through a second pipe. Start
 * validates, captures a first frame to learn the pixel format, launches ffmpeg and hands over to a
 * worker thread that captures, reads back, writes and paces frames, while another thread feeds
 * audio. Either thread reports trouble through FailAttempt; the worker then tears the attempt down
 * and relaunches it after a growing delay. Stop raises flags, breaks off blocked writes and waits
 * for the worker.
 */
#include "runtime/output/DeckLinkSenderSession.h"

#include "foundation/process/BytePipeWriter.h"
#include "runtime/audio/AudioGraphRecords.h"
#include "runtime/media/payload/MediaPayloadPackages.h"
#include "runtime/output/FfmpegProcessSupervisor.h"
#include "runtime/output/OutputFormatRules.h"
#include "runtime/output/OutputGpuFrameReader.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace Orvex::Native::Output
{
namespace
{

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace Pipes = Platform::Process;

// Limit for ffmpeg to open the audio pipe once it has its first video frame; running out fails the
// launch.
constexpr std::int64_t PipeReaderWaitMs = 10000;
// How long an ordinary stop lets ffmpeg finish after its input is closed. An abort terminates it
// without this wait.
constexpr std::int64_t ChildFinishWaitMs = 5000;
// An audio block that cannot be written within this time fails the attempt and so leads to a
// reconnect.
constexpr std::int64_t AudioWriteTimeoutMs = 2000;
// Lateness beyond this many frame intervals is dropped rather than caught up: about 67 ms at 60
// frames per second.
constexpr std::uint64_t ResyncIntervals = 4;
constexpr std::wstring_view CpuBoundaryReason =
    L"The packaged DeckLink device contract accepts CPU video frame pointers and exposes no GPU texture submission "
    L"contract.";

OutputResult Localized(OutputErrorCode code, std::wstring_view key, std::uint32_t nativeError = 0)
{
    return MakeLocalizedOutputResult(code, key, {}, nativeError);
}

// Turns a pipe status into an output error and keeps the native error code. Completed alone gives
// success; a status without a case of its own comes out as Failed under the caller's text key.
OutputResult FromPipeResult(const Pipes::BytePipeResult& result, std::wstring_view key)
{
    OutputErrorCode code = OutputErrorCode::Failed;
    switch (result.status)
    {
    case Pipes::BytePipeStatus::Completed:
        return OkOutputResult();
    case Pipes::BytePipeStatus::Closed:
        code = OutputErrorCode::InvalidState;
        break;
    case Pipes::BytePipeStatus::TimedOut:
        code = OutputErrorCode::TimedOut;
        break;
    case Pipes::BytePipeStatus::Cancelled:
        code = OutputErrorCode::Canceled;
        break;
    default:
        break;
    }
    return Localized(code, key, result.nativeError);
}

// An end-of-stream capture is refused even if it still carries a texture, so both callers treat it
// as an unsupported frame.
bool IsGpuNative(const OutputVideoFrameCapture& capture) noexcept
{
    return !capture.endOfStream && HasGpuTextureResource(capture);
}

} // namespace

// Nanoseconds per frame, rounded to the nearest: 60000/1001 gives 16,683,333.33, plus 0.5, cut to
// 16,683,333. A zero in either part yields 0, which WorkerMain reads as no pacing. A real rate
// yields at least 1, so it cannot be mistaken for that.
std::uint64_t DeckLinkFrameIntervalNs(std::uint32_t numerator, std::uint32_t denominator) noexcept
{
    if (numerator == 0 || denominator == 0)
    {
        return 0;
    }
    const long double interval = static_cast<long double>(denominator) * 1'000'000'000.0L / numerator + 0.5L;
    return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(interval));
}

// Grows the delay by half for each earlier attempt, up to the maximum. With 1000 and 5000 the
// attempts wait 1000, 1500, 2250, 3375 and then 5000 ms, the last cut down from 5062. A first
// delay above the maximum is returned as it is, because the loop never runs. A first delay of 0 or
// 1 does not grow, since its half rounds down to zero.
std::uint32_t DeckLinkReconnectDelayForAttempt(std::uint64_t attempt, std::uint32_t firstDelayMs,
                                       std::uint32_t maximumDelayMs) noexcept
{
    std::uint64_t delay = firstDelayMs;
    for (std::uint64_t earlier = 1; earlier < attempt && delay < maximumDelayMs; ++earlier)
    {
        delay = std::min<std::uint64_t>(delay + delay / 2, maximumDelayMs);
    }
    return static_cast<std::uint32_t>(delay);
}

// Gives ffmpeg's name for a packed format. An empty name means the format cannot be sent, and
// CaptureFirstFrame relies on that to refuse it before ffmpeg is started.
std::wstring DeckLinkPixelFormatName(std::uint32_t pixelFormat)
{
    switch (pixelFormat)
    {
    case ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8:
        return L"bgra";
    case ORVEX_RUNTIME_PIXEL_FORMAT_BGRX8:
        return L"bgr0";
    case ORVEX_RUNTIME_PIXEL_FORMAT_RGBA8:
        return L"rgba";
    default:
        return {};
    }
}

// Builds the command line in the order ffmpeg needs: options apply to the input or output that
// follows them. Video has to be the first input and audio the second, because the stream maps
// refer to them as 0 and 1. The pixel format must be the one of the frames that will be written,
// as raw video carries no header to correct it.
std::vector<std::wstring> DeckLinkFfmpegArguments(const OutputSessionSnapshot& snapshot,
                                                  const std::wstring& pixelFormat,
                                                  const OrvexRuntimeAudioFormatDescriptor& audioFormat,
                                                  const std::wstring& audioEndpoint,
                                                  const std::vector<std::wstring>& extraArguments)
{
    // The frame rate is passed as a fraction, for example 60000/1001, so ffmpeg gets the exact
    // rate and not a rounded decimal.
    std::vector<std::wstring> arguments{L"-hide_banner", L"-loglevel", L"warning", L"-y", L"-thread_queue_size",
                                        L"8", L"-f", L"rawvideo", L"-pixel_format", pixelFormat, L"-video_size",
                                        std::to_wstring(snapshot.width) + L"x" + std::to_wstring(snapshot.height),
                                        L"-framerate",
                                        std::to_wstring(snapshot.frameRateNumerator) + L"/" +
                                            std::to_wstring(snapshot.frameRateDenominator),
                                        L"-i", L"pipe:0"};
    // Describes the raw float samples AudioMain writes. The stream has no header either, so
    // AudioMain refuses blocks whose rate or channel count differs from these values.
    if (snapshot.audioEnabled)
    {
        arguments.insert(arguments.end(), {L"-thread_queue_size", L"1024", L"-f", L"f32le", L"-ar",
                                           std::to_wstring(audioFormat.sampleRate), L"-ac",
                                           std::to_wstring(audioFormat.channelCount), L"-i", audioEndpoint});
    }
    arguments.insert(arguments.end(), {L"-map", L"0:v:0"});
    if (snapshot.audioEnabled)
    {
        arguments.insert(arguments.end(), {L"-map", L"1:a:0", L"-c:a", L"pcm_s16le"});
    }
    else
    {
        arguments.emplace_back(L"-an");
    }
    // Input and output share one pixel format, so ffmpeg is not asked to convert the video.
    arguments.insert(arguments.end(), {L"-c:v", L"rawvideo", L"-pix_fmt", pixelFormat});
    // These land among the output options, after the inputs and ahead of the session's own device
    // options.
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    const auto option = [&](const wchar_t* name, const std::wstring& value)
    {
        // An empty setting drops the name together with the value; a name left alone would take
        // the next argument as its value.
        if (!value.empty())
        {
            arguments.insert(arguments.end(), {name, value});
        }
    };
    // For "auto" the option is left out altogether, as the word is this program's own setting and
    // is not passed on.
    if (snapshot.deckLinkFormatCode != L"auto")
    {
        option(L"-format_code", snapshot.deckLinkFormatCode);
    }
    option(L"-duplex_mode", snapshot.deckLinkDuplexMode);
    option(L"-link", snapshot.deckLinkSdiLinkMode);
    option(L"-sqd", snapshot.deckLinkSquareDivisionMode);
    option(L"-level_a", snapshot.deckLinkLevelAMode);
    // The flag decides, not the value, so an offset of 0 is still passed on.
    if (snapshot.deckLinkHasTimingOffsetPixels)
    {
        arguments.insert(arguments.end(), {L"-timing_offset", std::to_wstring(snapshot.deckLinkTimingOffsetPixels)});
    }
    // The device name is the output target and has to come last, or the options after it would not
    // apply to it.
    arguments.insert(arguments.end(), {L"-f", L"decklink", snapshot.deckLinkDeviceName});
    return arguments;
}

// Everything the threads share lives here, on the heap, so the worker's reference to it survives a
// move of the session object.
struct DeckLinkSenderSession::State
{
    // The members are initialised in the order they are declared, so config has to stay declared
    // before snapshot and frameReader: both read from it, while the parameter has already been
    // moved away.
    explicit State(DeckLinkSenderSessionConfig configuration)
        : config(std::move(configuration)), snapshot(config.snapshot), frameReader(config.acquireGpuContext)
    {
    }
    ~State();

    OutputResult Validate() const;
    OutputResult CaptureFirstFrame();
    OutputResult LaunchAttempt();
    void StopAttemptNoThrow() noexcept;
    void MarkFailed(OutputResult result) noexcept;
    void FailAttempt(OutputResult result) noexcept;
    void ClearAudioPipe(const std::shared_ptr<Pipes::BytePipeWriter>& pipe) noexcept;
    std::shared_ptr<Pipes::BytePipeWriter> CurrentPipe() const;
    void CancelPipeIo() const noexcept;
    bool LaunchCancelled() const noexcept;
    void SetStateLocked(OutputSessionState state);
    void NotifyLocked() const;
    void WorkerMain();
    void AudioMain(std::shared_ptr<Pipes::BytePipeWriter> pipe);
    OutputResult SubmitCapture(OutputVideoFrameCapture& capture, bool& readbackTimedOut);

    DeckLinkSenderSessionConfig config;
    // Guards the changing parts of snapshot, sessionFailure and workerFinished. It is held while
    // the state observer runs.
    mutable std::mutex stateMutex;
    // Guards attemptFailure, together with the test in FailAttempt that lets the first failure
    // win.
    std::mutex attemptMutex;
    // Guards the audioPipe pointer, not the pipe's reads and writes; holding it during a blocked
    // write would keep CancelPipeIo from reaching the pipe.
    mutable std::mutex audioPipeMutex;
    std::condition_variable workerFinishedCondition;
    OutputSessionSnapshot snapshot;
    // What ended the session for good; Stop returns it when the state is Failed.
    OutputResult sessionFailure;
    // What ended the current attempt. It becomes sessionFailure once the reconnects are used up.
    OutputResult attemptFailure;
    FfmpegProcessSupervisor supervisor;
    OutputGpuFrameReader frameReader;
    std::shared_ptr<Pipes::BytePipeWriter> audioPipe;
    std::thread worker;
    std::thread audioThread;
    // The first frame of an attempt, kept between capture and launch. It is empty afterwards if
    // the launch has already written it.
    OutputVideoFrameCapture pendingCapture;
    // The format ffmpeg was started with; a frame in another format ends the attempt.
    std::wstring expectedPixelFormat;
    // Frame memory that is passed from one capture to the next, so that its allocation can be
    // reused.
    std::vector<std::byte> captureBuffer;
    OutputVideoCaptureCounters captureCounters;
    // Ends the session, with time for ffmpeg to finish.
    std::atomic<bool> stopRequested{false};
    // Ends the session at once: ffmpeg is terminated instead of being waited for.
    std::atomic<bool> abortRequested{false};
    // Ends the current attempt alone; LaunchAttempt clears it for the next one.
    std::atomic<bool> attemptStopping{false};
    // Set when the attempt has failed, which tells the worker to reconnect rather than to finish.
    std::atomic<bool> restartPending{false};
    // True from the start, so that stopping a session without a worker does not wait.
    bool workerFinished = true;
    std::atomic<std::uint64_t> videoFramesSubmitted{0};
    std::atomic<std::uint64_t> audioBlocksSubmitted{0};
    std::atomic<std::uint64_t> videoBytesSubmitted{0};
    std::atomic<std::uint64_t> audioBytesSubmitted{0};
    std::atomic<std::uint64_t> reconnectAttempts{0};
    std::atomic<std::uint32_t> currentReconnectDelayMs{0};
    std::atomic<bool> reconnecting{false};
    std::atomic<bool> reconnectExhausted{false};
    std::atomic<std::uint64_t> totalReconnectAttempts{0};
    std::atomic<std::uint64_t> successfulReconnects{0};
    std::atomic<std::uint64_t> exhaustedReconnects{0};
};

// Joins whatever still runs, since destroying a joinable thread ends the program. The worker stops
// the attempt itself on its way out, so StopAttemptNoThrow is called here just when no worker
// exists.
DeckLinkSenderSession::State::~State()
{
    stopRequested = true;
    abortRequested = true;
    attemptStopping = true;
    supervisor.InterruptPendingFinish();
    CancelPipeIo();
    if (worker.joinable())
    {
        worker.join();
    }
    else
    {
        StopAttemptNoThrow();
    }
}

// The caller must hold stateMutex. The observer runs under that lock, which is not recursive, so
// it must not call Snapshot, Stop or PublishState on this session. The snapshot it gets lacks the
// live counters, which are merged in Snapshot.
void DeckLinkSenderSession::State::NotifyLocked() const
{
    if (config.stateObserver)
    {
        config.stateObserver(snapshot, false);
    }
}

void DeckLinkSenderSession::State::SetStateLocked(OutputSessionState state)
{
    snapshot.state = state;
    snapshot.settledState = state;
    NotifyLocked();
}

// Returns a shared copy, which keeps the pipe alive for the caller even if ClearAudioPipe drops it
// in the meantime.
std::shared_ptr<Pipes::BytePipeWriter> DeckLinkSenderSession::State::CurrentPipe() const
{
    const std::lock_guard lock(audioPipeMutex);
    return audioPipe;
}

void DeckLinkSenderSession::State::CancelPipeIo() const noexcept
{
    try
    {
        if (const std::shared_ptr<Pipes::BytePipeWriter> pipe = CurrentPipe())
        {
            pipe->CancelPendingIo();
        }
    }
    catch (...)
    {
    }
}

// Resets the member only if it still refers to the given pipe, so that cleaning up one attempt
// cannot drop another attempt's pipe.
void DeckLinkSenderSession::State::ClearAudioPipe(const std::shared_ptr<Pipes::BytePipeWriter>& pipe) noexcept
{
    const std::lock_guard lock(audioPipeMutex);
    if (audioPipe == pipe)
    {
        audioPipe.reset();
    }
}

bool DeckLinkSenderSession::State::LaunchCancelled() const noexcept
{
    if (stopRequested || abortRequested)
    {
        return true;
    }
    if (!config.cancellationRequested)
    {
        return false;
    }
    try
    {
        return config.cancellationRequested();
    }
    catch (...)
    {
        // A callback that throws counts as a cancellation, so a launch does not go on without a
        // working way to cancel it.
        return true;
    }
}

// Checks the configured values before anything is captured or launched. Audio settings matter only
// when audio is enabled, so a video session may leave its audio format and reader empty.
OutputResult DeckLinkSenderSession::State::Validate() const
{
    const OutputSessionSnapshot& configured = config.snapshot;
    if (configured.sessionId.empty() || configured.deckLinkDeviceName.empty() || configured.width == 0 ||
        configured.height == 0 || configured.frameRateNumerator == 0 || configured.frameRateDenominator == 0 ||
        config.ffmpegRuntimeDirectory.empty() || config.pipeRootDirectory.empty() || !config.captureVideoFrame ||
        !config.acquireGpuContext)
    {
        return Localized(OutputErrorCode::InvalidArgument, L"native.52348b2833a2d672");
    }
    const OrvexRuntimeAudioFormatDescriptor& format = config.audioFormat;
    if (configured.audioEnabled &&
        (!config.readAudioBlock || format.size != sizeof(OrvexRuntimeAudioFormatDescriptor) ||
         format.sampleFormat != ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_INTERLEAVED || format.sampleRate == 0 ||
         format.channelCount == 0))
    {
        return Localized(OutputErrorCode::InvalidArgument, L"native.84e07eb29c9e4935");
    }
    return OkOutputResult();
}

// Runs before each launch, because ffmpeg's command line needs the pixel format of a real frame.
// The frame stays in pendingCapture and is sent as the attempt's first one.
OutputResult DeckLinkSenderSession::State::CaptureFirstFrame()
{
    captureBuffer.clear();
    pendingCapture = config.captureVideoFrame(captureBuffer);
    if (pendingCapture.result.Failed())
    {
        return pendingCapture.result;
    }
    if (!IsGpuNative(pendingCapture))
    {
        return Localized(OutputErrorCode::Unsupported, L"native.DeckLinkSenderSession.NotGpuNative");
    }
    if (DeckLinkPixelFormatName(pendingCapture.format.pixelFormat).empty())
    {
        return Localized(OutputErrorCode::Unsupported, L"native.4cff5ab3dfdcf5f1");
    }
    return OkOutputResult();
}

// Starts ffmpeg for the frame in pendingCapture. Without audio it returns once the process runs
// and leaves that frame to the worker. With audio it writes the frame itself, waits for ffmpeg to
// open the pipe and starts the audio thread. Each failure after the process has started terminates
// it and drops the pipe, so nothing of the attempt is left behind.
OutputResult DeckLinkSenderSession::State::LaunchAttempt()
{
    // The previous attempt's teardown left this set, and the new audio thread would leave its loop
    // at once if it stayed so.
    attemptStopping = false;
    restartPending = false;
    {
        const std::lock_guard lock(attemptMutex);
        attemptFailure = OkOutputResult();
    }
    std::shared_ptr<Pipes::BytePipeWriter> pipe;
    if (snapshot.audioEnabled)
    {
        std::uint32_t nativeError = 0;
        std::unique_ptr<Pipes::BytePipeWriter> created =
            Pipes::BytePipeWriter::Create(config.pipeRootDirectory, L"decklink-audio", nativeError);
        if (!created)
        {
            return Localized(OutputErrorCode::Failed, L"native.5050c21268e327d8", nativeError);
        }
        // The shared pointer is published before ffmpeg starts, so a stop from another thread can
        // cancel the wait for the reader.
        pipe = std::move(created);
        const std::lock_guard lock(audioPipeMutex);
        audioPipe = pipe;
    }

    FfmpegProcessLaunchConfig launch;
    launch.executablePath = config.ffmpegRuntimeDirectory / Platform::Media::LockedFfmpegRuntimePackage().ffmpegFileName;
    launch.workingDirectory = config.ffmpegRuntimeDirectory;
    launch.arguments = DeckLinkFfmpegArguments(snapshot, DeckLinkPixelFormatName(pendingCapture.format.pixelFormat),
                                               config.audioFormat, pipe ? pipe->Endpoint() : std::wstring(),
                                               config.extraArguments);
    launch.librarySearchDirectories = config.librarySearchDirectories;
    launch.cancellationRequested = [this] { return LaunchCancelled(); };
    if (OutputResult started = supervisor.Start(std::move(launch)); started.Failed())
    {
        ClearAudioPipe(pipe);
        return started;
    }
    if (!pipe)
    {
        return OkOutputResult();
    }

    // ffmpeg opens its second input only once it has read video from the first: the
    // first frame goes in before the wait, or the pipe never finds its reader.
    bool readbackTimedOut = false;
    // A readback timeout is a launch failure here, although the worker would just skip such a
    // frame: without this frame ffmpeg would not open the audio input.
    if (OutputResult written = SubmitCapture(pendingCapture, readbackTimedOut); written.Failed())
    {
        supervisor.Terminate();
        pipe->Close();
        ClearAudioPipe(pipe);
        return written;
    }
    // Emptied so that the worker does not send the same frame a second time.
    pendingCapture = {};
    const Pipes::BytePipeResult connected = pipe->WaitForReader(PipeReaderWaitMs, [this] { return LaunchCancelled(); });
    if (connected.status != Pipes::BytePipeStatus::Completed)
    {
        supervisor.Terminate();
        pipe->Close();
        ClearAudioPipe(pipe);
        return FromPipeResult(connected, L"native.DeckLinkSenderSession.AudioNotConnected");
    }
    try
    {
        // The thread holds its own reference to the pipe, so it can finish its last write after
        // the member has been cleared.
        audioThread = std::thread([this, pipe] { AudioMain(pipe); });
    }
    catch (const std::system_error&)
    {
        supervisor.Terminate();
        pipe->Close();
        ClearAudioPipe(pipe);
        return Localized(OutputErrorCode::Failed, L"native.c5124b7c40f9f92c");
    }
    return OkOutputResult();
}

// Ends the attempt in a fixed order: raise the flag, break off blocked writes, close both inputs
// so that ffmpeg sees their end, join the audio thread, then deal with the process. The join has
// to happen before the next launch, because assigning to a joinable thread ends the program. It
// must not run on the audio thread, which would then join itself.
void DeckLinkSenderSession::State::StopAttemptNoThrow() noexcept
{
    attemptStopping = true;
    supervisor.CancelPendingInputWrite();
    const std::shared_ptr<Pipes::BytePipeWriter> pipe = [this]() noexcept
    {
        try
        {
            return CurrentPipe();
        }
        catch (...)
        {
            return std::shared_ptr<Pipes::BytePipeWriter>();
        }
    }();
    if (pipe)
    {
        pipe->CancelPendingIo();
    }
    static_cast<void>(supervisor.CloseStandardInput());
    if (pipe)
    {
        pipe->Close();
    }
    if (audioThread.joinable())
    {
        audioThread.join();
    }
    ClearAudioPipe(pipe);
    if (supervisor.Snapshot().running)
    {
        // An abort skips the wait of up to five seconds for ffmpeg to finish by itself.
        if (abortRequested)
        {
            supervisor.Terminate();
        }
        else
        {
            static_cast<void>(supervisor.FinishInputAndWait(ChildFinishWaitMs));
        }
    }
}

void DeckLinkSenderSession::State::MarkFailed(OutputResult result) noexcept
{
    try
    {
        const std::lock_guard lock(stateMutex);
        // The texts are copied first, as the result is moved away two lines below.
        snapshot.errorMessage = result.message;
        snapshot.errorMessageId = result.localizationKey;
        sessionFailure = std::move(result);
        SetStateLocked(OutputSessionState::Failed);
    }
    catch (...)
    {
    }
}

// Called from the worker and the audio thread. It marks the attempt and unblocks the other thread
// but tears nothing down; the worker does that once it leaves its frame loop.
void DeckLinkSenderSession::State::FailAttempt(OutputResult result) noexcept
{
    {
        const std::lock_guard lock(attemptMutex);
        // The first failure is kept. If the audio pipe breaks, the video write cancelled as a
        // consequence also fails, and that later error would hide the cause.
        if (!restartPending)
        {
            attemptFailure = std::move(result);
        }
        restartPending = true;
        attemptStopping = true;
    }
    supervisor.CancelPendingInputWrite();
    CancelPipeIo();
}

// Brings a frame into CPU memory and writes it to ffmpeg row by row, without the padding at the
// row ends. The flag singles out a readback timeout, which the worker answers by skipping the
// frame; other failures end the attempt.
OutputResult DeckLinkSenderSession::State::SubmitCapture(OutputVideoFrameCapture& capture, bool& readbackTimedOut)
{
    readbackTimedOut = false;
    if (OutputResult cpu = EnsureCpuPixelsForOutputSink(capture, captureBuffer, frameReader, captureCounters,
                                                        OutputCpuVideoBoundaryKind::CpuOnly, CpuBoundaryReason,
                                                        ORVEX_RUNTIME_PIXEL_FORMAT_NONE);
        cpu.Failed())
    {
        readbackTimedOut = cpu.code == OutputErrorCode::TimedOut;
        return cpu;
    }
    const std::uint32_t bytesPerPixel = PackedOutputCaptureBytesPerPixel(capture.format.pixelFormat);
    if (bytesPerPixel == 0)
    {
        return Localized(OutputErrorCode::Unsupported, L"native.c5428f1c0fce7fc6");
    }
    // Computed in 64 bits and kept below 2^32, so the cast for the write below loses nothing. A
    // 1920 pixel row at 4 bytes each is 7680 bytes, and must fit within the stride rowBytes.
    const std::uint64_t rowLength = std::uint64_t{capture.format.width} * bytesPerPixel;
    if (rowLength == 0 || rowLength >= (std::uint64_t{1} << 32) || rowLength > capture.rowBytes)
    {
        return Localized(OutputErrorCode::Failed, L"native.2b21c9497e43c7d8");
    }
    // The last row must have its full stride too. With a stride of 8192 and 1080 rows the buffer
    // needs 8,847,360 bytes, though only 7680 of each row are sent.
    const std::uint64_t needed = std::uint64_t{capture.rowBytes} * capture.format.height;
    if (needed == 0 || needed > capture.pixels.size())
    {
        return Localized(OutputErrorCode::Failed, L"native.DeckLinkSenderSession.eccb49008ce4");
    }
    for (std::uint32_t row = 0; row < capture.format.height; ++row)
    {
        const std::byte* start = capture.pixels.data() + std::size_t{row} * capture.rowBytes;
        if (OutputResult written = supervisor.WriteStandardInput(start, static_cast<std::uint32_t>(rowLength));
            written.Failed())
        {
            return written;
        }
    }
    // Hands the pixel memory back for the next capture. The failure paths above skip this and give
    // up the allocation.
    captureBuffer = std::move(capture.pixels);
    ++videoFramesSubmitted;
    videoBytesSubmitted += rowLength * capture.format.height;
    return OkOutputResult();
}

// Copies tap blocks to the pipe until the session or the attempt stops. There is no pacing here:
// it writes whatever is ready and sleeps briefly when nothing is. A reader that throws counts as
// having no data.
void DeckLinkSenderSession::State::AudioMain(std::shared_ptr<Pipes::BytePipeWriter> pipe)
{
    const auto stopping = [this] { return stopRequested || attemptStopping || abortRequested; };
    while (!stopping())
    {
        Audio::AudioOutputTapBlock block;
        bool read = false;
        try
        {
            read = config.readAudioBlock(block);
        }
        catch (...)
        {
            read = false;
        }
        if (!read)
        {
            std::this_thread::sleep_for(2ms);
            continue;
        }
        // The pipe carries bare samples, so a block that does not match the announced format would
        // be misread by ffmpeg. The sizes must agree as well: 480 frames of 2 channels need 960
        // samples, which are 3840 bytes.
        if (block.frameCount == 0 ||
            block.format.sampleFormat != ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_INTERLEAVED ||
            block.format.sampleRate != config.audioFormat.sampleRate ||
            block.format.channelCount != config.audioFormat.channelCount ||
            block.samples.size() != block.frameCount * config.audioFormat.channelCount)
        {
            FailAttempt(Localized(OutputErrorCode::Failed, L"native.3eabc0669c7b16a5"));
            return;
        }
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(block.samples.data()),
                                                  block.samples.size() * sizeof(float));
        const Pipes::BytePipeResult written = pipe->Write(bytes, AudioWriteTimeoutMs, stopping);
        if (written.status != Pipes::BytePipeStatus::Completed)
        {
            // A write broken off by a stop, or by a failure already reported, is expected and not
            // a new failure.
            if (!stopRequested && !attemptStopping)
            {
                FailAttempt(FromPipeResult(written, L"native.DeckLinkSenderSession.AudioNotSent"));
            }
            return;
        }
        ++audioBlocksSubmitted;
        audioBytesSubmitted += bytes.size();
    }
}

// The outer loop runs one attempt per pass: the first inner loop sends frames until a stop or a
// failure, the second tears down and retries until a launch works, the attempts run out or a stop
// arrives. The worker is the thread that relaunches, so attempts never overlap.
void DeckLinkSenderSession::State::WorkerMain()
{
    const std::uint64_t interval = DeckLinkFrameIntervalNs(snapshot.frameRateNumerator, snapshot.frameRateDenominator);
    Clock::time_point deadline = Clock::now();
    const auto pace = [&]
    {
        if (interval == 0)
        {
            return;
        }
        // The deadline advances by whole intervals instead of from the current time, so small
        // delays do not add up to drift.
        deadline += std::chrono::nanoseconds(interval);
        while (!stopRequested && !attemptStopping)
        {
            const Clock::time_point now = Clock::now();
            if (now >= deadline)
            {
                // After a short delay the next frames go out without waiting until the schedule is
                // met again. After a long one the schedule restarts from now, which avoids a burst
                // of frames.
                if (now - deadline > std::chrono::nanoseconds(interval * ResyncIntervals))
                {
                    deadline = now;
                }
                return;
            }
            const auto remaining = deadline - now;
            if (remaining < 1ms)
            {
                continue; // spin for the last millisecond
            }
            // Sleeps in whole milliseconds and at most five at a time, so a stop is noticed soon.
            // With 3.7 ms left it sleeps 3 ms and spins for the rest.
            std::this_thread::sleep_for(std::min<Clock::duration>(
                std::chrono::duration_cast<std::chrono::milliseconds>(remaining), 5ms));
        }
    };
    // The launch wrote the first frame already when audio needed it to connect.
    bool usePending = !pendingCapture.pixels.empty() || HasGpuTextureResource(pendingCapture);
    while (true)
    {
        while (!stopRequested && !abortRequested && !restartPending)
        {
            OutputVideoFrameCapture capture;
            if (usePending)
            {
                capture = std::move(pendingCapture);
                pendingCapture = {};
                usePending = false;
            }
            else
            {
                captureBuffer.clear();
                capture = config.captureVideoFrame(captureBuffer);
            }
            if (capture.result.Failed())
            {
                // No new frame in time is not an error: this slot is skipped, and pacing keeps the
                // loop from retrying at full speed.
                if (capture.result.code == OutputErrorCode::TimedOut)
                {
                    pace();
                    continue;
                }
                FailAttempt(capture.result);
                break;
            }
            // ffmpeg was told one pixel format for the whole run. A change ends the attempt, and
            // the reconnect captures a fresh frame and launches with its format.
            if (!IsGpuNative(capture) || DeckLinkPixelFormatName(capture.format.pixelFormat) != expectedPixelFormat)
            {
                FailAttempt(Localized(OutputErrorCode::Unsupported, L"native.c3bdf894ec39dd25"));
                break;
            }
            bool readbackTimedOut = false;
            if (OutputResult submitted = SubmitCapture(capture, readbackTimedOut); submitted.Failed())
            {
                if (readbackTimedOut)
                {
                    pace();
                    continue;
                }
                FailAttempt(std::move(submitted));
                break;
            }
            // Checked after the write as well, since the write can succeed although ffmpeg has
            // exited by now.
            if (!supervisor.Snapshot().running)
            {
                FailAttempt(Localized(OutputErrorCode::InvalidState, L"native.ad8e0372db7d066a"));
                break;
            }
            pace();
        }

        // The end of the attempt, and a reconnect when it failed.
        bool relaunched = false;
        while (true)
        {
            // Read before the teardown, so a failure reported while the audio thread is being
            // joined does not turn a stop into a reconnect.
            const bool restart = restartPending;
            StopAttemptNoThrow();
            if (stopRequested || abortRequested || !restart)
            {
                break;
            }
            OutputResult failure;
            {
                const std::lock_guard lock(attemptMutex);
                failure = attemptFailure;
            }
            ++totalReconnectAttempts;
            const std::uint64_t attempt = ++reconnectAttempts;
            // With a maximum of 3, three relaunches are tried and the fourth failure ends the
            // session; a maximum of 0 ends it at the first. The failure shown to the user is that
            // of the latest attempt.
            if (attempt > snapshot.reconnectMaximumAttempts)
            {
                reconnectExhausted = true;
                ++exhaustedReconnects;
                MarkFailed(std::move(failure));
                break;
            }
            const std::uint32_t delay =
                DeckLinkReconnectDelayForAttempt(attempt, snapshot.reconnectRetryDelayMs, snapshot.reconnectMaximumDelayMs);
            currentReconnectDelayMs = delay;
            reconnecting = true;
            {
                const std::lock_guard lock(stateMutex);
                SetStateLocked(OutputSessionState::Reconnecting);
            }
            const Clock::time_point until = Clock::now() + std::chrono::milliseconds(delay);
            // Waits in short steps so that a stop does not have to sit out the whole delay.
            while (Clock::now() < until && !stopRequested && !abortRequested)
            {
                std::this_thread::sleep_for(20ms);
            }
            if (stopRequested || abortRequested)
            {
                break;
            }
            OutputResult launched = CaptureFirstFrame();
            if (launched.Succeeded())
            {
                expectedPixelFormat = DeckLinkPixelFormatName(pendingCapture.format.pixelFormat);
                launched = LaunchAttempt();
            }
            if (launched.Failed())
            {
                {
                    const std::lock_guard lock(attemptMutex);
                    attemptFailure = std::move(launched);
                }
                // LaunchAttempt has cleared this flag; without setting it again the next pass
                // would take the failed launch for an ordinary end.
                restartPending = true;
                continue;
            }
            ++successfulReconnects;
            // The schedule starts afresh, so the time lost to the outage does not count as
            // lateness.
            deadline = Clock::now();
            reconnecting = false;
            currentReconnectDelayMs = 0;
            {
                const std::lock_guard lock(stateMutex);
                SetStateLocked(OutputSessionState::Running);
            }
            usePending = !pendingCapture.pixels.empty() || HasGpuTextureResource(pendingCapture);
            relaunched = true;
            break;
        }
        if (!relaunched)
        {
            break;
        }
    }

    const std::lock_guard lock(stateMutex);
    // After the reconnects are used up the flag is still set, and MarkFailed has already reported
    // the end, so it is not reported twice. A stop during a reconnect leaves the flag set as well;
    // Stop settles a state left at Stopping.
    if (!restartPending)
    {
        SetStateLocked(snapshot.state == OutputSessionState::Failed ? OutputSessionState::Failed
                                                                    : OutputSessionState::Stopped);
    }
    // Set under the lock and as the last step, because Stop joins the thread as soon as it sees
    // this.
    workerFinished = true;
    workerFinishedCondition.notify_all();
}

DeckLinkSenderSession::DeckLinkSenderSession(DeckLinkSenderSessionConfig config)
    : state_(std::make_unique<State>(std::move(config)))
{
}

DeckLinkSenderSession::~DeckLinkSenderSession() = default;
DeckLinkSenderSession::DeckLinkSenderSession(DeckLinkSenderSession&&) noexcept = default;
DeckLinkSenderSession& DeckLinkSenderSession::operator=(DeckLinkSenderSession&&) noexcept = default;

// Works once per session object: it needs the Configured state and leaves it for good. Capture and
// launch run on the calling thread, so their failures are returned directly as well as recorded in
// the snapshot.
OutputResult DeckLinkSenderSession::Start()
{
    if (!state_)
    {
        return Localized(OutputErrorCode::InvalidState, L"native.05453c6b71e26c48");
    }
    State& state = *state_;
    if (OutputResult valid = state.Validate(); valid.Failed())
    {
        return valid;
    }
    {
        // The check and the change to Starting share one lock, so of two simultaneous callers one
        // gets through and the other gets InvalidState. The lock is released before the slow
        // capture and launch, so Snapshot stays usable.
        const std::lock_guard lock(state.stateMutex);
        if (state.snapshot.state != OutputSessionState::Configured)
        {
            return Localized(OutputErrorCode::InvalidState, L"native.de8a7f5e59d90dc7");
        }
        state.snapshot.state = OutputSessionState::Starting;
        state.NotifyLocked();
    }
    if (OutputResult captured = state.CaptureFirstFrame(); captured.Failed())
    {
        state.MarkFailed(captured);
        return captured;
    }
    state.expectedPixelFormat = DeckLinkPixelFormatName(state.pendingCapture.format.pixelFormat);
    if (OutputResult launched = state.LaunchAttempt(); launched.Failed())
    {
        state.MarkFailed(launched);
        return launched;
    }
    state.stopRequested = false;
    state.abortRequested = false;
    {
        const std::lock_guard lock(state.stateMutex);
        // Has to be set before the thread exists; set later, it could overwrite the worker's own
        // true and leave Stop waiting.
        state.workerFinished = false;
        state.SetStateLocked(OutputSessionState::Running);
        state.snapshot.errorMessage.clear();
        state.snapshot.errorMessageId.clear();
    }
    try
    {
        state.worker = std::thread([&state] { state.WorkerMain(); });
    }
    catch (const std::system_error&)
    {
        // No worker exists to clean up, so the running ffmpeg and the audio thread are stopped
        // here.
        state.StopAttemptNoThrow();
        OutputResult failure = Localized(OutputErrorCode::Failed, L"native.09b9195dc792ca35");
        state.MarkFailed(failure);
        const std::lock_guard lock(state.stateMutex);
        state.workerFinished = true;
        return failure;
    }
    return OkOutputResult();
}

// Asks the worker to finish and waits for it; a negative timeout waits without limit. On a timeout
// it switches to an abort and returns TimedOut with the worker still running, so a later call or
// the destructor has to join it. A session that has failed returns its stored failure.
OutputResult DeckLinkSenderSession::Stop(std::chrono::milliseconds timeout)
{
    if (!state_)
    {
        return OkOutputResult();
    }
    State& state = *state_;
    state.stopRequested = true;
    state.attemptStopping = true;
    // Flags alone do not reach a thread that is blocked in a write, so both kinds of write are
    // cancelled too.
    state.supervisor.CancelPendingInputWrite();
    state.CancelPipeIo();
    std::unique_lock lock(state.stateMutex);
    if (state.snapshot.state != OutputSessionState::Stopped && state.snapshot.state != OutputSessionState::Failed)
    {
        state.snapshot.state = OutputSessionState::Stopping;
        state.NotifyLocked();
    }
    const auto finished = [&state] { return state.workerFinished; };
    if (timeout.count() < 0)
    {
        state.workerFinishedCondition.wait(lock, finished);
    }
    else if (!state.workerFinishedCondition.wait_for(lock, timeout, finished))
    {
        state.abortRequested = true;
        state.supervisor.InterruptPendingFinish();
        state.CancelPipeIo();
        return Localized(OutputErrorCode::TimedOut, L"native.4688b9e7bca677ff");
    }
    lock.unlock();
    if (state.worker.joinable())
    {
        state.worker.join();
    }
    lock.lock();
    if (state.snapshot.state == OutputSessionState::Starting || state.snapshot.state == OutputSessionState::Stopping)
    {
        // A session that never ran stops here.
        state.SetStateLocked(state.sessionFailure.Failed() ? OutputSessionState::Failed : OutputSessionState::Stopped);
    }
    return state.snapshot.state == OutputSessionState::Failed ? state.sessionFailure : OkOutputResult();
}

// Raises the flags for an abort and returns at once, without joining or changing the state. A Stop
// that is waiting on another thread then ends sooner, because the worker terminates ffmpeg instead
// of letting it finish.
void DeckLinkSenderSession::InterruptPendingStopForShutdown() noexcept
{
    if (!state_)
    {
        return;
    }
    state_->abortRequested = true;
    state_->stopRequested = true;
    state_->attemptStopping = true;
    state_->supervisor.InterruptPendingFinish();
    state_->CancelPipeIo();
}

// Repeats the current state to the observer. The true flag tells this apart from the calls made
// when the state changes, which pass false.
void DeckLinkSenderSession::PublishState() const
{
    if (!state_)
    {
        return;
    }
    const std::lock_guard lock(state_->stateMutex);
    if (state_->config.stateObserver)
    {
        state_->config.stateObserver(state_->snapshot, true);
    }
}

// Copies the state under the lock and then adds the counters, which the threads raise without it.
// The counters can therefore be slightly newer than the state, and are not one exact moment among
// themselves.
OutputSessionSnapshot DeckLinkSenderSession::Snapshot() const
{
    if (!state_)
    {
        return {};
    }
    const State& state = *state_;
    OutputSessionSnapshot copy;
    {
        const std::lock_guard lock(state.stateMutex);
        copy = state.snapshot;
    }
    copy.videoFramesSubmitted = state.videoFramesSubmitted;
    copy.audioBlocksSubmitted = state.audioBlocksSubmitted;
    copy.videoBytesSubmitted = state.videoBytesSubmitted;
    copy.audioBytesSubmitted = state.audioBytesSubmitted;
    copy.reconnectAttempts = state.reconnectAttempts;
    copy.reconnectDelayMs = state.currentReconnectDelayMs;
    copy.reconnectAttemptTotal = state.totalReconnectAttempts;
    copy.reconnectRecoveries = state.successfulReconnects;
    copy.reconnectGiveUps = state.exhaustedReconnects;
    state.captureCounters.CopyTo(copy);
    return copy;
}

} // namespace Orvex::Native::Output
