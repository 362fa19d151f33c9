/*
 * Drives a motion session's effect commands and checks what they leave behind: effect records,
 * order numbers, refusal messages or keys, and the depth of the undo history. A test builds nodes
 * in the fixture's session, issues commands by effect id, then reads a new document snapshot to
 * see the outcome. Some tests edit a snapshot and hand it back through AdoptReadDocument to set up
 * a state directly, such as an effect without an owner or several effects with tied orders. Steps
 * within a test build on the orders, locks and undo depth left by the earlier ones, so their
 * sequence matters.
 */
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/vocabulary/MotionEffectVocabulary.h"
#include "tests/motion/support/MotionSessionFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Motion;
using Orvex::Tests::MotionSessionTest;
using Kind = MotionTemplateDocumentNodeKind;
using Key = MotionTemplateEffectPropertyKey;

// Helpers shared by the effect tests. They go through the session's public commands and snapshots,
// and keep no state of their own.
class MotionSessionEffects : public MotionSessionTest
{
protected:
    // Relies on the starting document having its layer as the first node; at() throws instead of
    // reading past the end if there are no nodes.
    std::wstring LayerId() { return Session().DocumentSnapshot().Nodes.at(0).Id; }
    // Adds the element under the first layer and returns its id, which is how the tests address it
    // from then on.
    std::wstring AddElement(const wchar_t* kind)
    {
        return Session().AddDocumentNode(Kind::Element, L"", LayerId(), kind).Id;
    }
    // Returns the id of the last effect in the list, which is the new one because an added effect
    // is appended. The check is non-fatal, so after a failed add the returned id belongs to
    // whatever effect was last before.
    std::wstring AddEffect(const std::wstring& nodeId, const wchar_t* kind)
    {
        EXPECT_FALSE(Session().AddDocumentEffect(kind, nodeId).Failed()) << kind;
        return Session().DocumentSnapshot().Effects.back().Id;
    }
    // Looks the effect up again on each call, so a test sees the state after its latest command.
    // An unknown id gives a default-constructed record, and the comparison in the test then
    // reports the mismatch.
    MotionTemplateDocumentEffectRecord Effect(const std::wstring& id)
    {
        for (const MotionTemplateDocumentEffectRecord& effect : Session().DocumentSnapshot().Effects)
        {
            if (effect.Id == id)
                return effect;
        }
        return {};
    }
    // The node's effects by order.
    std::vector<std::wstring> NamesByOrder(const std::wstring& nodeId)
    {
        // The list position of an effect says nothing about its order, so the node's effects are
        // gathered first and sorted afterwards.
        std::vector<MotionTemplateDocumentEffectRecord> effects;
        for (const MotionTemplateDocumentEffectRecord& effect : Session().DocumentSnapshot().Effects)
        {
            if (effect.NodeId == nodeId)
                effects.push_back(effect);
        }
        // The sort need not be stable: two effects with the same order cannot both match their
        // index in the check below, so a tie is reported anyway.
        std::sort(effects.begin(), effects.end(), [](const auto& a, const auto& b) { return a.Order < b.Order; });
        std::vector<std::wstring> names;
        for (std::size_t index = 0; index < effects.size(); ++index)
        {
            // Orders must be exactly 0, 1, 2 and so on within one node, which catches a gap and a
            // duplicate alike.
            EXPECT_EQ(effects[index].Order, index) << "orders run without gaps";
            names.push_back(effects[index].Name);
        }
        return names;
    }
    // Comparing this value before and after a command tells whether the command added an undo
    // step, joined the previous one or recorded nothing.
    std::size_t UndoDepth() { return Session().DiagnosticsSnapshot().UndoDepth; }
};

// Whether an effect may be added depends on its kind, on the target node and on what that node
// already owns. Refusals are tried first, then the placements that must succeed.
TEST_F(MotionSessionEffects, AddingChecksKindPlacementAndSingleOwners)
{
    const std::wstring image = AddElement(L"Image");
    const std::wstring rectangle = AddElement(L"Rectangle");
    const std::wstring ellipse = AddElement(L"Ellipse");
    // An element kind outside the usual shapes, used below to show that such a node still takes a
    // Mask.
    const std::wstring odd = AddElement(L"Sparkle");
    const std::wstring layer = LayerId();
    // Read after the elements are added, so that the comparison below covers the refused commands
    // alone.
    const std::size_t depth = UndoDepth();
    const std::wstring singleOwner = L"Motion template effect kind has a single owner per target.";
    const std::wstring notValid = L"Motion template effect kind is not valid for the selected target.";
    // The image is refused a second Image Fill although the test added none, so it owns one from
    // creation. The lower-case fill is unsupported, so matching is case-sensitive. Corner is
    // refused on an ellipse but accepted on a rectangle further down.
    const struct
    {
        std::wstring kind, node;
        std::wstring message;
        const wchar_t* key;
    } refusals[] = {
        {L"Image Fill", image, singleOwner, L""},
        {L"fill", rectangle, L"Unsupported Motion template effect kind.", L"native.453972d7630e96bf"},
        {L"  ", rectangle, L"Unsupported Motion template effect kind.", L"native.453972d7630e96bf"},
        {L"Fill", layer, notValid, L""},
        {L"Corner", ellipse, notValid, L""},
        {L"Gradient", image, notValid, L""},
        {L"Shadow", L"missing", L"No Motion template document item is selected.", L"native.MotionSession.24a2bffac0cc"},
    };
    for (const auto& refusal : refusals)
    {
        const MotionResult result = Session().AddDocumentEffect(refusal.kind, refusal.node);
        EXPECT_EQ(result.Message, refusal.message) << refusal.kind;
        EXPECT_EQ(result.MessageKey, refusal.key) << refusal.kind;
    }
    // A refused add must leave no undo step behind, or undo would appear to do nothing.
    EXPECT_EQ(UndoDepth(), depth);

    // The layer that refused Fill accepts these five kinds, so the refusal concerns the pairing
    // and not layers in general.
    for (const wchar_t* kind : {L"FollowTransform", L"Crop", L"Shadow", L"Glow", L"Bounding"})
        AddEffect(layer, kind);
    AddEffect(odd, L"Mask");
    AddEffect(rectangle, L"Corner");
    // Shadow may occur more than once on a node. The second one takes the order directly after the
    // first.
    const std::wstring first = AddEffect(rectangle, L"Shadow");
    const std::wstring second = AddEffect(rectangle, L"Shadow");
    EXPECT_EQ(Effect(second).Order, Effect(first).Order + 1);
    AddEffect(rectangle, L"Stroke");
    // Stroke, unlike Shadow, is limited to one per node, so the second add fails while the first
    // stays.
    EXPECT_EQ(Session().AddDocumentEffect(L"Stroke", rectangle).Message, singleOwner);
    // The spaced spelling is accepted as input, but the kind is stored without spaces while the
    // display name keeps them.
    const std::wstring fit = AddEffect(rectangle, L"Fit To Text");
    EXPECT_EQ(Effect(fit).Kind, L"FitToText");
    EXPECT_EQ(Effect(fit).Name, L"Fit To Text");

    // The same Shadow that the rectangle accepted is refused once the target node is locked.
    ASSERT_FALSE(Session().ToggleDocumentNodeLock(ellipse).Failed());
    EXPECT_EQ(Session().AddDocumentEffect(L"Shadow", ellipse).MessageKey, L"native.MotionSession.d63f7bc77e68");
}

