// The row of one output family: outputs counted by health for the open layouts only,
// the family's state from its sessions and control record, the countdown rounded up
// and the live clock kept in the record.

#include "runtime/session/OutputFamilyControls.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
namespace Output = Orvex::Native::Output;
using State = Output::OutputSessionState;
using namespace std::chrono_literals;

// Builds a family's row from plain data, with no session or coordinator running. A test fills the
// sessions, the control record and the context fields, calls Row and compares the snapshot. The
// record is kept between calls, so a test that calls Row several times also sees what an earlier
// row wrote into it.
class FamilyRows : public ::testing::Test
{
protected:
    // Adds a session of the profile kind on destination (layout, profile).
    Output::OutputSessionSnapshot& Add(std::int32_t kind, State state, const std::wstring& layout,
                                       const std::wstring& profile)
    {
        // The reference stays valid when more sessions are added, so a test can keep it and change
        // the session between rows.
        Output::OutputSessionSnapshot& session = sessions.emplace_back();
        // The id is layout, a bar and profile, such as main|b. Entries in deferredStops must have
        // the same form to match.
        session.sessionId = layout + L"|" + profile;
        session.state = state;
        outputs.push_back({&session, kind, {layout, profile}});
        return session;
    }
    // The live flag is handed in and not worked out from the sessions, so a test has to pass a
    // value that fits the outputs it added.
    OutputFamilyControlSnapshot Row(std::uint32_t family, bool live = false)
    {
        OutputFamilyControlContext context;
        // The context points at the fixture's members, so changes made between two calls show in
        // the next row.
        context.shown = &shown;
        context.live = live;
        context.completionsPending = completionsPending;
        context.deferredStops = &deferredStops;
        context.now = now;
        return BuildOutputFamilyControlSnapshot(family, record, outputs, context);
    }

    // A deque, because outputs holds pointers to its elements: adding at the end of a deque does
    // not move the existing ones, as a growing vector would.
    std::deque<Output::OutputSessionSnapshot> sessions;
    // Clearing this list is enough to make the outputs vanish from a row; the sessions themselves
    // may stay behind unused.
    std::vector<ControlledOutput> outputs;
    // The open destinations. A layout that is not listed here, such as docked-elsewhere, counts as
    // not shown.
    std::set<OutputDestination> shown{{L"main", L"a"}, {L"main", L"b"}, {L"main", L"c"}, {L"main", L"d"}};
    std::set<std::wstring> deferredStops;
    bool completionsPending = false;
    OutputFamilyControlRecord record;
    // Kept away from the clock's zero point, because a zero activeSince means that the live clock
    // is not running.
    OutputControlClock::time_point now = OutputControlClock::time_point{} + 1000s;
};

// Each kind is tried against families 0 to 4. Family 0 in the table means that no family may claim
// the kind.
TEST(OutputFamilyKinds, EachProfileKindBelongsToOneFamilyAndKindSevenToNone)
{
    const std::vector<std::pair<std::int32_t, std::uint32_t>> cases{{1, 1},  {2, 2}, {3, 3},  {4, 3},  {5, 3},  {6, 3},
                                                                    {7, 0},  {8, 3}, {9, 3},  {10, 3}, {11, 3}, {12, 3},
                                                                    {13, 0}, {0, 0}, {-1, 0}, {40, 0}};
    for (const auto& [kind, family] : cases)
    {
        for (std::uint32_t candidate = 0; candidate <= 4; ++candidate)
        {
            // The check for zero matters for kinds such as 7: at candidate 0 the numbers are
            // equal, yet the answer must still be false.
            EXPECT_EQ(OutputProfileKindBelongsToFamily(kind, candidate), family != 0 && candidate == family)
                << "kind " << kind << " family " << candidate;
        }
    }
}

