/*
 * Drives the animation commands of a motion session against a real document: adding, copying,
 * moving, removing, capturing keyframes and editing properties. The fixture puts one rectangle
 * into the first node, and the tests animate it and read the result back from the document
 * snapshot. Two rules run through them: a refused command leaves the animations as they were, and
 * play order is counted separately for each storyboard, without gaps. Where the commands cannot
 * build a state, a test edits a copy of the document and has the session adopt it.
 */
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/vocabulary/MotionAnimationParameters.h"
#include "tests/motion/support/MotionSessionFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Motion;
using Orvex::Tests::MotionSessionTest;
using Kind = MotionTemplateDocumentNodeKind;

// Gives each test a session with one unlocked Rectangle element, whose id is kept as the default
// target.
class MotionSessionAnimations : public MotionSessionTest
{
protected:
    void SetUp() override
    {
        element_ =
            Session().AddDocumentNode(Kind::Element, L"", Session().DocumentSnapshot().Nodes.at(0).Id, L"Rectangle").Id;
    }
    const std::wstring& ElementId() const { return element_; }
    // Zero milliseconds asks for the preset's own duration. A new animation is appended to the
    // document's list, so the last record is the one just added.
    std::wstring Add(const wchar_t* storyboard, const wchar_t* preset, std::uint32_t milliseconds = 0)
    {
        EXPECT_FALSE(Session().AddAnimation(element_, storyboard, preset, milliseconds).Failed()) << preset;
        return Session().DocumentSnapshot().Animations.back().Id;
    }
    // Returns a copy, which later edits do not change, so the tests call it again after each
    // command. An id that is not found gives a default record and no failure.
    MotionTemplateDocumentAnimationRecord Animation(const std::wstring& id)
    {
        for (const MotionTemplateDocumentAnimationRecord& animation : Session().DocumentSnapshot().Animations)
        {
            if (animation.Id == id)
                return animation;
        }
        return {};
    }
    std::size_t UndoDepth() { return Session().DiagnosticsSnapshot().UndoDepth; }

private:
    std::wstring element_;
};

TEST_F(MotionSessionAnimations, AddingChecksTheCatalogsAndTakesThePresetsDefaults)
{
    // Both names are known here, but the pair is not allowed: fade does not belong to Continuous.
    // The next call fails earlier, on a storyboard that does not exist.
    EXPECT_EQ(Session().AddAnimation(ElementId(), L"Continuous", L"fade", 0).Message,
              L"Motion template animation preset is invalid for the selected storyboard.");
    EXPECT_EQ(Session().AddAnimation(ElementId(), L"Nowhere", L"fade", 0).Message,
              L"Motion template animation storyboard is not in the MT1 storyboard catalog.");
    const std::wstring offset = Add(L"Continuous", L"fill-offset");
    const MotionTemplateDocumentAnimationRecord record = Animation(offset);
    EXPECT_EQ(record.Direction, L"Left");
    EXPECT_DOUBLE_EQ(record.DurationSeconds, 1.0);
    EXPECT_EQ(record.Order, 0u);
    // Two failed adds spent the numbers 1 and 2.
    EXPECT_EQ(offset, L"motion-animation-3");

    // Requested times are held between 0.016 and 600 seconds: 1 ms is raised to 0.016 and 900000
    // ms, which is 900 seconds, is cut to 600. The show preset stays at 0.016 even when 2000 ms
    // are asked for, and 1500 ms passes through as 1.5.
    const struct
    {
        const wchar_t* preset;
        std::uint32_t milliseconds;
        double seconds;
    } durations[] = {{L"show", 2000, 0.016}, {L"fade", 1, 0.016}, {L"fade", 900000, 600}, {L"fade", 1500, 1.5}};
    for (const auto& duration : durations)
        EXPECT_DOUBLE_EQ(Animation(Add(L"Transition In", duration.preset, duration.milliseconds)).DurationSeconds,
                         duration.seconds)
            << duration.preset << " " << duration.milliseconds;
    std::vector<std::uint32_t> orders;
    for (const MotionTemplateDocumentAnimationRecord& animation : Session().DocumentSnapshot().Animations)
        orders.push_back(animation.Order);
    // The leading 0 is the Continuous animation; the four Transition In animations then count 0 to
    // 3 on their own.
    EXPECT_EQ(orders, (std::vector<std::uint32_t>{0, 0, 1, 2, 3}));

    // No target and nothing selected.
    Session().SetDocumentSelection(L"", {});
    EXPECT_EQ(Session().AddAnimation(L"", L"Transition In", L"fade", 0).MessageKey, L"native.08ad2b06697de543");
    // An empty target id means the selected node, so the same call that has just failed now
    // succeeds.
    ASSERT_TRUE(Session().SetDocumentSelection(ElementId(), {}));
    EXPECT_FALSE(Session().AddAnimation(L"", L"Transition In", L"fade", 0).Failed());
    ASSERT_FALSE(Session().ToggleDocumentNodeLock(ElementId()).Failed());
    // The lock is checked on the node reached through the selection as well. The key differs from
    // the one for a missing target, which shows that locking did not clear the selection.
    EXPECT_EQ(Session().AddAnimation(L"", L"Transition In", L"fade", 0).MessageKey,
              L"native.MotionSession.3c85d2558509");
}

