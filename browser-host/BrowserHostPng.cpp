#include "browser-host/BrowserHostPng.h"

#include <libdeflate.h>
#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Orvex::BrowserHost
{

struct EnginePngReader::LibpngRead
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::span<const std::byte> bytes;
    std::size_t offset = 0;
};

namespace
{

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kChunkHeaderBytes = 8;
constexpr std::size_t kChunkCrcBytes = 4;
constexpr std::uint32_t kLargestChunk = 0x7FFFFFFF;

std::uint32_t ReadBigEndian32(const std::byte* at) noexcept
{
    return (std::to_integer<std::uint32_t>(at[0]) << 24) | (std::to_integer<std::uint32_t>(at[1]) << 16) |
           (std::to_integer<std::uint32_t>(at[2]) << 8) | std::to_integer<std::uint32_t>(at[3]);
}

bool IsChunk(const std::byte* header, const char* type) noexcept
{
    return std::memcmp(header + 4, type, 4) == 0;
}

// a * b + c, or 0 when it does not fit.
std::size_t MultiplyAdd(std::size_t a, std::size_t b, std::size_t c) noexcept
{
    std::size_t product = 0;
    std::size_t sum = 0;
    if (__builtin_mul_overflow(a, b, &product) || __builtin_add_overflow(product, c, &sum))
    {
        return 0;
    }
    return sum;
}

// The five row filters of PNG: each byte was stored as its difference from a
// prediction made of the same channel of the pixel to the left (a), the one above (b)
// and the one above left (c). The predictions below work on whole BGRA pixels held in
// 32 bits, one byte a channel, each byte on its own (no carry crosses into the next).
enum RowFilter : std::uint8_t
{
    kFilterNone = 0,
    kFilterSub = 1,
    kFilterUp = 2,
    kFilterAverage = 3,
    kFilterPaeth = 4,
};

constexpr std::uint32_t kLowSevenBits = 0x7F7F7F7F;
constexpr std::uint32_t kHighBits = 0x80808080;

// Byte by byte: (x + y) mod 256.
constexpr std::uint32_t AddBytes(std::uint32_t x, std::uint32_t y) noexcept
{
    return ((x & kLowSevenBits) + (y & kLowSevenBits)) ^ ((x ^ y) & kHighBits);
}

struct PredictNone
{
    static std::uint32_t Predict(std::uint32_t, std::uint32_t, std::uint32_t) noexcept { return 0; }
};
struct PredictSub
{
    static std::uint32_t Predict(std::uint32_t a, std::uint32_t, std::uint32_t) noexcept { return a; }
};
struct PredictUp
{
    static std::uint32_t Predict(std::uint32_t, std::uint32_t b, std::uint32_t) noexcept { return b; }
};
struct PredictAverage
{
    // Byte by byte: (a + b) / 2, rounded down.
    static std::uint32_t Predict(std::uint32_t a, std::uint32_t b, std::uint32_t) noexcept
    {
        return (a & b) + (((a ^ b) >> 1) & kLowSevenBits);
    }
};
struct PredictPaeth
{
    static std::uint32_t Predict(std::uint32_t a, std::uint32_t b, std::uint32_t c) noexcept
    {
        std::uint32_t prediction = 0;
        for (int shift = 0; shift < 32; shift += 8)
        {
            const int left = static_cast<int>((a >> shift) & 0xFF);
            const int up = static_cast<int>((b >> shift) & 0xFF);
            const int upLeft = static_cast<int>((c >> shift) & 0xFF);
            const int pa = std::abs(up - upLeft);
            const int pb = std::abs(left - upLeft);
            const int pc = std::abs(left + up - 2 * upLeft);
            const int chosen = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
            prediction |= static_cast<std::uint32_t>(chosen) << shift;
        }
        return prediction;
    }
};

static_assert(std::endian::native == std::endian::little, "pixels are composed as little-endian words");

// Restores one row of `Channels`-byte RGB(A) pixels into BGRA. `filtered` is the row
// after its filter byte, `above` the row before in its final BGRA form (zeros above the
// first row). `row` may lie over the part of `filtered` already read: every pixel is
// loaded whole before its output is stored.
template <int Channels, typename Predictor>
void RestoreRow(const std::uint8_t* filtered, std::uint8_t* row, const std::uint8_t* above, std::uint32_t width)
{
    // Without alpha in the picture, the alpha byte is whatever the sums make of it until
    // it is set at the store.
    constexpr std::uint32_t kOpaque = Channels == 3 ? 0xFF000000u : 0u;
    std::uint32_t left = 0;
    std::uint32_t upLeft = 0;
    for (std::uint32_t x = 0; x < width; ++x)
    {
        const std::uint8_t* in = filtered + std::size_t{x} * Channels;
        std::uint32_t stored = std::uint32_t{in[2]} | (std::uint32_t{in[1]} << 8) | (std::uint32_t{in[0]} << 16);
        if constexpr (Channels == 4)
        {
            stored |= std::uint32_t{in[3]} << 24;
        }
        std::uint32_t up = 0;
        std::memcpy(&up, above + std::size_t{x} * 4, 4);
        const std::uint32_t pixel = AddBytes(stored, Predictor::Predict(left, up, upLeft)) | kOpaque;
        std::memcpy(row + std::size_t{x} * 4, &pixel, 4);
        left = pixel;
        upLeft = up;
    }
}

template <int Channels>
bool RestoreRow(std::uint8_t filter, const std::uint8_t* filtered, std::uint8_t* row, const std::uint8_t* above,
                std::uint32_t width)
{
    switch (filter)
    {
    case kFilterNone:
        RestoreRow<Channels, PredictNone>(filtered, row, above, width);
        return true;
    case kFilterSub:
        RestoreRow<Channels, PredictSub>(filtered, row, above, width);
        return true;
    case kFilterUp:
        RestoreRow<Channels, PredictUp>(filtered, row, above, width);
        return true;
    case kFilterAverage:
        RestoreRow<Channels, PredictAverage>(filtered, row, above, width);
        return true;
    case kFilterPaeth:
        RestoreRow<Channels, PredictPaeth>(filtered, row, above, width);
        return true;
    default:
        return false;
    }
}

// The two bytes before the deflate data: deflate with a window of at most 32 KB, the
// header's own check, and no preset dictionary.
bool IsZlibHeader(const std::byte* header) noexcept
{
    const auto method = std::to_integer<unsigned>(header[0]);
    const auto flags = std::to_integer<unsigned>(header[1]);
    return (method & 0x0F) == 8 && (method >> 4) <= 7 && ((method << 8) | flags) % 31 == 0 && (flags & 0x20) == 0;
}

void LibpngReadBytes(png_structp png, png_bytep out, std::size_t count)
{
    auto* read = static_cast<EnginePngReader::LibpngRead*>(png_get_io_ptr(png));
    if (count > read->bytes.size() - read->offset)
    {
        png_error(png, "truncated picture");
    }
    std::memcpy(out, read->bytes.data() + read->offset, count);
    read->offset += count;
}

// A damaged picture is dropped without a word: the host's output is no place for it.
[[noreturn]] void QuietError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// libpng leaves its calls by longjmp on an error: the two functions below hold no
// object with a destructor, so nothing is skipped.
bool LibpngReadHeader(EnginePngReader::LibpngRead& read, std::uint32_t& width, std::uint32_t& height)
{
    if (setjmp(png_jmpbuf(read.png)))
    {
        return false;
    }
    png_set_read_fn(read.png, &read, LibpngReadBytes);
    png_set_crc_action(read.png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_set_option(read.png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    png_read_info(read.png, read.info);
    width = png_get_image_width(read.png, read.info);
    height = png_get_image_height(read.png, read.info);

    const int colorType = png_get_color_type(read.png, read.info);
    png_set_expand(read.png);
    png_set_strip_16(read.png);
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0)
    {
        png_set_gray_to_rgb(read.png);
    }
    if ((colorType & PNG_COLOR_MASK_ALPHA) == 0 && !png_get_valid(read.png, read.info, PNG_INFO_tRNS))
    {
        png_set_filler(read.png, 0xff, PNG_FILLER_AFTER);
    }
    png_set_bgr(read.png);
    png_set_interlace_handling(read.png);
    png_read_update_info(read.png, read.info);
    return png_get_rowbytes(read.png, read.info) == std::size_t{width} * 4;
}

bool LibpngReadRows(EnginePngReader::LibpngRead& read, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(read.png)))
    {
        return false;
    }
    png_read_image(read.png, rows);
    return true;
}

} // namespace

