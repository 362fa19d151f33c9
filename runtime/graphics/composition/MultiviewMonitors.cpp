/*
 * Lays out a multiview canvas with its tiles, and separately chooses the quad and constants of a
 * scope monitor. BuildMultiviewRenderPlan first has ComputeMultiviewGeometry fill in columns, cell
 * sizes and main height, since the placing of tiles reads them. It then adds the grid cells, the
 * preview and the program, in that order. Tiles hold plain pointers into the render state and the
 * multiview definition, so both must stay alive and unchanged while the plan is used.
 */
#include "MultiviewMonitors.h"

#include "DisplayFeedResolution.h"
#include "foundation/text/CodePointCase.h"
#include "foundation/text/WideClasses.h"
#include "runtime/graphics/renderstate/RenderStateOrder.h"

#include <algorithm>

namespace Orvex::Native::Graphics
{

// The canvas takes the size of the first scene of the layout, or the state's canvas if there is
// none. For 1920x1080 with 4 columns, preview, program and scenes shown, a cell is 480x270, the
// main row is 540 high and the canvas is 1920x1080.
void ComputeMultiviewGeometry(const SceneRenderState& state, const std::wstring& layoutId,
                              const MultiviewRenderDefinition& multiview, std::uint32_t targetWidth,
                              std::uint32_t targetHeight, MultiviewRenderPlan& plan)
{
    std::uint32_t width = state.canvasWidth;
    std::uint32_t height = state.canvasHeight;
    const auto layoutScene = std::find_if(state.scenes.begin(), state.scenes.end(),
                                          [&layoutId](const SceneRenderScene& scene) { return scene.layoutId == layoutId; });
    if (layoutScene != state.scenes.end())
    {
        width = layoutScene->width;
        height = layoutScene->height;
    }
    // A zero size is raised to 1 so that the divisions below stay defined.
    const double w = std::max(width, 1u);
    const double h = std::max(height, 1u);
    plan.TileInset = 6.0;
    plan.CanvasWidth = w;
    // Modes 5 and 6 have the columns of 2 and 3. BuildMultiviewRenderPlan tells them apart by
    // paging.
    switch (multiview.gridMode)
    {
    case 2: case 5: plan.Columns = 6; break;
    case 3: case 6: plan.Columns = 8; break;
    default: plan.Columns = 4; break;
    }
    plan.TileCount = 2 * plan.Columns;
    plan.CellWidth = w / plan.Columns;
    // Dividing the height by the column count too gives cells the canvas's aspect ratio: 6 columns
    // on 1920x1080 make 320x180.
    plan.CellHeight = h / plan.Columns;
    const int mainTiles = (multiview.showPreview ? 1 : 0) + (multiview.showProgram ? 1 : 0);
    // One main tile spans the full width and so gets the full height. Two share the width and get
    // half the height, which keeps their aspect ratio. With none the grid starts at the top.
    plan.MainHeight = mainTiles == 1 ? h : mainTiles == 2 ? h / 2.0 : 0.0;
    plan.GridTop = plan.MainHeight;
    // With neither main tiles nor scenes the height would be 0, and the scale below divides by it.
    plan.CanvasHeight = std::max(plan.MainHeight + (multiview.showScenes ? 2.0 * plan.CellHeight : 0.0), 1.0);
    const double tw = std::max(targetWidth, 1u);
    const double th = std::max(targetHeight, 1u);
    // The smaller ratio lets the whole canvas fit, and the offsets centre it. A 1920x1080 canvas
    // in a 1280x800 target gets scale 0.667 and 40 units of space above and below.
    plan.Scale = std::max(std::min(tw / plan.CanvasWidth, th / plan.CanvasHeight), 0.000001);
    plan.OffsetX = (tw - plan.Scale * plan.CanvasWidth) / 2.0;
    plan.OffsetY = (th - plan.Scale * plan.CanvasHeight) / 2.0;
}

} // namespace Orvex::Native::Graphics

