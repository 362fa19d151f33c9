/*
 * Runs one OMT sender. Start validates the configuration, loads the runtime, creates the sender,
 * sends the session metadata and then launches a video worker and, if audio is enabled, an audio
 * worker. The video worker waits on a pacer, captures a frame, brings it to CPU pixels, checks its
 * geometry and sends it; the audio worker polls for blocks, makes them planar and sends them. Both
 * share the runtime and the sender handle, which are set up before the launch and torn down after
 * the workers have stopped. A failed send is recorded in the lifecycle and ends that worker's
 * loop.
 */
#include "runtime/output/OmtSenderSession.h"

#include "runtime/audio/AudioGraphRecords.h"
#include "runtime/audio/AudioThreadRuntime.h"
#include "runtime/media/ndi/OmtLibraryDeclarations.h"
#include "runtime/media/ndi/OmtRuntime.h"
#include "runtime/output/OutputFormatRules.h"
#include "runtime/output/OutputFramePacer.h"
#include "runtime/output/OutputGpuFrameReader.h"
#include "runtime/output/OutputSenderDiagnostics.h"
#include "runtime/output/OutputSessionFrameCapture.h"

#include <chrono>
#include <cmath>
#include <limits>

namespace Orvex::Native::Output
{
namespace
{

using Media::OmtLibrary::FourCc;

constexpr std::uint32_t MaxBlocksPerPass = 64;
// One more than the largest signed 32-bit value. The frames' dataLength is an int32, so payloads
// of this size or more are refused before the cast.
constexpr std::uint64_t TwoGiB = 2'147'483'648ull;
constexpr std::wstring_view CpuBoundaryReason = L"OMT sender contract currently accepts CPU video frame buffers.";

// Three media codes keep a counterpart of their own and the rest collapse into Failed; the native
// code travels along in each failure.
OutputResult MediaResultToOutputResult(const Media::MediaResult& media)
{
    if (media.Succeeded())
    {
        return OkOutputResult();
    }
    switch (media.code)
    {
    case Media::MediaErrorCode::InvalidArgument:
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument, L"native.1370dbebc6264822", {},
                                         media.nativeCode);
    case Media::MediaErrorCode::NotFound:
        return MakeLocalizedOutputResult(OutputErrorCode::NotFound, L"native.6701363e8b9f1549", {}, media.nativeCode);
    case Media::MediaErrorCode::Unavailable:
        return MakeLocalizedOutputResult(OutputErrorCode::Unavailable, L"native.53e42814e1222681", {},
                                         media.nativeCode);
    default:
        return MakeLocalizedOutputResult(OutputErrorCode::Failed, L"native.c43fa850d792e923", {}, media.nativeCode);
    }
}

} // namespace

// The video loop reads 0 as unsupported and fails the session, so a new format needs a case here
// as well as a bytes-per-pixel value there.
std::uint32_t ResolveOmtVideoCodec(OrvexRuntimePixelFormat format) noexcept
{
    switch (format)
    {
    case ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8:
    case ORVEX_RUNTIME_PIXEL_FORMAT_BGRX8:
        return FourCc('B', 'G', 'R', 'A');
    case ORVEX_RUNTIME_PIXEL_FORMAT_NV12:
        return FourCc('N', 'V', '1', '2');
    default:
        return 0;
    }
}

// config_ is declared first in the class and so is built first; lifecycle_ must read from the
// member, because the parameter has already been moved from.
OmtSenderSession::OmtSenderSession(OmtSenderSessionStartConfig config)
    : config_(std::move(config)), lifecycle_(config_.snapshot, config_.stateObserver),
      senderHandle_(std::make_unique<Media::OmtSenderHandle>())
{
}

OmtSenderSession::~OmtSenderSession()
{
    // The worker lambdas capture this, so the threads have to end before the members go. A
    // destructor has no way to return the result, hence the cast.
    static_cast<void>(Stop(-1));
}

std::uint64_t OmtSenderSession::FrameInterval() const noexcept
{
    return SenderFrameIntervalNs(config_.snapshot.frameRateNumerator, config_.snapshot.frameRateDenominator);
}

