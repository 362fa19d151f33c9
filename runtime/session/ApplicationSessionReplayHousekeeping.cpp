// Looking after a collection's replay files outside recording: checking a folder the
// host picked, and deleting all recorded content in a way that can be undone until
// the cleared catalog is stored.

#include "runtime/session/ApplicationSessionReplayCatalog.h"

#include "foundation/text/WideClasses.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/replay/ReplayBufferManifest.h"
#include "runtime/replay/ReplayFolders.h"
#include "runtime/session/ReplayResultStatus.h"
#include "runtime/session/UiLocalization.h"

#include <chrono>
#include <optional>
#include <string>
#include <system_error>

namespace Orvex::Native::Runtime
{
namespace
{

// Checks a candidate recording folder against the active collection, and empties a collection's
// replay storage in stages. The delete clears the catalog in memory, renames the content to
// staging names, stores the cleared catalog and only then removes the renamed content.
// StagedDelete records the renames so that a failure before the catalog is stored can put them
// back; after that point there is only Commit. Both entry points read the collection's settings
// first and turn replay results into runtime results for the host.
RuntimeResult Refused(RuntimeCode code, std::wstring_view key)
{
    return MakeResult(code, UiMessage(key));
}

struct MovedItem
{
    std::filesystem::path from;
    std::filesystem::path to;
};

// What the delete moved so far, undone newest first.
struct StagedDelete
{
    // Kept in the order of the renames, because one item can be moved twice: an input folder lying
    // directly in the recording folder is first renamed in place and then carried into staging
    // under its new name.
    std::vector<MovedItem> moved;
    std::vector<std::filesystem::path> stagingFolders;

