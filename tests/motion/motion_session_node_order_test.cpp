/*
 * Checks the commands that change a motion document's node tree: deleting, duplicating, stacking
 * and drag and drop. A test builds a small tree under the first layer, runs a command by node id,
 * then reads a snapshot for parents, stacking numbers, the selection and the effects, animations
 * and data fields that refer to the nodes. A node's ZIndex counts from 0 among its siblings, so
 * removing or moving one node also renumbers others. Refused commands are checked by key or
 * message and, in several tests, by an unchanged undo depth.
 */
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/vocabulary/MotionEffectVocabulary.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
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

// Helpers shared by the node tests. They wrap the session's add commands and read single nodes out
// of a snapshot.
class MotionSessionNodeOrder : public MotionSessionTest
{
protected:
    // The first node is taken as the layer that the starting document comes with.
    std::wstring LayerId() { return Session().DocumentSnapshot().Nodes.at(0).Id; }
    // Returns the id of the new node. Groups and layers are added through the same call and pass
    // an element kind that does not matter to the tests.
    std::wstring Add(Kind kind, const wchar_t* elementKind, const std::wstring& parent, const wchar_t* name = L"")
    {
        return Session().AddDocumentNode(kind, name, parent, elementKind).Id;
    }
    // The snapshot is held in a local because the lookup returns a pointer into it; the record is
    // copied before the snapshot goes away. An unknown id gives a default record, so use Exists to
    // test for presence.
    MotionTemplateDocumentNodeRecord Node(const std::wstring& id)
    {
        const MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
        const MotionTemplateDocumentNodeRecord* node = FindDocumentNode(document, id);
        return node == nullptr ? MotionTemplateDocumentNodeRecord{} : *node;
    }
    // Needed next to Node, whose default record could be mistaken for a node with ordinary zero
    // values.
    bool Exists(const std::wstring& id)
    {
        const MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
        return FindDocumentNode(document, id) != nullptr;
    }
    std::size_t UndoDepth() { return Session().DiagnosticsSnapshot().UndoDepth; }
    // An added effect is appended, so the last one in the list is the new one. A failed add is
    // reported but does not stop the test.
    std::wstring AddEffect(const std::wstring& nodeId, const wchar_t* kind)
    {
        EXPECT_FALSE(Session().AddDocumentEffect(kind, nodeId).Failed()) << kind;
        return Session().DocumentSnapshot().Effects.back().Id;
    }
};

// A document must keep at least one layer, so the deletion is refused as a whole.
TEST_F(MotionSessionNodeOrder, DeletingTheOnlyLayerIsRefusedAndChangesNothing)
{
    const MotionTemplateDocumentSnapshot before = Session().DocumentSnapshot();
    const MotionResult result = Session().DeleteDocumentNodes(LayerId());
    EXPECT_EQ(result.MessageKey, L"native.16e2049b6528f4c6");
    const MotionTemplateDocumentSnapshot after = Session().DocumentSnapshot();
    EXPECT_EQ(after.Nodes.size(), before.Nodes.size());
    // The revision must not advance on a refusal, or observers would treat the document as
    // changed.
    EXPECT_EQ(after.Revision, before.Revision);
    // The refusal is still visible in the snapshot as the last result, although the document
    // itself is the same.
    EXPECT_EQ(after.LastResult.MessageKey, L"native.16e2049b6528f4c6");
    EXPECT_EQ(UndoDepth(), 0u);
}

