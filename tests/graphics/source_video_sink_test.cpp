/*
 * Follows video frames from a sink into the SourceFrameCache and out again through
 * TryConsumeLatestVideoFrame. A submission answers 0 when accepted, 3 when the frame is refused
 * and 2 once the cache is shut down or gone. CPU pixels are copied, pixel-less frames become
 * markers, owned GPU frames keep their producer's resource alive, and borrowed ones are copied
 * through an importer. The GPU fixture starts importer and cache on the same device revision,
 * which the test for stale devices then breaks on purpose.
 */
#include "foundation/platform/ProcessIdentity.h"
#include "platform-linux/gpu/GpuSurface.h"
#include "runtime/av/VisualFrameDiagnostics.h"
#include "runtime/graphics/BorrowedFrameImporter.h"
#include "runtime/graphics/SourceVideoSink.h"
#include "tests/graphics/support/GpuFrames.h"
#include "tests/graphics/support/GraphicsTestSupport.h"

#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
namespace Gpu = Orvex::Platform::Gpu;
namespace Diagnostics = Orvex::Native::Runtime::Diagnostics;
using Orvex::Tests::Graphics::GpuFrame;
using Orvex::Tests::Graphics::GraphicsDeviceTest;
using Orvex::Tests::Graphics::MediaTime;

// A valid 64x2 BGRA frame that owns the memory its view points to. Use it in place: the view in a
// copy would still point to the buffers of the original.
struct CpuView
{
    // Two rows of 64 pixels at 4 bytes, 512 bytes in all. The buffers are initialized before the
    // constructor body runs, so it can take their addresses.
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(64 * 4 * 2, 9);
    std::vector<std::uint8_t> cursor = std::vector<std::uint8_t>(32 * 32 * 4, 1);
    OrvexRuntimeVideoFrameView view{};

    CpuView()
    {
        view.size = sizeof(view);
        view.format = Orvex::Native::Runtime::Av::DescribeVideoFormat(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 64, 2, 1, 2, 2);
        // The stride of 256 is 64 pixels times 4 bytes, with no padding between rows.
        view.planes[0] = {sizeof(OrvexRuntimeVideoPlaneView), 0, pixels.data(), pixels.size(), 256, 0};
        view.presentationTime = MediaTime(1000);
        view.duration = MediaTime(16'666'666);
        view.sequenceNumber = 5;
        // A CPU frame without this flag is refused, as the end of the first test shows.
        view.presentationFlags = ORVEX_RUNTIME_VIDEO_PRESENTATION_CLASSIFIED_CPU;
    }
    // Adds a 32x32 cursor at (40, 7). The stride is a parameter so that a test can go below the 32
    // * 4 = 128 bytes a row needs.
    void WithCursor(std::uint32_t stride)
    {
        view.cursor = {sizeof(OrvexRuntimeCursorImage), 0, cursor.data(), cursor.size(), stride, 32, 32, 40, 7,
                       0, 0, ORVEX_RUNTIME_CURSOR_IMAGE_FLAG_PRESENT, 0};
    }
};

// The diagnostics instance is shared by the whole process, so a count may include records from
// other tests. Compare it before and after an action. A counter that does not exist yet reads as
// 0.
std::uint64_t CounterRecords(Diagnostics::VisualFrameBoundaryKind boundary, const std::wstring& owner,
                             const std::wstring& operation)
{
    for (const auto& counter : Diagnostics::VisualFrameDiagnostics::Instance().Snapshot().counters)
    {
        if (counter.boundaryKind == boundary && counter.owner == owner && counter.operation == operation)
        {
            return counter.records;
        }
    }
    return 0;
}

// An unknown id yields a default snapshot rather than a failure, so a misspelt id looks like a
// source without activity.
SourceFrameCacheSourceSnapshot Stats(SourceFrameCache& cache, const std::wstring& id)
{
    for (const auto& snapshot : cache.Snapshot())
    {
        if (snapshot.sourceId == id)
        {
            return snapshot;
        }
    }
    return {};
}

