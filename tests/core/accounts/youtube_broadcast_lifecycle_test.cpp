/*
 * Checks how the YouTube client brings a broadcast to live, ends it and deletes what is no longer
 * used. A test scripts the answers to the state, stream and transition requests, runs one client
 * call and compares the result, the message, the requests sent and often the time that passed.
 * Time comes from a clock that the client's pauses move forward, so waits of more than a minute
 * finish at once and can be compared to the millisecond. Table tests call SetUp and TearDown
 * around their cases, which clears the routes and the recorded requests but leaves the clock where
 * it was.
 */
#include "runtime/core/accounts/YouTubeOAuthClient.h"

#include "tests/support/ScopedEnvironment.h"
#include "youtube_api_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Core::Security;
using namespace Orvex::Native::Core::Security::Testing;

// Holds the full query up to the id, so a request that asks for other parts matches no rule and
// gets the 418. Tests append the id to form the expected call.
constexpr const char* kState = "/liveBroadcasts?part=id,snippet,status,contentDetails,monetizationDetails&id=";
constexpr const char* kStream = "/liveStreams?part=id,status&id=";
// Stops at the question mark, so one rule answers the transitions to testing, live and complete
// alike.
constexpr const char* kTransition = "/liveBroadcasts/transition?";
constexpr std::wstring_view kNeverReceived =
    L"YouTube did not begin receiving this stream. Check the connection and try again.";
constexpr std::wstring_view kNotConfirmed =
    L"YouTube received the stream but did not confirm that the broadcast is live. Try again.";
constexpr std::wstring_view kEnded =
    L"This YouTube broadcast has ended. Select or create another broadcast before starting.";

// The health is fixed at "good"; a test that needs another value writes its own JSON.
std::string StreamAnswer(const std::string& status)
{
    return R"({"items":[{"id":"s1","status":{"streamStatus":")" + status + R"(","healthStatus":{"status":"good"}}}]})";
}

// Turns resources into successive answers of one state route. The last one repeats, so a script
// should end with the state that is meant to last.
std::vector<TestNetwork::CannedResponse> States(const std::vector<std::string>& resources)
{
    std::vector<TestNetwork::CannedResponse> answers;
    for (const std::string& resource : resources)
    {
        answers.push_back(YouTubeApiSuite::Json(200, Listed(resource)));
    }
    return answers;
}

// The same for the stream route, from bare status words.
std::vector<TestNetwork::CannedResponse> Streams(const std::vector<std::string>& statuses)
{
    std::vector<TestNetwork::CannedResponse> answers;
    for (const std::string& status : statuses)
    {
        answers.push_back(YouTubeApiSuite::Json(200, StreamAnswer(status)));
    }
    return answers;
}

class YouTubeLifecycleTest : public YouTubeApiSuite
{
protected:
    // Every pause passes on this clock at once; it only moves while activation waits.
    SteppingClock clock_{0};

    // Ends a run that would otherwise poll for ever, so a fault fails instead of hanging.
    DesktopOAuthCancelCheck SafetyStop()
    {
        // The start is taken when the check is made, because the clock runs on from case to case
        // in the table tests. The limit of 600000 ms is far above the longest wait expected here,
        // 70 s plus 75 s, so it does not disturb a correct run.
        const std::int64_t start = clock_.SteadyMilliseconds();
        return [this, start] { return clock_.SteadyMilliseconds() - start > 600000; };
    }

    std::vector<std::string> Transitions() const
    {
        std::vector<std::string> statuses;
        for (const std::string& call : Calls())
        {
            if (call.starts_with(std::string("POST ") + kTransition))
            {
                // Keeps the order of the requests, so comparing the list also checks that testing
                // comes before live.
                statuses.push_back(QueryMember(call, "broadcastStatus"));
            }
        }
        return statuses;
    }

    bool Activate(YouTubeBroadcastSummary& broadcast, std::wstring& error)
    {
        // The ids carry spaces and a tab on purpose. The tests that compare the calls expect plain
        // "b1" and "s1", which proves the trimming.
        return Client().ActivateBroadcast(L"tok-1", L" b1 ", L"\ts1", broadcast, error, SafetyStop());
    }
};

