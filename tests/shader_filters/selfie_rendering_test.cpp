#include "shader-filters/SelfieSegmentation.h"
#include "tests/shader_filters/support/BodyRendering.h"
#include "tests/shader_filters/support/TfLiteRuntime.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using namespace Orvex::ShaderFilters;
using namespace Orvex::Tests::ShaderFilters;
using Orvex::Tests::TemporaryFolder;

namespace
{

// The segmentation asset folder for the test's lifetime; an empty model file when asked.
struct SegmentationAssets
{
    explicit SegmentationAssets(bool emptyModel = false)
    {
        std::filesystem::copy_file(ORVEX_TEST_TFLITE_RUNTIME, folder.Path() / SelfieSegmentation::kRuntimeFileName);
        const auto model = folder.Path() / SelfieSegmentation::kModelFileName;
        if (emptyModel)
        {
            std::ofstream(model, std::ios::binary).flush();
        }
        else
        {
            std::filesystem::copy_file(ORVEX_TEST_SELFIE_MODEL, model);
        }
        SelfieSegmentation::SetAssetDirectory(folder.Path().string());
    }
    ~SegmentationAssets() { SelfieSegmentation::SetAssetDirectory(""); }
    TemporaryFolder folder;
};

Picture Portrait()
{
    const std::vector<std::uint8_t> file = ReadBytes(std::string(ORVEX_TEST_SHADER_FIXTURES) + "/astronaut_256.png");
    const auto image = Orvex::Native::Graphics::ImageDecoding::DecodeFrame(file, 0, 4096);
    EXPECT_TRUE(image);
    return image ? Picture{image->width, image->height, image->bgra} : Picture{};
}

double MeanAlpha(const Picture& picture, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1)
{
    double sum = 0;
    for (std::uint32_t y = y0; y < y1; ++y)
        for (std::uint32_t x = x0; x < x1; ++x)
            sum += picture.At(x, y)[3];
    return sum / ((x1 - x0) * (y1 - y0)) / 255.0;
}

class SelfieRenderTest : public BodyRenderTest
{
protected:
    const ShaderFilterDefinition& Removal() { return *FindShaderFilterDefinition(u"orvex_ai_background_removal"); }

