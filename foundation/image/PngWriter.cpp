/*
 * Turns 8-bit BGRA pixels into RGBA PNG data, in memory or in a file. EncodeBgra8 converts the
 * whole image, compresses it in one call and emits a single IDAT chunk; WriteBgra8Atomically
 * stores that result. WriteBgra8RowsAtomically instead asks a callback for one row at a time,
 * feeds it to a running deflate stream and writes an IDAT chunk whenever output comes out. Both
 * ways share HeaderData, ConvertRow and AppendChunk. Both file writers work under a temporary name
 * beside the target and move it into place last, so an unfinished image stays under the temporary
 * name.
 */
#include "foundation/image/PngWriter.h"

#include "foundation/io/FileDescriptor.h"
#include "foundation/platform/ApplicationFolders.h"
#include "foundation/platform/ProcessIdentity.h"

#include <zlib.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <new>
#include <string>
#include <system_error>

namespace Orvex::Native::Core::Image
{
namespace
{

namespace fs = std::filesystem;

constexpr std::array<std::uint8_t, 8> kPngSignature{137, 80, 78, 71, 13, 10, 26, 10};

constexpr unsigned kMaximumEncodeSide = 16384;
constexpr unsigned kMaximumStreamWidth = 8192;
constexpr unsigned kMaximumStreamHeight = 32768;
// Tighter than the two side limits together: a width of 8192 allows 8192 rows, and the full 32768
// rows allow a width of 2048.
constexpr std::uint64_t kMaximumStreamPixels = 67108864;
constexpr std::size_t kDeflateOutputBytes = 65536;
// The same value as zlib's Z_MEM_ERROR, so the caller sees one code whether zlib or a vector ran
// out of memory.
constexpr std::int32_t kOutOfMemory = -4;

PngWriteResult Succeeded()
{
    return PngWriteResult{true, 0, {}};
}

PngWriteResult Failed(std::int32_t code, std::wstring_view message)
{
    return PngWriteResult{false, code, std::wstring(message)};
}

// For failures that pass on neither a zlib status nor a system error code.
PngWriteResult CheckFailed(std::wstring_view message)
{
    return Failed(kPngWriterCheckFailed, message);
}

// OutputFile uses 0 for "no error", so a failure that left errno at 0 must still get a nonzero
// code.
std::int32_t ErrnoCode(int error) noexcept
{
    return error != 0 ? error : EIO;
}

void PutBigEndian32(std::uint8_t* out, std::uint32_t value) noexcept
{
    out[0] = static_cast<std::uint8_t>(value >> 24);
    out[1] = static_cast<std::uint8_t>(value >> 16);
    out[2] = static_cast<std::uint8_t>(value >> 8);
    out[3] = static_cast<std::uint8_t>(value);
}

// The depth and colour type declared here must agree with the four bytes per pixel that ConvertRow
// produces.
std::array<std::uint8_t, 13> HeaderData(unsigned width, unsigned height) noexcept
{
    std::array<std::uint8_t, 13> data{};
    PutBigEndian32(data.data(), width);
    PutBigEndian32(data.data() + 4, height);
    data[8] = 8;  // bit depth
    data[9] = 6;  // truecolour with alpha
    data[10] = 0; // deflate
    data[11] = 0; // adaptive filtering (every row uses filter 0)
    data[12] = 0; // no interlace
    return data;
}

// One chunk: length, type, data, CRC-32 of type and data.
template <typename Sink> void AppendChunk(Sink& out, const char (&type)[5], const std::uint8_t* data, std::size_t size)
{
    std::uint8_t header[8];
    // The length field counts the data alone, without type and checksum.
    PutBigEndian32(header, static_cast<std::uint32_t>(size));
    std::memcpy(header + 4, type, 4);
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type), 4);
    // Without this test the null data of IEND would reach crc32_z, which answers null with its
    // starting value and would lose the checksum of the type.
    if (size != 0)
    {
        crc = crc32_z(crc, data, size);
    }
    std::uint8_t trailer[4];
    PutBigEndian32(trailer, static_cast<std::uint32_t>(crc));
    out.Append(header, sizeof header);
    out.Append(data, size);
    out.Append(trailer, sizeof trailer);
}

