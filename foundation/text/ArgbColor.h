#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Orvex::Native::Core::Text
{

// A colour text: "#" and six hexadecimal digits RRGGBB (opaque) or eight AARRGGBB,
// either letter case, nothing around them. Gives the 32-bit ARGB value, alpha in the
// top byte, or none for any other text.
constexpr std::optional<std::uint32_t> ParseArgbColor(std::wstring_view text) noexcept
{
    if ((text.size() != 7 && text.size() != 9) || text[0] != L'#')
    {
        return std::nullopt;
    }
    std::uint32_t value = text.size() == 7 ? 0xFFu : 0u;
    for (const wchar_t c : text.substr(1))
    {
        std::uint32_t digit = 0;
        if (c >= L'0' && c <= L'9')
        {
            digit = static_cast<std::uint32_t>(c - L'0');
        }
        else if (c >= L'a' && c <= L'f')
        {
            digit = static_cast<std::uint32_t>(c - L'a' + 10);
        }
        else if (c >= L'A' && c <= L'F')
        {
            digit = static_cast<std::uint32_t>(c - L'A' + 10);
        }
        else
        {
            return std::nullopt;
        }
        value = (value << 4) | digit;
    }
    return value;
}

} // namespace Orvex::Native::Core::Text
