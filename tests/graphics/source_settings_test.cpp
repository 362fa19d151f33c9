/*
 * Checks how loosely typed source settings are read as numbers, texts, flags and colours, and how
 * the constants for converting video samples to RGB are derived from a frame format. The readers
 * take a source, a key and a fallback, and the fallback comes back when the key is missing or the
 * stored kind does not fit. Small builders make settings of one kind each; the conversion test
 * needs no source and compares constants with values worked out from the colour standards.
 */
#include "runtime/av/VideoFormat.h"
#include "runtime/graphics/composition/SourceSettings.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

using namespace Orvex::Native::Graphics;
namespace Settings = Orvex::Native::Graphics::SourceSettings;

// The kind decides which value field is read, so the builders below set the kind and its matching
// field together.
SceneRenderSourceSetting Setting(std::wstring key, std::int32_t kind)
{
    SceneRenderSourceSetting setting;
    setting.key = std::move(key);
    setting.kind = kind;
    return setting;
}

SceneRenderSourceSetting IntSetting(std::wstring key, std::int64_t value)
{
    SceneRenderSourceSetting setting = Setting(std::move(key), SceneRenderValueInt64);
    setting.int64Value = value;
    return setting;
}

SceneRenderSourceSetting DoubleSetting(std::wstring key, double value)
{
    SceneRenderSourceSetting setting = Setting(std::move(key), SceneRenderValueDouble);
    setting.doubleValue = value;
    return setting;
}

SceneRenderSourceSetting TextSetting(std::wstring key, std::wstring value)
{
    SceneRenderSourceSetting setting = Setting(std::move(key), SceneRenderValueText);
    setting.textValue = std::move(value);
    return setting;
}

TEST(SourceSettings, FirstSettingOfAKeyWinsAndTypesConvertNarrowly)
{
    SceneRenderSource source;
    // Width appears twice, and the first entry, 640, has to win. The entry with an empty key shows
    // that an empty key is looked up like any other.
    source.settings = {IntSetting(L"width", 640), IntSetting(L"width", 1280), TextSetting(L"flag", L"true"),
                       DoubleSetting(L"near", 3.0000004), DoubleSetting(L"far", 3.4),
                       DoubleSetting(L"inf", std::numeric_limits<double>::infinity()), IntSetting(L"seven", 7),
                       DoubleSetting(L"half", -2.5), TextSetting(L"", L"blank")};
    SceneRenderSourceSetting boolean = Setting(L"on", SceneRenderValueBoolean);
    boolean.boolValue = true;
    source.settings.push_back(boolean);

    EXPECT_EQ(Settings::Int64(source, L"width", 0), 640);
    EXPECT_EQ(Settings::Find(source, L"Width"), nullptr);
    EXPECT_EQ(Settings::Text(source, L"", L""), L"blank");
    // The text true is not turned into a flag, and neither is the integer 640 further down: only a
    // setting of the boolean kind is read as one.
    EXPECT_FALSE(Settings::Boolean(source, L"flag", false));
    EXPECT_TRUE(Settings::Boolean(source, L"on", false));
    EXPECT_FALSE(Settings::Boolean(source, L"width", false));
    // 3.0000004 lies 0.0000004 from 3 and is accepted as 3, while 3.4 is too far from an integer
    // and gives the fallback. Infinity has no integer value and falls back too.
    EXPECT_EQ(Settings::Int64(source, L"near", -1), 3);
    EXPECT_EQ(Settings::Int64(source, L"far", -1), -1);
    EXPECT_EQ(Settings::Int64(source, L"inf", -1), -1);
    EXPECT_EQ(Settings::Int64(source, L"half", 0), 0); // not within the tolerance of an integer
    // Integers widen to doubles, but a stored infinity is replaced by the fallback even though its
    // kind matches.
    EXPECT_EQ(Settings::Double(source, L"seven", 0.0), 7.0);
    EXPECT_EQ(Settings::Double(source, L"inf", 1.5), 1.5);
    EXPECT_EQ(Settings::Double(source, L"flag", 1.5), 1.5);
    EXPECT_EQ(Settings::Text(source, L"width", L"dflt"), L"dflt");
    EXPECT_EQ(Settings::Text(source, L"missing", L"dflt"), L"dflt");

    // A failed read must not write to the output, so the 99 has to survive both calls. The second
    // value, 1e30, is a whole number but far above the largest 64-bit integer, about 9.2e18.
    std::int64_t untouched = 99;
    EXPECT_FALSE(Settings::TryInt64(TextSetting(L"x", L"1"), untouched));
    EXPECT_EQ(untouched, 99);
    EXPECT_FALSE(Settings::TryInt64(DoubleSetting(L"x", 1e30), untouched));
    EXPECT_EQ(untouched, 99);
}

