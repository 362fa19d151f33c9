// The committed-state observer inside the session: the host's registration with its
// initial publication, the core session's reports connected while the trigger scheduler
// runs, and the shutdown rows that close the observer first and disconnect the core.

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/core/CoreSession.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/media/providers/SourceViewActivity.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/output/OutputCoordinator.h"
#include "runtime/replay/ReplayBufferSession.h"
#include "runtime/session/CommittedStateObserver.h"
#include "runtime/session/StateFactPump.h"
#include "runtime/virtualcamera/VirtualCameraPublisherSession.h"

#include <utility>

namespace Orvex::Native::Runtime
{
namespace
{

// Both shutdown rows at the end of this file belong to the BeforeDrain phase, where rows sort by
// order: 2 closes the observer before 5 stops the trigger scheduler. Raising this value above 5
// would reverse the two.
constexpr std::uint32_t kStateObserverCloseOrder = 2;
constexpr std::uint32_t kTriggerSchedulerStopOrder = 5;

} // namespace

std::shared_ptr<CommittedStateObserver> ApplicationSession::MakeCommittedStateObserver()
{
    return std::make_shared<CommittedStateObserver>();
}

std::shared_ptr<StateFactPump> ApplicationSession::MakeStateFactPump(std::shared_ptr<CommittedStateObserver> observer)
{
    return std::make_shared<StateFactPump>(std::move(observer));
}

// The pump is built on the observer, so it stops first and has no closed observer left to feed. An
// exception from Close is swallowed because, in a noexcept function, it would otherwise end the
// process in the middle of shutdown.
void ApplicationSession::CloseStateObserver() noexcept
{
    stateFacts->Stop();
    try
    {
        committedStateObserver->Close();
    }
    catch (...)
    {
    }
}

// Registers the host first and then replays the present state to it: studio mode, source views,
// input controls, cameras, outputs and replay recorders. A registration that fails, or one without
// a deliver callback, returns at once with Register's own result and gets no replay.
RuntimeResult ApplicationSession::RegisterStateObserver(StateObserverRegistration registration)
{
    // Both values are read before the registration is moved into Register. The user pointer is the
    // key for undoing the registration later, and the flag decides whether there is anyone to
    // replay to.
    const void* user = registration.user;
    const bool withCallback = static_cast<bool>(registration.deliver);
    const std::shared_ptr<const Core::DomainSnapshot> domain =
        coreSession ? coreSession->AcquireDomainState() : nullptr;
    const std::vector<Providers::SourceProviderCatalogEntry> providers =
        sourceProviderCatalog ? sourceProviderCatalog->RegisteredProviders()
                              : std::vector<Providers::SourceProviderCatalogEntry>{};
    RuntimeResult registered = committedStateObserver->Register(std::move(registration), domain.get(), providers);
    if (registered.Failed() || !withCallback)
    {
        return registered;
    }
    try
    {
        if (coreSession)
        {
            committedStateObserver->ObserveStudioMode(coreSession->StudioTransitionState().enabled, true);
        }
        // Every view the workspace can have, with the flags of those that are seen now.
        SourceViewActivityMap views;
        if (domain)
        {
            views = SourceViewActivityCatalog(*domain);
        }
        {
            std::lock_guard lock(bindingsMutex);
            for (const auto& [key, flags] : publishedSourceViews)
            {
                // A view missing from the catalog map starts at 0 and takes the published flags as
                // they are. One already there keeps its bits and gains the new ones, so 1 merged
                // with 4 gives 5.
                views[key] = static_cast<std::uint8_t>(views[key] | flags);
            }
        }
        committedStateObserver->ObserveSourceViews({}, views, true);
        // Every input's mute and volume, through the pump like every later change.
        if (audioGraphSession)
        {
            audioGraphSession->PublishInputControlStates();
        }
        // The publishers are copied as shared pointers under the lock and asked to publish after
        // it is released. PublishState therefore never runs with lifecycleMutex held, and a camera
        // taken out of the map meanwhile stays alive until its turn.
        std::vector<std::shared_ptr<VirtualCamera::VirtualCameraPublisherSession>> cameras;
        {
            std::lock_guard lock(lifecycleMutex);
            for (const auto& [slot, publisher] : virtualCameraPublishers)
            {
                if (publisher)
                {
                    cameras.push_back(publisher);
                }
            }
        }
        for (const auto& publisher : cameras)
        {
            publisher->PublishState();
        }
        // Every output session and both replay recorders, through the pump too.
        if (outputCoordinator)
        {
            outputCoordinator->PublishStates();
        }
        std::shared_ptr<Replay::ReplayBufferSession> main;
        std::shared_ptr<Replay::ReplayBufferSession> instant;
        {
            std::lock_guard replayLock(replayMutex);
            main = replayBuffer;
            instant = instantReplayBuffer;
        }
        // Either recorder may be null. As with the cameras, the copies let the publishing run
        // outside replayMutex.
        for (const auto& recorder : {main, instant})
        {
            if (recorder)
            {
                recorder->PublishControlStates();
            }
        }
        // The host has every initial fact once its registration returns, the pumped ones
        // included.
        if (stateFacts)
        {
            stateFacts->Drain();
        }
    }
    catch (...)
    {
        // A replay that throws halfway takes the registration back, so the caller sees the
        // exception and no half-informed host stays registered.
        committedStateObserver->Unregister(user);
        throw;
    }
    return RuntimeOk();
}

void AppendStateObserverSessionRows(ApplicationSessionTables& tables)
{
    ShutdownStep close;
    close.order = kStateObserverCloseOrder;
    close.name = L"Committed-state observer";
    close.phase = ShutdownPhase::BeforeDrain;
    close.run = [](ApplicationSession& session) { session.CloseStateObserver(); };
    tables.shutdown.push_back(std::move(close));

    ShutdownStep stop;
    stop.order = kTriggerSchedulerStopOrder;
    stop.name = L"Trigger scheduler";
    stop.phase = ShutdownPhase::BeforeDrain;
    stop.run = [](ApplicationSession& session) { session.StopTriggerScheduler(); };
    tables.shutdown.push_back(std::move(stop));
}

} // namespace Orvex::Native::Runtime
