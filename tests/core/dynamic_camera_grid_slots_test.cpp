/*
 * Checks how the camera grids of a scene share twelve slots, and how grid frame ids are formed.
 * The slot tests fill a Workspace with sources and items and then allocate for layout "lay" and
 * scene "root". The result is a flat list in visit order, in which a nested scene or container
 * stands before its contents and children point back to it by index. A running slot count goes
 * from one entry to the next, so the order of visits decides which grid gets fewer slots once
 * twelve are used up.
 */
#include "runtime/core/scenes/DynamicCameraGrids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Core;

// Builds a source of type 25, the type that the allocations report as a camera grid. With no
// settings it has no participantCount row, which the slot tests use to reach the default.
SourceDefinitionRecord Grid(std::wstring id, std::vector<SourceSettingRecord> settings = {})
{
    SourceDefinitionRecord source;
    source.id = std::move(id);
    source.source_type_value = 25;
    source.settings = std::move(settings);
    return source;
}

// Builds a source of any type and writes a sceneId row only if one is given. The tests use type 14
// with a scene id to show another scene, type 15 as a container and type 2 as a source without
// slots.
SourceDefinitionRecord Typed(std::wstring id, std::uint32_t type, std::wstring sceneId = {})
{
    SourceDefinitionRecord source;
    source.id = std::move(id);
    source.source_type_value = type;
    if (!sceneId.empty())
    {
        source.settings.push_back({L"sceneId", SettingValue::Text(std::move(sceneId))});
    }
    return source;
}

// Takes a SettingValue rather than a number, so a case can also store the wrong kind, such as the
// text "3".
SourceSettingRecord Participants(SettingValue value)
{
    return {L"participantCount", std::move(value)};
}

// Holds the snapshot under test, starting with three scenes of one collection. "root" is at index
// 0, which the reference scene test relies on.
struct Workspace
{
    DomainSnapshot domain;

    Workspace()
    {
        for (const wchar_t* id : {L"root", L"nested", L"deeper"})
        {
            SceneRecord scene;
            scene.id = id;
            scene.collection_id = L"col";
            domain.scenes.push_back(scene);
        }
    }

    // Adds an item and, unless `placed` is false, its state in layout "lay". The returned
    // reference points into the scene_items vector and may dangle after the next Add, so finish
    // changing the item before adding another.
    SceneItemRecord& Add(std::wstring id, std::wstring scene, std::wstring source, std::int64_t order,
                         bool placed = true)
    {
        if (placed)
        {
            SceneItemLayoutStateRecord state;
            state.layout_id = L"lay";
            // Copies the id before it is moved into the item below. In the other order the state
            // would no longer name its item.
            state.scene_item_id = id;
            domain.scene_item_layout_states.push_back(state);
        }
        SceneItemRecord item;
        item.id = std::move(id);
        item.scene_id = std::move(scene);
        item.source_id = std::move(source);
        item.display_order = order;
        domain.scene_items.push_back(item);
        return domain.scene_items.back();
    }

    // Works on the snapshot as it is now, so sources and items must be in place first. One
    // workspace can be allocated several times with other arguments.
    std::vector<DynamicCameraGridAllocation> Allocate(std::uint32_t firstSlot = 0, bool includeDisabled = false) const
    {
        return AllocateDynamicCameraGridSlots(domain, L"lay", L"root", firstSlot, {}, includeDisabled);
    }
};

// Reduces the entries to their ids, so one comparison checks the order as well as which items were
// left out.
std::vector<std::wstring> Visited(const std::vector<DynamicCameraGridAllocation>& allocations)
{
    std::vector<std::wstring> ids;
    for (const DynamicCameraGridAllocation& allocation : allocations)
    {
        ids.push_back(allocation.sceneItemId);
    }
    return ids;
}

