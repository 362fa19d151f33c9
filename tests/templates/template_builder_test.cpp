/*
 * Checks the template builder by its output: each test fills a TemplateBuilder, calls Finish and
 * compares the resulting definition record by record. Small lookup helpers find nodes, properties,
 * effect texts and animations in that definition and return pointers or references into it, so the
 * definition has to stay alive in a local variable. Ids, stacking, record order and timings are
 * compared exactly or within tiny tolerances, which makes the tests a description of the stored
 * format. Many expected numbers follow from the box, size or delay passed in, and some tests pass
 * an unknown node id to show that the call is tolerated.
 */
#include "runtime/motion/assets/MotionSourceAssets.h"
#include "runtime/motion/templates/TemplateBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

namespace M = Orvex::Native::Motion;
using namespace Orvex::Native::Motion::Templates::Detail;
using EK = M::MotionTemplateElementPropertyKey;
using FK = M::MotionTemplateEffectPropertyKey;

// Prefix of every id this builder hands out. Nodes, effects, animations and fields are numbered
// separately from 1, as in "-node-1" and "-effect-1".
constexpr std::wstring_view kId = L"orvex-built-in-score-Football-Scorebug";

// A builder with fixed stem, id and title and default render settings, so that a test names only
// the category when it matters.
TemplateBuilder Builder(std::wstring category = L"Scoreboards")
{
    return TemplateBuilder(std::move(category), L"Football-Scorebug", std::wstring(kId), L"Football Scorebug", {});
}

// Looks up by id, not by name. The id must exist, because the result is dereferenced even after
// the expectation has failed. The reference points into `d`.
const M::MotionTemplateDocumentNodeRecord& Node(const M::Templates::BuiltInMotionTemplateDefinition& d,
                                                std::wstring_view id)
{
    const auto found = std::find_if(d.Document.Nodes.begin(), d.Document.Nodes.end(),
                                    [id](const M::MotionTemplateDocumentNodeRecord& n) { return n.Id == id; });
    EXPECT_NE(found, d.Document.Nodes.end());
    return *found;
}

// Keeps the stored order, so comparing the result with a list checks the sequence of the records
// as well as their presence.
std::vector<EK> Keys(const M::MotionTemplateDocumentNodeRecord& node)
{
    std::vector<EK> keys;
    for (const M::MotionTemplateElementPropertyRecord& p : node.Properties)
    {
        keys.push_back(p.Key);
    }
    return keys;
}

// Null when the node lacks the key. Tests that dereference the result directly rely on the element
// kind carrying that property.
const M::MotionTemplateElementPropertyRecord* Property(const M::MotionTemplateDocumentNodeRecord& node, EK key)
{
    for (const M::MotionTemplateElementPropertyRecord& p : node.Properties)
    {
        if (p.Key == key)
        {
            return &p;
        }
    }
    return nullptr;
}

// The marker "<absent>" tells a missing property from one stored with empty text.
std::wstring EffectText(const M::MotionTemplateDocumentEffectRecord& effect, FK key)
{
    for (const M::MotionTemplateEffectPropertyRecord& p : effect.Properties)
    {
        if (p.Key == key)
        {
            return p.Text;
        }
    }
    return L"<absent>";
}

// Animations of one target in document order, so index 0 is the first one added for it. The
// pointers lead into `d` and end with it.
std::vector<const M::MotionTemplateDocumentAnimationRecord*>
AnimationsOf(const M::Templates::BuiltInMotionTemplateDefinition& d, std::wstring_view target)
{
    std::vector<const M::MotionTemplateDocumentAnimationRecord*> found;
    for (const M::MotionTemplateDocumentAnimationRecord& a : d.Document.Animations)
    {
        if (a.TargetNodeId == target)
        {
            found.push_back(&a);
        }
    }
    return found;
}

// The category is compared with its case. "Widgets" selects the widget library and leaves the
// folder empty, while "widgets" is an ordinary folder name of a motion graphic.
TEST(BuiltInTemplateBuilder, OnlyTheExactWidgetsCategoryMakesAWidgetTemplate)
{
    const M::Templates::BuiltInMotionTemplateDefinition widget = Builder(L"Widgets").Finish();
    EXPECT_EQ(widget.Folder, L"");
    EXPECT_EQ(widget.LibraryKind, L"Widgets");
    EXPECT_TRUE(widget.Document.WidgetTemplate);

    const M::Templates::BuiltInMotionTemplateDefinition lower = Builder(L"widgets").Finish();
    EXPECT_EQ(lower.Folder, L"widgets");
    EXPECT_EQ(lower.LibraryKind, L"Motion Graphic");
    EXPECT_FALSE(lower.Document.WidgetTemplate);
    EXPECT_EQ(lower.FileStem, L"Football-Scorebug");
    EXPECT_EQ(lower.TemplateId, kId);
    EXPECT_EQ(lower.Name, L"Football Scorebug");
}

TEST(BuiltInTemplateBuilder, AnEmptyBuilderGivesTheTwoLayersWithTheContentSelected)
{
    // Values unlike the canvas size, to show that the output settings are only carried along: the
    // document below stays 1920 by 1080.
    M::MotionTemplateAuthoringRenderSettings settings;
    settings.OutputWidth = 1280;
    settings.OutputHeight = 720;
    settings.FrameRateNumerator = 50;
    const M::Templates::BuiltInMotionTemplateDefinition d =
        TemplateBuilder(L"Scoreboards", L"Football-Scorebug", std::wstring(kId), L"Title", settings).Finish();
    const M::MotionTemplateDocumentSnapshot& document = d.Document;
    EXPECT_EQ(document.DocumentId, kId);
    EXPECT_EQ(document.SourceTemplateId, kId);
    EXPECT_EQ(document.Title, L"Title");
    EXPECT_EQ(document.Width, 1920u);
    EXPECT_EQ(document.Height, 1080u);
    EXPECT_EQ(document.AuthoringRenderSettings.OutputWidth, 1280u);
    EXPECT_EQ(document.AuthoringRenderSettings.OutputHeight, 720u);
    EXPECT_EQ(document.AuthoringRenderSettings.FrameRateNumerator, 50u);
    EXPECT_FALSE(document.LastResult.Failed());
    ASSERT_EQ(document.Nodes.size(), 2u);
    // The two layers take the first two node numbers, which is why the first element of any
    // template is "-node-3".
    const std::wstring main = std::wstring(kId) + L"-node-1";
    const std::wstring content = std::wstring(kId) + L"-node-2";
    EXPECT_EQ(document.Nodes[0].Id, main);
    EXPECT_EQ(document.Nodes[0].Name, L"Main Layer");
    EXPECT_EQ(document.Nodes[0].ParentId, L"");
    EXPECT_EQ(document.Nodes[1].Id, content);
    EXPECT_EQ(document.Nodes[1].Name, L"Content");
    EXPECT_EQ(document.Nodes[1].ParentId, main);
    // Unlike elements, layers have no typed property records and both sit at stacking position 0;
    // their box is held in the node fields alone.
    for (const M::MotionTemplateDocumentNodeRecord& layer : document.Nodes)
    {
        EXPECT_EQ(layer.Kind, M::MotionTemplateDocumentNodeKind::Layer);
        EXPECT_EQ(layer.ZIndex, 0u);
        EXPECT_EQ(layer.X, 0.0);
        EXPECT_EQ(layer.Width, 1920.0);
        EXPECT_EQ(layer.Height, 1080.0);
        EXPECT_TRUE(layer.Properties.empty());
    }
    EXPECT_TRUE(document.Animations.empty());
    EXPECT_EQ(document.SelectedNodeId, content);
    EXPECT_EQ(document.SelectedNodeIds, std::vector<std::wstring>{content});

    // With a direction the content layer alone moves, over the whole canvas.
    TemplateBuilder moving = Builder();
    // Must be set before Finish, which creates the layer's animations. The builder above left it
    // alone and got none.
    moving.MotionDirection = L"Up";
    const M::Templates::BuiltInMotionTemplateDefinition moved = moving.Finish();
    const auto animations = AnimationsOf(moved, content);
    ASSERT_EQ(animations.size(), 4u);
    EXPECT_EQ(moved.Document.Animations.size(), 4u);
    // Without elements the layer box is the canvas at 0, 0. "Up" starts 18 units above the resting
    // place, so Y is 0 - 18.
    EXPECT_EQ(animations[0]->StartKeyframe.Y, -18.0);
    EXPECT_EQ(animations[0]->StartKeyframe.Width, 1920.0);
}