TEST(SourceSettings, ColourTextsAndIntegers)
{
    struct Case
    {
        std::wstring text;
        bool ok;
        std::uint32_t packed;
    };
    // Text with eight digits carries alpha first, while the packed value carries it last: 80336699
    // becomes 0x33669980. Six digits get an alpha of FF. Surrounding blanks and a single # are
    // allowed. The last text has six characters whose low byte is 0x30, the code of the digit 0,
    // so a parser that cut them to bytes would wrongly accept it.
    for (const Case& c : {Case{L"#336699", true, 0x336699FFu}, Case{L"336699", true, 0x336699FFu},
                          Case{L"  FF336699 \t", true, 0x336699FFu}, Case{L"ff336699", true, 0x336699FFu},
                          Case{L"80336699", true, 0x33669980u}, Case{L"#3369", false, 0},
                          Case{L"0x336699", false, 0}, Case{L"FF33669Z", false, 0}, Case{L"##336699", false, 0},
                          Case{L"\u0130\u0130\u0130\u0130\u0130\u0130", false, 0}})
    {
        // The 7 is a marker that shows a refused text leaves the output alone.
        std::uint32_t out = 7;
        EXPECT_EQ(Settings::TryRgba(c.text, out), c.ok) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(out, c.ok ? c.packed : 7u);
    }
    SceneRenderSource source;
    source.settings = {IntSetting(L"neg", -1), IntSetting(L"max", 4294967295ll), TextSetting(L"red", L" #FF0000 "),
                       TextSetting(L"bad", L"nope"), DoubleSetting(L"num", 5.0)};
    // Integers are taken as packed colours only from 0 to 4294967295, so -1 gives the fallback. A
    // double is not accepted even when it is whole, as the 5.0 at the end shows.
    EXPECT_EQ(Settings::Rgba(source, L"neg", 0x11u), 0x11u);
    EXPECT_EQ(Settings::Rgba(source, L"max", 0x11u), 0xFFFFFFFFu);
    EXPECT_EQ(Settings::Rgba(source, L"red", 0x11u), 0xFF0000FFu);
    EXPECT_EQ(Settings::Rgba(source, L"bad", 0x11u), 0x11u);
    EXPECT_EQ(Settings::Rgba(source, L"num", 0x11u), 0x11u);
}

