/*
 * Captures an X11 monitor or window and hands each frame to a sink as a shared GPU surface. The
 * two entry points resolve a target to a frame grabber, reduce the settings to a small request and
 * pass both to one blocking loop, which runs on the caller's thread. Each turn of that loop polls
 * the target, grabs into the next surface of a ring, describes the surface by its id, submits it
 * and sleeps until the next frame is due. The loop ends on a stop request, a closed sink or a
 * failure, and the result code tells the caller which.
 */
#include "runtime/media/capture/ScreenVideoCapture.h"

#include "foundation/platform/ProcessIdentity.h"
#include "platform-linux/capture/X11Capture.h"
#include "platform-linux/gpu/GpuSurface.h"
#include "runtime/av/VideoFormat.h"
#include "runtime/av/VisualFrameDiagnostics.h"

#include <array>
#include <charconv>
#include <chrono>
#include <thread>

namespace Orvex::Native::Media::Capture
{
namespace
{

namespace X11 = Orvex::Platform::Capture;
namespace Gpu = Orvex::Platform::Gpu;
using Runtime::Providers::OkProviderResult;
using Runtime::Providers::SourceProviderResult;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kSurfacePixelFormatBgra = 0x42475241; // 'BGRA'
constexpr std::size_t kRingSize = 3;
// Counted from the start of the loop to the first frame the sink admits; after that admission the
// limit no longer applies.
constexpr auto kStartLimit = std::chrono::seconds(5);
// Statuses a session ends with: the target went or the server failed, the sink refused
// a frame with an answer it has no meaning for, no frame in time.
constexpr std::int32_t kStatusTargetGone = -1;
constexpr std::int32_t kStatusSubmitFailed = -3;
constexpr std::int32_t kStatusNoFrameInTime = 60;
constexpr std::uint32_t kFrameFlagTimeAdjusted = 2;
constexpr std::uint32_t kFrameFlagFirst = 12;

// A stop check that throws counts as a stop request, so a broken callback ends the loop instead of
// letting an exception escape from it.
bool StopRequested(const PlatformVisualCaptureCallbacks& callbacks) noexcept
{
    try
    {
        return callbacks.shouldStop();
    }
    catch (...)
    {
        return true;
    }
}

// The settings both kinds of target share. The defaults are what a display gets: opaque, with no
// frame interval of its own.
struct CaptureRequest
{
    bool drawCursor = true;
    bool allowTransparency = false;
    bool premultipliedAlpha = false;
    // Zero sets no lower bound, so the callbacks' interval decides alone.
    std::int64_t minimumFrameIntervalNanoseconds = 0;
};

// Three surfaces of the grabbed size, reused in turn.
struct SurfaceRing
{
    std::array<std::shared_ptr<Gpu::Surface>, kRingSize> surfaces;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    // Allocates all three surfaces for one size and returns false if any is refused. The recorded
    // size changes only after full success, so a failed call can leave new surfaces beside the old
    // width and height; the ring must not be used then, and both callers end the session.
    bool Make(std::uint32_t w, std::uint32_t h)
    {
        const std::uint64_t bytesPerRow = Gpu::AlignSurfaceBytesPerRow(static_cast<std::uint64_t>(w) * 4);
        const std::uint64_t allocation = Gpu::AlignSurfaceAllocationSize(bytesPerRow * h);
        if (bytesPerRow == 0 || allocation == 0)
        {
            return false;
        }
        for (auto& surface : surfaces)
        {
            surface =
                Gpu::Surface::Create(Gpu::SurfaceProperties{w, h, 4, bytesPerRow, allocation, kSurfacePixelFormatBgra});
            if (!surface)
            {
                return false;
            }
        }
        width = w;
        height = h;
        return true;
    }
};

// Describes a surface by id, without copying pixels. Presentation time, duration, sequence number
// and both sets of flags stay zero here; the capture loop fills them in for each submission.
OrvexRuntimeGpuTextureFrameView DescribeFrame(const Gpu::Surface& surface, const OrvexGpuDeviceIdentity& device,
                                              std::uint32_t width, std::uint32_t height)
{
    OrvexRuntimeGpuTextureFrameView view{};
    view.size = sizeof(OrvexRuntimeGpuTextureFrameView);
    view.format = Runtime::Av::DescribeVideoFormat(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, width, height,
                                                   ORVEX_RUNTIME_COLOR_SPACE_REC709, ORVEX_RUNTIME_COLOR_RANGE_FULL,
                                                   ORVEX_RUNTIME_TRANSFER_FUNCTION_SRGB);
    OrvexGpuTextureResource& resource = view.resource;
    resource.size = sizeof(OrvexGpuTextureResource);
    resource.backend = ORVEX_GPU_BACKEND_VULKAN;
    resource.handleKind = ORVEX_GPU_HANDLE_KIND_SURFACE_ID;
    resource.handle = surface.Id();
    resource.resourceIdentity = surface.Id();
    resource.deviceIdentity = device;
    resource.ownerProcessId = Orvex::Platform::Foundation::CurrentProcessId();
    resource.planeCount = 1;
    const Gpu::SurfacePlane plane = surface.Plane(0);
    OrvexGpuTexturePlane& record = resource.planes[0];
    record.size = sizeof(OrvexGpuTexturePlane);
    record.handle = surface.Id();
    record.offset = plane.offset;
    record.allocationSize = surface.Properties().allocationSize;
    record.bytesPerRow = static_cast<std::uint32_t>(plane.bytesPerRow);
    record.planeIndex = 0;
    view.synchronization.size = sizeof(OrvexGpuSynchronizationPoint);
    view.synchronization.kind = ORVEX_GPU_SYNCHRONIZATION_SURFACE_USE;
    view.presentationTime.size = sizeof(OrvexRuntimeMediaTime);
    // The timebase of 1/1000000000 makes time values nanoseconds: a duration of 16666667 is about
    // 16.7 ms.
    view.presentationTime.timebaseNumerator = 1;
    view.presentationTime.timebaseDenominator = 1000000000;
    view.presentationTime.flags = ORVEX_RUNTIME_MEDIA_TIME_FLAG_PRESENTATION_CLOCK;
    view.duration.size = sizeof(OrvexRuntimeMediaTime);
    view.duration.timebaseNumerator = 1;
    view.duration.timebaseDenominator = 1000000000;
    return view;
}

// Runs one session to its end. By the rule of EndOfSession, codes 1 and 9 are final, so they are
// kept for conditions a retry would not cure; codes 4 and 8 let the capture loop back off and try
// again.
SourceProviderResult RunCapture(std::unique_ptr<X11::X11FrameGrabber> grabber, const CaptureRequest& request,
                                const PlatformVisualCaptureCallbacks& callbacks)
{
    // Held until the function returns, because every submitted frame names this context's adapter.
    const Core::GpuContextLease lease = callbacks.acquireGpuContext();
    if (!lease.Available() || lease.context.backend != ORVEX_GPU_BACKEND_VULKAN ||
        (lease.context.capabilities & kGpuContextCapabilitySurfaceImport) == 0)
    {
        return Failure(9, L"The graphics device cannot import captured frames.");
    }
    // The slower rate wins: 16666667 ns from the callbacks and 33333333 ns from the request give
    // 33333333, about 30 frames a second. If neither is known the result is 0 and the session is
    // refused.
    const std::int64_t interval =
        std::max(callbacks.targetFrameIntervalNanoseconds, request.minimumFrameIntervalNanoseconds);
    if (interval < 1)
    {
        return Failure(1, L"Choose a layout frame rate before starting capture.");
    }
    // Drawables without alpha are opaque whatever the request says.
    std::uint32_t presentationFlags = ORVEX_RUNTIME_VIDEO_PRESENTATION_OPAQUE;
    if (request.allowTransparency && grabber->Depth() == 32)
    {
        presentationFlags = request.premultipliedAlpha ? ORVEX_RUNTIME_VIDEO_PRESENTATION_PREMULTIPLIED : 0;
    }
    SurfaceRing ring;
    if (!ring.Make(grabber->Width(), grabber->Height()))
    {
        return Failure(8, L"Capture could not start.");
    }

    std::int32_t status = 0;
    bool started = false;
    bool accepted = false;
    bool recoveredReported = false;
    bool sinkClosed = false;
    // These flags stay pending until a frame is admitted, so the first frame the sink really takes
    // still carries the first-frame flag, even after refusals.
    std::uint32_t flags = kFrameFlagFirst;
    // Negative means that no frame has been admitted yet, so there is no earlier time to compare
    // with.
    std::int64_t lastTime = -1;
    std::int64_t lastDuration = 0;
    std::size_t next = 0;
    const Clock::time_point begun = Clock::now();
    Clock::time_point due = begun;
    while (!StopRequested(callbacks))
    {
        const X11::X11GrabStatus polled = grabber->Poll();
        if (polled != X11::X11GrabStatus::Ok)
        {
            status = kStatusTargetGone;
            break;
        }
        // Surfaces and frame descriptions take their size from the ring, so a resized target needs
        // a new ring before the next grab.
        if ((grabber->Width() != ring.width || grabber->Height() != ring.height) &&
            !ring.Make(grabber->Width(), grabber->Height()))
        {
            status = kStatusTargetGone;
            break;
        }
        Gpu::Surface& surface = *ring.surfaces[next];
        // A skip leaves the ring position alone, so the same surface is tried again one interval
        // later. Skipped turns also count towards the start limit.
        if (surface.UseCount() > 0)
        {
            // The renderer still reads this one: skip the frame rather than tear it.
            flags |= ORVEX_RUNTIME_VIDEO_FRAME_FLAG_DISCONTINUITY;
        }
        else
        {
            // Read before the grab, so the presentation time is when the copy began, not when it
            // finished.
            const std::int64_t requested =
                static_cast<std::int64_t>(Orvex::Platform::Foundation::MonotonicNanosecondsNow());
            const Gpu::SurfacePlane plane = surface.Plane(0);
            const X11::X11GrabTarget target{surface.Descriptor(), plane.offset, surface.PlaneData(0),
                                            plane.bytesPerRow};
            if (grabber->Grab(target, request.drawCursor) != X11::X11GrabStatus::Ok)
            {
                status = kStatusTargetGone;
                break;
            }
            started = true;
            next = (next + 1) % kRingSize;
            OrvexRuntimeGpuTextureFrameView view =
                DescribeFrame(surface, lease.context.adapter, ring.width, ring.height);
            std::int64_t time = requested;
            std::uint32_t frameFlags = flags;
            // Keeps times strictly rising from one admitted frame to the next. With a last time of
            // 100000000 and a duration of 16666667, a clock reading of 100000000 becomes
            // 116666667. The adjusted flag goes on this frame only and is not carried over.
            if (lastTime >= 0 && time <= lastTime)
            {
                time = lastTime + std::max<std::int64_t>(lastDuration, 1);
                frameFlags |= kFrameFlagTimeAdjusted;
            }
            view.presentationTime.value = time;
            view.duration.value = interval;
            view.frameFlags = frameFlags;
            view.presentationFlags = presentationFlags;
            OrvexRuntimeQueueAdmission answer = ORVEX_RUNTIME_QUEUE_INVALID;
            bool submitted = true;
            try
            {
                // A number is drawn for each submission, so frames the sink turns away leave gaps
                // in the sequence it admits.
                view.sequenceNumber = callbacks.nextFrameSequence();
                answer = callbacks.submitGpuFrame(view, Runtime::Av::GpuFrameRegion{});
            }
            catch (...)
            {
                submitted = false;
            }
            Runtime::Diagnostics::RecordVisualFrameBoundary(
                Runtime::Diagnostics::VisualFrameBoundaryKind::GpuSubmission,
                static_cast<Runtime::Diagnostics::VisualFramePathKind>(1), L"screen-capture", L"capture",
                L"X11 shared-memory surface", 1, 0, 0, false, {});
            // An exception from either callback is treated like an unknown answer: the session
            // fails and does not go on with a sink in doubt.
            if (!submitted || answer > ORVEX_RUNTIME_QUEUE_CLOSED)
            {
                status = kStatusSubmitFailed;
                break;
            }
            // Only admission clears the pending flags and moves the reference time; a refused
            // frame must not count as the previous one.
            if (answer == ORVEX_RUNTIME_QUEUE_ADMITTED)
            {
                flags = 0;
                lastTime = time;
                lastDuration = interval;
                accepted = true;
            }
            else if (answer == ORVEX_RUNTIME_QUEUE_FULL)
            {
                // The queue is full, so this frame is lost and the next admitted one tells the
                // consumer about the gap.
                flags |= ORVEX_RUNTIME_VIDEO_FRAME_FLAG_DISCONTINUITY;
            }
            else
            {
                // A closed sink is an orderly end, reported as success below.
                sinkClosed = true;
                break;
            }
        }
        // Recovery is reported once per session, and only after an admission: a successful grab
        // alone does not prove that frames arrive.
        if (!recoveredReported)
        {
            if (accepted)
            {
                recoveredReported = true;
                callbacks.reportRecovered();
            }
            else if (Clock::now() - begun >= kStartLimit)
            {
                status = kStatusNoFrameInTime;
                break;
            }
        }
        // Paced by the frame interval from the first frame; a late frame does not
        // make the next ones come faster.
        due += std::chrono::nanoseconds(interval);
        const Clock::time_point now = Clock::now();
        // After a stall the missed frames are dropped, not made up. At a 33 ms interval, a turn
        // that took 100 ms is followed at once by a single frame, and pacing restarts from there.
        if (due < now)
        {
            due = now;
        }
        while (Clock::now() < due)
        {
            // Sleeping in slices of at most 10 ms keeps a stop request from waiting out a long
            // interval; 33 ms is slept as 10, 10, 10 and 3. The break leaves only this wait, and
            // the outer condition then ends the loop.
            const Clock::time_point wake = std::min(due, Clock::now() + std::chrono::milliseconds(10));
            std::this_thread::sleep_until(wake);
            if (StopRequested(callbacks))
            {
                break;
            }
        }
    }
    // Asked before the status is looked at, so a target that vanishes while capture is being
    // stopped is not reported as a failure.
    if (StopRequested(callbacks) || sinkClosed)
    {
        return OkProviderResult();
    }
    // Code 8 means no grab ever succeeded, code 4 that capture ran and then ended. A target lost
    // at the first poll gives 8 with status -1; frames grabbed but not admitted within five
    // seconds give 4 with status 60.
    if (!started)
    {
        return Failure(8, L"Capture could not start.", {}, status != 0 ? status : kStatusNoFrameInTime);
    }
    return Failure(4, L"Capture target became unavailable.", {}, status);
}

} // namespace

// Looks the monitor up afresh for each session, so its position and size are current when a retry
// opens it. An identifier that does not parse or match gives the retryable code 4.
SourceProviderResult RunPlatformDisplayCaptureSession(const DisplayCaptureSettings& settings,
                                                      const DisplayTargetDescriptor& target,
                                                      const PlatformVisualCaptureCallbacks& callbacks)
{
    std::string digits;
    for (wchar_t c : target.nativeId)
    {
        // The parser takes narrow characters, and any non-digit becomes a question mark that stops
        // it early: "12a" turns into "12?", parsing ends after two of three characters, and the
        // identifier is rejected, not read as 12.
        digits.push_back(c >= L'0' && c <= L'9' ? static_cast<char>(c) : '?');
    }
    std::uint32_t identifier = 0;
    const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), identifier);
    const bool numeric = !digits.empty() && parsed.ec == std::errc() && parsed.ptr == digits.data() + digits.size();
    std::unique_ptr<X11::X11FrameGrabber> grabber;
    if (numeric)
    {
        for (const X11::X11Monitor& monitor : X11::EnumerateX11Monitors())
        {
            // Sizes are checked before the casts below, where a negative value would turn into a
            // huge unsigned one.
            if (monitor.identifier == identifier && monitor.width > 0 && monitor.height > 0)
            {
                grabber = X11::X11FrameGrabber::OpenRootRectangle(monitor.x, monitor.y,
                                                                  static_cast<std::uint32_t>(monitor.width),
                                                                  static_cast<std::uint32_t>(monitor.height));
                break;
            }
        }
    }
    if (!grabber)
    {
        return Failure(4, L"Display is unavailable.");
    }
    CaptureRequest request;
    request.drawCursor = settings.captureCursor;
    return RunCapture(std::move(grabber), request, callbacks);
}

SourceProviderResult RunPlatformWindowCaptureSession(const WindowCaptureSettings& settings,
                                                     const WindowTargetDescriptor& target,
                                                     const PlatformVisualCaptureCallbacks& callbacks)
{
    std::unique_ptr<X11::X11FrameGrabber> grabber;
    // X11 window ids have 32 bits. Without the upper bound the cast would cut 0x100000005 down to
    // 5 and could open a different window.
    if (target.nativeId != 0 && target.nativeId <= 0xFFFFFFFFu)
    {
        grabber = X11::X11FrameGrabber::OpenWindow(static_cast<std::uint32_t>(target.nativeId));
    }
    if (!grabber)
    {
        return Failure(4, L"Window is unavailable.");
    }
    CaptureRequest request;
    request.drawCursor = settings.captureCursor;
    request.allowTransparency = settings.allowTransparency;
    request.premultipliedAlpha = settings.premultipliedAlpha;
    // Only window settings carry an interval of their own; it can slow capture below the layout's
    // rate but not speed it up.
    request.minimumFrameIntervalNanoseconds = settings.minimumFrameIntervalNanoseconds;
    return RunCapture(std::move(grabber), request, callbacks);
}

} // namespace Orvex::Native::Media::Capture
