/*
 * Checks the transport that chat providers share: JSON requests over HTTPS, a WebSocket wrapper,
 * and the helpers that read answers and prepare text. Network tests start a TLS server on the
 * loopback address, send through the real client and compare both the returned status and what the
 * server recorded. Delivery and meaning are kept apart: HttpJsonRequest succeeds for any answer it
 * receives in full, and ChatProviderResponseStatus then turns the HTTP status and body into a
 * provider error. The helper tests need no server and mostly run through tables of inputs and
 * results.
 */
#include "foundation/network/HttpClient.h"
#include "runtime/integrations/DataSourceFetch.h"
#include "runtime/integrations/chat/PlatformChatTransport.h"
#include "tests/foundation/support/H_TestServers.h"
#include "tests/foundation/support/H_TrustedPkiSuite.h"
#include "tests/integrations/integrations_session_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace Orvex::Tests::Integrations
{
namespace
{

using namespace Orvex::Native::Integrations;
using Native::Core::Security::JsonValue;
using Network::CannedResponse;
using Network::RecordedRequest;

class PlatformChatTransport : public Network::TrustedPkiSuite
{
protected:
    void SetUp() override { Platform::Network::SetLoopbackAddressOnlyGuard(true); }
    // Servers are released while the guard is still on, and the guard is then switched off so that
    // it does not carry over into later tests.
    void TearDown() override
    {
        server_.reset();
        socketServer_.reset();
        Platform::Network::SetLoopbackAddressOnlyGuard(false);
    }

    // Each request gets the same answer, as the response is captured by value. Calling this again
    // replaces the server and so possibly the port, which means Url must be called afterwards.
    void Serve(CannedResponse response)
    {
        const Network::TlsIdentity identity = Identity();
        server_ = std::make_unique<Network::TestHttpServer>([response](const RecordedRequest&) { return response; },
                                                            &identity);
    }
    // Needs a running server, as the port is read from it. The scheme can be swapped to build
    // addresses the transport has to refuse.
    std::wstring Url(std::wstring_view scheme = L"https://") const
    {
        return std::wstring(scheme) + L"127.0.0.1:" + std::to_wstring(server_->Port()) + L"/chat";
    }
    IntegrationStatus Request(const wchar_t* method, const std::wstring& url, PlatformChatHttpResponse& response,
                              std::string_view body = {})
    {
        return HttpJsonRequest(method, url, L"secret-token", body, response, {}, 30000);
    }

    std::unique_ptr<Network::TestHttpServer> server_;
    std::unique_ptr<Network::TestWebSocketServer> socketServer_;
};

TEST_F(PlatformChatTransport, AGetCarriesTheTokenAndTheAnswerWhateverItsStatus)
{
    Serve({.status = 404, .headers = {{"Content-Type", "application/json"}}, .body = R"({"error":{"message":"x"}})"});
    // Filled with leftovers so that the checks below prove that both fields were overwritten.
    PlatformChatHttpResponse response{.status = 7, .body = "stale"};
    const IntegrationStatus status = Request(L"GET", Url(), response);
    // A 404 still counts as success here, because the exchange itself was completed.
    ASSERT_TRUE(status.Succeeded()) << status.message;
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.body, R"({"error":{"message":"x"}})");
    const std::vector<RecordedRequest> requests = server_->Requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].method, "GET");
    // Comparing the whole list also rules out a second Authorization header.
    EXPECT_EQ(requests[0].Values("Authorization"), std::vector<std::string>{"Bearer secret-token"});
    EXPECT_FALSE(requests[0].Has("Content-Type"));
}

TEST_F(PlatformChatTransport, APostSendsItsBodyAsJson)
{
    Serve({.status = 200, .headers = {}, .body = "{}"});
    PlatformChatHttpResponse response;
    ASSERT_TRUE(Request(L"POST", Url(), response, R"({"a":1})").Succeeded());
    const std::vector<RecordedRequest> requests = server_->Requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].body, R"({"a":1})");
    EXPECT_EQ(requests[0].Values("Content-Type"), std::vector<std::string>{"application/json; charset=utf-8"});
}

