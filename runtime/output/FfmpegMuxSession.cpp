/*
 * Runs one recording or streaming session from start to final state. Start checks the
 * configuration, takes the first GPU frame, creates the encoder and the output branches, then
 * starts a producer thread. That thread paces capture, encodes, stamps audio and hands shared
 * packets to every branch, each of which has its own queue and worker. Control calls only set
 * atomic flags or change the snapshot under the session mutex, and the producer acts on them at
 * its next turn. On stop it drains the encoder, completes a broadcast up to the requested cutoff,
 * joins the workers and publishes Stopped or Failed.
 */
#include "runtime/output/FfmpegMuxSession.h"

#include "foundation/platform/EnvironmentFacts.h"
#include "foundation/platform/ProcessIdentity.h"
#include "runtime/audio/AudioGraphRecords.h"
#include "runtime/output/FfmpegMuxSessionState.h"
#include "runtime/output/MuxDestinationOptions.h"
#include "runtime/output/MuxSessionRules.h"
#include "runtime/output/OutputFormatRules.h"
#include "runtime/output/OutputSessionFrameCapture.h"
#include "runtime/output/RecordingPaths.h"
#include "runtime/output/ZadoRudHttpServer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>
#include <thread>

namespace Orvex::Native::Output
{

namespace
{

using State = FfmpegMuxSession::State;
using Branch = State::Branch;

constexpr std::int64_t NsPerSecond = 1'000'000'000;
// A live session that gets no encoded packet for this long is failed by the producer. Finite
// sessions are exempt, because they may wait on back-pressure for as long as they need.
constexpr std::int64_t StallNs = 10 * NsPerSecond;
// Limit for each input in one pump, so that an input with a long backlog cannot keep the producer
// away from the next video frame.
constexpr std::uint32_t MaxBlocksPerPump = 64;
// Frames asked for in one tail read; 480 frames are 10 ms at 48 kHz.
constexpr std::uint32_t TailBlockFrames = 480;

OutputResult Incomplete()
{
    return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument, L"native.b49b871f0b3d3883");
}

// Empty text counts as blank, because all_of is true for an empty range. The range from tab to
// carriage return also takes in line feed, vertical tab and form feed; other Unicode spaces do not
// count.
bool IsBlank(std::wstring_view text)
{
    return std::all_of(text.begin(), text.end(), [](wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); });
}

// value x numerator / denominator seconds in ns, when the record is usable.
std::optional<std::int64_t> MediaTimeToNs(const OrvexRuntimeMediaTime& time)
{
    if (time.size != sizeof(OrvexRuntimeMediaTime) || time.timebaseNumerator == 0 || time.timebaseDenominator == 0)
    {
        return std::nullopt;
    }
    // The product needs 128 bits: a 48 kHz sample position times one billion leaves the 64-bit
    // range after about 53 hours. As an example, value 480 with time base 1/48000 gives 480 x
    // 1,000,000,000 / 48000 = 10,000,000 ns. The division truncates toward zero.
    const __int128 ns = static_cast<__int128>(time.value) * time.timebaseNumerator * NsPerSecond /
                        static_cast<__int128>(time.timebaseDenominator);
    if (ns > std::numeric_limits<std::int64_t>::max() || ns < std::numeric_limits<std::int64_t>::min())
    {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(ns);
}

// The frame number a capture is stamped with: the value of its presentation time.
std::uint64_t CaptureSequence(const OutputVideoFrameCapture& capture)
{
    // An unusable or negative time gives 0, so 0 can mean either the first frame or no number. The
    // producer overwrites presentationTime before encoding, so the sequence has to be read before
    // that.
    const OrvexRuntimeMediaTime& time = capture.presentationTime;
    if (time.size != sizeof(OrvexRuntimeMediaTime) || time.timebaseDenominator == 0 || time.value < 0)
    {
        return 0;
    }
    return static_cast<std::uint64_t>(time.value);
}

// The result is on the monotonic clock, the same one the stop cutoff uses, so the two can be
// compared directly. A published value of 0 means the source gave no stamp, and the current time
// stands in for it.
std::int64_t CaptureInstant(const OutputVideoFrameCapture& capture)
{
    const std::uint64_t published = capture.graphicsFrameFigures[CaptureFigurePublishedMonotonicNs];
    return published != 0 ? static_cast<std::int64_t>(published) : MuxMonotonicNowNs();
}

// The size field must match the structure this code was built with before the other fields are
// believed. SubmitAudio later divides by the rate and multiplies by the channel count, so zero is
// refused for both.
bool ValidAudioFormat(const OrvexRuntimeAudioFormatDescriptor& format)
{
    return format.size == sizeof(OrvexRuntimeAudioFormatDescriptor) &&
           format.sampleFormat == ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_INTERLEAVED && format.sampleRate != 0 &&
           format.channelCount != 0;
}

} // namespace

// Clock for intervals and deadlines: stall detection, the bitrate window, stop time-outs. Its
// values must not be mixed with those of MuxMonotonicNowNs, which drives the media clock and the
// stop cutoff, since nothing here ties the two origins together.
std::int64_t MuxSteadyNowNs() noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t MuxMonotonicNowNs() noexcept
{
    return static_cast<std::int64_t>(Platform::Foundation::MonotonicNanosecondsNow());
}

bool BroadcastDiagnosticsEnabled()
{
    // The variable is read once per process, on the first call, so a later change to it has no
    // effect. Only the exact value "1" turns the diagnostics on.
    static const bool enabled = []
    {
        const std::optional<std::wstring> value =
            Platform::Foundation::ReadEnvironmentVariable(L"ORVEX_BROADCAST_DIAGNOSTICS");
        return value && *value == L"1";
    }();
    return enabled;
}

bool IsValidMuxReconnectPolicy(std::uint32_t maximumAttempts, std::uint32_t retryDelayMs,
                               std::uint32_t maximumRetryDelayMs) noexcept
{
    // Zero attempts means no reconnecting, so the delays are not looked at and may hold any value.
    if (maximumAttempts == 0)
    {
        return true;
    }
    // Delays run from 1 ms to 300000 ms (five minutes) and the maximum may not lie below the first
    // delay. A delay of 1000 with a maximum of 500 is refused, for instance.
    return maximumAttempts <= 1000 && retryDelayMs >= 1 && retryDelayMs <= 300000 &&
           maximumRetryDelayMs >= retryDelayMs && maximumRetryDelayMs <= 300000;
}

// The destination kind decides first, and the streaming protocol is looked at only when the kind
// is neither recording, SRT nor RIST. Protocols without a case of their own get FLV.
std::wstring MuxSessionPrimaryMuxer(const OutputSessionSnapshot& snapshot)
{
    switch (snapshot.kind)
    {
    case OutputDestinationKind::Recording:
        // A chunked recording is written to a series of paths built from a pattern, so the path of
        // chunk 1 stands for all of them when the container is chosen.
        return MuxerForPath(snapshot.segmentationMode == 1 ? RecordingChunkPathAt(snapshot.chunkPathPattern, 1)
                                                           : snapshot.outputPath);
    case OutputDestinationKind::Srt:
    case OutputDestinationKind::Rist:
        return L"mpegts";
    default:
        break;
    }
    switch (snapshot.streamingProtocol)
    {
    case OutputStreamingProtocol::Hls:
    case OutputStreamingProtocol::ZadoRud:
        return L"hls";
    case OutputStreamingProtocol::Whip:
        return L"whip";
    case OutputStreamingProtocol::Udp:
    case OutputStreamingProtocol::Tcp:
        return L"mpegts";
    case OutputStreamingProtocol::Rtp:
        return L"rtp_mpegts";
    default:
        return L"flv";
    }
}

// ---- State ----------------------------------------------------------------------

State::State(FfmpegMuxSessionStartConfig&& startConfig) : config(std::move(startConfig))
{
    // Two copies exist from here on: config.snapshot keeps the settings as they were at the start,
    // while snapshot is the live one that changes under the mutex. Code that needs the starting
    // values reads the first, and code that reports state uses the second.
    snapshot = config.snapshot;
    snapshot.reconnectEnabled = IsNetworkKind();
    bitrateWindowStart = MuxSteadyNowNs();
}

bool State::IsNetworkKind() const noexcept
{
    return IsNetworkOutputDestinationKind(config.snapshot.kind);
}

bool State::IsStreamingKind() const noexcept
{
    return config.snapshot.kind == OutputDestinationKind::Streaming;
}

// True only while a live stream that has a connection is being brought to its requested end. This
// is the case in which the code has to deliver media right up to the cutoff and report a failure
// if it cannot; other sessions simply stop.
bool State::ClosingBroadcast() const noexcept
{
    return IsStreamingKind() && !config.finite && stopAtNs.load() != 0 && connected.load();
}

MuxFrameRate State::FrameRate() const noexcept
{
    return {config.snapshot.frameRateNumerator, config.snapshot.frameRateDenominator};
}

std::int64_t State::MediaTimeNow() const noexcept
{
    return clock.MediaTimeNs(MuxMonotonicNowNs());
}

// Meaningful only once stopAtNs is set; with 0 it would convert the origin of the monotonic clock.
// Callers test stopAtNs, directly or through ClosingBroadcast, before they rely on the result.
std::int64_t State::CutoffMediaNs() const
{
    return clock.MediaTimeNs(static_cast<std::int64_t>(stopAtNs.load()));
}

std::int64_t State::LastStopVideoFrame() const
{
    return LastFrameBeforeCutoff(CutoffMediaNs(), FrameRate());
}

// The callers here hold the session mutex, so the observer sees a consistent snapshot. It also
// means that a slow observer holds up everyone who needs that mutex, the producer included.
void State::Publish(bool republish)
{
    if (config.stateObserver)
    {
        config.stateObserver(snapshot, republish);
    }
}

// The caller must hold the mutex. Starting and Stopping are passing states, so settledState keeps
// the last lasting one: while a running session is being stopped, state says Stopping and
// settledState still says Running.
void State::SetStateLocked(OutputSessionState next)
{
    snapshot.state = next;
    if (next != OutputSessionState::Starting && next != OutputSessionState::Stopping)
    {
        snapshot.settledState = next;
    }
}

void State::WakeAllBranches()
{
    for (const std::unique_ptr<Branch>& branch : branches)
    {
        // Taking the branch mutex before notifying closes the gap in which a worker has tested its
        // condition but is not yet waiting. Without the lock the wake-up could fall into that gap
        // and be lost.
        const std::lock_guard lock(branch->mutex);
        branch->wake.notify_all();
    }
    // The loaded shared pointer keeps the backup branch alive for this call even if the producer
    // takes it out of backupBranch meanwhile.
    if (const std::shared_ptr<Branch> backup = backupBranch.load())
    {
        const std::lock_guard lock(backup->mutex);
        backup->wake.notify_all();
    }
}

void State::MarkFailed(OutputResult result)
{
    // The flags are set and the branches woken before the session mutex is taken, so a branch
    // mutex is never requested while the session mutex is held here. Clearing paused lets a paused
    // session run to its end. Callers must not hold the session mutex.
    stopRequested = true;
    paused = false;
    WakeAllBranches();
    const std::lock_guard lock(mutex);
    // The first error wins. Later failures are often results of the first, for example an encode
    // loop that gives up after a branch refused a packet, and they must not replace its message.
    if (snapshot.state == OutputSessionState::Failed)
    {
        return;
    }
    lastError = std::move(result);
    snapshot.errorMessage = lastError.message;
    snapshot.errorMessageId = lastError.localizationKey;
    SetStateLocked(OutputSessionState::Failed);
    Publish();
}

// Checks the starting configuration alone and changes nothing, so a refusal leaves the session
// Configured. Later steps lean on these checks without repeating them: CreateEncoder dereferences
// the codec and calls acquireGpuContext, and SubmitAudio calls every reader.
OutputResult State::Validate() const
{
    const OutputSessionSnapshot& s = config.snapshot;
    if (IsBlank(s.sessionId))
    {
        return Incomplete();
    }
    if (s.recordVideo)
    {
        if (s.width == 0 || s.height == 0 || s.frameRateNumerator == 0 || s.frameRateDenominator == 0 ||
            !config.captureVideoFrame || !config.acquireGpuContext)
        {
            return Incomplete();
        }
        if (!IsKnownHardwareOutputVideoEncoder(s.renderProfile.videoEncoder))
        {
            return MakeOutputResult(OutputErrorCode::Unsupported,
                                    L"Selected output requires a supported hardware video encoder.");
        }
        if (!CodecForEncoder(s.renderProfile.videoEncoder))
        {
            return MakeLocalizedOutputResult(OutputErrorCode::Unsupported, L"native.2668934d568073a5");
        }
    }
    else if (!s.audioEnabled)
    {
        // With neither video nor audio there would be nothing to write. Audio without video is
        // allowed and takes its own path in the producer loop.
        return Incomplete();
    }
    std::error_code error;
    // The overload with an error code is used so that an unreadable path counts as not being a
    // directory instead of throwing.
    if (config.ffmpegRuntimeDirectory.empty() || !std::filesystem::is_directory(config.ffmpegRuntimeDirectory, error))
    {
        return MakeLocalizedOutputResult(OutputErrorCode::Unavailable, L"native.FfmpegMuxSession.a367a0f40f4b");
    }
    if (s.kind == OutputDestinationKind::Recording && (s.outputPath.empty() || MuxerForPath(s.outputPath).empty()))
    {
        return MakeOutputResult(OutputErrorCode::Unsupported,
                                L"Selected recording format is not supported by the GPU output path.");
    }
    if (s.broadcastBackupRecording &&
        (s.broadcastBackupOutputPath.empty() || MuxerForPath(s.broadcastBackupOutputPath).empty()))
    {
        return MakeOutputResult(OutputErrorCode::Unsupported,
                                L"Backup recording format is not supported by the GPU output path.");
    }
    if (s.kind == OutputDestinationKind::DeckLink)
    {
        return MakeOutputResult(OutputErrorCode::Unsupported,
                                L"Selected device output must use its native GPU output path.");
    }
    if (s.audioEnabled)
    {
        if (config.audioInputs.empty() || s.renderProfile.audioBitrateKbps == 0 ||
            IsBlank(s.renderProfile.audioEncoder))
        {
            return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument, L"native.ef377567a14e2fbb");
        }
        for (const FfmpegMuxAudioInputConfig& input : config.audioInputs)
        {
            if (!ValidAudioFormat(input.format) || !input.reader)
            {
                return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument, L"native.0d3f9ddd2c2a095c");
            }
        }
    }
    if (IsNetworkKind() && s.reconnectMaximumAttempts != 0 &&
        !IsValidMuxReconnectPolicy(s.reconnectMaximumAttempts, s.reconnectRetryDelayMs, s.reconnectMaximumDelayMs))
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument, L"native.016e8b99ca33c47e");
    }
    return OkOutputResult();
}

// Takes the first picture on the thread that calls Start, so that a source which cannot deliver is
// reported as the result of Start. The picture is kept in firstCapture, and the producer encodes
// it on its first pass instead of capturing again. On atEnd the result is success, but there is no
// picture.
OutputResult State::CaptureFirstFrame(bool& atEnd)
{
    atEnd = false;
    try
    {
        std::vector<std::byte> scratch;
        firstCapture = config.captureVideoFrame(scratch);
        // The media clock starts after the capture has returned. Time spent waiting for the source
        // to deliver its first picture therefore does not count as media time, and this picture
        // falls at the beginning of the timeline.
        const std::int64_t now = MuxMonotonicNowNs();
        clock = MuxMediaClock(now);
        startNs = now;
        if (firstCapture.result.Failed())
        {
            return firstCapture.result;
        }
        // A finite source may be empty, which is a normal end. A live source has no end, so the
        // same answer is an error there.
        if (firstCapture.endOfStream)
        {
            if (config.finite)
            {
                atEnd = true;
                return OkOutputResult();
            }
            return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.a979e2f522831afe");
        }
        // Bytes in scratch would mean that the picture was copied to CPU memory. Only a frame that
        // stays in a GPU texture is accepted, and the producer repeats this check on later frames.
        if (!scratch.empty() || firstCapture.storage != OutputCaptureGpuTexture || !HasGpuTextureResource(firstCapture))
        {
            return MakeOutputResult(OutputErrorCode::Unsupported, L"Output requires a GPU-native video frame.");
        }
        firstCaptureTaken = true;
        return OkOutputResult();
    }
    catch (...)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::Failed, L"native.58a19596114abea7");
    }
}

OutputResult State::CreateEncoder()
{
    const OutputSessionSnapshot& s = config.snapshot;
    const OutputRenderProfileConfig& profile = s.renderProfile;
    PlatformGpuVideoEncoderConfig encoderConfig;
    encoderConfig.ownerId = s.sessionId;
    encoderConfig.codec = static_cast<std::uint32_t>(*CodecForEncoder(profile.videoEncoder));
    encoderConfig.encoderName = profile.videoEncoder;
    encoderConfig.preset = profile.videoEncoderPreset;
    // Empty profile texts are given defaults here. The colour settings below work in a similar
    // way: a text that matches none of the listed ones takes the last value of its chain and
    // raises no error.
    encoderConfig.tune = profile.videoTune.empty() ? L"zerolatency" : profile.videoTune;
    encoderConfig.rateControl = profile.rateControl.empty() ? L"cbr" : profile.rateControl;
    encoderConfig.ffmpegToolsRoot = config.ffmpegRuntimeDirectory;
    encoderConfig.width = s.width;
    encoderConfig.height = s.height;
    encoderConfig.frameRateNumerator = s.frameRateNumerator;
    encoderConfig.frameRateDenominator = s.frameRateDenominator;
    encoderConfig.bitrateKbps = profile.videoBitrateKbps;
    encoderConfig.keyFrameIntervalSeconds = profile.keyframeIntervalSeconds;
    encoderConfig.h264Profile = profile.videoProfile == L"high" ? 2 : 1;
    encoderConfig.colorSpace = profile.colorSpace == L"bt2020nc" ? 4 : profile.colorSpace == L"smpte170m" ? 2 : 3;
    encoderConfig.colorRange = profile.colorRange == L"pc" ? 2 : 1;
    encoderConfig.transferFunction = profile.colorTransfer == L"smpte2084"      ? 3
                                     : profile.colorTransfer == L"arib-std-b67" ? 4
                                     : profile.colorTransfer == L"iec61966-2-1" ? 2
                                                                                : 1;
    // The context is acquired only now, when the rest of the configuration is filled in, and goes
    // to the encoder with it. Validate has already made sure that the callback is set.
    encoderConfig.gpuContext = config.acquireGpuContext();
    encoder = CreatePlatformGpuVideoEncoder(std::move(encoderConfig));
    return encoder->Start();
}

// Builds the one primary branch and, if asked, a backup writer. Network branches are sized to ride
// out a reconnect. File and device branches are set to fail on overflow, because a gap in them
// could not be made good.
void State::CreateBranches()
{
    const OutputSessionSnapshot& s = config.snapshot;
    auto branch = std::make_unique<Branch>(*this);
    if (IsNetworkKind())
    {
        branch->isNetwork = true;
        if (s.streamDelayEnabled)
        {
            // With a stream delay the setting decides whether an overflow is fatal. If the delay
            // must survive a reconnect, the buffer may not silently lose packets.
            branch->failOnOverflow = s.preserveStreamDelayOnReconnect;
            // Milliseconds to nanoseconds, widened first: 2500 ms becomes 2,500,000,000 ns, which
            // would not fit in 32 bits.
            branch->delayNs = static_cast<std::int64_t>(s.streamDelayMs) * 1'000'000;
        }
        else
        {
            branch->failOnOverflow = false;
        }
        // A configured packet limit is taken as it stands. With a delay and no limit, the capacity
        // the branch was created with remains in force.
        if (s.delayBufferMaxPackets != 0)
        {
            branch->queueCapacity = s.delayBufferMaxPackets;
        }
        else if (!s.streamDelayEnabled)
        {
            // Room for the media of one connect time-out and two seconds more, so a
            // reconnect that succeeds in time loses nothing.
            std::uint64_t perSecond = 0;
            if (s.recordVideo)
            {
                // The frame rate is rounded up to whole frames: 30000/1001 gives 31000 / 1001 =
                // 30. The maximum with 1 avoids a division by zero in a denominator that was left
                // unset.
                perSecond += (s.frameRateNumerator + std::max<std::uint32_t>(s.frameRateDenominator, 1) - 1) /
                             std::max<std::uint32_t>(s.frameRateDenominator, 1);
            }
            for (const FfmpegMuxAudioInputConfig& input : config.audioInputs)
            {
                // Audio is counted in blocks of 480 frames, rounded up, so a 48 kHz input adds 100
                // items per second and a 44.1 kHz input adds 92.
                perSecond += (input.format.sampleRate + 479) / 480;
            }
            // For streaming, the connect time-out counts as at least 15 seconds, which gives the
            // 17000 ms floor. Other network kinds use their own value plus two seconds, however
            // short it is.
            const std::uint64_t windowMs = IsStreamingKind() && s.networkConnectTimeoutMs < 15000
                                               ? 17000
                                               : std::uint64_t{s.networkConnectTimeoutMs} + 2000;
            const std::uint64_t v = perSecond * windowMs + 999;
            // At 60 frames per second with one 48 kHz input, perSecond is 160. Over 17000 ms that
            // makes v = 2,720,999, so the capacity is 2720 + 64 = 2784 items. The result stays
            // between 512 and 16384, and the threshold 448000 is where the formula itself reaches
            // 448 + 64 = 512, so there is no jump.
            branch->queueCapacity = v >= 448000 ? std::min<std::uint64_t>(v / 1000, 16320) + 64 : 512;
        }
        branch->target = std::filesystem::path(s.targetUrl);
        branch->muxer = MuxSessionPrimaryMuxer(s);
    }
    else
    {
        branch->failOnOverflow = true;
        branch->delayNs = s.streamDelayEnabled ? static_cast<std::int64_t>(s.streamDelayMs) * 1'000'000 : 0;
        branch->queueCapacity = s.delayBufferMaxPackets != 0 ? s.delayBufferMaxPackets : 512;
        if (s.kind == OutputDestinationKind::Recording)
        {
            branch->chunked = s.segmentationMode == 1;
            branch->chunkMinutes = s.chunkDurationMinutes;
            branch->chunkPattern = s.chunkPathPattern;
            branch->target = branch->chunked ? RecordingChunkPathAt(s.chunkPathPattern, 1) : s.outputPath;
        }
        else
        {
            branch->target = std::filesystem::path(s.targetUrl);
        }
        branch->muxer = MuxSessionPrimaryMuxer(s);
    }
    // The queue takes its settings by value, so it has to be built after all of them are final.
    // The workers start last for the same reason: they must not meet a branch whose queue or
    // target is still being set.
    branch->queue =
        MuxBranchQueue({false, branch->isNetwork, branch->failOnOverflow, branch->queueCapacity, branch->delayNs});
    branches.push_back(std::move(branch));
    for (const std::unique_ptr<Branch>& created : branches)
    {
        created->StartWorker();
    }
    backupEnabled = s.broadcastBackupEnabled;
    if (s.broadcastBackupRecording)
    {
        StartBackupWriter(s, false);
    }
}

// ---- Audio ----------------------------------------------------------------------

