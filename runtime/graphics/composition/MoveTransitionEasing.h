#pragma once

#include "runtime/graphics/renderstate/TransitionRecords.h"

namespace Orvex::Native::Graphics::MoveTransitionEasing
{

// The eased value of `progress` (clamped to 0..1 first) for one easing function: 0
// quadratic, 1 cubic, 2 quartic, 3 quintic, 4 sine, 5 circular, 6 exponential, 7
// elastic, 8 bounce, 9 back; any other value is cubic. Every curve starts at 0 and
// ends at 1; elastic and back dip below 0 on the way and are not clamped.
double EaseIn(double progress, GraphicsMoveTransitionEasingFunction function) noexcept;

} // namespace Orvex::Native::Graphics::MoveTransitionEasing
