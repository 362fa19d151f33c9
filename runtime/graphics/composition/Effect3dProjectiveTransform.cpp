/*
 * Computes where each output pixel of a turned, moved and scaled plane must sample its source.
 * ForwardMap carries a source coordinate through shear, rotation, position, scale and projection,
 * leaving the result homogeneous. BuildEffect3dProjectiveTransform evaluates it at three corners,
 * assembles a 3x3 matrix from them and inverts that, taking the depth row from the same three
 * points. The result is filled in only after every check has passed, so an early return hands back
 * the default transform.
 */
#include "Effect3dProjectiveTransform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Orvex::Native::Graphics::FilterComposition
{

namespace
{

constexpr double kMinimumFieldOfView = 0.0017453292519943296; // 0.1 degree
constexpr double kDegenerate = 1e-15;

struct Homogeneous
{
    double X = 0.0;
    double Y = 0.0;
    double W = 1.0;
    double Depth = 0.0; // Z of the plane point
};

// Keeps a reference to the effect, so it must not outlive it. It never divides by W: that keeps
// the map linear, which is what lets three samples describe it completely.
class ForwardMap
{
public:
    ForwardMap(const SourceFilterEffect& effect, double width, double height, double tangent) noexcept
        : effect_(effect), width_(width), height_(height), aspect_(width / height), tangent_(tangent)
    {
    }

    // The homogeneous output texture coordinate of the source coordinate (u, v).
    Homogeneous operator()(double u, double v) const noexcept
    {
        // Moves 0..1 to -1..1 so that shear and rotation act about the centre of the picture; u =
        // 0.25 becomes -0.5.
        const double a = 2.0 * u - 1.0;
        const double b = 2.0 * v - 1.0;
        // Widening x by the aspect ratio gives both axes the same unit, so a rotation does not
        // skew a picture that is not square. The division by aspect_ further down undoes it.
        const double x0 = (a - effect_.Effect3dShearX * b) * aspect_;
        const double y0 = b + effect_.Effect3dShearY * a;
        const double rz = effect_.Effect3dRotationZ;
        const double ry = effect_.Effect3dRotationY;
        const double rx = effect_.Effect3dRotationX;
        // The rotations run about Z, then Y, then X; they do not commute, so another order gives
        // another pose.
        const double x1 = x0 * std::cos(rz) - y0 * std::sin(rz);
        const double y1 = x0 * std::sin(rz) + y0 * std::cos(rz);
        const double x2 = x1 * std::cos(ry);
        const double z2 = -x1 * std::sin(ry);
        const double y3 = y1 * std::cos(rx) - z2 * std::sin(rx);
        const double z3 = y1 * std::sin(rx) + z2 * std::cos(rx);
        // Positions are in pixels and the frame is 2 units wide: 960 on a width of 1920 adds 1.0,
        // half the frame. The offset is added before scaling, so a scale of 2 doubles it as well.
        const double X = (x2 / aspect_ + 2.0 * effect_.Effect3dPositionX / width_) * effect_.Effect3dScaleX;
        const double Y = (y3 + 2.0 * effect_.Effect3dPositionY / height_) * effect_.Effect3dScaleY;
        const double Z = z3 + effect_.Effect3dPositionZ / (width_ + height_);
        Homogeneous h;
        h.Depth = Z;
        if (effect_.Effect3dMode == 0)
        {
            // With a 90 degree field of view the tangent is 1 and a plane at Z = 0 exactly fills
            // the frame. At Z = 0.5, W is 0.5 and the picture appears twice as large.
            h.X = X / tangent_;
            h.Y = Y / tangent_;
            h.W = 1.0 - Z;
        }
        else
        {
            h.X = X;
            h.Y = Y;
            h.W = 1.0;
        }
        // Normalised device coordinates to texture coordinates, still homogeneous.
        h.X = (h.X + h.W) / 2.0;
        // Adding W instead of 1 postpones the division: (Y / W + 1) / 2 equals ((Y + W) / 2) / W.
        h.Y = (h.Y + h.W) / 2.0;
        return h;
    }

private:
    const SourceFilterEffect& effect_;
    double width_;
    double height_;
    double aspect_;
    double tangent_;
};

} // namespace

Effect3dProjectiveTransform BuildEffect3dProjectiveTransform(const SourceFilterEffect& effect, std::uint32_t width,
                                                             std::uint32_t height) noexcept
{
    Effect3dProjectiveTransform transform;
    const bool perspective = effect.Effect3dMode == 0;
    double tangent = 1.0;
    if (perspective)
    {
        const double fieldOfView = std::max(effect.Effect3dFieldOfView, kMinimumFieldOfView);
        // Capping the half angle at 90 degrees keeps the tangent from turning negative for wider
        // angles. A NaN field of view passes through std::max and is caught by the finite test.
        const double half = fieldOfView >= std::numbers::pi ? std::numbers::pi / 2.0 : fieldOfView / 2.0;
        tangent = std::tan(half);
        if (!std::isfinite(tangent) || std::abs(tangent) < kDegenerate)
        {
            return transform;
        }
    }
    const ForwardMap forward(effect, std::max<double>(width, 1.0), std::max<double>(height, 1.0), tangent);
    const Homogeneous origin = forward(0.0, 0.0);
    const Homogeneous right = forward(1.0, 0.0);
    const Homogeneous down = forward(0.0, 1.0);

    // The forward map is linear in (u, v, 1): its columns are the images of the corners.
    const double f[9] = {
        right.X - origin.X, down.X - origin.X, origin.X, //
        right.Y - origin.Y, down.Y - origin.Y, origin.Y, //
        right.W - origin.W, down.W - origin.W, origin.W,
    };
    // Cofactors of the first row; they give the determinant and serve again as the first column of
    // the inverse.
    const double c00 = f[4] * f[8] - f[5] * f[7];
    const double c01 = f[5] * f[6] - f[3] * f[8];
    const double c02 = f[3] * f[7] - f[4] * f[6];
    const double determinant = f[0] * c00 + f[1] * c01 + f[2] * c02;
    // A plane seen edge-on, such as one turned 90 degrees about Y in orthographic mode, collapses
    // to a line and has no inverse.
    if (!std::isfinite(determinant) || std::abs(determinant) < kDegenerate)
    {
        return transform;
    }
    const std::array<double, 9> inverse{
        c00 / determinant,
        (f[2] * f[7] - f[1] * f[8]) / determinant,
        (f[1] * f[5] - f[2] * f[4]) / determinant,
        c01 / determinant,
        (f[0] * f[8] - f[2] * f[6]) / determinant,
        (f[2] * f[3] - f[0] * f[5]) / determinant,
        c02 / determinant,
        (f[1] * f[6] - f[0] * f[7]) / determinant,
        (f[0] * f[4] - f[1] * f[3]) / determinant,
    };
    // In perspective mode the depth is 1 - Z, the same value as W: an origin at Z = 0.25 gives D_0
    // = 0.75.
    const double base = perspective ? 1.0 : 0.0;
    const std::array<double, 3> depth{-(right.Depth - origin.Depth), -(down.Depth - origin.Depth),
                                      base - origin.Depth};
    const bool finite = std::all_of(inverse.begin(), inverse.end(), [](double v) { return std::isfinite(v); }) &&
                        std::all_of(depth.begin(), depth.end(), [](double v) { return std::isfinite(v); });
    if (!finite)
    {
        return transform;
    }
    transform.Matrix = inverse;
    transform.DepthRow = depth;
    transform.Valid = true;
    return transform;
}

} // namespace Orvex::Native::Graphics::FilterComposition