struct VectorSink
{
    std::vector<std::byte>& bytes;

    void Append(const std::uint8_t* data, std::size_t size)
    {
        // Skips the pointer arithmetic below for an empty chunk, whose data may be null.
        if (size != 0)
        {
            const auto* first = reinterpret_cast<const std::byte*>(data);
            bytes.insert(bytes.end(), first, first + size);
        }
    }
};

// Collects a chunk in a reusable buffer so that it reaches the file in one write.
struct BufferSink
{
    std::vector<std::uint8_t>& bytes;

    void Append(const std::uint8_t* data, std::size_t size)
    {
        if (size != 0)
        {
            bytes.insert(bytes.end(), data, data + size);
        }
    }
};

// Adding half of alpha rounds to the nearest value: colour 64 at alpha 128 gives (16320 + 64) /
// 128 = 128. A colour above its alpha is not valid premultiplied data and is capped, so 200 at 100
// gives 255, not 510. Alpha must not be 0.
std::uint8_t Unpremultiply(std::uint8_t colour, std::uint8_t alpha) noexcept
{
    const unsigned value = (static_cast<unsigned>(colour) * 255u + alpha / 2u) / alpha;
    return static_cast<std::uint8_t>(value < 255u ? value : 255u);
}

// Swaps blue and red and, for premultiplied input, divides alpha out again. Both rows need width x
// 4 bytes and must not be the same memory: target[0] is written before source[0] is read, so blue
// would be lost.
void ConvertRow(const std::uint8_t* source, std::uint8_t* target, unsigned width, PngInputAlpha alpha) noexcept
{
    if (alpha == PngInputAlpha::Straight)
    {
        for (unsigned x = 0; x < width; ++x, source += 4, target += 4)
        {
            target[0] = source[2];
            target[1] = source[1];
            target[2] = source[0];
            target[3] = source[3];
        }
        return;
    }
    for (unsigned x = 0; x < width; ++x, source += 4, target += 4)
    {
        const std::uint8_t a = source[3];
        // Dividing by 255 would give back the same colours, so opaque pixels are only reordered.
        if (a == 255)
        {
            target[0] = source[2];
            target[1] = source[1];
            target[2] = source[0];
            target[3] = 255;
        }
        else if (a == 0)
        {
            // No colour can be recovered at alpha 0, and Unpremultiply would divide by zero.
            target[0] = target[1] = target[2] = target[3] = 0;
        }
        else
        {
            target[0] = Unpremultiply(source[2], a);
            target[1] = Unpremultiply(source[1], a);
            target[2] = Unpremultiply(source[0], a);
            target[3] = a;
        }
    }
}

// A file written through a descriptor, remembering the first error like a stream's
// error state.
class OutputFile
{
public:
    OutputFile() = default;
    // A copy would close the same descriptor a second time.
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Covers the early returns. An error from close is lost here, so a writer that needs to know
    // must call Close first.
    ~OutputFile()
    {
        if (descriptor_ >= 0)
        {
            ::close(descriptor_);
        }
    }

    bool Open(const fs::path& path)
    {
        // An existing file of that name is emptied. The process's umask narrows mode 0666, and
        // O_CLOEXEC keeps the descriptor out of programs started meanwhile.
        descriptor_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (descriptor_ < 0)
        {
            error_ = ErrnoCode(errno);
            return false;
        }
        return true;
    }

    // Does nothing after the first error, so callers can issue several writes and ask Good once
    // afterwards.
    void Write(const void* data, std::size_t size)
    {
        if (error_ == 0)
        {
            const int failed = Orvex::Platform::Foundation::WriteAll(descriptor_, data, size);
            error_ = failed != 0 ? ErrnoCode(failed) : 0;
        }
    }

