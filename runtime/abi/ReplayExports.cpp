// The replay settings, housekeeping, recorder, catalog edit, session list and tag exports. Each checks its whole record
// before the handle is resolved, so a refused record never reaches a session; the settings snapshot owns the texts its
// views point into until it is disposed.

#include "orvex/runtime/replay.h"

#include "foundation/core/Export.h"
#include "foundation/text/Paths.h"
#include "runtime/abi/DisplayExports.h"
#include "runtime/abi/ReplayExportsShared.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/core/settings/ReplayInputSettings.h"
#include "runtime/replay/ReplayBufferMarks.h"
#include "runtime/replay/ReplayEventMarking.h"
#include "runtime/replay/ReplayRecordingProfile.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionReplayCatalog.h"
#include "runtime/session/ApplicationSessionReplaySettings.h"
#include "runtime/session/RuntimeResult.h"
#include "runtime/session/UiLocalization.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{

namespace
{

using ReplayExports::IsFlag;
using ReplayExports::Refused;
using ReplayExports::TextsOf;
using ReplayExports::TextsValid;

// The limit holds for each list on its own: 64 event lists and 64 playlists may come together, but
// a 65th row in either refuses the whole settings record.
constexpr std::uint64_t kMaximumInitialRows = 64;

// Lives on the heap behind the snapshot's owner pointer. The text views in the snapshot point into
// it, so they end when the snapshot is disposed.
struct OwnedReplaySettingsSnapshot
{
    RuntimeAbiTextOwner texts;
};

// Holds the segment array as well as the texts, since the snapshot hands out a raw pointer to
// both. They have to be freed together because the segment views point into the texts.
struct OwnedReplayBufferSnapshot
{
    RuntimeAbiTextOwner texts;
    std::vector<OrvexRuntimeReplayBufferSegmentView> segments;
};

// A kind that is neither of the two recorders is refused by the start, stop and snapshot exports.
// The mark exports are stricter and take the replay suite alone.
bool IsRecorderKind(std::uint32_t kind) noexcept
{
    return kind == ORVEX_RUNTIME_REPLAY_RECORDER_REPLAY_SUITE || kind == ORVEX_RUNTIME_REPLAY_RECORDER_INSTANT_REPLAY;
}

// Builds the whole record in a local, with its owner in a unique_ptr, and assigns it at the end.
// If a text copy throws, the owner is freed and the host's record stays as it was.
void FillBufferSnapshot(const Replay::ReplayBufferSnapshot& s, OrvexRuntimeReplayBufferSnapshot& out)
{
    auto owner = std::make_unique<OwnedReplayBufferSnapshot>();
    RuntimeAbiTextOwner& t = owner->texts;
    OrvexRuntimeReplayBufferSnapshot v{};
    v.size = sizeof(OrvexRuntimeReplayBufferSnapshot);
    // The session's kind is mapped back to the ABI's value. Anything that is not the instant
    // replay is reported as the replay suite.
    v.recorder_kind = s.kind == Replay::kInstantReplayKind ? ORVEX_RUNTIME_REPLAY_RECORDER_INSTANT_REPLAY
                                                           : ORVEX_RUNTIME_REPLAY_RECORDER_REPLAY_SUITE;
    // The host gets a state from 1 to 6; any other value, such as 0 or 7, is reported as stopped.
    v.state = s.state >= 1 && s.state <= 6 ? s.state : Replay::kReplayRecorderStopped;
    v.buffer_id = t.View(s.bufferId);
    // The converted path is a temporary that is gone after this line, so the view has to refer to
    // text kept by the owner.
    v.session_directory = t.View(Core::Paths::ToWideText(s.sessionFolder));
    v.current_segment_path = t.View(Core::Paths::ToWideText(s.currentMediaPath));
    v.width = s.width;
    v.height = s.height;
    v.fps_numerator = s.fpsNumerator;
    v.fps_denominator = s.fpsDenominator;
    v.include_audio = s.includeAudio ? 1u : 0u;
    v.storage_budget_bytes = s.maxBytes;
    v.bytes_per_second = s.estimatedBytesPerSecond;
    v.available_bytes = s.availableBytes;
    // Zero free bytes can mean a full disk or a size that could not be read. This flag tells the
    // two apart.
    v.available_bytes_known = s.availableBytesKnown ? 1u : 0u;
    v.remaining_seconds = s.remainingSeconds;
    v.buffer_seconds = s.retentionSeconds;
    v.segment_seconds = s.mediaFileDurationSeconds;
    v.segment_count = s.segmentCount;
    v.total_bytes = s.totalBytes;
    v.segment_video_frames = s.segmentVideoFrames;
    v.segment_audio_blocks = s.segmentAudioBlocks;
    v.captured_video_frames = s.capturedVideoFrames;
    v.captured_audio_blocks = s.capturedAudioBlocks;
    v.oldest_timestamp_ns = s.earliestCapturedTime;
    v.newest_timestamp_ns = s.latestCapturedTime;
    // A failure with a key shows the key's text in the user's language.
    const std::wstring failure =
        s.lastFailure.message_key.empty() ? s.lastFailure.message : UiMessage(s.lastFailure.message_key);
    // The text is cleaned for display before it is stored. The raw code goes out separately in
    // error_code, so the host need not parse the message.
    v.error_message = t.View(SanitizeUserVisibleRuntimeText(failure));
    v.error_detail = t.View(std::wstring_view{});
    v.error_code = static_cast<std::uint32_t>(s.lastFailure.code);
    // The array is filled completely before its address is taken below. Adding a segment after
    // that could move the array and leave the record pointing at freed memory.
    owner->segments.reserve(s.segments.size());
    for (const Replay::ReplayBufferSegmentSnapshot& segment : s.segments)
    {
        // The segment's own texts go into the same owner as the record's, so a single dispose
        // releases them all.
        owner->segments.push_back(ReplayExports::SegmentView(t, segment));
    }
    // An empty list is given as null with a count of zero, not as a pointer to nothing.
    v.segments = owner->segments.empty() ? nullptr : owner->segments.data();
    v.segment_view_count = owner->segments.size();
    // Release comes last, once nothing more can throw. From here on the host's record is the one
    // holder of the memory, and dispose has to free it.
    v.owner = owner.release();
    out = v;
}

// Owns the session rows and the texts those rows point into, so a row must not be used after the
// list has been disposed.
struct OwnedReplaySessionList
{
    RuntimeAbiTextOwner texts;
    std::vector<OrvexRuntimeReplaySessionView> views;
};

// A catalog is named by its folder or by a collection; a saved session only by its
// collection.
bool CatalogSelectionValid(const char16_t* sessionDirectory, const char16_t* collectionId,
                           const char16_t* savedSessionId)
{
    // Null and an empty string both count as not given, so the host may send either for a field it
    // does not use.
    const auto given = [](const char16_t* text) { return text != nullptr && text[0] != u'\0'; };
    if (!given(sessionDirectory) && !given(collectionId))
    {
        return false;
    }
    // A collection with a saved session passes, and so does a folder with a collection. A folder
    // with a saved session is refused even if a collection is given too.
    return !given(savedSessionId) || (given(collectionId) && !given(sessionDirectory));
}

// Checks everything about the record but the contents of the selected ids. Those are checked by
// the export itself, which answers them with a different message.
bool MutationArgsValid(const OrvexRuntimeReplayCatalogMutationArgs* a) noexcept
{
    // The order matters: null and size come first, as no other field can be read before they hold.
    // Patch fields may be set only with operation 8. Input slots need the flag, a pointer and at
    // most 4096 entries. The flag with a count of zero also passes and means a selection that is
    // empty, as opposed to no selection at all.
    return a != nullptr && a->size == sizeof(OrvexRuntimeReplayCatalogMutationArgs) &&
           CatalogSelectionValid(a->session_directory, a->collection_id, a->saved_session_id) && a->operation >= 1 &&
           a->operation <= 24 && (a->scope == 1 || a->scope == 2) && IsFlag(a->enabled) &&
           IsFlag(a->has_in_timestamp) && IsFlag(a->has_out_timestamp) && IsFlag(a->has_selected_input_slots) &&
           a->patch_fields <= Replay::kReplayPatchAllFields && (a->patch_fields == 0 || a->operation == 8) &&
           TextsValid(a->tag_names, a->tag_name_count) &&
           (a->selected_input_slot_count == 0 ||
            (a->selected_input_slot_count <= 4096 && a->selected_input_slots != nullptr &&
             a->has_selected_input_slots == 1)) &&
           (a->selected_id_count == 0 ||
            (a->selected_id_count <= Replay::kReplayMaxSelectedIds && a->selected_ids != nullptr));
}

// Copies a record that MutationArgsValid has accepted; it checks nothing itself. The collection
// and saved session ids are not part of the request, so the caller passes them to the session
// separately.
Replay::ReplayCatalogMutationRequest RequestOf(const OrvexRuntimeReplayCatalogMutationArgs& a)
{
    Replay::ReplayCatalogMutationRequest r;
    r.session_directory = Core::Paths::FromWideText(Abi::FromAbiText(a.session_directory));
    // The check has already limited the number to 1 to 24, and the cast relies on that.
    r.operation = static_cast<Replay::ReplayCatalogMutationOperation>(a.operation);
    // Scope 2 is the playlist. The check leaves 1 as the only other value, and that becomes the
    // event scope.
    r.scope = a.scope == 2 ? Replay::ReplayTagScope::Playlist : Replay::ReplayTagScope::Event;
    r.tag_id = Abi::FromAbiText(a.tag_id);
    r.event_list_id = Abi::FromAbiText(a.event_list_id);
    r.event_id = Abi::FromAbiText(a.event_id);
    r.selected_ids = TextsOf(a.selected_ids, a.selected_id_count);
    r.clip_id = Abi::FromAbiText(a.clip_id);
    r.playlist_id = Abi::FromAbiText(a.playlist_id);
    r.item_id = Abi::FromAbiText(a.item_id);
    r.source_clip_id = Abi::FromAbiText(a.source_clip_id);
    r.name = Abi::FromAbiText(a.name);
    r.tab_name = Abi::FromAbiText(a.tab_name);
    r.display_name = Abi::FromAbiText(a.display_name);
    r.number = a.number;
    r.sort_order = a.sort_order;
    r.enabled = a.enabled != 0;
    r.has_in_timestamp = a.has_in_timestamp != 0;
    r.has_out_timestamp = a.has_out_timestamp != 0;
    r.in_timestamp_ns = a.in_timestamp_ns;
    r.out_timestamp_ns = a.out_timestamp_ns;
    r.speed_percent = a.speed_percent;
    r.tag_names = TextsOf(a.tag_names, a.tag_name_count);
    // Copied apart from the slots themselves, because an empty vector alone cannot say whether the
    // host selected nothing or sent no selection.
    r.has_selected_input_slots = a.has_selected_input_slots != 0;
    // With a count of zero the pointer may be null, so it is not touched and the vector stays
    // empty.
    if (a.selected_input_slot_count != 0)
    {
        r.selected_input_slots.assign(a.selected_input_slots, a.selected_input_slots + a.selected_input_slot_count);
    }
    r.primary_angle_slot = a.primary_angle_slot;
    r.transition_name = Abi::FromAbiText(a.transition_name);
    r.audio_level_percent = a.audio_level_percent;
    r.memo = Abi::FromAbiText(a.memo);
    // The bits are passed on as they came. They are non-zero only for operation 8, and the check
    // has kept them within the known fields.
    r.patch_fields = a.patch_fields;
    return r;
}

// Validates one of the two initial lists. A count of zero is valid whatever the pointer is, so a
// host without rows can send null.
bool RowsValid(const OrvexRuntimeReplayInitialCatalogRow* rows, std::uint64_t count) noexcept
{
    if (count == 0)
    {
        return true;
    }
    // The count is limited before the loop, so a wild value cannot make it read far past the
    // host's array.
    if (rows == nullptr || count > kMaximumInitialRows)
    {
        return false;
    }
    for (std::uint64_t index = 0; index < count; ++index)
    {
        // The rows are stepped through with this build's row size. If the host's rows had another
        // size, the second row would already be read from the wrong place, so each row states its
        // own size.
        if (rows[index].size != sizeof(OrvexRuntimeReplayInitialCatalogRow) || !IsFlag(rows[index].enabled))
        {
            return false;
        }
    }
    return true;
}

// Refuses the whole record for one bad field, so settings are not applied in part. The inputs text
// is left out here; set_settings decodes it once the session is known.
bool SettingsArgsValid(const OrvexRuntimeReplaySettingsArgs* args) noexcept
{
    if (args == nullptr || args->size != sizeof(OrvexRuntimeReplaySettingsArgs))
    {
        return false;
    }
    // The flags are gathered so that one loop can check them. A new flag must be added here too,
    // or StateOf would take any non-zero value as true without a complaint.
    const std::uint32_t flags[] = {args->replay_suite_enabled,
                                   args->use_layout_settings,
                                   args->auto_delete_low_disk,
                                   args->double_click_plays,
                                   args->sort_new_by_time,
                                   args->continue_after_events,
                                   args->automatically_take_to_output,
                                   args->play_audio_below_100,
                                   args->transitions_match_speed,
                                   args->show_active_angle,
                                   args->show_all_angles,
                                   args->show_channel_cards,
                                   args->instant_replay_enabled,
                                   args->keep_collection_values};
    for (const std::uint32_t flag : flags)
    {
        if (!IsFlag(flag))
        {
            return false;
        }
    }
    // Quality knows two values, 1 and 2. The other numbers, such as sizes and seconds, are not
    // checked here and go to the session as they are.
    return (args->quality == 1 || args->quality == 2) &&
           RowsValid(args->initial_event_lists, args->initial_event_list_count) &&
           RowsValid(args->initial_playlists, args->initial_playlist_count);
}

// Relies on RowsValid having accepted the rows, which bounds the count to 64 and makes the pointer
// usable whenever the count is not zero. The names are copied, so the host may free its array
// after the call.
std::vector<ReplayInitialCatalogRowState> RowsOf(const OrvexRuntimeReplayInitialCatalogRow* rows, std::uint64_t count)
{
    std::vector<ReplayInitialCatalogRowState> states;
    states.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t index = 0; index < count; ++index)
    {
        // This is positional initialisation, so the order number, name, tab name, enabled must
        // match the order of the fields in the state.
        states.push_back(ReplayInitialCatalogRowState{rows[index].number, Abi::FromAbiText(rows[index].name),
                                                      Abi::FromAbiText(rows[index].tab_name),
                                                      rows[index].enabled != 0});
    }
    return states;
}

// Turns a checked record into the session's form. Two fields are left out on purpose of the split:
// inputs needs decoding that can fail, and keep_collection_values is an argument of the session
// call. The caller handles both.
ReplaySettingsState StateOf(const OrvexRuntimeReplaySettingsArgs& a)
{
    ReplaySettingsState s;
    s.replay_suite_enabled = a.replay_suite_enabled != 0;
    s.recording_folder = Abi::FromAbiText(a.recording_folder);
    s.width = a.width;
    s.height = a.height;
    s.fps_numerator = a.fps_numerator;
    s.fps_denominator = a.fps_denominator;
    s.quality = a.quality;
    s.use_layout_settings = a.use_layout_settings != 0;
    s.buffer_seconds = a.buffer_seconds;
    s.low_disk_reserve_bytes = a.low_disk_reserve_bytes;
    s.auto_delete_low_disk = a.auto_delete_low_disk != 0;
    s.file_prefix = Abi::FromAbiText(a.file_prefix);
    s.file_suffix = Abi::FromAbiText(a.file_suffix);
    s.pre_roll_seconds = a.pre_roll_seconds;
    s.post_roll_seconds = a.post_roll_seconds;
    s.event_id_digits = a.event_id_digits;
    s.playback_audio_source = Abi::FromAbiText(a.playback_audio_source);
    s.master_audio_primary_bus = Abi::FromAbiText(a.master_audio_primary_bus);
    s.master_audio_secondary_bus = Abi::FromAbiText(a.master_audio_secondary_bus);
    s.double_click_plays = a.double_click_plays != 0;
    s.sort_new_by_time = a.sort_new_by_time != 0;
    s.continue_after_events = a.continue_after_events != 0;
    s.automatically_take_to_output = a.automatically_take_to_output != 0;
    s.play_audio_below_100 = a.play_audio_below_100 != 0;
    s.transitions_match_speed = a.transitions_match_speed != 0;
    s.show_active_angle = a.show_active_angle != 0;
    s.show_all_angles = a.show_all_angles != 0;
    s.show_channel_cards = a.show_channel_cards != 0;
    s.quick_a_seconds = a.quick_a_seconds;
    s.quick_b_seconds = a.quick_b_seconds;
    s.quick_c_seconds = a.quick_c_seconds;
    s.collection_id = Abi::FromAbiText(a.collection_id);
    s.next_slot = a.next_slot;
    s.transition_in = Abi::FromAbiText(a.transition_in);
    s.transition_out = Abi::FromAbiText(a.transition_out);
    s.transition_event = Abi::FromAbiText(a.transition_event);
    s.transition_playlist = Abi::FromAbiText(a.transition_playlist);
    s.music_file_path = Abi::FromAbiText(a.music_file_path);
    s.music_volume_percent = a.music_volume_percent;
    s.instant_replay_enabled = a.instant_replay_enabled != 0;
    s.instant_replay_output_folder = Abi::FromAbiText(a.instant_replay_output_folder);
    s.instant_replay_maximum_seconds = a.instant_replay_maximum_seconds;
    // Both lists are copied with their rows, and a list that was not given becomes an empty
    // vector.
    s.initial_event_lists = RowsOf(a.initial_event_lists, a.initial_event_list_count);
    s.initial_playlists = RowsOf(a.initial_playlists, a.initial_playlist_count);
    return s;
}

