/*
 * Checks how a session keeps output mark artifacts and their ranges in an SQLite file: saving,
 * ordered loading, resaving, refusal of bad input and deletion. Artifact and Range build a row
 * that saves as it stands. The tests change a detail of it, save it, then look at the outcome
 * through a load or by raw SQL on the session's own connection. The fixture opens a new database
 * before a test body runs, while the last test uses a session that was never opened.
 */
#include "runtime/core/persistence/PersistenceSession.h"
#include "tests/core/persistence_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Core;
using Orvex::Tests::TemporaryFolder;
using namespace Orvex::Tests::Persistence;

PersistedOutputMarkRangeRow Range(const wchar_t* id, PersistedOutputMarkCategory category, std::int64_t in,
                                  std::int64_t out)
{
    PersistedOutputMarkRangeRow range;
    range.rangeId = id;
    range.category = category;
    range.sourceId = L"src";
    range.sourceName = L"Camera";
    range.inTimestampNs = in;
    range.outTimestampNs = out;
    return range;
}

// The three ranges cover the accepted shapes: r1 runs 10 to 20, r2 has an out point of 0 below its
// in point of 5, and r3 starts and ends at 30. Their in points 10, 5, 30 are not ascending, so a
// load that sorted by time would be told apart from one that keeps list order.
PersistedOutputMarkArtifactRow Artifact(const wchar_t* id, const wchar_t* layout, std::int64_t started,
                                        const wchar_t* profileName = L"Profile")
{
    PersistedOutputMarkArtifactRow artifact;
    artifact.artifactId = id;
    artifact.collectionId = L"col";
    artifact.layoutId = layout;
    artifact.layoutName = L"Layout";
    artifact.profileId = L"prof";
    artifact.profileName = profileName;
    artifact.mediaPath = L"/media/a.mp4";
    artifact.startedUnixMs = started;
    artifact.ranges = {Range(L"r1", PersistedOutputMarkCategory::Zoom, 10, 20),
                       Range(L"r2", PersistedOutputMarkCategory::MediaVideo, 5, 0),
                       Range(L"r3", PersistedOutputMarkCategory::Manual, 30, 30)};
    return artifact;
}

// Reduces a load to its ids, so that one comparison checks both which artifacts came back and in
// what order.
std::vector<std::wstring> Ids(const std::vector<PersistedOutputMarkArtifactRow>& artifacts)
{
    std::vector<std::wstring> ids;
    for (const PersistedOutputMarkArtifactRow& artifact : artifacts)
    {
        ids.push_back(artifact.artifactId);
    }
    return ids;
}

// The folder is declared before the session, so the session is destroyed first and the database
// file's folder outlives it.
class OutputMarkArtifactsTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(session.Open(folder.Path() / "s.db").Succeeded()); }
    // Takes several statements in one string. A failed ASSERT leaves only this helper: the calling
    // test goes on, with the failure recorded.
    void Exec(const std::string& sql) { ASSERT_TRUE(session.Connection().Execute(sql.c_str()).Succeeded()) << sql; }
    // The last column is 1 while a row still carries the 'T0' time that a test planted and 0 once
    // the row has been written again, so the result shows which rows a save touched.
    std::vector<std::string> Ranges()
    {
        return QueryRows(session.Connection(), "SELECT artifact_id, range_id, sort_order, updated_utc = 'T0' FROM "
                                               "core_output_mark_ranges ORDER BY artifact_id, sort_order;");
    }

    TemporaryFolder folder;
    PersistenceSession session;
};

TEST_F(OutputMarkArtifactsTest, ArtifactsLoadNewestFirstWithTheirRangesInOrder)
{
    // Saved first but expected last: b, a and c all started at 100, and such ties come in profile
    // name order, Alpha, alpha, zeta. Artifact d started at 200 and leads, although it was saved
    // after the others.
    PersistedOutputMarkArtifactRow broadcast = Artifact(L"b", L"lay1", 100, L"zeta");
    broadcast.family = PersistedOutputMarkFamily::Broadcasting;
    broadcast.completed = true;
    broadcast.manualSidecarPath = L"/media/a.Manual.json";
    ASSERT_TRUE(session.SaveOutputMarkArtifact(broadcast).Succeeded());
    ASSERT_TRUE(session.SaveOutputMarkArtifact(Artifact(L"a", L"lay1", 100, L"Alpha")).Succeeded());
    ASSERT_TRUE(session.SaveOutputMarkArtifact(Artifact(L"c", L"lay1", 100, L"alpha")).Succeeded());
    PersistedOutputMarkArtifactRow empty = Artifact(L"d", L"lay2", 200);
    // An artifact without ranges is valid and must still show up in a load.
    empty.ranges.clear();
    ASSERT_TRUE(session.SaveOutputMarkArtifact(empty).Succeeded());

    std::vector<PersistedOutputMarkArtifactRow> loaded;
    // An empty layout id means no filter, so artifacts of both layouts come back.
    ASSERT_TRUE(session.LoadOutputMarkArtifacts(L"", loaded).Succeeded());
    EXPECT_EQ(Ids(loaded), (std::vector<std::wstring>{L"d", L"a", L"c", L"b"}));
    EXPECT_TRUE(loaded[0].ranges.empty());
    const PersistedOutputMarkArtifactRow& b = loaded[3];
    EXPECT_EQ(b.family, PersistedOutputMarkFamily::Broadcasting);
    EXPECT_TRUE(b.completed);
    EXPECT_EQ(b.manualSidecarPath, L"/media/a.Manual.json");
    EXPECT_EQ(b.profileName, L"zeta");
    ASSERT_EQ(b.ranges.size(), 3u);
    // Ranges return in the order of the saved list, r1, r2, r3, not by their in points 10, 5, 30.
    EXPECT_EQ(b.ranges[0].rangeId, L"r1");
    EXPECT_EQ(b.ranges[0].category, PersistedOutputMarkCategory::Zoom);
    EXPECT_EQ(b.ranges[0].inTimestampNs, 10);
    EXPECT_EQ(b.ranges[0].outTimestampNs, 20);
    EXPECT_EQ(b.ranges[1].rangeId, L"r2");
    EXPECT_EQ(b.ranges[1].category, PersistedOutputMarkCategory::MediaVideo);
    EXPECT_EQ(b.ranges[1].sourceName, L"Camera");
    EXPECT_EQ(b.ranges[2].rangeId, L"r3");

    // The vector still holds four artifacts here. A load replaces its content, so one is left now,
    // and none after the unknown layout below, which counts as success.
    ASSERT_TRUE(session.LoadOutputMarkArtifacts(L"lay2", loaded).Succeeded());
    EXPECT_EQ(Ids(loaded), (std::vector<std::wstring>{L"d"}));
    ASSERT_TRUE(session.LoadOutputMarkArtifacts(L"nope", loaded).Succeeded());
    EXPECT_TRUE(loaded.empty());
}

TEST_F(OutputMarkArtifactsTest, ResavingWritesOnlyWhatChanged)
{
    ASSERT_TRUE(session.SaveOutputMarkArtifact(Artifact(L"a", L"lay", 100)).Succeeded());
    ASSERT_TRUE(session.SaveOutputMarkArtifact(Artifact(L"other", L"lay", 50)).Succeeded());
    // Plants a time that a normal save would not write, so any row the next save rewrites loses
    // it. The artifact named other is there to show that saving one artifact leaves another's rows
    // alone.
    Exec("UPDATE core_output_mark_ranges SET updated_utc = 'T0'; UPDATE core_output_mark_artifacts SET "
         "updated_utc = 'T0';");

    PersistedOutputMarkArtifactRow artifact = Artifact(L"a", L"lay", 100);
    // Without r1 the list is r2, r3, and their stored positions, counted from 1, go from 2 and 3
    // to 1 and 2.
    artifact.ranges.erase(artifact.ranges.begin());
    ASSERT_TRUE(session.SaveOutputMarkArtifact(artifact).Succeeded());
    // r2 and r3 moved up one place, so their sort order changed; nothing else did.
    EXPECT_EQ(Ranges(), (std::vector<std::string>{"a|r2|1|0", "a|r3|2|0", "other|r1|1|1", "other|r2|2|1",
                                                  "other|r3|3|1"}));
    // No column of the artifact itself changed, so its row keeps the planted time even though its
    // ranges were rewritten.
    EXPECT_EQ(QueryInt(session.Connection(), "SELECT COUNT(*) FROM core_output_mark_artifacts WHERE updated_utc<>'T0';"),
              0);
}

