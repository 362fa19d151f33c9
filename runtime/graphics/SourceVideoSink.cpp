/*
 * Turns frames handed in by a source into self-contained cache records and passes them to the
 * shared state's Submit, whose result becomes the admission. CPU frames are checked and copied
 * plane by plane, frames without pixels become markers, and GPU frames keep a retained or copied
 * texture. Both GPU entry points end in SubmitGpuTextureFrameWithResource, which validates again
 * and fills the record. The sink holds the state weakly, so a submission after the cache is gone
 * reports a closed queue unless an earlier check already made it invalid.
 */
#include "runtime/graphics/SourceVideoSink.h"

#include "foundation/platform/ProcessIdentity.h"
#include "runtime/av/VideoFrameValidation.h"
#include "runtime/av/VisualFrameDiagnostics.h"
#include "runtime/graphics/BorrowedFrameImporter.h"
#include "runtime/graphics/SourceFrameCacheState.h"

#include <climits>
#include <cstring>

namespace Orvex::Native::Graphics
{
namespace
{

using Runtime::Diagnostics::RecordVisualFrameBoundary;
using Runtime::Diagnostics::VisualFrameBoundaryKind;
using Runtime::Diagnostics::VisualFramePathKind;

constexpr std::uint32_t kLayoutClassified = ORVEX_RUNTIME_VIDEO_PRESENTATION_CLASSIFIED_CPU;
constexpr std::uint32_t kLayoutPixelless = ORVEX_RUNTIME_VIDEO_PRESENTATION_CLEAR;

// Zero in either half of the timebase is refused because the time is later scaled by numerator
// over denominator. The time value itself is not checked here.
bool UsableTime(const OrvexRuntimeMediaTime& time)
{
    return time.size == sizeof(OrvexRuntimeMediaTime) && time.timebaseNumerator != 0 && time.timebaseDenominator != 0;
}

bool CursorPresent(const OrvexRuntimeCursorImage& cursor)
{
    return cursor.size == sizeof(OrvexRuntimeCursorImage) && (cursor.flags & ORVEX_RUNTIME_CURSOR_IMAGE_FLAG_PRESENT) != 0;
}

// Accepts three shapes: a record of size 0 whose listed fields are all zero, a full record without
// the present flag, whose other fields go unchecked, and a present image whose buffer covers its
// rows.
bool ValidCursor(const OrvexRuntimeCursorImage& cursor)
{
    if (cursor.size == 0)
    {
        return cursor.pixels == nullptr && cursor.byteCount == 0 && cursor.rowStride == 0 && cursor.width == 0 &&
               cursor.height == 0 && cursor.x == 0 && cursor.y == 0 && cursor.flags == 0;
    }
    if (cursor.size != sizeof(OrvexRuntimeCursorImage))
    {
        return false;
    }
    if (!CursorPresent(cursor))
    {
        return true;
    }
    // The last row needs no padding. For 32 x 32 pixels with a stride of 256, rowBytes is 128 and
    // the buffer needs 31 * 256 + 128 = 8064 bytes, not 8192. Height is tested for zero before 1
    // is subtracted from it, and the width is widened before the multiplication so that it cannot
    // wrap.
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(cursor.width) * 4;
    return cursor.height != 0 && cursor.pixels != nullptr && cursor.width != 0 && cursor.rowStride >= rowBytes &&
           cursor.byteCount >= (static_cast<std::uint64_t>(cursor.height) - 1) * cursor.rowStride + rowBytes;
}

// Call only after ValidCursor and CursorPresent have both passed, since the pointer and byteCount
// are used unchecked. Row padding is copied too, so the stride stays valid for the copy.
CachedCursorImage CopyCursor(const OrvexRuntimeCursorImage& cursor)
{
    CachedCursorImage copy;
    const auto* pixels = static_cast<const std::uint8_t*>(cursor.pixels);
    copy.pixels.assign(pixels, pixels + cursor.byteCount);
    copy.rowStride = cursor.rowStride;
    copy.width = cursor.width;
    copy.height = cursor.height;
    copy.x = cursor.x;
    copy.y = cursor.y;
    copy.reserved1 = cursor.reserved1;
    copy.reserved2 = cursor.reserved2;
    copy.flags = cursor.flags;
    return copy;
}

// Works for the CPU and the GPU view because both name these fields alike. The secondary stamp is
// left to the callers, as each view keeps it in a different field.
template <typename View> void CopyCommon(const View& view, const Core::MediaFrameOrigin* origin, CachedSourceVideoFrame& frame)
{
    frame.format = view.format;
    frame.mediaTime = view.presentationTime;
    frame.duration = view.duration;
    if (origin != nullptr)
    {
        frame.origin = *origin;
    }
    frame.frameStamp = view.sequenceNumber;
    frame.eventFlags = view.frameFlags;
    // The classified bit is stripped here; the CPU path records it in `classified` instead.
    frame.layoutFlags = view.presentationFlags & ~kLayoutClassified;
}

} // namespace

// recordSourceId_ is built from the member sourceId_, not from the parameter, which has been moved
// from by then. This relies on sourceId_ being declared first.
SourceVideoSink::SourceVideoSink(std::weak_ptr<SourceFrameCache::State> state, std::wstring sourceId,
                                 std::uint64_t capacity, std::uint64_t generation,
                                 SourceFrameCache::CopyBorrowedFrame copyBorrowedFrame)
    : state_(std::move(state)), sourceId_(std::move(sourceId)), recordSourceId_(sourceId_), capacity_(capacity),
      generation_(generation),
      copyBorrowedFrame_(std::move(copyBorrowedFrame))
{
}

// Accepts a null state so that callers can pass state_.lock() directly; the answer is then still
// invalid, not closed.
OrvexRuntimeQueueAdmission SourceVideoSink::Reject(const std::shared_ptr<SourceFrameCache::State>& state)
{
    if (state)
    {
        state->RejectInvalid(sourceId_);
    }
    return ORVEX_RUNTIME_QUEUE_INVALID;
}

OrvexRuntimeQueueAdmission SourceVideoSink::SubmitVideoFrame(const OrvexRuntimeVideoFrameView& view,
                                                             const Core::MediaFrameOrigin* origin)
{
    // The strong reference keeps the state alive until this call returns, even if the cache handle
    // is destroyed meanwhile.
    auto state = state_.lock();
    if (!state)
    {
        return ORVEX_RUNTIME_QUEUE_CLOSED;
    }
    // The planeCount limit must hold before the loops below index the plane arrays with it. It
    // applies to frames without pixels as well.
    if (view.size != sizeof(OrvexRuntimeVideoFrameView) || view.format.size != sizeof(OrvexRuntimeVideoFormatDescriptor) ||
        view.format.width == 0 || view.format.height == 0 || view.format.planeCount < 1 || view.format.planeCount > 4 ||
        !UsableTime(view.presentationTime) || !UsableTime(view.duration) || !ValidCursor(view.cursor))
    {
        return Reject(state);
    }
    CachedSourceVideoFrame frame;
    frame.sourceId = recordSourceId_;
    CopyCommon(view, origin, frame);
    if ((view.presentationFlags & kLayoutPixelless) != 0)
    {
        // A frame without pixels can be neither classified CPU content nor carry a cursor, so such
        // a combination is refused. Its plane pointers are never read.
        if ((view.presentationFlags & kLayoutClassified) != 0 || CursorPresent(view.cursor))
        {
            return Reject(state);
        }
        RecordVisualFrameBoundary(VisualFrameBoundaryKind::TransparentClear, static_cast<VisualFramePathKind>(1),
                                  sourceId_, L"SubmitVideoFrame", L"", 1, 0, 0, false, L"");
        frame.kind = kCachedFrameMarker;
        frame.secondaryStamp = view.secondaryStamp;
        return state->Submit(sourceId_, capacity_, generation_, std::move(frame));
    }
    std::uint64_t byteTotal = 0;
    // Every plane is checked before any is copied, so a bad last plane costs no allocation. Each
    // plane must sit in the slot its planeIndex names.
    for (std::uint32_t i = 0; i < view.format.planeCount; ++i)
    {
        const OrvexRuntimeVideoPlaneView& plane = view.planes[i];
        if (view.format.planes[i].size != sizeof(OrvexRuntimeVideoPlaneFormat) ||
            plane.size != sizeof(OrvexRuntimeVideoPlaneView) || plane.data == nullptr || plane.byteCount == 0 ||
            plane.rowStride == 0 || plane.planeIndex != i)
        {
            return Reject(state);
        }
        byteTotal += plane.byteCount;
    }
    byteTotal += view.cursor.byteCount;
    if ((view.presentationFlags & kLayoutClassified) == 0)
    {
        // The return value is dropped because the diagnostic record still has to be written; the
        // same admission is returned below. The test comes after the plane loop so that byteTotal
        // is known for that record.
        Reject(state);
        RecordVisualFrameBoundary(VisualFrameBoundaryKind::QueueDrop, static_cast<VisualFramePathKind>(6), sourceId_,
                                  L"SubmitVideoFrame", L"An unclassified CPU visual frame was rejected.", 1, byteTotal,
                                  0, true, L"");
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
    RecordVisualFrameBoundary(VisualFrameBoundaryKind::CpuSubmission, static_cast<VisualFramePathKind>(2), sourceId_,
                              L"SubmitVideoFrame", L"", 1, byteTotal, 0, false, L"");
    frame.kind = kCachedFrameCpu;
    frame.secondaryStamp = view.secondaryStamp;
    frame.classified = true;
    // The record gets its own copy of the bytes because it can wait in the queue after the source
    // has reused its buffers.
    auto payload = std::make_shared<CachedSourceCpuPayload>();
    payload->planes.reserve(view.format.planeCount);
    for (std::uint32_t i = 0; i < view.format.planeCount; ++i)
    {
        const OrvexRuntimeVideoPlaneView& plane = view.planes[i];
        const auto* data = static_cast<const std::uint8_t*>(plane.data);
        payload->planes.push_back(CachedVideoPlane{std::vector<std::uint8_t>(data, data + plane.byteCount),
                                                   plane.rowStride, plane.planeIndex});
    }
    if (CursorPresent(view.cursor))
    {
        payload->cursor = CopyCursor(view.cursor);
    }
    frame.cpuPayload = std::move(payload);
    return state->Submit(sourceId_, capacity_, generation_, std::move(frame));
}

OrvexRuntimeQueueAdmission SourceVideoSink::SubmitGpuTextureFrame(
    const OrvexRuntimeGpuTextureFrameView& view, const Core::MediaFrameOrigin* origin, std::shared_ptr<void> keepAlive,
    std::shared_ptr<const Runtime::Av::VideoFrameLayout> layout)
{
    // Borrowed textures must go through SubmitBorrowedGpuTextureFrame, which copies them.
    // Everything else about the view is checked in the shared step, after the resource has been
    // retained.
    if ((view.resource.flags & ORVEX_GPU_TEXTURE_FLAG_BORROWED) != 0)
    {
        return Reject(state_.lock());
    }
    Platform::RetainedGpuResource resource =
        Platform::RetainGpuTextureResource(view.resource, view.synchronization, keepAlive);
    return SubmitGpuTextureFrameWithResource(view, std::move(resource), origin, std::move(layout));
}

OrvexRuntimeQueueAdmission SourceVideoSink::SubmitBorrowedGpuTextureFrame(
    const OrvexRuntimeGpuTextureFrameView& view, const Core::MediaFrameOrigin* origin,
    const Runtime::Av::GpuFrameRegion& region, std::shared_ptr<const Runtime::Av::VideoFrameLayout> layout)
{
    if ((view.resource.flags & ORVEX_GPU_TEXTURE_FLAG_BORROWED) == 0 || !copyBorrowedFrame_)
    {
        return Reject(state_.lock());
    }
    auto state = state_.lock();
    if (!state)
    {
        return ORVEX_RUNTIME_QUEUE_CLOSED;
    }
    // These checks run before the copy, so an invalid frame never reaches the copier.
    if (!Runtime::Av::IsValidGpuTextureFrame(view) || !ValidCursor(view.cursor))
    {
        return Reject(state);
    }
    Runtime::Av::GpuFrameRegion resolved;
    if (!Runtime::Av::ResolveGpuFrameRegion(view.format, region, resolved))
    {
        return Reject(state);
    }
    // From here on the frame has the size of the region. A layout is therefore checked against the
    // region's width and height in the shared step, not against the whole texture.
    OrvexRuntimeGpuTextureFrameView adjusted = view;
    adjusted.format.width = resolved.width;
    adjusted.format.height = resolved.height;
    // An absent cursor must not be shifted: a record of size 0 has to keep x and y at zero, or
    // ValidCursor would refuse it in the shared step. For a region starting at x = 100, a cursor
    // at 130 moves to 30 and one at 40 to -60.
    if (adjusted.cursor.width != 0 && adjusted.cursor.height != 0)
    {
        const std::int64_t x = static_cast<std::int64_t>(adjusted.cursor.x) - resolved.x;
        const std::int64_t y = static_cast<std::int64_t>(adjusted.cursor.y) - resolved.y;
        if (x < INT32_MIN || y < INT32_MIN)
        {
            return Reject(state);
        }
        adjusted.cursor.x = static_cast<std::int32_t>(x);
        adjusted.cursor.y = static_cast<std::int32_t>(y);
    }
    Platform::RetainedGpuResource resource;
    try
    {
        // The copier gets the original view, because the resolved region refers to the full
        // texture. An exception from it ends here as an invalid admission.
        resource = copyBorrowedFrame_(view, resolved);
    }
    catch (...)
    {
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
    // A result not marked as copied is refused, since the record may outlive the caller's loan of
    // the texture.
    if (!resource.retention || resource.handle == 0 || resource.textureCount < 1 || resource.textureCount > 4 ||
        !resource.copied)
    {
        return Reject(state);
    }
    // Gives up the strong reference; the shared step locks the state again and reports closed if
    // the cache has gone in between.
    state.reset();
    return SubmitGpuTextureFrameWithResource(adjusted, std::move(resource), origin, std::move(layout));
}

OrvexRuntimeQueueAdmission SourceVideoSink::SubmitGpuTextureFrameWithResource(
    const OrvexRuntimeGpuTextureFrameView& view, Platform::RetainedGpuResource resource,
    const Core::MediaFrameOrigin* origin, std::shared_ptr<const Runtime::Av::VideoFrameLayout> layout)
{
    auto state = state_.lock();
    if (!state)
    {
        return ORVEX_RUNTIME_QUEUE_CLOSED;
    }
    if (!Runtime::Av::IsValidGpuTextureFrame(view) || !ValidCursor(view.cursor) || !resource.retention ||
        resource.handle == 0 || resource.textureCount < 1 || resource.textureCount > 4)
    {
        return Reject(state);
    }
    RecordVisualFrameBoundary(VisualFrameBoundaryKind::GpuSubmission, static_cast<VisualFramePathKind>(1), sourceId_,
                              L"SubmitGpuTextureFrame", L"", 1, 0, 0, false, L"");
    if (layout && !Runtime::Av::ValidVideoFrameLayout(*layout, view.format.width, view.format.height))
    {
        return Reject(state);
    }
    CachedSourceVideoFrame frame;
    frame.kind = kCachedFrameGpu;
    frame.sourceId = recordSourceId_;
    CopyCommon(view, origin, frame);
    frame.secondaryStamp = view.waitValue;
    frame.layout = std::move(layout);
    // Moves only the retention out of `resource`; its other fields are still read below.
    frame.resourceKeepAlive = std::move(resource.retention);
    frame.textureResource = view.resource;
    frame.textureResource.handle = resource.handle;
    frame.textureResource.planeCount = resource.textureCount;
    // Slots past textureCount are cleared so that no plane record from the submitted view survives
    // beside the retained textures.
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        frame.textureResource.planes[i] = i < resource.textureCount ? resource.textureRecords[i] : OrvexGpuTexturePlane{};
        frame.textures[i] = i < resource.textureCount ? resource.textures[i] : nullptr;
    }
    frame.gpuDeviceRevision = resource.deviceRevision;
    // A copy has its own identity, owner and synchronization, so the values describing the
    // lender's texture are replaced. The handle kind changes only if the copier supplied one.
    if (resource.copied)
    {
        if (resource.replacementHandleKind != 0)
        {
            frame.textureResource.handleKind = resource.replacementHandleKind;
        }
        frame.textureResource.resourceIdentity = resource.replacementValue;
        frame.textureResource.deviceIdentity = resource.replacementIdentity;
        frame.textureResource.ownerProcessId = Platform::Foundation::CurrentProcessId();
        frame.textureResource.flags &= ~ORVEX_GPU_TEXTURE_FLAG_BORROWED;
        frame.synchronization = resource.synchronization;
    }
    else
    {
        // A synchronization point filled in while retaining the resource wins; a record of any
        // other size means the view's own point is used.
        frame.synchronization = resource.synchronization.size == sizeof(OrvexGpuSynchronizationPoint)
                                    ? resource.synchronization
                                    : view.synchronization;
    }
    if (CursorPresent(view.cursor))
    {
        // For a GPU frame the payload holds just the cursor and its plane list stays empty.
        auto payload = std::make_shared<CachedSourceCpuPayload>();
        payload->cursor = CopyCursor(view.cursor);
        frame.cpuPayload = std::move(payload);
    }
    SourceTextureDescription& texture = frame.texture;
    const std::uint32_t syncKind = view.synchronization.kind;
    if (resource.copied)
    {
        texture.header[0] = 1;
        texture.header[1] = 3;
        texture.header[2] = 1;
        texture.header[3] = 1;
    }
    else
    {
        texture.header[0] = 1;
        texture.header[1] = 2;
        // Kind 0 gives 4, kind 1 gives 2 and any other kind gives 3. The kind comes from the
        // submitted view, even if the frame took its synchronization from the resource.
        texture.header[2] = syncKind == 0 ? 4 : syncKind == 1 ? 2 : 3;
        texture.header[3] = 0;
    }
    // Copied only now, after the handle, planes, identity and flags have been settled above; an
    // earlier copy would describe the submitted texture.
    texture.resource = frame.textureResource;
    texture.synchronization = frame.synchronization;
    texture.width = view.format.width;
    texture.height = view.format.height;
    texture.pixelFormat = view.format.pixelFormat;
    texture.colorSpace = view.format.colorSpace;
    texture.colorRange = view.format.colorRange;
    texture.transferFunction = view.format.transferFunction;
    const std::uint32_t format = view.format.pixelFormat;
    // Either test is enough: transfer function 3 or 4 sets the flag for any pixel format, and a
    // listed format sets it for any transfer function.
    texture.highDepth = view.format.transferFunction == 3 || view.format.transferFunction == 4 || format == 8 ||
                        format == 9 || format == 10 || format == 12 || format == 13 || format == 16;
    texture.mediaTime = view.presentationTime;
    texture.duration = view.duration;
    texture.frameStamp = view.sequenceNumber;
    texture.secondaryStamp = view.waitValue;
    return state->Submit(sourceId_, capacity_, generation_, std::move(frame));
}

} // namespace Orvex::Native::Graphics
