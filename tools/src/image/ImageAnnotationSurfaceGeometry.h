#pragma once

#include "tools/src/image/ImageAnnotationGpuSurface.h"

#include <algorithm>
#include <cstdint>
#include <numbers>
#include <string_view>

// What the surface's drawing, hit tests and gestures share: the gesture modes and the
// geometry of an item's selection frame.
namespace Orvex::Native::Tools::SurfaceDetail
{

inline constexpr std::uint32_t modeIdle = 0;
inline constexpr std::uint32_t modeDrawing = 1;
inline constexpr std::uint32_t modeMoving = 2;
inline constexpr std::uint32_t modeResizing = 3;
inline constexpr std::uint32_t modeRotating = 4;

inline double Degrees(double radians) noexcept
{
    return radians * 180.0 / std::numbers::pi;
}

inline Media::ImageAnnotationPoint Centre(const ImageAnnotationBounds& bounds) noexcept
{
    return {(bounds.Left + bounds.Right) / 2.0, (bounds.Top + bounds.Bottom) / 2.0};
}

// The selection frame: the bounds with room for the stroke.
inline ImageAnnotationBounds SelectionBox(const Media::ImageAnnotationItem& item,
                                          const ImageAnnotationBounds& bounds) noexcept
{
    const double pad = std::max(item.Thickness + 4.0, 6.0);
    return {bounds.Left - pad, bounds.Top - pad, bounds.Right + pad, bounds.Bottom + pad};
}

// The first layer with the id; with `visibleUnlocked` only one the pointer may grab.
inline const Media::ImageAnnotationLayer* FindLayer(const ImageAnnotationEditorRenderState& state,
                                                    std::wstring_view id, bool visibleUnlocked) noexcept
{
    for (const Media::ImageAnnotationLayer& layer : state.Layers)
    {
        if (layer.Id == id && (!visibleUnlocked || (layer.Visible && !layer.Locked)))
        {
            return &layer;
        }
    }
    return nullptr;
}

} // namespace Orvex::Native::Tools::SurfaceDetail
