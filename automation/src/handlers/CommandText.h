#pragma once

// The strict text conversions of the command handlers: a text that cannot be
// converted as a whole becomes the empty text, never a partly converted one.

#include <cstddef>
#include <string>

namespace Orvex::Native::Automation
{

// Invalid UTF-8 gives the empty text.
std::wstring WideFromUtf8(const std::string& utf8);
// A surrogate or a value above U+10FFFF anywhere gives the empty text.
std::string Utf8FromWide(const std::wstring& wide);

// Fills a fixed interface text with as much of the text as fits before the
// terminator; the rest of the array is zero. False when the text does not fit whole
// or cannot be converted (the array is then all zero).
template <std::size_t Units> bool CopyFixedText(char16_t (&out)[Units], const std::wstring& text);

bool CopyFixedTextImpl(char16_t* out, std::size_t units, const std::wstring& text);

template <std::size_t Units> bool CopyFixedText(char16_t (&out)[Units], const std::wstring& text)
{
    return CopyFixedTextImpl(out, Units, text);
}

} // namespace Orvex::Native::Automation