    // Frames at a steady pace until one differs from the input (a mask arrived) or the
    // generous bound passes; the frames and the first changed output.
    std::pair<int, Picture> RenderUntilMasked(const Picture& input, int& frameIndex)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int frames = 0;
        while (std::chrono::steady_clock::now() < deadline)
        {
            ++frameIndex;
            ++frames;
            const auto index = static_cast<std::uint64_t>(frameIndex);
            Picture output = Frame(input, {index, index / 30.0, index, 0});
            if (WorstDifference(output, input) > 1)
            {
                return {frames, std::move(output)};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {frames, Picture{}};
    }
};

} // namespace

using SelfieSegmentationRendering = SelfieRenderTest;

TEST_F(SelfieSegmentationRendering, ThePersonKeepsItsAlphaAndTheBackgroundTurnsTransparent)
{
    const SegmentationAssets assets;
    const Picture input = Portrait();
    ASSERT_EQ(input.width, 256U);
    ConfigBuilder config = ConfigFor(Removal(), 256, 256);
    config.Text(u"quality", u"3");
    Create(Removal(), config);
    // Before the first mask the output is the input.
    EXPECT_LE(WorstDifference(Frame(input, {1, 0.0, 1, 0}), input), 1);
    int frameIndex = 1;
    const auto [frames, masked] = RenderUntilMasked(input, frameIndex);
    ASSERT_FALSE(masked.bgra.empty()) << "no mask within the bound";
    EXPECT_GE(frames, 1);
    EXPECT_GT(MeanAlpha(masked, 96, 40, 128, 72), 0.9);
    for (const auto& [x, y] : {std::pair{0U, 0U}, std::pair{248U, 0U}, std::pair{248U, 96U}})
    {
        EXPECT_LT(MeanAlpha(masked, x, y, x + 8, y + 8), 0.1) << x << "," << y;
    }
}

TEST_F(SelfieSegmentationRendering, AnUnusableModelLeavesThePictureAsItIs)
{
    const SegmentationAssets assets(true);
    const Picture input = Portrait();
    Create(Removal(), ConfigFor(Removal(), 256, 256));
    // The worker fails the queue on its first job; every frame stays the input.
    for (std::uint64_t index = 1; index <= 40; ++index)
    {
        EXPECT_LE(WorstDifference(Frame(input, {index, index / 30.0, index, 0}), input), 1) << index;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TEST_F(SelfieSegmentationRendering, DestroyingAnInstanceWithAJobInFlightIsSafe)
{
    const SegmentationAssets assets;
    const Picture input = Portrait();
    for (int round = 0; round < 3; ++round)
    {
        Create(Removal(), ConfigFor(Removal(), 256, 256));
        // Two frames: the first downscales, the second hands the tensor to the worker.
        Frame(input, {1, 0.0, 1, 0});
        Frame(input, {2, 0.04, 2, 0});
        runtime_.reset();
    }
}

TEST_F(SelfieSegmentationRendering, ControlsThatCannotApplyLeaveTheFirstMaskedFrameAlone)
{
    const SegmentationAssets assets;
    const Picture portrait = Portrait();
    ASSERT_EQ(portrait.width, 256U);
    // The portrait at 320 x 320 (nearest pixel), so that picture pixels fall between mask texels.
    const Picture input = MakePicture(
        320, 320, [&](std::uint32_t x, std::uint32_t y) { return portrait.At(x * 256 / 320, y * 256 / 320); });
    // The first masked frame of an instance with these settings.
    const auto firstMasked = [&](std::vector<std::pair<const char16_t*, double>> numbers, const char16_t* quality)
    {
        ConfigBuilder config = ConfigFor(Removal(), input.width, input.height);
        config.Text(u"quality", quality);
        for (const auto& [id, value] : numbers)
        {
            config.Number(id, value);
        }
        Create(Removal(), config);
        int frameIndex = 0;
        Picture masked = RenderUntilMasked(input, frameIndex).second;
        runtime_.reset();
        return masked;
    };
    // With one mask there is nothing to smooth with.
    const Picture still = firstMasked({{u"smoothing", 0}}, u"3");
    const Picture smoothed = firstMasked({{u"smoothing", 100}}, u"3");
    ASSERT_FALSE(still.bgra.empty());
    EXPECT_LE(WorstDifference(still, smoothed), 1);
    // Performance uses the confidence alone: at the same refinement it differs from
    // High and from Balanced, which guide the edges by the picture; with no refinement
    // nobody guides. (A picture the size of the mask would make the guide the mask itself.)
    const Picture p0 = firstMasked({{u"refinement", 0}}, u"1");
    const Picture h0 = firstMasked({{u"refinement", 0}}, u"3");
    const Picture p100 = firstMasked({{u"refinement", 100}}, u"1");
    const Picture h100 = firstMasked({{u"refinement", 100}}, u"3");
    const Picture b100 = firstMasked({{u"refinement", 100}}, u"2");
    ASSERT_FALSE(p100.bgra.empty());
    EXPECT_LE(WorstDifference(p0, h0), 1);
    EXPECT_GT(WorstDifference(p100, h100), 1);
    EXPECT_GT(WorstDifference(p100, b100), 1);
    EXPECT_GT(WorstDifference(b100, h100), 1);
}

TEST_F(SelfieSegmentationRendering, FeatherZeroKeepsTheMaskEdgeUnsoftened)
{
    const SegmentationAssets assets;
    const Picture input = Portrait();
    ASSERT_EQ(input.width, 256U);
    const auto firstMasked = [&](double feather)
    {
        ConfigBuilder config = ConfigFor(Removal(), input.width, input.height);
        config.Text(u"quality", u"3");
        config.Number(u"refinement", 100);
        config.Number(u"feather", feather);
        Create(Removal(), config);
        int frameIndex = 0;
        Picture masked = RenderUntilMasked(input, frameIndex).second;
        runtime_.reset();
        return masked;
    };
    // The pixels whose alpha is neither the person's nor the background's.
    const auto partial = [](const Picture& picture)
    {
        int count = 0;
        for (std::uint32_t y = 0; y < picture.height; ++y)
            for (std::uint32_t x = 0; x < picture.width; ++x)
                count += picture.At(x, y)[3] > 12 && picture.At(x, y)[3] < 243 ? 1 : 0;
        return count;
    };
    const Picture sharp = firstMasked(0);
    const Picture barely = firstMasked(0.5); // well under a twentieth of a pixel
    const Picture soft = firstMasked(100);
    ASSERT_FALSE(sharp.bgra.empty());
    ASSERT_FALSE(soft.bgra.empty());
    EXPECT_LE(WorstDifference(sharp, barely), 1);
    EXPECT_GT(WorstDifference(sharp, soft), 1);
    EXPECT_LT(partial(sharp), partial(soft));
}
