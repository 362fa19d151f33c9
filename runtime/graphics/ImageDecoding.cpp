/*
 * Decodes PNG, JPEG and GIF data held in memory into tightly packed BGRA pixels, four bytes each
 * with the top row first. The format is chosen from the leading bytes, and each call opens the
 * data afresh, so no decoder state is kept between calls. A still image has the single frame 0,
 * while a GIF frame is composed by replaying the frames before it. Data that can't be decoded
 * gives an empty result or a count of zero, and the libraries' handles are released on those paths
 * too.
 */
#include "runtime/graphics/ImageDecoding.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

namespace Orvex::Native::Graphics::ImageDecoding
{
namespace
{

enum class Kind
{
    Unknown,
    Png,
    Jpeg,
    Gif,
};

// Looks at the signature alone, so a match does not promise that the rest can be decoded. Each
// length test comes before its comparison, which keeps short or empty input from being read past
// its end.
Kind KindOf(std::span<const std::uint8_t> bytes)
{
    static const std::uint8_t kPng[8]{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPng, 8) == 0)
    {
        return Kind::Png;
    }
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
    {
        return Kind::Jpeg;
    }
    if (bytes.size() >= 6 && (std::memcmp(bytes.data(), "GIF87a", 6) == 0 || std::memcmp(bytes.data(), "GIF89a", 6) == 0))
    {
        return Kind::Gif;
    }
    return Kind::Unknown;
}

std::optional<DecodedImage> DecodePng(std::span<const std::uint8_t> bytes, std::uint32_t maximumSide)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0)
    {
        return std::nullopt;
    }
    // The limit is inclusive and is tested on the header alone, before memory for the pixels is
    // reserved. With a limit of 4096, a side of 4096 passes and 4097 is refused.
    if (image.width == 0 || image.height == 0 || image.width > maximumSide || image.height > maximumSide)
    {
        png_image_free(&image);
        return std::nullopt;
    }
    // The format has to be set before the size is computed, because the size macro depends on it.
    // In BGRA a 10 by 4 image needs 10 × 4 × 4 = 160 bytes.
    image.format = PNG_FORMAT_BGRA;
    DecodedImage decoded;
    decoded.width = image.width;
    decoded.height = image.height;
    decoded.bgra.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks libpng for rows without padding, which matches the buffer size
    // reserved above.
    if (png_image_finish_read(&image, nullptr, decoded.bgra.data(), 0, nullptr) == 0)
    {
        png_image_free(&image);
        return std::nullopt;
    }
    return decoded;
}

// The library knows only the address of the manager. It must stay the first member, so that the
// same address can be cast back to the whole struct to reach the jump buffer.
struct JpegError
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg requires that this handler does not return. It jumps back to the setjmp in DecodeJpeg
// instead of using the default handler, which would end the process.
void OnJpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

std::optional<DecodedImage> DecodeJpeg(std::span<const std::uint8_t> bytes, std::uint32_t maximumSide)
{
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    // Nothing with a destructor lives between setjmp and a possible longjmp.
    DecodedImage* decoded = new DecodedImage();
    // The owner is set up before setjmp and not changed afterwards, so it is still valid after a
    // jump and frees the image on the error path.
    std::unique_ptr<DecodedImage> owner(decoded);
    // Decoder errors raised after this point land here. The decoder struct was zeroed at its
    // definition, so destroying it is valid even if the error came before its creation had
    // finished.
    if (setjmp(error.jump) != 0)
    {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width == 0 || info.image_height == 0 ||
        info.image_width > maximumSide || info.image_height > maximumSide)
    {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    // The output colour space must be chosen after the header is read, which sets a default, and
    // before decompression starts.
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    decoded->width = info.output_width;
    decoded->height = info.output_height;
    decoded->bgra.resize(static_cast<std::size_t>(decoded->width) * decoded->height * 4);
    // The library advances output_scanline itself as rows are delivered, and that value also
    // places the next row. For a width of 100, row 3 starts at byte 3 × 100 × 4 = 1200.
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = decoded->bgra.data() + static_cast<std::size_t>(info.output_scanline) * decoded->width * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return std::move(*owner);
}

struct GifReader
{
    std::span<const std::uint8_t> bytes;
    std::size_t offset = 0;
};

int ReadGif(GifFileType* file, GifByteType* out, int length)
{
    auto* reader = static_cast<GifReader*>(file->UserData);
    // The offset never passes the end of the data, so the subtraction can't wrap. Near the end
    // fewer bytes than asked are returned, possibly 0, which the library treats as a read failure.
    const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(length), reader->bytes.size() - reader->offset);
    std::memcpy(out, reader->bytes.data() + reader->offset, take);
    reader->offset += take;
    return static_cast<int>(take);
}

