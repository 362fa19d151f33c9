#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Still and animated image decoding for static textures: PNG (libpng), JPEG
// (libjpeg-turbo) and GIF (giflib, frames composited with their disposal), always to
// straight-alpha BGRA without colour conversion.
namespace Orvex::Native::Graphics::ImageDecoding
{

struct DecodedImage
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Rows of width × 4 bytes, B G R A.
    std::vector<std::uint8_t> bgra;
};

// Frames in the encoded image: 1 for a still image, the frame count of a GIF, 0 when
// the bytes are no image this decoder reads.
std::uint32_t FrameCount(std::span<const std::uint8_t> bytes);
// Decodes one frame; empty when it cannot. `maximumSide` bounds both sides before any
// pixel memory is taken.
std::optional<DecodedImage> DecodeFrame(std::span<const std::uint8_t> bytes, std::uint32_t frameIndex,
                                        std::uint32_t maximumSide);
// The delay of each GIF frame in seconds as the file stores it (hundredths); empty
// when the bytes are no GIF.
std::optional<std::vector<double>> GifFrameDelays(std::span<const std::uint8_t> bytes);

} // namespace Orvex::Native::Graphics::ImageDecoding
