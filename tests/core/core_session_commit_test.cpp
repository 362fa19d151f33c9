/*
 * Checks what a workspace edit leaves behind when CoreSession commits or refuses it: the published
 * domain record, the database rows, the workspace snapshot, the observer calls and the undo depth.
 * Edits go through RunDomainEdit or Rename, or change the workspace directly and then call
 * SaveDomainMutation. In the direct form the snapshot has to be taken before the change, because
 * it is handed to the commit as the previous state. Domain notifications collect in one list on
 * the fixture, so a test that makes setup edits clears it before asserting on it. The last test
 * holds a commit open on a second thread while the main thread reads.
 */
#include "tests/core/core_session_fixture.h"

#include "runtime/core/workspace/WorkspaceLookups.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Scope = CoreSession::DomainMutationScope;
using Testing::CoreSessionTest;
using Testing::FailsWith;
using Testing::Succeeds;

class CoreCommitTest : public CoreSessionTest
{
protected:
    void SetUp() override
    {
        // Opening comes before the observer is registered, so nothing that happens while the
        // session opens can land in observed_.
        OpenSeeded();
        // Only the name of scn_main is kept from each snapshot. A commit that leaves that scene
        // alone still adds an entry, with the same name on both sides.
        core_->SetDomainObserver([this](const DomainSnapshot& previous, const DomainSnapshot& current) {
            observed_.push_back({SceneName(previous, L"scn_main"), SceneName(current, L"scn_main")});
        });
    }

    // Adds a second collection "Second" through the workspace and commits it.
    std::wstring AddCollection()
    {
        // CreateCollection fills this in, and its id is then needed for the layout. If the first
        // call fails, its result is returned at once and no layout is tried. A function that
        // returns a value cannot use the ASSERT macros, so a failure here does not stop the test;
        // callers can check the returned id.
        CollectionRecord created;
        EXPECT_TRUE(Succeeds(core_->RunDomainEdit(L"closed", [&](WorkspaceSession& workspace) {
            CoreResult result = workspace.CreateCollection(L"Second", created);
            LayoutRecord layout;
            return result.Failed() ? result : workspace.CreateLayout(created.id, L"Second layout", layout);
        })));
        return created.id;
    }

    // Pairs of the scene name before and after, in the order the commits were observed.
    std::vector<std::pair<std::wstring, std::wstring>> observed_;
};

TEST_F(CoreCommitTest, AnEditIsSavedPublishedRecordedAndObserved)
{
    const auto before = core_->ReadPublishedDomain();
    ASSERT_TRUE(Succeeds(Rename(L"scn_main", L"Renamed")));

    const auto after = core_->ReadPublishedDomain();
    // A commit publishes a new record instead of altering the one already handed out, so the two
    // handles must differ.
    ASSERT_NE(after, before);
    EXPECT_EQ(SceneName(after->snapshot, L"scn_main"), L"Renamed");
    // A reader's record stays as it was.
    EXPECT_EQ(SceneName(before->snapshot, L"scn_main"), L"Scene");
    EXPECT_EQ(Value("SELECT name FROM core_scenes WHERE id = 'scn_main';"), "Renamed");
    ASSERT_EQ(observed_.size(), 1u);
    EXPECT_EQ(observed_.front(), std::make_pair(std::wstring(L"Scene"), std::wstring(L"Renamed")));
    EXPECT_EQ(UndoDepth(), 1);
}

TEST_F(CoreCommitTest, ARefusedSaveChangesNothingAndNotifiesNobody)
{
    const auto published = core_->ReadPublishedDomain();
    const DomainSnapshot workspace = core_->Workspace().Snapshot();
    // With writes to the scenes table refused, the rename cannot be saved. The published record,
    // workspace, row and observer list must then all look as they did before the call.
    RefuseWritesTo("core_scenes");

    const CoreResult renamed = Rename(L"scn_main", L"Renamed");
    EXPECT_TRUE(renamed.Failed());
    EXPECT_EQ(core_->ReadPublishedDomain(), published);
    EXPECT_EQ(core_->Workspace().Snapshot(), workspace);
    EXPECT_EQ(Value("SELECT name FROM core_scenes WHERE id = 'scn_main';"), "Scene");
    EXPECT_TRUE(observed_.empty());
    AllowWritesTo("core_scenes");
    EXPECT_EQ(UndoDepth(), 0);
}

