#pragma once

#include "runtime/integrations/IntegrationTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

// Field-level text of the integrations store file and the context rule of
// application data.
namespace Orvex::Native::Integrations
{

// One field of a store line: backslash, TAB, LF and CR become "\\", "\t", "\n" and
// "\r"; every other character stays.
std::wstring EscapeField(std::wstring_view text);

// A strict number field: 1 to 10 ASCII digits and at most 4,294,967,295. On failure
// `value` is unchanged.
bool TryReadStoreNumber(std::wstring_view text, std::uint32_t& value) noexcept;

// Whether a chat source or message of `platform`, `providerAccountId` and
// `collectionId` belongs to the application data that `config` describes; a config
// without a collection matches nothing.
bool ApplicationContextMatches(const ApplicationDataConfig& config, std::uint32_t platform,
                               const std::wstring& providerAccountId, const std::wstring& collectionId);

} // namespace Orvex::Native::Integrations
