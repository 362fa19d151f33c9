/*
 * Polls the Graph API for the comments of one Facebook live video and turns those that carry an id
 * into chat message snapshots. A call keeps no state of its own: it starts from the chat id and
 * read cursor in the work item and hands back the values for the next call. While the chat id is
 * empty it first asks for the video object; then it requests one page of comments and moves the
 * cursor. Both requests go through one lambda that writes a failure straight into the result, so
 * the code after it only has to return.
 */
#include "runtime/integrations/chat/facebook/FacebookLiveComments.h"

#include "foundation/json/Json.h"
#include "foundation/security/EncodingHelpers.h"
#include "foundation/text/Ascii.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/core/accounts/BroadcastServicesConfig.h"
#include "runtime/integrations/DataSourceFetch.h"
#include "runtime/integrations/IntegrationsClock.h"
#include "runtime/integrations/chat/PlatformChatMessage.h"
#include "runtime/integrations/chat/PlatformChatTransport.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace Orvex::Native::Integrations
{
namespace
{

using Core::Security::JsonValue;

// The poll and retry delays are whole seconds counted from the start of the refresh, so a slow
// answer shortens the pause that follows it.
constexpr std::uint64_t kPollSeconds = 5;
constexpr std::uint64_t kFailureRetrySeconds = 10;
constexpr std::uint64_t kRateLimitedRetrySeconds = 60;
constexpr std::uint64_t kFirstLookBackSeconds = 120;
constexpr std::uint64_t kWindowOverlapSeconds = 10;
constexpr std::uint32_t kRequestTimeoutMs = 15000;
constexpr std::wstring_view kGraphVersion = L"/v26.0/";

// Keeps the localized text and its key. The ServiceUnavailable code is not carried into the
// result, which is why a good connection can be reported through here too.
void SetStatus(PlatformChatRefreshResult& result, std::wstring_view key)
{
    const IntegrationStatus status = MakeLocalizedIntegrationStatus(IntegrationStatusCode::ServiceUnavailable, key);
    result.statusMessage = status.message;
    result.statusKey = std::wstring(key);
}

} // namespace

PlatformChatRefreshResult RefreshFacebookChatSource(const PlatformChatRefreshWorkItem& item)
{
    const std::uint64_t now = IntegrationsUnixSeconds();
    PlatformChatRefreshResult result;
    // The old position is copied first, so an early return hands it back and the next poll takes
    // the same step again.
    result.sourceId = item.sourceId;
    result.resolvedChatId = item.resolvedChatId;
    result.readCursor = item.readCursor;
    result.nextRefreshAt = now + kPollSeconds;

    const std::wstring& liveVideoId = item.config.broadcastId;
    // The id goes into the request path without encoding, which works because only a run of digits
    // gets past this check.
    if (!IsDigitId(liveVideoId))
    {
        SetStatus(result, L"native.AccountPlatformChat.RefreshFacebookChatSource.7673f0ad726c");
        return result;
    }
    // HttpJsonRequest would leave out an empty token and still send the request, so the missing
    // token is reported here instead.
    if (item.config.accessToken.empty())
    {
        result.authenticationExpired = true;
        SetStatus(result, L"native.AccountPlatformChat.RefreshFacebookChatSource.37d2a3e48c2c");
        return result;
    }

    const std::wstring base = Core::Security::CurrentBroadcastServicesConfig().facebookGraphApiBase;
    // One Graph request; a failure writes its status, token state and retry time.
    const auto graph = [&](const std::wstring& url, JsonValue& root) {
        PlatformChatHttpResponse response;
        IntegrationStatus status =
            HttpJsonRequest(L"GET", url, item.config.accessToken, {}, response, {}, kRequestTimeoutMs);
        if (status.Succeeded())
        {
            status = ChatProviderResponseStatus(response);
        }
        std::wstring error;
        if (status.Failed())
        {
            result.statusMessage = status.message;
            result.statusKey = status.localizationKey;
            JsonValue body;
            // An error object with code 190 counts as a refused token even when the HTTP status is
            // not 401, so the body has to be parsed before it is wiped below.
            const bool refusedToken =
                Core::Security::ParseJson(response.body, body, error, kChatJsonParseLimitBytes) &&
                body.ObjectValue() != nullptr && JsonMemberOf(&body, "error") != nullptr &&
                JsonIntegerValue(*JsonMemberOf(&body, "error"), "code", 0) == 190;
            result.authenticationExpired = response.status == 401 || refusedToken;
            // For a refresh begun at 1000, a 429 moves the next poll to 1060 and any other failed
            // request to 1010.
            result.nextRefreshAt = now + (response.status == 429 ? kRateLimitedRetrySeconds : kFailureRetrySeconds);
            Core::Security::SecureClear(response.body);
            return false;
        }
        const bool read = Core::Security::ParseJson(response.body, root, error, kChatJsonParseLimitBytes) &&
                          root.ObjectValue() != nullptr;
        Core::Security::SecureClear(response.body);
        // An unreadable body keeps the five-second poll time, because only a failed request
        // replaces it.
        if (!read)
        {
            result.statusMessage = L"Chat provider returned an unreadable response.";
        }
        return read;
    };

    // Once an id is stored it marks the lookup as done. The comment request below still uses the
    // live video id.
    if (result.resolvedChatId.empty())
    {
        JsonValue ready;
        if (!graph(base + std::wstring(kGraphVersion) + liveVideoId + L"?fields=video{id}", ready))
        {
            return result;
        }
        const JsonValue* id = JsonMemberOf(JsonMemberOf(&ready, "video"), "id");
        std::wstring videoId = JsonText(id);
        // The id may arrive as a JSON string or as an integer; both end up as digits.
        if (videoId.empty() && id != nullptr && id->Integer() != nullptr)
        {
            videoId = std::to_wstring(*id->Integer());
        }
        if (!IsDigitId(videoId))
        {
            result.resolvedChatId.clear();
            SetStatus(result, L"native.AccountPlatformChat.RefreshFacebookChatSource.0cd778583042");
            return result;
        }
        result.resolvedChatId = std::move(videoId);
    }

    // Stands when the cursor holds no readable time. At now = 1000 the window starts at 880; at
    // now = 100 it starts at 0, where the unsigned subtraction would wrap.
    std::uint64_t since = now >= kFirstLookBackSeconds + 1 ? now - kFirstLookBackSeconds : 0;
    std::wstring after;
    if (const std::size_t bar = item.readCursor.find(L'|'); bar != std::wstring::npos)
    {
        const std::wstring stored = item.readCursor.substr(0, bar);
        if (IsDigitId(stored))
        {
            // IsDigitId has let only ASCII digits through, so narrowing the characters loses
            // nothing.
            const std::string digits(stored.begin(), stored.end());
            std::uint64_t value = 0;
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
            // IsDigitId accepts up to 64 digits, more than 64 bits can hold. Such a number fails
            // here and the look-back start stays.
            if (error == std::errc() && end == digits.data() + digits.size())
            {
                since = value;
            }
        }
        // For "990|" this is empty, which asks for the first page of the window that starts at
        // 990.
        after = item.readCursor.substr(bar + 1);
    }

    // Taken before the request goes out. A poll at 1000 that reads the last page stores "990|", so
    // comments from those ten seconds can come twice, under the same id.
    const std::uint64_t requestedAt = now;
    std::wstring url = base + std::wstring(kGraphVersion) + liveVideoId +
                       L"/comments?fields=id,message,created_time,from{id,name,picture}&filter=stream"
                       L"&live_filter=no_filter&order=chronological&limit=100&since=" +
                       std::to_wstring(since);
    if (!after.empty())
    {
        url += L"&after=" + UrlEncode(after);
    }
    JsonValue page;
    if (!graph(url, page))
    {
        return result;
    }
    const JsonValue::Array* comments = Core::Security::JsonArrayValue(JsonMemberOf(&page, "data"));
    if (comments == nullptr)
    {
        SetStatus(result, L"native.AccountPlatformChat.RefreshFacebookChatSource.fb07aa2e97dc");
        return result;
    }
    for (const JsonValue& comment : *comments)
    {
        const std::wstring id = JsonText(JsonMemberOf(&comment, "id"));
        if (id.empty())
        {
            continue;
        }
        // JsonMemberOf accepts null and JsonText turns it into empty text, so a comment without
        // author or picture still becomes a message.
        const JsonValue* from = JsonMemberOf(&comment, "from");
        PlatformChatMessageSnapshot message = MakePlatformChatMessage(
            item.config, id, JsonText(JsonMemberOf(from, "name")), JsonText(JsonMemberOf(&comment, "message")),
            PlatformChatMessageKind::Text, ParseIso8601Utc(JsonText(JsonMemberOf(&comment, "created_time")), requestedAt));
        message.authorId = L"facebook:" + JsonText(JsonMemberOf(from, "id"));
        message.authorProfileImageUrl = JsonText(JsonMemberOf(JsonMemberOf(JsonMemberOf(from, "picture"), "data"), "url"));
        result.messages.push_back(std::move(message));
    }

    const JsonValue* paging = JsonMemberOf(&page, "paging");
    const std::wstring next = JsonText(JsonMemberOf(paging, "next"));
    const std::wstring nextAfter = JsonText(JsonMemberOf(JsonMemberOf(paging, "cursors"), "after"));
    if (!next.empty())
    {
        if (nextAfter.empty() || nextAfter == after)
        {
            // A page that would be asked for again: its comments stand, the position does not move.
            SetStatus(result, L"native.AccountPlatformChat.RefreshFacebookChatSource.0767a7174df9");
            return result;
        }
        // More pages remain, so the window start stays and only the page position moves: since 880
        // with cursor abc gives "880|abc". The next poll follows after one second to catch up.
        result.readCursor = std::to_wstring(since) + L"|" + nextAfter;
        result.nextRefreshAt = requestedAt + 1;
    }
    else
    {
        // The next window starts a little before this request, so no comment falls between.
        result.readCursor =
            std::to_wstring(requestedAt >= kWindowOverlapSeconds ? requestedAt - kWindowOverlapSeconds : 0) + L"|";
    }
    // Reached only when a page was read and the cursor moved.
    result.connected = true;
    SetStatus(result, L"native.AccountPlatformChat.RefreshFacebookChatSource.81c901f6c634");
    return result;
}

} // namespace Orvex::Native::Integrations
