/*
 * Pins down where and how a node is drawn at a given moment, from its stored geometry, the changes
 * of its ancestors, its own animations and a node it follows. Helpers build nodes, linear
 * animations of one second and a moment made of a phase and its clocks; Resolve feeds them to the
 * transform resolver, so results can be worked out by hand. The tests go from the base transform
 * over ancestors to the timing and choice of animations. The last group mostly applies presets
 * straight to a plain box, without a clock.
 */
#include "runtime/motion/render/MotionAnimationPresets.h"
#include "runtime/motion/render/MotionNodeRuntimeTransforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

namespace M = Orvex::Native::Motion;
using namespace Orvex::Native::Motion::Sources;
using EK = M::MotionTemplateElementPropertyKey;
using NK = M::MotionTemplateDocumentNodeKind;
using PK = M::MotionAnimationParameterKey;

// Sizes of zero or less are passed on as they are, since tests of the fallback sizes need them.
// Groups get an empty element kind.
M::MotionTemplateDocumentNodeRecord Node(std::wstring id, NK kind, double x, double y, double width, double height,
                                         std::wstring parent = L"")
{
    M::MotionTemplateDocumentNodeRecord node;
    node.Id = std::move(id);
    // Read from node.Id because id has just been moved from and its content can no longer be
    // relied on.
    node.Name = node.Id;
    node.Kind = kind;
    node.ElementKind = kind == NK::Element ? L"Rectangle" : L"";
    node.X = x;
    node.Y = y;
    node.Width = width;
    node.Height = height;
    node.ParentId = std::move(parent);
    return node;
}

M::MotionTemplateElementPropertyRecord TextProperty(EK key, std::wstring text)
{
    M::MotionTemplateElementPropertyRecord record;
    record.Key = key;
    record.Text = std::move(text);
    return record;
}

M::MotionTemplateDocumentAnimationRecord Animation(std::wstring target, std::wstring storyboard, std::wstring preset)
{
    M::MotionTemplateDocumentAnimationRecord animation;
    // Has to come before the moves below, which leave target and preset in an unspecified state.
    animation.Id = target + L"-" + preset;
    animation.TargetNodeId = std::move(target);
    animation.Storyboard = std::move(storyboard);
    animation.PresetId = std::move(preset);
    // One second with linear easing makes progress equal to the seconds since the start, so 0.5 is
    // halfway.
    animation.DurationSeconds = 1.0;
    animation.Easing = L"Linear";
    return animation;
}

// An animation that moves its target to the end keyframe (e reaches 1 after a second).
M::MotionTemplateDocumentAnimationRecord MoveTo(std::wstring target, double x, double y, double width, double height,
                                                double opacity = 1.0)
{
    // Preset "none" adds no movement, so a change seen in a test comes from the keyframe. No start
    // keyframe is set; the move begins at the current value.
    M::MotionTemplateDocumentAnimationRecord animation = Animation(std::move(target), L"Transition In", L"none");
    animation.HasEndKeyframe = true;
    // The fifth value is the rotation, fixed at 0, so a rotated target turns back unless the test
    // sets the end rotation itself.
    animation.EndKeyframe = {x, y, width, height, 0.0, opacity};
    return animation;
}

M::MotionTemplateDocumentEffectRecord Follow(std::wstring node, std::wstring source)
{
    M::MotionTemplateDocumentEffectRecord effect;
    effect.Id = node + L"-follow";
    effect.NodeId = std::move(node);
    effect.Kind = L" Follow Transform ";
    effect.Properties = {{M::MotionTemplateEffectPropertyKey::FollowTransformSource, std::move(source)}};
    return effect;
}

// The moment drawn: a phase and its clocks.
struct Moment
{
    MotionTemplateSettings settings;
    MotionGraphicsRuntimeContext context;

    // The tests pair phase 1 with transitions in, 2 with transitions out, 0 with idle and 3 with a
    // custom event. phaseSeconds drives the transitions, elapsedSeconds the continuous animations
    // and the image sequence preview.
    Moment(std::int32_t phase, double phaseSeconds, double elapsedSeconds = 0.0)
    {
        settings.playbackPhase = phase;
        context.phaseElapsedSeconds = phaseSeconds;
        context.elapsedSeconds = elapsedSeconds;
    }
};

// Returns a reference into document.Nodes, valid only while that list is left alone. An unknown id
// throws, so a typo ends the test instead of resolving some other node.
const M::MotionTemplateDocumentNodeRecord& NodeOf(const M::MotionTemplateDocumentSnapshot& document,
                                                  std::wstring_view id)
{
    for (const M::MotionTemplateDocumentNodeRecord& node : document.Nodes)
    {
        if (node.Id == id)
        {
            return node;
        }
    }
    throw std::logic_error("no such node");
}

// counter, when given, reports how many animations were applied, including those of ancestors and
// of a followed node.
MotionNodeRuntimeTransform Resolve(const M::MotionTemplateDocumentSnapshot& document, std::wstring_view id,
                                   const Moment& moment, std::uint64_t* counter = nullptr)
{
    return ResolveNodeRuntimeTransform(document, NodeOf(document, id), moment.settings, moment.context, counter);
}

// ---- record and base transform ----

