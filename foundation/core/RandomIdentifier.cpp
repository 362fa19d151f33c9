/*
 * Turns 16 secure random bytes into a prefixed hexadecimal identifier, or reports failure when the
 * random source does.
 */
#include "foundation/core/RandomIdentifier.h"

#include "foundation/platform/SecureRandom.h"

#include <array>
#include <cstdint>
#include <span>

namespace Orvex::Native::Core
{

namespace Platform
{

bool TryCreateRandomIdentifier(std::wstring_view prefix, std::wstring& out)
{
    out.clear();
    std::array<std::uint8_t, 16> bytes{};
    if (!Orvex::Platform::Foundation::FillSecureRandom(std::span<std::uint8_t>(bytes)).succeeded)
    {
        return false;
    }
    // Only the high nibble of byte 6 and the top two bits of byte 8 are overwritten, so 0xFF would
    // become 0x4F and 0xBF; the other 122 bits stay random.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);

    constexpr std::wstring_view kHex = L"0123456789abcdef";
    const std::wstring_view head = prefix.empty() ? std::wstring_view(L"id") : prefix;
    out.reserve(head.size() + 1 + bytes.size() * 2);
    out.append(head);
    out.push_back(L'_');
    for (const std::uint8_t byte : bytes)
    {
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 0x0F]);
    }
    return true;
}

} // namespace Platform

} // namespace Orvex::Native::Core