    // Undoing newest first reverses such a double move: the renamed input folder returns from
    // staging to the recording folder, then gets its old name back. The staging folders go last,
    // since they hold the moved entries until then.
    void RollBack() noexcept
    {
        for (auto item = moved.rbegin(); item != moved.rend(); ++item)
        {
            std::error_code ignored;
            std::filesystem::rename(item->to, item->from, ignored);
        }
        for (const std::filesystem::path& folder : stagingFolders)
        {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
        moved.clear();
        stagingFolders.clear();
    }

    // Goes on after an error so that as much as possible is removed, and returns false if any
    // removal failed. An item later carried into staging no longer exists at its first target;
    // remove_all does not count a missing path as an error.
    bool Commit() noexcept
    {
        bool complete = true;
        for (const MovedItem& item : moved)
        {
            std::error_code error;
            std::filesystem::remove_all(item.to, error);
            complete = complete && !error;
        }
        for (const std::filesystem::path& folder : stagingFolders)
        {
            std::error_code error;
            std::filesystem::remove_all(folder, error);
            complete = complete && !error;
        }
        return complete;
    }
};

// The first of 32 numbered names at which nothing exists; a name whose status cannot
// be read counts as taken.
std::optional<std::filesystem::path> FreeStagingName(const std::filesystem::path& parent, const std::wstring& stem,
                                                     const std::wstring& ticks)
{
    // With ticks 123 and the stem `.orvex-replay-delete-`, the names tried run from
    // `.orvex-replay-delete-123-0` to `.orvex-replay-delete-123-31`.
    for (int k = 0; k < 32; ++k)
    {
        const std::filesystem::path candidate = parent / (stem + ticks + L"-" + std::to_wstring(k));
        std::error_code error;
        // symlink_status does not follow links, so a link whose target is gone still counts as
        // something at that name.
        const std::filesystem::file_status status = std::filesystem::symlink_status(candidate, error);
        // A missing name reports "not found" (with that as the error); any other error
        // leaves the name taken.
        if (status.type() == std::filesystem::file_type::not_found &&
            (!error || error == std::errc::no_such_file_or_directory))
        {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace

// The collection's current folder passes on its manifest alone when it has one. Another folder, or
// the current one without a manifest, is judged by PrepareReplayRecordingFolder.
RuntimeResult ValidateReplayRecordingFolder(Core::CoreSession* core, const std::wstring& folder)
{
    const std::wstring trimmed(Core::Text::TrimWideSpace(folder));
    if (trimmed.empty())
    {
        return Refused(RuntimeCode::InvalidArgument, L"native.ApplicationSession.e373be53fa62");
    }
    std::error_code error;
    // A relative path is resolved against the process's current directory, so the comparison and
    // the checks below work on a full path.
    const std::filesystem::path candidate = std::filesystem::absolute(std::filesystem::path(trimmed), error);
    if (error || candidate.empty())
    {
        return Refused(RuntimeCode::InvalidArgument, L"native.ApplicationSession.5663c555d9cf");
    }
    ReplaySettingsState settings;
    if (RuntimeResult copied = CopyReplaySettings(core, settings); copied.code != RuntimeCode::Success)
    {
        return copied;
    }
    if (!settings.recording_folder.empty() &&
        Replay::ReplaySessionPathsReferToSameLocation(std::filesystem::path(settings.recording_folder), candidate))
    {
        const std::filesystem::path manifestPath = candidate / Replay::kReplayManifestFileName;
        // Recovery comes before the presence query, so that the query and the read below see the
        // manifest as it stands after an interrupted write was dealt with.
        if (const Replay::ReplayResult recovered = Replay::RecoverInterruptedReplayBufferManifestWrite(manifestPath);
            recovered.Failed())
        {
            return ReplayResultToRuntimeStatus(recovered);
        }
        bool present = false;
        if (const Replay::ReplayResult queried = Replay::QueryReplayBufferManifestPresence(manifestPath, present);
            queried.Failed())
        {
            return ReplayResultToRuntimeStatus(queried);
        }
        if (present)
        {
            const Replay::ReplayManifestReadResult read = Replay::ReadReplayBufferManifest(manifestPath);
            if (read.result.Failed())
            {
                return ReplayResultToRuntimeStatus(read.result);
            }
            // A recording names its session after the collection's id.
            return read.manifest.sessionName == settings.collection_id
                       ? RuntimeOk()
                       : Refused(RuntimeCode::InvalidArgument, L"native.73136aab4d3373db");
        }
    }
    // Reached only when no manifest has settled the answer above.
    const Replay::ReplayResult prepared = Replay::PrepareReplayRecordingFolder(candidate, false, true);
    return prepared.Failed() ? ReplayResultToRuntimeStatus(prepared) : RuntimeOk();
}

// The order of steps is what makes the delete reversible: refusals first, then renames, then the
// stored catalog, then the removal. Any return between the first rename and the stored catalog
// must roll back `staged` first, because StagedDelete has no destructor that would do it.
RuntimeResult DeleteAllReplayContent(Core::CoreSession* core, std::wstring_view expectedCollectionId,
                                     const ReplayRunningBufferState& buffer)
{
    if (core == nullptr)
    {
        return Refused(RuntimeCode::Failed, L"native.171390afbfb8a9ac");
    }
    ReplaySettingsState settings;
    if (RuntimeResult copied = CopyReplaySettings(core, settings); copied.code != RuntimeCode::Success)
    {
        return copied;
    }
    // Guards against the active collection having changed since the host asked; an empty expected
    // id skips the check.
    if (!expectedCollectionId.empty() && expectedCollectionId != settings.collection_id)
    {
        return Refused(RuntimeCode::InvalidArgument, L"replay.inputs.collectionChanged");
    }
    const std::wstring trimmed(Core::Text::TrimWideSpace(settings.recording_folder));
    if (trimmed.empty())
    {
        return Refused(RuntimeCode::InvalidArgument, L"native.d2118d61d01c528b");
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(trimmed), error);
    // A path that could not be made absolute becomes empty here and is refused by the check that
    // follows.
    const std::filesystem::path folder =
        error ? std::filesystem::path{} : Replay::NormalizeReplayDirectoryPath(absolute);
    // Never the root of a volume, nor anything without a name of its own.
    if (folder.empty() || folder == folder.root_path() || folder.filename().empty())
    {
        return Refused(RuntimeCode::InvalidArgument, L"native.625262361759bdad");
    }
    // Refused before any file is moved, while the recorder is in a state from 2 to 4.
    if (buffer.exists && buffer.recorderState >= 2 && buffer.recorderState <= 4)
    {
        return Refused(RuntimeCode::Conflict, L"native.47226812644761aa");
    }

    std::wstring collectionId;
    Replay::ReplayCatalogSnapshot catalog;
    if (RuntimeResult loaded =
            LoadActiveReplayCatalog(core, folder, collectionId, catalog, expectedCollectionId, {}, true);
        loaded.code != RuntimeCode::Success)
    {
        return loaded;
    }
    // Only the memory copy changes here; it is stored after the files are out of the way. The
    // playlists themselves stay and lose just their items.
    catalog.events.clear();
    catalog.mark_in_timestamp_ns = 0;
    for (Replay::ReplayPlaylistSnapshot& playlist : catalog.playlists)
    {
        playlist.items.clear();
    }

    // A recording folder that does not exist yet is created, so that the directory listing below
    // can open it and the delete ends normally with nothing to move.
    std::filesystem::create_directories(folder, error);
    if (error)
    {
        return ReplayResultToRuntimeStatus(
            Replay::MakeLocalizedReplayResult(Replay::ReplayErrorCode::StorageFailure, L"native.2e5c89d1017d13fc"));
    }
    // One tick value serves all staging names of this delete; the numbered suffix settles a clash
    // with a name that is already there.
    const std::wstring ticks = std::to_wstring(std::chrono::steady_clock::now().time_since_epoch().count());
    StagedDelete staged;
    // The staging folder sits beside the recording folder, not in it, because the loop below moves
    // everything the recording folder contains.
    const std::optional<std::filesystem::path> staging =
        FreeStagingName(folder.parent_path(), L".orvex-replay-delete-", ticks);
    if (!staging)
    {
        return Refused(RuntimeCode::Failed, L"native.ApplicationSession.3d2b8f18db93");
    }
    std::filesystem::create_directory(*staging, error);
    if (error)
    {
        return ReplayResultToRuntimeStatus(Replay::MakeLocalizedReplayResult(
            Replay::ReplayErrorCode::StorageFailure, L"native.ApplicationSession.504bacc14656"));
    }
    // Noted only once it has been created, so that a rollback or commit removes it together with
    // its content.
    staged.stagingFolders.push_back(*staging);

    // An input's storage folder is renamed next to itself, for example `Cam1` to
    // `Cam1.delete-123-0`. This runs before the recording folder is listed, so a renamed folder
    // inside it is picked up there like any other entry.
    for (const Core::ReplayInputSetting& input : settings.inputs)
    {
        if (input.storageFolder.empty())
        {
            continue;
        }
        const std::filesystem::path inputFolder =
            Replay::ReplayInputStorageDirectory(folder, std::filesystem::path(input.storageFolder), input.slot);
        const bool exists = std::filesystem::exists(inputFolder, error);
        if (error)
        {
            staged.RollBack();
            return Refused(RuntimeCode::Failed, L"native.ApplicationSession.096fd2c8facb");
        }
        // Covers an input that has stored nothing, and a second input that names a folder already
        // renamed for the first.
        if (!exists)
        {
            continue;
        }
        const std::optional<std::filesystem::path> aside =
            FreeStagingName(inputFolder.parent_path(), inputFolder.filename().wstring() + L".delete-", ticks);
        if (!aside)
        {
            staged.RollBack();
            return Refused(RuntimeCode::Failed, L"native.ApplicationSession.b72b759aca4a");
        }
        std::filesystem::rename(inputFolder, *aside, error);
        if (error)
        {
            staged.RollBack();
            return Refused(RuntimeCode::Failed, L"native.0526a4ca6f8a682f");
        }
        // Recorded only after the rename succeeded, so a rollback touches nothing that was not
        // moved.
        staged.moved.push_back({inputFolder, *aside});
    }

    std::filesystem::directory_iterator entries(folder, error);
    // A failure to open the folder, to step to the next entry or to move one ends the loop with
    // `error` set, and the single check after it rolls back.
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error))
    {
        // Entries keep their names in staging; they come from one directory, so they cannot
        // collide with each other.
        const std::filesystem::path target = *staging / entries->path().filename();
        std::error_code moveError;
        std::filesystem::rename(entries->path(), target, moveError);
        if (moveError)
        {
            error = moveError;
            break;
        }
        staged.moved.push_back({entries->path(), target});
    }
    if (error)
    {
        staged.RollBack();
        return ReplayResultToRuntimeStatus(Replay::MakeLocalizedReplayResult(
            Replay::ReplayErrorCode::StorageFailure, L"native.ApplicationSession.7ffb2d2da82f"));
    }

    // The turning point of the delete. If storing fails, the files go back and still match the old
    // catalog; once it succeeds, nothing is rolled back any more.
    if (RuntimeResult saved = SaveReplayCatalogSnapshot(*core, collectionId, catalog);
        saved.code != RuntimeCode::Success)
    {
        staged.RollBack();
        return saved;
    }
    // A failure here is reported although the cleared catalog is already stored. What could not be
    // removed remains under its staging name, outside the catalog.
    if (!staged.Commit())
    {
        return ReplayResultToRuntimeStatus(
            Replay::MakeLocalizedReplayResult(Replay::ReplayErrorCode::StorageFailure, L"native.da5d4ebc4bcfab27"));
    }
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime
