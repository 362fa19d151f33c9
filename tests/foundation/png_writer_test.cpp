/*
 * Checks the conversion of BGRA pixels to PNG, in memory and in files, by reading the output back
 * in two ways. One walks the raw chunks and recomputes their CRCs, the other decodes the image
 * with libpng and compares it with an RGBA reference built from the source pixels. Sources are
 * mostly seeded noise with padded rows, so swapped channels or a wrong stride show up as a
 * mismatch. The file tests each work in their own folder and list its contents afterwards, which
 * reveals temporary files left behind. The whole-image writer replaces an existing file, while the
 * row writer refuses to.
 */
#include "foundation/image/PngWriter.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using Orvex::Native::Core::Image::EncodeBgra8;
using Orvex::Native::Core::Image::PngInputAlpha;
using Orvex::Native::Core::Image::PngWriteResult;
using Orvex::Native::Core::Image::WriteBgra8Atomically;
using Orvex::Native::Core::Image::WriteBgra8RowsAtomically;

// The code expected when an input check fails, negative so that it cannot be mistaken for an errno
// value. The row writer also returns it when its file cannot be opened, where the whole-image
// writer returns the errno.
constexpr std::int32_t kCheckFailed = -10000;

// ---- Reading PNG files back -------------------------------------------------------

struct DecodedImage
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitDepth = 0;
    int colourType = 0;
    // RGBA, rows top to bottom, no padding.
    std::vector<std::uint8_t> rgba;
};

// A read position over bytes owned by the caller, which must outlive the decoding. The offset
// never exceeds the size, so their difference cannot wrap below zero.
struct MemoryReader
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t offset;
};

// Read callback for libpng, which expects exactly the requested number of bytes or an error.
// png_error does not return: it jumps back to the setjmp in Decode.
void ReadFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // Compares with the bytes that remain instead of adding length to offset, a sum that could
    // overflow for a huge length.
    if (reader->size - reader->offset < length)
    {
        png_error(png, "read past the end");
    }
    std::memcpy(out, reader->data + reader->offset, length);
    reader->offset += length;
}