TEST_F(OutputMarkArtifactsTest, InvalidArtifactsAndRangesLeaveTheStoredOneAsItWas)
{
    ASSERT_TRUE(session.SaveOutputMarkArtifact(Artifact(L"a", L"lay", 100)).Succeeded());
    const std::vector<std::string> before = Ranges();
    // One way to spoil a good artifact, with the message key that the refusal must carry.
    struct Case
    {
        std::function<void(PersistedOutputMarkArtifactRow&)> breakage;
        const wchar_t* key;
    };
    // The key tells which group of rules failed: required artifact fields, the family value, or a
    // range. The range cases spoil ranges[1], which is r3 once r1 is erased. Its in point is 30,
    // so an out point of 29 is refused, while the untouched 30 is accepted.
    const Case cases[] = {
        {[](auto& a) { a.mediaPath.clear(); }, L"native.bdd43b775f09e948"},
        {[](auto& a) { a.layoutName.clear(); }, L"native.bdd43b775f09e948"},
        {[](auto& a) { a.startedUnixMs = 0; }, L"native.bdd43b775f09e948"},
        {[](auto& a) { a.family = static_cast<PersistedOutputMarkFamily>(3); }, L"native.c54c992c8df13efb"},
        {[](auto& a) { a.ranges[1].rangeId.clear(); }, L"native.7952e1b90a62b911"},
        {[](auto& a) { a.ranges[1].category = static_cast<PersistedOutputMarkCategory>(8); },
         L"native.7952e1b90a62b911"},
        {[](auto& a) { a.ranges[1].inTimestampNs = -1; }, L"native.7952e1b90a62b911"},
        {[](auto& a) { a.ranges[1].outTimestampNs = 29; }, L"native.7952e1b90a62b911"},
        {[](auto& a) { a.ranges[1].outTimestampNs = -5; }, L"native.7952e1b90a62b911"},
    };
    for (const Case& c : cases)
    {
        PersistedOutputMarkArtifactRow artifact = Artifact(L"a", L"lay", 100);
        // Dropping r1 makes the save a real change besides the fault. If it deleted or renumbered
        // rows before noticing the fault, the comparison with the earlier rows would show it.
        artifact.ranges.erase(artifact.ranges.begin());
        c.breakage(artifact);
        const CoreResult result = session.SaveOutputMarkArtifact(artifact);
        EXPECT_EQ(result.code, CoreErrorCode::InvalidArgument);
        EXPECT_EQ(result.messageKey, c.key);
        EXPECT_EQ(Ranges(), before);
    }
}

TEST_F(OutputMarkArtifactsTest, StoredRowsThatBreakTheRulesAreReadAsDamagedOrMended)
{
    ASSERT_TRUE(session.SaveOutputMarkArtifact(Artifact(L"a", L"lay", 100)).Succeeded());
    Exec("UPDATE core_output_mark_artifacts SET family = 5;");
    std::vector<PersistedOutputMarkArtifactRow> loaded;
    ASSERT_TRUE(session.LoadOutputMarkArtifacts(L"lay", loaded).Succeeded());
    // An unknown stored family does not fail the load; the artifact is read as a recording.
    EXPECT_EQ(loaded[0].family, PersistedOutputMarkFamily::Recording);

    // An unknown range category is treated more strictly than the family: the load fails, yet the
    // vector still holds the artifact with its two other ranges. Callers must go by the result,
    // not by whether rows arrived.
    Exec("UPDATE core_output_mark_ranges SET category = 0 WHERE range_id = 'r3';");
    const CoreResult result = session.LoadOutputMarkArtifacts(L"lay", loaded);
    EXPECT_EQ(result.code, CoreErrorCode::InvalidData);
    EXPECT_EQ(result.messageKey, L"native.679eedad31c41716");
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].ranges.size(), 2u);
}

TEST_F(OutputMarkArtifactsTest, DeletingRemovesTheArtifactWithItsRanges)
{
    ASSERT_TRUE(session.SaveOutputMarkArtifact(Artifact(L"a", L"lay", 100)).Succeeded());
    ASSERT_TRUE(session.SaveOutputMarkArtifact(Artifact(L"b", L"lay", 50)).Succeeded());
    ASSERT_TRUE(session.DeleteOutputMarkArtifact(L"a").Succeeded());
    // Deleting an id that is not stored succeeds, so a repeated delete does no harm. An empty id
    // is refused, as the last check shows.
    ASSERT_TRUE(session.DeleteOutputMarkArtifact(L"missing").Succeeded());
    // Asks the range table directly, because ranges left behind without their artifact need not
    // show up in a load.
    EXPECT_EQ(QueryRows(session.Connection(), "SELECT DISTINCT artifact_id FROM core_output_mark_ranges;"),
              (std::vector<std::string>{"b"}));
    std::vector<PersistedOutputMarkArtifactRow> loaded;
    ASSERT_TRUE(session.LoadOutputMarkArtifacts(L"", loaded).Succeeded());
    EXPECT_EQ(Ids(loaded), (std::vector<std::wstring>{L"b"}));
    EXPECT_EQ(session.DeleteOutputMarkArtifact(L"").messageKey, L"native.b5cc2bd05c3ef7bd");
}

TEST(OutputMarkArtifactsClosedTest, AClosedSessionRefusesEveryOperation)
{
    PersistenceSession session;
    // Starts with one element so that the emptying is visible: even a refused load clears its
    // output.
    std::vector<PersistedOutputMarkArtifactRow> loaded(1);
    EXPECT_EQ(session.LoadOutputMarkArtifacts(L"", loaded).messageKey, L"native.d777df609266752d");
    EXPECT_TRUE(loaded.empty());
    EXPECT_EQ(session.SaveOutputMarkArtifact(Artifact(L"a", L"lay", 1)).messageKey, L"native.5c68bac4f1549792");
    EXPECT_EQ(session.DeleteOutputMarkArtifact(L"a").messageKey, L"native.PersistenceSession.969fc6e1b284");
}

} // namespace
