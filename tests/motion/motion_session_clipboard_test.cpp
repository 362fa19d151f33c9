/*
 * Covers copying and pasting nodes and the Mask and Crop effects of the selected element. The
 * copied values are held by the session and survive a change of designer document, while crop mode
 * and a running drag belong to the document they were started in and come back with it. Many of
 * the calls work on the current selection, so the tests set it first or rely on an add selecting
 * its new node. Where a test needs a record that it has to shape by hand, it edits a snapshot and
 * has the session adopt it as a read document.
 */
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/vocabulary/MotionEffectVocabulary.h"
#include "tests/motion/support/MotionSessionFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Motion;
using Orvex::Tests::MotionSessionTest;
using Kind = MotionTemplateDocumentNodeKind;
using Key = MotionTemplateEffectPropertyKey;

class MotionSessionClipboard : public MotionSessionTest
{
protected:
    std::wstring LayerId() { return Session().DocumentSnapshot().Nodes.at(0).Id; }
    std::wstring Add(Kind kind, const wchar_t* elementKind, const std::wstring& parent, const wchar_t* name = L"")
    {
        // The new node becomes the selection, which tests rely on when they call a method for the
        // selected node straight afterwards.
        return Session().AddDocumentNode(kind, name, parent, elementKind).Id;
    }
    std::wstring AddEffect(const std::wstring& nodeId, const wchar_t* kind)
    {
        EXPECT_FALSE(Session().AddDocumentEffect(kind, nodeId).Failed()) << kind;
        // A new effect is appended, so the last one in a fresh snapshot is the one just added.
        return Session().DocumentSnapshot().Effects.back().Id;
    }
    MotionTemplateDocumentEffectRecord Effect(const std::wstring& id)
    {
        // An id that is not found gives a default record, so a check on it fails by its value
        // instead of reading a missing effect.
        for (const MotionTemplateDocumentEffectRecord& effect : Session().DocumentSnapshot().Effects)
        {
            if (effect.Id == id)
                return effect;
        }
        return {};
    }
    std::size_t UndoDepth() { return Session().DiagnosticsSnapshot().UndoDepth; }
    void Select(const std::wstring& id) { Session().SetDocumentSelection(id, {}); }
};