TEST(BuiltInTemplateBuilder, ElementsTakeNumberedIdsTheirStackingAndAllowedProperties)
{
    TemplateBuilder builder = Builder();
    // The rectangle, the text and the raw element below are added in this order, which decides
    // their ids and their stacking.
    const std::wstring first = builder.Rectangle(L"Scoreboard", 24, 24, 740, 110, L"#F51B2B4B", 0, 100);
    const std::wstring second =
        builder.Text(L"Home", 40, 40, 200, 60, L"HOME", 32, L"#FFFFFFFF", L"Bold", L"Left", L"Middle", L"Text");
    // Mixes what a caller may pass: a kind in short form, a property shapes don't have, a value
    // that a base record already holds, and a brand colour given before its fill.
    const std::wstring third =
        builder.Element(L"rect", L"Odd", 0, 0, 10, 10, 0,
                        {TextProperty(EK::Text, L"not for shapes"), NumberProperty(EK::OpacityPercent, 60),
                         TextProperty(EK::FillBrandColor, L"Primary"), TextProperty(EK::Fill, L"#FF000000")});
    builder.SingleLine(second);
    // An unknown id must pass without effect; the calls that style nodes accept one throughout
    // these tests.
    builder.SingleLine(L"no such node");
    const M::Templates::BuiltInMotionTemplateDefinition d = builder.Finish();

    const struct
    {
        const std::wstring& id;
        const wchar_t* suffix;
        std::uint32_t z;
    } order[] = {{first, L"-node-3", 1}, {second, L"-node-4", 2}, {third, L"-node-5", 3}};
    // Node numbers go on after the two layers, while stacking starts at 1 among the elements. All
    // of them hang under the content layer.
    for (const auto& entry : order)
    {
        EXPECT_EQ(entry.id, std::wstring(kId) + entry.suffix);
        EXPECT_EQ(Node(d, entry.id).ZIndex, entry.z);
        EXPECT_EQ(Node(d, entry.id).ParentId, std::wstring(kId) + L"-node-2");
    }

    // The ten records every element starts with. Opacity is the tenth, hence index 9 further down.
    const std::vector<EK> base = {EK::X,         EK::Y,         EK::Z,         EK::Width,  EK::Height,
                                  EK::RotationX, EK::RotationY, EK::RotationZ, EK::ScaleZ, EK::OpacityPercent};
    std::vector<EK> rectangle = base;
    // Kind-specific records follow the base ones, and the brand selections come after the colours
    // they belong to: 10 + 4 = 14 records.
    rectangle.insert(rectangle.end(), {EK::Fill, EK::Stroke, EK::FillBrandColor, EK::StrokeBrandColor});
    EXPECT_EQ(Keys(Node(d, first)), rectangle);
    EXPECT_EQ(Property(Node(d, first), EK::Fill)->Text, L"#F51B2B4B");
    EXPECT_EQ(Property(Node(d, first), EK::Stroke)->Text, L"#00000000");
    EXPECT_EQ(Node(d, first).ElementKind, L"Rectangle");

    std::vector<EK> text = base;
    // A text adds 15 records to the base, 25 in all. Other tests count on these places: Font is at
    // index 14 and TextType at index 22.
    text.insert(text.end(), {EK::Size, EK::Fill, EK::Stroke, EK::Text, EK::Font, EK::ReplaceWithBrandFont, EK::Style,
                             EK::Weight, EK::WordWrap, EK::AutoShrink, EK::HorizontalAlign, EK::VerticalAlign,
                             EK::TextType, EK::FillBrandColor, EK::StrokeBrandColor});
    EXPECT_EQ(Keys(Node(d, second)), text);
    EXPECT_EQ(Property(Node(d, second), EK::Size)->ValueKind, M::kMotionElementValueNumber);
    EXPECT_EQ(Property(Node(d, second), EK::Font)->Text, L"Segoe UI");
    // SingleLine turned word wrap off in its place.
    EXPECT_EQ(Property(Node(d, second), EK::WordWrap)->ValueKind, M::kMotionElementValueBoolean);
    EXPECT_FALSE(Property(Node(d, second), EK::WordWrap)->Boolean);

    // The caller's opacity replaced the tenth base record; the text was dropped and the
    // brand selection reset to "No" next to the fill.
    const M::MotionTemplateDocumentNodeRecord& odd = Node(d, third);
    EXPECT_EQ(odd.ElementKind, L"Rectangle");
    EXPECT_EQ(Property(odd, EK::Text), nullptr);
    EXPECT_EQ(odd.Properties[9].Key, EK::OpacityPercent);
    EXPECT_EQ(odd.Properties[9].Number, 60.0);
    // An override must replace the base record, not add a second one with the same key.
    EXPECT_EQ(std::count_if(odd.Properties.begin(), odd.Properties.end(),
                            [](const auto& p) { return p.Key == EK::OpacityPercent; }),
              1);
    EXPECT_EQ(Property(odd, EK::FillBrandColor)->Text, L"No");
    // The caller gave no stroke, so no brand selection for a stroke is added either.
    EXPECT_EQ(Property(odd, EK::StrokeBrandColor), nullptr);
}

