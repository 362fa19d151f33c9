/*
 * Builds render state from small workspaces holding grid sources, scene sources and spotlight
 * routes, and checks which scenes, sources and ids come out. A test fills a DomainSnapshot, runs a
 * Build on it and looks scenes, items and sources up by id. Grid and instance ids are computed
 * with the DynamicCameraGrid functions, so the tests pin which id lands where and not its text,
 * while spotlight ids are literals. The nested spotlight tests pair a shared workspace with a
 * shared route, whose ids have to agree. Routes are handed over by pointer and must outlive the
 * run.
 */
#include "runtime/core/scenes/DynamicCameraGrids.h"
#include "runtime/graphics/composition/TextureKeys.h"
#include "tests/session/support/render_state_build_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native;
using namespace RenderStateBuildFixtures;
using Core::DynamicCameraGridInstanceId;
using Core::DynamicCameraGridItemFrameId;

// The participantCount setting decides how many slots the grid takes: a grid of 2 that starts at
// slot 0 leaves slot 2 as the first one for whatever comes after it.
Core::SourceDefinitionRecord Grid(std::wstring id, std::int64_t slots)
{
    return Source(std::move(id), 25, {Setting(L"participantCount", Core::SettingValue::Int64(slots))});
}

// The scene is named by a text setting, so nothing here ties it to a record; a test has to put a
// scene of that id in the snapshot itself.
Core::SourceDefinitionRecord SceneSource(std::wstring id, std::wstring scene)
{
    return Source(std::move(id), 14, {Setting(L"sceneId", Core::SettingValue::Text(std::move(scene)))});
}

// Keeps the order of state.scenes, so a single vector comparison checks which scenes were built,
// how many there are and how they are ordered.
std::vector<std::wstring> SceneKeys(const Graphics::SceneRenderState& state)
{
    std::vector<std::wstring> keys;
    for (const Graphics::SceneRenderScene& scene : state.scenes)
    {
        keys.push_back(scene.layoutId + L"/" + scene.id);
    }
    return keys;
}

// Runs the same snapshot twice, the second time with a grid definition added. No item places that
// grid, so its mere presence switches the scene list from build order to sorted order.
TEST(RenderStateBuildGridsTest, WithoutGridSourcesScenesKeepTheBuildOrder)
{
    Core::DomainSnapshot copy = ActiveWorkspace();
    copy.layouts.push_back(Layout(L"a-layout", false));
    // z is listed before a, and the inactive a-layout comes after lay, so build order and sorted
    // order differ in both parts of the key.
    copy.scenes = {Scene(L"z"), Scene(L"a")};
    copy.source_definitions = {SceneSource(L"show-a", L"a")};
    Place(copy, L"n", L"z", L"show-a");

    Build build;
    ASSERT_TRUE(build.Run(copy).Succeeded());
    // Build order puts the active layout first and keeps the scenes as the snapshot lists them.
    EXPECT_EQ(SceneKeys(build.state), (std::vector<std::wstring>{L"lay/z", L"lay/a", L"a-layout/z", L"a-layout/a"}));
    EXPECT_EQ(build.state.sources.size(), 1u);

    // The same Build runs again. Four keys are expected and not eight, so a run has to replace the
    // scenes of the one before.
    copy.source_definitions.push_back(Grid(L"grid", 2));
    ASSERT_TRUE(build.Run(copy).Succeeded());
    EXPECT_EQ(SceneKeys(build.state), (std::vector<std::wstring>{L"a-layout/a", L"a-layout/z", L"lay/a", L"lay/z"}));
}

