#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Texts crossing the camera interface: zero-terminated UTF-16 in, fixed UTF-16 arrays
// out, and the byte texts V4L2 drivers report.
namespace Orvex::Native::Camera
{

// The code units of a zero-terminated interface text, exactly as given; nothing for
// a null pointer.
std::optional<std::u16string> StringFromAbi(const char16_t* text);

// Zero-fills `target` and copies at most `length - 1` code units of `text`; a
// surrogate pair is never cut in half.
void CopyAbi(char16_t* target, std::size_t length, std::u16string_view text) noexcept;

template <std::size_t N> void CopyAbi(char16_t (&target)[N], std::u16string_view text) noexcept
{
    CopyAbi(target, N, text);
}

// A driver's text (card, bus info): the bytes up to the first zero, read as UTF-8,
// or byte for byte as Latin-1 when they are not valid UTF-8.
std::u16string DriverText(const unsigned char* bytes, std::size_t capacity);

// UTF-16 of ASCII text (the library's own fixed texts).
std::u16string AsciiText(std::string_view text);

} // namespace Orvex::Native::Camera
