// The motion session's part of start-up: created after the areas it draws on, with the
// image services the media area provides, and its template catalog refreshed.

#include "foundation/platform/ApplicationFolders.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/renderstate/MotionDesignerRecords.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionMotionImages.h"
#include "runtime/session/RendererBuildIdentity.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <vector>

namespace Orvex::Native::Runtime
{
namespace
{

constexpr std::uint32_t kMotionStartupOrder = 18;
// Before the graphics session stops.
constexpr std::uint32_t kMotionDesignerShutdownOrder = 23;

// The built-in previews are kept in the user's cache folder unless the variable names
// another absolute folder (the tests keep theirs in the build folder).
std::filesystem::path BuiltInPreviewFolder()
{
    const char* chosen = std::getenv("ORVEX_BUILT_IN_PREVIEW_CACHE");
    if (chosen != nullptr && chosen[0] == '/')
    {
        return std::filesystem::path(chosen).lexically_normal();
    }
    try
    {
        return Platform::Foundation::ResolveApplicationCacheRoot() / "built-in-previews";
    }
    catch (const std::exception&)
    {
        // Without a cache folder every preview is drawn.
        return {};
    }
}

} // namespace

void ApplicationSession::StartMotionSession(StartupContext& context)
{
    Motion::MotionSessionConfig config;
    config.RuntimeRoot = PayloadRoot();
    config.DecodeImageFile =
        [root = PayloadRoot()](const std::filesystem::path& file, Motion::Sources::MotionDocumentBgraFrame& frame,
                               std::wstring& error) { return DecodeMotionImageFile(root, file, frame, error); };
    config.ReadImageDimensions = &ReadMotionImageFileDimensions;
    config.PreviewRenderer = [this](const Motion::MotionTemplateDocumentSnapshot& document, std::uint32_t width,
                                    std::uint32_t height, std::vector<std::uint8_t>& png)
    { return RenderMotionTemplateDocumentPreview(document, width, height, png); };
    config.BuiltInPreviews.Folder = BuiltInPreviewFolder();
    config.BuiltInPreviews.RendererIdentity = RendererBuildIdentity();
    try
    {
        motionSession = std::make_unique<Motion::MotionSession>(std::move(config));
        context.Mark(L"Motion session creation");
        // A failed refresh stays in the catalog's status for the host to read.
        motionSession->RefreshTemplateCatalog();
        RefreshSharedGuestInfoGraphic();
        context.Mark(L"Motion template catalog");
        RefreshMotionDesignerSurfaceRenderSettings();
        context.Mark(L"Motion and transition preview settings");
        // Brings the built-in templates to the designer's format; a document opened later
        // gets the format when it asks for it.
        static_cast<void>(ApplyMotionTemplateAuthoringRenderSettingsIfMissing());
        context.Mark(L"Built-in Motion template verification");
        if (graphicsSession)
        {
            graphicsSession->SetMotionDesignerRenderStateProvider(
                [this](std::uint64_t, double) { return BuildMotionDesignerRenderStateSnapshot(); });
        }
    }
    catch (...)
    {
        if (graphicsSession)
        {
            graphicsSession->ClearMotionDesignerRenderStateProvider();
        }
        motionSession.reset();
        throw;
    }
}

void ApplicationSession::ResetMotionSession() noexcept
{
    StopMotionDesignerPreviewRendering();
    if (graphicsSession)
    {
        graphicsSession->ClearMotionDesignerRenderStateProvider();
    }
    motionSession.reset();
}

void AppendMotionSessionRows(ApplicationSessionTables& tables)
{
    StartupStage stage;
    stage.order = kMotionStartupOrder;
    stage.name = L"Motion session";
    stage.requiredAreas = {StartupArea::Core,   StartupArea::Graphics, StartupArea::Audio,       StartupArea::Output,
                           StartupArea::Replay, StartupArea::Guest,    StartupArea::Integrations};
    stage.onException = StartupFailurePolicy::Swallow;
    stage.run = [](StartupContext& context) { context.Session().StartMotionSession(context); };
    stage.reset = [](ApplicationSession& session) { session.ResetMotionSession(); };
    tables.startup.push_back(std::move(stage));

    ShutdownStep designer;
    designer.order = kMotionDesignerShutdownOrder;
    designer.name = L"Motion designer rendering";
    designer.phase = ShutdownPhase::AfterDrain;
    designer.run = [](ApplicationSession& session) { session.ReleaseMotionDesignerRendering(); };
    tables.shutdown.push_back(std::move(designer));
}

} // namespace Orvex::Native::Runtime
