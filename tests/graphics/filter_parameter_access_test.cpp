/*
 * Pins down how filter parameters are read and turned into numbers, colours and multipliers. The
 * access functions go by the first parameter of a name and return the caller's fallback when it is
 * missing or of another kind; the text parsers for enumerations, colours and sampling modes have
 * fallback rules of their own. On top of these sit the key colours, the classic adjustments that
 * accumulate in a SourceFilterEffect, and the rule for bypassing the chroma key. The tests share
 * no state.
 */
#include "runtime/graphics/composition/FilterParameterAccess.h"
#include "runtime/graphics/composition/SourceFilterEffect.h"

#include "support/FilterNodeBuilders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::FilterComposition;
using namespace Orvex::Tests::Graphics;

// Three different channels, none of them 0 or 1, so a fallback cannot be mistaken for a colour
// that was parsed.
constexpr FilterColor kFallback{0.25, 0.5, 0.75};

TEST(FilterParameterAccess, FirstParameterOfANameDecidesAndOtherKindsGiveTheFallback)
{
    const SceneRenderFilterNode node = FilterNode(L"orvex_opacity", {Text(L"opacity", L"0.5"), Real(L"opacity", 0.2),
                                                                    Int(L"count", 3), Real(L"level", 0.7),
                                                                    Flag(L"on", true), Text(L"name", L"abc"),
                                                                    Real(L"nan", std::nan(""))});
    // The text comes first in the list, so it hides the number 0.2 behind it; a search for the
    // first number would return 0.2 instead of the fallback.
    EXPECT_EQ(NumberParameter(node, L"opacity", 1.0), 1.0);
    EXPECT_EQ(NumberParameter(node, L"count", 9.0), 9.0); // Int64 is never read as a number
    EXPECT_EQ(NumberParameter(node, L"level", 9.0), 0.7);
    EXPECT_EQ(NumberParameter(node, L"Level", 9.0), 9.0); // case-sensitive
    EXPECT_EQ(NumberParameter(node, L"nan", 4.0), 4.0);
    EXPECT_EQ(NumberParameter(node, L"missing", 4.0), 4.0);
    EXPECT_EQ(TextParameter(node, L"name", L"x"), L"abc");
    EXPECT_EQ(TextParameter(node, L"level", L"x"), L"x");
    EXPECT_TRUE(BooleanParameter(node, L"on", false));
    EXPECT_FALSE(BooleanParameter(node, L"name", false));
    EXPECT_TRUE(BooleanParameter(node, L"missing", true));
}

TEST(FilterParameterAccess, EnumerationsAreDecimalTextsOnly)
{
    struct Case
    {
        SceneRenderFilterParameter parameter;
        std::uint32_t expected;
    };
    // 7 is the fallback. The text has to be digits from its first to its last character, so a
    // space, a sign, a trailing letter or an empty text give 7. Larger numbers keep their low 32
    // bits: 4294967297 = 2^32 + 1 becomes 1.
    const Case cases[] = {
        {Text(L"mode", L"2"), 2},          {Text(L"mode", L"0"), 0},
        {Text(L"mode", L" 2"), 7},         {Text(L"mode", L"+2"), 7},
        {Text(L"mode", L"2a"), 7},         {Text(L"mode", L""), 7},
        {Real(L"mode", 2.0), 7},           {Int(L"mode", 2), 7},
        {Text(L"mode", L"4294967296"), 0}, {Text(L"mode", L"4294967297"), 1}, // wraps silently
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(EnumParameter(FilterNode(L"f", {c.parameter}), L"mode", 7), c.expected) << c.parameter.textValue;
    }
}