TEST(SourceVideoSinkCpu, CopiesClassifiedFramesAndRefusesInvalidOnes)
{
    SourceFrameCache cache;
    auto sink = cache.CreateVideoSink(L"cpu-src", 4, nullptr);
    EXPECT_EQ(sink->Generation(), 1u);
    // Generations are numbered across the cache, not per source: the first sink of another source
    // gets 2.
    EXPECT_EQ(cache.CreateVideoSink(L"other", 4, nullptr)->Generation(), 2u);
    CpuView good;
    good.WithCursor(128);
    EXPECT_EQ(sink->SubmitVideoFrame(good.view, nullptr), 0u);
    good.pixels[0] = 0xEE; // the sink copied the pixels
    CachedSourceVideoFrame out;
    ASSERT_TRUE(cache.TryConsumeLatestVideoFrame(L"cpu-src", out));
    EXPECT_EQ(out.kind, kCachedFrameCpu);
    EXPECT_TRUE(out.classified);
    EXPECT_EQ(out.layoutFlags, 0u);
    // Must be an ASSERT, since the lines below index the first plane.
    ASSERT_EQ(out.cpuPayload->planes.size(), 1u);
    EXPECT_EQ(out.cpuPayload->planes[0].bytes[0], 9);
    EXPECT_EQ(out.cpuPayload->planes[0].stride, 256u);
    EXPECT_EQ(out.Cursor().width, 32u);
    EXPECT_EQ(out.Cursor().x, 40);
    // The 512 pixel bytes plus 32 * 32 * 4 = 4096 cursor bytes: the cursor image counts toward the
    // size of the frame.
    EXPECT_EQ(CachedFrameCpuBytes(out), 512u + 4096u);

    struct Case
    {
        const char* name;
        void (*change)(CpuView&);
    };
    // A case spoils one thing in an otherwise valid frame, so the refusal can be traced to it. The
    // last one uses |= to keep the classified flag next to the clear flag; the clear flag alone is
    // accepted, as the marker test shows.
    const Case cases[] = {
        {"record size 400", [](CpuView& v) { v.view.size = 400; }},
        {"no width", [](CpuView& v) { v.view.format.width = 0; }},
        {"five planes", [](CpuView& v) { v.view.format.planeCount = 5; }},
        {"duration unusable", [](CpuView& v) { v.view.duration.timebaseDenominator = 0; }},
        {"plane without data", [](CpuView& v) { v.view.planes[0].data = nullptr; }},
        {"plane index", [](CpuView& v) { v.view.planes[0].planeIndex = 1; }},
        {"cursor stride below 128", [](CpuView& v) { v.WithCursor(100); }},
        {"cursor of size 0 with fields", [](CpuView& v) { v.view.cursor.width = 3; }},
        {"pixel-less but classified",
         [](CpuView& v) { v.view.presentationFlags |= ORVEX_RUNTIME_VIDEO_PRESENTATION_CLEAR; }},
    };
    std::uint64_t rejected = 0;
    for (const Case& c : cases)
    {
        // A fresh frame per case keeps one change from leaking into the next.
        CpuView view;
        c.change(view);
        EXPECT_EQ(sink->SubmitVideoFrame(view.view, nullptr), 3u) << c.name;
        // The counter must grow by exactly one per refused frame; the accepted frame above left it
        // at 0.
        EXPECT_EQ(Stats(cache, L"cpu-src").rejectedFrames, ++rejected) << c.name;
    }

    // Taken before the submission because the diagnostics outlive this test and may already hold
    // records.
    const std::uint64_t before =
        CounterRecords(Diagnostics::VisualFrameBoundaryKind::QueueDrop, L"cpu-src",
                       L"An unclassified CPU visual frame was rejected.");
    CpuView unclassified;
    unclassified.view.presentationFlags = 0;
    EXPECT_EQ(sink->SubmitVideoFrame(unclassified.view, nullptr), 3u);
    EXPECT_EQ(CounterRecords(Diagnostics::VisualFrameBoundaryKind::QueueDrop, L"cpu-src",
                             L"An unclassified CPU visual frame was rejected."),
              before + 1);
    // An unclassified frame counts as rejected too, on top of its diagnostics record, which makes
    // 10 after the 9 cases.
    EXPECT_EQ(Stats(cache, L"cpu-src").rejectedFrames, rejected + 1);
}

TEST(SourceVideoSinkCpu, TurnsPixellessFramesIntoMarkersThatClearTheQueue)
{
    SourceFrameCache cache;
    auto sink = cache.CreateVideoSink(L"clip", 4, nullptr);
    CpuView frame;
    sink->SubmitVideoFrame(frame.view, nullptr);
    // The second frame gets a later time than the first, and the marker below a later one still.
    frame.view.presentationTime = MediaTime(2000);
    sink->SubmitVideoFrame(frame.view, nullptr);
    EXPECT_EQ(Stats(cache, L"clip").queuedFrames, 2u);
    CpuView marker;
    // Plain assignment drops the classified flag, which may not be combined with the clear flag.
    marker.view.presentationFlags = ORVEX_RUNTIME_VIDEO_PRESENTATION_CLEAR;
    marker.view.presentationTime = MediaTime(3000);
    EXPECT_EQ(sink->SubmitVideoFrame(marker.view, nullptr), 0u);
    const auto stats = Stats(cache, L"clip");
    // The two queued frames are gone and only the marker is left.
    EXPECT_EQ(stats.queuedFrames, 1u);
    EXPECT_EQ(stats.markerSubmissions, 1u);
    EXPECT_EQ(stats.lastFrameKind, kCachedFrameMarker);
    CachedSourceVideoFrame out;
    ASSERT_TRUE(cache.TryConsumeLatestVideoFrame(L"clip", out));
    EXPECT_EQ(out.kind, kCachedFrameMarker);
    // The submitted view still pointed to pixels, but a marker carries no payload.
    EXPECT_FALSE(out.cpuPayload);
}

