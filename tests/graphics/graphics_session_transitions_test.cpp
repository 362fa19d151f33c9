#include "runtime/graphics/GraphicsSession.h"

#include "tests/graphics/support/GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace
{

using namespace Orvex::Native::Graphics;
using Orvex::Tests::Graphics::ThrownBy;

constexpr std::int64_t kLongWait = 20'000;

// A started session on lavapipe whose frames run on virtual time.
class GraphicsSessionTransitions : public ::testing::Test
{
protected:
    std::shared_ptr<VirtualRenderThreadClock> clock = std::make_shared<VirtualRenderThreadClock>();
    GraphicsSession session{clock};

    void TearDown() override { session.Stop(); }

    void Start()
    {
        GraphicsSessionConfig config;
        config.frameRateNumerator = 60;
        config.frameRateDenominator = 1;
        session.Start(config);
        ASSERT_TRUE(session.WaitForPublishedFrame(1, kLongWait));
    }

    // Renders exactly one more frame.
    void NextFrame()
    {
        const std::uint64_t next = session.RenderedFrames() + 1;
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

} // namespace