namespace Orvex::Native::Graphics::Composition
{

namespace
{

void PlaceTile(MultiviewTilePlan& tile, double x, double y, double width, double height, double maxInset)
{
    tile.X = x;
    tile.Y = y;
    tile.Width = width;
    tile.Height = height;
    // Capping the inset at 45 percent of the shorter side leaves some content even in tiny tiles.
    // A 480x270 tile with inset 6 has 468x258 of content; a 10x10 tile gets inset 4.5 and 1x1.
    const double inset = std::max(std::min(0.45 * std::min(width, height), maxInset), 0.0);
    tile.ContentX = x + inset;
    tile.ContentY = y + inset;
    tile.ContentWidth = std::max(width - 2.0 * inset, 1.0);
    tile.ContentHeight = std::max(height - 2.0 * inset, 1.0);
}

} // namespace

std::wstring NormalizeScopeMonitorKind(const std::wstring& kind)
{
    std::wstring kept;
    for (const wchar_t c : kind)
    {
        if (!Core::Text::IsWideSpace(c) && c != L'-' && c != L'_')
        {
            kept.push_back(c);
        }
    }
    const std::wstring text = Core::Text::LowerCodePoints(kept);
    // Whole texts are compared, so the order of the tests does not matter.
    // BuildScopeMonitorRenderPlan compares the returned spellings exactly, so a change here must
    // be made there too.
    if (text == L"waveformrgb" || text == L"rgbwaveform")
    {
        return L"WaveformRgb";
    }
    if (text == L"paradergb" || text == L"rgbparade")
    {
        return L"ParadeRgb";
    }
    if (text == L"vectorscope2xzoom" || text == L"vectorscope2x" || text == L"vectorscopezoom")
    {
        return L"Vectorscope2XZoom";
    }
    if (text == L"vectorscopewaveformy" || text == L"vectorwaveformy")
    {
        return L"VectorscopeWaveformY";
    }
    if (text == L"vectorscope")
    {
        return L"Vectorscope";
    }
    return L"WaveformY";
}

MultiviewRenderPlan BuildMultiviewRenderPlan(const SceneRenderState& state, const std::wstring& layoutId,
                                             const MultiviewRenderDefinition& multiview, std::uint32_t targetWidth,
                                             std::uint32_t targetHeight, std::uint32_t page, bool sourceTileOption)
{
    MultiviewRenderPlan plan;
    ComputeMultiviewGeometry(state, layoutId, multiview, targetWidth, targetHeight, plan);

    std::vector<std::pair<const MultiviewRenderScene*, const SceneRenderScene*>> scenes;
    for (const MultiviewRenderScene& entry : multiview.scenes)
    {
        // Scenes that are not found in this layout are left out before sorting and numbering, so
        // they leave no gap in the grid.
        if (const SceneRenderScene* scene = FindScene(state, layoutId, entry.sceneId))
        {
            scenes.emplace_back(&entry, scene);
        }
    }
    // A stable sort keeps entries that compare equal in the order of the definition.
    std::stable_sort(scenes.begin(), scenes.end(),
                     [](const auto& a, const auto& b) { return MultiviewSceneComesBefore(*a.first, *b.first); });
    std::vector<const MultiviewRenderSource*> sources;
    for (const MultiviewRenderSource& entry : multiview.sources)
    {
        if (std::any_of(state.sources.begin(), state.sources.end(),
                        [&entry](const SceneRenderSource& source) { return source.id == entry.sourceId; }))
        {
            sources.push_back(&entry);
        }
    }
    std::stable_sort(sources.begin(), sources.end(), [](const MultiviewRenderSource* a, const MultiviewRenderSource* b) {
        return MultiviewSourceComesBefore(*a, *b);
    });

    const double w = plan.CanvasWidth;
    if (multiview.showScenes && plan.TileCount > 0)
    {
        // Only modes 4 to 6 look at the page; the others start at the first scene whatever page is
        // passed.
        const bool paged = multiview.gridMode >= 4 && multiview.gridMode <= 6;
        const std::size_t first = paged ? static_cast<std::size_t>(page) * plan.Columns : 0;
        for (std::uint32_t cell = 0; cell < plan.TileCount; ++cell)
        {
            // Each cell gets a tile, filled or not. One with nothing to show keeps Kind 1, a null
            // scene and an empty label. The reference holds only until the next tile is added.
            MultiviewTilePlan& tile = plan.Tiles.emplace_back();
            PlaceTile(tile, (cell % plan.Columns) * plan.CellWidth, plan.GridTop + (cell / plan.Columns) * plan.CellHeight,
                      plan.CellWidth, plan.CellHeight, plan.TileInset);
            // Scenes and sources share one running index, sources after scenes. With 5 scenes and
            // 2 sources from index 0, cells 0 to 4 show scenes, 5 and 6 sources, and 7 stays
            // empty.
            const std::size_t index = first + cell;
            if (index < scenes.size())
            {
                const SceneRenderScene* scene = scenes[index].second;
                tile.Scene = scene;
                tile.Label = scene->name;
                // The program test comes first, so a scene that is both program and preview gets
                // the program colour.
                if (scene->id == state.programSceneId)
                {
                    tile.FrameColor = state.programAreaColor;
                }
                else if (scene->id == state.previewSceneId)
                {
                    tile.FrameColor = state.studioMode ? state.previewAreaColor : state.programAreaColor;
                }
            }
            else if (index < scenes.size() + sources.size())
            {
                tile.Kind = 2;
                tile.Source = sources[index - scenes.size()];
                tile.Label = tile.Source->sourceName;
                tile.SourceTileOption = sourceTileOption;
            }
        }
    }
    // May be null when the layout lacks the program scene; the main tiles are still placed then.
    const SceneRenderScene* program = FindScene(state, layoutId, state.programSceneId);
    if (multiview.showPreview)
    {
        MultiviewTilePlan& tile = plan.Tiles.emplace_back();
        tile.Kind = 3;
        PlaceTile(tile, 0.0, 0.0, w * (multiview.showProgram ? 0.5 : 1.0), plan.MainHeight, plan.TileInset);
        // Without a preview scene of its own the tile shows the program scene and is marked to use
        // the program composition.
        const bool separate = state.studioMode || state.separatePreviewScene;
        tile.Scene = separate ? FindScene(state, layoutId, state.previewSceneId) : program;
        tile.FrameColor = state.previewAreaColor;
        tile.LabelColor = state.previewAreaColor;
        tile.Label = L"PREVIEW";
        tile.DrawChannelLayers = true;
        tile.UsesProgramComposition = !separate;
        tile.DrawSafeAreas = state.multiviewDrawSafeAreas;
    }
    if (multiview.showProgram)
    {
        MultiviewTilePlan& tile = plan.Tiles.emplace_back();
        tile.Kind = 4;
        PlaceTile(tile, multiview.showPreview ? w / 2.0 : 0.0, 0.0, multiview.showPreview ? w / 2.0 : w, plan.MainHeight,
                  plan.TileInset);
        tile.Scene = program;
        tile.FrameColor = state.programAreaColor;
        tile.LabelColor = state.programAreaColor;
        tile.Label = L"PROGRAM";
        tile.DrawChannelLayers = true;
        tile.UsesProgramComposition = true;
    }
    return plan;
}

ScopeMonitorRenderPlan BuildScopeMonitorRenderPlan(const std::wstring& kind)
{
    const std::wstring normalized = NormalizeScopeMonitorKind(kind);
    ScopeMonitorRenderPlan plan;
    // Four corners of x, y, u, v: positions run from -1 to 1 and texture coordinates from 0 to 1,
    // with v growing as y falls.
    plan.Vertices = {-1, 1, 0, 0, 1, 1, 1, 0, -1, -1, 0, 1, 1, -1, 1, 1};
    // Mode 1 stays for "WaveformY", which is also what unknown kinds are normalised to.
    float mode = 1.0f;
    if (normalized == L"WaveformRgb") mode = 2.0f;
    else if (normalized == L"ParadeRgb") mode = 3.0f;
    else if (normalized == L"Vectorscope") mode = 4.0f;
    else if (normalized == L"Vectorscope2XZoom") mode = 5.0f;
    else if (normalized == L"VectorscopeWaveformY") mode = 6.0f;
    plan.Constants = {mode, 1.25f, 0.22f, normalized == L"Vectorscope2XZoom" ? 2.0f : 1.0f};
    return plan;
}

} // namespace Orvex::Native::Graphics::Composition
