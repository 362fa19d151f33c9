/*
 * Checks the functions that build extra scenes from a composition: a group's content as a scene of
 * its own, the same scene with a canvas edit applied, and the spotlight view. The group tests hand
 * a scene or a whole state to a builder and inspect the scene it returns, while the spotlight test
 * lets two functions change one scene in place, membership first and framing second. GroupState
 * supplies the state that the lookup and canvas-edit tests start from and then alter step by step,
 * so the order of statements within those tests matters.
 */
#include "runtime/graphics/composition/DisplayFeedResolution.h"
#include "runtime/graphics/composition/SourceGroupScenes.h"
#include "tests/graphics/support/GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::Composition;
using Orvex::Tests::Graphics::Thrown;
using Orvex::Tests::Graphics::ThrownBy;

// Width and height refusals must give this same message and native error, which is why one
// constant serves both checks.
const Thrown kExtent{"The source group exceeds the supported composition extent.", 0};

// Sets the three fields that place an item in the tree: its id, its parent's id and its order
// among siblings. An empty parent puts it at the top level, and all other fields keep their
// defaults until a test fills them in.
SceneRenderItem Item(std::wstring id, std::wstring parent = L"", std::int64_t order = 0)
{
    SceneRenderItem item;
    item.id = std::move(id);
    item.parentGroupItemId = std::move(parent);
    item.displayOrder = order;
    return item;
}

TEST(SourceGroupScenes, CanvasSizeIsRoundedUpAndBounded)
{
    SceneRenderScene scene;
    scene.id = L"scn";
    scene.layoutId = L"L1";
    scene.colorProfile.colorSpace = 3;
    SceneRenderItem group = Item(L"grp");
    group.referenceHeight = 10;
    struct Case
    {
        double width;
        std::uint32_t expected; // 0: refused
    };
    // Widths round up and never drop below 1: 1919.2 gives 1920, while 0.2 and -5 both give 1. The
    // limit of 16384 is inclusive, so 16383.5 still rounds up to it and 16384.5 is refused.
    // Infinity and NaN have no integer value and must be refused as well, not converted.
    for (const Case& c : {Case{1919.2, 1920}, Case{16384, 16384}, Case{16383.5, 16384}, Case{0.2, 1}, Case{-5, 1},
                          Case{16384.5, 0}, Case{4294967295.0, 0}, Case{std::numeric_limits<double>::infinity(), 0},
                          Case{std::numeric_limits<double>::quiet_NaN(), 0}})
    {
        group.referenceWidth = c.width;
        if (c.expected == 0)
        {
            EXPECT_EQ(ThrownBy([&] { BuildSourceGroupScene(scene, group); }), kExtent) << c.width;
            continue;
        }
        const SceneRenderScene built = BuildSourceGroupScene(scene, group);
        EXPECT_EQ(built.width, c.expected) << c.width;
        EXPECT_EQ(built.height, 10u);
        // The escape \x1F ends here only because the next letter, g, is no hexadecimal digit. An
        // id starting with a digit or with a to f would be absorbed into the escape, so such a
        // literal would have to be split.
        EXPECT_EQ(built.id, L"scn\x1Fgroup\x1Fgrp");
        EXPECT_EQ(built.layoutId, L"L1");
        EXPECT_EQ(built.colorProfile.colorSpace, 3u);
    }
    // The loop left NaN in the width. Without a valid width here, the refusal below would say
    // nothing about the height.
    group.referenceWidth = 10;
    group.referenceHeight = 1e12;
    EXPECT_EQ(ThrownBy([&] { BuildSourceGroupScene(scene, group); }), kExtent);
}

TEST(SourceGroupScenes, CopiesDirectChildrenAndRefreshesEdgeReferences)
{
    SceneRenderScene scene;
    SceneRenderItem group = Item(L"grp");
    SceneRenderItem child = Item(L"child", L"grp");
    child.editSelected = true;
    child.editSelectionContext = true;
    // Gives the child a placement that is out of date: a bounds width of 77 and no position. The
    // builder has to refill it from the item named by itemId.
    child.referencePlacement.emplace();
    child.referencePlacement->itemId = L"ref";
    child.referencePlacement->boundsWidth = 77;
    // Its parent is the child and not the group, so it must stay out of the result. Of the four
    // items in the scene, one is copied.
    SceneRenderItem grandchild = Item(L"grandchild", L"child");
    SceneRenderItem reference = Item(L"ref");
    // The reference lies outside the group and is not copied itself, yet its current values must
    // reach the child's placement.
    reference.x = 12;
    reference.horizontalScale = 300;
    reference.boundsWidth = 640;
    reference.cropLeft = 3;
    scene.items = {group, child, grandchild, reference};
    const SceneRenderScene built = BuildSourceGroupScene(scene, group);
    ASSERT_EQ(built.items.size(), 1u);
    const SceneRenderItem& copy = built.items[0];
    EXPECT_EQ(copy.id, L"child");
    // Inside the built scene the child is at the top level, because the group item it belonged to
    // is not part of that scene.
    EXPECT_TRUE(copy.parentGroupItemId.empty());
    EXPECT_FALSE(copy.editSelected);
    EXPECT_FALSE(copy.editSelectionContext);
    EXPECT_EQ(copy.referencePlacement->x, 12.0);
    EXPECT_EQ(copy.referencePlacement->horizontalScale, 300.0);
    EXPECT_EQ(copy.referencePlacement->cropLeft, 3.0);
    EXPECT_EQ(copy.referencePlacement->boundsWidth, 0.0); // the reference has no bounds
}

