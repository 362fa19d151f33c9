/*
 * Covers filters whose result depends on time or on earlier frames: summed render delays, the
 * length of the recursion history, reset triggers and the freeze filter. The first two are
 * computed directly from their input. The triggers and the freeze keep a state object that is
 * compared with the next frame's values, so the calls within a test build on each other and their
 * order matters. Times are passed in seconds, while the node parameters are in milliseconds.
 */
#include "runtime/graphics/composition/TemporalFilters.h"
#include "runtime/ops/CrashDumpService.h"

#include "support/DiagnosticEvents.h"
#include "support/FilterNodeBuilders.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::FilterComposition;
using namespace Orvex::Tests::Graphics;
namespace Ops = Orvex::Native::Runtime::Ops;

// Passes delay_ms as a Real, which is the kind that counts; the Int in the table below adds
// nothing.
SceneRenderFilterNode Delay(double milliseconds, std::wstring id, bool enabled = true)
{
    SceneRenderFilterNode node = FilterNode(L"orvex_source_render_delay", {Real(L"delay_ms", milliseconds)}, std::move(id));
    node.enabled = enabled;
    return node;
}

TEST(TemporalFilters, RenderDelaysAddUpToHalfASecond)
{
    // The sum is rounded once, at the end: 120.25 + 120.25 = 240.5 gives 241, where rounding each
    // node would give 240. 300 + 300 stops at 500 and -20 at 0. Disabled nodes and the async delay
    // filter add nothing.
    const struct
    {
        std::vector<SceneRenderFilterNode> nodes;
        std::uint32_t delay;
    } cases[] = {
        {{Delay(300, L"a"), Delay(300, L"b")}, 500},
        {{Delay(250.5, L"a")}, 251},
        {{Delay(250.4, L"a")}, 250},
        {{Delay(-20, L"a")}, 0},
        {{Delay(900, L"a")}, 500},
        {{Delay(100, L"a"), Delay(400, L"b", false)}, 100},
        {{Delay(120.25, L"a"), Delay(120.25, L"b")}, 241},
        {{Delay(100, L"a"), FilterNode(L"orvex_async_delay_filter", {Real(L"delay_ms", 300)})}, 100},
        {{FilterNode(L"orvex_source_render_delay", {Int(L"delay_ms", 300)})}, 0},
        {{}, 0},
    };
    for (const auto& c : cases)
    {
        SceneRenderSource source;
        source.filters = c.nodes;
        EXPECT_EQ(SourceRenderDelayMilliseconds(&source), c.delay);
    }
    EXPECT_EQ(SourceRenderDelayMilliseconds(nullptr), 0u);
}

TEST(TemporalFilters, RecursionHistoryCoversTheDelayAtTheFrameRate)
{
    // Frames are delay * rate / 1000, rounded down: 100 ms at 30000/1001 is 2.997, so 2. The
    // result is at least 1, even for a rate of 0/0, and 5000 frames a millisecond still give only
    // 1000. A zero denominator counts as 1, so 500 ms at 60/0 is 30.
    const struct
    {
        std::uint32_t delay;
        std::uint32_t numerator;
        std::uint32_t denominator;
        std::uint32_t frames;
    } cases[] = {{100, 30000, 1001, 2}, {100, 60, 1, 6}, {1, 24, 1, 1}, {1000, 240, 1, 240},
                 {1000, 0, 0, 1},       {1000, 5000000, 1, 1000}, {500, 60, 0, 30}};
    for (const auto& c : cases)
    {
        SourceFilterEffect effect;
        effect.RecursionDelayMilliseconds = c.delay;
        EXPECT_EQ(RecursionHistoryFrameCount(effect, c.numerator, c.denominator), c.frames)
            << c.delay << " ms at " << c.numerator << "/" << c.denominator;
    }
}

