#include "platform-linux/gpu/GpuSurface.h"
#include "tests/graphics/support/BackendFixture.h"
#include "tests/graphics/support/GpuFrames.h"

#include <functional>
#include <string>
#include <vector>

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;
namespace Gpu = Orvex::Platform::Gpu;
namespace Av = Orvex::Native::Runtime::Av;

namespace
{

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
    CachedSourceVideoFrame frame;
    frame.kind = kCachedFrameCpu;
    frame.classified = true;
    frame.format = Format(pixelFormat, width, height);
    frame.frameStamp = 7;
    auto payload = std::make_shared<CachedSourceCpuPayload>();
    for (std::uint32_t p = 0; p < strides.size(); ++p)
    {
        const SourcePlaneLayout layout = ResolvePlaneLayout(frame.format, p);
        CachedVideoPlane plane;
        plane.stride = strides[p];
        plane.planeIndex = p;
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
        {8, 8, 4, 1, {kPixelFormatRG16Unorm, 4, 2, 4}},
        {16, 8, 4, 0, {kPixelFormatR16Unorm, 8, 4, 2}},
        {10, 8, 4, 0, {Gpu::kPixelFormatRGB10A2Unorm, 8, 4, 4}},
        {11, 8, 4, 0, {Gpu::kPixelFormatRGBA16Unorm, 8, 4, 8}},
        {12, 8, 4, 0, {Gpu::kPixelFormatRGBA16Float, 8, 4, 8}},
        {13, 8, 4, 0, {Gpu::kPixelFormatRGBA32Float, 8, 4, 16}},
        {14, 7, 4, 0, {Gpu::kPixelFormatRGBA8Unorm, 4, 4, 4}},
        {17, 7, 4, 0, {Gpu::kPixelFormatR8Unorm, 21, 4, 1}},
        {19, 7, 4, 0, {kPixelFormatR16Unorm, 7, 4, 2}},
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
    nv12.planes[1].horizontalSubsampling = 0;
    EXPECT_EQ(ResolvePlaneLayout(nv12, 1).width, 8u);
    EXPECT_EQ(ResolvePlaneLayout(nv12, 1).height, 2u);
    nv12.planeCount = 1;
    EXPECT_EQ(ResolvePlaneLayout(nv12, 1).height, 4u);
}

TEST(SourcePlaneLayout, StagingRowsArePaddedTo256Bytes)
{
    // NV12 1920 × 1080: both planes have 1920 row bytes; BGRA 1000 wide has 4000.
    const auto nv12 = Format(4, 1920, 1080);
    for (std::uint32_t plane : {0u, 1u})
    {
        const SourcePlaneLayout layout = ResolvePlaneLayout(nv12, plane);
        EXPECT_EQ(layout.width * layout.bytesPerTexel, 1920u);
        EXPECT_EQ(StagingRowPitch(layout.width * layout.bytesPerTexel), 2048u);
    }
    const SourcePlaneLayout bgra = ResolvePlaneLayout(Format(1, 1000, 4), 0);
    EXPECT_EQ(bgra.width * bgra.bytesPerTexel, 4000u);
    EXPECT_EQ(StagingRowPitch(4000), 4096u);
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

class SourceTextureTest : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        target = FrameTarget(4, 4);
    }

    void TearDown() override
    {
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
        return ThrownBy([&] { backend->UpdateSourceTexture(*device, *target, resource, frame); });
    }

    std::unique_ptr<RenderTarget> target;
};

