#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct libdeflate_decompressor;

namespace Orvex::BrowserHost
{

// The bytes a destination of width × height BGRA rows must hold for any picture of
// that size to be decoded within it (see EnginePngReader::ReadBgra); 0 when the size
// does not fit in memory.
std::size_t EnginePngInPlaceBytes(std::uint32_t width, std::uint32_t height) noexcept;

// Reads the PNG pictures of the host's own engine from memory into 8-bit BGRA rows
// (straight values as stored, alpha 255 where the picture has none). One reader serves
// one decoder thread, picture after picture, keeping its decompressor.
//
// The engine's pictures come over a private pipe from our own child, so their chunk and
// zlib checksums are not verified: that is a large share of the read. Every length and
// size is still checked, and a damaged picture fails instead of being read past. The
// engine's kinds (8-bit RGB and RGBA, not interlaced) are inflated at once and
// unfiltered straight into the destination rows; any other kind is read by libpng.
class EnginePngReader
{
public:
    EnginePngReader();
    EnginePngReader(const EnginePngReader&) = delete;
    EnginePngReader& operator=(const EnginePngReader&) = delete;
    ~EnginePngReader();

    // Reads the header of a new picture; false when the bytes are no PNG picture. The
    // bytes must stay until ReadBgra, which may rearrange them.
    bool Begin(std::span<std::byte> bytes);
    std::uint32_t Width() const noexcept { return width_; }
    std::uint32_t Height() const noexcept { return height_; }
    // Writes Height() rows of Width() BGRA pixels, `bytesPerRow` apart (at least
    // Width() * 4), into `pixels`, which holds `capacity` writable bytes (at least the
    // rows). With EnginePngInPlaceBytes() of the size or more, the picture is inflated
    // into the end of `pixels` and unfiltered forward into place; with less it goes
    // through a buffer of the reader. False when the picture is damaged (the bytes are
    // then undefined); once per Begin.
    bool ReadBgra(std::uint8_t* pixels, std::size_t bytesPerRow, std::size_t capacity);

    // libpng's state of one read of a kind the engine does not send (opaque here).
    struct LibpngRead;

private:
    bool ReadEngineKind(std::uint8_t* pixels, std::size_t bytesPerRow, std::size_t capacity);
    void EndLibpngRead() noexcept;

    libdeflate_decompressor* decompressor_ = nullptr;
    LibpngRead* libpng_ = nullptr;
    std::span<std::byte> bytes_;
    // The engine's kinds: bytes per pixel (3 or 4) and where the first IDAT chunk starts.
    std::uint32_t channels_ = 0;
    std::size_t firstIdat_ = 0;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    bool headerRead_ = false;
    // The filtered rows when the destination has no room for them; a zero row stands
    // above the first.
    std::vector<std::uint8_t> filtered_;
    std::vector<std::uint8_t> zeroRow_;
};

} // namespace Orvex::BrowserHost
