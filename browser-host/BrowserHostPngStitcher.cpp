#include "browser-host/BrowserHostPngStitcher.h"

// The decompressor reads the bands in place: its input pointers are const.
#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string_view>

namespace Orvex::BrowserHost
{
namespace
{

constexpr std::array<unsigned char, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::size_t kMinimumBandBytes = 45;
constexpr std::size_t kIdatBytes = 65536;
constexpr std::size_t kUnpackBytes = 131072;
// The farthest a deflate match reaches back.
constexpr std::uint64_t kDeflateWindow = 32768;
constexpr uLong kAdlerModulus = 65521;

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

// The output's one zlib stream, written as IDAT chunks of at most 65,536 bytes. Deflate
// packs its bits from the lowest bit of each byte up and a block needs nothing of the
// blocks before it but their output, so the blocks of another stream can be appended at
// any bit position.
class IdatWriter
{
public:
    explicit IdatWriter(std::ostream& stream) : stream_(stream)
    {
        // A zlib header for a 32 KiB window, marked as made by the fastest compressor.
        const std::array<std::byte, 2> header{std::byte{0x78}, std::byte{0x01}};
        AppendBytes(header.data(), header.size());
    }

    bool Ok() const { return ok_; }

    void PutBits(std::uint32_t value, unsigned count)
    {
        bits_ |= std::uint64_t{value} << pending_;
        pending_ += count;
        while (pending_ >= 8)
        {
            const std::byte byte{static_cast<unsigned char>(bits_)};
            AppendBytes(&byte, 1);
            bits_ >>= 8;
            pending_ -= 8;
        }
    }

    // Appends one deflate block of another stream: bits [first, end) of `source`,
    // with its last-block bit (its first bit) cleared, since the output ends with a last
    // block of its own. Coded blocks are copied bit for bit; a stored block is aligned
    // to its own stream's bytes, so its header is written again and padded to ours.
    void CopyBlock(const std::byte* source, std::uint64_t first, std::uint64_t end)
    {
        if (first >= end)
        {
            return;
        }
        const unsigned type = Bit(source, first + 1) | (Bit(source, first + 2) << 1);
        if (type == 0)
        {
            PutBits(0, 3);
            if (pending_ > 0)
            {
                PutBits(0, 8 - pending_);
            }
            const std::uint64_t stored = (first + 3 + 7) / 8;
            AppendBytes(source + stored, static_cast<std::size_t>(end / 8 - stored));
            return;
        }
        CopyBits(source, first, end);
    }

    // Hands the bits of an unfinished byte to a compressor that continues the stream
    // from there (its output then starts at a byte boundary of ours).
    bool HandOverPendingBits(z_stream& compressor)
    {
        if (pending_ > 0 && deflatePrime(&compressor, static_cast<int>(pending_), static_cast<int>(bits_)) != Z_OK)
        {
            return false;
        }
        bits_ = 0;
        pending_ = 0;
        return true;
    }

    void AppendBytes(const std::byte* data, std::size_t size)
    {
        while (size > 0 && ok_)
        {
            const std::size_t room = std::min(size, buffer_.size() - used_);
            std::memcpy(buffer_.data() + used_, data, room);
            used_ += room;
            data += room;
            size -= room;
            if (used_ == buffer_.size())
            {
                WriteChunk();
            }
        }
    }

    // Ends the stream with an empty last block (fixed codes: the last-block bit, type
    // 1, the 7-bit end code), the padding to a byte and the checksum of all rows.
    bool Finish(uLong adler)
    {
        PutBits(1, 1);
        PutBits(1, 2);
        PutBits(0, 7);
        if (pending_ > 0)
        {
            PutBits(0, 8 - pending_);
        }
        std::array<std::byte, 4> check;
        WriteBigEndian(check.data(), static_cast<std::uint32_t>(adler));
        AppendBytes(check.data(), check.size());
        if (used_ > 0)
        {
            WriteChunk();
        }
        return ok_;
    }

private:
    static unsigned Bit(const std::byte* source, std::uint64_t at)
    {
        return std::to_integer<unsigned>(source[at / 8] >> (at % 8)) & 1u;
    }

