#pragma once

#include "foundation/core/Export.h"

#include <cstdint>
#include <string>

namespace Orvex::Native::Core
{

// Decimal text of a number: no padding, no grouping, "-" for negative values.
ORVEX_EXPORT std::wstring ToWide(std::uint32_t value);
ORVEX_EXPORT std::wstring ToWide(std::int64_t value);

// Lowers ASCII A-Z only; every other character (non-ASCII letters included) stays, so
// the result never depends on the user's locale.
ORVEX_EXPORT std::wstring ToLowerInvariant(std::wstring text);

} // namespace Orvex::Native::Core
