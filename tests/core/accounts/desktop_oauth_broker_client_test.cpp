/*
 * Drives the desktop sign-in client against a local test broker and a fake browser, and checks
 * both what goes over the wire and what the caller gets back. Connect sends the browser to an
 * authorization page, receives the code on a callback and posts it with the verifier to the
 * broker; Refresh and ExecuteBroadcastAccountOperation post directly. A test sets the broker's
 * reply with Answer before the call and reads the recorded requests and browser visits after it.
 * Output arguments are often seeded with stale values, so a call that forgets to write them is
 * caught.
 */
#include "runtime/core/accounts/DesktopOAuthBrokerClient.h"

#include "tests/support/BrokerFixture.h"
#include "foundation/json/Json.h"
#include "foundation/security/EncodingHelpers.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Core::Security;
using namespace Orvex::Native::Core::Security::Testing;
using Kind = BroadcastAccountFailureKind;

// Used with regex_match, which must cover the whole body, so an added, missing or reordered member
// fails. The verifier differs from a fixed text only in its 64 URL-safe characters, which the
// group captures.
const std::regex kTwitchCompletion(
    R"re(\{"flow":"broadcast-twitch","code":"auth-code-1","codeVerifier":"([A-Za-z0-9_-]{64})"\})re");

// Computes the PKCE S256 challenge for a verifier: the SHA-256 of its characters, encoded as
// base64url. The tests compare it with what the browser carried. It uses EXPECT_TRUE because the
// fatal ASSERT macros can only be used in functions that return void.
std::string S256(const std::string& verifier)
{
    std::vector<std::byte> digest;
    std::wstring error;
    EXPECT_TRUE(Sha256(std::as_bytes(std::span<const char>(verifier)), digest, error));
    return Base64UrlEncode(digest);
}

class BrokerClientTest : public BrokerSuite
{
protected:
    struct ConnectOutcome
    {
        bool succeeded = false;
        std::string response;
        std::wstring error;
    };

    // Runs one sign-in and gathers its three results. Both outputs start as "stale", so a test
    // that expects an empty error or response also proves that Connect cleared it. Without a
    // cancel check, an empty function is passed.
    static ConnectOutcome RunConnect(DesktopOAuthFlow flow, const DesktopOAuthCancelCheck& isCanceled = {})
    {
        ConnectOutcome outcome;
        outcome.response = "stale";
        outcome.error = L"stale";
        outcome.succeeded = Client().Connect(flow, outcome.response, outcome.error, isCanceled);
        return outcome;
    }
};

TEST_F(BrokerClientTest, SignInHandsTheBrowserCodeAndVerifierToTheBroker)
{
    FakeBrowser browser;
    // The reply is set before Connect, which posts the code within the call; the caller must then
    // receive this body unchanged.
    Answer(200, R"({"access_token":"at-1","refresh_token":"rt-1"})");
    const ConnectOutcome outcome = RunConnect(DesktopOAuthFlow::BroadcastTwitch);
    ASSERT_TRUE(outcome.succeeded) << Narrow(outcome.error);
    EXPECT_EQ(outcome.response, R"({"access_token":"at-1","refresh_token":"rt-1"})");
    EXPECT_EQ(outcome.error, L"");

    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/api/desktopOAuthComplete");
    EXPECT_EQ(requests[0].Values("Content-Type"), std::vector<std::string>{"application/json; charset=utf-8"});
    EXPECT_TRUE(std::regex_match(requests[0].body, kTwitchCompletion)) << requests[0].body;

    const auto visits = browser.Visits();
    ASSERT_EQ(visits.size(), 1u);
    EXPECT_TRUE(visits[0].url.starts_with("https://id.twitch.example/oauth2/authorize?client_id=twitchclient01&"))
        << visits[0].url;
    // Twitch's authorization URL carries no challenge, although the completion body still holds a
    // verifier.
    EXPECT_EQ(QueryMember(visits[0].url, "code_challenge"), "");
    // The browser is not left on the loopback callback: it is redirected to the public result page
    // with the outcome and the same state. The state is read from the visited URL rather than
    // written out here. The no-store and no-referrer headers keep the answer out of caches and the
    // callback address, which holds the code, out of the Referer header.
    EXPECT_EQ(visits[0].answer, "HTTP/1.1 302 Found\r\nLocation: "
                                "https://public.example.test/oauth/broadcast/twitch/callback?orvex_result=success"
                                "&state=" +
                                    QueryMember(visits[0].url, "state") +
                                    "\r\nCache-Control: no-store\r\nReferrer-Policy: no-referrer\r\n"
                                    "Connection: close\r\nContent-Length: 0\r\n\r\n");
}

