// The playback worker: it opens the media through the FFmpeg runtime, decodes video
// frames and audio blocks, paces them against the playback clock, hands them to the
// sinks and carries out pause, seek, loop, the marked area, reverse playback and the end
// of the media. The waits and the seek hand-off it shares with the instance live here.
#include "runtime/media/sources/playback/PlaybackSourceProviders.h"

#include "runtime/media/ffmpeg/FfmpegAudioDecodeCursor.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "runtime/media/ffmpeg/FfmpegVideoConversion.h"
#include "runtime/media/ffmpeg/FfmpegVideoDecodeCursor.h"
#include "runtime/media/sources/playback/PlaybackAudioSubmission.h"
#include "runtime/media/sources/playback/PlaybackInputOpenOptions.h"
#include "runtime/media/sources/playback/PlaybackPresentation.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace Orvex::Native::Media::Sources::Playback
{

using Runtime::Providers::SourceProviderHealthState;
using Runtime::Providers::SourceProviderResult;

namespace
{

// Goes into the open options next to the interrupt callback, so an input that does not respond is
// bounded both by time and by a stop request.
constexpr std::uint32_t kIoTimeoutMilliseconds = 5000;
// 10 ms, the longest WaitForPlaybackClock sleeps before it looks at the clock and the flags again.
constexpr std::int64_t kClockSlice = 10'000'000;
// 100 ms of real time, the counterpart of audioLead in RunPlayback: audio is handed over that much
// ahead, so the clock starts that much later when there is audio.
constexpr std::int64_t kAudioClockDelay = 100'000'000;
// Reverse playback has to hold a stretch of decoded frames in memory, and the count and the bytes
// bound it together. At 8,294,400 bytes for a 1920 x 1080 frame of 4 bytes per pixel, the byte
// limit comes first, at 16 frames.
constexpr std::size_t kReverseWindowFrames = 120;
constexpr std::uint64_t kReverseWindowBytes = 134'217'728;
// The stretch starts at 2 s at most and halves after each overflow, so the eighth attempt covers 2
// / 128 s, about 16 ms.
constexpr int kReverseAttempts = 8;
constexpr std::uint32_t kStartOfRangeFlag = 0x100;
constexpr std::uint32_t kBlankFrameFlags = 0x22;

SourceProviderResult Localized(OrvexRuntimeStatusCode code, std::wstring_view key)
{
    return Runtime::Providers::MakeLocalizedProviderResult(code, key);
}

double Seconds(std::int64_t nanoseconds) noexcept
{
    return static_cast<double>(nanoseconds) / 1e9;
}

// Adds `offsetSeconds` to a valid time, in nanoseconds, saturating.
void AddLoopOffset(OrvexRuntimeMediaTime& time, double offsetSeconds) noexcept
{
    // On the first lap the time is left in its own timebase instead of being rewritten in
    // nanoseconds.
    if (offsetSeconds == 0.0)
    {
        return;
    }
    const std::optional<std::int64_t> nanoseconds = MediaTimeNanoseconds(time);
    if (!nanoseconds)
    {
        return;
    }
    // The sum is made in long double so that the addition cannot overflow a 64-bit integer before
    // the clamp. A frame at 4 s with an offset of 10 s becomes 14'000'000'000.
    const long double sum = static_cast<long double>(*nanoseconds) + std::llround(offsetSeconds * 1e9);
    const std::int64_t value = sum >= static_cast<long double>(std::numeric_limits<std::int64_t>::max())
                                   ? std::numeric_limits<std::int64_t>::max()
                                   : static_cast<std::int64_t>(sum);
    // The flags are carried over, since rebuilding the time would otherwise drop them.
    time = NanosecondMediaTime(value, time.flags);
}

} // namespace

// Asked again before a video cursor is opened. Without a factory, or when it throws, the lease is
// empty and playback goes on without a device.
Core::GpuContextLease FilePlaybackSourceProviderInstance::DecodeTarget() const
{
    try
    {
        if (decodeTargetFactory_)
        {
            return decodeTargetFactory_();
        }
    }
    catch (...)
    {
        // A device that cannot be reached leaves decoding on the CPU.
    }
    return {};
}

// The lock covers just the reading of the pointer. The worker uses the sink after the lock is
// gone, so the sink has to outlive that use.
Runtime::Av::IRuntimeVideoSink* FilePlaybackSourceProviderInstance::VideoSink() const
{
    std::lock_guard lock(mutex_);
    Observation observation(*this, true);
    return videoSink_;
}

Runtime::Av::IRuntimeAudioSink* FilePlaybackSourceProviderInstance::AudioSink() const
{
    std::lock_guard lock(mutex_);
    return audioSink_;
}

// The condition for staying in a hold, tested with mutex_ held. It covers a pause with no picture
// still owed, and an inactive source that is set to restart or to close its file.
bool FilePlaybackSourceProviderInstance::HoldConditionLocked() const noexcept
{
    return (paused_ && !presentFrameWhilePaused_) ||
           (!renderContext_.isPrimarySource &&
            (settings_.restartPlaybackWhenActive || settings_.closeFileWhenInactive));
}

// The condition for entering a hold. It differs from the one above in one point: an inactive video
// source may run on until it has published a frame, so that it has a picture to show. Audio has no
// such picture and is held at once.
bool FilePlaybackSourceProviderInstance::HeldLocked() const noexcept
{
    return (paused_ && !presentFrameWhilePaused_) ||
           (!renderContext_.isPrimarySource &&
            (settings_.restartPlaybackWhenActive || settings_.closeFileWhenInactive) &&
            (IsAudioPlaybackSource() || hasPublishedTime_));
}

// True means carry on; false means a stop, destruction or a pending seek. The seek is left in
// place for the caller's loop to take.
bool FilePlaybackSourceProviderInstance::WaitWhilePaused(PlaybackClock* clock)
{
    std::unique_lock lock(mutex_);
    // Tested before the hold, so a seek gets through while playback is paused.
    if (pendingSeekSeconds_.load() >= 0.0)
    {
        return false;
    }
    if (!HeldLocked())
    {
        return !stopRequested_ && !destroyed_;
    }
    const std::int64_t heldFrom = MonotonicNanoseconds();
    // Waits on the stay condition rather than the entry one, so a hold once begun does not end
    // because hasPublishedTime_ was cleared.
    wakeup_.wait(
        lock,
        [this] { return !HoldConditionLocked() || pendingSeekSeconds_.load() >= 0.0 || stopRequested_ || destroyed_; });
    if (clock != nullptr && clock->started)
    {
        // The clock is moved by the length of the hold. After a 3 s pause, frames would otherwise
        // count as 3 s late and be rushed out. Reverse playback passes null because it keeps no
        // clock.
        ShiftPlaybackClockForHold(*clock, MonotonicNanoseconds() - heldFrom);
    }
    if (stopRequested_ || destroyed_)
    {
        return false;
    }
    return pendingSeekSeconds_.load() < 0.0;
}

// Blocks until the media time `targetSeconds` is due at the given speed. It returns false when a
// stop, destruction or a seek cuts the wait short, and the item waiting for its turn must then not
// be presented.
bool FilePlaybackSourceProviderInstance::WaitForPlaybackClock(PlaybackClock& clock, double targetSeconds,
                                                              double speedPercent)
{
    // A target that is not finite has no due time, so it goes ahead at once instead of waiting
    // forever.
    if (!std::isfinite(targetSeconds))
    {
        return true;
    }
    if (StartPlaybackClock(clock, targetSeconds, MonotonicNanoseconds()))
    {
        return !stopRequested_;
    }
    if (stopRequested_)
    {
        return false;
    }
    // A pending seek makes the item being waited for obsolete, so the loop ends and false is
    // returned.
    while (pendingSeekSeconds_.load() < 0.0)
    {
        const std::int64_t now = MonotonicNanoseconds();
        // Worked out afresh on each round, because a hold further down shifts the clock.
        const std::int64_t due = PlaybackDueNanoseconds(clock, targetSeconds, speedPercent);
        if (now >= due)
        {
            return true;
        }
        std::unique_lock lock(mutex_);
        if (destroyed_)
        {
            return false;
        }
        if (HeldLocked())
        {
            const std::int64_t heldFrom = MonotonicNanoseconds();
            wakeup_.wait(lock,
                         [this] {
                             return !HoldConditionLocked() || pendingSeekSeconds_.load() >= 0.0 || stopRequested_ ||
                                    destroyed_;
                         });
            // The clock is not shifted on these exits: playback is ending, or the seek resets the
            // clock anyway.
            if (stopRequested_ || destroyed_ || pendingSeekSeconds_.load() >= 0.0)
            {
                return false;
            }
            ShiftPlaybackClockForHold(clock, MonotonicNanoseconds() - heldFrom);
            continue;
        }
        // Sleeps for the rest of the wait or 10 ms, whichever is shorter: 25 ms is covered in
        // steps of about 10, 10 and 5. A pause or a stop is therefore noticed soon even without a
        // notification.
        const std::int64_t slice = std::min(due - now, kClockSlice);
        wakeup_.wait_for(lock, std::chrono::nanoseconds(slice));
        if (stopRequested_)
        {
            return false;
        }
    }
    return false;
}

// Stores the position within the media, not the output time that grows from lap to lap. Invalid
// and negative times are ignored.
void FilePlaybackSourceProviderInstance::RecordPublishedTime(const OrvexRuntimeMediaTime& time)
{
    const std::optional<std::int64_t> nanoseconds = MediaTimeNanoseconds(time);
    if (!nanoseconds)
    {
        return;
    }
    const double seconds = Seconds(*nanoseconds);
    if (!std::isfinite(seconds) || seconds < 0.0)
    {
        return;
    }
    std::lock_guard lock(mutex_);
    Observation observation(*this, false);
    // SeekPlaybackToSeconds sets its state under this same lock. A frame decoded before the seek
    // but finishing now would put back the old position and use up the permission to show one
    // frame while paused.
    if (pendingSeekSeconds_.load() >= 0.0)
    {
        return;
    }
    lastPublishedSeconds_ = seconds;
    hasPublishedTime_ = true;
    // The one picture a paused source was allowed to show is now out, so the next wait holds.
    presentFrameWhilePaused_ = false;
}

// A frame with a zero dimension tells nothing about the size and is ignored.
void FilePlaybackSourceProviderInstance::RecordVideoFrameMetadata(std::uint32_t width, std::uint32_t height)
{
    if (width == 0 || height == 0)
    {
        return;
    }
    std::lock_guard lock(mutex_);
    if (destroyed_)
    {
        return;
    }
    hasVideo_ = true;
    // A network stream may change size while running, so its latest size is taken. Other sources
    // keep the first complete size.
    if (IsNetworkSource() || videoWidth_ == 0 || videoHeight_ == 0)
    {
        videoWidth_ = width;
        videoHeight_ = height;
    }
}

// Works in two ways: a running worker is handed the target and seeks by itself, otherwise a new
// worker is started from the target. The checks come first, so a refused seek leaves the current
// playback untouched.
SourceProviderResult FilePlaybackSourceProviderInstance::SeekPlaybackToSeconds(double target, std::wstring statusText)
{
    // NaN fails both comparisons, so it is refused along with negative and infinite values.
    if (!(target == 0.0 || (std::isfinite(target) && target > 0.0)))
    {
        return ProviderFailure(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, StatusMessage(L" cursor target is invalid."));
    }
    // Turns negative zero, which passes the test above, into plain zero.
    target = target == 0.0 ? 0.0 : target;
    {
        std::lock_guard lock(mutex_);
        Observation observation(*this, true);
        if (destroyed_)
        {
            return ProviderFailure(ORVEX_RUNTIME_STATUS_CLOSING, StatusMessage(L" provider is destroyed."));
        }
        if (!showing_)
        {
            return ProviderFailure(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                   StatusMessage(L" provider must be showing before cursor commands."));
        }
        if (IsNetworkSource())
        {
            if (!liveSeekSupported_ || durationSeconds_ <= 0.0)
            {
                return ProviderFailure(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                       StatusMessage(L" This input does not support seeking."));
            }
            // The end itself is out of reach: with a duration of 60 s, a target of 60 is refused.
            if (target >= durationSeconds_)
            {
                return UnsupportedLivePlaybackControl();
            }
        }
        else if (!settings_.isLocalFile || durationSeconds_ <= 0.0)
        {
            return ProviderFailure(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                   StatusMessage(L" This input does not support seeking."));
        }
        // The start mark is included, with a microsecond of tolerance, and the end mark is not.
        // For marks at 10 and 20, a target of 10 passes, while 9.9 and 20 are refused.
        if (settings_.isPlayOnlyMarkedArea && settings_.hasMarkIn && settings_.hasMarkOut &&
            (settings_.markInSeconds > target + 1e-6 || target >= settings_.markOutSeconds))
        {
            return ProviderFailure(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                   StatusMessage(L" cursor target is outside the marked playback range."));
        }
        if (running_)
        {
            // The fields and the pending seek change under one lock, so a waiting worker finds
            // them together when it wakes. A pending value below zero means no seek; two seeks in
            // quick succession leave just the later one.
            startPositionSeconds_ = target;
            hasStartPosition_ = true;
            hasPublishedTime_ = false;
            // Lets a paused video source decode and show one picture at the new position. Audio
            // has nothing to show.
            presentFrameWhilePaused_ = !IsAudioPlaybackSource();
            pendingSeekSeconds_ = target;
            wakeup_.notify_all();
            return Runtime::Providers::OkProviderResult();
        }
    }
    // The lock is released before this call, because a worker that is ending takes mutex_ itself
    // in FinishPlayback.
    StopWorker();
    {
        std::lock_guard lock(mutex_);
        Observation observation(*this, true);
        // Set after the old worker was told to stop and before the new one starts, which reads
        // these fields in RunPlayback.
        startPositionSeconds_ = target;
        hasStartPosition_ = true;
        hasPublishedTime_ = false;
        posterShown_ = false;
    }
    return StartWorker(std::move(statusText), true);
}

// The body of the worker thread. An exception that left this function would end the whole process,
// so it is turned into a recorded failure.
void FilePlaybackSourceProviderInstance::RunWorkerThread() noexcept
{
    try
    {
        if (IsNetworkSource())
        {
            RunNetworkInput();
        }
        else
        {
            RunPlayback();
        }
    }
    catch (...)
    {
        // Building the message and storing it can throw as well, and nothing may escape from here.
        try
        {
            MarkFailure(IsNetworkSource()
                            ? Localized(ORVEX_RUNTIME_STATUS_FAILED, L"native.network.receiver.failed")
                            : ProviderFailure(ORVEX_RUNTIME_STATUS_FAILED, StatusMessage(L" playback failed.")));
        }
        catch (...)
        {
            // Nothing more can be reported.
        }
    }
}

void FilePlaybackSourceProviderInstance::SubmitBlankFrame(std::uint32_t width, std::uint32_t height,
                                                          const OrvexRuntimeMediaTime& time,
                                                          const OrvexRuntimeMediaTime& duration)
{
    // Without a sink there is no picture to clear.
    Runtime::Av::IRuntimeVideoSink* sink = VideoSink();
    if (sink == nullptr)
    {
        return;
    }
    // No pixels: the sink clears the source's picture at the last size.
    FfmpegDecodedVideoFrame blank;
    blank.width = width;
    blank.height = height;
    // Four bytes per pixel without padding, to match the BGRA format: 7680 for a width of 1920.
    blank.stride = 4 * width;
    blank.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
    blank.colorSpace = static_cast<OrvexRuntimeColorSpace>(3);
    blank.colorRange = static_cast<OrvexRuntimeColorRange>(2);
    blank.transferFunction = static_cast<OrvexRuntimeTransferFunction>(1);
    blank.frameFlags = kBlankFrameFlags;
    blank.presentationTime = time;
    blank.duration = duration;
    OrvexRuntimeQueueAdmission admission = ORVEX_RUNTIME_QUEUE_INVALID;
    // The sequence number comes from the counter that video frames and audio blocks also use, so
    // the blank frame sorts after what was already sent. The admission is not looked at, as
    // playback is over either way.
    SubmitDecodedVideoFrame(*sink, sourceId_, providerKey_, blank, nextFrameSequence_.fetch_add(1), admission);
}

// The common end of forward and reverse playback: clears the picture if asked to, then marks the
// worker as not running and updates the health.
void FilePlaybackSourceProviderInstance::FinishPlayback(std::uint32_t lastWidth, std::uint32_t lastHeight,
                                                        const OrvexRuntimeMediaTime& lastTime,
                                                        const OrvexRuntimeMediaTime& lastDuration,
                                                        std::wstring_view endedSuffix)
{
    bool showNothing = false;
    {
        std::lock_guard lock(mutex_);
        // The setting is copied so that the lock is free again before SubmitBlankFrame, which
        // reaches mutex_ through VideoSink.
        showNothing = settings_.showNothingWhenPlaybackEnds;
    }
    // A width or height of 0 means no frame was presented, so there is nothing to clear. A
    // requested stop leaves the last picture alone.
    if (!IsAudioPlaybackSource() && !stopRequested_ && showNothing && lastWidth != 0 && lastHeight != 0)
    {
        SubmitBlankFrame(lastWidth, lastHeight, lastTime, lastDuration);
    }
    std::lock_guard lock(mutex_);
    Observation observation(*this, false);
    // Cleared even for a destroyed instance, before the early return below.
    running_ = false;
    paused_ = false;
    if (destroyed_)
    {
        return;
    }
    // Only a live source moves on. A failure recorded earlier keeps its state instead of being
    // covered by "ended".
    if (health_.state == SourceProviderHealthState::Live)
    {
        providerState_ = 6;
        if (showing_)
        {
            SetHealthLocked(SourceProviderHealthState::Visible, StatusMessage(endedSuffix));
        }
        else
        {
            SetHealthLocked(SourceProviderHealthState::Ready, StatusMessage(L" ready."));
        }
        // Ended means that the media ran out while showing. After a stop, or when not showing, the
        // source is merely ready to play again.
        idlePlaybackState_ =
            showing_ && !stopRequested_ ? Runtime::Providers::kPlaybackEnded : Runtime::Providers::kPlaybackReady;
    }
}

// Sets up FFmpeg and probes the media, then plays either backwards in windows or forwards against
// the clock. Failures go to MarkFailure and return without FinishPlayback, so that the failed
// state stays.
void FilePlaybackSourceProviderInstance::RunPlayback()
{
    FilePlaybackSourceSettings settings;
    std::filesystem::path toolsRoot;
    {
        std::lock_guard lock(mutex_);
        Observation observation(*this, false);
        // Playback works from this copy, so a settings change does not reach a run in progress.
        // The loop switch and the pause state are read live instead.
        settings = settings_;
        toolsRoot = ffmpegToolsRoot_;
    }
    FfmpegInputOpenOptions openOptions;
    if (MediaResult built = BuildInputOpenOptions(settings, nullptr, openOptions); built.Failed())
    {
        MarkFailure(FromMediaResult(built));
        return;
    }
    // Lets a stop request break into blocking FFmpeg input calls, which the worker's own checks
    // cannot do.
    openOptions.shouldInterrupt = [this] { return stopRequested_.load(); };
    openOptions.timeoutMilliseconds = kIoTimeoutMilliseconds;
    FfmpegRuntime runtime(toolsRoot);
    if (MediaResult loaded = runtime.Load(); loaded.Failed())
    {
        MarkFailure(FromMediaResult(loaded));
        return;
    }
    const bool audioSource = IsAudioPlaybackSource();
    PlaybackMetadata metadata;
    if (SourceProviderResult probed = ProbePlaybackMetadata(settings, toolsRoot, openOptions, audioSource, metadata);
        probed.Failed())
    {
        MarkFailure(probed);
        return;
    }
    // Published before the first frame; SeekPlaybackToSeconds, for one, refuses a local source
    // with no known duration.
    PublishPlaybackMetadata(metadata);
    if (stopRequested_)
    {
        return;
    }

    // Both marks are needed. The switch alone does not limit playback.
    const bool marked = settings.isPlayOnlyMarkedArea && settings.hasMarkIn && settings.hasMarkOut;
    const double rangeStart = marked ? settings.markInSeconds : 0.0;
    const std::filesystem::path locator = ResolvePlaybackInputLocator(settings);
    const double speed = settings.speedPercent;

    FfmpegVideoDecodeOptions videoOptions;
    videoOptions.inputOptions = openOptions;
    videoOptions.colorRangeOverride = PlaybackColorRangeOverride(settings);

    std::uint32_t lastWidth = 0;
    std::uint32_t lastHeight = 0;
    OrvexRuntimeMediaTime lastTime = NanosecondMediaTime(0);
    OrvexRuntimeMediaTime lastDuration = NanosecondMediaTime(0);

    // Presents one decoded frame (already timed for output) and records it.
    const auto presentFrame =
        [&](FfmpegDecodedVideoFrame& frame, const OrvexRuntimeMediaTime decodedTime, bool startOfRange)
    {
        // The decoded frame is not used after this: its pixels move into the copy.
        FfmpegDecodedVideoFrame copy = PrepareVideoFrameForPresentation(std::move(frame), settings);
        if (startOfRange)
        {
            copy.frameFlags |= kStartOfRangeFlag;
        }
        // Kept for FinishPlayback, whose blank frame needs the size and timing of the last
        // picture.
        lastWidth = copy.width;
        lastHeight = copy.height;
        lastTime = copy.presentationTime;
        lastDuration = copy.duration;
        if (Runtime::Av::IRuntimeVideoSink* sink = VideoSink())
        {
            OrvexRuntimeQueueAdmission admission = ORVEX_RUNTIME_QUEUE_INVALID;
            SubmitDecodedVideoFrame(*sink, sourceId_, providerKey_, copy, nextFrameSequence_.fetch_add(1), admission);
        }
        // The decoded time is passed separately and by value, because `frame` has been moved from
        // and its own time may carry a loop offset. On the second lap of a 10 s clip, the frame at
        // 3 s goes out as 13 s but is recorded as 3.
        RecordPublishedTime(decodedTime);
    };

    if (settings.playReverse)
    {
        if (audioSource)
        {
            MarkFailure(
                Localized(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.PlaybackSourceProviders.ab0227bbc550"));
            return;
        }
        double startPosition = 0.0;
        bool hasStart = false;
        {
            std::lock_guard lock(mutex_);
            Observation observation(*this, false);
            startPosition = startPositionSeconds_;
            hasStart = hasStartPosition_;
        }
        // Reverse playback starts at the end, so that end must be known: with no marked area and a
        // duration of 0, the range test below fails.
        const double rangeEnd = marked ? settings.markOutSeconds : metadata.durationSeconds;
        if (!std::isfinite(rangeStart) || !std::isfinite(rangeEnd) || rangeStart >= rangeEnd)
        {
            MarkFailure(Localized(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.9f91cf922cd9ee6d"));
            return;
        }
        bool firstRun = true;
        while (true)
        {
            // The first lap starts from a requested position, limited to the range; later laps
            // start from the end.
            double position = firstRun && hasStart ? std::clamp(startPosition, rangeStart, rangeEnd) : rangeEnd;
            firstRun = false;
            // The cursor is opened anew for each lap, so the decode target is asked for again too.
            videoOptions.gpuContext = DecodeTarget();
            FfmpegVideoDecodeCursorOpenResult opened = runtime.OpenVideoDecodeCursor(locator, videoOptions);
            if (opened.result.Failed() || opened.cursor == nullptr)
            {
                MarkFailure(FromMediaResult(opened.result));
                return;
            }
            FfmpegVideoDecodeCursor& cursor = *opened.cursor;
            std::vector<FfmpegDecodedVideoFrame> window;
            // `position` is the upper edge of what is still to be shown and moves down to the
            // range start. The microsecond stops the loop from chasing a rounding remainder.
            while (!stopRequested_ && position > rangeStart + 1e-6)
            {
                // The exchange takes the seek and clears it in one step, so it is applied once and
                // a later one is not lost.
                if (const double seek = pendingSeekSeconds_.exchange(-1.0); seek >= 0.0)
                {
                    position = std::clamp(seek, rangeStart, rangeEnd);
                }
                if (!WaitWhilePaused(nullptr))
                {
                    // The seek stays pending, and the top of the loop picks it up. Other causes
                    // end the lap.
                    if (pendingSeekSeconds_.load() >= 0.0 && !stopRequested_)
                    {
                        continue;
                    }
                    break;
                }
                // Decoding runs forwards, so the stretch before `position` is decoded whole and
                // then shown from back to front. It covers 2 s or what is left of the range.
                double length = std::min(position - rangeStart, 2.0);
                // Just below `position`, so the frame at that edge, which the previous window
                // already showed, is not repeated.
                const double windowEnd = position - 1e-6;
                bool complete = false;
                double seekTarget = rangeStart;
                for (int attempt = 0; attempt < kReverseAttempts && !complete; ++attempt)
                {
                    window.clear();
                    std::uint64_t bytes = 0;
                    seekTarget = std::max(position - length, rangeStart);
                    if (MediaResult sought = cursor.SeekToSeconds(seekTarget); sought.Failed())
                    {
                        if (stopRequested_)
                        {
                            // On a stop, `complete` serves to leave both loops without the
                            // overflow failure; the stop test after them ends the lap.
                            complete = true;
                            break;
                        }
                        MarkFailure(FromMediaResult(sought));
                        return;
                    }
                    bool overflow = false;
                    while (!complete && !overflow)
                    {
                        if (stopRequested_)
                        {
                            complete = true;
                            break;
                        }
                        FfmpegVideoCursorRead read = cursor.ReadNextFrame();
                        if (read.result.Failed())
                        {
                            if (stopRequested_)
                            {
                                complete = true;
                                break;
                            }
                            MarkFailure(FromMediaResult(read.result));
                            return;
                        }
                        if (read.endOfStream)
                        {
                            complete = true;
                            break;
                        }
                        const std::optional<std::int64_t> ns = MediaTimeNanoseconds(read.frame.presentationTime);
                        if (!ns)
                        {
                            continue;
                        }
                        const double t = Seconds(*ns);
                        // Frames ahead of the wanted start are decoded but not kept.
                        if (t < seekTarget - 1e-6)
                        {
                            continue;
                        }
                        // The first frame at or past the upper edge shows that the window has been
                        // read completely.
                        if (t >= windowEnd)
                        {
                            complete = true;
                            break;
                        }
                        const std::uint64_t frameBytes = DecodedVideoPixelByteCount(read.frame);
                        // An empty window takes its first frame whatever the size, so one very
                        // large picture cannot block playback.
                        if (window.empty() ||
                            (window.size() < kReverseWindowFrames && bytes + frameBytes <= kReverseWindowBytes))
                        {
                            bytes += frameBytes;
                            window.push_back(std::move(read.frame));
                        }
                        else
                        {
                            // What was collected is the far end of the stretch, while the frames
                            // next to `position` are due first. The window is therefore dropped
                            // and read again with a shorter reach.
                            window.clear();
                            overflow = true;
                        }
                    }
                    if (overflow)
                    {
                        // With the 16-frame example and 30 frames per second, 2 s (60 frames) and
                        // 1 s (30) overflow, and 0.5 s (15) fits.
                        length /= 2.0;
                    }
                }
                if (!complete)
                {
                    MarkFailure(Localized(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.387055111e556ae7"));
                    return;
                }
                if (stopRequested_)
                {
                    break;
                }
                if (window.empty())
                {
                    // No frame lies in this stretch, so step over it and look further back.
                    position = std::max(position - length, rangeStart);
                    continue;
                }
                double earliest = position;
                for (const FfmpegDecodedVideoFrame& frame : window)
                {
                    if (const std::optional<std::int64_t> ns = MediaTimeNanoseconds(frame.presentationTime))
                    {
                        earliest = std::min(earliest, Seconds(*ns));
                    }
                }
                for (auto it = window.rbegin(); it != window.rend(); ++it)
                {
                    // Tested before each frame so that a pause takes effect inside a window. A
                    // seek or a stop abandons the rest.
                    if (!WaitWhilePaused(nullptr))
                    {
                        break;
                    }
                    if (VideoSink() != nullptr)
                    {
                        RecordVideoFrameMetadata(it->width, it->height);
                        presentFrame(*it, it->presentationTime, false);
                    }
                }
                window.clear();
                if (pendingSeekSeconds_.load() >= 0.0)
                {
                    // The frames left over belong to the old position; the loop top moves to the
                    // new one.
                    continue;
                }
                // Without a frame below the edge, `position` would not move and the same window
                // would be read endlessly.
                if (earliest >= windowEnd)
                {
                    break;
                }
                // The next window ends at the earliest frame shown. If 8 to 10 s began with a
                // frame at 8.0, the next covers 6 to 8 and leaves that frame out.
                position = std::max(earliest, rangeStart);
            }
            cursor.Close();
            bool loop = false;
            {
                std::lock_guard lock(mutex_);
                // Read at the end of the lap, so switching the loop on or off while playing takes
                // effect here.
                loop = loopEnabled_;
            }
            if (stopRequested_ || !loop)
            {
                FinishPlayback(lastWidth, lastHeight, lastTime, lastDuration, L" reverse playback ended.");
                return;
            }
        }
    }

    // Forward playback.
    std::unique_ptr<FfmpegVideoDecodeCursor> video;
    // Video and audio have a cursor each on the same input, so both must be sought when the
    // position changes.
    std::unique_ptr<FfmpegAudioDecodeCursor> audio;
    if (!audioSource)
    {
        videoOptions.gpuContext = DecodeTarget();
        FfmpegVideoDecodeCursorOpenResult opened = runtime.OpenVideoDecodeCursor(locator, videoOptions);
        if (opened.result.Failed() || opened.cursor == nullptr)
        {
            MarkFailure(FromMediaResult(opened.result));
            return;
        }
        video = std::move(opened.cursor);
    }
    // Decided once for the run: a sink that appears later does not start audio decoding.
    if (metadata.hasAudio && AudioSink() != nullptr)
    {
        FfmpegAudioDecodeCursorOpenResult opened = runtime.OpenAudioDecodeCursor(locator, openOptions);
        if (opened.result.Failed() || opened.cursor == nullptr)
        {
            MarkFailure(FromMediaResult(opened.result));
            return;
        }
        audio = std::move(opened.cursor);
    }
    // A video source plays on without sound, but an audio source without a sink or an audio stream
    // has nothing to do.
    if (audioSource && audio == nullptr)
    {
        MarkFailure(
            ProviderFailure(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"Audio source provider requires an audio sink."));
        return;
    }

    double requested = 0.0;
    bool atStart = false;
    {
        std::lock_guard lock(mutex_);
        requested = startPositionSeconds_;
        // Tells whether this is a plain start from the beginning of the range, which is the case
        // where audio may fade in. A start position set by a seek rules it out.
        atStart = hasStartPosition_ ? false : rangeStart + 1e-6 >= requested;
    }
    PlaybackClock clock;
    // Added to media times so that output times keep rising across laps, while the media starts
    // over.
    double loopOffset = 0.0;
    double lastMediaEnd = 0.0;
    bool firstPass = true;
    bool seekHappened = false;
    // The end of the probed range, for the audio position.
    double positionRangeEnd = metadata.durationSeconds;
    if (marked)
    {
        // The audio ends at whichever comes first: for a mark at 20 s, a duration of 15 gives 15.
        // An unknown duration of 0 leaves the mark.
        positionRangeEnd = metadata.durationSeconds > 0.0 && metadata.durationSeconds < settings.markOutSeconds
                               ? metadata.durationSeconds
                               : settings.markOutSeconds;
    }

    bool failed = false;
    // Records the failure and sets the flag that the nested loops test to unwind.
    const auto fail = [&](SourceProviderResult result)
    {
        MarkFailure(result);
        failed = true;
    };

    // One round is one pass: from the start position, from a seek target or from the range start
    // when looping.
    while (!stopRequested_ && !failed)
    {
        if (const double seek = pendingSeekSeconds_.exchange(-1.0); seek >= 0.0)
        {
            // The old clock ties real time to the old position. Once reset, it starts again from
            // the first item after the seek.
            ResetPlaybackClock(clock);
            {
                std::lock_guard lock(mutex_);
                Observation observation(*this, false);
                presentFrameWhilePaused_ = !audioSource;
                hasPublishedTime_ = false;
            }
            firstPass = true;
            // Output times go back to plain media times after a seek, so the laps already played
            // no longer count.
            loopOffset = 0.0;
            atStart = false;
            lastMediaEnd = 0.0;
            requested = seek;
            seekHappened = true;
        }
        // With marks at 10 and 20, a request of 0 starts at 10 and a request of 12 starts at 12;
        // later passes start at 10. Without marks they start at 0.
        const double passStart =
            marked ? (firstPass ? std::max(requested, settings.markInSeconds) : settings.markInSeconds)
                   : (firstPass ? requested : 0.0);
        bool fromRangeStart = passStart <= rangeStart + 1e-6;
        // Newly opened cursors already stand at the beginning, so only a first pass from 0 without
        // a seek can skip this.
        if (!(firstPass && !seekHappened && passStart <= 1e-6))
        {
            if (video)
            {
                if (MediaResult sought = video->SeekToSeconds(passStart); sought.Failed())
                {
                    fail(FromMediaResult(sought));
                    break;
                }
            }
            if (audio)
            {
                if (MediaResult sought = audio->SeekToSeconds(passStart); sought.Failed())
                {
                    fail(FromMediaResult(sought));
                    break;
                }
            }
        }
        bool videoDone = video == nullptr || audioSource;
        bool audioDone = audio == nullptr;
        // 0.1 s of real time expressed in media seconds: 0.1 at normal speed, 0.2 at 200 percent,
        // where 0.2 s of media pass in that time.
        const double audioLead = audio ? speed * 0.1 / 100.0 : 0.0;
        const bool freshStart = firstPass && atStart;
        std::optional<FfmpegDecodedVideoFrame> pendingVideo;
        double pendingVideoSeconds = 0.0;
        std::optional<FfmpegDecodedAudioBlock> pendingAudio;
        double pendingAudioSeconds = 0.0;
        // Audio sources are timed by counting samples from here rather than by the times in the
        // media.
        std::int64_t runningAudioNanoseconds = std::llround(passStart * 1e9);
        bool passEnded = false;

        while (!passEnded && !failed)
        {
            // Reading.
            while (!pendingVideo && !pendingAudio && !passEnded && !failed)
            {
                // A pass ends when both streams have run out, so the longer one is played to its
                // end.
                if (stopRequested_ || (videoDone && audioDone))
                {
                    passEnded = true;
                    break;
                }
                while (!pendingVideo && !videoDone)
                {
                    // Waiting before the read keeps a paused source from decoding ahead, and the
                    // clock is passed so that the hold is not counted as played time.
                    if (stopRequested_ || !WaitWhilePaused(&clock))
                    {
                        passEnded = true;
                        break;
                    }
                    FfmpegVideoCursorRead read = video->ReadNextFrame();
                    if (read.result.Failed())
                    {
                        if (!stopRequested_)
                        {
                            fail(FromMediaResult(read.result));
                        }
                        passEnded = true;
                        break;
                    }
                    if (read.endOfStream)
                    {
                        videoDone = true;
                        break;
                    }
                    const std::optional<std::int64_t> ns = MediaTimeNanoseconds(read.frame.presentationTime);
                    // Forward playback cannot schedule a frame without a time, so it fails here;
                    // reverse playback skips such a frame.
                    if (!ns)
                    {
                        fail(Localized(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.79f13738e49a847f"));
                        break;
                    }
                    const double t = Seconds(*ns);
                    // The decoder may resume before the wanted position; frames from before it are
                    // decoded and dropped.
                    if (passStart > t + 1e-6)
                    {
                        continue;
                    }
                    // The end mark is exclusive: with a mark at 20 s, a frame at exactly 20 is not
                    // shown.
                    if (marked && t >= settings.markOutSeconds)
                    {
                        videoDone = true;
                        break;
                    }
                    pendingVideoSeconds = t;
                    pendingVideo = std::move(read.frame);
                }
                if (passEnded || failed)
                {
                    break;
                }
                while (!pendingAudio && !audioDone)
                {
                    FfmpegAudioCursorRead read = audio->ReadNextBlock();
                    if (read.result.Failed())
                    {
                        if (!stopRequested_)
                        {
                            fail(FromMediaResult(read.result));
                        }
                        passEnded = true;
                        break;
                    }
                    if (read.endOfStream)
                    {
                        audioDone = true;
                        break;
                    }
                    FfmpegDecodedAudioBlock& block = read.block;
                    if (audioSource)
                    {
                        // The block gets the running time, which makes the sequence continuous
                        // whatever times the media holds. 1024 frames at 48000 Hz then advance it
                        // by 21'333'333 ns.
                        block.presentationTime = NanosecondMediaTime(runningAudioNanoseconds);
                        if (block.frameCount != 0 && block.format.sampleRate != 0)
                        {
                            const long double advance = std::llroundl(static_cast<long double>(block.frameCount) *
                                                                      1e9L / block.format.sampleRate);
                            // Added in long double and clamped, so that a very long run cannot
                            // overflow the counter.
                            const long double next = static_cast<long double>(runningAudioNanoseconds) + advance;
                            runningAudioNanoseconds =
                                next >= static_cast<long double>(std::numeric_limits<std::int64_t>::max())
                                    ? std::numeric_limits<std::int64_t>::max()
                                    : static_cast<std::int64_t>(next);
                        }
                    }
                    const std::optional<std::int64_t> ns = MediaTimeNanoseconds(block.presentationTime);
                    if (!ns)
                    {
                        fail(Localized(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.3bfd0a60ffebc29e"));
                        break;
                    }
                    const double s = Seconds(*ns);
                    if (marked && s >= settings.markOutSeconds)
                    {
                        audioDone = true;
                        break;
                    }
                    // The rate is divided by later, and the samples must really cover the stated
                    // frames: 1024 frames of 2 channels need at least 2048 samples.
                    if (block.format.sampleRate == 0 || block.format.channelCount == 0 ||
                        block.samples.size() < block.frameCount * block.format.channelCount)
                    {
                        fail(Localized(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.bc917a2c011624be"));
                        break;
                    }
                    // Cuts the parts outside the pass; when nothing remains, the next block is
                    // read.
                    if (!TrimAudioBlockToRange(block, s, passStart,
                                               marked ? std::optional<double>(settings.markOutSeconds) : std::nullopt))
                    {
                        continue;
                    }
                    // Trimming can move the start of the block, so its time is read again for
                    // scheduling.
                    const std::optional<std::int64_t> trimmed = MediaTimeNanoseconds(block.presentationTime);
                    pendingAudioSeconds = trimmed ? Seconds(*trimmed) : s;
                    pendingAudio = std::move(block);
                }
                if (passEnded || failed)
                {
                    break;
                }
            }
            if (passEnded || failed)
            {
                break;
            }

            // Scheduling.
            if (!clock.started)
            {
                // The clock starts at the earlier of the waiting items, so neither is late from
                // the outset. Later laps keep the running clock, which loopOffset continues.
                double anchor = pendingVideoSeconds;
                if (!pendingVideo)
                {
                    anchor = pendingAudioSeconds;
                }
                else if (pendingAudio)
                {
                    anchor = std::min(pendingAudioSeconds, pendingVideoSeconds);
                }
                StartPlaybackClock(clock, anchor + loopOffset, MonotonicNanoseconds() + (audio ? kAudioClockDelay : 0));
            }
            bool pausedWithFrame = false;
            {
                std::lock_guard lock(mutex_);
                // Paused, but one picture is still owed, as after a seek.
                pausedWithFrame = paused_ && presentFrameWhilePaused_;
            }
            if (pausedWithFrame && !pendingVideo)
            {
                // The sound is not wanted while paused, so it is dropped and reading goes on until
                // a picture turns up, or the pass ends if the video has run out.
                if (videoDone)
                {
                    break;
                }
                pendingAudio.reset();
                continue;
            }
            bool audioFirst = false;
            if (!pendingVideo)
            {
                audioFirst = true;
            }
            else if (!pendingAudio || pausedWithFrame)
            {
                audioFirst = false;
            }
            else
            {
                // Sound goes first when its time less the lead is not later than the picture. At
                // normal speed, with video at 1.00 and audio at 1.05, 1.00 is past 0.95, so the
                // audio is sent.
                audioFirst = pendingVideoSeconds >= pendingAudioSeconds - audioLead;
            }
            const double target = (audioFirst ? pendingAudioSeconds - audioLead : pendingVideoSeconds) + loopOffset;
            // A stop or a seek leaves the pass here with the item unsent; the outer loop then
            // takes the seek.
            if (!WaitForPlaybackClock(clock, target, speed))
            {
                break;
            }
            if (audioFirst)
            {
                FfmpegDecodedAudioBlock block = std::move(*pendingAudio);
                pendingAudio.reset();
                Runtime::Av::IRuntimeAudioSink* sink = AudioSink();
                // The sink was removed during playback: the block is dropped and playback carries
                // on.
                if (sink == nullptr)
                {
                    continue;
                }
                // The time, the position and the length in media seconds are taken before the
                // offset and the speed change alter the block.
                const OrvexRuntimeMediaTime decodedTime = block.presentationTime;
                const double s = pendingAudioSeconds;
                const double blockSeconds = static_cast<double>(block.frameCount) / block.format.sampleRate;
                AddLoopOffset(block.presentationTime, loopOffset);
                ApplyPlaybackSpeedToAudio(block, speed);
                if (clock.discontinuityPending)
                {
                    // Set on each block until one is admitted, so the mark is not lost with a
                    // block that the sink turns away.
                    block.presentationTime.flags |= ORVEX_RUNTIME_MEDIA_TIME_FLAG_DISCONTINUITY;
                }
                Runtime::Av::AudioPlaybackPosition position;
                // Positions are given in playing time, not media time: 30 s into the range at 200
                // percent is 15 s.
                position.first = std::max(s - rangeStart, 0.0) * 100.0 / speed;
                position.second = std::max(positionRangeEnd - rangeStart, 0.0) * 100.0 / speed;
                position.fadeInAllowed = freshStart;
                bool loop = false;
                {
                    std::lock_guard lock(mutex_);
                    loop = loopEnabled_;
                }
                // A fade-out needs a known end and must not occur where the next lap follows on
                // directly.
                position.fadeOutAllowed = rangeStart < positionRangeEnd && !loop;
                OrvexRuntimeQueueAdmission admission = ORVEX_RUNTIME_QUEUE_INVALID;
                SubmitAudioBlock(*sink, block, nextFrameSequence_.fetch_add(1),
                                 AudioWindowFrames(block.format.sampleRate), admission, &position);
                lastMediaEnd = std::max(loopOffset + s + blockSeconds, lastMediaEnd);
                if (admission == ORVEX_RUNTIME_QUEUE_ADMITTED)
                {
                    // A full queue drops this block and playback goes on. Other refusals count as
                    // a failure, unless a stop was requested meanwhile.
                    clock.discontinuityPending = false;
                }
                else if (admission != ORVEX_RUNTIME_QUEUE_FULL)
                {
                    if (stopRequested_)
                    {
                        break;
                    }
                    fail(Localized(ORVEX_RUNTIME_STATUS_FAILED, L"native.27b95c0b9ea69289"));
                    break;
                }
                // While there is video, its frames set the reported position. Audio takes over for
                // audio sources and once the video has ended.
                if (audioSource || videoDone)
                {
                    RecordPublishedTime(decodedTime);
                }
            }
            else
            {
                FfmpegDecodedVideoFrame frame = std::move(*pendingVideo);
                pendingVideo.reset();
                RecordVideoFrameMetadata(frame.width, frame.height);
                const OrvexRuntimeMediaTime decodedTime = frame.presentationTime;
                const double t = pendingVideoSeconds;
                const std::optional<std::int64_t> durationNs = MediaTimeNanoseconds(frame.duration);
                double d = durationNs ? Seconds(*durationNs) : 0.0;
                if (marked && settings.markOutSeconds < t + d)
                {
                    // The frame may not last beyond the end mark: at 19.98 s with 0.04 s and a
                    // mark at 20, 0.02 s remain.
                    d = settings.markOutSeconds - t;
                    frame.duration = NanosecondMediaTime(std::llround(d * 1e9));
                }
                AddLoopOffset(frame.presentationTime, loopOffset);
                if (seekHappened)
                {
                    // Marks the jump for the sink. The flag is cleared below, so just the first
                    // frame after the seek carries it.
                    frame.presentationTime.flags |= ORVEX_RUNTIME_MEDIA_TIME_FLAG_DISCONTINUITY;
                }
                presentFrame(frame, decodedTime, fromRangeStart);
                lastMediaEnd = std::max(loopOffset + t + d, lastMediaEnd);
                fromRangeStart = false;
                seekHappened = false;
            }
        }
        if (failed)
        {
            return;
        }
        bool loop = false;
        {
            std::lock_guard lock(mutex_);
            loop = loopEnabled_;
        }
        if (!stopRequested_ && pendingSeekSeconds_.load() < 0.0 && !loop)
        {
            // The last item has been sent but is still being played, so the end is announced when
            // its time is up. A looping source goes straight on to decode the next lap.
            WaitForPlaybackClock(clock, lastMediaEnd, speed);
        }
        bool continues = false;
        {
            std::lock_guard lock(mutex_);
            Observation observation(*this, false);
            // Read again after the wait, during which the loop may have been switched on or a seek
            // may have arrived.
            continues = loopEnabled_ || pendingSeekSeconds_.load() >= 0.0;
        }
        // For marks at 10 and 20, the first lap ends at 20 and gives 10, so the frame at 10 goes
        // out as 20, right after the lap before. The second lap ends at 30 and gives 20.
        loopOffset = lastMediaEnd - rangeStart;
        firstPass = false;
        if (!continues)
        {
            break;
        }
    }
    if (failed)
    {
        return;
    }
    if (video)
    {
        // The decoders are closed before the end is reported, so the input is no longer in use by
        // then.
        video->Close();
    }
    if (audio)
    {
        audio->Close();
    }
    FinishPlayback(lastWidth, lastHeight, lastTime, lastDuration, L" playback ended.");
}

} // namespace Orvex::Native::Media::Sources::Playback
