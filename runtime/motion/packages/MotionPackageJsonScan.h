#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// Small scanning steps shared by the package readers. They read the writer's own
// layout, not general JSON: malformed input ends a scan, it never fails loudly.
namespace Orvex::Native::Motion::Packages
{

// The decimal digits at `position` as a 32-bit value; absent when there is no digit
// there or the value does not fit.
inline std::optional<std::uint32_t> ReadDecimalUInt32(std::string_view text, std::size_t position)
{
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (position >= text.size() || !isDigit(text[position]))
    {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (std::size_t i = position; i < text.size() && isDigit(text[i]); ++i)
    {
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
        if (value > 0xFFFFFFFFull)
        {
            return std::nullopt;
        }
    }
    return static_cast<std::uint32_t>(value);
}

// Walks the array whose '[' is at `open`, skipping strings, until that array closes.
// `opened(i)` sees the '{' of each direct element object; `closed(i)` sees the '}'
// that ends one while the walk is back at the array's own level.
template <typename Opened, typename Closed>
void WalkTopLevelArrayObjects(std::string_view text, std::size_t open, Opened&& opened, Closed&& closed)
{
    bool inString = false;
    bool escaped = false;
    std::uint32_t arrays = 0;
    std::uint32_t depth = 0;
    for (std::size_t i = open; i < text.size(); ++i)
    {
        const char c = text[i];
        if (inString)
        {
            if (escaped)
            {
                escaped = false;
            }
            else if (c == '\\')
            {
                escaped = true;
            }
            else if (c == '"')
            {
                inString = false;
            }
            continue;
        }
        switch (c)
        {
        case '"':
            inString = true;
            break;
        case '[':
            ++arrays;
            break;
        case ']':
            if (--arrays == 0)
            {
                return;
            }
            break;
        case '{':
            if (arrays == 1 && depth == 0)
            {
                opened(i);
            }
            ++depth;
            break;
        case '}':
            if (depth > 0 && --depth == 0 && arrays == 1)
            {
                closed(i);
            }
            break;
        default:
            break;
        }
    }
}

} // namespace Orvex::Native::Motion::Packages