TEST_F(MotionSessionClipboard, ASourcePasteCopiesTheSubtreeIntoTheSelectedContainer)
{
    const std::wstring layer = LayerId();
    const std::wstring group = Add(Kind::Group, L"", layer, L"Card");
    // The rectangle arrives with a Fill effect of its own, which is why the copy is expected to
    // carry Fill and Glow although only Glow is added here.
    const std::wstring child = Add(Kind::Element, L"Rectangle", group, L"Back");
    AddEffect(child, L"Glow");
    ASSERT_FALSE(Session().AddAnimation(child, L"Transition In", L"fade", 0).Failed());
    const std::wstring otherGroup = Add(Kind::Group, L"", layer, L"Other");
    const std::wstring target = Add(Kind::Element, L"Text", otherGroup);

    // A layer is no valid source, and the failed copy leaves nothing to paste, so the next call is
    // refused as well.
    Select(layer);
    EXPECT_EQ(Session().CopySelectedDesignerSource().Message,
              L"Motion Template source copy requires a selected element or group.");
    EXPECT_EQ(Session().PasteSelectedDesignerSource().Message,
              L"Motion Template source paste requires a source clipboard value.");
    Select(group);
    const std::size_t depth = UndoDepth();
    ASSERT_FALSE(Session().CopySelectedDesignerSource().Failed());
    EXPECT_EQ(UndoDepth(), depth) << "copying changes no document";
    // Keeps the state at the time of the copy, both to measure the offset of the pasted root and
    // to show later that the source records did not change.
    const MotionTemplateDocumentSnapshot original = Session().DocumentSnapshot();

    // An element inside another group is selected: the copy goes into that group.
    Select(target);
    ASSERT_FALSE(Session().PasteSelectedDesignerSource().Failed());
    EXPECT_EQ(UndoDepth(), depth + 1);
    MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    // A paste selects the root of the new copy, so the selection is how the test learns its id.
    const MotionTemplateDocumentNodeRecord& root = *FindDocumentNode(document, document.SelectedNodeId);
    EXPECT_EQ(root.Name, L"Card Copy");
    EXPECT_EQ(root.ParentId, otherGroup);
    // Only the root is shifted by 24; the child keeps its X, as checked below.
    EXPECT_DOUBLE_EQ(root.X, FindDocumentNode(original, group)->X + 24);
    const auto childCopy = std::find_if(document.Nodes.begin(), document.Nodes.end(),
                                        [&](const auto& node) { return node.ParentId == root.Id; });
    ASSERT_NE(childCopy, document.Nodes.end());
    EXPECT_EQ(childCopy->Name, L"Back");
    EXPECT_DOUBLE_EQ(childCopy->X, FindDocumentNode(original, child)->X);
    std::vector<std::wstring> names;
    for (const MotionTemplateDocumentEffectRecord& effect : document.Effects)
    {
        if (effect.NodeId == childCopy->Id)
            names.push_back(effect.Name);
        EXPECT_NE(effect.NodeId, root.Id) << "a group's default effects are dropped";
    }
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Fill", L"Glow"}));
    // There was one animation, so the paste adds one. It must point at the copied child, or the
    // original would be animated twice.
    ASSERT_EQ(document.Animations.size(), 2u);
    EXPECT_EQ(document.Animations[1].TargetNodeId, childCopy->Id);
    // The copied records are unchanged.
    for (const MotionTemplateDocumentNodeRecord& node : original.Nodes)
        EXPECT_EQ(*FindDocumentNode(document, node.Id), node);

    // A second paste with nothing selected lands in the first layer with fresh ids.
    Session().SetDocumentSelection(L"", {});
    // The first paste does not use up the clipboard, so the same source can be pasted again.
    ASSERT_FALSE(Session().PasteSelectedDesignerSource().Failed());
    const MotionTemplateDocumentSnapshot twice = Session().DocumentSnapshot();
    EXPECT_EQ(FindDocumentNode(twice, twice.SelectedNodeId)->ParentId, layer);
    // One set takes the ids of nodes, effects and animations together, so an id shared between two
    // kinds fails as well as one repeated within a kind.
    std::set<std::wstring> ids;
    for (const auto& node : twice.Nodes)
        EXPECT_TRUE(ids.insert(node.Id).second);
    for (const auto& effect : twice.Effects)
        EXPECT_TRUE(ids.insert(effect.Id).second);
    for (const auto& animation : twice.Animations)
        EXPECT_TRUE(ids.insert(animation.Id).second);
    // The original animation and one for each of the two pastes.
    EXPECT_EQ(twice.Animations.size(), 3u);
}

TEST_F(MotionSessionClipboard, TheSubtitleTemplateRefusesASourcePaste)
{
    const std::wstring element = Add(Kind::Element, L"Text", LayerId());
    Select(element);
    // The copy is made before the reset so that the clipboard holds a valid source, which leaves
    // the template's fixed structure as the reason for the refusal.
    ASSERT_FALSE(Session().CopySelectedDesignerSource().Failed());
    ASSERT_FALSE(Session().ResetSubtitleTemplateDocument(L"", 0, 0).Failed());
    const std::size_t nodes = Session().DocumentSnapshot().Nodes.size();
    EXPECT_EQ(Session().PasteSelectedDesignerSource().Message, SubtitleTemplateFixedStructureFailure().Message);
    // A refused paste must not leave part of the subtree behind.
    EXPECT_EQ(Session().DocumentSnapshot().Nodes.size(), nodes);
}

