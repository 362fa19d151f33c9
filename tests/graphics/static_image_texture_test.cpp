/*
 * Checks a GPU texture object that can be filled from an image file, PNG bytes, a cube LUT or a
 * single-channel mask, mostly by reading the uploaded texels back. Inputs are generated in memory
 * with libpng or the GIF helper and written to a temporary folder where a path is needed. What a
 * failure leaves behind depends on the kind of load: file and LUT loads empty the object, while
 * glyph and mask loads keep the previous texture. Several tests therefore reuse one object on
 * purpose, and the order of their calls matters.
 */
#include "runtime/graphics/StaticImageTexture.h"
#include "tests/graphics/support/GraphicsTestSupport.h"
#include "tests/graphics/support/ImageFixtures.h"
#include "tests/support/TemporaryFolder.h"

#include <png.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using Orvex::Tests::Graphics::Gif;
using Orvex::Tests::Graphics::GraphicsDeviceTest;
using Orvex::Tests::Graphics::Thrown;
using Orvex::Tests::Graphics::ThrownBy;

// Encodes one colour as a PNG with straight alpha. The channels are passed in BGRA order, the
// order in which the tests read them back.
std::vector<std::uint8_t> Png(unsigned width, unsigned height, std::uint8_t b, std::uint8_t g, std::uint8_t r,
                              std::uint8_t a)
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4)
    {
        pixels[i] = b;
        pixels[i + 1] = g;
        pixels[i + 2] = r;
        pixels[i + 3] = a;
    }
    // libpng's simplified API requires a cleared structure with the version set before the call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    // With no output buffer this call only reports the size needed. The row stride of 0 means
    // tightly packed rows.
    EXPECT_NE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr), 0);
    std::vector<std::uint8_t> bytes(size);
    EXPECT_NE(png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr), 0);
    // The second call sets size to the bytes really written, so the buffer is cut to match.
    bytes.resize(size);
    return bytes;
}

std::filesystem::path Write(const std::filesystem::path& folder, const char* name, const std::vector<std::uint8_t>& bytes)
{
    return Orvex::Tests::Graphics::WriteFixture(folder, name, bytes);
}

class StaticImages : public GraphicsDeviceTest
{
protected:
    Orvex::Tests::TemporaryFolder folder;
};

TEST_F(StaticImages, LoadsAFrameOfAFileAsStraightBgra)
{
    // Half-transparent alpha makes the difference visible: premultiplied colours would come back
    // at about half of 10, 20 and 30.
    const auto still = Write(folder.Path(), "still.png", Png(3, 2, 10, 20, 30, 128));
    StaticImageTexture image;
    image.Load(*device, still, 0);
    ASSERT_TRUE(image.Texture());
    EXPECT_EQ(image.Width(), 3u);
    EXPECT_EQ(image.Height(), 2u);
    EXPECT_EQ(image.LutSize(), 0u);
    EXPECT_EQ(image.Texture()->Format(), 80u);
    const auto pixels = image.Texture()->ReadBack();
    EXPECT_EQ((std::vector<std::uint8_t>(pixels.begin(), pixels.begin() + 4)), (std::vector<std::uint8_t>{10, 20, 30, 128}));

    const Thrown undecodable{"The image asset could not be decoded.", 22};
    // A still image has only frame 0.
    EXPECT_EQ(ThrownBy([&] { image.Load(*device, still, 1); }), undecodable);
    EXPECT_FALSE(image.Texture()) << "a failed load leaves the object empty";
    EXPECT_EQ(image.Width(), 0u);

    const auto animated = Write(folder.Path(), "animated.gif", Gif({5, 7, 9}));
    // Loads again after the failure above, which shows that an emptied object can be reused. Frame
    // numbers start at 0, so 2 is the last of three.
    image.Load(*device, animated, 2);
    const auto frame = image.Texture()->ReadBack();
    EXPECT_EQ((std::vector<std::uint8_t>(frame.begin(), frame.begin() + 4)), (std::vector<std::uint8_t>{255, 0, 0, 255}))
        << "palette colour 2 is blue";
    EXPECT_EQ(ThrownBy([&] { image.Load(*device, animated, 3); }), undecodable);

    EXPECT_EQ(ThrownBy([&] { image.Load(*device, folder.Path() / "missing.png", 0); }), undecodable);
    EXPECT_EQ(ThrownBy([&] { image.Load(*device, Write(folder.Path(), "text.png", {'n', 'o'}), 0); }), undecodable);
    // The byte 0xFF cannot occur in UTF-8, so the path itself is refused, with a message of its
    // own, before any decoding.
    EXPECT_EQ(ThrownBy([&] { image.Load(*device, std::filesystem::path("bad\xff.png"), 0); }),
              (Thrown{"The image asset path is invalid.", 22}));
}

TEST_F(StaticImages, BoundsTheImageSize)
{
    StaticImageTexture image;
    // 16384 is the largest width accepted, and one pixel more fails. A height of 1 keeps the test
    // images small.
    image.Load(*device, Write(folder.Path(), "wide.png", Png(16384, 1, 1, 2, 3, 4)), 0);
    EXPECT_EQ(image.Width(), 16384u);
    EXPECT_EQ(ThrownBy([&] { image.Load(*device, Write(folder.Path(), "wider.png", Png(16385, 1, 1, 2, 3, 4)), 0); })
                  .message,
              "The image asset could not be decoded.");
}

TEST_F(StaticImages, ReadsTheFrameTimingOfAnimatedImages)
{
    const auto animated = Write(folder.Path(), "timed.gif", Gif({5, 0, 12}));
    const auto inspection = StaticImageTexture::InspectAnimation(animated);
    // GIF delays count in units of 10 ms, so 5 becomes 50 ms and 12 becomes 120 ms. A delay of 0
    // is replaced by 100 ms, which gives 270 ms in total.
    EXPECT_EQ(inspection.frameDurationsNanoseconds,
              (std::vector<std::uint64_t>{50'000'000, 100'000'000, 120'000'000}));
    EXPECT_EQ(inspection.totalDurationNanoseconds, 270'000'000u);

    const auto still = StaticImageTexture::InspectAnimation(Write(folder.Path(), "one.png", Png(1, 1, 0, 0, 0, 0)));
    EXPECT_TRUE(still.frameDurationsNanoseconds.empty());
    EXPECT_EQ(still.totalDurationNanoseconds, 0u);
    // A GIF with a single frame counts as a still, so callers can take an empty list to mean "not
    // animated". A missing file throws instead.
    EXPECT_TRUE(StaticImageTexture::InspectAnimation(Write(folder.Path(), "one.gif", Gif({5})))
                    .frameDurationsNanoseconds.empty());
    EXPECT_EQ(ThrownBy([&] { StaticImageTexture::InspectAnimation(folder.Path() / "none.gif"); }),
              (Thrown{"The image animation metadata could not be decoded.", 22}));
    EXPECT_EQ(ThrownBy([&] { StaticImageTexture::InspectAnimation(std::filesystem::path("\xfe.gif")); }),
              (Thrown{"The image animation path is invalid.", 22}));
}

TEST_F(StaticImages, LoadsColorGlyphsWithinTheirBoundsAndKeepsThePreviousOnFailure)
{
    StaticImageTexture glyph;
    // 512 pixels is the widest glyph accepted. The 513 below is a valid PNG that fails only
    // because of its width.
    glyph.LoadPngData(*device, Png(512, 4, 1, 2, 3, 255));
    EXPECT_EQ(glyph.Width(), 512u);
    const auto kept = glyph.Texture();
    EXPECT_EQ(ThrownBy([&] { glyph.LoadPngData(*device, Png(513, 4, 1, 2, 3, 255)); }),
              (Thrown{"The color glyph asset could not be decoded.", 22}));
    EXPECT_EQ(ThrownBy([&] { glyph.LoadPngData(*device, {}); }), (Thrown{"The color glyph asset is invalid.", 22}));
    std::vector<std::uint8_t> padded = Png(2, 2, 1, 2, 3, 255);
    // Zero bytes after the end of the PNG do not disturb decoding, so padding can test the size
    // limit alone: 1048576 bytes pass, and one more is refused.
    padded.resize(1u << 20);
    EXPECT_NO_THROW(glyph.LoadPngData(*device, padded)) << "exactly 1 MiB";
    padded.push_back(0);
    EXPECT_EQ(ThrownBy([&] { glyph.LoadPngData(*device, padded); }), (Thrown{"The color glyph asset is invalid.", 22}));
    // The width is that of the padded glyph, so the refused load after it changed nothing.
    EXPECT_EQ(glyph.Width(), 2u);
    EXPECT_NE(glyph.Texture(), kept);
}

TEST_F(StaticImages, UploadsCubeLutsAtTheirStagingPitch)
{
    // A texel takes 8 bytes and rows are rounded up to a multiple of 256: 1089 x 8 = 8712, which
    // becomes 35 x 256 = 8960.
    EXPECT_EQ(StaticImageTexture::CubeLutRowPitch(1089), 8960u);
    EXPECT_EQ(StaticImageTexture::CubeLutRowPitch(1), 256u);
    // 0x20000000 x 8 is 2^32, which does not fit in 32 bits, and the result is 0.
    EXPECT_EQ(StaticImageTexture::CubeLutRowPitch(0x20000000), 0u);
    // A LUT of edge 2 is laid out as a strip of two 2 x 2 slices, so 4 texels wide and 2 high.
    Assets::CubeLutPayload payload{2, 4, 2, {}};
    for (std::uint64_t i = 0; i < 8; ++i)
    {
        // The index in the low bits makes each texel different, so a swapped or shifted one is
        // noticed.
        payload.texels.push_back(0x3C00'0000'0000'0000ULL | i);
    }
    StaticImageTexture lut;
    lut.LoadCubeLut(*device, payload);
    EXPECT_EQ(lut.LutSize(), 2u);
    EXPECT_EQ(lut.Width(), 4u);
    EXPECT_EQ(lut.Texture()->Format(), 115u);
    const auto bytes = lut.Texture()->ReadBack();
    // 4 x 2 texels of 8 bytes: the data read back is packed and has no padding from the 256-byte
    // upload rows.
    ASSERT_EQ(bytes.size(), 64u);
    for (std::uint64_t i = 0; i < 8; ++i)
    {
        std::uint64_t texel = 0;
        // memcpy avoids reading a 64-bit value through a byte pointer of another type.
        std::memcpy(&texel, bytes.data() + i * 8, 8);
        EXPECT_EQ(texel, payload.texels[i]);
    }
    const Thrown invalid{"The cube LUT asset is invalid.", 22};
    Assets::CubeLutPayload small = payload;
    small.lutSize = 1;
    EXPECT_EQ(ThrownBy([&] { lut.LoadCubeLut(*device, small); }), invalid);
    // Unlike a failed mask or glyph load, a failed LUT load drops the texture that was there.
    EXPECT_FALSE(lut.Texture());
    Assets::CubeLutPayload short_ = payload;
    // Seven texels are left for a strip that needs eight.
    short_.texels.pop_back();
    EXPECT_EQ(ThrownBy([&] { lut.LoadCubeLut(*device, short_); }), invalid);
}

TEST_F(StaticImages, CreatesMasksAndKeepsThePreviousMaskOnBadInput)
{
    StaticImageTexture mask;
    const std::vector<std::uint8_t> bytes{0, 64, 128, 255, 1, 2};
    mask.LoadR8Data(*device, bytes, 3, 2);
    EXPECT_EQ(mask.Texture()->Format(), 10u);
    EXPECT_EQ(mask.Texture()->ReadBack(), bytes);
    // 4 x 2 would need 8 bytes and only 6 are given. The payload is refused before the old mask is
    // touched, so its size and content stay readable.
    EXPECT_EQ(ThrownBy([&] { mask.LoadR8Data(*device, bytes, 4, 2); }),
              (Thrown{"A Metal R8 data texture payload is invalid.", 22}));
    EXPECT_EQ(mask.Width(), 3u);
    EXPECT_EQ(mask.Texture()->ReadBack(), bytes);
    mask.Reset();
    EXPECT_FALSE(mask.Texture());
    EXPECT_EQ(mask.Height(), 0u);
}

} // namespace
