/*
 * Turns the key-value settings of a draw source into checked canvas settings, keeps the ink
 * overlays that lie over other sources, and maps pointer input on a display to canvas pixels.
 * BuildSettings brings loose values into range, and IsValid refuses what is still outside it
 * before an overlay or a pointer is accepted. The registry stamps overlays from one shared
 * counter, so a changed stamp tells a reader that the ink may differ. DescribeOverlay goes the
 * other way and writes an overlay out under the keys BuildSettings reads.
 */
#include "runtime/graphics/composition/DrawingSources.h"

#include "runtime/graphics/composition/DisplayFeedResolution.h"
#include "runtime/graphics/composition/GeneratedSourceKinds.h"
#include "runtime/graphics/composition/SceneItemPlacement.h"
#include "runtime/graphics/composition/SimplifiedScenePreview.h"
#include "runtime/graphics/composition/SourceSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Orvex::Native::Graphics::DrawSources
{
namespace
{

namespace Source = SourceSettings;

constexpr std::uint32_t kDrawSourceType = 76;
constexpr std::uint32_t kMaximumTool = 11;
constexpr std::uint32_t kMaximumSide = 8192;
constexpr std::uint32_t kMaximumUndoSteps = 10000;

double Clamped(const SceneRenderSource& source, std::wstring_view key, double fallback, double low, double high)
{
    // std::clamp hands a NaN back unchanged, so a NaN is left for the finite test in IsValid to
    // refuse.
    return std::clamp(Source::Double(source, key, fallback), low, high);
}

bool InRange(double value, double low, double high) noexcept
{
    return std::isfinite(value) && value >= low && value <= high;
}

// "#AARRGGBB" of a packed RRGGBBAA colour.
std::wstring ArgbText(std::uint32_t rgba)
{
    wchar_t text[10];
    // Moves the alpha byte from the low end to the high end: 0xFF000080 becomes 0x80FF0000 and
    // prints as #80FF0000. That is nine characters, and the terminator fills the tenth.
    std::swprintf(text, std::size(text), L"#%08X", static_cast<unsigned>((rgba >> 8) | (rgba << 24)));
    return text;
}

struct Point
{
    double X = 0.0;
    double Y = 0.0;
};

// A corner takes four values, position first and texture coordinates after. Positions run from -1
// to 1 with y pointing up, view pixels start at the top left with y pointing down, hence the
// flipped y: (-1, 1) gives (0, 0), and (0, 0) in a 1920 by 1080 view gives (960, 540).
Point ViewCorner(const Composition::QuadVertices& vertices, int corner, double width, double height) noexcept
{
    return {(vertices[corner * 4 + 0] + 1.0) / 2.0 * width, (1.0 - vertices[corner * 4 + 1]) / 2.0 * height};
}

} // namespace

Settings BuildSettings(const SceneRenderSource& source)
{
    Settings settings;
    settings.Width = static_cast<std::uint32_t>(Source::Dimension(source, L"width", 1920));
    settings.Height = static_cast<std::uint32_t>(Source::Dimension(source, L"height", 1080));
    settings.DrawingEnabled = Source::Boolean(source, L"drawingEnabled", false);
    settings.TemporaryDrawing = Source::Boolean(source, L"temporaryDrawing", false);
    const std::int64_t tool = Source::Int64(source, L"tool", 1);
    // The minimum is taken in 64 bits before narrowing, so a huge number becomes 11 and cannot
    // wrap to a small tool; zero and negatives become 0, which draws nothing.
    settings.Tool = tool < 1 ? 0 : static_cast<std::uint32_t>(std::min<std::int64_t>(tool, kMaximumTool));
    settings.ToolImagePath = Source::Text(source, L"toolImagePath", L"");
    settings.ToolColor = Source::Rgba(source, L"toolColor", 0xFF0000FFu);
    settings.ToolAlpha = Clamped(source, L"toolAlpha", 100.0, -100.0, 100.0);
    settings.ToolSize = Clamped(source, L"toolSize", 10.0, 0.0, 100.0);
    settings.ShowCursor = Source::Boolean(source, L"showCursor", true);
    settings.CursorColor = Source::Rgba(source, L"cursorColor", 0xFFFF00FFu);
    settings.CursorCustomSize = Source::Boolean(source, L"cursorCustomSize", true);
    settings.CursorSize = Clamped(source, L"cursorSize", 10.0, 0.0, 100.0);
    settings.CursorImagePath = Source::Text(source, L"cursorImagePath", L"");
    settings.CursorHide = Source::Boolean(source, L"cursorHide", false);
    settings.CursorHideSeconds = Clamped(source, L"cursorHideSeconds", 0.5, 0.0, 100.0);
    const std::int64_t steps = Source::Int64(source, L"maximumUndoSteps", 10);
    // At least one step is kept: -5 and 1 both give 1, and 50000 gives 10000.
    settings.MaximumUndoSteps =
        steps < 2 ? 1u : static_cast<std::uint32_t>(std::min<std::int64_t>(steps, kMaximumUndoSteps));
    settings.ClearOnSceneTransition = Source::Boolean(source, L"clearOnSceneTransition", false);
    return settings;
}

bool IsValid(const Settings& settings) noexcept
{
    return settings.Width >= 1 && settings.Width <= kMaximumSide && settings.Height >= 1 &&
           settings.Height <= kMaximumSide && settings.Tool <= kMaximumTool &&
           InRange(settings.ToolAlpha, -100.0, 100.0) && InRange(settings.ToolSize, 0.0, 100.0) &&
           InRange(settings.CursorSize, 0.0, 100.0) && InRange(settings.CursorHideSeconds, 0.0, 100.0) &&
           settings.MaximumUndoSteps >= 1 && settings.MaximumUndoSteps <= kMaximumUndoSteps;
}

bool OverlayRegistry::Queue(const Command& command)
{
    if (command.Kind == QueueOverlay)
    {
        // A refused overlay still returns true, so the caller does not take it for a canvas
        // command, and an earlier overlay of that id stays as it was. A full registry still
        // accepts an id it already holds.
        if (!IsValid(command.Settings) || command.SourceId.empty() ||
            command.TargetSourceIds.size() > kMaximumTargets ||
            (overlays_.size() >= kMaximumOverlays && !overlays_.contains(command.SourceId)))
        {
            return true;
        }
        Overlay& overlay = overlays_[command.SourceId];
        overlay.SourceId = command.SourceId;
        overlay.Settings = command.Settings;
        overlay.TargetSourceIds = command.TargetSourceIds;
        // The counter is not set back on removal, so an overlay removed and queued again under the
        // same id gets a new stamp.
        overlay.Sequence = ++counter_;
        return true;
    }
    if (command.Kind == RemoveOverlay)
    {
        overlays_.erase(command.SourceId);
        return true;
    }
    // Other kinds may change the ink, so they renew the stamp of a matching overlay; an id that is
    // not an overlay's is left alone.
    const auto found = overlays_.find(command.SourceId);
    if (found != overlays_.end())
    {
        found->second.Sequence = ++counter_;
    }
    return false;
}

const Overlay* OverlayRegistry::Find(const std::wstring& sourceId) const
{
    if (sourceId.empty())
    {
        return nullptr;
    }
    // The map is ordered by id, so when two overlays target one source the lower id wins. The
    // returned pointer lasts until that overlay is removed; adding others does not move it.
    for (const auto& [id, overlay] : overlays_)
    {
        if (std::find(overlay.TargetSourceIds.begin(), overlay.TargetSourceIds.end(), sourceId) !=
            overlay.TargetSourceIds.end())
        {
            return &overlay;
        }
    }
    return nullptr;
}

std::set<std::wstring> OverlayRegistry::Retained(std::set<std::wstring> keep) const
{
    for (const auto& [id, overlay] : overlays_)
    {
        keep.insert(id);
    }
    return keep;
}

// showCursor is written as false because BuildSettings would take a missing key as true; the other
// cursor keys are left out and fall back to its defaults.
SceneRenderSource DescribeOverlay(const Overlay& overlay)
{
    SceneRenderSource source;
    source.id = overlay.SourceId;
    source.sourceType = static_cast<std::int32_t>(kDrawSourceType);
    const Settings& settings = overlay.Settings;
    // Key, kind, then the boolean, integer, number and text slots.
    source.settings = {
        {L"width", SceneRenderValueInt64, false, settings.Width, 0.0, {}},
        {L"height", SceneRenderValueInt64, false, settings.Height, 0.0, {}},
        {L"tool", SceneRenderValueInt64, false, settings.Tool, 0.0, {}},
        {L"maximumUndoSteps", SceneRenderValueInt64, false, settings.MaximumUndoSteps, 0.0, {}},
        {L"drawingEnabled", SceneRenderValueBoolean, settings.DrawingEnabled, 0, 0.0, {}},
        {L"temporaryDrawing", SceneRenderValueBoolean, settings.TemporaryDrawing, 0, 0.0, {}},
        {L"showCursor", SceneRenderValueBoolean, false, 0, 0.0, {}},
        {L"toolSize", SceneRenderValueDouble, false, 0, settings.ToolSize, {}},
        {L"toolAlpha", SceneRenderValueDouble, false, 0, settings.ToolAlpha, {}},
        {L"toolImagePath", SceneRenderValueText, false, 0, 0.0, settings.ToolImagePath},
        {L"toolColor", SceneRenderValueText, false, 0, 0.0, ArgbText(settings.ToolColor)},
    };
    return source;
}

std::optional<Command> BuildDisplayPointerCommand(const SceneRenderState& state, const DisplayPointerInput& input)
{
    if (!state.displayPointerInputEnabled || input.DisplayKind != 1 || input.Feed.kind != 1 ||
        input.ViewWidth == 0 || input.ViewHeight == 0)
    {
        return std::nullopt;
    }
    // An empty layout or scene id in the feed means the current layout or the preview scene.
    const SceneRenderScene* scene =
        Composition::FindScene(state, input.Feed.layoutId.empty() ? state.layoutId : input.Feed.layoutId,
                               input.Feed.sceneId.empty() ? state.previewSceneId : input.Feed.sceneId);
    if (scene == nullptr)
    {
        return std::nullopt;
    }
    const SceneRenderItem* drawItem = nullptr;
    const SceneRenderSource* drawSource = nullptr;
    for (const SceneRenderItem& item : scene->items)
    {
        if (!item.visible || !item.editSelected)
        {
            continue;
        }
        const SceneRenderSource* source = Composition::FindSource(state, item.sourceId);
        if (source == nullptr || !GeneratedSources::IsDrawSource(source->sourceType))
        {
            continue;
        }
        if (drawItem != nullptr)
        {
            // Two canvases under the pointer: which one is meant is not known.
            return std::nullopt;
        }
        drawItem = &item;
        drawSource = source;
    }
    if (drawItem == nullptr)
    {
        return std::nullopt;
    }
    const Settings settings = BuildSettings(*drawSource);
    if (!IsValid(settings) || !settings.DrawingEnabled)
    {
        return std::nullopt;
    }
    const Composition::SceneItemQuad itemQuad = Composition::ResolveSceneItemQuad(
        *scene, *drawItem, settings.Width, settings.Height, false, false, false, 1.0, 0.0, 0.0);
    const Composition::SceneViewport viewport =
        Composition::FittedTargetViewport(*scene, input.ViewWidth, input.ViewHeight, input.SceneFitScale, false);
    const Composition::SceneItemQuad viewQuad =
        Composition::TransformQuadToViewport(itemQuad, viewport, input.ViewWidth, input.ViewHeight);
    if (!viewQuad.Valid)
    {
        return std::nullopt;
    }
    const double viewWidth = input.ViewWidth;
    const double viewHeight = input.ViewHeight;
    const Point topLeft = ViewCorner(viewQuad.Vertices, 0, viewWidth, viewHeight);
    const Point topRight = ViewCorner(viewQuad.Vertices, 1, viewWidth, viewHeight);
    const Point bottomLeft = ViewCorner(viewQuad.Vertices, 2, viewWidth, viewHeight);
    const Point e1{topRight.X - topLeft.X, topRight.Y - topLeft.Y};
    const Point e2{bottomLeft.X - topLeft.X, bottomLeft.Y - topLeft.Y};
    // The item's top and left edges span a parallelogram, and det is its signed area. Near zero
    // the item has collapsed to a line or point, and the divisions below would give no usable
    // result.
    const double det = e1.X * e2.Y - e2.X * e1.Y;
    if (!std::isfinite(det) || std::abs(det) <= 1e-6)
    {
        return std::nullopt;
    }
    // The pointer in the item's own axes, with rotation and skew undone.
    const Point d{input.PointerX - topLeft.X, input.PointerY - topLeft.Y};
    // Solves d = u * e1 + v * e2. With e1 (400, 0), e2 (0, 200) and d (200, 50), det is 80000, u
    // is 0.5 and v is 0.25.
    const double u = (d.X * e2.Y - d.Y * e2.X) / det;
    const double v = (e1.X * d.Y - e1.Y * d.X) / det;
    // Written as a negated range test so that a NaN counts as outside.
    const bool outside = !(u >= 0.0 && u <= 1.0 && v >= 0.0 && v <= 1.0);

    Command command;
    command.Kind = Pointer;
    command.SourceId = drawSource->id;
    command.PointerPhase = input.PointerPhase;
    command.PointerX = input.PointerX;
    command.PointerY = input.PointerY;
    command.Pressure = input.Pressure;
    command.Modifier = input.Modifier;
    command.TimestampNanoseconds = input.TimestampNanoseconds;
    // A stroke must start on the item, so a press beside it gives no command.
    if (outside && input.PointerPhase == PointerPress)
    {
        return std::nullopt;
    }
    if (outside && input.PointerPhase == PointerMove)
    {
        // A leave ends a running stroke in the state machine, which does not read its position, so
        // the view pixels set above can stay.
        command.PointerPhase = PointerLeave;
        return command;
    }
    // A cropped item shows part of the canvas: map onto that part. A release outside
    // ends on the item's edge.
    const auto& uv = itemQuad.Vertices;
    // Corner 0 holds its texture coordinates at 2 and 3, the opposite corner 3 at 14 and 15. On a
    // canvas 1920 wide cropped to 0.25 through 0.75, a cu of 0.25 gives 1920 * 0.375 = 720.
    const double cu = std::isnan(u) ? 0.0 : std::clamp(u, 0.0, 1.0);
    const double cv = std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
    command.PointerX = settings.Width * (uv[2] + (uv[14] - uv[2]) * cu);
    command.PointerY = settings.Height * (uv[3] + (uv[15] - uv[3]) * cv);
    return command;
}

} // namespace Orvex::Native::Graphics::DrawSources
