#pragma once

#include "foundation/json/JsonWriter.h"
#include "foundation/security/EncodingHelpers.h"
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

// Wipes a text (the operation's copy of the access token) on every exit of its scope.
struct WipeOnExit
{
    std::wstring& text;
    explicit WipeOnExit(std::wstring& wiped) noexcept : text(wiped) {}
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;
    ~WipeOnExit() { SecureClear(text); }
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

// Builds a request body: one JSON object without white space, members in the order
// written. Texts go out as UTF-8 escaped with EscapeJsonString.
class JsonBodyWriter
{
public:
    JsonBodyWriter();
    JsonBodyWriter& Open(std::string_view name);
    JsonBodyWriter& Close();
    JsonBodyWriter& Text(std::string_view name, std::wstring_view value);
    // A text that is UTF-8 already, written as it is.
    JsonBodyWriter& Utf8(std::string_view name, std::string_view value);
    JsonBodyWriter& Bool(std::string_view name, bool value);
    JsonBodyWriter& Integer(std::string_view name, std::int64_t value);
    // A JSON value written as it is.
    JsonBodyWriter& Raw(std::string_view name, std::string_view json);
    JsonBodyWriter& TextArray(std::string_view name, const std::vector<std::wstring>& values);
    // The body with every open object closed.
    std::string Finish();

private:
    std::string body_;
    JsonWriter writer_{body_};
    std::size_t depth_ = 1;
};

// One broadcast resource of a write or transition answer; false with "YouTube returned
// an unreadable broadcast response." unless it is an object with an id.
bool ParseSingleBroadcast(std::string_view body, YouTubeBroadcastSummary& summary, std::wstring& error);

// The broadcast's current state; `timeoutMs` and `isCanceled` bound the request.
bool LoadBroadcastState(std::wstring_view accessToken, std::wstring_view broadcastId,
                        YouTubeBroadcastSummary& broadcast, std::wstring& error, std::uint32_t timeoutMs,
                        const DesktopOAuthCancelCheck& isCanceled);

// Requests the life-cycle `status` ("testing", "live" or "complete"); `broadcast` is
// the broadcast afterwards. A transition the platform calls redundant reads the state.
bool TransitionBroadcast(std::wstring_view accessToken, std::wstring_view broadcastId, std::wstring_view status,
                         YouTubeBroadcastSummary& broadcast, std::wstring& error, std::uint32_t timeoutMs,
                         const DesktopOAuthCancelCheck& isCanceled);

// Deletes a broadcast that an operation created and cannot complete; true when it is
// gone (404 included) or the id is empty.
bool DeleteUnusedLiveBroadcast(std::wstring_view accessToken, std::wstring_view broadcastId);

// Puts the live ads `adsSchedule` on the broadcast; a channel that cannot run ads gets
// "none" in `appliedSchedule` and no error.
bool ApplyLiveAds(std::wstring_view accessToken, std::wstring_view broadcastId, std::wstring_view adsSchedule,
                  std::wstring& appliedSchedule, std::wstring& error);

// Writes category, tags and audience of the broadcast's video, sending the members the
// client does not edit back with the video's current values. `categoryId` is the
// fallback when the metadata names none.
bool UpdateVideoMetadata(std::wstring_view accessToken, std::wstring_view videoId,
                         const YouTubeBroadcastMetadata& metadata, const JsonValue& video, std::wstring categoryId,
                         std::wstring& error);

// The liveBroadcasts body of an update of the existing resource `broadcast`.
std::string BuildUpdateBroadcastPayload(const JsonValue& broadcast, const YouTubeBroadcastMetadata& metadata);

// Adds a sentence to a warning, one space after what it holds.
void AppendWarning(std::wstring& warning, std::wstring_view text);

// Wipes the stream key of every stream resource in a parsed liveStreams answer (the
// answer itself or its items).
void WipeStreamKeys(const JsonValue& answer);

} // namespace Orvex::Native::Core::Security::YouTube
