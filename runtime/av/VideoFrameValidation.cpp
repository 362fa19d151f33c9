/*
 * Checks GPU frame records and frame layouts before they are used, answering true or false without
 * changing them. A GPU frame passes through record sizes, handles, planes, backend rules, format
 * and times, and the first failed check ends the test. Handle kind and synchronization kind are
 * judged by separate helpers, and a frame must satisfy both. A layout is checked on its own
 * against a given frame size, with unique ids and keys.
 */
#include "runtime/av/VideoFrameValidation.h"

#include <cmath>
#include <cstddef>
#include <string_view>
#include <unordered_set>

namespace Orvex::Native::Runtime::Av
{
namespace
{

// Direct3D 11 producers hand over shared textures (kinds 1 and 6) or, borrowed
// with a surface-use synchronization, kind 8; their frames have one plane and may
// carry a keyed mutex (synchronization kind 1).
constexpr std::uint32_t kDirect3DSharedHandle = 1;
constexpr std::uint32_t kDirect3DNtHandle = 6;
constexpr std::uint32_t kDirect3DBorrowedHandle = 8;
constexpr std::uint32_t kDirect3DKeyedMutex = 1;

// Applies to regions and slots separately, so a layout may hold up to 100 of each.
constexpr std::size_t kMaximumLayoutEntries = 100;
constexpr double kSlotEdgeTolerance = 0.001;

// Both timebase parts must be non-zero for the time to be a usable fraction; the time value itself
// is not examined.
bool IsUsableTime(const OrvexRuntimeMediaTime& time) noexcept
{
    return time.size == sizeof(OrvexRuntimeMediaTime) && time.timebaseNumerator != 0 && time.timebaseDenominator != 0;
}

// Kinds are numbered per backend, so the backend is chosen first. The borrowed kinds also need the
// borrowed flag and surface-use synchronization, which ties the three fields together.
bool IsValidHandleKind(std::uint32_t backend, std::uint32_t kind, bool borrowed, std::uint32_t syncKind) noexcept
{
    switch (backend)
    {
    case ORVEX_GPU_BACKEND_DIRECT3D11:
        return kind == kDirect3DSharedHandle || kind == kDirect3DNtHandle ||
               (kind == kDirect3DBorrowedHandle && borrowed && syncKind == ORVEX_GPU_SYNCHRONIZATION_SURFACE_USE);
    case ORVEX_GPU_BACKEND_VULKAN:
        return kind == ORVEX_GPU_HANDLE_KIND_SURFACE_ID || kind == ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS ||
               (kind == ORVEX_GPU_HANDLE_KIND_SURFACE_DESCRIPTOR && borrowed &&
                syncKind == ORVEX_GPU_SYNCHRONIZATION_SURFACE_USE);
    default:
        return false;
    }
}

bool IsValidSynchronizationKind(std::uint32_t backend, std::uint32_t kind, bool borrowed,
                                std::uint32_t syncKind) noexcept
{
    switch (syncKind)
    {
    case ORVEX_GPU_SYNCHRONIZATION_NONE:
        return true;
    case kDirect3DKeyedMutex:
        return backend == ORVEX_GPU_BACKEND_DIRECT3D11;
    case ORVEX_GPU_SYNCHRONIZATION_SHARED_EVENT:
        return backend == ORVEX_GPU_BACKEND_VULKAN;
    case ORVEX_GPU_SYNCHRONIZATION_SURFACE_USE:
        // A frame that is not borrowed may still use this kind, but only as a Vulkan surface id.
        return borrowed || (backend == ORVEX_GPU_BACKEND_VULKAN && kind == ORVEX_GPU_HANDLE_KIND_SURFACE_ID);
    case ORVEX_GPU_SYNCHRONIZATION_PRODUCER_DONE:
        return borrowed;
    default:
        return false;
    }
}

// Subtracting instead of adding avoids overflow: with x 10 and width 4294967290 the 32-bit sum
// would wrap to 4 and seem to fit. Testing x < width first keeps the subtraction from wrapping.
// With x 1900 in a 1920 wide frame, a width of 20 passes and 21 fails.
bool IsValidRegion(const VideoFrameRegion& region, std::uint32_t width, std::uint32_t height) noexcept
{
    return region.id != 0 && region.width != 0 && region.height != 0 && region.x < width &&
           region.width <= width - region.x && region.y < height && region.height <= height - region.y;
}

// Finite values are required, and the left and top edges get no tolerance: -0.0001 is refused.
bool IsValidSlot(const CameraGridFrameSlot& slot, std::uint32_t width, std::uint32_t height) noexcept
{
    return !slot.Key.empty() && std::isfinite(slot.X) && std::isfinite(slot.Y) && std::isfinite(slot.Width) &&
           std::isfinite(slot.Height) && slot.X >= 0.0 && slot.Y >= 0.0 && slot.Width > 0.0 && slot.Height > 0.0 &&
           slot.X + slot.Width <= static_cast<double>(width) + kSlotEdgeTolerance &&
           slot.Y + slot.Height <= static_cast<double>(height) + kSlotEdgeTolerance;
}

} // namespace

bool IsValidGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& frame) noexcept
{
    const OrvexGpuTextureResource& resource = frame.resource;
    const OrvexGpuSynchronizationPoint& sync = frame.synchronization;
    // The sizes come first because they show that the caller built the records with the same
    // layout as this code.
    if (frame.size != sizeof(OrvexRuntimeGpuTextureFrameView) || resource.size != sizeof(OrvexGpuTextureResource) ||
        resource.deviceIdentity.size != sizeof(OrvexGpuDeviceIdentity))
    {
        return false;
    }
    if (resource.handle == 0)
    {
        return false;
    }
    // The upper bound of 4 also keeps the plane loop below inside the range it may index. The
    // resource handle must repeat that of plane 0.
    if (resource.planeCount < 1 || resource.planeCount > 4 || resource.planes[0].size != sizeof(OrvexGpuTexturePlane) ||
        resource.planes[0].handle != resource.handle)
    {
        return false;
    }
    const std::uint32_t backend = resource.backend;
    if (backend == ORVEX_GPU_BACKEND_NONE || backend != resource.deviceIdentity.backend)
    {
        return false;
    }
    // Higher values are refused, so an added flag would fail here until this check and the
    // comparison below are extended.
    if (resource.flags > ORVEX_GPU_TEXTURE_FLAG_BORROWED)
    {
        return false;
    }
    const bool borrowed = resource.flags == ORVEX_GPU_TEXTURE_FLAG_BORROWED;
    if (!IsValidHandleKind(backend, resource.handleKind, borrowed, sync.kind))
    {
        return false;
    }
    if (sync.size != sizeof(OrvexGpuSynchronizationPoint))
    {
        return false;
    }
    for (std::uint32_t index = 0; index < resource.planeCount; ++index)
    {
        const OrvexGpuTexturePlane& plane = resource.planes[index];
        // Each plane must name its own position, so planes given in the wrong order are refused.
        if (plane.size != sizeof(OrvexGpuTexturePlane) || plane.handle == 0 || plane.planeIndex != index)
        {
            return false;
        }
    }
    if (backend == ORVEX_GPU_BACKEND_DIRECT3D11 && resource.planeCount != 1)
    {
        return false;
    }
    if (!IsValidSynchronizationKind(backend, resource.handleKind, borrowed, sync.kind))
    {
        return false;
    }
    const OrvexRuntimeVideoFormatDescriptor& format = frame.format;
    if (format.size != sizeof(OrvexRuntimeVideoFormatDescriptor) || format.width == 0 || format.height == 0 ||
        format.planeCount == 0)
    {
        return false;
    }
    return IsUsableTime(frame.presentationTime) && IsUsableTime(frame.duration);
}

// An empty layout is valid. Unlike the frame check this one is not noexcept, because filling the
// sets allocates memory.
bool ValidVideoFrameLayout(const VideoFrameLayout& layout, std::uint32_t width, std::uint32_t height)
{
    if (layout.regions.size() > kMaximumLayoutEntries || layout.cameraGridSlots.size() > kMaximumLayoutEntries)
    {
        return false;
    }
    std::unordered_set<std::uint64_t> regionIds;
    for (const VideoFrameRegion& region : layout.regions)
    {
        // insert reports false in `second` for an id already present, so one statement checks the
        // region and its uniqueness.
        if (!IsValidRegion(region, width, height) || !regionIds.insert(region.id).second)
        {
            return false;
        }
    }
    // The views point into the layout's own strings, which stay unchanged for the whole call, so
    // no key is copied.
    std::unordered_set<std::wstring_view> slotKeys;
    for (const CameraGridFrameSlot& slot : layout.cameraGridSlots)
    {
        if (!IsValidSlot(slot, width, height) || !slotKeys.insert(slot.Key).second)
        {
            return false;
        }
    }
    return true;
}

} // namespace Orvex::Native::Runtime::Av
