/*
 * Drives the YouTube account client against two local servers, a broker that answers sign-in and
 * refresh calls and a plain HTTP server that answers as the Data API. The fixture points the
 * services configuration at both, so a client built from the resolved configuration takes its
 * tokens from the first and reads the channel from the second. Tests script an answer, make one
 * call, then compare the results and the recorded requests. The tests without the fixture call the
 * helpers directly on strings, for messages, token answers, scopes and diagnostic labels. Output
 * parameters are often filled with odd values beforehand, so that a field the client forgets to
 * write is noticed.
 */
#include "runtime/core/accounts/YouTubeOAuthClient.h"

#include "tests/support/BrokerFixture.h"
#include "runtime/core/accounts/YouTubeClientTransport.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Core::Security;
using namespace Orvex::Native::Core::Security::Testing;
namespace YT = Orvex::Native::Core::Security::YouTube;
using Kind = BroadcastAccountFailureKind;

// Shown in place of a message that describes the machinery, and also what Connect reports when the
// broker's answer lacks one of the two tokens.
constexpr std::wstring_view kGeneric = L"YouTube account authentication could not complete.";
// The scope that Connect and RefreshAccessToken insist on. When the broker's answer names no
// scope, the token is expected to carry this one.
constexpr std::wstring_view kForceSsl = L"https://www.googleapis.com/auth/youtube.force-ssl";
// Compared as part of the whole request target, so the order of the query parameters counts as
// well as their values.
constexpr std::wstring_view kChannelPath = L"/channels?part=id,snippet&mine=true&maxResults=1";

// The content type says JSON whatever the body holds, so a case such as "not json" tests the
// parsing of the body and not a check of the header.
TestNetwork::CannedResponse Json(unsigned status, std::string body)
{
    TestNetwork::CannedResponse response;
    response.status = status;
    response.body = std::move(body);
    response.headers.emplace_back("Content-Type", "application/json");
    return response;
}

// The broker on https://127.0.0.1 and the Data API on plain http://127.0.0.1, each
// answering what the test scripts.
class YouTubeClientTest : public BrokerSuite
{
protected:
    void SetUp() override
    {
        // Services() and config_ are inherited, so the base is set up before either is used here.
        BrokerSuite::SetUp();
        api_ = std::make_unique<TestNetwork::TestHttpServer>(
            [this](const TestNetwork::RecordedRequest& request)
            {
                // The handler and the test body share apiAnswer_, and the lock keeps a test from
                // replacing the function while it runs. It is held during the call too, so an
                // answer function must not lock apiMutex_ itself.
                std::lock_guard lock(apiMutex_);
                return apiAnswer_(request);
            });
        BroadcastServicesConfig services = Services();
        // ApiBase() reads the port of the running server, so api_ has to exist by this point.
        services.youTubeApiBase = ApiBase();
        // The old override is destroyed before the new one is built. With the assignment alone the
        // new object would be constructed first and the old one's destructor would run after it,
        // on top of the new settings.
        config_.reset();
        config_ = std::make_unique<ScopedServicesConfig>(services);
    }

    void TearDown() override
    {
        BrokerSuite::TearDown();
        // The server must go before the members its handler uses. Members are destroyed in reverse
        // order of declaration, so without this reset apiAnswer_ and apiMutex_ would be gone while
        // api_ still existed.
        api_.reset();
    }

    // The port is asked for on each call, since every SetUp creates a new server. The /youtube/v3
    // suffix is why recorded targets begin with that path.
    std::wstring ApiBase() const { return L"http://127.0.0.1:" + std::to_wstring(api_->Port()) + L"/youtube/v3"; }

    // Sets the answer for all later API requests until the next call. The lambda keeps copies of
    // both arguments because it outlives this call.
    void ApiAnswer(unsigned status, std::string body)
    {
        std::lock_guard lock(apiMutex_);
        apiAnswer_ = [status, body](const TestNetwork::RecordedRequest&) { return Json(status, body); };
    }

    // Requests pile up for the whole test, across the passes of a loop, so a test that counts them
    // compares with an earlier count or expects the total.
    std::vector<TestNetwork::RecordedRequest> ApiRequests() const { return api_->Requests(); }

    // The configuration is resolved anew for each client, so the client sees the override that
    // SetUp installed.
    static YouTubeOAuthClient YouTubeClient() { return YouTubeOAuthClient(ResolveYouTubeOAuthRuntimeConfig()); }

    // What one SendJsonRequest call returned and wrote. The status and error start from the marks
    // set in Send, not from these defaults.
    struct Sent
    {
        bool sent = false;
        std::string body;
        std::uint32_t status = 0;
        std::wstring error;
    };

    // Calls the sender with marks in its outputs, status 77 and error "untouched". A success is
    // expected to replace the status and leave the error, a transport failure the reverse, so each
    // test can tell what was written.
    static Sent Send(std::wstring_view method, std::wstring_view url, std::string_view body = {},
                     std::wstring_view token = L"tok-1", std::uint32_t timeoutMs = 60000,
                     const DesktopOAuthCancelCheck& isCanceled = {})
    {
        Sent result;
        result.status = 77;
        result.error = L"untouched";
        result.sent = YT::SendJsonRequest(method, url, body, token, result.body, result.status, result.error,
                                          YT::kJsonContentType, timeoutMs, isCanceled);
        return result;
    }

    std::unique_ptr<TestNetwork::TestHttpServer> api_;
    std::mutex apiMutex_;
    // Until a test scripts something else, the API answers 200 with an empty object, which parses
    // but holds no data.
    std::function<TestNetwork::CannedResponse(const TestNetwork::RecordedRequest&)> apiAnswer_ =
        [](const TestNetwork::RecordedRequest&) { return Json(200, "{}"); };
};

TEST_F(YouTubeClientTest, SenderSendsTheMethodBodyAndHeadersOfAJsonCall)
{
    ApiAnswer(200, R"({"ok":true})");
    const Sent put = Send(L"PUT", ApiBase() + L"/videos?part=snippet", R"({"id":"v1"})");
    ASSERT_TRUE(put.sent) << Narrow(put.error);
    EXPECT_EQ(put.status, 200u);
    EXPECT_EQ(put.body, R"({"ok":true})");
    // Success leaves the error text alone, so a caller who reuses the variable must clear it or
    // rely on the return value.
    EXPECT_EQ(put.error, L"untouched");

    const Sent get = Send(L"GET", ApiBase() + L"/channels?mine=true");
    ASSERT_TRUE(get.sent);

    const auto requests = ApiRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "PUT");
    EXPECT_EQ(requests[0].target, "/youtube/v3/videos?part=snippet");
    EXPECT_EQ(requests[0].body, R"({"id":"v1"})");
    EXPECT_EQ(requests[0].Values("Authorization"), std::vector<std::string>{"Bearer tok-1"});
    EXPECT_EQ(requests[0].Values("Accept"), std::vector<std::string>{"application/json"});
    EXPECT_EQ(requests[0].Values("Content-Type"), std::vector<std::string>{"application/json; charset=utf-8"});
    EXPECT_EQ(requests[1].method, "GET");
    // Send passes a JSON content type for each method, yet a GET without a body must go out
    // without that header.
    EXPECT_FALSE(requests[1].Has("Content-Type"));
}

TEST_F(YouTubeClientTest, SenderRefusesMethodsOtherThanTheFourInCapitals)
{
    // Matching is exact and case-sensitive: "get" and "Post" are refused although their capital
    // forms are sent elsewhere. The URL is a good one, so the method is the sole reason for the
    // refusal.
    for (std::wstring_view method : {L"get", L"PATCH", L"", L"Post"})
    {
        const Sent sent = Send(method, ApiBase() + L"/channels?mine=true");
        EXPECT_FALSE(sent.sent);
        EXPECT_EQ(sent.error, L"YouTube request method is invalid.");
    }
    // Zero connections shows that the method is checked before the network is touched.
    EXPECT_EQ(api_->Connections(), 0u);
}

// An HTTP error status still counts as sent: the call returns true and passes on the status and
// body. False is kept for requests that brought back no usable answer.
TEST_F(YouTubeClientTest, ErrorAnswersReachTheCallerWithTheTokenRedacted)
{
    struct Case
    {
        unsigned status;
        std::string body;
        std::string seen;
    };
    // Two tokens side by side give two replacements, so the scan resumes right behind the previous
    // match. In "tok-tok-1" the first four characters look like the token's start but the match
    // begins at offset 4, leaving "tok-" in front of the replacement.
    const std::vector<Case> cases{
        {401, R"({"error":"bad tok-1","again":"tok-1tok-1"})",
         R"({"error":"bad [redacted]","again":"[redacted][redacted]"})"},
        {500, "tok-tok-1", "tok-[redacted]"},
        // Only error answers are scanned; a 404 is still an answer for the caller to judge.
        {200, R"({"echo":"tok-1"})", R"({"echo":"tok-1"})"},
        {404, R"({"error":{"message":"not found"}})", R"({"error":{"message":"not found"}})"},
    };
    for (const Case& c : cases)
    {
        ApiAnswer(c.status, c.body);
        const Sent sent = Send(L"GET", ApiBase() + L"/videos?id=x");
        ASSERT_TRUE(sent.sent) << c.status;
        EXPECT_EQ(sent.status, c.status);
        EXPECT_EQ(sent.body, c.seen) << c.status;
        EXPECT_EQ(sent.error, L"untouched");
    }
}

