#ifndef ORVEX_RUNTIME_REPLAY_H
#define ORVEX_RUNTIME_REPLAY_H

/* The replay settings of the active collection and the default folder of replay
 * exports. Every record starts with its size; "flag" fields are 0 or 1. Texts in
 * argument records are zero-terminated UTF-16 (null reads as empty); texts in the
 * settings snapshot stay valid until it is disposed. */

#include "orvex/runtime/displays.h"
#include "orvex/runtime/types.h"

/* One numbered event list or playlist a new replay catalog starts with. */
typedef struct OrvexRuntimeReplayInitialCatalogRow
{
    uint32_t size; /* 32 */
    uint32_t number;
    const OrvexRuntimeChar16* name;
    const OrvexRuntimeChar16* tab_name;
    uint32_t enabled; /* flag */
    uint32_t reserved;
} OrvexRuntimeReplayInitialCatalogRow;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayInitialCatalogRow) == 32,
                            "OrvexRuntimeReplayInitialCatalogRow size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayInitialCatalogRow, enabled) == 24,
                            "OrvexRuntimeReplayInitialCatalogRow.enabled");

/* The settings to save. `inputs` is the JSON input list
 * ([{"Slot":1,"SceneId":"…","AudioSourceId":"…","StorageFolder":"…"},…]). Each row
 * array holds at most 64 rows; a count of 0 may come with a null pointer. With
 * keep_collection_values set, the stored Replay and instant replay switches, the
 * instant replay folder and length, the channel cards switch and the quick mark
 * lengths stay as they are, and the call fails when collection_id is no longer the
 * active collection. */
typedef struct OrvexRuntimeReplaySettingsArgs
{
    uint32_t size; /* 328 */
    uint32_t replay_suite_enabled;
    const OrvexRuntimeChar16* recording_folder;
    uint32_t width;
    uint32_t height;
    uint32_t fps_numerator;
    uint32_t fps_denominator;
    uint32_t quality; /* 1 or 2 */
    uint32_t use_layout_settings;
    int64_t buffer_seconds;
    int64_t low_disk_reserve_bytes;
    uint32_t auto_delete_low_disk;
    uint32_t reserved0;
    const OrvexRuntimeChar16* file_prefix;
    const OrvexRuntimeChar16* file_suffix;
    int64_t pre_roll_seconds;
    int64_t post_roll_seconds;
    int64_t event_id_digits;
    const OrvexRuntimeChar16* playback_audio_source;
    const OrvexRuntimeChar16* master_audio_primary_bus;
    const OrvexRuntimeChar16* master_audio_secondary_bus;
    uint32_t double_click_plays;
    uint32_t sort_new_by_time;
    uint32_t continue_after_events;
    uint32_t automatically_take_to_output;
    uint32_t play_audio_below_100;
    uint32_t transitions_match_speed;
    uint32_t show_active_angle;
    uint32_t show_all_angles;
    uint32_t show_channel_cards;
    uint32_t reserved1;
    int64_t quick_a_seconds;
    int64_t quick_b_seconds;
    int64_t quick_c_seconds;
    const OrvexRuntimeChar16* collection_id;
    const OrvexRuntimeChar16* inputs;
    int64_t next_slot;
    const OrvexRuntimeChar16* transition_in;
    const OrvexRuntimeChar16* transition_out;
    const OrvexRuntimeChar16* transition_event;
    const OrvexRuntimeChar16* transition_playlist;
    const OrvexRuntimeChar16* music_file_path;
    double music_volume_percent;
    uint32_t instant_replay_enabled;
    uint32_t reserved2;
    const OrvexRuntimeChar16* instant_replay_output_folder;
    int64_t instant_replay_maximum_seconds;
    const OrvexRuntimeReplayInitialCatalogRow* initial_event_lists;
    uint64_t initial_event_list_count;
    const OrvexRuntimeReplayInitialCatalogRow* initial_playlists;
    uint64_t initial_playlist_count;
    uint32_t keep_collection_values;
    uint32_t reserved3;
} OrvexRuntimeReplaySettingsArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplaySettingsArgs) == 328, "OrvexRuntimeReplaySettingsArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplaySettingsArgs, file_prefix) == 64,
                            "OrvexRuntimeReplaySettingsArgs.file_prefix");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplaySettingsArgs, double_click_plays) == 128,
                            "OrvexRuntimeReplaySettingsArgs.double_click_plays");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplaySettingsArgs, quick_a_seconds) == 168,
                            "OrvexRuntimeReplaySettingsArgs.quick_a_seconds");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplaySettingsArgs, collection_id) == 192,
                            "OrvexRuntimeReplaySettingsArgs.collection_id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplaySettingsArgs, music_volume_percent) == 256,
                            "OrvexRuntimeReplaySettingsArgs.music_volume_percent");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplaySettingsArgs, instant_replay_output_folder) == 272,
                            "OrvexRuntimeReplaySettingsArgs.instant_replay_output_folder");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplaySettingsArgs, initial_event_lists) == 288,
                            "OrvexRuntimeReplaySettingsArgs.initial_event_lists");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplaySettingsArgs, keep_collection_values) == 320,
                            "OrvexRuntimeReplaySettingsArgs.keep_collection_values");

/* The stored settings. The host sets size and leaves owner null; the runtime fills
 * the rest, and orvex_runtime_replay_settings_snapshot_dispose frees it. `inputs`
 * is the JSON input list. */
typedef struct OrvexRuntimeReplaySettingsSnapshot
{
    uint32_t size; /* 520 */
    uint32_t replay_suite_enabled;
    OrvexRuntimeTextView recording_folder;
    uint32_t width;
    uint32_t height;
    uint32_t fps_numerator;
    uint32_t fps_denominator;
    uint32_t quality;
    uint32_t use_layout_settings;
    int64_t buffer_seconds;
    int64_t low_disk_reserve_bytes;
    uint32_t auto_delete_low_disk;
    uint32_t reserved0;
    OrvexRuntimeTextView file_prefix;
    OrvexRuntimeTextView file_suffix;
    int64_t pre_roll_seconds;
    int64_t post_roll_seconds;
    int64_t event_id_digits;
    OrvexRuntimeTextView playback_audio_source;
    OrvexRuntimeTextView master_audio_primary_bus;
    OrvexRuntimeTextView master_audio_secondary_bus;
    uint32_t double_click_plays;
    uint32_t sort_new_by_time;
    uint32_t continue_after_events;
    uint32_t automatically_take_to_output;
    uint32_t play_audio_below_100;
    uint32_t transitions_match_speed;
    uint32_t show_active_angle;
    uint32_t show_all_angles;
    uint32_t show_channel_cards;
    uint32_t reserved1;
    int64_t quick_a_seconds;
    int64_t quick_b_seconds;
    int64_t quick_c_seconds;
    OrvexRuntimeTextView collection_id;
    OrvexRuntimeTextView inputs;
    int64_t next_slot;
    OrvexRuntimeTextView transition_in;
    OrvexRuntimeTextView transition_out;
    OrvexRuntimeTextView transition_event;
    OrvexRuntimeTextView transition_playlist;
    OrvexRuntimeTextView music_file_path;
    double music_volume_percent;
    uint32_t instant_replay_enabled;
    uint32_t reserved2;
    OrvexRuntimeTextView instant_replay_output_folder;
    int64_t instant_replay_maximum_seconds;
    void* owner;
} OrvexRuntimeReplaySettingsSnapshot;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplaySettingsSnapshot) == 520,
                            "OrvexRuntimeReplaySettingsSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplaySettingsSnapshot, width) == 32,
                            "OrvexRuntimeReplaySettingsSnapshot.width");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplaySettingsSnapshot, file_prefix) == 80,
                            "OrvexRuntimeReplaySettingsSnapshot.file_prefix");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplaySettingsSnapshot, double_click_plays) == 224,
                            "OrvexRuntimeReplaySettingsSnapshot.double_click_plays");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplaySettingsSnapshot, collection_id) == 288,
                            "OrvexRuntimeReplaySettingsSnapshot.collection_id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplaySettingsSnapshot, music_volume_percent) == 464,
                            "OrvexRuntimeReplaySettingsSnapshot.music_volume_percent");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplaySettingsSnapshot, owner) == 512,
                            "OrvexRuntimeReplaySettingsSnapshot.owner");

/* A folder the host picked for recording. */
typedef struct OrvexRuntimeReplayRecordingFolderArgs
{
    uint32_t size; /* 24 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* folder; /* required */
    uint64_t reserved;                /* 0 */
} OrvexRuntimeReplayRecordingFolderArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayRecordingFolderArgs) == 24,
                            "OrvexRuntimeReplayRecordingFolderArgs size");

/* Which sessions to list: with a collection id (which must be the active one) every
 * readable session also carries its saved session id. */
