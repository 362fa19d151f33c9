/*
 * Sends real requests through the client to test servers inside this process and checks both ends:
 * the result, native code and response on one side, the recorded requests on the other. Requests
 * expected to fail mostly start from a response filled with stale values, so one that was left
 * untouched is noticed. The extra trust anchors and the loopback guard outlast a single request,
 * so a test that changes them must put them back. Diagnostics are checked in a separate helper
 * process, whose environment and standard error the test controls.
 */
#include "foundation/network/HttpClient.h"
#include "foundation/network/HttpTrust.h"

#include "tests/foundation/support/H_NetworkPrinters.h"
#include "tests/foundation/support/H_TestCertificates.h"
#include "tests/foundation/support/H_TestServers.h"
#include "tests/foundation/support/H_TrustedPkiSuite.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace
{

using namespace Orvex::Platform::Network;
using Orvex::Tests::Network::CannedResponse;
using Orvex::Tests::Network::MakeTestPki;
using Orvex::Tests::Network::RecordedRequest;
using Orvex::Tests::Network::TestHttpServer;
using Orvex::Tests::Network::TestPki;
using Orvex::Tests::Network::TlsIdentity;
using Orvex::Tests::Network::UnusedLoopbackPort;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Copies character by character, which is right for ASCII only; tests that need other characters
// write wide literals instead.
std::wstring Wide(const std::string& ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}

// The returned handler holds its own copies of the status and body, so it may outlive the
// arguments and gives every request the same answer.
TestHttpServer::Handler Respond(unsigned status, std::string body)
{
    return [status, body](const RecordedRequest&)
    {
        CannedResponse response;
        response.status = status;
        response.body = body;
        return response;
    };
}

// The location may be a full URL or just a path such as "/next"; the tests below use both.
CannedResponse RedirectTo(unsigned status, const std::string& location, std::string body = {})
{
    CannedResponse response;
    response.status = status;
    response.headers = {{"Location", location}};
    response.body = std::move(body);
    return response;
}

// A request with the settings most tests share.
HttpRequest Request(const std::wstring& url)
{
    HttpRequest request;
    request.url = url;
    // Ten seconds and a 1 MiB cap leave ample room, so a test that is not about these limits
    // should not run into them. Plain HTTP to loopback is allowed here, and tests about schemes
    // override it.
    request.timeoutMilliseconds = 10000;
    request.maxResponseBytes = 1 << 20;
    request.allowLoopbackHttp = true;
    return request;
}

// The state a response must have after a failed call: nothing from an earlier use and nothing from
// a partly received answer.
void ExpectReset(const HttpResponse& response)
{
    EXPECT_EQ(response.statusCode, 0u);
    EXPECT_EQ(response.contentLength, 0u);
    EXPECT_THAT(response.body, IsEmpty());
}

// No server in these tests answers 299, so a leftover value cannot be mistaken for a real one.
HttpResponse StaleResponse()
{
    HttpResponse response;
    response.statusCode = 299;
    response.contentLength = 5;
    response.body = "stale";
    return response;
}

class HttpClientTest : public Orvex::Tests::Network::TrustedPkiSuite
{
protected:
    // Uses "localhost" by default while the plain variant uses 127.0.0.1. Redirect and guard tests
    // rely on the difference, because the two names reach the same machine but count as different
    // hosts.
    static std::wstring HttpsUrl(const TestHttpServer& server, const std::string& path = "/",
                                 const std::string& host = "localhost")
    {
        return Wide("https://" + host + ":" + std::to_string(server.Port()) + path);
    }

    static std::wstring HttpUrl(const TestHttpServer& server, const std::string& path = "/",
                                const std::string& host = "127.0.0.1")
    {
        return Wide("http://" + host + ":" + std::to_string(server.Port()) + path);
    }
};

// ---- Request validation ---------------------------------------------------------------

TEST_F(HttpClientTest, InvalidRecordsAreRefusedBeforeAnyConnection)
{
    TestHttpServer server(Respond(200, "never"));
    const std::wstring url = HttpUrl(server);
    // A lone surrogate is not a valid code point, so the text has no UTF-8 form that could be
    // sent.
    const std::wstring surrogate(1, static_cast<wchar_t>(0xD800));
    const HttpHeader blankInName[] = {{L"X Name", L"v"}};
    const HttpHeader emptyName[] = {{L"", L"v"}};
    const HttpHeader nonAsciiName[] = {{L"X-\u00d1ame", L"v"}};
    const HttpHeader lineFeedValue[] = {{L"X-Name", L"a\nb"}};
    const HttpHeader carriageReturnValue[] = {{L"X-Name", L"a\rb"}};
    const HttpHeader deleteValue[] = {{L"X-Name", L"a\x7f"}};
    // The explicit length keeps the embedded NUL; built from the bare literal, the view would end
    // after "a" and the case would test nothing.
    const HttpHeader nulValue[] = {{L"X-Name", std::wstring_view(L"a\0b", 3)}};
    const HttpHeader surrogateValue[] = {{L"X-Name", surrogate}};
    struct Case
    {
        const char* name;
        std::function<void(HttpRequest&)> change;
    };
    // Each entry spoils one field of an otherwise good request. Methods 0 and 5 lie just outside
    // the range 1 to 4 that a later test sends successfully.
    const Case cases[] = {
        {"zero time-out", [](HttpRequest& r) { r.timeoutMilliseconds = 0; }},
        {"zero response cap", [](HttpRequest& r) { r.maxResponseBytes = 0; }},
        {"empty url", [](HttpRequest& r) { r.url = {}; }},
        {"method 0", [](HttpRequest& r) { r.method = 0; }},
        {"method 5", [](HttpRequest& r) { r.method = 5; }},
        {"carriage return in content type", [](HttpRequest& r) { r.contentType = L"text/plain\r"; }},
        {"line feed in token", [](HttpRequest& r) { r.bearerToken = L"abc\ndef"; }},
        {"blank in header name", [&](HttpRequest& r) { r.headers = blankInName; }},
        {"empty header name", [&](HttpRequest& r) { r.headers = emptyName; }},
        {"non-ASCII header name", [&](HttpRequest& r) { r.headers = nonAsciiName; }},
        {"line feed in header value", [&](HttpRequest& r) { r.headers = lineFeedValue; }},
        {"carriage return in header value", [&](HttpRequest& r) { r.headers = carriageReturnValue; }},
        {"DEL in header value", [&](HttpRequest& r) { r.headers = deleteValue; }},
        {"NUL in header value", [&](HttpRequest& r) { r.headers = nulValue; }},
        {"surrogate in header value", [&](HttpRequest& r) { r.headers = surrogateValue; }},
        {"surrogate in token", [&](HttpRequest& r) { r.bearerToken = surrogate; }},
        {"surrogate in content type",
         [&](HttpRequest& r)
         {
             r.method = 2;
             r.body = "x";
             r.contentType = surrogate;
         }},
    };
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        HttpRequest request = Request(url);
        testCase.change(request);
        HttpResponse response = StaleResponse();
        const HttpResult result = SendHttpRequest(request, response);
        EXPECT_EQ(result.code, HttpResultCode::InvalidRequest);
        EXPECT_EQ(result.nativeCode, 43u);
        ExpectReset(response);
    }
    // Every case used the address of a live server, so a count of zero shows that the checks run
    // before a connection is opened.
    EXPECT_EQ(server.Connections(), 0u);
}

TEST_F(HttpClientTest, HeaderRulesAcceptTokensTabsAndNonAsciiValues)
{
    TestHttpServer server(Respond(200, "ok"));
    const std::wstring url = HttpUrl(server);
    // The name uses the punctuation that HTTP allows in a token. A tab is the one control
    // character accepted in a value, in contrast to the line feed, carriage return, NUL and DEL
    // refused above.
    const HttpHeader headers[] = {{L"X-Token!#$%&'*+-.^_`|~09", L"a\tb"}, {L"X-Name", L"gr\u00fc\u00dfe \u20ac"}};
    HttpRequest request = Request(url);
    request.headers = headers;
    HttpResponse response;
    ASSERT_EQ(SendHttpRequest(request, response).code, HttpResultCode::Success);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_THAT(requests[0].Values("X-Token!#$%&'*+-.^_`|~09"), ElementsAre("a\tb"));
    // Wide text arrives as UTF-8, for example the euro sign as e2 82 ac. The literal is split
    // after \x9f because the following "e" is a hex digit and would otherwise be read as part of
    // the escape.
    EXPECT_THAT(requests[0].Values("X-Name"), ElementsAre("gr\xc3\xbc\xc3\x9f"
                                                          "e \xe2\x82\xac"));
}

// ---- URLs and schemes -----------------------------------------------------------------

TEST_F(HttpClientTest, SchemesAndLoopbackHostsDecideWhetherPlainHttpIsAllowed)
{
    TestHttpServer plain(Respond(200, "plain"));
    const TlsIdentity identity = Identity();
    TestHttpServer secure(Respond(200, "secure"), &identity);
    const std::string plainPort = std::to_string(plain.Port());
    struct Case
    {
        std::string url;
        bool allowLoopback;
        bool allowInsecure;
        HttpResultCode code;
        std::uint32_t native;
    };
    const Case cases[] = {
        {"http://LOCALHOST:" + plainPort + "/a", true, false, HttpResultCode::Success, 0},
        {"http://127.0.0.1:" + plainPort + "/b", true, false, HttpResultCode::Success, 0},
        {"http://127.0.0.1:" + plainPort + "/c", false, true, HttpResultCode::Success, 0},
        {"HTTPS://localhost:" + std::to_string(secure.Port()) + "/d", false, false, HttpResultCode::Success, 0},
        {"http://127.0.0.1:" + plainPort + "/", false, false, HttpResultCode::SchemeNotAllowed, 1},
        {"http://127.0.0.2:" + plainPort + "/", true, false, HttpResultCode::SchemeNotAllowed, 1},
        {"http://example.invalid:" + plainPort + "/", true, false, HttpResultCode::SchemeNotAllowed, 1},
        {"http://localhost.example.invalid/", true, false, HttpResultCode::SchemeNotAllowed, 1},
        {"ftp://127.0.0.1:" + plainPort + "/", true, true, HttpResultCode::SchemeNotAllowed, 1},
        {"file:///etc/hostname", true, true, HttpResultCode::SchemeNotAllowed, 1},
        {"file://localhost/etc/hostname", true, true, HttpResultCode::SchemeNotAllowed, 1},
        {"not a url", true, true, HttpResultCode::InvalidUrl, 3},
        {"https://", true, true, HttpResultCode::InvalidUrl, 3},
    };
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(testCase.url);
        const std::wstring url = Wide(testCase.url);
        HttpRequest request = Request(url);
        request.allowLoopbackHttp = testCase.allowLoopback;
        request.allowInsecureHttp = testCase.allowInsecure;
        HttpResponse response = StaleResponse();
        const HttpResult result = SendHttpRequest(request, response);
        EXPECT_EQ(result.code, testCase.code);
        EXPECT_EQ(result.nativeCode, testCase.native);
        if (testCase.code == HttpResultCode::Success)
        {
            EXPECT_EQ(response.statusCode, 200u);
        }
        else
        {
            ExpectReset(response);
        }
    }
    std::vector<std::string> targets;
    for (const RecordedRequest& recorded : plain.Requests())
    {
        targets.push_back(recorded.target);
    }
    // The three allowed plain URLs arrived in order, and the refused ones that named this server's
    // port left no request behind.
    EXPECT_THAT(targets, ElementsAre("/a", "/b", "/c"));
    EXPECT_EQ(secure.Requests().size(), 1u);
}

TEST_F(HttpClientTest, UrlThatIsNotUnicodeIsInvalid)
{
    std::wstring url = L"https://localhost/";
    // A bad character in the URL is reported as an invalid URL, unlike one in a header or token,
    // which makes the whole request invalid.
    url.push_back(static_cast<wchar_t>(0xDC00));
    HttpRequest request = Request(url);
    HttpResponse response = StaleResponse();
    const HttpResult result = SendHttpRequest(request, response);
    EXPECT_EQ(result.code, HttpResultCode::InvalidUrl);
    EXPECT_EQ(result.nativeCode, 3u);
    ExpectReset(response);
}

TEST_F(HttpClientTest, BracketedIpv6LoopbackCountsAsLoopback)
{
    // The server sits in an optional because its constructor throws where ::1 cannot be bound. The
    // test is then skipped instead of failing on machines without IPv6.
    std::optional<TestHttpServer> server;
    try
    {
        server.emplace(Respond(200, "six"), nullptr, "::1");
    }
    catch (const std::exception&)
    {
        GTEST_SKIP() << "no IPv6 loopback here";
    }
    const std::wstring url = Wide("http://[::1]:" + std::to_string(server->Port()) + "/v6");
    HttpRequest request = Request(url);
    HttpResponse response;
    const HttpResult result = SendHttpRequest(request, response);
    EXPECT_EQ(result.code, HttpResultCode::Success);
    EXPECT_EQ(response.body, "six");

    // The same URL is refused once the permission is gone, and the request count stays at one, so
    // the first success came from the loopback rule.
    request.allowLoopbackHttp = false;
    EXPECT_EQ(SendHttpRequest(request, response).code, HttpResultCode::SchemeNotAllowed);
    EXPECT_EQ(server->Requests().size(), 1u);
}

// ---- What goes out --------------------------------------------------------------------

TEST_F(HttpClientTest, HttpsRequestCarriesTheBuiltInAndExtraHeadersInOrder)
{
    const TlsIdentity identity = Identity();
    TestHttpServer server(Respond(201, "created"), &identity);
    const std::wstring url = HttpsUrl(server, "/items?x=1");
    // Three names with a common prefix let the loop below pick them out of the recorded headers
    // and compare their order.
    const HttpHeader extra[] = {{L"X-First", L"one"}, {L"X-Second", L"two"}, {L"X-Third", L"three"}};
    HttpRequest request = Request(url);
    request.method = 2;
    request.body = R"({"a":1})";
    request.contentType = L"application/json";
    request.bearerToken = L"token-123";
    request.headers = extra;
    HttpResponse response;
    const HttpResult result = SendHttpRequest(request, response);
    ASSERT_EQ(result.code, HttpResultCode::Success);
    EXPECT_EQ(result.nativeCode, 0u);
    EXPECT_EQ(response.statusCode, 201u);
    EXPECT_EQ(response.body, "created");
    // Seven is the length of "created".
    EXPECT_EQ(response.contentLength, 7u);

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const RecordedRequest& sent = requests[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/items?x=1");
    EXPECT_EQ(sent.body, R"({"a":1})");
    // ElementsAre with one element also proves that the header was sent once and not repeated.
    EXPECT_THAT(sent.Values("Accept"), ElementsAre("application/json"));
    EXPECT_THAT(sent.Values("Content-Type"), ElementsAre("application/json"));
    EXPECT_THAT(sent.Values("Authorization"), ElementsAre("Bearer token-123"));
    EXPECT_THAT(sent.Values("User-Agent"), ElementsAre("OrvexStudio/1.0"));
    // Just the presence is checked; this test does not fix which encodings are offered.
    EXPECT_TRUE(sent.Has("Accept-Encoding"));
    std::vector<std::string> extraInOrder;
    for (const auto& [name, value] : sent.headers)
    {
        if (name.rfind("X-", 0) == 0)
        {
            extraInOrder.push_back(name + "=" + value);
        }
    }
    EXPECT_THAT(extraInOrder, ElementsAre("X-First=one", "X-Second=two", "X-Third=three"));
}

TEST_F(HttpClientTest, BodiesAndContentTypesFollowTheMethod)
{
    const TlsIdentity identity = Identity();
    TestHttpServer server(Respond(200, "ok"), &identity);
    const std::wstring url = HttpsUrl(server);
    struct Case
    {
        std::uint32_t method;
        std::string body;
        std::wstring contentType;
        std::string sentMethod;
        std::string sentBody;
        std::vector<std::string> sentContentType;
    };
    // Methods 1 and 4, GET and DELETE, drop both the body and the content type. Methods 2 and 3
    // send the body, and the content type goes along only when neither it nor the body is empty:
    // row two lacks the type, row three the body.
    const Case cases[] = {
        {1, "ignored", L"text/plain", "GET", "", {}},
        {2, "x=1", L"", "POST", "x=1", {}},
        {2, "", L"text/plain", "POST", "", {}},
        {2, "{}", L"application/json", "POST", "{}", {"application/json"}},
        {3, "data", L"text/plain", "PUT", "data", {"text/plain"}},
        {3, "", L"", "PUT", "", {}},
        {4, "ignored", L"text/plain", "DELETE", "", {}},
    };
    for (std::size_t index = 0; index < std::size(cases); ++index)
    {
        const Case& testCase = cases[index];
        SCOPED_TRACE(testCase.sentMethod + " with body '" + testCase.body + "'");
        HttpRequest request = Request(url);
        request.method = testCase.method;
        request.body = testCase.body;
        request.contentType = testCase.contentType;
        HttpResponse response;
        ASSERT_EQ(SendHttpRequest(request, response).code, HttpResultCode::Success);
        const auto requests = server.Requests();
        // One server serves all the cases, so its log grows by one each time and the last entry
        // belongs to the current case. A repeated or missing request would show here.
        ASSERT_EQ(requests.size(), index + 1);
        const RecordedRequest& sent = requests.back();
        EXPECT_EQ(sent.method, testCase.sentMethod);
        EXPECT_EQ(sent.body, testCase.sentBody);
        EXPECT_EQ(sent.Values("Content-Type"), testCase.sentContentType);
        EXPECT_FALSE(sent.Has("Authorization"));
    }
}

// ---- What comes back ------------------------------------------------------------------

TEST_F(HttpClientTest, ErrorStatusesAreTransportSuccesses)
{
    const TlsIdentity identity = Identity();
    // The result code tells whether the exchange worked, not whether the server was pleased.
    // Callers must look at the status code as well.
    for (const unsigned status : {404u, 500u})
    {
        SCOPED_TRACE(status);
        TestHttpServer server(Respond(status, "error body"), &identity);
        const std::wstring url = HttpsUrl(server, "/missing");
        HttpRequest request = Request(url);
        HttpResponse response;
        const HttpResult result = SendHttpRequest(request, response);
        EXPECT_EQ(result.code, HttpResultCode::Success);
        EXPECT_EQ(result.nativeCode, 0u);
        EXPECT_EQ(response.statusCode, status);
        EXPECT_EQ(response.body, "error body");
    }
}

TEST_F(HttpClientTest, ResponseCapAllowsExactlyTheLimit)
{
    const TlsIdentity identity = Identity();
    const std::string body(4096, 'b');
    TestHttpServer server(Respond(200, body), &identity);
    const std::wstring url = HttpsUrl(server);
    // The cap has to hold on both ways out, whether the bytes are collected in the response or
    // handed to a sink.
    for (const bool withSink : {false, true})
    {
        SCOPED_TRACE(withSink ? "with sink" : "into the response");
        std::string sunk;
        HttpRequest request = Request(url);
        if (withSink)
        {
            request.onResponseBytes = [&](std::string_view bytes)
            {
                sunk.append(bytes);
                return true;
            };
        }

        // With 4096 bytes the body just fits; one byte less, 4095, must fail.
        request.maxResponseBytes = body.size();
        HttpResponse response;
        HttpResult result = SendHttpRequest(request, response);
        EXPECT_EQ(result.code, HttpResultCode::Success);
        EXPECT_EQ(withSink ? sunk : response.body, body);

        // Emptied between the two runs. After the failing run the sink's content is not checked,
        // since some bytes may have been handed over before the limit was hit.
        sunk.clear();
        request.maxResponseBytes = body.size() - 1;
        response = StaleResponse();
        result = SendHttpRequest(request, response);
        EXPECT_EQ(result.code, HttpResultCode::ResponseTooLarge);
        EXPECT_EQ(result.nativeCode, 23u);
        ExpectReset(response);
    }
}

TEST_F(HttpClientTest, CompressedBodiesAreDecoded)
{
    const std::string plainText(2000, 'z');
    // compressBound is meant for the zlib format, and the gzip wrapper is larger, hence the 32
    // spare bytes.
    std::string compressed(compressBound(plainText.size()) + 32, '\0');
    z_stream stream{};
    // A window size of 31 means the largest window, 15, plus 16, which tells zlib to write a gzip
    // header and trailer. That has to match the Content-Encoding sent below.
    ASSERT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The pointer type of next_in may lack const, but deflate only reads from it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plainText.data()));
    stream.avail_in = static_cast<uInt>(plainText.size());
    stream.next_out = reinterpret_cast<Bytef*>(compressed.data());
    stream.avail_out = static_cast<uInt>(compressed.size());
    // A single call with Z_FINISH reaches the stream end only if the output buffer was large
    // enough.
    ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // Cuts the buffer to the bytes really produced, so the server does not send zero padding after
    // the gzip data.
    compressed.resize(stream.total_out);
    deflateEnd(&stream);

    const TlsIdentity identity = Identity();
    TestHttpServer server(
        [&](const RecordedRequest&)
        {
            CannedResponse response;
            response.headers = {{"Content-Encoding", "gzip"}};
            response.body = compressed;
            return response;
        },
        &identity);
    const std::wstring url = HttpsUrl(server);
    HttpRequest request = Request(url);
    HttpResponse response;
    ASSERT_EQ(SendHttpRequest(request, response).code, HttpResultCode::Success);
    EXPECT_EQ(response.body, plainText);
}

TEST_F(HttpClientTest, SinkAndProgressCallbacksSteerTheTransfer)
{
    const TlsIdentity identity = Identity();
    const std::string body(3000, 's');
    TestHttpServer server(Respond(200, body), &identity);
    const std::wstring url = HttpsUrl(server);

    // An empty function stands for a callback that is not set, so each case isolates one callback.
    struct Case
    {
        const char* name;
        std::function<bool(std::string_view)> sink;
        std::function<bool(std::uint64_t, std::uint64_t)> progress;
        std::function<bool()> cancelled;
        HttpResultCode code;
        std::uint32_t native;
    };
    // Refusing and throwing give different results, and the mapping is not the same for each
    // callback. A sink that refuses is CallbackFailed and one that throws is ResponseFailed, while
    // progress that refuses is Cancelled and progress that throws is CallbackFailed. No exception
    // may leave the call itself, or the test would abort here.
    const Case cases[] = {
        {"sink refuses", [](std::string_view) { return false; }, {}, {}, HttpResultCode::CallbackFailed, 23},
        {"sink throws",
         [](std::string_view) -> bool { throw std::runtime_error("sink"); },
         {},
         {},
         HttpResultCode::ResponseFailed,
         23},
        {"progress refuses", {}, [](std::uint64_t, std::uint64_t) { return false; }, {}, HttpResultCode::Cancelled, 42},
        {"progress throws",
         {},
         [](std::uint64_t, std::uint64_t) -> bool { throw std::runtime_error("progress"); },
         {},
         HttpResultCode::CallbackFailed,
         42},
        {"cancelled at once", {}, {}, [] { return true; }, HttpResultCode::Cancelled, 42},
        {"cancel check throws",
         {},
         {},
         []() -> bool { throw std::runtime_error("cancel"); },
         HttpResultCode::CallbackFailed,
         42},
    };
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        HttpRequest request = Request(url);
        request.onResponseBytes = testCase.sink;
        request.onProgress = testCase.progress;
        request.isCancelled = testCase.cancelled;
        // Even after a sink or progress callback has seen data, the failed call must leave the
        // response empty.
        HttpResponse response = StaleResponse();
        const HttpResult result = SendHttpRequest(request, response);
        EXPECT_EQ(result.code, testCase.code);
        EXPECT_EQ(result.nativeCode, testCase.native);
        ExpectReset(response);
    }

    // All callbacks content: the sink takes the bytes and progress sees the total.
    std::string sunk;
    std::uint64_t lastReceived = 0;
    std::uint64_t lastTotal = 0;
    HttpRequest request = Request(url);
    request.onResponseBytes = [&](std::string_view bytes)
    {
        sunk.append(bytes);
        return true;
    };
    request.onProgress = [&](std::uint64_t received, std::uint64_t total)
    {
        lastReceived = received;
        lastTotal = total;
        return true;
    };
    request.isCancelled = [] { return false; };
    HttpResponse response;
    ASSERT_EQ(SendHttpRequest(request, response).code, HttpResultCode::Success);
    EXPECT_EQ(sunk, body);
    // With a sink set, the body stays empty, yet the content length still reports the 3000 bytes
    // that were passed on.
    EXPECT_THAT(response.body, IsEmpty());
    EXPECT_EQ(response.statusCode, 200u);
    EXPECT_EQ(response.contentLength, body.size());
    // Only the last report is kept: at the end both the received count and the total must equal
    // the body size.
    EXPECT_EQ(lastReceived, body.size());
    EXPECT_EQ(lastTotal, body.size());
}

TEST_F(HttpClientTest, CancelCheckStopsATransferUnderWay)
{
    const TlsIdentity identity = Identity();
    // The body goes out as 64 pieces of 1024 bytes with 50 ms between them, about 3.2 seconds in
    // all. That leaves time to cancel midway and stays under the ten-second time-out, which
    // therefore cannot be what ends the transfer.
    CannedResponse slow;
    slow.body = std::string(64 * 1024, 'c');
    slow.pieceBytes = 1024;
    slow.pauseMilliseconds = 50;
    TestHttpServer server([&](const RecordedRequest&) { return slow; }, &identity);
    const std::wstring url = HttpsUrl(server);
    std::atomic<std::size_t> received{0};
    HttpRequest request = Request(url);
    request.onResponseBytes = [&](std::string_view bytes)
    {
        received += bytes.size();
        return true;
    };
    // Turns true once the sink has seen data, so the cancellation falls inside the body and not
    // before the connection.
    request.isCancelled = [&] { return received.load() > 0; };
    HttpResponse response;
    const HttpResult result = SendHttpRequest(request, response);
    EXPECT_EQ(result.code, HttpResultCode::Cancelled);
    EXPECT_EQ(result.nativeCode, 42u);
    EXPECT_GT(received.load(), 0u);
    // Fewer bytes than the full body shows that the transfer was cut short and not merely reported
    // as cancelled at its end.
    EXPECT_LT(received.load(), slow.body.size());
    ExpectReset(response);
}

// ---- Transport failures ---------------------------------------------------------------

TEST_F(HttpClientTest, UnreachableSilentAndUntrustedServersFailToConnect)
{
    const TlsIdentity identity = Identity();
    // This authority is not added to the trusted set, so its server fails on the chain. The second
    // one below is trusted but names another host, so its server fails on the name.
    const TestPki strangerPki = MakeTestPki();
    const TlsIdentity stranger{strangerPki.serverCertificatePem, strangerPki.serverKeyPem};
    const TestPki otherNamePki = MakeTestPki({"DNS:other.invalid"});
    // The call replaces the whole set of extra anchors, so the suite's own authority has to be
    // passed again along with the new one.
    ASSERT_TRUE(SetAdditionalTrustedCertificates(pki_->authorityPem + otherNamePki.authorityPem));
    const TlsIdentity otherName{otherNamePki.serverCertificatePem, otherNamePki.serverKeyPem};

    CannedResponse stall;
    // The server takes the request but holds back its answer, which leaves the time-out as the way
    // the call ends.
    stall.stall = true;
    TestHttpServer silent([&](const RecordedRequest&) { return stall; }, &identity);
    TestHttpServer untrusted(Respond(200, "no"), &stranger);
    TestHttpServer misnamed(Respond(200, "no"), &otherName);
    TestHttpServer plain(Respond(200, "no"));

    struct Case
    {
        const char* name;
        std::string url;
        std::uint32_t timeout;
        std::uint32_t native;
    };
    // All five failures share one result code, and the native code tells them apart, though not
    // entirely: an unknown authority and a wrong name both give 60. The short 300 ms time-out
    // applies to the silent server alone; the others should fail long before their ten seconds.
    const Case cases[] = {
        {"nothing listens", "https://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/", 10000, 7},
        {"no answer in time", "https://localhost:" + std::to_string(silent.Port()) + "/", 300, 28},
        {"unknown authority", "https://localhost:" + std::to_string(untrusted.Port()) + "/", 10000, 60},
        {"certificate for another name", "https://localhost:" + std::to_string(misnamed.Port()) + "/", 10000, 60},
        {"no TLS at all", "https://127.0.0.1:" + std::to_string(plain.Port()) + "/", 10000, 35},
    };
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        const std::wstring url = Wide(testCase.url);
        HttpRequest request = Request(url);
        request.timeoutMilliseconds = testCase.timeout;
        HttpResponse response = StaleResponse();
        const HttpResult result = SendHttpRequest(request, response);
        // A missing answer counts as a failed connection too, even though the server could be
        // reached.
        EXPECT_EQ(result.code, HttpResultCode::ConnectionFailed);
        EXPECT_EQ(result.nativeCode, testCase.native);
        ExpectReset(response);
    }
    // The certificate is judged before the request is sent, so nothing of it may reach a server
    // that fails the check.
    EXPECT_THAT(untrusted.Requests(), IsEmpty());
    EXPECT_THAT(misnamed.Requests(), IsEmpty());
    // Puts the suite's anchors back for later tests. The loop uses EXPECT, which does not return,
    // so this line is reached even when a case fails its checks.
    ASSERT_TRUE(SetAdditionalTrustedCertificates(pki_->authorityPem));
}

TEST_F(HttpClientTest, WithoutExtraTrustTheTestAuthorityIsNotTrusted)
{
    const TlsIdentity identity = Identity();
    TestHttpServer server(Respond(200, "no"), &identity);
    const std::wstring url = HttpsUrl(server);
    // An empty string clears the extra anchors.
    ASSERT_TRUE(SetAdditionalTrustedCertificates(""));
    HttpRequest request = Request(url);
    HttpResponse response;
    const HttpResult result = SendHttpRequest(request, response);
    // Restored straight after the request and before its outcome is checked, so later tests find
    // the usual trust whatever the result was.
    ASSERT_TRUE(SetAdditionalTrustedCertificates(pki_->authorityPem));
    EXPECT_EQ(result.code, HttpResultCode::ConnectionFailed);
    EXPECT_EQ(result.nativeCode, 60u);
    EXPECT_THAT(server.Requests(), IsEmpty());
}

TEST_F(HttpClientTest, MalformedTrustAnchorsAreRefused)
{
    EXPECT_FALSE(SetAdditionalTrustedCertificates("not a certificate"));
    std::string damaged = pki_->authorityPem;
    // Swaps one character in the middle for a different one, whichever was there. Cutting 30
    // characters below then also removes the closing PEM line, which has 25 characters plus its
    // newline.
    damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(SetAdditionalTrustedCertificates(damaged.substr(0, damaged.size() - 30)));

    // The earlier anchors are still in force.
    const TlsIdentity identity = Identity();
    TestHttpServer server(Respond(200, "yes"), &identity);
    const std::wstring url = HttpsUrl(server);
    HttpRequest request = Request(url);
    HttpResponse response;
    EXPECT_EQ(SendHttpRequest(request, response).code, HttpResultCode::Success);
}

// ---- Redirects ------------------------------------------------------------------------

TEST_F(HttpClientTest, RedirectsAreFollowedOnlyWhenAskedAndOnlyToHttps)
{
    const TlsIdentity identity = Identity();
    TestHttpServer plain(Respond(200, "plain"));
    const std::string plainUrl = "http://127.0.0.1:" + std::to_string(plain.Port()) + "/insecure";
    TestHttpServer server([&](const RecordedRequest&) { return RedirectTo(302, plainUrl, "moved"); }, &identity);
    const std::wstring url = HttpsUrl(server);

    HttpRequest request = Request(url);
    // Plain HTTP is permitted on purpose, to show that the permission covers the first URL and
    // does not extend to a redirect target.
    request.allowInsecureHttp = true;
    HttpResponse response;
    HttpResult result = SendHttpRequest(request, response);
    EXPECT_EQ(result.code, HttpResultCode::Success);
    // Without following, a redirect is an ordinary answer, delivered with its own status and body.
    EXPECT_EQ(response.statusCode, 302u);
    EXPECT_EQ(response.body, "moved");

    request.followRedirects = true;
    response = StaleResponse();
    result = SendHttpRequest(request, response);
    // The refused hop is a failed transfer, not SchemeNotAllowed, which the earlier tests get for
    // the URL the caller passed in.
    EXPECT_EQ(result.code, HttpResultCode::TransferFailed);
    EXPECT_EQ(result.nativeCode, 1u);
    ExpectReset(response);
    EXPECT_THAT(plain.Requests(), IsEmpty());
}

TEST_F(HttpClientTest, RedirectOnTheSameHostKeepsHeadersMethodAndBody)
{
    const TlsIdentity identity = Identity();
    TestHttpServer server(
        [](const RecordedRequest& request)
        {
            if (request.target == "/start")
            {
                // The redirect carries a body of its own so the check below can prove that the
                // sink receives the final body alone. Status 307 asks the client to repeat the
                // method and body unchanged.
                return RedirectTo(307, "/final", "redirect body");
            }
            CannedResponse response;
            response.body = "final body";
            return response;
        },
        &identity);
    const std::wstring url = HttpsUrl(server, "/start");
    const HttpHeader extra[] = {{L"X-Api-Key", L"k1"}};
    std::string sunk;
    HttpRequest request = Request(url);
    request.method = 2;
    request.body = "payload";
    request.contentType = L"text/plain";
    request.bearerToken = L"secret";
    request.headers = extra;
    request.followRedirects = true;
    request.onResponseBytes = [&](std::string_view bytes)
    {
        sunk.append(bytes);
        return true;
    };
    HttpResponse response;
    ASSERT_EQ(SendHttpRequest(request, response).code, HttpResultCode::Success);
    EXPECT_EQ(response.statusCode, 200u);
    EXPECT_EQ(sunk, "final body");

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // Both requests must look the same: because the host stays the same, the second carries the
    // token, the extra header, the content type and the body again.
    for (const RecordedRequest& sent : requests)
    {
        SCOPED_TRACE(sent.target);
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.body, "payload");
        EXPECT_THAT(sent.Values("Authorization"), ElementsAre("Bearer secret"));
        EXPECT_THAT(sent.Values("X-Api-Key"), ElementsAre("k1"));
        EXPECT_THAT(sent.Values("Content-Type"), ElementsAre("text/plain"));
    }
}

TEST_F(HttpClientTest, RedirectToAnotherHostDropsCallerHeadersAndToken)
{
    const TlsIdentity identity = Identity();
    TestHttpServer landing(Respond(200, "landed"), &identity);
    const std::string landingUrl = "https://127.0.0.1:" + std::to_string(landing.Port()) + "/landing";
    TestHttpServer origin([&](const RecordedRequest&) { return RedirectTo(302, landingUrl); }, &identity);
    const std::wstring url = HttpsUrl(origin);
    const HttpHeader extra[] = {{L"X-Api-Key", L"k1"}, {L"Client-Id", L"c1"}};
    HttpRequest request = Request(url);
    request.bearerToken = L"secret";
    request.headers = extra;
    request.followRedirects = true;
    HttpResponse response;
    ASSERT_EQ(SendHttpRequest(request, response).code, HttpResultCode::Success);
    EXPECT_EQ(response.body, "landed");

    ASSERT_EQ(origin.Requests().size(), 1u);
    // The first host did receive the header, so it was dropped at the redirect and not left out
    // from the start.
    EXPECT_TRUE(origin.Requests()[0].Has("X-Api-Key"));
    const auto landed = landing.Requests();
    ASSERT_EQ(landed.size(), 1u);
    EXPECT_EQ(landed[0].target, "/landing");
    // The token and both extra headers are secrets of the first host, whatever their names; a
    // header without the X- prefix is included to show that the name does not matter. The client's
    // own Accept header still goes out.
    EXPECT_FALSE(landed[0].Has("Authorization"));
    EXPECT_FALSE(landed[0].Has("X-Api-Key"));
    EXPECT_FALSE(landed[0].Has("Client-Id"));
    EXPECT_THAT(landed[0].Values("Accept"), ElementsAre("application/json"));
}

TEST_F(HttpClientTest, LoopbackAddressGuardRefusesEveryOtherHostAndRedirect)
{
    const TlsIdentity identity = Identity();
    TestHttpServer landing(Respond(200, "landed"), &identity);
    // "localhost" reaches the same machine but is not the address the guard allows.
    const std::string landingUrl = "https://localhost:" + std::to_string(landing.Port()) + "/landing";
    TestHttpServer origin([&](const RecordedRequest&) { return RedirectTo(302, landingUrl); }, &identity);

    // The destructor switches the guard off when the test ends, also when an ASSERT returns early.
    // Otherwise later tests that use "localhost" would be refused.
    struct GuardOn
    {
        GuardOn() { SetLoopbackAddressOnlyGuard(true); }
        ~GuardOn() { SetLoopbackAddressOnlyGuard(false); }
    } guard;

    for (const std::string host : {"localhost", "[::1]", "192.0.2.1", "127.0.0.2"})
    {
        const std::wstring url = HttpsUrl(landing, "/", host);
        HttpResponse response = StaleResponse();
        EXPECT_EQ(SendHttpRequest(Request(url), response).code, HttpResultCode::InvalidRequest) << host;
        ExpectReset(response);
    }
    // The URLs carry the port of a live server, and still no connection reached it, so the refusal
    // comes before connecting.
    EXPECT_EQ(landing.Connections(), 0u);

    const std::wstring url = HttpsUrl(origin, "/", "127.0.0.1");
    HttpRequest request = Request(url);
    HttpResponse response;
    // The allowed address works, and without following, the redirect is simply returned.
    ASSERT_EQ(SendHttpRequest(request, response).code, HttpResultCode::Success);
    EXPECT_EQ(response.statusCode, 302u);
    request.followRedirects = true;
    // The first hop is allowed and the second is not, so the guard has to be applied again to the
    // redirect target. The origin was asked twice in all and the landing server not once.
    EXPECT_EQ(SendHttpRequest(request, response).code, HttpResultCode::InvalidRequest);
    ExpectReset(response);
    EXPECT_EQ(origin.Requests().size(), 2u);
    EXPECT_EQ(landing.Connections(), 0u);
}

TEST_F(HttpClientTest, RedirectStatusesDecideTheNextMethod)
{
    const TlsIdentity identity = Identity();
    struct Case
    {
        unsigned status;
        std::uint32_t method;
        std::string nextMethod;
        std::string nextBody;
    };
    // Statuses 301 and 302 turn POST into GET but leave PUT and DELETE as they are. Status 303
    // turns PUT into GET as well, while 307 and 308 keep the method and body. The DELETE row
    // expects no body because that method does not send one in the first place.
    const Case cases[] = {
        {301, 2, "GET", ""},  {302, 2, "GET", ""},   {303, 2, "GET", ""},  {303, 3, "GET", ""},
        {302, 3, "PUT", "b"}, {307, 2, "POST", "b"}, {308, 3, "PUT", "b"}, {301, 4, "DELETE", ""},
    };
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(std::to_string(testCase.status) + " after method " + std::to_string(testCase.method));
        TestHttpServer server(
            [&](const RecordedRequest& request)
            {
                if (request.target == "/next")
                {
                    // A default response ends the chain; without this branch the server would
                    // redirect to the same path again and again.
                    return CannedResponse{};
                }
                return RedirectTo(testCase.status, "/next");
            },
            &identity);
        const std::wstring url = HttpsUrl(server, "/first");
        HttpRequest request = Request(url);
        request.method = testCase.method;
        request.body = "b";
        request.contentType = L"text/plain";
        request.followRedirects = true;
        HttpResponse response;
        ASSERT_EQ(SendHttpRequest(request, response).code, HttpResultCode::Success);
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1].method, testCase.nextMethod);
        EXPECT_EQ(requests[1].body, testCase.nextBody);
        // The content type must go exactly when the body goes, so a request that became a GET does
        // not describe a body it lacks.
        EXPECT_EQ(requests[1].Has("Content-Type"), !testCase.nextBody.empty());
    }
}

TEST_F(HttpClientTest, AtMostFiveRedirectsAreFollowed)
{
    const TlsIdentity identity = Identity();
    TestHttpServer server(
        [](const RecordedRequest& request)
        {
            // The path holds the hop number: "/0" leads to "/1", and so on without end, so it is
            // the client that has to stop.
            const int hop = std::stoi(request.target.substr(1));
            return RedirectTo(302, "/" + std::to_string(hop + 1));
        },
        &identity);
    const std::wstring url = HttpsUrl(server, "/0");
    HttpRequest request = Request(url);
    request.followRedirects = true;
    HttpResponse response = StaleResponse();
    const HttpResult result = SendHttpRequest(request, response);
    EXPECT_EQ(result.code, HttpResultCode::TransferFailed);
    EXPECT_EQ(result.nativeCode, 47u);
    ExpectReset(response);
    // Five redirects mean six requests, "/0" to "/5". The sixth answer points to "/6", which must
    // not be requested.
    EXPECT_EQ(server.Requests().size(), 6u);
}

// ---- Concurrency and diagnostics ------------------------------------------------------

TEST_F(HttpClientTest, ConcurrentRequestsFromSeveralThreads)
{
    const TlsIdentity identity = Identity();
    TestHttpServer server(
        [](const RecordedRequest& request) {
            // Sends the path back as the body, so an answer delivered to the wrong thread does not
            // match and is not counted.
            return CannedResponse{200, {}, request.target};
        },
        &identity);
    constexpr int kThreads = 4;
    constexpr int kRequestsEach = 5;
    std::atomic<int> succeeded{0};
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread)
    {
        threads.emplace_back(
            [&, thread]
            {
                for (int index = 0; index < kRequestsEach; ++index)
                {
                    const std::string path = "/" + std::to_string(thread) + "-" + std::to_string(index);
                    const std::wstring url = HttpsUrl(server, path);
                    HttpRequest request = Request(url);
                    HttpResponse response;
                    // The threads just count successes, and the main thread makes the one check
                    // after joining them: 4 times 5, so 20.
                    if (SendHttpRequest(request, response).code == HttpResultCode::Success && response.body == path)
                    {
                        ++succeeded;
                    }
                }
            });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(succeeded.load(), kThreads * kRequestsEach);
}

// Runs the diagnostics helper with the given switch value and returns what it wrote to
// standard error.
std::string RunDiagnosticsHelper(const char* value, const std::vector<std::string>& urls)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
    {
        throw std::runtime_error("pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the order they were added, so standard error is made a copy of the write
    // end before the original pipe descriptors are closed in the child.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);

    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        // 28 is the length of the name with its equals sign. A value inherited from the
        // surrounding environment is dropped, so the caller's choice alone decides.
        if (std::strncmp(*entry, "ORVEX_BROADCAST_DIAGNOSTICS=", 28) != 0)
        {
            environment.emplace_back(*entry);
        }
    }
    // Null leaves the variable unset, while an empty string sets it to nothing; the test checks
    // both.
    if (value != nullptr)
    {
        environment.push_back(std::string("ORVEX_BROADCAST_DIAGNOSTICS=") + value);
    }
    // The pointers are taken once the vector of strings is complete, since growing it could move
    // the strings. The list must end with a null pointer, as must the argument list below.
    std::vector<char*> environmentPointers;
    for (std::string& entry : environment)
    {
        environmentPointers.push_back(entry.data());
    }
    environmentPointers.push_back(nullptr);

    std::string program = std::string(ORVEX_TEST_HELPER_DIR) + "/H_http_diagnostics_main";
    // The program path comes first by convention, and the URLs follow as the arguments proper.
    std::vector<std::string> arguments{program};
    arguments.insert(arguments.end(), urls.begin(), urls.end());
    std::vector<char*> argumentPointers;
    for (std::string& argument : arguments)
    {
        argumentPointers.push_back(argument.data());
    }
    argumentPointers.push_back(nullptr);

    pid_t child = 0;
    // posix_spawn returns the error number itself, so zero means that the child was started.
    const int spawned =
        posix_spawn(&child, program.c_str(), &actions, nullptr, argumentPointers.data(), environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its own write end. While it is open, read would not report the end
    // of the output after the helper exits.
    close(pipeEnds[1]);
    if (spawned != 0)
    {
        close(pipeEnds[0]);
        throw std::runtime_error("spawn");
    }
    std::string output;
    char buffer[4096];
    // Bounded: the helper's requests end well within their time-outs.
    for (int reads = 0; reads < 10000; ++reads)
    {
        pollfd readable{pipeEnds[0], POLLIN, 0};
        // Waits at most 30 seconds for each piece, so a silent helper ends the loop instead of
        // blocking the read.
        if (poll(&readable, 1, 30000) <= 0)
        {
            break;
        }
        const ssize_t count = read(pipeEnds[0], buffer, sizeof buffer);
        // Zero is the end of the output, once no process holds the write end any more; a negative
        // count is an error and ends the loop as well.
        if (count <= 0)
        {
            break;
        }
        output.append(buffer, static_cast<std::size_t>(count));
    }
    close(pipeEnds[0]);
    int status = 0;
    // The output is read before waiting for the child. The other way round, a helper that wrote
    // more than the pipe holds would block while this process waited for it.
    waitpid(child, &status, 0);
    // A helper that was killed or returned an error must not pass for one that printed nothing,
    // because the test treats empty output as a success.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        throw std::runtime_error("helper failed");
    }
    return output;
}

// Splits at newlines without adding an empty line for a final one: "a\nb\n" gives "a" and "b", and
// so does "a\nb". Empty lines in between are kept, so stray blank output would change the count.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size())
    {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

TEST_F(HttpClientTest, DiagnosticsPrintOneTransportLinePerPerformedTransfer)
{
    TestHttpServer server(Respond(200, "ok"));
    // The first URL answers and the second has nothing listening, so both a successful and a
    // failed transfer must produce a line.
    const std::vector<std::string> urls = {
        "http://127.0.0.1:" + std::to_string(server.Port()) + "/",
        "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/",
    };

    const std::vector<std::string> lines = Lines(RunDiagnosticsHelper("1", urls));
    ASSERT_EQ(lines.size(), 2u);
    // MatchesRegex compares the whole line, so extra text such as a URL would make it fail. Each
    // time must have exactly three decimals.
    const std::string pattern =
        R"(\[request-transport\] native=%s dns_ms=[0-9]+\.[0-9]{3} connect_ms=[0-9]+\.[0-9]{3} )"
        R"(tls_ms=[0-9]+\.[0-9]{3} first_byte_ms=[0-9]+\.[0-9]{3} total_ms=[0-9]+\.[0-9]{3})";
    auto forNative = [&](const char* native)
    {
        std::string expression = pattern;
        expression.replace(expression.find("%s"), 2, native);
        return ::testing::MatchesRegex(expression);
    };
    EXPECT_THAT(lines[0], forNative("0"));
    EXPECT_THAT(lines[1], forNative("7"));

    // Of the values tried, "1" alone switches the output on; other texts, an empty value and an
    // unset variable leave it silent.
    for (const char* off : {"0", "true", ""})
    {
        SCOPED_TRACE(off);
        EXPECT_THAT(RunDiagnosticsHelper(off, urls), IsEmpty());
    }
    EXPECT_THAT(RunDiagnosticsHelper(nullptr, urls), IsEmpty());
}

} // namespace