TEST(MotionRenderNodeTransform, AFreshRecordIsUnrotatedOpaqueAndWithoutOffsets)
{
    const MotionNodeRuntimeTransform t;
    EXPECT_EQ(t.rotationDegrees, 0.0);
    EXPECT_EQ(t.opacity, 1.0);
    EXPECT_EQ(t.gradientOffset + t.textureOffsetX + t.textureOffsetY, 0.0);
    EXPECT_FALSE(t.strokeOffsetPercent.has_value());
    EXPECT_FALSE(t.imageSequenceProgress.has_value());
    EXPECT_EQ(t.imageSequenceFirstFrame, 1u);
    EXPECT_EQ(t.imageSequenceLastFrame, 0u);
}

TEST(MotionRenderNodeTransform, BaseSizesFallBackPerAxisByNodeKind)
{
    M::MotionTemplateDocumentSnapshot document;
    document.Width = 1920;
    document.Height = 1080;
    // Each axis is decided alone: the width of 0 falls back to 320 while the height of 50 is kept.
    // Groups fall back to the document's size, and to 1 when that is 0 too.
    const MotionNodeRuntimeTransform element = BaseNodeRuntimeTransform(document, Node(L"e", NK::Element, 5, 6, 0, 50));
    EXPECT_EQ(element.width, 320.0);
    EXPECT_EQ(element.height, 50.0);
    EXPECT_EQ(element.x, 5.0);
    const MotionNodeRuntimeTransform group = BaseNodeRuntimeTransform(document, Node(L"g", NK::Group, 0, 0, -1, 0));
    EXPECT_EQ(group.width, 1920.0);
    EXPECT_EQ(group.height, 1080.0);
    document.Width = 0;
    document.Height = 0;
    const MotionNodeRuntimeTransform tiny = BaseNodeRuntimeTransform(document, Node(L"g", NK::Group, 0, 0, 0, 0));
    EXPECT_EQ(tiny.width, 1.0);
    EXPECT_EQ(tiny.height, 1.0);
}

TEST(MotionRenderNodeTransform, OpacityAndRotationPropertiesReadWithFallbacks)
{
    M::MotionTemplateDocumentSnapshot document;
    struct Case
    {
        M::MotionTemplateElementPropertyRecord property;
        double opacity;
    };
    // A boolean true reads as the number 1, which is 1 percent and so an opacity of 0.01.
    M::MotionTemplateElementPropertyRecord boolean;
    boolean.Key = EK::OpacityPercent;
    boolean.ValueKind = M::kMotionElementValueBoolean;
    boolean.Boolean = true;
    const Case cases[] = {
        {TextProperty(EK::OpacityPercent, L"50"), 0.5},
        {TextProperty(EK::OpacityPercent, L"150"), 1.0},
        {TextProperty(EK::OpacityPercent, L"-5"), 0.0},
        {TextProperty(EK::OpacityPercent, L"abc"), 1.0},
        {boolean, 0.01},
    };
    for (const Case& c : cases)
    {
        M::MotionTemplateDocumentNodeRecord node = Node(L"n", NK::Element, 0, 0, 10, 10);
        node.Properties = {c.property};
        EXPECT_DOUBLE_EQ(BaseNodeRuntimeTransform(document, node).opacity, c.opacity) << c.property.Text.size();
    }
    // The stored rotation is the fallback. The property wins when it starts with a readable
    // number, even with a degree sign behind it; "x" leaves the 12 in force.
    M::MotionTemplateDocumentNodeRecord node = Node(L"n", NK::Element, 0, 0, 10, 10);
    node.RotationDegrees = 12;
    node.Properties = {TextProperty(EK::RotationZ, L"30.5\u00B0")};
    EXPECT_DOUBLE_EQ(BaseNodeRuntimeTransform(document, node).rotationDegrees, 30.5);
    node.Properties = {TextProperty(EK::RotationZ, L"x")};
    EXPECT_DOUBLE_EQ(BaseNodeRuntimeTransform(document, node).rotationDegrees, 12.0);
}

// ---- ancestors ----

TEST(MotionRenderNodeTransform, AParentsAnimationDeltaScalesAndMovesItsChild)
{
    M::MotionTemplateDocumentSnapshot document;
    document.Nodes = {Node(L"parent", NK::Group, 0, 0, 100, 50), Node(L"child", NK::Element, 50, 10, 20, 8, L"parent")};
    // The parent goes from x 0 and width 100 to x 100 and width 200, a factor of 2. The child's
    // distance from the parent scales as well: 100 + (50 - 0) * 2 = 200, and its width becomes 20
    // * 2 = 40. The parent's height does not change, so the child's y and height stay.
    document.Animations = {MoveTo(L"parent", 100, 0, 200, 50)};
    std::uint64_t applied = 0;
    const MotionNodeRuntimeTransform child = Resolve(document, L"child", Moment(1, 5.0), &applied);
    EXPECT_DOUBLE_EQ(child.x, 200.0);
    EXPECT_DOUBLE_EQ(child.width, 40.0);
    EXPECT_DOUBLE_EQ(child.y, 10.0);
    EXPECT_DOUBLE_EQ(child.height, 8.0);
    EXPECT_EQ(applied, 1u);
    // Without the running phase the parent's stored position never moves its child.
    const MotionNodeRuntimeTransform still = Resolve(document, L"child", Moment(2, 5.0));
    EXPECT_DOUBLE_EQ(still.x, 50.0);
}

