/*
 * Carries out one moderation action in steps that alternate between the lock and the network.
 * Under the mutex, ModeratePlatformChatMessage finds the message, checks its permission flag and
 * copies a connected source that reads the same chat. It builds the platform's request unlocked,
 * confirms under a short lock that the source is unchanged, and sends the request unlocked again.
 * The answer becomes a status key, and only a success reaches ApplyLocallyLocked, under a third
 * lock. Functions here whose names end in Locked expect the caller to hold that mutex.
 */
#include "runtime/integrations/chat/PlatformChatModeration.h"

#include "foundation/security/EncodingHelpers.h"
#include "foundation/text/Ascii.h"
#include "runtime/core/accounts/BroadcastServicesConfig.h"
#include "runtime/integrations/DataSourceFetch.h"
#include "runtime/integrations/IntegrationsClock.h"
#include "runtime/integrations/chat/PlatformChatEnrichment.h"
#include "runtime/integrations/chat/PlatformChatSend.h"
#include "runtime/integrations/chat/PlatformChatTransport.h"

#include <algorithm>
#include <optional>

namespace Orvex::Native::Integrations
{
namespace
{

constexpr std::uint32_t kModerationTimeoutMs = 15000;

// All refusals share one status code; only the key tells the causes apart.
IntegrationStatus Refused(std::wstring_view key)
{
    return MakeLocalizedIntegrationStatus(IntegrationStatusCode::ServiceUnavailable, key);
}

// Timeout and Ban share one permission through the default case. A value outside the enum would
// get it too, which is why the caller checks the range first.
std::uint32_t PermissionBit(PlatformChatModerationAction action)
{
    switch (action)
    {
    case PlatformChatModerationAction::Delete:
        return kPlatformChatDisplayCanDelete;
    case PlatformChatModerationAction::AddModerator:
        return kPlatformChatDisplayCanAddModerator;
    default:
        return kPlatformChatDisplayCanTimeoutOrBan;
    }
}

// A text without the prefix gives an empty result, not the text itself, so an author id of another
// platform is not passed on as a bare id: with "x:", "x:12" gives "12" and "youtube:12" gives
// nothing.
std::wstring WithoutPrefix(std::wstring_view text, std::wstring_view prefix)
{
    return text.starts_with(prefix) ? std::wstring(text.substr(prefix.size())) : std::wstring();
}

// The body stays empty for deletions, since both platforms' delete requests name the message in
// the URL alone.
struct ModerationRequest
{
    std::wstring url;
    std::string body;
};

// Deleting needs only the message id, while the other actions name the chat and the author's
// channel in a JSON body. The body is joined from pieces, so the closing braces of each piece must
// match what the earlier ones opened.
ModerationRequest YouTubeRequest(const PlatformChatMessageSnapshot& message, PlatformChatModerationAction action,
                                 std::wstring_view liveChatId)
{
    ModerationRequest request;
    request.url = Core::Security::CurrentBroadcastServicesConfig().youTubeApiBase + L"/liveChat/";
    const std::string chat = JsonQuoted(liveChatId);
    const std::string channel = JsonQuoted(WithoutPrefix(message.authorId, L"youtube:"));
    switch (action)
    {
    case PlatformChatModerationAction::Delete:
        // The id becomes a query value, where an unencoded "&" or "=" would be read as part of the
        // query's structure.
        request.url += L"messages?id=" + UrlEncode(message.platformMessageId);
        break;
    case PlatformChatModerationAction::AddModerator:
        request.url += L"moderators?part=snippet";
        request.body = R"({"snippet":{"liveChatId":)" + chat + R"(,"moderatorDetails":{"channelId":)" + channel + "}}}";
        break;
    case PlatformChatModerationAction::Timeout:
    case PlatformChatModerationAction::Ban:
        request.url += L"bans?part=snippet";
        // Both variants begin by closing bannedUserDetails, which puts the type beside it inside
        // snippet; the final two braces close snippet and the whole object. A timeout ends in
        // "type":"temporary","banDurationSeconds":300}}.
        request.body = R"({"snippet":{"liveChatId":)" + chat + R"(,"bannedUserDetails":{"channelId":)" + channel +
                       (action == PlatformChatModerationAction::Timeout
                            ? R"(},"type":"temporary","banDurationSeconds":)" + std::to_string(kChatTimeoutSeconds)
                            : std::string(R"(},"type":"permanent")")) +
                       "}}";
        break;
    }
    return request;
}

// Empty key: the request is in `request`; otherwise the refusal's key.
std::wstring_view XRequest(const PlatformChatMessageSnapshot& message, PlatformChatModerationAction action,
                           std::wstring_view broadcastId, std::uint64_t nowSeconds, ModerationRequest& request)
{
    // Both ids are checked before either is joined into a URL path, where characters such as "/"
    // or "?" would change which address is called. The broadcast id must be 1 to 24 ASCII letters
    // or digits.
    if (broadcastId.empty() || broadcastId.size() > 24 ||
        !std::all_of(broadcastId.begin(), broadcastId.end(), Core::Text::IsAsciiAlphanumeric<wchar_t>) ||
        !IsDigitId(message.platformMessageId, 64))
    {
        return L"platformChat.moderation.invalidXMessage";
    }
    request.url = Core::Security::CurrentBroadcastServicesConfig().xApiBase + L"/2/broadcasts/";
    if (action == PlatformChatModerationAction::Delete)
    {
        request.url += std::wstring(broadcastId) + L"/chat/" + message.platformMessageId;
        return {};
    }
    const std::wstring user = WithoutPrefix(message.authorId, L"x:");
    // Checked only after the deletion has returned, because deleting does not involve the author.
    if (!IsDigitId(user, 64))
    {
        return L"platformChat.moderation.invalidXUser";
    }
    if (action == PlatformChatModerationAction::AddModerator)
    {
        request.url += L"chat/moderators";
        request.body = R"({"user_id":)" + JsonQuoted(user) + "}";
        return {};
    }
    // Timeout and Ban are both mutes here. Only the timeout carries an end time, so the closing
    // brace waits until that field has been added or left out.
    request.url += L"chat/mutes";
    request.body = R"({"user_id":)" + JsonQuoted(user) + R"(,"broadcast_id":)" + JsonQuoted(broadcastId) +
                   R"(,"message_id":)" + JsonQuoted(message.platformMessageId);
    if (action == PlatformChatModerationAction::Timeout)
    {
        // The end is an absolute time in milliseconds, written as a JSON string: a request at
        // second 1000 ends at 1000000 + 300000 = 1300000.
        request.body += R"(,"end_at_ms":")" + std::to_string(nowSeconds * 1000 + kChatTimeoutSeconds * 1000) + "\"";
    }
    request.body += "}";
    return {};
}

// Translates the HTTP status into a refusal key, empty for 200 to 299. The views point at string
// literals, so they stay valid after the response is gone.
std::wstring_view AnswerKey(const PlatformChatHttpResponse& response)
{
    if (response.status == 401)
    {
        return L"platformChat.moderation.reconnect";
    }
    if (response.status == 429)
    {
        return L"platformChat.moderation.limited";
    }
    if (response.status == 403)
    {
        // A 403 can mean a used-up quota as well as a missing right. The body is searched for the
        // reason names as plain text, without parsing it, and any match is reported as a limit.
        for (const std::string_view reason : {"quotaExceeded", "dailyLimitExceeded", "rateLimitExceeded"})
        {
            if (response.body.find(reason) != std::string::npos)
            {
                return L"platformChat.moderation.limited";
            }
        }
        return L"platformChat.moderation.providerPermission";
    }
    if (response.status >= 200 && response.status <= 299)
    {
        return {};
    }
    return L"platformChat.moderation.httpFailed";
}

// The source copied for the request: its id, generation and chat, with the token.
struct ModeratingSource
{
    std::wstring sourceId;
    PlatformChatSourceConfig config;
    std::uint64_t generation = 0;
    std::wstring resolvedChatId;

