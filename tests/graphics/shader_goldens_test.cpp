/*
 * Draws the transition, scope and image effect shaders over two generated test pictures and
 * compares each result with a stored PNG. The fixture uploads both pictures before each test, and
 * every case goes through ExpectGolden, which draws, then either rewrites the PNG or decodes it
 * and compares pixels. File names are built from a mode, list position or effect kind, so
 * renumbering any of these points a case at another picture.
 */
#include "foundation/image/PngWriter.h"
#include "runtime/graphics/ImageDecoding.h"
#include "runtime/graphics/composition/MultiviewMonitors.h"
#include "runtime/graphics/composition/ShaderTransitionPass.h"
#include "runtime/graphics/designer/MotionDesignerImageEffectConstants.h"
#include "tests/graphics/support/ShaderDrawing.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Effects whose look is ours to choose (the transition presets, the scopes and the
// designer image effects) are pinned by reviewed pictures in golden/, drawn on Mesa
// 22.3.6's lavapipe. ORVEX_WRITE_SHADER_GOLDENS=1 rewrites them instead of comparing.
namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;
namespace Gpu = Orvex::Platform::Gpu;

// Both source pictures and all draws share this size, and a golden of any other size is refused,
// so changing it means rewriting every picture.
constexpr std::uint32_t kWidth = 64;
constexpr std::uint32_t kHeight = 36;

// Smooth colour ramps: red across, green down, blue from the centre.
std::vector<std::uint8_t> Ramps()
{
    std::vector<std::uint8_t> bytes(kWidth * kHeight * 4);
    for (std::uint32_t y = 0; y < kHeight; ++y)
    {
        for (std::uint32_t x = 0; x < kWidth; ++x)
        {
            std::uint8_t* p = &bytes[(y * kWidth + x) * 4];
            const float dx = (static_cast<float>(x) - kWidth / 2.0F) / kWidth;
            const float dy = (static_cast<float>(y) - kHeight / 2.0F) / kHeight;
            // Multiplying before dividing keeps the integer ramp smooth: x = 32 gives 8160 / 63 =
            // 129, and the last column reaches exactly 255.
            p[0] = static_cast<std::uint8_t>(255 * x / (kWidth - 1));
            p[1] = static_cast<std::uint8_t>(255 * y / (kHeight - 1));
            // Blue is 255 at the centre and reaches 0 at a normalised distance of 0.5. In the top
            // left corner the distance is about 0.71 and the formula gives about -106, so the
            // clamp is needed before the cast to an unsigned byte.
            p[2] = static_cast<std::uint8_t>(std::clamp(255.0F * (1.0F - 2.0F * std::hypot(dx, dy)), 0.0F, 255.0F));
            p[3] = 255;
        }
    }
    return bytes;
}

// Blue and yellow squares of 6 pixels.
std::vector<std::uint8_t> Squares()
{
    std::vector<std::uint8_t> bytes(kWidth * kHeight * 4);
    for (std::uint32_t y = 0; y < kHeight; ++y)
    {
        for (std::uint32_t x = 0; x < kWidth; ++x)
        {
            std::uint8_t* p = &bytes[(y * kWidth + x) * 4];
            // Neighbouring squares differ in parity: (6, 0) gives 1 and is yellow, (6, 6) gives 2
            // and is blue. As 64 is not a multiple of 6, the last column of squares is 4 pixels
            // wide.
            const bool odd = ((x / 6) + (y / 6)) % 2 == 1;
            p[0] = odd ? 240 : 30;
            p[1] = odd ? 200 : 60;
            p[2] = odd ? 20 : 200;
            p[3] = 255;
        }
    }
    return bytes;
}

class ShaderGoldens : public ShaderDrawingTest
{
protected:
    void SetUp() override
    {
        ShaderDrawingTest::SetUp();
        ramps = Upload(Gpu::kPixelFormatRGBA8Unorm, kWidth, kHeight, Ramps());
        squares = Upload(Gpu::kPixelFormatRGBA8Unorm, kWidth, kHeight, Squares());
    }

    // Compares the draw with golden/<name>.png, or writes it there.
    void ExpectGolden(const std::string& name, const ShaderDraw& draw)
    {
        const auto pixels = DrawShader(draw);
        const char* root = std::getenv("ORVEX_TEST_SOURCE_DIR");
        ASSERT_NE(root, nullptr) << "ORVEX_TEST_SOURCE_DIR is not set";
        const auto path = std::filesystem::path(root) / "tests/graphics/golden" / (name + ".png");
        const char* write = std::getenv("ORVEX_WRITE_SHADER_GOLDENS");
        // Only the exact value "1" selects writing. In that mode nothing is compared, and the case
        // passes once the file is written.
        if (write != nullptr && std::string(write) == "1")
        {
            // Drawn pixels are in RGBA order while the PNG writer takes BGRA, so red and blue
            // trade places; the comparison below swaps them back.
            std::vector<std::byte> bgra(pixels.size() * 4);
            for (std::size_t i = 0; i < pixels.size(); ++i)
            {
                bgra[i * 4] = static_cast<std::byte>(pixels[i][2]);
                bgra[i * 4 + 1] = static_cast<std::byte>(pixels[i][1]);
                bgra[i * 4 + 2] = static_cast<std::byte>(pixels[i][0]);
                bgra[i * 4 + 3] = static_cast<std::byte>(pixels[i][3]);
            }
            std::filesystem::create_directories(path.parent_path());
            ASSERT_TRUE(Orvex::Native::Core::Image::WriteBgra8Atomically(path, bgra, kWidth, kHeight, kWidth * 4)
                            .succeeded)
                << path;
            return;
        }
        std::ifstream file(path, std::ios::binary);
        ASSERT_TRUE(file) << "no golden picture " << path;
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::vector<std::uint8_t> png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const auto golden = ImageDecoding::DecodeFrame(png, 0, 1024);
        // The size must match before the comparison, because the lambda indexes the decoded bytes
        // using kWidth and kHeight.
        ASSERT_TRUE(golden && golden->width == kWidth && golden->height == kHeight) << path;
        ExpectPixels(
            pixels, kWidth, kHeight, 1,
            [&](std::uint32_t x, std::uint32_t y) {
                const std::uint8_t* p = &golden->bgra[(y * kWidth + x) * 4];
                return Rgba8{p[2], p[1], p[0], p[3]};
            },
            name);
    }

