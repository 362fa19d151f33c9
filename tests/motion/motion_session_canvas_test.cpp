/*
 * Checks how a session turns a canvas point into a node and a drag role, and how nudges, transform
 * copy and paste and the guide toggle change the document. A selected element or group is tried by
 * its handles first; only then do the elements decide by their stacking. A new rectangle on the
 * 1920 x 1080 layer gets the box 640 x 270 at (640, 405), and the expected positions start from
 * those numbers. Edits are also judged by the undo depth, because a nudge takes a step, repeated
 * pastes share one and the guides take none.
 */
#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/motion/session/MotionDesignerCanvas.h"
#include "runtime/motion/session/MotionSession.h"
#include "tests/motion/support/MotionSessionFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{

using namespace Orvex::Native::Motion;
using Orvex::Tests::MotionSessionTest;
using Role = MotionTemplateDesignerDragRole;

class MotionSessionCanvasHitTest : public MotionSessionTest
{
protected:
    // An element of the given size centred on the 1920 x 1080 layer, selected.
    std::wstring AddElement(const wchar_t* kind)
    {
        // Node 0 is the document's first layer. It is looked up on each call, so the helper also
        // works after another designer document has been activated.
        const std::wstring layerId = Session().DocumentSnapshot().Nodes.at(0).Id;
        return Session().AddDocumentNode(MotionTemplateDocumentNodeKind::Element, L"", layerId, kind).Id;
    }

    MotionTemplateDesignerHitTestResult Hit(double x, double y, double tolerance = 8.0)
    {
        return Session().HitTestDesignerCanvas({x, y, tolerance, 0});
    }
};

TEST(MotionSessionCanvasTolerance, IsEightUnlessPositiveAndThenClamped)
{
    // Zero, negative, NaN and infinite values fall back to 8, while finite positive ones are held
    // between 2 and 64: 1 becomes 2 and 100 becomes 64. A clamp alone would not catch NaN, because
    // comparisons with it are false.
    const struct
    {
        double given, used;
    } cases[] = {{0, 8},
                 {-3, 8},
                 {std::numeric_limits<double>::quiet_NaN(), 8},
                 {std::numeric_limits<double>::infinity(), 8},
                 {1, 2},
                 {5, 5},
                 {100, 64}};
    for (const auto& testCase : cases)
        EXPECT_EQ(NormalizeDesignerHitTolerance(testCase.given), testCase.used) << testCase.given;
}

TEST_F(MotionSessionCanvasHitTest, TheSelectedElementsHandlesComeFirst)
{
    // A rectangle on a 1920 x 1080 layer: 640 x 270 at (640, 405).
    const std::wstring first = AddElement(L"Rectangle");
    const std::wstring above = AddElement(L"Rectangle");
    // Adding a node selects it, so the selection has to go back to the lower rectangle to show
    // that it outranks the stacking order.
    ASSERT_TRUE(Session().SetDocumentSelection(first, {}));
    // The box has edges at x = 640 and 1280 and y = 405 and 675, with midpoints at 960 and 540.
    // Handles are tried before the body, so a corner gives a resize although it also lies within
    // the box, while (800, 500) is far from the handles and gives a move.
    const struct
    {
        double x, y;
        Role role;
    } cases[] = {
        {960, 405 - 26, Role::Rotate},  // 26 px beyond the top edge midpoint
        {1280 + 26, 540, Role::Rotate}, // and beyond the right one
        {640, 405, Role::ResizeTopLeft},    {1280, 405, Role::ResizeTopRight}, {1280, 675, Role::ResizeBottomRight},
        {640, 675, Role::ResizeBottomLeft}, {960, 405, Role::ResizeTop},       {1280, 540, Role::ResizeRight},
        {960, 675, Role::ResizeBottom},     {640, 540, Role::ResizeLeft},      {800, 500, Role::Move},
        {640 - 8, 500, Role::Move}, // within the tolerance outside the edge
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.x);
        const MotionTemplateDesignerHitTestResult result = Hit(testCase.x, testCase.y);
        EXPECT_FALSE(result.Result.Failed());
        // The selected element wins although `above` covers the same box.
        EXPECT_EQ(result.NodeId, first);
        EXPECT_EQ(result.Role, testCase.role);
        EXPECT_TRUE(result.Hit && result.Editable && result.Visible && !result.Locked);
    }
    // Just past the tolerance both boxes are missed; a tolerance of 1 counts as 2.
    EXPECT_EQ(Hit(640 - 8.01, 500).NodeId, std::wstring());
    EXPECT_EQ(Hit(800, 500, 1).NodeId, first);
    // With nothing selected the stacking decides, and the rectangle added later lies on top.
    ASSERT_TRUE(Session().SetDocumentSelection(L"", {}));
    EXPECT_EQ(Hit(800, 500).NodeId, above);
}

