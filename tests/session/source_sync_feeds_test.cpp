// The pictures of running virtual camera slots, output sessions and replay buffers as
// demand feeds.

#include "support/source_sync_fixtures.h"

#include "runtime/output/OutputSessionRecords.h"
#include "runtime/replay/ReplayBufferSession.h"
#include "runtime/session/SourceDemandFeeds.h"
#include "runtime/session/VirtualCameraSlotSettings.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native;
using namespace SourceSyncFixtures;
using Core::SourceType;
using Output::OutputSessionState;

// Slot, output and replay feeds must set all three flags, so their tests share this check. The
// virtual set preview test checks its flags on its own, because that feed sets only engagesLayout.
void ExpectCountsEverywhere(const Runtime::SourceDemandFeed& feed)
{
    EXPECT_TRUE(feed.countsInActiveLayout);
    EXPECT_TRUE(feed.countsAsNonPreview);
    EXPECT_TRUE(feed.engagesLayout);
}

// Runs each output type through VirtualCameraDemandFeed and checks which descriptor field receives
// the target id, if any.
TEST(SourceSyncFeeds, AVirtualCameraSlotShowsWhatItsOutputTypeNames)
{
    // Type 3 puts the target in sceneId and type 4 puts it in sourceId. Types 5 and 6 share kind 6
    // and differ only in a fixed replay channel id. Types 0 and 7 fall back to kind 2, the same
    // result as type 1.
    const struct
    {
        std::uint32_t outputType;
        std::uint32_t kind;
        std::wstring sceneId;
        std::wstring sourceId;
    } cases[] = {
        {1, 2, L"", L""},
        {2, 1, L"", L""},
        {3, 3, L"target", L""},
        {4, 4, L"", L"target"},
        {5, 6, L"", L"__orvex_replay_channel_a"},
        {6, 6, L"", L"__orvex_replay_channel_b"},
        {0, 2, L"", L""},
        {7, 2, L"", L""},
    };
    for (const auto& row : cases)
    {
        Runtime::VirtualCameraSlotSettingsState settings;
        settings.outputType = row.outputType;
        // The target is set for every row, so the rows that expect empty ids also prove that a
        // leftover target does not leak into types that ignore it.
        settings.targetId = L"target";
        const Runtime::SourceDemandFeed feed = Runtime::VirtualCameraDemandFeed(7, L"L2", settings);
        EXPECT_EQ(feed.descriptor.kind, row.kind) << row.outputType;
        EXPECT_EQ(feed.descriptor.layoutId, L"L2") << row.outputType;
        EXPECT_EQ(feed.descriptor.sceneId, row.sceneId) << row.outputType;
        EXPECT_EQ(feed.descriptor.sourceId, row.sourceId) << row.outputType;
        EXPECT_TRUE(feed.descriptor.multiviewId.empty());
        EXPECT_EQ(feed.reason, L"virtual-camera:7");
        // The comparison is with a filled optional, so a feed that leaves viewKind unset fails
        // here as well as one with another value.
        EXPECT_EQ(feed.viewKind, std::optional<std::uint8_t>(2)) << row.outputType;
        ExpectCountsEverywhere(feed);
    }
}

