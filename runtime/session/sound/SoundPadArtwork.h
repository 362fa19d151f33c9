#pragma once

// The picture a sound pad shows: a PNG, JPEG or WebP file of at most 2048 × 2048
// pixels and 4 MiB, decoded once and scaled to at most 192 pixels on its longer side.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace Orvex::Native::Runtime::SoundEffects
{

inline constexpr std::uint64_t kMaximumPadImageBytes = 4'194'304;
inline constexpr std::uint32_t kMaximumPadImageSide = 2048;
inline constexpr std::uint32_t kPadArtworkSide = 192;

// Four bytes a pixel in the decoded frame's channel order, rows without padding. False
// for a file that is not such an image, one FFmpeg (loaded from the payload's verified
// tools for this call alone) cannot decode, or when `cancel` was set.
bool ReadPadArtwork(const std::filesystem::path& payloadRoot, const std::filesystem::path& path,
                    const std::atomic<bool>& cancel, std::uint32_t& width, std::uint32_t& height,
                    std::vector<std::uint8_t>& pixels);

// Bilinear scaling of 4-byte pixels to `outWidth` × `outHeight`, sampling pixel centres.
std::vector<std::uint8_t> ScalePadArtwork(const std::uint8_t* source, std::uint32_t sourceWidth,
                                          std::uint32_t sourceHeight, std::uint32_t sourceStride,
                                          std::uint32_t outWidth, std::uint32_t outHeight);

} // namespace Orvex::Native::Runtime::SoundEffects
