/*
 * Checks a pool that hands out surfaces for software-decoded pictures, and the export that copies
 * such a picture into one. A surface moves from the pool to a holder and may be handed out again
 * only when no holder, lookup or counted use is left. The pool tests fill surfaces by hand. The
 * export tests need a hardware device; they compare a pooled picture byte for byte with one in a
 * new surface and follow the publication number as a surface is reused.
 */
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/media/ffmpeg/FfmpegSoftwareFrameExport.h"
#include "runtime/media/ffmpeg/SoftwareFrameSurfacePool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native;
namespace Gpu = Orvex::Platform::Gpu;

// A 64 × 32 two-plane layout (luma and interleaved chroma).
struct Layout
{
    Gpu::SurfaceProperties properties{64, 32, 1, 64, 8192, 1};
    // The chroma plane has half the rows but the same row length, since its two components sit
    // side by side. A change of height therefore has to touch the properties and both planes.
    Gpu::SurfacePlane planes[2]{{0, 64, 64, 32}, {0, 64, 64, 16}};
};

// What is still holding the first picture's surface when the next one is taken.
struct HolderCase
{
    std::string name;
    // Does something to the first holder, then returns the action that gives up whatever use is
    // left. Where nothing is left, or the test itself still has the holder, that action is empty.
    std::function<std::function<void()>(std::shared_ptr<Gpu::Surface>& holder)> hold;
    // Whether the next Take is expected to return the first surface again.
    bool reused;
};

TEST(SoftwareFrameSurfacePool, ASurfaceIsTakenAgainOnlyOnceEveryHolderReleasedIt)
{
    const std::vector<HolderCase> cases{
        {"released", [](auto& holder) { holder.reset(); return [] {}; }, true},
        {"released on another thread",
         [](auto& holder) {
             // Joining ensures the release has finished before the next Take, so the outcome does
             // not depend on timing.
             std::thread([moved = std::move(holder)]() mutable { moved.reset(); }).join();
             return [] {};
         },
         true},
        {"still held", [](auto&) { return [] {}; }, false},
        {"a copy of the holder left",
         [](auto& holder) {
             // The copy sits behind another shared pointer because the returned lambda cannot
             // reset its own captured value, and every copy of the function must release the same
             // holder.
             auto copy = std::make_shared<std::shared_ptr<Gpu::Surface>>(holder);
             holder.reset();
             return [copy] { copy->reset(); };
         },
         false},
        {"looked up by id in this process",
         [](auto& holder) {
             // A lookup by id is one more holder, although it did not come from the pool.
             auto found = std::make_shared<std::shared_ptr<Gpu::Surface>>(Gpu::Surface::Lookup(holder->Id()));
             EXPECT_TRUE(*found);
             holder.reset();
             return [found] { found->reset(); };
         },
         false},
        {"a use counted in the surface",
         [](auto& holder) {
             // The use must be counted before the holder goes; otherwise the surface would be free
             // for a moment. From then on the count alone keeps it from being taken.
             holder->IncrementUseCount();
             Gpu::Surface* counted = holder.get(); // the pool keeps it alive
             holder.reset();
             return [counted] { counted->DecrementUseCount(); };
         },
         false},
        {"a use counted through another mapping of it",
         [](auto& holder) {
             // Another process maps the memory on its own and counts its use there.
             std::shared_ptr<Gpu::Surface> other = Gpu::Surface::FromDescriptor(holder->Descriptor());
             EXPECT_TRUE(other);
             // The count belongs to the shared memory and not to one mapping object, so the pool
             // has to notice a use that its own pointer count does not show.
             other->IncrementUseCount();
             holder.reset();
             return [other] { other->DecrementUseCount(); };
         },
         false},
    };
    const Layout layout;
    for (const HolderCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        // A new pool for each case, so no surface from an earlier case can be handed out.
        Media::SoftwareFrameSurfacePool pool;
        std::shared_ptr<Gpu::Surface> first = pool.Take(layout.properties, layout.planes, 2);
        ASSERT_TRUE(first);
        // Kept separately because most cases empty the holder.
        const std::uint32_t firstId = first->Id();
        // Marks the first 64 bytes, one full luma row, so a later write to the surface would show.
        std::memset(first->PlaneData(0), 0x51, 64);
        const std::function<void()> letGo = test.hold(first);

        std::shared_ptr<Gpu::Surface> next = pool.Take(layout.properties, layout.planes, 2);
        ASSERT_TRUE(next);
        EXPECT_EQ(next->Id() == firstId, test.reused);
        if (!test.reused)
        {
            // The held surface is not written: its picture stays as its holders saw it.
            std::shared_ptr<Gpu::Surface> held = Gpu::Surface::Lookup(firstId);
            ASSERT_TRUE(held);
            EXPECT_EQ(held->PlaneData(0)[0], 0x51);
            // The lookup just made is itself a holder and would keep the surface from coming back.
            held.reset();
            // Once the last holder lets go, the surface comes back.
            letGo();
            // Matters for the "still held" case, where the test's own pointer is the holder; in
            // the others it is already empty.
            first.reset();
            // Now both surfaces are free, and the pool is expected to hand out the older one.
            next.reset();
            std::shared_ptr<Gpu::Surface> again = pool.Take(layout.properties, layout.planes, 2);
            ASSERT_TRUE(again);
            EXPECT_EQ(again->Id(), firstId);
        }
    }
}

