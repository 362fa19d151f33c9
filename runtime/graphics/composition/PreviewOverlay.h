#pragma once

#include "runtime/graphics/composition/SceneItemPlacement.h"
#include "runtime/graphics/renderstate/ChannelLayerRecords.h"
#include "runtime/graphics/renderstate/SceneRenderState.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// What edit and preview displays draw over the composed scene: preview guides (safe
// areas, aspect frames, grids, centre lines) and the edit overlay of the edited scene
// (outlines, handles, crop dashes, distances to the canvas edges and the shading of
// parts outside the canvas), as a flat list of coloured quads and text labels.
namespace Orvex::Native::Graphics::PreviewOverlay
{

enum CommandKind : std::uint32_t
{
    SolidQuad = 1,
    TextLabel = 2,
};

struct Command
{
    std::uint32_t Kind = SolidQuad;
    // Top-left, top-right, bottom-left, bottom-right; each X, Y (device coordinates of
    // the target) and U, V. A triangle repeats its third point.
    std::array<float, 16> Vertices{};
    std::uint32_t Color = 0; // ARGB: the fill of a quad, the text of a label
    std::wstring Text;
    double TextX = 0.0; // the label rectangle in target pixels
    double TextY = 0.0;
    double TextWidth = 0.0;
    double TextHeight = 0.0;
    std::uint32_t TextSize = 12;
};

// Commands in drawing order: later ones over earlier ones.
struct RenderPlan
{
    std::vector<Command> Commands;
};

// The guides (when asked and enabled in the state) and the edit overlay (when asked and
// the scene is the one being edited) of a scene shown in `viewport` of the target.
RenderPlan BuildRenderPlan(const SceneRenderState& state, const SceneRenderScene& scene,
                           const Composition::SceneViewport& viewport, std::uint32_t targetWidth,
                           std::uint32_t targetHeight, bool drawGuides, bool drawEditOverlay);

// The outline and corner handles of a channel layer's rectangle on a designer display.
RenderPlan BuildChannelLayerDesignerPlan(const ChannelLayerRenderDefinition& definition, std::uint32_t targetWidth,
                                         std::uint32_t targetHeight);

} // namespace Orvex::Native::Graphics::PreviewOverlay