typedef struct OrvexRuntimeReplaySessionListQuery
{
    uint32_t size;     /* 16 */
    uint32_t reserved; /* 0 */
    const OrvexRuntimeChar16* collection_id;
} OrvexRuntimeReplaySessionListQuery;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplaySessionListQuery) == 16,
                            "OrvexRuntimeReplaySessionListQuery size");

/* One recorded session: what its manifest says and whether its media is there. */
typedef struct OrvexRuntimeReplaySessionView
{
    uint32_t size; /* 200 */
    uint32_t reserved0;
    OrvexRuntimeTextView session_directory;
    OrvexRuntimeTextView buffer_id;
    OrvexRuntimeTextView collection_name;
    uint32_t state; /* 1..6 */
    uint32_t readable;
    uint32_t is_recording_folder;
    uint32_t reserved1;
    int64_t first_write_time_ms;
    int64_t last_write_time_ms;
    uint64_t total_bytes;
    uint64_t segment_count;
    int64_t oldest_timestamp_ns;
    int64_t newest_timestamp_ns;
    uint32_t error_code;
    uint32_t reserved2;
    OrvexRuntimeTextView error_message;
    OrvexRuntimeTextView saved_session_id;
} OrvexRuntimeReplaySessionView;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplaySessionView) == 200, "OrvexRuntimeReplaySessionView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplaySessionView, state) == 80,
                            "OrvexRuntimeReplaySessionView.state");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplaySessionView, error_code) == 144,
                            "OrvexRuntimeReplaySessionView.error_code");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplaySessionView, saved_session_id) == 176,
                            "OrvexRuntimeReplaySessionView.saved_session_id");

/* The sessions, current recording folder first, then newest first. The host sets size
 * and leaves owner null; freed by orvex_runtime_replay_session_list_snapshot_dispose. */
typedef struct OrvexRuntimeReplaySessionListSnapshot
{
    uint32_t size; /* 32 */
    uint32_t reserved;
    const OrvexRuntimeReplaySessionView* sessions;
    uint64_t session_count;
    void* owner;
} OrvexRuntimeReplaySessionListSnapshot;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplaySessionListSnapshot) == 32,
                            "OrvexRuntimeReplaySessionListSnapshot size");

/* The tag texts to make a catalog's event and playlist tags. The catalog is named by
 * its session folder or by a collection (with a saved session id, by the collection
 * alone). */
typedef struct OrvexRuntimeReplayTagSyncArgs
{
    uint32_t size; /* 56 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* session_directory;
    const OrvexRuntimeChar16* event_tags;
    const OrvexRuntimeChar16* playlist_tags;
    uint32_t reserved; /* 0 */
    uint32_t reserved1;
    const OrvexRuntimeChar16* collection_id;
    const OrvexRuntimeChar16* saved_session_id;
} OrvexRuntimeReplayTagSyncArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayTagSyncArgs) == 56, "OrvexRuntimeReplayTagSyncArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayTagSyncArgs, collection_id) == 40,
                            "OrvexRuntimeReplayTagSyncArgs.collection_id");

/* 1 the multi-input replay recorder, 2 the instant replay recorder. */
#define ORVEX_RUNTIME_REPLAY_RECORDER_REPLAY_SUITE 1u
#define ORVEX_RUNTIME_REPLAY_RECORDER_INSTANT_REPLAY 2u

/* Stop (recorder_kind 1 or 2, an optional buffer id that must be the running one, a
 * wait of timeout_milliseconds) and Mark In (recorder_kind 1, the event bank number,
 * time source 1 automatic, 2 live edge, 3 review position, 4 live edge and review). */
typedef struct OrvexRuntimeReplayBufferControlArgs
{
    uint32_t size; /* 32 */
    uint32_t recorder_kind;
    const OrvexRuntimeChar16* buffer_id;
    uint32_t event_list_number;
    uint32_t timeout_milliseconds;
    uint32_t time_source;
    uint32_t reserved; /* 0 */
} OrvexRuntimeReplayBufferControlArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayBufferControlArgs) == 32,
                            "OrvexRuntimeReplayBufferControlArgs size");

/* A recording start: the recorder (1 replay, 2 instant replay) and the picture it
 * records. Both texts must be given; neither names where the media go, which the
 * replay settings decide (the replay recorder's buffer is the active collection, the
 * instant replay recorder's "__orvex_instant_replay"). */
typedef struct OrvexRuntimeReplayBufferConfig
{
    uint32_t size; /* 168 */
    uint32_t recorder_kind;
    const OrvexRuntimeChar16* buffer_id;
    const OrvexRuntimeChar16* storage_root;
    OrvexRuntimeDisplayFeedDescriptor feed; /* its size 136 */
    uint32_t reserved;                      /* 0 */
} OrvexRuntimeReplayBufferConfig;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayBufferConfig) == 168, "OrvexRuntimeReplayBufferConfig size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayBufferConfig, storage_root) == 16,
                            "OrvexRuntimeReplayBufferConfig.storage_root");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayBufferConfig, feed) == 24,
                            "OrvexRuntimeReplayBufferConfig.feed");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayBufferConfig, reserved) == 160,
                            "OrvexRuntimeReplayBufferConfig.reserved");

/* What an estimate of the recording time is asked for: the folder, format and JSON
 * input list to use instead of the stored ones (the input numbers checked against
 * next_slot); every other replay setting as stored. */
typedef struct OrvexRuntimeReplayRecordingEstimateArgs
{
    uint32_t size; /* 64 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* recording_folder;
    uint32_t width;
    uint32_t height;
    uint32_t fps_numerator;
    uint32_t fps_denominator;
    uint32_t quality;             /* 1 or 2 */
    uint32_t use_layout_settings; /* flag */
    const OrvexRuntimeChar16* inputs;
    uint64_t next_slot;
    uint64_t reserved; /* 0 */
} OrvexRuntimeReplayRecordingEstimateArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayRecordingEstimateArgs) == 64,
                            "OrvexRuntimeReplayRecordingEstimateArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayRecordingEstimateArgs, inputs) == 40,
                            "OrvexRuntimeReplayRecordingEstimateArgs.inputs");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayRecordingEstimateArgs, reserved) == 56,
                            "OrvexRuntimeReplayRecordingEstimateArgs.reserved");

/* The replay panel's own preferences as a replay job carries them (32 bytes): whether
 * the channel cards show, and the three quick mark lengths, stored as they are. */
typedef struct OrvexRuntimeReplayPanelPreferencesArgs
{
    uint32_t size; /* 32 */
    uint32_t show_channel_cards; /* flag */
    int64_t quick_a_seconds;
    int64_t quick_b_seconds;
    int64_t quick_c_seconds;
} OrvexRuntimeReplayPanelPreferencesArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayPanelPreferencesArgs) == 32,
                            "OrvexRuntimeReplayPanelPreferencesArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayPanelPreferencesArgs, quick_a_seconds) == 8,
                            "OrvexRuntimeReplayPanelPreferencesArgs.quick_a_seconds");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayPanelPreferencesArgs, quick_c_seconds) == 24,
                            "OrvexRuntimeReplayPanelPreferencesArgs.quick_c_seconds");

/* The estimate: free space of the volumes involved, the data rate of all inputs, the
 * seconds until the first volume is full, the video bitrate and the inputs counted.
 * The host sets size and leaves reserved zero. */
typedef struct OrvexRuntimeReplayRecordingEstimateSnapshot
{
    uint32_t size; /* 48 */
    uint32_t reserved0;
    uint64_t available_bytes;
    uint64_t bytes_per_second;
    uint64_t estimated_seconds;
    uint64_t bitrate_kbps;
    uint32_t input_count;
    uint32_t reserved; /* 0 */
} OrvexRuntimeReplayRecordingEstimateSnapshot;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayRecordingEstimateSnapshot) == 48,
                            "OrvexRuntimeReplayRecordingEstimateSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayRecordingEstimateSnapshot, input_count) == 40,
                            "OrvexRuntimeReplayRecordingEstimateSnapshot.input_count");

/* One recorded segment file. */
typedef struct OrvexRuntimeReplayBufferSegmentView
{
    uint32_t size; /* 72 */
    uint32_t reserved;
    OrvexRuntimeTextView file_path;
    uint64_t bytes;
    int64_t start_timestamp_ns;
    int64_t end_timestamp_ns;
    uint64_t video_frame_count;
    uint64_t audio_block_count;
} OrvexRuntimeReplayBufferSegmentView;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayBufferSegmentView) == 72,
                            "OrvexRuntimeReplayBufferSegmentView size");

