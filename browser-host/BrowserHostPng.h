#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Orvex::BrowserHost
{

// Reads one PNG picture of the host's own engine from memory into 8-bit BGRA rows
// (straight values as stored, alpha 255 where the picture has none). The engine's
// pictures come over a private pipe from our own child, so their chunk and zlib
// checksums are not verified: that is a large share of the read. Every length and
// size is still checked, and a damaged picture fails instead of being read past.
class EnginePngPicture
{
public:
    EnginePngPicture() = default;
    EnginePngPicture(const EnginePngPicture&) = delete;
    EnginePngPicture& operator=(const EnginePngPicture&) = delete;
    ~EnginePngPicture();

    // Reads the header; false when the bytes are no PNG picture. Once only.
    bool Begin(std::span<const std::byte> bytes);
    std::uint32_t Width() const noexcept { return width_; }
    std::uint32_t Height() const noexcept { return height_; }
    // Writes Height() rows of Width() BGRA pixels, `bytesPerRow` apart (at least
    // Width() * 4); false when the picture is damaged (the rows are then undefined).
    bool ReadBgra(std::uint8_t* pixels, std::size_t bytesPerRow);

    // libpng's state of one read (opaque here).
    struct Reader;

private:
    Reader* reader_ = nullptr;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    bool headerRead_ = false;
};

} // namespace Orvex::BrowserHost
