#pragma once

#include "SourceFilterEffect.h"

#include <array>
#include <cstdint>

// The picture of a 3D effect or of a virtual set asset shown as a plane turned and moved
// in space: the inverse projective matrix the quad effect shader samples the source with,
// and a depth row.
namespace Orvex::Native::Graphics::FilterComposition
{

struct Effect3dProjectiveTransform
{
    // Rows M0..M2, M3..M5, M6..M8: output texture coordinate (u, v, 1) to the homogeneous
    // source coordinate (x, y, w); the sample point is (x / w, y / w).
    std::array<double, 9> Matrix{1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    // D_u, D_v, D_0: distance in front of the camera of the source point (s, t) as
    // D_u s + D_v t + D_0 in perspective mode, the negated depth in orthographic mode.
    std::array<double, 3> DepthRow{};
    bool Valid = false;
};

// From the effect's 3D fields for a target of the given size (0 counts as 1). A
// degenerate projection leaves the transform invalid with the identity matrix.
Effect3dProjectiveTransform BuildEffect3dProjectiveTransform(const SourceFilterEffect& effect, std::uint32_t width,
                                                             std::uint32_t height) noexcept;

} // namespace Orvex::Native::Graphics::FilterComposition
