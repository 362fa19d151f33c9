/*
 * Checks that WritePngRows joins PNG bands, each a complete PNG holding some rows of one picture,
 * into a single PNG with the same pixels, and that it refuses bands that cannot be joined. A
 * BandSpec goes through EncodeBand to become a band, Stitch runs the code under test, and
 * ExpectPicturePixels decodes the result and compares it with rows computed afresh by the same
 * picture function. The delicate place is each band's first row: it was filtered as if zeros lay
 * above it, yet it lands under the previous band. Tests that need streams libpng would not write
 * take a band apart with IdatData and Unpack, change its rows or bytes, and rebuild it with Pack
 * or FixedCodeRows and MakePng, so that the chunk CRCs stay right. Many tests first assert that
 * the fixture has the property they are about, since a stitch could otherwise succeed without
 * exercising it.
 */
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

// Samples per pixel, which is also bytes per pixel because EncodeBand writes 8-bit samples.
// Anything but RGB with alpha counts as three, so a grey or palette type would need its own case
// here.
int Channels(int colourType)
{
    return colourType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 3;
}

// A pure function of row and byte index, so the expected pixels can be computed again instead of
// being kept. The index is hashed as i + 1 because row 0, byte 0 would otherwise hash to zero.
std::uint8_t Noise(std::uint32_t y, std::size_t i)
{
    std::uint32_t h = static_cast<std::uint32_t>(y * 0x9E3779B1u ^ (i + 1) * 0x85EBCA77u);
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return static_cast<std::uint8_t>(h >> 8);
}

// The pixel bytes of the whole picture's row `y`: spans of hashed noise, which no
// filter predicts, so a wrongly repaired row shows in every span, between smooth spans,
// which any compressor shrinks, so bands hold coded blocks and not only stored ones.
std::vector<std::uint8_t> PictureRow(std::uint32_t y, std::uint32_t width, int channels)
{
    std::vector<std::uint8_t> row(std::size_t{width} * channels);
    for (std::size_t i = 0; i < row.size(); ++i)
    {
        // The spans are 64 bytes long: bytes 0 to 63 are noise, 64 to 127 smooth, and so on. A
        // smooth byte rises by one every 16 bytes and by three every row, modulo 256: byte 64 of
        // row 2 is 64 / 16 + 2 * 3 = 10.
        row[i] = (i / 64) % 2 == 0 ? Noise(y, i) : static_cast<std::uint8_t>(i / 16 + y * 3);
    }
    return row;
}

// Eight-row periods whose last row, filtered Up, repeats the first row as a band that
// starts with the period stores it (its pixels over the zeros above the band).
std::vector<std::uint8_t> EchoingRow(std::uint32_t y, std::uint32_t width, int channels)
{
    // The echo works only when a band starts at a multiple of eight rows, because only then is the
    // period's first row filtered over zeros and stored as its plain pixels.
    const std::uint32_t period = y / 8;
    switch (y % 8)
    {
    // The offset of 100000 takes the first row's noise from row numbers far beyond those the test
    // encodes, so it resembles no other row of the picture.
    case 0:
        return PictureRow(period * 8 + 100000, width, channels);
    case 7:
    {
        // Row y - 1 falls in the default case below, so this is exactly the row above. Up
        // subtracts it again and leaves `first`, modulo 256: row 7 is row 6 plus
        // PictureRow(100000), and its filtered bytes are PictureRow(100000).
        std::vector<std::uint8_t> row = PictureRow(y - 1, width, channels);
        const std::vector<std::uint8_t> first = PictureRow(period * 8 + 100000, width, channels);
        for (std::size_t i = 0; i < row.size(); ++i)
        {
            row[i] = static_cast<std::uint8_t>(row[i] + first[i]);
        }
        return row;
    }
    default:
        return PictureRow(y, width, channels);
    }
}

// A smooth picture, which any compressor shrinks.
std::vector<std::uint8_t> GradientRow(std::uint32_t y, std::uint32_t width, int channels)
{
    std::vector<std::uint8_t> row(std::size_t{width} * channels);
    for (std::size_t i = 0; i < row.size(); ++i)
    {
        // Neighbouring bytes and rows differ by at most one step, wrapping at 256: byte 32 of row
        // 5 is 2 + 5 = 7.
        row[i] = static_cast<std::uint8_t>(i / 16 + y);
    }
    return row;
}

using PictureRowFunction = std::vector<std::uint8_t> (*)(std::uint32_t, std::uint32_t, int);

// The recipe for one band. `filter` and `laterFilter` take libpng's PNG_FILTER_ mask bits, not the
// filter byte that ends up in the data. `firstRow` must be the number of rows in the bands above,
// or the stitched pixels will not match the picture.
struct BandSpec
{
    std::uint32_t width = 7;
    std::uint32_t height = 5;
    int colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    int filter = PNG_FILTER_NONE; // one filter for every row, so the first row has it too
    int laterFilter = -1;         // when set, the filter of every row after the first
    std::uint32_t firstRow = 0;   // the band's place in the whole picture
    // The compressor's settings (libpng's defaults when -1 or 0).
    int level = -1;
    int memLevel = -1;
    int strategy = -1;
    int windowBits = -1;
    // Passed to libpng as its compression buffer size, which limits how much data goes into one
    // IDAT chunk; 0 keeps libpng's default.
    std::size_t idatBytes = 0;
    PictureRowFunction picture = PictureRow;
    bool text = false;
    bool physical = false;
    bool srgb = false;
};

// libpng's write callback. The io pointer is the vector that EncodeBand passed to
// png_set_write_fn, so the vector must outlive the writing.
void AppendBytes(png_structp png, png_bytep data, png_size_t size)
{
    auto* out = static_cast<std::vector<std::byte>*>(png_get_io_ptr(png));
    out->insert(out->end(), reinterpret_cast<std::byte*>(data), reinterpret_cast<std::byte*>(data) + size);
}

// A vector has nothing to flush. The function is given all the same because libpng would put its
// own default flush, meant for a C file, in the place of a null one.
void NoFlush(png_structp) {}

// Declared ahead because the encoders below take bands apart and rebuild them with helpers defined
// further down.
std::vector<std::byte> IdatData(const std::vector<std::byte>& png);
std::vector<std::byte> HeaderData(const std::vector<std::byte>& png);
std::vector<std::byte> MakePng(const std::vector<std::byte>& header, const std::vector<std::byte>& idat);
std::vector<std::byte> Unpack(const std::vector<std::byte>& zlibData, std::size_t expected);
// The default arguments belong to this first declaration; the definition further down must not
// repeat them.
std::vector<std::byte> Pack(const std::vector<std::byte>& rows, int level = 6, int memLevel = 8,
                            int strategy = Z_DEFAULT_STRATEGY, int windowBits = 15);
std::size_t RowBytes(std::uint32_t width, int colourType);

std::vector<std::byte> EncodeBand(const BandSpec& spec);

// libpng keeps one filter set for a whole picture: a band whose first row is filtered
// otherwise takes its first row from a one-row picture and is packed again by zlib.
std::vector<std::byte> EncodeBandWithFirstRowFilter(const BandSpec& spec)
{
    // Clearing laterFilter sends EncodeBand down its ordinary path; left set, the two functions
    // would call each other without end.
    BandSpec later = spec;
    later.filter = spec.laterFilter;
    later.laterFilter = -1;
    // libpng filters a one-row picture with None or Sub only.
    BandSpec first = later;
    first.filter = spec.filter;
    first.height = 2;
    // Counts the filter byte as well as the pixels, so one row can be cut out and put in whole.
    const std::size_t rowBytes = RowBytes(spec.width, spec.colourType);
    const std::vector<std::byte> band = EncodeBand(later);
    std::vector<std::byte> rows = Unpack(IdatData(band), rowBytes * spec.height);
    const std::vector<std::byte> top = Unpack(IdatData(EncodeBand(first)), rowBytes * 2);
    // Unpack answers a failed check with an empty vector, and the copy below would then read or
    // write past the end.
    if (rows.empty() || top.empty())
    {
        ADD_FAILURE() << "the band's rows did not unpack";
        return {};
    }
    // Exchanging the filtered first row leaves the others valid: filters predict from the pixels
    // of the row above, not from its filtered bytes, and both encodings hold the same pixels. The
    // first row itself depends on nothing but its own pixels, since zeros lie above it in both.
    std::copy(top.begin(), top.begin() + static_cast<std::ptrdiff_t>(rowBytes), rows.begin());
    // Pack hands its settings straight to zlib, so the spec's "use the default" values are
    // replaced by real ones here. MakePng writes IHDR, one IDAT and IEND only, so idatBytes, text,
    // physical and srgb have no effect on a band made this way.
    return MakePng(HeaderData(band), Pack(rows, spec.level >= 0 ? spec.level : 6, spec.memLevel > 0 ? spec.memLevel : 8,
                                          spec.strategy >= 0 ? spec.strategy : Z_DEFAULT_STRATEGY,
                                          spec.windowBits > 0 ? spec.windowBits : 15));
}

std::vector<std::byte> EncodeBand(const BandSpec& spec)
{
    if (spec.laterFilter >= 0)
    {
        return EncodeBandWithFirstRowFilter(spec);
    }
    std::vector<std::byte> bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handler given, libpng reports an error by jumping back to this point. The
    // write struct is then destroyed, the test is marked as failed and an empty band is returned.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the band";
        return {};
    }
    png_set_write_fn(png, &bytes, AppendBytes, NoFlush);
    png_set_IHDR(png, info, spec.width, spec.height, 8, spec.colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A single mask bit leaves libpng no choice, where a set of several would let it pick a filter
    // row by row.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, spec.filter);
    // The compressor's settings and the optional chunks must all be in place before
    // png_write_info: that call writes the header chunks, and the rows after it start the
    // compressor.
    if (spec.level >= 0)
    {
        png_set_compression_level(png, spec.level);
    }
    if (spec.memLevel > 0)
    {
        png_set_compression_mem_level(png, spec.memLevel);
    }
    if (spec.strategy >= 0)
    {
        png_set_compression_strategy(png, spec.strategy);
    }
    if (spec.windowBits > 0)
    {
        png_set_compression_window_bits(png, spec.windowBits);
    }
    if (spec.idatBytes > 0)
    {
        png_set_compression_buffer_size(png, spec.idatBytes);
    }
    if (spec.srgb)
    {
        png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    }
    if (spec.physical)
    {
        png_set_pHYs(png, info, 3780, 3780, PNG_RESOLUTION_METER);
    }
    png_text text{};
    // png_text holds pointers to non-const char, so the key and value are local arrays and not
    // string literals.
    char key[] = "Comment";
    char value[] = "band";
    if (spec.text)
    {
        text.compression = PNG_TEXT_COMPRESSION_NONE;
        text.key = key;
        text.text = value;
        // Text set before png_write_info is written ahead of the image data.
        png_set_text(png, info, &text, 1);
    }
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < spec.height; ++y)
    {
        // The picture function gets the row's number in the whole picture, so separately encoded
        // bands continue one another: row 2 of a band with firstRow 4 is picture row 6.
        std::vector<std::uint8_t> row = spec.picture(spec.firstRow + y, spec.width, Channels(spec.colourType));
        png_write_row(png, row.data());
    }
    // Without an info struct no further optional chunks follow the image data, only IEND.
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

// Bands of the given heights, stacked from the top of one picture.
std::vector<std::vector<std::byte>> EncodeBands(const std::vector<std::uint32_t>& heights, BandSpec spec)
{
    // `spec` is taken by value, so moving firstRow on does not reach the caller. Heights 4, 4 and
    // 3 give bands that start at rows 0, 4 and 8.
    std::vector<std::vector<std::byte>> bands;
    for (std::uint32_t height : heights)
    {
        spec.height = height;
        bands.push_back(EncodeBand(spec));
        spec.firstRow += height;
    }
    return bands;
}

// What one call of WritePngRows returned and wrote. The bytes are kept after a failure too, so
// `ok` has to be looked at before they are used as a PNG.
struct Stitched
{
    bool ok = false;
    std::vector<std::byte> bytes;
};

// `width` and `height` describe the picture asked for and are not taken from the bands, which lets
// a test ask for a picture that its bands do not form.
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
    // The format asks for the channels the picture was written with, so that no alpha is added or
    // dropped before the comparison.
    image.format = colourType == PNG_COLOR_TYPE_RGB_ALPHA ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    width = image.width;
    height = image.height;
    pixels.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows without gaps, which ExpectPicturePixels counts on when it looks
    // for row y at y * rowBytes.
    return png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
}

// A chunk without its length and CRC; neither is needed once Chunks has cut the file up.
struct Chunk
{
    std::string type;
    std::vector<std::byte> data;
};

std::uint32_t BigEndian(const std::byte* at)
{
    return (std::to_integer<std::uint32_t>(at[0]) << 24) | (std::to_integer<std::uint32_t>(at[1]) << 16) |
           (std::to_integer<std::uint32_t>(at[2]) << 8) | std::to_integer<std::uint32_t>(at[3]);
}

// Splits a PNG into chunks from offset 8, past the signature, without checking CRCs. Each chunk
// takes 12 bytes besides its data: length, type and CRC of four bytes each. IHDR with its 13 data
// bytes at offset 8 is therefore followed by a chunk at 8 + 12 + 13 = 33.
std::vector<Chunk> Chunks(const std::vector<std::byte>& png)
{
    std::vector<Chunk> chunks;
    for (std::size_t at = 8; at + 12 <= png.size();)
    {
        const std::size_t length = BigEndian(png.data() + at);
        // The loop condition guarantees at least 12 bytes from `at`, so the subtraction cannot
        // wrap. A chunk that claims more data than is left ends the walk, and the chunks before it
        // are returned.
        if (length > png.size() - at - 12)
        {
            break;
        }
        chunks.push_back({std::string(reinterpret_cast<const char*>(png.data() + at + 4), 4),
                          std::vector<std::byte>(png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                                 png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length))});
        at += 12 + length;
    }
    return chunks;
}

std::vector<std::string> ChunkTypes(const std::vector<std::byte>& png)
{
    std::vector<std::string> types;
    for (const Chunk& chunk : Chunks(png))
    {
        types.push_back(chunk.type);
    }
    return types;
}

// The data of all IDAT chunks forms one zlib stream, which may be cut at any byte, so the pieces
// are joined in file order before anything reads them.
std::vector<std::byte> IdatData(const std::vector<std::byte>& png)
{
    std::vector<std::byte> data;
    for (const Chunk& chunk : Chunks(png))
    {
        if (chunk.type == "IDAT")
        {
            data.insert(data.end(), chunk.data.begin(), chunk.data.end());
        }
    }
    return data;
}

// Appends length, type, data and CRC, the two numbers with their highest byte first. Converting to
// std::byte keeps the lowest eight bits of each shifted value.
void PutChunk(std::vector<std::byte>& png, const char* type, const std::vector<std::byte>& data)
{
    const auto size = static_cast<std::uint32_t>(data.size());
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        png.push_back(std::byte(size >> shift));
    }
    // Kept as an offset and not as a pointer, because the insertions below may move the vector's
    // storage. The CRC covers type and data but not the length, so it starts here.
    const std::size_t typeAt = png.size();
    png.insert(png.end(), reinterpret_cast<const std::byte*>(type), reinterpret_cast<const std::byte*>(type) + 4);
    png.insert(png.end(), data.begin(), data.end());
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(png.data() + typeAt), static_cast<uInt>(4 + data.size())));
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        png.push_back(std::byte(crc >> shift));
    }
}

// A band of the given header and zlib data, every CRC sound.
std::vector<std::byte> MakePng(const std::vector<std::byte>& header, const std::vector<std::byte>& idat)
{
    const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::byte> png(reinterpret_cast<const std::byte*>(signature),
                               reinterpret_cast<const std::byte*>(signature) + sizeof(signature));
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", idat);
    PutChunk(png, "IEND", {});
    return png;
}

// Relies on IHDR being the first chunk, as PNG requires, and on there being at least one whole
// chunk. Width is at offset 0 of the result and height at offset 4.
std::vector<std::byte> HeaderData(const std::vector<std::byte>& png)
{
    return Chunks(png).front().data;
}

// The zlib data unpacked by zlib itself, which checks the stream's checksum; empty when
// the stream is unsound or does not end exactly at the end of the data.
std::vector<std::byte> Unpack(const std::vector<std::byte>& zlibData, std::size_t expected)
{
    // The spare byte lets a stream that is one byte too long end normally, to be refused by the
    // total_out check; a longer one runs out of room and does not reach Z_STREAM_END.
    std::vector<std::byte> rows(expected + 1);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
    {
        return {};
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(zlibData.data()));
    stream.avail_in = static_cast<uInt>(zlibData.size());
    stream.next_out = reinterpret_cast<Bytef*>(rows.data());
    stream.avail_out = static_cast<uInt>(rows.size());
    const int result = inflate(&stream, Z_FINISH);
    // Three conditions: the stream ended with its checksum right, no input bytes follow it, and it
    // gave exactly the expected number of bytes.
    const bool sound = result == Z_STREAM_END && stream.avail_in == 0 && stream.total_out == expected;
    inflateEnd(&stream);
    if (!sound)
    {
        return {};
    }
    rows.resize(expected);
    return rows;
}

