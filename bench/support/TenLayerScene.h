#pragma once

// The ten-layer scene both frame benchmarks compose: ten full-frame layers of distinct
// colours at one opacity, and the centre pixel they blend to over opaque black.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace Orvex::Bench
{

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;
constexpr std::size_t kLayers = 10;
constexpr double kOpacity = 0.7;

inline std::array<std::uint8_t, 4> LayerColour(std::size_t layer)
{
    return {static_cast<std::uint8_t>(25 * layer), static_cast<std::uint8_t>(230 - 20 * layer),
            static_cast<std::uint8_t>(40 + 19 * layer), 255};
}

// The centre pixel of the composed frame, blended on the CPU over opaque black.
inline std::array<std::uint8_t, 4> ExpectedCentre()
{
    std::array<double, 3> colour{0, 0, 0};
    for (std::size_t i = 0; i < kLayers; ++i)
    {
        for (std::size_t c = 0; c < 3; ++c)
        {
            colour[c] = colour[c] * (1 - kOpacity) + LayerColour(i)[c] / 255.0 * kOpacity;
        }
    }
    return {static_cast<std::uint8_t>(std::lround(colour[0] * 255)),
            static_cast<std::uint8_t>(std::lround(colour[1] * 255)),
            static_cast<std::uint8_t>(std::lround(colour[2] * 255)), 255};
}

} // namespace Orvex::Bench