// Ties the two halves of PKCE together: the browser carries only the digest, the broker gets the
// verifier, and the platform can match them only if both come from the same sign-in.
TEST_F(BrokerClientTest, TheChallengeTheBrowserCarriesIsTheDigestOfTheVerifierTheBrokerGets)
{
    FakeBrowser browser;
    ASSERT_TRUE(RunConnect(DesktopOAuthFlow::BroadcastKick).succeeded);
    // Kept in a local for the rest of the test, because the match results below point into the
    // body string and would dangle if it went away.
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    std::smatch match;
    const std::regex completion(
        R"re(\{"flow":"broadcast-kick","code":"auth-code-1","codeVerifier":"([A-Za-z0-9_-]{64})"\})re");
    ASSERT_TRUE(std::regex_match(requests[0].body, match, completion)) << requests[0].body;
    const auto visits = browser.Visits();
    ASSERT_EQ(visits.size(), 1u);
    EXPECT_EQ(QueryMember(visits[0].url, "code_challenge"), S256(match[1].str()));
}

TEST_F(BrokerClientTest, InstagramCompletionAlsoCarriesTheState)
{
    FakeBrowser browser;
    ASSERT_TRUE(RunConnect(DesktopOAuthFlow::BroadcastInstagram).succeeded);
    const auto visits = browser.Visits();
    ASSERT_EQ(visits.size(), 1u);
    // Instagram sign-in begins at a start page on the public origin instead of on the platform's
    // own authorization page, and that URL carries both the state and the challenge.
    EXPECT_TRUE(visits[0].url.starts_with("https://public.example.test/oauth/broadcast/instagram/start?state="));
    const std::string state = QueryMember(visits[0].url, "state");
    const std::string challenge = QueryMember(visits[0].url, "code_challenge");
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    std::smatch match;
    const std::regex completion(
        R"re(\{"flow":"broadcast-instagram","code":"auth-code-1","codeVerifier":"([A-Za-z0-9_-]{64})","state":"([^"]+)"\})re");
    ASSERT_TRUE(std::regex_match(requests[0].body, match, completion)) << requests[0].body;
    // The second group is the state. It must equal the one in the browser's URL, so the broker can
    // tie the completion to the page where the sign-in started.
    EXPECT_EQ(match[2].str(), state);
    EXPECT_EQ(S256(match[1].str()), challenge);
}

TEST_F(BrokerClientTest, CodeIsEscapedInTheCompletionBodyWithItsControlBytes)
{
    FakeBrowser browser;
    // A quotation mark, a backslash, a line feed, a tab and the byte 0x01.
    browser.callbackQuery = "code=a%22b%5Cc%0Ad%09e%01f";
    ASSERT_TRUE(RunConnect(DesktopOAuthFlow::BroadcastTwitch).succeeded);
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    // Searches for a fragment because the verifier that follows is not known in advance. Including
    // the next member's name shows that the string closes where it should.
    EXPECT_NE(requests[0].body.find(R"("code":"a\"b\\c\nd\te\u0001f","codeVerifier")"), std::string::npos)
        << requests[0].body;
}

TEST_F(BrokerClientTest, SignInStopsBeforeTheBrokerWhenItCannotGoOn)
{
    struct Case
    {
        const char* name;
        DesktopOAuthFlow flow;
        bool configured;
        bool canceled;
        bool browserOpens;
        std::string callbackQuery;
        std::wstring error;
        std::size_t visits;
    };
    // The first four rows stop before any page is visited. In the last the browser does come back,
    // but with an error instead of a code, which is reported as a cancellation. An unknown flow
    // value gets the same message as a missing broker.
    const Case cases[] = {
        {"no broker", DesktopOAuthFlow::BroadcastTwitch, false, false, true, "code=c",
         L"Account sign-in is not configured.", 0},
        {"unknown flow", static_cast<DesktopOAuthFlow>(11), true, false, true, "code=c",
         L"Account sign-in is not configured.", 0},
        {"canceled first", DesktopOAuthFlow::BroadcastTwitch, true, true, true, "code=c",
         L"Account sign-in was canceled.", 0},
        {"no browser", DesktopOAuthFlow::BroadcastTwitch, true, false, false, "code=c",
         L"The browser could not be opened for account sign-in.", 0},
        {"declined", DesktopOAuthFlow::BroadcastTwitch, true, false, true, "error=access_denied",
         L"Account sign-in was canceled.", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeBrowser browser;
        browser.opens = c.browserOpens;
        browser.callbackQuery = c.callbackQuery;
        // Each row starts from a fresh copy of the configuration, so the origin cleared for the
        // first row does not carry over to the next ones.
        BroadcastServicesConfig services = Services();
        if (!c.configured)
        {
            services.brokerOrigin.clear();
        }
        SetBroadcastServicesConfigOverride(services);
        // Capturing the row by reference works because the check is only needed while RunConnect
        // is running.
        const ConnectOutcome outcome = RunConnect(c.flow, [&c] { return c.canceled; });
        EXPECT_FALSE(outcome.succeeded);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(outcome.response, "");
        const auto visits = browser.Visits();
        EXPECT_EQ(visits.size(), c.visits);
        if (!visits.empty())
        {
            // When the browser did call back, the person is still sent to the result page, marked
            // as failed.
            EXPECT_NE(visits[0].answer.find("?orvex_result=failed&state="), std::string::npos);
        }
        // Checked in every row: without a usable code the broker must not be asked to complete
        // anything.
        EXPECT_EQ(Requests().size(), 0u);
    }
}

// The broker's message is shown only if the error is broadcast-provider-error, providerMessage is
// the JSON value true and the message is not empty. Member names match in any letter case, but the
// string "true" does not count as true. Here an error starting with "x-" gets the generic text,
// whereas Refresh and account operations show its message. A body that is not JSON also falls back
// to the generic text.
TEST_F(BrokerClientTest, FailedCompletionShowsOnlyMessagesTheBrokerMarksAsThePlatforms)
{
    const std::wstring generic = L"Account sign-in could not be completed. Try again.";
    struct Case
    {
        unsigned status;
        std::string body;
        std::wstring error;
    };
    const Case cases[] = {
        {400, R"({"error":"broadcast-provider-error","providerMessage":true,"message":"Channel banned."})",
         L"Channel banned."},
        {400, R"({"ERROR":"broadcast-provider-error","ProviderMessage":true,"Message":"Channel banned."})",
         L"Channel banned."},
        {400, R"({"error":"broadcast-provider-error","providerMessage":false,"message":"Channel banned."})", generic},
        {400, R"({"error":"broadcast-provider-error","providerMessage":"true","message":"Channel banned."})", generic},
        {400, R"({"error":"broadcast-provider-error","providerMessage":true,"message":""})", generic},
        {400, R"({"error":"x-denied","message":"Channel banned."})", generic},
        {502, "<html>bad gateway</html>", generic},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.body);
        FakeBrowser browser;
        Answer(c.status, c.body);
        const ConnectOutcome outcome = RunConnect(DesktopOAuthFlow::BroadcastTwitch);
        EXPECT_FALSE(outcome.succeeded);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(outcome.response, "");
    }
}

TEST_F(BrokerClientTest, RefreshSendsTheFlowAndEscapedTokenAndReturnsTheAnswer)
{
    Answer(200, R"({"access_token":"at-2"})");
    std::string response = "stale";
    std::wstring error;
    // Starts as a failure kind, so None afterwards shows that success resets it.
    Kind kind = Kind::Rejected;
    // The hex escape ends before the final x, since x is not a hex digit, so the token ends in the
    // byte 0x01 followed by a letter. A following character such as "a" would have been absorbed
    // into the escape.
    ASSERT_TRUE(Client().Refresh(DesktopOAuthFlow::BroadcastYouTube, L"r\"t\\\n\x01x", response, error, kind));
    EXPECT_EQ(kind, Kind::None);
    EXPECT_EQ(response, R"({"access_token":"at-2"})");
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/api/desktopOAuthRefresh");
    EXPECT_EQ(requests[0].body, R"({"flow":"broadcast-youtube","refreshToken":"r\"t\\\n\u0001x"})");
}

TEST_F(BrokerClientTest, EveryControlCharacterReachesTheBrokerEscapedAsTheFoundationEscapesIt)
{
    // All of U+0000 to U+001F inside one token, between ordinary characters.
    std::wstring token = L"tok";
    // Appends one character at a time so that U+0000 really becomes part of the token; in a plain
    // literal passed as a pointer it would end the string.
    for (wchar_t c = 0; c < 0x20; ++c)
    {
        token.push_back(c);
        token.push_back(L'-');
    }
    const std::string utf8 = WideToUtf8(token);
    // Each character is below 0x80 and takes one UTF-8 byte, so both sizes are 3 + 32 * 2 = 67. A
    // conversion that stopped at the embedded zero would give 3.
    ASSERT_EQ(utf8.size(), token.size());
    Answer(200, R"({"access_token":"at-3"})");
    std::string response;
    std::wstring error;
    Kind kind = Kind::Rejected;
    ASSERT_TRUE(Client().Refresh(DesktopOAuthFlow::BroadcastTwitch, token, response, error, kind));
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, R"({"flow":"broadcast-twitch","refreshToken":")" + EscapeJsonString(utf8) + R"("})");
    EXPECT_NE(requests[0].body.find(R"(tok\u0000-\u0001-)"), std::string::npos) << requests[0].body;
    EXPECT_NE(requests[0].body.find(R"(-\b-\t-\n-\u000b-\f-\r-\u000e-)"), std::string::npos) << requests[0].body;
    // The broker reads back exactly the token that was sent.
    JsonValue sent;
    std::wstring parseError;
    ASSERT_TRUE(ParseJson(requests[0].body, sent, parseError, kDefaultJsonMaxBytes)) << Narrow(parseError);
    // JsonString gives a pointer that is dereferenced on the next line, so a null has to end the
    // test here.
    ASSERT_NE(JsonString(sent.Find("refreshToken")), nullptr);
    EXPECT_EQ(*JsonString(sent.Find("refreshToken")), utf8);
}