/* A recorder's state and figures. The host sets size and recorder_kind and leaves
 * owner null; freed by orvex_runtime_replay_buffer_snapshot_dispose. A recorder that
 * does not exist reads as stopped (state 5) with zero figures. */
typedef struct OrvexRuntimeReplayBufferSnapshot
{
    uint32_t size; /* 304 */
    uint32_t recorder_kind;
    uint32_t state; /* 1 configured, 2 starting, 3 active, 4 stopping, 5 stopped, 6 failed */
    uint32_t reserved0;
    OrvexRuntimeTextView buffer_id;
    OrvexRuntimeTextView session_directory;
    OrvexRuntimeTextView current_segment_path;
    uint32_t width;
    uint32_t height;
    uint32_t fps_numerator;
    uint32_t fps_denominator;
    uint32_t include_audio;
    uint32_t reserved1;
    uint64_t storage_budget_bytes;
    uint64_t bytes_per_second;
    uint64_t available_bytes;
    uint32_t available_bytes_known;
    uint32_t reserved2;
    uint64_t remaining_seconds;
    uint32_t buffer_seconds;
    uint32_t segment_seconds;
    uint64_t segment_count;
    uint64_t total_bytes;
    uint64_t segment_video_frames;
    uint64_t segment_audio_blocks;
    uint64_t captured_video_frames;
    uint64_t captured_audio_blocks;
    int64_t oldest_timestamp_ns;
    int64_t newest_timestamp_ns;
    OrvexRuntimeTextView error_message;
    OrvexRuntimeTextView error_detail;
    uint32_t error_code;
    uint32_t reserved3;
    const OrvexRuntimeReplayBufferSegmentView* segments;
    uint64_t segment_view_count;
    void* owner;
} OrvexRuntimeReplayBufferSnapshot;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayBufferSnapshot) == 304, "OrvexRuntimeReplayBufferSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayBufferSnapshot, width) == 88,
                            "OrvexRuntimeReplayBufferSnapshot.width");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayBufferSnapshot, storage_budget_bytes) == 112,
                            "OrvexRuntimeReplayBufferSnapshot.storage_budget_bytes");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayBufferSnapshot, remaining_seconds) == 144,
                            "OrvexRuntimeReplayBufferSnapshot.remaining_seconds");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayBufferSnapshot, error_message) == 224,
                            "OrvexRuntimeReplayBufferSnapshot.error_message");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayBufferSnapshot, segments) == 280,
                            "OrvexRuntimeReplayBufferSnapshot.segments");

/* A whole event (an in and out range, or the last duration_seconds) or, with
 * use_mark_in, the completion of the pending Mark In. */
typedef struct OrvexRuntimeReplayEventMarkArgs
{
    uint32_t size;          /* 72 */
    uint32_t recorder_kind; /* 1 */
    const OrvexRuntimeChar16* buffer_id;
    const OrvexRuntimeChar16* name;
    const OrvexRuntimeChar16* tag;
    uint32_t event_list_number;
    uint32_t duration_seconds;
    int64_t in_timestamp_ns;
    int64_t out_timestamp_ns;
    uint32_t use_mark_in; /* flag */
    uint32_t time_source; /* 1..4 */
    uint32_t reserved;    /* 0 */
    uint32_t reserved1;
} OrvexRuntimeReplayEventMarkArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayEventMarkArgs) == 72, "OrvexRuntimeReplayEventMarkArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayEventMarkArgs, use_mark_in) == 56,
                            "OrvexRuntimeReplayEventMarkArgs.use_mark_in");

/* One edit of a catalog (operations 1 to 24: tags, events, clips, event banks,
 * playlists and their items). The catalog is named by its session folder or by a
 * collection (with a saved session id, by the collection alone). */
typedef struct OrvexRuntimeReplayCatalogMutationArgs
{
    uint32_t size; /* 256 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* session_directory;
    uint32_t operation;
    uint32_t scope; /* 1 event tags, 2 playlist tags */
    const OrvexRuntimeChar16* tag_id;
    const OrvexRuntimeChar16* event_list_id;
    const OrvexRuntimeChar16* event_id;
    const OrvexRuntimeChar16* const* selected_ids;
    uint64_t selected_id_count; /* at most 1024 */
    const OrvexRuntimeChar16* clip_id;
    const OrvexRuntimeChar16* playlist_id;
    const OrvexRuntimeChar16* item_id;
    const OrvexRuntimeChar16* source_clip_id;
    const OrvexRuntimeChar16* name;
    const OrvexRuntimeChar16* tab_name;
    const OrvexRuntimeChar16* display_name;
    uint32_t number;
    uint32_t sort_order;
    uint32_t enabled;
    uint32_t has_in_timestamp;
    uint32_t has_out_timestamp;
    uint32_t reserved1;
    int64_t in_timestamp_ns;
    int64_t out_timestamp_ns;
    uint32_t speed_percent;
    uint32_t reserved2;
    const OrvexRuntimeChar16* const* tag_names;
    uint64_t tag_name_count;
    const uint32_t* selected_input_slots;
    uint64_t selected_input_slot_count; /* at most 4096 */
    uint32_t has_selected_input_slots;
    uint32_t primary_angle_slot;
    const OrvexRuntimeChar16* transition_name;
    double audio_level_percent;
    const OrvexRuntimeChar16* memo;
    uint32_t patch_fields; /* 0..63, with operation 8 only */
    uint32_t reserved3;
    const OrvexRuntimeChar16* collection_id;
    const OrvexRuntimeChar16* saved_session_id;
} OrvexRuntimeReplayCatalogMutationArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayCatalogMutationArgs) == 256,
                            "OrvexRuntimeReplayCatalogMutationArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayCatalogMutationArgs, selected_ids) == 48,
                            "OrvexRuntimeReplayCatalogMutationArgs.selected_ids");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayCatalogMutationArgs, number) == 120,
                            "OrvexRuntimeReplayCatalogMutationArgs.number");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayCatalogMutationArgs, in_timestamp_ns) == 144,
                            "OrvexRuntimeReplayCatalogMutationArgs.in_timestamp_ns");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayCatalogMutationArgs, tag_names) == 168,
                            "OrvexRuntimeReplayCatalogMutationArgs.tag_names");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayCatalogMutationArgs, has_selected_input_slots) == 200,
                            "OrvexRuntimeReplayCatalogMutationArgs.has_selected_input_slots");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayCatalogMutationArgs, audio_level_percent) == 216,
                            "OrvexRuntimeReplayCatalogMutationArgs.audio_level_percent");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayCatalogMutationArgs, patch_fields) == 232,
                            "OrvexRuntimeReplayCatalogMutationArgs.patch_fields");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayCatalogMutationArgs, saved_session_id) == 248,
                            "OrvexRuntimeReplayCatalogMutationArgs.saved_session_id");

/* A new default catalog (20 event lists, 20 playlists) named buffer_id. */
typedef struct OrvexRuntimeReplayDefaultCatalogQuery
{
    uint32_t size; /* 24 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* buffer_id; /* empty: "Darara Didir Session 1" */
    uint32_t reserved;                   /* 0 */
    uint32_t reserved1;
} OrvexRuntimeReplayDefaultCatalogQuery;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayDefaultCatalogQuery) == 24,
                            "OrvexRuntimeReplayDefaultCatalogQuery size");

/* A stored catalog: of collection_id (the active collection when empty), in
 * session_directory (the collection's recording folder when empty), or of a saved
 * session of the collection. With require_active_collection or a saved session id,
 * collection_id is required, must be the active collection and session_directory
 * must be empty. */
typedef struct OrvexRuntimeReplayCatalogQuery
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* session_directory;
    uint32_t require_active_collection; /* flag */
    uint32_t reserved1;
    const OrvexRuntimeChar16* collection_id;
    const OrvexRuntimeChar16* saved_session_id;
} OrvexRuntimeReplayCatalogQuery;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayCatalogQuery) == 40, "OrvexRuntimeReplayCatalogQuery size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayCatalogQuery, collection_id) == 24,
                            "OrvexRuntimeReplayCatalogQuery.collection_id");

/* The active collection's catalog of session_directory, keeping the events and
 * playlist items that carry every tag of tag_names and, with a search text, whose
 * tags or texts contain it. */
typedef struct OrvexRuntimeReplayCatalogFilterQuery
{
    uint32_t size; /* 48 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* session_directory; /* required */
    const OrvexRuntimeChar16* search_text;
    const OrvexRuntimeChar16* const* tag_names;
    uint64_t tag_name_count;
    uint32_t include_disabled; /* flag */
    uint32_t reserved;         /* 0 */
} OrvexRuntimeReplayCatalogFilterQuery;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayCatalogFilterQuery) == 48,
                            "OrvexRuntimeReplayCatalogFilterQuery size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayCatalogFilterQuery, include_disabled) == 40,
                            "OrvexRuntimeReplayCatalogFilterQuery.include_disabled");

