/*
 * Rebuilds a media file by running ffmpeg as a child process that copies its streams into a
 * temporary file beside it. The original is only read until the last step, where the finished copy
 * replaces it atomically. Each failure after the launch is attempted removes the temporary file
 * and returns its own result, so the order of launch, wait, check and replace must stay.
 */
#include "runtime/replay/ReplayInterruptedRecordingRepair.h"

#include "foundation/core/ScalarText.h"
#include "foundation/platform/ApplicationFolders.h"
#include "foundation/platform/ProcessIdentity.h"
#include "foundation/text/Paths.h"
#include "runtime/media/payload/MediaPayloadPackages.h"
#include "runtime/output/FfmpegProcessSupervisor.h"

#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace Orvex::Native::Replay
{
namespace
{

constexpr std::int64_t kRepairWaitMilliseconds = 30'000;

// Drops the error so that a failed clean-up can't hide the result being returned; a missing file
// is no error here.
void RemoveQuietly(const std::filesystem::path& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

} // namespace

namespace Detail
{

// For "/rec/seg.mkv" and process 42 the result is "/rec/seg.recovered-42.mkv". Keeping the
// extension lets ffmpeg choose the same container, and keeping the folder lets the later
// replacement stay within one file system. Two repairs of one file inside the same process would
// share this name.
std::filesystem::path ReplayRecoveryTemporaryPath(const std::filesystem::path& mediaPath, std::uint32_t processId)
{
    std::filesystem::path name = mediaPath.stem();
    name += L".recovered-" + Core::ToWide(processId);
    name += mediaPath.extension();
    return mediaPath.parent_path() / name;
}

ReplayResult RecoverInterruptedReplayContainerFile(const std::filesystem::path& mediaPath,
                                                   const std::filesystem::path& ffmpegFolder,
                                                   std::int64_t waitMilliseconds)
{
    if (mediaPath.empty() || ffmpegFolder.empty())
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::Unsupported, L"native.b96cf0c4b62d94c2");
    }
    const std::filesystem::path program = ffmpegFolder / Platform::Media::LockedFfmpegRuntimePackage().ffmpegFileName;
    const std::filesystem::path temporary =
        ReplayRecoveryTemporaryPath(mediaPath, Platform::Foundation::CurrentProcessId());
    // Clears a copy left by an earlier run that had the same process id.
    RemoveQuietly(temporary);

    Output::FfmpegProcessLaunchConfig launch;
    launch.executablePath = program;
    launch.workingDirectory = ffmpegFolder;
    launch.librarySearchDirectories = {ffmpegFolder};
    // Missing timestamps are generated, corrupt packets dropped and decoding errors passed over,
    // since a cut-off file is expected to have damage. "-map 0" takes every stream instead of one
    // per kind, and "make_zero" shifts the timestamps to begin at zero.
    launch.arguments = {L"-nostdin",
                        L"-hide_banner",
                        L"-loglevel",
                        L"error",
                        L"-fflags",
                        L"+genpts+discardcorrupt",
                        L"-err_detect",
                        L"ignore_err",
                        L"-i",
                        Core::Paths::ToWideText(mediaPath),
                        L"-map",
                        L"0",
                        L"-c",
                        L"copy",
                        L"-avoid_negative_ts",
                        L"make_zero",
                        L"-y",
                        Core::Paths::ToWideText(temporary)};

    Output::FfmpegProcessSupervisor supervisor;
    if (const Output::OutputResult started = supervisor.Start(std::move(launch)); started.Failed())
    {
        RemoveQuietly(temporary);
        return MakeLocalizedReplayResult(ReplayErrorCode::Unsupported, L"native.f15d34bc363ddd15", {},
                                         started.nativeError);
    }
    const Output::OutputResult waited = supervisor.FinishInputAndWait(waitMilliseconds);
    // Taken after the wait, so that the exit code belongs to the ended child.
    const Output::FfmpegProcessSnapshot snapshot = supervisor.Snapshot();
    if (waited.Failed() || snapshot.exitCode != 0)
    {
        RemoveQuietly(temporary);
        // A time-out gets its own code, so a caller can tell a slow repair from a failed one.
        const bool timedOut = waited.code == Output::OutputErrorCode::TimedOut;
        return MakeLocalizedReplayResult(timedOut ? ReplayErrorCode::InvalidState : ReplayErrorCode::StorageFailure,
                                         L"native.ecf7c83f67aa8b31", {}, waited.nativeError);
    }

    // An exit code of zero is not enough, because ffmpeg was told to tolerate errors. An absent or
    // empty copy must never replace the original.
    std::error_code error;
    const bool regular = std::filesystem::is_regular_file(temporary, error) && !error;
    const std::uintmax_t size = regular ? std::filesystem::file_size(temporary, error) : 0;
    if (!regular || error || size == 0)
    {
        RemoveQuietly(temporary);
        return MakeLocalizedReplayResult(ReplayErrorCode::StorageFailure, L"native.ReplayBufferSession.89e39389d921");
    }
    if (const Platform::Foundation::OperationResult replaced =
            Platform::Foundation::ReplaceFileAtomically(temporary, mediaPath);
        !replaced.succeeded)
    {
        RemoveQuietly(temporary);
        return MakeLocalizedReplayResult(ReplayErrorCode::StorageFailure, L"native.ReplayBufferSession.0798fc5aef94",
                                         {}, replaced.nativeError);
    }
    return OkReplayResult();
}

} // namespace Detail

ReplayResult RecoverInterruptedReplayContainerFile(const std::filesystem::path& mediaPath,
                                                   const std::filesystem::path& ffmpegFolder)
{
    return Detail::RecoverInterruptedReplayContainerFile(mediaPath, ffmpegFolder, kRepairWaitMilliseconds);
}

} // namespace Orvex::Native::Replay
