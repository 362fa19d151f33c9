/*
 * Owns what a compositor draw target consists of: a texture, a lease on the GPU context and, for
 * shared targets, a surface with its event and import buffer. Drawable and plain owned targets are
 * both built through CreateFromTexture, while CreateOwnedShared assembles its own state. A shared
 * frame is drawn into the texture, then EncodePublication records the copy, the event signal and
 * the completion handler on the command buffer. A target that was never created or was released
 * has no state, and its getters then answer null, zero or false.
 */
#include "runtime/graphics/RenderTarget.h"

#include "runtime/graphics/GraphicsContracts.h"

#include <limits>

namespace Orvex::Native::Graphics
{
namespace
{

namespace Gpu = Platform::Gpu;

constexpr std::uint32_t kSurfaceFormatBgra = 0x42475241;

// Bytes per element and surface pixel format of the formats a shared target takes.
bool SharedFormat(std::uint32_t format, std::uint32_t& bytesPerElement, std::uint32_t& surfaceFormat)
{
    // Four 8-bit channels and the 10+10+10+2 layout both make 32 bits, so 4 bytes. Only the BGRA
    // orders carry a surface format code; the others report 0.
    switch (format)
    {
    case Gpu::kPixelFormatRGBA8Unorm:
    case Gpu::kPixelFormatRGBA8Srgb:
    case Gpu::kPixelFormatRGB10A2Unorm:
        bytesPerElement = 4;
        surfaceFormat = 0;
        return true;
    case Gpu::kPixelFormatBGRA8Unorm:
    case Gpu::kPixelFormatBGRA8Srgb:
        bytesPerElement = 4;
        surfaceFormat = kSurfaceFormatBgra;
        return true;
    // Four 16-bit channels or two 32-bit ones make 64 bits, so 8 bytes.
    case Gpu::kPixelFormatRGBA16Unorm:
    case Gpu::kPixelFormatRGBA16Float:
    case Gpu::kPixelFormatRG32Float:
        bytesPerElement = 8;
        surfaceFormat = 0;
        return true;
    case Gpu::kPixelFormatRGBA32Float:
        bytesPerElement = 16;
        surfaceFormat = 0;
        return true;
    // The outputs are left as they were, so a caller may use them only after a true result.
    default:
        return false;
    }
}

// The getters return references, so an empty target needs null objects that outlive the call;
// these live as long as the program.
const std::shared_ptr<Gpu::Texture> kNoTexture;
const std::shared_ptr<Drawable> kNoDrawable;
const std::shared_ptr<Gpu::CommandBuffer> kNoCommandBuffer;
const std::shared_ptr<Gpu::SharedEvent> kNoEvent;
const std::shared_ptr<Gpu::Surface> kNoSurface;

// Turns an unavailable lease into an exception, so a target that exists holds a lease that was
// available when it was made.
Core::GpuContextLease AcquireCompleteLease(const GraphicsDevice& device)
{
    Core::GpuContextLease lease = device.AcquireNativeGpuContext(1);
    if (!lease.Available())
    {
        throw GraphicsException("The Metal graphics context is unavailable.");
    }
    return lease;
}

} // namespace

struct RenderTarget::Impl
{
    // Held for as long as the target keeps this state, and given back when the target is released
    // or made again.
    Core::GpuContextLease lease;
    std::shared_ptr<Gpu::Texture> texture;
    std::shared_ptr<Drawable> drawable;
    std::shared_ptr<Gpu::CommandBuffer> commandBuffer;
    std::shared_ptr<Gpu::SharedEvent> publicationEvent;
    std::shared_ptr<Gpu::Surface> surface;
    // The surface's plane as GPU-visible memory, the destination of each publication.
    std::shared_ptr<Gpu::Buffer> surfaceBuffer;
    // Zero means that nothing was published yet; the first publication gets 1. Making the target
    // again starts the count over.
    std::uint64_t publicationValue = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool contentComplete = false;
};

RenderTarget::RenderTarget() = default;
RenderTarget::~RenderTarget() = default;
RenderTarget::RenderTarget(RenderTarget&&) noexcept = default;
RenderTarget& RenderTarget::operator=(RenderTarget&&) noexcept = default;

void RenderTarget::Release() noexcept
{
    impl_.reset();
}

void RenderTarget::CreateFromTexture(const GraphicsDevice& device, const std::shared_ptr<Gpu::Texture>& texture)
{
    // Checked before the present state is touched, so a rejected texture leaves the target as it
    // was.
    if (!texture || !device.Device() || texture->OwningDevice().get() != device.Device().get() ||
        texture->Width() == 0 || texture->Height() == 0)
    {
        throw GraphicsException("A Metal render target requires a same-device 2D texture.");
    }
    // A target made again (a display's target, every frame) keeps its storage.
    std::unique_ptr<Impl> impl = std::move(impl_);
    // Clearing the whole struct drops the command buffer, drawable, event, surface and publication
    // count of the earlier use, none of which belongs to the new texture.
    if (impl)
    {
        *impl = Impl{};
    }
    else
    {
        impl = std::make_unique<Impl>();
    }
    // If this throws, the target stays empty, because its state was already moved out and is put
    // back only at the end.
    impl->lease = AcquireCompleteLease(device);
    impl->texture = texture;
    impl->width = texture->Width();
    impl->height = texture->Height();
    impl_ = std::move(impl);
}

void RenderTarget::CreateFromDrawable(const GraphicsDevice& device, const std::shared_ptr<Drawable>& drawable)
{
    if (!drawable || !drawable->texture)
    {
        throw GraphicsException("A Metal render target requires a valid drawable.");
    }
    CreateFromTexture(device, drawable->texture);
    // Set after CreateFromTexture, which clears the drawable together with the rest of the state.
    impl_->drawable = drawable;
}

void RenderTarget::CreateOwned(const GraphicsDevice& device, std::uint32_t pixelFormat, std::uint32_t width,
                               std::uint32_t height, std::uint64_t usage)
{
    // Without the render target usage bit the texture could not be drawn into, so such a request
    // is refused before anything is allocated.
    if (pixelFormat == 0 || width == 0 || height == 0 || (usage & Gpu::kTextureUsageRenderTarget) == 0)
    {
        throw GraphicsException("A Metal owned render target requires a valid format and usage.");
    }
    auto texture = Gpu::Texture::Create(device.Device(), pixelFormat, width, height, usage, Gpu::StorageMode::Private);
    if (!texture)
    {
        throw GraphicsException("A Metal owned render target could not be allocated.", 12);
    }
    CreateFromTexture(device, texture);
}

void RenderTarget::CreateOwnedShared(const GraphicsDevice& device, std::uint32_t pixelFormat, std::uint32_t width,
                                     std::uint32_t height, std::uint64_t usage)
{
    if (pixelFormat == 0 || width == 0 || height == 0 || (usage & Gpu::kTextureUsageRenderTarget) == 0)
    {
        throw GraphicsException("A shared Metal render target requires a valid format and usage.");
    }
    std::uint32_t bytesPerElement = 0;
    std::uint32_t surfaceFormat = 0;
    if (!SharedFormat(pixelFormat, bytesPerElement, surfaceFormat))
    {
        throw GraphicsException("The requested Metal shared render-target format is unsupported.");
    }
    constexpr const char* kTooLarge = "The requested Metal shared render target is too large.";
    // Widened to 64 bits before multiplying, so the product cannot wrap: a 1920 pixel row takes
    // 7680 bytes at 4 bytes per element and 30720 at 16.
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(bytesPerElement) * width;
    if (rowBytes > std::numeric_limits<std::uint32_t>::max())
    {
        throw GraphicsException(kTooLarge, 84);
    }
    const std::uint64_t alignedRowBytes = Gpu::AlignSurfaceBytesPerRow(rowBytes);
    // An aligned size below its input means that rounding up wrapped around. Dividing the limit by
    // the height, which is known not to be zero here, tests the later product without computing
    // it.
    if (alignedRowBytes < rowBytes ||
        alignedRowBytes > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) / height)
    {
        throw GraphicsException(kTooLarge, 84);
    }
    const std::uint64_t planeBytes = alignedRowBytes * height;
    const std::uint64_t allocationSize = Gpu::AlignSurfaceAllocationSize(planeBytes);
    // Rounding up the allocation can wrap or pass the signed 64-bit limit as well, so it gets the
    // same two tests.
    if (allocationSize < planeBytes || allocationSize > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    {
        throw GraphicsException(kTooLarge, 84);
    }
    auto surface = Gpu::Surface::Create(
        Gpu::SurfaceProperties{width, height, bytesPerElement, alignedRowBytes, allocationSize, surfaceFormat});
    if (!surface)
    {
        throw GraphicsException("A shared Metal surface could not be allocated.", 12);
    }
    auto texture = Gpu::Texture::Create(device.Device(), pixelFormat, width, height, usage, Gpu::StorageMode::Private);
    auto event = Gpu::SharedEvent::Create(device.Device());
    // Imports the surface's own plane memory, so a GPU copy into this buffer writes the surface
    // directly and needs no further CPU copy.
    auto surfaceBuffer = Gpu::Buffer::Import(device.Device(), surface->PlaneData(0), allocationSize, surface);
    if (!texture || !event || !surfaceBuffer)
    {
        throw GraphicsException("A shared Metal render target could not be created.", 12);
    }
    // The old state is dropped only after all new GPU objects exist, so a failed allocation above
    // leaves the earlier target usable. A lease failure below leaves the target empty.
    impl_.reset();
    auto impl = std::make_unique<Impl>();
    impl->lease = AcquireCompleteLease(device);
    impl->texture = std::move(texture);
    impl->publicationEvent = std::move(event);
    impl->surface = std::move(surface);
    impl->surfaceBuffer = std::move(surfaceBuffer);
    impl->width = width;
    impl->height = height;
    impl_ = std::move(impl);
}

const std::shared_ptr<Gpu::Texture>& RenderTarget::Texture() const noexcept
{
    return impl_ ? impl_->texture : kNoTexture;
}

const std::shared_ptr<Drawable>& RenderTarget::DrawableObject() const noexcept
{
    return impl_ ? impl_->drawable : kNoDrawable;
}

const std::shared_ptr<Gpu::CommandBuffer>& RenderTarget::CommandBuffer() const noexcept
{
    return impl_ ? impl_->commandBuffer : kNoCommandBuffer;
}

const std::shared_ptr<Gpu::SharedEvent>& RenderTarget::PublicationEvent() const noexcept
{
    return impl_ ? impl_->publicationEvent : kNoEvent;
}

const std::shared_ptr<Gpu::Surface>& RenderTarget::Surface() const noexcept
{
    return impl_ ? impl_->surface : kNoSurface;
}

// Does nothing on an empty target. The stored buffer is what ContentComplete and
// CommitDiscardedCommands later look at.
void RenderTarget::SetCommandBuffer(std::shared_ptr<Gpu::CommandBuffer> commandBuffer)
{
    if (impl_)
    {
        impl_->commandBuffer = std::move(commandBuffer);
    }
}

std::uint32_t RenderTarget::Format() const noexcept
{
    return impl_ && impl_->texture ? impl_->texture->Format() : 0;
}

std::uint32_t RenderTarget::Width() const noexcept
{
    return impl_ ? impl_->width : 0;
}

std::uint32_t RenderTarget::Height() const noexcept
{
    return impl_ ? impl_->height : 0;
}

// Increments first, so 0 is returned only by an empty target.
std::uint64_t RenderTarget::AdvancePublicationValue() noexcept
{
    return impl_ ? ++impl_->publicationValue : 0;
}

std::uint64_t RenderTarget::PublicationValue() const noexcept
{
    return impl_ ? impl_->publicationValue : 0;
}

std::uint32_t RenderTarget::SurfaceId() const noexcept
{
    return impl_ && impl_->surface ? impl_->surface->Id() : 0;
}

bool RenderTarget::IsShared() const noexcept
{
    // Only CreateOwnedShared sets the surface and the event, so targets made in the other ways
    // answer false.
    return impl_ && impl_->surface && impl_->publicationEvent;
}

void RenderTarget::SetContentComplete(bool complete) noexcept
{
    if (impl_)
    {
        impl_->contentComplete = complete;
    }
}

// Combines the caller's flag with the fate of the command buffer. A buffer still pending counts as
// complete; one that ended in error revokes the flag's claim.
bool RenderTarget::ContentComplete() const noexcept
{
    if (!impl_ || !impl_->contentComplete)
    {
        return false;
    }
    return !impl_->commandBuffer || impl_->commandBuffer->Status() != Gpu::kCommandBufferError;
}

void RenderTarget::CommitDiscardedCommands()
{
    // A buffer that was already enqueued or committed is left alone, so calling this again after
    // the commit has no further effect.
    if (impl_ && impl_->commandBuffer && impl_->commandBuffer->Status() == Gpu::kCommandBufferNotEnqueued)
    {
        impl_->commandBuffer->Commit();
    }
}

std::uint64_t RenderTarget::EncodePublication(Gpu::CommandBuffer& commandBuffer)
{
    if (!IsShared())
    {
        return 0;
    }
    // The count advances when the copy is encoded, so PublicationValue can run ahead of what the
    // GPU has finished.
    const std::uint64_t value = AdvancePublicationValue();
    const auto& surface = impl_->surface;
    commandBuffer.CopyTextureToBuffer(impl_->texture, Gpu::Region{0, 0, impl_->width, impl_->height},
                                      impl_->surfaceBuffer, 0, static_cast<std::uint32_t>(surface->Properties().bytesPerRow));
    // Signalled after the copy in the same command buffer, so whoever waits for this value finds
    // the finished pixels in the surface.
    commandBuffer.SignalEvent(impl_->publicationEvent, value);
    // Other processes cannot wait for the timeline semaphore; they wait for the counter.
    commandBuffer.AddCompletedHandler([surface, value](Gpu::CommandBuffer& completed) {
        // After a failed command buffer the surface's counter keeps its earlier value. The handler
        // holds its own reference to the surface, so the target may be released before the GPU is
        // done.
        if (completed.Status() == Gpu::kCommandBufferCompleted)
        {
            surface->Publish(value);
        }
    });
    return value;
}

} // namespace Orvex::Native::Graphics
