/*
 * Turns resolution text and scroll settings into output sizes, offsets and scales, all as plain
 * arithmetic with no renderer. The scale tests climb from the text parsers, through resolving one
 * text against a current size, to a chain where an effect reads the width and height the one
 * before it wrote. The scroll tests pass an elapsed time in seconds and read back an offset as a
 * fraction of the picture. The last test builds both effect lists from filter nodes, where
 * settings are limited before they reach the lists.
 */
#include "runtime/graphics/composition/ScaleAndScrollEffects.h"

#include "support/FilterNodeBuilders.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::FilterComposition;
using namespace Orvex::Tests::Graphics;

struct Resolved
{
    bool ok = false;
    double width = -1.0;
    double height = -1.0;
    bool aspectOnly = false;
};

// Each call writes into a new Resolved whose sizes start at -1.0, so no value can carry over from
// an earlier resolution.
Resolved Resolve(std::wstring_view text, double width, double height, double baseWidth = 1920.0,
                 double baseHeight = 1080.0)
{
    Resolved r;
    r.ok = ResolveScaleAspectOutputSize(text, width, height, baseWidth, baseHeight, r.width, r.height, r.aspectOnly);
    return r;
}

TEST(ScaleAspectEffects, PositiveIntegersAndPairs)
{
    double value = -1.0;
    EXPECT_TRUE(ParsePositiveIntegerText(L"16384", value));
    EXPECT_EQ(value, 16384.0);
    // 16384 is the largest value accepted, so 16385 is the first one refused. The 24-digit number
    // is beyond 64 bits and must fail rather than wrap into range. Signs, spaces and trailing
    // letters fail as well.
    for (const wchar_t* bad : {L"", L"0", L"16385", L"100000000000000000000000", L"1a", L"-1", L" 1"})
    {
        // Reset for each text, so the check after the call proves that a failed parse leaves the
        // output alone.
        value = -1.0;
        EXPECT_FALSE(ParsePositiveIntegerText(bad, value)) << bad;
        EXPECT_EQ(value, -1.0);
    }
    double first = 0.0;
    double second = 0.0;
    // A failed pair may still have changed first, so the outputs count only when the call returns
    // true.
    EXPECT_FALSE(ParseScaleDimensionPair(L"1920x0", L'x', first, second));
    EXPECT_EQ(first, 1920.0); // stored once the width before the separator is valid
    EXPECT_EQ(second, 0.0);
    EXPECT_FALSE(ParseScaleDimensionPair(L"x1080", L'x', first, second));
    EXPECT_FALSE(ParseScaleDimensionPair(L"1280x", L'x', first, second));
    EXPECT_FALSE(ParseScaleDimensionPair(L"1280", L'x', first, second));
    EXPECT_TRUE(ParseScaleDimensionPair(L"4:3", L':', first, second));
    EXPECT_EQ(first, 4.0);
    EXPECT_EQ(second, 3.0);
}