// An empty token can never be refreshed, so the caller is told to reconnect at once. Counting
// connections instead of requests also shows that nothing was even opened.
TEST_F(BrokerClientTest, RefreshWithoutATokenAsksForReconnectionWithoutARequest)
{
    std::string response = "stale";
    std::wstring error;
    Kind kind = Kind::None;
    EXPECT_FALSE(Client().Refresh(DesktopOAuthFlow::BroadcastTwitch, L"", response, error, kind));
    EXPECT_EQ(kind, Kind::ReconnectRequired);
    EXPECT_EQ(error, L"Reconnect the broadcast account and try again.");
    EXPECT_EQ(response, "");
    EXPECT_EQ(broker_->Connections(), 0u);
}

TEST_F(BrokerClientTest, FailureAnswersGiveAKindAndAMessage)
{
    const std::wstring reconnect =
        L"The broadcast account needs renewed access. Reconnect it and approve the requested permissions.";
    const std::wstring unavailable = L"The broadcast service is temporarily unavailable. Wait a moment and try again.";
    const std::wstring invalid =
        L"The broadcast details were rejected. Check the title, category and tags, then try again.";
    const std::wstring rejected =
        L"The broadcast request could not be completed. Check the broadcast settings and try again.";
    struct Case
    {
        unsigned status;
        std::string body;
        Kind kind;
        std::wstring error;
    };
    // The rows fix which rule wins. Grant, token, scope and unauthorized errors ask for
    // reconnection at any status shown, even 500, and so does a 401 without readable JSON. Status
    // 429 stays Unavailable even with a details error, while a details error beats a 403.
    // Otherwise 500 and above is Unavailable and 499 is Rejected. An "x-" error shows its own
    // message unless empty; broadcast-provider-error also needs providerMessage to be true, and
    // that flag does nothing for other errors.
    const Case cases[] = {
        {403, R"({"error":"invalid_grant"})", Kind::ReconnectRequired, reconnect},
        {400, R"({"Error":"invalid_token"})", Kind::ReconnectRequired, reconnect},
        {400, R"({"error":"insufficient_scope"})", Kind::ReconnectRequired, reconnect},
        {500, R"({"error":"broadcast-account-unauthorized"})", Kind::ReconnectRequired, reconnect},
        {401, "not json", Kind::ReconnectRequired, reconnect},
        {403, R"({"error":"broadcast-details-required"})", Kind::Rejected, invalid},
        {422, R"({"error":"broadcast-details-invalid"})", Kind::Rejected, invalid},
        {422, R"({"error":"broadcast-details-update-failed"})", Kind::Rejected, invalid},
        {503, "", Kind::Unavailable, unavailable},
        {429, R"({"error":"broadcast-details-invalid"})", Kind::Unavailable, unavailable},
        {500, R"({"error":"x-busy","message":"Try later."})", Kind::Unavailable, L"Try later."},
        {499, "{}", Kind::Rejected, rejected},
        {400, R"({"error":"x-quota","message":"Daily limit reached."})", Kind::Rejected, L"Daily limit reached."},
        {400, R"({"error":"x-quota","message":""})", Kind::Rejected, rejected},
        {400, R"({"error":"broadcast-provider-error","providerMessage":false,"message":"Nope."})", Kind::Rejected,
         rejected},
        {400, R"({"error":"broadcast-provider-error","providerMessage":true,"message":"Nope."})", Kind::Rejected,
         L"Nope."},
        {400, R"({"error":"other","providerMessage":true,"message":"Nope."})", Kind::Rejected, rejected},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        Answer(c.status, c.body);
        std::string response = "stale";
        std::wstring error;
        Kind kind = Kind::None;
        EXPECT_FALSE(Client().Refresh(DesktopOAuthFlow::BroadcastTwitch, L"rt", response, error, kind));
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(response, "");

        // Both are reset so the second call has to fill them itself. Account operations must
        // classify the same answer exactly as Refresh does, also for another flow.
        error.clear();
        kind = Kind::None;
        EXPECT_FALSE(Client().ExecuteBroadcastAccountOperation(DesktopOAuthFlow::BroadcastKick, L"identity", L"at",
                                                               "{}", response, error, kind));
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(error, c.error);
    }
}

// The request is inserted into the body as it stands, so it arrives as a nested object rather than
// a quoted string and the caller must supply valid JSON. The token, by contrast, is escaped. The
// provider is named "kick" here, not "broadcast-kick" as in the sign-in and refresh bodies.
TEST_F(BrokerClientTest, OperationBodyCarriesProviderOperationTokenAndTheRawRequest)
{
    Answer(200, R"({"events":[]})");
    std::string response;
    std::wstring error;
    Kind kind = Kind::Rejected;
    ASSERT_TRUE(Client().ExecuteBroadcastAccountOperation(DesktopOAuthFlow::BroadcastKick, L"list-events",
                                                          L"tok\"en", R"({"title":"a"})", response, error, kind));
    EXPECT_EQ(kind, Kind::None);
    EXPECT_EQ(response, R"({"events":[]})");
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/api/desktopBroadcastAccountResolve");
    EXPECT_EQ(requests[0].body,
              R"({"provider":"kick","operation":"list-events","accessToken":"tok\"en","request":{"title":"a"}})");
}

// A 204 has no body, so success has to be judged by the status; the stale response must still be
// cleared.
TEST_F(BrokerClientTest, NoContentIsASuccessWithAnEmptyAnswer)
{
    Answer(204, "");
    std::string response = "stale";
    std::wstring error;
    Kind kind = Kind::Rejected;
    EXPECT_TRUE(Client().ExecuteBroadcastAccountOperation(DesktopOAuthFlow::BroadcastInstagram, L"disconnect", L"at",
                                                          "{}", response, error, kind));
    EXPECT_EQ(response, "");
    EXPECT_EQ(kind, Kind::None);
}

TEST_F(BrokerClientTest, OperationsOutsideTheBrokerFlowsOrWithoutInputsAreRefusedWithoutARequest)
{
    struct Case
    {
        DesktopOAuthFlow flow;
        std::wstring operation;
        std::wstring token;
        std::string request;
        Kind kind;
    };
    // YouTube can refresh through the broker but has no account operations there, so it is refused
    // like an unknown flow. A missing token decides the kind first: YouTube without one yields
    // ReconnectRequired, not Rejected. An empty operation or request is Rejected, and the message
    // is the same in all rows.
    const Case cases[] = {
        {DesktopOAuthFlow::BroadcastYouTube, L"identity", L"at", "{}", Kind::Rejected},
        {DesktopOAuthFlow::BroadcastYouTube, L"identity", L"", "{}", Kind::ReconnectRequired},
        {static_cast<DesktopOAuthFlow>(11), L"identity", L"at", "{}", Kind::Rejected},
        {DesktopOAuthFlow::BroadcastTwitch, L"", L"at", "{}", Kind::Rejected},
        {DesktopOAuthFlow::BroadcastTwitch, L"identity", L"at", "", Kind::Rejected},
        {DesktopOAuthFlow::BroadcastTwitch, L"identity", L"", "{}", Kind::ReconnectRequired},
    };
    for (const Case& c : cases)
    {
        std::string response = "stale";
        std::wstring error;
        Kind kind = Kind::None;
        EXPECT_FALSE(Client().ExecuteBroadcastAccountOperation(c.flow, c.operation, c.token, c.request, response,
                                                               error, kind));
        EXPECT_EQ(error, L"The broadcast account is not available.");
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(response, "");
    }
    // Checked once after the loop, since the count covers all rows together.
    EXPECT_EQ(broker_->Connections(), 0u);
}

TEST_F(BrokerClientTest, WithoutABrokerRefreshAndOperationsSendNothing)
{
    BroadcastServicesConfig services = Services();
    // An empty origin is what marks the broker as not configured. Valid tokens are used below, so
    // this is the only reason left for the calls to fail.
    services.brokerOrigin.clear();
    SetBroadcastServicesConfigOverride(services);
    std::string response = "stale";
    std::wstring error;
    Kind kind = Kind::None;
    EXPECT_FALSE(Client().Refresh(DesktopOAuthFlow::BroadcastTwitch, L"rt", response, error, kind));
    EXPECT_EQ(error, L"Account sign-in is not configured.");
    EXPECT_EQ(kind, Kind::Unavailable);
    error.clear();
    kind = Kind::None;
    EXPECT_FALSE(Client().ExecuteBroadcastAccountOperation(DesktopOAuthFlow::BroadcastTwitch, L"identity", L"at", "{}",
                                                           response, error, kind));
    EXPECT_EQ(error, L"Account sign-in is not configured.");
    EXPECT_EQ(kind, Kind::Unavailable);
    EXPECT_EQ(response, "");
    EXPECT_EQ(broker_->Connections(), 0u);
}

TEST_F(BrokerClientTest, UnreachableOrPlainHttpBrokersFailWithTransportMessages)
{
    struct Case
    {
        std::wstring origin;
        std::wstring error;
    };
    // Two kinds of failure are told apart. Nothing listens on the first port, so the message
    // points to the connection. The other two name the port of the running broker but break a
    // rule, plain HTTP or a host name, and get the general message.
    const Case cases[] = {
        {L"https://127.0.0.1:" + std::to_wstring(TestNetwork::UnusedLoopbackPort()),
         L"Account sign-in is unavailable. Check your connection and try again."},
        {L"http://127.0.0.1:" + std::to_wstring(broker_->Port()),
         L"Account sign-in could not be completed. Try again."},
        // The same broker by name: this program refuses every host but 127.0.0.1.
        {L"https://localhost:" + std::to_wstring(broker_->Port()),
         L"Account sign-in could not be completed. Try again."},
    };
    for (const Case& c : cases)
    {
        BroadcastServicesConfig services = SignInTestConfig();
        services.brokerOrigin = c.origin;
        SetBroadcastServicesConfigOverride(services);
        std::string response = "stale";
        std::wstring error;
        Kind kind = Kind::None;
        EXPECT_FALSE(Client().Refresh(DesktopOAuthFlow::BroadcastTwitch, L"rt", response, error, kind));
        EXPECT_EQ(kind, Kind::Unavailable);
        EXPECT_EQ(error, c.error);

        // Connect must report the same text as Refresh for the same broken origin, although it has
        // the browser step ahead of its request.
        FakeBrowser browser;
        const ConnectOutcome outcome = RunConnect(DesktopOAuthFlow::BroadcastTwitch);
        EXPECT_FALSE(outcome.succeeded);
        EXPECT_EQ(outcome.error, c.error);
    }
    // The broker was listening on the port used by two of the rows, so zero shows that those
    // origins were turned down before a connection was made.
    EXPECT_EQ(broker_->Connections(), 0u);
}

// Needs neither broker nor browser, so it is a plain test without the fixture.
TEST(BrokerAnswerText, ReadsStringMembersIgnoringLetterCase)
{
    JsonValue document;
    std::wstring error;
    ASSERT_TRUE(ParseJson(R"({"AccountId":"caf\u00e9","count":3,"flag":true})", document, error, 1024));
    EXPECT_EQ(ReadString(document, "accountid"), L"caf\u00e9");
    // A number is not converted to text: a member of another type reads as empty, just like an
    // absent one.
    EXPECT_EQ(ReadString(document, "count"), L"");
    EXPECT_EQ(ReadString(document, "missing"), L"");
    // An empty body has no message to show, so the general sign-in text is used.
    EXPECT_EQ(DesktopAccountFailureMessage(""), L"Account sign-in could not be completed. Try again.");
}

} // namespace