TEST_F(YouTubeClientTest, TransportFailuresBecomeFixedSentences)
{
    {
        // Two MiB is 2097152 bytes, so this body is one byte longer and has to be refused as too
        // large.
        TestNetwork::CannedResponse huge = Json(200, std::string(2097153, 'x'));
        std::lock_guard lock(apiMutex_);
        apiAnswer_ = [huge](const TestNetwork::RecordedRequest&) { return huge; };
    }
    struct Case
    {
        std::wstring url;
        DesktopOAuthCancelCheck cancel;
        std::wstring_view message;
    };
    const std::vector<Case> cases{
        {L"not a url", {}, L"YouTube request URL is invalid."},
        {L"ftp://127.0.0.1/youtube/v3/videos?id=x", {}, L"YouTube requests require a secure connection."},
        {L"http://127.0.0.1:1/youtube/v3/videos?id=x", {}, L"YouTube service could not be reached."},
        {ApiBase() + L"/videos?id=x", {}, L"YouTube response is too large."},
        {ApiBase() + L"/videos?id=x", [] { return true; }, L"YouTube request could not be completed."},
    };
    for (const Case& c : cases)
    {
        const Sent sent = Send(L"GET", c.url, {}, L"tok-1", 60000, c.cancel);
        EXPECT_FALSE(sent.sent) << Narrow(c.url);
        EXPECT_EQ(sent.error, c.message) << Narrow(c.url);
        // A transport failure leaves the status unwritten, even for the oversized body whose
        // server did answer 200. Callers must look at the return value before they read the
        // status.
        EXPECT_EQ(sent.status, 77u) << Narrow(c.url);
    }
}

TEST_F(YouTubeClientTest, ApiPathAppendsThePathToTheConfiguredBase)
{
    EXPECT_EQ(YT::ApiPath(L"/liveBroadcasts?id=a%20b"), ApiBase() + L"/liveBroadcasts?id=a%20b");
    // The path is joined as it stands: "x" gives a base ending in "v3x". Callers bring the leading
    // slash and do their own percent-encoding, and the "%20" above is not encoded a second time.
    EXPECT_EQ(YT::ApiPath(L"x"), ApiBase() + L"x");
}

TEST(YouTubeClientFailures, MessagesAreShownUnlessTheyDescribeTheMachinery)
{
    // The words are matched without regard to case, and a timeout gets its own sentence. An empty
    // message also becomes the general one. "Response was 500" is shown while "Response Status
    // 500" is not, so neither the word "response" nor a number is enough to hide a message.
    const std::vector<std::pair<std::wstring_view, std::wstring_view>> cases{
        {L"", kGeneric},
        {L"Connection Timed Out after 5 s", L"YouTube sign-in timed out. Try again."},
        {L"Select a YouTube broadcast.", L"Select a YouTube broadcast."},
        {L"The SOCKET closed.", kGeneric},
        {L"Saved under C:\\Users", kGeneric},
        {L"share \\\\host", kGeneric},
        {L"see https://example.test", kGeneric},
        {L"Bad API URL", kGeneric},
        {L"Body was empty", kGeneric},
        {L"Callback refused", kGeneric},
        {L"Endpoint moved", kGeneric},
        {L"Native failure", kGeneric},
        {L"Path missing", kGeneric},
        {L"Response Status 500", kGeneric},
        {L"No access token.", kGeneric},
        {L"WinSock 10054", kGeneric},
        {L"Response was 500", L"Response was 500"},
    };
    for (const auto& [message, shown] : cases)
    {
        // Every row expects this text to be replaced, the empty message included.
        std::wstring error = L"before";
        YT::Fail(message, error);
        EXPECT_EQ(error, shown) << Narrow(std::wstring(message));
    }
}

TEST(YouTubeClientFailures, ServiceErrorTextComesFromTheAnswerOrTheFallback)
{
    // The rows fix the order of the search: a top-level message, then error as a string, then
    // error.message, then error.error_description. An empty string counts as missing and lets the
    // search go on, key case is ignored as in "Message", and an answer of another shape or without
    // usable text gives the fallback.
    const std::vector<std::pair<std::string, std::wstring_view>> cases{
        {R"({"Message":"Top level","error":"ignored"})", L"Top level"},
        {R"({"message":"","error":"Plain error"})", L"Plain error"},
        {R"({"error":{"message":"Nested","error_description":"ignored"}})", L"Nested"},
        {R"({"error":{"message":"","error_description":"Described"}})", L"Described"},
        {R"({"error":{"code":403}})", L"fallback"},
        {R"({"error":42})", L"fallback"},
        {"not json", L"fallback"},
        {R"(["message"])", L"fallback"},
    };
    for (const auto& [body, text] : cases)
    {
        EXPECT_EQ(YT::SafeServiceError(body, L"fallback"), text) << body;
    }
}

TEST(YouTubeClientTokens, TokenAnswersAreReadWithTheirLifetime)
{
    struct Case
    {
        // A piece of JSON that begins with a comma, so it can be spliced behind the scope field;
        // empty leaves expires_in out.
        std::string expires;
        std::int64_t seconds;
    };
    // A missing or unreadable lifetime becomes 3600 seconds, and so does true. Strings are read by
    // their leading number, "90s" as 90, fractions are cut so 7199.99 gives 7199, and "-20" is
    // raised to 0. A plain 0 stays 0 and is not taken for a missing value.
    const std::vector<Case> cases{
        {"", 3600},
        {R"(,"expires_in":1800)", 1800},
        {R"(,"expires_in":"-20")", 0},
        {R"(,"expires_in":"soon")", 3600},
        {R"(,"expires_in":7199.99)", 7199},
        {R"(,"expires_in":"90s")", 90},
        {R"(,"expires_in":true)", 3600},
        {R"(,"expires_in":0)", 0},
    };
    for (const Case& c : cases)
    {
        YouTubeOAuthTokenResponse token;
        // No row expects 5, so this shows that the lifetime is written even when the answer has no
        // expires_in.
        token.expiresInSeconds = 5;
        std::wstring error;
        ASSERT_TRUE(YT::ParseTokenResponse(R"({"access_token":"a","refresh_token":"r","scope":"s t")" + c.expires + "}",
                                           token, error));
        EXPECT_EQ(token.accessToken, L"a");
        EXPECT_EQ(token.refreshToken, L"r");
        EXPECT_EQ(token.scope, L"s t");
        EXPECT_EQ(token.expiresInSeconds, c.seconds) << c.expires;
    }

    YouTubeOAuthTokenResponse token;
    token.accessToken = L"old";
    std::wstring error;
    // Fields of the wrong type read as empty and do not fail the parse, so callers must check for
    // an empty access token themselves. The old token is cleared rather than kept.
    ASSERT_TRUE(YT::ParseTokenResponse(R"({"access_token":5,"scope":["x"]})", token, error));
    EXPECT_EQ(token.accessToken, L"");
    EXPECT_EQ(token.scope, L"");
    // The root must be an object: "[]" is valid JSON and is refused just like an empty or cut-off
    // text.
    for (std::string_view body : {"[]", "", "{"})
    {
        EXPECT_FALSE(YT::ParseTokenResponse(body, token, error));
        EXPECT_EQ(error, L"YouTube returned an unreadable authentication response.");
    }
}

TEST(YouTubeClientTokens, RequiredScopeIsFoundAmongTheGrantedOnes)
{
    const std::wstring forceSsl(kForceSsl);
    // The grant is split at spaces, doubled and leading ones included, and each piece is compared
    // whole and without regard to case. One character more at the end or one less at the front
    // must not match, which rules out a plain substring search.
    const std::vector<std::pair<std::wstring, bool>> cases{
        {L"https://www.googleapis.com/auth/youtube.readonly  " + forceSsl, true},
        {L"  HTTPS://WWW.GOOGLEAPIS.COM/AUTH/YOUTUBE.FORCE-SSL", true},
        {L"https://www.googleapis.com/auth/youtube.readonly", false},
        {forceSsl + L"x", false},
        {forceSsl.substr(1), false},
        {L"", false},
    };
    for (const auto& [granted, contained] : cases)
    {
        EXPECT_EQ(YT::ContainsScope(granted, kForceSsl), contained) << Narrow(granted);
    }
    // An empty requirement is met even by an empty grant, so this call proves nothing unless a
    // real scope is passed.
    EXPECT_TRUE(YT::ContainsScope(L"", L""));
}

TEST(YouTubeClientDiagnostics, LabelsNameOnlyKnownEndpointsReasonsAndStates)
{
    // Only the exact text "1" switches diagnostics on; a trailing space or "01" does not.
    for (const auto& [value, on] : std::vector<std::pair<std::wstring_view, bool>>{
             {L"1", true}, {L"1 ", false}, {L"true", false}, {L"", false}, {L"01", false}})
    {
        EXPECT_EQ(YT::BroadcastDiagnosticsValueEnables(value), on) << Narrow(std::wstring(value));
    }

    const std::wstring base = L"http://127.0.0.1:9/youtube/v3";
    BroadcastServicesConfig services;
    // Labels depend on the configured base, so it is overridden here to match the URLs below. No
    // request is made; the functions only look at strings.
    services.youTubeApiBase = base;
    const ScopedServicesConfig config(services);
    // The transition and bind paths also begin with /liveBroadcasts but need labels of their own.
    // "/videos" without a query is "other", as is the upload URL, whose path lies outside the
    // base.
    const std::vector<std::pair<std::wstring, std::string_view>> endpoints{
        {base + L"/liveBroadcasts/transition?id=1", "transition"},
        {base + L"/liveBroadcasts/bind?id=1", "bind"},
        {base + L"/liveBroadcasts?part=id", "broadcast"},
        {base + L"/liveStreams?part=id", "stream"},
        {base + L"/channels?part=id", "channel"},
        {base + L"/videos?part=id", "video"},
        {base + L"/thumbnails/set?videoId=1", "other"},
        {base + L"/videos", "other"},
        {L"http://127.0.0.1:9/upload/youtube/v3/videos?part=id", "other"},
    };
    for (const auto& [url, label] : endpoints)
    {
        EXPECT_EQ(YT::BroadcastDiagnosticEndpoint(url), label) << Narrow(url);
    }

    // The first entry of errors gives the reason and the later ones are ignored. An empty list or
    // a missing error gives an empty string.
    EXPECT_EQ(YT::ServerErrorReason(R"({"Error":{"errors":[{"reason":"quotaExceeded"},{"reason":"x"}]}})"),
              "quotaExceeded");
    EXPECT_EQ(YT::ServerErrorReason(R"({"error":{"errors":[]}})"), "");
    EXPECT_EQ(YT::ServerErrorReason("{}"), "");
    // A reason is passed through only if it is known in exactly this spelling. Anything else
    // becomes "unclassified", so text chosen by the server does not reach the log through this
    // field.
    EXPECT_EQ(YT::BroadcastDiagnosticReason("quotaExceeded"), "quotaExceeded");
    EXPECT_EQ(YT::BroadcastDiagnosticReason("backendError"), "backendError");
    EXPECT_EQ(YT::BroadcastDiagnosticReason("QuotaExceeded"), "unclassified");
    EXPECT_EQ(YT::BroadcastDiagnosticReason(""), "unclassified");

    // States follow the same rule as reasons, with "unknown" for the rest: "Live" with a capital
    // fails, and so does a URL.
    EXPECT_EQ(YT::BroadcastDiagnosticState(L"liveStarting"), "liveStarting");
    EXPECT_EQ(YT::BroadcastDiagnosticState(L"noData"), "noData");
    EXPECT_EQ(YT::BroadcastDiagnosticState(L"Live"), "unknown");
    EXPECT_EQ(YT::BroadcastDiagnosticState(L"https://leak"), "unknown");
}

// The switch is read once per process, so the lines are checked in a child process
// that starts with the variable set.
TEST_F(YouTubeClientTest, DiagnosticsWriteBeginEndAndRejectionLinesWithoutSecrets)
{
    // In this style the child runs the test binary again and repeats this test up to the death
    // assertion. It therefore goes through SetUp and has its own servers, and requests it makes
    // are not recorded in the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Orvex::Tests::ScopedEnvironment environment;
    environment.Set("ORVEX_BROADCAST_DIAGNOSTICS", "1");
    ApiAnswer(403, R"({"error":{"errors":[{"reason":"quotaExceeded"}],"message":"secret-text tok-9"}})");
    // The pattern is searched for in the child's stderr, and it allows at most one line between
    // begin and end. A 403 appears as http=403 with error=0, because the transport itself worked;
    // the reason follows on the rejection line.
    EXPECT_EXIT(
        {
            YouTubeChannelIdentity channel;
            std::wstring error;
            YouTubeClient().GetChannelIdentity(L"tok-9", channel, error);
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        "\\[broadcast-request\\] begin unix_ms=[0-9]+ operation=channel method=1 timeout_ms=60000\n"
        "(.*\n)?"
        "\\[broadcast-request\\] end operation=channel elapsed_ms=[0-9]+ http=403 error=0 native=0 bytes=[0-9]+\n"
        "\\[broadcast-request\\] rejection operation=channel reason=quotaExceeded\n");
    // A reason outside the known list must show up as "unclassified" and not in the server's
    // words.
    ApiAnswer(400, R"({"error":{"errors":[{"reason":"somethingNew"}]}})");
    EXPECT_EXIT(
        {
            YouTubeChannelIdentity channel;
            std::wstring error;
            YouTubeClient().GetChannelIdentity(L"tok-9", channel, error);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "rejection operation=channel reason=unclassified\n");
}

TEST_F(YouTubeClientTest, DiagnosticsStayOffWithoutTheSwitch)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Orvex::Tests::ScopedEnvironment environment;
    // "true" is not the accepted value, so the variable is set and diagnostics must still be off.
    environment.Set("ORVEX_BROADCAST_DIAGNOSTICS", "true");
    ApiAnswer(403, R"({"error":{"errors":[{"reason":"quotaExceeded"}]}})");
    // The answer is one that would give a rejection line if the switch were on. The pattern is
    // anchored at both ends, so diagnostic lines beside the child's own "off" would fail the test.
    EXPECT_EXIT(
        {
            YouTubeChannelIdentity channel;
            std::wstring error;
            YouTubeClient().GetChannelIdentity(L"tok-9", channel, error);
            std::fprintf(stderr, "%s", YT::BroadcastDiagnosticsEnabled() ? "on" : "off");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^off$");
}

TEST_F(YouTubeClientTest, ChannelIdentityReadsTheSignedInChannel)
{
    struct Case
    {
        std::string item;
        std::wstring title;
        std::wstring handle;
    };
    // A handle gets a leading "@" when it lacks one and is not given a second. An empty or missing
    // title falls back to the channel id, and a snippet that is not an object is treated like a
    // missing one.
    const std::vector<Case> cases{
        {R"({"id":"UC1","snippet":{"title":"My Channel","customUrl":"@mine"}})", L"My Channel", L"@mine"},
        {R"({"id":"UC1","snippet":{"title":"My Channel","customUrl":"mine"}})", L"My Channel", L"@mine"},
        {R"({"id":"UC1","snippet":{"title":"","customUrl":""}})", L"UC1", L""},
        {R"({"id":"UC1","snippet":"text"})", L"UC1", L""},
        {R"({"id":"UC1"})", L"UC1", L""},
    };
    for (const Case& c : cases)
    {
        // The second item is there to show that the first channel is the one taken.
        ApiAnswer(200, R"({"items":[)" + c.item + R"(,{"id":"UC2"}]})");
        // All three fields start stale, so a channel without a handle must come back with an empty
        // one and not with that of an earlier account.
        YouTubeChannelIdentity channel{L"stale", L"stale", L"stale"};
        std::wstring error;
        std::uint32_t status = 0;
        ASSERT_TRUE(YouTubeClient().GetChannelIdentity(L"tok-1", channel, error, &status)) << Narrow(error);
        EXPECT_EQ(status, 200u);
        EXPECT_EQ(channel.channelId, L"UC1");
        EXPECT_EQ(channel.title, c.title) << c.item;
        EXPECT_EQ(channel.handle, c.handle) << c.item;
    }
    const auto requests = ApiRequests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/youtube/v3" + Narrow(std::wstring(kChannelPath)));
    EXPECT_EQ(requests[0].Values("Authorization"), std::vector<std::string>{"Bearer tok-1"});
}

TEST_F(YouTubeClientTest, ChannelIdentityFailuresSayWhatWentWrong)
{
    struct Case
    {
        unsigned status;
        std::string body;
        std::wstring_view error;
    };
    // A message from the service is shown for a refused call, otherwise a fixed sentence. A 302
    // counts as a failure too. For a 200 the checks go from the root object to the list and then
    // to the id, and items of the wrong type is treated as an empty list.
    const std::vector<Case> cases{
        {403, R"({"error":{"message":"The caller does not have permission"}})", L"The caller does not have permission"},
        {500, "oops", L"YouTube channel information could not be loaded. Try again."},
        {302, "{}", L"YouTube channel information could not be loaded. Try again."},
        {200, "not json", L"YouTube returned an unreadable channel response."},
        {200, "[]", L"YouTube returned an unreadable channel response."},
        {200, R"({"items":[]})", L"No YouTube channel was returned for this account."},
        {200, R"({"items":{}})", L"No YouTube channel was returned for this account."},
        {200, R"({"items":[{"id":""}]})", L"YouTube channel identity was missing."},
    };
    for (const Case& c : cases)
    {
        ApiAnswer(c.status, c.body);
        YouTubeChannelIdentity channel;
        std::wstring error;
        std::uint32_t status = 0;
        EXPECT_FALSE(YouTubeClient().GetChannelIdentity(L"tok-1", channel, error, &status)) << c.body;
        EXPECT_EQ(error, c.error) << c.body;
        // The HTTP status is reported on failure as well, so 200 here can go with a false return
        // when the body was unusable.
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(channel.channelId, L"");
    }

    // The cases above have already made requests, so the check for the empty token compares counts
    // instead of expecting none.
    const std::size_t before = ApiRequests().size();
    std::wstring error;
    YouTubeChannelIdentity channel;
    std::uint32_t status = 99;
    EXPECT_FALSE(YouTubeClient().GetChannelIdentity(L"", channel, error, &status));
    EXPECT_EQ(error, L"YouTube account needs to be reconnected.");
    // The status is reset from 99 to 0 when nothing is sent, so a caller cannot take an earlier
    // status for this call's.
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(ApiRequests().size(), before);
}

TEST_F(YouTubeClientTest, ConnectSignsInThroughTheBrokerAndReadsTheChannel)
{
    FakeBrowser browser;
    // The answer has its lifetime as a string and no scope. The result is expected to hold 120
    // seconds and the required scope, filled in by the client.
    Answer(200, R"({"access_token":"at-1","refresh_token":"rt-1","expires_in":"120"})");
    ApiAnswer(200, R"({"items":[{"id":"UC7","snippet":{"title":"Seven","customUrl":"seven"}}]})");
    YouTubeOAuthConnectResult result;
    result.channel.handle = L"stale";
    std::wstring error;
    ASSERT_TRUE(YouTubeClient().Connect(result, error, {})) << Narrow(error);
    EXPECT_EQ(result.token.accessToken, L"at-1");
    EXPECT_EQ(result.token.refreshToken, L"rt-1");
    EXPECT_EQ(result.token.scope, kForceSsl);
    EXPECT_EQ(result.token.expiresInSeconds, 120);
    EXPECT_EQ(result.channel.channelId, L"UC7");
    EXPECT_EQ(result.channel.title, L"Seven");
    EXPECT_EQ(result.channel.handle, L"@seven");

    const auto brokerRequests = Requests();
    ASSERT_EQ(brokerRequests.size(), 1u);
    EXPECT_TRUE(brokerRequests[0].body.starts_with(R"({"flow":"broadcast-youtube","code":"auth-code-1",)"))
        << brokerRequests[0].body;
    const auto apiRequests = ApiRequests();
    ASSERT_EQ(apiRequests.size(), 1u);
    // The channel is read with the access token that the broker has just issued, which ties the
    // two halves of the sign-in together.
    EXPECT_EQ(apiRequests[0].Values("Authorization"), std::vector<std::string>{"Bearer at-1"});
    const auto visits = browser.Visits();
    ASSERT_EQ(visits.size(), 1u);
    EXPECT_TRUE(visits[0].url.starts_with("https://accounts.example.test/")) << visits[0].url;
}

TEST_F(YouTubeClientTest, ConnectRefusesIncompleteGrantsBeforeReadingTheChannel)
{
    const std::string scoped = R"(,"scope":"https://www.googleapis.com/auth/youtube.readonly")";
    // A grant needs both tokens and the required scope; read-only access is refused with its own
    // sentence. An array as the root fails earlier, as an unreadable answer.
    const std::vector<std::pair<std::string, std::wstring_view>> cases{
        {R"({"refresh_token":"rt-1"})", kGeneric},
        {R"({"access_token":"at-1"})", kGeneric},
        {R"({"access_token":"at-1","refresh_token":"rt-1")" + scoped + "}",
         L"YouTube sign-in did not grant the required permission."},
        {R"(["at-1"])", L"YouTube returned an unreadable authentication response."},
    };
    for (const auto& [answer, message] : cases)
    {
        FakeBrowser browser;
        Answer(200, answer);
        YouTubeOAuthConnectResult result;
        std::wstring error;
        EXPECT_FALSE(YouTubeClient().Connect(result, error, {})) << answer;
        EXPECT_EQ(error, message) << answer;
        // The browser is made anew in each pass, so one visit is this pass's own. The refusal
        // comes after the user has signed in, when the broker's answer is judged.
        EXPECT_EQ(browser.Visits().size(), 1u);
    }
    // No refused grant may lead to a channel read, so the API server has seen no connection after
    // all the cases.
    EXPECT_EQ(api_->Connections(), 0u);

    // A broker failure comes back with the broker's own message.
    FakeBrowser browser;
    Answer(503, R"({"error":"unavailable"})");
    YouTubeOAuthConnectResult result;
    std::wstring error;
    EXPECT_FALSE(YouTubeClient().Connect(result, error, {}));
    EXPECT_EQ(error, L"Account sign-in could not be completed. Try again.");
}

TEST_F(YouTubeClientTest, WithoutABrokerNothingIsRequested)
{
    FakeBrowser browser;
    // Built from an empty configuration, because YouTubeClient() would resolve the one the fixture
    // installed, which has a broker.
    const YouTubeOAuthClient client{YouTubeOAuthRuntimeConfig{}};
    YouTubeOAuthConnectResult result;
    std::wstring error;
    EXPECT_FALSE(client.Connect(result, error, {}));
    EXPECT_EQ(error, L"YouTube account sign-in is not configured.");

    YouTubeOAuthTokenResponse token;
    Kind kind = Kind::None;
    error.clear();
    EXPECT_FALSE(client.RefreshAccessToken(L"rt-1", token, error, kind));
    EXPECT_EQ(error, L"YouTube account sign-in is not configured.");
    // A missing broker is reported as Unavailable and not as ReconnectRequired, since signing in
    // again would meet the same missing setting.
    EXPECT_EQ(kind, Kind::Unavailable);

    EXPECT_TRUE(browser.Visits().empty());
    EXPECT_EQ(broker_->Connections(), 0u);

    // The resolved configuration is empty too while no broker origin is set.
    const ScopedServicesConfig unconfigured{BroadcastServicesConfig{}};
    EXPECT_EQ(ResolveYouTubeOAuthRuntimeConfig().brokerApiBaseUrl, L"");
}

TEST_F(YouTubeClientTest, RefreshJudgesTheBrokersAnswer)
{
    const std::wstring reconnect =
        L"The broadcast account needs renewed access. Reconnect it and approve the requested permissions.";
    const std::wstring unavailable = L"The broadcast service is temporarily unavailable. Wait a moment and try again.";
    struct Case
    {
        unsigned status;
        std::string answer;
        bool succeeds;
        Kind kind;
        std::wstring error;
        std::wstring scope;
    };
    // A scope that is absent is filled in, and one that is present is kept in the broker's
    // spelling. A grant without the required scope fails but still leaves its scope in the token.
    // A 200 with an empty access token or an unreadable body is Unavailable, while invalid_grant
    // asks for a reconnection.
    const std::vector<Case> cases{
        {200, R"({"access_token":"at-2","expires_in":60})", true, Kind::None, L"", std::wstring(kForceSsl)},
        {200, R"({"access_token":"at-2","scope":"a HTTPS://www.googleapis.com/auth/youtube.force-ssl"})", true,
         Kind::None, L"", L"a HTTPS://www.googleapis.com/auth/youtube.force-ssl"},
        {200, R"({"access_token":"at-2","scope":"https://www.googleapis.com/auth/youtube"})", false,
         Kind::ReconnectRequired, reconnect, L"https://www.googleapis.com/auth/youtube"},
        {200, R"({"access_token":""})", false, Kind::Unavailable, unavailable, L""},
        {200, "nonsense", false, Kind::Unavailable, L"YouTube returned an unreadable authentication response.", L""},
        {403, R"({"error":"invalid_grant"})", false, Kind::ReconnectRequired, reconnect, L""},
        {503, R"({"error":"busy"})", false, Kind::Unavailable, unavailable, L""},
    };
    for (const Case& c : cases)
    {
        Answer(c.status, c.answer);
        YouTubeOAuthTokenResponse token;
        std::wstring error;
        // No row expects Rejected, so the kind must be written each time, including None on
        // success.
        Kind kind = Kind::Rejected;
        EXPECT_EQ(YouTubeClient().RefreshAccessToken(L"rt-1", token, error, kind), c.succeeds) << c.answer;
        EXPECT_EQ(kind, c.kind) << c.answer;
        EXPECT_EQ(error, c.error) << c.answer;
        EXPECT_EQ(token.scope, c.scope) << c.answer;
        if (c.succeeds)
        {
            EXPECT_EQ(token.accessToken, L"at-2");
        }
    }
    const auto requests = Requests();
    // One request for each case: a 503 is not retried inside the client.
    ASSERT_EQ(requests.size(), cases.size());
    EXPECT_EQ(requests[0].target, "/api/desktopOAuthRefresh");
    EXPECT_EQ(requests[0].body, R"({"flow":"broadcast-youtube","refreshToken":"rt-1"})");
}

TEST_F(YouTubeClientTest, RefreshWithoutARefreshTokenAsksForReconnection)
{
    YouTubeOAuthTokenResponse token;
    token.accessToken = L"old";
    std::wstring error;
    Kind kind = Kind::None;
    EXPECT_FALSE(YouTubeClient().RefreshAccessToken(L"", token, error, kind));
    EXPECT_EQ(kind, Kind::ReconnectRequired);
    EXPECT_EQ(error, L"YouTube account needs to be reconnected.");
    EXPECT_EQ(token.accessToken, L"");
    // The token is reset to its defaults before the refusal, so the old access token is gone and
    // the lifetime reads 3600.
    EXPECT_EQ(token.expiresInSeconds, 3600);
    EXPECT_EQ(broker_->Connections(), 0u);
}

} // namespace
