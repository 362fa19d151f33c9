#pragma once

#include "runtime/core/domain/DomainSnapshot.h"

#include <filesystem>
#include <string>

namespace Orvex::Native::Core
{

// Whether a source setting or a dynamic media template of the workspace still uses the
// motion template. Ids ("templateId", "infoTemplate.id" and a dynamic media template's
// template id) match after trimming wide white space and lower-casing both sides; an
// empty id matches nothing. Package paths ("templatePackagePath",
// "infoTemplate.packagePath") match when both are non-empty and name the same file or
// have equal weakly canonical forms; a file-system error is no match. The source type
// is not looked at. Takes no lock; throws std::invalid_argument when a package path
// setting is not valid Unicode (as Paths::FromWideText does).
bool IsMotionTemplateReferenced(const DomainSnapshot& domain, const std::wstring& templateId,
                                const std::filesystem::path& packagePath);

} // namespace Orvex::Native::Core
