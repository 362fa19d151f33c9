#pragma once

#include <cstdint>

namespace Orvex::Native::Graphics
{

// The 64-bit golden-ratio combination step: h XOR (v + 0x9e3779b97f4a7c15 + (h << 6) +
// (h >> 2)), modulo 2^64. Stable within a process; identities built from it are cache
// keys, never stored.
constexpr std::uint64_t HashCombine(std::uint64_t h, std::uint64_t v) noexcept
{
    return h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

// The 64-bit FNV-1a offset basis, the start value of such identities.
inline constexpr std::uint64_t kHashCombineBasis = 0xcbf29ce484222325ULL;

} // namespace Orvex::Native::Graphics
