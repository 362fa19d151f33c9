#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/DomainSnapshot.h"

#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{

// The shader frame style filter needs every parameter and the dynamic motion filter its
// restart trigger and its start and end values present, also when nobody set them:
// appends the missing ones with their catalog defaults, in catalog order, and never
// changes a value that is there. Other filters are left alone. A catalog failure is
// returned with the list untouched.
CoreResult CompleteDefaultedFilterParameters(std::wstring_view filterId,
                                             std::vector<FilterParameterValueRecord>& parameterValues);

// The same for every filter node and every filter preset item of a snapshot; the first
// failure ends it.
CoreResult CompleteDefaultedFilterParameters(DomainSnapshot& snapshot);

} // namespace Orvex::Native::Core
