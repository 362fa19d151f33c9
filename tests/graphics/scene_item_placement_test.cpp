/*
 * Checks the geometry and ordering used to compose a frame: which items and channel layers are
 * drawn, in what order, and where their quads end up. Expected values are small worked cases
 * compared through a quad's vertex floats. Each vertex holds clip-space x and y, then texture u
 * and v, in the order top left, top right, bottom left, bottom right, so index 6 is the u of the
 * top right corner. Clip y points up while canvas y points down, so conversions have to flip it.
 */
#include "runtime/graphics/composition/SceneItemPlacement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::Composition;

SceneRenderScene Canvas(std::uint32_t width, std::uint32_t height)
{
    SceneRenderScene scene;
    scene.width = width;
    scene.height = height;
    return scene;
}

// With 1 | 4 the position names the left and top edges, so a rect placed at 0, 0 starts at the
// canvas corner and the expected numbers need no shift.
SceneRenderItem TopLeftItem()
{
    SceneRenderItem item;
    item.alignment = 1 | 4;
    return item;
}

// Canvas pixel position of vertex `index` of a quad in a canvas of the given size.
std::pair<double, double> CanvasCorner(const QuadVertices& vertices, int index, double width, double height)
{
    // Clip x runs from -1 to 1 across the width, so 0 on a 1920 canvas gives 960. For y the
    // direction is reversed: clip 1 is canvas row 0.
    return {(vertices[index * 4] + 1.0) / 2.0 * width, (1.0 - vertices[index * 4 + 1]) / 2.0 * height};
}

std::vector<std::wstring> Ids(const std::vector<const SceneRenderItem*>& items)
{
    std::vector<std::wstring> ids;
    for (const SceneRenderItem* item : items)
    {
        ids.push_back(item->id);
    }
    return ids;
}

TEST(SceneItemOrder, DrawsVisibleTopLevelItemsByOrderThenId)
{
    SceneRenderScene scene;
    auto add = [&scene](std::wstring id, std::int64_t order, std::wstring parent = L"", bool visible = true) {
        SceneRenderItem item;
        item.id = std::move(id);
        item.displayOrder = order;
        item.parentGroupItemId = std::move(parent);
        item.visible = visible;
        scene.items.push_back(item);
    };
    // The three items of order 1 go in as b, ab, a, so keeping the insertion order on a tie would
    // be caught.
    add(L"b", 1);
    add(L"ab", 1);
    add(L"a", 1);
    add(L"first", 0);
    add(L"hidden", 0, L"", false);
    // Order -5 would put the child first if items inside a group were not left out of the top
    // level.
    add(L"child", -5, L"group");
    add(L"group", 2);
    EXPECT_EQ(Ids(OrderedVisibleItems(scene)), (std::vector<std::wstring>{L"first", L"a", L"ab", L"b", L"group"}));
}

TEST(SceneItemOrder, ParentChainFailsOnHiddenMissingOrCyclicGroups)
{
    SceneRenderItem child;
    child.id = L"child";
    child.parentGroupItemId = L"g1";
    SceneRenderItem g1;
    g1.id = L"g1";
    g1.parentGroupItemId = L"g2";
    SceneRenderItem g2;
    g2.id = L"g2";
    // The map holds pointers to the locals, so the changes to g2 below are seen without rebuilding
    // it.
    std::unordered_map<std::wstring, const SceneRenderItem*> items{{L"g1", &g1}, {L"g2", &g2}};
    EXPECT_TRUE(ParentChainVisible(child, items));
    g2.visible = false;
    EXPECT_FALSE(ParentChainVisible(child, items));
    g2.visible = true;
    // Closes a loop in which no group is hidden; the walk has to notice the repeat, or it would
    // never end.
    g2.parentGroupItemId = L"g1";
    EXPECT_FALSE(ParentChainVisible(child, items)); // g1 -> g2 -> g1
    g2.parentGroupItemId = L"missing";
    EXPECT_FALSE(ParentChainVisible(child, items));
}

TEST(SceneItemQuads, DisplaySizeFromScaleAndCrops)
{
    const SceneRenderScene scene = Canvas(1920, 1080);
    struct Case
    {
        double scaleX;
        double cropLeft;
        double cropRight;
        bool valid;
        double width;   // canvas pixels between left and right corners
        bool mirrored;  // left vertices take the larger u
    };
    // A scale of 2.0 is a size in pixels and gives 2, while 0.5, 1.0, -1.0 and 0.0 give the full
    // 1920. Crops come off the shown width: 959 + 960 leaves one pixel of 1920, and 960 + 960
    // leaves none, which makes the quad invalid.
    const std::vector<Case> cases = {
        {1.0, 0, 0, true, 1920, false},  {0.5, 0, 0, true, 1920, false}, {-1.0, 0, 0, true, 1920, true},
        {2.0, 0, 0, true, 2, false},     {0.0, 0, 0, true, 1920, false}, {1.0, 960, 960, false, 0, false},
        {1.0, 959, 960, true, 1, false},
    };
    for (const Case& c : cases)
    {
        SceneRenderItem item = TopLeftItem();
        item.horizontalScale = c.scaleX;
        item.cropLeft = c.cropLeft;
        item.cropRight = c.cropRight;
        const SceneItemQuad quad = ResolveSceneItemQuad(scene, item, 1920, 1080, false, false, false, 1.0, 0, 0);
        ASSERT_EQ(quad.Valid, c.valid) << c.scaleX << " " << c.cropLeft;
        if (!c.valid)
        {
            // An invalid quad comes back with zeroed vertices, so the corner checks below do not
            // apply to it.
            EXPECT_EQ(quad.Vertices, QuadVertices{});
            continue;
        }
        const double left = CanvasCorner(quad.Vertices, 0, 1920, 1080).first;
        const double right = CanvasCorner(quad.Vertices, 1, 1920, 1080).first;
        EXPECT_NEAR(right - left, c.width, 1e-3) << c.scaleX;
        // Indices 2 and 6 are the u of the two top corners. Mirroring swaps the texture and not
        // the corners, so the width above stays positive.
        EXPECT_EQ(quad.Vertices[2] > quad.Vertices[6], c.mirrored) << c.scaleX;
    }
    // A zero-sized texture or a zero display size draws nothing.
    EXPECT_FALSE(ResolveSceneItemQuad(scene, TopLeftItem(), 0, 1080, false, false, false, 1.0, 0, 0).Valid);
    SceneRenderItem flat = TopLeftItem();
    flat.verticalScale = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(ResolveSceneItemQuad(scene, flat, 10, 10, false, false, false, 1.0, 0, 0).Valid);
}

TEST(SceneItemQuads, MirrorFlagsCancelANegativeScaleAndTextureFlipInvertsV)
{
    const SceneRenderScene scene = Canvas(100, 100);
    SceneRenderItem item = TopLeftItem();
    // This scale alone mirrors the item, as in the cases above; the true flag passed below mirrors
    // it a second time, which restores the plain direction.
    item.horizontalScale = -1.0;
    const SceneItemQuad quad = ResolveSceneItemQuad(scene, item, 10, 10, true, false, false, 1.0, 0, 0);
    EXPECT_LT(quad.Vertices[2], quad.Vertices[6]); // not mirrored
    const SceneItemQuad flipped = ResolveSceneItemQuad(scene, TopLeftItem(), 10, 10, false, false, true, 1.0, 0, 0);
    EXPECT_EQ(flipped.Vertices[3], 1.0f); // top vertices take the bottom of the texture
    EXPECT_EQ(flipped.Vertices[11], 0.0f);
}

TEST(SceneItemQuads, RotationTurnsClockwiseAboutTheCentre)
{
    const SceneRenderScene scene = Canvas(1000, 1000);
    SceneRenderItem item = TopLeftItem();
    item.horizontalScale = 100.0;
    item.verticalScale = 50.0;
    item.rotationDegrees = 90.0;
    const SceneItemQuad quad = ResolveSceneItemQuad(scene, item, 10, 10, false, false, false, 1.0, 0, 0);
    ASSERT_TRUE(quad.Valid);
    // The unrotated rect is 100 x 50 with its centre at 50, 25, so its top left corner is offset
    // by -50, -25. A clockwise quarter turn with y pointing down maps x, y to -y, x, giving 25,
    // -50 and so the point 75, -25. Corners may lie outside the canvas.
    const auto [x, y] = CanvasCorner(quad.Vertices, 0, 1000, 1000);
    EXPECT_NEAR(x, 75.0, 1e-3);
    EXPECT_NEAR(y, -25.0, 1e-3);
}

