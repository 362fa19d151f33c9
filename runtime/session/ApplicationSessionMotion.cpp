// The motion session's part of start-up: created after the areas it draws on, with the
// image services the media area provides, and its template catalog refreshed.

#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/renderstate/MotionDesignerRecords.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionMotionImages.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Orvex::Native::Runtime
{
namespace
{

constexpr std::uint32_t kMotionStartupOrder = 18;
// Before the graphics session stops.
constexpr std::uint32_t kMotionDesignerShutdownOrder = 23;

} // namespace

void ApplicationSession::StartMotionSession(StartupContext& context)
{
    Motion::MotionSessionConfig config;
    config.RuntimeRoot = PayloadRoot();
    config.DecodeImageFile =
        [root = PayloadRoot()](const std::filesystem::path& file, Motion::Sources::MotionDocumentBgraFrame& frame,
                               std::wstring& error) { return DecodeMotionImageFile(root, file, frame, error); };
    config.ReadImageDimensions = &ReadMotionImageFileDimensions;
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
