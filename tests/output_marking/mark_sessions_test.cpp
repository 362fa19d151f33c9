/*
 * Checks how the coordinator turns a series of output snapshots into stored artifacts, mark ranges
 * and sidecar files. Each test plays a timeline: it calls Sync with growing media durations and
 * the activities present at each moment, then reads the rows back. Range times are positions in
 * the media, and an out time of 0 means the range is still open. An artifact is completed when its
 * recording stops, its config is removed, its backup moves to another file or the coordinator
 * stops.
 */
#include "tests/output_marking/MarkingFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace Orvex::Native::Output::Testing
{
namespace
{

using MarkSessionsTest = MarkingTest;

TEST_F(MarkSessionsTest, AMarkedRecordingStoresItsArtifactBesideTheMedia)
{
    Configure({Config(L"rec")});
    ASSERT_TRUE(Succeeds(Sync({Recording(L"rec", kSecond)})));
    const PersistedOutputMarkArtifactRow artifact = Only();
    EXPECT_EQ(artifact.artifactId.rfind(L"mark_", 0), 0u);
    // The five characters of "mark_" are followed by 32 more.
    EXPECT_EQ(artifact.artifactId.size(), 37u);
    EXPECT_EQ(artifact.mediaPath, (root_.Path() / "media" / "Show.mp4").wstring());
    EXPECT_EQ(artifact.manualSidecarPath, (root_.Path() / "media" / "Show - Manual Mark.xml").wstring());
    EXPECT_EQ(artifact.autoSidecarPath, (root_.Path() / "media" / "Show - Auto Marking.xml").wstring());
    EXPECT_EQ(artifact.profileName, L"Rec");
    EXPECT_GT(artifact.startedUnixMs, 0);
    // The row is stored as soon as the recording is seen, before there is anything to mark.
    EXPECT_FALSE(artifact.completed);
    EXPECT_TRUE(artifact.ranges.empty());
}

TEST_F(MarkSessionsTest, ARecordingStartedWhileItsLayoutIsMarkedGetsAManualRangeAtOnce)
{
    OutputMarkingSessionConfig first = Config(L"a");
    // The beginning buffer moves a manual range's start back from the moment of the toggle.
    first.beginningBufferMs = 5000;
    OutputMarkingSessionConfig second = Config(L"b");
    second.beginningBufferMs = 5000;
    // A different profile lets the two artifacts be told apart below, whatever order the rows come
    // in.
    second.profileId = L"prof_b";
    Configure({first, second});
    ASSERT_TRUE(Succeeds(Sync({Recording(L"a", 10 * kSecond, "A.mp4")})));
    // The toggle belongs to the layout and not to one session, which is why the recording that
    // joins afterwards is marked too.
    ASSERT_TRUE(Succeeds(coordinator_.ToggleManual(L"lay_main", L"col_main")));
    ASSERT_TRUE(Succeeds(Sync({Recording(L"a", 11 * kSecond, "A.mp4"), Recording(L"b", kSecond, "B.mp4")})));

    std::map<std::wstring, PersistedOutputMarkArtifactRow> byProfile;
    for (const PersistedOutputMarkArtifactRow& artifact : Artifacts())
    {
        byProfile[artifact.profileId] = artifact;
    }
    ASSERT_EQ(byProfile[L"prof_rec"].ranges.size(), 1u);
    // The toggle came at 10 s, and 5 s of buffer put the start at 5 s.
    EXPECT_EQ(byProfile[L"prof_rec"].ranges[0].inTimestampNs, static_cast<std::int64_t>(5 * kSecond));
    ASSERT_EQ(byProfile[L"prof_b"].ranges.size(), 1u);
    const Core::PersistedOutputMarkRangeRow& manual = byProfile[L"prof_b"].ranges[0];
    EXPECT_EQ(manual.category, PersistedOutputMarkCategory::Manual);
    // Recording b is only 1 s long when it joins, so a 5 s buffer would reach before its beginning
    // and the start stays at 0.
    EXPECT_EQ(manual.inTimestampNs, 0);
    EXPECT_EQ(manual.outTimestampNs, 0);
    // A manual mark has no activity behind it, so no occurrence is recorded.
    EXPECT_TRUE(manual.sourceOccurrenceId.empty());

    // The second toggle closes both after their end buffers (0 here).
    ASSERT_TRUE(Succeeds(coordinator_.ToggleManual(L"lay_main", L"")));
    for (const PersistedOutputMarkArtifactRow& artifact : Artifacts())
    {
        ASSERT_EQ(artifact.ranges.size(), 1u);
        EXPECT_GT(artifact.ranges[0].outTimestampNs, 0);
    }
}

TEST_F(MarkSessionsTest, AnActivityKeepsOneRangeThroughGapsShorterThanTheEndBuffer)
{
    struct Step
    {
        std::uint64_t atSeconds;
        bool present;
    };
    // With a 3 s end buffer, an activity first missed at 12 is due to close at 15. At 14 the range
    // is still open, and an activity back by then continues it, so the later gap at 20 closes it
    // at 23. Back only at 16 is too late: the old range ends at 15, although no step fell on that
    // second, and a new one starts at 16.
    const struct
    {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::pair<std::int64_t, std::int64_t>> ranges; // seconds
    } cases[] = {
        {"gone at 12 closes at 15", {{10, true}, {12, false}, {14, false}, {15, false}}, {{10, 15}}},
        {"still closing at 14", {{10, true}, {12, false}, {14, false}}, {{10, 0}}},
        {"back at 14 continues", {{10, true}, {12, false}, {14, true}, {20, false}, {23, false}}, {{10, 23}}},
        {"back at 16 is a new range", {{10, true}, {12, false}, {16, true}}, {{10, 15}, {16, 0}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case needs its own session id. The letter and the two counts give g14, s13, b15 and
        // b23, so the two cases starting with "b" stay apart.
        OutputMarkingSessionConfig config = Config(c.name[0] == 'g' ? L"g" : c.name[0] == 's' ? L"s" : L"b");
        config.sessionId += std::to_wstring(c.ranges.size()) + std::to_wstring(c.steps.size());
        config.endBufferMs = 3000;
        Configure({config});
        for (const Step& step : c.steps)
        {
            OutputMarkingCoordinator::ActivitiesBySession activities;
            // An activity that is gone is simply left out of the map; no inactive entry is sent
            // for it.
            if (step.present)
            {
                activities[config.sessionId] = {Drawing()};
            }
            ASSERT_TRUE(Succeeds(Sync({Recording(config.sessionId.c_str(), step.atSeconds * kSecond)}, activities)));
        }
        std::vector<PersistedOutputMarkArtifactRow> rows = Artifacts();
        // Earlier cases leave completed artifacts in the same layout, so the one still running
        // belongs to this case.
        const auto artifact = std::find_if(rows.begin(), rows.end(), [](const auto& row) { return !row.completed; });
        ASSERT_NE(artifact, rows.end());
        std::vector<std::pair<std::int64_t, std::int64_t>> seen;
        for (const Core::PersistedOutputMarkRangeRow& range : artifact->ranges)
        {
            EXPECT_EQ(range.sourceOccurrenceId, L"program/S1/I1");
            EXPECT_EQ(range.sourceName, L"Pen");
            seen.emplace_back(range.inTimestampNs / static_cast<std::int64_t>(kSecond),
                              range.outTimestampNs / static_cast<std::int64_t>(kSecond));
        }
        EXPECT_EQ(seen, c.ranges);
        // The next case starts from nothing live.
        Configure({});
        // Dropping the configs takes effect at this Sync, which completes the case's artifact.
        // Otherwise the search above could find an old one in the next case.
        ASSERT_TRUE(Succeeds(Sync({})));
    }
}

TEST_F(MarkSessionsTest, OnlyActiveActivitiesWhoseCategoryIsOnOpenRanges)
{
    OutputMarkingSessionConfig config = Config(L"rec");
    config.onZoom = false;
    Configure({config});
    OutputMarkingActivity inactive = Drawing(L"program/S1/I2");
    inactive.active = false;
    const OutputMarkingActivity zoom{L"program/S1/I3", PersistedOutputMarkCategory::Zoom, L"z", L"Zoom", true};
    // Active, but of the manual kind. Manual ranges come from ToggleManual, so an activity of this
    // category must not open one.
    const OutputMarkingActivity manualKind{L"program/S1/I4", PersistedOutputMarkCategory::Manual, L"m", L"M", true};
    ASSERT_TRUE(Succeeds(Sync({Recording(L"rec", kSecond)}, {{L"rec", {inactive, zoom, manualKind, Drawing()}}})));
    const PersistedOutputMarkArtifactRow artifact = Only();
    // Of the four activities only the drawing counts: the others are inactive, of a switched-off
    // category or of the manual kind.
    ASSERT_EQ(artifact.ranges.size(), 1u);
    EXPECT_EQ(artifact.ranges[0].category, PersistedOutputMarkCategory::Draw);

    // Automatic marking switched off closes the drawing's range after its end buffer.
    config.autoEnabled = false;
    Configure({config});
    // The drawing is still reported here, so only the changed config can have closed its range.
    // The end buffer is 0, which puts the end at 2 s.
    ASSERT_TRUE(Succeeds(Sync({Recording(L"rec", 2 * kSecond)}, {{L"rec", {Drawing()}}})));
    EXPECT_EQ(Only().ranges[0].outTimestampNs, static_cast<std::int64_t>(2 * kSecond));
}

TEST_F(MarkSessionsTest, AStoppingRecordingIsFinalizedAtOnceWithBothSidecars)
{
    Configure({Config(L"rec")});
    ASSERT_TRUE(Succeeds(Sync({Recording(L"rec", kSecond)})));
    // The toggle carries no time of its own. The range starts at the last synchronized position, 1
    // s, as the sidecar text below confirms.
    ASSERT_TRUE(Succeeds(coordinator_.ToggleManual(L"lay_main", L"")));
    ASSERT_TRUE(Succeeds(Sync({Recording(L"rec", 2 * kSecond)}, {{L"rec", {Drawing()}}})));
    // Stopping is enough to finalize; the test sends no later state. Both open ranges end at this
    // snapshot's 7 s.
    ASSERT_TRUE(Succeeds(Sync({Recording(L"rec", 7 * kSecond, "Show.mp4", OutputSessionState::Stopping)})));

    const PersistedOutputMarkArtifactRow artifact = Only();
    EXPECT_TRUE(artifact.completed);
    ASSERT_EQ(artifact.ranges.size(), 2u);
    for (const Core::PersistedOutputMarkRangeRow& range : artifact.ranges)
    {
        EXPECT_EQ(range.outTimestampNs, static_cast<std::int64_t>(7 * kSecond));
    }
    // Each kind has its own file: the manual range runs from 1 s to 7 s and the drawing from 2 s
    // to 7 s.
    std::ifstream manual(root_.Path() / "media" / "Show - Manual Mark.xml");
    std::ifstream automatic(root_.Path() / "media" / "Show - Auto Marking.xml");
    const std::string manualText(std::istreambuf_iterator<char>(manual), {});
    const std::string autoText(std::istreambuf_iterator<char>(automatic), {});
    EXPECT_NE(manualText.find("category=\"Manual\" inNanoseconds=\"1000000000\" outNanoseconds=\"7000000000\""),
              std::string::npos);
    EXPECT_NE(autoText.find("category=\"Draw\" inNanoseconds=\"2000000000\" outNanoseconds=\"7000000000\""),
              std::string::npos);
    // The layout's manual mark ended with its last marked session.
    EXPECT_TRUE(FailsWith(coordinator_.ToggleManual(L"lay_main", L""), CoreErrorCode::InvalidArgument,
                          L"native.3abb759f159a1942"));
}

TEST_F(MarkSessionsTest, ABroadcastIsMarkedInItsBackupAndStartsAnewWhenItRollsOver)
{
    OutputMarkingSessionConfig config = Config(L"live");
    config.family = PersistedOutputMarkFamily::Broadcasting;
    Configure({config});
    // A backup with nothing recorded yet gets no artifact.
    ASSERT_TRUE(Succeeds(Sync({Broadcast(L"live", 0, "Backup 1.mkv")})));
    EXPECT_TRUE(Artifacts().empty());
    OutputSessionSnapshot notBackingUp = Broadcast(L"live", kSecond, "Backup 1.mkv");
    // The duration alone is not enough either; the backup must also be recording.
    notBackingUp.broadcastBackupRecording = false;
    ASSERT_TRUE(Succeeds(Sync({notBackingUp})));
    EXPECT_TRUE(Artifacts().empty());

    ASSERT_TRUE(Succeeds(Sync({Broadcast(L"live", kSecond, "Backup 1.mkv")}, {{L"live", {Drawing()}}})));
    // The session stays the same but the backup path changes. That completes the first file's
    // artifact and opens a second one, and the drawing that is still going on gets a range in
    // each.
    ASSERT_TRUE(Succeeds(Sync({Broadcast(L"live", 3 * kSecond, "Backup 2.mkv")}, {{L"live", {Drawing()}}})));
    std::vector<PersistedOutputMarkArtifactRow> rows = Artifacts();
    ASSERT_EQ(rows.size(), 2u);
    // Sorted by path so that the checks do not depend on the order in which rows are returned.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.mediaPath < b.mediaPath; });
    EXPECT_NE(rows[0].artifactId, rows[1].artifactId);
    EXPECT_TRUE(rows[0].completed);
    EXPECT_FALSE(rows[1].completed);
    EXPECT_EQ(rows[0].family, PersistedOutputMarkFamily::Broadcasting);
    EXPECT_TRUE(std::filesystem::exists(root_.Path() / "media" / "Backup 1 - Auto Marking.xml"));
    // The second sidecar exists although its artifact is not completed, so sidecars are written
    // while recording goes on.
    EXPECT_TRUE(std::filesystem::exists(root_.Path() / "media" / "Backup 2 - Auto Marking.xml"));
}

TEST_F(MarkSessionsTest, ConfigurationRulesAndRemovalFinalizeAtTheNextSynchronize)
{
    Configure({Config(L"rec")});
    OutputMarkingSessionConfig incomplete = Config(L"x");
    incomplete.profileName.clear();
    // Calls the coordinator directly. The call itself succeeds, and the empty profile name is
    // refused only when the queued work runs, so the error appears in the next Sync.
    ASSERT_TRUE(Succeeds(coordinator_.Configure({incomplete})));
    EXPECT_TRUE(FailsWith(Sync({}), CoreErrorCode::InvalidArgument, L"native.a606dc9d91192d53"));
    // Two configs for one session id are refused as a whole, with a different error code than an
    // incomplete config.
    ASSERT_TRUE(Succeeds(coordinator_.Configure({Config(L"y"), Config(L"y")})));
    EXPECT_TRUE(FailsWith(Sync({}), CoreErrorCode::InvalidState, L"native.f73819234109a2bb"));

    // Both refused calls left the first config in force.
    ASSERT_TRUE(Succeeds(Sync({Recording(L"rec", kSecond)})));
    ASSERT_EQ(Artifacts().size(), 1u);
    Configure({});
    // The recording is still running and still in the snapshots. Losing its config is what
    // completes the artifact.
    ASSERT_TRUE(Succeeds(Sync({Recording(L"rec", 2 * kSecond)})));
    EXPECT_TRUE(Only().completed);
}

TEST_F(MarkSessionsTest, ManualMarksNeedALayoutOfTheActiveCollectionAndAMarkedOutput)
{
    EXPECT_TRUE(
        FailsWith(coordinator_.ToggleManual(L"", L""), CoreErrorCode::InvalidArgument, L"native.f292e3464cb1f7e4"));
    // The layout exists and an empty collection id is accepted, so the refusal is about having no
    // marked output.
    EXPECT_TRUE(FailsWith(coordinator_.ToggleManual(L"lay_main", L""), CoreErrorCode::InvalidArgument,
                          L"native.3abb759f159a1942"));
    // No output is marked here either, yet the answer is NotFound, so the layout and its
    // collection are checked before the marked outputs.
    EXPECT_TRUE(FailsWith(coordinator_.ToggleManual(L"lay_main", L"col_other"), CoreErrorCode::NotFound,
                          L"automation.output.marking.layoutUnavailable"));
    EXPECT_TRUE(FailsWith(coordinator_.ToggleManual(L"lay_missing", L"col_main"), CoreErrorCode::NotFound,
                          L"automation.output.marking.layoutUnavailable"));
}

TEST_F(MarkSessionsTest, AFailedSaveIsReportedAndTheNextSaveStoresEverything)
{
    Configure({Config(L"rec")});
    ASSERT_TRUE(Succeeds(Sync({Recording(L"rec", kSecond)})));
    RefuseWritesTo("core_output_mark_ranges");
    // The drawing opens a range in this Sync, but the row cannot be stored and the failure must
    // reach the caller.
    EXPECT_TRUE(Sync({Recording(L"rec", 2 * kSecond)}, {{L"rec", {Drawing()}}}).Failed());
    // No sidecar may appear for marks that were not stored.
    EXPECT_FALSE(std::filesystem::exists(root_.Path() / "media" / "Show - Auto Marking.xml"));
    AllowWritesTo("core_output_mark_ranges");
    // The toggle triggers the next save, now that the table accepts writes again.
    ASSERT_TRUE(Succeeds(coordinator_.ToggleManual(L"lay_main", L"")));
    // One is the new manual range, the other the drawing from the failed Sync, which the
    // coordinator had kept.
    EXPECT_EQ(Only().ranges.size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(root_.Path() / "media" / "Show - Auto Marking.xml"));
}

TEST_F(MarkSessionsTest, StoppingTheCoordinatorStoresTheFinalMarks)
{
    Configure({Config(L"rec")});
    ASSERT_TRUE(Succeeds(Sync({Recording(L"rec", 4 * kSecond)}, {{L"rec", {Drawing()}}})));
    // No further snapshot is sent, so Stop must close the range at the last known position. The
    // drawing was first seen at that same 4 s, and its range is still kept.
    ASSERT_TRUE(Succeeds(coordinator_.Stop()));
    const PersistedOutputMarkArtifactRow artifact = Only();
    EXPECT_TRUE(artifact.completed);
    ASSERT_EQ(artifact.ranges.size(), 1u);
    EXPECT_EQ(artifact.ranges[0].outTimestampNs, static_cast<std::int64_t>(4 * kSecond));
}

} // namespace
} // namespace Orvex::Native::Output::Testing
