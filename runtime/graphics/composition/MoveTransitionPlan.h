#pragma once

#include "runtime/graphics/SourceFrameCache.h"
#include "runtime/graphics/composition/MoveItemInterpolation.h"
#include "runtime/graphics/renderstate/SceneRenderState.h"

#include <string>

// The draw list of a move transition at one progress: every item the two scenes share
// carried from its old placement to its new one, items only the outgoing scene holds
// leaving and items only the incoming scene holds arriving, in draw order.
namespace Orvex::Native::Graphics::Composition
{

// The entries point into both scenes: the plan must not outlive them. The frame cache
// (may be null) serves the camera grid and changed-source moves.
MoveTransitionRenderPlan BuildMoveTransitionRenderPlan(const SceneRenderState& state,
                                                       const SceneRenderScene& fromScene,
                                                       const SceneRenderScene& toScene,
                                                       const GraphicsTransitionSnapshot& snapshot,
                                                       SourceFrameCache* frameCache);

// Source names as items are paired by: lower case, no outer white space, inner runs of
// white space as one space.
std::wstring NormalizeMoveName(const std::wstring& name);
// The name without trailing white space and ASCII digits ("Camera 12 " gives "Camera").
std::wstring StripMoveTrailingDigits(const std::wstring& name);
// The normalised name without its last word, or the whole of it when it is one word.
std::wstring StripMoveLastWord(const std::wstring& name);

} // namespace Orvex::Native::Graphics::Composition
