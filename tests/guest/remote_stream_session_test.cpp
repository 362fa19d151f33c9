/*
 * Checks the parts of a remote stream attempt first alone and then together. The message and
 * deadline tests call plain functions and objects with made-up input and times, so they need
 * neither a network nor waiting. The attempt tests run whole sessions with the engine library
 * against a signaling host that does not answer. They judge an attempt by the result it returns
 * and by the connection reports collected on the way, which have to stay empty.
 */
#include "runtime/guest/RemoteStreamSession.h"
#include "tests/guest/support/StubCodecCallbacks.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <vector>

namespace
{

using namespace Orvex::Native::Guest;
namespace Json = Orvex::Native::Core::Security;

using Orvex::Tests::Guest::EngineConnectionConfig;

// A text that does not parse is recorded as a failure but does not stop the test, which then goes
// on with whatever value the parser left.
Json::JsonValue Parse(std::string_view text)
{
    Json::JsonValue value;
    std::wstring error;
    EXPECT_TRUE(Json::ParseJson(text, value, error, 4096)) << text;
    return value;
}

TEST(RemoteStreamMessages, SignalingTextsAreExact)
{
    EXPECT_EQ(RemoteStreamPlayRequest("r0a\"b"), R"({"request":"play","streamID":"r0a\"b"})");
    // The texts are compared as strings, so the order of the members counts: streamID, UUID,
    // session, then the given members. An empty UUID or session is left out altogether, and the
    // last argument is inserted as finished JSON text without being quoted.
    EXPECT_EQ(RemoteStreamEnvelope("rA", "", "", R"("audio":true,"video":false)"),
              R"({"streamID":"rA","audio":true,"video":false})");
    EXPECT_EQ(RemoteStreamEnvelope("rA", "u-1", "", R"("x":1)"), R"({"streamID":"rA","UUID":"u-1","x":1})");
    EXPECT_EQ(RemoteStreamEnvelope("rA", "u-1", "s9", R"("x":1)"),
              R"({"streamID":"rA","UUID":"u-1","session":"s9","x":1})");
}

TEST(RemoteStreamMessages, PingValuesAreAnsweredInKind)
{
    const struct
    {
        const char* ping;
        const char* pong;
        bool failed;
    } cases[] = {
        {"12", "12", false},
        {"-3", "-3", false},
        {"1.5", "1.5", false},
        {"0.1", "0.10000000000000001", false},
        {"1e300", "1.0000000000000001e+300", false},
        {R"("abc")", R"("abc")", false},
        {R"("a\"b")", R"("a\"b")", false},
        {"true", "", false},
        {"null", "", false},
        {"[1]", "", false},
    };
    for (const auto& c : cases)
    {
        // Starts as true so that the rows also prove that the function clears it.
        bool failed = true;
        EXPECT_EQ(RemoteStreamPongValue(Parse(c.ping), failed), c.pong) << c.ping;
        EXPECT_EQ(failed, c.failed) << c.ping;
    }
    // A string of 128 bytes is echoed; one of 129 is not answered.
    bool failed = false;
    // The limit counts the string without its quotes: 128 characters come back as a text of 130.
    EXPECT_EQ(RemoteStreamPongValue(Json::JsonValue(std::string(128, 'p')), failed), '"' + std::string(128, 'p') + '"');
    EXPECT_EQ(RemoteStreamPongValue(Json::JsonValue(std::string(129, 'p')), failed), "");
    // Infinity has no JSON form and is reported as a failure. The rows for true, null and [1] also
    // give an empty text but leave the flag false, so the empty text alone does not mean failure.
    EXPECT_EQ(RemoteStreamPongValue(Json::JsonValue(std::numeric_limits<double>::infinity()), failed), "");
    EXPECT_TRUE(failed);
}

TEST(RemoteStreamDeadlines, PlayRequestsRepeatEveryThreeSecondsUntilTheOffer)
{
    using namespace std::chrono_literals;
    // An invented start time; the steps add their offsets to it, so twenty seconds pass without
    // waiting.
    const auto t0 = RemoteStreamAttemptDeadlines::Clock::time_point{} + 100s;
    RemoteStreamAttemptDeadlines deadlines(t0);
    const struct
    {
        std::chrono::milliseconds at;
        bool offerApplied;
        bool due;
    } steps[] = {
        {0ms, false, true},       {1ms, false, false},     {2999ms, false, false}, {3000ms, false, true},
        {3100ms, false, false},   {6000ms, false, true},   {9000ms, true, false},  {20000ms, true, false},
    };
    for (const auto& step : steps)
    {
        // The steps share one object and have to stay in order, because a request that was due
        // moves the next one. After 3000 ms was due, 3100 ms is not and 6000 ms is. At 9000 ms
        // another three seconds have passed, but the applied offer ends the repeats.
        EXPECT_EQ(deadlines.PlayRequestDue(t0 + step.at, step.offerApplied), step.due) << step.at.count();
    }
}