TEST_F(CoreCommitTest, AnEditThatFailsInTheWorkspaceNeverReachesTheCommit)
{
    const auto published = core_->ReadPublishedDomain();
    // The unknown id is turned down by the workspace itself, and its NotFound code reaches the
    // caller.
    EXPECT_EQ(Rename(L"scn_missing", L"Renamed").code, CoreErrorCode::NotFound);
    EXPECT_EQ(core_->ReadPublishedDomain(), published);
    EXPECT_TRUE(observed_.empty());
    EXPECT_EQ(UndoDepth(), 0);
}

TEST_F(CoreCommitTest, AnUnrecordedEditIsSavedAndObservedWithoutAnUndoStep)
{
    const DomainSnapshot previous = core_->Workspace().Snapshot();
    ASSERT_TRUE(Succeeds(core_->Workspace().RenameScene(L"scn_main", L"Measured")));
    // The workspace already holds the new name here; the call saves it against the earlier
    // snapshot. The two empty arguments are the transaction step and the related settings. This
    // scope saves and notifies like an edit but leaves the undo depth at 0.
    ASSERT_TRUE(Succeeds(core_->SaveDomainMutation(previous, Scope::UnrecordedEdit, {}, {})));

    EXPECT_EQ(SceneName(*core_->AcquireDomainState(), L"scn_main"), L"Measured");
    EXPECT_EQ(Value("SELECT name FROM core_scenes WHERE id = 'scn_main';"), "Measured");
    EXPECT_EQ(observed_.size(), 1u);
    EXPECT_EQ(UndoDepth(), 0);
}

TEST_F(CoreCommitTest, TheHistoryKeepsTheLatest256Edits)
{
    // One edit more than the history holds, giving the names "Name 1" to "Name 257".
    for (int edit = 1; edit <= 257; ++edit)
    {
        ASSERT_TRUE(Succeeds(Rename(L"scn_main", (L"Name " + std::to_wstring(edit)).c_str())));
    }
    int undone = 0;
    // The loop ends at the first undo that fails, which is how an exhausted history shows. From
    // "Name 257", 256 undos lead back to "Name 1"; with all 257 steps kept, the count would be 257
    // and the name "Scene".
    while (core_->UndoDomainMutation().Succeeded())
    {
        ++undone;
    }
    EXPECT_EQ(undone, 256);
    // The oldest step was dropped: the first edit's result is as far back as it goes.
    EXPECT_EQ(SceneName(core_->DomainState(), L"scn_main"), L"Name 1");
}

TEST_F(CoreCommitTest, AStepCommitsInTheSameTransactionOrNotAtAll)
{
    {
        SCOPED_TRACE("a failing step rolls the workspace rows back");
        const DomainSnapshot previous = core_->Workspace().Snapshot();
        ASSERT_TRUE(Succeeds(core_->Workspace().RenameScene(L"scn_main", L"With step")));
        const CoreResult result = core_->SaveDomainMutation(
            previous, Scope::Edit,
            [] { return CoreFailure(CoreErrorCode::StorageFailed, L"The step could not be stored."); }, {});
        // The step's own code and message come back to the caller unchanged.
        EXPECT_TRUE(FailsWith(result, CoreErrorCode::StorageFailed, L"The step could not be stored."));
        EXPECT_EQ(Value("SELECT name FROM core_scenes WHERE id = 'scn_main';"), "Scene");
        // The workspace goes back along with the rows, so the next block starts from the original
        // name again.
        EXPECT_EQ(core_->Workspace().Snapshot(), previous);
        EXPECT_TRUE(observed_.empty());
    }
    {
        SCOPED_TRACE("a step that succeeds commits with the rows");
        const DomainSnapshot previous = core_->Workspace().Snapshot();
        ASSERT_TRUE(Succeeds(core_->Workspace().RenameScene(L"scn_main", L"With step")));
        // Set from within the step, since the transaction depth has to be read while the commit is
        // still running.
        bool inTransaction = false;
        ASSERT_TRUE(Succeeds(core_->SaveDomainMutation(previous, Scope::Edit, [&] {
            inTransaction = core_->Persistence().TransactionDepth() > 0;
            return CoreOk();
        }, {})));
        EXPECT_TRUE(inTransaction);
        EXPECT_EQ(Value("SELECT name FROM core_scenes WHERE id = 'scn_main';"), "With step");
    }
}

