#include "tests/graphics/support/FilterChainFixture.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;

namespace
{

namespace Gpu = Orvex::Platform::Gpu;
using Bgra = std::array<std::uint8_t, 4>;

struct PassSize
{
    std::wstring step;
    std::uint32_t width;
    std::uint32_t height;
};

} // namespace

class FilterBlurEdgePassesTest : public SourceFilterChainTest
{
protected:
    // Runs the one-node chain on a solid input of that size and returns the steps of
    // the node's passes that have a texture.
    void Run(const SceneRenderFilterNode& node, std::uint32_t width, std::uint32_t height)
    {
        backend = std::make_unique<MetalSceneRendererBackend>(kClear);
        SetInput({40, 80, 120, 255}, 1, 1, width, height);
        Run(SourceWithFilters({node}));
    }

    void Run(const SceneRenderSource& source)
    {
        Apply(StateWith({source, Background()}), source);
        FinishFrame();
    }

    static SceneRenderSource Background()
    {
        SceneRenderSource background;
        background.id = L"back";
        return background;
    }

    // The node's passes with their sizes, in key order of the table given.
    void ExpectPasses(std::wstring_view nodeId, const std::vector<PassSize>& expected)
    {
        for (const PassSize& pass : expected)
        {
            SCOPED_TRACE(std::string(pass.step.begin(), pass.step.end()));
            const auto entry = backend->SourceTextures().find(PassKey(nodeId, pass.step));
            ASSERT_NE(entry, backend->SourceTextures().end());
            EXPECT_EQ(entry->second.width, pass.width);
            EXPECT_EQ(entry->second.height, pass.height);
        }
    }

    // How many passes of the node have a key starting with the step prefix.
    std::size_t CountPasses(std::wstring_view nodeId, std::wstring_view prefix)
    {
        const std::wstring start = PassKey(nodeId, prefix);
        std::size_t count = 0;
        for (const auto& [key, resource] : backend->SourceTextures())
        {
            count += key.starts_with(start) ? 1 : 0;
        }
        return count;
    }

    // A picture whose rows above `split` are one colour and the others another.
    std::shared_ptr<Gpu::Texture> TwoRowsTexture(std::uint32_t width, std::uint32_t height, std::uint32_t split,
                                                 Bgra top, Bgra bottom)
    {
        auto texture = Gpu::Texture::Create(device->Device(), Gpu::kPixelFormatBGRA8Unorm, width, height,
                                            Gpu::kTextureUsageShaderRead, Gpu::StorageMode::Private);
        std::vector<std::uint8_t> bytes;
        for (std::uint32_t y = 0; y < height; ++y)
        {
            for (std::uint32_t x = 0; x < width; ++x)
            {
                const Bgra& colour = y < split ? top : bottom;
                bytes.insert(bytes.end(), colour.begin(), colour.end());
            }
        }
        EXPECT_TRUE(texture->Replace(bytes, width * 4));
        return texture;
    }
};

TEST_F(FilterBlurEdgePassesTest, KawaseLevelsHalveDownThenDoubleBackWithAResidualMix)
{
    const auto kawase = [](double passes)
    {
        return FilterNode(L"orvex_composite_blur",
                          {Text(L"blur_algorithm", L"3"), Real(L"kawase_passes", passes)}, L"k");
    };
    // Ten levels: scales 2, 4, 8 down, the two remaining levels as one more step mixed
    // in at 2 / 8, then 4, 2, 1 up.
    Run(kawase(10), 64, 32);
    ExpectPasses(L"k", {{L"composite-kawase-down-0", 32, 16},
                        {L"composite-kawase-down-1", 16, 8},
                        {L"composite-kawase-down-2", 8, 4},
                        {L"composite-kawase-residual-down", 4, 2},
                        {L"composite-kawase-residual-up", 8, 4},
                        {L"composite-kawase-residual-mix", 8, 4},
                        {L"composite-kawase-up-3", 16, 8},
                        {L"composite-kawase-up-4", 32, 16},
                        {L"composite-kawase-up-5", 64, 32}});
    EXPECT_EQ(CountPasses(L"k", L"composite-kawase-"), 9U);
    EXPECT_EQ(Output().outputTarget, backend->SourceTextures().at(PassKey(L"k", L"composite-kawase-up-5")).outputTarget);

    // A power of two has no remainder.
    Run(kawase(8), 64, 32);
    EXPECT_EQ(CountPasses(L"k", L"composite-kawase-residual"), 0U);
    EXPECT_EQ(CountPasses(L"k", L"composite-kawase-"), 6U);

    // One level blurs nothing: the input passes through.
    Run(kawase(1), 64, 32);
    EXPECT_EQ(CountPasses(L"k", L"composite-kawase-"), 0U);
    EXPECT_EQ(Output().planes[0], backend->SourceTextures().at(L"in").planes[0]);
}

