#pragma once

#include "DynamicMotionFrame.h"
#include "SourceFilterEffect.h"
#include "runtime/graphics/renderstate/SceneRecords.h"

#include <cmath>
#include <cstdint>

// The geometry of a source's built-in filter pass: the size of the filtered texture, the
// window of the source it shows, the padding a border, glow or shadow needs, the scale
// filter's resampling, the scroll and the dynamic motion transform.
namespace Orvex::Native::Graphics::FilterComposition
{

struct SourceFilterGeometryPlan
{
    SourceFilterEffect Effect;
    double OutputWidth = 1.0;
    double OutputHeight = 1.0;
    // The source window in source texture coordinates; outside 0..1 means padding.
    double SourceUvMinX = 0.0;
    double SourceUvMinY = 0.0;
    double SourceUvMaxX = 1.0;
    double SourceUvMaxY = 1.0;
    bool SourceUvBorderZero = false; // samples outside the source texture are transparent
    std::uint32_t ScaleSamplingMode = ScaleSamplingBilinear;
    bool ScaleUndistortEnabled = false;
    double ScaleUndistortFactor = 1.0;
    bool ScrollEnabled = false;
    double ScrollOffsetX = 0.0;
    double ScrollOffsetY = 0.0;
    double ScrollMultiplierX = 1.0;
    double ScrollMultiplierY = 1.0;
    bool ScrollLoop = true;
};

inline constexpr double kMaximumFilteredTextureSide = 16384.0;

// A planned side in whole pixels: the nearest count, at least 1 and at most 16384.
inline std::uint32_t FilteredTextureSide(double side) noexcept
{
    const double rounded = std::round(side);
    if (!(rounded >= 1.0))
    {
        return 1;
    }
    return rounded > kMaximumFilteredTextureSide ? static_cast<std::uint32_t>(kMaximumFilteredTextureSide)
                                                 : static_cast<std::uint32_t>(rounded);
}

// `sourceWidth` x `sourceHeight` is the source texture; the target is the size the picture
// is composed at; the time is the frame time in seconds. A null source gives the defaults.
SourceFilterGeometryPlan BuildSourceFilterGeometryPlan(const SceneRenderSource* source, double sourceWidth,
                                                       double sourceHeight, double targetWidth, double targetHeight,
                                                       double timeSeconds, const DynamicMotionFrame& frame);

// The source's filters are one pointwise filter that can be applied while the item is
// drawn, without an offscreen pass.
bool CanDrawPointwiseSourceDirectly(const SceneRenderSource* source) noexcept;
bool CanDrawPointwiseSourceDirectly(const SceneRenderSource* source, const SceneRenderItem& item) noexcept;

} // namespace Orvex::Native::Graphics::FilterComposition