    // Bits [first, end) of `source`, the first of them written as 0.
    void CopyBits(const std::byte* source, std::uint64_t first, std::uint64_t end)
    {
        PutBits(0, 1);
        std::uint64_t at = first + 1;
        while (at < end && at % 8 != 0)
        {
            PutBits(Bit(source, at), 1);
            ++at;
        }
        const std::byte* bytes = source + at / 8;
        std::size_t whole = static_cast<std::size_t>((end - at) / 8);
        at += std::uint64_t{whole} * 8;
        if (pending_ == 0)
        {
            AppendBytes(bytes, whole);
        }
        else
        {
            // Four bytes at a time through the bit buffer, which holds fewer than 8 bits
            // between words.
            std::array<std::byte, 4096> shifted;
            while (whole > 0)
            {
                const std::size_t words = std::min(whole / 4, shifted.size() / 4);
                if (words == 0)
                {
                    break;
                }
                for (std::size_t word = 0; word < words; ++word)
                {
                    std::uint32_t value;
                    std::memcpy(&value, bytes, 4);
                    bits_ |= std::uint64_t{value} << pending_;
                    const auto out = static_cast<std::uint32_t>(bits_);
                    std::memcpy(shifted.data() + word * 4, &out, 4);
                    bits_ >>= 32;
                    bytes += 4;
                }
                whole -= words * 4;
                AppendBytes(shifted.data(), words * 4);
            }
            for (; whole > 0; --whole, ++bytes)
            {
                PutBits(std::to_integer<unsigned>(*bytes), 8);
            }
        }
        for (; at < end; ++at)
        {
            PutBits(Bit(source, at), 1);
        }
    }

    void WriteChunk()
    {
        total_ += used_;
        if (total_ > kPngStitchMaxCompressedBytes)
        {
            ok_ = false;
            return;
        }
        WritePngChunk(stream_, "IDAT", buffer_.data(), used_);
        used_ = 0;
    }

    std::ostream& stream_;
    std::uint64_t bits_ = 0;
    unsigned pending_ = 0;
    bool ok_ = true;
    std::uint64_t total_ = 0;
    std::size_t used_ = 0;
    std::array<std::byte, kIdatBytes> buffer_{};
};

// A raw level-1 compressor for the start of a band whose first row changed; made on
// first use and reused for later bands.
class PrefixPacker
{
public:
    PrefixPacker() = default;
    PrefixPacker(const PrefixPacker&) = delete;
    PrefixPacker& operator=(const PrefixPacker&) = delete;
    ~PrefixPacker()
    {
        if (ready_)
        {
            deflateEnd(&zstream_);
        }
    }

