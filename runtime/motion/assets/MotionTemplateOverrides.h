#pragma once

#include "runtime/core/domain/SceneRecords.h"
#include "runtime/motion/MotionResult.h"
#include "runtime/motion/document/MotionTemplateDocument.h"

#include <vector>

// A motion source's overrides of single element and effect properties of its template,
// kept as source settings in two numbered families ("templateOverride.element." and
// "templateOverride.effect.", each with a count and per entry the target id, the
// property key and the value).
namespace Orvex::Native::Motion::Sources
{

// Why an override was refused, for callers that tell the user more than "invalid".
enum class MotionTemplateOverrideFault
{
    None,
    // Missing target, property or count, or a value that does not read.
    Malformed,
    // A width or height of 0 or less.
    Dimensions,
    // A brand colour selection that is none of the five names.
    BrandColor,
};

// Applies every override in order to the document. A count above 8192 or negative, a
// missing target or property, a key below 1, a flag or number that does not read, a
// width or height of 0 or less, or a brand colour selection that is none of the five
// names fails with "Platform Chat template settings are invalid."; the document is
// then partly changed and must not be used.
MotionResult ApplyTemplateOverrides(const std::vector<Core::SourceSettingRecord>& settings,
                                    MotionTemplateDocumentSnapshot& document,
                                    MotionTemplateOverrideFault* fault = nullptr);

} // namespace Orvex::Native::Motion::Sources
