/*
 * Finds the live chat id of a broadcast, then holds one streaming request open and publishes each
 * streamed object as a batch. Response bytes run through the decoder into a handler, which parses
 * the object, fills the shared result, publishes a copy and moves the read cursor only when the
 * batch is accepted. What the handler learns is kept in a StreamState, because the choice of
 * status text, retry time and token renewal is made only after the request has returned.
 */
#include "runtime/integrations/chat/youtube/YouTubeLiveChat.h"

#include "foundation/network/HttpClient.h"
#include "foundation/security/EncodingHelpers.h"
#include "foundation/text/WideClasses.h"
#include "runtime/core/accounts/BroadcastServicesConfig.h"
#include "runtime/integrations/DataSourceFetch.h"
#include "runtime/integrations/IntegrationsClock.h"
#include "runtime/integrations/chat/PlatformChatTransport.h"
#include "runtime/integrations/chat/youtube/YouTubeChatItems.h"
#include "runtime/integrations/chat/youtube/YouTubeChatStreamDecoder.h"

#include <array>
#include <limits>
#include <optional>
#include <utility>

namespace Orvex::Native::Integrations
{
namespace
{

using Core::Security::JsonValue;

constexpr std::uint32_t kLookupTimeoutMs = 15000;
// 24 hours in milliseconds, since the request is meant to stay open for the length of a broadcast.
constexpr std::uint32_t kStreamTimeoutMs = 86'400'000;
// An object with more items is refused whole and ends the stream; the request itself asks for 200
// at most.
constexpr std::size_t kMaximumItemsPerObject = 2000;
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

constexpr std::wstring_view kReconnectText = L"Reconnect YouTube account to read live chat.";
constexpr std::wstring_view kNotAvailableText = L"YouTube live chat is not available yet.";
constexpr std::wstring_view kInterruptedText = L"This chat connection was interrupted. Retrying.";
constexpr std::wstring_view kLimitedText =
    L"YouTube is temporarily limiting chat requests. Chat will retry automatically.";
constexpr std::wstring_view kEndedText =
    L"This YouTube chat has ended or is unavailable. Select another broadcast to reconnect.";

// The error reasons looked for in an error object's text, in this order.
constexpr std::array<std::string_view, 7> kErrorReasons = {
    "quotaExceeded",  "dailyLimitExceeded", "rateLimitExceeded", "liveChatEnded",
    "liveChatDisabled", "liveChatNotFound", "pageTokenInvalid",
};

void SetStatus(PlatformChatRefreshResult& result, std::wstring_view text, std::wstring_view key)
{
    result.statusMessage = std::wstring(text);
    result.statusKey = std::wstring(key);
}

// One broadcast lookup: success with the first non-empty live chat id, or with an
// empty id when the answer names none.
IntegrationStatus LookUpLiveChat(std::wstring_view query, std::wstring_view accessToken, std::wstring& liveChatId)
{
    // The query is appended as it stands, so callers must encode any value they put into it.
    const std::wstring url = Core::Security::CurrentBroadcastServicesConfig().youTubeApiBase +
                             L"/liveBroadcasts?part=snippet,status&" + std::wstring(query);
    PlatformChatHttpResponse response;
    IntegrationStatus sent = HttpJsonRequest(L"GET", url, accessToken, {}, response, {}, kLookupTimeoutMs);
    // Clears the response body on every way out, early returns included. It holds a reference, so
    // it must be declared after the response to be destroyed before it.
    struct Wipe
    {
        std::string& body;
        ~Wipe() { Core::Security::SecureClear(body); }
    } wipe{response.body};
    if (sent.Failed())
    {
        return sent;
    }
    const auto httpStatus = static_cast<std::uint32_t>(response.status);
    if (response.status < 200 || response.status > 299)
    {
        const bool refused = response.status == 401 || response.status == 403;
        IntegrationStatus failed = MakeLocalizedIntegrationStatus(
            IntegrationStatusCode::ServiceUnavailable,
            refused ? L"native.IntegrationsSession.ba4a7f1437ca" : L"native.77a60c2b1d8cce27");
        // The status makers keep no number; the refresh needs it to renew a refused token.
        failed.nativeCode = httpStatus;
        return failed;
    }
    JsonValue root;
    std::wstring error;
    if (!ParseJsonObject(response.body, root, error))
    {
        return IntegrationFailure(IntegrationStatusCode::InvalidData, error);
    }
    // A missing "items" array is a failure, but an empty one is a success with an empty id, which
    // lets the resolver go on to its next query.
    const JsonValue::Array* items = Core::Security::JsonArrayValue(root.FindInsensitive("items"));
    if (items == nullptr)
    {
        return IntegrationFailure(IntegrationStatusCode::InvalidData,
                                  L"YouTube did not return readable broadcast details.");
    }
    for (const JsonValue& item : *items)
    {
        // Elements that are not objects or have no snippet object are passed over, so one odd
        // entry does not hide a later usable id.
        const JsonValue* snippet = item.ObjectValue() != nullptr ? item.FindInsensitive("snippet") : nullptr;
        if (snippet != nullptr && snippet->ObjectValue() != nullptr)
        {
            std::wstring id = JsonStringValue(*snippet, "liveChatId");
            if (!id.empty())
            {
                liveChatId = std::move(id);
                return IntegrationOk({});
            }
        }
    }
    liveChatId.clear();
    return IntegrationOk({});
}

// What the object handler learned about the stream.
struct StreamState
{
    // Set even when the error object carries no readable code, so that an HTTP status of 200 alone
    // cannot make the end look clean.
    bool errorReceived = false;
    std::int64_t errorCode = 0;
    // Views a literal of kErrorReasons and not the streamed text, so it stays valid after the
    // decoder's buffer has changed.
    std::string_view errorReason;
    bool batchDelivered = false;
    // Kept apart from stream errors, because the handler also answers false here and the cause
    // would otherwise be lost.
    bool batchRefused = false;
    bool offline = false;
};

} // namespace

// Up to three lookups run, from the most specific to the least. A failed lookup ends the search at
// once, while a success with an empty id moves on to the next one; only when all of them stay
// empty is the answer NotFound.
IntegrationStatus ResolveYouTubeLiveChatId(const PlatformChatSourceConfig& config, std::wstring& liveChatId)
{
    liveChatId.clear();
    if (config.accessToken.empty())
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::ServiceUnavailable, L"native.55419ad75ad5e478");
    }
    if (!Core::Text::TrimWideSpace(config.broadcastId).empty())
    {
        IntegrationStatus found = LookUpLiveChat(L"id=" + UrlEncode(config.broadcastId), config.accessToken, liveChatId);
        if (found.Failed() || !liveChatId.empty())
        {
            return found;
        }
    }
    // A failure of the "active" query returns before "upcoming" is asked, so a refused token costs
    // one request here and its status reaches the caller.
    for (const std::wstring_view status : {L"active", L"upcoming"})
    {
        IntegrationStatus found =
            LookUpLiveChat(L"broadcastType=all&broadcastStatus=" + std::wstring(status) + L"&maxResults=50",
                           config.accessToken, liveChatId);
        if (found.Failed() || !liveChatId.empty())
        {
            return found;
        }
    }
    return MakeLocalizedIntegrationStatus(IntegrationStatusCode::NotFound, L"native.946864b789875e35");
}

PlatformChatRefreshResult RefreshYouTubeChatSource(const PlatformChatRefreshWorkItem& item,
                                                   const std::function<bool()>& shouldStop,
                                                   const std::function<bool(PlatformChatRefreshResult)>& publish)
{
    PlatformChatRefreshResult result;
    result.sourceId = item.sourceId;
    result.resolvedChatId = item.resolvedChatId;
    result.readCursor = item.readCursor;
    // This default of 5 seconds stands only when the token is blank or when a stop comes before
    // the first batch; the other paths set their own time.
    result.nextRefreshAt = IntegrationsUnixSeconds() + 5;

    if (Core::Text::TrimWideSpace(item.config.accessToken).empty())
    {
        result.authenticationExpired = true;
        SetStatus(result, kReconnectText, L"native.IntegrationsSession.30e04098fc2b");
        return result;
    }
    // An id already known skips the lookups. A new one travels back in the result, along with the
    // read cursor.
    if (result.resolvedChatId.empty())
    {
        std::wstring liveChatId;
        const IntegrationStatus found = ResolveYouTubeLiveChatId(item.config, liveChatId);
        if (found.Failed())
        {
            // The lookup carries the HTTP status of a refused request, so a rejected
            // token is renewed on this path too.
            result.authenticationExpired = found.nativeCode == 401;
            if (found.message.empty())
            {
                SetStatus(result, kNotAvailableText, L"native.IntegrationsSession.dae0de1db13a");
            }
            else
            {
                SetStatus(result, found.message, found.localizationKey);
            }
            result.nextRefreshAt = IntegrationsUnixSeconds() + 10;
            return result;
        }
        result.resolvedChatId = std::move(liveChatId);
    }
    if (result.resolvedChatId.empty())
    {
        SetStatus(result, kNotAvailableText, L"native.IntegrationsSession.8cad5354c5a4");
        result.nextRefreshAt = IntegrationsUnixSeconds() + 10;
        return result;
    }

    const Core::Security::BroadcastServicesConfig& services = Core::Security::CurrentBroadcastServicesConfig();
    const YouTubeCustomEmojiImages emoji(services.youTubeEmojiImageBase, services.youTubeCustomEmojiImageIds);
    std::wstring url = services.youTubeLiveChatStreamBase +
                       L"/youtube/v3/liveChat/messages/stream?part=id,snippet,authorDetails&maxResults=200"
                       L"&profileImageSize=88&liveChatId=" +
                       UrlEncode(result.resolvedChatId);
    // Resumes from the last accepted batch; without a cursor the parameter is left out and not
    // sent empty.
    if (!result.readCursor.empty())
    {
        url += L"&pageToken=" + UrlEncode(result.readCursor);
    }

    StreamState stream;
    // Runs once for each complete object, and false stops the decoding. It captures locals by
    // reference, so the decoder and the request callbacks must not outlive this call.
    const auto handleObject = [&](std::string_view text)
    {
        if (shouldStop())
        {
            return false;
        }
        JsonValue root;
        std::wstring error;
        if (!ParseJsonObject(text, root, error))
        {
            return false;
        }
        if (const JsonValue* errorObject = root.FindInsensitive("error"); errorObject != nullptr)
        {
            stream.errorReceived = true;
            // A code of 0 means none was readable; the HTTP status is used in its place after the
            // request.
            stream.errorCode = errorObject->ObjectValue() != nullptr ? JsonIntegerValue(*errorObject, "code", 0) : 0;
            // The raw text of the whole object is searched, so the reason is found wherever it is
            // nested. The first table entry found wins: a text with both "rateLimitExceeded" and
            // "quotaExceeded" counts as quotaExceeded.
            for (const std::string_view reason : kErrorReasons)
            {
                if (text.find(reason) != std::string_view::npos)
                {
                    stream.errorReason = reason;
                    break;
                }
            }
            return false;
        }
        const std::wstring nextPageToken = JsonStringValue(root, "nextPageToken");
        const JsonValue::Array* items = Core::Security::JsonArrayValue(root.FindInsensitive("items"));
        const std::wstring offlineAt = JsonStringValue(root, "offlineAt");
        // One of the three is enough: an object with only a page token is still published, without
        // messages, so that the cursor can advance.
        if (nextPageToken.empty() && items == nullptr && offlineAt.empty())
        {
            return false;
        }
        if (items != nullptr && items->size() > kMaximumItemsPerObject)
        {
            return false;
        }
        result.messages.clear();
        result.deletions.clear();
        const std::uint64_t now = IntegrationsUnixSeconds();
        if (items != nullptr)
        {
            for (const JsonValue& element : *items)
            {
                AppendYouTubeChatItem(element, item.config, now, emoji, result);
            }
        }
        // The new token must be in the result before publishing, because the published copy
        // carries it. The old one is kept aside and put back on refusal, so the next connection
        // asks for the refused batch again.
        std::wstring keptToken = result.readCursor;
        if (!nextPageToken.empty())
        {
            result.readCursor = nextPageToken;
        }
        result.connected = true;
        result.generation = item.generation;
        result.nextRefreshAt = now + 2;
        SetStatus(result, L"YouTube chat connected.", L"native.93c4f851fac01cde");
        // The parameter is taken by value, so this passes a copy and the result stays usable for
        // the next batch.
        const bool published = publish(result);
        // Emptied again so that the result returned at the end does not deliver the last batch a
        // second time.
        result.messages.clear();
        result.deletions.clear();
        if (!published)
        {
            result.readCursor = std::move(keptToken);
            stream.batchRefused = true;
            return false;
        }
        stream.batchDelivered = true;
        // Looked at only after publishing, so messages that arrive together with the end of the
        // broadcast are still delivered.
        stream.offline = !offlineAt.empty();
        return !stream.offline;
    };

    YouTubeChatStreamDecoder decoder(handleObject);
    Platform::Network::HttpRequest request;
    request.method = static_cast<std::uint32_t>(Platform::Network::HttpMethod::Get);
    request.url = url;
    request.bearerToken = item.config.accessToken;
    request.timeoutMilliseconds = kStreamTimeoutMs;
    // The total size of an open-ended stream has no useful bound; memory is limited for each
    // object by the decoder instead.
    request.maxResponseBytes = std::numeric_limits<std::uint64_t>::max();
    request.onResponseBytes = [&decoder](std::string_view bytes) { return decoder.Feed(bytes); };
    request.isCancelled = shouldStop;
    Platform::Network::HttpResponse response;
    const Platform::Network::HttpResult sent = Platform::Network::SendHttpRequest(request, response);
    struct Wipe
    {
        std::string& body;
        ~Wipe() { Core::Security::SecureClear(body); }
    } wipe{response.body};

    // A requested stop is no interruption: the result goes back with the status and time of the
    // last batch, or the initial ones.
    if (shouldStop())
    {
        return result;
    }
    // A code inside the stream outranks the HTTP status, since an error object can arrive after
    // the headers. For example, HTTP 200 followed by an error with code 401 is handled as 401.
    const std::int64_t code = stream.errorCode != 0 ? stream.errorCode : static_cast<std::int64_t>(response.statusCode);
    const std::uint64_t now = IntegrationsUnixSeconds();
    result.nextRefreshAt = now + 2;
    const std::string_view reason = stream.errorReason;
    // Tested first because a refused batch also cuts the stream short and would otherwise be shown
    // as an interrupted connection. The cursor is already back at the old token, so the retry in
    // 10 seconds loses nothing.
    if (stream.batchRefused)
    {
        result.connected = false;
        SetStatus(result, L"Chat messages could not be saved.", L"native.34718e9187c4125a");
        result.nextRefreshAt = now + 10;
    }
    else if (code == 401)
    {
        result.connected = false;
        result.authenticationExpired = true;
        SetStatus(result, kReconnectText, L"native.IntegrationsSession.011d71ad4394");
        result.nextRefreshAt = now + 10;
    }
    else if (stream.offline || reason == "liveChatEnded" || reason == "liveChatDisabled" || reason == "liveChatNotFound")
    {
        result.connected = false;
        // The largest possible time, so no later clock value gets past it and the ended chat is
        // not tried again by time alone.
        result.nextRefreshAt = kNever;
        SetStatus(result, kEndedText, L"chat.youtube.stream.unavailable");
    }
    else if (!stream.errorReceived && code >= 200 && code <= 299 &&
             sent.code == Platform::Network::HttpResultCode::Success && stream.batchDelivered &&
             decoder.BetweenObjects())
    {
        // A clean end: the last batch's status stands and the stream opens again soon.
    }
    else
    {
        result.connected = false;
        const bool quota = reason == "quotaExceeded" || reason == "dailyLimitExceeded";
        const bool limited = quota || reason == "rateLimitExceeded" || code == 429;
        // The cursor is dropped, as sending the same token again would meet the same refusal. The
        // chat id is kept, so the next request starts without a page token.
        if (reason == "pageTokenInvalid")
        {
            result.readCursor.clear();
        }
        // For example, quotaExceeded waits 3600 seconds, a plain HTTP 429 waits 60, and a dropped
        // connection waits 10.
        result.nextRefreshAt = now + (quota ? 3600 : limited ? 60 : 10);
        if (limited)
        {
            SetStatus(result, kLimitedText, L"native.e6d605c0402ec45d");
        }
        else
        {
            SetStatus(result, kInterruptedText, L"chat.youtube.stream.interrupted");
        }
    }
    return result;
}

} // namespace Orvex::Native::Integrations