// Deleting a node also has to clean up whatever refers to it or its descendants from outside. The
// tree is a group holding a text and an inner group with a rectangle, next to two rectangles that
// stay.
TEST_F(MotionSessionNodeOrder, DeletingAGroupTakesItsSubtreeAndWhatPointsAtIt)
{
    const std::wstring layer = LayerId();
    const std::wstring group = Add(Kind::Group, L"", layer);
    const std::wstring text = Add(Kind::Element, L"Text", group, L"Caption");
    const std::wstring inner = Add(Kind::Group, L"", group);
    const std::wstring deep = Add(Kind::Element, L"Rectangle", inner);
    const std::wstring outside = Add(Kind::Element, L"Rectangle", layer);
    const std::wstring keeper = Add(Kind::Element, L"Rectangle", layer);
    // Exposing the text creates a data field, which is the last one in the list and is checked
    // after the deletion.
    ASSERT_FALSE(Session().ExposeSelectedNodeData(text).Failed());
    const std::wstring field = Session().DocumentSnapshot().DataFields.back().Id;
    // A fit-to-text effect outside the group aimed at its text, with blanks around the id.
    const std::wstring fit = AddEffect(outside, L"FitToText");
    ASSERT_FALSE(Session().UpdateEffectProperty(fit, MotionTemplateEffectPropertyKey::FitTarget, text).Failed());
    // This effect depends on the rectangle two levels down, so the cleanup has to consider the
    // full subtree and not just direct children.
    const std::wstring follow = AddEffect(keeper, L"FollowTransform");
    ASSERT_FALSE(
        Session().UpdateEffectProperty(follow, MotionTemplateEffectPropertyKey::FollowTransformSource, deep).Failed());
    const std::wstring shadow = AddEffect(keeper, L"Shadow");
    ASSERT_FALSE(Session().AddAnimation(deep, L"Transition In", L"fade", 0).Failed());
    // A matching animation on a node that stays, to show that the removal is selective.
    ASSERT_FALSE(Session().AddAnimation(keeper, L"Transition In", L"fade", 0).Failed());

    // Without a list the selection is deleted and its parent selected.
    Session().SetDocumentSelection(group, {});
    ASSERT_FALSE(Session().DeleteDocumentNodes(L"").Failed());
    const MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    // The group was the one node named by the selection, yet all four nodes of its subtree must be
    // gone.
    for (const std::wstring& gone : {group, text, inner, deep})
        EXPECT_EQ(FindDocumentNode(document, gone), nullptr);
    // Fatal on purpose, because the result of this lookup is dereferenced further down.
    ASSERT_NE(FindDocumentNode(document, outside), nullptr);
    std::vector<std::wstring> effectOwners;
    for (const MotionTemplateDocumentEffectRecord& effect : document.Effects)
    {
        // Both effects sat on nodes that survive. They are removed because the node they pointed
        // at is gone, not because of their owner.
        EXPECT_NE(effect.Id, fit);
        EXPECT_NE(effect.Id, follow);
        effectOwners.push_back(effect.NodeId);
    }
    EXPECT_EQ(std::count(effectOwners.begin(), effectOwners.end(), keeper), 2) << "its fill and the shadow";
    EXPECT_TRUE(std::any_of(document.Effects.begin(), document.Effects.end(),
                            [&](const auto& effect) { return effect.Id == shadow; }));
    // The animation on the deleted inner rectangle went with it, and the one on the surviving
    // rectangle remains.
    ASSERT_EQ(document.Animations.size(), 1u);
    EXPECT_EQ(document.Animations[0].TargetNodeId, keeper);
    // The data field outlives its node. With no user left it is no longer exposed and its source
    // name falls back to Runtime.
    ASSERT_EQ(document.DataFields.size(), 1u);
    EXPECT_EQ(document.DataFields[0].Id, field);
    EXPECT_FALSE(document.DataFields[0].Exposed);
    EXPECT_EQ(document.DataFields[0].SourceName, L"Runtime");
    // The fallback selection is the deleted group's parent; the layer's children are renumbered.
    EXPECT_EQ(document.SelectedNodeId, layer);
    // The group had position 0 and the two rectangles 1 and 2, so they move down to 0 and 1.
    EXPECT_EQ(FindDocumentNode(document, outside)->ZIndex, 0u);
    EXPECT_EQ(FindDocumentNode(document, keeper)->ZIndex, 1u);
}

// The counterpart of the previous case: a field with two users loses one of them and must stay in
// use.
TEST_F(MotionSessionNodeOrder, ADataFieldStillUsedElsewhereStaysExposedUnderItsUsersName)
{
    const std::wstring layer = LayerId();
    const std::wstring first = Add(Kind::Element, L"Text", layer, L"First");
    const std::wstring second = Add(Kind::Element, L"Text", layer, L"Second");
    ASSERT_FALSE(Session().ExposeSelectedNodeData(first).Failed());
    const std::wstring field = Session().DocumentSnapshot().DataFields.back().Id;
    // Both texts now share one field, so deleting the second leaves the first as its user.
    ASSERT_FALSE(Session().BindSelectedNodeData(field, second).Failed());
    ASSERT_FALSE(Session().DeleteDocumentNodes(second).Failed());
    const MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    EXPECT_TRUE(document.DataFields.at(0).Exposed);
    // The source name must be that of a node that still exists.
    EXPECT_EQ(document.DataFields.at(0).SourceName, L"First");
}

// A list of ids is separated by line breaks and checked completely before the first node is
// deleted, so one bad entry refuses all of it.
TEST_F(MotionSessionNodeOrder, AnExplicitListIsCheckedWholeAndKeepsTheRestSelected)
{
    const std::wstring layer = LayerId();
    const std::wstring a = Add(Kind::Element, L"Text", layer);
    const std::wstring b = Add(Kind::Element, L"Text", layer);
    const std::wstring c = Add(Kind::Element, L"Text", layer);
    const std::wstring locked = Add(Kind::Element, L"Text", layer);
    ASSERT_FALSE(Session().ToggleDocumentNodeLock(locked).Failed());
    // Three nodes are selected with c as the primary one, so that the deletion below removes part
    // of a selection.
    ASSERT_FALSE(Session().SelectDocumentNode(c, a + L"\n" + b + L"\n" + c).Failed());
    const std::size_t depth = UndoDepth();
    // An unknown id, a locked node, and a list that holds nothing but blanks each refuse under a
    // different key. The first two lists begin with a valid id on purpose.
    const struct
    {
        std::wstring list;
        const wchar_t* key;
    } refusals[] = {
        {a + L"\nmissing", L"native.65017ce052321ced"},
        {a + L"\n" + locked, L"native.MotionSession.1dccf3786be5"},
        {L" \n\n", L"native.32f6c1827316dd4e"},
    };
    for (const auto& refusal : refusals)
    {
        EXPECT_EQ(Session().DeleteDocumentNodes(refusal.list).MessageKey, refusal.key);
        // The valid first entry must survive, which shows that nothing is deleted before the check
        // has finished.
        EXPECT_TRUE(Exists(a));
    }
    EXPECT_EQ(UndoDepth(), depth);

    // a, an empty line, b and a again delete a and b once; c stays selected and primary.
    ASSERT_FALSE(Session().DeleteDocumentNodes(L" " + a + L"\n\n" + b + L"\r\n" + a).Failed());
    const MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    EXPECT_FALSE(Exists(a));
    EXPECT_FALSE(Exists(b));
    EXPECT_EQ(document.SelectedNodeId, c);
    // The deleted nodes must also leave the list of selected ids, not just the primary selection.
    EXPECT_EQ(document.SelectedNodeIds, std::vector<std::wstring>{c});
    // Deleting several nodes is one command and therefore one undo step.
    EXPECT_EQ(UndoDepth(), depth + 1);
}

