/*
 * Runs whole refreshes against the fake chat server, from the login lines on the wire to the
 * status, the connection and the next refresh time in the result. Most tests call
 * RefreshTwitchChatSource with item_ and carry the connection over themselves. The last one goes
 * through IntegrationsSession instead, because that is where a refused token is renewed. Texts
 * reach the fake server on their own schedule, so checks on freshly sent lines wait for them
 * first.
 */
#include "runtime/core/accounts/BroadcastServicesConfig.h"
#include "runtime/integrations/IntegrationsSession.h"
#include "runtime/integrations/chat/PlatformChatSources.h"
#include "runtime/integrations/chat/PlatformChatTransport.h"
#include "tests/integrations/twitch_chat_fixture.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace Orvex::Tests::Integrations
{
namespace
{

using namespace Orvex::Native::Integrations;

TEST_F(TwitchChat, ALoginJoinsTheOwnChannelAndItsLinesBecomeMessages)
{
    ServeChat(TwitchChatServer::Mode::Joins);
    std::vector<PlatformChatMessageSnapshot> messages;
    // The messages are gathered across refreshes, since the login may take several passes before
    // the chat line arrives.
    const PlatformChatRefreshResult result = RefreshUntil(
        [&](const PlatformChatRefreshResult& r)
        {
            messages.insert(messages.end(), r.messages.begin(), r.messages.end());
            return !messages.empty();
        });
    // Of the four lines the server sends, only the PRIVMSG becomes a message; the others steer the
    // connection.
    ASSERT_EQ(messages.size(), 1U);
    EXPECT_EQ(messages[0].kind, PlatformChatMessageKind::Paid);
    EXPECT_EQ(messages[0].paymentUnit, L"Bits");
    EXPECT_EQ(messages[0].eventType, L"twitch.cheer");
    EXPECT_EQ(messages[0].authorId, L"twitch:42");
    // The picture was fetched from the fake Helix for user id 42 before the message was handed
    // out.
    EXPECT_EQ(messages[0].authorProfileImageUrl, L"https://img.test/42");
    EXPECT_TRUE(result.connected);
    EXPECT_TRUE(result.channelJoined);
    EXPECT_TRUE(result.connection);
    EXPECT_EQ(result.statusMessage, L"Twitch chat connected.");
    EXPECT_EQ(result.nextRefreshAt, clock_.NowSeconds() + 1);

    // The PONG is sent in reply to the server's last line and may still be on its way when the
    // refresh returns.
    ASSERT_TRUE(WaitFor([&] { return chat_->Received().size() >= 5; }));
    const std::vector<std::string> lines = chat_->Received();
    // The order matters: the capabilities are requested before the login, and JOIN follows PASS
    // and NICK. The PONG repeats the ping's value, colon included.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
              (std::vector<std::string>{"CAP REQ :twitch.tv/membership twitch.tv/tags twitch.tv/commands\r\n",
                                        "PASS oauth:token-1\r\n", "NICK ann\r\n", "JOIN #ann\r\n",
                                        "PONG :tmi.chat.test\r\n"}));

    // The next refresh keeps the connection and logs in no more.
    const PlatformChatRefreshResult again = RefreshTwitchChatSource(item_);
    EXPECT_EQ(again.connection, result.connection);
    EXPECT_EQ(chat_->Received().size(), 5U);
}

TEST_F(TwitchChat, AReconnectRequestOrAMissedJoinDropsTheConnection)
{
    ServeChat(TwitchChatServer::Mode::Reconnects);
    const PlatformChatRefreshResult reconnect = RefreshUntil([](const auto& r) { return !r.connection; });
    EXPECT_EQ(reconnect.statusMessage, L"Twitch chat connection was interrupted. Reconnecting.");
    EXPECT_EQ(reconnect.statusKey, L"native.9b150d974e34a4f5");
    EXPECT_FALSE(reconnect.connected);
    // A dropped connection is tried again after 10 seconds, whereas a working one is refreshed
    // after 1.
    EXPECT_EQ(reconnect.nextRefreshAt, clock_.NowSeconds() + 10);
    // The old connection and server go first, so the second half starts with a fresh login.
    item_.connection.reset();
    chat_.reset();

    ServeChat(TwitchChatServer::Mode::Silent);
    const PlatformChatRefreshResult waiting = RefreshTwitchChatSource(item_);
    EXPECT_EQ(waiting.statusMessage, L"Connecting to Twitch chat.");
    ASSERT_TRUE(waiting.connection);
    item_.connection = waiting.connection;
    // The wait for the join is counted from the refresh that opened the connection. Exactly 30
    // seconds are still allowed, and one millisecond more drops it.
    clock_.AdvanceSeconds(30);
    EXPECT_TRUE(RefreshTwitchChatSource(item_).connection) << "30 s is not yet overdue";
    clock_.AdvanceMilliseconds(1);
    const PlatformChatRefreshResult overdue = RefreshTwitchChatSource(item_);
    EXPECT_FALSE(overdue.connection);
    EXPECT_EQ(overdue.statusKey, L"native.9b150d974e34a4f5");
}

TEST_F(TwitchChat, SourcesThatCannotLogInSayWhy)
{
    ServeChat(TwitchChatServer::Mode::Joins);
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*change)(PlatformChatSourceConfig&);
        std::wstring key;
        bool expired;
    };
    // The handle " @ " has nothing left once blanks and '@' are removed, and a token of blanks
    // counts as none. Only the missing token is reported as expired authentication.
    const std::vector<Case> cases = {
        {"no handle", [](auto& c) { c.providerAccountHandle = L" @ "; }, L"native.5d93634322fbbdba", false},
        {"no chat:read", [](auto& c) { c.providerAccountScope = L"chat:edit"; }, L"native.117007a0698ca5d7", false},
        {"no token", [](auto& c) { c.accessToken = L"  "; }, L"native.IntegrationsSession.42f7c8055f3f", true},
    };
    for (const Case& test : cases)
    {
        // Each case changes its own copy, so one missing setting does not carry over into the next
        // case.
        PlatformChatRefreshWorkItem item = item_;
        test.change(item.config);
        const PlatformChatRefreshResult result = RefreshTwitchChatSource(item);
        EXPECT_EQ(result.statusKey, test.key) << test.name;
        EXPECT_EQ(result.authenticationExpired, test.expired) << test.name;
        EXPECT_EQ(result.nextRefreshAt, clock_.NowSeconds() + 10) << test.name;
    }
    // The settings are checked before any login, so the server has seen no line at all.
    EXPECT_TRUE(chat_->Received().empty());
}