TEST_F(MotionSessionCanvasHitTest, AGroupIsHandledThroughTheBoxOfItsElements)
{
    const std::wstring layerId = Session().DocumentSnapshot().Nodes.at(0).Id;
    const std::wstring group = Session().AddDocumentNode(MotionTemplateDocumentNodeKind::Group, L"", layerId, {}).Id;
    const std::wstring child =
        Session().AddDocumentNode(MotionTemplateDocumentNodeKind::Element, L"", group, L"Rectangle").Id;
    const MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    const MotionTemplateDocumentNodeRecord& element = *FindDocumentNode(document, child);
    MotionTemplateDesignerBox box;
    ASSERT_TRUE(TryBuildDesignerBoxForNode(document, *FindDocumentNode(document, group), box));
    // The group holds a single element, so its box must equal that element's box.
    EXPECT_DOUBLE_EQ(box.X, element.X);
    EXPECT_DOUBLE_EQ(box.Width, element.Width);
    // A top-level layer yields no box, which is why it has no handles when selected below.
    EXPECT_FALSE(TryBuildDesignerBoxForNode(document, *FindDocumentNode(document, layerId), box));

    ASSERT_TRUE(Session().SetDocumentSelection(group, {}));
    // The child has a corner at the same point, but the selected group is asked first, so the
    // resize applies to the group.
    const MotionTemplateDesignerHitTestResult corner = Hit(element.X, element.Y);
    EXPECT_EQ(corner.NodeId, group);
    EXPECT_EQ(corner.Role, Role::ResizeTopLeft);
    // A selected top-level layer has no handles: the element pass decides.
    ASSERT_TRUE(Session().SetDocumentSelection(layerId, {}));
    // This point is inside the child. The point (1, 1) lies on the layer but on no element and
    // finds nothing, so the layer itself is not a hit.
    EXPECT_EQ(Hit(element.X + 1, element.Y + 1).NodeId, child);
    EXPECT_EQ(Hit(1, 1).NodeId, std::wstring());
}

TEST_F(MotionSessionCanvasHitTest, RenderOrderFollowsStackingWithinEachParent)
{
    const std::wstring back = AddElement(L"Rectangle");
    const std::wstring front = AddElement(L"Ellipse");
    const MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    // The entries are used as pointers to nodes of this snapshot, so it has to outlive the list.
    // The order runs from back to front and leaves out the layer.
    const auto order = MotionDocumentNodesInDesignerRenderOrder(document);
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0]->Id, back);
    EXPECT_EQ(order[1]->Id, front);
}

TEST_F(MotionSessionCanvasHitTest, RefusesCoordinatesThatAreNotFinite)
{
    const MotionTemplateDesignerHitTestResult result = Hit(std::numeric_limits<double>::quiet_NaN(), 0);
    EXPECT_EQ(result.Result.MessageKey, L"native.29754ba9970f2ba2");
    // The message has to equal the en-US catalogue text of the same key, so the two cannot drift
    // apart.
    EXPECT_EQ(result.Result.Message, Orvex::Native::Core::Localization::Text(L"en-US", L"native.29754ba9970f2ba2"));
    EXPECT_TRUE(result.NodeId.empty());
    // A refused hit test is counted as well.
    EXPECT_EQ(Session().DiagnosticsSnapshot().HitTestCount, 1u);
}

} // namespace