TEST(TemporalFilters, LifecycleTriggersFireOnTheirChange)
{
    // Each trigger: the frame that fires it after a first frame (shown 0, active 0, enabled).
    const struct
    {
        // Trigger 9 is out of range and acts like ResetOnToggle: it fires when enabled goes from
        // true to false.
        std::uint32_t trigger;
        std::uint32_t showing;
        // A count rather than a flag: going from 0 to 2 fires ResetOnActivate.
        std::uint32_t active;
        bool enabled;
        bool fires;
    } cases[] = {
        {ResetNever, 1, 1, false, false},     {ResetOnShow, 1, 0, true, true},      {ResetOnShow, 0, 1, true, false},
        {ResetOnHide, 1, 0, true, false},     {ResetOnActivate, 0, 2, true, true},  {ResetOnActivate, 1, 0, true, false},
        {ResetOnDeactivate, 0, 1, true, false}, {ResetOnToggle, 0, 0, false, true}, {ResetOnToggle, 1, 1, true, false},
        {9, 0, 0, false, true},
    };
    for (const auto& c : cases)
    {
        // Needs a new state per case, because the first call only stores the values that the
        // second is compared with.
        TemporalFilterLifecycleState state;
        EXPECT_FALSE(AdvanceTemporalFilterLifecycle(state, 0, 0, true, c.trigger)) << "the first call never resets";
        EXPECT_EQ(AdvanceTemporalFilterLifecycle(state, c.showing, c.active, c.enabled, c.trigger), c.fires)
            << "trigger " << c.trigger;
        EXPECT_TRUE(state.Initialized);
        // The values are stored even when the trigger did not fire, so the next call compares with
        // the latest frame.
        EXPECT_EQ(state.LastShowing, c.showing);
    }
    TemporalFilterLifecycleState hide;
    // The table starts with nothing shown, so hiding needs a first frame of its own: 3 to 0 fires,
    // 0 to 0 does not.
    AdvanceTemporalFilterLifecycle(hide, 3, 0, true, ResetOnHide);
    EXPECT_TRUE(AdvanceTemporalFilterLifecycle(hide, 0, 0, true, ResetOnHide));
    EXPECT_FALSE(AdvanceTemporalFilterLifecycle(hide, 0, 0, true, ResetOnHide)) << "once per change";
    TemporalFilterLifecycleState deactivate;
    AdvanceTemporalFilterLifecycle(deactivate, 0, 1, true, ResetOnDeactivate);
    EXPECT_TRUE(AdvanceTemporalFilterLifecycle(deactivate, 0, 0, true, ResetOnDeactivate));
}

// Gives each test one node, one runtime state and a rising frame number, and collects the
// diagnostic events. Tests change the node between calls to At, as a user would change a running
// filter.
class FreezeFilter : public testing::Test
{
protected:
    // InstallSink hands back the sink it replaces. It is kept for TearDown, since otherwise later
    // tests would go on logging into this recorder.
    void SetUp() override { previous_ = Ops::CrashDumpService::InstallSink(events_); }
    void TearDown() override { Ops::CrashDumpService::InstallSink(previous_); }

    // Advances one frame at the given time. The frame number rises before the call, so the first
    // frame is 1; by default the source is shown but not active.
    FreezeFilterDecision At(double time, std::uint32_t showing = 1, std::uint32_t active = 0)
    {
        return AdvanceFreezeFilterRuntime(state, node, showing, active, ++frame, time);
    }

    SceneRenderFilterNode node = FilterNode(L"orvex_freeze");
    FreezeFilterRuntimeState state;
    std::uint64_t frame = 0;
    // Take returns only the events since the last Take, which is why the tests can compare them
    // step by step.
    std::shared_ptr<Orvex::Tests::Graphics::DiagnosticEvents> events_ =
        std::make_shared<Orvex::Tests::Graphics::DiagnosticEvents>(L"Freeze");
    std::shared_ptr<Ops::DiagnosticSink> previous_;
};

TEST_F(FreezeFilter, EnablingFreezesAndCapturesAtOnce)
{
    // Capturing and freezing start on the same frame, and there is nothing to release yet.
    const FreezeFilterDecision first = At(1.0);
    EXPECT_TRUE(first.Frozen);
    EXPECT_TRUE(first.CaptureNow);
    EXPECT_FALSE(first.Release);
    const FreezeFilterDecision held = At(1.5);
    EXPECT_TRUE(held.Frozen);
    EXPECT_FALSE(held.CaptureNow) << "the held frame stays";

    node.enabled = false;
    const FreezeFilterDecision off = At(2.0);
    EXPECT_FALSE(off.Frozen);
    EXPECT_TRUE(off.Release);
    EXPECT_FALSE(At(2.5).Release) << "released once";

    node.enabled = true;
    const FreezeFilterDecision again = At(3.0);
    EXPECT_TRUE(again.Frozen);
    EXPECT_TRUE(again.CaptureNow);
    // Enabling again starts a new freeze with its own start time, so a duration would count from
    // 3.0 and not from 1.0.
    EXPECT_EQ(state.ActivatedAt, 3.0);
    EXPECT_TRUE(events_->Take().empty()) << "nothing is logged unless asked";
}

