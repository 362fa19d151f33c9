/*
 * Converts text between the module interface's UTF-16 and wide strings, and between wide strings
 * and exception messages.
 */
#include "runtime/core/filters/ProviderText.h"

#include "foundation/text/TextEncoding.h"

namespace Orvex::Native::Core::ProviderText
{

std::wstring Read(const char16_t* text)
{
    std::wstring result;
    if (text != nullptr && !Text::TryUtf16ToWide(std::u16string_view(text), result))
    {
        throw std::runtime_error("Native filter provider returned invalid UTF-16 text.");
    }
    return result;
}

std::u16string Write(std::wstring_view text)
{
    std::u16string result;
    if (!Text::TryWideToUtf16(text, result))
    {
        throw std::runtime_error("Invalid Unicode text.");
    }
    return result;
}

void ThrowNarrowed(std::wstring_view text)
{
    std::string narrow;
    narrow.reserve(text.size());
    for (const wchar_t unit : text)
    {
        // The unsigned cast also sends a negative wchar_t value to "?" where that type is signed.
        narrow.push_back(static_cast<std::uint32_t>(unit) < 128U ? static_cast<char>(unit) : '?');
    }
    throw std::runtime_error(narrow);
}

std::wstring WidenMessage(const char* message)
{
    std::wstring wide;
    for (const char* c = message; c != nullptr && *c != '\0'; ++c)
    {
        // Going through unsigned char keeps byte 0xE9 at 233 instead of sign-extending it.
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*c)));
    }
    return wide;
}

} // namespace Orvex::Native::Core::ProviderText
