#pragma once

#include "foundation/json/Json.h"
#include "foundation/network/HttpClient.h"
#include "foundation/network/WebSocketClient.h"
#include "runtime/integrations/IntegrationTypes.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// How chat providers, the chat sender, moderation and live metrics talk to the broadcast
// platforms: one JSON-over-HTTPS request with fixed limits, the reading of a platform's
// answer as a status, case-insensitive JSON accessors, scope matching, Twitch login
// normalization and the chat WebSocket a source keeps open between refreshes. Nothing
// here holds session state or takes a session lock; every call blocks its thread.
namespace Orvex::Native::Integrations
{

inline constexpr std::uint64_t kChatHttpResponseLimitBytes = 4194304;
inline constexpr std::size_t kChatJsonParseLimitBytes = 2097152;
inline constexpr std::uint32_t kChatWebSocketConnectTimeoutMs = 15000;
inline constexpr std::uint32_t kChatWebSocketReceiveWaitMs = 100;
inline constexpr std::uint64_t kChatWebSocketFrameLimitBytes = 4194304;

// Both reset at the start of every request: a failed request leaves status 0 and no body.
struct PlatformChatHttpResponse
{
    std::int32_t status = 0;
    // UTF-8, after content decoding. Callers handling tokens wipe it when done.
    std::string body;
};

// Sends `method` ("GET", "POST" or "DELETE", exactly) to an "https://" `url`, with the
// bearer token and the JSON body when they are not empty. Success means only that an
// answer arrived; its status is the caller's to judge (ChatProviderResponseStatus).
IntegrationStatus HttpJsonRequest(const wchar_t* method, std::wstring_view url, std::wstring_view bearerToken,
                                  std::string_view body, PlatformChatHttpResponse& response,
                                  std::span<const Platform::Network::HttpHeader> headers, std::uint32_t timeoutMs);

// Success for 2xx; otherwise a failure with the provider's own error text, or
// "Chat request failed (HTTP <status>)." when it gives none.
IntegrationStatus ChatProviderResponseStatus(const PlatformChatHttpResponse& response);

// True when `text` is JSON of at most 2 MiB whose root is an object.
bool ParseJsonObject(std::string_view text, Core::Security::JsonValue& value, std::wstring& error);

// Members are found without regard to ASCII case. A missing member, or one of another
// type, gives the empty text or the fallback.
std::wstring JsonStringValue(const Core::Security::JsonValue& object, std::string_view name);
// The member `name` of `object` (null when `object` is) matched without regard to ASCII
// case, or null.
const Core::Security::JsonValue* JsonMemberOf(const Core::Security::JsonValue* object, std::string_view name);
// A JSON string as wide text; empty for a missing value, another kind or bad UTF-8.
std::wstring JsonText(const Core::Security::JsonValue* value);
// A platform's numeric id: a non-empty run of at most `maximum` ASCII digits.
bool IsDigitId(std::wstring_view text, std::size_t maximum = 64);
// A Boolean, or an integer read as "not zero".
bool JsonBooleanValue(const Core::Security::JsonValue& object, std::string_view name, bool fallback);
// An integer; a number truncated toward zero; a string's leading "-"? digits.
std::int64_t JsonIntegerValue(const Core::Security::JsonValue& object, std::string_view name, std::int64_t fallback);

// The text as a JSON string literal in UTF-8, quotes included; a text that is not valid
// Unicode becomes the empty string.
std::string JsonQuoted(std::wstring_view text);

// Whether the scope list (separated by white space or commas, any letter case) holds
// `scope`; an empty scope never matches.
bool HasScope(std::wstring_view grantedScopes, std::wstring_view scope);

// Trimmed, lower-cased, without leading "@" and "#", and without every character other
// than a-z, 0-9 and "_".
std::wstring NormalizeTwitchLogin(std::wstring_view login);

// One chat WebSocket, held through a shared pointer by a source's runtime, its work items
// and results, and the chat sender. The reader connects and drains it; the sender may
// send from another thread at the same time (the platform client serialises).
class PlatformChatWebSocket
{
public:
    explicit PlatformChatWebSocket(std::shared_ptr<Platform::Network::PlatformWebSocketClient> client = {})
        : client(std::move(client))
    {
    }

    // Connects to a "wss://" endpoint, closing any earlier socket of the client.
    IntegrationStatus Connect(std::wstring_view url);
    // The text frames that arrived, oldest first, at most 32; waits at most 100 ms for a
    // first one. `closed` tells whether the socket has closed.
    IntegrationStatus ReceiveAvailable(std::vector<std::string>& frames, bool& closed);
    // Sends one text frame and waits for it to go out.
    IntegrationStatus SendUtf8(std::string_view text);

    // Integrations steady clock (nanoseconds) at the start of the last Connect; 0 when
    // never connected. Written only by Connect.
    std::int64_t connectAttemptTime = 0;
    std::shared_ptr<Platform::Network::PlatformWebSocketClient> client;
};

} // namespace Orvex::Native::Integrations
