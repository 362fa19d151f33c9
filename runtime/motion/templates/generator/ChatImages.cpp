// Writes the pictures the chat and widget templates show before data arrives: the four
// platform icons ("PlatformChat/YouTube.png", "Twitch.png", "Facebook.png", "X.png")
// and the guest avatar placeholder ("Guest/ProfessionalGuestPlaceholder.png"). Each is
// a few plain shapes in the platform's colours, antialiased by 4 x 4 supersampling, so
// every build writes the same files.
//
//   orvex_chat_image_tool <Resources folder>

#include "foundation/image/PngWriter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

namespace
{

// Draws five pictures from geometric inside tests and writes them as PNG files below the folder
// named on the command line. Each picture function returns a list of layers, a test with a colour,
// which Write samples pixel by pixel before passing the finished buffer to the PNG writer. The
// shapes use coordinates from 0 to 1, so they do not depend on the pixel size. Colour components
// run from 0 to 255 and are not multiplied by alpha; main turns the results into the exit code.
struct Colour
{
    std::uint8_t r, g, b, a;
};

// A shape as an inside test over coordinates in 0..1 across the image.
using Shape = std::function<bool(double x, double y)>;

struct Layer
{
    Shape inside;
    Colour colour;
};

// Clamps the point into the box shrunk by the radius and measures the distance to that nearest
// point, which rounds only the corners. With left 0.04, top 0.18 and radius 0.16, the point (0.05,
// 0.19) clamps to (0.20, 0.34); the distance of about 0.21 exceeds 0.16, so it is outside. The
// radius must not exceed half the shorter side, because std::clamp needs its bounds in order.
bool RoundedBox(double x, double y, double left, double top, double right, double bottom, double radius)
{
    const double cx = std::clamp(x, left + radius, right - radius);
    const double cy = std::clamp(y, top + radius, bottom - radius);
    return x >= left && x <= right && y >= top && y <= bottom && std::hypot(x - cx, y - cy) <= radius;
}

// Scales the point so that the ellipse becomes a unit circle; both radii must be non-zero.
bool Ellipse(double x, double y, double cx, double cy, double rx, double ry)
{
    const double dx = (x - cx) / rx;
    const double dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

// Inside the triangle of the three corners, either winding.
bool Triangle(double x, double y, double ax, double ay, double bx, double by, double cx, double cy)
{
    // The cross product's sign tells on which side of the line from p to q the point lies, and
    // zero means on the line. A point inside has the same sign for all three edges, and points on
    // an edge count as inside.
    const auto side = [x, y](double px, double py, double qx, double qy)
    { return (qx - px) * (y - py) - (qy - py) * (x - px); };
    const double d1 = side(ax, ay, bx, by);
    const double d2 = side(bx, by, cx, cy);
    const double d3 = side(cx, cy, ax, ay);
    return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
}

// Within `half` of the segment from (ax, ay) to (bx, by).
bool Stroke(double x, double y, double ax, double ay, double bx, double by, double half)
{
    const double vx = bx - ax;
    const double vy = by - ay;
    // Projects the point onto the line as a fraction of the segment. The clamp holds it between
    // the two ends, which gives the stroke round caps. The ends must differ, since the divisor is
    // the squared length.
    const double t = std::clamp(((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
    return std::hypot(x - (ax + t * vx), y - (ay + t * vy)) <= half;
}

// Later layers cover earlier ones; the pixel takes the covered share of each.
bool Write(const std::filesystem::path& path, unsigned size, const std::vector<Layer>& layers)
{
    constexpr int kSamples = 4;
    std::vector<std::byte> pixels(static_cast<std::size_t>(size) * size * 4);
    for (unsigned row = 0; row < size; ++row)
    {
        for (unsigned column = 0; column < size; ++column)
        {
            // Colour sums are weighted by alpha, so samples that hit nothing add neither colour
            // nor coverage.
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSamples; ++sy)
            {
                for (int sx = 0; sx < kSamples; ++sx)
                {
                    // Samples sit in the middle of their sub-cells: for column 0 of 128 the first
                    // x is 0.125 / 128.
                    const double x = (column + (sx + 0.5) / kSamples) / size;
                    const double y = (row + (sy + 0.5) / kSamples) / size;
                    // Searches from the top layer down and stops at the first hit. A translucent
                    // layer would therefore hide the ones below instead of blending with them; the
                    // colours used here are all opaque.
                    for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer)
                    {
                        if (layer->inside(x, y))
                        {
                            const double alpha = layer->colour.a / 255.0;
                            r += layer->colour.r * alpha;
                            g += layer->colour.g * alpha;
                            b += layer->colour.b * alpha;
                            a += alpha;
                            break;
                        }
                    }
                }
            }
            std::byte* out = &pixels[(static_cast<std::size_t>(row) * size + column) * 4];
            const double samples = kSamples * kSamples;
            // Dividing by the summed alpha keeps edge colours from darkening. If white covers 8 of
            // 16 samples, r is 2040 and a is 8, giving 255 again, while the alpha byte becomes
            // 128. The test for zero avoids dividing by it in an empty pixel.
            const auto channel = [a](double premultiplied)
            { return static_cast<std::byte>(a > 0 ? std::lround(std::min(255.0, premultiplied / a)) : 0); };
            // The writer takes blue first, hence the swapped order.
            out[0] = channel(b);
            out[1] = channel(g);
            out[2] = channel(r);
            out[3] = static_cast<std::byte>(std::lround(255.0 * a / samples));
        }
    }
    // This overload reports through the code instead of throwing. The code is not read; the result
    // of the write below decides success.
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    const auto result = Orvex::Native::Core::Image::WriteBgra8Atomically(path, pixels, size, size, size * 4);
    if (!result.succeeded)
    {
        std::cerr << path.string() << ": the picture could not be written (" << result.code << ")\n";
    }
    return result.succeeded;
}

constexpr Colour kWhite{255, 255, 255, 255};

std::vector<Layer> YouTube()
{
    return {{[](double x, double y) { return RoundedBox(x, y, 0.04, 0.18, 0.96, 0.82, 0.16); }, {255, 0, 51, 255}},
            {[](double x, double y) { return Triangle(x, y, 0.40, 0.33, 0.40, 0.67, 0.68, 0.50); }, kWhite}};
}

std::vector<Layer> Twitch()
{
    // The tail starts at 0.76, above the body's lower edge at 0.78, so the two join without a gap.
    return {{[](double x, double y) {
                 return RoundedBox(x, y, 0.12, 0.06, 0.88, 0.78, 0.06) ||
                        Triangle(x, y, 0.30, 0.76, 0.52, 0.76, 0.30, 0.96);
             },
             {145, 70, 255, 255}},
            {[](double x, double y) {
                 return RoundedBox(x, y, 0.40, 0.24, 0.48, 0.52, 0.02) ||
                        RoundedBox(x, y, 0.60, 0.24, 0.68, 0.52, 0.02);
             },
             kWhite}};
}

std::vector<Layer> Facebook()
{
    return {{[](double x, double y) { return Ellipse(x, y, 0.5, 0.5, 0.46, 0.46); }, {8, 102, 255, 255}},
            {[](double x, double y)
             {
                 return RoundedBox(x, y, 0.46, 0.30, 0.58, 0.96, 0.02) ||
                        RoundedBox(x, y, 0.36, 0.46, 0.68, 0.56, 0.02) ||
                        RoundedBox(x, y, 0.46, 0.22, 0.70, 0.32, 0.05);
             },
             kWhite}};
}

std::vector<Layer> X()
{
    return {{[](double x, double y) { return RoundedBox(x, y, 0.04, 0.04, 0.96, 0.96, 0.20); }, {0, 0, 0, 255}},
            {[](double x, double y)
             { return Stroke(x, y, 0.28, 0.24, 0.72, 0.76, 0.07) || Stroke(x, y, 0.72, 0.24, 0.28, 0.76, 0.035); },
             kWhite}};
}

// A neutral head-and-shoulders silhouette on a soft grey square.
std::vector<Layer> GuestPlaceholder()
{
    constexpr Colour kFigure{148, 156, 168, 255};
    // The first layer accepts every point, so the picture has no transparent pixels. The shoulders
    // reach from 0.66 past the lower edge, which cuts them off, and the head ends at 0.60.
    return {{[](double, double) { return true; }, {214, 219, 226, 255}},
            {[](double x, double y) { return Ellipse(x, y, 0.5, 0.98, 0.36, 0.32); }, kFigure},
            {[](double x, double y) { return Ellipse(x, y, 0.5, 0.40, 0.18, 0.20); }, kFigure}};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: orvex_chat_image_tool <Resources folder>\n";
        return 2;
    }
    const std::filesystem::path root(argv[1]);
    // The chain stops at the first failure: later pictures are not attempted, and those already
    // written stay.
    const bool written = Write(root / "PlatformChat" / "YouTube.png", 128, YouTube()) &&
                         Write(root / "PlatformChat" / "Twitch.png", 128, Twitch()) &&
                         Write(root / "PlatformChat" / "Facebook.png", 128, Facebook()) &&
                         Write(root / "PlatformChat" / "X.png", 128, X()) &&
                         Write(root / "Guest" / "ProfessionalGuestPlaceholder.png", 256, GuestPlaceholder());
    return written ? 0 : 1;
}
