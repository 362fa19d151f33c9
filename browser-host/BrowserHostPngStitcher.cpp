#include "browser-host/BrowserHostPngStitcher.h"

#include <zlib.h>

#include <array>
#include <cstring>
#include <string_view>

namespace Orvex::BrowserHost
{
namespace
{

constexpr std::array<unsigned char, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::size_t kMinimumBandBytes = 45;
constexpr std::size_t kDeflateChunkBytes = 65536;

std::uint32_t ReadBigEndian(const std::byte* at)
{
    return (std::uint32_t{std::to_integer<unsigned char>(at[0])} << 24) |
           (std::uint32_t{std::to_integer<unsigned char>(at[1])} << 16) |
           (std::uint32_t{std::to_integer<unsigned char>(at[2])} << 8) | std::to_integer<unsigned char>(at[3]);
}

void WriteBigEndian(std::byte* at, std::uint32_t value)
{
    at[0] = std::byte(value >> 24);
    at[1] = std::byte(value >> 16);
    at[2] = std::byte(value >> 8);
    at[3] = std::byte(value);
}

bool IsKeptColourChunk(std::string_view type)
{
    return type == "cICP" || type == "gAMA" || type == "sRGB" || type == "iCCP" || type == "pHYs";
}

// The one deflate stream of the output; ended on every path.
class RowPacker
{
public:
    explicit RowPacker(std::ostream& stream) : stream_(stream)
    {
        ready_ = deflateInit(&zstream_, 1) == Z_OK;
    }
    RowPacker(const RowPacker&) = delete;
    RowPacker& operator=(const RowPacker&) = delete;
    ~RowPacker()
    {
        if (ready_)
        {
            deflateEnd(&zstream_);
        }
    }

    // Packs `rows` without flushing; each call of the compressor that produces
    // bytes becomes one IDAT chunk.
    bool Pack(std::byte* rows, std::size_t size) { return Run(rows, size, Z_NO_FLUSH); }
    bool Finish() { return Run(nullptr, 0, Z_FINISH); }

private:
    bool Run(std::byte* input, std::size_t size, int flush)
    {
        if (!ready_)
        {
            return false;
        }
        zstream_.next_in = reinterpret_cast<Bytef*>(input);
        zstream_.avail_in = static_cast<uInt>(size);
        for (;;)
        {
            zstream_.next_out = reinterpret_cast<Bytef*>(out_.data());
            zstream_.avail_out = static_cast<uInt>(out_.size());
            const int result = deflate(&zstream_, flush);
            if (result == Z_STREAM_ERROR)
            {
                return false;
            }
            const std::size_t produced = out_.size() - zstream_.avail_out;
            if (produced > 0)
            {
                total_ += produced;
                if (total_ > kPngStitchMaxCompressedBytes)
                {
                    return false;
                }
                WritePngChunk(stream_, "IDAT", out_.data(), produced);
            }
            if (flush == Z_FINISH ? result == Z_STREAM_END : zstream_.avail_in == 0 && zstream_.avail_out > 0)
            {
                return true;
            }
            if (result == Z_BUF_ERROR && produced == 0)
            {
                return false;
            }
        }
    }

    std::ostream& stream_;
    z_stream zstream_{};
    bool ready_ = false;
    std::uint64_t total_ = 0;
    std::array<std::byte, kDeflateChunkBytes> out_{};
};

struct BandHeader
{
    std::uint32_t height = 0;
    std::byte bitDepth{};
    std::byte colourType{};
    std::byte compression{};
    std::byte filter{};
    std::byte interlace{};