TEST_F(PlatformChatTransport, RefusedRequestsNeverReachTheServer)
{
    Serve({.status = 200, .headers = {}, .body = "{}"});
    const struct
    {
        const wchar_t* method;
        std::wstring url;
        const wchar_t* message;
    } cases[] = {
        {L"get", Url(), L"Chat provider request is invalid."},
        {L"PUT", Url(), L"Chat provider request is invalid."},
        {nullptr, Url(), L"Chat provider request is invalid."},
        {L"GET", Url(L"HTTPS://"), L"Chat provider request requires a secure connection."},
        {L"GET", Url(L"http://"), L"Chat provider request requires a secure connection."},
    };
    for (const auto& c : cases)
    {
        PlatformChatHttpResponse response{.status = 200, .body = "stale"};
        const IntegrationStatus status = Request(c.method, c.url, response);
        EXPECT_EQ(status.code, IntegrationStatusCode::InvalidArgument) << c.message;
        EXPECT_EQ(status.message, c.message);
        // A refusal also clears the response, so a caller cannot mistake the earlier 200 and its
        // body for a new answer.
        EXPECT_EQ(response.status, 0);
        EXPECT_TRUE(response.body.empty());
    }
    // No connection at all, not merely no request: the checks come before the transport opens a
    // socket.
    EXPECT_EQ(server_->Connections(), 0U);
}

// The limit is inclusive. 4 * 1024 * 1024 = 4194304 bytes pass, and one byte more fails the whole
// request, with status 0 and an empty body instead of a truncated one.
TEST_F(PlatformChatTransport, TheResponseIsCappedAtFourMebibytes)
{
    for (const std::size_t size : {std::size_t{4194304}, std::size_t{4194305}})
    {
        Serve({.status = 200, .headers = {}, .body = std::string(size, 'a')});
        PlatformChatHttpResponse response;
        const IntegrationStatus status = Request(L"GET", Url(), response);
        if (size == 4194304)
        {
            ASSERT_TRUE(status.Succeeded()) << status.message;
            EXPECT_EQ(response.body.size(), size);
            EXPECT_EQ(response.status, 200);
        }
        else
        {
            EXPECT_EQ(status.code, IntegrationStatusCode::ServiceUnavailable);
            EXPECT_EQ(status.message, L"Chat provider response was too large.");
            EXPECT_EQ(response.status, 0);
            EXPECT_TRUE(response.body.empty());
        }
    }
}

TEST_F(PlatformChatTransport, AnUnreachableServerIsAProviderFailure)
{
    PlatformChatHttpResponse response;
    // The request is well formed and only the connection fails, hence ServiceUnavailable and not
    // the InvalidArgument of a refused request. The empty token does not make it invalid.
    const IntegrationStatus status = HttpJsonRequest(
        L"GET", L"https://127.0.0.1:" + std::to_wstring(Network::UnusedLoopbackPort()) + L"/", L"", {}, response, {},
        30000);
    EXPECT_EQ(status.code, IntegrationStatusCode::ServiceUnavailable);
    EXPECT_EQ(status.message, L"Chat provider request could not be completed.");
}

// A nonempty error.message wins over a message at the root, and an empty one falls through to it.
// Entries of an errors array give one line each, from detail or, if that is empty, from message;
// an entry with neither adds no line. If nothing usable is found, the text names the HTTP status.
TEST_F(PlatformChatTransport, TheProvidersOwnErrorTextOrTheStatus)
{
    const struct
    {
        std::int32_t status;
        std::string body;
        const wchar_t* message;
    } cases[] = {
        {404, R"({"error":{"message":"Not found here"}})", L"Not found here"},
        {404, R"({"ERROR":{"Message":"Not found here"},"message":"second"})", L"Not found here"},
        {403, R"({"error":{"message":""},"message":"Root text"})", L"Root text"},
        {400, R"({"errors":[{"detail":"a"},{"message":"b"},{}]})", L"a\nb"},
        {400, R"({"errors":[{"detail":"","message":"m"}]})", L"m"},
        {400, "{\"message\":\"\xFF\"}", L"Chat request failed (HTTP 400)."},
        {500, "oops", L"Chat request failed (HTTP 500)."},
        {503, "", L"Chat request failed (HTTP 503)."},
        {502, "[\"message\"]", L"Chat request failed (HTTP 502)."},
        {300, "{}", L"Chat request failed (HTTP 300)."},
        {199, "{}", L"Chat request failed (HTTP 199)."},
        {0, "", L"Chat request failed (HTTP 0)."},
    };
    for (const auto& c : cases)
    {
        const IntegrationStatus status = ChatProviderResponseStatus({c.status, c.body});
        EXPECT_EQ(status.code, IntegrationStatusCode::ServiceUnavailable) << c.body;
        EXPECT_EQ(status.message, c.message) << c.body;
    }
    // Every status from 200 to 299 is a success, and its body is then not searched for an error.
    // The table covers both neighbours, 199 and 300.
    for (const std::int32_t ok : {200, 204, 299})
    {
        EXPECT_TRUE(ChatProviderResponseStatus({ok, R"({"error":{"message":"x"}})"}).Succeeded()) << ok;
    }
}

