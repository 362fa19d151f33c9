#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

// The picture camera clients see while nobody publishes: the placeholder PNG decoded
// once, then scaled to fit each size a client chooses and centred on opaque black.
namespace Orvex::CameraExtension
{

struct BgraPicture
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // width x 4 bytes a row, blue, green, red, alpha.
    std::vector<std::uint8_t> pixels;
};

// Straight-alpha BGRA pixels of a PNG file; false when it cannot be read or decoded.
bool DecodePngPicture(const std::filesystem::path& path, BgraPicture& picture);

// The picture scaled by the smaller of the two ratios (bilinear), composited over
// black and centred in a width x height frame; the frame is black where the picture
// does not reach. False for an empty picture or size.
bool FitPictureOnBlack(const BgraPicture& picture, std::uint32_t width, std::uint32_t height, BgraPicture& frame);

} // namespace Orvex::CameraExtension