// The reverse of StateOf, with the texts placed in a heap owner. A field added to the settings has
// to be added in both functions, or it is lost on the way in or out. The initial event lists and
// playlists are not written to this record.
void FillSnapshot(const ReplaySettingsState& s, OrvexRuntimeReplaySettingsSnapshot& out)
{
    auto owner = std::make_unique<OwnedReplaySettingsSnapshot>();
    RuntimeAbiTextOwner& t = owner->texts;
    OrvexRuntimeReplaySettingsSnapshot v{};
    v.size = sizeof(OrvexRuntimeReplaySettingsSnapshot);
    v.replay_suite_enabled = s.replay_suite_enabled ? 1u : 0u;
    v.recording_folder = t.View(s.recording_folder);
    v.width = static_cast<std::uint32_t>(s.width);
    v.height = static_cast<std::uint32_t>(s.height);
    v.fps_numerator = static_cast<std::uint32_t>(s.fps_numerator);
    v.fps_denominator = static_cast<std::uint32_t>(s.fps_denominator);
    v.quality = s.quality;
    v.use_layout_settings = s.use_layout_settings ? 1u : 0u;
    v.buffer_seconds = s.buffer_seconds;
    v.low_disk_reserve_bytes = s.low_disk_reserve_bytes;
    v.auto_delete_low_disk = s.auto_delete_low_disk ? 1u : 0u;
    v.file_prefix = t.View(s.file_prefix);
    v.file_suffix = t.View(s.file_suffix);
    v.pre_roll_seconds = s.pre_roll_seconds;
    v.post_roll_seconds = s.post_roll_seconds;
    v.event_id_digits = s.event_id_digits;
    v.playback_audio_source = t.View(s.playback_audio_source);
    v.master_audio_primary_bus = t.View(s.master_audio_primary_bus);
    v.master_audio_secondary_bus = t.View(s.master_audio_secondary_bus);
    v.double_click_plays = s.double_click_plays ? 1u : 0u;
    v.sort_new_by_time = s.sort_new_by_time ? 1u : 0u;
    v.continue_after_events = s.continue_after_events ? 1u : 0u;
    v.automatically_take_to_output = s.automatically_take_to_output ? 1u : 0u;
    v.play_audio_below_100 = s.play_audio_below_100 ? 1u : 0u;
    v.transitions_match_speed = s.transitions_match_speed ? 1u : 0u;
    v.show_active_angle = s.show_active_angle ? 1u : 0u;
    v.show_all_angles = s.show_all_angles ? 1u : 0u;
    v.show_channel_cards = s.show_channel_cards ? 1u : 0u;
    v.quick_a_seconds = s.quick_a_seconds;
    v.quick_b_seconds = s.quick_b_seconds;
    v.quick_c_seconds = s.quick_c_seconds;
    v.collection_id = t.View(s.collection_id);
    // The inputs travel as one text. DecodeReplayInputs reads the same kind of text when the
    // settings are set, so the host can send back what it got here.
    v.inputs = t.View(Core::EncodeReplayInputs(s.inputs));
    v.next_slot = s.next_slot;
    v.transition_in = t.View(s.transition_in);
    v.transition_out = t.View(s.transition_out);
    v.transition_event = t.View(s.transition_event);
    v.transition_playlist = t.View(s.transition_playlist);
    v.music_file_path = t.View(s.music_file_path);
    v.music_volume_percent = s.music_volume_percent;
    v.instant_replay_enabled = s.instant_replay_enabled ? 1u : 0u;
    v.instant_replay_output_folder = t.View(s.instant_replay_output_folder);
    v.instant_replay_maximum_seconds = s.instant_replay_maximum_seconds;
    // Ownership passes to the record after the last text has been stored. Until then an exception
    // would free the owner by itself.
    v.owner = owner.release();
    out = v;
}

} // namespace

