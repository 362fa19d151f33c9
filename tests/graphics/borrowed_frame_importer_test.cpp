/*
 * Exercises the copying of borrowed GPU frames at two levels: the arithmetic that turns a
 * requested region into a concrete rectangle, and the importer that copies such a region into
 * textures it owns. The device tests build a view of a surface or texture, hand it to BeginCopy
 * under a source name, and call Complete to get the resource with its status, handle and textures.
 * Pixels are generated from their coordinates, so a readback shows which source pixel landed
 * where. The fixture makes a new importer for each test, which lets the Snapshot counters be
 * compared with exact totals.
 */
#include "platform-linux/gpu/GpuSurface.h"
#include "runtime/graphics/BorrowedFrameImporter.h"
#include "tests/graphics/support/GpuFrames.h"
#include "tests/graphics/support/GraphicsTestSupport.h"

#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using Orvex::Native::Runtime::Av::GpuFrameRegion;
using Orvex::Native::Runtime::Av::ResolveGpuFrameRegion;
namespace Gpu = Orvex::Platform::Gpu;
using Orvex::Tests::Graphics::GpuFrame;
using Orvex::Tests::Graphics::GraphicsDeviceTest;

// The output starts at 99 in each field, so a value the resolver did not write stands out in an
// assertion. The handle kind, handle and registry id passed to GpuFrame play no part, because just
// the format descriptor goes on to the resolver.
bool Resolves(OrvexRuntimePixelFormat format, std::uint32_t width, std::uint32_t height, GpuFrameRegion region,
              GpuFrameRegion* out = nullptr)
{
    const auto view = GpuFrame(format, width, height, ORVEX_GPU_HANDLE_KIND_SURFACE_ID, 1, 1);
    GpuFrameRegion resolved{99, 99, 99, 99};
    const bool ok = ResolveGpuFrameRegion(view.format, region, resolved);
    if (out != nullptr)
    {
        *out = resolved;
    }
    return ok;
}

TEST(GpuFrameRegion, ResolvesInsideAndAlignedRegionsOnly)
{
    GpuFrameRegion resolved;
    // A region of four zeros asks for the whole frame, and the resolver fills in the real size,
    // here 5 x 3. Evenness is not demanded of a whole NV12 frame, whereas a smaller region of one
    // must be even, as the table below shows.
    EXPECT_TRUE(Resolves(ORVEX_RUNTIME_PIXEL_FORMAT_NV12, 5, 3, {0, 0, 0, 0}, &resolved));
    EXPECT_EQ(resolved.width, 5u);
    EXPECT_EQ(resolved.height, 3u);
    EXPECT_TRUE(Resolves(ORVEX_RUNTIME_PIXEL_FORMAT_NV12, 5, 3, {0, 0, 5, 3})) << "odd whole frame";
    struct Case
    {
        OrvexRuntimePixelFormat format;
        GpuFrameRegion region;
        bool accepted;
    };
    // These run against an 8 x 8 frame. A zero width with a non-zero height is not the whole-frame
    // shorthand and is refused. {8, 0, 1, 1} starts just past the last column, and {2, 0, 7, 1}
    // ends at 2 + 7 = 9. NV12 refuses an odd x, y or width because its chroma is halved both ways.
    // YUYV shares chroma only between horizontal neighbours, so y = 1 and height 1 pass while x =
    // 1 does not.
    const Case cases[] = {
        {ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, {0, 0, 0, 4}, false},
        {ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, {1, 1, 3, 3}, true},
        {ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, {8, 0, 1, 1}, false},
        {ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, {2, 0, 7, 1}, false},
        {ORVEX_RUNTIME_PIXEL_FORMAT_NV12, {1, 0, 2, 2}, false},
        {ORVEX_RUNTIME_PIXEL_FORMAT_NV12, {0, 1, 2, 2}, false},
        {ORVEX_RUNTIME_PIXEL_FORMAT_NV12, {0, 0, 3, 2}, false},
        {ORVEX_RUNTIME_PIXEL_FORMAT_NV12, {2, 2, 4, 4}, true},
        {ORVEX_RUNTIME_PIXEL_FORMAT_YUYV, {1, 0, 2, 1}, false},
        {ORVEX_RUNTIME_PIXEL_FORMAT_YUYV, {2, 1, 2, 1}, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Resolves(c.format, 8, 8, c.region), c.accepted)
            << c.format << " " << c.region.x << "," << c.region.y << " " << c.region.width << "x" << c.region.height;
    }
    // A zeroed descriptor has no frame to resolve against, so even the whole-frame request fails.
    OrvexRuntimeVideoFormatDescriptor empty{};
    EXPECT_FALSE(ResolveGpuFrameRegion(empty, {}, resolved));
}

// Gives the tests an importer on the real device and builders for views it accepts. Tests then
// alter individual fields of such a view to reach one rule at a time.
class BorrowedFrames : public GraphicsDeviceTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the next two statements dereference the device.
        GraphicsDeviceTest::SetUp();
        // Revision 3 is an arbitrary non-zero mark that must come back as deviceRevision in a
        // finished resource. The last argument just has to be non-null here; the final test passes
        // null and expects the constructor to throw.
        importer = BorrowedFrameImporter(*device, 3, std::make_shared<int>(0));
        registryId = device->AdapterInfo()->registryId;
    }

    // The registry id ties the view to the test device, and the borrowed flag and producer-done
    // synchronization complete what the importer requires. Producer-done means the copy has no
    // event to wait for, so callers can complete it at once.
    OrvexRuntimeGpuTextureFrameView Borrowed(OrvexRuntimePixelFormat format, std::uint32_t width,
                                             std::uint32_t height, std::uint32_t kind, std::uint64_t handle,
                                             std::uint32_t planes = 1)
    {
        auto view = GpuFrame(format, width, height, kind, handle, registryId, planes);
        view.resource.flags = ORVEX_GPU_TEXTURE_FLAG_BORROWED;
        view.synchronization.kind = ORVEX_GPU_SYNCHRONIZATION_PRODUCER_DONE;
        return view;
    }

    // Pixel i holds the bytes i, 3i, 7, 255, with the first two wrapping at 256. In an 8-wide
    // texture the pixel at (2, 1) is number 10 and starts with 10 and 30, so a shifted copy is
    // noticed.
    std::shared_ptr<Gpu::Texture> BgraTexture(std::uint32_t width, std::uint32_t height)
    {
        auto texture = Gpu::Texture::Create(device->Device(), Gpu::kPixelFormatBGRA8Unorm, width, height,
                                            Gpu::kTextureUsageShaderRead, Gpu::StorageMode::Private);
        std::vector<std::uint8_t> pixels(width * height * 4);
        for (std::uint32_t i = 0; i < width * height; ++i)
        {
            pixels[i * 4] = static_cast<std::uint8_t>(i);
            pixels[i * 4 + 1] = static_cast<std::uint8_t>(i * 3);
            pixels[i * 4 + 2] = 7;
            pixels[i * 4 + 3] = 255;
        }
        // The pixels are tightly packed, so the row stride is exactly four bytes per pixel.
        texture->Replace(pixels, width * 4);
        return texture;
    }

    BorrowedFrameImporter importer;
    std::uint64_t registryId = 0;
};

