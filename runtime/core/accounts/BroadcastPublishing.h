#pragma once

#include "runtime/core/accounts/DesktopOAuthRequests.h"

#include <cstdint>
#include <string>
#include <string_view>

// The platform rules broadcast details must meet before they reach a platform, and the
// checks of the scopes an account was granted. Pure functions over their arguments.
namespace Orvex::Native::Core::Security
{

// A UTC date-time text kept with broadcast accounts: ISO 8601 with a zone, or
// "YYYY-MM-DD HH:MM:SS" without one, read as UTC.
bool TryParseBroadcastAccountTimestamp(std::wstring_view text, std::int64_t& unixSeconds);

// X broadcasts are always public; Facebook and LinkedIn have no unlisted broadcasts and
// publish them publicly. Other platforms take the word as it is.
void FormatBroadcastPublishingPrivacy(DesktopOAuthFlow flow, std::wstring& privacyStatus);

// Fits title, description and the tag list (separated by commas, semicolons or line
// breaks) to the platform's lengths and characters. Never fails; a text holding a code
// point without a UTF-8 form becomes empty wherever the platform has a rule for it.
void FormatBroadcastPublishingText(DesktopOAuthFlow flow, std::wstring& title, std::wstring& description,
                                   std::wstring& tagsOrKeywords);

// A Twitch category id is empty (keep the current one) or up to 128 ASCII digits.
bool ValidateTwitchBroadcastDetails(std::wstring_view categoryId, std::wstring_view tagsOrKeywords,
                                    std::wstring& error);

// Whether the granted scopes (separated by white space or commas) hold every scope the
// platform needs to broadcast; letter case counts.
bool HasRequiredBroadcastAccountPermissions(DesktopOAuthFlow flow, std::wstring_view grantedScopes);

// The message that asks the user to reconnect an account that lacks permissions.
std::wstring BroadcastAccountPermissionsMessage(DesktopOAuthFlow flow);

} // namespace Orvex::Native::Core::Security
