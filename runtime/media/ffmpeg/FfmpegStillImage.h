#pragma once

#include <cstdint>

namespace Orvex::Native::Media
{

// Formats of still image encoding. PNG is written by the foundation's image writer,
// not here.
enum class StillImageFormat : std::uint32_t
{
    Png = 0,
    Jpeg = 1,
    Bmp = 2,
    Tiff = 3,
    WebP = 4,
};

} // namespace Orvex::Native::Media