TEST(MotionRenderNodeTransform, AncestorScaleFactorsAreGuardedAndHeld)
{
    // The rows worked through: 10 / 1 makes the child 200 wide; 1000 / 10 is 100, held to 64,
    // which makes 1280; an end width of 0 gives the factor 0.
    struct Case
    {
        double baseWidth;
        double animatedWidth;
        double childWidth;
    };
    // A base under 0.001 divides by 1; factors are held to 0..64.
    const Case cases[] = {{0.0005, 10, 200}, {10, 1000, 20 * 64.0}, {10, 0, 0}};
    for (const Case& c : cases)
    {
        M::MotionTemplateDocumentSnapshot document;
        document.Nodes = {Node(L"p", NK::Element, 0, 0, c.baseWidth, 10), Node(L"c", NK::Element, 0, 0, 20, 10, L"p")};
        document.Animations = {MoveTo(L"p", 0, 0, c.animatedWidth, 10)};
        if (c.animatedWidth == 0)
        {
            document.Animations[0].EndKeyframe.Width = -50; // raised to 0
        }
        EXPECT_DOUBLE_EQ(Resolve(document, L"c", Moment(1, 5.0)).width, c.childWidth) << c.baseWidth;
    }
    // An unanimated parent stored 0.0005 wide scales its children by 0.0005.
    M::MotionTemplateDocumentSnapshot document;
    document.Nodes = {Node(L"p", NK::Element, 0, 0, 0.0005, 10), Node(L"c", NK::Element, 100, 0, 20, 10, L"p")};
    // This animation runs but changes nothing, having no keyframe. The parent's 0.0005 is still
    // divided by 1 under the guard, which gives 20 * 0.0005 = 0.01 and 100 * 0.0005 = 0.05.
    document.Animations = {Animation(L"p", L"Transition In", L"none")};
    const MotionNodeRuntimeTransform child = Resolve(document, L"c", Moment(1, 5.0));
    EXPECT_NEAR(child.width, 0.01, 1e-12);
    EXPECT_NEAR(child.x, 0.05, 1e-12);
}

TEST(MotionRenderNodeTransform, AncestorOpacityPassesAsAClampedRatio)
{
    struct Case
    {
        double baseOpacity;
        double animatedOpacity;
        double childOpacity;
    };
    // A base of 0 cannot be divided by and counts as 1, so 0.5 passes through. From 0.5 to 1.0 the
    // ratio is 2, held to 1.
    const Case cases[] = {{0.0, 0.5, 0.5}, {0.5, 1.0, 1.0}, {1.0, 0.25, 0.25}};
    for (const Case& c : cases)
    {
        M::MotionTemplateDocumentSnapshot document;
        document.Nodes = {Node(L"p", NK::Element, 0, 0, 10, 10), Node(L"c", NK::Element, 0, 0, 10, 10, L"p")};
        document.Nodes[0].Properties = {TextProperty(EK::OpacityPercent, std::to_wstring(c.baseOpacity * 100))};
        document.Animations = {MoveTo(L"p", 0, 0, 10, 10, c.animatedOpacity)};
        EXPECT_DOUBLE_EQ(Resolve(document, L"c", Moment(1, 5.0)).opacity, c.childOpacity) << c.baseOpacity;
    }
}

TEST(MotionRenderNodeTransform, BrokenParentChainsEndWithoutHanging)
{
    M::MotionTemplateDocumentSnapshot document;
    // a and b name each other as parent, self names itself, and the parent of orphan does not
    // exist. The walk upwards has to end at a node it has met before or cannot find.
    document.Nodes = {Node(L"a", NK::Element, 0, 0, 10, 10, L"b"), Node(L"b", NK::Element, 0, 0, 10, 10, L"a"),
                      Node(L"self", NK::Element, 0, 0, 10, 10, L"self"),
                      Node(L"orphan", NK::Element, 7, 0, 10, 10, L"missing")};
    auto shift = Animation(L"self", L"Transition In", L"slide");
    shift.Direction = L"Right";
    shift.DurationSeconds = 1.0;
    document.Animations = {shift};
    std::uint64_t applied = 0;
    EXPECT_DOUBLE_EQ(Resolve(document, L"a", Moment(1, 0.5)).x, 0.0);
    EXPECT_DOUBLE_EQ(Resolve(document, L"b", Moment(1, 0.5)).x, 0.0);
    EXPECT_DOUBLE_EQ(Resolve(document, L"orphan", Moment(1, 0.5)).x, 7.0);
    // A node that is its own parent takes its own delta once as ancestor, once as itself.
    EXPECT_DOUBLE_EQ(Resolve(document, L"self", Moment(1, 0.5), &applied).x, 10.0);
    EXPECT_EQ(applied, 2u);
}

// ---- which animations run, and when ----

