/*
 * Checks how a motion session keeps its documents: switching between them by key, building new
 * ones from a kind word, laying out the subtitle template, and naming, selecting and ordering
 * nodes. Activating another key puts the current document aside with its selection and its undo
 * and redo stacks, and activating the first key again brings them back, so several tests leave a
 * document and return to it. Small helpers make an undoable edit and look up nodes and effects in
 * a snapshot. The references they return point into that snapshot, which has to live as long as
 * they are used.
 */
#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/vocabulary/MotionEffectVocabulary.h"
#include "tests/motion/support/MotionSessionFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Motion;
using Orvex::Tests::MotionSessionTest;

// Makes one undoable edit: a layer is added and the change is then reported to the session. Two
// calls followed by one undo leave one step to undo and one to redo, which the tests count on.
void EditWithLayer(MotionSession& session)
{
    session.AddDocumentNode(MotionTemplateDocumentNodeKind::Layer, session.NextLayerName(), {}, {});
    session.MarkDocumentChanged(OkMotionResult(), {});
}

// Returns the first node of that name as a reference into the document passed in. If there is
// none, the test is marked as failed and an empty static record is returned, so the caller can go
// on without a dangling reference.
const MotionTemplateDocumentNodeRecord& NodeNamed(const MotionTemplateDocumentSnapshot& document,
                                                  const std::wstring& name)
{
    for (const MotionTemplateDocumentNodeRecord& node : document.Nodes)
    {
        if (node.Name == name)
            return node;
    }
    // Each wide character is narrowed by itself, which is enough for the plain ASCII names used
    // here.
    ADD_FAILURE() << "no node named " << std::string(name.begin(), name.end());
    static const MotionTemplateDocumentNodeRecord none;
    return none;
}

// Node and kind are matched together, because one node can carry several effects, as the subtitle
// text does with Stroke and Shadow, and several nodes can carry the same kind. Lifetime and
// fallback are as in NodeNamed.
const MotionTemplateDocumentEffectRecord& EffectOf(const MotionTemplateDocumentSnapshot& document,
                                                   const std::wstring& nodeId, const std::wstring& kind)
{
    for (const MotionTemplateDocumentEffectRecord& effect : document.Effects)
    {
        if (effect.NodeId == nodeId && effect.Kind == kind)
            return effect;
    }
    ADD_FAILURE() << "no effect of that kind";
    static const MotionTemplateDocumentEffectRecord none;
    return none;
}

// A missing property reads as (none), which no expected value equals, so its absence shows in the
// failure output.
std::wstring EffectText(const MotionTemplateDocumentEffectRecord& effect, MotionTemplateEffectPropertyKey key)
{
    return EffectTextOr(effect.Properties, key, L"(none)");
}

// A missing property gives -1, which cannot be mistaken for any size or position expected here.
double NumberProperty(const MotionTemplateDocumentNodeRecord& node, MotionTemplateElementPropertyKey key)
{
    for (const MotionTemplateElementPropertyRecord& property : node.Properties)
    {
        if (property.Key == key)
            return property.Number;
    }
    return -1.0;
}

// EXPECT_DOUBLE_EQ allows a difference of four units in the last place, so scaled layouts have to
// land on the given numbers.
void ExpectBox(const MotionTemplateDocumentNodeRecord& node, double x, double y, double width, double height)
{
    EXPECT_DOUBLE_EQ(node.X, x);
    EXPECT_DOUBLE_EQ(node.Y, y);
    EXPECT_DOUBLE_EQ(node.Width, width);
    EXPECT_DOUBLE_EQ(node.Height, height);
}

using MotionSessionDesignerDocuments = MotionSessionTest;

