// Layers whose picture has no alpha (converted YCbCr frames) are drawn without blending
// at full opacity; the picture must stay what blending gives in every other case.

#include "tests/graphics/support/BackendFixture.h"
#include "tests/graphics/support/LayeredScene.h"

#include <string>
#include <vector>

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;

namespace
{

constexpr std::uint32_t kWidth = 32;
// Both sizes are even, which NV12 needs because its chroma has half the resolution in each
// direction.
constexpr std::uint32_t kHeight = 16;
// Bytes in BGRA order, so the third one is red.
constexpr std::array<std::uint8_t, 4> kRed{0, 0, 255, 255};
constexpr std::uint8_t kGrey = 100;

} // namespace

class OpaqueLayerDrawing : public GraphicsDeviceTest
{
};

// Each case draws a grey layer over a red one and compares one pixel in each half of the canvas
// with a blend worked out on the CPU. The NV12 case at full opacity covers drawing without
// blending; the others differ from it in opacity, width or format, where red must still come
// through or stay visible.
TEST_F(OpaqueLayerDrawing, ATopLayerShowsAsBlendingGivesWhateverItsAlphaAndOpacity)
{
    struct Case
    {
        const char* name;
        OrvexRuntimePixelFormat format;
        // Read in the BGRA branch; the NV12 rows carry 255 just to fill the field.
        std::uint8_t alpha; // of a BGRA top layer
        double opacity;
        // At 0.5 the layer covers x 0..15, so the sample at x 4 is grey and the one at x 27 stays
        // red.
        double topWidth; // of the canvas, from the left
        // Expected weight of the grey top layer in the left and the right half.
        double leftWeight;
        double rightWeight;
    };
    const std::vector<Case> cases{
        {"an NV12 layer at full opacity hides the layer beneath", ORVEX_RUNTIME_PIXEL_FORMAT_NV12, 255, 1.0, 1.0, 1, 1},
        {"an NV12 layer at 0.7 lets it through", ORVEX_RUNTIME_PIXEL_FORMAT_NV12, 255, 0.7, 1.0, 0.7, 0.7},
        {"an NV12 layer over half the canvas hides only that half", ORVEX_RUNTIME_PIXEL_FORMAT_NV12, 255, 1.0, 0.5, 1, 0},
        {"a half-transparent BGRA layer at full opacity blends", ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 128, 1.0, 1.0,
         128 / 255.0, 128 / 255.0},
    };
    for (const Case& c : cases)
    {
        // A new cache for each case keeps frames of the previous case out of the picture.
        SourceFrameCache cache;
        // The sink ids below must match these source ids. The order matters too: the second source
        // becomes item 1, the upper layer that is changed further down.
        std::vector<SceneRenderSource> sources{LayerFrameSource(L"bottom"), LayerFrameSource(L"top")};
        auto bottom = cache.CreateVideoSink(L"bottom", 2, nullptr);
        auto top = cache.CreateVideoSink(L"top", 2, nullptr);
        ASSERT_EQ(SubmitCpuFrame(*bottom, ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, kWidth, kHeight,
                                 {SolidBgra(kWidth, kHeight, kRed)}, {kWidth * 4}, 1),
                  0u);
        // NV12 has two planes with rows of kWidth bytes: 512 bytes of luma and 256 bytes of
        // interleaved chroma, where 128 means no colour.
        if (c.format == ORVEX_RUNTIME_PIXEL_FORMAT_NV12)
        {
            // Full-range grey: the conversion keeps the luma byte in every channel.
            ASSERT_EQ(SubmitCpuFrame(*top, c.format, kWidth, kHeight,
                                     {std::vector<std::uint8_t>(kWidth * kHeight, kGrey),
                                      std::vector<std::uint8_t>(kWidth * kHeight / 2, 128)},
                                     {kWidth, kWidth}, 1),
                      0u);
        }
        else
        {
            ASSERT_EQ(SubmitCpuFrame(*top, c.format, kWidth, kHeight,
                                     {SolidBgra(kWidth, kHeight, {kGrey, kGrey, kGrey, c.alpha})}, {kWidth * 4}, 1),
                      0u);
        }
        SceneRenderState state = LayeredSceneState(kWidth, kHeight, sources, 1.0);
        SceneRenderScene& scene = state.scenes.Edit(0);
        scene.items[1].opacity = c.opacity;
        // The scale is a size in pixels, so half the canvas is 32 * 0.5 = 16.
        scene.items[1].horizontalScale = kWidth * c.topWidth;
        ProgramFrameLoop loop(*device, kWidth, kHeight);
        ASSERT_TRUE(loop.Render(state, &cache).Resolved) << c.name;
        const auto pixels = loop.Target().Texture()->ReadBack();
        // Ordinary blending over an opaque layer. For a weight of 128 / 255, blue becomes 100 *
        // 0.502 = 50 and red becomes 50.2 + 255 * 0.498 = 177. The result stays opaque.
        const auto expected = [](double weight) {
            const auto mix = [weight](std::uint8_t under) {
                return static_cast<std::uint8_t>(std::lround(kGrey * weight + under * (1 - weight)));
            };
            return std::array<std::uint8_t, 4>{mix(kRed[0]), mix(kRed[1]), mix(kRed[2]), 255};
        };
        const auto at = [&](std::uint32_t x, std::uint32_t y) {
            // Four bytes per pixel in rows without padding, so pixel (4, 8) starts at (8 * 32 + 4)
            // * 4 = 1040.
            const std::size_t i = (static_cast<std::size_t>(y) * kWidth + x) * 4;
            return std::array<std::uint8_t, 4>{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
        };
        // The tolerance of 2 absorbs rounding in colour conversion and blending.
        EXPECT_TRUE(NearPixel(at(4, 8), expected(c.leftWeight), 2)) << c.name;
        EXPECT_TRUE(NearPixel(at(27, 8), expected(c.rightWeight), 2)) << c.name;
    }
}
