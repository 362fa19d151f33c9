/*
 * Checks how a filter chain treats a source whose texture is an atlas of several cards. SetAtlas
 * places the atlas and its regions under the input key, Run applies the chain for one frame and
 * finishes it, and the output is then read back as pixels. Each card is filtered apart under keys
 * of its own, and the results are composed into one output image. The cases follow the size of
 * that output, the textures and runtimes kept for a card between frames, and their removal.
 */
#include "tests/graphics/support/FilterChainFixture.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;

namespace
{

namespace Gpu = Orvex::Platform::Gpu;
using Orvex::Native::Runtime::Av::VideoFrameLayout;
using Orvex::Native::Runtime::Av::VideoFrameRegion;
using Bgra = std::array<std::uint8_t, 4>;
// The bytes are in the order blue, green, red, alpha, matching the BGRA texture.
constexpr Bgra kRed{0, 0, 255, 255};
constexpr Bgra kBlue{255, 0, 0, 255};
constexpr Bgra kNone{0, 0, 0, 0};

// Keys are nested: the output key, then the card, then the step within the card. The tests must
// build them in the same order as the backend or their lookups find nothing.
std::wstring CardKey(std::uint64_t id, std::wstring_view step)
{
    return MetalSceneRendererBackend::FilterPassKey(
        MetalSceneRendererBackend::FilterPassKey(L"out", L"card:" + std::to_wstring(id)), step);
}

} // namespace

class MultiRegionFilterPathTest : public SourceFilterChainTest
{
protected:
    // An 8 × 4 atlas, red on the left half and blue on the right, with the cards given.
    void SetAtlas(std::vector<VideoFrameRegion> regions, std::uint64_t revision)
    {
        auto texture = Gpu::Texture::Create(device->Device(), Gpu::kPixelFormatBGRA8Unorm, 8, 4,
                                            Gpu::kTextureUsageShaderRead, Gpu::StorageMode::Private);
        std::vector<std::uint8_t> bytes;
        for (std::uint32_t y = 0; y < 4; ++y)
        {
            for (std::uint32_t x = 0; x < 8; ++x)
            {
                const Bgra& colour = x < 4 ? kRed : kBlue;
                bytes.insert(bytes.end(), colour.begin(), colour.end());
            }
        }
        // A row is 8 pixels of 4 bytes, 32 in all. The assertion only leaves this helper when it
        // fails; the calling test runs on without an atlas.
        ASSERT_TRUE(texture->Replace(bytes, 32));
        SourceTextureResource atlas = TextureResource(texture);
        // The revision serves as content stamp and texture identity alike, so a test that changes
        // the regions passes a new number to have the atlas count as changed.
        atlas.contentRevision = revision;
        atlas.textureIdentity = revision;
        auto layout = std::make_shared<VideoFrameLayout>();
        layout->regions = std::move(regions);
        atlas.layout = std::move(layout);
        backend->AcquireResource(L"in") = atlas;
    }

    void Run(const SceneRenderSource& source, std::uint64_t frameNumber)
    {
        // The frame is finished before the caller looks at the output, because the pixels are read
        // back from the finished texture.
        Apply(StateWith({source}, frameNumber), source);
        FinishFrame();
    }

    std::vector<Bgra> OutputRow(std::uint32_t y)
    {
        const auto pixels = Output().Texture()->ReadBack();
        std::vector<Bgra> row;
        for (std::uint32_t x = 0; x < Output().width; ++x)
        {
            row.push_back(Pixel(pixels, Output().width, x, y));
        }
        return row;
    }
};

TEST_F(MultiRegionFilterPathTest, EachCardIsFilteredOnItsOwnAndCentredInItsRegion)
{
    // Each 4 × 4 card loses its left half: the 2 × 4 results sit in the middle of their
    // regions with transparent margins.
    const SceneRenderSource source = SourceWithFilters({FilterNode(L"orvex_crop", {Real(L"left", 2)}, L"c")});
    // A region is given as id, x, y, width and height.
    SetAtlas({{7, 0, 0, 4, 4}, {12, 4, 0, 4, 4}}, 1);
    Run(source, 1);

    ASSERT_EQ(Output().width, 8U);
    ASSERT_EQ(Output().height, 4U);
    EXPECT_EQ(Output().flags, 2U);
    EXPECT_TRUE(Output().blendHint);
    // The output is one composed picture, so it no longer carries the atlas layout.
    EXPECT_FALSE(Output().layout);
    // A result 2 wide in a region 4 wide starts (4 - 2) / 2 = 1 pixel in: pixels 1 and 2 are red,
    // and 5 and 6 blue.
    const std::vector<Bgra> expected{kNone, kRed, kRed, kNone, kNone, kBlue, kBlue, kNone};
    const std::vector<Bgra> row = OutputRow(2);
    for (std::size_t x = 0; x < expected.size(); ++x)
    {
        EXPECT_TRUE(NearPixel(row[x], expected[x])) << x;
    }
    for (const std::uint64_t id : {7U, 12U})
    {
        SCOPED_TRACE(id);
        ASSERT_TRUE(HasTexture(CardKey(id, L"input")));
        EXPECT_EQ(backend->SourceTextures().at(CardKey(id, L"input")).width, 4U);
        EXPECT_EQ(backend->SourceTextures().at(CardKey(id, L"filtered")).width, 2U);
    }
    // The chain's stamps are on the composed output, which is reused while nothing changes.
    Run(source, 2);
    // Only the frame number differs between the two runs, and that alone must not cause a new
    // filter pass.
    EXPECT_EQ(backend->FilterChainStats().reuses, 1U);
}

