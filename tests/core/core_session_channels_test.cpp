// Multiview, channel and panel edits through the core session: the refusals before
// opening, the multiview scene list edits with their no-commit cases, the exclusion
// check against the published active collection, the underlay item toggle that only
// publishes and the scene channel clearing that commits only a change.

#include "tests/core/core_session_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::CoreSessionTest;
using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;

// The scene_selection_mode under which edits of one scene are accepted; the seeded mvw_main uses
// another mode and refuses them.
constexpr std::int32_t kCustomList = 3;

// The minimal workspace with three more scenes and a multiview that shows a custom
// list of the first three scenes.
DomainSnapshot ChannelWorkspace()
{
    DomainSnapshot snapshot = Testing::MinimalValidWorkspace();
    // scn_d is created but left out of the multiview, which gives the tests an existing scene to
    // add and an unlisted one to refuse.
    for (const wchar_t* id : {L"scn_b", L"scn_c", L"scn_d"})
    {
        SceneRecord scene;
        scene.id = id;
        scene.collection_id = L"col_main";
        scene.name = std::wstring(L"Scene ") + id;
        snapshot.scenes.push_back(scene);
    }
    MultiviewRecord custom;
    custom.id = L"mvw_custom";
    custom.collection_id = L"col_main";
    custom.name = L"Custom";
    custom.scene_selection_mode = kCustomList;
    custom.display_order = 1;
    // Numbers the entries 0, 1 and 2. The stored list is read back sorted by this column, so the
    // numbers decide the order that the tests compare.
    std::int64_t order = 0;
    for (const wchar_t* id : {L"scn_main", L"scn_b", L"scn_c"})
    {
        custom.scenes.push_back({id, order++});
    }
    snapshot.multiviews.push_back(custom);
    return snapshot;
}

class CoreChannelEditTest : public CoreSessionTest
{
protected:
    void SetUp() override
    {
        OpenSeeded(ChannelWorkspace());
        // Registered after opening, so the count starts at 0 with the seeded workspace already
        // loaded. Both snapshots are ignored, as the tests need only the number of calls.
        core_->SetDomainObserver([this](const DomainSnapshot&, const DomainSnapshot&) { ++observed_; });
    }

    // Reads the list from the published state, so it shows what callers of the core see rather
    // than what the database holds. It needs an open core, since AcquireDomainState returns null
    // after Close.
    std::vector<std::wstring> CustomScenes() const
    {
        std::vector<std::wstring> ids;
        for (const MultiviewRecord& multiview : core_->AcquireDomainState()->multiviews)
        {
            if (multiview.id == L"mvw_custom")
            {
                for (const MultiviewSceneRecord& scene : multiview.scenes)
                {
                    ids.push_back(scene.scene_id);
                }
            }
        }
        return ids;
    }

    // Reads the same list from the database, in list order. It also works while the core is
    // closed, which lets a test show that refused calls left the stored rows alone.
    std::vector<std::string> StoredCustomScenes() const
    {
        return Rows("SELECT scene_id FROM core_multiview_scenes WHERE multiview_id = 'mvw_custom' ORDER BY display_order;");
    }

    // Counts observer calls. The tests expect one for each committed edit and none for a refusal,
    // a no-op or a change that is only published.
    int observed_ = 0;
};

TEST_F(CoreChannelEditTest, EditsBeforeOpeningChangeNothing)
{
    ASSERT_TRUE(Succeeds(core_->Close()));
    const std::vector<std::string> stored = StoredCustomScenes();
    MultiviewRecord multiview;
    // The calls run while the table is being built, in row order, so the loop below only examines
    // finished results. ClearActiveSceneChannels is the one row that expects a key of its own
    // instead of the generic text.
    const struct
    {
        const char* name;
        CoreResult result;
        std::wstring shown;
    } cases[] = {
        {"CreateMultiview",
         core_->CreateMultiview(L"col_main", L"New", true, true, true, 1, 1, multiview), Generic(CoreErrorCode::NotOpen)},
        {"SetMultiviewScenes",
         core_->SetMultiviewScenes(L"mvw_custom", {}, MultiviewSceneEdit::Replace), Generic(CoreErrorCode::NotOpen)},
        {"AddMultiviewSource", core_->AddMultiviewSource(L"mvw_custom", L"src_replay_a"),
         Generic(CoreErrorCode::NotOpen)},
        {"SetSceneListColor", core_->SetSceneListColor(L"scn_main", L"#FF0000"), Generic(CoreErrorCode::NotOpen)},
        {"ToggleUnderlayPanelItemActive", core_->ToggleUnderlayPanelItemActive(L"lay_main", L"scn_b"),
         Generic(CoreErrorCode::NotOpen)},
        {"ClearActiveSceneChannels", core_->ClearActiveSceneChannels(L"lay_main", true, true),
         L"native.71a6d5d15877ed29"},
        {"AddOverlayExcludedScene", core_->AddOverlayExcludedScene(L"lay_main", L"scn_b", L"", true),
         Generic(CoreErrorCode::NotOpen)},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        EXPECT_TRUE(FailsWith(entry.result, CoreErrorCode::NotOpen, entry.shown));
    }
    // The record passed to CreateMultiview keeps its empty id, so the refusal did not fill the
    // output.
    EXPECT_EQ(multiview.id, L"");
    EXPECT_EQ(core_->AcquireDomainState(), nullptr);
    EXPECT_EQ(StoredCustomScenes(), stored);
    EXPECT_EQ(observed_, 0);
}

