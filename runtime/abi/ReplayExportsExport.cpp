// The replay export: the host's record checked whole before the handle is resolved,
// the export run on the calling thread or as the one background job, and the written
// files handed out as views.

#include "orvex/runtime/replay.h"

#include "foundation/core/Export.h"
#include "foundation/text/Paths.h"
#include "runtime/abi/ReplayExportsShared.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/replay/ReplayExport.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionReplayExport.h"

#include <cstring>
#include <memory>
#include <vector>

namespace Orvex::Native::Runtime
{
namespace
{

using ReplayExports::HasText;
using ReplayExports::IsFlag;

// The limit is inclusive and is tested in two places that must agree. A selection of 1,000,000 ids
// is checked and copied; with 1,000,001 the id array is neither checked nor read, and only the
// count travels on.
constexpr std::uint64_t kMaximumSelectedEvents = 1'000'000;

// Keeps the file views of a finished export and their texts alive until the snapshot is disposed.
// The export result itself is not kept, so a view may point only at text held by `texts`.
struct OwnedReplayExportSnapshot
{
    RuntimeAbiTextOwner texts;
    std::vector<OrvexRuntimeReplayExportFileView> files;
};

// The export record with the snapshot it fills; a selection over the limit passes here
// so that the session refuses it with its own sentence.
template <typename Snapshot> bool ExportRecordsValid(const OrvexRuntimeReplayExportArgs* args, const Snapshot* snapshot)
{
    // The null test guards the reads that follow. Scope must be 1 to 6 and the three switches must
    // pass IsFlag. Folders, names and ids are not looked at here, so a missing one is for the
    // session to judge. The template lets the direct export and the job start share one check for
    // their two snapshot types.
    return args != nullptr && args->size == sizeof(OrvexRuntimeReplayExportArgs) && IsEmptyRecordOfSize(snapshot) &&
           args->scope >= 1 && args->scope <= 6 && IsFlag(args->include_audio) && IsFlag(args->overwrite_existing) &&
           IsFlag(args->separate_items) &&
           (args->selected_event_id_count > kMaximumSelectedEvents ||
            ReplayExports::TextsValid(args->selected_event_ids, args->selected_event_id_count));
}

// Takes the host's UTF-16 text to a file system path in two steps, through the wide text that the
// path helper expects.
std::filesystem::path PathOf(const char16_t* text)
{
    return Core::Paths::FromWideText(Abi::FromAbiText(text));
}

// Translates the host's record into the session's arguments, for both the direct export and the
// background job. Call it only after ExportRecordsValid, since it reads the id array without
// checking it again. It refuses nothing itself: switches, timeout and the reserved field are
// carried over as numbers.
ReplayExportArguments ArgumentsOf(const OrvexRuntimeReplayExportArgs& a)
{
    ReplayExportArguments arguments;
    arguments.scope = a.scope;
    arguments.sessionFolder = PathOf(a.session_directory);
    arguments.outputFile = PathOf(a.output_file);
    arguments.outputFolder = PathOf(a.output_folder);
    arguments.outputName = Abi::FromAbiText(a.file_base_name);
    arguments.eventId = Abi::FromAbiText(a.event_id);
    arguments.clipId = Abi::FromAbiText(a.clip_id);
    arguments.playlistId = Abi::FromAbiText(a.playlist_id);
    arguments.playlistItemId = Abi::FromAbiText(a.item_id);
    arguments.tagFilter = Abi::FromAbiText(a.tag);
    arguments.profileId = Abi::FromAbiText(a.output_profile_id);
    arguments.includeAudio = a.include_audio;
    arguments.audioSource = a.audio_source;
    arguments.audioChannels = a.audio_channels;
    arguments.overwrite = a.overwrite_existing;
    arguments.separateFiles = a.separate_items;
    arguments.finishTimeoutMs = a.timeout_milliseconds;
    arguments.reserved = a.reserved;
    // Set apart from the ids on purpose: for a selection over the limit the count is large while
    // eventIds stays empty, and that count is what tells the session why to refuse.
    arguments.eventIdCount = a.selected_event_id_count;
    // A selection over the limit is refused by the session without being copied.
    if (a.selected_event_id_count <= kMaximumSelectedEvents)
    {
        arguments.eventIds = ReplayExports::TextsOf(a.selected_event_ids, a.selected_event_id_count);
    }
    arguments.collectionId = Abi::FromAbiText(a.collection_id);
    arguments.savedSessionId = Abi::FromAbiText(a.saved_session_id);
    return arguments;
}

// One view per written file, in the export's order, its texts kept by `texts`.
std::vector<OrvexRuntimeReplayExportFileView> PopulateReplayExportFileViews(const Replay::ReplayExportResult& result,
                                                                            RuntimeAbiTextOwner& texts)
{
    // The vector is returned by value and the callers store it in their owner. A pointer to its
    // data should be taken from there, once it is in its final place.
    std::vector<OrvexRuntimeReplayExportFileView> views;
    views.reserve(result.files.size());
    for (const Replay::ReplayExportFileSnapshot& file : result.files)
    {
        OrvexRuntimeReplayExportFileView view{};
        view.size = sizeof(view);
        view.file_path = texts.View(Core::Paths::ToWideText(file.path));
        view.event_id = texts.View(file.eventId);
        view.clip_id = texts.View(file.clipId);
        view.playlist_id = texts.View(file.playlistId);
        view.item_id = texts.View(file.playlistItemId);
        view.video_frame_count = file.videoFrames;
        view.audio_block_count = file.audioBlocks;
        view.video_bytes = file.videoBytes;
        view.audio_bytes = file.audioBytes;
        views.push_back(view);
    }
    return views;
}

// The file views (null when none) and the sums over the written files, as both
// snapshots hand them out.
template <typename Snapshot>
void WriteFilesAndTotals(Snapshot& v, const std::vector<OrvexRuntimeReplayExportFileView>& files,
                         const Replay::ReplayExportResult& result) noexcept
{
    // The totals are copied from the result and not added up from the views, so this does no
    // arithmetic of its own. `files` must be the owner's vector, since the snapshot keeps its data
    // pointer.
    v.files = files.empty() ? nullptr : files.data();
    v.file_count = files.size();
    v.total_video_frame_count = result.videoFrames;
    v.total_audio_block_count = result.audioBlocks;
    v.total_video_bytes = result.videoBytes;
    v.total_audio_bytes = result.audioBytes;
}

// Builds the snapshot for the direct export and the instant save. The owner is released into the
// local record after the last allocation, and only then is the caller's record overwritten, so a
// throw leaves that record unchanged and frees the owner.
void PopulateReplayExportSnapshot(const Replay::ReplayExportResult& result, OrvexRuntimeReplayExportSnapshot& out)
{
    auto owner = std::make_unique<OwnedReplayExportSnapshot>();
    owner->files = PopulateReplayExportFileViews(result, owner->texts);
    OrvexRuntimeReplayExportSnapshot v{};
    v.size = sizeof(v);
    WriteFilesAndTotals(v, owner->files, result);
    v.owner = owner.release();
    out = v;
}

// Runs the export to its end inside the call and hands out the written files. A refused record
// never reaches the handle, so a call with both a bad record and a bad handle reports the record.
OrvexRuntimeStatus orvex_runtime_replay_export_implementation(OrvexRuntimeHandle handle,
                                                              const OrvexRuntimeReplayExportArgs* args,
                                                              OrvexRuntimeReplayExportSnapshot* snapshot)
{
    if (!ExportRecordsValid(args, snapshot))
    {
        return ReplayExports::Refused(L"native.dd500dafeff9167a");
    }
    const ReplayExportArguments arguments = ArgumentsOf(*args);
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   Replay::ReplayExportResult result;
                                   // When the export fails, only its status goes back. The
                                   // snapshot is not filled, so any files listed in the result are
                                   // not reported to the host.
                                   if (RuntimeResult exported = session->ExportReplay(arguments, result);
                                       exported.Failed())
                                   {
                                       return ToStatus(exported);
                                   }
                                   PopulateReplayExportSnapshot(result, *snapshot);
                                   return OkStatus();
                               });
}

// The layout id is the one text that must be present. The timeout is not checked here and passes
// to the session as given.
bool InstantSaveRecordsValid(const OrvexRuntimeInstantReplaySaveArgs* args,
                             const OrvexRuntimeReplayExportSnapshot* snapshot)
{
    return args != nullptr && args->size == sizeof(OrvexRuntimeInstantReplaySaveArgs) &&
           IsEmptyRecordOfSize(snapshot) && HasText(args->layout_id) && args->reserved == 0;
}

// Saves the instant buffer through the session and hands the files out in the same snapshot type
// as a normal export, so the host disposes both with the same function.
OrvexRuntimeStatus
orvex_runtime_replay_save_instant_buffer_implementation(OrvexRuntimeHandle handle,
                                                        const OrvexRuntimeInstantReplaySaveArgs* args,
                                                        OrvexRuntimeReplayExportSnapshot* snapshot)
{
    if (!InstantSaveRecordsValid(args, snapshot))
    {
        return ReplayExports::Refused(L"native.df4ca24c62c50da3");
    }
    InstantReplaySaveArguments arguments;
    arguments.layoutId = Abi::FromAbiText(args->layout_id);
    arguments.finishTimeoutMs = args->timeout_milliseconds;
    arguments.reserved = args->reserved;
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   Replay::ReplayExportResult result;
                                   if (RuntimeResult saved = session->SaveInstantReplayBuffer(arguments, result);
                                       saved.Failed())
                                   {
                                       return ToStatus(saved);
                                   }
                                   PopulateReplayExportSnapshot(result, *snapshot);
                                   return OkStatus();
                               });
}

// Has the same members as the owner of a direct export but is a type of its own, tied to the job
// snapshot. Populate and dispose must name the same one.
struct OwnedReplayExportJobSnapshot
{
    RuntimeAbiTextOwner texts;
    std::vector<OrvexRuntimeReplayExportFileView> files;
};

// Turns a job's state into a record the host can keep while the job goes on. It shows one moment;
// a later state needs a new snapshot with an owner of its own.
void PopulateReplayExportJobSnapshot(const ReplayExportJobSnapshotState& state,
                                     OrvexRuntimeReplayExportJobSnapshot& out)
{
    auto owner = std::make_unique<OwnedReplayExportJobSnapshot>();
    RuntimeAbiTextOwner& t = owner->texts;
    owner->files = PopulateReplayExportFileViews(state.result, t);
    const Replay::ReplayExportResult& result = state.result;
    OrvexRuntimeReplayExportJobSnapshot v{};
    v.size = sizeof(v);
    v.job_id = state.jobId;
    // Only the states 1 to 5 are passed to the host; anything else goes out as 0. A state 6 added
    // to the session would show as 0 until this range is widened.
    v.state = state.state >= 1 && state.state <= 5 ? state.state : 0;
    v.completed_files = state.completedFiles;
    // While the job has no total of its own, the number of file views stands in. With totalFiles 0
    // and 3 written files the total is 3; with totalFiles 8 it is 8, however many are written.
    v.total_files = state.totalFiles != 0 ? state.totalFiles : owner->files.size();
    // Computed after the total has been settled, so percentage and total_files in one snapshot
    // rest on the same number. The state passed in is the job's own, not the limited one above.
    v.progress_percent = ReplayExportJobProgressPercent(state.state, v.completed_files, v.total_files);
    // The status text goes through the sanitizer before a view is made, because the host may show
    // it to a user.
    v.status_text = t.View(SanitizeUserVisibleRuntimeText(state.statusText));
    v.current_file_path = t.View(Core::Paths::ToWideText(state.currentFile));
    // The job's own outcome travels in this field. The call that fetches the snapshot can succeed
    // while this code reports a failed export, so a host has to look at both.
    v.error_code = static_cast<std::uint32_t>(result.result.code);
    WriteFilesAndTotals(v, owner->files, result);
    v.owner = owner.release();
    out = v;
}

// Takes the same record as the direct export but asks the session to start a job. The snapshot
// returned shows the job as the start call left it and carries the job_id needed to ask for it
// again or cancel it.
OrvexRuntimeStatus orvex_runtime_replay_start_export_job_implementation(OrvexRuntimeHandle handle,
                                                                        const OrvexRuntimeReplayExportArgs* args,
                                                                        OrvexRuntimeReplayExportJobSnapshot* snapshot)
{
    if (!ExportRecordsValid(args, snapshot))
    {
        return ReplayExports::Refused(L"native.RuntimeAbi.975ce2bcf7ad");
    }
    const ReplayExportArguments arguments = ArgumentsOf(*args);
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   ReplayExportJobSnapshotState state;
                                   if (RuntimeResult started = session->StartReplayExportJob(arguments, state);
                                       started.Failed())
                                   {
                                       return ToStatus(started);
                                   }
                                   PopulateReplayExportJobSnapshot(state, *snapshot);
                                   return OkStatus();
                               });
}

