#pragma once

#include "orvex/runtime/gpu_records.h"
#include "platform-linux/gpu/GpuLayer.h"

#include <cstdint>
#include <memory>

namespace Orvex::Platform
{

// A GPU texture resource kept alive for the renderer. Moving transfers the retention
// and copies every other field; it is never copied. All zero is the empty resource.
struct RetainedGpuResource
{
    // Drops the references the resource holds (objects, events, the surface use).
    std::shared_ptr<void> retention;
    // The resource's handle (the surface id for surfaces); 0 means nothing retained.
    std::uint64_t handle = 0;
    std::uint64_t identityOverride = 0;
    // The texture objects of the planes, in plane order (textures given directly, or a
    // borrowed frame's private copy).
    std::shared_ptr<Gpu::Texture> textures[4];
    OrvexGpuTexturePlane textureRecords[4]{};
    std::uint32_t textureCount = 0;
    // 0 success, 22 invalid records, 2 surface not found, 12 resources exhausted; a
    // failed borrowed copy carries its native error.
    std::uint32_t status = 0;
    OrvexGpuSynchronizationPoint synchronization{};

    // Filled by the borrowed-frame importer when it replaced a borrowed texture by a
    // private copy.
    std::uint32_t replacementHandleKind = 0;
    std::uint64_t replacementValue = 0;
    bool copied = false;
    std::uint64_t deviceRevision = 0;
    OrvexGpuDeviceIdentity replacementIdentity{};

    // The importer's description of its copy.
    std::shared_ptr<Gpu::Texture> primaryTexture;
    OrvexGpuDeviceIdentity adapterIdentity{};
    std::uint32_t resourceKind = 0;
    bool rendererOwned = false;

    RetainedGpuResource() = default;
    RetainedGpuResource(RetainedGpuResource&&) noexcept = default;
    RetainedGpuResource& operator=(RetainedGpuResource&&) noexcept = default;
    RetainedGpuResource(const RetainedGpuResource&) = delete;
    RetainedGpuResource& operator=(const RetainedGpuResource&) = delete;

    // An empty resource carrying a failure status.
    static RetainedGpuResource Failed(std::uint32_t status)
    {
        RetainedGpuResource resource;
        resource.status = status;
        return resource;
    }
};

// Validates a producer's texture resource and synchronization point and takes its own
// references to everything the renderer touches later: the surface (handle kind 4,
// with its use count raised for synchronization kind 6) or the texture objects (kind
// 5), and the wait and release events of synchronization kind 4. Never throws; a
// failure is a status with nothing retained. The retention also holds `keepAlive`
// (the producer's objects, which live exactly as long as the texture), dropped last.
RetainedGpuResource RetainGpuTextureResource(const OrvexGpuTextureResource& resource,
                                             const OrvexGpuSynchronizationPoint& point,
                                             const std::shared_ptr<void>& keepAlive) noexcept;

} // namespace Orvex::Platform