TEST(SourceSettings, DimensionsChannelsAlphaAndTrimLower)
{
    SceneRenderSource source;
    source.settings = {IntSetting(L"zero", 0), IntSetting(L"huge", 100000), IntSetting(L"two", 2),
                       IntSetting(L"edge", 8192)};
    // Results are held between 1 and 8192. The fallback passes through the same limits: a missing
    // key with fallback 0 gives 1.
    EXPECT_EQ(Settings::Dimension(source, L"zero", 5), 1);
    EXPECT_EQ(Settings::Dimension(source, L"huge", 5), 8192);
    EXPECT_EQ(Settings::Dimension(source, L"two", 5), 2);
    EXPECT_EQ(Settings::Dimension(source, L"edge", 5), 8192);
    EXPECT_EQ(Settings::Dimension(source, L"missing", 0), 1);
    EXPECT_EQ(Settings::Dimension(source, L"missing", 300), 300);

    // The second argument is the shift of the channel: 24 selects 0x33, 8 selects 0x99 and 0
    // selects the alpha.
    EXPECT_FLOAT_EQ(Settings::RgbaChannel(0x336699FFu, 24), 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(Settings::RgbaChannel(0x336699FFu, 8), 0x99 / 255.0f);
    EXPECT_FLOAT_EQ(Settings::RgbaChannel(0x336699FFu, 0), 1.0f);
    // The percentage scales the alpha already there: half of 255 is 127.5 and rounds to 128, or
    // 0x80, and half of 0x80 is 0x40. Percentages are held between 0 and 100, so -10 clears the
    // alpha and 250 leaves it unchanged.
    EXPECT_EQ(Settings::RgbaWithAlphaPercent(0x336699FFu, 50), 0x33669980u);
    EXPECT_EQ(Settings::RgbaWithAlphaPercent(0x336699FFu, -10), 0x33669900u);
    EXPECT_EQ(Settings::RgbaWithAlphaPercent(0x336699FFu, 250), 0x336699FFu);
    EXPECT_EQ(Settings::RgbaWithAlphaPercent(0x33669980u, 50), 0x33669940u);

    EXPECT_EQ(Settings::TrimLower(L"  Cover  "), L"cover");
    EXPECT_EQ(Settings::TrimLower(L" \t "), L"");
}

TEST(SourceVideoConversion, FormatClassesAndConstants)
{
    struct Case
    {
        OrvexRuntimePixelFormat format;
        bool packed;
        float kind;
    };
    // Codes 0 and 21 lie outside the known formats; they share kind 9 and are not packed.
    for (const Case& c : {Case{1, true, 2}, Case{2, true, 2}, Case{4, false, 0}, Case{6, false, 1}, Case{9, false, 0},
                          Case{10, true, 2}, Case{12, true, 10}, Case{13, true, 10}, Case{14, false, 3},
                          Case{15, false, 4}, Case{16, false, 0}, Case{17, false, 5}, Case{18, false, 6},
                          Case{19, true, 7}, Case{20, true, 8}, Case{0, false, 9}, Case{21, false, 9}})
    {
        EXPECT_EQ(IsPackedRgbSourceFormat(c.format), c.packed) << c.format;
        EXPECT_EQ(SourceVideoConvertFormatKind(c.format), c.kind) << c.format;
    }

    using Orvex::Native::Runtime::Av::DescribeVideoFormat;
    // BT.709 weighs red with 0.2126 and blue with 0.0722. Twice the remainder gives the factors: 2
    // - 2 * 0.2126 = 1.5748 and 2 - 2 * 0.0722 = 1.8556. Limited range puts black at 16 and
    // spreads chroma over 224 steps.
    SourceVideoConvertConstants nv12 = BuildSourceVideoConvertConstants(DescribeVideoFormat(4, 1920, 1080, 3, 1, 1));
    EXPECT_FLOAT_EQ(nv12.CrToR, 1.5748f);
    EXPECT_FLOAT_EQ(nv12.CbToB, 1.8556f);
    EXPECT_NEAR(nv12.CbToG, -0.1873, 1e-4);
    EXPECT_NEAR(nv12.CrToG, -0.4681, 1e-4);
    EXPECT_FLOAT_EQ(nv12.LumaOffset, 16.0f / 255.0f);
    EXPECT_FLOAT_EQ(nv12.ChromaScale, 255.0f / 224.0f);
    EXPECT_EQ(nv12.RgbOffset, 0.0f);
    EXPECT_EQ(nv12.ChromaSubsampleX, 2.0f);
    EXPECT_EQ(nv12.FrameWidth, 1920.0f);
    EXPECT_EQ(nv12.AlphaMode, 1.0f);

    // BT.601 weighs red with 0.299, which gives 1.402. In full range the 8-bit chroma centre is
    // expected at exactly 0.5 and luma has no offset.
    const SourceVideoConvertConstants bt601 = BuildSourceVideoConvertConstants(DescribeVideoFormat(4, 8, 8, 2, 2, 1));
    EXPECT_FLOAT_EQ(bt601.CrToR, 1.402f);
    EXPECT_EQ(bt601.ChromaOffset, 0.5f);
    EXPECT_EQ(bt601.LumaOffset, 0.0f);

    // The 10-bit samples sit in the upper bits of 16-bit words, so the 876 luma steps become 876 *
    // 64 = 56064. The chroma centre 512 becomes 32768, and unlike in the 8-bit case it stays there
    // in full range.
    const SourceVideoConvertConstants p010 = BuildSourceVideoConvertConstants(DescribeVideoFormat(8, 8, 8, 4, 1, 3));
    EXPECT_FLOAT_EQ(p010.CrToR, static_cast<float>(2.0 - 2.0 * 0.2627));
    EXPECT_FLOAT_EQ(p010.LumaScale, static_cast<float>(65535.0 / 56064.0));
    EXPECT_FLOAT_EQ(p010.ChromaOffset, static_cast<float>(32768.0 / 65535.0));
    const SourceVideoConvertConstants p010Full = BuildSourceVideoConvertConstants(DescribeVideoFormat(8, 8, 8, 4, 2, 3));
    EXPECT_FLOAT_EQ(p010Full.ChromaOffset, static_cast<float>(32768.0 / 65535.0));
    EXPECT_EQ(p010Full.LumaScale, 1.0f);

    // RGB formats carry the range in RgbOffset and RgbScale. The offset follows the format's
    // depth: 16 of 255 here, but 64 of 1023 for the packed 10-bit format below.
    const SourceVideoConvertConstants half = BuildSourceVideoConvertConstants(DescribeVideoFormat(12, 8, 8, 3, 1, 1));
    EXPECT_FLOAT_EQ(half.RgbOffset, 16.0f / 255.0f);
    EXPECT_FLOAT_EQ(half.RgbScale, 255.0f / 219.0f);
    const SourceVideoConvertConstants packed10 =
        BuildSourceVideoConvertConstants(DescribeVideoFormat(10, 8, 8, 3, 1, 1));
    EXPECT_FLOAT_EQ(packed10.RgbOffset, 64.0f / 1023.0f);
    const SourceVideoConvertConstants rgba16 = BuildSourceVideoConvertConstants(DescribeVideoFormat(11, 8, 8, 3, 1, 1));
    EXPECT_FLOAT_EQ(rgba16.RgbScale, static_cast<float>(65535.0 / 56064.0));
    EXPECT_EQ(BuildSourceVideoConvertConstants(DescribeVideoFormat(2, 8, 8, 3, 2, 1)).AlphaMode, -1.0f);
}

} // namespace
