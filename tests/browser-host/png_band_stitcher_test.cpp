#include "browser-host/BrowserHostPngStitcher.h"

#include <png.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::BrowserHost;

struct BandSpec
{
    std::uint32_t width = 7;
    std::uint32_t height = 5;
    int colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    int filter = PNG_FILTER_NONE; // one filter for every row, so the first row has it too
    std::uint32_t firstRow = 0;   // the band's place in the whole picture
    bool text = false;
    bool physical = false;
    bool srgb = false;
};

int Channels(int colourType) { return colourType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 3; }

// The pixel bytes of the whole picture's row `y`: hashed noise, so no filter predicts
// a byte and a wrongly repaired row shows in every pixel.
std::vector<std::uint8_t> PictureRow(std::uint32_t y, std::uint32_t width, int channels)
{
    std::vector<std::uint8_t> row(std::size_t{width} * channels);
    for (std::size_t i = 0; i < row.size(); ++i)
    {
        std::uint32_t h = static_cast<std::uint32_t>(y * 0x9E3779B1u ^ (i + 1) * 0x85EBCA77u);
        h ^= h >> 15;
        h *= 0x2C1B3C6Du;
        h ^= h >> 12;
        row[i] = static_cast<std::uint8_t>(h >> 8);
    }
    return row;
}

void AppendBytes(png_structp png, png_bytep data, png_size_t size)
{
    auto* out = static_cast<std::vector<std::byte>*>(png_get_io_ptr(png));
    out->insert(out->end(), reinterpret_cast<std::byte*>(data), reinterpret_cast<std::byte*>(data) + size);
}

void NoFlush(png_structp) {}

std::vector<std::byte> EncodeBand(const BandSpec& spec)
{
    std::vector<std::byte> bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the band";
        return {};
    }
    png_set_write_fn(png, &bytes, AppendBytes, NoFlush);
    png_set_IHDR(png, info, spec.width, spec.height, 8, spec.colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, spec.filter);
    if (spec.srgb)
    {
        png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    }
    if (spec.physical)
    {
        png_set_pHYs(png, info, 3780, 3780, PNG_RESOLUTION_METER);
    }
    png_text text{};
    char key[] = "Comment";
    char value[] = "band";
    if (spec.text)
    {
        text.compression = PNG_TEXT_COMPRESSION_NONE;
        text.key = key;
        text.text = value;
        png_set_text(png, info, &text, 1);
    }
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < spec.height; ++y)
    {
        std::vector<std::uint8_t> row = PictureRow(spec.firstRow + y, spec.width, Channels(spec.colourType));
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

// Bands of the given heights, stacked from the top of one picture.
std::vector<std::vector<std::byte>> EncodeBands(const std::vector<std::uint32_t>& heights, BandSpec spec)
{
    std::vector<std::vector<std::byte>> bands;
    for (std::uint32_t height : heights)
    {
        spec.height = height;
        bands.push_back(EncodeBand(spec));
        spec.firstRow += height;
    }
    return bands;
}

struct Stitched
{
    bool ok = false;
    std::vector<std::byte> bytes;
};

Stitched Stitch(const std::vector<std::vector<std::byte>>& bands, std::uint32_t width, std::uint32_t height)
{
    std::ostringstream out(std::ios::binary);
    Stitched result;
    result.ok = WritePngRows(out, bands, width, height);
    const std::string text = std::move(out).str();
    result.bytes.resize(text.size());
    std::memcpy(result.bytes.data(), text.data(), text.size());
    return result;
}

// Decodes with libpng, checking every CRC and the zlib checksum.
bool DecodePicture(const std::vector<std::byte>& bytes, int colourType, std::uint32_t& width, std::uint32_t& height,
                   std::vector<std::uint8_t>& pixels)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0)
    {
        return false;
    }
    image.format = colourType == PNG_COLOR_TYPE_RGB_ALPHA ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    width = image.width;
    height = image.height;
    pixels.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
}