TEST(SourceVideoSinkCpu, EveryRecordOfASinkCarriesItsSourceIdWithoutACopyOfTheText)
{
    SourceFrameCache cache;
    auto sink = cache.CreateVideoSink(L"a-source-id-longer-than-short-text", 4, nullptr);
    CpuView frame;
    CpuView marker;
    marker.view.presentationFlags = ORVEX_RUNTIME_VIDEO_PRESENTATION_CLEAR;
    marker.view.presentationTime = MediaTime(3000);
    std::vector<CachedSourceVideoFrame> taken;
    // Pointers are used because copied CpuViews would refer to the buffers of the originals.
    for (const CpuView* view : {&frame, &marker})
    {
        ASSERT_EQ(sink->SubmitVideoFrame(view->view, nullptr), 0u);
        CachedSourceVideoFrame out;
        // Each record is taken before the next submission, since the marker would otherwise clear
        // the frame from the queue.
        ASSERT_TRUE(cache.TryConsumeLatestVideoFrame(L"a-source-id-longer-than-short-text", out));
        taken.push_back(out);
    }
    for (const CachedSourceVideoFrame& out : taken)
    {
        EXPECT_EQ(out.sourceId, L"a-source-id-longer-than-short-text");
        // Equal addresses, not just equal text, prove that the records share one string.
        EXPECT_EQ(out.sourceId.Text().data(), taken.front().sourceId.Text().data()) << "one text for every record";
    }
    // A record still held keeps its id after the sink and the cache are gone.
    const CachedSourceVideoFrame kept = taken.back();
    // After this and the next two lines, the test holds no other record or sink of that source, so
    // the text must be kept alive by the record itself.
    taken.clear();
    sink.reset();
    cache.RemoveSource(L"a-source-id-longer-than-short-text");
    EXPECT_EQ(static_cast<const std::wstring&>(kept.sourceId), L"a-source-id-longer-than-short-text");

    // An unset id reads as empty text; one set from text holds that text.
    SharedSourceId none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none, L"");
    SharedSourceId named(std::wstring(L"stinger"));
    EXPECT_FALSE(named.empty());
    EXPECT_EQ(named.Text(), L"stinger");
}

TEST(SourceVideoSinkCpu, AnswersClosedOnceTheCacheIsGone)
{
    // Declared outside the inner scope so that the sink outlives its cache.
    std::shared_ptr<SourceVideoSink> sink;
    std::weak_ptr<SourceFrameCache::State> state;
    {
        SourceFrameCache cache;
        sink = cache.CreateVideoSink(L"late", 4, nullptr);
        cache.Shutdown();
        CpuView frame;
        // A shut-down cache answers 2 even for a valid frame, and counts it under refusedFrames.
        EXPECT_EQ(sink->SubmitVideoFrame(frame.view, nullptr), 2u);
        EXPECT_EQ(Stats(cache, L"late").refusedFrames, 1u);
        // Stored in a weak pointer, so the test does not prolong the life of the state it watches.
        state = cache.SharedState();
    }
    // The sink still exists here, so the state can expire only if the sink holds no owning
    // reference to it.
    EXPECT_TRUE(state.expired());
    CpuView frame;
    // A size of 400 gets answer 3 from a live cache. Getting 2 here shows that a closed cache is
    // noticed before the frame is checked.
    frame.view.size = 400;
    EXPECT_EQ(sink->SubmitVideoFrame(frame.view, nullptr), 2u);
}

class SourceVideoSinkGpu : public GraphicsDeviceTest
{
protected:
    void SetUp() override
    {
        // The base class has to run first, because the importer and the registry id need its
        // device.
        GraphicsDeviceTest::SetUp();
        importer = BorrowedFrameImporter(*device, 4, nullptr);
        // Must equal the revision given to the importer above; otherwise borrowed copies are
        // refused as stale.
        cache.SetGpuDeviceRevision(4);
        registryId = device->AdapterInfo()->registryId;
    }