// The lock is treated differently on the two paths: deleting the selection ignores it on the
// selected node, while an explicit list honours it.
TEST_F(MotionSessionNodeOrder, TheSelectionIsDeletedEvenWhenLockedButAListedLockedChildIsRefused)
{
    const std::wstring layer = LayerId();
    const std::wstring element = Add(Kind::Element, L"Text", layer);
    ASSERT_FALSE(Session().ToggleDocumentNodeLock(element).Failed());
    Session().SetDocumentSelection(element, {});
    ASSERT_FALSE(Session().DeleteDocumentNodes(L"").Failed());
    EXPECT_FALSE(Exists(element));
    // As with an unlocked node, the parent becomes the new selection.
    EXPECT_EQ(Session().DocumentSnapshot().SelectedNodeId, layer);

    // A locked node inside an unlocked group refuses the group's listed deletion.
    const std::wstring group = Add(Kind::Group, L"", layer);
    const std::wstring child = Add(Kind::Element, L"Text", group);
    ASSERT_FALSE(Session().ToggleDocumentNodeLock(child).Failed());
    // The group itself is unlocked, so it is the descendant that blocks the deletion. This has a
    // key of its own, distinct from the one for a locked node named in the list.
    EXPECT_EQ(Session().DeleteDocumentNodes(group).MessageKey,
              L"native.MotionSession.1dccf3786be5.MotionSession.DeleteDocumentNodes");
    EXPECT_TRUE(Exists(child));
}

// Once a second layer exists the first may be deleted, and the selection passes to the layer that
// is left.
TEST_F(MotionSessionNodeOrder, DeletingOneOfTwoLayersSelectsTheRemainingLayer)
{
    const std::wstring first = LayerId();
    const std::wstring second = Add(Kind::Layer, L"", L"");
    Session().SetDocumentSelection(first, {});
    ASSERT_FALSE(Session().DeleteDocumentNodes(L"").Failed());
    const MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    EXPECT_EQ(document.SelectedNodeId, second);
    // The remaining layer is renumbered from 0 like any other set of siblings.
    EXPECT_EQ(Node(second).ZIndex, 0u);
}