bool State::SubmitAudio()
{
    const OutputSessionSnapshot& s = config.snapshot;
    if (!s.audioEnabled || config.audioInputs.empty())
    {
        return true;
    }
    const bool closing = ClosingBroadcast();
    const std::uint64_t stopAt = stopAtNs.load();
    const std::int64_t cutoff = stopAt != 0 ? CutoffMediaNs() : 0;
    for (std::size_t i = 0; i < config.audioInputs.size(); ++i)
    {
        const FfmpegMuxAudioInputConfig& input = config.audioInputs[i];
        AudioClockCorrelation& audioClock = audioClocks[i];
        const std::uint32_t rate = input.format.sampleRate;
        const std::uint32_t channels = input.format.channelCount;
        for (std::uint32_t read = 0; read < MaxBlocksPerPump; ++read)
        {
            // While a broadcast closes, an input that has reached the cutoff, or whose next block
            // lay wholly behind it, is not read again. What its reader still holds belongs to the
            // time after the end.
            if (closing && (AudioReachesCutoff(audioClock.acceptedEndNs, cutoff) || audioClock.liveCutoffPassed))
            {
                break;
            }
            // A block held back by an earlier pump goes first, which keeps the blocks in order. It
            // already has its time stamp, so the whole section that reads and places a block is
            // skipped for it.
            std::shared_ptr<AudioPayload> payload = std::move(audioClock.heldPayload);
            if (!payload)
            {
                Audio::AudioOutputTapBlock block;
                if (!input.reader(block))
                {
                    break;
                }
                // The format was fixed when the session started, and the time stamps and sample
                // offsets below are calculated from it. A block in another format, an empty one,
                // or one whose sample count does not match its frame count therefore ends the
                // session.
                if (block.format.sampleFormat != ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_INTERLEAVED ||
                    block.format.sampleRate != rate || block.format.channelCount != channels || block.frameCount == 0 ||
                    block.samples.size() != block.frameCount * channels)
                {
                    MarkFailed(MakeLocalizedOutputResult(OutputErrorCode::Failed, L"native.0a41fb923e2a3db4"));
                    return false;
                }
                payload = std::make_shared<AudioPayload>();
                payload->inputIndex = i;
                payload->frameCount = block.frameCount;
                payload->samples = std::move(block.samples);
                if (config.finite)
                {
                    // A finite session has no live clock. Each block starts where the frames
                    // written so far end, so the track has no gaps: after 48000 frames at 48 kHz
                    // the next block starts at one second.
                    payload->ptsNs = AudioFramesDurationNs(audioFramesWritten[i], rate);
                }
                else
                {
                    // Two times come with a block: the position of its audio clock when that clock
                    // was observed, and the time at which the block itself is to be presented. The
                    // first ties the audio clock to the host clock, the second places the block.
                    const std::optional<std::int64_t> m = MediaTimeToNs(block.clock.position);
                    const std::optional<std::int64_t> p = MediaTimeToNs(block.presentationTime);
                    if (block.clock.size != sizeof(OrvexRuntimeClockObservation) ||
                        block.clock.monotonicFrequency <= 0 || !m || !p)
                    {
                        MarkFailed(
                            MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.8085815c11b2b26d"));
                        return false;
                    }
                    if (!audioClock.correlated)
                    {
                        // The offset is taken from the first block and then kept, so later blocks
                        // are spaced by the audio clock and not by jitter in the observations.
                        // Example: monotonicTime 5,000,000 at frequency 1,000,000 is 5 s; with the
                        // audio clock at 2 s the offset is 3 s, and a block presented at 2.01 s
                        // starts at 5.01 s of host time.
                        audioClock.hostOffsetNs = static_cast<long double>(block.clock.monotonicTime) * NsPerSecond /
                                                      static_cast<long double>(block.clock.monotonicFrequency) -
                                                  static_cast<long double>(*m);
                        audioClock.correlated = true;
                    }
                    else if (*m < audioClock.lastMediaTimeNs)
                    {
                        MarkFailed(
                            MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.4525316d03e4bc9a"));
                        return false;
                    }
                    audioClock.lastMediaTimeNs = *m;
                    const long double start = audioClock.hostOffsetNs + static_cast<long double>(*p);
                    // Written as a negated range test so that a NaN is refused as well. The limits
                    // keep llround below inside the 64-bit range.
                    if (!(start > -9.2e18L && start < 9.2e18L))
                    {
                        MarkFailed(MakeLocalizedOutputResult(OutputErrorCode::InvalidState,
                                                             L"native.FfmpegMuxSession.47fe1fb9c1c8"));
                        return false;
                    }
                    const PlacedAudioBlock placed =
                        PlaceLiveAudioBlock(clock, std::llround(start), rate, payload->frameCount);
                    // Audio that ended before the media clock started has no place in the output
                    // and is skipped. A block that straddles the start comes back with
                    // droppedFrames and loses only its beginning.
                    if (placed.placement == AudioPlacement::BeforeEpoch)
                    {
                        continue;
                    }
                    if (placed.placement == AudioPlacement::OutOfRange)
                    {
                        MarkFailed(MakeLocalizedOutputResult(OutputErrorCode::InvalidState,
                                                             L"native.FfmpegMuxSession.47fe1fb9c1c8"));
                        return false;
                    }
                    if (placed.droppedFrames != 0)
                    {
                        // Samples are interleaved, so one frame takes up one float per channel:
                        // dropping 100 stereo frames erases 200 values. The frame count has to
                        // follow, since the duration is calculated from it.
                        payload->samples.erase(payload->samples.begin(),
                                               payload->samples.begin() +
                                                   static_cast<std::ptrdiff_t>(placed.droppedFrames * channels));
                        payload->frameCount -= placed.droppedFrames;
                    }
                    payload->ptsNs = placed.ptsNs;
                }
                // The block is recorded as it was placed, before the cutoff below can shorten it.
                // LocateBroadcastAudioTail uses these two values to find the point in the last
                // block at which the tail begins.
                audioClock.lastBlockPtsNs = payload->ptsNs;
                audioClock.lastBlockFrames = static_cast<std::uint32_t>(payload->frameCount);
            }
            if (!config.finite)
            {
                // Applies to streaming only, and only until a stop is requested. For example, a
                // block of 480 frames at 48 kHz that started 4 ms ago ends in 6 ms, so it is held.
                // Once a stop time is set the hold ends and the cutoff decides instead.
                if (IsStreamingKind() && stopAt == 0)
                {
                    // Live audio never runs ahead of the clock: a block that ends in the
                    // future waits for a later pump.
                    const std::int64_t end =
                        clock.MonotonicNs(payload->ptsNs) + AudioFramesDurationNs(payload->frameCount, rate);
                    if (end > MuxMonotonicNowNs())
                    {
                        audioClock.heldPayload = std::move(payload);
                        break;
                    }
                }
                if (stopAt != 0)
                {
                    const std::int64_t remaining = cutoff - payload->ptsNs;
                    // Counts the frames of this block that start before the cutoff. With 5 ms left
                    // at 48 kHz, about 240 of 480 frames are kept and the rest of the block is cut
                    // off.
                    const std::uint64_t keep = AudioFramesStartingWithin(remaining, rate, payload->frameCount);
                    if (keep == 0)
                    {
                        // The whole block lies behind the cutoff. If the audio accepted so far
                        // stops short of it, no later block can fill the gap; the flag says so,
                        // and FinishBroadcastAudio stops waiting for this input.
                        audioClock.liveCutoffPassed = !AudioReachesCutoff(audioClock.acceptedEndNs, cutoff);
                        break;
                    }
                    if (keep < payload->frameCount)
                    {
                        payload->frameCount = keep;
                        payload->samples.resize(keep * channels);
                    }
                    // A hole between accepted blocks this close to the end means that the
                    // broadcast did not get all of its audio, and the producer reports that at the
                    // end.
                    if (closing && AudioGapBefore(audioClock.acceptedEndNs, payload->ptsNs, rate))
                    {
                        tailIncomplete = true;
                    }
                }
            }
            // Moves only for audio that was really passed on, so it marks how far the track is
            // filled. The cutoff tests, the gap test and the tail all measure from it.
            audioClock.acceptedEndNs = payload->ptsNs + AudioFramesDurationNs(payload->frameCount, rate);
            audioFramesWritten[i] += payload->frameCount;
            audioBlocksSubmitted += 1;
            audioBytesSubmitted += 4 * payload->samples.size();
            EncodedItem item;
            item.kind = EncodedItem::Audio;
            item.audio = std::move(payload);
            if (!FanOut(item))
            {
                return false;
            }
        }
    }
    return true;
}

// Reads and drops what the inputs deliver during a pause, so that no backlog from the pause is
// written after resuming. The held block goes too, since it belongs to the time before the pause.
// The limit per call applies here as well; the producer comes back about every 10 ms.
void State::DiscardAudioWhilePaused()
{
    if (!config.snapshot.audioEnabled)
    {
        return;
    }
    try
    {
        for (std::size_t i = 0; i < config.audioInputs.size(); ++i)
        {
            audioClocks[i].heldPayload.reset();
            for (std::uint32_t read = 0; read < MaxBlocksPerPump; ++read)
            {
                Audio::AudioOutputTapBlock block;
                if (!config.audioInputs[i].reader(block))
                {
                    break;
                }
            }
        }
    }
    catch (...)
    {
        MarkFailed(MakeLocalizedOutputResult(OutputErrorCode::Failed, L"native.7d48f8db33208806"));
    }
}

// Brings every audio track up to the cutoff of a closing broadcast, in two steps: it keeps pumping
// until each input has reached the cutoff, then writes the tail that an input can still supply.
// Missing audio sets tailIncomplete and does not count as an error here; false is returned only
// when a branch or a block failed the session.
bool State::FinishBroadcastAudio()
{
    if (!config.snapshot.audioEnabled)
    {
        return true;
    }
    const std::int64_t cutoff = CutoffMediaNs();
    auto allReached = [&]
    {
        return std::all_of(audioClocks.begin(), audioClocks.end(),
                           [&](const AudioClockCorrelation& c)
                           { return AudioReachesCutoff(c.acceptedEndNs, cutoff) || c.liveCutoffPassed; });
    };
    std::int64_t lastAcceptedAt = MuxSteadyNowNs();
    while (!abortRequested && !allReached())
    {
        const std::uint64_t before = audioBlocksSubmitted;
        if (!SubmitAudio())
        {
            return false;
        }
        // The counter covers all inputs together, so progress on any one of them restarts the
        // three-second limit. Polling every 2 ms gives the inputs time to deliver the last blocks.
        if (audioBlocksSubmitted == before)
        {
            if (MuxSteadyNowNs() - lastAcceptedAt >= 3 * NsPerSecond)
            {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        else
        {
            lastAcceptedAt = MuxSteadyNowNs();
        }
    }
    for (std::size_t i = 0; i < config.audioInputs.size() && !abortRequested; ++i)
    {
        const AudioClockCorrelation& c = audioClocks[i];
        const FfmpegMuxAudioInputConfig& input = config.audioInputs[i];
        // Being one nanosecond short is accepted, because durations are rounded when frames are
        // turned into time. Anything shorter, or a negative end, is a missing tail.
        if (c.acceptedEndNs < 0 || c.acceptedEndNs + 1 < cutoff)
        {
            tailIncomplete = true;
        }
        // A tail can only follow a track that is filled up to the cutoff; behind a gap it would be
        // put in the wrong place. Inputs without a tail reader have nothing more to add.
        if (!AudioReachesCutoff(c.acceptedEndNs, cutoff) || !input.readTail)
        {
            continue;
        }
        const std::uint32_t rate = input.format.sampleRate;
        const std::uint32_t channels = input.format.channelCount;
        const BroadcastAudioTail tail =
            LocateBroadcastAudioTail(cutoff, c.lastBlockPtsNs, c.lastBlockFrames, c.acceptedEndNs, rate);
        std::vector<float> buffer(std::size_t{TailBlockFrames} * channels);
        std::uint64_t framesRead = 0;
        while (!abortRequested)
        {
            // The tail is read relative to one fixed first frame, with framesRead as the offset,
            // until the reader returns 0. The reader takes 32-bit positions, which is why the sum
            // is checked before the offset can wrap.
            const std::uint32_t frames = input.readTail(static_cast<std::uint32_t>(tail.firstFrame),
                                                        static_cast<std::uint32_t>(framesRead), buffer);
            if (frames == 0)
            {
                break;
            }
            // More frames than the buffer holds would make the copy below read past its end. The
            // tail is given up as incomplete and nothing from this read is used.
            if (frames > TailBlockFrames || framesRead + frames > std::numeric_limits<std::uint32_t>::max())
            {
                tailIncomplete = true;
                break;
            }
            auto payload = std::make_shared<AudioPayload>();
            payload->inputIndex = i;
            payload->frameCount = frames;
            payload->ptsNs = tail.startNs + AudioFramesDurationNs(framesRead, rate);
            payload->samples.assign(buffer.begin(), buffer.begin() + std::ptrdiff_t{frames} * channels);
            EncodedItem item;
            item.kind = EncodedItem::Audio;
            // Marks the audio that completes the broadcast after the live blocks. It is not added
            // to acceptedEndNs or to the audio counters, so those keep describing live audio only.
            item.tailAudio = true;
            item.audio = std::move(payload);
            if (!FanOut(item))
            {
                return false;
            }
            framesRead += frames;
        }
    }
    return true;
}

// ---- Video and fan-out ----------------------------------------------------------

bool State::SubmitPackets(std::vector<PlatformEncodedVideoPacket>& packets)
{
    if (!packets.empty())
    {
        lastPacketAt = MuxSteadyNowNs();
    }
    const std::int64_t frameInterval = FrameIntervalNs(FrameRate());
    for (PlatformEncodedVideoPacket& packet : packets)
    {
        // Every packet is one frame of the session; the encoder leaves the last one it
        // flushes without a length, which would end the stream a frame early.
        if (packet.durationNanoseconds <= 1)
        {
            packet.durationNanoseconds = frameInterval;
        }
        videoBytesSubmitted += packet.data.size();
        EncodedItem item;
        item.kind = EncodedItem::Video;
        // The data is moved into a shared object once, so the primary and the backup branch refer
        // to the same bytes. The codec configuration travels with each packet, so a writer that
        // joins later has it with the first packet it gets.
        item.videoPacket = std::make_shared<PlatformEncodedVideoPacket>(std::move(packet));
        item.codecConfiguration = std::make_shared<std::vector<std::byte>>(encoder->CodecConfiguration());
        if (!FanOut(item))
        {
            packets.clear();
            return false;
        }
    }
    packets.clear();
    RefreshVideoBitrate();
    return true;
}

// Primary and backup are treated differently on purpose. A refusal by a primary branch fails the
// session, while the result of the backup push is ignored, so trouble with the backup file does
// not end a broadcast.
bool State::FanOut(EncodedItem& item)
{
    // The base moves on by the total paused time, which leaves the pauses out when media time is
    // turned back into clock time.
    item.timeBaseNs = clock.StartNs() + clock.PausedTotalNs();
    for (const std::unique_ptr<Branch>& branch : branches)
    {
        if (!branch->Push(item))
        {
            OutputResult refused = MakeLocalizedOutputResult(OutputErrorCode::Failed, L"native.f4e19d0d04a8188b");
            refused.subcode = 2;
            MarkFailed(std::move(refused));
            return false;
        }
    }
    if (backupEnabled && !backupFailed)
    {
        if (const std::shared_ptr<Branch> backup = backupBranch.load())
        {
            backup->Push(item);
        }
    }
    return true;
}

void State::RefreshVideoBitrate()
{
    const std::int64_t now = MuxSteadyNowNs();
    const std::int64_t elapsed = now - bitrateWindowStart;
    // Measured over windows of at least half a second; shorter ones would make the figure jump
    // with every key frame.
    if (elapsed < 500'000'000)
    {
        return;
    }
    const std::uint64_t bytes = videoBytesSubmitted;
    std::uint64_t kbps = 0;
    if (bytes >= bitrateWindowBytes)
    {
        // Bytes x 8 x 1,000,000 / nanoseconds gives kilobits per second: 375,000 bytes in
        // 500,000,000 ns are 6000 kbit/s. The 128-bit product cannot overflow on a long window.
        kbps = static_cast<std::uint64_t>(static_cast<unsigned __int128>(bytes - bitrateWindowBytes) * 8 * 1'000'000 /
                                          static_cast<std::uint64_t>(elapsed));
    }
    videoBitrateKbps = static_cast<std::uint32_t>(std::min<std::uint64_t>(kbps, 4294967295u));
    bitrateWindowStart = now;
    bitrateWindowBytes = bytes;
    if (IsNetworkKind() && BroadcastDiagnosticsEnabled())
    {
        std::fprintf(stderr,
                     "[broadcast-output] video_frames=%llu audio_blocks=%llu video_kbps=%u reconnects=%llu "
                     "overflows=%llu encoder_drops=%llu network_queue_drops=%llu\n",
                     static_cast<unsigned long long>(videoFramesSubmitted.load()),
                     static_cast<unsigned long long>(audioBlocksSubmitted.load()), videoBitrateKbps.load(),
                     static_cast<unsigned long long>(reconnectCount.load()),
                     static_cast<unsigned long long>(queueOverflows.load()),
                     static_cast<unsigned long long>(encoderDroppedFrames.load() + skippedVideoFrames.load()),
                     static_cast<unsigned long long>(networkDroppedFrames.load()));
    }
}

// Copies the encoder's own counters into atomics, so MakeSnapshot can report them from any thread
// and after the encoder is gone. The encoder must exist.
void State::ReadEncoderSnapshot()
{
    const PlatformGpuVideoEncoderSnapshot encoderSnapshot = encoder->Snapshot();
    encoderDroppedFrames = encoderSnapshot.droppedFrames;
    peakEncoderQueue = encoderSnapshot.peakQueueDepth;
    lastEncoderSnapshotAt = MuxSteadyNowNs();
}

// ---- Producer -------------------------------------------------------------------

void State::ProducerMain()
{
    const OutputSessionSnapshot& s = config.snapshot;
    const MuxFrameRate rate = FrameRate();
    const std::int64_t interval = rate.IsValid() ? FrameIntervalNs(rate) : 0;
    const bool streaming = IsStreamingKind() && !config.finite;
    std::int64_t highestTarget = 0;
    bool firstPass = true;
    bool failedLocally = false;
    bool extraPassDecided = false;
    bool extraPass = false;
    std::uint64_t previousSequence = 0;
    std::int64_t previousCaptureNs = -1;
    std::uint64_t captureAttempts = 0;
    std::uint64_t captureTimeouts = 0;
    std::uint64_t duplicateTimes = 0;
    std::uint64_t encoderTimeouts = 0;
    const bool diagnostics = BroadcastDiagnosticsEnabled();
    const std::int64_t passStartedNs = MuxSteadyNowNs();
    OutputClock::time_point finiteDeadline = OutputClock::now();
    std::vector<std::byte> scratch;
    std::vector<PlatformEncodedVideoPacket> packets;
    // Stall time counts from here, so the time spent in Start is not held against the encoder.
    lastPacketAt = MuxSteadyNowNs();

    // Waits for the next frame time, pumping audio in the gaps; false when the session
    // must stop.
    auto pacingWait = [&]() -> bool
    {
        if (config.finite)
        {
            SleepUntilNextOutputFrame(finiteDeadline, std::chrono::nanoseconds(config.pacedFinite ? interval : 0));
            return true;
        }
        // The next frame is the one the clock has reached, but at least one later than the last.
        // If the last target was 10 and the clock is at 13, frames 11 and 12 are skipped and the
        // wait ends after one pump; if the clock is still at 10, the wait lasts until frame 11
        // begins.
        const std::int64_t e = std::max(FrameIndexAtMediaTime(MediaTimeNow(), rate), highestTarget + 1);
        highestTarget = e;
        const std::int64_t deadline = clock.MonotonicNs(FrameStartMediaTimeNs(e, rate));
        while (!stopRequested)
        {
            if (!SubmitAudio())
            {
                return false;
            }
            const std::int64_t now = MuxMonotonicNowNs();
            if (now >= deadline)
            {
                break;
            }
            // Sleeps are cut to 5 ms, so audio keeps flowing and a stop request is noticed even at
            // low frame rates.
            std::this_thread::sleep_for(std::chrono::nanoseconds(std::min<std::int64_t>(deadline - now, 5'000'000)));
        }
        return true;
    };

    try
    {
        while (true)
        {
            // Tested before paused, so a stop or an abort ends a paused session as well. When a
            // stop is first seen, a connected broadcast that still lacks its last frame before the
            // cutoff gets one more pass; the second time the loop ends.
            if (stopRequested)
            {
                if (extraPassDecided)
                {
                    break;
                }
                extraPassDecided = true;
                extraPass = streaming && stopAtNs != 0 && connected && s.recordVideo && !abortRequested &&
                            !stopRequestedWhilePaused && lastEncodedFrameIndex < LastStopVideoFrame();
                if (!extraPass)
                {
                    break;
                }
            }
            if (paused)
            {
                // The media clock stands still during a pause. The two times below are moved along
                // with it: otherwise a pause of over ten seconds would look like a stall, and a
                // paced finite session would rush to catch up.
                clock.NotePaused(MuxMonotonicNowNs());
                DiscardAudioWhilePaused();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                lastPacketAt = MuxSteadyNowNs();
                finiteDeadline = OutputClock::now();
                continue;
            }
            if (clock.IsPaused())
            {
                clock.Resume(MuxMonotonicNowNs());
                pausedTotalNs = clock.PausedTotalNs();
            }
            if (!s.recordVideo)
            {
                if (!SubmitAudio())
                {
                    failedLocally = true;
                    break;
                }
                // Without video the media clock itself gives the duration. A negative reading is
                // possible only around the start and is reported as 0.
                mediaDurationNs = static_cast<std::uint64_t>(std::max<std::int64_t>(MediaTimeNow(), 0));
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            if (lastEncoderSnapshotAt == 0 || MuxSteadyNowNs() - lastEncoderSnapshotAt >= NsPerSecond)
            {
                ReadEncoderSnapshot();
            }
            if (!config.finite && MuxSteadyNowNs() - lastPacketAt >= StallNs)
            {
                MarkFailed(MakeOutputResult(
                    OutputErrorCode::TimedOut,
                    L"Video output stopped producing frames. Reduce the output workload and try again.", s.sessionId));
                failedLocally = true;
                break;
            }
            std::int64_t target = 0;
            if (config.finite)
            {
                // A finite session counts frames instead of looking at the clock, so each captured
                // picture gets the next index, however long it took.
                target = static_cast<std::int64_t>(videoFramesSubmitted.load());
            }
            else if (stopRequested && extraPass)
            {
                target = LastStopVideoFrame();
            }
            else
            {
                highestTarget = std::max(highestTarget, FrameIndexAtMediaTime(MediaTimeNow(), rate));
                target = highestTarget;
            }

            // A live frame the encoder has no room for is dropped before it is composed:
            // a picture made only to be refused would take the GPU time of the next one.
            if (!config.finite && !firstPass && !encoder->AcceptsFrame())
            {
                ++skippedVideoFrames;
                ++encoderTimeouts;
                if (!SubmitAudio() || !pacingWait())
                {
                    failedLocally = true;
                    break;
                }
                continue;
            }
            OutputVideoFrameCapture capture;
            ++captureAttempts;
            if (firstPass)
            {
                capture = std::move(firstCapture);
                firstPass = false;
            }
            else
            {
                scratch.clear();
                capture = config.captureVideoFrame(scratch);
            }
            const bool closing = ClosingBroadcast();
            // A failed capture is judged by the situation. During closing it ends the loop and at
            // most marks the end as incomplete; a time-out in a live session costs one frame;
            // anything else is fatal.
            if (capture.result.Failed())
            {
                if (closing)
                {
                    if (lastEncodedFrameIndex < LastStopVideoFrame())
                    {
                        tailIncomplete = true;
                    }
                    break;
                }
                if (!config.finite && capture.result.code == OutputErrorCode::TimedOut)
                {
                    ++captureTimeouts;
                    if (!SubmitAudio() || !pacingWait())
                    {
                        failedLocally = true;
                        break;
                    }
                    continue;
                }
                MarkFailed(capture.result);
                failedLocally = true;
                break;
            }
            if (capture.endOfStream)
            {
                if (!config.finite)
                {
                    MarkFailed(MakeLocalizedOutputResult(OutputErrorCode::InvalidState,
                                                         L"native.FfmpegMuxSession.e3047c5fe68d"));
                    failedLocally = true;
                }
                break;
            }
            if (!scratch.empty() || !HasGpuTextureResource(capture))
            {
                MarkFailed(MakeLocalizedOutputResult(OutputErrorCode::Unsupported, L"native.d63b3a3c8167aa7e"));
                failedLocally = true;
                break;
            }
            // The instant the captured picture belongs to: its published frame's, or now
            // for a source that does not stamp one. Its sequence is the frame number the
            // capture stamped it with.
            const std::int64_t capturedAt = CaptureInstant(capture);
            const std::uint64_t sequence = CaptureSequence(capture);
            std::int64_t frameIndex = target;
            // The stop may have come while the capture was running, so this pass can meet a cutoff
            // it did not know of when it chose its target. A picture from after the cutoff must
            // not be sent.
            if (closing)
            {
                if (capturedAt <= static_cast<std::int64_t>(stopAtNs.load()))
                {
                    frameIndex = std::min(LastStopVideoFrame(), target);
                    // If frame 98 was the last one encoded and this one becomes 100, frame 99 was
                    // never made and the end has a hole.
                    if (frameIndex > lastEncodedFrameIndex + 1)
                    {
                        tailIncomplete = true;
                    }
                }
                else
                {
                    // The frame before the cutoff was already published when the stop came,
                    // and this is the next one: the destination has everything it can get.
                    heldFinalPublication = previousCaptureNs >= 0 &&
                                           previousCaptureNs <= static_cast<std::int64_t>(stopAtNs.load()) &&
                                           sequence == previousSequence + 1 && lastEncodedFrameIndex >= 0 &&
                                           LastStopVideoFrame() - lastEncodedFrameIndex == 1;
                    if (heldFinalPublication && diagnostics)
                    {
                        std::fprintf(stderr,
                                     "[broadcast-final-publication] previous_ns=%llu previous_sequence=%llu "
                                     "next_ns=%llu next_sequence=%llu cutoff_ns=%llu previous_output_index=%lld "
                                     "last_output_index=%lld\n",
                                     static_cast<unsigned long long>(previousCaptureNs),
                                     static_cast<unsigned long long>(previousSequence),
                                     static_cast<unsigned long long>(capturedAt),
                                     static_cast<unsigned long long>(sequence),
                                     static_cast<unsigned long long>(stopAtNs.load()),
                                     static_cast<long long>(lastEncodedFrameIndex),
                                     static_cast<long long>(LastStopVideoFrame()));
                    }
                    break;
                }
            }
            // The indices given to the encoder must keep rising, because they become the
            // presentation times. A picture that falls on an index already used is dropped.
            if (frameIndex <= lastEncodedFrameIndex)
            {
                if (diagnostics && duplicateTimes < 10)
                {
                    std::fprintf(stderr,
                                 "[broadcast-producer-clock] attempt=%llu duplicate_index=%lld capture_us=%lld\n",
                                 static_cast<unsigned long long>(captureAttempts - 1),
                                 static_cast<long long>(frameIndex), static_cast<long long>(capturedAt / 1000));
                }
                ++duplicateTimes;
                if (!SubmitAudio() || !pacingWait())
                {
                    failedLocally = true;
                    break;
                }
                continue;
            }
            // The time base is the inverse of the frame rate, so times stay exact for fractional
            // rates: at 30000/1001, frame 30 lies at 30 x 1001 / 30000 = 1.001 s.
            capture.presentationTime = {sizeof(OrvexRuntimeMediaTime), 0, frameIndex, s.frameRateDenominator,
                                        s.frameRateNumerator,          0, 0};
            capture.duration = {sizeof(OrvexRuntimeMediaTime), 0, 1, s.frameRateDenominator,
                                s.frameRateNumerator,          0, 0};
            // The request is taken and cleared in one step, so one set during the encode is kept
            // for the next frame. If this frame is refused, the request is put back below.
            const bool force = forceKeyFrame.exchange(false);
            packets.clear();
            OutputResult encoded = encoder->Encode(capture, force, packets);
            // A finite recording is not paced: a full encoder pipeline is back-pressure,
            // and the same frame is handed again once a slot frees.
            while (config.finite && encoded.code == OutputErrorCode::TimedOut && !abortRequested)
            {
                if (!SubmitPackets(packets))
                {
                    break;
                }
                packets.clear();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                encoded = encoder->Encode(capture, force, packets);
            }
            if (const std::uint64_t attempt = captureAttempts - 1; diagnostics && (attempt < 10 || attempt % 30 == 0))
            {
                std::fprintf(
                    stderr, "[broadcast-producer] attempt=%llu elapsed_ms=%lld result=%u native=%u packets=%zu\n",
                    static_cast<unsigned long long>(attempt),
                    static_cast<long long>((MuxSteadyNowNs() - passStartedNs) / 1'000'000),
                    static_cast<unsigned>(encoded.code), static_cast<unsigned>(encoded.nativeError), packets.size());
            }
            if (encoded.Failed())
            {
                // A finite session must not lose frames, so a time-out that is left after the
                // retries is fatal. A live session gives up the frame instead, but still passes on
                // packets of earlier frames that came with the refusal.
                if (config.finite || encoded.code != OutputErrorCode::TimedOut)
                {
                    MarkFailed(std::move(encoded));
                    failedLocally = true;
                    break;
                }
                if (force)
                {
                    forceKeyFrame = true;
                }
                ++encoderTimeouts;
                if (!SubmitPackets(packets) || !SubmitAudio() || !pacingWait())
                {
                    failedLocally = true;
                    break;
                }
                continue;
            }
            // These values move only after a successful encode. A refused frame therefore leaves
            // its index unused, and the checks at the end of a broadcast see what was really
            // encoded.
            lastEncodedFrameIndex = frameIndex;
            previousSequence = sequence;
            previousCaptureNs = capturedAt;
            mediaDurationNs = static_cast<std::uint64_t>(MediaDurationThroughFrameNs(frameIndex, rate));
            captureCounters.RecordSharedTextureCapture();
            videoFramesSubmitted += 1;
            if (!SubmitPackets(packets) || !SubmitAudio() || !pacingWait())
            {
                failedLocally = true;
                break;
            }
        }
    }
    catch (...)
    {
        MarkFailed(MakeLocalizedOutputResult(OutputErrorCode::Failed, L"native.9f353ccda4290f77"));
        failedLocally = true;
    }

    // Read once, so the tail audio and the final check below agree even if the connection changes
    // while the encoder is drained.
    const bool closingAtEnd = streaming && stopAtNs != 0 && connected;
    try
    {
        if (!failedLocally)
        {
            bool ok = true;
            // One last pump for sessions that do not close as a broadcast. A session stopped
            // during a pause skips it, since the audio waiting then belongs to the pause.
            if (!config.finite && !closingAtEnd && !clock.IsPaused() && !abortRequested)
            {
                ok = SubmitAudio();
            }
            if (ok && encoder)
            {
                // The encoder can still hold frames that were submitted but not returned. They
                // have to reach the branches before these are told to finish, or the output would
                // lose its last pictures.
                packets.clear();
                OutputResult drained = encoder->Drain(packets);
                if (drained.Failed())
                {
                    MarkFailed(std::move(drained));
                }
                else
                {
                    SubmitPackets(packets);
                }
            }
        }
        if (closingAtEnd && !stopRequestedWhilePaused && !abortRequested)
        {
            FinishBroadcastAudio();
            if (s.recordVideo && !heldFinalPublication && lastEncodedFrameIndex < LastStopVideoFrame())
            {
                tailIncomplete = true;
            }
        }
    }
    catch (...)
    {
        MarkFailed(MakeLocalizedOutputResult(OutputErrorCode::Failed, L"native.9f353ccda4290f77"));
    }
    if (diagnostics)
    {
        std::fprintf(stderr,
                     "[broadcast-producer-summary] attempts=%llu submitted=%llu capture_timeouts=%llu "
                     "duplicate_times=%llu encoder_timeouts=%llu\n",
                     static_cast<unsigned long long>(captureAttempts),
                     static_cast<unsigned long long>(videoFramesSubmitted.load()),
                     static_cast<unsigned long long>(captureTimeouts), static_cast<unsigned long long>(duplicateTimes),
                     static_cast<unsigned long long>(encoderTimeouts));
    }
    if (encoder)
    {
        encoder->Stop();
        // The final counters are read after Stop, when they no longer change, and before reset,
        // since ReadEncoderSnapshot needs the encoder.
        ReadEncoderSnapshot();
        encoder.reset();
    }
    std::shared_ptr<Branch> backup;
    {
        // SetBackupRecording holds the same mutex for its whole run. It either completes before
        // this block, and its writer is taken over here, or it sees backupClosed and refuses, so
        // no writer can appear after this point and be left unjoined.
        const std::lock_guard lock(backupMutex);
        backupClosed = true;
        backup = backupBranch.exchange(nullptr);
    }
    if (backup)
    {
        backup->RequestFinish(false);
    }
    // All branches are asked to finish before any is joined, so they write out their queues side
    // by side and the wait is that of the slowest one.
    for (const std::unique_ptr<Branch>& branch : branches)
    {
        branch->RequestFinish(false);
    }
    for (const std::unique_ptr<Branch>& branch : branches)
    {
        if (branch->worker.joinable())
        {
            branch->worker.join();
        }
    }
    if (backup && backup->worker.joinable())
    {
        backup->worker.join();
    }
    backupEnabled = false;

    // Compares what the primary branch really wrote with the cutoff. The workers have been joined
    // by now, so their end times no longer change and can be read without a lock.
    if (closingAtEnd && !stopRequestedWhilePaused && !branches.empty())
    {
        const Branch& primary = *branches.front();
        // When the last frame before the cutoff was never published by the source, the end of the
        // last encoded frame counts as the target; measured against the stop time, such a
        // broadcast would be one frame short.
        const std::int64_t cutoff =
            heldFinalPublication ? static_cast<std::int64_t>(mediaDurationNs.load()) : CutoffMediaNs();
        if (s.recordVideo)
        {
            // One microsecond of slack absorbs rounding in the frame times; the audio test below
            // allows one nanosecond.
            if (cutoff > primary.videoEndNs + 1000)
            {
                tailIncomplete = true;
            }
        }
        else
        {
            for (const std::int64_t end : primary.audioWrittenEndNs)
            {
                if (cutoff > end + 1)
                {
                    tailIncomplete = true;
                }
            }
        }
        if (BroadcastDiagnosticsEnabled())
        {
            std::fprintf(stderr,
                         "[broadcast-cutoff] branch=%llu cutoff_ns=%lld video_end_ns=%lld incomplete=%u "
                         "cutoff_monotonic_ns=%llu held_final_publication=%u\n",
                         static_cast<unsigned long long>(primary.branchId), static_cast<long long>(cutoff),
                         static_cast<long long>(primary.videoEndNs), tailIncomplete ? 1u : 0u,
                         static_cast<unsigned long long>(stopAtNs.load()), heldFinalPublication ? 1u : 0u);
            for (std::size_t i = 0; i < primary.audioWrittenEndNs.size(); ++i)
            {
                std::fprintf(
                    stderr, "[broadcast-cutoff-audio] branch=%llu track=%zu accepted_end_ns=%lld written_end_ns=%lld\n",
                    static_cast<unsigned long long>(primary.branchId), i + 1,
                    static_cast<long long>(audioClocks[i].acceptedEndNs),
                    static_cast<long long>(primary.audioWrittenEndNs[i]));
            }
        }
        if (abortRequested || primaryLost || tailIncomplete)
        {
            MarkFailed(MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"output.broadcast.tailIncomplete"));
        }
    }
    {
        const std::lock_guard lock(mutex);
        if (snapshot.state != OutputSessionState::Failed)
        {
            SetStateLocked(OutputSessionState::Stopped);
        }
        else
        {
            snapshot.settledState = OutputSessionState::Failed;
        }
        Publish();
        // Set under the mutex, together with the final state. A thread waiting in Stop or
        // FinishFinite holds that mutex between its test and its wait, so it cannot miss the
        // notification.
        finished = true;
    }
    stateChanged.notify_all();
}

// Only the descriptive part is copied under the mutex. The counters are read one after the other
// while the session runs, so they can come from slightly different moments; derived values are
// calculated from the copy and so agree with the figures shown beside them.
OutputSessionSnapshot State::MakeSnapshot() const
{
    OutputSessionSnapshot copy;
    {
        const std::lock_guard lock(mutex);
        copy = snapshot;
        copy.reconnectRecoveries = reconnectRecoveries;
    }
    copy.videoFramesSubmitted = videoFramesSubmitted;
    copy.mediaDurationNs = mediaDurationNs;
    copy.audioBlocksSubmitted = audioBlocksSubmitted;
    copy.videoBytesSubmitted = videoBytesSubmitted;
    copy.videoBitrateKbps = videoBitrateKbps;
    // Adds three places where a frame can be lost: inside the encoder, before capture because the
    // encoder was full, and in the network queue.
    copy.droppedVideoFrames = encoderDroppedFrames + skippedVideoFrames + networkDroppedFrames;
    copy.networkDroppedFrames = networkDroppedFrames;
    copy.peakEncoderQueue = peakEncoderQueue;
    copy.peakQueueItems = peakPrimaryQueueItems;
    copy.peakQueueBytes = peakPrimaryQueueBytes;
    copy.audioBytesSubmitted = audioBytesSubmitted;
    copy.reconnectAttempts = reportedReconnectAttempts;
    copy.reconnectDelayMs = currentReconnectDelayMs;
    copy.degraded = degraded;
    copy.primaryLost = primaryLost;
    copy.connected = connected;
    copy.connectedAtNs = connectedAtNs;
    copy.reconnectCount = reconnectCount;
    copy.reconnectAttemptTotal = reconnectAttemptTotal;
    copy.delayBufferOverflows = delayBufferOverflows;
    copy.delayBufferResets = delayBufferResets;
    copy.queueOverflows = queueOverflows;
    copy.backupQueueOverflows = backupQueueOverflows;
    copy.broadcastBackupFailed = backupFailed;
    copy.broadcastBackupEnabled = backupEnabled;
    copy.broadcastBackupDurationNs = backupDurationNs;
    copy.broadcastBackupRecording = backupRecording && !backupFailed;
    if (backupFailed)
    {
        const std::lock_guard lock(backupMessageMutex);
        copy.statusMessage = backupErrorMessage;
        copy.statusMessageId = backupErrorKey;
    }
    copy.delayBufferOverflowed = copy.delayBufferOverflows != 0;
    copy.delayBufferDisturbed = copy.delayBufferOverflows != 0 || copy.delayBufferResets != 0;
    // Overflows of the delay buffer and of the backup are part of the total, so only a surplus
    // points to the live queue: 5 in total with 2 and 1 gives true, 3 in total gives false.
    // Network sessions without a delay are left out, since their queue is allowed to drop.
    copy.liveQueueOverflowed = copy.queueOverflows > copy.delayBufferOverflows + copy.backupQueueOverflows &&
                               !(IsNetworkKind() && !copy.streamDelayEnabled);
    copy.streamDelayActive = copy.streamDelayEnabled && (copy.state == OutputSessionState::Running ||
                                                         copy.state == OutputSessionState::Reconnecting);
    captureCounters.CopyTo(copy);
    // The failure is written to the copy alone; the stored state and the running producer are not
    // changed by it.
    if (copy.renderThreadCpuReadbacks != 0 || copy.workerGpuReadbacks != 0)
    {
        copy.state = OutputSessionState::Failed;
        copy.errorMessage = L"Output detected a prohibited CPU video transfer.";
        copy.errorMessageId = L"native.9f24d9b3b5078f23";
    }
    return copy;
}

// ---- Session --------------------------------------------------------------------

FfmpegMuxSession::FfmpegMuxSession(FfmpegMuxSessionStartConfig&& config)
    : state_(std::make_unique<State>(std::move(config)))
{
}

// Aborts instead of finishing: media still waiting may be lost, so call Stop first when the output
// matters. The producer must be joined before the branches go, because it uses them, and the
// branches must go before the state they were built with.
FfmpegMuxSession::~FfmpegMuxSession()
{
    if (!state_)
    {
        return;
    }
    state_->abortRequested = true;
    state_->stopRequested = true;
    state_->WakeAllBranches();
    if (state_->producer.joinable())
    {
        state_->producer.join();
    }
    state_->backupBranch.store(nullptr);
    state_->branches.clear();
}

// Works once per session, since the state must be Configured and never returns to it here. The
// producer is started last, when the clock, encoder, audio records and branches it uses all exist.
OutputResult FfmpegMuxSession::Start()
{
    if (!state_)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.cdec6a150793915b");
    }
    State& state = *state_;
    if (OutputResult valid = state.Validate(); valid.Failed())
    {
        return valid;
    }
    {
        const std::lock_guard lock(state.mutex);
        if (state.snapshot.state != OutputSessionState::Configured)
        {
            return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.00f80cf9b6189f72");
        }
        state.SetStateLocked(OutputSessionState::Starting);
        state.Publish();
    }
    const std::int64_t now = MuxMonotonicNowNs();
    // Gives sessions without video their clock. With video, CaptureFirstFrame replaces both values
    // when the first picture has arrived.
    state.clock = MuxMediaClock(now);
    state.startNs = now;
    const OutputSessionSnapshot& s = state.config.snapshot;
    if (s.recordVideo)
    {
        bool atEnd = false;
        if (OutputResult captured = state.CaptureFirstFrame(atEnd); captured.Failed())
        {
            state.MarkFailed(captured);
            return captured;
        }
        // The finite source had no frames. The session goes straight to Stopped and neither an
        // encoder nor a branch nor a thread is created.
        if (atEnd)
        {
            const std::lock_guard lock(state.mutex);
            state.SetStateLocked(OutputSessionState::Stopped);
            state.Publish();
            return OkOutputResult();
        }
        if (OutputResult created = state.CreateEncoder(); created.Failed())
        {
            state.MarkFailed(created);
            return created;
        }
    }
    state.audioFramesWritten.assign(state.config.audioInputs.size(), 0);
    state.audioClocks.assign(state.config.audioInputs.size(), State::AudioClockCorrelation{});
    state.bitrateWindowStart = MuxSteadyNowNs();
    state.bitrateWindowBytes = state.videoBytesSubmitted;
    state.lastEncoderSnapshotAt = 0;
    state.videoBitrateKbps = 0;
    // A stream counts as connected only when its branch reports it. Other kinds count as connected
    // at once, which matters at the end: RequestStopAt aborts a session that is not connected.
    if (state.IsStreamingKind())
    {
        state.connectedAtNs = 0;
        state.connected = false;
    }
    else
    {
        state.connectedAtNs = static_cast<std::uint64_t>(MuxSteadyNowNs());
        state.connected = true;
    }
    state.CreateBranches();
    state.stopRequested = false;
    state.finished = false;
    {
        const std::lock_guard lock(state.mutex);
        // The branch workers are already running and may have failed by now. That error must not
        // be overwritten with Running.
        if (state.snapshot.state != OutputSessionState::Failed)
        {
            state.SetStateLocked(OutputSessionState::Running);
            state.snapshot.errorMessage.clear();
            state.snapshot.errorMessageId.clear();
            state.Publish();
        }
    }
    try
    {
        state.producer = std::thread([&state] { state.ProducerMain(); });
    }
    catch (...)
    {
        state.MarkFailed(MakeLocalizedOutputResult(OutputErrorCode::Failed, L"native.b23d2c50980f620f"));
        // Nothing will publish the end: the writers are told to finish here.
        for (const std::unique_ptr<Branch>& branch : state.branches)
        {
            branch->RequestFinish(false);
        }
        state.finished = true;
        const std::lock_guard lock(state.mutex);
        return state.lastError;
    }
    return OkOutputResult();
}

// Only sets the flag and the state; the producer stops the media clock at its next turn, so a
// frame already in progress may still be written. A session that is not Running, for instance one
// that is reconnecting, is refused.
OutputResult FfmpegMuxSession::Pause()
{
    if (!state_)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.FfmpegMuxSession.8c55baadf39d");
    }
    const std::lock_guard lock(state_->mutex);
    if (state_->snapshot.state != OutputSessionState::Running)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.14a2dd2267b86582");
    }
    state_->paused = true;
    state_->videoBitrateKbps = 0;
    state_->SetStateLocked(OutputSessionState::Paused);
    state_->Publish();
    return OkOutputResult();
}

// The producer restarts the clock when it next sees the flag cleared and leaves the paused time
// out of the timeline. After a stop the state is no longer Paused, so this call cannot revive the
// session.
OutputResult FfmpegMuxSession::Resume()
{
    if (!state_)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.FfmpegMuxSession.8e961c5d4f12");
    }
    const std::lock_guard lock(state_->mutex);
    if (state_->snapshot.state != OutputSessionState::Paused)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.1f82dc5320024039");
    }
    state_->paused = false;
    state_->SetStateLocked(OutputSessionState::Running);
    state_->Publish();
    return OkOutputResult();
}

