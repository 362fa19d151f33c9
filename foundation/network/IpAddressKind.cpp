#include "foundation/network/IpAddressKind.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace Orvex::Platform::Foundation
{

IpAddressKind ClassifyIpAddress(std::wstring_view text) noexcept
{
    // Long enough for any numeric address form, including IPv6 with an embedded IPv4
    // tail; longer text cannot be an address.
    char narrow[64];
    if (text.empty() || text.size() >= sizeof narrow)
    {
        return IpAddressKind::None;
    }
    for (std::size_t index = 0; index < text.size(); ++index)
    {
        const auto unit = static_cast<std::uint32_t>(text[index]);
        // A NUL would end the text early at the C boundary ("1.2.3.4\0junk").
        if (unit == 0 || unit > 127)
        {
            return IpAddressKind::None;
        }
        narrow[index] = static_cast<char>(unit);
    }
    narrow[text.size()] = '\0';
    in_addr v4{};
    if (::inet_pton(AF_INET, narrow, &v4) == 1)
    {
        return IpAddressKind::IPv4;
    }
    in6_addr v6{};
    if (::inet_pton(AF_INET6, narrow, &v6) == 1)
    {
        return IpAddressKind::IPv6;
    }
    return IpAddressKind::None;
}

} // namespace Orvex::Platform::Foundation
