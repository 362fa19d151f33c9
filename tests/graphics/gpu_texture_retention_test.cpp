/*
 * Checks how a GPU resource record is turned into a retention that owns the surface, textures,
 * events and producer objects behind it. Each test builds a frame view, passes its resource and
 * synchronization to RetainGpuTextureResource, and then watches reference counts and surface use
 * counts while the result is copied, moved and dropped. Status 0 means retained, 2 that the handle
 * names nothing alive, and 22 that the record is invalid; neither refusal leaves an owner behind.
 */
#include "platform-linux/gpu/GpuSurface.h"
#include "runtime/graphics/GpuTextureRetention.h"
#include "tests/graphics/support/GpuFrames.h"
#include "tests/graphics/support/GpuTestSupport.h"

namespace
{

using namespace Orvex::Platform;
using Orvex::Tests::Graphics::GpuFrame;
using Orvex::Tests::Graphics::GpuTest;

class GpuTextureRetention : public GpuTest
{
protected:
    std::shared_ptr<Gpu::Texture> NewTexture()
    {
        return Gpu::Texture::Create(device, Gpu::kPixelFormatBGRA8Unorm, 4, 4, Gpu::kTextureUsageShaderRead,
                                    Gpu::StorageMode::Private);
    }
};

std::shared_ptr<Gpu::Surface> NewSurface()
{
    // Four pixels take 16 bytes, but a row must be a multiple of 64, so 64 is the smallest valid
    // stride; four such rows fit in the 4096 bytes.
    return Gpu::Surface::Create(Gpu::SurfaceProperties{4, 4, 4, 64, 4096, 0x42475241});
}

TEST_F(GpuTextureRetention, HoldsASurfaceAndItsUseCountForTheLifeOfTheLastCopy)
{
    auto surface = NewSurface();
    auto view = GpuFrame(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 4, 4, ORVEX_GPU_HANDLE_KIND_SURFACE_ID, surface->Id(), 1);
    view.synchronization.kind = ORVEX_GPU_SYNCHRONIZATION_SURFACE_USE;
    // The id is copied out now because the handle is compared with it and the local owner is given
    // up further down.
    const std::uint32_t id = surface->Id();
    auto retained = RetainGpuTextureResource(view.resource, view.synchronization, nullptr);
    ASSERT_EQ(retained.status, 0u);
    EXPECT_EQ(retained.handle, id);
    EXPECT_EQ(retained.textureCount, 1u);
    EXPECT_EQ(retained.synchronization.kind, ORVEX_GPU_SYNCHRONIZATION_SURFACE_USE);
    EXPECT_EQ(surface->UseCount(), 1u);
    // The producer's own reference can go: the retention keeps the surface.
    std::weak_ptr<Gpu::Surface> weak = surface;
    surface.reset();
    ASSERT_FALSE(weak.expired());
    auto copy = retained.retention;
    // The move hands the record's owner to another record, so with the copy there are two holders.
    // Dropping the moved one must leave the use count at 1, since the copy still lives.
    RetainedGpuResource moved = std::move(retained);
    moved.retention.reset();
    EXPECT_EQ(weak.lock()->UseCount(), 1u);
    copy.reset();
    // The copy was the last owner: its end releases the surface as well as the use count.
    EXPECT_TRUE(weak.expired());

    // Without synchronization kind 6 the use count stays.
    auto plain = NewSurface();
    auto plainView =
        GpuFrame(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 4, 4, ORVEX_GPU_HANDLE_KIND_SURFACE_ID, plain->Id(), 1);
    auto held = RetainGpuTextureResource(plainView.resource, plainView.synchronization, nullptr);
    EXPECT_EQ(held.status, 0u);
    EXPECT_EQ(plain->UseCount(), 0u);
    // The returned temporary dies at the end of this statement, so a second retention beside the
    // held one leaves nothing to clean up.
    EXPECT_EQ(RetainGpuTextureResource(plainView.resource, plainView.synchronization, nullptr).status, 0u);
    const std::uint32_t gone = plain->Id();
    // The held retention has to go before the local owner does. While it lived it would keep the
    // surface registered, and the lookup of the old id below would succeed.
    held = RetainedGpuResource{};
    plain.reset();
    auto missing = GpuFrame(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 4, 4, ORVEX_GPU_HANDLE_KIND_SURFACE_ID, gone, 1);
    const auto notFound = RetainGpuTextureResource(missing.resource, missing.synchronization, nullptr);
    // The record itself is well formed but its id finds no surface, hence 2 and not the 22 given
    // for invalid records.
    EXPECT_EQ(notFound.status, 2u);
    EXPECT_EQ(notFound.handle, 0u);
    EXPECT_FALSE(notFound.retention);
}

TEST_F(GpuTextureRetention, KeepsTheProducersObjectsUntilTheLastCopyGoesAndDropsThemLast)
{
    auto surface = NewSurface();
    auto view = GpuFrame(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 4, 4, ORVEX_GPU_HANDLE_KIND_SURFACE_ID, surface->Id(), 1);
    view.synchronization.kind = ORVEX_GPU_SYNCHRONIZATION_SURFACE_USE;
    // The use count the surface had when the producer's object went.
    int useCountWhenDropped = -1;
    // The deleter reads the surface through a reference to the local variable, so the surface has
    // to outlive the last retention. It does: the local owner is held to the end of the test.
    std::shared_ptr<void> producer(new int(7), [&](void* object) {
        useCountWhenDropped = static_cast<int>(surface->UseCount());
        delete static_cast<int*>(object);
    });
    std::weak_ptr<void> watched = producer;
    auto retained = RetainGpuTextureResource(view.resource, view.synchronization, producer);
    ASSERT_EQ(retained.status, 0u);
    // From here the retention is the sole owner of the producer's object, and the weak pointer
    // shows exactly when it lets go.
    producer.reset();
    auto copy = retained.retention;
    retained.retention.reset();
    EXPECT_FALSE(watched.expired()) << "a copy of the retention still lives";
    copy.reset();
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(useCountWhenDropped, 0) << "the use count is lowered before the producer's objects go";

    // A refused resource keeps nothing of the producer's.
    auto refusedProducer = std::make_shared<int>(1);
    auto invalid = view;
    invalid.resource.planeCount = 5;
    EXPECT_EQ(RetainGpuTextureResource(invalid.resource, invalid.synchronization, refusedProducer).status, 22u);
    // A count of 1 is the local pointer alone: the reference passed in was released when the call
    // was refused.
    EXPECT_EQ(refusedProducer.use_count(), 1);

    // Retained again and again, one at a time, every retention still holds its own.
    for (int i = 0; i < 3; ++i)
    {
        auto object = std::make_shared<int>(i);
        auto again = RetainGpuTextureResource(view.resource, view.synchronization, object);
        ASSERT_EQ(again.status, 0u);
        // Two owners: the local pointer and the retention. A reference left over from an earlier
        // pass would show in the surface's use count on the next line.
        EXPECT_EQ(object.use_count(), 2);
        EXPECT_EQ(surface->UseCount(), 1u);
        // Assigning an empty record drops the retention at once, so both counts can be checked
        // before the next pass starts.
        again = RetainedGpuResource{};
        EXPECT_EQ(object.use_count(), 1);
        EXPECT_EQ(surface->UseCount(), 0u);
    }
}

TEST_F(GpuTextureRetention, RefusesInvalidRecordsWithNothingRetained)
{
    auto texture = NewTexture();
    const std::uint64_t handle = texture->Handle();
    auto surface = NewSurface();
    // This use belongs to the test. It must still be exactly 1 at the end, after the refused
    // records and the accepted texture record.
    surface->IncrementUseCount();
    struct Case
    {
        const char* name;
        // Changes one aspect of a view that is otherwise accepted, so the refusal can be put down
        // to that change.
        void (*change)(OrvexRuntimeGpuTextureFrameView&);
    };
    const Case cases[] = {
        {"resource size", [](OrvexRuntimeGpuTextureFrameView& v) { v.resource.size = 260; }},
        {"other interface", [](OrvexRuntimeGpuTextureFrameView& v) { v.resource.backend = 3; }},
        {"handle 0", [](OrvexRuntimeGpuTextureFrameView& v) { v.resource.handle = 0; }},
        {"five planes", [](OrvexRuntimeGpuTextureFrameView& v) { v.resource.planeCount = 5; }},
        {"point size", [](OrvexRuntimeGpuTextureFrameView& v) { v.synchronization.size = 40; }},
        {"synchronization kind 5",
         [](OrvexRuntimeGpuTextureFrameView& v) { v.synchronization.kind = ORVEX_GPU_SYNCHRONIZATION_PRODUCER_DONE; }},
        {"borrowed", [](OrvexRuntimeGpuTextureFrameView& v) { v.resource.flags = ORVEX_GPU_TEXTURE_FLAG_BORROWED; }},
        {"use count on textures",
         [](OrvexRuntimeGpuTextureFrameView& v) { v.synchronization.kind = ORVEX_GPU_SYNCHRONIZATION_SURFACE_USE; }},
        {"descriptor kind",
         [](OrvexRuntimeGpuTextureFrameView& v) { v.resource.handleKind = ORVEX_GPU_HANDLE_KIND_SURFACE_DESCRIPTOR; }},
        {"plane index", [](OrvexRuntimeGpuTextureFrameView& v) { v.resource.planes[0].planeIndex = 1; }},
        {"event missing",
         [](OrvexRuntimeGpuTextureFrameView& v) { v.synchronization.kind = ORVEX_GPU_SYNCHRONIZATION_SHARED_EVENT; }},
    };
    for (const Case& c : cases)
    {
        // The view is built anew for each case; a change carried over from the case before would
        // hide which one was refused.
        auto view = GpuFrame(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 4, 4, ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS, handle, 1);
        c.change(view);
        const auto result = RetainGpuTextureResource(view.resource, view.synchronization, nullptr);
        EXPECT_EQ(result.status, 22u) << c.name;
        // A refusal returns an empty record: no owner to release and handle 0, so a caller cannot
        // go on with a half filled result.
        EXPECT_FALSE(result.retention) << c.name;
        EXPECT_EQ(result.handle, 0u) << c.name;
    }
    // Three textures whose second record names plane 2.
    auto three = GpuFrame(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 4, 4, ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS, handle, 1, 3);
    // Plane records must be numbered by position: 0, 1, 2. Here they read 0, 2, 2 and are refused;
    // putting 1 back makes the same view valid.
    three.resource.planes[1].planeIndex = 2;
    EXPECT_EQ(RetainGpuTextureResource(three.resource, three.synchronization, nullptr).status, 22u);
    three.resource.planes[1].planeIndex = 1;
    // One owner, the local pointer: none of the refused calls above kept a reference to the
    // texture.
    EXPECT_EQ(texture.use_count(), 1);
    auto ok = RetainGpuTextureResource(three.resource, three.synchronization, nullptr);
    EXPECT_EQ(ok.status, 0u);
    EXPECT_EQ(ok.textureCount, 3u);
    // The three planes were built from one handle, so the last entry resolves to the same texture
    // object as the first would.
    EXPECT_EQ(ok.textures[2], texture);
    EXPECT_EQ(surface->UseCount(), 1u);
}

TEST_F(GpuTextureRetention, RetainsAWaitEventThatIsAlsoTheReleaseEventOnce)
{
    auto texture = NewTexture();
    auto event = Gpu::SharedEvent::Create(device);
    auto view =
        GpuFrame(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 4, 4, ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS, texture->Handle(), 1);
    view.synchronization.kind = ORVEX_GPU_SYNCHRONIZATION_SHARED_EVENT;
    view.synchronization.waitEvent = event->Handle();
    view.synchronization.releaseEvent = event->Handle();
    // The tests below compare with this baseline, so they count just the references that
    // retentions add.
    const long before = event.use_count();
    auto retained = RetainGpuTextureResource(view.resource, view.synchronization, nullptr);
    ASSERT_EQ(retained.status, 0u);
    // The event is named twice in the record but gains one reference, not two.
    EXPECT_EQ(event.use_count(), before + 1);
    auto release = Gpu::SharedEvent::Create(device);
    view.synchronization.releaseEvent = release->Handle();
    auto both = RetainGpuTextureResource(view.resource, view.synchronization, nullptr);
    // The first retention is still alive, so the second one raises the event to baseline plus 2.
    // The separate release event has its local owner and the new retention, which makes 2.
    EXPECT_EQ(event.use_count(), before + 2);
    EXPECT_EQ(release.use_count(), 2);
}

} // namespace
