#pragma once

#include "runtime/graphics/renderstate/SceneRecords.h"

#include <cstddef>
#include <cstdint>

// Plans of the sources the renderer draws from their settings alone: a solid colour, a
// gradient and animated noise. The backend renders a plan into the source's texture and
// skips the render while the plan's hash matches the one stored with the texture.
namespace Orvex::Native::Graphics::GeneratedSources
{

inline constexpr std::size_t kMaximumGradientStops = 18;

struct SolidPlan
{
    std::uint32_t Width = 1920;
    std::uint32_t Height = 1080;
    float Red = 1.0f;
    float Green = 0.0f;
    float Blue = 0.0f;
    float Alpha = 1.0f;
    std::uint64_t Hash = 0;
};

// The dimensions, then the generated-source shader's constant buffer: 192 floats from
// OutputWidth to the end of ColorTwo, reserved floats always zero.
struct GeneratedShaderConstants
{
    std::uint32_t Width = 1920;
    std::uint32_t Height = 1080;
    float OutputWidth = 1.0f;
    float OutputHeight = 1.0f;
    std::uint32_t GradientType = 0;
    float AngleRadians = 0.0f;
    float CenterX = 0.5f;
    float CenterY = 0.5f;
    float RadiusX = 0.5f;
    float RadiusY = 0.5f;
    float Smoothness = 1.0f;
    float StopCount = 2.0f;
    float Reserved0[2] = {};
    float StopColors[kMaximumGradientStops][4] = {};
    float StopOffsets[kMaximumGradientStops][4] = {};
    float NoiseEnabled = 0.0f;
    float NoiseTime = 0.0f;
    float NoiseType = 2.0f;
    float Channels = 0.0f;
    float Billow = 0.0f;
    float Ridged = 0.0f;
    float Contour = 0.0f;
    float ContourCount = 0.0f;
    float Brightness = 0.0f;
    float Contrast = 0.0f;
    float Exponent = 1.0f;
    float Layers = 4.0f;
    float LayerCombination = 1.0f;
    float BaseRotation = 0.0f;
    float BaseOffsetX = 0.0f;
    float BaseOffsetY = 0.0f;
    float PixelWidth = 64.0f;
    float PixelHeight = 64.0f;
    float SubScaleX = 0.5f;
    float SubScaleY = 0.5f;
    float SubInfluence = 0.7f;
    float SubRotation = 0.0f;
    float SubDisplaceX = 0.0f;
    float SubDisplaceY = 0.0f;
    float DomainWarpIterations = 0.0f;
    float DomainWarpStrengthX = 25.0f;
    float DomainWarpStrengthY = 25.0f;
    float Reserved1 = 0.0f;
    float ColorOne[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float ColorTwo[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};
static_assert(sizeof(GeneratedShaderConstants) == 8 + 768);
static_assert(offsetof(GeneratedShaderConstants, OutputWidth) == 8);
static_assert(offsetof(GeneratedShaderConstants, GradientType) == 16);
static_assert(offsetof(GeneratedShaderConstants, StopCount) == 44);
static_assert(offsetof(GeneratedShaderConstants, StopColors) == 56);
static_assert(offsetof(GeneratedShaderConstants, StopOffsets) == 344);
static_assert(offsetof(GeneratedShaderConstants, NoiseEnabled) == 632);
static_assert(offsetof(GeneratedShaderConstants, DomainWarpStrengthY) == 736);
static_assert(offsetof(GeneratedShaderConstants, ColorOne) == 744);
static_assert(offsetof(GeneratedShaderConstants, ColorTwo) == 760);

struct GradientPlan
{
    GeneratedShaderConstants Constants;
    std::uint64_t Hash = 0;
};

struct NoisePlan
{
    GeneratedShaderConstants Constants;
    std::uint64_t Hash = 0;
    bool HasTransparency = false;
};

SolidPlan BuildSolidPlan(const SceneRenderSource& source);
GradientPlan BuildGradientPlan(const SceneRenderSource& source);
// timeSeconds is the frame time of the render state.
NoisePlan BuildNoisePlan(const SceneRenderSource& source, double timeSeconds);

} // namespace Orvex::Native::Graphics::GeneratedSources
