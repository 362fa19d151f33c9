// A finite recording: one file from the caller's frames and audio, written by the same
// mux session as a live recording, but private to its caller: no table lists it, no
// observer hears of it and admission does not count it.
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/output/OutputCoordinator.h"
#include "runtime/output/OutputSenderCallbacks.h"
#include "runtime/output/OutputText.h"
#include "runtime/output/RecordingFileNames.h"

#include <system_error>

namespace Orvex::Native::Output
{
namespace
{

// Inclusive limit for either side of the picture: 16384 passes ValidDimension, while 0 and 16385
// are refused.
constexpr std::uint32_t MaximumFiniteDimension = 16384;

bool ValidDimension(std::uint32_t value) noexcept
{
    return value >= 1 && value <= MaximumFiniteDimension;
}

// Interleaved 32-bit float, as the mux session's audio inputs take it.
bool AcceptedAudioFormat(const OrvexRuntimeAudioFormatDescriptor& format) noexcept
{
    // The size field has to equal this build's struct size, so a descriptor laid out differently
    // is refused whatever its other fields hold.
    return format.size == sizeof(OrvexRuntimeAudioFormatDescriptor) && format.sampleFormat == 1 &&
           format.sampleRate != 0 && format.channelCount != 0 && format.bytesPerSample == 4;
}

// The snapshot stays at its defaults: a refusal here comes before a mux session exists, so there
// is no session state to report.
OutputFiniteRecordingResult Refused(OutputErrorCode code, std::wstring_view key, const std::wstring& detail = {},
                                    std::uint32_t nativeError = 0)
{
    OutputFiniteRecordingResult refused;
    refused.result = MakeLocalizedOutputResult(code, key, detail, nativeError);
    return refused;
}

} // namespace

// Checks the whole request first, then starts, finishes and destroys one mux session on the
// calling thread, so the caller is blocked for the length of the recording. The config comes by
// value because its frame and audio sources are moved into the session's start settings.
OutputFiniteRecordingResult OutputCoordinator::RunFiniteRecording(OutputFiniteRecordingConfig config)
{
    ReapTerminalSessions();
    // Counts this recording as an active operation, so closing the gate waits for it. The token is
    // declared before the session and therefore outlives it on every return.
    std::optional<Detail::OutputCoordinatorLifecycleGate::OperationToken> token = lifecycleGate_->TryAcquire();
    if (!token)
    {
        return Refused(OutputErrorCode::InvalidState, L"native.OutputCoordinator.0aa3979bd674", config.sessionId);
    }
    const std::function<bool()> shuttingDown = token->CancellationCallback();

    std::filesystem::path ffmpegPath;
    Graphics::GraphicsSession* graphics = nullptr;
    {
        // Held just long enough to check the coordinator and copy what the recording needs. The
        // recording itself runs without mutex_, so other coordinator calls are not blocked by it.
        const std::lock_guard lock(mutex_);
        if (!started_)
        {
            return Refused(OutputErrorCode::InvalidState, L"native.OutputCoordinator.4412456e54c4");
        }
        if (IsBlank(config.sessionId))
        {
            return Refused(OutputErrorCode::InvalidArgument, L"native.531474548cd6e8ce");
        }
        // A failure stored with the dependencies is passed on as it is, since it says why FFmpeg
        // cannot be used; the general Unavailable answer covers the case with no such failure.
        if (!dependencies_.ffmpegAvailable)
        {
            if (dependencies_.ffmpegResult.Failed())
            {
                return {dependencies_.ffmpegResult, {}};
            }
            return Refused(OutputErrorCode::Unavailable, L"native.41ebdea19277dd15", config.sessionId);
        }
        ffmpegPath = dependencies_.ffmpegPath;
        graphics = config_.graphicsSession;
    }

    const std::filesystem::path& target = config.outputPath;
    // A root name alone is not enough: on Windows "C:clip.mp4" has a drive but no root directory
    // and would depend on that drive's current folder, so it is refused, as "clip.mp4" is.
    if (target.empty() || !target.has_root_directory())
    {
        return Refused(OutputErrorCode::InvalidArgument, L"native.f4bbac78ba253997");
    }
    std::error_code error;
    if (const std::filesystem::path folder = target.parent_path(); !folder.empty())
    {
        // The return value is ignored because it is false for a folder that already exists; error
        // alone tells a real failure.
        std::filesystem::create_directories(folder, error);
        if (error)
        {
            return Refused(OutputErrorCode::InvalidArgument, L"native.e42cff25d57d115f", {},
                           static_cast<std::uint32_t>(error.value()));
        }
    }
    if (!config.overwriteIfFileExists)
    {
        // A target that does not exist leaves error clear and gives false, so an error here means
        // the path could not be examined at all.
        const bool exists = std::filesystem::exists(target, error);
        if (error)
        {
            return Refused(OutputErrorCode::InvalidArgument, L"native.7d9eb125183050c9", {},
                           static_cast<std::uint32_t>(error.value()));
        }
        if (exists)
        {
            return Refused(OutputErrorCode::InvalidState, L"native.c9d12bb9b65dbeb2");
        }
    }
    const OutputFiniteVideoFormat& video = config.videoFormat;
    if (!ValidDimension(video.width) || !ValidDimension(video.height))
    {
        return Refused(OutputErrorCode::InvalidArgument, L"native.360809b517053b11");
    }
    // Either zero would leave the rate without a usable value; a fraction such as 30000/1001
    // passes.
    if (video.frameRateNumerator == 0 || video.frameRateDenominator == 0)
    {
        return Refused(OutputErrorCode::InvalidArgument, L"native.97fe60adac7e4ef5");
    }
    if (!config.videoFrameSource)
    {
        return Refused(OutputErrorCode::InvalidState, L"native.10723a50124d77e3");
    }
    // The audio source and format are looked at only when audio is wanted, so a video-only caller
    // may leave both unset.
    if (config.includeAudio && (!config.audioBlockSource || !AcceptedAudioFormat(config.audioFormat)))
    {
        return Refused(OutputErrorCode::InvalidState, L"native.9cd426aeb93a619d");
    }

    // Filled by hand from the request, because a finite recording has no table entry to copy from.
    OutputSessionSnapshot snapshot;
    snapshot.sessionId = config.sessionId;
    snapshot.kind = OutputDestinationKind::Recording;
    snapshot.state = OutputSessionState::Configured;
    snapshot.outputPath = target;
    snapshot.recordingFormat = config.recordingFormat;
    snapshot.muxerFormat = RecordingExtensionFor(config.recordingFormat);
    snapshot.width = video.width;
    snapshot.height = video.height;
    snapshot.frameRateNumerator = video.frameRateNumerator;
    snapshot.frameRateDenominator = video.frameRateDenominator;
    snapshot.renderProfile = config.renderProfile;
    snapshot.recordVideo = true;
    snapshot.recordAudio = config.includeAudio;
    snapshot.audioEnabled = config.includeAudio;
    snapshot.overwriteIfFileExists = config.overwriteIfFileExists;

    // The caller's cancellation first, then the coordinator's shutdown.
    const std::function<bool()> stopRequested = [cancel = config.cancelRequested, shuttingDown]
    { return (cancel && cancel()) || shuttingDown(); };

    FfmpegMuxSessionStartConfig start;
    start.snapshot = std::move(snapshot);
    start.ffmpegRuntimeDirectory = ffmpegPath;
    start.finite = true;
    // The caller hands frames as they are asked for: nothing is gained by waiting for
    // the clock between them.
    start.pacedFinite = false;
    // The source is moved into the callback, so config.videoFrameSource must not be used after
    // this. The session id is copied, as config.sessionId is still needed for the audio label
    // below.
    start.captureVideoFrame = [source = std::move(config.videoFrameSource), stopRequested,
                               id = config.sessionId](std::vector<std::byte>& scratch)
    {
        // Tested before each frame is requested, so the caller's source is not asked for another
        // frame once a stop was seen.
        if (stopRequested())
        {
            OutputVideoFrameCapture refused;
            refused.ownerId = id;
            refused.result = MakeLocalizedOutputResult(OutputErrorCode::Canceled, L"native.daca10248e4f7994", id);
            return refused;
        }
        return source(scratch);
    };
    start.acquireGpuContext = MakeOutputGpuContextSource(graphics);
    // The same test the frame callback uses, so a stop that falls between two frames can be
    // noticed by the session too.
    start.interruptRequested = stopRequested;
    if (config.includeAudio)
    {
        FfmpegMuxAudioInputConfig input;
        input.label = config.sessionId + L":finite-audio";
        input.format = config.audioFormat;
        input.reader = std::move(config.audioBlockSource);
        // Label, format and reader are copied out before the push_back moves input away; in the
        // other order they would be read from a moved-from object.
        start.audioLabel = input.label;
        start.audioFormat = input.format;
        start.primaryAudioReader = input.reader;
        start.audioInputs.push_back(std::move(input));
    }

    OutputFiniteRecordingResult finished;
    auto session = std::make_unique<FfmpegMuxSession>(std::move(start));
    finished.result = session->Start();
    // A failed start skips FinishFinite, so its own error stays the result and is not replaced by
    // a later one.
    if (finished.result.Succeeded())
    {
        finished.result = session->FinishFinite(std::chrono::milliseconds(config.finishTimeoutMs));
    }
    // Taken after failure as well as success, and before the reset, while the session still exists
    // to describe how it ended.
    finished.snapshot = session->Snapshot();
    // Whatever still runs stops here, before the gate token goes.
    session.reset();
    return finished;
}

} // namespace Orvex::Native::Output
