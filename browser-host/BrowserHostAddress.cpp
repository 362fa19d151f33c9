/*
 * Checks an address and rebuilds it in one form: lower-case scheme and host, no user name or
 * password, and a "/" where nothing follows the host. Address treats the empty and overlong cases
 * of typed text itself and hands the rest to CleanUrl. An empty result means refusal, so callers
 * must keep it apart from "about:blank".
 */
#include "browser-host/BrowserHostAddress.h"

#include "foundation/text/Ascii.h"

namespace Orvex::BrowserHost
{
namespace Text = ::Orvex::Native::Core::Text;

namespace
{

bool IsSchemeCharacter(wchar_t c, bool first)
{
    return Text::IsAsciiLetter(c) || (!first && (Text::IsAsciiDigit(c) || c == L'+' || c == L'-' || c == L'.'));
}

bool HasForbiddenCharacter(std::wstring_view text)
{
    for (const wchar_t c : text)
    {
        if (c <= 0x20 || c == 0x7F)
        {
            return true;
        }
    }
    return false;
}

} // namespace

std::wstring CleanUrl(std::wstring_view url)
{
    if (url.empty())
    {
        return {};
    }
    if (url == L"about:blank")
    {
        return std::wstring(url);
    }
    const std::size_t colon = url.find(L':');
    if (colon == std::wstring_view::npos || colon == 0 || HasForbiddenCharacter(url))
    {
        return {};
    }
    for (std::size_t i = 0; i < colon; ++i)
    {
        if (!IsSchemeCharacter(url[i], i == 0))
        {
            return {};
        }
    }
    std::wstring scheme(url.substr(0, colon));
    Text::LowerAsciiInPlace(scheme);
    // The slash check cannot run past the end: colon lies inside the text, so colon + 1 is at most
    // its length, and a shorter remainder just fails the comparison.
    if ((scheme != L"http" && scheme != L"https") || url.substr(colon + 1, 2) != L"//")
    {
        return {};
    }
    const std::wstring_view rest = url.substr(colon + 3);
    const std::size_t authorityEnd = rest.find_first_of(L"/?#");
    std::wstring_view authority = rest.substr(0, authorityEnd);
    const std::wstring_view tail =
        authorityEnd == std::wstring_view::npos ? std::wstring_view() : rest.substr(authorityEnd);
    // The last "@" ends the credentials, so a password with an "@" in it is cut whole:
    // "u:p@q@host" leaves "host".
    if (const std::size_t at = authority.rfind(L'@'); at != std::wstring_view::npos)
    {
        authority = authority.substr(at + 1);
    }
    // A web address needs a host.
    if (authority.empty() || authority.front() == L':')
    {
        return {};
    }
    // Host names compare without letter case; the canonical form is lower case.
    std::wstring host(authority);
    Text::LowerAsciiInPlace(host);
    std::wstring cleaned = scheme + L"://";
    cleaned += host;
    cleaned += tail.empty() ? std::wstring_view(L"/") : tail;
    return cleaned;
}

std::wstring Address(std::wstring_view text)
{
    if (text.empty())
    {
        return L"about:blank";
    }
    if (text.size() > kMaxTypedAddressCharacters)
    {
        return {};
    }
    return CleanUrl(text);
}

} // namespace Orvex::BrowserHost
