/*
 * Renders feeds and designer documents into pooled offscreen targets and hands the result out as
 * CPU pixels or as a shared GPU surface. Each path leases a slot from its stream's pool, gives the
 * target a fresh command buffer, lets the scene renderer encode into it, and then either commits
 * and describes the surface or copies the pixels back and waits. The order matters: the
 * publication value must be noted before rendering and checked before the commit. A lease keeps a
 * slot from being rendered into again until the last holder of the frame lets go.
 */
#include "runtime/graphics/GraphicsFrameExporter.h"

#include "foundation/memory/RecyclingAllocator.h"
#include "foundation/platform/ProcessIdentity.h"
#include "platform-linux/gpu/GpuSurface.h"
#include "runtime/av/VideoFormat.h"
#include "runtime/av/VideoFrameValidation.h"
#include "runtime/av/VisualFrameDiagnostics.h"
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/RenderTarget.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwchar>
#include <map>
#include <mutex>
#include <optional>
#include <syslog.h>

namespace Orvex::Native::Graphics
{
namespace
{

namespace Gpu = Platform::Gpu;
using Runtime::Diagnostics::RecordVisualFrameBoundary;
using Runtime::Diagnostics::VisualFrameBoundaryKind;
using Runtime::Diagnostics::VisualFramePathKind;

// Limit on the pools kept at once, one per stream key; a new key beyond it evicts an existing
// pool.
constexpr std::size_t kMaximumStreams = 64;
// Slots a stream may have in use at once. Publications that a frame cache retains get more, see
// PublicationCapacity.
constexpr std::uint64_t kFrameCapacity = 8;
constexpr std::uint32_t kMaximumOutputDimension = 16384;
// Each row of a readback buffer starts at a multiple of this many bytes, so the buffer's rows may
// be longer than the packed rows given to the caller.
constexpr std::uint32_t kReadbackRowAlignment = 256;
constexpr std::uint32_t kTransitionPreviewFeed = 11;
constexpr std::uint64_t kTargetUsage = Gpu::kTextureUsageShaderRead | Gpu::kTextureUsageRenderTarget;
// POSIX error numbers as GraphicsException carries them: 16 is EBUSY, 12 is ENOMEM.
constexpr std::int64_t kBusy = 16;
constexpr std::int64_t kExhausted = 12;
constexpr std::uint32_t kTimingLoggedFirst = 8;
constexpr std::uint32_t kTimingLogInterval = 300;
constexpr wchar_t kDesignerAssetStream[] = L"motion-template-png-asset";
// Results of PublishDisplayFeedSourceFrame besides 0, which means that the sink admitted the
// frame.
constexpr std::uint32_t kNoFreeSlot = 2;
constexpr std::uint32_t kNothingToPublish = 1;

// The GPU layer's format of a runtime output format.
std::uint32_t TextureFormatOf(OrvexRuntimePixelFormat format)
{
    switch (format)
    {
    // Both formats share one texture format, so the texture alone does not tell them apart; the
    // frame's description does.
    case ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8:
    case ORVEX_RUNTIME_PIXEL_FORMAT_BGRX8:
        return Gpu::kPixelFormatBGRA8Unorm;
    case ORVEX_RUNTIME_PIXEL_FORMAT_RGBA8:
        return Gpu::kPixelFormatRGBA8Unorm;
    case ORVEX_RUNTIME_PIXEL_FORMAT_R10G10B10A2:
        return Gpu::kPixelFormatRGB10A2Unorm;
    case ORVEX_RUNTIME_PIXEL_FORMAT_RGBA16:
        return Gpu::kPixelFormatRGBA16Unorm;
    case ORVEX_RUNTIME_PIXEL_FORMAT_RGBA16_FLOAT:
        return Gpu::kPixelFormatRGBA16Float;
    case ORVEX_RUNTIME_PIXEL_FORMAT_RGBA32_FLOAT:
        return Gpu::kPixelFormatRGBA32Float;
    default:
        throw GraphicsException("The requested Metal output texture format is unsupported.");
    }
}

// Turns a pixel size of 0 into an exception, so that no row pitch or buffer size is ever computed
// from it.
std::uint32_t TextureBytesPerPixel(std::uint32_t textureFormat)
{
    const std::uint32_t bytes = Gpu::BytesPerPixel(textureFormat);
    if (bytes == 0)
    {
        throw GraphicsException("The requested Metal output format is unsupported.");
    }
    return bytes;
}

// Counts time in frames. At 60000/1001 the timebase becomes 1001/60000, so a value of 60 means 60
// * 1001 / 60000 = 1.001 seconds. If either part of the rate is 0, the value is dropped and the
// result is zero time on a nanosecond timebase, which the designer path uses on purpose to build a
// duration in nanoseconds.
OrvexRuntimeMediaTime MediaTime(std::int64_t value, std::uint32_t numerator, std::uint32_t denominator)
{
    OrvexRuntimeMediaTime time{};
    time.size = sizeof(OrvexRuntimeMediaTime);
    if (numerator == 0 || denominator == 0)
    {
        time.timebaseNumerator = 1;
        time.timebaseDenominator = 1'000'000'000;
        return time;
    }
    // A frame lasts denominator / numerator seconds.
    time.value = value;
    time.timebaseNumerator = denominator;
    time.timebaseDenominator = numerator;
    return time;
}

// The frame number itself is the presentation time, in units of one frame, and the duration is one
// such unit. Without a valid rate both become zero.
void StampFrameTimes(GraphicsOutputVideoFrame& frame, const GraphicsFrameTiming& timing)
{
    frame.presentationTime = MediaTime(static_cast<std::int64_t>(timing.frameNumber), timing.frameRateNumerator,
                                       timing.frameRateDenominator);
    frame.duration = MediaTime(1, timing.frameRateNumerator, timing.frameRateDenominator);
}

// One offscreen target of a pool with its readback buffer when it is read back.
struct FrameSlot
{
    RenderTarget target;
    std::shared_ptr<Gpu::Buffer> readback;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Bytes between row starts in the readback buffer; it stays 0 for a shared target, which has
    // no such buffer.
    std::uint32_t rowPitch = 0;
    std::uint32_t format = 0;
    bool cpuReadback = false;
    // Guarded by the pool's mutex. While it is set, the other fields belong to the lease holder
    // and are used without the lock.
    bool leased = false;
    // Frame number of the latest Acquire, used only to choose which pool to evict.
    std::uint64_t lastUse = 0;
    // The publication value the target had when the current render began.
    std::uint64_t publicationBaseline = 0;
};

// The slots of one stream. The mutex guards the slot list and the leased flags, since
// a lease may end on any thread.
struct FramePool
{
    std::mutex mutex;
    std::vector<std::shared_ptr<FrameSlot>> slots;
};

// Keeps a slot busy. The last holder commits what the slot's target still holds and
// frees the slot.
struct SlotLease
{
    // Shared ownership lets a pool outlive its entry in the exporter's map: after an eviction,
    // RemoveStream or Reset, the destructor can still lock the mutex and clear the flag.
    std::shared_ptr<FramePool> pool;
    std::shared_ptr<FrameSlot> slot;

