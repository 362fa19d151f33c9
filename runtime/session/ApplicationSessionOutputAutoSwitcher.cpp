// Automatic switchers tied to outputs: the output auto-switcher session that begins
// with the first output started, defers the user's stop while the collection's
// before-end switcher plays, stops the deferred outputs once it completed, returns the
// program to the first user scene and ends when no output of it is active any more.

#include "runtime/session/OutputAutoSwitcher.h"

#include "foundation/platform/ProcessIdentity.h"
#include "runtime/core/CoreSession.h"
#include "runtime/output/OutputCoordinator.h"
#include "runtime/session/ApplicationSession.h"

#include <algorithm>
#include <mutex>
#include <tuple>

namespace Orvex::Native::Runtime
{
namespace
{

using State = Output::OutputSessionState;

constexpr std::int32_t kRunTriggerBeforeOutputEnd = 2;
constexpr std::uint32_t kSwitcherCompleted = 2;

// Stopping counts as active, so an output belongs to the switcher session until it has really
// ended. Otherwise the program would change scene while the last frames are still going out.
bool IsActive(State state) noexcept
{
    return state == State::Starting || state == State::Running || state == State::Stopping ||
           state == State::Reconnecting || state == State::Paused;
}

// A template, because the ids come both from the set of started outputs and from the list of
// deferred stops. An id that the coordinator no longer lists counts as inactive, and so does an
// empty collection of ids.
template <typename Ids>
bool AnyActive(const Ids& ids, const std::vector<Output::OutputSessionSnapshot>& sessions)
{
    return std::any_of(sessions.begin(), sessions.end(),
                       [&](const Output::OutputSessionSnapshot& session)
                       {
                           return IsActive(session.state) &&
                                  std::find(ids.begin(), ids.end(), session.sessionId) != ids.end();
                       });
}

// The result points into the given snapshot and is valid only while the caller holds that
// snapshot. It is null when no collection is active.
const Core::CollectionRecord* ActiveCollection(const Core::DomainSnapshot& domain)
{
    const auto found = std::find_if(domain.collections.begin(), domain.collections.end(),
                                    [](const Core::CollectionRecord& record) { return record.is_active; });
    return found != domain.collections.end() ? &*found : nullptr;
}

} // namespace

// The scene with the smallest key wins in a single pass. The result is null when no scene
// qualifies, and otherwise points into the domain, which the caller must keep alive.
const Core::SceneRecord* ChooseOutputAutoSwitcherReturnScene(const Core::DomainSnapshot& domain,
                                                             const Core::CollectionRecord& collection)
{
    const bool grouped = collection.functionality_level != Core::kNormalFunctionalityLevel;
    using Key = std::tuple<bool, std::int64_t, std::wstring, std::int64_t, std::wstring>;
    const Core::SceneRecord* best = nullptr;
    Key bestKey;
    for (const Core::SceneRecord& scene : domain.scenes)
    {
        if (scene.collection_id != collection.id || scene.is_hidden || scene.managed_by_system ||
            scene.scene_type == Core::kSceneTypeManagedChannel)
        {
            continue;
        }
        const Core::SceneGroupRecord* group = nullptr;
        // Groups count only above the normal functionality level. A scene whose group id matches
        // no record is ranked as a scene without a group.
        if (grouped && !scene.parent_group_id.empty())
        {
            const auto found = std::find_if(domain.scene_groups.begin(), domain.scene_groups.end(),
                                            [&](const Core::SceneGroupRecord& record)
                                            { return record.id == scene.parent_group_id; });
            if (found != domain.scene_groups.end())
            {
                // Scenes in a collapsed group are passed over entirely, even if that leaves no
                // scene to return to.
                if (!found->is_expanded)
                {
                    continue;
                }
                group = &*found;
            }
        }
        // At the normal level, background scenes and those with a fixed source sort behind the
        // others because false is less than true. They are still chosen when nothing else is left.
        const bool secondary = !grouped && (scene.normal_background || !scene.fixed_source.empty());
        // A grouped scene takes its group's place first and its own place second. In a group with
        // order 1, a scene with order 5 gets a key starting false, 1 and beats an ungrouped scene
        // with order 2, whose key starts false, 2.
        Key key{secondary, group != nullptr ? group->display_order : scene.display_order,
                group != nullptr ? group->name : scene.name, scene.display_order, scene.name};
        // Strictly smaller: on equal keys the scene listed first stays.
        if (best == nullptr || key < bestKey)
        {
            best = &scene;
            bestKey = std::move(key);
        }
    }
    return best;
}

bool ApplicationSession::OutputAutoSwitcherSessionActive() const
{
    std::lock_guard lock(outputMutex);
    return outputAutoSwitcher.active;
}

// Callers hold outputMutex, and outputControlMutex is taken inside it; taking the two in the
// opposite order elsewhere could deadlock. The text goes to all three families, each generation is
// raised to mark the change, and waiters are woken after the inner lock is released.
void ApplicationSession::SetOutputAutoSwitcherMessageLocked(const std::wstring& message)
{
    {
        std::lock_guard controls(outputControlMutex);
        for (std::uint32_t family = 1; family <= 3; ++family)
        {
            OutputFamilyControlRecord& record = outputFamilyControls[family];
            record.message = message;
            ++record.generation;
        }
    }
    outputControlCondition.notify_all();
}

// beforeEndSequenceTried is left set on purpose of the flow: after an interrupted sequence the
// next stop request is not deferred again but goes straight through, as the messages to the user
// promise.
void ApplicationSession::ClearBeforeEndSequenceLocked()
{
    outputAutoSwitcher.pendingBeforeEndSwitcherId.clear();
    outputAutoSwitcher.beforeEndSequenceRunning = false;
    outputAutoSwitcher.deferredStopOutputIds.clear();
}

void ApplicationSession::OnOutputAutoSwitcherStartedLocked(const std::wstring& outputId)
{
    // The output is recorded before the early returns, so one that starts during a running session
    // joins it. The usage signal is sent only when the id is new to the session.
    if (outputAutoSwitcher.outputs.insert(outputId).second)
    {
        RecordUsageSignal(3, 3, 0);
    }
    if (outputAutoSwitcher.active || !coreSession || !outputCoordinator)
    {
        return;
    }
    const std::vector<Output::OutputSessionSnapshot> sessions = outputCoordinator->ReadStates();
    if (std::none_of(sessions.begin(), sessions.end(),
                     [](const Output::OutputSessionSnapshot& session) { return IsActive(session.state); }))
    {
        return;
    }
    // The session becomes active even when no active collection is found. The collection is noted
    // once, here, so that a later switch to another one can be recognised.
    outputAutoSwitcher.active = true;
    if (const std::shared_ptr<const Core::DomainSnapshot> domain = coreSession->AcquireDomainState())
    {
        if (const Core::CollectionRecord* collection = ActiveCollection(*domain))
        {
            outputAutoSwitcher.collectionId = collection->id;
        }
    }
}

// True means that the stop has been taken over and PumpOutputAutoSwitcher will carry it out later;
// false means that nothing is held back for this request. The caller holds outputMutex.
bool ApplicationSession::DeferOutputStopForAutoSwitcherLocked(const std::vector<std::wstring>& outputIds,
                                                              std::uint32_t stopTimeoutMilliseconds)
{
    // Refreshing first closes a session whose outputs have all ended, so a stale one cannot defer
    // this stop.
    RefreshOutputAutoSwitcherSessionLocked();
    if (outputIds.empty() || !coreSession || !outputAutoSwitcher.active)
    {
        return false;
    }
    OutputAutoSwitcherSession& run = outputAutoSwitcher;
    if (run.beforeEndSequenceRunning)
    {
        std::uint64_t generation = 0;
        bool running = false;
        std::uint32_t state = 0;
        {
            std::lock_guard status(sessionStateMutex);
            generation = autoSwitcher.runGeneration;
            running = autoSwitcher.running;
            state = autoSwitcher.state;
        }
        // Another switcher has run since: this one no longer speaks for the outputs.
        if (generation != run.beforeEndRunGeneration ||
            (run.pendingBeforeEndSwitcherId.empty() && !running && state != kSwitcherCompleted))
        {
            ClearBeforeEndSequenceLocked();
            return false;
        }
        // A further stop request joins the waiting one without duplicates: with A deferred, a
        // request for A and B leaves A and B. The timeout of the first request stays in force.
        for (const std::wstring& id : outputIds)
        {
            if (std::find(run.deferredStopOutputIds.begin(), run.deferredStopOutputIds.end(), id) ==
                run.deferredStopOutputIds.end())
            {
                run.deferredStopOutputIds.push_back(id);
            }
        }
        return true;
    }
    if (run.beforeEndSequenceTried)
    {
        return false;
    }
    // The flag is set before the lookup, so a session gets one attempt even when the domain state
    // or a matching switcher is not found; later stops then skip the search.
    run.beforeEndSequenceTried = true;
    const std::shared_ptr<const Core::DomainSnapshot> domain = coreSession->AcquireDomainState();
    if (!domain)
    {
        return false;
    }
    const auto switcher =
        std::find_if(domain->auto_switchers.begin(), domain->auto_switchers.end(),
                     [&](const Core::AutoSwitcherRecord& record)
                     { return record.collection_id == run.collectionId && record.run_trigger == kRunTriggerBeforeOutputEnd; });
    if (switcher == domain->auto_switchers.end())
    {
        return false;
    }
    // The switcher is only noted here, because this method runs under outputMutex and the start
    // has to happen without it. The pump picks the id up on a later call.
    run.pendingBeforeEndSwitcherId = switcher->id;
    run.beforeEndSequenceRunning = true;
    run.deferredStopOutputIds = outputIds;
    run.deferredStopTimeoutMilliseconds = stopTimeoutMilliseconds;
    {
        std::lock_guard status(sessionStateMutex);
        // This remembers which run was current when the stop was deferred. If the number has
        // changed by the time the pump looks, another switcher was started in between and this one
        // is dropped.
        run.beforeEndRunGeneration = autoSwitcher.runGeneration;
    }
    SetOutputAutoSwitcherMessageLocked(L"Auto Switcher is running before output stops.");
    return true;
}

void ApplicationSession::RefreshOutputAutoSwitcherSessionLocked()
{
    OutputAutoSwitcherSession& run = outputAutoSwitcher;
    if (!outputCoordinator || run.outputs.empty())
    {
        return;
    }
    // The states as they are: reading must not reap the stops the pump has just begun.
    const std::vector<Output::OutputSessionSnapshot> sessions = outputCoordinator->ReadStates();
    // This waits until every output stopped by the sequence has ended, so viewers do not see the
    // scene change. Without a core session the list is kept, as no scene could be shown.
    if (!run.outputsStoppedBySequence.empty() && !AnyActive(run.outputsStoppedBySequence, sessions) && coreSession)
    {
        // The list is cleared before the scene is set, so the return is tried once and a failure
        // is reported, not repeated at each refresh.
        run.outputsStoppedBySequence.clear();
        const std::shared_ptr<const Core::DomainSnapshot> domain = coreSession->AcquireDomainState();
        const Core::CollectionRecord* collection = domain ? ActiveCollection(*domain) : nullptr;
        // A collection switched meanwhile has its own program.
        if (collection != nullptr && collection->id == run.collectionId)
        {
            if (const Core::SceneRecord* scene = ChooseOutputAutoSwitcherReturnScene(*domain, *collection))
            {
                const std::wstring id = scene->id;
                const RuntimeResult shown = CompleteCoreOperation(coreSession->SetPreviewProgramScenes(id, id));
                if (shown.Failed())
                {
                    SetOutputAutoSwitcherMessageLocked(shown.message.empty() ? L"Select a scene to continue."
                                                                             : shown.message);
                }
            }
        }
    }
    // An output outside the sequence can still be running. With A stopped by the sequence and B
    // live, the program has returned to the first scene but the session stays open for B.
    if (AnyActive(run.outputs, sessions))
    {
        return;
    }
    // The reset also drops the tried flag, so the next output start opens a session with its own
    // before-end attempt. Only the list of outputs stopped by the sequence is carried across.
    std::vector<std::wstring> stoppedBySequence = std::move(run.outputsStoppedBySequence);
    run = OutputAutoSwitcherSession{};
    run.outputsStoppedBySequence = std::move(stoppedBySequence);
}

// One call takes the sequence at most one step further: start the pending switcher, notice an
// interruption, or stop the deferred outputs. The first two locks are only tried, so a busy
// session makes the pump skip a turn instead of waiting. autoSwitcherMutex comes before
// outputMutex.
void ApplicationSession::PumpOutputAutoSwitcher()
{
    std::unique_lock switcher(autoSwitcherMutex, std::try_to_lock);
    if (!switcher.owns_lock())
    {
        return;
    }
    std::unique_lock lock(outputMutex, std::try_to_lock);
    if (!lock.owns_lock())
    {
        return;
    }
    RefreshOutputAutoSwitcherSessionLocked();
    std::uint64_t generation = 0;
    bool running = false;
    std::uint32_t state = 0;
    if (IsDestroying())
    {
        return;
    }
    {
        // The three values are copied under one lock so that they describe the same run when they
        // are judged together below.
        std::lock_guard status(sessionStateMutex);
        generation = autoSwitcher.runGeneration;
        running = autoSwitcher.running;
        state = autoSwitcher.state;
    }
    OutputAutoSwitcherSession& run = outputAutoSwitcher;
    if (!run.pendingBeforeEndSwitcherId.empty())
    {
        // The id is taken out before the start, so a failed or slow start cannot be repeated by
        // another call.
        const std::wstring id = std::move(run.pendingBeforeEndSwitcherId);
        run.pendingBeforeEndSwitcherId.clear();
        bool started = false;
        if (generation == run.beforeEndRunGeneration)
        {
            // Both mutexes are released around the start, and only outputMutex is taken again.
            // Other threads can change the session meanwhile; run refers to the member itself, so
            // it shows the current values afterwards.
            lock.unlock();
            switcher.unlock();
            started = StartAutoSwitcher(id, {}, {}).Succeeded();
            lock.lock();
        }
        if (!started)
        {
            ClearBeforeEndSequenceLocked();
            SetOutputAutoSwitcherMessageLocked(L"Auto Switcher could not run or was overridden. Outputs remain "
                                               L"running; review the sequence or press Stop again.");
            return;
        }
        std::lock_guard status(sessionStateMutex);
        // From here on the sequence's own run is the one to compare with. If the stop was deferred
        // at 4 and the start made it 5, then 5 is stored, and a later 6 means that another
        // switcher took over.
        run.beforeEndRunGeneration = autoSwitcher.runGeneration;
        return;
    }
    if (!run.beforeEndSequenceRunning)
    {
        return;
    }
    // A sequence that was replaced or ended early does not stop the outputs. The deferred stop is
    // dropped, and the user decides again.
    if (generation != run.beforeEndRunGeneration || (!running && state != kSwitcherCompleted))
    {
        ClearBeforeEndSequenceLocked();
        SetOutputAutoSwitcherMessageLocked(
            L"Auto Switcher was interrupted. Outputs remain running. Press Stop again when ready.");
        return;
    }
    if (running)
    {
        return;
    }
    // The time is taken once before the loop, so every output gets the same request time however
    // long the earlier stops take.
    const std::uint64_t requestedAtNs = Platform::Foundation::MonotonicNanosecondsNow();
    const std::vector<std::wstring> outputs = run.deferredStopOutputIds;
    const std::uint32_t timeout = run.deferredStopTimeoutMilliseconds;
    // With this flag off and the tried flag still on, a stop that the user requests while the
    // mutexes are released is not deferred a second time.
    run.beforeEndSequenceRunning = false;
    run.outputsStoppedBySequence = outputs;
    lock.unlock();
    switcher.unlock();
    bool failed = false;
    for (const std::wstring& id : outputs)
    {
        // The stop stands to the left of the || so that it runs for each output; the other way
        // round, the first failure would skip the remaining ones.
        failed = StopOutputSession(id, timeout, false, requestedAtNs).Failed() || failed;
    }
    lock.lock();
    run.deferredStopOutputIds.clear();
    if (failed)
    {
        // After a failure an output may still be live, so the list is dropped and no return to the
        // first scene is left waiting on it.
        run.outputsStoppedBySequence.clear();
    }
    // Outputs that have already ended are handled at once, with the scene change and the session
    // reset. Those still stopping are left to the refresh in a later call.
    RefreshOutputAutoSwitcherSessionLocked();
    SetOutputAutoSwitcherMessageLocked(failed ? L"An output could not stop. Check its status and try again."
                                              : L"Auto Switcher completed and the requested outputs stopped.");
}

} // namespace Orvex::Native::Runtime