TEST(FilterParameterAccess, HexPairsAndColourTexts)
{
    EXPECT_EQ(HexDigit(L'0'), 0);
    EXPECT_EQ(HexDigit(L'9'), 9);
    EXPECT_EQ(HexDigit(L'a'), 10);
    EXPECT_EQ(HexDigit(L'F'), 15);
    EXPECT_EQ(HexDigit(L'g'), -1);
    // U+0661 is a digit in Unicode but not in ASCII, so a general digit test would wrongly accept
    // it.
    EXPECT_EQ(HexDigit(L'\x0661'), -1);

    double out = 0.5;
    EXPECT_FALSE(ParseByte(L"#F", 1, out));
    EXPECT_FALSE(ParseByte(L"#FG", 1, out));
    // A failed parse leaves out as it was, so a caller can keep a default in it.
    EXPECT_EQ(out, 0.5);
    EXPECT_TRUE(ParseByte(L"#80", 1, out));
    EXPECT_DOUBLE_EQ(out, 128.0 / 255.0);

    // Eight digits are alpha, red, green, blue and six are red, green, blue. The alpha pair plays
    // no part in the colour; ParseArgbOpacity below reads it.
    EXPECT_EQ(ParseArgbColor(L"#80FF0000", kFallback), (FilterColor{1.0, 0.0, 0.0}));
    EXPECT_EQ(ParseArgbColor(L"#00ff00", kFallback), (FilterColor{0.0, 1.0, 0.0}));
    EXPECT_EQ(ParseArgbColor(L"#FF00GG00", kFallback), kFallback);
    EXPECT_EQ(ParseArgbColor(L"#FFFFGG", kFallback), kFallback); // no channel from a partly valid text
    EXPECT_EQ(ParseArgbColor(L"ff0000", kFallback), kFallback);
    EXPECT_EQ(ParseArgbColor(L"#FFF", kFallback), kFallback);
    EXPECT_EQ(ParseArgbColor(L"", kFallback), kFallback);

    EXPECT_DOUBLE_EQ(ParseArgbOpacity(L"#80FF0000", 0.3), 128.0 / 255.0);
    // Six digits carry no alpha, so the opacity is 1 and the digits themselves are not checked.
    // With eight digits a bad first pair gives the fallback.
    EXPECT_EQ(ParseArgbOpacity(L"#ZZZZZZ", 0.3), 1.0);
    EXPECT_EQ(ParseArgbOpacity(L"#ZZFF0000", 0.3), 0.3);
    EXPECT_EQ(ParseArgbOpacity(L"80FF0000", 0.3), 0.3);
    EXPECT_EQ(ParseArgbOpacity(L"", 0.3), 0.3);
}

TEST(FilterParameterAccess, SamplingModesAndClassicMultipliers)
{
    EXPECT_EQ(ScaleSamplingModeFromText(L"point"), ScaleSamplingPoint);
    EXPECT_EQ(ScaleSamplingModeFromText(L"Bilinear"), ScaleSamplingBilinear);
    EXPECT_EQ(ScaleSamplingModeFromText(L"LANCZOS"), ScaleSamplingLanczos);
    EXPECT_EQ(ScaleSamplingModeFromText(L"area"), ScaleSamplingArea);
    EXPECT_EQ(ScaleSamplingModeFromText(L"box"), ScaleSamplingBicubic);
    EXPECT_EQ(ScaleSamplingModeFromText(L" point"), ScaleSamplingBicubic); // no trimming
    EXPECT_EQ(ScaleSamplingModeFromText(L""), ScaleSamplingBicubic);

    EXPECT_EQ(NormalizeOpacityParameter(std::nan("")), 0.0);
    EXPECT_EQ(NormalizeOpacityParameter(1.5), 1.0);
    EXPECT_EQ(NormalizeOpacityParameter(-0.5), 0.0);
    EXPECT_EQ(NormalizeOpacityParameter(0.25), 0.25);

    // The amount is limited to -4..4; a positive one then gives 1 + v and a negative one 1 / (1 -
    // v): 9 gives 1 + 4 = 5, -9 gives 1 / 5 = 0.2 and -1 gives 1 / 2.
    EXPECT_DOUBLE_EQ(ClassicContrastMultiplier(-9.0), 0.2);
    EXPECT_DOUBLE_EQ(ClassicContrastMultiplier(-1.0), 0.5);
    EXPECT_DOUBLE_EQ(ClassicContrastMultiplier(9.0), 5.0);
    EXPECT_DOUBLE_EQ(ClassicContrastMultiplier(0.5), 1.5);
    // The key gamma runs the other way, and a low amount stops at -1: -3 gives 1 + 1 = 2, while
    // 0.25 gives 1 / 1.25 = 0.8.
    EXPECT_DOUBLE_EQ(ClassicKeyGammaMultiplier(-0.5), 1.5);
    EXPECT_DOUBLE_EQ(ClassicKeyGammaMultiplier(-3.0), 2.0);
    EXPECT_DOUBLE_EQ(ClassicKeyGammaMultiplier(1.0), 0.5);
    EXPECT_DOUBLE_EQ(ClassicKeyGammaMultiplier(0.25), 0.8);
}

