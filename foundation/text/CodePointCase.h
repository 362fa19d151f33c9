#pragma once

#include <string>
#include <string_view>

// Letter case of whole texts by the Unicode simple case mapping, one code point at a
// time, the same in every process: the process locale is never read, so a key that
// matches for one user matches for all.
namespace Orvex::Native::Core::Text
{

// Whether the code point is a letter or a decimal digit by its Unicode general
// category (any letter class, Nd), the same in every process: "é", "ж" and "٣" are,
// "-", "_" and a space are not. Values outside the code space are neither.
bool IsLetterOrDigitCodePoint(wchar_t character) noexcept;

// One code point's simple lower-case form; values without one are kept.
wchar_t LowerCodePoint(wchar_t character) noexcept;

// Every code point mapped to its simple lower-case form; the length never changes.
std::wstring LowerCodePoints(std::wstring_view text);

// Start case: a letter or digit that stands first or follows a character that is
// neither gets its title-case form, every other letter or digit its lower-case form;
// other characters are kept. One code point at a time, so the length never changes.
std::wstring StartCaseCodePoints(std::wstring_view text);

// The text without leading and trailing wide white space (IsWideSpace), lower-cased as
// LowerCodePoints does; an all-blank text gives the empty text.
std::wstring TrimLowerCodePoints(std::wstring_view text);

} // namespace Orvex::Native::Core::Text
