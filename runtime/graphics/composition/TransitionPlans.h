#pragma once

#include "runtime/graphics/composition/ContentTransitions.h"
#include "runtime/graphics/composition/SceneItemPlacement.h"
#include "runtime/graphics/renderstate/SceneRenderState.h"
#include "runtime/graphics/renderstate/TransitionRecords.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

// What the backend's draw passes take for a program transition (the preview scene
// replacing the program scene) and for the show or hide transition of one item or
// channel layer: which scenes are drawn and joined by which pass, the snapshots that
// drive the luma wipe, shader and stinger passes.
namespace Orvex::Native::Graphics::Composition
{

// A transition fraction: 0 for a non-finite or negative value, 1 above 1.
inline double ClampUnitInterval(double value) noexcept
{
    if (!std::isfinite(value) || value < 0.0)
    {
        return 0.0;
    }
    return value > 1.0 ? 1.0 : value;
}

// Plan kinds: what the backend draws for a program transition.
enum ProgramTransitionPlanKind : std::uint32_t
{
    ProgramTransitionNothing = 0,
    ProgramTransitionLayers = 1,
    ProgramTransitionMove = 2,
    ProgramTransitionStinger = 3,
    ProgramTransitionLumaWipe = 4,
    ProgramTransitionShader = 5,
    ProgramTransitionBrowser = 6,
};

struct ProgramTransitionLayer
{
    const SceneRenderScene* Scene = nullptr;
    double Opacity = 1.0;
    double OffsetX = 0.0; // a shift of the whole scene in scene pixels
    double OffsetY = 0.0;
};

struct ProgramTransitionPlan
{
    std::uint32_t Kind = ProgramTransitionNothing;
    std::array<ProgramTransitionLayer, 2> Layers{}; // the first at the back
    std::uint32_t LayerCount = 0;
    std::uint32_t CoverColor = 0xFF000000u; // drawn over a kind 1 plan when CoverOpacity > 0
    double CoverOpacity = 0.0;
    double Progress = 0.0;
};

// The plan of the running program transition of the layout; a snapshot that is not the
// transition the render state's transition block belongs to, a missing scene, a kind
// that differs from the block's, a stinger without a usable clip or a browser transition
// without a page all give a kind 0 plan.
ProgramTransitionPlan BuildProgramTransitionPlan(const SceneRenderState& state, const std::wstring& layoutId,
                                                 const GraphicsTransitionSnapshot& snapshot);

// The snapshots of an item's or channel layer's show or hide transition for the luma
// wipe (kind 8), shader (kind 9) and stinger (kind 6) passes. Only the fields each pass
// reads are taken over; the rest keep a default snapshot's values. A channel layer's
// transition binds to the same parameter.
GraphicsTransitionSnapshot VisibilityLumaTransitionSnapshot(const SceneRenderItem::VisibilityTransition& transition);
GraphicsTransitionSnapshot VisibilityShaderTransitionSnapshot(const SceneRenderItem::VisibilityTransition& transition);
GraphicsTransitionSnapshot VisibilityStingerTransitionSnapshot(const SceneRenderItem::VisibilityTransition& transition);

// The strength 0..1 of the colour cover of a running fade-to-colour show or hide
// transition: rising to full at the switch point and falling back to 0 at the end.
double VisibilityTransitionColorOpacityScale(const SceneRenderItem::VisibilityTransition& transition);

// The mode number the luma wipe shader takes for a pattern: 2..5 give 1..4, 100 (custom
// image) 100, anything else 0.
float LumaPatternShaderMode(std::int32_t pattern) noexcept;

} // namespace Orvex::Native::Graphics::Composition