    // Wraps the importer as the copy callback of a sink. The id is captured by value, but the
    // fixture by pointer, so a sink must not use the callback after the fixture is gone.
    SourceFrameCache::CopyBorrowedFrame Copier(const std::wstring& sourceId)
    {
        return [this, sourceId](const OrvexRuntimeGpuTextureFrameView& view,
                                const Orvex::Native::Runtime::Av::GpuFrameRegion& region) {
            return importer.BeginCopy(sourceId, view, region).Complete();
        };
    }

    // Declared before the cache, so it is destroyed after it and outlives the callbacks the cache
    // may still hold.
    BorrowedFrameImporter importer;
    SourceFrameCache cache;
    std::uint64_t registryId = 0;
};

TEST_F(SourceVideoSinkGpu, HoldsTheSurfaceUseCountWhileAnyCopyOfTheFrameLives)
{
    auto surface = Gpu::Surface::Create(Gpu::SurfaceProperties{16, 16, 4, 64, 4096, 0x42475241});
    auto sink = cache.CreateVideoSink(L"screen", 2, nullptr);
    auto view = GpuFrame(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 16, 16, ORVEX_GPU_HANDLE_KIND_SURFACE_ID, surface->Id(),
                         registryId);
    view.synchronization.kind = ORVEX_GPU_SYNCHRONIZATION_SURFACE_USE;
    // Stands for an object of the producer; the weak pointer tells when the last owner has let go
    // of it.
    auto keepAlive = std::make_shared<int>(1);
    std::weak_ptr<int> producerObject = keepAlive;
    // Moving the pointer leaves the test without a reference of its own, so from here on the frame
    // alone keeps the object alive.
    EXPECT_EQ(sink->SubmitGpuTextureFrame(view, nullptr, std::move(keepAlive), nullptr), 0u);
    EXPECT_EQ(surface->UseCount(), 1u);
    CachedSourceVideoFrame out;
    ASSERT_TRUE(cache.TryConsumeLatestVideoFrame(L"screen", out));
    EXPECT_EQ(out.kind, kCachedFrameGpu);
    // An owned frame carries revision 0 although the cache is at 4; a borrowed copy carries the
    // cache's revision, as the next test shows.
    EXPECT_EQ(out.gpuDeviceRevision, 0u);
    EXPECT_EQ(out.texture.header[1], 2u);
    EXPECT_EQ(out.texture.header[2], 3u);
    EXPECT_EQ(out.textureResource.handle, surface->Id());
    cache.RemoveSource(L"screen");
    EXPECT_EQ(surface->UseCount(), 1u) << "a copy of the frame still lives";
    EXPECT_FALSE(producerObject.expired());
    // Overwriting the last copy releases both the surface use and the producer's object.
    out = CachedSourceVideoFrame{};
    EXPECT_EQ(surface->UseCount(), 0u);
    EXPECT_TRUE(producerObject.expired());
}

