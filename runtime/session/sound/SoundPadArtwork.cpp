/*
 * Turns an image file on disk into a small block of pixels for a sound pad. The checks run from
 * cheap to costly: file size and leading bytes first, then the FFmpeg load, a probe of the picture
 * size, the decode of one frame, and last the scaling. Each step refuses the file by returning
 * false, so later steps rely on the limits checked before them. The scaler does no checking of its
 * own and depends on its caller for valid sizes and a large enough buffer.
 */
#include "runtime/session/sound/SoundPadArtwork.h"

#include "runtime/media/ffmpeg/FfmpegMediaProbe.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "runtime/media/ffmpeg/FfmpegVideoDecodeCursor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>

namespace Orvex::Native::Runtime::SoundEffects
{

namespace
{

// Equals the 12 bytes HasImageSignature reads; the longest signature, WebP's, ends at byte 11.
constexpr std::uint64_t kSmallestImageBytes = 12;
constexpr std::uint32_t kProbeTimeoutMilliseconds = 3000;

// Goes by content and ignores the file extension. A file that cannot be opened fails the read as
// well, so it also gives false.
bool HasImageSignature(const std::filesystem::path& path)
{
    std::array<unsigned char, 12> head{};
    std::ifstream file(path, std::ios::binary);
    if (!file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size())))
    {
        return false;
    }
    static constexpr std::array<unsigned char, 8> kPng = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (std::equal(kPng.begin(), kPng.end(), head.begin()))
    {
        return true;
    }
    if (head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)
    {
        return true;
    }
    // Bytes 4 to 7 hold the RIFF length, which differs from file to file, so they are left out of
    // the comparison.
    return std::memcmp(head.data(), "RIFF", 4) == 0 && std::memcmp(head.data() + 8, "WEBP", 4) == 0;
}

} // namespace

// Source width and height must not be 0, because size - 1 would wrap around. The stride counts
// bytes and may exceed sourceWidth * 4.
std::vector<std::uint8_t> ScalePadArtwork(const std::uint8_t* source, std::uint32_t sourceWidth,
                                          std::uint32_t sourceHeight, std::uint32_t sourceStride,
                                          std::uint32_t outWidth, std::uint32_t outHeight)
{
    std::vector<std::uint8_t> out(static_cast<std::size_t>(outWidth) * outHeight * 4);
    // Positions beyond the first or last pixel centre take the edge pixel: scaling 2 rows to 4
    // puts row 0 at -0.25, which becomes 0.
    const auto sampleAt = [](double position, std::uint32_t size)
    { return std::clamp(position, 0.0, static_cast<double>(size - 1)); };
    for (std::uint32_t y = 0; y < outHeight; ++y)
    {
        // The half-pixel shifts line up pixel centres. Scaling 4 rows to 2 puts row 0 at 0.5, an
        // even blend of source rows 0 and 1, and row 1 at 2.5.
        const double v = sampleAt((y + 0.5) * sourceHeight / outHeight - 0.5, sourceHeight);
        const auto y0 = static_cast<std::uint32_t>(v);
        // On the last source row y1 equals y0, which keeps the read inside the image.
        const std::uint32_t y1 = std::min(y0 + 1, sourceHeight - 1);
        const double fy = v - y0;
        for (std::uint32_t x = 0; x < outWidth; ++x)
        {
            const double u = sampleAt((x + 0.5) * sourceWidth / outWidth - 0.5, sourceWidth);
            const auto x0 = static_cast<std::uint32_t>(u);
            const std::uint32_t x1 = std::min(x0 + 1, sourceWidth - 1);
            const double fx = u - x0;
            const std::uint8_t* p00 = source + static_cast<std::size_t>(y0) * sourceStride + x0 * 4;
            const std::uint8_t* p01 = source + static_cast<std::size_t>(y0) * sourceStride + x1 * 4;
            const std::uint8_t* p10 = source + static_cast<std::size_t>(y1) * sourceStride + x0 * 4;
            const std::uint8_t* p11 = source + static_cast<std::size_t>(y1) * sourceStride + x1 * 4;
            std::uint8_t* target = out.data() + (static_cast<std::size_t>(y) * outWidth + x) * 4;
            for (int channel = 0; channel < 4; ++channel)
            {
                // The subtraction is done in int, so it may go negative: 200 and 100 at fx 0.25
                // give 175.
                const double top = p00[channel] + (p01[channel] - p00[channel]) * fx;
                const double bottom = p10[channel] + (p11[channel] - p10[channel]) * fx;
                const double value = std::round(top + (bottom - top) * fy);
                target[channel] = static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
            }
        }
    }
    return out;
}

// The outputs count only when this returns true; a cancel noticed at the very end returns false
// with them already filled.
bool ReadPadArtwork(const std::filesystem::path& payloadRoot, const std::filesystem::path& path,
                    const std::atomic<bool>& cancel, std::uint32_t& width, std::uint32_t& height,
                    std::vector<std::uint8_t>& pixels)
{
    try
    {
        std::error_code error;
        const std::uint64_t size = std::filesystem::file_size(path, error);
        if (error || size < kSmallestImageBytes || size > kMaximumPadImageBytes || !HasImageSignature(path))
        {
            return false;
        }
        std::filesystem::path toolsRoot;
        if (Media::ResolveLockedFfmpegToolsRoot(payloadRoot, toolsRoot).Failed())
        {
            return false;
        }
        // A runtime of its own: artwork is rare and must not hold the sound decoder.
        Media::FfmpegRuntime runtime(toolsRoot);
        if (runtime.Load().Failed())
        {
            return false;
        }
        Media::FfmpegInputOpenOptions input;
        input.timeoutMilliseconds = kProbeTimeoutMilliseconds;
        input.shouldInterrupt = [&cancel] { return cancel.load(); };
        const Media::MediaProbeResult probe = runtime.ProbeMediaFile(path, input);
        if (!probe.result.Succeeded())
        {
            return false;
        }
        // Takes the first stream with a picture size, passing over those without one.
        const auto stream =
            std::find_if(probe.streams.begin(), probe.streams.end(),
                         [](const Media::CodecStreamDescriptor& candidate)
                         { return candidate.videoFormat.width != 0 && candidate.videoFormat.height != 0; });
        if (stream == probe.streams.end() || stream->videoFormat.width > kMaximumPadImageSide ||
            stream->videoFormat.height > kMaximumPadImageSide)
        {
            return false;
        }
        Media::FfmpegVideoDecodeOptions options;
        options.inputOptions = input;
        options.hardwareMode = Media::FfmpegVideoDecodeMemoryRequirement::SoftwareBgra;
        Media::FfmpegVideoDecodeCursorOpenResult opened = runtime.OpenVideoDecodeCursor(path, options);
        if (!opened.result.Succeeded() || !opened.cursor)
        {
            return false;
        }
        const Media::FfmpegVideoCursorRead read = opened.cursor->ReadNextFrame();
        const Media::FfmpegDecodedVideoFrame& frame = read.frame;
        // The decoded frame is checked afresh, since the scaler reads by these values and not by
        // the probe's. The side limit comes before the stride test, so width * 4 is at most 8192
        // and cannot overflow.
        if (!read.result.Succeeded() || frame.width == 0 || frame.height == 0 || frame.width > kMaximumPadImageSide ||
            frame.height > kMaximumPadImageSide || frame.stride < frame.width * 4 ||
            frame.pixels.size() < static_cast<std::size_t>(frame.height) * frame.stride)
        {
            return false;
        }
        // Never enlarges: 1024 × 512 becomes 192 × 96, while 100 × 50 stays. A 2048 × 4 strip
        // would get height 0 by truncation, so each side is held to at least 1.
        const double scale = std::min(1.0, static_cast<double>(kPadArtworkSide) / std::max(frame.width, frame.height));
        width = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(frame.width * scale));
        height = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(frame.height * scale));
        pixels = ScalePadArtwork(frame.pixels.data(), frame.width, frame.height, frame.stride, width, height);
        return !cancel.load();
    }
    catch (...)
    {
        return false;
    }
}

} // namespace Orvex::Native::Runtime::SoundEffects
