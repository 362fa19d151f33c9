/*
 * Tests the removal, grouping and ungrouping of scene items, with the effect on the records tied
 * to them: sources, layout states, filters, mirror scenes and folders. A test shapes snapshot_,
 * loads it into the session, makes the call and looks at the state that comes back. Successful
 * calls are checked for the order and parents of the items that remain. Refused calls must give
 * the right code and text and leave the loaded workspace as it was.
 */
#include "tests/core/support/N_SessionFixture.h"

#include "runtime/core/filters/FilterCatalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;

constexpr std::uint32_t kVideo = 0;
constexpr std::uint32_t kGroup = static_cast<std::uint32_t>(SourceType::Group);

// Adds builders and readers to SessionTest. The builders write to snapshot_, so their work reaches
// the session only with the next Load or LoadValid. The readers go through State and therefore
// show what the session holds.
class ItemRemovalAndGrouping : public Testing::SessionTest
{
protected:
    // Six video items a..f at orders 0..5 in the main scene.
    void AddSixItems()
    {
        // The counter sets both the letter and the order: 0 gives src_a and itm_a at order 0, and
        // 5 gives src_f and itm_f at order 5.
        for (int i = 0; i < 6; ++i)
        {
            const std::wstring name(1, static_cast<wchar_t>(L'a' + i));
            const std::wstring source = L"src_" + name;
            const std::wstring item = L"itm_" + name;
            AddSource(source.c_str(), kVideo);
            AddItem(item.c_str(), source.c_str(), L"scn_main", i);
        }
    }

    // A group source and its item with the given members (already added items).
    void AddGroup(const wchar_t* itemId, const wchar_t* sourceId, std::vector<const wchar_t*> members,
                  const wchar_t* scene = L"scn_main")
    {
        SourceDefinitionRecord& source = AddSource(sourceId, kGroup);
        source.settings = {{L"singleActiveSource", SettingValue::Boolean(false)}};
        // Order 100 places the group behind the six items, which hold 0 to 5.
        AddItem(itemId, sourceId, scene, 100);
        // A member id that matches no item is passed over silently. An inner group must therefore
        // be added before the group that is to contain it.
        for (SceneItemRecord& item : snapshot_.scene_items)
        {
            if (std::find_if(members.begin(), members.end(), [&](const wchar_t* m) { return item.id == m; }) !=
                members.end())
            {
                item.parent_group_item_id = itemId;
            }
        }
    }

    // The ids of the scene's items in display order.
    std::vector<std::wstring> Order(const wchar_t* scene = L"scn_main") const
    {
        std::vector<std::pair<std::int64_t, std::wstring>> rows;
        for (const SceneItemRecord& item : State().scene_items)
        {
            if (item.scene_id == scene)
            {
                rows.emplace_back(item.display_order, item.id);
            }
        }
        // Pairs are sorted by display order and, where two orders are equal, by id, so the list is
        // the same on each run.
        std::sort(rows.begin(), rows.end());
        std::vector<std::wstring> ids;
        for (std::size_t i = 0; i < rows.size(); ++i)
        {
            // Reading the order also checks it: the numbers must run from 0 without gaps or
            // doubles. Orders 0, 1, 3 would fail at index 2. A test that calls this helper thus
            // checks the renumbering as well.
            EXPECT_EQ(rows[i].first, static_cast<std::int64_t>(i));
            ids.push_back(rows[i].second);
        }
        return ids;
    }

    SceneItemRecord Item(std::wstring_view id) const
    {
        for (const SceneItemRecord& item : State().scene_items)
        {
            if (item.id == id)
            {
                return item;
            }
        }
        // An unknown id gives a default record. Its empty id is how a test sees that an item is
        // gone; an empty parent or folder alone does not show whether the item exists.
        return {};
    }

    bool HasSource(std::wstring_view id) const
    {
        // The state is read once, because begin and end must belong to the same container.
        const DomainSnapshot state = State();
        return std::any_of(state.source_definitions.begin(), state.source_definitions.end(),
                           [&](const SourceDefinitionRecord& source) { return source.id == id; });
    }
};

TEST_F(ItemRemovalAndGrouping, RemovingAGroupTakesNestedMembersButKeepsTheSources)
{
    AddSixItems();
    // The inner group comes first, so that it exists when the outer one looks for its members.
    // This leaves itm_c two levels below itm_outer.
    AddGroup(L"itm_inner", L"src_inner", {L"itm_c"});
    AddGroup(L"itm_outer", L"src_outer", {L"itm_b", L"itm_inner"});
    // Groups inside groups never pass the workspace rules, but a removal still takes
    // them whole.
    Load();
    // The scene is given by name and the group is listed twice. A repeated id is accepted in a
    // removal, whereas grouping and ungrouping refuse it. Items b and c and both groups disappear,
    // and the remaining four are numbered 0 to 3.
    ASSERT_TRUE(Succeeds(session_.RemoveSceneItems(L"Scene", {L"itm_outer", L"itm_outer"})));
    EXPECT_EQ(Order(), (std::vector<std::wstring>{L"itm_a", L"itm_d", L"itm_e", L"itm_f"}));
    for (const wchar_t* source : {L"src_b", L"src_c", L"src_inner", L"src_outer"})
    {
        EXPECT_TRUE(HasSource(source)) << source;
    }
    // Item c was not selected itself but went with the inner group. Its layout states must go too,
    // or they would name an item that no longer exists.
    const DomainSnapshot state = State();
    EXPECT_FALSE(std::any_of(state.scene_item_layout_states.begin(), state.scene_item_layout_states.end(),
                             [](const SceneItemLayoutStateRecord& row) { return row.scene_item_id == L"itm_c"; }));
}

