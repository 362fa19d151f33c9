#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Strict conversions between the wide strings used inside the libraries (one 32-bit
// code unit per Unicode scalar value) and UTF-8, the encoding of files, JSON, web
// requests, SQLite and the file system, and UTF-16, the encoding of the runtime's
// exported interface. Nothing here guesses: invalid input makes a
// function return false with an empty output, and no function throws for bad input.
namespace Orvex::Native::Core::Text
{

// Decodes UTF-8 into wide text. Overlong forms, encoded surrogates, values above
// U+10FFFF, stray continuation bytes and truncated sequences fail. `out` is cleared
// first and stays empty on failure; empty input succeeds with empty output.
bool TryUtf8ToWide(std::string_view utf8, std::wstring& out);

// Encodes wide text as UTF-8. A code unit that is not a scalar value (a surrogate,
// or anything from U+110000 up, negative code units included) fails; `out` is
// cleared first and stays empty on failure.
bool TryWideToUtf8(std::wstring_view wide, std::string& out);

// Encodes wide text as UTF-16 (scalars above U+FFFF as surrogate pairs). A code
// unit that is not a scalar value fails; `out` is cleared first and stays empty on
// failure.
bool TryWideToUtf16(std::wstring_view wide, std::u16string& out);

// The two steps of TryWideToUtf16 for callers that write into storage of their own: the
// length in UTF-16 code units (kNotUnicode when a code unit is not a scalar value), then
// the encoding into `out`, which must hold that many units.
inline constexpr std::size_t kNotUnicode = static_cast<std::size_t>(-1);
std::size_t Utf16LengthOfWide(std::wstring_view wide) noexcept;
void WriteWideAsUtf16(std::wstring_view wide, char16_t* out) noexcept;

// Decodes UTF-16 into wide text. An unpaired surrogate fails; `out` is cleared first
// and stays empty on failure.
bool TryUtf16ToWide(std::u16string_view utf16, std::wstring& out);

namespace Detail
{

// Appends the 1 to 4 byte UTF-8 form of one scalar value to `out`. Returns false and
// appends nothing for surrogates and values from U+110000 up.
bool AppendUtf8Scalar(std::uint32_t scalar, std::string& out);

} // namespace Detail

} // namespace Orvex::Native::Core::Text