// A copied subtree must be self-contained: references between its nodes are redirected to the
// copies, while references to nodes outside it stay as they are.
TEST_F(MotionSessionNodeOrder, DuplicatingCopiesTheSubtreeWithReferencesInsideIt)
{
    const std::wstring layer = LayerId();
    const std::wstring group = Add(Kind::Group, L"", layer, L"Title");
    const std::wstring text = Add(Kind::Element, L"Text", group, L"Headline");
    const std::wstring box = Add(Kind::Element, L"Rectangle", group, L"Plate");
    const std::wstring outsideText = Add(Kind::Element, L"Text", layer, L"Other");
    // Binds the headline to a data field, to see whether the copy shares the field or creates
    // another.
    ASSERT_FALSE(Session().ExposeSelectedNodeData(text).Failed());
    const std::wstring inner = AddEffect(box, L"FitToText");
    // The effect and its target are both inside the group, so this reference has to be redirected.
    ASSERT_FALSE(Session().UpdateEffectProperty(inner, MotionTemplateEffectPropertyKey::FitTarget, text).Failed());
    const std::wstring glow = AddEffect(box, L"Glow");
    ASSERT_FALSE(Session().RenameDocumentEffect(glow, L"Glow").Failed());
    ASSERT_FALSE(Session().AddAnimation(box, L"Transition In", L"fade", 0).Failed());
    // A second fit effect, on the outside text's sibling rectangle, keeps its target.
    const std::wstring plate = Add(Kind::Element, L"Rectangle", group, L"Second Plate");
    const std::wstring outer = AddEffect(plate, L"FitToText");
    ASSERT_FALSE(
        Session().UpdateEffectProperty(outer, MotionTemplateEffectPropertyKey::FitTarget, outsideText).Failed());
    // The originals are read from this snapshot, so the expected values cannot be affected by the
    // duplication.
    const MotionTemplateDocumentSnapshot before = Session().DocumentSnapshot();
    const MotionTemplateDocumentNodeRecord source = *FindDocumentNode(before, group);

    ASSERT_FALSE(Session().DuplicateDocumentNode(group).Failed());
    const MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    // The command selects the new root, which is how the test finds its id.
    const MotionTemplateDocumentNodeRecord& copy = *FindDocumentNode(document, document.SelectedNodeId);
    EXPECT_EQ(document.SelectedNodeIds, std::vector<std::wstring>{copy.Id});
    EXPECT_EQ(copy.Name, L"Title Copy");
    // The offset of 24 in both directions keeps the copy from lying exactly over the source.
    EXPECT_DOUBLE_EQ(copy.X, source.X + 24);
    EXPECT_DOUBLE_EQ(copy.Y, source.Y + 24);
    EXPECT_EQ(copy.ParentId, layer);
    // The pointers refer into the local snapshot and stay valid for the rest of the test because
    // it is not changed.
    std::vector<const MotionTemplateDocumentNodeRecord*> children;
    for (const MotionTemplateDocumentNodeRecord& node : document.Nodes)
    {
        if (node.ParentId == copy.Id)
            children.push_back(&node);
    }
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0]->Name, L"Headline");
    EXPECT_DOUBLE_EQ(children[0]->X, FindDocumentNode(before, text)->X) << "only the root is offset";
    // The copied text is bound to the same field as the original, so the number of data fields
    // does not grow.
    EXPECT_EQ(children[0]->DataFieldId, FindDocumentNode(before, text)->DataFieldId);
    EXPECT_EQ(document.DataFields.size(), before.DataFields.size());
    // The copies follow the order in which the originals were added: Headline, Plate, Second
    // Plate.
    const std::wstring textCopy = children[0]->Id;
    const std::wstring boxCopy = children[1]->Id;
    const std::wstring plateCopy = children[2]->Id;
    std::vector<std::wstring> boxEffectNames;
    for (const MotionTemplateDocumentEffectRecord& effect : document.Effects)
    {
        if (effect.NodeId == boxCopy)
        {
            boxEffectNames.push_back(effect.Name);
            if (effect.Kind == L"FitToText")
            {
                // The fit target must be the copied headline. Left at the original, the copy would
                // change size with a text in another group.
                EXPECT_EQ(EffectTextOr(effect.Properties, MotionTemplateEffectPropertyKey::FitTarget, {}), textCopy);
            }
        }
        // This effect aims at a text outside the group, which has no copy, so the old target has
        // to remain.
        if (effect.NodeId == plateCopy && effect.Kind == L"FitToText")
        {
            EXPECT_EQ(EffectTextOr(effect.Properties, MotionTemplateEffectPropertyKey::FitTarget, {}), outsideText);
        }
    }
    // Includes the Fill that the rectangle came with. The list is in document order and shows that
    // effects are copied along with their node and get the suffix too.
    EXPECT_EQ(boxEffectNames, (std::vector<std::wstring>{L"Fill Copy", L"Fit To Text Copy", L"Glow Copy"}));
    ASSERT_EQ(document.Animations.size(), 2u);
    EXPECT_EQ(document.Animations[1].TargetNodeId, boxCopy);
    EXPECT_EQ(document.Animations[1].DisplayName, document.Animations[0].DisplayName + L" Copy");
    // The copied animation needs an id of its own, since commands address animations by id.
    EXPECT_NE(document.Animations[1].Id, document.Animations[0].Id);
}

// The copy goes to the top of its parent and not directly above its source.
TEST_F(MotionSessionNodeOrder, AnElementCopyLiesOnTopOfItsSiblings)
{
    const std::wstring layer = LayerId();
    const std::wstring title = Add(Kind::Element, L"Text", layer, L"Title");
    // Lies above the title, so the two placements differ: directly above the source would be 1, on
    // top is 2.
    Add(Kind::Element, L"Rectangle", layer);
    ASSERT_FALSE(Session().DuplicateDocumentNode(title).Failed());
    const MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    const MotionTemplateDocumentNodeRecord& copy = document.Nodes.back();
    EXPECT_EQ(copy.Name, L"Title Copy");
    EXPECT_EQ(copy.ZIndex, 2u);
    // The position is kept both in the node's X and in its element properties. The property is
    // read here because copying the source's properties could bring back the old value.
    EXPECT_DOUBLE_EQ(ElementNumberOr(copy, MotionTemplateElementPropertyKey::X, 0),
                     FindDocumentNode(document, title)->X + 24)
        << "the offset wins over the copied properties";
}