TEST_F(CoreCommitTest, SettingsCannotJoinAStepOrACollectionChange)
{
    const DomainSnapshot previous = core_->Workspace().Snapshot();
    ASSERT_TRUE(Succeeds(core_->Workspace().RenameScene(L"scn_main", L"Renamed")));
    bool stepRan = false;
    const CoreResult result = core_->SaveDomainMutation(
        previous, Scope::Edit,
        [&] {
            stepRan = true;
            return CoreOk();
        },
        {SettingSnapshot{L"studioMode.duplicateScene", SettingValue::Boolean(true)}});
    // Settings passed together with a step are refused before the step runs, hence the flag. The
    // rename made beforehand is also taken back out of the workspace.
    EXPECT_TRUE(FailsWith(result, CoreErrorCode::InvalidArgument,
                          L"Related settings require one active workspace transaction."));
    EXPECT_FALSE(stepRan);
    EXPECT_EQ(core_->Workspace().Snapshot(), previous);
    EXPECT_EQ(Value("SELECT name FROM core_scenes WHERE id = 'scn_main';"), "Scene");
}

TEST_F(CoreCommitTest, ASceneSelectionNeedsTheSameActiveCollection)
{
    const std::wstring second = AddCollection();
    ASSERT_FALSE(second.empty());
    // Adding the collection was itself a commit. Its notification is dropped, and the published
    // record is read afterwards, so the later checks see only the refused selection.
    observed_.clear();
    const auto published = core_->ReadPublishedDomain();

    const DomainSnapshot previous = core_->Workspace().Snapshot();
    ASSERT_TRUE(Succeeds(core_->Workspace().SetActiveCollection(second)));
    // The active collection now differs from the one in previous, which this scope does not
    // accept. The refusal also restores the earlier collection in the workspace.
    const CoreResult result = core_->SaveDomainMutation(previous, Scope::SceneSelection, {}, {});
    EXPECT_TRUE(FailsWith(result, CoreErrorCode::InvalidState, Testing::Generic(CoreErrorCode::InvalidState)));
    EXPECT_EQ(core_->Workspace().Snapshot(), previous);
    EXPECT_EQ(core_->ReadPublishedDomain(), published);
    EXPECT_TRUE(observed_.empty());
}

TEST_F(CoreCommitTest, ASceneSelectionStoresOnlyThePreviewAndProgramScenes)
{
    CollectionRecord active = *FindActiveCollection(core_->Workspace().Snapshot());
    SceneRecord created;
    ASSERT_TRUE(Succeeds(core_->RunDomainEdit(
        L"closed", [&](WorkspaceSession& workspace) { return workspace.CreateScene(active.id, L"Second", created); })));
    // Creating the scene was an edit too, so the check below is relative: the selection must add
    // exactly one step.
    const int depth = UndoDepth();

    const DomainSnapshot previous = core_->Workspace().Snapshot();
    ASSERT_TRUE(Succeeds(core_->Workspace().SetPreviewProgramScenes(created.id, created.id)));
    ASSERT_TRUE(Succeeds(core_->SaveDomainMutation(previous, Scope::SceneSelection, {}, {})));
    // Joining both columns lets one query check the pair. The id is narrowed character by
    // character, which holds only for plain ASCII ids.
    EXPECT_EQ(Value("SELECT preview_scene_id || '|' || program_scene_id FROM core_collections WHERE is_active = 1;"),
              std::string(created.id.begin(), created.id.end()) + "|" + std::string(created.id.begin(), created.id.end()));
    EXPECT_EQ(UndoDepth(), depth + 1);
}

TEST_F(CoreCommitTest, SwitchingTheActiveCollectionRaisesTheShortcutRevision)
{
    const std::wstring second = AddCollection();
    // Read after the collection was added, so that only the rename and the switch are measured.
    const std::uint64_t revision = core_->ReadPublishedDomain()->shortcutRevision;
    // Unchanged bindings and collection keep the revision.
    ASSERT_TRUE(Succeeds(Rename(L"scn_main", L"Renamed")));
    EXPECT_EQ(core_->ReadPublishedDomain()->shortcutRevision, revision);

    ASSERT_TRUE(Succeeds(core_->RunDomainEdit(
        L"closed", [&](WorkspaceSession& workspace) { return workspace.SetActiveCollection(second); })));
    const auto published = core_->ReadPublishedDomain();
    EXPECT_EQ(published->activeCollectionId, second);
    EXPECT_EQ(published->shortcutRevision, revision + 1);
    // The answer has three values: true or false for a known layout, and no value for an id that
    // is not found.
    EXPECT_EQ(core_->LayoutBelongsToActiveCollection(L"lay_main"), std::optional<bool>(false));
    EXPECT_EQ(core_->LayoutBelongsToActiveCollection(L"lay_missing"), std::nullopt);
}