    // Wipes this copy of the token on every way out of the moderation, the early refusals
    // included.
    ~ModeratingSource() { Core::Security::SecureClear(config.accessToken); }
};

// The generation and the resolved chat are compared with the values copied earlier, so a source
// that was removed, restarted or moved to another chat while the lock was free no longer counts as
// the one chosen.
bool StillCurrentLocked(const PlatformChatState& state, const ModeratingSource& source)
{
    const auto found = state.platformChatSources.find(source.sourceId);
    return state.chatBroadcastActive && found != state.platformChatSources.end() &&
           found->second.generation == source.generation && found->second.resolvedChatId == source.resolvedChatId;
}

// Brings the local chat in line with the confirmed action; false when the history could
// not follow.
bool ApplyLocallyLocked(PlatformChatState& state, const ModeratingSource& source,
                        const PlatformChatMessageSnapshot& message, PlatformChatModerationAction action)
{
    // Promoting an author removes nothing, so it edits the stored messages directly. The other
    // actions go through the refresh path as deletions.
    if (action == PlatformChatModerationAction::AddModerator)
    {
        // Both histories hold their own entries, so each is updated.
        for (auto* history : {&state.chatHistory, &state.paidChatHistory})
        {
            for (PlatformChatMessageSnapshot& entry : *history)
            {
                if (entry.collectionId == message.collectionId && entry.providerKind == message.providerKind &&
                    entry.providerAccountId == message.providerAccountId && entry.broadcastId == message.broadcastId &&
                    entry.chatId == message.chatId && entry.authorId == message.authorId)
                {
                    entry.isModerator = true;
                    // Paid entries keep a label such as "Super Chat" or "Member", which says more
                    // about them than the author's role.
                    if (!entry.isPaid)
                    {
                        entry.typeLabel = L"Moderator";
                    }
                }
            }
        }
        // The entries were changed in place, outside the refresh path, so the revisions are
        // advanced here.
        state.AdvanceRevisions();
        return true;
    }
    // The lookup throws for an unknown id. The caller has just confirmed the source with
    // StillCurrentLocked under the same lock, so the entry exists.
    const PlatformChatSourceRuntime& runtime = state.platformChatSources.at(source.sourceId);
    // Poses as a refresh that found nothing new except one deletion. Every field copied from the
    // runtime hands its present value back, so applying the result leaves the connection state and
    // read position as they are.
    PlatformChatRefreshResult result;
    result.generation = runtime.generation;
    result.sourceId = source.sourceId;
    result.resolvedChatId = runtime.resolvedChatId;
    result.readCursor = runtime.readCursor;
    result.connected = runtime.connected;
    result.nextRefreshAt = runtime.nextRefreshAt;
    result.statusMessage = runtime.statusMessage;
    result.statusKey = runtime.statusKey;
    // The rest of the present state, which applying a result would otherwise reset.
    result.authenticationExpired = runtime.authenticationExpired;
    result.unavailableEvents = runtime.unavailableEvents;
    result.connection = runtime.connection;
    result.channelJoined = runtime.channelJoined;
    PlatformChatRefreshResult::Deletion deletion;
    if (action == PlatformChatModerationAction::Delete)
    {
        deletion.platformMessageId = message.platformMessageId;
    }
    else
    {
        // Timeout and Ban name the author instead of one message, so the deletion is aimed at
        // everything by that author.
        deletion.authorId = message.authorId;
    }
    result.deletions.push_back(std::move(deletion));
    return ApplyPlatformChatRefreshResultLocked(state, std::move(result), IntegrationsUnixSeconds());
}

} // namespace