/* One tag; scope 1 event tags, 2 playlist tags. */
typedef struct OrvexRuntimeReplayTagView
{
    uint32_t size; /* 64 */
    uint32_t reserved0;
    OrvexRuntimeTextView tag_id;
    OrvexRuntimeTextView name;
    uint32_t scope;
    uint32_t reserved;
} OrvexRuntimeReplayTagView;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayTagView) == 64, "OrvexRuntimeReplayTagView size");

/* One event bank. */
typedef struct OrvexRuntimeReplayEventListView
{
    uint32_t size; /* 96 */
    uint32_t reserved0;
    OrvexRuntimeTextView event_list_id;
    uint32_t number;
    uint32_t reserved1;
    OrvexRuntimeTextView name;
    OrvexRuntimeTextView tab_name;
    uint32_t enabled;
    uint32_t reserved;
} OrvexRuntimeReplayEventListView;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayEventListView) == 96, "OrvexRuntimeReplayEventListView size");

/* One event; its clips are clip_count entries of the snapshot's clips from
 * first_clip_index on. */
typedef struct OrvexRuntimeReplayEventView
{
    uint32_t size; /* 168 */
    uint32_t reserved0;
    OrvexRuntimeTextView event_id;
    OrvexRuntimeTextView event_list_id;
    uint32_t number;
    uint32_t sort_order;
    OrvexRuntimeTextView name;
    uint32_t enabled;
    uint32_t reserved;
    int64_t created_timestamp_ns;
    int64_t in_timestamp_ns;
    int64_t out_timestamp_ns;
    const OrvexRuntimeTextView* tags;
    uint64_t tag_count;
    const uint32_t* selected_input_slots;
    uint64_t selected_input_slot_count;
    uint64_t first_clip_index;
    uint64_t clip_count;
} OrvexRuntimeReplayEventView;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayEventView) == 168, "OrvexRuntimeReplayEventView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayEventView, created_timestamp_ns) == 96,
                            "OrvexRuntimeReplayEventView.created_timestamp_ns");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayEventView, first_clip_index) == 152,
                            "OrvexRuntimeReplayEventView.first_clip_index");

/* One recorded input of an event. */
typedef struct OrvexRuntimeReplayClipView
{
    uint32_t size; /* 168 */
    uint32_t reserved0;
    OrvexRuntimeTextView clip_id;
    OrvexRuntimeTextView event_id;
    OrvexRuntimeTextView session_directory;
    uint32_t input_slot;
    uint32_t reserved1;
    int64_t in_timestamp_ns;
    int64_t out_timestamp_ns;
    uint32_t speed_percent;
    uint32_t reserved2;
    const OrvexRuntimeTextView* tags;
    uint64_t tag_count;
    const OrvexRuntimeReplayBufferSegmentView* segments;
    uint64_t segment_count;
    OrvexRuntimeTextView comment;
} OrvexRuntimeReplayClipView;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayClipView) == 168, "OrvexRuntimeReplayClipView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayClipView, input_slot) == 80,
                            "OrvexRuntimeReplayClipView.input_slot");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayClipView, comment) == 144, "OrvexRuntimeReplayClipView.comment");

/* One playlist; its items are item_count entries of the snapshot's playlist_items
 * from first_item_index on. */
typedef struct OrvexRuntimeReplayPlaylistView
{
    uint32_t size; /* 112 */
    uint32_t reserved0;
    OrvexRuntimeTextView playlist_id;
    uint32_t number;
    uint32_t reserved1;
    OrvexRuntimeTextView name;
    OrvexRuntimeTextView tab_name;
    uint32_t enabled;
    uint32_t reserved;
    uint64_t first_item_index;
    uint64_t item_count;
} OrvexRuntimeReplayPlaylistView;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayPlaylistView) == 112, "OrvexRuntimeReplayPlaylistView size");

typedef struct OrvexRuntimeReplayPlaylistItemView
{
    uint32_t size; /* 216 */
    uint32_t reserved0;
    OrvexRuntimeTextView item_id;
    OrvexRuntimeTextView playlist_id;
    OrvexRuntimeTextView source_clip_id;
    uint32_t sort_order;
    uint32_t enabled;
    OrvexRuntimeTextView display_name;
    int64_t in_timestamp_ns;
    int64_t out_timestamp_ns;
    uint32_t speed_percent;
    uint32_t reserved1;
    const OrvexRuntimeTextView* tags;
    uint64_t tag_count;
    uint32_t primary_angle_slot;
    uint32_t reserved2;
    OrvexRuntimeTextView transition_name;
    double audio_level_percent;
    OrvexRuntimeTextView memo;
} OrvexRuntimeReplayPlaylistItemView;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayPlaylistItemView) == 216,
                            "OrvexRuntimeReplayPlaylistItemView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayPlaylistItemView, transition_name) == 160,
                            "OrvexRuntimeReplayPlaylistItemView.transition_name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayPlaylistItemView, memo) == 192,
                            "OrvexRuntimeReplayPlaylistItemView.memo");

/* A whole catalog. The host sets size and leaves owner null; freed by
 * orvex_runtime_replay_catalog_snapshot_dispose. Every array is null when empty. */
typedef struct OrvexRuntimeReplayCatalogSnapshot
{
    uint32_t size; /* 168 */
    uint32_t reserved0;
    OrvexRuntimeTextView session_directory;
    OrvexRuntimeTextView buffer_id;
    int64_t mark_in_timestamp_ns; /* 0: no pending Mark In */
    const OrvexRuntimeReplayTagView* tags;
    uint64_t tag_count;
    const OrvexRuntimeReplayEventListView* event_lists;
    uint64_t event_list_count;
    const OrvexRuntimeReplayEventView* events;
    uint64_t event_count;
    const OrvexRuntimeReplayClipView* clips;
    uint64_t clip_count;
    const OrvexRuntimeReplayPlaylistView* playlists;
    uint64_t playlist_count;
    const OrvexRuntimeReplayPlaylistItemView* playlist_items;
    uint64_t playlist_item_count;
    void* owner;
} OrvexRuntimeReplayCatalogSnapshot;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayCatalogSnapshot) == 168, "OrvexRuntimeReplayCatalogSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayCatalogSnapshot, mark_in_timestamp_ns) == 56,
                            "OrvexRuntimeReplayCatalogSnapshot.mark_in_timestamp_ns");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayCatalogSnapshot, owner) == 160,
                            "OrvexRuntimeReplayCatalogSnapshot.owner");

/* A tag file to read. */
typedef struct OrvexRuntimeReplayTagFileImportArgs
{
    uint32_t size; /* 24 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* file_path; /* required */
    uint32_t reserved;                   /* 0 */
    uint32_t reserved1;
} OrvexRuntimeReplayTagFileImportArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayTagFileImportArgs) == 24,
                            "OrvexRuntimeReplayTagFileImportArgs size");

/* A tag file to write from two tag texts (names separated by line breaks, commas or
 * semicolons). */
typedef struct OrvexRuntimeReplayTagFileExportArgs
{
    uint32_t size; /* 40 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* file_path; /* required */
    const OrvexRuntimeChar16* event_tags;
    const OrvexRuntimeChar16* playlist_tags;
    uint32_t reserved; /* 0 */
    uint32_t reserved1;
} OrvexRuntimeReplayTagFileExportArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayTagFileExportArgs) == 40,
                            "OrvexRuntimeReplayTagFileExportArgs size");

