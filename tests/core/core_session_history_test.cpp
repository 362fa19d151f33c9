/*
 * Tests the core's edit history: undo, redo, the rollback of a recorded change, the scene choice
 * of a finished studio transition, and measured sizes that are stored without a step. The tests
 * make changes through the core and compare the places that have to agree afterwards, such as the
 * workspace, the published state, the database rows and the observer count. Refused writes to
 * core_scenes provide the failing saves, after which history and workspace must be as before.
 * UndoDepth counts the steps and leaves the history where it was.
 */
#include "tests/core/core_session_fixture.h"

#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Scope = CoreSession::DomainMutationScope;
using Testing::CoreSessionTest;
using Testing::FailsWith;
using Testing::Generic;
using Testing::MinimalValidWorkspace;
using Testing::Succeeds;

// The minimal workspace with a second scene and a video source placed in the first.
DomainSnapshot TwoSceneWorkspace()
{
    DomainSnapshot workspace = MinimalValidWorkspace();
    // Copying the first scene keeps its collection and other fields, so only id, name and order
    // have to be set apart.
    SceneRecord second = workspace.scenes.front();
    second.id = L"scn_second";
    second.name = L"Second";
    second.display_order = 1;
    workspace.scenes.push_back(second);

    SourceDefinitionRecord video;
    video.id = L"src_video";
    video.collection_id = L"col_main";
    video.name = L"Video";
    video.source_type_value = 0;
    // Looked up by the same type value 0, so the source's type and its provider key agree.
    video.provider_key = std::wstring(SourceTypeRegistry::FindByValue(std::uint32_t{0})->name);
    workspace.source_definitions.push_back(video);
    SceneItemRecord item;
    item.id = L"itm_video";
    item.scene_id = L"scn_main";
    item.source_id = L"src_video";
    workspace.scene_items.push_back(item);
    SceneItemLayoutStateRecord state;
    state.layout_id = L"lay_main";
    state.scene_item_id = L"itm_video";
    workspace.scene_item_layout_states.push_back(state);
    return workspace;
}

class CoreHistoryTest : public CoreSessionTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Testing::Valid(Testing::HandedOut(TwoSceneWorkspace())));
        OpenSeeded(TwoSceneWorkspace());
        core_->SetDomainObserver([this](const DomainSnapshot&, const DomainSnapshot&) { ++observed_; });
    }

    // Gives a reference into the state current at the call and needs an active collection, which
    // the seeded workspace has. Read it at once and call again after a change.
    const CollectionRecord& Active() const { return *FindActiveCollection(*core_->AcquireDomainState()); }

    int observed_ = 0;
};

TEST_F(CoreHistoryTest, AnEmptyHistoryHasNothingToUndoOrRedo)
{
    // Compared as pointers below: a refused undo or redo must not even publish an equal state
    // again.
    const auto published = core_->ReadPublishedDomain();
    EXPECT_TRUE(FailsWith(core_->UndoDomainMutation(), CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)));
    EXPECT_TRUE(FailsWith(core_->RedoDomainMutation(), CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)));
    EXPECT_EQ(core_->ReadPublishedDomain(), published);
    EXPECT_EQ(observed_, 0);

    // A new edit forgets what could be redone.
    ASSERT_TRUE(Succeeds(Rename(L"scn_main", L"One")));
    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    ASSERT_TRUE(Succeeds(Rename(L"scn_main", L"Two")));
    EXPECT_EQ(core_->RedoDomainMutation().code, CoreErrorCode::NotFound);
}

TEST_F(CoreHistoryTest, UndoAndRedoAreSavedPublishedAndObserved)
{
    ASSERT_TRUE(Succeeds(Rename(L"scn_main", L"Renamed")));
    // Leaves the rename out of the count, so the 2 below is one call for the undo and one for the
    // redo.
    observed_ = 0;

    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    EXPECT_EQ(SceneName(*core_->AcquireDomainState(), L"scn_main"), L"Scene");
    EXPECT_EQ(Value("SELECT name FROM core_scenes WHERE id = 'scn_main';"), "Scene");
    ASSERT_TRUE(Succeeds(core_->RedoDomainMutation()));
    EXPECT_EQ(SceneName(*core_->AcquireDomainState(), L"scn_main"), L"Renamed");
    EXPECT_EQ(Value("SELECT name FROM core_scenes WHERE id = 'scn_main';"), "Renamed");
    EXPECT_EQ(observed_, 2);
}

TEST_F(CoreHistoryTest, AnUndoThatCannotBeSavedLeavesBothStacksAndTheWorkspace)
{
    ASSERT_TRUE(Succeeds(Rename(L"scn_main", L"First")));
    ASSERT_TRUE(Succeeds(Rename(L"scn_main", L"Second name")));
    // The name went from "Scene" to "First" to "Second name" and is now back at "First", with one
    // step on each side. Both directions can therefore be tried while writes are refused.
    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    const DomainSnapshot workspace = core_->Workspace().Snapshot();
    const auto published = core_->ReadPublishedDomain();
    observed_ = 0;

    // Both steps change the scene's name, so both have to write core_scenes and run into the
    // trigger. A failed step has to stay on its stack, or the walk at the end would come up short.
    RefuseWritesTo("core_scenes");
    EXPECT_TRUE(core_->UndoDomainMutation().Failed());
    EXPECT_TRUE(core_->RedoDomainMutation().Failed());
    EXPECT_EQ(core_->Workspace().Snapshot(), workspace);
    EXPECT_EQ(core_->ReadPublishedDomain(), published);
    EXPECT_EQ(observed_, 0);
    AllowWritesTo("core_scenes");

    // One step back and one forward are still there.
    ASSERT_TRUE(Succeeds(core_->RedoDomainMutation()));
    EXPECT_EQ(SceneName(core_->DomainState(), L"scn_main"), L"Second name");
    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    EXPECT_EQ(SceneName(core_->DomainState(), L"scn_main"), L"Scene");
    EXPECT_EQ(core_->UndoDomainMutation().code, CoreErrorCode::NotFound);
}

TEST_F(CoreHistoryTest, ARollbackTakesTheRecordedChangeBack)
{
    const DomainSnapshot recorded = core_->Workspace().Snapshot();
    ASSERT_TRUE(Succeeds(Rename(L"scn_main", L"Failed later")));
    observed_ = 0;

    ASSERT_TRUE(Succeeds(core_->RollbackRecordedDomainMutation(recorded)));
    EXPECT_EQ(SceneName(*core_->AcquireDomainState(), L"scn_main"), L"Scene");
    EXPECT_EQ(Value("SELECT name FROM core_scenes WHERE id = 'scn_main';"), "Scene");
    EXPECT_EQ(observed_, 1);
    // Unlike an undo, the rollback removes the step altogether, so the failed change can't come
    // back through a redo.
    EXPECT_EQ(core_->UndoDomainMutation().code, CoreErrorCode::NotFound);
    EXPECT_EQ(core_->RedoDomainMutation().code, CoreErrorCode::NotFound);

    // Nothing recorded any more: the rollback is refused and changes nothing.
    const CoreResult again = core_->RollbackRecordedDomainMutation(recorded);
    EXPECT_EQ(again.code, CoreErrorCode::InternalError);
}

TEST_F(CoreHistoryTest, ARollbackThatCannotBeSavedKeepsTheRecordedChange)
{
    const DomainSnapshot recorded = core_->Workspace().Snapshot();
    ASSERT_TRUE(Succeeds(Rename(L"scn_main", L"Kept")));
    // The rollback has to store the old name, which the trigger refuses. The edit then stands
    // together with its history entry, and a normal undo can still go back to "Scene".
    RefuseWritesTo("core_scenes");
    EXPECT_TRUE(core_->RollbackRecordedDomainMutation(recorded).Failed());
    AllowWritesTo("core_scenes");
    EXPECT_EQ(SceneName(core_->Workspace().Snapshot(), L"scn_main"), L"Kept");
    // The history entry came back.
    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    EXPECT_EQ(SceneName(core_->DomainState(), L"scn_main"), L"Scene");
}

TEST_F(CoreHistoryTest, AFinishedTransitionCommitsTheSceneSelectionAsOneStep)
{
    // The previousProgram field goes into the completion, while preview and program are the scenes
    // expected afterwards. The target is scn_second in all cases.
    struct Case
    {
        const char* name;
        bool studioMode;
        bool maySwap;
        const wchar_t* previousProgram;
        const wchar_t* preview;
        const wchar_t* program;
    };
    // With preview scn_second and program scn_main at the start, a swap makes the two trade
    // places. If the previous program is already the target there is nothing to swap, and the
    // preview stays on scn_second, as it does when swapping is not allowed or studio mode is off.
    const Case cases[] = {
        {"studio mode swaps preview and program by default", true, true, L"scn_main", L"scn_main", L"scn_second"},
        {"a transition from the target sets only the program", true, true, L"scn_second", L"scn_second",
         L"scn_second"},
        {"a completion that may not swap sets only the program", true, false, L"scn_main", L"scn_second",
         L"scn_second"},
        {"without studio mode both become the target", false, true, L"scn_main", L"scn_second", L"scn_second"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Preview on the second scene, program on the first.
        const DomainSnapshot start = core_->Workspace().Snapshot();
        DomainSnapshot selection = start;
        selection.collections.front().preview_scene_id = L"scn_second";
        selection.collections.front().program_scene_id = L"scn_main";
        // The selection is put into the workspace directly and then saved as an edit, with the
        // snapshot from before it as the earlier state. Each case does this again because they
        // share one core.
        core_->Workspace().RestoreSnapshot(selection);
        ASSERT_TRUE(Succeeds(core_->SaveDomainMutation(start, Scope::Edit, {}, {})));
        const DomainSnapshot previous = core_->Workspace().Snapshot();
        if (c.studioMode)
        {
            ASSERT_TRUE(Succeeds(core_->StudioTransition().EnableStudioMode(previous)));
        }

        StudioTransitionCompletion completion;
        completion.applyScenes = true;
        // This flag decides whether a swap is allowed, while applyScenes stays true in every case,
        // so the program changes even without a swap.
        completion.completed = c.maySwap;
        completion.programSceneId = L"scn_second";
        completion.previousProgramSceneId = c.previousProgram;
        const int depth = UndoDepth();
        ASSERT_TRUE(Succeeds(core_->ApplyStudioTransitionCompletion(previous, completion)));
        EXPECT_EQ(Active().preview_scene_id, c.preview);
        EXPECT_EQ(Active().program_scene_id, c.program);
        const std::string stored = Value("SELECT preview_scene_id || '|' || program_scene_id FROM core_collections;");
        // The ids are narrowed character by character, which works because they are plain ASCII.
        // The first case gives "scn_main|scn_second".
        EXPECT_EQ(stored, std::string(c.preview, c.preview + std::wcslen(c.preview)) + "|" +
                              std::string(c.program, c.program + std::wcslen(c.program)));
        EXPECT_EQ(UndoDepth(), depth + 1);

        if (c.studioMode)
        {
            StudioTransitionCompletion dropped;
            // Studio mode would otherwise last into the next case and spoil the one that runs
            // without it. The completion handed back is not applied.
            ASSERT_TRUE(Succeeds(core_->StudioTransition().DisableStudioMode(core_->Workspace().Snapshot(), dropped)));
        }
    }
}

TEST_F(CoreHistoryTest, WithoutTheSwapSettingAFinishedTransitionSetsOnlyTheProgram)
{
    // Start and completion are those of the first case in the test above, so the setting alone
    // keeps the preview on scn_second.
    ASSERT_TRUE(Succeeds(core_->ApplySettingsAtomically(
        {SettingSnapshot{L"studioMode.swapPreviewProgramScenesAfterTransition", SettingValue::Boolean(false)}},
        L"")));
    const DomainSnapshot start = core_->Workspace().Snapshot();
    DomainSnapshot selection = start;
    selection.collections.front().preview_scene_id = L"scn_second";
    selection.collections.front().program_scene_id = L"scn_main";
    core_->Workspace().RestoreSnapshot(selection);
    ASSERT_TRUE(Succeeds(core_->SaveDomainMutation(start, Scope::Edit, {}, {})));
    const DomainSnapshot previous = core_->Workspace().Snapshot();
    ASSERT_TRUE(Succeeds(core_->StudioTransition().EnableStudioMode(previous)));

    StudioTransitionCompletion completion;
    completion.completed = true;
    completion.applyScenes = true;
    completion.programSceneId = L"scn_second";
    completion.previousProgramSceneId = L"scn_main";
    ASSERT_TRUE(Succeeds(core_->ApplyStudioTransitionCompletion(previous, completion)));
    EXPECT_EQ(Active().preview_scene_id, L"scn_second");
    EXPECT_EQ(Active().program_scene_id, L"scn_second");
}

TEST_F(CoreHistoryTest, AnUnfinishedTransitionChangesNothing)
{
    const auto published = core_->ReadPublishedDomain();
    // Neither completed nor applyScenes is set here, so the target scene given with it must have
    // no effect. The call still succeeds.
    StudioTransitionCompletion cancelled;
    cancelled.cancelled = true;
    cancelled.programSceneId = L"scn_second";
    ASSERT_TRUE(Succeeds(core_->ApplyStudioTransitionCompletion(core_->Workspace().Snapshot(), cancelled)));
    EXPECT_EQ(core_->ReadPublishedDomain(), published);
    EXPECT_EQ(UndoDepth(), 0);
}

TEST_F(CoreHistoryTest, MeasuredVideoSizesAreStoredWithoutAnUndoStep)
{
    // Starts as true so that the call itself has to report false for an unknown source, which
    // doesn't count as an error.
    bool changed = true;
    ASSERT_TRUE(Succeeds(core_->ReconcileSourceVideoDimensions({L"src_missing", 0, 0, 640, 360}, changed)));
    EXPECT_FALSE(changed);
    EXPECT_EQ(observed_, 0);

    ASSERT_TRUE(Succeeds(Rename(L"scn_main", L"Older")));
    // The source's settings rows are joined into one string, so the test can see a change without
    // naming the keys.
    const std::string storedBefore = Value("SELECT group_concat(key || '=' || text_value || int64_value || double_value, ',')"
                                           " FROM core_source_settings WHERE source_id = 'src_video';");
    ASSERT_TRUE(Succeeds(core_->ReconcileSourceVideoDimensions({L"src_video", 1920, 1080, 1280, 720}, changed)));
    ASSERT_TRUE(changed);
    const DomainSnapshot measured = *core_->AcquireDomainState();
    EXPECT_NE(Value("SELECT group_concat(key || '=' || text_value || int64_value || double_value, ',')"
                    " FROM core_source_settings WHERE source_id = 'src_video';"),
              storedBefore);
    // The one step is the rename; storing the measured size has added none.
    EXPECT_EQ(UndoDepth(), 1);

    // Undoing the rename keeps the measured size.
    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    const DomainSnapshot undone = core_->DomainState();
    EXPECT_EQ(SceneName(undone, L"scn_main"), L"Scene");
    // Though the rename is older than the measurement, undoing it must not bring back the source
    // settings of that time along with the scene name.
    EXPECT_EQ(FindSourceDefinition(undone, L"src_video")->settings, FindSourceDefinition(measured, L"src_video")->settings);
}

} // namespace
} // namespace Orvex::Native::Core
