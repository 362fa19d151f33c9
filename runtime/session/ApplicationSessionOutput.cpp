// The output coordinator's rows: its start-up stage, which creates and starts the
// coordinator over the graphics session, the audio graph and the core session's
// recording catalog, and its stop before the drain, which ends every output.

#include "foundation/platform/ApplicationFolders.h"
#include "runtime/core/CoreSession.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/output/OutputCoordinator.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplays.h"
#include "runtime/session/CommittedStateObserver.h"
#include "runtime/session/OutputProfileRenderState.h"
#include "runtime/session/StateFeedback.h"
#include "runtime/session/UiLocalization.h"

#include <mutex>

#include <memory>
#include <utility>

namespace Orvex::Native::Runtime
{
namespace
{

// The startup number and the shutdown numbers belong to separate tables and are not compared with
// each other. Between the two shutdown steps the relation matters: the stop with 9 collects the
// broadcast events that the completion step with 11 takes and ends.
constexpr std::uint32_t kOutputStartupOrder = 13;
constexpr std::uint32_t kOutputShutdownOrder = 9;
constexpr std::uint32_t kBroadcastCompletionShutdownOrder = 11;
constexpr std::wstring_view kOutputStartupFailed = L"Output startup failed.";

} // namespace

// The coordinator is built in a local pointer and becomes the session's member only once Start has
// succeeded. After a failed start the local one is destroyed on return, and outputCoordinator
// never shows a coordinator that is not running.
void ApplicationSession::StartOutputCoordinator(StartupContext& context)
{
    try
    {
        auto coordinator = std::make_unique<Output::OutputCoordinator>();
        Output::OutputCoordinatorConfig config;
        config.runtimePayloadRoot = PayloadRoot();
        config.applicationDataRoot = Platform::Foundation::ResolveApplicationDataRoot();
        // The config carries plain pointers to the graphics session, the audio graph and the
        // core's persistence. None of them is owned by the coordinator, so they have to outlive
        // it.
        config.graphicsSession = graphicsSession.get();
        config.audioGraphSession = audioGraphSession.get();
        config.recordingCatalog = coreSession ? &coreSession->Persistence() : nullptr;
        // Every state reaches the committed-state observer through the pump, off the
        // coordinator's lock; a session that changed by itself may change which sources
        // must run.
        config.stateCallbackFactory = MakeOutputStateFeedbackFactory(stateFacts, SourceDemand());
        const Output::OutputResult started = coordinator->Start(std::move(config));
        if (started.Failed())
        {
            context.Fail(StartupArea::Output,
                         started.message.empty() ? std::wstring(kOutputStartupFailed) : started.message);
            return;
        }
        // The member is set before the control worker starts, so the worker finds the coordinator
        // in place from its first pass.
        outputCoordinator = std::move(coordinator);
        // Countdowns and broadcast completions run from here on.
        StartOutputFamilyControlWorker();
    }
    catch (...)
    {
        // An exception can also come from starting the worker, when the coordinator is already
        // published. Clearing the member makes the null checks elsewhere see that there is none.
        outputCoordinator.reset();
        context.Fail(StartupArea::Output, std::wstring(kOutputStartupFailed));
    }
}

void ApplicationSession::StopOutputCoordinator() noexcept
{
    // No countdown or completion may start once the outputs go down.
    StopOutputFamilyControlWorker();
    try
    {
        // The events must be collected before Stop, while the sessions still show as active. The
        // lock ends with the try block, so the Stop call below runs without outputMutex.
        std::lock_guard lock(outputMutex);
        // Which outputs an event was still waiting for no longer matters, since all of them are
        // about to end; only the event itself is taken over.
        for (const auto& [event, outputs] : pendingBroadcastCompletions)
        {
            closingBroadcastCompletions.insert(event);
        }
        pendingBroadcastCompletions.clear();
        if (outputCoordinator)
        {
            for (const Output::OutputSessionSnapshot& session : outputCoordinator->Snapshot())
            {
                using State = Output::OutputSessionState;
                // Stopping, Reconnecting and Paused count as active too: such an output has not
                // ended yet, so its broadcast event may still be open.
                const bool active = session.state == State::Starting || session.state == State::Running ||
                                    session.state == State::Stopping || session.state == State::Reconnecting ||
                                    session.state == State::Paused;
                const auto binding = outputProfileBindings.find(session.sessionId);
                if (!active || binding == outputProfileBindings.end())
                {
                    continue;
                }
                const Core::OutputProfileRecord& profile = binding->second.profile;
                // Both ids are needed to address an event later, so a profile lacking either one
                // is passed over.
                if (UsesRemoteBroadcastEvent(profile.broadcast_provider_subtype) &&
                    !profile.broadcast_account_id.empty() && !profile.broadcast_event_id.empty())
                {
                    // The set keeps an event once: two outputs sending to the same account and
                    // event leave a single completion, also when it was already pending above.
                    closingBroadcastCompletions.emplace(profile.broadcast_account_id, profile.broadcast_event_id);
                }
            }
        }
    }
    catch (...)
    {
        // What was collected is still completed.
    }
    // This stands outside the try block so that the outputs are stopped even when the collecting
    // threw. The coordinator object itself lives on until ResetOutputCoordinator.
    if (outputCoordinator)
    {
        outputCoordinator->Stop();
    }
}

void ApplicationSession::CompleteClosingBroadcastEventsNoThrow() noexcept
{
    std::set<std::pair<std::wstring, std::wstring>> events;
    {
        // The swap empties the shared set under the lock, and the completions then run without it.
        // A second call finds no events, so each one is tried once and not repeated after a
        // failure.
        std::lock_guard lock(outputMutex);
        events.swap(closingBroadcastCompletions);
    }
    for (const auto& [accountId, eventId] : events)
    {
        bool completed = false;
        try
        {
            // An absent core session counts as not completed, just like a failed result or an
            // exception. Each case writes one warning, and the loop goes on with the next event.
            completed = coreSession && coreSession->CompleteBroadcastEvent(accountId, eventId, L"").Succeeded();
        }
        catch (...)
        {
            completed = false;
        }
        if (!completed)
        {
            Ops::CrashDumpService::AppendDiagnosticEvent(Ops::DiagnosticLogLevel::Warning, L"Broadcast",
                                                         UiMessage(L"native.broadcast.close.completeFailed"));
        }
    }
}

void ApplicationSession::ResetOutputCoordinator() noexcept
{
    // The worker is stopped before the coordinator is destroyed, so it cannot reach a coordinator
    // that is gone. After a normal stop this is the second such call.
    StopOutputFamilyControlWorker();
    outputCoordinator.reset();
}

void AppendOutputSessionRows(ApplicationSessionTables& tables)
{
    StartupStage stage;
    stage.order = kOutputStartupOrder;
    stage.name = L"Output coordinator";
    // These are the three areas whose sessions StartOutputCoordinator puts into the config, so
    // they must be up before the stage runs.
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

    // After the drain no host call can add to the collected events; the core session
    // that ends them on the platforms closes later.
    ShutdownStep complete;
    complete.order = kBroadcastCompletionShutdownOrder;
    complete.name = L"Broadcast completions";
    complete.phase = ShutdownPhase::AfterDrain;
    complete.run = [](ApplicationSession& session) { session.CompleteClosingBroadcastEventsNoThrow(); };
    tables.shutdown.push_back(std::move(complete));
}

} // namespace Orvex::Native::Runtime
