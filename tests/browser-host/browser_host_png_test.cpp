/*
 * Checks EnginePngReader by building PNG data in memory, decoding it with the reader and comparing
 * the result with BGRA rows computed directly from the same samples. A Picture supplies both the
 * samples and the expected rows, and WritePng encodes it through libpng. SplitPng and Rechunk take
 * the encoded data apart and put it together again with other chunk sizes, extra chunks or damaged
 * bytes. Read drives the reader in the order it is used here: Begin, then the size, then one
 * ReadBgra per picture. It returns the rows without padding, or nullopt on refusal, so tests for
 * good and for damaged input share one path.
 */
#include "browser-host/BrowserHostPng.h"

#include <png.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::BrowserHost;

// A picture's samples as stored, row after row, with a byte pattern that looks random,
// so that every filter has differences to undo and sums that wrap around.
struct Picture
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    std::vector<std::uint8_t> samples;

    // The samples initializer calls Channels(), which reads colorType, so samples must stay
    // declared after colorType. Depth is divided by 8 as an integer, so only depths of 8 and 16
    // give a usable size: 37 x 11 RGBA at 8 bits makes 1628 bytes.
    Picture(std::uint32_t w, std::uint32_t h, int type, int depth = 8)
        : width(w), height(h), colorType(type), bitDepth(depth),
          samples(std::size_t{w} * h * Channels() * static_cast<std::size_t>(depth / 8))
    {
        for (std::size_t index = 0; index < samples.size(); ++index)
        {
            // The byte depends on the index alone, so two pictures of the same shape hold the same
            // samples and a failure repeats. Index 0 gives 0 and index 1 gives 243.
            samples[index] = static_cast<std::uint8_t>(((index * 2654435761u) ^ (index >> 3)) >> 7);
        }
    }

    std::size_t Channels() const
    {
        switch (colorType)
        {
        case PNG_COLOR_TYPE_GRAY:
            return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB:
            return 3;
        default:
            return 4;
        }
    }

    // The BGRA rows (no padding) a reader must give: straight values, the high byte of
    // 16-bit samples, alpha 255 where the picture has none.
    std::vector<std::uint8_t> Bgra() const
    {
        const std::size_t channels = Channels();
        // Bytes per sample. PNG stores 16-bit samples with the high byte first, so reading the
        // first byte of a sample yields the high byte in either depth.
        const std::size_t step = static_cast<std::size_t>(bitDepth / 8);
        std::vector<std::uint8_t> rows;
        for (std::size_t pixel = 0; pixel < std::size_t{width} * height; ++pixel)
        {
            const auto sample = [&](std::size_t channel) { return samples[(pixel * channels + channel) * step]; };
            const bool color = channels >= 3;
            // Samples are stored red first, so blue is channel 2. Gray pictures repeat channel 0
            // for all three colours.
            rows.push_back(color ? sample(2) : sample(0));
            rows.push_back(color ? sample(1) : sample(0));
            rows.push_back(sample(0));
            // Alpha is the last channel where there is one: channel 1 of gray and alpha, channel 3
            // of RGBA.
            rows.push_back(channels == 2 || channels == 4 ? sample(channels - 1) : 0xFF);
        }
        return rows;
    }
};

// How a picture is encoded, kept apart from Picture because filters, level and interlacing must
// not change the decoded pixels. The transparent colour does change them, and Bgra() knows nothing
// of it, so a test that sets it must adjust the expected alpha itself.
struct WriteOptions
{
    int filters = PNG_ALL_FILTERS;
    int level = 6;
    int interlace = PNG_INTERLACE_NONE;
    // An RGB colour made transparent by a tRNS chunk.
    std::optional<png_color_16> transparentColor;
};

