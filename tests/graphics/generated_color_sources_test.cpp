/*
 * Checks how the settings of generated solid, gradient and noise sources turn into plans. A test
 * builds a source from a list of settings, passes it to the matching plan function and compares
 * the sizes, colours or shader constants that come back. Gradient and noise share one constant
 * block, and each leaves the other's fields at their initial values. A plan also carries a hash,
 * which must be equal for equal input and differ when the type or a value in the plan does.
 * Nothing is drawn, and the tests share no state.
 */
#include "runtime/graphics/composition/GeneratedColorSources.h"

#include "tests/graphics/support/SourceSettingBuilders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cwchar>
#include <limits>
#include <numbers>
#include <string>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::GeneratedSources;
using Orvex::Tests::Graphics::Int;
using Orvex::Tests::Graphics::Real;
using Orvex::Tests::Graphics::Text;
using Orvex::Tests::Graphics::Flag;

constexpr float kPi = std::numbers::pi_v<float>;

SceneRenderSource Source(std::int32_t type, std::vector<SceneRenderSourceSetting> settings)
{
    SceneRenderSource source;
    source.sourceType = type;
    source.settings = std::move(settings);
    return source;
}

// packed holds red in its top byte and alpha in its lowest: the shift is 24 for i = 0 and 0 for i
// = 3. 0x1E3A8AFF thus expects 30, 58, 138 and 255, each divided by 255.
void ExpectColor(const float (&color)[4], std::uint32_t packed, const char* what)
{
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(color[i], static_cast<float>((packed >> (24 - 8 * i)) & 0xFFu) / 255.0f) << what << " " << i;
    }
}

