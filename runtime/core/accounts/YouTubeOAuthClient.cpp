/*
 * Signs a YouTube account in, refreshes its access token and looks up its channel, and supplies
 * the request, error and diagnostic helpers these operations share. Connect and RefreshAccessToken
 * get the broker's answer into a WipedResponse, parse it with ParseTokenResponse and then check
 * tokens and scopes. Connect ends with GetChannelIdentity, which calls the Data API through
 * SendJsonRequest. Failures travel as a false result plus a message in `error`, much of it
 * filtered by Fail. No state is kept between calls apart from the client's configuration and the
 * diagnostics switch, which is read once.
 */
#include "runtime/core/accounts/YouTubeOAuthClient.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/network/HttpClient.h"
#include "foundation/platform/EnvironmentFacts.h"
#include "foundation/platform/ProcessIdentity.h"
#include "foundation/security/EncodingHelpers.h"
#include "foundation/text/Ascii.h"
#include "runtime/core/accounts/BroadcastServicesConfig.h"
#include "runtime/core/accounts/YouTubeClientTransport.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <utility>

namespace Orvex::Native::Core::Security
{
namespace YouTube
{
namespace
{

namespace Network = Platform::Network;

// kNotConfigured and kReconnect reach the user through Fail, so their wording must stay free of
// the markers below. With a word such as "token" in them, Fail would store kGeneric instead.
constexpr std::wstring_view kGeneric = L"YouTube account authentication could not complete.";
constexpr std::wstring_view kNotConfigured = L"YouTube account sign-in is not configured.";
constexpr std::wstring_view kReconnect = L"YouTube account needs to be reconnected.";
// One minute. GetChannelIdentity passes no cancel check, so this limit is what bounds its wait.
constexpr std::uint32_t kChannelTimeoutMs = 60000;

// Texts holding one of these (after lower-casing) describe the machinery, not the
// user's problem.
constexpr std::array<std::wstring_view, 13> kTechnicalMarkers{
    L":\\",      L"\\\\",     L"://",     L"api url", L"body",
    L"callback", L"endpoint", L"native",  L"path",    L"response status",
    L"socket",   L"token",    L"winsock",
};

// The match is exact, including case. The count must equal the number of entries: a larger one
// would leave empty views at the end, and an empty reason would then match one of them instead of
// becoming "unclassified".
constexpr std::array<std::string_view, 17> kKnownReasons{
    "forbidden",
    "forbiddenEmbedSetting",
    "forbiddenLicenseSetting",
    "forbiddenPrivacySetting",
    "insufficientPermissions",
    "quotaExceeded",
    "dailyLimitExceeded",
    "rateLimitExceeded",
    "userRateLimitExceeded",
    "liveStreamingNotEnabled",
    "invalidTransition",
    "redundantTransition",
    "errorStreamInactive",
    "invalidVideoMetadata",
    "videoNotFound",
    "authError",
    "backendError",
};

// States that may be printed as they are. BroadcastDiagnosticState compares them character by
// character with wide text, which works because the names are plain ASCII.
constexpr std::array<std::string_view, 15> kKnownStates{
    "ok",      "bad",     "live",    "good",     "ready",    "error",        "active",       "noData",
    "created", "testing", "revoked", "complete", "inactive", "testStarting", "liveStarting",
};

// Maps the method name, in upper case, to the number the HTTP layer takes. Zero stands for an
// unknown name, so "get" yields 0 and SendJsonRequest refuses it; this relies on no HttpMethod
// value used here being 0.
std::uint32_t MethodNumber(std::wstring_view method) noexcept
{
    if (method == L"GET")
    {
        return static_cast<std::uint32_t>(Network::HttpMethod::Get);
    }
    if (method == L"POST")
    {
        return static_cast<std::uint32_t>(Network::HttpMethod::Post);
    }
    if (method == L"PUT")
    {
        return static_cast<std::uint32_t>(Network::HttpMethod::Put);
    }
    if (method == L"DELETE")
    {
        return static_cast<std::uint32_t>(Network::HttpMethod::Delete);
    }
    return 0;
}

// The results pass through Fail, so a new text must avoid the technical markers to reach the user
// unchanged. Codes without a case of their own share the general sentence.
std::wstring_view TransportMessage(Network::HttpResultCode code) noexcept
{
    switch (code)
    {
    case Network::HttpResultCode::InvalidUrl:
        return L"YouTube request URL is invalid.";
    case Network::HttpResultCode::SchemeNotAllowed:
        return L"YouTube requests require a secure connection.";
    case Network::HttpResultCode::ConnectionFailed:
        return L"YouTube service could not be reached.";
    case Network::HttpResultCode::ResponseTooLarge:
        return L"YouTube response is too large.";
    default:
        return L"YouTube request could not be completed.";
    }
}

// Works on the UTF-8 form of the token because the body is UTF-8, and wipes that extra copy at the
// end. For the token "abc", the body "x abc y abc" becomes "x [redacted] y [redacted]".
void RedactToken(std::string& body, std::wstring_view accessToken)
{
    std::string token = WideToUtf8(accessToken);
    // An empty search text is found at every position, so without this check the loop would keep
    // inserting the marker without end.
    if (!token.empty())
    {
        constexpr std::string_view kRedacted = "[redacted]";
        for (std::size_t at = body.find(token); at != std::string::npos; at = body.find(token, at))
        {
            body.replace(at, token.size(), kRedacted);
            // Continues behind the marker. A token that is itself part of "[redacted]", such as
            // "red", would otherwise be found again inside each replacement and the loop would not
            // finish.
            at += kRedacted.size();
        }
    }
    SecureClear(token);
}

// Wipes both secrets before the assignment, since assigning an empty value alone does not
// overwrite the old characters in memory. The lifetime goes back to its default of 3600 seconds.
void ResetToken(YouTubeOAuthTokenResponse& token)
{
    SecureClear(token.accessToken);
    SecureClear(token.refreshToken);
    token = YouTubeOAuthTokenResponse{};
}

std::wstring EnglishText(std::wstring_view key)
{
    return Localization::Text(L"en-US", key);
}

} // namespace

// Runs before the string's own destructor, so the text is cleared while its memory still belongs
// to it.
WipedResponse::~WipedResponse()
{
    SecureClear(text);
}

// Valid JSON of another kind, such as "[1]", parses but still gives false. The parser's own error
// text is dropped; callers choose the message.
bool ParseJsonObject(std::string_view body, JsonValue& document)
{
    std::wstring parseError;
    return ParseJson(body, document, parseError, kMaxJsonBytes) && document.ObjectValue() != nullptr;
}

// On false, `responseBody` and `httpStatus` keep what the caller put there, so callers should
// start with a known status. On true, the caller still has to judge the status: a 404 is a true
// result here.
bool SendJsonRequest(std::wstring_view method, std::wstring_view url, std::string_view body,
                     std::wstring_view accessToken, std::string& responseBody, std::uint32_t& httpStatus,
                     std::wstring& error, std::wstring_view contentType, std::uint32_t timeoutMs,
                     const DesktopOAuthCancelCheck& isCanceled)
{
    const std::uint32_t methodNumber = MethodNumber(method);
    if (methodNumber == 0)
    {
        Fail(L"YouTube request method is invalid.", error);
        return false;
    }
    Network::HttpRequest request;
    request.method = methodNumber;
    request.url = url;
    request.body = body;
    request.contentType = contentType;
    request.bearerToken = accessToken;
    request.timeoutMilliseconds = timeoutMs;
    request.maxResponseBytes = kMaxJsonBytes;
    request.allowLoopbackHttp = true;
    // A redirect comes back as its 3xx status instead of being followed. GetChannelIdentity treats
    // such an answer as a failure because it lies outside 200 to 299.
    request.followRedirects = false;
    // Copied only when it holds a function; an empty cancel check leaves the request's own default
    // in place.
    if (isCanceled)
    {
        request.isCancelled = isCanceled;
    }

    const bool diagnostics = BroadcastDiagnosticsEnabled();
    // The label is looked up only for diagnostics, so the configuration is not read for it
    // otherwise.
    const std::string_view label = diagnostics ? BroadcastDiagnosticEndpoint(url) : std::string_view{};
    const auto started = std::chrono::steady_clock::now();
    if (diagnostics)
    {
        std::fprintf(stderr, "[broadcast-request] begin unix_ms=%llu operation=%s method=%u timeout_ms=%u\n",
                     static_cast<unsigned long long>(Platform::Foundation::UnixMillisecondsNow()),
                     std::string(label).c_str(), methodNumber, timeoutMs);
    }

    Network::HttpResponse response;
    const Network::HttpResult result = Network::SendHttpRequest(request, response);

    if (diagnostics)
    {
        // Counts nanoseconds and divides by 1,000,000, dropping the fraction: 2,900,000 ns is
        // printed as 2 ms.
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started).count() /
            1000000;
        std::fprintf(stderr,
                     "[broadcast-request] end operation=%s elapsed_ms=%lld http=%u error=%u native=%u bytes=%zu\n",
                     std::string(label).c_str(), static_cast<long long>(elapsed), response.statusCode,
                     static_cast<unsigned>(result.code), result.nativeCode, response.body.size());
        // Must come before the body is moved out below. The server's reason is printed only as an
        // entry of the fixed list or as "unclassified", so no server text reaches the log.
        if (response.statusCode >= 400)
        {
            std::fprintf(stderr, "[broadcast-request] rejection operation=%s reason=%s\n", std::string(label).c_str(),
                         std::string(BroadcastDiagnosticReason(ServerErrorReason(response.body))).c_str());
        }
    }

