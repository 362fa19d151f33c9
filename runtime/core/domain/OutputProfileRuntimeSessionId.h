#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace Orvex::Native::Core
{

// The layout id and the output profile id of a runtime output session id, which joins
// them with one "|"; nothing unless both halves are non-empty and there is no second
// "|".
std::optional<std::pair<std::wstring, std::wstring>> ParseOutputProfileRuntimeSessionId(std::wstring_view id);

} // namespace Orvex::Native::Core
