/*
 * Draws the addition and multiplication effects through the full scene renderer and compares the
 * output bytes with the sum or product of the input gradient and an overlay picture. SetUp
 * supplies the input and writes the overlay as a PNG file, which a node can name as its image.
 * RenderBeside offers a picture as a second source instead, and Worst reduces each comparison to
 * one number. The last test calls the plug-in's C interface directly to see how it answers for an
 * effect without a body.
 */
#include "foundation/image/PngWriter.h"
#include "tests/shader_filters/support/ShaderFilterConfigs.h"
#include "tests/shader_filters/support/ShaderFilterRendering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <span>

using namespace Orvex::Tests::ShaderFilters;
using Orvex::Tests::Graphics::Text;
namespace Gpu = Orvex::Platform::Gpu;
namespace Graphics = Orvex::Native::Graphics;

namespace
{

constexpr std::uint32_t kWidth = 32;
constexpr std::uint32_t kHeight = 18;

// Opaque BGRA bytes whose every pixel differs from the input gradient's.
std::vector<std::uint8_t> OverlayBytes()
{
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t y = 0; y < kHeight; ++y)
    {
        for (std::uint32_t x = 0; x < kWidth; ++x)
        {
            // With x up to 31 and y up to 17 the values run from 14 to 200, 40 to 193 and 90 to
            // 183, so the casts lose nothing.
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>(200 - x * 6), static_cast<std::uint8_t>(40 + y * 9),
                                       static_cast<std::uint8_t>(90 + x * 3), 255});
        }
    }
    return bytes;
}

// The effects' stand-in definitions live in a build of the plug-in of their own.
class AuxiliaryRenderTest : public ShaderFilterRenderTest
{
protected:
    std::filesystem::path ModulePath() const override { return ORVEX_TEST_SHADER_FILTERS_AUXILIARY_MODULE; }

    void SetUp() override
    {
        ShaderFilterRenderTest::SetUp();
        SetPicture(input_, kWidth, kHeight);
        png_ = root_.Path() / "overlay.png";
        const std::vector<std::uint8_t> overlay = OverlayBytes();
        // A fatal failure in SetUp keeps the test body from running, so no test compares against
        // an overlay that could not be written. Rows are packed, hence the stride of kWidth * 4.
        ASSERT_TRUE(Orvex::Native::Core::Image::WriteBgra8Atomically(png_, std::as_bytes(std::span(overlay)), kWidth,
                                                                     kHeight, kWidth * 4)
                        .succeeded);
    }

    // Draws "src" with the node while the source "other" shows `other`.
    void RenderBeside(Graphics::SceneRenderFilterNode node, const std::vector<std::uint8_t>& other,
                      std::uint64_t frameNumber)
    {
        auto texture = Gpu::Texture::Create(device->Device(), Gpu::kPixelFormatBGRA8Unorm, kWidth, kHeight,
                                            Gpu::kTextureUsageShaderRead, Gpu::StorageMode::Private);
        ASSERT_TRUE(texture && texture->Replace(other, kWidth * 4));
        Graphics::SourceTextureResource resource = TextureResource(texture);
        // Revision and identity follow the frame number, so each call with a new number presents
        // its texture as new content instead of the one from an earlier frame.
        resource.contentRevision = frameNumber;
        resource.textureIdentity = frameNumber;
        // The name must match both the id of the second source below and the image_source setting
        // of the node, or the picture is not the one the effect asks for.
        backend->AcquireResource(L"other") = resource;
        const Graphics::SceneRenderSource source = Orvex::Tests::Graphics::SourceWithFilters({std::move(node)});
        Graphics::SceneRenderSource beside;
        beside.id = L"other";
        Apply(Orvex::Tests::Graphics::StateWith({source, beside}, frameNumber), source);
        FinishFrame();
    }

    // The worst channel difference between the output and f(input byte, overlay byte).
    template <typename F> int Worst(F&& f)
    {
        const std::vector<std::uint8_t> output = OutputBytes();
        const std::vector<std::uint8_t> overlay = OverlayBytes();
        if (output.size() != input_.size())
        {
            // Byte differences cannot exceed 255, so 1000 fails every tolerance and the loop does
            // not index output of the wrong size.
            return 1000;
        }
        int worst = 0;
        for (std::size_t i = 0; i < output.size(); ++i)
        {
            // Compares byte by byte, alpha included, so f has to hold for all four channels alike.
            worst = std::max(worst, std::abs(int(output[i]) - f(int(input_[i]), int(overlay[i]))));
        }
        return worst;
    }

