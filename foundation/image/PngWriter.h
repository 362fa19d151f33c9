#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

// PNG files from 8-bit BGRA pixels (rows top to bottom, blue, green, red, alpha),
// as they come out of GPU readback and image decoding. The output is 8-bit RGBA
// (colour type 6), unfiltered rows, zlib-compressed. No shared state: every
// function may run on any thread at the same time.
namespace Orvex::Native::Core::Image
{

enum class PngInputAlpha : std::int32_t
{
    // Colour values are not multiplied by alpha.
    Straight = 0,
    // Colour values are multiplied by alpha; the encoder divides it out again.
    Premultiplied = 1,
};

struct PngWriteResult
{
    bool succeeded = false;
    // 0 on success; -10000 for the writer's own checks; otherwise a system error
    // number or the compression library's status.
    std::int32_t code = 0;
    // Empty on success; an English sentence on failure (empty when the final move
    // of the row writer failed: `code` tells why).
    std::wstring message;
};

// The code of the writer's own checks.
inline constexpr std::int32_t kPngWriterCheckFailed = -10000;

// Encodes a whole image held in memory. `width` and `height` lie in 1..16,384,
// `stride` (bytes from one row to the next) is at least width x 4, and `pixels`
// holds at least stride x height bytes. `png` is emptied first and holds the whole
// file on success.
PngWriteResult EncodeBgra8(std::span<const std::byte> pixels, unsigned width, unsigned height, unsigned stride,
                           std::vector<std::byte>& png, PngInputAlpha alpha = PngInputAlpha::Straight);

// Encodes a whole image (straight alpha) and publishes it at `path` through a
// temporary file beside it, flushed to disk and renamed over any existing file.
// No failure leaves the temporary file behind or touches the destination.
PngWriteResult WriteBgra8Atomically(const std::filesystem::path& path, std::span<const std::byte> pixels,
                                    unsigned width, unsigned height, unsigned stride);

// Streams an image of at most 8,192 x 32,768 pixels and 67,108,864 pixels in all
// (straight alpha) into a new file at `path`, holding only one row at a time.
// `rows` is called once for each row index 0..height-1, in order, on the calling
// thread; the span it returns must hold at least width x 4 bytes and stay valid
// until the next call. The finished file is moved to `path`, which must not exist
// (EEXIST otherwise). No failure leaves a temporary file behind.
PngWriteResult WriteBgra8RowsAtomically(const std::filesystem::path& path, unsigned width, unsigned height,
                                        const std::function<std::span<const std::byte>(unsigned row)>& rows);

} // namespace Orvex::Native::Core::Image