struct GifCloser
{
    void operator()(GifFileType* file) const
    {
        int error = 0;
        DGifCloseFile(file, &error);
    }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

// Reads the whole file into memory and accepts it only with at least one frame. The library keeps
// the reader's address and reads through it, so the reader is taken by reference. On failure the
// handle closes whatever was opened.
GifHandle OpenGif(GifReader& reader)
{
    int error = 0;
    GifHandle file(DGifOpen(&reader, ReadGif, &error));
    if (!file || DGifSlurp(file.get()) != GIF_OK || file->ImageCount < 1)
    {
        return nullptr;
    }
    return file;
}

std::optional<DecodedImage> DecodeGif(std::span<const std::uint8_t> bytes, std::uint32_t frameIndex,
                                      std::uint32_t maximumSide)
{
    GifReader reader{bytes};
    GifHandle file = OpenGif(reader);
    if (!file || frameIndex >= static_cast<std::uint32_t>(file->ImageCount) || file->SWidth <= 0 ||
        file->SHeight <= 0 || static_cast<std::uint32_t>(file->SWidth) > maximumSide ||
        static_cast<std::uint32_t>(file->SHeight) > maximumSide)
    {
        return std::nullopt;
    }
    const auto width = static_cast<std::uint32_t>(file->SWidth);
    const auto height = static_cast<std::uint32_t>(file->SHeight);
    // The canvas has the size of the logical screen, not of one frame, and starts fully
    // transparent.
    DecodedImage canvas{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4, 0)};
    // A GIF frame may cover just part of the screen and build on earlier ones, so frames 0 to
    // frameIndex are drawn in turn. The cost of a late frame therefore grows with its index.
    for (std::uint32_t index = 0; index <= frameIndex; ++index)
    {
        const SavedImage& frame = file->SavedImages[index];
        GraphicsControlBlock control{};
        // 0 is a real palette index, so a frame without a control extension must start from the
        // value for no transparency. The zeroed field would make colour 0 invisible.
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(file.get(), static_cast<int>(index), &control);
        // A frame's own palette takes precedence over the one shared by the file. With neither,
        // the pixels have no colours and decoding fails.
        const ColorMapObject* colors = frame.ImageDesc.ColorMap != nullptr ? frame.ImageDesc.ColorMap : file->SColorMap;
        if (colors == nullptr)
        {
            return std::nullopt;
        }
        // The canvas is copied only if this frame must be undone before a later one is drawn. The
        // requested frame is never undone, so it needs no copy.
        const std::vector<std::uint8_t> before = control.DisposalMode == DISPOSE_PREVIOUS && index < frameIndex
                                                     ? canvas.bgra
                                                     : std::vector<std::uint8_t>();
        const GifImageDesc& desc = frame.ImageDesc;
        for (int y = 0; y < desc.Height; ++y)
        {
            for (int x = 0; x < desc.Width; ++x)
            {
                const int cx = desc.Left + x;
                const int cy = desc.Top + y;
                // A frame may reach beyond the screen, and the parts outside it are skipped.
                if (cx < 0 || cy < 0 || cx >= file->SWidth || cy >= file->SHeight)
                {
                    continue;
                }
                const int color = frame.RasterBits[y * desc.Width + x];
                // A skipped pixel keeps what earlier frames drew there. Indexes beyond the palette
                // are treated the same way, which prevents a read past its end.
                if (color == control.TransparentColor || color >= colors->ColorCount)
                {
                    continue;
                }
                // On a canvas 10 pixels wide, the pixel at x = 5, y = 1 starts at byte (1 × 10 +
                // 5) × 4 = 60.
                std::uint8_t* pixel = &canvas.bgra[(static_cast<std::size_t>(cy) * width + cx) * 4];
                pixel[0] = colors->Colors[color].Blue;
                pixel[1] = colors->Colors[color].Green;
                pixel[2] = colors->Colors[color].Red;
                pixel[3] = 255;
            }
        }
        // Disposal describes what happens after a frame has been shown, so it must not touch the
        // frame being returned.
        if (index == frameIndex)
        {
            break;
        }
        if (control.DisposalMode == DISPOSE_BACKGROUND)
        {
            // Background disposal clears this frame's rectangle to transparent, clipped to the
            // screen, and leaves the rest of the canvas as it is.
            for (int y = std::max(0, desc.Top); y < std::min(file->SHeight, desc.Top + desc.Height); ++y)
            {
                for (int x = std::max(0, desc.Left); x < std::min(file->SWidth, desc.Left + desc.Width); ++x)
                {
                    std::memset(&canvas.bgra[(static_cast<std::size_t>(y) * width + x) * 4], 0, 4);
                }
            }
        }
        else if (control.DisposalMode == DISPOSE_PREVIOUS)
        {
            canvas.bgra = before;
        }
    }
    return canvas;
}

} // namespace

// Stills count as 1 on their signature alone, without being decoded. A GIF is read in full to
// count its frames, and 0 means an unknown format or a GIF that can't be read.
std::uint32_t FrameCount(std::span<const std::uint8_t> bytes)
{
    switch (KindOf(bytes))
    {
    case Kind::Png:
    case Kind::Jpeg:
        return 1;
    case Kind::Gif: {
        GifReader reader{bytes};
        GifHandle file = OpenGif(reader);
        return file ? static_cast<std::uint32_t>(file->ImageCount) : 0;
    }
    case Kind::Unknown:
        break;
    }
    return 0;
}

std::optional<DecodedImage> DecodeFrame(std::span<const std::uint8_t> bytes, std::uint32_t frameIndex,
                                        std::uint32_t maximumSide)
{
    switch (KindOf(bytes))
    {
    case Kind::Png:
        // A still image has no frame after the first, so a higher index fails and does not fall
        // back to frame 0.
        return frameIndex == 0 ? DecodePng(bytes, maximumSide) : std::nullopt;
    case Kind::Jpeg:
        return frameIndex == 0 ? DecodeJpeg(bytes, maximumSide) : std::nullopt;
    case Kind::Gif:
        return DecodeGif(bytes, frameIndex, maximumSide);
    case Kind::Unknown:
        break;
    }
    return std::nullopt;
}

std::optional<std::vector<double>> GifFrameDelays(std::span<const std::uint8_t> bytes)
{
    if (KindOf(bytes) != Kind::Gif)
    {
        return std::nullopt;
    }
    GifReader reader{bytes};
    GifHandle file = OpenGif(reader);
    if (!file)
    {
        return std::nullopt;
    }
    std::vector<double> delays;
    for (int index = 0; index < file->ImageCount; ++index)
    {
        GraphicsControlBlock control{};
        // Each frame adds exactly one entry, so the list lines up with the indexes used by
        // DecodeFrame. GIF stores delays in hundredths of a second, so a stored 10 becomes 0.1
        // seconds, and a frame without a control extension gets 0.
        if (DGifSavedExtensionToGCB(file.get(), index, &control) == GIF_OK)
        {
            delays.push_back(control.DelayTime / 100.0);
        }
        else
        {
            delays.push_back(0.0);
        }
    }
    return delays;
}

} // namespace Orvex::Native::Graphics::ImageDecoding