    if (result.code != Network::HttpResultCode::Success)
    {
        Fail(TransportMessage(result.code), error);
        return false;
    }
    httpStatus = response.statusCode;
    responseBody = std::move(response.body);
    // Error bodies may end up in user messages through SafeServiceError, so the token is taken out
    // before the caller sees them. Bodies with a lower status are passed on unchanged.
    if (httpStatus >= 400)
    {
        RedactToken(responseBody, accessToken);
    }
    return true;
}

// Joins the two texts as they are: no slash is added and nothing is escaped, so `path` brings its
// own leading slash and a finished query.
std::wstring ApiPath(std::wstring_view path)
{
    return CurrentBroadcastServicesConfig().youTubeApiBase + std::wstring(path);
}

// The time-out test comes before the marker test, so "Socket timed out" gives the time-out
// sentence although "socket" is a marker. "Socket closed" gives kGeneric, and "No channel found"
// stays as it is.
void Fail(std::wstring_view message, std::wstring& error)
{
    if (message.empty())
    {
        error = kGeneric;
        return;
    }
    const std::wstring lowered = Text::AsciiLowered(message);
    if (lowered.find(L"timed out") != std::wstring::npos)
    {
        error = L"YouTube sign-in timed out. Try again.";
        return;
    }
    bool technical = false;
    for (std::wstring_view marker : kTechnicalMarkers)
    {
        technical = technical || lowered.find(marker) != std::wstring::npos;
    }
    error = technical ? std::wstring(kGeneric) : std::wstring(message);
}

// Tries a top-level "message" first, then "error" as a plain text, then the "message" and
// "error_description" inside an "error" object. The body {"error":{"message":"Quota used up"}}
// gives "Quota used up". The text is returned without passing through Fail.
std::wstring SafeServiceError(std::string_view body, std::wstring_view fallback)
{
    JsonValue document;
    std::wstring text;
    if (ParseJsonObject(body, document))
    {
        text = ReadString(document, "message");
        const JsonValue* errorMember = document.FindInsensitive("error");
        if (text.empty() && JsonString(errorMember) != nullptr)
        {
            text = ReadString(document, "error");
        }
        else if (text.empty() && JsonObjectValue(errorMember) != nullptr)
        {
            text = ReadString(*errorMember, "message");
            if (text.empty())
            {
                text = ReadString(*errorMember, "error_description");
            }
        }
    }
    return text.empty() ? std::wstring(fallback) : text;
}

// An unreadable body leaves `token` untouched, so callers reset it beforehand. Empty tokens are
// not an error here; Connect and RefreshAccessToken check for those themselves.
bool ParseTokenResponse(std::string_view body, YouTubeOAuthTokenResponse& token, std::wstring& error)
{
    JsonValue document;
    if (!ParseJsonObject(body, document))
    {
        error = L"YouTube returned an unreadable authentication response.";
        return false;
    }
    ResetToken(token);
    token.accessToken = ReadString(document, "access_token");
    token.refreshToken = ReadString(document, "refresh_token");
    token.scope = ReadString(document, "scope");
    token.expiresInSeconds = ReadExpiresInSeconds(document.FindInsensitive("expires_in"));
    // The parsed document holds its own copies of both tokens, apart from the body that the caller
    // wipes.
    WipeStringMember(document, "access_token");
    WipeStringMember(document, "refresh_token");
    return true;
}

// Compares whole entries, so "a.readonly" does not satisfy "a". With granted "x y" and required
// "y", the first pass compares "x", the next skips the space and matches "y". An empty requirement
// is always met.
bool ContainsScope(std::wstring_view granted, std::wstring_view required)
{
    if (required.empty())
    {
        return true;
    }
    std::size_t at = 0;
    while (at < granted.size())
    {
        while (at < granted.size() && Text::IsAsciiSpace(granted[at]))
        {
            ++at;
        }
        // The last entry has no space after it; find then returns npos and min turns that into the
        // end of the text.
        const std::size_t end = std::min(granted.find(L' ', at), granted.size());
        if (end > at && Text::EqualsIgnoringAsciiCase(granted.substr(at, end - at), required))
        {
            return true;
        }
        at = end;
    }
    return false;
}

bool BroadcastDiagnosticsValueEnables(std::wstring_view value)
{
    return value == L"1";
}

bool BroadcastDiagnosticsEnabled()
{
    // A static local is initialized once, even when several threads arrive together. A change of
    // the variable later in the process has no effect, and a missing variable counts as off.
    static const bool enabled = BroadcastDiagnosticsValueEnables(
        Platform::Foundation::ReadEnvironmentVariable(L"ORVEX_BROADCAST_DIAGNOSTICS").value_or(std::wstring{}));
    return enabled;
}

// Reduces a URL to a fixed label so that ids and queries stay out of the log: the base followed by
// "/videos?id=7" gives "video". The prefixes include the "?", so "/liveBroadcasts?" cannot catch
// the bind or transition routes, and a route without a query is "other".
std::string_view BroadcastDiagnosticEndpoint(std::wstring_view url)
{
    const std::wstring base = CurrentBroadcastServicesConfig().youTubeApiBase;
    if (base.empty() || !url.starts_with(base))
    {
        return "other";
    }
    const std::wstring_view rest = url.substr(base.size());
    constexpr std::array<std::pair<std::wstring_view, std::string_view>, 6> kRoutes{{
        {L"/liveBroadcasts/transition?", "transition"},
        {L"/liveBroadcasts/bind?", "bind"},
        {L"/liveBroadcasts?", "broadcast"},
        {L"/liveStreams?", "stream"},
        {L"/channels?", "channel"},
        {L"/videos?", "video"},
    }};
    for (const auto& [prefix, label] : kRoutes)
    {
        if (rest.starts_with(prefix))
        {
            return label;
        }
    }
    return "other";
}

std::string ServerErrorReason(std::string_view body)
{
    JsonValue document;
    if (!ParseJsonObject(body, document))
    {
        return {};
    }
    const JsonValue::Array* errors = JsonArrayValue(JsonFind(document.FindInsensitive("error"), "errors"));
    if (errors == nullptr || errors->empty())
    {
        return {};
    }
    const std::string* reason = JsonString(JsonFind(&errors->front(), "reason"));
    return reason != nullptr ? *reason : std::string{};
}

// Returns the list's own entry rather than the argument, so the view stays valid after a temporary
// reason is gone.
std::string_view BroadcastDiagnosticReason(std::string_view reason)
{
    for (std::string_view known : kKnownReasons)
    {
        if (reason == known)
        {
            return known;
        }
    }
    return "unclassified";
}

std::string_view BroadcastDiagnosticState(std::wstring_view state)
{
    for (std::string_view known : kKnownStates)
    {
        // The sizes must be compared first, because std::equal takes no end for the second range
        // and would read past a shorter known name.
        if (state.size() == known.size() && std::equal(state.begin(), state.end(), known.begin()))
        {
            return known;
        }
    }
    return "unknown";
}

} // namespace YouTube