// The first failing check decides the result. The session id comes first because the later errors
// carry it as their argument.
OutputResult OmtSenderSession::ValidateStartConfig() const
{
    const OutputSessionSnapshot& s = config_.snapshot;
    const std::wstring& id = s.sessionId;
    if (id.empty())
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument, L"native.be2a134d05ae46b9");
    }
    if (s.omtSenderName.empty())
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument, L"native.d427df477e1f7085", id);
    }
    if (s.width < 1 || s.width > 16384 || s.height < 1 || s.height > 16384)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument, L"native.c2b866c50faba060", id);
    }
    // Both parts of the rate feed the frame interval, the pacer and the rate fields of each sent
    // frame, so neither may be zero.
    if (s.frameRateNumerator == 0 || s.frameRateDenominator == 0)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument, L"native.21bff0106b70e2ce", id);
    }
    if (config_.runtimePaths.runtimeLibrary.empty() || config_.runtimePaths.codecLibrary.empty())
    {
        return MakeLocalizedOutputResult(OutputErrorCode::Unavailable, L"native.OmtSenderSession.90de5ec23703", id);
    }
    // The video loop calls captureVideoFrame without testing it for emptiness and hands
    // waitForPublishedFrame straight to the pacer.
    if (!config_.captureVideoFrame || !config_.waitForPublishedFrame)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.81b30327054ff8e9", id);
    }
    const OrvexRuntimeAudioFormatDescriptor& f = config_.audioFormat;
    // Audio settings count only when audio is enabled; a video-only session may leave the route
    // key, the reader and the format unset.
    if (s.audioEnabled && (config_.audioRouteKey.empty() || !config_.readAudioBlock || f.size != 28 ||
                           f.sampleFormat != 1 || f.sampleRate == 0 || f.channelCount == 0 || f.bytesPerSample != 4))
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.OmtSenderSession.567d6011ca42", id);
    }
    return OkOutputResult();
}

void OmtSenderSession::RequestStopForShutdown()
{
    lifecycle_.RequestStopForShutdown();
}

void OmtSenderSession::PublishState() const
{
    lifecycle_.PublishState();
}

OutputSessionSnapshot OmtSenderSession::Snapshot() const
{
    // The counters live outside the lifecycle's record and are filled into the copy here. Each is
    // loaded separately, so a snapshot taken during a send can show the new frame count with the
    // old byte count.
    return lifecycle_.Snapshot(
        [this](OutputSessionSnapshot& copy)
        {
            copy.videoFramesSubmitted = videoFramesSent_.load();
            copy.audioBlocksSubmitted = audioFramesSent_.load();
            copy.videoBytesSubmitted = videoBytesSent_.load();
            captureCounters_.CopyTo(copy);
            copy.audioBytesSubmitted = audioBytesSent_.load();
            copy.omtConnectionCount = connectionCount_.load();
            copy.omtMetadataFramesSent = metadataFramesSent_.load();
        });
}

