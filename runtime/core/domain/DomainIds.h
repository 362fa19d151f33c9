#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace Orvex::Native::Core
{

// Where new domain ids take their randomness from. The production source is the
// kernel's secure random source; tests substitute one that fails.
class DomainIdRandomSource
{
public:
    virtual ~DomainIdRandomSource() = default;
    // Fills every byte; false when the source cannot deliver.
    virtual bool Fill(std::span<std::uint8_t> bytes) noexcept = 0;
};

// The kernel's secure random source; one shared instance.
DomainIdRandomSource& SecureDomainIdRandomSource() noexcept;

// `prefix` ("id" when null or empty), "_" and the 32 lower-case hexadecimal digits of
// a random version-4 UUID. Empty when the random source fails; callers report their
// own failure for an empty id.
std::wstring GenerateDomainId(const wchar_t* prefix);
std::wstring GenerateDomainId(const wchar_t* prefix, DomainIdRandomSource& random);

} // namespace Orvex::Native::Core
