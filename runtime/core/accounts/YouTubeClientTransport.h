#pragma once

#include "runtime/core/accounts/YouTubeOAuthClient.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What every call of the YouTube client shares: the JSON request sender, the Data API
// paths, the mapping of failures to user messages, token parsing and the request
// diagnostics. Internal to the client's sources.
namespace Orvex::Native::Core::Security::YouTube
{

inline constexpr std::wstring_view kJsonContentType = L"application/json; charset=utf-8";
inline constexpr std::size_t kMaxJsonBytes = 2097152;

// A response text that is wiped on every exit of the operation holding it.
struct WipedResponse
{
    std::string text;
    WipedResponse() = default;
    WipedResponse(const WipedResponse&) = delete;
    WipedResponse& operator=(const WipedResponse&) = delete;
    ~WipedResponse();
};

// Parses an answer that must be a JSON object (up to 2,097,152 bytes).
bool ParseJsonObject(std::string_view body, JsonValue& document);

// Sends one request with "GET", "POST", "PUT" or "DELETE". True when an HTTP answer
// arrived, whatever its status; an error status's body has every copy of the access
// token replaced by "[redacted]". False with a user message in `error` otherwise.
bool SendJsonRequest(std::wstring_view method, std::wstring_view url, std::string_view body,
                     std::wstring_view accessToken, std::string& responseBody, std::uint32_t& httpStatus,
                     std::wstring& error, std::wstring_view contentType, std::uint32_t timeoutMs,
                     const DesktopOAuthCancelCheck& isCanceled);

// The configured Data API base followed by `path` ("/channels?...").
std::wstring ApiPath(std::wstring_view path);

// Stores the user message for a failure text: technical texts become a generic
// sentence, time-outs a sentence of their own, anything else stays as it is.
void Fail(std::wstring_view message, std::wstring& error);

// The message the service put into an error answer, else `fallback`.
std::wstring SafeServiceError(std::string_view body, std::wstring_view fallback);

// Reads the broker's token answer; false with a message when it is not a JSON object.
bool ParseTokenResponse(std::string_view body, YouTubeOAuthTokenResponse& token, std::wstring& error);

// Whether the space-separated `granted` scopes hold `required`, ignoring ASCII case.
bool ContainsScope(std::wstring_view granted, std::wstring_view required);

// Diagnostics on standard error: on when ORVEX_BROADCAST_DIAGNOSTICS is exactly "1",
// read once per process. Labels only; never a URL, token, body or server text.
bool BroadcastDiagnosticsEnabled();
bool BroadcastDiagnosticsValueEnables(std::wstring_view value);
std::string_view BroadcastDiagnosticEndpoint(std::wstring_view url);
// The first "error.errors[].reason" of an error answer; empty when there is none.
std::string ServerErrorReason(std::string_view body);
// The reason when it is one of the platform's known reasons, else "unclassified".
std::string_view BroadcastDiagnosticReason(std::string_view reason);
std::string_view BroadcastDiagnosticState(std::wstring_view state);

// The broadcasts of a list answer, skipping items without an id, in list order.
bool ParseBroadcastList(std::string_view body, std::vector<YouTubeBroadcastSummary>& broadcasts, std::wstring& error);

// Fills a fresh summary from a broadcast resource; false when it has no id.
bool MapBroadcastSummary(const JsonValue& broadcast, YouTubeBroadcastSummary& summary);

// Loads a video the platform may still be creating, retrying "not found" answers every
// 500 ms until `waitBudgetMs` is spent (one attempt when it is 0).
bool LoadVideoResource(std::wstring_view accessToken, std::wstring_view videoId, JsonValue& video,
                       std::wstring& categoryId, std::wstring& error, std::int64_t waitBudgetMs);

// Non-empty strings of an array member joined with ", ".
std::wstring JoinJsonStringArray(const JsonValue& object, std::string_view name);
bool ReadJsonBool(const JsonValue& object, std::string_view name, bool fallback);
std::wstring ReadNestedJsonString(const JsonValue& object, std::string_view outer, std::string_view inner);

// "public", "unlisted" or "private"; anything else is "private".
std::wstring NormalizePrivacyStatus(std::wstring_view privacy);

// Adds one typed tag to `tags`: trimmed, dropped when empty or already present
// ignoring case.
void ParseTags(std::wstring_view tag, std::vector<std::wstring>& tags);

} // namespace Orvex::Native::Core::Security::YouTube
