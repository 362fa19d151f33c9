#include "browser-host/BrowserHostPng.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace Orvex::BrowserHost
{

struct EnginePngPicture::Reader
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::span<const std::byte> bytes;
    std::size_t offset = 0;
};

namespace
{

void ReadBytes(png_structp png, png_bytep out, std::size_t count)
{
    auto* reader = static_cast<EnginePngPicture::Reader*>(png_get_io_ptr(png));
    if (count > reader->bytes.size() - reader->offset)
    {
        png_error(png, "truncated picture");
    }
    std::memcpy(out, reader->bytes.data() + reader->offset, count);
    reader->offset += count;
}

// A damaged picture is dropped without a word: the host's output is no place for it.
[[noreturn]] void QuietError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// libpng leaves its calls by longjmp on an error: the two functions below hold no
// object with a destructor, so nothing is skipped.
bool ReadHeader(EnginePngPicture::Reader& reader, std::uint32_t& width, std::uint32_t& height)
{
    if (setjmp(png_jmpbuf(reader.png)))
    {
        return false;
    }
    png_set_read_fn(reader.png, &reader, ReadBytes);
    png_set_crc_action(reader.png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_set_option(reader.png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    png_read_info(reader.png, reader.info);
    width = png_get_image_width(reader.png, reader.info);
    height = png_get_image_height(reader.png, reader.info);

    const int colorType = png_get_color_type(reader.png, reader.info);
    png_set_expand(reader.png);
    png_set_strip_16(reader.png);
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0)
    {
        png_set_gray_to_rgb(reader.png);
    }
    if ((colorType & PNG_COLOR_MASK_ALPHA) == 0 && !png_get_valid(reader.png, reader.info, PNG_INFO_tRNS))
    {
        png_set_filler(reader.png, 0xff, PNG_FILLER_AFTER);
    }
    png_set_bgr(reader.png);
    png_set_interlace_handling(reader.png);
    png_read_update_info(reader.png, reader.info);
    return png_get_rowbytes(reader.png, reader.info) == std::size_t{width} * 4;
}

bool ReadRows(EnginePngPicture::Reader& reader, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(reader.png)))
    {
        return false;
    }
    png_read_image(reader.png, rows);
    return true;
}

} // namespace

EnginePngPicture::~EnginePngPicture()
{
    if (reader_ != nullptr)
    {
        png_destroy_read_struct(&reader_->png, &reader_->info, nullptr);
        delete reader_;
    }
}

bool EnginePngPicture::Begin(std::span<const std::byte> bytes)
{
    if (reader_ != nullptr || bytes.size() < 8 ||
        png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0)
    {
        return false;
    }
    reader_ = new Reader;
    reader_->bytes = bytes;
    reader_->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, IgnoreWarning);
    if (reader_->png == nullptr)
    {
        return false;
    }
    reader_->info = png_create_info_struct(reader_->png);
    if (reader_->info == nullptr)
    {
        return false;
    }
    headerRead_ = ReadHeader(*reader_, width_, height_);
    return headerRead_;
}

bool EnginePngPicture::ReadBgra(std::uint8_t* pixels, std::size_t bytesPerRow)
{
    if (!headerRead_ || bytesPerRow < std::size_t{width_} * 4)
    {
        return false;
    }
    std::vector<png_bytep> rows(height_);
    for (std::uint32_t y = 0; y < height_; ++y)
    {
        rows[y] = pixels + y * bytesPerRow;
    }
    headerRead_ = false;
    return ReadRows(*reader_, rows.data());
}

} // namespace Orvex::BrowserHost
