#pragma once

#include "runtime/graphics/CubeLutPayload.h"
#include "runtime/graphics/GraphicsDevice.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace Orvex::Native::Graphics
{

struct ImageAnimationInspection
{
    std::vector<std::uint64_t> frameDurationsNanoseconds;
    std::uint64_t totalDurationNanoseconds = 0;
};

// Still assets as textures for the scene renderer: a frame of an image file, a colour
// glyph bitmap, a cube LUT laid out in 2D and a single-channel mask. Images are
// straight-alpha BGRA (format 80) without colour conversion.
class StaticImageTexture
{
public:
    static constexpr std::uint32_t kMaximumImageSide = 16384;
    static constexpr std::uint32_t kMaximumGlyphSide = 512;
    static constexpr std::size_t kMaximumGlyphBytes = 1u << 20;

    StaticImageTexture() = default;
    StaticImageTexture(StaticImageTexture&&) noexcept = default;
    StaticImageTexture& operator=(StaticImageTexture&&) noexcept = default;

    void Load(const GraphicsDevice& device, const std::filesystem::path& path, std::uint32_t frameIndex);
    static ImageAnimationInspection InspectAnimation(const std::filesystem::path& path);
    void LoadPngData(const GraphicsDevice& device, std::span<const std::uint8_t> bytes);
    void LoadCubeLut(const GraphicsDevice& device, const Assets::CubeLutPayload& payload);
    void LoadR8Data(const GraphicsDevice& device, std::span<const std::uint8_t> bytes, std::uint32_t width,
                    std::uint32_t height);

    const std::shared_ptr<Platform::Gpu::Texture>& Texture() const noexcept { return texture_; }
    std::uint32_t Width() const noexcept { return width_; }
    std::uint32_t Height() const noexcept { return height_; }
    std::uint32_t LutSize() const noexcept { return lutSize_; }
    void Reset() noexcept;

    // The staging row pitch of a LUT row of `width` texels (8 bytes each) aligned to 256,
    // in 32 bits; 0 when it overflows.
    static std::uint32_t CubeLutRowPitch(std::uint32_t width) noexcept;

private:
    std::shared_ptr<Platform::Gpu::Texture> texture_;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::uint32_t lutSize_ = 0;
};

} // namespace Orvex::Native::Graphics
