/*
 * Builds the callbacks through which outputs, replay and sources report state to the observer, and
 * carries the trigger chain along with each report. A chain is captured when a factory makes a
 * callback, and the callback uses it if the reporting thread has none of its own. Output and
 * replay reports are copied into the pump and run later on its worker, while source playback calls
 * the observer directly on the reporting thread. Exceptions raised while a callback prepares its
 * report are caught and logged, so they do not reach the publisher.
 */
#include "runtime/session/StateFeedback.h"

#include "runtime/ops/CrashDumpService.h"
#include "runtime/session/ApplicationSessionDisplays.h"
#include "runtime/session/CommittedStateObserver.h"
#include "runtime/session/StateFactPump.h"
#include "runtime/session/triggers/TriggerContext.h"

#include <utility>

namespace Orvex::Native::Runtime
{
namespace
{

constexpr const wchar_t* kOutputFeedbackFailed = L"Output state feedback could not be prepared. Refresh Signal.";
constexpr const wchar_t* kReplayFeedbackFailed = L"Replay feedback could not be prepared. Refresh Signal.";
constexpr const wchar_t* kSourceFeedbackFailed = L"Source feedback could not be prepared. Refresh Signal.";

void AppendSignalDiagnostic(const wchar_t* message) noexcept
{
    Ops::CrashDumpService::AppendDiagnosticEvent(Ops::DiagnosticLogLevel::Info, L"Signal", message);
}

// Runs `report` with the calling thread's trigger chain, or with the chain captured when
// the callback was made when the thread has none; `report` gets the chain in force.
template <typename Report>
void ReportInChain(const Triggers::TriggerChain& captured, Report&& report)
{
    // The thread's own chain comes first because it belongs to the change being reported now; the
    // captured one may date from long before.
    Triggers::TriggerChain chain = Triggers::CaptureTriggerChain();
    if (chain.empty())
    {
        chain = captured;
    }
    // Keeps the chain in force on this thread for as long as report runs. Work posted to the pump
    // runs outside this scope and needs one of its own.
    const Triggers::TriggerChainScope scope(chain);
    report(chain);
}

} // namespace

// Each call of the returned factory captures the chain of its calling thread afresh, so callbacks
// made under different triggers fall back to different chains. Both the pump and the demand
// refresh may be null, and the part that needs the missing one is then skipped.
std::function<Output::OutputStateCallback()>
MakeOutputStateFeedbackFactory(std::shared_ptr<StateFactPump> facts, std::shared_ptr<SourceDemandRefresh> demand)
{
    return [facts = std::move(facts), demand = std::move(demand)]() -> Output::OutputStateCallback
    {
        return [facts, demand, captured = Triggers::CaptureTriggerChain()](
                   const Output::OutputSessionSnapshot& snapshot, bool republish)
        {
            try
            {
                ReportInChain(captured,
                              [&](const Triggers::TriggerChain& chain)
                              {
                                  if (facts)
                                  {
                                      // The snapshot is captured by value because the reference is
                                      // only good during the callback, while the report runs later
                                      // on the worker.
                                      facts->Post(
                                          [snapshot, republish, chain](CommittedStateObserver& observer)
                                          {
                                              // The worker thread does not share the reporting
                                              // thread's chain, so the copy is put in force again
                                              // around the observer call.
                                              const Triggers::TriggerChainScope scope(chain);
                                              observer.ObserveOutput(snapshot, republish);
                                          });
                                  }
                                  // Source demand is asked for only on a real change; a republish
                                  // repeats known state. The request does not wait for the posted
                                  // report, so the observer may not have seen the snapshot yet.
                                  if (!republish && demand)
                                  {
                                      demand->Request(chain);
                                  }
                              });
            }
            catch (...)
            {
                AppendSignalDiagnostic(kOutputFeedbackFailed);
            }
        };
    };
}

// Works like the output factory, with forced in the part of republish: a forced report still
// reaches the observer but asks for no new source demand.
std::function<Replay::ReplayRecorderStateCallback()>
MakeReplayRecorderFeedbackFactory(std::shared_ptr<StateFactPump> facts, std::shared_ptr<SourceDemandRefresh> demand)
{
    return [facts = std::move(facts), demand = std::move(demand)]() -> Replay::ReplayRecorderStateCallback
    {
        return [facts, demand, captured = Triggers::CaptureTriggerChain()](
                   const Replay::ReplayRecorderControlState& state, bool forced)
        {
            try
            {
                ReportInChain(captured,
                              [&](const Triggers::TriggerChain& chain)
                              {
                                  if (facts)
                                  {
                                      // The session with playback is the main replay recorder;
                                      // the instant replay recorder has none. The recorder's
                                      // feed target may be a scene, so its facts carry no
                                      // layout.
                                      facts->Post(
                                          [primary = state.playbackEnabled, recorderState = state.recorderState,
                                           settledState = state.lastSettledState, live = state.live, forced,
                                           chain](CommittedStateObserver& observer)
                                          {
                                              const Triggers::TriggerChainScope scope(chain);
                                              observer.ObserveReplayRecorder(primary, recorderState, settledState, live,
                                                                             {}, forced);
                                          });
                                  }
                                  if (!forced && demand)
                                  {
                                      demand->Request(chain);
                                  }
                              });
            }
            catch (...)
            {
                AppendSignalDiagnostic(kReplayFeedbackFailed);
            }
        };
    };
}

// Posts through the pump like the recorder callback, but takes no demand refresh, so playback
// changes reach the observer alone.
std::function<ReplayPlaybackStateCallback()> MakeReplayPlaybackFeedbackFactory(std::shared_ptr<StateFactPump> facts)
{
    return [facts = std::move(facts)]() -> ReplayPlaybackStateCallback
    {
        return [facts, captured = Triggers::CaptureTriggerChain()](Replay::ReplayPlaybackControlState state,
                                                                     bool initial)
        {
            try
            {
                ReportInChain(captured,
                              [&](const Triggers::TriggerChain& chain)
                              {
                                  if (facts)
                                  {
                                      facts->Post(
                                          [state, initial, chain](CommittedStateObserver& observer)
                                          {
                                              const Triggers::TriggerChainScope scope(chain);
                                              observer.ObserveReplayPlayback(state, initial);
                                          });
                                  }
                              });
            }
            catch (...)
            {
                AppendSignalDiagnostic(kReplayFeedbackFailed);
            }
        };
    };
}

// Both callbacks in the config share one failure handler. The publisher keeps its own copy of it,
// together with the observer and the source id, so it does not depend on the config staying alive.
Providers::SourceProviderPlaybackObserverConfig
MakeSourcePlaybackObserver(std::shared_ptr<CommittedStateObserver> observer, std::wstring sourceId)
{
    Providers::SourceProviderPlaybackObserverConfig config;
    config.onPublishFailure = [] { AppendSignalDiagnostic(kSourceFeedbackFailed); };
    // onPublishFailure has to be set before this line, because failure copies it here. In the
    // other order the copy would be empty and failed reports would go unlogged.
    config.makePublisher = [observer = std::move(observer), sourceId = std::move(sourceId),
                            failure = config.onPublishFailure]() -> Providers::SourceProviderPlaybackPublisher
    {
        return [observer, sourceId, failure, captured = Triggers::CaptureTriggerChain()](
                   Providers::SourceProviderPlaybackState state, bool initial)
        {
            try
            {
                ReportInChain(captured,
                              [&](const Triggers::TriggerChain&)
                              {
                                  if (observer)
                                  {
                                      // Runs inside the scope opened by ReportInChain on this same
                                      // thread, so the chain is already in force and the lambda
                                      // can ignore its argument. The call returns only when the
                                      // observer is done, and an exception from it ends in the
                                      // handler below.
                                      observer->ObserveSourcePlayback(sourceId, state, initial);
                                  }
                              });
            }
            catch (...)
            {
                // Calling an empty std::function throws, and from inside this handler that would
                // escape to the publisher.
                if (failure)
                {
                    failure();
                }
            }
        };
    };
    return config;
}

} // namespace Orvex::Native::Runtime