TEST_F(CoreCommitTest, AnAppearanceChangeOfTheActiveCollectionMovesTheStudioModeKey)
{
    EXPECT_FALSE(core_->UsesFloatingAppearance());
    // An edit that only changes the active collection's appearance, committed as a copy.
    const DomainSnapshot previous = core_->Workspace().Snapshot();
    // Flipping the flag on a copy keeps previous intact for the commit. The test relies on the
    // first collection being the active one.
    DomainSnapshot floating = previous;
    floating.collections.front().use_floating_ui = true;
    core_->Workspace().RestoreSnapshot(floating);
    ASSERT_TRUE(Succeeds(core_->SaveDomainMutation(previous, Scope::Edit, {}, {})));
    EXPECT_TRUE(core_->UsesFloatingAppearance());
}

TEST_F(CoreCommitTest, TheStudioModeObserverHearsOnlyChanges)
{
    std::vector<std::pair<bool, bool>> calls;
    // The lambda refers to the local vector, so the observer is removed again before the test
    // ends.
    core_->SetStudioModeObserver([&](bool enabled, bool announced) { calls.emplace_back(enabled, announced); });
    ASSERT_TRUE(Succeeds(Rename(L"scn_main", L"Renamed")));
    EXPECT_TRUE(calls.empty());
    // An explicit publish reaches the observer though this test changed no mode: enabled is false,
    // announced is true.
    core_->PublishStudioMode();
    EXPECT_EQ(calls, (std::vector<std::pair<bool, bool>>{{false, true}}));

    // Removing the observers: commits complete the same way.
    core_->SetStudioModeObserver({});
    core_->SetDomainObserver({});
    observed_.clear();
    ASSERT_TRUE(Succeeds(Rename(L"scn_main", L"Again")));
    EXPECT_TRUE(observed_.empty());
    EXPECT_EQ(SceneName(core_->DomainState(), L"scn_main"), L"Again");
}

TEST_F(CoreCommitTest, TheReadersAnswerFromThePublishedState)
{
    EXPECT_EQ(core_->LayoutBelongsToActiveCollection(L"lay_main"), std::optional<bool>(true));
    EXPECT_EQ(core_->LayoutPresetOptions(), core_->ReadPublishedDomain()->layoutPresetOptions);
    EXPECT_FALSE(core_->SourceTypes().empty());
    ASSERT_TRUE(Succeeds(core_->Close()));
    // After closing there is no state to acquire, yet the other readers still answer: an empty
    // domain, no value for the layout, and the preset catalog as built without a session.
    EXPECT_FALSE(core_->AcquireDomainState());
    EXPECT_TRUE(core_->DomainState().scenes.empty());
    EXPECT_EQ(core_->LayoutBelongsToActiveCollection(L"lay_main"), std::nullopt);
    EXPECT_EQ(core_->LayoutPresetOptions(), BuildLayoutPresetCatalog());
}

// The readers take the published state under the publish mutex alone (the settings
// under the settings session's own lock): a commit held
// inside its transaction step (on another thread, with the session mutex and the
// database transaction taken) does not keep them waiting. Were they to wait, the
// step would never be released and the test would not end.
TEST_F(CoreCommitTest, ReadersDoNotWaitForACommitHeldInsideItsStep)
{
    // The first promise reports that the step is running; the second keeps it there until the main
    // thread has finished reading.
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::thread editor([&] {
        // The mutex is taken before the snapshot and held until the commit returns, so it stays
        // locked throughout the reads below.
        std::lock_guard lock(core_->SessionMutex());
        const DomainSnapshot previous = core_->Workspace().Snapshot();
        ASSERT_TRUE(Succeeds(core_->Workspace().RenameScene(L"scn_main", L"Held")));
        const CoreResult committed = core_->SaveDomainMutation(previous, Scope::Edit, [&] {
            entered.set_value();
            released.wait();
            return CoreOk();
        }, {});
        EXPECT_TRUE(Succeeds(committed));
    });
    // Past this point the editor thread is known to be inside its step, so the reads really do
    // overlap the commit.
    entered.get_future().wait();

    EXPECT_TRUE(core_->IsOpen());
    const auto state = core_->AcquireDomainState();
    ASSERT_TRUE(state);
    // The workspace already says "Held", but readers keep getting the old name until the step has
    // returned and the commit is published.
    EXPECT_EQ(SceneName(*state, L"scn_main"), L"Scene");
    SettingValue value;
    EXPECT_TRUE(Succeeds(core_->GetSettingValue(L"studioMode.enabled", value)));
    EXPECT_EQ(core_->MatchShortcut(1, 1, L"Ctrl+1", L"").binding.commandId, L"workspace.scene.position.1");

    // The release has to come before the join; the other way round, each thread would wait for the
    // other forever.
    release.set_value();
    editor.join();
    EXPECT_EQ(SceneName(*core_->AcquireDomainState(), L"scn_main"), L"Held");
}

} // namespace
} // namespace Orvex::Native::Core