// The first row mixes every health with two outputs that must be left out; the second has only an
// output that is not shown.
TEST_F(FamilyRows, OutputsOfOpenLayoutsAreCountedByHealthAndOthersOnlyMakeTheFamilyLive)
{
    Add(2, State::Running, L"main", L"a");                       // healthy
    Add(2, State::Running, L"main", L"b").reconnectAttempts = 1; // fair: attention
    Add(2, State::Reconnecting, L"main", L"c");                  // poor: attention
    Add(2, State::Failed, L"main", L"d");                        // failed
    Add(2, State::Running, L"docked-elsewhere", L"a");           // not shown
    Add(1, State::Running, L"main", L"a");                       // another family
    const OutputFamilyControlSnapshot row = Row(2, true);
    EXPECT_EQ(row.family, 2u);
    EXPECT_EQ(row.controlState, 3u);
    EXPECT_EQ(row.healthyCount, 1u);
    // The session with one reconnect attempt and the one reconnecting now, b and c. The broadcast
    // on a belongs to family 1 and is left out.
    EXPECT_EQ(row.warningCount, 2u);
    EXPECT_EQ(row.failedCount, 1u);
    EXPECT_EQ(row.pendingCount, 0u);
    // The failed output decides the worst health, although healthier ones are present.
    EXPECT_EQ(row.worstHealth, 5u);

    // Only a session of a layout that is not open: live, nothing counted.
    outputs.clear();
    // The state comes from the live flag, so the family shows as live while every count and the
    // worst health stay at zero.
    Add(2, State::Running, L"docked-elsewhere", L"a");
    const OutputFamilyControlSnapshot hidden = Row(2, true);
    EXPECT_EQ(hidden.controlState, 3u);
    EXPECT_EQ(hidden.healthyCount + hidden.warningCount + hidden.failedCount + hidden.pendingCount, 0u);
    EXPECT_EQ(hidden.worstHealth, 0u);
}

// Destinations may be known only from the record, with no session yet. Each one must land in
// exactly one count.
TEST_F(FamilyRows, StartingAndFailedDestinationsWithoutSessionsAreCounted)
{
    Add(2, State::Starting, L"main", L"a");
    record.startingOutputs[{L"main", L"b"}] = false;
    record.failedOutputs.insert({L"main", L"c"});
    // A failed start that is being retried counts as starting only.
    record.failedOutputs.insert({L"main", L"b"});
    // A running output the start-up found already running counts as starting.
    Add(2, State::Running, L"main", L"d");
    // The value true marks an output that was already running when the start-up found it, in
    // contrast to the false used for b.
    record.startingOutputs[{L"main", L"d"}] = true;
    const OutputFamilyControlSnapshot row = Row(2, true);
    // Pending are a by its session, b by the record and d despite its running session. That leaves
    // c as the only failure and nothing healthy.
    EXPECT_EQ(row.pendingCount, 3u);
    EXPECT_EQ(row.failedCount, 1u);
    EXPECT_EQ(row.healthyCount, 0u);
    EXPECT_EQ(row.worstHealth, 5u);
}

// Stopping is judged per family: the stopping recording gives family 2 state 4 and leaves family 1
// idle at state 1.
TEST_F(FamilyRows, AStoppingOutputMakesItsFamilyStoppingUnlessABroadcastIsStillBusy)
{
    Add(2, State::Stopping, L"main", L"a");
    EXPECT_EQ(Row(2, false).controlState, 4u);
    EXPECT_EQ(Row(1, false).controlState, 1u);

    // Broadcast events waiting to be ended keep the broadcast family stopping...
    completionsPending = true;
    EXPECT_EQ(Row(1, false).controlState, 4u);
    // ...unless another broadcast of it still runs and is not waiting for its stop.
    Add(1, State::Running, L"main", L"b");
    EXPECT_EQ(Row(1, true).controlState, 3u);
    // The id matches the running broadcast added above, which is now waiting for its stop and so
    // no longer keeps the family live.
    deferredStops.insert(L"main|b");
    EXPECT_EQ(Row(1, true).controlState, 4u);
}

// The session's own error replaces the family message only for a broadcast that had connected.
TEST_F(FamilyRows, ABroadcastThatFailedAfterGoingLiveShowsItsOwnError)
{
    record.message = L"Family message.";
    Output::OutputSessionSnapshot& failed = Add(1, State::Failed, L"main", L"a");
    failed.errorMessage = L"The platform ended the stream.";
    EXPECT_EQ(Row(1).message, L"The platform ended the stream.");
    // The same failure without a connection counts as a failed start, for which the family message
    // already speaks.
    failed.connected = false;
    EXPECT_EQ(Row(1).message, L"Family message.");
    // A recording's failure never replaces the family message.
    outputs.clear();
    Add(2, State::Failed, L"main", L"a").errorMessage = L"Disk full.";
    EXPECT_EQ(Row(2).message, L"Family message.");
}

