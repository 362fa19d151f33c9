#pragma once

// The application session's side of the stored replay catalogs: a catalog snapshot as
// the rows the workspace database keeps, and the seeding of a new catalog's numbered
// event lists and playlists from the replay settings.

#include "runtime/core/persistence/ReplayCatalog.h"
#include "runtime/replay/ReplayCatalog.h"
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

} // namespace Orvex::Native::Runtime