TEST(FilterParameterAccess, KeyColoursOfTheTwoKeys)
{
    struct Case
    {
        const wchar_t* type;
        FilterColor colorKey;
        FilterColor chromaKey;
    };
    // The two functions differ in two rows: blue has a green part of 0.6 for the chroma key, and
    // red is unknown to it and falls back to green. Names are case-sensitive, so Blue ends at
    // green too.
    const Case cases[] = {
        {L"green", {0, 1, 0}, {0, 1, 0}},   {L"blue", {0, 0, 1}, {0, 0.6, 1}}, {L"red", {1, 0, 0}, {0, 1, 0}},
        {L"magenta", {1, 0, 1}, {1, 0, 1}}, {L"Blue", {0, 1, 0}, {0, 1, 0}},   {L"purple", {0, 1, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        const SceneRenderFilterNode node = FilterNode(L"k", {Text(L"key_color_type", c.type)});
        EXPECT_EQ(KeyColorFromFilter(node), c.colorKey) << c.type;
        EXPECT_EQ(OrvexKeyColorFromFilter(node), c.chromaKey) << c.type;
    }
    EXPECT_EQ(KeyColorFromFilter(FilterNode(L"k")), (FilterColor{0, 1, 0}));

    const SceneRenderFilterNode custom =
        FilterNode(L"k", {Text(L"key_color_type", L"custom"), Text(L"key_color", L"#FF0000FF")});
    EXPECT_EQ(KeyColorFromFilter(custom), (FilterColor{0, 0, 1}));
    EXPECT_EQ(OrvexKeyColorFromFilter(custom), (FilterColor{0, 0, 1}));
    // A custom type without a readable key_color ends at green, the same colour as a node with no
    // key type.
    const SceneRenderFilterNode badCustom =
        FilterNode(L"k", {Text(L"key_color_type", L"custom"), Text(L"key_color", L"#nothex")});
    EXPECT_EQ(KeyColorFromFilter(badCustom), (FilterColor{0, 1, 0}));
    EXPECT_EQ(KeyColorFromFilter(FilterNode(L"k", {Text(L"key_color_type", L"custom")})), (FilterColor{0, 1, 0}));
}

TEST(FilterParameterAccess, ClassicAdjustmentsAccumulate)
{
    SourceFilterEffect effect;
    const SceneRenderFilterNode node = FilterNode(
        L"orvex_chroma_key", {Real(L"opacity", 0.5), Real(L"brightness", 2.0), Real(L"contrast", 1.0), Real(L"gamma", -1.0)});
    ApplyClassicColorAdjustments(node, effect);
    // The second call builds on the first: opacity is 0.5 × 0.5 = 0.25, contrast and gamma are 2 ×
    // 2 = 4. Brightness is added instead, 1 + 1 = 2.
    ApplyClassicColorAdjustments(node, effect);
    EXPECT_DOUBLE_EQ(effect.Opacity, 0.25);
    EXPECT_DOUBLE_EQ(effect.Brightness, 2.0); // each call adds at most 1
    EXPECT_DOUBLE_EQ(effect.Contrast, 4.0);
    EXPECT_DOUBLE_EQ(effect.Gamma, 4.0);
    EXPECT_EQ(effect.Saturation, 1.0);
    EXPECT_EQ(effect.HueShift, 0.0);

    SourceFilterEffect defaults;
    ApplyClassicColorAdjustments(FilterNode(L"orvex_chroma_key"), defaults);
    EXPECT_EQ(defaults.Opacity, 1.0);
    EXPECT_EQ(defaults.Brightness, 0.0);
    EXPECT_EQ(defaults.Contrast, 1.0);
    EXPECT_EQ(defaults.Gamma, 1.0);
}

TEST(FilterParameterAccess, ChromaKeyIsBypassedOnHighRangeFrames)
{
    const SceneRenderFilterNode chroma = FilterNode(L"orvex_chroma_key");
    const SceneRenderFilterNode colorKey = FilterNode(L"orvex_source_color_key");
    struct Case
    {
        OrvexRuntimeTransferFunction transfer;
        OrvexRuntimeColorSpace space;
        bool bypassed;
    };
    // PQ and HLG are bypassed in the spaces listed; linear depends on the space, and REC601 is the
    // one still keyed. The colour key is checked on each row as well to show that the rule does
    // not touch it.
    const Case cases[] = {
        {ORVEX_RUNTIME_TRANSFER_FUNCTION_STANDARD, ORVEX_RUNTIME_COLOR_SPACE_REC709, false},
        {ORVEX_RUNTIME_TRANSFER_FUNCTION_SRGB, ORVEX_RUNTIME_COLOR_SPACE_REC2020, false},
        {ORVEX_RUNTIME_TRANSFER_FUNCTION_PQ, ORVEX_RUNTIME_COLOR_SPACE_REC2020, true},
        {ORVEX_RUNTIME_TRANSFER_FUNCTION_HLG, ORVEX_RUNTIME_COLOR_SPACE_REC601, true},
        {ORVEX_RUNTIME_TRANSFER_FUNCTION_LINEAR, ORVEX_RUNTIME_COLOR_SPACE_REC709, true},
        {ORVEX_RUNTIME_TRANSFER_FUNCTION_LINEAR, ORVEX_RUNTIME_COLOR_SPACE_REC2020, true},
        {ORVEX_RUNTIME_TRANSFER_FUNCTION_LINEAR, ORVEX_RUNTIME_COLOR_SPACE_REC601, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ShouldBypassChromaKey(chroma, c.transfer, c.space), c.bypassed) << c.transfer << " " << c.space;
        EXPECT_FALSE(ShouldBypassChromaKey(colorKey, c.transfer, c.space));
    }
}

} // namespace