TEST(SceneItemQuads, BoundsTypesFitTheSourceIntoTheBox)
{
    struct Case
    {
        std::int32_t boundsType;
        double sourceWidth, sourceHeight, boundsWidth, boundsHeight;
        ResolvedRect expected;
    };
    // Type 2 takes the smaller ratio: 960 / 1920 = 0.5 gives 960 x 540, centred by (960 - 540) / 2
    // = 210. Type 3 takes the larger, 960 / 1080, so the width grows to 1706.667 and hangs over by
    // 373.333 on either side. For this source types 4 and 5 give the same rects as 2 and 3. Type 6
    // keeps the source at its own size and centres it; types 1, 7 and 9 fill the box exactly.
    const std::vector<Case> cases = {
        {2, 1920, 1080, 960, 960, {0, 210, 960, 540}},
        {3, 1920, 1080, 960, 960, {-373.333, 0, 1706.667, 960}},
        {4, 1920, 1080, 960, 960, {0, 210, 960, 540}},
        {5, 1920, 1080, 960, 960, {-373.333, 0, 1706.667, 960}},
        {6, 100, 100, 400, 400, {150, 150, 100, 100}},
        {1, 100, 100, 400, 300, {0, 0, 400, 300}},
        {9, 100, 100, 400, 300, {0, 0, 400, 300}},
        {7, 1920, 1080, 1080, 1080, {0, 0, 1080, 1080}},
    };
    for (const Case& c : cases)
    {
        SceneRenderItem item = TopLeftItem();
        item.boundsType = c.boundsType;
        item.boundsWidth = c.boundsWidth;
        item.boundsHeight = c.boundsHeight;
        const ResolvedRect rect = ResolveItemRect(item, 0, 0, c.sourceWidth, c.sourceHeight, c.sourceWidth,
                                                  c.sourceHeight);
        EXPECT_NEAR(rect.X, c.expected.X, 1e-3) << c.boundsType;
        EXPECT_NEAR(rect.Y, c.expected.Y, 1e-3) << c.boundsType;
        EXPECT_NEAR(rect.Width, c.expected.Width, 1e-3) << c.boundsType;
        EXPECT_NEAR(rect.Height, c.expected.Height, 1e-3) << c.boundsType;
    }
    SceneRenderItem fill = TopLeftItem();
    fill.boundsType = 7;
    fill.boundsWidth = 1080;
    fill.boundsHeight = 1080;
    const auto [insetX, insetY] = FillSourceInsets(fill, 1920, 1080);
    // Covering a 1080 square with 1920 x 1080 needs scale 1, which leaves 1920 - 1080 = 840 too
    // much width, or 420 per side. Type 7 trims that from the source, so its rect can stay equal
    // to the box.
    EXPECT_NEAR(insetX, 420.0, 1e-9);
    EXPECT_EQ(insetY, 0.0);
    fill.boundsType = 2;
    EXPECT_EQ(FillSourceInsets(fill, 1920, 1080), std::make_pair(0.0, 0.0));
}

TEST(SceneItemQuads, AlignmentAnchorsThePosition)
{
    SceneRenderItem item;
    struct Case
    {
        std::int32_t alignment;
        double x, y;
    };
    // The rect is 100 x 50. No flags centre it on the position, hence -50, -25; 2 | 8 puts its
    // right and bottom edges there, hence -100, -50. When opposite flags are both set, left and
    // top win.
    for (const Case& c : {Case{0, -50, -25}, Case{1 | 4, 0, 0}, Case{2 | 8, -100, -50}, Case{1 | 2 | 4 | 8, 0, 0}})
    {
        item.alignment = c.alignment;
        const ResolvedRect rect = ResolveItemRect(item, 0, 0, 100, 50, 100, 50);
        EXPECT_EQ(rect.X, c.x) << c.alignment;
        EXPECT_EQ(rect.Y, c.y) << c.alignment;
    }
}

TEST(SceneItemVisibility, FadeToColourAndSlideAndFade)
{
    SceneRenderItem::VisibilityTransition transition;
    transition.active = true;
    transition.show = true;
    transition.kind = 7;
    transition.switchPoint = 0.5;
    struct Case
    {
        bool show;
        double progress;
        double opacity;
    };
    // Showing stays at 0 until the switch point 0.5 and then rises over the rest: 0.75 gives (0.75
    // - 0.5) / 0.5 = 0.5. Hiding reaches 0 at the switch point, so 0.25 gives 1 - 0.25 / 0.5 =
    // 0.5.
    for (const Case& c : {Case{true, 0.4, 0.0}, Case{true, 0.75, 0.5}, Case{true, 1.0, 1.0}, Case{false, 0.25, 0.5},
                          Case{false, 0.5, 0.0}})
    {
        transition.show = c.show;
        transition.progress = c.progress;
        // The call changes rect and opacity in place, so each case needs a fresh pair.
        ResolvedRect rect{0, 0, 100, 100, false, false};
        double opacity = 1.0;
        ApplyVisibilityGeometry(transition, rect, opacity, 1920, 1080, 0.0);
        EXPECT_NEAR(opacity, c.opacity, 1e-12) << c.show << " " << c.progress;
    }

    transition.kind = 4;
    transition.direction = 2;
    transition.show = true;
    transition.progress = 0.0;
    ResolvedRect rect{500, 300, 200, 100, false, false};
    double opacity = 1.0;
    ApplyVisibilityGeometry(transition, rect, opacity, 1920, 1080, 0.0);
    // At the start of the slide the item is off by its own width, 500 - 200 = 300, and not by the
    // canvas width.
    EXPECT_EQ(rect.X, 300.0);
    EXPECT_EQ(rect.Y, 300.0);
    EXPECT_EQ(opacity, 1.0);

    transition.kind = 2;
    transition.show = false;
    transition.progress = 0.25;
    opacity = 1.0;
    ApplyVisibilityGeometry(transition, rect, opacity, 1920, 1080, 0.0);
    EXPECT_EQ(opacity, 0.75);
    transition.active = false;
    ApplyVisibilityGeometry(transition, rect, opacity, 1920, 1080, 0.0);
    // An inactive transition leaves the opacity as it was passed in, here the 0.75 of the previous
    // call.
    EXPECT_EQ(opacity, 0.75);
}

TEST(SceneViewports, MapsSceneQuadsIntoAViewport)
{
    const SceneRenderScene scene = Canvas(1920, 1080);
    // The target is 960 wide, half of the canvas, which gives ScaleX 0.5. The zero height is
    // raised to 1.
    const SceneViewport full = FullTargetViewport(scene, 960, 0);
    EXPECT_EQ(full.Width, 960u);
    EXPECT_EQ(full.Height, 1u);
    EXPECT_EQ(full.ScaleX, 0.5);

    SceneItemQuad quad;
    quad.Valid = true;
    quad.Opacity = 0.5;
    quad.Vertices[0] = -1.0f;
    quad.Vertices[1] = 1.0f;
    // The corner -1, 1 is canvas point 0, 0, which lands at 480, 270. On the 1920 x 1080 target
    // that is 480 / 1920 * 2 - 1 = -0.5 and 1 - 270 / 1080 * 2 = 0.5.
    const SceneItemQuad mapped = TransformQuadToViewport(quad, {480, 270, 960, 540, 0.5, 0.5}, 1920, 1080);
    EXPECT_FLOAT_EQ(mapped.Vertices[0], -0.5f);
    EXPECT_FLOAT_EQ(mapped.Vertices[1], 0.5f);
    EXPECT_EQ(mapped.Opacity, 0.5);
    EXPECT_FALSE(TransformQuadToViewport(quad, {0, 0, 0, 540, 1, 1}, 1920, 1080).Valid);
}

TEST(OutputTransforms, ScaleModesPaddingAndBlendModes)
{
    GraphicsOutputTransform transform;
    transform.contentWidth = 1920;
    transform.contentHeight = 1080;
    transform.scaleMode = 1;
    // Indices 4 and 5 are x and y of the top right corner. Mode 1 fits the content inside the
    // square: the scale 1080 / 1920 = 0.5625 fills the width and leaves y at 0.5625.
    QuadVertices vertices = OutputTransformVertices(transform, 1080, 1080);
    EXPECT_FLOAT_EQ(vertices[4], 1.0f);
    EXPECT_FLOAT_EQ(vertices[5], 0.5625f);
    transform.scaleMode = 2;
    vertices = OutputTransformVertices(transform, 1080, 1080);
    // Mode 2 covers the square at scale 1, so the 1920 wide content runs past the clip edge.
    EXPECT_NEAR(vertices[4], 1920.0 / 1080.0, 1e-6);
    EXPECT_FLOAT_EQ(vertices[5], 1.0f);
    transform.scaleMode = 5;
    transform.cropLeft = 0.25;
    vertices = OutputTransformVertices(transform, 1080, 1080);
    EXPECT_FLOAT_EQ(vertices[4], 1.0f);
    // The crop is a fraction of the content and moves u, while the corner itself stays at the
    // target's edge.
    EXPECT_FLOAT_EQ(vertices[2], 0.25f);

    // The alpha byte comes first in the number but last in the result, and the colour is
    // multiplied by it: red 1.0 times 128 / 255 gives 0.502.
    const auto padding = OutputPaddingColor(0x80FF0000u);
    EXPECT_NEAR(padding[0], 0.502, 1e-3);
    EXPECT_EQ(padding[1], 0.0f);
    EXPECT_EQ(padding[2], 0.0f);
    EXPECT_NEAR(padding[3], 0.502, 1e-3);

    EXPECT_EQ(ResolveBlendMode(0), 0);
    EXPECT_EQ(ResolveBlendMode(1), 2);
    EXPECT_EQ(ResolveBlendMode(6), 7);
    EXPECT_EQ(ResolveBlendMode(7), 0);
    EXPECT_EQ(ResolveBlendMode(-1), 0);
}

TEST(GroupedItems, ChildInAGroupResolvesIntoSceneSpace)
{
    SceneRenderScene scene = Canvas(1920, 1080);
    SceneRenderItem group = TopLeftItem();
    group.id = L"grp";
    group.x = 100;
    group.y = 50;
    group.horizontalScale = 1.0; // shown at its canvas size
    group.verticalScale = 1.0;
    group.referenceWidth = 400;
    group.referenceHeight = 200;
    group.locked = true;
    SceneRenderItem child = TopLeftItem();
    child.id = L"child";
    child.parentGroupItemId = L"grp";
    child.x = 10;
    child.y = 20;
    child.referenceWidth = 50;
    child.referenceHeight = 50;
    scene.items = {group, child};
    const SceneRenderItem placed = ResolveItemInSceneSpace(scene, child);
    // The group shows its 400 x 200 canvas without scaling, so the positions simply add: 100 + 10
    // and 50 + 20.
    EXPECT_NEAR(placed.x, 110.0, 1e-9);
    EXPECT_NEAR(placed.y, 70.0, 1e-9);
    EXPECT_TRUE(placed.locked);
    EXPECT_EQ(placed.alignment, child.alignment);

    // A parent that is not in the scene leaves the child at its own position.
    child.parentGroupItemId = L"missing";
    EXPECT_EQ(ResolveItemInSceneSpace(scene, child).x, 10.0);
}

// Builds a layer that counts as active because it has a scene; its placement covers a quarter of
// the layout's area.
ChannelLayerRenderDefinition Layer(std::wstring id, std::int64_t order)
{
    ChannelLayerRenderDefinition layer;
    layer.layerId = std::move(id);
    layer.channelId = L"ch";
    layer.channelDisplayOrder = order;
    layer.layoutWidth = 1920;
    layer.layoutHeight = 1080;
    layer.placementWidth = 960;
    layer.placementHeight = 540;
    layer.sceneIds = {L"scn"};
    return layer;
}

