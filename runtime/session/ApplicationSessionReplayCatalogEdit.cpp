// One edit of a stored replay catalog: loaded, changed and stored back whole.

#include "runtime/session/ApplicationSessionReplayCatalog.h"

#include "runtime/core/CoreSession.h"
#include "runtime/replay/ReplayBufferManifest.h"
#include "runtime/replay/ReplayFolders.h"
#include "runtime/session/ReplayResultStatus.h"

#include <algorithm>

namespace Orvex::Native::Runtime
{

// Applies one edit to a replay catalog as a cycle of load, change and store. The catalog is loaded
// for the active collection, the Replay function of the same name makes the change, and the
// catalog it returns is saved under the collection id the load reported. Moving an event boundary
// needs one step more in between: the event's clips first get fresh segment lists. A failure
// before the save leaves the edit unstored, though the load may by then have stored a new default
// catalog.
RuntimeResult MutateReplayCatalog(Core::CoreSession* core, Replay::ReplayCatalogMutationRequest request,
                                  std::wstring_view collectionId, std::wstring_view savedSessionId,
                                  Replay::ReplayCatalogMutationResult& result,
                                  const Replay::ReplayBufferSnapshot* recording)
{
    result = {};
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    std::wstring collection;
    Replay::ReplayCatalogSnapshot catalog;
    if (RuntimeResult loaded = LoadActiveReplayCatalog(core, request.session_directory, collection, catalog,
                                                       collectionId, savedSessionId, true);
        loaded.code != RuntimeCode::Success)
    {
        return loaded;
    }
    // Must come after the load: the loader reads an empty folder as the collection's recording
    // folder, and the edit then needs the folder that was really chosen.
    if (request.session_directory.empty())
    {
        request.session_directory = catalog.session_directory;
    }
    if (request.operation == Replay::ReplayCatalogMutationOperation::SetEventBoundary)
    {
        // A running recording's segments include the files it writes now; a finished
        // session's are in its manifest.
        std::vector<Replay::ReplayBufferSegmentSnapshot> segments;
        if (recording != nullptr && !recording->segments.empty() &&
            Replay::ReplaySessionPathsReferToSameLocation(recording->sessionFolder, catalog.session_directory))
        {
            segments = recording->segments;
        }
        else
        {
            Replay::ReplayManifestReadResult manifest = Replay::ReadReplayBufferManifest(
                catalog.session_directory / std::filesystem::path(Replay::kReplayManifestFileName));
            if (manifest.result.Failed())
            {
                return ReplayResultToRuntimeStatus(manifest.result);
            }
            segments = std::move(manifest.manifest.segments);
        }
        for (Replay::ReplayEventSnapshot& event : catalog.events)
        {
            // An event id that matches nothing changes no clip here; the request still goes on to
            // the edit below.
            if (event.event_id != request.event_id)
            {
                continue;
            }
            for (Replay::ReplayClipSnapshot& clip : event.clips)
            {
                // The old list goes first, or each move would add the segments again. Segments are
                // picked by input alone and not by time: with segments for inputs {1}, {1, 2} and
                // {2}, a clip of input 2 gets the second and third in that order. An input without
                // segments leaves the clip with an empty list.
                clip.segments.clear();
                for (const Replay::ReplayBufferSegmentSnapshot& segment : segments)
                {
                    if (std::find(segment.inputSlots.begin(), segment.inputSlots.end(), clip.input_slot) !=
                        segment.inputSlots.end())
                    {
                        clip.segments.push_back(segment);
                    }
                }
            }
        }
    }
    // Both arguments are moved from, so from here on only `result` may be read.
    result = Replay::MutateReplayCatalog(std::move(catalog), std::move(request));
    // `result` keeps what the edit reported, so the caller can still read the failure after this
    // return.
    if (result.result.Failed())
    {
        return ReplayResultToRuntimeStatus(result.result);
    }
    return SaveReplayCatalogSnapshot(*core, collection, result.catalog);
}

} // namespace Orvex::Native::Runtime
