/*
 * Copies frames borrowed from a producer into textures the renderer owns, so that the result no
 * longer depends on the producer's memory. BeginCopy checks the frame, takes an idle destination
 * slot from the source's pool, records the plane copies and commits them without waiting. The
 * returned BorrowedFrameCopy must be completed: Complete waits for the GPU and only then hands out
 * the textures or a failed resource. A slot stays busy until the last reference to the result's
 * retention is gone. One mutex guards the map of pools and another guards the slots of each pool,
 * while the counters are atomic.
 */
#include "runtime/graphics/BorrowedFrameImporter.h"

#include "platform-linux/gpu/GpuSurface.h"
#include "runtime/graphics/GraphicsContracts.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <syslog.h>
#include <unordered_map>

namespace Orvex::Native::Runtime::Av
{

// Turns a requested region into one that lies inside the frame and can be cut from all its planes.
// On failure it returns false and leaves resolved untouched.
bool ResolveGpuFrameRegion(const OrvexRuntimeVideoFormatDescriptor& format, GpuFrameRegion requested,
                           GpuFrameRegion& resolved) noexcept
{
    const std::uint32_t width = format.width;
    const std::uint32_t height = format.height;
    if (width == 0 || height == 0)
    {
        return false;
    }
    // An all-zero request stands for the whole frame. A request with an offset but no size does
    // not, and fails the test below.
    if (requested.x == 0 && requested.y == 0 && requested.width == 0 && requested.height == 0)
    {
        requested = {0, 0, width, height};
    }
    // The offsets are tested first, so the subtractions cannot wrap, and subtracting avoids the
    // overflow that x plus width could have. With a width of 1920, x = 1900 and a requested width
    // of 40, only 20 pixels are left and the region is refused.
    if (requested.width == 0 || requested.height == 0 || requested.x >= width || requested.y >= height ||
        width - requested.x < requested.width || height - requested.y < requested.height)
    {
        return false;
    }
    const bool whole = requested.x == 0 && requested.y == 0 && requested.width == width && requested.height == height;
    // Alignment matters only for a cut. A whole frame may have odd sizes, as PlaneShapes rounds
    // its half planes up.
    if (!whole)
    {
        // Two neighbouring pixels share one four-byte group in these packed formats, so a cut may
        // not start or end inside a pair.
        if ((format.pixelFormat == ORVEX_RUNTIME_PIXEL_FORMAT_YUYV ||
             format.pixelFormat == ORVEX_RUNTIME_PIXEL_FORMAT_UYVY) &&
            (requested.x % 2 != 0 || requested.width % 2 != 0))
        {
            return false;
        }
        // The plane count comes from the descriptor, so it is capped at four before it is used as
        // an index.
        const std::uint32_t planes = std::min<std::uint32_t>(format.planeCount, 4);
        for (std::uint32_t p = 0; p < planes; ++p)
        {
            const std::uint32_t horizontal = format.planes[p].horizontalSubsampling;
            const std::uint32_t vertical = format.planes[p].verticalSubsampling;
            // A subsampling of zero is refused before it can be used as a divisor. For a plane
            // subsampled by 2, x = 100 with a width of 640 passes and x = 101 does not.
            if (horizontal == 0 || vertical == 0 || requested.x % horizontal != 0 ||
                requested.width % horizontal != 0 || requested.y % vertical != 0 || requested.height % vertical != 0)
            {
                return false;
            }
        }
    }
    resolved = requested;
    return true;
}

} // namespace Orvex::Native::Runtime::Av