    std::shared_ptr<Gpu::Texture> ramps;
    std::shared_ptr<Gpu::Texture> squares;
};

TEST_F(ShaderGoldens, EveryTransitionPresetHalfway)
{
    for (int mode = 1; mode <= 17; ++mode)
    {
        Composition::ShaderTransitionConstants c;
        // Progress stays below the SwitchPoint of 0.5 set further down.
        c.Progress = 0.4F;
        c.Mode = static_cast<float>(mode);
        c.Opacity = 1;
        c.SwapReflection = 0.4F;
        c.SwapPerspective = 0.2F;
        c.SwapDepth = 3;
        c.DiffuseSamples = 10;
        c.PageTransparency = 0.5F;
        c.SwapBackground = {0, 0, 0, 1};
        c.PageColor = {1, 1, 1, 1};
        c.PixelPower = 3;
        c.PixelCenterX = 0.5F;
        c.PixelCenterY = 0.5F;
        c.ZoomStrength = 0.3F;
        // The cast comes before the division, giving 64 / 36 = 1.78 where integer division would
        // give 1.
        c.Aspect = static_cast<float>(kWidth) / kHeight;
        c.Width = kWidth;
        c.Height = kHeight;
        c.DirectionX = 1;
        c.SwitchPoint = 0.5F;
        c.FadeColor = {0, 0, 0, 1};
        // The order of the textures is part of each golden: ramps come first and squares second.
        ExpectGolden("transition-" + std::to_string(mode),
                     {kShaderTransitionPixelShader, &c, sizeof(c), 1, {ramps, squares}, kWidth, kHeight});
    }
}

TEST_F(ShaderGoldens, EveryScopeOfTheRamps)
{
    const wchar_t* kinds[] = {L"WaveformY", L"WaveformRgb", L"ParadeRgb", L"Vectorscope", L"Vectorscope2XZoom",
                              L"VectorscopeWaveformY"};
    int index = 1;
    for (const wchar_t* kind : kinds)
    {
        const auto plan = Composition::BuildScopeMonitorRenderPlan(kind);
        // Numbers follow the order of the list, from scope-1 for WaveformY to scope-6 for
        // VectorscopeWaveformY, so new kinds belong at the end. The draw holds a pointer into
        // plan, which has to outlive the call.
        ExpectGolden("scope-" + std::to_string(index++), {kScopeMonitorPixelShader, plan.Constants.data(),
                                                          sizeof(plan.Constants), 1, {ramps}, kWidth, kHeight});
    }
}

TEST_F(ShaderGoldens, EveryDesignerImageEffectOfTheRamps)
{
    struct Effect
    {
        float kind;
        float p0;
        float p1;
    };
    // Each row is a kind followed by the first two shader parameters; kind 4, for example, runs
    // with 0.1 and 1.5.
    const Effect effects[] = {{1, 1, 0},  {2, 1, 0},  {3, 1, 0},  {4, 0.1F, 1.5F}, {5, 2, 0},    {6, 120, 0},
                              {7, 0, 0},  {8, 4, 0},  {9, 6, 0},  {10, 1, 0.3F},   {11, 0.5F, 0}, {12, 4, 0}};
    for (const Effect& e : effects)
    {
        MotionDesignerImageEffectConstants c;
        c.kind = e.kind;
        // Size of one source pixel in texture coordinates, here 1 / 64 across and 1 / 36 down.
        c.texelWidth = 1.0F / kWidth;
        c.texelHeight = 1.0F / kHeight;
        c.parameters[0] = e.p0;
        c.parameters[1] = e.p1;
        c.color[0] = 1.0F;
        c.color[1] = 0.5F;
        c.color[2] = 0.0F;
        c.color[3] = 0.8F;
        // The cast to int gives names such as image-effect-4; a float would be spelled 4.000000.
        ExpectGolden("image-effect-" + std::to_string(static_cast<int>(e.kind)),
                     {kMotionDesignerImageEffectPixelShader, &c, sizeof(c), 0, {ramps}, kWidth, kHeight});
    }
}

} // namespace
