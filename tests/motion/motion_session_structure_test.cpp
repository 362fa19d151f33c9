/*
 * Checks how a session changes the node tree: grouping, ungrouping, alignment, selection,
 * visibility, locks, renaming and hit testing. The tests build nodes under the first layer, call
 * one operation on ids or newline-separated id lists, and compare a fresh snapshot with the
 * expected parents, stacking order and selection. Refusals are identified by message key, and
 * several tests also confirm that a refused call changed nothing. Adding a node leaves it
 * selected, and some calls rely on this by passing an empty id to mean the current selection.
 */
#include "runtime/motion/session/MotionSession.h"
#include "tests/motion/support/MotionSessionFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Motion;
using Orvex::Tests::MotionSessionTest;

class MotionSessionNodeStructure : public MotionSessionTest
{
protected:
    // The layer is the first node of the snapshot. Its id has to be read again after a document
    // reset, because the reset replaces the nodes.
    std::wstring LayerId() { return Session().DocumentSnapshot().Nodes.at(0).Id; }
    std::wstring Add(const wchar_t* kind, const std::wstring& parent)
    {
        return Session().AddDocumentNode(MotionTemplateDocumentNodeKind::Element, L"", parent, kind).Id;
    }
    // The returned reference points into document_, so the snapshot has to outlive the call. The
    // next call to Node overwrites that snapshot; copy what is needed before asking for another
    // node. An unknown id would dereference null, so pass only ids that exist.
    const MotionTemplateDocumentNodeRecord& Node(const std::wstring& id)
    {
        document_ = Session().DocumentSnapshot();
        return *FindDocumentNode(document_, id);
    }
    std::size_t UndoDepth() { return Session().DiagnosticsSnapshot().UndoDepth; }

private:
    MotionTemplateDocumentSnapshot document_;
};

// The group takes the stacking place of its topmost member, then both levels are numbered again
// from 0 without gaps.
TEST_F(MotionSessionNodeStructure, GroupingTakesTheBoundingBoxAndTheTopmostPlace)
{
    const std::wstring layer = LayerId();
    const std::wstring below = Add(L"Text", layer);
    const std::wstring rectangle = Add(L"Rectangle", layer);
    const std::wstring qr = Add(L"QR Code", layer);
    const std::wstring above = Add(L"Text", layer);
    // The list names the QR code before the rectangle, yet the children keep their old stacking
    // order: rectangle 0, QR code 1. The blank name falls back to "Group".
    ASSERT_FALSE(Session().GroupDocumentNodes(L"  ", qr + L"\n" + rectangle).Failed());
    const MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    const MotionTemplateDocumentNodeRecord& group = *FindDocumentNode(document, document.SelectedNodeId);
    EXPECT_EQ(group.Kind, MotionTemplateDocumentNodeKind::Group);
    EXPECT_EQ(group.Name, L"Group");
    // The box is the union of both members, and the QR code does not extend it beyond these
    // bounds.
    EXPECT_DOUBLE_EQ(group.X, 640);
    EXPECT_DOUBLE_EQ(group.Y, 405);
    EXPECT_DOUBLE_EQ(group.Width, 640);
    EXPECT_DOUBLE_EQ(group.Height, 270);
    EXPECT_EQ(FindDocumentNode(document, rectangle)->ParentId, group.Id);
    EXPECT_EQ(FindDocumentNode(document, rectangle)->ZIndex, 0u);
    EXPECT_EQ(FindDocumentNode(document, qr)->ZIndex, 1u);
    // Renumbered: below 0, the group where the QR code was (2 of 0..3), above on top.
    EXPECT_EQ(FindDocumentNode(document, below)->ZIndex, 0u);
    EXPECT_EQ(group.ZIndex, 1u);
    EXPECT_EQ(FindDocumentNode(document, above)->ZIndex, 2u);
    // The four additions made directly on the session leave no undo step, so the single step comes
    // from grouping.
    EXPECT_EQ(UndoDepth(), 1u);
}

