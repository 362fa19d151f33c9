#pragma once

#include "foundation/core/Export.h"

#include <string>

namespace Orvex::Native::Core
{

// The current system time in UTC, whole seconds: "2026-03-07T09:05:03Z".
ORVEX_EXPORT std::wstring UtcTimestampNow();

} // namespace Orvex::Native::Core
