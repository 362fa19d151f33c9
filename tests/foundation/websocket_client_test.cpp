/*
 * Drives the WebSocket client against local TLS servers that obey small text commands. A test
 * starts a server with a certificate, connects, sends a command that chooses the traffic coming
 * back, and gathers the replies over several receive calls until it has enough or the connection
 * has closed and is drained. Commands that end the connection go through a helper of their own,
 * because the result of such a send depends on timing. The extra trusted certificates belong to no
 * single client, so a test that changes them has to put them back.
 */
#include "foundation/network/HttpTrust.h"
#include "foundation/network/WebSocketClient.h"

#include "tests/foundation/support/H_NetworkPrinters.h"
#include "tests/foundation/support/H_TestCertificates.h"
#include "tests/foundation/support/H_TestServers.h"
#include "tests/foundation/support/H_TrustedPkiSuite.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Platform::Network;
using Orvex::Native::Core::Threading::StopToken;
using Orvex::Tests::Network::MakeTestPki;
using Orvex::Tests::Network::TestPki;
using Orvex::Tests::Network::TestWebSocketServer;
using Orvex::Tests::Network::TlsIdentity;
using Orvex::Tests::Network::UnusedLoopbackPort;
using Orvex::Tests::Network::WebSocketPeer;
using Orvex::Tests::Network::WebSocketServerOptions;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Widens each char on its own, which is right for ASCII only.
std::wstring Wide(const std::string& ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}

// The test server's little command language, one command per text message:
// "echo:<text>", "burst:<n>" (texts m0..), "burst-then-binary:<n>", "big:<bytes>",
// "bigburst:<count>:<bytes>" and "close".
void Commands(WebSocketPeer& peer, const std::string& text)
{
    // Expects text to begin with the prefix; each branch has checked that before calling.
    auto argument = [&](std::string_view prefix) { return text.substr(prefix.size()); };
    if (text.rfind("echo:", 0) == 0)
    {
        peer.SendText(argument("echo:"));
    }
    else if (text.rfind("burst:", 0) == 0 || text.rfind("burst-then-binary:", 0) == 0)
    {
        // The prefixes do not overlap: "burst-then-binary:" has a hyphen where "burst:" has its
        // colon, so the order of the tests does not matter.
        const bool binary = text.rfind("burst-then-binary:", 0) == 0;
        const int count = std::stoi(argument(binary ? "burst-then-binary:" : "burst:"));
        for (int index = 0; index < count; ++index)
        {
            // Numbered texts let a test check the order as well as the count.
            peer.SendText("m" + std::to_string(index));
        }
        if (binary)
        {
            // The client accepts text only, so this frame makes it give up the connection after
            // the texts sent before it.
            peer.SendBinary(std::string("\x01\x02", 2));
        }
    }
    else if (text.rfind("bigburst:", 0) == 0)
    {
        // "bigburst:17:1048576" leaves "17:1048576" here, which splits at the colon into 17
        // messages of 1048576 bytes.
        const std::string rest = argument("bigburst:");
        const int count = std::stoi(rest.substr(0, rest.find(':')));
        const std::string payload(std::stoul(rest.substr(rest.find(':') + 1)), 'x');
        for (int index = 0; index < count; ++index)
        {
            peer.SendText(payload);
        }
    }
    else if (text.rfind("big:", 0) == 0)
    {
        peer.SendText(std::string(std::stoul(argument("big:")), 'x'));
    }
    else if (text == "close")
    {
        peer.CloseNormally();
    }
}

// messages grows over several receive calls, while last and closed hold what the latest call
// reported.
struct Collected
{
    std::vector<std::string> messages;
    HttpResult last;
    bool closed = false;
};