// Follows one rectangle's effect list through a chain of edits; each expected list starts from the
// result of the step before.
TEST_F(MotionSessionEffects, MovingDuplicatingAndRemovingKeepOrdersWithoutGaps)
{
    const std::wstring rectangle = AddElement(L"Rectangle");
    // A new rectangle already owns a Fill, which is the last effect in the document at this point.
    const std::wstring fill = Session().DocumentSnapshot().Effects.back().Id;
    // With a single effect there is no neighbour to swap with in either direction, so both moves
    // fail with the same key.
    EXPECT_EQ(Session().MoveDocumentEffect(fill, -1).MessageKey, L"native.2731c478abe1eb11");
    EXPECT_EQ(Session().MoveDocumentEffect(fill, +1).MessageKey, L"native.2731c478abe1eb11");
    const std::wstring glow = AddEffect(rectangle, L"Glow");
    const std::wstring shadow = AddEffect(rectangle, L"Shadow");
    // Orders start as Fill 0, Glow 1, Shadow 2. Moving Fill by +1 swaps it with Glow, giving Glow
    // 0, Fill 1, Shadow 2.
    ASSERT_FALSE(Session().MoveDocumentEffect(fill, +1).Failed());
    EXPECT_EQ(NamesByOrder(rectangle), (std::vector<std::wstring>{L"Glow", L"Fill", L"Shadow"}));

    // The copy goes directly after its source instead of at the end: it takes order 1, and Fill
    // and Shadow shift to 2 and 3.
    ASSERT_FALSE(Session().DuplicateDocumentEffect(glow).Failed());
    EXPECT_EQ(NamesByOrder(rectangle), (std::vector<std::wstring>{L"Glow", L"Glow Copy", L"Fill", L"Shadow"}));
    const std::wstring skew = AddEffect(rectangle, L"Skew");
    // A blank name is not an error; the effect gets the name of its kind.
    ASSERT_FALSE(Session().RenameDocumentEffect(skew, L"   ").Failed());
    EXPECT_EQ(Effect(skew).Name, L"Skew");
    const std::wstring stroke = AddEffect(rectangle, L"Stroke");
    // Duplicating obeys the same single-owner rule as adding, so it cannot be used to get a second
    // Stroke.
    EXPECT_EQ(Session().DuplicateDocumentEffect(stroke).Message,
              L"Motion template effect kind has a single owner per target.");

    // Fill leaves from order 2, and the effects behind it close up: Shadow goes from 3 to 2, Skew
    // from 4 to 3, Stroke from 5 to 4.
    ASSERT_FALSE(Session().RemoveDocumentEffect(fill).Failed());
    EXPECT_EQ(NamesByOrder(rectangle),
              (std::vector<std::wstring>{L"Glow", L"Glow Copy", L"Shadow", L"Skew", L"Stroke"}));
    (void)shadow;
}

// A reset covers the properties and the enabled flag but leaves a chosen name alone.
TEST_F(MotionSessionEffects, ResetRestoresDefaultsAndRenameFallsBackToTheKindsName)
{
    const std::wstring rectangle = AddElement(L"Rectangle");
    const std::wstring shadow = AddEffect(rectangle, L"Shadow");
    // Taken before any edit, so these are the values a new Shadow starts with and the reference
    // for the reset.
    const std::vector<MotionTemplateEffectPropertyRecord> defaults = Effect(shadow).Properties;
    ASSERT_FALSE(Session().UpdateEffectProperty(shadow, Key::ShadowDistance, L"40").Failed());
    ASSERT_FALSE(Session().ToggleDocumentEffect(shadow).Failed());
    EXPECT_FALSE(Effect(shadow).Enabled);
    // Blanks around a name are trimmed before it is stored, while those inside it would be a
    // different matter.
    ASSERT_FALSE(Session().RenameDocumentEffect(shadow, L"  Drop  ").Failed());
    EXPECT_EQ(Effect(shadow).Name, L"Drop");
    ASSERT_FALSE(Session().ResetDocumentEffect(shadow).Failed());
    EXPECT_EQ(Effect(shadow).Name, L"Drop");
    EXPECT_TRUE(Effect(shadow).Enabled);
    // The whole property list is compared, so a reset that restored the distance but disturbed
    // another property would fail here.
    EXPECT_EQ(Effect(shadow).Properties, defaults);
    ASSERT_FALSE(Session().RenameDocumentEffect(shadow, L"   ").Failed());
    // Giving the effect its kind's own name, which the blank rename falls back to, must also
    // succeed and not count as an error.
    ASSERT_FALSE(Session().RenameDocumentEffect(shadow, L"Shadow").Failed());
}

// The seven effect commands share two guards, a lookup by id and a lock check on the owning node,
// but report them under keys of their own.
TEST_F(MotionSessionEffects, AMissingEffectOrALockedOwnerIsRefusedByEveryCommand)
{
    const std::wstring rectangle = AddElement(L"Rectangle");
    const std::wstring glow = AddEffect(rectangle, L"Glow");
    // The lock comes after the Glow is added, since a locked node refuses new effects.
    ASSERT_FALSE(Session().ToggleDocumentNodeLock(rectangle).Failed());
    // The lambdas bind the extra arguments, such as the move direction or the new name, so that
    // commands with different signatures run through one loop.
    const struct
    {
        std::function<MotionResult(const std::wstring&)> run;
        const wchar_t* missing;
        const wchar_t* locked;
    } commands[] = {
        {[&](const std::wstring& id) { return Session().ToggleDocumentEffect(id); }, L"native.1d48c07bdd484a4c",
         L"native.MotionSession.0070261e5c48"},
        {[&](const std::wstring& id) { return Session().MoveDocumentEffect(id, 1); },
         L"native.MotionSession.dbcb8ea0c7a2", L"native.MotionSession.9cc22e856461"},
        {[&](const std::wstring& id) { return Session().DuplicateDocumentEffect(id); },
         L"native.MotionSession.6529d47ef8bb", L"native.MotionSession.120927b8c799"},
        {[&](const std::wstring& id) { return Session().RemoveDocumentEffect(id); },
         L"native.MotionSession.aced7c3298c0", L"native.MotionSession.6df810a52787"},
        {[&](const std::wstring& id) { return Session().ResetDocumentEffect(id); },
         L"native.MotionSession.f92a73921117", L"native.MotionSession.f1984ab95f97"},
        {[&](const std::wstring& id) { return Session().RenameDocumentEffect(id, L"x"); },
         L"native.MotionSession.334148cef735", L"native.MotionSession.836138d8966e"},
        {[&](const std::wstring& id) { return Session().UpdateEffectProperty(id, Key::GlowSize, L"3"); },
         L"native.MotionSession.6db5dc39bd95", L"native.MotionSession.7a92a29b49d9"},
    };
    // Kept to prove that none of the refused commands touched an effect.
    const MotionTemplateDocumentSnapshot before = Session().DocumentSnapshot();
    for (const auto& command : commands)
    {
        EXPECT_EQ(command.run(L"").MessageKey, command.missing);
        // An id that matches no effect must give the missing key and not the locked one, although
        // the rectangle is locked during the whole loop.
        EXPECT_EQ(command.run(L"missing").MessageKey, command.missing);
        EXPECT_EQ(command.run(glow).MessageKey, command.locked);
    }
    EXPECT_EQ(Session().DocumentSnapshot().Effects, before.Effects);
}

// An effect can exist while its NodeId matches no node. The commands must report that case under
// its own key and leave the record as it was.
TEST_F(MotionSessionEffects, AnEffectWhoseOwnerIsGoneIsRefusedByEveryCommand)
{
    MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    // The orphan is put into a copy of the snapshot and adopted, which also shows that adoption
    // accepts a document with a dangling owner.
    MotionTemplateDocumentEffectRecord orphan;
    orphan.Id = L"motion-effect-90";
    orphan.NodeId = L"motion-node-90";
    orphan.Kind = L"Glow";
    document.Effects.push_back(orphan);
    ASSERT_FALSE(Session().AdoptReadDocument(document, {}).Failed());
    const struct
    {
        std::function<MotionResult()> run;
        const wchar_t* key;
    } commands[] = {
        {[&] { return Session().ToggleDocumentEffect(orphan.Id); }, L"native.3f97156e2be80d0c"},
        {[&] { return Session().MoveDocumentEffect(orphan.Id, -1); }, L"native.MotionSession.10b4fb7fa5dc"},
        {[&] { return Session().DuplicateDocumentEffect(orphan.Id); }, L"native.MotionSession.917bd9d2cba3"},
        {[&] { return Session().RemoveDocumentEffect(orphan.Id); }, L"native.MotionSession.25eb0097cc29"},
        {[&] { return Session().ResetDocumentEffect(orphan.Id); }, L"native.MotionSession.f777bb6a0d05"},
        {[&] { return Session().RenameDocumentEffect(orphan.Id, L"x"); }, L"native.MotionSession.21ac562af313"},
        {[&] { return Session().UpdateEffectProperty(orphan.Id, Key::GlowSize, L"3"); },
         L"native.MotionSession.001d8b319e5b"},
    };
    for (const auto& command : commands)
        EXPECT_EQ(command.run().MessageKey, command.key);
    // Compares the full record, so a command that changed the name, order or properties before
    // noticing the missing owner would be caught.
    EXPECT_EQ(Session().DocumentSnapshot().Effects.back(), orphan);
}

