/*
 * Turns a PNG file into BGRA pixels and draws such a picture, scaled and centred, into an opaque
 * frame of a requested size. Decoding uses libpng's simplified API, and scaling works backwards,
 * from each output pixel to the source point it shows. The two steps share only BgraPicture, so
 * one decoded picture can be fitted to many sizes.
 */
#include "camera-extension/PlaceholderPicture.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Orvex::CameraExtension
{

bool DecodePngPicture(const std::filesystem::path& path, BgraPicture& picture)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
    {
        return false;
    }
    // Set before PNG_IMAGE_SIZE, which derives the buffer size from the format; libpng then
    // converts any PNG colour type to four 8-bit channels.
    image.format = PNG_FORMAT_BGRA;
    // The limit keeps the buffer to at most 16384 x 16384 x 4 bytes, 1 GiB.
    if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384)
    {
        png_image_free(&image);
        return false;
    }
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0)
    {
        png_image_free(&image);
        return false;
    }
    // Assigned only after a full decode, so a failure leaves the caller's picture unchanged.
    picture.width = image.width;
    picture.height = image.height;
    picture.pixels = std::move(pixels);
    return true;
}

bool FitPictureOnBlack(const BgraPicture& picture, std::uint32_t width, std::uint32_t height, BgraPicture& frame)
{
    if (picture.width == 0 || picture.height == 0 || width == 0 || height == 0 ||
        picture.pixels.size() < std::size_t{picture.width} * picture.height * 4)
    {
        return false;
    }
    // The frame must not be the same object as the picture, whose pixels are still read below.
    frame.width = width;
    frame.height = height;
    frame.pixels.assign(std::size_t{width} * height * 4, 0);
    for (std::size_t i = 3; i < frame.pixels.size(); i += 4)
    {
        frame.pixels[i] = 255;
    }
    // A 512 x 512 picture in a 1280 x 720 frame gets scale 1.40625, is drawn 720 x 720, and covers
    // columns 280 to 999.
    const double scale =
        std::min(static_cast<double>(width) / picture.width, static_cast<double>(height) / picture.height);
    const double drawnWidth = picture.width * scale;
    const double drawnHeight = picture.height * scale;
    const double left = (width - drawnWidth) / 2.0;
    const double top = (height - drawnHeight) / 2.0;
    const auto x0 = static_cast<std::uint32_t>(std::max(0.0, std::floor(left)));
    const auto x1 = static_cast<std::uint32_t>(std::min<double>(width, std::ceil(left + drawnWidth)));
    const auto y0 = static_cast<std::uint32_t>(std::max(0.0, std::floor(top)));
    const auto y1 = static_cast<std::uint32_t>(std::min<double>(height, std::ceil(top + drawnHeight)));
    const auto sample = [&](std::int64_t x, std::int64_t y, int channel)
    {
        // Neighbours beyond the border repeat the edge pixel: at that scale the first column gives
        // sx of about -0.14, so ix is -1.
        x = std::clamp<std::int64_t>(x, 0, picture.width - 1);
        y = std::clamp<std::int64_t>(y, 0, picture.height - 1);
        return static_cast<double>(picture.pixels[(static_cast<std::size_t>(y) * picture.width + x) * 4 + channel]);
    };
    for (std::uint32_t y = y0; y < y1; ++y)
    {
        // The half offsets map pixel centres to pixel centres.
        const double sy = (y + 0.5 - top) / scale - 0.5;
        if (y + 0.5 < top || y + 0.5 > top + drawnHeight)
        {
            continue;
        }
        const auto iy = static_cast<std::int64_t>(std::floor(sy));
        const double fy = sy - iy;
        for (std::uint32_t x = x0; x < x1; ++x)
        {
            if (x + 0.5 < left || x + 0.5 > left + drawnWidth)
            {
                continue;
            }
            const double sx = (x + 0.5 - left) / scale - 0.5;
            const auto ix = static_cast<std::int64_t>(std::floor(sx));
            const double fx = sx - ix;
            double value[4];
            for (int c = 0; c < 4; ++c)
            {
                const double topRow = sample(ix, iy, c) * (1 - fx) + sample(ix + 1, iy, c) * fx;
                const double bottomRow = sample(ix, iy + 1, c) * (1 - fx) + sample(ix + 1, iy + 1, c) * fx;
                value[c] = topRow * (1 - fy) + bottomRow * fy;
            }
            std::uint8_t* out = frame.pixels.data() + (std::size_t{y} * width + x) * 4;
            // Over black, blending reduces to colour times alpha: 200 at alpha 128 becomes 100.
            const double alpha = value[3] / 255.0;
            for (int c = 0; c < 3; ++c)
            {
                out[c] = static_cast<std::uint8_t>(std::lround(std::clamp(value[c] * alpha, 0.0, 255.0)));
            }
            out[3] = 255;
        }
    }
    return true;
}

} // namespace Orvex::CameraExtension