// Receives until `enough` holds, or the connection has closed and nothing is left
// queued; bounded in calls.
Collected ReceiveUntil(PlatformWebSocketClient& client, const std::function<bool(const Collected&)>& enough)
{
    Collected collected;
    // With the 200 ms receive wait that Request sets, 100 calls without a message come to about 20
    // seconds.
    for (int calls = 0; calls < 100 && !enough(collected); ++calls)
    {
        std::vector<std::string> batch;
        collected.last = client.ReceiveAvailable(batch, collected.closed);
        collected.messages.insert(collected.messages.end(), batch.begin(), batch.end());
        // closed alone does not end the loop, since a closed connection still hands out what it
        // had queued. One more call with an empty batch shows that the queue is drained, and its
        // result carries the reason for the end.
        if (collected.closed && batch.empty())
        {
            break;
        }
    }
    return collected;
}

// Sends a command after which the server ends the connection. The peer may act on it
// before the client has seen its own send complete, and a send that finds the
// connection closed reports Cancelled, so either answer is right here.
void SendClosingCommand(PlatformWebSocketClient& client, const std::string& command)
{
    const HttpResultCode code = client.SendText(command).code;
    EXPECT_TRUE(code == HttpResultCode::Success || code == HttpResultCode::Cancelled) << ::testing::PrintToString(code);
}

