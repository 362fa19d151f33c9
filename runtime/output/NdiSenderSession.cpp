/*
 * Sends a session's video frames and audio blocks to an NDI sender through a bridge library, with
 * one worker for video and one for audio. Start checks the configuration, creates the sender,
 * sends the session metadata and only then launches the workers; Stop ends the workers before it
 * destroys the sender, because both use runtime_ and senderHandle_ without a lock. Time codes of
 * both streams come from monotonic times plus one UTC offset taken in Start. The workers write
 * their timing figures to diagnostics_ under diagnosticsMutex_, and Snapshot copies them out.
 */
#include "runtime/output/NdiSenderSession.h"

#include "foundation/platform/ProcessIdentity.h"
#include "foundation/text/Ascii.h"
#include "runtime/audio/AudioGraphRecords.h"
#include "runtime/audio/AudioThreadRuntime.h"
#include "runtime/media/ndi/NdiBridgeRuntime.h"
#include "runtime/output/OutputFormatRules.h"
#include "runtime/output/OutputFramePacer.h"
#include "runtime/output/OutputGpuFrameReader.h"
#include "runtime/output/OutputSenderDiagnostics.h"
#include "runtime/output/OutputSessionFrameCapture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <thread>

namespace Orvex::Native::Output
{
namespace
{

constexpr std::uint64_t Ms = 1'000'000;
constexpr std::uint64_t NsPerSecond = 1'000'000'000;
// Bounds one audio pass, so that a long backlog cannot keep the worker from its diagnostics and
// its pacing sleep. The blocks left over are read in the next pass.
constexpr std::uint32_t MaxBlocksPerPass = 64;
// First byte count that does not fit the signed 32-bit dataSize of the bridge frames; both send
// paths refuse a frame of this size or more before they cast.
constexpr std::uint64_t TwoGiB = 2'147'483'648ull;
constexpr std::wstring_view CpuBoundaryReason = L"NDI bridge sender ABI currently accepts CPU video frame pointers.";

std::uint64_t Now() noexcept
{
    return Platform::Foundation::MonotonicNanosecondsNow();
}

// Gives 0 when the clock has not moved on, so the unsigned difference cannot wrap to a huge
// duration.
std::uint64_t Since(std::uint64_t start) noexcept
{
    const std::uint64_t now = Now();
    return now > start ? now - start : 0;
}

// Keeps three error codes apart and folds the rest into Failed. The bridge's native code is
// carried along in each failure, so the detail is not lost in the folding.
OutputResult MediaResultToOutputResult(const Media::MediaResult& media)
{
    if (media.Succeeded())
    {
        return OkOutputResult();
    }
    switch (media.code)
    {
    case Media::MediaErrorCode::InvalidArgument:
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument, L"native.886ac6924ff16cf9", {},
                                         media.nativeCode);
    case Media::MediaErrorCode::NotFound:
        return MakeLocalizedOutputResult(OutputErrorCode::NotFound, L"native.ee166bc24ed9b040", {}, media.nativeCode);
    case Media::MediaErrorCode::Unavailable:
        return MakeLocalizedOutputResult(OutputErrorCode::Unavailable, L"native.NdiSenderSession.c231137bfccb", {},
                                         media.nativeCode);
    default:
        return MakeLocalizedOutputResult(OutputErrorCode::Failed, L"native.fbdf889afd3ff769", {}, media.nativeCode);
    }
}

bool IsFourLetterWord(std::wstring_view text, std::wstring_view word) noexcept
{
    return text.size() == 4 && Core::Text::EqualsIgnoringAsciiCase(text, word);
}

// The denominator check matters most: SendAudioBlocks divides by it when it turns a block's media
// time into a sample position.
bool ValidMediaTime(const OrvexRuntimeMediaTime& time) noexcept
{
    return time.size == sizeof(OrvexRuntimeMediaTime) && time.timebaseNumerator != 0 && time.timebaseDenominator != 0;
}

} // namespace

// Members are initialised in the order the class declares them, so config_ has to stay declared
// before lifecycle_, which is built from the configuration already moved into it.
NdiSenderSession::NdiSenderSession(NdiSenderSessionStartConfig config)
    : config_(std::move(config)), lifecycle_(config_.snapshot, config_.stateObserver),
      senderHandle_(std::make_unique<Media::NdiBridgeSenderHandle>())
{
}

// A negative timeout asks for an unbounded stop of the workers, which run on this object's
// members. Stop still limits how often it retries the sender's destruction, and the result has no
// one left to receive it.
NdiSenderSession::~NdiSenderSession()
{
    static_cast<void>(Stop(-1));
}

std::uint64_t NdiSenderSession::FrameInterval() const noexcept
{
    return SenderFrameIntervalNs(config_.snapshot.frameRateNumerator, config_.snapshot.frameRateDenominator);
}

std::uint64_t NdiSenderSession::SinceStart(std::uint64_t now) const noexcept
{
    return now > startTime_ ? now - startTime_ : 0;
}

