#pragma once

#include "foundation/platform/OperationResult.h"

#include <optional>
#include <string>
#include <string_view>

// The process environment. Only SetProcessEnvironmentVariable changes process-wide
// state (see there).
namespace Orvex::Platform::Foundation
{

// Absent for an empty name, a name with "=" or a character outside 1..127, an unset
// variable, or a value that is not valid UTF-8.
std::optional<std::wstring> ReadEnvironmentVariable(std::wstring_view name);

// Sets (overwrites) a variable of this process. EINVAL for an empty name, a name with
// "=", or text that is not valid Unicode. The environment is shared by all threads and
// not synchronised: set variables during start-up or before loading the module that
// reads them, not while other threads read the environment.
OperationResult SetProcessEnvironmentVariable(std::wstring_view name, std::wstring_view value);

// Expands a leading "~" (alone or before "/") to HOME, and $NAME and ${NAME} to the
// variables' values; references to unset variables stay as written. Values are
// inserted once and not scanned again.
std::wstring ExpandEnvironmentVariables(std::wstring_view text);

} // namespace Orvex::Platform::Foundation