// Moves the crop window without changing its size. With cropLeft 0.2 and cropRight 0.3 the width
// is 0.5; x = 0.4 then gives cropRight 1 - 0.4 - 0.5 = 0.1, and x may go up to 0.5. Only the live
// snapshot is changed.
OutputResult FfmpegMuxSession::MoveOBrowserCapture(double x, double y)
{
    if (!state_)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"oBrowser.capture.outputMoveUnavailable");
    }
    const std::lock_guard lock(state_->mutex);
    OutputSessionSnapshot& s = state_->snapshot;
    OutputRenderProfileConfig& profile = s.renderProfile;
    const double w = 1.0 - profile.cropLeft - profile.cropRight;
    const double h = 1.0 - profile.cropTop - profile.cropBottom;
    // Accepts only a running or paused recording of this feed kind. The small excess over 1 allows
    // for rounding in the sums, and the clamps below keep it from turning into a negative crop.
    const bool accepted = s.kind == OutputDestinationKind::Recording && s.feed.kind == 9 &&
                          (s.state == OutputSessionState::Running || s.state == OutputSessionState::Paused) &&
                          std::isfinite(x) && std::isfinite(y) && x >= 0.0 && y >= 0.0 && x + w <= 1.000000001 &&
                          y + h <= 1.000000001;
    if (!accepted)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument, L"oBrowser.capture.outputMoveInvalid");
    }
    profile.cropLeft = x;
    profile.cropTop = y;
    profile.cropRight = std::max(1.0 - x - w, 0.0);
    profile.cropBottom = std::max(1.0 - y - h, 0.0);
    return OkOutputResult();
}

