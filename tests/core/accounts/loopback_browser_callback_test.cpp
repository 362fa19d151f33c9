/*
 * Runs the sign-in callback listener over real TCP connections on 127.0.0.1. The fixture reserves
 * a listener and builds a state that contains its port; a test then starts the wait on a second
 * thread and plays the browser on its own thread, comparing the raw bytes that come back. Both
 * threads use the fixture's listener, port and state, so a wait has to be finished before TearDown
 * closes the listener. The query decoding is tested apart at the end, without a socket.
 */
#include "runtime/core/accounts/LoopbackBrowserCallback.h"

#include "tests/support/BroadcastServicesFixture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

namespace
{

using namespace Orvex::Native::Core::Security;
using Orvex::Native::Core::Security::Testing::ScopedServicesConfig;
using Orvex::Native::Core::Security::Testing::SignInTestConfig;
using Orvex::Native::Core::Security::Testing::SteppingClock;
namespace Network = Orvex::Platform::Network;

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// The browser's side: one connection to the listener, raw bytes out, everything the
// listener answers back until it closes.
class BrowserConnection
{
public:
    // Does not throw when the connection fails: the result is left in `connected`, which the
    // caller has to check.
    explicit BrowserConnection(std::uint16_t port)
    {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The test of fd comes first, so connect is not called without a socket.
        connected = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        // A listener that stopped answering fails the test instead of hanging it.
        const timeval limit{20, 0};
        // After 20 seconds without data recv returns -1, which ReadToEnd treats as the end of the
        // answer.
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    }
    ~BrowserConnection()
    {
        if (fd >= 0)
        {
            close(fd);
        }
    }
    // The destructor closes fd, so a copy would close the same descriptor a second time.
    BrowserConnection(const BrowserConnection&) = delete;
    BrowserConnection& operator=(const BrowserConnection&) = delete;

    // Loops because send may take fewer bytes than it was offered. False means the connection
    // failed before everything was handed over.
    bool Send(std::string_view bytes)
    {
        while (!bytes.empty())
        {
            // With MSG_NOSIGNAL, writing to a connection the listener has closed returns an error.
            // Without it the SIGPIPE would end the whole test process.
            const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0)
            {
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    std::string ReadToEnd()
    {
        std::string answer;
        char chunk[1024];
        while (true)
        {
            const ssize_t got = recv(fd, chunk, sizeof(chunk), 0);
            // Zero is an orderly close; a negative value is a reset or the receive timeout. All of
            // them return what has arrived so far, so a connection dropped without an answer gives
            // "".
            if (got <= 0)
            {
                return answer;
            }
            answer.append(chunk, static_cast<std::size_t>(got));
        }
    }

    bool connected = false;

private:
    int fd = -1;
};

class LoopbackCallback : public ::testing::Test
{
protected:
    // The listener comes first because the state is built from the port it was given. A failed
    // ASSERT here skips the test body, while TearDown still runs.
    void SetUp() override
    {
        std::wstring error;
        ASSERT_TRUE(ReserveBrowserCallbackListener(listener, port, error)) << Narrow(error);
        ASSERT_TRUE(CreateBrowserCallbackState(port, state, error)) << Narrow(error);
    }

    void TearDown() override { Network::CloseTcpSocket(listener); }

    // Carries the results of a wait back by value through the future, so the two threads never
    // write to a common object.
    struct Outcome
    {
        bool succeeded = false;
        BrowserCallback callback;
        std::wstring error;
    };

    // std::launch::async is needed: a deferred task would not start before get(), and the browser
    // side would find nobody answering. The returned future also blocks in its destructor until
    // the wait has ended, so a test that leaves early still does not close the listener under a
    // running wait.
    std::future<Outcome> StartWait(DesktopOAuthCancelCheck isCanceled = {})
    {
        return std::async(std::launch::async, [this, isCanceled] {
            Outcome outcome;
            outcome.succeeded = WaitForBrowserCallback(listener, DesktopOAuthFlow::BroadcastTwitch, state, port,
                                                       outcome.callback, outcome.error, isCanceled);
            return outcome;
        });
    }

    std::string Host() const { return "127.0.0.1:" + std::to_string(port); }

    // The query goes in as it is, so callers write their own escapes, broken ones included. An
    // empty host stands for the correct one, address and port.
    std::string Request(const std::string& query, const std::string& host = {}) const
    {
        return "GET /orvex/oauth/callback?" + query + " HTTP/1.1\r\nUser-Agent: test\r\nHost: " +
               (host.empty() ? Host() : host) + "\r\nAccept: */*\r\n\r\n";
    }

    std::string StateQuery() const { return "state=" + Narrow(state); }

    // Opens a new connection for the request and reads until the listener closes it. The result of
    // Send is not looked at, as a request cut short shows in the answer.
    std::string Exchange(const std::string& request) const
    {
        BrowserConnection browser(port);
        EXPECT_TRUE(browser.connected);
        browser.Send(request);
        return browser.ReadToEnd();
    }

    // The whole expected answer, byte for byte. The state in Location is the fixture's own, so a
    // request that came with a wrong state or none is still expected to be answered with the right
    // one.
    std::string Redirect(const char* result) const
    {
        return "HTTP/1.1 302 Found\r\nLocation: https://public.example.test/oauth/broadcast/twitch/callback"
               "?orvex_result=" +
               std::string(result) + "&state=" + Narrow(state) +
               "\r\nCache-Control: no-store\r\nReferrer-Policy: no-referrer\r\nConnection: close\r\n"
               "Content-Length: 0\r\n\r\n";
    }

    // A member, so it is in place before SetUp runs and lasts until after TearDown.
    ScopedServicesConfig config{SignInTestConfig()};
    Network::SocketHandle listener = Network::InvalidSocket;
    std::uint16_t port = 0;
    std::wstring state;
};

TEST_F(LoopbackCallback, ReservesAHighLoopbackPortAndAStateThatCarriesIt)
{
    EXPECT_GE(port, 49152);
    // From 49152 up to 65535 a port always has five digits, which keeps the length fixed: "m1." is
    // 3, the port 5 and the second dot 1, together the 9 compared below, leaving 43 characters.
    EXPECT_EQ(state.size(), 52u);
    EXPECT_EQ(state.substr(0, 9), L"m1." + std::to_wstring(port) + L".");
    std::wstring error;
    // The builder has to accept a state of this form; an empty URL is its sign of failure.
    EXPECT_FALSE(BuildDesktopOAuthAuthorizationUrl(DesktopOAuthFlow::BroadcastTwitch, state,
                                                   L"E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM", error)
                     .empty())
        << Narrow(error);
    // No wait is running here. The connection succeeds because the reserved socket is already
    // listening and the system completes the handshake by itself.
    BrowserConnection browser(port);
    EXPECT_TRUE(browser.connected);
}

TEST_F(LoopbackCallback, AnswersEveryBadRequestWithTheFailedRedirectAndKeepsWaiting)
{
    auto wait = StartWait();
    std::string otherState = StateQuery();
    // Swaps the last character for one that surely differs, so the length and the port part stay
    // right and just the comparison of the state can fail.
    otherState.back() = otherState.back() == 'A' ? 'B' : 'A';
    const std::string longCode(4097, 'c');
    struct Case
    {
        const char* what;
        std::string request;
    };
    // The 19 cases share one wait, so the table must stay below the 64 rejections that end it. In
    // "overlapping request line" the one space would have to serve both as the end of "GET " and
    // as the start of " HTTP/1.1", leaving no room for a target. The error of 257 characters is
    // refused like any bad request, whereas a short one with the right state ends the wait.
    const Case cases[] = {
        {"host by name", Request(StateQuery() + "&code=abc", "localhost:" + std::to_string(port))},
        {"host without port", Request(StateQuery() + "&code=abc", "127.0.0.1")},
        {"host with another port", Request(StateQuery() + "&code=abc", "127.0.0.1:" + std::to_string(port - 1))},
        {"no host", "GET /orvex/oauth/callback?" + StateQuery() + "&code=abc HTTP/1.1\r\nAccept: */*\r\n\r\n"},
        {"callback path without query", "GET /orvex/oauth/callback HTTP/1.1\r\nHost: " + Host() + "\r\n\r\n"},
        {"another path", "GET /orvex/oauth/other?" + StateQuery() + "&code=abc HTTP/1.1\r\nHost: " + Host() +
                             "\r\n\r\n"},
        {"path with a suffix", "GET /orvex/oauth/callback/?" + StateQuery() + "&code=abc HTTP/1.1\r\nHost: " +
                                   Host() + "\r\n\r\n"},
        {"another method", "POST /orvex/oauth/callback?" + StateQuery() + "&code=abc HTTP/1.1\r\nHost: " + Host() +
                               "\r\n\r\n"},
        {"another version", "GET /orvex/oauth/callback?" + StateQuery() + "&code=abc HTTP/1.0\r\nHost: " + Host() +
                                "\r\n\r\n"},
        {"overlapping request line", "GET HTTP/1.1\r\nHost: " + Host() + "\r\n\r\n"},
        {"state one character off", Request(otherState + "&code=abc")},
        {"no state", Request("code=abc")},
        {"code and error", Request(StateQuery() + "&code=abc&error=access_denied")},
        {"neither code nor error", Request(StateQuery())},
        {"code too long", Request(StateQuery() + "&code=" + longCode)},
        {"error too long", Request(StateQuery() + "&error=" + std::string(257, 'e'))},
        {"short escape", Request(StateQuery() + "&code=ab%4")},
        {"non-hexadecimal escape", Request(StateQuery() + "&code=ab%4g")},
        {"escaped zero byte", Request(StateQuery() + "&code=ab%00")},
    };
    for (const Case& c : cases)
    {
        // An answer to the next case also proves that the wait survived the one before.
        EXPECT_EQ(Exchange(c.request), Redirect("failed")) << c.what;
    }
    // The header name is matched in any case; "+" and escapes decode.
    EXPECT_EQ(Exchange("GET /orvex/oauth/callback?code=a+b%2Bc&" + StateQuery() + " HTTP/1.1\r\nHOST:\t" + Host() +
                       " \r\n\r\n"),
              Redirect("success"));
    const Outcome outcome = wait.get();
    EXPECT_TRUE(outcome.succeeded) << Narrow(outcome.error);
    // "a+b%2Bc" is decoded in one pass: the plus becomes a space, and the plus that comes out of
    // %2B stays a plus.
    EXPECT_EQ(outcome.callback.code, L"a b+c");
    EXPECT_EQ(outcome.callback.error, L"");
}

TEST_F(LoopbackCallback, EndsAtTheSixtyFourthRejectionButNotBefore)
{
    // Both rounds use the same listener but a wait of their own. The count has to begin again with
    // each wait, or the second round would end on its first request.
    for (int rejections : {63, 64})
    {
        auto wait = StartWait();
        for (int i = 0; i < rejections; ++i)
        {
            // The 64th request still gets its redirect; the wait ends after that.
            ASSERT_EQ(Exchange(Request(StateQuery() + "&code=abc", "localhost")), Redirect("failed")) << i;
        }
        if (rejections == 63)
        {
            // Dropped connections do not count.
            {
                // Connects and closes without sending a byte. Were it counted, it would be the
                // 64th rejection and the good request below would go unanswered.
                BrowserConnection silent(port);
                EXPECT_TRUE(silent.connected);
            }
            EXPECT_EQ(Exchange(Request(StateQuery() + "&code=abc")), Redirect("success"));
            EXPECT_TRUE(wait.get().succeeded);
        }
        else
        {
            const Outcome outcome = wait.get();
            EXPECT_FALSE(outcome.succeeded);
            EXPECT_EQ(outcome.error, L"Account sign-in could not verify the browser response. Try again.");
        }
    }
}

TEST_F(LoopbackCallback, DropsSilentAndOversizedRequestsWithoutAnAnswer)
{
    auto wait = StartWait();
    {
        BrowserConnection silent(port);
        EXPECT_TRUE(silent.connected);
    }
    {
        BrowserConnection flood(port);
        // The result is ignored because the listener may close while bytes are still on their way,
        // and then Send fails.
        flood.Send(std::string(40000, 'a'));
        EXPECT_EQ(flood.ReadToEnd(), "");
    }
    EXPECT_EQ(Exchange(Request(StateQuery() + "&code=xyz")), Redirect("success"));
    const Outcome outcome = wait.get();
    EXPECT_TRUE(outcome.succeeded);
    EXPECT_EQ(outcome.callback.code, L"xyz");
}

TEST_F(LoopbackCallback, GivesATricklingBrowserFiveSecondsInAll)
{
    // Every clock read is one second later, so the connection's five seconds run out
    // after a handful of reads, however the bytes are spread out.
    SteppingClock clock(1000);
    // Declared after the clock and therefore destroyed before it: should the test leave early, the
    // future waits for its thread while the stepping clock is still in place.
    auto wait = StartWait();
    {
        BrowserConnection trickle(port);
        const std::string request = Request(StateQuery() + "&code=slow");
        bool open = true;
        // Sends four bytes at a time with a real pause between them, so that they reach the
        // listener in many small reads. It stops once the listener has closed and Send fails.
        for (std::size_t i = 0; i < request.size() && open; i += 4)
        {
            open = trickle.Send(request.substr(i, 4));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // An answer here means the listener read the whole slow request and ended.
        ASSERT_EQ(trickle.ReadToEnd(), "");
    }
    // The new connection gets five seconds of its own; what the slow one used up is not charged to
    // it.
    EXPECT_EQ(Exchange(Request(StateQuery() + "&code=fast")), Redirect("success"));
    const Outcome outcome = wait.get();
    EXPECT_TRUE(outcome.succeeded);
    EXPECT_EQ(outcome.callback.code, L"fast");
}

TEST_F(LoopbackCallback, ADeclinedSignInIsCanceledAfterTheFailedRedirect)
{
    auto wait = StartWait();
    // Unlike the refused requests, an error with the right state ends the wait. The browser sees
    // the same failed redirect, and the caller learns that it was a cancellation.
    EXPECT_EQ(Exchange(Request(StateQuery() + "&error=access_denied")), Redirect("failed"));
    const Outcome outcome = wait.get();
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.error, L"Account sign-in was canceled.");
}

TEST_F(LoopbackCallback, StopsOnCancellationAndAtTheDeadline)
{
    // A check that throws counts as a request to cancel, and the exception does not come out of
    // the future.
    const DesktopOAuthCancelCheck checks[] = {
        [] { return true; },
        []() -> bool { throw std::runtime_error("check failed"); },
    };
    for (const auto& check : checks)
    {
        const Outcome outcome = StartWait(check).get();
        EXPECT_FALSE(outcome.succeeded);
        EXPECT_EQ(outcome.error, L"Account sign-in was canceled.");
    }
    {
        // 300 s per clock read: the third read is past 900 s.
        SteppingClock clock(300000);
        const Outcome outcome = StartWait([] { return false; }).get();
        EXPECT_FALSE(outcome.succeeded);
        EXPECT_EQ(outcome.error, L"Account sign-in timed out. Try again.");
    }
    Network::SocketHandle closed = Network::InvalidSocket;
    BrowserCallback callback;
    std::wstring error;
    // Called directly on the test thread, because a wait without a valid socket has to fail at
    // once.
    EXPECT_FALSE(WaitForBrowserCallback(closed, DesktopOAuthFlow::BroadcastTwitch, state, port, callback, error, {}));
    EXPECT_EQ(error, L"Account sign-in could not receive the browser response.");
}

TEST(LoopbackQuery, ReadsAndDecodesOneMember)
{
    struct Case
    {
        std::wstring query;
        bool ok;
        std::wstring value;
    };
    // False means that the member is there but cannot be decoded; a missing member is true with an
    // empty value. The first member with an equals sign and exactly this name wins, case included,
    // so "state&state=3" gives 3. Escaped bytes are read as UTF-8: %C3%A9 becomes one character
    // and %FF is refused. Escapes in other members are not examined, as the last case shows.
    const Case cases[] = {
        {L"state=a+b", true, L"a b"},
        {L"x=1&state=%2B%41%62", true, L"+Ab"},
        {L"state=%C3%A9", true, L"\u00e9"},
        {L"state=1&state=2", true, L"1"},
        {L"states=1&state=2", true, L"2"},
        {L"state&state=3", true, L"3"},
        {L"other=1", true, L""},
        {L"State=1", true, L""},
        {L"state=", true, L""},
        {L"state=%4", false, L""},
        {L"state=%", false, L""},
        {L"state=%zz", false, L""},
        {L"state=%00", false, L""},
        {L"state=\u00e9", false, L""},
        {L"state=%FF", false, L""},
        {L"state=ok&code=%", true, L"ok"},
    };
    for (const Case& c : cases)
    {
        // A value left over from before must be replaced in every case, on failure and for a
        // missing member too.
        std::wstring value = L"stale";
        EXPECT_EQ(ReadQueryValue(c.query, L"state", value), c.ok) << Narrow(c.query);
        EXPECT_EQ(value, c.value) << Narrow(c.query);
    }
}

} // namespace
