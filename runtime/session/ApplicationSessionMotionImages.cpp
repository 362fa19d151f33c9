/*
 * Turns a template image file into one BGRA frame and reads an image's pixel size through a
 * metadata probe. Decoding resolves the tools folder, opens a cursor, reads one frame, closes the
 * cursor and checks the picture before it fills the caller's frame. Both functions leave their
 * output values untouched on failure and keep no state between calls.
 */
#include "runtime/session/ApplicationSessionMotionImages.h"

#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "runtime/media/ffmpeg/FfmpegVideoDecodeCursor.h"
#include "runtime/media/sources/ImageMetadataProbe.h"

#include <memory>
#include <utility>
#include <vector>

namespace Orvex::Native::Runtime
{
namespace
{

constexpr std::uint32_t kLargestImageSide = 8192;

// Checks format, size, stride and buffer length together, so that code walking the rows by height
// and stride stays inside the buffer.
bool IsAcceptableBgraPicture(const Media::FfmpegDecodedVideoFrame& picture)
{
    if (picture.pixelFormat != ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8)
        return false;
    if (picture.width < 1 || picture.width > kLargestImageSide || picture.height < 1 ||
        picture.height > kLargestImageSide)
        return false;
    // Rows may be padded but not short: a width of 100 needs a stride of at least 400.
    if (static_cast<std::uint64_t>(picture.stride) < 4ull * picture.width)
        return false;
    // The last row must be there with its padding too: 50 rows at a stride of 416 need 20800
    // bytes.
    return picture.pixels.size() >= static_cast<std::uint64_t>(picture.height) * picture.stride;
}

} // namespace

bool DecodeMotionImageFile(const std::filesystem::path& payloadRoot, const std::filesystem::path& file,
                           Motion::Sources::MotionDocumentBgraFrame& frame, std::wstring& error)
{
    std::filesystem::path toolsRoot;
    if (Media::ResolveLockedFfmpegToolsRoot(payloadRoot, toolsRoot).Failed())
    {
        error = L"Motion template image decoder is unavailable.";
        return false;
    }
    const std::wstring undecodable = L"Motion template image could not be decoded.";
    const Media::FfmpegRuntime runtime(toolsRoot);
    // Software decoding straight into packed BGRA: the image path of the cursor.
    Media::FfmpegVideoDecodeOptions options;
    options.hardwareMode = Media::FfmpegVideoDecodeMemoryRequirement::SoftwareBgra;
    Media::FfmpegVideoDecodeCursorOpenResult opened = runtime.OpenVideoDecodeCursor(file, options);
    if (opened.result.Failed() || opened.cursor == nullptr)
    {
        error = undecodable;
        return false;
    }
    Media::FfmpegVideoCursorRead read = opened.cursor->ReadNextFrame();
    // Closed before the checks so that both outcomes release the cursor; its result is ignored
    // because the read is already done.
    static_cast<void>(opened.cursor->Close());
    if (read.result.Failed() || read.endOfStream || !IsAcceptableBgraPicture(read.frame))
    {
        error = undecodable;
        return false;
    }
    // The decoded buffer becomes the frame's pixels without a copy.
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(std::move(read.frame.pixels));
    frame.Width = read.frame.width;
    frame.Height = read.frame.height;
    frame.Stride = read.frame.stride;
    // This pointer shares ownership of the vector but points at its bytes, so the pixels live as
    // long as the frame holds them. The vector must not be resized from here on.
    frame.Pixels = std::shared_ptr<const std::uint8_t[]>(pixels, pixels->data());
    return true;
}

bool ReadMotionImageFileDimensions(const std::filesystem::path& file, std::uint32_t& width, std::uint32_t& height,
                                   std::wstring& error)
{
    Media::Sources::ImageSourceFileProbe probe;
    const Media::MediaResult probed = Media::Sources::ProbeImageMetadataFile(file, probe);
    if (probed.Failed())
    {
        error = probed.message;
        return false;
    }
    width = probe.width;
    height = probe.height;
    return true;
}

} // namespace Orvex::Native::Runtime
