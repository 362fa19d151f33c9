#pragma once

#include "runtime/graphics/SourceFrameCache.h"
#include "runtime/graphics/composition/MoveItemInterpolation.h"
#include "runtime/graphics/renderstate/SceneRenderState.h"

// The paired items of a move transition that are not interpolated as one picture: the
// slots of two camera grids moving one by one, and two different sources leaving and
// arriving (or one PDF page changing its framing). Each returns true when it has taken
// the pair over, having appended its own entries, and false when the pair moves as usual.
// Used only by the move transition plan.
namespace Orvex::Native::Graphics::Composition
{

bool AppendCameraGridMove(MoveTransitionRenderPlan& plan, const SceneRenderState& state,
                          const SceneRenderScene& fromScene, const SceneRenderItem& from,
                          const SceneRenderScene& toScene, const SceneRenderItem& to,
                          const GraphicsMoveTransitionSettings& settings, double progress, double geometryProgress,
                          SourceFrameCache* frameCache);

bool AppendChangedSourceMove(MoveTransitionRenderPlan& plan, const SceneRenderState& state,
                             const SceneRenderScene& fromScene, const SceneRenderItem& from,
                             const SceneRenderScene& toScene, const SceneRenderItem& to,
                             const GraphicsMoveTransitionSettings& settings, double progress,
                             double geometryProgress, SourceFrameCache* frameCache);

} // namespace Orvex::Native::Graphics::Composition
