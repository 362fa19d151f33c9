#pragma once

#include "runtime/graphics/SourceFrameCache.h"
#include "runtime/graphics/StingerVideoClip.h"
#include "runtime/graphics/composition/SceneItemPlacement.h"
#include "runtime/graphics/renderstate/TransitionRecords.h"

#include <array>
#include <cstdint>

// The inputs of two transition passes: the constant block of the shader transition pass
// that joins an outgoing and an incoming picture, and the stinger frame with the quads
// that cut its fill and matte pictures out of the decoded atlas.
namespace Orvex::Native::Graphics::Composition
{

// The constant block of the shader transition pass, 32 floats as the shader reads them.
struct ShaderTransitionConstants
{
    float Progress = 0.0f;
    float Mode = 0.0f;
    float Opacity = 0.0f;
    float SwapReflection = 0.0f;
    float SwapPerspective = 0.0f;
    float SwapDepth = 0.0f;
    float DiffuseSamples = 0.0f;
    float PageTransparency = 0.0f;
    std::array<float, 4> SwapBackground{}; // premultiplied
    std::array<float, 4> PageColor{};      // premultiplied
    float PixelPower = 0.0f;
    float PixelCenterX = 0.0f;
    float PixelCenterY = 0.0f;
    float ZoomStrength = 0.0f;
    float Aspect = 0.0f;
    float Width = 0.0f;
    float Height = 0.0f;
    float Reserved = 0.0f;
    float DirectionX = 0.0f;
    float DirectionY = 0.0f;
    float SwipeIn = 0.0f;
    float SwitchPoint = 0.0f;
    std::array<float, 4> FadeColor{}; // not premultiplied; the last is 1
};
static_assert(sizeof(ShaderTransitionConstants) == 128);

// The block for a pass of `width` x `height` pixels drawn with `opacity`; every value
// outside its range is clamped and every non-finite one replaced.
ShaderTransitionConstants BuildShaderTransitionConstants(const GraphicsTransitionSnapshot& snapshot,
                                                         std::uint32_t width, std::uint32_t height, double opacity);

} // namespace Orvex::Native::Graphics::Composition

namespace Orvex::Native::Graphics::StingerComposition
{

struct StingerGpuFramePlan
{
    CachedSourceVideoFrame Frame;      // the whole atlas as a GPU texture frame
    Composition::QuadVertices FillVertices{};  // the fill region onto a whole target
    Composition::QuadVertices MatteVertices{}; // the matte region; all zero without a matte
    std::uint32_t FillWidth = 0;
    std::uint32_t FillHeight = 0;
    std::uint32_t MatteWidth = 0;
    std::uint32_t MatteHeight = 0;
    bool HasContent = false; // the fill picture is drawn (not for a matte-only clip)
    bool HasMatte = false;   // the clip has a track matte
};

// The clip's frame for a progress (clamped to 0..1) with its fill and matte quads.
// Throws std::runtime_error when the clip gives no frame or the frame is not GPU-decoded,
// std::invalid_argument when its sizes or a region do not fit the atlas.
StingerGpuFramePlan BuildGpuFramePlan(const GraphicsStingerVideoClip& clip, double progress);

} // namespace Orvex::Native::Graphics::StingerComposition