TEST_F(FilterBlurEdgePassesTest, ABoxBlurAlternatesDirectionsOnlyForTheTwoDirectionType)
{
    // Red rows above blue ones: a horizontal blur keeps the rows, a vertical one mixes
    // the rows next to the edge.
    struct Case
    {
        const wchar_t* type;
        std::size_t passes;
        bool rowsMixed;
    };
    for (const Case& c : {Case{L"1", 6, true}, Case{L"2", 3, false}})
    {
        SCOPED_TRACE(c.passes);
        backend = std::make_unique<MetalSceneRendererBackend>(kClear);
        backend->AcquireResource(L"in") = TextureResource(TwoRowsTexture(8, 8, 4, {0, 0, 255, 255}, {255, 0, 0, 255}));
        Run(SourceWithFilters({FilterNode(
            L"orvex_composite_blur",
            {Text(L"blur_algorithm", L"2"), Text(L"blur_type", c.type), Real(L"passes", 3), Real(L"radius", 2)},
            L"b")}));
        EXPECT_EQ(CountPasses(L"b", L"composite-box-"), c.passes);
        const Bgra aboveEdge = OutputPixel(4, 3);
        EXPECT_EQ(aboveEdge[0] > 20, c.rowsMixed) << int(aboveEdge[0]);
        EXPECT_TRUE(NearPixel(OutputPixel(4, 0), {0, 0, 255, 255}, c.rowsMixed ? 255 : 1));
    }
}

TEST_F(FilterBlurEdgePassesTest, TheGaussianBlurRunsOnePassPerDirectionAndNeedsItsVectorSource)
{
    struct Case
    {
        const char* name;
        const wchar_t* type;
        std::size_t gaussianPasses;
    };
    const Case cases[] = {
        {"the two-direction blur", L"1", 2},
        {"a one-direction blur type", L"3", 1},
        {"a vector blur without its vector source", L"6", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A rectangle mask: the mask composite runs whatever the blur did.
        Run(FilterNode(L"orvex_composite_blur",
                       {Text(L"blur_algorithm", L"1"), Text(L"blur_type", c.type), Text(L"vector_source", L"none"),
                        Text(L"effect_mask", L"3")},
                       L"g"),
            8, 8);
        EXPECT_EQ(CountPasses(L"g", L"composite-gaussian-"), c.gaussianPasses);
        EXPECT_TRUE(HasTexture(PassKey(L"g", L"composite-mask")));
        EXPECT_EQ(Output().outputTarget, backend->SourceTextures().at(PassKey(L"g", L"composite-mask")).outputTarget);
    }
}

TEST_F(FilterBlurEdgePassesTest, ABackgroundSourceIsComposedUnderThePictureBeforeTheBlur)
{
    const SceneRenderSource source = SourceWithFilters({FilterNode(
        L"orvex_composite_blur", {Text(L"blur_algorithm", L"4"), Text(L"background", L"back")}, L"p")});
    // Without a picture of the background source the pass is left out.
    Run(source);
    EXPECT_FALSE(HasTexture(PassKey(L"p", L"composite-background")));
    EXPECT_TRUE(HasTexture(PassKey(L"p", L"composite-pixelate")));

    // A transparent picture over green shows green.
    backend->AcquireResource(L"back") = TextureResource(SolidTexture(4, 2, {0, 255, 0, 255}));
    SetInput({0, 0, 0, 0}, 2, 2);
    Run(source);
    EXPECT_TRUE(HasTexture(PassKey(L"p", L"composite-background")));
    EXPECT_TRUE(NearPixel(OutputPixel(1, 1), {0, 255, 0, 255}));
}

TEST_F(FilterBlurEdgePassesTest, AGlowBlursTheThresholdedAlphaTriangularlyOrByKawaseLevels)
{
    struct Case
    {
        double radius;
        std::size_t triangular;
        std::size_t kawase;
    };
    for (const Case& c : {Case{100, 2, 0}, Case{300, 0, 19}, Case{0, 0, 0}})
    {
        SCOPED_TRACE(c.radius);
        Run(FilterNode(L"orvex_glow", {Real(L"radius", c.radius)}, L"w"), 8, 8);
        EXPECT_TRUE(HasTexture(PassKey(L"w", L"alpha-threshold")));
        EXPECT_EQ(CountPasses(L"w", L"triangular-"), c.triangular);
        EXPECT_EQ(CountPasses(L"w", L"kawase-"), c.kawase);
        EXPECT_EQ(Output().outputTarget, backend->SourceTextures().at(PassKey(L"w", L"effect")).outputTarget);
    }
    // Radius 300: eight levels down (scales up to 256), a residual of 44 and eight up.
    Run(FilterNode(L"orvex_glow", {Real(L"radius", 300)}, L"w"), 8, 8);
    ExpectPasses(L"w", {{L"kawase-down-7", 1, 1}, {L"kawase-residual-mix", 1, 1}, {L"kawase-up-15", 8, 8}});
}

TEST_F(FilterBlurEdgePassesTest, ABorderJumpFloodsADistanceFieldInHalvingSteps)
{
    Run(FilterNode(L"orvex_border", {Real(L"thickness", 5)}, L"e"), 8, 8);
    const auto& textures = backend->SourceTextures();
    ASSERT_TRUE(HasTexture(PassKey(L"e", L"distance-seed")));
    EXPECT_EQ(textures.at(PassKey(L"e", L"distance-seed")).outputTarget->Format(), Gpu::kPixelFormatRG32Float);
    for (int index = 0; index < 4; ++index)
    {
        SCOPED_TRACE(index);
        const auto& step = textures.at(PassKey(L"e", L"distance-step-" + std::to_wstring(index)));
        EXPECT_EQ(step.outputTarget->Format(), Gpu::kPixelFormatRG32Float);
        EXPECT_EQ(step.format.pixelFormat, 13U);
    }
    EXPECT_EQ(CountPasses(L"e", L"distance-step-"), 4U);
    EXPECT_EQ(Output().outputTarget, textures.at(PassKey(L"e", L"effect")).outputTarget);
    EXPECT_EQ(Output().outputTarget->Format(), Gpu::kPixelFormatBGRA8Unorm);

    // The output pads the 8 x 8 picture by the border's 5 pixels on every side; the
    // white ring fades out over the half pixel past its width.
    ASSERT_EQ(Output().width, 18U);
    ASSERT_EQ(Output().height, 18U);
    struct Case
    {
        std::uint32_t x;
        std::uint32_t y;
        Bgra expected;
    };
    const Case cases[] = {
        {8, 8, {40, 80, 120, 255}},     // the picture itself
        {4, 8, {255, 255, 255, 255}},   // one pixel out
        {1, 8, {255, 255, 255, 255}},   // four out
        {0, 8, {128, 128, 128, 128}},   // five out: half covered
        {8, 17, {128, 128, 128, 128}},  // below the picture
        {0, 0, {0, 0, 0, 0}},           // the corner, 7 pixels away
        {2, 2, {255, 255, 255, 255}},   // diagonally 4.2 pixels away
    };
    const auto pixels = Output().Texture()->ReadBack();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_TRUE(NearPixel(Pixel(pixels, 18, c.x, c.y), c.expected, 2));
    }
}