// The write callback for libpng, which hands over the file piece by piece. The io pointer is the
// output vector that WritePng registered.
void AppendBytes(png_structp png, png_bytep data, std::size_t size)
{
    auto* out = static_cast<std::vector<std::byte>*>(png_get_io_ptr(png));
    const auto* bytes = reinterpret_cast<const std::byte*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

std::vector<std::byte> WritePng(const Picture& picture, const WriteOptions& options = {})
{
    std::vector<std::byte> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, so the jump target must be set before the
    // calls below. The failure is recorded without stopping the test, and the caller gets an empty
    // vector.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng did not write the picture";
        return {};
    }
    png_set_write_fn(png, &out, AppendBytes, nullptr);
    png_set_IHDR(png, info, picture.width, picture.height, picture.bitDepth, picture.colorType, options.interlace,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The filters, the level and the transparent colour must be set before the header and rows are
    // written. A mask with a single filter forces it on the rows, while a mask with several lets
    // libpng choose row by row.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, options.filters);
    png_set_compression_level(png, options.level);
    if (options.transparentColor)
    {
        png_color_16 key = *options.transparentColor;
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    // Rows are stored without padding, so the total divides evenly: 1628 bytes over 11 rows is 148
    // a row. The height must not be zero.
    const std::size_t rowBytes = picture.samples.size() / picture.height;
    std::vector<png_bytep> rows(picture.height);
    for (std::uint32_t y = 0; y < picture.height; ++y)
    {
        rows[y] = const_cast<png_bytep>(picture.samples.data() + y * rowBytes);
    }
    // png_write_image takes the whole picture at once and makes the seven passes of an interlaced
    // one itself, so interlacing needs no handling here.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::uint32_t BigEndian32(const std::byte* at)
{
    return (std::to_integer<std::uint32_t>(at[0]) << 24) | (std::to_integer<std::uint32_t>(at[1]) << 16) |
           (std::to_integer<std::uint32_t>(at[2]) << 8) | std::to_integer<std::uint32_t>(at[3]);
}

void AppendBigEndian32(std::vector<std::byte>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        out.push_back(static_cast<std::byte>((value >> shift) & 0xFF));
    }
}

// A chunk with a CRC of zeros: the reader does not check it.
void AppendChunk(std::vector<std::byte>& out, const char* type, const std::vector<std::byte>& data)
{
    // The length field counts the data alone. The type and the CRC add 8 bytes and the length
    // field itself 4, hence the 12 bytes of overhead that SplitPng steps over.
    AppendBigEndian32(out, static_cast<std::uint32_t>(data.size()));
    for (int index = 0; index < 4; ++index)
    {
        out.push_back(static_cast<std::byte>(type[index]));
    }
    out.insert(out.end(), data.begin(), data.end());
    AppendBigEndian32(out, 0);
}

struct Chunks
{
    std::vector<std::byte> header; // the signature and the IHDR chunk
    std::vector<std::byte> stream; // the IDAT chunks' data joined
};

// Keeps the header and the compressed data and drops the rest, including a tRNS chunk. The input
// must be well formed, since the lengths in it are followed as they stand.
Chunks SplitPng(const std::vector<std::byte>& png)
{
    Chunks chunks;
    // The signature takes 8 bytes. The IHDR chunk takes 25: length 4, type 4, data 13 and CRC 4.
    chunks.header.assign(png.begin(), png.begin() + 8 + 25);
    for (std::size_t at = 8; at + 12 <= png.size();)
    {
        const std::uint32_t length = BigEndian32(png.data() + at);
        if (std::memcmp(png.data() + at + 4, "IDAT", 4) == 0)
        {
            chunks.stream.insert(chunks.stream.end(), png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                 png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
        }
        at += 12 + length;
    }
    return chunks;
}

// The picture again with its compressed data in IDAT chunks of these sizes in turn (the
// last one repeated), `before` placed ahead of the first.
std::vector<std::byte> Rechunk(const Chunks& chunks, const std::vector<std::size_t>& sizes,
                               const std::vector<std::byte>& before = {})
{
    std::vector<std::byte> out = chunks.header;
    out.insert(out.end(), before.begin(), before.end());
    std::size_t at = 0;
    // The index test makes one empty IDAT chunk even when the stream is empty. The sizes must not
    // be empty, and the last must not be zero while data remains, or the loop would not end. Sizes
    // 0, 3 and 7 give chunks of 0, 3, 7, 7 and so on.
    for (std::size_t index = 0; at < chunks.stream.size() || index == 0; ++index)
    {
        // Past the end of the list the last size is used again, and the final chunk shrinks to
        // what is left of the stream.
        const std::size_t size = std::min(sizes[std::min(index, sizes.size() - 1)], chunks.stream.size() - at);
        AppendChunk(out, "IDAT",
                    std::vector<std::byte>(chunks.stream.begin() + static_cast<std::ptrdiff_t>(at),
                                           chunks.stream.begin() + static_cast<std::ptrdiff_t>(at + size)));
        at += size;
    }
    AppendChunk(out, "IEND", {});
    return out;
}

constexpr std::size_t kGuardBytes = 64;
constexpr std::uint8_t kGuard = 0xAB;

// Where the reader writes: `bytesPerRow` apart, `capacity` bytes in all, followed by
// guard bytes that must stay untouched.
struct Layout
{
    std::size_t bytesPerRow = 0;
    std::size_t capacity = 0;
};

// The last row counts without its padding, so a reader that pads the last row as well runs into
// the guard bytes. For 37 x 11 with rows 192 bytes apart this is 10 * 192 + 148 = 2068.
std::size_t RowsBytes(const Picture& picture, std::size_t bytesPerRow)
{
    return (picture.height - 1) * bytesPerRow + std::size_t{picture.width} * 4;
}

Layout AlignedRows(const Picture& picture)
{
    // Rounds the row up to a multiple of 64 bytes: 37 pixels take 148 bytes and get 192, while 16
    // pixels take 64 and stay at 64.
    const std::size_t bytesPerRow = (std::size_t{picture.width} * 4 + 63) / 64 * 64;
    return {bytesPerRow, RowsBytes(picture, bytesPerRow)};
}

// The rows read (without padding), or nothing when the reader refused the picture.
std::optional<std::vector<std::uint8_t>> Read(EnginePngReader& reader, std::vector<std::byte> png,
                                              const Picture& picture, const Layout& layout)
{
    // The PNG data is a parameter taken by value, so it lives through both Begin and ReadBgra, and
    // the caller's copy can be used again for another read.
    std::vector<std::uint8_t> destination(layout.capacity + kGuardBytes, kGuard);
    // ReadBgra is reached only when Begin succeeds and the size matches. A wrong size therefore
    // also ends as nullopt, so a test of damaged data must pass the picture that the header
    // describes if it is to reach the pixels.
    const bool read = reader.Begin(png) && reader.Width() == picture.width && reader.Height() == picture.height &&
                      reader.ReadBgra(destination.data(), layout.bytesPerRow, layout.capacity);
    // Checked before the result is looked at, so that a read that fails halfway is also held to
    // the bounds.
    EXPECT_TRUE(std::all_of(destination.begin() + static_cast<std::ptrdiff_t>(layout.capacity), destination.end(),
                            [](std::uint8_t value) { return value == kGuard; }))
        << "written past the destination";
    if (!read)
    {
        return std::nullopt;
    }
    std::vector<std::uint8_t> rows;
    for (std::uint32_t y = 0; y < picture.height; ++y)
    {
        const std::uint8_t* row = destination.data() + y * layout.bytesPerRow;
        // Copies only the pixels, which makes the result comparable with Bgra() whatever the
        // distance between rows.
        rows.insert(rows.end(), row, row + std::size_t{picture.width} * 4);
    }
    return rows;
}

// Uses a new reader, so nothing left from an earlier picture can affect the result.
std::optional<std::vector<std::uint8_t>> Read(const std::vector<std::byte>& png, const Picture& picture)
{
    EnginePngReader reader;
    return Read(reader, png, picture, AlignedRows(picture));
}

// Crosses the six kinds of picture with the six filter choices. The expected rows come from the
// samples and not from a second decoder.
TEST(BrowserHostPngReader, EveryKindAndFilterReadsAsStraightBgra)
{
    const struct
    {
        const char* name;
        int colorType;
        int bitDepth;
        int interlace;
    } kinds[] = {
        {"rgb", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE},
        {"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_INTERLACE_NONE},
        {"gray", PNG_COLOR_TYPE_GRAY, 8, PNG_INTERLACE_NONE},
        {"gray and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, PNG_INTERLACE_NONE},
        {"16-bit rgba", PNG_COLOR_TYPE_RGB_ALPHA, 16, PNG_INTERLACE_NONE},
        {"interlaced rgb", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_ADAM7},
    };
    const struct
    {
        const char* name;
        int filters;
    } filters[] = {
        {"none", PNG_FILTER_NONE},   {"sub", PNG_FILTER_SUB},     {"up", PNG_FILTER_UP},
        {"average", PNG_FILTER_AVG}, {"paeth", PNG_FILTER_PAETH}, {"chosen per row", PNG_ALL_FILTERS},
    };
    for (const auto& kind : kinds)
    {
        for (const auto& filter : filters)
        {
            SCOPED_TRACE(std::string(kind.name) + ", " + filter.name);
            // An odd width and height: no row or column lines up with anything.
            const Picture picture(37, 11, kind.colorType, kind.bitDepth);
            WriteOptions options;
            options.filters = filter.filters;
            options.interlace = kind.interlace;
            EXPECT_EQ(Read(WritePng(picture, options), picture), picture.Bgra());
        }
    }
}

// Compares destinations with different amounts of spare room. The result must not depend on
// whether the filtered data, one filter byte a row longer than the pixels, can be held in the
// destination.
TEST(BrowserHostPngReader, RowsComeOutTheSameWithinTheDestinationOrThroughTheReadersBuffer)
{
    // 16 pixels make rows of exactly 64 bytes; each layout is read with the filters that
    // look left and up, so a row written over its own filtered bytes would show.
    for (const int colorType : {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA})
    {
        const Picture picture(16, 9, colorType);
        const std::size_t tight = 64;
        const std::size_t padded = 128;
        // By the formula checked at the end of this test this is 9 * (16 * 4 + 1) = 585 bytes, 9
        // more than the 576 that tight rows need.
        const std::size_t inPlace = EnginePngInPlaceBytes(picture.width, picture.height);
        const struct
        {
            const char* name;
            Layout layout;
        } layouts[] = {
            // RGB fits within rows of its own size; RGBA, one byte a row longer, does not.
            {"tight rows only", {tight, RowsBytes(picture, tight)}},
            {"tight rows with just the room to inflate", {tight, inPlace}},
            {"padded rows", {padded, RowsBytes(picture, padded)}},
            {"padded rows and more room", {padded, RowsBytes(picture, padded) + inPlace}},
        };
        for (const auto& layout : layouts)
        {
            for (const int filter : {PNG_FILTER_SUB, PNG_FILTER_AVG, PNG_FILTER_PAETH, PNG_ALL_FILTERS})
            {
                SCOPED_TRACE(std::string(layout.name) + ", colour type " + std::to_string(colorType) + ", filter " +
                             std::to_string(filter));
                WriteOptions options;
                options.filters = filter;
                EnginePngReader reader;
                EXPECT_EQ(Read(reader, WritePng(picture, options), picture, layout.layout), picture.Bgra());
            }
        }
    }
    // Room for each row as four bytes a pixel plus its filter byte: 720 * 5121 = 3687120.
    EXPECT_EQ(EnginePngInPlaceBytes(1280, 720), std::size_t{720} * (1280 * 4 + 1));
    // The product is about 2 to the power of 66, too large for 64 bits, and the function must
    // answer 0 rather than a wrapped, small size.
    EXPECT_EQ(EnginePngInPlaceBytes(0xFFFFFFFF, 0xFFFFFFFF), 0u);
}

// The deflate stream may be split at any byte, even inside its two-byte zlib header, so the reader
// has to carry its state from one chunk to the next.
TEST(BrowserHostPngReader, DataInChunksOfAnySizeAndOtherChunksBeforeItRead)
{
    const Picture picture(37, 11, PNG_COLOR_TYPE_RGB_ALPHA);
    const Chunks chunks = SplitPng(WritePng(picture));
    std::vector<std::byte> text;
    // A tEXt chunk holds a keyword, a zero byte and the text, here the keyword "a" with the text
    // "b".
    AppendChunk(text, "tEXt", {std::byte{'a'}, std::byte{0}, std::byte{'b'}});
    const struct
    {
        const char* name;
        std::vector<std::byte> png;
    } cases[] = {
        {"one chunk", Rechunk(chunks, {chunks.stream.size()})},
        {"one byte a chunk", Rechunk(chunks, {1})},
        {"an empty first chunk, then 3 and 7 bytes", Rechunk(chunks, {0, 3, 7})},
        {"a text chunk first", Rechunk(chunks, {100}, text)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(c.png, picture), picture.Bgra());
    }

    // A transparent colour of an RGB picture: its pixels read with alpha 0.
    Picture keyed(4, 2, PNG_COLOR_TYPE_RGB);
    // All samples are 7 except the second pixel, samples 3 to 5, which becomes 10, 20, 30 and is
    // the one pixel that matches the key.
    keyed.samples.assign(keyed.samples.size(), 7);
    keyed.samples[3] = 10;
    keyed.samples[4] = 20;
    keyed.samples[5] = 30;
    WriteOptions options;
    // The fields are palette index, red, green, blue and gray; an RGB picture uses the middle
    // three.
    options.transparentColor = png_color_16{0, 10, 20, 30, 0};
    std::vector<std::uint8_t> expected = keyed.Bgra();
    // Byte 7 is the alpha of the second pixel: 1 * 4 + 3. Its colour bytes stay as they were.
    expected[7] = 0;
    EXPECT_EQ(Read(WritePng(keyed, options), keyed), expected);
}

TEST(BrowserHostPngReader, ChecksumsAreNotVerifiedButDamageIsRefused)
{
    const Picture picture(37, 11, PNG_COLOR_TYPE_RGB_ALPHA);
    const std::vector<std::byte> good = WritePng(picture);
    const Chunks chunks = SplitPng(good);

    // A wrong chunk checksum and a wrong zlib checksum: the pixels still read.
    std::vector<std::byte> checksums = Rechunk(chunks, {chunks.stream.size()});
    // Skips the header and the 8 bytes of the chunk's length and type, and so points at the first
    // CRC byte, just past the last byte of the adler32.
    const std::size_t streamEnd = chunks.header.size() + 8 + chunks.stream.size();
    checksums[streamEnd - 1] ^= std::byte{0xFF}; // adler32
    checksums[streamEnd] = std::byte{0x5A};      // the chunk's CRC
    EXPECT_EQ(Read(checksums, picture), picture.Bgra());

    const auto withStream = [&](std::vector<std::byte> stream)
    {
        Chunks changed = chunks;
        changed.stream = std::move(stream);
        // The whole stream goes into one chunk with a matching length, so the damage lies in the
        // compressed data and not in the chunk layout.
        return Rechunk(changed, {changed.stream.size()});
    };
    // The offset counts from the start of the signature. The chunk's CRC is not computed again.
    const auto withHeaderByte = [&](std::size_t offset, std::byte value)
    {
        std::vector<std::byte> png = good;
        png[offset] = value;
        return png;
    };
    // Stored without compression, the first filter byte follows the zlib header and
    // the stored block's five bytes.
    WriteOptions stored;
    stored.level = 0;
    stored.filters = PNG_FILTER_NONE;
    std::vector<std::byte> unknownFilter = SplitPng(WritePng(picture, stored)).stream;
    // Makes sure that the encoder did lay the data out this way, with a 2-byte zlib header and a
    // 5-byte block header before the filter byte. PNG defines filters 0 to 4, so 5 is the first
    // unknown one.
    ASSERT_EQ(unknownFilter[7], std::byte{0});
    unknownFilter[7] = std::byte{5};

    // zlib headers that pass their own check: one asks for a preset dictionary, one
    // names a method that is not deflate.
    const auto withZlibHeader = [&](unsigned method, unsigned flags)
    {
        // Keeps the level bits and the dictionary bit and clears the five check bits, which the
        // next line fills in.
        flags &= 0xE0;
        // The two header bytes, read as one big-endian number, must be a multiple of 31. For 0x78
        // and 0x9C the kept flags are 0x80, and 0x7880 leaves 3, so 28 is added and 0x9C comes
        // back. The outer remainder turns 31 into 0 when nothing needs adding.
        flags |= (31 - ((method << 8) | flags) % 31) % 31;
        std::vector<std::byte> stream = chunks.stream;
        stream[0] = static_cast<std::byte>(method);
        stream[1] = static_cast<std::byte>(flags);
        return withStream(stream);
    };
    const auto method = std::to_integer<unsigned>(chunks.stream[0]);
    const auto flags = std::to_integer<unsigned>(chunks.stream[1]);
    // A control: the rebuilt header with its meaning unchanged must still read, so the refusals
    // below come from the changed bits and not from the rebuilding.
    ASSERT_EQ(Read(withZlibHeader(method, flags), picture), picture.Bgra());

    const std::ptrdiff_t headerEnd = static_cast<std::ptrdiff_t>(chunks.header.size());
    // The offsets count the signature (8) and the IHDR length and type (8). Byte 19 is the low
    // byte of the width, which holds all of 37, and byte 11 is the low byte of the chunk length,
    // 13. The low four bits of the zlib method byte are 8 for deflate, so 9 names another method
    // while the window bits stay.
    const struct
    {
        const char* name;
        std::vector<std::byte> png;
    } damaged[] = {
        {"empty", {}},
        {"no signature", std::vector<std::byte>(good.begin() + 1, good.end())},
        {"header only", std::vector<std::byte>(good.begin(), good.begin() + headerEnd)},
        {"cut in the pixels", std::vector<std::byte>(good.begin(), good.begin() + headerEnd + 8 +
                                                                       static_cast<std::ptrdiff_t>(
                                                                           chunks.stream.size() / 2))},
        {"the stream cut short in whole chunks",
         withStream(std::vector<std::byte>(chunks.stream.begin(),
                                           chunks.stream.begin() +
                                               static_cast<std::ptrdiff_t>(chunks.stream.size() / 2)))},
        {"an unknown row filter", Rechunk(Chunks{chunks.header, unknownFilter}, {unknownFilter.size()})},
        {"a preset dictionary", withZlibHeader(method, flags | 0x20)},
        {"no deflate stream", withZlibHeader((method & 0xF0) | 9, flags)},
        {"no width", withHeaderByte(8 + 8 + 3, std::byte{0})},
        {"a header chunk of another length", withHeaderByte(8 + 3, std::byte{14})},
        {"no data chunk", [&] {
             std::vector<std::byte> png = chunks.header;
             AppendChunk(png, "IEND", {});
             return png;
         }()},
    };
    for (const auto& c : damaged)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(c.png, picture), std::nullopt);
    }

    // One row fewer in the header: the data inflates to more than the picture holds.
    std::vector<std::byte> tooMuchData = good;
    // Byte 23 is the low byte of the height and turns 11 into 10. The picture passed to Read has
    // 10 rows as well, so the size check passes and the refusal has to come from the reader.
    tooMuchData[8 + 8 + 7] = std::byte{10};
    EXPECT_EQ(Read(tooMuchData, Picture(37, 10, PNG_COLOR_TYPE_RGB_ALPHA)), std::nullopt);
}

// State left in a reader, by a finished, failed or abandoned picture, must not leak into the next
// one. Sizes and colour types change between reads to bring such leftovers out.
TEST(BrowserHostPngReader, OneReaderReadsPictureAfterPictureAndEachOnlyOnce)
{
    const Picture rgba(37, 11, PNG_COLOR_TYPE_RGB_ALPHA);
    const Picture gray(5, 3, PNG_COLOR_TYPE_GRAY);
    const Picture rgb(64, 2, PNG_COLOR_TYPE_RGB);
    const std::vector<std::byte> rgbaPng = WritePng(rgba);
    std::vector<std::byte> cut = WritePng(rgb);
    // Half of the file keeps the header intact but loses the end of the pixel data, so the failure
    // comes after the reader has started on a picture.
    cut.resize(cut.size() / 2);

    EnginePngReader reader;
    EXPECT_EQ(Read(reader, rgbaPng, rgba, AlignedRows(rgba)), rgba.Bgra());
    EXPECT_EQ(Read(reader, WritePng(gray), gray, AlignedRows(gray)), gray.Bgra());
    EXPECT_EQ(Read(reader, cut, rgb, AlignedRows(rgb)), std::nullopt);
    // A picture begun and never read, then another.
    std::vector<std::byte> begun = WritePng(gray);
    EXPECT_TRUE(reader.Begin(begun));
    EXPECT_EQ(Read(reader, WritePng(rgb), rgb, AlignedRows(rgb)), rgb.Bgra());
    // The first picture once more, after smaller ones and a failure, must give the same rows as it
    // did at the start.
    EXPECT_EQ(Read(reader, rgbaPng, rgba, AlignedRows(rgba)), rgba.Bgra());

    // Rows too short or too few are refused without a write; a second read of one
    // picture is refused rather than read past its end.
    const Layout layout = AlignedRows(rgba);
    std::vector<std::uint8_t> destination(layout.capacity, kGuard);
    std::vector<std::byte> png = rgbaPng;
    ASSERT_TRUE(reader.Begin(png));
    // Each of these two calls is one byte short: 147 bytes a row where 148 are needed, then 2067
    // bytes in all where 2068 are needed.
    EXPECT_FALSE(reader.ReadBgra(destination.data(), rgba.width * 4 - 1, layout.capacity));
    EXPECT_FALSE(reader.ReadBgra(destination.data(), layout.bytesPerRow, layout.capacity - 1));
    EXPECT_TRUE(std::all_of(destination.begin(), destination.end(), [](std::uint8_t v) { return v == kGuard; }));
    // A call refused for its layout does not use up the picture, so the same Begin still serves
    // this one with exactly enough room.
    EXPECT_TRUE(reader.ReadBgra(destination.data(), layout.bytesPerRow, layout.capacity));
    EXPECT_FALSE(reader.ReadBgra(destination.data(), layout.bytesPerRow, layout.capacity));
}

} // namespace