TEST(SoftwareFrameSurfacePool, KeepsUpToItsCapacityAndFollowsTheLayout)
{
    const Layout layout;
    Media::SoftwareFrameSurfacePool pool(2);
    std::vector<std::shared_ptr<Gpu::Surface>> held;
    // Takes one more than the capacity. The third request still succeeds, but the pool does not
    // remember that surface and its size stays at 2.
    for (int i = 0; i < 3; ++i)
    {
        held.push_back(pool.Take(layout.properties, layout.planes, 2));
        ASSERT_TRUE(held.back());
    }
    EXPECT_EQ(pool.Size(), 2u);
    EXPECT_NE(held[0]->Id(), held[1]->Id());
    EXPECT_NE(held[1]->Id(), held[2]->Id());
    const std::uint32_t beyond = held[2]->Id();
    // Watches the extra surface without holding it, so its end can be seen once the vector is
    // cleared.
    const std::weak_ptr<Gpu::Surface> beyondAlive = held[2];
    held.clear();
    // The surface made beyond the capacity was the holder's alone.
    EXPECT_TRUE(beyondAlive.expired());
    std::shared_ptr<Gpu::Surface> reused = pool.Take(layout.properties, layout.planes, 2);
    ASSERT_TRUE(reused);
    // Must be one of the two remembered surfaces, as the extra one was never the pool's to reuse.
    EXPECT_NE(reused->Id(), beyond);
    EXPECT_EQ(pool.Size(), 2u);

    // Another size: the old surfaces go (a held one lives on with its holder).
    Layout larger;
    larger.properties.height = 64;
    larger.properties.allocationSize = 12288;
    larger.planes[0].height = 64;
    larger.planes[1].height = 32;
    // A changed layout empties the pool before the new surface is added, so the size falls from 2
    // to 1. The surface still held outside keeps its old height of 32.
    std::shared_ptr<Gpu::Surface> other = pool.Take(larger.properties, larger.planes, 2);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->Properties().height, 64u);
    EXPECT_EQ(pool.Size(), 1u);
    EXPECT_EQ(reused->Properties().height, 32u);
    // A plane layout of its own is another layout too.
    Layout wider = larger;
    // Only the chroma width changes; the size, the height and the allocation stay equal. Comparing
    // the properties alone would miss it.
    wider.planes[1].width = 32;
    // Freed first, so that the old surface would be available if the pool took the two layouts for
    // the same.
    other.reset();
    std::shared_ptr<Gpu::Surface> third = pool.Take(wider.properties, wider.planes, 2);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->Plane(1).width, 32u);
    EXPECT_EQ(pool.Size(), 1u);

    // A request with no planes gives back an empty pointer, as does the broken allocation size
    // below.
    EXPECT_FALSE(pool.Take(layout.properties, layout.planes, 0));
    Layout broken;
    broken.properties.allocationSize = 100; // not whole pages
    EXPECT_FALSE(pool.Take(broken.properties, broken.planes, 2));
}

class SoftwareFrameExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The export tests work with a real device. The assertions are fatal, so without a device
        // or a usable context the test body does not run.
        device_ = Graphics::GraphicsDevice::CreateHardware(0);
        ASSERT_TRUE(device_ && device_->Device());
        lease_ = device_->AcquireNativeGpuContext(1);
        ASSERT_TRUE(lease_.Available());
    }

    // A 100 × 30 I420 picture whose luma rows are 128 bytes apart, filled from `seed`.
    static Media::FfmpegDecodedVideoFrame Picture(std::uint8_t seed)
    {
        Media::FfmpegDecodedVideoFrame frame;
        frame.width = 100;
        frame.height = 30;
        frame.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_I420;
        const auto plane = [seed](std::uint32_t index, std::uint32_t bytesPerRow, std::uint32_t width,
                                  std::uint32_t rows) {
            Media::FfmpegDecodedVideoFrame::Plane made;
            made.planeIndex = index;
            made.bytesPerRow = bytesPerRow;
            // The last row stops at its visible width and has no padding. The luma plane has 128 ×
            // 29 + 100 = 3812 bytes, so copying 30 full rows of 128 would read past the end.
            made.bytes.resize(std::size_t{bytesPerRow} * (rows - 1) + width);
            for (std::size_t i = 0; i < made.bytes.size(); ++i)
            {
                // Wraps at 256, and the plane index shifts the pattern so that planes differ: with
                // seed 3, byte 10 of plane 1 is 3 + 70 + 1 = 74.
                made.bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + index);
            }
            return made;
        };
        // Both chroma planes are half the width and half the height of luma, 50 × 15.
        frame.planes = {plane(0, 128, 100, 30), plane(1, 64, 50, 15), plane(2, 64, 50, 15)};
        return frame;
    }

    // The surface's bytes of every plane, padding included.
    static std::vector<std::uint8_t> Contents(const Media::FfmpegDecodedVideoFrame& frame)
    {
        // The owner is stored without its type, so this works only on a picture that has been
        // exported to a surface.
        auto surface = std::static_pointer_cast<Gpu::Surface>(frame.gpuTexture.owner);
        std::vector<std::uint8_t> bytes;
        for (std::uint32_t i = 0; i < surface->PlaneCount(); ++i)
        {
            const Gpu::SurfacePlane plane = surface->Plane(i);
            const std::uint8_t* data = surface->PlaneData(i);
            // Reads whole rows. Comparing two results therefore also reveals bytes of an earlier
            // picture left in the padding of a reused surface.
            bytes.insert(bytes.end(), data, data + plane.bytesPerRow * plane.height);
        }
        return bytes;
    }

    // Declared before the lease, so the lease is destroyed first and the device is still there
    // when it goes.
    std::unique_ptr<Graphics::GraphicsDevice> device_;
    Core::GpuContextLease lease_;
};