SceneRenderState GroupState()
{
    // Links the group both ways: item it7 names source grp, and the source points back through the
    // scene id and item id. The child starts at x 10, turned by 90 degrees, 200 by 50, locked and
    // hidden; the canvas-edit test computes its expected values from these numbers.
    SceneRenderState state;
    state.layoutId = L"L1";
    SceneRenderScene holder;
    holder.id = L"scn";
    holder.layoutId = L"L1";
    SceneRenderItem group = Item(L"it7");
    group.sourceId = L"grp";
    group.referenceWidth = 400;
    group.referenceHeight = 300;
    SceneRenderItem child = Item(L"child", L"it7");
    child.x = 10;
    child.rotationDegrees = 90;
    child.boundsWidth = 200;
    child.boundsHeight = 50;
    child.locked = true;
    child.visible = false;
    holder.items = {group, child};
    state.scenes.push_back(holder);
    SceneRenderSource source;
    source.id = L"grp";
    source.sourceType = 15;
    source.referenceSceneId = L"scn";
    source.referenceItemId = L"it7";
    state.sources.push_back(source);
    return state;
}

TEST(SourceGroupScenes, GroupOfASourceAndItsLookups)
{
    SceneRenderState state = GroupState();
    SceneRenderScene built = SourceGroupScene(state, state.sources[0], L"L1");
    EXPECT_EQ(built.width, 400u);
    ASSERT_EQ(built.items.size(), 1u);

    // The extra parentheses around the expected value keep the preprocessor from splitting the
    // macro's arguments at the comma inside the braces.
    EXPECT_EQ(ThrownBy([&] { SourceGroupScene(state, state.sources[0], L"L2"); }),
              (Thrown{"The source group is not available in the requested layout.", 0}));
    SceneRenderSource wrongItem = state.sources[0];
    // The child does exist in that scene, so finding an item by the id is not enough; it has to be
    // the group of this source.
    wrongItem.referenceItemId = L"child";
    EXPECT_EQ(ThrownBy([&] { SourceGroupScene(state, wrongItem, L"L1"); }).message,
              "The source group is not available in the requested layout.");

    // A group whose own scene exists in the layout is that scene.
    SceneRenderScene own;
    own.id = L"own";
    own.layoutId = L"L1";
    // A width of 77 instead of the group item's 400 shows which of the two routes produced the
    // scene.
    own.width = 77;
    state.scenes.push_back(own);
    SceneRenderSource withScene = state.sources[0];
    withScene.displayedSceneId = L"own";
    EXPECT_EQ(SourceGroupScene(state, withScene, L"L1").width, 77u);

    // Scene lookup prefers the active layout, then any; a layout id allows no fallback.
    SceneRenderScene elsewhere;
    elsewhere.id = L"dup";
    elsewhere.layoutId = L"L0";
    SceneRenderScene active = elsewhere;
    active.layoutId = L"L1";
    // The L0 copy goes in first, so a lookup that simply took the first match would fail the
    // checks for L1 below.
    state.scenes.push_back(elsewhere);
    state.scenes.push_back(active);
    EXPECT_EQ(FindScene(state, L"dup")->layoutId, L"L1");
    EXPECT_EQ(FindScene(state, L"", L"dup")->layoutId, L"L1");
    EXPECT_EQ(FindScene(state, L"L0", L"dup")->layoutId, L"L0");
    EXPECT_EQ(FindScene(state, L"L9", L"dup"), nullptr);
    EXPECT_EQ(FindScene(state, L""), nullptr);
    // No copy of dup lives in L5, so the lookup falls back to another layout and returns the L0
    // copy, the first one added.
    state.layoutId = L"L5";
    EXPECT_EQ(FindScene(state, L"dup")->layoutId, L"L0");
}

