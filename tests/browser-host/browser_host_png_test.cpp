#include "browser-host/BrowserHostPng.h"

#include <png.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace
{

using namespace Orvex::BrowserHost;

// A 2 × 2 picture of `format` from straight RGBA pixels (red, green, blue, alpha).
std::vector<std::byte> EncodePng(std::uint32_t format, const std::array<std::array<std::uint8_t, 4>, 4>& rgba)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 2;
    image.height = 2;
    image.format = format;
    const std::size_t channels = PNG_IMAGE_PIXEL_CHANNELS(format);
    std::vector<std::uint8_t> pixels;
    for (const auto& pixel : rgba)
    {
        if (channels >= 3)
        {
            pixels.insert(pixels.end(), pixel.begin(), pixel.begin() + 3);
        }
        else
        {
            pixels.push_back(pixel[0]);
        }
        if (channels == 2 || channels == 4)
        {
            pixels.push_back(pixel[3]);
        }
    }
    png_alloc_size_t size = 0;
    EXPECT_NE(png_image_write_get_memory_size(image, size, 0, pixels.data(), 0, nullptr), 0);
    std::vector<std::byte> bytes(size);
    EXPECT_NE(png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr), 0);
    bytes.resize(size);
    return bytes;
}

// The offset of the data of the first chunk of this type.
std::size_t ChunkData(const std::vector<std::byte>& png, const char* type)
{
    for (std::size_t at = 8; at + 8 <= png.size();)
    {
        const std::size_t length = (std::to_integer<std::size_t>(png[at]) << 24) |
                                   (std::to_integer<std::size_t>(png[at + 1]) << 16) |
                                   (std::to_integer<std::size_t>(png[at + 2]) << 8) |
                                   std::to_integer<std::size_t>(png[at + 3]);
        if (std::memcmp(png.data() + at + 4, type, 4) == 0)
        {
            return at + 8;
        }
        at += 12 + length;
    }
    ADD_FAILURE() << "no " << type << " chunk";
    return 0;
}

constexpr std::size_t kRowBytes = 64;

// The rows as BGRA, with the bytes past each row's pixels left at 0xAB.
std::vector<std::uint8_t> ReadRows(const std::vector<std::byte>& png, bool& read)
{
    std::vector<std::uint8_t> rows(2 * kRowBytes, 0xAB);
    EnginePngPicture picture;
    read = picture.Begin(png) && picture.Width() == 2 && picture.Height() == 2 &&
           picture.ReadBgra(rows.data(), kRowBytes);
    return rows;
}

TEST(BrowserHostPngPicture, EveryColourTypeReadsAsStraightBgraRows)
{
    const std::array<std::array<std::uint8_t, 4>, 4> rgba = {
        {{255, 0, 0, 128}, {0, 200, 0, 255}, {10, 20, 30, 0}, {90, 90, 90, 64}}};
    const struct
    {
        const char* name;
        std::uint32_t format;
    } cases[] = {
        {"gray", PNG_FORMAT_GRAY},
        {"gray and alpha", PNG_FORMAT_GA},
        {"rgb", PNG_FORMAT_RGB},
        {"rgba", PNG_FORMAT_RGBA},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        bool read = false;
        const std::vector<std::uint8_t> rows = ReadRows(EncodePng(c.format, rgba), read);
        ASSERT_TRUE(read);
        const bool color = (c.format & PNG_FORMAT_FLAG_COLOR) != 0;
        const bool alpha = (c.format & PNG_FORMAT_FLAG_ALPHA) != 0;
        for (std::size_t i = 0; i < 4; ++i)
        {
            const std::uint8_t* pixel = rows.data() + (i / 2) * kRowBytes + (i % 2) * 4;
            const auto& source = rgba[i];
            EXPECT_EQ(pixel[0], color ? source[2] : source[0]) << i;
            EXPECT_EQ(pixel[1], color ? source[1] : source[0]) << i;
            EXPECT_EQ(pixel[2], source[0]) << i;
            EXPECT_EQ(pixel[3], alpha ? source[3] : 255) << i;
        }
        for (std::size_t y = 0; y < 2; ++y)
        {
            for (std::size_t x = 8; x < kRowBytes; ++x)
            {
                ASSERT_EQ(rows[y * kRowBytes + x], 0xAB) << "row " << y << " byte " << x;
            }
        }
    }
}

TEST(BrowserHostPngPicture, ChecksumsAreNotVerifiedButDamageIsRefused)
{
    const std::array<std::array<std::uint8_t, 4>, 4> rgba = {
        {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}};
    const std::vector<std::byte> good = EncodePng(PNG_FORMAT_RGBA, rgba);
    bool read = false;
    const std::vector<std::uint8_t> expected = ReadRows(good, read);
    ASSERT_TRUE(read);

    // A wrong chunk checksum and a wrong zlib checksum: the pixels still read.
    std::vector<std::byte> checksums = good;
    const std::size_t idat = ChunkData(checksums, "IDAT");
    const std::size_t idatLength = ChunkData(checksums, "IEND") - 12 - idat;
    checksums[idat + idatLength - 1] ^= std::byte{0xFF}; // adler32
    checksums[idat + idatLength] ^= std::byte{0xFF};     // the chunk's CRC
    EXPECT_EQ(ReadRows(checksums, read), expected);
    EXPECT_TRUE(read);

    const struct
    {
        const char* name;
        std::vector<std::byte> bytes;
    } damaged[] = {
        {"empty", {}},
        {"no signature", std::vector<std::byte>(good.begin() + 1, good.end())},
        {"header only", std::vector<std::byte>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(idat))},
        {"cut in the pixels",
         std::vector<std::byte>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(idat + idatLength / 2))},
    };
    for (const auto& c : damaged)
    {
        SCOPED_TRACE(c.name);
        ReadRows(c.bytes, read);
        EXPECT_FALSE(read);
    }

    // A second read of one picture is refused rather than read past its end.
    EnginePngPicture picture;
    std::vector<std::uint8_t> rows(2 * kRowBytes);
    ASSERT_TRUE(picture.Begin(good));
    EXPECT_FALSE(picture.ReadBgra(rows.data(), 7));
    EXPECT_TRUE(picture.ReadBgra(rows.data(), kRowBytes));
    EXPECT_FALSE(picture.ReadBgra(rows.data(), kRowBytes));
    EXPECT_FALSE(picture.Begin(good));
}

} // namespace
