/*
 * Drives one transition at a time from its start to its end and hands out its state as snapshots.
 * Start checks and clamps the settings, Advance moves the progress by frame number, and a manual
 * transition follows SetManualProgress until ReleaseManual gives it back to the frame clock.
 * Reaching the end, Complete and Cancel leave the runtime idle and drop the stinger clip. The clip
 * tests cover where a stinger's frames come from: decoded frames, a template, or a source from
 * which each start gets its own playback.
 */
#include "runtime/graphics/StingerVideoClip.h"
#include "runtime/graphics/TransitionRuntime.h"
#include "tests/graphics/support/GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using Orvex::Tests::Graphics::Thrown;
using Orvex::Tests::Graphics::ThrownBy;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A decode whose readiness and failure the test sets; every acquired frame carries the
// playback's own stamp so a test can tell playbacks apart.
class TestPlayback final : public IGraphicsStingerVideoPlayback
{
public:
    explicit TestPlayback(std::uint64_t stamp) { frame_.FrameStamp = stamp; }
    bool HasFrame() const override { return ready; }
    bool Failed() const override { return failed; }
    // The lease points at frame_, a member of this object, and its owner is a dummy int that does
    // not keep the playback alive. A test must hold the playback for as long as it reads the
    // frame. The progress asked for is kept so that the test can check it was passed on.
    GraphicsStingerVideoFrameLease AcquireFrame(double progress) override
    {
        lastProgress = progress;
        return GraphicsStingerVideoFrameLease(&frame_, std::make_shared<int>(0));
    }

    bool ready = true;
    bool failed = false;
    // Lies outside 0 to 1, so it cannot be mistaken for a progress that was asked for.
    double lastProgress = -1.0;

private:
    GraphicsStingerVideoFrame frame_;
};

// A streaming source that counts its playbacks; `next` shapes the playback it creates.
class TestSource final : public IGraphicsStingerVideoSource
{
public:
    bool HasFrame() const override { return ready; }
    // Differs from the frame counts of the decoded clips used here, so a 90 can only have come
    // from the source.
    std::uint64_t EstimatedFrameCount() const override { return 90; }
    // Counts the call before it can refuse, so an attempt that returns null is counted as well.
    // The count is also the stamp, which makes the first playback 1 and the second 2. Readiness
    // and failure are copied at creation; changing the source afterwards does not touch playbacks
    // already made.
    std::shared_ptr<IGraphicsStingerVideoPlayback> CreatePlayback() const override
    {
        ++created;
        if (!createsPlayback)
        {
            return nullptr;
        }
        auto playback = std::make_shared<TestPlayback>(created);
        playback->ready = nextReady;
        playback->failed = nextFailed;
        return playback;
    }

    bool ready = true;
    bool createsPlayback = true;
    bool nextReady = true;
    bool nextFailed = false;
    // Mutable because CreatePlayback is const but has to count.
    mutable std::uint64_t created = 0;
};

// Only its presence matters to these tests, so it evaluates to an empty state.
class TestTemplate final : public IGraphicsTemplateStinger
{
public:
    MotionDesignerRenderState Evaluate(double) const override { return {}; }
};

std::shared_ptr<GraphicsStingerVideoClip> DecodedClip(std::size_t frames)
{
    auto clip = std::make_shared<GraphicsStingerVideoClip>();
    clip->Frames.resize(frames);
    for (std::size_t i = 0; i < frames; ++i)
    {
        // The stamp equals the index, so a test can tell from a leased frame which one was picked.
        clip->Frames[i].FrameStamp = i;
    }
    return clip;
}

// The plain valid start that the tests alter one setting at a time. It needs no clip or page,
// unlike kinds 6 and 10.
GraphicsTransitionStart Fade(std::uint64_t durationFrames, std::uint64_t generation = 1)
{
    GraphicsTransitionStart start;
    start.generation = generation;
    start.kind = 2;
    start.durationFrames = durationFrames;
    return start;
}

// Adds what Start demands of a kind: a cut must have zero duration, a stinger needs a clip with
// frames, and a browser transition needs a page. The other kinds keep the ten frames of the fade.
GraphicsTransitionStart Kind(std::int32_t kind)
{
    GraphicsTransitionStart start = Fade(10);
    start.kind = kind;
    if (kind == 1)
    {
        start.durationFrames = 0;
    }
    if (kind == 6)
    {
        start.stingerClip = DecodedClip(3);
    }
    if (kind == 10)
    {
        start.browser.feedId = L"browser-page";
    }
    return start;
}