    void Close()
    {
        if (descriptor_ >= 0)
        {
            // Some file systems report a failed write only on close. It is recorded unless an
            // earlier error, the more telling one, is already held.
            if (::close(descriptor_) != 0 && error_ == 0)
            {
                error_ = ErrnoCode(errno);
            }
            // Keeps the destructor from closing the number again, which may by then belong to
            // another file.
            descriptor_ = -1;
        }
    }

    bool Good() const noexcept { return error_ == 0; }

    int Error() const noexcept { return error_; }

private:
    int descriptor_ = -1;
    int error_ = 0;
};

void RemoveQuietly(const fs::path& path) noexcept
{
    // The overload with an error code reports failure without throwing, and a file that is already
    // gone is no error.
    std::error_code ignored;
    fs::remove(path, ignored);
}

// Removes the row writer's temporary file however the operation ends.
class Cleanup
{
public:
    explicit Cleanup(fs::path path) : path_(std::move(path)) {}
    Cleanup(const Cleanup&) = delete;
    Cleanup& operator=(const Cleanup&) = delete;
    // After a successful move nothing is left under the temporary name, so this has no effect
    // then.
    ~Cleanup() { RemoveQuietly(path_); }

private:
    fs::path path_;
};

// Owns a started deflate stream.
class Deflater
{
public:
    Deflater() = default;
    // zlib's internal state points back to its z_stream, so the stream has to stay at one address.
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    ~Deflater()
    {
        // Only a stream that deflateInit accepted has state to release.
        if (started_)
        {
            deflateEnd(&stream_);
        }
    }

    bool Start(int level)
    {
        started_ = deflateInit(&stream_, level) == Z_OK;
        return started_;
    }

    z_stream& Stream() noexcept { return stream_; }

private:
    // Zeroed because deflateInit reads the allocator fields; null there selects zlib's own
    // allocation.
    z_stream stream_{};
    bool started_ = false;
};

} // namespace

PngWriteResult EncodeBgra8(std::span<const std::byte> pixels, unsigned width, unsigned height, unsigned stride,
                           std::vector<std::byte>& png, PngInputAlpha alpha)
{
    // Emptied before the checks, so `png` holds data only after success.
    png.clear();
    // The stride may exceed width x 4; the extra bytes at the end of each row are never copied.
    if (width < 1 || width > kMaximumEncodeSide || height < 1 || height > kMaximumEncodeSide ||
        static_cast<std::uint64_t>(stride) < static_cast<std::uint64_t>(width) * 4u)
    {
        return CheckFailed(L"Image dimensions are invalid.");
    }
    // 64-bit products: a stride near 4 GiB times the height must not wrap around.
    if (static_cast<std::uint64_t>(pixels.size()) < static_cast<std::uint64_t>(stride) * height)
    {
        return CheckFailed(L"Image data is incomplete or too large.");
    }

    // Each row is preceded by one filter byte, so 1920 pixels take 7681 bytes.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4u + 1u;
    const std::size_t filteredBytes = rowBytes * height;
    std::vector<std::uint8_t> filtered;
    std::vector<std::uint8_t> compressed;
    try
    {
        filtered.resize(filteredBytes);
        const auto* source = reinterpret_cast<const std::uint8_t*>(pixels.data());
        for (unsigned y = 0; y < height; ++y)
        {
            std::uint8_t* row = filtered.data() + rowBytes * y;
            row[0] = 0;
            ConvertRow(source + static_cast<std::size_t>(stride) * y, row + 1, width, alpha);
        }

        // compressBound gives the worst case, so the output buffer is large enough for any
        // content. compress2 then lowers `compressedSize` to the length really used.
        uLongf compressedSize = compressBound(static_cast<uLong>(filteredBytes));
        compressed.resize(compressedSize);
        const int status = compress2(compressed.data(), &compressedSize, filtered.data(),
                                     static_cast<uLong>(filteredBytes), Z_DEFAULT_COMPRESSION);
        if (status != Z_OK)
        {
            return Failed(status, L"PNG compression failed.");
        }
        filtered = {};

        // Signature, IHDR (13 data bytes and 12 of framing), IDAT framing and data, and an empty
        // IEND, so the appends below need no reallocation.
        png.reserve(kPngSignature.size() + 25 + 12 + compressedSize + 12);
        VectorSink sink{png};
        sink.Append(kPngSignature.data(), kPngSignature.size());
        const auto header = HeaderData(width, height);
        AppendChunk(sink, "IHDR", header.data(), header.size());
        AppendChunk(sink, "IDAT", compressed.data(), compressedSize);
        AppendChunk(sink, "IEND", nullptr, 0);
    }
    catch (const std::bad_alloc&)
    {
        // Clearing alone would keep the reserved memory, which is unwelcome just after an
        // allocation has failed.
        png.clear();
        png.shrink_to_fit();
        return Failed(kOutOfMemory, L"PNG encoding ran out of memory.");
    }
    catch (const std::length_error&)
    {
        png.clear();
        png.shrink_to_fit();
        return Failed(kOutOfMemory, L"PNG encoding ran out of memory.");
    }
    return Succeeded();
}

PngWriteResult WriteBgra8Atomically(const fs::path& path, std::span<const std::byte> pixels, unsigned width,
                                    unsigned height, unsigned stride)
{
    if (path.empty())
    {
        return CheckFailed(L"Output path is empty.");
    }
    std::vector<std::byte> png;
    // Encoded before any file is touched, so bad dimensions or missing pixels leave nothing on
    // disk.
    PngWriteResult encoded = EncodeBgra8(pixels, width, height, stride, png, PngInputAlpha::Straight);
    if (!encoded.succeeded)
    {
        return encoded;
    }

    // Staying in the target's directory keeps the final move within one file system. Process id
    // and clock keep simultaneous writers apart.
    fs::path temporary = path;
    temporary += ".tmp-" + std::to_string(Platform::Foundation::CurrentProcessId()) + "-" +
                 std::to_string(Platform::Foundation::MonotonicNanosecondsNow());

    OutputFile file;
    if (!file.Open(temporary))
    {
        return Failed(file.Error(), L"PNG output file could not be opened.");
    }
    file.Write(png.data(), png.size());
    // Closed before Good is asked, because closing can still bring up an error.
    file.Close();
    if (!file.Good())
    {
        RemoveQuietly(temporary);
        return Failed(file.Error(), L"PNG output file could not be written.");
    }

    const Platform::Foundation::OperationResult replaced = Platform::Foundation::ReplaceFileAtomically(temporary, path);
    if (!replaced.succeeded)
    {
        RemoveQuietly(temporary);
        return Failed(static_cast<std::int32_t>(replaced.nativeError != 0 ? replaced.nativeError : EIO),
                      L"PNG output file could not be finalized.");
    }
    return Succeeded();
}

PngWriteResult WriteBgra8RowsAtomically(const fs::path& path, unsigned width, unsigned height,
                                        const std::function<std::span<const std::byte>(unsigned row)>& rows)
{
    if (path.empty() || width < 1 || width > kMaximumStreamWidth || height < 1 || height > kMaximumStreamHeight ||
        !rows || static_cast<std::uint64_t>(width) * height > kMaximumStreamPixels)
    {
        return CheckFailed(L"Image dimensions are invalid.");
    }

    fs::path temporary = path;
    temporary += ".tmp-" + std::to_string(Platform::Foundation::MonotonicNanosecondsNow());
    // Declared before `file` and therefore destroyed after it: the descriptor is closed first,
    // then the name is removed.
    const Cleanup cleanup(temporary);

    OutputFile file;
    if (!file.Open(temporary))
    {
        return CheckFailed(L"PNG output file could not be opened.");
    }

    std::vector<std::uint8_t> chunk;
    // Room for a full deflate buffer plus length, type and checksum, so the buffer does not grow
    // while it is reused.
    chunk.reserve(kDeflateOutputBytes + 12);
    const auto writeChunk = [&](const char(&type)[5], const std::uint8_t* data, std::size_t size)
    {
        chunk.clear();
        BufferSink sink{chunk};
        AppendChunk(sink, type, data, size);
        file.Write(chunk.data(), chunk.size());
    };

    file.Write(kPngSignature.data(), kPngSignature.size());
    const auto header = HeaderData(width, height);
    writeChunk("IHDR", header.data(), header.size());
    // The value is the rendering intent. The sRGB chunk has to stand before the first IDAT;
    // EncodeBgra8 writes none.
    const std::uint8_t perceptual = 0;
    writeChunk("sRGB", &perceptual, 1);

    Deflater deflater;
    // Level 1 is zlib's fastest compression.
    if (!deflater.Start(1))
    {
        return CheckFailed(L"PNG encoder could not be initialized.");
    }
    z_stream& stream = deflater.Stream();

    const std::size_t pixelBytes = static_cast<std::size_t>(width) * 4u;
    // The first byte is the row's filter type. It stays 0 throughout, as ConvertRow writes from
    // the second byte on.
    std::vector<std::uint8_t> row(pixelBytes + 1, 0);
    std::vector<std::uint8_t> output(kDeflateOutputBytes);
    for (unsigned y = 0; y < height; ++y)
    {
        // The row is converted before the next call, so the callback may hand out the same buffer
        // each time.
        const std::span<const std::byte> source = rows(y);
        if (source.size() < pixelBytes || source.data() == nullptr)
        {
            return CheckFailed(L"Image data is incomplete.");
        }
        ConvertRow(reinterpret_cast<const std::uint8_t*>(source.data()), row.data() + 1, width,
                   PngInputAlpha::Straight);

        stream.next_in = row.data();
        stream.avail_in = static_cast<uInt>(row.size());
        // Runs until zlib has taken in the whole row. zlib may hold back what it compressed, so
        // many rows yield no output and no chunk; the IDAT chunks do not line up with rows.
        while (stream.avail_in != 0)
        {
            stream.next_out = output.data();
            stream.avail_out = static_cast<uInt>(output.size());
            const int status = deflate(&stream, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END)
            {
                return CheckFailed(L"PNG data could not be written.");
            }
            const std::size_t produced = output.size() - stream.avail_out;
            if (produced != 0)
            {
                writeChunk("IDAT", output.data(), produced);
            }
        }
        // Asked after every row, so a full disk ends the work early instead of compressing the
        // rest.
        if (!file.Good())
        {
            return CheckFailed(L"PNG data could not be written.");
        }
    }

    // Draws out what zlib still holds. Z_OK means that the output buffer filled up and more is to
    // come; only Z_STREAM_END completes the compressed data, so the loop must not stop earlier.
    for (;;)
    {
        stream.next_out = output.data();
        stream.avail_out = static_cast<uInt>(output.size());
        const int status = deflate(&stream, Z_FINISH);
        if (status != Z_OK && status != Z_STREAM_END)
        {
            return CheckFailed(L"PNG compression failed.");
        }
        const std::size_t produced = output.size() - stream.avail_out;
        if (produced != 0)
        {
            writeChunk("IDAT", output.data(), produced);
        }
        if (!file.Good())
        {
            return CheckFailed(L"PNG compression failed.");
        }
        if (status == Z_STREAM_END)
        {
            break;
        }
    }

    writeChunk("IEND", nullptr, 0);
    file.Close();
    if (!file.Good())
    {
        return CheckFailed(L"PNG output could not be closed.");
    }

    const Platform::Foundation::OperationResult moved =
        Platform::Foundation::MovePathAtomically(temporary, path, false);
    if (!moved.succeeded)
    {
        // Passes on the system error code with an empty message; the other failures of this
        // function carry a sentence and the general check code.
        return PngWriteResult{false, static_cast<std::int32_t>(moved.nativeError != 0 ? moved.nativeError : EIO), {}};
    }
    return Succeeded();
}

} // namespace Orvex::Native::Core::Image
