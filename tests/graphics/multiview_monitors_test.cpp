/*
 * Checks how a multiview is laid out and filled with tiles, and which shader constants a scope
 * monitor gets for its kind text. MultiviewState supplies the scenes and the source, and
 * Definition supplies a multiview that refers to them, with some ids that do not exist.
 * ComputeMultiviewGeometry is tested alone for sizes and fitting, then BuildMultiviewRenderPlan
 * for tile order, colours and labels. In the tile plan the grid cells come first and the preview
 * and program panes follow them, so the fixed tile indexes in the tests depend on the number of
 * grid cells.
 */
#include "runtime/graphics/composition/MultiviewMonitors.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::Composition;

SceneRenderState MultiviewState()
{
    SceneRenderState state;
    state.canvasWidth = 1920;
    state.canvasHeight = 1080;
    state.programSceneId = L"prog";
    state.previewSceneId = L"prev";
    // The first two ids are also the program and preview scene of the state, so they can carry a
    // tally; the third is neither and shows the neutral frame.
    for (const wchar_t* id : {L"prog", L"prev", L"other"})
    {
        SceneRenderScene scene;
        scene.id = id;
        scene.name = std::wstring(L"Name ") + id;
        scene.layoutId = L"L1";
        scene.width = 1920;
        scene.height = 1080;
        state.scenes.push_back(scene);
    }
    SceneRenderSource camera;
    camera.id = L"cam";
    state.sources.push_back(camera);
    return state;
}

// The ids gone and missing have no match in MultiviewState. They carry the lowest order values, so
// they would take the first places if they were not dropped. The scenes prev and prog tie on 1,
// which leaves the order to their ids.
MultiviewRenderDefinition Definition(std::int32_t gridMode)
{
    MultiviewRenderDefinition multiview;
    multiview.showPreview = true;
    multiview.showProgram = true;
    multiview.showScenes = true;
    multiview.gridMode = gridMode;
    multiview.scenes = {{L"other", 2}, {L"prev", 1}, {L"prog", 1}, {L"gone", 0}};
    multiview.sources = {{L"missing", L"Missing", 0}, {L"cam", L"Camera", 5}};
    return multiview;
}

TEST(MultiviewGeometry, GridModesAndFitting)
{
    const SceneRenderState state = MultiviewState();
    MultiviewRenderPlan plan;
    // Six columns make cells of 1920 / 6 = 320 by 180. Two rows take 360 and the panes above take
    // 540, together 900. The remaining 180 of the window height is split evenly, which gives the
    // offset of 90.
    ComputeMultiviewGeometry(state, L"L1", Definition(2), 1920, 1080, plan);
    EXPECT_EQ(plan.Columns, 6u);
    EXPECT_EQ(plan.TileCount, 12u);
    EXPECT_EQ(plan.CellWidth, 320.0);
    EXPECT_EQ(plan.CellHeight, 180.0);
    EXPECT_EQ(plan.CanvasWidth, 1920.0);
    EXPECT_EQ(plan.CanvasHeight, 900.0);
    EXPECT_EQ(plan.MainHeight, 540.0);
    EXPECT_EQ(plan.Scale, 1.0);
    EXPECT_EQ(plan.OffsetX, 0.0);
    EXPECT_EQ(plan.OffsetY, 90.0);

    struct Case
    {
        std::int32_t gridMode;
        std::uint32_t columns;
    };
    // Mode 9 is no known grid mode and falls back to the four columns of mode 0.
    for (const Case& c : {Case{3, 8}, Case{4, 4}, Case{5, 6}, Case{6, 8}, Case{0, 4}, Case{9, 4}})
    {
        ComputeMultiviewGeometry(state, L"L1", Definition(c.gridMode), 1920, 1080, plan);
        EXPECT_EQ(plan.Columns, c.columns) << c.gridMode;
    }
    // With program and grid switched off the preview is alone and takes the whole canvas height.
    MultiviewRenderDefinition single = Definition(0);
    single.showProgram = false;
    single.showScenes = false;
    // A window height of 0 is treated as 1, so the scale becomes 1 / 1080 instead of zero.
    ComputeMultiviewGeometry(state, L"none", single, 960, 0, plan);
    EXPECT_EQ(plan.MainHeight, 1080.0); // the active layout size when no scene has the layout
    EXPECT_EQ(plan.CanvasHeight, 1080.0);
    EXPECT_NEAR(plan.Scale, 1.0 / 1080.0, 1e-12);
}

TEST(MultiviewPlans, TilesInOrderWithTallyColours)
{
    SceneRenderState state = MultiviewState();
    // Two different colours, so that a frame colour tells which tally it came from.
    state.previewAreaColor = 0xFF00FF00u;
    state.programAreaColor = 0xFFFF0000u;
    MultiviewRenderPlan plan = BuildMultiviewRenderPlan(state, L"L1", Definition(0), 1920, 1080, 0, true);
    // Four columns in two rows give tiles 0 to 7; the preview is tile 8 and the program is tile 9.
    ASSERT_EQ(plan.Tiles.size(), 10u);
    // Scenes by display order then id, then the existing sources, then empty cells.
    EXPECT_EQ(plan.Tiles[0].Scene->id, L"prev");
    EXPECT_EQ(plan.Tiles[0].FrameColor, 0xFFFF0000u); // preview outside studio mode shows program tally
    EXPECT_EQ(plan.Tiles[1].Scene->id, L"prog");
    EXPECT_EQ(plan.Tiles[1].FrameColor, 0xFFFF0000u);
    EXPECT_EQ(plan.Tiles[2].Scene->id, L"other");
    EXPECT_EQ(plan.Tiles[2].FrameColor, 0xFF999999u);
    EXPECT_EQ(plan.Tiles[2].Label, L"Name other");
    EXPECT_EQ(plan.Tiles[3].Kind, 2);
    EXPECT_EQ(plan.Tiles[3].Label, L"Camera");
    EXPECT_TRUE(plan.Tiles[3].SourceTileOption);
    // Three scenes and one source fill the first row, so the second row starts with an empty cell,
    // which has kind 1 and no scene.
    EXPECT_EQ(plan.Tiles[4].Kind, 1);
    EXPECT_EQ(plan.Tiles[4].Scene, nullptr);
    EXPECT_EQ(plan.Tiles[5].Y, 540.0 + 270.0); // second grid row
    // The picture is inset by 6 on each side of the 480 wide cell, which leaves 468.
    EXPECT_EQ(plan.Tiles[0].ContentX, 6.0);
    EXPECT_EQ(plan.Tiles[0].ContentWidth, 480.0 - 12.0);

    const MultiviewTilePlan& preview = plan.Tiles[8];
    EXPECT_EQ(preview.Kind, 3);
    EXPECT_EQ(preview.Width, 960.0);
    EXPECT_EQ(preview.Scene->id, L"prog"); // not separate: the program picture
    EXPECT_TRUE(preview.UsesProgramComposition);
    EXPECT_EQ(preview.Label, L"PREVIEW");
    // The last argument of the build call asks for safe areas; they go on the preview and not on
    // the program.
    EXPECT_TRUE(preview.DrawSafeAreas);
    const MultiviewTilePlan& program = plan.Tiles[9];
    EXPECT_EQ(program.Kind, 4);
    EXPECT_EQ(program.X, 960.0);
    EXPECT_EQ(program.LabelColor, 0xFFFF0000u);
    EXPECT_FALSE(program.DrawSafeAreas);

    // In studio mode the preview has a picture of its own, so it shows its own scene and that
    // scene's cell takes the preview colour.
    state.studioMode = true;
    plan = BuildMultiviewRenderPlan(state, L"L1", Definition(0), 1920, 1080, 0, false);
    EXPECT_EQ(plan.Tiles[0].FrameColor, 0xFF00FF00u);
    EXPECT_EQ(plan.Tiles[8].Scene->id, L"prev");
    EXPECT_FALSE(plan.Tiles[8].UsesProgramComposition);

    // Paged grid modes start the page's first row further down the lists.
    plan = BuildMultiviewRenderPlan(state, L"L1", Definition(4), 1920, 1080, 1, false);
    // Page 1 skips one row of four, which the three scenes and the camera had filled, so its first
    // cell is empty.
    EXPECT_EQ(plan.Tiles[0].Scene, nullptr);
    EXPECT_EQ(plan.Tiles[0].Kind, 1);
    // Mode 0 has no pages, so the same page number changes nothing.
    plan = BuildMultiviewRenderPlan(state, L"L1", Definition(0), 1920, 1080, 1, false);
    EXPECT_EQ(plan.Tiles[0].Scene->id, L"prev");
}

TEST(ScopeMonitors, KindsAndConstants)
{
    struct Case
    {
        std::wstring kind;
        float mode;
        float zoom;
    };
    // Case, outer spaces and the separators between words do not matter. The 2x vectorscope has
    // its own mode as well as zoom 2. Empty and unknown texts fall back to mode 1.
    for (const Case& c : {Case{L"RGB Parade", 3, 1}, Case{L"waveform-rgb", 2, 1}, Case{L"vectorscope_2x", 5, 2},
                          Case{L"Vector Waveform Y", 6, 1}, Case{L" VECTORSCOPE ", 4, 1}, Case{L"", 1, 1},
                          Case{L"nonsense", 1, 1}})
    {
        const ScopeMonitorRenderPlan plan = BuildScopeMonitorRenderPlan(c.kind);
        // Narrowing the text one character at a time is enough for the message, because the kinds
        // in the table are plain ASCII.
        EXPECT_EQ(plan.Constants[0], c.mode) << std::string(c.kind.begin(), c.kind.end());
        EXPECT_EQ(plan.Constants[1], 1.25f);
        EXPECT_EQ(plan.Constants[2], 0.22f);
        EXPECT_EQ(plan.Constants[3], c.zoom);
        EXPECT_EQ(plan.Vertices[0], -1.0f);
        EXPECT_EQ(plan.Vertices[15], 1.0f);
    }
}

} // namespace