/* Fills a snapshot whose size is 520 and whose owner is null; code 1 otherwise. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_replay_get_settings(OrvexRuntimeHandle runtime,
                                                                       OrvexRuntimeReplaySettingsSnapshot* snapshot);
/* Null is ignored; leaves size 520 and every other field zero. */
ORVEX_RUNTIME_API void orvex_runtime_replay_settings_snapshot_dispose(OrvexRuntimeReplaySettingsSnapshot* snapshot);
/* Checks and saves the settings; nothing changes when a check fails. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_replay_set_settings(OrvexRuntimeHandle runtime,
                                                                       const OrvexRuntimeReplaySettingsArgs* args);
/* The recording folder joined with "Exports"; code 4 without a recording folder.
 * The string is cleared to size 32 before anything else. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_replay_get_default_export_folder(OrvexRuntimeHandle runtime,
                                                                                    OrvexRuntimeOwnedString* folder);
/* Success when the folder is empty, or is the current recording folder holding this
 * collection's session. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_replay_validate_recording_folder(
    OrvexRuntimeHandle runtime, const OrvexRuntimeReplayRecordingFolderArgs* args);
/* Deletes every recorded file and event of the active collection's replay session;
 * its event lists, playlists and tags stay. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_replay_delete_all(OrvexRuntimeHandle runtime);
/* Lists the active collection's recorded sessions. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_replay_list_sessions(OrvexRuntimeHandle runtime, const OrvexRuntimeReplaySessionListQuery* query,
                                   OrvexRuntimeReplaySessionListSnapshot* snapshot);
/* Null is ignored; leaves size 32 and every other field zero. */
ORVEX_RUNTIME_API void
orvex_runtime_replay_session_list_snapshot_dispose(OrvexRuntimeReplaySessionListSnapshot* snapshot);
/* Makes the selected catalog's event and playlist tags those of the two texts. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_replay_sync_tags(OrvexRuntimeHandle runtime,
                                                                    const OrvexRuntimeReplayTagSyncArgs* args);
/* Estimates how long the storage can record; the snapshot's figures are zeroed first. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_replay_get_recording_storage_estimate(
    OrvexRuntimeHandle runtime, const OrvexRuntimeReplayRecordingEstimateArgs* args,
    OrvexRuntimeReplayRecordingEstimateSnapshot* snapshot);
/* Starts the recorder of the config's recorder_kind. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_replay_start_buffer(OrvexRuntimeHandle runtime,
                                                                       const OrvexRuntimeReplayBufferConfig* config);
/* Stops the recorder of the kind. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_replay_stop_buffer(OrvexRuntimeHandle runtime,
                                                                      const OrvexRuntimeReplayBufferControlArgs* args);
/* Fills a snapshot of the recorder named by its recorder_kind. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_replay_get_buffer_snapshot(OrvexRuntimeHandle runtime, OrvexRuntimeReplayBufferSnapshot* snapshot);
/* Null is ignored; leaves size 304 and every other field zero. */
ORVEX_RUNTIME_API void orvex_runtime_replay_buffer_snapshot_dispose(OrvexRuntimeReplayBufferSnapshot* snapshot);
/* Opens an event at the mark time in the given bank. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_replay_mark_in(OrvexRuntimeHandle runtime,
                                                                  const OrvexRuntimeReplayBufferControlArgs* args);
/* Marks an event; event_id (required) is emptied first and receives the id of the
 * event made or completed. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_replay_mark_event(OrvexRuntimeHandle runtime,
                                                                     const OrvexRuntimeReplayEventMarkArgs* args,
                                                                     OrvexRuntimeOwnedString* event_id);
/* Applies one edit and stores the catalog; entity_id (required) is emptied first and
 * receives the id of what the edit made or changed. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_replay_mutate_catalog(
    OrvexRuntimeHandle runtime, const OrvexRuntimeReplayCatalogMutationArgs* args, OrvexRuntimeOwnedString* entity_id);

/* A new default catalog. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_replay_get_default_catalog(OrvexRuntimeHandle runtime, const OrvexRuntimeReplayDefaultCatalogQuery* query,
                                         OrvexRuntimeReplayCatalogSnapshot* snapshot);
/* A stored catalog. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_replay_get_catalog(OrvexRuntimeHandle runtime,
                                                                      const OrvexRuntimeReplayCatalogQuery* query,
                                                                      OrvexRuntimeReplayCatalogSnapshot* snapshot);
/* A filtered catalog. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_replay_filter_catalog(OrvexRuntimeHandle runtime, const OrvexRuntimeReplayCatalogFilterQuery* query,
                                    OrvexRuntimeReplayCatalogSnapshot* snapshot);
/* Null is ignored; leaves size 168 and every other field zero. */
ORVEX_RUNTIME_API void orvex_runtime_replay_catalog_snapshot_dispose(OrvexRuntimeReplayCatalogSnapshot* snapshot);
/* Reads a tag file into two tag texts, one name per line; both receivers (required)
 * get size 32 first. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_replay_import_tag_file(OrvexRuntimeHandle runtime, const OrvexRuntimeReplayTagFileImportArgs* args,
                                     OrvexRuntimeOwnedString* event_tags, OrvexRuntimeOwnedString* playlist_tags);
/* Writes a tag file from two tag texts. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_replay_export_tag_file(OrvexRuntimeHandle runtime, const OrvexRuntimeReplayTagFileExportArgs* args);

/* ---- Playback -------------------------------------------------------------
 * Channels are 1 (A) and 2 (B); targets add 3 (both); quad channels are 3 (C) and
 * 4 (D). Speeds are percent, 0 to 400. */

/* A one-channel control; value is read by seek only, speed_percent by set-speed only. */
typedef struct OrvexRuntimeReplayPlaybackControlArgs
{
    uint32_t size; /* 40 */
    uint32_t channel;
    int64_t value; /* seek: the position in nanoseconds, not negative */
    int32_t speed_percent;
    uint32_t restart_queue; /* flag: play restarts the channel's queue */
    uint32_t loop_enabled;  /* flag */
    uint32_t reverse;       /* flag */
    uint32_t audio_enabled; /* flag */
    uint32_t reserved;      /* 0 */
} OrvexRuntimeReplayPlaybackControlArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayPlaybackControlArgs) == 40,
                            "OrvexRuntimeReplayPlaybackControlArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayPlaybackControlArgs, speed_percent) == 16,
                            "OrvexRuntimeReplayPlaybackControlArgs.speed_percent");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayPlaybackControlArgs, reserved) == 36,
                            "OrvexRuntimeReplayPlaybackControlArgs.reserved");

/* One of the twenty control operations on one channel or both: 1 play, 2 pause,
 * 3 stop, 4 clear, 5 seek to value, 6 speed, 7 loop, 8 direction, 9 audio, 10 move by
 * value, 11 next item, 12 previous item, 13 seek to value after the in point, 14 step
 * value frames, 15 toggle play, 16 toggle loop, 17 toggle direction, 18 and 19 fast
 * forward and reverse at speed_percent, 20 normal speed. */
typedef struct OrvexRuntimeReplayPlaybackTargetControlArgs
{
    uint32_t size; /* 48 */
    uint32_t target;
    uint32_t operation;
    uint32_t padding;
    int64_t value;
    uint32_t speed_percent;
    uint32_t restart_queue; /* flag */
    uint32_t loop_enabled;  /* flag */
    uint32_t reverse;       /* flag */
    uint32_t audio_enabled; /* flag */
    uint32_t reserved;      /* 0 */
} OrvexRuntimeReplayPlaybackTargetControlArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayPlaybackTargetControlArgs) == 48,
                            "OrvexRuntimeReplayPlaybackTargetControlArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayPlaybackTargetControlArgs, value) == 16,
                            "OrvexRuntimeReplayPlaybackTargetControlArgs.value");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayPlaybackTargetControlArgs, reserved) == 44,
                            "OrvexRuntimeReplayPlaybackTargetControlArgs.reserved");

/* One recorded input on a channel at a recording time. */
typedef struct OrvexRuntimeReplayTimelinePreviewArgs
{
    uint32_t size; /* 32 */
    uint32_t channel;
    uint32_t input_slot; /* not 0 */
    uint32_t padding;
    int64_t position_ns; /* not negative */
    uint32_t reserved;   /* 0 */
    uint32_t padding2;
} OrvexRuntimeReplayTimelinePreviewArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayTimelinePreviewArgs) == 32,
                            "OrvexRuntimeReplayTimelinePreviewArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayTimelinePreviewArgs, position_ns) == 16,
                            "OrvexRuntimeReplayTimelinePreviewArgs.position_ns");

typedef struct OrvexRuntimeReplayLiveModeArgs
{
    uint32_t size;      /* 12 */
    uint32_t live_mode; /* flag */
    uint32_t reserved;  /* 0 */
} OrvexRuntimeReplayLiveModeArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayLiveModeArgs) == 12, "OrvexRuntimeReplayLiveModeArgs size");

typedef struct OrvexRuntimeReplayChannelInputArgs
{
    uint32_t size; /* 16 */
    uint32_t channel;
    uint32_t input_slot; /* not 0 */
    uint32_t reserved;   /* 0 */
} OrvexRuntimeReplayChannelInputArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayChannelInputArgs) == 16,
                            "OrvexRuntimeReplayChannelInputArgs size");

typedef struct OrvexRuntimeReplayQuadModeArgs
{
    uint32_t size;     /* 12 */
    uint32_t enabled;  /* flag */
    uint32_t reserved; /* 0 */
} OrvexRuntimeReplayQuadModeArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayQuadModeArgs) == 12, "OrvexRuntimeReplayQuadModeArgs size");

