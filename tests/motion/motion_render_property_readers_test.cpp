/*
 * These tests pin down how stored property texts and numbers become colours, flags, lengths,
 * opacities and ordered effect lists, and what comes back when the input is blank, absent or
 * unreadable. Three small builders make bare element properties and effects, which the tests pass
 * straight to the readers or gather into a document snapshot. Many fallbacks are picked to differ
 * from the value a wrong reading would give, so changing one can quietly empty a check of its
 * meaning. The tests share no state and can run in any order.
 */
#include "runtime/motion/render/MotionDocumentRenderIndex.h"
#include "runtime/motion/render/MotionRenderPropertyReaders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

namespace M = Orvex::Native::Motion;
using namespace Orvex::Native::Motion::Sources;
using EK = M::MotionTemplateElementPropertyKey;
using FK = M::MotionTemplateEffectPropertyKey;

// The kind is marked as text because readers look at it before the content: ElementTextProperty
// and ElementColorProperty give their fallback for a number record. Number keeps its default.
M::MotionTemplateElementPropertyRecord TextProperty(EK key, std::wstring text)
{
    M::MotionTemplateElementPropertyRecord record;
    record.Key = key;
    record.ValueKind = M::kMotionElementValueText;
    record.Text = std::move(text);
    return record;
}

// Number and text are set independently, so a test can make them disagree and show which of the
// two a reader judges.
M::MotionTemplateElementPropertyRecord NumberProperty(EK key, double number, std::wstring text = L"")
{
    M::MotionTemplateElementPropertyRecord record;
    record.Key = key;
    record.ValueKind = M::kMotionElementValueNumber;
    record.Number = number;
    record.Text = std::move(text);
    return record;
}

// Enabled keeps its default, which the ordering test relies on for its listed effects. The fixed
// kind plays no part in these checks, which find effects by node id and properties by key.
M::MotionTemplateDocumentEffectRecord Effect(std::wstring id, std::wstring nodeId, std::uint32_t order,
                                             std::vector<M::MotionTemplateEffectPropertyRecord> properties = {})
{
    M::MotionTemplateDocumentEffectRecord effect;
    effect.Id = std::move(id);
    effect.NodeId = std::move(nodeId);
    effect.Kind = L"Fill";
    effect.Order = order;
    effect.Properties = std::move(properties);
    return effect;
}

TEST(MotionRenderPropertyReaders, ColorTextsReadAsArgbOrGiveTheFallback)
{
    // The arguments run red, green, blue, alpha. No readable case below yields these four values,
    // so a fallback cannot pass for a parsed colour.
    constexpr BgraColor fallback = MakeBgraColor(1, 2, 3, 4);
    struct Case
    {
        const wchar_t* text;
        BgraColor expected;
    };
    // Eight digits carry the alpha first, so #80FF0000 is red with alpha 0x80 = 128, while six
    // digits get alpha 255. The hash is optional and outer blanks are dropped. Three or seven
    // digits, a second hash or a non-hex letter reject the whole text.
    const Case cases[] = {
        {L" #ff00ff00 ", MakeBgraColor(0, 255, 0, 255)},
        {L"#80FF0000", MakeBgraColor(255, 0, 0, 128)},
        {L"0000ff", MakeBgraColor(0, 0, 255, 255)},
        {L"#aBcDeF", MakeBgraColor(0xAB, 0xCD, 0xEF, 255)},
        {L"#F00", fallback},
        {L"#12G456", fallback},
        {L"##112233", fallback},
        {L"", fallback},
        {L"#1122334", fallback},
    };
    for (const Case& c : cases)
    {
        // The message shows only the length of the text, which is not unique: #aBcDeF and #12G456
        // both print 7.
        EXPECT_EQ(ParseColorOr(c.text, fallback), c.expected) << std::wstring(c.text).size();
    }
    // Each byte is divided by 255, so alpha 0x80 becomes 128 / 255, about 0.502, and not exactly
    // one half.
    const M::MotionDesignerRenderColor red = ToRenderColor(ParseColorOr(L"#80FF0000", fallback));
    EXPECT_DOUBLE_EQ(red.Red, 1.0);
    EXPECT_DOUBLE_EQ(red.Alpha, 128.0 / 255.0);
    EXPECT_DOUBLE_EQ(red.Green, 0.0);
}