// Returns the first problem found, so the order of the checks decides which message a caller sees.
// Unusable settings give InvalidArgument, empty library paths Unavailable, and unset callbacks or
// an unusable audio setup InvalidState.
OutputResult NdiSenderSession::ValidateStartConfig() const
{
    const OutputSessionSnapshot& s = config_.snapshot;
    const std::wstring& id = s.sessionId;
    if (id.empty())
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument, L"native.b65a6303b9586662");
    }
    if (s.ndiSenderName.empty())
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument, L"native.NdiSenderSession.a3d4c5f6bbd3", id);
    }
    if (s.width < 1 || s.width > 16384 || s.height < 1 || s.height > 16384)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument, L"native.c24a3c39cd75b8d5", id);
    }
    if (s.frameRateNumerator == 0 || s.frameRateDenominator == 0)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument, L"native.59330dd23e2d516c", id);
    }
    if (config_.bridgeLibraryPath.empty() || config_.ndiRuntimeLibraryPath.empty())
    {
        return MakeLocalizedOutputResult(OutputErrorCode::Unavailable, L"native.NdiSenderSession.812af8d0bea9", id);
    }
    if (!config_.captureVideoFrame || !config_.waitForPublishedFrame)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.4e35d36411ca8548", id);
    }
    const OrvexRuntimeAudioFormatDescriptor& f = config_.audioFormat;
    // The audio fields are checked only when audio is on. Four bytes per sample agrees with the
    // float buffers sent later, and SendAudioBlocks compares the format of each block with this
    // one and fails the session on a difference.
    if (s.audioEnabled && (config_.audioRouteKey.empty() || !config_.readAudioBlock || f.size != 28 ||
                           f.sampleFormat != 1 || f.sampleRate == 0 || f.channelCount == 0 || f.bytesPerSample != 4))
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.NdiSenderSession.7af78ed459af", id);
    }
    return OkOutputResult();
}

void NdiSenderSession::RequestStopForShutdown()
{
    lifecycle_.RequestStopForShutdown();
}

void NdiSenderSession::PublishState() const
{
    lifecycle_.PublishState();
}

// Lays the live counters over the state that lifecycle_ copies. They are loaded one after the
// other while the workers run, so a frame count and its byte count can be one frame apart.
OutputSessionSnapshot NdiSenderSession::Snapshot() const
{
    return lifecycle_.Snapshot(
        [this](OutputSessionSnapshot& copy)
        {
            copy.videoFramesSubmitted = videoFramesSent_.load();
            // audioFramesSent_ goes up once per block sent, so it fits this field despite its
            // name; sample frames are counted in the diagnostics.
            copy.audioBlocksSubmitted = audioFramesSent_.load();
            copy.videoBytesSubmitted = videoBytesSent_.load();
            captureCounters_.CopyTo(copy);
            copy.audioBytesSubmitted = audioBytesSent_.load();
            copy.ndiConnectionCount = connectionCount_.load();
            copy.ndiMetadataFramesSent = metadataFramesSent_.load();
            // This mutex is taken inside a lifecycle_ call, while the workers call
            // lifecycle_.MarkFailed only with diagnosticsMutex_ free. Keep that nesting: the
            // reverse order could deadlock if lifecycle_ takes a lock of its own.
            std::lock_guard diagnosticsLock(diagnosticsMutex_);
            copy.ndiDiagnostics = diagnostics_;
        });
}

OutputResult NdiSenderSession::Start()
{
    // BeginStart is told whether anything is left of an earlier run. A start that fails after
    // runtime_ is set leaves it set, so Stop has to clear it before a new start begins from
    // nothing.
    if (!lifecycle_.BeginStart(videoWorker_.joinable() || audioWorker_.joinable() || runtime_ != nullptr))
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.1d70ae1e8f9eca36",
                                         config_.snapshot.sessionId);
    }
    {
        std::lock_guard lock(diagnosticsMutex_);
        diagnostics_ = OutputNdiDiagnosticsSnapshot{};
        diagnostics_.videoFrameIntervalNs = FrameInterval();
        diagnostics_.audioPollIntervalNs = Ms;
        startTime_ = Now();
    }
    if (OutputResult invalid = ValidateStartConfig(); invalid.Failed())
    {
        lifecycle_.MarkFailed(invalid);
        return invalid;
    }
    const auto utc =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // Distance from the monotonic clock to UTC in units of 100 ns. If UTC reads 5000000000 ns and
    // the monotonic clock 2000000000 ns, the offset is 30000000, and a frame at monotonic
    // 2500000000 ns gets time code 55000000. It is taken once, before the workers start, so audio
    // and video share it and a later change of the system clock does not make the time codes jump.
    utcOffset100ns_ = utc / 100 - static_cast<std::int64_t>(Now() / 100);

    runtime_ = std::make_unique<Media::NdiBridgeRuntime>(config_.bridgeLibraryPath, config_.ndiRuntimeLibraryPath);
    Media::NdiBridgeSenderSettings settings;
    settings.name = config_.snapshot.ndiSenderName;
    settings.groups = config_.snapshot.ndiGroups;
    if (const Media::MediaResult created = runtime_->CreateSender(settings, *senderHandle_); created.Failed())
    {
        OutputResult failure = MediaResultToOutputResult(created);
        lifecycle_.MarkFailed(failure);
        return failure;
    }
    // Sent before the workers exist, so the metadata precedes the first frame and no other thread
    // of the session is using the sender yet.
    if (OutputResult sent = SendSessionMetadata(); sent.Failed())
    {
        lifecycle_.MarkFailed(sent);
        return sent;
    }

    return lifecycle_.LaunchWorkers(
        videoWorker_, [this] { WorkerMain(); }, audioWorker_, config_.snapshot.audioEnabled,
        [this] { AudioWorkerMain(); }, L"native.624c126f827eaca9");
}

