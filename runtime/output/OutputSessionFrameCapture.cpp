/*
 * Turns a session snapshot into one frame request, has the graphics session render it and returns
 * a capture that holds either a GPU texture or an error result. The capture call drives the path:
 * it builds the request, copies the frame's figures, texture, synchronization and lease into the
 * capture and passes that through the final check. The check compares the frame with the snapshot
 * and with the pixel format of the same request, so both have to come from one call. Failures
 * travel in the capture's result, and exceptions from the graphics session are turned into results
 * too.
 */
#include "runtime/output/OutputSessionFrameCapture.h"

#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/output/CaptureFormatDecisions.h"
#include "runtime/output/OutputDisplayFeed.h"
#include "runtime/output/OutputFormatRules.h"

#include <algorithm>

namespace Orvex::Native::Output
{
namespace
{

// Capability bits of an output consumer: it takes shared GPU textures and asks for
// no CPU readback (bit 0x08 stays clear).
constexpr std::uint64_t BaseCapabilities = 0x51;
// Added when the session's kind takes CPU video only. The request still asks for no readback, so
// this bit describes the consumer and does not change where the frame is stored.
constexpr std::uint64_t CpuOnlyBoundary = 0x400;
// Two bits, 0x20 and 0x04, that are set together. Neither overlaps the base bits 0x51 or 0x400, so
// with everything set the flags are 0x475.
constexpr std::uint64_t HardwareSurfaceSubmission = 0x24;

// Translates a feed kind into the graphics session's own display numbering, which differs from it:
// preview is 2 here and 1 there. Program, scene, source, multiview and the replay channels share
// class 2, and so does a kind outside the known range.
std::uint32_t FeedClass(std::uint32_t feedKind) noexcept
{
    switch (feedKind)
    {
    case 9:
        return 11;
    case 8:
        return 8;
    case 2:
        return 1;
    default:
        return 2;
    }
}

// Takes the capture by value and returns it with an error result, so the owner, the feed binding
// and whatever else was already filled in go back to the caller with the failure.
OutputVideoFrameCapture Fail(OutputVideoFrameCapture capture, OutputErrorCode code, std::wstring_view key,
                             const std::wstring& sessionId)
{
    // Read before the result is replaced, because the exception path leaves the graphics error
    // code there for this function to carry over.
    const std::uint32_t nativeError = capture.result.nativeError;
    capture.result = MakeLocalizedOutputResult(code, key, sessionId, nativeError);
    return capture;
}

} // namespace

// The checks run in a fixed order and the first failure wins. The row check needs the bytes per
// pixel, and the color description is applied after the frame has passed, so a refused frame keeps
// the format the graphics session reported.
OutputVideoFrameCapture CheckCapturedOutputFrame(OutputVideoFrameCapture capture, const OutputSessionSnapshot& snapshot,
                                                 OrvexRuntimePixelFormat requested, std::uint32_t cpuRowBytes)
{
    const std::wstring& id = snapshot.sessionId;
    if (capture.format.width != snapshot.width || capture.format.height != snapshot.height)
    {
        return Fail(std::move(capture), OutputErrorCode::Unsupported, L"native.7a4f93d981f751f7", id);
    }
    // A requested format of 0 means that the caller accepts whichever format came back.
    if (requested != 0 && capture.format.pixelFormat != requested)
    {
        return Fail(std::move(capture), OutputErrorCode::Unsupported, L"native.3f759eba88a18f92", id);
    }
    const std::uint32_t bytesPerPixel = PackedOutputCaptureBytesPerPixel(capture.format.pixelFormat);
    // Without this check a size of 0 would make the minimum row 0 bytes long, and the row check
    // below could not fail.
    if (bytesPerPixel == 0)
    {
        return Fail(std::move(capture), OutputErrorCode::Unsupported, L"native.688b67eb919d9cd3", id);
    }
    // A texture has no row stride of its own; CPU rows must hold a whole row.
    const std::uint64_t rowBytes = cpuRowBytes != 0 ? cpuRowBytes : std::uint64_t{bytesPerPixel} * capture.format.width;
    // A 1920 pixel row at 4 bytes needs 7680 bytes: a stride of 8192 passes with padding, 7000 is
    // refused, and 0 has already become 7680. The product is formed in 64 bits so that it cannot
    // wrap before the comparison.
    if (rowBytes < std::uint64_t{bytesPerPixel} * capture.format.width)
    {
        return Fail(std::move(capture), OutputErrorCode::InvalidArgument, L"native.73603741779fc6a0", id);
    }
    capture.rowBytes = static_cast<std::uint32_t>(rowBytes);
    if (!HasGpuTextureResource(capture))
    {
        return Fail(std::move(capture), OutputErrorCode::InvalidArgument, L"native.OutputCoordinator.f06262fa4308", id);
    }
    // Worked out from the reported format before the lines below overwrite that format field by
    // field.
    const OutputCapturedColorDescription described =
        OutputCapturedFormatDescriptor(snapshot.renderProfile, capture.format, snapshot.width, snapshot.height);
    capture.format.pixelFormat = described.pixelFormat;
    capture.format.width = described.width;
    capture.format.height = described.height;
    capture.format.colorSpace = described.colorSpace;
    capture.format.colorRange = described.colorRange;
    capture.format.transferFunction = described.transfer;
    capture.result = OkOutputResult();
    return capture;
}

// The views point at string literals and stay valid for the whole run. Recording variants and the
// three MPEG-TS kinds share the default name.
std::wstring_view OutputCaptureConsumerName(OutputDestinationKind kind) noexcept
{
    switch (kind)
    {
    case OutputDestinationKind::Recording:
        return L"recording";
    case OutputDestinationKind::Streaming:
        return L"streaming";
    case OutputDestinationKind::Srt:
        return L"srt";
    case OutputDestinationKind::ExternalMonitor:
        return L"external-monitor";
    case OutputDestinationKind::Ndi:
        return L"ndi";
    case OutputDestinationKind::DeckLink:
        return L"decklink";
    case OutputDestinationKind::Omt:
        return L"omt";
    case OutputDestinationKind::Rist:
        return L"rist";
    default:
        return L"output";
    }
}

Graphics::GraphicsOutputFrameRequest OutputFrameRequestForSession(const OutputSessionSnapshot& snapshot)
{
    const OutputRenderProfileConfig& profile = snapshot.renderProfile;
    const std::wstring consumer(OutputCaptureConsumerName(snapshot.kind));
    Graphics::GraphicsOutputFrameRequest request;
    // A plain stretch of the whole picture is the feed itself; a crop or another
    // resize mode composes the picture for this output first.
    Graphics::GraphicsOutputTransform& transform = request.outputTransform;
    // No crop with resize mode 3 leaves the transform off; mode 1 with no crop, or a left crop of
    // 0.1 with mode 3, turns it on. The other transform fields are filled in either way.
    transform.enabled = profile.cropLeft != 0.0 || profile.cropTop != 0.0 || profile.cropRight != 0.0 ||
                        profile.cropBottom != 0.0 || profile.resizeMode != 3;
    transform.id = snapshot.sessionId;
    transform.contentWidth = profile.captureWidth;
    transform.contentHeight = profile.captureHeight;
    transform.scaleMode = profile.resizeMode;
    transform.paddingColor = profile.paddingColor;
    transform.cropLeft = profile.cropLeft;
    transform.cropTop = profile.cropTop;
    transform.cropRight = profile.cropRight;
    transform.cropBottom = profile.cropBottom;
    request.streamId = snapshot.sessionId;
    request.requesterId = snapshot.sessionId;
    request.requesterArea = consumer;
    request.feed = ToGraphicsDisplayFeed(snapshot.feed);
    request.displayKind = FeedClass(snapshot.feed.kind);
    request.width = snapshot.width;
    request.height = snapshot.height;
    request.canvasCoverage = 1.0;
    // The same value is later compared with the format of the returned frame, so the choice made
    // here is binding.
    request.pixelFormat = CapturePixelFormatForSession(snapshot);
    request.cpuReadback = false;
    std::uint64_t flags = BaseCapabilities;
    if (OutputSessionCpuVideoBoundaryKind(snapshot.kind) == OutputCpuVideoBoundaryKind::CpuOnly)
    {
        flags |= CpuOnlyBoundary;
    }
    // Both conditions are needed: a hardware encoder gains nothing from the bits when the
    // session's kind cannot submit GPU surfaces.
    if (IsKnownHardwareOutputVideoEncoder(profile.videoEncoder) &&
        OutputSessionSupportsGpuSurfaceSubmission(snapshot.kind))
    {
        flags |= HardwareSurfaceSubmission;
    }
    request.capabilities.flags = flags;
    request.capabilities.formats = request.pixelFormat;
    request.capabilities.consumerId = snapshot.sessionId;
    request.capabilities.purpose = consumer;
    return request;
}

OutputVideoFrameCapture CaptureOutputFrameForSession(const OutputSessionSnapshot& snapshot,
                                                     Graphics::GraphicsSession* graphics,
                                                     std::vector<std::byte>* /*scratch*/)
{
    OutputVideoFrameCapture capture;
    capture.ownerId = snapshot.sessionId;
    capture.feedBinding = snapshot.feed;
    const std::wstring& id = snapshot.sessionId;
    // Tested before the request is built; this failure passes an empty string where the later ones
    // pass the session id.
    if (graphics == nullptr)
    {
        return Fail(std::move(capture), OutputErrorCode::InvalidState, L"native.f3d04881de22c75e", {});
    }
    try
    {
        const Graphics::GraphicsOutputFrameRequest request = OutputFrameRequestForSession(snapshot);
        if (request.width == 0 || request.height == 0)
        {
            return Fail(std::move(capture), OutputErrorCode::InvalidArgument, L"native.35eb6511692cbeb5", id);
        }
        Graphics::GraphicsOutputVideoFrame frame = graphics->CaptureOutputFrame(request, {});
        if (!frame.valid)
        {
            return Fail(std::move(capture), OutputErrorCode::Unsupported, L"native.31cdfe19814b48b1", id);
        }
        capture.graphicsFrameFigures[CaptureFigureFrameNumber] = frame.frameNumber;
        capture.graphicsFrameFigures[CaptureFigurePublishedSequence] = frame.publishedFrameSequence;
        capture.graphicsFrameFigures[CaptureFigurePublishedMonotonicNs] = frame.publishedMonotonicNanoseconds;
        // A negative wait is raised to 0 first, since converting -1 to unsigned would record about
        // 1.8e19 nanoseconds.
        capture.graphicsFrameFigures[CaptureFigureQueueWaitNs] =
            static_cast<std::uint64_t>(std::max<std::int64_t>(frame.queueWaitNanoseconds, 0));
        capture.graphicsFrameFigures[CaptureFigureRenderNs] =
            static_cast<std::uint64_t>(std::max<std::int64_t>(frame.renderNanoseconds, 0));
        capture.presentationTime = frame.presentationTime;
        capture.duration = frame.duration;
        capture.format = frame.description;
        capture.storage = OutputCaptureGpuTexture;
        capture.gpuPixelFormat = frame.texturePixelFormat;
        capture.gpuTexture = frame.gpuTexture;
        capture.gpuSync = frame.synchronization;
        // The lease moves into the capture, so it lives as long as the capture that refers to the
        // texture.
        capture.gpuLifetime = std::move(frame.lease);
        return CheckCapturedOutputFrame(std::move(capture), snapshot, request.pixelFormat, frame.cpuRowBytes);
    }
    catch (const Graphics::GraphicsException& failure)
    {
        // Stored in the result first, because that is where Fail picks it up. A busy graphics
        // session is then reported as a timeout, which lets callers tell it from a real failure.
        capture.result.nativeError = static_cast<std::uint32_t>(failure.NativeError());
        const OutputErrorCode code =
            failure.Kind() == Graphics::GraphicsFailureKind::Busy ? OutputErrorCode::TimedOut : OutputErrorCode::Failed;
        return Fail(std::move(capture), code, L"native.594e8205ea0aba41", id);
    }
    catch (...)
    {
        return Fail(std::move(capture), OutputErrorCode::Failed, L"native.594e8205ea0aba41", id);
    }
}

} // namespace Orvex::Native::Output