TEST_F(MotionSessionClipboard, ACopiedRotationOf270IsPastedAsMinus90)
{
    const std::wstring source = Add(Kind::Element, L"Rectangle", LayerId());
    MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    // The angle is written straight into the record, not through the helper the drag tests use.
    // 270 and -90 are the same direction, and the paste stores 270 - 360 = -90.
    FindDocumentNode(document, source)->RotationDegrees = 270;
    ASSERT_FALSE(Session().AdoptReadDocument(document, {}).Failed());
    const std::wstring target = Add(Kind::Element, L"Rectangle", LayerId());
    // Adding the target moved the selection to it, so the source has to be selected again before
    // the copy.
    Select(source);
    ASSERT_FALSE(Session().CopySelectedDesignerTransform().Failed());
    Select(target);
    ASSERT_FALSE(Session().PasteSelectedDesignerTransform().Failed());
    document = Session().DocumentSnapshot();
    EXPECT_DOUBLE_EQ(FindDocumentNode(document, target)->RotationDegrees, -90);
}

TEST_F(MotionSessionClipboard, InvertingAMaskTwiceEndsFalse)
{
    const std::wstring element = Add(Kind::Element, L"Rectangle", LayerId());
    const std::wstring mask = AddEffect(element, L"Mask");
    // A mask read without the property counts as not inverted.
    MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    std::erase_if(document.Effects.back().Properties,
                  [](const auto& property) { return property.Key == Key::MaskInvert; });
    ASSERT_FALSE(Session().AdoptReadDocument(document, {}).Failed());
    // An empty id means the mask of the selected element, while the second call names the mask
    // itself. Both must reach the same record for the value to go from true back to false.
    ASSERT_FALSE(Session().ToggleSelectedMaskInvert(L"").Failed());
    EXPECT_EQ(EffectTextOr(Effect(mask).Properties, Key::MaskInvert, {}), L"true");
    ASSERT_FALSE(Session().ToggleSelectedMaskInvert(mask).Failed());
    EXPECT_EQ(EffectTextOr(Effect(mask).Properties, Key::MaskInvert, {}), L"false");

    // The rectangle's own Fill comes first in the list. Naming an effect that is not a mask is
    // refused, even though the element does have a mask the call could have fallen back to.
    const std::wstring fill = Session().DocumentSnapshot().Effects.front().Id;
    EXPECT_EQ(Session().ToggleSelectedMaskInvert(fill).MessageKey, L"native.88a5b0b55707a228");
    EXPECT_EQ(Session().ClearSelectedMask(fill).MessageKey, L"native.282eb00a84fc71cb");
}

TEST_F(MotionSessionClipboard, ClearingMasksRemovesEveryMaskOfTheSelectionAndRenumbers)
{
    const std::wstring element = Add(Kind::Element, L"Rectangle", LayerId());
    const std::wstring first = AddEffect(element, L"Mask");
    const std::wstring glow = AddEffect(element, L"Glow");
    MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    // A read document may hold two masks on one node.
    MotionTemplateDocumentEffectRecord second = *std::find_if(document.Effects.begin(), document.Effects.end(),
                                                              [&](const auto& effect) { return effect.Id == first; });
    // The second mask needs an id of its own to be a separate record, and its number 80 is also
    // passed along when the document is adopted. Order 9 leaves a gap after the other effects.
    second.Id = L"motion-effect-80";
    second.Order = 9;
    document.Effects.push_back(second);
    ASSERT_FALSE(Session().AdoptReadDocument(document, {0, 80, 0, 0}).Failed());
    ASSERT_FALSE(Session().ClearSelectedMask(L"").Failed());
    document = Session().DocumentSnapshot();
    // Fill and Glow remain. The orders run from 0 without gaps, so Glow stands at 1 once the mask
    // between them is gone.
    EXPECT_EQ(document.Effects.size(), 2u);
    EXPECT_EQ(Effect(glow).Order, 1u);
    // An element without a mask and an empty selection are refused under different keys, so a
    // caller can tell the two cases apart.
    EXPECT_EQ(Session().ClearSelectedMask(L"").MessageKey, L"native.MotionSession.6743f5f6a1e3");
    Session().SetDocumentSelection(L"", {});
    EXPECT_EQ(Session().ClearSelectedMask(L"").MessageKey, L"native.fb2a6043f0e2c5a2");
}

