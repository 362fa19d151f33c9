// Item structure and source clipboard edits through the core session: removal with the
// clean-up of asset sources, the source placement check of item transitions, the
// clipboard pastes and the refusals before the core opens.

#include "tests/core/core_session_fixture.h"
#include "tests/core/support/N_SessionFixture.h"

#include "runtime/core/registries/SourceTypeRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::CoreSessionTest;
using Testing::FailsWith;
using Testing::Succeeds;

// Tests fill snapshot_ with scenes, sources and items, then call Open, which checks it and seeds
// the core with it. From then on they edit through core_ and read the result back through HasItem,
// HasSource and Order, which look at the domain state of the core and not at snapshot_. Scenes
// must be added before their items, because AddItem looks the scene up to find its collection.
class CoreSceneItemStructureTest : public CoreSessionTest
{
protected:
    CoreSceneItemStructureTest() : snapshot_(Testing::MinimalValidWorkspace()) {}

    // Returns a reference into snapshot_.scenes so that a test can set flags on the new scene.
    // Another AddScene may reallocate the vector and leave the reference dangling, so flags must
    // be set before the next scene is added.
    SceneRecord& AddScene(const wchar_t* id, const wchar_t* name, const wchar_t* collection = L"col_main")
    {
        SceneRecord scene;
        scene.id = id;
        scene.collection_id = collection;
        scene.name = name;
        // The current scene count puts the new scene behind those already in the snapshot: with
        // two scenes present it gets order 2.
        scene.display_order = static_cast<std::int64_t>(snapshot_.scenes.size());
        snapshot_.scenes.push_back(scene);
        return snapshot_.scenes.back();
    }

    void AddSource(const wchar_t* id, const wchar_t* collection = L"col_main")
    {
        SourceDefinitionRecord source;
        source.id = id;
        source.name = id;
        source.collection_id = collection;
        source.source_type_value = 0;
        // The provider key comes from the registry row of the same type value, so the two fields
        // agree. Without a row for value 0 the key keeps its default.
        if (const SourceTypeMetadataRecord* row = SourceTypeRegistry::FindByValue(0))
        {
            source.provider_key = std::wstring(row->name);
        }
        snapshot_.source_definitions.push_back(source);
    }

    // An item with a layout state for each layout of its scene's collection.
    void AddItem(const wchar_t* id, const wchar_t* sourceId, const wchar_t* sceneId, std::int64_t order = 0)
    {
        SceneItemRecord item;
        item.id = id;
        item.scene_id = sceneId;
        item.source_id = sourceId;
        item.display_order = order;
        snapshot_.scene_items.push_back(item);
        // A scene id that is not in the snapshot adds the item without any layout state, and Open
        // is then the place where the snapshot is judged.
        const auto scene = std::find_if(snapshot_.scenes.begin(), snapshot_.scenes.end(),
                                        [&](const SceneRecord& candidate) { return candidate.id == sceneId; });
        for (const LayoutRecord& layout : snapshot_.layouts)
        {
            // A layout of another collection gets no state for this item. An item in a col_main
            // scene is thus tied to the col_main layouts even when the snapshot also holds
            // col_other.
            if (scene == snapshot_.scenes.end() || layout.collection_id != scene->collection_id)
            {
                continue;
            }
            SceneItemLayoutStateRecord state;
            state.layout_id = layout.id;
            state.scene_item_id = id;
            snapshot_.scene_item_layout_states.push_back(state);
        }
    }

    void Open()
    {
        // A failed ASSERT in a helper leaves the helper and not the test, so after an invalid
        // snapshot the test body goes on with a core that was never seeded. The first failure
        // reported is the one to read.
        ASSERT_TRUE(Testing::Valid(snapshot_));
        OpenSeeded(snapshot_);
    }

