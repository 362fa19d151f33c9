/*
 * Checks the text lists and flags that callers of the replay exports hand in, copies accepted
 * texts into wide strings, describes a recorded segment, and declares the bodies that exports and
 * control jobs have in common. Checking and copying are separate steps: TextsValid has to pass
 * before TextsOf walks a list, because the copy tests neither the array pointer nor the entries. A
 * rejected argument is answered through Refused, which turns a message key into a status. The
 * helpers keep no state of their own.
 */
#pragma once

// What the replay exports share: the checks of text lists and flags in argument
// records, their conversion, and the view of one recorded segment.

#include "orvex/runtime/replay.h"

#include "foundation/text/Paths.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/replay/ReplayCatalog.h"
#include "runtime/session/UiLocalization.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Runtime::ReplayExports
{

// Flags travel as 32-bit numbers, so a caller can send more than true or false. With an unsigned
// type one comparison is enough: 0 and 1 pass, while 2 or 0xFFFFFFFF (a -1 stored as unsigned)
// does not.
inline bool IsFlag(std::uint32_t value) noexcept
{
    return value <= 1;
}

// Null and the empty text count alike as no text. The null test has to come first, since the
// second test reads the first code unit; nothing past it is read, so a text of blanks still counts
// as text.
inline bool HasText(const char16_t* text) noexcept
{
    return text != nullptr && text[0] != u'\0';
}

// A list of `count` texts: none when the count is 0, else a non-null array without null
// entries.
inline bool TextsValid(const char16_t* const* texts, std::uint64_t count) noexcept
{
    // With a count of 0 the pointer is not looked at, so null and non-null arrays both pass, and
    // TextsOf then gives an empty vector.
    if (count == 0)
    {
        return true;
    }
    if (texts == nullptr)
    {
        return false;
    }
    for (std::uint64_t index = 0; index < count; ++index)
    {
        // FromAbiText would read a null entry as an empty text, so without this test a missing
        // entry would slip through as "". A non-null entry of length zero passes; a caller that
        // needs content has to ask HasText as well.
        if (texts[index] == nullptr)
        {
            return false;
        }
    }
    return true;
}

// The texts of a list that TextsValid accepted.
inline std::vector<std::wstring> TextsOf(const char16_t* const* texts, std::uint64_t count)
{
    std::vector<std::wstring> copied;
    copied.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t index = 0; index < count; ++index)
    {
        // A text with an unpaired surrogate makes the conversion throw std::invalid_argument. The
        // texts copied so far are freed with the vector, and under GuardStatusExport the caller
        // gets the boundary failure status rather than status 1.
        copied.push_back(Abi::FromAbiText(texts[index]));
    }
    return copied;
}

// Status 1 with the text of a localization key.
inline OrvexRuntimeStatus Refused(std::wstring_view key)
{
    // The arguments left out take MakeStatus's defaults: severity error, recoverability
    // abandon-operation, no component and no operation.
    return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(key));
}

inline OrvexRuntimeReplayBufferSegmentView SegmentView(RuntimeAbiTextOwner& texts,
                                                       const Replay::ReplayBufferSegmentSnapshot& segment)
{
    OrvexRuntimeReplayBufferSegmentView view{};
    view.size = sizeof(OrvexRuntimeReplayBufferSegmentView);
    // The wide path is a temporary that ends with this statement, so the view is made through the
    // caller's text owner instead of pointing at it. The numbers below are plain copies.
    view.file_path = texts.View(Core::Paths::ToWideText(segment.path));
    view.bytes = segment.sizeBytes;
    view.start_timestamp_ns = segment.startTime;
    view.end_timestamp_ns = segment.endTime;
    view.video_frame_count = segment.videoFrames;
    view.audio_block_count = segment.audioBlocks;
    return view;
}

} // namespace Orvex::Native::Runtime::ReplayExports

