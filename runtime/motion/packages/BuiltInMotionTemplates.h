#pragma once

#include "runtime/motion/document/MotionTemplateDocument.h"

#include <functional>
#include <string_view>
#include <vector>

// The built-in templates the program ships as code, and the ids of those it no longer
// ships, whose installed packages the built-in synchronisation removes.
namespace Orvex::Native::Motion::Templates
{

// Exact comparison, letter case significant.
bool IsRetiredBuiltInMotionTemplateId(std::wstring_view id);

// One definition per built-in template, its document built for the settings, in the
// catalog's fixed order; a test may install a catalog of its own instead.
std::vector<BuiltInMotionTemplateDefinition>
BuildBuiltInMotionTemplateCatalog(const MotionTemplateAuthoringRenderSettings& settings);

// Replaces the catalog for tests; an empty function restores the built-in one.
using BuiltInMotionTemplateCatalogBuilder =
    std::function<std::vector<BuiltInMotionTemplateDefinition>(const MotionTemplateAuthoringRenderSettings&)>;
void SetBuiltInMotionTemplateCatalogForTesting(BuiltInMotionTemplateCatalogBuilder builder);

} // namespace Orvex::Native::Motion::Templates