TEST_F(MotionSessionClipboard, CropModeAddsOneCropEffectInOneStep)
{
    const std::wstring element = Add(Kind::Element, L"Rectangle", LayerId());
    const std::size_t depth = UndoDepth();
    ASSERT_FALSE(Session().ToggleSelectedDesignerCropMode().Failed());
    EXPECT_TRUE(Session().DesignerCropMode());
    // Switching the mode on adds the missing Crop effect, and that edit is the single step.
    EXPECT_EQ(UndoDepth(), depth + 1);
    // Takes a new snapshot on each call, so the count shows the state at that moment.
    const auto crops = [&]
    {
        const MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
        return std::count_if(document.Effects.begin(), document.Effects.end(),
                             [](const auto& effect) { return effect.Kind == L"Crop"; });
    };
    EXPECT_EQ(crops(), 1);
    // Switching off leaves the Crop effect in place and takes no step, so the next switch on finds
    // it and the depth stays at one more than before.
    ASSERT_FALSE(Session().ToggleSelectedDesignerCropMode().Failed());
    EXPECT_FALSE(Session().DesignerCropMode());
    ASSERT_FALSE(Session().ToggleSelectedDesignerCropMode().Failed());
    EXPECT_TRUE(Session().DesignerCropMode());
    EXPECT_EQ(crops(), 1) << "an existing Crop effect is reused";
    EXPECT_EQ(UndoDepth(), depth + 1);

    // Another selection turns it off; layers and locked elements are refused.
    const std::wstring other = Add(Kind::Element, L"Rectangle", LayerId());
    // The add selected the new rectangle, and that change of selection is what ended the mode.
    EXPECT_FALSE(Session().DesignerCropMode());
    ASSERT_FALSE(Session().ToggleDocumentNodeLock(other).Failed());
    EXPECT_EQ(Session().ToggleSelectedDesignerCropMode().MessageKey, L"native.MotionSession.7c52f92725cd");
    Select(LayerId());
    EXPECT_EQ(Session().ToggleSelectedDesignerCropMode().Message,
              L"Motion Template crop mode requires a selected element.");
    (void)element;
}

TEST_F(MotionSessionClipboard, CropModeTravelsWithItsDocumentWhileTheClipboardStaysWithTheSession)
{
    ASSERT_FALSE(Session().ActivateDesignerDocument(L"a", L"", L"", 0, 0).Failed());
    // The element is added and copied in document a, so the later paste in document b has to work
    // without its source node being there.
    const std::wstring element = Add(Kind::Element, L"Rectangle", LayerId(), L"Badge");
    ASSERT_FALSE(Session().CopySelectedDesignerSource().Failed());
    ASSERT_FALSE(Session().ToggleSelectedDesignerCropMode().Failed());
    // The drag is left without an end so that the switch of documents finds both a crop mode and
    // an active drag to put aside.
    ASSERT_FALSE(
        Session().BeginDesignerCanvasDrag({element, MotionTemplateDesignerDragRole::ResizeRight, 0, 0, 0}).Failed());

    ASSERT_FALSE(Session().ActivateDesignerDocument(L"b", L"", L"", 0, 0).Failed());
    // Document b must not show the drag of document a, or an update would act on a node that b
    // does not have.
    EXPECT_FALSE(Session().DesignerCropMode());
    EXPECT_FALSE(Session().ActiveDesignerDrag().has_value());
    ASSERT_FALSE(Session().PasteSelectedDesignerSource().Failed());
    const MotionTemplateDocumentSnapshot other = Session().DocumentSnapshot();
    // Document b was given no nodes by the test, so the selected node with this name can only come
    // from the session's clipboard.
    EXPECT_EQ(FindDocumentNode(other, other.SelectedNodeId)->Name, L"Badge Copy");

    ASSERT_FALSE(Session().ActivateDesignerDocument(L"a", L"", L"", 0, 0).Failed());
    EXPECT_TRUE(Session().DesignerCropMode());
    // Switching back restores the drag together with its start data, including the Crop effect
    // found when it began, so it can go on where it stopped.
    ASSERT_TRUE(Session().ActiveDesignerDrag().has_value());
    EXPECT_TRUE(Session().ActiveDesignerDrag()->HasCropEffect);
}

} // namespace