    bool Start(IdatWriter& writer)
    {
        if (!ready_)
        {
            ready_ = deflateInit2(&zstream_, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
            if (!ready_)
            {
                return false;
            }
        }
        else if (deflateReset(&zstream_) != Z_OK)
        {
            return false;
        }
        return writer.HandOverPendingBits(zstream_);
    }

    bool Pack(IdatWriter& writer, std::byte* rows, std::size_t size) { return Run(writer, rows, size, Z_NO_FLUSH); }

    // Ends the packed part on a byte boundary with no last-block bit, so the band's
    // own blocks can follow.
    bool Flush(IdatWriter& writer) { return Run(writer, nullptr, 0, Z_SYNC_FLUSH); }

private:
    bool Run(IdatWriter& writer, std::byte* input, std::size_t size, int flush)
    {
        zstream_.next_in = reinterpret_cast<const Bytef*>(input);
        zstream_.avail_in = static_cast<uInt>(size);
        do
        {
            zstream_.next_out = reinterpret_cast<Bytef*>(out_.data());
            zstream_.avail_out = static_cast<uInt>(out_.size());
            if (deflate(&zstream_, flush) == Z_STREAM_ERROR)
            {
                return false;
            }
            writer.AppendBytes(out_.data(), out_.size() - zstream_.avail_out);
        } while (zstream_.avail_out == 0);
        return writer.Ok();
    }

    z_stream zstream_{};
    bool ready_ = false;
    std::array<std::byte, kIdatBytes> out_{};
};

// The band's own decompressor; ended on every path.
class BandUnpacker
{
public:
    BandUnpacker() { ready_ = inflateInit(&zstream_) == Z_OK; }
    BandUnpacker(const BandUnpacker&) = delete;
    BandUnpacker& operator=(const BandUnpacker&) = delete;
    ~BandUnpacker()
    {
        if (ready_)
        {
            inflateEnd(&zstream_);
        }
    }
    bool Ready() const { return ready_; }
    z_stream& Stream() { return zstream_; }

private:
    z_stream zstream_{};
    bool ready_ = false;
};

// The checksum of `length` bytes whose first byte changed from `before` to `after`:
// that byte adds once to the sum and `length` times to the sum of sums.
uLong AdlerWithFirstByte(uLong adler, std::uint64_t length, unsigned before, unsigned after)
{
    const uLong change = (kAdlerModulus + after - before) % kAdlerModulus;
    const uLong sum = ((adler & 0xffff) + change) % kAdlerModulus;
    const uLong sums = ((adler >> 16) + static_cast<uLong>(length % kAdlerModulus) * change) % kAdlerModulus;
    return (sums << 16) | sum;
}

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

// Appends one band's rows to the output stream without compressing them again. The
// band's zlib data is unpacked once, block by block, to check its rows and find where
// its blocks begin and end; its blocks are then copied bit for bit. Only a band whose
// first filter byte was rewritten is compressed anew, from its start up to the first
// block boundary past one window, where no later match can reach back to that byte.
// `adler` receives the checksum of the rows as written.
bool AppendBand(IdatWriter& writer, PrefixPacker& prefix, const std::vector<std::byte>& packed, std::size_t rowBytes,
                std::uint32_t rows, std::vector<std::byte>& unpacked, uLong& adler)
{
    BandUnpacker unpacker;
    if (!unpacker.Ready())
    {
        return false;
    }
    z_stream& zstream = unpacker.Stream();
    zstream.next_in = reinterpret_cast<const Bytef*>(packed.data());
    zstream.avail_in = static_cast<uInt>(packed.size());
    const std::uint64_t expected = std::uint64_t{rowBytes} * rows;
    std::uint64_t produced = 0;
    std::uint64_t nextRow = 0;
    // Where the band's next block to copy starts: just past the two-byte zlib header
    // (a header naming a preset dictionary fails in the decompressor).
    std::uint64_t copyFrom = 16;
    bool repacking = false;
    bool lastBlockEnded = false;
    unsigned firstBefore = 0;
    unsigned firstAfter = 0;
    for (;;)
    {
        zstream.next_out = reinterpret_cast<Bytef*>(unpacked.data());
        zstream.avail_out = static_cast<uInt>(unpacked.size());
        const int result = inflate(&zstream, Z_BLOCK);
        if (result != Z_OK && result != Z_STREAM_END)
        {
            return false;
        }
        const std::size_t size = unpacked.size() - zstream.avail_out;
        if (size > expected - produced)
        {
            return false;
        }
        for (; nextRow < produced + size; nextRow += rowBytes)
        {
            std::byte& filter = unpacked[static_cast<std::size_t>(nextRow - produced)];
            if (nextRow == 0)
            {
                firstBefore = std::to_integer<unsigned>(filter);
                if (!RepairFirstRow(filter))
                {
                    return false;
                }
                firstAfter = std::to_integer<unsigned>(filter);
                repacking = firstAfter != firstBefore;
                if (repacking && !prefix.Start(writer))
                {
                    return false;
                }
            }
            else if (std::to_integer<unsigned char>(filter) > 4)
            {
                return false;
            }
        }
        if (repacking && size > 0 && !prefix.Pack(writer, unpacked.data(), size))
        {
            return false;
        }
        produced += size;
        if (result == Z_STREAM_END)
        {
            break;
        }
        if ((zstream.data_type & 128) != 0)
        {
            // Between two blocks; the low bits count what is unread of the last byte.
            const std::uint64_t boundary = std::uint64_t{zstream.total_in} * 8 - (zstream.data_type & 7);
            lastBlockEnded = (zstream.data_type & 64) != 0;
            if (repacking)
            {
                if (produced > kDeflateWindow || lastBlockEnded)
                {
                    if (!prefix.Flush(writer))
                    {
                        return false;
                    }
                    repacking = false;
                    copyFrom = boundary;
                }
            }
            else
            {
                writer.CopyBlock(packed.data(), copyFrom, boundary);
                copyFrom = boundary;
                if (!writer.Ok())
                {
                    return false;
                }
            }
        }
    }
    if (produced != expected || !lastBlockEnded || repacking)
    {
        return false;
    }
    adler = firstAfter == firstBefore ? zstream.adler
                                      : AdlerWithFirstByte(zstream.adler, expected, firstBefore, firstAfter);
    return writer.Ok();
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
    BandHeader header;
    std::vector<std::byte> packed;
    std::vector<std::byte> unpacked(kUnpackBytes);
    std::unique_ptr<IdatWriter> writer;
    PrefixPacker prefix;
    uLong adler = adler32(0, nullptr, 0);
    std::uint64_t rowsSoFar = 0;
    for (std::size_t index = 0; index < images.size(); ++index)
    {
        packed.clear();
        // The band's IDAT data is smaller than the band: one allocation holds it.
        packed.reserve(images[index].size());
        if (!ReadBand(stream, images[index], index == 0, width, height, header, packed))
        {
            return false;
        }
        if (rowsSoFar + header.height > height)
        {
            return false;
        }
        if (writer == nullptr)
        {
            // After the first band's header and colour chunks.
            writer = std::make_unique<IdatWriter>(stream);
        }
        const std::size_t pixelBytes = header.colourType == std::byte{6} ? 4 : 3;
        const std::size_t rowBytes = 1 + std::size_t{width} * pixelBytes;
        uLong bandAdler = 0;
        if (!AppendBand(*writer, prefix, packed, rowBytes, header.height, unpacked, bandAdler))
        {
            return false;
        }
        adler = adler32_combine(adler, bandAdler, static_cast<z_off_t>(std::uint64_t{rowBytes} * header.height));
        rowsSoFar += header.height;
    }
    if (rowsSoFar != height || !writer->Finish(adler))
    {
        return false;
    }
    WritePngChunk(stream, "IEND", nullptr, 0);
    return static_cast<bool>(stream);
}

} // namespace Orvex::BrowserHost