    SlotLease(std::shared_ptr<FramePool> owner, std::shared_ptr<FrameSlot> held)
        : pool(std::move(owner)), slot(std::move(held))
    {
    }
    SlotLease(const SlotLease&) = delete;
    SlotLease& operator=(const SlotLease&) = delete;
    ~SlotLease()
    {
        // Commits before the slot is marked free, so no other render can take the target in
        // between. An exception must not leave a destructor, and the slot has to become free even
        // when the commit fails, so it is swallowed.
        try
        {
            slot->target.CommitDiscardedCommands();
        }
        catch (...)
        {
        }
        const std::lock_guard lock(pool->mutex);
        slot->leased = false;
    }
};

// Numbers the command buffers of the whole process, across exporters and streams, to choose which
// of them log their timing.
std::atomic<std::uint64_t> g_submissions{0};

bool InformationalLoggingOn() noexcept
{
    // An argument of 0 makes setlogmask return the current mask without changing it.
    return (::setlogmask(0) & LOG_MASK(LOG_INFO)) != 0;
}

// Holds the device and the renderer by reference, so both must outlive it. The pool map and the
// reused key have no lock, so calls on one exporter must not overlap; only the end of a lease may
// happen on another thread.
class MetalGraphicsFrameExporter final : public GraphicsFrameExporter
{
public:
    MetalGraphicsFrameExporter(GraphicsDevice& device, SceneRenderer& renderer) : device_(device), renderer_(renderer)
    {
    }

    // Frames still leased keep their slot and pool alive through the lease; everything else is
    // released here.
    void Reset() override { pools_.clear(); }

    // Removes only the pool whose key matches exactly. Publications use the source id or stream
    // key as it is, while output captures use the longer key made by BuildOutputStreamKey. An
    // empty key is ignored.
    void RemoveStream(const std::wstring& streamKey) override
    {
        if (!streamKey.empty())
        {
            pools_.erase(streamKey);
        }
    }

    GraphicsOutputVideoFrame CaptureOutputFrame(SourceFrameCache* frameCache, const SceneRenderState& state,
                                                const SceneRenderTransitionState& transitionPreview,
                                                const GraphicsTransitionSnapshot& current,
                                                const GraphicsTransitionSnapshot& preview,
                                                const GraphicsFrameTiming& timing,
                                                const GraphicsOutputFrameRequest& request) override;

    GraphicsOutputVideoFrame CaptureMotionDesignerDocumentFrame(const MotionDesignerRenderState& designer,
                                                                std::uint32_t width, std::uint32_t height,
                                                                const GraphicsFrameTiming& timing,
                                                                SourceFrameCache* frameCache) override;

    std::uint32_t SubmitMotionDesignerDocumentFrame(const std::wstring& streamKey,
                                                    Runtime::Av::IRuntimeVideoSink& sink,
                                                    const MotionDesignerRenderState& designer, std::uint32_t width,
                                                    std::uint32_t height, std::uint64_t presentationValue,
                                                    std::uint64_t durationNanoseconds,
                                                    const GraphicsFrameTiming& timing, SourceFrameCache* frameCache,
                                                    const SceneRenderState* state, const SceneRenderSource* source,
                                                    const std::wstring& documentSourceId) override;

    std::uint32_t PublishDisplayFeedSourceFrame(const GraphicsDisplayFeedSourcePublication& publication,
                                                const SceneRenderState& state,
                                                const SceneRenderTransitionState& transitionPreview,
                                                const GraphicsTransitionSnapshot& current,
                                                const GraphicsTransitionSnapshot& preview,
                                                Runtime::Av::IRuntimeVideoSink& sink,
                                                const GraphicsFrameTiming& timing,
                                                SourceFrameCache* frameCache) override;

private:
    std::shared_ptr<SlotLease> Acquire(const std::wstring& streamKey, std::uint32_t width, std::uint32_t height,
                                       std::uint32_t format, bool cpuReadback, std::uint64_t frameNumber,
                                       std::uint64_t capacity);
    void EvictLeastRecentlyUsedPool();
    void Rebuild(FrameSlot& slot, std::uint32_t width, std::uint32_t height, std::uint32_t format,
                 bool cpuReadback);
    void BeginTarget(FrameSlot& slot);
    static void CommitShared(FrameSlot& slot);
    static void Readback(FrameSlot& slot, std::uint32_t rowBytes, std::vector<std::uint8_t>& bytes);
    void FillSharedTexture(GraphicsOutputVideoFrame& frame, const FrameSlot& slot) const;
    void EncodeGpuOperation(GraphicsOutputGpuOperation& operation, FrameSlot& slot, std::uint32_t width,
                            std::uint32_t height);
    void BuildOutputStreamKey(const GraphicsOutputFrameRequest& request);
    // Adds the number of frames the cache may retain for the source to the base capacity, so that
    // retained frames do not starve the producer: a retention of 3 gives 8 + 3 = 11 slots.
    std::uint64_t PublicationCapacity(const SourceFrameCache* frameCache, const std::wstring& sourceId) const
    {
        return kFrameCapacity + (frameCache != nullptr ? frameCache->PublicationRetentionCapacity(sourceId) : 0);
    }

