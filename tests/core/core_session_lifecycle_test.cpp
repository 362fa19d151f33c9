/*
 * Drives a core session through opening, closing, failed opening and reopening, and compares what
 * the session reports with what its SQLite file holds. A test seeds or prepares the file, opens it
 * through core_, then looks at the published domain, the snapshot and raw rows read with Value.
 * The startup_in_progress row links one run to the next: it is '1' while a session is open, a
 * successful Close turns it to '0', and the next opening uses it to report whether the run before
 * ended cleanly. The order of seeding, opening and closing is therefore part of what is being
 * tested.
 */
#include "tests/core/core_session_fixture.h"

#include "runtime/core/workspace/WorkspaceLookups.h"

#include <gtest/gtest.h>

#include <string>

namespace Orvex::Native::Core
{
namespace
{

using Testing::CoreSessionTest;
using Testing::FailsWith;
using Testing::Generic;
using Testing::MinimalValidWorkspace;
using Testing::Succeeds;

std::wstring DetailOf(const CoreResult& result)
{
    return result.detail;
}

// A file without a workspace is no error: the opening succeeds, publishes revision 1 with no
// active collection, and reports the setup as pending.
TEST_F(CoreSessionTest, AnEmptyDatabaseOpensWithSetupPendingAndClosesWithTheCleanMark)
{
    ASSERT_TRUE(Succeeds(core_->Open(DatabaseFile())));
    EXPECT_TRUE(core_->IsOpen());
    EXPECT_TRUE(core_->IsInitialSetupPending());
    const auto published = core_->ReadPublishedDomain();
    ASSERT_TRUE(published);
    EXPECT_EQ(published->shortcutRevision, 1u);
    EXPECT_TRUE(published->activeCollectionId.empty());
    EXPECT_EQ(Value("SELECT value FROM core_metadata WHERE key = 'startup_in_progress';"), "1");
    EXPECT_EQ(core_->DatabasePath(), DatabaseFile());
    EXPECT_EQ(core_->Snapshot().schemaVersion, 131u);

    // Both calls count, although the second finds nothing left to close: a count of n becomes n +
    // 2. Closing twice has to succeed as well.
    const std::uint64_t closes = core_->CloseCount();
    EXPECT_TRUE(Succeeds(core_->Close()));
    EXPECT_TRUE(Succeeds(core_->Close()));
    EXPECT_EQ(core_->CloseCount(), closes + 2);
    EXPECT_FALSE(core_->IsOpen());
    EXPECT_FALSE(core_->Persistence().IsOpen());
    // After Close there is no published domain at all, so a reader has to test the result before
    // using it.
    EXPECT_FALSE(core_->ReadPublishedDomain());
    EXPECT_EQ(Value("SELECT value FROM core_metadata WHERE key = 'startup_in_progress';"), "0");
}

TEST_F(CoreSessionTest, ASecondOpeningIsRefusedAndLeavesTheOpenSessionAlone)
{
    OpenSeeded();
    const auto published = core_->ReadPublishedDomain();
    // The path differs from the open one and no such file exists yet, so its absence at the end
    // shows that the refusal comes before a database is created.
    const CoreResult again = core_->Open(root_.Path() / "other.db");
    EXPECT_TRUE(FailsWith(again, CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)));
    EXPECT_TRUE(again.detail.empty());
    EXPECT_TRUE(core_->IsOpen());
    EXPECT_EQ(core_->ReadPublishedDomain(), published);
    EXPECT_EQ(core_->DatabasePath(), DatabaseFile());
    EXPECT_FALSE(std::filesystem::exists(root_.Path() / "other.db"));
}

TEST_F(CoreSessionTest, AWorkspaceOpensWithItsActiveCollectionPublished)
{
    OpenSeeded();
    EXPECT_FALSE(core_->IsInitialSetupPending());
    // The active collection is read by two routes, the domain state and the published domain, and
    // both must name the same one.
    const auto state = core_->AcquireDomainState();
    ASSERT_TRUE(state);
    EXPECT_EQ(ActiveCollectionId(*state), L"col_main");
    EXPECT_EQ(core_->ReadPublishedDomain()->activeCollectionId, L"col_main");
    EXPECT_EQ(core_->ReadPublishedDomain()->shortcutRevision, 1u);
    EXPECT_FALSE(core_->Snapshot().recovery.previousRunWasClean == false);
}

// The blocks run in order and depend on each other: the last one repairs and opens the very file
// that the first one seeded.
TEST_F(CoreSessionTest, FailedOpeningsLeaveTheDatabaseClosed)
{
    {
        SCOPED_TRACE("all collections inactive");
        // Collection and layout are both switched off, which leaves nothing active. Unlike an
        // empty database, this must fail as InvalidData and not open with setup pending.
        DomainSnapshot inactive = MinimalValidWorkspace();
        inactive.collections.front().is_active = false;
        inactive.layouts.front().is_active = false;
        Seed(inactive);
        const CoreResult opened = core_->Open(DatabaseFile());
        EXPECT_TRUE(FailsWith(opened, CoreErrorCode::InvalidData, Generic(CoreErrorCode::InvalidData)));
        EXPECT_TRUE(opened.detail.empty());
        EXPECT_FALSE(core_->IsOpen());
        EXPECT_FALSE(core_->Persistence().IsOpen());
        EXPECT_FALSE(core_->ReadPublishedDomain());
    }
    {
        SCOPED_TRACE("a file of a newer schema");
        const std::filesystem::path newer = root_.Path() / "newer.db";
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(newer.c_str(), &raw), SQLITE_OK);
        // The identity row claims schema 132, one above the 131 that an open session reports. Raw
        // SQLite puts exactly these values in the file.
        ASSERT_EQ(sqlite3_exec(raw,
                               "CREATE TABLE orvex_identity(id INTEGER PRIMARY KEY CHECK(id = 1), application_identity"
                               " TEXT NOT NULL, schema_version INTEGER NOT NULL, created_utc TEXT NOT NULL,"
                               " updated_utc TEXT NOT NULL);"
                               "INSERT INTO orvex_identity VALUES (1, 'Orvex.Native.CleanRebuild', 132, '', '');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
        const CoreResult opened = core_->Open(newer);
        EXPECT_TRUE(opened.Failed());
        // Only the beginning of the detail is fixed, because it names the stage that failed. A
        // mismatch prints the length of the text.
        EXPECT_TRUE(DetailOf(opened).starts_with(L"Stage=Persistence.Open; ")) << opened.detail.size();
        EXPECT_FALSE(core_->IsOpen());
        EXPECT_FALSE(core_->Persistence().IsOpen());
    }
    {
        SCOPED_TRACE("the session opens once the workspace is usable again");
        // A new core replaces the one whose openings failed. The flags are changed directly in the
        // file, since no session is open to edit them.
        core_ = MakeCore();
        Execute("UPDATE core_collections SET is_active = 1; UPDATE core_layouts SET is_active = 1;");
        EXPECT_TRUE(Succeeds(core_->Open(DatabaseFile())));
    }
}

TEST_F(CoreSessionTest, WithStudioModeOffTheProgramSceneBecomesThePreviewScene)
{
    DomainSnapshot workspace = MinimalValidWorkspace();
    SceneRecord second = workspace.scenes.front();
    second.id = L"scn_second";
    second.name = L"Second";
    workspace.scenes.push_back(second);
    // Only the preview is pointed at the second scene, so program and preview differ in the seeded
    // file. The opening settles this in favour of the preview: the program scene becomes
    // scn_second and the preview stays.
    workspace.collections.front().preview_scene_id = L"scn_second";
    OpenSeeded(workspace);

    const CollectionRecord* active = FindActiveCollection(*core_->AcquireDomainState());
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->program_scene_id, L"scn_second");
    EXPECT_EQ(active->preview_scene_id, L"scn_second");
    // The change must reach the file too, not only the state in memory.
    EXPECT_EQ(Value("SELECT program_scene_id FROM core_collections WHERE id = 'col_main';"), "scn_second");
}

TEST_F(CoreSessionTest, ReopeningAfterCloseRunsTheWholeOpeningAgain)
{
    OpenSeeded();
    ASSERT_TRUE(Succeeds(Rename(L"scn_main", L"Renamed")));
    ASSERT_TRUE(Succeeds(core_->Close()));
    // Close empties the domain state, so the name found after the next opening can only come from
    // the file.
    EXPECT_TRUE(core_->DomainState().collections.empty());

    ASSERT_TRUE(Succeeds(core_->Open(DatabaseFile())));
    EXPECT_EQ(SceneName(core_->DomainState(), L"scn_main"), L"Renamed");
    // The revision starts at 1 again and does not carry on from the session that made the rename.
    EXPECT_EQ(core_->ReadPublishedDomain()->shortcutRevision, 1u);
    EXPECT_TRUE(core_->Snapshot().recovery.previousRunWasClean);
    EXPECT_EQ(Value("SELECT value FROM core_metadata WHERE key = 'startup_in_progress';"), "1");
}

TEST_F(CoreSessionTest, ARunThatDidNotCloseIsReportedAtTheNextOpening)
{
    OpenSeeded();
    ASSERT_TRUE(Succeeds(core_->Close()));
    // What a run that ended without closing leaves behind.
    core_ = MakeCore();
    // The Close above left '0', so the mark is set back to '1' by hand. This has to happen before
    // Open, which judges the previous run by it.
    Execute("UPDATE core_metadata SET value = '1' WHERE key = 'startup_in_progress';");
    ASSERT_TRUE(Succeeds(core_->Open(DatabaseFile())));
    EXPECT_FALSE(core_->Snapshot().recovery.previousRunWasClean);
}

TEST_F(CoreSessionTest, AFailedCleanShutdownMarkIsReportedAndTheNextRunSeesAnUncleanEnd)
{
    OpenSeeded();
    // With this table blocked, Close cannot write its '0'. The block is lifted afterwards because
    // the openings below must write the mark again.
    RefuseWritesTo("core_metadata");
    EXPECT_TRUE(core_->Close().Failed());
    AllowWritesTo("core_metadata");
    // A Close that reports failure still ends the session and releases the database.
    EXPECT_FALSE(core_->IsOpen());
    EXPECT_FALSE(core_->Persistence().IsOpen());
    EXPECT_EQ(Value("SELECT value FROM core_metadata WHERE key = 'startup_in_progress';"), "1");

    // Every opening owes its own mark, whatever the closing before it managed.
    for (const bool previousRunWasClean : {false, true, true})
    {
        // The first pass finds the '1' left by the failed Close and reports false. Its own Close
        // writes '0', so the second and third pass report true.
        SCOPED_TRACE(previousRunWasClean);
        ASSERT_TRUE(Succeeds(core_->Open(DatabaseFile())));
        EXPECT_EQ(core_->Snapshot().recovery.previousRunWasClean, previousRunWasClean);
        ASSERT_TRUE(Succeeds(core_->Close()));
        EXPECT_EQ(Value("SELECT value FROM core_metadata WHERE key = 'startup_in_progress';"), "0");
    }
}

TEST_F(CoreSessionTest, TheDefaultOpeningUsesTheApplicationDataRoot)
{
    ASSERT_TRUE(Succeeds(core_->OpenDefault()));
    // OpenDefault is given no path, so the test asks the session for it and checks that it lies
    // below the data folder of the test's root.
    const std::filesystem::path database = core_->DatabasePath();
    EXPECT_TRUE(database.string().starts_with((root_.Path() / "data").string())) << database;
    EXPECT_TRUE(std::filesystem::exists(database));
}

TEST_F(CoreSessionTest, OperationsBeforeOpeningAreRefused)
{
    EXPECT_TRUE(FailsWith(Rename(L"scn_main", L"x"), CoreErrorCode::NotOpen, Generic(CoreErrorCode::NotOpen)));
    EXPECT_TRUE(FailsWith(core_->UndoDomainMutation(), CoreErrorCode::NotOpen, Generic(CoreErrorCode::NotOpen)));
    EXPECT_TRUE(FailsWith(core_->RedoDomainMutation(), CoreErrorCode::NotOpen, Generic(CoreErrorCode::NotOpen)));
    EXPECT_TRUE(FailsWith(core_->RollbackRecordedDomainMutation(DomainSnapshot{}), CoreErrorCode::NotOpen, Generic(CoreErrorCode::NotOpen)));
    // Starts as true so that the check below proves the refused call resets it.
    bool changed = true;
    EXPECT_TRUE(FailsWith(core_->ReconcileSourceVideoDimensions({}, changed), CoreErrorCode::NotOpen, Generic(CoreErrorCode::NotOpen)));
    EXPECT_FALSE(changed);
}

} // namespace
} // namespace Orvex::Native::Core
