#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The broadcast sign-in flows and the authorization request the system browser opens
// for each: endpoint, public client id, scopes, PKCE and the public callback page,
// plus the small building blocks of a sign-in (random base64url texts, the S256
// challenge, query value encoding).
namespace Orvex::Native::Core::Security
{

enum class DesktopOAuthFlow : std::uint32_t
{
    BroadcastYouTube = 2,
    BroadcastTwitch = 3,
    BroadcastRestream = 4,
    BroadcastX = 5,
    BroadcastKick = 6,
    BroadcastVimeo = 7,
    BroadcastFacebook = 8,
    BroadcastLinkedIn = 9,
    BroadcastInstagram = 10,
};

// Random bytes for a sign-in state and for a PKCE verifier.
inline constexpr std::size_t kDesktopOAuthStateBytes = 32;
inline constexpr std::size_t kDesktopOAuthVerifierBytes = 48;

// "broadcast-twitch", ...; empty outside the flows.
std::wstring_view DesktopOAuthFlowName(DesktopOAuthFlow flow) noexcept;
// "twitch", ...: the callback path segment and the broker's provider; empty outside.
std::wstring_view DesktopOAuthPlatformWord(DesktopOAuthFlow flow) noexcept;
// Space-separated scopes the flow asks for; empty outside the flows.
std::wstring_view DesktopOAuthRequiredScopes(DesktopOAuthFlow flow) noexcept;

// The public callback page registered with the platform; empty outside the flows or
// while the public web site is not configured.
std::wstring CallbackUri(DesktopOAuthFlow flow);

// The URL the system browser opens, or empty with `error` set.
std::wstring BuildDesktopOAuthAuthorizationUrl(DesktopOAuthFlow flow, const std::wstring& state,
                                               const std::wstring& codeChallenge, std::wstring& error);

// `byteCount` secure random bytes as base64url without padding.
bool CreateRandomBase64(std::size_t byteCount, std::wstring& text, std::wstring& error);

// RFC 7636 S256: base64url of the SHA-256 of the verifier's UTF-8 bytes.
bool CreatePkceChallenge(const std::wstring& verifier, std::wstring& challenge, std::wstring& error);

// Percent-encodes every UTF-8 byte outside A-Z a-z 0-9 "-._~" (upper-case digits).
std::wstring UrlEncode(std::wstring_view text);

} // namespace Orvex::Native::Core::Security