TEST(MotionRenderAnimations, TransitionTimingFollowsDelayDurationAndSpeed)
{
    M::MotionTemplateDocumentSnapshot document;
    document.Nodes = {Node(L"n", NK::Element, 0, 0, 200, 10)};
    auto fly = Animation(L"n", L"Transition In", L"fly");
    fly.Direction = L"Left";
    // At speed 2 the second shrinks to 0.5 s, while the delay keeps its length. At 0.75 s the move
    // is therefore half done and half of the 200 units remain, so x is -100. At 0.2 s the node
    // already waits in its hidden start state, at -200 with opacity 0.
    fly.DelaySeconds = 0.5;
    fly.DurationSeconds = 1.0;
    fly.Speed = 2.0;
    // Travel is a percentage of the node's width, so 100 means 200 units here.
    fly.Parameters = {{PK::Travel, 100.0}};
    document.Animations = {fly};
    struct Case
    {
        double seconds;
        double x;
        double opacity;
    };
    const Case cases[] = {{0.75, -100.0, 0.5}, {0.2, -200.0, 0.0}, {3.0, 0.0, 1.0}};
    for (const Case& c : cases)
    {
        const MotionNodeRuntimeTransform t = Resolve(document, L"n", Moment(1, c.seconds));
        EXPECT_NEAR(t.x, c.x, 1e-9) << c.seconds;
        EXPECT_NEAR(t.opacity, c.opacity, 1e-9) << c.seconds;
    }
    // Speed -2 is speed 2; speed 0 is 0.01 (100 s long); duration 0 jumps to the end.
    document.Animations[0].Speed = -2.0;
    EXPECT_NEAR(Resolve(document, L"n", Moment(1, 0.75)).x, -100.0, 1e-9);
    document.Animations[0].Speed = 0.0;
    EXPECT_NEAR(Resolve(document, L"n", Moment(1, 50.5)).x, -100.0, 1e-9);
    document.Animations[0].Speed = 1.0;
    document.Animations[0].DurationSeconds = 0.0;
    // The delay of 0.5 s still counts; 2 ms after it the move is complete.
    EXPECT_NEAR(Resolve(document, L"n", Moment(1, 0.502)).x, 0.0, 1e-9);
}

TEST(MotionRenderAnimations, ContinuousAnimationsLoopOnTheElapsedClockAndStopWhileLeaving)
{
    M::MotionTemplateDocumentSnapshot document;
    document.Nodes = {Node(L"n", NK::Element, 0, 0, 100, 10)};
    // 6 s on the elapsed clock less the delay of 1 s leaves 5 s: two rounds of 2 s and half of a
    // third, so x is 50. The phase clock is 0 in these moments, so it cannot be what drives the
    // loop.
    auto loop = MoveTo(L"n", 100, 0, 100, 10);
    loop.Storyboard = L" Continuous ";
    loop.DelaySeconds = 1.0;
    loop.DurationSeconds = 2.0;
    document.Animations = {loop};
    EXPECT_NEAR(Resolve(document, L"n", Moment(0, 0.0, 6.0)).x, 50.0, 1e-9);
    EXPECT_NEAR(Resolve(document, L"n", Moment(0, 0.0, 0.5)).x, 0.0, 1e-9);
    EXPECT_NEAR(Resolve(document, L"n", Moment(1, 0.0, 6.0)).x, 50.0, 1e-9);
    EXPECT_NEAR(Resolve(document, L"n", Moment(3, 0.0, 6.0)).x, 50.0, 1e-9);
    EXPECT_NEAR(Resolve(document, L"n", Moment(2, 0.0, 6.0)).x, 0.0, 1e-9);
}

TEST(MotionRenderAnimations, OutStoryboardsAndReverseTurnPresence)
{
    M::MotionTemplateDocumentSnapshot document;
    document.Nodes = {Node(L"n", NK::Element, 0, 0, 100, 10)};
    // An out storyboard takes presence from 1 down to 0, so the fade starts visible. Reverse turns
    // that round and the node fades in.
    document.Animations = {Animation(L"n", L"Transition Out", L"fade")};
    EXPECT_NEAR(Resolve(document, L"n", Moment(2, 0.0)).opacity, 1.0, 1e-12);
    EXPECT_NEAR(Resolve(document, L"n", Moment(2, 1.0)).opacity, 0.0, 1e-12);
    document.Animations[0].Reverse = true;
    EXPECT_NEAR(Resolve(document, L"n", Moment(2, 0.0)).opacity, 0.0, 1e-12);
    EXPECT_NEAR(Resolve(document, L"n", Moment(2, 1.0)).opacity, 1.0, 1e-12);

    // Keyframes: only the end keyframe given moves from the current value; Reverse runs back.
    auto move = Animation(L"n", L"Transition In", L"none");
    move.HasEndKeyframe = true;
    move.EndKeyframe = {100, 0, 100, 10, 0, 1};
    document.Animations = {move};
    EXPECT_NEAR(Resolve(document, L"n", Moment(1, 0.5)).x, 50.0, 1e-9);
    document.Animations[0].Reverse = true;
    EXPECT_NEAR(Resolve(document, L"n", Moment(1, 0.0)).x, 100.0, 1e-9);
    EXPECT_NEAR(Resolve(document, L"n", Moment(1, 1.0)).x, 0.0, 1e-9);
}

TEST(MotionRenderAnimations, TheActiveEventSelectsAnimationsAndTheMarkerStopsThem)
{
    M::MotionTemplateDocumentSnapshot document;
    document.Nodes = {Node(L"n", NK::Element, 0, 0, 100, 10)};
    // The three animations change different values, x, y and width, so the result shows which of
    // them ran.
    auto intro = MoveTo(L"n", 10, 0, 100, 10);
    intro.Id = L"IntroMove";
    intro.Storyboard = L"Transition In";
    auto event = MoveTo(L"n", 0, 20, 100, 10);
    event.Id = L"e1";
    event.Storyboard = L"Custom Event";
    event.DisplayName = L"Wave";
    auto dataIn = MoveTo(L"n", 0, 0, 300, 10);
    dataIn.Id = L"";
    dataIn.Storyboard = L"Data Change In";
    document.Animations = {intro, event, dataIn};

    Moment idle(0, 5.0);
    // The active event matches an animation's id whatever the case and outer blanks, and runs it
    // although phase 0 alone would not start a transition in.
    idle.settings.activeEventElementId = L"  introMOVE ";
    MotionNodeRuntimeTransform t = Resolve(document, L"n", idle);
    EXPECT_DOUBLE_EQ(t.x, 10.0);
    EXPECT_DOUBLE_EQ(t.y, 0.0);

    Moment custom(3, 5.0);
    // Matches the DisplayName; the id of this animation is "e1".
    custom.settings.activeEventElementId = L"wave";
    t = Resolve(document, L"n", custom);
    EXPECT_DOUBLE_EQ(t.y, 20.0);
    EXPECT_DOUBLE_EQ(t.x, 0.0);

    // While idle with no event, the data change with the empty id runs (two empty texts
    // match) and nothing else does.
    t = Resolve(document, L"n", Moment(0, 5.0));
    EXPECT_DOUBLE_EQ(t.width, 300.0);
    EXPECT_DOUBLE_EQ(t.x, 0.0);
    EXPECT_DOUBLE_EQ(t.y, 0.0);

    // The marker stops everything but a running data change.
    Moment marked(1, 5.0);
    marked.settings.activeEventElementId = std::wstring(kMotionDesignerNoActiveAnimationMarker);
    marked.settings.dataChangePhase = 2;
    // A data change has its own clock: 0.5 s takes the width halfway from 100 to 300, which is
    // 200. The 5 s of the phase clock would give 300.
    marked.settings.dataChangeSeconds = 0.5;
    t = Resolve(document, L"n", marked);
    EXPECT_DOUBLE_EQ(t.x, 0.0);
    EXPECT_DOUBLE_EQ(t.width, 200.0);
    marked.settings.dataChangePhase = 0;
    EXPECT_DOUBLE_EQ(Resolve(document, L"n", marked).width, 100.0);

    // A node whose data events are off ignores a running data change.
    document.Nodes[0].Properties = {TextProperty(EK::DataEventsDisabled, L"true")};
    // Set back to 2 so that the property alone can be what keeps the width at 100.
    marked.settings.dataChangePhase = 2;
    EXPECT_DOUBLE_EQ(Resolve(document, L"n", marked).width, 100.0);
}

TEST(MotionRenderAnimations, DesignerPreviewRunsOnlyThePreviewedPhase)
{
    M::MotionTemplateDocumentSnapshot document;
    document.Nodes = {Node(L"n", NK::Element, 0, 0, 100, 10)};
    auto intro = MoveTo(L"n", 10, 0, 100, 10);
    auto outro = MoveTo(L"n", 0, 30, 100, 10);
    outro.Storyboard = L"Transition Out";
    document.Animations = {intro, outro};
    Moment preview(2, 5.0);
    // Preview phases are numbered apart from playback phases: 0 picks the transition in, which
    // playback runs in phase 1. The preview also overrides the playback phase 2, so the outro
    // stays still.
    preview.settings.designerPreviewPhase = 0;
    MotionNodeRuntimeTransform t = Resolve(document, L"n", preview);
    EXPECT_DOUBLE_EQ(t.x, 10.0);
    EXPECT_DOUBLE_EQ(t.y, 0.0);
    // The timeline preview lets a transition in run while idle.
    Moment timeline(0, 5.0);
    EXPECT_DOUBLE_EQ(Resolve(document, L"n", timeline).x, 0.0);
    timeline.settings.designerTimelinePreview = true;
    EXPECT_DOUBLE_EQ(Resolve(document, L"n", timeline).x, 10.0);
    // Animations off: nothing runs.
    Moment off(1, 5.0);
    off.settings.animationsEnabled = false;
    EXPECT_DOUBLE_EQ(Resolve(document, L"n", off).x, 0.0);
}

TEST(MotionRenderAnimations, EasingNamesMatchExactlyAfterTrimmingAndLowerCasing)
{
    EXPECT_NEAR(MotionAnimationEasing(L"  BounceOut ", 0.2), 7.5625 * 0.04, 1e-12);
    // An unknown name returns the progress unchanged. The hyphen here and the inner blank in the
    // next line make the names unknown.
    EXPECT_DOUBLE_EQ(MotionAnimationEasing(L"Bounce-Out", 0.2), 0.2);
    EXPECT_DOUBLE_EQ(MotionAnimationEasing(L"quad in", 0.5), 0.5);
    EXPECT_DOUBLE_EQ(MotionAnimationEasing(L"QuadIn", 0.5), 0.25);
    EXPECT_DOUBLE_EQ(MotionAnimationEasing(L"quadinout", 0.75), 0.875);
    // Bounce in mirrors bounce out as 1 - out(1 - t). At 0.5 the second arc applies: 0.015625 +
    // 0.75 = 0.765625, which leaves 0.234375.
    EXPECT_NEAR(MotionAnimationEasing(L"bouncein", 0.5), 1.0 - (7.5625 * std::pow(0.5 - 1.5 / 2.75, 2) + 0.75), 1e-12);
    EXPECT_NEAR(MotionAnimationEasing(L"backout", 1.0), 1.0, 1e-12);
    // The curve first swings below zero, to about -0.0997 here, so code that uses an eased value
    // must accept numbers outside 0..1.
    EXPECT_NEAR(MotionAnimationEasing(L"backinout", 0.25), 0.25 * (7.189819 * 0.25 - 2.5949095) / 2.0, 1e-12);
    // The usual elastic formula gives about 1.0005 at the end, so the exact 1 needs a case of its
    // own; with it an animation comes to rest on its target.
    EXPECT_DOUBLE_EQ(MotionAnimationEasing(L"elasticout", 1.0), 1.0);
    EXPECT_NEAR(MotionAnimationEasing(L"cubiceasinginout", 0.75), 1.0 - 0.125 / 2.0, 1e-12);
    EXPECT_NEAR(MotionAnimationEasing(L"sineinout", 0.5), 0.5, 1e-12);
}