// Covers the three parts of a property edit: the text is normalized, checked against the effect's
// kind and the key's range, and merged into an undo step.
TEST_F(MotionSessionEffects, OnePropertyEditNormalizesValidatesAndCoalesces)
{
    const std::wstring rectangle = AddElement(L"Rectangle");
    const std::wstring glow = AddEffect(rectangle, L"Glow");
    // Blanks are trimmed and the number is rewritten in plain form, so 1e1 is stored as 10.
    ASSERT_FALSE(Session().UpdateEffectProperty(glow, Key::GlowSize, L" 1e1 ").Failed());
    EXPECT_EQ(EffectTextOr(Effect(glow).Properties, Key::GlowSize, {}), L"10");
    // Read after the first edit, so the second edit of the same key must leave it unchanged to
    // count as joined.
    const std::size_t depth = UndoDepth();
    AdvanceMilliseconds(300);
    ASSERT_FALSE(Session().UpdateEffectProperty(glow, Key::GlowSize, L"12").Failed());
    EXPECT_EQ(UndoDepth(), depth) << "a second edit of GlowSize within 750 ms joins the step";
    AdvanceMilliseconds(300);
    // This edit is also just 300 ms after the previous one, so it is the different key, not the
    // elapsed time, that starts a new step.
    ASSERT_FALSE(Session().UpdateEffectProperty(glow, Key::Opacity, L"50").Failed());
    EXPECT_EQ(UndoDepth(), depth + 1) << "another key is another step";

    const std::wstring shadow = AddEffect(rectangle, L"Shadow");
    const std::vector<MotionTemplateEffectPropertyRecord> before = Effect(shadow).Properties;
    // One entry for each way to fail: a key that belongs to another kind, a number above the
    // range, text with trailing letters, and a key value that is in no catalog.
    const struct
    {
        Key key;
        const wchar_t* value;
        std::wstring message;
    } refusals[] = {
        {Key::GlowSize, L"3", L"Motion template effect property is not valid for the selected effect kind."},
        {Key::Opacity, L"100.5", L"Motion template effect property Opacity must be between 0 and 100."},
        {Key::Opacity, L"12abc", L"Motion template effect property Opacity requires a finite numeric value."},
        {static_cast<Key>(0), L"1", L"Motion Template effect property key is outside the MT1 property catalog."},
    };
    for (const auto& refusal : refusals)
        EXPECT_EQ(Session().UpdateEffectProperty(shadow, refusal.key, refusal.value).Message, refusal.message)
            << refusal.value;
    // A refused value must not be stored even in part.
    EXPECT_EQ(Effect(shadow).Properties, before);
}

// Edits are joined by effect and key together. The clock is not advanced here, so time cannot be
// what separates the steps.
TEST_F(MotionSessionEffects, TheChangeKeyNamesTheEffectAndTheKeyNumber)
{
    const std::wstring rectangle = AddElement(L"Rectangle");
    const std::wstring glow = AddEffect(rectangle, L"Glow");
    const std::wstring other = AddEffect(rectangle, L"Shadow");
    ASSERT_FALSE(Session().UpdateEffectProperty(glow, Key::GlowSize, L"3").Failed());
    // Read after the edit on the Glow, so the first edit on the Shadow must raise it by exactly
    // one.
    const std::size_t depth = UndoDepth();
    // Same key number on another effect: a separate step; the same effect again: joined.
    ASSERT_FALSE(Session().UpdateEffectProperty(other, Key::Opacity, L"30").Failed());
    EXPECT_EQ(UndoDepth(), depth + 1);
    ASSERT_FALSE(Session().UpdateEffectProperty(other, Key::Opacity, L"40").Failed());
    EXPECT_EQ(UndoDepth(), depth + 1);
}