std::vector<std::byte> Pack(const std::vector<std::byte>& rows, int level, int memLevel, int strategy, int windowBits)
{
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, windowBits, memLevel, strategy) != Z_OK)
    {
        ADD_FAILURE() << "zlib could not start";
        return {};
    }
    // deflateBound needs the initialised stream because the bound depends on its settings. With
    // that much room one call with Z_FINISH completes the stream, so any result but Z_STREAM_END
    // is an error.
    std::vector<std::byte> packed(deflateBound(&stream, static_cast<uLong>(rows.size())));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(rows.data()));
    stream.avail_in = static_cast<uInt>(rows.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    const int result = deflate(&stream, Z_FINISH);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
    {
        ADD_FAILURE() << "zlib could not pack the rows";
        return {};
    }
    return packed;
}

// Bytes of one row in the unpacked data: the filter byte, then the pixels. A row of 1024 RGBA
// pixels takes 1 + 4096 = 4097.
std::size_t RowBytes(std::uint32_t width, int colourType)
{
    return 1 + std::size_t{width} * Channels(colourType);
}

// The filter byte of each row of a band, as its encoder wrote them.
std::vector<int> FilterBytes(const std::vector<std::byte>& band, std::uint32_t width, int colourType)
{
    // The height comes from the band's own IHDR, so the caller need not know how the band was cut.
    // If the rows do not unpack, the loop below runs zero times and the result is empty.
    const std::uint32_t height = BigEndian(HeaderData(band).data() + 4);
    const std::size_t rowBytes = RowBytes(width, colourType);
    const std::vector<std::byte> rows = Unpack(IdatData(band), rowBytes * height);
    std::vector<int> filters;
    for (std::size_t at = 0; at < rows.size(); at += rowBytes)
    {
        filters.push_back(std::to_integer<int>(rows[at]));
    }
    return filters;
}

// Judges a stitch from three sides: WritePngRows reported success, libpng decodes the file to the
// right size, and zlib finds one stream that fills the IDAT data exactly. Only then are the pixels
// compared, row by row. A failed ASSERT leaves this helper only; the calling test goes on after
// it.
void ExpectPicturePixels(const Stitched& stitched, int colourType, std::uint32_t width, std::uint32_t height,
                         PictureRowFunction picture = PictureRow)
{
    ASSERT_TRUE(stitched.ok);
    std::uint32_t decodedWidth = 0;
    std::uint32_t decodedHeight = 0;
    std::vector<std::uint8_t> pixels;
    ASSERT_TRUE(DecodePicture(stitched.bytes, colourType, decodedWidth, decodedHeight, pixels));
    ASSERT_EQ(decodedWidth, width);
    ASSERT_EQ(decodedHeight, height);
    ASSERT_FALSE(Unpack(IdatData(stitched.bytes), RowBytes(width, colourType) * height).empty())
        << "zlib refuses the stitched stream, or it does not end with the IDAT data";
    // Pixel bytes only: the decoded picture has no filter bytes, unlike the rows that RowBytes
    // measures.
    const std::size_t rowBytes = std::size_t{width} * Channels(colourType);
    for (std::uint32_t y = 0; y < height; ++y)
    {
        const std::vector<std::uint8_t> expected = picture(y, width, Channels(colourType));
        ASSERT_EQ(std::memcmp(pixels.data() + y * rowBytes, expected.data(), rowBytes), 0) << "row " << y;
    }
}

TEST(PngBandStitcher, EveryRepairableFirstRowFilterStitchesToThePixelsOfTheBands)
{
    // `filter` is the mask for png_set_filter, `value` the byte it leaves in the data. Over a row
    // of zeros Up subtracts nothing, so its bytes equal those of None, and Paeth predicts the left
    // neighbour, so its bytes equal those of Sub. Such a first row can keep its bytes under a real
    // row if its filter byte names the simpler filter.
    const struct
    {
        int filter;
        int value;
        const char* name;
    } filters[] = {{PNG_FILTER_NONE, PNG_FILTER_VALUE_NONE, "None"},
                   {PNG_FILTER_SUB, PNG_FILTER_VALUE_SUB, "Sub"},
                   {PNG_FILTER_UP, PNG_FILTER_VALUE_UP, "Up"},
                   {PNG_FILTER_PAETH, PNG_FILTER_VALUE_PAETH, "Paeth"}};
    // Small bands lie within one compressor window; large ones hold many blocks (the
    // fastest compressor with its smallest memory ends a block every 128 symbols), most
    // of them past the window, and rows filtered otherwise than the first.
    const struct
    {
        const char* name;
        std::uint32_t width;
        std::vector<std::uint32_t> heights;
        int memLevel;
        int laterFilter;
    } shapes[] = {
        {"small", 7, {4, 4, 3}, -1, -1},
        {"large", 1021, {40, 40, 17}, 1, -1},
        {"large, later rows Paeth", 1021, {40, 40, 17}, 1, PNG_FILTER_PAETH},
        {"large, later rows Sub", 333, {150, 150}, -1, PNG_FILTER_SUB},
    };
    // Four shapes, two colour types and four filters make 32 stitches. An RGBA row of the
    // 1021-pixel shapes takes 4085 bytes, so a band of 40 rows unpacks to 163,400 bytes, about
    // five windows of 32,768.
    for (const auto& shape : shapes)
    {
        for (int colourType : {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA})
        {
            for (const auto& filter : filters)
            {
                SCOPED_TRACE(std::string(shape.name) + ", first rows " + filter.name +
                             (colourType == PNG_COLOR_TYPE_RGB ? ", RGB" : ", RGBA"));
                BandSpec spec;
                spec.width = shape.width;
                spec.colourType = colourType;
                spec.filter = filter.filter;
                spec.laterFilter = shape.laterFilter;
                spec.memLevel = shape.memLevel;
                // The fastest level goes together with the smallest memory only; the other shapes
                // keep libpng's default level.
                spec.level = shape.memLevel == 1 ? 1 : -1;
                const std::vector<std::vector<std::byte>> bands = EncodeBands(shape.heights, spec);
                for (const std::vector<std::byte>& band : bands)
                {
                    // Shows that the band really starts with the filter named in the trace. Had
                    // the encoder chosen another, the stitch could pass without trying this
                    // repair.
                    ASSERT_EQ(FilterBytes(band, spec.width, colourType).front(), filter.value) << "the fixture";
                }
                std::uint32_t height = 0;
                for (std::uint32_t rows : shape.heights)
                {
                    height += rows;
                }
                ExpectPicturePixels(Stitch(bands, spec.width, height), colourType, spec.width, height);
            }
        }
    }
}