TEST(MotionRenderAnimations, ShowRestoresTheEntryOpacityButNotThePosition)
{
    M::MotionTemplateDocumentSnapshot document;
    document.Nodes = {Node(L"n", NK::Element, 0, 0, 100, 10)};
    document.Nodes[0].Properties = {TextProperty(EK::OpacityPercent, L"80")};
    // Listed first, so it has already lowered the opacity to 0.1 when Show runs. Show goes back to
    // the 0.8 the node entered with, not to 1, and leaves the x of 40 alone.
    auto hide = MoveTo(L"n", 40, 0, 100, 10, 0.1);
    hide.PresetId = L"hidden";
    document.Animations = {hide, Animation(L"n", L"Transition In", L" Show ")};
    const MotionNodeRuntimeTransform t = Resolve(document, L"n", Moment(1, 5.0));
    EXPECT_DOUBLE_EQ(t.opacity, 0.8);
    EXPECT_DOUBLE_EQ(t.x, 40.0);
}

TEST(MotionRenderAnimations, ImageSequencePreviewAdvancesOnTheElapsedClock)
{
    M::MotionTemplateDocumentSnapshot document;
    document.Nodes = {Node(L"seq", NK::Element, 0, 0, 10, 10)};
    document.Nodes[0].ElementKind = L"Image Sequence";
    document.Nodes[0].Properties = {TextProperty(EK::ImageSequenceFrameCount, L"60"),
                                    TextProperty(EK::ImageSequenceFrameRate, L"-1")};
    document.PreviewState = 1;
    document.PreviewTargetId = L"seq";
    // 60 frames at the fallback rate 30 last 2 s.
    EXPECT_DOUBLE_EQ(Resolve(document, L"seq", Moment(0, 0.0, 0.5)).imageSequenceProgress.value_or(-1), 0.25);
    // A set preview duration replaces the one worked out from the frames: 1 s of 4 s is 0.25. Past
    // the end the progress is held at 1 and does not loop.
    document.PreviewDurationSeconds = 4.0;
    EXPECT_DOUBLE_EQ(Resolve(document, L"seq", Moment(0, 0.0, 1.0)).imageSequenceProgress.value_or(-1), 0.25);
    EXPECT_DOUBLE_EQ(Resolve(document, L"seq", Moment(0, 0.0, 9.0)).imageSequenceProgress.value_or(-1), 1.0);
    // The target id is compared exactly, unlike event ids, so other capitals mean no progress at
    // all.
    document.PreviewTargetId = L"SEQ";
    EXPECT_FALSE(Resolve(document, L"seq", Moment(0, 0.0, 1.0)).imageSequenceProgress.has_value());
    // A frame count beyond every integer is held at 10000 frames (333 s at 30 per second).
    document.PreviewTargetId = L"seq";
    // A duration of 0 lets the frame count decide again: 300 s out of 10000 / 30 s is 0.9.
    document.PreviewDurationSeconds = 0.0;
    document.Nodes[0].Properties = {TextProperty(EK::ImageSequenceFrameCount, L"1e300")};
    EXPECT_DOUBLE_EQ(Resolve(document, L"seq", Moment(0, 0.0, 300.0)).imageSequenceProgress.value_or(-1), 0.9);
}

TEST(MotionRenderAnimations, FollowTransformCopiesTheResolvedSourceGeometry)
{
    M::MotionTemplateDocumentSnapshot document;
    document.Nodes = {Node(L"leader", NK::Element, 10, 20, 30, 40), Node(L"follower", NK::Element, 0, 0, 5, 5)};
    document.Nodes[0].RotationDegrees = 15;
    document.Nodes[1].Properties = {TextProperty(EK::OpacityPercent, L"50")};
    document.Effects = {Follow(L"follower", L" leader ")};
    document.Animations = {MoveTo(L"leader", 110, 20, 30, 40)};
    // MoveTo ends at rotation 0; without this line the leader would stand at 7.5 degrees halfway,
    // not at 15.
    document.Animations[0].EndKeyframe.RotationDegrees = 15;
    std::uint64_t applied = 0;
    // The follower takes the leader's animated geometry, with x = 10 + 100 * 0.5 = 60, but keeps
    // its own opacity. The one animation counted is the leader's.
    const MotionNodeRuntimeTransform t = Resolve(document, L"follower", Moment(1, 0.5), &applied);
    EXPECT_DOUBLE_EQ(t.x, 60.0);
    EXPECT_DOUBLE_EQ(t.y, 20.0);
    EXPECT_DOUBLE_EQ(t.width, 30.0);
    EXPECT_DOUBLE_EQ(t.height, 40.0);
    EXPECT_DOUBLE_EQ(t.rotationDegrees, 15.0);
    EXPECT_DOUBLE_EQ(t.opacity, 0.5);
    EXPECT_EQ(applied, 1u);
    // A disabled effect does nothing.
    document.Effects[0].Enabled = false;
    EXPECT_DOUBLE_EQ(Resolve(document, L"follower", Moment(1, 0.5)).x, 0.0);
}