TEST(DynamicCameraGridIds, InstanceAndItemFrameIds)
{
    // The literal is split before the digit because a hex escape takes in every hex digit that
    // follows, so "\x1F3" would be a single character.
    EXPECT_EQ(DynamicCameraGridInstanceId(L"scene-a", 3), L"scene-a\x1Fgrid-instance\x1F" L"3");
    // The slot number is capped at twelve, so 40 gives the same id as 12 on the next line.
    EXPECT_EQ(DynamicCameraGridInstanceId(L"scene-a", 40), L"scene-a\x1Fgrid-instance\x1F" L"12");
    EXPECT_EQ(DynamicCameraGridInstanceId(L"scene-a", 12), L"scene-a\x1Fgrid-instance\x1F" L"12");
    EXPECT_EQ(DynamicCameraGridInstanceId(L"scene-a", 0), L"scene-a\x1Fgrid-instance\x1F" L"0");
    EXPECT_EQ(DynamicCameraGridInstanceId(L"", 1), L"\x1Fgrid-instance\x1F" L"1");
    EXPECT_EQ(DynamicCameraGridItemFrameId(L"src-1", L"item-7", 2),
              DynamicCameraGridInstanceId(L"src-1", 2) + L"\x1F" L"item-7");
}

TEST(DynamicCameraGridSlots, GridsTakeTheirConfiguredSlotsUpToTwelve)
{
    struct Case
    {
        const char* name;
        std::vector<SourceSettingRecord> settings;
        std::int32_t slots;
    };
    // A number is limited to the range 1 to 12, so 0 becomes 1 and 20 becomes 12. A missing row or
    // one of another kind gives the default of 4, even if its text reads "3".
    const Case cases[] = {
        {"missing", {}, 4},
        {"three", {Participants(SettingValue::Int64(3))}, 3},
        {"zero", {Participants(SettingValue::Int64(0))}, 1},
        {"twenty", {Participants(SettingValue::Int64(20))}, 12},
        {"text", {Participants(SettingValue::Text(L"3"))}, 4},
    };
    for (const Case& test : cases)
    {
        Workspace workspace;
        workspace.domain.source_definitions = {Grid(L"grid", test.settings)};
        workspace.Add(L"g", L"root", L"grid", 0);
        const std::vector<DynamicCameraGridAllocation> allocations = workspace.Allocate();
        // Stops the test here on a wrong count, because the next lines index the first entry.
        ASSERT_EQ(allocations.size(), 1u) << test.name;
        EXPECT_EQ(allocations[0].slotCount, test.slots) << test.name;
        EXPECT_TRUE(allocations[0].isCameraGrid) << test.name;
        EXPECT_TRUE(allocations[0].containsCameraGrid) << test.name;
    }
}

TEST(DynamicCameraGridSlots, ItemsAreVisitedByDescendingOrderAndShareTwelveSlots)
{
    Workspace workspace;
    workspace.domain.source_definitions = {Grid(L"five", {Participants(SettingValue::Int64(5))}),
                                           Grid(L"eight", {Participants(SettingValue::Int64(8))}), Typed(L"image", 2)};
    // The items are added out of order on purpose. The two with order 5 come out as "a-first",
    // then "b-second", although they were added the other way round, so the tie does not follow
    // insertion.
    workspace.Add(L"last", L"root", L"five", 1);
    workspace.Add(L"b-second", L"root", L"eight", 5);
    workspace.Add(L"a-first", L"root", L"five", 5);
    workspace.Add(L"plain", L"root", L"image", 3);
    // This item and the next have the highest order but must not appear: the first has no state in
    // the layout, the second names a source that is not defined.
    workspace.Add(L"unplaced", L"root", L"five", 9, false);
    workspace.Add(L"unknown", L"root", L"nothing", 9);

    const std::vector<DynamicCameraGridAllocation> allocations = workspace.Allocate();
    ASSERT_EQ(Visited(allocations), (std::vector<std::wstring>{L"a-first", L"b-second", L"plain", L"last"}));
    EXPECT_EQ(allocations[0].firstSlot, 0u);
    EXPECT_EQ(allocations[0].slotCount, 5);
    // The first grid took slots 0 to 4, so this one starts at 5. It asks for 8 but only 12 - 5 = 7
    // are left.
    EXPECT_EQ(allocations[1].firstSlot, 5u);
    EXPECT_EQ(allocations[1].slotCount, 7); // capped at twelve
    EXPECT_EQ(allocations[2].firstSlot, 12u);
    // Sources that are not grids are listed too, with no slots, and leave the running count at 12.
    EXPECT_EQ(allocations[2].slotCount, 0);
    EXPECT_FALSE(allocations[2].isCameraGrid);
    EXPECT_FALSE(allocations[2].containsCameraGrid);
    EXPECT_EQ(allocations[3].slotCount, 0);

    // A start beyond the end is reported as 12, not 20, and leaves nothing to hand out.
    const std::vector<DynamicCameraGridAllocation> later = workspace.Allocate(20);
    EXPECT_EQ(later[0].firstSlot, 12u);
    EXPECT_EQ(later[0].slotCount, 0);
}

