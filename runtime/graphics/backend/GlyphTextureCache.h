#pragma once

#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/StaticImageTexture.h"

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace Orvex::Native::Graphics
{

// One decoded colour glyph picture and the PNG bytes it came from (kept to tell two
// pictures with the same key apart).
struct GlyphTextureResource
{
    std::uint64_t key = 0;
    std::shared_ptr<StaticImageTexture> texture;
    std::shared_ptr<const std::vector<std::uint8_t>> png;
};

// Colour glyph pictures decoded once and shared by every text and frame that shows
// them, keyed by a hash of their PNG bytes. Bounded by count and by texture bytes; when
// a new picture arrives past either bound the whole cache is emptied, so the worst case
// is one decode per distinct glyph after a clear. Textures belong to one device: asking
// with another device empties the cache first. Render thread only.
class GlyphTextureCache
{
public:
    // A new picture empties the cache when it holds more entries than this, or more
    // texture bytes than kMaximumBytes.
    static constexpr std::size_t kMaximumEntries = 511;
    static constexpr std::uint64_t kMaximumBytes = 0xF00000;

    // The 64-bit FNV-1a hash of the bytes.
    static std::uint64_t Key(std::span<const std::uint8_t> bytes) noexcept;

    // The texture of the PNG bytes under `key`: the cached one when the cached bytes are
    // the same, else a new decode on the device that replaces any entry of the key.
    // Throws GraphicsException when the bytes cannot be decoded; the cache keeps what it
    // held then, apart from a clear that was due.
    std::shared_ptr<StaticImageTexture> Obtain(const GraphicsDevice& device, std::uint64_t key,
                                               const std::shared_ptr<const std::vector<std::uint8_t>>& png);

    void Clear() noexcept;
    std::size_t Size() const noexcept { return entries_.size(); }
    // The sum of width x height x 4 of the cached textures.
    std::uint64_t Bytes() const noexcept { return bytes_; }
    const GlyphTextureResource* Find(std::uint64_t key) const noexcept;

private:
    std::unordered_map<std::uint64_t, GlyphTextureResource> entries_;
    std::uint64_t bytes_ = 0;
    std::weak_ptr<Platform::Gpu::Device> device_;
};

} // namespace Orvex::Native::Graphics
