#pragma once

#include <cstdint>

namespace Orvex::Native::Core
{

// What content picked in the built-in browser is.
enum class ContentImportKind : std::uint32_t
{
    Text = 1,
    Image = 2,
    // A video file, or a browser tab to capture.
    Video = 3,
    Audio = 4,
};

} // namespace Orvex::Native::Core