    bool SameFormat(const BandHeader& other) const
    {
        return bitDepth == other.bitDepth && colourType == other.colourType && compression == other.compression &&
               filter == other.filter && interlace == other.interlace;
    }
};

// Walks one band's chunks, checking every length and CRC; collects its IDAT data and,
// for the first band, writes the signature, the output header and the kept chunks.
bool ReadBand(std::ostream& stream, const std::vector<std::byte>& image, bool first, std::uint32_t width,
              std::uint32_t height, BandHeader& header, std::vector<std::byte>& packed)
{
    if (image.size() < kMinimumBandBytes || std::memcmp(image.data(), kSignature.data(), kSignature.size()) != 0)
    {
        return false;
    }
    bool headerSeen = false;
    std::size_t offset = kSignature.size();
    for (;;)
    {
        if (image.size() - offset < 12)
        {
            return false;
        }
        const std::uint32_t length = ReadBigEndian(image.data() + offset);
        if (length > image.size() - offset - 12)
        {
            return false;
        }
        const std::byte* type = image.data() + offset + 4;
        const std::byte* data = type + 4;
        const std::uint32_t crc =
            static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(type), length + 4));
        if (crc != ReadBigEndian(data + length))
        {
            return false;
        }
        const std::string_view name(reinterpret_cast<const char*>(type), 4);
        offset += std::size_t{length} + 12;
        if (!headerSeen)
        {
            if (name != "IHDR" || length != 13)
            {
                return false;
            }
            BandHeader band;
            band.height = ReadBigEndian(data + 4);
            band.bitDepth = data[8];
            band.colourType = data[9];
            band.compression = data[10];
            band.filter = data[11];
            band.interlace = data[12];
            const bool shapeValid = ReadBigEndian(data) == width && band.bitDepth == std::byte{8} &&
                                    (band.colourType == std::byte{2} || band.colourType == std::byte{6}) &&
                                    band.compression == std::byte{0} && band.filter == std::byte{0} &&
                                    band.interlace == std::byte{0} && band.height >= 1 &&
                                    band.height <= kPngBandMaxRows;
            if (!shapeValid || (!first && !band.SameFormat(header)))
            {
                return false;
            }
            header = band;
            headerSeen = true;
            if (first)
            {
                stream.write(reinterpret_cast<const char*>(kSignature.data()), kSignature.size());
                std::array<std::byte, 13> outputHeader;
                std::memcpy(outputHeader.data(), data, outputHeader.size());
                WriteBigEndian(outputHeader.data() + 4, height);
                WritePngChunk(stream, "IHDR", outputHeader.data(), outputHeader.size());
            }
        }
        else if (name == "IDAT")
        {
            packed.insert(packed.end(), data, data + length);
        }
        else if (name == "IEND")
        {
            return true;
        }
        else if (first && IsKeptColourChunk(name))
        {
            char kept[5] = {};
            std::memcpy(kept, name.data(), 4);
            WritePngChunk(stream, kept, data, length);
        }
    }
}

// Rows at a band's top referred to the row above it, which the band does not have
// (the engine encoded it as a picture of its own, so "above" meant zeros). Against
// the stitched picture's previous row they must say the same: Up over zeros is None,
// Paeth over zeros picks the left neighbour, which is Sub. Average over zeros halves
// the left neighbour, which no filter over a real row expresses.
bool RepairFirstRow(std::byte& filter)
{
    switch (std::to_integer<unsigned char>(filter))
    {
    case 0:
    case 1:
        return true;
    case 2:
        filter = std::byte{0};
        return true;
    case 4:
        filter = std::byte{1};
        return true;
    default:
        return false;
    }
}

} // namespace

void WritePngChunk(std::ostream& stream, const char (&type)[5], const std::byte* data, std::size_t size)
{
    std::array<std::byte, 4> length;
    WriteBigEndian(length.data(), static_cast<std::uint32_t>(size));
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    if (size > 0)
    {
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size));
    }
    std::array<std::byte, 4> check;
    WriteBigEndian(check.data(), static_cast<std::uint32_t>(crc));
    stream.write(reinterpret_cast<const char*>(length.data()), 4);
    stream.write(type, 4);
    if (size > 0)
    {
        stream.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    stream.write(reinterpret_cast<const char*>(check.data()), 4);
}

bool WritePngRows(std::ostream& stream, std::span<const std::vector<std::byte>> images, std::uint32_t width,
                  std::uint32_t height)
{
    if (images.empty() || width == 0)
    {
        return false;
    }
    RowPacker packer(stream);
    BandHeader header;
    std::vector<std::byte> packed;
    std::vector<std::byte> rows;
    std::uint64_t rowsSoFar = 0;
    for (std::size_t index = 0; index < images.size(); ++index)
    {
        packed.clear();
        if (!ReadBand(stream, images[index], index == 0, width, height, header, packed))
        {
            return false;
        }
        if (rowsSoFar + header.height > height)
        {
            return false;
        }
        const std::size_t pixelBytes = header.colourType == std::byte{6} ? 4 : 3;
        const std::size_t rowBytes = 1 + std::size_t{width} * pixelBytes;
        const std::size_t expected = rowBytes * header.height;
        rows.resize(expected);
        uLongf unpacked = static_cast<uLongf>(expected);
        if (uncompress(reinterpret_cast<Bytef*>(rows.data()), &unpacked, reinterpret_cast<const Bytef*>(packed.data()),
                       static_cast<uLong>(packed.size())) != Z_OK ||
            unpacked != expected)
        {
            return false;
        }
        if (!RepairFirstRow(rows[0]))
        {
            return false;
        }
        for (std::size_t row = 0; row < header.height; ++row)
        {
            if (std::to_integer<unsigned char>(rows[row * rowBytes]) > 4)
            {
                return false;
            }
        }
        if (!packer.Pack(rows.data(), rows.size()))
        {
            return false;
        }
        rowsSoFar += header.height;
    }
    if (rowsSoFar != height || !packer.Finish())
    {
        return false;
    }
    WritePngChunk(stream, "IEND", nullptr, 0);
    return static_cast<bool>(stream);
}

} // namespace Orvex::BrowserHost
