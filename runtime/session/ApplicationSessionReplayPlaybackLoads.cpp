// The application session's calls that put replay material on the playback channels:
// one event or clip on a channel, a queue of events, and the newest finished event.
// Queued items go in with their transitions and transition sounds; a started queue
// takes the program over through the replay output lifecycle, and a take that fails
// stops the channels again.

#include "runtime/session/ApplicationSession.h"

#include "foundation/text/Paths.h"
#include "runtime/replay/ReplayBufferSession.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/session/ApplicationSessionReplayCatalog.h"
#include "runtime/session/ApplicationSessionReplayPlaybackOutput.h"
#include "runtime/session/ApplicationSessionReplaySettings.h"
#include "runtime/session/RenderStateVisibilityTransitions.h"
#include "runtime/session/sound/SoundEffectsSession.h"
#include "runtime/session/ReplayResultStatus.h"
#include "runtime/session/UiLocalization.h"

#include <mutex>

namespace Orvex::Native::Runtime
{

namespace
{

// The playback controls keep their own copy of this mapping in an unnamed namespace. Both must
// change together, or the same number would load one channel and control another: today 2 is B and
// everything else is A.
Replay::ReplayChannelId ChannelOf(std::uint32_t value) noexcept
{
    return value == 2 ? Replay::ReplayChannelId::B : Replay::ReplayChannelId::A;
}

RuntimeResult Unavailable(std::wstring_view key)
{
    return MakeResult(RuntimeCode::Failed, UiMessage(key), DeriveCategory, ErrorSeverity::Error,
                      ErrorRecoverability::AbandonOperation);
}

// Unlike Unavailable, this uses a fixed text instead of a localized key and leaves category,
// severity and recoverability at the defaults of MakeResult.
RuntimeResult NoCore()
{
    return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
}

} // namespace

RuntimeResult ApplicationSession::LoadReplayPlaybackChannel(std::uint32_t channel,
                                                            const std::filesystem::path& sessionFolder,
                                                            std::wstring eventId, std::wstring clipId,
                                                            std::uint32_t inputSlot)
{
    std::lock_guard hostLock(workspaceEditMutex);
    const TriggerPollScope polls(*this);
    if (!replayBuffer)
    {
        return Unavailable(L"native.ApplicationSession.bca7303f2fee");
    }
    if (CoreSession() == nullptr)
    {
        return NoCore();
    }
    Replay::ReplayPlaybackLoadRequest request;
    std::wstring collectionId;
    // The catalog is read straight into the request. A failure returns before the recorder is
    // called, so whatever the channel holds is left alone.
    if (RuntimeResult loaded =
            Runtime::LoadActiveReplayCatalog(CoreSession(), sessionFolder, collectionId, request.catalog, {}, {}, true);
        loaded.Failed())
    {
        return loaded;
    }
    request.channel = ChannelOf(channel);
    // Must follow the catalog load, since an empty folder is replaced by the directory that the
    // loaded catalog reports.
    request.session_directory = sessionFolder.empty() ? request.catalog.session_directory : sessionFolder;
    request.event_id = std::move(eventId);
    request.clip_id = std::move(clipId);
    request.input_slot = inputSlot;
    const Replay::ReplayResult result = replayBuffer->LoadPlaybackChannel(std::move(request));
    return result.Succeeded() ? RuntimeOk() : ReplayResultToRuntimeStatus(result);
}

// Packs one queue into a request and passes it to the plural method, which takes the lock, checks
// the recorder and starts playback. For that reason nothing is locked or checked here.
RuntimeResult
ApplicationSession::PlayReplayPlaybackEventQueue(std::uint32_t channel, const std::filesystem::path& sessionFolder,
                                                 std::vector<std::wstring> eventIds, std::uint32_t angleOverrideSlot,
                                                 std::int32_t speedPercent, bool loop, bool reverse, bool audioEnabled)
{
    Replay::ReplayEventQueuePlaybackRequest request;
    request.channel = ChannelOf(channel);
    request.session_directory = sessionFolder;
    request.event_identifiers = std::move(eventIds);
    request.angle_override_slot = angleOverrideSlot;
    // A negative speed keeps the items' own speeds.
    request.speed_override_enabled = speedPercent >= 0;
    // The 100 only fills the field when the override is off. A speed of -1 gives disabled with
    // 100, 50 gives enabled with 50, and 0 counts as a real override of 0.
    request.speed_override_percent = speedPercent >= 0 ? speedPercent : 100;
    request.loop_enabled = loop;
    request.reverse = reverse;
    request.audio_enabled = audioEnabled;
    std::vector<Replay::ReplayEventQueuePlaybackRequest> requests;
    requests.push_back(std::move(request));
    return PlayReplayPlaybackEventQueues(std::move(requests));
}

namespace
{

// Starts one or two queues (both with the same catalog) and takes the program over;
// a take that fails stops what started.
// The cue of the transition sound bound to `key`, started when the replay shows the
// transition; none without a sound effects collection or a bound sound.
RuntimeResult PrepareTransitionCue(SoundEffects::Session* sounds, const std::wstring& key,
                                   Replay::ReplayPlaybackTransitionConfig& transition)
{
    // Missing sound effects are not an error: the transition keeps its start signal as it was and
    // the replay goes on.
    if (sounds == nullptr)
    {
        return RuntimeOk();
    }
    std::shared_ptr<SoundEffects::Session::CueSignal> cue;
    if (RuntimeResult prepared = sounds->PrepareBindingCue(key, key, {}, cue); prepared.Failed())
    {
        return prepared;
    }
    // The signal is attached only after the preparation succeeded, so a failed one leaves the
    // transition unchanged.
    transition.start_signal = std::move(cue);
    return RuntimeOk();
}

// Each item of the playlist goes in with the transition it names and its own sound.
RuntimeResult CompleteRequest(ApplicationSession& session, const Core::DomainSnapshot& domain,
                              Replay::ReplayPlaylistPlaybackRequest& request)
{
    // Reads the request's catalog and fills item_transitions, which the loop below walks.
    // PlayQueues therefore has to assign the catalog before it calls this.
    if (RuntimeResult resolved =
            ResolveReplayPlaylistItemTransitions(domain, request.catalog, request.playlist_id, request.item_transitions);
        resolved.Failed())
    {
        return resolved;
    }
    // Held for the whole loop, because PrepareTransitionCue receives only the raw pointer.
    const std::shared_ptr<SoundEffects::Session> sounds = session.AcquireSoundEffects();
    // The transition has to be bound by reference, since the cue is written into the request's own
    // map entry; a copy would lose it.
    for (auto& [itemId, transition] : request.item_transitions)
    {
        // Each item has its own binding key, so an item with the id "intro" uses
        // "replay-item:intro". The first failure ends the loop, and the caller then gives up
        // before anything is started.
        if (RuntimeResult cued = PrepareTransitionCue(sounds.get(), L"replay-item:" + itemId, transition);
            cued.Failed())
        {
            return cued;
        }
    }
    return RuntimeOk();
}

// The events of a queue go in with the replay settings' event transition and sound.
RuntimeResult CompleteRequest(ApplicationSession& session, const Core::DomainSnapshot& domain,
                              Replay::ReplayEventQueuePlaybackRequest& request)
{
    ReplaySettingsState settings;
    if (RuntimeResult copied = session.CopyReplaySettings(settings); copied.Failed())
    {
        return copied;
    }
    // Only the default transition is filled, so one transition and one sound serve the whole
    // queue, in contrast to the per-item entries of a playlist.
    if (RuntimeResult resolved = ResolveReplayPlaybackTransitionConfig(
            domain, settings.transition_event, settings.transitions_match_speed, request.default_transition);
        resolved.Failed())
    {
        return resolved;
    }
    const std::shared_ptr<SoundEffects::Session> sounds = session.AcquireSoundEffects();
    return PrepareTransitionCue(sounds.get(), L"replay:event", request.default_transition);
}

// A started playlist is announced by its sound; a sound that cannot play never stops
// the replay.
void AnnounceStart(ApplicationSession& session, const Replay::ReplayPlaylistPlaybackRequest*)
{
    if (RuntimeResult sound = session.PlayTransitionSound(L"replay:playlist", {}); sound.Failed())
    {
        RecordTransitionRuntimeFailure(L"Replay playlist sound", sound);
    }
}

// Event queues have no start sound. The empty overload exists so that PlayQueues can make the same
// call for both request types; the pointer serves only to choose the overload and is never read.
void AnnounceStart(ApplicationSession&, const Replay::ReplayEventQueuePlaybackRequest*) {}

// Shared path for playlists and event queues. The request type picks the CompleteRequest and
// AnnounceStart overloads, and the two callables start one or two queues. The order is: hand the
// output back, load the catalog, complete every request, start, then take the program. Both
// callers hold the workspace lock and have checked the recorder.
template <typename Request, typename PlayOne, typename PlayTwo>
RuntimeResult PlayQueues(ApplicationSession& session, Replay::ReplayBufferSession& buffer,
                         std::vector<Request> requests, std::wstring_view unavailableKey, PlayOne playOne,
                         PlayTwo playTwo)
{
    // Has to come first, because requests.front() is used below and there are only callables for
    // one and for two queues.
    if (requests.empty() || requests.size() > 2)
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(unavailableKey));
    }
    if (session.CoreSession() == nullptr)
    {
        return NoCore();
    }
    // The output of an earlier replay is handed back before the new one is prepared. A later
    // failure, such as an unreadable catalog, does not undo this step.
    if (RuntimeResult returned = session.ReturnReplayOutputToPreviousScene(); returned.Failed())
    {
        return returned;
    }
    Replay::ReplayCatalogSnapshot catalog;
    std::wstring collectionId;
    // Loaded once, from the first request's directory, and shared by both queues. The second
    // request's directory does not influence which catalog is read.
    if (RuntimeResult loaded = Runtime::LoadActiveReplayCatalog(
            session.CoreSession(), requests.front().session_directory, collectionId, catalog, {}, {}, true);
        loaded.Failed())
    {
        return loaded;
    }
    // The snapshot is kept for the whole loop, so both requests are completed against the same
    // state.
    const std::shared_ptr<const Core::DomainSnapshot> domain = session.CoreSession()->AcquireDomainState();
    for (Request& request : requests)
    {
        // Each request gets its own copy, and it must be set before CompleteRequest, which
        // resolves playlist transitions from it.
        request.catalog = catalog;
        if (request.session_directory.empty())
        {
            request.session_directory = catalog.session_directory;
        }
        // Without a snapshot the requests go on as they are, with no transitions resolved and no
        // cues prepared.
        if (domain)
        {
            if (RuntimeResult completed = CompleteRequest(session, *domain, request); completed.Failed())
            {
                return completed;
            }
        }
    }
    // Worked out before the start, because the requests are moved away there. For a single queue
    // the channel is cast to a target, so A and B must have the same numeric values in both enums.
    const Replay::ReplayControlTarget target = requests.size() == 2
                                                   ? Replay::ReplayControlTarget::Both
                                                   : static_cast<Replay::ReplayControlTarget>(requests.front().channel);
    const Replay::ReplayResult started =
        requests.size() == 2 ? playTwo(std::move(requests)) : playOne(std::move(requests.front()));
    if (started.Failed())
    {
        return ReplayResultToRuntimeStatus(started);
    }
    // The null pointer only carries the request type for overload choice. The announcement comes
    // after a successful start, so a queue that could not start makes no sound.
    AnnounceStart(session, static_cast<const Request*>(nullptr));
    // The program is taken last, once playback runs. If that fails, the queues would go on playing
    // without the output, so the same target is stopped again.
    if (RuntimeResult taken = session.BeginReplayOutputLifecycle(target); taken.Failed())
    {
        Replay::ReplayPlaybackTargetControlRequest stop;
        stop.target = target;
        stop.operation = Replay::ReplayPlaybackControlOperation::Stop;
        // The result of the stop is not used; the caller gets the failure of the take, which is
        // the cause.
        buffer.ControlPlaybackChannels(stop);
        return taken;
    }
    return RuntimeOk();
}

} // namespace

