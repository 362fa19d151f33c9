/*
 * Checks how a recording is stopped in the background and how a lifecycle gate admits and cancels
 * operations. HeldRecording starts a real session and blocks its frame capture, then hands the
 * session to a PendingOutputStopSession, so a test can look at the stop while it is pending. Begin
 * starts the stop, lifting the hold lets it finish, and Join or the destructor waits for it. The
 * gate test walks one gate through opening, closing and reopening with tokens still held.
 */
#include "runtime/output/OutputCoordinatorLifecycleGate.h"
#include "runtime/output/PendingOutputStopSession.h"
#include "tests/output/MuxSessionHarness.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <future>

namespace
{

using namespace Orvex::Tests::Output::Mux;
using Orvex::Native::Output::Detail::OutputCoordinatorLifecycleGate;

// A running recording whose producer waits in a capture until the test lets it go, so
// its stop cannot finish before then.
struct HeldRecording
{
    // Members are destroyed in reverse order, so stop goes first and ends the session while the
    // harness and the folder it uses still exist. Keep stop last.
    Orvex::Tests::TemporaryFolder folder;
    Harness harness;
    FfmpegMuxSession* session = nullptr;
    std::unique_ptr<PendingOutputStopSession> stop;

    HeldRecording()
    {
        auto owned = std::make_unique<FfmpegMuxSession>(
            StartConfig(RecordingSnapshot(folder.Path() / "held.mkv"), harness, false));
        session = owned.get();
        EXPECT_TRUE(owned->Start().Succeeded());
        // Waiting for five frames makes sure the recording is really running before the capture is
        // held.
        EXPECT_TRUE(WaitFor([&] { return owned->Snapshot().videoFramesSubmitted >= 5; }));
        harness.frames.hold = true;
        // The hold takes effect at the next capture, so wait until one is blocked; otherwise a
        // test could begin its stop while frames still flow.
        EXPECT_TRUE(WaitFor([&] { return harness.frames.waiting.load(); }));
        stop = std::make_unique<PendingOutputStopSession>(L"rec1", std::move(owned));
    }
};

TEST(PendingOutputStop, ReadsStoppingUntilTheSessionHasStoppedAndThenItsFinalState)
{
    HeldRecording held;
    ASSERT_TRUE(held.stop->Begin(30s, 0).Succeeded());
    EXPECT_EQ(held.stop->Snapshot().state, OutputSessionState::Stopping);
    EXPECT_EQ(held.stop->Snapshot().sessionId, L"rec1");
    EXPECT_FALSE(held.stop->Finished());
    // Lift the hold before Join, since the stop cannot finish while the capture waits.
    held.harness.frames.hold = false;
    const OutputSessionSnapshot end = held.stop->Join();
    EXPECT_TRUE(held.stop->Finished());
    EXPECT_EQ(end.state, OutputSessionState::Stopped);
    EXPECT_TRUE(end.errorMessage.empty());
}

TEST(PendingOutputStop, AStopThatTimesOutEndsWithTheUnlimitedStopUnlessItHadACutoff)
{
    for (const bool cutoff : {false, true})
    {
        SCOPED_TRACE(cutoff ? "with a cutoff" : "without a cutoff");
        HeldRecording held;
        // Zero means no cutoff. The other case passes the current time, which has already been
        // reached when the stop runs.
        const std::uint64_t stopAt = cutoff ? static_cast<std::uint64_t>(MonotonicNow()) : 0;
        // A stop that may not wait runs out of time at once, the capture still waiting.
        ASSERT_TRUE(held.stop->Begin(0ms, stopAt).Succeeded());
        // Keep the hold until the session has reported Stopping, so that the capture is still
        // blocked when the stop reaches it. The harness's list of states is read under its lock.
        ASSERT_TRUE(WaitFor(
            [&]
            {
                const std::lock_guard lock(held.harness.observed);
                return std::find(held.harness.states.begin(), held.harness.states.end(),
                                 OutputSessionState::Stopping) != held.harness.states.end();
            }));
        held.harness.frames.hold = false;
        const OutputSessionSnapshot end = held.stop->Join();
        // With a cutoff, running out of time is final and the session ends as Failed with a
        // timeout message. Without one, a stop with no time limit follows, and the recording still
        // ends as Stopped.
        if (cutoff)
        {
            EXPECT_EQ(end.state, OutputSessionState::Failed);
            EXPECT_EQ(end.settledState, OutputSessionState::Failed);
            EXPECT_EQ(end.errorMessage, L"Output did not stop in time.");
            EXPECT_EQ(end.errorMessageId, L"native.daa8abdd4cca4b0a");
        }
        else
        {
            EXPECT_EQ(end.state, OutputSessionState::Stopped);
        }
    }
}

TEST(PendingOutputStop, ADestroyedStopInterruptsTheSessionAndWaitsForIt)
{
    HeldRecording held;
    ASSERT_TRUE(held.stop->Begin(-1ms, 0).Succeeded());
    // The reset below blocks this thread, so another one has to lift the hold. The test passes by
    // returning at all, and the thread is joined before held, which it refers to, goes out of
    // scope.
    std::thread release(
        [&]
        {
            std::this_thread::sleep_for(100ms);
            held.harness.frames.hold = false;
        });
    held.stop.reset();
    release.join();
}

// A new gate starts closed. A token belongs to the run in which it was acquired, so closing
// cancels it for good, while it still counts as active until it is released.
TEST(OutputCoordinatorLifecycleGate, TokensAreAdmittedOnlyWhileOpenAndLearnOfEveryClose)
{
    const auto gate = OutputCoordinatorLifecycleGate::Create();
    EXPECT_FALSE(gate->TryAcquire());
    gate->Open();
    std::optional<OutputCoordinatorLifecycleGate::OperationToken> early = gate->TryAcquire();
    ASSERT_TRUE(early);
    EXPECT_FALSE(early->CancellationRequested());
    const std::function<bool()> cancelled = early->CancellationCallback();
    EXPECT_FALSE(cancelled());
    EXPECT_EQ(gate->ActiveOperations(), 1u);

    // A close waits for the operation in progress.
    EXPECT_FALSE(gate->Close(20ms));
    EXPECT_TRUE(early->CancellationRequested());
    gate->Open();
    // The gate is open again, but the token belongs to the earlier run.
    EXPECT_TRUE(early->CancellationRequested());
    EXPECT_TRUE(cancelled());
    std::optional<OutputCoordinatorLifecycleGate::OperationToken> late = gate->TryAcquire();
    ASSERT_TRUE(late);
    EXPECT_FALSE(late->CancellationRequested());
    // The token from the earlier run counts along with the new one.
    EXPECT_EQ(gate->ActiveOperations(), 2u);

    // The second release must not count again: two active operations become one, not zero. The
    // released token goes on reporting its cancellation.
    early->Release();
    early->Release();
    EXPECT_TRUE(early->CancellationRequested());
    EXPECT_EQ(gate->ActiveOperations(), 1u);
    std::thread finish(
        [&]
        {
            std::this_thread::sleep_for(50ms);
            // Destroying the token releases it, which lets the waiting Close return true.
            late.reset();
        });
    EXPECT_TRUE(gate->Close());
    finish.join();
    EXPECT_EQ(gate->ActiveOperations(), 0u);
    const std::uint64_t generation = gate->Generation();
    // Closing a gate that is already closed succeeds without waiting and does not start a new
    // generation.
    EXPECT_TRUE(gate->Close(0ms));
    EXPECT_EQ(gate->Generation(), generation);
}

// Lack of memory, threads or file handles counts as exhaustion. EAGAIN is what std::thread reports
// when no thread can be started, and it must be recognised in the generic and the system category
// alike. A missing file or a code from the future category does not count.
TEST(PendingOutputStop, ResourceExhaustionIsToldApartFromOtherSystemErrors)
{
    EXPECT_TRUE(IsResourceSystemError(std::make_error_code(std::errc::not_enough_memory)));
    EXPECT_TRUE(IsResourceSystemError(std::error_code(EAGAIN, std::generic_category())));
    EXPECT_TRUE(IsResourceSystemError(std::make_error_code(std::errc::too_many_files_open)));
    EXPECT_TRUE(IsResourceSystemError(std::make_error_code(std::errc::too_many_files_open_in_system)));
    EXPECT_TRUE(IsResourceSystemError(std::error_code(EAGAIN, std::system_category())));
    EXPECT_FALSE(IsResourceSystemError(std::error_code(ENOENT, std::generic_category())));
    EXPECT_FALSE(IsResourceSystemError(std::error_code(ENOENT, std::system_category())));
    EXPECT_FALSE(IsResourceSystemError(std::make_error_code(std::future_errc::broken_promise)));
}

} // namespace