TEST_F(MotionSessionAnimations, ASingleCopyPlaysRightAfterItsSource)
{
    const std::wstring first = Add(L"Transition In", L"fade");
    const std::wstring second = Add(L"Transition In", L"fade");
    const std::wstring third = Add(L"Transition In", L"fade");
    // An empty storyboard name means the source's own. The copy takes order 1 and the two
    // animations behind it move from 1 and 2 to 2 and 3.
    ASSERT_FALSE(Session().DuplicateAnimation(first, L"", false).Failed());
    // The copy is last in the list although it plays second: a record's place in the list is not
    // its play order, only Order is.
    const MotionTemplateDocumentAnimationRecord copy = Session().DocumentSnapshot().Animations.back();
    EXPECT_EQ(copy.Order, 1u);
    EXPECT_EQ(copy.DisplayName, Animation(first).DisplayName + L" Copy");
    EXPECT_EQ(Animation(first).Order, 0u);
    EXPECT_EQ(Animation(second).Order, 2u);
    EXPECT_EQ(Animation(third).Order, 3u);

    // Onto another storyboard it goes last there.
    ASSERT_FALSE(Session().DuplicateAnimation(first, L"transition out", false).Failed());
    // The storyboard name is matched without regard to case and stored in the catalog's spelling.
    EXPECT_EQ(Session().DocumentSnapshot().Animations.back().Storyboard, L"Transition Out");
    EXPECT_EQ(Session().DocumentSnapshot().Animations.back().Order, 0u);
}

TEST_F(MotionSessionAnimations, AWholeTrackCopyChecksEveryAnimationFirst)
{
    // Two animations with different reach are needed: none is allowed in Continuous and fade is
    // not, which sets apart the refusals below.
    const std::wstring none = Add(L"Transition In", L"none");
    const std::wstring fade = Add(L"Transition In", L"fade");
    const std::size_t count = Session().DocumentSnapshot().Animations.size();
    // Copying a track to its own storyboard is refused first. Then the two messages differ by who
    // is at fault: fade itself does not fit Continuous, whereas none fits but its companion fade
    // does not. An unknown storyboard counts as an invalid event too.
    const struct
    {
        std::wstring id;
        const wchar_t* storyboard;
        const wchar_t* key;
    } refusals[] = {
        {fade, L"Transition In", L"motion.animation.copy.different"},
        {fade, L"Continuous", L"motion.animation.copy.invalidEvent"},
        {none, L"Continuous", L"motion.animation.copy.invalidTrackEvent"},
        {none, L"Nowhere", L"motion.animation.copy.invalidEvent"},
    };
    for (const auto& refusal : refusals)
        EXPECT_EQ(Session().DuplicateAnimation(refusal.id, refusal.storyboard, true).MessageKey, refusal.key)
            << refusal.key;
    // The check covers the whole track before the first copy is made, so a refusal leaves no
    // half-copied track behind.
    EXPECT_EQ(Session().DocumentSnapshot().Animations.size(), count);

    // An animation already on the target storyboard holds order 0, so the copies have to queue
    // behind it with 1 and 2.
    Add(L"Transition Out", L"fade");
    ASSERT_FALSE(Session().DuplicateAnimation(fade, L"Transition Out", true).Failed());
    const std::vector<MotionTemplateDocumentAnimationRecord> animations = Session().DocumentSnapshot().Animations;
    // The count was taken with two animations; the one added to Transition Out and the two copies
    // make five. The copies at index 3 and 4 follow the order of the source track, none before
    // fade, although fade was the id passed in.
    ASSERT_EQ(animations.size(), count + 3);
    EXPECT_EQ(animations[count + 1].PresetId, L"none");
    EXPECT_EQ(animations[count + 1].Order, 1u);
    EXPECT_EQ(animations[count + 2].PresetId, L"fade");
    EXPECT_EQ(animations[count + 2].Order, 2u);
    EXPECT_EQ(animations[count + 2].DisplayName, Animation(fade).DisplayName) << "track copies keep their names";
}

