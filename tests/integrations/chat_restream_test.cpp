// The Restream chat over a TLS WebSocket on loopback that pushes Restream's event frames
// as soon as the socket opens: the events as messages (ids, authors, donations,
// stickers, image replacements), frames that are not events, a close right after the
// last events, and the refusals before any connection.

#include "runtime/integrations/chat/restream/RestreamChat.h"
#include "tests/integrations/platform_chat_api_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Orvex::Tests::Integrations
{
namespace
{

using Native::Integrations::PlatformChatMessageKind;
using Native::Integrations::PlatformChatMessageSnapshot;
using Native::Integrations::PlatformChatRefreshResult;
using Native::Integrations::PlatformChatRefreshWorkItem;

// Builds one event frame. The timestamp and the action are spliced in as raw JSON, so a caller can
// pass a quoted timestamp or another action. The connection yt1 and the event ev9 are fixed and
// turn up again in the expected ids.
std::string Event(int type, const std::string& eventPayload, const std::string& timestamp = "1700000000",
                  const std::string& action = R"("action":"event")")
{
    return "{" + action + R"(,"timestamp":)" + timestamp + R"(,"payload":{"eventTypeId":)" + std::to_string(type) +
           R"(,"connectionIdentifier":"yt1","eventIdentifier":"ev9","eventPayload":)" + eventPayload + "}}";
}

// Waits in real time, apart from the fixture's clock, because it waits for the network. The
// condition is tested before the deadline, so it runs at least once; after about 60 seconds the
// result is false.
bool WaitUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class RestreamChat : public PlatformChatApiFixture
{
protected:
    // Opens the fake Restream chat: each connection gets `frames`, then a close when asked.
    // With `held` the server pushes only once the test calls Release().
    void Serve(std::vector<std::string> frames, bool closeAfter, bool held = false)
    {
        Network::WebSocketServerOptions options;
        // Set before the server exists, so the first connection already finds the right state of
        // the gate.
        released = !held;
        // The frames are captured by value because the handler runs after Serve() has returned.
        options.onOpen = [this, frames, closeAfter](Network::WebSocketPeer& peer)
        {
            {
                std::unique_lock lock(gateMutex);
                // The wait ends after 60 seconds even without Release(), and the frames are then
                // sent anyway, so a failing test cannot hang here for good. The inner block gives
                // up the lock before anything is sent.
                gate.wait_for(lock, std::chrono::seconds(60), [this] { return released; });
            }
            for (const std::string& frame : frames)
            {
                peer.SendText(frame);
            }
            if (closeAfter)
            {
                peer.CloseNormally();
            }
        };
        server = std::make_unique<Network::TestWebSocketServer>(
            [](Network::WebSocketPeer&, const std::string&) {},
            Network::TlsIdentity{pki_->serverCertificatePem, pki_->serverKeyPem}, options);
        // The port is known once the server is up, so the endpoint is configured last.
        Native::Core::Security::BroadcastServicesConfig services;
        services.restreamChatEndpoint = L"wss://127.0.0.1:" + std::to_wstring(server->Port());
        Native::Core::Security::SetBroadcastServicesConfigOverride(services);
    }
    void TearDown() override
    {
        // Opens the gate first: a handler still waiting there would otherwise hold on for up to 60
        // seconds while the server is taken down. The server goes next, while the gate it uses
        // still exists.
        Release();
        server.reset();
        PlatformChatApiFixture::TearDown();
    }

    // An item that passes the scope and token checks. Its source id has five letters, which is
    // where the 5 in the expected author ids comes from.
    PlatformChatRefreshWorkItem Item()
    {
        PlatformChatRefreshWorkItem item;
        item.sourceId = L"abcde";
        item.config.sourceId = L"abcde";
        item.config.kind = Kind::Restream;
        item.config.platformName = L"Restream";
        item.config.providerAccountId = L"rs-1";
        item.config.providerAccountScope = L"profile.read chat.read";
        item.config.accessToken = L"secret-token-7f3a";
        return item;
    }

    // Refreshes with the kept connection until `count` messages came or the connection
    // was dropped; the last result is kept in `last`.
    std::vector<PlatformChatMessageSnapshot> Drain(std::size_t count)
    {
        std::vector<PlatformChatMessageSnapshot> messages;
        PlatformChatRefreshWorkItem item = Item();
        // Frames arrive in their own time, so one refresh may bring none or several. The number of
        // attempts is bounded so that missing messages end the loop and fail the test's count.
        for (int attempt = 0; attempt < 200; ++attempt)
        {
            last = Native::Integrations::RefreshRestreamChatSource(item);
            messages.insert(messages.end(), last.messages.begin(), last.messages.end());
            // Stops on a dropped connection too, since another refresh without one would open a
            // new connection and receive the frames again.
            if (messages.size() >= count || !last.connection)
            {
                break;
            }
            // Passing the connection on makes the next refresh read from the same socket, which
            // the check for a single handshake relies on.
            item.connection = last.connection;
        }
        return messages;
    }

    // The flag changes under the mutex, so a handler about to wait cannot miss it. Calling this
    // again, as TearDown does, changes nothing.
    void Release()
    {
        {
            std::lock_guard lock(gateMutex);
            released = true;
        }
        gate.notify_all();
    }

    std::mutex gateMutex;
    std::condition_variable gate;
    bool released = true;
    std::unique_ptr<Network::TestWebSocketServer> server;
    // Result of the latest refresh, kept so that a test can check status and connection after
    // Drain() has returned just the messages.
    PlatformChatRefreshResult last;
};

// Seven frames go in and four messages come out. Dropped are the frame whose action is "EVENT",
// the text that is not JSON, and the event without an eventPayload. The frame with upper-case
// field names is accepted, so names match in any letter case while the action's value does not.
TEST_F(RestreamChat, EventFramesBecomeMessages)
{
    Serve(
        {Event(7, R"({"text":"thanks ok","liveChatMessageId":"lc-1","author":{"name":"Ann","id":"u-1",)"
                  R"("picture":"https://img.test/ann.png"},"donation":{"amount":"5.00","currencyString":"EUR"},)"
                  R"("replaces":[{"from":7,"to":8,"type":"imageUrl","payload":{"url":"https://img.test/s.png"}},)"
                  R"({"from":4,"to":3,"type":"imageUrl","payload":{"url":"https://img.test/x.png"}},)"
                  R"({"from":0,"to":0,"type":"emote","payload":{"url":"https://img.test/y.png"}},)"
                  R"({"from":0,"to":0,"type":"imageUrl","payload":{}}]})"),
         Event(25, R"({"text":"hi","author":{"displayName":"Bo","username":"bo_tw","id":"77"}})", R"("1700000001")"),
         Event(
             8,
             R"({"link":"https://img.test/sticker.png","author":{"username":"cy"},"donation":{"currencyString":"USD"}})"),
         Event(1, R"({"text":"skipped"})", "1", R"("action":"EVENT")"),
         R"({"ACTION":"event","timestamp":0,"PAYLOAD":{"eventPayload":{"text":"plain","twitchMessageId":"tw-1"}}})",
         "not json", R"({"action":"event","payload":{"eventTypeId":1}})"},
        false);
    const std::vector<PlatformChatMessageSnapshot> messages = Drain(4);
    ASSERT_EQ(messages.size(), 4u) << std::string(last.statusMessage.begin(), last.statusMessage.end());
    EXPECT_TRUE(last.connected);
    EXPECT_EQ(last.statusMessage, L"Restream chat connected.");
    // A live connection is read again after one second; a lost or refused one waits ten.
    EXPECT_EQ(last.nextRefreshAt, clock.NowSeconds() + 1);
    ASSERT_EQ(server->Handshakes().size(), 1u);
    // The access token travels in the query of the WebSocket address, so the target has to match
    // as a whole.
    EXPECT_EQ(server->Handshakes()[0].target, "/ws?accessToken=secret-token-7f3a");

    const PlatformChatMessageSnapshot& paid = messages[0];
    EXPECT_EQ(paid.kind, PlatformChatMessageKind::SuperChat);
    EXPECT_EQ(paid.platformMessageId, L"lc-1");
    EXPECT_EQ(paid.authorName, L"Ann");
    // The source id and the connection id are each preceded by their length, 5 for abcde and 3 for
    // yt1, so an id that contains a colon cannot be confused with a different pair.
    EXPECT_EQ(paid.authorId, L"restream:5:abcde:3:yt1:u-1");
    EXPECT_EQ(paid.authorProfileImageUrl, L"https://img.test/ann.png");
    EXPECT_EQ(paid.paymentLabel, L"5.00 EUR");
    EXPECT_EQ(paid.createdAt, 1700000000u);
    // Positions 7 to 8, both included, cover "ok" in "thanks ok", which leaves "thanks " and one
    // image. The other three replacements are ignored: one ends before it starts, one has another
    // type, and one has no address.
    ASSERT_EQ(paid.parts.size(), 2u);
    EXPECT_EQ(paid.parts[0].text, L"thanks ");
    EXPECT_EQ(paid.parts[1].imageUrl, L"https://img.test/s.png");

    // Type 25 takes its author id from the user name; without a platform id the id is
    // made of the connection, the event, the text timestamp and the text.
    EXPECT_EQ(messages[1].authorId, L"restream:5:abcde:3:yt1:bo_tw");
    EXPECT_EQ(messages[1].authorName, L"Bo");
    EXPECT_EQ(messages[1].platformMessageId, L"yt1:ev9:1700000001:hi");
    // The timestamp came as quoted text and is still read as a number for the time.
    EXPECT_EQ(messages[1].createdAt, 1700000001u);

    const PlatformChatMessageSnapshot& sticker = messages[2];
    EXPECT_EQ(sticker.kind, PlatformChatMessageKind::SuperSticker);
    // This frame has a numeric timestamp, which is not used in the id, so its place between the
    // two colons stays empty. The sticker's link stands where the text would be.
    EXPECT_EQ(sticker.platformMessageId, L"yt1:ev9::https://img.test/sticker.png");
    EXPECT_EQ(sticker.mediaUrl, L"https://img.test/sticker.png");
    EXPECT_EQ(sticker.mediaAltText, L"");
    // The donation has no amount, so the label is the currency alone, where the first message had
    // "5.00 EUR".
    EXPECT_EQ(sticker.paymentLabel, L"USD");
    // The author has a user name but no id. Unlike type 25, this event does not fall back to the
    // name.
    EXPECT_EQ(sticker.authorId, L"");

    EXPECT_EQ(messages[3].platformMessageId, L"tw-1");
    EXPECT_EQ(messages[3].kind, PlatformChatMessageKind::Text);
    // A timestamp of 0 counts as missing, and the message takes the current time of the fixture's
    // clock.
    EXPECT_EQ(messages[3].createdAt, clock.NowSeconds());
}

TEST_F(RestreamChat, EventsThatArriveWithACloseStillReachTheChat)
{
    // Held back and closing: the server sends nothing until Release(), then both frames and the
    // close in one go.
    Serve({Event(1, R"({"text":"last one","liveChatMessageId":"a"})"),
           Event(1, R"({"text":"last two","liveChatMessageId":"b"})")},
          true, true);
    // Connected first; the server sends its last two events and closes at once.
    PlatformChatRefreshWorkItem item = Item();
    const PlatformChatRefreshResult opened = Native::Integrations::RefreshRestreamChatSource(item);
    ASSERT_TRUE(opened.connected) << std::string(opened.statusMessage.begin(), opened.statusMessage.end());
    ASSERT_TRUE(opened.connection);
    // Proves that the connection was open before the gate is released, so the later drop can come
    // from the server's close alone.
    ASSERT_TRUE(opened.connection->client->Connected());
    Release();
    // Both frames and the close are in before the next refresh reads.
    ASSERT_TRUE(WaitUntil([&] { return !opened.connection->client->Connected(); }));
    // The socket is closed by now, but what it received is still waiting in the kept connection. A
    // refresh that looked at the connection state first would lose both messages.
    item.connection = opened.connection;
    last = Native::Integrations::RefreshRestreamChatSource(item);
    const std::vector<PlatformChatMessageSnapshot>& messages = last.messages;
    ASSERT_EQ(messages.size(), 2u) << std::string(last.statusMessage.begin(), last.statusMessage.end());
    EXPECT_EQ(messages[0].text, L"last one");
    EXPECT_EQ(messages[1].text, L"last two");
    // The refresh that delivers the last messages also gives up the connection, so messages and a
    // "not connected" state come in one result.
    EXPECT_FALSE(last.connection);
    EXPECT_FALSE(last.connected);
    EXPECT_EQ(last.statusMessage, L"Restream chat connection was interrupted. Reconnecting.");
    EXPECT_EQ(last.nextRefreshAt, clock.NowSeconds() + 10);
    // The next connection waits for the next refresh.
    EXPECT_EQ(server->Handshakes().size(), 1u);
}

// Two refusals that must not touch the network, followed by a connection attempt that fails.
TEST_F(RestreamChat, RefusalsComeBeforeAnyConnection)
{
    // The server runs without frames so that a connection made by mistake would show up as a
    // handshake.
    Serve({}, false);
    struct Case
    {
        const char* name;
        std::wstring scope;
        std::wstring token;
        std::wstring message;
    };
    // Each case breaks one condition: the first has a usable token without the chat scope, the
    // second has the scope and a token of blanks.
    const Case cases[] = {
        {"no chat.read", L"profile.read", L"secret-token-7f3a", L"Reconnect Restream account with chat permission."},
        {"blank token", L"chat.read", L" \t", L"Reconnect Restream account to read live chat."},
    };
    for (const Case& entry : cases)
    {
        PlatformChatRefreshWorkItem item = Item();
        item.config.providerAccountScope = entry.scope;
        item.config.accessToken = entry.token;
        const PlatformChatRefreshResult result = Native::Integrations::RefreshRestreamChatSource(item);
        EXPECT_EQ(result.statusMessage, entry.message) << entry.name;
        EXPECT_EQ(result.nextRefreshAt, clock.NowSeconds() + 10) << entry.name;
        EXPECT_FALSE(result.authenticationExpired) << entry.name;
    }
    // Checked before the endpoint is replaced below, so it speaks for both refusals above.
    EXPECT_TRUE(server->Handshakes().empty());

    // Points the source at a port where nothing listens. The item is valid this time, so the
    // refresh gets as far as connecting and fails there, with its own message and no connection to
    // keep.
    Native::Core::Security::BroadcastServicesConfig services;
    services.restreamChatEndpoint = L"wss://127.0.0.1:" + std::to_wstring(Network::UnusedLoopbackPort());
    Native::Core::Security::SetBroadcastServicesConfigOverride(services);
    const PlatformChatRefreshResult refused = Native::Integrations::RefreshRestreamChatSource(Item());
    EXPECT_EQ(refused.statusMessage, L"Restream chat could not connect. Try again shortly.");
    EXPECT_FALSE(refused.connection);
    EXPECT_EQ(refused.nextRefreshAt, clock.NowSeconds() + 10);
}

} // namespace
} // namespace Orvex::Tests::Integrations
