// UV maps converted into UV textures: the byte split, both interlace kinds, the size
// limits and every damaged PNG the converter must refuse.

#include "runtime/core/virtualsets/VirtualSetUvMap.h"

#include "tests/core/support/VirtualSetFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace Orvex::Native::Core::VirtualSets
{
namespace
{

using namespace Orvex::Tests::VirtualSetFixtures;

// Every refusal in this file is checked against this one key, so the key alone can't tell which
// rule rejected an image; the case name streamed into the assertions identifies the failing input.
constexpr wchar_t kUvTexture[] = L"virtualSet.error.uvTexture";

// GoogleTest builds a new fixture object for each test, so every test works in its own folder
// member. Cases looped within one test do share the path from Texture().
class VirtualSetUvTextures : public testing::Test
{
protected:
    // No test creates this subfolder or the ones used for the interlace comparison, so the tests
    // also rely on StoreUvTexture to make the parent directories.
    std::filesystem::path Texture() const { return folder.Path() / ".orvex-uv16" / "uv.png"; }

    Orvex::Tests::TemporaryFolder folder;
};

TEST_F(VirtualSetUvTextures, HighBytesGoToTheUpperHalfAndLowBytesToTheLowerWithAlphaInBlue)
{
    RawPng png;
    png.scanlines = OnePixelScanline({0x1234, 0xABCD, 0x0F0F, 0xFFFF});
    ASSERT_TRUE(Succeeded(StoreUvTexture(png.Encode(), Texture())));
    const Rgba8 texture = ReadRgba8(Texture());
    ASSERT_EQ(texture.width, 1u);
    ASSERT_EQ(texture.height, 2u);
    // Each 16-bit channel is split across two rows: red 0x1234 gives 0x12 in the top row and 0x34
    // in the bottom, green 0xABCD gives 0xAB and 0xCD. Source blue 0x0F0F is dropped, source alpha
    // 0xFFFF takes its place, and output alpha is 255 in both halves.
    EXPECT_EQ(texture.At(0, 0), (std::array<std::uint8_t, 4>{0x12, 0xAB, 0xFF, 255}));
    EXPECT_EQ(texture.At(0, 1), (std::array<std::uint8_t, 4>{0x34, 0xCD, 0xFF, 255}));
}

TEST_F(VirtualSetUvTextures, InterlacedAndPlainImagesGiveIdenticalTexturesOfEveryPixel)
{
    // At 3 x 3 some Adam7 passes hold no pixels, because the second starts at column 4 and the
    // third at row 4. The other sizes have a side that isn't a multiple of the 8-pixel interlace
    // tile, so some passes end in a partial tile.
    for (const auto& [width, height] : {std::pair{3u, 3u}, std::pair{17u, 11u}, std::pair{64u, 9u}})
    {
        const Image16 image = PatternImage(width, height);
        const auto plain = folder.Path() / "plain" / "uv.png";
        const auto interlaced = folder.Path() / "interlaced" / "uv.png";
        ASSERT_TRUE(Succeeded(StoreUvTexture(EncodePng16(image, false), plain)));
        ASSERT_TRUE(Succeeded(StoreUvTexture(EncodePng16(image, true), interlaced)));
        // Whole files are compared, so the output must not depend on the source's interlacing.
        // With both files equal, decoding the plain one below covers both.
        EXPECT_EQ(ReadBytes(plain), ReadBytes(interlaced)) << width << " x " << height;
        const Rgba8 texture = ReadRgba8(plain);
        // The lower-half reads below go up to row 2 * height - 1, so a wrong height must stop the
        // test first.
        ASSERT_EQ(texture.height, height * 2);
        for (std::uint32_t y = 0; y < height; ++y)
        {
            for (std::uint32_t x = 0; x < width; ++x)
            {
                const auto pixel = image.At(x, y);
                const auto upper = texture.At(x, y);
                const auto lower = texture.At(x, height + y);
                // Joining the halves restores the source value: 0x12 * 256 + 0x34 = 4660 = 0x1234.
                ASSERT_EQ(upper[0] * 256 + lower[0], pixel[0]) << x << "," << y;
                ASSERT_EQ(upper[1] * 256 + lower[1], pixel[1]) << x << "," << y;
                ASSERT_EQ(upper[2] * 256 + lower[2], pixel[3]) << x << "," << y;
            }
        }
    }
}

TEST_F(VirtualSetUvTextures, SizesAndFormatsOutsideTheLimitsAreRefused)
{
    struct Case
    {
        const char* name;
        std::uint32_t width;
        std::uint32_t height;
        std::uint8_t bitDepth;
        std::uint8_t colourType;
        bool accepted;
    };
    // Width, height and pixel count are limited separately. 8192 x 2048 and 4096 x 4096 both hold
    // 16,777,216 pixels and pass, while 8192 x 2049 is refused although each side is acceptable
    // alone.
    const Case cases[] = {
        {"8-bit", 1, 1, 8, 6, false},
        {"RGB", 1, 1, 16, 2, false},
        {"width 8193", 8193, 1, 16, 6, false},
        {"height 4097", 1, 4097, 16, 6, false},
        {"8192 x 2049", 8192, 2049, 16, 6, false},
        {"8192 x 2048", 8192, 2048, 16, 6, true},
        {"4096 x 4096", 4096, 4096, 16, 6, true},
    };
    for (const Case& entry : cases)
    {
        RawPng png;
        png.width = entry.width;
        png.height = entry.height;
        png.bitDepth = entry.bitDepth;
        png.colourType = entry.colourType;
        // Zero scanlines of the right size: every filter byte 0.
        png.scanlines.assign(static_cast<std::size_t>(entry.height) * (1 + 8 * static_cast<std::size_t>(entry.width)),
                             std::byte{0});
        const CoreResult result = StoreUvTexture(png.Encode(), Texture());
        if (entry.accepted)
        {
            EXPECT_TRUE(Succeeded(result)) << entry.name;
        }
        else
        {
            EXPECT_TRUE(FailsWithKey(result, CoreErrorCode::InvalidArgument, kUvTexture)) << entry.name;
        }
    }
}

TEST_F(VirtualSetUvTextures, DamagedImagesAreRefusedAndLeaveNoTexture)
{
    const Bytes pixel = OnePixelScanline({1, 2, 3, 4});
    // Starts each case from a fresh one-pixel image and applies the change before encoding, so one
    // case's damage can't reach another.
    const auto encode = [&](auto change)
    {
        RawPng png;
        png.scanlines = pixel;
        change(png);
        return png.Encode();
    };
    Bytes badCrc = encode([](RawPng&) {});
    // Skips the 8-byte signature, then the IHDR length, type and 13 data bytes, to flip one bit in
    // the first CRC byte at offset 29.
    badCrc[8 + 4 + 4 + 13] = static_cast<std::byte>(static_cast<unsigned char>(badCrc[8 + 4 + 4 + 13]) ^ 1);
    Bytes chunksAfterEnd = encode([](RawPng&) {});
    AppendChunk(chunksAfterEnd, "tEXt", ToBytes("ignored"));
    struct Case
    {
        const char* name;
        Bytes png;
        bool accepted;
    };
    // The pixel's scanline is 9 bytes, a filter byte plus four 16-bit channels, so the short and
    // long streams are off by one byte. PNG defines filters 0 to 4 and interlace methods 0 and 1,
    // making 5 and 2 the first invalid values. The truncated file stops at 32 bytes, one short of
    // the end of IHDR's CRC.
    const Case cases[] = {
        {"a corrupted CRC", badCrc, false},
        {"filter byte 5",
         encode(
             [](RawPng& png) {
                 png.scanlines = OnePixelScanline({1, 2, 3, 4}, 5);
             }),
         false},
        {"trailing zlib data", encode([](RawPng& png) { png.afterStream = ToBytes("xx"); }), false},
        {"a short stream", encode([](RawPng& png) { png.scanlines.pop_back(); }), false},
        {"a long stream", encode([](RawPng& png) { png.scanlines.push_back(std::byte{0}); }), false},
        {"an IEND with data", encode([](RawPng& png) { png.iendLength = 1; }), false},
        {"no IEND", encode([](RawPng& png) { png.withIend = false; }), false},
        {"interlace 2", encode([](RawPng& png) { png.interlace = 2; }), false},
        {"a truncated file", Bytes(badCrc.begin(), badCrc.begin() + 32), false},
        {"a chunk after IEND", chunksAfterEnd, true},
    };
    for (const Case& entry : cases)
    {
        // Clears any texture left by an earlier case, otherwise the existence check after a
        // refusal could see an old file. Removing a missing file is not an error.
        std::filesystem::remove(Texture());
        const CoreResult result = StoreUvTexture(entry.png, Texture());
        if (entry.accepted)
        {
            EXPECT_TRUE(Succeeded(result)) << entry.name;
        }
        else
        {
            EXPECT_TRUE(FailsWithKey(result, CoreErrorCode::InvalidArgument, kUvTexture)) << entry.name;
            EXPECT_FALSE(std::filesystem::exists(Texture())) << entry.name;
        }
    }
}

} // namespace
} // namespace Orvex::Native::Core::VirtualSets