TEST_F(SourceTextureTest, CpuFramesThatBreakTheirContractAreRefusedAndChangeNothing)
{
    using Mutate = std::function<void(CachedSourceVideoFrame&)>;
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
        CachedSourceVideoFrame frame = CpuFrame(4, 16, 4, {16, 16});
        c.mutate(frame);
        SourceTextureResource resource;
        resource.contentRevision = 99;
        if (c.expected == Thrown{})
        {
            // Validation passes; the conversion may still need its shader.
            const Thrown thrown = Update(resource, frame);
            EXPECT_NE(thrown.message.rfind("A CPU source plane", 0), 0u) << c.name << ": " << thrown;
            continue;
        }
        const std::uint64_t uploads = backend->UploadCount();
        EXPECT_EQ(Update(resource, frame), c.expected) << c.name;
        EXPECT_EQ(backend->UploadCount(), uploads) << c.name << ": a refused frame is no upload";
        EXPECT_EQ(resource.contentRevision, 99u) << c.name;
        EXPECT_TRUE(resource.empty) << c.name;
    }
}

TEST_F(SourceTextureTest, AFrameWithoutPixelsEmptiesTheResourceButKeepsItsRevision)
{
    SourceTextureResource resource = TextureResource(SolidTexture(2, 2, {1, 2, 3, 4}));
    CachedSourceVideoFrame frame;
    frame.kind = kCachedFrameMarker;
    frame.frameStamp = 31;
    frame.publicationId = 5;
    frame.origin = Orvex::Native::Core::MediaFrameOrigin{L"clip", 1, 2, 3, true, 4, 5};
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
        auto texture = Gpu::Texture::Create(device->Device(),
                                            pixelFormat == ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8
                                                ? Gpu::kPixelFormatBGRA8Unorm
                                                : Gpu::kPixelFormatRGBA8Unorm,
                                            4, 2, Gpu::kTextureUsageShaderRead, Gpu::StorageMode::Private);
        CachedSourceVideoFrame frame = GpuTextureFrame(texture, pixelFormat);
        frame.layoutFlags = flags | ORVEX_RUNTIME_VIDEO_PRESENTATION_PREMULTIPLIED;
        frame.textureResource.resourceIdentity = 77;
        SourceTextureResource resource;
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
    auto surface = Gpu::Surface::Create(Gpu::SurfaceProperties{16, 4, 4, 64, 4096, 0x42475241});
    ASSERT_TRUE(surface);
    for (std::uint32_t y = 0; y < 4; ++y)
    {
        for (std::uint32_t x = 0; x < 16; ++x)
        {
            std::uint8_t* texel = surface->PlaneData(0) + y * 64 + x * 4;
            texel[0] = static_cast<std::uint8_t>(x * 10);
            texel[1] = static_cast<std::uint8_t>(y * 50);
            texel[2] = 7;
            texel[3] = 255;
        }
    }
    CachedSourceVideoFrame frame;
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
    CommitAndWait(*target);
    const auto pixels = resource.planes[0]->ReadBack();
    EXPECT_EQ(Pixel(pixels, 16, 3, 2), (std::array<std::uint8_t, 4>{30, 100, 7, 255}));
    EXPECT_EQ(Pixel(pixels, 16, 15, 3), (std::array<std::uint8_t, 4>{150, 150, 7, 255}));
}

TEST_F(SourceTextureTest, GpuFramesThatBreakTheirContractAreRefused)
{
    auto texture = SolidTexture(4, 2, {1, 2, 3, 255});
    auto event = Gpu::SharedEvent::Create(device->Device());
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
        {"a descriptor handle", [](auto& f) { f.textureResource.handleKind = ORVEX_GPU_HANDLE_KIND_SURFACE_DESCRIPTOR; },
         {"A Metal source texture handle kind is unsupported.", 22}},
        {"a texture of another size", [](auto& f) { f.format.width = 8; }, planeContract},
        {"a texture of another format", [](auto& f) { f.format.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_RGBA8; },
         planeContract},
        {"no texture object",
         [](auto& f) {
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
        SourceTextureResource resource = TextureResource(SolidTexture(1, 1, {9, 9, 9, 9}));
        const auto before = resource.planes[0];
        EXPECT_EQ(Update(resource, frame), c.expected) << c.name;
        EXPECT_EQ(resource.planes[0], before) << c.name;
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
