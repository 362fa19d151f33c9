/*
 * Turns the settings of solid colour, gradient and noise sources into render plans, each with a
 * hash of its content. A builder reads every setting with a default, forces most of them into a
 * range and computes the hash last, so it covers the resolved values rather than the raw settings.
 * Gradient and noise fill the same block of shader constants, which is hashed as a whole. Noise
 * time is part of that block, so a noise hash can change from frame to frame, while the other two
 * depend on the source alone.
 */
#include "runtime/graphics/composition/GeneratedColorSources.h"

#include "runtime/graphics/composition/GeneratedSourceHash.h"
#include "runtime/graphics/composition/SourceSettings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace Orvex::Native::Graphics::GeneratedSources
{
namespace
{

namespace Settings = SourceSettings;

constexpr double kDegreesToRadians = std::numbers::pi / 180.0;

// Takes in the raw bytes of the block, so it must run after the last write to it. Fields a builder
// never sets take part with their initial values. The source type goes in too, which separates two
// kinds of source whose blocks happen to be equal.
std::uint64_t HashOf(const SceneRenderSource& source, const GeneratedShaderConstants& constants) noexcept
{
    PlanHash hash;
    hash.Integer(static_cast<std::uint32_t>(source.sourceType));
    hash.Bytes(&constants, sizeof(constants));
    return hash.Value();
}

// The packed colour holds red in its top byte and alpha in its lowest: 0x1E3A8AFF is red 1E, green
// 3A, blue 8A, alpha FF.
void WriteColor(float (&out)[4], std::uint32_t color) noexcept
{
    out[0] = Settings::RgbaChannel(color, 24);
    out[1] = Settings::RgbaChannel(color, 16);
    out[2] = Settings::RgbaChannel(color, 8);
    out[3] = Settings::RgbaChannel(color, 0);
}

void WriteDimensions(const SceneRenderSource& source, GeneratedShaderConstants& constants) noexcept
{
    constants.Width = static_cast<std::uint32_t>(Settings::Dimension(source, L"width", 1920));
    constants.Height = static_cast<std::uint32_t>(Settings::Dimension(source, L"height", 1080));
    // The float sizes are taken from the resolved integers, so both pairs describe the same
    // output.
    constants.OutputWidth = static_cast<float>(constants.Width);
    constants.OutputHeight = static_cast<float>(constants.Height);
}

float Clamped(double value, double low, double high) noexcept
{
    return static_cast<float>(std::clamp(value, low, high));
}

float Real(const SceneRenderSource& source, std::wstring_view key, double fallback, double low, double high) noexcept
{
    return Clamped(Settings::Double(source, key, fallback), low, high);
}

float Integer(const SceneRenderSource& source, std::wstring_view key, std::int64_t fallback, std::int64_t low,
              std::int64_t high) noexcept
{
    // The clamp works on the 64-bit integer, so a huge setting is cut to its bound before it
    // becomes a float.
    return static_cast<float>(std::clamp(Settings::Int64(source, key, fallback), low, high));
}

float Flag(const SceneRenderSource& source, std::wstring_view key) noexcept
{
    return Settings::Boolean(source, key, false) ? 1.0f : 0.0f;
}

// Limits the angle to one full turn either way instead of wrapping it: 450 degrees gives two pi,
// not a quarter turn.
float RotationRadians(double degrees) noexcept
{
    if (degrees < -360.0)
    {
        return static_cast<float>(-2.0 * std::numbers::pi);
    }
    if (degrees > 360.0)
    {
        return static_cast<float>(2.0 * std::numbers::pi);
    }
    return static_cast<float>(degrees * kDegreesToRadians);
}

// Converts a percentage to a factor between 0.01 and 2, so 50 gives 0.5. The lower limit keeps the
// factor from reaching zero.
float SubScale(double percent) noexcept
{
    if (percent < 1.0)
    {
        return 0.01f;
    }
    if (percent > 200.0)
    {
        return 2.0f;
    }
    return static_cast<float>(percent / 100.0);
}

// Expects text that is already trimmed and in lower case, as BuildGradientPlan passes it. Several
// spellings share a number, and anything not listed, plain "linear" included, gives 0.
std::uint32_t GradientTypeOf(const std::wstring& text) noexcept
{
    static const struct
    {
        const wchar_t* text;
        std::uint32_t value;
    } kTypes[] = {
        {L"linear (reflected)", 1},
        {L"linear reflected", 1},
        {L"reflected", 1},
        {L"diamond", 2},
        {L"radial", 3},
        {L"conical", 4},
        {L"spiral clockwise", 5},
        {L"spiral (clockwise)", 5},
        {L"spiral counter-clockwise", 6},
        {L"spiral counterclockwise", 6},
        {L"spiral (counter-clockwise)", 6},
        {L"spiral (counterclockwise)", 6},
        {L"spiral (counter clockwise)", 6},
    };
    for (const auto& type : kTypes)
    {
        if (text == type.text)
        {
            return type.value;
        }
    }
    return 0;
}

// The colour already carries the gradient's opacity; the offset stays as the settings gave it
// until it is written to the constants.
struct Stop
{
    std::uint32_t color = 0;
    double offset = 0.0;
};

// A preset's values; NaN marks a cell that keeps what the settings say.
struct NoisePreset
{
    float noiseType, channels, billow, ridged, brightness, contrast, layers, baseRotation;
    float pixelWidth, pixelHeight, subScale, subInfluence, subRotation, subDisplaceX, subDisplaceY;
    float warpIterations, warpStrengthX, warpStrengthY;
    bool hasColors;
    std::uint32_t colorOne, colorTwo;
    double rate;
};

// Only the base rotation and the two warp strengths are copied through SetUnlessKept. In another
// column this mark would go straight into the shader constants as NaN.
constexpr float kKeep = std::numeric_limits<float>::quiet_NaN();

// The position in the table is the preset number minus one, so rows must not be reordered. Values
// are in the units of the constants, not of the settings: rotations in radians, sub scale as a
// factor (0.56 rather than 56). They are not clamped again.
constexpr std::array<NoisePreset, 10> kNoisePresets{{
    {2, 1, 0, 0, -0.08f, 0.09f, 7, kKeep, 256, 256, 0.56f, 0.71f, -0.685914f, 0, 0, 3, 42, 42, true, 0xFF5500FFu,
     0xAA0000FFu, 24.3},
    {0, 0, 0, 0, 0, 0, 3, kKeep, 64, 64, 0.56f, 0.7f, 0, 0, 0, 0, 25, 25, true, 0xFD8B1EFFu, 0xF18C3BFFu, 0},
    {2, 0, 1, 1, 0.42f, 0.69f, 4, kKeep, 64, 64, 0.56f, 0.7f, 0.305433f, 196, 61, 0, kKeep, kKeep, true, 0x0000FFFFu,
     0x00FFFFFFu, 248.6},
    {2, 3, 0, 0, 0, 0, 5, kKeep, 64, 64, 0.5f, 0.42f, 0.647517f, 0, 0, 2, 76, 76, false, 0, 0, 37.8},
    {0, 1, 0, 0, 0, 0, 1, kKeep, 1, 1, 0.5f, 0.7f, 0, 0, 0, 0, kKeep, kKeep, false, 0, 0, 2500},
    {2, 0, 0, 0, 0.09f, -0.15f, 5, 0.382227f, 103, 103, 0.5f, 0.76f, 0.647517f, 0, 0, 2, 60, 60, true, 0x00164EFFu,
     0xD5FFFFFFu, 50},
    {2, 3, 0, 0, -0.08f, 0.09f, 7, kKeep, 256, 256, 0.56f, 0.71f, -0.685914f, 0, 0, 3, 42, 42, false, 0, 0, 24.3},
    {1, 3, 0, 0, 0, 0, 5, kKeep, 256, 32, 0.5f, 0.42f, 0.647517f, 0, 0, 2, 76, 76, true, 0xFF5500FFu, 0xFF5500FFu,
     37.8},
    {2, 0, 1, 0, 0, 0.25f, 7, kKeep, 256, 256, 0.56f, 0.71f, -0.342085f, 0, 0, 3, 42, 42, true, 0xB0D4FFFFu,
     0xFFFFFFFFu, 8},
    {1, 0, 1, 1, 0.1f, 0.38f, 7, 0.563741f, 150, 150, 0.3f, 0.63f, -0.342085f, 0, 0, 2, 30, 30, true, 0xFF5500FFu,
     0xAA0000FFu, 15},
}};

void SetUnlessKept(float& field, float value) noexcept
{
    // NaN compares unequal even to itself, so an equality test against kKeep would never match.
    if (!std::isnan(value))
    {
        field = value;
    }
}

} // namespace

SolidPlan BuildSolidPlan(const SceneRenderSource& source)
{
    SolidPlan plan;
    plan.Width = static_cast<std::uint32_t>(Settings::Dimension(source, L"width", 1920));
    plan.Height = static_cast<std::uint32_t>(Settings::Dimension(source, L"height", 1080));
    const std::uint32_t color = Settings::Rgba(source, L"color", 0xFF0000FFu);
    plan.Red = Settings::RgbaChannel(color, 24);
    plan.Green = Settings::RgbaChannel(color, 16);
    plan.Blue = Settings::RgbaChannel(color, 8);
    plan.Alpha = Settings::RgbaChannel(color, 0);
    PlanHash hash;
    hash.Integer(static_cast<std::uint32_t>(source.sourceType));
    hash.Integer(plan.Width);
    hash.Integer(plan.Height);
    // The packed colour stands for all four channels, since they are derived from it.
    hash.Integer(color);
    plan.Hash = hash.Value();
    return plan;
}

GradientPlan BuildGradientPlan(const SceneRenderSource& source)
{
    GradientPlan plan;
    GeneratedShaderConstants& constants = plan.Constants;
    WriteDimensions(source, constants);
    constants.GradientType = GradientTypeOf(Settings::TrimLower(Settings::Text(source, L"gradientType", L"Linear")));

    const double opacity = Settings::Double(source, L"opacity", 100.0);
    // Up to 16 middle stops plus the start and the end make 18 entries. kMaximumGradientStops has
    // to cover that, because add checks no bound.
    const auto count = static_cast<int>(std::clamp<std::int64_t>(Settings::Int64(source, L"stopCount", 0), 0, 16));
    std::array<Stop, kMaximumGradientStops> stops;
    std::size_t stopCount = 0;
    const auto add = [&](const std::wstring& colorKey, std::uint32_t colorFallback, const std::wstring& offsetKey,
                         double offsetFallback) {
        // Opacity is worked into the alpha of every stop and is not written to the constants
        // separately.
        stops[stopCount++] = Stop{Settings::RgbaWithAlphaPercent(Settings::Rgba(source, colorKey, colorFallback), opacity),
                                  Settings::Double(source, offsetKey, offsetFallback)};
    };
    add(L"startColor", 0x1E3A8AFFu, L"startOffset", 0.0);
    for (int i = 0; i < count; ++i)
    {
        // Gives keys such as "stop0Color" and "stop0Offset". A middle stop without settings is
        // opaque white at the halfway point.
        const std::wstring prefix = L"stop" + std::to_wstring(i);
        add(prefix + L"Color", 0xFFFFFFFFu, prefix + L"Offset", 0.5);
    }
    add(L"endColor", 0x000000FFu, L"endOffset", 1.0);
    // A stable sort keeps stops with equal offsets in the order they were added: start, middle
    // stops by number, end. Sorting uses the unclamped offsets, so -0.2 still comes before -0.1
    // although both are written as 0.
    std::stable_sort(stops.begin(), stops.begin() + static_cast<std::ptrdiff_t>(stopCount),
                     [](const Stop& left, const Stop& right) { return left.offset < right.offset; });

    double angle = Settings::Double(source, L"angleDegrees", 90.0);
    // Infinity and NaN are replaced first, because fmod would return NaN for them.
    if (!std::isfinite(angle))
    {
        angle = 90.0;
    }
    else
    {
        angle = std::fmod(angle, 360.0);
        // The result of fmod keeps the sign of the angle: -90 stays -90 and becomes 270 here,
        // while 450 is already 90.
        if (angle < 0.0)
        {
            angle += 360.0;
        }
    }
    constants.AngleRadians = static_cast<float>(angle * kDegreesToRadians);
    constants.CenterX = Clamped(Settings::Double(source, L"centerX", 50.0) / 100.0, 0.0, 1.0);
    constants.CenterY = Clamped(Settings::Double(source, L"centerY", 50.0) / 100.0, 0.0, 1.0);
    // Radii have a floor but no ceiling: a setting of 150 gives 1.5, and 0 gives 0.01 so that the
    // radius never vanishes.
    constants.RadiusX = static_cast<float>(std::max(Settings::Double(source, L"radiusX", 50.0) / 100.0, 0.01));
    constants.RadiusY = static_cast<float>(std::max(Settings::Double(source, L"radiusY", 50.0) / 100.0, 0.01));
    constants.Smoothness = Clamped(Settings::Double(source, L"smoothness", 100.0) / 100.0, 0.0, 1.0);
    constants.StopCount = static_cast<float>(stopCount);
    for (std::size_t j = 0; j < stopCount; ++j)
    {
        WriteColor(constants.StopColors[j], stops[j].color);
        // Only the first component of each entry carries the offset.
        constants.StopOffsets[j][0] = Clamped(stops[j].offset, 0.0, 1.0);
    }
    plan.Hash = HashOf(source, constants);
    return plan;
}

// Works in layers: the settings fill the block, a preset then overwrites most of it, and the time
// and colours go in last because a preset may change the rate and both colours.
NoisePlan BuildNoisePlan(const SceneRenderSource& source, double timeSeconds)
{
    NoisePlan plan;
    GeneratedShaderConstants& c = plan.Constants;
    WriteDimensions(source, c);
    c.NoiseEnabled = 1.0f;
    const double speed = Settings::Double(source, L"speed", 100.0);
    c.NoiseType = Integer(source, L"noiseType", 2, 0, 4);
    c.Channels = Integer(source, L"channels", 0, 0, 3);
    c.Billow = Flag(source, L"billow");
    c.Ridged = Flag(source, L"ridged");
    c.Contour = Flag(source, L"contour");
    c.ContourCount = Integer(source, L"contourCount", 0, 0, 10);
    c.Brightness = Real(source, L"brightness", 0.0, -1.0, 1.0);
    c.Contrast = Real(source, L"contrast", 0.0, -1.0, 1.0);
    c.Exponent = Real(source, L"exponent", 1.0, 0.0, 3.0);
    const std::int64_t layers = Settings::Int64(source, L"layers", 4);
    // Anything below 2 becomes one layer and anything above 9 becomes nine, so 0 gives 1 and 12
    // gives 9.
    c.Layers = layers > 9 ? 9.0f : layers < 2 ? 1.0f : static_cast<float>(layers);
    // There are two combinations: 2 and above selects the second, everything lower the first.
    c.LayerCombination = Settings::Int64(source, L"layerCombination", 1) < 2 ? 1.0f : 2.0f;
    c.BaseRotation = RotationRadians(Settings::Double(source, L"baseRotation", 0.0));
    c.BaseOffsetX = Real(source, L"baseOffsetX", 0.0, -8000000.0, 8000000.0);
    c.BaseOffsetY = Real(source, L"baseOffsetY", 0.0, -8000000.0, 8000000.0);
    c.PixelWidth = Real(source, L"pixelWidth", 64.0, 1.0, 1920.0);
    c.PixelHeight = Real(source, L"pixelHeight", 64.0, 1.0, 1080.0);
    c.SubScaleX = SubScale(Settings::Double(source, L"subScaleX", 50.0));
    c.SubScaleY = SubScale(Settings::Double(source, L"subScaleY", 50.0));
    c.SubInfluence = Real(source, L"subInfluence", 0.7, 0.0, 2.0);
    c.SubRotation = RotationRadians(Settings::Double(source, L"subRotation", 0.0));
    c.SubDisplaceX = Real(source, L"subDisplaceX", 0.0, 0.0, 4000.0);
    c.SubDisplaceY = Real(source, L"subDisplaceY", 0.0, 0.0, 4000.0);
    c.DomainWarpIterations = Integer(source, L"domainWarpIterations", 0, 0, 6);
    c.DomainWarpStrengthX = Real(source, L"domainWarpStrengthX", 25.0, 0.0, 250.0);
    c.DomainWarpStrengthY = Real(source, L"domainWarpStrengthY", 25.0, 0.0, 250.0);
    std::uint32_t colorOne = Settings::Rgba(source, L"colorOne", 0x000000FFu);
    std::uint32_t colorTwo = Settings::Rgba(source, L"colorTwo", 0xFFFFFFFFu);

    const std::int64_t preset = Settings::Int64(source, L"preset", 0);
    // The rate is a percentage of real time, so 100 advances the pattern by one unit per second.
    double rate = std::clamp(speed, 0.0, 9001.0);
    if (preset >= 1)
    {
        // Preset 1 is row 0, and numbers above 10 use the last row. Zero and negative numbers
        // never get here and leave the settings in force.
        const NoisePreset& row = kNoisePresets[static_cast<std::size_t>(std::min<std::int64_t>(preset, 10) - 1)];
        // Contour, its count, the base offsets, the exponent and the layer combination have no
        // column in the table. They keep these neutral values, so their settings have no effect
        // while a preset is active. The other fields reset here are overwritten from the row
        // below.
        c.Billow = c.Ridged = c.Contour = c.ContourCount = 0.0f;
        c.BaseOffsetX = c.BaseOffsetY = c.SubDisplaceX = c.SubDisplaceY = 0.0f;
        c.Exponent = c.LayerCombination = 1.0f;
        c.NoiseType = row.noiseType;
        c.Channels = row.channels;
        c.Billow = row.billow;
        c.Ridged = row.ridged;
        c.Brightness = row.brightness;
        c.Contrast = row.contrast;
        c.Layers = row.layers;
        SetUnlessKept(c.BaseRotation, row.baseRotation);
        c.PixelWidth = row.pixelWidth;
        c.PixelHeight = row.pixelHeight;
        // A preset has one sub scale for both axes, unlike the settings.
        c.SubScaleX = c.SubScaleY = row.subScale;
        c.SubInfluence = row.subInfluence;
        c.SubRotation = row.subRotation;
        c.SubDisplaceX = row.subDisplaceX;
        c.SubDisplaceY = row.subDisplaceY;
        c.DomainWarpIterations = row.warpIterations;
        SetUnlessKept(c.DomainWarpStrengthX, row.warpStrengthX);
        SetUnlessKept(c.DomainWarpStrengthY, row.warpStrengthY);
        // Rows without colours of their own keep the two from the settings.
        if (row.hasColors)
        {
            colorOne = row.colorOne;
            colorTwo = row.colorTwo;
        }
        // Replaces the speed setting entirely and is not held to its limits.
        rate = row.rate;
    }
    // A time that is not a number leaves the pattern at its start rather than poisoning the block.
    const double time = std::isfinite(timeSeconds) ? std::max(timeSeconds, 0.0) : 0.0;
    // Ten seconds at a rate of 24.3 give 2.43. Negative times were raised to 0 above, so the
    // pattern never runs backwards from its start.
    c.NoiseTime = static_cast<float>(time * rate / 100.0);
    WriteColor(c.ColorOne, colorOne);
    WriteColor(c.ColorTwo, colorTwo);
    // One translucent colour is enough. Testing against 0.999 instead of 1 leaves room for float
    // rounding at full alpha.
    plan.HasTransparency = c.ColorOne[3] < 0.999f || c.ColorTwo[3] < 0.999f;
    plan.Hash = HashOf(source, c);
    return plan;
}

} // namespace Orvex::Native::Graphics::GeneratedSources