TEST(SourceGroupScenes, CanvasEditPlacesTheEditedItem)
{
    SceneRenderState state = GroupState();
    EXPECT_FALSE(SourceCanvasEditScene(state, L"grp", L"L1").has_value());
    SceneRenderState::SourceCanvasEditTarget target;
    target.item = Item(L"child");
    target.anchorX = 1.0;
    target.boundsScaleX = 2.0;
    target.rotationDelta = 30.0;
    target.active = true;
    state.canvasEditTargets[L"grp"] = target;
    std::optional<SceneRenderScene> edited = SourceCanvasEditScene(state, L"grp", L"L1");
    ASSERT_TRUE(edited.has_value());
    EXPECT_EQ(edited->editItemId, L"child");
    ASSERT_EQ(edited->items.size(), 1u);
    const SceneRenderItem& item = edited->items[0];
    // Doubling the 200 wide bounds gives 400. With the anchor at 1, half of the added 200 moves
    // the position along the item's own x axis, which the 90 degree turn points along y: (10, 0)
    // becomes (10, 100). The rotation delta is subtracted, 90 - 30 = 60. The cosine of 90 degrees
    // is not exactly 0 in doubles, hence the tolerance.
    EXPECT_NEAR(item.x, 10.0, 1e-9);
    EXPECT_NEAR(item.y, 100.0, 1e-9);
    EXPECT_EQ(item.boundsWidth, 400.0);
    EXPECT_EQ(item.rotationDegrees, 60.0);
    // The child is locked and hidden in the state; the edited copy overrides both.
    EXPECT_FALSE(item.locked);
    EXPECT_TRUE(item.visible);
    EXPECT_TRUE(item.editSelected);

    // An edited item missing from the group is appended.
    state.canvasEditTargets[L"grp"].item = Item(L"new", L"somewhere");
    // An inactive target still yields a scene, and the parent named by the new item is dropped
    // because the item lands at the top level.
    state.canvasEditTargets[L"grp"].active = false;
    edited = SourceCanvasEditScene(state, L"grp", L"L1");
    ASSERT_EQ(edited->items.size(), 2u);
    EXPECT_EQ(edited->items[1].id, L"new");
    EXPECT_TRUE(edited->items[1].parentGroupItemId.empty());

    // The target is still stored, so the changed source type alone is what makes the lookup return
    // nothing.
    state.sources.Edit(0).sourceType = 14;
    EXPECT_FALSE(SourceCanvasEditScene(state, L"grp", L"L1").has_value());
    EXPECT_FALSE(SourceCanvasEditScene(state, L"", L"L1").has_value());
}

TEST(Spotlight, MembershipAndFraming)
{
    SceneRenderScene scene;
    scene.width = 1920;
    scene.height = 1080;
    scene.spotlightItemId = L"spot";
    SceneRenderItem spot = Item(L"spot", L"", 5);
    spot.x = 3;
    spot.rotationDegrees = 45;
    spot.visibilityTransition.active = true;
    SceneRenderItem group = Item(L"g", L"", 9);
    group.spotlighted = true;
    SceneRenderItem inGroup = Item(L"in", L"g", 1);
    SceneRenderItem insideSpot = Item(L"deep", L"spot", 0);
    SceneRenderItem other = Item(L"other", L"", 1);
    // These two items name each other as parent. The walk up the parents has to end all the same
    // and leave them without the spotlight.
    SceneRenderItem cycleA = Item(L"ca", L"cb", 2);
    SceneRenderItem cycleB = Item(L"cb", L"ca", 3);
    scene.items = {spot, group, inGroup, insideSpot, other, cycleA, cycleB};

    PrepareSpotlightScene(scene);
    // Looks items up by id on every call, so the checks do not depend on positions in the list.
    // The result is dereferenced unchecked, so the id must be present.
    auto find = [&scene](const std::wstring& id) -> SceneRenderItem& {
        return *std::find_if(scene.items.begin(), scene.items.end(), [&id](const auto& i) { return i.id == id; });
    };
    EXPECT_TRUE(find(L"spot").spotlighted);
    EXPECT_TRUE(find(L"in").spotlighted);
    EXPECT_TRUE(find(L"deep").spotlighted);
    EXPECT_FALSE(find(L"other").spotlighted);
    EXPECT_FALSE(find(L"ca").spotlighted);

    ApplySpotlightFraming(scene);
    EXPECT_NE(scene.spotlightFramed, 0u);
    const SceneRenderItem& framed = find(L"spot");
    // Half of 1920 by 1080 gives the centre (960, 540), whatever position and rotation the item
    // had before.
    EXPECT_EQ(framed.x, 960.0);
    EXPECT_EQ(framed.y, 540.0);
    EXPECT_EQ(framed.rotationDegrees, 0.0);
    EXPECT_EQ(framed.boundsType, 7);
    EXPECT_EQ(framed.boundsWidth, 1920.0);
    EXPECT_FALSE(framed.visibilityTransition.active);
    EXPECT_FALSE(find(L"other").visible);
    EXPECT_TRUE(find(L"in").visible);
    // Top level: hidden items first, then the spotlight item, then its companions.
    EXPECT_EQ(find(L"other").displayOrder, 0);
    // Before framing the orders were other 1, spot 5 and g 9. They become 0, 1 and 2; the two
    // items of the cycle name parents, so they take no number at this level.
    EXPECT_EQ(find(L"spot").displayOrder, 1);
    EXPECT_EQ(find(L"g").displayOrder, 2);
    EXPECT_EQ(find(L"in").displayOrder, 1); // children keep their order

    // With no spotlight item named, framing must leave the scene as it is and hide nothing.
    SceneRenderScene none;
    none.items = {other};
    ApplySpotlightFraming(none);
    EXPECT_EQ(none.spotlightFramed, 0u);
    EXPECT_TRUE(none.items[0].visible);
}

} // namespace
