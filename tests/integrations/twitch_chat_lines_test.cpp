/*
 * Feeds single IRC lines to the three Twitch parsers and compares the results, without starting a
 * server. The control and chat line tests are tables that check how a raw line is split and which
 * lines are turned away. The later tests go through Parse, which turns a line into a full message
 * for the channel set up in Config, and look at tags, roles, payments, notices, times and emotes.
 * Those expectations depend on the account id and handle in Config.
 */
#include "tests/integrations/twitch_chat_fixture.h"

#include <gtest/gtest.h>

namespace Orvex::Tests::Integrations
{
namespace
{

using namespace Orvex::Native::Integrations;

// The 13-character server name the fake chat's own lines carry.
const TwitchChatHosts kHosts{"tmi.chat.test", L"https://emotes.test", L"", L""};

// The handle has blanks, an '@' and a capital on purpose: it must still match the channel
// "#streamer" in the lines below. The account id 1000 decides who the owner is and becomes part of
// the message ids.
PlatformChatSourceConfig Config()
{
    PlatformChatSourceConfig config;
    config.kind = PlatformChatProviderKind::Twitch;
    config.sourceId = L"layout|profile";
    config.providerAccountId = L"1000";
    config.providerAccountHandle = L" @Streamer ";
    config.platformName = L"Twitch";
    return config;
}

TEST_F(TwitchChat, ControlLines)
{
    // A closing "\r\n" may be there or not, but a lone "\n" makes the line unknown. The server
    // name must match in full and be followed by a blank. A ping's value keeps its colon, since it
    // is sent back as it came. The line with a NUL gives its length, 24 characters plus the NUL,
    // because a plain literal would end before it.
    const struct
    {
        std::string line;
        TwitchControlLineKind kind;
        std::string value;
    } cases[] = {
        {"PING :tmi.chat.test\r\n", TwitchControlLineKind::Ping, ":tmi.chat.test"},
        {"PING :", TwitchControlLineKind::Ping, ":"},
        {":tmi.chat.test RECONNECT", TwitchControlLineKind::Reconnect, ""},
        {":tmi.chat.test RECONNECT now", TwitchControlLineKind::None, ""},
        {":tmi.chat.test NOTICE * :Login unsuccessful\r\n", TwitchControlLineKind::AuthenticationFailed, ""},
        {":tmi.chat.test NOTICE * :Login authentication failed", TwitchControlLineKind::AuthenticationFailed, ""},
        {"@emote-only=0;room-id=1 :tmi.chat.test ROOMSTATE #streamer", TwitchControlLineKind::RoomState, "#streamer"},
        {":tmi.chat.test 366 me #streamer :End of /NAMES list", TwitchControlLineKind::NamesEnd, "#streamer"},
        {":tmi.chat.test 366 me", TwitchControlLineKind::None, ""},
        {":other.server RECONNECT", TwitchControlLineKind::None, ""},
        {":tmi.chat.testRECONNECT", TwitchControlLineKind::None, ""},
        {"@tags-without-blank", TwitchControlLineKind::None, ""},
        {std::string(":tmi.chat.test RECONNECT\0", 25), TwitchControlLineKind::None, ""},
        {":tmi.chat.test RECONNECT\n", TwitchControlLineKind::None, ""},
        {"", TwitchControlLineKind::None, ""},
    };
    for (const auto& c : cases)
    {
        const TwitchControlLine control = ParseTwitchControlLine(c.line, kHosts.serverName);
        EXPECT_EQ(control.kind, c.kind) << c.line;
        // Lines of kind None must also leave the value empty.
        EXPECT_EQ(control.value, c.value) << c.line;
    }
}

TEST_F(TwitchChat, ChatLines)
{
    // A PRIVMSG needs the colon before its text, even when the text is empty, whereas a USERNOTICE
    // may have no text at all. A USERNOTICE counts only when it comes from the server name, so the
    // one sent by ann is refused. The login is the part before '!' and must not be empty, and the
    // channel needs a name after '#'. Blanks inside and at the end of the text are kept; only the
    // line end goes.
    const struct
    {
        std::string line;
        bool accepted;
        std::string login;
        std::string channel;
        std::string text;
        bool userNotice;
    } cases[] = {
        {"@a=b  :ann!ann@ann.chat PRIVMSG #streamer :hello  there \r\n", true, "ann", "#streamer", "hello  there ",
         false},
        {":bob PRIVMSG #streamer :", true, "bob", "#streamer", "", false},
        {":tmi.chat.test USERNOTICE #streamer", true, "tmi.chat.test", "#streamer", "", true},
        {":tmi.chat.test USERNOTICE #streamer :great", true, "tmi.chat.test", "#streamer", "great", true},
        {":ann!a USERNOTICE #streamer :forged", false, "", "", "", false},
        {":ann PRIVMSG #streamer", false, "", "", "", false},
        {":ann PRIVMSG # :x", false, "", "", "", false},
        {":ann PRIVMSG streamer :x", false, "", "", "", false},
        {":ann PRIVMSG #streamer x", false, "", "", "", false},
        {":!x PRIVMSG #streamer :x", false, "", "", "", false},
        {":ann JOIN #streamer", false, "", "", "", false},
        {"@only-tags", false, "", "", "", false},
        {"@tags   ", false, "", "", "", false},
        {"ann PRIVMSG #streamer :x", false, "", "", "", false},
    };
    for (const auto& c : cases)
    {
        const std::optional<TwitchChatLine> chat = ParseTwitchChatLine(c.line, kHosts.serverName);
        // An assertion that ends the test, since the fields below can be compared only if both
        // sides agree that there is a line.
        ASSERT_EQ(chat.has_value(), c.accepted) << c.line;
        if (chat)
        {
            EXPECT_EQ(chat->login, c.login) << c.line;
            EXPECT_EQ(chat->channel, c.channel) << c.line;
            EXPECT_EQ(chat->text, c.text) << c.line;
            EXPECT_EQ(chat->userNotice, c.userNotice) << c.line;
        }
    }
}

std::optional<PlatformChatMessageSnapshot> Parse(const std::string& line, std::wstring* userId = nullptr)
{
    // Starts with a leftover value, so a parser that forgot to clear the author id would show up
    // in the tests that expect it empty.
    std::wstring author = L"stale";
    std::optional<PlatformChatMessageSnapshot> message = ParseTwitchPrivMsg(Config(), kHosts, line, author);
    if (userId != nullptr)
    {
        *userId = author;
    }
    return message;
}

TEST_F(TwitchChat, AChatMessageWithItsTags)
{
    std::wstring userId;
    // Emote ranges count characters and include both ends: 0-4 is the first Kappa, 6-10 Keepo and
    // 12-16 the second Kappa. The tag groups them by emote id, so the parser has to put them in
    // text order. The blanks at 5 and 11 become text parts, which makes five parts in all.
    const std::optional<PlatformChatMessageSnapshot> message = Parse(
        "@badge-info=;display-name=Ann;id=abc;mod=1;subscriber=0;tmi-sent-ts=1714521600123;user-id=42;"
        "reply-parent-msg-id=p1;emotes=25:0-4,12-16/1902:6-10 :ann!ann@ann PRIVMSG #streamer :Kappa Keepo Kappa",
        &userId);
    ASSERT_TRUE(message);
    EXPECT_EQ(userId, L"42");
    EXPECT_EQ(message->messageId, L"2:1000:abc");
    EXPECT_EQ(message->authorId, L"twitch:42");
    EXPECT_EQ(message->authorName, L"Ann");
    // The tag is in milliseconds: 1714521600123 / 1000 gives 1714521600, with the rest cut off.
    EXPECT_EQ(message->createdAt, 1714521600U);
    EXPECT_TRUE(message->isModerator);
    EXPECT_FALSE(message->isMember);
    EXPECT_FALSE(message->isOwner);
    // All three roles are known here because the line has the user id, mod and subscriber tags.
    // The line with only an id tag further down yields 0.
    EXPECT_EQ(message->authorRolesKnown, kPlatformChatRoleMember | kPlatformChatRoleModerator | kPlatformChatRoleOwner);
    EXPECT_TRUE(message->isReply);
    EXPECT_EQ(message->kind, PlatformChatMessageKind::Text);
    ASSERT_EQ(message->parts.size(), 5U);
    EXPECT_EQ(message->parts[0].imageUrl, L"https://emotes.test/emoticons/v2/25/default/dark/2.0");
    EXPECT_EQ(message->parts[0].altText, L"Kappa");
    EXPECT_EQ(message->parts[1].text, L" ");
    EXPECT_EQ(message->parts[2].imageUrl, L"https://emotes.test/emoticons/v2/1902/default/dark/2.0");
    EXPECT_EQ(message->parts[4].altText, L"Kappa");

    // The channel's owner, by user id; the login stands in for a missing display name.
    std::wstring ownerId;
    const std::optional<PlatformChatMessageSnapshot> owner =
        Parse("@id=o;user-id=1000;subscriber=1 :streamer!s PRIVMSG #streamer :hi", &ownerId);
    ASSERT_TRUE(owner);
    EXPECT_TRUE(owner->isOwner);
    EXPECT_TRUE(owner->isMember);
    EXPECT_EQ(owner->authorName, L"streamer");

    // The first occurrence of a tag wins.
    EXPECT_EQ(Parse("@id=first;id=second :ann PRIVMSG #streamer :x")->platformMessageId, L"first");

    // Without a user id nobody is the owner, even for an account whose id is unknown.
    PlatformChatSourceConfig unknownAccount = Config();
    unknownAccount.providerAccountId.clear();
    std::wstring noId;
    const std::optional<PlatformChatMessageSnapshot> anonymous =
        ParseTwitchPrivMsg(unknownAccount, kHosts, "@id=a :ann PRIVMSG #streamer :x", noId);
    ASSERT_TRUE(anonymous);
    EXPECT_FALSE(anonymous->isOwner);
    EXPECT_EQ(anonymous->authorRolesKnown, 0U);
    // With no account id, the source id takes its place in the message id.
    EXPECT_EQ(anonymous->messageId, L"2:layout|profile:a");

    // Another channel gives nothing and leaves the author id empty.
    std::wstring otherId;
    EXPECT_FALSE(Parse("@id=x;user-id=7 :ann PRIVMSG #elsewhere :hi", &otherId));
    EXPECT_TRUE(otherId.empty());
}

TEST_F(TwitchChat, CheersAndNotices)
{
    const std::optional<PlatformChatMessageSnapshot> cheer =
        Parse("@id=c1;bits=100;user-id=5 :ann PRIVMSG #streamer :cheer100 go");
    ASSERT_TRUE(cheer);
    EXPECT_EQ(cheer->kind, PlatformChatMessageKind::Paid);
    EXPECT_TRUE(cheer->isPaid);
    EXPECT_EQ(cheer->paymentUnits, 100);
    EXPECT_EQ(cheer->paymentUnit, L"Bits");
    EXPECT_EQ(cheer->paymentLabel, L"100 Bits");
    EXPECT_EQ(cheer->eventType, L"twitch.cheer");
    // A bits value must be a number to its end. "1x" leaves the units unset, but the message
    // itself is still returned.
    EXPECT_FALSE(Parse("@id=c2;bits=1x :ann PRIVMSG #streamer :x")->paymentUnits);

    // The sender of a notice is the server, so the author comes from the login tag. The empty
    // display name counts as missing, hence "bob".
    const std::optional<PlatformChatMessageSnapshot> resub = Parse(
        "@id=n1;msg-id=resub;login=bob;display-name=;msg-param-cumulative-months=7;msg-param-sub-plan-name=Tier\\s1 "
        ":tmi.chat.test USERNOTICE #streamer :seven months");
    ASSERT_TRUE(resub);
    EXPECT_EQ(resub->kind, PlatformChatMessageKind::Membership);
    EXPECT_TRUE(resub->isMember);
    EXPECT_EQ(resub->authorName, L"bob");
    EXPECT_EQ(resub->membershipMonths, 7);
    EXPECT_EQ(resub->membershipLevel, L"Tier\\s1");
    EXPECT_EQ(resub->eventType, L"twitch.resub");
    EXPECT_TRUE(resub->hasDisplayContent);

    // For a gift the months come from msg-param-months, so 3 and not the cumulative 9. No tag
    // gives a gift count, and 1 is expected. Without a text the message has no display content.
    const std::optional<PlatformChatMessageSnapshot> gift = Parse(
        "@id=n2;msg-id=subgift;login=carl;msg-param-months=3;msg-param-cumulative-months=9 "
        ":tmi.chat.test USERNOTICE #streamer");
    ASSERT_TRUE(gift);
    EXPECT_EQ(gift->kind, PlatformChatMessageKind::Gift);
    EXPECT_EQ(gift->giftCount, 1);
    EXPECT_EQ(gift->membershipMonths, 3);
    EXPECT_FALSE(gift->hasDisplayContent);
    EXPECT_FALSE(gift->isAnonymousAuthor);
    EXPECT_TRUE(Parse("@id=n3;msg-id=anongiftpaidupgrade :tmi.chat.test USERNOTICE #streamer")->isAnonymousAuthor);

    // Raids and the like, and notices without an id, are dropped.
    EXPECT_FALSE(Parse("@id=n4;msg-id=raid :tmi.chat.test USERNOTICE #streamer"));
    EXPECT_FALSE(Parse("@msg-id=sub :tmi.chat.test USERNOTICE #streamer"));
}

TEST_F(TwitchChat, TimesAndEmoteRanges)
{
    VirtualClock& clock = clock_;
    // Leading zeros and letters after the digits are accepted, unlike in the bits tag. Zero, a
    // value without digits and one too large for 64 bits fall back to the current time, which
    // stands still during this test.
    const struct
    {
        std::string sent;
        std::uint64_t createdAt;
    } times[] = {{"0001714521600999", 1714521600}, {"1714521600999ms", 1714521600}, {"0", clock.NowSeconds()},
                 {"x", clock.NowSeconds()},        {"99999999999999999999", clock.NowSeconds()}};
    for (const auto& c : times)
    {
        EXPECT_EQ(Parse("@id=t;tmi-sent-ts=" + c.sent + " :ann PRIVMSG #streamer :x")->createdAt, c.createdAt) << c.sent;
    }
    // The text "a b c" has the positions 0 to 4. A reversed range, one past the end such as 0-9, a
    // missing end or an empty emote id gives no image, while empty entries between slashes are
    // skipped.
    const struct
    {
        std::string emotes;
        std::size_t images;
    } ranges[] = {{"1:0-0", 1}, {"1:0-0,2-2", 2}, {"1:2-1", 0},  {"1:0", 0}, {":0-0", 0},
                  {"1:", 0},    {"1:x-1", 0},     {"//1:0-0/", 1}, {"1:0-9", 0}};
    for (const auto& c : ranges)
    {
        const std::optional<PlatformChatMessageSnapshot> message =
            Parse("@id=e;emotes=" + c.emotes + " :ann PRIVMSG #streamer :a b c");
        // A bad emote tag costs only the images, never the message.
        ASSERT_TRUE(message) << c.emotes;
        const auto images = std::count_if(message->parts.begin(), message->parts.end(),
                                          [](const PlatformChatMessagePartSnapshot& part) { return part.isImage; });
        EXPECT_EQ(static_cast<std::size_t>(images), c.images) << c.emotes;
    }
}

} // namespace
} // namespace Orvex::Tests::Integrations
