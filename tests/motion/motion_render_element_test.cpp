/*
 * Checks how one document node, its properties and its effects become the element that the
 * designer draws. Each test fills a Build with nodes, settings and a moment in time, and Run takes
 * them through the same three steps: index the document, resolve the node's transform, build the
 * element. Run starts afresh on every call, so a test can change the document or settings and run
 * again to see the difference. The first group of tests covers properties, texts, timers and
 * element kinds, the second the effects, where list order and limits matter. Most expected values
 * show what happens to missing, padded, unknown or oversized input.
 */
#include "foundation/format/TextFormatting.h"
#include "runtime/motion/MotionQrCode.h"
#include "runtime/motion/render/MotionDesignerElementBuilder.h"
#include "runtime/motion/render/MotionNodeRuntimeTransforms.h"
#include "runtime/motion/render/MotionRenderVocabulary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

namespace M = Orvex::Native::Motion;
using namespace Orvex::Native::Motion::Sources;
using EK = M::MotionTemplateElementPropertyKey;
using FK = M::MotionTemplateEffectPropertyKey;
using NK = M::MotionTemplateDocumentNodeKind;

M::MotionTemplateElementPropertyRecord TextProperty(EK key, std::wstring text)
{
    M::MotionTemplateElementPropertyRecord record;
    record.Key = key;
    record.Text = std::move(text);
    return record;
}

// The defaults of 100 by 90 matter to the tests: the height of 90 is what yields the default font
// size of 30.
M::MotionTemplateDocumentNodeRecord Element(std::wstring id, std::wstring kind, double width = 100, double height = 90)
{
    M::MotionTemplateDocumentNodeRecord node;
    node.Id = id;
    // Gives the node a name that differs from its id, so a test can tell when a text fell back to
    // the name.
    node.Name = L"Name of " + id;
    node.Kind = NK::Element;
    node.ElementKind = std::move(kind);
    node.Width = width;
    node.Height = height;
    return node;
}

// Leaves NodeId unset. Build::Add fills it in, and Run passes over an effect whose NodeId does not
// match the node.
M::MotionTemplateDocumentEffectRecord Effect(std::wstring kind,
                                             std::vector<M::MotionTemplateEffectPropertyRecord> properties = {})
{
    M::MotionTemplateDocumentEffectRecord effect;
    effect.Kind = std::move(kind);
    effect.Properties = std::move(properties);
    return effect;
}

// Builds the document's first node with the given effects (in that order) at the moment.
struct Build
{
    M::MotionTemplateDocumentSnapshot document;
    MotionTemplateSettings settings;
    MotionGraphicsRuntimeContext context;
    bool designer = false;

    // Builds the element for the node at nodeIndex, which must exist in the document. Nothing is
    // kept between calls, so edits made to the public fields take effect on the next call.
    M::MotionDesignerRenderElement Run(std::size_t nodeIndex = 0)
    {
        const MotionDocumentRenderIndex index(document);
        const M::MotionTemplateDocumentNodeRecord& node = document.Nodes[nodeIndex];
        MotionEffectList effects;
        // Collects the node's effects in document order, which the builder depends on for effects
        // that cover or replace earlier ones. The list holds pointers into document.Effects, so
        // that vector must not change before the element is built.
        for (const M::MotionTemplateDocumentEffectRecord& effect : document.Effects)
        {
            if (effect.NodeId == node.Id)
            {
                effects.push_back(&effect);
            }
        }
        // The transform is resolved first because the element builder takes it as input; both
        // steps get the same index, settings and context and so agree on the moment.
        const MotionNodeRuntimeTransform transform =
            ResolveNodeRuntimeTransform({index, settings, context, nullptr}, node);
        return BuildDesignerRenderElement({index, settings, context, nullptr, designer}, node, transform, 1.0, effects);
    }

    // Ties the effect to the document's first node, so a node must have been added before. The
    // returned reference points into the vector and can dangle after the next Add.
    M::MotionTemplateDocumentEffectRecord& Add(M::MotionTemplateDocumentEffectRecord effect)
    {
        effect.NodeId = document.Nodes.front().Id;
        document.Effects.push_back(std::move(effect));
        return document.Effects.back();
    }
};

