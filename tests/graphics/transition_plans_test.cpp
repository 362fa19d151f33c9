/*
 * Decides what is drawn during a transition. For the program, a render state and a transition
 * snapshot are joined into a plan that names its kind, its layers and its progress; the two must
 * agree on sequence and kind, or nothing is drawn. For a single layer's show or hide transition,
 * separate functions build a snapshot for the luma, shader or stinger pass, and others give the
 * colour opacity and the shader mode of a luma pattern.
 */
#include "runtime/graphics/StingerVideoClip.h"
#include "runtime/graphics/composition/TransitionPlans.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::Composition;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::shared_ptr<const GraphicsStingerVideoClip> ClipWithFrames(std::size_t count)
{
    auto clip = std::make_shared<GraphicsStingerVideoClip>();
    clip->Frames.resize(count);
    return clip;
}

// A layout "L" with the outgoing scene "A" and the incoming scene "B", and a render state
// whose transition block belongs to the transition of sequence 7.
class ProgramTransitionPlanTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const wchar_t* id : {L"A", L"B"})
        {
            SceneRenderScene scene;
            scene.id = id;
            scene.layoutId = L"L";
            state.scenes.push_back(scene);
        }
        state.transition.sequence = 7;
        state.transition.running = true;
        state.transition.kind = 2;
        state.transition.fromSceneId = L"A";
        state.transition.toSceneId = L"B";
        // Has to equal the transition's sequence, 7. The tests break this link on purpose to get
        // an empty plan.
        snapshot.generation = 7;
        snapshot.active = true;
        snapshot.kind = 2;
        snapshot.progress = 0.4;
    }

    // Both sides change together, because a plan whose snapshot and state differ in kind comes out
    // empty.
    void SetKind(std::int32_t kind)
    {
        state.transition.kind = kind;
        snapshot.kind = kind;
    }

    ProgramTransitionPlan Build() const { return BuildProgramTransitionPlan(state, L"L", snapshot); }

    // Returns an address inside state.scenes, or null for an unknown id. Comparing it with a
    // layer's Scene shows that the plan points at the state's own scenes, so the vector must not
    // grow or go away while a plan is in use.
    const SceneRenderScene* Scene(const wchar_t* id) const
    {
        for (const SceneRenderScene& scene : state.scenes)
        {
            if (scene.id == id)
            {
                return &scene;
            }
        }
        return nullptr;
    }

    SceneRenderState state;
    GraphicsTransitionSnapshot snapshot;
};

TEST_F(ProgramTransitionPlanTest, KindsJoinOutgoingAndIncomingScenes)
{
    struct Case
    {
        std::int32_t transitionKind;
        std::uint32_t planKind;
    };
    // Five of these kinds share plan kind 5, while 5 and 8 have their own. Layer 0 is the outgoing
    // scene and layer 1 the incoming one, placed at full opacity without an offset.
    for (const Case& c : {Case{2, 5}, Case{3, 5}, Case{4, 5}, Case{7, 5}, Case{9, 5}, Case{5, 2}, Case{8, 4}})
    {
        SetKind(c.transitionKind);
        const ProgramTransitionPlan plan = Build();
        EXPECT_EQ(plan.Kind, c.planKind) << c.transitionKind;
        ASSERT_EQ(plan.LayerCount, 2u) << c.transitionKind;
        EXPECT_EQ(plan.Layers[0].Scene, Scene(L"A"));
        EXPECT_EQ(plan.Layers[1].Scene, Scene(L"B"));
        EXPECT_EQ(plan.Layers[1].Opacity, 1.0);
        EXPECT_EQ(plan.Layers[1].OffsetX, 0.0);
        EXPECT_EQ(plan.Progress, 0.4);
        EXPECT_EQ(plan.CoverOpacity, 0.0);
    }
    // These kinds draw nothing but still report the progress of 0.4. With a wrong generation or a
    // missing scene the progress is 0 instead.
    for (const std::int32_t kind : {1, 11, 0})
    {
        SetKind(kind);
        const ProgramTransitionPlan plan = Build();
        EXPECT_EQ(plan.Kind, 0u) << kind;
        EXPECT_EQ(plan.LayerCount, 0u) << kind;
        EXPECT_EQ(plan.Progress, 0.4) << kind;
    }
}

