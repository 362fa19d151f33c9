/*
 * Records a short broadcast backup through the coordinator and then reads, edits, deletes and
 * exports its saved marks. RecordBroadcast drives Sync and ToggleManual at chosen recorded times,
 * leaving database rows, a media file and one sidecar each for manual and automatic marks. The
 * tests then change one of these or call an operation, and mostly judge the outcome through
 * History, which offers a range only while rows and files agree. A range still offered after an
 * edit therefore also shows that its sidecar was kept in step. Leaving the recording unfinished
 * covers the live case.
 */
#include "tests/core/support/N_OutputProfileBuilders.h"
#include "tests/output_marking/MarkingFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace Orvex::Native::Output::Testing
{
namespace
{

// Nanoseconds per second, signed like the in, out and duration values that the range edits take.
constexpr std::int64_t kS = 1'000'000'000;

// Adds a broadcast profile and a scripted recording to the common marking fixture, since saved
// marks are looked up by layout and profile.
class SavedMarksTest : public MarkingTest
{
protected:
    // The profile has to exist in the stored workspace: looking up an unknown one fails with
    // NotFound.
    Core::DomainSnapshot Workspace() const override
    {
        Core::DomainSnapshot workspace = Core::Testing::MinimalValidWorkspace();
        workspace.output_profiles.push_back(Core::Testing::BroadcastOutputProfile(L"prof_live"));
        return workspace;
    }

    // Starts from the common session config and replaces profile and family, so the marks are
    // filed under prof_live, where the queries below look for them.
    static OutputMarkingSessionConfig LiveConfig(const wchar_t* sessionId)
    {
        OutputMarkingSessionConfig config = Config(sessionId);
        config.profileId = L"prof_live";
        config.profileName = L"Live";
        config.family = PersistedOutputMarkFamily::Broadcasting;
        return config;
    }

    std::filesystem::path Media(const char* file) const { return root_.Path() / "media" / file; }

    // A broadcast backup whose marks are a Manual range 1-3 s and a drawing 2-4 s,
    // finished at 5 s unless `finish` is false.
    void RecordBroadcast(const wchar_t* sessionId, const char* file, bool finish = true)
    {
        // The media file must exist and hold something, because the history drops the marks of a
        // missing or empty file. The content itself is arbitrary.
        std::filesystem::create_directories(Media(file).parent_path());
        std::ofstream(Media(file)) << "media";
        Configure({LiveConfig(sessionId)});
        // One synchronisation at the given recorded time. A drawing listed in one call and absent
        // from a later one opens and closes its range at those two times.
        const auto at = [&](std::uint64_t seconds, bool drawing)
        {
            OutputMarkingCoordinator::ActivitiesBySession activities;
            if (drawing)
            {
                activities[sessionId] = {Drawing()};
            }
            ASSERT_TRUE(Succeeds(Sync({Broadcast(sessionId, seconds * kSecond, file)}, activities)));
        };
        at(1, false);
        // A toggle takes the time of the latest synchronisation: this one follows second 1 and the
        // next follows second 3, which gives the manual range 1-3 s.
        ASSERT_TRUE(Succeeds(coordinator_.ToggleManual(L"lay_main", L"")));
        at(2, true);
        at(3, true);
        ASSERT_TRUE(Succeeds(coordinator_.ToggleManual(L"lay_main", L"")));
        // The drawing seen at 2 s and 3 s is gone now, so its range closes as 2-4 s.
        at(4, false);
        if (finish)
        {
            // The Stopping state is what completes the artifact; without this step the session
            // stays live, with 4 s recorded.
            OutputSessionSnapshot stopping = Broadcast(sessionId, 5 * kSecond, file);
            stopping.state = OutputSessionState::Stopping;
            ASSERT_TRUE(Succeeds(Sync({stopping})));
        }
    }

    OutputMarkingLayoutSnapshot History(const wchar_t* collectionId = L"")
    {
        OutputMarkingLayoutSnapshot out;
        // EXPECT rather than ASSERT, since a gtest ASSERT cannot be used in a function that
        // returns a value. On failure the caller gets whatever is in the snapshot.
        EXPECT_TRUE(Succeeds(coordinator_.ProfileSnapshot(
            L"lay_main", L"prof_live", PersistedOutputMarkFamily::Broadcasting, out, collectionId, false, true)));
        return out;
    }

    // "category:in-out" per offered range, seconds.
    static std::vector<std::string> Ranges(const OutputMarkingLayoutSnapshot& snapshot)
    {
        // Three characters of the decimal text keep one decimal: 0.5 s prints as "0.500000" and
        // becomes "0.5". This holds for times below 10 s. The category appears as its number, 1
        // for Manual and 2 for Draw.
        std::vector<std::string> ranges;
        for (const PersistedOutputMarkArtifactRow& artifact : snapshot.artifacts)
        {
            for (const Core::PersistedOutputMarkRangeRow& range : artifact.ranges)
            {
                ranges.push_back(std::to_string(static_cast<int>(range.category)) + ":" +
                                 std::to_string(static_cast<double>(range.inTimestampNs) / kS).substr(0, 3) + "-" +
                                 std::to_string(static_cast<double>(range.outTimestampNs) / kS).substr(0, 3));
            }
        }
        return ranges;
    }

    // Gives the first range of the category, which is unambiguous here because a recording has one
    // of each. Without a match the id is empty.
    std::wstring RangeId(Core::PersistedOutputMarkCategory category)
    {
        for (const PersistedOutputMarkArtifactRow& artifact : Artifacts())
        {
            for (const Core::PersistedOutputMarkRangeRow& range : artifact.ranges)
            {
                if (range.category == category)
                {
                    return range.rangeId;
                }
            }
        }
        return {};
    }
};

using Strings = std::vector<std::string>;

TEST_F(SavedMarksTest, TheHistoryOffersOnlyWhatTheFilesStillProve)
{
    // Each case records afresh, applies one change behind the coordinator's back and lists what
    // may still be offered. Losing the media or moving the manual sidecar path costs both ranges,
    // while one extra space in the automatic sidecar costs only the automatic range.
    const struct
    {
        const char* name;
        std::function<void()> change;
        Strings offered;
    } cases[] = {
        {"untouched", [] {}, {"1:1.0-3.0", "2:2.0-4.0"}},
        {"media deleted", [this] { std::filesystem::remove(Media("Show.mkv")); }, {}},
        {"media emptied", [this] { std::ofstream(Media("Show.mkv"), std::ios::trunc); }, {}},
        {"automatic sidecar edited",
         [this] { std::ofstream(Media("Show - Auto Marking.xml"), std::ios::app) << " "; },
         {"1:1.0-3.0"}},
        {"manual sidecar stored for another file",
         [this]
         { Execute("UPDATE core_output_mark_artifacts SET manual_sidecar_path = manual_sidecar_path || '.old';"); },
         {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases reuse the same session id and file name, so rows from the previous case have
        // to go first.
        Execute("DELETE FROM core_output_mark_ranges; DELETE FROM core_output_mark_artifacts;");
        RecordBroadcast(L"live", "Show.mkv");
        c.change();
        EXPECT_EQ(Ranges(History()), c.offered);
    }
}

TEST_F(SavedMarksTest, LiveBroadcastsShowTheirClosedRangesWithTheirRecordedTime)
{
    RecordBroadcast(L"live", "Show.mkv", false);
    const OutputMarkingLayoutSnapshot history = History();
    // The drawing closed at 4 s, which the backup has recorded.
    EXPECT_EQ(Ranges(history), (Strings{"1:1.0-3.0", "2:2.0-4.0"}));
    ASSERT_EQ(history.artifacts.size(), 1u);
    // The last synchronisation was at 4 s, and live artifacts report that time under their
    // artifact id.
    EXPECT_EQ(history.liveRecordedNanoseconds.at(history.artifacts[0].artifactId), 4 * kSecond);

    OutputMarkingLayoutSnapshot withCollection;
    // Naming the collection leaves the artifact list empty, although the flags still describe the
    // running session. The same query with an empty collection id returns the artifact.
    ASSERT_TRUE(Succeeds(coordinator_.Snapshot(L"lay_main", withCollection, L"col_main")));
    EXPECT_TRUE(withCollection.manualEnabled);
    EXPECT_TRUE(withCollection.active);
    // The second toggle at 3 s closed the manual range, so none is open even though the session is
    // active.
    EXPECT_FALSE(withCollection.manualOpen);
    EXPECT_TRUE(withCollection.artifacts.empty());
    OutputMarkingLayoutSnapshot all;
    ASSERT_TRUE(Succeeds(coordinator_.Snapshot(L"lay_main", all, L"")));
    ASSERT_EQ(all.artifacts.size(), 1u);
    // No Stopping snapshot was sent, so the row exists but is not complete.
    EXPECT_FALSE(all.artifacts[0].completed);
}

TEST_F(SavedMarksTest, TheProfileOfTheActiveCollectionDecidesTheFamily)
{
    RecordBroadcast(L"live", "Show.mkv");
    OutputMarkingLayoutSnapshot out;
    // Asks for Recording, yet the broadcast artifact is found: the family comes from the stored
    // profile and not from the argument.
    ASSERT_TRUE(Succeeds(coordinator_.ProfileSnapshot(L"lay_main", L"prof_live", PersistedOutputMarkFamily::Recording,
                                                      out, L"col_main", false, false)));
    EXPECT_EQ(out.artifacts.size(), 1u);
    // The same request with the first flag set insists on the family asked for, and fails because
    // prof_live is a broadcast profile.
    EXPECT_TRUE(FailsWith(coordinator_.ProfileSnapshot(L"lay_main", L"prof_live", PersistedOutputMarkFamily::Recording,
                                                       out, L"col_main", true, false),
                          CoreErrorCode::NotFound,
                          L"automation.output.marking.profileUnavailable.OutputMarkingCoordinator.LoadProfileLocked2"));
    // The output held one artifact from the call before; a failed call must leave none of it
    // behind.
    EXPECT_TRUE(out.artifacts.empty());
    // An unknown profile gives the same error code but a different message key, which tells the
    // two causes apart.
    EXPECT_TRUE(FailsWith(coordinator_.ProfileSnapshot(L"lay_main", L"prof_none", PersistedOutputMarkFamily::Recording,
                                                       out, L"col_main", false, false),
                          CoreErrorCode::NotFound,
                          L"automation.output.marking.profileUnavailable.OutputMarkingCoordinator.LoadProfileLocked"));
    EXPECT_TRUE(FailsWith(
        coordinator_.ProfileSnapshot(L"", L"prof_live", PersistedOutputMarkFamily::Recording, out, L"", false, false),
        CoreErrorCode::InvalidArgument, L"native.16d8f5dbe20a0c8f"));
}

TEST_F(SavedMarksTest, ASavedRangeMovesWithinItsRecordingAndStaysProven)
{
    RecordBroadcast(L"live", "Show.mkv");
    const std::wstring artifact = Only().artifactId;
    const std::wstring drawing = RangeId(PersistedOutputMarkCategory::Draw);
    // Edits the drawing range, 2-4 s, unless another range id is given. A duration of 0 means that
    // no probed length is known.
    const auto update = [&](std::int64_t in, std::int64_t out, std::int64_t duration, const wchar_t* range = nullptr)
    {
        return coordinator_.UpdateBroadcastRange(L"lay_main", L"prof_live", L"", artifact,
                                                 range != nullptr ? range : drawing.c_str(), in, out, duration);
    };
    const wchar_t* outside = L"automation.output.marking.rangeOutsideRecording";
    // Without a probed duration the range's own Mark Out is the limit.
    EXPECT_TRUE(FailsWith(update(kS, 5 * kS, 0), CoreErrorCode::InvalidArgument, outside));
    // A range of zero length is refused as well, so Mark In must lie strictly before Mark Out.
    EXPECT_TRUE(FailsWith(update(3 * kS, 3 * kS, 0), CoreErrorCode::InvalidArgument, outside));
    EXPECT_TRUE(FailsWith(update(-1, 3 * kS, 0), CoreErrorCode::InvalidArgument, outside));
    // The times are valid here, so the refusal can only come from the unknown range id.
    EXPECT_TRUE(FailsWith(update(kS, 2 * kS, 0, L"range_none"), CoreErrorCode::InvalidArgument,
                          L"automation.output.marking.rangeNotClosed"));
    // Mark In may move before its old place; only the end is bound by the old Mark Out.
    EXPECT_TRUE(Succeeds(update(kS / 2, 4 * kS, 0)));
    // With a duration of 10 s the end may pass the old limit of 4 s and go to 9 s.
    EXPECT_TRUE(Succeeds(update(kS / 2, 9 * kS, 10 * kS)));
    // The history would drop the drawing if its sidecar no longer matched the row, so seeing
    // 0.5-9.0 shows that both were updated.
    EXPECT_EQ(Ranges(History()), (Strings{"1:1.0-3.0", "2:0.5-9.0"}));
    EXPECT_TRUE(
        FailsWith(coordinator_.UpdateBroadcastRange(L"lay_main", L"prof_live", L"", L"mark_none", drawing, 0, kS, 0),
                  CoreErrorCode::NotFound, L"native.afeaee18180db496"));
}

TEST_F(SavedMarksTest, ALiveRangeEndsNoLaterThanTheRecordedTime)
{
    RecordBroadcast(L"live", "Show.mkv", false);
    const std::wstring artifact = Only().artifactId;
    const std::wstring manual = RangeId(PersistedOutputMarkCategory::Manual);
    // One nanosecond past the recorded 4 s is refused, even though the caller claims a duration of
    // 60 s: for a live session the recorded time is the limit.
    EXPECT_TRUE(FailsWith(
        coordinator_.UpdateBroadcastRange(L"lay_main", L"prof_live", L"", artifact, manual, kS, 4 * kS + 1, 60 * kS),
        CoreErrorCode::InvalidArgument, L"automation.output.marking.rangeOutsideRecording"));
    // Ending exactly at the recorded time is allowed, and the range grows from 1-3 s to 1-4 s
    // without any probed duration.
    ASSERT_TRUE(
        Succeeds(coordinator_.UpdateBroadcastRange(L"lay_main", L"prof_live", L"", artifact, manual, kS, 4 * kS, 0)));
    // The live session carries the edit on: its next persist keeps the new Mark Out.
    ASSERT_TRUE(Succeeds(Sync({Broadcast(L"live", 6 * kSecond, "Show.mkv")})));
    EXPECT_EQ(Ranges(History()), (Strings{"1:1.0-4.0", "2:2.0-4.0"}));
}

TEST_F(SavedMarksTest, AFailedSaveLeavesTheOldSidecarInPlace)
{
    RecordBroadcast(L"live", "Show.mkv");
    const std::wstring artifact = Only().artifactId;
    // Makes the row update fail in the middle of the edit, which is when sidecar and database
    // could drift apart.
    RefuseWritesTo("core_output_mark_ranges");
    EXPECT_TRUE(coordinator_
                    .UpdateBroadcastRange(L"lay_main", L"prof_live", L"", artifact,
                                          RangeId(PersistedOutputMarkCategory::Draw), kS / 2, 4 * kS, 0)
                    .Failed());
    AllowWritesTo("core_output_mark_ranges");
    // The old times are back, and the drawing is still offered, so the sidecar on disk matches the
    // unchanged row.
    EXPECT_EQ(Ranges(History()), (Strings{"1:1.0-3.0", "2:2.0-4.0"}));
}

// Reads the whole file in binary mode, so comparisons see the exact bytes with no newline
// translation. A missing file gives an empty string.
std::string Bytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST_F(SavedMarksTest, DeletingEveryRangeRemovesTheRowsAndSidecarsButNotTheMedia)
{
    // Both ways to ask for everything must end alike: the deleteAll flag with no ids, or a list
    // that happens to name every range.
    for (const bool deleteAll : {true, false})
    {
        SCOPED_TRACE(deleteAll);
        RecordBroadcast(L"live", "Show.mkv");
        const PersistedOutputMarkArtifactRow saved = Only();
        std::vector<std::wstring> ids;
        if (!deleteAll)
        {
            // Listed in reverse of the stored order, so the selection cannot depend on order.
            ids = {saved.ranges[1].rangeId, saved.ranges[0].rangeId};
        }
        ASSERT_TRUE(
            Succeeds(coordinator_.DeleteSavedMarks(L"lay_main", L"prof_live", PersistedOutputMarkFamily::Broadcasting,
                                                   saved.artifactId, ids, deleteAll, L"", false)));
        EXPECT_TRUE(Artifacts().empty());
        EXPECT_EQ(Value("SELECT COUNT(*) FROM core_output_mark_ranges;"), "0");
        // With no range left, neither sidecar has anything to describe and both go. The recording
        // itself belongs to the user and stays.
        EXPECT_FALSE(std::filesystem::exists(Media("Show - Manual Mark.xml")));
        EXPECT_FALSE(std::filesystem::exists(Media("Show - Auto Marking.xml")));
        EXPECT_TRUE(std::filesystem::exists(Media("Show.mkv")));
    }
}

TEST_F(SavedMarksTest, DeletingTheManualRangesKeepsTheAutomaticOnes)
{
    RecordBroadcast(L"live", "Show.mkv");
    const PersistedOutputMarkArtifactRow saved = Only();
    // Taken before the deletion, to show afterwards that the automatic sidecar was not altered by
    // a single byte.
    const std::string automatic = Bytes(Media("Show - Auto Marking.xml"));
    const std::wstring manual = RangeId(PersistedOutputMarkCategory::Manual);
    // A repeated id counts once.
    ASSERT_TRUE(
        Succeeds(coordinator_.DeleteSavedMarks(L"lay_main", L"prof_live", PersistedOutputMarkFamily::Broadcasting,
                                               saved.artifactId, {manual, manual}, false, L"", false)));
    EXPECT_FALSE(std::filesystem::exists(Media("Show - Manual Mark.xml")));
    EXPECT_EQ(Bytes(Media("Show - Auto Marking.xml")), automatic);
    // The drawing is still offered although the manual sidecar is gone, so a missing manual file
    // does not count against it once no manual range remains.
    EXPECT_EQ(Ranges(History()), Strings{"2:2.0-4.0"});
}

TEST_F(SavedMarksTest, ASelectionWithAnUnknownRangeDeletesNothing)
{
    RecordBroadcast(L"live", "Show.mkv");
    const PersistedOutputMarkArtifactRow saved = Only();
    // Two bad selections: a real id next to an unknown one, and an empty list without deleteAll.
    // Both are refused as a whole, so the real drawing range is not deleted along the way.
    for (const std::vector<std::wstring>& ids :
         {std::vector<std::wstring>{RangeId(PersistedOutputMarkCategory::Draw), L"range_none"},
          std::vector<std::wstring>{}})
    {
        EXPECT_TRUE(
            FailsWith(coordinator_.DeleteSavedMarks(L"lay_main", L"prof_live", PersistedOutputMarkFamily::Broadcasting,
                                                    saved.artifactId, ids, false, L"", false),
                      CoreErrorCode::InvalidArgument, L"native.5d2a520af994ee4b"));
    }
    EXPECT_EQ(Ranges(History()), (Strings{"1:1.0-3.0", "2:2.0-4.0"}));
}

TEST_F(SavedMarksTest, ARunningBroadcastCanBeExportedButNotDeleted)
{
    RecordBroadcast(L"live", "Show.mkv", false);
    const std::wstring artifact = Only().artifactId;
    // For deletion a running session counts as not found, with the same message key that an
    // unknown artifact id gives when a range is edited.
    EXPECT_TRUE(
        FailsWith(coordinator_.DeleteSavedMarks(L"lay_main", L"prof_live", PersistedOutputMarkFamily::Broadcasting,
                                                artifact, {}, true, L"", false),
                  CoreErrorCode::NotFound, L"native.afeaee18180db496"));
    PersistedOutputMarkArtifactRow row;
    ASSERT_TRUE(Succeeds(coordinator_.BeginExport(L"lay_main", L"prof_live", PersistedOutputMarkFamily::Broadcasting,
                                                  artifact, {}, true, row, L"", false)));
    // Both ranges were closed before the recording ended, so a live export can already include
    // them.
    EXPECT_EQ(row.ranges.size(), 2u);
}

TEST_F(SavedMarksTest, AnExportHoldsItsSessionUntilItEnds)
{
    RecordBroadcast(L"live", "Show.mkv");
    const std::wstring artifact = Only().artifactId;
    const std::wstring manual = RangeId(PersistedOutputMarkCategory::Manual);
    const std::wstring drawing = RangeId(PersistedOutputMarkCategory::Draw);
    // Every call targets the same artifact, so each refusal below depends on the selection or on
    // an export already under way.
    const auto begin = [&](std::vector<std::wstring> ids, bool all, PersistedOutputMarkArtifactRow& row)
    {
        return coordinator_.BeginExport(L"lay_main", L"prof_live", PersistedOutputMarkFamily::Broadcasting, artifact,
                                        std::move(ids), all, row, L"", false);
    };
    PersistedOutputMarkArtifactRow row;
    EXPECT_TRUE(FailsWith(begin({drawing, L"range_none"}, false, row), CoreErrorCode::InvalidArgument,
                          L"native.ace1f24b6d3e0547"));
    // A refused export hands out no partial row. It also holds nothing, or the next begin would be
    // refused.
    EXPECT_TRUE(row.artifactId.empty());
    // The selected ranges come in stored order, not in the order they were chosen.
    ASSERT_TRUE(Succeeds(begin({drawing, manual}, false, row)));
    ASSERT_EQ(row.ranges.size(), 2u);
    EXPECT_EQ(row.ranges[0].rangeId, manual);

    PersistedOutputMarkArtifactRow second;
    // From here the first export is open. Until it ends, a second export, a deletion and a range
    // edit on this artifact are all refused.
    EXPECT_TRUE(FailsWith(begin({}, true, second), CoreErrorCode::InvalidArgument, L"native.68011ddbc07d53ce"));
    EXPECT_TRUE(
        FailsWith(coordinator_.DeleteSavedMarks(L"lay_main", L"prof_live", PersistedOutputMarkFamily::Broadcasting,
                                                artifact, {}, true, L"", false),
                  CoreErrorCode::InvalidArgument, L"native.85c781996073f3d0"));
    EXPECT_TRUE(
        FailsWith(coordinator_.UpdateBroadcastRange(L"lay_main", L"prof_live", L"", artifact, drawing, kS, 2 * kS, 0),
                  CoreErrorCode::InvalidArgument, L"native.85c781996073f3d0"));
    // Ending an export under another artifact id must not release this one, which the repeated
    // refusal confirms.
    coordinator_.EndExport(L"mark_other");
    EXPECT_TRUE(FailsWith(begin({}, true, second), CoreErrorCode::InvalidArgument, L"native.68011ddbc07d53ce"));
    coordinator_.EndExport(artifact);
    // Works again after the matching EndExport, and the row carries just the selected range.
    ASSERT_TRUE(Succeeds(begin({drawing}, false, second)));
    ASSERT_EQ(second.ranges.size(), 1u);
    EXPECT_EQ(second.ranges[0].rangeId, drawing);
}

TEST_F(SavedMarksTest, AFailedDeletionWritesBothSidecarsBack)
{
    RecordBroadcast(L"live", "Show.mkv");
    const std::wstring artifact = Only().artifactId;
    const std::string manual = Bytes(Media("Show - Manual Mark.xml"));
    const std::string automatic = Bytes(Media("Show - Auto Marking.xml"));
    // The store removes the deleted range's row; refuse exactly that.
    Execute("CREATE TRIGGER refuse_range_delete BEFORE DELETE ON core_output_mark_ranges BEGIN SELECT "
            "RAISE(ABORT, 'refused by the test'); END;");
    EXPECT_TRUE(coordinator_
                    .DeleteSavedMarks(L"lay_main", L"prof_live", PersistedOutputMarkFamily::Broadcasting, artifact,
                                      {RangeId(PersistedOutputMarkCategory::Draw)}, false, L"", false)
                    .Failed());
    // Both files are compared byte for byte, although only the drawing was selected: after the
    // failure the sidecars must be exactly as they were.
    EXPECT_EQ(Bytes(Media("Show - Manual Mark.xml")), manual);
    EXPECT_EQ(Bytes(Media("Show - Auto Marking.xml")), automatic);
    Execute("DROP TRIGGER refuse_range_delete;");
    // Rows and files agree again, so both ranges are still offered.
    EXPECT_EQ(Ranges(History()), (Strings{"1:1.0-3.0", "2:2.0-4.0"}));
}

} // namespace
} // namespace Orvex::Native::Output::Testing
