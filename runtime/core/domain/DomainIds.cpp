/*
 * Builds domain ids as text: sixteen random bytes from a pluggable source become a prefix, an
 * underscore and hex digits, and a failed fill ends in an empty string instead of a weaker id.
 */
#include "runtime/core/domain/DomainIds.h"

#include "foundation/platform/SecureRandom.h"

#include <array>

namespace Orvex::Native::Core
{
namespace
{

class KernelRandomSource final : public DomainIdRandomSource
{
public:
    bool Fill(std::span<std::uint8_t> bytes) noexcept override
    {
        return Orvex::Platform::Foundation::FillSecureRandom(bytes).succeeded;
    }
};

} // namespace

DomainIdRandomSource& SecureDomainIdRandomSource() noexcept
{
    static KernelRandomSource source;
    return source;
}

std::wstring GenerateDomainId(const wchar_t* prefix)
{
    return GenerateDomainId(prefix, SecureDomainIdRandomSource());
}

std::wstring GenerateDomainId(const wchar_t* prefix, DomainIdRandomSource& random)
{
    std::array<std::uint8_t, 16> bytes{};
    if (!random.Fill(bytes))
    {
        return {};
    }
    // Byte 6 keeps its low four bits and byte 8 its low six, so 0xAB becomes 0x4B and 0xFF becomes
    // 0xBF; 122 bits stay random.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);

    static constexpr wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring id = (prefix == nullptr || *prefix == L'\0') ? std::wstring(L"id") : std::wstring(prefix);
    // One underscore plus two digits for each of 16 bytes makes 33.
    id.reserve(id.size() + 33);
    id.push_back(L'_');
    for (const std::uint8_t byte : bytes)
    {
        id.push_back(kDigits[byte >> 4]);
        id.push_back(kDigits[byte & 0x0F]);
    }
    return id;
}

} // namespace Orvex::Native::Core