TEST_F(ProgramTransitionPlanTest, AnotherTransitionOrMissingSceneDrawsNothing)
{
    snapshot.generation = 8;
    ProgramTransitionPlan plan = Build();
    EXPECT_EQ(plan.Kind, 0u);
    EXPECT_EQ(plan.Progress, 0.0);

    snapshot.generation = 7;
    state.transition.running = false;
    EXPECT_EQ(Build().Kind, 0u);

    state.transition.running = true;
    state.transition.toSceneId = L"C";
    plan = Build();
    EXPECT_EQ(plan.Kind, 0u);
    EXPECT_EQ(plan.Progress, 0.0);

    // The scenes are looked up on the layout asked for.
    state.transition.toSceneId = L"B";
    EXPECT_EQ(BuildProgramTransitionPlan(state, L"M", snapshot).Kind, 0u);
    EXPECT_EQ(Build().Kind, 5u);
}

TEST_F(ProgramTransitionPlanTest, KindMustMatchTheTransitionBlock)
{
    // Kinds 8 and 9 each give a plan when both sides agree, so the empty result comes from the
    // mismatch alone.
    snapshot.kind = 8;
    state.transition.kind = 9;
    const ProgramTransitionPlan plan = Build();
    EXPECT_EQ(plan.Kind, 0u);
    EXPECT_EQ(plan.Progress, 0.4);
}

TEST_F(ProgramTransitionPlanTest, FinishedTransitionShowsTheIncomingScene)
{
    snapshot.active = false;
    snapshot.progress = 1.0;
    ProgramTransitionPlan plan = Build();
    EXPECT_EQ(plan.Kind, 1u);
    ASSERT_EQ(plan.LayerCount, 1u);
    EXPECT_EQ(plan.Layers[0].Scene, Scene(L"B"));

    // Inactive but short of 1 is not finished: there is no layer, yet the progress is passed on.
    snapshot.progress = 0.99;
    plan = Build();
    EXPECT_EQ(plan.Kind, 0u);
    EXPECT_EQ(plan.LayerCount, 0u);
    EXPECT_EQ(plan.Progress, 0.99);

    // Clamped: above 1 counts as finished, a NaN as 0.
    snapshot.progress = 3.0;
    EXPECT_EQ(Build().Kind, 1u);
    // Infinity is not clamped down to 1 as 3.0 is; it counts as 0, like a NaN.
    for (const double unusable : {kNaN, std::numeric_limits<double>::infinity()})
    {
        snapshot.progress = unusable;
        plan = Build();
        EXPECT_EQ(plan.Kind, 0u);
        EXPECT_EQ(plan.Progress, 0.0);
    }
}

TEST_F(ProgramTransitionPlanTest, StingerCutsAtItsCutPoint)
{
    SetKind(6);
    EXPECT_EQ(Build().Kind, 0u); // no clip
    snapshot.stingerClip = ClipWithFrames(0);
    EXPECT_EQ(Build().Kind, 0u); // a clip without frames

    snapshot.stingerClip = ClipWithFrames(3);
    struct Case
    {
        double cutPoint;
        double progress;
        const wchar_t* shown;
    };
    // The incoming scene shows once progress reaches the cut point, so 0.5 against 0.5 already
    // gives B. A cut point of 1.7 counts as 1, which keeps A up to 0.99. A NaN counts as 0, which
    // shows B from the start.
    for (const Case& c : {Case{0.5, 0.49, L"A"}, Case{0.5, 0.5, L"B"}, Case{1.7, 0.99, L"A"}, Case{1.7, 1.0, L"B"},
                          Case{kNaN, 0.0, L"B"}})
    {
        snapshot.stingerCutPoint = c.cutPoint;
        snapshot.progress = c.progress;
        const ProgramTransitionPlan plan = Build();
        EXPECT_EQ(plan.Kind, 3u);
        ASSERT_EQ(plan.LayerCount, 1u);
        EXPECT_EQ(plan.Layers[0].Scene, Scene(c.shown)) << c.cutPoint << " " << c.progress;
    }
}

