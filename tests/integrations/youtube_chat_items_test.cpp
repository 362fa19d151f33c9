/*
 * Checks how a single YouTube chat element, given as JSON, turns into a message, a deletion or
 * nothing. Item composes the JSON, Read parses it and hands it to AppendYouTubeChatItem with a
 * fixed account, arrival time and emoji set, and One unwraps the result when exactly one message
 * is expected. Amounts, message kinds and emoji positions are also tested by calling their
 * functions directly. No test here starts the fixture's server; the suite only adds its setup and
 * the check of standard error.
 */
#include "runtime/core/accounts/BroadcastServicesConfig.h"
#include "runtime/integrations/chat/youtube/YouTubeChatItems.h"

#include "tests/integrations/youtube_chat_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Orvex::Tests::Integrations
{
namespace
{

using namespace Orvex::Native::Integrations;
using Native::Core::Security::JsonValue;

// The arrival time in Unix seconds. It is the midnight that begins the day used in the publishedAt
// values below, so an expected creation time is this value plus the time of day.
constexpr std::uint64_t kNow = 1714521600;

// The account id becomes part of each message id: element m1 turns into youtube:UCme:m1.
PlatformChatSourceConfig Config()
{
    PlatformChatSourceConfig config;
    config.kind = PlatformChatProviderKind::YouTube;
    config.sourceId = L"layout|profile";
    config.providerAccountId = L"UCme";
    config.platformName = L"YouTube";
    return config;
}

// Built once and kept for the whole run, so the returned reference stays valid. It has ids for two
// emoji only; :oops: has none, which the tests below rely on.
const YouTubeCustomEmojiImages& Images()
{
    static const YouTubeCustomEmojiImages images(L"https://emoji.test",
                                                 {{L":yt:", L"ytid"}, {L":hydrate:", L"hyd"}});
    return images;
}

// Each call starts from an empty result, so what it holds afterwards comes from this one element.
PlatformChatRefreshResult Read(const std::string& json, const YouTubeCustomEmojiImages& images = Images())
{
    JsonValue item;
    std::wstring error;
    // EXPECT is used because GoogleTest's ASSERT macros work only in functions returning void.
    // After a parse failure the element is still passed on.
    EXPECT_TRUE(Native::Core::Security::ParseJson(json, item, error, 1 << 20)) << json;
    PlatformChatRefreshResult result;
    AppendYouTubeChatItem(item, Config(), kNow, images, result);
    return result;
}

// Falls back to a default message when there is none, so a failed expectation is reported without
// calling front() on an empty vector.
PlatformChatMessageSnapshot One(const std::string& json)
{
    PlatformChatRefreshResult result = Read(json);
    EXPECT_EQ(result.messages.size(), 1U) << json;
    EXPECT_TRUE(result.deletions.empty()) << json;
    return result.messages.empty() ? PlatformChatMessageSnapshot{} : result.messages.front();
}

// The extra arguments are raw JSON fields without a leading comma, which is added here when they
// are not empty. The id is always m1, and the tombstone and gift tests expect that value. With
// `withAuthor` false the author object is left out and `authorExtra` is ignored.
std::string Item(const std::string& type, const std::string& snippetExtra, const std::string& authorExtra = "",
                 bool withAuthor = true)
{
    std::string json = R"({"id":"m1","snippet":{"type":")" + type + R"(","publishedAt":"2024-05-01T12:30:45Z")";
    if (!snippetExtra.empty())
    {
        json += "," + snippetExtra;
    }
    json += "}";
    if (withAuthor)
    {
        json += R"(,"authorDetails":{"channelId":"UCviewer","displayName":" Ann ","profileImageUrl":"https://img/a")";
        if (!authorExtra.empty())
        {
            json += "," + authorExtra;
        }
        json += "}";
    }
    return json + "}";
}

TEST_F(YouTubeChat, ATextMessageWithItsAuthor)
{
    // The empty displayMessage makes the text come from textMessageDetails. Both the text and the
    // author name lose their surrounding spaces.
    const PlatformChatMessageSnapshot message =
        One(Item("textMessageEvent", R"("displayMessage":"","textMessageDetails":{"messageText":" hello "})",
                 R"("isChatModerator":true,"isChatOwner":false)"));
    EXPECT_EQ(message.messageId, L"youtube:UCme:m1");
    EXPECT_EQ(message.text, L"hello");
    EXPECT_EQ(message.authorName, L"Ann");
    EXPECT_EQ(message.authorId, L"youtube:UCviewer");
    EXPECT_EQ(message.authorProfileImageUrl, L"https://img/a");
    // 12:30:45 is 45,045 seconds after midnight.
    EXPECT_EQ(message.createdAt, kNow + 12 * 3600 + 30 * 60 + 45);
    EXPECT_EQ(message.eventType, L"textMessageEvent");
    EXPECT_TRUE(message.isModerator);
    EXPECT_FALSE(message.isOwner);
    EXPECT_FALSE(message.isMember);
    // A role counts as known when its field is present, whatever its value: owner is known to be
    // false. The sponsor field is missing, so isMember is false above without the role being
    // known.
    EXPECT_EQ(message.authorRolesKnown, kPlatformChatRoleModerator | kPlatformChatRoleOwner);
    EXPECT_FALSE(message.isAnonymousAuthor);
    EXPECT_EQ(message.typeLabel, L"Free");
}

TEST_F(YouTubeChat, SponsorsAndAnonymousAuthors)
{
    const PlatformChatMessageSnapshot sponsor =
        One(Item("textMessageEvent", R"("displayMessage":"hi")", R"("isChatSponsor":true)"));
    EXPECT_TRUE(sponsor.isMember);
    // Being a sponsor changes the label of an ordinary message but not its kind.
    EXPECT_EQ(sponsor.kind, PlatformChatMessageKind::Text);
    EXPECT_EQ(sponsor.typeLabel, L"Member");
    // A numeric 1 is accepted as true for the sponsor flag. The paid kind takes precedence in the
    // label, while isMember still records the sponsorship.
    const PlatformChatMessageSnapshot paidSponsor = One(Item(
        "superChatEvent", R"("displayMessage":"x","superChatDetails":{"userComment":"c"})", R"("isChatSponsor":1)"));
    EXPECT_EQ(paidSponsor.typeLabel, L"Super Chat");
    EXPECT_TRUE(paidSponsor.isMember);

    // Without an author object the name falls back to Viewer and no role is known.
    const PlatformChatMessageSnapshot anonymous = One(Item("textMessageEvent", R"("displayMessage":"hi")", "", false));
    EXPECT_EQ(anonymous.authorName, L"Viewer");
    EXPECT_TRUE(anonymous.isAnonymousAuthor);
    EXPECT_TRUE(anonymous.authorId.empty());
    EXPECT_EQ(anonymous.authorRolesKnown, 0U);
    // The channel id decides whether an author is anonymous: this one has a display name, which is
    // kept, but no channel.
    const PlatformChatMessageSnapshot noChannel = One(
        R"({"id":"x","snippet":{"type":"textMessageEvent","displayMessage":"a"},"authorDetails":{"displayName":"B"}})");
    EXPECT_TRUE(noChannel.isAnonymousAuthor);
    EXPECT_TRUE(noChannel.authorId.empty());
    EXPECT_EQ(noChannel.authorName, L"B");
    // A missing or unreadable time stamp is the time the object arrived.
    EXPECT_EQ(One(R"({"id":"x","snippet":{"type":"textMessageEvent","displayMessage":"a"}})").createdAt, kNow);
}

TEST_F(YouTubeChat, SuperChatsAndStickers)
{
    // The amount of 1,500,000 micros gives the label 1.5 EUR. A null comment leaves the text empty
    // instead of showing displayMessage, and a paid message counts as having content even where
    // the element says otherwise.
    const PlatformChatMessageSnapshot euro = One(Item(
        "superChatEvent",
        R"("displayMessage":"shown","hasDisplayContent":false,"superChatDetails":{"amountMicros":1500000,"currency":"EUR","userComment":null})"));
    EXPECT_EQ(euro.kind, PlatformChatMessageKind::SuperChat);
    EXPECT_EQ(euro.paymentAmountMicros, 1500000);
    EXPECT_EQ(euro.paymentCurrency, L"EUR");
    EXPECT_EQ(euro.paymentLabel, L"1.5 EUR");
    EXPECT_TRUE(euro.text.empty());
    EXPECT_TRUE(euro.hasDisplayContent);
    EXPECT_TRUE(euro.isPaid);

    // The amount may also arrive as a string. When YouTube sends its own formatted amount, that
    // becomes the label instead of one computed from the micros.
    const PlatformChatMessageSnapshot shown = One(Item(
        "superChatEvent",
        R"("superChatDetails":{"amountMicros":"1500000","currency":"EUR","amountDisplayString":"€1.50","userComment":"thanks"})"));
    EXPECT_EQ(shown.paymentAmountMicros, 1500000);
    EXPECT_EQ(shown.paymentLabel, L"\u20AC1.50");
    EXPECT_EQ(shown.text, L"thanks");

    const PlatformChatMessageSnapshot sticker = One(Item(
        "superStickerEvent",
        R"("displayMessage":"","superStickerDetails":{"amountMicros":2000000,"currency":"USD","superStickerMetadata":{"altText":"A cat","stickerId":"st1"}})"));
    EXPECT_EQ(sticker.kind, PlatformChatMessageKind::SuperSticker);
    // With no display message, the sticker's alternative text is used as the message text as well.
    EXPECT_EQ(sticker.text, L"A cat");
    EXPECT_EQ(sticker.mediaAltText, L"A cat");
    EXPECT_EQ(sticker.stickerId, L"st1");
    // Unlike the Super Chat above, a sticker without a formatted amount gets no computed label.
    EXPECT_TRUE(sticker.paymentLabel.empty());

    // An amount is divided by 1,000,000 and loses its trailing zeros: 2,990,000 gives 2.99 and
    // 5,000,000 gives 5, while 5,000,001 needs all six decimals. Without a currency there is no
    // trailing space either.
    const struct
    {
        std::int64_t micros;
        const wchar_t* currency;
        const wchar_t* text;
    } amounts[] = {{1500000, L"USD", L"1.5 USD"},       {5000000, L"USD", L"5 USD"}, {2990000, L"USD", L"2.99 USD"},
                   {5000001, L"USD", L"5.000001 USD"},  {250000, L"", L"0.25"}};
    for (const auto& c : amounts)
    {
        EXPECT_EQ(YouTubeAmountText(c.micros, c.currency), c.text);
    }
}

TEST_F(YouTubeChat, MembershipsAndGifts)
{
    const PlatformChatMessageSnapshot milestone = One(Item(
        "memberMilestoneChatEvent",
        R"("displayMessage":"a year","memberMilestoneChatDetails":{"memberMonth":12,"memberLevelName":"Gold"})"));
    EXPECT_EQ(milestone.kind, PlatformChatMessageKind::Membership);
    EXPECT_EQ(milestone.membershipMonths, 12);
    EXPECT_EQ(milestone.membershipLevel, L"Gold");
    // The number of months doubles as the label; at zero months, as in the next case, the label
    // stays empty.
    EXPECT_EQ(milestone.paymentLabel, L"12 months");
    EXPECT_TRUE(milestone.isMember);
    EXPECT_EQ(milestone.typeLabel, L"Member");
    const PlatformChatMessageSnapshot zero =
        One(Item("memberMilestoneChatEvent", R"("displayMessage":"x","memberMilestoneChatDetails":{"memberMonth":0})"));
    EXPECT_EQ(zero.membershipMonths, 0);
    EXPECT_TRUE(zero.paymentLabel.empty());

    // This element has no display message at all and still produces a message, since the details
    // alone are enough.
    const PlatformChatMessageSnapshot upgrade =
        One(Item("newSponsorEvent", R"("newSponsorDetails":{"memberLevelName":"Silver","isUpgrade":true})"));
    EXPECT_TRUE(upgrade.isMembershipUpgrade);
    EXPECT_EQ(upgrade.membershipLevel, L"Silver");

    // The gifting message starts a group under its own id, so the group here is m1.
    const PlatformChatMessageSnapshot gifting = One(Item(
        "membershipGiftingEvent",
        R"("membershipGiftingDetails":{"giftMembershipsCount":5,"giftMembershipsLevelName":"Gold"})"));
    EXPECT_EQ(gifting.giftCount, 5);
    EXPECT_EQ(gifting.giftGroupId, L"m1");
    // A received gift counts as one and points back to the gifting message, so both events carry
    // the group m1 and can be joined.
    const PlatformChatMessageSnapshot received = One(Item(
        "giftMembershipReceivedEvent",
        R"("giftMembershipReceivedDetails":{"memberLevelName":"Gold","associatedMembershipGiftingMessageId":"m1"})"));
    EXPECT_EQ(received.giftCount, 1);
    EXPECT_EQ(received.giftGroupId, L"m1");
    EXPECT_EQ(received.giftRelatedEventId, L"m1");

    // Jewels are counted in units, apart from the money fields, and may arrive as a string. A
    // duration of 1.5s becomes 1,500,000,000 nanoseconds.
    const PlatformChatMessageSnapshot jewels = One(Item(
        "giftEvent",
        R"("giftDetails":{"jewelsAmount":"300","giftName":"Rose","giftUrl":"https://g/rose","altText":"rose","comboCount":2,"giftDuration":"1.5s"})"));
    EXPECT_EQ(jewels.kind, PlatformChatMessageKind::Gift);
    EXPECT_EQ(jewels.paymentUnits, 300);
    EXPECT_EQ(jewels.paymentUnit, L"Jewels");
    EXPECT_EQ(jewels.giftName, L"Rose");
    EXPECT_EQ(jewels.mediaUrl, L"https://g/rose");
    EXPECT_EQ(jewels.mediaAltText, L"rose");
    EXPECT_EQ(jewels.giftComboCount, 2);
    EXPECT_EQ(jewels.giftDurationNanoseconds, 1500000000);
}

TEST_F(YouTubeChat, GiftDurations)
{
    // The string form needs digits, an optional point with one to nine digits after it, and a
    // closing s. The object form needs seconds, as a number or a string, and nanos below
    // 1,000,000,000: "3" with 5 gives 3,000,000,005. Ten decimals, a missing digit on either side
    // of the point or a value too large for 64 bits give no duration.
    const struct
    {
        std::string duration;
        std::optional<std::int64_t> nanoseconds;
    } cases[] = {
        {R"("1.5s")", 1500000000},
        {R"("2s")", 2000000000},
        {R"("0.000000001s")", 1},
        {R"({"seconds":2})", 2000000000},
        {R"({"seconds":"3","nanos":5})", 3000000005},
        {R"("1.5")", std::nullopt},
        {R"("1.0000000001s")", std::nullopt},
        {R"("1.s")", std::nullopt},
        {R"(".5s")", std::nullopt},
        {R"("1,5s")", std::nullopt},
        {R"({"nanos":5})", std::nullopt},
        {R"({"seconds":1,"nanos":1000000000})", std::nullopt},
        {R"("99999999999999999999s")", std::nullopt},
        {"7", std::nullopt},
    };
    for (const auto& c : cases)
    {
        // One also checks that a gift with an unreadable duration is still delivered as a message.
        const PlatformChatMessageSnapshot gift = One(Item("giftEvent", R"("giftDetails":{"giftDuration":)" + c.duration + "}"));
        EXPECT_EQ(gift.giftDurationNanoseconds, c.nanoseconds) << c.duration;
    }
}

TEST_F(YouTubeChat, DeletionsAndSkippedElements)
{
    // The first two name the removed message in their details, and a tombstone stands for its own
    // id. These ids stay as YouTube sent them, without the prefix of messageId. A ban names no
    // message but an author, and that id does get the youtube: prefix, so it matches the authorId
    // of messages.
    const struct
    {
        std::string json;
        std::wstring platformMessageId;
        std::wstring authorId;
    } deletions[] = {
        {Item("messageDeletedEvent", R"("messageDeletedDetails":{"deletedMessageId":"old"})"), L"old", L""},
        {Item("messageRetractedEvent", R"("messageRetractedDetails":{"retractedMessageId":"old2"})"), L"old2", L""},
        {Item("tombstone", ""), L"m1", L""},
        {Item("userBannedEvent", R"("userBannedDetails":{"bannedUserDetails":{"channelId":"UCbad"}})"), L"",
         L"youtube:UCbad"},
    };
    for (const auto& c : deletions)
    {
        const PlatformChatRefreshResult result = Read(c.json);
        ASSERT_EQ(result.deletions.size(), 1U) << c.json;
        EXPECT_TRUE(result.messages.empty());
        EXPECT_EQ(result.deletions[0].platformMessageId, c.platformMessageId);
        EXPECT_EQ(result.deletions[0].authorId, c.authorId);
    }
    // These give neither a message nor a deletion: a deletion without its target, a ban without a
    // channel, text marked as having nothing to show (false or 0), two events about the state of
    // the chat, and elements lacking an id, a type or a usable snippet.
    const std::string skipped[] = {
        Item("messageDeletedEvent", R"("displayMessage":"x")"),
        Item("userBannedEvent", R"("displayMessage":"x","userBannedDetails":{})"),
        Item("textMessageEvent", R"("displayMessage":"x","hasDisplayContent":false)"),
        Item("textMessageEvent", R"("displayMessage":"x","hasDisplayContent":0)"),
        Item("chatEndedEvent", R"("displayMessage":"x")"),
        Item("sponsorOnlyModeStartedEvent", R"("displayMessage":"x")"),
        R"({"snippet":{"type":"textMessageEvent","displayMessage":"no id"}})",
        R"({"id":"a","snippet":{"displayMessage":"no type"}})",
        R"({"id":"a","snippet":"text"})",
        R"({"id":"a"})",
    };
    for (const std::string& json : skipped)
    {
        const PlatformChatRefreshResult result = Read(json);
        EXPECT_TRUE(result.messages.empty()) << json;
        EXPECT_TRUE(result.deletions.empty()) << json;
    }
    // A gift that says it has nothing to show is kept, marked so.
    EXPECT_FALSE(One(Item("giftEvent", R"("hasDisplayContent":false)")).hasDisplayContent);
}

TEST_F(YouTubeChat, CustomEmojiBecomeImages)
{
    const PlatformChatMessageSnapshot message =
        One(Item("textMessageEvent", R"("displayMessage":"go :yt: team :nope: x:hydrate: :YT:")"));
    // The five parts are the text before :yt:, its image, the text up to :hydrate:, its image, and
    // the rest. :nope: is no known emoji and :YT: differs in case, so both stay inside the text
    // parts. A colon right after the x still opens an emoji.
    ASSERT_EQ(message.parts.size(), 5U);
    EXPECT_EQ(message.parts[0].text, L"go ");
    EXPECT_TRUE(message.parts[1].isImage);
    // The address is the image base, a slash, the id and a fixed size suffix.
    EXPECT_EQ(message.parts[1].imageUrl, L"https://emoji.test/ytid=w48-h48-c-k-nd");
    EXPECT_EQ(message.parts[1].altText, L":yt:");
    EXPECT_EQ(message.parts[2].text, L" team :nope: x");
    EXPECT_EQ(message.parts[3].imageUrl, L"https://emoji.test/hyd=w48-h48-c-k-nd");
    EXPECT_EQ(message.parts[3].altText, L":hydrate:");
    EXPECT_EQ(message.parts[4].text, L" :YT:");

    // Positions count a surrogate pair as one character; the closing colon of a failed
    // candidate opens the next; an emoji without an image id stays text.
    const std::wstring pair{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)};
    // The characters count as pair 0, a 1, colon 2, b 3, colon 4. The candidate :b: fails, and its
    // closing colon opens :yt:, which covers 4 to 7 with both ends included.
    const std::vector<PlatformChatImageReplacement> found =
        YouTubeCustomEmojiReplacements(pair + L"a:b:yt::oops:", Images());
    ASSERT_EQ(found.size(), 2U);
    EXPECT_EQ(found[0].firstCharacter, 4U);
    EXPECT_EQ(found[0].lastCharacter, 7U);
    EXPECT_EQ(found[1].altText, L":oops:");
    EXPECT_TRUE(found[1].imageUrl.empty());
    // The emoji is recognized but has no address, so the text is not even split around it.
    const PlatformChatMessageSnapshot plain = One(Item("textMessageEvent", R"("displayMessage":"a :oops: b")"));
    ASSERT_EQ(plain.parts.size(), 1U);
    EXPECT_EQ(plain.parts[0].text, L"a :oops: b");

    // Without an image base every emoji stays text; at most 256 are collected.
    EXPECT_TRUE(YouTubeCustomEmojiImages().Address(0).empty());
    std::wstring many;
    for (int i = 0; i < 300; ++i)
    {
        many += L":yt:";
    }
    // The text holds 300 emoji, so the limit cuts off the last 44.
    EXPECT_EQ(YouTubeCustomEmojiReplacements(many, Images()).size(), 256U);
    // A candidate longer than 101 characters is not looked up.
    EXPECT_TRUE(YouTubeCustomEmojiReplacements(L":" + std::wstring(100, L'a') + L":", Images()).empty());
}

TEST_F(YouTubeChat, EmojiAddressesComeFromTheServicesConfiguration)
{
    // Only ids that are non-empty strings are taken over: the empty one and the number are dropped
    // without failing the rest of the configuration.
    const Native::Core::Security::BroadcastServicesConfig config =
        Native::Core::Security::ParseBroadcastServicesConfig(R"({
        "youTubeLiveChatStreamBase": "https://chat.test",
        "twitchChatEndpoint": "wss://irc.test",
        "twitchChatServerName": "tmi.chat.test",
        "twitchHelixBase": "https://helix.test",
        "twitchEmoteImageBase": "https://emotes.test",
        "youTubeEmojiImageBase": "https://emoji.test",
        "youTubeCustomEmojiImageIds": {":yt:": "abc", ":oops:": "", ":hydrate:": 5}
    })");
    EXPECT_EQ(config.youTubeLiveChatStreamBase, L"https://chat.test");
    EXPECT_EQ(config.twitchChatEndpoint, L"wss://irc.test");
    EXPECT_EQ(config.twitchChatServerName, L"tmi.chat.test");
    EXPECT_EQ(config.twitchHelixBase, L"https://helix.test");
    EXPECT_EQ(config.twitchEmoteImageBase, L"https://emotes.test");
    EXPECT_EQ(config.youTubeCustomEmojiImageIds, (std::map<std::wstring, std::wstring>{{L":yt:", L"abc"}}));
    const YouTubeCustomEmojiImages images(config.youTubeEmojiImageBase, config.youTubeCustomEmojiImageIds);
    // The emoji touch each other: the closing colon of :yt: is used up, and the next colon opens
    // :oops:. That one is found because it is in the built-in table, even though the configuration
    // gives it no id.
    const std::vector<PlatformChatImageReplacement> found = YouTubeCustomEmojiReplacements(L":yt::oops:", images);
    ASSERT_EQ(found.size(), 2U);
    EXPECT_EQ(found[0].imageUrl, L"https://emoji.test/abc=w48-h48-c-k-nd");
    EXPECT_TRUE(found[1].imageUrl.empty());
    EXPECT_TRUE(Native::Core::Security::ParseBroadcastServicesConfig("{}").youTubeCustomEmojiImageIds.empty());
}

TEST_F(YouTubeChat, TheEmojiTableIsSortedForItsSearch)
{
    // The lookup depends on this order; an entry inserted out of place could be missed by the
    // search although it is in the table.
    EXPECT_TRUE(std::is_sorted(kYouTubeCustomEmojis.begin(), kYouTubeCustomEmojis.end()));
    EXPECT_EQ(kYouTubeCustomEmojis.front(), L":baseball-white-cap-out:");
    EXPECT_EQ(kYouTubeCustomEmojis.back(), L":yt:");
    // Type names are matched with their exact case, so SuperChatEvent is unknown and falls back to
    // Text, the same kind as an ordinary message.
    const struct
    {
        const wchar_t* type;
        PlatformChatMessageKind kind;
    } kinds[] = {{L"superChatEvent", PlatformChatMessageKind::SuperChat},
                 {L"superStickerEvent", PlatformChatMessageKind::SuperSticker},
                 {L"sponsorOnlyModeEndedEvent", PlatformChatMessageKind::Membership},
                 {L"giftEvent", PlatformChatMessageKind::Gift},
                 {L"SuperChatEvent", PlatformChatMessageKind::Text},
                 {L"textMessageEvent", PlatformChatMessageKind::Text}};
    for (const auto& c : kinds)
    {
        EXPECT_EQ(YouTubeMessageKind(c.type), c.kind) << c.type;
    }
}

} // namespace
} // namespace Orvex::Tests::Integrations