TEST_F(CoreChannelEditTest, SceneTabCommandsCommitOnlyAChange)
{
    // Kept to be compared as a handle with a later read: an equal handle means that nothing was
    // published in between, which is stricter than equal contents.
    const auto published = core_->ReadPublishedDomain();
    ASSERT_EQ(Value("SELECT COUNT(*) FROM core_scene_tabs;"), "1");
    SceneTabCommand activate;
    activate.kind = SceneTabCommandKind::ActivateTab;
    activate.collectionId = L"col_main";
    // Activating the tab that is already active is the command that changes nothing, so it
    // succeeds without a commit.
    activate.tabId = published->snapshot.scene_tab_settings.front().active_tab_id;
    ASSERT_TRUE(Succeeds(core_->MutateSceneTabs(activate)));
    EXPECT_EQ(core_->ReadPublishedDomain(), published);
    EXPECT_EQ(observed_, 0);

    SceneTabCommand create;
    create.kind = SceneTabCommandKind::CreateTab;
    create.collectionId = L"col_main";
    create.name = L"Guests";
    ASSERT_TRUE(Succeeds(core_->MutateSceneTabs(create)));
    // The new tab and, with two tabs shown, the All tab.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM core_scene_tabs;"), "3");
    EXPECT_EQ(observed_, 1);

    // A refused command reaches the caller unchanged.
    create.collectionId = L"col_missing";
    // The collection id is the only thing changed in the command that has just succeeded, so it is
    // the cause of the refusal.
    EXPECT_TRUE(FailsWith(core_->MutateSceneTabs(create), CoreErrorCode::InvalidState,
                          L"sceneTabs.error.collectionChanged"));
    // Of the three commands only the creation left an undo step; the repeated activation and the
    // refusal added none.
    EXPECT_EQ(UndoDepth(), 1);

    ASSERT_TRUE(Succeeds(core_->Close()));
    EXPECT_TRUE(FailsWith(core_->MutateSceneTabs(activate), CoreErrorCode::NotOpen,
                          L"sceneTabs.error.unavailable.CoreSession.MutateSceneTabs"));
}

