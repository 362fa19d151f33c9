/*
 * Checks the path from a scene state to an output frame, either read back into CPU memory or left
 * in a shared surface with an event to wait on. The exporter keeps a ring of eight slots per
 * output stream; a GPU frame holds its slot through a lease, and copies share that lease. The
 * tests hold or drop frames to fill, free, evict and reset these rings. Other tests follow frames
 * into a sink, through designer documents, and through replay and preview transitions. The
 * fixture's green source covers the whole canvas, so a wrong or missing picture shows as another
 * colour.
 */
#include "runtime/av/VideoFrameValidation.h"
#include "runtime/av/VisualFrameDiagnostics.h"
#include "runtime/graphics/GraphicsFrameExporter.h"
#include "runtime/graphics/OutputFrameCapture.h"
#include "runtime/graphics/SourceVideoSink.h"
#include "tests/graphics/support/BackendFixture.h"
#include "tests/graphics/support/SceneItemBuilders.h"
#include "tests/graphics/support/SceneStateBuilders.h"
#include "tests/graphics/support/SourceSettingBuilders.h"
#include "tests/graphics/support/SurfaceReader.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using Orvex::Tests::Graphics::Int;
using Orvex::Tests::Graphics::PlacedItem;
using Orvex::Tests::Graphics::ProgramFeed;
using Orvex::Tests::Graphics::Scene;
using Orvex::Tests::Graphics::Source;
using Orvex::Tests::Graphics::StateWith;
using Orvex::Tests::Graphics::Text;
using Orvex::Tests::Graphics::Thrown;
using Orvex::Tests::Graphics::ThrownBy;
namespace Gpu = Orvex::Platform::Gpu;
using Bgra = std::array<std::uint8_t, 4>;

// Bytes in memory order blue, green, red, alpha, as the BGRA rows are read back.
constexpr Bgra kGreen{0, 255, 0, 255};