namespace
{

TEST_F(MotionSessionCanvasHitTest, ANudgeMovesOneStepPerAxisDirectionAsOneHistoryStep)
{
    const std::wstring rectangle = AddElement(L"Rectangle");
    // The cases build on each other from (640, 405). Only the signs of dx and dy matter, and the
    // flags choose the step: 0 moves by 1, so (0.3, -5) leads to (641, 404); 1 moves by 10 and 2
    // by 0.25. With both bits set the fine step wins, ending at (631.25, 404.5).
    const struct
    {
        double dx, dy;
        std::uint32_t flags;
        double x, y;
    } cases[] = {{0.3, -5, 0, 641, 404}, {-100, 0, 1, 631, 404}, {0, 3, 2, 631, 404.25}, {1, 1, 3, 631.25, 404.5}};
    std::size_t steps = 0;
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.flags);
        ASSERT_FALSE(Session().NudgeSelectedDesignerNode(testCase.dx, testCase.dy, testCase.flags).Failed());
        const MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
        const MotionTemplateDocumentNodeRecord& node = *FindDocumentNode(document, rectangle);
        EXPECT_DOUBLE_EQ(node.X, testCase.x);
        EXPECT_DOUBLE_EQ(node.Y, testCase.y);
        // Each nudge is a step of its own even right after another one, unlike repeated transform
        // pastes onto one node, which merge.
        EXPECT_EQ(Session().DiagnosticsSnapshot().UndoDepth, ++steps);
        EXPECT_TRUE(document.HasUnsavedChanges);
    }
    // Takes back the last case only, so y returns from 404.5 to 404.25.
    ASSERT_FALSE(Session().UndoDocumentEdit().Failed());
    EXPECT_DOUBLE_EQ(FindDocumentNode(Session().DocumentSnapshot(), rectangle)->Y, 404.25);

    // With zero on both axes there is no direction to move in, so the call is refused.
    EXPECT_EQ(Session().NudgeSelectedDesignerNode(0, 0, 0).MessageKey, L"native.139a843cf1dd05b6");
    EXPECT_EQ(Session().NudgeSelectedDesignerNode(std::numeric_limits<double>::infinity(), 0, 0).MessageKey,
              L"native.24f5fc7767c11309");
    ASSERT_FALSE(Session().ToggleDocumentNodeLock(rectangle).Failed());
    EXPECT_EQ(Session().NudgeSelectedDesignerNode(1, 0, 0).MessageKey, L"native.b4f89ed2c80858c7");
    // The rectangle is still locked here, so the different key shows that the hidden state is
    // reported ahead of the lock.
    ASSERT_FALSE(Session().ToggleDocumentNodeVisibility(rectangle).Failed());
    EXPECT_EQ(Session().NudgeSelectedDesignerNode(1, 0, 0).MessageKey, L"native.c4926fb82dba5b73");
    ASSERT_TRUE(Session().SetDocumentSelection(Session().DocumentSnapshot().Nodes.at(0).Id, {}));
    EXPECT_EQ(Session().NudgeSelectedDesignerNode(1, 0, 0).Code, MotionErrorCode::InvalidArgument);
    // Four nudges that worked and five refused ones make 9.
    EXPECT_EQ(Session().DiagnosticsSnapshot().NudgeCount, 9u);
}

} // namespace

