#pragma once

#include "runtime/graphics/renderstate/SceneRenderState.h"

// The transition editor's preview plays a transition between two fixed slides. The
// record names the slide shown now (from) and the one being transitioned to; each
// preview runs from the slide shown to the other one, so previews alternate.
namespace Orvex::Native::Graphics
{

// Points the preview record at a new preview of `start`: its generation, kind (1..10,
// else fade), manual flag, per-preview output settings (width and height only together,
// each format code only when set) and the two slides; a cut shows the other slide at
// once and leaves the record inactive.
void BeginTransitionPreviewRecord(SceneRenderTransitionState& record, const GraphicsTransitionStart& start);

} // namespace Orvex::Native::Graphics