TEST(ScaleAspectEffects, ResolutionTexts)
{
    // An upper-case X separates as well, and an explicit size takes nothing from the current 640 x
    // 360.
    const Resolved size = Resolve(L"1920X1080", 640, 360);
    EXPECT_TRUE(size.ok);
    EXPECT_EQ(size.width, 1920.0);
    EXPECT_EQ(size.height, 1080.0);
    EXPECT_FALSE(size.aspectOnly);
    // 20000 fails on the limit of 16384 per side, and a zero is refused in a ratio as it is in a
    // size.
    for (const wchar_t* text : {L"1920x0", L"x1080", L"1920x", L"19a0x1080", L"20000x100", L"none", L"NONE", L"",
                                L"wide", L"16:0"})
    {
        EXPECT_FALSE(Resolve(text, 640, 360).ok) << text;
    }
    const Resolved base = Resolve(L"Base", 640, 360, 3840, 2160);
    EXPECT_TRUE(base.ok);
    EXPECT_EQ(base.width, 3840.0);
    EXPECT_EQ(base.height, 2160.0);
    EXPECT_FALSE(Resolve(L"base", 640, 360, 0, 0).ok);

    // 1920 / 1080 already is 16:9, so there is nothing to change and the call reports false.
    EXPECT_FALSE(Resolve(L"16:9", 1920, 1080).ok);
    // 1440 / 1080 is 1.333, narrower than 16:9, so the height stays and the width grows to 1080 *
    // 16 / 9 = 1920.
    const Resolved wider = Resolve(L"16:9", 1440, 1080);
    EXPECT_TRUE(wider.ok);
    EXPECT_TRUE(wider.aspectOnly);
    EXPECT_DOUBLE_EQ(wider.width, 1920.0);
    EXPECT_EQ(wider.height, 1080.0);
    // The picture is wider than 9:16, so this time the width stays and the height grows to 1920 *
    // 16 / 9 = 3413.33.
    const Resolved taller = Resolve(L"9:16", 1920, 1080);
    EXPECT_TRUE(taller.ok);
    EXPECT_EQ(taller.width, 1920.0);
    EXPECT_NEAR(taller.height, 3413.3333333, 1e-6);
}

TEST(ScaleAspectEffects, EffectsChainAndUndistortOnlyWithBicubicOrLanczos)
{
    // The middle text does not resolve, so the size stays at 1280 x 720 for the ratio that
    // follows.
    std::vector<SourceScaleAspectEffect> effects{{L"1280x720", ScaleSamplingLanczos, true},
                                                 {L"nothing", ScaleSamplingPoint, false},
                                                 {L"4:3", ScaleSamplingBicubic, true}};
    double width = 1920.0;
    double height = 1080.0;
    std::uint32_t sampling = ScaleSamplingBilinear;
    bool undistort = true;
    // No result below equals 7.0, so a factor that was never written would show.
    double factor = 7.0;
    ApplyScaleAspectEffects(effects, 1920.0, 1080.0, width, height, sampling, undistort, factor);
    // The ratio resolves against 1280 x 720: the height grows.
    EXPECT_EQ(width, 1280.0);
    EXPECT_DOUBLE_EQ(height, 960.0);
    EXPECT_EQ(sampling, static_cast<std::uint32_t>(ScaleSamplingBicubic));
    EXPECT_TRUE(undistort);
    // The new aspect divided by the 16:9 before it, here 0.75.
    EXPECT_DOUBLE_EQ(factor, (4.0 / 3.0) / (16.0 / 9.0));

    // Width and height carry over from the call above. Point sampling switches undistort off and
    // sets the factor back to 1.0, although the request asks for it and the aspect changes.
    std::vector<SourceScaleAspectEffect> point{{L"1280x1280", ScaleSamplingPoint, true}};
    ApplyScaleAspectEffects(point, 1920.0, 1080.0, width, height, sampling, undistort, factor);
    EXPECT_FALSE(undistort);
    EXPECT_EQ(factor, 1.0);
    EXPECT_EQ(sampling, static_cast<std::uint32_t>(ScaleSamplingPoint));

    // Sampling 9 is out of range and ends up as ScaleSamplingArea.
    std::vector<SourceScaleAspectEffect> clamped{{L"100x100", 9, false}};
    ApplyScaleAspectEffects(clamped, 1920.0, 1080.0, width, height, sampling, undistort, factor);
    EXPECT_EQ(sampling, static_cast<std::uint32_t>(ScaleSamplingArea));
}

TEST(ScrollEffects, OffsetsWindowsAndLooping)
{
    // Looping keeps the fraction within one picture, so -0.25 becomes 0.75; without looping the
    // offset stops at one full picture, so -5.0 becomes -1.0.
    EXPECT_DOUBLE_EQ(NormalizeScrollOffset(-0.25, true), 0.75);
    EXPECT_DOUBLE_EQ(NormalizeScrollOffset(1.5, true), 0.5);
    EXPECT_EQ(NormalizeScrollOffset(-5.0, false), -1.0);

    {
        double width = 1000.0;
        double height = 500.0;
        AppliedScrollEffect applied;
        // 100 pixels a second for 15 seconds is 1500 pixels, or 1.5 widths, which loops to 0.5.
        ApplyScrollEffects({SourceScrollEffect{100.0, 0.0, false, false, 100.0, 100.0, true}}, 15.0, width, height,
                           applied);
        EXPECT_TRUE(applied.Active);
        EXPECT_DOUBLE_EQ(applied.OffsetX, 0.5);
        EXPECT_EQ(applied.OffsetY, 0.0);
    }
    {
        double width = 1000.0;
        double height = 500.0;
        AppliedScrollEffect applied;
        // -500 * 10 / 1000 gives -5 widths, held at -1 because this effect does not loop.
        ApplyScrollEffects({SourceScrollEffect{-500.0, 0.0, false, false, 100.0, 100.0, false}}, 10.0, width, height,
                           applied);
        EXPECT_EQ(applied.OffsetX, -1.0);
        EXPECT_FALSE(applied.Loop);
    }
    {
        // A window of 500 on a 1000-wide picture halves the horizontal scale; the second
        // effect sees the size the first produced.
        double width = 1000.0;
        double height = 500.0;
        AppliedScrollEffect applied;
        ApplyScrollEffects({SourceScrollEffect{0.0, 0.0, true, false, 500.0, 100.0, true},
                            SourceScrollEffect{50.0, 0.0, false, true, 100.0, 250.0, true}},
                           1.0, width, height, applied);
        EXPECT_EQ(width, 500.0);
        EXPECT_EQ(height, 250.0);
        EXPECT_DOUBLE_EQ(applied.ScaleX, 0.5);
        EXPECT_DOUBLE_EQ(applied.ScaleY, 0.5);
        // 50 pixels over the reduced width of 500; against the first width of 1000 it would be
        // 0.05.
        EXPECT_DOUBLE_EQ(applied.OffsetX, 0.1);
    }
    {
        double width = 800.0;
        double height = 600.0;
        AppliedScrollEffect applied;
        // Without speed or an enabled limit the effect is inactive; the 100 x 100 window does not
        // count while both limits are off.
        ApplyScrollEffects({SourceScrollEffect{0.0, 0.0, false, false, 100.0, 100.0, false}}, 3.0, width, height,
                           applied);
        EXPECT_FALSE(applied.Active);
        EXPECT_FALSE(applied.Loop);
    }
}

TEST(ScrollEffects, FilterNodesBecomeListEntries)
{
    const SceneRenderSource source = SourceWithFilters(
        {FilterNode(L"orvex_source_scaling_aspect_ratio",
                    {Text(L"resolution", L"1280x720"), Text(L"sampling", L"Point"), Flag(L"undistort", true)}, L"a", 0),
         FilterNode(L"orvex_source_scroll",
                    {Real(L"speed_x", 900.0), Flag(L"limit_cy", true), Real(L"cy", 0.0), Flag(L"loop", false)}, L"b",
                    1),
         FilterNode(L"orvex_source_scaling_aspect_ratio", {}, L"c", 2)});
    const SourceFilterEffect effect = BuildSourceFilterEffect(&source);
    ASSERT_EQ(effect.ScaleAspectEffects.size(), 2u);
    EXPECT_EQ(effect.ScaleAspectEffects[0], (SourceScaleAspectEffect{L"1280x720", ScaleSamplingPoint, true}));
    // A node without parameters still adds an entry, with "none" as its text, which does not
    // resolve to a size.
    EXPECT_EQ(effect.ScaleAspectEffects[1], (SourceScaleAspectEffect{L"none", ScaleSamplingBicubic, false}));
    ASSERT_EQ(effect.ScrollEffects.size(), 1u);
    // The speed of 900 is cut to 500 and the window height of 0 is raised to 1, while the unset
    // width keeps 100.
    EXPECT_EQ(effect.ScrollEffects[0], (SourceScrollEffect{500.0, 0.0, false, true, 100.0, 1.0, false}));
}

} // namespace