    bool HasItem(const wchar_t* id) const
    {
        // The local snapshot supplies both begin and end, so the two iterators belong to the same
        // vector.
        const DomainSnapshot state = core_->DomainState();
        return std::any_of(state.scene_items.begin(), state.scene_items.end(),
                           [&](const SceneItemRecord& item) { return item.id == id; });
    }
    bool HasSource(const wchar_t* id) const
    {
        const DomainSnapshot state = core_->DomainState();
        return std::any_of(state.source_definitions.begin(), state.source_definitions.end(),
                           [&](const SourceDefinitionRecord& source) { return source.id == id; });
    }
    // Gives the ids of a scene's top-level items in display order. Items inside a group are left
    // out, so grouping two of four items shortens the result to three: the group and the two
    // others.
    std::vector<std::wstring> Order(const wchar_t* scene) const
    {
        // Pairs sort by display order first and by id second, which keeps the result stable when
        // two items share an order value.
        std::vector<std::pair<std::int64_t, std::wstring>> rows;
        for (const SceneItemRecord& item : core_->DomainState().scene_items)
        {
            if (item.scene_id == scene && item.parent_group_item_id.empty())
            {
                rows.emplace_back(item.display_order, item.id);
            }
        }
        std::sort(rows.begin(), rows.end());
        std::vector<std::wstring> ids;
        for (const auto& row : rows)
        {
            ids.push_back(row.second);
        }
        return ids;
    }

    DomainSnapshot snapshot_;
};

// The first three fields shape the scene that loses an item; the last is the expected outcome.
struct AssetSceneCase
{
    const wchar_t* name;
    bool managed;
    bool normalBackground;
    // True when removing the item must also delete its source and the items that use it in other
    // scenes.
    bool cleansSource;
};

class CoreAssetSceneRemovalTest : public CoreSceneItemStructureTest,
                                  public testing::WithParamInterface<AssetSceneCase>
{
};

// One source has an item in three scenes, and the item in the parameterised scene is removed. With
// cleansSource set, the source and the other two items must go as well; without it they stay,
// since the source is still in use.
TEST_P(CoreAssetSceneRemovalTest, RemovalFromAnAssetSceneRemovesTheSourceEverywhere)
{
    const AssetSceneCase& c = GetParam();
    SceneRecord& asset = AddScene(L"scn_asset", c.name);
    // Both flags are written before scn_second is added, while the reference from AddScene is
    // still valid.
    asset.managed_by_system = c.managed;
    asset.normal_background = c.normalBackground;
    AddScene(L"scn_second", L"Second");
    AddSource(L"src_shared");
    AddItem(L"itm_asset", L"src_shared", L"scn_asset");
    AddItem(L"itm_main", L"src_shared", L"scn_main");
    AddItem(L"itm_second", L"src_shared", L"scn_second");
    Open();

    ASSERT_TRUE(Succeeds(core_->RemoveSceneItem(L"scn_asset", L"itm_asset")));
    EXPECT_FALSE(HasItem(L"itm_asset"));
    EXPECT_EQ(HasItem(L"itm_main"), !c.cleansSource);
    EXPECT_EQ(HasItem(L"itm_second"), !c.cleansSource);
    EXPECT_EQ(HasSource(L"src_shared"), !c.cleansSource);
    // Asks the database too, so a clean-up that changed the state in memory without saving it
    // would fail here.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM core_scene_items WHERE id = 'itm_main';"), c.cleansSource ? "0" : "1");

    // The whole clean-up is one undo step.
    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    // These hold for every row of the table: where nothing was cleaned up, undo has just itm_asset
    // to bring back.
    EXPECT_TRUE(HasItem(L"itm_asset"));
    EXPECT_TRUE(HasItem(L"itm_main"));
    EXPECT_TRUE(HasItem(L"itm_second"));
    EXPECT_TRUE(HasSource(L"src_shared"));
}

// The rows mark the borders of the rule. A system-managed scene counts when its name starts with
// overls_assets_, even with nothing after the last underscore, but not without that underscore or
// with a capital O. The five other names must match in full, so video_masters does not count.
// Without the managed flag neither kind of name is enough, while normal_background is enough by
// itself, as Backdrop shows.
INSTANTIATE_TEST_SUITE_P(SceneKinds, CoreAssetSceneRemovalTest,
                         testing::Values(AssetSceneCase{L"overls_assets_x", true, false, true},
                                         AssetSceneCase{L"overls_assets_", true, false, true},
                                         AssetSceneCase{L"overls_assets", true, false, false},
                                         AssetSceneCase{L"Overls_assets_x", true, false, false},
                                         AssetSceneCase{L"overls_assets_x", false, false, false},
                                         AssetSceneCase{L"video_master", true, false, true},
                                         AssetSceneCase{L"music_master", true, false, true},
                                         AssetSceneCase{L"sound_master", true, false, true},
                                         AssetSceneCase{L"content_master", true, false, true},
                                         AssetSceneCase{L"underlay_assets", true, false, true},
                                         AssetSceneCase{L"video_master", false, false, false},
                                         AssetSceneCase{L"video_masters", true, false, false},
                                         AssetSceneCase{L"Backdrop", false, true, true},
                                         AssetSceneCase{L"Plain", false, false, false}));

// Both removed items point to src_shared, so the clean-up meets the same source twice in one call
// and must cope with it being gone already. itm_main goes although the call never named it.
TEST_F(CoreSceneItemStructureTest, TwoItemsOfOneSourceInAnAssetSceneCleanTheSourceUpOnce)
{
    SceneRecord& asset = AddScene(L"scn_asset", L"overls_assets_a");
    asset.managed_by_system = true;
    AddSource(L"src_shared");
    AddSource(L"src_other");
    AddItem(L"itm_one", L"src_shared", L"scn_asset", 0);
    AddItem(L"itm_two", L"src_shared", L"scn_asset", 1);
    AddItem(L"itm_main", L"src_shared", L"scn_main", 0);
    AddItem(L"itm_other", L"src_other", L"scn_main", 1);
    Open();

    ASSERT_TRUE(Succeeds(core_->RemoveSceneItems(L"scn_asset", {L"itm_one", L"itm_two"})));
    EXPECT_FALSE(HasSource(L"src_shared"));
    EXPECT_FALSE(HasItem(L"itm_main"));
    // Shares scn_main with the deleted itm_main but uses another source, which shows that the
    // clean-up follows the source and not the scene.
    EXPECT_TRUE(HasItem(L"itm_other"));
    EXPECT_TRUE(HasSource(L"src_other"));
    // Two items, one source and an item in another scene still make a single undo step.
    EXPECT_EQ(UndoDepth(), 1);
}

// In a scene that is no asset scene a source is deleted when its last item goes. src_shared keeps
// itm_second and survives; src_alone has no item left and is deleted, also from the database.
TEST_F(CoreSceneItemStructureTest, RemovalFromAnOrdinarySceneDeletesOnlyTheSourcesLeftUnused)
{
    AddScene(L"scn_second", L"Second");
    AddSource(L"src_shared");
    AddSource(L"src_alone");
    AddItem(L"itm_main", L"src_shared", L"scn_main", 0);
    AddItem(L"itm_alone", L"src_alone", L"scn_main", 1);
    AddItem(L"itm_second", L"src_shared", L"scn_second", 0);
    Open();

    ASSERT_TRUE(Succeeds(core_->RemoveSceneItems(L"scn_main", {L"itm_main", L"itm_alone"})));
    EXPECT_TRUE(HasItem(L"itm_second"));
    EXPECT_TRUE(HasSource(L"src_shared"));
    EXPECT_FALSE(HasSource(L"src_alone"));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM core_sources WHERE id = 'src_alone';"), "0");
}

// Covers two kinds of failure: calls refused because of their arguments, and a removal that is
// accepted but cannot be saved. Both must leave the workspace equal to the snapshot taken after
// opening.
TEST_F(CoreSceneItemStructureTest, AFailedRemovalLeavesTheWorkspaceAsItWas)
{
    SceneRecord& asset = AddScene(L"scn_asset", L"overls_assets_a");
    asset.managed_by_system = true;
    AddSource(L"src_shared");
    AddItem(L"itm_asset", L"src_shared", L"scn_asset");
    AddItem(L"itm_main", L"src_shared", L"scn_main");
    Open();
    const DomainSnapshot before = core_->Workspace().Snapshot();

    // itm_asset exists, but in scn_asset. The item is looked up within the named scene, so this is
    // NotFound and not a removal from the other scene.
    EXPECT_TRUE(FailsWith(core_->RemoveSceneItems(L"scn_main", {L"itm_asset"}), CoreErrorCode::NotFound,
                          L"A selected source is no longer in this scene."));
    // An empty selection is an error, not a success that does nothing.
    EXPECT_TRUE(FailsWith(core_->RemoveSceneItems(L"scn_main", {}), CoreErrorCode::InvalidArgument,
                          L"Select sources to remove."));
    EXPECT_TRUE(core_->Workspace().Snapshot() == before);

    // A save that fails after the asset clean-up ran puts every removed row back.
    Execute("CREATE TRIGGER refuse_item_delete BEFORE DELETE ON core_scene_items "
            "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;");
    // The trigger aborts the deletion of any item row, so this call passes its checks and fails in
    // the database. scn_asset is an asset scene, which means itm_main and the source were due to
    // go too.
    EXPECT_TRUE(core_->RemoveSceneItem(L"scn_asset", L"itm_asset").Failed());
    EXPECT_TRUE(core_->Workspace().Snapshot() == before);
    EXPECT_TRUE(HasItem(L"itm_main"));
    // Both rows must still be stored, the one named by the call and the one the clean-up would
    // have taken.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM core_scene_items WHERE id IN ('itm_asset', 'itm_main');"), "2");
    EXPECT_EQ(UndoDepth(), 0);
}

// The last argument of SetSceneItemTransition turns the placement check on. With it, hidden,
// system-managed and replay scenes, scenes of another collection and unknown scenes are refused
// with the same code and text.
TEST_F(CoreSceneItemStructureTest, ThePlacementCheckRefusesScenesOutsideTheUsersActiveCollection)
{
    // Must run before the items are added: scn_other is not created by this test, and AddItem
    // needs to find it to give itm_other its layout states.
    Testing::AddLeadingCollection(snapshot_);
    // The flag is set in the same statement, so the returned reference is never held across
    // another AddScene.
    AddScene(L"scn_hidden", L"Hidden").is_hidden = true;
    AddScene(L"scn_system", L"System").managed_by_system = true;
    AddSource(L"src_a");
    AddSource(L"src_other", L"col_other");
    AddItem(L"itm_main", L"src_a", L"scn_main");
    AddItem(L"itm_hidden", L"src_a", L"scn_hidden");
    AddItem(L"itm_system", L"src_a", L"scn_system");
    AddItem(L"itm_other", L"src_other", L"scn_other");
    Open();
    // The values differ from a default record, so the comparisons at the end can tell the side
    // that was written from the side that was not.
    SceneItemTransitionRecord transition;
    transition.enabled = true;
    transition.transition_id = L"trn_fade";
    transition.duration_ms = 300;

    // Four pairs name an item in a scene where the check forbids the edit. The last pairs an
    // existing item with an unknown scene, which gives the same refusal instead of NotFound.
    const struct
    {
        const wchar_t* scene;
        const wchar_t* item;
    } refused[] = {
        {L"scn_hidden", L"itm_hidden"},
        {L"scn_system", L"itm_system"},
        {L"scn_replay_a", L"itm_src_replay_a"},
        {L"scn_other", L"itm_other"},
        {L"scn_missing", L"itm_main"},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(testing::Message() << "case " << (&c - refused));
        EXPECT_TRUE(FailsWith(core_->SetSceneItemTransition(c.scene, c.item, true, transition, true),
                              CoreErrorCode::InvalidState,
                              L"automation.sourceTransition.unavailable.CoreSession.SetSceneItemTransition"));
    }
    EXPECT_EQ(UndoDepth(), 0);

    // Without the check the hidden scene's item reaches the workspace.
    ASSERT_TRUE(Succeeds(core_->SetSceneItemTransition(L"scn_hidden", L"itm_hidden", false, transition, false)));
    // The counterpart to the refused cases: with the check on, an ordinary scene of the active
    // collection passes.
    ASSERT_TRUE(Succeeds(core_->SetSceneItemTransition(L"scn_main", L"itm_main", true, transition, true)));
    const DomainSnapshot state = core_->DomainState();
    for (const SceneItemRecord& item : state.scene_items)
    {
        if (item.id == L"itm_hidden")
        {
            // The third argument picks the side. It was false for itm_hidden, so the hide
            // transition was written and the show transition kept its old value; for itm_main it
            // was true.
            EXPECT_TRUE(item.hide_transition == transition);
            EXPECT_FALSE(item.show_transition == transition);
        }
        if (item.id == L"itm_main")
        {
            EXPECT_TRUE(item.show_transition == transition);
        }
    }
    // The two accepted calls count, the five refused ones do not.
    EXPECT_EQ(UndoDepth(), 2);
}

// Follows the source clipboard from empty to filled. A reference paste adds an item for the same
// source, while a duplicate paste creates a new source as well as an item for it.
TEST_F(CoreSceneItemStructureTest, ThePastesReadTheClipboardTheCopyFilled)
{
    AddScene(L"scn_second", L"Second");
    AddSource(L"src_a");
    AddItem(L"itm_a", L"src_a", L"scn_main");
    Open();
    const DomainSnapshot before = core_->Workspace().Snapshot();
    SceneItemRecord pasted;
    SourceDefinitionRecord pastedSource;

    // With nothing copied yet both pastes fail with InvalidState, each with its own message, and
    // the workspace stays as it was.
    EXPECT_TRUE(FailsWith(core_->PasteSceneItemSourceReference(L"scn_second", pasted), CoreErrorCode::InvalidState,
                          L"native.dfa2d253f7559bd4"));
    EXPECT_TRUE(FailsWith(core_->PasteSceneItemSourceDuplicate(L"scn_second", pastedSource, pasted),
                          CoreErrorCode::InvalidState, L"native.cd5cd44b13b8f396"));
    EXPECT_TRUE(core_->Workspace().Snapshot() == before);

    ASSERT_TRUE(Succeeds(core_->CopySceneItemSource(L"scn_main", L"itm_a")));
    // Copying fills the clipboard without touching the workspace, so there is nothing to undo.
    EXPECT_EQ(UndoDepth(), 0);
    EXPECT_TRUE(core_->Workspace().Snapshot() == before);

    // One copy pastes any number of times, each paste one undo step.
    ASSERT_TRUE(Succeeds(core_->PasteSceneItemSourceReference(L"scn_second", pasted)));
    EXPECT_EQ(pasted.source_id, L"src_a");
    EXPECT_EQ(pasted.scene_id, L"scn_second");
    SceneItemRecord second;
    ASSERT_TRUE(Succeeds(core_->PasteSceneItemSourceReference(L"scn_second", second)));
    // The second paste must make an item of its own and not hand back the first one.
    EXPECT_NE(second.id, pasted.id);
    ASSERT_TRUE(Succeeds(core_->PasteSceneItemSourceDuplicate(L"scn_second", pastedSource, pasted)));
    EXPECT_NE(pastedSource.id, L"src_a");
    // The new item must point to the new source; pointing to src_a would make this a reference
    // paste.
    EXPECT_EQ(pasted.source_id, pastedSource.id);
    EXPECT_TRUE(HasSource(pastedSource.id.c_str()));
    // Two reference pastes and one duplicate paste, all at the top level of the scene.
    EXPECT_EQ(Order(L"scn_second").size(), 3u);
    EXPECT_EQ(UndoDepth(), 3);
}

