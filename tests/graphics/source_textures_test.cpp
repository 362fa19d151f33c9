/*
 * Drives UpdateSourceTexture, which turns a cached CPU or GPU video frame into a texture resource
 * that can be drawn, and checks the plane layout helpers it relies on. CPU planes go through
 * padded staging buffers into plane textures and, where the format or flags need it, through a
 * conversion draw into an output target; GPU frames are either used as they are or converted. The
 * work is recorded on a render target's command buffer, so pixels are read only after
 * CommitAndWait, while errors, formats and counters can be checked right after the call. Refused
 * frames must leave the resource as it was, and several tests compare its state before and after.
 */
#include "platform-linux/gpu/GpuSurface.h"
#include "runtime/graphics/composition/SourceSettings.h"
#include "tests/graphics/support/BackendFixture.h"
#include "tests/graphics/support/GpuFrames.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;
namespace Gpu = Orvex::Platform::Gpu;
namespace Av = Orvex::Native::Runtime::Av;

namespace
{

// Full range is the default because it leaves sample values unchanged; tests that exercise limited
// range pass it explicitly or overwrite the format later.
OrvexRuntimeVideoFormatDescriptor Format(OrvexRuntimePixelFormat pixelFormat, std::uint32_t width, std::uint32_t height,
                                         OrvexRuntimeColorRange range = ORVEX_RUNTIME_COLOR_RANGE_FULL)
{
    return Av::DescribeVideoFormat(pixelFormat, width, height, ORVEX_RUNTIME_COLOR_SPACE_REC709, range,
                                   ORVEX_RUNTIME_TRANSFER_FUNCTION_STANDARD);
}

// A classified CPU frame whose planes are filled with `fill` at the given strides.
CachedSourceVideoFrame CpuFrame(OrvexRuntimePixelFormat pixelFormat, std::uint32_t width, std::uint32_t height,
                                std::vector<std::uint32_t> strides, std::uint8_t fill = 0x80)
{
    // The number of strides sets the number of planes, so pass as many as the format has. Tests
    // that need other pixels copy the payload, write into the copy and set it on the frame.
    CachedSourceVideoFrame frame;
    frame.kind = kCachedFrameCpu;
    frame.classified = true;
    frame.format = Format(pixelFormat, width, height);
    frame.frameStamp = 7;
    auto payload = std::make_shared<CachedSourceCpuPayload>();
    for (std::uint32_t p = 0; p < strides.size(); ++p)
    {
        // Takes the plane's height from the same helper that the layout tests check, so the chroma
        // planes of subsampled formats get fewer rows without the caller working them out.
        const SourcePlaneLayout layout = ResolvePlaneLayout(frame.format, p);
        CachedVideoPlane plane;
        plane.stride = strides[p];
        plane.planeIndex = p;
        // The cast comes before the multiplication, so the byte count is computed in size_t and
        // not in 32 bits.
        plane.bytes.assign(static_cast<std::size_t>(strides[p]) * layout.height, fill);
        payload->planes.push_back(std::move(plane));
    }
    frame.cpuPayload = std::move(payload);
    return frame;
}

} // namespace