TEST_F(MotionSessionAnimations, MovingStopsAtTheEndsAndRemovingRenumbers)
{
    const std::wstring first = Add(L"Transition In", L"fade");
    const std::wstring second = Add(L"Transition In", L"fade");
    const std::wstring third = Add(L"Transition In", L"fade");
    // Moving past either end is refused with the same key, and the order does not wrap around.
    EXPECT_EQ(Session().MoveAnimation(first, -1).MessageKey, L"native.8aa873915532f2b3");
    EXPECT_EQ(Session().MoveAnimation(third, +1).MessageKey, L"native.8aa873915532f2b3");
    // A move swaps two neighbours: first goes from 0 to 1 and second from 1 to 0, while third
    // stays at 2.
    ASSERT_FALSE(Session().MoveAnimation(first, +1).Failed());
    EXPECT_EQ(Animation(first).Order, 1u);
    EXPECT_EQ(Animation(second).Order, 0u);
    // Removing the animation at order 0 closes the gap, so first goes from 1 to 0 and third from 2
    // to 1.
    ASSERT_FALSE(Session().RemoveAnimation(second).Failed());
    EXPECT_EQ(Animation(first).Order, 0u);
    EXPECT_EQ(Animation(third).Order, 1u);
    // The id is gone after the first removal, so a second one is refused.
    EXPECT_EQ(Session().RemoveAnimation(second).MessageKey, L"native.MotionSession.4cf384048ddf");
}

