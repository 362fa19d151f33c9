/*
 * Learns an image's size, frame count and looping from the structures of its container, without
 * decoding pixels. ProbeImageHeader wraps the stream in a Reader and passes it to Dispatch, which
 * reads twelve bytes, picks the format by signature and calls one probe for it. Dispatch has moved
 * the stream by then, so each probe first seeks to an offset counted from the start of the stream.
 * It then walks its chunks, blocks or directories and reports a problem as a Failure sentence. A
 * probe that gets through ends in Complete, which applies the size limits and is the one place
 * that fills the result.
 */
#include "foundation/image/ImageHeaderProbe.h"

#include "foundation/text/Ascii.h"

#include <array>
#include <cstring>
#include <limits>
#include <unordered_set>

namespace Orvex::Native::Core::Image
{

namespace
{

// Null when the header was read, else what was wrong with it.
using Failure = const wchar_t*;

using Bytes = const unsigned char*;

// Assembled byte by byte, so neither the machine's byte order nor the alignment of `b` matters: 34
// 12 gives 0x1234. The caller must have read both bytes.
std::uint32_t Le16(Bytes b) noexcept
{
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8);
}

// WebP stores its canvas size this way: 7F 07 00 gives 0x77F, which is 1919.
std::uint32_t Le24(Bytes b) noexcept
{
    return Le16(b) | (static_cast<std::uint32_t>(b[2]) << 16);
}

// The cast comes before the shift because a plain byte is promoted to int, and 0x80 or more
// shifted by 24 would run into the sign bit.
std::uint32_t Le32(Bytes b) noexcept
{
    return Le24(b) | (static_cast<std::uint32_t>(b[3]) << 24);
}

// The most significant byte comes first: 07 80 gives 1920.
std::uint32_t Be16(Bytes b) noexcept
{
    return (static_cast<std::uint32_t>(b[0]) << 8) | b[1];
}

std::uint32_t Be32(Bytes b) noexcept
{
    return (Be16(b) << 16) | Be16(b + 2);
}

// The binary stream with the two primitives every probe uses: a read that fails only
// when fewer bytes arrive, and a forward skip that fails only when the stream does.
class Reader
{
public:
    explicit Reader(std::istream& stream) : stream_(stream) {}

    // The array's size is the byte count, so the buffer and the length asked for cannot drift
    // apart.
    template <std::size_t N> bool Read(std::array<unsigned char, N>& out) { return Read(out.data(), N); }

    // Judged by the bytes that arrived, so a read ending exactly on the last byte succeeds. A
    // short read leaves the stream failed, and further reads and skips fail until SeekTo or Size
    // clears that state.
    bool Read(unsigned char* out, std::size_t count)
    {
        stream_.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(count));
        return static_cast<std::size_t>(stream_.gcount()) == count;
    }

    bool Byte(unsigned char& out) { return Read(&out, 1); }

    // True means the seek was accepted, not that the skipped bytes exist: file streams usually
    // accept a position past the end, and the next read is what comes up short.
    bool Skip(std::uint64_t count)
    {
        // A larger count would turn negative in the cast below and move the position backwards.
        if (count > static_cast<std::uint64_t>(std::numeric_limits<std::streamoff>::max()))
        {
            // Leaves the same state as a failed seek, so Failed and the calls that follow see it
            // too.
            stream_.setstate(std::ios::failbit);
            return false;
        }
        stream_.seekg(static_cast<std::streamoff>(count), std::ios::cur);
        return !stream_.fail();
    }

    // Clears the error state first, so a seek after a short read still lands.
    bool SeekTo(std::uint64_t offset)
    {
        stream_.clear();
        stream_.seekg(static_cast<std::streamoff>(offset), std::ios::beg);
        return !stream_.fail();
    }

    // The length of the file; false when the stream cannot tell it.
    bool Size(std::uint64_t& size)
    {
        // The position is left at the end of the stream, so a caller has to use SeekTo before it
        // reads again.
        stream_.clear();
        stream_.seekg(0, std::ios::end);
        const std::streamoff end = stream_.tellg();
        // tellg answers -1 when it fails, which must not become a huge unsigned size.
        if (stream_.fail() || end < 0)
        {
            return false;
        }
        size = static_cast<std::uint64_t>(end);
        return true;
    }

