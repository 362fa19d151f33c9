#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Orvex::Platform::Foundation
{

// Overwrites `size` bytes with 0 through stores the compiler may not remove, also
// when the memory is freed right after. Null or empty does nothing.
void SecureErase(void* data, std::size_t size) noexcept;

inline void SecureErase(std::span<std::uint8_t> bytes) noexcept
{
    SecureErase(bytes.data(), bytes.size());
}

inline void SecureErase(std::span<std::byte> bytes) noexcept
{
    SecureErase(bytes.data(), bytes.size());
}

} // namespace Orvex::Platform::Foundation