TEST_F(MotionSessionAnimations, KeyframesComeFromTheNodesGeometry)
{
    const std::wstring layer = Session().DocumentSnapshot().Nodes.at(0).Id;
    MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    // The group is given an X but no width or height, and the captured keyframe is still 1920 by
    // 1080. It enters through an adopted document, since the test needs this exact record.
    MotionTemplateDocumentNodeRecord group;
    group.Id = L"motion-node-50";
    group.ParentId = layer;
    group.Kind = Kind::Group;
    group.X = 7;
    document.Nodes.push_back(group);
    ASSERT_FALSE(Session().AdoptReadDocument(document, {50, 0, 0, 0}).Failed());
    ASSERT_FALSE(Session().AddAnimation(group.Id, L"Transition In", L"fade", 0).Failed());
    const std::wstring id = Session().DocumentSnapshot().Animations.back().Id;
    // The flag picks the end to fill: true captures the start keyframe, false the end keyframe.
    ASSERT_FALSE(Session().CaptureAnimationKeyframe(id, true).Failed());
    MotionTemplateDocumentAnimationRecord animation = Animation(id);
    EXPECT_TRUE(animation.HasStartKeyframe);
    EXPECT_DOUBLE_EQ(animation.StartKeyframe.Width, 1920);
    EXPECT_DOUBLE_EQ(animation.StartKeyframe.Height, 1080);
    EXPECT_DOUBLE_EQ(animation.StartKeyframe.X, 7);
    EXPECT_DOUBLE_EQ(animation.StartKeyframe.Opacity, 1);
    ASSERT_FALSE(Session().CaptureAnimationKeyframe(id, false).Failed());
    ASSERT_FALSE(Session().ClearAnimationKeyframes(id).Failed());
    animation = Animation(id);
    EXPECT_FALSE(animation.HasStartKeyframe);
    EXPECT_FALSE(animation.HasEndKeyframe);
    // Clearing resets the stored values as well as the two flags, so no stale geometry stays in
    // the record.
    EXPECT_EQ(animation.EndKeyframe, MotionTemplateAnimationKeyframeRecord{});

    // An element's RotationZ and OpacityPercent properties win over its fields.
    MotionTemplateDocumentNodeRecord element = *FindDocumentNode(Session().DocumentSnapshot(), ElementId());
    element.RotationDegrees = 5;
    // Any rotation or opacity the element already has is removed first, so the records pushed
    // below are the only ones with these keys.
    std::erase_if(element.Properties,
                  [](const auto& property)
                  {
                      return property.Key == MotionTemplateElementPropertyKey::RotationZ ||
                             property.Key == MotionTemplateElementPropertyKey::OpacityPercent;
                  });
    MotionTemplateElementPropertyRecord rotation;
    rotation.Key = MotionTemplateElementPropertyKey::RotationZ;
    rotation.ValueKind = kMotionElementValueText;
    rotation.Text = L"abc";
    element.Properties.push_back(rotation);
    MotionTemplateElementPropertyRecord opacity;
    opacity.Key = MotionTemplateElementPropertyKey::OpacityPercent;
    opacity.ValueKind = kMotionElementValueText;
    opacity.Text = L"250";
    element.Properties.push_back(opacity);
    MotionTemplateAnimationKeyframeRecord keyframe =
        CaptureAnimationKeyframeForNode(Session().DocumentSnapshot(), element);
    // The property is in percent: 250 would be an opacity of 2.5 and is held at 1.
    EXPECT_DOUBLE_EQ(keyframe.Opacity, 1.0) << "clamped";
    // The text "abc" is no number, so the capture falls back to the node's own field, set to 5
    // above.
    EXPECT_DOUBLE_EQ(keyframe.RotationDegrees, 5.0) << "an unreadable RotationZ does not count";
    // Rotation was pushed just before opacity, which makes it the last record but one.
    element.Properties[element.Properties.size() - 2].Text = L"30";
    element.Properties.back().ValueKind = kMotionElementValueBoolean;
    // The value kind decides which member is read. The text still says 250, but as a boolean the
    // record counts as 1 percent, hence 0.01.
    element.Properties.back().Boolean = true;
    keyframe = CaptureAnimationKeyframeForNode(Session().DocumentSnapshot(), element);
    EXPECT_DOUBLE_EQ(keyframe.RotationDegrees, 30.0);
    EXPECT_DOUBLE_EQ(keyframe.Opacity, 0.01);
}

