// The motion session's part of start-up: created after the areas it draws on, with the
// image services the media area provides, and its template catalog refreshed.

#include "runtime/graphics/GraphicsSession.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionMotionImages.h"

#include <memory>

namespace Orvex::Native::Runtime
{
namespace
{

constexpr std::uint32_t kMotionStartupOrder = 18;

} // namespace

void ApplicationSession::StartMotionSession(StartupContext& context)
{
    Motion::MotionSessionConfig config;
    config.RuntimeRoot = PayloadRoot();
    config.DecodeImageFile =
        [root = PayloadRoot()](const std::filesystem::path& file, Motion::Sources::MotionDocumentBgraFrame& frame,
                               std::wstring& error) { return DecodeMotionImageFile(root, file, frame, error); };
    config.ReadImageDimensions = &ReadMotionImageFileDimensions;
    motionSession = std::make_unique<Motion::MotionSession>(std::move(config));
    context.Mark(L"Motion session creation");
    // A failed refresh stays in the catalog's status for the host to read.
    motionSession->RefreshTemplateCatalog();
    RefreshSharedGuestInfoGraphic();
    context.Mark(L"Motion template catalog");
    RefreshMotionDesignerSurfaceRenderSettings();
    // A document opened later gets the format when it asks for it; nothing is open yet.
    static_cast<void>(ApplyMotionTemplateAuthoringRenderSettingsIfMissing());
    context.Mark(L"Motion and transition preview settings");
    context.Mark(L"Built-in Motion template verification");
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
}

} // namespace Orvex::Native::Runtime