TEST_F(MultiRegionFilterPathTest, ACardLargerThanItsRegionOverflowsItCentred)
{
    // A border of 1 pads each 2 × 4 card to 4 × 6: centred on a 2-pixel-wide region it
    // reaches one pixel to each side of it (the ring's outer pixel half covered).
    const SceneRenderSource source =
        SourceWithFilters({FilterNode(L"orvex_border", {Real(L"thickness", 1), Text(L"color", L"#FF00FF00")}, L"b")});
    SetAtlas({{3, 1, 0, 2, 4}}, 1);
    Run(source, 1);
    const std::vector<Bgra> row = OutputRow(2);
    // The border's opaque green is half covered here. Colour and alpha are halved together, 255 /
    // 2 rounded to 128, because the output is premultiplied.
    EXPECT_TRUE(NearPixel(row[0], {0, 128, 0, 128})) << "the border left of the region";
    EXPECT_TRUE(NearPixel(row[1], kRed));
    EXPECT_TRUE(NearPixel(row[2], kRed));
    EXPECT_TRUE(NearPixel(row[3], {0, 128, 0, 128}));
    // This pixel is blue in the atlas but belongs to no card. It stays transparent because only
    // the cards are drawn, not the atlas behind them.
    EXPECT_TRUE(NearPixel(row[4], kNone));
}

TEST_F(MultiRegionFilterPathTest, ACardThatLeavesTheLayoutLosesItsStateWhileTheOthersKeepTheirs)
{
    const SceneRenderSource source = SourceWithFilters(
        {FilterNode(L"orvex_recursion_effect", {Real(L"delay_ms", 34)}, L"r"),
         FilterNode(L"orvex_freeze_filter", {}, L"f", 1)});
    SetAtlas({{7, 0, 0, 4, 4}, {9, 4, 0, 4, 4}}, 1);
    Run(source, 1);
    // Both filters keep a runtime between frames, so a living card counts 2: one for recursion and
    // one for freeze.
    const auto cardRuntimes = [&](std::uint64_t id)
    {
        const std::wstring prefix = CardKey(id, L"");
        std::size_t count = 0;
        for (const auto& [key, runtime] : backend->RecursionRuntimes())
        {
            count += key.starts_with(prefix) ? 1 : 0;
        }
        for (const auto& [key, runtime] : backend->FreezeRuntimes())
        {
            count += key.starts_with(prefix) ? 1 : 0;
        }
        return count;
    };
    const auto cardTextures = [&](std::uint64_t id)
    {
        // Keys are matched by their beginning, which works as long as no card id begins with
        // another; 7 would also match 70.
        const std::wstring prefix = MetalSceneRendererBackend::FilterPassKey(L"out", L"card:" + std::to_wstring(id));
        std::size_t count = 0;
        for (const auto& [key, resource] : backend->SourceTextures())
        {
            count += key.starts_with(prefix) ? 1 : 0;
        }
        return count;
    };
    ASSERT_EQ(cardRuntimes(7), 2U);
    ASSERT_EQ(cardRuntimes(9), 2U);
    // The key follows the chain: the card's filtered step, then the filter by position and id,
    // then its runtime, then the captured picture.
    const auto capturedKey = [](std::uint64_t id)
    {
        return MetalSceneRendererBackend::FilterPassKey(
            MetalSceneRendererBackend::FilterPassKey(
                MetalSceneRendererBackend::FilterPassKey(CardKey(id, L"filtered"), L"chain-1-f"), L"freeze-runtime"),
            L"captured");
    };
    ASSERT_TRUE(HasTexture(capturedKey(9)));

    // The new revision marks the atlas as changed, so the chain runs again and can notice that
    // card 9 is gone.
    SetAtlas({{7, 0, 0, 4, 4}}, 2);
    Run(source, 2);
    EXPECT_EQ(cardRuntimes(9), 0U);
    EXPECT_EQ(cardTextures(9), 0U);
    EXPECT_EQ(cardRuntimes(7), 2U);
    EXPECT_FALSE(HasTexture(capturedKey(9)));
    EXPECT_TRUE(HasTexture(capturedKey(7)));
    // A serial of 2 after two runs shows that card 7 went on with its history from the first
    // frame.
    EXPECT_EQ(backend->RecursionRuntimes().at(
                  MetalSceneRendererBackend::FilterPassKey(
                      MetalSceneRendererBackend::FilterPassKey(CardKey(7, L"filtered"), L"chain-0-r"),
                      L"recursion-runtime"))
                  .historySerial,
              2U);
}

// The crop runs once on the whole atlas, before it is split into cards. Run on each card, a left
// crop of 4 would leave nothing of a card 4 wide. The card's x must move with it, 4 - 4 = 0, or it
// would lie outside the output, which is now only 4 wide.
TEST_F(MultiRegionFilterPathTest, APlacementCropRunsFirstAndTheCardsFollowIntoItsFrame)
{
    // The crop keeps the right half (4 × 4, blue); the card at x 4 of the atlas is at 0.
    const SceneRenderSource source = SourceWithFilters(
        {FilterNode(L"orvex_crop", {Real(L"left", 4)}, L"placement-crop:item"), FilterNode(L"orvex_opacity", {}, L"o", 1)});
    SetAtlas({{5, 4, 0, 4, 4}}, 1);
    Run(source, 1);
    ASSERT_TRUE(HasTexture(MetalSceneRendererBackend::FilterPassKey(L"out", L"canvas-crop")));
    EXPECT_EQ(Output().width, 4U);
    for (const Bgra& pixel : OutputRow(1))
    {
        EXPECT_TRUE(NearPixel(pixel, kBlue));
    }
}
