/*
 * Runs the process supervisor against a real child: a shell script, written to a temporary folder,
 * whose first argument picks its behaviour. A launch goes through Start, optional writes to
 * standard input, then FinishInputAndWait or Terminate, and Snapshot afterwards tells how the
 * child ended. Refusals are compared by code, message or localization key, so changing those texts
 * breaks these tests. The supervisor is reused after a child ends or a start is refused, which
 * several tests depend on.
 */
#include "runtime/output/FfmpegProcessSupervisor.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

namespace
{

using namespace Orvex::Native::Output;
namespace fs = std::filesystem;

// A stand-in for the packaged executable: its first argument picks what it does.
class StandInFfmpeg
{
public:
    StandInFfmpeg()
    {
        // The file name matters: LaunchChecks shows that the same script under another name is
        // refused.
        path_ = folder_.Path() / "ffmpeg";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement; executing a file still open for writing can fail. The ignore mode uses exec
        // so that sleep replaces the shell and a kill reaches the sleeping process itself.
        std::ofstream(path_) << "#!/bin/sh\n"
                                "case \"$1\" in\n"
                                "  noisy) head -c 300000 /dev/zero | tr '\\000' e >&2; exit 3 ;;\n"
                                "  read) cat > /dev/null; exit 0 ;;\n"
                                "  ignore) exec sleep 60 ;;\n"
                                "  quick) exit 0 ;;\n"
                                "esac\n";
        // A newly written file has no execute permission, and without it the child could not be
        // launched.
        fs::permissions(path_, fs::perms::owner_all);
    }

    const fs::path& Path() const { return path_; }
    const fs::path& Folder() const { return folder_.Path(); }

    // Builds a fresh, valid configuration per call, so a test can spoil one field and know that
    // the refusal comes from it.
    FfmpegProcessLaunchConfig Launch(std::wstring mode) const
    {
        FfmpegProcessLaunchConfig config;
        config.executablePath = path_;
        config.arguments = {std::move(mode)};
        return config;
    }

private:
    Orvex::Tests::TemporaryFolder folder_;
    fs::path path_;
};

TEST(FfmpegProcessSupervisor, StandardErrorKeepsABoundedTailAndTheTotal)
{
    // Declared before the supervisor and therefore destroyed after it, so the script's owner
    // outlives the object that launched it.
    const StandInFfmpeg ffmpeg;
    FfmpegProcessSupervisor supervisor;
    std::uint64_t observed = 0;
    FfmpegProcessLaunchConfig config = ffmpeg.Launch(L"noisy");
    config.standardErrorObserver = [&observed](std::span<const std::uint8_t> chunk) { observed += chunk.size(); };
    ASSERT_TRUE(supervisor.Start(std::move(config)).Succeeded());
    // Success here means that the child was waited for, not that it was content: it exits with 3,
    // which shows only in the snapshot.
    ASSERT_TRUE(supervisor.FinishInputAndWait(60'000).Succeeded());
    const FfmpegProcessSnapshot snapshot = supervisor.Snapshot();
    EXPECT_FALSE(snapshot.running);
    EXPECT_EQ(snapshot.processId, 0);
    EXPECT_EQ(snapshot.exitCode, 3);
    EXPECT_EQ(snapshot.standardErrorBytes, 300'000u);
    // Of the 300,000 bytes written, 131,072 (128 times 1024) are kept; the total above still
    // counts the 168,928 that were let go.
    EXPECT_EQ(snapshot.standardErrorTail, std::string(131'072, 'e'));
    EXPECT_EQ(observed, 300'000u);
}

TEST(FfmpegProcessSupervisor, ARunningChildShowsStillRunningAndRefusesASecondStart)
{
    const StandInFfmpeg ffmpeg;
    FfmpegProcessSupervisor supervisor;
    // The read mode blocks in cat until its input closes, so the child is still alive for the
    // checks that follow.
    ASSERT_TRUE(supervisor.Start(ffmpeg.Launch(L"read")).Succeeded());
    FfmpegProcessSnapshot snapshot = supervisor.Snapshot();
    EXPECT_TRUE(snapshot.running);
    // A running child has no exit code yet and reports 259 instead, so look at the running flag
    // before using this value.
    EXPECT_EQ(snapshot.exitCode, 259);
    EXPECT_GT(snapshot.processId, 0);
    const OutputResult again = supervisor.Start(ffmpeg.Launch(L"read"));
    EXPECT_EQ(again.code, OutputErrorCode::InvalidState);
    EXPECT_EQ(again.message, L"Output process is already running.");
    // A refused second start is recorded as the last result, while the first child keeps running
    // and accepts the write below.
    EXPECT_EQ(supervisor.Snapshot().lastResult.message, L"Output process is already running.");

    const std::uint8_t bytes[] = {1, 2, 3};
    EXPECT_TRUE(supervisor.WriteStandardInput(bytes, sizeof(bytes)).Succeeded());
    // The cancellation outlasts the call: with no write pending, it still makes the next one fail
    // although the child is alive. Finishing works regardless, and cat exits with 0 once its input
    // ends.
    supervisor.CancelPendingInputWrite();
    const OutputResult refused = supervisor.WriteStandardInput(bytes, sizeof(bytes));
    EXPECT_EQ(refused.code, OutputErrorCode::InvalidState);
    EXPECT_EQ(refused.message, L"Output process stopped accepting video frames.");
    EXPECT_EQ(refused.localizationKey, L"native.aec484b1845c6a30");

    ASSERT_TRUE(supervisor.FinishInputAndWait(60'000).Succeeded());
    snapshot = supervisor.Snapshot();
    EXPECT_EQ(snapshot.exitCode, 0);
    EXPECT_EQ(snapshot.processId, 0);
    // A new start clears the cancellation.
    ASSERT_TRUE(supervisor.Start(ffmpeg.Launch(L"read")).Succeeded());
    EXPECT_TRUE(supervisor.WriteStandardInput(bytes, sizeof(bytes)).Succeeded());
    // Ends the child without closing its input first; the snapshot taken right afterwards must
    // already show it gone.
    supervisor.Terminate();
    EXPECT_FALSE(supervisor.Snapshot().running);
}

TEST(FfmpegProcessSupervisor, LaunchChecks)
{
    const StandInFfmpeg ffmpeg;
    FfmpegProcessSupervisor supervisor;
    FfmpegProcessLaunchConfig relative = ffmpeg.Launch(L"quick");
    // A bare name is refused even though it is the expected one, so the path is not looked up
    // elsewhere.
    relative.executablePath = "ffmpeg";
    const OutputResult unavailable = supervisor.Start(std::move(relative));
    EXPECT_EQ(unavailable.code, OutputErrorCode::Unavailable);
    EXPECT_EQ(unavailable.message, L"Output components are unavailable.");

    const fs::path other = ffmpeg.Folder() / "ffprobe";
    // Contents are identical, leaving the file name as the only reason for the refusal.
    fs::copy_file(ffmpeg.Path(), other);
    FfmpegProcessLaunchConfig renamed = ffmpeg.Launch(L"quick");
    renamed.executablePath = other;
    EXPECT_EQ(supervisor.Start(std::move(renamed)).code, OutputErrorCode::Unavailable);

    FfmpegProcessLaunchConfig folder = ffmpeg.Launch(L"quick");
    folder.workingDirectory = ffmpeg.Folder() / "missing";
    const OutputResult badFolder = supervisor.Start(std::move(folder));
    // The message equals the one for a missing executable, so only the code tells a bad working
    // directory apart.
    EXPECT_EQ(badFolder.code, OutputErrorCode::InvalidArgument);
    EXPECT_EQ(badFolder.message, L"Output components are unavailable.");

    FfmpegProcessLaunchConfig empty = ffmpeg.Launch(L"quick");
    empty.arguments.clear();
    EXPECT_EQ(supervisor.Start(std::move(empty)).message, L"Output destination is incomplete.");

    FfmpegProcessLaunchConfig cancelled = ffmpeg.Launch(L"quick");
    // A callback that throws counts as a request to cancel, and the exception does not leave
    // Start.
    cancelled.cancellationRequested = []() -> bool { throw std::runtime_error("gone"); };
    const OutputResult cancel = supervisor.Start(std::move(cancelled));
    EXPECT_EQ(cancel.code, OutputErrorCode::Canceled);
    EXPECT_EQ(cancel.localizationKey, L"native.FfmpegSupervisor.9720ae62c3ed");
    // Unlike the refusal of a second start, a cancelled start leaves the last result alone: it is
    // still the one from the empty arguments.
    EXPECT_EQ(supervisor.Snapshot().lastResult.message, L"Output destination is incomplete.");
}

TEST(FfmpegProcessSupervisor, WritesWithoutAChild)
{
    FfmpegProcessSupervisor supervisor;
    EXPECT_TRUE(supervisor.WriteStandardInput(nullptr, 0).Succeeded());
    const std::uint8_t byte = 0;
    EXPECT_EQ(supervisor.WriteStandardInput(&byte, 1).message, L"Output process is not running.");
    // No child runs here either, yet the message is about the frame: a null pointer with a nonzero
    // size is rejected before the process is looked at.
    EXPECT_EQ(supervisor.WriteStandardInput(nullptr, 1).message, L"Output process received an invalid video frame.");
    EXPECT_TRUE(supervisor.CloseStandardInput().Succeeded());
    EXPECT_TRUE(supervisor.FinishInputAndWait(10).Succeeded());
}

TEST(FfmpegProcessSupervisor, InterruptingEndsAFinishThatWaitsLong)
{
    const StandInFfmpeg ffmpeg;
    FfmpegProcessSupervisor supervisor;
    ASSERT_TRUE(supervisor.Start(ffmpeg.Launch(L"ignore")).Succeeded());
    // The finish blocks its caller, so it runs on another thread while this one interrupts it.
    // Closing the input does not end the child, because sleep never reads it.
    auto finish = std::async(std::launch::async, [&supervisor] { return supervisor.FinishInputAndWait(600'000); });
    EXPECT_EQ(finish.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    supervisor.InterruptPendingFinish();
    ASSERT_EQ(finish.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_TRUE(finish.get().Succeeded());
    // 128 plus the signal number: 9 is SIGKILL, giving 137. The interrupted finish itself still
    // reports success.
    EXPECT_EQ(supervisor.Snapshot().exitCode, 128 + 9);

    ASSERT_TRUE(supervisor.Start(ffmpeg.Launch(L"ignore")).Succeeded());
    // The child sleeps far longer than this limit, and without an interruption the expiry is
    // reported as an error.
    const OutputResult late = supervisor.FinishInputAndWait(50);
    EXPECT_EQ(late.code, OutputErrorCode::TimedOut);
    EXPECT_EQ(late.message, L"Output process did not finalize before the requested timeout.");
}

TEST(FfmpegProcessSupervisor, CommandDisplayQuotesWhatNeedsIt)
{
    // Spaces, quotes and empty arguments bring quoting, inner quotes get a backslash, and a plain
    // word such as -i stays bare.
    EXPECT_EQ(FfmpegCommandDisplay("/opt/my tools/ffmpeg", {L"-i", L"a b", L"", L"say \"hi\""}),
              L"\"/opt/my tools/ffmpeg\" -i \"a b\" \"\" \"say \\\"hi\\\"\"");
}

} // namespace