    // The two differ at the end of the data: the end-of-file bit alone makes Good false but leaves
    // Failed false.
    bool Good() const { return stream_.good(); }
    bool Failed() const { return stream_.fail(); }

private:
    std::istream& stream_;
};

// The common last step of the probes. `probe` is written only after both checks have passed. A
// probe that met no size structure arrives here with zero width and height and is refused by the
// first check.
Failure Complete(std::uint32_t width, std::uint32_t height, std::uint32_t frameCount, bool animationMarked,
                 std::uint32_t loopCount, ImageHeaderInfo& probe)
{
    // The product is taken in 64 bits. Both limits count: 16384 x 8192 is exactly 134,217,728
    // pixels and passes, while 16384 x 16384 has allowed sides but too many pixels.
    if (width < 1 || width > kMaximumImageSide || height < 1 || height > kMaximumImageSide ||
        static_cast<std::uint64_t>(width) * height > kMaximumImagePixels)
    {
        return L"Image source dimensions are outside the allowed range.";
    }
    if (frameCount == 0)
    {
        return L"Image source has no decodable frame.";
    }
    probe.width = width;
    probe.height = height;
    probe.frameCount = frameCount;
    probe.loopCount = loopCount;
    // The first factor is widened, so the whole product is computed in 64 bits; with the pixel
    // limit above it stays below 2^61 even for the largest frame count. Ten frames of 100 x 50
    // give 200,000 bytes.
    probe.decodedBytes = static_cast<std::uint64_t>(width) * height * frameCount * 4;
    // A file marked as animated that holds a single frame is reported as a still image.
    probe.animated = animationMarked && frameCount != 1;
    return nullptr;
}

// Skips GIF data sub-blocks up to the terminating zero.
bool SkipGifSubBlocks(Reader& reader)
{
    // Each sub-block is a length byte followed by that many data bytes. For 03 xx xx xx 00 the
    // loop reads 3, skips three bytes, reads 0 and stops, with the stream just past the
    // terminator.
    while (true)
    {
        unsigned char size = 0;
        if (!reader.Byte(size))
        {
            return false;
        }
        if (size == 0)
        {
            return true;
        }
        if (!reader.Skip(size))
        {
            return false;
        }
    }
}

// The low three bits n stand for 2^(n+1) colours of three bytes each: n = 7 gives 3 << 8 = 768
// bytes for 256 colours, n = 0 gives 6 bytes for two.
std::uint64_t GifColorTableBytes(unsigned char packed) noexcept
{
    return 3ull << ((packed & 7) + 1);
}