TEST(SourcePlaneLayout, FormatsMapToTheirPlaneTexturesAndSizes)
{
    struct Case
    {
        OrvexRuntimePixelFormat format;
        std::uint32_t width;
        std::uint32_t height;
        std::uint32_t plane;
        SourcePlaneLayout expected;
    };
    // Sizes that do not divide evenly round up: chroma of a 5 by 3 NV12 frame is 3 by 2. Packed
    // formats can change the width as well: format 14 stores two pixels per texel, so 7 pixels
    // need 4 texels, and format 17 is read as single bytes, so 7 pixels become 21. Plane index 4
    // and frames without width or height give a layout of zeros, unlike an absent plane with a
    // lower index.
    const std::vector<Case> cases{
        {1, 1920, 1080, 0, {Gpu::kPixelFormatBGRA8Unorm, 1920, 1080, 4}},
        {2, 1000, 4, 0, {Gpu::kPixelFormatBGRA8Unorm, 1000, 4, 4}},
        {3, 16, 8, 0, {Gpu::kPixelFormatRGBA8Unorm, 16, 8, 4}},
        {4, 1920, 1080, 0, {Gpu::kPixelFormatR8Unorm, 1920, 1080, 1}},
        {4, 1920, 1080, 1, {Gpu::kPixelFormatRG8Unorm, 960, 540, 2}},
        {4, 5, 3, 1, {Gpu::kPixelFormatRG8Unorm, 3, 2, 2}},
        {5, 6, 4, 2, {Gpu::kPixelFormatR8Unorm, 3, 2, 1}},
        {6, 6, 4, 1, {Gpu::kPixelFormatR8Unorm, 3, 4, 1}},
        {7, 6, 4, 2, {Gpu::kPixelFormatR8Unorm, 6, 4, 1}},
        {8, 8, 4, 1, {Gpu::kPixelFormatRG16Unorm, 4, 2, 4}},
        {16, 8, 4, 0, {Gpu::kPixelFormatR16Unorm, 8, 4, 2}},
        {10, 8, 4, 0, {Gpu::kPixelFormatRGB10A2Unorm, 8, 4, 4}},
        {11, 8, 4, 0, {Gpu::kPixelFormatRGBA16Unorm, 8, 4, 8}},
        {12, 8, 4, 0, {Gpu::kPixelFormatRGBA16Float, 8, 4, 8}},
        {13, 8, 4, 0, {Gpu::kPixelFormatRGBA32Float, 8, 4, 16}},
        {14, 7, 4, 0, {Gpu::kPixelFormatRGBA8Unorm, 4, 4, 4}},
        {17, 7, 4, 0, {Gpu::kPixelFormatR8Unorm, 21, 4, 1}},
        {19, 7, 4, 0, {Gpu::kPixelFormatR16Unorm, 7, 4, 2}},
        // Planes a format does not have keep their size but have no format.
        {1, 8, 4, 1, {0, 8, 4, 0}},
        {4, 8, 4, 2, {0, 8, 4, 0}},
        {0, 8, 4, 0, {0, 8, 4, 0}},
        {21, 8, 4, 0, {0, 8, 4, 0}},
        {1, 8, 4, 4, {0, 0, 0, 0}},
        {1, 0, 4, 0, {0, 0, 0, 0}},
        {1, 8, 0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        const SourcePlaneLayout layout = ResolvePlaneLayout(Format(c.format, c.width, c.height), c.plane);
        EXPECT_EQ(layout.pixelFormat, c.expected.pixelFormat) << c.format << "/" << c.plane;
        EXPECT_EQ(layout.width, c.expected.width) << c.format << "/" << c.plane;
        EXPECT_EQ(layout.height, c.expected.height) << c.format << "/" << c.plane;
        EXPECT_EQ(layout.bytesPerTexel, c.expected.bytesPerTexel) << c.format << "/" << c.plane;
    }

    // A subsampling divisor of 0 counts as 1, and planes past the count are unsubsampled.
    OrvexRuntimeVideoFormatDescriptor nv12 = Format(4, 8, 4);
    // With the horizontal divisor gone, the chroma plane is as wide as the frame, 8, while its
    // height is still halved to 2.
    nv12.planes[1].horizontalSubsampling = 0;
    EXPECT_EQ(ResolvePlaneLayout(nv12, 1).width, 8u);
    EXPECT_EQ(ResolvePlaneLayout(nv12, 1).height, 2u);
    // Plane 1 now lies beyond the declared count, so its vertical divisor is ignored too and the
    // height returns to 4.
    nv12.planeCount = 1;
    EXPECT_EQ(ResolvePlaneLayout(nv12, 1).height, 4u);
}

TEST(SourcePlaneLayout, StagingRowsArePaddedTo256Bytes)
{
    // NV12 1920 × 1080: both planes have 1920 row bytes; BGRA 1000 wide has 4000.
    const auto nv12 = Format(4, 1920, 1080);
    // Luma has 1920 texels of 1 byte and chroma 960 texels of 2 bytes, so one pitch fits both:
    // 1920 rounds up to 8 * 256 = 2048.
    for (std::uint32_t plane : {0u, 1u})
    {
        const SourcePlaneLayout layout = ResolvePlaneLayout(nv12, plane);
        EXPECT_EQ(layout.width * layout.bytesPerTexel, 1920u);
        EXPECT_EQ(StagingRowPitch(layout.width * layout.bytesPerTexel), 2048u);
    }
    const SourcePlaneLayout bgra = ResolvePlaneLayout(Format(1, 1000, 4), 0);
    EXPECT_EQ(bgra.width * bgra.bytesPerTexel, 4000u);
    EXPECT_EQ(StagingRowPitch(4000), 4096u);
    // Multiples of 256 stay as they are, such as 256 and 1280; a single byte more moves to the
    // next step, as 257 to 512 shows.
    for (const auto& [rowBytes, pitch] :
         std::vector<std::pair<std::uint64_t, std::uint64_t>>{{1, 256}, {255, 256}, {256, 256}, {257, 512}, {1280, 1280}})
    {
        EXPECT_EQ(StagingRowPitch(rowBytes), pitch) << rowBytes;
    }
    EXPECT_EQ(SourcePlaneCount(4), 2u);
    EXPECT_EQ(SourcePlaneCount(16), 2u);
    EXPECT_EQ(SourcePlaneCount(6), 3u);
    EXPECT_EQ(SourcePlaneCount(13), 1u);
    EXPECT_EQ(SourcePlaneCount(0), 0u);
}

// Adds a small 4 by 4 render target to the backend fixture. Its command buffer takes the commands
// of tests that do not need a target of their own, and it may be committed only once.
class SourceTextureTest : public BackendTest
{
protected:
    void SetUp() override
    {
        // The base has to be set up first, since the render target is made on what it prepares.
        BackendTest::SetUp();
        target = FrameTarget(4, 4);
    }

    void TearDown() override
    {
        // Commands that a test recorded but did not commit are finished here, before the base
        // takes the device down. The status check skips buffers the test already committed, and
        // the null check covers a setup that ended early.
        if (target && target->CommandBuffer()->Status() == Gpu::kCommandBufferNotEnqueued)
        {
            CommitAndWait(*target);
        }
        BackendTest::TearDown();
    }

    // A GPU frame over texture objects of this device.
    CachedSourceVideoFrame GpuTextureFrame(const std::shared_ptr<Gpu::Texture>& texture,
                                           OrvexRuntimePixelFormat pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8)
    {
        // The format is described from the texture's own size, so the frame is consistent until a
        // test changes a field. The texture is named twice, by its handle in the resource and by
        // the object in textures[0], and the registry id marks it as belonging to the test's
        // device.
        CachedSourceVideoFrame frame;
        frame.kind = kCachedFrameGpu;
        const auto view = GpuFrame(pixelFormat, texture->Width(), texture->Height(),
                                   ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS, texture->Handle(),
                                   device->AdapterInfo()->registryId);
        frame.format = view.format;
        frame.textureResource = view.resource;
        frame.textures[0] = texture;
        frame.synchronization = view.synchronization;
        frame.frameStamp = 11;
        return frame;
    }

    Thrown Update(SourceTextureResource& resource, const CachedSourceVideoFrame& frame)
    {
        // Turns an exception into a value that tests can compare; an empty Thrown means the call
        // went through.
        return ThrownBy([&] { backend->UpdateSourceTexture(*device, *target, resource, frame); });
    }

    std::unique_ptr<RenderTarget> target;
};

TEST_F(SourceTextureTest, CpuFramesThatBreakTheirContractAreRefusedAndChangeNothing)
{
    using Mutate = std::function<void(CachedSourceVideoFrame&)>;
    // Copies the payload before handing out one of its planes, so a change cannot reach another
    // holder of the original. The reference stays valid because the frame now owns the copy.
    const auto plane = [](CachedSourceVideoFrame& frame, std::uint32_t index) -> CachedVideoPlane& {
        auto payload = std::make_shared<CachedSourceCpuPayload>(*frame.cpuPayload);
        frame.cpuPayload = payload;
        return payload->planes[index];
    };
    struct Case
    {
        const char* name;
        Mutate mutate;
        Thrown expected;
    };
    const Thrown contract{"A CPU source plane contract is invalid.", 22};
    const Thrown truncated{"A CPU source plane is truncated.", 22};
    const Thrown boundary{"A CPU visual frame is not an approved external boundary.", 22};
    const Thrown format{"A Metal source frame format is unsupported.", 22};
    // The base frame is NV12 at 16 by 4, so both planes need 16 bytes per row and a stride of 15
    // is refused. Luma needs three full strides plus one row of pixels, 16 * 3 + 16 = 64 bytes: 63
    // is truncated and 64 passes. Missing classification, a missing payload and a missing plane
    // share one refusal, whereas a format without code, width or height has its own.
    const std::vector<Case> cases{
        {"luma stride one byte short", [&](auto& f) { plane(f, 0).stride = 15; }, contract},
        {"chroma stride one byte short", [&](auto& f) { plane(f, 1).stride = 15; }, contract},
        {"a plane without bytes", [&](auto& f) { plane(f, 1).bytes.clear(); }, contract},
        {"one byte short of the last row", [&](auto& f) { plane(f, 0).bytes.resize(16 * 3 + 16 - 1); }, truncated},
        {"exactly the last row", [&](auto& f) { plane(f, 0).bytes.resize(16 * 3 + 16); }, Thrown{}},
        {"unclassified", [](auto& f) { f.classified = false; }, boundary},
        {"one plane of two", [&](auto& f) {
             auto payload = std::make_shared<CachedSourceCpuPayload>(*f.cpuPayload);
             payload->planes.pop_back();
             f.cpuPayload = payload;
         }, boundary},
        {"no payload", [](auto& f) { f.cpuPayload.reset(); }, boundary},
        {"no pixel format", [](auto& f) { f.format.pixelFormat = 0; }, format},
        {"no width", [](auto& f) { f.format.width = 0; }, format},
        {"no height", [](auto& f) { f.format.height = 0; }, format},
        {"kind 0", [](auto& f) { f.kind = kCachedFrameNone; }, Thrown{"A Metal source frame kind is unsupported.", 22}},
    };
    for (const Case& c : cases)
    {
        // Every case starts from a fresh, valid frame, so the refusal can come only from its one
        // change.
        CachedSourceVideoFrame frame = CpuFrame(4, 16, 4, {16, 16});
        c.mutate(frame);
        SourceTextureResource resource;
        // The 99 is a marker: a refused frame must not touch the revision.
        resource.contentRevision = 99;
        if (c.expected == Thrown{})
        {
            // Validation passes; the conversion may still need its shader.
            const Thrown thrown = Update(resource, frame);
            // Searching backwards from position 0 matches only at the start of the message, so
            // this tests for the prefix that both plane errors share.
            EXPECT_NE(thrown.message.rfind("A CPU source plane", 0), 0u) << c.name << ": " << thrown;
            continue;
        }
        // Taken before the call because the counter runs on across all cases of the loop.
        const std::uint64_t uploads = backend->UploadCount();
        EXPECT_EQ(Update(resource, frame), c.expected) << c.name;
        EXPECT_EQ(backend->UploadCount(), uploads) << c.name << ": a refused frame is no upload";
        EXPECT_EQ(resource.contentRevision, 99u) << c.name;
        EXPECT_TRUE(resource.empty) << c.name;
    }
}

TEST_F(SourceTextureTest, AFrameWithoutPixelsEmptiesTheResourceButKeepsItsRevision)
{
    // Starts with a real picture, so that the checks below show it being removed and not merely
    // absent from the beginning.
    SourceTextureResource resource = TextureResource(SolidTexture(2, 2, {1, 2, 3, 4}));
    CachedSourceVideoFrame frame;
    frame.kind = kCachedFrameMarker;
    frame.frameStamp = 31;
    frame.publicationId = 5;
    frame.origin = Orvex::Native::Core::MediaFrameOrigin{L"clip", 1, 2, 3, true, 4, 5};
    // The marker frame is accepted without an error. Its stamp, publication id and origin move to
    // the resource although there is no picture, so a reader can still tell which frame it stands
    // for.
    EXPECT_EQ(Update(resource, frame), Thrown{});
    EXPECT_TRUE(resource.empty);
    EXPECT_EQ(resource.Texture(), nullptr);
    EXPECT_EQ(resource.contentRevision, 31u);
    EXPECT_EQ(resource.publicationId, 5u);
    EXPECT_EQ(resource.origin.MediaKey, L"clip");
}

TEST_F(SourceTextureTest, FullRangeRgbGpuFramesAreDrawnFromTheirOwnTexture)
{
    for (const auto& [pixelFormat, flags] : {std::pair{ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 0u},
                                            std::pair{ORVEX_RUNTIME_PIXEL_FORMAT_RGBA8, 0u},
                                            std::pair{ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 0x08u}})
    {
        // The texture's format has to match the frame's, otherwise the update refuses the plane.
        // The third case adds a flip, which does not force a conversion: it stays in the flags.
        auto texture = Gpu::Texture::Create(device->Device(),
                                            pixelFormat == ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8
                                                ? Gpu::kPixelFormatBGRA8Unorm
                                                : Gpu::kPixelFormatRGBA8Unorm,
                                            4, 2, Gpu::kTextureUsageShaderRead, Gpu::StorageMode::Private);
        CachedSourceVideoFrame frame = GpuTextureFrame(texture, pixelFormat);
        frame.layoutFlags = flags | ORVEX_RUNTIME_VIDEO_PRESENTATION_PREMULTIPLIED;
        // A declared identity of 77 has to win over the texture handle; the end of the test covers
        // a frame that declares none.
        frame.textureResource.resourceIdentity = 77;
        SourceTextureResource resource;
        // Leaves a conversion target on the resource as an earlier frame would, so that the update
        // has something to drop.
        backend->EnsureOutputTarget(*device, *target, resource, 4, 2, Gpu::kPixelFormatBGRA8Unorm);
        ASSERT_EQ(Update(resource, frame), Thrown{});
        EXPECT_FALSE(resource.outputTarget) << "the previous conversion target is dropped";
        EXPECT_EQ(resource.Texture(), texture);
        EXPECT_EQ(resource.planes[0], texture);
        EXPECT_EQ(resource.flags, flags | ORVEX_RUNTIME_VIDEO_PRESENTATION_PREMULTIPLIED) << "flags stay as given";
        EXPECT_TRUE(resource.blendHint);
        EXPECT_EQ(resource.textureIdentity, 77u);
        EXPECT_EQ(resource.contentRevision, 11u);
        EXPECT_FALSE(resource.empty);
        // Nothing was to be released, so no signal may be left waiting for the end of the frame.
        EXPECT_TRUE(backend->PendingSignals().empty());
    }
    // Without a declared identity the handle stands for it.
    auto texture = SolidTexture(2, 2, {1, 2, 3, 255});
    SourceTextureResource resource;
    ASSERT_EQ(Update(resource, GpuTextureFrame(texture)), Thrown{});
    EXPECT_EQ(resource.textureIdentity, texture->Handle());
}

TEST_F(SourceTextureTest, SurfaceFramesAreCopiedIntoPlaneTexturesOnTheFramesCommandBuffer)
{
    // Rows are 64 bytes apart, exactly 16 pixels of 4 bytes, and the pixel loop below uses the
    // same 64.
    auto surface = Gpu::Surface::Create(Gpu::SurfaceProperties{16, 4, 4, 64, 4096, 0x42475241});
    ASSERT_TRUE(surface);
    for (std::uint32_t y = 0; y < 4; ++y)
    {
        for (std::uint32_t x = 0; x < 16; ++x)
        {
            // Each pixel carries its position, x * 10 in the first byte and y * 50 in the second,
            // so a swapped axis or a wrong row pitch shows up in the values read back.
            std::uint8_t* texel = surface->PlaneData(0) + y * 64 + x * 4;
            texel[0] = static_cast<std::uint8_t>(x * 10);
            texel[1] = static_cast<std::uint8_t>(y * 50);
            texel[2] = 7;
            texel[3] = 255;
        }
    }
    CachedSourceVideoFrame frame;
    // No texture object is set on this frame; the surface is found by its id alone.
    frame.kind = kCachedFrameGpu;
    const auto view = GpuFrame(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 16, 4, ORVEX_GPU_HANDLE_KIND_SURFACE_ID,
                               surface->Id(), device->AdapterInfo()->registryId);
    frame.format = view.format;
    frame.textureResource = view.resource;
    frame.synchronization = view.synchronization;
    SourceTextureResource resource;
    ASSERT_EQ(Update(resource, frame), Thrown{});
    ASSERT_TRUE(resource.planes[0]);
    EXPECT_EQ(resource.textureIdentity, surface->Id());
    // The copy has only been recorded so far, and the plane texture holds the picture once the
    // command buffer has run.
    CommitAndWait(*target);
    const auto pixels = resource.planes[0]->ReadBack();
    // Pixel (3, 2) must read 3 * 10 = 30 and 2 * 50 = 100; the check at (15, 3) covers the last
    // column and row.
    EXPECT_EQ(Pixel(pixels, 16, 3, 2), (std::array<std::uint8_t, 4>{30, 100, 7, 255}));
    EXPECT_EQ(Pixel(pixels, 16, 15, 3), (std::array<std::uint8_t, 4>{150, 150, 7, 255}));
}

TEST_F(SourceTextureTest, GpuFramesThatBreakTheirContractAreRefused)
{
    // One texture, one event and one surface serve all the cases, since each case changes only its
    // own frame description.
    auto texture = SolidTexture(4, 2, {1, 2, 3, 255});
    auto event = Gpu::SharedEvent::Create(device->Device());
    auto surface = Gpu::Surface::Create(Gpu::SurfaceProperties{4, 2, 4, 64, 4096, 0x42475241});
    using Mutate = std::function<void(CachedSourceVideoFrame&)>;
    struct Case
    {
        const char* name;
        Mutate mutate;
        Thrown expected;
    };
    const Thrown planeContract{"A Metal source texture plane contract is invalid.", 22};
    const std::vector<Case> cases{
        {"another adapter", [](auto& f) { f.textureResource.deviceIdentity.registryId += 1; },
         {"A Metal source frame belongs to a different graphics device.", 18}},
        {"another interface", [](auto& f) { f.textureResource.backend = ORVEX_GPU_BACKEND_DIRECT3D11; },
         {"A Metal source frame belongs to a different graphics device.", 18}},
        {"a surface that is gone",
         [](auto& f) {
             f.textureResource.handleKind = ORVEX_GPU_HANDLE_KIND_SURFACE_ID;
             f.textureResource.handle = 0x7FFFFFF0;
         },
         {"A retained Metal source surface is unavailable.", 2}},
        {"a surface handle wider than a surface id",
         [&surface](auto& f) {
             // The low 32 bits are the id of a surface that exists. If the handle were cut to 32
             // bits, the lookup would find it and the frame would pass.
             f.textureResource.handleKind = ORVEX_GPU_HANDLE_KIND_SURFACE_ID;
             f.textureResource.handle = 0x100000000ull | surface->Id();
         },
         {"A retained Metal source surface is unavailable.", 2}},
        {"a descriptor handle", [](auto& f) { f.textureResource.handleKind = ORVEX_GPU_HANDLE_KIND_SURFACE_DESCRIPTOR; },
         {"A Metal source texture handle kind is unsupported.", 22}},
        {"a texture of another size", [](auto& f) { f.format.width = 8; }, planeContract},
        {"a texture of another format", [](auto& f) { f.format.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_RGBA8; },
         planeContract},
        {"no texture object",
         [](auto& f) {
             // Clears both ways to reach the texture, the object and the handle of the plane.
             f.textures[0].reset();
             f.textureResource.planes[0].handle = 0;
         },
         planeContract},
        {"a format with no planes",
         [](auto& f) { f.format.pixelFormat = 21; }, {"A Metal source texture plane format is unsupported.", 22}},
        {"an unknown wait event",
         [](auto& f) {
             f.synchronization.kind = ORVEX_GPU_SYNCHRONIZATION_SHARED_EVENT;
             f.synchronization.waitEvent = 0xDEAD;
         },
         {"A Metal source synchronization event is invalid.", 22}},
        {"an unknown release event",
         [&event](auto& f) {
             // The wait event is a real one, so its check passes and the refusal has to come from
             // the release event. The release value of 3 asks for a release in the first place.
             f.synchronization.kind = ORVEX_GPU_SYNCHRONIZATION_SHARED_EVENT;
             f.synchronization.waitEvent = event->Handle();
             f.synchronization.releaseEvent = 0xDEAD;
             f.synchronization.releaseValue = 3;
         },
         {"A Metal source release event is invalid.", 22}},
        {"synchronization kind 7", [](auto& f) { f.synchronization.kind = 7; },
         {"A Metal source synchronization contract is unsupported.", 22}},
    };
    for (const Case& c : cases)
    {
        CachedSourceVideoFrame frame = GpuTextureFrame(texture);
        c.mutate(frame);
        // The resource already shows a 1 by 1 picture, which has to be the same object after the
        // refusal.
        SourceTextureResource resource = TextureResource(SolidTexture(1, 1, {9, 9, 9, 9}));
        const auto before = resource.planes[0];
        EXPECT_EQ(Update(resource, frame), c.expected) << c.name;
        EXPECT_EQ(resource.planes[0], before) << c.name;
        // A refused frame must not leave a release signal behind, or a later frame would signal on
        // its behalf.
        EXPECT_TRUE(backend->PendingSignals().empty()) << c.name;
    }
    // Kinds 5 and 6 need nothing from the renderer.
    for (const std::uint32_t kind : {ORVEX_GPU_SYNCHRONIZATION_PRODUCER_DONE, ORVEX_GPU_SYNCHRONIZATION_SURFACE_USE})
    {
        CachedSourceVideoFrame frame = GpuTextureFrame(texture);
        frame.synchronization.kind = kind;
        SourceTextureResource resource;
        EXPECT_EQ(Update(resource, frame), Thrown{}) << kind;
    }
}

namespace
{

// The conversion of one limited-range BT.709 sample triple, as the constants describe it.
std::array<std::uint8_t, 4> ExpectedBgra(const SourceVideoConvertConstants& c, std::uint8_t y, std::uint8_t cb,
                                         std::uint8_t cr)
{
    // Repeats the shader's arithmetic in doubles for one sample triple. It uses the constants
    // under test in another file's suite, so this checks that the shader applies them, not that
    // they are right. With limited range, luma 16 maps to 0 and 235 to 1.
    const double luma = (y / 255.0 - c.LumaOffset) * c.LumaScale;
    const double blue = (cb / 255.0 - c.ChromaOffset) * c.ChromaScale;
    const double red = (cr / 255.0 - c.ChromaOffset) * c.ChromaScale;
    const auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    // The bytes come out in the order blue, green, red, alpha. Both green factors are negative, so
    // adding them takes chroma away from green; the clamp catches sums outside 0 to 1.
    return {byte(luma + c.CbToB * blue), byte(luma + c.CbToG * blue + c.CrToG * red), byte(luma + c.CrToR * red), 255};
}

} // namespace

TEST_F(SourceTextureTest, AnNv12CpuFrameUploadsBothPlanesAndConvertsToBgra)
{
    constexpr std::uint32_t kWidth = 320;
    constexpr std::uint32_t kHeight = 180;
    auto frameTarget = FrameTarget(kWidth, kHeight);
    CachedSourceVideoFrame frame = CpuFrame(4, kWidth, kHeight, {kWidth, kWidth});
    // Switches the format to limited range; the plane sizes do not depend on the range, so the
    // buffers made above still fit.
    frame.format = Format(4, kWidth, kHeight, ORVEX_RUNTIME_COLOR_RANGE_LIMITED);
    // Luma varies per pixel; chroma is constant over blocks of 8 × 8 chroma texels, so
    // the block centres are free of interpolation.
    auto payload = std::make_shared<CachedSourceCpuPayload>(*frame.cpuPayload);
    // All samples stay within the limited range: luma runs from 16 to 235, and the chroma values
    // lie between 40 and 222 for one plane half and 60 and 200 for the other. Neighbouring chroma
    // blocks differ in both directions, so a shifted or swapped plane cannot pass.
    const auto lumaAt = [](std::uint32_t x, std::uint32_t y) { return static_cast<std::uint8_t>(16 + (x * 3 + y * 5) % 220); };
    const auto cbAt = [](std::uint32_t cx, std::uint32_t cy) { return static_cast<std::uint8_t>(40 + (cx / 8) * 9 + cy / 8); };
    const auto crAt = [](std::uint32_t cx, std::uint32_t cy) { return static_cast<std::uint8_t>(200 - (cy / 8) * 11 - cx / 8); };
    for (std::uint32_t y = 0; y < kHeight; ++y)
    {
        for (std::uint32_t x = 0; x < kWidth; ++x)
        {
            payload->planes[0].bytes[y * kWidth + x] = lumaAt(x, y);
        }
    }
    for (std::uint32_t cy = 0; cy < kHeight / 2; ++cy)
    {
        for (std::uint32_t cx = 0; cx < kWidth / 2; ++cx)
        {
            // Chroma pairs are interleaved, two bytes per texel. Half as many texels at twice the
            // size make a chroma row as long as a luma row, which is why kWidth is the stride here
            // too.
            payload->planes[1].bytes[cy * kWidth + cx * 2] = cbAt(cx, cy);
            payload->planes[1].bytes[cy * kWidth + cx * 2 + 1] = crAt(cx, cy);
        }
    }
    frame.cpuPayload = payload;
    SourceTextureResource resource;
    ASSERT_EQ(ThrownBy([&] { backend->UpdateSourceTexture(*device, *frameTarget, resource, frame); }), Thrown{});

    ASSERT_TRUE(resource.planes[0] && resource.planes[1]);
    EXPECT_EQ(resource.planes[0]->Format(), static_cast<std::uint32_t>(Gpu::kPixelFormatR8Unorm));
    EXPECT_EQ(resource.planes[0]->Width(), kWidth);
    EXPECT_EQ(resource.planes[0]->Height(), kHeight);
    EXPECT_EQ(resource.planes[1]->Format(), static_cast<std::uint32_t>(Gpu::kPixelFormatRG8Unorm));
    EXPECT_EQ(resource.planes[1]->Width(), kWidth / 2);
    EXPECT_EQ(resource.planes[1]->Height(), kHeight / 2);
    // The counter goes up once per frame, not once per plane.
    EXPECT_EQ(backend->UploadCount(), 1u);
    // Rows of 320 bytes are staged at pitches of 512.
    EXPECT_EQ(backend->UploadedBytes(), 512u * kHeight + 512u * (kHeight / 2));
    ASSERT_TRUE(resource.outputTarget);
    EXPECT_EQ(resource.outputTarget->Format(), static_cast<std::uint32_t>(Gpu::kPixelFormatBGRA8Unorm));
    // The conversion is recorded on the frame's own command buffer, behind the plane uploads it
    // reads.
    EXPECT_EQ(resource.outputTarget->CommandBuffer(), frameTarget->CommandBuffer());
    // The resource describes the picture after conversion, one full-range BGRA plane, while
    // resource.planeCount still gives the two planes that were uploaded.
    EXPECT_EQ(resource.format.pixelFormat, ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8);
    EXPECT_EQ(resource.format.colorRange, ORVEX_RUNTIME_COLOR_RANGE_FULL);
    EXPECT_EQ(resource.format.colorSpace, ORVEX_RUNTIME_COLOR_SPACE_SRGB);
    EXPECT_EQ(resource.format.planeCount, 1u);
    EXPECT_EQ(resource.planeCount, 2u);
    CommitAndWait(*frameTarget);
    ASSERT_EQ(resource.Texture(), resource.outputTarget->Texture());

    const SourceVideoConvertConstants constants = BuildSourceVideoConvertConstants(frame.format);
    const auto pixels = resource.Texture()->ReadBack();
    // Looks at one pixel in each 16 by 16 block. Of the 180 rows, 11 whole blocks cover 176, and
    // the last four rows are not sampled.
    for (std::uint32_t by = 0; by < kHeight / 16; ++by)
    {
        for (std::uint32_t bx = 0; bx < kWidth / 16; ++bx)
        {
            // An offset of 8 pixels is 4 chroma texels, the middle of an 8 texel block, so all
            // neighbours the sampler may blend have the same chroma.
            const std::uint32_t x = bx * 16 + 8;
            const std::uint32_t y = by * 16 + 8;
            const auto expected = ExpectedBgra(constants, lumaAt(x, y), cbAt(x / 2, y / 2), crAt(x / 2, y / 2));
            EXPECT_TRUE(NearPixel(Pixel(pixels, kWidth, x, y), expected)) << x << ", " << y;
        }
    }
}

TEST_F(SourceTextureTest, ABgraCpuFrameIsStagedAtPaddedPitchesAndKeepsItsPixels)
{
    auto frameTarget = FrameTarget(100, 4);
    // The stride of 420 leaves 20 bytes of padding after the 400 bytes of pixels in each row. The
    // padding must be skipped when the rows are staged, or each row would be shifted against the
    // one before.
    CachedSourceVideoFrame frame = CpuFrame(1, 100, 4, {420});
    auto payload = std::make_shared<CachedSourceCpuPayload>(*frame.cpuPayload);
    for (std::uint32_t y = 0; y < 4; ++y)
    {
        for (std::uint32_t x = 0; x < 100; ++x)
        {
            std::uint8_t* texel = payload->planes[0].bytes.data() + y * 420 + x * 4;
            texel[0] = static_cast<std::uint8_t>(x);
            texel[1] = static_cast<std::uint8_t>(y * 60);
            texel[2] = 200;
            texel[3] = 255;
        }
    }
    frame.cpuPayload = payload;
    SourceTextureResource resource;
    ASSERT_EQ(ThrownBy([&] { backend->UpdateSourceTexture(*device, *frameTarget, resource, frame); }), Thrown{});
    EXPECT_EQ(backend->UploadedBytes(), 512u * 4) << "400 row bytes pad to 512";
    CommitAndWait(*frameTarget);
    ASSERT_TRUE(resource.Texture());
    const auto pixels = resource.Texture()->ReadBack();
    // The last pixel is the one most sensitive to a wrong pitch: x 99 stays 99, and row 3 gives 3
    // * 60 = 180.
    EXPECT_EQ(Pixel(pixels, 100, 99, 3), (std::array<std::uint8_t, 4>{99, 180, 200, 255}));
    EXPECT_EQ(Pixel(pixels, 100, 0, 0), (std::array<std::uint8_t, 4>{0, 0, 200, 255}));
}

TEST_F(SourceTextureTest, QuarterTurnsAndFlipsFollowTheRotationTable)
{
    constexpr std::uint32_t kWidth = 8;
    constexpr std::uint32_t kHeight = 4;
    // Every source pixel carries its coordinates.
    CachedSourceVideoFrame base = CpuFrame(1, kWidth, kHeight, {kWidth * 4});
    auto payload = std::make_shared<CachedSourceCpuPayload>(*base.cpuPayload);
    for (std::uint32_t y = 0; y < kHeight; ++y)
    {
        for (std::uint32_t x = 0; x < kWidth; ++x)
        {
            std::uint8_t* texel = payload->planes[0].bytes.data() + (y * kWidth + x) * 4;
            // Column times 30 and row times 60 stay below 256 for 8 by 4 pixels, so each pixel is
            // unique and can be traced through the turn.
            texel[0] = static_cast<std::uint8_t>(x * 30);
            texel[1] = static_cast<std::uint8_t>(y * 60);
            texel[2] = 9;
            texel[3] = 255;
        }
    }
    base.cpuPayload = payload;
    using Source = std::function<std::pair<std::uint32_t, std::uint32_t>(std::uint32_t, std::uint32_t)>;
    struct Case
    {
        const char* name;
        std::uint32_t flags;
        std::uint32_t width;
        std::uint32_t height;
        // Flags expected on the resource afterwards. A turn is carried out in the picture and its
        // bits are cleared, together with a flip that goes with it; a flip without a turn stays
        // for whoever draws the resource.
        std::uint32_t flagsLeft;
        Source source; // output pixel → input pixel
    };
    // These are the last column and row, 7 and 3, and not the sizes.
    constexpr std::uint32_t w = kWidth - 1;
    constexpr std::uint32_t h = kHeight - 1;
    // At 90, output pixel (0, 0) comes from input (0, 3), so the lower left corner moves to the
    // upper left and the size becomes 4 by 8. The flip reverses the rows and comes before the
    // turn: with it, the same output pixel comes from input (0, 0).
    const std::vector<Case> cases{
        {"upright", 0, kWidth, kHeight, 0, [](auto x, auto y) { return std::pair{x, y}; }},
        {"flip alone stays on the resource", 0x08, kWidth, kHeight, 0x08, [](auto x, auto y) { return std::pair{x, y}; }},
        {"90", 0x40, kHeight, kWidth, 0, [](auto x, auto y) { return std::pair{y, h - x}; }},
        {"180", 0x80, kWidth, kHeight, 0, [](auto x, auto y) { return std::pair{w - x, h - y}; }},
        {"270", 0xC0, kHeight, kWidth, 0, [](auto x, auto y) { return std::pair{w - y, x}; }},
        {"flip then 90", 0x48, kHeight, kWidth, 0, [](auto x, auto y) { return std::pair{y, x}; }},
        {"flip then 180", 0x88, kWidth, kHeight, 0, [](auto x, auto y) { return std::pair{w - x, y}; }},
        {"flip then 270", 0xC8, kHeight, kWidth, 0, [](auto x, auto y) { return std::pair{w - y, h - x}; }},
        {"two thirds", 0x200 | 0x08, 4, kHeight, 0x08, [](auto x, auto y) { return std::pair{x, y}; }},
        {"two thirds turned", 0x200 | 0x40, kHeight, 4, 0, [](auto x, auto y) { return std::pair{y, h - x}; }},
    };
    for (const Case& c : cases)
    {
        auto frameTarget = FrameTarget(4, 4);
        CachedSourceVideoFrame frame = base;
        // The classification flag is added to every frame but is missing from the expected flags,
        // so it must not be carried over to the resource.
        frame.layoutFlags = c.flags | ORVEX_RUNTIME_VIDEO_PRESENTATION_CLASSIFIED_CPU;
        if ((c.flags & 0x200) != 0)
        {
            // A 6-wide frame of which two thirds, 4 pixels, are shown.
            frame.format = Format(1, 6, kHeight);
            auto narrow = std::make_shared<CachedSourceCpuPayload>(*payload);
            // The rows of the 8 pixel wide picture are reused, 32 bytes apart, although a row of 6
            // pixels needs only 24. The shown part is 6 * 2 / 3 = 4 columns, which is the width
            // the two cases expect.
            narrow->planes[0].stride = kWidth * 4;
            frame.cpuPayload = narrow;
        }
        SourceTextureResource resource;
        ASSERT_EQ(ThrownBy([&] { backend->UpdateSourceTexture(*device, *frameTarget, resource, frame); }), Thrown{})
            << c.name;
        EXPECT_EQ(resource.width, c.width) << c.name;
        EXPECT_EQ(resource.height, c.height) << c.name;
        EXPECT_EQ(resource.format.width, c.width) << c.name;
        EXPECT_EQ(resource.flags, c.flagsLeft) << c.name;
        CommitAndWait(*frameTarget);
        ASSERT_TRUE(resource.Texture()) << c.name;
        const auto pixels = resource.Texture()->ReadBack();
        for (std::uint32_t y = 0; y < c.height; ++y)
        {
            for (std::uint32_t x = 0; x < c.width; ++x)
            {
                const auto [sx, sy] = c.source(x, y);
                const std::array<std::uint8_t, 4> expected{static_cast<std::uint8_t>(sx * 30),
                                                           static_cast<std::uint8_t>(sy * 60), 9, 255};
                // A tolerance of 0 asks for exact values: a turn may only move pixels, and
                // sampling between two of them would show here.
                EXPECT_TRUE(NearPixel(Pixel(pixels, c.width, x, y), expected, 0))
                    << c.name << " at " << x << ", " << y;
            }
        }
    }
}

TEST_F(SourceTextureTest, HalfFloatFramesConvertIntoAHalfFloatTargetAndKeepTheirColour)
{
    auto frameTarget = FrameTarget(4, 2);
    // Four pixels of 8 bytes each make the 32 byte stride.
    CachedSourceVideoFrame frame = CpuFrame(12, 4, 2, {32});
    // Unlike the NV12 frame, whose result is described as sRGB, this one must come out with the
    // colour space and transfer function it arrived with.
    frame.format.colorSpace = ORVEX_RUNTIME_COLOR_SPACE_REC2020;
    frame.format.transferFunction = ORVEX_RUNTIME_TRANSFER_FUNCTION_PQ;
    frame.layoutFlags = ORVEX_RUNTIME_VIDEO_PRESENTATION_PREMULTIPLIED;
    SourceTextureResource resource;
    ASSERT_EQ(ThrownBy([&] { backend->UpdateSourceTexture(*device, *frameTarget, resource, frame); }), Thrown{});
    ASSERT_TRUE(resource.outputTarget);
    EXPECT_EQ(resource.outputTarget->Format(), static_cast<std::uint32_t>(Gpu::kPixelFormatRGBA16Float));
    EXPECT_EQ(resource.format.pixelFormat, 12u);
    EXPECT_EQ(resource.format.colorSpace, ORVEX_RUNTIME_COLOR_SPACE_REC2020);
    EXPECT_EQ(resource.format.transferFunction, ORVEX_RUNTIME_TRANSFER_FUNCTION_PQ);
    EXPECT_TRUE(resource.blendHint) << "only a conversion to 8-bit BGRA drops the hint";
    CommitAndWait(*frameTarget);
}

TEST_F(SourceTextureTest, AGpuFrameWithAReleaseValueIsConvertedAndReleasedAfterTheFrame)
{
    auto texture = SolidTexture(4, 2, {10, 20, 30, 255});
    auto event = Gpu::SharedEvent::Create(device->Device());
    auto frameTarget = FrameTarget(4, 2);
    CachedSourceVideoFrame frame = GpuTextureFrame(texture);
    frame.synchronization.kind = ORVEX_GPU_SYNCHRONIZATION_SHARED_EVENT;
    frame.synchronization.waitEvent = event->Handle();
    frame.synchronization.waitValue = 1;
    frame.synchronization.releaseValue = 2;
    // Signals the value the frame waits for before anything is committed; otherwise the command
    // buffer would wait on the GPU for a producer that this test does not have.
    event->Signal(1);
    SourceTextureResource resource;
    // The counter belongs to the encoder and is not reset, so the test compares the difference.
    const std::uint64_t copiedBefore = backend->Encoder(*device).CopiedFrames();
    ASSERT_EQ(ThrownBy([&] { backend->UpdateSourceTexture(*device, *frameTarget, resource, frame); }), Thrown{});
    ASSERT_TRUE(resource.outputTarget);
    EXPECT_EQ(backend->Encoder(*device).CopiedFrames() - copiedBefore, 1u) << "the producer's picture is copied";
    ASSERT_EQ(backend->PendingSignals().size(), 1u);
    EXPECT_EQ(backend->PendingSignals()[0].event, event) << "the wait event releases when no release event is given";
    // Kept to show that a second frame of the same shape draws into the same target.
    const auto firstTarget = resource.outputTarget;

    // The same shape reuses its conversion target; the event's signals become one.
    frame.frameStamp = 12;
    // The first update already queued a signal with the value 2 for this event. After the second
    // one a single signal with the higher value has to remain, and the event ends at 3.
    frame.synchronization.releaseValue = 3;
    ASSERT_EQ(ThrownBy([&] { backend->UpdateSourceTexture(*device, *frameTarget, resource, frame); }), Thrown{});
    EXPECT_EQ(resource.outputTarget, firstTarget);
    EXPECT_EQ(resource.contentRevision, 12u);
    // The signals go in behind the drawing commands and before the commit, so the producer learns
    // of the release only once the picture has been read.
    backend->EncodePendingSignals(*frameTarget->CommandBuffer());
    CommitAndWait(*frameTarget);
    EXPECT_EQ(event->SignaledValue(), 3u);
    ASSERT_TRUE(resource.Texture());
    EXPECT_EQ(Pixel(resource.Texture()->ReadBack(), 4, 3, 1), (std::array<std::uint8_t, 4>{10, 20, 30, 255}));

    // Limited range needs a conversion too, signal or not.
    frame.synchronization = {sizeof(OrvexGpuSynchronizationPoint), 0, 0, 0, 0, 0, 0};
    // The synchronization has just been cleared, so the range is the only reason left for a
    // conversion.
    frame.format.colorRange = ORVEX_RUNTIME_COLOR_RANGE_LIMITED;
    SourceTextureResource limited;
    // A command buffer can be committed once, and the one of the first target has already run, so
    // another target is needed.
    auto second = FrameTarget(4, 2);
    ASSERT_EQ(ThrownBy([&] { backend->UpdateSourceTexture(*device, *second, limited, frame); }), Thrown{});
    EXPECT_TRUE(limited.outputTarget);
    CommitAndWait(*second);
}

TEST_F(SourceTextureTest, AFailedConversionLeavesThePreviousPicture)
{
    auto frameTarget = FrameTarget(4, 4);
    // The resource begins with a picture and revision 5; both have to survive the failed update.
    SourceTextureResource resource = TextureResource(SolidTexture(2, 2, {1, 2, 3, 4}));
    resource.contentRevision = 5;
    const auto previous = resource.planes[0];
    // RGBA is converted by a draw (a full-range BGRA upload is its own picture).
    CachedSourceVideoFrame frame = CpuFrame(3, 8, 8, {32});
    // Asks for the encoder before the limit is set, so that anything it allocates on first use
    // does not count against the limit.
    backend->Encoder(*device);
    const std::uint64_t limit = device->Device()->WorkingSetBytes();
    // Room for the staging buffer and the plane, none for the output target.
    device->Device()->SetWorkingSetLimitForTesting(device->Device()->AllocatedBytes() + 8 * 8 * 4 * 2 + 8 * 512 + 65536);
    const Thrown thrown = ThrownBy([&] { backend->UpdateSourceTexture(*device, *frameTarget, resource, frame); });
    // Puts the old limit back before any check, so that neither the checks nor the teardown run
    // under the reduced one.
    device->Device()->SetWorkingSetLimitForTesting(limit);
    // The plane was uploaded and the output target then failed, so the update must not have
    // replaced the resource's planes halfway through.
    EXPECT_EQ(thrown.nativeError, 12) << thrown;
    EXPECT_EQ(resource.planes[0], previous);
    EXPECT_EQ(resource.contentRevision, 5u);
    EXPECT_FALSE(resource.outputTarget);
}

TEST_F(SourceTextureTest, AStreamOfCpuFramesOfOneShapeAllocatesNothingAfterItsFirstFrames)
{
    SourceTextureResource resource;
    std::shared_ptr<Gpu::Texture> firstLuma;
    std::uint64_t allocatedAfterWarmUp = 0;
    for (std::uint8_t i = 0; i < 4; ++i)
    {
        // Each round needs its own target, because a command buffer cannot be used again after its
        // commit.
        auto frameTarget = FrameTarget(32, 16);
        // Limited-range black and white alternate, so a stale plane would show.
        CachedSourceVideoFrame frame = CpuFrame(4, 32, 16, {32, 32}, 0x80);
        auto payload = std::make_shared<CachedSourceCpuPayload>(*frame.cpuPayload);
        // Chroma stays at the neutral 0x80 that CpuFrame filled in, so only luma decides the grey
        // level: 16 must become 0 and 235 must become 255.
        std::fill(payload->planes[0].bytes.begin(), payload->planes[0].bytes.end(), i % 2 == 0 ? 16 : 235);
        frame.cpuPayload = payload;
        frame.format = Format(4, 32, 16, ORVEX_RUNTIME_COLOR_RANGE_LIMITED);
        frame.frameStamp = i + 1u;
        ASSERT_EQ(ThrownBy([&] { backend->UpdateSourceTexture(*device, *frameTarget, resource, frame); }), Thrown{});
        CommitAndWait(*frameTarget);
        EXPECT_TRUE(resource.ownedPlanes);
        if (i == 0)
        {
            firstLuma = resource.planes[0];
        }
        EXPECT_EQ(resource.planes[0], firstLuma) << "the plane is written again";
        // The first two frames may still allocate, so the baseline is taken after the second; the
        // third and fourth must not move it.
        if (i == 1)
        {
            allocatedAfterWarmUp = device->Device()->AllocatedBytes();
        }
        if (i > 1)
        {
            EXPECT_EQ(device->Device()->AllocatedBytes(), allocatedAfterWarmUp) << int(i);
        }
        const std::uint8_t level = i % 2 == 0 ? 0 : 255;
        EXPECT_TRUE(NearPixel(Pixel(resource.Texture()->ReadBack(), 32, 5, 5), {level, level, level, 255})) << int(i);
    }
    // One buffer per plane is enough for four frames, because each frame has finished before the
    // next one asks for staging.
    EXPECT_EQ(backend->StagingBuffers().FreeBuffers(), 2u) << "both planes' staging came back";

    // Another shape gets its own planes; GPU frames never hand theirs over.
    auto frameTarget = FrameTarget(4, 4);
    ASSERT_EQ(ThrownBy([&] {
                  backend->UpdateSourceTexture(*device, *frameTarget, resource, CpuFrame(4, 16, 8, {16, 16}));
              }),
              Thrown{});
    // firstLuma still holds the old texture, so a new one cannot appear under the same address and
    // make this comparison misleading.
    EXPECT_NE(resource.planes[0], firstLuma);
    auto texture = SolidTexture(4, 2, {1, 2, 3, 255});
    // The plane now belongs to the frame's producer. Clearing ownedPlanes keeps a later CPU frame
    // from writing into it.
    ASSERT_EQ(Update(resource, GpuTextureFrame(texture)), Thrown{});
    EXPECT_FALSE(resource.ownedPlanes);
    CommitAndWait(*frameTarget);
}

TEST_F(SourceTextureTest, OnlyFullRangeRgbGpuFramesWithNothingToRotateOrReleaseAreUsedDirectly)
{
    auto event = Gpu::SharedEvent::Create(device->Device());
    struct Case
    {
        const char* name;
        OrvexRuntimePixelFormat format;
        OrvexRuntimeColorRange range;
        std::uint32_t flags;
        std::uint64_t releaseValue;
        bool direct;
    };
    // Each refused case differs from the first by a single property, so every condition for direct
    // use is tested by itself. A flip is no obstacle, since it remains in the flags.
    const std::vector<Case> cases{
        {"BGRA", ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, ORVEX_RUNTIME_COLOR_RANGE_FULL, 0, 0, true},
        {"RGBA with a flip", ORVEX_RUNTIME_PIXEL_FORMAT_RGBA8, ORVEX_RUNTIME_COLOR_RANGE_FULL, 0x08, 0, true},
        {"limited range", ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, ORVEX_RUNTIME_COLOR_RANGE_LIMITED, 0, 0, false},
        {"BGRA without alpha", 2, ORVEX_RUNTIME_COLOR_RANGE_FULL, 0, 0, false},
        {"a quarter turn", ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, ORVEX_RUNTIME_COLOR_RANGE_FULL, 0x40, 0, false},
        {"a half turn", ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, ORVEX_RUNTIME_COLOR_RANGE_FULL, 0x80, 0, false},
        {"two thirds", ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, ORVEX_RUNTIME_COLOR_RANGE_FULL, 0x200, 0, false},
        {"a release value", ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, ORVEX_RUNTIME_COLOR_RANGE_FULL, 0, 9, false},
    };
    for (const Case& c : cases)
    {
        // The texture is 6 pixels wide so that the two thirds case has a whole number of columns,
        // 4. Format 2 shares the BGRA texture format and differs only in how alpha is treated.
        auto texture = Gpu::Texture::Create(device->Device(),
                                            c.format == ORVEX_RUNTIME_PIXEL_FORMAT_RGBA8 ? Gpu::kPixelFormatRGBA8Unorm
                                                                                         : Gpu::kPixelFormatBGRA8Unorm,
                                            6, 2, Gpu::kTextureUsageShaderRead, Gpu::StorageMode::Private);
        CachedSourceVideoFrame frame = GpuTextureFrame(texture, c.format);
        frame.format.colorRange = c.range;
        frame.layoutFlags = c.flags;
        // No separate release event is given, so the wait event would carry the release value of
        // 9.
        if (c.releaseValue != 0)
        {
            frame.synchronization = {sizeof(OrvexGpuSynchronizationPoint), ORVEX_GPU_SYNCHRONIZATION_SHARED_EVENT,
                                     event->Handle(), 0, 0, c.releaseValue, 0};
        }
        SourceTextureResource resource;
        ASSERT_EQ(Update(resource, frame), Thrown{}) << c.name;
        // An output target exists exactly when a conversion was recorded. The plane is the
        // producer's texture in both outcomes, because the conversion reads from it.
        EXPECT_EQ(resource.outputTarget == nullptr, c.direct) << c.name;
        EXPECT_EQ(resource.planes[0], texture) << c.name;
    }
    // The release case has queued a signal that this test never encodes, so it is dropped here.
    backend->DropPendingSignals();
}

TEST_F(SourceTextureTest, DeepPlanarFramesUploadSixteenBitPlanesAndConvert)
{
    // P010: 16-bit luma and interleaved chroma words, limited range.
    constexpr std::uint32_t kWidth = 16;
    constexpr std::uint32_t kHeight = 8;
    // Both planes need 32 bytes per row: 16 luma words, or 8 chroma pairs of two words each.
    CachedSourceVideoFrame frame = CpuFrame(8, kWidth, kHeight, {kWidth * 2, kWidth * 2});
    frame.format = Format(8, kWidth, kHeight, ORVEX_RUNTIME_COLOR_RANGE_LIMITED);
    auto payload = std::make_shared<CachedSourceCpuPayload>(*frame.cpuPayload);
    // The low six bits of each value are zero, as P010 keeps its 10 bits at the top of the word:
    // 0xB000 is 704 * 64. One chroma value lies below the centre 0x8000 and the other above it, so
    // swapping the two would change the colour.
    const std::uint16_t luma = 0xB000;
    const std::uint16_t cb = 0x7000;
    const std::uint16_t cr = 0x9400;
    // The words are copied with memcpy because the payload is a byte buffer; the bound leaves room
    // for a whole word.
    for (std::size_t i = 0; i + 1 < payload->planes[0].bytes.size(); i += 2)
    {
        std::memcpy(payload->planes[0].bytes.data() + i, &luma, 2);
    }
    for (std::size_t i = 0; i + 3 < payload->planes[1].bytes.size(); i += 4)
    {
        std::memcpy(payload->planes[1].bytes.data() + i, &cb, 2);
        std::memcpy(payload->planes[1].bytes.data() + i + 2, &cr, 2);
    }
    frame.cpuPayload = payload;
    auto frameTarget = FrameTarget(kWidth, kHeight);
    SourceTextureResource resource;
    ASSERT_EQ(ThrownBy([&] { backend->UpdateSourceTexture(*device, *frameTarget, resource, frame); }), Thrown{});
    EXPECT_EQ(resource.planes[0]->Format(), static_cast<std::uint32_t>(Gpu::kPixelFormatR16Unorm));
    EXPECT_EQ(resource.planes[1]->Format(), static_cast<std::uint32_t>(Gpu::kPixelFormatRG16Unorm));
    EXPECT_EQ(resource.planes[1]->Width(), kWidth / 2);
    // 32 and 32 row bytes stage at 256 each.
    EXPECT_EQ(backend->UploadedBytes(), 256u * kHeight + 256u * (kHeight / 2));
    CommitAndWait(*frameTarget);

    // Same arithmetic as ExpectedBgra, but the samples are divided by 65535, since the planes are
    // read as 16-bit textures.
    const SourceVideoConvertConstants c = BuildSourceVideoConvertConstants(frame.format);
    const double y = (luma / 65535.0 - c.LumaOffset) * c.LumaScale;
    const double blue = (cb / 65535.0 - c.ChromaOffset) * c.ChromaScale;
    const double red = (cr / 65535.0 - c.ChromaOffset) * c.ChromaScale;
    const auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    const std::array<std::uint8_t, 4> expected{byte(y + c.CbToB * blue), byte(y + c.CbToG * blue + c.CrToG * red),
                                               byte(y + c.CrToR * red), 255};
    // Every pixel of the frame has the same value, so chroma blending plays no part and any
    // position would do.
    EXPECT_TRUE(NearPixel(Pixel(resource.Texture()->ReadBack(), kWidth, 7, 3), expected));
}
