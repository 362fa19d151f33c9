#pragma once

#include "foundation/image/ImageHeaderProbe.h"
#include "runtime/media/MediaResult.h"

#include <cstdint>
#include <filesystem>
#include <string>

// An image file's pixel size, frame count and looping, learned from its header
// structures alone (BMP, PNG and APNG, GIF, JPEG, WebP, ICO, PSD, TIFF and its JPEG XR
// form, TGA). No pixel data is read; files the renderer would refuse fail here.
namespace Orvex::Native::Media::Sources
{

struct ImageSourceFileProbe
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t frameCount = 0;
    // As stored; 0 when none is stored (GIF and APNG store 0 for endless looping).
    std::uint32_t loopCount = 0;
    // width x height x frameCount x 4.
    std::uint64_t decodedBytes = 0;
    bool animated = false;
};

// Largest side and pixel count a probed image may have.
inline constexpr std::uint32_t kMaximumImageSide = Core::Image::kMaximumImageSide;
inline constexpr std::uint64_t kMaximumImagePixels = Core::Image::kMaximumImagePixels;

// On failure `probe` is all zero.
MediaResult ProbeImageMetadataFile(const std::filesystem::path& path, ImageSourceFileProbe& probe);

// The same for a wide path; a path that is not valid Unicode is not found.
MediaResult ProbeImageSourceFile(const std::wstring& path, ImageSourceFileProbe& probe);

} // namespace Orvex::Native::Media::Sources
