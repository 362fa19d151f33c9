#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <vector>

namespace Orvex::BrowserHost
{

// Bands of a whole-page capture: at most this many rows each.
inline constexpr std::uint32_t kPngBandMaxRows = 2048;
// The stitched picture's compressed pixel data may not grow past this.
inline constexpr std::uint64_t kPngStitchMaxCompressedBytes = 64ull * 1024 * 1024;

// Joins horizontal PNG bands of one page (the engine's screenshots, top to bottom, each
// `width` wide, 8-bit RGB or RGBA, not interlaced) into one PNG of `width` × `height`
// written to `stream`, without decoding pixels. Each band's zlib data is unpacked once
// to check its rows; the first row's filter is repaired where it referred to the row
// above the band (Up becomes None, Paeth becomes Sub; Average cannot be repaired and
// fails). The bands' compressed blocks are joined into one zlib stream as they are;
// only the start of a band whose first filter byte changed is compressed anew (level
// 1). The first band's colour chunks (cICP, gAMA, sRGB, iCCP, pHYs) are kept; every
// other ancillary chunk is dropped. True only when every band was accepted, the rows
// add up to `height` and the stream reports no error; on false what was written stays
// and the caller discards it.
bool WritePngRows(std::ostream& stream, std::span<const std::vector<std::byte>> images, std::uint32_t width,
                  std::uint32_t height);

// Writes one PNG chunk: big-endian length, type, data, CRC-32 over type and data.
void WritePngChunk(std::ostream& stream, const char (&type)[5], const std::byte* data, std::size_t size);

} // namespace Orvex::BrowserHost