typedef struct OrvexRuntimeReplayQuadInputArgs
{
    uint32_t size;         /* 16 */
    uint32_t quad_channel; /* 3 or 4 */
    uint32_t input_slot;   /* not 0 */
    uint32_t reserved;     /* 0 */
} OrvexRuntimeReplayQuadInputArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayQuadInputArgs) == 16, "OrvexRuntimeReplayQuadInputArgs size");

/* The music bed plays the file and volume of the replay settings. */
typedef struct OrvexRuntimeReplayMusicControlArgs
{
    uint32_t size;    /* 8 */
    uint32_t enabled; /* flag */
} OrvexRuntimeReplayMusicControlArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayMusicControlArgs) == 8, "OrvexRuntimeReplayMusicControlArgs size");

typedef struct OrvexRuntimeReplayControlTargetArgs
{
    uint32_t size; /* 12 */
    uint32_t target;
    uint32_t reserved; /* 0 */
} OrvexRuntimeReplayControlTargetArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayControlTargetArgs) == 12,
                            "OrvexRuntimeReplayControlTargetArgs size");

/* Cues the target channel at the source channel's position. */
typedef struct OrvexRuntimeReplayChannelSyncArgs
{
    uint32_t size; /* 20 */
    uint32_t source_channel;
    uint32_t target_channel; /* not the source */
    uint32_t match_input;    /* flag: the target shows the source channel's input */
    uint32_t reserved;       /* 0 */
} OrvexRuntimeReplayChannelSyncArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayChannelSyncArgs) == 20, "OrvexRuntimeReplayChannelSyncArgs size");

/* One playback channel; its texts and tags point into the snapshot's owner. */
typedef struct OrvexRuntimeReplayPlaybackChannelView
{
    uint32_t size; /* 288 */
    uint32_t channel;
    uint32_t state; /* 0 empty, 1 loaded, 2 playing, 3 paused, 4 stopped, 5 ended */
    uint32_t is_loaded;
    uint32_t is_program;
    uint32_t is_preview;
    uint32_t loop_enabled;
    uint32_t reverse;
    uint32_t audio_enabled;
    uint32_t reserved;
    double audio_level_percent;
    int32_t speed_percent;
    uint32_t input_slot;
    uint32_t selected_input_slot;
    uint32_t reserved2;
    OrvexRuntimeTextView event_id;
    OrvexRuntimeTextView clip_id;
    OrvexRuntimeTextView playlist_id;
    OrvexRuntimeTextView item_id;
    OrvexRuntimeTextView session_directory;
    int64_t in_timestamp_ns;
    int64_t out_timestamp_ns;
    int64_t position_ns;
    int64_t duration_ns;
    int64_t offset_ns;
    uint32_t queue_position;
    uint32_t queue_count;
    int64_t queue_duration_ns;  /* -1 when not known */
    int64_t queue_remaining_ns; /* -1 when not known */
    uint32_t transition_active;
    uint32_t reserved3;
    double transition_progress;
    int32_t transition_duration_ms;
    int32_t transition_kind;
    const OrvexRuntimeTextView* tags;
    uint64_t tag_count;
} OrvexRuntimeReplayPlaybackChannelView;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayPlaybackChannelView) == 288,
                            "OrvexRuntimeReplayPlaybackChannelView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayPlaybackChannelView, event_id) == 64,
                            "OrvexRuntimeReplayPlaybackChannelView.event_id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayPlaybackChannelView, in_timestamp_ns) == 184,
                            "OrvexRuntimeReplayPlaybackChannelView.in_timestamp_ns");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayPlaybackChannelView, queue_duration_ns) == 232,
                            "OrvexRuntimeReplayPlaybackChannelView.queue_duration_ns");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayPlaybackChannelView, tags) == 272,
                            "OrvexRuntimeReplayPlaybackChannelView.tags");

/* The host sets size 88 and a null owner; the runtime fills the rest, and
 * orvex_runtime_replay_playback_snapshot_dispose frees it. */
typedef struct OrvexRuntimeReplayPlaybackSnapshot
{
    uint32_t size; /* 88 */
    uint32_t control_target;
    uint32_t preview_channel;
    uint32_t program_channel;
    int64_t clock_ns;
    uint32_t music_enabled;
    uint32_t music_active;
    uint32_t live_mode;
    uint32_t quad_mode_enabled;
    uint32_t quad_input_c;
    uint32_t quad_input_d;
    const uint32_t* event_input_slots;
    uint64_t event_input_slot_count;
    const OrvexRuntimeReplayPlaybackChannelView* channels; /* A first, then B */
    uint64_t channel_count;
    void* owner;
} OrvexRuntimeReplayPlaybackSnapshot;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayPlaybackSnapshot) == 88,
                            "OrvexRuntimeReplayPlaybackSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayPlaybackSnapshot, event_input_slots) == 48,
                            "OrvexRuntimeReplayPlaybackSnapshot.event_input_slots");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayPlaybackSnapshot, owner) == 80,
                            "OrvexRuntimeReplayPlaybackSnapshot.owner");

/* One-channel controls. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_replay_next_playlist_item(OrvexRuntimeHandle runtime, const OrvexRuntimeReplayPlaybackControlArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_replay_previous_playlist_item(
    OrvexRuntimeHandle runtime, const OrvexRuntimeReplayPlaybackControlArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_replay_play_channel(OrvexRuntimeHandle runtime, const OrvexRuntimeReplayPlaybackControlArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_replay_pause_channel(OrvexRuntimeHandle runtime, const OrvexRuntimeReplayPlaybackControlArgs* args);
/* Stop and clear also return the program to the scene it showed before the replay. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_replay_stop_channel(OrvexRuntimeHandle runtime, const OrvexRuntimeReplayPlaybackControlArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_replay_clear_channel(OrvexRuntimeHandle runtime, const OrvexRuntimeReplayPlaybackControlArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_replay_seek_channel(OrvexRuntimeHandle runtime, const OrvexRuntimeReplayPlaybackControlArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_replay_set_channel_speed(OrvexRuntimeHandle runtime, const OrvexRuntimeReplayPlaybackControlArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_replay_set_channel_loop(OrvexRuntimeHandle runtime, const OrvexRuntimeReplayPlaybackControlArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_replay_set_channel_direction(
    OrvexRuntimeHandle runtime, const OrvexRuntimeReplayPlaybackControlArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_replay_set_channel_audio_enabled(
    OrvexRuntimeHandle runtime, const OrvexRuntimeReplayPlaybackControlArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_replay_push_channel_to_program(
    OrvexRuntimeHandle runtime, const OrvexRuntimeReplayPlaybackControlArgs* args);
/* Makes the managed "Replay Channel A" or "B" scene the preview scene first. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_replay_push_channel_to_preview(
    OrvexRuntimeHandle runtime, const OrvexRuntimeReplayPlaybackControlArgs* args);

ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_replay_control_channels(
    OrvexRuntimeHandle runtime, const OrvexRuntimeReplayPlaybackTargetControlArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_replay_toggle_event_input(OrvexRuntimeHandle runtime,
                                                                             uint32_t input_slot);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_replay_load_timeline_preview(
    OrvexRuntimeHandle runtime, const OrvexRuntimeReplayTimelinePreviewArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_replay_set_live_mode(OrvexRuntimeHandle runtime,
                                                                        const OrvexRuntimeReplayLiveModeArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_replay_set_channel_input(OrvexRuntimeHandle runtime, const OrvexRuntimeReplayChannelInputArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_replay_set_quad_mode(OrvexRuntimeHandle runtime,
                                                                        const OrvexRuntimeReplayQuadModeArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_replay_set_quad_input(OrvexRuntimeHandle runtime,
                                                                         const OrvexRuntimeReplayQuadInputArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_replay_set_music_enabled(OrvexRuntimeHandle runtime, const OrvexRuntimeReplayMusicControlArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_replay_set_control_target(OrvexRuntimeHandle runtime, const OrvexRuntimeReplayControlTargetArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_replay_sync_channels(OrvexRuntimeHandle runtime,
                                                                        const OrvexRuntimeReplayChannelSyncArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_replay_swap_program_preview(OrvexRuntimeHandle runtime);
/* One event or clip of a session folder's catalog on a channel. */
typedef struct OrvexRuntimeReplayPlaybackLoadArgs
{
    uint32_t size; /* 40 */
    uint32_t channel;
    const OrvexRuntimeChar16* session_directory; /* required */
    const OrvexRuntimeChar16* event_id;          /* at least one of the two ids */
    const OrvexRuntimeChar16* clip_id;
    uint32_t input_slot; /* 0: any input */
    uint32_t reserved;   /* 0 */
} OrvexRuntimeReplayPlaybackLoadArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayPlaybackLoadArgs) == 40,
                            "OrvexRuntimeReplayPlaybackLoadArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayPlaybackLoadArgs, input_slot) == 32,
                            "OrvexRuntimeReplayPlaybackLoadArgs.input_slot");