// Single steps are refused at either end of the stack, while a move to an edge is accepted even if
// the node is already there.
TEST_F(MotionSessionNodeOrder, StackingMovesStopAtTheEnds)
{
    const std::wstring layer = LayerId();
    const std::wstring low = Add(Kind::Element, L"Text", layer);
    const std::wstring middle = Add(Kind::Element, L"Text", layer);
    const std::wstring high = Add(Kind::Element, L"Text", layer);
    EXPECT_EQ(Session().MoveDocumentNode(low, -1).MessageKey, L"native.a41c5b28d6210c20");
    EXPECT_EQ(Session().MoveDocumentNode(high, +1).MessageKey, L"native.a41c5b28d6210c20");
    EXPECT_EQ(Session().MoveDocumentNode(L"missing", +1).MessageKey, L"native.MotionSession.2941777cc92f");
    // The three start at 0, 1 and 2. Moving the lowest up swaps it with the middle one and leaves
    // the top alone.
    ASSERT_FALSE(Session().MoveDocumentNode(low, +1).Failed());
    EXPECT_EQ(Node(low).ZIndex, 1u);
    EXPECT_EQ(Node(middle).ZIndex, 0u);
    const std::size_t depth = UndoDepth();
    // Already at the front: still a change.
    ASSERT_FALSE(Session().MoveDocumentNodeToEdge(high, false).Failed());
    EXPECT_EQ(UndoDepth(), depth + 1);
    // The flag true means the back. The node goes to 0 and the others shift up in their current
    // sequence: middle 0 to 1, low 1 to 2.
    ASSERT_FALSE(Session().MoveDocumentNodeToEdge(high, true).Failed());
    EXPECT_EQ(Node(high).ZIndex, 0u);
    EXPECT_EQ(Node(middle).ZIndex, 1u);
    EXPECT_EQ(Node(low).ZIndex, 2u);
    // A locked node cannot be restacked, and the key names the command that was refused.
    ASSERT_FALSE(Session().ToggleDocumentNodeLock(middle).Failed());
    EXPECT_EQ(Session().MoveDocumentNodeToEdge(middle, false).MessageKey,
              L"native.MotionSession.1dccf3786be5.MotionSession.MoveDocumentNodeToEdge");
}