// Starts a Build whose document holds just this node, at index 0, where Run and Add look by
// default.
Build With(M::MotionTemplateDocumentNodeRecord node)
{
    Build build;
    build.document.Nodes.push_back(std::move(node));
    return build;
}

TEST(MotionRenderElementBuilder, FillColoursReadTheNodesPropertyOrTheKindsDefault)
{
    Build build = With(Element(L"r", L"Rectangle"));
    build.document.Nodes[0].Properties = {TextProperty(EK::Fill, L"#80FF0000")};
    M::MotionDesignerRenderElement e = build.Run();
    EXPECT_DOUBLE_EQ(e.FillColor.Red, 1.0);
    // The colour text is read as alpha, red, green, blue: 0x80 is 128, hence 128 / 255, and FF
    // gives a full red.
    EXPECT_DOUBLE_EQ(e.FillColor.Alpha, 128.0 / 255.0);
    EXPECT_DOUBLE_EQ(e.FillColor.Green + e.FillColor.Blue, 0.0);
    // The default fill of a shape is #FF2563EB.
    for (const wchar_t* text : {L"#F00", L"#12G456", L""})
    {
        // Three digits, a letter that is not hexadecimal and no text at all are each refused as a
        // whole, so the default shows and no partly read colour does.
        build.document.Nodes[0].Properties = {TextProperty(EK::Fill, text)};
        e = build.Run();
        // The length of the text is printed on failure to tell the three cases apart.
        EXPECT_DOUBLE_EQ(e.FillColor.Red, 0x25 / 255.0) << std::wstring(text).size();
        EXPECT_DOUBLE_EQ(e.FillColor.Blue, 0xEB / 255.0);
    }
}

TEST(MotionRenderElementBuilder, FontSizesFollowTheHeightAndAreHeld)
{
    Build build = With(Element(L"t", L"Text", 100, 90));
    // Without a size property the font takes a third of the node's height: 90 / 3 = 30.
    EXPECT_DOUBLE_EQ(build.Run().FontSize, 30.0);
    struct Case
    {
        const wchar_t* size;
        double fontSize;
    };
    // Sizes are held between 1 and 500, so 0.5 becomes 1 and 900 becomes 500. A unit after the
    // number is passed over, so 24px reads as 24.
    for (const Case& c : {Case{L"0.5", 1.0}, Case{L"900", 500.0}, Case{L"24px", 24.0}})
    {
        build.document.Nodes[0].Properties = {TextProperty(EK::Size, c.size)};
        EXPECT_DOUBLE_EQ(build.Run().FontSize, c.fontSize) << c.fontSize;
    }
    // The weight is read without its padding and in any case, and a font name of blanks counts as
    // missing.
    build.document.Nodes[0].Properties = {TextProperty(EK::Weight, L" SemiBold "), TextProperty(EK::Font, L"  ")};
    const M::MotionDesignerRenderElement e = build.Run();
    EXPECT_EQ(e.FontWeight, 600);
    EXPECT_EQ(e.FontFamily, L"Segoe UI");
}

TEST(MotionRenderElementBuilder, FontWeightsAreReadFromTheirWords)
{
    struct Case
    {
        const wchar_t* text;
        std::int32_t weight;
    };
    // The words overlap, so the order of the checks matters: SemiBold contains Bold but must give
    // 600, and ExtraBold gives 800 while Bold Extra stays at 700. A text without a known word
    // gives 400.
    const Case cases[] = {{L"Heavy", 900},    {L"ExtraBold", 800}, {L"Bold Extra", 700},
                          {L"SemiBold", 600}, {L"Demi", 600},      {L" bold ", 700},
                          {L"Medium", 500},   {L"Light", 300},     {L"", 400}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(DesignerRenderFontWeight(c.text), c.weight) << std::wstring(c.text).size();
    }
}

TEST(MotionRenderElementBuilder, TimersCountFromTheirPropertiesAtTheElapsedTime)
{
    // Expected texts go through the same formatter as the element, so these cases test the number
    // of seconds and not the way it is written.
    const auto duration = [](double seconds)
    { return Orvex::Native::Core::Text::FormatDurationText(seconds, L"mm:ss", L"hh:mm:ss"); };
    struct Case
    {
        std::vector<M::MotionTemplateElementPropertyRecord> properties;
        double elapsed;
        std::wstring text;
    };
    // Count-down: 60 - 15 = 45; a start of 90 is held to the duration of 60 and gives 45 as well;
    // after 75 seconds the timer rests at 0. Count-up: 50 + 30 = 80 is held at the duration of 60,
    // but a duration of 0 sets no limit and leaves 80. The stopwatch takes its start of -5 as 0
    // and shows 7.
    const std::vector<Case> cases = {
        {{TextProperty(EK::TextType, L"Count-Down Timer"), TextProperty(EK::TimerDurationSeconds, L"60")},
         15,
         duration(45)},
        {{TextProperty(EK::TextType, L"countdown"), TextProperty(EK::TimerDurationSeconds, L"60"),
          TextProperty(EK::TimerStartSeconds, L"90")},
         15,
         duration(45)},
        {{TextProperty(EK::TextType, L"Count-Down Timer"), TextProperty(EK::TimerDurationSeconds, L"60")},
         75,
         duration(0)},
        {{TextProperty(EK::TextType, L"count up"), TextProperty(EK::TimerDurationSeconds, L"60"),
          TextProperty(EK::TimerStartSeconds, L"50")},
         30,
         duration(60)},
        {{TextProperty(EK::TextType, L"countup"), TextProperty(EK::TimerDurationSeconds, L"0"),
          TextProperty(EK::TimerStartSeconds, L"50")},
         30,
         duration(80)},
        {{TextProperty(EK::TextType, L"Stopwatch"), TextProperty(EK::TimerStartSeconds, L"-5")}, 7, duration(7)},
    };
    for (const Case& c : cases)
    {
        Build build = With(Element(L"t", L"Text"));
        build.document.Nodes[0].Properties = c.properties;
        build.context.elapsedSeconds = c.elapsed;
        EXPECT_EQ(build.Run().Text, c.text) << c.elapsed;
    }

    // Here the element kind alone makes the node a timer, without a text type. The count-down
    // starts from 300 seconds when no duration is set, so 300 - 10 = 290, written as 4:50.
    Build clock = With(Element(L"c", L"Countdown Timer"));
    clock.context.elapsedSeconds = 10;
    EXPECT_EQ(clock.Run().Text, Orvex::Native::Core::Text::FormatClockText(290));
    EXPECT_EQ(clock.Run().Text, L"4:50");
    Build legacy = With(Element(L"c", L"Count Up Timer Box"));
    // The count-up kind adds its start to the elapsed time: 60 + 5 = 65 seconds, shown as 1:05.
    legacy.document.Nodes[0].Properties = {TextProperty(EK::TimerStartSeconds, L"60")};
    legacy.context.elapsedSeconds = 5;
    EXPECT_EQ(legacy.Run().Text, L"1:05");
}

TEST(MotionRenderElementBuilder, BoundTextsComeFromTheSourceValuesOrTheFieldDefault)
{
    Build build = With(Element(L"t", L"Text"));
    M::MotionTemplateDocumentDataFieldRecord field;
    field.Id = L"f1";
    field.Key = L"score";
    field.DefaultValue = L"0";
    field.InlineImages = {{0, L"asset-icon"}};
    build.document.DataFields = {field};

    // A node bound to a key that no field has shows no text; it does not fall back to its name,
    // unlike the unbound node that follows.
    build.document.Nodes[0].Properties = {TextProperty(EK::DataField, L"nothing")};
    EXPECT_EQ(build.Run().Text, L"");
    build.document.Nodes[0].Properties = {};
    EXPECT_EQ(build.Run().Text, L"Name of t");

    // The key is matched without padding and in any case, so this finds the field score.
    build.document.Nodes[0].Properties = {TextProperty(EK::DataField, L" SCORE ")};
    EXPECT_EQ(build.Run().Text, L"0");
    // A source value goes before the field's default.
    build.settings.templateFieldValues = {{L"score", L"12"}};
    EXPECT_EQ(build.Run().Text, L"12");
    // A node that ignores data events shows the applied values when there are any.
    build.settings.appliedFieldValues = MotionTemplateTextPairs{{L"score", L"7"}};
    EXPECT_EQ(build.Run().Text, L"12");
    // Added to the existing binding, not put in its place, so the node is still bound to score and
    // only the choice between 12 and 7 changes.
    build.document.Nodes[0].Properties.push_back(TextProperty(EK::DataEventsDisabled, L"yes"));
    EXPECT_EQ(build.Run().Text, L"7");

    // Inline images are copied only while the text is the field's default.
    build.document.Nodes[0].Properties = {};
    // Binds through the node's field id instead of the property, which must lead to the same
    // field.
    build.document.Nodes[0].DataFieldId = L"f1";
    build.settings = {};
    M::MotionDesignerRenderElement e = build.Run();
    EXPECT_EQ(e.Text, L"0");
    EXPECT_EQ(e.InlineImages.size(), 1u);
    // The image positions count letters of the default text, so they have no meaning once 3 is
    // shown in its place.
    build.settings.templateFieldValues = {{L"score", L"3"}};
    EXPECT_TRUE(build.Run().InlineImages.empty());
}

TEST(MotionRenderElementBuilder, WidgetTextsShowTheirApplicationDataValue)
{
    Build build = With(Element(L"w", L"Text"));
    build.document.Nodes[0].Name = L"stats.statistics.likes";
    // In a widget the node's name itself can be the data key. Without a value and without the
    // fallback the text stays empty, so the key never shows on screen.
    build.settings.isWidget = true;
    EXPECT_EQ(build.Run().Text, L"");
    build.settings.applicationDataFallback = true;
    EXPECT_EQ(build.Run().Text, L"386");
    // A real value wins even while the fallback is switched on.
    build.settings.templateFieldValues = {{L"stats.statistics.likes", L"12"}};
    EXPECT_EQ(build.Run().Text, L"12");
    // A widget node without a data key keeps its own text.
    build.document.Nodes[0].Name = L"Likes";
    EXPECT_EQ(build.Run().Text, L"Likes");
}

TEST(MotionRenderElementBuilder, AutoUppercaseMovesLaterInlineImagesByTheAddedLetters)
{
    Build build = With(Element(L"t", L"Text"));
    M::MotionTemplateDocumentDataFieldRecord field;
    field.Id = L"f";
    // The sharp s is one letter that becomes two in capitals, so the text grows from four letters
    // to five.
    field.DefaultValue = L"\u00DFa b";
    field.InlineImages = {{0, L"first"}, {2, L"second"}, {4, L"end"}};
    build.document.DataFields = {field};
    build.document.Nodes[0].DataFieldId = L"f";
    build.document.Nodes[0].Properties = {TextProperty(EK::AutoUppercase, L"true")};
    const M::MotionDesignerRenderElement e = build.Run();
    EXPECT_EQ(e.Text, L"SSA B");
    ASSERT_EQ(e.InlineImages.size(), 3u);
    EXPECT_EQ(e.InlineImages[0].first, 0u);
    // The image at 2 had the sharp s before it and moves by the one added letter to 3. The image
    // at 0 has nothing before it and stays.
    EXPECT_EQ(e.InlineImages[1].first, 3u);
    EXPECT_EQ(e.InlineImages[2].first, 4u);
}

TEST(MotionRenderElementBuilder, LayerIdsNameTheNearestEnclosingLayer)
{
    Build build;
    M::MotionTemplateDocumentNodeRecord layer;
    layer.Id = L"layer";
    layer.Kind = NK::Layer;
    M::MotionTemplateDocumentNodeRecord group;
    group.Id = L"group";
    group.Kind = NK::Group;
    group.ParentId = L"layer";
    M::MotionTemplateDocumentNodeRecord inner = Element(L"inner", L"Rectangle");
    inner.ParentId = L"group";
    M::MotionTemplateDocumentNodeRecord top = Element(L"top", L"Rectangle");
    M::MotionTemplateDocumentNodeRecord dangling = Element(L"dangling", L"Rectangle");
    dangling.ParentId = L"gone";
    // The inner element comes before its group and layer, so the lookup cannot depend on parents
    // being listed first. Run is given positions in this list: 0 is inner, 3 is top and 4 is
    // dangling.
    build.document.Nodes = {inner, layer, group, top, dangling};
    // The walk passes over the group, which is a parent but not a layer.
    EXPECT_EQ(build.Run(0).LayerId, L"layer");
    EXPECT_EQ(build.Run(3).LayerId, L"");
    // When the parent does not exist, its id is still reported as the layer.
    EXPECT_EQ(build.Run(4).LayerId, L"gone");
}

TEST(MotionRenderElementBuilder, QrElementsEncodeTheirTextOrShowTheEncodersMessage)
{
    Build build = With(Element(L"q", L"QR Code"));
    build.document.Nodes[0].Properties = {TextProperty(EK::Text, L"https://example.org")};
    M::MotionDesignerRenderElement e = build.Run();
    EXPECT_EQ(e.Kind, M::MotionDesignerRenderElementKindQrCode);
    // The smallest QR symbol has 21 modules on a side, so anything less would mean that nothing
    // was encoded.
    EXPECT_GE(e.QrModuleCount, 21u);
    // The modules form a full square, one entry for each cell.
    EXPECT_EQ(e.QrModules.size(), std::size_t{e.QrModuleCount} * e.QrModuleCount);

    // At level H even the largest QR symbol holds fewer than 1300 bytes, so 3000 letters must be
    // refused.
    build.document.Nodes[0].Properties = {TextProperty(EK::Text, std::wstring(3000, L'x')),
                                          TextProperty(EK::QrErrorCorrectionLevel, L"H")};
    e = build.Run();
    EXPECT_EQ(e.QrModuleCount, 0u);
    EXPECT_TRUE(e.QrModules.empty());
    // Asks the encoder directly for the message, so the test holds when its wording changes and
    // only requires the element to pass it on.
    const M::MotionQrCodeResult refused =
        M::EncodeMotionQrCode(std::wstring(3000, L'x'), M::MotionQrErrorCorrectionLevel::High);
    ASSERT_TRUE(refused.Result.Failed());
    EXPECT_EQ(e.Text, refused.Result.Message);
    EXPECT_FALSE(e.Text.empty());
}

TEST(MotionRenderElementBuilder, ImagesWithoutAnImageHideOutsideTheDesignerOnly)
{
    Build build = With(Element(L"i", L"Image"));
    M::MotionDesignerRenderElement e = build.Run();
    // Without a picture there is nothing to show in the output, but the designer keeps the element
    // visible so that it can still be found. Its fill is fully transparent in both cases.
    EXPECT_FALSE(e.Visible);
    EXPECT_EQ(e.FillColor.Alpha, 0.0);
    build.designer = true;
    e = build.Run();
    EXPECT_TRUE(e.Visible);
    EXPECT_EQ(e.FillColor.Alpha, 0.0);
}

TEST(MotionRenderElementBuilder, TickersRunOnlyWhileTheirPreviewPlays)
{
    Build build;
    build.document.Nodes = {Element(L"a", L"Ticker"), Element(L"b", L"Ticker")};
    build.context.elapsedSeconds = 4;
    // Time has moved on to 4 seconds, but no preview is playing, so the ticker stands at its
    // start.
    EXPECT_EQ(build.Run(0).TickerElapsedSeconds, 0.0);
    EXPECT_FALSE(build.Run(0).WordWrap);
    build.document.PreviewState = 1;
    EXPECT_EQ(build.Run(0).TickerElapsedSeconds, 4.0);
    // With a preview target set, only the ticker it names runs; without one, the playing preview
    // moved the first ticker too.
    build.document.PreviewTargetId = L"b";
    EXPECT_EQ(build.Run(0).TickerElapsedSeconds, 0.0);
    EXPECT_EQ(build.Run(1).TickerElapsedSeconds, 4.0);
}

// ---- effects ----

TEST(MotionRenderElementEffects, FillsLayOverEachOther)
{
    Build build = With(Element(L"r", L"Rectangle"));
    build.Add(Effect(L"Fill", {{FK::Color, L"#FFFF0000"}}));
    // Written in lower case on purpose: the effect kind is matched in any case.
    build.Add(Effect(L"fill", {{FK::Color, L"#FF0000FF"}, {FK::Opacity, L"50"}}));
    M::MotionDesignerRenderElement e = build.Run();
    // Half of an opaque blue over an opaque red leaves half of each. The tolerance leaves room for
    // an opacity held in steps of 1/255, as 128 / 255 is about 0.502.
    EXPECT_NEAR(e.FillColor.Red, 0.5, 0.003);
    EXPECT_NEAR(e.FillColor.Blue, 0.5, 0.003);
    EXPECT_DOUBLE_EQ(e.FillColor.Alpha, 1.0);

    Build single = With(Element(L"r", L"Rectangle"));
    single.Add(Effect(L"Fill", {{FK::Color, L"#FFFF0000"}, {FK::Opacity, L"0"}}));
    EXPECT_DOUBLE_EQ(single.Run().FillColor.Alpha, 0.0);
    // A fill after a gradient turns the gradient off.
    single.document.Effects.insert(single.document.Effects.begin(), Effect(L"Gradient"));
    // The gradient is inserted by hand because Add would put it after the fill. Its NodeId must
    // therefore be set here, or Run would leave it out and the check would prove nothing.
    single.document.Effects.front().NodeId = L"r";
    EXPECT_FALSE(single.Run().GradientEnabled);
}

TEST(MotionRenderElementEffects, StrokesOnTextAreAppendedAndOnShapesReplaced)
{
    Build text = With(Element(L"t", L"Text"));
    text.Add(Effect(L"Stroke", {{FK::Color, L"#FF00FF00"}, {FK::StrokeThicknessLeft, L"3.6"}}));
    M::MotionDesignerRenderElement e = text.Run();
    ASSERT_EQ(e.TextStrokes.size(), 1u);
    // The thickness is rounded to whole pixels, so 3.6 becomes 4. It goes into the list of text
    // strokes, while the element's own thickness stays 0 and its stroke colour is still set.
    EXPECT_EQ(e.TextStrokes[0].Thickness, 4.0);
    EXPECT_EQ(e.StrokeThickness, 0.0);
    EXPECT_DOUBLE_EQ(e.StrokeColor.Green, 1.0);

    Build shape = With(Element(L"r", L"Rectangle"));
    shape.Add(Effect(L"Stroke", {{FK::StrokeThicknessLeft, L"5"}}));
    shape.Add(Effect(L"Stroke", {{FK::StrokeThicknessLeft, L"500"}, {FK::StrokeOffset, L"-3"}}));
    e = shape.Run();
    EXPECT_TRUE(e.TextStrokes.empty());
    // The second stroke takes the place of the first instead of adding to it: 500 is held at 100,
    // and the offset of -3 is raised to 0.
    EXPECT_EQ(e.StrokeThickness, 100.0);
    EXPECT_EQ(e.StrokeOffset, 0.0);

    // An opaque stroke colour alone gives a one-pixel outline.
    Build outline = With(Element(L"r", L"Rectangle"));
    outline.document.Nodes[0].Properties = {TextProperty(EK::Stroke, L"#FF000000")};
    EXPECT_EQ(outline.Run().StrokeThickness, 1.0);
    outline.document.Nodes[0].Properties = {};
    EXPECT_EQ(outline.Run().StrokeThickness, 0.0);
}

TEST(MotionRenderElementEffects, ShapesApplyToShapeKindsOnly)
{
    struct Case
    {
        const wchar_t* elementKind;
        const wchar_t* shape;
        std::int32_t kind;
    };
    // A shape name without a matching kind, such as Hexagon or From Mask, leaves the element as it
    // was. A text element keeps its kind even when the shape is a known one.
    const Case cases[] = {
        {L"Rectangle", L"Circle", M::MotionDesignerRenderElementKindCircle},
        {L"Rectangle", L"Hexagon", M::MotionDesignerRenderElementKindRectangle},
        {L"Ellipse", L"Star", M::MotionDesignerRenderElementKindStar},
        {L"Text", L"Circle", M::MotionDesignerRenderElementKindText},
        {L"Rectangle", L"From Mask", M::MotionDesignerRenderElementKindRectangle},
    };
    for (const Case& c : cases)
    {
        Build build = With(Element(L"r", c.elementKind));
        build.Add(Effect(L"Shape", {{FK::ShapeKind, c.shape}}));
        EXPECT_EQ(build.Run().Kind, c.kind) << std::wstring(c.shape).size();
    }
}

TEST(MotionRenderElementEffects, CornersTakeTheAmountOrTheSlotsAmount)
{
    Build build = With(Element(L"r", L"Rectangle"));
    // The reference stays valid because no further effect is added to this Build. The mode must
    // remain the first property, since it is changed by position further down.
    auto& corner = build.Add(Effect(L"Corner", {{FK::CornerReduceMode, L"Individual"},
                                                {FK::CornerSlot, L"Top-Right"},
                                                {FK::CornerAmount, L"20"},
                                                {FK::Corner1Amount, L"1.4"},
                                                {FK::Corner2Amount, L"5"},
                                                {FK::Corner3Amount, L"3"},
                                                {FK::Corner4Amount, L"99999"}}));
    M::MotionDesignerRenderElement e = build.Run();
    EXPECT_EQ(e.CornerRadiusTopLeft, 1.0);
    // The chosen slot takes the common amount of 20 in place of its own 5. The other corners keep
    // their own amounts, rounded and held: 1.4 becomes 1 and 99999 becomes 8192.
    EXPECT_EQ(e.CornerRadiusTopRight, 20.0);
    EXPECT_EQ(e.CornerRadiusBottomRight, 3.0);
    EXPECT_EQ(e.CornerRadiusBottomLeft, 8192.0);
    // In this mode the common amount goes to every corner and the four single amounts are ignored.
    corner.Properties[0].Text = L"All";
    e = build.Run();
    EXPECT_EQ(e.CornerRadiusTopLeft, 20.0);
    EXPECT_EQ(e.CornerRadiusBottomLeft, 20.0);
    // Corners apply to shapes only, so the same effect does nothing once the element is a text.
    build.document.Nodes[0].ElementKind = L"Text";
    EXPECT_EQ(build.Run().CornerRadiusTopLeft, 0.0);
}

TEST(MotionRenderElementEffects, CropsAddUpAndHideWhatTheyCutAway)
{
    Build build = With(Element(L"r", L"Rectangle", 100, 50));
    build.Add(Effect(L"Crop", {{FK::CropLeft, L"60"}}));
    build.Add(Effect(L"Crop", {{FK::CropRight, L"60"}}));
    M::MotionDesignerRenderElement e = build.Run();
    // The crops add up across effects: 60 + 60 = 120 is more than the width of 100, so nothing is
    // left to draw and the crop values are cleared as well.
    EXPECT_FALSE(e.Visible);
    EXPECT_EQ(e.CropLeft, 0.0);

    // The node is wide enough that the crop limit can be reached while part of the element
    // remains.
    Build wide = With(Element(L"r", L"Rectangle", 20000, 50));
    wide.Add(Effect(L"Crop", {{FK::CropLeft, L"5000"}, {FK::CropTop, L"-5"}}));
    wide.Add(Effect(L"Crop", {{FK::CropLeft, L"5000"}}));
    e = wide.Run();
    EXPECT_TRUE(e.Visible);
    // 5000 + 5000 = 10000 is held at 8192, and the negative top crop counts as 0.
    EXPECT_EQ(e.CropLeft, 8192.0);
    EXPECT_EQ(e.CropTop, 0.0);
}