TEST(TransitionRuntime, NewRuntimeHoldsTheDefaultSnapshot)
{
    const GraphicsTransitionSnapshot s = TransitionRuntime().Snapshot();
    EXPECT_EQ(s.generation, 0u);
    EXPECT_FALSE(s.active);
    EXPECT_FALSE(s.manual);
    // An idle runtime already reports kind 2, so activity has to be read from active and not from
    // the kind. The effect values are usable as they stand: preset 1 and 10 diffuse samples lie
    // within the ranges that Start accepts.
    EXPECT_EQ(s.kind, 2);
    EXPECT_EQ(s.startFrame, 0u);
    EXPECT_EQ(s.durationFrames, 0u);
    EXPECT_EQ(s.progress, 0.0);
    EXPECT_EQ(s.easing, 1u);
    EXPECT_EQ(s.direction, 1);
    EXPECT_EQ(s.fadeColorArgb, 0xFF000000u);
    EXPECT_EQ(s.switchPoint, 0.5);
    EXPECT_EQ(s.lumaPattern, 1);
    EXPECT_EQ(s.effect.lumaSoftness, 0.03);
    EXPECT_EQ(s.effect.shaderPreset, 1);
    EXPECT_EQ(s.effect.diffuseSamples, 10);
    EXPECT_EQ(s.effect.pageColor, 0xFFFFFFFFu);
    EXPECT_EQ(s.browser.matteLayout, 0u);
    EXPECT_EQ(s.browser.switchFraction, 0.5);
    EXPECT_EQ(s.stingerCutPoint, 0.5);
    EXPECT_EQ(s.effect.moveSettings.switchPointPercent, 50.0);
    EXPECT_FALSE(s.stingerClip);
    EXPECT_EQ(s.completedCount, 0u);
    EXPECT_EQ(s.cancelledCount, 0u);
}

TEST(TransitionRuntime, CutCompletesWithinStart)
{
    TransitionRuntime runtime;
    // There is no Advance here: a cut is finished and counted when Start returns, with the given
    // frame kept as its start.
    runtime.Start(Kind(1), 40);
    const GraphicsTransitionSnapshot s = runtime.Snapshot();
    EXPECT_FALSE(s.active);
    EXPECT_EQ(s.progress, 1.0);
    EXPECT_EQ(s.durationFrames, 0u);
    EXPECT_EQ(s.startFrame, 40u);
    EXPECT_EQ(s.kind, 1);
    EXPECT_EQ(s.completedCount, 1u);
    EXPECT_EQ(s.cancelledCount, 0u);
}

TEST(TransitionRuntime, StartAtItsEndCompletesAndDropsTheClip)
{
    TransitionRuntime runtime;
    GraphicsTransitionStart start = Kind(6);
    // Even a manual start is finished at once when it begins at 1. This differs from
    // SetManualProgress(1.0), which leaves a running manual transition active.
    start.progress = 1.0;
    start.manual = true;
    runtime.Start(start, 5);
    const GraphicsTransitionSnapshot s = runtime.Snapshot();
    EXPECT_FALSE(s.active);
    EXPECT_FALSE(s.manual);
    EXPECT_FALSE(s.stingerClip);
    EXPECT_EQ(s.completedCount, 1u);
}

TEST(TransitionRuntime, AdvanceRunsLinearlyInFramesAndCompletesAtTheEnd)
{
    TransitionRuntime runtime;
    GraphicsTransitionStart start = Kind(6);
    runtime.Start(start, 100);
    ASSERT_TRUE(runtime.Snapshot().active);
    ASSERT_TRUE(runtime.Snapshot().stingerClip);

    // Started at frame 100 with ten frames, so frame 103 gives 3 / 10 = 0.3 and frame 110 gives 10
    // / 10, the end. Frame 50 lies before the start and counts as no elapsed frames, not as a huge
    // unsigned difference.
    struct Step
    {
        std::uint64_t frame;
        double progress;
        bool active;
    };
    // Ten frames; a frame before the start stays at 0.
    for (const Step& step : {Step{50, 0.0, true}, Step{100, 0.0, true}, Step{103, 0.3, true}, Step{109, 0.9, true},
                             Step{110, 1.0, false}, Step{200, 1.0, false}})
    {
        runtime.Advance(step.frame);
        const GraphicsTransitionSnapshot s = runtime.Snapshot();
        EXPECT_DOUBLE_EQ(s.progress, step.progress) << step.frame;
        EXPECT_EQ(s.active, step.active) << step.frame;
        // The clip is held exactly as long as the transition is active, so the decoded frames can
        // be freed once it ends.
        EXPECT_EQ(static_cast<bool>(s.stingerClip), step.active) << step.frame;
    }
    // Frame 200 came after the end, and it must not count a second completion.
    EXPECT_EQ(runtime.Snapshot().completedCount, 1u);
    EXPECT_EQ(runtime.Snapshot().kind, 6);
}

TEST(TransitionRuntime, ZeroDurationFadeLastsOneFrame)
{
    TransitionRuntime runtime;
    runtime.Start(Fade(0), 7);
    // Only a cut may take no time. A fade of 0 frames is raised to 1, which also keeps the
    // division by the duration valid: at frame 7 the progress is 0 / 1, at frame 8 it is 1 / 1 and
    // the fade ends.
    EXPECT_EQ(runtime.Snapshot().durationFrames, 1u);
    runtime.Advance(7);
    EXPECT_TRUE(runtime.Snapshot().active);
    runtime.Advance(8);
    EXPECT_FALSE(runtime.Snapshot().active);
    EXPECT_EQ(runtime.Snapshot().progress, 1.0);
}