// Names match in any case, and a missing name or unsuitable type gives the caller's fallback, or
// an empty string for text. Booleans also accept the numbers 1 and 0.
TEST_F(PlatformChatTransport, AccessorsMatchNamesInAnyCase)
{
    JsonValue root;
    std::wstring error;
    ASSERT_TRUE(ParseJsonObject(R"({"Name":"caf\u00e9","Flag":true,"One":1,"Zero":0,"Float":3.9,"Neg":-3.9,
        "Str":"42abc","NegStr":"-17x","Letters":"abc","Huge":"99999999999999999999","Big":1e300,
        "Min":"-9223372036854775808","Null":null,"Obj":{}})",
                                root, error));
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(JsonStringValue(root, "name"), L"caf\u00e9");
    EXPECT_EQ(JsonStringValue(root, "flag"), L"");
    EXPECT_EQ(JsonStringValue(root, "missing"), L"");
    EXPECT_TRUE(JsonBooleanValue(root, "FLAG", false));
    EXPECT_TRUE(JsonBooleanValue(root, "one", false));
    EXPECT_FALSE(JsonBooleanValue(root, "zero", true));
    EXPECT_TRUE(JsonBooleanValue(root, "str", true));
    EXPECT_FALSE(JsonBooleanValue(root, "missing", false));
    // The fallback of -5 differs from every real result, so it marks the values that were
    // rejected. Fractions are cut toward zero, so -3.9 gives -3, and a string yields its leading
    // number, so "42abc" gives 42. Values beyond 64 bits fall back instead of being clamped, while
    // the smallest 64 bit integer is still accepted.
    const struct
    {
        const char* name;
        std::int64_t value;
    } integers[] = {{"one", 1},      {"float", 3},     {"neg", -3},    {"str", 42},
                    {"negstr", -17}, {"letters", -5},  {"huge", -5},   {"big", -5},
                    {"min", INT64_MIN}, {"null", -5},  {"obj", -5},    {"flag", -5},
                    {"missing", -5}};
    for (const auto& c : integers)
    {
        EXPECT_EQ(JsonIntegerValue(root, c.name, -5), c.value) << c.name;
    }

    JsonValue array;
    // Valid JSON, but the root has to be an object.
    EXPECT_FALSE(ParseJsonObject("[1]", array, error));
    EXPECT_EQ(error, L"Chat provider returned an unreadable response.");
    EXPECT_FALSE(ParseJsonObject("{", array, error));
    // Well formed, so its size is the reason for the refusal. The text is 2097152 + 8 = 2097160
    // bytes long, which the transport would still deliver under its 4 MiB cap; parsing has the
    // tighter limit.
    EXPECT_FALSE(ParseJsonObject("{\"a\":\"" + std::string(2097152, 'a') + "\"}", array, error));
    // Failed parses leave the output as the null value it started with.
    EXPECT_EQ(array.Kind(), Native::Core::Security::JsonType::Null);
}