OutputResult FfmpegMuxSession::UpdateReconnectPolicy(const OutputReconnectPolicy& policy)
{
    // Checked even when the session has no network side, so a bad policy is reported in every
    // case. For such a session a valid policy is then accepted without effect.
    if (!IsValidMuxReconnectPolicy(policy.maximumRetries, policy.retryDelayMs, policy.maximumRetryDelayMs))
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument, L"output.reconnect.session.invalid");
    }
    if (!state_ || !state_->IsNetworkKind())
    {
        return OkOutputResult();
    }
    const std::lock_guard lock(state_->mutex);
    state_->snapshot.reconnectMaximumAttempts = policy.maximumRetries;
    state_->snapshot.reconnectRetryDelayMs = policy.retryDelayMs;
    state_->snapshot.reconnectMaximumDelayMs = policy.maximumRetryDelayMs;
    return OkOutputResult();
}

OutputResult FfmpegMuxSession::SetBackupRecording(const OutputSessionSnapshot& configuration, bool enabled)
{
    if (!state_)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState,
                                         L"output.backup.requiresLive.FfmpegMuxSession.SetBackupRecording");
    }
    State& state = *state_;
    // Held to the end of the call, so the producer cannot close the backup while a writer is being
    // started, and two callers cannot start two writers.
    const std::lock_guard backupLock(state.backupMutex);
    if (!state.IsStreamingKind() || state.stopRequested || state.backupClosed || !state.connected || state.finished)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState,
                                         L"output.backup.requiresLive.FfmpegMuxSession.SetBackupRecording");
    }
    const std::shared_ptr<Branch> current = state.backupBranch.load();
    if (!enabled)
    {
        state.backupEnabled = false;
        if (current)
        {
            // Only asks the writer to finish and does not wait for it. The branch stays in
            // backupBranch, so a new start can tell that the old file is still being written.
            current->RequestFinish(true);
        }
        return OkOutputResult();
    }
    if (current)
    {
        bool writerFinished = false;
        bool finishing = false;
        {
            const std::lock_guard lock(current->mutex);
            writerFinished = current->finished;
            finishing = current->finishRequested;
        }
        if (!writerFinished)
        {
            // Asking for a backup that is already running is a success and changes nothing. If the
            // unfinished writer has been switched off, has failed or is finishing, the caller must
            // try again once it is done.
            if (!state.backupEnabled || state.backupFailed || finishing)
            {
                return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"output.backup.finishing");
            }
            return OkOutputResult();
        }
    }
    if (!configuration.broadcastBackupOutputPath.has_root_directory() ||
        MuxerForPath(configuration.broadcastBackupOutputPath).empty())
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument,
                                         L"native.03eb859dc54348c0.FfmpegMuxSession.SetBackupRecording");
    }
    state.StartBackupWriter(configuration, true);
    {
        const std::lock_guard lock(state.mutex);
        state.backupDurationNs = 0;
        state.snapshot.broadcastBackupOutputPath = configuration.broadcastBackupOutputPath;
        state.snapshot.broadcastBackupChunkPathPattern = configuration.broadcastBackupChunkPathPattern;
        state.snapshot.statusMessage.clear();
        state.snapshot.statusMessageId.clear();
    }
    {
        const std::lock_guard lock(state.backupMessageMutex);
        state.backupErrorMessage.clear();
        state.backupErrorKey.clear();
    }
    // FanOut tests these two flags, so they change only after the writer exists and the old error
    // texts are gone. The forced key frame gives the new file a picture that can be decoded early,
    // without waiting for the regular interval.
    state.backupFailed = false;
    state.backupEnabled = true;
    state.forceKeyFrame = true;
    return OkOutputResult();
}

void FfmpegMuxSession::RequestStopAt(std::uint64_t monotonicNs)
{
    if (!state_)
    {
        return;
    }
    State& state = *state_;
    std::uint64_t expected = 0;
    const std::uint64_t at = monotonicNs != 0 ? monotonicNs : static_cast<std::uint64_t>(MuxMonotonicNowNs());
    // The first stop time wins and later calls change nothing. Since 0 stands for no stop, a
    // caller passing 0 gets the current time instead.
    if (!state.stopAtNs.compare_exchange_strong(expected, at))
    {
        return;
    }
    if (!state.connected)
    {
        // A broadcast that never connected has nothing to finish.
        state.abortRequested = true;
    }
    // The order matters: the cutoff and this note are stored before stopRequested, so a producer
    // that sees the request also sees them. The note has to be taken before paused is cleared,
    // because the producer uses it to skip the tail of a paused broadcast.
    state.stopRequestedWhilePaused = state.paused.load();
    state.stopRequested = true;
    state.paused = false;
    state.WakeAllBranches();
}

namespace
{

// Lowers the deadline and never extends it, with 0 meaning that none is set. A failed exchange
// reloads value, so the test is made again against whatever another thread has stored.
void MoveDeadlineEarlier(std::atomic<std::int64_t>& current, std::int64_t deadline)
{
    std::int64_t value = current.load();
    while ((value == 0 || deadline < value) && !current.compare_exchange_weak(value, deadline))
    {
    }
}

} // namespace

// Requests the end and waits for the producer to publish it. A later call may shorten the deadline
// but cannot move the cutoff. After a time-out the thread is left running and is joined by a later
// Stop or by the destructor.
OutputResult FfmpegMuxSession::Stop(std::chrono::milliseconds timeout, std::uint64_t stopAtMonotonicNs)
{
    if (!state_)
    {
        return OkOutputResult();
    }
    State& state = *state_;
    // A negative time-out means waiting without limit, but only after an abort has been requested.
    // Otherwise it counts as 0, and the call times out at once unless the session has already
    // finished.
    const bool unbounded = timeout.count() < 0 && state.abortRequested;
    const std::int64_t deadline = MuxSteadyNowNs() + std::max<std::int64_t>(timeout.count(), 0) * 1'000'000;
    if (!unbounded)
    {
        MoveDeadlineEarlier(state.stopDeadlineNs, deadline);
    }
    RequestStopAt(stopAtMonotonicNs);
    std::unique_lock lock(state.mutex);
    if (state.snapshot.state != OutputSessionState::Stopped && state.snapshot.state != OutputSessionState::Failed)
    {
        state.snapshot.state = OutputSessionState::Stopping;
        state.Publish();
    }
    const auto finishedNow = [&state] { return state.finished.load(); };
    if (unbounded)
    {
        state.stateChanged.wait(lock, finishedNow);
    }
    else if (!state.stateChanged.wait_for(
                 lock, std::chrono::nanoseconds(std::max<std::int64_t>(deadline - MuxSteadyNowNs(), 0)), finishedNow))
    {
        // Unlocked first, since WakeAllBranches takes the branch mutexes, and the producer needs
        // the session mutex to publish its end.
        lock.unlock();
        state.abortRequested = true;
        state.WakeAllBranches();
        return MakeLocalizedOutputResult(OutputErrorCode::TimedOut, L"native.daa8abdd4cca4b0a");
    }
    lock.unlock();
    if (state.producer.joinable())
    {
        state.producer.join();
    }
    const std::lock_guard relock(state.mutex);
    return state.snapshot.state == OutputSessionState::Failed ? state.lastError : OkOutputResult();
}

// Waits for a finite source to run out and does not ask the session to stop, so all of its frames
// are written. Only a time-out turns into an abort.
OutputResult FfmpegMuxSession::FinishFinite(std::chrono::milliseconds timeout)
{
    if (!state_ || !state_->config.finite)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.7a019509e95c002d");
    }
    State& state = *state_;
    const std::int64_t deadline = MuxSteadyNowNs() + std::max<std::int64_t>(timeout.count(), 0) * 1'000'000;
    MoveDeadlineEarlier(state.stopDeadlineNs, deadline);
    std::unique_lock lock(state.mutex);
    if (!state.stateChanged.wait_for(lock,
                                     std::chrono::nanoseconds(std::max<std::int64_t>(deadline - MuxSteadyNowNs(), 0)),
                                     [&state] { return state.finished.load(); }))
    {
        lock.unlock();
        state.abortRequested = true;
        state.stopRequested = true;
        state.WakeAllBranches();
        return MakeLocalizedOutputResult(OutputErrorCode::TimedOut, L"native.d2d47679643b6169");
    }
    lock.unlock();
    if (state.producer.joinable())
    {
        state.producer.join();
    }
    const std::lock_guard relock(state.mutex);
    return state.snapshot.state == OutputSessionState::Failed ? state.lastError : OkOutputResult();
}

// Returns at once and joins nothing. A thread already waiting in Stop is released when the
// producer, hurried along by the abort flag, sets finished.
void FfmpegMuxSession::InterruptPendingStopForShutdown()
{
    if (!state_)
    {
        return;
    }
    state_->abortRequested = true;
    state_->stopRequested = true;
    state_->paused = false;
    state_->WakeAllBranches();
}

void FfmpegMuxSession::PublishState() const
{
    if (!state_)
    {
        return;
    }
    const std::lock_guard lock(state_->mutex);
    state_->Publish(true);
}

OutputSessionSnapshot FfmpegMuxSession::Snapshot() const
{
    return state_ ? state_->MakeSnapshot() : OutputSessionSnapshot{};
}

} // namespace Orvex::Native::Output