TEST_F(MotionSessionNodeStructure, GroupingRefusesMixedParentsLayersAndLockedElements)
{
    const std::wstring layer = LayerId();
    const std::wstring first = Add(L"Text", layer);
    const std::wstring otherLayer = Session().AddDocumentNode(MotionTemplateDocumentNodeKind::Layer, L"", {}, {}).Id;
    const std::wstring second = Add(L"Text", otherLayer);
    const std::wstring locked = Add(L"Text", layer);
    ASSERT_FALSE(Session().ToggleDocumentNodeLock(locked).Failed());
    // Read after the lock toggle, so whatever that call adds to the history is not blamed on the
    // refused groupings.
    const std::size_t depth = UndoDepth();
    const MotionTemplateDocumentSnapshot before = Session().DocumentSnapshot();
    // One list for each reason to refuse: different parents, a layer among the nodes, an unknown
    // id, a locked element, and a list with no ids once blanks are dropped. The first id is valid
    // in the first four, which shows that the whole list is checked.
    const struct
    {
        std::wstring list;
        const wchar_t* key;
    } cases[] = {
        {first + L"\n" + second, L"native.8ec514fd59d9bf9a"},
        {first + L"\n" + layer, L"native.f945ad50940ffa49"},
        {first + L"\nmissing", L"native.f4ef8b760ce758d5"},
        {first + L"\n" + locked, L"native.MotionSession.1dccf3786be5.MotionSession.GroupDocumentNodes"},
        {L" \n\n", L"native.ae2f9ec9721ed953"},
    };
    for (const auto& testCase : cases)
    {
        EXPECT_EQ(Session().GroupDocumentNodes(L"", testCase.list).MessageKey, testCase.key);
        // Compares all nodes with the earlier snapshot, so a grouping that failed halfway, for
        // example after changing one parent, would show up here.
        EXPECT_EQ(Session().DocumentSnapshot().Nodes, before.Nodes);
    }
    EXPECT_EQ(UndoDepth(), depth);
    // The subtitle template has a fixed structure, so even its selected element cannot be grouped.
    ASSERT_FALSE(Session().ResetSubtitleTemplateDocument(L"", 0, 0).Failed());
    const std::wstring subtitle = Session().DocumentSnapshot().SelectedNodeId;
    EXPECT_EQ(Session().GroupDocumentNodes(L"", subtitle).Message, SubtitleTemplateFixedStructureFailure().Message);
}

TEST_F(MotionSessionNodeStructure, UngroupingAndRemovalPutChildrenOnTopOfTheOuterLevel)
{
    const std::wstring layer = LayerId();
    const std::wstring a = Add(L"Text", layer);
    const std::wstring b = Add(L"Text", layer);
    const std::wstring top = Add(L"Text", layer);
    // The stacking starts as a 0, b 1, top 2. Afterwards the layer holds the group at 0 and top at
    // 1, while a and b are 0 and 1 inside the group.
    ASSERT_FALSE(Session().GroupDocumentNodes(L"Pair", a + L"\n" + b).Failed());
    const std::wstring group = Session().DocumentSnapshot().SelectedNodeId;
    // Both calls are refused for the kind of node: a is not a group, and top sits directly in the
    // layer, not in a group.
    EXPECT_EQ(Session().UngroupDocumentNode(a).MessageKey, L"native.cf53d93963eceaf7");
    EXPECT_EQ(Session().RemoveDocumentNodeFromGroup(top).MessageKey, L"native.769d3a9d23e3864e");

    // The node leaves the group for the top of the layer: group 0, top 1, a 2. The remaining child
    // b moves down from 1 to 0 to close the gap.
    ASSERT_FALSE(Session().RemoveDocumentNodeFromGroup(a).Failed());
    EXPECT_EQ(Node(a).ParentId, layer);
    EXPECT_EQ(Node(a).ZIndex, 2u);
    EXPECT_EQ(Node(b).ZIndex, 0u);

    // A locked group cannot be ungrouped. The lock is released again so that the same call can
    // succeed below.
    ASSERT_FALSE(Session().ToggleDocumentNodeLock(group).Failed());
    EXPECT_EQ(Session().UngroupDocumentNode(group).MessageKey, L"native.78bf6f13c34de2cb");
    ASSERT_FALSE(Session().ToggleDocumentNodeLock(group).Failed());
    ASSERT_FALSE(Session().UngroupDocumentNode(group).Failed());
    const MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    EXPECT_EQ(FindDocumentNode(document, group), nullptr);
    EXPECT_EQ(FindDocumentNode(document, b)->ParentId, layer);
    // Above every former sibling of the group.
    EXPECT_EQ(FindDocumentNode(document, b)->ZIndex, 2u);
    // Once the group is gone the freed child becomes the selection, so it never refers to the
    // deleted group.
    EXPECT_EQ(document.SelectedNodeIds, std::vector<std::wstring>{b});
}

TEST_F(MotionSessionNodeStructure, AlignmentUsesTheParentBox)
{
    const std::wstring rectangle = Add(L"Rectangle", LayerId());
    // The rows build on each other, since the rectangle is not moved back between them: each row
    // changes one coordinate and carries the other over, so keep their order. The free space in
    // the parent is 1280 by 810. An edge mode uses 0 or all of it, and a centre mode uses half,
    // which gives 640 and 405.
    const struct
    {
        std::uint32_t mode;
        double x, y;
    } cases[] = {{22, 1280, 405}, {24, 1280, 810}, {21, 0, 810}, {23, 0, 0}, {25, 640, 0}, {26, 640, 405}};
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.mode);
        ASSERT_FALSE(Session().AlignDocumentNode(L"", testCase.mode).Failed());
        EXPECT_DOUBLE_EQ(Node(rectangle).X, testCase.x);
        EXPECT_DOUBLE_EQ(Node(rectangle).Y, testCase.y);
    }
    // 27 lies just past the highest mode used above and is refused, even though the node itself is
    // valid and unlocked.
    EXPECT_EQ(Session().AlignDocumentNode(rectangle, 27).MessageKey, L"native.9d354c74b760af23");
    ASSERT_FALSE(Session().ToggleDocumentNodeLock(rectangle).Failed());
    EXPECT_EQ(Session().AlignDocumentNode(rectangle, 21).MessageKey, L"native.MotionSession.534f935207e0");
    EXPECT_EQ(Session().AlignDocumentNode(L"missing", 21).MessageKey, L"native.MotionSession.5470ff472077");
}

TEST_F(MotionSessionNodeStructure, SelectionIsNoHistoryStepAndChecksEveryId)
{
    const std::wstring layer = LayerId();
    const std::wstring b = Add(L"Text", layer);
    const std::wstring c = Add(L"Text", layer);
    const std::uint64_t revision = Session().DocumentSnapshot().Revision;
    // A blank primary id is replaced by the first id of the list, so b becomes the primary
    // selection while the list keeps its order.
    ASSERT_FALSE(Session().SelectDocumentNode(L" ", b + L"\n" + c).Failed());
    MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    EXPECT_EQ(document.SelectedNodeId, b);
    EXPECT_EQ(document.SelectedNodeIds, (std::vector<std::wstring>{b, c}));
    EXPECT_EQ(document.Revision, revision + 1);
    EXPECT_FALSE(document.HasUnsavedChanges);
    EXPECT_EQ(UndoDepth(), 0u);

    EXPECT_EQ(Session().SelectDocumentNode(L"missing", {}).MessageKey, L"native.MotionSession.5b4a4de683d8");
    // The primary id c is valid, but one unknown id in the list refuses the whole call. The
    // earlier selection of b and c stays, with no partial update.
    EXPECT_EQ(Session().SelectDocumentNode(c, b + L"\nmissing").MessageKey, L"native.e7067d030247551a");
    EXPECT_EQ(Session().DocumentSnapshot().SelectedNodeIds, (std::vector<std::wstring>{b, c}));
    // With both arguments empty the call succeeds and clears the selection.
    ASSERT_FALSE(Session().SelectDocumentNode(L"", L"").Failed());
    EXPECT_TRUE(Session().DocumentSnapshot().SelectedNodeIds.empty());
}

TEST_F(MotionSessionNodeStructure, VisibilityAndLockSettersCheckTheWholeList)
{
    const std::wstring layer = LayerId();
    const std::wstring a = Add(L"Text", layer);
    const std::wstring b = Add(L"Text", layer);
    // The list is checked before anything is applied: a comes first and exists, yet it stays
    // visible because the second id is unknown.
    EXPECT_EQ(Session().SetDocumentNodesVisibility(a + L"\nmissing", false).MessageKey, L"native.21eb8fdc85a7e564");
    EXPECT_TRUE(Node(a).Visible);
    EXPECT_EQ(Session().SetDocumentNodesLock(L"", true).MessageKey, L"native.d4347f49bc4bd807");
    ASSERT_FALSE(Session().SetDocumentNodesVisibility(b + L"\n" + a, false).Failed());
    EXPECT_FALSE(Node(a).Visible);
    EXPECT_FALSE(Node(b).Visible);
    // A successful call also selects the listed nodes, in list order and not in stacking order.
    EXPECT_EQ(Session().DocumentSnapshot().SelectedNodeIds, (std::vector<std::wstring>{b, a}));
    ASSERT_FALSE(Session().ToggleDocumentNodeVisibility(a).Failed());
    EXPECT_TRUE(Node(a).Visible);
    EXPECT_EQ(Session().ToggleDocumentNodeLock(L"missing").MessageKey, L"native.MotionSession.68dd70d25ad4");
}

