// The session's consumer of source demand requests. Outputs, replay, virtual cameras,
// displays and guests only ask for a recomputation of which sources run (they may be
// on any thread, some with their own locks held); this worker answers each burst of
// requests with one full render-state refresh, whose source synchronization opens and
// closes the sources, and runs it in the trigger chain of the rules that led to the
// requests so that trigger loops through it are still caught.

#include "runtime/session/ApplicationSession.h"

#include "runtime/ops/CrashDumpService.h"
#include "runtime/session/ApplicationSessionDisplays.h"
#include "runtime/session/SourceDemandRefreshWorker.h"
#include "runtime/session/triggers/TriggerContext.h"

#include <algorithm>

namespace Orvex::Native::Runtime
{

namespace
{

// After the initial render, which already ran the sources of the loaded collection.
constexpr std::uint32_t kSourceDemandRefreshStartupOrder = 22;
// Before the drain: no refresh starts while the areas go down.
constexpr std::uint32_t kSourceDemandRefreshStopOrder = 3;

} // namespace

void ApplicationSession::StartSourceDemandRefreshWorker()
{
    std::lock_guard lock(sourceDemandRefreshWorkerMutex);
    if (sourceDemandRefreshWorker == nullptr)
    {
        // The initial render has just brought the sources in line with everything the
        // areas reported while they started; only what changes from now on is answered.
        SourceDemand()->Take();
        sourceDemandRefreshWorker = std::make_shared<SourceDemandRefreshWorker>(
            SourceDemand(), [this](std::vector<std::wstring> ruleIds) { RunSourceDemandRefresh(std::move(ruleIds)); });
    }
}

void ApplicationSession::StopSourceDemandRefreshWorker() noexcept
{
    std::shared_ptr<SourceDemandRefreshWorker> worker;
    {
        std::lock_guard lock(sourceDemandRefreshWorkerMutex);
        worker = sourceDemandRefreshWorker;
    }
    if (worker != nullptr)
    {
        worker->Stop();
    }
}

std::optional<std::vector<std::wstring>> ApplicationSession::TakeSourceDemandRequestsForRefresh()
{
    std::vector<std::wstring> ruleIds;
    if (!SourceDemand()->Take(&ruleIds))
    {
        return std::nullopt;
    }
    Triggers::TriggerChain chain = Triggers::CaptureTriggerChain();
    const std::size_t before = chain.size();
    for (std::wstring& id : ruleIds)
    {
        if (std::find(chain.begin(), chain.end(), id) == chain.end())
        {
            chain.push_back(std::move(id));
        }
    }
    if (chain.size() == before)
    {
        return std::nullopt;
    }
    return chain;
}

void ApplicationSession::RunSourceDemandRefresh(std::vector<std::wstring> ruleIds)
{
    if (IsDestroying())
    {
        return;
    }
    const Triggers::TriggerChainScope chain(std::move(ruleIds));
    const RuntimeResult refreshed = RefreshGraphicsSceneRenderState(nullptr, nullptr, false);
    if (refreshed.Failed())
    {
        // Nobody waits for this refresh; the next request or edit tries again.
        Ops::CrashDumpService::AppendDiagnosticEvent(Ops::DiagnosticLogLevel::Warning, L"Sources",
                                                     L"Source demand refresh failed: " + refreshed.message);
    }
}

void AppendSourceDemandRefreshSessionRows(ApplicationSessionTables& tables)
{
    StartupStage start;
    start.order = kSourceDemandRefreshStartupOrder;
    start.name = L"Source demand refresh";
    start.requiredAreas = {StartupArea::Core, StartupArea::Graphics};
    start.area = StartupArea::None;
    start.onException = StartupFailurePolicy::Swallow;
    start.run = [](StartupContext& context) { context.Session().StartSourceDemandRefreshWorker(); };
    tables.startup.push_back(std::move(start));

    ShutdownStep stop;
    stop.order = kSourceDemandRefreshStopOrder;
    stop.name = L"Source demand refresh";
    stop.phase = ShutdownPhase::BeforeDrain;
    stop.run = [](ApplicationSession& session) { session.StopSourceDemandRefreshWorker(); };
    tables.shutdown.push_back(std::move(stop));
}

} // namespace Orvex::Native::Runtime