std::size_t EnginePngInPlaceBytes(std::uint32_t width, std::uint32_t height) noexcept
{
    // The widest filtered row: four bytes a pixel and the filter byte.
    return MultiplyAdd(MultiplyAdd(width, 4, 1), height, 0);
}

EnginePngReader::EnginePngReader() : decompressor_(libdeflate_alloc_decompressor())
{
    if (decompressor_ == nullptr)
    {
        throw std::bad_alloc();
    }
}

EnginePngReader::~EnginePngReader()
{
    EndLibpngRead();
    libdeflate_free_decompressor(decompressor_);
}

void EnginePngReader::EndLibpngRead() noexcept
{
    if (libpng_ != nullptr)
    {
        png_destroy_read_struct(&libpng_->png, &libpng_->info, nullptr);
        delete libpng_;
        libpng_ = nullptr;
    }
}

bool EnginePngReader::Begin(std::span<std::byte> bytes)
{
    EndLibpngRead();
    bytes_ = bytes;
    channels_ = 0;
    width_ = 0;
    height_ = 0;
    headerRead_ = false;
    const std::size_t size = bytes.size();
    constexpr std::size_t kHeaderChunkBytes = 13;
    if (size < sizeof(kSignature) + kChunkHeaderBytes + kHeaderChunkBytes + kChunkCrcBytes ||
        std::memcmp(bytes.data(), kSignature, sizeof(kSignature)) != 0)
    {
        return false;
    }
    const std::byte* header = bytes.data() + sizeof(kSignature);
    if (ReadBigEndian32(header) != kHeaderChunkBytes || !IsChunk(header, "IHDR"))
    {
        return false;
    }
    const std::byte* fields = header + kChunkHeaderBytes;
    const std::uint32_t width = ReadBigEndian32(fields);
    const std::uint32_t height = ReadBigEndian32(fields + 4);
    const auto depth = std::to_integer<unsigned>(fields[8]);
    const auto colorType = std::to_integer<unsigned>(fields[9]);
    const bool plainLayout = fields[10] == std::byte{0} && fields[11] == std::byte{0} && fields[12] == std::byte{0};
    if (width == 0 || height == 0 || width > kLargestChunk || height > kLargestChunk)
    {
        return false;
    }
    bool engineKind = depth == 8 && (colorType == 2 || colorType == 6) && plainLayout;

    // The chunks up to the first of the compressed data; a transparent colour key is
    // left to libpng.
    std::size_t at = sizeof(kSignature) + kChunkHeaderBytes + kHeaderChunkBytes + kChunkCrcBytes;
    while (engineKind)
    {
        if (size - at < kChunkHeaderBytes)
        {
            return false;
        }
        const std::uint32_t length = ReadBigEndian32(bytes.data() + at);
        if (length > kLargestChunk || IsChunk(bytes.data() + at, "IEND"))
        {
            return false;
        }
        if (IsChunk(bytes.data() + at, "IDAT"))
        {
            break;
        }
        if (IsChunk(bytes.data() + at, "tRNS"))
        {
            engineKind = false;
            break;
        }
        if (size - at - kChunkHeaderBytes < std::size_t{length} + kChunkCrcBytes)
        {
            return false;
        }
        at += kChunkHeaderBytes + length + kChunkCrcBytes;
    }
    if (engineKind)
    {
        channels_ = colorType == 6 ? 4 : 3;
        firstIdat_ = at;
        width_ = width;
        height_ = height;
        headerRead_ = true;
        return true;
    }

    libpng_ = new LibpngRead;
    libpng_->bytes = bytes;
    libpng_->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, IgnoreWarning);
    libpng_->info = libpng_->png != nullptr ? png_create_info_struct(libpng_->png) : nullptr;
    if (libpng_->info == nullptr || !LibpngReadHeader(*libpng_, width_, height_))
    {
        EndLibpngRead();
        return false;
    }
    headerRead_ = true;
    return true;
}

bool EnginePngReader::ReadBgra(std::uint8_t* pixels, std::size_t bytesPerRow, std::size_t capacity)
{
    const std::size_t rowsBytes = MultiplyAdd(bytesPerRow, height_ - 1, std::size_t{width_} * 4);
    if (!headerRead_ || bytesPerRow < std::size_t{width_} * 4 || rowsBytes == 0 || capacity < rowsBytes)
    {
        return false;
    }
    headerRead_ = false;
    if (libpng_ == nullptr)
    {
        return ReadEngineKind(pixels, bytesPerRow, capacity);
    }
    std::vector<png_bytep> rows(height_);
    for (std::uint32_t y = 0; y < height_; ++y)
    {
        rows[y] = pixels + y * bytesPerRow;
    }
    const bool read = LibpngReadRows(*libpng_, rows.data());
    EndLibpngRead();
    return read;
}

bool EnginePngReader::ReadEngineKind(std::uint8_t* pixels, std::size_t bytesPerRow, std::size_t capacity)
{
    // The IDAT chunks hold one zlib stream between them: their data is moved together,
    // in place, after the first's.
    std::byte* data = bytes_.data();
    const std::size_t size = bytes_.size();
    const std::size_t start = firstIdat_ + kChunkHeaderBytes;
    std::size_t end = start;
    for (std::size_t at = firstIdat_; size - at >= kChunkHeaderBytes && IsChunk(data + at, "IDAT");)
    {
        const std::uint32_t length = ReadBigEndian32(data + at);
        if (length > kLargestChunk || size - at - kChunkHeaderBytes < length)
        {
            return false;
        }
        std::memmove(data + end, data + at + kChunkHeaderBytes, length);
        end += length;
        at += kChunkHeaderBytes + length;
        if (size - at < kChunkCrcBytes)
        {
            break;
        }
        at += kChunkCrcBytes;
    }
    constexpr std::size_t kZlibHeaderBytes = 2;
    if (end - start < kZlibHeaderBytes || !IsZlibHeader(data + start))
    {
        return false;
    }

    const std::size_t filteredRowBytes = std::size_t{width_} * channels_ + 1;
    const std::size_t filteredBytes = MultiplyAdd(filteredRowBytes, height_, 0);
    if (filteredBytes == 0)
    {
        return false;
    }
    // Each BGRA row is at least as long as its filtered row, so rows unfiltered forward
    // from the start never reach the filtered bytes still to be read at the end.
    std::uint8_t* filtered = nullptr;
    if (capacity >= filteredBytes)
    {
        filtered = pixels + (capacity - filteredBytes);
    }
    else
    {
        filtered_.resize(filteredBytes);
        filtered = filtered_.data();
    }
    // The raw deflate data: the zlib checksum after it is not read.
    if (libdeflate_deflate_decompress(decompressor_, data + start + kZlibHeaderBytes, end - start - kZlibHeaderBytes,
                                      filtered, filteredBytes, nullptr) != LIBDEFLATE_SUCCESS)
    {
        return false;
    }
    zeroRow_.resize(std::size_t{width_} * 4);
    const std::uint8_t* above = zeroRow_.data();
    for (std::uint32_t y = 0; y < height_; ++y)
    {
        const std::uint8_t* row = filtered + y * filteredRowBytes;
        std::uint8_t* out = pixels + y * bytesPerRow;
        const bool restored = channels_ == 4 ? RestoreRow<4>(row[0], row + 1, out, above, width_)
                                             : RestoreRow<3>(row[0], row + 1, out, above, width_);
        if (!restored)
        {
            return false;
        }
        above = out;
    }
    return true;
}

} // namespace Orvex::BrowserHost