// The current state decides whether there is a feed at all, and the settled state matters only
// while a session is starting or stopping. For example, Stopping settled in Running gives view
// kind 2, while Starting settled in Stopped still gives a feed, but with view kind 0.
TEST(SourceSyncFeeds, AnOutputAddsAFeedOnlyWhileItsPictureIsProduced)
{
    constexpr auto None = OutputSessionState::None;
    // The last four rows pair a state that produces no picture with a settled state of Running, to
    // show that the settled state alone never adds a feed.
    const struct
    {
        OutputSessionState state;
        OutputSessionState settled;
        bool feed;
        // Read only when a feed is expected; the zeros in rows without a feed are placeholders
        // that no check reaches.
        std::uint8_t viewKind;
    } cases[] = {
        {OutputSessionState::Running, None, true, 2},
        {OutputSessionState::Reconnecting, None, true, 2},
        {OutputSessionState::Paused, None, true, 2},
        // Starting and stopping sessions are seen as the state they settled in.
        {OutputSessionState::Starting, None, true, 0},
        {OutputSessionState::Starting, OutputSessionState::Configured, true, 0},
        {OutputSessionState::Starting, OutputSessionState::Stopped, true, 0},
        {OutputSessionState::Stopping, OutputSessionState::Running, true, 2},
        {OutputSessionState::Stopping, OutputSessionState::Paused, true, 2},
        {None, OutputSessionState::Running, false, 0},
        {OutputSessionState::Configured, OutputSessionState::Running, false, 0},
        {OutputSessionState::Stopped, OutputSessionState::Running, false, 0},
        {OutputSessionState::Failed, OutputSessionState::Running, false, 0},
    };
    for (const auto& row : cases)
    {
        Output::OutputSessionSnapshot snapshot;
        snapshot.sessionId = L"rec 1";
        snapshot.state = row.state;
        snapshot.settledState = row.settled;
        snapshot.feed.kind = 3;
        snapshot.feed.layoutId = L"L2";
        snapshot.feed.sceneId = L"scene";
        // A kind 3 feed names a scene, so this source id must be dropped; the check below expects
        // an empty sourceId next to the kept sceneId.
        snapshot.feed.sourceId = L"ignored";
        const std::optional<Runtime::SourceDemandFeed> feed = Runtime::OutputDemandFeed(snapshot);
        const auto label = testing::Message() << static_cast<int>(row.state) << "/" << static_cast<int>(row.settled);
        // A fatal check, so a row that wrongly lacks its feed ends the test before the optional is
        // dereferenced below.
        ASSERT_EQ(feed.has_value(), row.feed) << label;
        if (!feed)
        {
            continue;
        }
        EXPECT_EQ(feed->descriptor.kind, 3u) << label;
        EXPECT_EQ(feed->descriptor.layoutId, L"L2") << label;
        EXPECT_EQ(feed->descriptor.sceneId, L"scene") << label;
        EXPECT_TRUE(feed->descriptor.sourceId.empty()) << label;
        EXPECT_EQ(feed->reason, L"output:rec 1") << label;
        EXPECT_EQ(feed->viewKind, std::optional<std::uint8_t>(row.viewKind)) << label;
        ExpectCountsEverywhere(*feed);
    }
}

// Unlike an output, a stopped or failed recorder still adds its feeds; only the view kind falls to
// 0. Stopping settled in Recording keeps 2, but Stopped settled in Recording gives 0, since the
// settled state counts only during a transition.
TEST(SourceSyncFeeds, AReplayBufferAddsAFeedPerRecordedPicture)
{
    const struct
    {
        std::uint32_t state;
        std::uint32_t settled;
        std::uint8_t viewKind;
    } cases[] = {
        {Replay::kReplayRecorderRecording, Replay::kReplayRecorderStopped, 2},
        // Starting and stopping buffers are seen as the state they settled in.
        {Replay::kReplayRecorderStarting, Replay::kReplayRecorderStopped, 0},
        {Replay::kReplayRecorderStopping, Replay::kReplayRecorderRecording, 2},
        {Replay::kReplayRecorderStopped, Replay::kReplayRecorderRecording, 0},
        {Replay::kReplayRecorderFailed, Replay::kReplayRecorderRecording, 0},
    };
    for (const auto& row : cases)
    {
        Replay::ReplayCaptureDemandSnapshot capture;
        capture.recorderState = row.state;
        capture.lastSettledState = row.settled;
        // Two pictures of different kinds, one naming a layout and one a source, show that each
        // gets its own feed in the order captured.
        capture.feeds.resize(2);
        capture.feeds[0].kind = 2;
        capture.feeds[0].layoutId = L"L1";
        capture.feeds[1].kind = 4;
        capture.feeds[1].sourceId = L"cam";
        // One feed is already in the list, so the call must append and not replace: 1 existing
        // plus 2 recorded makes the 3 expected below, with the new ones at indexes 1 and 2.
        std::vector<Runtime::SourceDemandFeed> feeds(1);
        Runtime::AppendReplayDemandFeeds(feeds, capture, L"instant-replay");
        const auto label = testing::Message() << row.state << "/" << row.settled;
        ASSERT_EQ(feeds.size(), 3u) << label;
        EXPECT_EQ(feeds[1].descriptor.kind, 2u) << label;
        EXPECT_EQ(feeds[1].descriptor.layoutId, L"L1") << label;
        EXPECT_EQ(feeds[2].descriptor.kind, 4u) << label;
        EXPECT_EQ(feeds[2].descriptor.sourceId, L"cam") << label;
        // Starts at 1 to skip the feed that was there before the call, which has neither the
        // reason nor the flags.
        for (std::size_t index = 1; index < feeds.size(); ++index)
        {
            EXPECT_EQ(feeds[index].reason, L"instant-replay") << label;
            EXPECT_EQ(feeds[index].viewKind, std::optional<std::uint8_t>(row.viewKind)) << label;
            ExpectCountsEverywhere(feeds[index]);
        }
    }
}

// Takes the feeds one step further, through the workspace's demand, to see which sources they make
// run and why.
TEST(SourceSyncFeeds, ASlotOrAnOutputShowingASceneDemandsItsSourcesLive)
{
    Workspace workspace;
    workspace.AddScene(L"studio");
    workspace.AddSource(L"cam", SourceType::Solid, L"Solid");
    workspace.Place(L"item-cam", L"studio", L"cam", {L"L2"});
    workspace.AddSource(L"other", SourceType::Solid, L"Solid");
    // This source shares layout L2 with the camera but sits in another scene, so only the scene
    // named by the feed can keep it out of the demand.
    workspace.Place(L"item-other", L"preview", L"other", {L"L2"});

    Runtime::VirtualCameraSlotSettingsState settings;
    settings.outputType = Runtime::kVirtualCameraOutputScene;
    settings.targetId = L"studio";
    Output::OutputSessionSnapshot output;
    output.sessionId = L"rec";
    output.state = OutputSessionState::Running;
    output.feed.kind = 3;
    output.feed.layoutId = L"L2";
    output.feed.sceneId = L"studio";

    // The slot names the scene through its target id and the output through its feed, yet both
    // must lead to the same demand. The output's feed is dereferenced unchecked, which relies on a
    // Running session having one.
    const struct
    {
        Runtime::SourceDemandFeed feed;
        std::wstring reason;
    } cases[] = {
        {Runtime::VirtualCameraDemandFeed(3, L"L2", settings), L"virtual-camera:3"},
        {*Runtime::OutputDemandFeed(output), L"output:rec"},
    };
    for (const auto& row : cases)
    {
        // Each feed is evaluated alone, so the demand and its reason can come only from the row
        // under test.
        const Runtime::SourceDemandSnapshot demand = workspace.Demand({row.feed});
        EXPECT_TRUE(demand.demandedSourceIds.contains(L"cam")) << row.reason;
        EXPECT_FALSE(demand.demandedSourceIds.contains(L"other")) << row.reason;
        EXPECT_TRUE(demand.reasonsBySource.at(L"cam").contains(row.reason)) << row.reason;
        EXPECT_TRUE(demand.nonPreviewSourceIds.contains(L"cam")) << row.reason;
        EXPECT_TRUE(demand.layoutIdsBySource.at(L"cam").contains(L"L2")) << row.reason;
        // Seen live in the layout the picture is made for.
        ASSERT_TRUE(demand.viewActivity.contains({L"cam", L"L2"})) << row.reason;
        EXPECT_EQ(demand.viewActivity.at({L"cam", L"L2"}), Runtime::kSourceViewActivityProgram) << row.reason;
    }
}

// A preview must keep its scene's sources running and tied to their layout while leaving them out
// of the sets that mark program use.
TEST(SourceSyncFeeds, AVirtualSetPreviewRunsItsSceneWithoutCountingAsProgram)
{
    Workspace workspace;
    workspace.AddScene(L"vsp-1");
    workspace.AddSource(L"set", SourceType::Solid, L"Solid");
    workspace.Place(L"item-set", L"vsp-1", L"set", {L"L2"});

    std::vector<Runtime::SourceDemandFeed> feeds;
    // A preview whose scene is not in the workspace shows nothing yet.
    Runtime::AppendVirtualSetPreviewDemandFeeds(feeds, {{L"vsp-1", L"L2"}, {L"vsp-gone", L"L1"}}, workspace.domain);
    // Two previews go in and one feed comes out, because the scene of the second does not exist in
    // the workspace.
    ASSERT_EQ(feeds.size(), 1u);
    EXPECT_EQ(feeds[0].descriptor.kind, 3u);
    EXPECT_EQ(feeds[0].descriptor.sceneId, L"vsp-1");
    EXPECT_EQ(feeds[0].descriptor.layoutId, L"L2");
    EXPECT_EQ(feeds[0].reason, L"virtual-set-preview:vsp-1");
    EXPECT_EQ(feeds[0].viewKind, std::optional<std::uint8_t>(0));
    EXPECT_FALSE(feeds[0].countsInActiveLayout);
    EXPECT_FALSE(feeds[0].countsAsNonPreview);
    // The only flag that is set: the preview engages its layout without counting in the active
    // layout or as non-preview.
    EXPECT_TRUE(feeds[0].engagesLayout);

    const Runtime::SourceDemandSnapshot demand = workspace.Demand(feeds);
    EXPECT_TRUE(demand.demandedSourceIds.contains(L"set"));
    // Compares the whole set, so a further layout, such as the L1 of the skipped preview, would
    // fail.
    EXPECT_EQ(demand.layoutIdsBySource.at(L"set"), Runtime::SourceIdSet{L"L2"});
    EXPECT_FALSE(demand.nonPreviewSourceIds.contains(L"set"));
    EXPECT_FALSE(demand.primarySourceIds.contains(L"set"));
    EXPECT_FALSE(demand.activeLayoutSourceIds.contains(L"set"));
}

} // namespace