TEST_F(BorrowedFrames, CopiesAWholeOddNv12SurfaceWithRoundedUpChroma)
{
    // Chroma sizes round up: 5 x 3 luma needs 3 x 2 chroma samples, since 5 / 2 and 3 / 2 both
    // leave a remainder. Rounding down would lose the chroma of the last column and row.
    const Gpu::SurfacePlane planes[2]{{0, 64, 5, 3}, {0, 64, 3, 2}};
    auto surface = Gpu::Surface::CreatePlanar(Gpu::SurfaceProperties{5, 3, 1, 64, 8192, 0}, planes, 2);
    ASSERT_TRUE(surface);
    for (std::uint32_t y = 0; y < 3; ++y)
    {
        for (std::uint32_t x = 0; x < 5; ++x)
        {
            // Rows lie 64 bytes apart in the surface although just 5 of them carry pixels, so the
            // index uses the stride and not the width.
            surface->PlaneData(0)[y * 64 + x] = static_cast<std::uint8_t>(10 * y + x);
        }
    }
    for (std::uint32_t y = 0; y < 2; ++y)
    {
        // Six bytes per row, because each of the three NV12 chroma samples is an interleaved pair.
        // Starting at 100 keeps these values clear of luma, whose largest is 10 * 2 + 4 = 24.
        for (std::uint32_t x = 0; x < 6; ++x)
        {
            surface->PlaneData(1)[y * 64 + x] = static_cast<std::uint8_t>(100 + 10 * y + x);
        }
    }
    auto view = Borrowed(ORVEX_RUNTIME_PIXEL_FORMAT_NV12, 5, 3, ORVEX_GPU_HANDLE_KIND_SURFACE_ID, surface->Id(), 2);
    // The empty region selects the whole frame.
    auto copy = importer.BeginCopy(L"camera", view, {});
    auto resource = copy.Complete();
    ASSERT_EQ(resource.status, 0u);
    ASSERT_EQ(resource.textureCount, 2u);
    EXPECT_TRUE(resource.copied);
    EXPECT_TRUE(resource.rendererOwned);
    EXPECT_EQ(resource.deviceRevision, 3u);
    EXPECT_EQ(resource.resourceKind, 5u);
    EXPECT_EQ(resource.synchronization.size, 48u);
    EXPECT_EQ(resource.synchronization.kind, 0u);
    EXPECT_EQ(resource.adapterIdentity.registryId, registryId);
    EXPECT_EQ(resource.primaryTexture, resource.textures[0]);
    // The handle in the record must lead back to the same texture object that the resource holds,
    // so both ways of reaching a plane agree.
    EXPECT_EQ(Gpu::Texture::FromHandle(resource.textureRecords[1].handle), resource.textures[1]);
    EXPECT_EQ(resource.textureRecords[1].planeIndex, 1u);
    // ReadBack returns rows without padding, so luma is indexed with a stride of 5 and chroma with
    // 6 in place of the surface's 64.
    const auto luma = resource.textures[0]->ReadBack();
    const auto chroma = resource.textures[1]->ReadBack();
    ASSERT_EQ(resource.textures[1]->Width(), 3u);
    ASSERT_EQ(resource.textures[1]->Height(), 2u);
    for (std::uint32_t y = 0; y < 3; ++y)
    {
        for (std::uint32_t x = 0; x < 5; ++x)
        {
            EXPECT_EQ(luma[y * 5 + x], 10 * y + x);
        }
    }
    for (std::uint32_t y = 0; y < 2; ++y)
    {
        for (std::uint32_t x = 0; x < 6; ++x)
        {
            EXPECT_EQ(chroma[y * 6 + x], 100 + 10 * y + x);
        }
    }
    // Each of the two planes counts once. The counter is read here, before the refused request
    // below is made.
    EXPECT_EQ(importer.Snapshot().surfacePlanesWrapped, 2u);

    // An odd x on a chroma-subsampled frame is refused before anything is copied.
    auto odd = importer.BeginCopy(L"camera", view, {1, 0, 2, 2}).Complete();
    // A bad region reports status 22, while most bad views in a later test report 0. The zero
    // handle is what the two kinds of refusal have in common.
    EXPECT_EQ(odd.status, 22u);
    EXPECT_EQ(odd.handle, 0u);
}