// Reads the session's settings into a snapshot that the host must dispose. The record is written
// only when the copy succeeded, so after a failure there is nothing to free.
OrvexRuntimeStatus orvex_runtime_replay_get_settings_implementation(OrvexRuntimeHandle handle,
                                                                    OrvexRuntimeReplaySettingsSnapshot* snapshot)
{
    // Other than the string outputs, which are cleared for the host, this record has to arrive
    // empty. FillSnapshot overwrites it, and an owner still in it would be lost.
    if (!IsEmptyRecordOfSize(snapshot))
    {
        return Refused(L"native.f18ed6ad98564357");
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   ReplaySettingsState state;
                                   if (RuntimeResult copied = session->CopyReplaySettings(state);
                                       copied.code != RuntimeCode::Success)
                                   {
                                       return ToStatus(copied);
                                   }
                                   FillSnapshot(state, *snapshot);
                                   return OkStatus();
                               });
}

// The type named here must be the one FillSnapshot allocated, because the owner pointer in the
// record does not carry its type.
void orvex_runtime_replay_settings_snapshot_dispose_implementation(OrvexRuntimeReplaySettingsSnapshot* snapshot)
{
    DisposeOwnedRecord<OwnedReplaySettingsSnapshot>(snapshot);
}

// Replaces the settings as a whole. The checks come in two stages: the fixed fields before the
// handle is resolved, and the inputs text after it. Both come before the session is asked to
// change anything.
OrvexRuntimeStatus orvex_runtime_replay_set_settings_implementation(OrvexRuntimeHandle handle,
                                                                    const OrvexRuntimeReplaySettingsArgs* args)
{
    if (!SettingsArgsValid(args))
    {
        return Refused(L"native.a64a88915be1e5c3");
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   ReplaySettingsState state = StateOf(*args);
                                   // The inputs are decoded straight into the state. If the text
                                   // cannot be read the call ends here, and the state built so far
                                   // is dropped without reaching the session.
                                   if (Core::DecodeReplayInputs(Abi::FromAbiText(args->inputs), state.inputs).Failed())
                                   {
                                       return Refused(L"replay.inputs.invalid.RuntimeAbi1");
                                   }
                                   // The state is not used again, so it is moved with its texts
                                   // and lists instead of copied.
                                   return ToStatus(
                                       session->SetReplaySettings(std::move(state), args->keep_collection_values != 0));
                               });
}

