#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

namespace Orvex::Native::Motion::Sources
{

// The effective geometry of one template node at one moment: its stored geometry after
// the running animations of the node and of its ancestors. A plain value.
struct MotionNodeRuntimeTransform
{
    // Left and top edge of the unrotated box, document pixels (y grows downwards).
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    // About the box centre; positive turns clockwise on screen.
    double rotationDegrees = 0.0;
    double opacity = 1.0;
    // Added to the node's gradient offset when its effects are applied.
    double gradientOffset = 0.0;
    double textureOffsetX = 0.0;
    double textureOffsetY = 0.0;
    // When present, replaces the stroke offset of the node's effects (0..100).
    std::optional<double> strokeOffsetPercent;
    // When present, the position 0..1 within an image sequence's frames.
    std::optional<double> imageSequenceProgress;
    // Counted from 1; a last frame of 0 means the sequence's last frame.
    std::uint32_t imageSequenceFirstFrame = 1;
    std::uint32_t imageSequenceLastFrame = 0;
};

// (a, b) turned by `degrees` with y growing downwards (clockwise on screen).
inline std::pair<double, double> RotateMotionOffset(double degrees, double a, double b)
{
    const double theta = degrees * 0.017453292519943295;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    return {a * c - b * s, a * s + b * c};
}

} // namespace Orvex::Native::Motion::Sources