TEST_F(CoreChannelEditTest, OneSceneListEditsCommitOnlyAChange)
{
    using Edit = MultiviewSceneEdit;
    // The rows run in order, and each starts from the list the row before it left. After scn_d is
    // added, moving scn_c up turns main, b, c, d into main, c, b, d, and moving scn_main down
    // gives c, main, b, d. Inserting or reordering a row therefore changes what the later rows
    // must expect. Moving up or down at the edge commits nothing, while moving to the top or
    // bottom commits even if the scene is already there.
    const struct
    {
        const char* name;
        Edit edit;
        const wchar_t* scene;
        std::vector<std::wstring> after;
        bool commits;
    } cases[] = {
        {"adding a listed scene", Edit::Add, L"scn_b", {L"scn_main", L"scn_b", L"scn_c"}, false},
        {"moving the first scene up", Edit::MoveUp, L"scn_main", {L"scn_main", L"scn_b", L"scn_c"}, false},
        {"moving the last scene down", Edit::MoveDown, L"scn_c", {L"scn_main", L"scn_b", L"scn_c"}, false},
        {"moving the first scene to the top", Edit::MoveToTop, L"scn_main", {L"scn_main", L"scn_b", L"scn_c"}, true},
        {"moving the last scene to the bottom", Edit::MoveToBottom, L"scn_c", {L"scn_main", L"scn_b", L"scn_c"},
         true},
        {"adding a new scene", Edit::Add, L"scn_d", {L"scn_main", L"scn_b", L"scn_c", L"scn_d"}, true},
        {"moving a scene up", Edit::MoveUp, L"scn_c", {L"scn_main", L"scn_c", L"scn_b", L"scn_d"}, true},
        {"moving a scene down", Edit::MoveDown, L"scn_main", {L"scn_c", L"scn_main", L"scn_b", L"scn_d"}, true},
        {"moving a scene to the top", Edit::MoveToTop, L"scn_b", {L"scn_b", L"scn_c", L"scn_main", L"scn_d"}, true},
        {"moving a scene to the bottom", Edit::MoveToBottom, L"scn_c", {L"scn_b", L"scn_main", L"scn_d", L"scn_c"},
         true},
        {"removing a scene", Edit::Remove, L"scn_main", {L"scn_b", L"scn_d", L"scn_c"}, true},
    };
    int commits = 0;
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        const auto published = core_->ReadPublishedDomain();
        ASSERT_TRUE(Succeeds(core_->SetMultiviewScenes(L"mvw_custom", {entry.scene}, entry.edit)));
        EXPECT_EQ(CustomScenes(), entry.after);
        // Compares handles, not lists, because two rows commit although their list stays the same.
        EXPECT_EQ(core_->ReadPublishedDomain() != published, entry.commits);
        commits += entry.commits ? 1 : 0;
        EXPECT_EQ(observed_, commits);
    }
    // Confirms that the order reached the database, where the rows are sorted by display_order,
    // and not just the published state.
    EXPECT_EQ(StoredCustomScenes(), (std::vector<std::string>{"scn_b", "scn_d", "scn_c"}));
    // Eight of the eleven rows commit, and each of them leaves one undo step.
    EXPECT_EQ(UndoDepth(), commits);
}

TEST_F(CoreChannelEditTest, OneSceneListEditsNeedOneListedSceneOfACustomList)
{
    using Edit = MultiviewSceneEdit;
    // The seeded default multiview lists its scenes by another selection mode.
    const struct
    {
        const char* name;
        const wchar_t* multiview;
        std::vector<std::wstring> scenes;
        Edit edit;
    } cases[] = {
        {"two scenes", L"mvw_custom", {L"scn_b", L"scn_c"}, Edit::Add},
        {"no scene", L"mvw_custom", {}, Edit::Remove},
        {"an unlisted scene", L"mvw_custom", {L"scn_d"}, Edit::Remove},
        {"an unlisted scene moved", L"mvw_custom", {L"scn_d"}, Edit::MoveToTop},
        {"an unknown edit", L"mvw_custom", {L"scn_b"}, static_cast<Edit>(7)},
        {"a multiview without a custom list", L"mvw_main", {L"scn_b"}, Edit::Add},
        {"an unknown multiview", L"mvw_missing", {L"scn_b"}, Edit::Add},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        EXPECT_TRUE(FailsWith(core_->SetMultiviewScenes(entry.multiview, entry.scenes, entry.edit),
                              CoreErrorCode::InvalidState, L"automation.smartView.sceneEditUnavailable"));
    }
    // A custom list whose scenes are hidden from the multiview refuses as well.
    ASSERT_TRUE(Succeeds(core_->UpdateMultiview(L"mvw_custom", L"Custom", true, true, false, kCustomList, 1)));
    EXPECT_TRUE(FailsWith(core_->SetMultiviewScenes(L"mvw_custom", {L"scn_d"}, Edit::Add),
                          CoreErrorCode::InvalidState, L"automation.smartView.sceneEditUnavailable"));
    // The single call comes from UpdateMultiview above; none of the refusals reached the observer.
    EXPECT_EQ(observed_, 1);

    // Replace takes any list the workspace accepts, an empty one included.
    ASSERT_TRUE(Succeeds(core_->SetMultiviewScenes(L"mvw_custom", {}, Edit::Replace)));
    // Replace succeeds on the very multiview that has just refused Add, so neither the hidden
    // scenes nor the one-scene rule hold it back.
    EXPECT_TRUE(CustomScenes().empty());
    EXPECT_TRUE(StoredCustomScenes().empty());
}