// GIF stores no frame count, so the whole block sequence is walked and image descriptors are
// counted. The walk must reach the trailer byte 0x3B; data that runs out before it is a failure,
// not a shorter animation.
Failure ProbeGif(Reader& reader, ImageHeaderInfo& probe)
{
    std::array<unsigned char, 13> header{};
    if (!reader.SeekTo(0) || !reader.Read(header))
    {
        return L"GIF image header is incomplete.";
    }
    if (std::memcmp(header.data(), "GIF87a", 6) != 0 && std::memcmp(header.data(), "GIF89a", 6) != 0)
    {
        return L"GIF image signature is invalid.";
    }
    // This is the logical screen, the canvas the frames are drawn on. The frames' own rectangles
    // are not looked at.
    const std::uint32_t width = Le16(&header[6]);
    const std::uint32_t height = Le16(&header[8]);
    // The top bit of the packed byte tells whether a colour table follows the header. It has to be
    // passed over, or its colours would be taken for block introducers.
    if ((header[10] & 0x80) != 0 && !reader.Skip(GifColorTableBytes(header[10])))
    {
        return L"GIF global color table is incomplete.";
    }
    std::uint32_t frames = 0;
    std::uint32_t loops = 0;
    while (true)
    {
        unsigned char introducer = 0;
        if (!reader.Byte(introducer))
        {
            return L"GIF image data is incomplete.";
        }
        if (introducer == 0x3B)
        {
            break;
        }
        if (introducer == 0x21)
        {
            // The size read with the label belongs to the extension's first data block. That block
            // is skipped by this size, and the later ones go through SkipGifSubBlocks.
            std::array<unsigned char, 2> labelAndSize{};
            if (!reader.Read(labelAndSize))
            {
                return L"GIF extension is incomplete.";
            }
            if (labelAndSize[0] == 0xFF && labelAndSize[1] == 11)
            {
                std::array<unsigned char, 11> identifier{};
                if (!reader.Read(identifier))
                {
                    return L"GIF application extension is incomplete.";
                }
                unsigned char dataSize = 0;
                if (!reader.Byte(dataSize))
                {
                    return L"GIF application data is incomplete.";
                }
                // Two application identifiers carry the same loop block, so both are accepted.
                const bool loopBlock = std::memcmp(identifier.data(), "NETSCAPE2.0", 11) == 0 ||
                                       std::memcmp(identifier.data(), "ANIMEXTS1.0", 11) == 0;
                if (loopBlock && dataSize >= 3)
                {
                    std::array<unsigned char, 3> loop{};
                    if (!reader.Read(loop))
                    {
                        return L"GIF loop metadata is incomplete.";
                    }
                    // The loop sub-block is an id of 1 followed by a 16-bit count: 01 05 00 stores
                    // 5. Without such a block `loops` stays 0.
                    if (loop[0] == 1)
                    {
                        loops = Le16(&loop[1]);
                    }
                    // A sub-block may be longer than the three bytes used. Its rest is skipped so
                    // that SkipGifSubBlocks starts on a length byte.
                    if (dataSize >= 4 && !reader.Skip(dataSize - 3u))
                    {
                        return L"GIF loop metadata is incomplete.";
                    }
                }
                else if (!reader.Skip(dataSize))
                {
                    return L"GIF application data is incomplete.";
                }
                if (!SkipGifSubBlocks(reader))
                {
                    return L"GIF application extension is incomplete.";
                }
            }
            else if (!reader.Skip(labelAndSize[1]) || !SkipGifSubBlocks(reader))
            {
                return L"GIF extension data is incomplete.";
            }
        }
        else if (introducer == 0x2C)
        {
            std::array<unsigned char, 9> descriptor{};
            if (!reader.Read(descriptor))
            {
                return L"GIF frame descriptor is incomplete.";
            }
            // A frame may bring its own colour table, flagged in the last descriptor byte just as
            // the global one is in the header.
            if ((descriptor[8] & 0x80) != 0 && !reader.Skip(GifColorTableBytes(descriptor[8])))
            {
                return L"GIF frame color table is incomplete.";
            }
            // One byte, the LZW minimum code size, stands between the descriptor and the
            // compressed sub-blocks.
            if (!reader.Skip(1) || !SkipGifSubBlocks(reader))
            {
                return L"GIF frame data is incomplete.";
            }
            // One more would wrap the counter to 0, which Complete takes for an image without
            // frames.
            if (frames == std::numeric_limits<std::uint32_t>::max())
            {
                return L"GIF frame count is too large.";
            }
            ++frames;
        }
        else
        {
            return L"GIF image block marker is invalid.";
        }
        if (reader.Failed())
        {
            break;
        }
    }
    // Every GIF is passed as marked for animation, so the frame count alone decides in Complete
    // whether it counts as animated.
    return Complete(width, height, frames, true, loops, probe);
}