// Decodes with libpng, which verifies every chunk CRC and the zlib stream.
bool Decode(const std::vector<std::uint8_t>& file, DecodedImage& image)
{
    // With null handlers libpng uses its default error handling, which ends in a jump to the
    // buffer set below.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    MemoryReader reader{file.data(), file.size(), 0};
    std::vector<png_bytep> rows;
    // The first pass returns 0 and goes on. An error in a later libpng call lands here again with
    // a nonzero value, and both structs are freed before the failure is reported.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, ReadFromMemory);
    png_read_info(png, info);
    image.width = png_get_image_width(png, info);
    image.height = png_get_image_height(png, info);
    image.bitDepth = png_get_bit_depth(png, info);
    image.colourType = png_get_color_type(png, info);
    // Four bytes per pixel match the 8-bit RGBA files under test. No libpng transform is set up,
    // so rows arrive in the format stored in the file.
    image.rgba.assign(static_cast<std::size_t>(image.width) * image.height * 4, 0);
    rows.resize(image.height);
    for (std::uint32_t y = 0; y < image.height; ++y)
    {
        // libpng writes each row through its pointer, so the buffer must not be resized after this
        // loop.
        rows[y] = image.rgba.data() + static_cast<std::size_t>(y) * image.width * 4;
    }
    png_read_image(png, rows.data());
    // Reads on to the end of the file, so that damage after the pixel data also makes the decoding
    // fail.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

struct Chunk
{
    std::string type;
    std::vector<std::uint8_t> data;
};

// Each byte is widened to 32 unsigned bits before the shift; a plain int would overflow for a top
// byte of 128 or more. The bytes 0, 0, 1, 0 give 256.
std::uint32_t BigEndian32(const std::uint8_t* bytes)
{
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

// The chunks after the signature, each checked against its CRC.
std::vector<Chunk> Chunks(const std::vector<std::uint8_t>& file)
{
    // The eight fixed bytes that open every PNG file.
    static constexpr std::uint8_t kSignature[] = {137, 80, 78, 71, 13, 10, 26, 10};
    std::vector<Chunk> chunks;
    EXPECT_GE(file.size(), sizeof kSignature);
    EXPECT_EQ(0, std::memcmp(file.data(), kSignature, sizeof kSignature));
    std::size_t offset = sizeof kSignature;
    // A chunk takes 12 bytes besides its data: 4 for the length, 4 for the type and 4 for the CRC.
    // Fewer remaining bytes cannot hold another chunk.
    while (offset + 12 <= file.size())
    {
        const std::uint32_t length = BigEndian32(file.data() + offset);
        // Checked before the data is copied, since a damaged length would otherwise lead to reads
        // beyond the buffer.
        if (offset + 12 + length > file.size())
        {
            ADD_FAILURE() << "chunk runs past the end";
            break;
        }
        Chunk chunk;
        chunk.type.assign(reinterpret_cast<const char*>(file.data() + offset + 4), 4);
        chunk.data.assign(file.data() + offset + 8, file.data() + offset + 8 + length);
        const std::uint32_t crc = BigEndian32(file.data() + offset + 8 + length);
        // The CRC covers the type and the data but not the length field, so it starts 4 bytes into
        // the chunk and spans length + 4 bytes.
        EXPECT_EQ(crc32(0, file.data() + offset + 4, length + 4), crc) << chunk.type;
        chunks.push_back(std::move(chunk));
        offset += 12 + length;
    }
    // Fails on stray bytes after the last chunk, and also when the loop stopped early.
    EXPECT_EQ(file.size(), offset);
    return chunks;
}

// Reduces a run of IDAT chunks to one entry, because the number of pieces depends on how the data
// compresses. IHDR, IDAT, IDAT, IEND becomes IHDR, IDAT, IEND. Other repeated types are kept, so a
// doubled IEND still shows.
std::vector<std::string> ChunkTypes(const std::vector<Chunk>& chunks)
{
    std::vector<std::string> types;
    for (const Chunk& chunk : chunks)
    {
        if (types.empty() || types.back() != chunk.type || chunk.type != "IDAT")
        {
            types.push_back(chunk.type);
        }
    }
    return types;
}

std::vector<std::uint8_t> ToBytes(const std::vector<std::byte>& bytes)
{
    const auto* first = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return std::vector<std::uint8_t>(first, first + bytes.size());
}

// A file that cannot be opened gives an empty vector, which then fails in Decode or Chunks rather
// than here.
std::vector<std::uint8_t> ReadFileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---- Test images ------------------------------------------------------------------

struct BgraImage
{
    unsigned width;
    unsigned height;
    // Bytes from the start of one row to the start of the next, padding included.
    unsigned stride;
    std::vector<std::byte> pixels;

    // Returns the pixels of one row without its padding. The span points into the image, so it
    // must not outlive it.
    std::span<const std::byte> Row(unsigned y) const
    {
        return std::span<const std::byte>(pixels).subspan(static_cast<std::size_t>(stride) * y, width * 4u);
    }
};

// Noise, including in the padding after each row, which must never show up.
BgraImage NoiseImage(unsigned width, unsigned height, unsigned padding, unsigned seed)
{
    // Padding is given in bytes, so a stride need not be a multiple of four: width 7 with padding
    // 13 gives 41.
    BgraImage image{width, height, width * 4 + padding, {}};
    // The standard fixes the output of this generator for a given seed, so a failing image can be
    // reproduced.
    std::mt19937 random(seed);
    image.pixels.resize(static_cast<std::size_t>(image.stride) * height);
    for (std::byte& value : image.pixels)
    {
        value = static_cast<std::byte>(random() & 0xFFu);
    }
    return image;
}

// The straight RGBA form of BGRA pixels.
std::vector<std::uint8_t> ExpectedRgba(const BgraImage& image)
{
    std::vector<std::uint8_t> rgba;
    for (unsigned y = 0; y < image.height; ++y)
    {
        const auto row = image.Row(y);
        for (unsigned x = 0; x < image.width; ++x)
        {
            // Red sits at byte 2 and blue at byte 0, so the two change places while green and
            // alpha stay. The pixel 10, 20, 30, 40 becomes 30, 20, 10, 40.
            rgba.push_back(std::to_integer<std::uint8_t>(row[x * 4 + 2]));
            rgba.push_back(std::to_integer<std::uint8_t>(row[x * 4 + 1]));
            rgba.push_back(std::to_integer<std::uint8_t>(row[x * 4 + 0]));
            rgba.push_back(std::to_integer<std::uint8_t>(row[x * 4 + 3]));
        }
    }
    return rgba;
}

void ExpectFailure(const PngWriteResult& result, std::int32_t code, const std::wstring& message)
{
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(code, result.code);
    EXPECT_EQ(message, result.message);
}

// A fresh folder per test, removed afterwards.
class PngWriterFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time apart, and the test name
        // separates the tests within one process.
        folder_ = fs::temp_directory_path() / ("orvex-png-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a folder left by an earlier run may still exist and would
        // spoil the listings.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }

    void TearDown() override
    {
        std::error_code ignored;
        // The overload with an error code does not throw, so a failed cleanup does not fail the
        // test.
        fs::remove_all(folder_, ignored);
    }

    // Lists the direct entries of the folder, temporary files included, without going into
    // subfolders.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder_))
        {
            names.push_back(entry.path().filename().string());
        }
        // A directory iterator gives no fixed order, so the names are sorted to be comparable with
        // a literal list.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder_;
};

// ---- EncodeBgra8 ------------------------------------------------------------------

TEST(PngWriterEncode, OnePixelHasTheFourChunksAndItsColour)
{
    // Four different values in the order blue, green, red, alpha, so that any mix-up of channels
    // is visible.
    const std::vector<std::byte> pixel{std::byte{10}, std::byte{20}, std::byte{30}, std::byte{40}};
    std::vector<std::byte> png;
    const PngWriteResult result = EncodeBgra8(pixel, 1, 1, 4, png, PngInputAlpha::Straight);
    ASSERT_TRUE(result.succeeded);
    EXPECT_EQ(0, result.code);
    EXPECT_TRUE(result.message.empty());

    const std::vector<std::uint8_t> file = ToBytes(png);
    const std::vector<Chunk> chunks = Chunks(file);
    // A fatal check, since the chunks are indexed below.
    ASSERT_EQ((std::vector<std::string>{"IHDR", "IDAT", "IEND"}), ChunkTypes(chunks));
    // ChunkTypes merges IDAT runs, so the raw count is what proves there is a single IDAT.
    EXPECT_EQ(3u, chunks.size());
    // Width 1 and height 1 as big-endian 32-bit numbers, then bit depth 8, colour type 6 (RGB with
    // alpha), and 0 for compression, filter and interlace method.
    EXPECT_EQ((std::vector<std::uint8_t>{0, 0, 0, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0}), chunks[0].data);
    EXPECT_TRUE(chunks[2].data.empty());

    DecodedImage image;
    ASSERT_TRUE(Decode(file, image));
    EXPECT_EQ(1u, image.width);
    EXPECT_EQ(1u, image.height);
    EXPECT_EQ(8, image.bitDepth);
    EXPECT_EQ(PNG_COLOR_TYPE_RGB_ALPHA, image.colourType);
    EXPECT_EQ((std::vector<std::uint8_t>{30, 20, 10, 40}), image.rgba);
}

TEST(PngWriterEncode, RowsWithPaddingDecodeToTheSamePixels)
{
    // The cases cover packed rows, strides that are not a multiple of four (41 and 7 bytes), a
    // single column and a wide, flat image.
    for (const auto& [width, height, padding] :
         std::vector<std::tuple<unsigned, unsigned, unsigned>>{{7, 5, 0}, {7, 5, 13}, {1, 64, 3}, {300, 2, 4}})
    {
        SCOPED_TRACE(testing::Message() << width << "x" << height << " padding " << padding);
        const BgraImage source = NoiseImage(width, height, padding, width * 31 + height);
        std::vector<std::byte> png;
        ASSERT_TRUE(EncodeBgra8(source.pixels, width, height, source.stride, png, PngInputAlpha::Straight).succeeded);
        DecodedImage image;
        ASSERT_TRUE(Decode(ToBytes(png), image));
        EXPECT_EQ(width, image.width);
        EXPECT_EQ(height, image.height);
        EXPECT_EQ(ExpectedRgba(source), image.rgba);
    }
}

TEST(PngWriterEncode, PremultipliedAlphaIsDividedOut)
{
    struct Case
    {
        // The input is listed in memory order, blue first, but the expected colour in the decoded
        // order, red first.
        std::uint8_t b, g, r, a;
        std::uint8_t expectedR, expectedG, expectedB;
    };
    // Each colour becomes (colour x 255 + alpha / 2) / alpha in whole numbers, limited to 255. In
    // the third case blue gives (10 x 255 + 50) / 100 = 26, green gives 51, and red would give 510
    // and is cut to 255.
    const std::vector<Case> cases{
        {64, 64, 64, 128, 128, 128, 128}, // half coverage doubles the colour
        {9, 99, 200, 0, 0, 0, 0},         // no coverage clears the colour
        {10, 20, 200, 100, 255, 51, 26},  // a colour above alpha is clamped to 255
        {1, 2, 3, 255, 3, 2, 1},          // full coverage only reorders
        {0, 1, 1, 1, 255, 255, 0},        // the smallest alpha
        {127, 0, 254, 254, 255, 0, 128},  // rounding: (127 x 255 + 127) / 254
    };
    std::vector<std::byte> pixels;
    for (const Case& entry : cases)
    {
        for (const std::uint8_t value : {entry.b, entry.g, entry.r, entry.a})
        {
            pixels.push_back(std::byte{value});
        }
    }
    // The cases form one image of a single row, one pixel each, so pixel n of the output belongs
    // to case n.
    const auto width = static_cast<unsigned>(cases.size());
    std::vector<std::byte> png;
    ASSERT_TRUE(EncodeBgra8(pixels, width, 1, width * 4, png, PngInputAlpha::Premultiplied).succeeded);
    DecodedImage image;
    ASSERT_TRUE(Decode(ToBytes(png), image));
    ASSERT_EQ(cases.size() * 4, image.rgba.size());
    for (std::size_t index = 0; index < cases.size(); ++index)
    {
        SCOPED_TRACE(index);
        const Case& entry = cases[index];
        EXPECT_EQ(entry.expectedR, image.rgba[index * 4 + 0]);
        EXPECT_EQ(entry.expectedG, image.rgba[index * 4 + 1]);
        EXPECT_EQ(entry.expectedB, image.rgba[index * 4 + 2]);
        // Alpha itself must come through unchanged, even where the colour was cleared or clamped.
        EXPECT_EQ(entry.a, image.rgba[index * 4 + 3]);
    }
}

TEST(PngWriterEncode, RefusesBadDimensionsAndShortBuffers)
{
    struct Case
    {
        const char* name;
        unsigned width, height, stride;
        std::size_t bytes;
        std::wstring message;
    };
    const std::wstring invalid = L"Image dimensions are invalid.";
    const std::wstring incomplete = L"Image data is incomplete or too large.";
    // Every case breaks one rule. For the full-stride case, 2 rows of 16 bytes need 32, so 31 are
    // refused although the last pixel ends at byte 28. In the last case 0x40000 x 16384 is exactly
    // 2^32, which also wraps to 0 in 32 bits.
    const std::vector<Case> cases{
        {"zero width", 0, 1, 4, 16, invalid},
        {"zero height", 1, 0, 4, 16, invalid},
        {"width 16385", 16385, 1, 16385 * 4, 16385 * 4, invalid},
        {"height 16385", 1, 16385, 4, 16385 * 4, invalid},
        {"stride one byte short of a row", 4, 2, 15, 64, invalid},
        {"last row counted with its full stride", 3, 2, 16, 31, incomplete},
        {"empty buffer", 1, 1, 4, 0, incomplete},
        // 2^30 x 4 wraps to 0 in 32-bit arithmetic; the buffer must not be trusted.
        {"stride times height beyond 32 bits", 2, 4, 0x40000000u, 64, incomplete},
        {"stride times height just beyond 32 bits", 1, 16384, 0x40000u, 4096, incomplete},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        const std::vector<std::byte> pixels(entry.bytes, std::byte{7});
        // Starts with old content, so the check for an empty vector below proves that a refused
        // call clears its output.
        std::vector<std::byte> png(5, std::byte{1});
        ExpectFailure(EncodeBgra8(pixels, entry.width, entry.height, entry.stride, png, PngInputAlpha::Straight),
                      kCheckFailed, entry.message);
        EXPECT_TRUE(png.empty());
    }
}

TEST(PngWriterEncode, LargestSideIsAccepted)
{
    // 16384 is the largest side, one below the refused 16385. Equal bytes everywhere make the
    // channel swap invisible, so the decoded image can be compared with a plain fill.
    const std::vector<std::byte> pixels(16384u * 4u, std::byte{0x80});
    std::vector<std::byte> png;
    ASSERT_TRUE(EncodeBgra8(pixels, 16384, 1, 16384 * 4, png, PngInputAlpha::Straight).succeeded);
    DecodedImage image;
    ASSERT_TRUE(Decode(ToBytes(png), image));
    EXPECT_EQ(16384u, image.width);
    EXPECT_EQ(std::vector<std::uint8_t>(16384u * 4u, 0x80), image.rgba);
}

// ---- WriteBgra8Atomically ---------------------------------------------------------

TEST_F(PngWriterFiles, WholeImageWriterCreatesAndReplacesFiles)
{
    const fs::path target = folder_ / "frame.png";
    // The first pass creates the file and the second replaces it. The seeds give different noise,
    // so a file left from the first pass would not match.
    for (unsigned seed : {1u, 2u})
    {
        const BgraImage source = NoiseImage(9, 4, 8, seed);
        // No alpha mode is passed here, and the comparison below expects the colours to be stored
        // as they are, without division by alpha.
        const PngWriteResult result = WriteBgra8Atomically(target, source.pixels, 9, 4, source.stride);
        ASSERT_TRUE(result.succeeded) << result.code;
        DecodedImage image;
        ASSERT_TRUE(Decode(ReadFileBytes(target), image));
        EXPECT_EQ(ExpectedRgba(source), image.rgba);
        EXPECT_EQ(std::vector<std::string>{"frame.png"}, Names());
    }
}

TEST_F(PngWriterFiles, WholeImageWriterFailures)
{
    // Two packed rows of 8 bytes, 16 in all. Asking for a height of 3 below needs 24 and is
    // therefore refused.
    const BgraImage source = NoiseImage(2, 2, 0, 3);
    ExpectFailure(WriteBgra8Atomically({}, source.pixels, 2, 2, 8), kCheckFailed, L"Output path is empty.");
    ExpectFailure(WriteBgra8Atomically(folder_ / "bad.png", source.pixels, 2, 3, 8), kCheckFailed,
                  L"Image data is incomplete or too large.");
    ExpectFailure(WriteBgra8Atomically(folder_ / "missing" / "frame.png", source.pixels, 2, 2, 8), ENOENT,
                  L"PNG output file could not be opened.");
    // The destination is a folder: the rename over it fails and the temporary file goes.
    fs::create_directories(folder_ / "taken.png" / "inside");
    const PngWriteResult replaced = WriteBgra8Atomically(folder_ / "taken.png", source.pixels, 2, 2, 8);
    EXPECT_FALSE(replaced.succeeded);
    EXPECT_EQ(L"PNG output file could not be finalized.", replaced.message);
    // Only the sign is checked: the code comes from the system and not from an input check, but
    // its exact value is left open.
    EXPECT_GT(replaced.code, 0);
    // The listing also shows that the refused bad.png was never created.
    EXPECT_EQ(std::vector<std::string>{"taken.png"}, Names());
}

// ---- WriteBgra8RowsAtomically -----------------------------------------------------

TEST_F(PngWriterFiles, RowWriterStreamsRowsInOrder)
{
    const fs::path target = folder_ / "stitched.png";
    // Noise barely compresses, so the deflater hands out many pieces.
    const BgraImage source = NoiseImage(700, 90, 12, 4);
    // Records each request, so the comparison below catches skipped, repeated and reordered rows
    // alike.
    std::vector<unsigned> asked;
    const PngWriteResult result = WriteBgra8RowsAtomically(target, source.width, source.height,
                                                           [&](unsigned row)
                                                           {
                                                               asked.push_back(row);
                                                               return source.Row(row);
                                                           });
    ASSERT_TRUE(result.succeeded) << result.code;
    EXPECT_EQ(0, result.code);
    std::vector<unsigned> expectedRows(source.height);
    for (unsigned row = 0; row < source.height; ++row)
    {
        expectedRows[row] = row;
    }
    EXPECT_EQ(expectedRows, asked);

    const std::vector<std::uint8_t> file = ReadFileBytes(target);
    const std::vector<Chunk> chunks = Chunks(file);
    // Unlike the in-memory encoder, the row writer puts an sRGB chunk before the image data.
    EXPECT_EQ((std::vector<std::string>{"IHDR", "sRGB", "IDAT", "IEND"}), ChunkTypes(chunks));
    // IHDR, sRGB, at least two IDAT chunks and IEND make five.
    ASSERT_GE(chunks.size(), 5u);
    // The single byte is the rendering intent, where 0 stands for perceptual.
    EXPECT_EQ(std::vector<std::uint8_t>{0}, chunks[1].data);
    std::size_t idatChunks = 0;
    for (const Chunk& chunk : chunks)
    {
        if (chunk.type == "IDAT")
        {
            ++idatChunks;
            // No piece may exceed 64 KiB. The source holds 700 x 90 x 4 = 252000 bytes of noise,
            // so several pieces are needed.
            EXPECT_LE(chunk.data.size(), 65536u);
            EXPECT_FALSE(chunk.data.empty());
        }
    }
    EXPECT_GT(idatChunks, 1u);

    DecodedImage image;
    ASSERT_TRUE(Decode(file, image));
    EXPECT_EQ(ExpectedRgba(source), image.rgba);
    EXPECT_EQ(std::vector<std::string>{"stitched.png"}, Names());
}

TEST_F(PngWriterFiles, RowWriterRefusesBadDimensions)
{
    // As wide as the widest row allowed, so a refusal below cannot come from a row that is too
    // short.
    const std::vector<std::byte> row(8192u * 4u);
    const auto rows = [&](unsigned) { return std::span<const std::byte>(row); };
    const fs::path target = folder_ / "out.png";
    // The first four pairs break a limit on one side: 0, more than 8192 wide or more than 32768
    // high. The last two keep within both sides but exceed 8192 x 8192 = 67108864 pixels; 4096 x
    // 16385 is one row too many.
    for (const auto& [width, height] :
         std::vector<std::pair<unsigned, unsigned>>{{0, 1}, {1, 0}, {8193, 1}, {1, 32769}, {8192, 8193}, {4096, 16385}})
    {
        SCOPED_TRACE(testing::Message() << width << "x" << height);
        ExpectFailure(WriteBgra8RowsAtomically(target, width, height, rows), kCheckFailed,
                      L"Image dimensions are invalid.");
    }
    // An empty path and a missing row source are reported with the message for bad dimensions,
    // while the whole-image writer has a message of its own for the path.
    ExpectFailure(WriteBgra8RowsAtomically({}, 1, 1, rows), kCheckFailed, L"Image dimensions are invalid.");
    ExpectFailure(WriteBgra8RowsAtomically(target, 1, 1, {}), kCheckFailed, L"Image dimensions are invalid.");

    // The largest sizes pass the checks and reach the rows (the first one is short here).
    for (const auto& [width, height] : std::vector<std::pair<unsigned, unsigned>>{{8192, 8192}, {2048, 32768}})
    {
        SCOPED_TRACE(testing::Message() << width << "x" << height);
        // Four bytes are one pixel, so writing stops at the first row and the largest images are
        // never really encoded.
        ExpectFailure(WriteBgra8RowsAtomically(target, width, height,
                                               [&](unsigned) { return std::span<const std::byte>(row).first(4); }),
                      kCheckFailed, L"Image data is incomplete.");
    }
    EXPECT_TRUE(Names().empty());
}

TEST_F(PngWriterFiles, RowWriterLeavesNothingBehindOnFailure)
{
    // Packed rows of 5 x 4 = 20 bytes. The 19 bytes handed over for row 3 below are one short,
    // after three good rows have already been taken.
    const BgraImage source = NoiseImage(5, 6, 0, 5);
    const fs::path target = folder_ / "out.png";

    // A short middle row.
    ExpectFailure(WriteBgra8RowsAtomically(target, 5, 6,
                                           [&](unsigned row)
                                           { return row == 3 ? source.Row(row).first(19) : source.Row(row); }),
                  kCheckFailed, L"Image data is incomplete.");
    EXPECT_TRUE(Names().empty());

    // A row source that throws.
    EXPECT_THROW(WriteBgra8RowsAtomically(target, 5, 6,
                                          [&](unsigned row) -> std::span<const std::byte>
                                          {
                                              // Throws after two rows were delivered. The
                                              // exception must pass through the writer to the
                                              // caller unchanged, with the partial output removed
                                              // on the way.
                                              if (row == 2)
                                              {
                                                  throw std::runtime_error("no row");
                                              }
                                              return source.Row(row);
                                          }),
                 std::runtime_error);
    EXPECT_TRUE(Names().empty());

    // An unwritable place.
    ExpectFailure(
        WriteBgra8RowsAtomically(folder_ / "missing" / "out.png", 5, 6, [&](unsigned row) { return source.Row(row); }),
        kCheckFailed, L"PNG output file could not be opened.");
    EXPECT_TRUE(Names().empty());
}

TEST_F(PngWriterFiles, RowWriterNeverReplacesAnExistingFile)
{
    const fs::path target = folder_ / "existing.png";
    {
        // The inner scope closes the stream, so the text is on disk before the writer runs.
        std::ofstream out(target, std::ios::binary);
        out << "keep me";
    }
    const BgraImage source = NoiseImage(3, 3, 0, 6);
    const PngWriteResult result = WriteBgra8RowsAtomically(target, 3, 3, [&](unsigned row) { return source.Row(row); });
    // The clash is reported with the system's EEXIST and an empty message.
    ExpectFailure(result, EEXIST, L"");
    // The old content must survive, and the listing must show that the refused output left no
    // temporary file.
    const std::vector<std::uint8_t> kept = ReadFileBytes(target);
    EXPECT_EQ("keep me", std::string(kept.begin(), kept.end()));
    EXPECT_EQ(std::vector<std::string>{"existing.png"}, Names());
}

} // namespace