TEST_F(CoreChannelEditTest, ExclusionsCanRequireALayoutOfThePublishedActiveCollection)
{
    CollectionRecord second;
    LayoutRecord secondLayout;
    // Both records are created in one edit. The layout needs the id that CreateCollection fills
    // in, so a failed first step returns early instead of going on with an empty id. The new
    // collection is not made active, which is what the refusals below depend on.
    ASSERT_TRUE(Succeeds(core_->RunDomainEdit(L"closed", [&](WorkspaceSession& workspace) {
        CoreResult result = workspace.CreateCollection(L"Second", second);
        return result.Failed() ? result : workspace.CreateLayout(second.id, L"Second layout", secondLayout);
    })));
    // An exclusion hangs on a panel item, so scn_b is first made an item of both panels of
    // lay_main.
    ASSERT_TRUE(Succeeds(core_->AddOverlayPanelScene(L"lay_main", L"scn_b")));
    ASSERT_TRUE(Succeeds(core_->AddUnderlayPanelScene(L"lay_main", L"scn_b")));
    // The setup above has already committed several edits, so later counts are compared with this
    // value instead of 0.
    const int before = observed_;

    // Three rows name a layout that exists in the inactive collection and one names a layout that
    // does not exist. Both cases give NotFound, with a key that ends in the name of the called
    // method.
    const struct
    {
        const char* name;
        CoreResult result;
        const wchar_t* key;
    } refused[] = {
        {"AddOverlayExcludedScene", core_->AddOverlayExcludedScene(secondLayout.id, L"scn_c", L"scn_b", true),
         L"exclusion.command.invalid.CoreSession.AddOverlayExcludedScene"},
        {"RemoveOverlayExcludedScene", core_->RemoveOverlayExcludedScene(L"lay_missing", L"scn_c", L"scn_b", true),
         L"exclusion.command.invalid.CoreSession.RemoveOverlayExcludedScene"},
        {"AddUnderlayExcludedScene", core_->AddUnderlayExcludedScene(secondLayout.id, L"scn_c", L"scn_b", true),
         L"exclusion.command.invalid.CoreSession.AddUnderlayExcludedScene"},
        {"RemoveUnderlayExcludedScene", core_->RemoveUnderlayExcludedScene(secondLayout.id, L"scn_c", L"scn_b", true),
         L"exclusion.command.invalid.CoreSession.RemoveUnderlayExcludedScene"},
    };
    for (const auto& entry : refused)
    {
        SCOPED_TRACE(entry.name);
        EXPECT_TRUE(FailsWith(entry.result, CoreErrorCode::NotFound, entry.key));
        EXPECT_EQ(entry.result.message, L"Choose a layout, channel item and scene.");
    }
    EXPECT_EQ(observed_, before);

    // Without the flag the workspace operation decides: another collection's layout does
    // not hold the item scene, and its refusal comes back unchanged.
    const CoreResult direct = core_->AddOverlayExcludedScene(secondLayout.id, L"scn_c", L"scn_b", false);
    EXPECT_TRUE(direct.Failed());
    // Only the key is ruled out here, because the point is that the refusal does not come from the
    // check that the flag turns on.
    EXPECT_NE(direct.messageKey, L"exclusion.command.invalid.CoreSession.AddOverlayExcludedScene");

    // The active collection's layout passes and the exclusion is stored.
    ASSERT_TRUE(Succeeds(core_->AddOverlayExcludedScene(L"lay_main", L"scn_c", L"scn_b", true)));
    // Shows the argument order: the excluded scene comes first and the item scene second, so scn_c
    // is the row's scene_id and scn_b its item_scene_id.
    EXPECT_EQ(Value("SELECT item_scene_id FROM core_overlay_excluded_scenes WHERE scene_id = 'scn_c';"), "scn_b");
    ASSERT_TRUE(Succeeds(core_->RemoveOverlayExcludedScene(L"lay_main", L"scn_c", L"scn_b", true)));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM core_overlay_excluded_scenes;"), "0");
}