    GraphicsDevice& device_;
    SceneRenderer& renderer_;
    std::map<std::wstring, std::shared_ptr<FramePool>, std::less<>> pools_;
    // Reused for every capture, so building a known key allocates nothing.
    std::wstring streamKey_;
    // The output format of a designer document frame, described through a render state
    // made once: making one allocates.
    SceneRenderState designerFormatState_;
};

// Leases a slot in this order: a free one that already fits, any free one, a new one while the
// pool is below capacity. Returns null when none of these exists, which callers report as busy;
// throws when the slot cannot be rebuilt. The returned lease is the only thing that marks the slot
// free again.
std::shared_ptr<SlotLease> MetalGraphicsFrameExporter::Acquire(const std::wstring& streamKey, std::uint32_t width,
                                                               std::uint32_t height, std::uint32_t format,
                                                               bool cpuReadback, std::uint64_t frameNumber,
                                                               std::uint64_t capacity)
{
    auto found = pools_.find(streamKey);
    if (found == pools_.end())
    {
        // Evicting before the insertion keeps the map at its limit.
        if (pools_.size() >= kMaximumStreams)
        {
            EvictLeastRecentlyUsedPool();
        }
        found = pools_.emplace(streamKey, std::make_shared<FramePool>()).first;
    }
    const std::shared_ptr<FramePool>& pool = found->second;
    std::shared_ptr<FrameSlot> slot;
    {
        // The search and the setting of the leased flag form one step under the lock, because a
        // lease ending on another thread changes the same flags.
        const std::lock_guard lock(pool->mutex);
        const auto free = [](const std::shared_ptr<FrameSlot>& candidate) { return !candidate->leased; };
        // An exact match comes first because it needs no new texture or buffer.
        const auto exact = std::find_if(pool->slots.begin(), pool->slots.end(), [&](const auto& candidate) {
            return free(candidate) && candidate->width == width && candidate->height == height &&
                   candidate->format == format && candidate->cpuReadback == cpuReadback;
        });
        if (exact != pool->slots.end())
        {
            slot = *exact;
        }
        else if (const auto any = std::find_if(pool->slots.begin(), pool->slots.end(), free);
                 any != pool->slots.end())
        {
            // A free slot of another shape is rebuilt rather than adding one, so a stream that
            // changes its size does not keep targets of the old size beside the new ones longer
            // than needed.
            slot = *any;
        }
        else if (pool->slots.size() < capacity)
        {
            slot = pool->slots.emplace_back(std::make_shared<FrameSlot>());
        }
        else
        {
            return nullptr;
        }
        slot->leased = true;
        slot->lastUse = frameNumber;
    }
    // From here on the lease frees the slot again, also when the rebuild fails.
    // A lease is made for every captured frame; its block is reused.
    auto lease = std::allocate_shared<SlotLease>(Core::Memory::RecyclingAllocator<SlotLease>{}, pool, slot);
    // Runs without the lock, since the slot is already leased to this call alone. A new slot, or
    // one whose last rebuild failed, still has width and height 0 and therefore does not match a
    // real request.
    if (slot->width != width || slot->height != height || slot->format != format ||
        slot->cpuReadback != cpuReadback || !slot->target.Texture())
    {
        Rebuild(*slot, width, height, format, cpuReadback);
    }
    return lease;
}

// Drops the pool holding the smallest lastUse of any slot. With slots last used at frames 5 and
// 900 in one pool and 100 and 101 in another, the first goes, since 5 is below 100. Each pool is
// locked while its list is read.
void MetalGraphicsFrameExporter::EvictLeastRecentlyUsedPool()
{
    auto evicted = pools_.end();
    std::uint64_t oldest = 0;
    for (auto it = pools_.begin(); it != pools_.end(); ++it)
    {
        FramePool& pool = *it->second;
        const std::lock_guard lock(pool.mutex);
        if (pool.slots.empty())
        {
            continue; // a pool without slots counts as the most recently used
        }
        std::uint64_t leastRecent = pool.slots.front()->lastUse;
        for (const auto& slot : pool.slots)
        {
            leastRecent = std::min(leastRecent, slot->lastUse);
        }
        if (evicted == pools_.end() || leastRecent < oldest)
        {
            evicted = it;
            oldest = leastRecent;
        }
    }
    // Reached only when no pool has a slot; the first in key order then makes room.
    if (evicted == pools_.end())
    {
        evicted = pools_.begin();
    }
    // Erasing drops the map's reference only. Slots that are still leased live on until their
    // leases end.
    pools_.erase(evicted);
}

// Replaces the slot's target, and its readback buffer if it needs one. The caller must hold the
// slot's lease, and the old resources are given up before the new ones are created, so both sets
// are not held by the slot at once.
void MetalGraphicsFrameExporter::Rebuild(FrameSlot& slot, std::uint32_t width, std::uint32_t height,
                                         std::uint32_t format, bool cpuReadback)
{
    slot.target.Release();
    slot.readback.reset();
    // Cleared before anything can throw, so that a slot left without a target is not taken for a
    // fitting one by a later Acquire.
    slot.width = slot.height = slot.rowPitch = slot.format = 0;
    if (cpuReadback)
    {
        slot.target.CreateOwned(device_, format, width, height, kTargetUsage);
        const std::uint64_t rowBytes = static_cast<std::uint64_t>(TextureBytesPerPixel(format)) * width;
        // Rounds up to the alignment: 1918 pixels of 4 bytes are 7672 bytes, and (7672 + 255) /
        // 256 = 30 blocks give a pitch of 7680.
        const std::uint64_t pitch = (rowBytes + kReadbackRowAlignment - 1) / kReadbackRowAlignment * kReadbackRowAlignment;
        slot.readback = Gpu::Buffer::Create(device_.Device(), pitch * height, true);
        // The pixels are read through the mapped contents, so a buffer without them is as useless
        // as none. Releasing the target as well leaves no half-built slot.
        if (!slot.readback || slot.readback->Contents() == nullptr)
        {
            slot.target.Release();
            slot.readback.reset();
            throw GraphicsException("The Metal output readback buffer could not be allocated.", kExhausted);
        }
        slot.rowPitch = static_cast<std::uint32_t>(pitch);
    }
    else
    {
        // A shared target needs no readback buffer: its pixels leave through its surface, and its
        // publication event tells readers when they are ready.
        slot.target.CreateOwnedShared(device_, format, width, height, kTargetUsage);
    }
    // Set only after every allocation succeeded, since these fields are what Acquire compares with
    // the request.
    slot.width = width;
    slot.height = height;
    slot.format = format;
    slot.cpuReadback = cpuReadback;
    RecordVisualFrameBoundary(VisualFrameBoundaryKind::TextureAllocation, static_cast<VisualFramePathKind>(1),
                              L"graphics-frame-exporter", L"graphics", L"Metal frame-export target allocation", 0, 0,
                              0, false, L"");
}

// Prepares a leased slot for one render: waits for its previous work, installs a new command
// buffer and notes the publication value. Must run after Acquire and before the renderer encodes.
void MetalGraphicsFrameExporter::BeginTarget(FrameSlot& slot)
{
    // A slot is free again once its frame is released, which may be long before the GPU
    // has run the frame's work. Waiting for that work here bounds what a stream keeps in
    // flight to its slots: without it a producer faster than the GPU queues renders, and
    // the upload buffers they hold, without end until the device's memory runs out.
    if (const auto& previous = slot.target.CommandBuffer())
    {
        previous->WaitUntilCompleted();
    }
    auto commandBuffer = Gpu::CommandBuffer::Create(device_.Device());
    if (!commandBuffer)
    {
        throw GraphicsException("A Metal output command buffer is unavailable.", kExhausted);
    }
    // Counting from 1, submissions 1 to 8 are timed, then every 300th: 300, 600 and so on.
    const std::uint64_t sequence = g_submissions.fetch_add(1, std::memory_order_relaxed) + 1;
    if (sequence <= kTimingLoggedFirst || sequence % kTimingLogInterval == 0)
    {
        const std::uint64_t begun = Platform::Foundation::MonotonicNanosecondsNow();
        // The handler captures plain values and not the slot, because it runs when the GPU
        // finishes, when the slot may already be leased again or gone.
        commandBuffer->AddCompletedHandler([sequence, begun, width = slot.width, height = slot.height,
                                            readback = slot.cpuReadback](Gpu::CommandBuffer& completed) {
            // Asked at completion, so a change of the log mask also applies to work already
            // submitted.
            if (!InformationalLoggingOn())
            {
                return;
            }
            const std::uint64_t start = completed.GpuStartNanoseconds();
            const std::uint64_t end = completed.GpuEndNanoseconds();
            // The clock was read before encoding, so this span covers the encoding as well as the
            // wait in the queue: begun at 1000000 ns and started at 3500000 ns gives 2.5 ms. The
            // comparison avoids an unsigned wrap when the start is missing or earlier.
            const double queueMs = start > begun ? static_cast<double>(start - begun) / 1e6 : 0.0;
            const double gpuMs = end > start ? static_cast<double>(end - start) / 1e6 : 0.0;
            ::syslog(LOG_INFO,
                     "Orvex output GPU timing: sequence=%llu width=%u height=%u readback=%d queue_ms=%.3f gpu_ms=%.3f",
                     static_cast<unsigned long long>(sequence), width, height, readback ? 1 : 0, queueMs, gpuMs);
        });
    }
    // Must be read before the render, which raises the value when it encodes a publication;
    // CommitShared compares the two.
    slot.publicationBaseline = slot.target.PublicationValue();
    slot.target.SetCommandBuffer(std::move(commandBuffer));
}

// Submits a shared frame without waiting for the GPU; readers wait on the publication event
// instead. A value of 41 before the render must have become at least 42, otherwise a reader would
// wait for a value already signaled and could see the previous picture.
void MetalGraphicsFrameExporter::CommitShared(FrameSlot& slot)
{
    const auto& commandBuffer = slot.target.CommandBuffer();
    // The render must have encoded this frame's publication (its copy and signal).
    if (!commandBuffer || !slot.target.IsShared() || slot.target.PublicationValue() == 0 ||
        slot.target.PublicationValue() <= slot.publicationBaseline)
    {
        throw GraphicsException("The Metal shared frame was not synchronized.");
    }
    commandBuffer->Commit();
    // A lost device refuses the submission at once, and nobody waits for this frame: the
    // caller learns of the loss now (a display-feed publication then recovers the device).
    if (commandBuffer->Status() == Gpu::kCommandBufferError)
    {
        // Without an error number from the device, 5 (EIO) is reported, so the exception does not
        // carry 0, which stands for no native error.
        const std::uint32_t error = commandBuffer->Error();
        throw GraphicsException("The Metal output frame command failed.",
                                error != 0 ? static_cast<std::int32_t>(error) : 5);
    }
}

// Adds the copy to the command buffer that holds the render, so one commit covers both, then
// blocks until the GPU is done. The result in `bytes` is packed to rowBytes per row, without the
// padding of the readback buffer.
void MetalGraphicsFrameExporter::Readback(FrameSlot& slot, std::uint32_t rowBytes, std::vector<std::uint8_t>& bytes)
{
    const auto& commandBuffer = slot.target.CommandBuffer();
    if (!commandBuffer || !slot.readback || !slot.target.Texture())
    {
        throw GraphicsException("The Metal output readback command is unavailable.", kExhausted);
    }
    commandBuffer->CopyTextureToBuffer(slot.target.Texture(), Gpu::Region{0, 0, slot.width, slot.height},
                                       slot.readback, 0, slot.rowPitch);
    commandBuffer->Commit();
    commandBuffer->WaitUntilCompleted();
    // The buffer's contents may be read only after successful completion; a failed one throws
    // before `bytes` is touched.
    if (commandBuffer->Status() != Gpu::kCommandBufferCompleted)
    {
        const std::uint32_t error = commandBuffer->Error();
        throw GraphicsException("The Metal preview frame did not complete.", error != 0 ? error : 5);
    }
    bytes.resize(static_cast<std::size_t>(rowBytes) * slot.height);
    const std::uint8_t* source = slot.readback->Contents();
    // The row size comes from the runtime format and the pitch from the texture format, so the
    // smaller one bounds the copy. With 7672 packed bytes and a pitch of 7680, the last 8 bytes of
    // each source row are skipped.
    const std::size_t copied = std::min(rowBytes, slot.rowPitch);
    for (std::uint32_t row = 0; row < slot.height; ++row)
    {
        std::memcpy(bytes.data() + static_cast<std::size_t>(row) * rowBytes,
                    source + static_cast<std::size_t>(row) * slot.rowPitch, copied);
    }
}

// Describes the slot's surface and the point in time from which it may be read. Call it after
// CommitShared, which has checked that the target is shared and published. The records hold ids
// and raw handles without owning anything, so the slot's lease must travel with the frame.
void MetalGraphicsFrameExporter::FillSharedTexture(GraphicsOutputVideoFrame& frame, const FrameSlot& slot) const
{
    const auto& surface = slot.target.Surface();
    const Gpu::SurfacePlane plane = surface->Plane(0);
    OrvexGpuTextureResource& texture = frame.gpuTexture;
    texture = {};
    texture.size = sizeof(OrvexGpuTextureResource);
    texture.backend = ORVEX_GPU_BACKEND_VULKAN;
    texture.handleKind = ORVEX_GPU_HANDLE_KIND_SURFACE_ID;
    texture.handle = surface->Id();
    texture.resourceIdentity = surface->Id();
    texture.deviceIdentity.size = sizeof(OrvexGpuDeviceIdentity);
    texture.deviceIdentity.backend = ORVEX_GPU_BACKEND_VULKAN;
    if (const GraphicsAdapterInfo* adapter = device_.AdapterInfo())
    {
        texture.deviceIdentity.reservedIdentity = adapter->reservedIdentity;
        texture.deviceIdentity.registryId = adapter->registryId;
        texture.deviceIdentity.reservedIdentity2 = adapter->reservedIdentity2;
    }
    texture.ownerProcessId = Platform::Foundation::CurrentProcessId();
    texture.planeCount = 1;
    OrvexGpuTexturePlane& record = texture.planes[0];
    record.size = sizeof(OrvexGpuTexturePlane);
    record.handle = surface->Id();
    record.offset = plane.offset;
    record.allocationSize = surface->Properties().allocationSize;
    // The surface's own row pitch: its rows are aligned, so a reader in another process
    // must step by this, not by the packed width.
    record.bytesPerRow = static_cast<std::uint32_t>(plane.bytesPerRow);
    record.planeIndex = 0;

    OrvexGpuSynchronizationPoint& point = frame.synchronization;
    point = {};
    point.size = sizeof(OrvexGpuSynchronizationPoint);
    // The frame is handed out while the GPU may still be drawing it. A reader must wait until the
    // event reaches waitValue, the value this render's own commands signal.
    point.kind = ORVEX_GPU_SYNCHRONIZATION_SHARED_EVENT;
    point.waitEvent = slot.target.PublicationEvent()->Handle();
    point.waitValue = slot.target.PublicationValue();
}

// Lets a caller's operation add commands behind the render, in the same command buffer. It
// therefore has to run after the render and before the commit.
void MetalGraphicsFrameExporter::EncodeGpuOperation(GraphicsOutputGpuOperation& operation, FrameSlot& slot,
                                                    std::uint32_t width, std::uint32_t height)
{
    const auto& commandBuffer = slot.target.CommandBuffer();
    const auto& texture = slot.target.Texture();
    // Any revision other than 0 yields a filled context, and 1 is passed for that reason. The
    // local lease keeps the device state alive while the operation uses its handles.
    Core::GpuContextLease lease = device_.AcquireNativeGpuContext(1);
    OrvexFilterProviderVisualFrame frame{};
    frame.size = sizeof(OrvexFilterProviderVisualFrame);
    frame.gpu = lease.context;
    frame.gpu.commandBuffer = commandBuffer->NativeHandle();
    frame.inputTexture = texture->NativeImage();
    frame.inputTextureView = texture->NativeView();
    frame.inputWidth = width;
    frame.inputHeight = height;
    frame.pixelFormat = slot.format;
    const std::shared_ptr<Gpu::Texture> reads[1] = {texture};
    // Brackets the time in which foreign code records into the command buffer and reads the
    // texture. Each BeginLending needs its EndLending, so the exception path closes the bracket
    // too before passing the exception on.
    commandBuffer->BeginLending(reads, nullptr);
    try
    {
        operation.Encode(frame.gpu.commandBuffer, frame);
    }
    catch (...)
    {
        commandBuffer->EndLending(reads, nullptr);
        throw;
    }
    commandBuffer->EndLending(reads, nullptr);
}

// Builds the pool key in the reused member. Stream "a" asked for by area "b" and id "c" without
// readback gives "stream:a:b:c:gpu"; without a stream id, the display kind, the feed kind and the
// feed's ids take the place of the first part.
void MetalGraphicsFrameExporter::BuildOutputStreamKey(const GraphicsOutputFrameRequest& request)
{
    std::wstring& key = streamKey_;
    // Clearing keeps the string's storage for the next key.
    key.clear();
    if (!request.streamId.empty())
    {
        key.append(L"stream:").append(request.streamId);
    }
    else
    {
        const DisplayFeedDescriptor& feed = request.feed;
        // Two 32-bit numbers of up to 10 digits, the colon and the terminator need 22 characters.
        wchar_t number[24];
        key.append(L"feed:");
        std::swprintf(number, std::size(number), L"%u:%u", request.displayKind, feed.kind);
        key.append(number);
        // Empty ids still add their colon, so an id keeps its position and a scene id cannot be
        // mistaken for a source id.
        for (const std::wstring* text : {&feed.layoutId, &feed.sceneId, &feed.sourceId, &feed.multiviewId,
                                         &feed.channelLayerId})
        {
            key.push_back(L':');
            key.append(*text);
        }
    }
    key.push_back(L':');
    key.append(request.requesterArea);
    key.push_back(L':');
    key.append(request.requesterId);
    // Readback and shared captures of one requester get separate pools, so they do not keep
    // rebuilding each other's slots.
    key.append(request.cpuReadback ? L":cpu" : L":gpu");
}

// Renders one feed for a requester. Throws on a size of 0 or above 16384, an unsupported format, a
// full pool or a failed command. A feed that does not resolve is no exception: the frame comes
// back with valid set to false.
GraphicsOutputVideoFrame MetalGraphicsFrameExporter::CaptureOutputFrame(
    SourceFrameCache* frameCache, const SceneRenderState& state, const SceneRenderTransitionState& transitionPreview,
    const GraphicsTransitionSnapshot& current, const GraphicsTransitionSnapshot& preview,
    const GraphicsFrameTiming& timing, const GraphicsOutputFrameRequest& request)
{
    if (request.width == 0 || request.height == 0 || request.width > kMaximumOutputDimension ||
        request.height > kMaximumOutputDimension)
    {
        throw GraphicsException("Graphics output frame capture requested invalid dimensions.");
    }
    // Only a feed on another layout contract, or the transition preview, needs a copy.
    std::optional<SceneRenderState> changed;
    // Points either at the caller's state or into `changed`, so both must stay in place until the
    // render is done.
    const SceneRenderState* resolved = &ResolveOutputFeedRenderState(state, request, changed);
    GraphicsOutputVideoFrame frame;
    frame.description = DescribeCompositedOutputFrame(*resolved, request);
    const OrvexRuntimePixelFormat runtimeFormat = frame.description.pixelFormat;
    const std::uint32_t textureFormat = TextureFormatOf(runtimeFormat);

    BuildOutputStreamKey(request);
    const auto lease = Acquire(streamKey_, request.width, request.height, textureFormat, request.cpuReadback,
                               timing.frameNumber, kFrameCapacity);
    if (!lease)
    {
        // The Busy kind tells the caller that a later frame may succeed, once a lease has ended.
        throw GraphicsException("The Metal output frame pool is busy.", kBusy, GraphicsFailureKind::Busy);
    }
    FrameSlot& slot = *lease->slot;

    const GraphicsTransitionSnapshot* snapshot = &current;
    if (request.feed.kind == kTransitionPreviewFeed)
    {
        // A copy already made for another layout contract is kept, since a fresh one would lose
        // that change.
        if (!changed)
        {
            changed.emplace(state);
        }
        changed->transition = transitionPreview;
        // The slide state is added only when both ends of the transition are named.
        if (!transitionPreview.fromSceneId.empty() && !transitionPreview.toSceneId.empty())
        {
            AddOrReplaceTransitionPreviewSlideState(*changed);
        }
        resolved = &*changed;
        snapshot = &preview;
    }

    BeginTarget(slot);
    frame.renderState = renderer_.RenderDisplayFeed(device_, slot.target, request.width, request.height,
                                                    request.displayKind, request.feed, *resolved, frameCache, snapshot,
                                                    nullptr, request.canvasCoverage, &request.outputTransform);
    frame.valid = frame.renderState.Resolved;
    // An unresolved feed skips the operation, yet its commands are still committed below.
    if (request.gpuOperation && frame.valid)
    {
        EncodeGpuOperation(*request.gpuOperation, slot, request.width, request.height);
    }

    frame.frameNumber = timing.frameNumber;
    frame.texturePixelFormat = textureFormat;
    frame.cpuRowBytes = OutputCaptureBytesPerPixel(runtimeFormat) * request.width;
    StampFrameTimes(frame, timing);

    if (!request.cpuReadback)
    {
        // The commit comes first because it verifies the publication that FillSharedTexture then
        // describes.
        CommitShared(slot);
        FillSharedTexture(frame, slot);
        frame.storage = GraphicsOutputFrameStorage::GpuTexture;
        // The frame now shares the lease, so the slot stays busy until the receiver drops the
        // frame. In the readback path below the pixels are copied out, and the slot is free again
        // when this method returns.
        frame.lease = lease;
        RecordVisualFrameBoundary(VisualFrameBoundaryKind::SharedTextureCapture, static_cast<VisualFramePathKind>(1),
                                  request.requesterId, request.requesterArea, L"Metal shared output texture", 1, 0, 0,
                                  false, L"");
        return frame;
    }
    if (request.destinationBuffer != nullptr)
    {
        // Reuses the storage of the caller's buffer and moves it into the frame. The caller's
        // vector is left without the pixels and gets its storage back only by taking it from the
        // frame.
        Readback(slot, frame.cpuRowBytes, *request.destinationBuffer);
        frame.cpuPixels = std::move(*request.destinationBuffer);
    }
    else
    {
        Readback(slot, frame.cpuRowBytes, frame.cpuPixels);
    }
    frame.storage = GraphicsOutputFrameStorage::CpuMemory;
    RecordVisualFrameBoundary(VisualFrameBoundaryKind::Readback, static_cast<VisualFramePathKind>(5),
                              request.requesterId, request.requesterArea, L"Metal external CPU-only output boundary", 1,
                              frame.cpuPixels.size(), 0, false, L"");
    return frame;
}

// Renders a document to BGRA8 pixels in CPU memory, whatever pixel format the document names. All
// such captures share one pool, so a document of another size may rebuild a slot. The call waits
// for the GPU.
GraphicsOutputVideoFrame MetalGraphicsFrameExporter::CaptureMotionDesignerDocumentFrame(
    const MotionDesignerRenderState& designer, std::uint32_t width, std::uint32_t height,
    const GraphicsFrameTiming& timing, SourceFrameCache* frameCache)
{
    GraphicsOutputVideoFrame frame;
    frame.description = Runtime::Av::DescribeVideoFormat(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, width, height,
                                                         designer.colorSpace, designer.colorRange,
                                                         designer.transferFunction);
    const auto lease = Acquire(kDesignerAssetStream, width, height, Gpu::kPixelFormatBGRA8Unorm, true,
                               timing.frameNumber, kFrameCapacity);
    if (!lease)
    {
        throw GraphicsException("The Metal PNG asset frame pool is busy.", kBusy);
    }
    FrameSlot& slot = *lease->slot;
    BeginTarget(slot);
    renderer_.RenderMotionDesignerDocumentFrame(device_, slot.target, width, height, designer, frameCache, nullptr,
                                                nullptr, std::wstring(), nullptr);
    frame.valid = true;
    frame.frameNumber = timing.frameNumber;
    frame.texturePixelFormat = Gpu::kPixelFormatBGRA8Unorm;
    frame.cpuRowBytes = width * 4;
    StampFrameTimes(frame, timing);
    Readback(slot, frame.cpuRowBytes, frame.cpuPixels);
    frame.storage = GraphicsOutputFrameStorage::CpuMemory;
    RecordVisualFrameBoundary(VisualFrameBoundaryKind::Readback, static_cast<VisualFramePathKind>(5),
                              kDesignerAssetStream, L"external-cpu-only-asset-encoder",
                              L"Metal PNG asset encoder final readback boundary", 1, frame.cpuPixels.size(), 0, false,
                              L"");
    return frame;
}

// Renders a document into a shared surface and hands it to the sink without waiting for the GPU.
// Returns 1 when the pool has no free slot, otherwise the sink's own result; a failed render or
// commit throws.
std::uint32_t MetalGraphicsFrameExporter::SubmitMotionDesignerDocumentFrame(
    const std::wstring& streamKey, Runtime::Av::IRuntimeVideoSink& sink, const MotionDesignerRenderState& designer,
    std::uint32_t width, std::uint32_t height, std::uint64_t presentationValue, std::uint64_t durationNanoseconds,
    const GraphicsFrameTiming& timing, SourceFrameCache* frameCache, const SceneRenderState* state,
    const SceneRenderSource* source, const std::wstring& documentSourceId)
{
    designerFormatState_.colorProfile = {designer.pixelFormat, designer.colorSpace, designer.colorRange,
                                         designer.transferFunction};
    GraphicsOutputVideoFrame frame;
    frame.description = DescribeOutputFrameForActiveLayout(designerFormatState_, width, height, 0);
    const std::uint32_t textureFormat = TextureFormatOf(frame.description.pixelFormat);
    const auto lease = Acquire(streamKey, width, height, textureFormat, false, timing.frameNumber,
                               PublicationCapacity(frameCache, streamKey));
    if (!lease)
    {
        return 1;
    }
    FrameSlot& slot = *lease->slot;
    BeginTarget(slot);
    // Built before the render because the renderer fills in the card regions. The pointer to them
    // is null unless the designer has cards; with cards a layout always exists, even without a
    // camera grid.
    std::shared_ptr<Runtime::Av::VideoFrameLayout> layout = BuildMotionFrameLayout(designer, width, height, frameCache);
    std::vector<Runtime::Av::VideoFrameRegion>* regions =
        layout && !designer.cardRegions.empty() ? &layout->regions : nullptr;
    renderer_.RenderMotionDesignerDocumentFrame(device_, slot.target, width, height, designer, frameCache, state,
                                                source, documentSourceId, regions);
    CommitShared(slot);
    FillSharedTexture(frame, slot);
    // The presentation value counts frames of the timing's rate, not nanoseconds.
    frame.presentationTime = MediaTime(static_cast<std::int64_t>(presentationValue), timing.frameRateNumerator,
                                       timing.frameRateDenominator);
    frame.duration = MediaTime(1, timing.frameRateNumerator, timing.frameRateDenominator);
    if (durationNanoseconds != 0)
    {
        // An explicit duration replaces the single frame set above. The zero rate selects the
        // nanosecond timebase, so 40000000 then means 40 ms.
        frame.duration = MediaTime(0, 0, 0); // a nanosecond time base
        frame.duration.value = static_cast<std::int64_t>(durationNanoseconds);
    }
    frame.frameNumber = timing.frameNumber;
    // Passing the lease lets the sink hold the slot for as long as it keeps the frame, beyond the
    // end of this call.
    return sink.SubmitGpuTextureFrame(frame.GpuTextureFrameView(), nullptr, lease, std::move(layout));
}

// Renders a display feed and offers it to the sink as a source frame. Returns 0 when admitted, 1
// when the feed did not resolve, and 2 both when no slot is free and when the sink does not admit
// the frame. GPU failures throw.
std::uint32_t MetalGraphicsFrameExporter::PublishDisplayFeedSourceFrame(
    const GraphicsDisplayFeedSourcePublication& publication, const SceneRenderState& state,
    const SceneRenderTransitionState& transitionPreview, const GraphicsTransitionSnapshot& current,
    const GraphicsTransitionSnapshot& preview, Runtime::Av::IRuntimeVideoSink& sink, const GraphicsFrameTiming& timing,
    SourceFrameCache* frameCache)
{
    GraphicsOutputVideoFrame frame;
    frame.description =
        Runtime::Av::DescribeVideoFormat(publication.pixelFormat, publication.width, publication.height,
                                         publication.colorSpace, publication.colorRange, publication.transferFunction);
    const std::uint32_t textureFormat = TextureFormatOf(publication.pixelFormat);
    const auto lease = Acquire(publication.sourceId, publication.width, publication.height, textureFormat, false,
                               timing.frameNumber, PublicationCapacity(frameCache, publication.sourceId));
    if (!lease)
    {
        return kNoFreeSlot;
    }
    FrameSlot& slot = *lease->slot;
    // Only the transition preview feed needs a state of its own.
    std::optional<SceneRenderState> withSlides;
    const GraphicsTransitionSnapshot* snapshot = &current;
    if (publication.feed.kind == kTransitionPreviewFeed)
    {
        // Copied so that the caller's state stays unchanged; other feeds render from it directly
        // and save the copy.
        withSlides.emplace(state);
        withSlides->transition = transitionPreview;
        if (!transitionPreview.fromSceneId.empty() && !transitionPreview.toSceneId.empty())
        {
            AddOrReplaceTransitionPreviewSlideState(*withSlides);
        }
        snapshot = &preview;
    }
    BeginTarget(slot);
    const DisplayRenderState rendered =
        renderer_.RenderDisplayFeed(device_, slot.target, publication.width, publication.height,
                                    publication.displayKind, publication.feed, withSlides ? *withSlides : state,
                                    frameCache, snapshot, nullptr, 1.0, nullptr);
    // Committed before the result is looked at, so the encoded commands are submitted, and a lost
    // device is noticed, even when there is nothing to publish.
    CommitShared(slot);
    if (!rendered.Resolved)
    {
        return kNothingToPublish;
    }
    FillSharedTexture(frame, slot);
    frame.frameNumber = timing.frameNumber;
    StampFrameTimes(frame, timing);
    const std::uint32_t admission = sink.SubmitGpuTextureFrame(frame.GpuTextureFrameView(), nullptr, lease, nullptr);
    return admission == ORVEX_RUNTIME_QUEUE_ADMITTED ? 0 : kNoFreeSlot;
}

} // namespace

// Copies the records but takes no ownership, so the view may be used only while the frame's lease,
// or another one on the slot, is held. The wait value is given a second time, outside the
// synchronization record.
OrvexRuntimeGpuTextureFrameView GraphicsOutputVideoFrame::GpuTextureFrameView() const noexcept
{
    OrvexRuntimeGpuTextureFrameView view{};
    view.size = sizeof(OrvexRuntimeGpuTextureFrameView);
    view.format = description;
    view.resource = gpuTexture;
    view.synchronization = synchronization;
    view.presentationTime = presentationTime;
    view.duration = duration;
    view.sequenceNumber = frameNumber;
    view.waitValue = synchronization.waitValue;
    return view;
}

// The plane points into cpuPixels, so the view is valid only while the frame lives and its pixels
// are not changed or moved. A frame without CPU pixels leaves the plane empty.
OrvexRuntimeVideoFrameView GraphicsOutputVideoFrame::CpuFrameView() const noexcept
{
    OrvexRuntimeVideoFrameView view{};
    view.size = sizeof(OrvexRuntimeVideoFrameView);
    view.format = description;
    if (!cpuPixels.empty())
    {
        OrvexRuntimeVideoPlaneView& plane = view.planes[0];
        plane.size = sizeof(OrvexRuntimeVideoPlaneView);
        plane.data = cpuPixels.data();
        plane.byteCount = cpuPixels.size();
        plane.rowStride = cpuRowBytes;
        plane.planeIndex = 0;
    }
    view.presentationTime = presentationTime;
    view.duration = duration;
    view.sequenceNumber = frameNumber;
    return view;
}

// The revision is only checked against 0 and not kept. The exporter refers to the device and
// renderer given here, which must outlive it.
std::unique_ptr<GraphicsFrameExporter> CreateGraphicsFrameExporter(GraphicsDevice& device, SceneRenderer& renderer,
                                                                   std::uint64_t deviceRevision)
{
    if (deviceRevision == 0)
    {
        throw GraphicsException("The Metal graphics device revision is invalid.");
    }
    return std::make_unique<MetalGraphicsFrameExporter>(device, renderer);
}

// Describes where the camera slots of a document lie in a frame of the given size. Returns null
// when there is neither a usable grid nor a card. With cards alone the layout comes back without
// slots, ready for the renderer to add the regions.
std::shared_ptr<Runtime::Av::VideoFrameLayout> BuildMotionFrameLayout(const MotionDesignerRenderState& designer,
                                                                      std::uint32_t width, std::uint32_t height,
                                                                      const SourceFrameCache* frameCache)
{
    // A canvas side of 0 disables the grid, because the scale factors divide by both sides.
    const bool cameraGrid =
        !designer.cameraGridSlots.empty() && designer.canvasWidth != 0 && designer.canvasHeight != 0;
    if (!cameraGrid && designer.cardRegions.empty())
    {
        return nullptr;
    }
    auto layout = std::make_shared<Runtime::Av::VideoFrameLayout>();
    if (cameraGrid)
    {
        // Slots are given in canvas units: a canvas 1920 wide drawn 960 wide scales by 0.5, moving
        // a slot from X 640 to 320.
        const double scaleX = static_cast<double>(width) / designer.canvasWidth;
        const double scaleY = static_cast<double>(height) / designer.canvasHeight;
        // The scaling works on this copy, so the designer state keeps its canvas units for the
        // next frame.
        layout->cameraGridSlots = designer.cameraGridSlots;
        for (Runtime::Av::CameraGridFrameSlot& slot : layout->cameraGridSlots)
        {
            slot.X *= scaleX;
            slot.Y *= scaleY;
            slot.Width *= scaleX;
            slot.Height *= scaleY;
            // The content size is the video's own as the cache reports it and is not scaled with
            // the slot. Without a cache or a content id, the copied values stay.
            if (frameCache != nullptr && !slot.ContentId.empty())
            {
                const auto [contentWidth, contentHeight] = frameCache->VideoDimensions(slot.ContentId);
                slot.ContentWidth = contentWidth;
                slot.ContentHeight = contentHeight;
            }
        }
        // A grid drawn smaller than its slots can be (a slot is at least one pixel, and a
        // grid may be drawn one pixel wide) lays the later slots out past the frame's
        // edge. No consumer can show those, and a layout naming them would make the sink
        // refuse the whole frame.
        std::erase_if(layout->cameraGridSlots, [&](const Runtime::Av::CameraGridFrameSlot& slot) {
            // Each slot is tested in a layout of its own, so one that does not fit is dropped
            // without condemning the others.
            Runtime::Av::VideoFrameLayout alone;
            alone.cameraGridSlots.push_back(slot);
            return !Runtime::Av::ValidVideoFrameLayout(alone, width, height);
        });
    }
    return layout;
}

} // namespace Orvex::Native::Graphics