TEST_F(MotionSessionNodeStructure, RenamingTrimsAndRefusesLockedOrBlankNames)
{
    const std::wstring text = Add(L"Text", LayerId());
    ASSERT_FALSE(Session().RenameDocumentNode(text, L"  Title \t").Failed());
    EXPECT_EQ(Node(text).Name, L"Title");
    // The name is trimmed before it is tested, so one made only of spaces and line breaks counts
    // as blank and is refused.
    EXPECT_EQ(Session().RenameDocumentNode(text, L" \r\n").MessageKey, L"native.3e594ff5672bb0a8");
    ASSERT_FALSE(Session().ToggleDocumentNodeLock(text).Failed());
    EXPECT_EQ(Session().RenameDocumentNode(text, L"Other").MessageKey,
              L"native.MotionSession.1dccf3786be5.MotionSession.RenameDocumentNode");
    // The lock check holds only for an explicit id; the selection may be renamed.
    ASSERT_FALSE(Session().RenameDocumentNode(L"", L"Other").Failed());
    EXPECT_EQ(Node(text).Name, L"Other");
}

TEST_F(MotionSessionNodeStructure, ALockedElementAboveAnotherIsHitWithoutARole)
{
    const std::wstring layer = LayerId();
    const std::wstring below = Add(L"Rectangle", layer);
    const std::wstring above = Add(L"Rectangle", layer);
    ASSERT_FALSE(Session().ToggleDocumentNodeLock(above).Failed());
    // Adding a node leaves it selected. Clearing the selection first keeps it from influencing the
    // hit test.
    ASSERT_FALSE(Session().SelectDocumentNode(L"", L"").Failed());
    // The point 800, 500 lies inside both rectangles, which are created at the same default place,
    // so stacking order decides. The lock does not let the hit fall through to the lower one; it
    // only removes the drag role and makes the result not editable.
    const MotionTemplateDesignerHitTestResult result = Session().HitTestDesignerCanvas({800, 500, 8, 0});
    EXPECT_EQ(result.NodeId, above);
    EXPECT_EQ(result.Role, MotionTemplateDesignerDragRole::None);
    EXPECT_TRUE(result.Hit);
    EXPECT_TRUE(result.Locked);
    EXPECT_FALSE(result.Editable);
    // A hidden element is never hit: the one below is found instead.
    ASSERT_FALSE(Session().ToggleDocumentNodeVisibility(above).Failed());
    // The upper rectangle could be hidden while still locked, so a lock does not block visibility
    // changes.
    EXPECT_EQ(Session().HitTestDesignerCanvas({800, 500, 8, 0}).NodeId, below);
}

} // namespace

namespace
{

using namespace Orvex::Native::Motion;

// Covers two lookups that protect the template's fixed elements: whether a subtree contains one,
// and which effects depend on a deleted node.
TEST_F(MotionSessionNodeStructure, TheSubtitleTemplatesFixedElementsAreFoundInAnySubtree)
{
    const std::wstring plainLayer = LayerId();
    EXPECT_FALSE(MotionSubtreeContainsFixedSubtitleTemplateElement(Session().DocumentSnapshot(), plainLayer));
    ASSERT_FALSE(Session().ResetSubtitleTemplateDocument(L"", 0, 0).Failed());
    const MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    const std::wstring layer = document.Nodes.at(0).Id;
    // The layer matches through its descendants, and the selected element in the next check
    // matches as the root of its own subtree. An empty or unknown id matches nothing and does not
    // fail.
    EXPECT_TRUE(MotionSubtreeContainsFixedSubtitleTemplateElement(document, layer));
    EXPECT_TRUE(MotionSubtreeContainsFixedSubtitleTemplateElement(document, document.SelectedNodeId));
    EXPECT_FALSE(MotionSubtreeContainsFixedSubtitleTemplateElement(document, L""));
    EXPECT_FALSE(MotionSubtreeContainsFixedSubtitleTemplateElement(document, L"missing"));

    // The background's fit effect aims at the subtitle text: deleting the text takes it along.
    const std::set<std::wstring, std::less<>> deleted{document.SelectedNodeId};
    // An effect counts when it belongs to the deleted node or aims at it. Three belong to the text
    // and one on the background aims at it, so deleting this single id involves 3 + 1 = 4 effects.
    std::size_t referencing = 0;
    for (const MotionTemplateDocumentEffectRecord& effect : document.Effects)
        referencing += EffectReferencesDeletedNode(deleted, effect) ? 1 : 0;
    // The text's own fill, stroke and shadow, and the background's fit to text.
    EXPECT_EQ(referencing, 4u);
}

} // namespace
