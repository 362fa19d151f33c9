/*
 * Finds the STUN server for the peers by reading a JSON file and rewriting the URL in it.
 * ReadGuestStunServer locates and parses the file, then leaves the checking of the URL to
 * StunServerFromUrl. A failure at any step gives an empty string and no error text.
 */
#include "guest-webrtc/src/GuestServicesFile.h"

#include "foundation/json/Json.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace Orvex::GuestWebRtc
{

namespace Security = Orvex::Native::Core::Security;

std::string StunServerFromUrl(const std::string& url)
{
    static const std::string kScheme = "stun:";
    if (url.rfind(kScheme, 0) != 0)
    {
        return {};
    }
    std::string rest = url.substr(kScheme.size());
    if (rest.rfind("//", 0) == 0)
    {
        rest = rest.substr(2);
    }
    // The last colon separates the port, so a bracketed IPv6 host such as "[::1]:3478" keeps its
    // own colons. An empty host or an empty port is refused.
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= rest.size())
    {
        return {};
    }
    for (std::size_t i = colon + 1; i < rest.size(); ++i)
    {
        if (rest[i] < '0' || rest[i] > '9')
        {
            return {};
        }
    }
    for (const char c : rest.substr(0, colon))
    {
        // A path, query, fragment or user part is refused, as are spaces and control characters.
        // The cast keeps bytes from 0x80 up from counting as below space.
        if (c == '/' || c == '?' || c == '#' || c == '@' || static_cast<unsigned char>(c) <= ' ')
        {
            return {};
        }
    }
    return "stun://" + rest;
}

std::string ReadGuestStunServer()
{
    const char* path = std::getenv("ORVEX_GUEST_SERVICES");
    if (path == nullptr || *path == 0)
    {
        return {};
    }
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        return {};
    }
    std::ostringstream content;
    content << file.rdbuf();
    Security::JsonValue root;
    std::wstring error;
    if (!Security::ParseJson(content.str(), root, error, 1u << 20))
    {
        return {};
    }
    const std::string* url = Security::JsonString(Security::JsonFind(&root, "stunUrl"));
    return url != nullptr ? StunServerFromUrl(*url) : std::string();
}

} // namespace Orvex::GuestWebRtc
