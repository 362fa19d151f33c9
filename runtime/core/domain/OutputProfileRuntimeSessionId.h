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

// The runtime output session id of an output profile on a layout: the two ids joined
// with one "|".
std::wstring OutputProfileRuntimeSessionId(std::wstring_view layoutId, std::wstring_view outputProfileId);

} // namespace Orvex::Native::Core
