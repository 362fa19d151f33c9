// The application session's replay settings: read from the active collection and
// saved through one checked write path, under the session mutex.

#include "runtime/session/ApplicationSession.h"

#include "runtime/replay/ReplayBufferMarks.h"
#include "runtime/replay/ReplayBufferSession.h"
#include "runtime/replay/ReplayTagFiles.h"
#include "runtime/session/ApplicationSessionReplayCatalog.h"
#include "runtime/session/ApplicationSessionReplaySettings.h"
#include "runtime/session/ReplayResultStatus.h"
#include "runtime/session/UiLocalization.h"

#include <mutex>

namespace Orvex::Native::Runtime
{

// The Runtime:: qualifier is needed: inside the class the plain name finds this method itself and
// hides the free function with the same name. No lock is taken here, so SetReplaySettings and
// SetReplayPanelPreferences can call it from within their own locked sections.
RuntimeResult ApplicationSession::CopyReplaySettings(ReplaySettingsState& out)
{
    return Runtime::CopyReplaySettings(CoreSession(), out);
}

// With keepCollectionAndPanelFields set, the incoming state is merged with the stored one: the
// switches, instant replay values and panel values listed below come from storage, the rest from
// the caller. Without it the state goes to the save as it was given, and no collection comparison
// is made here.
RuntimeResult ApplicationSession::SetReplaySettings(ReplaySettingsState state, bool keepCollectionAndPanelFields)
{
    // The lock spans the read, the comparison and the save, so another writer using this mutex
    // cannot change the settings between the copy and the store.
    std::lock_guard sessionLock(workspaceEditMutex);
    if (keepCollectionAndPanelFields)
    {
        ReplaySettingsState current;
        if (RuntimeResult copied = CopyReplaySettings(current); copied.code != RuntimeCode::Success)
        {
            return copied;
        }
        // Settings loaded from one collection must not be written over another after the active
        // collection has changed, so a differing id ends the call before anything is saved.
        if (current.collection_id != state.collection_id)
        {
            return MakeResult(RuntimeCode::InvalidArgument,
                              UiMessage(L"replay.inputs.collectionChanged.ApplicationSession.SetReplaySettings"));
        }
        // Stored values win from here on. If the caller sends quick_a_seconds as 10 while 15 is
        // stored, 15 is saved. A new field that this kind of caller does not own has to be added
        // to this list, or the caller's copy overwrites it.
        state.replay_suite_enabled = current.replay_suite_enabled;
        state.instant_replay_enabled = current.instant_replay_enabled;
        state.instant_replay_output_folder = current.instant_replay_output_folder;
        state.instant_replay_maximum_seconds = current.instant_replay_maximum_seconds;
        state.show_channel_cards = current.show_channel_cards;
        state.quick_a_seconds = current.quick_a_seconds;
        state.quick_b_seconds = current.quick_b_seconds;
        state.quick_c_seconds = current.quick_c_seconds;
    }
    return SetReplaySettingsLocked(std::move(state));
}

// The caller must already hold workspaceEditMutex. The push to the replay marks uses the state
// handed back by the save, because the argument has been moved away by then. A failed save skips
// the push; a failed push is returned even though the settings were already saved.
RuntimeResult ApplicationSession::SetReplaySettingsLocked(ReplaySettingsState state)
{
    ReplaySettingsState saved;
    if (RuntimeResult stored = SaveReplaySettings(CoreSession(), std::move(state), ReplayBufferRunningState(), &saved);
        stored.code != RuntimeCode::Success)
    {
        return stored;
    }
    return PushReplayMarkSettings(saved);
}

// Reads the full settings, replaces four panel fields and writes everything back, so the other
// fields keep their stored values. The seconds are not range-checked here.
RuntimeResult ApplicationSession::SetReplayPanelPreferences(bool showChannelCards, std::int64_t quickASeconds,
                                                            std::int64_t quickBSeconds, std::int64_t quickCSeconds)
{
    std::lock_guard sessionLock(workspaceEditMutex);
    ReplaySettingsState state;
    if (RuntimeResult copied = CopyReplaySettings(state); copied.code != RuntimeCode::Success)
    {
        return copied;
    }
    state.show_channel_cards = showChannelCards;
    state.quick_a_seconds = quickASeconds;
    state.quick_b_seconds = quickBSeconds;
    state.quick_c_seconds = quickCSeconds;
    return SetReplaySettingsLocked(std::move(state));
}

RuntimeResult ApplicationSession::ValidateReplayRecordingFolder(const std::wstring& folder)
{
    return Runtime::ValidateReplayRecordingFolder(CoreSession(), folder);
}

RuntimeResult ApplicationSession::DeleteAllReplayContent(std::wstring_view expectedCollectionId)
{
    // replayMutex comes before replayCatalogMutex; code that needs both must keep this order to
    // avoid a deadlock. StartReplayBuffer holds replayMutex for its whole run, so the running
    // state read below cannot be outdated by a start through that method.
    const std::lock_guard replayLock(replayMutex);
    const std::lock_guard catalogLock(replayCatalogMutex);
    return Runtime::DeleteAllReplayContent(CoreSession(), expectedCollectionId, ReplayBufferRunningState());
}

RuntimeResult ApplicationSession::ListReplaySessions(Replay::ReplaySessionListResult& result,
                                                     std::wstring_view expectedCollectionId)
{
    return Runtime::ListReplaySessions(CoreSession(), expectedCollectionId, result);
}

RuntimeResult ApplicationSession::SyncReplayTags(const std::filesystem::path& sessionFolder,
                                                 std::wstring_view eventTags, std::wstring_view playlistTags,
                                                 std::wstring_view collectionId, std::wstring_view savedSessionId)
{
    // Tag syncs, catalog mutations and the deletion of all content share this mutex, so they run
    // one at a time.
    const std::lock_guard catalogLock(replayCatalogMutex);
    return Runtime::SyncReplayTags(CoreSession(), sessionFolder, eventTags, playlistTags, collectionId, savedSessionId);
}

RuntimeResult ApplicationSession::MutateReplayCatalog(Replay::ReplayCatalogMutationRequest request,
                                                      std::wstring_view collectionId, std::wstring_view savedSessionId,
                                                      Replay::ReplayCatalogMutationResult& result)
{
    const std::lock_guard catalogLock(replayCatalogMutex);
    // An event boundary change also gets a snapshot of the ordinary recorder, held in a local that
    // outlives the call receiving its address. Without a recorder the same operation falls through
    // to the plain call below.
    if (request.operation == Replay::ReplayCatalogMutationOperation::SetEventBoundary && replayBuffer)
    {
        const Replay::ReplayBufferSnapshot recording = replayBuffer->Snapshot();
        return Runtime::MutateReplayCatalog(CoreSession(), std::move(request), collectionId, savedSessionId, result,
                                            &recording);
    }
    return Runtime::MutateReplayCatalog(CoreSession(), std::move(request), collectionId, savedSessionId, result);
}

void ApplicationSession::CopyDefaultReplayCatalog(std::wstring sessionName,
                                                  Replay::ReplayCatalogSnapshot& catalog) const
{
    catalog = Replay::CreateDefaultReplayCatalog({}, std::move(sessionName));
}

RuntimeResult ApplicationSession::CopyReplayCatalog(const std::filesystem::path& sessionFolder,
                                                    bool requireActiveCollection, std::wstring_view collectionId,
                                                    std::wstring_view savedSessionId,
                                                    Replay::ReplayCatalogSnapshot& catalog)
{
    return Runtime::CopyReplayCatalog(CoreSession(), sessionFolder, requireActiveCollection, collectionId,
                                      savedSessionId, catalog);
}

RuntimeResult ApplicationSession::FilterReplayCatalog(Replay::ReplayCatalogFilterRequest request,
                                                      Replay::ReplayCatalogFilterResult& result)
{
    return Runtime::FilterReplayCatalog(CoreSession(), std::move(request), result);
}

RuntimeResult ApplicationSession::ImportReplayTagFile(const std::filesystem::path& path, std::wstring& eventTags,
                                                      std::wstring& playlistTags)
{
    // Both outputs are emptied before the first check, so a failed import leaves no tags from an
    // earlier call in them.
    eventTags.clear();
    playlistTags.clear();
    if (!ReplayRecordersAvailable())
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.ApplicationSession.04b4f8db251c"));
    }
    Replay::ReplayTagFileReadResult read = Replay::ReadReplayTagFile(path);
    if (read.result.Failed())
    {
        return ReplayResultToRuntimeStatus(read.result);
    }
    // The tags read from the file are turned back into text, the same form that
    // ExportReplayTagFile accepts.
    eventTags = Replay::FormatReplayTags(read.event_tags);
    playlistTags = Replay::FormatReplayTags(read.playlist_tags);
    return RuntimeOk();
}

RuntimeResult ApplicationSession::ExportReplayTagFile(const std::filesystem::path& path, const std::wstring& eventTags,
                                                      const std::wstring& playlistTags)
{
    if (!ReplayRecordersAvailable())
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.ApplicationSession.84f8b40aa046"));
    }
    const Replay::ReplayResult written = Replay::WriteReplayTagFile(path, eventTags, playlistTags);
    return written.Failed() ? ReplayResultToRuntimeStatus(written) : RuntimeOk();
}

} // namespace Orvex::Native::Runtime