TEST_F(MotionSessionDesignerDocuments, KeysAreTrimmedAndSlashedButKeepTheirCase)
{
    // Blanks, tabs and line ends around the key are dropped and backslashes become slashes, so it
    // is held as scenes/lower third. Inner spacing still counts: a doubled space makes another
    // key.
    ASSERT_FALSE(Session().ActivateDesignerDocument(L" \tscenes\\lower third\r\n", L"", L"", 0, 0).Failed());
    const struct
    {
        const wchar_t* key;
        bool active;
    } cases[] = {
        {L"scenes/lower third", true},
        {L"  scenes\\lower third ", true},
        {L"Scenes/Lower Third", false},
        {L"scenes/lower  third", false},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(Session().IsDesignerDocumentActive(testCase.key), testCase.active) << testCase.key;
    EXPECT_EQ(Session().NormalizeDesignerDocumentKey(L" a\\b\\c "), L"a/b/c");
}

TEST_F(MotionSessionDesignerDocuments, ABlankKeyIsActiveOnlyBeforeTheFirstActivation)
{
    EXPECT_TRUE(Session().IsDesignerDocumentActive(L""));
    EXPECT_TRUE(Session().IsDesignerDocumentActive(L" \t\r\n"));
    // Activating is stricter than asking: a key that trims to nothing is refused, although the
    // same kind of key was just reported as active.
    const MotionResult refused = Session().ActivateDesignerDocument(L"  ", L"", L"", 0, 0);
    EXPECT_EQ(refused.MessageKey, L"native.e8a1ee6585c26009");
    EXPECT_EQ(refused.Code, MotionErrorCode::InvalidArgument);
    ASSERT_FALSE(Session().ActivateDesignerDocument(L"a", L"", L"", 0, 0).Failed());
    EXPECT_FALSE(Session().IsDesignerDocumentActive(L""));
}

TEST_F(MotionSessionDesignerDocuments, SwitchingBackRestoresTheDocumentSelectionAndStacks)
{
    ASSERT_FALSE(Session().ActivateDesignerDocument(L"A", L"", L"Alpha", 0, 0).Failed());
    EditWithLayer(Session());
    EditWithLayer(Session());
    // Two edits and one undo put a step on each stack, so the round trip cannot lose either of
    // them unnoticed.
    ASSERT_FALSE(Session().UndoDocumentEdit().Failed());
    const MotionTemplateDocumentSnapshot alpha = Session().DocumentSnapshot();
    const MotionSessionDiagnostics alphaHistory = Session().DiagnosticsSnapshot();
    ASSERT_EQ(alphaHistory.UndoDepth, 1u);
    ASSERT_EQ(alphaHistory.RedoDepth, 1u);

    ASSERT_FALSE(Session().ActivateDesignerDocument(L"B", L"", L"", 640, 360).Failed());
    MotionTemplateDocumentSnapshot beta = Session().DocumentSnapshot();
    EXPECT_EQ(beta.Title, L"Untitled Motion Template");
    EXPECT_EQ(beta.Width, 640u);
    // B must start without A's steps, or an undo here would apply one document's change to
    // another.
    EXPECT_EQ(Session().DiagnosticsSnapshot().UndoDepth, 0u);
    EditWithLayer(Session());
    beta = Session().DocumentSnapshot();
    // A new document's delta tells the host to read it whole.
    EXPECT_TRUE(Session().DocumentDelta().DocumentChanged);

    // The key is known, so the stored document comes back, down to its id and revision, instead of
    // a new one being built.
    ASSERT_FALSE(Session().ActivateDesignerDocument(L"A", L"", L"", 0, 0).Failed());
    const MotionTemplateDocumentSnapshot restored = Session().DocumentSnapshot();
    EXPECT_EQ(restored.DocumentId, alpha.DocumentId);
    EXPECT_EQ(restored.Nodes, alpha.Nodes);
    EXPECT_EQ(restored.SelectedNodeId, alpha.SelectedNodeId);
    EXPECT_EQ(restored.SelectedNodeIds, alpha.SelectedNodeIds);
    EXPECT_EQ(restored.Revision, alpha.Revision);
    const MotionSessionDiagnostics restoredHistory = Session().DiagnosticsSnapshot();
    EXPECT_EQ(restoredHistory.UndoDepth, 1u);
    EXPECT_EQ(restoredHistory.RedoDepth, 1u);
    // Comparing the retained bytes checks that the memory accounting moves together with the
    // stacks.
    EXPECT_EQ(restoredHistory.UndoRetainedBytes, alphaHistory.UndoRetainedBytes);
    EXPECT_TRUE(Session().DocumentDelta().DocumentChanged);
    // The redo step has to work and not merely be counted: the undone layer returns, which makes
    // one node more than alpha had.
    ASSERT_FALSE(Session().RedoDocumentEdit().Failed());
    EXPECT_EQ(Session().DocumentSnapshot().Nodes.size(), alpha.Nodes.size() + 1);

    ASSERT_FALSE(Session().ActivateDesignerDocument(L"B", L"", L"", 0, 0).Failed());
    EXPECT_EQ(Session().DocumentSnapshot().Nodes, beta.Nodes);
}

TEST_F(MotionSessionDesignerDocuments, ReactivatingTheActiveKeyChangesNoHistoryOrDelta)
{
    ASSERT_FALSE(Session().ActivateDesignerDocument(L"A", L"", L"", 0, 0).Failed());
    EditWithLayer(Session());
    MotionTemplateDocumentCommand command;
    command.Kind = 3;
    // The capture leaves a delta with CanvasChanged set and DocumentChanged clear. Activating the
    // same key must keep it, whereas a real switch sets DocumentChanged, as the test above shows.
    Session().CaptureDocumentDeltaForCommand(command);
    // The key trims to A, which is already active, so the word subtitle does not turn the existing
    // document into a subtitle template.
    ASSERT_FALSE(Session().ActivateDesignerDocument(L" A ", L"subtitle", L"", 0, 0).Failed());
    EXPECT_EQ(Session().DiagnosticsSnapshot().UndoDepth, 1u);
    const MotionTemplateDocumentDelta delta = Session().DocumentDelta();
    EXPECT_TRUE(delta.CanvasChanged);
    EXPECT_FALSE(delta.DocumentChanged);
    EXPECT_NE(Session().DocumentSnapshot().SourceTemplateId, kSubtitleTemplateDocumentSourceTemplateId);
}

TEST_F(MotionSessionDesignerDocuments, TheKindWordChoosesTheNewDocument)
{
    // The word widgettemplate is accepted in any case and with a blank after it, but widget alone
    // gives a plain document. The word subtitle is also found inside a longer text. Titles differ
    // too: a plain document keeps a title of two blanks, while the subtitle template trims it and
    // falls back to its default.
    const struct
    {
        const wchar_t* kind;
        const wchar_t* title;
        bool widget;
        bool subtitle;
        const wchar_t* expectedTitle;
    } cases[] = {
        {L"widgettemplate", L"", true, false, L"Untitled Motion Template"},
        {L"WIDGETTEMPLATE ", L"W", true, false, L"W"},
        {L"widget", L"", false, false, L"Untitled Motion Template"},
        {L"", L"  ", false, false, L"  "},
        {L"  Live SubTitle doc ", L"", false, true, L"Untitled Subtitle Template"},
        {L"subtitle", L"  ", false, true, L"Untitled Subtitle Template"},
        {L"subtitle", L" Captions ", false, true, L"Captions"},
    };
    // The counter gives each case a key of its own; a repeated key would return to its stored
    // document instead of building one from the kind.
    int index = 0;
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.kind);
        ASSERT_FALSE(
            Session()
                .ActivateDesignerDocument(L"key " + std::to_wstring(index++), testCase.kind, testCase.title, 0, 0)
                .Failed());
        const MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
        EXPECT_EQ(document.WidgetTemplate, testCase.widget);
        EXPECT_EQ(MotionDocumentIsSubtitleTemplate(document), testCase.subtitle);
        EXPECT_EQ(document.Title, testCase.expectedTitle);
        // The sides were passed as 0, which stands for the default canvas of 1920 by 1080.
        EXPECT_EQ(document.Width, 1920u);
        EXPECT_EQ(document.Height, 1080u);
        EXPECT_FALSE(document.HasUnsavedChanges);
        // The widget flag is committed: undoing a later edit keeps it.
        EditWithLayer(Session());
        ASSERT_FALSE(Session().UndoDocumentEdit().Failed());
        EXPECT_EQ(Session().DocumentSnapshot().WidgetTemplate, testCase.widget);
    }
}