// Derives the folder from the stored settings instead of keeping a setting of its own. The host's
// string is emptied first, so each later failure leaves a valid empty string in it.
OrvexRuntimeStatus orvex_runtime_replay_get_default_export_folder_implementation(OrvexRuntimeHandle handle,
                                                                                 OrvexRuntimeOwnedString* folder)
{
    if (folder == nullptr)
    {
        return Refused(L"native.88da7d0f76836a16");
    }
    // The old contents are wiped and not freed, so a string from an earlier call must be released
    // before it is passed in again.
    std::memset(static_cast<void*>(folder), 0, sizeof(*folder));
    folder->size = OwnedStringSize;
    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>& session)
        {
            ReplaySettingsState state;
            if (RuntimeResult copied = session->CopyReplaySettings(state); copied.code != RuntimeCode::Success)
            {
                return ToStatus(copied);
            }
            // Without this check, an empty folder joined with the name below would give a relative
            // "Exports", which depends on the current directory.
            if (state.recording_folder.empty())
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_NOT_FOUND, UiMessage(L"native.6604e8c22dd442b8"));
            }
            // The path is tidied as text and the disk is not read, so the folder need not exist. A
            // recording folder of Media/../Replays gives Replays/Exports.
            const std::filesystem::path exports =
                (Core::Paths::FromWideText(state.recording_folder) / "Exports").lexically_normal();
            *folder = MakeOwnedString(Core::Paths::ToWideText(exports));
            return OkStatus();
        });
}

OrvexRuntimeStatus
orvex_runtime_replay_validate_recording_folder_implementation(OrvexRuntimeHandle handle,
                                                              const OrvexRuntimeReplayRecordingFolderArgs* args)
{
    // The reserved field must be zero, so that it can be given a meaning later without old hosts
    // sending stray values. A null folder is refused here, while an empty one is left to the
    // session to judge.
    if (args == nullptr || args->size != sizeof(OrvexRuntimeReplayRecordingFolderArgs) || args->folder == nullptr ||
        args->reserved != 0)
    {
        return Refused(L"native.e073eee55a6601f1");
    }
    return WithResolvedRuntime(
        handle, [&](const std::shared_ptr<ApplicationSession>& session)
        { return ToStatus(session->ValidateReplayRecordingFolder(Abi::FromAbiText(args->folder))); });
}

// Takes nothing but the handle and asks for no confirmation, so the host has to be sure before it
// calls.
OrvexRuntimeStatus orvex_runtime_replay_delete_all_implementation(OrvexRuntimeHandle handle)
{
    return WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return ToStatus(session->DeleteAllReplayContent({})); });
}

// Lists the sessions of a collection as rows in one disposable snapshot. Both the query and the
// output record are checked before the handle is resolved, and the output is written only when the
// whole list has been built.
OrvexRuntimeStatus orvex_runtime_replay_list_sessions_implementation(OrvexRuntimeHandle handle,
                                                                     const OrvexRuntimeReplaySessionListQuery* query,
                                                                     OrvexRuntimeReplaySessionListSnapshot* snapshot)
{
    if (query == nullptr || query->size != sizeof(OrvexRuntimeReplaySessionListQuery) || query->reserved != 0 ||
        !IsEmptyRecordOfSize(snapshot))
    {
        return Refused(L"native.54078b101635af89");
    }
    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>& session)
        {
            Replay::ReplaySessionListResult listed;
            if (RuntimeResult result = session->ListReplaySessions(listed, Abi::FromAbiText(query->collection_id));
                result.code != RuntimeCode::Success)
            {
                return ToStatus(result);
            }
            auto owner = std::make_unique<OwnedReplaySessionList>();
            // Room for all rows is made at once. The address of the array is taken after the loop,
            // when no row will be added any more.
            owner->views.reserve(listed.entries.size());
            for (const Replay::ReplaySessionListEntry& entry : listed.entries)
            {
                const Replay::ReplayBufferManifest& manifest = entry.manifest;
                OrvexRuntimeReplaySessionView view{};
                view.size = sizeof(OrvexRuntimeReplaySessionView);
                view.session_directory = owner->texts.View(Core::Paths::ToWideText(manifest.sessionFolder));
                view.buffer_id = owner->texts.View(manifest.sessionName);
                view.collection_name = owner->texts.View(manifest.settings.collectionText);
                // An unknown state is reported as 5 here, unlike the buffer snapshot, which
                // reports the stopped constant for it.
                view.state = manifest.state >= 1 && manifest.state <= 6 ? manifest.state : 5u;
                // A session that could not be read is still listed. It has this flag at 0, and the
                // code and message below say why, so the host can show it instead of hiding it.
                view.readable = entry.available ? 1u : 0u;
                view.is_recording_folder = entry.isCurrentLocation ? 1u : 0u;
                view.first_write_time_ms = entry.earliestModifiedMs;
                view.last_write_time_ms = entry.latestModifiedMs;
                view.total_bytes = manifest.totalBytes;
                view.segment_count = manifest.segments.size();
                view.oldest_timestamp_ns = manifest.earliestCapturedTime;
                view.newest_timestamp_ns = manifest.latestCapturedTime;
                view.error_code = static_cast<std::uint32_t>(entry.result.code);
                // The message belongs to this row alone; one bad session does not make the whole
                // call fail.
                view.error_message = owner->texts.View(SanitizeUserVisibleRuntimeText(entry.result.message));
                view.saved_session_id = owner->texts.View(entry.savedSessionId);
                // The row is copied into the array. Its text pointers stay right, since they refer
                // to the owner and not to the local view.
                owner->views.push_back(view);
            }
            OrvexRuntimeReplaySessionListSnapshot filled{};
            filled.size = sizeof(OrvexRuntimeReplaySessionListSnapshot);
            // With no sessions the pointer is null and the count is zero. The call still succeeds,
            // and the snapshot has an owner to dispose.
            filled.sessions = owner->views.empty() ? nullptr : owner->views.data();
            filled.session_count = owner->views.size();
            // The rows and texts now belong to the local record, and the plain assignment that
            // follows hands them to the host.
            filled.owner = owner.release();
            *snapshot = filled;
            return OkStatus();
        });
}