TEST_F(ItemRemovalAndGrouping, RemovalRefusalsChangeNothing)
{
    AddSixItems();
    SceneRecord& asset = AddScene(L"scn_asset", L"Asset", 1);
    asset.scene_type = kSceneTypeSingleSource;
    asset.fixed_source = L"src_a";
    AddItem(L"itm_asset", L"src_a", L"scn_asset");
    SceneRecord& content = AddScene(L"scn_content", L"content_master", 2);
    // The refusal for itm_screen depends on this flag. The source and its role setting stay the
    // same when the flag is cleared at the end of the test, and the removal then succeeds.
    content.managed_by_system = true;
    SourceDefinitionRecord& screen = AddSource(L"src_screen", static_cast<std::uint32_t>(SourceType::DynamicGuestScreen));
    screen.settings = {{L"normal.assetRole", SettingValue::Text(L"guest-screen")}};
    AddItem(L"itm_screen", L"src_screen", L"scn_content");
    Load();
    // Together with the row of 10001 ids this marks the limit on the count. The longer list
    // repeats an item that does exist, so its refusal comes from the length and not from an
    // unknown id.
    std::vector<std::wstring> tenThousand(10000, L"itm_gone");
    // The row with itm_a and itm_gone requires all or nothing. The ids have to be checked before
    // anything is removed, or the known item would be missing after the failed call. An empty list
    // and one that is too long give the same text.
    const struct
    {
        const wchar_t* scene;
        std::vector<std::wstring> items;
        CoreErrorCode code;
        std::wstring text;
    } cases[] = {
        {L"scn_main", {}, CoreErrorCode::InvalidArgument, L"Select sources to remove."},
        {L"scn_main", std::vector<std::wstring>(10001, L"itm_a"), CoreErrorCode::InvalidArgument,
         L"Select sources to remove."},
        // Ten thousand pass the count and fail on the unknown id.
        {L"scn_main", tenThousand, CoreErrorCode::NotFound, L"A selected source is no longer in this scene."},
        {L"scn_gone", {L"itm_a"}, CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {L"scn_main", {L"itm_a", L"itm_gone"}, CoreErrorCode::NotFound,
         L"A selected source is no longer in this scene."},
        {L"scn_asset", {L"itm_asset"}, CoreErrorCode::InvalidState,
         L"Sources cannot be added or removed from this asset scene."},
        {L"Replay Channel A", {L"itm_src_replay_a"}, CoreErrorCode::InvalidState,
         L"The built-in Replay source cannot be removed. Remove other sources individually."},
        {L"scn_content", {L"itm_screen"}, CoreErrorCode::InvalidState,
         L"Orvex manages the built-in screen share source."},
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(FailsWith(session_.RemoveSceneItems(c.scene, c.items), c.code, c.text)) << c.scene;
        EXPECT_TRUE(Unchanged());
    }
    // Outside the system's content scene the same source is an ordinary item.
    for (SceneRecord& scene : snapshot_.scenes)
    {
        if (scene.id == L"scn_content")
        {
            scene.managed_by_system = false;
        }
    }
    Load();
    EXPECT_TRUE(Succeeds(session_.RemoveSceneItem(L"scn_content", L"itm_screen")));
}

TEST_F(ItemRemovalAndGrouping, RemovingAMirroredItemDeletesItsHiddenMirrorScene)
{
    AddSixItems();
    SceneRecord& mirror = AddScene(L"scn_mirror", L"Mirror", 1);
    mirror.is_hidden = true;
    mirror.scene_type = kSceneTypeSingleSource;
    // The scene and item ids in these two fields tie the mirror to itm_b. The mirror scene has no
    // item here, so this reference is the only link the removal can follow.
    mirror.source_reference_scene_id = L"scn_main";
    mirror.source_reference_scene_item_id = L"itm_b";
    // This scene stands behind the mirror in the order, so deleting the mirror leaves a place that
    // has to be closed.
    AddScene(L"scn_after", L"After", 2);
    // The filter belongs to the mirror scene and the multiview below shows it. Both have to let go
    // of it when it is deleted, or they would refer to a scene that is gone.
    FilterNodeRecord sceneFilter;
    sceneFilter.id = L"flt_scene";
    sceneFilter.owner_kind = FilterNodeOwnerKinds::Scene;
    sceneFilter.owner_id = L"scn_mirror";
    sceneFilter.node_kind = L"orvex_sharpen";
    ASSERT_TRUE(Succeeds(BuildDefaultFilterParameterValues(sceneFilter.node_kind, sceneFilter.parameters)));
    snapshot_.filter_nodes.push_back(sceneFilter);
    snapshot_.multiviews.back().scenes.push_back({L"scn_mirror", 0});
    LoadValid();
    ASSERT_TRUE(Succeeds(session_.RemoveSceneItem(L"scn_main", L"itm_b")));
    const DomainSnapshot state = State();
    EXPECT_FALSE(std::any_of(state.scenes.begin(), state.scenes.end(),
                             [](const SceneRecord& scene) { return scene.id == L"scn_mirror"; }));
    EXPECT_TRUE(state.filter_nodes.empty());
    EXPECT_TRUE(state.multiviews.back().scenes.empty());
    // The scene order of the collection closes the gap.
    std::vector<std::int64_t> orders;
    // The records need not be stored in display order, so the numbers are collected and sorted
    // first. Each must then equal its index, which rules out gaps and doubles.
    for (const SceneRecord& scene : state.scenes)
    {
        if (scene.collection_id == L"col_main")
        {
            orders.push_back(scene.display_order);
        }
    }
    std::sort(orders.begin(), orders.end());
    for (std::size_t i = 0; i < orders.size(); ++i)
    {
        EXPECT_EQ(orders[i], static_cast<std::int64_t>(i));
    }
}

TEST_F(ItemRemovalAndGrouping, RemovingAPresetOwnerDeletesItsLayeredSourceWithEverythingNamingIt)
{
    AddSixItems();
    // A multilayer preset owned by itm_a, shown by an item of its own scene, with a
    // filter of its own.
    SourceDefinitionRecord& preset = AddSource(L"src_preset", static_cast<std::uint32_t>(SourceType::Multilayer));
    preset.settings = {{L"multilayer.presetOwner", SettingValue::Text(L"itm_a")}};
    AddScene(L"scn_preset", L"Preset", 1);
    AddItem(L"itm_preset", L"src_preset", L"scn_preset");
    FilterNodeRecord filter;
    filter.id = L"flt_preset";
    filter.owner_kind = FilterNodeOwnerKinds::Source;
    filter.owner_id = L"src_preset";
    filter.node_kind = L"orvex_sharpen";
    ASSERT_TRUE(Succeeds(BuildDefaultFilterParameterValues(filter.node_kind, filter.parameters)));
    snapshot_.filter_nodes.push_back(filter);
    Load();
    ASSERT_TRUE(Succeeds(session_.RemoveSceneItem(L"scn_main", L"itm_a")));
    const DomainSnapshot state = State();
    EXPECT_FALSE(HasSource(L"src_preset"));
    // The source of the removed item itself stays, unlike the preset source that was tied to the
    // item.
    EXPECT_TRUE(HasSource(L"src_a"));
    EXPECT_FALSE(std::any_of(state.scenes.begin(), state.scenes.end(),
                             [](const SceneRecord& scene) { return scene.id == L"scn_preset"; }));
    EXPECT_TRUE(Item(L"itm_preset").id.empty());
    EXPECT_TRUE(state.filter_nodes.empty());
}

TEST_F(ItemRemovalAndGrouping, GroupingPlacesTheGroupAfterItsLastMember)
{
    AddSixItems();
    for (SceneItemRecord& item : snapshot_.scene_items)
    {
        // Only itm_b is put into the folder and itm_e is left outside, so the test can follow how
        // the folder passes to the group and later to both members.
        if (item.id == L"itm_b")
        {
            item.gallery_group_id = L"dcg_folder";
        }
    }
    // Adds the folder that itm_b now names, before the workspace is loaded with that reference in
    // it.
    snapshot_.dynamic_content_groups.push_back({L"dcg_folder", L"scn_main", L"Folder", 0});
    LoadValid();
    // Both records are outputs: GroupSceneItems fills them with what it created. The id of the new
    // group is known only from there, and the checks below depend on it.
    SourceDefinitionRecord source;
    SceneItemRecord group;
    // Given in any order; the members keep their own order.
    ASSERT_TRUE(Succeeds(session_.GroupSceneItems(L"scn_main", L"Pair", {L"itm_e", L"itm_b"}, source, group)));
    EXPECT_EQ(source.source_type_value, kGroup);
    EXPECT_EQ(source.provider_key, L"Group");
    EXPECT_EQ(source.name, L"Pair");
    EXPECT_TRUE(group.is_group_expanded);
    // The group takes over the folder of itm_b, and itm_b gives it up below. As a member it is
    // reached through its parent and has no folder of its own.
    EXPECT_EQ(group.gallery_group_id, L"dcg_folder");
    // The members keep places 1 and 4. The group is inserted at 5, right behind itm_e, and itm_f
    // moves from 5 to 6.
    EXPECT_EQ(Order(), (std::vector<std::wstring>{L"itm_a", L"itm_b", L"itm_c", L"itm_d", L"itm_e", group.id,
                                                  L"itm_f"}));
    EXPECT_EQ(Item(L"itm_b").parent_group_item_id, group.id);
    EXPECT_TRUE(Item(L"itm_b").gallery_group_id.empty());
    EXPECT_EQ(Item(L"itm_e").parent_group_item_id, group.id);
    EXPECT_TRUE(Item(L"itm_c").parent_group_item_id.empty());

    // Toggling twice gives the flag back.
    ASSERT_TRUE(Succeeds(session_.ToggleSceneItemGroupExpanded(L"scn_main", group.id)));
    EXPECT_FALSE(Item(group.id).is_group_expanded);
    ASSERT_TRUE(Succeeds(session_.ToggleSceneItemGroupExpanded(L"scn_main", group.id)));
    EXPECT_TRUE(Item(group.id).is_group_expanded);

    // Ungrouping puts the members where the group stood, with its folder.
    ASSERT_TRUE(Succeeds(session_.UngroupSceneItems(L"scn_main", {group.id})));
    // The members leave their old places and go in where the group stood, between d and f. Item b
    // does not return to place 1, so ungrouping does not undo the effect of grouping on the order.
    EXPECT_EQ(Order(), (std::vector<std::wstring>{L"itm_a", L"itm_c", L"itm_d", L"itm_b", L"itm_e", L"itm_f"}));
    EXPECT_TRUE(Item(L"itm_b").parent_group_item_id.empty());
    EXPECT_EQ(Item(L"itm_b").gallery_group_id, L"dcg_folder");
    // Item e had no folder before it was grouped. It gets one here because the group hands its
    // folder to each of the two members.
    EXPECT_EQ(Item(L"itm_e").gallery_group_id, L"dcg_folder");
    // Only the group item is dissolved; the source created for it remains, as sources do when a
    // group is removed.
    EXPECT_TRUE(HasSource(source.id));
}

// The six items hold orders 0 to 5, so the new group gets 6. An empty selection is allowed for
// grouping, while ungrouping refuses it.
TEST_F(ItemRemovalAndGrouping, AnEmptySelectionMakesAnEmptyGroupAtTheEnd)
{
    AddSixItems();
    LoadValid();
    SourceDefinitionRecord source;
    SceneItemRecord group;
    ASSERT_TRUE(Succeeds(session_.GroupSceneItems(L"scn_main", L"Empty", {}, source, group)));
    EXPECT_EQ(Order().back(), group.id);
    EXPECT_EQ(group.display_order, 6);
}

TEST_F(ItemRemovalAndGrouping, GroupingAndUngroupingRefusalsChangeNothing)
{
    AddSixItems();
    // Gives the grouping rows an item that already has a parent, itm_f, and a group, itm_group.
    // Both are refused with the same key, as neither may go into a new group.
    AddGroup(L"itm_group", L"src_group", {L"itm_f"});
    AddSource(L"src_draw", static_cast<std::uint32_t>(SourceType::Draw));
    AddItem(L"itm_draw", L"src_draw", L"scn_main", 7);
    // Prepares the layout states of the Draw item before LoadValid, so the workspace loads with
    // that item in it. The refusal in the last grouping row then comes from the attempt to group
    // it.
    for (SceneItemLayoutStateRecord& state : snapshot_.scene_item_layout_states)
    {
        if (state.scene_item_id == L"itm_draw")
        {
            state.alignment = 5;
            state.scale_x = 1920.0;
            state.scale_y = 1080.0;
        }
    }
    // A scene of this type refuses grouping even for an item that it does contain, so the expected
    // InvalidState is about the scene and not the selection.
    SceneRecord& single = AddScene(L"scn_single", L"Single", 1);
    single.scene_type = kSceneTypeSingleSource;
    AddItem(L"itm_single", L"src_a", L"scn_single");
    LoadValid();
    // A name of blanks and tabs counts as missing. An empty id and a repeated id share one key,
    // and an unknown id has another. The last row pairs the Draw item with a plain one, so a
    // single unfit item is enough to refuse the whole selection.
    const struct
    {
        const wchar_t* scene;
        std::wstring name;
        std::vector<std::wstring> items;
        CoreErrorCode code;
        std::wstring text;
    } groupings[] = {
        {L"scn_main", L" \t", {L"itm_a"}, CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {L"scn_gone", L"G", {L"itm_a"}, CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {L"scn_single", L"G", {L"itm_single"}, CoreErrorCode::InvalidState, Generic(CoreErrorCode::InvalidState)},
        {L"scn_main", L"G", {L"itm_a", L""}, CoreErrorCode::InvalidArgument, L"native.655efe66e1e6a777"},
        {L"scn_main", L"G", {L"itm_a", L"itm_a"}, CoreErrorCode::InvalidArgument, L"native.655efe66e1e6a777"},
        {L"scn_main", L"G", {L"itm_gone"}, CoreErrorCode::NotFound, L"native.4d2a16a7ba822542"},
        {L"scn_main", L"G", {L"itm_f"}, CoreErrorCode::InvalidState, L"native.a615bbbefaf37800"},
        {L"scn_main", L"G", {L"itm_group"}, CoreErrorCode::InvalidState, L"native.a615bbbefaf37800"},
        {L"scn_main", L"G", {L"itm_a", L"itm_draw"}, CoreErrorCode::InvalidState, L"native.5ecc881c507956eb"},
    };
    for (const auto& c : groupings)
    {
        // New output records for each row keep a value from one call from reaching the next.
        SourceDefinitionRecord source;
        SceneItemRecord group;
        EXPECT_TRUE(FailsWith(session_.GroupSceneItems(c.scene, c.name, c.items, source, group), c.code, c.text))
            << c.text;
        EXPECT_TRUE(Unchanged());
    }
    // An unknown item gives NotFound, while itm_a, which exists but is no group, gives
    // InvalidState. The toggle checks after the loop make the same distinction.
    const struct
    {
        const wchar_t* scene;
        std::vector<std::wstring> items;
        CoreErrorCode code;
        std::wstring text;
    } ungroupings[] = {
        {L"scn_gone", {L"itm_group"}, CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {L"scn_main", {}, CoreErrorCode::InvalidArgument, L"Select at least one group to ungroup."},
        {L"scn_main", {L"itm_group", L"itm_group"}, CoreErrorCode::InvalidArgument, L"native.f12b91049604fcfc"},
        {L"scn_main", {L"itm_gone"}, CoreErrorCode::NotFound, L"native.84141b2b2e0276e6"},
        {L"scn_main", {L"itm_a"}, CoreErrorCode::InvalidState, L"native.9e6a16ad03e09b9c"},
    };
    for (const auto& c : ungroupings)
    {
        EXPECT_TRUE(FailsWith(session_.UngroupSceneItems(c.scene, c.items), c.code, c.text)) << c.text;
        EXPECT_TRUE(Unchanged());
    }
    EXPECT_TRUE(FailsWith(session_.ToggleSceneItemGroupExpanded(L"scn_main", L"itm_a"), CoreErrorCode::InvalidState,
                          Generic(CoreErrorCode::InvalidState)));
    EXPECT_TRUE(FailsWith(session_.ToggleSceneItemGroupExpanded(L"scn_main", L"itm_gone"), CoreErrorCode::NotFound,
                          Generic(CoreErrorCode::NotFound)));
    // Without an active layout of the scene's collection nothing can be grouped.
    snapshot_.layouts.front().is_active = false;
    Load();
    SourceDefinitionRecord source;
    SceneItemRecord group;
    EXPECT_TRUE(FailsWith(session_.GroupSceneItems(L"scn_main", L"G", {L"itm_a"}, source, group),
                          CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)));
}

} // namespace
} // namespace Orvex::Native::Core
