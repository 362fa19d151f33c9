#pragma once

#include <string>
#include <string_view>

// Letter case and character classes of the ASCII range, the same in every process:
// nothing here reads the process locale, so a name that matches under one user's
// language settings matches under all of them. Characters outside A-Z and a-z have
// no case here and are left as they are.
namespace Orvex::Native::Core::Text
{

template <typename Char> constexpr bool IsAsciiUpper(Char c) noexcept
{
    return c >= Char('A') && c <= Char('Z');
}

template <typename Char> constexpr bool IsAsciiLower(Char c) noexcept
{
    return c >= Char('a') && c <= Char('z');
}

template <typename Char> constexpr bool IsAsciiLetter(Char c) noexcept
{
    return IsAsciiUpper(c) || IsAsciiLower(c);
}

template <typename Char> constexpr bool IsAsciiDigit(Char c) noexcept
{
    return c >= Char('0') && c <= Char('9');
}

template <typename Char> constexpr bool IsAsciiAlphanumeric(Char c) noexcept
{
    return IsAsciiLetter(c) || IsAsciiDigit(c);
}

// Tab, line feed, vertical tab, form feed, carriage return and space: the space class
// of the C locale.
template <typename Char> constexpr bool IsAsciiSpace(Char c) noexcept
{
    return c == Char(' ') || (c >= Char('\t') && c <= Char('\r'));
}

template <typename Char> constexpr bool IsAsciiHexDigit(Char c) noexcept
{
    return IsAsciiDigit(c) || (c >= Char('a') && c <= Char('f')) || (c >= Char('A') && c <= Char('F'));
}

// A-Z to a-z; every other character unchanged.
template <typename Char> constexpr Char AsciiLower(Char c) noexcept
{
    return IsAsciiUpper(c) ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

// a-z to A-Z; every other character unchanged.
template <typename Char> constexpr Char AsciiUpper(Char c) noexcept
{
    return IsAsciiLower(c) ? static_cast<Char>(c - Char('a') + Char('A')) : c;
}

template <typename Char> void LowerAsciiInPlace(std::basic_string<Char>& text) noexcept
{
    for (Char& c : text)
    {
        c = AsciiLower(c);
    }
}

template <typename Char> void UpperAsciiInPlace(std::basic_string<Char>& text) noexcept
{
    for (Char& c : text)
    {
        c = AsciiUpper(c);
    }
}

namespace Detail
{
template <typename Char, void (*Map)(std::basic_string<Char>&) noexcept>
std::basic_string<Char> MappedCopy(std::basic_string_view<Char> text)
{
    std::basic_string<Char> out(text);
    Map(out);
    return out;
}
} // namespace Detail

inline std::string AsciiLowered(std::string_view text)
{
    return Detail::MappedCopy<char, LowerAsciiInPlace<char>>(text);
}

inline std::wstring AsciiLowered(std::wstring_view text)
{
    return Detail::MappedCopy<wchar_t, LowerAsciiInPlace<wchar_t>>(text);
}

inline std::wstring AsciiUppered(std::wstring_view text)
{
    return Detail::MappedCopy<wchar_t, UpperAsciiInPlace<wchar_t>>(text);
}

// Same length and the same characters once A-Z are lowered on both sides.
template <typename Char>
constexpr bool EqualsIgnoringAsciiCase(std::basic_string_view<Char> left, std::basic_string_view<Char> right) noexcept
{
    if (left.size() != right.size())
    {
        return false;
    }
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        if (AsciiLower(left[i]) != AsciiLower(right[i]))
        {
            return false;
        }
    }
    return true;
}

constexpr bool EqualsIgnoringAsciiCase(std::string_view left, std::string_view right) noexcept
{
    return EqualsIgnoringAsciiCase<char>(left, right);
}

constexpr bool EqualsIgnoringAsciiCase(std::wstring_view left, std::wstring_view right) noexcept
{
    return EqualsIgnoringAsciiCase<wchar_t>(left, right);
}

// Whether `part` occurs in `text` once A-Z are lowered on both sides (an empty part
// always does), without a lowered copy of either.
constexpr bool ContainsIgnoringAsciiCase(std::wstring_view text, std::wstring_view part) noexcept
{
    if (part.size() > text.size())
    {
        return false;
    }
    for (std::size_t start = 0; start + part.size() <= text.size(); ++start)
    {
        if (EqualsIgnoringAsciiCase(text.substr(start, part.size()), part))
        {
            return true;
        }
    }
    return false;
}

} // namespace Orvex::Native::Core::Text
