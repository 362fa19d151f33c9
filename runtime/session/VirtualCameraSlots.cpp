/*
 * Supplies the pieces the application session needs to start and run a virtual camera slot:
 * setting keys, the check of the layout's video settings, the translation of publisher results,
 * the state feedback and the frame capture. While a slot runs, frame requests become GPU texture
 * captures, and state reports go to the observer and may trigger a source demand refresh. The
 * functions keep no state of their own; what a callback needs is captured in it. Exceptions thrown
 * while a frame is captured or a state is reported end as a failed result or a diagnostic event.
 */
#include "runtime/session/VirtualCameraSlots.h"

#include "runtime/session/CommittedStateObserver.h"
#include "runtime/session/triggers/TriggerContext.h"

#include "foundation/core/ScalarText.h"
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/session/ApplicationSessionDisplays.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/virtualcamera/VirtualCameraNames.h"

namespace Orvex::Native::Runtime
{

std::wstring VirtualCameraSettingKey(std::uint32_t slot, std::wstring_view name)
{
    // The slot is normalized here, whereas VirtualCameraConsumerName uses the number as given.
    return L"virtualCamera." + Core::ToWide(VirtualCamera::NormalizeVirtualCameraIndex(slot)) + L"." +
           std::wstring(name);
}

// Counterpart of VirtualCameraOutputTypeFromText: 5 gives "ReplayChannelA", which reads back as 5.
// A value outside 1 to 6 is written as "Program" and so reads back as 1. The views point to string
// literals and stay valid.
std::wstring_view VirtualCameraOutputTypeText(std::uint32_t outputType) noexcept
{
    switch (outputType)
    {
    case 2:
        return L"Preview";
    case 3:
        return L"Scene";
    case 4:
        return L"Source";
    case 5:
        return L"ReplayChannelA";
    case 6:
        return L"ReplayChannelB";
    default:
        return L"Program";
    }
}

std::optional<RuntimeResult> VirtualCameraLayoutVideoRefusal(const Core::LayoutRecord& layout)
{
    // The frame rate is a fraction and both parts must be positive, so 60/0 is refused just like
    // 0/1.
    if (layout.width == 0 || layout.height == 0 || layout.frame_rate_num <= 0 || layout.frame_rate_den <= 0)
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.26ba316b87bd0f91"));
    }
    return std::nullopt;
}

Core::GpuContextLease VirtualCameraGpuContext(Graphics::GraphicsSession* graphics)
{
    return graphics != nullptr ? graphics->AcquireNativeGpuContext() : Core::GpuContextLease{};
}

RuntimeResult VirtualCameraResultToRuntimeStatus(const VirtualCamera::VirtualCameraResult& result)
{
    using VirtualCamera::VirtualCameraResultCode;
    if (!result.Failed())
    {
        return RuntimeOk();
    }
    // 1 is no code the publisher makes today; it reads as an invalid request.
    const auto value = static_cast<std::uint32_t>(result.code);
    // Stays in place for each failure code the branches below do not name, so a code added to the
    // publisher later reads as a general failure.
    RuntimeCode code = RuntimeCode::Failed;
    if (value == 1 || result.code == VirtualCameraResultCode::Unsupported)
    {
        code = RuntimeCode::InvalidArgument;
    }
    else if (result.code == VirtualCameraResultCode::Unavailable)
    {
        code = RuntimeCode::Conflict;
    }
    else if (result.code == VirtualCameraResultCode::NeedsApproval)
    {
        code = RuntimeCode::NotFound;
    }
    // An empty message is replaced, so a failed result still has something to show the user.
    return MakeResult(
        code, result.message.empty() ? std::wstring(L"Virtual camera could not complete the request.") : result.message,
        static_cast<ErrorCategory>(9));
}

// Several output types share a kind: 5 and 6 both give 7, so the kind alone does not tell which
// replay channel is meant. Values outside 2 to 6 are treated as the program.
std::uint32_t VirtualCameraDisplayKind(std::uint32_t outputType) noexcept
{
    switch (outputType)
    {
    case 2:
        return 1;
    case 3:
    case 4:
        return 4;
    case 5:
    case 6:
        return 7;
    default:
        return 2;
    }
}