// An empty base is passed on as it is; Connect and RefreshAccessToken then refuse with
// kNotConfigured. GetChannelIdentity does not need the broker and ignores it.
YouTubeOAuthRuntimeConfig ResolveYouTubeOAuthRuntimeConfig()
{
    return YouTubeOAuthRuntimeConfig{ResolveDesktopOAuthBrokerRuntimeConfig().apiBaseUrl};
}

YouTubeOAuthClient::YouTubeOAuthClient(YouTubeOAuthRuntimeConfig config) : config_(std::move(config)) {}

// Each step returns at the first failure, and `result` may then be partly filled, so it counts
// only after a true return.
bool YouTubeOAuthClient::Connect(YouTubeOAuthConnectResult& result, std::wstring& error,
                                 const DesktopOAuthCancelCheck& isCanceled) const
{
    // Wipes tokens from an earlier use of the same result before the plain assignment drops them.
    YouTube::ResetToken(result.token);
    result = YouTubeOAuthConnectResult{};
    if (config_.brokerApiBaseUrl.empty())
    {
        YouTube::Fail(YouTube::kNotConfigured, error);
        return false;
    }
    YouTube::WipedResponse answer;
    const DesktopOAuthBrokerClient broker(DesktopOAuthBrokerRuntimeConfig{config_.brokerApiBaseUrl});
    if (!broker.Connect(DesktopOAuthFlow::BroadcastYouTube, answer.text, error, isCanceled))
    {
        return false;
    }
    if (!YouTube::ParseTokenResponse(answer.text, result.token, error))
    {
        return false;
    }
    if (result.token.accessToken.empty())
    {
        YouTube::Fail(L"YouTube sign-in returned no access token.", error);
        return false;
    }
    // The refresh token is required here because RefreshAccessToken cannot renew the access token
    // without one and reports ReconnectRequired.
    if (result.token.refreshToken.empty())
    {
        YouTube::Fail(L"YouTube sign-in returned no refresh token. Try connecting again.", error);
        return false;
    }
    const std::wstring_view required = DesktopOAuthRequiredScopes(DesktopOAuthFlow::BroadcastYouTube);
    // OAuth lets a server leave the scope out when it granted what was asked, so a missing scope
    // is filled with the required one.
    if (result.token.scope.empty())
    {
        result.token.scope = required;
    }
    if (!YouTube::ContainsScope(result.token.scope, required))
    {
        YouTube::Fail(L"YouTube sign-in did not grant the required permission.", error);
        return false;
    }
    return GetChannelIdentity(result.token.accessToken, result.channel, error);
}

