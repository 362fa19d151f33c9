#pragma once

#include <algorithm>
#include <cmath>

namespace Orvex::Tests::Graphics
{

// Distance from the point (px, py) to the segment from (ax, ay) to (bx, by): the CPU
// model of a stroke's coverage.
inline float SegmentDistance(float px, float py, float ax, float ay, float bx, float by)
{
    const float dx = bx - ax;
    const float dy = by - ay;
    const float length2 = dx * dx + dy * dy;
    const float t = length2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / length2, 0.0F, 1.0F) : 0.0F;
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

} // namespace Orvex::Tests::Graphics
