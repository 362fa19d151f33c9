// The active collection's recorded replay sessions and the tag lists of a session's
// catalog.

#include "runtime/session/ApplicationSessionReplayCatalog.h"

#include "foundation/text/WideClasses.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/replay/ReplayTagSync.h"
#include "runtime/session/ApplicationSessionReplayStoredSettings.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/ReplayResultStatus.h"
#include "runtime/session/UiLocalization.h"

namespace Orvex::Native::Runtime
{

// The collection's replay settings supply the recording folder and the core supplies the stored
// session rows; the entries are built from both. An empty expected id accepts whichever collection
// is active.
RuntimeResult ListReplaySessions(Core::CoreSession* core, std::wstring_view expectedCollectionId,
                                 Replay::ReplaySessionListResult& result)
{
    // Cleared first, so a failed call does not leave the caller with entries from an earlier list.
    result = {};
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    const std::shared_ptr<const Core::DomainSnapshot> workspace = core->AcquireDomainState();
    const Core::CollectionRecord* collection = workspace ? Core::FindActiveCollection(*workspace) : nullptr;
    if (collection == nullptr)
    {
        return MakeResult(RuntimeCode::NotFound, UiMessage(L"native.ApplicationSession.dcd7e63a01a2"));
    }
    if (!expectedCollectionId.empty() && expectedCollectionId != collection->id)
    {
        // Status 6: the host's list belongs to a collection that is no longer open.
        return MakeResult(RuntimeCode::TimedOut,
                          UiMessage(L"automation.replay.catalogChanged.ApplicationSession.ListReplaySessions"));
    }
    ReplaySettingsState settings;
    if (RuntimeResult read = ReadCheckedReplaySettings(*core, collection->id, settings); read.Failed())
    {
        return read;
    }
    std::vector<Core::PersistedReplayCatalogSessionRow> sessions;
    if (const Core::CoreResult listed = core->ListReplayCatalogSessions(collection->id, sessions); listed.Failed())
    {
        return CoreResultToRuntimeStatus(listed);
    }
    // Outer spaces are trimmed so that they do not become part of the path.
    const std::filesystem::path recordingFolder(std::wstring(Core::Text::TrimWideSpace(settings.recording_folder)));
    // The last argument is true only when the caller named the collection it expects.
    result.entries =
        Replay::ListReplaySessionEntries(sessions, recordingFolder, collection->id, !expectedCollectionId.empty());
    result.result = Replay::OkReplayResult();
    return RuntimeOk();
}

// Both tag lists are applied to a catalog in memory, which is saved once at the end. If either
// list is refused, the call returns before the save, so event tags are not stored without the
// playlist tags.
RuntimeResult SyncReplayTags(Core::CoreSession* core, const std::filesystem::path& sessionFolder,
                             std::wstring_view eventTags, std::wstring_view playlistTags,
                             std::wstring_view collectionId, std::wstring_view savedSessionId)
{
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    // Either a session folder or a collection id is needed to say which catalog is meant; one of
    // the two is enough.
    if (sessionFolder.empty() && collectionId.empty())
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.46b2adf8ea7a4f33"));
    }
    // Filled in by the load and used again for the save, so the catalog goes back to the
    // collection it was loaded from.
    std::wstring collection;
    Replay::ReplayCatalogSnapshot catalog;
    if (RuntimeResult loaded =
            LoadActiveReplayCatalog(core, sessionFolder, collection, catalog, collectionId, savedSessionId, true);
        loaded.code != RuntimeCode::Success)
    {
        return loaded;
    }
    if (const Replay::ReplayResult events =
            Replay::SyncReplayCatalogTags(catalog, Replay::ReplayTagScope::Event, eventTags);
        events.Failed())
    {
        return ReplayResultToRuntimeStatus(events);
    }
    if (const Replay::ReplayResult playlists =
            Replay::SyncReplayCatalogTags(catalog, Replay::ReplayTagScope::Playlist, playlistTags);
        playlists.Failed())
    {
        return ReplayResultToRuntimeStatus(playlists);
    }
    return SaveReplayCatalogSnapshot(*core, collection, catalog);
}

} // namespace Orvex::Native::Runtime