// A sink that keeps every frame it takes, or refuses them all.
class KeepingSink final : public Orvex::Native::Runtime::Av::IRuntimeVideoSink
{
public:
    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView&,
                                                const Orvex::Native::Core::MediaFrameOrigin*) override
    {
        // These tests expect GPU frames with an owner, so the other two submit calls are answered
        // as invalid.
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
    OrvexRuntimeQueueAdmission SubmitGpuTextureFrame(
        const OrvexRuntimeGpuTextureFrameView& frame, const Orvex::Native::Core::MediaFrameOrigin*,
        std::shared_ptr<void> keepAlive,
        std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout> layout) override
    {
        // Refusing comes before anything is stored. The keepAlive argument then dies with the
        // call, and the frame's slot goes back to its ring.
        if (refuse)
        {
            return ORVEX_RUNTIME_QUEUE_FULL;
        }
        frames.push_back(frame);
        // This owner is what occupies the slot. Clearing the list frees the ring, while the
        // recorded views in frames stay for later counting.
        kept.push_back(std::move(keepAlive));
        layouts.push_back(std::move(layout));
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    OrvexRuntimeQueueAdmission SubmitBorrowedGpuTextureFrame(
        const OrvexRuntimeGpuTextureFrameView&, const Orvex::Native::Core::MediaFrameOrigin*,
        const Orvex::Native::Runtime::Av::GpuFrameRegion&,
        std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout>) override
    {
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }

    bool refuse = false;
    // The three vectors grow together, so an index names the same frame in each until kept is
    // cleared.
    std::vector<OrvexRuntimeGpuTextureFrameView> frames;
    std::vector<std::shared_ptr<void>> kept;
    std::vector<std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout>> layouts;
};

// Records what the exporter hands a GPU operation.
class RecordingOperation final : public GraphicsOutputGpuOperation
{
public:
    void Encode(void* commandBuffer, const OrvexFilterProviderVisualFrame& frame) override
    {
        ++encodes;
        lastCommandBuffer = commandBuffer;
        lastFrame = frame;
    }
    bool PollResult(const OrvexNativeGpuContext&) override { return true; }

    int encodes = 0;
    // Held for comparing with the pointer in the frame record; the test does not use it after the
    // capture.
    void* lastCommandBuffer = nullptr;
    OrvexFilterProviderVisualFrame lastFrame{};
};

// Returns the frame count of the first counter that matches boundary, owner and operation, or 0 if
// there is none yet. The counters come from one shared instance, so a test should compare a value
// from before with one from after instead of expecting an absolute number.
std::uint64_t CounterFrames(Orvex::Native::Runtime::Diagnostics::VisualFrameBoundaryKind boundary,
                            const std::wstring& owner, const std::wstring& operation)
{
    const auto snapshot = Orvex::Native::Runtime::Diagnostics::VisualFrameDiagnostics::Instance().Snapshot();
    for (const auto& counter : snapshot.counters)
    {
        if (counter.boundaryKind == boundary && counter.owner == owner && counter.operation == operation)
        {
            return counter.frames;
        }
    }
    return 0;
}

// The exporter of the test device over a renderer with a blue clear colour, and a
// program scene that a 16 × 8 solid green source fills.
class FrameExporterTest : public Orvex::Tests::Graphics::GraphicsDeviceTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, as the exporter is created from its device. The exporter is
        // also given the renderer, which therefore has to exist before it.
        GraphicsDeviceTest::SetUp();
        renderer = std::make_unique<SceneRenderer>(std::array<float, 4>{0.0F, 0.0F, 1.0F, 1.0F});
        exporter = CreateGraphicsFrameExporter(*device, *renderer, 1);
        SceneRenderSource solid = Source(L"solid", 12);
        solid.settings = {Int(L"width", 16), Int(L"height", 8), Text(L"color", L"#00FF00")};
        // The item starts at 0, 0 and measures 16 × 8, the same as the canvas set below, so none
        // of the blue clear colour remains visible.
        SceneRenderScene scene = Scene(L"main", {PlacedItem(L"a", L"solid", 0, 0, 0, 16, 8)});
        scene.colorProfile = {ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 1, 2, 2};
        state = StateWith({solid}, {scene});
        state.canvasWidth = 16;
        state.canvasHeight = 8;
        state.colorProfile = {ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 1, 2, 2};
    }

    void TearDown() override
    {
        // Taken down in reverse order of creation: the exporter goes while the renderer and device
        // it was created from still exist.
        exporter.reset();
        renderer.reset();
        GraphicsDeviceTest::TearDown();
    }

    static GraphicsOutputFrameRequest Request(std::uint32_t width, std::uint32_t height, bool cpu,
                                              std::wstring requester = L"exporter-test")
    {
        GraphicsOutputFrameRequest request;
        request.feed = ProgramFeed();
        request.displayKind = 3;
        request.width = width;
        request.height = height;
        request.cpuReadback = cpu;
        // The requester and its area are part of the key that selects the frame ring, so two
        // requests with the same values share eight slots.
        request.requesterId = std::move(requester);
        request.requesterArea = L"tests";
        return request;
    }

    // Captures the fixture's program scene at 30 frames per second with no source cache and no
    // transition. The result owns its slot when it is a GPU frame, so discarding it frees the slot
    // at once.
    GraphicsOutputVideoFrame Capture(const GraphicsOutputFrameRequest& request, std::uint64_t frameNumber = 5)
    {
        return exporter->CaptureOutputFrame(nullptr, state, SceneRenderTransitionState{}, GraphicsTransitionSnapshot{},
                                            GraphicsTransitionSnapshot{}, GraphicsFrameTiming{frameNumber, 30, 1},
                                            request);
    }

    // Returns the exporter's status: 0 for a submitted frame, 1 when the feed shows nothing, 2
    // when the ring is full or the sink turns the frame down.
    std::uint32_t Publish(const GraphicsDisplayFeedSourcePublication& publication, KeepingSink& sink)
    {
        return exporter->PublishDisplayFeedSourceFrame(publication, state, SceneRenderTransitionState{},
                                                       GraphicsTransitionSnapshot{}, GraphicsTransitionSnapshot{},
                                                       sink, GraphicsFrameTiming{9, 30000, 1001}, nullptr);
    }

    static GraphicsDisplayFeedSourcePublication Publication(std::wstring sourceId)
    {
        GraphicsDisplayFeedSourcePublication publication;
        // The source id selects the ring for published frames; repeated publications under one id
        // compete for the same eight slots.
        publication.sourceId = std::move(sourceId);
        publication.feed = ProgramFeed();
        publication.displayKind = 3;
        publication.width = 16;
        publication.height = 8;
        publication.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
        publication.colorSpace = 1;
        publication.colorRange = 2;
        publication.transferFunction = 2;
        return publication;
    }

    // Waits for a GPU frame in this process and reads its surface back.
    std::vector<std::uint8_t> SurfacePixels(const GraphicsOutputVideoFrame& frame)
    {
        // Both signals are awaited with the same value: the event used inside this process and the
        // counter stored with the surface. Reading before they arrive could return pixels the GPU
        // has not finished.
        auto event = Gpu::SharedEvent::FromHandle(frame.synchronization.waitEvent);
        EXPECT_TRUE(event && event->WaitForValue(frame.synchronization.waitValue, 20'000'000'000ULL));
        auto surface = Gpu::Surface::Lookup(static_cast<std::uint32_t>(frame.gpuTexture.handle));
        EXPECT_TRUE(surface && surface->WaitForPublication(frame.synchronization.waitValue, 20'000'000'000ULL));
        std::vector<std::uint8_t> packed;
        // The expectations above record a failure but do not stop the function, so a missing
        // surface has to be caught here before it is used. The caller then gets an empty vector.
        if (!surface)
        {
            return packed;
        }
        const auto properties = surface->Properties();
        for (std::uint32_t y = 0; y < properties.height; ++y)
        {
            // Rows in the surface lie bytesPerRow apart, which may include padding. Just the first
            // width × 4 bytes are copied, so the result is packed: a 2-pixel row gives 8 bytes.
            const std::uint8_t* row = surface->PlaneData(0) + y * surface->Plane(0).bytesPerRow;
            packed.insert(packed.end(), row, row + properties.width * 4);
        }
        return packed;
    }

    static Bgra Pixel(const std::vector<std::uint8_t>& bytes, std::uint32_t rowBytes, std::uint32_t x, std::uint32_t y)
    {
        // For a packed 16 × 8 picture, pixel 15, 7 starts at 7 × 64 + 60 = 508, the last four of
        // its 512 bytes. There is no bounds check, so rowBytes must match the buffer and the pixel
        // must lie inside it.
        const std::size_t at = static_cast<std::size_t>(y) * rowBytes + x * 4;
        return {bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]};
    }

    std::unique_ptr<SceneRenderer> renderer;
    std::unique_ptr<GraphicsFrameExporter> exporter;
    SceneRenderState state;
};

TEST_F(FrameExporterTest, ACpuFrameIsReadBackInPackedRowsWithItsTimes)
{
    // Width 1: the readback rows are 256 bytes apart, the frame's rows 4.
    std::vector<std::uint8_t> reusable(3, 0xAB);
    GraphicsOutputFrameRequest request = Request(1, 8, true);
    // The buffer arrives with three old bytes. The size check of 32 shows that the result is
    // exactly eight rows of 4 bytes, with nothing left over from earlier use.
    request.destinationBuffer = &reusable;
    const GraphicsOutputVideoFrame frame = Capture(request, 7);
    EXPECT_TRUE(frame.valid);
    EXPECT_EQ(frame.storage, GraphicsOutputFrameStorage::CpuMemory);
    EXPECT_EQ(frame.cpuRowBytes, 4u);
    ASSERT_EQ(frame.cpuPixels.size(), 32u);
    for (std::uint32_t y = 0; y < 8; ++y)
    {
        EXPECT_TRUE(Orvex::Tests::Graphics::NearPixel(Pixel(frame.cpuPixels, 4, 0, y), kGreen)) << "row " << y;
    }
    EXPECT_FALSE(frame.lease) << "a CPU frame does not keep its slot";
    EXPECT_EQ(frame.texturePixelFormat, Gpu::kPixelFormatBGRA8Unorm);
    EXPECT_EQ(frame.description.pixelFormat, ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8);
    EXPECT_EQ(frame.description.width, 1u);
    EXPECT_EQ(frame.frameNumber, 7u);
    // Frame 7 at 30 frames per second: 7 × 1/30 s, lasting 1/30 s.
    EXPECT_EQ(frame.presentationTime.size, 32u);
    EXPECT_EQ(frame.presentationTime.value, 7);
    EXPECT_EQ(frame.presentationTime.timebaseNumerator, 1u);
    EXPECT_EQ(frame.presentationTime.timebaseDenominator, 30u);
    EXPECT_EQ(frame.duration.value, 1);

    // The view points into the frame's own pixel vector, so the frame has to outlive it and its
    // pixels must not be resized meanwhile.
    const OrvexRuntimeVideoFrameView view = frame.CpuFrameView();
    EXPECT_EQ(view.size, sizeof(OrvexRuntimeVideoFrameView));
    EXPECT_EQ(view.planes[0].data, frame.cpuPixels.data());
    EXPECT_EQ(view.planes[0].rowStride, 4u);
    EXPECT_EQ(view.sequenceNumber, 7u);
}

// A rate of 0 frames per second would put a 0 in the time base's denominator. The records use
// 1/1,000,000,000 s instead, and frame number 12 is not turned into a time: the value stays 0.
TEST_F(FrameExporterTest, TheTimeRecordsFallBackToNanosecondsWithoutARate)
{
    const GraphicsOutputVideoFrame frame =
        exporter->CaptureOutputFrame(nullptr, state, {}, {}, {}, GraphicsFrameTiming{12, 0, 1}, Request(2, 2, true));
    EXPECT_EQ(frame.presentationTime.value, 0);
    EXPECT_EQ(frame.presentationTime.timebaseNumerator, 1u);
    EXPECT_EQ(frame.presentationTime.timebaseDenominator, 1'000'000'000u);
}

TEST_F(FrameExporterTest, AGpuFrameIsASharedSurfaceThatAChildProcessReadsBackAsTheScene)
{
    // Read before the capture, since earlier captures in this process may already have raised the
    // counter; the check below expects it to grow by exactly 1.
    const std::uint64_t countedBefore = CounterFrames(
        Orvex::Native::Runtime::Diagnostics::VisualFrameBoundaryKind::SharedTextureCapture, L"gpu-reader",
        L"Metal shared output texture");
    const GraphicsOutputVideoFrame frame = Capture(Request(16, 8, false, L"gpu-reader"));
    ASSERT_EQ(frame.storage, GraphicsOutputFrameStorage::GpuTexture);
    EXPECT_TRUE(frame.lease);
    EXPECT_TRUE(frame.cpuPixels.empty());
    // 16 pixels of 4 bytes. The field is filled for GPU frames as well, although no CPU pixels
    // come with them.
    EXPECT_EQ(frame.cpuRowBytes, 64u);

    const OrvexGpuTextureResource& texture = frame.gpuTexture;
    EXPECT_EQ(texture.size, 264u);
    EXPECT_EQ(texture.backend, ORVEX_GPU_BACKEND_VULKAN);
    EXPECT_EQ(texture.handleKind, ORVEX_GPU_HANDLE_KIND_SURFACE_ID);
    // For a one-plane surface the handle, the resource identity and the plane's handle are the
    // same surface id.
    EXPECT_EQ(texture.resourceIdentity, texture.handle);
    EXPECT_EQ(texture.deviceIdentity.registryId, device->AdapterInfo()->registryId);
    EXPECT_EQ(texture.planeCount, 1u);
    EXPECT_EQ(texture.planes[0].handle, texture.handle);
    EXPECT_EQ(frame.synchronization.size, 48u);
    EXPECT_EQ(frame.synchronization.kind, ORVEX_GPU_SYNCHRONIZATION_SHARED_EVENT);
    // Waiting for 0 would succeed at once on a fresh counter, before the picture was drawn.
    EXPECT_NE(frame.synchronization.waitValue, 0u);
    EXPECT_TRUE(Orvex::Native::Runtime::Av::IsValidGpuTextureFrame(frame.GpuTextureFrameView()));
    EXPECT_EQ(CounterFrames(Orvex::Native::Runtime::Diagnostics::VisualFrameBoundaryKind::SharedTextureCapture,
                            L"gpu-reader", L"Metal shared output texture"),
              countedBefore + 1);

    const std::vector<std::uint8_t> pixels = SurfacePixels(frame);
    ASSERT_EQ(pixels.size(), 16u * 8u * 4u);
    EXPECT_TRUE(Orvex::Tests::Graphics::NearPixel(Pixel(pixels, 64, 15, 7), kGreen));

    // Another process opens the surface from its descriptor and waits on its counter.
    const auto surface = Gpu::Surface::Lookup(static_cast<std::uint32_t>(texture.handle));
    ASSERT_TRUE(surface);
    // The expected colour is written in memory order: blue 00, green ff, red 00, alpha ff. The
    // wait value is the one from the frame, so the reader does not compare before this picture is
    // published.
    EXPECT_EQ(Orvex::Tests::Graphics::RunSurfaceReader(surface->Descriptor(), frame.synchronization.waitValue,
                                                       L"00ff00ff"),
              0);
}

TEST_F(FrameExporterTest, EightHeldFramesMakeTheStreamBusyUntilOneIsReleased)
{
    // Keeping the frames here keeps their leases; the stream has eight slots, so the next capture
    // finds none free.
    std::vector<GraphicsOutputVideoFrame> held;
    for (int i = 0; i < 8; ++i)
    {
        held.push_back(Capture(Request(4, 4, false)));
    }
    try
    {
        Capture(Request(4, 4, false));
        // Reached when the ninth capture did not throw, which is itself the failure.
        ADD_FAILURE() << "a ninth frame was captured";
    }
    catch (const GraphicsException& error)
    {
        EXPECT_STREQ(error.what(), "The Metal output frame pool is busy.");
        EXPECT_EQ(error.NativeError(), 16);
        // The busy kind tells a full ring, which clears when a frame is released, from other
        // failures.
        EXPECT_EQ(error.Kind(), GraphicsFailureKind::Busy);
    }
    // The same output read back into memory is another stream; so is another requester.
    EXPECT_NO_THROW(Capture(Request(4, 4, true)));
    EXPECT_NO_THROW(Capture(Request(4, 4, false, L"another requester")));
    // A frame copy keeps the slot as well; only the last copy frees it.
    GraphicsOutputVideoFrame copy = held.back();
    // After this the local copy is the one remaining owner of the eighth slot, and the ring must
    // still count as full.
    held.pop_back();
    EXPECT_EQ(ThrownBy([&] { Capture(Request(4, 4, false)); }).nativeError, 16);
    // Assigning an empty frame drops the last lease, and the slot can be taken again.
    copy = {};
    EXPECT_NO_THROW(Capture(Request(4, 4, false)));
}

TEST_F(FrameExporterTest, TheStreamIdNamesThePoolWhateverTheFeed)
{
    std::vector<GraphicsOutputVideoFrame> held;
    GraphicsOutputFrameRequest request = Request(4, 4, false);
    // A stream id takes over the part of the key that would otherwise come from the feed and
    // display.
    request.streamId = L"recording";
    for (int i = 0; i < 8; ++i)
    {
        held.push_back(Capture(request));
    }
    GraphicsOutputFrameRequest otherFeed = request;
    // Feed and display differ, but stream id, requester and area are unchanged, so the request
    // lands in the same full ring.
    otherFeed.feed.kind = 1;
    otherFeed.displayKind = 4;
    EXPECT_EQ(ThrownBy([&] { Capture(otherFeed); }).nativeError, 16);
    GraphicsOutputFrameRequest otherStream = request;
    otherStream.streamId = L"stream";
    EXPECT_NO_THROW(Capture(otherStream));
}

TEST_F(FrameExporterTest, RemovingTheStreamOrResettingFreesItsKeyWhileHeldFramesStayValid)
{
    for (const bool reset : {false, true})
    {
        SCOPED_TRACE(reset ? "reset" : "remove");
        GraphicsOutputFrameRequest request = Request(16, 8, false);
        request.streamId = L"program";
        // Declared inside the loop, so the first pass releases its eight frames before the second
        // begins. The second pass can then fill the ring under the same key again.
        std::vector<GraphicsOutputVideoFrame> held;
        for (int i = 0; i < 8; ++i)
        {
            held.push_back(Capture(request));
        }
        if (reset)
        {
            exporter->Reset();
        }
        else
        {
            exporter->RemoveStream(L"");
            EXPECT_EQ(ThrownBy([&] { Capture(request); }).nativeError, 16) << "an empty key removes nothing";
            // The key is put together from the stream id, the requester area, the requester and
            // the kind of output: program, tests, exporter-test and gpu. A change to its format
            // has to be made here as well.
            exporter->RemoveStream(L"stream:program:tests:exporter-test:gpu");
        }
        // With the key gone, the capture gets a new ring, even though eight frames of the old one
        // are still held.
        EXPECT_NO_THROW(Capture(request));
        // A held frame owns its surface through its lease, so removing or resetting the stream
        // must not overwrite or destroy its picture.
        EXPECT_TRUE(Orvex::Tests::Graphics::NearPixel(Pixel(SurfacePixels(held.front()), 64, 3, 3), kGreen));
    }
}

TEST_F(FrameExporterTest, ASixtyFifthStreamEvictsTheLeastRecentlyUsedPool)
{
    GraphicsOutputFrameRequest oldest = Request(2, 2, false);
    oldest.streamId = L"oldest";
    std::vector<GraphicsOutputVideoFrame> held;
    for (int i = 0; i < 8; ++i)
    {
        // Frame number 1 makes this the earliest use of the streams in the test; the others are
        // captured with 2 to 64.
        held.push_back(Capture(oldest, 1));
    }
    // 63 more streams, each used later than the oldest: 64 pools, nothing evicted yet.
    for (int i = 0; i < 63; ++i)
    {
        GraphicsOutputFrameRequest other = Request(2, 2, false);
        other.streamId = L"other-" + std::to_wstring(i);
        // The result is dropped at once, so these rings are empty but still count towards the
        // limit.
        Capture(other, 2 + i);
    }
    // Still busy, which shows that the ring is present with 64 pools. Being refused at frame 70
    // must not count as a use; otherwise another stream would be the oldest one when the next pool
    // is added.
    EXPECT_EQ(ThrownBy([&] { Capture(oldest, 70); }).nativeError, 16);
    GraphicsOutputFrameRequest newest = Request(2, 2, false);
    newest.streamId = L"newest";
    // This is pool 65, which pushes out the one used longest ago, although its eight frames are
    // still held.
    Capture(newest, 71);
    // The oldest pool went; its stream starts over while its eight frames stay readable.
    EXPECT_NO_THROW(Capture(oldest, 72));
    // A packed 2-pixel row has 8 bytes, so pixel 1, 1 is the last of the picture's 16 bytes. It
    // must still be green after its pool was evicted.
    EXPECT_TRUE(Orvex::Tests::Graphics::NearPixel(Pixel(SurfacePixels(held.back()), 8, 1, 1), kGreen));
    held.clear();
}

TEST_F(FrameExporterTest, OutputSizesUpTo16384AreAcceptedAndOthersRefused)
{
    // The largest accepted width, with one row: 65,536 bytes of packed BGRA.
    EXPECT_EQ(Capture(Request(16384, 1, true)).cpuPixels.size(), 16384u * 4u);
    // Each pair breaks one dimension, at 0 or just above the limit, while the other is acceptable.
    for (const auto& [width, height] :
         std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 8}, {8, 0}, {16385, 1}, {1, 16385}})
    {
        EXPECT_EQ(ThrownBy([&] { Capture(Request(width, height, true)); }),
                  (Thrown{"Graphics output frame capture requested invalid dimensions.", 0}))
            << width << " x " << height;
    }
}

TEST_F(FrameExporterTest, ThePixelFormatDecidesTheTextureAndTheRowBytes)
{
    struct Case
    {
        // Zero leaves the choice to the layout's colour profile. Another value takes precedence
        // over it: request 3 gives format 3 although the layout says 1.
        OrvexRuntimePixelFormat requested;
        std::uint32_t layoutFormat;
        // Need not equal the layout's format: with no request, layout format 4 is captured as 1
        // and 8 as 10.
        OrvexRuntimePixelFormat captured;
        std::uint32_t texture;
        // Gives the bytes per pixel when halved: 8 means 4 per pixel, 16 means 8 and 32 means 16.
        std::uint32_t rowBytes; // of a 2-pixel row
    };
    for (const Case& c : {Case{0, 4, 1, 80, 8}, Case{0, 8, 10, 90, 8}, Case{3, 1, 3, 70, 8}, Case{12, 1, 12, 115, 16},
                          Case{13, 1, 13, 125, 32}})
    {
        // Puts both formats into one number for the failure message: request 3 over layout 1 reads
        // 301.
        SCOPED_TRACE(c.requested * 100 + c.layoutFormat);
        state.colorProfile.pixelFormat = c.layoutFormat;
        GraphicsOutputFrameRequest request = Request(2, 2, true);
        request.pixelFormat = c.requested;
        const GraphicsOutputVideoFrame frame = Capture(request);
        EXPECT_EQ(frame.description.pixelFormat, c.captured);
        EXPECT_EQ(frame.texturePixelFormat, c.texture);
        EXPECT_EQ(frame.cpuRowBytes, c.rowBytes);
        // Two rows without padding, so the size is exactly twice the row length.
        EXPECT_EQ(frame.cpuPixels.size(), c.rowBytes * 2u);
    }
    GraphicsOutputFrameRequest planar = Request(2, 2, true);
    planar.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_NV12;
    EXPECT_NE(ThrownBy([&] { Capture(planar); }).nativeError, -12345) << "NV12 itself is refused";
}

TEST_F(FrameExporterTest, AGpuOperationRecordsIntoTheFramesCommandBufferOnlyWhenTheFeedResolved)
{
    // One operation serves the three captures, so its counter runs on: 1 after the GPU frame, 2
    // after the CPU frame, and still 2 after the unresolved one.
    auto operation = std::make_shared<RecordingOperation>();
    for (const bool cpu : {false, true})
    {
        GraphicsOutputFrameRequest request = Request(16, 8, cpu);
        request.gpuOperation = operation;
        const GraphicsOutputVideoFrame frame = Capture(request);
        EXPECT_TRUE(frame.valid);
        ASSERT_EQ(operation->encodes, cpu ? 2 : 1);
        const OrvexFilterProviderVisualFrame& record = operation->lastFrame;
        EXPECT_EQ(record.size, 248u);
        EXPECT_NE(operation->lastCommandBuffer, nullptr);
        // The operation gets the command buffer twice, as an argument and inside the context. Both
        // must be the same, or its work could be recorded outside the frame's own order.
        EXPECT_EQ(record.gpu.commandBuffer, operation->lastCommandBuffer);
        EXPECT_EQ(record.gpu.size, 112u);
        EXPECT_NE(record.gpu.device, nullptr);
        EXPECT_NE(record.inputTexture, nullptr);
        EXPECT_NE(record.inputTextureView, nullptr);
        EXPECT_EQ(record.inputWidth, 16u);
        EXPECT_EQ(record.inputHeight, 8u);
        EXPECT_EQ(record.pixelFormat, Gpu::kPixelFormatBGRA8Unorm);
    }
    GraphicsOutputFrameRequest unresolved = Request(16, 8, true);
    unresolved.feed.kind = 3;
    unresolved.feed.sceneId = L"no such scene";
    unresolved.gpuOperation = operation;
    // A feed that names an unknown scene is not an error: the capture returns a frame marked
    // invalid without throwing, and the operation is left out.
    EXPECT_FALSE(Capture(unresolved).valid);
    EXPECT_EQ(operation->encodes, 2);
}

TEST_F(FrameExporterTest, APublicationSubmitsItsFrameOrSaysWhyNot)
{
    KeepingSink sink;
    EXPECT_EQ(Publish(Publication(L"feed-source"), sink), 0u);
    ASSERT_EQ(sink.frames.size(), 1u);
    // A reference into the vector, so it holds until the sink takes another frame. It is not used
    // after the publications below.
    const OrvexRuntimeGpuTextureFrameView& view = sink.frames.front();
    EXPECT_TRUE(Orvex::Native::Runtime::Av::IsValidGpuTextureFrame(view));
    EXPECT_EQ(view.sequenceNumber, 9u);
    EXPECT_EQ(view.presentationTime.value, 9);
    // 30000/1001 frames per second gives a time base of 1001/30000 s, so frame 9 stands at 9 ×
    // 1001/30000, about 0.3 s.
    EXPECT_EQ(view.presentationTime.timebaseNumerator, 1001u);
    EXPECT_EQ(view.presentationTime.timebaseDenominator, 30000u);
    EXPECT_EQ(view.waitValue, view.synchronization.waitValue);
    // A plain program feed has no camera grid or cards to describe, so no layout comes with it.
    EXPECT_FALSE(sink.layouts.front());

    // Eight frames held by the sink fill the source's ring.
    for (int i = 1; i < 8; ++i)
    {
        // Must succeed each time: together with the first frame this takes the eight slots.
        ASSERT_EQ(Publish(Publication(L"feed-source"), sink), 0u);
    }
    EXPECT_EQ(Publish(Publication(L"feed-source"), sink), 2u);
    // Frees the slots before the sink starts to refuse. The next 2 therefore comes from the sink
    // and not from a full ring.
    sink.kept.clear();
    sink.refuse = true;
    EXPECT_EQ(Publish(Publication(L"feed-source"), sink), 2u);
    sink.refuse = false;
    GraphicsDisplayFeedSourcePublication unresolved = Publication(L"feed-source");
    unresolved.feed.kind = 3;
    unresolved.feed.sceneId = L"no such scene";
    // Status 1 separates a feed that resolves to nothing from a frame that could not be delivered.
    EXPECT_EQ(Publish(unresolved, sink), 1u);
    // One first frame and seven more; the full ring, the refusal and the unresolved feed added
    // none.
    EXPECT_EQ(sink.frames.size(), 8u);
}

TEST_F(FrameExporterTest, DesignerDocumentsAreReadBackOrSubmittedAsSharedFrames)
{
    MotionDesignerRenderState designer; // not valid: a transparent picture
    designer.colorSpace = 1;
    designer.colorRange = 2;
    designer.transferFunction = 2;
    const GraphicsOutputVideoFrame still =
        exporter->CaptureMotionDesignerDocumentFrame(designer, 3, 2, GraphicsFrameTiming{4, 60, 1}, nullptr);
    EXPECT_EQ(still.texturePixelFormat, Gpu::kPixelFormatBGRA8Unorm);
    EXPECT_EQ(still.cpuRowBytes, 12u);
    // 3 × 2 pixels of 4 bytes make 24, and transparent means that the colour bytes are 0 as well
    // as alpha.
    EXPECT_EQ(still.cpuPixels, std::vector<std::uint8_t>(24, 0));
    EXPECT_EQ(still.description.pixelFormat, ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8);

    // Submitted frames keep the designer's own format; the duration is in nanoseconds.
    designer.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_NV12;
    KeepingSink sink;
    EXPECT_EQ(exporter->SubmitMotionDesignerDocumentFrame(L"designer-source", sink, designer, 4, 4, 40, 20'000'000,
                                                          GraphicsFrameTiming{4, 60, 1}, nullptr, nullptr, nullptr,
                                                          L""),
              0u);
    ASSERT_EQ(sink.frames.size(), 1u);
    EXPECT_EQ(sink.frames[0].format.pixelFormat, ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8);
    // The time is the 40 passed in, not one worked out from frame number 4.
    EXPECT_EQ(sink.frames[0].presentationTime.value, 40);
    // 20,000,000 ns, which is 20 ms; a duration passed in is taken over unchanged.
    EXPECT_EQ(sink.frames[0].duration.value, 20'000'000);
    EXPECT_EQ(sink.frames[0].duration.timebaseDenominator, 1'000'000'000u);
    for (int i = 1; i < 8; ++i)
    {
        // These seven fill the ring behind the first frame. They pass a duration of 0 to reach the
        // fallback checked below.
        exporter->SubmitMotionDesignerDocumentFrame(L"designer-source", sink, designer, 4, 4, 40, 0,
                                                    GraphicsFrameTiming{4, 60, 1}, nullptr, nullptr, nullptr, L"");
    }
    EXPECT_EQ(sink.frames.back().duration.value, 1) << "no duration: one frame";
    // A full ring is reported as 1 here, whereas the display feed publication reports it as 2, so
    // the two results cannot be handled alike.
    EXPECT_EQ(exporter->SubmitMotionDesignerDocumentFrame(L"designer-source", sink, designer, 4, 4, 40, 0,
                                                          GraphicsFrameTiming{4, 60, 1}, nullptr, nullptr, nullptr,
                                                          L""),
              1u)
        << "every slot is held by the sink";
}

TEST(FrameExporterLayout, CameraGridSlotsAreScaledToTheOutputAndCardsGetARegionList)
{
    MotionDesignerRenderState designer;
    // With neither camera slots nor cards there is nothing to describe, and the result is null
    // instead of an empty layout.
    EXPECT_FALSE(BuildMotionFrameLayout(designer, 100, 50, nullptr));
    designer.canvasWidth = 200;
    designer.canvasHeight = 100;
    Orvex::Native::Runtime::Av::CameraGridFrameSlot slot;
    slot.Key = L"guest";
    slot.X = 20;
    slot.Y = 10;
    slot.Width = 100;
    slot.Height = 50;
    slot.ContentId = L"camera";
    designer.cameraGridSlots = {slot};
    SourceFrameCache cache;
    // The slot names its content by id. The cache supplies that content's size, which ends up in
    // ContentWidth and ContentHeight.
    cache.PublishGeneratedVideoDimensions(L"camera", 640, 360);
    // The canvas is 200 × 100 and the output 100 × 50, so positions and sizes are halved: X 20
    // becomes 10 and height 50 becomes 25.
    const auto layout = BuildMotionFrameLayout(designer, 100, 50, &cache);
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->cameraGridSlots.size(), 1u);
    const auto& scaled = layout->cameraGridSlots[0];
    EXPECT_DOUBLE_EQ(scaled.X, 10);
    EXPECT_DOUBLE_EQ(scaled.Y, 5);
    EXPECT_DOUBLE_EQ(scaled.Width, 50);
    EXPECT_DOUBLE_EQ(scaled.Height, 25);
    // The content's own size is copied and not scaled with the slot.
    EXPECT_EQ(scaled.ContentWidth, 640u);
    EXPECT_EQ(scaled.ContentHeight, 360u);

    // Slots past the frame's edge are left out; the others stay.
    MotionDesignerRenderState tiny;
    tiny.canvasWidth = 1;
    tiny.canvasHeight = 1;
    for (const wchar_t* key : {L"host", L"alice", L"bob"})
    {
        Orvex::Native::Runtime::Av::CameraGridFrameSlot stacked;
        stacked.Key = key;
        // The size is read before the slot is added, so the three slots stand at Y 0, 1 and 2. On
        // a canvas one unit high, just the first lies inside.
        stacked.Y = static_cast<double>(tiny.cameraGridSlots.size());
        stacked.Width = 1;
        stacked.Height = 1;
        tiny.cameraGridSlots.push_back(stacked);
    }
    const auto fitted = BuildMotionFrameLayout(tiny, 1, 1, nullptr);
    ASSERT_TRUE(fitted);
    ASSERT_EQ(fitted->cameraGridSlots.size(), 1u);
    EXPECT_EQ(fitted->cameraGridSlots[0].Key, L"host");
    // The layout is also checked by the validation for video frames: leaving the outer slots out
    // is what keeps it within 1 × 1.
    EXPECT_TRUE(Orvex::Native::Runtime::Av::ValidVideoFrameLayout(*fitted, 1, 1));

    MotionDesignerRenderState cards;
    // One default card region is enough to ask for a layout, even without camera slots.
    cards.cardRegions.emplace_back();
    const auto cardLayout = BuildMotionFrameLayout(cards, 100, 50, nullptr);
    ASSERT_TRUE(cardLayout);
    EXPECT_TRUE(cardLayout->regions.empty()) << "the renderer fills the regions";
    EXPECT_TRUE(cardLayout->cameraGridSlots.empty());
}

TEST_F(FrameExporterTest, ARevisionOfZeroIsRefused)
{
    // The fixture's own exporter uses revision 1; this one must fail while it is being created, so
    // nothing is returned.
    EXPECT_EQ(ThrownBy([&] { CreateGraphicsFrameExporter(*device, *renderer, 0); }),
              (Thrown{"The Metal graphics device revision is invalid.", 0}));
}

} // namespace

