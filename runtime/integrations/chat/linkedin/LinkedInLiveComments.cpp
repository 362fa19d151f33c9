/*
 * Polls LinkedIn for the comments of one live video in two phases, of which a single call runs
 * one. While no post id is known, it reads a page of the member's own posts and looks for the one
 * whose media names the live video. Once the id is known, it reads a page of that post's comments
 * and turns them into message snapshots. The read cursor holds the paging start for whichever
 * phase is running, and a failed request leaves it unchanged so that the same page is asked for
 * again.
 */
#include "runtime/integrations/chat/linkedin/LinkedInLiveComments.h"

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
#include <array>
#include <charconv>
#include <string>

namespace Orvex::Native::Integrations
{
namespace
{

using Core::Security::JsonValue;

constexpr std::uint64_t kPollSeconds = 5;
constexpr std::uint64_t kFailureRetrySeconds = 60;
// Has to equal the count=100 written in both request URLs: a page with this many elements is taken
// to mean that more may follow.
constexpr std::uint64_t kPageSize = 100;
// The last start a post search walks to before it begins again at 0.
constexpr std::uint64_t kLastSearchStart = 9899;
constexpr std::uint32_t kRequestTimeoutMs = 15000;

// Only the text and the key of the status are kept, so the code given here does not stop success
// from being reported the same way.
void SetStatus(PlatformChatRefreshResult& result, std::wstring_view key)
{
    const IntegrationStatus status = MakeLocalizedIntegrationStatus(IntegrationStatusCode::ServiceUnavailable, key);
    result.statusMessage = status.message;
    result.statusKey = std::wstring(key);
}

// Reads the cursor as a paging start: "200" gives 200, while an empty, non-numeric or overflowing
// cursor gives 0, the first page.
std::uint64_t PagingStart(std::wstring_view cursor)
{
    if (!IsDigitId(cursor))
    {
        return 0;
    }
    const std::string digits(cursor.begin(), cursor.end());
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc() && end == digits.data() + digits.size() ? value : 0;
}

} // namespace

PlatformChatRefreshResult RefreshLinkedInChatSource(const PlatformChatRefreshWorkItem& item)
{
    const std::uint64_t now = IntegrationsUnixSeconds();
    PlatformChatRefreshResult result;
    result.sourceId = item.sourceId;
    result.resolvedChatId = item.resolvedChatId;
    result.readCursor = item.readCursor;
    result.nextRefreshAt = now + kPollSeconds;

    const PlatformChatSourceConfig& config = item.config;
    // Checked before anything is sent. A missing permission waits 60 seconds, whereas a malformed
    // video id below keeps the five-second poll.
    if (!HasScope(config.providerAccountScope, L"r_member_social_feed"))
    {
        SetStatus(result, L"native.AccountPlatformChat.RefreshLinkedInChatSource.5803d8e63174");
        result.nextRefreshAt = now + kFailureRetrySeconds;
        return result;
    }
    if (!IsDigitId(config.broadcastId))
    {
        SetStatus(result, L"native.AccountPlatformChat.RefreshLinkedInChatSource.6caa146a1fff");
        return result;
    }
    // The same number counts posts during the search and comments afterwards, so the search must
    // leave "0" behind when it succeeds.
    const std::uint64_t start = PagingStart(item.readCursor);
    const std::wstring base = Core::Security::CurrentBroadcastServicesConfig().linkedInApiBase;

    // Returns true only when root holds a JSON object. Otherwise the status is already in the
    // result and the caller just returns.
    const auto request = [&](const std::wstring& url, JsonValue& root) {
        const std::array<Platform::Network::HttpHeader, 2> headers{{
            {L"X-RestLi-Protocol-Version", L"2.0.0"},
            {L"LinkedIn-Version", L"202608"},
        }};
        PlatformChatHttpResponse response;
        IntegrationStatus status =
            HttpJsonRequest(L"GET", url, config.accessToken, {}, response, headers, kRequestTimeoutMs);
        if (status.Succeeded())
        {
            status = ChatProviderResponseStatus(response);
        }
        if (status.Failed())
        {
            result.statusMessage = status.message;
            result.statusKey = status.localizationKey;
            // Only a 401 marks the sign-in as expired; other failures, such as a 403 or 429,
            // simply wait 60 seconds.
            result.authenticationExpired = response.status == 401;
            result.nextRefreshAt = now + kFailureRetrySeconds;
            Core::Security::SecureClear(response.body);
            return false;
        }
        std::wstring error;
        const bool read = Core::Security::ParseJson(response.body, root, error, kChatJsonParseLimitBytes) &&
                          root.ObjectValue() != nullptr;
        Core::Security::SecureClear(response.body);
        if (!read)
        {
            result.statusMessage = L"Chat provider returned an unreadable response.";
        }
        return read;
    };

    JsonValue answer;
    if (result.resolvedChatId.empty())
    {
        const std::wstring member = L"urn:li:person:" + config.providerAccountId;
        // Only the member URN is encoded. The parentheses of List( ) belong to the query syntax
        // and have to stay literal.
        if (!request(base + L"/v2/ugcPosts?q=authors&authors=List(" + UrlEncode(member) +
                         L")&sortBy=LAST_MODIFIED&count=100&start=" + std::to_wstring(start),
                     answer))
        {
            return result;
        }
        const JsonValue::Array* posts = Core::Security::JsonArrayValue(JsonMemberOf(&answer, "elements"));
        if (posts == nullptr)
        {
            SetStatus(result, L"native.AccountPlatformChat.RefreshLinkedInChatSource.2963158eb670");
            return result;
        }
        const std::wstring wanted = L"urn:li:liveVideo:" + config.broadcastId;
        for (const JsonValue& post : *posts)
        {
            // Posts that do not name this member as author are passed over, although the query
            // already asks for that author.
            if (JsonText(JsonMemberOf(&post, "author")) != member)
            {
                continue;
            }
            const JsonValue* share = JsonMemberOf(JsonMemberOf(&post, "specificContent"), "com.linkedin.ugc.ShareContent");
            const JsonValue::Array* media = Core::Security::JsonArrayValue(JsonMemberOf(share, "media"));
            if (media == nullptr)
            {
                continue;
            }
            for (const JsonValue& entry : *media)
            {
                if (JsonText(JsonMemberOf(&entry, "media")) == wanted)
                {
                    // The last match wins.
                    result.resolvedChatId = JsonText(JsonMemberOf(&post, "id"));
                }
            }
        }
        // Judged by the stored id, so a matching post without an id counts as not found and the
        // search goes on.
        const bool found = !result.resolvedChatId.empty();
        // A full page from 0 leads to 100, and one from 9800 to 9900. After 9900, or after a short
        // page, the search begins again at 0, so a post published later can still be found.
        result.readCursor = !found && posts->size() == kPageSize && start <= kLastSearchStart
                                ? std::to_wstring(start + kPageSize)
                                : std::wstring(L"0");
        SetStatus(result, found ? L"native.AccountPlatformChat.RefreshLinkedInChatSource.8a3207544a93"
                                : L"native.AccountPlatformChat.RefreshLinkedInChatSource.83dd0580d3bd");
        // A refresh that searches reads no comments; a post found here is first read by the next
        // refresh.
        return result;
    }

    if (!request(base + L"/rest/socialActions/" + UrlEncode(result.resolvedChatId) + L"/comments?count=100&start=" +
                     std::to_wstring(start),
                 answer))
    {
        return result;
    }
    const JsonValue::Array* comments = Core::Security::JsonArrayValue(JsonMemberOf(&answer, "elements"));
    // A missing list is a failure and keeps the cursor, while an empty list is a normal answer.
    if (comments == nullptr)
    {
        SetStatus(result, L"native.AccountPlatformChat.RefreshLinkedInChatSource.ad582c6c5ae9");
        return result;
    }
    for (const JsonValue& comment : *comments)
    {
        const std::wstring id = JsonText(JsonMemberOf(&comment, "commentUrn"));
        if (id.empty())
        {
            continue;
        }
        // Time in seconds. Without a "created" object the refresh time stands; 1700000000999
        // milliseconds become 1700000000; an object whose time is missing or not positive gives 0.
        std::uint64_t created = now;
        if (const JsonValue* stamp = JsonMemberOf(&comment, "created"); stamp != nullptr && stamp->ObjectValue() != nullptr)
        {
            const std::int64_t milliseconds = JsonIntegerValue(*stamp, "time", 0);
            created = milliseconds > 0 ? static_cast<std::uint64_t>(milliseconds) / 1000 : 0;
        }
        // The display name is the same fixed text for every comment, so only the actor value in
        // authorId tells members apart.
        PlatformChatMessageSnapshot message =
            MakePlatformChatMessage(config, id, L"LinkedIn member", JsonText(JsonMemberOf(JsonMemberOf(&comment, "message"), "text")),
                                    PlatformChatMessageKind::Text, created);
        message.authorId = L"linkedin:" + JsonText(JsonMemberOf(&comment, "actor"));
        result.messages.push_back(std::move(message));
    }
    // The raw page size counts, not the number of messages, because skipped comments take up
    // places too. With 250 comments the starts run 0, 100, 200 and then 0 again, so comments are
    // returned repeatedly under the same commentUrn.
    result.readCursor = comments->size() == kPageSize ? std::to_wstring(start + kPageSize) : std::wstring(L"0");
    result.connected = true;
    SetStatus(result, L"native.AccountPlatformChat.RefreshLinkedInChatSource.c74f2eb27080");
    return result;
}

} // namespace Orvex::Native::Integrations
