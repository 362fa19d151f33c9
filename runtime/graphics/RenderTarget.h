#pragma once

#include "platform-linux/gpu/GpuSurface.h"
#include "runtime/graphics/GraphicsDevice.h"

#include <cstdint>
#include <memory>

namespace Orvex::Native::Graphics
{

// What a display hands the renderer for one frame: the texture to draw into.
struct Drawable
{
    std::shared_ptr<Platform::Gpu::Texture> texture;
};

// The one kind of surface the compositor draws into: a texture of the graphics device
// with what it takes to present or publish it. A shared target renders into a device
// texture that is copied into a surface before its publication value is signalled.
class RenderTarget
{
public:
    struct Impl;

    RenderTarget();
    ~RenderTarget();
    RenderTarget(RenderTarget&&) noexcept;
    RenderTarget& operator=(RenderTarget&&) noexcept;
    void Release() noexcept;

    void CreateFromDrawable(const GraphicsDevice& device, const std::shared_ptr<Drawable>& drawable);
    void CreateFromTexture(const GraphicsDevice& device, const std::shared_ptr<Platform::Gpu::Texture>& texture);
    void CreateOwned(const GraphicsDevice& device, std::uint32_t pixelFormat, std::uint32_t width,
                     std::uint32_t height, std::uint64_t usage);
    void CreateOwnedShared(const GraphicsDevice& device, std::uint32_t pixelFormat, std::uint32_t width,
                           std::uint32_t height, std::uint64_t usage);

    const std::shared_ptr<Platform::Gpu::Texture>& Texture() const noexcept;
    const std::shared_ptr<Drawable>& DrawableObject() const noexcept;
    const std::shared_ptr<Platform::Gpu::CommandBuffer>& CommandBuffer() const noexcept;
    const std::shared_ptr<Platform::Gpu::SharedEvent>& PublicationEvent() const noexcept;
    const std::shared_ptr<Platform::Gpu::Surface>& Surface() const noexcept;
    void SetCommandBuffer(std::shared_ptr<Platform::Gpu::CommandBuffer> commandBuffer);

    std::uint32_t Format() const noexcept;
    std::uint32_t Width() const noexcept;
    std::uint32_t Height() const noexcept;
    std::uint64_t AdvancePublicationValue() noexcept;
    std::uint64_t PublicationValue() const noexcept;
    std::uint32_t SurfaceId() const noexcept;
    bool IsShared() const noexcept;
    void SetContentComplete(bool complete) noexcept;
    bool ContentComplete() const noexcept;
    void CommitDiscardedCommands();

    // For a shared target: advances the publication value and encodes, after the work
    // recorded so far, the copy into the surface and the signal of that value; once
    // the GPU completed it the surface's header counter holds the value too.
    // Returns the new value (0 for a target that is not shared).
    std::uint64_t EncodePublication(Platform::Gpu::CommandBuffer& commandBuffer);

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace Orvex::Native::Graphics
