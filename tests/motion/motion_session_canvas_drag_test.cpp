/*
 * Drives canvas drags on a session the way a pointer would: a begin fixes the target, the role and
 * the start point, updates pass the current pointer position, and an end or another begin closes
 * the drag. The tests place elements at known boxes, run such a sequence and read the result from
 * a new document snapshot, so the expected numbers follow from the start box and the pointer
 * travel. They also watch the undo depth and the session's counters, because a whole drag may cost
 * only one history step and refused calls are counted by rules of their own.
 */
#include "runtime/motion/session/MotionDesignerCanvas.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/vocabulary/MotionEffectVocabulary.h"
#include "tests/motion/support/MotionSessionFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace
{

using namespace Orvex::Native::Motion;
using Orvex::Tests::MotionSessionTest;
using Role = MotionTemplateDesignerDragRole;
using Kind = MotionTemplateDocumentNodeKind;

class MotionSessionCanvasDrag : public MotionSessionTest
{
protected:
    std::wstring LayerId() { return Session().DocumentSnapshot().Nodes.at(0).Id; }
    // An element placed at the given box through a read document.
    std::wstring Place(double x, double y, double width, double height, const std::wstring& parent = {})
    {
        // The add chooses a box of its own, so the wanted one is written into a snapshot copy that
        // is then adopted. The undo depth is still 0 after this, which lets a test count steps
        // from the start of its drag.
        const std::wstring id =
            Session().AddDocumentNode(Kind::Element, L"", parent.empty() ? LayerId() : parent, L"Rectangle").Id;
        MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
        ApplyDesignerGeometryToNode(*FindDocumentNode(document, id), x, y, width, height);
        EXPECT_FALSE(Session().AdoptReadDocument(document, {}).Failed());
        return id;
    }
    MotionTemplateDocumentNodeRecord Node(const std::wstring& id)
    {
        // The record is returned by value because the found node belongs to this local snapshot. A
        // record kept from an earlier call does not follow later updates, so tests call this again
        // after each change.
        const MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
        return *FindDocumentNode(document, id);
    }
    MotionResult Begin(const std::wstring& id, Role role, double x, double y)
    {
        return Session().BeginDesignerCanvasDrag({id, role, x, y, 0});
    }
    // Takes the pointer's absolute position, not the distance since the last update. Flag 1 frees
    // the aspect of a corner resize; flag 4 turns off both snapping and the 15 degree rotation
    // steps.
    MotionResult Update(double x, double y, std::uint32_t flags = 0)
    {
        return Session().UpdateDesignerCanvasDrag({x, y, flags});
    }
    std::size_t UndoDepth() { return Session().DiagnosticsSnapshot().UndoDepth; }
};

TEST_F(MotionSessionCanvasDrag, ACornerKeepsTheAspectUnlessTheFlagFreesIt)
{
    const std::wstring element = Place(100, 100, 200, 100);
    // The pointer travels +100 in x and +10 in y from the corner at (300, 200). With flags 0 the
    // width becomes 300 and the height follows the 2:1 ratio to 150; with flag 1 each axis takes
    // its own travel, giving 300 x 110.
    const struct
    {
        std::uint32_t flags;
        double width, height;
    } cases[] = {{0, 300, 150}, {1, 300, 110}};
    for (const auto& testCase : cases)
    {
        ASSERT_FALSE(Begin(element, Role::ResizeBottomRight, 300, 200).Failed());
        ASSERT_FALSE(Update(400, 210, testCase.flags).Failed());
        const MotionTemplateDocumentNodeRecord node = Node(element);
        // The opposite corner at (100, 100) is the anchor, so this role may change only the size.
        EXPECT_DOUBLE_EQ(node.X, 100) << testCase.flags;
        EXPECT_DOUBLE_EQ(node.Y, 100) << testCase.flags;
        EXPECT_DOUBLE_EQ(node.Width, testCase.width) << testCase.flags;
        EXPECT_DOUBLE_EQ(node.Height, testCase.height) << testCase.flags;
        ASSERT_FALSE(Session().EndDesignerCanvasDrag().Failed());
        // The undo also brings back the 200 x 100 box that the next case needs for the same
        // arithmetic.
        ASSERT_FALSE(Session().UndoDocumentEdit().Failed());
        EXPECT_DOUBLE_EQ(Node(element).Width, 200) << "one undo restores the state before the drag";
    }
}

TEST_F(MotionSessionCanvasDrag, UpdatesAreComputedFromTheStartAndMakeOneHistoryStep)
{
    const std::wstring element = Place(100, 100, 200, 100);
    ASSERT_FALSE(Begin(element, Role::Move, 150, 150).Failed());
    EXPECT_EQ(UndoDepth(), 0u) << "a begin takes no step";
    // Only the last position counts: 190 - 150 = 40 moves the left edge from 100 to 140. Adding
    // each update's distance from the start onto the previous result would end at 510.
    for (double x : {170.0, 500.0, 190.0})
        ASSERT_FALSE(Update(x, 150).Failed());
    EXPECT_DOUBLE_EQ(Node(element).X, 140);
    // Three updates share one step, so a single undo takes back the whole drag.
    EXPECT_EQ(UndoDepth(), 1u);
    ASSERT_FALSE(Session().EndDesignerCanvasDrag().Failed());
    // An update after the end is an error, while a second end is accepted, so a caller may end a
    // drag without asking first whether one is active.
    EXPECT_EQ(Update(200, 150).Message, L"Motion Template designer drag update was received without an active drag.");
    EXPECT_FALSE(Session().EndDesignerCanvasDrag().Failed()) << "an end without a drag succeeds";
}

TEST_F(MotionSessionCanvasDrag, RotationStepsBy15UnlessThePreciseFlagIsSet)
{
    const std::wstring element = Place(100, 100, 200, 100);
    // The centre is (200, 150); the pointer starts straight right of it.
    const auto pointerAt = [](double degrees)
    {
        // The start point (300, 150) is angle 0 at radius 100. Canvas y grows downwards, so a
        // positive angle is a clockwise turn on screen.
        const double radians = degrees * std::numbers::pi / 180.0;
        return std::pair{200 + 100 * std::cos(radians), 150 + 100 * std::sin(radians)};
    };
    // Without flags the turn is rounded to the nearest multiple of 15: 22 / 15 is about 1.47 and
    // gives 15, while 22.50001 is just over one and a half steps and gives 30. Negative turns
    // mirror this, and flag 4 keeps the 22 as it is.
    const struct
    {
        double turn;
        std::uint32_t flags;
        double rotation;
    } cases[] = {// The halves lie a hair past 22.5 degrees: atan2 of the exact half may give less.
                 {22, 0, 15},
                 {22.50001, 0, 30},
                 {-22.50001, 0, -30},
                 {22, 4, 22}};
    for (const auto& testCase : cases)
    {
        ASSERT_FALSE(Begin(element, Role::Rotate, 300, 150).Failed());
        const auto [x, y] = pointerAt(testCase.turn);
        ASSERT_FALSE(Update(x, y, testCase.flags).Failed());
        EXPECT_NEAR(Node(element).RotationDegrees, testCase.rotation, 1e-9) << testCase.turn;
        // The drag is undone but not ended. The next begin replaces it and starts from the
        // restored rotation of 0, so the cases do not add up.
        ASSERT_FALSE(Session().UndoDocumentEdit().Failed());
    }
    // 170 degrees turned by +30 wraps to -160.
    MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    // The turn is added to the rotation found at begin: 170 + 30 = 200, and 200 - 360 = -160.
    ApplyDesignerRotationToNode(*FindDocumentNode(document, element), 170);
    ASSERT_FALSE(Session().AdoptReadDocument(document, {}).Failed());
    ASSERT_FALSE(Begin(element, Role::Rotate, 300, 150).Failed());
    const auto [x, y] = pointerAt(30);
    ASSERT_FALSE(Update(x, y).Failed());
    EXPECT_NEAR(Node(element).RotationDegrees, -160, 1e-9);
}

TEST_F(MotionSessionCanvasDrag, AMovedEdgeSnapsOnlyWhenStrictlyCloserThanEight)
{
    // On an empty 1920 x 1080 canvas the vertical centre line is x = 960.
    const std::wstring element = Place(100, 100, 200, 100);
    // With a gap of 7.9 the left edge would land at 952.1 and is pulled to 960. With 8.0 it lands
    // on 952 and stays, since a distance of exactly 8 does not count. The element's middle and
    // right edge lie 100 and 200 px further right, too far from the line to compete.
    const struct
    {
        double gap;
        double left;
    } cases[] = {{7.9, 960}, {8.0, 952}};
    for (const auto& testCase : cases)
    {
        ASSERT_FALSE(Begin(element, Role::Move, 100, 100).Failed());
        // The pointer starts on the left edge at x = 100, so both travel together: a gap of 7.9
        // gives dx = 852.1.
        const double dx = 960 - testCase.gap - 100;
        ASSERT_FALSE(Update(100 + dx, 100 + 300).Failed());
        EXPECT_NEAR(Node(element).X, testCase.left, 1e-9) << testCase.gap;
        ASSERT_FALSE(Session().UndoDocumentEdit().Failed());
    }
    // With flag value 4 nothing snaps.
    ASSERT_FALSE(Begin(element, Role::Move, 100, 100).Failed());
    // The left edge goes to 955, only 5 short of the centre line, so without the flag it would
    // snap to 960.
    ASSERT_FALSE(Update(100 + 855, 400, 4).Failed());
    EXPECT_DOUBLE_EQ(Node(element).X, 955);
}

TEST_F(MotionSessionCanvasDrag, ALeftEdgeDraggedPastTheRightNeverFlips)
{
    const std::wstring element = Place(100, 100, 200, 100);
    ASSERT_FALSE(Begin(element, Role::ResizeLeft, 100, 150).Failed());
    // The right edge is held at 100 + 200 = 300. A pointer at 600 would make the width -300, so
    // the width stops at 1 and the left edge rests at 299.
    ASSERT_FALSE(Update(600, 150).Failed());
    const MotionTemplateDocumentNodeRecord node = Node(element);
    EXPECT_DOUBLE_EQ(node.Width, 1);
    EXPECT_DOUBLE_EQ(node.X + node.Width, 300);
}

TEST_F(MotionSessionCanvasDrag, AGroupMoveLeavesItsLockedMemberWhereItIs)
{
    const std::wstring a = Place(100, 100, 50, 50);
    const std::wstring b = Place(300, 300, 50, 50);
    const std::wstring locked = Place(500, 500, 50, 50);
    ASSERT_FALSE(Session().ToggleDocumentNodeLock(locked).Failed());
    // The first argument is the primary node; the second lists the whole selection with one id per
    // line.
    ASSERT_FALSE(Session().SelectDocumentNode(a, a + L"\n" + b + L"\n" + locked).Failed());
    ASSERT_FALSE(Begin(b, Role::Move, 310, 310).Failed());
    // Begin records start boxes only for the nodes it will move, and the locked one is left out at
    // that point.
    EXPECT_EQ(Session().ActiveDesignerDrag()->NodeStarts.size(), 2u);
    // Grabbing b makes it the primary node but must keep all three selected, or starting a group
    // drag would shrink the selection.
    EXPECT_EQ(Session().DocumentSnapshot().SelectedNodeId, b);
    EXPECT_EQ(Session().DocumentSnapshot().SelectedNodeIds.size(), 3u);
    // The pointer moves by (20, 1) from (310, 310); flag 4 keeps snapping from altering that
    // distance.
    ASSERT_FALSE(Update(330, 311, 4).Failed());
    EXPECT_DOUBLE_EQ(Node(a).X, 120);
    EXPECT_DOUBLE_EQ(Node(b).X, 320);
    EXPECT_DOUBLE_EQ(Node(locked).X, 500);
}

TEST_F(MotionSessionCanvasDrag, ANestedLayerCarriesItsHiddenElementsAndAGroupKeepsItsFields)
{
    const std::wstring nested = Session().AddDocumentNode(Kind::Layer, L"Inner", LayerId(), L"").Id;
    const std::wstring shown = Place(100, 100, 50, 50, nested);
    const std::wstring hidden = Place(200, 100, 50, 50, nested);
    // Hidden nodes cannot be dragged themselves, but this one must follow its layer, or it would
    // be out of place when shown again.
    ASSERT_FALSE(Session().ToggleDocumentNodeVisibility(hidden).Failed());
    const MotionTemplateDocumentNodeRecord layerBefore = Node(nested);
    // The pointer starts outside both elements. Begin gets its target by id and does no hit test,
    // so only the travel of (10, 20) matters.
    ASSERT_FALSE(Begin(nested, Role::Move, 0, 0).Failed());
    ASSERT_FALSE(Update(10, 20, 4).Failed());
    EXPECT_DOUBLE_EQ(Node(shown).X, 110);
    EXPECT_DOUBLE_EQ(Node(hidden).X, 210);
    EXPECT_NE(Node(nested).X, layerBefore.X) << "the nested layer's own box moves too";

    const std::wstring group = Session().AddDocumentNode(Kind::Group, L"", LayerId(), L"").Id;
    const std::wstring inside = Place(700, 700, 50, 50, group);
    const MotionTemplateDocumentNodeRecord groupBefore = Node(group);
    // This begin takes over from the layer drag, which was not ended. A group's box comes from its
    // elements, so moving those is enough and the group's stored X stays.
    ASSERT_FALSE(Begin(group, Role::Move, 0, 0).Failed());
    ASSERT_FALSE(Update(10, 20, 4).Failed());
    EXPECT_DOUBLE_EQ(Node(inside).X, 710);
    EXPECT_EQ(Node(group).X, groupBefore.X);
}

TEST_F(MotionSessionCanvasDrag, ACropDragMovesTheCropEdgesWithinTheirRange)
{
    const std::wstring element = Place(100, 100, 200, 100);
    // The toggle acts on the selected element, which Place has just added, and gives it a Crop
    // effect. That takes a history step of its own, so the depth is read afterwards.
    ASSERT_FALSE(Session().ToggleSelectedDesignerCropMode().Failed());
    const std::size_t depth = UndoDepth();
    ASSERT_FALSE(Begin(element, Role::ResizeRight, 300, 150).Failed());
    ASSERT_TRUE(Session().ActiveDesignerDrag()->HasCropEffect);
    // Pulling the right edge from 300 to 250 crops 50 from that side.
    ASSERT_FALSE(Update(250, 150).Failed());
    MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    // The Crop effect was added last, so it is at the back. The copy keeps its id for the removal
    // further down.
    const MotionTemplateDocumentEffectRecord crop = document.Effects.back();
    EXPECT_EQ(EffectTextOr(crop.Properties, MotionTemplateEffectPropertyKey::CropRight, {}), L"50");
    EXPECT_DOUBLE_EQ(FindDocumentNode(document, element)->Width, 200) << "the geometry stays";
    // A pointer 100 px beyond the edge would mean a crop of -100, so the value stops at 0. It is
    // again measured from the drag's start, not from the 50 reached before.
    ASSERT_FALSE(Update(400, 150).Failed());
    EXPECT_EQ(EffectTextOr(Session().DocumentSnapshot().Effects.back().Properties,
                           MotionTemplateEffectPropertyKey::CropRight, {}),
              L"0");
    EXPECT_EQ(UndoDepth(), depth + 1);

    // The Crop effect removed during the drag: the update fails and the drag stays.
    ASSERT_FALSE(Session().RemoveDocumentEffect(crop.Id).Failed());
    ASSERT_TRUE(Session().ActiveDesignerDrag().has_value());
    EXPECT_EQ(Update(260, 150).Message, L"Motion Template designer crop drag requires an active Crop effect.");
    EXPECT_TRUE(Session().ActiveDesignerDrag().has_value());
}

TEST_F(MotionSessionCanvasDrag, BeginRefusesWhatCannotBeDragged)
{
    const std::wstring element = Place(100, 100, 200, 100);
    const std::wstring hidden = Place(400, 100, 200, 100);
    ASSERT_FALSE(Session().ToggleDocumentNodeVisibility(hidden).Failed());
    const std::wstring locked = Place(700, 100, 200, 100);
    ASSERT_FALSE(Session().ToggleDocumentNodeLock(locked).Failed());
    const std::wstring emptyGroup = Session().AddDocumentNode(Kind::Group, L"", LayerId(), L"").Id;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // An enum variable can hold a number without a drag role behind it, so the cast value 11 must
    // be refused like None. The group without elements fails because it has no box to drag.
    const struct
    {
        std::wstring id;
        Role role;
        double x;
        std::wstring message;
        const wchar_t* key;
    } refusals[] = {
        {element, Role::Move, nan, L"Motion Template designer drag coordinates must be finite.",
         L"native.3f7d9a070926139f"},
        {element, Role::None, 0, L"Motion Template designer drag requires a drag role.", L""},
        {element, static_cast<Role>(11), 0, L"Motion Template designer drag requires a drag role.", L""},
        {LayerId(), Role::Move, 0, L"Motion Template designer drag target was not found or is not editable.",
         L"native.c30bdf40cc495f04"},
        {hidden, Role::Move, 0, L"Motion Template designer drag target is hidden.", L"native.5ebf6e79bbe4ae10"},
        {locked, Role::Move, 0, L"Motion Template designer drag target is locked.", L"native.ed207789f7fb8981"},
        {emptyGroup, Role::Move, 0, L"Motion Template designer drag target has no editable bounds.",
         L"native.e9b4d793963973d6"},
    };
    for (const auto& refusal : refusals)
    {
        // A refused begin also ends the drag that was active.
        ASSERT_FALSE(Begin(element, Role::Move, 0, 0).Failed());
        const MotionResult result = Begin(refusal.id, refusal.role, refusal.x, 0);
        EXPECT_EQ(result.Message, refusal.message);
        EXPECT_EQ(result.MessageKey, refusal.key);
        EXPECT_FALSE(Session().ActiveDesignerDrag().has_value()) << refusal.message;
    }
    ASSERT_FALSE(Begin(element, Role::Move, 0, 0).Failed());
    // Unlike a refused begin, a refused update leaves the drag active, so one bad coordinate does
    // not break it off.
    EXPECT_EQ(Update(nan, 0).MessageKey, L"native.MotionSession.de32d3d67805");
    EXPECT_TRUE(Session().ActiveDesignerDrag().has_value());
    const MotionSessionDiagnostics diagnostics = Session().DiagnosticsSnapshot();
    // Seven rows with two begins each and the one after the loop make 15, so refused begins are
    // counted too.
    EXPECT_EQ(diagnostics.DragBeginCount, 2u * std::size(refusals) + 1);
    EXPECT_EQ(diagnostics.DragUpdateCount, 1u);
    EXPECT_EQ(diagnostics.DragMoveUpdateCount, 0u) << "a refused update is not counted by role";
}

} // namespace
