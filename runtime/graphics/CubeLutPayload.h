#pragma once

#include <cstdint>
#include <vector>

namespace Orvex::Native::Graphics::Assets
{

// A parsed cube LUT laid out as a 2D texture: the cube's edge length, the layout's
// size, and its texels (RGBA, four 16-bit floats each), row after row.
struct CubeLutPayload
{
    std::uint32_t lutSize = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint64_t> texels;
};

} // namespace Orvex::Native::Graphics::Assets
