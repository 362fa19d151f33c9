/*
 * Turns a 16-bit RGBA PNG into an 8-bit texture of twice the height, with the high bytes of the
 * red, green and alpha samples in the upper half and their low bytes in the lower half.
 * StoreUvTexture checks the header, then passes the bytes through ReadImageData, Inflate and
 * PackPasses in that order. The inflated size is worked out from the dimensions before
 * decompression, so a stream that is too short or too long is refused. The texture is written only
 * after the whole input has decoded, and input that fails a check leaves no file behind.
 */
#include "runtime/core/virtualsets/VirtualSetUvMap.h"

#include "foundation/image/PngWriter.h"
#include "foundation/localization/LocalizationCatalog.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace Orvex::Native::Core::VirtualSets
{
namespace
{

constexpr wchar_t kUvTextureKey[] = L"virtualSet.error.uvTexture";
// The pixel limit binds as well as the sides: 8192 x 2048 is exactly 16777216 and passes, while
// 8192 x 4096 is refused.
constexpr std::uint32_t kMaxWidth = 8192;
constexpr std::uint32_t kMaxHeight = 4096;
constexpr std::uint64_t kMaxPixels = 16777216;
// Four channels of two bytes each. It is also the distance back to the "left" byte in the row
// filters.
constexpr std::size_t kBytesPerPixel = 8;
constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// A grid of image pixels that the stream stores as a small image of its own: first column and row,
// then the distance to the next.
struct PngPass
{
    std::uint32_t xStart;
    std::uint32_t yStart;
    std::uint32_t xStep;
    std::uint32_t yStep;
};

// A plain image is one pass over every pixel, which lets the same unpacking code serve both
// layouts.
constexpr std::array<PngPass, 1> kSequential{{{0, 0, 1, 1}}};
// In stream order, which must not change. Together the seven grids cover each pixel exactly once,
// so the output buffer ends up fully written.
constexpr std::array<PngPass, 7> kAdam7{{
    {0, 0, 8, 8},
    {4, 0, 8, 8},
    {0, 4, 4, 8},
    {2, 0, 4, 4},
    {0, 2, 2, 4},
    {1, 0, 2, 2},
    {0, 1, 1, 2},
}};

std::uint32_t BigEndian32(const std::uint8_t* bytes)
{
    return (static_cast<std::uint32_t>(bytes[0]) << 24) | (static_cast<std::uint32_t>(bytes[1]) << 16) |
           (static_cast<std::uint32_t>(bytes[2]) << 8) | static_cast<std::uint32_t>(bytes[3]);
}

// Rounds up, as a started step still holds a pixel: start 4, step 8, size 10 gives (10 - 4 + 7) /
// 8 = 1. The guard keeps the unsigned subtraction from wrapping when the image is too small to
// reach the pass.
std::uint32_t PassCount(std::uint32_t start, std::uint32_t step, std::uint32_t size)
{
    return start < size ? (size - start + step - 1) / step : 0;
}

// Joins the bodies of the IDAT chunks, since one zlib stream may be split over several. Needs at
// least 8 bytes of input. The walk starts right after the signature, so the checksum of the header
// chunk is verified here too.
bool ReadImageData(std::span<const std::uint8_t> png, std::vector<std::uint8_t>& data)
{
    std::size_t offset = 8;
    while (true)
    {
        // Length, type and checksum take 12 bytes even for an empty body. `offset` never passes
        // the end, so the subtraction cannot wrap.
        if (png.size() - offset < 12)
        {
            return false;
        }
        const std::uint32_t length = BigEndian32(png.data() + offset);
        // Compared by subtraction, because adding a hostile length to the offset could overflow on
        // a 32-bit size type.
        if (length > png.size() - offset - 12)
        {
            return false;
        }
        const std::uint8_t* type = png.data() + offset + 4;
        const std::uint8_t* body = type + 4;
        uLong crc = crc32(0L, Z_NULL, 0);
        // The checksum covers the type and the body but not the length field, hence 4 + length.
        crc = crc32(crc, type, static_cast<uInt>(4 + length));
        if (static_cast<std::uint32_t>(crc) != BigEndian32(body + length))
        {
            return false;
        }
        if (std::memcmp(type, "IDAT", 4) == 0)
        {
            data.insert(data.end(), body, body + length);
        }
        else if (std::memcmp(type, "IEND", 4) == 0)
        {
            // Reading stops here and bytes after this chunk are ignored. A file without any image
            // data fails.
            return length == 0 && !data.empty();
        }
        offset += 12 + static_cast<std::size_t>(length);
    }
}

// The zlib stream must fill `out` exactly, end there and leave no input over. Both
// sizes stay far below 4 GiB (the package and texture limits), so one call does.
bool Inflate(const std::vector<std::uint8_t>& compressed, std::span<std::uint8_t> out)
{
    if (compressed.size() > 0xFFFFFFFFu || out.size() > 0xFFFFFFFFu)
    {
        return false;
    }
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
    {
        return false;
    }
    stream.next_in = const_cast<Bytef*>(compressed.data());
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    // Z_FINISH asks for the whole stream in one call; an output buffer that is too small ends in a
    // status other than Z_STREAM_END.
    const int status = inflate(&stream, Z_FINISH);
    const bool complete = status == Z_STREAM_END && stream.avail_out == 0 && stream.avail_in == 0;
    inflateEnd(&stream);
    return complete;
}

// Predicts a byte from left (a), above (b) and upper left (c) by taking the one nearest to a + b -
// c. For 10, 20 and 15 the estimate is 15, so c wins. Ties go to a, then b, and that order must
// match the encoder's. The arithmetic is in int because the estimate can leave the byte range.
std::uint8_t Paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p;
    const int pb = p > b ? p - b : b - p;
    const int pc = p > c ? p - c : c - p;
    if (pa <= pb && pa <= pc)
    {
        return static_cast<std::uint8_t>(a);
    }
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// Undoes the row filters in place and spreads the samples over `out`, which must hold width * 4 *
// height * 2 bytes. The order of rows matters, because each filter reads the already restored row
// above it.
template <std::size_t N>
bool PackPasses(std::span<std::uint8_t> inflated, const std::array<PngPass, N>& passes, std::uint32_t width,
                std::uint32_t height, std::span<std::byte> out)
{
    const std::size_t upperStride = static_cast<std::size_t>(width) * 4;
    const std::size_t lowerOffset = upperStride * height;
    std::size_t offset = 0;
    std::vector<std::uint8_t> zeros;
    for (const PngPass& pass : passes)
    {
        const std::uint32_t columns = PassCount(pass.xStart, pass.xStep, width);
        const std::uint32_t rows = PassCount(pass.yStart, pass.yStep, height);
        if (columns == 0 || rows == 0)
        {
            continue;
        }
        const std::size_t rowBytes = static_cast<std::size_t>(columns) * kBytesPerPixel;
        // Each pass is filtered as a separate image, so its first row sees zeros above it. The row
        // is resized per pass because the widths differ.
        zeros.assign(rowBytes, 0);
        const std::uint8_t* previous = zeros.data();
        for (std::uint32_t j = 0; j < rows; ++j)
        {
            if (inflated.size() - offset < rowBytes + 1)
            {
                return false;
            }
            const std::uint8_t filter = inflated[offset];
            std::uint8_t* row = inflated.data() + offset + 1;
            offset += rowBytes + 1;
            switch (filter)
            {
            case 0:
                break;
            case 1:
                // The first pixel has no left neighbour and counts it as zero, so its bytes are
                // already final.
                for (std::size_t i = kBytesPerPixel; i < rowBytes; ++i)
                {
                    row[i] = static_cast<std::uint8_t>(row[i] + row[i - kBytesPerPixel]);
                }
                break;
            case 2:
                for (std::size_t i = 0; i < rowBytes; ++i)
                {
                    row[i] = static_cast<std::uint8_t>(row[i] + previous[i]);
                }
                break;
            case 3:
                for (std::size_t i = 0; i < rowBytes; ++i)
                {
                    // The sum is formed in int and so keeps its ninth bit before halving.
                    const int left = i >= kBytesPerPixel ? row[i - kBytesPerPixel] : 0;
                    row[i] = static_cast<std::uint8_t>(row[i] + ((left + previous[i]) >> 1));
                }
                break;
            case 4:
                for (std::size_t i = 0; i < rowBytes; ++i)
                {
                    const int left = i >= kBytesPerPixel ? row[i - kBytesPerPixel] : 0;
                    const int upperLeft = i >= kBytesPerPixel ? previous[i - kBytesPerPixel] : 0;
                    row[i] = static_cast<std::uint8_t>(row[i] + Paeth(left, previous[i], upperLeft));
                }
                break;
            default:
                return false;
            }
            const std::size_t y = pass.yStart + static_cast<std::size_t>(j) * pass.yStep;
            auto* pixels = reinterpret_cast<std::uint8_t*>(out.data());
            for (std::uint32_t i = 0; i < columns; ++i)
            {
                const std::size_t x = pass.xStart + static_cast<std::size_t>(i) * pass.xStep;
                const std::uint8_t* source = row + static_cast<std::size_t>(i) * kBytesPerPixel;
                // A red sample of 0xABCD stores 0xAB in the upper half and 0xCD at the same
                // position `height` rows further down. The blue sample, bytes 4 and 5, is dropped,
                // and both halves are opaque.
                std::uint8_t* upper = pixels + y * upperStride + x * 4;
                std::uint8_t* lower = upper + lowerOffset;
                // Blue, green, red, alpha in memory: red and green stay, alpha goes to blue.
                upper[0] = source[6];
                upper[1] = source[2];
                upper[2] = source[0];
                upper[3] = 255;
                lower[0] = source[7];
                lower[1] = source[3];
                lower[2] = source[1];
                lower[3] = 255;
            }
            previous = row;
        }
    }
    return offset == inflated.size();
}

// One filter byte precedes each row. A 2 x 2 image takes 2 * (1 + 16) = 34 bytes sequentially, but
// 9 + 9 + 17 = 35 interlaced. Empty passes have no rows in the stream and add nothing, just as
// PackPasses skips them.
template <std::size_t N>
std::size_t ExpectedSize(const std::array<PngPass, N>& passes, std::uint32_t w, std::uint32_t h)
{
    std::size_t size = 0;
    for (const PngPass& pass : passes)
    {
        const std::size_t columns = PassCount(pass.xStart, pass.xStep, w);
        const std::size_t rows = PassCount(pass.yStart, pass.yStep, h);
        if (columns > 0 && rows > 0)
        {
            size += rows * (1 + kBytesPerPixel * columns);
        }
    }
    return size;
}

// Every fault in the input gives this same error; only a failed write reports another.
CoreResult Refuse()
{
    return Localization::Failure(CoreErrorCode::InvalidArgument, kUvTextureKey);
}

} // namespace

CoreResult StoreUvTexture(std::span<const std::byte> bytes, const std::filesystem::path& texture)
{
    const std::span<const std::uint8_t> png(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    // The size test comes first, since the signature and the 13-byte header chunk with its framing
    // fill 33 bytes and the fixed offsets below rely on them.
    if (png.size() < 33 || std::memcmp(png.data(), kSignature.data(), kSignature.size()) != 0 ||
        BigEndian32(png.data() + 8) != 13 || std::memcmp(png.data() + 12, "IHDR", 4) != 0)
    {
        return Refuse();
    }
    const std::uint32_t width = BigEndian32(png.data() + 16);
    const std::uint32_t height = BigEndian32(png.data() + 20);
    const std::uint8_t interlace = png[28];
    // Accepts only 16 bits per channel, colour type 6 (RGBA), the standard compression and filter
    // methods, and interlacing off or Adam7. The product is taken in 64 bits.
    if (width < 1 || width > kMaxWidth || height < 1 || height > kMaxHeight ||
        static_cast<std::uint64_t>(width) * height > kMaxPixels || png[24] != 16 || png[25] != 6 || png[26] != 0 ||
        png[27] != 0 || interlace > 1)
    {
        return Refuse();
    }
    const std::size_t expected =
        interlace == 1 ? ExpectedSize(kAdam7, width, height) : ExpectedSize(kSequential, width, height);
    std::vector<std::uint8_t> compressed;
    if (!ReadImageData(png, compressed))
    {
        return Refuse();
    }
    // Both buffers are written whole before they are read, so they skip zero-filling.
    const std::unique_ptr<std::uint8_t[]> inflatedBuffer = std::make_unique_for_overwrite<std::uint8_t[]>(expected);
    const std::span<std::uint8_t> inflated(inflatedBuffer.get(), expected);
    if (!Inflate(compressed, inflated))
    {
        return Refuse();
    }
    compressed = {};
    const std::size_t pixelBytes = static_cast<std::size_t>(width) * 4 * height * 2;
    const std::unique_ptr<std::byte[]> pixelBuffer = std::make_unique_for_overwrite<std::byte[]>(pixelBytes);
    const std::span<std::byte> pixels(pixelBuffer.get(), pixelBytes);
    const bool packed = interlace == 1 ? PackPasses(inflated, kAdam7, width, height, pixels)
                                       : PackPasses(inflated, kSequential, width, height, pixels);
    if (!packed)
    {
        return Refuse();
    }
    std::filesystem::create_directories(texture.parent_path());
    const Image::PngWriteResult written = Image::WriteBgra8Atomically(texture, pixels, width, height * 2, width * 4);
    if (!written.succeeded)
    {
        return Localization::Failure(CoreErrorCode::StorageFailed,
                                     L"virtualSet.error.io.VirtualSetUvMap.StoreUvTexture");
    }
    return CoreOk();
}

} // namespace Orvex::Native::Core::VirtualSets
