/*
 * Polls a broker for the chat of X, Kick and Instagram and turns its JSON answer into messages,
 * deletions and the names of unavailable events. The provider kind selects the needed scope, the
 * broker flow and the status keys; after that all three share one path, with branches for author
 * ids, roles and images. Kick entries that carry an event also pass through ApplyKickEvent, which
 * sets the kind and payment fields and calls ApplyKickUser for the roles. The cursor from the
 * answer is stored only after the entries have been handled, so an abandoned poll is repeated from
 * the old position.
 */
#include "runtime/integrations/chat/relay/RelayChat.h"

#include "foundation/json/Json.h"
#include "foundation/security/EncodingHelpers.h"
#include "runtime/core/accounts/BroadcastServicesConfig.h"
#include "runtime/core/accounts/DesktopOAuthBrokerClient.h"
#include "runtime/core/accounts/YouTubeOAuthClient.h"
#include "runtime/integrations/IntegrationsClock.h"
#include "runtime/integrations/chat/PlatformChatImages.h"
#include "runtime/integrations/chat/PlatformChatMessage.h"
#include "runtime/integrations/chat/PlatformChatTransport.h"

#include <algorithm>
#include <limits>
#include <string>

namespace Orvex::Native::Integrations
{
namespace
{

using Core::Security::JsonValue;

constexpr std::uint64_t kFailureRetrySeconds = 10;
constexpr std::int64_t kDefaultPollSeconds = 3;
constexpr std::int64_t kMinimumPollSeconds = 1;
constexpr std::int64_t kMaximumPollSeconds = 60;
constexpr std::size_t kMaximumUnavailableEventBytes = 128;
constexpr std::uint64_t kNanosecondsPerSecond = 1'000'000'000;

// The views refer to string literals, so a copy of this struct stays valid for the whole run.
struct RelayPlatform
{
    std::wstring_view scope;
    Core::Security::DesktopOAuthFlow flow;
    std::wstring_view scopeMissingKey;
    std::wstring_view connectedKey;
};

RelayPlatform PlatformOf(PlatformChatProviderKind kind)
{
    switch (kind)
    {
    case PlatformChatProviderKind::X:
        return {L"broadcast.read", Core::Security::DesktopOAuthFlow::BroadcastX,
                L"native.AccountPlatformChat.RefreshRelayChatSource.05bbd105cc68",
                L"native.AccountPlatformChat.RefreshRelayChatSource.91a28554af0c"};
    case PlatformChatProviderKind::Kick:
        return {L"events:subscribe", Core::Security::DesktopOAuthFlow::BroadcastKick,
                L"native.AccountPlatformChat.RefreshRelayChatSource.5dfb93fbacc0",
                L"native.AccountPlatformChat.RefreshRelayChatSource.8193a83db8c2"};
    // Instagram has no case of its own, so a further provider kind sent here would be handled as
    // Instagram until it gets one.
    default:
        return {L"instagram_business_manage_comments", Core::Security::DesktopOAuthFlow::BroadcastInstagram,
                L"native.instagramChat.reconnect", L"native.instagramChat.connected"};
    }
}

// Keeps the text and key only. The code is dropped, so the connected message goes through here as
// well.
void SetStatus(PlatformChatRefreshResult& result, std::wstring_view key)
{
    const IntegrationStatus status = MakeLocalizedIntegrationStatus(IntegrationStatusCode::ServiceUnavailable, key);
    result.statusMessage = status.message;
    result.statusKey = std::wstring(key);
}

// A missing member and one that is not a string read as empty, so both count as absent.
bool NonEmptyString(const JsonValue& object, std::string_view name)
{
    return !JsonStringValue(object, name).empty();
}

// The roles a Kick event's user object tells, and whether it is anonymous.
void ApplyKickUser(const JsonValue* user, const PlatformChatSourceConfig& config, PlatformChatMessageSnapshot& message)
{
    // Without a user object the fields the caller has set stand, and no further role is marked as
    // known.
    if (user == nullptr || user->ObjectValue() == nullptr)
    {
        return;
    }
    const bool anonymous = JsonBooleanValue(*user, "is_anonymous", false);
    if (anonymous)
    {
        // RefreshRelayChatSource has already filled in name, id and picture from the entry, so
        // they must be wiped again to keep the author anonymous.
        message.isAnonymousAuthor = true;
        message.authorName.clear();
        message.authorId.clear();
        message.authorProfileImageUrl.clear();
    }
    if (const JsonValue::Array* badges = JsonArrayValue(JsonMemberOf(JsonMemberOf(user, "identity"), "badges")))
    {
        // These bits say that the answer is known, not that the author has the role: an empty
        // badge list still tells that no moderator badge was present.
        message.authorRolesKnown |= kPlatformChatRoleMember | kPlatformChatRoleModerator;
        for (const JsonValue& badge : *badges)
        {
            const std::wstring type = badge.ObjectValue() != nullptr ? JsonStringValue(badge, "type") : L"";
            // Badges can only add a role. A membership set earlier, by the entry or by a
            // subscription event, survives a list without a subscriber badge.
            message.isMember = message.isMember || type == L"subscriber";
            message.isModerator = message.isModerator || type == L"moderator";
        }
    }
    // An anonymous author is recorded as known not to be the owner, and the id is not compared.
    if (anonymous)
    {
        message.isOwner = false;
        message.authorRolesKnown |= kPlatformChatRoleOwner;
        return;
    }
    const std::wstring userId = JsonStringValue(*user, "user_id");
    message.isOwner = userId == config.providerAccountId;
    // The owner answer counts as known only when there was an id to compare.
    if (!userId.empty())
    {
        message.authorRolesKnown |= kPlatformChatRoleOwner;
    }
}

// Refines a message that was built as plain text. The event type decides the kind, the payment
// fields and which member holds the user; an unlisted type stays Text and reads "sender".
void ApplyKickEvent(const JsonValue& entry, const JsonValue& event, std::wstring eventType,
                    const PlatformChatSourceConfig& config, PlatformChatMessageSnapshot& message)
{
    std::string_view userMember = "sender";
    if (eventType == L"channel.subscription.new" || eventType == L"channel.subscription.renewal")
    {
        userMember = "subscriber";
        message.kind = PlatformChatMessageKind::Membership;
        message.isMember = true;
        message.authorRolesKnown |= kPlatformChatRoleMember;
        if (const std::optional<std::uint64_t> months = Core::Security::ReadYouTubeCount(&event, "duration"))
        {
            // The count is unsigned, so it is capped at the signed maximum before the cast, which
            // would otherwise turn a huge value negative.
            message.membershipMonths = static_cast<std::int64_t>(
                std::min<std::uint64_t>(*months, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
        }
    }
    else if (eventType == L"channel.subscription.gifts")
    {
        userMember = "gifter";
        message.kind = PlatformChatMessageKind::Gift;
        if (const JsonValue::Array* giftees = JsonArrayValue(JsonMemberOf(&event, "giftees")))
        {
            // The number of entries in the list is the gift count: three giftees give 3.
            message.giftCount = static_cast<std::int64_t>(giftees->size());
        }
        // The group is named after this event's own message id.
        message.giftGroupId = message.platformMessageId;
    }
    else if (eventType == L"kicks.gifted")
    {
        message.kind = PlatformChatMessageKind::Paid;
        const JsonValue* gift = JsonMemberOf(&event, "gift");
        const JsonValue* giftObject = gift != nullptr && gift->ObjectValue() != nullptr ? gift : nullptr;
        const std::optional<std::uint64_t> amount = Core::Security::ReadYouTubeCount(giftObject, "amount");
        // An amount of 500 gives 500 units and the label "500 Kicks". One beyond the signed range
        // is left out rather than capped, since a capped sum would be a wrong payment.
        if (amount && *amount <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        {
            message.paymentUnits = static_cast<std::int64_t>(*amount);
            message.paymentLabel = std::to_wstring(*amount) + L" Kicks";
        }
        message.paymentUnit = L"Kicks";
        message.giftName = giftObject != nullptr ? JsonStringValue(*giftObject, "name") : L"";
        const std::optional<std::uint64_t> pinned = Core::Security::ReadYouTubeCount(giftObject, "pinned_time_seconds");
        // The limit is divided first so that the multiplication cannot overflow: at most
        // 9223372036 seconds pass. A pin of 600 seconds becomes 600000000000 nanoseconds.
        if (pinned &&
            *pinned <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) / kNanosecondsPerSecond)
        {
            message.giftDurationNanoseconds = static_cast<std::int64_t>(*pinned * kNanosecondsPerSecond);
        }
    }
    else if (eventType == L"channel.followed")
    {
        // A follow keeps the Text kind and therefore does not count as paid; only the place of the
        // user differs.
        userMember = "follower";
    }
    // Moved only after the last comparison, because the parameter is not usable as the event name
    // afterwards.
    message.eventType = std::move(eventType);
    ApplyKickUser(JsonMemberOf(&event, userMember), config, message);
    // The kind must be final by now. Membership, Gift and Paid all count as paid, so a
    // subscription renewal does too.
    message.isPaid = message.kind != PlatformChatMessageKind::Text;
    message.typeLabel = PlatformChatMessageTypeLabel(message.kind);
    // An event without text, such as a bare gift, has no display content.
    message.hasDisplayContent = !message.text.empty();
    message.isReply = NonEmptyString(entry, "replyTo");
}

} // namespace

PlatformChatRefreshResult RefreshRelayChatSource(const PlatformChatRefreshWorkItem& item)
{
    const std::uint64_t now = IntegrationsUnixSeconds();
    const PlatformChatSourceConfig& config = item.config;
    const RelayPlatform platform = PlatformOf(config.kind);
    PlatformChatRefreshResult result;
    result.sourceId = item.sourceId;
    result.resolvedChatId = item.resolvedChatId;
    result.readCursor = item.readCursor;
    // Set ahead of the checks so that each early return waits ten seconds; only a completed poll
    // replaces it.
    result.nextRefreshAt = now + kFailureRetrySeconds;
    if (!HasScope(config.providerAccountScope, platform.scope))
    {
        SetStatus(result, platform.scopeMissingKey);
        return result;
    }

    const Core::Security::DesktopOAuthBrokerClient broker(Core::Security::ResolveDesktopOAuthBrokerRuntimeConfig());
    // JsonQuoted supplies the quotes and escaping, so the values must not be quoted again. The
    // configured broadcast id takes precedence over the id kept from an earlier poll.
    std::string request = "{\"cursor\":" + JsonQuoted(item.readCursor) + ",\"eventId\":" +
                          JsonQuoted(!config.broadcastId.empty() ? config.broadcastId : item.resolvedChatId) + "}";
    std::string body;
    Core::Security::BroadcastAccountFailureKind failure = Core::Security::BroadcastAccountFailureKind::None;
    // Wipes the answer on every way out of the function. It is declared after body and so is
    // destroyed before it, while the reference is still valid.
    struct BodyGuard
    {
        std::string& body;
        ~BodyGuard() { Core::Security::SecureClear(body); }
    } guard{body};
    // The broker call receives the result's statusMessage directly, so a failure needs no text of
    // its own here.
    if (!broker.ExecuteBroadcastAccountOperation(platform.flow, L"chat-poll", config.accessToken, std::move(request),
                                                 body, result.statusMessage, failure))
    {
        result.authenticationExpired = failure == Core::Security::BroadcastAccountFailureKind::ReconnectRequired;
        return result;
    }

    JsonValue root;
    std::wstring error;
    if (!ParseJsonObject(body, root, error))
    {
        result.statusMessage = L"Chat provider returned an unreadable response.";
        return result;
    }
    const JsonValue::Array* entries = JsonArrayValue(root.FindInsensitive("messages"));
    // A missing list ends the poll as a failure, while an empty one goes on and still moves the
    // cursor.
    if (entries == nullptr)
    {
        SetStatus(result, L"native.AccountPlatformChat.RefreshRelayChatSource.c97586583834");
        return result;
    }
    if (const JsonValue::Array* unavailable = JsonArrayValue(root.FindInsensitive("unavailableEvents")))
    {
        for (const JsonValue& name : *unavailable)
        {
            const std::string* text = name.String();
            // The limit counts UTF-8 bytes, not characters. Longer names and values that are not
            // strings are skipped without failing the poll.
            if (text != nullptr && text->size() <= kMaximumUnavailableEventBytes)
            {
                result.unavailableEvents.push_back(JsonText(&name));
            }
        }
    }
    const bool isX = config.kind == PlatformChatProviderKind::X;
    const std::wstring eventId = JsonStringValue(root, "eventId");
    // An X answer that names another broadcast is dropped whole: its messages and cursor are not
    // taken over.
    if (isX && eventId != config.broadcastId)
    {
        return result;
    }

    for (const JsonValue& entry : *entries)
    {
        if (entry.ObjectValue() == nullptr)
        {
            continue;
        }
        const std::wstring id = JsonStringValue(entry, "id");
        if (id.empty())
        {
            continue;
        }
        // A removed X entry becomes a deletion for its id and must not be added as a message as
        // well.
        if (isX && JsonBooleanValue(entry, "removed", false))
        {
            result.deletions.push_back({id, L""});
            continue;
        }
        std::wstring author = JsonStringValue(entry, "author");
        if (isX)
        {
            const std::wstring username = JsonStringValue(entry, "username");
            // An author "Ann" with the username "ann_live" becomes "Ann (@ann_live)"; equal names
            // are shown once.
            if (!username.empty() && username != author)
            {
                author += L" (@" + username + L")";
            }
        }
        const std::wstring authorId = JsonStringValue(entry, "authorId");
        const std::wstring text = JsonStringValue(entry, "text");
        const std::uint64_t createdAt = ParseIso8601Utc(JsonStringValue(entry, "createdAt"), now);
        PlatformChatMessageSnapshot message =
            MakePlatformChatMessage(config, id, author, text, PlatformChatMessageKind::Text, createdAt);
        switch (config.kind)
        {
        case PlatformChatProviderKind::X:
            message.authorId = L"x:" + authorId;
            break;
        case PlatformChatProviderKind::Kick:
            message.authorId = L"kick:" + authorId;
            break;
        default:
        {
            // Falls back to the author name when there is no id. The account id is part of the
            // key, as in "instagram:17:ann", so equal names seen by two accounts stay apart; with
            // neither id nor name it stays empty.
            const std::wstring& who = !authorId.empty() ? authorId : author;
            message.authorId = who.empty() ? L"" : L"instagram:" + config.providerAccountId + L":" + who;
            break;
        }
        }
        message.isMember = JsonBooleanValue(entry, "member", false);
        message.authorProfileImageUrl = JsonStringValue(entry, "picture");
        if (isX)
        {
            message.isOwner = authorId == config.providerAccountId;
            message.isModerator = JsonBooleanValue(entry, "moderator", false);
            message.isReply = NonEmptyString(entry, "replyTo");
            ApplyImageReplacements(
                message.text,
                TwemojiReplacements(message.text, Core::Security::CurrentBroadcastServicesConfig().twemojiImageBase),
                message);
        }
        else if (config.kind == PlatformChatProviderKind::Kick)
        {
            std::wstring eventType = JsonStringValue(entry, "eventType");
            const JsonValue* event = entry.FindInsensitive("event");
            // Both the type and an event object are needed; otherwise the entry remains an
            // ordinary text message.
            if (!eventType.empty() && event != nullptr && event->ObjectValue() != nullptr)
            {
                // Runs before the emote replacement, so hasDisplayContent is judged on the text as
                // it stood before that step.
                ApplyKickEvent(entry, *event, std::move(eventType), config, message);
            }
            ApplyImageReplacements(
                message.text,
                KickEmoteReplacements(message.text, Core::Security::CurrentBroadcastServicesConfig().kickFileHost),
                message);
        }
        result.messages.push_back(std::move(message));
    }
    // Kick and Instagram keep the id that came with the work item.
    if (isX)
    {
        result.resolvedChatId = eventId;
    }
    // An answer without a cursor stores an empty one, which the next request then sends.
    result.readCursor = JsonStringValue(root, "cursor");
    // A missing value gives 3 seconds, 0 gives 1 and 600 gives 60. Clamping comes before the
    // unsigned cast, where a negative number would turn into an enormous delay.
    const std::int64_t pollSeconds = std::clamp(JsonIntegerValue(root, "pollSeconds", kDefaultPollSeconds),
                                                kMinimumPollSeconds, kMaximumPollSeconds);
    result.nextRefreshAt = now + static_cast<std::uint64_t>(pollSeconds);
    result.connected = true;
    SetStatus(result, platform.connectedKey);
    return result;
}

} // namespace Orvex::Native::Integrations
