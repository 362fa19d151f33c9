/*
 * Turns replay pictures into the view records that video sinks take and submits them.
 * SubmitReplayDecodedFrame is the way in for decoded frames: it tries the GPU form first, then the
 * CPU planes, and gives up on a frame that has neither. Rendered output frames are checked with
 * HasGraphicsOutputGpuTexturePayload and then share the texture submission with decoded ones. The
 * views point at the frame's own planes or texture, and nothing is kept between calls, so the
 * caller has to hold the frame until the submission returns.
 */
#include "runtime/replay/ReplayPlaybackFrames.h"

#include "runtime/av/VideoFormat.h"
#include "runtime/av/VisualFrameDiagnostics.h"
#include "runtime/media/sources/playback/PlaybackPresentation.h"

#include "orvex/runtime/gpu_records.h"

#include <algorithm>

namespace Orvex::Native::Replay
{

namespace
{

// The three entries of color_description are read by position: colour space, range, then transfer
// function. Both the GPU and the CPU view take their format from here, so the two forms of a
// picture describe themselves alike.
OrvexRuntimeVideoFormatDescriptor DescribeReplayFrame(const ReplayDecodedVideoFrame& frame) noexcept
{
    return Runtime::Av::DescribeVideoFormat(static_cast<OrvexRuntimePixelFormat>(frame.pixel_format), frame.width,
                                            frame.height,
                                            static_cast<OrvexRuntimeColorSpace>(frame.color_description[0]),
                                            static_cast<OrvexRuntimeColorRange>(frame.color_description[1]),
                                            static_cast<OrvexRuntimeTransferFunction>(frame.color_description[2]));
}

// Stops at the smaller of plane_count and the array's size, so a count that is too large cannot
// read past the array. The sum goes into the diagnostics record and has no effect on what is
// submitted.
std::uint64_t UsedPlaneBytes(const ReplayDecodedVideoFrame& frame) noexcept
{
    std::uint64_t bytes = 0;
    for (std::uint32_t index = 0; index < frame.plane_count && index < frame.planes.size(); ++index)
    {
        bytes += frame.planes[index].plane_bytes.size();
    }
    return bytes;
}

} // namespace

bool IsReplayGpuFrame(const ReplayDecodedVideoFrame& frame) noexcept
{
    const OrvexGpuTextureResource& resource = frame.gpu_texture.resource;
    // A record left zeroed fails the size comparison before its handle matters. The owner is
    // required even for a borrowed texture, although SubmitReplayGpuTextureFrame then submits that
    // one without it.
    return resource.size == sizeof(OrvexGpuTextureResource) && resource.handle != 0 && frame.lifetime != nullptr &&
           frame.width > 0 && frame.height > 0 && frame.pixel_format != 0;
}

bool IsReplayCpuFrame(const ReplayDecodedVideoFrame& frame) noexcept
{
    // The count is checked before the loop because the loop indexes planes with it directly. Four
    // is also where MakeReplayVideoFrameView stops filling its view.
    if (frame.plane_count < 1 || frame.plane_count > 4)
    {
        return false;
    }
    for (std::uint32_t index = 0; index < frame.plane_count; ++index)
    {
        if (frame.planes[index].plane_bytes.empty() || frame.planes[index].bytes_per_row == 0)
        {
            return false;
        }
    }
    return true;
}

bool HasGraphicsOutputGpuTexturePayload(const Graphics::GraphicsOutputVideoFrame& frame) noexcept
{
    // A frame that carries CPU pixels is refused even if it has a texture as well. The lease must
    // be present because the playback loop passes it on as the texture's keep-alive.
    return frame.valid && frame.cpuPixels.empty() && frame.lease != nullptr &&
           frame.gpuTexture.size == sizeof(OrvexGpuTextureResource) && frame.gpuTexture.handle != 0 &&
           frame.synchronization.size == sizeof(OrvexGpuSynchronizationPoint) &&
           frame.description.size == sizeof(OrvexRuntimeVideoFormatDescriptor) && frame.description.pixelFormat != 0 &&
           frame.description.width != 0 && frame.description.height != 0;
}

OrvexRuntimeVideoFrameView MakeReplayVideoFrameView(const ReplayDecodedVideoFrame& frame,
                                                    std::int64_t presentationTimeNs, std::uint64_t sequence) noexcept
{
    OrvexRuntimeVideoFrameView view{};
    view.size = sizeof(view);
    view.format = DescribeReplayFrame(frame);
    // Entries past the frame's plane count stay zeroed from the view's initialisation.
    for (std::uint32_t index = 0; index < frame.plane_count && index < 4; ++index)
    {
        const ReplayDecodedVideoFrame::Plane& plane = frame.planes[index];
        view.planes[index] = {sizeof(OrvexRuntimeVideoPlaneView),
                              0,
                              plane.plane_bytes.data(),
                              plane.plane_bytes.size(),
                              plane.bytes_per_row,
                              plane.plane_index};
    }
    view.presentationTime = Media::Sources::Playback::NanosecondMediaTime(presentationTimeNs);
    view.duration = Media::Sources::Playback::NanosecondMediaTime(std::max<std::int64_t>(frame.duration_ns, 0));
    view.sequenceNumber = sequence;
    // The added flag appears on CPU views alone; the GPU path passes the frame's flags unchanged.
    view.presentationFlags = frame.frame_flags | ORVEX_RUNTIME_VIDEO_PRESENTATION_CLASSIFIED_CPU;
    return view;
}

OrvexRuntimeQueueAdmission SubmitReplayGpuTextureFrame(Runtime::Av::IRuntimeVideoSink& sink,
                                                       const OrvexRuntimeGpuTextureFrameView& view,
                                                       std::shared_ptr<void> keepAlive)
{
    // On the borrowed path the sink is given no owner, and keepAlive is released when this
    // function returns.
    if ((view.resource.flags & ORVEX_GPU_TEXTURE_FLAG_BORROWED) != 0)
    {
        return sink.SubmitBorrowedGpuTextureFrame(view, nullptr, Runtime::Av::GpuFrameRegion{}, nullptr);
    }
    return sink.SubmitGpuTextureFrame(view, nullptr, std::move(keepAlive), nullptr);
}

ReplayFrameStamp ReplayFrameOwnStamp(const ReplayDecodedVideoFrame& frame) noexcept
{
    ReplayFrameStamp stamp;
    stamp.presentationTimeNs = frame.timestamp_ns;
    stamp.durationNs = std::max<std::int64_t>(frame.duration_ns, 0);
    // A negative index becomes 0; a plain cast would turn -1 into the largest unsigned sequence
    // number.
    stamp.sequence = static_cast<std::uint64_t>(std::max<std::int64_t>(frame.decode_index, 0));
    return stamp;
}

bool SubmitReplayDecodedFrame(Runtime::Av::IRuntimeVideoSink& sink, const ReplayDecodedVideoFrame& frame,
                              const ReplayFrameStamp& stamp, const ReplayCpuFrameDiagnostic& diagnostic)
{
    namespace Playback = Media::Sources::Playback;
    // A frame that has both a complete texture and CPU planes goes out as a texture.
    if (IsReplayGpuFrame(frame))
    {
        OrvexRuntimeGpuTextureFrameView view{};
        view.size = sizeof(view);
        view.format = DescribeReplayFrame(frame);
        view.resource = frame.gpu_texture.resource;
        view.synchronization = frame.gpu_texture.synchronization;
        view.presentationTime = Playback::NanosecondMediaTime(stamp.presentationTimeNs, stamp.timeFlags);
        view.duration = Playback::NanosecondMediaTime(stamp.durationNs);
        view.sequenceNumber = stamp.sequence;
        view.waitValue = frame.gpu_texture.synchronization.waitValue;
        view.presentationFlags = frame.frame_flags;
        return SubmitReplayGpuTextureFrame(sink, view, frame.lifetime) == ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    if (!IsReplayCpuFrame(frame))
    {
        return false;
    }
    OrvexRuntimeVideoFrameView view = MakeReplayVideoFrameView(frame, stamp.presentationTimeNs, stamp.sequence);
    // The view was built with the frame's own duration and without the stamp's flags, so both are
    // overwritten here. Otherwise a discontinuity set by the program clock would be lost on CPU
    // frames.
    view.presentationTime.flags = stamp.timeFlags;
    view.duration = Playback::NanosecondMediaTime(stamp.durationNs);
    // The record is made before the submission, so it also counts frames the sink then refuses.
    if (!diagnostic.component.empty())
    {
        Runtime::Diagnostics::RecordVisualFrameBoundary(
            Runtime::Diagnostics::VisualFrameBoundaryKind::ExternalCpu,
            static_cast<Runtime::Diagnostics::VisualFramePathKind>(2), diagnostic.sourceId, diagnostic.component,
            diagnostic.label, 1, UsedPlaneBytes(frame), 0, false,
            L"The replay decoder exposed CPU planes for this codec; renderer upload and presentation remain "
            L"GPU-owned.");
    }
    return sink.SubmitVideoFrame(view, nullptr) == ORVEX_RUNTIME_QUEUE_ADMITTED;
}

} // namespace Orvex::Native::Replay