// Deflate data in fixed-code blocks, one block per row: a row equal to the row `back`
// rows before it is one copy from there, every other row is literals. zlib never
// copies from a stream's first byte; other compressors do, and this one shows it.
class FixedCodeRows
{
public:
    // Writes a zlib stream: header, one block per row, checksum. `back` counts rows, and back *
    // rowBytes must lie within deflate's 32,768-byte reach for a copy to be expressible.
    std::vector<std::byte> Pack(const std::vector<std::byte>& rows, std::size_t rowBytes, std::size_t back)
    {
        // The zlib header for deflate with a 32K window and no preset dictionary. The two bytes
        // read as one number, 30,721, are a multiple of 31, as the format demands.
        bytes_ = {std::byte{0x78}, std::byte{0x01}};
        for (std::size_t at = 0; at < rows.size(); at += rowBytes)
        {
            // A block opens with one bit that is set for the last block only, then two bits for
            // its type, where 1 means fixed codes. From an empty buffer the last block's header
            // puts 1 + (1 << 1) = 3 in the low three bits.
            PutBits(at + rowBytes >= rows.size() ? 1 : 0, 1);
            PutBits(1, 2);
            // For the first `back` rows this unsigned difference wraps round. The test of `at`
            // comes first in the condition below, so std::equal is not reached with such a value.
            const std::size_t from = at - back * rowBytes;
            if (at >= back * rowBytes && std::equal(rows.begin() + static_cast<std::ptrdiff_t>(at),
                                                    rows.begin() + static_cast<std::ptrdiff_t>(at + rowBytes),
                                                    rows.begin() + static_cast<std::ptrdiff_t>(from)))
            {
                Copy(rowBytes, back * rowBytes);
            }
            else
            {
                for (std::size_t i = at; i < at + rowBytes; ++i)
                {
                    Literal(std::to_integer<unsigned>(rows[i]));
                }
            }
            PutCode(0, 7); // end of block
        }
        // The checksum starts on a byte boundary, so a begun byte is filled with zero bits: 3 bits
        // pending take 5 more. That leaves pending_ at 0, and the checksum can go straight to
        // bytes_.
        if (pending_ > 0)
        {
            PutBits(0, 8 - pending_);
        }
        // The checksum is taken over the unpacked rows, not the packed bytes. The inner call with
        // a null buffer yields Adler-32's starting value.
        const auto adler = static_cast<std::uint32_t>(adler32(
            adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(rows.data()), static_cast<uInt>(rows.size())));
        for (int shift = 24; shift >= 0; shift -= 8)
        {
            bytes_.push_back(std::byte(adler >> shift));
        }
        return bytes_;
    }

private:
    // Fills bytes from their lowest bit, as deflate does, and passes on each one as it becomes
    // full. `value` must fit in `count` bits, since higher bits would spill into what follows.
    // Fewer than 8 bits are pending on entry, so even 32 new ones fit in the 64-bit buffer. A
    // count of 0 with value 0 writes nothing.
    void PutBits(std::uint32_t value, unsigned count)
    {
        bits_ |= std::uint64_t{value} << pending_;
        pending_ += count;
        for (; pending_ >= 8; pending_ -= 8, bits_ >>= 8)
        {
            bytes_.push_back(std::byte(bits_ & 0xff));
        }
    }

    // Codes go out from their highest bit.
    void PutCode(std::uint32_t code, unsigned length)
    {
        // Sending single bits turns the code round, since PutBits would put the lowest bit first.
        // The counter is tested before it is decreased, so bit 0 is sent and the loop then ends.
        for (unsigned bit = length; bit-- > 0;)
        {
            PutBits((code >> bit) & 1u, 1);
        }
    }

    // The fixed code gives values 0 to 143 eight bits, from 0x30 on, and values 144 to 255 nine
    // bits, from 0x190 on. Value 65 goes out as 0x71, value 200 as 0x190 + 56 = 0x1C8.
    void Literal(unsigned value)
    {
        if (value < 144)
        {
            PutCode(0x30 + value, 8);
        }
        else
        {
            PutCode(0x190 + value - 144, 9);
        }
    }

    // Writes one long repeat as several length and distance pairs. The distance is the same for
    // each piece, because source and destination move on together. `length` must be at least 3 and
    // `distance` between 1 and 32,768.
    void Copy(std::size_t length, std::size_t distance)
    {
        // Entry n of this table and the next belongs to deflate's length symbol 257 + n: the
        // shortest length it stands for, and the number of extra bits that add to it.
        static constexpr unsigned kLengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                   31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        static constexpr unsigned kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        static constexpr unsigned kDistanceBase[] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                                     33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                                     1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
        while (length > 0)
        {
            // Pieces of at most 258 bytes, none left shorter than 3.
            std::size_t piece = std::min<std::size_t>(length, 258);
            // Deflate has no copy shorter than 3. For a length of 260 a piece of 258 would leave
            // 2, so 255 is taken and 5 remain.
            if (length - piece > 0 && length - piece < 3)
            {
                piece -= 3;
            }
            length -= piece;
            unsigned code = 28;
            // Finds the last base not above the piece; it stops at entry 0 at the latest, as no
            // piece is shorter than 3. A piece of 255 gives code 27 with base 227, so symbol 284,
            // sent as 0xC4 in 8 bits, then 255 - 227 = 28 in 5 extra bits.
            while (kLengthBase[code] > piece)
            {
                --code;
            }
            const unsigned symbol = 257 + code;
            if (symbol < 280)
            {
                PutCode(symbol - 256, 7);
            }
            else
            {
                PutCode(0xc0 + symbol - 280, 8);
            }
            // Extra bits are a plain number and go out from the lowest bit, so they use PutBits
            // and not PutCode.
            PutBits(static_cast<std::uint32_t>(piece - kLengthBase[code]), kLengthExtra[code]);
            unsigned distanceCode = 29;
            while (kDistanceBase[distanceCode] > distance)
            {
                --distanceCode;
            }
            PutCode(distanceCode, 5);
            // The first four distance codes stand for one distance each, and the formula would
            // wrap below zero for codes 0 and 1. A distance of 28,679 gets code 29 with base
            // 24,577, then the difference 4102 in 29 / 2 - 1 = 13 bits.
            PutBits(static_cast<std::uint32_t>(distance - kDistanceBase[distanceCode]),
                    distanceCode < 4 ? 0 : distanceCode / 2 - 1);
        }
    }