namespace Orvex::Native::Graphics
{
namespace
{

namespace Gpu = Platform::Gpu;

// The size is in texels of the plane's texture, which need not be pixels of the frame.
struct PlaneShape
{
    std::uint32_t format = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The texture format and size of each plane of an importable frame of w × h.
bool PlaneShapes(std::uint32_t pixelFormat, std::uint32_t width, std::uint32_t height, PlaneShape (&planes)[3],
                 std::uint32_t& count)
{
    // Halves are rounded up without adding 1 first, which could overflow: 1919 gives 959 + 1 =
    // 960.
    const std::uint32_t halfWidth = width / 2 + width % 2;
    const std::uint32_t halfHeight = height / 2 + height % 2;
    count = 1;
    switch (pixelFormat)
    {
    case ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8:
        planes[0] = {Gpu::kPixelFormatBGRA8Unorm, width, height};
        return true;
    case ORVEX_RUNTIME_PIXEL_FORMAT_RGBA8:
        planes[0] = {Gpu::kPixelFormatRGBA8Unorm, width, height};
        return true;
    case ORVEX_RUNTIME_PIXEL_FORMAT_NV12:
        planes[0] = {Gpu::kPixelFormatR8Unorm, width, height};
        planes[1] = {Gpu::kPixelFormatRG8Unorm, halfWidth, halfHeight};
        count = 2;
        return true;
    case ORVEX_RUNTIME_PIXEL_FORMAT_I420:
        planes[0] = {Gpu::kPixelFormatR8Unorm, width, height};
        planes[1] = {Gpu::kPixelFormatR8Unorm, halfWidth, halfHeight};
        planes[2] = {Gpu::kPixelFormatR8Unorm, halfWidth, halfHeight};
        count = 3;
        return true;
    case ORVEX_RUNTIME_PIXEL_FORMAT_RGBA16_FLOAT:
        planes[0] = {Gpu::kPixelFormatRGBA16Float, width, height};
        return true;
    case ORVEX_RUNTIME_PIXEL_FORMAT_YUYV:
    case ORVEX_RUNTIME_PIXEL_FORMAT_UYVY:
        // One RGBA texel holds two packed pixels, so a row of 1280 pixels becomes 640 texels of
        // four bytes.
        planes[0] = {Gpu::kPixelFormatRGBA8Unorm, halfWidth, height};
        return true;
    default:
        return false;
    }
}

// Thins out repeated log lines: failures 1 to 4 are logged, then those whose count is a power of
// two, such as 8, 16 and 32.
bool IsLoggedFailure(std::uint64_t count)
{
    return count < 5 || (count & (count - 1)) == 0;
}

bool SameIdentity(const OrvexGpuDeviceIdentity& a, const OrvexGpuDeviceIdentity& b)
{
    return a.backend == b.backend && a.reservedIdentity == b.reservedIdentity && a.registryId == b.registryId &&
           a.reservedIdentity2 == b.reservedIdentity2;
}

// An identity that names the backend but no particular device. Begin accepts it only for surfaces
// with surface-use synchronization.
bool IsGenericIdentity(const OrvexGpuDeviceIdentity& identity)
{
    return identity.size == 32 && identity.backend == ORVEX_GPU_BACKEND_VULKAN && identity.reservedIdentity == 0 &&
           identity.registryId == 0 && identity.reservedIdentity2 == 0;
}

// One reusable set of destination textures, with the format and size it was made for. An empty
// first texture marks a slot whose set has not been made.
struct DestinationSlot
{
    Core::GpuContextLease context;
    std::shared_ptr<Gpu::Texture> textures[4];
    std::uint32_t format = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t planes = 0;
    // Set when a copy takes the slot and cleared by the holder's deleter, both under the pool's
    // mutex.
    bool busy = false;
};

// Shared by the map and by the holders of running or finished copies, so it can outlive its entry
// in the map.
struct DestinationPool
{
    std::mutex mutex;
    std::vector<std::unique_ptr<DestinationSlot>> slots;
};

} // namespace

// The state behind the importer. Completions keep it alive through shared_from_this, so a copy can
// still be finished after the importer itself is gone.
struct BorrowedFrameImporter::Impl : std::enable_shared_from_this<Impl>
{
    std::shared_ptr<void> ownerToken;
    Core::GpuContextLease lease;
    std::shared_ptr<Gpu::Device> device;
    std::uint64_t deviceRevision = 0;
    // Guards only the map. It is released before a pool's own mutex is taken, so making textures
    // for one source does not hold up the others.
    mutable std::mutex poolsMutex;
    std::unordered_map<std::wstring, std::shared_ptr<DestinationPool>> pools;
    std::atomic<std::uint64_t> attempts{0};
    std::atomic<std::uint64_t> completed{0};
    // Counts rejected frames as well as transfers that did not complete, so both share the
    // thinning of the log.
    std::atomic<std::uint64_t> failures{0};
    std::atomic<std::uint64_t> setsCreated{0};
    std::atomic<std::uint64_t> setsReused{0};
    std::atomic<std::uint64_t> planesWrapped{0};