TEST(GeneratedColorSources, SolidReadsSizeAndColourAndHashesThem)
{
    const SolidPlan defaults = BuildSolidPlan(Source(12, {}));
    EXPECT_EQ(defaults.Width, 1920u);
    EXPECT_EQ(defaults.Height, 1080u);
    EXPECT_FLOAT_EQ(defaults.Red, 1.0f);
    EXPECT_FLOAT_EQ(defaults.Green, 0.0f);
    EXPECT_FLOAT_EQ(defaults.Alpha, 1.0f);

    // Sizes are clamped, 20000 to 8192 and 0 to 1, and a colour of six digits is opaque.
    const SolidPlan plan =
        BuildSolidPlan(Source(12, {Int(L"width", 20000), Int(L"height", 0), Text(L"color", L"#336699")}));
    EXPECT_EQ(plan.Width, 8192u);
    EXPECT_EQ(plan.Height, 1u);
    EXPECT_FLOAT_EQ(plan.Red, 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(plan.Green, 0x66 / 255.0f);
    EXPECT_FLOAT_EQ(plan.Blue, 0x99 / 255.0f);
    EXPECT_FLOAT_EQ(plan.Alpha, 1.0f);

    // FNV-1a over type, width, height and colour, little-endian, from the engine's seed.
    std::uint64_t expected = 0x14650fb0739d0383ULL;
    for (const std::uint32_t value : {12u, 1920u, 1080u, 0xFF0000FFu})
    {
        for (int shift = 0; shift < 32; shift += 8)
        {
            // 1920 is 0x780, so it enters as 0x80, 0x07, 0, 0. The product has to wrap at 64 bits,
            // which unsigned arithmetic guarantees.
            expected = (expected ^ ((value >> shift) & 0xFFu)) * 0x100000001b3ULL;
        }
    }
    EXPECT_EQ(defaults.Hash, expected);
    EXPECT_EQ(BuildSolidPlan(Source(12, {})).Hash, defaults.Hash);
    EXPECT_NE(BuildSolidPlan(Source(13, {})).Hash, defaults.Hash);
    EXPECT_NE(BuildSolidPlan(Source(12, {Int(L"height", 1081)})).Hash, defaults.Hash);
}

TEST(GeneratedColorSources, GradientDefaultsToTwoStops)
{
    const GradientPlan plan = BuildGradientPlan(Source(40, {}));
    const GeneratedShaderConstants& c = plan.Constants;
    EXPECT_EQ(c.Width, 1920u);
    EXPECT_FLOAT_EQ(c.OutputWidth, 1920.0f);
    EXPECT_FLOAT_EQ(c.OutputHeight, 1080.0f);
    EXPECT_EQ(c.GradientType, 0u);
    EXPECT_FLOAT_EQ(c.AngleRadians, kPi / 2);
    EXPECT_FLOAT_EQ(c.CenterX, 0.5f);
    EXPECT_FLOAT_EQ(c.CenterY, 0.5f);
    EXPECT_FLOAT_EQ(c.RadiusX, 0.5f);
    EXPECT_FLOAT_EQ(c.RadiusY, 0.5f);
    EXPECT_FLOAT_EQ(c.Smoothness, 1.0f);
    EXPECT_FLOAT_EQ(c.StopCount, 2.0f);
    ExpectColor(c.StopColors[0], 0x1E3A8AFFu, "start");
    ExpectColor(c.StopColors[1], 0x000000FFu, "end");
    EXPECT_FLOAT_EQ(c.StopOffsets[0][0], 0.0f);
    EXPECT_FLOAT_EQ(c.StopOffsets[1][0], 1.0f);
    EXPECT_FLOAT_EQ(c.StopOffsets[1][1], 0.0f);
    EXPECT_FLOAT_EQ(c.StopColors[2][3], 0.0f) << "unused stops stay zero";
    EXPECT_FLOAT_EQ(c.NoiseEnabled, 0.0f);
    EXPECT_FLOAT_EQ(c.NoiseType, 2.0f) << "noise fields keep their initial values";
    ExpectColor(c.ColorTwo, 0xFFFFFFFFu, "colour two");
    std::uint64_t expected = 0x14650fb0739d0383ULL;
    for (const unsigned char byte : {40, 0, 0, 0})
    {
        expected = (expected ^ byte) * 0x100000001b3ULL;
    }
    // C++ allows an object to be read through unsigned char. sizeof counts padding too, so if a
    // new field left a gap in the block, the gap's bytes would enter the hash and would need a
    // fixed value as well. The unused noise fields count for the same reason.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&c);
    for (std::size_t i = 0; i < sizeof(c); ++i)
    {
        expected = (expected ^ bytes[i]) * 0x100000001b3ULL;
    }
    EXPECT_EQ(plan.Hash, expected) << "the type, then every byte of the block";
    EXPECT_NE(plan.Hash, BuildGradientPlan(Source(40, {Real(L"endOffset", 0.9)})).Hash);
}

TEST(GeneratedColorSources, GradientStopsAreBoundedAndSortedStably)
{
    std::vector<SceneRenderSourceSetting> many{Int(L"stopCount", 40)};
    for (int i = 0; i < 20; ++i)
    {
        many.push_back(Real(L"stop" + std::to_wstring(i) + L"Offset", 0.01 * (i + 1)));
    }
    const GeneratedShaderConstants manyStops = BuildGradientPlan(Source(40, many)).Constants;
    // At most 16 middle stops are taken, plus start and end. Start at 0 has row 0, stop 15 at 0.01
    // * 16 = 0.16 has row 16 and end has row 17, so the settings for stops 16 to 19 have no
    // effect.
    EXPECT_FLOAT_EQ(manyStops.StopCount, 18.0f);
    EXPECT_FLOAT_EQ(manyStops.StopOffsets[16][0], 0.16f) << "index 15 is the last one read";
    EXPECT_FLOAT_EQ(manyStops.StopOffsets[17][0], 1.0f);

    // A negative count acts as 0, so stop0Offset is ignored and just start and end remain.
    EXPECT_FLOAT_EQ(BuildGradientPlan(Source(40, {Int(L"stopCount", -3), Real(L"stop0Offset", 0.2)})).Constants.StopCount,
                    2.0f);

    // All at one offset: start, stop0, stop1, end keep that order; offsets outside 0..1 clamp.
    const GeneratedShaderConstants tied =
        BuildGradientPlan(Source(40, {Int(L"stopCount", 2), Real(L"startOffset", 0.5), Real(L"endOffset", 0.5),
                                      Text(L"stop0Color", L"#111111"), Text(L"stop1Color", L"#222222"),
                                      Real(L"opacity", 50)}))
            .Constants;
    // The middle stops set no offset and still tie with start and end at 0.5, so that is their
    // default here. An unstable sort could swap the tied colours.
    ASSERT_FLOAT_EQ(tied.StopCount, 4.0f);
    ExpectColor(tied.StopColors[0], 0x1E3A8A80u, "start, alpha 255 at 50 % rounds to 128");
    ExpectColor(tied.StopColors[1], 0x11111180u, "stop 0");
    ExpectColor(tied.StopColors[2], 0x22222280u, "stop 1");
    ExpectColor(tied.StopColors[3], 0x00000080u, "end");

    const GeneratedShaderConstants reordered = BuildGradientPlan(Source(40, {Int(L"stopCount", 1),
                                                                            Real(L"stop0Offset", 7.0),
                                                                            Real(L"endOffset", -1.0)}))
                                                   .Constants;
    // Sorting uses the raw offsets and clamping comes after: end at -1 goes before start at 0.
    // Were they clamped first, both would be 0 and start would win the tie.
    ExpectColor(reordered.StopColors[0], 0x000000FFu, "end sorts first");
    EXPECT_FLOAT_EQ(reordered.StopOffsets[0][0], 0.0f);
    ExpectColor(reordered.StopColors[2], 0xFFFFFFFFu, "stop 0 sorts last");
    EXPECT_FLOAT_EQ(reordered.StopOffsets[2][0], 1.0f);
}

TEST(GeneratedColorSources, GradientShapeSettings)
{
    const struct
    {
        double degrees;
        float radians;
    } angles[] = {{-90, 3 * kPi / 2}, {720, 0}, {450, kPi / 2}, {std::numeric_limits<double>::infinity(), kPi / 2}};
    // Angles wrap into one turn: -90 becomes 270, 450 becomes 90 and 720 lands on 0. Infinity
    // cannot be wrapped and gives the default of 90 degrees.
    for (const auto& a : angles)
    {
        EXPECT_NEAR(BuildGradientPlan(Source(40, {Real(L"angleDegrees", a.degrees)})).Constants.AngleRadians, a.radians,
                    1e-6)
            << a.degrees;
    }
    // Case and surrounding white space do not matter. A spiral needs a direction; the bare word
    // falls back to 0, the same number as linear.
    const struct
    {
        const wchar_t* text;
        std::uint32_t type;
    } types[] = {{L"  RaDiAl \t", 3},
                 {L"spiral (counter clockwise)", 6},
                 {L"Spiral Clockwise", 5},
                 {L"spiral", 0},
                 {L"Linear Reflected", 1},
                 {L"reflected", 1},
                 {L"diamond", 2},
                 {L"conical", 4},
                 {L"linear", 0}};
    for (const auto& t : types)
    {
        EXPECT_EQ(BuildGradientPlan(Source(40, {Text(L"gradientType", t.text)})).Constants.GradientType, t.type)
            << std::string(t.text, t.text + std::wcslen(t.text));
    }
    // These settings are percentages. The centre is held within 0 and 1 and smoothness stops at 1,
    // but a radius may reach 3 and a radius of 0 is raised to 0.01.
    const GeneratedShaderConstants c =
        BuildGradientPlan(Source(40, {Real(L"centerX", 150), Real(L"centerY", -5), Real(L"radiusX", 0),
                                      Real(L"radiusY", 300), Real(L"smoothness", 250)}))
            .Constants;
    EXPECT_FLOAT_EQ(c.CenterX, 1.0f);
    EXPECT_FLOAT_EQ(c.CenterY, 0.0f);
    EXPECT_FLOAT_EQ(c.RadiusX, 0.01f);
    EXPECT_FLOAT_EQ(c.RadiusY, 3.0f);
    EXPECT_FLOAT_EQ(c.Smoothness, 1.0f);
}

TEST(GeneratedColorSources, NoiseClampsItsSettings)
{
    const NoisePlan defaults = BuildNoisePlan(Source(75, {}), 3.0);
    EXPECT_FLOAT_EQ(defaults.Constants.NoiseEnabled, 1.0f);
    EXPECT_FLOAT_EQ(defaults.Constants.NoiseTime, 3.0f) << "speed 100 advances one unit a second";
    EXPECT_FLOAT_EQ(defaults.Constants.Layers, 4.0f);
    EXPECT_FLOAT_EQ(defaults.Constants.SubInfluence, 0.7f);
    EXPECT_EQ(defaults.Constants.GradientType, 0u);
    EXPECT_FLOAT_EQ(defaults.Constants.StopCount, 2.0f) << "gradient fields keep their initial values";
    ExpectColor(defaults.Constants.ColorOne, 0x000000FFu, "colour one");
    ExpectColor(defaults.Constants.ColorTwo, 0xFFFFFFFFu, "colour two");
    EXPECT_FALSE(defaults.HasTransparency);
    EXPECT_NE(defaults.Hash, BuildNoisePlan(Source(75, {}), 3.5).Hash) << "the time is in the block";

    const struct
    {
        const char* name;
        SceneRenderSourceSetting setting;
        // A pointer to member names the field to check, so one loop can cover settings that end up
        // in different fields.
        float GeneratedShaderConstants::*field;
        float stored;
    } cases[] = {
        {"layers 1", Int(L"layers", 1), &GeneratedShaderConstants::Layers, 1},
        {"layers 0", Int(L"layers", 0), &GeneratedShaderConstants::Layers, 1},
        {"layers 2", Int(L"layers", 2), &GeneratedShaderConstants::Layers, 2},
        {"layers 20", Int(L"layers", 20), &GeneratedShaderConstants::Layers, 9},
        {"layerCombination 7", Int(L"layerCombination", 7), &GeneratedShaderConstants::LayerCombination, 2},
        {"layerCombination -1", Int(L"layerCombination", -1), &GeneratedShaderConstants::LayerCombination, 1},
        {"pixelWidth 5000", Real(L"pixelWidth", 5000), &GeneratedShaderConstants::PixelWidth, 1920},
        {"pixelHeight 5000", Real(L"pixelHeight", 5000), &GeneratedShaderConstants::PixelHeight, 1080},
        {"pixelWidth 0", Real(L"pixelWidth", 0), &GeneratedShaderConstants::PixelWidth, 1},
        {"noiseType 9", Int(L"noiseType", 9), &GeneratedShaderConstants::NoiseType, 4},
        {"channels -2", Int(L"channels", -2), &GeneratedShaderConstants::Channels, 0},
        {"billow", Flag(L"billow", true), &GeneratedShaderConstants::Billow, 1},
        {"contourCount 11", Int(L"contourCount", 11), &GeneratedShaderConstants::ContourCount, 10},
        {"brightness -3", Real(L"brightness", -3), &GeneratedShaderConstants::Brightness, -1},
        {"exponent 4", Real(L"exponent", 4), &GeneratedShaderConstants::Exponent, 3},
        {"baseRotation 180", Real(L"baseRotation", 180), &GeneratedShaderConstants::BaseRotation, kPi},
        {"baseRotation 400", Real(L"baseRotation", 400), &GeneratedShaderConstants::BaseRotation, 2 * kPi},
        {"subRotation -361", Real(L"subRotation", -361), &GeneratedShaderConstants::SubRotation, -2 * kPi},
        {"baseOffsetX -9e6", Real(L"baseOffsetX", -9e6), &GeneratedShaderConstants::BaseOffsetX, -8e6f},
        {"subScaleX 0.5", Real(L"subScaleX", 0.5), &GeneratedShaderConstants::SubScaleX, 0.01f},
        {"subScaleY 300", Real(L"subScaleY", 300), &GeneratedShaderConstants::SubScaleY, 2},
        {"subScaleY 25", Real(L"subScaleY", 25), &GeneratedShaderConstants::SubScaleY, 0.25f},
        {"subDisplaceY 5000", Real(L"subDisplaceY", 5000), &GeneratedShaderConstants::SubDisplaceY, 4000},
        {"domainWarpIterations 7", Int(L"domainWarpIterations", 7), &GeneratedShaderConstants::DomainWarpIterations, 6},
        {"domainWarpStrengthX 300", Real(L"domainWarpStrengthX", 300), &GeneratedShaderConstants::DomainWarpStrengthX,
         250},
    };
    // Rotations are clamped here, not wrapped like a gradient's angle: 400 degrees becomes 360,
    // which is 2 pi. Scales are percentages held within 0.01 and 2, so 0.5, or 0.005 as a factor,
    // goes up to 0.01 and 300 comes down to 2.
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(BuildNoisePlan(Source(75, {c.setting}), 0.0).Constants.*c.field, c.stored) << c.name;
    }
}

TEST(GeneratedColorSources, NoiseTimeFollowsTheRate)
{
    // A time below zero or NaN counts as 0.
    EXPECT_FLOAT_EQ(BuildNoisePlan(Source(75, {}), -4.0).Constants.NoiseTime, 0.0f);
    EXPECT_FLOAT_EQ(BuildNoisePlan(Source(75, {}), std::numeric_limits<double>::quiet_NaN()).Constants.NoiseTime, 0.0f);
    // The stored time is seconds times speed / 100, here 4 * 0.5 = 2.
    EXPECT_FLOAT_EQ(BuildNoisePlan(Source(75, {Real(L"speed", 50)}), 4.0).Constants.NoiseTime, 2.0f);
    // Over one second the result is the rate itself, so the rate is capped at 90.01 where 20000 /
    // 100 would give 200.
    EXPECT_FLOAT_EQ(BuildNoisePlan(Source(75, {Real(L"speed", 20000)}), 1.0).Constants.NoiseTime, 90.01f);
    EXPECT_FLOAT_EQ(BuildNoisePlan(Source(75, {Real(L"speed", -5)}), 4.0).Constants.NoiseTime, 0.0f);
    EXPECT_FLOAT_EQ(BuildNoisePlan(Source(75, {Int(L"preset", 2), Real(L"speed", 500)}), 4.0).Constants.NoiseTime, 0.0f)
        << "preset 2 freezes the pattern";
    // A preset brings its own rate: 2.43 after 10 seconds is 0.243 a second.
    EXPECT_FLOAT_EQ(BuildNoisePlan(Source(75, {Int(L"preset", 1)}), 10.0).Constants.NoiseTime, 2.43f);
    // With a rate of 0 the stored time is 0 at 1 and at 9 seconds, so the block and its hash stay
    // the same.
    const NoisePlan frozen = BuildNoisePlan(Source(75, {Int(L"preset", 2)}), 1.0);
    EXPECT_EQ(frozen.Hash, BuildNoisePlan(Source(75, {Int(L"preset", 2)}), 9.0).Hash) << "a rate of 0 renders once";
}

