// The worker of an SRT or RIST input: it loads FFmpeg once per run, connects, decodes,
// maps every item onto the local receive clock, waits for its time and hands it to the
// sinks, and reconnects after every interruption until it is asked to stop.
#include "runtime/media/sources/NetworkInputSourceProviderInstance.h"

#include "foundation/text/Paths.h"
#include "runtime/media/ffmpeg/FfmpegInterleavedDecodeCursor.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "runtime/media/ffmpeg/FfmpegRuntimeProbe.h"
#include "runtime/media/ffmpeg/FfmpegVideoConversion.h"
#include "runtime/media/sources/playback/NetworkInputTimeline.h"
#include "runtime/media/sources/playback/PlaybackAudioSubmission.h"
#include "runtime/media/sources/playback/PlaybackInputOpenOptions.h"
#include "runtime/media/sources/playback/PlaybackPresentation.h"

#include <chrono>
#include <cmath>
#include <limits>

namespace Orvex::Native::Media::Sources
{

namespace
{

using Clock = std::chrono::steady_clock;
using Runtime::Providers::SourceProviderHealthState;
using Runtime::Providers::SourceProviderResult;

// The pause applies after a failed open and after a connection that ended, so a source that is
// down is retried at a steady pace, not in a tight loop.
constexpr std::chrono::milliseconds kReconnectDelay{750};
constexpr std::uint32_t kIoTimeoutMilliseconds = 15000;

// Wipes the option values (a RIST secret among them) when the run ends.
struct OptionValuesWipe
{
    // Held by reference, so the wipe acts on the run's own options and not on a copy. The options
    // must outlive this object.
    FfmpegInputOpenOptions& options;
    ~OptionValuesWipe()
    {
        for (FfmpegInputOption& option : options.options)
        {
            Playback::SecureClearText(option.value);
        }
    }
};

} // namespace

// The caller must hold `lock` on mutex_. It is released while sleeping, so other methods can take
// the mutex meanwhile. The loop absorbs spurious wakeups, and a deadline already in the past
// returns at once, with true unless the run is stopping.
bool NetworkInputSourceProviderInstance::WaitUntil(std::unique_lock<std::mutex>& lock, Clock::time_point deadline)
{
    while (!stopRequested_ && !destroyed_)
    {
        if (wakeup_.wait_until(lock, deadline) == std::cv_status::timeout)
        {
            break;
        }
    }
    return !stopRequested_ && !destroyed_;
}

// An exception that left a thread's entry function would end the process, so it is turned into a
// failure here. The inner try is needed because building and recording that failure can throw as
// well.
void NetworkInputSourceProviderInstance::RunNetworkInput() noexcept
{
    try
    {
        RunNetworkInputBody();
    }
    catch (...)
    {
        try
        {
            if (!stopRequested_)
            {
                MarkFailure(Failure(8, L" input could not start."));
            }
        }
        catch (...)
        {
            // Nothing more can be reported.
        }
    }
}

void NetworkInputSourceProviderInstance::RunNetworkInputBody()
{
    PreparedNetworkInput prepared;
    std::filesystem::path toolsRoot;
    {
        // Taken as one snapshot under the lock. Settings prepared later do not reach this run,
        // because it goes on using these copies.
        std::lock_guard lock(mutex_);
        prepared = prepared_;
        toolsRoot = ffmpegToolsRoot_;
    }
    if (toolsRoot.empty())
    {
        MarkFailure(Failure(7, L" input closed before activation."));
        return;
    }
    FfmpegRuntime runtime(toolsRoot);
    if (stopRequested_)
    {
        return;
    }
    if (MediaResult loaded = runtime.Load(); loaded.Failed())
    {
        // A load that fails after a stop was requested is no news to the user, so the run just
        // ends.
        if (!stopRequested_)
        {
            MarkFailure(FromMediaResult(loaded));
        }
        return;
    }
    if (stopRequested_)
    {
        return;
    }
    const FfmpegRuntimeProbe probe = runtime.Probe();
    if (probe.result.Failed())
    {
        MarkFailure(FromMediaResult(probe.result));
        return;
    }
    const bool offered =
        protocol_ == NetworkInputProtocol::Srt ? probe.srtProtocolAvailable : probe.ristProtocolAvailable;
    if (!offered)
    {
        MarkFailure(Failure(8, L" input is unavailable on this installation."));
        return;
    }

    FfmpegInterleavedDecodeOptions options;
    options.inputOptions = prepared.openOptions;
    // Declared after `options`, so it is destroyed before them and still finds the values to wipe,
    // whichever way the function is left.
    OptionValuesWipe wipe{options.inputOptions};
    // Lets a blocking open or read give up once a stop is requested, not only when the timeout
    // passes. It captures this instance, which must therefore outlive the run.
    options.inputOptions.shouldInterrupt = [this] { return stopRequested_.load(); };
    options.inputOptions.timeoutMilliseconds = kIoTimeoutMilliseconds;
    options.colorRangeOverride = FfmpegVideoColorRangeOverride::FromFrame;
    // A factory that throws does not end the run: the lease is left empty and decoding is
    // attempted without it.
    try
    {
        if (decodeTargetFactory_)
        {
            options.gpuContext = decodeTargetFactory_();
        }
    }
    catch (...)
    {
        options.gpuContext = {};
    }
    const std::filesystem::path input = Core::Paths::FromWideText(prepared.inputUrl);

    // Mapped times count in seconds from this point on the steady clock, so wall clock changes do
    // not disturb pacing. The epoch and the timeline both live across reconnects, which keeps
    // later connections on the same time axis.
    const Clock::time_point epoch = Clock::now();
    Playback::NetworkInputTimeline timeline;
    const auto reconnectWait = [&]
    {
        std::unique_lock lock(mutex_);
        return WaitUntil(lock, Clock::now() + kReconnectDelay);
    };

    // One item: map, drop when late, wait for its time, rewrite it and hand it over.
    // False when a wait was cut short by a stop.
    const auto deliver = [&](FfmpegInterleavedCursorRead& read)
    {
        const bool video = read.kind == InterleavedVideo;
        // A reference into the item itself, so the rewrite after the wait changes what the sink
        // receives.
        OrvexRuntimeMediaTime& time = video ? read.video.presentationTime : read.audio.presentationTime;
        const OrvexRuntimeMediaTime& durationTime = video ? read.video.duration : read.audio.duration;
        const std::optional<std::int64_t> inputNanoseconds = Playback::MediaTimeNanoseconds(time);
        const bool inputValid = inputNanoseconds.has_value();
        const std::optional<std::int64_t> durationNanoseconds = Playback::MediaTimeNanoseconds(durationTime, false);
        const double duration = durationNanoseconds ? static_cast<double>(*durationNanoseconds) / 1e9 : 0.0;
        const double arrival = std::chrono::duration<double>(Clock::now() - epoch).count();
        // An item without a usable time is passed as 0 with inputValid false, which tells the
        // timeline that the zero is not a real timestamp.
        const Playback::NetworkInputMapping mapping =
            timeline.Map(video, static_cast<double>(inputNanoseconds.value_or(0)) / 1e9, inputValid, arrival, duration);
        // Only video is dropped for being late; audio goes on to submission. True is returned
        // because a dropped frame must not end the read loop.
        if (video && mapping.late)
        {
            return true;
        }
        // A mapped time of 2.5 seconds becomes epoch plus 2,500,000,000 nanoseconds. If that has
        // passed already, the wait below does not sleep.
        const auto target = epoch + std::chrono::nanoseconds(static_cast<std::int64_t>(mapping.mappedSeconds * 1e9));
        {
            std::unique_lock lock(mutex_);
            if (!WaitUntil(lock, target))
            {
                return false;
            }
        }
        time = Playback::NanosecondMediaTime(std::llround(mapping.mappedSeconds * 1e9),
                                             mapping.discontinuity ? ORVEX_RUNTIME_MEDIA_TIME_FLAG_DISCONTINUITY : 0u);
        if (video)
        {
            Runtime::Av::IRuntimeVideoSink* sink = nullptr;
            {
                std::lock_guard lock(mutex_);
                // A frame without a size keeps the last known dimensions in place.
                if (read.video.width > 0 && read.video.height > 0)
                {
                    videoWidth_ = read.video.width;
                    videoHeight_ = read.video.height;
                }
                // Looked up for every frame, so a change of primary source takes effect on the
                // next one. A source that is not primary keeps decoding and pacing but submits
                // nothing. The sink is called after the lock is released.
                sink = renderContext_.isPrimarySource ? videoSink_ : nullptr;
            }
            if (sink != nullptr)
            {
                OrvexRuntimeQueueAdmission admission = ORVEX_RUNTIME_QUEUE_INVALID;
                // Video and audio draw from the same counter, which is a member and so runs on
                // across reconnects. The admission result is not acted on, so a refused frame is
                // not sent again.
                SubmitDecodedVideoFrame(*sink, sourceId_, providerKey_, read.video, nextFrameSequence_.fetch_add(1),
                                        admission);
            }
        }
        else
        {
            Runtime::Av::IRuntimeAudioSink* sink = nullptr;
            {
                std::lock_guard lock(mutex_);
                sink = renderContext_.isPrimarySource ? audioSink_ : nullptr;
            }
            if (sink != nullptr)
            {
                OrvexRuntimeQueueAdmission admission = ORVEX_RUNTIME_QUEUE_INVALID;
                Playback::SubmitAudioBlock(*sink, read.audio, nextFrameSequence_.fetch_add(1),
                                           Playback::AudioWindowFrames(read.audio.format.sampleRate), admission,
                                           nullptr);
            }
        }
        return true;
    };

    while (!stopRequested_)
    {
        MarkActiveStatus(L" input is connecting.", prepared.displayAddress);
        FfmpegInterleavedDecodeCursorOpenResult open = runtime.OpenInterleavedDecodeCursor(input, options);
        if (open.result.Failed() || open.cursor == nullptr)
        {
            // A stop interrupts the open and makes it fail too; that must not be shown as an input
            // error.
            if (stopRequested_)
            {
                break;
            }
            MarkRecoverableInputError(
                Runtime::Providers::MakeProviderResult(ToRuntimeStatusCode(open.result.code), open.result.message));
            if (!reconnectWait())
            {
                break;
            }
            continue;
        }
        // Unlike a failed connection this is not retried: the run ends with a failure.
        if (!open.hasVideo)
        {
            MarkFailure(Failure(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L" input has no supported video stream."));
            open.cursor->Close();
            break;
        }
        MarkActiveStatus(L" input is receiving media.", prepared.displayAddress);
        // Comes after each successful open and before the connection's first item is mapped, so
        // the timeline can tell a new connection from a continuing one.
        timeline.StartConnection();
        while (!stopRequested_)
        {
            FfmpegInterleavedCursorRead read = open.cursor->ReadNext();
            if (read.result.Failed())
            {
                if (!stopRequested_)
                {
                    MarkRecoverableInputError(FromMediaResult(read.result));
                }
                break;
            }
            if (read.endOfStream)
            {
                // The end of a stream is not the end of the run: it leads to the same pause and
                // reconnect as a read error.
                MarkActiveStatus(L" input stream ended. Waiting for media.", prepared.displayAddress);
                break;
            }
            if (read.kind != InterleavedVideo && read.kind != InterleavedAudio)
            {
                continue;
            }
            if (!deliver(read))
            {
                break;
            }
        }
        // The old input is closed and released before the pause, so it is not held while the next
        // one is opened.
        open.cursor->Close();
        open.cursor.reset();
        if (stopRequested_ || !reconnectWait())
        {
            break;
        }
    }

    std::lock_guard lock(mutex_);
    // Declared after the lock, so it is destroyed first and its work is done while mutex_ is still
    // held.
    Observation observation(*this, false);
    // A failure recorded earlier must stay visible, so the closing status below is written only
    // over a live or warning state.
    const bool keepHealth = destroyed_ || health_.state == SourceProviderHealthState::Failed;
    running_ = false;
    if (!keepHealth &&
        (health_.state == SourceProviderHealthState::Live || health_.state == SourceProviderHealthState::Warning))
    {
        if (showing_)
        {
            SetHealthLocked(SourceProviderHealthState::Visible, L" input source ended.");
        }
        else
        {
            SetHealthLocked(SourceProviderHealthState::Ready, L" input source ready.");
        }
    }
}

} // namespace Orvex::Native::Media::Sources