TEST_F(CoreSceneItemStructureTest, OrderGroupAndDuplicateEditsCommitOneStepEach)
{
    AddSource(L"src_a");
    AddSource(L"src_b");
    AddSource(L"src_c");
    AddItem(L"itm_a", L"src_a", L"scn_main", 0);
    AddItem(L"itm_b", L"src_b", L"scn_main", 1);
    AddItem(L"itm_c", L"src_c", L"scn_main", 2);
    Open();

    // The last argument places the moved items after the anchor when true and before it when
    // false. From a, b, c, moving a behind c gives b, c, a; moving it before b then restores a, b,
    // c.
    ASSERT_TRUE(Succeeds(core_->ReorderSceneItems(L"scn_main", {L"itm_a"}, L"itm_c", true)));
    EXPECT_EQ(Order(L"scn_main"), (std::vector<std::wstring>{L"itm_b", L"itm_c", L"itm_a"}));
    ASSERT_TRUE(Succeeds(core_->ReorderSceneItems(L"scn_main", {L"itm_a"}, L"itm_b", false)));
    EXPECT_EQ(Order(L"scn_main"), (std::vector<std::wstring>{L"itm_a", L"itm_b", L"itm_c"}));
    // Moving earlier raises the place in ascending display order: itm_a goes from first to second,
    // behind itm_b.
    ASSERT_TRUE(Succeeds(core_->MoveSceneItem(L"scn_main", L"itm_a", kDomainMoveEarlier)));
    EXPECT_EQ(Order(L"scn_main"), (std::vector<std::wstring>{L"itm_b", L"itm_a", L"itm_c"}));

    SceneItemRecord duplicated;
    ASSERT_TRUE(Succeeds(core_->DuplicateSceneItem(L"scn_main", L"itm_c", duplicated)));
    // Duplicating an item makes a second item on the same source; the source is not copied.
    EXPECT_EQ(duplicated.source_id, L"src_c");

    SourceDefinitionRecord groupSource;
    SceneItemRecord groupItem;
    // The order before this call is b, a, c, duplicate. The group takes the place of its two
    // members, which leave the top level, so Order returns the group, c and the duplicate.
    ASSERT_TRUE(Succeeds(core_->GroupSceneItems(L"scn_main", L"Pair", {L"itm_b", L"itm_a"}, groupSource, groupItem)));
    EXPECT_EQ(groupItem.source_id, groupSource.id);
    EXPECT_EQ(Order(L"scn_main"), (std::vector<std::wstring>{groupItem.id, L"itm_c", duplicated.id}));
    ASSERT_TRUE(Succeeds(core_->ToggleSceneItemGroupExpanded(L"scn_main", groupItem.id)));
    ASSERT_TRUE(Succeeds(core_->UngroupSceneItems(L"scn_main", {groupItem.id})));
    // Ungrouping puts the members back where the group stood, in the order they had, and removes
    // the group item.
    EXPECT_EQ(Order(L"scn_main"), (std::vector<std::wstring>{L"itm_b", L"itm_a", L"itm_c", duplicated.id}));
    // Two reorders, one move, one duplicate, one group, one toggle and one ungroup make seven. The
    // expanded state is therefore an undoable edit like the others.
    EXPECT_EQ(UndoDepth(), 7);

    EXPECT_TRUE(core_->ReorderSceneItems(L"scn_main", {L"itm_missing"}, L"itm_b", true).Failed());
    EXPECT_EQ(UndoDepth(), 7);
}

// Open is never called here. Several arguments would fail anyway, such as the empty list to group,
// so getting NotOpen shows that this check comes before the others.
TEST_F(CoreSceneItemStructureTest, EveryEditIsRefusedBeforeTheCoreOpens)
{
    SceneItemRecord item;
    SourceDefinitionRecord source;
    const SceneItemTransitionRecord transition;
    // The calls are stored as functions so that each one runs inside the loop, under the trace
    // with its own index. The output records are captured by reference and must outlive the array.
    const std::function<CoreResult()> calls[] = {
        [&] { return core_->GroupSceneItems(L"scn_main", L"G", {}, source, item); },
        [&] { return core_->UngroupSceneItems(L"scn_main", {L"itm_a"}); },
        [&] { return core_->ToggleSceneItemGroupExpanded(L"scn_main", L"itm_a"); },
        [&] { return core_->DuplicateSceneItem(L"scn_main", L"itm_a", item); },
        [&] { return core_->MoveSceneItem(L"scn_main", L"itm_a", kDomainMoveEarlier); },
        [&] { return core_->ReorderSceneItems(L"scn_main", {L"itm_a"}, L"itm_b", true); },
        [&] { return core_->SetSceneItemTransition(L"scn_main", L"itm_a", true, transition, true); },
        [&] { return core_->RemoveSceneItem(L"scn_main", L"itm_a"); },
        [&] { return core_->RemoveSceneItems(L"scn_main", {L"itm_a"}); },
        [&] { return core_->CopySceneItemSource(L"scn_main", L"itm_a"); },
        [&] { return core_->PasteSceneItemSourceReference(L"scn_main", item); },
        [&] { return core_->PasteSceneItemSourceDuplicate(L"scn_main", source, item); },
    };
    // Each sentence names the core, so the caller sees the generic sentence of code 3.
    for (const auto& call : calls)
    {
        SCOPED_TRACE(testing::Message() << "case " << (&call - calls));
        EXPECT_TRUE(FailsWith(call(), CoreErrorCode::NotOpen, Testing::Generic(CoreErrorCode::NotOpen)));
    }
}

} // namespace
} // namespace Orvex::Native::Core
