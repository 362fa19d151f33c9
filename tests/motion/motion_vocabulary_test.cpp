/*
 * Pins down which spellings, property keys, values and defaults motion templates accept for
 * elements and effects, and the form in which they are stored. Most tests run a table or a small
 * hand-built document through free functions that either return a value or change their argument
 * and return a MotionResult. Failures are often compared by message key or message text, so those
 * strings are part of the tested behaviour. The branding fixture shares a constant palette, while
 * the effect reference fixture builds a small node tree to which its tests add effects step by
 * step.
 */
#include "runtime/motion/document/MotionDocumentEstimates.h"
#include "runtime/motion/document/MotionTemplateDocument.h"
#include "runtime/motion/vocabulary/MotionAnimationCatalogs.h"
#include "runtime/motion/vocabulary/MotionAnimationParameters.h"
#include "runtime/motion/vocabulary/MotionAuthoringRenderSettings.h"
#include "runtime/motion/vocabulary/MotionEffectVocabulary.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "runtime/motion/vocabulary/MotionText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using namespace Orvex::Native::Motion;
using Key = MotionTemplateElementPropertyKey;
using EK = MotionTemplateEffectPropertyKey;
using NodeKind = MotionTemplateDocumentNodeKind;

// Leaves Name, the geometry and the properties at their defaults; a test that needs them sets them
// on the returned record.
MotionTemplateDocumentNodeRecord Node(std::wstring id, NodeKind kind, std::wstring parent = {},
                                      std::wstring elementKind = {})
{
    MotionTemplateDocumentNodeRecord node;
    node.Id = std::move(id);
    node.Kind = kind;
    node.ParentId = std::move(parent);
    node.ElementKind = std::move(elementKind);
    return node;
}

// Order and Enabled keep their defaults. The default has to count as enabled, because the follow
// cycle test relies on links built here being active until it turns one off.
MotionTemplateDocumentEffectRecord Effect(std::wstring id, std::wstring nodeId, std::wstring kind,
                                          std::vector<MotionTemplateEffectPropertyRecord> properties = {})
{
    MotionTemplateDocumentEffectRecord effect;
    effect.Id = std::move(id);
    effect.NodeId = std::move(nodeId);
    effect.Kind = std::move(kind);
    effect.Properties = std::move(properties);
    return effect;
}

// ---- element kinds, property rules, branding ----