TEST_F(ProgramTransitionPlanTest, BrowserTransitionNeedsItsPage)
{
    SetKind(10);
    EXPECT_EQ(Build().Kind, 0u);
    snapshot.browser.feedId = L"browser-page";
    const ProgramTransitionPlan plan = Build();
    EXPECT_EQ(plan.Kind, 6u);
    EXPECT_EQ(plan.LayerCount, 2u);
}

TEST(VisibilityTransitionSnapshots, TakeOnlyWhatTheirPassReads)
{
    SceneRenderVisibilityTransition transition; // a channel layer's transition
    transition.active = true;
    transition.kind = 3;
    transition.progress = 1.5;
    transition.direction = 3;
    transition.switchPoint = 0.2;
    transition.color = 0xFF112233u;
    transition.lumaWipePattern = 100;
    transition.lumaImagePath = L"/wipes/star.png";
    transition.effect.lumaInvert = 1;
    transition.effect.lumaSoftness = 1.5;
    transition.effect.shaderPreset = 14;
    transition.effect.swapDepth = 40.0;
    transition.effect.diffuseSamples = 500;
    transition.stingerPoint = -2.0;
    transition.stingerClip = ClipWithFrames(2);

    // The kind becomes 8 whatever the transition's own kind of 3 says. Progress and softness, both
    // 1.5, are cut to 1. Direction, switch point, colour and clip were set above but are not
    // taken, so the snapshot's defaults remain.
    const GraphicsTransitionSnapshot luma = VisibilityLumaTransitionSnapshot(transition);
    EXPECT_TRUE(luma.active);
    EXPECT_EQ(luma.kind, 8);
    EXPECT_EQ(luma.progress, 1.0);
    EXPECT_EQ(luma.lumaPattern, 100);
    EXPECT_EQ(luma.lumaCustomImagePath, L"/wipes/star.png");
    EXPECT_EQ(luma.effect.lumaInvert, 1u);
    EXPECT_EQ(luma.effect.lumaSoftness, 1.0);
    EXPECT_EQ(luma.effect.shaderPreset, 1); // shader settings are not the luma pass's
    EXPECT_EQ(luma.direction, 1);
    EXPECT_EQ(luma.switchPoint, 0.5);
    EXPECT_EQ(luma.fadeColorArgb, 0xFF000000u);
    EXPECT_FALSE(luma.stingerClip);

    // The opposite choice from the luma pass: the shader settings come through, and lumaInvert and
    // the pattern stay at their defaults.
    const GraphicsTransitionSnapshot shader = VisibilityShaderTransitionSnapshot(transition);
    EXPECT_EQ(shader.kind, 9);
    EXPECT_EQ(shader.progress, 1.0);
    EXPECT_EQ(shader.effect.shaderPreset, 14);
    EXPECT_EQ(shader.effect.swapDepth, 40.0); // unclamped here
    EXPECT_EQ(shader.effect.diffuseSamples, 500);
    EXPECT_EQ(shader.effect.lumaInvert, 0u);
    EXPECT_EQ(shader.lumaPattern, 1);
    EXPECT_EQ(shader.direction, 1);

    const GraphicsTransitionSnapshot stinger = VisibilityStingerTransitionSnapshot(transition);
    EXPECT_EQ(stinger.kind, 6);
    EXPECT_EQ(stinger.stingerCutPoint, 0.0);
    EXPECT_EQ(stinger.stingerClip, transition.stingerClip);
    EXPECT_EQ(stinger.effect.shaderPreset, 1);

    transition.active = false;
    transition.progress = -1.0;
    // A NaN softness ends at 0, the same as the negative value below.
    transition.effect.lumaSoftness = kNaN;
    transition.stingerClip.reset();
    EXPECT_FALSE(VisibilityLumaTransitionSnapshot(transition).active);
    EXPECT_EQ(VisibilityLumaTransitionSnapshot(transition).progress, 0.0);
    EXPECT_EQ(VisibilityLumaTransitionSnapshot(transition).effect.lumaSoftness, 0.0);
    transition.effect.lumaSoftness = -0.5;
    EXPECT_EQ(VisibilityLumaTransitionSnapshot(transition).effect.lumaSoftness, 0.0);
    EXPECT_FALSE(VisibilityStingerTransitionSnapshot(transition).stingerClip);
}

TEST(VisibilityTransitionColorOpacity, RisesToTheSwitchPointAndFallsBack)
{
    SceneRenderItem::VisibilityTransition transition;
    transition.active = true;
    transition.kind = 7;
    transition.switchPoint = 0.5;
    // Rising is progress over switch point, 0.25 / 0.5 = 0.5. Falling is the rest over the rest,
    // (1 - 0.75) / (1 - 0.5) = 0.5.
    for (const auto& [p, expected] : {std::pair{0.0, 0.0}, {0.25, 0.5}, {0.5, 1.0}, {0.75, 0.5}, {1.0, 0.0}})
    {
        transition.progress = p;
        EXPECT_NEAR(VisibilityTransitionColorOpacityScale(transition), expected, 1e-12) << p;
    }
    transition.show = false; // the same while hiding
    transition.progress = 0.25;
    EXPECT_NEAR(VisibilityTransitionColorOpacityScale(transition), 0.5, 1e-12);

    // A switch point of 0 (or NaN) counts as 0.01.
    for (const double switchPoint : {0.0, kNaN})
    {
        // With 0.01 as the switch point, 0.005 / 0.01 = 0.5 on the rise and (1 - 0.505) / 0.99 =
        // 0.5 on the fall. The limit keeps the rise from dividing by zero.
        transition.switchPoint = switchPoint;
        transition.progress = 0.005;
        EXPECT_NEAR(VisibilityTransitionColorOpacityScale(transition), 0.5, 1e-12);
        transition.progress = 0.505;
        EXPECT_NEAR(VisibilityTransitionColorOpacityScale(transition), 0.5, 1e-12);
    }
    transition.switchPoint = 1.0; // counts as 0.99
    transition.progress = 0.995;
    EXPECT_NEAR(VisibilityTransitionColorOpacityScale(transition), 0.5, 1e-9);

    transition.switchPoint = 0.5;
    transition.progress = 0.5;
    // Progress sits at the peak, where kind 7 gives 1, so the 0 is due to the kind and, below, to
    // the inactive state.
    transition.kind = 2;
    EXPECT_EQ(VisibilityTransitionColorOpacityScale(transition), 0.0);
    transition.kind = 7;
    transition.active = false;
    EXPECT_EQ(VisibilityTransitionColorOpacityScale(transition), 0.0);
}

TEST(LumaPatternShaderMode, PatternsGiveShaderModes)
{
    // Patterns 1 to 5 map to one less, 100 stays 100, and the other two codes tried, 6 and 0, fall
    // back to mode 0.
    for (const auto& [pattern, mode] :
         {std::pair{1, 0.0f}, {2, 1.0f}, {3, 2.0f}, {4, 3.0f}, {5, 4.0f}, {6, 0.0f}, {100, 100.0f}, {0, 0.0f}})
    {
        EXPECT_EQ(LumaPatternShaderMode(pattern), mode) << pattern;
    }
}

} // namespace