TEST(MotionRenderPropertyReaders, FlagsJudgeTextsWhileTheBoolReaderJudgesNumbers)
{
    const std::vector<M::MotionTemplateElementPropertyRecord> properties = {
        TextProperty(EK::Underline, L" Yes "),     TextProperty(EK::Strikeout, L"no"),
        TextProperty(EK::WordWrap, L"   "),        NumberProperty(EK::AutoSize, 0.5, L"0.5"),
        NumberProperty(EK::AutoShrink, 1.0, L"1"), NumberProperty(EK::VerticalText, 0.0000001, L"1e-07"),
    };
    EXPECT_TRUE(ElementFlagProperty(properties, EK::Underline, false));
    EXPECT_FALSE(ElementFlagProperty(properties, EK::Strikeout, true));
    // Blank text counts as no answer. Asking with both fallbacks proves that the result follows
    // the fallback and is not a fixed value.
    EXPECT_TRUE(ElementFlagProperty(properties, EK::WordWrap, true));
    EXPECT_FALSE(ElementFlagProperty(properties, EK::WordWrap, false));
    // A number is judged by its text ("0.5" is none of the true words) ...
    EXPECT_FALSE(ElementFlagProperty(properties, EK::AutoSize, true));
    EXPECT_TRUE(ElementFlagProperty(properties, EK::AutoShrink, false));
    // ... but the bool reader judges its value.
    EXPECT_TRUE(ElementBoolProperty(properties, EK::AutoSize, false));
    // The value 0.0000001 is close enough to zero to read as false. The true fallback shows that
    // this comes from the number; a plain comparison with zero would give true.
    EXPECT_FALSE(ElementBoolProperty(properties, EK::VerticalText, true));
    // For a text record the bool reader still understands true words, and for the absent
    // RightToLeft it returns the fallback.
    EXPECT_TRUE(ElementBoolProperty(properties, EK::Underline, false));
    EXPECT_TRUE(ElementBoolProperty(properties, EK::RightToLeft, true));
}

TEST(MotionRenderPropertyReaders, TextsAreTrimmedWhileRawTextsAreNot)
{
    const std::vector<M::MotionTemplateElementPropertyRecord> properties = {
        TextProperty(EK::Text, L"  Hello \n"),       TextProperty(EK::Font, L"  "),
        NumberProperty(EK::Style, 3, L"3"),          TextProperty(EK::Fill, L" #FF0000FF "),
        NumberProperty(EK::Stroke, 1, L"#FF00FF00"),
    };
    EXPECT_EQ(ElementTextProperty(properties, EK::Text, L"x"), L"Hello");
    // Trimming leaves nothing of the two blanks, so the fallback applies. The raw reader below
    // returns the same blanks untouched and falls back only for the absent Weight.
    EXPECT_EQ(ElementTextProperty(properties, EK::Font, L"Arial"), L"Arial");
    EXPECT_EQ(ElementTextProperty(properties, EK::Style, L"fallback"), L"fallback");
    EXPECT_EQ(ElementRawTextProperty(properties, EK::Text, L"x"), L"  Hello \n");
    EXPECT_EQ(ElementRawTextProperty(properties, EK::Font, L"x"), L"  ");
    EXPECT_EQ(ElementRawTextProperty(properties, EK::Weight, L"x"), L"x");
    EXPECT_EQ(ElementColorProperty(properties, EK::Fill, 0), MakeBgraColor(0, 0, 255, 255));
    // The record's text is a valid colour, yet its number kind alone sends the reader to the
    // fallback.
    EXPECT_EQ(ElementColorProperty(properties, EK::Stroke, 7u), 7u);
}

TEST(MotionRenderPropertyReaders, OptionsAndReflectionSizesIgnoreCaseBlanksAndSeparators)
{
    EXPECT_EQ(NormalizeDesignerOption(L" Top-Left "), L"topleft");
    EXPECT_EQ(NormalizeDesignerOption(L"a_b/c\\d,e f"), L"abcdef");
    struct Case
    {
        const wchar_t* text;
        double length;
    };
    // Size words are normalised first, so " ha-lf " becomes "half" and gives 0.5. An unknown or
    // empty word gives 0.0, which stands for no reflection.
    const Case cases[] = {{L"SMALL", 0.25}, {L" ha-lf ", 0.5}, {L"Full", 1.0}, {L"quarter", 0.0}, {L"", 0.0}};
    for (const Case& c : cases)
    {
        EXPECT_DOUBLE_EQ(ReflectionLengthFromSizeText(c.text), c.length) << std::wstring(c.text).size();
    }
    EXPECT_TRUE(TrimEqualsOrdinalIgnoreCase(L"  Intro ", L"iNTRO"));
    EXPECT_TRUE(TrimEqualsOrdinalIgnoreCase(L"", L"  "));
    EXPECT_FALSE(TrimEqualsOrdinalIgnoreCase(L"Intro", L"Intro2"));
}

TEST(MotionRenderPropertyReaders, TrimLowerComparisonsAgreeWithTheFoldedCopy)
{
    // The second column is a candidate to compare with, not the required folded result: "CROPS" is
    // set against "crop" to get a mismatch. The required answer is worked out in the loop from
    // RenderTrimLower.
    const struct
    {
        std::wstring text;
        std::wstring lowered;
    } cases[] = {
        {L"Fit To Text", L"fit to text"},
        {L" \t Follow Transform\r\n", L"follow transform"},
        {L"\u00A0Crop\u2003", L"crop"},
        {L"\u001FCrop", L"crop"},
        {L"Crop\u007F", L"crop"},
        {L"CROPS", L"crop"},
        {L"\u00C9clat", L"\u00E9clat"},
        {L"\u00C9clat", L"eclat"},
        {L"", L""},
        {L"   ", L""},
        {L"a", L""},
        // Forty characters are folded in place, longer texts on the heap.
        {L" Forty Characters Of Vocabulary Texts!!! ", L"forty characters of vocabulary texts!!!"},
        {L" Forty Characters Of Vocabulary Texts!!!! ", L"forty characters of vocabulary texts!!!!"},
        {L" Sixty Characters Of A Vocabulary Text That Is Rather Long!!! ",
         L"sixty characters of a vocabulary text that is rather long!!!"},
    };
    for (const auto& entry : cases)
    {
        const std::wstring folded = RenderTrimLower(entry.text);
        EXPECT_EQ(RenderFoldedText(entry.text).View(), folded);
        EXPECT_EQ(RenderTrimLowerIs(entry.text, entry.lowered), folded == entry.lowered)
            << std::string(folded.begin(), folded.end());
    }
    // The loop only proves that the functions agree with each other, so these lines fix actual
    // results. U+00A0 and U+2003 are trimmed as blanks, U+001F is kept, and U+00C9 is lowered
    // without losing its accent.
    EXPECT_TRUE(RenderTrimLowerIs(L"\u00A0Crop\u2003", L"crop"));
    EXPECT_EQ(RenderTrimLower(L"\u001FCrop"), L"\u001Fcrop");
    EXPECT_EQ(RenderTrimLower(L"\u00C9clat "), L"\u00E9clat");
}

TEST(MotionRenderPropertyReaders, EffectsOfANodeAreEnabledExactAndOrderedByOrderThenId)
{
    M::MotionTemplateDocumentSnapshot document;
    // Order 0 puts "z" first; the three effects of order 1 then follow by id, with "a" before
    // "ab". "c" drops out because its node id differs in case.
    document.Effects = {
        Effect(L"b", L"node", 1), Effect(L"a", L"node", 1),  Effect(L"z", L"node", 0),
        Effect(L"c", L"Node", 0), Effect(L"ab", L"node", 1),
    };
    document.Effects.push_back(Effect(L"off", L"node", 0));
    document.Effects.back().Enabled = false;

    // The list hands out record pointers, and a push_back on document.Effects may move records, so
    // the document is completed before this call.
    const MotionEffectList effects = EffectsForNode(document, L"node");
    std::vector<std::wstring> ids;
    for (const M::MotionTemplateDocumentEffectRecord* effect : effects)
    {
        ids.push_back(effect->Id);
    }
    const std::vector<std::wstring> expected = {L"z", L"a", L"ab", L"b"};
    EXPECT_EQ(ids, expected);

    // The build's index answers with the same order.
    const MotionDocumentRenderIndex index(document);
    EXPECT_EQ(index.EffectsFor(L"node"), effects);
    EXPECT_TRUE(index.EffectsFor(L"missing").empty());
}

TEST(MotionRenderPropertyReaders, EffectPropertiesReadTheirFirstRecordWithFallbacks)
{
    const M::MotionTemplateDocumentEffectRecord effect = Effect(L"e", L"n", 0,
                                                                {{FK::Opacity, L" 75 "},
                                                                 {FK::Opacity, L"10"},
                                                                 {FK::Color, L"#F00"},
                                                                 {FK::ShadowAngle, L"  45deg"},
                                                                 {FK::ShadowDistance, L"  "},
                                                                 {FK::GlowIgnoreSourceBorder, L" ON "},
                                                                 {FK::MaskInvert, L"maybe"},
                                                                 {FK::FitTarget, L"  title  "}});
    // Opacity is stored as a percentage: " 75 " is trimmed and divided by 100. The later record
    // with 10 is ignored because the first one wins.
    EXPECT_DOUBLE_EQ(EffectOpacityOr(effect), 0.75);
    EXPECT_EQ(EffectColorOr(effect, 5u), 5u);
    // The leading number is enough, so "45deg" reads as 45. A blank value and an absent key both
    // lead to the fallback.
    EXPECT_DOUBLE_EQ(EffectNumberOr(effect, FK::ShadowAngle, 0), 45.0);
    EXPECT_DOUBLE_EQ(EffectNumberOr(effect, FK::ShadowDistance, 3), 3.0);
    EXPECT_DOUBLE_EQ(EffectNumberOr(effect, FK::ShadowBlur, 4), 4.0);
    EXPECT_TRUE(EffectBoolOr(effect, FK::GlowIgnoreSourceBorder));
    // This reader takes no fallback: an unknown word and an absent key are both false.
    EXPECT_FALSE(EffectBoolOr(effect, FK::MaskInvert));
    EXPECT_FALSE(EffectBoolOr(effect, FK::TextureFlipVertical));
    EXPECT_EQ(EffectTextOr(effect, FK::FitTarget, L"x"), L"title");
    EXPECT_EQ(EffectTextOr(effect, FK::ShadowDistance, L"x"), L"x");

    struct Case
    {
        const wchar_t* text;
        double opacity;
    };
    // Percentages are held between 0 and 100, so 150 gives 1.0 and -5 gives 0.0. Text without a
    // number means fully opaque, and so does 1e400, which exceeds the range of a double.
    const Case cases[] = {{L"abc", 1.0}, {L"50", 0.5}, {L"150", 1.0}, {L"-5", 0.0}, {L"1e400", 1.0}};
    for (const Case& c : cases)
    {
        EXPECT_DOUBLE_EQ(EffectOpacityOr(Effect(L"e", L"n", 0, {{FK::Opacity, c.text}})), c.opacity)
            << std::wstring(c.text).size();
    }
    EXPECT_DOUBLE_EQ(EffectOpacityOr(Effect(L"e", L"n", 0)), 1.0);
}

TEST(MotionRenderPropertyReaders, EffectAlphaScalesOnlyTheAlphaByte)
{
    const BgraColor color = MakeBgraColor(10, 20, 30, 200);
    EXPECT_EQ(ApplyEffectAlpha(color, 0.5), MakeBgraColor(10, 20, 30, 100));
    // 0.25 x 255 = 63.75 rounds to 64; 0.5 x 3 = 1.5 rounds away from zero.
    EXPECT_EQ(BgraAlpha(ApplyEffectAlpha(MakeBgraColor(0, 0, 0, 255), 0.25)), 64);
    EXPECT_EQ(BgraAlpha(ApplyEffectAlpha(MakeBgraColor(0, 0, 0, 3), 0.5)), 2);
    // The factor is limited to 0 through 1, so 7.0 leaves alpha at 200. NaN must end as 0 too,
    // although it fails every ordered comparison and would slip through a plain clamp.
    EXPECT_EQ(ApplyEffectAlpha(color, 7.0), color);
    EXPECT_EQ(BgraAlpha(ApplyEffectAlpha(color, -1.0)), 0);
    EXPECT_EQ(BgraAlpha(ApplyEffectAlpha(color, std::numeric_limits<double>::quiet_NaN())), 0);
}

TEST(MotionRenderPropertyReaders, ElementKindTestsNormaliseTheKindOfElementsOnly)
{
    M::MotionTemplateDocumentNodeRecord node;
    node.Kind = M::MotionTemplateDocumentNodeKind::Element;
    node.ElementKind = L"imagesequence";
    EXPECT_TRUE(IsMotionImageSequenceElementNode(node));
    EXPECT_FALSE(IsMotionTickerElementNode(node));
    node.ElementKind = L"Ticker";
    EXPECT_TRUE(IsMotionTickerElementNode(node));
    // ElementKind still says Ticker here, so the false result comes from the node kind alone.
    node.Kind = M::MotionTemplateDocumentNodeKind::Group;
    EXPECT_FALSE(IsMotionTickerElementNode(node));
}

} // namespace
