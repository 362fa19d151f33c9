#include "runtime/media/ffmpeg/SoftwareFrameSurfacePool.h"

#include <algorithm>
#include <atomic>

namespace Orvex::Native::Media
{

namespace
{

namespace Gpu = Orvex::Platform::Gpu;

// A holder with a control block of its own: it keeps the surface alive, and the pool's
// reference count on the surface shows whether any holder is left.
std::shared_ptr<Gpu::Surface> Hold(const std::shared_ptr<Gpu::Surface>& surface)
{
    auto held = std::make_shared<std::shared_ptr<Gpu::Surface>>(surface);
    Gpu::Surface* raw = surface.get();
    return std::shared_ptr<Gpu::Surface>(std::move(held), raw);
}

bool Unheld(const std::shared_ptr<Gpu::Surface>& surface) noexcept
{
    // Only the pool's own reference left and no use counted in the surface; the
    // fence orders the last holder's reads before the next picture's writes.
    if (surface.use_count() != 1 || surface->UseCount() != 0)
    {
        return false;
    }
    std::atomic_thread_fence(std::memory_order_acquire);
    return true;
}

} // namespace

SoftwareFrameSurfacePool::SoftwareFrameSurfacePool(std::size_t capacity) : capacity_(capacity) {}

bool SoftwareFrameSurfacePool::SameLayout(const Gpu::SurfaceProperties& properties, const Gpu::SurfacePlane* planes,
                                          std::uint32_t planeCount) const noexcept
{
    const auto samePlane = [](const Gpu::SurfacePlane& a, const Gpu::SurfacePlane& b) {
        return a.bytesPerRow == b.bytesPerRow && a.width == b.width && a.height == b.height;
    };
    return properties.width == properties_.width && properties.height == properties_.height &&
           properties.bytesPerElement == properties_.bytesPerElement &&
           properties.bytesPerRow == properties_.bytesPerRow &&
           properties.allocationSize == properties_.allocationSize && properties.pixelFormat == properties_.pixelFormat &&
           planeCount == planes_.size() && std::equal(planes_.begin(), planes_.end(), planes, samePlane);
}

std::shared_ptr<Gpu::Surface> SoftwareFrameSurfacePool::Take(const Gpu::SurfaceProperties& properties,
                                                             const Gpu::SurfacePlane* planes, std::uint32_t planeCount)
{
    if (planes == nullptr || planeCount == 0)
    {
        return nullptr;
    }
    if (!SameLayout(properties, planes, planeCount))
    {
        surfaces_.clear();
        properties_ = properties;
        planes_.assign(planes, planes + planeCount);
    }
    const auto free = std::find_if(surfaces_.begin(), surfaces_.end(), Unheld);
    if (free != surfaces_.end())
    {
        return Hold(*free);
    }
    std::shared_ptr<Gpu::Surface> made = Gpu::Surface::CreatePlanar(properties, planes, planeCount);
    if (!made)
    {
        return nullptr;
    }
    if (surfaces_.size() >= capacity_)
    {
        return made; // every kept surface is held: this one is the caller's alone
    }
    surfaces_.push_back(made);
    return Hold(made);
}

} // namespace Orvex::Native::Media