// Follows slot allocation through one level of nesting. Slots go to the items from the greatest
// order down, and a scene nested after a grid needs its own copy, because the grid inside it has
// to continue at a later slot.
TEST(RenderStateBuildGridsTest, SlotsGetTheirOwnFramesAndNestedScenesTheirOwnInstances)
{
    Core::DomainSnapshot copy = ActiveWorkspace();
    // With b as the preview scene, the test can tell that the flag stays on the original and is
    // not passed on to its instance.
    copy.collections[0].preview_scene_id = L"b";
    copy.scenes = {Scene(L"a"), Scene(L"b")};
    copy.source_definitions = {Grid(L"grid", 2), SceneSource(L"show-b", L"b"), Source(L"group", 15),
                               Source(L"image", 2)};
    // In scene a, g1 at order 3 comes before n at order 2: the grid takes slots 0 and 1, and the
    // nested scene starts at 2.
    Place(copy, L"g1", L"a", L"grid", 3);
    Place(copy, L"n", L"a", L"show-b", 2);
    Place(copy, L"g2", L"b", L"grid", 5);
    Place(copy, L"box", L"b", L"group", 4);
    Place(copy, L"pic", L"b", L"image", 3).parent_group_item_id = L"box";

    Build build;
    ASSERT_TRUE(build.Run(copy).Succeeded());
    // The number is the first slot the instance shows, here 0 plus the two slots of g1.
    const std::wstring bInstance = DynamicCameraGridInstanceId(L"b", 2);
    // b is built twice on the layout: as a scene of its own that starts at slot 0, and as the copy
    // displayed inside a.
    EXPECT_EQ(SceneKeys(build.state), (std::vector<std::wstring>{L"lay/a", L"lay/b", L"lay/" + bInstance}));

    // The top-level scene a: its grid slot shows a per-item frame, its nested scene
    // item shows b's instance for the slots after the grid's two.
    const Graphics::SceneRenderScene& a = *build.FindScene(L"lay", L"a");
    EXPECT_EQ(FindItem(a, L"g1")->sourceId, DynamicCameraGridItemFrameId(L"grid", L"g1", 0));
    const std::wstring nestedSource = DynamicCameraGridInstanceId(L"show-b", 2);
    EXPECT_EQ(FindItem(a, L"n")->sourceId, nestedSource);
    const Graphics::SceneRenderSource* shown = build.FindSource(nestedSource);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->displayedSceneId, bInstance);
    // The instance id matches no source definition, so the origin id is the way back to the
    // record.
    EXPECT_EQ(shown->originSourceId, L"show-b");
    const Graphics::SceneRenderSource* frame = build.FindSource(DynamicCameraGridItemFrameId(L"grid", L"g1", 0));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->originSourceId, L"grid");
    EXPECT_EQ(frame->sourceType, 25);

    // b's instance copy: items carry instance ids, the grid allocates from slot 2, the
    // group's source follows the instance.
    const Graphics::SceneRenderScene& copyOfB = *build.FindScene(L"lay", bInstance);
    EXPECT_EQ(copyOfB.originSceneId, L"b");
    EXPECT_FALSE(copyOfB.isPreview);
    EXPECT_TRUE(build.FindScene(L"lay", L"b")->isPreview);
    const Graphics::SceneRenderItem* g2 = FindItem(copyOfB, DynamicCameraGridInstanceId(L"g2", 2));
    ASSERT_NE(g2, nullptr);
    EXPECT_EQ(g2->originItemId, L"g2");
    EXPECT_EQ(g2->sourceId, DynamicCameraGridItemFrameId(L"grid", L"g2", 2));
    const Graphics::SceneRenderItem* box = FindItem(copyOfB, DynamicCameraGridInstanceId(L"box", 2));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->sourceId, DynamicCameraGridInstanceId(L"group", 2));
    const Graphics::SceneRenderSource* group = build.FindSource(DynamicCameraGridInstanceId(L"group", 2));
    ASSERT_NE(group, nullptr);
    // The reference pair has to name the copied scene and the copied item. With the plain ids b
    // and box, the copy's group would point at the original scene.
    EXPECT_EQ(group->referenceSceneId, bInstance);
    EXPECT_EQ(group->referenceItemId, DynamicCameraGridInstanceId(L"box", 2));
    const Graphics::SceneRenderItem* pic = FindItem(copyOfB, DynamicCameraGridInstanceId(L"pic", 2));
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->parentGroupItemId, DynamicCameraGridInstanceId(L"box", 2));
    EXPECT_EQ(pic->sourceId, L"image"); // a source that needs no copy is shared
    // The original b keeps its own ids; its grid allocates from slot 0.
    EXPECT_EQ(FindItem(*build.FindScene(L"lay", L"b"), L"g2")->sourceId,
              DynamicCameraGridItemFrameId(L"grid", L"g2", 0));
}

