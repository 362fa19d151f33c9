#pragma once

#include "orvex/runtime/media_records.h"
#include "runtime/av/VideoFrameLayout.h"
#include "runtime/graphics/GpuTextureRetention.h"
#include "runtime/graphics/GraphicsDevice.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime::Av
{

// Resolves a requested region of a frame: all zeros is the whole frame; any other
// region must lie inside it and, unless it is the whole frame, be aligned to every
// plane's subsampling (and to pixel pairs for packed 4:2:2). False when it cannot.
bool ResolveGpuFrameRegion(const OrvexRuntimeVideoFormatDescriptor& format, GpuFrameRegion requested,
                           GpuFrameRegion& resolved) noexcept;

} // namespace Orvex::Native::Runtime::Av

namespace Orvex::Native::Graphics
{

// A copy in flight: the resource that will describe the copied textures and the
// completion that waits for the GPU. Destroying it still waits.
class BorrowedFrameCopy
{
public:
    using Completion = std::function<std::uint32_t()>;

    BorrowedFrameCopy() = default;
    BorrowedFrameCopy(Platform::RetainedGpuResource resource, Completion completion)
        : resource_(std::move(resource)), completion_(std::move(completion))
    {
    }
    BorrowedFrameCopy(BorrowedFrameCopy&&) noexcept = default;
    BorrowedFrameCopy& operator=(BorrowedFrameCopy&& other) noexcept;
    ~BorrowedFrameCopy();

    // Waits until the GPU finished the copy and hands the resource over; a copy that
    // did not complete gives an empty resource with its status.
    Platform::RetainedGpuResource Complete();

private:
    Platform::RetainedGpuResource resource_;
    Completion completion_;
};

struct BorrowedFrameImportSnapshot
{
    bool available = false;
    std::uint64_t attempts = 0;
    std::uint64_t completed = 0;
    std::uint64_t failures = 0;
    std::uint64_t reserved = 0;
    std::uint64_t destinationSetsCreated = 0;
    std::uint64_t destinationSetsReused = 0;
    std::uint64_t surfacePlanesWrapped = 0;
};

// Copies GPU frames that sources only lend (a surface by id or descriptor, or texture
// objects) into textures of the renderer's own, per source from a bounded pool, with
// one GPU submission that waits for the producer's event and signals its release.
class BorrowedFrameImporter
{
public:
    struct Impl;
    static constexpr std::size_t kPoolSlots = 92;

    BorrowedFrameImporter() = default;
    BorrowedFrameImporter(const GraphicsDevice& device, std::uint64_t deviceRevision,
                          std::shared_ptr<void> ownerToken);

    // Never throws: every failure is an empty copy whose resource carries a status.
    BorrowedFrameCopy BeginCopy(const std::wstring& sourceId, const OrvexRuntimeGpuTextureFrameView& view,
                                const Runtime::Av::GpuFrameRegion& region);
    void RemoveSource(const std::wstring& sourceId);
    std::vector<std::wstring> SourceIds() const;
    BorrowedFrameImportSnapshot Snapshot() const;

private:
    std::shared_ptr<Impl> impl_;
};

} // namespace Orvex::Native::Graphics
