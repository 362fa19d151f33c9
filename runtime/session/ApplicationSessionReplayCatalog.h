#pragma once

// The application session's side of the stored replay catalogs: a catalog snapshot as
// the rows the workspace database keeps, and the seeding of a new catalog's numbered
// event lists and playlists from the replay settings.

#include "runtime/core/domain/CollectionRecords.h"
#include "runtime/core/persistence/ReplayCatalog.h"
#include "runtime/replay/ReplayBufferMarks.h"
#include "runtime/replay/ReplayCatalog.h"
#include "runtime/replay/ReplayCatalogFilter.h"
#include "runtime/replay/ReplayCatalogMutation.h"
#include "runtime/replay/ReplaySessionList.h"
#include "runtime/session/ApplicationSessionReplaySettings.h"
#include "runtime/session/RuntimeResult.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{
class CoreSession;
} // namespace Orvex::Native::Core

namespace Orvex::Native::Runtime
{

// Every list in the snapshot's order. The session key is the comparable form of the
// session folder with forward slashes. A segment file inside the folder is stored
// relative to it, one outside with its absolute normal path; a segment that can be
// named neither way is left out but still counts in the positions of the others.
Core::PersistedReplayCatalogRow ToPersistedReplayCatalog(const std::wstring& collectionId,
                                                         const Replay::ReplayCatalogSnapshot& catalog);

// Renames and switches the fixed event lists (or playlists) by number: the rows must
// name every entry exactly once. Rows applied before a failing one stay applied.
RuntimeResult ApplyReplayInitialCatalogRows(Replay::ReplayCatalogSnapshot& catalog,
                                            const std::vector<ReplayInitialCatalogRowState>& rows, bool playlists);

// The folder of the collection's session whose saved session id is `savedSessionId`
// (64 lower-case hexadecimal characters): code 1 for a malformed id, 4 when no session
// of the collection has it.
RuntimeResult ResolveReplaySavedSession(Core::CoreSession& core, const std::wstring& collectionId,
                                        std::wstring_view savedSessionId, std::filesystem::path& sessionFolder);

// The catalog the rows describe for the session in `sessionFolder`: a segment stored
// by a relative name lies below that folder, one stored absolute keeps its path. A
// relative name that leaves the folder makes the rows invalid.
Replay::ReplayResult ToReplayCatalogSnapshot(const Core::PersistedReplayCatalogRow& row,
                                             const std::filesystem::path& sessionFolder,
                                             Replay::ReplayCatalogSnapshot& catalog);

// Stores the whole catalog under its collection and session folder.
RuntimeResult SaveReplayCatalogSnapshot(Core::CoreSession& core, const std::wstring& collectionId,
                                        const Replay::ReplayCatalogSnapshot& catalog);

// The catalog of the session recording into `folder`. Without a stored one, a new
// default catalog with the collection's id as its buffer id is stored and given when
// `createWhenMissing` is set; otherwise code 4.
RuntimeResult LoadReplayCatalogSnapshot(Core::CoreSession& core, const std::wstring& collectionId,
                                        const std::filesystem::path& folder, Replay::ReplayCatalogSnapshot& catalog,
                                        bool createWhenMissing);

// The catalog of `requestedFolder` for the collection: that of the running session
// when it is the collection's recording folder `activeFolder`, else that of the
// finished session there, whose manifest must be readable and whose stored catalog
// must belong to the same session.
RuntimeResult LoadReplayCatalogSnapshotForCollection(Core::CoreSession& core, const Core::CollectionRecord& collection,
                                                     const std::filesystem::path& activeFolder,
                                                     const std::filesystem::path& requestedFolder,
                                                     Replay::ReplayCatalogSnapshot& catalog, bool createWhenMissing);

// The active collection's catalog of `folder` (its recording folder when empty, or the
// folder of `savedSession`). A non-empty `expectedCollectionId` must still be the
// active collection (code 6 otherwise), and no catalog is then created.
RuntimeResult LoadActiveReplayCatalog(Core::CoreSession* core, const std::filesystem::path& folder,
                                      std::wstring& collectionId, Replay::ReplayCatalogSnapshot& catalog,
                                      std::wstring_view expectedCollectionId, std::wstring_view savedSession,
                                      bool createWhenMissing);

// Whether the host may record into `folder`: an empty folder, or the collection's
// current recording folder when the session it holds is this collection's.
RuntimeResult ValidateReplayRecordingFolder(Core::CoreSession* core, const std::wstring& folder);

// Deletes every recorded file and event of the active collection's session while its
// event lists, playlists and tags stay. Every file is first moved aside (into a
// staging folder beside the session folder, or beside each input's own folder) so
// that any failure before the cleared catalog is stored puts everything back.
RuntimeResult DeleteAllReplayContent(Core::CoreSession* core, std::wstring_view expectedCollectionId,
                                     const ReplayRunningBufferState& buffer);

// The active collection's recorded sessions, each with what its manifest says and
// whether its media is still there; a non-empty `expectedCollectionId` must be the
// active collection and gives every available entry its saved session id.
RuntimeResult ListReplaySessions(Core::CoreSession* core, std::wstring_view expectedCollectionId,
                                 Replay::ReplaySessionListResult& result);

// Makes the event tags and the playlist tags of the chosen catalog the names of the
// two texts and stores the catalog; nothing is stored when either scope fails.
RuntimeResult SyncReplayTags(Core::CoreSession* core, const std::filesystem::path& sessionFolder,
                             std::wstring_view eventTags, std::wstring_view playlistTags,
                             std::wstring_view collectionId, std::wstring_view savedSessionId);

// One edit of the chosen catalog, stored when it succeeds. An empty folder in the
// request is the loaded catalog's. Moving an event's boundary rebuilds its clips from
// the session's recorded segments, each clip from the segments of its own input: those
// of `recording` when it records into the catalog's folder and has any, else those of
// the folder's manifest.
RuntimeResult MutateReplayCatalog(Core::CoreSession* core, Replay::ReplayCatalogMutationRequest request,
                                  std::wstring_view collectionId, std::wstring_view savedSessionId,
                                  Replay::ReplayCatalogMutationResult& result,
                                  const Replay::ReplayBufferSnapshot* recording = nullptr);

// The stored catalog of a collection's session: of `collectionId` (the active
// collection when empty), in `sessionFolder`, the saved session's folder or the
// collection's recording folder, in that order of precedence. With a saved session or
// `requireActiveCollection`, `collectionId` must name the active collection (code 6).
// No catalog is created.
RuntimeResult CopyReplayCatalog(Core::CoreSession* core, const std::filesystem::path& sessionFolder,
                                bool requireActiveCollection, std::wstring_view collectionId,
                                std::wstring_view savedSessionId, Replay::ReplayCatalogSnapshot& catalog);

// The active collection's catalog of the request's folder (created when the folder is
// the recording folder and has none yet), reduced by the request's tags, search text
// and enabled state.
RuntimeResult FilterReplayCatalog(Core::CoreSession* core, Replay::ReplayCatalogFilterRequest request,
                                  Replay::ReplayCatalogFilterResult& result);

} // namespace Orvex::Native::Runtime