TEST(DynamicCameraGridSlots, NestedScenesAndContainersAreVisitedWhereTheyStand)
{
    Workspace workspace;
    workspace.domain.scenes.push_back(SceneRecord{});
    workspace.domain.scenes.back().id = L"foreign";
    // The other collection is what keeps this scene from being entered, although "away" refers to
    // it and it holds a grid.
    workspace.domain.scenes.back().collection_id = L"col-2";
    workspace.domain.source_definitions = {Grid(L"grid", {Participants(SettingValue::Int64(2))}),
                                           Typed(L"show-nested", 14, L"nested"), Typed(L"show-root", 14, L"root"),
                                           Typed(L"show-foreign", 14, L"foreign"), Typed(L"group", 15)};
    workspace.Add(L"nest", L"root", L"show-nested", 9);
    workspace.Add(L"top-grid", L"root", L"grid", 1);
    workspace.Add(L"inner-grid", L"nested", L"grid", 5);
    workspace.Add(L"cycle", L"nested", L"show-root", 4);
    workspace.Add(L"away", L"nested", L"show-foreign", 3);
    workspace.Add(L"box", L"nested", L"group", 2);
    // Sets the parent through the returned reference before the next Add can move the items.
    workspace.Add(L"boxed-grid", L"nested", L"grid", 0).parent_group_item_id = L"box";
    workspace.Add(L"foreign-grid", L"foreign", L"grid", 0);

    const std::vector<DynamicCameraGridAllocation> allocations = workspace.Allocate();
    // "box" and its child come before "top-grid" because the whole nested scene is finished before
    // the next item of the root is visited.
    ASSERT_EQ(Visited(allocations), (std::vector<std::wstring>{L"nest", L"inner-grid", L"cycle", L"away", L"box",
                                                               L"boxed-grid", L"top-grid"}));
    const DynamicCameraGridAllocation& nest = allocations[0];
    EXPECT_EQ(nest.nestedSceneId, L"nested");
    EXPECT_EQ(nest.depth, 0);
    EXPECT_FALSE(nest.hasParent);
    // A nested scene reports the sum of what lies inside it, here two grids with two slots each.
    EXPECT_EQ(nest.slotCount, 4);
    EXPECT_TRUE(nest.containsCameraGrid);
    EXPECT_EQ(allocations[1].depth, 1);
    EXPECT_TRUE(allocations[1].hasParent);
    EXPECT_EQ(allocations[1].parentIndex, 0u);
    EXPECT_EQ(allocations[1].firstSlot, 0u);
    // The cycle back to the root is cut, and a scene of another collection is not entered.
    EXPECT_EQ(allocations[2].slotCount, 0);
    EXPECT_FALSE(allocations[2].containsCameraGrid);
    EXPECT_EQ(allocations[3].slotCount, 0);
    const DynamicCameraGridAllocation& box = allocations[4];
    EXPECT_EQ(box.depth, 1);
    EXPECT_TRUE(box.containsCameraGrid);
    EXPECT_EQ(allocations[5].parentIndex, 4u);
    // The child of a container has the same depth as the container itself. Only entering a nested
    // scene raises the depth, while parentIndex still points to the box.
    EXPECT_EQ(allocations[5].depth, 1);
    EXPECT_EQ(allocations[5].firstSlot, 2u);
    // The nested grids took slots 0 to 3 first, so the grid of the root starts at 4.
    EXPECT_EQ(allocations[6].firstSlot, 4u);
    EXPECT_EQ(allocations[6].sceneId, L"root");
}

