#pragma once

#include <cstdint>
#include <memory>

// Surfaces: frame memory shared between processes, standing in for IOSurface. A
// surface is a memfd holding a header page (its six properties, the plane layout, a use
// count and a publication counter with a futex word) followed by page-aligned planes
// whose rows are aligned to 64 bytes, so the planes can be imported as host memory.
// Surfaces are found by a process-wide id or passed as descriptors.
namespace Orvex::Platform::Gpu
{

struct SurfaceProperties
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bytesPerElement = 0;
    std::uint64_t bytesPerRow = 0;
    std::uint64_t allocationSize = 0;
    std::uint32_t pixelFormat = 0;
};

struct SurfacePlane
{
    std::uint64_t offset = 0;
    std::uint64_t bytesPerRow = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Alignment helpers with the surface's rules: rows to 64 bytes, allocations and
// planes to pages. 0 when the value does not fit.
std::uint64_t AlignSurfaceBytesPerRow(std::uint64_t bytes) noexcept;
std::uint64_t AlignSurfaceAllocationSize(std::uint64_t bytes) noexcept;

class Surface
{
public:
    struct Impl;
    static constexpr std::uint64_t kHeaderBytes = 4096;

    // A single-plane surface with these properties; empty when the sizes are
    // inconsistent or memory is exhausted.
    static std::shared_ptr<Surface> Create(const SurfaceProperties& properties);
    // A surface with up to four planes laid out one after another (each page aligned).
    static std::shared_ptr<Surface> CreatePlanar(const SurfaceProperties& properties, const SurfacePlane* planes,
                                                 std::uint32_t planeCount);
    // The live surface with that id in this process, or empty.
    static std::shared_ptr<Surface> Lookup(std::uint32_t id);
    // Maps a surface received as a descriptor (the descriptor is duplicated; the
    // caller keeps its own); it gets an id of this process. Empty when it is not one.
    static std::shared_ptr<Surface> FromDescriptor(int descriptor);
    ~Surface();

    std::uint32_t Id() const noexcept;
    int Descriptor() const noexcept;
    SurfaceProperties Properties() const noexcept;
    std::uint32_t PlaneCount() const noexcept;
    SurfacePlane Plane(std::uint32_t index) const noexcept;
    std::uint8_t* PlaneData(std::uint32_t index) noexcept;

    std::uint32_t UseCount() const noexcept;
    void IncrementUseCount() noexcept;
    void DecrementUseCount() noexcept;

    std::uint64_t PublicationCounter() const noexcept;
    // Stores the value and wakes every waiter, in any process.
    void Publish(std::uint64_t value) noexcept;
    // Waits until the counter reached `value`; false on time-out.
    bool WaitForPublication(std::uint64_t value, std::uint64_t timeoutNanoseconds) const noexcept;

private:
    explicit Surface(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace Orvex::Platform::Gpu