std::vector<std::string> ChunkTypes(const std::vector<std::byte>& png)
{
    std::vector<std::string> types;
    for (std::size_t at = 8; at + 12 <= png.size();)
    {
        const std::size_t length = (std::to_integer<std::size_t>(png[at]) << 24) |
                                   (std::to_integer<std::size_t>(png[at + 1]) << 16) |
                                   (std::to_integer<std::size_t>(png[at + 2]) << 8) |
                                   std::to_integer<std::size_t>(png[at + 3]);
        types.emplace_back(reinterpret_cast<const char*>(png.data() + at + 4), 4);
        at += 12 + length;
    }
    return types;
}

void ExpectPicturePixels(const Stitched& stitched, int colourType, std::uint32_t width, std::uint32_t height)
{
    ASSERT_TRUE(stitched.ok);
    std::uint32_t decodedWidth = 0;
    std::uint32_t decodedHeight = 0;
    std::vector<std::uint8_t> pixels;
    ASSERT_TRUE(DecodePicture(stitched.bytes, colourType, decodedWidth, decodedHeight, pixels));
    ASSERT_EQ(decodedWidth, width);
    ASSERT_EQ(decodedHeight, height);
    const std::size_t rowBytes = std::size_t{width} * Channels(colourType);
    for (std::uint32_t y = 0; y < height; ++y)
    {
        const std::vector<std::uint8_t> expected = PictureRow(y, width, Channels(colourType));
        ASSERT_EQ(std::memcmp(pixels.data() + y * rowBytes, expected.data(), rowBytes), 0) << "row " << y;
    }
}

TEST(PngBandStitcher, EveryRepairableFirstRowFilterStitchesToThePixelsOfTheBands)
{
    const struct
    {
        int filter;
        const char* name;
    } filters[] = {{PNG_FILTER_NONE, "None"}, {PNG_FILTER_SUB, "Sub"}, {PNG_FILTER_UP, "Up"},
                   {PNG_FILTER_PAETH, "Paeth"}};
    for (int colourType : {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA})
    {
        for (const auto& filter : filters)
        {
            SCOPED_TRACE(std::string(filter.name) + (colourType == PNG_COLOR_TYPE_RGB ? " RGB" : " RGBA"));
            BandSpec spec;
            spec.colourType = colourType;
            spec.filter = filter.filter;
            ExpectPicturePixels(Stitch(EncodeBands({4, 4, 3}, spec), spec.width, 11), colourType, spec.width, 11);
        }
    }
}

TEST(PngBandStitcher, AnAverageFirstRowFailsTheStitch)
{
    BandSpec spec;
    spec.filter = PNG_FILTER_AVG;
    EXPECT_FALSE(Stitch(EncodeBands({4, 4}, spec), spec.width, 8).ok);
    // The first band alone passes through the same repair.
    EXPECT_FALSE(Stitch(EncodeBands({4}, spec), spec.width, 4).ok);
}

std::vector<std::string> ColourChunks(const std::vector<std::byte>& png)
{
    std::vector<std::string> kept;
    for (const std::string& type : ChunkTypes(png))
    {
        if (type == "cICP" || type == "gAMA" || type == "sRGB" || type == "iCCP" || type == "pHYs")
        {
            kept.push_back(type);
        }
    }
    return kept;
}

TEST(PngBandStitcher, OnlyTheFirstBandsColourChunksAreCopied)
{
    BandSpec spec;
    spec.text = true;
    spec.srgb = true;
    spec.physical = true;
    BandSpec second = spec;
    second.firstRow = spec.height;
    second.srgb = false;
    const std::vector<std::vector<std::byte>> bands = {EncodeBand(spec), EncodeBand(second)};
    ASSERT_EQ(ColourChunks(bands[0]), (std::vector<std::string>{"sRGB", "pHYs"}));
    ASSERT_EQ(ColourChunks(bands[1]), (std::vector<std::string>{"pHYs"}));

    const Stitched stitched = Stitch(bands, spec.width, spec.height * 2);
    ExpectPicturePixels(stitched, spec.colourType, spec.width, spec.height * 2);
    const std::vector<std::string> types = ChunkTypes(stitched.bytes);
    ASSERT_GE(types.size(), 4u);
    EXPECT_EQ(types.front(), "IHDR");
    EXPECT_EQ(types.back(), "IEND");
    EXPECT_EQ(ColourChunks(stitched.bytes), ColourChunks(bands[0])) << "the first band's, in its order, once";
    EXPECT_EQ(std::find(types.begin(), types.end(), "tEXt"), types.end());
}

