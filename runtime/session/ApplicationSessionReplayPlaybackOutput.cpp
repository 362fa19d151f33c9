// The replay output lifecycle: a replay that starts playing is taken to program on
// the collection's managed replay channel scene, a worker watches the channel, and
// when it stops, is cleared or ends the program returns to the scene that was on air
// before, each with the transition the replay settings name.

#include "runtime/session/ApplicationSessionReplayPlaybackOutput.h"

#include "foundation/text/CodePointCase.h"
#include "foundation/text/WideClasses.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/replay/ReplayBufferSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionReplaySettings.h"
#include "runtime/session/ReplayResultStatus.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/transitions/TransitionResolution.h"
#include "runtime/session/transitions/TransitionRun.h"
#include "runtime/session/triggers/TriggerScheduler.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace Orvex::Native::Runtime
{

namespace
{

// Raised without a payload after a take or a return has run its course, once the output mutex has
// been released.
constexpr std::uint32_t kStateChangedEvent = 3;
constexpr std::wstring_view kReplayDiagnosticCategory = L"Darara Didir";

// Only the code and the message key vary; failures built here are all errors that abandon the
// operation.
RuntimeResult Status(RuntimeCode code, std::wstring_view key)
{
    return MakeResult(code, UiMessage(key), DeriveCategory, ErrorSeverity::Error,
                      ErrorRecoverability::AbandonOperation);
}

// The pointer leads into the snapshot, so it holds only while the snapshot lives. Null when no
// collection is active; the first one wins if several are.
const Core::CollectionRecord* ActiveCollection(const Core::DomainSnapshot& snapshot) noexcept
{
    const auto found = std::find_if(snapshot.collections.begin(), snapshot.collections.end(),
                                    [](const Core::CollectionRecord& c) { return c.is_active; });
    return found == snapshot.collections.end() ? nullptr : &*found;
}

// Managed scenes are found by collection, type and exact name, not by a stored id, so the two
// literals must match the names those scenes are created with. A channel other than B looks for
// A's scene. The pointer leads into the snapshot.
const Core::SceneRecord* ManagedChannelScene(const Core::DomainSnapshot& snapshot, const std::wstring& collectionId,
                                             Replay::ReplayChannelId channel) noexcept
{
    const std::wstring_view name = channel == Replay::ReplayChannelId::B ? L"Replay Channel B" : L"Replay Channel A";
    const auto found = std::find_if(snapshot.scenes.begin(), snapshot.scenes.end(),
                                    [&](const Core::SceneRecord& scene)
                                    {
                                        return scene.collection_id == collectionId &&
                                               scene.scene_type == Core::kSceneTypeManagedChannel && scene.name == name;
                                    });
    return found == snapshot.scenes.end() ? nullptr : &*found;
}

} // namespace

// The selection is reset first and written again only once a record has been found and applied, so
// a failure leaves it a cut.
RuntimeResult ResolveReplayTransitionSelection(const Core::DomainSnapshot& snapshot, std::wstring_view text,
                                               ReplayTransitionSelection& selection)
{
    selection = ReplayTransitionSelection{};
    const std::wstring_view trimmed = Core::Text::TrimWideSpace(text);
    if (trimmed.empty())
    {
        return RuntimeOk();
    }
    const std::wstring lowered = Core::Text::LowerCodePoints(trimmed);
    if (lowered == L"none" || lowered == L"cut")
    {
        return RuntimeOk();
    }
    // Without an active collection the collection filter below is off, and active transitions of
    // all collections are candidates.
    const Core::CollectionRecord* active = ActiveCollection(snapshot);
    const Core::SavedSceneTransitionRecord* match = nullptr;
    for (const Core::SavedSceneTransitionRecord& record : snapshot.saved_scene_transitions)
    {
        if (!record.is_active || (active != nullptr && record.collection_id != active->id))
        {
            continue;
        }
        // The id must match exactly, while the name is compared in lower case on both sides. The
        // first hit in snapshot order wins, so an earlier record's name beats a later record's id.
        if (record.id == trimmed || Core::Text::LowerCodePoints(record.name) == lowered)
        {
            match = &record;
            break;
        }
    }
    if (match == nullptr)
    {
        return Status(RuntimeCode::NotFound, L"native.6472a8c99f10f3ef");
    }
    ResolvedTransitionCommand command;
    // The record is applied to a local command, so a failure here cannot leave the selection half
    // filled.
    if (RuntimeResult applied = ApplyTransitionRecord(*match, command); applied.Failed())
    {
        return applied;
    }
    selection.kind = command.kind;
    // A cut has no length, whatever duration the record stores.
    selection.durationMs = command.kind == 1 ? 0 : command.durationMilliseconds;
    selection.transitionId = match->id;
    selection.command = command;
    // Kinds 1 to 10 pass and others become 2 in the command, while `selection.kind` keeps the
    // record's own number: a stored 12 gives 12 there and 2 here.
    selection.command.kind = command.kind >= 1 && command.kind <= 10 ? command.kind : 2;
    // Directions 2 to 4 pass; others, such as 0 or 5, become 1.
    selection.command.direction = command.direction >= 2 && command.direction <= 4 ? command.direction : 1;
    selection.trackMatteEnabled = command.browser.track_matte_enabled;
    // Layouts 1 and 2 pass; other values become 0.
    selection.matteLayout = command.browser.matte_layout == 1 || command.browser.matte_layout == 2
                                ? static_cast<std::uint32_t>(command.browser.matte_layout)
                                : 0u;
    selection.invertMatteColors = command.browser.invert_matte_colors;
    if (command.browser.transition_point_type == 1)
    {
        // The point in milliseconds is turned into a fraction of the length: 500 of 2000 ms gives
        // 0.25, and 3000 of 2000 ms is capped at 1.0. A zero length is caught first to avoid
        // dividing by it.
        selection.transitionPoint =
            selection.durationMs == 0
                ? 1.0
                : std::min(1.0, static_cast<double>(command.browser.transition_point_ms) / selection.durationMs);
    }
    else
    {
        // Here the point is stored as a percentage: 50 gives 0.5, and 150 is held at 1.0.
        selection.transitionPoint = std::clamp(command.browser.transition_point_percent / 100.0, 0.0, 1.0);
    }
    return RuntimeOk();
}

RuntimeResult ResolveReplayPlaybackTransitionConfig(const Core::DomainSnapshot& snapshot, std::wstring_view name,
                                                    bool matchSpeed, Replay::ReplayPlaybackTransitionConfig& out)
{
    out = Replay::ReplayPlaybackTransitionConfig{};
    // Both early returns below depend on this being set already, the one for a failed name and the
    // one for a cut.
    out.graphics.kind = 1;
    ReplayTransitionSelection selection;
    if (RuntimeResult resolved = ResolveReplayTransitionSelection(snapshot, name, selection); resolved.Failed())
    {
        return resolved;
    }
    // For a cut, the length and the speed flag stay at their defaults, so `matchSpeed` has no
    // effect on it.
    if (selection.kind == 1)
    {
        return RuntimeOk();
    }
    // The command is used rather than `selection.kind` because its kind and direction have already
    // been brought into range.
    out.graphics = MakeGraphicsTransitionStart(selection.command, 0, false, 0.0);
    out.duration_ms = selection.durationMs;
    out.match_speed = matchSpeed;
    return RuntimeOk();
}

// The map is added to and never cleared, so entries the caller left in it stay. When one item id
// occurs in several playlists, the last one resolved replaces the earlier ones.
RuntimeResult ResolveReplayPlaylistItemTransitions(
    const Core::DomainSnapshot& snapshot, const Replay::ReplayCatalogSnapshot& catalog, std::wstring_view playlistId,
    std::map<std::wstring, Replay::ReplayPlaybackTransitionConfig>& transitions)
{
    for (const Replay::ReplayPlaylistSnapshot& playlist : catalog.playlists)
    {
        if (!playlist.enabled || (!playlistId.empty() && playlist.playlist_id != playlistId))
        {
            continue;
        }
        for (const Replay::ReplayPlaylistItemSnapshot& item : playlist.items)
        {
            if (!item.enabled)
            {
                continue;
            }
            // Indexing creates the entry before the name is resolved, so the item that fails is
            // also in the map, as a cut. Speed matching is off for these transitions.
            if (RuntimeResult resolved =
                    ResolveReplayPlaybackTransitionConfig(snapshot, item.transition_name, false, transitions[item.item_id]);
                resolved.Failed())
            {
                return resolved;
            }
        }
    }
    return RuntimeOk();
}

// Retires the current worker, if there is one, and waits for it. The stop request ends its
// polling, and the raised generation makes a worker already past the polling give up at its next
// generation check. The `active` flag and the remembered scene are left for the caller to deal
// with.
void ApplicationSession::StopReplayOutputLifecycleWorkerNoThrow() noexcept
{
    // Declared outside the locked block so that it is destroyed after the lock is released. The
    // worker takes the same mutex, so joining it with the lock held would deadlock.
    Core::Threading::JoiningThread worker;
    {
        std::lock_guard lock(replayOutput.mutex);
        ++replayOutput.generation;
        worker = std::move(replayOutput.worker);
    }
    // The moved thread is stopped and joined as it goes, outside the mutex.
}

// Settings, scenes and the transition are all looked up before anything on program changes. Only
// then is the channel pushed to program, its scene taken and the worker started to wait for the
// end of the replay.
RuntimeResult ApplicationSession::BeginReplayOutputLifecycle(Replay::ReplayControlTarget target)
{
    // An earlier worker must be gone before the new take, or it could pull the program back to its
    // own previous scene in the middle of it.
    StopReplayOutputLifecycleWorkerNoThrow();
    ReplaySettingsState settings;
    if (RuntimeResult copied = CopyReplaySettings(settings); copied.Failed())
    {
        return copied;
    }
    // Without the automatic take, any earlier output is forgotten, so a later return finds nothing
    // active and does nothing.
    if (!settings.automatically_take_to_output)
    {
        std::lock_guard lock(replayOutput.mutex);
        replayOutput.active = false;
        replayOutput.previousSceneId.clear();
        replayOutput.returnTransitionId.clear();
        return RuntimeOk();
    }
    // The shared copy keeps the buffer alive until the call ends.
    const std::shared_ptr<Replay::ReplayBufferSession> buffer = replayBuffer;
    Core::CoreSession* core = CoreSession();
    if (!buffer || core == nullptr)
    {
        return Status(RuntimeCode::Failed, L"native.f0ec032188acf1f2");
    }
    const Replay::ReplayPlaybackSnapshot playback = buffer->PlaybackSnapshot();
    // Kept so that the handler at the end can put the program channel back if the worker cannot be
    // started.
    const Replay::ReplayChannelId previousProgram = playback.program_channel;
    // A target other than A or B means the channel that is on program now.
    const Replay::ReplayChannelId channel = target == Replay::ReplayControlTarget::A   ? Replay::ReplayChannelId::A
                                            : target == Replay::ReplayControlTarget::B ? Replay::ReplayChannelId::B
                                                                                       : playback.program_channel;
    // The collection and scene pointers below lead into this snapshot, so it is held to the end.
    // As it was acquired before the take, `program_scene_id` still names the scene that was on air
    // beforehand.
    const std::shared_ptr<const Core::DomainSnapshot> domain = core->AcquireDomainState();
    const Core::CollectionRecord* collection = domain ? ActiveCollection(*domain) : nullptr;
    if (collection == nullptr)
    {
        return Status(RuntimeCode::NotFound, L"native.bdca5d08419905e8");
    }
    const Core::SceneRecord* managed = ManagedChannelScene(*domain, collection->id, channel);
    if (managed == nullptr)
    {
        return Status(RuntimeCode::NotFound, L"native.c728d97fce07fe26");
    }
    // Resolved before the push, so a transition name that matches nothing leaves the program
    // channel as it was.
    ReplayTransitionSelection selection;
    if (RuntimeResult resolved = ResolveReplayTransitionSelection(*domain, settings.transition_in, selection);
        resolved.Failed())
    {
        return resolved;
    }
    if (Replay::ReplayResult pushed = buffer->PushPlaybackChannelToProgram(channel); pushed.Failed())
    {
        return ReplayResultToRuntimeStatus(pushed);
    }
    std::wstring previousSceneId;
    const auto onAir =
        std::find_if(domain->scenes.begin(), domain->scenes.end(),
                     [&](const Core::SceneRecord& scene) { return scene.id == collection->program_scene_id; });
    // A managed channel scene is not remembered as the place to return to. If channel A's scene is
    // on air when B is taken, the id stays empty and the worker ends without a transition.
    if (onAir != domain->scenes.end() && onAir->scene_type != Core::kSceneTypeManagedChannel)
    {
        previousSceneId = onAir->id;
    }
    // When the channel's scene is already on program, only the channel push was needed and no
    // transition runs.
    if (collection->program_scene_id != managed->id)
    {
        if (RuntimeResult taken = TransitionToScene(managed->id, selection.kind, selection.durationMs,
                                                    selection.transitionId, L"replay:in", false);
            taken.Failed())
        {
            return taken;
        }
    }
    // Copying the strings or starting the thread can throw. By then the replay is on program, so
    // the handler has to undo the take.
    try
    {
        // Held across the start of the thread, so the new worker's generation check waits until
        // all of this state is written.
        std::lock_guard lock(replayOutput.mutex);
        // Gives this take its own number. If the stop above left 5, the worker runs as 6, and the
        // next stop makes it 7, so the old worker no longer matches.
        const std::uint64_t generation = ++replayOutput.generation;
        replayOutput.active = true;
        replayOutput.previousSceneId = previousSceneId;
        replayOutput.returnTransitionId = settings.transition_out;
        // The return runs in the trigger chain of the call that took the replay to
        // program, so a rule that started it is not started again by its own return.
        replayOutput.worker = Core::Threading::JoiningThread(
            [this, generation, channel, previousSceneId, returnTransitionId = settings.transition_out,
             chain = Triggers::TriggerScheduler::CaptureContext()](Core::Threading::StopToken stop)
            {
                const Triggers::TriggerScheduler::ContextScope scope(chain);
                RunReplayOutputLifecycleWorker(stop, generation, channel, previousSceneId, returnTransitionId);
            });
    }
    catch (...)
    {
        {
            std::lock_guard lock(replayOutput.mutex);
            replayOutput.active = false;
            replayOutput.previousSceneId.clear();
            replayOutput.returnTransitionId.clear();
        }
        if (!previousSceneId.empty())
        {
            // A plain cut of no length, run after the lock is released. Its result is dropped
            // because the failed start is what the caller is told.
            TransitionToScene(previousSceneId, 1, 0, std::wstring(), std::wstring(), false);
        }
        buffer->PushPlaybackChannelToProgram(previousProgram);
        return Status(RuntimeCode::Failed, L"native.5d6efecd087298a3");
    }
    RaiseEvent(kStateChangedEvent, nullptr, 0);
    return RuntimeOk();
}

// Polls the channel until it is empty, stopped or ended, then checks that this take is still the
// current one and runs the return transition. It works on its own copies of the scene and
// transition ids, so it needs the mutex only for the shared state.
void ApplicationSession::RunReplayOutputLifecycleWorker(Core::Threading::StopToken stop, std::uint64_t generation,
                                                        Replay::ReplayChannelId channel, std::wstring previousSceneId,
                                                        std::wstring returnTransitionId)
{
    try
    {
        for (;;)
        {
            // Checked on every pass, so a stop during polling normally waits for little more than
            // one 20 ms sleep.
            if (stop.StopRequested())
            {
                return;
            }
            bool ended = false;
            std::shared_ptr<Replay::ReplayBufferSession> buffer;
            {
                // The lock covers only the pointer copy; the snapshot is read through the shared
                // copy. With no buffer present the loop simply keeps polling.
                std::lock_guard replayLock(replayMutex);
                buffer = replayBuffer;
            }
            if (buffer)
            {
                for (const Replay::ReplayPlaybackChannelSnapshot& c : buffer->PlaybackSnapshot().channels)
                {
                    const auto state = c.state;
                    // Only the watched channel counts, and its other states keep the replay on
                    // program.
                    if (c.channel == channel && (state == Replay::ReplayPlaybackChannelState::Empty ||
                                                 state == Replay::ReplayPlaybackChannelState::Stopped ||
                                                 state == Replay::ReplayPlaybackChannelState::Ended))
                    {
                        ended = true;
                    }
                }
            }
            if (ended)
            {
                // There is no scene to go back to, so the shared state is left alone and `active`
                // stays set until a later begin or return resets it.
                if (previousSceneId.empty())
                {
                    return;
                }
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // A stop may have arrived after the last check in the loop; the caller that asked for it
        // now decides what goes on air.
        if (stop.StopRequested())
        {
            return;
        }
        {
            std::lock_guard lock(replayOutput.mutex);
            // A mismatch means a newer take or an explicit return has replaced this worker, which
            // must then leave the program alone.
            if (!replayOutput.active || replayOutput.generation != generation)
            {
                return;
            }
        }
        Core::CoreSession* core = CoreSession();
        if (core == nullptr)
        {
            return;
        }
        ReplayTransitionSelection selection;
        const std::shared_ptr<const Core::DomainSnapshot> domain = core->AcquireDomainState();
        // The return transition is looked up in a fresh snapshot, so one renamed or removed during
        // the replay is noticed here. In that case the replay scene stays on program and the state
        // stays active.
        if (!domain || ResolveReplayTransitionSelection(*domain, returnTransitionId, selection).Failed())
        {
            Ops::CrashDumpService::AppendDiagnosticEvent(Ops::DiagnosticLogLevel::Error,
                                                         std::wstring(kReplayDiagnosticCategory),
                                                         L"Replay output return transition is unavailable.");
            return;
        }
        if (TransitionToScene(previousSceneId, selection.kind, selection.durationMs, selection.transitionId,
                              L"replay:out", false)
                .Failed())
        {
            Ops::CrashDumpService::AppendDiagnosticEvent(Ops::DiagnosticLogLevel::Error,
                                                         std::wstring(kReplayDiagnosticCategory),
                                                         L"Replay output could not return to the previous scene.");
            return;
        }
        {
            std::lock_guard lock(replayOutput.mutex);
            // The mutex was free during the transition, so a stop may have raised the generation
            // meanwhile. The state then belongs to that caller and is not cleared here.
            if (replayOutput.generation == generation)
            {
                replayOutput.active = false;
                replayOutput.previousSceneId.clear();
                replayOutput.returnTransitionId.clear();
            }
        }
        RaiseEvent(kStateChangedEvent, nullptr, 0);
    }
    catch (...)
    {
        // The worker reports nothing to a caller; the output stays as it is.
    }
}

// Does by hand what the worker does when a replay ends. A failed lookup or transition leaves the
// state active, so the call can be repeated with the same scene and transition.
RuntimeResult ApplicationSession::ReturnReplayOutputToPreviousScene()
{
    // The worker is joined first, so that it cannot run its own return alongside this one. If it
    // had already finished its return, `active` is false and the call ends below.
    StopReplayOutputLifecycleWorkerNoThrow();
    std::wstring previousSceneId;
    std::wstring returnTransitionId;
    {
        std::lock_guard lock(replayOutput.mutex);
        if (!replayOutput.active)
        {
            return RuntimeOk();
        }
        previousSceneId = replayOutput.previousSceneId;
        returnTransitionId = replayOutput.returnTransitionId;
    }
    Core::CoreSession* core = CoreSession();
    // With nowhere to return to, as after a take from another channel's scene, the output is only
    // forgotten: no transition runs and no event is raised.
    if (previousSceneId.empty() || core == nullptr)
    {
        std::lock_guard lock(replayOutput.mutex);
        replayOutput.active = false;
        replayOutput.previousSceneId.clear();
        replayOutput.returnTransitionId.clear();
        return RuntimeOk();
    }
    const Core::DomainSnapshot domain = core->DomainState();
    ReplayTransitionSelection selection;
    if (RuntimeResult resolved = ResolveReplayTransitionSelection(domain, returnTransitionId, selection);
        resolved.Failed())
    {
        return resolved;
    }
    if (RuntimeResult returned = TransitionToScene(previousSceneId, selection.kind, selection.durationMs,
                                                   selection.transitionId, L"replay:out", false);
        returned.Failed())
    {
        return returned;
    }
    {
        // Cleared only now that the transition has succeeded; the failure paths above need the
        // remembered ids kept.
        std::lock_guard lock(replayOutput.mutex);
        replayOutput.active = false;
        replayOutput.previousSceneId.clear();
        replayOutput.returnTransitionId.clear();
    }
    RaiseEvent(kStateChangedEvent, nullptr, 0);
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime
