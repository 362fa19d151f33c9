#pragma once

#include "runtime/motionsources/MotionGraphicsRenderSnapshots.h"

// One frame of a dynamic camera grid on one layout: the layout's window of on-screen
// inputs laid out in slots, each with its camera frame and guest info graphic, and the
// slots the compositor fills with live video.
namespace Orvex::Native::Motion::Sources
{

Runtime::Providers::SourceProviderResult BuildDynamicCameraGridRenderSnapshot(const MotionGraphicsFrameInputs& inputs,
                                                                              MotionDesignerRenderSnapshot& snapshot,
                                                                              std::wstring& detail);

} // namespace Orvex::Native::Motion::Sources