TEST(ChannelLayers, ActiveLayersOfAChannelInOrder)
{
    SceneRenderState state;
    state.channelLayers.push_back(Layer(L"b", 1));
    state.channelLayers.push_back(Layer(L"a", 1));
    state.channelLayers.push_back(Layer(L"z", 0));
    // This layer and the three after it have order 0 and would come before a and b if they were
    // not filtered out: alpha 0, no scenes, another channel, another kind.
    ChannelLayerRenderDefinition clear = Layer(L"clear", 0);
    clear.alpha = 0;
    state.channelLayers.push_back(clear);
    ChannelLayerRenderDefinition empty = Layer(L"empty", 0);
    empty.sceneIds.clear();
    state.channelLayers.push_back(empty);
    ChannelLayerRenderDefinition other = Layer(L"other", 0);
    other.channelId = L"ch2";
    state.channelLayers.push_back(other);
    ChannelLayerRenderDefinition under = Layer(L"under", 0);
    under.kind = ChannelLayerRenderKind::Underlay;
    state.channelLayers.push_back(under);
    std::vector<std::wstring> ids;
    for (const auto* layer : OrderedActiveChannelLayers(state, L"ch", ChannelLayerRenderKind::Overlay))
    {
        ids.push_back(layer->layerId);
    }
    EXPECT_EQ(ids, (std::vector<std::wstring>{L"z", L"a", L"b"}));
}

TEST(ChannelLayers, QuadsOfOverlaysAndUnderlays)
{
    ChannelLayerRenderDefinition layer = Layer(L"l", 0);
    layer.placementX = 960;
    layer.placementY = 540;
    layer.alpha = 51;
    ChannelLayerQuad quad = ResolveChannelLayerQuad(layer, ChannelLayerRenderKind::Overlay, 1280, 720);
    ASSERT_TRUE(quad.Valid);
    // The overlay renders at its placement size and not at the 1280 x 720 passed in. The alpha 51
    // becomes 51 / 255 = 0.2.
    EXPECT_EQ(quad.RenderWidth, 960u);
    EXPECT_EQ(quad.RenderHeight, 540u);
    EXPECT_NEAR(quad.Opacity, 0.2, 1e-12);
    EXPECT_FLOAT_EQ(quad.Vertices[0], 0.0f); // top-left at the canvas centre
    EXPECT_FLOAT_EQ(quad.Vertices[1], 0.0f);
    EXPECT_FLOAT_EQ(quad.Vertices[14], 1.0f); // bottom-right texture u

    // An underlay ignores the placement: it takes the size passed in and spans the clip space from
    // corner to corner.
    quad = ResolveChannelLayerQuad(layer, ChannelLayerRenderKind::Underlay, 1280, 720);
    EXPECT_EQ(quad.RenderWidth, 1280u);
    EXPECT_FLOAT_EQ(quad.Vertices[0], -1.0f);
    EXPECT_FLOAT_EQ(quad.Vertices[13], -1.0f);

    layer.placementWidth = 20000;
    EXPECT_EQ(ResolveChannelLayerQuad(layer, ChannelLayerRenderKind::Overlay, 1280, 720).RenderWidth, 16384u);

    // A fade to colour covers the layer fully at the switch point; an unknown kind fades.
    layer.visibilityTransition.active = true;
    layer.visibilityTransition.kind = 7;
    layer.visibilityTransition.progress = 0.5;
    // Back to full alpha, so that the opacities below come from the transition alone.
    layer.alpha = 255;
    quad = ResolveChannelLayerQuad(layer, ChannelLayerRenderKind::Overlay, 1280, 720);
    // The quad has to stay valid at opacity 0, because the colour still has to be drawn.
    EXPECT_TRUE(quad.Valid);
    EXPECT_NEAR(quad.ColorOpacity, 1.0, 1e-12);
    EXPECT_EQ(quad.Opacity, 0.0);
    layer.visibilityTransition.kind = 42;
    layer.visibilityTransition.show = false;
    layer.visibilityTransition.progress = 0.25;
    EXPECT_NEAR(ResolveChannelLayerQuad(layer, ChannelLayerRenderKind::Overlay, 1280, 720).Opacity, 0.75, 1e-12);

    layer.alpha = 0;
    quad = ResolveChannelLayerQuad(layer, ChannelLayerRenderKind::Overlay, 1280, 720);
    EXPECT_FALSE(quad.Valid);
    // An invisible layer gets a render size of 1, although its placement is still 20000 wide.
    EXPECT_EQ(quad.RenderWidth, 1u);
}

} // namespace