// The kind of the target decides between placing inside and placing beside. The moves build on
// each other, so the numbers below depend on all earlier drops.
TEST_F(MotionSessionNodeOrder, DragAndDropPlacesTheNodeByKind)
{
    const std::wstring layer = LayerId();
    const std::wstring otherLayer = Add(Kind::Layer, L"", L"");
    const std::wstring group = Add(Kind::Group, L"", layer);
    const std::wstring inGroup = Add(Kind::Element, L"Text", group);
    const std::wstring a = Add(Kind::Element, L"Text", layer);
    const std::wstring b = Add(Kind::Element, L"Text", layer);
    const std::wstring c = Add(Kind::Element, L"Text", otherLayer);

    // Onto a layer: its topmost child.
    ASSERT_FALSE(Session().MoveDocumentNodeRelativeToTarget(a, otherLayer).Failed());
    EXPECT_EQ(Node(a).ParentId, otherLayer);
    // The other layer held one child at 0, so the dropped node gets 1. In the old parent the gap
    // closes and b goes from 2 to 1.
    EXPECT_EQ(Node(a).ZIndex, 1u);
    EXPECT_EQ(Node(b).ZIndex, 1u) << "the old parent is renumbered";
    // The moved node becomes the selection.
    EXPECT_EQ(Session().DocumentSnapshot().SelectedNodeId, a);
    // Onto an element: just above it in its parent.
    ASSERT_FALSE(Session().MoveDocumentNodeRelativeToTarget(b, c).Failed());
    EXPECT_EQ(Node(b).ParentId, otherLayer);
    EXPECT_EQ(Node(c).ZIndex, 0u);
    // The drop target c stays at 0, b is inserted at 1 and a is pushed from 1 to 2.
    EXPECT_EQ(Node(b).ZIndex, 1u);
    EXPECT_EQ(Node(a).ZIndex, 2u);
    // Onto a group: inside it on top.
    ASSERT_FALSE(Session().MoveDocumentNodeRelativeToTarget(c, group).Failed());
    EXPECT_EQ(Node(c).ParentId, group);
    // The group already holds one text at 0.
    EXPECT_EQ(Node(c).ZIndex, 1u);
    EXPECT_GT(Node(c).ZIndex, Node(inGroup).ZIndex);
    // A group onto a group lands beside it.
    const std::wstring second = Add(Kind::Group, L"", otherLayer);
    ASSERT_FALSE(Session().MoveDocumentNodeRelativeToTarget(second, group).Failed());
    // The dropped group changes layers because it joins the parent of the group it was dropped on;
    // it is not nested inside it.
    EXPECT_EQ(Node(second).ParentId, layer);
    EXPECT_EQ(Node(second).ZIndex, Node(group).ZIndex + 1);

    const std::size_t depth = UndoDepth();
    // A layer cannot be dragged, a group cannot go into its own content, a blank source names no
    // node, and the target must exist. The undo depth read before covers these four and the drop
    // onto itself.
    const struct
    {
        std::wstring source, target;
        const wchar_t* key;
    } refusals[] = {
        {layer, a, L"native.56ef74c361443132"},
        {group, inGroup, L"native.c8b1258da0a87bc3"},
        {L" ", a, L"native.5985e8520b63c1e5"},
        {a, L"missing", L"native.c2af6e5261fd000d"},
    };
    for (const auto& refusal : refusals)
        EXPECT_EQ(Session().MoveDocumentNodeRelativeToTarget(refusal.source, refusal.target).MessageKey, refusal.key)
            << refusal.key;
    // Onto itself: success without a step.
    EXPECT_FALSE(Session().MoveDocumentNodeRelativeToTarget(a, L" " + a).Failed());
    EXPECT_EQ(UndoDepth(), depth);
    ASSERT_FALSE(Session().ToggleDocumentNodeLock(b).Failed());
    EXPECT_EQ(Session().MoveDocumentNodeRelativeToTarget(b, layer).MessageKey, L"native.2eefee21ff065f6b");
    // A locked node can neither be moved nor serve as a drop target, and the two cases have
    // different keys.
    EXPECT_EQ(Session().MoveDocumentNodeRelativeToTarget(a, b).MessageKey, L"native.f3f06b88b770544b");
}

// The subtitle template has a fixed set of nodes, so commands that would add, remove or restack
// them fail with one common message.
TEST_F(MotionSessionNodeOrder, TheSubtitleTemplateRefusesStructureEditsOfItsFixedElements)
{
    ASSERT_FALSE(Session().ResetSubtitleTemplateDocument(L"", 0, 0).Failed());
    const MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    const std::wstring layer = document.Nodes.at(0).Id;
    // The reset leaves the subtitle element selected, which gives its id without a search.
    const std::wstring subtitle = document.SelectedNodeId;
    // The expected text comes from the shared helper, so the test does not depend on its wording.
    const MotionResult structure = SubtitleTemplateFixedStructureFailure();
    EXPECT_EQ(Session().DeleteDocumentNodes(subtitle).Message, structure.Message);
    // The layer is covered as well as the subtitle, since copying it would copy the fixed elements
    // inside.
    EXPECT_EQ(Session().DuplicateDocumentNode(layer).Message, structure.Message);
    EXPECT_EQ(Session().MoveDocumentNode(subtitle, -1).Message, structure.Message);
    EXPECT_EQ(Session().MoveDocumentNodeToEdge(subtitle, true).Message, structure.Message);
    // The messages alone would not show a command that changed the tree before it failed, so the
    // node count is compared too.
    EXPECT_EQ(Session().DocumentSnapshot().Nodes.size(), document.Nodes.size());
}

} // namespace