// Documents may hold a kind in its spaced spelling. An edit brings the stored kind to its normal
// form before it looks at the value.
TEST_F(MotionSessionEffects, AKindStoredWithItsSpaceIsRewrittenEvenWhenTheValueFails)
{
    const std::wstring image = AddElement(L"Image");
    MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    // The last effect is the fill that the new image came with.
    document.Effects.back().Kind = L"Image Fill";
    const std::wstring fill = document.Effects.back().Id;
    ASSERT_FALSE(Session().AdoptReadDocument(document, {}).Failed());
    // The value 0 is below the minimum of 0.01, so the edit fails, yet the stored kind has already
    // been rewritten.
    EXPECT_EQ(Session().UpdateEffectProperty(fill, Key::ImageFillScaleX, L"0").Message,
              L"Motion template effect property ImageFillScaleX must be between 0.01 and 64.");
    EXPECT_EQ(Effect(fill).Kind, L"ImageFill");
    // The rewrite is not an undoable change: after the adoption and the failed edit the history is
    // empty.
    EXPECT_EQ(UndoDepth(), 0u);
    // The lower bound itself is allowed.
    ASSERT_FALSE(Session().UpdateEffectProperty(fill, Key::ImageFillScaleX, L"0.01").Failed());
    EXPECT_EQ(EffectTextOr(Effect(fill).Properties, Key::ImageFillScaleX, {}), L"0.01");

    // A reset rewrites the kind the same way and keeps a name that is not blank.
    document = Session().DocumentSnapshot();
    document.Effects.back().Kind = L"  Image Fill ";
    document.Effects.back().Name = L"   ";
    ASSERT_FALSE(Session().AdoptReadDocument(document, {}).Failed());
    ASSERT_FALSE(Session().ResetDocumentEffect(fill).Failed());
    EXPECT_EQ(Effect(fill).Kind, L"ImageFill");
    // The stored name was blank, so the reset fills in the display name of the kind, with its
    // space.
    EXPECT_EQ(Effect(fill).Name, L"Image Fill");
    (void)image;
}

// Ids created after an adoption must not collide with those in the adopted document, so the
// counters are moved past the ordinals passed in.
TEST_F(MotionSessionEffects, AdoptingADocumentRaisesTheIdCountersPastItsOrdinals)
{
    MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    // A document of the other template type is refused. The flag is flipped back afterwards so
    // that the same snapshot can be adopted.
    document.WidgetTemplate = !document.WidgetTemplate;
    EXPECT_EQ(Session().AdoptReadDocument(document, {}).MessageKey,
              L"motion.widget.designerKindMismatch.MotionSession.OpenDocumentPackage");
    document.WidgetTemplate = !document.WidgetTemplate;
    // The four ordinals are for nodes, effects, data fields and animations, in that order. The
    // next id is one higher, so 40 leads to motion-node-41.
    ASSERT_FALSE(Session().AdoptReadDocument(document, {40, 41, 42, 43}).Failed());
    EXPECT_EQ(Session().CreateNodeId(), L"motion-node-41");
    EXPECT_EQ(Session().CreateEffectId(), L"motion-effect-42");
    EXPECT_EQ(Session().CreateDataFieldId(), L"motion-data-field-43");
    EXPECT_EQ(Session().CreateAnimationId(), L"motion-animation-44");
    // Counters never go back.
    ASSERT_FALSE(Session().AdoptReadDocument(document, {}).Failed());
    // Node 41 was handed out above, and adopting without ordinals does not reset the counter, so
    // 42 follows.
    EXPECT_EQ(Session().CreateNodeId(), L"motion-node-42");
}

// Property values that name a node are checked against the document, and a rejected reference
// leaves the earlier properties in force.
TEST_F(MotionSessionEffects, ReferencesAreCheckedAndAFailureRestoresTheProperties)
{
    const std::wstring a = AddElement(L"Rectangle");
    const std::wstring b = AddElement(L"Rectangle");
    const std::wstring followA = AddEffect(a, L"FollowTransform");
    const std::wstring followB = AddEffect(b, L"FollowTransform");
    // The second rectangle now follows the first. Making the first follow the second would close
    // the loop a to b to a.
    ASSERT_FALSE(Session().UpdateEffectProperty(followB, Key::FollowTransformSource, a).Failed());
    const std::vector<MotionTemplateEffectPropertyRecord> before = Effect(followA).Properties;
    const MotionResult cycle = Session().UpdateEffectProperty(followA, Key::FollowTransformSource, b);
    EXPECT_EQ(cycle.Message, L"Follow Transform cannot create a transform cycle.");
    EXPECT_EQ(Effect(followA).Properties, before);

    const std::wstring fit = AddEffect(a, L"FitToText");
    // A fit target must be an existing text element: the effect's own rectangle, another rectangle
    // and an unknown id fail alike.
    for (const std::wstring& target : {a, b, std::wstring(L"missing")})
        EXPECT_EQ(Session().UpdateEffectProperty(fit, Key::FitTarget, target).MessageKey, L"native.8fa5f212960b76bf");
    const std::wstring text = Session().AddDocumentNode(Kind::Element, L"", LayerId(), L"Text").Id;
    // The id is trimmed before lookup and stored without the blanks, so later comparisons with
    // node ids match.
    ASSERT_FALSE(Session().UpdateEffectProperty(fit, Key::FitTarget, L"  " + text + L" ").Failed());
    EXPECT_EQ(EffectTextOr(Effect(fit).Properties, Key::FitTarget, {}), text);
}

