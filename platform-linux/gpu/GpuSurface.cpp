/*
 * Backs each surface with a memfd mapped shared, so that processes holding its descriptor see the
 * same header page and the planes behind it. A surface is either laid out here and written into a
 * fresh memfd, or mapped from a received descriptor after its header is checked; both paths end in
 * a registry that hands out an id valid in this process. The registry holds weak references, so
 * callers alone decide how long a surface lives. Use count, publication counter and futex word
 * live in the header and are accessed atomically, and a publisher changes them in an order that
 * waiters depend on.
 */
#include "platform-linux/gpu/GpuSurface.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <linux/futex.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <unordered_map>

namespace Orvex::Platform::Gpu
{
namespace
{

constexpr std::uint32_t kMagic = 0x5358564F; // "OVXS"
constexpr std::uint32_t kVersion = 1;
constexpr std::uint64_t kPage = 4096;

// The header page; offsets are fixed, since other processes read it.
struct SurfaceHeader
{
    std::uint32_t magic;
    std::uint32_t version;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t bytesPerElement;
    std::uint32_t pixelFormat;
    std::uint64_t bytesPerRow;
    std::uint64_t allocationSize;
    std::uint32_t planeCount;
    std::uint32_t useCount;
    std::uint64_t publication;
    std::uint32_t futexWord;
    std::uint32_t reserved;
    SurfacePlane planes[4];
};
// These pin the layout that other processes map. Offset 48 also keeps the 64-bit publication
// counter on an 8-byte boundary, which its atomic access needs.
static_assert(sizeof(SurfacePlane) == 24);
static_assert(offsetof(SurfaceHeader, useCount) == 44);
static_assert(offsetof(SurfaceHeader, publication) == 48);
static_assert(offsetof(SurfaceHeader, planes) == 64);
static_assert(sizeof(SurfaceHeader) <= kPage);

std::uint64_t RoundUp(std::uint64_t value, std::uint64_t alignment) noexcept
{
    // The sum below would wrap for values this close to the maximum, so 0 reports that. Otherwise
    // 100 with alignment 64 gives 163 / 64 = 2, times 64 = 128. An input of 0 also yields 0.
    if (value > std::numeric_limits<std::uint64_t>::max() - (alignment - 1))
    {
        return 0;
    }
    return (value + alignment - 1) / alignment * alignment;
}

// Guards both the map and the next id.
std::mutex g_registryMutex;
std::unordered_map<std::uint32_t, std::weak_ptr<Surface>> g_registry;
std::uint32_t g_nextId = 1;

} // namespace

std::uint64_t AlignSurfaceBytesPerRow(std::uint64_t bytes) noexcept
{
    return RoundUp(bytes, 64);
}

std::uint64_t AlignSurfaceAllocationSize(std::uint64_t bytes) noexcept
{
    return RoundUp(bytes, kPage);
}

struct Surface::Impl
{
    int descriptor = -1;
    std::uint8_t* mapping = nullptr;
    std::uint64_t mappingSize = 0;
    std::uint32_t id = 0;

    // Valid only once the mapping is set. mmap returns page-aligned memory, so the fixed offsets
    // give the atomic fields their alignment.
    SurfaceHeader& Header() const noexcept { return *reinterpret_cast<SurfaceHeader*>(mapping); }
    std::atomic_ref<std::uint32_t> UseCount() const noexcept { return std::atomic_ref(Header().useCount); }
    std::atomic_ref<std::uint64_t> Publication() const noexcept { return std::atomic_ref(Header().publication); }
    std::atomic_ref<std::uint32_t> FutexWord() const noexcept { return std::atomic_ref(Header().futexWord); }

