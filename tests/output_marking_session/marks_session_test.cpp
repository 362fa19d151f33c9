// The application session's side of recording marks, over a real workspace database.

#include "runtime/output/OutputMarkingCoordinator.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{
namespace
{

// Drives a real ApplicationSession against a SQLite file in a temporary folder and checks the
// stored rows, the files on disk and the results the caller sees. The fixture points the home and
// data folders at that folder before a test builds its session, and reads the marks back over a
// connection of its own, so the checks do not depend on the session's view of its data. Much of
// what is tested happens when the session is destroyed, so tests end it with an explicit reset and
// look afterwards. Media durations are in nanoseconds, which is what the constant here counts.
constexpr std::uint64_t kSecond = 1'000'000'000;

class MarksSessionTest : public testing::Test
{
protected:
    MarksSessionTest()
    {
        // Both variables are set in the constructor, so they are in place before a test body can
        // create a session.
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
    }

    std::filesystem::path Database() const { return folder_.Path() / "core.db"; }

    // Passing false leaves out the core rows while the marking rows stay, which is how a test gets
    // marking without the core it depends on.
    std::unique_ptr<ApplicationSession> Session(bool withCore = true)
    {
        ApplicationSessionTables tables;
        if (withCore)
        {
            AppendCoreSessionRows(tables);
        }
        AppendOutputMarkingSessionRows(tables);
        // The path is widened byte by byte for the option, so the temporary path has to be plain
        // ASCII.
        const std::string path = Database().string();
        return std::make_unique<ApplicationSession>(
            std::vector<std::wstring>{L"--orvex-core-db=" + std::wstring(path.begin(), path.end())}, std::move(tables));
    }

    // "completed|in|out" of every stored range.
    std::vector<std::string> StoredRanges() const
    {
        sqlite3* db = nullptr;
        std::vector<std::string> rows;
        if (sqlite3_open_v2(Database().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        {
            // SQLite can hand back a handle even when opening fails, so it is closed here too. The
            // empty result then fails any comparison with expected rows.
            sqlite3_close(db);
            return rows;
        }
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(
                db,
                "SELECT a.completed, r.in_timestamp_ns, r.out_timestamp_ns FROM "
                "core_output_mark_ranges r JOIN core_output_mark_artifacts a ON a.artifact_id = r.artifact_id;",
                -1, &statement, nullptr) == SQLITE_OK)
        {
            while (sqlite3_step(statement) == SQLITE_ROW)
            {
                // An out mark that is still open prints as 0, whether the column holds 0 or NULL,
                // because SQLite reads NULL as integer 0.
                rows.push_back(std::to_string(sqlite3_column_int64(statement, 0)) + "|" +
                               std::to_string(sqlite3_column_int64(statement, 1)) + "|" +
                               std::to_string(sqlite3_column_int64(statement, 2)));
            }
        }
        // The statement goes before the connection, since sqlite3_close refuses to close while a
        // statement is still open. Finalizing a null statement does nothing.
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return rows;
    }

    Tests::TemporaryFolder folder_;
    Tests::ScopedEnvironment environment_;
};

TEST_F(MarksSessionTest, MarkingStartsWithTheCoreAndShutdownStoresTheFinalMarks)
{
    std::unique_ptr<ApplicationSession> session = Session();
    ASSERT_FALSE(session->Outcome().outputStartupFailed);
    const std::shared_ptr<Output::OutputMarkingCoordinator> marking = session->OutputMarking();
    ASSERT_NE(marking, nullptr);

    Output::OutputMarkingSessionConfig config;
    config.sessionId = L"rec";
    config.collectionId = L"col";
    config.layoutId = L"lay";
    config.layoutName = L"HD";
    config.profileId = L"prof";
    config.profileName = L"Rec";
    config.manualEnabled = true;
    ASSERT_TRUE(marking->Configure({config}).Succeeded());
    Output::OutputSessionSnapshot recording;
    recording.sessionId = L"rec";
    recording.state = Output::OutputSessionState::Running;
    recording.outputPath = folder_.Path() / "media" / "Show.mp4";
    // The media duration at the moment of the toggle becomes the in mark, so the range starts at
    // 1000000000.
    recording.mediaDurationNs = kSecond;
    ASSERT_TRUE(marking->Synchronize({recording}, {}).Succeeded());
    ASSERT_TRUE(marking->ToggleManual(L"lay", L"").Succeeded());
    // Moving on to 3 s does not close the range: the row still reads as not completed, with out at
    // 0.
    recording.mediaDurationNs = 3 * kSecond;
    ASSERT_TRUE(marking->Synchronize({recording}, {}).Succeeded());
    EXPECT_EQ(StoredRanges(), std::vector<std::string>{"0|1000000000|0"});

    // The local marking pointer still holds the coordinator, so it is the end of the session, not
    // of the coordinator, that completes the range. The out mark is the last synchronized
    // duration, 3 s.
    session.reset();
    EXPECT_EQ(StoredRanges(), std::vector<std::string>{"1|1000000000|3000000000"});
    EXPECT_TRUE(std::filesystem::exists(folder_.Path() / "media" / "Show - Manual Mark.xml"));
}

TEST_F(MarksSessionTest, WithoutACoreSessionMarkingCannotStart)
{
    std::unique_ptr<ApplicationSession> session = Session(false);
    // The session object is still built; the failure is reported through its outcome, and no
    // coordinator is handed out.
    EXPECT_TRUE(session->Outcome().outputStartupFailed);
    EXPECT_EQ(session->Outcome().outputStartupMessage, L"Recording marks could not start.");
    EXPECT_EQ(session->OutputMarking(), nullptr);
}

TEST_F(MarksSessionTest, AManualMarkNeedsTheOutputCoordinator)
{
    // The marking rows are present here, yet the toggle through the session fails, unlike the
    // direct call on the coordinator in the first test.
    std::unique_ptr<ApplicationSession> session = Session();
    const RuntimeResult result = session->ToggleOutputManualMark(L"lay", L"");
    EXPECT_EQ(result.code, RuntimeCode::Failed);
    EXPECT_EQ(result.message, L"Output marking is unavailable.");
}

TEST_F(MarksSessionTest, PreviewClipsAreKeptUpToSixtyFourAndDeletedOnRelease)
{
    std::unique_ptr<ApplicationSession> session = Session();
    std::vector<std::wstring> leases;
    std::vector<std::filesystem::path> clips;
    // Rounds 0 to 63 fill the 64 places and round 64 is the one refused.
    for (int i = 0; i < 65; ++i)
    {
        const std::filesystem::path folder = folder_.Path() / ("preview-" + std::to_string(i));
        std::filesystem::create_directories(folder);
        clips.push_back(folder / "clip.mp4");
        // The temporary stream closes at the end of the statement, so the clip is fully written
        // before it is retained.
        std::ofstream(clips.back()) << "clip";
        std::wstring lease;
        const RuntimeResult retained = session->RetainBroadcastMarkPreview(clips.back(), lease);
        if (i < 64)
        {
            ASSERT_TRUE(retained.Succeeded()) << i;
            EXPECT_EQ(lease.rfind(L"mark-preview_", 0), 0u);
            // The prefix is 13 characters long and 32 more follow, 45 in all.
            EXPECT_EQ(lease.size(), 13u + 32u);
            leases.push_back(lease);
        }
        else
        {
            EXPECT_EQ(retained.code, RuntimeCode::Failed);
            EXPECT_EQ(retained.message, L"A clip preview could not be kept open. Close a preview and try again.");
            EXPECT_TRUE(lease.empty());
            // A refused clip is left untouched.
            EXPECT_TRUE(std::filesystem::exists(clips.back()));
        }
    }
    EXPECT_TRUE(std::filesystem::exists(clips.front()));
    ASSERT_TRUE(session->ReleaseBroadcastMarkPreview(leases.front()).Succeeded());
    // The clip was alone in its folder, so the folder goes with it.
    EXPECT_FALSE(std::filesystem::exists(clips.front().parent_path()));
    // Releasing a lease a second time counts as success, so a caller may repeat it.
    EXPECT_TRUE(session->ReleaseBroadcastMarkPreview(leases.front()).Succeeded());

    // A folder that still holds other files stays when its clip goes.
    std::ofstream(clips[1].parent_path() / "other.txt") << "x";
    ASSERT_TRUE(session->ReleaseBroadcastMarkPreview(leases[1]).Succeeded());
    EXPECT_FALSE(std::filesystem::exists(clips[1]));
    EXPECT_TRUE(std::filesystem::exists(clips[1].parent_path()));

    std::wstring lease;
    // Two releases have brought the count down to 62, so the clip refused earlier now finds a
    // place.
    EXPECT_TRUE(session->RetainBroadcastMarkPreview(clips.back(), lease).Succeeded());
    // Leases never released go with the session.
    session.reset();
    EXPECT_FALSE(std::filesystem::exists(clips.back()));
}

} // namespace
} // namespace Orvex::Native::Runtime