namespace
{

// A classified BGRA frame of one colour.
struct CpuFrame
{
    // Owns the bytes that the view points at. A copied CpuFrame would have a view into the
    // original's pixels, so use the object in place and keep it alive through the submit.
    std::vector<std::uint8_t> pixels;
    OrvexRuntimeVideoFrameView view{};

    CpuFrame(std::uint32_t width, std::uint32_t height, Bgra colour)
    {
        // Filled completely before the plane takes its pointer below; adding pixels later could
        // move the vector and leave that pointer dangling.
        for (std::uint32_t i = 0; i < width * height; ++i)
        {
            pixels.insert(pixels.end(), colour.begin(), colour.end());
        }
        view.size = sizeof(view);
        view.format = Orvex::Native::Runtime::Av::DescribeVideoFormat(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, width, height,
                                                                      1, 2, 2);
        // A single packed plane: for 8 × 4 the stride is 32 bytes and the length 128.
        view.planes[0] = {sizeof(OrvexRuntimeVideoPlaneView), 0, pixels.data(), pixels.size(), width * 4, 0};
        view.presentationTime = {sizeof(OrvexRuntimeMediaTime), 0, 1, 1, 1'000'000'000, 0, 0};
        view.duration = {sizeof(OrvexRuntimeMediaTime), 0, 1, 1, 30, 0, 0};
        view.sequenceNumber = 1;
        view.presentationFlags = ORVEX_RUNTIME_VIDEO_PRESENTATION_CLASSIFIED_CPU;
    }
};

TEST_F(FrameExporterTest, AReplayTransitionComposesTheIncomingSourceOverTheOutgoingOne)
{
    constexpr Bgra kRed{0, 0, 255, 255};
    constexpr Bgra kWhite{255, 255, 255, 255};
    struct Case
    {
        const char* name;
        std::int32_t kind;
        // Runs from 0, where a fade shows the outgoing source, to 1, where it shows the incoming
        // one. A cut shows the incoming source even at 0.
        double progress;
        Bgra expected;
    };
    for (const Case& c : {Case{"a fade at its start", 2, 0.0, kRed}, Case{"a finished fade", 2, 1.0, kWhite},
                          Case{"a cut", 1, 0.0, kWhite}})
    {
        SCOPED_TRACE(c.name);
        // A new cache for each case, so frames from the case before cannot stand in for the ones
        // submitted here.
        SourceFrameCache cache;
        const CpuFrame outgoing(8, 4, kRed);
        const CpuFrame incoming(8, 4, kWhite);
        // The ids must be the same as those in the request below, as the composed scenes find
        // their pictures in the cache by source id.
        ASSERT_EQ(cache.CreateVideoSink(L"replay-a", 4, nullptr)->SubmitVideoFrame(outgoing.view, nullptr), 0u);
        ASSERT_EQ(cache.CreateVideoSink(L"replay-b", 4, nullptr)->SubmitVideoFrame(incoming.view, nullptr), 0u);

        GraphicsReplayTransitionFrameRequest request;
        request.streamId = L"replay-event-transition-a";
        request.outgoingSourceId = L"replay-a";
        request.incomingSourceId = L"replay-b";
        request.width = 8;
        request.height = 4;
        request.progress = c.progress;
        request.transition.kind = c.kind;
        ASSERT_TRUE(IsValidReplayTransitionRequest(request));
        // Yields three parts that belong together: the scene state, the transition snapshot and
        // the output request. They are passed to one capture in place of the fixture's own state.
        ReplayTransitionComposition composition =
            BuildReplayTransitionComposition(request, outgoing.view.format, 40, 30, 1);
        composition.request.cpuReadback = true; // read back here; the replay buffer takes GPU frames
        const GraphicsOutputVideoFrame frame = exporter->CaptureOutputFrame(
            &cache, composition.state, SceneRenderTransitionState{}, composition.snapshot,
            GraphicsTransitionSnapshot{}, GraphicsFrameTiming{40, 30, 1}, composition.request);
        EXPECT_TRUE(frame.valid);
        // Row length 8 × 4 = 32 bytes; pixel 4, 2 lies well inside the picture, away from its
        // edges.
        EXPECT_TRUE(Orvex::Tests::Graphics::NearPixel(Pixel(frame.cpuPixels, 32, 4, 2), c.expected));
    }
}

TEST(ReplayTransitionComposition, TheRecordIsNormalisedWhileTheSnapshotKeepsTheKind)
{
    GraphicsReplayTransitionFrameRequest request;
    request.streamId = L"replay-event-transition-b";
    request.outgoingSourceId = L"a";
    request.incomingSourceId = L"b";
    request.width = 64;
    request.height = 36;
    request.progress = 0.5;
    // Not a kind the renderer knows. The scene record turns it into 2, a fade, while the snapshot
    // hands on 42 as it came.
    request.transition.kind = 42;
    request.transition.color = 0xFF112233u;
    request.capabilities.purpose = L"replay-transition";
    OrvexRuntimeVideoFormatDescriptor format{};
    format.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_NV12;
    format.colorSpace = 3;
    format.colorRange = 1;
    format.transferFunction = 1;
    const ReplayTransitionComposition composition = BuildReplayTransitionComposition(request, format, 7, 30000, 1001);

    const SceneRenderState& state = composition.state;
    EXPECT_EQ(state.generation, 7u);
    EXPECT_EQ(state.layoutId, kReplayTransitionLayoutId);
    EXPECT_EQ(state.previewSceneId, kReplayTransitionFromSceneId);
    EXPECT_EQ(state.programSceneId, kReplayTransitionToSceneId);
    // The colour settings come from the format passed in, including its NV12 pixel format, which
    // is the 4 at the front.
    EXPECT_EQ(state.colorProfile, (ResolvedLayoutRenderColorConfig{4, 3, 1, 1}));
    EXPECT_EQ(state.frameRateNumerator, 30000u);
    ASSERT_EQ(state.scenes.size(), 2u);
    // The item's id is derived from its scene's id, and the second scene shows the incoming
    // source.
    EXPECT_EQ(state.scenes[1].items[0].id, std::wstring(kReplayTransitionToSceneId) + L":item");
    EXPECT_EQ(state.scenes[1].items[0].sourceId, L"b");
    ASSERT_EQ(state.sources.size(), 2u);
    EXPECT_EQ(state.sources[0].name, L"Outgoing Replay frame");
    EXPECT_EQ(state.sources[1].providerKey, L"replay-transition");
    EXPECT_TRUE(state.transition.running);
    EXPECT_EQ(state.transition.kind, 2) << "an unknown kind is drawn as a fade";
    // The preview settings take the output size of the request, here 64 wide.
    EXPECT_EQ(TransitionPreviewSettingsOf(state.transition).width, 64u);

    EXPECT_EQ(composition.snapshot.kind, 42);
    EXPECT_TRUE(composition.snapshot.active);
    EXPECT_DOUBLE_EQ(composition.snapshot.progress, 0.5);
    EXPECT_EQ(composition.snapshot.fadeColorArgb, 0xFF112233u);

    const GraphicsOutputFrameRequest& output = composition.request;
    EXPECT_EQ(output.feed.kind, 2u);
    EXPECT_EQ(output.feed.layoutId, kReplayTransitionLayoutId);
    EXPECT_EQ(output.displayKind, 7u);
    EXPECT_EQ(output.streamId, L"replay-event-transition-b");
    // The stream id doubles as the requester, so two replay transitions with different stream ids
    // do not share a frame ring.
    EXPECT_EQ(output.requesterId, L"replay-event-transition-b");
    EXPECT_EQ(output.requesterArea, L"replay-transition");
    // Replay frames stay on the GPU by default; a caller that wants pixels has to switch readback
    // on, as the test above does.
    EXPECT_FALSE(output.cpuReadback);
    EXPECT_TRUE(output.passThroughFlag);
    EXPECT_EQ(output.capabilities, request.capabilities);

    // Each change is made to a fresh copy of the valid request, so a single bad field must be
    // enough for refusal.
    for (const auto& change : std::vector<std::function<void(GraphicsReplayTransitionFrameRequest&)>>{
             [](auto& r) { r.streamId.clear(); }, [](auto& r) { r.outgoingSourceId.clear(); },
             [](auto& r) { r.incomingSourceId.clear(); }, [](auto& r) { r.width = 0; },
             [](auto& r) { r.height = 0; }, [](auto& r) { r.progress = -0.1; }, [](auto& r) { r.progress = 1.01; },
             [](auto& r) { r.progress = std::nan(""); }})
    {
        GraphicsReplayTransitionFrameRequest invalid = request;
        change(invalid);
        EXPECT_FALSE(IsValidReplayTransitionRequest(invalid));
    }
}

} // namespace

namespace
{

TEST_F(FrameExporterTest, TheTransitionPreviewFeedShowsTheScenesOfThePreviewRecord)
{
    GraphicsOutputFrameRequest request = Request(16, 8, true);
    // This feed takes its scenes from the transition record passed to the capture, not from the
    // program scene of the state.
    request.feed.kind = 11;
    KeepingSink sink;
    GraphicsDisplayFeedSourcePublication publication = Publication(L"preview-feed");
    publication.feed.kind = 11;
    struct Case
    {
        const char* name;
        std::wstring from;
        std::wstring to;
        // One named scene is enough: with an empty target the program scene still shows. With both
        // names empty there is no picture.
        bool shows;
    };
    for (const Case& c : {Case{"no scenes", L"", L"", false}, Case{"the program scene", L"main", L"", true},
                          Case{"the two slides", std::wstring(kTransitionPreviewSlideASceneId),
                               std::wstring(kTransitionPreviewSlideBSceneId), true}})
    {
        SCOPED_TRACE(c.name);
        SceneRenderTransitionState record;
        record.fromSceneId = c.from;
        record.toSceneId = c.to;
        const GraphicsOutputVideoFrame frame =
            exporter->CaptureOutputFrame(nullptr, state, record, {}, {}, GraphicsFrameTiming{3, 30, 1}, request);
        EXPECT_EQ(frame.valid, c.shows);
        // The publication follows the same rule as the capture: 0 when a scene shows, 1 when there
        // is none. The sink keeps two frames in all, well below the eight slots.
        EXPECT_EQ(exporter->PublishDisplayFeedSourceFrame(publication, state, record, {}, {}, sink,
                                                          GraphicsFrameTiming{3, 30, 1}, nullptr),
                  c.shows ? 0u : 1u);
    }
    // The exporter was handed scene names in a separate record and must not write them into the
    // state, which the caller goes on using for later frames.
    EXPECT_TRUE(state.transition.fromSceneId.empty()) << "the caller's state is left as it was";
}

} // namespace
