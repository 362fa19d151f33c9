// The poster-frame worker: while a video source is shown but keeps its file closed, it
// decodes the one frame that stands for the media (the first at or after the mark-in
// with a marked area) and hands it to the video sink once.
#include "runtime/media/sources/playback/PlaybackSourceProviders.h"

#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "runtime/media/ffmpeg/FfmpegVideoConversion.h"
#include "runtime/media/ffmpeg/FfmpegVideoDecodeCursor.h"
#include "runtime/media/sources/playback/PlaybackInputOpenOptions.h"
#include "runtime/media/sources/playback/PlaybackPresentation.h"

namespace Orvex::Native::Media::Sources::Playback
{

using Runtime::Providers::SourceProviderHealthState;
using Runtime::Providers::SourceProviderResult;

namespace
{

// Set on the presentation copy of the poster, in addition to flags the frame already carries.
constexpr std::uint32_t kStartOfRangeFlag = 0x100;

// Picks the text shown for a failed read. `sized` matters only for codes without a text of their
// own: a failure that still reported a width and height is described as a display problem,
// otherwise as a decoding problem.
std::wstring DecodeFailureMessage(MediaErrorCode code, bool sized)
{
    switch (static_cast<std::uint32_t>(code))
    {
    case 2:
        return L"Video preview decoder could not produce a frame.";
    case 4:
        return L"Video preview could not read video data from the selected file.";
    case 5:
        return L"Video preview decoder could not accept the selected file's video data.";
    case 6:
        return L"Video preview could not use the decoded video format.";
    case 7:
        return L"Video preview frame could not be prepared for display.";
    case 8:
        return L"Video preview could not prepare the decoded video format.";
    case 9:
        return L"Video preview decoder rejected invalid video data in the selected file.";
    case 10:
        return L"Video preview decoder could not initialize the selected file's video data.";
    case 11:
        return L"Video preview hardware decoder could not process the selected file.";
    default:
        return sized ? L"Video preview frame could not be prepared for display."
                     : L"Video preview could not decode the selected file.";
    }
}

} // namespace

// An exception leaving this noexcept function would end the process, so everything is caught and
// turned into a failure state. The inner try is needed because building the message or recording
// the failure can itself throw.
void FilePlaybackSourceProviderInstance::RunPosterWorker() noexcept
{
    try
    {
        RunPosterFrame();
    }
    catch (...)
    {
        try
        {
            MarkFailure(ProviderFailure(ORVEX_RUNTIME_STATUS_FAILED, StatusMessage(L" playback failed.")));
        }
        catch (...)
        {
            // Nothing more can be reported.
        }
    }
}

// Works in three stages: copy the settings under the mutex, probe and decode without it, then take
// it again to publish the outcome. Slow file access therefore does not block other users of the
// mutex, but state may have changed by the last stage and is checked again there.
void FilePlaybackSourceProviderInstance::RunPosterFrame()
{
    FilePlaybackSourceSettings settings;
    std::filesystem::path toolsRoot;
    {
        std::lock_guard lock(mutex_);
        Observation observation(*this, false);
        settings = settings_;
        toolsRoot = ffmpegToolsRoot_;
    }
    SourceProviderResult result = Runtime::Providers::OkProviderResult();
    bool shown = false;
    // Without a video sink nothing is opened; the result stays OK with no poster shown, and the
    // closing stage still runs.
    if (Runtime::Av::IRuntimeVideoSink* sink = VideoSink())
    {
        FfmpegRuntime runtime(toolsRoot);
        FfmpegInputOpenOptions openOptions;
        MediaResult prepared = BuildInputOpenOptions(settings, nullptr, openOptions);
        if (prepared.Succeeded())
        {
            prepared = runtime.Load();
        }
        if (prepared.Failed())
        {
            result = Runtime::Providers::MakeLocalizedProviderResult(ToRuntimeStatusCode(prepared.code),
                                                                     L"native.3a59bf851ed10e56");
        }
        else
        {
            // Reads the stop flag live, so a stop request also reaches the probe and the decoder
            // through the options. The lambda holds `this`, so the options must not outlive the
            // instance.
            openOptions.shouldInterrupt = [this] { return stopRequested_.load(); };
            // Set after BuildInputOpenOptions, so this limit replaces whatever timeout that call
            // may have chosen.
            openOptions.timeoutMilliseconds = 5000;
            PlaybackMetadata metadata;
            // Passing false asks for a video source: media without video fails here, before a
            // decoder is opened.
            result = ProbePlaybackMetadata(settings, toolsRoot, openOptions, false, metadata);
            if (result.Succeeded())
            {
                // Published before the decoder opens, so size and duration are known even if
                // decoding then fails.
                PublishPlaybackMetadata(metadata);
                FfmpegVideoDecodeOptions videoOptions;
                // Copied after the interrupt callback and timeout were set, so decoding obeys
                // both.
                videoOptions.inputOptions = openOptions;
                videoOptions.colorRangeOverride = PlaybackColorRangeOverride(settings);
                videoOptions.gpuContext = DecodeTarget();
                FfmpegVideoDecodeCursorOpenResult opened =
                    runtime.OpenVideoDecodeCursor(ResolvePlaybackInputLocator(settings), videoOptions);
                if (opened.result.Failed())
                {
                    result = Runtime::Providers::MakeLocalizedProviderResult(ToRuntimeStatusCode(opened.result.code),
                                                                             L"native.cdb04111d5fedb96");
                }
                else if (opened.cursor != nullptr)
                {
                    FfmpegVideoDecodeCursor& cursor = *opened.cursor;
                    // The marks count only when both exist and playback is limited to them;
                    // otherwise the first decoded frame is the poster.
                    const bool marked = settings.isPlayOnlyMarkedArea && settings.hasMarkIn && settings.hasMarkOut;
                    bool seekFailed = false;
                    // A mark-in within a microsecond of zero needs no seek, as reading starts at
                    // the beginning anyway.
                    if (marked && settings.markInSeconds > 1e-6)
                    {
                        if (MediaResult sought = cursor.SeekToSeconds(settings.markInSeconds); sought.Failed())
                        {
                            result = Runtime::Providers::MakeLocalizedProviderResult(ToRuntimeStatusCode(sought.code),
                                                                                     L"native.deab3e7a4d39dfe0");
                            seekFailed = true;
                        }
                    }
                    // Only frames ahead of the mark-in lead to another pass; every other outcome
                    // leaves the loop, so at most one frame is submitted.
                    while (!seekFailed && result.Succeeded() && !stopRequested_)
                    {
                        FfmpegVideoCursorRead read = cursor.ReadNextFrame();
                        if (read.result.Failed())
                        {
                            result =
                                ProviderFailure(ToRuntimeStatusCode(read.result.code),
                                                DecodeFailureMessage(read.result.code,
                                                                     read.frame.width != 0 && read.frame.height != 0));
                            break;
                        }
                        // Running out of frames is not a failure: the result stays OK and `shown`
                        // stays false.
                        if (read.endOfStream)
                        {
                            break;
                        }
                        if (marked)
                        {
                            // A frame without a usable time cannot be compared with the marks and
                            // is taken as it is.
                            if (const std::optional<std::int64_t> ns =
                                    MediaTimeNanoseconds(read.frame.presentationTime))
                            {
                                const double t = static_cast<double>(*ns) / 1e9;
                                // Drops frames that the seek left ahead of the mark. With a
                                // mark-in of 2.0 s, a frame at 1.96 s is skipped, while one at
                                // 1.9999995 s passes thanks to the microsecond of tolerance.
                                if (settings.markInSeconds > t + 1e-6)
                                {
                                    continue;
                                }
                                // The mark-out is exclusive: with a mark-out of 4.0 s, a frame at
                                // exactly 4.0 s ends the search without a poster.
                                if (t >= settings.markOutSeconds)
                                {
                                    break;
                                }
                            }
                        }
                        RecordVideoFrameMetadata(read.frame.width, read.frame.height);
                        // Uses the copying overload, so read.frame keeps its original media time
                        // for RecordPublishedTime below. At 200 % speed a frame at 4 s goes to the
                        // sink as 2 s but is recorded as 4 s.
                        FfmpegDecodedVideoFrame copy = PrepareVideoFrameForPresentation(read.frame, settings);
                        copy.frameFlags |= kStartOfRangeFlag;
                        // Starts as invalid, so the poster counts as shown only if the submission
                        // reports it admitted.
                        OrvexRuntimeQueueAdmission admission = ORVEX_RUNTIME_QUEUE_INVALID;
                        SubmitDecodedVideoFrame(*sink, sourceId_, providerKey_, copy, nextFrameSequence_.fetch_add(1),
                                                admission);
                        if (admission == ORVEX_RUNTIME_QUEUE_ADMITTED)
                        {
                            shown = true;
                            RecordPublishedTime(read.frame.presentationTime);
                        }
                        // Leaves even when the sink did not admit the frame; there is no second
                        // attempt in this run.
                        break;
                    }
                    cursor.Close();
                }
            }
        }
    }
    std::lock_guard lock(mutex_);
    Observation observation(*this, false);
    // Cleared ahead of the early returns, so a stopped or failed run is also marked as ended.
    posterWorkerRunning_ = false;
    // After a stop or destruction the outcome is dropped, and a late failure cannot overwrite the
    // newer state.
    if (stopRequested_ || destroyed_)
    {
        return;
    }
    if (result.Failed())
    {
        MarkFailedLocked(result);
        return;
    }
    if (shown)
    {
        posterShown_ = true;
    }
    // Playback may have started, or the source may have been hidden, during decoding; in either
    // case the state is left alone. Otherwise the source becomes ready even without a poster, with
    // a different status text.
    if (showing_ && !running_)
    {
        providerState_ = 2;
        MarkReadySuccessLocked();
        SetHealthLocked(SourceProviderHealthState::Visible,
                        shown ? StatusMessage(L" poster frame ready.") : StatusMessage(L" playback ready."));
    }
}

} // namespace Orvex::Native::Media::Sources::Playback