IntegrationStatus ModeratePlatformChatMessage(std::mutex& mutex, PlatformChatState& state,
                                              const std::wstring& messageId, PlatformChatModerationAction action,
                                              std::wstring_view collectionId)
{
    // An enum can hold any number cast to it. Values above 3 have no case in YouTubeRequest and
    // would be taken for a timeout or ban by PermissionBit.
    if (static_cast<std::uint32_t>(action) > 3)
    {
        return Refused(L"platformChat.moderation.invalidAction");
    }

    PlatformChatMessageSnapshot message;
    std::optional<ModeratingSource> source;
    {
        std::lock_guard lock(mutex);
        const PlatformChatMessageSnapshot* found = nullptr;
        for (const auto* history : {&state.chatHistory, &state.paidChatHistory})
        {
            for (const PlatformChatMessageSnapshot& entry : *history)
            {
                // The first match wins, with the general history searched before the paid one.
                if (found == nullptr && entry.messageId == messageId &&
                    (collectionId.empty() || entry.collectionId == collectionId))
                {
                    found = &entry;
                }
            }
        }
        if (found == nullptr || !state.chatBroadcastActive)
        {
            return Refused(L"platformChat.moderation.unavailable");
        }
        // The pointer leads into a history that may change once the lock is released, so
        // everything after works on this copy.
        message = *found;
        // Must run before the test below, which reads the permission bits from displayFlags. It
        // works on the copy, not on the stored entry.
        EnrichPlatformChatDisplayLocked(state, message);
        if ((message.displayFlags & PermissionBit(action)) == 0)
        {
            return Refused(L"platformChat.moderation.permission");
        }
        for (const auto& [sourceId, runtime] : state.platformChatSources)
        {
            const PlatformChatSourceConfig& config = runtime.config;
            // The source must hold the moderation scope, be connected and agree with the message
            // on platform, collection, account, broadcast and chat. The first such source in the
            // map's order is taken, even if it is not the one that delivered the message.
            if (HoldsChatModerationScope(message.providerKind, config.providerAccountScope) &&
                config.kind == message.providerKind && runtime.connected &&
                config.collectionId == message.collectionId && config.providerAccountId == message.providerAccountId &&
                config.broadcastId == message.broadcastId &&
                PlatformChatTargetId(config, runtime.resolvedChatId) == message.chatId)
            {
                // Built in place inside the optional, so the token passes through no temporary
                // ModeratingSource.
                source.emplace();
                source->sourceId = sourceId;
                source->config = config;
                source->generation = runtime.generation;
                source->resolvedChatId = runtime.resolvedChatId;
                break;
            }
        }
    }
    if (!source || source->resolvedChatId.empty())
    {
        return Refused(L"platformChat.moderation.connectionUnavailable");
    }

    ModerationRequest request;
    if (message.providerKind == PlatformChatProviderKind::X)
    {
        const std::wstring_view refusal =
            XRequest(message, action, source->resolvedChatId, IntegrationsUnixSeconds(), request);
        if (!refusal.empty())
        {
            return Refused(refusal);
        }
    }
    else
    {
        request = YouTubeRequest(message, action, source->resolvedChatId);
    }

    {
        // The lock was free while the request was built, so the source is checked again just
        // before sending.
        std::lock_guard lock(mutex);
        if (!StillCurrentLocked(state, *source))
        {
            return Refused(L"platformChat.moderation.connectionUnavailable.IntegrationsSession."
                           L"ModeratePlatformChatMessage");
        }
    }

    PlatformChatHttpResponse response;
    const IntegrationStatus sent =
        HttpJsonRequest(action == PlatformChatModerationAction::Delete ? L"DELETE" : L"POST", request.url,
                        source->config.accessToken, request.body, response, {}, kModerationTimeoutMs);
    const std::wstring_view answerKey = sent.Failed() ? L"platformChat.moderation.failed" : AnswerKey(response);
    // The body is wiped only after AnswerKey has searched it; the key does not point into it.
    Core::Security::SecureClear(response.body);
    if (!answerKey.empty())
    {
        return Refused(answerKey);
    }

    {
        std::lock_guard lock(mutex);
        // A source that reconnected or changed chat meanwhile: the platform's action
        // stands, the local chat waits for the next refresh.
        if (StillCurrentLocked(state, *source) && !ApplyLocallyLocked(state, *source, message, action))
        {
            // By now the platform has carried out the action, so this status concerns the local
            // chat alone.
            return Refused(L"platformChat.moderation.localRefreshFailed");
        }
    }
    return MakeLocalizedIntegrationStatus(IntegrationStatusCode::Ok, L"platformChat.moderation.applied");
}

} // namespace Orvex::Native::Integrations