RuntimeResult
ApplicationSession::PlayReplayPlaybackPlaylists(std::vector<Replay::ReplayPlaylistPlaybackRequest> requests)
{
    std::lock_guard hostLock(workspaceEditMutex);
    const TriggerPollScope polls(*this);
    if (!replayBuffer)
    {
        return Unavailable(L"native.ApplicationSession.7238fc72dbec");
    }
    Replay::ReplayBufferSession& buffer = *replayBuffer;
    // The callables capture the recorder by reference, which works because PlayQueues runs them
    // before it returns and does not store them.
    return PlayQueues(
        *this, buffer, std::move(requests), L"native.a7785e8025e65535",
        [&](Replay::ReplayPlaylistPlaybackRequest one) { return buffer.PlayPlaybackPlaylist(std::move(one)); },
        [&](std::vector<Replay::ReplayPlaylistPlaybackRequest> two)
        { return buffer.PlayPlaybackPlaylists(std::move(two)); });
}

RuntimeResult
ApplicationSession::PlayReplayPlaybackEventQueues(std::vector<Replay::ReplayEventQueuePlaybackRequest> requests)
{
    std::lock_guard hostLock(workspaceEditMutex);
    const TriggerPollScope polls(*this);
    if (!replayBuffer)
    {
        // The count is not validated yet at this point: two queues get their own message, while
        // none, one or more than two share the other.
        return Unavailable(requests.size() == 2 ? L"native.ApplicationSession.402eab8e64dd"
                                                : L"native.ApplicationSession.8e8555d99fa9");
    }
    Replay::ReplayBufferSession& buffer = *replayBuffer;
    return PlayQueues(
        *this, buffer, std::move(requests), L"native.8f928c612d2af446",
        [&](Replay::ReplayEventQueuePlaybackRequest one) { return buffer.PlayPlaybackEventQueue(std::move(one)); },
        [&](std::vector<Replay::ReplayEventQueuePlaybackRequest> two)
        { return buffer.PlayPlaybackEventQueues(std::move(two)); });
}