TEST(RemoteStreamDeadlines, EightSecondsDisconnectedEndTheAttemptAndAReconnectStartsAgain)
{
    using namespace std::chrono_literals;
    const auto t0 = RemoteStreamAttemptDeadlines::Clock::time_point{} + 100s;
    RemoteStreamAttemptDeadlines deadlines(t0);
    const struct
    {
        std::chrono::milliseconds at;
        bool disconnected;
        bool tooLong;
    } steps[] = {
        {0ms, false, false},    {500ms, true, false},  {8399ms, true, false}, // 7.9 s disconnected
        {8400ms, false, false}, {9000ms, true, false}, {16999ms, true, false}, {17000ms, true, true},
    };
    for (const auto& step : steps)
    {
        // The time counts from the first disconnected step, and a connected one clears it. From
        // 500 to 8399 ms are 7899 ms, still below the limit. The reconnect at 8400 ms makes 9000
        // ms the new start, so 16999 ms is 7999 ms in and 17000 ms reaches the eight seconds.
        EXPECT_EQ(deadlines.DisconnectedTooLong(t0 + step.at, step.disconnected), step.tooLong) << step.at.count();
    }
}

// A services file whose signaling host answers nothing (port 9 on loopback).
class RemoteStreamAttempt : public ::testing::Test
{
protected:
    void SetUp() override
    {
        file_ = std::filesystem::temp_directory_path() / ("orvex-remote-stream-" + std::to_string(::getpid()) + ".json");
        std::ofstream(file_) << R"({"signalingHost":"127.0.0.1:9"})";
        environment_.Set("ORVEX_GUEST_SERVICES", file_.string());
    }
    void TearDown() override { std::filesystem::remove(file_); }

    GuestResult Run(RemoteStreamSession& session, const std::wstring& sourceId, bool stopFirst,
                    std::vector<std::pair<bool, int>>& routes)
    {
        // The flag is set before the run and not changed afterwards, so an attempt that is not
        // stopped from the start has to end by itself.
        auto flag = std::make_shared<std::atomic<bool>>(stopFirst);
        return session.Run(sourceId, L"rabcdef0123", true, true, 1920, 1080, 30,
                           Orvex::Native::Core::Threading::StopToken(flag),
                           [&](bool connected, OrvexGuestWebRtcIceRoute route) { routes.emplace_back(connected, route); });
    }

    std::filesystem::path file_;
    Orvex::Tests::ScopedEnvironment environment_;
};

TEST_F(RemoteStreamAttempt, EngineFailureIsReturnedUnchanged)
{
    RemoteStreamConnectionConfig config = EngineConnectionConfig();
    // A folder without the engine library makes the attempt fail before signaling plays a part.
    config.payloadRoot = std::filesystem::temp_directory_path() / "orvex-no-engine-here";
    RemoteStreamSession session(config);
    std::vector<std::pair<bool, int>> routes;
    const GuestResult result = Run(session, L"source-1", false, routes);
    EXPECT_EQ(result.code, GuestErrorCode::MediaUnavailable);
    EXPECT_EQ(result.message, L"Media connection could not be started.");
    // An interrupted connection gives the same error code, so the message key is what tells the
    // two failures apart.
    EXPECT_NE(result.messageKey, L"native.ce32813a3b0a82d2");
    EXPECT_TRUE(routes.empty());
}

TEST_F(RemoteStreamAttempt, FaultsEndWithTheInterruptedTextAndStopsWithSuccess)
{
    // One session serves the three runs, so each also shows that the one before left it usable.
    RemoteStreamSession session(EngineConnectionConfig());
    std::vector<std::pair<bool, int>> routes;

    // A stop before the attempt began: success, nothing reported.
    EXPECT_TRUE(Run(session, L"source-1", true, routes).Succeeded());
    EXPECT_TRUE(routes.empty());

    // A source id of 128 UTF-16 units does not fit the session label.
    GuestResult tooLong = Run(session, std::wstring(128, L's'), false, routes);
    EXPECT_EQ(tooLong.code, GuestErrorCode::MediaUnavailable);
    EXPECT_EQ(tooLong.messageKey, L"native.ce32813a3b0a82d2");
    EXPECT_EQ(tooLong.message, L"Remote connection was interrupted. Reconnect this source.");

    // 127 units fit; the unreachable signaling service then ends the attempt.
    GuestResult unreachable = Run(session, std::wstring(127, L's'), false, routes);
    EXPECT_EQ(unreachable.messageKey, L"native.ce32813a3b0a82d2");
    EXPECT_TRUE(routes.empty());
}

} // namespace