TEST_F(CoreChannelEditTest, TogglingAnUnderlayItemOnlyPublishes)
{
    ASSERT_TRUE(Succeeds(core_->AddUnderlayPanelScene(L"lay_main", L"scn_b")));
    // The channel assignment is the record that carries is_active, so without it there would be
    // nothing to toggle.
    ASSERT_TRUE(Succeeds(core_->AssignUnderlaySceneChannel(L"lay_main", L"scn_b", L"A")));
    const auto before = core_->ReadPublishedDomain();
    ASSERT_EQ(before->snapshot.underlay_scene_channel_assignments.size(), 1u);
    const bool active = before->snapshot.underlay_scene_channel_assignments.front().is_active;
    const int depth = UndoDepth();
    // Takes every column, so the comparison after the toggle would catch any stored change, not
    // only one to the active flag.
    const std::vector<std::string> rows = Rows("SELECT * FROM core_underlay_scene_channel_assignments;");
    const int observed = observed_;

    ASSERT_TRUE(Succeeds(core_->ToggleUnderlayPanelItemActive(L"lay_main", L"scn_b")));
    const auto after = core_->ReadPublishedDomain();
    // A new handle together with unchanged rows and an unchanged observer count is what sets this
    // apart from a commit: the flag lives in the published state alone.
    ASSERT_NE(after, before);
    EXPECT_EQ(after->snapshot.underlay_scene_channel_assignments.front().is_active, !active);
    EXPECT_EQ(Rows("SELECT * FROM core_underlay_scene_channel_assignments;"), rows);
    EXPECT_EQ(observed_, observed);

    // scn_c was never added to the underlay panel, so there is no item to toggle. The failed call
    // must not publish either, which the handle comparison below checks.
    EXPECT_TRUE(FailsWith(core_->ToggleUnderlayPanelItemActive(L"lay_main", L"scn_c"), CoreErrorCode::NotFound,
                          L"exclusion.underlay.itemUnavailable.WorkspaceSession.ToggleUnderlayPanelItemActive"));
    EXPECT_EQ(core_->ReadPublishedDomain(), after);
    EXPECT_EQ(UndoDepth(), depth);
}

TEST_F(CoreChannelEditTest, ClearingSceneChannelsCommitsOnlyAChange)
{
    // Nothing assigned: no commit.
    auto published = core_->ReadPublishedDomain();
    ASSERT_TRUE(Succeeds(core_->ClearActiveSceneChannels(L"lay_main", true, true)));
    EXPECT_EQ(core_->ReadPublishedDomain(), published);

    ASSERT_TRUE(Succeeds(core_->AddOverlayPanelScene(L"lay_main", L"scn_b")));
    ASSERT_TRUE(Succeeds(core_->ToggleOverlaySceneChannel(L"lay_main", L"scn_b", L"A")));
    ASSERT_EQ(Value("SELECT COUNT(*) FROM core_overlay_scene_channel_assignments;"), "1");
    const int observed = observed_;

    // Only the underlay side asked for: the overlay assignment stays, no commit.
    published = core_->ReadPublishedDomain();
    // The two flags choose the overlay side and the underlay side in that order. With false and
    // true only the empty underlay side is looked at, so the call succeeds without publishing.
    ASSERT_TRUE(Succeeds(core_->ClearActiveSceneChannels(L"lay_main", false, true)));
    EXPECT_EQ(core_->ReadPublishedDomain(), published);
    EXPECT_EQ(observed_, observed);

    ASSERT_TRUE(Succeeds(core_->ClearActiveSceneChannels(L"lay_main", true, false)));
    EXPECT_TRUE(core_->AcquireDomainState()->overlay_scene_channel_assignments.empty());
    EXPECT_EQ(Value("SELECT COUNT(*) FROM core_overlay_scene_channel_assignments;"), "0");
    // The one commit belongs to the call that found an assignment to remove; the underlay call
    // before it added none.
    EXPECT_EQ(observed_, observed + 1);

    EXPECT_TRUE(FailsWith(core_->ClearActiveSceneChannels(L"lay_missing", true, true), CoreErrorCode::NotFound,
                          L"native.04e8c517e93a9313"));
}

TEST_F(CoreChannelEditTest, AWorkspaceRefusalReachesTheCallerAndChangesNothing)
{
    const DomainSnapshot before = core_->Workspace().Snapshot();
    OverlayChannelRecord created;
    // The successful call below differs only in the channel name, so it is the name Overlay A that
    // the workspace refuses here, not the letter Q.
    const CoreResult result = core_->CreateOverlayChannel(L"col_main", L"Overlay A", L"Q", kOverlayChannelTypeFullScreen, created);
    EXPECT_EQ(result.code, CoreErrorCode::InvalidState);
    EXPECT_EQ(core_->Workspace().Snapshot(), before);
    EXPECT_EQ(observed_, 0);

    // Resets the record so that the id used in the query below can only come from the successful
    // call.
    created = {};
    ASSERT_TRUE(Succeeds(core_->CreateOverlayChannel(L"col_main", L"Overlay Q", L"Q", kOverlayChannelTypeFullScreen, created)));
    EXPECT_EQ(Value("SELECT name FROM core_overlay_channels WHERE id = '" +
                    std::string(created.id.begin(), created.id.end()) + "';"),
              "Overlay Q");
    ASSERT_TRUE(Succeeds(core_->DeleteOverlayChannel(created.id)));
    // The creation and the deletion give one step each, and the refused creation gives none.
    EXPECT_EQ(UndoDepth(), 2);
}

} // namespace
} // namespace Orvex::Native::Core