    std::vector<std::byte> bytes_;
    // Bits that do not yet make a whole byte, the next one to go out being the lowest.
    std::uint64_t bits_ = 0;
    // How many bits of bits_ are in use; below 8 between calls of PutBits.
    unsigned pending_ = 0;
};

TEST(PngBandStitcher, ALaterCopyOfARewrittenFirstFilterByteKeepsTheBandsOwnByte)
{
    // Row 7 of each band repeats the band's first row as the band stores it, filter byte
    // and all, and is packed as a copy from 28,679 bytes back, seven blocks on. The
    // stitched first row says None; row 7 must still say Up.
    BandSpec spec;
    spec.width = 1024;
    spec.filter = PNG_FILTER_UP;
    spec.picture = EchoingRow;
    const std::size_t rowBytes = RowBytes(spec.width, spec.colourType);
    // The heights are multiples of eight, so each band begins a period of EchoingRow and its row 7
    // can repeat its first row.
    std::vector<std::vector<std::byte>> bands = EncodeBands({16, 16, 8}, spec);
    for (std::vector<std::byte>& band : bands)
    {
        const std::uint32_t height = BigEndian(HeaderData(band).data() + 4);
        const std::vector<std::byte> rows = Unpack(IdatData(band), rowBytes * height);
        ASSERT_EQ(FilterBytes(band, spec.width, spec.colourType), std::vector<int>(height, PNG_FILTER_VALUE_UP))
            << "the fixture";
        const std::vector<std::byte> packed = FixedCodeRows().Pack(rows, rowBytes, 7);
        ASSERT_LT(packed.size(), rowBytes * height * 9 / 8 - rowBytes) << "the fixture's row 7 is a copy";
        // zlib reads the hand-made stream back to the same rows, so a failure of the stitch below
        // cannot come from a malformed fixture.
        ASSERT_EQ(Unpack(packed, rows.size()), rows) << "the fixture";
        band = MakePng(HeaderData(band), packed);
    }
    // EchoingRow has to be named here, because the helper would compare with PictureRow by
    // default. A row 7 that lost its Up filter byte would decode to other pixels.
    ExpectPicturePixels(Stitch(bands, spec.width, 40), spec.colourType, spec.width, 40, EchoingRow);
}

TEST(PngBandStitcher, BandsOfEveryKindOfCompressedBlockAndSizeJoin)
{
    // A strategy, windowBits or level of -1, or idatBytes of 0, leaves that setting at libpng's
    // default. The heights mix one-row bands with taller ones, so some bands consist of nothing
    // but the row that needs attention.
    const struct
    {
        const char* name;
        std::uint32_t width;
        std::vector<std::uint32_t> heights;
        std::vector<int> levels; // taken in turn by the bands
        int strategy;
        int windowBits;
        std::size_t idatBytes;
    } cases[] = {
        {"stored blocks", 333, {1, 37, 1, 64}, {0}, -1, -1, 0},
        {"stored blocks after coded ones", 333, {3, 37, 1, 64}, {6, 0}, -1, -1, 0},
        {"fixed codes", 333, {1, 37, 1, 64}, {6}, Z_FIXED, -1, 0},
        {"codes only, no matches", 333, {1, 37, 1, 64}, {6}, Z_HUFFMAN_ONLY, -1, 0},
        {"runs only", 333, {1, 37, 1, 64}, {6}, Z_RLE, -1, 0},
        {"best compression", 333, {1, 37, 1, 64}, {9}, -1, -1, 0},
        {"a 512-byte window", 333, {3, 37, 64}, {6}, -1, 9, 0},
        {"IDAT chunks of 100 bytes", 333, {1, 37, 1, 64}, {6}, -1, -1, 100},
        {"one-row bands", 1021, {1, 1, 1, 1, 1}, {-1}, -1, -1, 0},
        {"a single band", 1021, {50}, {-1}, -1, -1, 0},
        {"a single one-pixel column", 1, {2048}, {-1}, -1, -1, 0},
        {"a full band and one row", 777, {2048, 1}, {1}, -1, -1, 0},
    };
    for (const auto& entry : cases)
    {
        for (int colourType : {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA})
        {
            for (int filter : {PNG_FILTER_SUB, PNG_FILTER_PAETH})
            {
                SCOPED_TRACE(std::string(entry.name) + (colourType == PNG_COLOR_TYPE_RGB ? ", RGB" : ", RGBA") +
                             (filter == PNG_FILTER_SUB ? ", Sub" : ", Paeth"));
                BandSpec spec;
                spec.width = entry.width;
                spec.colourType = colourType;
                spec.filter = filter;
                spec.strategy = entry.strategy;
                spec.windowBits = entry.windowBits;
                spec.idatBytes = entry.idatBytes;
                std::uint32_t height = 0;
                for (std::uint32_t rows : entry.heights)
                {
                    height += rows;
                }
                std::vector<std::vector<std::byte>> bands;
                // EncodeBands is not used here because the level changes from band to band. With
                // levels {6, 0}, bands 0 and 2 are coded and bands 1 and 3 stored. firstRow is
                // moved on by hand for the same reason.
                for (std::size_t band = 0; band < entry.heights.size(); ++band)
                {
                    spec.level = entry.levels[band % entry.levels.size()];
                    spec.height = entry.heights[band];
                    bands.push_back(EncodeBand(spec));
                    spec.firstRow += spec.height;
                }
                ExpectPicturePixels(Stitch(bands, spec.width, height), colourType, spec.width, height);
            }
        }
    }
}