TEST(DynamicCameraGridSlots, DisabledItems)
{
    Workspace workspace;
    workspace.domain.source_definitions = {Grid(L"grid", {Participants(SettingValue::Int64(2))}),
                                           Typed(L"show-nested", 14, L"nested")};
    workspace.Add(L"off", L"root", L"grid", 9).is_enabled = false;
    SceneItemRecord& hidden = workspace.Add(L"hidden", L"root", L"grid", 8);
    hidden.is_enabled = false;
    hidden.spotlight_state.spotlightHidden = true;
    // With both spotlight flags set, a disabled item is treated as enabled and gets its slots.
    hidden.spotlight_state.spotlightHidEnabled = true;
    // A disabled nested scene is not entered, so "inner" is missing from both results below.
    workspace.Add(L"off-scene", L"root", L"show-nested", 7).is_enabled = false;
    workspace.Add(L"on", L"root", L"grid", 6);
    workspace.Add(L"inner", L"nested", L"grid", 0);

    const std::vector<DynamicCameraGridAllocation> enabledOnly = workspace.Allocate();
    ASSERT_EQ(Visited(enabledOnly), (std::vector<std::wstring>{L"hidden", L"on"}));
    EXPECT_EQ(enabledOnly[0].slotCount, 2);
    EXPECT_EQ(enabledOnly[1].firstSlot, 2u);

    const std::vector<DynamicCameraGridAllocation> all = workspace.Allocate(0, true);
    ASSERT_EQ(Visited(all), (std::vector<std::wstring>{L"off", L"hidden", L"on"}));
    // Including disabled items lists "off" but gives it no slots, so "hidden" still starts at 0.
    // The disabled nested scene stays out even then.
    EXPECT_EQ(all[0].slotCount, 0);
    EXPECT_EQ(all[1].firstSlot, 0u);
}

TEST(DynamicCameraGridSlots, AReferenceSceneAllocatesItsReferencedItem)
{
    Workspace workspace;
    // Index 0 is "root", the scene that Allocate asks for.
    SceneRecord& reference = workspace.domain.scenes[0];
    reference.is_hidden = true;
    reference.scene_type = kSceneTypeSingleSource;
    reference.source_reference_scene_id = L"nested";
    reference.source_reference_scene_item_id = L"target";
    workspace.domain.source_definitions = {Grid(L"grid")};
    workspace.Add(L"own", L"root", L"grid", 0);
    workspace.Add(L"target", L"nested", L"grid", 0);
    workspace.Add(L"neighbour", L"nested", L"grid", 1);

    const std::vector<DynamicCameraGridAllocation> allocations = workspace.Allocate();
    // Neither the root's own item nor the neighbour of the target appears, so only the referenced
    // item is visited, not its whole scene.
    ASSERT_EQ(Visited(allocations), (std::vector<std::wstring>{L"target"}));
    EXPECT_EQ(allocations[0].sceneId, L"nested");
    // An unknown scene gives an empty list rather than an exception.
    EXPECT_TRUE(AllocateDynamicCameraGridSlots(workspace.domain, L"lay", L"unknown", 0, {}, false).empty());
}

} // namespace
