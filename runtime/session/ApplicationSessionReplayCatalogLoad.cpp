// Loading a replay catalog from the workspace database for a session folder and
// storing it back: the rows become a catalog whose segments are files of that folder.

#include "runtime/session/ApplicationSessionReplayCatalog.h"

#include "foundation/text/WideClasses.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/replay/ReplayBufferManifest.h"
#include "runtime/replay/ReplayFolders.h"
#include "runtime/session/ApplicationSessionReplayStoredSettings.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/ReplayResultStatus.h"
#include "runtime/session/UiLocalization.h"

namespace Orvex::Native::Runtime
{
namespace
{

// Moves replay catalogs between the database rows and the snapshot used in memory. A row is found
// by its collection id and a key made from the session folder, so two spellings that normalize
// alike reach the same row. LoadActiveReplayCatalog settles the collection and the folder, and
// LoadReplayCatalogSnapshotForCollection then decides whether that folder is the recording one,
// where a catalog may be created, or a finished session, which needs its manifest. Both ways end
// in ToReplayCatalogSnapshot, which turns stored file names back into paths.
std::wstring SessionKeyOf(const std::filesystem::path& folder)
{
    return Replay::NormalizeComparableReplaySessionPath(folder).generic_wstring();
}

// Gives every missing collection, catalog or manifest the same NotFound code, so a caller can tell
// them from a failed database read whatever the text of `key` says.
RuntimeResult Unavailable(std::wstring_view key)
{
    return MakeResult(RuntimeCode::NotFound, UiMessage(key));
}

} // namespace

Replay::ReplayResult ToReplayCatalogSnapshot(const Core::PersistedReplayCatalogRow& row,
                                             const std::filesystem::path& sessionFolder,
                                             Replay::ReplayCatalogSnapshot& catalog)
{
    // Built apart from `catalog`, which is assigned only at the end: rows that turn out invalid
    // halfway leave the caller's catalog as it was.
    Replay::ReplayCatalogSnapshot built;
    built.session_directory = sessionFolder;
    built.buffer_id = row.bufferId;
    built.mark_in_timestamp_ns = row.markInTimestampNs;
    for (const Core::PersistedReplayCatalogTagRow& tag : row.tags)
    {
        // Scope 2 is the playlist scope; every other stored number is read as an event tag.
        built.tags.push_back(
            {tag.tagId, tag.name, tag.scope == 2 ? Replay::ReplayTagScope::Playlist : Replay::ReplayTagScope::Event});
    }
    for (const Core::PersistedReplayCatalogEventListRow& list : row.eventLists)
    {
        built.event_lists.push_back({list.eventListId, list.number, list.name, list.tabName, list.enabled});
    }
    for (const Core::PersistedReplayCatalogEventRow& stored : row.events)
    {
        Replay::ReplayEventSnapshot event{stored.eventId,
                                          stored.eventListId,
                                          stored.number,
                                          stored.sortOrder,
                                          stored.name,
                                          stored.enabled,
                                          stored.createdTimestampNs,
                                          stored.inTimestampNs,
                                          stored.outTimestampNs,
                                          stored.tags,
                                          stored.selectedInputSlots,
                                          {}};
        for (const Core::PersistedReplayCatalogClipRow& clipRow : stored.clips)
        {
            // The clip's folder comes from the argument and not from its row, so all clips of one
            // load name the same session folder.
            Replay::ReplayClipSnapshot clip{
                clipRow.clipId,         clipRow.eventId,      sessionFolder,   clipRow.inputSlot, clipRow.inTimestampNs,
                clipRow.outTimestampNs, clipRow.speedPercent, clipRow.comment, clipRow.tags,      {}};
            for (const Core::PersistedReplayCatalogSegmentRow& segmentRow : clipRow.segments)
            {
                const std::filesystem::path name(segmentRow.fileName);
                // The path is normalized as text, so the file need not exist. In the folder
                // /replay/s1 the name cam1/0001.mkv becomes /replay/s1/cam1/0001.mkv, while
                // ../s2/0001.mkv becomes /replay/s2/0001.mkv and fails the check below. A name
                // with a drive but no root directory counts as relative and has to pass that check
                // too.
                std::filesystem::path path =
                    name.has_root_directory() ? name.lexically_normal() : (sessionFolder / name).lexically_normal();
                // An empty name is tested by itself because joining it would give the session
                // folder, not a file. The check works on the normalized path, since the dots of
                // the raw name could hide where it leads. One bad segment rejects the whole
                // catalog instead of being skipped.
                if (name.empty() || (!name.has_root_directory() && !Replay::IsReplayPathWithin(path, sessionFolder)))
                {
                    return Replay::MakeLocalizedReplayResult(Replay::ReplayErrorCode::InvalidState,
                                                             L"native.46a39aeaf9577a7e");
                }
                clip.segments.push_back(
                    {std::move(path), static_cast<std::uint64_t>(segmentRow.bytes), segmentRow.startTimestampNs,
                     segmentRow.endTimestampNs, static_cast<std::uint64_t>(segmentRow.videoFrameCount),
                     static_cast<std::uint64_t>(segmentRow.audioBlockCount), segmentRow.inputSlots});
            }
            event.clips.push_back(std::move(clip));
        }
        built.events.push_back(std::move(event));
    }
    for (const Core::PersistedReplayCatalogPlaylistRow& stored : row.playlists)
    {
        Replay::ReplayPlaylistSnapshot playlist{stored.playlistId, stored.number,  stored.name,
                                                stored.tabName,    stored.enabled, {}};
        for (const Core::PersistedReplayCatalogPlaylistItemRow& item : stored.items)
        {
            // The ids that tie rows together, such as an item's source clip or an event's list,
            // are copied as stored and not checked against each other here.
            playlist.items.push_back({item.itemId, item.playlistId, item.sourceClipId, item.sortOrder, item.enabled,
                                      item.displayName, item.inTimestampNs, item.outTimestampNs, item.speedPercent,
                                      item.tags, item.primaryAngleSlot, item.transitionName, item.audioLevelPercent,
                                      item.memo});
        }
        built.playlists.push_back(std::move(playlist));
    }
    catalog = std::move(built);
    return Replay::OkReplayResult();
}

RuntimeResult SaveReplayCatalogSnapshot(Core::CoreSession& core, const std::wstring& collectionId,
                                        const Replay::ReplayCatalogSnapshot& catalog)
{
    // The folder is not passed separately: the row is built from the snapshot's own session
    // folder, so that must be the folder a later load will ask for.
    if (const Core::CoreResult saved = core.SaveReplayCatalog(ToPersistedReplayCatalog(collectionId, catalog));
        saved.Failed())
    {
        return CoreResultToRuntimeStatus(saved);
    }
    return RuntimeOk();
}

RuntimeResult LoadReplayCatalogSnapshot(Core::CoreSession& core, const std::wstring& collectionId,
                                        const std::filesystem::path& folder, Replay::ReplayCatalogSnapshot& catalog,
                                        bool createWhenMissing)
{
    Core::PersistedReplayCatalogRow row;
    bool found = false;
    // `found` keeps a missing row apart from a failed read. Only a missing row may lead to a new
    // catalog; creating one after a failed read could replace a catalog that is still there.
    if (const Core::CoreResult read = core.GetReplayCatalog(collectionId, SessionKeyOf(folder), row, found);
        read.Failed())
    {
        return CoreResultToRuntimeStatus(read);
    }
    if (found)
    {
        // Relative segment names are joined to `folder` as the caller gave it, while the lookup
        // used its normalized form.
        const Replay::ReplayResult built = ToReplayCatalogSnapshot(row, folder, catalog);
        return built.Failed() ? ReplayResultToRuntimeStatus(built) : RuntimeOk();
    }
    if (!createWhenMissing)
    {
        return Unavailable(L"native.946a46758c907e36");
    }
    // The running session records under the collection's id, which its manifest keeps
    // as the session's name: the catalog carries the same id so that it still belongs to
    // the session once the recording has finished.
    Replay::ReplayCatalogSnapshot created = Replay::CreateDefaultReplayCatalog(folder, collectionId);
    // The new catalog is stored before it is handed out, so a failed save gives the caller an
    // error and an unchanged `catalog`, never one the database does not know.
    if (RuntimeResult saved = SaveReplayCatalogSnapshot(core, collectionId, created);
        saved.code != RuntimeCode::Success)
    {
        return saved;
    }
    catalog = std::move(created);
    return RuntimeOk();
}

RuntimeResult LoadReplayCatalogSnapshotForCollection(Core::CoreSession& core, const Core::CollectionRecord& collection,
                                                     const std::filesystem::path& activeFolder,
                                                     const std::filesystem::path& requestedFolder,
                                                     Replay::ReplayCatalogSnapshot& catalog, bool createWhenMissing)
{
    const std::filesystem::path active = Replay::NormalizeComparableReplaySessionPath(activeFolder);
    const std::filesystem::path requested = Replay::NormalizeComparableReplaySessionPath(requestedFolder);
    // Reached with an empty path when the request names no folder and the collection has no
    // recording folder set.
    if (requested.empty())
    {
        return Unavailable(L"native.946a46758c907e36");
    }
    // An empty recording folder matches no session, so without one every request takes the
    // finished session's way below. A match needs no manifest.
    if (!active.empty() && Replay::ReplaySessionPathsReferToSameLocation(active, requested))
    {
        return LoadReplayCatalogSnapshot(core, collection.id, active, catalog, createWhenMissing);
    }
    // From here on `createWhenMissing` has no effect: a finished session without a stored catalog
    // is reported as missing. The manifest is read first, and whatever made it unreadable, the
    // caller gets NotFound.
    const Replay::ReplayManifestReadResult manifest =
        Replay::ReadReplayBufferManifest(requested / "session.oxrbmanifest");
    if (manifest.result.Failed())
    {
        return Unavailable(L"native.0a79b0d34c22d3af");
    }
    Core::PersistedReplayCatalogRow row;
    bool found = false;
    if (const Core::CoreResult read = core.GetReplayCatalog(collection.id, SessionKeyOf(requested), row, found);
        read.Failed())
    {
        return CoreResultToRuntimeStatus(read);
    }
    // The manifest keeps the session's name where the catalog keeps its buffer id.
    if (!found || (!row.bufferId.empty() && row.bufferId != manifest.manifest.sessionName))
    {
        return Unavailable(L"native.ApplicationSession.32186ce09b91");
    }
    // The paths are built on the folder as requested, though the manifest and the key used the
    // normalized one.
    const Replay::ReplayResult built = ToReplayCatalogSnapshot(row, requestedFolder, catalog);
    return built.Failed() ? ReplayResultToRuntimeStatus(built) : RuntimeOk();
}

RuntimeResult LoadActiveReplayCatalog(Core::CoreSession* core, const std::filesystem::path& folder,
                                      std::wstring& collectionId, Replay::ReplayCatalogSnapshot& catalog,
                                      std::wstring_view expectedCollectionId, std::wstring_view savedSession,
                                      bool createWhenMissing)
{
    // Both outputs are emptied first and set only after the last step, so after any failure the
    // caller holds no id and no catalog of an earlier call.
    collectionId.clear();
    catalog = {};
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    // `collection` points into this snapshot, so the shared pointer has to live until the id has
    // been copied at the end.
    const std::shared_ptr<const Core::DomainSnapshot> workspace = core->AcquireDomainState();
    const Core::CollectionRecord* collection = workspace ? Core::FindActiveCollection(*workspace) : nullptr;
    if (collection == nullptr)
    {
        return Unavailable(L"native.ApplicationSession.3f0c40ce5ece");
    }
    if (!expectedCollectionId.empty() && expectedCollectionId != collection->id)
    {
        // Status 6: the host's selection belongs to a collection that is no longer open.
        return MakeResult(RuntimeCode::TimedOut,
                          UiMessage(L"automation.replay.catalogChanged.ApplicationSession.LoadActiveReplayCatalog"));
    }
    ReplaySettingsState settings;
    if (RuntimeResult read = ReadCheckedReplaySettings(*core, collection->id, settings); read.Failed())
    {
        return read;
    }
    // A setting made only of spaces becomes an empty path here and so counts as no recording
    // folder.
    const std::filesystem::path configured(std::wstring(Core::Text::TrimWideSpace(settings.recording_folder)));
    std::filesystem::path effective = folder.empty() ? configured : folder;
    // A saved session id replaces the folder chosen above, so the order is saved session, then
    // given folder, then recording folder.
    if (!savedSession.empty())
    {
        if (RuntimeResult resolved = ResolveReplaySavedSession(*core, collection->id, savedSession, effective);
            resolved.code != RuntimeCode::Success)
        {
            return resolved;
        }
    }
    Replay::ReplayCatalogSnapshot loaded;
    // `configured` is passed along even when another folder was chosen, because the callee
    // compares the two to tell the recording session from a finished one. A caller that asks for
    // creation but also names an expected collection gets none: true and a non-empty id give
    // false.
    if (RuntimeResult result = LoadReplayCatalogSnapshotForCollection(
            *core, *collection, configured, effective, loaded, createWhenMissing && expectedCollectionId.empty());
        result.code != RuntimeCode::Success)
    {
        return result;
    }
    catalog = std::move(loaded);
    collectionId = collection->id;
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime
