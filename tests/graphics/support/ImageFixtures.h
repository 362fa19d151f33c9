/*
 * Encodes small animated GIFs in memory with giflib and writes bytes out as files for a loader to
 * open. Gif hands giflib a callback that appends to a vector, so no file is needed until
 * WriteFixture is called.
 */
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

// Small image files for the tests of image loading, written in the test itself.
namespace Orvex::Tests::Graphics
{

namespace ImageFixturesDetail
{
inline int WriteToVector(GifFileType* file, const GifByteType* data, int length)
{
    // UserData is the vector pointer that was given to EGifOpen. Returning the full length tells
    // giflib that the write succeeded.
    auto* out = static_cast<std::vector<std::uint8_t>*>(file->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}
} // namespace ImageFixturesDetail

// A 2 × 2 GIF whose frame i is filled with palette colour i mod 4 and lasts delays[i]
// hundredths of a second.
inline std::vector<std::uint8_t> Gif(const std::vector<int>& delays)
{
    std::vector<std::uint8_t> out;
    int error = 0;
    GifFileType* file = EGifOpen(&out, ImageFixturesDetail::WriteToVector, &error);
    GifColorType colors[4]{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}};
    // The colour count must be a power of two. giflib copies the map into the file, so this one
    // remains ours to free at the end.
    ColorMapObject* map = GifMakeMapObject(4, colors);
    // The delays need the GIF89 control extension, and the version has to be set before the screen
    // descriptor writes the header.
    EGifSetGifVersion(file, true);
    EGifPutScreenDesc(file, 2, 2, 2, 0, map);
    for (std::size_t i = 0; i < delays.size(); ++i)
    {
        GraphicsControlBlock control{};
        control.DelayTime = delays[i];
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        const std::size_t length = EGifGCBToExtension(&control, extension);
        // The control block applies to the image that follows it, so it is written first.
        EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension);
        EGifPutImageDesc(file, 0, 0, 2, 2, false, nullptr);
        // Frame 5 uses colour 5 mod 4 = 1, green. The same two-pixel row serves both lines.
        GifPixelType row[2]{static_cast<GifPixelType>(i % 4), static_cast<GifPixelType>(i % 4)};
        EGifPutLine(file, row, 2);
        EGifPutLine(file, row, 2);
    }
    // Closing writes the trailer through the callback, so `out` is complete only after this.
    EGifCloseFile(file, &error);
    GifFreeMapObject(map);
    return out;
}

inline std::filesystem::path WriteFixture(const std::filesystem::path& folder, const char* name,
                                          const std::vector<std::uint8_t>& bytes)
{
    const auto path = folder / name;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

} // namespace Orvex::Tests::Graphics
