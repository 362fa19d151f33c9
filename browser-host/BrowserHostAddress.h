#pragma once

#include <string>
#include <string_view>

namespace Orvex::BrowserHost
{

inline constexpr std::size_t kMaxTypedAddressCharacters = 16384;

// The address a tab takes in or reports: web addresses (http, https) without their
// user name and password, "about:blank" as it is, and empty for everything else (other
// schemes, script addresses, text that is no address).
std::wstring CleanUrl(std::wstring_view url);

// A typed address: empty text is "about:blank", an overlong one is refused (empty),
// anything else is cleaned.
std::wstring Address(std::wstring_view text);

} // namespace Orvex::BrowserHost
