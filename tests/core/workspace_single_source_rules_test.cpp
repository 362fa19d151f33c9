/*
 * Checks what happens to a hidden mirror scene when the item it stands for is replaced or kept.
 * The fixture constructor puts the records into snapshot_, a test loads them, makes one edit
 * through session_ and inspects the state that State() returns. A replacing edit must take the
 * mirror and its dependent rows along, while an edit that keeps the item must leave the mirror in
 * place.
 */
#include "tests/core/support/N_SessionFixture.h"

#include <gtest/gtest.h>

#include "runtime/core/filters/FilterCatalog.h"
#include "runtime/core/workspace/PanelLookups.h"

#include <algorithm>
#include <string>

namespace Orvex::Native::Core
{
namespace
{

using Testing::Succeeds;

// A single-source scene "Single" showing itm_old, and a hidden mirror scene that stands
// for itm_old on the overlay channel, with the rows that hang on the mirror.
class SingleSourceRules : public Testing::SessionTest
{
protected:
    SingleSourceRules()
    {
        AddSource(L"src_image", 1);
        AddScene(L"scn_single", L"Single", 3).scene_type = kSceneTypeSingleSource;
        AddItem(L"itm_old", L"src_image", L"scn_single");
        AddFilter(L"flt_old", FilterNodeOwnerKinds::SceneItem, L"itm_old");

        // The record is completed through the returned reference before any other scene is added,
        // since a growing container could move it.
        SceneRecord& mirror = AddScene(L"scn_mirror", L"Single / itm_old", 4);
        mirror.is_hidden = true;
        mirror.scene_type = kSceneTypeSingleSource;
        mirror.source_reference_scene_id = L"scn_single";
        mirror.source_reference_scene_item_id = L"itm_old";
        AddFilter(L"flt_mirror", FilterNodeOwnerKinds::Scene, L"scn_mirror");

        SceneChannelPanelSceneRecord row;
        row.collection_id = L"col_main";
        row.scene_id = L"scn_mirror";
        snapshot_.overlay_panel_scenes.push_back(row);
        SceneChannelAssignmentRecord assignment;
        assignment.collection_id = L"col_main";
        assignment.scene_id = L"scn_mirror";
        assignment.channel_id = L"A";
        snapshot_.overlay_scene_channel_assignments.push_back(assignment);
        // front() requires that the base fixture has already supplied a multiview.
        snapshot_.multiviews.front().scenes.push_back({L"scn_mirror", 0});
    }

    void AddFilter(const wchar_t* id, FilterNodeOwnerKind ownerKind, const wchar_t* ownerId)
    {
        FilterNodeRecord node;
        node.id = id;
        node.name = id;
        node.owner_kind = ownerKind;
        node.owner_id = ownerId;
        node.node_kind = L"orvex_sharpen";
        // A failed expectation in this helper does not stop the setup, so the node is pushed even
        // if its default parameters could not be built.
        EXPECT_TRUE(Succeeds(BuildDefaultFilterParameterValues(node.node_kind, node.parameters)));
        snapshot_.filter_nodes.push_back(node);
    }

    template <typename Records> static bool Has(const Records& records, std::wstring_view id)
    {
        return std::any_of(records.begin(), records.end(), [&](const auto& record) { return record.id == id; });
    }
};

TEST_F(SingleSourceRules, ANewItemReplacesTheOldOneWithItsMirrorScene)
{
    Load();
    SceneItemRecord added;
    ASSERT_TRUE(Succeeds(session_.AddSourceToScene(L"Single", L"lay_main", L"src_image", added)));
    const DomainSnapshot state = State();
    EXPECT_TRUE(Has(state.scene_items, added.id));
    for (const wchar_t* item : {L"itm_old", L"itm_mirror"})
    {
        EXPECT_FALSE(Has(state.scene_items, item)) << item;
        // Layout rows refer to an item only by id, so they are searched separately: a removed item
        // does not prove that its rows went too.
        EXPECT_TRUE(std::none_of(state.scene_item_layout_states.begin(), state.scene_item_layout_states.end(),
                                 [&](const SceneItemLayoutStateRecord& layoutState)
                                 { return layoutState.scene_item_id == item; }))
            << item;
    }
    EXPECT_FALSE(Has(state.scenes, L"scn_mirror"));
    // An empty list means both owners were handled: flt_old belonged to the replaced item,
    // flt_mirror to its mirror scene.
    EXPECT_TRUE(state.filter_nodes.empty());
    EXPECT_TRUE(state.overlay_panel_scenes.empty());
    EXPECT_TRUE(state.overlay_scene_channel_assignments.empty());
    EXPECT_TRUE(state.multiviews.front().scenes.empty());
}

TEST_F(SingleSourceRules, TheMirrorOfTheKeptItemStays)
{
    Load();
    ASSERT_TRUE(Succeeds(session_.SetSceneItemEnabled(L"scn_single", L"lay_main", L"itm_old", true)));
    const DomainSnapshot state = State();
    EXPECT_TRUE(Has(state.scenes, L"scn_mirror"));
    // The two survivors are flt_old on the item and flt_mirror on the mirror scene.
    EXPECT_EQ(state.filter_nodes.size(), 2u);
    EXPECT_EQ(state.overlay_scene_channel_assignments.size(), 1u);
}

} // namespace
} // namespace Orvex::Native::Core