// Waits until the client reports the connection gone; bounded in time.
bool WaitUntilDisconnected(PlatformWebSocketClient& client)
{
    // 1000 polls of 10 ms give the connection about ten seconds. Nothing is received meanwhile, so
    // what arrives stays in the client's queue for the test to look at.
    for (int polls = 0; polls < 1000; ++polls)
    {
        if (!client.Connected())
        {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The base suite supplies the certificates: Identity() for servers that the client should accept,
// and pki_ with the authority it trusts.
class WebSocketClientTest : public Orvex::Tests::Network::TrustedPkiSuite
{
protected:
    // The host is given by name because the certificate is checked against it.
    static std::wstring Url(const TestWebSocketServer& server, const std::string& path = "/")
    {
        return Wide("wss://localhost:" + std::to_string(server.Port()) + path);
    }

    // A valid request that tests then alter. The short receive wait lets ReceiveUntil look at its
    // condition again soon, and 1 << 20 allows messages of up to 1 MiB.
    static WebSocketConnectRequest Request(const std::wstring& url)
    {
        WebSocketConnectRequest request;
        request.url = url;
        request.timeoutMilliseconds = 10000;
        request.receiveWaitMilliseconds = 200;
        request.maxMessageBytes = 1 << 20;
        return request;
    }
};

// No server is needed: each request is turned down before the network is involved, so nativeCode
// stays 0.
TEST_F(WebSocketClientTest, RequestsThatCannotConnect)
{
    const auto stopFlag = std::make_shared<std::atomic<bool>>(true);
    const StopToken stopped(stopFlag);
    const HttpHeader badName[] = {{L"Bad Name", L"v"}};
    // A line break inside a value would begin a new header line in the handshake.
    const HttpHeader badValue[] = {{L"X-Name", L"a\nb"}};
    std::wstring surrogateUrl = L"wss://localhost/";
    // Half of a surrogate pair is no character on its own, so this URL cannot be turned into
    // UTF-8.
    surrogateUrl.push_back(static_cast<wchar_t>(0xD800));
    struct Case
    {
        const char* name;
        std::wstring url;
        // Breaks one thing in an otherwise valid request. It is left empty where the URL alone is
        // at fault, and calling an empty std::function would throw, hence the check in the loop.
        std::function<void(WebSocketConnectRequest&)> change;
        HttpResultCode code;
    };
    // The last row also has a URL that would be refused, so its Cancelled shows that the stop is
    // looked at before the URL.
    const Case cases[] = {
        {"plain ws", L"ws://localhost/", {}, HttpResultCode::SchemeNotAllowed},
        {"https", L"https://localhost/", {}, HttpResultCode::SchemeNotAllowed},
        {"upper-case scheme", L"WSS://localhost/", {}, HttpResultCode::SchemeNotAllowed},
        {"empty url", L"", {}, HttpResultCode::InvalidRequest},
        {"no host", L"wss://", {}, HttpResultCode::InvalidUrl},
        {"not Unicode", surrogateUrl, {}, HttpResultCode::InvalidUrl},
        {"zero time-out", L"wss://localhost/", [](auto& r) { r.timeoutMilliseconds = 0; },
         HttpResultCode::InvalidRequest},
        {"zero receive wait", L"wss://localhost/", [](auto& r) { r.receiveWaitMilliseconds = 0; },
         HttpResultCode::InvalidRequest},
        {"zero message size", L"wss://localhost/", [](auto& r) { r.maxMessageBytes = 0; },
         HttpResultCode::InvalidRequest},
        {"bad header name", L"wss://localhost/", [&](auto& r) { r.headers = badName; }, HttpResultCode::InvalidRequest},
        {"bad header value", L"wss://localhost/", [&](auto& r) { r.headers = badValue; },
         HttpResultCode::InvalidRequest},
        {"stop already requested", L"ws://", [&](auto& r) { r.stopToken = &stopped; }, HttpResultCode::Cancelled},
    };
    // One client serves all the rows, so a refused connect must leave it fit for the next attempt.
    const auto client = CreatePlatformWebSocketClient();
    ASSERT_NE(client, nullptr);
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        WebSocketConnectRequest request = Request(testCase.url);
        if (testCase.change)
        {
            testCase.change(request);
        }
        const HttpResult result = client->Connect(request);
        EXPECT_EQ(result.code, testCase.code);
        EXPECT_EQ(result.nativeCode, 0u);
        EXPECT_FALSE(client->Connected());
        // Filled beforehand to show that a receive clears the vector even when there is no
        // connection.
        std::vector<std::string> messages{"stale"};
        bool closed = false;
        EXPECT_EQ(client->ReceiveAvailable(messages, closed).code, HttpResultCode::Cancelled);
        EXPECT_TRUE(closed);
        EXPECT_THAT(messages, IsEmpty());
    }
}

TEST_F(WebSocketClientTest, ConnectsWithHeadersAndExchangesText)
{
    const TlsIdentity identity = Identity();
    TestWebSocketServer server(Commands, identity);
    const std::wstring url = Url(server, "/chat?room=1");
    const HttpHeader headers[] = {{L"X-Client", L"orvex"}, {L"Authorization", L"Bearer t"}};
    const auto client = CreatePlatformWebSocketClient();
    WebSocketConnectRequest request = Request(url);
    request.headers = headers;
    const HttpResult connected = client->Connect(request);
    ASSERT_EQ(connected.code, HttpResultCode::Success);
    EXPECT_TRUE(client->Connected());

    const auto handshakes = server.Handshakes();
    ASSERT_EQ(handshakes.size(), 1u);
    EXPECT_EQ(handshakes[0].target, "/chat?room=1");
    // The port belongs in Host because it is not the default one for the scheme.
    EXPECT_THAT(handshakes[0].Values("Host"), ElementsAre("localhost:" + std::to_string(server.Port())));
    EXPECT_THAT(handshakes[0].Values("X-Client"), ElementsAre("orvex"));
    EXPECT_THAT(handshakes[0].Values("Authorization"), ElementsAre("Bearer t"));

    EXPECT_EQ(client->SendText("echo:hello").code, HttpResultCode::Success);
    // The literal is split because a hex escape takes in every hex digit after it: an e directly
    // behind \x9f would become part of the number.
    EXPECT_EQ(client
                  ->SendText("echo:gr\xc3\xbc\xc3\x9f"
                             "e")
                  .code,
              HttpResultCode::Success);
    // The two echoes may come in one batch or in two, so the condition counts what has been
    // gathered so far.
    const Collected collected = ReceiveUntil(*client, [](const Collected& c) { return c.messages.size() >= 2; });
    EXPECT_THAT(collected.messages, ElementsAre("hello", "gr\xc3\xbc\xc3\x9f"
                                                         "e"));
    EXPECT_EQ(collected.last.code, HttpResultCode::Success);
    EXPECT_FALSE(collected.closed);
}

TEST_F(WebSocketClientTest, BinaryFrameClosesAfterTheEarlierTextsAreDelivered)
{
    const TlsIdentity identity = Identity();
    TestWebSocketServer server(Commands, identity);
    const std::wstring url = Url(server);
    const auto client = CreatePlatformWebSocketClient();
    ASSERT_EQ(client->Connect(Request(url)).code, HttpResultCode::Success);
    SendClosingCommand(*client, "burst-then-binary:2");

    // A condition that never holds makes the helper read until the connection is closed and
    // drained.
    const Collected collected = ReceiveUntil(*client, [](const Collected&) { return false; });
    EXPECT_THAT(collected.messages, ElementsAre("m0", "m1"));
    EXPECT_TRUE(collected.closed);
    EXPECT_EQ(collected.last.code, HttpResultCode::ResponseFailed);
    EXPECT_EQ(collected.last.nativeCode, 0u);
    EXPECT_FALSE(client->Connected());

    // The reason stays with the closed connection.
    std::vector<std::string> messages;
    bool closed = false;
    EXPECT_EQ(client->ReceiveAvailable(messages, closed).code, HttpResultCode::ResponseFailed);
    EXPECT_TRUE(closed);
    EXPECT_THAT(messages, IsEmpty());
    // Sending and receiving differ after the end: a send reports Cancelled, while a receive goes
    // on giving the original reason.
    EXPECT_EQ(client->SendText("echo:late").code, HttpResultCode::Cancelled);
}

TEST_F(WebSocketClientTest, AReceiveHandsOutAtMostThirtyTwoMessages)
{
    const TlsIdentity identity = Identity();
    TestWebSocketServer server(Commands, identity);
    const std::wstring url = Url(server);
    const auto client = CreatePlatformWebSocketClient();
    ASSERT_EQ(client->Connect(Request(url)).code, HttpResultCode::Success);
    // The binary frame at the end closes the connection once all 40 are queued.
    SendClosingCommand(*client, "burst-then-binary:40");
    // Without this wait the first receive could run while texts are still arriving and return
    // fewer than 32.
    ASSERT_TRUE(WaitUntilDisconnected(*client));

    std::vector<std::string> first;
    std::vector<std::string> second;
    bool closed = false;
    client->ReceiveAvailable(first, closed);
    // The remaining 40 - 32 = 8 messages come with the second call, although the connection is
    // already gone.
    client->ReceiveAvailable(second, closed);
    ASSERT_EQ(first.size(), 32u);
    ASSERT_EQ(second.size(), 8u);
    EXPECT_EQ(first.front(), "m0");
    EXPECT_EQ(first.back(), "m31");
    EXPECT_EQ(second.front(), "m32");
    EXPECT_EQ(second.back(), "m39");
    EXPECT_TRUE(closed);
}

TEST_F(WebSocketClientTest, TheReceiveQueueIsBoundedInCountAndBytes)
{
    const TlsIdentity identity = Identity();
    TestWebSocketServer server(Commands, identity);
    const std::wstring url = Url(server);
    struct Case
    {
        const char* command;
        std::size_t delivered;
    };
    // The queue has two limits. Of 300 short texts 256 are kept; of 17 texts of 1 MiB, 16 are
    // kept, which is 16 MiB in all. The message that no longer fits ends the connection, but those
    // queued before it are still delivered.
    const Case cases[] = {
        {"burst:300", 256},
        {"bigburst:17:1048576", 16},
    };
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(testCase.command);
        const auto client = CreatePlatformWebSocketClient();
        WebSocketConnectRequest request = Request(url);
        // 2 MiB keeps the 1 MiB texts clear of the message size limit, so it must be the queue
        // limit that ends the connection.
        request.maxMessageBytes = 2 << 20;
        ASSERT_EQ(client->Connect(request).code, HttpResultCode::Success);
        SendClosingCommand(*client, testCase.command);
        // Receiving any earlier would make room in the queue, and the limit might never be
        // reached.
        ASSERT_TRUE(WaitUntilDisconnected(*client));
        // At 32 messages a call, 256 take eight calls; a ninth, empty one ends the loop.
        const Collected collected = ReceiveUntil(*client, [](const Collected&) { return false; });
        EXPECT_EQ(collected.messages.size(), testCase.delivered);
        EXPECT_EQ(collected.last.code, HttpResultCode::ResponseFailed);
        EXPECT_TRUE(collected.closed);
    }
}

TEST_F(WebSocketClientTest, MessageSizeLimitsBothWays)
{
    const TlsIdentity identity = Identity();
    TestWebSocketServer server(Commands, identity);
    const std::wstring url = Url(server);
    const auto client = CreatePlatformWebSocketClient();
    WebSocketConnectRequest request = Request(url);
    // The same limit of 16 bytes applies to sending and to receiving.
    request.maxMessageBytes = 16;
    ASSERT_EQ(client->Connect(request).code, HttpResultCode::Success);

    // Sending one byte too many, or text that is not UTF-8, is refused and leaves the
    // connection as it was.
    EXPECT_EQ(client->SendText(std::string(17, 'a')).code, HttpResultCode::ResponseTooLarge);
    EXPECT_TRUE(client->Connected());
    // In turn: a byte that UTF-8 never uses, an overlong form of the slash, an encoded surrogate,
    // a code point just above U+10FFFF, and a three-byte sequence cut short after two bytes.
    for (const char* notUtf8 : {"\xff", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "ab\xe2\x82"})
    {
        SCOPED_TRACE(notUtf8);
        EXPECT_EQ(client->SendText(notUtf8).code, HttpResultCode::InvalidRequest);
        EXPECT_TRUE(client->Connected());
    }
    // The 5 bytes of "echo:" and 11 more make exactly 16, the largest text that may be sent. The
    // reply has only the 11.
    EXPECT_EQ(client->SendText(std::string("echo:") + std::string(11, 'k')).code, HttpResultCode::Success);
    Collected collected = ReceiveUntil(*client, [](const Collected& c) { return !c.messages.empty(); });
    EXPECT_THAT(collected.messages, ElementsAre(std::string(11, 'k')));

    // Exactly the limit arrives; one byte more closes the connection.
    ASSERT_EQ(client->SendText("big:16").code, HttpResultCode::Success);
    collected = ReceiveUntil(*client, [](const Collected& c) { return !c.messages.empty(); });
    EXPECT_THAT(collected.messages, ElementsAre(std::string(16, 'x')));
    SendClosingCommand(*client, "big:17");
    collected = ReceiveUntil(*client, [](const Collected&) { return false; });
    EXPECT_THAT(collected.messages, IsEmpty());
    // An oversized message has a code of its own, unlike the ResponseFailed of a binary frame or a
    // full queue.
    EXPECT_EQ(collected.last.code, HttpResultCode::ResponseTooLarge) << collected.last.nativeCode;
    EXPECT_TRUE(collected.closed);
}

// Even an orderly close by the server reaches the receiver as ResponseFailed, so a caller does not
// mistake the end for a quiet spell.
TEST_F(WebSocketClientTest, PeerCloseIsAReceiveFailure)
{
    const TlsIdentity identity = Identity();
    TestWebSocketServer server(Commands, identity);
    const std::wstring url = Url(server);
    const auto client = CreatePlatformWebSocketClient();
    ASSERT_EQ(client->Connect(Request(url)).code, HttpResultCode::Success);
    SendClosingCommand(*client, "close");
    const Collected collected = ReceiveUntil(*client, [](const Collected&) { return false; });
    EXPECT_TRUE(collected.closed);
    EXPECT_EQ(collected.last.code, HttpResultCode::ResponseFailed);
    EXPECT_FALSE(client->Connected());
}

TEST_F(WebSocketClientTest, CloseEndsTheConnectionAndLaterCallsAreCancelled)
{
    const TlsIdentity identity = Identity();
    TestWebSocketServer server(Commands, identity);
    const std::wstring url = Url(server);
    const auto client = CreatePlatformWebSocketClient();
    ASSERT_EQ(client->Connect(Request(url)).code, HttpResultCode::Success);
    client->Close();
    // Closing twice is allowed, and the second call changes nothing.
    client->Close();
    EXPECT_FALSE(client->Connected());
    EXPECT_EQ(client->SendText("echo:x").code, HttpResultCode::Cancelled);
    std::vector<std::string> messages;
    bool closed = false;
    // After the client's own Close the code is Cancelled, where a close by the server gives
    // ResponseFailed.
    EXPECT_EQ(client->ReceiveAvailable(messages, closed).code, HttpResultCode::Cancelled);
    EXPECT_TRUE(closed);

    // A new connect replaces the closed one, and an open one too.
    for (const char* text : {"again", "once more"})
    {
        SCOPED_TRACE(text);
        ASSERT_EQ(client->Connect(Request(url)).code, HttpResultCode::Success);
        EXPECT_EQ(client->SendText(std::string("echo:") + text).code, HttpResultCode::Success);
        const Collected collected = ReceiveUntil(*client, [](const Collected& c) { return !c.messages.empty(); });
        EXPECT_THAT(collected.messages, ElementsAre(text));
        EXPECT_FALSE(collected.closed);
    }
    // One handshake from the first connect and two from the loop, whose second round connects
    // while the first round's connection is still open.
    EXPECT_EQ(server.Handshakes().size(), 3u);
}

TEST_F(WebSocketClientTest, CloseFromAnotherThreadWakesAWaitingReceive)
{
    const TlsIdentity identity = Identity();
    TestWebSocketServer server(Commands, identity);
    const std::wstring url = Url(server);
    const auto client = CreatePlatformWebSocketClient();
    WebSocketConnectRequest request = Request(url);
    // With a wait of a minute, the join below comes back quickly only if Close wakes the receiver.
    request.receiveWaitMilliseconds = 60000;
    ASSERT_EQ(client->Connect(request).code, HttpResultCode::Success);

    std::atomic<bool> returned{false};
    // closed and result are plain variables: the receiver thread writes them, and the join orders
    // those writes before the checks.
    bool closed = false;
    HttpResult result;
    std::thread receiver(
        [&]
        {
            std::vector<std::string> messages;
            result = client->ReceiveAvailable(messages, closed);
            returned = true;
        });
    // Gives the receiver time to enter its wait. That is likely but not certain, which is why two
    // result codes are accepted.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    client->Close();
    receiver.join();
    EXPECT_TRUE(returned.load());
    EXPECT_TRUE(closed);
    // Woken while waiting the closed connection reports no failure; a receive that only
    // started after the close finds no connection at all.
    EXPECT_TRUE(result.code == HttpResultCode::Success || result.code == HttpResultCode::Cancelled)
        << ::testing::PrintToString(result.code);
}

TEST_F(WebSocketClientTest, SendsFromOneThreadWhileAnotherReceives)
{
    const TlsIdentity identity = Identity();
    TestWebSocketServer server(Commands, identity);
    const std::wstring url = Url(server);
    const auto client = CreatePlatformWebSocketClient();
    ASSERT_EQ(client->Connect(Request(url)).code, HttpResultCode::Success);
    constexpr int kMessages = 20;
    // The sender counts failures instead of asserting, and the test thread checks the total after
    // the join.
    std::atomic<int> sendFailures{0};
    std::thread sender(
        [&]
        {
            for (int index = 0; index < kMessages; ++index)
            {
                if (client->SendText("echo:e" + std::to_string(index)).code != HttpResultCode::Success)
                {
                    ++sendFailures;
                }
            }
        });
    const Collected collected = ReceiveUntil(*client, [](const Collected& c)
                                             { return c.messages.size() >= static_cast<std::size_t>(kMessages); });
    // The join comes before the first ASSERT below, because leaving the test with a joinable
    // std::thread would terminate the process.
    sender.join();
    EXPECT_EQ(sendFailures.load(), 0);
    ASSERT_EQ(collected.messages.size(), static_cast<std::size_t>(kMessages));
    for (int index = 0; index < kMessages; ++index)
    {
        // One sender and one connection mean that the echoes must come back in the order they were
        // sent.
        EXPECT_EQ(collected.messages[index], "e" + std::to_string(index));
    }
}

// Connect reports success only after the server has answered a ping. The one recorded handshake
// shows that the upgrade itself went through, so it is the missing answer that fails the connect
// when the 1000 ms are over.
TEST_F(WebSocketClientTest, ServerThatNeverAnswersThePingTimesOut)
{
    const TlsIdentity identity = Identity();
    WebSocketServerOptions options;
    options.answerPings = false;
    TestWebSocketServer server(Commands, identity, options);
    const std::wstring url = Url(server);
    const auto client = CreatePlatformWebSocketClient();
    WebSocketConnectRequest request = Request(url);
    request.timeoutMilliseconds = 1000;
    const HttpResult result = client->Connect(request);
    EXPECT_EQ(result.code, HttpResultCode::ConnectionFailed);
    EXPECT_EQ(result.nativeCode, 0u);
    EXPECT_FALSE(client->Connected());
    EXPECT_EQ(server.Handshakes().size(), 1u);
}

TEST_F(WebSocketClientTest, StopRequestedDuringConnectCancelsIt)
{
    const TlsIdentity identity = Identity();
    WebSocketServerOptions options;
    // The unanswered ping keeps Connect waiting, so the stop finds it still at work.
    options.answerPings = false;
    TestWebSocketServer server(Commands, identity, options);
    const std::wstring url = Url(server);
    const auto client = CreatePlatformWebSocketClient();
    const auto stopFlag = std::make_shared<std::atomic<bool>>(false);
    const StopToken token(stopFlag);
    WebSocketConnectRequest request = Request(url);
    // Far longer than the test may take: only the stop can end this connect in time.
    request.timeoutMilliseconds = 120000;
    request.stopToken = &token;
    std::thread stopper(
        [&]
        {
            // The delay lets Connect get under way; a flag raised before the call would test the
            // early refusal instead.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            stopFlag->store(true);
        });
    const HttpResult result = client->Connect(request);
    stopper.join();
    EXPECT_EQ(result.code, HttpResultCode::Cancelled);
    EXPECT_FALSE(client->Connected());

    // A stop after Connect returned has no effect on the next connection.
    stopFlag->store(false);
    // A second server is needed because the first one never answers pings. The client and the
    // token are the same as before, and the flag had to be lowered or this connect would be
    // cancelled at once.
    TestWebSocketServer answering(Commands, identity);
    const std::wstring answeringUrl = Url(answering);
    WebSocketConnectRequest next = Request(answeringUrl);
    next.stopToken = &token;
    ASSERT_EQ(client->Connect(next).code, HttpResultCode::Success);
    stopFlag->store(true);
    EXPECT_EQ(client->SendText("echo:still").code, HttpResultCode::Success);
    EXPECT_TRUE(client->Connected());
}

TEST_F(WebSocketClientTest, UnreachableAndUntrustedServersFailToConnect)
{
    // This authority is never added to the trusted ones, so its server fails on the issuer
    // although the certificate comes from the same helper.
    const TestPki stranger = MakeTestPki();
    TestWebSocketServer untrusted(Commands, TlsIdentity{stranger.serverCertificatePem, stranger.serverKeyPem});
    const TestPki misnamedPki = MakeTestPki({"DNS:other.invalid"});
    // Trusting the second authority leaves the wrong name as the only reason to refuse the
    // misnamed server. The suite's own authority is passed along with it.
    ASSERT_TRUE(SetAdditionalTrustedCertificates(pki_->authorityPem + misnamedPki.authorityPem));
    TestWebSocketServer misnamed(Commands, TlsIdentity{misnamedPki.serverCertificatePem, misnamedPki.serverKeyPem});
    struct Case
    {
        const char* name;
        std::string url;
    };
    const Case cases[] = {
        {"nothing listens", "wss://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/"},
        {"unknown authority", "wss://localhost:" + std::to_string(untrusted.Port()) + "/"},
        {"certificate for another name", "wss://localhost:" + std::to_string(misnamed.Port()) + "/"},
        {"address the certificate does not name", "wss://127.0.0.1:" + std::to_string(misnamed.Port()) + "/"},
    };
    // The client is shared by all the rows, so each failed connect must leave it able to try
    // again.
    const auto client = CreatePlatformWebSocketClient();
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        const std::wstring url = Wide(testCase.url);
        const HttpResult result = client->Connect(Request(url));
        EXPECT_EQ(result.code, HttpResultCode::ConnectionFailed);
        // These failures come from the network or TLS and carry an underlying error number, unlike
        // requests refused up front or a ping left unanswered, which report 0.
        EXPECT_NE(result.nativeCode, 0u);
        EXPECT_FALSE(client->Connected());
    }
    // The certificate is rejected before the upgrade request goes out, so neither server gets to
    // see a path or a header.
    EXPECT_THAT(untrusted.Handshakes(), IsEmpty());
    EXPECT_THAT(misnamed.Handshakes(), IsEmpty());
    // Other tests in the suite rely on the trusted set, so it goes back to the suite's authority
    // alone.
    ASSERT_TRUE(SetAdditionalTrustedCertificates(pki_->authorityPem));
}