// The scene displays itself, so copying at each level of nesting would have no end. The mirror at
// order 2 comes before the grid at order 1 and so starts at slot 0, which is what the plain scene
// already shows: the source gets an instance id, but no second scene is built.
TEST(RenderStateBuildGridsTest, ASceneWhoseSlotShowsItselfIsCopiedOnce)
{
    Core::DomainSnapshot copy = ActiveWorkspace();
    copy.scenes = {Scene(L"self")};
    copy.source_definitions = {Grid(L"grid", 2), SceneSource(L"show-self", L"self")};
    Place(copy, L"mirror", L"self", L"show-self", 2);
    Place(copy, L"g", L"self", L"grid", 1);

    Build build;
    ASSERT_TRUE(build.Run(copy).Succeeded());
    EXPECT_EQ(SceneKeys(build.state), (std::vector<std::wstring>{L"lay/self"}));
    const Graphics::SceneRenderSource* mirrored = build.FindSource(DynamicCameraGridInstanceId(L"show-self", 0));
    ASSERT_NE(mirrored, nullptr);
    EXPECT_EQ(mirrored->displayedSceneId, L"self");
}

// Preview scene "top" shows scene "mid" through a scene source; "mid" holds the grid.
Core::DomainSnapshot SpotlightWorkspace()
{
    Core::DomainSnapshot copy = ActiveWorkspace();
    copy.layouts.push_back(Layout(L"lay-2", false));
    copy.scenes = {Scene(L"top"), Scene(L"mid")};
    copy.source_definitions = {Grid(L"grid", 2), SceneSource(L"show-mid", L"mid")};
    Place(copy, L"n", L"top", L"show-mid");
    Place(copy, L"g", L"mid", L"grid");
    // cam is disabled, so its visibility tells the workspace's own scene from the branch, where
    // the route projects an enabled cam.
    Place(copy, L"cam", L"mid", L"grid").is_enabled = false;
    // lay-2 gets a state for n alone, so the path from top to the grid breaks off on that layout.
    copy.scene_item_layout_states.push_back(State(L"lay-2", L"n"));
    return copy;
}

// Describes a spotlight on grid item g, reached from top through n. The ids repeat those of
// SpotlightWorkspace, so the two have to change together.
Runtime::GuestGridSpotlightRoute Route(bool active)
{
    Runtime::GuestGridSpotlightRoute route;
    route.sceneId = L"top";
    route.gridItemId = L"g";
    route.gridSourceId = L"grid";
    route.frameId = L"spot-frame";
    // The path runs from the outer scene inward, and a step names scene, item and source: n in top
    // shows mid, then g in mid is the grid.
    route.placements = {{L"top", L"n", L"show-mid"}, {L"mid", L"g", L"grid"}};
    route.active = active;
    Core::SceneItemRecord projected = Item(L"cam", L"mid", L"grid");
    projected.is_enabled = true;
    route.projectedItems = {projected};
    return route;
}