TEST(MotionVocabularyElementKinds, SpellingsNormalizeToTheCanonicalKind)
{
    // Case, outer whitespace, hyphens and underscores do not matter when a known kind is looked
    // up: "Count-Up_Timer" becomes "Count Up Timer". Some aliases map to another word, such as
    // circle to Ellipse. A kind that is not known is kept with its own casing and only loses the
    // outer spaces, so the result is not proof of a known kind.
    const struct
    {
        const wchar_t* text;
        const wchar_t* kind;
    } cases[] = {
        {L"", L"Empty"},
        {L" \t ", L"Empty"},
        {L"Count-Up_Timer", L"Count Up Timer"},
        {L"circle", L"Ellipse"},
        {L"CIRCLE", L"Ellipse"},
        {L"element", L"Empty"},
        {L" QR-code ", L"QR Code"},
        {L"qr code", L"QR Code"},
        {L"\tQR_CODE\r\n", L"QR Code"},
        {L"rect", L"Rectangle"},
        {L"Text3D", L"Text 3D"},
        {L"  My Custom Kind ", L"My Custom Kind"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(NormalizeMotionTemplateElementKind(c.text), c.kind) << c.text;
    }
}

// Unlike the normalizer, the family checks take the canonical spelling only: "qr code" is no QR
// code to them. A caller holding raw text has to normalize it first.
TEST(MotionVocabularyElementKinds, FamiliesCompareExactly)
{
    EXPECT_TRUE(MotionTemplateElementKindIsShapeLike(L"Rectangle"));
    EXPECT_FALSE(MotionTemplateElementKindIsShapeLike(L"rectangle"));
    EXPECT_TRUE(MotionTemplateElementKindIsTextLike(L"Subtitle Template"));
    EXPECT_FALSE(MotionTemplateElementKindIsTextLike(L"Empty"));
    EXPECT_TRUE(MotionTemplateElementKindIsImageLike(L"Image Sequence"));
    EXPECT_TRUE(MotionTemplateElementKindIsQrCode(L"QR Code"));
    EXPECT_FALSE(MotionTemplateElementKindIsQrCode(L"qr code"));
    EXPECT_TRUE(IsCanonicalElementKind(L"Count Up Timer"));
    // Square is not canonical, although a later test finds the Corner effect allowed on a node of
    // that kind.
    EXPECT_FALSE(IsCanonicalElementKind(L"Square"));
}

// The rule normalizes the kind itself, which is why "rect" may have a Fill. A brand colour key is
// judged by the colour it replaces: Text3DColorBrandColor is allowed for "Text 3D" and refused for
// "Text". An unknown kind still gets common keys such as X, but no Fill.
TEST(MotionVocabularyElementKinds, PropertyRuleNormalizesTheKindAndFollowsBrandTargets)
{
    const struct
    {
        const wchar_t* kind;
        Key key;
        bool allowed;
    } cases[] = {
        {L"rect", Key::Fill, true},
        {L"Image", Key::Fill, false},
        {L"QR Code", Key::Text, true},
        {L"QR Code", Key::Stroke, false},
        {L"Text", Key::TimerStartSeconds, true},
        {L"Ticker", Key::TimerStartSeconds, false},
        {L"Empty", Key::X, true},
        {L"Empty", Key::Fill, false},
        {L"Unknown Kind", Key::X, true},
        {L"Unknown Kind", Key::Fill, false},
        {L"Text 3D", Key::Text3DColorBrandColor, true},
        {L"Text", Key::Text3DColorBrandColor, false},
        {L"Rectangle", Key::FillBrandColor, true},
        {L"Image Sequence", Key::ImageSequenceLoop, true},
        {L"Image", Key::ImageSequenceLoop, false},
        {L"QR Code", Key::QrLogoShape, true},
        {L"Rectangle", Key::CubeGeometry, true},
        {L"Text", Key::CompositingMode, true},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(MotionTemplateElementPropertyIsAllowedForElementKind(c.kind, c.key), c.allowed)
            << c.kind << " " << static_cast<unsigned>(c.key);
    }
    // These key numbers are refused for each kind in the list, the subtitle kinds included.
    // Numbers 42 and 86 have no name in the key table either, as a later test shows.
    for (const wchar_t* kind : {L"Text", L"Subtitle Base", L"Subtitle Template", L"Empty", L"Rectangle"})
    {
        for (const unsigned key : {42u, 69u, 70u, 71u, 72u, 73u, 0u, 86u})
        {
            EXPECT_FALSE(MotionTemplateElementPropertyIsAllowedForElementKind(kind, static_cast<Key>(key)))
                << kind << " " << key;
        }
    }
}

TEST(MotionVocabularyElementKinds, DefaultColoursFollowTheKind)
{
    EXPECT_EQ(MotionTemplateDefaultElementFillColor(L"Subtitle Template"), L"#FF000000");
    EXPECT_EQ(MotionTemplateDefaultElementFillColor(L"Subtitle Base"), L"#FFFFFFFF");
    EXPECT_EQ(MotionTemplateDefaultElementFillColor(L"Empty"), L"#00000000");
    EXPECT_EQ(MotionTemplateDefaultElementFillColor(L"Ellipse"), L"#FF2563EB");
    EXPECT_EQ(MotionTemplateDefaultElementFillColor(L"Image"), L"#FF22C55E");
    EXPECT_EQ(MotionTemplateDefaultElementFillColor(L"Image Sequence"), L"#FF14B8A6");
    // The kind is compared exactly here, so the lower case spelling misses the rectangle's blue
    // and gets the white fallback. Callers have to pass the canonical kind.
    EXPECT_EQ(MotionTemplateDefaultElementFillColor(L"rectangle"), L"#FFFFFFFF");
    EXPECT_EQ(MotionTemplateDefaultElementStrokeColor(L"Rectangle"), L"#00000000");
    // Maps a brand colour key to the colour key it drives. A key that is itself a colour, such as
    // Fill, has no target and gives None, and effects follow the same rule.
    EXPECT_EQ(MotionTemplateElementBrandColorTarget(Key::QrLogoBackgroundColorBrandColor), Key::QrLogoBackgroundColor);
    EXPECT_EQ(MotionTemplateElementBrandColorTarget(Key::Fill), Key::None);
    EXPECT_EQ(MotionTemplateEffectBrandColorTarget(EK::GradientEndColorBrandColor), EK::GradientEndColor);
    EXPECT_EQ(MotionTemplateEffectBrandColorTarget(EK::Color), EK::None);
}

// Shares one palette and a builder for documents with a single node; each test brands its own
// copy, because branding changes the document in place.
class MotionVocabularyBranding : public ::testing::Test
{
protected:
    // The position decides which selection an entry serves: "Primary" takes the first colour and
    // "Secondary Text" the last. The first one is in lower case so that a change of case during
    // branding would show.
    const std::array<std::wstring, 4> brand_{L"#abcdef", L"#123456", L"#FEDCBA", L"#654321"};

    // Keeps the properties in the order given, since the tests read them back by index.
    MotionTemplateDocumentSnapshot DocumentWith(std::vector<MotionTemplateElementPropertyRecord> properties)
    {
        MotionTemplateDocumentSnapshot document;
        MotionTemplateDocumentNodeRecord node = Node(L"n1", NodeKind::Element, {}, L"Rectangle");
        node.Properties = std::move(properties);
        document.Nodes.push_back(node);
        return document;
    }
};

// Only the six colour digits are replaced. "#80112233" with the brand colour "#abcdef" becomes
// "#80abcdef": the 80 stays and the brand digits keep their lower case. A target without alpha
// digits, such as "#112233", is treated as opaque and gets FF.
TEST_F(MotionVocabularyBranding, TheTargetKeepsItsAlphaAndTakesTheBrandDigitsAsGiven)
{
    MotionTemplateDocumentSnapshot nine = DocumentWith(
        {ElementTextProperty(Key::Fill, L"#80112233"), ElementTextProperty(Key::FillBrandColor, L"Primary")});
    ASSERT_FALSE(ApplyMotionTemplateCollectionBranding(nine, brand_, L"Inter").Failed());
    EXPECT_EQ(nine.Nodes[0].Properties[0].Text, L"#80abcdef");

    MotionTemplateDocumentSnapshot seven = DocumentWith(
        {ElementTextProperty(Key::Fill, L"#112233"), ElementTextProperty(Key::FillBrandColor, L"Primary")});
    ASSERT_FALSE(ApplyMotionTemplateCollectionBranding(seven, brand_, L"Inter").Failed());
    EXPECT_EQ(seven.Nodes[0].Properties[0].Text, L"#FFabcdef");

    // A fully transparent target stays transparent, because its alpha of 00 is kept while the
    // digits change to 654321.
    MotionTemplateDocumentSnapshot text = DocumentWith({ElementTextProperty(Key::Stroke, L"#00000000"),
                                                        ElementTextProperty(Key::StrokeBrandColor, L"Secondary Text")});
    ASSERT_FALSE(ApplyMotionTemplateCollectionBranding(text, brand_, L"Inter").Failed());
    EXPECT_EQ(text.Nodes[0].Properties[0].Text, L"#00654321");
}

// Selection names are case sensitive, so "primary" is refused. Element and effect properties
// report the same kind of mistake under different message keys, which lets a caller tell whose
// setting was wrong.
TEST_F(MotionVocabularyBranding, InvalidSelectionsFailWithTheKeyOfTheirOwner)
{
    MotionTemplateDocumentSnapshot element = DocumentWith(
        {ElementTextProperty(Key::Fill, L"#80112233"), ElementTextProperty(Key::FillBrandColor, L"primary")});
    const MotionResult elementFailure = ApplyMotionTemplateCollectionBranding(element, brand_, L"Inter");
    EXPECT_EQ(elementFailure.Code, MotionErrorCode::InvalidArgument);
    EXPECT_EQ(elementFailure.MessageKey, L"native.387361ba030c6dc8");

    // The document has effects but no nodes, so this failure can only come from the effect's own
    // properties.
    MotionTemplateDocumentSnapshot effect;
    effect.Effects.push_back(
        Effect(L"e1", L"n1", L"Fill", {{EK::Color, L"#FF000000"}, {EK::ColorBrandColor, L"primary"}}));
    const MotionResult effectFailure = ApplyMotionTemplateCollectionBranding(effect, brand_, L"Inter");
    EXPECT_EQ(effectFailure.MessageKey, L"native.MotionTypes.e3056fb0358d");
    EXPECT_EQ(effectFailure.Message, L"A template brand color setting is invalid. Choose the color again.");

    // A missing target, a brand colour of nine characters and a target that is no colour.
    MotionTemplateDocumentSnapshot missing = DocumentWith({ElementTextProperty(Key::FillBrandColor, L"Primary")});
    EXPECT_TRUE(ApplyMotionTemplateCollectionBranding(missing, brand_, L"Inter").Failed());
    MotionTemplateDocumentSnapshot longBrand = DocumentWith(
        {ElementTextProperty(Key::Fill, L"#112233"), ElementTextProperty(Key::FillBrandColor, L"Primary")});
    // A palette entry has to be "#" and six digits, since the alpha comes from the target colour.
    EXPECT_TRUE(ApplyMotionTemplateCollectionBranding(longBrand, {L"#FFabcdef", L"", L"", L""}, L"Inter").Failed());
    MotionTemplateDocumentSnapshot notColour =
        DocumentWith({ElementTextProperty(Key::Fill, L"red"), ElementTextProperty(Key::FillBrandColor, L"Primary")});
    EXPECT_TRUE(ApplyMotionTemplateCollectionBranding(notColour, brand_, L"Inter").Failed());
}

TEST_F(MotionVocabularyBranding, NoLeavesTheTargetAndFontsFollowTheBrandUnlessTheyOptOut)
{
    // The node has no Fill, yet "No" does not fail. A missing target matters only once a brand
    // colour is really chosen, as the test for invalid selections shows.
    MotionTemplateDocumentSnapshot document =
        DocumentWith({ElementTextProperty(Key::FillBrandColor, L"No"), ElementTextProperty(Key::Font, L"Serif")});
    // Setting ReplaceWithBrandFont to false keeps the node's own font. The first node lacks that
    // property and is switched to the brand font, so absence means yes.
    MotionTemplateDocumentNodeRecord keeps = Node(L"n2", NodeKind::Element, {}, L"Text");
    keeps.Properties = {ElementTextProperty(Key::Font, L"Serif"),
                        ElementBooleanProperty(Key::ReplaceWithBrandFont, false)};
    document.Nodes.push_back(keeps);
    // Branding replaces an existing Font property but does not add one, so this node must end up
    // with no properties.
    MotionTemplateDocumentNodeRecord noFont = Node(L"n3", NodeKind::Element, {}, L"Text");
    document.Nodes.push_back(noFont);
    ASSERT_FALSE(ApplyMotionTemplateCollectionBranding(document, brand_, L"Inter").Failed());
    EXPECT_EQ(document.Nodes[0].Properties[1].Text, L"Inter");
    EXPECT_EQ(document.Nodes[1].Properties[0].Text, L"Serif");
    EXPECT_TRUE(document.Nodes[2].Properties.empty());

    // When branding is refused here, the font already in the document has to survive.
    MotionTemplateDocumentSnapshot untouched = DocumentWith({ElementTextProperty(Key::Font, L"Serif")});
    const MotionResult noBrandFont = ApplyMotionTemplateCollectionBranding(untouched, brand_, L"");
    EXPECT_EQ(noBrandFont.MessageKey, L"native.dc8bcbdc0df7df9a");
    EXPECT_EQ(untouched.Nodes[0].Properties[0].Text, L"Serif");
}

// ---- element property keys, values and defaults ----

TEST(MotionVocabularyElementProperties, NamesAndValueKindsFollowTheKeyTable)
{
    // The key numbers have gaps: 42 lies between used numbers and still has no name.
    EXPECT_EQ(ElementPropertyKeyName(Key::QrLogoBackgroundColorBrandColor), L"QrLogoBackgroundColorBrandColor");
    EXPECT_EQ(ElementPropertyKeyName(static_cast<Key>(42)), L"Unknown");
    EXPECT_EQ(ElementPropertyKeyName(static_cast<Key>(86)), L"Unknown");
    // Names are read without regard to case or outer spaces. The placeholder "Unknown" does not
    // read back as a key but gives None.
    EXPECT_EQ(ElementPropertyKeyFromName(L"  compositingmode "), Key::CompositingMode);
    EXPECT_EQ(ElementPropertyKeyFromName(L"Unknown"), Key::None);
    // Each row is a key number and its value kind. Keys 42, 0 and 99 get kind 2, the same as key
    // 1, and 42 has no name at all, so a returned kind does not prove that the key exists.
    const struct
    {
        unsigned key;
        std::uint32_t kind;
    } kinds[] = {{1, 2},  {11, 2}, {12, 1}, {17, 1}, {18, 3}, {23, 3}, {26, 1}, {29, 3}, {42, 2}, {62, 2},
                 {69, 3}, {70, 1}, {73, 2}, {74, 1}, {79, 1}, {80, 3}, {84, 3}, {85, 1}, {0, 2},  {99, 2}};
    for (const auto& c : kinds)
    {
        EXPECT_EQ(ElementPropertyValueKind(static_cast<Key>(c.key)), c.kind) << c.key;
    }
}

TEST(MotionVocabularyElementProperties, NumbersAreReadFromTheStartOfTheTrimmedText)
{
    // Reading stops at the first character that does not belong to the number, so "12px" gives 12.
    // Template overrides are stricter and refuse the same text.
    EXPECT_EQ(ParseElementPropertyNumber(L"12px"), 12.0);
    EXPECT_FALSE(ParseElementPropertyNumber(L"px").has_value());
    EXPECT_EQ(ParseElementPropertyNumber(L" 1e3\t"), 1000.0);
    EXPECT_FALSE(ParseElementPropertyNumber(L"   ").has_value());
    // Infinity is a valid result of the parser, so code that needs a finite number has to check
    // for it afterwards.
    EXPECT_TRUE(std::isinf(*ParseElementPropertyNumber(L"INF")));
    EXPECT_EQ(ParseElementPropertyBool(L" Yes "), true);
    EXPECT_EQ(ParseElementPropertyBool(L"off"), false);
    // Text that is no flag gives an empty optional, which keeps it apart from a real false.
    EXPECT_FALSE(ParseElementPropertyBool(L"maybe").has_value());
}

TEST(MotionVocabularyElementProperties, QrValuesNormalizeOrFail)
{
    // The quiet zone and the logo size are judged by the number, the other keys by the text. The
    // limits are inclusive: 16 passes and 16.5 fails, 30 passes and 31 fails. Colours need six or
    // eight hex digits with or without "#" and keep the spelling they came with, whereas effect
    // colours are rewritten to one form.
    const struct
    {
        Key key;
        const wchar_t* text;
        double number;
        const wchar_t* stored; // nullptr: fails
    } cases[] = {
        {Key::QrErrorCorrectionLevel, L"  Quartile  ", 0, L"Q"},
        {Key::QrErrorCorrectionLevel, L"q-", 0, L"Q"},
        {Key::QrErrorCorrectionLevel, L"very high", 0, nullptr},
        {Key::QrModuleStyle, L"Circles", 0, L"Dots"},
        {Key::QrLogoShape, L"circle", 0, L"Circle"},
        {Key::QrBackgroundColor, L"#A1B2C3", 0, L"#A1B2C3"},
        {Key::QrBackgroundColor, L"FFA1B2C3", 0, L"FFA1B2C3"},
        {Key::QrBackgroundColor, L"#ABC", 0, nullptr},
        {Key::QrBackgroundColor, L"#A1B2G3", 0, nullptr},
        {Key::QrQuietZoneModules, L"", 16, L""},
        {Key::QrQuietZoneModules, L"", 16.5, nullptr},
        {Key::QrLogoSizePercent, L"", 30, L""},
        {Key::QrLogoSizePercent, L"", 31, nullptr},
    };
    for (const auto& c : cases)
    {
        MotionTemplateElementPropertyRecord record = ElementTextProperty(c.key, c.text);
        // The text builder takes no number, so the number is put in afterwards for the two keys
        // that are judged by it.
        record.Number = c.number;
        const MotionResult result = NormalizeQrElementPropertyRecord(record);
        if (c.stored == nullptr)
        {
            // All refused QR values share one message key, whichever property was wrong.
            EXPECT_EQ(result.MessageKey, L"native.5eb337a84b1f710b") << c.text;
        }
        else
        {
            EXPECT_FALSE(result.Failed()) << c.text;
            EXPECT_EQ(record.Text, c.stored);
        }
    }
}

TEST(MotionVocabularyElementProperties, SubtitleHighlightValuesNormalizeOrFail)
{
    // A finite progress outside the range is pulled to the nearest end and is not an error: 1.5
    // becomes 1 and -2 becomes 0.
    MotionTemplateElementPropertyRecord progress = ElementNumberProperty(Key::SubtitleProgress, 1.5);
    ASSERT_FALSE(NormalizeSubtitleHighlightElementPropertyRecord(progress).Failed());
    EXPECT_EQ(progress.Number, 1.0);
    progress.Number = -2;
    ASSERT_FALSE(NormalizeSubtitleHighlightElementPropertyRecord(progress).Failed());
    EXPECT_EQ(progress.Number, 0.0);
    // Infinity is refused and not clamped to 1, so the finite check has to come before the clamp.
    progress.Number = std::numeric_limits<double>::infinity();
    EXPECT_EQ(NormalizeSubtitleHighlightElementPropertyRecord(progress).MessageKey, L"native.add23b407a1da21c");
    MotionTemplateElementPropertyRecord mode = ElementTextProperty(Key::SubtitleHighlightMode, L" Progress ");
    ASSERT_FALSE(NormalizeSubtitleHighlightElementPropertyRecord(mode).Failed());
    EXPECT_EQ(mode.Text, L"Progressive");
    // The corner radius is not clamped like the progress; a value that is too large is an error.
    MotionTemplateElementPropertyRecord radius = ElementNumberProperty(Key::SubtitleHighlightCornerRadius, 257);
    EXPECT_TRUE(NormalizeSubtitleHighlightElementPropertyRecord(radius).Failed());
}

TEST(MotionVocabularyElementProperties, ARectangleGetsExactlyItsDefaultsInOrder)
{
    const std::vector<MotionTemplateElementPropertyRecord> properties = DefaultElementProperties(L"rect", 200, 80);
    // The order is part of the expectation, and the checks below read by index: 3 is Width, 10 is
    // Fill, 11 is Stroke, 12 is CompositingMode and 13 is CubeGeometry. A key added to the
    // defaults has to be added here at the same place.
    const Key expected[] = {Key::X,
                            Key::Y,
                            Key::Z,
                            Key::Width,
                            Key::Height,
                            Key::RotationX,
                            Key::RotationY,
                            Key::RotationZ,
                            Key::ScaleZ,
                            Key::OpacityPercent,
                            Key::Fill,
                            Key::Stroke,
                            Key::CompositingMode,
                            Key::CubeGeometry};
    ASSERT_EQ(properties.size(), std::size(expected));
    for (std::size_t i = 0; i < properties.size(); ++i)
    {
        EXPECT_EQ(properties[i].Key, expected[i]) << i;
        // A default must carry the value kind that the key table gives for its key, so the two
        // cannot drift apart.
        EXPECT_EQ(properties[i].ValueKind, ElementPropertyValueKind(expected[i])) << i;
    }
    EXPECT_EQ(properties[3].Number, 200);
    // The blue of the canonical Rectangle shows that "rect" was normalized before the colour was
    // looked up; a spelling that is not canonical would have given white.
    EXPECT_EQ(properties[10].Text, L"#FF2563EB");
    EXPECT_EQ(properties[11].Text, L"#00000000");
    EXPECT_EQ(properties[12].Text, L"Blend");
    EXPECT_FALSE(properties[13].Boolean);
}

TEST(MotionVocabularyElementProperties, TextAndQrDefaultsCarryTheirSamples)
{
    MotionTemplateDocumentNodeRecord text = Node(L"t", NodeKind::Element, {}, L"Text");
    text.Properties = DefaultElementProperties(L"Text", 300, 100);
    // The fallbacks passed here differ from the expected values, so a missing default fails the
    // test and is not hidden by the fallback.
    EXPECT_EQ(ElementNumberOr(text, Key::Size, 0), 72);
    EXPECT_EQ(ElementTextOr(text, Key::Weight, L""), L"SemiBold");
    EXPECT_EQ(ElementTextOr(text, Key::Text, L""), L"TextBlock");
    EXPECT_EQ(ElementTextOr(text, Key::Fill, L""), L"#FF000000");
    EXPECT_EQ(ElementTextOr(text, Key::Font, L""), L"Segoe UI");
    EXPECT_EQ(ElementTextOr(text, Key::VerticalAlign, L""), L"Top");
    MotionTemplateDocumentNodeRecord qr = Node(L"q", NodeKind::Element, {}, L"QR Code");
    qr.Properties = DefaultElementProperties(L"QR Code", 100, 100);
    EXPECT_EQ(ElementTextOr(qr, Key::Text, L""), kMotionTemplateQrPlaceholderText);
    // Ties the defaults to the property rule: a new element must not start with a key that its own
    // kind refuses. Keys 69 to 73 are checked by number as well, because they must stay out of
    // these defaults.
    for (const wchar_t* kind : {L"Subtitle Base", L"Subtitle Template", L"Image"})
    {
        for (const auto& property : DefaultElementProperties(kind, 1, 1))
        {
            EXPECT_FALSE(static_cast<unsigned>(property.Key) >= 69 && static_cast<unsigned>(property.Key) <= 73);
            EXPECT_TRUE(MotionTemplateElementPropertyIsAllowedForElementKind(kind, property.Key));
        }
    }
}

TEST(MotionVocabularyElementProperties, ReadersAndMirrorsTakeTheFirstRecordOfTheKey)
{
    MotionTemplateDocumentNodeRecord node = Node(L"n", NodeKind::Element, {}, L"Rectangle");
    // The records are of different types on purpose, since each reader has to convert whatever
    // type it finds under the key.
    node.Properties = {ElementTextProperty(Key::Fill, L"   "), ElementNumberProperty(Key::Width, 0.1),
                       ElementBooleanProperty(Key::CubeGeometry, true), ElementTextProperty(Key::Text, L"7.5kg")};
    // Text made of spaces only counts as missing, so the fallback is used.
    EXPECT_EQ(ElementTextOr(node, Key::Fill, L"fallback"), L"fallback");
    // Numbers become text with 17 significant digits, enough to read the same double back. That is
    // why 0.1 shows its rounding tail.
    EXPECT_EQ(ElementTextOr(node, Key::Width, L""), L"0.10000000000000001");
    EXPECT_EQ(ElementTextOr(node, Key::CubeGeometry, L""), L"true");
    // A flag reads as 1 or as "true", and text is read up to the end of its leading number, so
    // "7.5kg" gives 7.5.
    EXPECT_EQ(ElementNumberOr(node, Key::CubeGeometry, 0), 1);
    EXPECT_EQ(ElementNumberOr(node, Key::Text, 0), 7.5);
    // Replaces the record where it stands. The size stays at 4 and Fill stays at index 0, so other
    // positions are not disturbed.
    UpsertElementProperty(node.Properties, ElementTextProperty(Key::Fill, L"#FF000000"));
    EXPECT_EQ(node.Properties.size(), 4u);
    EXPECT_EQ(node.Properties[0].Text, L"#FF000000");
    // Copies a property into the matching field of the node. The width is kept at 1 or more, so
    // 0.25 becomes 1, while RotationZ goes to RotationDegrees unchanged.
    SynchronizeNodeFromElementProperty(node, ElementNumberProperty(Key::Width, 0.25));
    SynchronizeNodeFromElementProperty(node, ElementNumberProperty(Key::RotationZ, 30));
    EXPECT_EQ(node.Width, 1.0);
    EXPECT_EQ(node.RotationDegrees, 30);
}

TEST(MotionVocabularyElementProperties, OnlyTheSubtitleTemplateHasFixedElements)
{
    MotionTemplateDocumentSnapshot document;
    // The highlight is recognised with its kind in lower case, so that spelling is also part of
    // the check.
    MotionTemplateDocumentNodeRecord highlight = Node(L"h", NodeKind::Element, {}, L"empty");
    highlight.Name = L"Highlight";
    MotionTemplateDocumentNodeRecord background = Node(L"b", NodeKind::Element, {}, L"Rectangle");
    background.Name = L"Subtitle Background";
    MotionTemplateDocumentNodeRecord base = Node(L"s", NodeKind::Element, {}, L"subtitle base");
    // The same node is fixed or free depending on the document: without the subtitle template's id
    // the base element is an ordinary one.
    EXPECT_FALSE(MotionNodeIsFixedSubtitleTemplateElement(document, base));
    // The template id is compared exactly, so one trailing space is enough to make it a different
    // template.
    document.SourceTemplateId = L"native-subtitle-template-designer ";
    EXPECT_FALSE(MotionDocumentIsSubtitleTemplate(document));
    document.SourceTemplateId = L"native-subtitle-template-designer";
    EXPECT_TRUE(MotionNodeIsFixedSubtitleHighlightElement(document, highlight));
    EXPECT_TRUE(MotionNodeIsFixedSubtitleTemplateElement(document, background));
    EXPECT_TRUE(MotionNodeIsFixedSubtitleTemplateElement(document, base));
    // The background is a fixed element but not the highlight, so the two checks cannot stand in
    // for each other.
    EXPECT_FALSE(MotionNodeIsFixedSubtitleHighlightElement(document, background));
}

// ---- effects ----

TEST(MotionVocabularyEffects, DefaultsFollowTheNormalizedKindAndTheNode)
{
    // Spaces in the kind do not matter for the defaults, and the node may be null.
    EXPECT_EQ(DefaultEffectProperties(L"Image Fill", nullptr), DefaultEffectProperties(L"ImageFill", nullptr));
    const auto imageFill = DefaultEffectProperties(L"Image Fill", nullptr);
    ASSERT_EQ(imageFill.size(), 6u);
    EXPECT_EQ(imageFill[0].Key, EK::Opacity);
    EXPECT_EQ(imageFill[0].Text, L"100");
    // With no node to ask, a stroke starts white. With a Rectangle it takes that kind's default
    // stroke, which is fully transparent.
    EXPECT_EQ(DefaultEffectProperties(L" Stroke ", nullptr)[0].Text, L"#FFFFFFFF");
    MotionTemplateDocumentNodeRecord rectangle = Node(L"r", NodeKind::Element, {}, L"Rectangle");
    EXPECT_EQ(DefaultEffectProperties(L"Stroke", &rectangle)[0].Text, L"#00000000");
    // A blank Fill on the node counts as no colour, so the effect falls back to the default blue
    // of a Rectangle. The Gradient takes the same colour for its property at index 3.
    rectangle.Properties = {ElementTextProperty(Key::Fill, L"  ")};
    EXPECT_EQ(DefaultEffectProperties(L"Fill", &rectangle)[0].Text, L"#FF2563EB");
    EXPECT_EQ(DefaultEffectProperties(L"Gradient", &rectangle)[3].Text, L"#FF2563EB");
    // Spaces are forgiven but case is not: "fill" finds no defaults and gives an empty list, not
    // an error.
    for (const wchar_t* none : {L"fill", L"Effect", L""})
    {
        EXPECT_TRUE(DefaultEffectProperties(none, nullptr).empty()) << none;
    }
    // The keys a kind allows are exactly the keys of its defaults.
    for (const wchar_t* kind : {L"Fill", L"Stroke", L"Gradient", L"Corner", L"Glow", L"FitToText", L"Shape"})
    {
        for (const auto& property : DefaultEffectProperties(kind, nullptr))
        {
            // A fresh effect built from the defaults would otherwise hold a property that its own
            // kind refuses.
            EXPECT_TRUE(MotionTemplateEffectPropertyIsAllowedForEffectKind(kind, property.Key)) << kind;
        }
    }
}

TEST(MotionVocabularyEffects, KeyNamesAndAllowedKinds)
{
    // Effect keys have gaps in their numbering too, and a number in a gap has no name.
    EXPECT_EQ(EffectPropertyKeyName(static_cast<EK>(9)), L"Unknown");
    EXPECT_EQ(EffectPropertyKeyName(static_cast<EK>(45)), L"Unknown");
    EXPECT_EQ(EffectPropertyKeyName(static_cast<EK>(85)), L"Unknown");
    EXPECT_EQ(EffectPropertyKeyName(EK::FitAdjustContents), L"FitAdjustContents");
    EXPECT_EQ(EffectPropertyKeyFromName(L" glowsize "), EK::GlowSize);
    EXPECT_TRUE(MotionTemplateEffectPropertyIsAllowedForEffectKind(L"Bounding", EK::ColorBrandColor));
    EXPECT_FALSE(MotionTemplateEffectPropertyIsAllowedForEffectKind(L"Gradient", EK::Color));
    EXPECT_TRUE(MotionTemplateEffectPropertyIsAllowedForEffectKind(L"Mask", EK::ShapeMaskPath));
    EXPECT_TRUE(MotionTemplateEffectPropertyIsAllowedForEffectKind(L"Shape", EK::ShapeMaskPath));
    // This check takes the kind without spaces. "Image Fill" is refused even for Opacity, although
    // DefaultEffectProperties accepts that spelling and lists Opacity first.
    EXPECT_FALSE(MotionTemplateEffectPropertyIsAllowedForEffectKind(L"Image Fill", EK::Opacity));
    EXPECT_FALSE(MotionTemplateEffectPropertyIsAllowedForEffectKind(L"Shadow", EK::GlowSize));
    // Counts the named keys among the first 200 numbers. Adding, removing or renumbering an effect
    // key has to be matched by a change of this total or of the gaps above.
    unsigned named = 0;
    for (unsigned key = 0; key < 200; ++key)
    {
        named += EffectPropertyKeyName(static_cast<EK>(key)) != L"Unknown" ? 1 : 0;
    }
    EXPECT_EQ(named, 78u);
}

TEST(MotionVocabularyEffects, KindsDisplayNamesAndPlacement)
{
    EXPECT_EQ(EffectDisplayName(L""), L"Effect");
    // EffectDisplayName leaves this spelling alone, while ReferenceEffectDisplayName puts the
    // spaces into "FitToText".
    EXPECT_EQ(EffectDisplayName(L"Fit To Text"), L"Fit To Text");
    EXPECT_EQ(ReferenceEffectDisplayName(L"FitToText"), L"Fit To Text");
    EXPECT_EQ(NormalizeEffectKindForDefaults(L" Follow Transform "), L"FollowTransform");
    EXPECT_TRUE(MotionTemplateEffectKindHasSingleInstancePerNode(L"Shape"));
    EXPECT_FALSE(MotionTemplateEffectKindHasSingleInstancePerNode(L"Skew"));
    // Placement depends first on the node kind and then on the element kind. A group may glow but
    // has no fill, a text may have a fill but no gradient, and the lower case "text" shows that
    // the element kind is normalized.
    const MotionTemplateDocumentNodeRecord group = Node(L"g", NodeKind::Group);
    const MotionTemplateDocumentNodeRecord text = Node(L"t", NodeKind::Element, {}, L"text");
    const MotionTemplateDocumentNodeRecord square = Node(L"s", NodeKind::Element, {}, L"Square");
    EXPECT_TRUE(MotionTemplateEffectKindIsAllowedForNode(L"Glow", group));
    EXPECT_FALSE(MotionTemplateEffectKindIsAllowedForNode(L"Fill", group));
    EXPECT_TRUE(MotionTemplateEffectKindIsAllowedForNode(L"Fill", text));
    EXPECT_FALSE(MotionTemplateEffectKindIsAllowedForNode(L"Gradient", text));
    EXPECT_TRUE(MotionTemplateEffectKindIsAllowedForNode(L"Corner", square));
    EXPECT_FALSE(MotionTemplateEffectKindIsAllowedForNode(L"Image Fill", square));
    // A flag is true only if its text reads as true, so an unreadable or missing one is false. A
    // text value of blanks gives way to the fallback, but any other text is returned with its
    // spaces, as " a " shows.
    const std::vector<MotionTemplateEffectPropertyRecord> flags = {
        {EK::MaskInvert, L" Yes "}, {EK::FitGrowOnly, L"maybe"}, {EK::ShapeMaskPath, L" \t"}, {EK::FitTarget, L" a "}};
    EXPECT_TRUE(EffectBoolOr(flags, EK::MaskInvert));
    EXPECT_FALSE(EffectBoolOr(flags, EK::FitGrowOnly));
    EXPECT_FALSE(EffectBoolOr(flags, EK::TextureFlipVertical));
    EXPECT_EQ(EffectTextOr(flags, EK::ShapeMaskPath, L"fallback"), L"fallback");
    EXPECT_EQ(EffectTextOr(flags, EK::FitTarget, L"fallback"), L" a ");
    EXPECT_TRUE(IsBlank(L"\t \r\n"));
    EXPECT_FALSE(IsBlank(L" a "));
}

// A successful call writes the stored form to the output argument; a failing one leaves that
// argument alone and returns InvalidArgument.
TEST(MotionVocabularyEffects, ValuesNormalizeToTheirStoredForm)
{
    // A number must fill the whole text, so "12abc" fails here although the element parser would
    // read 12. Range ends are included: 100 passes for Opacity and 100.5 fails. Colours end up as
    // "#", alpha and digits in upper case, so "ff8800" becomes "#FFFF8800", and even "360001" is a
    // colour. Option names ignore case and separators, but brand names must match exactly:
    // "Primary " fails. A corner slot may be a bare number, as in "3" for Corner3.
    const struct
    {
        EK key;
        const wchar_t* value;
        const wchar_t* stored; // nullptr: fails
        const wchar_t* message;
    } cases[] = {
        {EK::Opacity, L" 100 ", L"100", nullptr},
        {EK::Opacity, L"100.5", nullptr, L"Motion template effect property Opacity must be between 0 and 100."},
        {EK::Opacity, L"", nullptr, L"Motion template effect property Opacity requires a numeric value."},
        {EK::Opacity, L"12abc", nullptr, L"Motion template effect property Opacity requires a finite numeric value."},
        {EK::Opacity, L"inf", nullptr, L"Motion template effect property Opacity requires a finite numeric value."},
        {EK::Opacity, L"nan", nullptr, L"Motion template effect property Opacity requires a finite numeric value."},
        {EK::Opacity, L"-0", L"-0", nullptr},
        {EK::Opacity, L"0.1", L"0.10000000000000001", nullptr},
        {EK::ImageFillScaleX, L"0", nullptr,
         L"Motion template effect property ImageFillScaleX must be between 0.01 and 64."},
        {EK::ImageFillScaleX, L"0.01", L"0.01", nullptr},
        {EK::GradientAngle, L"-360000", L"-360000", nullptr},
        {EK::GradientAngle, L"360001", nullptr, nullptr},
        {EK::SkewX, L"90", nullptr, nullptr},
        {EK::FitOffsetX, L" 1e3 ", L"1000", nullptr},
        {EK::Color, L"ff8800", L"#FFFF8800", nullptr},
        {EK::Color, L" #FF8800 ", L"#FFFF8800", nullptr},
        {EK::Color, L"#80ff8800", L"#80FF8800", nullptr},
        {EK::Color, L"360001", L"#FF360001", nullptr},
        {EK::Color, L"#GG0000", nullptr,
         L"Motion template effect property Color requires #RRGGBB or #AARRGGBB colour text."},
        {EK::Color, L"#12345", nullptr, nullptr},
        {EK::Color, L"#1234567", nullptr, nullptr},
        {EK::ColorBrandColor, L"Primary", L"Primary", nullptr},
        {EK::ColorBrandColor, L"primary", nullptr, L"Choose a valid brand color replacement."},
        {EK::ColorBrandColor, L"Primary ", nullptr, L"Choose a valid brand color replacement."},
        {EK::StrokeStyle, L"Dash Dot Dot", L"DashDotDot", nullptr},
        {EK::FitAnchor, L"Top-Right", L"Top Right", nullptr},
        {EK::ShapeKind, L"ELLIPSE", L"Oval", nullptr},
        {EK::StrokeDirection, L"CENTRE", L"Normal", nullptr},
        {EK::GradientType, L"spiral", nullptr,
         L"Motion template effect property GradientType contains an unsupported option."},
        {EK::CornerSlot, L"CORNER_4", L"Corner4", nullptr},
        {EK::CornerSlot, L"corner 2", L"Corner2", nullptr},
        {EK::CornerSlot, L"3", L"Corner3", nullptr},
        {EK::CornerSlot, L"-1", L"Corner1", nullptr},
        {EK::CornerSlot, L"corner5", nullptr,
         L"Motion template effect property CornerSlot requires a supported Corner slot."},
        {EK::CornerSlot, L"corner", nullptr, nullptr},
        {EK::CornerSlot, L"", nullptr, nullptr},
        {EK::MaskInvert, L" On ", L"true", nullptr},
        {EK::MaskInvert, L"maybe", nullptr, L"Motion template effect property MaskInvert requires a boolean value."},
        {EK::FitTarget, L"  motion-node-3 ", L"motion-node-3", nullptr},
        {EK::FitTarget, L"", L"", nullptr},
        {static_cast<EK>(13), L"1", nullptr,
         L"Motion template effect property Unknown is outside the MT1 property catalog."},
    };
    for (const auto& c : cases)
    {
        // The marker text shows whether a failing call wrote to its output.
        std::wstring normalized = L"untouched";
        const MotionResult result = NormalizeMotionTemplateEffectPropertyValue(c.key, c.value, normalized);
        if (c.stored != nullptr)
        {
            EXPECT_FALSE(result.Failed()) << c.value << ": " << result.Message;
            EXPECT_EQ(normalized, c.stored) << c.value;
        }
        else
        {
            EXPECT_EQ(result.Code, MotionErrorCode::InvalidArgument) << c.value;
            EXPECT_EQ(normalized, L"untouched") << c.value;
            // Rows without a message check only that the value is refused.
            if (c.message != nullptr)
            {
                EXPECT_EQ(result.Message, c.message) << c.value;
            }
        }
    }
}

// Starts from the Corner defaults, where the amounts of the single corners are present. It only
// stores the mode and the slot; bringing the amounts into line is a separate call that the tests
// make themselves.
std::vector<MotionTemplateEffectPropertyRecord> CornerProperties(const wchar_t* mode, const wchar_t* slot)
{
    std::vector<MotionTemplateEffectPropertyRecord> properties = DefaultEffectProperties(L"Corner", nullptr);
    UpsertEffectProperty(properties, {EK::CornerReduceMode, mode});
    UpsertEffectProperty(properties, {EK::CornerSlot, slot});
    return properties;
}

TEST(MotionVocabularyEffects, CornerAmountsFollowTheReduceMode)
{
    std::vector<MotionTemplateEffectPropertyRecord> all = CornerProperties(L"All", L"Corner1");
    UpsertEffectProperty(all, {EK::CornerAmount, L"12"});
    // The changed value is stored first and then passed on with its key, because the synchronizing
    // call updates the properties that depend on it. In the mode "All" the 12 goes to all four
    // corners.
    SynchronizeCornerPropertiesByReduceMode(all, EK::CornerAmount, L"12");
    for (const EK key : {EK::Corner1Amount, EK::Corner2Amount, EK::Corner3Amount, EK::Corner4Amount})
    {
        EXPECT_EQ(EffectTextOr(all, key, L""), L"12");
    }

    // In the mode "Individual" the amount goes only to the chosen slot. Corner3 becomes 12, and
    // corners 1 and 4 keep their default of 0.
    std::vector<MotionTemplateEffectPropertyRecord> one = CornerProperties(L"Individual", L"Corner3");
    UpsertEffectProperty(one, {EK::CornerAmount, L"12"});
    SynchronizeCornerPropertiesByReduceMode(one, EK::CornerAmount, L"12");
    EXPECT_EQ(EffectTextOr(one, EK::Corner3Amount, L""), L"12");
    EXPECT_EQ(EffectTextOr(one, EK::Corner1Amount, L""), L"0");
    EXPECT_EQ(EffectTextOr(one, EK::Corner4Amount, L""), L"0");

    // Changing the slot works the other way round: the shared amount is loaded from the newly
    // chosen corner. Corner2 holds 7, so CornerAmount changes from 12 to 7, and the corner's own
    // value is not overwritten.
    UpsertEffectProperty(one, {EK::Corner2Amount, L"7"});
    UpsertEffectProperty(one, {EK::CornerSlot, L"Corner2"});
    SynchronizeCornerPropertiesByReduceMode(one, EK::CornerSlot, L"Corner2");
    EXPECT_EQ(EffectTextOr(one, EK::CornerAmount, L""), L"7");

    // The list has no amounts for single corners. Switching to "All" has to create them, and the
    // shared 5 must arrive there.
    std::vector<MotionTemplateEffectPropertyRecord> lacking = {{EK::CornerReduceMode, L"All"},
                                                               {EK::CornerAmount, L"5"}};
    SynchronizeCornerPropertiesByReduceMode(lacking, EK::CornerReduceMode, L"All");
    EXPECT_EQ(EffectTextOr(lacking, EK::Corner3Amount, L""), L"5");
}

// Holds the document against which a proposed effect is checked; tests add effects to it to build
// up the state that the proposal meets.
class MotionVocabularyEffectReferences : public ::testing::Test
{
protected:
    // All elements but "far" lie in "layer". The text in "layer2" is there to test targets outside
    // the owner's layer, and the second text in "layer" lets two effects have different valid
    // targets.
    void SetUp() override
    {
        document_.Nodes = {Node(L"layer", NodeKind::Layer),
                           Node(L"layer2", NodeKind::Layer),
                           Node(L"a", NodeKind::Element, L"layer", L"Rectangle"),
                           Node(L"b", NodeKind::Element, L"layer", L"Rectangle"),
                           Node(L"c", NodeKind::Element, L"layer", L"Rectangle"),
                           Node(L"text", NodeKind::Element, L"layer", L"Text"),
                           Node(L"text2", NodeKind::Element, L"layer", L"Text"),
                           Node(L"far", NodeKind::Element, L"layer2", L"Text")};
    }

    // The lookup result is used without a check, so the id must be one that SetUp added.
    const MotionTemplateDocumentNodeRecord& N(std::wstring_view id) { return *FindDocumentNode(document_, id); }

    MotionTemplateDocumentSnapshot document_;
};

TEST_F(MotionVocabularyEffectReferences, AFollowCycleFailsThroughTheOwnerOrElsewhere)
{
    // b follows a; a following b closes a cycle through a.
    document_.Effects.push_back(Effect(L"eb", L"b", L"FollowTransform", {{EK::FollowTransformSource, L"a"}}));
    // This effect is only proposed and never added to the document; validation has to combine it
    // with the stored links. Its kind is written with a space and the stored one without, and both
    // must be recognised.
    const MotionTemplateDocumentEffectRecord aFollowsB =
        Effect(L"ea", L"a", L"Follow Transform", {{EK::FollowTransformSource, L"b"}});
    EXPECT_EQ(ValidateMotionTemplateEffectReferences(document_, aFollowsB, N(L"a")).MessageKey,
              L"native.aac3bc8f23c0d7f4");

    // b and c follow each other already; a following b meets that cycle without reaching a.
    document_.Effects.push_back(Effect(L"ec", L"c", L"FollowTransform", {{EK::FollowTransformSource, L"b"}}));
    // Changes the source of "eb" from a to c, so b follows c and c follows b. A walk from a that
    // looked only for a itself would go round these two without end, so it also has to notice
    // nodes it has met before.
    document_.Effects[0].Properties[0].Text = L"c";
    const MotionResult elsewhere = ValidateMotionTemplateEffectReferences(document_, aFollowsB, N(L"a"));
    EXPECT_EQ(elsewhere.MessageKey, L"native.MotionSession.d62152c991fe");
    EXPECT_EQ(elsewhere.Message, L"Follow Transform cannot create a transform cycle.");

    // A disabled link breaks the chain.
    document_.Effects[1].Enabled = false;
    // With "ec" off, the walk goes from a to b to c and ends there, so the same proposal is
    // accepted.
    EXPECT_FALSE(ValidateMotionTemplateEffectReferences(document_, aFollowsB, N(L"a")).Failed());

    const MotionTemplateDocumentEffectRecord self =
        Effect(L"es", L"a", L"FollowTransform", {{EK::FollowTransformSource, L"a"}});
    EXPECT_EQ(ValidateMotionTemplateEffectReferences(document_, self, N(L"a")).MessageKey, L"native.147c6b5b5bab6ffa");
    // "a" is a child of "layer", and a node following its own child is refused under the same key
    // as one following itself.
    const MotionTemplateDocumentEffectRecord child =
        Effect(L"el", L"layer", L"FollowTransform", {{EK::FollowTransformSource, L"a"}});
    EXPECT_EQ(ValidateMotionTemplateEffectReferences(document_, child, N(L"layer")).MessageKey,
              L"native.147c6b5b5bab6ffa");
}

TEST_F(MotionVocabularyEffectReferences, FitToTextNeedsTextAndOneContentsAdjusterPerLayer)
{
    // Three ways to miss a usable text share one message key: the owner itself, another element
    // that is not a text, and an id that does not exist.
    for (const wchar_t* target : {L"a", L"b", L"missing"})
    {
        const auto fit = Effect(L"f", L"a", L"FitToText", {{EK::FitTarget, target}});
        EXPECT_EQ(ValidateMotionTemplateEffectReferences(document_, fit, N(L"a")).MessageKey,
                  L"native.8fa5f212960b76bf")
            << target;
    }
    // This target is a text but sits in the other layer, which is reported under a key of its own.
    const auto farTarget =
        Effect(L"f", L"a", L"FitToText", {{EK::FitTarget, L"far"}, {EK::FitAdjustContents, L"true"}});
    EXPECT_EQ(ValidateMotionTemplateEffectReferences(document_, farTarget, N(L"a")).MessageKey,
              L"native.55ab45e977454cd4");

    // "b" already adjusts its contents in this layer. The second effect has another owner and
    // another target, so the refusal comes from sharing the layer. The stored kind is written with
    // spaces and still counts.
    document_.Effects.push_back(
        Effect(L"first", L"b", L"Fit To Text", {{EK::FitTarget, L"text2"}, {EK::FitAdjustContents, L"true"}}));
    auto second = Effect(L"second", L"a", L"FitToText", {{EK::FitTarget, L" text "}, {EK::FitAdjustContents, L"true"}});
    EXPECT_EQ(ValidateMotionTemplateEffectReferences(document_, second, N(L"a")).MessageKey,
              L"native.50479cb8810693ed");
    // Without the contents flag the same effect passes, which also shows that the padded target "
    // text " is found.
    second.Properties[1].Text = L"false";
    EXPECT_FALSE(ValidateMotionTemplateEffectReferences(document_, second, N(L"a")).Failed());
}

TEST(MotionVocabularyEffects, BaseEffectsFollowFillAndStrokeWithoutBeingCreated)
{
    MotionTemplateDocumentNodeRecord node = Node(L"n", NodeKind::Element, {}, L"Rectangle");
    // Both effects fill the same node, and the list order is the reverse of their Order values, so
    // picking the first in the list would choose the wrong one.
    std::vector<MotionTemplateDocumentEffectRecord> effects = {Effect(L"later", L"n", L"Fill", {}),
                                                               Effect(L"base", L"n", L"Fill", {})};
    effects[0].Order = 2;
    effects[1].Order = 1;
    // The effect with the lowest Order is the one that follows the element. It receives the
    // element's FillBrandColor as its own ColorBrandColor, and the later fill stays empty.
    SynchronizeBaseEffectFromElementProperty(effects, node, ElementTextProperty(Key::FillBrandColor, L"Primary"));
    EXPECT_EQ(EffectTextOr(effects[1].Properties, EK::ColorBrandColor, L""), L"Primary");
    EXPECT_TRUE(effects[0].Properties.empty());
    // There is no Stroke effect on this node. The change must not create one, so the list keeps
    // its two entries.
    SynchronizeBaseEffectFromElementProperty(effects, node, ElementTextProperty(Key::Stroke, L"#FF000000"));
    EXPECT_EQ(effects.size(), 2u);
}

} // namespace