TEST_F(MotionSessionDesignerDocuments, CanvasSidesAbove8192AreRefused)
{
    // One side above the limit is enough for a refusal, so width and height are each exceeded
    // alone, while 8192 itself still passes.
    const struct
    {
        std::uint32_t width, height;
        bool refused;
    } cases[] = {{8192, 8192, false}, {8193, 100, true}, {100, 8193, true}, {0, 0, false}};
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.width);
        const MotionResult result = Session().ResetDocument(L"Doc", testCase.width, testCase.height, {}, {});
        EXPECT_EQ(result.Failed(), testCase.refused);
        if (testCase.refused)
        {
            // The message has to equal the catalog's English text for the key, so the two cannot
            // drift apart.
            EXPECT_EQ(result.MessageKey, L"motion.canvas.sizeOutOfRange.context2");
            EXPECT_EQ(result.Message,
                      Orvex::Native::Core::Localization::Text(L"en-US", L"motion.canvas.sizeOutOfRange.context2"));
        }
    }
}

TEST_F(MotionSessionDesignerDocuments, ARefusedActivationLeavesTheActiveDocumentAsItWas)
{
    ASSERT_FALSE(Session().ActivateDesignerDocument(L"A", L"", L"Alpha", 0, 0).Failed());
    EditWithLayer(Session());
    const MotionTemplateDocumentSnapshot alpha = Session().DocumentSnapshot();

    // A plain and a subtitle document are both tried, since each has its own way of being built.
    // The size has to be refused before A is put aside, or the session would be left between two
    // keys.
    for (const wchar_t* kind : {L"", L"subtitle"})
    {
        const MotionResult refused = Session().ActivateDesignerDocument(L"B", kind, L"", 8193, 100);
        EXPECT_EQ(refused.MessageKey, L"motion.canvas.sizeOutOfRange.context2");
        EXPECT_TRUE(Session().IsDesignerDocumentActive(L"A"));
        EXPECT_FALSE(Session().IsDesignerDocumentActive(L"B"));
    }
    // A later edit lands under A and survives a round trip through another key.
    EditWithLayer(Session());
    const MotionTemplateDocumentSnapshot edited = Session().DocumentSnapshot();
    EXPECT_EQ(edited.DocumentId, alpha.DocumentId);
    EXPECT_EQ(edited.Nodes.size(), alpha.Nodes.size() + 1);
    // B can be created after its refusals, and the width of 100 shows that nothing was stored
    // under it from the refused attempts, which asked for 8193.
    ASSERT_FALSE(Session().ActivateDesignerDocument(L"B", L"", L"", 100, 100).Failed());
    EXPECT_EQ(Session().DocumentSnapshot().Width, 100u);
    ASSERT_FALSE(Session().ActivateDesignerDocument(L"A", L"", L"", 0, 0).Failed());
    EXPECT_EQ(Session().DocumentSnapshot().Nodes, edited.Nodes);
}

