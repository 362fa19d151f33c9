#pragma once

#include "runtime/media/providers/SourceProvider.h"
#include "runtime/motion/render/MotionTemplateSettings.h"

// A motion template or widget source's typed settings read into the record its frames
// are built from. Reading never fails: mistyped or missing values fall back, counts
// and ranges are clamped; the settings validation reports bad values.
namespace Orvex::Native::Motion::Sources
{

MotionTemplateSettings ParseMotionTemplateSettings(const Runtime::Providers::SourceProviderSettings& settings,
                                                   const Runtime::Providers::SourceProviderRuntimeRenderContext& context,
                                                   bool isWidget);

} // namespace Orvex::Native::Motion::Sources
