/*
 * Builds overlay plans from a hand-made scene and checks the resulting draw commands as rectangles
 * in pixels, without a graphics device. The fixture holds one state, one scene and one viewport,
 * which a test changes before asking for a new plan through Guides or Overlay. The commands carry
 * normalised vertices, so VertexOf and RectOf turn them back into pixels, and OfColor separates
 * the parts of a plan by colour. Many checks index into the command list, so the order in which a
 * plan emits its pieces is part of what is tested. The last test does the same for the plan of a
 * channel layer, which needs no scene.
 */
#include "runtime/graphics/composition/PreviewOverlay.h"
#include "tests/graphics/support/SceneItemBuilders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::PreviewOverlay;
using Composition::SceneViewport;

// OfColor matches these values exactly, so kRed, kGreen, kShade and kMeasure have to equal the
// colours the plan builder gives its own pieces. kGuide differs: the fixture hands it in with each
// guide and expects it back unchanged.
constexpr std::uint32_t kRed = 0xFFFF3B3B;
constexpr std::uint32_t kGreen = 0xFF00FF40;
constexpr std::uint32_t kShade = 0x586A7280;
constexpr std::uint32_t kMeasure = 0xE6FF3B3B;
constexpr std::uint32_t kGuide = 0x80FFFF00;

// A command's vertex in target pixels.
struct Pixel
{
    double X;
    double Y;
};

// A vertex takes four numbers, of which the first two are x and y in the range -1 to 1 with y
// pointing up. The y axis is therefore flipped: in a 1920 x 1080 target x = 0 gives 960 and y = 1
// gives 0, the top row.
Pixel VertexOf(const Command& command, int vertex, double targetWidth, double targetHeight)
{
    return {(command.Vertices[vertex * 4] + 1.0) / 2.0 * targetWidth,
            (1.0 - command.Vertices[vertex * 4 + 1]) / 2.0 * targetHeight};
}

struct PixelRect
{
    double Left;
    double Top;
    double Right;
    double Bottom;
};

// Gives the bounds of the four vertices whatever their order, so a turned quad would yield its
// enclosing box and not its own edges. The size must be the one the vertices were normalised
// against, or every result is scaled wrongly.
PixelRect RectOf(const Command& command, double targetWidth = 1920, double targetHeight = 1080)
{
    // The start values are inside out, so the first vertex replaces all four of them.
    PixelRect rect{1e9, 1e9, -1e9, -1e9};
    for (int vertex = 0; vertex < 4; ++vertex)
    {
        const Pixel p = VertexOf(command, vertex, targetWidth, targetHeight);
        rect = {std::min(rect.Left, p.X), std::min(rect.Top, p.Y), std::max(rect.Right, p.X),
                std::max(rect.Bottom, p.Y)};
    }
    return rect;
}

// Keeps the plan's order, so an index into the result still follows the drawing order. Text labels
// are left out even when their colour matches.
std::vector<Command> OfColor(const RenderPlan& plan, std::uint32_t color)
{
    std::vector<Command> commands;
    std::copy_if(plan.Commands.begin(), plan.Commands.end(), std::back_inserter(commands),
                 [color](const Command& command) { return command.Color == color && command.Kind == SolidQuad; });
    return commands;
}

// Scene "s" of layout "L" (1920 x 1080) shown one to one in a 1920 x 1080 target, being
// edited with item "i" selected.
class PreviewOverlayTest : public ::testing::Test
{
protected:
    PreviewOverlayTest()
    {
        scene.id = L"s";
        scene.layoutId = L"L";
        scene.width = 1920;
        scene.height = 1080;
        state.editLayoutId = L"L";
        state.editSceneId = L"s";
        state.editSelection = {L"i"};
        // Off by default because this switch adds both the grid and centre guides and the distance
        // measurements, which would disturb the counts in the other tests. Tests of those pieces
        // turn it on themselves.
        state.showPixelAlignmentGuides = false;
        viewport = {0, 0, 1920, 1080, 1.0, 1.0};
    }

    void Guide(const wchar_t* kind, bool enabled = true)
    {
        state.previewGuides.push_back({kind, enabled, kGuide});
    }

    // Adds the item to the scene and nothing more. What selects it is its id: the fixture's
    // selection holds "i", so an item with another id stays unselected.
    void Select(SceneRenderItem item)
    {
        scene.items.push_back(std::move(item));
    }

    // Guides and Overlay switch on one half of the plan each, so a count in one test is not
    // changed by pieces of the other half. The target size can differ from the viewport here,
    // which the empty-target test uses.
    RenderPlan Guides(std::uint32_t width = 1920, std::uint32_t height = 1080) const
    {
        return BuildRenderPlan(state, scene, viewport, width, height, true, false);
    }
    RenderPlan Overlay() const { return BuildRenderPlan(state, scene, viewport, 1920, 1080, false, true); }

    SceneRenderState state;
    SceneRenderScene scene;
    SceneViewport viewport;
};

TEST_F(PreviewOverlayTest, EmptyViewportOrTargetGivesNothing)
{
    Guide(L"title-safe");
    Select(Orvex::Tests::Graphics::PlacedItem(L"i", L"src", 0, 100, 100));
    // Shows that the guide does draw at full size, so the empty plans below come from the zero
    // sizes and not from a missing guide.
    EXPECT_FALSE(Guides().Commands.empty());
    viewport.Width = 0;
    EXPECT_TRUE(Guides().Commands.empty());
    viewport.Width = 1920;
    EXPECT_TRUE(Guides(1920, 0).Commands.empty());
    // Both halves are requested here, so a selected item must not produce commands for an empty
    // target either.
    EXPECT_TRUE(BuildRenderPlan(state, scene, viewport, 0, 1080, true, true).Commands.empty());
}

// Eighty percent leaves a tenth on each side: 192 of 1920 and 108 of 1080, so the far edges lie at
// 1728 and 972. The four bars come in the order top, bottom, left, right.
TEST_F(PreviewOverlayTest, TitleSafeOutlinesTheEightyPercentRectangle)
{
    Guide(L"title-safe");
    const RenderPlan plan = Guides();
    ASSERT_EQ(plan.Commands.size(), 4u);
    const PixelRect top = RectOf(plan.Commands[0]);
    EXPECT_NEAR(top.Left, 192.0, 1e-3);
    EXPECT_NEAR(top.Right, 1728.0, 1e-3);
    // A bar is centred on its edge, so the middle is compared: 2.25 thick around 108 means 106.875
    // to 109.125.
    EXPECT_NEAR((top.Top + top.Bottom) / 2.0, 108.0, 1e-3);
    EXPECT_NEAR(top.Bottom - top.Top, 2.25, 1e-3);
    const PixelRect bottom = RectOf(plan.Commands[1]);
    EXPECT_NEAR((bottom.Top + bottom.Bottom) / 2.0, 972.0, 1e-3);
    const PixelRect left = RectOf(plan.Commands[2]);
    EXPECT_NEAR((left.Left + left.Right) / 2.0, 192.0, 1e-3);
    // The side bars run exactly from edge to edge and are not lengthened by half a thickness at
    // the corners.
    EXPECT_NEAR(left.Top, 108.0, 1e-3);
    EXPECT_NEAR(left.Bottom, 972.0, 1e-3);
    const PixelRect right = RectOf(plan.Commands[3]);
    EXPECT_NEAR((right.Left + right.Right) / 2.0, 1728.0, 1e-3);
    EXPECT_EQ(plan.Commands[0].Color, kGuide);
    EXPECT_EQ(plan.Commands[0].Kind, SolidQuad);
}

TEST_F(PreviewOverlayTest, GuideThicknessFollowsTheScale)
{
    state.showPixelAlignmentGuides = true;
    Guide(L"horizontal-center");
    // The expected thickness is in canvas units and is multiplied by the scale for the target:
    // 2.25 pixels at scale 1, 8 x 0.1 = 0.8 pixels at a tenth, and 2 x 4 = 8 pixels at four times
    // the size. The first element spells out std::pair so that the bare braces after it can
    // convert to the same type.
    for (const auto& [scale, thickness] : {std::pair{1.0, 2.25}, {0.1, 8.0}, {4.0, 2.0}})
    {
        const auto width = static_cast<std::uint32_t>(1920 * scale);
        const auto height = static_cast<std::uint32_t>(1080 * scale);
        viewport = {0, 0, width, height, scale, scale};
        const RenderPlan plan = Guides(width, height);
        ASSERT_EQ(plan.Commands.size(), 1u) << scale;
        const PixelRect bar = RectOf(plan.Commands[0], width, height);
        EXPECT_NEAR(bar.Bottom - bar.Top, thickness * scale, 1e-3) << scale;
        EXPECT_NEAR((bar.Top + bar.Bottom) / 2.0, 540.0 * scale, 1e-3) << scale;
        EXPECT_NEAR(bar.Right - bar.Left, width, 1e-3) << scale;
    }
}

TEST_F(PreviewOverlayTest, AspectFramesAndGrids)
{
    Guide(L"smpte-ebu-4-3");
    RenderPlan plan = Guides();
    ASSERT_EQ(plan.Commands.size(), 12u); // the 4:3 area, its 93 % and its 90 % rectangles
    // A 4:3 area at the full height of 1080 is 1440 wide, which leaves (1920 - 1440) / 2 = 240 on
    // either side.
    EXPECT_NEAR(RectOf(plan.Commands[0]).Left, 240.0, 1e-3);
    EXPECT_NEAR(RectOf(plan.Commands[0]).Right, 1680.0, 1e-3);
    // Command 4 is the top bar of the second rectangle. Ninety-three percent leaves 3.5 percent a
    // side, measured on the 4:3 area and not on the canvas: 240 + 50.4 = 290.4.
    EXPECT_NEAR(RectOf(plan.Commands[4]).Left, 240.0 + 0.035 * 1440.0, 1e-3);

    state.previewGuides.clear();
    state.showPixelAlignmentGuides = true;
    Guide(L"grid-3");
    plan = Guides();
    // Three columns and rows need two lines each way. They come in pairs, vertical then
    // horizontal, so commands 0 and 2 are the vertical lines at 640 and 1280 and command 1 is the
    // horizontal line at 360.
    ASSERT_EQ(plan.Commands.size(), 4u);
    const PixelRect v1 = RectOf(plan.Commands[0]);
    const PixelRect h1 = RectOf(plan.Commands[1]);
    EXPECT_NEAR((v1.Left + v1.Right) / 2.0, 640.0, 1e-3);
    EXPECT_NEAR(v1.Bottom - v1.Top, 1080.0, 1e-3);
    EXPECT_NEAR((h1.Top + h1.Bottom) / 2.0, 360.0, 1e-3);
    EXPECT_NEAR((RectOf(plan.Commands[2]).Left + RectOf(plan.Commands[2]).Right) / 2.0, 1280.0, 1e-3);

    state.previewGuides.clear();
    Guide(L"vertical-9-16");
    plan = Guides();
    ASSERT_EQ(plan.Commands.size(), 4u);
    // At full height the 9:16 frame is 1080 x 9 / 16 = 607.5 wide, so its left edge falls on a
    // fraction of a pixel, 656.25.
    EXPECT_NEAR(RectOf(plan.Commands[0]).Left, (1920.0 - 607.5) / 2.0, 1e-3);
}

TEST_F(PreviewOverlayTest, GuidesThatAreNotDrawn)
{
    Guide(L"title-safe", false);
    Guide(L"unknown-guide");
    EXPECT_TRUE(Guides().Commands.empty());
    state.previewGuides.clear();
    Guide(L"title-safe");
    Guide(L"grid-4");
    // The two guides hang on different switches: this one silences the title-safe frame, while the
    // grid follows showPixelAlignmentGuides. Four columns and rows give three lines each way,
    // hence the six commands.
    state.drawSafeAreas = false;
    state.showPixelAlignmentGuides = true;
    EXPECT_EQ(Guides().Commands.size(), 6u); // only the grid
    state.showPixelAlignmentGuides = false;
    EXPECT_TRUE(Guides().Commands.empty());
}

TEST_F(PreviewOverlayTest, SelectedItemOutlineAndHandles)
{
    Select(Orvex::Tests::Graphics::PlacedItem(L"i", L"src", 0, 100, 100, 200, 100));
    const RenderPlan plan = Overlay();
    // The order inside the red pieces matters for the indexes below: 0 to 3 are the outline, 4 to
    // 11 the handles, 12 the stem and 13 the rotation handle.
    const std::vector<Command> red = OfColor(plan, kRed);
    ASSERT_EQ(red.size(), 4u + 8u + 2u); // outline, handles, rotation stem and handle
    const PixelRect topEdge = RectOf(red[0]);
    EXPECT_NEAR(topEdge.Left, 100.0, 1e-3);
    EXPECT_NEAR(topEdge.Right, 300.0, 1e-3);
    EXPECT_NEAR(topEdge.Bottom - topEdge.Top, 2.0, 1e-3);
    // Handles are 10 pixels square and centred on their point, so the one at the corner (100, 100)
    // reaches from 95 to 105.
    const PixelRect firstHandle = RectOf(red[4]);
    EXPECT_NEAR(firstHandle.Left, 95.0, 1e-3);
    EXPECT_NEAR(firstHandle.Bottom, 105.0, 1e-3);
    // The rotation handle sits over the middle of the top edge, at 100 + 200 / 2 = 200, and 28
    // pixels above it, at 100 - 28 = 72.
    const PixelRect rotationHandle = RectOf(red.back());
    EXPECT_NEAR((rotationHandle.Left + rotationHandle.Right) / 2.0, 200.0, 1e-3);
    EXPECT_NEAR((rotationHandle.Top + rotationHandle.Bottom) / 2.0, 72.0, 1e-3);
    EXPECT_TRUE(OfColor(plan, kShade).empty()); // inside the canvas
    EXPECT_TRUE(OfColor(plan, kGreen).empty());

    // The item the session manipulates is white.
    scene.activeEditItemId = L"i";
    EXPECT_TRUE(OfColor(Overlay(), kRed).empty());
    EXPECT_EQ(OfColor(Overlay(), 0xFFFFFFFF).size(), 14u);
}

// Each condition is changed alone and put back before the next one, so an empty plan can be blamed
// on that single condition. A new case has to restore the drawable state in the same way.
TEST_F(PreviewOverlayTest, OnlyTheEditedSceneAndUsableItemsAreOutlined)
{
    Select(Orvex::Tests::Graphics::PlacedItem(L"i", L"src", 0, 100, 100));
    EXPECT_FALSE(Overlay().Commands.empty());
    state.editSceneId = L"other";
    EXPECT_TRUE(Overlay().Commands.empty());
    state.editSceneId = L"s";
    state.basicFunctionality = true; // Normal level without an asset edit
    EXPECT_TRUE(Overlay().Commands.empty());
    state.basicFunctionality = false;

    scene.items[0].locked = true;
    EXPECT_TRUE(Overlay().Commands.empty());
    scene.items[0].locked = false;
    scene.items[0].visible = false;
    EXPECT_TRUE(Overlay().Commands.empty());
    scene.items[0].editOverlayIgnoresVisibility = true;
    EXPECT_FALSE(Overlay().Commands.empty());
    // Visible again, so that the source type added next is the one remaining reason for an empty
    // plan. Until then the item had no matching source in the state and was still outlined.
    scene.items[0].visible = true;

    SceneRenderSource audio;
    audio.id = L"src";
    audio.sourceType = 6; // an audio input, even when selected
    state.sources.push_back(audio);
    EXPECT_TRUE(Overlay().Commands.empty());

    // The edited item of a canvas edit scene is outlined without a selection.
    state.sources.Edit(0).sourceType = 1;
    state.editSelection.clear();
    state.editSceneId.clear();
    // Without a selection and an edited scene id the item gets nothing. The two fields set below,
    // the scene's editItemId and the item's editSelected, bring the outline back.
    EXPECT_TRUE(Overlay().Commands.empty());
    scene.editItemId = L"i";
    scene.items[0].editSelected = true;
    EXPECT_FALSE(Overlay().Commands.empty());
}

TEST_F(PreviewOverlayTest, ShadesWhatHangsOutsideTheCanvas)
{
    // The item covers -50 to 150 across and -50 to 50 down, so it passes the left and the top
    // canvas edge.
    Select(Orvex::Tests::Graphics::PlacedItem(L"i", L"src", 0, -50, -50, 200, 100));
    const std::vector<Command> shading = OfColor(Overlay(), kShade);
    ASSERT_EQ(shading.size(), 4u); // the left piece and the top piece, two triangles each
    // One triangle is half of its rectangle and has the same bounds, so checking the first of each
    // pair, at 0 and 2, covers the whole piece.
    const PixelRect leftPiece = RectOf(shading[0]);
    EXPECT_NEAR(leftPiece.Left, -50.0, 1e-3);
    EXPECT_NEAR(leftPiece.Right, 0.0, 1e-3);
    const PixelRect topPiece = RectOf(shading[2]);
    EXPECT_NEAR(topPiece.Top, -50.0, 1e-3);
    EXPECT_NEAR(topPiece.Bottom, 0.0, 1e-3);
    EXPECT_NEAR(topPiece.Right, 150.0, 1e-3);

    state.hideOverflow = true;
    EXPECT_TRUE(OfColor(Overlay(), kShade).empty());
    state.hideOverflow = false;
    // Shading every item: the unselected one too, and the selected one only once.
    state.overflowAlwaysVisible = true;
    // This item reaches from 1900 to 2000 and hangs over the right edge by 80, one piece of two
    // triangles. With the four of the selected item that makes six; drawing the selected item
    // twice would give ten.
    Select(Orvex::Tests::Graphics::PlacedItem(L"j", L"src", 1, 1900, 500, 100, 100));
    EXPECT_EQ(OfColor(Overlay(), kShade).size(), 6u);
}

TEST_F(PreviewOverlayTest, CropDashesOnCroppedEdges)
{
    SceneRenderItem item = Orvex::Tests::Graphics::PlacedItem(L"i", L"src", 0, 100, 100, 200, 20);
    item.cropRight = 10.0;
    Select(item);
    const std::vector<Command> dashes = OfColor(Overlay(), kGreen);
    // A dash is 8 long and a gap 5, so the second dash starts at 13 and is cut at the corner, 7
    // long instead of 8. The three uncropped edges get no dashes.
    ASSERT_EQ(dashes.size(), 2u); // the right edge is 20 long: 0-8 and 13-20
    const PixelRect first = RectOf(dashes[0]);
    const PixelRect second = RectOf(dashes[1]);
    EXPECT_NEAR((first.Left + first.Right) / 2.0, 300.0, 1e-3);
    EXPECT_NEAR(first.Top, 100.0, 1e-3);
    EXPECT_NEAR(first.Bottom, 108.0, 1e-3);
    EXPECT_NEAR(second.Top, 113.0, 1e-3);
    EXPECT_NEAR(second.Bottom, 120.0, 1e-3);
}

TEST_F(PreviewOverlayTest, DistanceMeasurementsAndLabels)
{
    state.showPixelAlignmentGuides = true;
    // The distances to the canvas are 2 at the top and left, 1920 - 2 - 1917 = 1 at the right and
    // 1080 - 2 - 1076 = 2 at the bottom, each below the limit of 4. The size in brackets is the
    // reference size less the crop: 1920 - 3 = 1917.
    SceneRenderItem item = Orvex::Tests::Graphics::PlacedItem(L"i", L"src", 0, 2, 2, 1917, 1076);
    item.referenceWidth = 1920;
    item.referenceHeight = 1080;
    item.cropLeft = 3;
    Select(item);
    RenderPlan plan = Overlay();
    std::vector<std::wstring> labels;
    for (const Command& command : plan.Commands)
    {
        if (command.Kind == TextLabel)
        {
            labels.push_back(command.Text);
            EXPECT_EQ(command.TextSize, 12u);
            EXPECT_EQ(command.Color, 0xFFFFFFFFu);
        }
    }
    // Distances under 4 get nothing, but the top label with the size stays.
    ASSERT_EQ(labels, (std::vector<std::wstring>{L"2 px \u00B7 1920\u00D71080 (1917\u00D71080)"}));
    EXPECT_EQ(OfColor(plan, kMeasure).size(), 1u);

    scene.items[0].x = 300;
    scene.items[0].y = 200;
    scene.items[0].horizontalScale = 100;
    scene.items[0].verticalScale = 100;
    scene.items[0].cropLeft = 0;
    plan = Overlay();
    labels.clear();
    for (const Command& command : plan.Commands)
    {
        if (command.Kind == TextLabel)
        {
            labels.push_back(command.Text);
        }
    }
    // The labels come in the order top, bottom, left, right. The item now measures 100 x 100, so
    // below it remain 1080 - 200 - 100 = 780 and to its right 1920 - 300 - 100 = 1520. Without a
    // crop the bracketed size disappears.
    EXPECT_EQ(labels, (std::vector<std::wstring>{L"200 px \u00B7 1920\u00D71080", L"780 px", L"300 px", L"1520 px"}));
    EXPECT_EQ(OfColor(plan, kMeasure).size(), 4u);
    EXPECT_EQ(OfColor(plan, 0xCC111827).size(), 4u);

    // Left of the canvas: no left measurement.
    scene.items[0].x = -70;
    plan = Overlay();
    labels.clear();
    for (const Command& command : plan.Commands)
    {
        if (command.Kind == TextLabel)
        {
            labels.push_back(command.Text);
        }
    }
    EXPECT_EQ(labels.size(), 3u);
}

TEST_F(PreviewOverlayTest, LabelsStayInsideANarrowCanvas)
{
    state.showPixelAlignmentGuides = true;
    scene.width = 40;
    scene.height = 400;
    viewport = {0, 0, 40, 400, 1.0, 1.0};
    Select(Orvex::Tests::Graphics::PlacedItem(L"i", L"src", 0, 10, 100, 20, 20));
    // Calls the builder directly because Overlay assumes a 1920 x 1080 target.
    const RenderPlan plan = BuildRenderPlan(state, scene, viewport, 40, 400, false, true);
    for (const Command& command : plan.Commands)
    {
        if (command.Kind == TextLabel)
        {
            EXPECT_GE(command.TextX, 0.0) << std::string(command.Text.begin(), command.Text.end());
            // A label centred on the item would start left of the canvas, so its position is held
            // at 0 and any excess runs out on the right.
            EXPECT_EQ(command.TextX, 0.0); // the canvas is narrower than every label
        }
    }
}

// The target is half the layout's size, so pieces of constant size on screen are twice as large in
// canvas units: an outline of 2 becomes 4 and a handle of 10 becomes 20. The eight commands are
// the four outline bars followed by four handles.
TEST(ChannelLayerDesignerPlan, OutlinesTheLayerRectangle)
{
    ChannelLayerRenderDefinition layer;
    layer.layoutWidth = 1920;
    layer.layoutHeight = 1080;
    layer.placementX = 960;
    layer.placementY = 0;
    layer.placementWidth = 960;
    layer.placementHeight = 540;
    EXPECT_TRUE(BuildChannelLayerDesignerPlan(layer, 0, 540).Commands.empty());
    const RenderPlan plan = BuildChannelLayerDesignerPlan(layer, 960, 540); // 2 canvas pixels a target pixel
    ASSERT_EQ(plan.Commands.size(), 8u);
    for (const Command& command : plan.Commands)
    {
        EXPECT_EQ(command.Color, kRed);
    }
    const PixelRect top = RectOf(plan.Commands[0], 1920, 1080); // vertices relative to the canvas
    EXPECT_NEAR(top.Left, 960.0, 1e-3);
    EXPECT_NEAR(top.Right, 1920.0, 1e-3);
    EXPECT_NEAR(top.Bottom - top.Top, 4.0, 1e-3);
    const PixelRect handle = RectOf(plan.Commands[4], 1920, 1080);
    EXPECT_NEAR(handle.Right - handle.Left, 20.0, 1e-3);
}

} // namespace