    const std::vector<std::uint8_t> input_ = GradientBytes(kWidth, kHeight);
    std::filesystem::path png_;
};

int Sum(int a, int b)
{
    // The clamp matters for alpha as well: both pictures are opaque, and 255 + 255 has to stay
    // 255.
    return std::min(a + b, 255);
}

int Product(int a, int b)
{
    // Dividing by 255 keeps opaque alpha at 255, and 200 * 100 gives 78.4, rounded to 78.
    return int(std::lround(a * b / 255.0));
}

} // namespace

using ShaderAuxiliaryBodiesThroughTheRenderer = AuxiliaryRenderTest;

TEST_F(ShaderAuxiliaryBodiesThroughTheRenderer, AnImageFileAndAnotherSourceReachTheSlots)
{
    // The addition loads its image file.
    Render(ShaderNode(L"orvex_shader_add", {Text(L"image", png_.wstring())}));
    EXPECT_LE(Worst(Sum), 1);
    // Without a file nothing is bound: the image samples as transparent black.
    Render(ShaderNode(L"orvex_shader_add", {Text(L"image", L"")}), 2);
    EXPECT_LE(Worst([](int in, int) { return in; }), 1);

    // The multiplication takes the other source's picture, and its file when no source is named.
    const std::vector<std::uint8_t> overlay = OverlayBytes();
    // The file is left empty, so the overlay can reach the effect through the named source alone.
    RenderBeside(ShaderNode(L"orvex_shader_multiply", {Text(L"image_source", L"other"), Text(L"image", L"")}), overlay,
                 3);
    EXPECT_LE(Worst(Product), 1);
    // The second source now shows the input gradient instead of the overlay. If it were used
    // although no source is named, the result would be the gradient times itself and not the
    // expected product.
    RenderBeside(ShaderNode(L"orvex_shader_multiply", {Text(L"image_source", L""), Text(L"image", png_.wstring())}),
                 GradientBytes(kWidth, kHeight), 4);
    EXPECT_LE(Worst(Product), 1);
    // Neither: nothing is bound and the product is transparent black.
    RenderBeside(ShaderNode(L"orvex_shader_multiply", {Text(L"image_source", L""), Text(L"image", L"")}), overlay, 5);
    EXPECT_LE(Worst([](int, int) { return 0; }), 0);
}

TEST_F(ShaderAuxiliaryBodiesThroughTheRenderer, ADefinitionWithoutABodyIsCataloguedButNotOffered)
{
    auto& registry = Orvex::Native::Core::FilterProviderRegistry::Instance();
    EXPECT_TRUE(registry.IsVisualProviderFilter(L"orvex_shader_add"));
    EXPECT_TRUE(registry.IsVisualProviderFilter(L"orvex_shader_multiply"));
    EXPECT_FALSE(registry.IsVisualProviderFilter(L"orvex_shader_add_unwritten"));
    // Asked for all the same, the plug-in answers that the effect is unavailable.
    const std::string loaded =
        (Orvex::Native::Core::FilterProviderDirectory(root_.Path()) / "Orvex.Native.ShaderFilters.so").string();
    // RTLD_NOLOAD returns a handle only when the library is already loaded, so this reaches the
    // copy the renderer uses and does not load a second one. The handle still counts as a
    // reference, which dlclose at the end gives back.
    void* module = dlopen(loaded.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    const auto getApi = reinterpret_cast<OrvexFilterProviderGetApiFn>(dlsym(module, ORVEX_FILTER_PROVIDER_ENTRY_POINT));
    OrvexFilterProviderApi api{};
    // The structure states its own size before the call, so the plug-in can tell how much room the
    // caller has provided.
    api.size = sizeof(api);
    ASSERT_NE(getApi, nullptr);
    ASSERT_EQ(getApi(ORVEX_FILTER_PROVIDER_API_VERSION, &api).code, 0);
    ConfigBuilder config(u"orvex_shader_add_unwritten", kWidth, kHeight);
    config.Gpu(device->AcquireNativeGpuContext(1).context);
    // Starts as an arbitrary non-null value, so finding null at the end shows that createVisual
    // cleared it on failure.
    void* instance = reinterpret_cast<void*>(0x1234);
    const OrvexFilterProviderStatus status = api.createVisual(&config.Config(), &instance);
    EXPECT_EQ(status.code, 3);
    // Must stop the test here, because building a string from a null pointer on the next line
    // would be undefined.
    ASSERT_NE(status.message, nullptr);
    EXPECT_EQ(std::u16string(status.message), u"This Orvex shader effect is unavailable.");
    EXPECT_EQ(instance, nullptr);
    dlclose(module);
}