std::function<void(const VirtualCamera::VirtualCameraPublisherSnapshot&, bool)>
MakeVirtualCameraStateFeedback(std::shared_ptr<SourceDemandRefresh> demand,
                               std::shared_ptr<CommittedStateObserver> observer, std::vector<std::wstring> startChain)
{
    // The callback shares ownership of the refresh and the observer, so both live as long as the
    // publisher holds a copy of it. Either may be null and is then skipped.
    return [demand = std::move(demand), observer = std::move(observer), startChain = std::move(startChain)](
               const VirtualCamera::VirtualCameraPublisherSnapshot& snapshot, bool republished)
    {
        try
        {
            // Taken inside the callback, so it is the chain of the thread that reports, not of the
            // one that built the callback.
            Triggers::TriggerChain chain = Triggers::CaptureTriggerChain();
            // The start chain is copied, not moved, because the callback runs many times and needs
            // it again. The scope has to cover both calls below, so that the observer and the
            // refresh request run under the same chain.
            Triggers::TriggerChainScope scope(chain.empty() ? startChain : std::move(chain));
            if (observer)
            {
                observer->ObserveVirtualCamera(snapshot, republished);
            }
            if (!republished && demand)
            {
                demand->Request();
            }
        }
        catch (...)
        {
            // The exception stops here, as the publisher that calls this must not be interrupted
            // by a failed report.
            Ops::CrashDumpService::AppendDiagnosticEvent(Ops::DiagnosticLogLevel::Info, L"Signal",
                                                         L"Virtual camera feedback could not be prepared. Refresh "
                                                         L"Signal.");
        }
    };
}

std::wstring VirtualCameraConsumerName(std::uint32_t slot)
{
    return L"virtual-camera-" + Core::ToWide(slot);
}

Output::OutputVideoFrameCapture CaptureVirtualCameraFrame(Graphics::GraphicsSession* graphics,
                                                          const Graphics::DisplayFeedDescriptor& feed,
                                                          std::uint32_t displayKind, std::uint32_t slot,
                                                          const VirtualCamera::VirtualCameraFrameRequest& request)
{
    Output::OutputVideoFrameCapture capture;
    // Set before any check, so the failures returned early also carry the slot's name.
    capture.ownerId = VirtualCameraConsumerName(slot);
    if (graphics == nullptr)
    {
        capture.result = Output::MakeLocalizedOutputResult(Output::OutputErrorCode::InvalidState,
                                                           L"native.ApplicationSession.e6c1d0c6ac44", capture.ownerId);
        return capture;
    }
    try
    {
        Graphics::GraphicsOutputFrameRequest frameRequest;
        frameRequest.feed = feed;
        frameRequest.requesterId = capture.ownerId;
        frameRequest.requesterArea = L"virtual-camera";
        frameRequest.displayKind = displayKind;
        frameRequest.width = request.width;
        frameRequest.height = request.height;
        frameRequest.pixelFormat = request.pixelFormat;
        frameRequest.canvasCoverage = 1.0;
        Graphics::GraphicsOutputVideoFrame frame = graphics->CaptureOutputFrame(frameRequest);
        // Only a valid frame held as a GPU texture is accepted. The size must equal that of
        // OrvexGpuTextureResource, because a resource of another size could not be read with this
        // structure's layout.
        if (!frame.valid || frame.storage != Graphics::GraphicsOutputFrameStorage::GpuTexture ||
            frame.gpuTexture.size != sizeof(OrvexGpuTextureResource))
        {
            capture.result = Output::MakeLocalizedOutputResult(
                Output::OutputErrorCode::InvalidState, L"native.ApplicationSession.62d5472b4ed6", capture.ownerId);
            return capture;
        }
        capture.storage = Output::OutputCaptureGpuTexture;
        capture.format = frame.description;
        capture.presentationTime = frame.presentationTime;
        capture.duration = frame.duration;
        capture.gpuPixelFormat = frame.texturePixelFormat;
        capture.gpuTexture = frame.gpuTexture;
        capture.gpuSync = frame.synchronization;
        // The lease moves into the capture, so the hold on the frame does not end with the local
        // variable. Whoever uses the texture must keep the capture's lease for as long as it does.
        capture.gpuLifetime = std::move(frame.lease);
        capture.result = Output::OkOutputResult();
    }
    catch (const Graphics::GraphicsException& error)
    {
        // Starts again from an empty capture, so that fields filled before the exception are not
        // returned along with a failure. This also clears the owner name, which is why it is set a
        // second time.
        capture = Output::OutputVideoFrameCapture{};
        capture.ownerId = VirtualCameraConsumerName(slot);
        capture.result = Output::MakeLocalizedOutputResult(Output::OutputErrorCode::Failed, L"native.ffbc0a15ab66368d",
                                                           capture.ownerId);
        // Graphics exceptions carry a native error number, which is passed on for diagnosis; the
        // handler below has none to give.
        capture.result.nativeError = static_cast<std::uint32_t>(error.NativeError());
    }
    catch (...)
    {
        capture = Output::OutputVideoFrameCapture{};
        capture.ownerId = VirtualCameraConsumerName(slot);
        capture.result = Output::MakeLocalizedOutputResult(Output::OutputErrorCode::Failed,
                                                           L"native.ApplicationSession.4b1a2a61e81e", capture.ownerId);
    }
    return capture;
}

} // namespace Orvex::Native::Runtime