TEST(BuiltInTemplateBuilder, TheContentLayerFitsItsElementsAndEntersFromItsDirection)
{
    TemplateBuilder builder = Builder();
    builder.Rectangle(L"A", 100, 50, 200, 40, L"#FF000000", 0, 100);
    builder.Rectangle(L"B", 400, 30, 100, 100, L"#FF000000", 0, 100);
    const M::Templates::BuiltInMotionTemplateDefinition bounds = builder.Finish();
    const M::MotionTemplateDocumentNodeRecord& content = Node(bounds, std::wstring(kId) + L"-node-2");
    // The union of both boxes: A covers x 100 to 300 and y 50 to 90, B covers x 400 to 500 and y
    // 30 to 130. Together that is x 100 to 500 and y 30 to 130, so 400 by 100.
    EXPECT_EQ(content.X, 100.0);
    EXPECT_EQ(content.Y, 30.0);
    EXPECT_EQ(content.Width, 400.0);
    EXPECT_EQ(content.Height, 100.0);

    const struct
    {
        const wchar_t* direction;
        // Sideways entrances start 24 units from the resting place, vertical ones 18: Left 100 -
        // 24 = 76, Down 900 + 18 = 918. "None" and the lower-case "left" shift nothing, yet still
        // get all four animations.
        double startX, startY;
    } cases[] = {{L"Left", 76, 900},  {L"Right", 124, 900}, {L"Up", 100, 882},
                 {L"Down", 100, 918}, {L"None", 100, 900},  {L"left", 100, 900}};
    for (const auto& entry : cases)
    {
        TemplateBuilder moving = Builder();
        moving.Rectangle(L"Bar", 100, 900, 600, 120, L"#FF000000", 0, 100);
        moving.MotionDirection = entry.direction;
        const M::Templates::BuiltInMotionTemplateDefinition d = moving.Finish();
        const auto animations = AnimationsOf(d, std::wstring(kId) + L"-node-2");
        ASSERT_EQ(animations.size(), 4u) << entry.direction;
        const M::MotionTemplateDocumentAnimationRecord& in = *animations[0];
        const M::MotionTemplateDocumentAnimationRecord& out = *animations[1];
        EXPECT_EQ(in.Storyboard, L"Transition In");
        EXPECT_EQ(in.PresetId, L"custom-keyframe");
        EXPECT_EQ(in.DisplayName, L"Custom Keyframe");
        EXPECT_EQ(in.Easing, L"CubicEasingOut");
        EXPECT_DOUBLE_EQ(in.DelaySeconds, 0.3);
        EXPECT_DOUBLE_EQ(in.DurationSeconds, 0.4);
        EXPECT_TRUE(in.HasStartKeyframe && in.HasEndKeyframe);
        // The keyframe lists X, Y, width, height, rotation and opacity. The start has opacity 0
        // and the end 1, so the layer fades in even when it doesn't move.
        EXPECT_EQ(in.StartKeyframe,
                  (M::MotionTemplateAnimationKeyframeRecord{entry.startX, entry.startY, 600, 120, 0, 0}))
            << entry.direction;
        EXPECT_EQ(in.EndKeyframe, (M::MotionTemplateAnimationKeyframeRecord{100, 900, 600, 120, 0, 1}));
        EXPECT_EQ(out.Easing, L"CubicEasingIn");
        EXPECT_DOUBLE_EQ(out.DelaySeconds, 0.0);
        EXPECT_DOUBLE_EQ(out.DurationSeconds, 0.24);
        // The exit runs the entrance backwards with the same two keyframes, so a change to the
        // entrance box has to show in both.
        EXPECT_EQ(out.StartKeyframe, in.EndKeyframe);
        EXPECT_EQ(out.EndKeyframe, in.StartKeyframe);
        EXPECT_EQ(animations[2]->Storyboard, L"Data Change Out");
        EXPECT_EQ(animations[2]->Easing, L"SineIn");
        // The data change animations carry no start box of their own, unlike the two transitions.
        EXPECT_FALSE(animations[2]->HasStartKeyframe);
        EXPECT_EQ(animations[3]->Storyboard, L"Data Change In");
        EXPECT_EQ(animations[3]->Easing, L"SineOut");
        EXPECT_DOUBLE_EQ(animations[3]->DurationSeconds, 0.2);
        for (std::size_t i = 0; i < d.Document.Animations.size(); ++i)
        {
            // Two counters run side by side: Order starts at 0 and the number in the id at 1, both
            // across the whole document.
            EXPECT_EQ(d.Document.Animations[i].Order, i);
            EXPECT_EQ(d.Document.Animations[i].Id, std::wstring(kId) + L"-animation-" + std::to_wstring(i + 1));
        }
    }
}

// Finish gives visible texts a fade whose delay depends on the node name, and gives rectangles
// with a short side of at most 24 a reveal along their longer side. The cases sit on both sides of
// these limits.
TEST(BuiltInTemplateBuilder, FinishingAnimatesVisibleTextsByNameAndThinRectanglesByShape)
{
    struct Case
    {
        const char* name;
        bool text;
        std::wstring nodeName;
        double width, height;
        bool visible;
        std::wstring direction;
        std::vector<std::wstring> expected; // preset and direction of the entrance, empty for none
        // Start of the entrance in seconds. The content layer enters at 0.3, so a detail at 0.46
        // follows 0.16 later, a headline 0.1 later and other elements 0.04 later.
        double delay;
    };
    // Wide bars are revealed to the Right and tall ones Down, the square counting as wide. When
    // the template itself moves that way, the bar takes the opposite direction. Only the exact
    // spelling counts: "down" doesn't turn a tall bar round, "Down" does. A short side of 25 is
    // already too thick.
    const std::vector<Case> cases = {
        {"detail", true, L"Detail", 300, 40, true, L"None", {L"fade", L"None"}, 0.46},
        {"context", true, L"Context", 300, 40, true, L"None", {L"fade", L"None"}, 0.46},
        {"headline", true, L"Headline", 300, 40, true, L"None", {L"fade", L"None"}, 0.4},
        {"other text", true, L"Name", 300, 40, true, L"None", {L"fade", L"None"}, 0.34},
        {"hidden text", true, L"Headline", 300, 40, false, L"None", {}, 0},
        {"square of 24", false, L"Bar", 24, 24, true, L"None", {L"reveal", L"Right"}, 0.34},
        {"wide bar against Right", false, L"Bar", 300, 4, true, L"Right", {L"reveal", L"Left"}, 0.34},
        {"wide rectangle", false, L"Bar", 25, 200, true, L"None", {}, 0},
        {"tall bar", false, L"Bar", 4, 300, true, L"Left", {L"reveal", L"Down"}, 0.34},
        {"tall bar against Down", false, L"Bar", 4, 300, true, L"Down", {L"reveal", L"Up"}, 0.34},
        {"lower-case direction", false, L"Bar", 4, 300, true, L"down", {L"reveal", L"Down"}, 0.34},
    };
    for (const Case& c : cases)
    {
        TemplateBuilder builder = Builder();
        const std::wstring id = c.text ? builder.Text(c.nodeName, 10, 10, c.width, c.height, L"x", 20, L"#FFFFFFFF",
                                                      L"Bold", L"Left", L"Top", L"Text")
                                       : builder.Rectangle(c.nodeName, 10, 10, c.width, c.height, L"#FFFFFFFF", 0, 100);
        // Visibility and direction have to be set before Finish, which reads them to decide on the
        // animations.
        builder.FindNode(id)->Visible = c.visible;
        builder.MotionDirection = c.direction;
        const M::Templates::BuiltInMotionTemplateDefinition d = builder.Finish();
        const auto animations = AnimationsOf(d, id);
        if (c.expected.empty())
        {
            EXPECT_TRUE(animations.empty()) << c.name;
            // Hidden elements still count for the content bounds.
            EXPECT_EQ(Node(d, std::wstring(kId) + L"-node-2").Width, c.width) << c.name;
            continue;
        }
        // Only the element's own pair is counted. The content layer's four animations have another
        // target and are filtered out by AnimationsOf.
        ASSERT_EQ(animations.size(), 2u) << c.name;
        EXPECT_EQ(animations[0]->Storyboard, L"Transition In") << c.name;
        EXPECT_EQ(animations[0]->PresetId, c.expected[0]) << c.name;
        EXPECT_EQ(animations[0]->Direction, c.expected[1]) << c.name;
        EXPECT_EQ(animations[0]->Easing, L"QuadOut") << c.name;
        // A tolerance, because the delay may come out of adding decimal fractions, which doesn't
        // give the exact double of the literal.
        EXPECT_NEAR(animations[0]->DelaySeconds, c.delay, 1e-12) << c.name;
        EXPECT_DOUBLE_EQ(animations[0]->DurationSeconds, c.text ? 0.22 : 0.3) << c.name;
        EXPECT_EQ(animations[1]->Storyboard, L"Transition Out") << c.name;
        // The exit is a fade for bars too, although they enter with a reveal.
        EXPECT_EQ(animations[1]->PresetId, L"fade") << c.name;
        EXPECT_EQ(animations[1]->Easing, L"QuadIn") << c.name;
        EXPECT_DOUBLE_EQ(animations[1]->DurationSeconds, c.text ? 0.14 : 0.16) << c.name;
    }
}