TEST(TransitionRuntime, StartFromAProgressBeginsThere)
{
    TransitionRuntime runtime;
    GraphicsTransitionStart start = Fade(20);
    start.progress = 0.25;
    runtime.Start(start, 0);
    // The given progress holds before the first Advance, and as it is below 1 the transition is
    // left running.
    EXPECT_EQ(runtime.Snapshot().progress, 0.25);
    EXPECT_TRUE(runtime.Snapshot().active);
}

TEST(TransitionRuntime, ReplacingARunningTransitionCountsItCancelled)
{
    TransitionRuntime runtime;
    runtime.Start(Fade(30, 1), 10);
    runtime.Advance(20);
    // The first fade is at 10 of 30 frames here. It counts as cancelled, not completed, and the
    // new one begins at 0 with its own start frame.
    runtime.Start(Fade(30, 2), 25);
    GraphicsTransitionSnapshot s = runtime.Snapshot();
    EXPECT_EQ(s.cancelledCount, 1u);
    EXPECT_EQ(s.completedCount, 0u);
    EXPECT_EQ(s.generation, 2u);
    EXPECT_EQ(s.startFrame, 25u);
    EXPECT_EQ(s.progress, 0.0);

    // An idle runtime replaces nothing.
    runtime.Complete();
    runtime.Start(Fade(30, 3), 60);
    s = runtime.Snapshot();
    EXPECT_EQ(s.cancelledCount, 1u);
    EXPECT_EQ(s.completedCount, 1u);
}

TEST(TransitionRuntime, RefusedStartsChangeNothing)
{
    // A clip with only a source is as good as no clip while that source has no first frame. Start
    // refuses it with the same message as a missing clip.
    auto source = std::make_shared<TestSource>();
    source->ready = false;
    auto waiting = std::make_shared<GraphicsStingerVideoClip>();
    waiting->Source = source;

    struct Case
    {
        const char* name;
        std::function<void(GraphicsTransitionStart&)> change;
        std::string message;
    };
    // The changes are applied to a valid fade, so what each one sets is the sole reason for the
    // refusal. A change that needs another kind replaces the whole start by Kind(1) or Kind(10)
    // first. The shader preset is checked even for kinds that use no shader, here a fade and a
    // cut, and must lie between 1 and 17.
    const std::vector<Case> cases{
        {"progress below 0", [](auto& s) { s.progress = -0.01; }, "Graphics transition progress must be between 0.0 and 1.0."},
        {"progress above 1", [](auto& s) { s.progress = 1.5; }, "Graphics transition progress must be between 0.0 and 1.0."},
        {"progress NaN", [](auto& s) { s.progress = kNaN; }, "Graphics transition progress must be between 0.0 and 1.0."},
        {"cut with a duration", [](auto& s) { s = Kind(1); s.durationFrames = 5; }, "Graphics cut transitions must have zero duration."},
        {"stinger without clip", [](auto& s) { s.kind = 6; }, "Graphics Stinger transitions require a decoded media clip."},
        {"stinger without frames", [](auto& s) { s.kind = 6; s.stingerClip = DecodedClip(0); }, "Graphics Stinger transitions require a decoded media clip."},
        {"stinger source not ready", [&](auto& s) { s.kind = 6; s.stingerClip = waiting; }, "Graphics Stinger transitions require a decoded media clip."},
        {"browser without page", [](auto& s) { s.kind = 10; }, "Graphics Browser transitions require an active browser frame source."},
        {"browser matte layout 3", [](auto& s) { s = Kind(10); s.browser.matteLayout = 3; }, "Graphics Browser transition matte layout is invalid."},
        {"shader preset 0 on a fade", [](auto& s) { s.effect.shaderPreset = 0; }, "Graphics shader transition preset is invalid."},
        {"shader preset 18 on a fade", [](auto& s) { s.effect.shaderPreset = 18; }, "Graphics shader transition preset is invalid."},
        {"shader preset 0 on a cut", [](auto& s) { s = Kind(1); s.effect.shaderPreset = 0; }, "Graphics shader transition preset is invalid."},
    };
    for (const Case& c : cases)
    {
        // A running stinger at 5 of 10 frames, so that a refused start which had already touched
        // the clip, the progress or the counters would show.
        TransitionRuntime runtime;
        runtime.Start(Kind(6), 100);
        runtime.Advance(105);
        const GraphicsTransitionSnapshot before = runtime.Snapshot();

        GraphicsTransitionStart start = Fade(10, 9);
        c.change(start);
        // Both the message and the second member of Thrown have to match.
        EXPECT_EQ(ThrownBy([&] { runtime.Start(start, 200); }), (Thrown{c.message, 0})) << c.name;

        const GraphicsTransitionSnapshot after = runtime.Snapshot();
        EXPECT_EQ(after.generation, before.generation) << c.name;
        EXPECT_EQ(after.kind, 6) << c.name;
        EXPECT_TRUE(after.active) << c.name;
        EXPECT_EQ(after.startFrame, 100u) << c.name;
        EXPECT_EQ(after.progress, before.progress) << c.name;
        // The same clip object, not an equal one: the refusal comes before the running transition
        // is replaced, which is also why the cancelled count stays at 0.
        EXPECT_EQ(after.stingerClip, before.stingerClip) << c.name;
        EXPECT_EQ(after.completedCount, 0u) << c.name;
        EXPECT_EQ(after.cancelledCount, 0u) << c.name;
    }
}

