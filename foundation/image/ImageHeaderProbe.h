#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <string>

// An image's pixel size, frame count and looping, learned from its header structures
// alone (BMP, PNG and APNG, GIF, JPEG, WebP, ICO, PSD, TIFF and its JPEG XR form, TGA).
// No pixel data is read; images larger than the renderer takes are refused.
namespace Orvex::Native::Core::Image
{

struct ImageHeaderInfo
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

// Largest side and pixel count an image may have.
inline constexpr std::uint32_t kMaximumImageSide = 16384;
inline constexpr std::uint64_t kMaximumImagePixels = 134'217'728;

// Reads the header of the binary stream from its current position; `path` is only
// consulted for its extension (TGA has no signature). On failure `info` is left as
// it was and `reason` holds an English sentence saying what was wrong.
bool ProbeImageHeader(std::istream& stream, const std::filesystem::path& path, ImageHeaderInfo& info,
                      std::wstring& reason);

} // namespace Orvex::Native::Core::Image
