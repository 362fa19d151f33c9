// Writes the built-in luma wipe images: opaque grey ramps (red = green = blue) whose
// brightness orders the pixels of a wipe, darkest first. Noise images use fixed seeds
// and integer hashing only, so every build writes the same files.
//
//   orvex_luma_wipe_tool <folder>

#include "foundation/image/PngWriter.h"
#include "runtime/core/transitions/LumaWipes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <numbers>
#include <string>
#include <system_error>
#include <vector>

namespace
{

// The ramps take positions in 0..1, and the ones that measure distance or angle multiply by these
// sizes first so shapes keep their proportions. A 16 by 9 division gives square cells of 80
// pixels, since 1280 / 16 and 720 / 9 are both 80.
constexpr unsigned kWidth = 1280;
constexpr unsigned kHeight = 720;
constexpr double kPi = std::numbers::pi;

// Coordinates of a pixel centre in 0..1 across the image.
struct Point
{
    double x;
    double y;
};

using Ramp = std::function<double(Point)>;

// Rounding down rather than toward zero keeps negative input in range: -0.25 gives 0.75, which
// CentreAngle needs for the left half of the image.
double Fraction(double value)
{
    return value - std::floor(value);
}

// 0 at whole numbers, 1 half way between.
double Triangle(double value)
{
    // For 0.25 this is 1 - |0.5 - 1| = 0.5, and for 0.5 it peaks at 1. The wave has no jump at
    // whole numbers, unlike Fraction.
    return 1.0 - std::abs(2.0 * Fraction(value) - 1.0);
}

// Measured in pixels so that equal values form true circles, then divided by half the diagonal so
// the corners approach 1. The middle of the top edge gives 360 / 734.3, about 0.49.
double CentreRadius(Point p)
{
    const double dx = (p.x - 0.5) * kWidth;
    const double dy = (p.y - 0.5) * kHeight;
    return std::sqrt(dx * dx + dy * dy) / (0.5 * std::hypot(kWidth, kHeight));
}

// Clockwise from twelve o'clock, 0..1.
double CentreAngle(Point p)
{
    const double dx = (p.x - 0.5) * kWidth;
    const double dy = (p.y - 0.5) * kHeight;
    // The swapped arguments put zero straight up, because y grows downward. A point to the right
    // gives a quarter turn, 0.25; one to the left gives -0.25, which Fraction wraps to 0.75.
    return Fraction(std::atan2(dx, -dy) / (2.0 * kPi));
}

// All arithmetic is unsigned, so negative lattice coordinates and overflowing products wrap in a
// defined way and give the same result on every platform.
std::uint32_t Hash(std::int64_t x, std::int64_t y, std::uint32_t seed)
{
    std::uint64_t h = static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull ^
                      static_cast<std::uint64_t>(y) * 0xC2B2AE3D27D4EB4Full ^ (static_cast<std::uint64_t>(seed) << 32);
    // The seed enters in the upper 32 bits while the lower 32 are returned, so these shifts are
    // what carry it, and the other high bits, down into the result.
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return static_cast<std::uint32_t>(h);
}

// Smoothly interpolated lattice noise in 0..1.
double ValueNoise(double x, double y, std::uint32_t seed)
{
    // Watercolor can shift a position below zero. Rounding down puts -0.3 in cell -1 at offset
    // 0.7, whereas truncation would fold two cells together around zero.
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const auto ix = static_cast<std::int64_t>(fx);
    const auto iy = static_cast<std::int64_t>(fy);
    // The divisor is the largest 32-bit value, so a corner can reach exactly 1.0.
    const auto corner = [&](std::int64_t dx, std::int64_t dy)
    { return static_cast<double>(Hash(ix + dx, iy + dy, seed)) / 4294967295.0; };
    // The curve is flat at 0 and 1, which hides creases at the cell borders; 0.25 becomes 0.15625.
    const auto smooth = [](double t) { return t * t * (3.0 - 2.0 * t); };
    const double tx = smooth(x - fx);
    const double ty = smooth(y - fy);
    const double top = corner(0, 0) + (corner(1, 0) - corner(0, 0)) * tx;
    const double bottom = corner(0, 1) + (corner(1, 1) - corner(0, 1)) * tx;
    return top + (bottom - top) * ty;
}

// Octaves of noise; `scale` lattice cells across the image height.
double FractalNoise(Point p, double scale, int octaves, double persistence, std::uint32_t seed)
{
    double sum = 0.0;
    double amplitude = 1.0;
    double total = 0.0;
    double frequency = scale;
    // Widening x by 1280 / 720 keeps the lattice cells square: a scale of 2 gives 2 cells down and
    // about 3.56 across.
    const double aspect = static_cast<double>(kWidth) / kHeight;
    for (int octave = 0; octave < octaves; ++octave)
    {
        // Each octave takes the next seed, so a call uses the range from seed to seed + octaves -
        // 1.
        sum += amplitude * ValueNoise(p.x * aspect * frequency, p.y * frequency, seed + static_cast<std::uint32_t>(octave));
        total += amplitude;
        amplitude *= persistence;
        frequency *= 2.0;
    }
    // Dividing by the summed amplitudes, 1.75 for three octaves at 0.5, keeps the result in 0..1.
    // At least one octave is required, or this would be 0 / 0.
    return sum / total;
}

// Two noise fields bend the position before the final noise is read, each moving it by at most
// 0.125 of the image. The seed ranges 301 to 303, 307 to 309 and 311 to 314 do not overlap, so the
// fields stay independent.
double Watercolor(Point p)
{
    const double warpX = FractalNoise(p, 3.0, 3, 0.5, 301) - 0.5;
    const double warpY = FractalNoise({p.x + 0.37, p.y + 0.11}, 3.0, 3, 0.5, 307) - 0.5;
    return FractalNoise({p.x + 0.25 * warpX, p.y + 0.25 * warpY}, 2.5, 4, 0.55, 311);
}

struct Image
{
    const char* file;
    // Called once per pixel; results outside 0..1 are clamped by Write.
    Ramp ramp;
    // Stretch the values to the full 0..1 range (noise rarely reaches the ends).
    bool stretch = false;
};

// The file names must match the built-in table, which main checks; the order here is free.
std::vector<Image> Images()
{
    return {
        {"barndoor-botleft.png", [](Point p) { return std::abs(p.x + p.y - 1.0); }},
        {"barndoor-h.png", [](Point p) { return std::abs(p.x - 0.5) * 2.0; }},
        {"barndoor-topleft.png", [](Point p) { return std::abs(p.x - p.y); }},
        {"barndoor-v.png", [](Point p) { return std::abs(p.y - 0.5) * 2.0; }},
        {"blinds-h.png", [](Point p) { return Fraction(p.y * 10.0); }},
        {"box-botleft.png", [](Point p) { return std::max(p.x, 1.0 - p.y); }},
        {"box-botright.png", [](Point p) { return std::max(1.0 - p.x, 1.0 - p.y); }},
        {"box-topleft.png", [](Point p) { return std::max(p.x, p.y); }},
        {"box-topright.png", [](Point p) { return std::max(1.0 - p.x, p.y); }},
        {"burst.png", [](Point p) { return 0.5 * Triangle(CentreAngle(p) * 12.0) + 0.5 * CentreRadius(p); }},
        {"checkerboard-small.png",
         [](Point p)
         {
             const double cx = p.x * 16.0;
             const double cy = p.y * 9.0;
             // Even squares fill the darker half of the range and odd ones the brighter half, so
             // the odd ones follow. At cx 3.5 and cy 0.2 the sum 3 is odd, giving 0.5 + 0.25 =
             // 0.75.
             const bool odd = (static_cast<int>(cx) + static_cast<int>(cy)) % 2 != 0;
             return (odd ? 0.5 : 0.0) + 0.5 * Fraction(cx);
         }},
        {"circles.png", [](Point p) { return Fraction(CentreRadius(p) * 6.0); }},
        {"clock.png", CentreAngle},
        {"cloud.png", [](Point p) { return FractalNoise(p, 2.0, 5, 0.6, 201); }, true},
        {"curtain.png", [](Point p) { return (1.0 - std::abs(p.x - 0.5) * 2.0) * 0.85 + 0.15 * p.y; }},
        {"fan.png",
         [](Point p)
         {
             // The angle seen from the bottom centre, left edge to right edge.
             const double angle = std::atan2((p.x - 0.5) * kWidth, (1.0 - p.y) * kHeight);
             // Pixel centres lie above the bottom edge, so the angle stays within a quarter turn
             // of straight up, which maps to 0.5.
             return std::clamp(angle / kPi + 0.5, 0.0, 1.0);
         }},
        {"fractal.png", [](Point p) { return FractalNoise(p, 6.0, 6, 0.5, 101); }, true},
        {"iris.png", CentreRadius},
        {"linear-h.png", [](Point p) { return p.x; }},
        {"linear-topleft.png", [](Point p) { return (p.x + p.y) * 0.5; }},
        {"linear-topright.png", [](Point p) { return (1.0 - p.x + p.y) * 0.5; }},
        {"linear-v.png", [](Point p) { return p.y; }},
        {"parallel-zigzag-h.png", [](Point p) { return Fraction(p.y * 6.0 + 0.5 * Triangle(p.x * 10.0)); }},
        {"parallel-zigzag-v.png", [](Point p) { return Fraction(p.x * 6.0 + 0.5 * Triangle(p.y * 10.0)); }},
        {"sinus9.png", [](Point p) { return p.y * 0.84 + 0.08 + 0.08 * std::sin(2.0 * kPi * 9.0 * p.x); }},
        {"spiral.png", [](Point p) { return Fraction(CentreAngle(p) + CentreRadius(p) * 3.0); }},
        {"square.png", [](Point p) { return std::max(std::abs(p.x - 0.5), std::abs(p.y - 0.5)) * 2.0; }},
        {"squares.png",
         [](Point p)
         {
             // Offsets from the centre of the cell, so every cell opens outward from its own
             // middle at the same time.
             const double cx = Fraction(p.x * 16.0) - 0.5;
             const double cy = Fraction(p.y * 9.0) - 0.5;
             return std::max(std::abs(cx), std::abs(cy)) * 2.0;
         }},
        {"stripes.png", [](Point p) { return Fraction((p.x * kWidth + p.y * kHeight) / (kWidth + kHeight) * 12.0); }},
        {"strips-h.png",
         [](Point p)
         {
             // Twelve strips of 60 pixels alternate in direction: at y 0.1 the strip number is 1,
             // so x 0.2 gives 0.8.
             const bool odd = static_cast<int>(p.y * 12.0) % 2 != 0;
             return odd ? 1.0 - p.x : p.x;
         }},
        {"strips-v.png",
         [](Point p)
         {
             const bool odd = static_cast<int>(p.x * 16.0) % 2 != 0;
             return odd ? 1.0 - p.y : p.y;
         }},
        {"watercolor.png", Watercolor, true},
        {"zigzag-h.png", [](Point p) { return p.y * 0.9 + 0.1 * Triangle(p.x * 10.0); }},
        {"zigzag-v.png", [](Point p) { return p.x * 0.9 + 0.1 * Triangle(p.y * 10.0); }},
    };
}

bool Write(const std::filesystem::path& folder, const Image& image)
{
    // The whole ramp is computed before any pixel is made, because stretching needs the lowest and
    // highest value first.
    std::vector<double> values(static_cast<std::size_t>(kWidth) * kHeight);
    for (unsigned y = 0; y < kHeight; ++y)
    {
        for (unsigned x = 0; x < kWidth; ++x)
        {
            const Point p{(x + 0.5) / kWidth, (y + 0.5) / kHeight};
            values[static_cast<std::size_t>(y) * kWidth + x] = image.ramp(p);
        }
    }
    double low = 0.0;
    double high = 1.0;
    if (image.stretch)
    {
        const auto [minimum, maximum] = std::minmax_element(values.begin(), values.end());
        low = *minimum;
        // A flat image would divide by zero below; a span of 1 turns it black instead.
        high = *maximum > *minimum ? *maximum : *minimum + 1.0;
    }
    std::vector<std::byte> pixels(values.size() * 4);
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        // With a lowest value of 0.2 and a highest of 0.7, 0.45 becomes 0.5. Clamping first keeps
        // the rounded level within one byte.
        const double level = std::clamp((values[i] - low) / (high - low), 0.0, 1.0);
        const auto grey = static_cast<std::byte>(static_cast<unsigned>(std::lround(level * 255.0)));
        pixels[i * 4 + 0] = grey;
        pixels[i * 4 + 1] = grey;
        pixels[i * 4 + 2] = grey;
        pixels[i * 4 + 3] = std::byte{0xFF};
    }
    const auto written = Orvex::Native::Core::Image::WriteBgra8Atomically(folder / image.file, pixels, kWidth,
                                                                          kHeight, kWidth * 4);
    if (!written.succeeded)
    {
        std::wcerr << L"orvex_luma_wipe_tool: cannot write " << image.file << L": " << written.message << L" ("
                   << written.code << L")\n";
    }
    return written.succeeded;
}

} // namespace

// Returns 2 for wrong usage, 1 for any handled failure and 0 when every image is written. The
// table checks come before the first write, so a mismatch leaves no images behind.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: orvex_luma_wipe_tool <folder>\n";
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
    {
        std::cerr << "orvex_luma_wipe_tool: cannot create " << folder << ": " << error.message() << "\n";
        return 1;
    }
    const std::vector<Image> images = Images();
    // Every row of the built-in table has its image, and nothing else is written.
    for (const auto& wipe : Orvex::Native::Core::kBuiltInLumaWipes)
    {
        const bool drawn = std::any_of(images.begin(), images.end(),
                                       [&](const Image& image) { return wipe.imageFile == image.file; });
        if (!drawn)
        {
            std::cerr << "orvex_luma_wipe_tool: no drawing for " << wipe.imageFile << "\n";
            return 1;
        }
    }
    // The loop above finds a wipe without a drawing; a surplus drawing shows only as a difference
    // in the counts.
    if (images.size() != Orvex::Native::Core::kBuiltInLumaWipes.size())
    {
        std::cerr << "orvex_luma_wipe_tool: drawings and built-in wipes differ\n";
        return 1;
    }
    // The first failure ends the run, and images already written stay in the folder.
    for (const Image& image : images)
    {
        if (!Write(folder, image))
        {
            return 1;
        }
    }
    return 0;
}
