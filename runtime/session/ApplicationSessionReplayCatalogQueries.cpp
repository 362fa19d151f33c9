// Reading replay catalogs for the host: a fresh default catalog, the stored catalog of
// a collection's session folder or saved session, and a filtered copy.

#include "runtime/session/ApplicationSessionReplayCatalog.h"

#include "foundation/text/WideClasses.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/session/ApplicationSessionReplayStoredSettings.h"
#include "runtime/session/ReplayResultStatus.h"
#include "runtime/session/UiLocalization.h"

namespace Orvex::Native::Runtime
{

// Gives the host catalogs to read and stores no change to an existing one. CopyReplayCatalog works
// out the collection and the folder itself, because it can also serve a collection that is not
// active, and it never creates a catalog. FilterReplayCatalog goes through
// LoadActiveReplayCatalog, so it serves the active collection alone and may store a new default
// catalog on the way. Both empty their output before the first check.
RuntimeResult CopyReplayCatalog(Core::CoreSession* core, const std::filesystem::path& sessionFolder,
                                bool requireActiveCollection, std::wstring_view collectionId,
                                std::wstring_view savedSessionId, Replay::ReplayCatalogSnapshot& catalog)
{
    catalog = {};
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    const std::shared_ptr<const Core::DomainSnapshot> workspace = core->AcquireDomainState();
    const Core::CollectionRecord* active = workspace ? Core::FindActiveCollection(*workspace) : nullptr;
    // A saved session is named for the collection the host showed it in; that collection
    // must still be the open one, or the host would edit another collection's session.
    if ((!savedSessionId.empty() || requireActiveCollection) &&
        (active == nullptr || collectionId.empty() || active->id != collectionId))
    {
        return MakeResult(RuntimeCode::TimedOut,
                          UiMessage(L"automation.replay.catalogChanged.ApplicationSession.CopyReplayCatalog"));
    }
    const Core::CollectionRecord* target = active;
    if (!collectionId.empty())
    {
        // An id that is not in the workspace gives null and ends in NotFound, not in the active
        // collection's catalog.
        target = workspace ? Core::FindCollectionById(*workspace, collectionId) : nullptr;
    }
    if (target == nullptr)
    {
        return MakeResult(RuntimeCode::NotFound, UiMessage(L"native.3e16209068e19a6d"));
    }
    ReplaySettingsState settings;
    // The settings are those of the target, which may not be the active collection, so the
    // recording folder below belongs to the same collection as the catalog.
    if (RuntimeResult read = ReadCheckedReplaySettings(*core, target->id, settings); read.Failed())
    {
        return read;
    }
    const std::filesystem::path recordingFolder(std::wstring(Core::Text::TrimWideSpace(settings.recording_folder)));
    std::filesystem::path folder = sessionFolder;
    if (!savedSessionId.empty())
    {
        if (RuntimeResult resolved = ResolveReplaySavedSession(*core, target->id, savedSessionId, folder);
            resolved.code != RuntimeCode::Success)
        {
            return resolved;
        }
    }
    if (folder.empty())
    {
        folder = recordingFolder;
    }
    // The recording folder goes along with the chosen one so that a session still being recorded
    // is recognized and read without its manifest.
    return LoadReplayCatalogSnapshotForCollection(*core, *target, recordingFolder, folder, catalog, false);
}

RuntimeResult FilterReplayCatalog(Core::CoreSession* core, Replay::ReplayCatalogFilterRequest request,
                                  Replay::ReplayCatalogFilterResult& result)
{
    result = {};
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    // The loader would take an empty folder as the recording folder; a filter request has to name
    // its folder, and is refused before anything is loaded or created.
    if (request.session_directory.empty())
    {
        return MakeResult(RuntimeCode::InvalidArgument, L"Replay catalog filter arguments are not valid.");
    }
    std::wstring collection;
    Replay::ReplayCatalogSnapshot catalog;
    if (RuntimeResult loaded =
            LoadActiveReplayCatalog(core, request.session_directory, collection, catalog, {}, {}, true);
        loaded.code != RuntimeCode::Success)
    {
        return loaded;
    }
    // The filter works on the loaded copy, which is moved in and not saved, so the stored catalog
    // keeps its full content.
    result = Replay::FilterReplayCatalog(std::move(catalog), std::move(request));
    return result.result.Failed() ? ReplayResultToRuntimeStatus(result.result) : RuntimeOk();
}

} // namespace Orvex::Native::Runtime
