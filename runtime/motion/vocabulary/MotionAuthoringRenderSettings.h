#pragma once

#include "runtime/motion/MotionResult.h"
#include "runtime/motion/MotionTemplateAuthoringRenderSettings.h"

// The one rule set that decides whether authoring render settings are complete, and
// their field-by-field equality.
namespace Orvex::Native::Motion
{

MotionResult ValidateAuthoringRenderSettings(const MotionTemplateAuthoringRenderSettings& settings);

bool MotionTemplateAuthoringRenderSettingsEqual(const MotionTemplateAuthoringRenderSettings& left,
                                                const MotionTemplateAuthoringRenderSettings& right);

} // namespace Orvex::Native::Motion
