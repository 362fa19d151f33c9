/*
 * Decodes glyph PNGs into textures once and hands the same texture out again while key, bytes and
 * device stay the same. A caller hashes the bytes with Key and passes the result to Obtain, which
 * also compares the stored bytes, so a hash collision costs a new decode instead of showing the
 * wrong glyph.
 */
#include "runtime/graphics/backend/GlyphTextureCache.h"

#include <algorithm>

namespace Orvex::Native::Graphics
{

namespace
{

std::uint64_t TextureBytes(const StaticImageTexture& texture) noexcept
{
    return static_cast<std::uint64_t>(texture.Width()) * texture.Height() * 4;
}

bool SameBytes(const std::shared_ptr<const std::vector<std::uint8_t>>& a,
               const std::shared_ptr<const std::vector<std::uint8_t>>& b) noexcept
{
    return a == b || (a && b && *a == *b);
}

} // namespace

std::uint64_t GlyphTextureCache::Key(std::span<const std::uint8_t> bytes) noexcept
{
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (const std::uint8_t byte : bytes)
    {
        hash = (hash ^ byte) * 0x100000001B3ULL;
    }
    return hash;
}

std::shared_ptr<StaticImageTexture>
GlyphTextureCache::Obtain(const GraphicsDevice& device, std::uint64_t key,
                          const std::shared_ptr<const std::vector<std::uint8_t>>& png)
{
    const std::shared_ptr<Platform::Gpu::Device>& gpu = device.Device();
    if (device_.lock() != gpu)
    {
        Clear();
        device_ = gpu;
    }
    if (const auto found = entries_.find(key); found != entries_.end() && SameBytes(found->second.png, png))
    {
        return found->second.texture;
    }
    // The check runs before the insert, so 511 entries still admit one more; the next new picture
    // finds 512 and empties the cache.
    if (bytes_ > kMaximumBytes || entries_.size() > kMaximumEntries)
    {
        Clear();
    }
    auto texture = std::make_shared<StaticImageTexture>();
    texture->LoadPngData(device, png ? std::span<const std::uint8_t>(*png) : std::span<const std::uint8_t>());
    // The decode above may throw, so the replaced entry's bytes are taken off only now. The min
    // keeps the unsigned sum from wrapping below zero.
    if (const auto old = entries_.find(key); old != entries_.end())
    {
        bytes_ -= std::min(bytes_, TextureBytes(*old->second.texture));
    }
    bytes_ += TextureBytes(*texture);
    entries_.insert_or_assign(key, GlyphTextureResource{key, texture, png});
    return texture;
}

void GlyphTextureCache::Clear() noexcept
{
    entries_.clear();
    bytes_ = 0;
}

const GlyphTextureResource* GlyphTextureCache::Find(std::uint64_t key) const noexcept
{
    const auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : &found->second;
}

} // namespace Orvex::Native::Graphics
