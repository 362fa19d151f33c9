// Replay control jobs: each runs the same body as its standalone replay export, with
// the runtime handle given to begin, so that body's own checks apply when the job runs.
// A command with a record gets a copy of it, texts, lists and rows included, made at
// begin, so the host may free its buffers as soon as begin returns.

#include "runtime/abi/jobs/CaptureReplayWorkspaceControl.h"

#include "orvex/runtime/replay.h"
#include "runtime/abi/ReplayExportsShared.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/jobs/OwnedWorkspaceArguments.h"
#include "runtime/abi/views/WorkspaceJobSnapshot.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{

namespace
{

// These numbers arrive from the host as the job's sub-kind and are compared directly in Capture.
// Changing one would make existing hosts start a different command, so a new command needs a new
// number and its own case there.
constexpr std::uint32_t kControlChannels = 1;
constexpr std::uint32_t kLoadTimelinePreview = 2;
constexpr std::uint32_t kPlayLinkedEventQueues = 3;
constexpr std::uint32_t kPlayLastEvent = 4;
constexpr std::uint32_t kSaveInstantBuffer = 5;
constexpr std::uint32_t kSetControlTarget = 6;
constexpr std::uint32_t kSetChannelInput = 7;
constexpr std::uint32_t kSwapProgramPreview = 8;
constexpr std::uint32_t kSetMusicEnabled = 9;
constexpr std::uint32_t kSetChannelAudio = 10;
constexpr std::uint32_t kPushChannelToPreview = 11;
constexpr std::uint32_t kSyncChannels = 12;
constexpr std::uint32_t kSetQuadInput = 13;
constexpr std::uint32_t kToggleEventInput = 14;
constexpr std::uint32_t kPlayLinkedPlaylist = 15;
constexpr std::uint32_t kPlayPlaylist = 16;
constexpr std::uint32_t kSetPanelPreferences = 17;
constexpr std::uint32_t kSetSettings = 18;
constexpr std::uint32_t kValidateRecordingFolder = 19;
constexpr std::uint32_t kDeleteAllContent = 20;
constexpr std::uint32_t kExportTagFile = 21;
constexpr std::uint32_t kSyncTags = 22;
constexpr std::uint32_t kRecordingEstimate = 23;
// The largest value a 32-bit unsigned input number can hold; the job carries the number in 64
// bits.
constexpr std::int64_t kLargestInputNumber = 4294967295;
// Applies to each of the two row lists on its own, so one settings record may bring up to 4096
// event lists and 4096 playlists.
constexpr std::uint64_t kMaximumCatalogRows = 4096;

// One answer for each command refused at begin, whether Capture returned false or a copy threw.
OrvexRuntimeStatus Refused()
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                      UiMessage(L"native.259c8ef115213e74.RuntimeAbi.context10"));
}

// Both fields must be clear: a null payload with a size of 8 counts as a malformed record, not as
// a missing one.
bool NoRecord(const OrvexRuntimeWorkspaceJobArgs& job)
{
    return job.payload == nullptr && job.payloadSize == 0;
}

// Installs a job that runs `body` on the owned copy; the copy lives as long as the job.
template <typename Args, typename Body>
void Run(Jobs::WorkspaceJobRequest& request, OrvexRuntimeHandle handle,
         std::shared_ptr<OwnedWorkspaceArguments<Args>> owned, Body body)
{
    // The size is read before `owned` is moved into the closure below. Callers must have copied
    // all texts and lists by now, since whatever is added later would not be counted.
    request.replayJobBytes = owned->Bytes();
    request.replayJob = [handle, owned = std::move(owned), body](Jobs::WorkspaceJobOutcome&)
    { return ResultOf(body(handle, &owned->Get())); };
}

// A record whose only pointers are the zero-terminated texts `texts` names.
template <typename Args, typename Body, typename... Texts>
void RunWithTexts(Jobs::WorkspaceJobRequest& request, OrvexRuntimeHandle handle, const OrvexRuntimeWorkspaceJobArgs& job,
                  Body body, Texts Args::*... texts)
{
    // The fields come as member pointers, and the fold below copies them in the order given,
    // replacing each pointer in the owned record. A text field not passed here would keep pointing
    // at the host's buffer.
    auto owned = CaptureJobArguments<Args>(job);
    (owned->Copy(owned->Edit().*texts), ...);
    // `body` may be an export's implementation or a small lambda; it only has to accept the handle
    // and a pointer to the record.
    Run(request, handle, std::move(owned), body);
}