TEST_F(FilterBlurEdgePassesTest, TheMaskCompositeShowsTheBlurWhereTheMaskSourceIsOpaque)
{
    // Red columns left of blue ones, box-blurred across the edge; the mask source's alpha
    // picks the blurred picture (opaque) or the sharp input (transparent).
    SceneRenderSource mask;
    mask.id = L"m";
    const SceneRenderSource source = SourceWithFilters({FilterNode(
        L"orvex_composite_blur",
        {Text(L"blur_algorithm", L"2"), Text(L"blur_type", L"2"), Real(L"radius", 6), Text(L"effect_mask", L"4"),
         Text(L"effect_mask_source_source", L"m")},
        L"b")});
    for (const std::uint8_t maskAlpha : {std::uint8_t{255}, std::uint8_t{0}})
    {
        SCOPED_TRACE(int(maskAlpha));
        backend = std::make_unique<MetalSceneRendererBackend>(kClear);
        auto columns = Gpu::Texture::Create(device->Device(), Gpu::kPixelFormatBGRA8Unorm, 8, 2,
                                            Gpu::kTextureUsageShaderRead, Gpu::StorageMode::Private);
        std::vector<std::uint8_t> bytes;
        for (std::uint32_t i = 0; i < 16; ++i)
        {
            const Bgra colour = i % 8 < 4 ? Bgra{0, 0, 255, 255} : Bgra{255, 0, 0, 255};
            bytes.insert(bytes.end(), colour.begin(), colour.end());
        }
        ASSERT_TRUE(columns->Replace(bytes, 32));
        backend->AcquireResource(L"in") = TextureResource(columns);
        backend->AcquireResource(L"m") = TextureResource(SolidTexture(8, 2, {0, 0, 0, maskAlpha}));
        Apply(StateWith({source, mask}), source);
        FinishFrame();
        ASSERT_TRUE(HasTexture(PassKey(L"b", L"composite-mask")));
        const Bgra nearEdge = OutputPixel(3, 1);
        if (maskAlpha == 255)
        {
            EXPECT_GT(nearEdge[0], 40) << "blue blurred into the red side";
        }
        else
        {
            EXPECT_TRUE(NearPixel(nearEdge, {0, 0, 255, 255}));
        }
    }
}
