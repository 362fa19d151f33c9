#pragma once

#include <string_view>

// The rows of the built-in template design tables, members in column order.
namespace Orvex::Native::Motion::Templates::Detail
{

// One colour set of the template families, each "#AARRGGBB".
struct Palette
{
    std::wstring_view Background;
    std::wstring_view Surface;
    std::wstring_view Accent;
    std::wstring_view AccentTint;
    std::wstring_view Foreground;
    std::wstring_view MutedForeground;
};

} // namespace Orvex::Native::Motion::Templates::Detail
