/*
 * Checks how a session starts, moves and ends program transitions, and that previews stay apart
 * from them. The fixture shares a virtual clock with the session: Start waits for the first frame,
 * and after that time stands still until NextFrame moves it on by one interval. Target and Fade
 * build the two halves of a start, whose generations have to agree. Tests read Snapshot for the
 * committed revision and TransitionSnapshot for the running transition, since a start can get
 * through to the first and still be refused by the second.
 */
#include "runtime/graphics/GraphicsSession.h"

#include "tests/graphics/support/GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace
{

using namespace Orvex::Native::Graphics;
using Orvex::Tests::Graphics::ThrownBy;

// Bounds each frame wait, so a stalled render thread fails an assertion instead of hanging the
// run.
constexpr std::int64_t kLongWait = 20'000;

// A started session on lavapipe whose frames run on virtual time.
class GraphicsSessionTransitions : public ::testing::Test
{
protected:
    // Declared before session, because members are initialised in this order and session takes the
    // clock in its constructor.
    std::shared_ptr<VirtualRenderThreadClock> clock = std::make_shared<VirtualRenderThreadClock>();
    GraphicsSession session{clock};

    // Also runs after a test that stopped the session itself, so a second Stop has to be accepted.
    void TearDown() override { session.Stop(); }

    void Start()
    {
        GraphicsSessionConfig config;
        // Has to match the 60/1 that NextFrame passes on, or one step of the clock would no longer
        // be one frame.
        config.frameRateNumerator = 60;
        config.frameRateDenominator = 1;
        session.Start(config);
        ASSERT_TRUE(session.WaitForPublishedFrame(1, kLongWait));
    }

    // Renders exactly one more frame.
    void NextFrame()
    {
        // Read before the clock moves, so the wait below asks for the frame this step produces and
        // not for one already published.
        const std::uint64_t next = session.RenderedFrames() + 1;
        // Time moves only once the render thread waits on the clock, so that one interval releases
        // one frame.
        while (!clock->HasWaiter())
        {
            std::this_thread::yield();
        }
        clock->Advance(FrameIntervalNanoseconds(60, 1));
        ASSERT_TRUE(session.WaitForPublishedFrame(next, kLongWait));
    }
};

TEST_F(GraphicsSessionTransitions, BeforeStartTheCallsThatChangeThingsRefuseAndTheOthersDoNothing)
{
    const char* const prefix = "GraphicsSession must be started before ";
    EXPECT_EQ(ThrownBy([&] { session.ConfigureTransitionPreviewRenderSettings({}); }).message,
              std::string(prefix) + "configuring transition previews.");
    EXPECT_EQ(ThrownBy([&] { session.StartTransitionPreview({}); }).message,
              std::string(prefix) + "starting transition previews.");
    EXPECT_EQ(ThrownBy([&] { session.SetManualTransitionProgress(0.5); }).message,
              std::string(prefix) + "updating manual transitions.");
    session.ReleaseManualTransition();
    session.CompleteTransition();
    session.CancelTransition();

    // The same after a stop.
    Start();
    session.Stop();
    EXPECT_EQ(ThrownBy([&] { session.StartTransitionPreview({}); }).message,
              std::string(prefix) + "starting transition previews.");
    session.CompleteTransition();
    session.CancelTransition();
}

TEST_F(GraphicsSessionTransitions, ARefusalOnTheRenderThreadReachesTheCallerAndFramesGoOn)
{
    Start();
    // No manual transition runs.
    EXPECT_EQ(ThrownBy([&] { session.SetManualTransitionProgress(0.5); }).message,
              "Graphics transition manual progress requires an active manual transition.");
    EXPECT_EQ(ThrownBy([&] { session.ReleaseManualTransition(); }).message,
              "Graphics transition manual release requires an active manual transition.");
    // Unlike release, these two accept that nothing runs, and completedCount stays 0.
    session.CompleteTransition();
    session.CancelTransition();
    NextFrame();
    EXPECT_FALSE(session.TransitionSnapshot().active);
    EXPECT_EQ(session.TransitionSnapshot().completedCount, 0u);
}

TEST_F(GraphicsSessionTransitions, APreviewNeverTouchesTheProgramTransition)
{
    Start();
    GraphicsTransitionStart fade;
    fade.kind = 2;
    fade.durationFrames = 3;
    session.ConfigureTransitionPreviewRenderSettings({320, 180, 0, 0, 0, 0});
    session.StartTransitionPreview(fade);
    NextFrame();
    EXPECT_FALSE(session.TransitionSnapshot().active);
    // Complete and cancel act on the program transition only.
    session.CompleteTransition();
    EXPECT_EQ(session.TransitionSnapshot().completedCount, 0u);
    GraphicsTransitionStart invalid = fade;
    invalid.progress = 2.0;
    EXPECT_FALSE(ThrownBy([&] { session.StartTransitionPreview(invalid); }).message.empty());
}

// A target state of revision `revision` whose transition record carries `generation`.
SceneRenderState Target(std::uint64_t revision, std::uint64_t generation)
{
    SceneRenderState state;
    // This generation is the revision that Snapshot reports as renderStateRevision. The
    // transition's own generation goes into transition.sequence, which a start is matched against.
    state.generation = revision;
    state.generationSet = true;
    state.transition.sequence = generation;
    state.transition.running = true;
    state.transition.fromSceneId = L"a";
    state.transition.toSceneId = L"b";
    return state;
}

GraphicsTransitionStart Fade(std::uint64_t generation, std::uint64_t frames, bool manual = false)
{
    GraphicsTransitionStart start;
    start.generation = generation;
    start.kind = 2;
    start.durationFrames = frames;
    start.manual = manual;
    return start;
}

TEST_F(GraphicsSessionTransitions, AProgramTransitionCommitsItsTargetAndRunsOnTheFrameClock)
{
    EXPECT_EQ(ThrownBy([&] { session.StartTransition(Fade(1, 2), Target(3, 1)); }).message,
              "GraphicsSession must be started before starting transitions.");
    Start();
    // Revision 3 and generation 4 are different numbers, so a mix-up of the two would show in the
    // checks below.
    session.StartTransition(Fade(4, 2), Target(3, 4));
    EXPECT_EQ(session.Snapshot().renderStateRevision, 3u);
    GraphicsTransitionSnapshot running = session.TransitionSnapshot();
    EXPECT_TRUE(running.active);
    EXPECT_EQ(running.generation, 4u);
    EXPECT_EQ(running.startFrame, session.RenderedFrames());
    NextFrame();
    // One of two frames has passed, so progress is 1 / 2 = 0.5. The second frame ends the
    // transition.
    EXPECT_DOUBLE_EQ(session.TransitionSnapshot().progress, 0.5);
    NextFrame();
    EXPECT_FALSE(session.TransitionSnapshot().active);
    EXPECT_EQ(session.TransitionSnapshot().completedCount, 1u);
}

TEST_F(GraphicsSessionTransitions, AStartIsRefusedBeforeTheCommitWhenTheGenerationsDiffer)
{
    Start();
    session.StartTransition(Fade(1, 10), Target(2, 1));
    // The start carries 5 and the target 6. The whole call is refused, so revision 3 is not
    // committed and generation 1 runs on.
    EXPECT_EQ(ThrownBy([&] { session.StartTransition(Fade(5, 10), Target(3, 6)); }).message,
              "Transition clock and scene state generations do not match.");
    EXPECT_EQ(session.Snapshot().renderStateRevision, 2u);
    EXPECT_EQ(session.TransitionSnapshot().generation, 1u);
    EXPECT_TRUE(session.TransitionSnapshot().active);
}

TEST_F(GraphicsSessionTransitions, AStaleTargetIsRefusedAndLeavesTheRunningTransition)
{
    Start();
    session.StartTransition(Fade(1, 10), Target(8, 1));
    // The generations agree here, but revision 7 is older than the committed 8.
    EXPECT_EQ(ThrownBy([&] { session.StartTransition(Fade(2, 10), Target(7, 2)); }).message,
              "Transition scene state was superseded before publication.");
    EXPECT_EQ(session.Snapshot().renderStateRevision, 8u);
    EXPECT_EQ(session.TransitionSnapshot().generation, 1u);
    EXPECT_EQ(session.TransitionSnapshot().cancelledCount, 0u);
}

TEST_F(GraphicsSessionTransitions, ARefusedRuntimeStartKeepsTheCommittedTarget)
{
    Start();
    session.StartTransition(Fade(1, 10), Target(2, 1));
    GraphicsTransitionStart stinger = Fade(2, 10);
    stinger.kind = 6; // without a clip
    // The target is committed before the runtime start is tried, so this failure leaves revision 3
    // in place while generation 1 still runs. A caller that catches the error can't assume the
    // commit was undone.
    EXPECT_EQ(ThrownBy([&] { session.StartTransition(stinger, Target(3, 2)); }).message,
              "Graphics Stinger transitions require a decoded media clip.");
    EXPECT_EQ(session.Snapshot().renderStateRevision, 3u);
    EXPECT_EQ(session.TransitionSnapshot().generation, 1u);
    EXPECT_TRUE(session.TransitionSnapshot().active);
}

TEST_F(GraphicsSessionTransitions, TheTBarMovesAManualTransitionUntilItIsReleasedOrEnded)
{
    Start();
    // With four frames, one frame on the clock would be worth 0.25, so a manual transition that
    // moved with frames would not stay at 0.4.
    session.StartTransition(Fade(1, 4, true), Target(2, 1));
    session.SetManualTransitionProgress(0.4);
    NextFrame(); // frames do not move a manual transition
    EXPECT_DOUBLE_EQ(session.TransitionSnapshot().progress, 0.4);
    EXPECT_FALSE(ThrownBy([&] { session.SetManualTransitionProgress(1.5); }).message.empty());
    // Release hands the transition to the frame clock, so the next frame takes it past 0.4.
    session.ReleaseManualTransition();
    EXPECT_FALSE(session.TransitionSnapshot().manual);
    NextFrame();
    EXPECT_GT(session.TransitionSnapshot().progress, 0.4);

    session.CancelTransition();
    EXPECT_FALSE(session.TransitionSnapshot().active);
    EXPECT_DOUBLE_EQ(session.TransitionSnapshot().progress, 0.0);
    EXPECT_EQ(session.TransitionSnapshot().cancelledCount, 1u);

    session.StartTransition(Fade(2, 4, true), Target(3, 2));
    // Completing jumps to 1.0 even though the bar was not moved, and the cancelled transition
    // before it is not counted as completed.
    session.CompleteTransition();
    EXPECT_FALSE(session.TransitionSnapshot().active);
    EXPECT_DOUBLE_EQ(session.TransitionSnapshot().progress, 1.0);
    EXPECT_EQ(session.TransitionSnapshot().completedCount, 1u);
}

} // namespace
