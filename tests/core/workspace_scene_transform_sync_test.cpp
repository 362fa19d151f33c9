/*
 * Checks the validation of duplicate links between scenes and the copying of item geometry from an
 * origin scene into its synchronised duplicate. The tests build small snapshots by hand, pass them
 * to the code under test, which changes them in place, and read the result by vector index. That
 * works because an item and its layout state are appended together, so both vectors stay aligned
 * until a test erases from one of them. The x values differ per item and so show whose geometry
 * ended up where.
 */
#include "runtime/core/scenes/SceneTransformSync.h"

#include <gtest/gtest.h>

#include <vector>

namespace Orvex::Native::Core
{
namespace
{

// An empty origin means the scene is no duplicate. The order of calls fixes the index in
// snapshot.scenes that tests use later.
void AddScene(DomainSnapshot& snapshot, const wchar_t* id, const wchar_t* origin, bool sync)
{
    SceneRecord scene;
    scene.id = id;
    scene.collection_id = L"col";
    scene.duplicate_source = origin;
    scene.transform_sync = sync;
    snapshot.scenes.push_back(scene);
}

void AddItem(DomainSnapshot& snapshot, const wchar_t* id, const wchar_t* sceneId, const wchar_t* sourceId, double x)
{
    SceneItemRecord item;
    item.id = id;
    item.scene_id = sceneId;
    item.source_id = sourceId;
    snapshot.scene_items.push_back(item);
    SceneItemLayoutStateRecord state;
    state.layout_id = L"lay";
    state.scene_item_id = id;
    state.x = x;
    snapshot.scene_item_layout_states.push_back(state);
}

// A scene "first" with item "o1" showing "src", and its synchronised duplicate "copy".
DomainSnapshot OriginAndSyncedCopy()
{
    DomainSnapshot snapshot;
    AddScene(snapshot, L"first", L"", false);
    AddScene(snapshot, L"copy", L"first", true);
    AddItem(snapshot, L"o1", L"first", L"src", 1.0);
    return snapshot;
}

TEST(SceneTransformSyncTest, ValidationOfOriginLinks)
{
    // One scene is changed step by step, and each step has to undo the previous fault so that a
    // single rule is broken at a time.
    DomainSnapshot snapshot;
    AddScene(snapshot, L"a", L"", false);
    EXPECT_TRUE(ValidateSceneTransformSync(snapshot).Succeeded());

    snapshot.scenes[0].duplicate_source = L"gone";
    EXPECT_EQ(ValidateSceneTransformSync(snapshot).messageKey, L"scene.transformSync.originInvalid");

    snapshot.scenes[0].duplicate_source = L"a";
    EXPECT_EQ(ValidateSceneTransformSync(snapshot).messageKey, L"scene.transformSync.originInvalid");

    snapshot.scenes[0].duplicate_source.clear();
    snapshot.scenes[0].transform_sync = true;
    EXPECT_EQ(ValidateSceneTransformSync(snapshot).messageKey, L"scene.transformSync.originMissing");

    // Neither scene has sync switched on, so a loop of origin links is refused even when no
    // geometry would be copied.
    DomainSnapshot loop;
    AddScene(loop, L"a", L"b", false);
    AddScene(loop, L"b", L"a", false);
    EXPECT_EQ(ValidateSceneTransformSync(loop).messageKey, L"scene.transformSync.cycle");
    EXPECT_EQ(ValidateSceneTransformSync(loop).code, CoreErrorCode::InvalidState);
}

TEST(SceneTransformSyncTest, ChainsFollowTheirRootStoredInReverse)
{
    // Copying in stored order would give i3 the old 2.0 of i2 before i2 had received 1.0 from i1.
    // Ending with 1.0 in i3 proves that origins are handled before their duplicates.
    DomainSnapshot snapshot;
    AddScene(snapshot, L"third", L"second", true);
    AddScene(snapshot, L"second", L"first", true);
    AddScene(snapshot, L"first", L"", false);
    AddItem(snapshot, L"i3", L"third", L"src", 3.0);
    AddItem(snapshot, L"i2", L"second", L"src", 2.0);
    AddItem(snapshot, L"i1", L"first", L"src", 1.0);
    ASSERT_TRUE(SynchronizeSceneTransforms(snapshot).Succeeded());
    EXPECT_EQ(snapshot.scene_item_layout_states[0].x, 1.0);
    EXPECT_EQ(snapshot.scene_item_layout_states[0].scene_item_id, L"i3");
    // The link names the item in the direct origin scene, not i1 at the root of the chain.
    EXPECT_EQ(snapshot.scene_items[0].transform_origin, L"i2");
}

TEST(SceneTransformSyncTest, AmbiguousOriginLeavesTheItemFree)
{
    DomainSnapshot snapshot = OriginAndSyncedCopy();
    // With o1 and o2 both showing "src" there is no single origin for c1, which therefore keeps
    // 5.0 and does not fail the run.
    AddItem(snapshot, L"o2", L"first", L"src", 2.0);
    AddItem(snapshot, L"c1", L"copy", L"src", 5.0);
    AddItem(snapshot, L"c2", L"copy", L"", 6.0);
    snapshot.scene_items[2].transform_origin = L"deleted";
    ASSERT_TRUE(SynchronizeSceneTransforms(snapshot).Succeeded());
    EXPECT_EQ(snapshot.scene_item_layout_states[2].x, 5.0);
    EXPECT_EQ(snapshot.scene_item_layout_states[3].x, 6.0);

    // Removing o2 from both vectors at the same index keeps them aligned and moves c1 from index 2
    // to 1. Now o1 is the only match, so c1 takes 1.0.
    snapshot.scene_items.erase(snapshot.scene_items.begin() + 1);
    snapshot.scene_item_layout_states.erase(snapshot.scene_item_layout_states.begin() + 1);
    ASSERT_TRUE(SynchronizeSceneTransforms(snapshot).Succeeded());
    EXPECT_EQ(snapshot.scene_item_layout_states[1].x, 1.0);
    EXPECT_EQ(snapshot.scene_items[1].transform_origin, L"o1");
}

TEST(SceneTransformSyncTest, MissingOriginGeometryFails)
{
    DomainSnapshot snapshot = OriginAndSyncedCopy();
    AddItem(snapshot, L"c1", L"copy", L"src", 5.0);
    // The state of c1 now sits on a layout for which o1 has no geometry to copy.
    snapshot.scene_item_layout_states[1].layout_id = L"other";
    EXPECT_EQ(SynchronizeSceneTransforms(snapshot).messageKey, L"scene.transformSync.geometryUnavailable");
}

TEST(SceneTransformSyncTest, MarksSynchronisedItemsAndTheirGroups)
{
    DomainSnapshot snapshot = OriginAndSyncedCopy();
    AddItem(snapshot, L"outer", L"copy", L"", 0.0);
    AddItem(snapshot, L"inner", L"copy", L"", 0.0);
    AddItem(snapshot, L"c1", L"copy", L"src", 5.0);
    AddItem(snapshot, L"free", L"copy", L"other", 7.0);
    snapshot.scene_items[2].parent_group_item_id = L"outer";
    snapshot.scene_items[3].parent_group_item_id = L"inner";
    // An item without layout states still follows its origin and locks its groups.
    snapshot.scene_item_layout_states.erase(snapshot.scene_item_layout_states.begin() + 3);
    // A leftover mark on the origin item must be cleared, as the first expected value is false.
    snapshot.scene_items[0].transform_sync_locked = true;

    ASSERT_TRUE(SynchronizeSceneTransforms(snapshot).Succeeded());
    const std::vector<bool> expected{false, true, true, true, false};
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(snapshot.scene_items[i].transform_sync_locked, expected[i]) << snapshot.scene_items[i].id;
    }
    EXPECT_EQ(snapshot.scene_items[3].transform_origin, L"o1");