TEST(GeneratedColorSources, NoisePresetsReplaceTheirCells)
{
    const std::vector<SceneRenderSourceSetting> custom{
        Flag(L"contour", true),       Int(L"contourCount", 5),          Real(L"exponent", 2),
        Real(L"baseOffsetX", 10),     Real(L"baseRotation", 90),        Real(L"domainWarpStrengthX", 100),
        Real(L"domainWarpStrengthY", 120), Text(L"colorOne", L"#123456"), Text(L"colorTwo", L"#654321"),
        Int(L"layerCombination", 2),  Real(L"speed", 1)};
    // Copies the shared settings before adding the preset, so one call leaves nothing behind for
    // the next. The time is fixed at 10 seconds, which makes NoiseTime ten times the rate.
    const auto withPreset = [&](std::int64_t preset) {
        std::vector<SceneRenderSourceSetting> settings = custom;
        settings.push_back(Int(L"preset", preset));
        return BuildNoisePlan(Source(75, settings), 10.0);
    };

    const GeneratedShaderConstants row10 = withPreset(12).Constants;
    EXPECT_FLOAT_EQ(row10.NoiseType, 1.0f) << "presets above 9 act as 10";
    // This is 32.3 degrees in radians, in place of the 90 degrees in the settings.
    EXPECT_FLOAT_EQ(row10.BaseRotation, 0.563741f);
    EXPECT_FLOAT_EQ(row10.PixelWidth, 150.0f);
    EXPECT_FLOAT_EQ(row10.SubScaleX, 0.3f);
    EXPECT_FLOAT_EQ(row10.SubScaleY, 0.3f);
    // The preset's rate is 0.15 a second; the speed of 1 in the settings would have given 0.1.
    EXPECT_FLOAT_EQ(row10.NoiseTime, 1.5f);
    EXPECT_FLOAT_EQ(row10.Contour, 0.0f) << "presets reset what they do not name";
    EXPECT_FLOAT_EQ(row10.ContourCount, 0.0f);
    EXPECT_FLOAT_EQ(row10.Exponent, 1.0f);
    EXPECT_FLOAT_EQ(row10.LayerCombination, 1.0f);
    EXPECT_FLOAT_EQ(row10.BaseOffsetX, 0.0f);
    ExpectColor(row10.ColorOne, 0xFF5500FFu, "row 10 colour one");

    // What a preset leaves out is handled in two ways: a blank rotation, warp strength or colour
    // falls through to the settings, while contour, exponent, layer combination and base offset
    // are reset, as row 10 shows.
    const GeneratedShaderConstants row3 = withPreset(3).Constants;
    EXPECT_FLOAT_EQ(row3.BaseRotation, kPi / 2) << "a blank rotation keeps the setting";
    EXPECT_FLOAT_EQ(row3.DomainWarpStrengthX, 100.0f) << "blank warp strengths keep the settings";
    EXPECT_FLOAT_EQ(row3.DomainWarpStrengthY, 120.0f);
    EXPECT_FLOAT_EQ(row3.SubDisplaceX, 196.0f);
    EXPECT_FLOAT_EQ(row3.SubDisplaceY, 61.0f);
    EXPECT_FLOAT_EQ(row3.Billow, 1.0f);
    EXPECT_FLOAT_EQ(row3.Ridged, 1.0f);
    EXPECT_FLOAT_EQ(row3.SubRotation, 0.305433f);

    const GeneratedShaderConstants row4 = withPreset(4).Constants;
    ExpectColor(row4.ColorOne, 0x123456FFu, "blank colours keep the settings");
    ExpectColor(row4.ColorTwo, 0x654321FFu, "blank colours keep the settings");
    EXPECT_FLOAT_EQ(row4.Channels, 3.0f);
    // This preset does name the X warp strength, so 76 replaces the 100 that row 3 kept.
    EXPECT_FLOAT_EQ(row4.DomainWarpStrengthX, 76.0f);

    // Preset 0 means no preset: contour and exponent come through as set, and speed 1 over 10
    // seconds gives 10 * 0.01 = 0.1.
    const GeneratedShaderConstants none = withPreset(0).Constants;
    EXPECT_FLOAT_EQ(none.Contour, 1.0f);
    EXPECT_FLOAT_EQ(none.Exponent, 2.0f);
    EXPECT_FLOAT_EQ(none.NoiseTime, 0.1f) << "no preset keeps the speed";
}

// One colour with an alpha below 255 is enough to make the plan transparent. A number carries its
// alpha in the lowest byte, so 0xFFFFFF00 is see-through and 0x123456FF is opaque. Text is also
// read without a leading #.
TEST(GeneratedColorSources, NoiseTransparencyFollowsTheColourAlphas)
{
    EXPECT_TRUE(BuildNoisePlan(Source(75, {Text(L"colorOne", L"FE000000")}), 0).HasTransparency);
    EXPECT_TRUE(BuildNoisePlan(Source(75, {Int(L"colorTwo", 0xFFFFFF00)}), 0).HasTransparency);
    EXPECT_FALSE(BuildNoisePlan(Source(75, {Int(L"colorOne", 0x123456FF)}), 0).HasTransparency);
}

} // namespace
