#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Orvex::Native::Core::Text
{

// The value of one hexadecimal digit of either case, or -1.
constexpr int HexDigitValue(char c) noexcept
{
    if (c >= '0' && c <= '9')
    {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f')
    {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F')
    {
        return c - 'A' + 10;
    }
    return -1;
}

// One or more ASCII decimal digits whose value stays at or below `limit`. Digits stop
// being added the moment the value would pass the limit, so no digit string can
// overflow. Anything else (a sign, a blank, an empty text) gives none.
constexpr std::optional<std::uint64_t> ParseBoundedDecimal(std::wstring_view digits, std::uint64_t limit) noexcept
{
    if (digits.empty())
    {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const wchar_t c : digits)
    {
        if (c < L'0' || c > L'9')
        {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint64_t>(c - L'0');
        if (digit > limit || value > (limit - digit) / 10)
        {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

} // namespace Orvex::Native::Core::Text