TEST_F(TwitchChat, ARefusedLoginRenewsTheTokenOnceAndReconnects)
{
    // The server accepts only "token-2" while the source still holds "token-1", so the first login
    // is bound to be refused.
    ServeChat(TwitchChatServer::Mode::Joins, "token-2");
    IntegrationsSession session;
    int renewals = 0;
    IntegrationsSessionConfig config;
    // Returning true tells the session that `token` now holds a new token to try.
    config.accessTokenRefresher = [&](const PlatformChatSourceConfig&, std::wstring& token)
    {
        ++renewals;
        token = L"token-2";
        return true;
    };
    IntegrationsSessionTestAccess::Configure(session, std::move(config));
    PlatformChatSourceConfig source = item_.config;
    source.sourceId = L"a|out";
    source.layoutId = L"a";
    session.ConfigurePlatformChatSources({source});
    PlatformChatRefreshWorkItem item;
    IntegrationsSessionTestAccess::WithPlatformChat(session,
                                                    [&](PlatformChatState& chat)
                                                    {
                                                        chat.chatBroadcastActive = true;
                                                        // If no source were due, at(0) would throw and fail
                                                        // the test here.
                                                        item = DuePlatformChatSourcesLocked(
                                                                   chat, clock_.NowSeconds(), std::nullopt)
                                                                   .at(0);
                                                    });
    // The refused login arrives once the connection has logged in: refresh until then.
    PlatformChatRefreshResult result;
    // Stops right after the renewal, so `result` is that of the refresh in which the token was
    // renewed and the login repeated.
    for (int attempt = 0; attempt < 100 && renewals == 0; ++attempt)
    {
        result = session.RefreshPlatformChatSource(item);
        item.connection = result.connection;
        // The item is a copy, so a token renewed inside the session has to be copied back by hand.
        IntegrationsSessionTestAccess::WithPlatformChat(
            session, [&](PlatformChatState& chat) { item.config.accessToken = chat.platformChatSources.at(L"a|out").config.accessToken; });
    }
    EXPECT_EQ(renewals, 1);
    EXPECT_FALSE(result.authenticationExpired);
    EXPECT_TRUE(result.connection) << "the repeated refresh logged in anew";
    ASSERT_TRUE(WaitFor(
        [&]
        {
            const std::vector<std::string> lines = chat_->Received();
            return std::count(lines.begin(), lines.end(), std::string("PASS oauth:token-2\r\n")) == 1;
        }));
}

} // namespace
} // namespace Orvex::Tests::Integrations