// Walks the chunks, each made of a length, a type, data and a checksum. The walk ends at IEND or
// where no whole chunk header is left; the latter is not a failure in itself, so what IHDR gave is
// still used.
Failure ProbePng(Reader& reader, ImageHeaderInfo& probe)
{
    static constexpr unsigned char kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    std::array<unsigned char, 8> signature{};
    // Dispatch compared only the first four bytes; all eight are compared here.
    if (!reader.SeekTo(0) || !reader.Read(signature) || std::memcmp(signature.data(), kSignature, 8) != 0)
    {
        return L"PNG image signature is invalid.";
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // A plain PNG has no frame count, so one frame is assumed until an acTL chunk says otherwise.
    std::uint32_t frames = 1;
    std::uint32_t loops = 0;
    bool animated = false;
    while (true)
    {
        std::array<unsigned char, 8> chunk{};
        if (!reader.Read(chunk))
        {
            break;
        }
        // The length covers the data only. The four type bytes are already read and the four
        // checksum bytes are skipped separately below.
        const std::uint32_t length = Be32(chunk.data());
        const unsigned char* type = &chunk[4];
        if (std::memcmp(type, "IHDR", 4) == 0)
        {
            if (length != 13)
            {
                return L"PNG image header is invalid.";
            }
            std::array<unsigned char, 13> header{};
            if (!reader.Read(header))
            {
                return L"PNG image header is incomplete.";
            }
            // Width and height lead the header. The remaining five bytes are read only to keep the
            // stream in step.
            width = Be32(&header[0]);
            height = Be32(&header[4]);
        }
        else if (std::memcmp(type, "acTL", 4) == 0)
        {
            if (length != 8)
            {
                return L"Animated PNG metadata is invalid.";
            }
            std::array<unsigned char, 8> control{};
            if (!reader.Read(control))
            {
                return L"Animated PNG metadata is incomplete.";
            }
            // The count is taken from acTL as stored, and frame chunks are not counted. A stored 0
            // makes Complete refuse the image; a stored 1 makes it a still image.
            frames = Be32(&control[0]);
            loops = Be32(&control[4]);
            animated = true;
        }
        else if (!reader.Skip(length))
        {
            return L"PNG image data is incomplete.";
        }
        // The checksum is passed over, not verified.
        if (!reader.Skip(4))
        {
            return L"PNG image checksum is incomplete.";
        }
        // `type` points into `chunk`, which still holds this chunk's header because the branches
        // above read into arrays of their own.
        if (std::memcmp(type, "IEND", 4) == 0 || reader.Failed())
        {
            break;
        }
    }
    return Complete(width, height, frames, animated, loops, probe);
}

// The size of the second header, at offset 14, selects the layout. The 12-byte form has two 16-bit
// sides at 18 and 20, forms of 40 bytes or more have two signed 32-bit sides at 18 and 22, and
// sizes in between or below 12 are refused.
Failure ProbeBmp(Reader& reader, ImageHeaderInfo& probe)
{
    std::array<unsigned char, 24> header{};
    if (!reader.SeekTo(0) || !reader.Read(header) || header[0] != 'B' || header[1] != 'M')
    {
        return L"Bitmap image header is invalid.";
    }
    const std::uint32_t dibSize = Le32(&header[14]);
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (dibSize == 12)
    {
        width = Le16(&header[18]);
        height = Le16(&header[20]);
    }
    else if (dibSize < 40)
    {
        return L"Bitmap image header type is unsupported.";
    }
    else
    {
        // The 32-bit height ends at offset 26, beyond the 24 bytes read above, so both sides are
        // read afresh.
        std::array<unsigned char, 8> size{};
        if (!reader.SeekTo(18) || !reader.Read(size))
        {
            return L"Bitmap image dimensions are incomplete.";
        }
        const auto signedWidth = static_cast<std::int32_t>(Le32(&size[0]));
        const auto signedHeight = static_cast<std::int32_t>(Le32(&size[4]));
        // A negative height is legal and means that rows run from top to bottom; only its
        // magnitude is kept, so -480 becomes 480. The smallest 32-bit value has no positive
        // counterpart, and negating it below would overflow.
        if (signedWidth <= 0 || signedHeight == 0 || signedHeight == std::numeric_limits<std::int32_t>::min())
        {
            return L"Bitmap image dimensions are invalid.";
        }
        width = static_cast<std::uint32_t>(signedWidth);
        height = static_cast<std::uint32_t>(signedHeight < 0 ? -signedHeight : signedHeight);
    }
    return Complete(width, height, 1, false, 0, probe);
}

// Markers C0 to CF start a frame except for three: C4 holds Huffman tables, C8 is reserved and CC
// sets arithmetic coding conditions.
bool IsJpegFrameHeader(unsigned char marker) noexcept
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Starts behind the two-byte start marker and goes from segment to segment until a frame header
// gives the size. Nothing after that header is read.
Failure ProbeJpeg(Reader& reader, ImageHeaderInfo& probe)
{
    reader.SeekTo(2);
    while (true)
    {
        if (reader.Failed())
        {
            return L"JPEG image has no frame header.";
        }
        unsigned char byte = 0;
        // Searches for the next 0xFF instead of demanding it right here, so stray bytes between
        // segments are passed over.
        do
        {
            if (!reader.Byte(byte))
            {
                return L"JPEG image has no frame header.";
            }
        } while (byte != 0xFF);
        // A marker may be preceded by several 0xFF fill bytes; the first different byte is its
        // code, so FF FF C0 gives C0.
        do
        {
            if (!reader.Byte(byte))
            {
                return L"JPEG marker is incomplete.";
            }
        } while (byte == 0xFF);
        const unsigned char marker = byte;
        // The image's end or the start of its compressed data came first. A frame header has to
        // precede both, so searching on would be pointless.
        if (marker == 0xD9 || marker == 0xDA)
        {
            return L"JPEG image has no frame dimensions.";
        }
        // These markers stand alone. Reading a length after one would swallow the beginning of the
        // next marker.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
        {
            continue;
        }
        std::array<unsigned char, 2> lengthBytes{};
        if (!reader.Read(lengthBytes))
        {
            return L"JPEG segment is incomplete.";
        }
        const std::uint32_t length = Be16(lengthBytes.data());
        // The length includes its own two bytes. A smaller value would make `length - 2` below
        // wrap to nearly 4 GiB.
        if (length < 2)
        {
            return L"JPEG segment length is invalid.";
        }
        if (IsJpegFrameHeader(marker))
        {
            // Eight bytes are the least a frame header can declare: length (2), sample precision
            // (1), height (2), width (2) and component count (1).
            if (length < 8)
            {
                return L"JPEG frame header is invalid.";
            }
            std::array<unsigned char, 5> frame{};
            if (!reader.Read(frame))
            {
                return L"JPEG frame header is incomplete.";
            }
            // Height is stored before width: 08 04 38 07 80 is an image of 1920 x 1080 with 8-bit
            // samples.
            return Complete(Be16(&frame[3]), Be16(&frame[1]), 1, false, 0, probe);
        }
        if (!reader.Skip(length - 2))
        {
            return L"JPEG segment data is incomplete.";
        }
    }
}

// Walks the RIFF chunks behind the 12-byte file header. VP8X gives the canvas size; the VP8 and
// VP8L frame headers are consulted only while no width is known, so a canvas size already read
// wins. Frames are counted by ANMF chunks.
Failure ProbeWebp(Reader& reader, ImageHeaderInfo& probe)
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t frames = 0;
    std::uint32_t loops = 0;
    bool animated = false;
    reader.SeekTo(12);
    // What is left of a chunk after its first `read` bytes.
    const auto skipRest = [&reader](std::uint32_t size, std::uint32_t read) { return reader.Skip(size - read); };
    // An incomplete chunk header simply ends the walk, and Complete then judges what was found.
    while (reader.Good())
    {
        std::array<unsigned char, 8> chunk{};
        if (!reader.Read(chunk))
        {
            break;
        }
        const unsigned char* code = chunk.data();
        const std::uint32_t size = Le32(&chunk[4]);
        // The minimum size tested here, and in the other branches that use skipRest, keeps its
        // subtraction from wrapping. A shorter chunk falls through to the plain skip at the end.
        if (std::memcmp(code, "VP8X", 4) == 0 && size >= 10)
        {
            std::array<unsigned char, 10> header{};
            if (!reader.Read(header) || !skipRest(size, 10))
            {
                return L"WebP extended header is incomplete.";
            }
            animated = (header[0] & 0x02) != 0;
            // The canvas sides are stored less one in 24 bits, so a stored 1919 means 1920.
            width = Le24(&header[4]) + 1;
            height = Le24(&header[7]) + 1;
        }
        else if (std::memcmp(code, "ANIM", 4) == 0 && size >= 6)
        {
            std::array<unsigned char, 6> header{};
            if (!reader.Read(header) || !skipRest(size, 6))
            {
                return L"WebP animation header is incomplete.";
            }
            // The first four bytes are the background colour; the loop count follows them.
            loops = Le16(&header[4]);
            animated = true;
        }
        else if (std::memcmp(code, "ANMF", 4) == 0)
        {
            if (frames == std::numeric_limits<std::uint32_t>::max())
            {
                return L"WebP frame count is too large.";
            }
            if (!reader.Skip(size))
            {
                return L"WebP frame is incomplete.";
            }
            ++frames;
        }
        else if (std::memcmp(code, "VP8 ", 4) == 0 && size >= 10 && width == 0)
        {
            std::array<unsigned char, 10> header{};
            if (!reader.Read(header))
            {
                return L"WebP lossy frame header is incomplete.";
            }
            // A key frame's three-byte tag is followed by this fixed start code; without it the
            // next bytes are not a size.
            if (header[3] != 0x9D || header[4] != 0x01 || header[5] != 0x2A)
            {
                return L"WebP lossy frame header is invalid.";
            }
            // The low 14 bits are the side and the top two a scaling hint: 80 47 reads as 0x4780
            // and is masked to 0x0780, 1920.
            width = Le16(&header[6]) & 0x3FFF;
            height = Le16(&header[8]) & 0x3FFF;
            if (!skipRest(size, 10))
            {
                return L"WebP frame is incomplete.";
            }
        }
        else if (std::memcmp(code, "VP8L", 4) == 0 && size >= 5 && width == 0)
        {
            std::array<unsigned char, 5> header{};
            if (!reader.Read(header) || header[0] != 0x2F)
            {
                return L"WebP lossless frame header is invalid.";
            }
            // Width less one is in bits 0 to 13 and height less one in bits 14 to 27: 0x010DC77F
            // holds 1919 and 1079, an image of 1920 x 1080.
            const std::uint32_t bits = Le32(&header[1]);
            width = (bits & 0x3FFF) + 1;
            height = ((bits >> 14) & 0x3FFF) + 1;
            if (!skipRest(size, 5))
            {
                return L"WebP frame is incomplete.";
            }
        }
        else if (!reader.Skip(size))
        {
            return L"WebP chunk is incomplete.";
        }
        // RIFF pads chunks to an even length without counting the extra byte, so a chunk of size 7
        // takes up 8. Missing it would put every later chunk header one byte off.
        if ((size & 1) != 0 && !reader.Skip(1))
        {
            return L"WebP chunk padding is incomplete.";
        }
    }
    // A still WebP has no ANMF chunk and counts as one frame.
    return Complete(width, height, frames > 0 ? frames : 1, animated, loops, probe);
}

// Every directory entry counts as a frame. The largest width and the largest height are taken
// separately and may come from different entries: 16 x 32 and 32 x 16 give 32 x 32.
Failure ProbeIco(Reader& reader, ImageHeaderInfo& probe)
{
    std::array<unsigned char, 6> header{};
    if (!reader.SeekTo(0) || !reader.Read(header) || Le16(&header[0]) != 0 || Le16(&header[2]) != 1)
    {
        return L"Icon image header is invalid.";
    }
    const std::uint32_t count = Le16(&header[4]);
    if (count == 0)
    {
        return L"Icon image has no frame.";
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    for (std::uint32_t index = 0; index < count; ++index)
    {
        std::array<unsigned char, 16> entry{};
        if (!reader.Read(entry))
        {
            return L"Icon image directory is incomplete.";
        }
        // One byte cannot hold 256, so the format stores that side as 0.
        width = std::max<std::uint32_t>(width, entry[0] == 0 ? 256 : entry[0]);
        height = std::max<std::uint32_t>(height, entry[1] == 0 ? 256 : entry[1]);
    }
    return Complete(width, height, count, false, 0, probe);
}

Failure ProbePsd(Reader& reader, ImageHeaderInfo& probe)
{
    std::array<unsigned char, 26> header{};
    // Only version 1 is accepted; the large-document variant has the same signature with version
    // 2.
    if (!reader.SeekTo(0) || !reader.Read(header) || std::memcmp(header.data(), "8BPS", 4) != 0 ||
        Be16(&header[4]) != 1)
    {
        return L"PSD image header is invalid.";
    }
    // Height, at offset 14, comes before width. Layers are not counted, so the image has one
    // frame.
    return Complete(Be32(&header[18]), Be32(&header[14]), 1, false, 0, probe);
}

// Walks the directory chain: the first directory gives the size, every directory
// counts as a frame. A chain that comes back to a directory it passed is a cycle, and
// directories that together claim more bytes than the file has must overlap, so the
// walk ends after as many directories as the file can hold, and a file of a few bytes
// cannot make it run long.
Failure ProbeTiff(Reader& reader, ImageHeaderInfo& probe, bool littleEndian, bool jpegXr)
{
    // The byte order is settled by the file's signature and holds for every field: 00 01 is 1 in
    // big-endian order and 256 in little-endian.
    const auto u16 = [littleEndian](Bytes b) { return littleEndian ? Le16(b) : Be16(b); };
    const auto u32 = [littleEndian](Bytes b) { return littleEndian ? Le32(b) : Be32(b); };
    std::array<unsigned char, 4> offsetBytes{};
    if (!reader.SeekTo(4) || !reader.Read(offsetBytes))
    {
        return L"TIFF image directory offset is incomplete.";
    }
    std::uint64_t fileBytes = 0;
    // This leaves the stream at its end, which does no harm because each read below seeks first.
    if (!reader.Size(fileBytes))
    {
        return L"TIFF image directory is incomplete.";
    }
    std::uint32_t offset = u32(offsetBytes.data());
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t directories = 0;
    std::uint64_t claimedBytes = 0;
    std::unordered_set<std::uint32_t> visited;
    // JPEG XR keeps the TIFF directory layout but has its own tags for the image's sides.
    const std::uint32_t widthTag = jpegXr ? 0xBC80 : 256;
    const std::uint32_t heightTag = jpegXr ? 0xBC81 : 257;
    while (offset != 0)
    {
        if (directories == 1'000'000)
        {
            return L"TIFF image directory count is too large.";
        }
        if (!visited.insert(offset).second)
        {
            return L"TIFF image directory chain contains a cycle.";
        }
        std::array<unsigned char, 2> countBytes{};
        if (!reader.SeekTo(offset) || !reader.Read(countBytes))
        {
            return L"TIFF image directory is incomplete.";
        }
        const std::uint32_t entries = u16(countBytes.data());
        // Entry count (2), entries (12 each) and the offset of the next directory (4): ten entries
        // take 126 bytes. The sum is 64-bit, so adding it to an offset near 4 GiB cannot wrap.
        const std::uint64_t directoryBytes = 2ull + 12ull * entries + 4ull;
        claimedBytes += directoryBytes;
        // A directory that does not fit the file fails below as incomplete.
        if (claimedBytes > fileBytes && offset + directoryBytes <= fileBytes)
        {
            return L"TIFF image directory count is too large.";
        }
        // Only the first directory describes the image; later ones only count as frames.
        for (std::uint32_t index = 0; directories == 0 && index < entries; ++index)
        {
            std::array<unsigned char, 12> entry{};
            if (!reader.SeekTo(offset + 2ull + 12ull * index) || !reader.Read(entry))
            {
                return L"TIFF image directory entry is incomplete.";
            }
            // Both sides are single values stored in the entry itself; a longer list would hold an
            // offset there instead.
            if (u32(&entry[4]) != 1)
            {
                continue;
            }
            const std::uint32_t tag = u16(&entry[0]);
            const std::uint32_t type = u16(&entry[2]);
            if (type != 3 && type != 4)
            {
                continue;
            }
            // A 16-bit value fills the first two bytes of the four-byte field in either byte
            // order. Big-endian 07 80 00 00 therefore gives 1920 here, but 125,829,120 if it were
            // read as 32 bits.
            const std::uint32_t value = type == 3 ? u16(&entry[8]) : u32(&entry[8]);
            if (tag == widthTag)
            {
                width = value;
            }
            else if (tag == heightTag)
            {
                height = value;
            }
        }
        std::array<unsigned char, 4> nextBytes{};
        if (!reader.SeekTo(offset + 2ull + 12ull * entries) || !reader.Read(nextBytes))
        {
            return L"TIFF image directory chain is incomplete.";
        }
        ++directories;
        // An offset of 0 marks the last directory and ends the loop.
        offset = u32(nextBytes.data());
    }
    return Complete(width, height, directories, false, 0, probe);
}

Failure ProbeTga(Reader& reader, ImageHeaderInfo& probe)
{
    std::array<unsigned char, 18> header{};
    if (!reader.SeekTo(0) || !reader.Read(header))
    {
        return L"TGA image header is incomplete.";
    }
    // Bit 3 marks run-length compression and does not affect the size, so 9, 10 and 11 are treated
    // as 1, 2 and 3.
    const unsigned type = header[2] & ~8u;
    if (type < 1 || type > 3)
    {
        return L"TGA image type is unsupported.";
    }
    return Complete(Le16(&header[12]), Le16(&header[14]), 1, false, 0, probe);
}

// Signatures are tried first and the extension last, so a file named .tga whose bytes match a
// known signature goes to that format's probe. Twelve bytes are needed because the WebP test
// reaches offset 11; a shorter file is refused.
Failure Dispatch(Reader& reader, const std::filesystem::path& path, ImageHeaderInfo& probe)
{
    std::array<unsigned char, 12> head{};
    if (!reader.Read(head))
    {
        return L"Image source file header is incomplete.";
    }
    // The length is passed explicitly because several signatures contain zero bytes, at which a
    // string comparison would stop.
    const auto starts = [&head](const char* bytes, std::size_t count)
    { return std::memcmp(head.data(), bytes, count) == 0; };
    if (head[0] == 0x89 && std::memcmp(&head[1], "PNG", 3) == 0)
    {
        return ProbePng(reader, probe);
    }
    if (starts("BM", 2))
    {
        return ProbeBmp(reader, probe);
    }
    if (starts("GIF87a", 6) || starts("GIF89a", 6))
    {
        return ProbeGif(reader, probe);
    }
    if (head[0] == 0xFF && head[1] == 0xD8)
    {
        return ProbeJpeg(reader, probe);
    }
    if (starts("RIFF", 4) && std::memcmp(&head[8], "WEBP", 4) == 0)
    {
        return ProbeWebp(reader, probe);
    }
    if (starts("\x00\x00\x01\x00", 4))
    {
        return ProbeIco(reader, probe);
    }
    if (starts("8BPS", 4))
    {
        return ProbePsd(reader, probe);
    }
    if (starts("II\x2A\x00", 4))
    {
        return ProbeTiff(reader, probe, true, false);
    }
    if (starts("MM\x00\x2A", 4))
    {
        return ProbeTiff(reader, probe, false, false);
    }
    if (starts("II\xBC\x01", 4))
    {
        return ProbeTiff(reader, probe, true, true);
    }
    if (Core::Text::AsciiLowered(path.extension().wstring()) == L".tga")
    {
        return ProbeTga(reader, probe);
    }
    return L"Image source format is unsupported.";
}

} // namespace

bool ProbeImageHeader(std::istream& stream, const std::filesystem::path& path, ImageHeaderInfo& info,
                      std::wstring& reason)
{
    Reader reader(stream);
    // Filled apart from `info`, which is assigned only on success and so keeps its old content
    // when a probe fails.
    ImageHeaderInfo filled;
    if (const Failure failure = Dispatch(reader, path, filled); failure != nullptr)
    {
        reason = failure;
        return false;
    }
    info = filled;
    return true;
}

} // namespace Orvex::Native::Core::Image