TEST_F(SourceVideoSinkGpu, CopiesBorrowedFramesAndRefusesThemOnTheOwnedPath)
{
    auto texture = Gpu::Texture::Create(device->Device(), Gpu::kPixelFormatBGRA8Unorm, 200, 50,
                                        Gpu::kTextureUsageShaderRead, Gpu::StorageMode::Private);
    auto view = GpuFrame(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 200, 50, ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS,
                         texture->Handle(), registryId);
    view.resource.flags = ORVEX_GPU_TEXTURE_FLAG_BORROWED;
    view.synchronization.kind = ORVEX_GPU_SYNCHRONIZATION_PRODUCER_DONE;
    std::vector<std::uint8_t> cursor(8 * 8 * 4);
    view.cursor = {sizeof(OrvexRuntimeCursorImage), 0, cursor.data(), cursor.size(), 32, 8, 8, 40, 30,
                   0, 0, ORVEX_RUNTIME_CURSOR_IMAGE_FLAG_PRESENT, 0};
    auto sink = cache.CreateVideoSink(L"window", 4, Copier(L"window"));
    // The owned path refuses a texture flagged as borrowed and counts it as a rejection.
    EXPECT_EQ(sink->SubmitGpuTextureFrame(view, nullptr, nullptr, nullptr), 3u);
    EXPECT_EQ(Stats(cache, L"window").rejectedFrames, 1u);
    // Copies a 60x20 region that starts at (100, 10) of the 200x50 texture.
    EXPECT_EQ(sink->SubmitBorrowedGpuTextureFrame(view, nullptr, {100, 10, 60, 20}, nullptr), 0u);
    CachedSourceVideoFrame out;
    ASSERT_TRUE(cache.TryConsumeLatestVideoFrame(L"window", out));
    EXPECT_EQ(out.format.width, 60u);
    EXPECT_EQ(out.format.height, 20u);
    // The cursor moves into the coordinates of the region: 40 - 100 = -60 and 30 - 10 = 20. It may
    // lie outside the picture and is then kept with a negative position.
    EXPECT_EQ(out.Cursor().x, -60);
    EXPECT_EQ(out.Cursor().y, 20);
    EXPECT_EQ(out.gpuDeviceRevision, 4u);
    // The result is a new texture of this process, so the borrowed flag must not carry over from
    // the producer's view.
    EXPECT_EQ(out.textureResource.flags & ORVEX_GPU_TEXTURE_FLAG_BORROWED, 0u);
    EXPECT_EQ(out.textureResource.ownerProcessId, Orvex::Platform::Foundation::CurrentProcessId());
    EXPECT_EQ(out.textureResource.handleKind, ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS);
    ASSERT_TRUE(out.textures[0]);
    EXPECT_EQ(out.textures[0]->Width(), 60u);
    EXPECT_EQ((std::array<std::uint32_t, 4>{out.texture.header[0], out.texture.header[1], out.texture.header[2],
                                            out.texture.header[3]}),
              (std::array<std::uint32_t, 4>{1, 3, 1, 1}));

    // A sink without a copier, an unresolvable region and a copier that throws.
    auto plain = cache.CreateVideoSink(L"window", 4, nullptr);
    EXPECT_EQ(plain->SubmitBorrowedGpuTextureFrame(view, nullptr, {}, nullptr), 3u);
    // This region would end at column 190 + 20 = 210, beyond the 200 columns of the texture.
    EXPECT_EQ(sink->SubmitBorrowedGpuTextureFrame(view, nullptr, {190, 0, 20, 10}, nullptr), 3u);
    // The exception must not leave the sink: the caller gets 3, the same answer as for a refused
    // frame.
    auto throwing = cache.CreateVideoSink(L"window", 4, [](const auto&, const auto&) -> Orvex::Platform::RetainedGpuResource {
        throw std::runtime_error("copy failed");
    });
    const auto rejectedBefore = Stats(cache, L"window").rejectedFrames;
    EXPECT_EQ(throwing->SubmitBorrowedGpuTextureFrame(view, nullptr, {}, nullptr), 3u);
    EXPECT_EQ(Stats(cache, L"window").rejectedFrames, rejectedBefore) << "a failed copy is no rejection";
}

TEST_F(SourceVideoSinkGpu, RefusesALayoutThatDoesNotFitAndStaleDevices)
{
    auto texture = Gpu::Texture::Create(device->Device(), Gpu::kPixelFormatBGRA8Unorm, 64, 64,
                                        Gpu::kTextureUsageShaderRead, Gpu::StorageMode::Private);
    auto view = GpuFrame(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 64, 64, ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS,
                         texture->Handle(), registryId);
    auto sink = cache.CreateVideoSink(L"atlas", 4, Copier(L"atlas"));
    auto layout = std::make_shared<Orvex::Native::Runtime::Av::VideoFrameLayout>();
    // A 32x32 region at the origin fits the 64x64 texture, so this submission is accepted.
    layout->regions.push_back({1, 0, 0, 32, 32});
    EXPECT_EQ(sink->SubmitGpuTextureFrame(view, nullptr, nullptr, layout), 0u);
    // The second region would reach 40 + 32 = 72, beyond 64. One bad region is enough to refuse
    // the whole frame, although the first still fits.
    layout->regions.push_back({2, 40, 40, 32, 32});
    EXPECT_EQ(sink->SubmitGpuTextureFrame(view, nullptr, nullptr, layout), 3u);
    // Copies made under the old device are stale once the device is re-created.
    view.resource.flags = ORVEX_GPU_TEXTURE_FLAG_BORROWED;
    view.synchronization.kind = ORVEX_GPU_SYNCHRONIZATION_PRODUCER_DONE;
    // Only the cache moves to revision 5; the importer keeps making copies marked with 4.
    cache.SetGpuDeviceRevision(5);
    EXPECT_EQ(sink->SubmitBorrowedGpuTextureFrame(view, nullptr, {}, nullptr), 3u);
    // One rejection for the layout and one for the stale copy, which counts even though a copy
    // that throws does not.
    EXPECT_EQ(Stats(cache, L"atlas").rejectedFrames, 2u);
}

} // namespace