namespace
{

TEST_F(MotionSessionCanvasHitTest, ATransformPastesOntoAnotherDocumentsElementAsOneStep)
{
    const std::wstring layer = Session().DocumentSnapshot().Nodes.at(0).Id;
    // Nothing has been copied yet, so there is nothing to paste. The copy below fails as well,
    // because a layer is no source for a transform.
    EXPECT_EQ(Session().PasteSelectedDesignerTransform().Code, MotionErrorCode::InvalidArgument);
    Session().SetDocumentSelection(layer, {});
    EXPECT_EQ(Session().CopySelectedDesignerTransform().Code, MotionErrorCode::InvalidArgument);

    const std::wstring source = AddElement(L"Rectangle");
    // Flag 1 moves by 10 to (650, 415), so the pasted position can be told from the one a new
    // rectangle gets by default.
    ASSERT_FALSE(Session().NudgeSelectedDesignerNode(1, 1, 1).Failed());
    ASSERT_FALSE(Session().ToggleDocumentNodeLock(source).Failed());
    // A locked element may be copied.
    ASSERT_FALSE(Session().CopySelectedDesignerTransform().Failed());
    // A paste would change the element, so the lock that the copy ignored refuses this call.
    EXPECT_EQ(Session().PasteSelectedDesignerTransform().MessageKey, L"native.41d63b0d9ca5c026");

    // The clipboard belongs to the session, not to one designer document.
    ASSERT_FALSE(Session().ActivateDesignerDocument(L"other", L"", L"", 0, 0).Failed());
    // The text element starts with a box of its own, and the paste must replace both its position
    // and its size with the rectangle's.
    const std::wstring target = AddElement(L"Text");
    const std::size_t depth = Session().DiagnosticsSnapshot().UndoDepth;
    ASSERT_FALSE(Session().PasteSelectedDesignerTransform().Failed());
    const MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    const MotionTemplateDocumentNodeRecord& pasted = *FindDocumentNode(document, target);
    EXPECT_DOUBLE_EQ(pasted.X, 650);
    EXPECT_DOUBLE_EQ(pasted.Y, 415);
    EXPECT_DOUBLE_EQ(pasted.Width, 640);
    EXPECT_DOUBLE_EQ(pasted.Height, 270);
    // The source was locked when it was copied, so this shows that the lock is not part of the
    // transform.
    EXPECT_FALSE(pasted.Locked);
    EXPECT_EQ(Session().DiagnosticsSnapshot().UndoDepth, depth + 1);
    // Pastes onto one node within the window coalesce.
    ASSERT_FALSE(Session().PasteSelectedDesignerTransform().Failed());
    EXPECT_EQ(Session().DiagnosticsSnapshot().UndoDepth, depth + 1);
}

TEST_F(MotionSessionCanvasHitTest, TogglingTheGuidesTwiceLeavesDocumentAndHistory)
{
    const MotionTemplateDocumentSnapshot before = Session().DocumentSnapshot();
    ASSERT_FALSE(Session().ToggleDesignerGuides().Failed());
    EXPECT_TRUE(Session().DocumentSnapshot().GuidesVisible);
    ASSERT_FALSE(Session().ToggleDesignerGuides().Failed());
    const MotionTemplateDocumentSnapshot after = Session().DocumentSnapshot();
    EXPECT_FALSE(after.GuidesVisible);
    EXPECT_EQ(after.Nodes, before.Nodes);
    EXPECT_FALSE(after.HasUnsavedChanges);
    // Each toggle raises the revision by one, although the document does not count as changed and
    // the history stays empty.
    EXPECT_EQ(after.Revision, before.Revision + 2);
    EXPECT_EQ(Session().DiagnosticsSnapshot().UndoDepth, 0u);
    // The guides travel with the committed copy: an edit and its undo keep them.
    ASSERT_FALSE(Session().ToggleDesignerGuides().Failed());
    AddElement(L"Text");
    // An add alone takes no history step, so this call commits it and gives the undo an edit to
    // take back.
    Session().MarkDocumentChanged(OkMotionResult(), {});
    ASSERT_FALSE(Session().UndoDocumentEdit().Failed());
    EXPECT_TRUE(Session().DocumentSnapshot().GuidesVisible);
}

} // namespace
