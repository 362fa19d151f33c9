#pragma once

#include <cstddef>
#include <cstdint>

namespace Orvex::Native::Graphics
{

// The constant block of "MotionDesignerImageEffectPixelShader" (fragment buffer 0): one
// image effect of a designer image element.
struct MotionDesignerImageEffectConstants
{
    float kind = 0.0f;
    float texelWidth = 1.0f;  // 1 / input width
    float texelHeight = 1.0f; // 1 / input height
    std::uint32_t reserved = 0;
    float parameters[16] = {};
    float color[4] = {}; // red, green, blue, alpha; each byte / 255
};
static_assert(sizeof(MotionDesignerImageEffectConstants) == 96);
static_assert(offsetof(MotionDesignerImageEffectConstants, parameters) == 16);
static_assert(offsetof(MotionDesignerImageEffectConstants, color) == 80);

} // namespace Orvex::Native::Graphics
