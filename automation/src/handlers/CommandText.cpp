#include "automation/src/handlers/CommandText.h"

#include "foundation/text/TextEncoding.h"

#include <algorithm>
#include <string_view>

namespace Orvex::Native::Automation
{

std::wstring WideFromUtf8(const std::string& utf8)
{
    std::wstring wide;
    if (!Core::Text::TryUtf8ToWide(utf8, wide))
    {
        wide.clear();
    }
    return wide;
}

std::string Utf8FromWide(const std::wstring& wide)
{
    std::string utf8;
    if (!Core::Text::TryWideToUtf8(wide, utf8))
    {
        utf8.clear();
    }
    return utf8;
}

bool CopyFixedTextImpl(char16_t* out, std::size_t units, const std::wstring& text)
{
    std::fill(out, out + units, u'\0');
    std::u16string utf16;
    if (units == 0 || !Core::Text::TryWideToUtf16(text, utf16) || utf16.size() >= units)
    {
        return false;
    }
    std::copy(utf16.begin(), utf16.end(), out);
    return true;
}

} // namespace Orvex::Native::Automation
