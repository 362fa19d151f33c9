#pragma once

// Which sources receive a network stream: the network input types under their own
// provider keys, and the network playback kinds under the keys of their table rows.

#include <cstdint>
#include <string_view>

namespace Orvex::Native::Runtime::Lifecycle
{

// Exact, case-sensitive comparisons of the type value and the provider key.
bool IsNetworkSourceProvider(std::uint32_t sourceType, std::wstring_view providerKey) noexcept;

} // namespace Orvex::Native::Runtime::Lifecycle