// The time left is cut to whole milliseconds and then rounded up to seconds: 1000.5 ms becomes
// 1000 ms and shows 1, while 1001 ms shows 2.
TEST_F(FamilyRows, TheCountdownRoundsUpUnlessLessThanAMillisecondIsLeftOver)
{
    // Any callable will do: it marks a start as waiting, and its result is not looked at.
    record.scheduledStart = [] { return OutputFamilyStartResult{}; };
    const std::vector<std::pair<OutputControlClock::duration, std::uint32_t>> cases{
        {1000500us, 1}, {1001ms, 2}, {1500ms, 2}, {2500ms, 3}, {1ms, 1}, {0s, 0}, {-3s, 0}};
    for (const auto& [left, shown] : cases)
    {
        record.countdownDeadline = now + left;
        const OutputFamilyControlSnapshot row = Row(1, true);
        // The countdown outranks the live flag, and the state stays at 2 even when the deadline is
        // reached or past, where the seconds stop at 0.
        EXPECT_EQ(row.controlState, 2u);
        EXPECT_EQ(row.countdownRemainingSeconds, shown) << std::chrono::nanoseconds(left).count();
    }
}

// Phases 1 to 3 show starting by themselves. The running flag adds that only for phase 0: with
// phase 4 the row stays idle.
TEST_F(FamilyRows, StartupPhasesShowStartingAndOnlyTheConfirmationPhaseHasADeadline)
{
    // Set once for all cases, so the zeros in the table show that the other phases ignore a
    // deadline that is present.
    record.phaseDeadline = now + 2500ms;
    const std::vector<std::tuple<std::uint32_t, bool, std::uint32_t, std::uint32_t>> cases{
        // phase, start-up running, control state, confirmation milliseconds
        {0, false, 1, 0}, {1, false, 2, 0}, {2, false, 2, 2500}, {3, false, 2, 0},
        {4, false, 1, 0}, {5, false, 1, 0}, {0, true, 2, 0},     {4, true, 1, 0}};
    for (const auto& [phase, running, state, milliseconds] : cases)
    {
        record.phase = phase;
        record.startupInProgress = running;
        const OutputFamilyControlSnapshot row = Row(3);
        EXPECT_EQ(row.controlState, state) << phase << " " << running;
        EXPECT_EQ(row.phaseRemainingMilliseconds, milliseconds) << phase;
        EXPECT_EQ(row.phase, phase);
    }
    record.phase = 2;
    // A deadline in the past must give 0; a negative remainder put into an unsigned field would
    // turn into a huge number.
    record.phaseDeadline = now - 1ms;
    EXPECT_EQ(Row(3).phaseRemainingMilliseconds, 0u);
}

// Building a row also updates the record: the first live row stores the time and the first idle
// row clears it. The calls to Row therefore depend on their order.
TEST_F(FamilyRows, TheLiveClockStartsAtTheFirstLiveRowAndStopsAtTheFirstIdleOne)
{
    record.generation = 7;
    record.phaseMarker = 1;
    const OutputFamilyControlSnapshot first = Row(2, true);
    EXPECT_EQ(first.activeSeconds, 0u);
    EXPECT_EQ(record.activeSince, now);
    EXPECT_EQ(first.generation, 7u);
    EXPECT_TRUE(first.active);
    EXPECT_EQ(first.phaseMarker, 1u);
    now += 5999ms;
    // Seconds are cut off, not rounded: 5.999 s shows 5, and one second later 6.999 s shows 6.
    EXPECT_EQ(Row(2, true).activeSeconds, 5u);
    // A stopping family keeps counting.
    Add(2, State::Stopping, L"main", L"a");
    now += 1s;
    EXPECT_EQ(Row(2, true).activeSeconds, 6u);
    // Without the stopping output and with live false the family is idle, which resets the clock
    // to zero.
    outputs.clear();
    EXPECT_EQ(Row(2, false).controlState, 1u);
    EXPECT_EQ(record.activeSince, OutputControlClock::time_point{});
    EXPECT_EQ(Row(2, false).activeSeconds, 0u);
}

} // namespace