// Does not go through PlayQueues but keeps its order: output back, catalog, start, take, and a
// stop if the take fails. No transitions or cues are prepared on this path.
RuntimeResult ApplicationSession::PlayLastReplayEvent(std::uint32_t target, std::int32_t speedPercent, bool loop,
                                                      bool reverse)
{
    std::lock_guard hostLock(workspaceEditMutex);
    const TriggerPollScope polls(*this);
    if (!replayBuffer)
    {
        return Unavailable(L"native.ApplicationSession.f1940255768f");
    }
    if (CoreSession() == nullptr)
    {
        return NoCore();
    }
    // The recorder's current session folder comes first. Only when it is empty is the recording
    // folder from the settings used.
    std::filesystem::path folder = replayBuffer->Snapshot().sessionFolder;
    if (folder.empty())
    {
        ReplaySettingsState settings;
        if (RuntimeResult copied = CopyReplaySettings(settings); copied.Failed())
        {
            return copied;
        }
        folder = Core::Paths::FromWideText(settings.recording_folder);
    }
    // Neither source named a folder. Returning here, before the output is handed back, leaves the
    // program untouched.
    if (folder.empty())
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.8f77a6684d337627"));
    }
    if (RuntimeResult returned = ReturnReplayOutputToPreviousScene(); returned.Failed())
    {
        return returned;
    }
    Replay::ReplayLastEventPlaybackRequest request;
    std::wstring collectionId;
    if (RuntimeResult loaded =
            Runtime::LoadActiveReplayCatalog(CoreSession(), folder, collectionId, request.catalog, {}, {}, true);
        loaded.Failed())
    {
        return loaded;
    }
    // 2 and 3 are cast and everything else becomes A, the same rule as TargetOf in the playback
    // controls, so the two have to stay alike.
    request.target =
        target == 2 || target == 3 ? static_cast<Replay::ReplayControlTarget>(target) : Replay::ReplayControlTarget::A;
    // Needs no fallback to the catalog's directory, since an empty folder was already turned away
    // above.
    request.session_directory = folder;
    // A negative speed means none was given: -1 yields false with 100, while 0 yields true with 0.
    // Testing the sign first also keeps a negative number out of the unsigned cast.
    request.speed_given = speedPercent >= 0;
    request.speed_percent = speedPercent >= 0 ? static_cast<std::uint32_t>(speedPercent) : 100u;
    request.loop_enabled = loop;
    request.reverse = reverse;
    // Copied because the request is moved into the recorder on the next step, while the target is
    // still needed to take the program or to stop again.
    const Replay::ReplayControlTarget played = request.target;
    if (Replay::ReplayResult started = replayBuffer->PlayLastPlaybackEvent(std::move(request)); started.Failed())
    {
        return ReplayResultToRuntimeStatus(started);
    }
    // As with the queues, a failed take must not leave playback running, so the channels just
    // started are stopped and the take's failure is returned.
    if (RuntimeResult taken = BeginReplayOutputLifecycle(played); taken.Failed())
    {
        Replay::ReplayPlaybackTargetControlRequest stop;
        stop.target = played;
        stop.operation = Replay::ReplayPlaybackControlOperation::Stop;
        replayBuffer->ControlPlaybackChannels(stop);
        return taken;
    }
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime
