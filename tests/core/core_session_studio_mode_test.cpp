// Program and preview scenes and studio mode through the core session: what each
// transition step commits, the enabled key chosen by the collection's appearance, the
// option settings and their refusals, and the rollback when a setting cannot be stored.

#include "tests/core/core_session_fixture.h"

#include "runtime/core/registries/SourceTypeRegistry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::CoreSessionTest;
using Testing::FailsWith;
using Testing::Succeeds;

// Scene A ("scn_main", preview, holding the item "box") and scene B ("scn_b", program).
DomainSnapshot StudioWorkspace(std::int32_t level)
{
    DomainSnapshot snapshot = Testing::MinimalValidWorkspace();
    CollectionRecord& collection = snapshot.collections.front();
    collection.functionality_level = level;
    collection.preview_scene_id = L"scn_main";
    collection.program_scene_id = L"scn_b";
    // Copied from the first scene, so B belongs to the same collection and differs only in id,
    // name and order.
    SceneRecord b = snapshot.scenes.front();
    b.id = L"scn_b";
    b.name = L"B";
    b.display_order = 1;
    snapshot.scenes.push_back(b);

    SourceDefinitionRecord box;
    box.id = L"src_box";
    box.collection_id = L"col_main";
    box.name = L"Box";
    box.source_type_value = static_cast<std::uint32_t>(SourceType::Solid);
    // The provider key is taken from the registry entry of the type so that the two fields agree.
    // The lookup result is dereferenced unchecked, which requires the type to be registered.
    box.provider_key = std::wstring(SourceTypeRegistry::FindByValue(box.source_type_value)->name);
    box.settings = {{L"width", SettingValue::Int64(100)}, {L"height", SettingValue::Int64(50)}};
    snapshot.source_definitions.push_back(box);
    SceneItemRecord item;
    item.id = L"box";
    item.scene_id = L"scn_main";
    item.source_id = L"src_box";
    snapshot.scene_items.push_back(item);
    SceneItemLayoutStateRecord state;
    state.layout_id = L"lay_main";
    state.scene_item_id = L"box";
    // The same 100 and 50 as the width and height in the settings of the source.
    state.scale_x = 100;
    state.scale_y = 50;
    snapshot.scene_item_layout_states.push_back(state);
    return snapshot;
}

using Scenes = std::pair<std::wstring, std::wstring>;

// Starts tests from one known state, preview A and program B with studio mode off, and reads
// results both as published and as stored. Tests that loop over cases call Reopen so that no
// setting, undo step or notification of one case reaches the next.
class CoreStudioModeTest : public CoreSessionTest
{
protected:
    // Seeds and opens the workspace, then sets the two scenes again by an explicit edit. That edit
    // is also an undo step, so a test that undoes its own change returns to this pair and not to
    // the state of opening.
    void Open(std::int32_t level = kProFunctionalityLevel)
    {
        OpenSeeded(StudioWorkspace(level));
        // Opening outside studio mode shows the preview on program too; B goes back there.
        ASSERT_TRUE(Succeeds(core_->SetPreviewProgramScenes(L"scn_main", L"scn_b")));
        ASSERT_EQ(Published(), (Scenes{L"scn_main", L"scn_b"}));
        // Installed last, so observed_ holds only what happens after the setup.
        core_->SetStudioModeObserver([this](bool enabled, bool announced) { observed_.emplace_back(enabled, announced); });
    }

    // A fresh core over a freshly seeded database.
    void Reopen()
    {
        // The assignment destroys the previous core before its database files are removed below.
        core_ = MakeCore();
        observed_.clear();
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        {
            // The suffixes are those of the SQLite side files. A log left behind could be applied
            // to the new database of the same name. Removing a file that does not exist is no
            // error here.
            std::filesystem::remove(DatabaseFile().string() + suffix);
        }
        Open();
    }

    // The active collection's (preview, program) as published.
    Scenes Published() const
    {
        for (const CollectionRecord& collection : core_->DomainState().collections)
        {
            if (collection.is_active)
            {
                return {collection.preview_scene_id, collection.program_scene_id};
            }
        }
        // Without an active collection the pair is empty and cannot equal a pair of scene ids that
        // a test expects.
        return {};
    }

    // The stored Boolean of a global setting: "" without a row, else "0" or "1".
    std::string Stored(const std::string& key) const
    {
        // The key is pasted into the statement as it is, so it must not contain a quote. The tests
        // pass fixed setting names.
        return Value("SELECT boolean_value FROM core_settings WHERE key = '" + key + "';");
    }

    // Takes whole rows in key order, so comparing two results shows an added, removed or altered
    // row in whichever column it differs.
    std::vector<std::string> StoredSettings() const { return Rows("SELECT * FROM core_settings ORDER BY key;"); }

    // A null pointer writes nothing and leaves the row absent. That is a case of its own, in which
    // the default applies, and differs from a stored false.
    void StoreSwap(const SettingValue* swap)
    {
        if (swap != nullptr)
        {
            ASSERT_TRUE(Succeeds(core_->ApplySettingsAtomically(
                {SettingSnapshot{L"studioMode.swapPreviewProgramScenesAfterTransition", *swap}}, L"")));
        }
    }

    // Moves "box" in scene A, so the fixture's preview must still be A when this is called. The
    // second assertion makes sure a move is really running before a test claims that something
    // ended it.
    void BeginMove()
    {
        ASSERT_TRUE(Succeeds(core_->SceneEdit().BeginMove(core_->Workspace().Snapshot(), L"scn_main", L"lay_main",
                                                          {L"box"}, 0, 0, {}, {})));
        ASSERT_TRUE(core_->SceneEdit().Snapshot().moveActive);
    }

    // The pairs (enabled, announced) in the order in which the observer received them.
    std::vector<std::pair<bool, bool>> observed_;
};

TEST_F(CoreStudioModeTest, EveryStepIsRefusedBeforeOpening)
{
    // The calls run while the array is filled, from top to bottom, on one core that stays closed.
    // Only the code is compared, not the text.
    const CoreResult results[] = {
        core_->SetPreviewScene(L"scn_main"),
        core_->SetProgramScene(L"scn_main"),
        core_->SetPreviewProgramScenes(L"scn_main", L"scn_b"),
        core_->EnableStudioMode(),
        core_->DisableStudioMode(),
        core_->ConfigureStudioTransition(StudioTransitionKind::Fade, 300),
        core_->SetStudioModeOptions(false, false, false, true),
        core_->StartStudioTransition(StudioTransitionKind::Cut, 0, false, 0),
        core_->SetStudioTransitionTBarPosition(0.5),
        core_->SetStudioTransitionAutoProgress(0.5),
        core_->ReleaseStudioTransitionTBar(),
        core_->CancelStudioTransitionTBar(),
        core_->CancelStudioTransition(),
        core_->CompleteStudioTransition(),
    };
    for (const CoreResult& result : results)
    {
        EXPECT_EQ(result.code, CoreErrorCode::NotOpen);
    }
    // The reads answer before opening: the swap setting defaults to true.
    const StudioTransitionSnapshot state = core_->StudioTransitionState();
    EXPECT_FALSE(state.enabled);
    EXPECT_TRUE(state.available);
    EXPECT_TRUE(state.swapPreviewProgramScenesAfterTransition);
    // Without a workspace the render state carries a default snapshot instead of failing.
    EXPECT_EQ(core_->StudioRenderState({}).domain, DomainSnapshot{});
}

// With studio mode on, a cut swaps the two scenes unless the swap setting is stored as false; then
// A is on both sides. With studio mode off the result is A on both sides although the swap setting
// is true.
TEST_F(CoreStudioModeTest, ACutMovesThePreviewToProgram)
{
    const SettingValue swapOn = SettingValue::Boolean(true);
    const SettingValue swapOff = SettingValue::Boolean(false);
    const struct
    {
        const char* name;
        bool studioMode;
        const SettingValue* swap;
        Scenes expected;
    } cases[] = {
        {"studio mode, swap missing", true, nullptr, {L"scn_b", L"scn_main"}},
        {"studio mode, swap true", true, &swapOn, {L"scn_b", L"scn_main"}},
        {"studio mode, swap false", true, &swapOff, {L"scn_main", L"scn_main"}},
        {"studio mode off", false, &swapOn, {L"scn_main", L"scn_main"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Reopen();
        StoreSwap(c.swap);
        if (c.studioMode)
        {
            ASSERT_TRUE(Succeeds(core_->EnableStudioMode()));
        }
        ASSERT_EQ(Published(), (Scenes{L"scn_main", L"scn_b"}));
        // A cut of duration 0 commits within this call. No separate completion follows, unlike the
        // fades in the tests below.
        ASSERT_TRUE(Succeeds(core_->StartStudioTransition(StudioTransitionKind::Cut, 0, false, 0)));
        EXPECT_EQ(Published(), c.expected);
        // Reads the committed row to show that the change reached the database and not just the
        // published state; for a swap the text is "scn_b|scn_main". Building the narrow strings
        // character by character works because these ids are plain ASCII.
        EXPECT_EQ(Value("SELECT preview_scene_id || '|' || program_scene_id FROM core_collections;"),
                  std::string(c.expected.first.begin(), c.expected.first.end()) + "|" +
                      std::string(c.expected.second.begin(), c.expected.second.end()));
        // One undo step brings the selection back.
        ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
        EXPECT_EQ(Published(), (Scenes{L"scn_main", L"scn_b"}));
    }
}

TEST_F(CoreStudioModeTest, ATBarReleaseCommitsCancelsOrGoesOnAutomatically)
{
    const struct
    {
        const char* name;
        double position;
        Scenes expected;
        bool stillActive;
    } cases[] = {
        {"almost at the end", 0.9999995, {L"scn_b", L"scn_main"}, false},
        {"almost at the start", 0.0000005, {L"scn_main", L"scn_b"}, false},
        {"half way", 0.5, {L"scn_main", L"scn_b"}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Reopen();
        ASSERT_TRUE(Succeeds(core_->EnableStudioMode()));
        // Passes true as the third argument, unlike the other starts in these tests, and is then
        // driven by T-bar positions.
        ASSERT_TRUE(Succeeds(core_->StartStudioTransition(StudioTransitionKind::Fade, 300, true, 0)));
        ASSERT_TRUE(Succeeds(core_->SetStudioTransitionTBarPosition(c.position)));
        ASSERT_TRUE(Succeeds(core_->ReleaseStudioTransitionTBar()));
        EXPECT_EQ(Published(), c.expected);
        const StudioTransitionSnapshot state = core_->StudioTransitionState();
        EXPECT_EQ(state.active, c.stillActive);
        if (c.stillActive)
        {
            // Now automatic: the T-bar no longer drives it, automatic progress does.
            EXPECT_FALSE(state.manual);
            EXPECT_TRUE(core_->SetStudioTransitionTBarPosition(0.6).Failed());
            EXPECT_TRUE(Succeeds(core_->SetStudioTransitionAutoProgress(0.7)));
            // Progress of 0.7 commits nothing by itself; the swap is published on completion.
            ASSERT_TRUE(Succeeds(core_->CompleteStudioTransition()));
            EXPECT_EQ(Published(), (Scenes{L"scn_b", L"scn_main"}));
        }
    }
}

TEST_F(CoreStudioModeTest, ARunningTransitionCommitsOnlyWhenItCompletes)
{
    Open();
    ASSERT_TRUE(Succeeds(core_->EnableStudioMode()));
    EXPECT_TRUE(Succeeds(core_->CancelStudioTransition())) << "nothing runs";
    // Cancelling and completing differ when nothing runs: the cancel above succeeds without
    // effect, the completion is refused.
    EXPECT_TRUE(FailsWith(core_->CompleteStudioTransition(), CoreErrorCode::InvalidArgument,
                          L"native.6a8bba5bbebd98c3"));
    ASSERT_TRUE(Succeeds(core_->StartStudioTransition(StudioTransitionKind::Fade, 300, false, 0)));
    // Starting the fade leaves the published scenes alone, so the swap below is the work of the
    // completion.
    EXPECT_EQ(Published(), (Scenes{L"scn_main", L"scn_b"}));
    ASSERT_TRUE(Succeeds(core_->CompleteStudioTransition()));
    EXPECT_EQ(Published(), (Scenes{L"scn_b", L"scn_main"}));
    // A cancelled one changes nothing.
    ASSERT_TRUE(Succeeds(core_->StartStudioTransition(StudioTransitionKind::Fade, 300, false, 0)));
    ASSERT_TRUE(Succeeds(core_->CancelStudioTransition()));
    // The first transition left B in preview and A on program. Had the second one been committed,
    // the swap would have brought back A and B, so the unchanged pair proves the cancellation.
    EXPECT_EQ(Published(), (Scenes{L"scn_b", L"scn_main"}));
    EXPECT_FALSE(core_->StudioTransitionState().active);
}

TEST_F(CoreStudioModeTest, EnablingAndDisablingStoreTheKeyOfTheAppearance)
{
    Open();
    ASSERT_TRUE(Succeeds(core_->EnableStudioMode()));
    EXPECT_EQ(Stored("studioMode.enabled"), "1");
    EXPECT_TRUE(core_->StudioTransitionState().enabled);
    EXPECT_EQ(Published(), (Scenes{L"scn_main", L"scn_b"})) << "enabling keeps the scenes";

    ASSERT_TRUE(Succeeds(core_->DisableStudioMode()));
    // Disabling lets the preview follow the program: B was on program, so B is now on both sides
    // and A is no longer selected.
    EXPECT_EQ(Published(), (Scenes{L"scn_b", L"scn_b"}));
    EXPECT_FALSE(core_->StudioTransitionState().enabled);
    EXPECT_EQ(Stored("studioMode.enabled"), "0");
    // One notification for each switch, neither of them announced.
    EXPECT_EQ(observed_, (std::vector<std::pair<bool, bool>>{{true, false}, {false, false}}));

    // The active collection floats from now on: only the floating key is written.
    {
        // The block works on the workspace directly and so takes the session lock itself. The
        // braces release it before the next call on the core.
        std::lock_guard lock(core_->SessionMutex());
        // Taken before the change, because the save is given the earlier state along with the
        // altered workspace.
        const DomainSnapshot previous = core_->Workspace().Snapshot();
        DomainSnapshot floating = previous;
        floating.collections.front().use_floating_ui = true;
        core_->Workspace().RestoreSnapshot(floating);
        ASSERT_TRUE(Succeeds(core_->SaveDomainMutation(previous, CoreSession::DomainMutationScope::Edit, {}, {})));
    }
    ASSERT_TRUE(Succeeds(core_->EnableStudioMode()));
    EXPECT_EQ(Stored("studioMode.floating.enabled"), "1");
    // Still the "0" from disabling above. Had the docked key been written too, it would be "1"
    // now.
    EXPECT_EQ(Stored("studioMode.enabled"), "0");
}

// The stored studio mode comes back at opening only for a Pro collection and under the
// key of its appearance; the program scene is aligned with the preview only when it
// stays off.
TEST_F(CoreStudioModeTest, OpeningRestoresStudioModeOfAProCollectionAndThenKeepsItsProgramScene)
{
    // The floating rows differ only in the stored key, and so do the docked Pro rows: a key of the
    // other appearance has no effect. The last row has the right key but not the Pro level.
    const struct
    {
        const char* name;
        std::int32_t level;
        bool floating;
        const char* storedKey;
        bool restored;
    } cases[] = {
        {"pro", kProFunctionalityLevel, false, "studioMode.enabled", true},
        {"pro, floating", kProFunctionalityLevel, true, "studioMode.floating.enabled", true},
        {"pro, floating, docked key", kProFunctionalityLevel, true, "studioMode.enabled", false},
        {"pro, floating key", kProFunctionalityLevel, false, "studioMode.floating.enabled", false},
        {"normal", kNormalFunctionalityLevel, false, "studioMode.enabled", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Reopen is no use here. It sets the scenes after opening, which would cover the alignment
        // under test, and leaves no room to store a setting first.
        core_ = MakeCore();
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        {
            std::filesystem::remove(DatabaseFile().string() + suffix);
        }
        DomainSnapshot workspace = StudioWorkspace(c.level);
        workspace.collections.front().use_floating_ui = c.floating;
        Seed(workspace);
        // Written by SQL between seeding and opening, since the row has to exist when the core
        // opens.
        Execute(std::string("INSERT INTO core_settings VALUES ('") + c.storedKey + "', 1, 1, 0, 0, '', 'T0');");

        ASSERT_TRUE(Succeeds(core_->Open(DatabaseFile())));
        EXPECT_EQ(core_->StudioTransitionState().enabled, c.restored);
        const Scenes scenes = Published();
        if (c.restored)
        {
            EXPECT_EQ(scenes, (Scenes{L"scn_main", L"scn_b"}));
            EXPECT_EQ(Value("SELECT program_scene_id FROM core_collections WHERE id = 'col_main';"), "scn_b");
        }
        else
        {
            // Compares program with preview instead of naming a scene; the rule is that both are
            // equal, and the query below checks that the stored program scene agrees.
            EXPECT_EQ(scenes.second, scenes.first);
            EXPECT_EQ(Value("SELECT program_scene_id FROM core_collections WHERE id = 'col_main';"),
                      std::string(scenes.first.begin(), scenes.first.end()));
        }
    }
}

TEST_F(CoreStudioModeTest, ANormalCollectionRefusesStudioModeAndWritesNoSetting)
{
    Open(kNormalFunctionalityLevel);
    // Read after opening, so that rows which opening may write do not count as changes.
    const std::vector<std::string> before = StoredSettings();
    EXPECT_TRUE(FailsWith(core_->EnableStudioMode(), CoreErrorCode::InvalidState,
                          L"collection.functionality.studioUnavailable"));
    EXPECT_EQ(StoredSettings(), before);
    EXPECT_FALSE(core_->StudioTransitionState().enabled);
    EXPECT_TRUE(observed_.empty());
}

// Turning studio mode on or off involves a settings write that can fail. The enabled state must
// then return to what is stored, and the observer must not hear of an enabling that did not last.
TEST_F(CoreStudioModeTest, ASettingThatCannotBeStoredTakesStudioModeBack)
{
    Open();
    RefuseWritesTo("core_settings");
    EXPECT_TRUE(core_->EnableStudioMode().Failed());
    AllowWritesTo("core_settings");
    EXPECT_FALSE(core_->StudioTransitionState().enabled);
    // Empty means that there is no row at all, not that false was stored.
    EXPECT_EQ(Stored("studioMode.enabled"), "");
    EXPECT_TRUE(observed_.empty());

    // Disabling keeps the committed scene selection but turns studio mode on again.
    ASSERT_TRUE(Succeeds(core_->EnableStudioMode()));
    RefuseWritesTo("core_settings");
    EXPECT_TRUE(core_->DisableStudioMode().Failed());
    AllowWritesTo("core_settings");
    EXPECT_TRUE(core_->StudioTransitionState().enabled);
    // The scenes are committed apart from the setting, so the refused settings write does not undo
    // them: B stays on both sides while studio mode is on again.
    EXPECT_EQ(Published(), (Scenes{L"scn_b", L"scn_b"}));
    EXPECT_EQ(Stored("studioMode.enabled"), "1");
}

TEST_F(CoreStudioModeTest, OptionsAreStoredOrRefusedAsAWhole)
{
    Open();
    const std::vector<std::string> before = StoredSettings();
    // The third option set while the first two are clear is refused as invalid, and the valid
    // values in the same call are not stored either.
    EXPECT_TRUE(FailsWith(core_->SetStudioModeOptions(false, false, true, true), CoreErrorCode::InvalidArgument,
                          L"native.bdbb68334c1dd313"));
    EXPECT_EQ(StoredSettings(), before);

    ASSERT_TRUE(Succeeds(core_->SetStudioModeOptions(true, true, true, false)));
    for (const char* key : {"studioMode.autoTransitionEnabled", "studioMode.duplicateScene",
                            "studioMode.duplicateSources"})
    {
        EXPECT_EQ(Stored(key), "1") << key;
    }
    EXPECT_EQ(Stored("studioMode.swapPreviewProgramScenesAfterTransition"), "0");
    StudioTransitionSnapshot state = core_->StudioTransitionState();
    EXPECT_TRUE(state.autoTransitionEnabled);
    EXPECT_TRUE(state.duplicateScene);
    EXPECT_TRUE(state.duplicateSources);
    EXPECT_FALSE(state.swapPreviewProgramScenesAfterTransition);

    // A failed save puts the four values back.
    RefuseWritesTo("core_settings");
    // Asks for the opposite of all four current values, so one that was not put back would show in
    // the checks below.
    EXPECT_TRUE(core_->SetStudioModeOptions(false, false, false, true).Failed());
    AllowWritesTo("core_settings");
    state = core_->StudioTransitionState();
    EXPECT_TRUE(state.autoTransitionEnabled);
    EXPECT_TRUE(state.duplicateScene);
    EXPECT_TRUE(state.duplicateSources);
    EXPECT_FALSE(state.swapPreviewProgramScenesAfterTransition);
}

TEST_F(CoreStudioModeTest, ChangingThePreviewEndsAMoveAndChangingTheProgramDoesNot)
{
    // Studio mode is off here, so changing one scene moves both: preview B gives B on both sides,
    // program A gives A on both sides. Only the call that sets both keeps them apart. The first
    // row names its scene by "B", its name, and not by its id.
    const struct
    {
        const char* name;
        // Takes the core as a parameter because Reopen replaces it for every case; a reference
        // captured while the table is built would be left dangling.
        std::function<CoreResult(CoreSession&)> change;
        Scenes expected;
        bool moveCancelled;
    } cases[] = {
        {"preview", [](CoreSession& core) { return core.SetPreviewScene(L"B"); }, {L"scn_b", L"scn_b"}, true},
        {"program", [](CoreSession& core) { return core.SetProgramScene(L"scn_main"); },
         {L"scn_main", L"scn_main"}, false},
        {"both", [](CoreSession& core) { return core.SetPreviewProgramScenes(L"scn_b", L"scn_main"); },
         {L"scn_b", L"scn_main"}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Reopen();
        BeginMove();
        ASSERT_TRUE(Succeeds(c.change(*core_)));
        EXPECT_EQ(Published(), c.expected);
        // The move belongs to the preview scene. Setting the program to A leaves A in preview, so
        // the move goes on; the other two rows put B there and end it.
        EXPECT_EQ(core_->SceneEdit().Snapshot().moveActive, !c.moveCancelled);
        ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
        EXPECT_EQ(Published(), (Scenes{L"scn_main", L"scn_b"}));
    }
}

TEST_F(CoreStudioModeTest, TheRenderStateFollowsThePublishedWorkspace)
{
    Open();
    ASSERT_TRUE(Succeeds(core_->EnableStudioMode()));
    const StudioRenderSnapshot render = core_->StudioRenderState({});
    EXPECT_EQ(render.domain.scenes.size(), core_->DomainState().scenes.size());
    EXPECT_TRUE(render.studio.enabled);
}

} // namespace
} // namespace Orvex::Native::Core
