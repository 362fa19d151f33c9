#include "runtime/integrations/chat/youtube/YouTubeChatItems.h"

#include "foundation/text/Ascii.h"
#include "runtime/core/accounts/YouTubeOAuthClient.h"
#include "runtime/integrations/chat/PlatformChatMessage.h"
#include "runtime/integrations/chat/PlatformChatTransport.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace Orvex::Native::Integrations
{

const std::array<std::wstring_view, 100> kYouTubeCustomEmojis = {
    L":baseball-white-cap-out:",
    L":body-blue-raised-arms:",
    L":body-green-covering-eyes:",
    L":body-turquoise-yoga-pose:",
    L":buffering:",
    L":card-red-penalty:",
    L":cat-orange-whistling:",
    L":chillwcat:",
    L":chillwdog:",
    L":clock-turquoise-looking-up:",
    L":dothefive:",
    L":elbowbump:",
    L":elbowcough:",
    L":eyes-pink-heart-shape:",
    L":eyes-purple-crying:",
    L":face-blue-covering-eyes:",
    L":face-blue-droopy-eyes:",
    L":face-blue-heart-eyes:",
    L":face-blue-question-mark:",
    L":face-blue-smiling:",
    L":face-blue-spam-shape:",
    L":face-blue-star-eyes:",
    L":face-blue-three-eyes:",
    L":face-blue-wide-eyes:",
    L":face-fuchsia-flower-shape:",
    L":face-fuchsia-poop-shape:",
    L":face-fuchsia-tongue-out:",
    L":face-fuchsia-wide-eyes:",
    L":face-green-smiling:",
    L":face-orange-biting-nails:",
    L":face-orange-frowning:",
    L":face-orange-raised-eyebrow:",
    L":face-orange-tv-shape:",
    L":face-pink-drinking-tea:",
    L":face-pink-tears:",
    L":face-purple-crying:",
    L":face-purple-open-box:",
    L":face-purple-rain-drops:",
    L":face-purple-smiling-fangs:",
    L":face-purple-smiling-tears:",
    L":face-purple-sweating:",
    L":face-purple-wide-eyes:",
    L":face-red-droopy-eyes:",
    L":face-red-heart-shape:",
    L":face-red-smiling-live:",
    L":face-turquoise-covering-eyes:",
    L":face-turquoise-drinking-coffee:",
    L":face-turquoise-music-note:",
    L":face-turquoise-speaker-shape:",
    L":finger-red-number-one:",
    L":fish-orange-wide-eyes:",
    L":glasses-purple-yellow-diamond:",
    L":goat-turquoise-white-horns:",
    L":goodvibes:",
    L":hand-green-crystal-ball:",
    L":hand-orange-covering-eyes:",
    L":hand-pink-waving:",
    L":hand-purple-blue-peace:",
    L":hands-yellow-heart-red:",
    L":hourglass-purple-sand-orange:",
    L":hydrate:",
    L":learning:",
    L":location-yellow-teal-bars:",
    L":medal-yellow-first-red:",
    L":octopus-red-waving:",
    L":oops:",
    L":penguin-blue-waving-tear:",
    L":person-blue-eating-spaghetti:",
    L":person-blue-holding-pencil:",
    L":person-blue-speaking-microphone:",
    L":person-blue-wheelchair-race:",
    L":person-pink-swaying-hair:",
    L":person-purple-stage-event:",
    L":person-turqouise-waving:",
    L":person-turquoise-crowd-surf:",
    L":person-turquoise-waving-speech:",
    L":person-turquoise-wizard-wand:",
    L":person-turquoise-writing-headphones:",
    L":person-yellow-podium-blue:",
    L":pillow-turquoise-hot-chocolate:",
    L":planet-orange-purple-ring:",
    L":popcorn-yellow-striped-smile:",
    L":rocket-red-countdown-liftoff:",
    L":sanitizer:",
    L":shelterin:",
    L":socialdist:",
    L":stayhome:",
    L":stopwatch-blue-hand-timer:",
    L":takeout:",
    L":text-green-game-over:",
    L":text-yellow-goal:",
    L":thanksdoc:",
    L":trophy-yellow-smiling:",
    L":videocall:",
    L":virtualhug:",
    L":volcano-green-lava-orange:",
    L":washhands:",
    L":whistle-red-blow:",
    L":yougotthis:",
    L":yt:",
};

namespace
{

using Core::Security::JsonValue;

constexpr std::size_t kMaximumEmojiReplacements = 256;
constexpr std::size_t kMaximumShortcutSpan = 100;

const JsonValue* Member(const JsonValue* object, std::string_view name)
{
    return object != nullptr && object->ObjectValue() != nullptr ? object->FindInsensitive(name) : nullptr;
}

const JsonValue* ObjectMember(const JsonValue* object, std::string_view name)
{
    const JsonValue* member = Member(object, name);
    return member != nullptr && member->ObjectValue() != nullptr ? member : nullptr;
}

std::wstring Text(const JsonValue* object, std::string_view name)
{
    return object != nullptr ? JsonStringValue(*object, name) : std::wstring();
}

bool Flag(const JsonValue* object, std::string_view name, bool fallback = false)
{
    return object != nullptr ? JsonBooleanValue(*object, name, fallback) : fallback;
}

std::optional<std::int64_t> Count(const JsonValue* object, std::string_view name)
{
    const std::optional<std::uint64_t> count = Core::Security::ReadYouTubeCount(object, name);
    if (!count || *count > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(*count);
}

// Seconds and nanoseconds in one unsigned 64-bit count, or nothing when it does not fit.
std::optional<std::int64_t> Nanoseconds(std::uint64_t seconds, std::uint64_t nanos)
{
    constexpr std::uint64_t kBillion = 1000000000;
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    if (seconds > (max - nanos) / kBillion)
    {
        return std::nullopt;
    }
    const std::uint64_t total = seconds * kBillion + nanos;
    // The record keeps a signed count; a total beyond it cannot be held either.
    if (total > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(total);
}

// "1.5s" or {"seconds": 1, "nanos": 500000000}.
std::optional<std::int64_t> GiftDuration(const JsonValue* duration)
{
    if (duration == nullptr)
    {
        return std::nullopt;
    }
    if (const std::string* text = duration->String())
    {
        std::string_view rest(*text);
        if (rest.empty() || rest.back() != 's')
        {
            return std::nullopt;
        }
        rest.remove_suffix(1);
        const std::size_t dot = rest.find('.');
        const std::string_view whole = rest.substr(0, dot);
        const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
        const auto digits = [](std::string_view part) {
            return std::all_of(part.begin(), part.end(), [](char c) { return Core::Text::IsAsciiDigit(c); });
        };
        if (whole.empty() || !digits(whole) || !digits(fraction) || fraction.size() > 9 ||
            (dot != std::string_view::npos && fraction.empty()))
        {
            return std::nullopt;
        }
        std::uint64_t seconds = 0;
        for (const char c : whole)
        {
            const auto digit = static_cast<std::uint64_t>(c - '0');
            if (seconds > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            {
                return std::nullopt;
            }
            seconds = seconds * 10 + digit;
        }
        std::uint64_t nanos = 0;
        for (std::size_t i = 0; i < 9; ++i)
        {
            nanos = nanos * 10 + (i < fraction.size() ? static_cast<std::uint64_t>(fraction[i] - '0') : 0);
        }
        return Nanoseconds(seconds, nanos);
    }
    if (duration->ObjectValue() != nullptr)
    {
        const std::optional<std::uint64_t> seconds = Core::Security::ReadYouTubeCount(duration, "seconds");
        const std::optional<std::uint64_t> nanos = Core::Security::ReadYouTubeCount(duration, "nanos");
        if (!seconds || nanos.value_or(0) > 999999999)
        {
            return std::nullopt;
        }
        return Nanoseconds(*seconds, nanos.value_or(0));
    }
    return std::nullopt;
}

bool IsSkippedType(const std::wstring& type)
{
    static constexpr std::array<std::wstring_view, 7> kSkipped = {
        L"messageDeletedEvent", L"messageRetractedEvent",       L"tombstone",
        L"userBannedEvent",     L"chatEndedEvent",              L"sponsorOnlyModeStartedEvent",
        L"sponsorOnlyModeEndedEvent"};
    return std::find(kSkipped.begin(), kSkipped.end(), type) != kSkipped.end();
}

// True when the element was a deletion and is done.
bool AppendDeletion(const JsonValue& item, const JsonValue* snippet, const std::wstring& type,
                    PlatformChatRefreshResult& result)
{
    PlatformChatRefreshResult::Deletion deletion;
    if (type == L"messageDeletedEvent")
    {
        deletion.platformMessageId = Text(ObjectMember(snippet, "messageDeletedDetails"), "deletedMessageId");
    }
    else if (type == L"messageRetractedEvent")
    {
        deletion.platformMessageId = Text(ObjectMember(snippet, "messageRetractedDetails"), "retractedMessageId");
    }
    else if (type == L"tombstone")
    {
        deletion.platformMessageId = Text(&item, "id");
    }
    else if (type == L"userBannedEvent")
    {
        const std::wstring channel =
            Text(ObjectMember(ObjectMember(snippet, "userBannedDetails"), "bannedUserDetails"), "channelId");
        if (!channel.empty())
        {
            deletion.authorId = L"youtube:" + channel;
        }
    }
    if (deletion.platformMessageId.empty() && deletion.authorId.empty())
    {
        return false;
    }
    result.deletions.push_back(std::move(deletion));
    return true;
}

std::wstring MessageText(const JsonValue* snippet, const std::wstring& type)
{
    if (type == L"superChatEvent")
    {
        const JsonValue* details = ObjectMember(snippet, "superChatDetails");
        if (Member(details, "userComment") != nullptr)
        {
            return Text(details, "userComment");
        }
    }
    std::wstring text = Text(snippet, "displayMessage");
    if (!text.empty())
    {
        return text;
    }
    if (type == L"textMessageEvent")
    {
        return Text(ObjectMember(snippet, "textMessageDetails"), "messageText");
    }
    if (type == L"superStickerEvent")
    {
        return Text(ObjectMember(ObjectMember(snippet, "superStickerDetails"), "superStickerMetadata"), "altText");
    }
    return {};
}

void ApplyTypeDetails(const JsonValue& item, const JsonValue* snippet, const std::wstring& type,
                      PlatformChatMessageSnapshot& message)
{
    if (type == L"superChatEvent")
    {
        if (const JsonValue* details = ObjectMember(snippet, "superChatDetails"))
        {
            message.paymentAmountMicros = Count(details, "amountMicros");
            message.paymentCurrency = Text(details, "currency");
            message.paymentLabel = Text(details, "amountDisplayString");
            if (message.paymentLabel.empty() && message.paymentAmountMicros)
            {
                message.paymentLabel = YouTubeAmountText(*message.paymentAmountMicros, message.paymentCurrency);
            }
        }
    }
    else if (type == L"superStickerEvent")
    {
        if (const JsonValue* details = ObjectMember(snippet, "superStickerDetails"))
        {
            message.paymentAmountMicros = Count(details, "amountMicros");
            message.paymentCurrency = Text(details, "currency");
            message.paymentLabel = Text(details, "amountDisplayString");
            const JsonValue* sticker = ObjectMember(details, "superStickerMetadata");
            message.mediaAltText = Text(sticker, "altText");
            message.stickerId = Text(sticker, "stickerId");
        }
    }
    else if (type == L"memberMilestoneChatEvent")
    {
        if (const JsonValue* details = ObjectMember(snippet, "memberMilestoneChatDetails"))
        {
            message.membershipMonths = Count(details, "memberMonth");
            message.membershipLevel = Text(details, "memberLevelName");
            const std::int64_t months = JsonIntegerValue(*details, "memberMonth", 0);
            if (months > 0)
            {
                message.paymentLabel = std::to_wstring(months) + L" months";
            }
        }
    }
    else if (type == L"newSponsorEvent")
    {
        if (const JsonValue* details = ObjectMember(snippet, "newSponsorDetails"))
        {
            message.membershipLevel = Text(details, "memberLevelName");
            message.isMembershipUpgrade = Flag(details, "isUpgrade");
        }
    }
    else if (type == L"membershipGiftingEvent")
    {
        if (const JsonValue* details = ObjectMember(snippet, "membershipGiftingDetails"))
        {
            message.giftCount = Count(details, "giftMembershipsCount");
            message.membershipLevel = Text(details, "giftMembershipsLevelName");
            message.giftGroupId = Text(&item, "id");
        }
    }
    else if (type == L"giftMembershipReceivedEvent")
    {
        if (const JsonValue* details = ObjectMember(snippet, "giftMembershipReceivedDetails"))
        {
            message.giftCount = 1;
            message.membershipLevel = Text(details, "memberLevelName");
            message.giftGroupId = Text(details, "associatedMembershipGiftingMessageId");
            message.giftRelatedEventId = message.giftGroupId;
        }
    }
    else if (type == L"giftEvent")
    {
        if (const JsonValue* details = ObjectMember(snippet, "giftDetails"))
        {
            message.paymentUnits = Count(details, "jewelsAmount");
            message.paymentUnit = L"Jewels";
            message.giftName = Text(details, "giftName");
            message.mediaUrl = Text(details, "giftUrl");
            message.mediaAltText = Text(details, "altText");
            message.giftComboCount = Count(details, "comboCount");
            message.giftDurationNanoseconds = GiftDuration(Member(details, "giftDuration"));
        }
    }
}

} // namespace

YouTubeCustomEmojiImages::YouTubeCustomEmojiImages(std::wstring_view imageBase,
                                                   const std::map<std::wstring, std::wstring>& imageIds)
{
    if (imageBase.empty())
    {
        return;
    }
    for (std::size_t i = 0; i < kYouTubeCustomEmojis.size(); ++i)
    {
        const auto found = imageIds.find(std::wstring(kYouTubeCustomEmojis[i]));
        if (found != imageIds.end() && !found->second.empty())
        {
            addresses_[i] = std::wstring(imageBase) + L"/" + found->second + L"=w48-h48-c-k-nd";
        }
    }
}

PlatformChatMessageKind YouTubeMessageKind(const std::wstring& type)
{
    if (type == L"superChatEvent")
    {
        return PlatformChatMessageKind::SuperChat;
    }
    if (type == L"superStickerEvent")
    {
        return PlatformChatMessageKind::SuperSticker;
    }
    if (type == L"newSponsorEvent" || type == L"memberMilestoneChatEvent" || type == L"sponsorOnlyModeStartedEvent" ||
        type == L"sponsorOnlyModeEndedEvent")
    {
        return PlatformChatMessageKind::Membership;
    }
    if (type == L"membershipGiftingEvent" || type == L"giftMembershipReceivedEvent" || type == L"giftEvent")
    {
        return PlatformChatMessageKind::Gift;
    }
    return PlatformChatMessageKind::Text;
}

std::wstring YouTubeAmountText(std::int64_t micros, std::wstring_view currency)
{
    const auto amount = static_cast<std::uint64_t>(micros < 0 ? 0 : micros);
    std::wstring text = std::to_wstring(amount / 1000000);
    if (const std::uint64_t remainder = amount % 1000000; remainder != 0)
    {
        std::wstring fraction = std::to_wstring(remainder);
        fraction.insert(0, 6 - fraction.size(), L'0');
        while (fraction.back() == L'0')
        {
            fraction.pop_back();
        }
        text.append(L".").append(fraction);
    }
    if (!currency.empty())
    {
        text.append(L" ").append(currency);
    }
    return text;
}

std::vector<PlatformChatImageReplacement> YouTubeCustomEmojiReplacements(std::wstring_view text,
                                                                         const YouTubeCustomEmojiImages& images)
{
    std::vector<PlatformChatImageReplacement> replacements;
    std::size_t i = 0;
    std::uint64_t p = 0;
    while (i < text.size() && replacements.size() < kMaximumEmojiReplacements)
    {
        if (text[i] == L':' && i + 1 < text.size())
        {
            const std::size_t j = text.find(L':', i + 1);
            if (j != std::wstring_view::npos && j - i <= kMaximumShortcutSpan)
            {
                const std::wstring_view candidate = text.substr(i, j - i + 1);
                const auto found = std::lower_bound(kYouTubeCustomEmojis.begin(), kYouTubeCustomEmojis.end(), candidate);
                if (found != kYouTubeCustomEmojis.end() && *found == candidate)
                {
                    const auto row = static_cast<std::size_t>(found - kYouTubeCustomEmojis.begin());
                    replacements.push_back({p, p + (j - i), images.Address(row), std::wstring(candidate)});
                    p += (j - i) + 1;
                    i = j + 1;
                    continue;
                }
            }
        }
        i += PlatformChatCharacterUnits(text, i);
        ++p;
    }
    return replacements;
}

void AppendYouTubeChatItem(const JsonValue& item, const PlatformChatSourceConfig& config, std::uint64_t now,
                           const YouTubeCustomEmojiImages& images, PlatformChatRefreshResult& result)
{
    const JsonValue* snippet = ObjectMember(&item, "snippet");
    const std::wstring type = Text(snippet, "type");
    if (AppendDeletion(item, snippet, type, result))
    {
        return;
    }
    const PlatformChatMessageKind kind = YouTubeMessageKind(type);
    std::wstring id = Text(&item, "id");
    if (snippet == nullptr || type.empty() ||
        (!Flag(snippet, "hasDisplayContent", true) && kind == PlatformChatMessageKind::Text) || IsSkippedType(type) ||
        id.empty())
    {
        return;
    }
    const JsonValue* author = ObjectMember(&item, "authorDetails");
    PlatformChatMessageSnapshot message =
        MakePlatformChatMessage(config, std::move(id), Text(author, "displayName"), MessageText(snippet, type), kind,
                                ParseIso8601Utc(Text(snippet, "publishedAt"), now));
    if (author != nullptr)
    {
        const std::wstring channel = Text(author, "channelId");
        if (!channel.empty())
        {
            message.authorId = L"youtube:" + channel;
        }
        message.authorProfileImageUrl = Text(author, "profileImageUrl");
        message.isMember = message.isMember || Flag(author, "isChatSponsor");
        message.isModerator = Flag(author, "isChatModerator");
        message.isOwner = Flag(author, "isChatOwner");
        const struct
        {
            std::string_view name;
            std::uint32_t bit;
        } roles[] = {{"isChatSponsor", kPlatformChatRoleMember},
                     {"isChatModerator", kPlatformChatRoleModerator},
                     {"isChatOwner", kPlatformChatRoleOwner}};
        for (const auto& role : roles)
        {
            if (Member(author, role.name) != nullptr)
            {
                message.authorRolesKnown |= role.bit;
            }
        }
        if (message.isMember && kind == PlatformChatMessageKind::Text)
        {
            message.typeLabel = L"Member";
        }
    }
    message.eventType = type;
    ApplyTypeDetails(item, snippet, type, message);
    message.hasDisplayContent = type == L"superChatEvent" || type == L"superStickerEvent" ||
                                Flag(snippet, "hasDisplayContent", true);
    message.isAnonymousAuthor = author == nullptr || Text(author, "channelId").empty();

    message.parts.clear();
    std::vector<PlatformChatImageReplacement> replacements = YouTubeCustomEmojiReplacements(message.text, images);
    ApplyImageReplacements(message.text, std::move(replacements), message);
    AddTextPartIfNeeded(message);
    result.messages.push_back(std::move(message));
}

} // namespace Orvex::Native::Integrations