// The replay settings with the initial catalog rows they carry, copied beside them.
struct OwnedReplaySettings
{
    // The row pointers inside this record lead into the two vectors below, so the three must live
    // and die together. The struct is shared and not copied, because a copied vector would have
    // its own buffer and the record would still point at the old one.
    std::shared_ptr<OwnedWorkspaceArguments<OrvexRuntimeReplaySettingsArgs>> owned;
    std::vector<OrvexRuntimeReplayInitialCatalogRow> eventLists;
    std::vector<OrvexRuntimeReplayInitialCatalogRow> playlists;
};

// Replaces one host row list with an owned one. `rows` is a field of the owned record, passed by
// reference, and goes on pointing at the host's array until the last line swaps it. The texts of
// the rows go into `owned`, the rows themselves into `kept`.
void CopyCatalogRows(OwnedWorkspaceArguments<OrvexRuntimeReplaySettingsArgs>& owned,
                     const OrvexRuntimeReplayInitialCatalogRow*& rows, std::uint64_t count,
                     std::vector<OrvexRuntimeReplayInitialCatalogRow>& kept)
{
    // The limit is tested before the count is used for a size or an allocation. A null list is
    // fine with a count of 0, but not with rows announced.
    if (count > kMaximumCatalogRows || (count != 0 && rows == nullptr))
    {
        throw std::invalid_argument("Invalid Replay row list");
    }
    // Adds the rows to the size the job reports, as they live outside the record: 3 rows count as
    // three times the row size, and their names are copied separately below.
    owned.Charge(count * sizeof(OrvexRuntimeReplayInitialCatalogRow));
    kept.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t index = 0; index < count; ++index)
    {
        OrvexRuntimeReplayInitialCatalogRow row{};
        // Works on a local copy of the row, so replacing its text pointers leaves the host's array
        // as it was.
        std::memcpy(&row, &rows[index], sizeof(row));
        // Each row states its own size, and one wrong row refuses the whole command, including
        // rows already copied.
        if (row.size != sizeof(row))
        {
            throw std::invalid_argument("Invalid Replay row");
        }
        owned.Copy(row.name);
        owned.Copy(row.tab_name);
        // Added only after both texts were copied, so a kept row holds the pointers as Copy left
        // them and not the host's.
        kept.push_back(row);
    }
    // Taken once the vector has stopped growing, so the address is final. An empty list becomes
    // null even if the host passed a pointer with a count of 0.
    rows = kept.empty() ? nullptr : kept.data();
}

// Copies the record first, then its texts, then both row lists, all charged to the same owner so
// that one byte count covers everything. An exception at any step drops the whole copy.
std::shared_ptr<OwnedReplaySettings> CaptureSettings(const OrvexRuntimeWorkspaceJobArgs& job)
{
    auto copy = std::make_shared<OwnedReplaySettings>();
    copy->owned = CaptureJobArguments<OrvexRuntimeReplaySettingsArgs>(job);
    OrvexRuntimeReplaySettingsArgs& args = copy->owned->Edit();
    // Lists the addresses of the pointers, not the pointers, because Copy has to replace them in
    // the owned record. A new text field in the settings must be added here, or the job would read
    // the host's memory.
    for (const OrvexRuntimeChar16** text :
         {&args.recording_folder, &args.file_prefix, &args.file_suffix, &args.playback_audio_source,
          &args.master_audio_primary_bus, &args.master_audio_secondary_bus, &args.collection_id, &args.inputs,
          &args.transition_in, &args.transition_out, &args.transition_event, &args.transition_playlist,
          &args.music_file_path, &args.instant_replay_output_folder})
    {
        copy->owned->Copy(*text);
    }
    // The rows go into vectors inside the shared struct and not into locals, as the record keeps
    // pointing at them after this function returns.
    CopyCatalogRows(*copy->owned, args.initial_event_lists, args.initial_event_list_count, copy->eventLists);
    CopyCatalogRows(*copy->owned, args.initial_playlists, args.initial_playlist_count, copy->playlists);
    return copy;
}