TEST(TransitionRuntime, EveryKindOfTheTableStarts)
{
    for (std::int32_t kind = 1; kind <= 10; ++kind)
    {
        TransitionRuntime runtime;
        // An empty Thrown stands for a call that threw nothing.
        EXPECT_EQ(ThrownBy([&] { runtime.Start(Kind(kind), 0); }), Thrown{}) << kind;
        EXPECT_EQ(runtime.Snapshot().kind, kind);
        // Kind 1 is the exception because a cut has already completed inside Start.
        EXPECT_EQ(runtime.Snapshot().active, kind != 1) << kind;
    }
    // The edges of the accepted ranges.
    GraphicsTransitionStart edges = Kind(10);
    // The highest accepted values; matte layout 3 and shader preset 18 are refused above.
    edges.browser.matteLayout = 2;
    edges.effect.shaderPreset = 17;
    TransitionRuntime accepting;
    EXPECT_EQ(ThrownBy([&] { accepting.Start(edges, 0); }), Thrown{});
    EXPECT_EQ(accepting.Snapshot().browser.matteLayout, 2u);
    EXPECT_EQ(accepting.Snapshot().effect.shaderPreset, 17);
    EXPECT_EQ(accepting.Snapshot().browser.feedId, L"browser-page");

    // Codes outside the table are stored as given.
    TransitionRuntime runtime;
    // Kind does not reject unknown codes and neither does Start, so whoever reads the snapshot has
    // to cope with a kind such as 42.
    runtime.Start(Kind(42), 0);
    EXPECT_EQ(runtime.Snapshot().kind, 42);
}

TEST(TransitionRuntime, StartClampsItsSettings)
{
    struct Case
    {
        const char* name;
        std::function<void(GraphicsTransitionStart&)> change;
        // Reads every setting as a double so that one table can hold integers and fractions. The
        // 32-bit values used here fit a double exactly.
        std::function<double(const GraphicsTransitionSnapshot&)> read;
        double expected;
    };
    // Out-of-range settings are pulled to the nearest limit and not refused, unlike the start
    // progress. The limits seen here include 0.01 to 0.99 for the switch point, 1 to 10 for swap
    // depth, 2 to 100 for diffuse samples and 0.5 to 8 for pixel power. A NaN goes to the lower
    // limit, so the switch point becomes 0.01 and swap depth 1. Codes, colours and the move
    // settings pass through unchanged, even a percentage of 250.
    const std::vector<Case> cases{
        {"switch point low", [](auto& s) { s.switchPoint = 0.0; }, [](auto& s) { return s.switchPoint; }, 0.01},
        {"switch point high", [](auto& s) { s.switchPoint = 1.0; }, [](auto& s) { return s.switchPoint; }, 0.99},
        {"switch point kept", [](auto& s) { s.switchPoint = 0.3; }, [](auto& s) { return s.switchPoint; }, 0.3},
        {"switch point NaN", [](auto& s) { s.switchPoint = kNaN; }, [](auto& s) { return s.switchPoint; }, 0.01},
        {"swap depth NaN", [](auto& s) { s.effect.swapDepth = kNaN; }, [](auto& s) { return s.effect.swapDepth; }, 1.0},
        {"luma softness", [](auto& s) { s.effect.lumaSoftness = 2.0; }, [](auto& s) { return s.effect.lumaSoftness; }, 1.0},
        {"luma softness negative", [](auto& s) { s.effect.lumaSoftness = -1.0; }, [](auto& s) { return s.effect.lumaSoftness; }, 0.0},
        {"swap reflection", [](auto& s) { s.effect.swapReflection = 3.0; }, [](auto& s) { return s.effect.swapReflection; }, 1.0},
        {"swap perspective", [](auto& s) { s.effect.swapPerspective = -3.0; }, [](auto& s) { return s.effect.swapPerspective; }, 0.0},
        {"swap depth low", [](auto& s) { s.effect.swapDepth = 0.2; }, [](auto& s) { return s.effect.swapDepth; }, 1.0},
        {"swap depth high", [](auto& s) { s.effect.swapDepth = 20.0; }, [](auto& s) { return s.effect.swapDepth; }, 10.0},
        {"diffuse samples 0", [](auto& s) { s.effect.diffuseSamples = 0; }, [](auto& s) { return double(s.effect.diffuseSamples); }, 2},
        {"diffuse samples 1", [](auto& s) { s.effect.diffuseSamples = 1; }, [](auto& s) { return double(s.effect.diffuseSamples); }, 2},
        {"diffuse samples 500", [](auto& s) { s.effect.diffuseSamples = 500; }, [](auto& s) { return double(s.effect.diffuseSamples); }, 100},
        {"page transparency", [](auto& s) { s.effect.pageTransparency = 1.5; }, [](auto& s) { return s.effect.pageTransparency; }, 1.0},
        {"pixel power low", [](auto& s) { s.effect.pixelPower = 0.1; }, [](auto& s) { return s.effect.pixelPower; }, 0.5},
        {"pixel power high", [](auto& s) { s.effect.pixelPower = 9.0; }, [](auto& s) { return s.effect.pixelPower; }, 8.0},
        {"pixel centre x", [](auto& s) { s.effect.pixelCenterX = -1.0; }, [](auto& s) { return s.effect.pixelCenterX; }, 0.0},
        {"pixel centre y", [](auto& s) { s.effect.pixelCenterY = 4.0; }, [](auto& s) { return s.effect.pixelCenterY; }, 1.0},
        {"zoom strength", [](auto& s) { s.effect.zoomStrength = 2.0; }, [](auto& s) { return s.effect.zoomStrength; }, 1.5},
        {"browser point", [](auto& s) { s.browser.switchFraction = 1.2; }, [](auto& s) { return s.browser.switchFraction; }, 1.0},
        {"stinger point", [](auto& s) { s.stingerPoint = -0.5; }, [](auto& s) { return s.stingerCutPoint; }, 0.0},
        {"stinger point kept", [](auto& s) { s.stingerPoint = 0.7; }, [](auto& s) { return s.stingerCutPoint; }, 0.7},
        {"easing unchanged", [](auto& s) { s.easing = 7; }, [](auto& s) { return double(s.easing); }, 7},
        {"direction unchanged", [](auto& s) { s.direction = 3; }, [](auto& s) { return double(s.direction); }, 3},
        {"colour unchanged", [](auto& s) { s.color = 0x12345678u; }, [](auto& s) { return double(s.fadeColorArgb); }, double(0x12345678u)},
        {"luma pattern unchanged", [](auto& s) { s.lumaWipePattern = 100; }, [](auto& s) { return double(s.lumaPattern); }, 100},
        {"luma invert unchanged", [](auto& s) { s.effect.lumaInvert = 1; }, [](auto& s) { return double(s.effect.lumaInvert); }, 1},
        {"move settings unchanged", [](auto& s) { s.effect.moveSettings.switchPointPercent = 250.0; }, [](auto& s) { return s.effect.moveSettings.switchPointPercent; }, 250.0},
    };
    for (const Case& c : cases)
    {
        TransitionRuntime runtime;
        GraphicsTransitionStart start = Fade(10);
        c.change(start);
        runtime.Start(start, 0);
        EXPECT_DOUBLE_EQ(c.read(runtime.Snapshot()), c.expected) << c.name;
    }
}

TEST(TransitionRuntime, LumaImagePathIsKeptOnlyForLumaWipes)
{
    for (const std::int32_t kind : {2, 8, 9})
    {
        TransitionRuntime runtime;
        GraphicsTransitionStart start = Kind(kind);
        start.lumaImagePath = L"/wipes/star.png";
        runtime.Start(start, 0);
        // Kinds 2 and 9 were given the same path and drop it, so a path in the snapshot means that
        // a luma wipe was started.
        EXPECT_EQ(runtime.Snapshot().lumaCustomImagePath, kind == 8 ? L"/wipes/star.png" : L"") << kind;
    }
}

TEST(TransitionRuntime, ManualProgressFollowsTheTBar)
{
    TransitionRuntime runtime;
    GraphicsTransitionStart start = Fade(40);
    start.manual = true;
    runtime.Start(start, 0);
    EXPECT_TRUE(runtime.Snapshot().manual);

    runtime.SetManualProgress(0.6);
    // By the clock, frame 39 of 40 would be 0.975. The progress stays at the 0.6 set by hand.
    runtime.Advance(39); // the frame clock does not move a manual transition
    EXPECT_EQ(runtime.Snapshot().progress, 0.6);

    // Reaching 1 by hand does not end the transition, however many frames pass. It stays active
    // until it is released to the clock, completed, cancelled or replaced.
    runtime.SetManualProgress(1.0);
    runtime.Advance(1000);
    EXPECT_TRUE(runtime.Snapshot().active);
    EXPECT_EQ(runtime.Snapshot().completedCount, 0u);

    const std::string range = "Graphics transition progress must be between 0.0 and 1.0.";
    for (const double refused : {1.5, -0.1, kNaN})
    {
        EXPECT_EQ(ThrownBy([&] { runtime.SetManualProgress(refused); }), (Thrown{range, 0})) << refused;
        // A refused value leaves the last accepted one in place; it is not clamped.
        EXPECT_EQ(runtime.Snapshot().progress, 1.0);
    }
}

TEST(TransitionRuntime, ManualOperationsRequireARunningManualTransition)
{
    const Thrown progress{"Graphics transition manual progress requires an active manual transition.", 0};
    const Thrown release{"Graphics transition manual release requires an active manual transition.", 0};
    TransitionRuntime idle;
    EXPECT_EQ(ThrownBy([&] { idle.SetManualProgress(0.5); }), progress);
    EXPECT_EQ(ThrownBy([&] { idle.ReleaseManual(1); }), release);

    TransitionRuntime automatic;
    automatic.Start(Fade(10), 0);
    EXPECT_EQ(ThrownBy([&] { automatic.SetManualProgress(0.5); }), progress);
    EXPECT_EQ(ThrownBy([&] { automatic.ReleaseManual(1); }), release);
    // The refused calls changed nothing: neither the progress nor the start frame of the automatic
    // transition moved.
    EXPECT_EQ(automatic.Snapshot().progress, 0.0);
    EXPECT_EQ(automatic.Snapshot().startFrame, 0u);

    // A manual transition that ended is no longer manual.
    TransitionRuntime ended;
    GraphicsTransitionStart start = Fade(10);
    start.manual = true;
    ended.Start(start, 0);
    // Complete clears the manual flag together with the active one, so a late T-bar move throws as
    // it does on an idle runtime.
    ended.Complete();
    EXPECT_EQ(ThrownBy([&] { ended.SetManualProgress(0.5); }), progress);
}

TEST(TransitionRuntime, ReleaseHandsTheTBarPositionToTheFrameClock)
{
    struct Case
    {
        std::uint64_t duration;
        double progress;
        std::uint64_t releaseFrame;
        std::uint64_t startFrame;
        std::uint64_t advanceFrame;
        double advanced;
        bool active;
    };
    // Release moves the start frame back by progress times duration, so the clock carries on from
    // the bar's position. At 0.25 of 40 frames that is 10 frames: released at 1000, the start
    // becomes 990, and frame 1010 gives 20 / 40 = 0.5. A part of a frame is dropped, so 1.5 frames
    // count as 1 and the start is 999. The start cannot go below 0: released at frame 10 with 20
    // frames done, it becomes 0, and frame 12 gives 12 / 40 = 0.3.
    for (const Case& c : {Case{40, 0.25, 1000, 990, 1010, 0.5, true},
                          Case{40, 0.0, 1000, 1000, 1010, 0.25, true},
                          Case{40, 1.0, 1000, 960, 1000, 1.0, false},
                          Case{3, 0.5, 1000, 999, 1001, 2.0 / 3.0, true},
                          Case{40, 0.5, 10, 0, 12, 0.3, true}})
    {
        TransitionRuntime runtime;
        GraphicsTransitionStart start = Fade(c.duration);
        start.manual = true;
        runtime.Start(start, 0);
        runtime.SetManualProgress(c.progress);
        runtime.ReleaseManual(c.releaseFrame);
        EXPECT_FALSE(runtime.Snapshot().manual);
        EXPECT_EQ(runtime.Snapshot().startFrame, c.startFrame) << c.progress << " at " << c.releaseFrame;
        runtime.Advance(c.advanceFrame);
        // In the three-frame case the result is (1001 - 999) / 3, which is 2 / 3.
        EXPECT_DOUBLE_EQ(runtime.Snapshot().progress, c.advanced) << c.progress << " at " << c.releaseFrame;
        EXPECT_EQ(runtime.Snapshot().active, c.active);
    }
}

TEST(TransitionRuntime, CompleteAndCancelEndARunningTransition)
{
    struct Case
    {
        bool complete;
        double progress;
        std::uint64_t completed;
        std::uint64_t cancelled;
    };
    // From 0.4, Complete moves the progress to 1 and Cancel takes it back to 0. Each raises only
    // its own counter.
    for (const Case& c : {Case{true, 1.0, 1, 0}, Case{false, 0.0, 0, 1}})
    {
        TransitionRuntime runtime;
        GraphicsTransitionStart start = Kind(6);
        start.manual = true;
        runtime.Start(start, 0);
        runtime.SetManualProgress(0.4);
        c.complete ? runtime.Complete() : runtime.Cancel();
        GraphicsTransitionSnapshot s = runtime.Snapshot();
        EXPECT_FALSE(s.active);
        EXPECT_FALSE(s.manual);
        EXPECT_FALSE(s.stingerClip);
        EXPECT_EQ(s.progress, c.progress);
        EXPECT_EQ(s.kind, 6); // the last kind stays
        EXPECT_EQ(s.completedCount, c.completed);
        EXPECT_EQ(s.cancelledCount, c.cancelled);

        // On the idle runtime both do nothing.
        runtime.Complete();
        // Had Cancel acted on the idle runtime, the completed case would lose its progress of 1
        // and gain a cancellation.
        runtime.Cancel();
        s = runtime.Snapshot();
        EXPECT_EQ(s.progress, c.progress);
        EXPECT_EQ(s.completedCount, c.completed);
        EXPECT_EQ(s.cancelledCount, c.cancelled);
    }
}

TEST(StingerVideoClip, DecodedFramesFollowTheProgress)
{
    const std::shared_ptr<GraphicsStingerVideoClip> clip = DecodedClip(30);
    // The index is progress times the frame count, rounded down and held within the list. 0.5 of
    // 30 gives 15, and 0.999 gives 29.97 and so 29. A progress of 1 would give 30, one past the
    // end, and is held at 29. Values outside 0 to 1 end at the first or last frame.
    for (const auto& [progress, index] :
         {std::pair{0.0, 0u}, {0.5, 15u}, {1.0, 29u}, {0.999, 29u}, {-2.0, 0u}, {7.0, 29u}})
    {
        const GraphicsStingerVideoFrameLease lease = clip->AcquireFrame(progress);
        ASSERT_TRUE(lease);
        // The address is compared, so the lease must point into the clip's own list and not at a
        // copy.
        EXPECT_EQ(lease.Frame(), &clip->Frames[index]) << progress;
    }
    EXPECT_EQ(clip->EstimatedFrameCount(), 30u);
}

TEST(StingerVideoClip, TransitionShowsTheFrameOfItsProgress)
{
    TransitionRuntime runtime;
    GraphicsTransitionStart start = Fade(30);
    start.kind = 6;
    start.stingerClip = DecodedClip(30);
    runtime.Start(start, 0);
    // Half of 30 frames is a progress of 0.5, which picks frame 15 of the 30 decoded ones.
    runtime.Advance(15);
    GraphicsTransitionSnapshot s = runtime.Snapshot();
    ASSERT_TRUE(s.stingerClip);
    EXPECT_EQ(s.stingerClip->AcquireFrame(s.progress).Frame()->FrameStamp, 15u);
    // The last frame before completion releases the clip.
    runtime.Advance(29);
    s = runtime.Snapshot();
    // At frame 29 of 30 the transition is still active and its clip is there to ask; a progress of
    // 1 gives the last decoded frame.
    EXPECT_EQ(s.stingerClip->AcquireFrame(1.0).Frame()->FrameStamp, 29u);
}

TEST(StingerVideoClip, ShapesReportFramesAndCounts)
{
    auto source = std::make_shared<TestSource>();
    auto playback = std::make_shared<TestPlayback>(1);

    GraphicsStingerVideoClip empty;
    EXPECT_FALSE(empty.HasFrames());
    EXPECT_EQ(empty.EstimatedFrameCount(), 0u);
    // A clip with nothing in it gives an empty lease and does not throw, unlike a failed playback.
    EXPECT_FALSE(empty.AcquireFrame(0.5));

    GraphicsStingerVideoClip withTemplate;
    // A template alone counts as having frames, without decoded frames, source or playback.
    withTemplate.TemplateStinger = std::make_shared<TestTemplate>();
    EXPECT_TRUE(withTemplate.HasFrames());

    GraphicsStingerVideoClip streaming;
    streaming.Source = source;
    streaming.Playback = playback;
    EXPECT_TRUE(streaming.HasFrames());
    // The playback reports no length of its own here, so the estimate of 90 comes from the source.
    EXPECT_EQ(streaming.EstimatedFrameCount(), 90u);
    // The playback decides once it exists, whatever the source says.
    playback->ready = false;
    EXPECT_FALSE(streaming.HasFrames());
    // Without a playback the answer falls back to the source, which is still ready at this point.
    streaming.Playback = nullptr;
    EXPECT_TRUE(streaming.HasFrames());
    source->ready = false;
    EXPECT_FALSE(streaming.HasFrames());
}

TEST(StingerVideoClip, PlaybackFramesAreLeasedAndAFailedPlaybackThrows)
{
    auto playback = std::make_shared<TestPlayback>(4);
    GraphicsStingerVideoClip clip;
    clip.Playback = playback;
    const GraphicsStingerVideoFrameLease lease = clip.AcquireFrame(0.75);
    ASSERT_TRUE(lease);
    EXPECT_EQ(lease.Frame()->FrameStamp, 4u);
    EXPECT_EQ(playback->lastProgress, 0.75);

    // The playback still reports a frame, yet the failure wins and AcquireFrame throws.
    playback->failed = true;
    EXPECT_EQ(ThrownBy([&] { clip.AcquireFrame(0.5); }),
              (Thrown{"Graphics Stinger transition media playback failed.", 0}));
}

TEST(StingerPlaybackClip, SharedShapesAreReturnedAsTheyAre)
{
    EXPECT_FALSE(CreateGraphicsStingerPlaybackClip(nullptr));

    const std::shared_ptr<const GraphicsStingerVideoClip> decoded = DecodedClip(2);
    // The same object comes back, not a copy. Decoded frames are picked by progress alone, so
    // several transitions can read one clip.
    EXPECT_EQ(CreateGraphicsStingerPlaybackClip(decoded), decoded);

    auto withTemplate = std::make_shared<GraphicsStingerVideoClip>();
    withTemplate->TemplateStinger = std::make_shared<TestTemplate>();
    EXPECT_EQ(CreateGraphicsStingerPlaybackClip(withTemplate), withTemplate);

    // A playback without a source cannot restart: shared while it is healthy.
    auto playback = std::make_shared<TestPlayback>(1);
    auto playing = std::make_shared<GraphicsStingerVideoClip>();
    playing->Playback = playback;
    EXPECT_EQ(CreateGraphicsStingerPlaybackClip(playing), playing);
    playback->failed = true;
    // Failed or without a frame, it gives a null clip and no exception. Only a source that cannot
    // deliver a working playback throws.
    EXPECT_FALSE(CreateGraphicsStingerPlaybackClip(playing));
    playback->failed = false;
    playback->ready = false;
    EXPECT_FALSE(CreateGraphicsStingerPlaybackClip(playing));

    EXPECT_FALSE(CreateGraphicsStingerPlaybackClip(std::make_shared<GraphicsStingerVideoClip>()));
}

TEST(StingerPlaybackClip, EveryTransitionGetsAFreshPlaybackOfTheSource)
{
    auto source = std::make_shared<TestSource>();
    auto prepared = std::make_shared<GraphicsStingerVideoClip>();
    prepared->Source = source;
    // These matte settings describe how the video is to be read, so each new clip has to carry
    // them along with the source.
    prepared->TrackMatteEnabled = true;
    prepared->LumaMatte = true;
    prepared->MatteOnly = true;
    prepared->MatteLayout = 2;

    const auto first = CreateGraphicsStingerPlaybackClip(prepared);
    const auto second = CreateGraphicsStingerPlaybackClip(prepared);
    ASSERT_TRUE(first && second);
    // One playback was created per call, and their stamps 1 and 2 show that each clip reads from
    // its own.
    EXPECT_EQ(source->created, 2u);
    EXPECT_NE(first->Playback, second->Playback);
    EXPECT_EQ(first->AcquireFrame(0.0).Frame()->FrameStamp, 1u);
    EXPECT_EQ(second->AcquireFrame(0.0).Frame()->FrameStamp, 2u);
    EXPECT_EQ(first->Source, source);
    EXPECT_TRUE(first->TrackMatteEnabled && first->LumaMatte && first->MatteOnly);
    EXPECT_EQ(first->MatteLayout, 2u);
    EXPECT_FALSE(prepared->Playback); // the prepared clip stays reusable

    // A source whose playback already runs gets a new one too.
    prepared->Playback = std::make_shared<TestPlayback>(50);
    const auto third = CreateGraphicsStingerPlaybackClip(prepared);
    // Stamp 3 is a new playback from the source; the one already running, stamped 50, is not
    // handed on.
    EXPECT_EQ(third->AcquireFrame(0.0).Frame()->FrameStamp, 3u);

    // A source without a first frame yields nothing and starts nothing.
    prepared->Playback = nullptr;
    source->ready = false;
    EXPECT_FALSE(CreateGraphicsStingerPlaybackClip(prepared));
    // Readiness is asked before CreatePlayback is called, otherwise the count would be 4.
    EXPECT_EQ(source->created, 3u);
}

TEST(StingerPlaybackClip, APlaybackThatCannotStartRefusesTheTransition)
{
    struct Case
    {
        const char* name;
        bool creates;
        bool ready;
        bool failed;
    };
    // The source itself is ready in all three cases, so the clip passes the check for frames and
    // fails only when the playback is made. Whether there is no playback, a failed one or one
    // without a frame, the message is the same.
    for (const Case& c : {Case{"no playback", false, true, false}, Case{"failed", true, true, true},
                          Case{"no frame", true, false, false}})
    {
        auto source = std::make_shared<TestSource>();
        source->createsPlayback = c.creates;
        source->nextReady = c.ready;
        source->nextFailed = c.failed;
        auto prepared = std::make_shared<GraphicsStingerVideoClip>();
        prepared->Source = source;
        const Thrown expected{"Graphics Stinger transition media playback could not start.", 0};
        EXPECT_EQ(ThrownBy([&] { CreateGraphicsStingerPlaybackClip(prepared); }), expected) << c.name;

        TransitionRuntime runtime;
        runtime.Start(Fade(10, 3), 0);
        GraphicsTransitionStart start = Fade(10, 4);
        start.kind = 6;
        start.stingerClip = prepared;
        // Start has to create the playback before it replaces the running fade. In the opposite
        // order the fade of generation 3 would be gone and counted as cancelled, with no stinger
        // to take its place.
        EXPECT_EQ(ThrownBy([&] { runtime.Start(start, 5); }), expected) << c.name;
        EXPECT_EQ(runtime.Snapshot().generation, 3u) << c.name;
        EXPECT_EQ(runtime.Snapshot().cancelledCount, 0u) << c.name;
    }
}

TEST(StingerPlaybackClip, StingerStartPlaysItsOwnPlayback)
{
    auto source = std::make_shared<TestSource>();
    auto prepared = std::make_shared<GraphicsStingerVideoClip>();
    prepared->Source = source;
    TransitionRuntime program;
    TransitionRuntime preview;
    GraphicsTransitionStart start = Fade(10);
    start.kind = 6;
    start.stingerClip = prepared;
    // Both runtimes are given the same prepared clip. Each Start makes its own clip and playback
    // from it, hence the count of 2, so program and preview can stand at different points of the
    // same video.
    program.Start(start, 0);
    preview.Start(start, 0);
    ASSERT_TRUE(program.Snapshot().stingerClip && preview.Snapshot().stingerClip);
    EXPECT_NE(program.Snapshot().stingerClip, prepared);
    EXPECT_NE(program.Snapshot().stingerClip->Playback, preview.Snapshot().stingerClip->Playback);
    EXPECT_EQ(source->created, 2u);
}

} // namespace