// Unlike Connect, a true return may leave `token.refreshToken` empty when the answer carries none,
// so a caller must not replace its stored refresh token without checking. The by-value
// `refreshToken` is wiped here or moved on to the broker client.
bool YouTubeOAuthClient::RefreshAccessToken(std::wstring refreshToken, YouTubeOAuthTokenResponse& token,
                                            std::wstring& error, BroadcastAccountFailureKind& kind) const
{
    YouTube::ResetToken(token);
    // Set first so that the early returns below carry it; a path that needs the user to sign in
    // again overrides it.
    kind = BroadcastAccountFailureKind::Unavailable;
    if (config_.brokerApiBaseUrl.empty())
    {
        SecureClear(refreshToken);
        YouTube::Fail(YouTube::kNotConfigured, error);
        return false;
    }
    if (refreshToken.empty())
    {
        kind = BroadcastAccountFailureKind::ReconnectRequired;
        YouTube::Fail(YouTube::kReconnect, error);
        return false;
    }
    YouTube::WipedResponse answer;
    const DesktopOAuthBrokerClient broker(DesktopOAuthBrokerRuntimeConfig{config_.brokerApiBaseUrl});
    if (!broker.Refresh(DesktopOAuthFlow::BroadcastYouTube, std::move(refreshToken), answer.text, error, kind))
    {
        return false;
    }
    // Replaces whatever the broker call left in `kind`, so an unreadable answer or a missing
    // access token counts as Unavailable.
    kind = BroadcastAccountFailureKind::Unavailable;
    if (!YouTube::ParseTokenResponse(answer.text, token, error))
    {
        return false;
    }
    if (token.accessToken.empty())
    {
        error = YouTube::EnglishText(L"native.broadcastBroker.unavailable.YouTubeOAuthClient1");
        return false;
    }
    const std::wstring_view required = DesktopOAuthRequiredScopes(DesktopOAuthFlow::BroadcastYouTube);
    if (token.scope.empty())
    {
        token.scope = required;
    }
    if (!YouTube::ContainsScope(token.scope, required))
    {
        // Trying again would not add a missing permission, so this failure asks for a new sign-in.
        kind = BroadcastAccountFailureKind::ReconnectRequired;
        error = YouTube::EnglishText(L"native.broadcastBroker.reconnect.YouTubeOAuthClient1");
        return false;
    }
    kind = BroadcastAccountFailureKind::None;
    return true;
}

