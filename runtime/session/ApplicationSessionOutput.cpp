// The output coordinator's rows: its start-up stage, which creates and starts the
// coordinator over the graphics session, the audio graph and the core session's
// recording catalog, and its stop before the drain, which ends every output.

#include "foundation/platform/ApplicationFolders.h"
#include "runtime/core/CoreSession.h"
#include "runtime/output/OutputCoordinator.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplays.h"

#include <memory>
#include <utility>

namespace Orvex::Native::Runtime
{
namespace
{

constexpr std::uint32_t kOutputStartupOrder = 13;
constexpr std::uint32_t kOutputShutdownOrder = 9;
constexpr std::wstring_view kOutputStartupFailed = L"Output startup failed.";

} // namespace

void ApplicationSession::StartOutputCoordinator(StartupContext& context)
{
    try
    {
        auto coordinator = std::make_unique<Output::OutputCoordinator>();
        Output::OutputCoordinatorConfig config;
        config.runtimePayloadRoot = PayloadRoot();
        config.applicationDataRoot = Platform::Foundation::ResolveApplicationDataRoot();
        config.graphicsSession = graphicsSession.get();
        config.audioGraphSession = audioGraphSession.get();
        config.recordingCatalog = coreSession ? &coreSession->Persistence() : nullptr;
        // A session that changed by itself may change what sources must run.
        config.stateCallbackFactory = [demand = std::weak_ptr<SourceDemandRefresh>(SourceDemand())]
        {
            return Output::OutputStateCallback(
                [demand](const Output::OutputSessionSnapshot&, bool republish)
                {
                    if (republish)
                    {
                        return;
                    }
                    if (const std::shared_ptr<SourceDemandRefresh> refresh = demand.lock())
                    {
                        refresh->Request();
                    }
                });
        };
        const Output::OutputResult started = coordinator->Start(std::move(config));
        if (started.Failed())
        {
            context.Fail(StartupArea::Output,
                         started.message.empty() ? std::wstring(kOutputStartupFailed) : started.message);
            return;
        }
        outputCoordinator = std::move(coordinator);
    }
    catch (...)
    {
        outputCoordinator.reset();
        context.Fail(StartupArea::Output, std::wstring(kOutputStartupFailed));
    }
}

void ApplicationSession::StopOutputCoordinator() noexcept
{
    if (outputCoordinator)
    {
        outputCoordinator->Stop();
    }
}

void ApplicationSession::ResetOutputCoordinator() noexcept
{
    outputCoordinator.reset();
}

void AppendOutputSessionRows(ApplicationSessionTables& tables)
{
    StartupStage stage;
    stage.order = kOutputStartupOrder;
    stage.name = L"Output coordinator";
    stage.requiredAreas = {StartupArea::Core, StartupArea::Graphics, StartupArea::Audio};
    stage.area = StartupArea::Output;
    stage.onException = StartupFailurePolicy::Record;
    stage.failureMessage = std::wstring(kOutputStartupFailed);
    stage.run = [](StartupContext& context) { context.Session().StartOutputCoordinator(context); };
    stage.reset = [](ApplicationSession& session) { session.ResetOutputCoordinator(); };
    tables.startup.push_back(std::move(stage));

    ShutdownStep stop;
    stop.order = kOutputShutdownOrder;
    stop.name = L"Output coordinator";
    stop.phase = ShutdownPhase::BeforeDrain;
    stop.run = [](ApplicationSession& session) { session.StopOutputCoordinator(); };
    tables.shutdown.push_back(std::move(stop));
}

} // namespace Orvex::Native::Runtime