TEST_F(FreezeFilter, DurationsEndTheFreezeAndReleaseTheFrame)
{
    // 5000 ms from 10.0 ends after 15.0; the limit itself still holds, so 15.01 is the first time
    // past it.
    node.parameters = {Real(L"duration", 5000.0)};
    EXPECT_TRUE(At(10.0).Frozen);
    EXPECT_TRUE(At(15.0).Frozen) << "exactly five seconds still holds";
    const FreezeFilterDecision end = At(15.01);
    EXPECT_FALSE(end.Frozen);
    EXPECT_TRUE(end.Release);
    // The node is still enabled, but an expired freeze does not start again by itself.
    EXPECT_FALSE(At(16.0).Frozen);

    // Uses its own state and frame numbers, apart from those of the fixture. The 900000 ms are cut
    // to 100000, so 100.0 still holds and 100.5 does not.
    FreezeFilterRuntimeState capped;
    SceneRenderFilterNode long_ = FilterNode(L"orvex_freeze", {Real(L"duration", 900000.0)});
    AdvanceFreezeFilterRuntime(capped, long_, 1, 0, 1, 0.0);
    EXPECT_TRUE(AdvanceFreezeFilterRuntime(capped, long_, 1, 0, 2, 100.0).Frozen);
    EXPECT_FALSE(AdvanceFreezeFilterRuntime(capped, long_, 1, 0, 3, 100.5).Frozen) << "at most 100 s";
}

TEST_F(FreezeFilter, RefreshIntervalsCaptureAgainWhileFrozen)
{
    // A refresh is due as soon as the full interval has passed, so 1.0 and 2.0 capture, unlike a
    // duration, which still holds at its limit.
    node.parameters = {Real(L"refresh_interval", 1000.0)};
    EXPECT_TRUE(At(0.0).CaptureNow);
    EXPECT_FALSE(At(0.5).CaptureNow);
    EXPECT_TRUE(At(1.0).CaptureNow);
    EXPECT_FALSE(At(1.9).CaptureNow);
    EXPECT_TRUE(At(2.0).CaptureNow);
    EXPECT_TRUE(At(2.0).Frozen);
}

TEST_F(FreezeFilter, ActionsFreezeAndUnfreezeAfterTheirDelays)
{
    // Action 1 freezes after start_delay and action 2 unfreezes after end_delay. They run when the
    // active count changes, here between 0 and 1.
    node.parameters = {Text(L"activate_action", L"1"), Text(L"deactivate_action", L"2"), Real(L"start_delay", 2000.0),
                       Real(L"end_delay", 0.0), Flag(L"log_enable", true)};
    // Enabled from the first frame, the filter freezes then; deactivation unfreezes.
    EXPECT_TRUE(At(0.0, 1, 0).Frozen);
    EXPECT_EQ(events_->Take(), std::vector<std::wstring>{L"Freeze became active."});
    const FreezeFilterDecision off = At(0.5, 1, 1);
    EXPECT_TRUE(off.Frozen) << "activation schedules a freeze two seconds later; nothing changes yet";
    EXPECT_EQ(events_->Take(), std::vector<std::wstring>{L"Freeze activation was scheduled."});
    EXPECT_EQ(state.PendingAction, 1u);
    // 0.5 plus the start delay of 2 s.
    EXPECT_DOUBLE_EQ(state.PendingAt, 2.5);
    // An end delay of 0 acts in the same frame, so no scheduling event is logged before the freeze
    // ends.
    const FreezeFilterDecision unfrozen = At(1.0, 1, 0);
    EXPECT_FALSE(unfrozen.Frozen) << "deactivation unfreezes at once";
    EXPECT_TRUE(unfrozen.Release);
    EXPECT_EQ(events_->Take(), std::vector<std::wstring>{L"Freeze became inactive."});
    // If it stayed pending, the picture would freeze again at 2.5 although the source is no longer
    // active.
    EXPECT_EQ(state.PendingAction, 0u) << "and drops the pending freeze";

    At(2.0, 1, 1);
    EXPECT_EQ(events_->Take(), std::vector<std::wstring>{L"Freeze activation was scheduled."});
    EXPECT_FALSE(At(3.9, 1, 1).Frozen);
    const FreezeFilterDecision started = At(4.0, 1, 1);
    EXPECT_TRUE(started.Frozen) << "the freeze starts 2 s after the source became active";
    EXPECT_TRUE(started.CaptureNow);
    // The start is the frame on which the freeze took effect, not 2.0, when it was scheduled.
    EXPECT_EQ(state.ActivatedAt, 4.0);
    EXPECT_EQ(events_->Take(), std::vector<std::wstring>{L"Freeze became active."});
}

