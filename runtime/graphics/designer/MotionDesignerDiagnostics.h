#pragma once

#include <string>
#include <string_view>

namespace Orvex::Native::Graphics::MotionDesignerComposition
{

// Records, once per element id and message for the life of the process, that an
// element was drawn without an effect that did not fit (category "MotionDesigner",
// level Warning). The element is drawn every frame; the log says so once.
void ReportDroppedEffectOnce(std::wstring_view elementId, std::string_view message);

} // namespace Orvex::Native::Graphics::MotionDesignerComposition