/* Events played in order on one channel. */
typedef struct OrvexRuntimeReplayEventQueuePlaybackArgs
{
    uint32_t size; /* 64 */
    uint32_t channel;
    const OrvexRuntimeChar16* session_directory; /* required */
    const OrvexRuntimeChar16* const* event_ids;  /* none null or empty */
    uint64_t event_id_count;                     /* 1 to 1024 */
    uint32_t angle_override_slot;                /* 0: each item's own angle */
    int32_t speed_percent;                       /* -1 (no override) to 400 */
    uint32_t spare_flag;                         /* flag, not acted on */
    uint32_t loop_enabled;                       /* flag */
    uint32_t reverse;                            /* flag */
    uint32_t audio_enabled;                      /* flag */
    uint32_t reserved;                           /* 0 */
    uint32_t padding;
} OrvexRuntimeReplayEventQueuePlaybackArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayEventQueuePlaybackArgs) == 64,
                            "OrvexRuntimeReplayEventQueuePlaybackArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayEventQueuePlaybackArgs, angle_override_slot) == 32,
                            "OrvexRuntimeReplayEventQueuePlaybackArgs.angle_override_slot");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayEventQueuePlaybackArgs, reserved) == 56,
                            "OrvexRuntimeReplayEventQueuePlaybackArgs.reserved");

/* The newest finished event on channel A, B or both, each at its own angle. */
typedef struct OrvexRuntimeReplayLastEventPlaybackArgs
{
    uint32_t size; /* 24 */
    uint32_t target;
    int32_t speed_percent; /* -1 (no override) to 400 */
    uint32_t loop_enabled; /* flag */
    uint32_t reverse;      /* flag */
    uint32_t reserved;     /* 0 */
} OrvexRuntimeReplayLastEventPlaybackArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayLastEventPlaybackArgs) == 24,
                            "OrvexRuntimeReplayLastEventPlaybackArgs size");

ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_replay_load_channel(OrvexRuntimeHandle runtime,
                                                                       const OrvexRuntimeReplayPlaybackLoadArgs* args);
/* Starts the queue and takes the program to the channel's managed replay scene. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_replay_play_event_queue(OrvexRuntimeHandle runtime, const OrvexRuntimeReplayEventQueuePlaybackArgs* args);
/* Plays the newest finished event and takes the program over. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_replay_play_last_event(OrvexRuntimeHandle runtime, const OrvexRuntimeReplayLastEventPlaybackArgs* args);
/* A playlist's enabled items on one channel, from start_item_id (null: the first). */
typedef struct OrvexRuntimeReplayPlaylistPlaybackArgs
{
    uint32_t size; /* 64 */
    uint32_t channel;
    const OrvexRuntimeChar16* session_directory; /* required */
    const OrvexRuntimeChar16* playlist_id;       /* required */
    const OrvexRuntimeChar16* start_item_id;     /* optional */
    uint32_t angle_override_slot;                /* 0: each item's primary angle */
    int32_t speed_percent;                       /* -1 (no override) to 400 */
    uint32_t spare_flag;                         /* flag, not acted on */
    uint32_t loop_enabled;                       /* flag */
    uint32_t reverse;                            /* flag */
    uint32_t audio_enabled;                      /* flag */
    uint32_t reserved;                           /* 0 */
    uint32_t padding;
} OrvexRuntimeReplayPlaylistPlaybackArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayPlaylistPlaybackArgs) == 64,
                            "OrvexRuntimeReplayPlaylistPlaybackArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayPlaylistPlaybackArgs, angle_override_slot) == 32,
                            "OrvexRuntimeReplayPlaylistPlaybackArgs.angle_override_slot");

/* One playlist on both channels at once, each at its own angle. */
typedef struct OrvexRuntimeReplayLinkedPlaylistPlaybackArgs
{
    uint32_t size; /* 72 */
    uint32_t unused;
    const OrvexRuntimeChar16* session_directory; /* required */
    const OrvexRuntimeChar16* playlist_id;       /* required */
    const OrvexRuntimeChar16* start_item_id;     /* optional */
    uint32_t angle_a;
    uint32_t angle_b;
    int32_t speed_percent;    /* -1 (no override) to 400 */
    uint32_t spare_flag;      /* flag, not acted on */
    uint32_t loop_enabled;    /* flag */
    uint32_t reverse;         /* flag */
    uint32_t audio_enabled_a; /* flag */
    uint32_t audio_enabled_b; /* flag */
    uint32_t reserved;        /* 0 */
    uint32_t padding;
} OrvexRuntimeReplayLinkedPlaylistPlaybackArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayLinkedPlaylistPlaybackArgs) == 72,
                            "OrvexRuntimeReplayLinkedPlaylistPlaybackArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayLinkedPlaylistPlaybackArgs, speed_percent) == 40,
                            "OrvexRuntimeReplayLinkedPlaylistPlaybackArgs.speed_percent");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayLinkedPlaylistPlaybackArgs, reserved) == 64,
                            "OrvexRuntimeReplayLinkedPlaylistPlaybackArgs.reserved");

/* Two event queues, one per channel, started together. */
typedef struct OrvexRuntimeReplayLinkedEventQueuePlaybackArgs
{
    uint32_t size; /* 88 */
    uint32_t unused;
    const OrvexRuntimeChar16* session_directory;  /* required */
    const OrvexRuntimeChar16* const* event_ids_a; /* none null or empty */
    uint64_t event_id_count_a;                    /* 1 to 1024 */
    const OrvexRuntimeChar16* const* event_ids_b; /* none null or empty */
    uint64_t event_id_count_b;                    /* 1 to 1024 */
    uint32_t angle_a;
    uint32_t angle_b;
    int32_t speed_percent;    /* -1 (no override) to 400 */
    uint32_t spare_flag;      /* flag, not acted on */
    uint32_t loop_enabled;    /* flag */
    uint32_t reverse;         /* flag */
    uint32_t audio_enabled_a; /* flag */
    uint32_t audio_enabled_b; /* flag */
    uint32_t reserved;        /* 0 */
    uint32_t padding;
} OrvexRuntimeReplayLinkedEventQueuePlaybackArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayLinkedEventQueuePlaybackArgs) == 88,
                            "OrvexRuntimeReplayLinkedEventQueuePlaybackArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayLinkedEventQueuePlaybackArgs, angle_a) == 48,
                            "OrvexRuntimeReplayLinkedEventQueuePlaybackArgs.angle_a");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayLinkedEventQueuePlaybackArgs, audio_enabled_a) == 72,
                            "OrvexRuntimeReplayLinkedEventQueuePlaybackArgs.audio_enabled_a");

/* Each starts the playback and takes the program to the channel's managed replay scene. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_replay_play_playlist(OrvexRuntimeHandle runtime, const OrvexRuntimeReplayPlaylistPlaybackArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_replay_play_linked_playlist(
    OrvexRuntimeHandle runtime, const OrvexRuntimeReplayLinkedPlaylistPlaybackArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_replay_play_linked_event_queues(
    OrvexRuntimeHandle runtime, const OrvexRuntimeReplayLinkedEventQueuePlaybackArgs* args);
/* Fills the playback state; without replay: target 3, Preview 2, Program 1, no channels. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_replay_get_playback_snapshot(OrvexRuntimeHandle runtime, OrvexRuntimeReplayPlaybackSnapshot* snapshot);
/* Null is ignored; leaves size 88 and every other field zero. */
ORVEX_RUNTIME_API void orvex_runtime_replay_playback_snapshot_dispose(OrvexRuntimeReplayPlaybackSnapshot* snapshot);

/* ---- Export ------------------------------------------------------------------ */

/* What to export and where. With collection_id: the active collection's catalog (and
 * saved_session_id), an output profile that names the folder, and no session folder,
 * targets, name, overwrite or time-out; without it: session_directory and targets of
 * the host's choosing. Texts are NUL-terminated UTF-16; null is empty. */