// Frees the rows and their texts in one step; the type must match the one that the list call
// released into the record.
void orvex_runtime_replay_session_list_snapshot_dispose_implementation(OrvexRuntimeReplaySessionListSnapshot* snapshot)
{
    DisposeOwnedRecord<OwnedReplaySessionList>(snapshot);
}

// Sends the event and playlist tag texts to one catalog. The catalog is chosen by the same rules
// as for a catalog edit, so a folder and a saved session cannot be combined.
OrvexRuntimeStatus orvex_runtime_replay_sync_tags_implementation(OrvexRuntimeHandle handle,
                                                                 const OrvexRuntimeReplayTagSyncArgs* args)
{
    if (args == nullptr || args->size != sizeof(OrvexRuntimeReplayTagSyncArgs) || args->reserved != 0 ||
        !CatalogSelectionValid(args->session_directory, args->collection_id, args->saved_session_id))
    {
        return Refused(L"native.f03de2769bff0c5f");
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   // The folder is turned into a path, while both ids stay text.
                                   // When the catalog is named by its collection, the folder may
                                   // be empty.
                                   return ToStatus(session->SyncReplayTags(
                                       Core::Paths::FromWideText(Abi::FromAbiText(args->session_directory)),
                                       Abi::FromAbiText(args->event_tags), Abi::FromAbiText(args->playlist_tags),
                                       Abi::FromAbiText(args->collection_id),
                                       Abi::FromAbiText(args->saved_session_id)));
                               });
}

// Fills a record of plain numbers. It holds no owner and no texts, so unlike the other snapshots
// it needs no dispose and may be reused for the next call.
OrvexRuntimeStatus orvex_runtime_replay_get_recording_storage_estimate_implementation(
    OrvexRuntimeHandle handle, const OrvexRuntimeReplayRecordingEstimateArgs* args,
    OrvexRuntimeReplayRecordingEstimateSnapshot* snapshot)
{
    // Both pointers are tested before either size is read. Because the output can be reused, it is
    // checked for its size and reserved field, not for being empty.
    if (args == nullptr || snapshot == nullptr || args->size != sizeof(OrvexRuntimeReplayRecordingEstimateArgs) ||
        snapshot->size != sizeof(OrvexRuntimeReplayRecordingEstimateSnapshot) || args->reserved != 0 ||
        snapshot->reserved != 0 || (args->quality != 1 && args->quality != 2) || !IsFlag(args->use_layout_settings))
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(L"native.a9c23d6dcec223dc"));
    }
    // The numbers are cleared once the arguments have passed, so a failed estimate shows zeros and
    // not the values of an earlier call. A refusal above leaves the record untouched.
    snapshot->available_bytes = 0;
    snapshot->bytes_per_second = 0;
    snapshot->estimated_seconds = 0;
    snapshot->bitrate_kbps = 0;
    snapshot->input_count = 0;
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   Replay::ReplayRecordingStorageEstimate estimate;
                                   // The values come from the arguments and not from the stored
                                   // settings, so the host can ask about choices the user has not
                                   // saved yet.
                                   const RuntimeResult estimated = session->EstimateReplayRecordingStorage(
                                       Abi::FromAbiText(args->recording_folder), args->width, args->height,
                                       args->fps_numerator, args->fps_denominator, args->quality,
                                       args->use_layout_settings != 0, Abi::FromAbiText(args->inputs), args->next_slot,
                                       estimate);
                                   // The results are copied on success alone; after a failure the
                                   // zeros stay, and the status returned below tells the host why.
                                   if (estimated.Succeeded())
                                   {
                                       snapshot->available_bytes = estimate.available_bytes;
                                       snapshot->bytes_per_second = estimate.bytes_per_second;
                                       snapshot->estimated_seconds = estimate.estimated_seconds;
                                       snapshot->bitrate_kbps = estimate.bitrate_kbps;
                                       snapshot->input_count = estimate.input_count;
                                   }
                                   return ToStatus(estimated);
                               });
}

// Checks the configuration, copies the feed description and starts the recorder of the given kind
// on it.
OrvexRuntimeStatus orvex_runtime_replay_start_buffer_implementation(OrvexRuntimeHandle handle,
                                                                    const OrvexRuntimeReplayBufferConfig* config)
{
    // The feed is a record inside the record and carries its own size. Both have to match, as the
    // outer size says nothing about how the host filled in the inner one.
    if (config == nullptr || config->size != sizeof(OrvexRuntimeReplayBufferConfig) ||
        !IsRecorderKind(config->recorder_kind) || config->buffer_id == nullptr || config->storage_root == nullptr ||
        config->reserved != 0 || config->feed.size != sizeof(OrvexRuntimeDisplayFeedDescriptor))
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"Replay buffer start arguments are not valid.");
    }
    // The feed is converted before the handle is resolved, and it is labelled as the program
    // display whichever recorder is started.
    const Graphics::DisplayFeedDescriptor feed = CopyDisplayFeed(ORVEX_RUNTIME_DISPLAY_KIND_PROGRAM, config->feed);
    return WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return ToStatus(session->StartReplayBuffer(config->recorder_kind, feed)); });
}

// Uses the same argument record as mark_in but checks less of it: the event list number and the
// time source have no meaning for a stop and are not looked at.
OrvexRuntimeStatus orvex_runtime_replay_stop_buffer_implementation(OrvexRuntimeHandle handle,
                                                                   const OrvexRuntimeReplayBufferControlArgs* args)
{
    if (args == nullptr || args->size != sizeof(OrvexRuntimeReplayBufferControlArgs) ||
        !IsRecorderKind(args->recorder_kind) || args->reserved != 0)
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"Replay buffer stop arguments are not valid.");
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   // The timeout goes to the session in milliseconds as the host
                                   // gave it; no limit is applied here.
                                   return ToStatus(session->StopReplayBuffer(args->recorder_kind,
                                                                             Abi::FromAbiText(args->buffer_id),
                                                                             args->timeout_milliseconds));
                               });
}

