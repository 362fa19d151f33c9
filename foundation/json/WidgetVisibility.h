#pragma once

#include <map>
#include <string>
#include <string_view>

// The element visibility map of a widget source: which template elements it shows.
namespace Orvex::Native::Core
{

inline constexpr std::wstring_view kWidgetVisibilitySetting = L"widget.elementVisibility";

// A JSON object of element names (1 to 256 UTF-8 bytes) to booleans, at most 512 members
// and 32768 code units; an empty text is the empty map. On failure `visibility` is
// left empty.
bool DecodeWidgetVisibility(std::wstring_view text, std::map<std::wstring, bool>& visibility);

} // namespace Orvex::Native::Core
