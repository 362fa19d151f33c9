/*
 * Chooses how a program transition is drawn and which scenes take part, by checking the render
 * state's transition block against a snapshot of the transition's progress. When the two disagree
 * or something needed is absent, the plan keeps its default kind and gets no layers. The
 * visibility functions translate an item's own transition into the same snapshot type, and the
 * last two helpers turn transition settings into a colour opacity and a shader mode number.
 */
#include "runtime/graphics/composition/TransitionPlans.h"

#include "runtime/graphics/StingerVideoClip.h"
#include "runtime/graphics/composition/DisplayFeedResolution.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Graphics::Composition
{
namespace
{

// Compared directly with the kinds in the render state and the snapshot, so the numbers have to
// agree with both.
enum : std::int32_t
{
    KindFade = 2,
    KindSwipe = 3,
    KindSlide = 4,
    KindMove = 5,
    KindStinger = 6,
    KindFadeToColor = 7,
    KindLumaWipe = 8,
    KindShader = 9,
    KindBrowser = 10,
};

// Call order is layer order. The array needs room for two layers, the largest number added to a
// plan here.
void AddLayer(ProgramTransitionPlan& plan, const SceneRenderScene* scene) noexcept
{
    ProgramTransitionLayer& layer = plan.Layers[plan.LayerCount++];
    layer.Scene = scene;
}

// The outgoing scene becomes layer 0 and the incoming one layer 1.
void SetPair(ProgramTransitionPlan& plan, std::uint32_t kind, const SceneRenderScene* from,
             const SceneRenderScene* to) noexcept
{
    plan.Kind = kind;
    AddLayer(plan, from);
    AddLayer(plan, to);
}

} // namespace

ProgramTransitionPlan BuildProgramTransitionPlan(const SceneRenderState& state, const std::wstring& layoutId,
                                                 const GraphicsTransitionSnapshot& snapshot)
{
    ProgramTransitionPlan plan;
    const SceneRenderTransitionState& block = state.transition;
    // State and snapshot must describe the same run: a snapshot whose generation differs from the
    // block's sequence would apply its progress to the wrong pair of scenes.
    if (!block.running || block.sequence != snapshot.generation)
    {
        return plan;
    }
    const SceneRenderScene* from = FindScene(state, layoutId, block.fromSceneId);
    const SceneRenderScene* to = FindScene(state, layoutId, block.toSceneId);
    if (from == nullptr || to == nullptr)
    {
        return plan;
    }
    plan.Progress = ClampUnitInterval(snapshot.progress);
    if (!snapshot.active)
    {
        // A finished transition shows the incoming scene.
        if (plan.Progress >= 1.0)
        {
            plan.Kind = ProgramTransitionLayers;
            AddLayer(plan, to);
        }
        return plan;
    }
    // Checked after the inactive branch, so a finished transition shows its incoming scene
    // whatever kind the snapshot holds.
    if (snapshot.kind != block.kind)
    {
        return plan;
    }
    switch (snapshot.kind)
    {
    case KindFade:
    case KindSwipe:
    case KindSlide:
    case KindFadeToColor:
    case KindShader:
        SetPair(plan, ProgramTransitionShader, from, to);
        break;
    case KindMove:
        SetPair(plan, ProgramTransitionMove, from, to);
        break;
    case KindStinger:
        // A stinger shows one scene at a time. With a cut point of 0.5, progress 0.49 still gives
        // the outgoing scene and 0.5 already the incoming one. Without a clip that has frames, no
        // layer is added.
        if (snapshot.stingerClip && snapshot.stingerClip->HasFrames())
        {
            plan.Kind = ProgramTransitionStinger;
            AddLayer(plan, plan.Progress >= ClampUnitInterval(snapshot.stingerCutPoint) ? to : from);
        }
        break;
    case KindLumaWipe:
        SetPair(plan, ProgramTransitionLumaWipe, from, to);
        break;
    case KindBrowser:
        if (!snapshot.browser.feedId.empty())
        {
            SetPair(plan, ProgramTransitionBrowser, from, to);
        }
        break;
    default:
        break;
    }
    return plan;
}

GraphicsTransitionSnapshot VisibilityLumaTransitionSnapshot(const SceneRenderItem::VisibilityTransition& transition)
{
    GraphicsTransitionSnapshot snapshot;
    snapshot.active = transition.active;
    snapshot.kind = KindLumaWipe;
    snapshot.progress = ClampUnitInterval(transition.progress);
    snapshot.lumaPattern = transition.lumaWipePattern;
    snapshot.lumaCustomImagePath = transition.lumaImagePath;
    snapshot.effect.lumaInvert = transition.effect.lumaInvert;
    snapshot.effect.lumaSoftness = ClampUnitInterval(transition.effect.lumaSoftness);
    return snapshot;
}

GraphicsTransitionSnapshot VisibilityShaderTransitionSnapshot(const SceneRenderItem::VisibilityTransition& transition)
{
    GraphicsTransitionSnapshot snapshot;
    snapshot.active = transition.active;
    snapshot.kind = KindShader;
    snapshot.progress = ClampUnitInterval(transition.progress);
    // Unclamped: the constant block enforces the ranges.
    StoreShaderTransitionSettings(LoadShaderTransitionSettings(transition.effect), snapshot.effect);
    return snapshot;
}

// The clip is passed on without the HasFrames check that the program plan makes, so a user of this
// snapshot has to allow for a clip that is absent or has no frames.
GraphicsTransitionSnapshot VisibilityStingerTransitionSnapshot(const SceneRenderItem::VisibilityTransition& transition)
{
    GraphicsTransitionSnapshot snapshot;
    snapshot.active = transition.active;
    snapshot.kind = KindStinger;
    snapshot.progress = ClampUnitInterval(transition.progress);
    snapshot.stingerCutPoint = ClampUnitInterval(transition.stingerPoint);
    snapshot.stingerClip = transition.stingerClip;
    return snapshot;
}

double VisibilityTransitionColorOpacityScale(const SceneRenderItem::VisibilityTransition& transition)
{
    if (!transition.active || transition.kind != KindFadeToColor)
    {
        return 0.0;
    }
    const double p = ClampUnitInterval(transition.progress);
    // The opacity rises to 1 at the switch point and falls back to 0 at the end. With h = 0.25, p
    // = 0.1 gives 0.4, p = 0.25 gives 1 and p = 0.625 gives 0.5. Keeping h within 0.01 to 0.99
    // keeps both divisors above zero, and the finite check is needed because std::clamp would let
    // a NaN through.
    const double h = std::isfinite(transition.switchPoint) ? std::clamp(transition.switchPoint, 0.01, 0.99) : 0.01;
    return p <= h ? ClampUnitInterval(p / h) : ClampUnitInterval(1.0 - (p - h) / (1.0 - h));
}

// Patterns 2 to 5 map to the number one lower and 100 stays 100. Other values, 1 included, give
// mode 0.
float LumaPatternShaderMode(std::int32_t pattern) noexcept
{
    switch (pattern)
    {
    case 2:
        return 1.0f;
    case 3:
        return 2.0f;
    case 4:
        return 3.0f;
    case 5:
        return 4.0f;
    case 100:
        return 100.0f;
    default:
        return 0.0f;
    }
}

} // namespace Orvex::Native::Graphics::Composition