TEST_F(YouTubeLifecycleTest, ABroadcastAlreadyLiveActivatesWithOneStateRequest)
{
    // There is no rule for streams or transitions: a broadcast that is already live must need
    // neither.
    On("GET", kState, States({BroadcastResource("b1", "live")}));
    YouTubeBroadcastSummary broadcast;
    // A message left from an earlier call has to be cleared on success.
    std::wstring error = L"stale";
    ASSERT_TRUE(Activate(broadcast, error));
    EXPECT_EQ(error, L"");
    EXPECT_EQ(broadcast.broadcastId, L"b1");
    EXPECT_EQ(broadcast.lifeCycleStatus, L"live");
    EXPECT_EQ(Calls(), std::vector<std::string>{std::string("GET ") + kState + "b1"});
    EXPECT_EQ(Requests()[0].Values("Authorization"), std::vector<std::string>{"Bearer tok-1"});
}

TEST_F(YouTubeLifecycleTest, ActivationRequestsTheTransitionsThePlatformNeeds)
{
    // `states` are wrapped into lists, while `transitionAnswers` are sent as bare resources, as
    // the two requests return them. `transitions` is the expected order of requested states and
    // `stateReads` the expected number of state requests.
    struct Case
    {
        const char* name;
        std::vector<std::string> states;
        std::vector<std::string> streams;
        std::vector<std::string> transitionAnswers;
        std::vector<std::string> transitions;
        std::size_t stateReads;
    };
    // In the first case the state "ready" and an active stream lead to the request for testing;
    // the second read says "testing" and leads to the request for live; the third says "live" and
    // ends it. In the second case another "ready" follows the request for testing, and testing
    // must not be asked for again. Without a monitor stream an answer of "live" to the transition
    // is enough, hence a single read. When the stream is "inactive", then "ready", then "active",
    // live is requested in the third round and seen in the fourth.
    const std::vector<Case> cases{
        {"monitor stream: testing first, live once the platform reports testing",
         {BroadcastResource("b1", "ready", false, true), BroadcastResource("b1", "testing", false, true),
          BroadcastResource("b1", "live", false, true)},
         {"active"},
         {BroadcastResource("b1", "testStarting", false, true), BroadcastResource("b1", "liveStarting", false, true)},
         {"testing", "live"},
         3},
        {"monitor stream: testing asked once while the platform is slow to move",
         {BroadcastResource("b1", "ready", false, true), BroadcastResource("b1", "ready", false, true),
          BroadcastResource("b1", "testing", false, true), BroadcastResource("b1", "live", false, true)},
         {"active"},
         {BroadcastResource("b1", "ready", false, true), BroadcastResource("b1", "liveStarting", false, true)},
         {"testing", "live"},
         4},
        {"monitor stream while testing starts: only live",
         {BroadcastResource("b1", "testStarting", false, true), BroadcastResource("b1", "testing", false, true),
          BroadcastResource("b1", "live", false, true)},
         {"active"},
         {BroadcastResource("b1", "liveStarting", false, true)},
         {"live"},
         3},
        {"no monitor stream: live directly, its answer is the result",
         {BroadcastResource("b1", "ready")},
         {"active"},
         {BroadcastResource("b1", "live")},
         {"live"},
         1},
        {"the platform starts it by itself: no transition",
         {BroadcastResource("b1", "ready", true), BroadcastResource("b1", "liveStarting", true),
          BroadcastResource("b1", "live", true)},
         {"active"},
         {},
         {},
         3},
        {"the stream arrives later",
         {BroadcastResource("b1", "ready"), BroadcastResource("b1", "ready"), BroadcastResource("b1", "ready"),
          BroadcastResource("b1", "live")},
         {"inactive", "ready", "active"},
         {BroadcastResource("b1", "liveStarting")},
         {"live"},
         4},
        {"live already requested: waits without asking again",
         {BroadcastResource("b1", "ready"), BroadcastResource("b1", "ready"), BroadcastResource("b1", "live")},
         {"active"},
         {BroadcastResource("b1", "ready")},
         {"live"},
         3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The framework has already called SetUp once; this call gives the case its own server,
        // with no routes or requests from the case before.
        SetUp();
        On("GET", kState, States(c.states));
        On("GET", kStream, Streams(c.streams));
        std::vector<TestNetwork::CannedResponse> transitionAnswers;
        for (const std::string& resource : c.transitionAnswers)
        {
            transitionAnswers.push_back(Json(200, resource));
        }
        // For the broadcast that starts by itself the list is empty, so an unwanted transition
        // would be answered with the 418.
        On("POST", kTransition, transitionAnswers);
        YouTubeBroadcastSummary broadcast;
        std::wstring error;
        EXPECT_TRUE(Activate(broadcast, error)) << Narrow(error);
        EXPECT_EQ(broadcast.lifeCycleStatus, L"live");
        EXPECT_EQ(Transitions(), c.transitions);
        // Shows whether the client waited for the right number of rounds and did not read the
        // state again once an answer had settled it.
        EXPECT_EQ(CountOf("GET", kState), c.stateReads);
        // Safe to repeat: the framework calls TearDown again after the last case and finds nothing
        // left to release.
        TearDown();
    }
}

TEST_F(YouTubeLifecycleTest, ARedundantTransitionReadsTheStateAndGoesOn)
{
    On("GET", kState, States({BroadcastResource("b1", "ready"), BroadcastResource("b1", "live")}));
    On("GET", kStream, Streams({"active"}));
    // The reason is in capitals here and in mixed case in the completion test, and both must be
    // recognized. A redundant transition means that the platform is already on its way, so it is
    // not a failure.
    On("POST", kTransition,
       {Json(403, R"({"error":{"code":403,"message":"Redundant","errors":[{"reason":"REDUNDANTTRANSITION"}]}})")});
    YouTubeBroadcastSummary broadcast;
    std::wstring error;
    ASSERT_TRUE(Activate(broadcast, error)) << Narrow(error);
    // The transition asks for fewer parts than the state read: monetizationDetails is left out.
    const std::string transition = std::string("POST ") + kTransition +
                                   "broadcastStatus=live&part=id,snippet,status,contentDetails&id=b1";
    EXPECT_EQ(Calls(), (std::vector<std::string>{std::string("GET ") + kState + "b1",
                                                 std::string("GET ") + kStream + "s1", transition,
                                                 std::string("GET ") + kState + "b1"}));
    EXPECT_EQ(clock_.SteadyMilliseconds(), 0) << "no pause: the state read after the rejection is the result";
}

TEST_F(YouTubeLifecycleTest, ActivationFailures)
{
    // Here the answers are complete responses, so that a case can also script error codes and
    // unreadable bodies.
    struct Case
    {
        const char* name;
        std::vector<TestNetwork::CannedResponse> states;
        std::vector<TestNetwork::CannedResponse> streams;
        std::vector<TestNetwork::CannedResponse> transitions;
        std::wstring_view message;
    };
    // A message in the platform's error answer is shown as it is; without one the client falls
    // back on a text of its own for that step. An empty list means that the broadcast or stream is
    // gone, while an item without a status is unreadable. An ended state counts as well when it
    // comes in the answer to the transition. Where a list is empty, a request would be answered
    // with the 418 and its message, so a step taken too many shows up as a wrong text.
    const std::vector<Case> cases{
        {"complete", States({BroadcastResource("b1", "complete")}), {}, {}, kEnded},
        {"revoked", States({BroadcastResource("b1", "revoked")}), {}, {}, kEnded},
        {"ended by the transition", States({BroadcastResource("b1", "ready")}), Streams({"active"}),
         {Json(200, BroadcastResource("b1", "revoked"))}, kEnded},
        {"stream error", States({BroadcastResource("b1", "ready")}), Streams({"error"}), {},
         L"YouTube is not receiving a usable stream. Review the output settings and try again."},
        {"state rejected", {Json(500, R"({"error":{"message":"Quota exceeded."}})")}, {}, {}, L"Quota exceeded."},
        {"state rejected without a message", {Json(503, "")}, {}, {},
         L"YouTube broadcast status could not be checked. Try again."},
        {"broadcast gone", {Json(200, R"({"items":[]})")}, {}, {},
         L"The selected YouTube broadcast is no longer available. Refresh the list and choose again."},
        {"stream rejected", States({BroadcastResource("b1", "ready")}), {Json(500, "")}, {},
         L"YouTube stream status could not be checked. Try again."},
        {"stream unreadable", States({BroadcastResource("b1", "ready")}), {Json(200, "[1]")}, {},
         L"YouTube returned an unreadable stream status."},
        {"stream gone", States({BroadcastResource("b1", "ready")}), {Json(200, R"({"items":[]})")}, {},
         L"The YouTube stream is no longer available. Reconnect the account and try again."},
        {"stream without status", States({BroadcastResource("b1", "ready")}), {Json(200, R"({"items":[{"id":"s1"}]})")},
         {}, L"YouTube returned an unreadable stream status."},
        {"live refused with a message", States({BroadcastResource("b1", "ready")}), Streams({"active"}),
         {Json(403, R"({"error":{"message":"Stream is inactive.","errors":[{"reason":"errorStreamInactive"}]}})")},
         L"Stream is inactive."},
        {"live refused without one", States({BroadcastResource("b1", "ready")}), Streams({"active"}),
         {Json(400, "")}, L"YouTube could not make this broadcast live. Wait a moment and try again."},
        {"transition answer unreadable", States({BroadcastResource("b1", "ready")}), Streams({"active"}),
         {Json(200, R"({"snippet":{}})")}, L"YouTube returned an unreadable broadcast response."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        On("GET", kState, c.states);
        On("GET", kStream, c.streams);
        On("POST", kTransition, c.transitions);
        YouTubeBroadcastSummary broadcast;
        std::wstring error;
        EXPECT_FALSE(Activate(broadcast, error));
        EXPECT_EQ(error, c.message);
        TearDown();
    }
}

TEST_F(YouTubeLifecycleTest, AStreamNeverReceivedTimesOutAfterSeventyFiveSeconds)
{
    On("GET", kState, States({BroadcastResource("b1", "ready")}));
    On("GET", kStream, Streams({"inactive"}));
    YouTubeBroadcastSummary broadcast;
    std::wstring error;
    EXPECT_FALSE(Activate(broadcast, error));
    EXPECT_EQ(error, kNeverReceived);
    // The rounds run at 0, 1, up to 74 seconds. At 75 seconds the deadline is reached before
    // another round begins, which gives the 75 reads below.
    EXPECT_EQ(clock_.SteadyMilliseconds(), 75000);
    // One round a second, two requests a round.
    EXPECT_EQ(CountOf("GET", kState), 75u);
    EXPECT_EQ(CountOf("GET", kStream), 75u);
    // The caller still gets the last state that was read, although the call failed.
    EXPECT_EQ(broadcast.lifeCycleStatus, L"ready");
}

TEST_F(YouTubeLifecycleTest, TheFirstSightOfTheStreamOrOfGoingLiveMovesTheDeadlineOnce)
{
    // Covers the two signs of progress separately. Either one sets the deadline to 75 seconds
    // after it is first seen. The sign stays visible in all later rounds, so if it moved the
    // deadline each time, the wait would run on into the safety stop.
    struct Case
    {
        const char* name;
        // From this time on the stream is active, or the broadcast says "liveStarting".
        std::int64_t fromMs;
        bool streamActive;
    };
    for (const Case& c : std::vector<Case>{{"stream active at 70 s", 70000, true},
                                           {"live starting at 30 s", 30000, false}})
    {
        SCOPED_TRACE(c.name);
        SetUp();
        // The clock is not set back between cases: the second one starts where the first stopped,
        // at 145 seconds. Times are therefore taken relative to this start.
        const std::int64_t started = clock_.SteadyMilliseconds();
        const std::int64_t from = started + c.fromMs;
        const bool streamActive = c.streamActive;
        // The answer depends on the time at which the request arrives, so the change comes at a
        // known moment, however many requests were made before.
        OnWith("GET", kState,
               [this, from, streamActive](const TestNetwork::RecordedRequest&)
               {
                   const bool late = clock_.SteadyMilliseconds() >= from;
                   // Auto start on: activation only watches.
                   return Json(200, Listed(BroadcastResource("b1", late && !streamActive ? "liveStarting" : "ready",
                                                             true)));
               });
        OnWith("GET", kStream,
               [this, from, streamActive](const TestNetwork::RecordedRequest&)
               { return Json(200, StreamAnswer(streamActive && clock_.SteadyMilliseconds() >= from ? "active"
                                                                                                    : "inactive")); });
        YouTubeBroadcastSummary broadcast;
        std::wstring error;
        EXPECT_FALSE(Activate(broadcast, error));
        // Once the stream or the start was seen, the message no longer says that nothing was
        // received.
        EXPECT_EQ(error, kNotConfirmed);
        // 70 s plus 75 s gives 145 s in the first case, 30 s plus 75 s gives 105 s in the second.
        EXPECT_EQ(clock_.SteadyMilliseconds() - started, c.fromMs + 75000);
        TearDown();
    }
}

TEST_F(YouTubeLifecycleTest, CancellingWhileWaitingStopsWithinOneSlice)
{
    On("GET", kState, States({BroadcastResource("b1", "ready")}));
    On("GET", kStream, Streams({"inactive"}));
    // Lies in the middle of the pause after the third round. Rounds run at 0, 1000 and 2000 ms,
    // hence the three state reads. A check made only between rounds would not notice the
    // cancellation before 3000 ms.
    const std::int64_t cancelAt = 2350;
    YouTubeBroadcastSummary broadcast;
    std::wstring error;
    // Calls the client directly because Activate would pass its own safety stop in place of this
    // check.
    EXPECT_FALSE(Client().ActivateBroadcast(L"tok-1", L"b1", L"s1", broadcast, error,
                                            [this] { return clock_.SteadyMilliseconds() >= cancelAt; }));
    EXPECT_EQ(error, L"Broadcast startup was canceled.");
    EXPECT_GE(clock_.SteadyMilliseconds(), cancelAt);
    // The pause is cut into slices of at most 100 ms with a check between them, so the end lies
    // between 2350 and 2450 ms.
    EXPECT_LE(clock_.SteadyMilliseconds(), cancelAt + 100);
    EXPECT_EQ(CountOf("GET", kState), 3u);
}

// The switch is read once per process, so the lines are looked for in a child process
// that starts with the variable set.
TEST_F(YouTubeLifecycleTest, DiagnosticsWriteTheStatesActivationReads)
{
    // In this style the child starts the test program anew and runs this test from the beginning.
    // It therefore sets the variable and starts its own server before the client is used for the
    // first time. A plain fork would instead inherit whatever this process had already read.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Orvex::Tests::ScopedEnvironment environment;
    environment.Set("ORVEX_BROADCAST_DIAGNOSTICS", "1");
    On("GET", kState, States({BroadcastResource("b1", "ready", true), BroadcastResource("b1", "live", true)}));
    // Written out here because StreamAnswer always reports good health, and the expected line has
    // to show another value.
    On("GET", kStream, {Json(200, R"({"items":[{"id":"s1","status":{"streamStatus":"active",)"
                                  R"("healthStatus":{"status":"bad"}}}]})")});
    // The child's exit code carries the result of the activation, and the pattern is matched
    // against its standard error. Automatic start is on, so the run is a state read, a stream read
    // and a second state read, without a transition. The groups between the expected lines allow
    // for other output.
    EXPECT_EXIT(
        {
            YouTubeBroadcastSummary broadcast;
            std::wstring error;
            std::exit(Activate(broadcast, error) ? 0 : 1);
        },
        testing::ExitedWithCode(0),
        "\\[broadcast-state\\] lifecycle=ready auto_start=1\n"
        "(.*\n)*"
        "\\[broadcast-state\\] stream=active health=bad\n"
        "(.*\n)*"
        "\\[broadcast-state\\] lifecycle=live auto_start=1\n");
}

TEST_F(YouTubeLifecycleTest, IncompleteActivationInputsSendNothing)
{
    // An id of nothing but spaces and tabs counts as missing, just like an empty one.
    const std::vector<std::tuple<std::wstring, std::wstring, std::wstring, std::wstring_view>> cases{
        {L"", L"b1", L"s1", L"YouTube account needs to be reconnected."},
        {L"tok-1", L" \t", L"s1", L"YouTube broadcast preparation is incomplete. Try starting again."},
        {L"tok-1", L"b1", L"", L"YouTube broadcast preparation is incomplete. Try starting again."},
    };
    for (const auto& [token, broadcastId, streamId, message] : cases)
    {
        YouTubeBroadcastSummary broadcast;
        // The old contents have to be cleared even if the call fails before it sends a request.
        broadcast.broadcastId = L"old";
        std::wstring error;
        EXPECT_FALSE(Client().ActivateBroadcast(token, broadcastId, streamId, broadcast, error, {}));
        EXPECT_EQ(error, message);
        EXPECT_EQ(broadcast.broadcastId, L"");
    }
    // No SetUp is called between the cases, so this covers all three calls.
    EXPECT_TRUE(Requests().empty());
}

TEST_F(YouTubeLifecycleTest, CompletionByState)
{
    struct Case
    {
        const char* name;
        std::string state;
        bool autoStop;
        bool succeeds;
        std::wstring_view message;
        std::vector<std::string> transitions;
    };
    // With automatic ending off the client does not end a live broadcast itself; it fails with
    // this text and leaves the end to the user.
    const std::wstring_view manual = L"The stream has stopped. Automatic ending is disabled for this broadcast; let "
                                     L"its final video play, then end it in YouTube Studio.";
    // The state is compared without regard to case and is looked at before the automatic ending:
    // "ready" fails although the ending is on. With automatic ending a live, starting or testing
    // broadcast counts as success right away, since the platform will end it.
    const std::vector<Case> cases{
        {"already complete", "complete", false, true, L"", {}},
        {"COMPLETE in capitals", "COMPLETE", false, true, L"", {}},
        {"ready", "ready", true, false, L"The YouTube broadcast is no longer live.", {}},
        {"revoked", "revoked", false, false, L"The YouTube broadcast is no longer live.", {}},
        {"live with automatic ending", "live", true, true, L"", {}},
        {"Testing with automatic ending", "Testing", true, true, L"", {}},
        {"live starting with automatic ending", "liveStarting", true, true, L"", {}},
        {"live without automatic ending", "live", false, false, manual, {}},
        {"live starting without automatic ending", "liveStarting", false, false, manual, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        On("GET", kState, States({BroadcastResource("b1", c.state, false, false, c.autoStop)}));
        std::wstring error = L"stale";
        EXPECT_EQ(Client().CompleteBroadcast(L"tok-1", L" b1", error), c.succeeds);
        EXPECT_EQ(error, c.message);
        // One state read and nothing more: none of these cases may send a transition or wait for a
        // confirmation.
        EXPECT_EQ(Calls(), std::vector<std::string>{std::string("GET ") + kState + "b1"});
        TearDown();
    }
}

TEST_F(YouTubeLifecycleTest, ATestingBroadcastIsEndedAndConfirmedWithinFifteenSeconds)
{
    // The first read finds "testing", and complete is requested. The reads after one and two
    // seconds give "testing" and "complete", so there are three reads in 2000 ms. The answer to
    // the transition still says "testing", which must not be taken for a refusal.
    On("GET", kState, States({BroadcastResource("b1", "testing"), BroadcastResource("b1", "testing"),
                              BroadcastResource("b1", "complete")}));
    On("POST", kTransition, {Json(200, BroadcastResource("b1", "testing"))});
    std::wstring error;
    ASSERT_TRUE(Client().CompleteBroadcast(L"tok-1", L"b1", error)) << Narrow(error);
    EXPECT_EQ(Transitions(), std::vector<std::string>{"complete"});
    EXPECT_EQ(CountOf("GET", kState), 3u);
    EXPECT_EQ(clock_.SteadyMilliseconds(), 2000);

    // Removes the routes and the recorded requests of the first half, so the count below starts
    // from zero. The clock stays at 2000 ms, which is why this half counts reads and does not
    // compare the time.
    SetUp();
    On("GET", kState, States({BroadcastResource("b1", "testing")}));
    On("POST", kTransition, {Json(200, BroadcastResource("b1", "testing"))});
    EXPECT_FALSE(Client().CompleteBroadcast(L"tok-1", L"b1", error));
    EXPECT_EQ(error, L"YouTube has not confirmed that the broadcast ended. Check its status in YouTube Studio.");
    // The first read, then one a second for 15 s.
    EXPECT_EQ(CountOf("GET", kState), 16u);
}

TEST_F(YouTubeLifecycleTest, CompletionFailures)
{
    // The text at the end also decides the expected result: an empty one means that the call has
    // to succeed. That is the case for the redundant transition, where the state read afterwards
    // says "complete". A state answer that is broken JSON gives the same message as a broadcast
    // that is gone.
    const std::vector<std::tuple<const char*, std::vector<TestNetwork::CannedResponse>,
                                 std::vector<TestNetwork::CannedResponse>, std::wstring_view>>
        cases{
            {"complete refused with a message", States({BroadcastResource("b1", "testing")}),
             {Json(400, R"({"error":{"message":"Invalid transition.","errors":[{"reason":"invalidTransition"}]}})")},
             L"Invalid transition."},
            {"complete refused without one", States({BroadcastResource("b1", "testing")}), {Json(409, "")},
             L"YouTube could not finish this broadcast. Try stopping it from YouTube Studio."},
            {"complete already done", States({BroadcastResource("b1", "testing"), BroadcastResource("b1", "complete")}),
             {Json(403, R"({"error":{"errors":[{"reason":"redundantTransition"}]}})")}, L""},
            {"state unreadable", {Json(200, "{")}, {},
             L"The selected YouTube broadcast is no longer available. Refresh the list and choose again."},
        };
    for (const auto& [name, states, transitions, message] : cases)
    {
        SCOPED_TRACE(name);
        SetUp();
        On("GET", kState, states);
        On("POST", kTransition, transitions);
        // Must be replaced by the new message, or be emptied when the call succeeds.
        std::wstring error = L"stale";
        EXPECT_EQ(Client().CompleteBroadcast(L"tok-1", L"b1", error), message.empty());
        EXPECT_EQ(error, message);
        TearDown();
    }

    // The last case has taken the server down, and Requests below needs one.
    SetUp();
    std::wstring error;
    EXPECT_FALSE(Client().CompleteBroadcast(L"", L"b1", error));
    EXPECT_EQ(error, L"YouTube account needs to be reconnected.");
    EXPECT_FALSE(Client().CompleteBroadcast(L"tok-1", L"  ", error));
    EXPECT_EQ(error, L"Select a YouTube broadcast.");
    EXPECT_TRUE(Requests().empty());
}

TEST_F(YouTubeLifecycleTest, DeletingBroadcastsAndStreams)
{
    using Delete = bool (YouTubeOAuthClient::*)(std::wstring, const std::wstring&, std::wstring&) const;
    // The member pointer lets one loop test both deletions, which share the same signature.
    struct Case
    {
        const char* name;
        Delete operation;
        const char* path;
        unsigned status;
        std::string body;
        bool succeeds;
        std::wstring_view message;
    };
    const std::wstring_view broadcastFallback =
        L"The unused YouTube broadcast could not be removed. Remove it from YouTube Studio.";
    const std::wstring_view streamFallback = L"Unused YouTube stream settings could not be removed.";
    // A 404 is a failure like other refusals, even though nothing is left to delete. Both 204
    // without a body and 200 with one are successes. The body "oops" is not JSON, so the client's
    // own text for streams appears.
    const std::vector<Case> cases{
        {"broadcast removed", &YouTubeOAuthClient::DeleteBroadcast, "/liveBroadcasts?id=", 204, "", true, L""},
        {"broadcast gone", &YouTubeOAuthClient::DeleteBroadcast, "/liveBroadcasts?id=", 404,
         R"({"error":{"message":"Broadcast not found."}})", false, L"Broadcast not found."},
        {"broadcast gone, no message", &YouTubeOAuthClient::DeleteBroadcast, "/liveBroadcasts?id=", 404, "", false,
         broadcastFallback},
        {"stream removed", &YouTubeOAuthClient::DeleteStream, "/liveStreams?id=", 200, "{}", true, L""},
        {"stream refused", &YouTubeOAuthClient::DeleteStream, "/liveStreams?id=", 500, "oops", false, streamFallback},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        On("DELETE", c.path, {Json(c.status, c.body)});
        std::wstring error = L"stale";
        // The space in front and the line break at the end are trimmed. Inside the id the space,
        // slash and ampersand become %20, %2F and %26; an ampersand left as it is would begin a
        // new query member. The parentheses around .* are required, since a call binds more
        // tightly.
        EXPECT_EQ((Client().*c.operation)(L"tok-1", L" id 1/&\n", error), c.succeeds);
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(Calls(), std::vector<std::string>{std::string("DELETE ") + c.path + "id%201%2F%26"});
        EXPECT_EQ(Requests()[0].body, "");
        TearDown();
    }

    // Checks that missing input is refused before anything is sent. The three calls share this
    // fresh server, so the last line covers them together.
    SetUp();
    std::wstring error;
    EXPECT_FALSE(Client().DeleteBroadcast(L"", L"b1", error));
    EXPECT_EQ(error, L"YouTube account needs to be reconnected.");
    EXPECT_FALSE(Client().DeleteBroadcast(L"tok-1", L" ", error));
    EXPECT_EQ(error, L"Select a YouTube broadcast.");
    EXPECT_FALSE(Client().DeleteStream(L"tok-1", L"", error));
    EXPECT_EQ(error, L"YouTube stream settings are missing.");
    EXPECT_TRUE(Requests().empty());
}

} // namespace