bool YouTubeOAuthClient::GetChannelIdentity(std::wstring accessToken, YouTubeChannelIdentity& channel,
                                            std::wstring& error, std::uint32_t* httpStatus) const
{
    channel = YouTubeChannelIdentity{};
    // Cleared before the first possible return, so 0 tells the caller that no HTTP answer arrived.
    if (httpStatus != nullptr)
    {
        *httpStatus = 0;
    }
    if (accessToken.empty())
    {
        YouTube::Fail(YouTube::kReconnect, error);
        return false;
    }
    YouTube::WipedResponse answer;
    std::uint32_t status = 0;
    const bool sent = YouTube::SendJsonRequest(
        L"GET", YouTube::ApiPath(L"/channels?part=id,snippet&mine=true&maxResults=1"), {}, accessToken, answer.text,
        status, error, YouTube::kJsonContentType, YouTube::kChannelTimeoutMs, {});
    // Wiped before the result is checked, so the copy is gone on the failure path as well.
    SecureClear(accessToken);
    if (!sent)
    {
        return false;
    }
    if (httpStatus != nullptr)
    {
        *httpStatus = status;
    }
    if (status < 200 || status > 299)
    {
        error = YouTube::SafeServiceError(answer.text, L"YouTube channel information could not be loaded. Try again.");
        return false;
    }
    JsonValue document;
    if (!YouTube::ParseJsonObject(answer.text, document))
    {
        error = L"YouTube returned an unreadable channel response.";
        return false;
    }
    const JsonValue::Array* items = JsonArrayValue(document.FindInsensitive("items"));
    if (items == nullptr || items->empty())
    {
        YouTube::Fail(L"No YouTube channel was returned for this account.", error);
        return false;
    }
    const JsonValue& item = items->front();
    const std::wstring id = ReadString(item, "id");
    if (id.empty())
    {
        YouTube::Fail(L"YouTube channel identity was missing.", error);
        return false;
    }
    channel.channelId = id;
    // The id stands in until a non-empty title is found, so a channel that is returned has
    // something to show.
    channel.title = id;
    if (const JsonValue* snippet = item.FindInsensitive("snippet"); JsonObjectValue(snippet) != nullptr)
    {
        if (std::wstring title = ReadString(*snippet, "title"); !title.empty())
        {
            channel.title = std::move(title);
        }
        if (std::wstring handle = ReadString(*snippet, "customUrl"); !handle.empty())
        {
            // Adds the "@" only when it is missing: "name" and "@name" both become "@name".
            channel.handle = handle.starts_with(L'@') ? std::move(handle) : L"@" + handle;
        }
    }
    return true;
}

} // namespace Orvex::Native::Core::Security
