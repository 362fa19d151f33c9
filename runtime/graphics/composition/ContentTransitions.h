#pragma once

#include "runtime/graphics/composition/SceneItemPlacement.h"
#include "runtime/graphics/renderstate/SceneRecords.h"
#include "runtime/graphics/renderstate/TransitionRecords.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Orvex::Native::Graphics
{

// The twelve settings of a shader transition. Preset names the effect: 1 swap 3D,
// 2 diffuse, 3 fade, 4 page peel, 5 pixelation, 6 zoom blur, 7 zoom in, 8 zoom out,
// 9 blur dissolve, 10 cube, 11 fly, 12 fly rotate, 13 glitch, 14 grid flip, 15 ripple,
// 16 swirl, 17 noise dissolve.
struct GraphicsShaderTransitionSettings
{
    std::int32_t Preset = 1;                    // 1..17
    double SwapReflection = 0.4;                // 0..1
    double SwapPerspective = 0.2;               // 0..1
    double SwapDepth = 3.0;                     // 1..10
    std::int32_t DiffuseSamples = 10;           // 2..100
    std::uint32_t SwapBackgroundArgb = 0xFF000000u;
    std::uint32_t PageColorArgb = 0xFFFFFFFFu;
    double PageTransparency = 0.5;              // 0..1
    double PixelPower = 3.0;                    // 0.5..8
    double PixelCenterX = 0.5;                  // 0..1
    double PixelCenterY = 0.5;                  // 0..1
    double ZoomStrength = 0.3;                  // 0..1.5

    bool operator==(const GraphicsShaderTransitionSettings&) const = default;
};

// The shader settings as a transition record carries them.
void StoreShaderTransitionSettings(const GraphicsShaderTransitionSettings& settings,
                                   GraphicsTransitionEffectParameters& effect) noexcept;

// The shader settings a transition record carries, unchanged.
GraphicsShaderTransitionSettings LoadShaderTransitionSettings(const GraphicsTransitionEffectParameters& effect) noexcept;

} // namespace Orvex::Native::Graphics

// How a source animates a change of its own content (another file or page, the next
// image of a slide show): old and new content drawn as layers, or handed to the luma
// wipe or shader transition machinery, for one progress value and target size.
namespace Orvex::Native::Graphics::GeneratedSources
{

using Composition::QuadVertices;

struct ContentTransitionPlan
{
    std::uint32_t Kind = 2; // 1 cut, 2 fade, 3 swipe, 4 slide, 5 move, 7 fade to colour, 8 luma wipe, 9 shader
    std::uint32_t Direction = 1; // 1..4
    std::uint8_t LumaPattern = 1; // 1..5, or 100 for a custom image
    GraphicsMoveTransitionSettings MoveSettings;
    GraphicsShaderTransitionSettings ShaderSettings;
    std::string LumaCustomImagePath; // UTF-8
    std::uint32_t FadeColorArgb = 0xFF000000u;
    std::int64_t DurationMilliseconds = 0;
    std::int64_t Easing = 1; // 1 linear, 2 ease in, 3 ease out, 4 ease in and out
    double SwitchPoint = 0.5;
    double LumaSoftness = 0.03;
    bool SwipeIn = true;
    bool LumaInvert = false;
};

// One textured quad of a transition.
struct TransitionDrawLayer
{
    std::uint32_t Content = 0; // 0 the outgoing content, 1 the incoming content
    QuadVertices Vertices{};
    double Opacity = 0.0;
};

struct ContentTransitionDrawPlan
{
    std::vector<TransitionDrawLayer> Layers; // first at the back
    GraphicsTransitionSnapshot LumaTransition;
    GraphicsTransitionSnapshot ShaderTransition;
    std::uint32_t FadeColorArgb = 0xFF000000u; // the cover of a fade to colour
    double ColorOpacity = 0.0;
    bool UsesLuma = false;
    bool UsesShader = false;
};

// The shader settings stored under the key prefix followed by each setting's name,
// with defaults and clamps.
GraphicsShaderTransitionSettings ShaderTransitionSettings(const SceneRenderSource& source,
                                                          std::wstring_view keyPrefix);

// The content transition that the render-state projection wrote into the hidden settings.
ContentTransitionPlan BuildContentTransitionPlan(const SceneRenderSource& source);

// The transition settings stored under a key prefix ("__orvexRuntimeContent" or
// "__orvexRuntimeSlideShow") followed by "Transition...", "Move..." and "Shader..."
// names; the duration is left 0.
ContentTransitionPlan ReadContentTransitionSettings(const SceneRenderSource& source, std::wstring_view keyPrefix,
                                                    std::int64_t defaultKind);

// The layers (or luma or shader transition) of the plan at one progress over the whole
// target; a zero width or height counts as 1.
ContentTransitionDrawPlan BuildContentTransitionDrawPlan(const ContentTransitionPlan& plan, std::uint32_t width,
                                                         std::uint32_t height, double progress);

// The content easing curves: 2 in, 3 out, 4 in and out, anything else linear; the
// progress is clamped to 0..1 first.
double ApplyTransitionEasing(std::int64_t easing, double progress) noexcept;

// The slide vector of a direction: 2 (1, 0), 3 (0, -1), 4 (0, 1), anything else (-1, 0).
std::pair<double, double> DirectionVector(std::uint32_t direction) noexcept;

// Where a moving picture sits at a progress: the offset of its position scaled by the
// progress (by its remainder when `reverse`).
std::pair<double, double> MoveOffset(std::uint32_t position, double customX, double customY, std::uint32_t width,
                                     std::uint32_t height, double progress, bool reverse) noexcept;

// A picture of a transition in target pixels (y down); an absent picture draws nothing.
struct TransitionPicture
{
    double Left = 0.0;
    double Top = 0.0;
    double Right = 0.0;
    double Bottom = 0.0;
    bool Present = false;
};

// The draw plan of a content change between two pictures placed in a target of
// `width` x `height` pixels; `progress` is clamped to 0..1.
ContentTransitionDrawPlan ComposeContentTransition(const ContentTransitionPlan& plan, double width, double height,
                                                   const TransitionPicture& outgoing,
                                                   const TransitionPicture& incoming, double progress);

} // namespace Orvex::Native::Graphics::GeneratedSources