TEST_F(MotionSessionAnimations, PropertyEditsFoldTheNameAndCheckThePreset)
{
    const std::wstring fade = Add(L"Transition In", L"fade");
    // Spaces around both the property name and the value are dropped, and the name is matched in
    // any case.
    ASSERT_FALSE(Session().UpdateAnimationProperty(fade, L" Duration ", L" 2.5 ").Failed());
    EXPECT_DOUBLE_EQ(Animation(fade).DurationSeconds, 2.5);
    // Numbers out of range are held to the limit and not refused: a speed of 1000 becomes 600, and
    // a delay of -4 becomes 0.
    ASSERT_FALSE(Session().UpdateAnimationProperty(fade, L"SPEED", L"1000").Failed());
    EXPECT_DOUBLE_EQ(Animation(fade).Speed, 600);
    ASSERT_FALSE(Session().UpdateAnimationProperty(fade, L"delay", L"-4").Failed());
    EXPECT_DOUBLE_EQ(Animation(fade).DelaySeconds, 0);
    // Each row fails for a different reason: text that is no number, a property the fade preset
    // does not take, a name that is unknown because inner spaces are not removed, and a preset
    // that does not fit the storyboard. An empty key means the message is sent without one.
    const struct
    {
        const wchar_t* property;
        const wchar_t* value;
        std::wstring message;
        const wchar_t* key;
    } refusals[] = {
        {L"durationseconds", L"x2", L"Motion template animation duration requires a numeric value.",
         L"native.4ace09e74ec74a83"},
        {L"direction", L"Left", L"Motion template animation direction is not valid for the selected preset.", L""},
        {L"delay seconds", L"1", L"Motion template animation property is not in the MT1 animation property catalog.",
         L""},
        {L"preset", L"fill-offset", L"Motion template animation preset is invalid for the animation's storyboard.",
         L""},
    };
    const MotionTemplateDocumentAnimationRecord before = Animation(fade);
    for (const auto& refusal : refusals)
    {
        const MotionResult result = Session().UpdateAnimationProperty(fade, refusal.property, refusal.value);
        EXPECT_EQ(result.Message, refusal.message) << refusal.property;
        EXPECT_EQ(result.MessageKey, refusal.key) << refusal.property;
    }
    // The whole record is compared, so a refused edit may not touch even a member it was not aimed
    // at.
    EXPECT_EQ(Animation(fade), before);

    const std::wstring fly = Add(L"Transition In", L"fly");
    // The fly preset does take a direction. It is matched in any case and stored in the catalog's
    // spelling, but "Up Left" with a space inside is unknown.
    ASSERT_FALSE(Session().UpdateAnimationProperty(fly, L"direction", L"upleft").Failed());
    EXPECT_EQ(Animation(fly).Direction, L"UpLeft");
    EXPECT_EQ(Session().UpdateAnimationProperty(fly, L"direction", L"Up Left").Message,
              L"Motion template animation direction is not in the MT1 direction catalog.");

    const std::wstring none = Add(L"Transition In", L"none");
    // The none preset can still be switched on and off, and "off" is accepted as a boolean word.
    // Reverse is refused because the preset does not take it, although "true" is a readable value.
    ASSERT_FALSE(Session().UpdateAnimationProperty(none, L"enabled", L"off").Failed());
    EXPECT_FALSE(Animation(none).Enabled);
    EXPECT_EQ(Session().UpdateAnimationProperty(none, L"enabled", L"maybe").MessageKey, L"native.77422e3fd5e76ce7");
    EXPECT_EQ(Session().UpdateAnimationProperty(none, L"reverse", L"true").Message,
              L"Motion template animation reverse state is not valid for the selected preset.");
}

TEST_F(MotionSessionAnimations, APresetChangeDropsTheOldParameters)
{
    const std::wstring fly = Add(L"Transition In", L"fly");
    MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    // An empty parameter and a custom name serve as markers: whether they are still there tells if
    // an edit reset the animation.
    document.Animations.back().Parameters.push_back({});
    document.Animations.back().DisplayName = L"Custom";
    ASSERT_FALSE(Session().AdoptReadDocument(document, {}).Failed());
    ASSERT_FALSE(Session().UpdateAnimationProperty(fly, L"preset", L"fly").Failed());
    EXPECT_EQ(Animation(fly).Parameters.size(), 1u) << "the same preset keeps them";
    // Changing to another preset takes that preset's name and direction and drops the parameters,
    // since those belonged to the old one. The custom name is lost with them.
    ASSERT_FALSE(Session().UpdateAnimationProperty(fly, L"PresetId", L"zoom").Failed());
    const MotionTemplateDocumentAnimationRecord zoom = Animation(fly);
    EXPECT_TRUE(zoom.Parameters.empty());
    EXPECT_EQ(zoom.DisplayName, L"Zoom");
    EXPECT_EQ(zoom.Direction, L"None");
    const std::wstring offset = Add(L"Continuous", L"fill-offset");
    EXPECT_EQ(Session().UpdateAnimationProperty(offset, L"preset", L"fade").Message,
              L"Motion template animation preset is invalid for the animation's storyboard.");
}

