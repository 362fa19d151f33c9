// Designer pictures of the open motion document: the render state the render thread
// samples for designer displays, document frames pushed into the designer document sink,
// and the PNG previews the motion session asks for when it saves templates.

#include "foundation/image/PngWriter.h"
#include "runtime/core/filters/ProviderText.h"
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/designer/MotionDesignerRenderStateBuilder.h"
#include "runtime/graphics/renderstate/MotionTemplateAuthoringRenderSettings.h"
#include "runtime/motion/render/MotionDocumentRenderSnapshot.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/DocumentPreviewRenderer.h"
#include "runtime/session/ApplicationSessionMotionDocumentFrames.h"
#include "runtime/session/ApplicationSessionDisplaysScreenshot.h"
#include "runtime/session/MotionRuntimeStatus.h"
#include "runtime/session/RenderStateRefresh.h"
#include "runtime/session/UiLocalization.h"

#include <cstddef>
#include <cstring>
#include <exception>
#include <span>

namespace Orvex::Native::Runtime
{
namespace
{

// Creation, submission and removal of the sink's frames all go by this name, so the three uses
// must stay the same.
constexpr wchar_t kDesignerDocumentSinkName[] = L"__orvex.motion.designer.document";
constexpr std::uint64_t kDesignerDocumentSinkCapacity = 4;
// The graphics session's answers to a submitted document frame.
constexpr std::uint32_t kSubmitted = 0;
constexpr std::uint32_t kQueueFull = 1;
constexpr std::uint32_t kSinkShutDown = 2;
constexpr std::uint32_t kBgra8 = 1;

RuntimeResult Localized(RuntimeCode code, std::wstring_view key)
{
    return MakeResult(code, UiMessage(key));
}

// Failures built here share the Unavailable code, so the message key is what tells them apart.
Motion::MotionResult PreviewFailure(std::wstring_view key, std::uint32_t nativeCode = 0)
{
    return Motion::MakeLocalizedMotionResult(Motion::MotionErrorCode::Unavailable, key, {}, nativeCode);
}

// Document frames and previews show the document as a source shows it.
void StripDesignerMarks(Graphics::MotionDesignerRenderState& state, bool clearDesignerFlag)
{
    // Selection is held twice, as a list of ids and as a flag on each element, and both have to be
    // cleared.
    state.selectedNodeIds.clear();
    for (Graphics::MotionDesignerRenderElement& element : state.elements)
    {
        element.selected = false;
    }
    // The document frame request passes false and keeps this flag; the PNG preview passes true.
    if (clearDesignerFlag)
    {
        state.designerDocumentFlag = false;
    }
}

} // namespace

// The frame interval of an authoring frame rate in whole nanoseconds; never 0.
std::uint64_t MotionDesignerDocumentFrameInterval(std::uint32_t numerator, std::uint32_t denominator) noexcept
{
    // Prevents a division by zero below.
    if (numerator == 0)
    {
        return 1;
    }
    // The cast comes before the multiplication, which would not fit 32 bits. For 60000/1001 this
    // is 1001 x 10^9 / 60000 = 16683333. Even the largest denominator times 10^9 stays within 64
    // bits.
    const std::uint64_t interval = static_cast<std::uint64_t>(denominator) * 1'000'000'000ull / numerator;
    // The quotient is 0 for a zero denominator or a rate above 10^9 frames a second.
    return interval == 0 ? 1 : interval;
}

// Without a motion session this returns a default state, so a caller has to test valid before
// using it.
Graphics::MotionDesignerRenderState ApplicationSession::BuildMotionDesignerRenderStateSnapshot() const
{
    if (!motionSession)
    {
        return {};
    }
    return Graphics::BuildMotionDesignerRenderState(Motion::Sources::BuildMotionDesignerRenderSnapshot(*motionSession));
}

// Creates the sink on first use, checks the document's settings, builds a fresh render state and
// submits it with a sequence number and interval. A missing motion session is a success with
// nothing to show, while a missing graphics session is a failure.
RuntimeResult ApplicationSession::RequestMotionDesignerDocumentFrame()
{
    if (!motionSession)
    {
        return RuntimeOk();
    }
    if (!graphicsSession)
    {
        return Localized(RuntimeCode::Failed, L"motion.designer.graphicsUnavailable");
    }
    try
    {
        // This own reference keeps the sink alive during submission, even if
        // ReleaseMotionDesignerRendering empties the member meanwhile.
        std::shared_ptr<Av::IRuntimeVideoSink> sink;
        {
            std::lock_guard lock(motionDesignerStateMutex);
            // Testing and creating under one lock makes concurrent requests share a single sink.
            if (!motionDesignerDocumentSink)
            {
                motionDesignerDocumentSink =
                    graphicsSession->CreateSourceVideoSink(kDesignerDocumentSinkName, kDesignerDocumentSinkCapacity);
            }
            sink = motionDesignerDocumentSink;
        }
        // Read only for its authoring render settings; the picture comes from the render state
        // built below.
        const Motion::MotionTemplateDocumentSnapshot document = motionSession->DocumentSnapshot();
        const Motion::MotionTemplateAuthoringRenderSettings& authoring = document.AuthoringRenderSettings;
        if (!Graphics::MotionTemplateAuthoringRenderSettingsUsable(authoring))
        {
            return Localized(RuntimeCode::InvalidArgument, L"motion.designer.documentSettingsIncomplete");
        }
        const std::uint64_t interval =
            MotionDesignerDocumentFrameInterval(authoring.FrameRateNumerator, authoring.FrameRateDenominator);
        Graphics::MotionDesignerRenderState state = BuildMotionDesignerRenderStateSnapshot();
        StripDesignerMarks(state, false);
        // Each axis needs a canvas or a surface size. A 0x0 canvas with a 1920x1080 surface
        // passes, but a 1920x0 canvas with a 0x0 surface fails on its height.
        if (!state.valid || (state.canvasWidth == 0 && state.surfaceWidth == 0) ||
            (state.canvasHeight == 0 && state.surfaceHeight == 0))
        {
            return Localized(RuntimeCode::Failed, L"motion.designer.documentFrameUnavailable");
        }
        // Raised only after the checks, so a refused document uses up no number, while a frame the
        // graphics session turns down does.
        const std::uint64_t sequence = ++motionDesignerDocumentFrameSequence;
        const std::uint32_t answer = graphicsSession->SubmitMotionDesignerDocumentGpuFrame(
            kDesignerDocumentSinkName, *sink, std::move(state), sequence, interval, std::wstring(), std::wstring());
        switch (answer)
        {
        case kSubmitted:
            return RuntimeOk();
        // The sink is kept, so a later request can submit to it again.
        case kQueueFull:
            return Localized(RuntimeCode::Failed, L"motion.designer.documentFrameQueueFull");
        case kSinkShutDown:
        {
            // The next request starts over with a fresh sink.
            std::lock_guard lock(motionDesignerStateMutex);
            // The lock was not held during submission, so another thread may have put a new sink
            // in place; only the one that reported the shutdown is dropped.
            if (motionDesignerDocumentSink == sink)
            {
                motionDesignerDocumentSink.reset();
            }
            return MakeResult(RuntimeCode::Failed, L"Native Viruzi Dedovazu document frame sink is shut down.");
        }
        default:
            return Localized(RuntimeCode::Failed, L"motion.designer.documentFrameRejected");
        }
    }
    catch (const Graphics::GraphicsException& exception)
    {
        return GraphicsExceptionToRuntimeStatus(exception);
    }
    catch (const std::exception& exception)
    {
        // Runtime results carry no technical detail; the diagnostics keep the reason.
        Ops::CrashDumpService::AppendDiagnosticEvent(Ops::DiagnosticLogLevel::Error, L"MotionTemplates",
                                                     Core::ProviderText::WidenMessage(exception.what()));
        return MakeResult(RuntimeCode::Failed, L"Native Viruzi Dedovazu document frame request failed.");
    }
}

// Renders the given document, not the open one, through snapshot, render state, GPU capture and
// PNG encoding. Standard exceptions become failed motion results, so a caller handles a single
// kind of error.
Motion::MotionResult ApplicationSession::RenderMotionTemplateDocumentPreview(
    const Motion::MotionTemplateDocumentSnapshot& document, std::uint32_t width, std::uint32_t height,
    std::vector<std::uint8_t>& png) const
{
    if (!graphicsSession)
    {
        return PreviewFailure(L"native.ApplicationSession.ea6a802f9fb5");
    }
    try
    {
        const Motion::MotionDesignerRenderSnapshot snapshot =
            Motion::Sources::BuildMotionTemplateDocumentRenderSnapshot(document, width, height, {}, false);
        // The builder's own result goes back unchanged and keeps its more exact reason.
        if (snapshot.Result.Failed())
        {
            return snapshot.Result;
        }
        Graphics::MotionDesignerRenderState state = Graphics::BuildMotionDesignerRenderState(snapshot);
        StripDesignerMarks(state, true);
        if (!state.valid)
        {
            return PreviewFailure(L"native.ApplicationSession.f4f9749d6d1e");
        }
        // The state is moved into the capture and must not be read afterwards.
        Graphics::GraphicsOutputVideoFrame frame =
            graphicsSession->CaptureMotionDesignerDocumentFrame(std::move(state), width, height);
        // Cleared only after a successful capture; an earlier failure leaves the caller's bytes as
        // they were.
        png.clear();
        // Has to run between capture and encoding, because it completes the frame that the encoder
        // then takes.
        if (PopulateScreenshotFrameCpuPixels(frame, *graphicsSession, false).Failed())
        {
            return PreviewFailure(L"native.ApplicationSession.0a292aa62ad2");
        }
        return EncodeDocumentPreviewFrame(frame, png);
    }
    catch (const Graphics::GraphicsException& exception)
    {
        Ops::CrashDumpService::AppendDiagnosticEvent(Ops::DiagnosticLogLevel::Error, L"Motion template GPU preview",
                                                     Core::ProviderText::WidenMessage(exception.what()));
        return PreviewFailure(L"native.ApplicationSession.8844bd573cee");
    }
    catch (const std::exception&)
    {
        return PreviewFailure(L"native.ApplicationSession.139367c035ed");
    }
}

// Stops the preview first, then detaches the sink, and only then clears what the graphics session
// holds. The sink is detached even when there is no graphics session.
void ApplicationSession::ReleaseMotionDesignerRendering() noexcept
{
    StopMotionDesignerPreviewRendering();
    std::shared_ptr<Av::IRuntimeVideoSink> sink;
    {
        std::lock_guard lock(motionDesignerStateMutex);
        // Moving leaves the member null, so a later request creates a new sink. The local
        // reference ends at return, so a sink destroyed here is destroyed outside the lock.
        sink = std::move(motionDesignerDocumentSink);
    }
    if (!graphicsSession)
    {
        return;
    }
    // The function is noexcept, so an exception leaving it would end the process.
    try
    {
        graphicsSession->ClearMotionDesignerRenderStateProvider();
        graphicsSession->RemoveSourceFrames(kDesignerDocumentSinkName);
    }
    catch (...)
    {
        // The graphics session's own stop removes them as well.
    }
}

} // namespace Orvex::Native::Runtime
