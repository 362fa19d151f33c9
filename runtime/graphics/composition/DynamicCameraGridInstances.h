#pragma once

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/graphics/renderstate/SceneRenderState.h"

namespace Orvex::Native::Graphics::Composition
{

// Gives every showing of a scene through a dynamic camera grid slot its own copy: one
// render scene per (layout, scene, instance index), with instance ids on the nested
// copies, and per-slot sources for the items whose slot shows a camera frame, a nested
// scene or a container of the instance. Without any dynamic camera grid source in the
// workspace nothing changes; otherwise the scenes end ordered by layout id, then scene
// id, and the new sources follow the existing ones in id order.
void ApplyDynamicCameraGridRenderInstances(SceneRenderState& state, const Core::DomainSnapshot& workspace);

} // namespace Orvex::Native::Graphics::Composition