TEST_F(MotionSessionAnimations, ParametersAreRangeChecked)
{
    const std::wstring slide = Add(L"Transition In", L"slide");
    const MotionAnimationParameterDescriptor* travel = FindMotionAnimationParameter(L"slide", L"travel");
    ASSERT_NE(travel, nullptr);
    // The values fail in four ways: beyond the range, with trailing letters, empty, and not a
    // finite number. Unlike speed or delay, a parameter out of range is refused and not held to
    // the limit.
    for (const wchar_t* value : {L"6401", L"120px", L"", L"nan"})
        EXPECT_EQ(Session().UpdateAnimationProperty(slide, L"parameter.travel", value).MessageKey,
                  L"motion.animation.parameter.invalid")
            << value;
    // The prefix with no parameter name behind it gets the same refusal as a bad value.
    EXPECT_EQ(Session().UpdateAnimationProperty(slide, L"parameter.", L"1").MessageKey,
              L"motion.animation.parameter.invalid");
    // The prefix and the parameter name are matched in any case, and the value is trimmed before
    // it is read.
    ASSERT_FALSE(Session().UpdateAnimationProperty(slide, L"Parameter.Travel", L" 120 ").Failed());
    EXPECT_EQ(ReadMotionAnimationParameter(Animation(slide), *travel), 120.0);
}

TEST_F(MotionSessionAnimations, DurationEditsCoalesceWithinTheWindow)
{
    const std::wstring fade = Add(L"Transition In", L"fade");
    ASSERT_FALSE(Session().UpdateAnimationProperty(fade, L"duration", L"1").Failed());
    // Taken after the first edit, so the depth already counts the undo step that the following
    // edits may join.
    const std::size_t depth = UndoDepth();
    // After 500 ms the edit joins the open step, also with the name in another case. After another
    // 1000 ms it starts a step of its own, and the depth grows by one.
    AdvanceMilliseconds(500);
    ASSERT_FALSE(Session().UpdateAnimationProperty(fade, L"Duration", L"2").Failed());
    EXPECT_EQ(UndoDepth(), depth);
    AdvanceMilliseconds(1000);
    ASSERT_FALSE(Session().UpdateAnimationProperty(fade, L"duration", L"3").Failed());
    EXPECT_EQ(UndoDepth(), depth + 1);
}

TEST_F(MotionSessionAnimations, ALockedTargetRefusesEveryEdit)
{
    const std::wstring fade = Add(L"Transition In", L"fade");
    ASSERT_FALSE(Session().ToggleDocumentNodeLock(ElementId()).Failed());
    // Each command has its own key for a locked target, so the user is told which action was
    // refused.
    EXPECT_EQ(Session().DuplicateAnimation(fade, L"", false).MessageKey, L"native.MotionSession.f80abb5d8069");
    EXPECT_EQ(Session().RemoveAnimation(fade).MessageKey, L"native.MotionSession.408be936cac3");
    EXPECT_EQ(Session().MoveAnimation(fade, 1).MessageKey, L"native.MotionSession.8ac5b8f05cd6");
    EXPECT_EQ(Session().CaptureAnimationKeyframe(fade, true).MessageKey, L"native.MotionSession.0dff7a131ce6");
    EXPECT_EQ(Session().ClearAnimationKeyframes(fade).MessageKey, L"native.MotionSession.1387ca174f46");
    EXPECT_EQ(Session().UpdateAnimationProperty(fade, L"speed", L"1").MessageKey, L"native.MotionSession.00ca54f09314");
    // An empty id names no animation, which is reported with a key of its own and not as a lock.
    EXPECT_EQ(Session().DuplicateAnimation(L"", L"", false).MessageKey, L"native.4daf14c8510ccdea");

    // An animation whose target is gone.
    MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    // The adopted document points the animation at a node that does not exist. Editing and even
    // removing it are then refused, with keys other than those for a locked target.
    document.Animations.back().TargetNodeId = L"motion-node-99";
    ASSERT_FALSE(Session().AdoptReadDocument(document, {}).Failed());
    EXPECT_EQ(Session().UpdateAnimationProperty(fade, L"speed", L"1").MessageKey, L"native.MotionSession.1fe81d3f399d");
    EXPECT_EQ(Session().RemoveAnimation(fade).MessageKey, L"native.MotionSession.5cdf66149d46");
}

} // namespace