TEST(MotionRenderAnimations, FollowTransformCyclesAndDescendantSourcesAreRefused)
{
    M::MotionTemplateDocumentSnapshot document;
    document.Nodes = {Node(L"a", NK::Element, 1, 0, 10, 10), Node(L"b", NK::Element, 2, 0, 20, 20),
                      Node(L"group", NK::Group, 3, 0, 100, 100), Node(L"kid", NK::Element, 50, 50, 5, 5, L"group")};
    document.Effects = {Follow(L"a", L"b"), Follow(L"b", L"a"), Follow(L"group", L"kid")};
    // a follows b, whose own follow finds a under resolution and keeps b's geometry.
    EXPECT_DOUBLE_EQ(Resolve(document, L"a", Moment(0, 0)).x, 2.0);
    EXPECT_DOUBLE_EQ(Resolve(document, L"b", Moment(0, 0)).x, 1.0);
    // The kid's place depends on its group, so a group that followed it would depend on its own
    // result. The follow is dropped and the stored geometry stays.
    const MotionNodeRuntimeTransform group = Resolve(document, L"group", Moment(0, 0));
    EXPECT_DOUBLE_EQ(group.x, 3.0);
    EXPECT_DOUBLE_EQ(group.width, 100.0);
}

// ---- presets ----

TEST(MotionRenderAnimationPresets, DirectionsAreUnitVectorsOfExactNames)
{
    // Diagonals are scaled to length 1, so each part is the square root of 0.5. y grows downwards,
    // which makes up negative.
    const double h = std::sqrt(0.5);
    struct Case
    {
        const wchar_t* name;
        double dx;
        double dy;
    };
    const Case cases[] = {{L"UpRight", h, -h}, {L" downleft ", -h, h}, {L"Left", -1, 0}, {L"down", 0, 1},
                          {L"up right", 0, 0}, {L"up-right", 0, 0},    {L"none", 0, 0},  {L"", 0, 0}};
    for (const Case& c : cases)
    {
        const auto [dx, dy] = ResolveMotionAnimationDirection(c.name);
        EXPECT_NEAR(dx, c.dx, 1e-12) << std::wstring(c.name).size();
        EXPECT_NEAR(dy, c.dy, 1e-12) << std::wstring(c.name).size();
    }
    // These two directions share their x part, so the sign comes from the vertical one. The amount
    // stays 0.3, without the diagonal factor.
    EXPECT_DOUBLE_EQ(ResolveMotionAnimationOffsetProgress(L"upright", 0.3), -0.3);
    EXPECT_DOUBLE_EQ(ResolveMotionAnimationOffsetProgress(L"downright", 0.3), 0.3);
    EXPECT_DOUBLE_EQ(ResolveMotionAnimationOffsetProgress(L"", 0.3), 0.3);
}

MotionNodeRuntimeTransform Box(double width, double height)
{
    MotionNodeRuntimeTransform t;
    t.width = width;
    t.height = height;
    return t;
}

// Runs the preset step alone, without storyboard, delay or easing. t is taken by value, so the
// caller's box is left unchanged. A negative eased value means it equals presence; the shake test
// passes its own.
MotionNodeRuntimeTransform Preset(const M::MotionTemplateDocumentAnimationRecord& animation, double presence,
                                  MotionNodeRuntimeTransform t, double eased = -1.0, bool continuous = false)
{
    const std::wstring preset = animation.PresetId;
    ApplyMotionAnimationPreset({animation, preset, presence, eased < 0 ? presence : eased, continuous, false}, t);
    return t;
}

TEST(MotionRenderAnimationPresets, FlyAndBounceTravelFromTheirDirection)
{
    auto fly = Animation(L"n", L"Transition In", L"fly");
    fly.Direction = L"left";
    fly.Parameters = {{PK::Travel, 100.0}};
    // Three quarters of the way remain, 200 * 0.75 = 150 to the left.
    MotionNodeRuntimeTransform t = Preset(fly, 0.25, Box(200, 50));
    EXPECT_DOUBLE_EQ(t.x, -150.0);
    EXPECT_DOUBLE_EQ(t.opacity, 0.25);

    auto bounce = Animation(L"n", L"Transition In", L"bounce");
    bounce.Direction = L"right";
    bounce.Parameters = {{PK::Travel, 100.0}};
    // Halfway, 0.5 - 0.18 sin(0.5 pi) = 0.32 of the width remains.
    EXPECT_NEAR(Preset(bounce, 0.5, Box(100, 10)).x, 32.0, 1e-9);
    // w = max(0.1 - 0.18 sin(0.9 pi), 0), about 0.044.
    EXPECT_NEAR(Preset(bounce, 0.9, Box(100, 10)).x, 100 * (0.1 - 0.18 * std::sin(0.9 * std::numbers::pi)), 1e-9);
    EXPECT_NEAR(Preset(bounce, 0.9, Box(100, 10)).x, 4.4, 0.05);
    // Full opacity comes before rest: at 0.8 the box is still about 9 units away.
    EXPECT_DOUBLE_EQ(Preset(bounce, 0.8, Box(100, 10)).opacity, 1.0);
}