TEST(MotionRenderElementEffects, SkewReflectionShadowAndFitTargets)
{
    Build build = With(Element(L"r", L"Rectangle"));
    build.Add(Effect(L"Skew", {{FK::SkewX, L"0.00005"}, {FK::SkewY, L"0.00005"}}));
    build.Add(Effect(L"Skew", {{FK::SkewX, L"120"}}));
    build.Add(Effect(L"Reflection"));
    build.Add(Effect(L"Shadow", {{FK::ShadowAngle, L"90"}, {FK::ShadowDistance, L"10"}}));
    build.Add(Effect(L"Fit To Text", {{FK::FitTarget, L"r"}}));
    const M::MotionDesignerRenderElement e = build.Run();
    // A skew this close to zero is dropped, so only the second remains, with its 120 degrees held
    // at 89.
    ASSERT_EQ(e.SkewEffects.size(), 1u);
    EXPECT_EQ(e.SkewEffects[0].SkewXDegrees, 89.0);
    // The reflection was added without properties, so these are its defaults.
    EXPECT_EQ(e.ReflectionSize, 0.5);
    EXPECT_DOUBLE_EQ(e.ReflectionOpacity, 0.45);
    EXPECT_EQ(e.ReflectionDistance, 0.0);
    EXPECT_EQ(e.ReflectionFade, 1.0);
    ASSERT_EQ(e.Shadows.size(), 1u);
    EXPECT_NEAR(e.Shadows[0].OffsetX, 0.0, 1e-12);
    // The angle is in degrees and 90 points downwards: the offset is 10 times the cosine, about 0,
    // across and 10 times the sine, 10, down. The small tolerance absorbs the rounding of the
    // cosine.
    EXPECT_NEAR(e.Shadows[0].OffsetY, 10.0, 1e-12);
    // The effect names its own element as the target and is therefore ignored.
    EXPECT_FALSE(e.FitToTextEnabled);

    // A fit target must be another text-like element.
    Build fit;
    fit.document.Nodes = {Element(L"box", L"Rectangle"), Element(L"title", L"Text"), Element(L"pic", L"Image")};
    // The kind matches without its spaces and capitals, the target id is trimmed, and a negative
    // padding counts as 0.
    fit.Add(Effect(L"fittotext", {{FK::FitTarget, L" title "}, {FK::FitPaddingLeft, L"-4"}}));
    M::MotionDesignerRenderElement boxed = fit.Run();
    EXPECT_TRUE(boxed.FitToTextEnabled);
    EXPECT_EQ(boxed.FitTargetId, L"title");
    EXPECT_EQ(boxed.FitPaddingLeft, 0.0);
    // The first property is the fit target; an image has no text to fit to, so the effect switches
    // off.
    fit.document.Effects[0].Properties[0].Text = L"pic";
    EXPECT_FALSE(fit.Run().FitToTextEnabled);
}

TEST(MotionRenderElementEffects, ImageSequencesShowTheFrameOfTheirProgress)
{
    struct Case
    {
        double first;
        double last;
        const wchar_t* frame;
    };
    // Ten frames; frames are counted from 1 in the parameters and the name's digits.
    const Case cases[] = {{3, 0, L"/frames/f007.png"}, {8, 3, L"/frames/f005.png"}, {0, 0, L"/frames/f006.png"}};
    for (const Case& c : cases)
    {
        Build build = With(Element(L"s", L"Image Sequence"));
        build.document.Nodes[0].Properties = {TextProperty(EK::ImagePath, L"/frames/f001.png"),
                                              TextProperty(EK::ImageSequenceFrameCount, L"10")};
        build.Add(Effect(L"Image Fill"));
        M::MotionTemplateDocumentAnimationRecord sequence;
        sequence.TargetNodeId = L"s";
        sequence.Storyboard = L"Transition In";
        sequence.PresetId = L"image-sequence";
        sequence.DurationSeconds = 1.0;
        sequence.Parameters = {{M::MotionAnimationParameterKey::FirstFrame, c.first},
                               {M::MotionAnimationParameterKey::LastFrame, c.last}};
        build.document.Animations = {sequence};
        build.settings.playbackPhase = 1;
        // Half of the animation's duration of 1 second, so the progress is 0.5 in each case.
        build.context.phaseElapsedSeconds = 0.5;
        EXPECT_EQ(build.Run().ImagePath, c.frame) << c.first;
    }
}

} // namespace