TEST_F(MotionSessionDesignerDocuments, AFailedIdentityLeavesAnEmptyDocumentWithItsStatus)
{
    // The edit first gives the session something to lose, so the empty state checked below is a
    // result and not the starting point.
    EditWithLayer(Session());
    FailIdentities(true);
    // Unlike an oversized canvas, a failed identity does not leave the former document in place:
    // the session ends up without id, nodes or undo steps.
    const MotionResult failed = Session().ActivateDesignerDocument(L"A", L"", L"", 0, 0);
    EXPECT_EQ(failed.Code, MotionErrorCode::Unavailable);
    EXPECT_EQ(failed.MessageKey, L"native.3a529a7ad355c398");
    const MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    EXPECT_TRUE(document.DocumentId.empty());
    EXPECT_TRUE(document.Nodes.empty());
    EXPECT_EQ(Session().DiagnosticsSnapshot().UndoDepth, 0u);
    FailIdentities(false);
    // Once identities are available again, the same session can build a document, so the failure
    // does not last.
    EXPECT_EQ(Session().ResetSubtitleTemplateDocument(L"", 0, 0).Failed(), false);
}

using MotionSessionSubtitleTemplate = MotionSessionTest;

TEST_F(MotionSessionSubtitleTemplate, TheDefaultCanvasGivesTheReferenceLayout)
{
    // Side 0 passes 0 by 0 and side 1 passes 1920 by 1080; both have to give the same layout. The
    // second pass also resets a document that already is a subtitle template.
    for (std::uint32_t side : {0u, 1u})
    {
        SCOPED_TRACE(side);
        ASSERT_FALSE(Session().ResetSubtitleTemplateDocument(L" Captions ", side * 1920, side * 1080).Failed());
        const MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
        EXPECT_EQ(document.Title, L"Captions");
        EXPECT_TRUE(MotionDocumentIsSubtitleTemplate(document));
        ASSERT_EQ(document.Nodes.size(), 4u);
        const auto& layer = NodeNamed(document, L"Subtitle Layer");
        const auto& background = NodeNamed(document, L"Subtitle Background");
        const auto& text = NodeNamed(document, L"Subtitle");
        const auto& highlight = NodeNamed(document, L"Highlight");
        ExpectBox(layer, 0, 0, 1920, 1080);
        // The box is the text box grown by the fit padding of 32 and 20: 260 - 32 = 228, 812 - 20
        // = 792, 1400 + 64 = 1464 and 170 + 40 = 210.
        ExpectBox(background, 228, 792, 1464, 210);
        ExpectBox(text, 260, 812, 1400, 170);
        ExpectBox(highlight, 260, 812, 1400, 170);
        EXPECT_EQ(text.ElementKind, L"Subtitle Base");
        EXPECT_EQ(highlight.ElementKind, L"Empty");
        EXPECT_EQ(background.ZIndex, 0u);
        EXPECT_EQ(text.ZIndex, 1u);
        EXPECT_EQ(highlight.ZIndex, 2u);
        EXPECT_DOUBLE_EQ(NumberProperty(text, MotionTemplateElementPropertyKey::Size), 72.0);
        // The position is held twice, in the record and as an element property, and both have to
        // say 260.
        EXPECT_DOUBLE_EQ(NumberProperty(text, MotionTemplateElementPropertyKey::X), 260.0);
        using Key = MotionTemplateEffectPropertyKey;
        EXPECT_EQ(EffectText(EffectOf(document, text.Id, L"Stroke"), Key::StrokeThicknessLeft), L"5");
        EXPECT_EQ(EffectText(EffectOf(document, background.Id, L"Stroke"), Key::StrokeThicknessLeft), L"2");
        EXPECT_EQ(EffectText(EffectOf(document, background.Id, L"Stroke"), Key::Color), L"#FF111827");
        const auto& shadow = EffectOf(document, text.Id, L"Shadow");
        EXPECT_EQ(EffectText(shadow, Key::ShadowDistance), L"4");
        EXPECT_EQ(EffectText(shadow, Key::ShadowBlur), L"16");
        const auto& bounding = EffectOf(document, highlight.Id, L"Bounding");
        for (Key key :
             {Key::BoundingPaddingLeft, Key::BoundingPaddingTop, Key::BoundingPaddingRight, Key::BoundingPaddingBottom})
            EXPECT_EQ(EffectText(bounding, key), L"10");
        const auto& fit = EffectOf(document, background.Id, L"FitToText");
        EXPECT_EQ(fit.Name, L"Fit To Text");
        // The fit refers to the text by node id, so both nodes are looked up in the same snapshot.
        EXPECT_EQ(EffectText(fit, Key::FitTarget), text.Id);
        EXPECT_EQ(EffectText(fit, Key::FitPaddingLeft), L"32");
        EXPECT_EQ(EffectText(fit, Key::FitPaddingTop), L"20");
        ASSERT_EQ(document.DataFields.size(), 1u);
        EXPECT_EQ(document.DataFields[0].Key, L"SubtitleText");
        EXPECT_TRUE(document.DataFields[0].Exposed);
        EXPECT_EQ(text.DataFieldId, document.DataFields[0].Id);
        EXPECT_EQ(document.SelectedNodeId, text.Id);
        EXPECT_EQ(document.SelectedNodeIds, std::vector<std::wstring>{text.Id});
        // The finished template counts as revision 1, with nothing unsaved and nothing to undo;
        // the nodes and effects made on the way must not appear as edits.
        EXPECT_EQ(document.Revision, 1u);
        EXPECT_FALSE(document.HasUnsavedChanges);
        EXPECT_EQ(Session().DiagnosticsSnapshot().UndoDepth, 0u);
    }
}

TEST_F(MotionSessionSubtitleTemplate, TheLayoutScalesWithTheCanvas)
{
    ASSERT_FALSE(Session().ResetSubtitleTemplateDocument(L"", 3840, 2160).Failed());
    MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    EXPECT_EQ(document.Title, L"Untitled Subtitle Template");
    const auto& text = NodeNamed(document, L"Subtitle");
    // Twice the reference canvas doubles each number: 260 becomes 520, 812 becomes 1624, the text
    // size goes from 72 to 144 and the stroke from 5 to 10.
    ExpectBox(text, 520, 1624, 2800, 340);
    EXPECT_DOUBLE_EQ(NumberProperty(text, MotionTemplateElementPropertyKey::Size), 144.0);
    EXPECT_EQ(EffectText(EffectOf(document, text.Id, L"Stroke"), MotionTemplateEffectPropertyKey::StrokeThicknessLeft),
              L"10");

    // Plain scaling would shrink the size to 72 * 50 / 1080, about 3.3, so the 18 expected below
    // is a lower limit. The background's stroke likewise stays at 1, where 2 would shrink to about
    // 0.1.
    ASSERT_FALSE(Session().ResetSubtitleTemplateDocument(L"", 100, 50).Failed());
    // Overwriting the snapshot ends the use of the text reference taken from it above, so the
    // nodes are looked up again.
    document = Session().DocumentSnapshot();
    const auto& small = NodeNamed(document, L"Subtitle");
    EXPECT_DOUBLE_EQ(NumberProperty(small, MotionTemplateElementPropertyKey::Size), 18.0);
    const auto& background = NodeNamed(document, L"Subtitle Background");
    EXPECT_GE(background.Width, 1.0);
    EXPECT_LE(background.X + background.Width, 100.0);
    EXPECT_LE(background.Y + background.Height, 50.0);
    EXPECT_EQ(
        EffectText(EffectOf(document, background.Id, L"Stroke"), MotionTemplateEffectPropertyKey::StrokeThicknessLeft),
        L"1");
}

