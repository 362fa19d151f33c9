// The session's graphics session: its start-up stage (the frame rate of the active
// layout, the start), the removal of its audio frame providers and its stop at
// shutdown.

#include "runtime/session/ApplicationSession.h"

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/ActiveLayoutFrameRate.h"
#include "runtime/session/CoreSettingReaders.h"

namespace Orvex::Native::Runtime
{

namespace
{

constexpr std::uint32_t kGraphicsStartupOrder = 8;
constexpr std::uint32_t kGraphicsTimingMarkOrder = 9;
constexpr std::uint32_t kGraphicsAudioProvidersShutdownOrder = 26;
constexpr std::uint32_t kGraphicsShutdownOrder = 28;

// The frames of the designer document source are kept under this id.
constexpr wchar_t kDesignerDocumentSourceId[] = L"__orvex.motion.designer.document";

} // namespace

void ApplicationSession::StartGraphicsSession(StartupContext& context)
{
    graphicsSession = std::make_unique<Graphics::GraphicsSession>();

    Graphics::GraphicsSessionConfig config;
    config.adapterIndex = 0;
    RuntimeResult rate = RuntimeOk();
    if (coreSession->IsInitialSetupPending())
    {
        // A workspace without a collection renders at the rate of a new layout.
        const Core::LayoutRecord defaults;
        config.frameRateNumerator = static_cast<std::uint32_t>(defaults.frame_rate_num);
        config.frameRateDenominator = static_cast<std::uint32_t>(defaults.frame_rate_den);
    }
    else
    {
        rate = ResolveActiveLayoutGraphicsFrameRate(coreSession->DomainState(), config.frameRateNumerator,
                                                    config.frameRateDenominator);
    }
    if (rate.Failed())
    {
        context.Fail(StartupArea::Graphics,
                     StatusMessage(std::move(rate), L"Orvex could not resolve the active layout render settings."));
        graphicsSession.reset();
        return;
    }
    graphicsSession->Start(config);
    // Both reports arrive on the render thread; the workspace changes they cause are
    // made later on the job queue's lane 0.
    graphicsSession->SetSourceVideoDimensionsChanged([this](const Core::SourceVideoDimensionsChange& change)
                                                     { QueueSourceVideoDimensions(change); });
    graphicsSession->SetSpotlightZoomCompleted([this](const std::wstring& key, std::uint64_t value)
                                               { QueueSpotlightZoomCompleted(key, value); });
}

void ApplicationSession::ClearGraphicsAudioFrameProviders() noexcept
{
    if (graphicsSession)
    {
        graphicsSession->ClearAudioFrameProviders();
    }
}

void ApplicationSession::StopGraphicsSession() noexcept
{
    if (!graphicsSession)
    {
        return;
    }
    graphicsSession->RemoveSourceFrames(kDesignerDocumentSourceId);
    graphicsSession->ClearMotionDesignerRenderStateProvider();
    graphicsSession->Stop();
}

void ApplicationSession::ResetGraphicsSession() noexcept
{
    graphicsSession.reset();
}

void AppendGraphicsSessionRows(ApplicationSessionTables& tables)
{
    StartupStage stage;
    stage.order = kGraphicsStartupOrder;
    stage.name = L"Graphics session";
    stage.requiredAreas = {StartupArea::Core};
    stage.area = StartupArea::Graphics;
    stage.onException = StartupFailurePolicy::Record;
    stage.failureMessage = L"Graphics could not start.";
    stage.run = [](StartupContext& context) { context.Session().StartGraphicsSession(context); };
    stage.reset = [](ApplicationSession& session) { session.ResetGraphicsSession(); };
    tables.startup.push_back(std::move(stage));
    tables.startup.push_back(StartupTimingMark(kGraphicsTimingMarkOrder, L"Graphics and diagnostic settings"));

    ShutdownStep providers;
    providers.order = kGraphicsAudioProvidersShutdownOrder;
    providers.name = L"Graphics audio frame providers";
    providers.phase = ShutdownPhase::AfterDrain;
    providers.run = [](ApplicationSession& session) { session.ClearGraphicsAudioFrameProviders(); };
    tables.shutdown.push_back(std::move(providers));

    ShutdownStep stop;
    stop.order = kGraphicsShutdownOrder;
    stop.name = L"Graphics session";
    stop.phase = ShutdownPhase::AfterDrain;
    stop.run = [](ApplicationSession& session) { session.StopGraphicsSession(); };
    tables.shutdown.push_back(std::move(stop));
}

} // namespace Orvex::Native::Runtime