TEST_F(PlatformChatTransport, ScopesLoginsAndEncoding)
{
    // Granted scopes are split at commas and white space, and whole entries are compared in any
    // case. So "chat:editor" does not grant "chat:edit", an empty scope is never granted, and "a
    // b" cannot match because it is split into two entries.
    const struct
    {
        const wchar_t* granted;
        const wchar_t* scope;
        bool has;
    } scopes[] = {
        {L"Chat:Read,CHAT:EDIT moderator:read:chatters", L"chat:edit", true},
        {L"chat:editor", L"chat:edit", false},
        {L"chat:read\tchat:edit\nuser", L"USER", true},
        {L"chat:read,,chat:edit", L"chat:edit", true},
        {L"chat:read", L"", false},
        {L"", L"chat:read", false},
        {L"a b", L"a b", false},
    };
    for (const auto& c : scopes)
    {
        EXPECT_EQ(HasScope(c.granted, c.scope), c.has) << c.granted << L" / " << c.scope;
    }

    // Characters that do not belong in a login are dropped wherever they stand, not just at the
    // ends: "Ab#c@d" becomes "abcd". Letters outside ASCII are dropped as well, not replaced, so
    // the result may be shorter or even empty.
    const struct
    {
        const wchar_t* login;
        const wchar_t* normalized;
    } logins[] = {{L" @#Some_User! ", L"some_user"}, {L"@@#Name", L"name"}, {L"@@", L""},
                  {L"\v\fAb#c@d\r", L"abcd"},        {L"na\u00efve", L"nave"}, {L"#@#x", L"x"}};
    for (const auto& c : logins)
    {
        EXPECT_EQ(NormalizeTwitchLogin(c.login), c.normalized) << c.login;
    }

    EXPECT_EQ(UrlEncode(L"~._-AZaz09"), L"~._-AZaz09");
    // A space becomes %20 and not a plus sign. The accented letter is encoded from its UTF-8 form,
    // which gives the two bytes C3 and A9.
    EXPECT_EQ(UrlEncode(L"a b/\u00e9"), L"a%20b%2F%C3%A9");
    // A lone surrogate has no UTF-8 form. The whole result is then empty, including the valid
    // letter before it, so a partly encoded value never gets into an address.
    EXPECT_EQ(UrlEncode(std::wstring(L"a") + static_cast<wchar_t>(0xD800)), L"");
}

TEST_F(PlatformChatTransport, AWebSocketWithoutClientReportsItsOwnTexts)
{
    VirtualClock clock;
    PlatformChatWebSocket socket;
    std::vector<std::string> frames{"kept"};
    bool closed = true;
    const IntegrationStatus receive = socket.ReceiveAvailable(frames, closed);
    EXPECT_EQ(receive.code, IntegrationStatusCode::ServiceUnavailable);
    EXPECT_EQ(receive.message, L"Chat connection is not ready.");
    // Receiving and sending report the same text under different localization keys, so the key
    // tells which operation failed.
    EXPECT_EQ(receive.localizationKey, L"native.IntegrationsSession.29d495f41371");
    // Without a client the frames are left untouched, whereas a successful receive replaces them.
    EXPECT_EQ(frames, std::vector<std::string>{"kept"});
    EXPECT_TRUE(closed);
    const IntegrationStatus send = socket.SendUtf8("x");
    EXPECT_EQ(send.message, L"Chat connection is not ready.");
    EXPECT_EQ(send.localizationKey, L"native.28d15942e45b4555");
    EXPECT_EQ(socket.connectAttemptTime, 0);
    const IntegrationStatus connect = socket.Connect(L"wss://127.0.0.1:1/");
    EXPECT_EQ(connect.code, IntegrationStatusCode::ServiceUnavailable);
    EXPECT_EQ(connect.message, L"Chat connection could not start.");
    EXPECT_EQ(connect.localizationKey, L"native.da7f72d0a8a9874f");
    // The attempt time is recorded even though the connection could not start, and it is taken
    // from the virtual clock.
    EXPECT_EQ(socket.connectAttemptTime, clock.SteadyNanoseconds());
}