typedef struct OrvexRuntimeReplayExportArgs
{
    uint32_t size;  /* 152 */
    uint32_t scope; /* 1 clip, 2 events, 3 all events, 4 playlist, 5 playlist item, 6 all playlists */
    const OrvexRuntimeChar16* session_directory;
    const OrvexRuntimeChar16* output_file;
    const OrvexRuntimeChar16* output_folder;
    const OrvexRuntimeChar16* file_base_name;
    const OrvexRuntimeChar16* event_id;
    const OrvexRuntimeChar16* clip_id;
    const OrvexRuntimeChar16* playlist_id;
    const OrvexRuntimeChar16* item_id;
    const OrvexRuntimeChar16* tag;
    const OrvexRuntimeChar16* output_profile_id;
    uint32_t include_audio;        /* 0 or 1 */
    uint32_t audio_source;         /* 1 the input's own, 2 master */
    uint32_t audio_channels;       /* 1 all, 2 channels 1-2, 3 channels 3-4 (master only) */
    uint32_t overwrite_existing;   /* 0 or 1 */
    uint32_t separate_items;       /* 0 or 1 */
    uint32_t timeout_milliseconds; /* 0: 30,000 */
    uint32_t reserved;
    uint32_t reserved_padding;
    const OrvexRuntimeChar16* const* selected_event_ids;
    uint64_t selected_event_id_count; /* at most 1,000,000, none null */
    const OrvexRuntimeChar16* collection_id;
    const OrvexRuntimeChar16* saved_session_id;
} OrvexRuntimeReplayExportArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayExportArgs) == 152, "OrvexRuntimeReplayExportArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayExportArgs, include_audio) == 88,
                            "OrvexRuntimeReplayExportArgs.include_audio");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayExportArgs, selected_event_ids) == 120,
                            "OrvexRuntimeReplayExportArgs.selected_event_ids");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayExportArgs, saved_session_id) == 144,
                            "OrvexRuntimeReplayExportArgs.saved_session_id");

/* One written file and what its writer took in. */
typedef struct OrvexRuntimeReplayExportFileView
{
    uint32_t size; /* 160 */
    uint32_t reserved;
    OrvexRuntimeTextView file_path;
    OrvexRuntimeTextView event_id;
    OrvexRuntimeTextView clip_id;
    OrvexRuntimeTextView playlist_id;
    OrvexRuntimeTextView item_id;
    uint64_t video_frame_count;
    uint64_t audio_block_count;
    uint64_t video_bytes;
    uint64_t audio_bytes;
} OrvexRuntimeReplayExportFileView;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayExportFileView) == 160, "OrvexRuntimeReplayExportFileView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayExportFileView, video_frame_count) == 128,
                            "OrvexRuntimeReplayExportFileView.video_frame_count");

/* The written files; the host sets size and leaves owner null; freed by
 * orvex_runtime_replay_export_snapshot_dispose. */
typedef struct OrvexRuntimeReplayExportSnapshot
{
    uint32_t size; /* 64 */
    uint32_t reserved;
    const OrvexRuntimeReplayExportFileView* files; /* null when none */
    uint64_t file_count;
    uint64_t total_video_frame_count;
    uint64_t total_audio_block_count;
    uint64_t total_video_bytes;
    uint64_t total_audio_bytes;
    void* owner;
} OrvexRuntimeReplayExportSnapshot;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayExportSnapshot) == 64, "OrvexRuntimeReplayExportSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayExportSnapshot, owner) == 56,
                            "OrvexRuntimeReplayExportSnapshot.owner");

/* Writes the files on the calling thread; a failed export hands out no snapshot. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_replay_export(OrvexRuntimeHandle runtime,
                                                                 const OrvexRuntimeReplayExportArgs* args,
                                                                 OrvexRuntimeReplayExportSnapshot* snapshot);
/* Null is ignored; leaves size 64 and every other field zero. */
ORVEX_RUNTIME_API void orvex_runtime_replay_export_snapshot_dispose(OrvexRuntimeReplayExportSnapshot* snapshot);

/* The one-button instant replay save of a layout. */
typedef struct OrvexRuntimeInstantReplaySaveArgs
{
    uint32_t size; /* 24 */
    uint32_t reserved0;
    const OrvexRuntimeChar16* layout_id; /* required, not empty */
    uint32_t timeout_milliseconds;       /* time allowed to finish the file; 0: 120,000 */
    uint32_t reserved;                   /* 0 */
} OrvexRuntimeInstantReplaySaveArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeInstantReplaySaveArgs) == 24, "OrvexRuntimeInstantReplaySaveArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeInstantReplaySaveArgs, layout_id) == 8,
                            "OrvexRuntimeInstantReplaySaveArgs.layout_id");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeInstantReplaySaveArgs, reserved) == 20,
                            "OrvexRuntimeInstantReplaySaveArgs.reserved");

/* Cuts the last seconds of the layout's instant replay buffer into
 * "instant replay_<layout name>.mkv" in the instant replay folder on the calling thread,
 * then plays it on channel A on program. The snapshot is as orvex_runtime_replay_export's
 * and is filled only on success. */
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_replay_save_instant_buffer(OrvexRuntimeHandle runtime, const OrvexRuntimeInstantReplaySaveArgs* args,
                                         OrvexRuntimeReplayExportSnapshot* snapshot);

/* ---- Export jobs --------------------------------------------------------------- */

/* Names one export job. */
typedef struct OrvexRuntimeReplayExportJobArgs
{
    uint32_t size; /* 32 */
    uint32_t reserved0;
    uint64_t job_id;   /* not 0 */
    uint32_t reserved; /* 0 */
    uint32_t reserved_padding;
    const OrvexRuntimeChar16* collection_id; /* optional: when given, the collection id of the start */
} OrvexRuntimeReplayExportJobArgs;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayExportJobArgs) == 32, "OrvexRuntimeReplayExportJobArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayExportJobArgs, reserved) == 16,
                            "OrvexRuntimeReplayExportJobArgs.reserved");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayExportJobArgs, collection_id) == 24,
                            "OrvexRuntimeReplayExportJobArgs.collection_id");

/* A job's state, progress and the files written so far; the host sets size and leaves
 * owner null; freed by orvex_runtime_replay_export_job_snapshot_dispose. */
typedef struct OrvexRuntimeReplayExportJobSnapshot
{
    uint32_t size; /* 160 */
    uint32_t reserved0;
    uint64_t job_id;
    uint32_t state; /* 1 queued, 2 running, 3 completed, 4 failed, 5 cancelled */
    uint32_t reserved1;
    uint64_t completed_files;
    uint64_t total_files;      /* the number of files when the job reported none */
    uint32_t progress_percent; /* 0..100 */
    uint32_t reserved2;
    OrvexRuntimeTextView status_text;
    OrvexRuntimeTextView current_file_path;
    uint32_t error_code; /* the failure of the job's export; 0 while it runs and after success */
    uint32_t reserved;
    const OrvexRuntimeReplayExportFileView* files; /* null when none */
    uint64_t file_count;
    uint64_t total_video_frame_count;
    uint64_t total_audio_block_count;
    uint64_t total_video_bytes;
    uint64_t total_audio_bytes;
    void* owner;
} OrvexRuntimeReplayExportJobSnapshot;

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeReplayExportJobSnapshot) == 160,
                            "OrvexRuntimeReplayExportJobSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayExportJobSnapshot, progress_percent) == 40,
                            "OrvexRuntimeReplayExportJobSnapshot.progress_percent");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayExportJobSnapshot, status_text) == 48,
                            "OrvexRuntimeReplayExportJobSnapshot.status_text");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayExportJobSnapshot, current_file_path) == 72,
                            "OrvexRuntimeReplayExportJobSnapshot.current_file_path");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayExportJobSnapshot, error_code) == 96,
                            "OrvexRuntimeReplayExportJobSnapshot.error_code");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayExportJobSnapshot, files) == 104,
                            "OrvexRuntimeReplayExportJobSnapshot.files");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeReplayExportJobSnapshot, owner) == 152,
                            "OrvexRuntimeReplayExportJobSnapshot.owner");

/* Starts the export of orvex_runtime_replay_export on a worker thread; one job at a
 * time ("Replay export is already running.", status 3). The snapshot shows the new
 * job queued. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_replay_start_export_job(OrvexRuntimeHandle runtime,
                                                                           const OrvexRuntimeReplayExportArgs* args,
                                                                           OrvexRuntimeReplayExportJobSnapshot* snapshot);
/* The current job's state; a finished job stays readable until the next start. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_replay_get_export_job(OrvexRuntimeHandle runtime,
                                                                         const OrvexRuntimeReplayExportJobArgs* args,
                                                                         OrvexRuntimeReplayExportJobSnapshot* snapshot);
/* Asks the job to stop; success means the cancel was requested, not that it stopped. */
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_replay_cancel_export_job(OrvexRuntimeHandle runtime,
                                                                            const OrvexRuntimeReplayExportJobArgs* args);
/* Null is ignored; leaves size 160 and every other field zero. */
ORVEX_RUNTIME_API void
orvex_runtime_replay_export_job_snapshot_dispose(OrvexRuntimeReplayExportJobSnapshot* snapshot);

#endif
