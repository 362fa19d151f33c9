/*
 * Compares a rendered shader effect with a C++ formula for the same pixel. A PointwiseCase names
 * an effect, its parameter values and the expected colour; Check renders a generated picture
 * through that effect and evaluates the formula at each pixel. Formulas work on premultiplied RGBA
 * while picture bytes are BGRA, so Check reorders channels both when reading the input and when
 * comparing the output. Straight and Premultiplied let a formula compute on unpremultiplied colour
 * and convert back.
 */
#pragma once

// Pointwise bodies checked pixel by pixel against their formula on the CPU.
#include "tests/shader_filters/support/BodyDefinitions.h"

#include <functional>
#include <utility>

namespace Orvex::Tests::ShaderFilters
{

// Premultiplied red, green, blue, alpha in 0..1.
using Rgba = std::array<double, 4>;

inline double Saturate(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

// Undoes the premultiplication, so a channel of 85 at alpha 170 becomes 0.5. Alpha at or near zero
// yields black instead of a division by zero.
inline std::array<double, 3> Straight(const Rgba& c)
{
    if (c[3] <= 0.000001)
    {
        return {0, 0, 0};
    }
    return {c[0] / c[3], c[1] / c[3], c[2] / c[3]};
}

// Clamps before multiplying, so no channel can exceed alpha: red 1.5 at alpha 0.5 gives 0.5.
inline Rgba Premultiplied(const std::array<double, 3>& rgb, double alpha)
{
    const double a = Saturate(alpha);
    return {Saturate(rgb[0]) * a, Saturate(rgb[1]) * a, Saturate(rgb[2]) * a, a};
}

struct PointwiseCase
{
    const char* id;
    std::vector<std::pair<const char16_t*, double>> values;
    // c at the pixel, its uv.
    std::function<Rgba(const Rgba&, double, double)> expected;
    FrameTiming timing{};
};

// A picture of distinct colours at alpha 255, 170 and 0 (premultiplied), chosen so
// that no straight channel times a small level count lands on a rounding tie.
inline Picture PointwisePicture(std::uint32_t width = 24, std::uint32_t height = 9)
{
    return MakePicture(width, height,
                       [](std::uint32_t x, std::uint32_t y) -> std::array<std::uint8_t, 4>
                       {
                           const std::uint32_t alpha = y % 3 == 0 ? 255 : y % 3 == 1 ? 170 : 0;
                           // The remainder by alpha + 1 keeps a channel at or below alpha, as
                           // premultiplied colour requires: seed 5 at alpha 170 gives 196 % 171 =
                           // 25, and alpha 0 gives 0.
                           const auto channel = [&](std::uint32_t seed)
                           { return static_cast<std::uint8_t>((seed * 37 + 11) % (alpha + 1)); };
                           return {channel(x * 3 + y), channel(x + 5 * y + 2), channel(x * 7 + y * 2 + 1),
                                   static_cast<std::uint8_t>(alpha)};
                       });
}

class PointwiseBodyTest : public BodyRenderTest
{
protected:
    void Check(const std::vector<BodyParameters>& family, const PointwiseCase& entry)
    {
        SCOPED_TRACE(entry.id);
        const Orvex::ShaderFilters::ShaderFilterDefinition definition = BodyDefinition(Effect(family, entry.id));
        const Picture input = PointwisePicture();
        ConfigBuilder config = ConfigFor(definition, input.width, input.height);
        for (const auto& [id, value] : entry.values)
        {
            config.Number(id, value);
        }
        const Picture output = Render(definition, config, input, entry.timing);
        ASSERT_EQ(output.width, input.width);
        int worst = 0;
        for (std::uint32_t y = 0; y < input.height; ++y)
        {
            for (std::uint32_t x = 0; x < input.width; ++x)
            {
                const auto in = input.At(x, y);
                const Rgba c{in[2] / 255.0, in[1] / 255.0, in[0] / 255.0, in[3] / 255.0};
                // uv is taken at the pixel centre, so the first of 24 columns has u = 0.5 / 24.
                const Rgba want = entry.expected(c, (x + 0.5) / input.width, (y + 0.5) / input.height);
                const auto got = output.At(x, y);
                const int order[4] = {2, 1, 0, 3};
                for (int i = 0; i < 4; ++i)
                {
                    worst = std::max(worst, std::abs(int(got[order[i]]) - int(UnitByte(want[i]))));
                }
            }
        }
        // One 8-bit step is tolerated for rounding. Checking only the worst difference gives one
        // failure per effect, not one per pixel.
        EXPECT_LE(worst, 1);
    }
};

} // namespace Orvex::Tests::ShaderFilters
