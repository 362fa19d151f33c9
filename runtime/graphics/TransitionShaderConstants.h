#pragma once

#include <cstddef>

// The constant blocks of the program and channel transition composites, as their
// shaders read them (fragment buffer index 1). Flags are 0 or 1 as floats.
namespace Orvex::Native::Graphics
{

// LumaTransitionPixelShader: textures from, to and the pattern image.
struct LumaTransitionConstants
{
    float progress = 0.0f; // 0..1
    float softness = 0.0f; // 0..1
    // Composition::LumaPatternShaderMode of the pattern; 100 reads the pattern image.
    float patternMode = 0.0f;
    float invert = 0.0f;
    float opacity = 1.0f; // 0..1
    float reserved[3] = {};
};
static_assert(sizeof(LumaTransitionConstants) == 32);
static_assert(offsetof(LumaTransitionConstants, patternMode) == 8);
static_assert(offsetof(LumaTransitionConstants, opacity) == 16);

// StingerMattePixelShader: textures from, to and matte.
struct StingerMatteConstants
{
    float matteIsLuma = 0.0f;
    float opacity = 1.0f; // 0..1
    float reserved[2] = {};
};
static_assert(sizeof(StingerMatteConstants) == 16);
static_assert(offsetof(StingerMatteConstants, opacity) == 4);

// BrowserTransitionPixelShader: textures from, to and the browser frame.
struct BrowserTransitionConstants
{
    float trackMatteEnabled = 0.0f;
    float matteLayout = 0.0f; // the browser matte layout code
    float invertMatte = 0.0f;
    float transitionPointReached = 0.0f;
    // The browser frame's flag word has 1, 2 or 16 set: its colour is premultiplied.
    float framePremultiplied = 0.0f;
    float opacity = 1.0f;
    float reserved[2] = {};
};
static_assert(sizeof(BrowserTransitionConstants) == 32);
static_assert(offsetof(BrowserTransitionConstants, transitionPointReached) == 12);
static_assert(offsetof(BrowserTransitionConstants, opacity) == 20);

} // namespace Orvex::Native::Graphics