    // Switching sync off clears every mark on the next run.
    snapshot.scenes[1].transform_sync = false;
    ASSERT_TRUE(SynchronizeSceneTransforms(snapshot).Succeeded());
    for (const SceneItemRecord& item : snapshot.scene_items)
    {
        EXPECT_FALSE(item.transform_sync_locked) << item.id;
    }
}

TEST(SceneTransformSyncTest, LoopingGroupLinksEndTheMarking)
{
    // The parent links run c1, g1, g2 and back to g1, so a walk without a stop would never return.
    // Both groups are still marked, and c1 still receives its 1.0.
    DomainSnapshot snapshot = OriginAndSyncedCopy();
    AddItem(snapshot, L"g1", L"copy", L"", 0.0);
    AddItem(snapshot, L"g2", L"copy", L"", 0.0);
    AddItem(snapshot, L"c1", L"copy", L"src", 5.0);
    snapshot.scene_items[1].parent_group_item_id = L"g2";
    snapshot.scene_items[2].parent_group_item_id = L"g1";
    snapshot.scene_items[3].parent_group_item_id = L"g1";

    ASSERT_TRUE(SynchronizeSceneTransforms(snapshot).Succeeded());
    EXPECT_TRUE(snapshot.scene_items[1].transform_sync_locked);
    EXPECT_TRUE(snapshot.scene_items[2].transform_sync_locked);
    EXPECT_FALSE(snapshot.scene_items[0].transform_sync_locked);
    EXPECT_EQ(snapshot.scene_item_layout_states[3].x, 1.0);
}

} // namespace
} // namespace Orvex::Native::Core