TEST(PngBandStitcher, BandsThatDoNotFormThePictureFail)
{
    BandSpec spec;
    BandSpec rgb = spec;
    rgb.colourType = PNG_COLOR_TYPE_RGB;
    rgb.firstRow = 4;
    BandSpec narrow = spec;
    narrow.width = spec.width - 1;

    const struct
    {
        const char* name;
        std::vector<std::vector<std::byte>> bands;
        std::uint32_t width;
        std::uint32_t height;
    } cases[] = {
        {"mixed colour types", {EncodeBands({4}, spec)[0], EncodeBands({4}, rgb)[0]}, spec.width, 8},
        {"a band taller than 2048 rows", EncodeBands({2049}, spec), spec.width, 2049},
        {"a band of another width", EncodeBands({4}, narrow), spec.width, 4},
        {"fewer rows than the picture", EncodeBands({4, 4}, spec), spec.width, 9},
        {"more rows than the picture", EncodeBands({4, 4}, spec), spec.width, 7},
        {"no band", {}, spec.width, 4},
    };
    for (const auto& entry : cases)
    {
        EXPECT_FALSE(Stitch(entry.bands, entry.width, entry.height).ok) << entry.name;
    }
    // The table's bands are sound in themselves.
    EXPECT_TRUE(Stitch(EncodeBands({2048, 1}, spec), spec.width, 2049).ok);
}

TEST(PngBandStitcher, AnyDamagedChunkOfAnyBandFailsTheStitch)
{
    BandSpec spec;
    spec.text = true;
    const std::vector<std::vector<std::byte>> bands = EncodeBands({4, 4}, spec);
    ASSERT_TRUE(Stitch(bands, spec.width, 8).ok);
    for (std::size_t band = 0; band < bands.size(); ++band)
    {
        const std::vector<std::string> types = ChunkTypes(bands[band]);
        std::size_t at = 8;
        for (const std::string& type : types)
        {
            const std::size_t length = (std::to_integer<std::size_t>(bands[band][at]) << 24) |
                                       (std::to_integer<std::size_t>(bands[band][at + 1]) << 16) |
                                       (std::to_integer<std::size_t>(bands[band][at + 2]) << 8) |
                                       std::to_integer<std::size_t>(bands[band][at + 3]);
            std::vector<std::vector<std::byte>> damaged = bands;
            damaged[band][at + 8 + length] ^= std::byte{0x01}; // the CRC's first byte
            EXPECT_FALSE(Stitch(damaged, spec.width, 8).ok) << "band " << band << " " << type;
            at += 12 + length;
        }
    }
    std::vector<std::vector<std::byte>> truncated = bands;
    truncated[1].resize(truncated[1].size() - 12); // no IEND
    EXPECT_FALSE(Stitch(truncated, spec.width, 8).ok);
}

TEST(PngBandStitcher, IdatChunksHoldAtMostOneOutputBuffer)
{
    // Noise compresses poorly: the rows outgrow one 65,536-byte buffer several times.
    BandSpec spec;
    spec.width = 512;
    std::vector<std::vector<std::byte>> bands = EncodeBands({256, 256}, spec);
    const Stitched stitched = Stitch(bands, spec.width, 512);
    ExpectPicturePixels(stitched, spec.colourType, spec.width, 512);
    std::size_t idats = 0;
    for (std::size_t at = 8; at + 12 <= stitched.bytes.size();)
    {
        const std::size_t length = (std::to_integer<std::size_t>(stitched.bytes[at]) << 24) |
                                   (std::to_integer<std::size_t>(stitched.bytes[at + 1]) << 16) |
                                   (std::to_integer<std::size_t>(stitched.bytes[at + 2]) << 8) |
                                   std::to_integer<std::size_t>(stitched.bytes[at + 3]);
        if (std::memcmp(stitched.bytes.data() + at + 4, "IDAT", 4) == 0)
        {
            ++idats;
            EXPECT_GE(length, 1u);
            EXPECT_LE(length, 65536u);
        }
        at += 12 + length;
    }
    EXPECT_GT(idats, 1u);
}

} // namespace
