/*
 * Draws with the drawing-source pixel shader and compares every pixel with the same result
 * computed on the CPU. A test fills a DrawConstants block, passes it through Pass together with a
 * noise canvas and a noise ink texture, and hands ExpectPixels a function that works out the
 * expected colour. Mode 0 is the preview, 1 marks a pen or eraser stroke, 2 moves a selection and
 * 3 lays the ink over a base.
 */
#include "runtime/graphics/composition/DrawingToolStateMachine.h"
#include "tests/graphics/support/ShaderDrawing.h"
#include "tests/graphics/support/StrokeGeometry.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;
namespace Gpu = Orvex::Platform::Gpu;
using DrawSources::DrawConstants;

constexpr std::uint32_t kWidth = 24;
constexpr std::uint32_t kHeight = 16;

using Rgba = std::array<float, 4>;

Rgba8 Bytes(const Rgba& c)
{
    return {UnitByte(c[0]), UnitByte(c[1]), UnitByte(c[2]), UnitByte(c[3])};
}

// Source-over blending for straight, not premultiplied, colours. With both alphas at 0.5 the
// result has alpha 0.5 + 0.5 * 0.5 = 0.75, and the colours are weighted 0.5 / 0.75 = 2/3 for the
// top and 0.25 / 0.75 = 1/3 for the bottom.
Rgba Over(const Rgba& top, const Rgba& bottom)
{
    const float a = top[3] + bottom[3] * (1 - top[3]);
    // Two fully transparent inputs would otherwise divide by zero.
    if (a <= 0)
    {
        return {0, 0, 0, 0};
    }
    Rgba out{0, 0, 0, a};
    for (std::size_t c = 0; c < 3; ++c)
    {
        out[c] = (top[c] * top[3] + bottom[c] * bottom[3] * (1 - top[3])) / a;
    }
    return out;
}

class DrawSourceShader : public ShaderDrawingTest
{
protected:
    void SetUp() override
    {
        ShaderDrawingTest::SetUp();
        // Noise differs from pixel to pixel, so sampling a neighbouring texel or swapping the two
        // textures shows up as a mismatch.
        canvasBytes = NoiseBytes(kWidth * kHeight * 4, 19);
        canvas = Upload(Gpu::kPixelFormatRGBA8Unorm, kWidth, kHeight, canvasBytes);
        inkBytes = NoiseBytes(kWidth * kHeight * 4, 23);
        ink = Upload(Gpu::kPixelFormatRGBA8Unorm, kWidth, kHeight, inkBytes);
    }

    static Rgba Texel(const std::vector<std::uint8_t>& bytes, std::uint32_t x, std::uint32_t y)
    {
        const std::uint8_t* p = &bytes[(y * kWidth + x) * 4];
        return {p[0] / 255.0F, p[1] / 255.0F, p[2] / 255.0F, p[3] / 255.0F};
    }
    Rgba Canvas(std::uint32_t x, std::uint32_t y) const
    {
        return Texel(canvasBytes, x, y);
    }

    std::vector<Rgba8> Pass(const DrawConstants& constants)
    {
        // The canvas is bound before the ink; the order must match the texture slots of the
        // shader.
        return DrawShader({kDrawSourcePixelShader, &constants, sizeof(constants), 1, {canvas, ink}, kWidth, kHeight});
    }

    static DrawConstants Base(std::uint32_t tool, std::uint32_t mode)
    {
        DrawConstants c;
        c.CanvasWidth = kWidth;
        c.CanvasHeight = kHeight;
        c.Tool = tool;
        c.Mode = mode;
        // The pen test repeats this colour in its own model, so the two have to be changed
        // together.
        c.ToolColor[0] = 0.1F;
        c.ToolColor[1] = 0.9F;
        c.ToolColor[2] = 0.3F;
        c.ToolColor[3] = 0.7F;
        // A diameter: the expected marks use a radius of 3.
        c.StrokeSize = 6;
        return c;
    }

    std::vector<std::uint8_t> canvasBytes;
    std::vector<std::uint8_t> inkBytes;
    std::shared_ptr<Gpu::Texture> canvas;
    std::shared_ptr<Gpu::Texture> ink;
};

// Antialiased coverage of a pixel centre at `distance` from a mark of `radius`.
float Coverage(float distance, float radius)
{
    // The edge is a ramp one pixel wide. For a radius of 3 the coverage is 1 up to a distance of
    // 2.5, 0.5 at 3 and 0 from 3.5 on.
    return std::clamp(0.5F - (distance - radius), 0.0F, 1.0F);
}

using Orvex::Tests::Graphics::SegmentDistance;

TEST_F(DrawSourceShader, PreviewWithoutCursorOrSelectionCopiesTheCanvas)
{
    ExpectPixels(
        Pass(Base(1, 0)), kWidth, kHeight, 1, [&](std::uint32_t x, std::uint32_t y) { return Bytes(Canvas(x, y)); },
        "preview");
}

TEST_F(DrawSourceShader, PenAndEraserMarkTheirSegmentOrDab)
{
    struct Case
    {
        const char* name;
        std::uint32_t tool;
        float previousX;
        float previousY;
    };
    const Case cases[] = {
        {"pen segment", 1, 4.0F, 4.0F},
        {"pen dab", 1, -1.0F, -1.0F},
        {"eraser segment", 2, 4.0F, 12.0F},
    };
    for (const Case& c : cases)
    {
        DrawConstants constants = Base(c.tool, 1);
        constants.PreviousX = c.previousX;
        constants.PreviousY = c.previousY;
        constants.CurrentX = 18;
        constants.CurrentY = 8;
        const Rgba tool{0.1F, 0.9F, 0.3F, 0.7F};
        ExpectPixels(
            Pass(constants), kWidth, kHeight, 1,
            [&](std::uint32_t x, std::uint32_t y) {
                const float px = static_cast<float>(x) + 0.5F;
                const float py = static_cast<float>(y) + 0.5F;
                // A negative previous position means there is no earlier point, so the mark is a
                // round dab at the current position instead of a segment.
                const bool dab = c.previousX < 0;
                const float distance = dab ? std::hypot(px - 18, py - 8)
                                           : SegmentDistance(px, py, c.previousX, c.previousY, 18, 8);
                const float coverage = Coverage(distance, 3);
                Rgba under = Canvas(x, y);
                // The eraser lowers only the alpha and leaves the colour channels alone. The
                // tool's own alpha of 0.7 plays no part in it.
                if (c.tool == 2)
                {
                    under[3] *= 1 - coverage;
                    return Bytes(under);
                }
                // Pen alpha is scaled by coverage before blending: at half coverage it is 0.7 *
                // 0.5 = 0.35.
                return Bytes(Over({tool[0], tool[1], tool[2], tool[3] * coverage}, under));
            },
            c.name);
    }
}

TEST_F(DrawSourceShader, MovingARectangleSelectionCarriesItsPixelsAndLeavesItsPlaceEmpty)
{
    DrawConstants constants = Base(8, 2);
    constants.SelectionAX = 2;
    constants.SelectionAY = 2;
    constants.SelectionBX = 8;
    constants.SelectionBY = 6;
    // Only the difference between the two points matters: 15 - 5 = 10 across and 9 - 5 = 4 down,
    // so the rectangle 2..8 × 2..6 lands on 12..18 × 6..10.
    constants.PreviousX = 5;
    constants.PreviousY = 5;
    constants.CurrentX = 15;
    constants.CurrentY = 9;
    ExpectPixels(
        Pass(constants), kWidth, kHeight, 1,
        [&](std::uint32_t x, std::uint32_t y) {
            const float px = static_cast<float>(x) + 0.5F;
            const float py = static_cast<float>(y) + 0.5F;
            auto inside = [](float qx, float qy) { return qx >= 2 && qx <= 8 && qy >= 2 && qy <= 6; };
            // Passing this test means x is at least 12 and y at least 6, so the unsigned
            // subtractions below cannot wrap. The carried pixels replace what was there, alpha
            // included, and are not blended over it.
            if (inside(px - 10, py - 4))
            {
                return Bytes(Canvas(x - 10, y - 4));
            }
            return inside(px, py) ? Rgba8{0, 0, 0, 0} : Bytes(Canvas(x, y));
        },
        "moved selection");
}

TEST_F(DrawSourceShader, OverlayModeDrawsTheInkOverTheBase)
{
    for (std::uint32_t premultiplied : {0u, 1u})
    {
        DrawConstants constants{};
        constants.Mode = 3;
        constants.Reserved = premultiplied;
        ExpectPixels(
            Pass(constants), kWidth, kHeight, premultiplied != 0 ? 2 : 1,
            [&](std::uint32_t x, std::uint32_t y) {
                Rgba base = Canvas(x, y);
                if (premultiplied != 0)
                {
                    // Noise also produces texels with a colour above their alpha, which no
                    // premultiplied colour can have, and dividing would give more than 1. Those
                    // pixels get -1, outside the byte range, in place of a colour.
                    if (base[0] > base[3] || base[1] > base[3] || base[2] > base[3])
                    {
                        return Rgba8{-1, -1, -1, -1};
                    }
                    // Turns the base back into a straight colour, as 0.2 at alpha 0.4 becomes 0.5,
                    // because Over expects that. With alpha 0 the division is left out.
                    for (std::size_t c = 0; c < 3 && base[3] > 0; ++c)
                    {
                        base[c] /= base[3];
                    }
                }
                return Bytes(Over(Texel(inkBytes, x, y), base));
            },
            premultiplied != 0 ? "premultiplied base" : "straight base");
    }
}

} // namespace