// The record is input and output at once: the host writes the recorder kind into it to say which
// recorder it asks about. It must otherwise be empty, and it has to be disposed after a success.
OrvexRuntimeStatus orvex_runtime_replay_get_buffer_snapshot_implementation(OrvexRuntimeHandle handle,
                                                                           OrvexRuntimeReplayBufferSnapshot* snapshot)
{
    if (!IsEmptyRecordOfSize(snapshot) || !IsRecorderKind(snapshot->recorder_kind))
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"Replay buffer status output is not valid.");
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   // The kind is read from the record before FillBufferSnapshot
                                   // starts, and the record is overwritten only at that function's
                                   // end, so reading and writing the same record do not clash.
                                   FillBufferSnapshot(session->ReplayBufferSnapshot(snapshot->recorder_kind),
                                                      *snapshot);
                                   return OkStatus();
                               });
}

// Releases the segment array and all texts together, so neither the segment rows nor their paths
// may be used afterwards.
void orvex_runtime_replay_buffer_snapshot_dispose_implementation(OrvexRuntimeReplayBufferSnapshot* snapshot)
{
    DisposeOwnedRecord<OwnedReplayBufferSnapshot>(snapshot);
}

// Sets the start of an event that mark_event can later finish when its use_mark_in flag is set. An
// event list number of 0 is refused, so numbering starts at 1.
OrvexRuntimeStatus orvex_runtime_replay_mark_in_implementation(OrvexRuntimeHandle handle,
                                                               const OrvexRuntimeReplayBufferControlArgs* args)
{
    // Marks exist for the replay suite alone, so the kind is compared with that value instead of
    // going through IsRecorderKind. The time source must lie from 1 to 4.
    if (args == nullptr || args->size != sizeof(OrvexRuntimeReplayBufferControlArgs) ||
        args->recorder_kind != ORVEX_RUNTIME_REPLAY_RECORDER_REPLAY_SUITE || args->event_list_number == 0 ||
        args->time_source < 1 || args->time_source > 4 || args->reserved != 0)
    {
        return Refused(L"native.dcac82597debc10d");
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   return ToStatus(session->MarkReplayIn(args->recorder_kind,
                                                                         Abi::FromAbiText(args->buffer_id),
                                                                         args->event_list_number, args->time_source));
                               });
}

// Creates an event and returns its id. The output string is checked and emptied before the
// arguments are looked at, so the host can read it safely after each failure but a null pointer.
OrvexRuntimeStatus orvex_runtime_replay_mark_event_implementation(OrvexRuntimeHandle handle,
                                                                  const OrvexRuntimeReplayEventMarkArgs* args,
                                                                  OrvexRuntimeOwnedString* eventId)
{
    if (eventId == nullptr)
    {
        return Refused(L"native.58b63093b44e30ef");
    }
    std::memset(static_cast<void*>(eventId), 0, sizeof(*eventId));
    eventId->size = OwnedStringSize;
    // The event's range can be given in three ways, and one is enough: an in and out time in
    // order, a duration, or an earlier in mark. In 5 and out 9 pass alone. In 9 and out 5 are
    // refused, unless a duration or the in mark is given as well.
    const bool valid = args != nullptr && args->size == sizeof(OrvexRuntimeReplayEventMarkArgs) &&
                       args->recorder_kind == ORVEX_RUNTIME_REPLAY_RECORDER_REPLAY_SUITE && args->reserved == 0 &&
                       IsFlag(args->use_mark_in) && args->time_source >= 1 && args->time_source <= 4 &&
                       ((args->in_timestamp_ns > 0 && args->in_timestamp_ns < args->out_timestamp_ns) ||
                        args->duration_seconds != 0 || args->use_mark_in == 1);
    if (!valid)
    {
        return Refused(L"native.3830d0cb5a826fc9");
    }
    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>& session)
        {
            Replay::ReplayEventMarkRequest request;
            request.buffer_id = Abi::FromAbiText(args->buffer_id);
            request.name = Abi::FromAbiText(args->name);
            request.tag = Abi::FromAbiText(args->tag);
            // The list number is passed on unchecked, whereas mark_in refuses 0.
            request.event_list_number = args->event_list_number;
            request.duration_seconds = args->duration_seconds;
            // Both times go along even when the range came from a duration or the in mark, so the
            // session receives all three and decides which one to use.
            request.in_timestamp_ns = args->in_timestamp_ns;
            request.out_timestamp_ns = args->out_timestamp_ns;
            // With the flag set, the request is an out mark that relies on the in mark made
            // before; otherwise it describes a whole event by itself.
            request.kind =
                args->use_mark_in != 0 ? Replay::ReplayEventMarkKind::Out : Replay::ReplayEventMarkKind::Whole;
            // The range 1 to 4 was checked above, and the cast depends on it. A new time source
            // needs that check widened here and in mark_in.
            request.time_source = static_cast<Replay::ReplayEventMarkRequest::TimeSource>(args->time_source);
            Replay::ReplayEventMarkResult result;
            if (RuntimeResult marked = session->MarkReplayEvent(args->recorder_kind, std::move(request), result);
                marked.code != RuntimeCode::Success)
            {
                return ToStatus(marked);
            }
            *eventId = MakeOwnedString(result.event_id);
            return OkStatus();
        });
}