// CornerAmount is a front for the four corner values; the reduce mode decides which of them it
// writes.
TEST_F(MotionSessionEffects, CornerAmountsFollowTheReduceMode)
{
    const std::wstring rectangle = AddElement(L"Rectangle");
    const std::wstring corner = AddEffect(rectangle, L"Corner");
    ASSERT_FALSE(Session().UpdateEffectProperty(corner, Key::CornerAmount, L"12").Failed());
    // In the mode a new Corner starts with, one amount is copied to all four corners.
    for (const Key key : {Key::Corner1Amount, Key::Corner2Amount, Key::Corner3Amount, Key::Corner4Amount})
        EXPECT_EQ(EffectTextOr(Effect(corner).Properties, key, {}), L"12");
    ASSERT_FALSE(Session().UpdateEffectProperty(corner, Key::CornerReduceMode, L"individual").Failed());
    ASSERT_FALSE(Session().UpdateEffectProperty(corner, Key::CornerSlot, L"CORNER_3").Failed());
    // In individual mode the amount goes to the selected slot alone: corner 3 becomes 30 while
    // corner 2 keeps its 12.
    ASSERT_FALSE(Session().UpdateEffectProperty(corner, Key::CornerAmount, L"30").Failed());
    EXPECT_EQ(EffectTextOr(Effect(corner).Properties, Key::Corner3Amount, {}), L"30");
    EXPECT_EQ(EffectTextOr(Effect(corner).Properties, Key::Corner2Amount, {}), L"12");
}

// One set of names and orders is given to effects, animations and data fields, since the three
// renumberings must agree on how ties are resolved.
TEST_F(MotionSessionEffects, RenumberingBreaksOrderTiesByNameAndThenKeepsListOrder)
{
    const std::wstring rectangle = AddElement(L"Rectangle");
    MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    // Drops the fill the rectangle came with, so that exactly the four records below take part and
    // the expected numbers run from 0 to 3.
    document.Effects.clear();
    document.Animations.clear();
    document.DataFields.clear();
    // Orders 5, 5, 5, 2 named B, A, A, Z.
    const wchar_t* names[] = {L"B", L"A", L"A", L"Z"};
    const std::uint32_t orders[] = {5, 5, 5, 2};
    for (std::size_t index = 0; index < 4; ++index)
    {
        MotionTemplateDocumentEffectRecord effect;
        effect.Id = L"e" + std::to_wstring(index);
        effect.NodeId = rectangle;
        effect.Kind = L"Glow";
        effect.Name = names[index];
        effect.Order = orders[index];
        document.Effects.push_back(effect);
        MotionTemplateDocumentAnimationRecord animation;
        animation.Id = L"a" + std::to_wstring(index);
        animation.TargetNodeId = rectangle;
        // The storyboard is the same for all four, which leaves order and name as the differences
        // to sort by.
        animation.Storyboard = L"Transition In";
        animation.DisplayName = names[index];
        animation.Order = orders[index];
        document.Animations.push_back(animation);
        MotionTemplateDocumentDataFieldRecord field;
        field.Id = L"f" + std::to_wstring(index);
        field.Key = names[index];
        field.Order = orders[index];
        document.DataFields.push_back(field);
    }
    ASSERT_FALSE(Session().AdoptReadDocument(document, {}).Failed());
    Session().NormalizeEffectOrder(rectangle);
    Session().NormalizeAnimationOrder(rectangle);
    Session().NormalizeDataFieldOrder();
    document = Session().DocumentSnapshot();
    // Z has the lowest order and becomes 0. The two A records come before B and keep their list
    // order as 1 and 2, and B becomes 3. Read by list position that is 3, 1, 2, 0.
    const std::uint32_t expected[] = {3, 1, 2, 0};
    for (std::size_t index = 0; index < 4; ++index)
    {
        // Records are looked up by their original index, so this also requires that renumbering
        // changes the numbers without rearranging the lists.
        EXPECT_EQ(document.Effects[index].Order, expected[index]) << index;
        EXPECT_EQ(document.Animations[index].Order, expected[index]) << index;
        EXPECT_EQ(document.DataFields[index].Order, expected[index]) << index;
    }
}

} // namespace
