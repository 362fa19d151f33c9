#pragma once

#include "orvex/runtime/media_records.h"
#include "platform-linux/gpu/GpuLayer.h"
#include "runtime/av/MediaFrameOrigin.h"
#include "runtime/av/VideoFrameLayout.h"
#include "runtime/graphics/RenderTarget.h"

#include <cstdint>
#include <memory>

namespace Orvex::Native::Graphics
{

// Layout flags of a source frame that the texture code acts on.
enum SourceTextureFlag : std::uint32_t
{
    kSourceTextureBlendHintA = 0x01,
    kSourceTextureBlendHintB = 0x02,
    kSourceTextureFastShader = 0x04,
    kSourceTextureRowsFlipped = 0x08,
    kSourceTextureBlendHintC = 0x10,
    kSourceTexturePixelless = 0x20,
    kSourceTextureQuarterTurn = 0x40,
    kSourceTextureHalfTurn = 0x80,
    kSourceTextureTwoThirdsWidth = 0x200,
};

inline constexpr std::uint32_t kSourceTextureBlendHintFlags =
    kSourceTextureBlendHintA | kSourceTextureBlendHintB | kSourceTextureBlendHintC;

// How a frame's picture is shown beyond its pixels; uploads keep the default.
struct DynamicMotionContent
{
    std::uint64_t Content = 0;
    bool AlwaysActive = false;
    bool MotionEnabled = true;
};

// The GPU picture of one source frame, filter output or rendered texture. Copies share
// the textures and the owned objects. A default resource is empty and never drawn.
struct SourceTextureResource
{
    Core::MediaFrameOrigin origin;
    std::uint64_t publicationId = 0;
    DynamicMotionContent dynamicMotion;
    std::shared_ptr<const Runtime::Av::VideoFrameLayout> layout;
    std::shared_ptr<Platform::Gpu::Texture> planes[4];
    // The renderer-owned conversion or composition output; empty when plane 0 is drawn.
    std::shared_ptr<RenderTarget> outputTarget;
    // Whatever must live while the GPU reads the picture (a GPU frame's retention).
    std::shared_ptr<void> keepAlive;
    OrvexRuntimeVideoFormatDescriptor format{};
    std::uint64_t contentRevision = 0;
    std::uint64_t textureIdentity = 0;
    std::uint64_t chainIdentity = 0;
    std::uint64_t chainRevisions[2]{};
    std::uint64_t chainFrameNumber = 0;
    std::uint64_t renderFrameScope = 0;
    std::uint64_t contextStamp = 0;
    std::uint32_t flags = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t planeCount = 0;
    bool blendHint = false;
    bool empty = true;
    // Every pixel has alpha 1: a converted frame of a format without alpha (YCbCr).
    bool opaque = false;
    // The plane textures are uploads of the renderer's own, which the next upload of the
    // same shape writes again instead of allocating.
    bool ownedPlanes = false;
    // What a drawing overlay's ink was last composed over: the overlay's revision and
    // the base picture's content revision and texture identity.
    std::uint64_t overlayRevision = 0;
    std::uint64_t overlayBaseRevision = 0;
    std::uint64_t overlayBaseIdentity = 0;

    // The texture to draw: the output target's once its content is complete (none
    // before), else plane 0.
    std::shared_ptr<Platform::Gpu::Texture> Texture() const;
};

// One plane of a frame as a texture: its pixel format (GPU numbering), size and bytes
// per texel. Pixel format 0 is no such plane.
struct SourcePlaneLayout
{
    std::uint32_t pixelFormat = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bytesPerTexel = 0;

    bool Empty() const noexcept { return pixelFormat == Platform::Gpu::kPixelFormatInvalid; }
};

// A picture the renderer drew itself: full-range sRGB BGRA, one plane, of that size,
// premultiplied or not, with a picture that may hold transparency.
void DescribeRenderedPicture(SourceTextureResource& resource, std::uint32_t width, std::uint32_t height,
                             bool premultiplied) noexcept;

SourcePlaneLayout ResolvePlaneLayout(const OrvexRuntimeVideoFormatDescriptor& format, std::uint32_t planeIndex) noexcept;

// Planes the renderer makes of a pixel format: 0 for format 0.
std::uint32_t SourcePlaneCount(std::uint32_t pixelFormat) noexcept;

// Staging rows are padded to 256 bytes.
constexpr std::uint64_t StagingRowPitch(std::uint64_t rowBytes) noexcept
{
    return (rowBytes + 255) / 256 * 256;
}

} // namespace Orvex::Native::Graphics