    BorrowedFrameCopy Begin(const std::wstring& sourceId, const OrvexRuntimeGpuTextureFrameView& view,
                            const Runtime::Av::GpuFrameRegion& region);
};

// Finishes the copy held so far before taking over the other one, since dropping it unfinished
// could free its slot while the GPU still writes to it.
BorrowedFrameCopy& BorrowedFrameCopy::operator=(BorrowedFrameCopy&& other) noexcept
{
    if (this != &other)
    {
        Complete();
        resource_ = std::move(other.resource_);
        completion_ = std::move(other.completion_);
    }
    return *this;
}

// Blocks until a pending copy is done, for the same reason as the assignment; the resource is
// discarded.
BorrowedFrameCopy::~BorrowedFrameCopy()
{
    Complete();
}

// Waits for the copy if there is one and gives up the resource, so a second call returns an empty
// one. Without a completion, as for a rejected frame, the stored resource is returned as it is.
Platform::RetainedGpuResource BorrowedFrameCopy::Complete()
{
    // A moved-from member has no guaranteed value, so it is cleared explicitly to keep the
    // completion from running twice.
    Completion completion = std::move(completion_);
    completion_ = nullptr;
    Platform::RetainedGpuResource resource = std::move(resource_);
    resource_ = Platform::RetainedGpuResource{};
    if (!completion)
    {
        return resource;
    }
    const std::uint32_t status = completion();
    if (status == 0)
    {
        return resource;
    }
    // The local resource is dropped on return, and its slot becomes free if nobody else retains
    // it. This happens after the wait, not before.
    return Platform::RetainedGpuResource::Failed(status);
}

BorrowedFrameImporter::BorrowedFrameImporter(const GraphicsDevice& device, std::uint64_t deviceRevision,
                                             std::shared_ptr<void> ownerToken)
{
    // Must be owned by a shared_ptr, because Begin calls shared_from_this.
    auto impl = std::make_shared<Impl>();
    impl->ownerToken = std::move(ownerToken);
    impl->lease = device.AcquireNativeGpuContext(deviceRevision);
    if (!impl->lease.Available())
    {
        throw GraphicsException("The Metal graphics context is unavailable.");
    }
    impl->device = device.Device();
    impl->deviceRevision = deviceRevision;
    impl_ = std::move(impl);
}

// Turns exceptions from Begin into a failed resource, so callers handle one kind of error. The
// attempt is counted before the work starts and ends up as either completed or failed.
BorrowedFrameCopy BorrowedFrameImporter::BeginCopy(const std::wstring& sourceId,
                                                   const OrvexRuntimeGpuTextureFrameView& view,
                                                   const Runtime::Av::GpuFrameRegion& region)
{
    if (!impl_)
    {
        return {};
    }
    impl_->attempts.fetch_add(1);
    try
    {
        return impl_->Begin(sourceId, view, region);
    }
    catch (const GraphicsException& error)
    {
        const std::uint64_t count = impl_->failures.fetch_add(1) + 1;
        if (IsLoggedFailure(count))
        {
            syslog(LOG_ERR, "Orvex GPU import rejected: %s (native=%d, kind=%u, format=%u, width=%u, height=%u)",
                   error.what(), error.NativeError(), view.resource.handleKind, view.format.pixelFormat,
                   view.format.width, view.format.height);
        }
        // No completion is attached, so Complete returns this failed resource at once without
        // waiting.
        return BorrowedFrameCopy(Platform::RetainedGpuResource::Failed(static_cast<std::uint32_t>(error.NativeError())),
                                 nullptr);
    }
    catch (...)
    {
        impl_->failures.fetch_add(1);
        return BorrowedFrameCopy(Platform::RetainedGpuResource::Failed(12), nullptr);
    }
}

// Does the checks, the slot choice and the recording. A throw before the commit leaves no GPU work
// behind, and the holder gives the slot back on the way out.
BorrowedFrameCopy BorrowedFrameImporter::Impl::Begin(const std::wstring& sourceId,
                                                     const OrvexRuntimeGpuTextureFrameView& view,
                                                     const Runtime::Av::GpuFrameRegion& region)
{
    Runtime::Av::GpuFrameRegion resolved;
    if (!Runtime::Av::ResolveGpuFrameRegion(view.format, region, resolved))
    {
        throw GraphicsException("The borrowed GPU frame content region is invalid.", 22);
    }
    const OrvexGpuTextureResource& resource = view.resource;
    const std::uint32_t kind = resource.handleKind;
    const bool surfaceKind = kind == ORVEX_GPU_HANDLE_KIND_SURFACE_ID || kind == ORVEX_GPU_HANDLE_KIND_SURFACE_DESCRIPTOR;
    // The frame must come from the device this importer leases. The exception is a surface with
    // surface-use synchronization, whose identity may be generic.
    const bool sameDevice =
        SameIdentity(resource.deviceIdentity, lease.context.adapter) ||
        (surfaceKind && view.synchronization.kind == ORVEX_GPU_SYNCHRONIZATION_SURFACE_USE &&
         IsGenericIdentity(resource.deviceIdentity));
    if (!sameDevice || sourceId.empty() || resource.backend != ORVEX_GPU_BACKEND_VULKAN ||
        (!surfaceKind && kind != ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS) ||
        (resource.flags & ORVEX_GPU_TEXTURE_FLAG_BORROWED) == 0 || view.format.width == 0 || view.format.height == 0)
    {
        throw GraphicsException("A borrowed Metal frame did not match the active graphics device.");
    }
    // Unknown formats count as one plane here; they are turned away later, when no destination
    // texture can be shaped for them.
    const std::uint32_t planesNeeded = view.format.pixelFormat == ORVEX_RUNTIME_PIXEL_FORMAT_NV12   ? 2
                                       : view.format.pixelFormat == ORVEX_RUNTIME_PIXEL_FORMAT_I420 ? 3
                                                                                                    : 1;
    if (resource.planeCount < planesNeeded)
    {
        throw GraphicsException("The borrowed Metal frame plane layout is unsupported.");
    }

    // A copy of the pointer keeps the pool usable even if RemoveSource erases the entry meanwhile.
    std::shared_ptr<DestinationPool> pool;
    {
        std::lock_guard guard(poolsMutex);
        auto& entry = pools[sourceId];
        if (!entry)
        {
            entry = std::make_shared<DestinationPool>();
        }
        pool = entry;
    }
    // The destination planes have the size of the cut region, while the second set describes the
    // full frame and serves to check the source planes.
    PlaneShape destination[3];
    PlaneShape whole[3];
    std::uint32_t planeCount = 0;
    const bool known = PlaneShapes(view.format.pixelFormat, resolved.width, resolved.height, destination, planeCount);
    PlaneShapes(view.format.pixelFormat, view.format.width, view.format.height, whole, planeCount);
    DestinationSlot* slot = nullptr;
    {
        std::lock_guard guard(pool->mutex);
        // A slot fits only on an exact match. A larger one is not reused, since its textures would
        // not have the size of the region.
        auto fits = [&](const DestinationSlot& candidate) {
            return !candidate.busy && candidate.format == view.format.pixelFormat &&
                   candidate.width == resolved.width && candidate.height == resolved.height &&
                   candidate.planes == planesNeeded;
        };
        auto found = std::find_if(pool->slots.begin(), pool->slots.end(), [&](const auto& s) { return fits(*s); });
        if (found == pool->slots.end())
        {
            // No match: an idle slot of another shape is replaced before the pool grows, so a
            // source that changes its size does not collect old textures. Only when every slot is
            // busy is a new one added, up to kPoolSlots.
            found = std::find_if(pool->slots.begin(), pool->slots.end(), [](const auto& s) { return !s->busy; });
            if (found != pool->slots.end())
            {
                *found = std::make_unique<DestinationSlot>();
            }
            else if (pool->slots.size() < BorrowedFrameImporter::kPoolSlots)
            {
                pool->slots.push_back(std::make_unique<DestinationSlot>());
                found = std::prev(pool->slots.end());
            }
            else
            {
                throw GraphicsException("The Metal borrowed-frame pool is exhausted.", 12);
            }
        }
        slot = found->get();
        if (!slot->textures[0])
        {
            if (!known)
            {
                throw GraphicsException("A renderer-owned Metal source texture format is unsupported.");
            }
            // Runs under the pool's mutex, so only frames of the same source wait while textures
            // are made.
            for (std::uint32_t p = 0; p < planesNeeded; ++p)
            {
                slot->textures[p] = Gpu::Texture::Create(device, destination[p].format, destination[p].width,
                                                         destination[p].height, Gpu::kTextureUsageShaderRead,
                                                         Gpu::StorageMode::Private);
                if (!slot->textures[p])
                {
                    // Clears the planes already made, because a filled first texture would make a
                    // half-built set look ready. The slot stays in the pool, idle.
                    for (std::shared_ptr<Gpu::Texture>& made : slot->textures)
                    {
                        made.reset();
                    }
                    throw GraphicsException("A renderer-owned Metal source texture could not be created.", 12);
                }
            }
            // The slot keeps its own lease, so the context stays held as long as the textures,
            // even beyond the importer.
            slot->context = lease;
            slot->format = view.format.pixelFormat;
            slot->width = resolved.width;
            slot->height = resolved.height;
            slot->planes = planesNeeded;
            setsCreated.fetch_add(1);
        }
        else
        {
            setsReused.fetch_add(1);
        }
        // Set under the same lock as the search, so two frames cannot take one slot.
        slot->busy = true;
    }
    // Releasing the holder frees the slot again; it keeps the pool alive until then.
    std::shared_ptr<void> holder(slot, [pool](DestinationSlot* released) {
        std::lock_guard guard(pool->mutex);
        released->busy = false;
    });

    if (!lease.context.device || !lease.context.commandQueue)
    {
        throw GraphicsException("The Metal graphics context is unavailable.");
    }
    auto commandBuffer = Gpu::CommandBuffer::Create(device);
    if (!commandBuffer)
    {
        throw GraphicsException("A Metal frame-copy command buffer could not be created.");
    }
    const OrvexGpuSynchronizationPoint& point = view.synchronization;
    // Kept beyond this block, because the release below may signal the same event.
    std::shared_ptr<Gpu::SharedEvent> acquire;
    if (point.kind == ORVEX_GPU_SYNCHRONIZATION_SHARED_EVENT)
    {
        acquire = Gpu::SharedEvent::FromHandle(point.waitEvent);
        if (!acquire || acquire->OwningDevice().get() != device.get())
        {
            throw GraphicsException("The Metal frame synchronization event is invalid.");
        }
        // Recorded before the copies, so the GPU does not read the frame until the producer's
        // event reaches the value.
        commandBuffer->WaitForEvent(acquire, point.waitValue);
    }
    else if (point.kind != ORVEX_GPU_SYNCHRONIZATION_PRODUCER_DONE && point.kind != ORVEX_GPU_SYNCHRONIZATION_SURFACE_USE)
    {
        // The two other accepted kinds need no wait in the command buffer.
        throw GraphicsException("The Metal frame synchronization contract is unsupported.");
    }

    // Plane p's copied region in the source plane's own pixels.
    auto sourceRegion = [&](std::uint32_t p) {
        // The offset starts in frame pixels and is halved where the plane is smaller; the size
        // comes from the destination plane and is already in its texels. A region at x = 100, y =
        // 20 of 640 × 360 in NV12 gives a chroma copy at 50, 10 of 320 × 180.
        Gpu::Region copy{resolved.x, resolved.y, destination[p].width, destination[p].height};
        const bool packed = view.format.pixelFormat == ORVEX_RUNTIME_PIXEL_FORMAT_YUYV ||
                            view.format.pixelFormat == ORVEX_RUNTIME_PIXEL_FORMAT_UYVY;
        // The chroma planes (NV12's one, I420's two) are subsampled both ways.
        if (p >= 1 || packed)
        {
            // A packed texel spans two pixels across but only one row, so x is halved for it and y
            // is not.
            copy.x = resolved.x / 2 + resolved.x % 2;
        }
        if (p >= 1)
        {
            copy.y = resolved.y / 2 + resolved.y % 2;
        }
        return copy;
    };
    if (surfaceKind)
    {
        std::shared_ptr<Gpu::Surface> surface =
            kind == ORVEX_GPU_HANDLE_KIND_SURFACE_ID
                ? Gpu::Surface::Lookup(static_cast<std::uint32_t>(resource.handle))
                : Gpu::Surface::FromDescriptor(static_cast<int>(resource.handle));
        if (!surface)
        {
            throw GraphicsException("The borrowed IOSurface is unavailable.", 2);
        }
        for (std::uint32_t p = 0; p < planesNeeded; ++p)
        {
            const Gpu::SurfacePlane plane = surface->Plane(p);
            const std::uint32_t bytesPerPixel = Gpu::BytesPerPixel(whole[p].format);
            // The surface may be larger than the frame but not smaller, and is measured against
            // the full frame even for a small region. Rows must hold a whole number of texels,
            // since the copy below takes the row length in bytes.
            if (p >= surface->PlaneCount() || plane.width < whole[p].width || plane.height < whole[p].height ||
                plane.bytesPerRow < static_cast<std::uint64_t>(whole[p].width) * bytesPerPixel ||
                plane.bytesPerRow % bytesPerPixel != 0)
            {
                throw GraphicsException("A borrowed Metal texture plane is unavailable.");
            }
            // Spans the plane from its start, as the copy's offset is counted from there.
            const std::uint64_t bytes = Gpu::AlignSurfaceAllocationSize(plane.bytesPerRow * plane.height);
            auto memory = Gpu::Buffer::Import(device, surface->PlaneData(p), bytes, surface);
            if (!memory)
            {
                throw GraphicsException("A borrowed Metal texture plane is unavailable.");
            }
            planesWrapped.fetch_add(1);
            const Gpu::Region copy = sourceRegion(p);
            // The source offset is in bytes. With rows of 2048 bytes, a chroma copy at 50, 10 with
            // two bytes per texel starts at 10 × 2048 + 50 × 2 = 20580.
            commandBuffer->CopyBufferToTexture(memory, copy.y * plane.bytesPerRow + copy.x * bytesPerPixel,
                                               static_cast<std::uint32_t>(plane.bytesPerRow), slot->textures[p],
                                               Gpu::Region{0, 0, copy.width, copy.height});
        }
    }
    else
    {
        for (std::uint32_t p = 0; p < planesNeeded; ++p)
        {
            auto texture = Gpu::Texture::FromHandle(resource.planes[p].handle);
            // Unlike a surface, a texture must match the frame's plane exactly and belong to the
            // same device.
            if (!texture || texture->OwningDevice().get() != device.get() || texture->Format() != whole[p].format ||
                texture->Width() != whole[p].width || texture->Height() != whole[p].height)
            {
                throw GraphicsException("A borrowed Metal texture plane is unavailable.");
            }
            commandBuffer->CopyTexture(texture, sourceRegion(p), slot->textures[p], 0, 0);
        }
    }
    // A release value of 0 means the producer expects no signal. Recorded after the copies, the
    // signal tells it that the frame has been read.
    if (point.kind == ORVEX_GPU_SYNCHRONIZATION_SHARED_EVENT && point.releaseValue != 0)
    {
        // Without a release event of its own, the frame is released on the event it was acquired
        // with.
        auto release = point.releaseEvent != 0 ? Gpu::SharedEvent::FromHandle(point.releaseEvent) : acquire;
        if (!release || release->OwningDevice().get() != device.get())
        {
            throw GraphicsException("The Metal frame release event is invalid.");
        }
        commandBuffer->SignalEvent(release, point.releaseValue);
    }

    Platform::RetainedGpuResource result;
    // The result carries the holder, so the slot stays busy for as long as someone retains the
    // resource.
    result.retention = holder;
    result.primaryTexture = slot->textures[0];
    result.textureCount = planesNeeded;
    for (std::uint32_t p = 0; p < planesNeeded; ++p)
    {
        result.textures[p] = slot->textures[p];
        result.textureRecords[p].size = sizeof(OrvexGpuTexturePlane);
        result.textureRecords[p].handle = slot->textures[p]->Handle();
        result.textureRecords[p].planeIndex = p;
    }
    result.handle = result.textureRecords[0].handle;
    // Holds only if the copy succeeds; Complete replaces the whole resource when the completion
    // reports another status.
    result.status = 0;
    result.adapterIdentity = lease.context.adapter;
    result.synchronization.size = sizeof(OrvexGpuSynchronizationPoint);
    result.resourceKind = ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS;
    result.rendererOwned = true;
    result.deviceRevision = deviceRevision;
    result.copied = true;
    result.replacementHandleKind = ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS;
    result.replacementValue = result.handle;
    result.replacementIdentity = lease.context.adapter;

    auto self = shared_from_this();
    const auto start = std::chrono::steady_clock::now();
    commandBuffer->Commit();
    // Runs in the caller's thread when the copy is completed. It captures the importer's state and
    // the command buffer, so both last until then.
    BorrowedFrameCopy::Completion completion = [self, commandBuffer, start]() -> std::uint32_t {
        commandBuffer->Commit();
        commandBuffer->WaitUntilCompleted();
        if (commandBuffer->Status() == Gpu::kCommandBufferCompleted)
        {
            const std::uint64_t count = self->completed.fetch_add(1) + 1;
            // Logs one timing in 256 completed copies. The completion time runs from the commit to
            // the end of the wait, so it includes any delay before the caller completed the copy;
            // the GPU time does not.
            if (count % 256 == 0)
            {
                const double completionMs =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                // Nanoseconds to milliseconds: 2500000 becomes 2.5.
                const double gpuMs =
                    static_cast<double>(commandBuffer->GpuEndNanoseconds() - commandBuffer->GpuStartNanoseconds()) /
                    1e6;
                syslog(LOG_INFO, "Orvex capture transfer timing: completed=%llu completion_ms=%.3f gpu_ms=%.3f",
                       static_cast<unsigned long long>(count), completionMs, gpuMs);
            }
            return 0;
        }
        const std::uint64_t failures = self->failures.fetch_add(1) + 1;
        if (IsLoggedFailure(failures))
        {
            syslog(LOG_ERR, "Orvex GPU capture transfer did not complete.");
        }
        return 5;
    };
    return BorrowedFrameCopy(std::move(result), std::move(completion));
}

// Only removes the pool from the map. Copies in use keep their pool and textures through their
// holders, and a later frame with the same id starts a new pool.
void BorrowedFrameImporter::RemoveSource(const std::wstring& sourceId)
{
    if (!impl_ || sourceId.empty())
    {
        return;
    }
    std::lock_guard guard(impl_->poolsMutex);
    impl_->pools.erase(sourceId);
}

// Lists sources that have a pool, in no particular order. A source appears once a frame has passed
// the first checks, even if its copy failed afterwards.
std::vector<std::wstring> BorrowedFrameImporter::SourceIds() const
{
    std::vector<std::wstring> ids;
    if (!impl_)
    {
        return ids;
    }
    std::lock_guard guard(impl_->poolsMutex);
    for (const auto& entry : impl_->pools)
    {
        ids.push_back(entry.first);
    }
    return ids;
}

// Without state the snapshot keeps its default values. The counters are read one by one, so they
// may not agree with each other while copies are running.
BorrowedFrameImportSnapshot BorrowedFrameImporter::Snapshot() const
{
    BorrowedFrameImportSnapshot snapshot;
    if (!impl_)
    {
        return snapshot;
    }
    snapshot.available = true;
    snapshot.attempts = impl_->attempts.load();
    snapshot.completed = impl_->completed.load();
    snapshot.failures = impl_->failures.load();
    snapshot.destinationSetsCreated = impl_->setsCreated.load();
    snapshot.destinationSetsReused = impl_->setsReused.load();
    snapshot.surfacePlanesWrapped = impl_->planesWrapped.load();
    return snapshot;
}

} // namespace Orvex::Native::Graphics
