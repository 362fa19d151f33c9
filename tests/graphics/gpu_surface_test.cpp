/*
 * Checks a GPU surface whose properties, use count and publication counter live in shared memory
 * next to its pixels. The first test maps one surface twice in this process and compares what both
 * mappings see. The second fills a surface, publishes from a thread, and lets a reader run on the
 * descriptor wait for the counter and compare the colour.
 */
#include "platform-linux/gpu/GpuSurface.h"
#include "tests/graphics/support/SurfaceReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace
{

using namespace Orvex::Platform::Gpu;

SurfaceProperties Bgra(std::uint32_t width, std::uint32_t height)
{
    // For 17 × 3 the 68 bytes of a row round up to 128, and the 384 bytes of three rows round up
    // to 4096.
    const std::uint64_t row = AlignSurfaceBytesPerRow(4ULL * width);
    return {width, height, 4, row, AlignSurfaceAllocationSize(row * height), 0x42475241};
}

TEST(GpuSurface, KeepsItsPropertiesInTheHeaderAndIsFoundById)
{
    auto surface = Surface::Create(Bgra(17, 3));
    ASSERT_TRUE(surface);
    EXPECT_NE(surface->Id(), 0u);
    EXPECT_EQ(Surface::Lookup(surface->Id()), surface);
    const auto properties = surface->Properties();
    EXPECT_EQ(properties.width, 17u);
    EXPECT_EQ(properties.bytesPerRow, 128u);
    EXPECT_EQ(properties.allocationSize, 4096u);
    EXPECT_EQ(properties.pixelFormat, 0x42475241u);
    EXPECT_EQ(surface->Plane(0).offset, Surface::kHeaderBytes);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(surface->PlaneData(0)) % 4096, 0u);

    // A second mapping through the descriptor sees the same memory and counters.
    auto again = Surface::FromDescriptor(surface->Descriptor());
    ASSERT_TRUE(again);
    EXPECT_NE(again->Id(), surface->Id());
    surface->PlaneData(0)[5] = 0xAB;
    EXPECT_EQ(again->PlaneData(0)[5], 0xAB);
    surface->IncrementUseCount();
    EXPECT_EQ(again->UseCount(), 1u);
    again->DecrementUseCount();
    // The count is already 0 here: a decrement too many leaves it at 0 instead of wrapping round.
    again->DecrementUseCount();
    EXPECT_EQ(surface->UseCount(), 0u);

    const std::uint32_t id = surface->Id();
    surface.reset();
    again.reset();
    EXPECT_FALSE(Surface::Lookup(id));
    EXPECT_FALSE(Surface::Create(SurfaceProperties{4, 4, 4, 16, 4096, 0})) << "rows must be aligned to 64";
    // 64 rows of 256 bytes need 16384 bytes, four times the allocation given.
    EXPECT_FALSE(Surface::Create(SurfaceProperties{64, 64, 4, 256, 4096, 0})) << "planes must fit";
}

TEST(GpuSurface, WakesAWaiterInAnotherProcessWhenTheCounterIsPublished)
{
    auto surface = Surface::Create(Bgra(8, 8));
    ASSERT_TRUE(surface);
    for (std::uint32_t y = 0; y < 8; ++y)
    {
        for (std::uint32_t x = 0; x < 8; ++x)
        {
            const std::uint8_t pixel[4]{0x10, 0x20, 0x30, 0xFF};
            // The stride is 64 although eight pixels take 32 bytes, because rows are aligned.
            std::memcpy(surface->PlaneData(0) + y * 64 + x * 4, pixel, 4);
        }
    }
    std::thread publisher([&] {
        surface->Publish(1);
        surface->Publish(2);
    });
    const int status = Orvex::Tests::Graphics::RunSurfaceReader(surface->Descriptor(), 2, L"102030ff");
    publisher.join();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(surface->PublicationCounter(), 2u);
    EXPECT_FALSE(surface->WaitForPublication(3, 1'000'000));
    // The stored pixels differ from this colour, which the reader reports as 3.
    EXPECT_EQ(Orvex::Tests::Graphics::RunSurfaceReader(surface->Descriptor(), 2, L"000000ff"), 3);
}

} // namespace