// The counterpart to the refused address in the test above: a host given as an IP address connects
// when the certificate lists that address.
TEST_F(WebSocketClientTest, IpAddressHostsAreVerifiedAgainstTheCertificate)
{
    const TlsIdentity identity = Identity();
    TestWebSocketServer server(Commands, identity);
    const std::wstring url = Wide("wss://127.0.0.1:" + std::to_string(server.Port()) + "/");
    const auto client = CreatePlatformWebSocketClient();
    ASSERT_EQ(client->Connect(Request(url)).code, HttpResultCode::Success);
    EXPECT_EQ(client->SendText("echo:ip").code, HttpResultCode::Success);
    const Collected collected = ReceiveUntil(*client, [](const Collected& c) { return !c.messages.empty(); });
    EXPECT_THAT(collected.messages, ElementsAre("ip"));
}

TEST_F(WebSocketClientTest, BracketedIpv6HostsConnectAndAreNamedWithBrackets)
{
    const TlsIdentity identity = Identity();
    // An optional lets the server be built inside the try block and still live until the end of
    // the test.
    std::optional<TestWebSocketServer> server;
    try
    {
        server.emplace(Commands, identity, WebSocketServerOptions{}, "::1");
    }
    catch (const std::exception&)
    {
        // A machine without the ::1 address makes the constructor throw; that says nothing about
        // the client, so the test is skipped, not failed.
        GTEST_SKIP() << "no IPv6 loopback here";
    }
    // The brackets separate the colons of the address from the one before the port. The same text
    // goes into the URL and is expected back, brackets included, in the Host header.
    const std::string hostAndPort = "[::1]:" + std::to_string(server->Port());
    const std::wstring url = Wide("wss://" + hostAndPort + "/six");
    const auto client = CreatePlatformWebSocketClient();
    ASSERT_EQ(client->Connect(Request(url)).code, HttpResultCode::Success);
    EXPECT_EQ(client->SendText("echo:v6").code, HttpResultCode::Success);
    const Collected collected = ReceiveUntil(*client, [](const Collected& c) { return !c.messages.empty(); });
    EXPECT_THAT(collected.messages, ElementsAre("v6"));
    const auto handshakes = server->Handshakes();
    ASSERT_EQ(handshakes.size(), 1u);
    EXPECT_EQ(handshakes[0].target, "/six");
    EXPECT_THAT(handshakes[0].Values("Host"), ElementsAre(hostAndPort));
}

} // namespace