TEST_F(BorrowedFrames, CopiesAnI420SurfaceAndARegionOfItWithBothChromaPlanesSubsampled)
{
    // A decoder's software picture shared as a three-plane surface: 6 x 4 luma, 3 x 2
    // for each chroma plane.
    const Gpu::SurfacePlane planes[3]{{0, 64, 6, 4}, {0, 64, 3, 2}, {0, 64, 3, 2}};
    auto surface = Gpu::Surface::CreatePlanar(Gpu::SurfaceProperties{6, 4, 1, 64, 12288, 0}, planes, 3);
    ASSERT_TRUE(surface);
    for (std::uint32_t p = 0; p < 3; ++p)
    {
        const Gpu::SurfacePlane plane = surface->Plane(p);
        for (std::uint32_t y = 0; y < plane.height; ++y)
        {
            for (std::uint32_t x = 0; x < plane.width; ++x)
            {
                // The plane number sets the hundreds, so swapped chroma planes show up. The
                // largest value is 200 + 10 + 2 = 212, which still fits in a byte.
                surface->PlaneData(p)[y * plane.bytesPerRow + x] = static_cast<std::uint8_t>(100 * p + 10 * y + x);
            }
        }
    }
    auto view = Borrowed(ORVEX_RUNTIME_PIXEL_FORMAT_I420, 6, 4, ORVEX_GPU_HANDLE_KIND_SURFACE_ID, surface->Id(), 3);
    struct Case
    {
        const char* name;
        GpuFrameRegion region;
        // The rectangle is spelled out separately from the request because the "whole" case asks
        // with zeros but must yield 6 x 4.
        std::uint32_t x, y, width, height; // of the luma plane
    };
    const Case cases[] = {{"whole", {}, 0, 0, 6, 4}, {"region", {2, 2, 4, 2}, 2, 2, 4, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto resource = importer.BeginCopy(L"guest", view, c.region).Complete();
        ASSERT_EQ(resource.status, 0u);
        ASSERT_EQ(resource.textureCount, 3u);
        for (std::uint32_t p = 0; p < 3; ++p)
        {
            // Chroma planes cover half the luma rectangle in each direction. For the region {2, 2,
            // 4, 2} that is x = 1, y = 1 and 2 x 1 samples, so the first byte of plane 1 must be
            // 100 + 10 + 1 = 111. The halves are exact because the luma values are even.
            const std::uint32_t x = p == 0 ? c.x : c.x / 2;
            const std::uint32_t y = p == 0 ? c.y : c.y / 2;
            const std::uint32_t width = p == 0 ? c.width : c.width / 2;
            const std::uint32_t height = p == 0 ? c.height : c.height / 2;
            ASSERT_EQ(resource.textures[p]->Width(), width) << p;
            ASSERT_EQ(resource.textures[p]->Height(), height) << p;
            EXPECT_EQ(resource.textureRecords[p].planeIndex, p);
            const auto bytes = resource.textures[p]->ReadBack();
            for (std::uint32_t row = 0; row < height; ++row)
            {
                for (std::uint32_t column = 0; column < width; ++column)
                {
                    EXPECT_EQ(bytes[row * width + column], 100 * p + 10 * (y + row) + (x + column))
                        << "plane " << p << " at " << column << ", " << row;
                }
            }
        }
    }
}

TEST_F(BorrowedFrames, CopiesARegionOfTextureObjects)
{
    auto texture = BgraTexture(8, 4);
    auto view = Borrowed(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 8, 4, ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS,
                         texture->Handle());
    // An odd y and an odd width are allowed here, as BGRA has no subsampled plane to keep aligned.
    auto resource = importer.BeginCopy(L"screen", view, {2, 1, 3, 2}).Complete();
    ASSERT_EQ(resource.status, 0u);
    ASSERT_EQ(resource.textures[0]->Width(), 3u);
    const auto pixels = resource.textures[0]->ReadBack();
    for (std::uint32_t y = 0; y < 2; ++y)
    {
        for (std::uint32_t x = 0; x < 3; ++x)
        {
            // Maps a pixel of the packed 3 x 2 copy back to its number in the 8-wide source. The
            // copy's first pixel gives 1 * 8 + 2 = 10, so its first two bytes are 10 and 30.
            const std::uint32_t source = (y + 1) * 8 + (x + 2);
            EXPECT_EQ(pixels[(y * 3 + x) * 4], static_cast<std::uint8_t>(source));
            EXPECT_EQ(pixels[(y * 3 + x) * 4 + 1], static_cast<std::uint8_t>(source * 3));
        }
    }
}

TEST_F(BorrowedFrames, RefusesFramesOfOtherDevicesAndShapes)
{
    auto texture = BgraTexture(4, 4);
    auto surface = Gpu::Surface::Create(Gpu::SurfaceProperties{4, 4, 4, 64, 4096, 0x42475241});
    struct Case
    {
        const char* name;
        std::uint32_t kind;
        // A plain function pointer is enough because the lambdas below capture nothing. Each one
        // spoils a view that would otherwise be accepted.
        void (*change)(OrvexRuntimeGpuTextureFrameView&);
        std::uint32_t status;
    };
    // Just the vanished surface yields a non-zero status, 2; the views turned down for their
    // description keep status 0.
    const Case cases[] = {
        {"another device", ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS,
         [](OrvexRuntimeGpuTextureFrameView& v) { v.resource.deviceIdentity.registryId ^= 1; }, 0},
        {"generic identity on texture objects", ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS,
         [](OrvexRuntimeGpuTextureFrameView& v) {
             // Zero stands for an identity that names no particular device. Combined with
             // surface-use synchronization it is refused for texture objects, yet the same pair is
             // accepted for a surface further down.
             v.resource.deviceIdentity.registryId = 0;
             v.synchronization.kind = ORVEX_GPU_SYNCHRONIZATION_SURFACE_USE;
         },
         0},
        {"not borrowed", ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS,
         [](OrvexRuntimeGpuTextureFrameView& v) { v.resource.flags = 0; }, 0},
        {"unknown synchronization", ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS,
         [](OrvexRuntimeGpuTextureFrameView& v) { v.synchronization.kind = 0; }, 0},
        {"missing event", ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS,
         [](OrvexRuntimeGpuTextureFrameView& v) { v.synchronization.kind = ORVEX_GPU_SYNCHRONIZATION_SHARED_EVENT; },
         0},
        {"wrong plane size", ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS,
         [](OrvexRuntimeGpuTextureFrameView& v) {
             // The view now claims 8 x 8 while the texture behind it stays 4 x 4.
             v.format.width = 8;
             v.format.height = 8;
         },
         0},
        {"unsupported format", ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS,
         [](OrvexRuntimeGpuTextureFrameView& v) { v.format.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_P010; }, 0},
        {"three-plane format with one plane", ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS,
         [](OrvexRuntimeGpuTextureFrameView& v) { v.format.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_I420; }, 0},
        {"gone surface", ORVEX_GPU_HANDLE_KIND_SURFACE_ID,
         [](OrvexRuntimeGpuTextureFrameView& v) { v.resource.handle = 0xFFFFFF; }, 2},
    };
    for (const Case& c : cases)
    {
        auto view = Borrowed(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 4, 4, c.kind,
                             c.kind == ORVEX_GPU_HANDLE_KIND_SURFACE_ID ? surface->Id() : texture->Handle());
        c.change(view);
        const auto resource = importer.BeginCopy(L"source", view, {}).Complete();
        EXPECT_EQ(resource.status, c.status) << c.name;
        // Status 0 also means success, so callers must look at the handle to tell a refusal apart.
        // The empty retention shows that a refused frame keeps nothing alive.
        EXPECT_EQ(resource.handle, 0u) << c.name;
        EXPECT_FALSE(resource.retention) << c.name;
    }
    // Every refusal above counts as one failure, whatever its status.
    EXPECT_EQ(importer.Snapshot().failures, std::size(cases));
    // A generic identity is fine for a surface whose use count guards it.
    auto generic = Borrowed(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 4, 4, ORVEX_GPU_HANDLE_KIND_SURFACE_ID, surface->Id());
    generic.resource.deviceIdentity.registryId = 0;
    generic.synchronization.kind = ORVEX_GPU_SYNCHRONIZATION_SURFACE_USE;
    EXPECT_EQ(importer.BeginCopy(L"source", generic, {}).Complete().status, 0u);
    // A surface passed as a descriptor.
    auto passed = Borrowed(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 4, 4, ORVEX_GPU_HANDLE_KIND_SURFACE_DESCRIPTOR,
                           static_cast<std::uint64_t>(surface->Descriptor()));
    EXPECT_EQ(importer.BeginCopy(L"source", passed, {}).Complete().status, 0u);
}

// A finished resource keeps its destination slot busy for as long as it is held. The vector below
// uses that to fill the pool of source "a".
TEST_F(BorrowedFrames, BoundsBusySlotsPerSourceAndReusesFreedOnes)
{
    auto texture = BgraTexture(2, 2);
    auto view = Borrowed(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 2, 2, ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS,
                         texture->Handle());
    std::vector<Orvex::Platform::RetainedGpuResource> held;
    for (std::size_t i = 0; i < BorrowedFrameImporter::kPoolSlots; ++i)
    {
        held.push_back(importer.BeginCopy(L"a", view, {}).Complete());
        ASSERT_EQ(held.back().status, 0u) << i;
    }
    // With every slot of "a" held, the next copy ends with status 12; it does not wait for a slot
    // or grow the pool.
    const auto exhausted = importer.BeginCopy(L"a", view, {}).Complete();
    EXPECT_EQ(exhausted.status, 12u);
    EXPECT_EQ(importer.BeginCopy(L"b", view, {}).Complete().status, 0u) << "sources never share slots";
    // Dropping one resource frees one slot, which the following copy reuses without creating new
    // textures.
    held.pop_back();
    EXPECT_EQ(importer.BeginCopy(L"a", view, {}).Complete().status, 0u);
    const auto snapshot = importer.Snapshot();
    EXPECT_TRUE(snapshot.available);
    // The totals follow from a pool of 92 slots: 92 sets for "a" plus one for "b" make 93 created,
    // and the copy after pop_back is the one reuse. Attempts are 92 + 1 exhausted + 1 for "b" + 1
    // reuse = 95, of which all but the exhausted one complete. Changing kPoolSlots means changing
    // these numbers.
    EXPECT_EQ(snapshot.destinationSetsCreated, 93u);
    EXPECT_EQ(snapshot.destinationSetsReused, 1u);
    EXPECT_EQ(snapshot.attempts, 95u);
    EXPECT_EQ(snapshot.completed, 94u);

    // An abandoned copy still waits for the GPU and frees its slot.
    held.clear();
    {
        auto abandoned = importer.BeginCopy(L"c", view, {});
    }
    EXPECT_EQ(importer.BeginCopy(L"c", view, {}).Complete().status, 0u);
    // The abandoned copy created the one set for "c", and the copy after it took that set over, so
    // the total rises from 93 by just one.
    EXPECT_EQ(importer.Snapshot().destinationSetsCreated, 94u);

    auto ids = importer.SourceIds();
    // Sorted first so that the comparison does not depend on the order in which the importer lists
    // its sources.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::wstring>{L"a", L"b", L"c"}));
    importer.RemoveSource(L"b");
    importer.RemoveSource(L"");
    EXPECT_EQ(importer.SourceIds().size(), 2u);
    // A default-constructed importer has no device. It reports itself unavailable and answers a
    // copy with an empty resource instead of throwing.
    EXPECT_FALSE(BorrowedFrameImporter().Snapshot().available);
    EXPECT_EQ(BorrowedFrameImporter().BeginCopy(L"a", view, {}).Complete().handle, 0u);
}

// The producer and the importer share one event here: the producer raises it to 1 when the frame
// is ready, and the copy raises it to 2 when it has finished reading.
TEST_F(BorrowedFrames, WaitsForTheProducerAndSignalsItsRelease)
{
    auto texture = BgraTexture(2, 2);
    auto event = Gpu::SharedEvent::Create(device->Device());
    auto view = Borrowed(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 2, 2, ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS,
                         texture->Handle());
    view.synchronization.kind = ORVEX_GPU_SYNCHRONIZATION_SHARED_EVENT;
    view.synchronization.waitEvent = event->Handle();
    view.synchronization.waitValue = 1;
    view.synchronization.releaseValue = 2;
    auto copy = importer.BeginCopy(L"producer", view, {});
    // Must run before the signal below. A copy that ignored the wait value would finish and raise
    // the event to 2 within this bounded wait.
    EXPECT_FALSE(event->WaitForValue(2, 1'000'000)) << "the copy waits for the producer";
    // Has to precede Complete, since the pending copy cannot finish until the event reaches 1.
    event->Signal(1);
    EXPECT_EQ(copy.Complete().status, 0u);
    EXPECT_EQ(event->SignaledValue(), 2u);
    // Release value 0 signals nothing.
    view.synchronization.waitValue = 2;
    // The event already stands at 2 from the first copy, so a wait for 2 is met at once and this
    // copy needs no further signal.
    view.synchronization.releaseValue = 0;
    EXPECT_EQ(importer.BeginCopy(L"producer", view, {}).Complete().status, 0u);
    EXPECT_EQ(event->SignaledValue(), 2u);
    // A separate release event.
    auto release = Gpu::SharedEvent::Create(device->Device());
    // Waiting stays on the first event while the release goes to this one. The two count
    // independently, so 9 need not follow on from the first event's 2.
    view.synchronization.releaseEvent = release->Handle();
    view.synchronization.releaseValue = 9;
    EXPECT_EQ(importer.BeginCopy(L"producer", view, {}).Complete().status, 0u);
    EXPECT_EQ(release->SignaledValue(), 9u);
}

TEST_F(BorrowedFrames, RefusesADeviceWithoutContext)
{
    // The failure must come from the constructor itself, before any copy is begun, and the message
    // is compared word for word.
    EXPECT_EQ(Orvex::Tests::Graphics::ThrownBy([&] { BorrowedFrameImporter(*device, 0, nullptr); }).message,
              "The Metal graphics context is unavailable.");
}

} // namespace