// Ends the workers first; if that fails, the sender and the runtime stay untouched for a later
// call. With a timeout of 0 or more the sender's destruction is tried once and a failure is
// returned. A negative timeout tries up to 40 times with 25 ms between tries, so the sleeps add up
// to at most 975 ms.
OutputResult NdiSenderSession::Stop(std::int64_t timeoutMilliseconds)
{
    if (OutputResult stopped =
            lifecycle_.StopWorkers(videoWorker_, audioWorker_, timeoutMilliseconds, L"native.72f1af4f589a154f");
        stopped.Failed())
    {
        return stopped;
    }
    if (runtime_)
    {
        // A bridge that keeps refusing is given up on after a bounded number of tries,
        // so an unbounded stop (the destructor's) cannot hang.
        constexpr int UnboundedAttempts = 40;
        bool reported = false;
        for (int attempt = 0;; ++attempt)
        {
            // With no sender, as after a failed creation, there is nothing to destroy and a
            // default result stands in for the call.
            const Media::MediaResult destroyed =
                *senderHandle_ ? runtime_->DestroySender(*senderHandle_) : Media::MediaResult{};
            if (destroyed.Succeeded())
            {
                runtime_->Unload();
                runtime_.reset();
                // Released only after the sender is destroyed, because the bridge may read the
                // last sent pixels for as long as the sender lives.
                retainedFrame_.clear();
                retainedFrame_.shrink_to_fit();
                break;
            }
            OutputResult failure = MediaResultToOutputResult(destroyed);
            // Only the first refusal is put on the session's state; the retries would report the
            // same trouble again.
            if (!reported)
            {
                lifecycle_.MarkFailed(failure);
                reported = true;
            }
            if (timeoutMilliseconds >= 0)
            {
                return failure;
            }
            if (attempt + 1 >= UnboundedAttempts)
            {
                // Giving up leaves runtime_ and retainedFrame_ in place, since the sender may
                // still exist and still refer to those pixels.
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    return lifecycle_.FinishStop();
}

OutputResult NdiSenderSession::SendSessionMetadata()
{
    Media::NdiBridgeSenderMetadataFrame frame;
    frame.timecode = std::numeric_limits<std::int64_t>::max();
    frame.text = SenderSessionMetadataText(SenderMetadataFlavor::Ndi, config_.snapshot);
    const Media::MediaResult sent = runtime_->SendMetadataFrame(*senderHandle_, frame);
    if (sent.Failed())
    {
        return MediaResultToOutputResult(sent);
    }
    // This count holds only until the video worker reads the bridge's statistics, which replace it
    // with the bridge's own number.
    ++metadataFramesSent_;
    return OkOutputResult();
}

// Runs the loop, then drains the sender even if the loop failed or threw. An exception that left a
// thread's entry function would end the process, so both steps catch everything. WorkerExited
// comes last, because Stop may destroy the sender once the worker counts as gone.
void NdiSenderSession::WorkerMain()
{
    try
    {
        VideoWorkerLoop();
    }
    catch (...)
    {
        lifecycle_.MarkFailed(
            MakeLocalizedOutputResult(OutputErrorCode::Failed, L"native.NdiSender.VideoThreadFailed"));
    }
    try
    {
        const Media::MediaResult drained = runtime_->DrainSenderVideo(*senderHandle_);
        if (drained.Succeeded())
        {
            // After a successful drain the bridge no longer reads the last frame. If the drain
            // fails, the pixels are kept until Stop has destroyed the sender.
            retainedFrame_.clear();
        }
        else
        {
            lifecycle_.MarkFailed(MediaResultToOutputResult(drained));
        }
    }
    catch (...)
    {
        lifecycle_.MarkFailed(MakeLocalizedOutputResult(OutputErrorCode::Failed, L"native.NdiSender.VideoDrainFailed"));
    }
    lifecycle_.WorkerExited(true);
}

// Each pass waits for the pacer, captures a frame, brings it to CPU pixels, checks its sizes,
// sends it and records its timings. A timeout in capture or conversion skips the frame and the
// loop goes on; other errors mark the session failed and end it. The pass gathers its figures in
// one anomaly record, which the close lambda merges into the shared diagnostics.
void NdiSenderSession::VideoWorkerLoop()
{
    const std::uint64_t interval = FrameInterval();
    OutputFramePacer pacer(config_.snapshot.frameRateNumerator, config_.snapshot.frameRateDenominator);
    std::uint64_t nextStatsTime = Now();
    OutputGpuFrameReader reader(config_.acquireGpuContext);
    std::vector<std::byte> buffer;
    bool hasPreviousFrame = false;
    std::uint64_t previousFrame = 0;
    std::uint64_t previousLateness = 0;
    bool hasPreviousSend = false;
    std::uint64_t previousSendStart = 0;
    // NV12 has no alpha, so it is requested only when the session sends none and its render
    // profile uses that format. Otherwise the conversion is called with the NONE format.
    const bool wantsNv12 = IsFourLetterWord(config_.snapshot.alphaChannelMode, L"None") &&
                           IsFourLetterWord(config_.snapshot.renderProfile.pixelFormat, L"nv12");
    const OutputCpuVideoBoundaryKind boundary = OutputSessionCpuVideoBoundaryKind(config_.snapshot.kind);

    while (!lifecycle_.StopRequested())
    {
        if (OutputResult waited = pacer.Wait(config_.waitForPublishedFrame, lifecycle_.StopFlag()); waited.Failed())
        {
            // A stop request can cut the wait short; that is a normal end and must not mark the
            // session failed.
            if (!lifecycle_.StopRequested())
            {
                lifecycle_.MarkFailed(std::move(waited));
            }
            break;
        }
        const std::uint64_t passStart = Now();
        OutputNdiTimingAnomaly anomaly;
        anomaly.kind = OutputTimingAnomalyVideo;
        anomaly.sinceStartNs = SinceStart(passStart);
        // The lateness of the pass before is carried in, so a record shows whether a pass was slow
        // itself or began behind.
        anomaly.startLatenessNs = previousLateness;
        bool captured = false;
        bool conversionReached = false;
        bool sendReached = false;

        // Ends the pass: lateness, flags, statistics and the anomaly.
        const auto close = [&](bool continues)
        {
            const std::uint64_t end = Now();
            // Measured from the start of the pass, after the pacer's wait. With an interval of 20
            // ms, a pass of 27 ms is 7 ms late and stays below the half-interval limit of 10 ms;
            // one of 31 ms is 11 ms late and gets flag 0x2000.
            anomaly.latenessNs = end > passStart + interval ? end - (passStart + interval) : 0;
            if (anomaly.captureWaitNs > interval || anomaly.conversionNs > interval || anomaly.sendNs > interval)
            {
                anomaly.flags |= 0x800;
            }
            // Sends are compared start to start and may be one and a half intervals apart, 30 ms
            // at an interval of 20 ms, before the flag is set.
            if (anomaly.sendIntervalNs > interval + interval / 2)
            {
                anomaly.flags |= 0x1000;
            }
            if (anomaly.latenessNs > interval / 2 || anomaly.startLatenessNs > interval / 2)
            {
                anomaly.flags |= 0x2000;
            }
            if (continues)
            {
                // No frame came, so a short sleep keeps repeated timeouts from spinning. It comes
                // after the end time was read, so it does not count as lateness, and before the
                // lock, so Snapshot is not held up by it.
                if (!captured)
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                previousLateness = anomaly.latenessNs;
            }
            std::lock_guard lock(diagnosticsMutex_);
            OutputNdiDiagnosticsSnapshot& d = diagnostics_;
            RecordTiming(d.videoCaptureWait, anomaly.captureWaitNs, interval);
            if (captured)
            {
                RecordTiming(d.videoRenderQueueWait, anomaly.renderQueueWaitNs, interval);
                RecordTiming(d.videoRenderDuration, anomaly.renderDurationNs, interval);
                // Compares frame numbers with the last captured frame, even if that one was never
                // sent. After frame 10, another 10 is a repeat, 9 is a rewind and 13 is one skip
                // event with a step of 3. The first captured frame has nothing to compare with.
                if (hasPreviousFrame)
                {
                    if (anomaly.frameSequence == previousFrame)
                    {
                        ++d.videoRepeatedFrames;
                        anomaly.flags |= 0x20;
                    }
                    else if (anomaly.frameSequence < previousFrame)
                    {
                        ++d.videoSequenceRewinds;
                        anomaly.flags |= 0x80;
                    }
                    else
                    {
                        anomaly.sequenceStep = anomaly.frameSequence - previousFrame;
                        d.videoLargestSequenceStep = std::max(d.videoLargestSequenceStep, anomaly.sequenceStep);
                        if (anomaly.sequenceStep >= 2)
                        {
                            ++d.videoSkipEvents;
                            anomaly.flags |= 0x40;
                        }
                    }
                }
                hasPreviousFrame = true;
                previousFrame = anomaly.frameSequence;
            }
            // Each comparison adds 0 or 1, so the counters follow the flag bits. A flag therefore
            // has to be set before close or fail is called, or its event goes uncounted.
            d.videoCaptureTimeouts += (anomaly.flags & 0x1) != 0;
            d.videoCaptureFailures += (anomaly.flags & 0x2) != 0;
            d.videoConversionTimeouts += (anomaly.flags & 0x4) != 0;
            d.videoConversionFailures += (anomaly.flags & 0x8) != 0;
            d.videoSendFailures += (anomaly.flags & 0x10) != 0;
            if (conversionReached)
            {
                RecordTiming(d.videoConversion, anomaly.conversionNs, interval);
            }
            if (sendReached)
            {
                RecordTiming(d.videoSend, anomaly.sendNs, interval);
            }
            // Zero means there was no earlier send or this pass ended before its own, so it is not
            // an interval to record.
            if (anomaly.sendIntervalNs != 0)
            {
                RecordTiming(d.videoSendInterval, anomaly.sendIntervalNs, interval + interval / 2);
            }
            RecordTiming(d.videoLateness, anomaly.latenessNs, interval / 2);
            if (continues)
            {
                RecordTiming(d.videoContinuedLateness, anomaly.latenessNs, interval / 2);
            }
            RetainAnomaly(d, anomaly);
        };
        // Merges the failed pass into the diagnostics before the session is marked failed, so
        // whoever reacts to the new state already finds its figures there.
        const auto fail = [&](OutputResult failure)
        {
            close(false);
            lifecycle_.MarkFailed(std::move(failure));
        };

        const std::uint64_t captureStart = Now();
        OutputVideoFrameCapture capture;
        // Caught here as well as in WorkerMain, because only here can the failed capture still be
        // timed, flagged and counted.
        try
        {
            capture = config_.captureVideoFrame(buffer);
        }
        catch (...)
        {
            anomaly.captureWaitNs = Since(captureStart);
            anomaly.flags |= 0x2;
            fail(MakeLocalizedOutputResult(OutputErrorCode::Failed, L"native.NdiSender.VideoCaptureFailed"));
            break;
        }
        // The figures are copied before the result is looked at, so the record of a timeout or
        // failure carries whatever the capture filled in.
        anomaly.captureWaitNs = Since(captureStart);
        anomaly.frameSequence = capture.graphicsFrameFigures[CaptureFigureFrameNumber];
        anomaly.mediaTimeValue = capture.presentationTime.value;
        anomaly.mediaTimeNumerator = capture.presentationTime.timebaseNumerator;
        anomaly.mediaTimeDenominator = capture.presentationTime.timebaseDenominator;
        anomaly.renderQueueWaitNs = capture.graphicsFrameFigures[CaptureFigureQueueWaitNs];
        anomaly.renderDurationNs = capture.graphicsFrameFigures[CaptureFigureRenderNs];
        if (capture.result.Failed())
        {
            if (capture.result.code == OutputErrorCode::TimedOut)
            {
                anomaly.flags |= 0x1;
                close(true);
                continue;
            }
            anomaly.flags |= 0x2;
            fail(capture.result);
            break;
        }
        captured = true;
        // Comes before the frame's time code is computed, which is taken from the pacer's output
        // time further down.
        if (OutputResult learned = pacer.Captured(capture); learned.Failed())
        {
            fail(std::move(learned));
            break;
        }

        // Set before the call, so that a conversion that times out or fails still has its duration
        // recorded; sendReached works the same way.
        conversionReached = true;
        const std::uint64_t conversionStart = Now();
        OutputResult converted =
            EnsureCpuPixelsForOutputSink(capture, buffer, reader, captureCounters_, boundary, CpuBoundaryReason,
                                         wantsNv12 ? ORVEX_RUNTIME_PIXEL_FORMAT_NV12 : ORVEX_RUNTIME_PIXEL_FORMAT_NONE);
        anomaly.conversionNs = Since(conversionStart);
        if (converted.Failed())
        {
            if (converted.code == OutputErrorCode::TimedOut)
            {
                anomaly.flags |= 0x4;
                close(true);
                continue;
            }
            anomaly.flags |= 0x8;
            fail(std::move(converted));
            break;
        }

        // Read only now, because the conversion receives the capture by reference and may have
        // changed its format.
        const OrvexRuntimePixelFormat format = capture.format.pixelFormat;
        const std::uint32_t fourCc = ResolveNdiVideoFourCc(format, config_.snapshot.alphaChannelMode);
        const bool nv12 = format == ORVEX_RUNTIME_PIXEL_FORMAT_NV12;
        const std::uint64_t bytesPerPixel = nv12 ? 1 : PackedOutputCaptureBytesPerPixel(format);
        const std::wstring& id = config_.snapshot.sessionId;
        if (fourCc == 0 || bytesPerPixel == 0)
        {
            fail(MakeLocalizedOutputResult(OutputErrorCode::Unsupported, L"native.6b75a0a01e20f44d", id));
            break;
        }
        const std::uint64_t width = capture.format.width;
        const std::uint64_t height = capture.format.height;
        const std::uint64_t rowBytes = bytesPerPixel * width;
        // The stride may be wider than the visible pixels but never narrower, or the rows would
        // overlap.
        if (rowBytes > std::numeric_limits<std::uint32_t>::max() || rowBytes > capture.rowBytes)
        {
            fail(MakeLocalizedOutputResult(OutputErrorCode::Failed, L"native.68a466576a2ad390", id));
            break;
        }
        // NV12 keeps one byte of luma per pixel and then a half-height chroma plane with the same
        // stride. At 1920x1080 with a stride of 1920 that is 1920 * 1620 = 3110400 bytes; a packed
        // format of four bytes with a stride of 7680 takes 7680 * 1080 = 8294400.
        const std::uint64_t frameBytes = std::uint64_t{capture.rowBytes} * (nv12 ? height + height / 2 : height);
        // The bridge gets only a pointer and a size, so a size beyond the buffer would make it
        // read past the end.
        if (frameBytes == 0 || frameBytes > capture.pixels.size())
        {
            fail(MakeLocalizedOutputResult(OutputErrorCode::Failed, L"native.NdiSenderSession.2703fe33199f", id));
            break;
        }
        if (frameBytes >= TwoGiB)
        {
            fail(MakeLocalizedOutputResult(OutputErrorCode::Failed, L"native.205d1e4e31a02d57", id));
            break;
        }
        const std::uint64_t published = capture.graphicsFrameFigures[CaptureFigurePublishedMonotonicNs];
        if (published == 0)
        {
            lifecycle_.MarkFailed(MakeLocalizedOutputResult(OutputErrorCode::InvalidState,
                                                            L"native.NdiSenderSession.VideoClockUnavailable", id));
            break;
        }

        Media::NdiBridgeSenderVideoFrame frame;
        frame.width = static_cast<std::int32_t>(width);
        frame.height = static_cast<std::int32_t>(height);
        frame.fourCc = fourCc;
        frame.frameRateN = static_cast<std::int32_t>(config_.snapshot.frameRateNumerator);
        frame.frameRateD = static_cast<std::int32_t>(config_.snapshot.frameRateDenominator);
        frame.aspectRatio = height == 0 ? 0.0f : static_cast<float>(width) / static_cast<float>(height);
        frame.frameFormat = 1;
        // The pacer's output time is divided down to units of 100 ns before the offset, which is
        // in the same unit, is added.
        frame.timecode = static_cast<std::int64_t>(pacer.OutputTimeNs() / 100) + utcOffset100ns_;
        frame.timestamp = 0;
        frame.lineStride = static_cast<std::int32_t>(capture.rowBytes);
        frame.dataSize = static_cast<std::int32_t>(frameBytes);
        frame.data = reinterpret_cast<const std::uint8_t*>(capture.pixels.data());

        const std::uint64_t sendStart = Now();
        if (hasPreviousSend)
        {
            anomaly.sendIntervalNs = sendStart > previousSendStart ? sendStart - previousSendStart : 0;
        }
        sendReached = true;
        const Media::MediaResult sent = runtime_->SendVideoFrame(*senderHandle_, frame);
        anomaly.sendNs = Since(sendStart);
        if (sent.Failed())
        {
            anomaly.flags |= 0x10;
            fail(MediaResultToOutputResult(sent));
            break;
        }
        ++videoFramesSent_;
        videoBytesSent_ += frameBytes;
        // The bridge reads the sent pixels until the next send: they stay alive in
        // `retainedFrame_`, and the buffer kept before goes back to the capture.
        buffer.clear();
        // Two allocations take turns. If A is retained and B was just sent, the swap gives A's
        // storage to the next capture and B becomes the retained frame. This must follow a
        // successful send: before it, the bridge may still be reading A, and a new capture would
        // overwrite those pixels.
        buffer.swap(retainedFrame_);
        retainedFrame_ = std::move(capture.pixels);

        // Asked about once a second, the first time in the first pass that sends a frame. A failed
        // query is ignored: the old counts stay and the next try comes a second later.
        if (const std::uint64_t now = Now(); now >= nextStatsTime)
        {
            Media::NdiBridgeSenderStatsSnapshot stats;
            if (runtime_->GetSenderStats(*senderHandle_, stats).Succeeded())
            {
                connectionCount_ = stats.connections;
                metadataFramesSent_ = stats.metadataFramesSent;
            }
            nextStatsTime = now + NsPerSecond;
        }
        close(true);
        hasPreviousSend = true;
        previousSendStart = sendStart;
    }
}

void NdiSenderSession::MakePlanarAudio(const Audio::AudioOutputTapBlock& block, std::vector<float>& planar) const
{
    MakePlanarSenderAudio(block, planar);
}

// Contains exceptions as WorkerMain does, but has no drain step. The argument of WorkerExited
// tells the two workers apart: true for video, false for audio.
void NdiSenderSession::AudioWorkerMain()
{
    try
    {
        AudioWorkerLoop();
    }
    catch (...)
    {
        lifecycle_.MarkFailed(
            MakeLocalizedOutputResult(OutputErrorCode::Failed, L"native.NdiSender.AudioThreadFailed"));
    }
    lifecycle_.WorkerExited(false);
}

// Wakes about once per millisecond, sends the blocks that have piled up and sleeps to the next
// deadline. The timing record and both buffers live outside the loop, so sequence and timeline
// checks continue across passes and the storage can be reused. A failed send ends the loop, but
// only after the pass has been recorded.
void NdiSenderSession::AudioWorkerLoop()
{
    const std::chrono::nanoseconds period(Ms);
    std::unique_ptr<Audio::Platform::IAudioThreadRuntime> thread = Audio::Platform::CreateAudioThreadRuntime(period);
    if (!thread || !thread->PlatformRuntimeInitialized())
    {
        lifecycle_.MarkFailed(MakeLocalizedOutputResult(OutputErrorCode::Failed, L"native.NdiSender.AudioThreadStart"));
        return;
    }
    Audio::AudioOutputTapBlock block;
    std::vector<float> planar;
    AudioTimingState timing;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now();
    bool hasPreviousPass = false;
    std::uint64_t previousPassStart = 0;
    const std::uint32_t rate = config_.audioFormat.sampleRate;
    while (!lifecycle_.StopRequested())
    {
        const std::uint64_t passStart = Now();
        // Measured start to start, so it includes the sleep; the first pass has no predecessor and
        // gets 0.
        timing.loopIntervalNs = hasPreviousPass && passStart > previousPassStart ? passStart - previousPassStart : 0;
        std::uint32_t blocksRead = 0;
        const OutputResult sent = SendAudioBlocks(block, planar, timing, blocksRead);
        const std::uint64_t processing = Since(passStart);
        {
            std::lock_guard lock(diagnosticsMutex_);
            if (hasPreviousPass)
            {
                RecordTiming(diagnostics_.audioLoopInterval, timing.loopIntervalNs, Ms);
            }
            RecordTiming(diagnostics_.audioLoopProcessing, processing, Ms);
            diagnostics_.audioMostBlocksPerPass =
                std::max<std::uint64_t>(diagnostics_.audioMostBlocksPerPass, blocksRead);
            // A pass that reads the full 64 blocks suggests that more were waiting; a rising count
            // shows audio arriving faster than it is sent.
            diagnostics_.audioFullPasses += blocksRead == MaxBlocksPerPass;
        }
        hasPreviousPass = true;
        previousPassStart = passStart;
        if (sent.Failed())
        {
            lifecycle_.MarkFailed(sent);
            break;
        }
        thread->SleepUntilNextDeadline(deadline, period);
        const auto woke = std::chrono::steady_clock::now();
        // Compared with the deadline as it stands after the sleep; waking early counts as 0.
        const std::uint64_t lateness = woke > deadline ? static_cast<std::uint64_t>((woke - deadline).count()) : 0;
        // Waking late matters once it exceeds the last block's length, with 10 ms as the least
        // limit. A block of 1024 frames at 48000 Hz gives 21333333 ns, one of 128 frames stays at
        // 10 ms.
        const std::uint64_t threshold =
            rate == 0 ? 10 * Ms : std::max<std::uint64_t>(10 * Ms, timing.lastBlockFrames * NsPerSecond / rate);
        // Taken after the sleep, so the mutex is free for Snapshot and the video worker while this
        // thread waits.
        std::lock_guard lock(diagnosticsMutex_);
        RecordTiming(diagnostics_.audioWakeLateness, lateness, Ms);
        if (lateness > threshold)
        {
            OutputNdiTimingAnomaly anomaly;
            anomaly.kind = OutputTimingAnomalyAudio;
            anomaly.sinceStartNs = SinceStart(Now());
            anomaly.flags = 0x2000;
            anomaly.frameSequence = timing.previousSequence;
            anomaly.startLatenessNs = lateness;
            anomaly.loopIntervalNs = timing.loopIntervalNs;
            RetainAnomaly(diagnostics_, anomaly);
        }
    }
}

// Reads and sends blocks until the source is empty, a stop is requested or the pass limit is
// reached; all three are a normal end. For each block it checks the format, compares sequence and
// position with the block before, converts to planar floats and sends. A result other than success
// ends the audio worker, and blocksRead then includes the block that caused it.
OutputResult NdiSenderSession::SendAudioBlocks(Audio::AudioOutputTapBlock& block, std::vector<float>& planar,
                                               AudioTimingState& timing, std::uint32_t& blocksRead)
{
    if (!config_.snapshot.audioEnabled)
    {
        return OkOutputResult();
    }
    const OrvexRuntimeAudioFormatDescriptor& format = config_.audioFormat;
    const std::uint32_t rate = format.sampleRate;
    for (std::uint32_t count = 0; count < MaxBlocksPerPass; ++count)
    {
        if (lifecycle_.StopRequested())
        {
            return OkOutputResult();
        }
        const std::uint64_t readStart = Now();
        const bool read = config_.readAudioBlock(block);
        const std::uint64_t readNs = Since(readStart);
        {
            std::lock_guard lock(diagnosticsMutex_);
            RecordTiming(diagnostics_.audioRead, readNs, Ms);
            if (!read)
            {
                ++diagnostics_.audioEmptyReads;
                // An empty read is how a pass normally ends, so it is only counted. One that also
                // took more than 10 ms means the source was blocking, and it is kept as an
                // anomaly.
                if (readNs > 10 * Ms)
                {
                    OutputNdiTimingAnomaly anomaly;
                    anomaly.kind = OutputTimingAnomalyAudio;
                    anomaly.sinceStartNs = SinceStart(readStart);
                    anomaly.flags = 0x800;
                    anomaly.frameSequence = timing.previousSequence;
                    anomaly.audioReadNs = readNs;
                    anomaly.loopIntervalNs = timing.loopIntervalNs;
                    RetainAnomaly(diagnostics_, anomaly);
                }
            }
        }
        if (!read)
        {
            return OkOutputResult();
        }
        ++blocksRead;
        const std::uint64_t frames = block.frameCount;
        const std::uint64_t channels = format.channelCount;
        // The samples must number channels times frames, such as 960 for 480 stereo frames. The
        // sizes and strides given to the bridge are derived from these values.
        if (block.format.sampleFormat != 1 || block.format.sampleRate != rate ||
            block.format.channelCount != channels || frames == 0 || block.samples.size() != channels * frames)
        {
            return MakeLocalizedOutputResult(OutputErrorCode::Failed, L"native.e7cb7ccd34b91947",
                                             config_.snapshot.sessionId);
        }
        timing.lastBlockFrames = frames;
        const std::uint64_t blockNs = rate == 0 ? 0 : frames * NsPerSecond / rate;
        // Short blocks would flag ordinary scheduling jitter, so the limit is never below 10 ms:
        // 128 frames at 48000 Hz last 2666666 ns but are judged against 10000000.
        const std::uint64_t threshold = std::max<std::uint64_t>(blockNs, 10 * Ms);

        OutputNdiTimingAnomaly anomaly;
        anomaly.kind = OutputTimingAnomalyAudio;
        anomaly.sinceStartNs = SinceStart(readStart);
        anomaly.frameSequence = block.sequence;
        anomaly.mediaTimeValue = block.presentationTime.value;
        anomaly.mediaTimeNumerator = block.presentationTime.timebaseNumerator;
        anomaly.mediaTimeDenominator = block.presentationTime.timebaseDenominator;
        anomaly.audioFrames = frames;
        anomaly.discontinuityCount = block.clock.discontinuityCount;
        anomaly.audioReadNs = readNs;
        anomaly.loopIntervalNs = timing.loopIntervalNs;

        // The block's place on the sample timeline, when its media time gives one.
        constexpr long double PositionLimit = static_cast<long double>(std::numeric_limits<std::int64_t>::max() / 2);
        long double position = 0;
        bool hasPosition = false;
        if (ValidMediaTime(block.presentationTime) && rate != 0)
        {
            // Position in samples: value 3 in a timebase of 1/100 at 48000 Hz gives 3 * 1 * 48000
            // / 100 = 1440. Floating point avoids an integer overflow in the product, and
            // positions above half the signed 64-bit range are rejected so that differences still
            // fit.
            position = static_cast<long double>(block.presentationTime.value) *
                       block.presentationTime.timebaseNumerator * rate / block.presentationTime.timebaseDenominator;
            hasPosition = std::isfinite(position) && position >= 0 && position <= PositionLimit;
        }
        // The clock observation counts as present only if its size field matches the structure;
        // without it, discontinuity counts are not compared.
        const bool hasObservation = block.clock.size == sizeof(OrvexRuntimeClockObservation);
        {
            std::lock_guard lock(diagnosticsMutex_);
            OutputNdiDiagnosticsSnapshot& d = diagnostics_;
            ++d.audioBlocksAccepted;
            d.audioSampleFramesAccepted += frames;
            if (timing.hasPrevious)
            {
                if (block.sequence == timing.previousSequence)
                {
                    ++d.audioRepeatedBlocks;
                    anomaly.flags |= 0x20;
                }
                else if (block.sequence < timing.previousSequence)
                {
                    ++d.audioSequenceRewinds;
                    anomaly.flags |= 0x80;
                }
                else
                {
                    anomaly.sequenceStep = block.sequence - timing.previousSequence;
                    if (anomaly.sequenceStep >= 2)
                    {
                        ++d.audioSkipEvents;
                        // A step of 3, say from block 7 to block 10, means that blocks 8 and 9 are
                        // missing.
                        d.audioMissingBlocks += anomaly.sequenceStep - 1;
                        anomaly.flags |= 0x40;
                    }
                }
            }
            if (!hasPosition)
            {
                ++d.audioBlocksWithoutPosition;
                anomaly.flags |= 0x4000;
            }
            else if (timing.hasPrevious && timing.previousHadPosition)
            {
                // If the last block began at 1440 with 480 frames, 1920 is expected. A block at
                // 1930 is a gap of 10 samples, one at 1915 an overlap of 5. Rounding to whole
                // samples hides deviations below half a sample.
                const long double difference =
                    std::clamp(position - timing.expectedPosition, -PositionLimit, PositionLimit);
                const std::int64_t offset = std::llround(difference);
                anomaly.sampleOffset = offset;
                if (offset > 0)
                {
                    ++d.audioTimelineGaps;
                    d.audioGapSamples += static_cast<std::uint64_t>(offset);
                    anomaly.flags |= 0x100;
                }
                else if (offset < 0)
                {
                    ++d.audioTimelineOverlaps;
                    d.audioOverlapSamples += static_cast<std::uint64_t>(-offset);
                    anomaly.flags |= 0x200;
                }
            }
            if (hasObservation && timing.hasPrevious && timing.previousHadClockObservation &&
                block.clock.discontinuityCount != timing.previousDiscontinuityCount)
            {
                ++d.audioClockDiscontinuities;
                anomaly.flags |= 0x400;
            }
        }
        timing.hasPrevious = true;
        timing.previousSequence = block.sequence;
        timing.previousHadPosition = hasPosition;
        // Without a position this is only the frame count, but previousHadPosition is then false
        // and keeps the next block from being compared with it.
        timing.expectedPosition = position + static_cast<long double>(frames);
        timing.previousHadClockObservation = hasObservation;
        timing.previousDiscontinuityCount = block.clock.discontinuityCount;

        const std::uint64_t conversionStart = Now();
        MakePlanarSenderAudio(block, planar);
        anomaly.audioConversionNs = Since(conversionStart);
        const std::uint64_t planarBytes = planar.size() * sizeof(float);
        if (planarBytes >= TwoGiB)
        {
            return MakeLocalizedOutputResult(OutputErrorCode::Failed, L"native.a607856a221dbf57",
                                             config_.snapshot.sessionId);
        }

        // The time code: the host instant of the block in UTC.
        long double hostNs = 0;
        if (!AudioBlockHostNanoseconds(block, hostNs))
        {
            return MakeLocalizedOutputResult(OutputErrorCode::InvalidState,
                                             L"native.NdiSenderSession.AudioClockUnavailable",
                                             config_.snapshot.sessionId);
        }

        Media::NdiBridgeSenderAudioFrame frame;
        frame.sampleRate = static_cast<std::int32_t>(rate);
        frame.channels = static_cast<std::int32_t>(channels);
        frame.samples = static_cast<std::int32_t>(frames);
        // The host time is rounded to whole nanoseconds, cut to units of 100 ns and moved to UTC
        // by the offset that the video frames use, which keeps the two streams on one time base.
        frame.timecode = std::llround(hostNs) / 100 + utcOffset100ns_;
        frame.timestamp = 0;
        // Each channel is one contiguous run of floats: 480 frames take 1920 bytes, and with two
        // channels dataSize is 3840.
        frame.channelStride = static_cast<std::int32_t>(frames * sizeof(float));
        frame.dataSize = static_cast<std::int32_t>(planarBytes);
        frame.data = reinterpret_cast<const std::uint8_t*>(planar.data());
        const std::uint64_t sendStart = Now();
        const Media::MediaResult sent = runtime_->SendAudioFrame(*senderHandle_, frame);
        anomaly.sendNs = Since(sendStart);
        if (timing.hasPreviousSend)
        {
            anomaly.sendIntervalNs = sendStart > timing.previousSendTime ? sendStart - timing.previousSendTime : 0;
        }
        if (sent.Failed())
        {
            anomaly.flags |= 0x10;
        }
        if (anomaly.audioReadNs > threshold || anomaly.audioConversionNs > threshold || anomaly.sendNs > threshold)
        {
            anomaly.flags |= 0x800;
        }
        if (anomaly.sendIntervalNs > threshold + threshold / 2)
        {
            anomaly.flags |= 0x1000;
        }
        if (timing.loopIntervalNs > threshold)
        {
            anomaly.flags |= 0x2000;
        }
        {
            std::lock_guard lock(diagnosticsMutex_);
            OutputNdiDiagnosticsSnapshot& d = diagnostics_;
            // The limits passed here are based on the plain block length, while the flags above
            // use the threshold of at least 10 ms. A short block can therefore exceed a limit here
            // without being flagged.
            RecordTiming(d.audioConversion, anomaly.audioConversionNs, blockNs);
            RecordTiming(d.audioSend, anomaly.sendNs, blockNs);
            if (timing.hasPreviousSend)
            {
                RecordTiming(d.audioSendInterval, anomaly.sendIntervalNs, blockNs + blockNs / 2);
            }
            if (sent.Failed())
            {
                ++d.audioSendFailures;
            }
            else
            {
                d.audioSampleFramesSent += frames;
            }
            // Passed on for each block that got as far as a send, flagged or not, and before a
            // failed send returns, so the failure is in the diagnostics first.
            RetainAnomaly(d, anomaly);
        }
        if (sent.Failed())
        {
            return MediaResultToOutputResult(sent);
        }
        timing.hasPreviousSend = true;
        // The start of the send is kept, not its end, so a slow send does not shorten the next
        // measured interval.
        timing.previousSendTime = sendStart;
        ++audioFramesSent_;
        audioBytesSent_ += planarBytes;
    }
    return OkOutputResult();
}

} // namespace Orvex::Native::Output
