/*
 * Takes shared ownership of the GPU objects named by a producer's plain records, so that they stay
 * alive as long as the returned result needs them. RetainGpuTextureResource validates both
 * records, resolves a surface id or one texture handle per plane, then the events, and gathers
 * everything in one RetainedGpuObjects. On success that object becomes the result's `retention`.
 * On failure it is dropped on return, which undoes whatever had been taken, and the caller gets an
 * error code instead of an exception.
 */
#include "runtime/graphics/GpuTextureRetention.h"

#include "foundation/memory/RecyclingAllocator.h"
#include "platform-linux/gpu/GpuSurface.h"

#include <new>

namespace Orvex::Platform
{
namespace
{

constexpr std::uint32_t kInvalid = 22;
constexpr std::uint32_t kNotFound = 2;
constexpr std::uint32_t kExhausted = 12;

// What one retained resource holds; destroying it lowers a raised use count first,
// then drops the objects and the events, and the producer's own objects last.
struct RetainedGpuObjects
{
    // Members are destroyed in reverse order of declaration, so this must stay first to outlive
    // the surface, textures and events below.
    std::shared_ptr<void> keepAlive;
    std::shared_ptr<Gpu::Surface> surface;
    std::shared_ptr<Gpu::Texture> textures[4];
    std::uint32_t objectCount = 0;
    std::shared_ptr<Gpu::SharedEvent> waitEvent;
    std::shared_ptr<Gpu::SharedEvent> releaseEvent;
    // Set only when the use count was raised, so the destructor lowers it exactly then; `surface`
    // alone does not imply a raised count.
    std::shared_ptr<Gpu::Surface> usedSurface;

    ~RetainedGpuObjects()
    {
        if (usedSurface)
        {
            usedSurface->DecrementUseCount();
        }
    }
};

// Runs before anything is acquired. The plane count limit of 4 also protects the fixed arrays that
// are indexed by plane later on.
bool ValidRecords(const OrvexGpuTextureResource& resource, const OrvexGpuSynchronizationPoint& point)
{
    if (resource.size != sizeof(OrvexGpuTextureResource) || resource.backend != ORVEX_GPU_BACKEND_VULKAN ||
        resource.handle == 0 || resource.planeCount < 1 || resource.planeCount > 4)
    {
        return false;
    }
    if (point.size != sizeof(OrvexGpuSynchronizationPoint) ||
        (point.kind != ORVEX_GPU_SYNCHRONIZATION_NONE && point.kind != ORVEX_GPU_SYNCHRONIZATION_SHARED_EVENT &&
         point.kind != ORVEX_GPU_SYNCHRONIZATION_SURFACE_USE))
    {
        return false;
    }
    // A borrowed texture is refused, since this path exists to share ownership.
    if ((resource.flags & ORVEX_GPU_TEXTURE_FLAG_BORROWED) != 0)
    {
        return false;
    }
    if (point.kind == ORVEX_GPU_SYNCHRONIZATION_SURFACE_USE && resource.handleKind != ORVEX_GPU_HANDLE_KIND_SURFACE_ID)
    {
        return false;
    }
    for (std::uint32_t i = 0; i < resource.planeCount; ++i)
    {
        const OrvexGpuTexturePlane& plane = resource.planes[i];
        // Planes must be listed in order without gaps: two planes carry the indices 0 and 1, and 1
        // followed by 0 is rejected.
        if (plane.size != sizeof(OrvexGpuTexturePlane) || plane.handle == 0 || plane.planeIndex != i)
        {
            return false;
        }
    }
    return true;
}

} // namespace

RetainedGpuResource RetainGpuTextureResource(const OrvexGpuTextureResource& resource,
                                             const OrvexGpuSynchronizationPoint& point,
                                             const std::shared_ptr<void>& keepAlive) noexcept
{
    try
    {
        if (!ValidRecords(resource, point))
        {
            return RetainedGpuResource::Failed(kInvalid);
        }
        // A source submits one of these a frame: their blocks are reused.
        auto objects =
            std::allocate_shared<RetainedGpuObjects>(Native::Core::Memory::RecyclingAllocator<RetainedGpuObjects>{});
        RetainedGpuResource result;
        if (resource.handleKind == ORVEX_GPU_HANDLE_KIND_SURFACE_ID)
        {
            objects->surface = Gpu::Surface::Lookup(static_cast<std::uint32_t>(resource.handle));
            if (!objects->surface)
            {
                return RetainedGpuResource::Failed(kNotFound);
            }
            // A surface is one object however many planes it has, while the texture branch counts
            // one per plane. The result's `textures` are not filled in this branch.
            objects->objectCount = 1;
            if (point.kind == ORVEX_GPU_SYNCHRONIZATION_SURFACE_USE)
            {
                // Raised before `usedSurface` is set, so each decrement in the destructor has a
                // matching increment, also when a later step fails.
                objects->surface->IncrementUseCount();
                objects->usedSurface = objects->surface;
            }
        }
        else if (resource.handleKind == ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS)
        {
            for (std::uint32_t i = 0; i < resource.planeCount; ++i)
            {
                objects->textures[i] = Gpu::Texture::FromHandle(resource.planes[i].handle);
                if (!objects->textures[i])
                {
                    return RetainedGpuResource::Failed(kInvalid);
                }
                result.textures[i] = objects->textures[i];
            }
            objects->objectCount = resource.planeCount;
        }
        else
        {
            return RetainedGpuResource::Failed(kInvalid);
        }
        result.handle = resource.handle;
        result.textureCount = resource.planeCount;
        for (std::uint32_t i = 0; i < resource.planeCount; ++i)
        {
            result.textureRecords[i] = resource.planes[i];
        }
        result.synchronization = point;
        if (point.kind == ORVEX_GPU_SYNCHRONIZATION_SHARED_EVENT)
        {
            objects->waitEvent = Gpu::SharedEvent::FromHandle(point.waitEvent);
            if (!objects->waitEvent)
            {
                return RetainedGpuResource::Failed(kInvalid);
            }
            // A release event equal to the wait event needs no second reference, because
            // `waitEvent` already holds that object.
            if (point.releaseEvent != 0 && point.releaseEvent != point.waitEvent)
            {
                objects->releaseEvent = Gpu::SharedEvent::FromHandle(point.releaseEvent);
            }
        }
        // The producer's reference is copied only once nothing can fail any more, so a failed call
        // does not extend the lifetime of its objects.
        objects->keepAlive = keepAlive;
        result.retention = std::move(objects);
        return result;
    }
    catch (const std::bad_alloc&)
    {
        // The function is noexcept, so a failed allocation has to become a return code here; an
        // exception of another type would end the process.
        return RetainedGpuResource::Failed(kExhausted);
    }
}

} // namespace Orvex::Platform
