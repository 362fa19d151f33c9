#pragma once

#include "foundation/json/Json.h"
#include "runtime/core/accounts/DesktopOAuthRequests.h"
#include "runtime/core/accounts/LoopbackBrowserCallback.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The desktop side of the sign-in broker, the system's own web service that redeems
// authorization codes, refreshes grants and calls the platforms' APIs on behalf of an
// account. The client runs the interactive sign-in of one flow on this machine
// (loopback listener, PKCE secrets, authorization URL, system browser, callback), then
// hands the code to the broker; it also refreshes grants, runs platform operations and
// turns broker failure answers into a failure kind and a user message. It parses no
// success answer: callers read the JSON text it hands back.
namespace Orvex::Native::Core::Security
{

enum class BroadcastAccountFailureKind : std::uint32_t
{
    None = 0,
    // The grant is missing, expired, revoked or short of scopes: connect again.
    ReconnectRequired = 1,
    // The broker or platform refused this request; retrying it will not help.
    Rejected = 2,
    // The broker could not be reached or is overloaded; a later retry may work.
    Unavailable = 3,
};

struct DesktopOAuthBrokerRuntimeConfig
{
    // The broker's origin followed by "/api"; empty while no broker is configured.
    std::wstring apiBaseUrl;
};

// The configured broker origin + "/api" (empty when no origin is configured).
DesktopOAuthBrokerRuntimeConfig ResolveDesktopOAuthBrokerRuntimeConfig();

class DesktopOAuthBrokerClient
{
public:
    explicit DesktopOAuthBrokerClient(DesktopOAuthBrokerRuntimeConfig config);

    // The interactive sign-in. Blocks for the browser round trip (up to 900 s) and the
    // broker exchange; only the cancel check ends it early. On success `response` holds
    // the broker's token answer; on failure it is empty and `error` holds the message.
    bool Connect(DesktopOAuthFlow flow, std::string& response, std::wstring& error,
                 const DesktopOAuthCancelCheck& isCanceled) const;

    // Asks the broker for a new access token. The token is cleared.
    bool Refresh(DesktopOAuthFlow flow, std::wstring refreshToken, std::string& response, std::wstring& error,
                 BroadcastAccountFailureKind& kind) const;

    // Runs one platform operation through the broker for the flows Twitch to Instagram.
    // `request` is JSON text placed into the body as it is. Token and request are
    // cleared.
    bool ExecuteBroadcastAccountOperation(DesktopOAuthFlow flow, std::wstring_view operation,
                                          std::wstring accessToken, std::string request, std::string& response,
                                          std::wstring& error, BroadcastAccountFailureKind& kind) const;

private:
    DesktopOAuthBrokerRuntimeConfig config_;
};

// The user message for a failed sign-in completion answer: the platform's own message
// when the broker marks it as one, else a generic sentence.
std::wstring DesktopAccountFailureMessage(std::string_view answer);

// The member `name` of a parsed object (letter case ignored) as wide text; empty when
// absent, not a string or not UTF-8.
std::wstring ReadString(const JsonValue& object, std::string_view name);

// Overwrites the text of the string member `name` (letter case ignored) in a parsed
// answer, so that no copy of a token or key outlives the tree.
void WipeStringMember(const JsonValue& object, std::string_view name);

// "expires_in" of a token answer: an integer, a real number (truncated) or a text
// starting with a decimal integer; 3600 otherwise; values below 1 give 0.
std::int64_t ReadExpiresInSeconds(const JsonValue* value);

// Opens the authorization URL of a sign-in; the system's default browser unless
// replaced. Answers whether the browser could be asked to open it.
using SignInBrowserOpener = std::function<bool(std::wstring_view url)>;

// Replaces the browser for the whole process (tests drive the sign-in through a
// browser of their own); an empty opener restores the system browser.
void SetSignInBrowserOpenerOverride(SignInBrowserOpener opener);

} // namespace Orvex::Native::Core::Security