// Effects on two nodes are added in turn, to show that ids count across the document while Order
// counts for each node.
TEST(BuiltInTemplateBuilder, StyleEffectsStoreFixedNumbersBrandMarkersAndPerNodeOrders)
{
    TemplateBuilder builder = Builder();
    const std::wstring a = builder.Rectangle(L"A", 0, 0, 100, 100, L"#FF000000", 0, 100);
    const std::wstring b = builder.Ellipse(L"B", 0, 0, 50, 50, L"#FF112233");
    builder.Corner(a, 3);
    // The start colour gets no brand colour and the end colour gets one; the first must be stored
    // as "No", not left out.
    builder.Gradient(a, L"#FF000000", L"#FFFFFFFF", 90, std::nullopt, L"Primary");
    builder.Shadow(b, 4, 12.5, 35);
    builder.Stroke(b, L"#FF00FF00", 0.35, L"Secondary");
    builder.Effect(a, L"Glow", {});
    const M::Templates::BuiltInMotionTemplateDefinition d = builder.Finish();
    const std::vector<M::MotionTemplateDocumentEffectRecord>& effects = d.Document.Effects;
    ASSERT_EQ(effects.size(), 5u);

    // Node `a` gets orders 0, 1 and 2 although the effects of `b` come between them, and `b`
    // starts again at 0.
    const struct
    {
        std::wstring node;
        const wchar_t* kind;
        std::uint32_t order;
    } expected[] = {{a, L"Corner", 0}, {a, L"Gradient", 1}, {b, L"Shadow", 0}, {b, L"Stroke", 1}, {a, L"Glow", 2}};
    for (std::size_t i = 0; i < effects.size(); ++i)
    {
        EXPECT_EQ(effects[i].Id, std::wstring(kId) + L"-effect-" + std::to_wstring(i + 1));
        EXPECT_EQ(effects[i].NodeId, expected[i].node);
        EXPECT_EQ(effects[i].Kind, expected[i].kind);
        EXPECT_EQ(effects[i].Name, expected[i].kind);
        EXPECT_EQ(effects[i].Order, expected[i].order);
        EXPECT_TRUE(effects[i].Enabled);
    }
    // One corner value fills the common amount and all four single corners. Numbers are stored as
    // text with six decimals, so 3 becomes "3.000000".
    for (const FK key : {FK::CornerAmount, FK::Corner1Amount, FK::Corner2Amount, FK::Corner3Amount, FK::Corner4Amount})
    {
        EXPECT_EQ(EffectText(effects[0], key), L"3.000000");
    }
    EXPECT_EQ(EffectText(effects[0], FK::CornerReduceMode), L"All");
    // A corner has no colour, so it has no brand selection at all, which differs from a stored
    // "No".
    EXPECT_EQ(EffectText(effects[0], FK::ColorBrandColor), L"<absent>");
    EXPECT_EQ(EffectText(effects[1], FK::GradientAngle), L"90.000000");
    EXPECT_EQ(EffectText(effects[1], FK::GradientStartColorBrandColor), L"No");
    EXPECT_EQ(EffectText(effects[1], FK::GradientEndColorBrandColor), L"Primary");
    EXPECT_EQ(effects[1].Properties.size(), 11u);
    EXPECT_EQ(EffectText(effects[2], FK::Opacity), L"35.000000");
    EXPECT_EQ(EffectText(effects[2], FK::ShadowBlur), L"12.500000");
    // The angle isn't an argument of Shadow. It is stored as the plain text "45", without the six
    // decimals of the numbers passed in.
    EXPECT_EQ(EffectText(effects[2], FK::ShadowAngle), L"45");
    EXPECT_EQ(EffectText(effects[2], FK::ColorBrandColor), L"No");
    EXPECT_EQ(EffectText(effects[3], FK::StrokeThicknessLeft), L"0.350000");
    EXPECT_EQ(EffectText(effects[3], FK::ColorBrandColor), L"Secondary");
    EXPECT_EQ(effects[3].Properties.back().Key, FK::ColorBrandColor);
    // A generic effect stores just the properties it is given; nothing is filled in for an empty
    // list.
    EXPECT_TRUE(effects[4].Properties.empty());
}

// The process locale changes only in a process of its own.
void FormatEffectNumbersUnderADecimalCommaLocale()
{
    // Exit code 2 means that the locale isn't installed, so a failed run can be told from wrong
    // formatting, which exits with 1.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
    {
        std::exit(2);
    }
    // Formatting that follows the locale would give "3,000000" here. The last value also checks
    // rounding: 30 / 19 is 1.5789473..., stored as "1.578947".
    const bool fixed = FixedSixDecimals(3) == L"3.000000" && FixedSixDecimals(0.35) == L"0.350000" &&
                       FixedSixDecimals(-1.5) == L"-1.500000" && FixedSixDecimals(30.0 / 19.0) == L"1.578947";
    std::exit(fixed ? 0 : 1);
}

TEST(BuiltInTemplateBuilder, EffectNumbersIgnoreTheProcessLocale)
{
    // In this style the child process runs the test program anew up to this statement instead of
    // going on from a plain fork, so the locale is changed in a fresh process and the other tests
    // keep theirs.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FormatEffectNumbersUnderADecimalCommaLocale(), testing::ExitedWithCode(0), "");
}

// In a widget, binding a key of the application data renames the node to that key and makes no
// field. In other categories the same binding makes an ordinary field. Keys that only resemble
// application data make fields in both.
TEST(BuiltInTemplateBuilder, BindingsMakeFieldsExceptForApplicationDataOfWidgets)
{
    for (const bool widget : {false, true})
    {
        TemplateBuilder builder = Builder(widget ? L"Widgets" : L"Chat");
        const std::wstring message =
            builder.Text(L"Message", 0, 0, 100, 40, L"", 20, L"#FFFFFFFF", L"Normal", L"Left", L"Top", L"Text");
        const std::wstring score =
            builder.Text(L"Score", 0, 0, 100, 40, L"", 20, L"#FFFFFFFF", L"Normal", L"Left", L"Top", L"Text");
        builder.Bind(message, L"chat.message.text", L"Message", L"Hello", L"Text", L"Text");
        // "message" alone is no column of the chat data.
        builder.Bind(score, L"chat.message", L"Chat", L"", L"Text", L"Text");
        builder.Bind(score, L"HomeScore", L"Home score", L"0", L"Text", L"Text");
        // A binding to an unknown node must not leave a field behind; the count below would show
        // it.
        builder.Bind(L"no such node", L"Away", L"Away", L"0", L"Text", L"Text");
        const M::Templates::BuiltInMotionTemplateDefinition d = builder.Finish();
        const std::vector<M::MotionTemplateDocumentDataFieldRecord>& fields = d.Document.DataFields;
        // The chat template keeps the message, "chat.message" and "HomeScore". The widget loses
        // the first, which became application data, so two remain.
        ASSERT_EQ(fields.size(), widget ? 2u : 3u) << widget;
        const std::wstring field1 = std::wstring(kId) + L"-field-1";
        if (widget)
        {
            EXPECT_EQ(Node(d, message).Name, L"chat.message.text");
            EXPECT_EQ(Node(d, message).DataFieldId, L"");
        }
        else
        {
            EXPECT_EQ(Node(d, message).Name, L"Message");
            EXPECT_EQ(Node(d, message).DataFieldId, field1);
            EXPECT_EQ(fields[0].Key, L"chat.message.text");
            EXPECT_EQ(fields[0].DefaultValue, L"Hello");
        }
        // The node bound twice points to its second field.
        const M::MotionTemplateDocumentDataFieldRecord& last = fields.back();
        EXPECT_EQ(Node(d, score).DataFieldId, last.Id);
        // Numbers have no gaps: in a widget the skipped binding uses none up, so the last field is
        // "-field-2" there and "-field-3" in the chat template.
        EXPECT_EQ(last.Id, std::wstring(kId) + L"-field-" + std::to_wstring(fields.size()));
        EXPECT_EQ(last.Key, L"HomeScore");
        EXPECT_EQ(last.Name, L"Home score");
        EXPECT_EQ(last.Kind, L"Text");
        EXPECT_EQ(last.SourceName, L"Text");
        EXPECT_EQ(last.Order, fields.size() - 1);
        EXPECT_TRUE(last.RuntimeVisible);
        EXPECT_TRUE(last.Exposed);
    }
}

// Two equal images differ only in the platform of their default icon, so what changes on one and
// not on the other comes from the icon bound to it.
TEST(BuiltInTemplateBuilder, PlatformIconsOfTheDefaultPlatformAreFittedOutsideLiveChat)
{
    for (const std::wstring category : {L"Chat", L"Live Chat"})
    {
        TemplateBuilder builder = Builder(category);
        const std::wstring icon = builder.Element(L"Image", L"Icon", 10, 10, 30, 30, 0, {});
        const std::wstring other = builder.Element(L"Image", L"Other", 10, 10, 30, 30, 0, {});
        // Corner and image fill are added before the binding, since the test is about what happens
        // to effects the node already has.
        builder.Corner(icon, 8);
        builder.Effect(icon, L"ImageFill", {{FK::ImageFillSizeMode, L"Fill"}});
        builder.Corner(other, 8);
        builder.Bind(icon, L"PlatformIcon", L"Icon", M::Sources::PlatformChatIconPath(L"YouTube"), L"Image", L"Image");
        builder.Bind(other, L"PlatformIcon", L"Icon", M::Sources::PlatformChatIconPath(L"Twitch"), L"Image", L"Image");
        const M::Templates::BuiltInMotionTemplateDefinition d = builder.Finish();
        // Only the size depends on the category: 30 by 30 becomes 47 by 40 outside "Live Chat".
        // The effect checks below hold for both.
        const double width = category == L"Live Chat" ? 30 : 47;
        const double height = category == L"Live Chat" ? 30 : 40;
        EXPECT_EQ(Node(d, icon).Width, width);
        EXPECT_EQ(Node(d, icon).Height, height);
        // The size is held twice, in the node fields and in the typed records, and both have to
        // change together.
        EXPECT_EQ(Property(Node(d, icon), EK::Width)->Number, width);
        EXPECT_EQ(Property(Node(d, icon), EK::Height)->Number, height);
        EXPECT_EQ(Node(d, other).Width, 30.0);
        // The icon lost its corner, kept its image fill in fit mode; the other keeps its corner.
        ASSERT_EQ(d.Document.Effects.size(), 2u);
        EXPECT_EQ(d.Document.Effects[0].Kind, L"ImageFill");
        // Removing the corner, which had order 0, doesn't renumber what is left, so the image fill
        // keeps order 1.
        EXPECT_EQ(d.Document.Effects[0].Order, 1u);
        EXPECT_EQ(EffectText(d.Document.Effects[0], FK::ImageFillSizeMode), L"Fit");
        EXPECT_EQ(d.Document.Effects[1].NodeId, other);
    }
}

TEST(BuiltInTemplateBuilder, AnimationsDelayEntrancesAndEaseExitsByExactStoryboard)
{
    // The storyboard name is matched exactly. "Transition In" adds 0.3 to the delay, so 0.1
    // becomes 0.4, and "Transition Out" selects QuadIn. Every other spelling or name keeps its
    // delay and takes QuadOut.
    const struct
    {
        const wchar_t* storyboard;
        double delay;
        double expectedDelay;
        const wchar_t* easing;
    } cases[] = {{L"Transition In", 0.1, 0.4, L"QuadOut"}, {L"Data Change In", 0, 0, L"QuadOut"},
                 {L"Transition Out", 0.2, 0.2, L"QuadIn"}, {L"transition in", 0.1, 0.1, L"QuadOut"},
                 {L"Transition out", 0, 0, L"QuadOut"},    {L"Custom Event", 0.05, 0.05, L"QuadOut"}};
    TemplateBuilder builder = Builder();
    for (const auto& c : cases)
    {
        // The target "any" is no node of this template. Animate stores it unchecked, and Finish
        // keeps the record.
        builder.Animate(L"any", c.storyboard, L"fade", L"None", 0.22, c.delay);
    }
    builder.AnimateComposition(L"Left");
    const M::Templates::BuiltInMotionTemplateDefinition d = builder.Finish();
    const std::vector<M::MotionTemplateDocumentAnimationRecord>& animations = d.Document.Animations;
    // The six calls and the two from AnimateComposition. No motion direction is set, so Finish
    // adds none of its own.
    ASSERT_EQ(animations.size(), std::size(cases) + 2);
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        const M::MotionTemplateDocumentAnimationRecord& a = animations[i];
        EXPECT_EQ(a.Id, std::wstring(kId) + L"-animation-" + std::to_wstring(i + 1));
        EXPECT_EQ(a.Order, i);
        EXPECT_EQ(a.TargetNodeId, L"any");
        EXPECT_EQ(a.Storyboard, cases[i].storyboard);
        EXPECT_EQ(a.DisplayName, L"fade");
        EXPECT_NEAR(a.DelaySeconds, cases[i].expectedDelay, 1e-12) << i;
        EXPECT_EQ(a.Easing, cases[i].easing) << i;
        EXPECT_DOUBLE_EQ(a.DurationSeconds, 0.22);
        EXPECT_EQ(a.Speed, 1.0);
        EXPECT_TRUE(a.Enabled);
        EXPECT_FALSE(a.Reverse || a.HasStartKeyframe || a.HasEndKeyframe);
        EXPECT_EQ(a.StartKeyframe, M::MotionTemplateAnimationKeyframeRecord{});
        EXPECT_TRUE(a.Parameters.empty());
    }
    const M::MotionTemplateDocumentAnimationRecord& in = animations[std::size(cases)];
    const M::MotionTemplateDocumentAnimationRecord& out = animations[std::size(cases) + 1];
    const std::wstring content = std::wstring(kId) + L"-node-2";
    EXPECT_EQ(in.TargetNodeId, content);
    EXPECT_EQ(in.PresetId, L"fly");
    EXPECT_EQ(in.Direction, L"Left");
    // The composition entrance goes through the same shift as the cases above: a delay of 0
    // becomes 0.3, while the exit stays at 0.
    EXPECT_NEAR(in.DelaySeconds, 0.3, 1e-12);
    EXPECT_DOUBLE_EQ(in.DurationSeconds, 0.36);
    EXPECT_EQ(out.Order, in.Order + 1);
    EXPECT_EQ(out.Easing, L"QuadIn");
    EXPECT_EQ(out.Direction, L"Left");
    EXPECT_DOUBLE_EQ(out.DelaySeconds, 0.0);
    EXPECT_DOUBLE_EQ(out.DurationSeconds, 0.26);
}

} // namespace

namespace
{

TEST(BuiltInTemplateBuilder, LightTextsGetContrastByLumaAndSize)
{
    // Size decides the stroke: 48 and more gives 1.5, and 47.9 still gives 0.7. The red is too
    // dark to need contrast, the light blue isn't. Colours with zero alpha, without alpha digits
    // or with characters that aren't hexadecimal add nothing, while lower-case digits are read
    // like upper-case ones.
    const struct
    {
        const wchar_t* colour;
        double size;
        const wchar_t* thickness; // empty: nothing added
    } cases[] = {{L"#FFFFFFFF", 48, L"1.500000"}, {L"#FFFFFFFF", 47.9, L"0.700000"},
                 {L"#FFE05A47", 60, L""},         {L"#FF60A5FA", 30, L"0.700000"},
                 {L"#00FFFFFF", 60, L""},         {L"#FFFFFF", 60, L""},
                 {L"#FFffffff", 60, L"1.500000"}, {L"#FFGGGGGG", 60, L""}};
    for (const auto& c : cases)
    {
        TemplateBuilder builder = Builder();
        const std::wstring text =
            builder.Text(L"T", 0, 0, 100, 40, L"x", c.size, c.colour, L"Bold", L"Left", L"Top", L"Text");
        // Contrast comes from this call: in the cases that add nothing the document has no effects
        // at all, so Text adds none by itself.
        builder.TextContrast(text, c.colour, c.size);
        const M::Templates::BuiltInMotionTemplateDefinition d = builder.Finish();
        const std::wstring thickness = c.thickness;
        if (thickness.empty())
        {
            EXPECT_TRUE(d.Document.Effects.empty()) << c.colour;
            continue;
        }
        // A stroke followed by a soft shadow. Only the stroke thickness varies with the size; the
        // shadow values are the same in each case.
        ASSERT_EQ(d.Document.Effects.size(), 2u) << c.colour;
        EXPECT_EQ(d.Document.Effects[0].Kind, L"Stroke");
        EXPECT_EQ(EffectText(d.Document.Effects[0], FK::Color), L"#B8121925");
        EXPECT_EQ(EffectText(d.Document.Effects[0], FK::StrokeThicknessLeft), thickness) << c.colour << c.size;
        EXPECT_EQ(d.Document.Effects[1].Kind, L"Shadow");
        EXPECT_EQ(EffectText(d.Document.Effects[1], FK::ShadowDistance), L"1.000000");
        EXPECT_EQ(EffectText(d.Document.Effects[1], FK::ShadowBlur), L"6.000000");
        EXPECT_EQ(EffectText(d.Document.Effects[1], FK::Opacity), L"70.000000");
    }
}

TEST(BuiltInTemplateBuilder, TypefacesPinTheFontAndEditorialMotionKeyframesTheBox)
{
    TemplateBuilder builder = Builder();
    const std::wstring text =
        builder.Text(L"T", 100, 200, 500, 100, L"x", 40, L"#FFFFFFFF", L"Bold", L"Left", L"Top", L"Text");
    // Ten base records, then Size, Fill, Stroke and Text, so Font is at index 14. Reading this
    // index again after Finish proves that Typeface changed the record in place.
    const std::size_t fontPlace = 14;
    ASSERT_EQ(builder.FindNode(text)->Properties[fontPlace].Key, EK::Font);
    builder.Typeface(text, L"Georgia", L"Italic");
    builder.Typeface(L"no such node", L"Arial", L"Normal");
    // Set before the motions are made, because their keyframes carry the rotation of the node.
    builder.FindNode(text)->RotationDegrees = 5;
    // The arguments after the id are the delay, the scale at the start and the vertical offset at
    // the start. The first motion only scales, the second only shifts.
    builder.EditorialMotion(text, 0.1, 0.88, 0);
    builder.EditorialMotion(text, 0, 1, 14);
    builder.EditorialMotion(L"no such node", 0, 1, 14);
    const M::Templates::BuiltInMotionTemplateDefinition d = builder.Finish();
    const M::MotionTemplateDocumentNodeRecord& node = Node(d, text);
    EXPECT_EQ(node.Properties[fontPlace].Text, L"Georgia");
    EXPECT_EQ(Property(node, EK::Style)->Text, L"Italic");
    // Switched off so that the chosen font isn't replaced by the brand font; the weight given to
    // Text is left alone.
    EXPECT_FALSE(Property(node, EK::ReplaceWithBrandFont)->Boolean);
    EXPECT_EQ(Property(node, EK::Weight)->Text, L"Bold");

    // Two editorial motions of two animations each; without a direction the finish adds none.
    const auto animations = AnimationsOf(d, text);
    ASSERT_EQ(animations.size(), 4u);
    const M::MotionTemplateDocumentAnimationRecord& in = *animations[0];
    EXPECT_EQ(in.Storyboard, L"Transition In");
    EXPECT_EQ(in.PresetId, L"custom-keyframe");
    EXPECT_EQ(in.DisplayName, L"Custom Keyframe");
    EXPECT_EQ(in.Easing, L"CubicEasingOut");
    EXPECT_NEAR(in.DelaySeconds, 0.4, 1e-12);
    EXPECT_DOUBLE_EQ(in.DurationSeconds, 0.46);
    EXPECT_TRUE(in.HasStartKeyframe && in.HasEndKeyframe);
    // Scaling by 0.88 keeps the centre: the width is 500 * 0.88 = 440 and X moves in by half of
    // the lost 60, to 130. The height is 88 and Y moves by half of 12, to 206.
    EXPECT_DOUBLE_EQ(in.StartKeyframe.X, 130);
    EXPECT_DOUBLE_EQ(in.StartKeyframe.Y, 206);
    EXPECT_DOUBLE_EQ(in.StartKeyframe.Width, 440);
    EXPECT_DOUBLE_EQ(in.StartKeyframe.Height, 88);
    EXPECT_EQ(in.StartKeyframe.RotationDegrees, 5.0);
    EXPECT_EQ(in.StartKeyframe.Opacity, 0.0);
    EXPECT_EQ(in.EndKeyframe, (M::MotionTemplateAnimationKeyframeRecord{100, 200, 500, 100, 5, 1}));
    const M::MotionTemplateDocumentAnimationRecord& out = *animations[1];
    EXPECT_EQ(out.Storyboard, L"Transition Out");
    EXPECT_EQ(out.Easing, L"CubicEasingIn");
    EXPECT_DOUBLE_EQ(out.DelaySeconds, 0.0);
    EXPECT_DOUBLE_EQ(out.DurationSeconds, 0.22);
    // The exit swaps the two keyframes, so the text leaves to the box and opacity it came from.
    EXPECT_EQ(out.StartKeyframe, in.EndKeyframe);
    EXPECT_EQ(out.EndKeyframe, in.StartKeyframe);
    // Scale 1 leaves the size alone and the offset of 14 moves only the start: Y is 200 + 14 =
    // 214.
    EXPECT_EQ(animations[2]->StartKeyframe, (M::MotionTemplateAnimationKeyframeRecord{100, 214, 500, 100, 5, 0}));
}

} // namespace

