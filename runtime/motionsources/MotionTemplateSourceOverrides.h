#pragma once

#include "runtime/motion/document/MotionTemplateDocument.h"
#include "runtime/motion/render/MotionTemplateSettings.h"

#include <string_view>

// A source's own changes to single element and effect properties of its template,
// written into its copy of the document before the copy is drawn.
namespace Orvex::Native::Motion::Sources
{

// Element overrides in order, then effect overrides; ids compare exactly, missing
// targets are skipped and missing properties appended. X, Y, Width, Height and
// RotationZ also move the node (Width and Height never below 0).
void ApplySourceLevelMotionTemplateOverrides(MotionTemplateDocumentSnapshot& document,
                                             const MotionTemplateSettings& settings);

// The text always; the flag or number too when the property holds one and the text
// reads as one.
void UpdateElementPropertyValue(MotionTemplateElementPropertyRecord& property, std::wstring_view text);

// The longest leading number of the trimmed text when it is finite; else the fallback.
double ParseTemplateOverrideNumber(std::wstring_view text, double fallback);

} // namespace Orvex::Native::Motion::Sources
