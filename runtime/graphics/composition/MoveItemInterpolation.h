#pragma once

#include "runtime/graphics/renderstate/SceneRecords.h"
#include "runtime/graphics/renderstate/TransitionRecords.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Orvex::Native::Graphics::Composition
{

// How a move transition scales an item: 0 max only, 1 aspect, 2 stretch.
using GraphicsMoveTransitionScaleType = std::uint32_t;

// Where an arriving item comes from or a leaving item goes to.
enum GraphicsMoveTransitionPosition : std::uint32_t
{
    PositionNone = 0,
    PositionCenter = 1,
    PositionAwayFromCenter = 2,
    PositionTopLeft = 3,
    PositionTopCenter = 4,
    PositionTopRight = 5,
    PositionCenterRight = 6,
    PositionBottomRight = 7,
    PositionBottomCenter = 8,
    PositionBottomLeft = 9,
    PositionCenterLeft = 10,
    PositionLeft = 11,
    PositionTop = 12,
    PositionRight = 13,
    PositionBottom = 14,
    PositionCustom = 15,
};

// One item of a move transition's draw list.
struct MoveTransitionRenderEntry
{
    const SceneRenderScene* Scene = nullptr; // the scene the item is drawn in; null draws nothing
    SceneRenderItem Item;                    // the item with its geometry for this frame
    double OpacityScale = 0.0;               // multiplies the item's own opacity
    // For a paired source group: the scene holding the group's own move plan, drawn
    // instead of `Scene`.
    std::unique_ptr<SceneRenderScene> OwnedScene;
};

// The draw list of a move transition, first entry at the back.
struct MoveTransitionRenderPlan
{
    std::vector<MoveTransitionRenderEntry> Entries;
};

// Progress x (0..1) through an easing mode (0 none, 1 in, 2 out, 3 in and out; above 3
// none) and easing function.
double EaseMoveProgress(double x, std::uint32_t mode, GraphicsMoveTransitionEasingFunction function) noexcept;

// `base` placed between `from` and `to` at `progress`: position along a line or, with a
// non-zero curve, a quadratic bend; sizes by the scale type; rotation, crops and bounds
// size linear; alignment and bounds kind switch at the half.
SceneRenderItem InterpolateMoveItem(const SceneRenderItem& from, const SceneRenderItem& to,
                                    const SceneRenderItem& base, double progress, double curve,
                                    GraphicsMoveTransitionScaleType scaleType);

// An item that only the incoming (`appearing`) or only the outgoing scene holds: where it
// comes from or goes to, and how it fades.
MoveTransitionRenderEntry ResolveUnmatchedMoveTransitionItem(const SceneRenderItem& item,
                                                             const SceneRenderScene& scene,
                                                             const GraphicsMoveTransitionSettings& settings,
                                                             bool appearing, double progress);

// The arriving or leaving motion of a "move" show or hide transition on a bare rectangle.
void ApplyMoveVisibilityGeometry(const GraphicsMoveTransitionSettings& settings, bool showing, double progress,
                                 std::uint32_t canvasWidth, std::uint32_t canvasHeight, double& x, double& y,
                                 double& width, double& height, double& opacity);

} // namespace Orvex::Native::Graphics::Composition