namespace
{

// One call to Subtitle builds three elements: the bar, the text bound to the subtitle field, and
// the highlight. The cases switch its options so that the order of the optional effects and
// animations can be checked as a whole.
TEST(BuiltInTemplateBuilder, SubtitleGroupsPlaceABarTheBoundTextAndItsHighlight)
{
    struct Case
    {
        const char* name;
        std::wstring background;
        std::wstring mode;
        bool pulse, boxed, top, rounded, dashed;
    };
    // The third case asks for pulse and dashes together, where the dashed animation wins. The last
    // one shows that only the exact "None" turns the highlight off.
    const std::vector<Case> cases = {
        {"bar at the bottom, pulsing", L"#CC101820", L"Word", true, false, false, false, false},
        {"no bar at the top, rounded", L"", L"Phrase", false, true, true, true, false},
        {"dashed wins over the pulse", L"#CC101820", L"None", true, true, false, false, true},
        {"lower-case none stays enabled", L"#CC101820", L"none", false, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        TemplateBuilder builder(L"Subtitles", L"Caption", L"orvex-built-in-subtitle-Caption", L"Caption", {});
        builder.Subtitle(c.background, L"#FFFFFFFF", L"#FF00E0FF", L"#6600E0FF", c.mode, c.pulse, c.boxed, c.top,
                         c.rounded, c.dashed);
        const M::Templates::BuiltInMotionTemplateDefinition d = builder.Finish();
        const M::MotionTemplateDocumentSnapshot& doc = d.Document;
        EXPECT_EQ(d.LibraryKind, L"Subtitle") << c.name;
        EXPECT_EQ(doc.SourceTemplateId, L"native-subtitle-template-designer") << c.name;
        // Two layers and three elements. The bar is created even without a background, so the
        // indexes below hold for every case.
        ASSERT_EQ(doc.Nodes.size(), 5u) << c.name;
        const M::MotionTemplateDocumentNodeRecord& bar = doc.Nodes[2];
        const M::MotionTemplateDocumentNodeRecord& text = doc.Nodes[3];
        const M::MotionTemplateDocumentNodeRecord& highlight = doc.Nodes[4];
        EXPECT_EQ(bar.Name, L"Subtitle Background");
        EXPECT_EQ(highlight.Name, L"Highlight");
        EXPECT_EQ(text.ElementKind, L"Subtitle Base");
        EXPECT_EQ(highlight.ElementKind, L"Empty");
        // The bar starts 12 units above the text in both positions: 48 and 60 at the top, 868 and
        // 880 at the bottom.
        EXPECT_EQ(bar.Y, c.top ? 48.0 : 868.0) << c.name;
        EXPECT_EQ(text.Y, c.top ? 60.0 : 880.0) << c.name;
        EXPECT_EQ(highlight.Y, text.Y);
        // Without a background the bar is hidden and its fill is fully transparent, instead of
        // being left out.
        EXPECT_EQ(bar.Visible, !c.background.empty()) << c.name;
        EXPECT_EQ(Property(bar, EK::Fill)->Text, c.background.empty() ? L"#00000000" : c.background);
        // A "Subtitle Base" element doesn't take the TextType record that an ordinary text has.
        EXPECT_EQ(Property(text, EK::TextType), nullptr);
        EXPECT_EQ(Property(text, EK::Text)->Text, L"Every story deserves to be heard clearly.");
        ASSERT_EQ(doc.DataFields.size(), 1u);
        EXPECT_EQ(doc.DataFields[0].Key, L"SubtitleText");
        EXPECT_EQ(doc.DataFields[0].SourceName, L"Subtitle Runtime");
        EXPECT_EQ(text.DataFieldId, doc.DataFields[0].Id);

        EXPECT_EQ(Property(highlight, EK::SubtitleHighlightEnabled)->Boolean, c.mode != L"None") << c.name;
        EXPECT_EQ(Property(highlight, EK::SubtitleHighlightMode)->Text, c.mode);
        EXPECT_EQ(Property(highlight, EK::SubtitleHighlightCornerRadius)->Number, c.rounded ? 9.0 : 0.0);
        EXPECT_EQ(Property(highlight, EK::SubtitleProgress)->Number, 1.0);
        // Depends on the pulse option alone: in the dashed case the record is missing too,
        // although no pulse animation is made there.
        EXPECT_EQ(Property(highlight, EK::SubtitleActiveWordIndex) != nullptr, !c.pulse) << c.name;

        std::vector<std::wstring> effects;
        for (const M::MotionTemplateDocumentEffectRecord& e : doc.Effects)
        {
            // Joins each effect kind with the element it belongs to, so one list comparison checks
            // kind, target and order together.
            effects.push_back(e.Kind + (e.NodeId == bar.Id ? L"@bar" : e.NodeId == text.Id ? L"@text" : L"@mark"));
        }
        std::vector<std::wstring> expected;
        if (c.rounded)
        {
            expected.push_back(L"Corner@bar");
        }
        // Without a bar behind it the light text gets the contrast stroke and shadow. They belong
        // to the text and come before the highlight's effects.
        if (c.background.empty())
        {
            expected.insert(expected.end(), {L"Stroke@text", L"Shadow@text"});
        }
        expected.push_back(L"Fill@mark");
        if (c.boxed)
        {
            expected.push_back(L"Bounding@mark");
        }
        if (c.dashed)
        {
            expected.push_back(L"Stroke@mark");
        }
        EXPECT_EQ(effects, expected) << c.name;
        for (const M::MotionTemplateDocumentEffectRecord& e : doc.Effects)
        {
            if (e.NodeId == highlight.Id)
            {
                EXPECT_EQ(EffectText(e, FK::ColorBrandColor), L"No");
            }
        }

        std::vector<std::wstring> animations;
        for (const M::MotionTemplateDocumentAnimationRecord& a : doc.Animations)
        {
            animations.push_back(a.Storyboard + L"/" + a.PresetId);
        }
        std::vector<std::wstring> expectedAnimations;
        // At most one continuous animation is made, and the dashed one is asked for first, as in
        // the builder's result.
        if (c.dashed)
        {
            expectedAnimations.push_back(L"Continuous/stroke-offset");
        }
        else if (c.pulse)
        {
            expectedAnimations.push_back(L"Continuous/custom-keyframe");
            // The pulse starts from the highlight's box at opacity 0.45. The box is centred on the
            // canvas: 280 + 1360 = 1640, which leaves 280 on the right.
            EXPECT_EQ(doc.Animations[0].StartKeyframe,
                      (M::MotionTemplateAnimationKeyframeRecord{280, text.Y, 1360, 136, 0, 0.45}));
        }
        // The document's only transitions are this one pair, and they come after the continuous
        // animation.
        expectedAnimations.insert(expectedAnimations.end(), {L"Transition In/fade", L"Transition Out/fade"});
        EXPECT_EQ(animations, expectedAnimations) << c.name;
        // Subtitles open with the text selected, where other templates select the content layer.
        EXPECT_EQ(doc.SelectedNodeId, text.Id);
        EXPECT_EQ(doc.SelectedNodeIds, std::vector<std::wstring>{text.Id});
    }
}

} // namespace

namespace
{

// Builds one element of each media and live data kind in a single template and checks the values
// the caller didn't pass, since those are the builder's own defaults.
TEST(BuiltInTemplateBuilder, MediaAndLiveDataElementsCarryTheirFixedStyles)
{
    TemplateBuilder builder = Builder();
    const std::wstring image = builder.Image(L"Logo", 0, 0, 64, 64, L"");
    const std::wstring qr =
        builder.QrCode(L"Join", 0, 0, 200, 200, L"https://example.invalid/join", L"#FF000000", L"#FFFFFFFF");
    const std::wstring ticker = builder.Ticker(L"News", 0, 1000, 1920, 60, L"Breaking", 30, L"#FFFFFFFF", L"Left");
    const std::wstring timer = builder.Timer(L"Countdown", 0, 0, 300, 100, 64, L"#FFFFFFFF", 300);
    const std::wstring clock =
        builder.Text(L"Clock", 0, 0, 200, 60, L"12:00", 30, L"#FFFFFFFF", L"Bold", L"Left", L"Top", L"Text");
    builder.ClockMode(clock, L"DateTime", L"HH:mm");
    // A second mode on the same node, to show that it overwrites the records of the first instead
    // of adding to them.
    builder.ClockMode(clock, L"Stopwatch", L"mm:ss");
    builder.ClockMode(L"no such node", L"DateTime", L"HH:mm");
    const std::wstring card = builder.Rectangle(L"Card", 0, 0, 400, 120, L"#FF000000", 0, 100);
    builder.FitChatHeight(card, clock, 22.5);
    const M::Templates::BuiltInMotionTemplateDefinition d = builder.Finish();

    EXPECT_EQ(Property(Node(d, image), EK::ImagePath)->Text, L"");
    // Only the image and the card bring an effect, so the fill is at index 0 and the fit at index
    // 1. Adding an effect to another element above would shift them.
    ASSERT_EQ(d.Document.Effects.size(), 2u);
    const M::MotionTemplateDocumentEffectRecord& fill = d.Document.Effects[0];
    EXPECT_EQ(fill.Kind, L"ImageFill");
    EXPECT_EQ(fill.NodeId, image);
    EXPECT_EQ(EffectText(fill, FK::ImageFillSizeMode), L"Stretch");
    EXPECT_EQ(EffectText(fill, FK::ImageFillWrapX), L"false");
    EXPECT_EQ(EffectText(fill, FK::ImageFillScaleY), L"1");

    const M::MotionTemplateDocumentNodeRecord& code = Node(d, qr);
    EXPECT_EQ(code.ElementKind, L"QR Code");
    EXPECT_EQ(Property(code, EK::Text)->Text, L"https://example.invalid/join");
    EXPECT_EQ(Property(code, EK::QrErrorCorrectionLevel)->Text, L"H");
    EXPECT_EQ(Property(code, EK::QrQuietZoneModules)->Number, 3.0);
    EXPECT_EQ(Property(code, EK::QrModuleStyle)->Text, L"Rounded");
    EXPECT_EQ(Property(code, EK::QrFinderStyle)->Text, L"Rounded");
    EXPECT_EQ(Property(code, EK::FillBrandColor)->Text, L"No");
    EXPECT_EQ(Property(code, EK::QrBackgroundColorBrandColor)->Text, L"No");

    const M::MotionTemplateDocumentNodeRecord& news = Node(d, ticker);
    EXPECT_EQ(news.ElementKind, L"Ticker");
    EXPECT_EQ(Property(news, EK::TickerDirection)->Text, L"Left");
    EXPECT_EQ(Property(news, EK::TickerGap)->Number, 72.0);
    EXPECT_EQ(Property(news, EK::TickerSpeed)->Number, 110.0);
    EXPECT_TRUE(Property(news, EK::TickerLoop)->Boolean);
    EXPECT_FALSE(Property(news, EK::TickerAppend)->Boolean);
    EXPECT_FALSE(Property(news, EK::TickerPaused)->Boolean);

    const M::MotionTemplateDocumentNodeRecord& countdown = Node(d, timer);
    EXPECT_EQ(countdown.ElementKind, L"Countdown Timer");
    // The one number of seconds passed to Timer is used both as the start and as the duration.
    EXPECT_EQ(Property(countdown, EK::TimerStartSeconds)->Number, 300.0);
    EXPECT_EQ(Property(countdown, EK::TimerDurationSeconds)->Number, 300.0);
    EXPECT_EQ(Property(countdown, EK::Weight)->Text, L"Bold");
    EXPECT_EQ(Property(countdown, EK::HorizontalAlign)->Text, L"Center");
    // A countdown has no text timer format; on the clock text below that record comes from
    // ClockMode.
    EXPECT_EQ(Property(countdown, EK::TextTimerFormat), nullptr);

    // The second clock mode replaced the first in place.
    const M::MotionTemplateDocumentNodeRecord& text = Node(d, clock);
    // Ten base records and the twelve text records from Size to VerticalAlign come first, so
    // TextType is at index 22.
    const std::size_t typePlace = 22;
    ASSERT_EQ(text.Properties[typePlace].Key, EK::TextType);
    EXPECT_EQ(text.Properties[typePlace].Text, L"Stopwatch");
    EXPECT_EQ(Property(text, EK::TextTimerFormat)->Text, L"mm:ss");
    EXPECT_EQ(Property(text, EK::TextDateTimeFormat)->Text, L"Custom");
    EXPECT_EQ(Property(text, EK::TextDateTimeCustomFormat)->Text, L"mm:ss");
    EXPECT_EQ(Property(text, EK::TimerDurationSeconds)->Number, 0.0);
    // A text has 25 records and the first clock mode appends five. The second one finds them all,
    // so the count stays at 30.
    EXPECT_EQ(text.Properties.size(), 25u + 5u);

    const M::MotionTemplateDocumentEffectRecord& fit = d.Document.Effects[1];
    EXPECT_EQ(fit.Kind, L"FitToText");
    EXPECT_EQ(fit.NodeId, card);
    // The effect sits on the card but names the text as its target: the card's height follows the
    // text, growing from a fixed bottom edge.
    EXPECT_EQ(EffectText(fit, FK::FitTarget), clock);
    EXPECT_EQ(EffectText(fit, FK::FitSizing), L"Height");
    EXPECT_EQ(EffectText(fit, FK::FitAnchor), L"Bottom");
    EXPECT_EQ(EffectText(fit, FK::FitPaddingTop), L"22.500000");
    EXPECT_EQ(EffectText(fit, FK::FitPaddingBottom), L"22");
}

// The placeholder is a background, a head and shoulders, with the bound image on top, so the
// silhouette shows through as long as there is no picture. All sizes are shares of the one size
// passed in.
TEST(BuiltInTemplateBuilder, PortraitPlaceholdersDrawASilhouetteUnderTheBoundImage)
{
    const Palette palette{L"#F51A1D24", L"#FF252A34", L"#FF57D6C7", L"#FFB8F2EA", L"#FFF8FAFC", L"#FFB8C0CC"};
    for (const bool circular : {false, true})
    {
        TemplateBuilder builder = Builder();
        std::wstring image = L"unset";
        // The last argument receives the id of the image node; the preset text "unset" would show
        // in the comparison below if it weren't written.
        AddPortraitPlaceholder(builder, 52, 908, 56, palette, circular, image);
        const M::Templates::BuiltInMotionTemplateDefinition d = builder.Finish();
        const std::vector<M::MotionTemplateDocumentNodeRecord>& nodes = d.Document.Nodes;
        ASSERT_EQ(nodes.size(), 6u);
        EXPECT_EQ(nodes[2].Name, L"Profile Background");
        EXPECT_EQ(nodes[2].ElementKind, circular ? L"Ellipse" : L"Rectangle");
        EXPECT_EQ(Property(nodes[2], EK::Fill)->Text, L"#FFB8F2EA");
        const M::MotionTemplateDocumentNodeRecord& head = nodes[3];
        EXPECT_EQ(head.Name, L"Profile Head");
        // With size 56 at 52, 908 the head starts 0.35 * 56 = 19.6 to the right and 0.19 * 56 =
        // 10.64 down, and is 0.3 * 56 = 16.8 wide. Its centre is at x 80, the middle of the
        // square.
        EXPECT_NEAR(head.X, 71.6, 1e-9);
        EXPECT_NEAR(head.Y, 918.64, 1e-9);
        EXPECT_NEAR(head.Width, 16.8, 1e-9);
        EXPECT_EQ(Property(head, EK::Fill)->Text, L"#FFB8C0CC");
        const M::MotionTemplateDocumentNodeRecord& shoulders = nodes[4];
        // The shoulders start 0.2 of the size in and 0.52 down, and measure 0.6 by 0.38 of it.
        // They end at 937.12 + 21.28 = 958.4, inside the square that ends at 964.
        EXPECT_NEAR(shoulders.X, 63.2, 1e-9);
        EXPECT_NEAR(shoulders.Y, 937.12, 1e-9);
        EXPECT_NEAR(shoulders.Width, 33.6, 1e-9);
        EXPECT_NEAR(shoulders.Height, 21.28, 1e-9);
        EXPECT_EQ(nodes[5].Id, image);
        EXPECT_EQ(nodes[5].Name, L"Profile Image");
        ASSERT_EQ(d.Document.DataFields.size(), 1u);
        EXPECT_EQ(d.Document.DataFields[0].Key, L"AuthorProfileImageUrl");
        EXPECT_EQ(d.Document.DataFields[0].SourceName, L"ImagePath");
        EXPECT_EQ(nodes[5].DataFieldId, d.Document.DataFields[0].Id);

        std::vector<std::wstring> corners;
        for (const M::MotionTemplateDocumentEffectRecord& e : d.Document.Effects)
        {
            if (e.Kind == L"Corner")
            {
                // Anything that isn't the image is labelled as background, so a corner on the head
                // or shoulders would show up as an extra entry.
                corners.push_back((e.NodeId == image ? L"image " : L"background ") + EffectText(e, FK::CornerAmount));
            }
        }
        // For a circle the image gets a radius of half the size, 56 / 2 = 28, and the background
        // needs no corner because it is an ellipse. The square form rounds both by 18.
        const std::vector<std::wstring> expected =
            circular ? std::vector<std::wstring>{L"image 28.000000"}
                     : std::vector<std::wstring>{L"background 18.000000", L"image 18.000000"};
        EXPECT_EQ(corners, expected);
    }
}

} // namespace