// Builds the job of one command; false for a command this capture refuses. Throws
// std::invalid_argument for a record it cannot copy.
bool Capture(OrvexRuntimeHandle handle, const OrvexRuntimeWorkspaceJobArgs& job, Jobs::WorkspaceJobRequest& request)
{
    // Each case finishes its checks and copies before it assigns to the request. Commands whose
    // record holds no texts or lists go straight to Run; the others first replace their pointers.
    switch (job.subKind)
    {
    case kControlChannels:
        Run(request, handle, CaptureJobArguments<OrvexRuntimeReplayPlaybackTargetControlArgs>(job),
            &orvex_runtime_replay_control_channels_implementation);
        return true;
    case kLoadTimelinePreview:
        Run(request, handle, CaptureJobArguments<OrvexRuntimeReplayTimelinePreviewArgs>(job),
            &orvex_runtime_replay_load_timeline_preview_implementation);
        return true;
    case kPlayLinkedEventQueues:
    {
        // Each queue is a pointer with its own count, so the two lists may differ in length and
        // both have to be copied before Run reads the size.
        auto owned = CaptureJobArguments<OrvexRuntimeReplayLinkedEventQueuePlaybackArgs>(job);
        OrvexRuntimeReplayLinkedEventQueuePlaybackArgs& args = owned->Edit();
        owned->Copy(args.session_directory);
        owned->Copy(args.event_ids_a, args.event_id_count_a);
        owned->Copy(args.event_ids_b, args.event_id_count_b);
        Run(request, handle, std::move(owned), &orvex_runtime_replay_play_linked_event_queues_implementation);
        return true;
    }
    case kPlayLastEvent:
        Run(request, handle, CaptureJobArguments<OrvexRuntimeReplayLastEventPlaybackArgs>(job),
            &orvex_runtime_replay_play_last_event_implementation);
        return true;
    case kSaveInstantBuffer:
        // The saved export's details stay inside: the job reports only its status.
        RunWithTexts(
            request, handle, job,
            [](OrvexRuntimeHandle runtime, const OrvexRuntimeInstantReplaySaveArgs* args)
            {
                // The command needs somewhere to put its result, so a snapshot local to the job is
                // used, with its size set before the call. It is disposed whatever the status,
                // which is why the status is kept in a variable first.
                OrvexRuntimeReplayExportSnapshot saved{};
                saved.size = sizeof(saved);
                OrvexRuntimeStatus status = orvex_runtime_replay_save_instant_buffer(runtime, args, &saved);
                orvex_runtime_replay_export_snapshot_dispose(&saved);
                return status;
            },
            &OrvexRuntimeInstantReplaySaveArgs::layout_id);
        return true;
    case kSetControlTarget:
        Run(request, handle, CaptureJobArguments<OrvexRuntimeReplayControlTargetArgs>(job),
            &orvex_runtime_replay_set_control_target_implementation);
        return true;
    case kSetChannelInput:
        Run(request, handle, CaptureJobArguments<OrvexRuntimeReplayChannelInputArgs>(job),
            &orvex_runtime_replay_set_channel_input_implementation);
        return true;
    case kSwapProgramPreview:
        // This command takes nothing but the handle, so a job that brings a record is refused
        // instead of having it ignored. The job's byte count is left as the caller set it.
        if (!NoRecord(job))
        {
            return false;
        }
        request.replayJob = [handle](Jobs::WorkspaceJobOutcome&)
        { return ResultOf(orvex_runtime_replay_swap_program_preview_implementation(handle)); };
        return true;
    case kSetMusicEnabled:
        Run(request, handle, CaptureJobArguments<OrvexRuntimeReplayMusicControlArgs>(job),
            &orvex_runtime_replay_set_music_enabled_implementation);
        return true;
    case kSetChannelAudio:
        Run(request, handle, CaptureJobArguments<OrvexRuntimeReplayPlaybackControlArgs>(job),
            &orvex_runtime_replay_set_channel_audio_enabled_implementation);
        return true;
    case kPushChannelToPreview:
        Run(request, handle, CaptureJobArguments<OrvexRuntimeReplayPlaybackControlArgs>(job),
            &orvex_runtime_replay_push_channel_to_preview_implementation);
        return true;
    case kSyncChannels:
        Run(request, handle, CaptureJobArguments<OrvexRuntimeReplayChannelSyncArgs>(job),
            &orvex_runtime_replay_sync_channels_implementation);
        return true;
    case kSetQuadInput:
        Run(request, handle, CaptureJobArguments<OrvexRuntimeReplayQuadInputArgs>(job),
            &orvex_runtime_replay_set_quad_input_implementation);
        return true;
    case kToggleEventInput:
    {
        // The number travels in the job itself, so a record is refused. The range keeps the
        // conversion below exact: 4294967295 passes, while 4294967296 would turn into 0 and is
        // refused, as are 0 and negative numbers.
        if (!NoRecord(job) || job.number64 < 1 || job.number64 > kLargestInputNumber)
        {
            return false;
        }
        const auto input = static_cast<std::uint32_t>(job.number64);
        // Captures the converted number by value, so the job needs nothing from the host's
        // arguments later.
        request.replayJob = [handle, input](Jobs::WorkspaceJobOutcome&)
        { return ResultOf(orvex_runtime_replay_toggle_event_input_implementation(handle, input)); };
        return true;
    }
    // This and the next command name the same three texts but use different record types and
    // exports, so neither can stand in for the other.
    case kPlayLinkedPlaylist:
        RunWithTexts(request, handle, job, &orvex_runtime_replay_play_linked_playlist_implementation,
                     &OrvexRuntimeReplayLinkedPlaylistPlaybackArgs::session_directory,
                     &OrvexRuntimeReplayLinkedPlaylistPlaybackArgs::playlist_id,
                     &OrvexRuntimeReplayLinkedPlaylistPlaybackArgs::start_item_id);
        return true;
    case kPlayPlaylist:
        RunWithTexts(request, handle, job, &orvex_runtime_replay_play_playlist_implementation,
                     &OrvexRuntimeReplayPlaylistPlaybackArgs::session_directory,
                     &OrvexRuntimeReplayPlaylistPlaybackArgs::playlist_id,
                     &OrvexRuntimeReplayPlaylistPlaybackArgs::start_item_id);
        return true;
    case kSetPanelPreferences:
    {
        // This record is checked here by hand because it is kept by value in the closure, without
        // the owned wrapper. The payload size is tested first, so that the copy below cannot read
        // past the host's buffer.
        if (job.payload == nullptr || job.payloadSize != sizeof(OrvexRuntimeReplayPanelPreferencesArgs))
        {
            return false;
        }
        OrvexRuntimeReplayPanelPreferencesArgs preferences{};
        // A byte copy works whatever the alignment of the host's payload, which reading through a
        // cast pointer would not guarantee.
        std::memcpy(&preferences, job.payload, sizeof(preferences));
        // The record's own size must agree as well, and the flag must be exactly 0 or 1: a 2 is
        // refused and not taken as true.
        if (preferences.size != sizeof(preferences) || preferences.show_channel_cards > 1)
        {
            return false;
        }
        request.replayJob = [handle, preferences](Jobs::WorkspaceJobOutcome&)
        {
            // There is no separate export body to call here, so the job resolves the session
            // itself. The three quick times are passed on without a check at begin.
            return ResultOf(WithResolvedRuntime(
                handle,
                [&](const std::shared_ptr<ApplicationSession>& session)
                {
                    return ToStatus(session->SetReplayPanelPreferences(
                        preferences.show_channel_cards != 0, preferences.quick_a_seconds,
                        preferences.quick_b_seconds, preferences.quick_c_seconds));
                }));
        };
        return true;
    }
    case kSetSettings:
    {
        std::shared_ptr<OwnedReplaySettings> copy = CaptureSettings(job);
        // Read before `copy` is moved into the closure. By now the count covers the record, its
        // texts and both row lists.
        request.replayJobBytes = copy->owned->Bytes();
        request.replayJob = [handle, copy = std::move(copy)](Jobs::WorkspaceJobOutcome&)
        { return ResultOf(orvex_runtime_replay_set_settings_implementation(handle, &copy->owned->Get())); };
        return true;
    }
    case kValidateRecordingFolder:
        RunWithTexts(request, handle, job, &orvex_runtime_replay_validate_recording_folder_implementation,
                     &OrvexRuntimeReplayRecordingFolderArgs::folder);
        return true;
    case kDeleteAllContent:
    {
        // The collection comes from the request's text and not from a record. An empty one is
        // refused at begin, so the deletion is queued only with a collection named.
        if (!NoRecord(job) || request.text8.empty())
        {
            return false;
        }
        // The id is copied into the closure and not moved, since the size line below still reads
        // it from the request.
        request.replayJob = [handle, collection = request.text8](Jobs::WorkspaceJobOutcome&)
        {
            return ResultOf(WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>& session)
                                                { return ToStatus(session->DeleteAllReplayContent(collection)); }));
        };
        // Counts only the collection id, at four bytes a character, so an id of 10 characters
        // counts as 40.
        request.replayJobBytes = 4 * static_cast<std::uint64_t>(request.text8.size());
        return true;
    }
    case kExportTagFile:
        RunWithTexts(request, handle, job, &orvex_runtime_replay_export_tag_file_implementation,
                     &OrvexRuntimeReplayTagFileExportArgs::file_path, &OrvexRuntimeReplayTagFileExportArgs::event_tags,
                     &OrvexRuntimeReplayTagFileExportArgs::playlist_tags);
        return true;
    // The collection and the saved session are copied along with the tag texts, so the job acts on
    // the ids given at begin, even if the host's buffers have been reused since.
    case kSyncTags:
        RunWithTexts(request, handle, job, &orvex_runtime_replay_sync_tags_implementation,
                     &OrvexRuntimeReplayTagSyncArgs::session_directory, &OrvexRuntimeReplayTagSyncArgs::event_tags,
                     &OrvexRuntimeReplayTagSyncArgs::playlist_tags, &OrvexRuntimeReplayTagSyncArgs::collection_id,
                     &OrvexRuntimeReplayTagSyncArgs::saved_session_id);
        return true;
    case kRecordingEstimate:
    {
        // Does not go through Run, because that helper ignores the outcome and this job has to
        // leave its result there.
        auto owned = CaptureJobArguments<OrvexRuntimeReplayRecordingEstimateArgs>(job);
        owned->Copy(owned->Edit().recording_folder);
        owned->Copy(owned->Edit().inputs);
        // As in Run, the size must be taken after the texts are copied and before the owner is
        // moved into the closure.
        request.replayJobBytes = owned->Bytes();
        request.replayJob = [handle, owned = std::move(owned)](Jobs::WorkspaceJobOutcome& outcome)
        {
            // The estimate is shown whatever the operation answers: all zero when it refused.
            auto estimate = std::make_shared<OrvexRuntimeReplayRecordingEstimateSnapshot>();
            estimate->size = sizeof(OrvexRuntimeReplayRecordingEstimateSnapshot);
            // Stored before the call, and shared with it: the operation writes through the raw
            // pointer into the same object the outcome holds, so nothing has to be handed over
            // afterwards.
            outcome.recordingEstimate = estimate;
            return ResultOf(
                orvex_runtime_replay_get_recording_storage_estimate_implementation(handle, &owned->Get(), estimate.get()));
        };
        return true;
    }
    // Numbers without a case, such as 0 or 24, are refused at begin, so no job is queued for them.
    default:
        return false;
    }
}

} // namespace

// The entry point for replay commands: it turns both kinds of refusal from Capture into the same
// status. Success means only that the job is installed; whether the command works is known once it
// has run.
OrvexRuntimeStatus CaptureReplayWorkspaceControl(OrvexRuntimeHandle handle, const OrvexRuntimeWorkspaceJobArgs& job,
                                                 Jobs::WorkspaceJobRequest& request)
{
    // Every copy is made before the job is installed, so a refusal leaves the request
    // as it was.
    try
    {
        if (!Capture(handle, job, request))
        {
            return Refused();
        }
    }
    catch (const std::invalid_argument&)
    {
        // Only std::invalid_argument, the sign of a record that cannot be copied, becomes a
        // refusal. Other exceptions, such as running out of memory, go on to the caller.
        return Refused();
    }
    return OkStatus();
}

} // namespace Orvex::Native::Runtime
