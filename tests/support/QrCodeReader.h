#pragma once

#include <zbar.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Orvex::Tests
{

// The text of the first QR code symbol zbar finds in a grey picture (one byte a pixel,
// rows packed), as zbar hands it out (UTF-8); none when it finds no QR code symbol.
inline std::optional<std::string> ReadQrCodeImage(std::span<const std::uint8_t> grey, std::uint32_t width,
                                                  std::uint32_t height)
{
    using namespace zbar;
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, width, height);
    zbar_image_set_data(image, grey.data(), grey.size(), nullptr);
    std::optional<std::string> text;
    if (zbar_scan_image(scanner, image) > 0)
    {
        for (const zbar_symbol_t* symbol = zbar_image_first_symbol(image); symbol != nullptr;
             symbol = zbar_symbol_next(symbol))
        {
            if (zbar_symbol_get_type(symbol) == ZBAR_QRCODE)
            {
                text.emplace(zbar_symbol_get_data(symbol), zbar_symbol_get_data_length(symbol));
                break;
            }
        }
    }
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return text;
}

// Reads a QR code symbol back with the zbar library, as a phone camera would: the
// module grid (row after row, 1 dark) is drawn as a grey image, four pixels a module
// with a quiet zone of four modules. The decoded text as zbar hands it out (UTF-8),
// or none when zbar finds no QR code symbol.
inline std::optional<std::string> ReadQrCode(std::span<const std::uint8_t> modules, std::uint32_t dimension)
{
    constexpr std::uint32_t scale = 4;
    constexpr std::uint32_t quiet = 4;
    const std::uint32_t side = (dimension + 2 * quiet) * scale;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(side) * side, 0xFF);
    for (std::uint32_t y = 0; y < dimension; ++y)
    {
        for (std::uint32_t x = 0; x < dimension; ++x)
        {
            if (modules[static_cast<std::size_t>(y) * dimension + x] == 0)
            {
                continue;
            }
            for (std::uint32_t dy = 0; dy < scale; ++dy)
            {
                const std::size_t row = static_cast<std::size_t>((y + quiet) * scale + dy) * side;
                for (std::uint32_t dx = 0; dx < scale; ++dx)
                {
                    pixels[row + (x + quiet) * scale + dx] = 0;
                }
            }
        }
    }
    return ReadQrCodeImage(pixels, side, side);
}

} // namespace Orvex::Tests