    // The defaults -1 and null mark what was not acquired, so a factory can return early at any
    // step and leave the cleanup to this destructor.
    ~Impl()
    {
        if (mapping != nullptr)
        {
            munmap(mapping, mappingSize);
        }
        if (descriptor >= 0)
        {
            close(descriptor);
        }
    }
};

Surface::Surface(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Runs once the last shared owner is gone, so this surface's own entry has already expired and is
// removed. The memory is unmapped after the body, when the impl member is destroyed.
Surface::~Surface()
{
    std::lock_guard guard(g_registryMutex);
    auto found = g_registry.find(impl_->id);
    if (found != g_registry.end() && found->second.expired())
    {
        g_registry.erase(found);
    }
}

namespace
{

std::shared_ptr<Surface> Register(std::shared_ptr<Surface> surface, std::uint32_t& id)
{
    std::lock_guard guard(g_registryMutex);
    // After 4294967295 the counter wraps to 0, which is skipped, as are ids still registered. The
    // id is written under the lock, before a lookup can find the surface.
    do
    {
        id = g_nextId++;
    } while (id == 0 || g_registry.count(id) != 0);
    g_registry[id] = surface;
    return surface;
}

} // namespace

std::shared_ptr<Surface> Surface::Create(const SurfaceProperties& properties)
{
    // The offset 0 is a placeholder; the planar path assigns the real one.
    const SurfacePlane plane{0, properties.bytesPerRow, properties.width, properties.height};
    return CreatePlanar(properties, &plane, 1);
}

std::shared_ptr<Surface> Surface::CreatePlanar(const SurfaceProperties& properties, const SurfacePlane* planes,
                                               std::uint32_t planeCount)
{
    // The allocation size covers the planes only, in whole pages; the header page is added to it
    // later.
    if (planeCount == 0 || planeCount > 4 || properties.width == 0 || properties.height == 0 ||
        properties.allocationSize == 0 || properties.allocationSize % kPage != 0)
    {
        return nullptr;
    }
    SurfacePlane laidOut[4]{};
    std::uint64_t offset = kHeaderBytes;
    for (std::uint32_t i = 0; i < planeCount; ++i)
    {
        laidOut[i] = planes[i];
        // Offsets from the caller are ignored. With 128-byte rows, a 100-row plane takes 12800
        // bytes, rounded to 16384, so it starts at 4096 and the next plane at 20480.
        laidOut[i].offset = offset;
        const std::uint64_t bytes = RoundUp(planes[i].bytesPerRow * planes[i].height, kPage);
        if (planes[i].bytesPerRow == 0 || planes[i].bytesPerRow % 64 != 0 || bytes == 0)
        {
            return nullptr;
        }
        offset += bytes;
    }
    if (offset - kHeaderBytes > properties.allocationSize)
    {
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->mappingSize = kHeaderBytes + properties.allocationSize;
    impl->descriptor = static_cast<int>(syscall(SYS_memfd_create, "orvex-surface", MFD_CLOEXEC));
    // Growing the file fills it with zeros, which is why the use count, publication counter and
    // futex word are not set below.
    if (impl->descriptor < 0 || ftruncate(impl->descriptor, static_cast<off_t>(impl->mappingSize)) != 0)
    {
        return nullptr;
    }
    void* mapping = mmap(nullptr, impl->mappingSize, PROT_READ | PROT_WRITE, MAP_SHARED, impl->descriptor, 0);
    if (mapping == MAP_FAILED)
    {
        return nullptr;
    }
    impl->mapping = static_cast<std::uint8_t*>(mapping);
    SurfaceHeader& header = impl->Header();
    header.magic = kMagic;
    header.version = kVersion;
    header.width = properties.width;
    header.height = properties.height;
    header.bytesPerElement = properties.bytesPerElement;
    header.pixelFormat = properties.pixelFormat;
    header.bytesPerRow = properties.bytesPerRow;
    header.allocationSize = properties.allocationSize;
    header.planeCount = planeCount;
    std::copy(laidOut, laidOut + planeCount, header.planes);
    // The impl is moved into the surface next, yet registration must still write its id; the
    // surface keeps the object alive at this address.
    Impl* raw = impl.get();
    auto surface = std::shared_ptr<Surface>(new Surface(std::move(impl)));
    return Register(std::move(surface), raw->id);
}

std::shared_ptr<Surface> Surface::Lookup(std::uint32_t id)
{
    std::lock_guard guard(g_registryMutex);
    auto found = g_registry.find(id);
    // Gives empty too when the last owner has gone but the destructor has not yet erased the
    // entry.
    return found == g_registry.end() ? nullptr : found->second.lock();
}

std::shared_ptr<Surface> Surface::FromDescriptor(int descriptor)
{
    struct stat status{};
    // A file shorter than the header page could not be read through the mapping below.
    if (descriptor < 0 || fstat(descriptor, &status) != 0 || status.st_size < static_cast<off_t>(kHeaderBytes))
    {
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->descriptor = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    impl->mappingSize = static_cast<std::uint64_t>(status.st_size);
    if (impl->descriptor < 0)
    {
        return nullptr;
    }
    void* mapping = mmap(nullptr, impl->mappingSize, PROT_READ | PROT_WRITE, MAP_SHARED, impl->descriptor, 0);
    if (mapping == MAP_FAILED)
    {
        return nullptr;
    }
    impl->mapping = static_cast<std::uint8_t*>(mapping);
    const SurfaceHeader& header = impl->Header();
    if (header.magic != kMagic || header.version != kVersion || header.planeCount == 0 || header.planeCount > 4 ||
        header.allocationSize + kHeaderBytes > impl->mappingSize)
    {
        return nullptr;
    }
    for (std::uint32_t i = 0; i < header.planeCount; ++i)
    {
        const SurfacePlane& plane = header.planes[i];
        if (plane.offset < kHeaderBytes || plane.offset > impl->mappingSize ||
            plane.bytesPerRow * plane.height > impl->mappingSize - plane.offset)
        {
            return nullptr;
        }
    }
    Impl* raw = impl.get();
    auto surface = std::shared_ptr<Surface>(new Surface(std::move(impl)));
    // Importing the same descriptor twice gives two surfaces with separate ids and mappings,
    // sharing one header and its counters.
    return Register(std::move(surface), raw->id);
}

std::uint32_t Surface::Id() const noexcept
{
    return impl_->id;
}

int Surface::Descriptor() const noexcept
{
    return impl_->descriptor;
}

SurfaceProperties Surface::Properties() const noexcept
{
    const SurfaceHeader& header = impl_->Header();
    // Positional: the pixel format comes last here, unlike in the header.
    return {header.width, header.height, header.bytesPerElement, header.bytesPerRow, header.allocationSize,
            header.pixelFormat};
}

std::uint32_t Surface::PlaneCount() const noexcept
{
    return impl_->Header().planeCount;
}

SurfacePlane Surface::Plane(std::uint32_t index) const noexcept
{
    return index < PlaneCount() ? impl_->Header().planes[index] : SurfacePlane{};
}

std::uint8_t* Surface::PlaneData(std::uint32_t index) noexcept
{
    // Plane offsets count from the start of the mapping, header included. The pointer is valid
    // only while the surface lives.
    return index < PlaneCount() ? impl_->mapping + impl_->Header().planes[index].offset : nullptr;
}

std::uint32_t Surface::UseCount() const noexcept
{
    return impl_->UseCount().load();
}

void Surface::IncrementUseCount() noexcept
{
    impl_->UseCount().fetch_add(1);
}

void Surface::DecrementUseCount() noexcept
{
    auto count = impl_->UseCount();
    std::uint32_t current = count.load();
    // Stops at 0, where a plain subtraction would wrap to 4294967295. A failed exchange reloads
    // the current count, so the zero test is repeated on the fresh value.
    while (current != 0 && !count.compare_exchange_weak(current, current - 1))
    {
    }
}

std::uint64_t Surface::PublicationCounter() const noexcept
{
    return impl_->Publication().load(std::memory_order_acquire);
}

void Surface::Publish(std::uint64_t value) noexcept
{
    // The counter is stored before the futex word changes, and the wake comes last, so a waiter
    // that sees the new word also sees the new counter.
    impl_->Publication().store(value, std::memory_order_release);
    impl_->FutexWord().fetch_add(1, std::memory_order_release);
    // The wake is not the process-private kind, since waiters may have the page mapped in other
    // processes.
    syscall(SYS_futex, &impl_->Header().futexWord, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

bool Surface::WaitForPublication(std::uint64_t value, std::uint64_t timeoutNanoseconds) const noexcept
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::nanoseconds(timeoutNanoseconds);
    for (;;)
    {
        // The word must be read before the counter. If it is 7 and a publication makes it 8 after
        // the counter check, the kernel finds 8 instead of 7 and returns at once, so the wake is
        // not lost.
        const std::uint32_t word = impl_->FutexWord().load(std::memory_order_acquire);
        if (PublicationCounter() >= value)
        {
            return true;
        }
        const auto now = std::chrono::steady_clock::now();
        // Tested after the counter, so a time-out of 0 still checks once.
        if (now >= deadline)
        {
            return false;
        }
        // The futex wait takes a relative time, so the remainder is recomputed on each pass and
        // early wakes do not extend the deadline. 1500000000 ns left becomes 1 s and 500000000 ns.
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now).count();
        timespec wait{static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
        // The result is not needed: after a wake, a signal, a changed word or a time-out, the loop
        // checks counter and clock again.
        syscall(SYS_futex, &impl_->Header().futexWord, FUTEX_WAIT, word, &wait, nullptr, 0);
    }
}

} // namespace Orvex::Platform::Gpu