TEST_F(MotionSessionSubtitleTemplate, EachResetTakesANewDataFieldNumber)
{
    ASSERT_FALSE(Session().ResetSubtitleTemplateDocument(L"", 0, 0).Failed());
    const std::wstring first = Session().DocumentSnapshot().DataFields.at(0).Id;
    ASSERT_FALSE(Session().ResetSubtitleTemplateDocument(L"", 0, 0).Failed());
    const MotionTemplateDocumentSnapshot second = Session().DocumentSnapshot();
    // The numbering goes on across resets, so an id kept from the first document does not match
    // the field of the second, although both have the same key.
    EXPECT_NE(second.DataFields.at(0).Id, first);
    EXPECT_EQ(second.DataFields.at(0).Key, L"SubtitleText");
    // With 0 as the position, rfind can match only at the start, which makes this a prefix test.
    EXPECT_EQ(first.rfind(L"motion-data-field-", 0), 0u);
}

TEST_F(MotionSessionSubtitleTemplate, ACanvasAbove8192IsRefusedBeforeAnythingChanges)
{
    const MotionTemplateDocumentSnapshot before = Session().DocumentSnapshot();
    // The first size exceeds the limit by its width alone and the second by its height alone.
    for (const auto& size : {std::pair{20000u, 1080u}, std::pair{1920u, 8193u}})
    {
        const MotionResult refused = Session().ResetSubtitleTemplateDocument(L"", size.first, size.second);
        EXPECT_EQ(refused.MessageKey, L"motion.canvas.sizeOutOfRange.context2");
        EXPECT_EQ(Session().DocumentSnapshot().DocumentId, before.DocumentId);
        EXPECT_EQ(Session().DocumentSnapshot().Nodes, before.Nodes);
    }
    ASSERT_FALSE(Session().ResetSubtitleTemplateDocument(L"", 8192, 8192).Failed());
}

using MotionSessionNodes = MotionSessionTest;