TEST(MotionRenderAnimationPresets, ZoomAndRotateKeepTheirAnchorInPlace)
{
    auto zoom = Animation(L"n", L"Transition In", L"zoom");
    // Origin 0 is the top-left corner, so half scale shrinks towards it and x and y stay at 0.
    // Origin 4, set below through the first parameter, is the centre: it stays at (50, 30) while
    // the box shrinks to 50 by 30.
    zoom.Parameters = {{PK::Origin, 0.0}, {PK::HiddenScale, 0.0}, {PK::ShownScale, 100.0}};
    MotionNodeRuntimeTransform t = Preset(zoom, 0.5, Box(100, 60));
    EXPECT_DOUBLE_EQ(t.x, 0.0);
    EXPECT_DOUBLE_EQ(t.y, 0.0);
    EXPECT_DOUBLE_EQ(t.width, 50.0);
    EXPECT_DOUBLE_EQ(t.height, 30.0);
    zoom.Parameters[0].Value = 4.0;
    t = Preset(zoom, 0.5, Box(100, 60));
    EXPECT_DOUBLE_EQ(t.x + t.width / 2, 50.0);
    EXPECT_DOUBLE_EQ(t.y + t.height / 2, 30.0);

    // Rotated by -90 about the top-left corner: the corner stays, the box moves up.
    auto rotate = Animation(L"n", L"Transition In", L"rotate");
    rotate.Parameters = {{PK::Origin, 0.0}};
    // x and y describe the unrotated box, which is turned about its centre. The centre (50, 50)
    // swings round the corner to (50, -50), so the stored position becomes (0, -100).
    t = Preset(rotate, 0.0, Box(100, 100));
    EXPECT_NEAR(t.rotationDegrees, -90.0, 1e-12);
    EXPECT_NEAR(t.x, 0.0, 1e-9);
    EXPECT_NEAR(t.y, -100.0, 1e-9);
}

TEST(MotionRenderAnimationPresets, OffsetsRevealAndShake)
{
    auto stroke = Animation(L"n", L"Transition In", L"stroke-offset");
    // Offsets wrap round at 100: -25 becomes 75 and 125 becomes 25.
    stroke.Parameters = {{PK::StartOffset, -25.0}, {PK::EndOffset, 125.0}};
    EXPECT_NEAR(Preset(stroke, 0.0, Box(1, 1)).strokeOffsetPercent.value_or(-1), 75.0, 1e-9);
    EXPECT_NEAR(Preset(stroke, 1.0, Box(1, 1)).strokeOffsetPercent.value_or(-1), 25.0, 1e-9);

    auto fill = Animation(L"n", L"Transition In", L"fill-offset");
    fill.Direction = L"Up";
    EXPECT_DOUBLE_EQ(Preset(fill, 0.5, Box(1, 1)).gradientOffset, -0.5);

    auto texture = Animation(L"n", L"Transition In", L"texture-offset");
    texture.Direction = L"none";
    MotionNodeRuntimeTransform t = Preset(texture, 0.5, Box(1, 1));
    EXPECT_EQ(t.textureOffsetX, 0.0);
    EXPECT_EQ(t.textureOffsetY, 0.0);

    auto reveal = Animation(L"n", L"Transition In", L"reveal");
    // Revealing to the left keeps the right edge at 200: a quarter of the width is 50, so x is
    // 150. To the right, the left edge stays at 0 instead.
    reveal.Direction = L"left";
    t = Preset(reveal, 0.25, Box(200, 10));
    EXPECT_DOUBLE_EQ(t.x, 150.0);
    EXPECT_DOUBLE_EQ(t.width, 50.0);
    reveal.Direction = L"right";
    t = Preset(reveal, 0.25, Box(200, 10));
    EXPECT_DOUBLE_EQ(t.x, 0.0);
    EXPECT_DOUBLE_EQ(t.width, 50.0);

    auto shake = Animation(L"n", L"Transition In", L"shake");
    // Presence stays at 1 here, so the movement hangs on the eased value alone. It is zero at both
    // ends, which leaves no offset behind, and without a direction only x moves.
    t = Preset(shake, 1.0, Box(100, 10), 0.03);
    EXPECT_NE(t.x, 0.0);
    EXPECT_EQ(t.y, 0.0);
    EXPECT_NEAR(Preset(shake, 1.0, Box(100, 10), 1.0).x, 0.0, 1e-9);
    EXPECT_NEAR(Preset(shake, 1.0, Box(100, 10), 0.0).x, 0.0, 1e-9);
}

TEST(MotionRenderAnimationPresets, PresetIdsInOtherCaseReadTheirLowerCaseCatalogEntry)
{
    M::MotionTemplateDocumentSnapshot document;
    document.Nodes = {Node(L"n", NK::Element, 0, 0, 100, 10)};
    auto fly = Animation(L"n", L"Transition In", L" Fly ");
    fly.Direction = L"Left";
    document.Animations = {fly};
    // Defaults of "fly": travel 115, shown opacity 100.
    const MotionNodeRuntimeTransform t = Resolve(document, L"n", Moment(1, 0.5));
    EXPECT_NEAR(t.x, -57.5, 1e-9);
    EXPECT_NEAR(t.opacity, 0.5, 1e-9);
}

TEST(MotionRenderAnimationPresets, ImageSequenceFramesHoldOutOfRangeParameters)
{
    auto sequence = Animation(L"n", L"Transition In", L"image-sequence");
    // Frame numbers are held to unsigned 32 bits: 1e20 becomes the largest value and NaN becomes
    // 0. The progress does not depend on them and stays at 0.4.
    sequence.Parameters = {{PK::FirstFrame, 1e20}, {PK::LastFrame, std::numeric_limits<double>::quiet_NaN()}};
    const MotionNodeRuntimeTransform t = Preset(sequence, 0.4, Box(1, 1));
    EXPECT_DOUBLE_EQ(t.imageSequenceProgress.value_or(-1), 0.4);
    EXPECT_EQ(t.imageSequenceFirstFrame, 4294967295u);
    EXPECT_EQ(t.imageSequenceLastFrame, 0u);
}

} // namespace
