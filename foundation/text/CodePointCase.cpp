#include "foundation/text/CodePointCase.h"

#include "foundation/text/WideClasses.h"

#include <unicode/uchar.h>

namespace Orvex::Native::Core::Text
{

std::wstring LowerCodePoints(std::wstring_view text)
{
    std::wstring lowered;
    lowered.reserve(text.size());
    for (const wchar_t character : text)
    {
        const auto codePoint = static_cast<std::uint32_t>(character);
        // Values outside the code space (and surrogates) have no case; ICU leaves them.
        lowered.push_back(codePoint > 0x10FFFF ? character
                                               : static_cast<wchar_t>(u_tolower(static_cast<UChar32>(codePoint))));
    }
    return lowered;
}

std::wstring TrimLowerCodePoints(std::wstring_view text)
{
    return LowerCodePoints(TrimWideSpace(text));
}

} // namespace Orvex::Native::Core::Text