TEST_F(MotionSessionNodes, ShapesTakeNumberedNamesAndThePaletteInTurn)
{
    ASSERT_FALSE(Session().ResetDocument(L"Doc", 0, 0, {}, {}).Failed());
    // Each row holds the name and fill expected for one more rectangle. The number starts with the
    // second shape, and the colour moves on with each.
    const wchar_t* expected[][2] = {
        {L"Rectangle", L"#FFE11D48"}, {L"Rectangle 1", L"#FF22C55E"}, {L"Rectangle 2", L"#FFF97316"}};
    const std::wstring layerId = Session().DocumentSnapshot().Nodes.at(0).Id;
    for (const auto& names : expected)
    {
        // The kind is passed in lower case and is stored as Rectangle.
        const MotionTemplateDocumentNodeRecord& node =
            Session().AddDocumentNode(MotionTemplateDocumentNodeKind::Element,
                                      Session().NextDocumentNodeName(L"Rectangle"), layerId, L"rectangle");
        EXPECT_EQ(node.Name, names[0]);
        EXPECT_EQ(node.ElementKind, L"Rectangle");
        std::wstring fill;
        for (const auto& property : node.Properties)
        {
            if (property.Key == MotionTemplateElementPropertyKey::Fill)
                fill = property.Text;
        }
        EXPECT_EQ(fill, names[1]);
    }
    const MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    const auto& first = NodeNamed(document, L"Rectangle");
    // The default rectangle takes a third of the canvas width and a quarter of its height and is
    // centred: (1920 - 640) / 2 = 640 and (1080 - 270) / 2 = 405.
    ExpectBox(first, 640, 405, 640, 270);
    EXPECT_EQ(first.ZIndex, 0u);
    EXPECT_EQ(NodeNamed(document, L"Rectangle 2").ZIndex, 2u);
    // Each added node becomes the selected one, so the last rectangle holds the selection.
    EXPECT_EQ(document.SelectedNodeId, NodeNamed(document, L"Rectangle 2").Id);
    const auto& fill = EffectOf(document, first.Id, L"Fill");
    EXPECT_EQ(fill.Name, L"Fill");
    EXPECT_EQ(fill.Order, 0u);

    const MotionTemplateDocumentNodeRecord& qr =
        Session().AddDocumentNode(MotionTemplateDocumentNodeKind::Element, L"", layerId, L"QR Code");
    // A QR code is made square, 270 on both sides, and centred: (1920 - 270) / 2 = 825.
    ExpectBox(qr, 825, 405, 270, 270);
    EXPECT_EQ(qr.Name, L"QR Code");
    // The reference lasts only until the next node is added.
    const std::wstring qrId = qr.Id;
    const MotionTemplateDocumentNodeRecord& image =
        Session().AddDocumentNode(MotionTemplateDocumentNodeKind::Element, L"", layerId, L"Image");
    EXPECT_EQ(EffectOf(Session().DocumentSnapshot(), image.Id, L"ImageFill").Name, L"Image Fill");
    const MotionTemplateDocumentSnapshot withQr = Session().DocumentSnapshot();
    // A rectangle starts with a Fill and an image with an ImageFill, but a QR code starts with no
    // effect, so the whole list is counted.
    std::size_t qrEffects = 0;
    for (const auto& effect : withQr.Effects)
        qrEffects += effect.NodeId == qrId ? 1 : 0;
    EXPECT_EQ(qrEffects, 0u);
}