// One entry point for all 24 catalog operations. The record is checked for form here, and whether
// the named entities fit the operation is left to the session. The id the session reports is
// returned as an owned string.
OrvexRuntimeStatus orvex_runtime_replay_mutate_catalog_implementation(OrvexRuntimeHandle handle,
                                                                      const OrvexRuntimeReplayCatalogMutationArgs* args,
                                                                      OrvexRuntimeOwnedString* entityId)
{
    if (entityId == nullptr)
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                          L"Replay catalog mutation requires an entity id receiver.");
    }
    std::memset(static_cast<void*>(entityId), 0, sizeof(*entityId));
    entityId->size = OwnedStringSize;
    if (!MutationArgsValid(args))
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"Replay catalog mutation arguments are not valid.");
    }
    // This comes after MutationArgsValid, which has bounded the count and made sure of the
    // pointer, so the ids can be walked. It is kept apart so that a bad id gets the editor's
    // message and not the general one.
    if (args->selected_id_count != 0 && !TextsValid(args->selected_ids, args->selected_id_count))
    {
        return Refused(L"automation.replay.editorRejected.ApplicationSession.MutateReplayCatalog");
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   Replay::ReplayCatalogMutationResult result;
                                   // The request is built inside the call and can be handed over
                                   // as a temporary. The ids that select the catalog go beside it.
                                   if (RuntimeResult mutated = session->MutateReplayCatalog(
                                           RequestOf(*args), Abi::FromAbiText(args->collection_id),
                                           Abi::FromAbiText(args->saved_session_id), result);
                                       mutated.code != RuntimeCode::Success)
                                   {
                                       return ToStatus(mutated);
                                   }
                                   *entityId = MakeOwnedString(result.entity_id);
                                   return OkStatus();
                               });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_replay_get_settings(OrvexRuntimeHandle runtime, OrvexRuntimeReplaySettingsSnapshot* snapshot)
{
    return GuardStatusExport([&] { return orvex_runtime_replay_get_settings_implementation(runtime, snapshot); });
}

// The host calls this once for each settings snapshot it received, when it has finished with the
// texts.
extern "C" ORVEX_EXPORT void
orvex_runtime_replay_settings_snapshot_dispose(OrvexRuntimeReplaySettingsSnapshot* snapshot)
{
    GuardVoidExport([&] { orvex_runtime_replay_settings_snapshot_dispose_implementation(snapshot); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_replay_set_settings(OrvexRuntimeHandle runtime,
                                                                             const OrvexRuntimeReplaySettingsArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_replay_set_settings_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_replay_get_default_export_folder(OrvexRuntimeHandle runtime, OrvexRuntimeOwnedString* folder)
{
    return GuardStatusExport(
        [&] { return orvex_runtime_replay_get_default_export_folder_implementation(runtime, folder); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_replay_validate_recording_folder(
    OrvexRuntimeHandle runtime, const OrvexRuntimeReplayRecordingFolderArgs* args)
{
    return GuardStatusExport([&]
                             { return orvex_runtime_replay_validate_recording_folder_implementation(runtime, args); });
}

// Forwards the handle alone, so the status is all that the host learns about the deletion.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_replay_delete_all(OrvexRuntimeHandle runtime)
{
    return GuardStatusExport([&] { return orvex_runtime_replay_delete_all_implementation(runtime); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_replay_list_sessions(OrvexRuntimeHandle runtime, const OrvexRuntimeReplaySessionListQuery* query,
                                   OrvexRuntimeReplaySessionListSnapshot* snapshot)
{
    return GuardStatusExport([&]
                             { return orvex_runtime_replay_list_sessions_implementation(runtime, query, snapshot); });
}

extern "C" ORVEX_EXPORT void
orvex_runtime_replay_session_list_snapshot_dispose(OrvexRuntimeReplaySessionListSnapshot* snapshot)
{
    GuardVoidExport([&] { orvex_runtime_replay_session_list_snapshot_dispose_implementation(snapshot); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_replay_sync_tags(OrvexRuntimeHandle runtime,
                                                                          const OrvexRuntimeReplayTagSyncArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_replay_sync_tags_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_replay_get_recording_storage_estimate(
    OrvexRuntimeHandle runtime, const OrvexRuntimeReplayRecordingEstimateArgs* args,
    OrvexRuntimeReplayRecordingEstimateSnapshot* snapshot)
{
    return GuardStatusExport(
        [&] { return orvex_runtime_replay_get_recording_storage_estimate_implementation(runtime, args, snapshot); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_replay_start_buffer(OrvexRuntimeHandle runtime, const OrvexRuntimeReplayBufferConfig* config)
{
    return GuardStatusExport([&] { return orvex_runtime_replay_start_buffer_implementation(runtime, config); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_replay_stop_buffer(OrvexRuntimeHandle runtime, const OrvexRuntimeReplayBufferControlArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_replay_stop_buffer_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_replay_get_buffer_snapshot(OrvexRuntimeHandle runtime, OrvexRuntimeReplayBufferSnapshot* snapshot)
{
    return GuardStatusExport([&]
                             { return orvex_runtime_replay_get_buffer_snapshot_implementation(runtime, snapshot); });
}

// To poll a recorder with one record, the host disposes it, sets the recorder kind again and then
// asks for the next snapshot.
extern "C" ORVEX_EXPORT void orvex_runtime_replay_buffer_snapshot_dispose(OrvexRuntimeReplayBufferSnapshot* snapshot)
{
    GuardVoidExport([&] { orvex_runtime_replay_buffer_snapshot_dispose_implementation(snapshot); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_replay_mark_in(OrvexRuntimeHandle runtime,
                                                                        const OrvexRuntimeReplayBufferControlArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_replay_mark_in_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_replay_mark_event(OrvexRuntimeHandle runtime,
                                                                           const OrvexRuntimeReplayEventMarkArgs* args,
                                                                           OrvexRuntimeOwnedString* event_id)
{
    return GuardStatusExport([&] { return orvex_runtime_replay_mark_event_implementation(runtime, args, event_id); });
}

// The entity id is an owned string, which the host has to release itself before it reuses the
// variable.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_replay_mutate_catalog(
    OrvexRuntimeHandle runtime, const OrvexRuntimeReplayCatalogMutationArgs* args, OrvexRuntimeOwnedString* entity_id)
{
    return GuardStatusExport([&]
                             { return orvex_runtime_replay_mutate_catalog_implementation(runtime, args, entity_id); });
}