// Shared by the query and the cancel call. A job_id of 0 is refused, so 0 cannot be used to mean
// the current job.
bool JobRecordValid(const OrvexRuntimeReplayExportJobArgs* args) noexcept
{
    return args != nullptr && args->size == sizeof(OrvexRuntimeReplayExportJobArgs) && args->job_id != 0 &&
           args->reserved == 0;
}

// Looks a job up by its id together with the collection id, which may be absent as it is not
// checked. Each successful call allocates a new owner, so a host that polls has to dispose each
// snapshot it receives.
OrvexRuntimeStatus orvex_runtime_replay_get_export_job_implementation(OrvexRuntimeHandle handle,
                                                                      const OrvexRuntimeReplayExportJobArgs* args,
                                                                      OrvexRuntimeReplayExportJobSnapshot* snapshot)
{
    if (!JobRecordValid(args) || !IsEmptyRecordOfSize(snapshot))
    {
        return ReplayExports::Refused(L"native.b21dd32a9e678b94");
    }
    const std::wstring scope = Abi::FromAbiText(args->collection_id);
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   ReplayExportJobSnapshotState state;
                                   if (RuntimeResult copied =
                                           session->CopyReplayExportJobSnapshot(args->job_id, state, scope);
                                       copied.Failed())
                                   {
                                       return ToStatus(copied);
                                   }
                                   PopulateReplayExportJobSnapshot(state, *snapshot);
                                   return OkStatus();
                               });
}

// Passes the request to the session and returns its status, with no snapshot. To see the state the
// job ends up in, the host asks for it with the export job query.
OrvexRuntimeStatus orvex_runtime_replay_cancel_export_job_implementation(OrvexRuntimeHandle handle,
                                                                         const OrvexRuntimeReplayExportJobArgs* args)
{
    if (!JobRecordValid(args))
    {
        return ReplayExports::Refused(L"native.RuntimeAbi.3f6c030c1853");
    }
    const std::wstring scope = Abi::FromAbiText(args->collection_id);
    return WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return ToStatus(session->CancelReplayExportJob(args->job_id, scope)); });
}

} // namespace
} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

// The host sees one blocking call; record check, export and hand-out all run inside the guard, so
// an exception from any of them is kept from crossing the C boundary.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_replay_export(OrvexRuntimeHandle runtime,
                                                                       const OrvexRuntimeReplayExportArgs* args,
                                                                       OrvexRuntimeReplayExportSnapshot* snapshot)
{
    return GuardStatusExport([&] { return orvex_runtime_replay_export_implementation(runtime, args, snapshot); });
}

// Frees snapshots from both the direct export and the instant save, as both are filled by
// PopulateReplayExportSnapshot with the same owner type.
extern "C" ORVEX_EXPORT void orvex_runtime_replay_export_snapshot_dispose(OrvexRuntimeReplayExportSnapshot* snapshot)
{
    GuardVoidExport([&] { DisposeOwnedRecord<OwnedReplayExportSnapshot>(snapshot); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_replay_save_instant_buffer(OrvexRuntimeHandle runtime, const OrvexRuntimeInstantReplaySaveArgs* args,
                                         OrvexRuntimeReplayExportSnapshot* snapshot)
{
    return GuardStatusExport(
        [&] { return orvex_runtime_replay_save_instant_buffer_implementation(runtime, args, snapshot); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_replay_start_export_job(OrvexRuntimeHandle runtime, const OrvexRuntimeReplayExportArgs* args,
                                      OrvexRuntimeReplayExportJobSnapshot* snapshot)
{
    return GuardStatusExport(
        [&] { return orvex_runtime_replay_start_export_job_implementation(runtime, args, snapshot); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_replay_get_export_job(
    OrvexRuntimeHandle runtime, const OrvexRuntimeReplayExportJobArgs* args, OrvexRuntimeReplayExportJobSnapshot* snapshot)
{
    return GuardStatusExport([&] { return orvex_runtime_replay_get_export_job_implementation(runtime, args, snapshot); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_replay_cancel_export_job(
    OrvexRuntimeHandle runtime, const OrvexRuntimeReplayExportJobArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_replay_cancel_export_job_implementation(runtime, args); });
}

// Frees one job snapshot and touches nothing else: the job is not cancelled by this, and its state
// can still be asked for by job_id.
extern "C" ORVEX_EXPORT void
orvex_runtime_replay_export_job_snapshot_dispose(OrvexRuntimeReplayExportJobSnapshot* snapshot)
{
    GuardVoidExport([&] { DisposeOwnedRecord<OwnedReplayExportJobSnapshot>(snapshot); });
}