TEST_F(MotionSessionNodes, LayerNamesSkipTakenNumbersAndBlankNamesFallBack)
{
    // Letting the reset fail is the way to a document without nodes, since a successful one
    // already has a layer. The failure is expected, so its result is dropped.
    FailIdentities(true);
    static_cast<void>(Session().ResetDocument(L"Doc", 0, 0, {}, {}));
    FailIdentities(false);
    ASSERT_TRUE(Session().DocumentSnapshot().Nodes.empty());
    // An empty document gets Layer 1 first.
    EXPECT_EQ(Session().EnsureDefaultLayer().Name, L"Layer 1");
    Session().AddDocumentNode(MotionTemplateDocumentNodeKind::Layer, L"Layer 3", {}, {});
    // With Layer 1 and Layer 3 present, the gap at 2 is not filled.
    EXPECT_EQ(Session().NextLayerName(), L"Layer 4");
    EXPECT_EQ(Session().AddDocumentNode(MotionTemplateDocumentNodeKind::Layer, L" \t", {}, {}).Name, L"Layer");
    EXPECT_EQ(Session().AddDocumentNode(MotionTemplateDocumentNodeKind::Group, L"", {}, {}).Name, L"Group");
    // This search does use the gap: Layer and Layer 1 are taken regardless of case, so the trimmed
    // name moves on to layer 2, in the lower case it was asked for.
    EXPECT_EQ(Session().NextDocumentNodeName(L"  layer "), L"layer 2");
    EXPECT_EQ(Session().NextDocumentNodeName(L""), L"Element");
}

TEST_F(MotionSessionNodes, SelectionKeepsExistingIdsOnceWithThePrimaryFirst)
{
    const std::wstring layerId = Session().DocumentSnapshot().Nodes.at(0).Id;
    const std::wstring a =
        Session().AddDocumentNode(MotionTemplateDocumentNodeKind::Element, L"a", layerId, L"Text").Id;
    const std::wstring b =
        Session().AddDocumentNode(MotionTemplateDocumentNodeKind::Element, L"b", layerId, L"Text").Id;
    // With no primary given, the first listed id that exists takes that role, here b once trimmed.
    // The unknown id and the repeated b are dropped.
    EXPECT_TRUE(Session().SetDocumentSelection(L"", {L" " + b + L"\t", L"missing", a, b}));
    MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    EXPECT_EQ(document.SelectedNodeId, b);
    EXPECT_EQ(document.SelectedNodeIds, (std::vector<std::wstring>{b, a}));
    // The primary is placed before the list, giving b and a again, so the call reports no change.
    EXPECT_FALSE(Session().SetDocumentSelection(b, {a}));
    // An unknown primary with an empty list clears the selection, which counts as a change because
    // two nodes were selected.
    EXPECT_TRUE(Session().SetDocumentSelection(L"missing", {}));
    EXPECT_TRUE(Session().DocumentSnapshot().SelectedNodeId.empty());
    // The parser splits at line ends, trims each entry, skips empty ones and keeps the first of
    // any repeats.
    EXPECT_EQ(ParseMotionDocumentNodeIdList(L" a\n\nb\r\na\n c "), (std::vector<std::wstring>{L"a", L"b", L"c"}));
}

TEST_F(MotionSessionNodes, SiblingOrderIsRenumberedStably)
{
    const std::wstring layerId = Session().DocumentSnapshot().Nodes.at(0).Id;
    std::vector<std::wstring> ids;
    // The ids are collected in order of creation, so the position in this list is also the ZIndex
    // expected after renumbering.
    for (int index = 0; index < 3; ++index)
        ids.push_back(Session().AddDocumentNode(MotionTemplateDocumentNodeKind::Group, L"", layerId, {}).Id);
    // Equal keys keep list order.
    Session().NormalizeSiblingOrder(layerId);
    const MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    for (std::size_t index = 0; index < ids.size(); ++index)
        EXPECT_EQ(FindDocumentNode(document, ids[index])->ZIndex, index);
    // Groups cascade 24 units per sibling.
    EXPECT_DOUBLE_EQ(FindDocumentNode(document, ids[1])->X - FindDocumentNode(document, ids[0])->X, 24.0);
}

// Needs no session, so it is a plain TEST. A key that the English catalog lacks would show as an
// exception from Text. Three of the keys are those reported by the refusals and the failed
// identity above.
TEST(MotionSessionCatalog, EveryMessageKeyResolvesInEnglish)
{
    for (const wchar_t* key :
         {L"native.17329e4e84b3e111", L"native.ce0d7ec15dbbe9d0", L"native.6d022be2393b7a18",
          L"native.e8a1ee6585c26009", L"native.3a529a7ad355c398", L"motion.canvas.sizeOutOfRange.context2"})
        EXPECT_NO_THROW(static_cast<void>(Orvex::Native::Core::Localization::Text(L"en-US", key))) << key;
}

} // namespace