// An active route makes n in top lead to a private copy of mid in which g shows the spotlight
// frame. mid itself is also a scene of the workspace and must stay as it was.
TEST(RenderStateBuildGridsTest, ANestedSpotlightBranchesThePathDownToItsGrid)
{
    const Core::DomainSnapshot copy = SpotlightWorkspace();
    const std::vector<Runtime::GuestGridSpotlightRoute> routes{Route(true)};
    Build build;
    build.inputs.spotlightRoutes = &routes;
    ASSERT_TRUE(build.Run(copy).Succeeded());

    const Graphics::SceneRenderSource* frame = build.FindSource(L"spot-frame");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->originSourceId, L"grid");
    EXPECT_EQ(frame->spotlightSourceId, L"spot-frame");
    // A nested spotlight leaves the grid's own source unmarked, unlike a spotlight directly in the
    // top scene, where that source carries the frame id.
    EXPECT_TRUE(build.FindSource(L"grid")->spotlightSourceId.empty());

    // Only "lay" has the whole path ("mid" has no items on "lay-2").
    const Graphics::SceneRenderScene* branch = build.FindScene(L"lay", L"spot-frame:scene:1");
    ASSERT_NE(branch, nullptr);
    EXPECT_EQ(build.FindScene(L"lay-2", L"spot-frame:scene:1"), nullptr);
    EXPECT_EQ(FindItem(*branch, L"g")->sourceId, L"spot-frame");
    EXPECT_TRUE(FindItem(*branch, L"cam")->visible);
    EXPECT_FALSE(FindItem(*branch, L"g")->presentationFlag);
    EXPECT_TRUE(FindItem(*branch, L"cam")->presentationFlag);
    // The source linking n to the branch has the layout in its id, since the branch exists on lay
    // and not on lay-2.
    const std::wstring branchSource = Graphics::LayoutScopedSourceFrameId(L"spot-frame:branch:1", L"lay");
    const Graphics::SceneRenderSource* link = build.FindSource(branchSource);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->displayedSceneId, L"spot-frame:scene:1");
    EXPECT_EQ(FindItem(*build.FindScene(L"lay", L"top"), L"n")->sourceId, branchSource);
    // The workspace's own scene keeps showing its grid.
    EXPECT_FALSE(FindItem(*build.FindScene(L"lay", L"mid"), L"cam")->visible);
}

TEST(RenderStateBuildGridsTest, InactiveAndUnrenderedRoutes)
{
    const Core::DomainSnapshot copy = SpotlightWorkspace();
    {
        const std::vector<Runtime::GuestGridSpotlightRoute> routes{Route(false)};
        Build build;
        build.inputs.spotlightRoutes = &routes;
        ASSERT_TRUE(build.Run(copy).Succeeded());
        EXPECT_NE(build.FindSource(L"spot-frame"), nullptr);
        EXPECT_NE(build.FindScene(L"lay", L"spot-frame:scene:1"), nullptr);
        // The frame and the branch are built for an inactive route too, but n keeps its ordinary
        // instance, which starts at slot 0.
        EXPECT_EQ(FindItem(*build.FindScene(L"lay", L"top"), L"n")->sourceId,
                  DynamicCameraGridInstanceId(L"show-mid", 0));
    }
    {
        Runtime::GuestGridSpotlightRoute route = Route(true);
        // The route is active and its path still matches, but its grid source has no definition,
        // so neither frame nor branch is built.
        route.gridSourceId = L"gone";
        const std::vector<Runtime::GuestGridSpotlightRoute> routes{route};
        Build build;
        build.inputs.spotlightRoutes = &routes;
        ASSERT_TRUE(build.Run(copy).Succeeded());
        EXPECT_EQ(build.FindSource(L"spot-frame"), nullptr);
        EXPECT_EQ(build.FindScene(L"lay", L"spot-frame:scene:1"), nullptr);
    }
}

TEST(RenderStateBuildGridsTest, ASpotlightInThePreviewSceneRedirectsItsGridItem)
{
    Core::DomainSnapshot copy = ActiveWorkspace();
    copy.scenes = {Scene(L"top")};
    copy.source_definitions = {Grid(L"grid", 2)};
    Place(copy, L"g", L"top", L"grid");
    for (const bool active : {true, false})
    {
        Runtime::GuestGridSpotlightRoute route = Route(active);
        // Without placements there is no nested scene to branch: sceneId top and gridItemId g
        // address the grid item directly, and that item changes its source in place.
        route.placements.clear();
        route.temporaryGrid = true;
        const std::vector<Runtime::GuestGridSpotlightRoute> routes{route};
        Build build;
        build.inputs.spotlightRoutes = &routes;
        ASSERT_TRUE(build.Run(copy).Succeeded());
        const std::wstring expected = active ? L"spot-frame" : DynamicCameraGridItemFrameId(L"grid", L"g", 0);
        EXPECT_EQ(FindItem(*build.FindScene(L"lay", L"top"), L"g")->sourceId, expected) << active;
        EXPECT_EQ(build.FindSource(L"grid")->spotlightSourceId, active ? L"spot-frame" : L"") << active;
        EXPECT_NE(build.FindSource(L"spot-frame"), nullptr) << active;
    }
}

} // namespace
