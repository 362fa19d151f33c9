/*
 * Computes the geometry, opacity and effect offsets of a node at one moment by running the
 * matching animations of the node and its ancestors over its stored values. The resolver starts
 * from the base values, applies the change each ancestor undergoes from the outermost inwards,
 * then the node's own animations, its image sequence preview and its follow effect. The settings
 * and the storyboard name decide whether an animation runs and which clock it reads. Following
 * another node re-enters the resolver, so the set of ids under resolution is shared through the
 * recursion to stop cycles. Animations build on each other's result, which makes their order in
 * the index significant.
 */
#include "runtime/motion/render/MotionNodeRuntimeTransforms.h"

#include "foundation/text/WideClasses.h"
#include "runtime/motion/assets/MotionImageAssetPreparation.h"
#include "runtime/motion/render/MotionAnimationPresets.h"
#include "runtime/motion/render/MotionRenderPropertyReaders.h"
#include "runtime/motion/vocabulary/MotionAnimationParameters.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace Orvex::Native::Motion::Sources
{

using namespace std::string_view_literals;
namespace
{

using PropertyKey = MotionTemplateElementPropertyKey;

// The comparison is exact, so the name must arrive folded, as ApplyNodeRuntimeModifiers passes it;
// "Data Change In" as typed would not match.
bool IsDataChangeStoryboard(std::wstring_view storyboard)
{
    return storyboard == L"data change in"sv || storyboard == L"data change out"sv;
}

// These storyboards take a node away, which turns the direction of `presence` round in
// ApplyAnimation.
bool IsOutStoryboard(std::wstring_view storyboard)
{
    return storyboard == L"transition out"sv || storyboard == L"data change out"sv;
}

// An event may name the target node's id, the node's name or the animation's display name, so a
// single event can start several animations.
bool MatchesCustomEvent(const MotionTemplateDocumentAnimationRecord& animation,
                        const MotionTemplateDocumentNodeRecord& node, std::wstring_view event)
{
    return TrimEqualsOrdinalIgnoreCase(event, animation.TargetNodeId) ||
           TrimEqualsOrdinalIgnoreCase(event, node.Name) || TrimEqualsOrdinalIgnoreCase(event, animation.DisplayName);
}

// The tests run in order of priority: designer phase preview, data change, the no-animation
// marker, continuous, then the playback phase. Moving one changes which animations can play
// together.
bool AnimationRuns(const MotionTemplateSettings& settings, const MotionTemplateDocumentAnimationRecord& animation,
                   const MotionTemplateDocumentNodeRecord& node, std::wstring_view storyboard)
{
    // Values 0 to 5 select a phase of the designer timeline. The storyboard's phase alone decides
    // then; event id, data change and playback phase are ignored.
    if (settings.designerPreviewPhase <= 5)
    {
        return static_cast<std::uint64_t>(MotionTemplateDesignerPreviewPhase(animation.Storyboard)) ==
               settings.designerPreviewPhase;
    }
    const std::wstring_view event = Core::Text::TrimWideSpace(settings.activeEventElementId);
    // A node can opt out of data changes. The opt-out holds while one is running, so with phase 0
    // its animation can still be previewed by id.
    if (IsDataChangeStoryboard(storyboard) && settings.dataChangePhase != 0 &&
        ElementBoolProperty(node.Properties, PropertyKey::DataEventsDisabled, false))
    {
        return false;
    }
    if (storyboard == L"data change out"sv || storyboard == L"data change in"sv)
    {
        // Phase 1 runs the out storyboard and phase 2 the in storyboard.
        const std::uint32_t running = storyboard == L"data change out"sv ? 1u : 2u;
        if (settings.dataChangePhase == running)
        {
            return true;
        }
        // With no data change under way, the animation plays if the event names its id. During the
        // opposite phase it stays off even then.
        return settings.dataChangePhase == 0 && TrimEqualsOrdinalIgnoreCase(animation.Id, event);
    }
    // The marker is tested after the data change block, so a running data change still plays while
    // the other animations are held.
    if (event == kMotionDesignerNoActiveAnimationMarker)
    {
        return false;
    }
    // Continuous animations accompany the transition in and custom events but stop for the
    // transition out. In phase 0 they run freely unless an event id singles out another animation.
    if (storyboard == L"continuous"sv)
    {
        if (settings.playbackPhase == 0)
        {
            return event.empty() || TrimEqualsOrdinalIgnoreCase(animation.Id, event);
        }
        return settings.playbackPhase != 2;
    }
    switch (settings.playbackPhase)
    {
    case 3:
        return storyboard == L"custom event"sv && MatchesCustomEvent(animation, node, event);
    case 2:
        return storyboard == L"transition out"sv;
    case 1:
        return storyboard == L"transition in"sv;
    default:
        // Without a playback phase, a non-empty event is a request for one animation by id, or for
        // a custom event by one of its names.
        if (!event.empty())
        {
            return TrimEqualsOrdinalIgnoreCase(animation.Id, event) ||
                   (storyboard == L"custom event"sv && MatchesCustomEvent(animation, node, event));
        }
        // With neither phase nor event, transitions in play for a timeline preview and the rest
        // stay off.
        return settings.designerTimelinePreview && storyboard == L"transition in"sv;
    }
}

// Picks the clock in the same order in which AnimationRuns picks the mode; the two must change
// together, or an animation would run on another mode's time.
double AnimationClock(const MotionNodeResolveInputs& inputs, std::wstring_view storyboard)
{
    if (inputs.settings.designerPreviewPhase <= 5)
    {
        return inputs.context.phaseElapsedSeconds;
    }
    // A data change animation previewed by id, with phase 0, falls through to the phase clock.
    if (IsDataChangeStoryboard(storyboard) && inputs.settings.dataChangePhase != 0)
    {
        return inputs.settings.dataChangeSeconds;
    }
    // Time since activation does not restart with a new phase, so a loop carries on smoothly from
    // one phase to the next.
    if (storyboard == L"continuous"sv)
    {
        return inputs.context.elapsedSeconds;
    }
    return inputs.context.phaseElapsedSeconds;
}

void ApplyKeyframes(const MotionTemplateDocumentAnimationRecord& animation, double k, MotionNodeRuntimeTransform& t)
{
    // A missing keyframe is replaced by the current value, which includes what earlier animations
    // did. With an end X of 300 and no start, a node at 100 stands at 150 when k is 0.25.
    const auto blend = [&](double current, double start, double end)
    {
        const double from = animation.HasStartKeyframe ? start : current;
        const double to = animation.HasEndKeyframe ? end : current;
        return from + (to - from) * k;
    };
    const MotionTemplateAnimationKeyframeRecord& s = animation.StartKeyframe;
    const MotionTemplateAnimationKeyframeRecord& e = animation.EndKeyframe;
    t.x = blend(t.x, s.X, e.X);
    t.y = blend(t.y, s.Y, e.Y);
    // Easing can push k below 0 or above 1. Position and rotation may overshoot, but a size must
    // not turn negative and opacity must stay within 0..1.
    t.width = std::max(blend(t.width, s.Width, e.Width), 0.0);
    t.height = std::max(blend(t.height, s.Height, e.Height), 0.0);
    t.rotationDegrees = blend(t.rotationDegrees, s.RotationDegrees, e.RotationDegrees);
    t.opacity = std::clamp(blend(t.opacity, s.Opacity, e.Opacity), 0.0, 1.0);
}

// Turns the clock into progress, eases it and applies keyframes before the preset, so the preset
// acts on geometry the keyframes have already set.
void ApplyAnimation(const MotionNodeResolveInputs& inputs, const MotionTemplateDocumentAnimationRecord& animation,
                    std::wstring_view storyboard, double entryOpacity, MotionNodeRuntimeTransform& t)
{
    const RenderFoldedText preset(animation.PresetId);
    if (preset == L"show"sv)
    {
        // Goes back to the opacity the node had before its own animations, which undoes an earlier
        // "hidden" on the same node.
        t.opacity = entryOpacity;
        return;
    }
    const bool continuous = storyboard == L"continuous"sv;
    // The sign of the speed is ignored and its size divides the duration but not the delay: 2
    // seconds at speed 4 last 0.5. The lower bounds prevent a division by zero here and below.
    const double speed = std::max(std::fabs(animation.Speed), 0.01);
    const double delay = std::max(animation.DelaySeconds, 0.0);
    const double duration = std::max(animation.DurationSeconds / speed, 0.001);
    double clock = AnimationClock(inputs, storyboard);
    if (continuous && duration > 0.0 && clock >= delay)
    {
        // Wraps the time after the delay, so the delay is waited out once and not in each cycle.
        // With delay 1, duration 2 and clock 6, fmod(5, 2) is 1, the clock becomes 2 and progress
        // 0.5.
        clock = delay + std::fmod(clock - delay, duration);
    }
    double progress = (clock - delay) / duration;
    // Clamping holds the first state during the delay and the last one after the end.
    progress = std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
    const double eased = MotionAnimationEasing(animation.Easing, progress);
    const bool out = IsOutStoryboard(storyboard);
    // Tells how far the node is present: it rises for a storyboard that brings it in and falls for
    // one that takes it out, and Reverse swaps the two. At an eased value of 0.25, an in
    // storyboard gives 0.25 and an out storyboard 0.75.
    const double presence = out == animation.Reverse ? eased : 1.0 - eased;

    if (animation.HasStartKeyframe || animation.HasEndKeyframe)
    {
        // Keyframes follow Reverse alone. An out storyboard still moves from its start keyframe to
        // its end keyframe.
        ApplyKeyframes(animation, animation.Reverse ? 1.0 - eased : eased, t);
    }
    // Tested after the keyframes, so an animation without a preset can still move the node by
    // keyframes.
    if (preset == L"none"sv)
    {
        return;
    }
    if (preset == L"hidden"sv)
    {
        // Takes effect whatever the progress, even during the delay.
        t.opacity = 0.0;
        return;
    }
    ApplyMotionAnimationPreset({animation, preset, presence, eased, continuous, out}, t);
}

// Sets the frame position of the image sequence being previewed in the designer; other nodes, and
// documents with no preview running, are left untouched.
void ApplyImageSequencePreview(const MotionNodeResolveInputs& inputs, const MotionTemplateDocumentNodeRecord& node,
                               MotionNodeRuntimeTransform& t)
{
    const MotionTemplateDocumentSnapshot& document = inputs.index.Document();
    if (document.PreviewState == 0 || document.PreviewTargetId != node.Id || !IsMotionImageSequenceElementNode(node))
    {
        return;
    }
    double seconds = document.PreviewDurationSeconds;
    // The negated form also catches NaN, which fails both tests. The length then comes from the
    // node's frame count and rate: 60 frames at 30 a second give 2 seconds.
    if (!(seconds > 0.0 && std::isfinite(seconds)))
    {
        double frames =
            std::min(std::round(ElementNumberProperty(node, PropertyKey::ImageSequenceFrameCount, 1.0)), 10000.0);
        // Written as a negation so that a NaN count becomes 1 as well.
        if (!(frames >= 2.0))
        {
            frames = 1.0;
        }
        double rate = ElementNumberProperty(node, PropertyKey::ImageSequenceFrameRate, 30.0);
        if (!(rate > 0.0))
        {
            rate = 30.0;
        }
        seconds = frames / rate;
    }
    // An infinite rate makes the length 0; the progress then stays unset and the division is
    // avoided.
    if (seconds > 0.0 && std::isfinite(seconds))
    {
        // The position stops at 1 after the last frame and does not loop.
        t.imageSequenceProgress = std::clamp(std::max(inputs.context.elapsedSeconds, 0.0) / seconds, 0.0, 1.0);
    }
}

// True when `ancestorId` is met walking up from the node's parent.
bool LiesBelow(const MotionDocumentRenderIndex& index, const MotionTemplateDocumentNodeRecord& node,
               std::wstring_view ancestorId)
{
    // The visited ids end the loop when parents form a cycle. The search starts at the parent, so
    // a node does not count as lying below itself merely by having the id.
    std::unordered_set<std::wstring_view> visited;
    std::wstring_view current = node.ParentId;
    while (!current.empty() && visited.insert(current).second)
    {
        // Compared before the lookup, so the id is matched even if the index finds no node for it.
        if (current == ancestorId)
        {
            return true;
        }
        const MotionTemplateDocumentNodeRecord* parent = index.FindNode(current);
        if (parent == nullptr)
        {
            return false;
        }
        current = parent->ParentId;
    }
    return false;
}

// Replaces the node's geometry with that of another node at the same moment. It runs after the
// node's own animations and so overrides what they did to position, size and rotation.
void ApplyFollowTransform(const MotionNodeResolveInputs& inputs, const MotionTemplateDocumentNodeRecord& node,
                          MotionNodeRuntimeTransform& t, MotionNodesUnderResolution& underResolution)
{
    if (node.Id.empty())
    {
        return;
    }
    const MotionTemplateDocumentEffectRecord* effect = inputs.index.FollowTransformEffectFor(node.Id);
    if (effect == nullptr)
    {
        return;
    }
    const std::wstring sourceId =
        EffectTextOr(*effect, MotionTemplateEffectPropertyKey::FollowTransformSource, std::wstring());
    if (sourceId.empty())
    {
        return;
    }
    const MotionTemplateDocumentNodeRecord* source = inputs.index.FindNode(sourceId);
    // Refuses a source that would lead back here: the node itself, a descendant, whose resolution
    // needs this node as an ancestor, or a node already being resolved. If A follows B and B
    // follows A, resolving A lets B keep its own geometry, and A takes that.
    if (source == nullptr || source->Id == node.Id || LiesBelow(inputs.index, *source, node.Id) ||
        underResolution.contains(source->Id))
    {
        return;
    }
    const MotionNodeRuntimeTransform followed = ResolveNodeRuntimeTransformInternal(inputs, *source, underResolution);
    // Geometry alone is taken over; opacity and the gradient, texture and stroke offsets remain
    // the node's own.
    t.x = followed.x;
    t.y = followed.y;
    t.width = followed.width;
    t.height = followed.height;
    t.rotationDegrees = followed.rotationDegrees;
}

// Four parabolas joined at the value 1. The factor is 2.75 squared, so the first reaches 7.5625 /
// 7.5625 = 1 at p = 1 / 2.75, and the later ones dip to 0.75, 0.9375 and 0.984375 in between.
// Changing one constant breaks the joins.
double BounceOut(double p)
{
    constexpr double n = 7.5625;
    if (p < 1.0 / 2.75)
    {
        return n * p * p;
    }
    if (p < 2.0 / 2.75)
    {
        const double q = p - 1.5 / 2.75;
        return n * q * q + 0.75;
    }
    if (p < 2.5 / 2.75)
    {
        const double q = p - 2.25 / 2.75;
        return n * q * q + 0.9375;
    }
    const double q = p - 2.625 / 2.75;
    return n * q * q + 0.984375;
}

} // namespace

// Expects p within 0..1, as ApplyAnimation ensures. The curves run from 0 to 1 up to rounding, but
// the back and elastic ones leave that range on the way, so users of the result must clamp where
// it matters. An unknown name is linear.
double MotionAnimationEasing(std::wstring_view easing, double p)
{
    constexpr double pi = std::numbers::pi;
    const RenderFoldedText name(easing);
    if (name == L"quadin"sv)
    {
        return p * p;
    }
    if (name == L"quadout"sv)
    {
        return 1.0 - (1.0 - p) * (1.0 - p);
    }
    if (name == L"quadinout"sv)
    {
        // Two mirrored halves that meet at 0.5: p = 0.25 gives 0.125 and p = 0.75 gives 0.875.
        return p < 0.5 ? 2.0 * p * p : 1.0 - (2.0 - 2.0 * p) * (2.0 - 2.0 * p) / 2.0;
    }
    if (name == L"sinein"sv)
    {
        return 1.0 - std::cos(p * pi / 2.0);
    }
    if (name == L"sineout"sv)
    {
        return std::sin(p * pi / 2.0);
    }
    if (name == L"sineinout"sv)
    {
        return -(std::cos(p * pi) - 1.0) / 2.0;
    }
    if (name == L"backin"sv)
    {
        // Dips below 0 before it rises: p = 0.5 gives about -0.088.
        return 2.70158 * p * p * p - 1.70158 * p * p;
    }
    if (name == L"backout"sv)
    {
        // The mirror image of the curve above, overshooting to about 1.088 at p = 0.5.
        const double q = p - 1.0;
        return 1.0 + 2.70158 * q * q * q + 1.70158 * q * q;
    }
    if (name == L"backinout"sv)
    {
        if (p < 0.5)
        {
            return (2.0 * p) * (2.0 * p) * (7.189819 * p - 2.5949095) / 2.0;
        }
        const double q = 2.0 * p - 2.0;
        return (q * q * (3.5949095 * q + 2.5949095) + 2.0) / 2.0;
    }
    if (name == L"bounceout"sv)
    {
        return BounceOut(p);
    }
    if (name == L"bouncein"sv)
    {
        // Bounce out mirrored in both time and value, so the small bounces come first.
        return 1.0 - BounceOut(1.0 - p);
    }
    if (name == L"cubiceasingin"sv)
    {
        return p * p * p;
    }
    if (name == L"cubiceasingout"sv)
    {
        return 1.0 - (1.0 - p) * (1.0 - p) * (1.0 - p);
    }
    if (name == L"cubiceasinginout"sv)
    {
        const double q = 2.0 - 2.0 * p;
        return p < 0.5 ? 4.0 * p * p * p : 1.0 - q * q * q / 2.0;
    }
    if (name == L"elasticout"sv)
    {
        // The ends are returned as they are because the formula does not settle on 1: at p = 1 it
        // would give about 1.0005 and leave a finished animation slightly off.
        if (p <= 0.0 || p >= 1.0)
        {
            return p;
        }
        return std::pow(2.0, -10.0 * p) * std::sin((10.0 * p - 0.75) * 2.0 * pi / 3.0) + 1.0;
    }
    return p;
}

// The stored state without animations. The resolver measures an ancestor's animation against it,
// so it must depend on nothing that changes with time.
MotionNodeRuntimeTransform BaseNodeRuntimeTransform(const MotionTemplateDocumentSnapshot& document,
                                                    const MotionTemplateDocumentNodeRecord& node)
{
    MotionNodeRuntimeTransform t;
    t.x = node.X;
    t.y = node.Y;
    const bool element = node.Kind == MotionTemplateDocumentNodeKind::Element;
    // Sizes of 0 or less use these defaults. A container takes the document's size, at least 1,
    // which also keeps the scale divisors in the resolver above zero.
    const double defaultWidth = element ? 320.0 : std::max<double>(document.Width, 1.0);
    const double defaultHeight = element ? 96.0 : std::max<double>(document.Height, 1.0);
    t.width = node.Width > 0.0 ? node.Width : defaultWidth;
    t.height = node.Height > 0.0 ? node.Height : defaultHeight;
    // The rotation property takes precedence over the record's own field.
    t.rotationDegrees = ElementNumberProperty(node, PropertyKey::RotationZ, node.RotationDegrees);
    t.opacity = std::clamp(ElementNumberProperty(node, PropertyKey::OpacityPercent, 100.0) / 100.0, 0.0, 1.0);
    return t;
}

void ApplyNodeRuntimeModifiers(const MotionNodeResolveInputs& inputs, const MotionTemplateDocumentNodeRecord& node,
                               MotionNodeRuntimeTransform& t, MotionNodesUnderResolution& underResolution)
{
    // Taken before the loop, since the "show" preset returns to this value after other animations
    // have changed t.
    const double entryOpacity = t.opacity;
    if (inputs.settings.animationsEnabled)
    {
        // Each animation receives t as the previous one left it, so reordering the list can change
        // the outcome.
        for (const MotionTemplateDocumentAnimationRecord* animation : inputs.index.AnimationsFor(node.Id))
        {
            if (!animation->Enabled)
            {
                continue;
            }
            const RenderFoldedText storyboard(animation->Storyboard);
            if (!AnimationRuns(inputs.settings, *animation, node, storyboard))
            {
                continue;
            }
            ApplyAnimation(inputs, *animation, storyboard, entryOpacity, t);
            if (inputs.appliedAnimations != nullptr)
            {
                ++*inputs.appliedAnimations;
            }
        }
    }
    // Preview and follow stand outside the animation switch and apply with animations turned off
    // too. Follow comes last so that its geometry prevails.
    ApplyImageSequencePreview(inputs, node, t);
    ApplyFollowTransform(inputs, node, t, underResolution);
}

// Resolves one node within a resolution already under way; the caller's set must be passed on, or
// cycles would go unnoticed.
MotionNodeRuntimeTransform ResolveNodeRuntimeTransformInternal(const MotionNodeResolveInputs& inputs,
                                                               const MotionTemplateDocumentNodeRecord& node,
                                                               MotionNodesUnderResolution& underResolution)
{
    const MotionTemplateDocumentSnapshot& document = inputs.index.Document();
    MotionNodeRuntimeTransform t = BaseNodeRuntimeTransform(document, node);
    // A node met again while still being resolved gets its base state, which ends the recursion.
    if (!underResolution.insert(node.Id).second)
    {
        return t;
    }

    // Filled from the nearest parent outwards. A repeated id or a parent that does not exist ends
    // the chain.
    std::vector<const MotionTemplateDocumentNodeRecord*> chain;
    // Parent chains are short: a list searched linearly beats a hash set here.
    std::vector<std::wstring_view> visited;
    std::wstring_view current = node.ParentId;
    while (!current.empty() && std::find(visited.begin(), visited.end(), current) == visited.end())
    {
        visited.push_back(current);
        const MotionTemplateDocumentNodeRecord* parent = inputs.index.FindNode(current);
        if (parent == nullptr)
        {
            break;
        }
        chain.push_back(parent);
        current = parent->ParentId;
    }

    // Read backwards, so the outermost ancestor is applied first and inner ones act on its result.
    for (auto ancestor = chain.rbegin(); ancestor != chain.rend(); ++ancestor)
    {
        const MotionNodeRuntimeTransform base = BaseNodeRuntimeTransform(document, **ancestor);
        MotionNodeRuntimeTransform animated = base;
        ApplyNodeRuntimeModifiers(inputs, **ancestor, animated, underResolution);
        // The ancestor's change of size scales its descendants. If it goes from X 100, width 200
        // to X 50, width 400, sx is 2, and a child at 150 with width 30 stays at (150 - 100) * 2 +
        // 50 = 150 with width 60. The limits stop a tiny base size from causing enormous factors.
        const double sx = std::clamp(animated.width / (std::fabs(base.width) < 0.001 ? 1.0 : base.width), 0.0, 64.0);
        const double sy = std::clamp(animated.height / (std::fabs(base.height) < 0.001 ? 1.0 : base.height), 0.0, 64.0);
        t.x = (t.x - base.x) * sx + animated.x;
        t.y = (t.y - base.y) * sy + animated.y;
        t.width *= sx;
        t.height *= sy;
        // The relative change is passed on, not the ancestor's stored opacity: animating from 0.5
        // to 0.25 multiplies by 0.5. The upper limit means an ancestor can fade a node but not
        // brighten it.
        const double baseOpacity = base.opacity > 0.0001 ? base.opacity : 1.0;
        t.opacity *= std::clamp(animated.opacity / baseOpacity, 0.0, 1.0);
        t.rotationDegrees += animated.rotationDegrees - base.rotationDegrees;
        t.gradientOffset += animated.gradientOffset;
        t.textureOffsetX += animated.textureOffsetX;
        t.textureOffsetY += animated.textureOffsetY;
        // Unlike the offsets above, which add up, this value is replaced, so the innermost
        // ancestor that has one wins.
        if (animated.strokeOffsetPercent.has_value())
        {
            t.strokeOffsetPercent = animated.strokeOffsetPercent;
        }
    }

    // The node's own animations start from geometry and opacity the ancestors have already
    // changed; "show" therefore keeps an ancestor's fade.
    ApplyNodeRuntimeModifiers(inputs, node, t, underResolution);
    // Released so that the node can be followed again later in the same resolution; left in the
    // set, it would be refused as a source.
    underResolution.erase(node.Id);
    return t;
}

// Starts a resolution with an empty set. Code that runs inside one must call the internal form and
// share its set.
MotionNodeRuntimeTransform ResolveNodeRuntimeTransform(const MotionNodeResolveInputs& inputs,
                                                       const MotionTemplateDocumentNodeRecord& node)
{
    MotionNodesUnderResolution underResolution;
    underResolution.max_load_factor(1.0f);
    return ResolveNodeRuntimeTransformInternal(inputs, node, underResolution);
}

// Builds an index of the whole document for a single node. To resolve many nodes, build the index
// once and use the overload that takes the inputs.
MotionNodeRuntimeTransform ResolveNodeRuntimeTransform(const MotionTemplateDocumentSnapshot& document,
                                                       const MotionTemplateDocumentNodeRecord& node,
                                                       const MotionTemplateSettings& settings,
                                                       const MotionGraphicsRuntimeContext& context,
                                                       std::uint64_t* appliedAnimations)
{
    const MotionDocumentRenderIndex index(document);
    return ResolveNodeRuntimeTransform({index, settings, context, appliedAnimations}, node);
}

} // namespace Orvex::Native::Motion::Sources