TEST(PngBandStitcher, BandsWhoseFirstRowsNeedNoRepairKeepTheirCompressedBlocks)
{
    // Stored rows of a smooth picture: compressing them again would shrink them to a
    // fraction; joined as they are, the stitched data is the bands' own blocks with one
    // zlib header, one end block and one checksum.
    for (int filter : {PNG_FILTER_NONE, PNG_FILTER_SUB})
    {
        SCOPED_TRACE(filter == PNG_FILTER_NONE ? "None" : "Sub");
        BandSpec spec;
        spec.width = 300;
        spec.filter = filter;
        // Level 0 makes the compressor store the rows, so the size of the data shows whether
        // anything packed them again.
        spec.level = 0;
        spec.picture = GradientRow;
        const std::vector<std::vector<std::byte>> bands = EncodeBands({64, 64, 30}, spec);
        std::size_t blocks = 0;
        for (const std::vector<std::byte>& band : bands)
        {
            // What is left of a zlib stream without its 2-byte header and its 4-byte checksum.
            blocks += IdatData(band).size() - 6;
        }
        const Stitched stitched = Stitch(bands, spec.width, 158);
        ExpectPicturePixels(stitched, spec.colourType, spec.width, 158, GradientRow);
        const std::size_t size = IdatData(stitched.bytes).size();
        // Each band's padding may come and go by a byte; the end block takes up to two.
        EXPECT_GE(size + bands.size(), blocks + 6);
        // For three bands the result may lie from 3 bytes below to 5 bytes above blocks + 6, a
        // range that freshly compressed rows would miss by far.
        EXPECT_LE(size, blocks + 6 + 2 + bands.size());
    }
}

TEST(PngBandStitcher, UnsoundCompressedRowsFailTheStitch)
{
    BandSpec spec;
    spec.width = 300;
    spec.filter = PNG_FILTER_PAETH;
    const std::vector<std::vector<std::byte>> bands = EncodeBands({20, 20}, spec);
    // The header promises 20 rows and is kept for every case below, so the IDAT data alone decides
    // the outcome.
    const std::vector<std::byte> header = HeaderData(bands[1]);
    const std::size_t rowBytes = RowBytes(spec.width, spec.colourType);
    const std::vector<std::byte> packed = IdatData(bands[1]);
    const std::vector<std::byte> rows = Unpack(packed, rowBytes * 20);
    ASSERT_FALSE(rows.empty());

    // The shortened rows are packed anew with a matching checksum, so their number is the only
    // thing wrong with the stream.
    const auto withRows = [&](std::size_t count)
    { return Pack(std::vector<std::byte>(rows.begin(), rows.begin() + count)); };
    // Changes one filter byte before packing, again with a matching checksum. A row takes 1201
    // bytes here, so the filter byte of row 13 is at 15,613. `row` must be below 20.
    const auto withFilter = [&](std::size_t row, unsigned char filter)
    {
        std::vector<std::byte> changed = rows;
        changed[row * rowBytes] = std::byte{filter};
        return Pack(changed);
    };
    std::vector<std::byte> badChecksum = packed;
    // The last byte of the data belongs to the Adler-32 checksum; the compressed rows are left as
    // they were.
    badChecksum.back() ^= std::byte{0x01};
    std::vector<std::byte> truncated = packed;
    // Takes off the four checksum bytes and the last two bytes of the compressed blocks.
    truncated.resize(truncated.size() - 6);
    // The same header marked as needing a preset dictionary (FDICT, check bits kept sound).
    std::vector<std::byte> dictionary = packed;
    dictionary[1] = std::byte{0x20};
    // The two header bytes, read as one number, must be a multiple of 31. With a first byte of
    // 0x78 that number is 30,752, which already is one, so 31 is added: the second byte becomes
    // 0x3F and the number 30,783 = 31 * 993.
    dictionary[1] |= std::byte(31 - ((std::to_integer<unsigned>(dictionary[0]) * 256 + 0x20) % 31));
    // A stream that asks for a dictionary carries the dictionary's four-byte checksum directly
    // after the header.
    dictionary.insert(dictionary.begin() + 2, {std::byte{0}, std::byte{0}, std::byte{0}, std::byte{1}});
    // The 21st row is a copy of the first, so its filter byte is a valid one and only the number
    // of rows is wrong.
    std::vector<std::byte> oneRowMore = rows;
    oneRowMore.insert(oneRowMore.end(), rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(rowBytes));
    std::vector<std::byte> garbage = packed;
    garbage[2] = std::byte{0xff}; // a block of the reserved type 3

    const struct
    {
        const char* name;
        std::vector<std::byte> idat;
    } cases[] = {
        {"a wrong checksum", badChecksum},
        {"a truncated stream", truncated},
        {"a preset dictionary", dictionary},
        {"an invalid block", garbage},
        {"one row too few", withRows(rowBytes * 19)},
        {"one byte too few", withRows(rowBytes * 20 - 1)},
        {"one row too many", Pack(oneRowMore)},
        {"a later row filtered with type 5", withFilter(13, 5)},
        {"the last row filtered with type 255", withFilter(19, 255)},
        {"a first row filtered with type 5", withFilter(0, 5)},
        {"a first row filtered with Average", withFilter(0, 3)},
        {"no zlib data", {}},
    };
    // The rebuilt band itself is sound, and a later row may use Average.
    ASSERT_TRUE(Stitch({bands[0], MakePng(header, packed)}, spec.width, 40).ok);
    ASSERT_TRUE(Stitch({bands[0], MakePng(header, withFilter(13, 3))}, spec.width, 40).ok);
    for (const auto& entry : cases)
    {
        // Each case is tried below a sound band and then above one, since the first band must be
        // checked as strictly as those that follow it.
        EXPECT_FALSE(Stitch({bands[0], MakePng(header, entry.idat)}, spec.width, 40).ok) << entry.name;
        EXPECT_FALSE(Stitch({MakePng(header, entry.idat), bands[1]}, spec.width, 40).ok) << entry.name << ", first";
    }
}