namespace Orvex::Native::Runtime
{

// Fills `record` with views of the catalog, which the record's owner keeps until the
// record is disposed: every tag, event list, event, clip (all events' clips in one
// array, each event naming its range), playlist and playlist item, in catalog order.
OrvexRuntimeStatus HandOutReplayCatalogSnapshot(Replay::ReplayCatalogSnapshot catalog,
                                                OrvexRuntimeReplayCatalogSnapshot& record);

// The bodies behind the replay control exports that the replay control jobs run too.
OrvexRuntimeStatus orvex_runtime_replay_swap_program_preview_implementation(OrvexRuntimeHandle handle);
// The bodies declared here are not noexcept. What one of them throws reaches its caller, so
// whoever runs it outside an export needs a frame such as GuardStatusExport around it.
OrvexRuntimeStatus orvex_runtime_replay_toggle_event_input_implementation(OrvexRuntimeHandle handle,
                                                                          std::uint32_t inputSlot);
OrvexRuntimeStatus
orvex_runtime_replay_control_channels_implementation(OrvexRuntimeHandle handle,
                                                     const OrvexRuntimeReplayPlaybackTargetControlArgs* args);
OrvexRuntimeStatus
orvex_runtime_replay_load_timeline_preview_implementation(OrvexRuntimeHandle handle,
                                                          const OrvexRuntimeReplayTimelinePreviewArgs* args);
OrvexRuntimeStatus
orvex_runtime_replay_play_linked_event_queues_implementation(OrvexRuntimeHandle handle,
                                                             const OrvexRuntimeReplayLinkedEventQueuePlaybackArgs* args);
OrvexRuntimeStatus
orvex_runtime_replay_play_last_event_implementation(OrvexRuntimeHandle handle,
                                                    const OrvexRuntimeReplayLastEventPlaybackArgs* args);
OrvexRuntimeStatus
orvex_runtime_replay_set_control_target_implementation(OrvexRuntimeHandle handle,
                                                       const OrvexRuntimeReplayControlTargetArgs* args);
OrvexRuntimeStatus orvex_runtime_replay_set_channel_input_implementation(OrvexRuntimeHandle handle,
                                                                         const OrvexRuntimeReplayChannelInputArgs* args);
OrvexRuntimeStatus orvex_runtime_replay_set_music_enabled_implementation(OrvexRuntimeHandle handle,
                                                                         const OrvexRuntimeReplayMusicControlArgs* args);
OrvexRuntimeStatus
orvex_runtime_replay_set_channel_audio_enabled_implementation(OrvexRuntimeHandle handle,
                                                              const OrvexRuntimeReplayPlaybackControlArgs* args);
OrvexRuntimeStatus
orvex_runtime_replay_push_channel_to_preview_implementation(OrvexRuntimeHandle handle,
                                                            const OrvexRuntimeReplayPlaybackControlArgs* args);
OrvexRuntimeStatus orvex_runtime_replay_sync_channels_implementation(OrvexRuntimeHandle handle,
                                                                     const OrvexRuntimeReplayChannelSyncArgs* args);
OrvexRuntimeStatus orvex_runtime_replay_set_quad_input_implementation(OrvexRuntimeHandle handle,
                                                                      const OrvexRuntimeReplayQuadInputArgs* args);
OrvexRuntimeStatus
orvex_runtime_replay_play_linked_playlist_implementation(OrvexRuntimeHandle handle,
                                                         const OrvexRuntimeReplayLinkedPlaylistPlaybackArgs* args);
OrvexRuntimeStatus orvex_runtime_replay_play_playlist_implementation(OrvexRuntimeHandle handle,
                                                                     const OrvexRuntimeReplayPlaylistPlaybackArgs* args);
OrvexRuntimeStatus orvex_runtime_replay_set_settings_implementation(OrvexRuntimeHandle handle,
                                                                    const OrvexRuntimeReplaySettingsArgs* args);
OrvexRuntimeStatus
orvex_runtime_replay_validate_recording_folder_implementation(OrvexRuntimeHandle handle,
                                                              const OrvexRuntimeReplayRecordingFolderArgs* args);
OrvexRuntimeStatus orvex_runtime_replay_export_tag_file_implementation(OrvexRuntimeHandle handle,
                                                                       const OrvexRuntimeReplayTagFileExportArgs* args);
OrvexRuntimeStatus orvex_runtime_replay_sync_tags_implementation(OrvexRuntimeHandle handle,
                                                                 const OrvexRuntimeReplayTagSyncArgs* args);
// Besides the const arguments this body takes a writable record, so its answer can have two parts:
// the returned status and the snapshot.
OrvexRuntimeStatus orvex_runtime_replay_get_recording_storage_estimate_implementation(
    OrvexRuntimeHandle handle, const OrvexRuntimeReplayRecordingEstimateArgs* args,
    OrvexRuntimeReplayRecordingEstimateSnapshot* snapshot);

} // namespace Orvex::Native::Runtime