// One call hands over at most 32 frames and leaves the rest queued in order. Of the 40 sent, the
// first call returns 0 to 31 and the second 32 to 39.
TEST_F(PlatformChatTransport, AWebSocketDrainsAtMostThirtyTwoFramesPerCall)
{
    socketServer_ = std::make_unique<Network::TestWebSocketServer>(
        [](Network::WebSocketPeer& peer, const std::string& text) {
            if (text == "burst")
            {
                for (int i = 0; i < 40; ++i)
                {
                    peer.SendText("frame " + std::to_string(i));
                }
            }
        },
        Identity());
    const std::wstring url = L"wss://127.0.0.1:" + std::to_wstring(socketServer_->Port()) + L"/chat";
    VirtualClock clock;
    // Moves the clock on before connecting, so the recorded attempt time is compared with a later
    // moment than the clock's start.
    clock.AdvanceSeconds(7);
    PlatformChatWebSocket socket(Platform::Network::CreatePlatformWebSocketClient());
    const IntegrationStatus connected = socket.Connect(url);
    ASSERT_TRUE(connected.Succeeded()) << connected.message;
    EXPECT_EQ(connected.message, L"Chat connected.");
    EXPECT_EQ(socket.connectAttemptTime, clock.SteadyNanoseconds());
    ASSERT_TRUE(socket.SendUtf8("burst").Succeeded());

    // The server writes all 40 at once; give the client's reader ample time to queue them.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Real time is used here because the sockets do not follow the virtual clock. The recorded
    // text only shows that the server has received the command, so the frames may still be on
    // their way when the loop ends.
    while (socketServer_->ReceivedTexts().empty() && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    std::vector<std::string> frames;
    // Starts as true so that the check below proves the call wrote false.
    bool closed = true;
    ASSERT_TRUE(socket.ReceiveAvailable(frames, closed).Succeeded());
    EXPECT_FALSE(closed);
    ASSERT_EQ(frames.size(), 32U);
    EXPECT_EQ(frames.front(), "frame 0");
    ASSERT_TRUE(socket.ReceiveAvailable(frames, closed).Succeeded());
    // Eight and not forty, as the second call replaces the frames of the first.
    ASSERT_EQ(frames.size(), 8U);
    EXPECT_EQ(frames.front(), "frame 32");
    EXPECT_EQ(frames.back(), "frame 39");

    // A refused scheme is the caller's fault; the server refusing us is the provider's.
    PlatformChatWebSocket plain(Platform::Network::CreatePlatformWebSocketClient());
    const IntegrationStatus refused = plain.Connect(L"ws://127.0.0.1:" + std::to_wstring(socketServer_->Port()));
    EXPECT_EQ(refused.code, IntegrationStatusCode::InvalidArgument);
    EXPECT_EQ(refused.message, L"Chat connection could not start.");
    EXPECT_EQ(refused.localizationKey, L"native.IntegrationsSession.629b3e512d66");
    const IntegrationStatus unreachable =
        plain.Connect(L"wss://127.0.0.1:" + std::to_wstring(Network::UnusedLoopbackPort()) + L"/");
    EXPECT_EQ(unreachable.code, IntegrationStatusCode::ServiceUnavailable);

    // Closing on our own side is an orderly end: receiving still succeeds and reports it through
    // closed. Sending, by contrast, fails from then on.
    socket.client->Close();
    ASSERT_TRUE(socket.ReceiveAvailable(frames, closed).Succeeded());
    EXPECT_TRUE(closed);
    const IntegrationStatus afterClose = socket.SendUtf8("late");
    EXPECT_EQ(afterClose.code, IntegrationStatusCode::ServiceUnavailable);
    EXPECT_EQ(afterClose.message, L"Chat connection could not send a provider command.");
}

// Only text frames are supported. A binary frame ends the connection with an error, but text that
// arrived before it is still delivered.
TEST_F(PlatformChatTransport, ABinaryFrameInterruptsTheConnection)
{
    socketServer_ = std::make_unique<Network::TestWebSocketServer>(
        [](Network::WebSocketPeer& peer, const std::string&) {
            peer.SendText("before");
            peer.SendBinary("\x01\x02");
        },
        Identity());
    PlatformChatWebSocket socket(Platform::Network::CreatePlatformWebSocketClient());
    ASSERT_TRUE(socket.Connect(L"wss://127.0.0.1:" + std::to_wstring(socketServer_->Port()) + L"/").Succeeded());
    ASSERT_TRUE(socket.SendUtf8("go").Succeeded());
    std::vector<std::string> all;
    IntegrationStatus status;
    bool closed = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // A receive may return with nothing yet, so it is repeated until it fails or the deadline
    // passes. The default status counts as success, which lets the loop begin.
    while (status.Succeeded() && std::chrono::steady_clock::now() < deadline)
    {
        std::vector<std::string> frames;
        status = socket.ReceiveAvailable(frames, closed);
        // Frames are collected before the status is looked at, because the failing call may be the
        // one that carries "before".
        all.insert(all.end(), frames.begin(), frames.end());
    }
    EXPECT_EQ(status.message, L"Chat connection was interrupted.");
    EXPECT_EQ(status.localizationKey, L"native.ee0bd8014c9a9ae0");
    EXPECT_TRUE(closed);
    EXPECT_EQ(all, std::vector<std::string>{"before"});
}

} // namespace
} // namespace Orvex::Tests::Integrations