OutputResult OmtSenderSession::Start()
{
    // The argument is true while a thread is joinable or a runtime exists. A Start that failed
    // after creating the runtime leaves it in place, and Stop is what clears it.
    if (!lifecycle_.BeginStart(videoWorker_.joinable() || audioWorker_.joinable() || runtime_ != nullptr))
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.186520699dc3dc8c",
                                         config_.snapshot.sessionId);
    }
    if (OutputResult invalid = ValidateStartConfig(); invalid.Failed())
    {
        lifecycle_.MarkFailed(invalid);
        return invalid;
    }
    // Stored in the member before loading, so that Stop also unloads and releases it when a later
    // step of Start fails.
    runtime_ = std::make_unique<Media::OmtRuntime>(config_.runtimePaths);
    if (const Media::MediaResult loaded = runtime_->Load(); loaded.Failed())
    {
        OutputResult failure = MediaResultToOutputResult(loaded);
        lifecycle_.MarkFailed(failure);
        return failure;
    }
    Media::OmtSenderSettings settings;
    settings.name = config_.snapshot.omtSenderName;
    settings.quality = Media::OmtQuality::Default;
    if (const Media::MediaResult created = runtime_->CreateSender(settings, *senderHandle_); created.Failed())
    {
        OutputResult failure = MediaResultToOutputResult(created);
        lifecycle_.MarkFailed(failure);
        return failure;
    }
    {
        std::wstring address;
        // A missing address is not an error: the snapshot then gets an empty one and the start
        // goes on.
        const bool known = runtime_->GetSenderAddress(*senderHandle_, address).Succeeded();
        lifecycle_.Edit([&](OutputSessionSnapshot& snapshot) { snapshot.omtSenderAddress = known ? address : L""; });
    }
    // Sent while no worker exists yet, so the metadata precedes the first video or audio frame.
    if (OutputResult sent = SendSessionMetadata(); sent.Failed())
    {
        lifecycle_.MarkFailed(sent);
        return sent;
    }
    // Has to be the last step: the workers use runtime_ and senderHandle_ without a lock and
    // expect both to be ready.
    return lifecycle_.LaunchWorkers(
        videoWorker_, [this] { WorkerMain(); }, audioWorker_, config_.snapshot.audioEnabled,
        [this] { AudioWorkerMain(); }, L"native.5aa97d95d40fc1b1");
}

OutputResult OmtSenderSession::Stop(std::int64_t timeoutMilliseconds)
{
    // The workers must be finished before the teardown, since they call into the runtime. If
    // stopping them fails, the method returns with runtime and sender untouched, and Stop can be
    // called again.
    if (OutputResult stopped =
            lifecycle_.StopWorkers(videoWorker_, audioWorker_, timeoutMilliseconds, L"native.7db0a8b5579ad719");
        stopped.Failed())
    {
        return stopped;
    }
    if (runtime_)
    {
        // One try: a failure is recorded, and the runtime goes in every case.
        if (*senderHandle_)
        {
            if (const Media::MediaResult destroyed = runtime_->DestroySender(*senderHandle_); destroyed.Failed())
            {
                lifecycle_.MarkFailed(MediaResultToOutputResult(destroyed));
            }
        }
        // Comes after DestroySender, which still needs the loaded library. Resetting the pointer
        // makes a repeated Stop skip this block.
        runtime_->Unload();
        runtime_.reset();
        *senderHandle_ = {};
    }
    return lifecycle_.FinishStop();
}

OutputResult OmtSenderSession::SendSessionMetadata()
{
    Media::OmtSenderMetadataFrame frame;
    frame.timestamp = 0;
    frame.text = SenderSessionMetadataText(SenderMetadataFlavor::Omt, config_.snapshot);
    const Media::MediaResult sent = runtime_->SendMetadataFrame(*senderHandle_, frame);
    if (sent.Failed())
    {
        return MediaResultToOutputResult(sent);
    }
    ++metadataFramesSent_;
    return OkOutputResult();
}

// An exception leaving a thread function would terminate the process, so it becomes a recorded
// failure. WorkerExited is then reported after normal and failed loops alike; true stands for the
// video worker, false for the audio worker.
void OmtSenderSession::WorkerMain()
{
    try
    {
        VideoWorkerLoop();
    }
    catch (...)
    {
        lifecycle_.MarkFailed(
            MakeLocalizedOutputResult(OutputErrorCode::Failed, L"native.OmtSender.VideoThreadFailed"));
    }
    lifecycle_.WorkerExited(true);
}

// One pass sends at most one frame. The loop ends on a stop request or a recorded failure; a
// timeout in capture or conversion only skips the pass.
void OmtSenderSession::VideoWorkerLoop()
{
    const std::chrono::nanoseconds interval(FrameInterval());
    OutputFramePacer pacer(config_.snapshot.frameRateNumerator, config_.snapshot.frameRateDenominator);
    // Used only on the two timeout paths; the regular pace comes from pacer.Wait.
    OutputClock::time_point deadline = OutputClock::now();
    OutputGpuFrameReader reader(config_.acquireGpuContext);
    std::vector<std::byte> buffer;
    // Case-sensitive, and the alpha mode plays no part.
    const bool wantsNv12 = config_.snapshot.renderProfile.pixelFormat == L"nv12";
    const OutputCpuVideoBoundaryKind boundary = OutputSessionCpuVideoBoundaryKind(config_.snapshot.kind);
    const std::wstring& id = config_.snapshot.sessionId;

    while (!lifecycle_.StopRequested())
    {
        if (OutputResult waited = pacer.Wait(config_.waitForPublishedFrame, lifecycle_.StopFlag()); waited.Failed())
        {
            // A wait that fails after a stop request is part of the shutdown and is not recorded
            // as a failure.
            if (!lifecycle_.StopRequested())
            {
                lifecycle_.MarkFailed(std::move(waited));
            }
            break;
        }
        OutputVideoFrameCapture capture;
        try
        {
            // The callback receives the storage recovered from the previously sent frame. Its
            // exceptions are caught here to give them their own error instead of the general one
            // in WorkerMain.
            capture = config_.captureVideoFrame(buffer);
        }
        catch (...)
        {
            lifecycle_.MarkFailed(MakeLocalizedOutputResult(OutputErrorCode::Failed, L"native.5448310fc04bb5b9", id));
            break;
        }
        if (capture.result.Failed())
        {
            if (capture.result.code == OutputErrorCode::TimedOut)
            {
                SleepUntilNextOutputFrame(deadline, interval);
                continue;
            }
            lifecycle_.MarkFailed(capture.result);
            break;
        }
        // The pacer has to learn of the capture before OutputTimeNs is read for the timestamp
        // below.
        if (OutputResult learned = pacer.Captured(capture); learned.Failed())
        {
            lifecycle_.MarkFailed(std::move(learned));
            break;
        }
        // A particular format is requested only for NV12; otherwise NONE is passed. The pixel
        // format, size and stride are therefore read from the capture after this step, not from
        // the configuration.
        OutputResult converted =
            EnsureCpuPixelsForOutputSink(capture, buffer, reader, captureCounters_, boundary, CpuBoundaryReason,
                                         wantsNv12 ? ORVEX_RUNTIME_PIXEL_FORMAT_NV12 : ORVEX_RUNTIME_PIXEL_FORMAT_NONE);
        if (converted.Failed())
        {
            if (converted.code == OutputErrorCode::TimedOut)
            {
                SleepUntilNextOutputFrame(deadline, interval);
                continue;
            }
            lifecycle_.MarkFailed(std::move(converted));
            break;
        }
        const OrvexRuntimePixelFormat format = capture.format.pixelFormat;
        const std::uint32_t codec = ResolveOmtVideoCodec(format);
        const bool nv12 = format == ORVEX_RUNTIME_PIXEL_FORMAT_NV12;
        // NV12 counts as 1 because a luma row has one byte per pixel and an interleaved chroma row
        // is equally long.
        const std::uint64_t bytesPerPixel = nv12 ? 1 : PackedOutputCaptureBytesPerPixel(format);
        if (codec == 0 || bytesPerPixel == 0)
        {
            lifecycle_.MarkFailed(
                MakeLocalizedOutputResult(OutputErrorCode::Unsupported, L"native.aaa83f5897ff67b7", id));
            break;
        }
        const std::uint64_t width = capture.format.width;
        const std::uint64_t height = capture.format.height;
        const std::uint64_t rowBytes = bytesPerPixel * width;
        // The stride may exceed the visible row through padding but may not be shorter. At 4 bytes
        // per pixel, a width of 1920 needs a stride of at least 7680.
        if (rowBytes == 0 || rowBytes > std::numeric_limits<std::uint32_t>::max() || rowBytes > capture.rowBytes)
        {
            lifecycle_.MarkFailed(MakeLocalizedOutputResult(OutputErrorCode::Failed, L"native.3c130410237ae27e", id));
            break;
        }
        // NV12 adds half as many chroma rows below the luma rows: 1080 lines at a stride of 1920
        // make 1080 + 540 = 1620 rows, or 3,110,400 bytes. The buffer must hold them all.
        const std::uint64_t frameBytes = std::uint64_t{capture.rowBytes} * (nv12 ? height + height / 2 : height);
        if (frameBytes == 0 || frameBytes > capture.pixels.size())
        {
            lifecycle_.MarkFailed(
                MakeLocalizedOutputResult(OutputErrorCode::Failed, L"native.OmtSenderSession.72a39e151db3", id));
            break;
        }
        if (frameBytes >= TwoGiB)
        {
            lifecycle_.MarkFailed(MakeLocalizedOutputResult(OutputErrorCode::Failed, L"native.2bf2bb1ddef4db88", id));
            break;
        }
        // A publication time of zero counts as a missing clock, and the session fails before the
        // frame is sent.
        if (capture.graphicsFrameFigures[CaptureFigurePublishedMonotonicNs] == 0)
        {
            lifecycle_.MarkFailed(MakeLocalizedOutputResult(OutputErrorCode::InvalidState,
                                                            L"native.OmtSenderSession.VideoClockUnavailable", id));
            break;
        }
        Media::OmtSenderVideoFrame frame;
        // The size casts cannot overflow: width, height and stride are each no larger than
        // frameBytes, which is below 2 GiB here.
        frame.width = static_cast<std::int32_t>(width);
        frame.height = static_cast<std::int32_t>(height);
        frame.codec = codec;
        frame.stride = static_cast<std::int32_t>(capture.rowBytes);
        frame.frameRateN = static_cast<std::int32_t>(config_.snapshot.frameRateNumerator);
        frame.frameRateD = static_cast<std::int32_t>(config_.snapshot.frameRateDenominator);
        frame.aspectRatio = height == 0 ? 0.0f : static_cast<float>(width) / static_cast<float>(height);
        // Only the value 2 selects 601; all others, including unset ones, are sent as 709.
        frame.colorSpace = capture.format.colorSpace == 2 ? 601 : 709;
        frame.flags = 0;
        // Nanoseconds become 100 ns units, as for audio: 1,000,000,000 ns gives 10,000,000.
        frame.timestamp = static_cast<std::int64_t>(pacer.OutputTimeNs() / 100);
        frame.dataLength = static_cast<std::int32_t>(frameBytes);
        frame.data = reinterpret_cast<const std::uint8_t*>(capture.pixels.data());
        if (const Media::MediaResult sent = runtime_->SendVideoFrame(*senderHandle_, frame); sent.Failed())
        {
            lifecycle_.MarkFailed(MediaResultToOutputResult(sent));
            break;
        }
        // Counted after a successful send only; the bytes include the row padding.
        ++videoFramesSent_;
        videoBytesSent_ += frameBytes;
        // The runtime does not read the pixels after the send: their storage serves the
        // next capture.
        buffer = std::move(capture.pixels);
        Media::OmtSenderStatsSnapshot stats;
        if (runtime_->GetSenderStats(*senderHandle_, stats).Succeeded())
        {
            // A negative count is raised to 0 first, as -1 would turn into 4,294,967,295 in the
            // unsigned field. If the query fails, the last known count stays.
            connectionCount_ = static_cast<std::uint32_t>(std::max(stats.connections, 0));
        }
    }
}

void OmtSenderSession::MakePlanarAudio(const Audio::AudioOutputTapBlock& block, std::vector<float>& planar) const
{
    MakePlanarSenderAudio(block, planar);
}

void OmtSenderSession::AudioWorkerMain()
{
    try
    {
        AudioWorkerLoop();
    }
    catch (...)
    {
        lifecycle_.MarkFailed(
            MakeLocalizedOutputResult(OutputErrorCode::Failed, L"native.OmtSender.AudioThreadFailed"));
    }
    lifecycle_.WorkerExited(false);
}

// Wakes on a 1 ms period and lets SendAudioBlocks drain what has queued up. The block and the
// planar buffer live outside the loop so that their storage can be reused. An early return still
// passes through WorkerExited in AudioWorkerMain.
void OmtSenderSession::AudioWorkerLoop()
{
    const std::chrono::nanoseconds period(1'000'000);
    std::unique_ptr<Audio::Platform::IAudioThreadRuntime> thread = Audio::Platform::CreateAudioThreadRuntime(period);
    if (!thread || !thread->PlatformRuntimeInitialized())
    {
        lifecycle_.MarkFailed(MakeLocalizedOutputResult(OutputErrorCode::Failed, L"native.OmtSender.AudioThreadStart"));
        return;
    }
    Audio::AudioOutputTapBlock block;
    std::vector<float> planar;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now();
    while (!lifecycle_.StopRequested())
    {
        if (OutputResult sent = SendAudioBlocks(block, planar); sent.Failed())
        {
            lifecycle_.MarkFailed(std::move(sent));
            break;
        }
        thread->SleepUntilNextDeadline(deadline, period);
    }
}

// Reads until the reader has nothing more, a stop is requested or 64 blocks are done; all three
// are success. The cap hands control back to the loop: with 480-frame blocks at 48,000 Hz one pass
// covers at most 640 ms.
OutputResult OmtSenderSession::SendAudioBlocks(Audio::AudioOutputTapBlock& block, std::vector<float>& planar)
{
    if (!config_.snapshot.audioEnabled)
    {
        return OkOutputResult();
    }
    const OrvexRuntimeAudioFormatDescriptor& format = config_.audioFormat;
    const std::wstring& id = config_.snapshot.sessionId;
    for (std::uint32_t count = 0; count < MaxBlocksPerPass; ++count)
    {
        if (lifecycle_.StopRequested() || !config_.readAudioBlock || !config_.readAudioBlock(block))
        {
            return OkOutputResult();
        }
        const std::uint64_t frames = block.frameCount;
        const std::uint64_t channels = format.channelCount;
        // The block must match the format agreed at start, and its sample count must be exact: 2
        // channels of 480 frames need 960 samples. The upper bound on frames keeps the int32 cast
        // below valid.
        if (block.format.sampleFormat != 1 || block.format.sampleRate != format.sampleRate ||
            block.format.channelCount != channels || frames == 0 || frames > 2'147'483'647ull ||
            block.samples.size() != channels * frames)
        {
            return MakeLocalizedOutputResult(OutputErrorCode::Failed, L"native.336210ad0bc7b218", id);
        }
        MakePlanarSenderAudio(block, planar);
        const std::uint64_t planarBytes = planar.size() * sizeof(float);
        if (planarBytes >= TwoGiB)
        {
            return MakeLocalizedOutputResult(OutputErrorCode::Failed, L"native.699de837d73fa403", id);
        }
        long double hostNs = 0;
        // A block without a usable host time ends the audio worker with a failure rather than
        // going out with an invented timestamp.
        if (!AudioBlockHostNanoseconds(block, hostNs))
        {
            return MakeLocalizedOutputResult(OutputErrorCode::InvalidState,
                                             L"native.OmtSenderSession.AudioClockUnavailable", id);
        }
        Media::OmtSenderAudioFrame frame;
        frame.sampleRate = static_cast<std::int32_t>(format.sampleRate);
        frame.channels = static_cast<std::int32_t>(channels);
        frame.samplesPerChannel = static_cast<std::int32_t>(frames);
        frame.codec = Media::OmtLibrary::kPlanarFloatAudio;
        // Rounded to whole nanoseconds, then cut to 100 ns units: 1,234,567 ns becomes 12,345.
        frame.timestamp = std::llround(hostNs) / 100;
        frame.dataLength = static_cast<std::int32_t>(planarBytes);
        // Points into planar, which the next block overwrites, so the pointer is meant for this
        // one call.
        frame.data = reinterpret_cast<const std::uint8_t*>(planar.data());
        if (const Media::MediaResult sent = runtime_->SendAudioFrame(*senderHandle_, frame); sent.Failed())
        {
            return MediaResultToOutputResult(sent);
        }
        ++audioFramesSent_;
        audioBytesSent_ += planarBytes;
    }
    return OkOutputResult();
}

} // namespace Orvex::Native::Output
