#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The white-space and control classes texts are trimmed, split and checked by. Each
// is a fixed table: none follows the process locale.
namespace Orvex::Native::Core::Text
{

// Tab, line feed, carriage return and space: the white space of names and ids in the
// workspace and of source setting texts. Vertical tab, form feed, no-break space and
// every other Unicode space are ordinary characters here.
constexpr bool IsNameWhiteSpace(wchar_t c) noexcept
{
    return c == L'\t' || c == L'\n' || c == L'\r' || c == L' ';
}

// The wide-character space class: tab, line feed, vertical tab, form feed, carriage
// return and space, and above the ASCII range the Unicode White_Space property.
// Where the rules say "the platform's white space", this table stands for it.
constexpr bool IsWideSpace(wchar_t c) noexcept
{
    const auto u = static_cast<std::uint32_t>(c);
    return (u >= 0x09 && u <= 0x0D) || u == 0x20 || u == 0x85 || u == 0xA0 || u == 0x1680 ||
           (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F || u == 0x3000;
}

// The wide-character control class: the C0 and C1 control codes (tab, line feed and
// carriage return included), delete, and the line and paragraph separators.
constexpr bool IsWideControl(wchar_t c) noexcept
{
    const auto u = static_cast<std::uint32_t>(c);
    return u <= 0x1F || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
}

// `text` without the leading and trailing characters `isSpace` accepts.
template <typename IsSpace> constexpr std::wstring_view TrimmedView(std::wstring_view text, IsSpace isSpace) noexcept
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isSpace(text[begin]))
    {
        ++begin;
    }
    while (end > begin && isSpace(text[end - 1]))
    {
        --end;
    }
    return text.substr(begin, end - begin);
}

// Trimmed of name white space (IsNameWhiteSpace).
constexpr std::wstring_view TrimNameWhiteSpace(std::wstring_view text) noexcept
{
    return TrimmedView(text, IsNameWhiteSpace);
}

// Trimmed of the wide-character space class (IsWideSpace).
constexpr std::wstring_view TrimWideSpace(std::wstring_view text) noexcept
{
    return TrimmedView(text, IsWideSpace);
}

} // namespace Orvex::Native::Core::Text