TEST_F(SoftwareFrameExport, APooledSurfaceCarriesThePictureAsANewOneWouldAndPublishesPastItsLastPicture)
{
    Media::SoftwareFrameSurfacePool pool;
    Media::FfmpegDecodedVideoFrame fresh = Picture(3);
    ASSERT_TRUE(Media::ExportSoftwareFrameToSurface(lease_, fresh).Succeeded());
    EXPECT_EQ(fresh.gpuTexture.synchronization.waitValue, 1u);

    // A different seed from the next picture's, so anything left over from this one would show in
    // the comparison.
    Media::FfmpegDecodedVideoFrame first = Picture(90);
    ASSERT_TRUE(Media::ExportSoftwareFrameToSurface(lease_, first, pool).Succeeded());
    const std::uint32_t id = first.reservedPictureWord;
    EXPECT_EQ(first.gpuTexture.synchronization.kind, ORVEX_GPU_SYNCHRONIZATION_SURFACE_USE);
    EXPECT_EQ(first.gpuTexture.synchronization.waitValue, 1u);
    // The picture's owner is a holder of its own: it ends with the picture, even though the pool
    // goes on keeping the surface.
    const std::weak_ptr<void> firstHolder = first.gpuTexture.owner;
    first = {};
    EXPECT_TRUE(firstHolder.expired());

    Media::FfmpegDecodedVideoFrame second = Picture(3);
    ASSERT_TRUE(Media::ExportSoftwareFrameToSurface(lease_, second, pool).Succeeded());
    EXPECT_EQ(second.reservedPictureWord, id);
    EXPECT_EQ(second.gpuTexture.resource.handle, id);
    // The number goes on from the surface's last one. Starting again at 1 would let a reader's
    // wait succeed at once on the earlier picture's publication.
    EXPECT_EQ(second.gpuTexture.synchronization.waitValue, 2u);
    auto surface = std::static_pointer_cast<Gpu::Surface>(second.gpuTexture.owner);
    EXPECT_EQ(surface->PublicationCounter(), 2u);
    // With a timeout of zero this passes only if the picture has already been published.
    EXPECT_TRUE(surface->WaitForPublication(second.gpuTexture.synchronization.waitValue, 0));
    // This pointer shares the picture's owner, so keeping it would spoil both the later expiry
    // check and the release.
    surface.reset();

    // The same picture, in a new surface or a reused one, reads the same.
    EXPECT_EQ(Contents(second), Contents(fresh));
    EXPECT_EQ(second.stride, fresh.stride);
    EXPECT_EQ(second.gpuTexture.resource.planeCount, fresh.gpuTexture.resource.planeCount);
    for (std::uint32_t i = 0; i < fresh.gpuTexture.resource.planeCount; ++i)
    {
        EXPECT_EQ(second.gpuTexture.resource.planes[i].offset, fresh.gpuTexture.resource.planes[i].offset);
        EXPECT_EQ(second.gpuTexture.resource.planes[i].bytesPerRow, fresh.gpuTexture.resource.planes[i].bytesPerRow);
        EXPECT_EQ(second.gpuTexture.resource.planes[i].allocationSize,
                  fresh.gpuTexture.resource.planes[i].allocationSize);
    }

    // A held picture is never written over: the next one goes to another surface.
    const std::vector<std::uint8_t> heldBytes = Contents(second);
    Media::FfmpegDecodedVideoFrame third = Picture(200);
    ASSERT_TRUE(Media::ExportSoftwareFrameToSurface(lease_, third, pool).Succeeded());
    EXPECT_NE(third.reservedPictureWord, id);
    // The value 1 confirms a surface that had no publication before this one.
    EXPECT_EQ(third.gpuTexture.synchronization.waitValue, 1u);
    EXPECT_EQ(Contents(second), heldBytes);
    EXPECT_NE(Contents(third), heldBytes);
    // The reused surface's holder is the picture's own: releasing the picture lets go of it.
    const std::weak_ptr<void> secondHolder = second.gpuTexture.owner;
    second = {};
    EXPECT_TRUE(secondHolder.expired());

    // Without a pool every picture still gets a new surface.
    Media::FfmpegDecodedVideoFrame alone = Picture(3);
    ASSERT_TRUE(Media::ExportSoftwareFrameToSurface(lease_, alone).Succeeded());
    // The first picture is still alive here, so the two surfaces exist side by side and their ids
    // must differ.
    EXPECT_NE(alone.reservedPictureWord, fresh.reservedPictureWord);
    EXPECT_EQ(alone.gpuTexture.synchronization.waitValue, 1u);
}

TEST_F(SoftwareFrameExport, ARefusedPictureTakesNoSurface)
{
    Media::SoftwareFrameSurfacePool pool;
    // Has a size but no planes, so there is nothing to copy.
    Media::FfmpegDecodedVideoFrame empty;
    empty.width = 100;
    empty.height = 30;
    EXPECT_EQ(Media::ExportSoftwareFrameToSurface(lease_, empty, pool).code, Media::MediaErrorCode::InvalidArgument);
    Media::FfmpegDecodedVideoFrame noDevice = Picture(1);
    EXPECT_EQ(Media::ExportSoftwareFrameToSurface(Core::GpuContextLease{}, noDevice, pool).code,
              Media::MediaErrorCode::InvalidArgument);
    // A refused export leaves the picture's planes in place.
    EXPECT_FALSE(noDevice.planes.empty());
    // Both refusals come before the pool is asked, so it has not made any surface.
    EXPECT_EQ(pool.Size(), 0u);
}

} // namespace
