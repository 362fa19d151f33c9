#pragma once

// Shared-memory surfaces that the software-decoded pictures of one stream are copied
// into in turn, so that a decoder does not make (and fault in) a new surface for every
// picture.

#include "platform-linux/gpu/GpuSurface.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Orvex::Native::Media
{

// A surface is written again only once every holder of its last picture let go of it:
// the holders the pool handed out (and their copies), whoever looked the surface up in
// this process, and every use counted in the surface itself (other processes' too).
// While all of its surfaces are held, the pool makes a new one, up to its capacity,
// then surfaces of their own that it does not keep. A layout other than the pool's
// drops the surfaces of the old one (held ones live on with their holders). One thread
// at a time; holders may be released on any thread.
class SoftwareFrameSurfacePool
{
public:
    static constexpr std::size_t kDefaultCapacity = 6;

    explicit SoftwareFrameSurfacePool(std::size_t capacity = kDefaultCapacity);

    // A surface of these properties and planes that nobody holds, or empty when none
    // can be made. The result is its holder: the surface stays unwritten by the pool
    // until this holder and every copy of it are gone.
    std::shared_ptr<Platform::Gpu::Surface> Take(const Platform::Gpu::SurfaceProperties& properties,
                                                 const Platform::Gpu::SurfacePlane* planes, std::uint32_t planeCount);

    // The surfaces the pool keeps for reuse.
    std::size_t Size() const noexcept { return surfaces_.size(); }

private:
    bool SameLayout(const Platform::Gpu::SurfaceProperties& properties, const Platform::Gpu::SurfacePlane* planes,
                    std::uint32_t planeCount) const noexcept;

    std::size_t capacity_;
    Platform::Gpu::SurfaceProperties properties_{};
    std::vector<Platform::Gpu::SurfacePlane> planes_;
    std::vector<std::shared_ptr<Platform::Gpu::Surface>> surfaces_;
};

} // namespace Orvex::Native::Media
