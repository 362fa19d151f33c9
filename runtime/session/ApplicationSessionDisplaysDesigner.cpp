// A client's designer canvas: published to or removed from the graphics session, and
// rendered into a PNG file.

#include "foundation/image/PngWriter.h"
#include "foundation/text/Paths.h"
#include "runtime/core/filters/ProviderText.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplays.h"
#include "runtime/session/ApplicationSessionDisplaysScreenshot.h"
#include "runtime/session/RenderStateRefresh.h"
#include "runtime/session/UiLocalization.h"

#include <filesystem>
#include <limits>
#include <span>
#include <system_error>

namespace Orvex::Native::Runtime
{

namespace
{

constexpr std::uint32_t kLargestImageSide = 16384;

RuntimeResult Refuse(RuntimeCode code, std::wstring_view key)
{
    return MakeResult(code, UiMessage(key));
}

bool ValidSide(std::uint32_t side) noexcept
{
    return side >= 1 && side <= kLargestImageSide;
}

} // namespace

// The frame's BGRA rows as a PNG file, replacing the file through a temporary sibling.
RuntimeResult WriteBgraPng(const std::filesystem::path& file, const Graphics::GraphicsOutputVideoFrame& frame)
{
    const std::uint32_t width = frame.description.width;
    const std::uint32_t height = frame.description.height;
    if (!ValidSide(width) || !ValidSide(height) || frame.cpuRowBytes < static_cast<std::uint64_t>(width) * 4)
    {
        return Refuse(RuntimeCode::Failed, L"native.196ac886669962e2");
    }
    const std::uint64_t bytes = static_cast<std::uint64_t>(frame.cpuRowBytes) * height;
    if (bytes > std::numeric_limits<std::uint32_t>::max() || frame.cpuPixels.size() < bytes)
    {
        return Refuse(RuntimeCode::Failed, L"native.ApplicationSession.48786201ebdd");
    }
    if (file.empty())
    {
        return Refuse(RuntimeCode::InvalidArgument, L"native.e8ce6395464b54aa");
    }
    std::error_code error;
    if (std::filesystem::is_directory(file, error))
    {
        return Refuse(RuntimeCode::InvalidArgument, L"native.cf76dba7bfe2d8b5");
    }
    const std::filesystem::path parent = file.parent_path();
    if (!parent.empty() && !std::filesystem::exists(parent, error))
    {
        std::filesystem::create_directories(parent, error);
        if (error || !std::filesystem::is_directory(parent, error))
        {
            return Refuse(RuntimeCode::InvalidArgument, L"native.67168fd44dd6bc41");
        }
    }
    const Core::Image::PngWriteResult written = Core::Image::WriteBgra8Atomically(
        file, std::as_bytes(std::span(frame.cpuPixels.data(), static_cast<std::size_t>(bytes))), width, height,
        frame.cpuRowBytes);
    if (!written.succeeded)
    {
        return Refuse(RuntimeCode::Failed, L"native.7d9a0cbe5aa12a34");
    }
    return RuntimeOk();
}

RuntimeResult ApplicationSession::UpdateGraphicsDesignerRenderState(DesignerRenderStateUpdate update)
{
    if (!graphicsSession)
    {
        return Refuse(RuntimeCode::Failed, L"native.ApplicationSession.ec32f3400515");
    }
    if (update.refusal.Failed())
    {
        return update.refusal;
    }
    try
    {
        if (update.remove)
        {
            graphicsSession->RemoveDesignerRenderState(update.designerId);
        }
        else
        {
            graphicsSession->UpdateDesignerRenderState(std::move(update.designerId), std::move(update.state));
        }
        return RuntimeOk();
    }
    catch (const Graphics::GraphicsException& exception)
    {
        return GraphicsExceptionToRuntimeStatus(exception);
    }
    catch (const std::exception& exception)
    {
        Ops::CrashDumpService::AppendDiagnosticBreadcrumb(L"Designer", L"Designer render state update",
                                                          Core::ProviderText::WidenMessage(exception.what()), 0, 0);
        return Refuse(RuntimeCode::Failed, L"native.5a3b7cc4c8c8be90");
    }
}

RuntimeResult ApplicationSession::ExportGraphicsDesignerImage(const DesignerImageExportRequest& request)
{
    if (!graphicsSession)
    {
        return Refuse(RuntimeCode::Failed, L"native.ApplicationSession.2d64b4b5d9cb");
    }
    if (request.documentId.empty() || !request.hasOutputPath || request.outputPath.empty() || request.reserved != 0 ||
        !ValidSide(request.width) || !ValidSide(request.height))
    {
        return Refuse(RuntimeCode::InvalidArgument, L"native.af93f2935e1e8d34");
    }
    try
    {
        Graphics::GraphicsOutputVideoFrame frame =
            graphicsSession->CaptureStoredDesignerDocumentFrame(request.documentId, request.width, request.height);
        if (RuntimeResult pixels = PopulateScreenshotFrameCpuPixels(frame, *graphicsSession, false); pixels.Failed())
        {
            return pixels;
        }
        return WriteBgraPng(Core::Paths::FromWideText(request.outputPath), frame);
    }
    catch (const Graphics::GraphicsException& exception)
    {
        return GraphicsExceptionToRuntimeStatus(exception);
    }
    catch (const std::exception& exception)
    {
        Ops::CrashDumpService::AppendDiagnosticBreadcrumb(L"Designer", L"Designer image export",
                                                          Core::ProviderText::WidenMessage(exception.what()), 0, 0);
        return Refuse(RuntimeCode::Failed, L"native.871ce2422cebb58e");
    }
}

} // namespace Orvex::Native::Runtime
