// Opens a surface of another process by its /proc descriptor path, waits until its
// publication counter reaches a value, and checks that every pixel of plane 0 holds
// the expected bytes. Exit status: 0 match, 1 usage, 2 not published in time, 3
// mismatch, 4 not a surface.
#include "platform-linux/gpu/GpuSurface.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        return 1;
    }
    const int descriptor = open(argv[1], O_RDWR | O_CLOEXEC);
    auto surface = Orvex::Platform::Gpu::Surface::FromDescriptor(descriptor);
    if (descriptor >= 0)
    {
        close(descriptor);
    }
    if (!surface)
    {
        return 4;
    }
    const unsigned long long value = std::strtoull(argv[2], nullptr, 10);
    const unsigned long pixel = std::strtoul(argv[3], nullptr, 16);
    if (!surface->WaitForPublication(value, 20'000'000'000ULL))
    {
        return 2;
    }
    const auto properties = surface->Properties();
    const auto plane = surface->Plane(0);
    const std::uint8_t expected[4]{static_cast<std::uint8_t>(pixel >> 24), static_cast<std::uint8_t>(pixel >> 16),
                                   static_cast<std::uint8_t>(pixel >> 8), static_cast<std::uint8_t>(pixel)};
    for (std::uint32_t y = 0; y < properties.height; ++y)
    {
        const std::uint8_t* row = surface->PlaneData(0) + y * plane.bytesPerRow;
        for (std::uint32_t x = 0; x < properties.width; ++x)
        {
            if (std::memcmp(row + x * 4, expected, 4) != 0)
            {
                std::fprintf(stderr, "pixel %u,%u is %02x%02x%02x%02x\n", x, y, row[x * 4], row[x * 4 + 1],
                             row[x * 4 + 2], row[x * 4 + 3]);
                return 3;
            }
        }
    }
    std::printf("published %llu\n", static_cast<unsigned long long>(surface->PublicationCounter()));
    return 0;
}