TEST(PngBandStitcher, CompressedRowsBeyond64MiBFail)
{
    // Stored noise does not shrink: two bands of 44.7 MB outgrow the limit, one does not.
    BandSpec spec;
    spec.width = 5462;
    spec.height = 2048;
    spec.level = 0;
    const std::vector<std::byte> band = EncodeBand(spec);
    // Compared with the constant and not with a number, so that a changed limit shows up here as a
    // fixture of the wrong size. A row takes 21,849 bytes, which makes 44,746,752 for the 2048
    // rows of a band.
    ASSERT_GT(IdatData(band).size() * 2, kPngStitchMaxCompressedBytes);
    ASSERT_LT(IdatData(band).size(), kPngStitchMaxCompressedBytes);
    EXPECT_TRUE(Stitch({band}, spec.width, 2048).ok);
    // The same band may serve twice, as only success or failure is looked at and not the pixels.
    EXPECT_FALSE(Stitch({band, band}, spec.width, 4096).ok);
}

TEST(PngBandStitcher, AnAverageFirstRowFailsTheStitch)
{
    BandSpec spec;
    // With zeros above, Average subtracts half of the left neighbour. No PNG filter predicts that
    // once a real row lies above, so changing the filter byte alone cannot save such a row.
    spec.filter = PNG_FILTER_AVG;
    EXPECT_FALSE(Stitch(EncodeBands({4, 4}, spec), spec.width, 8).ok);
    // The first band alone passes through the same repair.
    EXPECT_FALSE(Stitch(EncodeBands({4}, spec), spec.width, 4).ok);
}

// Keeps file order and repeats, so comparing two such lists also finds chunks that were reordered
// or copied twice.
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
    // The second band has pHYs but no sRGB, so each mistake looks different: chunks taken from it
    // alone would lack sRGB, and chunks taken from both bands would hold pHYs twice.
    BandSpec second = spec;
    second.firstRow = spec.height;
    second.srgb = false;
    const std::vector<std::vector<std::byte>> bands = {EncodeBand(spec), EncodeBand(second)};
    ASSERT_EQ(ColourChunks(bands[0]), (std::vector<std::string>{"sRGB", "pHYs"}));
    ASSERT_EQ(ColourChunks(bands[1]), (std::vector<std::string>{"pHYs"}));

    const Stitched stitched = Stitch(bands, spec.width, spec.height * 2);
    ExpectPicturePixels(stitched, spec.colourType, spec.width, spec.height * 2);
    const std::vector<std::string> types = ChunkTypes(stitched.bytes);
    // Stops the test before front() and back() are used on a list that is empty or too short.
    ASSERT_GE(types.size(), 4u);
    EXPECT_EQ(types.front(), "IHDR");
    EXPECT_EQ(types.back(), "IEND");
    EXPECT_EQ(ColourChunks(stitched.bytes), ColourChunks(bands[0])) << "the first band's, in its order, once";
    // Both bands carry a tEXt chunk, so finding none shows that it was left out and not that it
    // was missing from the start.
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

    // Each entry breaks one condition, and `width` and `height` are what is asked of Stitch. The
    // limit of 2048 rows holds for a band and not for the picture: 2049 rows fail as one band but
    // pass below as bands of 2048 and 1.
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
    // The undamaged bands must pass first, or the failures expected below would prove nothing.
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
            // A fresh copy for every chunk, so exactly one CRC is wrong at a time. The offsets are
            // read from the undamaged band.
            std::vector<std::vector<std::byte>> damaged = bands;
            // Only the stored CRC changes and the chunk's data stays right. Even a tEXt chunk,
            // whose content has no part in the pixels, must therefore be checked.
            damaged[band][at + 8 + length] ^= std::byte{0x01}; // the CRC's first byte
            EXPECT_FALSE(Stitch(damaged, spec.width, 8).ok) << "band " << band << " " << type;
            at += 12 + length;
        }
    }
    std::vector<std::vector<std::byte>> truncated = bands;
    // IEND holds no data, so it is exactly the last 12 bytes and all chunks before it stay whole.
    truncated[1].resize(truncated[1].size() - 12); // no IEND
    EXPECT_FALSE(Stitch(truncated, spec.width, 8).ok);
}

TEST(PngBandStitcher, IdatChunksHoldAtMostOneOutputBuffer)
{
    // Noise compresses poorly: the rows outgrow one 65,536-byte buffer several times.
    BandSpec spec;
    // A row has 2048 pixel bytes, half of them noise, so the 512 rows hold 524,288 bytes of noise,
    // eight times the size of the buffer.
    spec.width = 512;
    std::vector<std::vector<std::byte>> bands = EncodeBands({256, 256}, spec);
    const Stitched stitched = Stitch(bands, spec.width, 512);
    ExpectPicturePixels(stitched, spec.colourType, spec.width, 512);
    std::size_t idats = 0;
    // Goes from chunk to chunk as Chunks does, reading the length in front of each type, and looks
    // at the size of every IDAT chunk.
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
    // Shows that the data was really split; with a single chunk the upper bound would say little
    // about how full buffers are written.
    EXPECT_GT(idats, 1u);
}

} // namespace
