/*
 * Moves the recorded area of a browser page through the coordinator while its session is unknown,
 * stored, running or stopped. The area is kept as four crop fractions, so a move rewrites all four
 * while width and height stay the same. The tests read the outcome back from the session table
 * with Entry and from the stored configuration with NextStartProfile, because a move has to reach
 * both.
 */
#include "runtime/output/OutputCoordinator.h"
#include "tests/output/MuxSessionHarness.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using namespace Orvex::Tests::Output::Mux;

// A recording of the built-in browser's page whose area is 0.6 wide and 0.5 high, at
// 0.1 from the left and 0.2 from the top.
OutputSessionSnapshot PageRecording(const fs::path& file)
{
    OutputSessionSnapshot snapshot = RecordingSnapshot(file);
    snapshot.state = OutputSessionState::Configured;
    // Only this kind of feed has an area that moves: the program session below differs by its feed
    // kind and its id, and is refused.
    snapshot.feed.kind = 9;
    // Crops are distances from the page's edges, so the width is 1 - 0.1 - 0.3 = 0.6 and the
    // height 1 - 0.2 - 0.3 = 0.5.
    snapshot.renderProfile.cropLeft = 0.1;
    snapshot.renderProfile.cropRight = 0.3;
    snapshot.renderProfile.cropTop = 0.2;
    snapshot.renderProfile.cropBottom = 0.3;
    return snapshot;
}

// Returns a copy of the session's entry, or a default snapshot when the id is not in the table.
OutputSessionSnapshot Entry(OutputCoordinator& coordinator, const std::wstring& id)
{
    for (const OutputSessionSnapshot& state : coordinator.Snapshot())
    {
        if (state.sessionId == id)
        {
            return state;
        }
    }
    return {};
}

// What the next start takes from the stored configuration: without a graphics session
// the start fails, after it copied the configuration into the table.
OutputRenderProfileConfig NextStartProfile(OutputCoordinator& coordinator, const std::wstring& id)
{
    // The attempt itself changes the session's entry, so the tests make it their last step.
    EXPECT_TRUE(coordinator.StartRecordingSession(id).Failed());
    return Entry(coordinator, id).renderProfile;
}

// The tolerance absorbs rounding: a crop worked out as 1 - 0.4 - 0.6 need not be exactly 0.
void ExpectArea(const OutputRenderProfileConfig& profile, double left, double top, double right, double bottom)
{
    EXPECT_NEAR(profile.cropLeft, left, 1e-12);
    EXPECT_NEAR(profile.cropTop, top, 1e-12);
    EXPECT_NEAR(profile.cropRight, right, 1e-12);
    EXPECT_NEAR(profile.cropBottom, bottom, 1e-12);
}

TEST(CoordinatorBrowserRecording, AStoppedOrUnknownRecordingHasNoAreaToMove)
{
    const Orvex::Tests::TemporaryFolder folder;
    OutputCoordinator coordinator;
    EXPECT_EQ(coordinator.MoveOBrowserRecording(L"page", 0.0, 0.0).localizationKey,
              L"oBrowser.capture.outputMoveSessionUnavailable");
    ASSERT_TRUE(coordinator.Start({}).Succeeded());
    const OutputResult unknown = coordinator.MoveOBrowserRecording(L"page", 0.0, 0.0);
    EXPECT_EQ(unknown.code, OutputErrorCode::InvalidState);
    EXPECT_EQ(unknown.message, L"The recording area is unavailable. Start recording and try again.");
}

TEST(CoordinatorBrowserRecording, TheAreaMovesOnlyWithinThePageAndOnlyForAPageRecording)
{
    const Orvex::Tests::TemporaryFolder folder;
    OutputCoordinator coordinator;
    ASSERT_TRUE(coordinator.Start({}).Succeeded());
    OutputSessionSnapshot page = PageRecording(folder.Path() / "page.mkv");
    page.sessionId = L"page";
    coordinator.StoreConfiguredSession(page);
    OutputSessionSnapshot program = page;
    program.sessionId = L"program";
    program.feed.kind = 1;
    coordinator.StoreConfiguredSession(program);
    OutputSessionSnapshot stream = page;
    stream.sessionId = L"stream";
    stream.kind = OutputDestinationKind::Streaming;
    coordinator.StoreConfiguredSession(stream);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Move
    {
        const wchar_t* id;
        double left;
        double top;
    };
    // The area is 0.6 by 0.5, so left may be at most 0.4 and top at most 0.5. NaN needs its own
    // case because each ordered comparison with it is false. The last two positions would fit and
    // are refused because of the session.
    for (const Move move :
         {Move{L"page", 0.5, 0.0}, Move{L"page", 0.0, 0.51}, Move{L"page", -0.01, 0.0}, Move{L"page", 0.0, -0.01},
          Move{L"page", nan, 0.0}, Move{L"page", 0.0, infinity}, Move{L"program", 0.0, 0.0}, Move{L"stream", 0.0, 0.0}})
    {
        const OutputResult refused = coordinator.MoveOBrowserRecording(move.id, move.left, move.top);
        EXPECT_EQ(refused.code, OutputErrorCode::InvalidArgument);
        EXPECT_EQ(refused.message, L"The recording area must stay within the page.")
            << std::string(move.id, move.id + std::wcslen(move.id)) << " " << move.left << " " << move.top;
    }
    // A refusal changes nothing.
    ExpectArea(Entry(coordinator, L"page").renderProfile, 0.1, 0.2, 0.3, 0.3);

    // To the page's right and bottom edges: the area keeps its size.
    ASSERT_TRUE(coordinator.MoveOBrowserRecording(L"page", 0.4, 0.5).Succeeded());
    // 0.4 + 0.6 and 0.5 + 0.5 both reach 1, which leaves no crop at the right or the bottom.
    ExpectArea(Entry(coordinator, L"page").renderProfile, 0.4, 0.5, 0.0, 0.0);
    EXPECT_EQ(Entry(coordinator, L"page").state, OutputSessionState::Configured);
    // The next start records the moved area.
    ExpectArea(NextStartProfile(coordinator, L"page"), 0.4, 0.5, 0.0, 0.0);
}

TEST(CoordinatorBrowserRecording, ARunningRecordingMovesItsAreaAndKeepsItForItsNextStart)
{
    const Orvex::Tests::TemporaryFolder folder;
    Harness harness;
    OutputCoordinator coordinator;
    ASSERT_TRUE(coordinator.Start({}).Succeeded());
    const OutputSessionSnapshot page = PageRecording(folder.Path() / "page.mkv");
    // Stored under the same id as the running session below, so that there is a configuration for
    // the next start to take.
    coordinator.StoreConfiguredSession(page);
    auto session = std::make_unique<FfmpegMuxSession>(StartConfig(page, harness, false));
    ASSERT_TRUE(session->Start().Succeeded());
    // The coordinator takes ownership of a session that is already running; from here on the test
    // reaches it only by its id.
    ASSERT_TRUE(coordinator.AdoptStartedMuxSession(std::move(session), page.outputPath.wstring()).Succeeded());

    ASSERT_TRUE(coordinator.MoveOBrowserRecording(L"rec1", 0.0, 0.0).Succeeded());
    // Right becomes 1 - 0 - 0.6 = 0.4 and bottom 1 - 0 - 0.5 = 0.5.
    ExpectArea(Entry(coordinator, L"rec1").renderProfile, 0.0, 0.0, 0.4, 0.5);
    // One step too far: 0.41 + 0.6 is 1.01, past the right edge.
    EXPECT_EQ(coordinator.MoveOBrowserRecording(L"rec1", 0.41, 0.0).localizationKey,
              L"oBrowser.capture.outputMoveSessionInvalid");

    ASSERT_TRUE(coordinator.StopSession(L"rec1", 30'000ms, 0).Succeeded());
    ASSERT_TRUE(WaitFor([&] { return Entry(coordinator, L"rec1").state == OutputSessionState::Stopped; }));
    // A recording that ended has no area to move until it is configured again.
    const OutputResult stopped = coordinator.MoveOBrowserRecording(L"rec1", 0.2, 0.2);
    // The position 0.2, 0.2 lies within the page, so the refusal comes from the session's state.
    EXPECT_EQ(stopped.code, OutputErrorCode::InvalidState);
    EXPECT_EQ(stopped.message, L"The recording area cannot move while recording is stopping.");
    // The stored area is the one set while recording, not the original 0.1, 0.2 and not the
    // refused 0.2, 0.2.
    ExpectArea(NextStartProfile(coordinator, L"rec1"), 0.0, 0.0, 0.4, 0.5);
}

} // namespace
