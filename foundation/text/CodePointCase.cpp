/*
 * Maps letter case through ICU's per-code-point functions, which return one code point for each
 * one given, so results keep the length of their input. The whole-text functions loop over the
 * single-character ones and build a new string.
 */
#include "foundation/text/CodePointCase.h"

#include "foundation/text/WideClasses.h"

#include <unicode/uchar.h>

namespace Orvex::Native::Core::Text
{

bool IsLetterOrDigitCodePoint(wchar_t character) noexcept
{
    // As unsigned, a negative wchar_t lands above 0x10FFFF and fails the range test.
    const auto codePoint = static_cast<std::uint32_t>(character);
    return codePoint <= 0x10FFFF && u_isalnum(static_cast<UChar32>(codePoint)) != 0;
}

wchar_t LowerCodePoint(wchar_t character) noexcept
{
    const auto codePoint = static_cast<std::uint32_t>(character);
    // Values outside the code space (and surrogates) have no case; ICU leaves them.
    return codePoint > 0x10FFFF ? character : static_cast<wchar_t>(u_tolower(static_cast<UChar32>(codePoint)));
}

std::wstring LowerCodePoints(std::wstring_view text)
{
    std::wstring lowered;
    lowered.reserve(text.size());
    for (const wchar_t character : text)
    {
        lowered.push_back(LowerCodePoint(character));
    }
    return lowered;
}

std::wstring StartCaseCodePoints(std::wstring_view text)
{
    std::wstring cased;
    cased.reserve(text.size());
    bool wordStart = true;
    for (const wchar_t character : text)
    {
        if (!IsLetterOrDigitCodePoint(character))
        {
            // Any separator restarts a word, an apostrophe too: "don't" becomes "Don'T".
            cased.push_back(character);
            wordStart = true;
            continue;
        }
        const auto codePoint = static_cast<UChar32>(character);
        const UChar32 mapped = wordStart ? u_totitle(codePoint) : u_tolower(codePoint);
        cased.push_back(static_cast<wchar_t>(mapped));
        // A digit also uses up the word start: "2ND" becomes "2nd".
        wordStart = false;
    }
    return cased;
}

std::wstring TrimLowerCodePoints(std::wstring_view text)
{
    return LowerCodePoints(TrimWideSpace(text));
}

} // namespace Orvex::Native::Core::Text
