// The receive loop of a network playback source: it connects through an interleaved
// decode cursor, plays streams of known duration like a file (paced by the playback
// clock, seekable and loopable when the input allows) and maps live streams onto their
// arrival time, and reconnects after every interruption with a growing delay unless
// FFmpeg refused the request itself.
#include "runtime/media/sources/playback/PlaybackSourceProviders.h"

#include "runtime/media/ffmpeg/FfmpegInterleavedDecodeCursor.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "runtime/media/ffmpeg/FfmpegVideoConversion.h"
#include "runtime/media/sources/playback/NetworkInputTimeline.h"
#include "runtime/media/sources/playback/PlaybackAudioSubmission.h"
#include "runtime/media/sources/playback/PlaybackInputOpenOptions.h"
#include "runtime/media/sources/playback/PlaybackPresentation.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

namespace Orvex::Native::Media::Sources::Playback
{

using Runtime::Providers::SourceProviderHealthState;
using Runtime::Providers::SourceProviderResult;

namespace
{

constexpr std::uint32_t kStateConnecting = 1;
constexpr std::uint32_t kStateReady = 2;
constexpr std::uint32_t kStateRunning = 3;
constexpr std::uint32_t kStatePaused = 4;
constexpr std::uint32_t kStateStopped = 6;
// Caps the factor of the delay, not the number of tries, which has no limit. A reconnect delay of
// 3 seconds gives waits of 3, 6, 9, 12, 15 and then 15 again; 20 seconds gives 20, 40, 60 and then
// 60 again.
constexpr int kMaximumAttempts = 5;
constexpr double kMaximumDelaySeconds = 60.0;

// Seconds as nanoseconds in base 1/10^9: 0 for a value not above 0 or not finite, the
// largest value when it does not fit.
OrvexRuntimeMediaTime SecondsTime(double seconds, std::uint32_t flags)
{
    std::int64_t value = 0;
    if (std::isfinite(seconds) && seconds > 0.0)
    {
        const long double nanoseconds = static_cast<long double>(seconds) * 1e9L;
        // The limit is tested before rounding, because llroundl has no defined value for a result
        // that does not fit.
        value = nanoseconds >= static_cast<long double>(std::numeric_limits<std::int64_t>::max())
                    ? std::numeric_limits<std::int64_t>::max()
                    : std::llroundl(nanoseconds);
    }
    return NanosecondMediaTime(value, flags);
}

} // namespace

// Reports progress, not an end: health stays Live even with a failure, since the loop is still
// trying, and the message key and native code carry the reason. Passing null clears an earlier
// error. A failure that ends the run goes through MarkFailure instead.
void FilePlaybackSourceProviderInstance::SetNetworkReceiveStatus(std::wstring_view key, std::uint32_t state,
                                                                 const MediaResult* failure)
{
    std::lock_guard lock(mutex_);
    // Declared after the lock, so it is destroyed first, while mutex_ is still held.
    Observation observation(*this, false);
    // A pause outranks the state passed in, so a reconnection does not make a paused source look
    // as if it were running.
    providerState_ = paused_ ? kStatePaused : state;
    lastResult_ = OkMediaResult();
    if (failure != nullptr)
    {
        lastResult_ = MakeMediaResult(failure->code, L"Network input could not receive media.");
        lastResult_.nativeCode = failure->nativeCode;
    }
    health_.state = SourceProviderHealthState::Live;
    health_.statusText.clear();
    health_.messageKey = std::wstring(key);
    health_.detail.clear();
    health_.nativeCode = failure == nullptr ? 0 : failure->nativeCode;
}

// Returns true once the deadline has passed and false on stop or destruction. The clock is read
// again after each wake-up, because a wait can end early or be notified for another reason. A
// deadline already past returns at once, and the mutex is free during the wait.
bool FilePlaybackSourceProviderInstance::WaitForNetworkDelay(std::int64_t deadlineNanoseconds)
{
    std::unique_lock lock(mutex_);
    while (!stopRequested_ && !destroyed_)
    {
        const std::int64_t now = MonotonicNanoseconds();
        if (now >= deadlineNanoseconds)
        {
            break;
        }
        wakeup_.wait_for(lock, std::chrono::nanoseconds(deadlineNanoseconds - now));
    }
    return !stopRequested_ && !destroyed_;
}

// The run copies this function when it starts, so it must be set before then. It receives the
// delay in seconds, and returning false ends the loop.
void FilePlaybackSourceProviderInstance::SetReconnectWaitForTesting(std::function<bool(double)> wait)
{
    std::lock_guard lock(mutex_);
    reconnectWaitForTesting_ = std::move(wait);
}

// After the setup, the outer loop makes one connection per pass and the inner loop reads, times
// and submits its items. Read errors and the end of a live stream leave the inner loop for the
// reconnection code. Setup errors, failed seeks and rejected items call MarkFailure and return
// without a retry.
void FilePlaybackSourceProviderInstance::RunNetworkInput()
{
    FilePlaybackSourceSettings settings;
    std::filesystem::path toolsRoot;
    std::function<bool(double)> reconnectWait;
    {
        // One copy under the lock lets the long calls below run without it. Later changes to
        // settings_, such as a new reconnect delay, do not reach this copy.
        std::lock_guard lock(mutex_);
        settings = settings_;
        toolsRoot = ffmpegToolsRoot_;
        reconnectWait = reconnectWaitForTesting_;
    }
    // The worker's copy may carry the revealed secret and the credential-bearing URL.
    SensitivePlaybackSettingsGuard settingsGuard(&settings);
    if (SourceProviderResult resolved = ResolveRuntimeNetworkAuthentication(secretResolver_, networkSpec_, settings);
        resolved.Failed())
    {
        MarkFailure(resolved);
        return;
    }
    // Must come before the input options and the locator are built, since both are made from these
    // settings.
    if (!settings.isLocalFile && settings.authenticationMode == L"Basic")
    {
        if (SourceProviderResult embedded = EmbedBasicNetworkCredentials(settings); embedded.Failed())
        {
            MarkFailure(embedded);
            return;
        }
    }
    FfmpegInterleavedDecodeOptions options;
    // Declared after the options it points to, so it is destroyed before them.
    SensitiveInputOptionsGuard optionsGuard(&options.inputOptions);
    if (MediaResult built = BuildInputOpenOptions(settings, networkSpec_, options.inputOptions); built.Failed())
    {
        MarkFailure(FromMediaResult(built));
        return;
    }
    // Lets the input code see a stop request during an open or a read. The flag is atomic and is
    // read without mutex_. The lambda captures this, so the options must not outlive the instance.
    options.inputOptions.shouldInterrupt = [this] { return stopRequested_.load(); };
    options.gpuContext = DecodeTarget();
    options.colorRangeOverride = PlaybackColorRangeOverride(settings);

    FfmpegRuntime runtime(toolsRoot);
    if (MediaResult loaded = runtime.Load(); loaded.Failed())
    {
        MarkFailure(FromMediaResult(loaded));
        return;
    }
    // Taken once for the whole run: the timeline keeps its output marks across connections, so
    // their times need one common origin.
    const std::int64_t epoch = MonotonicNanoseconds();
    NetworkInputTimeline timeline;
    int attempts = 0;
    const std::filesystem::path locator = ResolvePlaybackInputLocator(settings);
    bool ended = false;

    while (!stopRequested_ && !ended)
    {
        SetNetworkReceiveStatus(L"native.network.connecting", kStateConnecting, nullptr);
        FfmpegInterleavedDecodeCursorOpenResult open = runtime.OpenInterleavedDecodeCursor(locator, options);
        // Holds the reason for leaving this connection: the open result at first, replaced by the
        // read result when reading ends. The terminal test and the reconnecting status both use
        // it.
        MediaResult last = open.result;
        if (stopRequested_)
        {
            break;
        }
        // An input that opens but has neither video nor audio skips the reading and goes on to the
        // reconnection code.
        if (open.result.Succeeded() && open.cursor != nullptr && (open.hasVideo || open.hasAudio))
        {
            PlaybackMetadata metadata;
            metadata.hasVideo = open.hasVideo;
            metadata.hasAudio = open.hasAudio;
            metadata.durationSeconds = open.durationSeconds;
            {
                std::lock_guard lock(mutex_);
                if (!destroyed_)
                {
                    hasVideo_ = metadata.hasVideo;
                    hasAudio_ = metadata.hasAudio;
                    durationSeconds_ = metadata.durationSeconds;
                }
                livePauseSupported_ = open.durationSeconds > 0.0;
                liveSeekSupported_ = open.seekable;
                // Applies to every connection, so a reconnected stream also begins at the start
                // position. With a known duration, the inner loop takes this seek before its first
                // read.
                if (open.seekable && startPositionSeconds_ > 0.0)
                {
                    pendingSeekSeconds_ = startPositionSeconds_;
                }
            }
            const bool durationStream = open.durationSeconds > 0.0;
            bool receiving = false;
            // These carry the timing of a stream of known duration: seekTarget is the position
            // before which items are skipped, lastMediaEnd the furthest end reached in this pass,
            // and loopOffset the total length of the passes already played.
            double seekTarget = 0.0;
            double loopOffset = 0.0;
            double lastMediaEnd = 0.0;
            // Each stays set until an item of its stream is admitted, so the first one delivered
            // after a gap carries the discontinuity flag.
            bool videoBreak = true;
            bool audioBreak = true;
            PlaybackClock clock;
            timeline.StartConnection();
            FfmpegInterleavedDecodeCursor& cursor = *open.cursor;
            bool failed = false;

            while (!stopRequested_)
            {
                if (durationStream)
                {
                    // The exchange takes the request and clears it in one atomic step, so a seek
                    // asked for just afterwards is kept for the next turn. A negative value means
                    // no request.
                    if (const double seek = pendingSeekSeconds_.exchange(-1.0); seek >= 0.0)
                    {
                        if (MediaResult sought = cursor.SeekToSeconds(seek); sought.Failed())
                        {
                            MarkFailure(FromMediaResult(sought));
                            failed = true;
                            break;
                        }
                        seekTarget = seek;
                        lastMediaEnd = seek;
                        loopOffset = 0.0;
                        videoBreak = audioBreak = true;
                        ResetPlaybackClock(clock);
                    }
                    // False without a stop request leads back to the top of the loop, where a seek
                    // made during the pause is picked up.
                    if (!WaitWhilePaused(&clock))
                    {
                        if (stopRequested_)
                        {
                            break;
                        }
                        continue;
                    }
                }
                FfmpegInterleavedCursorRead read = cursor.ReadNext();
                if (stopRequested_)
                {
                    break;
                }
                if (read.result.Failed())
                {
                    last = read.result;
                    break;
                }
                if (read.endOfStream)
                {
                    // A live stream has no proper end, so its end counts as an interruption and
                    // leads to a reconnection.
                    if (!durationStream)
                    {
                        last = read.result;
                        break;
                    }
                    // In the second pass of a 10 second stream, both parts are 10 and the end is
                    // 20. Waiting for it lets the last item play out before the loop or the ended
                    // state.
                    const double end = lastMediaEnd + loopOffset;
                    if (!WaitForPlaybackClock(clock, end, 100.0))
                    {
                        if (stopRequested_)
                        {
                            break;
                        }
                        continue;
                    }
                    bool loop = false;
                    {
                        std::lock_guard lock(mutex_);
                        loop = loopEnabled_;
                    }
                    if (open.seekable && loop)
                    {
                        if (MediaResult sought = cursor.SeekToSeconds(0.0); sought.Failed())
                        {
                            MarkFailure(FromMediaResult(sought));
                            failed = true;
                            break;
                        }
                        // The clock is not reset, so times must go on rising: after two passes of
                        // 10 seconds, the third begins at 20 while its media position begins at 0.
                        loopOffset = end;
                        lastMediaEnd = 0.0;
                        seekTarget = 0.0;
                        videoBreak = audioBreak = true;
                        continue;
                    }
                    std::uint32_t width = 0;
                    std::uint32_t height = 0;
                    bool showNothing = false;
                    {
                        std::lock_guard lock(mutex_);
                        // A seek that arrived while waiting for the end outranks the ending, and
                        // the next turn carries it out.
                        if (pendingSeekSeconds_.load() >= 0.0)
                        {
                            continue;
                        }
                        width = videoWidth_;
                        height = videoHeight_;
                        showNothing = settings_.showNothingWhenPlaybackEnds;
                    }
                    // The size is known only once a frame has been recorded, so a stream without
                    // video sends no blank frame.
                    if (showNothing && width != 0 && height != 0)
                    {
                        SubmitBlankFrame(width, height, SecondsTime(end, 0), NanosecondMediaTime(0));
                    }
                    std::lock_guard lock(mutex_);
                    Observation observation(*this, false);
                    running_ = false;
                    paused_ = false;
                    providerState_ = kStateReady;
                    idlePlaybackState_ = Runtime::Providers::kPlaybackEnded;
                    ended = true;
                    break;
                }
                const bool video = read.kind == InterleavedVideo;
                if (!video && read.kind != InterleavedAudio)
                {
                    continue;
                }
                const double arrival = static_cast<double>(MonotonicNanoseconds() - epoch) / 1e9;
                if (video)
                {
                    // Done before any item is skipped, so the size is known even when this frame
                    // is dropped or not shown.
                    RecordVideoFrameMetadata(read.video.width, read.video.height);
                }
                // A reference, because the same field is overwritten with the mapped time before
                // the item is submitted.
                OrvexRuntimeMediaTime& time = video ? read.video.presentationTime : read.audio.presentationTime;
                const std::optional<std::int64_t> inputNanoseconds = MediaTimeNanoseconds(time);
                const double input = inputNanoseconds ? static_cast<double>(*inputNanoseconds) / 1e9 : 0.0;
                double duration = 0.0;
                if (video)
                {
                    if (const std::optional<std::int64_t> ns = MediaTimeNanoseconds(read.video.duration))
                    {
                        duration = static_cast<double>(*ns) / 1e9;
                    }
                }
                else if (read.audio.format.sampleRate != 0)
                {
                    // 1024 frames at 48000 per second last about 0.0213 seconds.
                    duration = static_cast<double>(read.audio.frameCount) / read.audio.format.sampleRate;
                }
                double mapped = 0.0;
                double position = 0.0;
                bool timelineBreak = false;
                if (durationStream)
                {
                    // Positions count from the stream's own start: input 3.4 with a start of 1.4
                    // gives 2.0. An item without a timestamp continues from the furthest end so
                    // far.
                    position = inputNanoseconds ? std::max(input - open.startSeconds, 0.0) : lastMediaEnd;
                    // A seek may land before the wanted position, so earlier items are decoded and
                    // skipped. The microsecond of slack keeps rounding from dropping the item that
                    // lies on the target.
                    if (seekTarget > position + 1e-6)
                    {
                        continue;
                    }
                    lastMediaEnd = std::max(position + std::max(duration, 0.0), lastMediaEnd);
                    mapped = loopOffset + position;
                }
                else
                {
                    const NetworkInputMapping mapping =
                        timeline.Map(video, input, inputNanoseconds.has_value(), arrival, duration);
                    if (video && mapping.late)
                    {
                        videoBreak = true;
                        continue;
                    }
                    mapped = mapping.mappedSeconds;
                    timelineBreak = mapping.discontinuity;
                }
                // The delay starts over only when an item gets this far, not when the connection
                // opens, so a server that accepts connections but sends nothing usable still meets
                // growing delays.
                if (!receiving)
                {
                    attempts = 0;
                    receiving = true;
                    SetNetworkReceiveStatus(L"native.network.receiving", kStateRunning, nullptr);
                }
                if (durationStream)
                {
                    // False without a stop request drops this item and returns to the top, where a
                    // pending seek or pause is handled.
                    if (!WaitForPlaybackClock(clock, mapped, 100.0))
                    {
                        if (stopRequested_)
                        {
                            break;
                        }
                        continue;
                    }
                }
                else if (!WaitForNetworkDelay(epoch + static_cast<std::int64_t>(mapped * 1e9)))
                {
                    break;
                }
                bool present = false;
                bool loop = false;
                {
                    // While paused, an item passes only in a stream of known duration with
                    // presentFrameWhilePaused_ set, and then it must be video, or audio when the
                    // stream has no video.
                    std::lock_guard lock(mutex_);
                    present = showing_ && renderContext_.isPrimarySource &&
                              (!paused_ || (durationStream && presentFrameWhilePaused_ && (video || !open.hasVideo)));
                    loop = loopEnabled_;
                }
                // Hidden sources keep reading, so a live stream stays current. The marks make the
                // first item shown later start with a break.
                if (!present)
                {
                    videoBreak = audioBreak = true;
                    continue;
                }
                const bool pendingBreak =
                    video ? videoBreak : (audioBreak || (durationStream && clock.discontinuityPending));
                time = SecondsTime(mapped,
                                   pendingBreak || timelineBreak ? ORVEX_RUNTIME_MEDIA_TIME_FLAG_DISCONTINUITY : 0u);
                if (duration > 0.0 && std::isfinite(duration))
                {
                    (video ? read.video.duration : read.audio.duration) = SecondsTime(duration, 0);
                }
                // Together with submitted, this tells a missing sink, which is no error, from a
                // sink that refused the item.
                OrvexRuntimeQueueAdmission admission = ORVEX_RUNTIME_QUEUE_INVALID;
                bool submitted = false;
                if (video)
                {
                    if (Runtime::Av::IRuntimeVideoSink* sink = VideoSink())
                    {
                        submitted = true;
                        SubmitDecodedVideoFrame(*sink, sourceId_, providerKey_, read.video,
                                                nextFrameSequence_.fetch_add(1), admission);
                    }
                }
                else if (Runtime::Av::IRuntimeAudioSink* sink = AudioSink())
                {
                    submitted = true;
                    Runtime::Av::AudioPlaybackPosition playbackPosition;
                    playbackPosition.first = std::max(position, 0.0);
                    playbackPosition.second = open.durationSeconds;
                    // Fading in is allowed only in the first pass played from the beginning, since
                    // a loop sets loopOffset and a seek sets seekTarget. Fading out is held back
                    // while looping, as the end is then not the last.
                    playbackPosition.fadeInAllowed = seekTarget <= 1e-6 && loopOffset == 0.0;
                    playbackPosition.fadeOutAllowed = !loop;
                    SubmitAudioBlock(*sink, read.audio, nextFrameSequence_.fetch_add(1),
                                     AudioWindowFrames(read.audio.format.sampleRate), admission,
                                     durationStream ? &playbackPosition : nullptr);
                }
                // A full queue costs only this item and marks a break. Any other refusal ends the
                // run without a reconnection.
                if (submitted && admission != ORVEX_RUNTIME_QUEUE_ADMITTED && admission != ORVEX_RUNTIME_QUEUE_FULL)
                {
                    // A refusal during a stop is not reported as a failure.
                    if (stopRequested_)
                    {
                        break;
                    }
                    MarkFailure(Runtime::Providers::MakeLocalizedProviderResult(
                        ORVEX_RUNTIME_STATUS_FAILED, L"native.network.receiver.frame_rejected"));
                    failed = true;
                    break;
                }
                if (!submitted || admission != ORVEX_RUNTIME_QUEUE_ADMITTED)
                {
                    (video ? videoBreak : audioBreak) = true;
                    continue;
                }
                if (video)
                {
                    videoBreak = false;
                }
                else
                {
                    audioBreak = false;
                    if (durationStream)
                    {
                        clock.discontinuityPending = false;
                    }
                }
                // Known durations publish the position within the media, without the loop offset:
                // 22 seconds into a looped 10 second stream is published as 2. Live streams
                // publish the mapped time.
                RecordPublishedTime(durationStream ? SecondsTime(position, 0) : time);
            }
            // MarkFailure has already run here. Returning skips the closing block, which would
            // replace the failed state with an idle one.
            if (failed)
            {
                cursor.Close();
                return;
            }
        }
        if (ended)
        {
            break;
        }
        if (IsTerminalNetworkPlaybackFailure(last))
        {
            if (open.cursor)
            {
                open.cursor->Close();
            }
            // The FFmpeg error travels with the failure: it tells the user what refused.
            SourceProviderResult failure = Runtime::Providers::MakeLocalizedProviderResult(
                ORVEX_RUNTIME_STATUS_FAILED, L"native.network.receiver.connection_failed");
            failure.nativeCode = last.nativeCode;
            MarkFailure(failure);
            return;
        }
        // Closed before the delay, so the old connection is not held open while waiting for the
        // next.
        if (open.cursor)
        {
            open.cursor->Close();
        }
        if (stopRequested_)
        {
            break;
        }
        SetNetworkReceiveStatus(L"native.network.reconnecting", kStateConnecting, &last);
        attempts = std::min(attempts + 1, kMaximumAttempts);
        const double delay =
            std::min(attempts * static_cast<double>(settings.reconnectDelaySeconds), kMaximumDelaySeconds);
        // Both waits return false when the run should end; a replacement wait must keep to that
        // meaning.
        if (reconnectWait ? !reconnectWait(delay)
                          : !WaitForNetworkDelay(MonotonicNanoseconds() + static_cast<std::int64_t>(delay * 1e9)))
        {
            break;
        }
    }
    // The end of the stream has already set its own state, and the block below would turn
    // kPlaybackEnded back into kPlaybackReady.
    if (ended)
    {
        return;
    }
    // Reached after a stop or a wait that was cut short. A source still showing goes back to
    // ready, a hidden one to stopped.
    std::lock_guard lock(mutex_);
    Observation observation(*this, false);
    running_ = false;
    paused_ = false;
    providerState_ = showing_ ? kStateReady : kStateStopped;
    idlePlaybackState_ = Runtime::Providers::kPlaybackReady;
}

} // namespace Orvex::Native::Media::Sources::Playback
