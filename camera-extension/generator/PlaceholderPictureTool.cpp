// Draws the camera extension's placeholder picture at build time: a square card (so
// that every supported size shows it centred on black) with a camera lens in the
// middle. Usage: PlaceholderPictureTool <output.png>
#include "foundation/image/PngWriter.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
        return 2;
    }
    constexpr unsigned size = 512;
    std::vector<std::byte> pixels(std::size_t{size} * size * 4);
    const double centre = size / 2.0;
    for (unsigned y = 0; y < size; ++y)
    {
        for (unsigned x = 0; x < size; ++x)
        {
            const double distance = std::hypot(x + 0.5 - centre, y + 0.5 - centre);
            // blue, green, red: a slate card, a light lens ring and a bright centre.
            unsigned char bgr[3] = {85, 58, 43};
            if (distance < 64)
            {
                bgr[0] = 245, bgr[1] = 235, bgr[2] = 230;
            }
            else if (distance < 150)
            {
                bgr[0] = 170, bgr[1] = 120, bgr[2] = 90;
            }
            std::byte* out = pixels.data() + (std::size_t{y} * size + x) * 4;
            out[0] = std::byte{bgr[0]};
            out[1] = std::byte{bgr[1]};
            out[2] = std::byte{bgr[2]};
            out[3] = std::byte{255};
        }
    }
    const auto written = Orvex::Native::Core::Image::WriteBgra8Atomically(argv[1], pixels, size, size, size * 4);
    if (!written.succeeded)
    {
        std::fprintf(stderr, "placeholder picture could not be written (%d)\n", written.code);
        return 1;
    }
    return 0;
}
