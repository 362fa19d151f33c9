#pragma once

#include "runtime/graphics/renderstate/MotionDesignerRecords.h"
#include "runtime/motion/MotionDesignerRenderRecords.h"

namespace Orvex::Native::Graphics
{

// The renderer's state of one evaluated motion frame. Consumes the snapshot: its
// texts and lists are moved out. A snapshot that failed, or whose output format
// cannot be rendered (not configured, a side outside 1..8192, a zero frame rate,
// colour code or SDR white level, no frame type, a resize policy outside 1..4 or a
// scale quality other than 1), gives the default state, whose valid is false.
MotionDesignerRenderState BuildMotionDesignerRenderState(Motion::MotionDesignerRenderSnapshot snapshot);

// The same, refilling `state`: whatever it held is replaced, but its element list and
// the elements' shadow, stroke and bounding lists keep their storage, so that a state
// refilled every frame with as many elements allocates nothing for them.
void BuildMotionDesignerRenderState(Motion::MotionDesignerRenderSnapshot snapshot, MotionDesignerRenderState& state);

} // namespace Orvex::Native::Graphics
