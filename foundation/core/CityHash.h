#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Orvex::Native::Core
{

// CityHash64 (version 1.1) of the bytes: a fast, stable, non-cryptographic 64-bit hash
// whose values stay the same across runs and machines.
std::uint64_t CityHash64(const void* data, std::size_t length) noexcept;

// The text's hash as the renderer names contents by: CityHash64 of its UTF-32 code
// units, four little-endian bytes per character.
std::uint64_t TextHash64(std::u32string_view text) noexcept;
std::uint64_t TextHash64(std::wstring_view text) noexcept;

} // namespace Orvex::Native::Core
