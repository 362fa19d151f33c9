/*
 * Sends chat messages through SendPlatformChatMessage against local servers and checks both the
 * returned status and the requests that arrived. A test puts sources into the fixture's state,
 * calls Send, and reads back the HTTP requests from apis or the Twitch lines from a WebSocket
 * server. The text is judged first, then the session; sources that lead to one destination share
 * one message, and the outcomes are merged into one status. The mutex and state come from the
 * fixture and are shared with the code under test.
 */
#include "foundation/network/WebSocketClient.h"
#include "runtime/integrations/chat/PlatformChatSend.h"
#include "tests/integrations/platform_chat_api_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace Orvex::Tests::Integrations
{
namespace
{

using Native::Integrations::IntegrationStatus;
using Native::Integrations::IntegrationStatusCode;
using Native::Integrations::PlatformChatSendRequest;

// Adds short ways to send and to create YouTube and Twitch sources to the API fixture. The Twitch
// server starts with the first AddTwitch; other tests run without it.
class PlatformChatSend : public PlatformChatApiFixture
{
protected:
    // The defaults mean no reply, no chosen destination and no collection, so Send(text) addresses
    // whatever the state offers.
    IntegrationStatus Send(std::wstring text, std::wstring replyTo = L"", std::wstring label = L"",
                           std::wstring collection = L"")
    {
        PlatformChatSendRequest request;
        request.text = std::move(text);
        request.replyToMessageId = std::move(replyTo);
        request.destinationLabel = std::move(label);
        request.collectionId = std::move(collection);
        return Native::Integrations::SendPlatformChatMessage(mutex, state, std::move(request));
    }

    // Two calls with different layouts give two sources with the same broadcast and chat, which
    // count as one destination.
    std::wstring AddYouTube(std::wstring layout = L"layout-a")
    {
        return AddConnected({.layoutId = layout}, L"live-chat-1", L"https://www.googleapis.com/auth/youtube");
    }

    // A Twitch source whose chat connection is open to a recording WebSocket server.
    std::wstring AddTwitch(const std::wstring& layout)
    {
        // Server and connection are made once and shared, so two Twitch sources write to the same
        // recorder and a doubled message shows up there.
        if (!twitchServer_)
        {
            twitchServer_ = std::make_unique<Network::TestWebSocketServer>(
                [](Network::WebSocketPeer&, const std::string&) {},
                Network::TlsIdentity{pki_->serverCertificatePem, pki_->serverKeyPem});
            twitchConnection_ = std::make_shared<Native::Integrations::PlatformChatWebSocket>(
                Platform::Network::CreatePlatformWebSocketClient());
            EXPECT_TRUE(
                twitchConnection_->Connect(L"wss://127.0.0.1:" + std::to_wstring(twitchServer_->Port()) + L"/")
                    .Succeeded());
        }
        const std::wstring id =
            AddConnected({.layoutId = layout, .kind = Kind::Twitch, .broadcastId = L""}, L"", L"chat:read chat:edit",
                         L"@Ann");
        state.platformChatSources.at(id).connection = twitchConnection_;
        state.platformChatSources.at(id).channelJoined = true;
        return id;
    }

    std::vector<std::string> TwitchLines() const
    {
        // The server reads on its own thread; give a sent frame a moment to arrive.
        for (int attempt = 0; attempt < 200 && twitchServer_->ReceivedTexts().empty(); ++attempt)
        {
            // At most 200 waits of 5 ms, about one second, before an empty result is accepted.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Long enough for a second frame sent right after the first to arrive too.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return twitchServer_->ReceivedTexts();
    }

    // A history message read from `sourceId`'s chat.
    std::wstring AddHistoryMessage(const std::wstring& sourceId, const std::wstring& platformId,
                                   const std::wstring& author)
    {
        auto result = Result(sourceId, {Message(sourceId, platformId, author, L"question")});
        // The result repeats the chat id and connected flag the source already has, so that
        // applying it adds a message without changing the connection.
        result.resolvedChatId = state.platformChatSources.at(sourceId).resolvedChatId;
        result.connected = state.platformChatSources.at(sourceId).connected;
        EXPECT_TRUE(Apply(std::move(result)));
        return state.chatHistory.back().messageId;
    }

    std::unique_ptr<Network::TestWebSocketServer> twitchServer_;
    std::shared_ptr<Native::Integrations::PlatformChatWebSocket> twitchConnection_;
};

// Line breaks and runs of spaces collapse to one space and the ends are trimmed, so the body
// carries "hello world". The body is compared as a whole string, so the order of the JSON fields
// counts too.
TEST_F(PlatformChatSend, NormalizesTheTextAndWritesTheYouTubeBodyExactly)
{
    AddYouTube();
    const IntegrationStatus status = Send(L"  hello\r\n\r\n  world  ");
    ASSERT_TRUE(status.Succeeded()) << std::string(status.message.begin(), status.message.end());
    EXPECT_EQ(status.message, L"Message sent to 1 chat(s).");
    const auto requests = RequestsTo("/youtube/v3/liveChat/messages");
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/youtube/v3/liveChat/messages?part=snippet");
    EXPECT_EQ(requests[0].body, R"({"snippet":{"liveChatId":"live-chat-1","type":"textMessageEvent",)"
                                R"("textMessageDetails":{"messageText":"hello world"}}})");
}

TEST_F(PlatformChatSend, RefusesTextBeforeLookingAtTheSession)
{
    // No chat broadcast: a text refusal proves the text is judged first.
    state.chatBroadcastActive = false;
    AddYouTube();
    struct Case
    {
        std::wstring text;
        std::wstring_view key;
    };
    // The limit is inclusive: 501 characters fail on length, while 500 and "hi" pass the text
    // checks and get the same key from the missing broadcast.
    const Case cases[] = {
        {L" \r\n\t ", L"native.9f47327a7ccfcc55"},
        {std::wstring(501, L'a'), L"native.054892526bf3af96"},
        {std::wstring(500, L'a'), L"native.f52685b3c0a3c77f"},
        {L"hi", L"native.f52685b3c0a3c77f"},
    };
    for (const Case& entry : cases)
    {
        const IntegrationStatus status = Send(entry.text);
        EXPECT_EQ(status.localizationKey, entry.key) << entry.text.size();
    }
    EXPECT_EQ(Send(std::wstring(501, L'a')).message, L"Keep chat messages under 500 characters.");
    EXPECT_EQ(Send(L"hi").message, L"Start the live broadcast before sending chat messages.");
    EXPECT_TRUE(apis->Requests().empty());
    state.chatBroadcastActive = true;
    EXPECT_TRUE(Send(std::wstring(500, L'a')).Succeeded());
}

TEST_F(PlatformChatSend, TwoSourcesOfOneTwitchChannelReceiveOneMessage)
{
    AddTwitch(L"layout-a");
    AddTwitch(L"layout-b");
    const IntegrationStatus status = Send(L"hello chat");
    ASSERT_TRUE(status.Succeeded());
    EXPECT_EQ(status.message, L"Message sent to 1 chat(s).");
    const std::vector<std::string> lines = TwitchLines();
    ASSERT_EQ(lines.size(), 1U);
    // Both sources were added with @Ann, which becomes the lower-case channel #ann.
    EXPECT_EQ(lines[0], "PRIVMSG #ann :hello chat\r\n");
}

TEST_F(PlatformChatSend, SummarizesSentAndRefusedDestinations)
{
    AddYouTube();
    AddConnected({.layoutId = L"layout-r", .kind = Kind::Restream, .sourceName = L"Side"}, L"", L"");
    AddConnected({.layoutId = L"layout-i", .kind = Kind::Instagram}, L"", L"");
    // The YouTube source takes the message and the Restream source refuses it; Instagram appears
    // in neither count. One delivery is enough for the whole call to succeed, with the refusal
    // listed after it.
    const IntegrationStatus status = Send(L"hello");
    ASSERT_TRUE(status.Succeeded());
    EXPECT_EQ(status.message, L"Sent to 1 chat(s). Not sent to 1 destination(s):\nRestream - Side: Restream's Chat "
                              L"API is receive-only. Send this message from Restream Chat.");

    // Only the Restream source: the failure carries its line and code 3, without a key.
    const IntegrationStatus refused = Send(L"hello", L"", L"restream - side");
    // The label "restream - side" finds "Restream - Side", so case is ignored. With nothing sent,
    // the refusal itself becomes the message instead of a summary.
    EXPECT_EQ(refused.code, IntegrationStatusCode::Unsupported);
    EXPECT_EQ(refused.message,
              L"Restream - Side: Restream's Chat API is receive-only. Send this message from Restream Chat.");
    EXPECT_TRUE(refused.localizationKey.empty());
}

TEST_F(PlatformChatSend, ChoosesConnectedSourcesFirstAndReportsTheOthers)
{
    // One destination through a connected and a disconnected source: sent, no failure.
    AddYouTube(L"layout-a");
    const std::wstring idle = AddYouTube(L"layout-b");
    state.platformChatSources.at(idle).connected = false;
    EXPECT_EQ(Send(L"hello").message, L"Message sent to 1 chat(s).");

    // A disconnected source of its own destination reports its status.
    state.platformChatSources.at(idle).config.broadcastId = L"broadcast-2";
    // The other broadcast id above makes this source a destination of its own, and its status text
    // is then taken into the failure line.
    state.platformChatSources.at(idle).statusMessage = L"Reconnect YouTube account to read live chat.";
    EXPECT_EQ(Send(L"hello").message, L"Sent to 1 chat(s). Not sent to 1 destination(s):\nYouTube - Main: Reconnect "
                                      L"YouTube account to read live chat.");

    // Nothing connected: the lines, else the generic text.
    state.platformChatSources.clear();
    EXPECT_EQ(Send(L"hello").message, L"No connected chat is ready to receive messages.");
    const std::wstring quiet = AddSource({.kind = Kind::Facebook});
    // Without a status message the line falls back to "Chat is not connected."
    state.platformChatSources.at(quiet).statusMessage.clear();
    const IntegrationStatus none = Send(L"hello");
    EXPECT_EQ(none.code, IntegrationStatusCode::ServiceUnavailable);
    EXPECT_EQ(none.message, L"Facebook - Main: Chat is not connected.");
}

TEST_F(PlatformChatSend, KickWithTokenAndScopeIsSentWithoutAReader)
{
    // AddSource leaves the source unconnected, yet the message is sent: for Kick the token and the
    // chat:write scope are enough.
    const std::wstring kick = AddSource({.kind = Kind::Kick, .accountId = L"4242"});
    state.platformChatSources.at(kick).config.providerAccountScope = L"user:read chat:write";
    const IntegrationStatus status = Send(L"hi \"all\"");
    ASSERT_TRUE(status.Succeeded()) << std::string(status.message.begin(), status.message.end());
    const auto requests = RequestsTo("/kick/public/v1/chat");
    ASSERT_EQ(requests.size(), 1U);
    // The account id 4242 is written as a JSON number, and the quotes in the text are escaped.
    EXPECT_EQ(requests[0].body, R"({"broadcaster_user_id":4242,"type":"user","content":"hi \"all\""})");

    // HTTP status 200 is not proof of delivery: is_sent decides, and a body that cannot be parsed
    // is a failure as well.
    apis->Answer("/kick/", {.status = 200, .headers = {}, .body = R"({"data":{"is_sent":false}})"});
    EXPECT_EQ(Send(L"hi").message, L"Kick - Main: Kick did not accept the chat message.");
    apis->Answer("/kick/", {.status = 200, .headers = {}, .body = "not json"});
    EXPECT_EQ(Send(L"hi").message, L"Kick - Main: Chat provider returned an unreadable response.");
}

TEST_F(PlatformChatSend, RepliesGoBackToTheMessagesChat)
{
    const std::wstring youtube = AddYouTube(L"layout-a");
    AddYouTube(L"layout-b");
    const std::wstring question = AddHistoryMessage(youtube, L"yt-msg-1", L"Ann");

    const IntegrationStatus status = Send(L"thanks", question);
    ASSERT_TRUE(status.Succeeded());
    EXPECT_EQ(status.message, L"Reply sent.");
    auto requests = RequestsTo("/youtube/v3/liveChat/messages");
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_NE(requests[0].body.find(R"("messageText":"@Ann thanks")"), std::string::npos);

    // 496 typed characters become 501 with "@Ann ".
    const IntegrationStatus tooLong = Send(std::wstring(496, L'x'), question);
    // The 496 characters pass the first length check, so the refusal comes after the name is added
    // and before a request is made, as the unchanged count below shows.
    EXPECT_EQ(tooLong.code, IntegrationStatusCode::InvalidArgument);
    EXPECT_EQ(tooLong.message, L"YouTube - Main: The reply is too long after adding the viewer name.");
    EXPECT_EQ(RequestsTo("/youtube/v3/liveChat/messages").size(), 1U);

    EXPECT_EQ(Send(L"thanks", L"youtube:unknown").localizationKey, L"native.IntegrationsSession.9c2fb4d4dc26");
    // The question that could be answered above is not found when another collection is named, so
    // the collection takes part in the lookup.
    EXPECT_EQ(Send(L"thanks", question, L"", L"other-collection").code, IntegrationStatusCode::NotFound);

    // The answered message's source gone: its chat is not ready.
    state.platformChatSources.erase(youtube);
    // The layout-b source for the same chat is still there, but the reply is not moved to it.
    EXPECT_EQ(Send(L"thanks", question).message, L"That message's chat connection is not ready.");
}

TEST_F(PlatformChatSend, PlatformRequestsAreWrittenExactly)
{
    // The chat ids given here reappear in the request paths below; the colons of the LinkedIn one
    // are escaped there as %3A.
    AddConnected({.layoutId = L"layout-f", .kind = Kind::Facebook}, L"1234_5678", L"pages_manage_engagement");
    AddConnected({.layoutId = L"layout-l", .kind = Kind::LinkedIn, .accountId = L"abc"}, L"urn:li:ugcPost:9",
                 L"w_member_social_feed");
    AddConnected({.layoutId = L"layout-x", .kind = Kind::X}, L"1yNxaNvaOMDKj", L"broadcast.write");
    const IntegrationStatus status = Send(L"caf\u00e9 \U0001F600");
    ASSERT_TRUE(status.Succeeded()) << std::string(status.message.begin(), status.message.end());
    EXPECT_EQ(status.message, L"Message sent to 3 chat(s).");

    const auto facebook = RequestsTo("/facebook/");
    ASSERT_EQ(facebook.size(), 1U);
    EXPECT_EQ(facebook[0].target, "/facebook/v26.0/1234_5678/comments");
    // Non-ASCII text goes out as raw UTF-8 and not as JSON escapes: U+00E9 becomes c3 a9 and
    // U+1F600 becomes f0 9f 98 80.
    EXPECT_EQ(facebook[0].body, "{\"message\":\"caf\xc3\xa9 \xf0\x9f\x98\x80\"}");

    const auto linkedIn = RequestsTo("/linkedin/");
    ASSERT_EQ(linkedIn.size(), 1U);
    EXPECT_EQ(linkedIn[0].target, "/linkedin/rest/socialActions/urn%3Ali%3AugcPost%3A9/comments");
    EXPECT_EQ(linkedIn[0].body,
              "{\"actor\":\"urn:li:person:abc\",\"message\":{\"text\":\"caf\xc3\xa9 \xf0\x9f\x98\x80\"}}");
    EXPECT_EQ(linkedIn[0].Values("X-RestLi-Protocol-Version"), std::vector<std::string>{"2.0.0"});
    EXPECT_EQ(linkedIn[0].Values("LinkedIn-Version"), std::vector<std::string>{"202608"});

    const auto x = RequestsTo("/x/");
    ASSERT_EQ(x.size(), 1U);
    EXPECT_EQ(x[0].target, "/x/2/broadcasts/1yNxaNvaOMDKj/chat");
    EXPECT_EQ(x[0].body, "{\"text\":\"caf\xc3\xa9 \xf0\x9f\x98\x80\"}");
}

Native::Integrations::PlatformChatSourceConfig Config(std::wstring scopes, std::wstring accountId = L"")
{
    Native::Integrations::PlatformChatSourceConfig config;
    config.providerAccountScope = std::move(scopes);
    config.providerAccountId = std::move(accountId);
    return config;
}

TEST_F(PlatformChatSend, SenderChecksRefuseWithoutARequest)
{
    using namespace Native::Integrations;
    PlatformChatSourceConfig facebook;
    facebook.providerAccountScope = L"pages_manage_engagement";
    facebook.accessToken = L"secret-token-7f3a";
    PlatformChatSourceConfig x = facebook;
    x.providerAccountScope = L"broadcast.write";
    struct Case
    {
        // The sender runs while the table is being built, so a request sent by mistake would
        // already be recorded when the loop starts.
        IntegrationStatus status;
        std::wstring_view key;
    };
    // These senders are called directly, not through SendPlatformChatMessage. Several bad values
    // share a key: a Facebook reply id of 161 digits and one with a letter, or an X chat id with a
    // hyphen and one of 25 characters. For Twitch the scope is judged before the connection:
    // chat:read gives a different key than chat:edit with the same null connection.
    const Case cases[] = {
        {SendFacebookChatMessage(facebook, L"1", L"hi", std::wstring(161, L'1')),
         L"native.AccountPlatformChat.SendFacebookChatMessage.f2bd2dbbac64"},
        {SendFacebookChatMessage(facebook, L"1", L"hi", L"12a"),
         L"native.AccountPlatformChat.SendFacebookChatMessage.f2bd2dbbac64"},
        {SendFacebookChatMessage({}, L"1", L"hi", L""),
         L"native.AccountPlatformChat.SendFacebookChatMessage.bcff7d6a1a26"},
        {SendXChatMessage(x, L"abc", std::wstring(141, L'a'), L""),
         L"native.AccountPlatformChat.SendXChatMessage.2625d75766f5"},
        {SendXChatMessage(x, L"abc-1", L"hi", L""), L"native.AccountPlatformChat.SendXChatMessage.8081f9391709"},
        {SendXChatMessage(x, std::wstring(25, L'a'), L"hi", L""),
         L"native.AccountPlatformChat.SendXChatMessage.8081f9391709"},
        {SendKickChatMessage(Config(L"chat:write", L"12a"), L"hi", L""),
         L"native.AccountPlatformChat.SendKickChatMessage.a7f23285cbb9"},
        {SendLinkedInChatMessage(Config(L"w_member_social_feed"), L"", L"hi", L""),
         L"native.AccountPlatformChat.SendLinkedInChatMessage.ff95cded0676"},
        {SendYouTubeChatMessage(facebook, L"  ", L"hi"), L"native.dac18ec0fcbf15eb"},
        {SendYouTubeChatMessage({}, L"chat", L"hi"), L"native.6e9c84b9563b1440"},
        {SendTwitchChatMessage(Config(L"chat:read"), nullptr, true, L"hi", L""),
         L"native.06739f5e4112cbfa"},
        {SendTwitchChatMessage(Config(L"chat:edit"), nullptr, true, L"hi", L""),
         L"native.15a9dbd6e2cda7ba"},
    };
    for (const Case& entry : cases)
    {
        EXPECT_EQ(entry.status.localizationKey, entry.key);
        EXPECT_TRUE(entry.status.Failed());
    }
    EXPECT_TRUE(apis->Requests().empty());

    // 140 characters, one of them outside the Basic Multilingual Plane, are accepted.
    std::wstring text(139, L'a');
    // 139 letters plus one emoji are 140 characters. Where wchar_t has 16 bits the emoji takes two
    // units, 141 in total, so the limit has to count code points.
    text += L"\U0001F600";
    EXPECT_TRUE(SendXChatMessage(x, L"abc", text, L"m1").Succeeded());
    ASSERT_EQ(RequestsTo("/x/").size(), 1U);
    EXPECT_TRUE(RequestsTo("/x/")[0].body.ends_with(R"(,"reply_to":"m1"})"));
}

TEST_F(PlatformChatSend, PlatformRefusalsBecomeTheDestinationsLine)
{
    AddYouTube();
    // The server now expects a token other than the one the source holds, so the request is turned
    // down. That refusal adds the advice to reconnect, which the plain status 500 below does not.
    apis->currentToken = "renewed-token";
    const IntegrationStatus refused = Send(L"hello");
    EXPECT_EQ(refused.code, IntegrationStatusCode::ServiceUnavailable);
    EXPECT_EQ(refused.message,
              L"YouTube - Main: YouTube did not accept the chat message. Reconnect the account and try again.");
    apis->currentToken = kAccessToken;
    apis->Answer("/youtube/", {.status = 500, .headers = {}, .body = "{}"});
    EXPECT_EQ(Send(L"hello").message, L"YouTube - Main: YouTube did not accept the chat message.");
}

TEST_F(PlatformChatSend, ASourceChangedBeforeItsTurnIsDropped)
{
    // This source must be served first: the callback changes the other one, and the change counts
    // only if it comes before the second send.
    const std::wstring first = AddConnected({.layoutId = L"layout-a", .kind = Kind::Facebook}, L"1_1",
                                            L"pages_manage_engagement");
    AddConnected({.layoutId = L"layout-b", .kind = Kind::Facebook, .broadcastId = L"b2"}, L"2_2",
                 L"pages_manage_engagement");
    // The first request makes the second source reconnect under a new generation.
    apis->OnRequest([this, first](const Network::RecordedRequest&) {
        // The callback needs this mutex while a request is in progress, so sending must not hold
        // it across the network call, or both would block.
        std::lock_guard lock(mutex);
        for (auto& [id, runtime] : state.platformChatSources)
        {
            if (id != first)
            {
                // A higher generation marks the source as changed since its destination was
                // picked.
                ++runtime.generation;
            }
        }
    });
    const IntegrationStatus status = Send(L"hello");
    // The dropped source is not reported as a failure, so the status reads as if there had been
    // one destination.
    EXPECT_EQ(status.message, L"Message sent to 1 chat(s).");
    EXPECT_EQ(RequestsTo("/facebook/").size(), 1U);
}

} // namespace
} // namespace Orvex::Tests::Integrations