TEST_F(FreezeFilter, ShowingActionsWinOverActivationActions)
{
    // The show action 7 is out of range and works as action 2, an unfreeze, as PendingAction shows
    // below.
    node.parameters = {Text(L"activate_action", L"1"), Text(L"show_action", L"7"), Real(L"start_delay", 1000.0),
                       Real(L"end_delay", 3000.0)};
    // The first frame runs disabled and hidden, so that enabling and showing each arrive later as
    // a change of their own.
    node.enabled = false;
    At(0.0, 0, 0);
    node.enabled = true;
    EXPECT_TRUE(At(0.1, 0, 0).Frozen);
    // Shown and active in one frame: the freeze is scheduled, then the unfreeze replaces it.
    At(0.2, 1, 1);
    // There is one pending slot, so the action handled last wins: the freeze due at 1.2 gives way
    // to the unfreeze due at 0.2 + 3.0 = 3.2.
    EXPECT_EQ(state.PendingAction, 2u);
    EXPECT_DOUBLE_EQ(state.PendingAt, 3.2);
    EXPECT_TRUE(At(3.1, 1, 1).Frozen);
    EXPECT_FALSE(At(3.2, 1, 1).Frozen);

    // On a first frame the actions follow the current state.
    FreezeFilterRuntimeState fresh;
    const SceneRenderFilterNode immediate = FilterNode(L"orvex_freeze", {Text(L"show_action", L"2")});
    EXPECT_FALSE(AdvanceFreezeFilterRuntime(fresh, immediate, 1, 0, 1, 0.0).Frozen);
    // The same node on a hidden source: the show action does not apply, so being enabled freezes
    // the picture.
    FreezeFilterRuntimeState hidden;
    EXPECT_TRUE(AdvanceFreezeFilterRuntime(hidden, immediate, 0, 0, 1, 0.0).Frozen);
}

TEST_F(FreezeFilter, BadTimesKeepThePreviousTimeAndBackwardsTimeResets)
{
    // The freeze runs from 5.0 for 1 s. NaN, negative and infinite times count as 5.0 again, so
    // they neither end the freeze nor restart it, and 6.5 then ends it.
    node.parameters = {Real(L"duration", 1000.0)};
    At(5.0);
    EXPECT_TRUE(At(std::numeric_limits<double>::quiet_NaN()).Frozen);
    EXPECT_EQ(state.LastTime, 5.0);
    EXPECT_TRUE(At(-1.0).Frozen);
    EXPECT_TRUE(At(std::numeric_limits<double>::infinity()).Frozen);
    EXPECT_FALSE(At(6.5).Frozen);

    // Time running backwards starts over as on a first frame: frozen again, fresh capture.
    const FreezeFilterDecision reset = At(2.0);
    // 2.0 is a valid time but lies before the last one, 6.5. Keeping the old start of 5.0 would
    // give a negative elapsed time, so the state is built anew.
    EXPECT_TRUE(reset.Frozen);
    EXPECT_TRUE(reset.CaptureNow);
    EXPECT_EQ(state.ActivatedAt, 2.0);
    EXPECT_EQ(state.LastFrame, frame);
}

TEST_F(FreezeFilter, MasksAreFractionsOfTheFrame)
{
    // The settings are percentages, limited to 0 to 100 and divided by 100: 25 gives 0.25, 150
    // gives 1.0 and -10 gives 0.0.
    node.parameters = {Flag(L"mask", true), Real(L"mask_left", 25.0), Real(L"mask_right", 150.0),
                       Real(L"mask_top", -10.0), Real(L"mask_bottom", 50.0)};
    const FreezeFilterDecision decision = At(0.0);
    EXPECT_TRUE(decision.MaskEnabled);
    EXPECT_EQ(decision.MaskLeft, 0.25);
    EXPECT_EQ(decision.MaskRight, 1.0);
    EXPECT_EQ(decision.MaskTop, 0.0);
    EXPECT_EQ(decision.MaskBottom, 0.5);
}

} // namespace
