#pragma once

#include <cstdint>
#include <string_view>

// What kind of numeric IP address a text is.
namespace Orvex::Platform::Foundation
{

enum class IpAddressKind : std::int32_t
{
    None = 0,
    IPv4 = 1,
    IPv6 = 2,
};

// The kind of a numeric IP address text; None for empty text, host names and text
// with non-ASCII characters.
IpAddressKind ClassifyIpAddress(std::wstring_view text) noexcept;

} // namespace Orvex::Platform::Foundation
