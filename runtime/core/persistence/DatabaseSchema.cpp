/*
 * Holds the SQL text that builds an empty SQLite workspace database and hands it out as a
 * read-only list; nothing here opens a database or runs a statement. The table of statements is
 * private to this file, and one accessor exposes it as a span. A caller is meant to run the
 * entries one by one from first to last, since each index comes after the table it covers. Every
 * statement uses IF NOT EXISTS, so running the list again leaves existing tables, indexes and rows
 * as they are.
 */
#include "runtime/core/persistence/DatabaseSchema.h"

// The workspace database, table by table. Conventions: flag columns are INTEGER 0 or 1;
// colours are texts such as '#FF000000'; every updated_utc holds the time of the row's
// last write as strftime('%Y-%m-%dT%H:%M:%fZ','now'); the five typed-value columns
// (kind, boolean_value, int64_value, double_value, text_value) hold one SettingValue,
// kind 5 keeping a protected secret's id (never the secret) in text_value. References
// marked DEFERRABLE INITIALLY DEFERRED are checked at commit; a reference without an
// ON DELETE clause forbids deleting a row that is still referenced.
namespace Orvex::Native::Core
{
namespace
{

// One complete statement per entry. Keep the comma after each: adjacent literals without one still
// compile, but merge into a single string. An index must follow its table, while a foreign key may
// name a later table, as core_guest_settings does with core_collections, because SQLite looks up
// the parent when rows change. SQLite enforces these keys only on connections with foreign_keys
// switched on. Editing a column here does not alter a table that already exists. CHECKs can count:
// in core_direct_render_settings a row with only layout_id set gives 1+0+0=1 and passes; two
// owners give 2 and none gives 0, both refused.
constexpr std::string_view kBaselineSchema[] = {

    // ---- Identity, metadata, settings, replay catalog, secrets and guests ----
    // The identity and version row of the file; exactly one row, id 1.
    R"sql(CREATE TABLE IF NOT EXISTS orvex_identity (
        id                   INTEGER PRIMARY KEY CHECK(id = 1),
        application_identity TEXT    NOT NULL,
        schema_version       INTEGER NOT NULL,
        created_utc          TEXT    NOT NULL,
        updated_utc          TEXT    NOT NULL
    ))sql",
    // Named text values: the recovery markers, the assistant conversation history and desktop window
    // sizes, and values of the workspace model stored under key prefixes followed by an id, such as
    // "collection_workspace_appearance." and "scene_flexy." (written by the workspace database mapping).
    R"sql(CREATE TABLE IF NOT EXISTS core_metadata (
        key         TEXT PRIMARY KEY,
        value       TEXT NOT NULL,
        updated_utc TEXT NOT NULL
    ))sql",
    // Application settings, one typed value per key.
    R"sql(CREATE TABLE IF NOT EXISTS core_settings (
        key           TEXT    PRIMARY KEY,
        kind          INTEGER NOT NULL,
        boolean_value INTEGER NOT NULL DEFAULT 0,
        int64_value   INTEGER NOT NULL DEFAULT 0,
        double_value  REAL    NOT NULL DEFAULT 0,
        text_value    TEXT    NOT NULL DEFAULT '',
        updated_utc   TEXT    NOT NULL
    ))sql",
    // The guest settings of each collection, one typed value per key.
    R"sql(CREATE TABLE IF NOT EXISTS core_guest_settings (
        collection_id TEXT    NOT NULL,
        key           TEXT    NOT NULL,
        kind          INTEGER NOT NULL,
        boolean_value INTEGER NOT NULL DEFAULT 0,
        int64_value   INTEGER NOT NULL DEFAULT 0,
        double_value  REAL    NOT NULL DEFAULT 0,
        text_value    TEXT    NOT NULL DEFAULT '',
        updated_utc   TEXT    NOT NULL,
        PRIMARY KEY(collection_id, key),
        FOREIGN KEY(collection_id) REFERENCES core_collections(id) DEFERRABLE INITIALLY DEFERRED
    ))sql",
    // The replay settings of each collection, one typed value per key.
    R"sql(CREATE TABLE IF NOT EXISTS core_replay_settings (
        collection_id TEXT    NOT NULL,
        key           TEXT    NOT NULL,
        kind          INTEGER NOT NULL,
        boolean_value INTEGER NOT NULL DEFAULT 0,
        int64_value   INTEGER NOT NULL DEFAULT 0,
        double_value  REAL    NOT NULL DEFAULT 0,
        text_value    TEXT    NOT NULL DEFAULT '',
        updated_utc   TEXT    NOT NULL,
        PRIMARY KEY(collection_id, key),
        FOREIGN KEY(collection_id) REFERENCES core_collections(id) DEFERRABLE INITIALLY DEFERRED
    ))sql",
    // One row per collection that has a replay catalog; the catalog tables below hang from it.
    R"sql(CREATE TABLE IF NOT EXISTS core_replay_catalogs (
        collection_id TEXT PRIMARY KEY,
        updated_utc   TEXT NOT NULL,
        FOREIGN KEY(collection_id) REFERENCES core_collections(id) DEFERRABLE INITIALLY DEFERRED
    ))sql",
    // The replay session catalogs known for a collection, by session key.
    R"sql(CREATE TABLE IF NOT EXISTS core_replay_session_locations (
        collection_id TEXT NOT NULL,
        session_key   TEXT NOT NULL,
        updated_utc   TEXT NOT NULL,
        PRIMARY KEY(collection_id, session_key),
        FOREIGN KEY(collection_id) REFERENCES core_collections(id) DEFERRABLE INITIALLY DEFERRED
    ))sql",
    // Replay tags of a collection.
    R"sql(CREATE TABLE IF NOT EXISTS core_replay_catalog_tags (
        collection_id TEXT    NOT NULL,
        tag_id        TEXT    NOT NULL,
        name          TEXT    NOT NULL,
        scope         INTEGER NOT NULL,
        updated_utc   TEXT    NOT NULL,
        PRIMARY KEY(collection_id, tag_id),
        FOREIGN KEY(collection_id) REFERENCES core_replay_catalogs(collection_id) ON DELETE CASCADE
    ))sql",
    R"sql(CREATE UNIQUE INDEX IF NOT EXISTS core_replay_catalog_tags_name_per_scope ON core_replay_catalog_tags(collection_id, scope, name COLLATE NOCASE))sql",
    // Replay event lists of a collection, numbered and shown as tabs.
    R"sql(CREATE TABLE IF NOT EXISTS core_replay_catalog_event_lists (
        collection_id TEXT    NOT NULL,
        event_list_id TEXT    NOT NULL,
        number        INTEGER NOT NULL,
        name          TEXT    NOT NULL,
        tab_name      TEXT    NOT NULL,
        enabled       INTEGER NOT NULL,
        updated_utc   TEXT    NOT NULL,
        PRIMARY KEY(collection_id, event_list_id),
        FOREIGN KEY(collection_id) REFERENCES core_replay_catalogs(collection_id) ON DELETE CASCADE
    ))sql",
    R"sql(CREATE UNIQUE INDEX IF NOT EXISTS core_replay_catalog_event_lists_number_per_collection ON core_replay_catalog_event_lists(collection_id, number))sql",
    R"sql(CREATE UNIQUE INDEX IF NOT EXISTS core_replay_catalog_event_lists_tab_per_collection ON core_replay_catalog_event_lists(collection_id, tab_name COLLATE NOCASE))sql",
    // Replay playlists of a collection, numbered and shown as tabs.
    R"sql(CREATE TABLE IF NOT EXISTS core_replay_catalog_playlists (
        collection_id TEXT    NOT NULL,
        playlist_id   TEXT    NOT NULL,
        number        INTEGER NOT NULL,
        name          TEXT    NOT NULL,
        tab_name      TEXT    NOT NULL,
        enabled       INTEGER NOT NULL,
        updated_utc   TEXT    NOT NULL,
        PRIMARY KEY(collection_id, playlist_id),
        FOREIGN KEY(collection_id) REFERENCES core_replay_catalogs(collection_id) ON DELETE CASCADE
    ))sql",
    R"sql(CREATE UNIQUE INDEX IF NOT EXISTS core_replay_catalog_playlists_number_per_collection ON core_replay_catalog_playlists(collection_id, number))sql",
    R"sql(CREATE UNIQUE INDEX IF NOT EXISTS core_replay_catalog_playlists_tab_per_collection ON core_replay_catalog_playlists(collection_id, tab_name COLLATE NOCASE))sql",
    // Protected secrets: the sealed bytes of each secret with its purpose.
    R"sql(CREATE TABLE IF NOT EXISTS core_secrets (
        secret_id      TEXT PRIMARY KEY,
        purpose        TEXT NOT NULL,
        protected_blob BLOB NOT NULL,
        updated_utc    TEXT NOT NULL
    ))sql",
    // The host's own audio, video and return-audio state for guests, one row per collection.
    R"sql(CREATE TABLE IF NOT EXISTS core_guest_host_state (
        collection_id                   TEXT    PRIMARY KEY,
        host_audio_enabled              INTEGER NOT NULL DEFAULT 1,
        host_video_enabled              INTEGER NOT NULL DEFAULT 1,
        host_return_audio_level_percent REAL    NOT NULL DEFAULT 0,
        updated_utc                     TEXT    NOT NULL,
        FOREIGN KEY(collection_id) REFERENCES core_collections(id) DEFERRABLE INITIALLY DEFERRED
    ))sql",
    // The host's local inputs offered to guest rooms.
    R"sql(CREATE TABLE IF NOT EXISTS core_guest_host_inputs (
        collection_id   TEXT    NOT NULL,
        id              TEXT    NOT NULL,
        name            TEXT    NOT NULL,
        headline        TEXT    NOT NULL DEFAULT '',
        video_feed_mode TEXT    NOT NULL,
        camera_id       TEXT    NOT NULL DEFAULT '',
        return_scene_id TEXT    NOT NULL DEFAULT '',
        audio_input_id  TEXT    NOT NULL DEFAULT '',
        stage           INTEGER NOT NULL DEFAULT 4,
        audio_enabled   INTEGER NOT NULL DEFAULT 1,
        video_enabled   INTEGER NOT NULL DEFAULT 1,
        speaker_enabled INTEGER NOT NULL DEFAULT 1,
        display_order   INTEGER NOT NULL DEFAULT 0,
        image           TEXT    NOT NULL DEFAULT '',
        updated_utc     TEXT    NOT NULL,
        PRIMARY KEY(collection_id, id),
        FOREIGN KEY(collection_id) REFERENCES core_collections(id) DEFERRABLE INITIALLY DEFERRED
    ))sql",
    // Guest rooms of a collection with their room code, video size and room options; password holds the
    // room password in protected form.
    R"sql(CREATE TABLE IF NOT EXISTS core_guest_rooms (
        collection_id                     TEXT    NOT NULL,
        id                                TEXT    NOT NULL,
        name                              TEXT    NOT NULL,
        room_code                         TEXT    NOT NULL,
        password                          TEXT    NOT NULL DEFAULT '',
        width                             INTEGER NOT NULL,
        height                            INTEGER NOT NULL,
        fps                               INTEGER NOT NULL,
        password_enabled                  INTEGER NOT NULL DEFAULT 0,
        waiting_room_enabled              INTEGER NOT NULL DEFAULT 0,
        lock_session                      INTEGER NOT NULL DEFAULT 0,
        ask_all_to_unmute                 INTEGER NOT NULL DEFAULT 0,
        mute_participants_on_entry        INTEGER NOT NULL DEFAULT 1,
        allow_participants_to_unmute      INTEGER NOT NULL DEFAULT 1,
        allow_participants_to_rename      INTEGER NOT NULL DEFAULT 1,
        allow_participants_to_start_video INTEGER NOT NULL DEFAULT 1,
        play_join_leave_sound             INTEGER NOT NULL DEFAULT 1,
        hide_profile_pictures             INTEGER NOT NULL DEFAULT 0,
        updated_utc                       TEXT    NOT NULL,
        PRIMARY KEY(collection_id, id),
        UNIQUE(collection_id, room_code),
        FOREIGN KEY(collection_id) REFERENCES core_collections(id) DEFERRABLE INITIALLY DEFERRED
    ))sql",
    // Invited or admitted participants of a guest room.
    R"sql(CREATE TABLE IF NOT EXISTS core_guest_participants (
        collection_id     TEXT    NOT NULL,
        room_id           TEXT    NOT NULL,
        id                TEXT    NOT NULL,
        name              TEXT    NOT NULL,
        invite_url        TEXT    NOT NULL DEFAULT '',
        invite_code       TEXT    NOT NULL DEFAULT '',
        invite_query      TEXT    NOT NULL DEFAULT '',
        invite_expires_at TEXT    NOT NULL DEFAULT '',
        stream_id         TEXT    NOT NULL DEFAULT '',
        headline          TEXT    NOT NULL DEFAULT '',
        image             TEXT    NOT NULL DEFAULT '',
        stage             INTEGER NOT NULL,
        previous_stage    INTEGER NOT NULL,
        audio_enabled     INTEGER NOT NULL DEFAULT 1,
        video_enabled     INTEGER NOT NULL DEFAULT 1,
        speaker_enabled   INTEGER NOT NULL DEFAULT 1,
        display_order     INTEGER NOT NULL DEFAULT 0,
        updated_utc       TEXT    NOT NULL,
        PRIMARY KEY(collection_id, room_id, id),
        FOREIGN KEY(collection_id, room_id) REFERENCES core_guest_rooms(collection_id, id) ON DELETE CASCADE
    ))sql",

    // ---- Collections, dynamic content, layouts, outputs, profiles and recordings ----
    // Scene collections with their brand colours and font, default devices, host identity, active state,
    // preview and program scenes and replay options.
    R"sql(CREATE TABLE IF NOT EXISTS core_collections (
        id                             TEXT    PRIMARY KEY,
        name                           TEXT    NOT NULL,
        brand_primary_color            TEXT    NOT NULL,
        brand_secondary_color          TEXT    NOT NULL,
        brand_primary_text_color       TEXT    NOT NULL,
        brand_secondary_text_color     TEXT    NOT NULL,
        brand_font                     TEXT    NOT NULL,
        default_camera_id              TEXT    NOT NULL,
        default_audio_input_id         TEXT    NOT NULL,
        host_name                      TEXT    NOT NULL,
        host_headline                  TEXT    NOT NULL,
        quick_access_source_types      TEXT    NOT NULL,
        functionality_level            INTEGER NOT NULL DEFAULT 2 CHECK(functionality_level IN (0, 2)),
        is_active                      INTEGER NOT NULL,
        preview_scene_id               TEXT    NOT NULL DEFAULT '',
        program_scene_id               TEXT    NOT NULL DEFAULT '',
        transition_board_enabled       INTEGER NOT NULL DEFAULT 1,
        replay_suite_enabled           INTEGER NOT NULL DEFAULT 0,
        instant_replay_enabled         INTEGER NOT NULL DEFAULT 0,
        instant_replay_output_folder   TEXT    NOT NULL DEFAULT '',
        instant_replay_maximum_seconds INTEGER NOT NULL DEFAULT 15,
        updated_utc                    TEXT    NOT NULL
    ))sql",
    // Groups of dynamic sources in a collection.
    R"sql(CREATE TABLE IF NOT EXISTS core_dynamic_source_groups (
        id            TEXT    PRIMARY KEY,
        collection_id TEXT    NOT NULL,
        name          TEXT    NOT NULL,
        display_order INTEGER NOT NULL,
        behavior      INTEGER NOT NULL CHECK(behavior IN (0,1,2)),
        updated_utc   TEXT    NOT NULL,
        UNIQUE(collection_id, name),
        FOREIGN KEY(collection_id) REFERENCES core_collections(id) ON DELETE CASCADE
    ))sql",
    // Groups of dynamic content items of one source.
    R"sql(CREATE TABLE IF NOT EXISTS core_dynamic_content_groups (
        id            TEXT    PRIMARY KEY,
        source_id     TEXT    NOT NULL,
        name          TEXT    NOT NULL,
        display_order INTEGER NOT NULL,
        CHECK(length(source_id)>0)
    ))sql",
    R"sql(CREATE INDEX IF NOT EXISTS core_dynamic_content_groups_source_order ON core_dynamic_content_groups(source_id, display_order))sql",
    // Dynamic content items (media or text) of one source.
    R"sql(CREATE TABLE IF NOT EXISTS core_dynamic_content_items (
        id                          TEXT    PRIMARY KEY,
        source_id                   TEXT    NOT NULL,
        content_kind                INTEGER NOT NULL,
        content_path                TEXT    NOT NULL DEFAULT '',
        text_content                TEXT    NOT NULL DEFAULT '',
        group_id                    TEXT    NOT NULL,
        video_in_point_nanoseconds  INTEGER NOT NULL DEFAULT 0,
        video_out_point_nanoseconds INTEGER NOT NULL DEFAULT 0,
        display_order               INTEGER NOT NULL,
        is_active_for_source        INTEGER NOT NULL DEFAULT 0,
        dynamic_content_created_utc TEXT    NOT NULL,
        dynamic_content_updated_utc TEXT    NOT NULL DEFAULT '',
        updated_utc                 TEXT    NOT NULL,
        FOREIGN KEY(source_id) REFERENCES core_sources(id) ON DELETE CASCADE
    ))sql",
    R"sql(CREATE INDEX IF NOT EXISTS core_dynamic_content_items_source_order ON core_dynamic_content_items(source_id, display_order, id))sql",
    // Layouts of a collection: kind, size, rational frame rate and render presets.
    R"sql(CREATE TABLE IF NOT EXISTS core_layouts (
        id                     TEXT    PRIMARY KEY,
        collection_id          TEXT    NOT NULL,
        name                   TEXT    NOT NULL,
        layout_type            INTEGER NOT NULL,
        width                  INTEGER NOT NULL,
        height                 INTEGER NOT NULL,
        frame_rate_num         INTEGER NOT NULL,
        frame_rate_den         INTEGER NOT NULL,
        video_preset_id        TEXT    NOT NULL,
        audio_preset_id        TEXT    NOT NULL,
        codec_profile_id       TEXT    NOT NULL,
        video_color_profile_id TEXT    NOT NULL,
        resize_policy_id       TEXT    NOT NULL,
        is_active              INTEGER NOT NULL,
        updated_utc            TEXT    NOT NULL,
        FOREIGN KEY(collection_id) REFERENCES core_collections(id) ON DELETE CASCADE
    ))sql",
    // Signed-in broadcast platform accounts; tokens are held as protected secrets and referenced by secret
    // id.
    R"sql(CREATE TABLE IF NOT EXISTS core_broadcast_accounts (
        id                                     TEXT PRIMARY KEY,
        name                                   TEXT NOT NULL,
        subtype                                TEXT NOT NULL,
        provider_account_id                    TEXT NOT NULL,
        provider_account_handle                TEXT NOT NULL DEFAULT '',
        provider_account_scope                 TEXT NOT NULL DEFAULT '',
        provider_access_token_secret_id        TEXT NOT NULL DEFAULT '',
        provider_refresh_token_secret_id       TEXT NOT NULL,
        provider_access_token_expires_utc      TEXT NOT NULL DEFAULT '',
        provider_last_token_refresh_utc        TEXT NOT NULL DEFAULT '',
        provider_reauthentication_required_utc TEXT NOT NULL DEFAULT '',
        provider_last_auth_error               TEXT NOT NULL DEFAULT '',
        updated_utc                            TEXT NOT NULL,
        UNIQUE(name)
    ))sql",
    // Output profiles (streams, recordings, monitors, DeckLink and other senders) of a collection.
    R"sql(CREATE TABLE IF NOT EXISTS core_output_profiles (
        id                                      TEXT    PRIMARY KEY,
        collection_id                           TEXT    NOT NULL,
        name                                    TEXT    NOT NULL,
        kind                                    INTEGER NOT NULL,
        feed_kind                               INTEGER NOT NULL,
        feed_target_id                          TEXT    NOT NULL DEFAULT '',
        render_settings_mode                    INTEGER NOT NULL DEFAULT 0,
        render_profile_id                       TEXT    NOT NULL DEFAULT 'render-default-active-layout',
        video_preset_id                         TEXT    NOT NULL DEFAULT '',
        audio_preset_id                         TEXT    NOT NULL DEFAULT '',
        codec_profile_id                        TEXT    NOT NULL DEFAULT '',
        video_color_profile_id                  TEXT    NOT NULL DEFAULT '',
        resize_policy_id                        TEXT    NOT NULL DEFAULT '',
        broadcast_provider_subtype              TEXT    NOT NULL DEFAULT '',
        broadcast_account_id                    TEXT    NOT NULL DEFAULT '',
        streaming_protocol                      INTEGER NOT NULL DEFAULT 1,
        destination_name                        TEXT    NOT NULL,
        target_url                              TEXT    NOT NULL DEFAULT '',
        target_path                             TEXT    NOT NULL DEFAULT '',
        secret_id                               TEXT    NOT NULL DEFAULT '',
        recording_format                        TEXT    NOT NULL DEFAULT '',
        output_folder                           TEXT    NOT NULL DEFAULT '',
        record_video                            INTEGER NOT NULL DEFAULT 0,
        record_audio                            INTEGER NOT NULL DEFAULT 0,
        iso_recording_enabled                   INTEGER NOT NULL DEFAULT 0,
        iso_output_mode                         TEXT    NOT NULL DEFAULT 'SeparateFiles',
        custom_muxer_settings                   TEXT    NOT NULL DEFAULT '',
        file_name_template                      TEXT    NOT NULL DEFAULT '',
        generate_filename_without_space         INTEGER NOT NULL DEFAULT 0,
        overwrite_if_file_exists                INTEGER NOT NULL DEFAULT 0,
        automatically_remux_to_mp4              INTEGER NOT NULL DEFAULT 0,
        segmentation_mode                       INTEGER NOT NULL DEFAULT 0,
        chunk_duration_minutes                  INTEGER NOT NULL DEFAULT 5,
        srt_mode                                INTEGER NOT NULL DEFAULT 1,
        srt_host                                TEXT    NOT NULL DEFAULT '',
        srt_port                                INTEGER NOT NULL DEFAULT 0,
        srt_stream_id                           TEXT    NOT NULL DEFAULT '',
        srt_encryption_key_length               INTEGER NOT NULL DEFAULT 0,
        srt_latency_ms                          INTEGER NOT NULL DEFAULT 120,
        srt_peer_latency_ms                     INTEGER NOT NULL DEFAULT 0,
        srt_extra_arguments                     TEXT    NOT NULL DEFAULT '',
        monitor_id                              TEXT    NOT NULL DEFAULT '',
        fullscreen                              INTEGER NOT NULL DEFAULT 0,
        decklink_device_name                    TEXT    NOT NULL DEFAULT '',
        decklink_format_code                    TEXT    NOT NULL DEFAULT 'auto',
        decklink_duplex_mode                    TEXT    NOT NULL DEFAULT '',
        decklink_sdi_link_mode                  TEXT    NOT NULL DEFAULT '',
        decklink_square_division_mode           TEXT    NOT NULL DEFAULT '',
        decklink_level_a_mode                   TEXT    NOT NULL DEFAULT '',
        decklink_has_timing_offset_pixels       INTEGER NOT NULL DEFAULT 0,
        decklink_timing_offset_pixels           INTEGER NOT NULL DEFAULT 0,
        decklink_extra_arguments                TEXT    NOT NULL DEFAULT '',
        priority                                INTEGER NOT NULL DEFAULT 0,
        include_audio                           INTEGER NOT NULL DEFAULT 1,
        audio_output_device_id                  TEXT    NOT NULL DEFAULT 'default',
        alpha_channel_mode                      TEXT    NOT NULL DEFAULT 'None',
        stream_delay_enabled                    INTEGER NOT NULL DEFAULT 0,
        stream_delay_ms                         INTEGER NOT NULL DEFAULT 20000,
        preserve_stream_delay_on_reconnect      INTEGER NOT NULL DEFAULT 1,
        broadcast_backup_recording_enabled      INTEGER NOT NULL DEFAULT 0,
        broadcast_backup_recording_folder       TEXT    NOT NULL DEFAULT '',
        broadcast_backup_recording_format       TEXT    NOT NULL DEFAULT 'mkv',
        broadcast_backup_automatic_file_name    INTEGER NOT NULL DEFAULT 1,
        broadcast_backup_file_name_template     TEXT    NOT NULL DEFAULT '%CCYY-%MM-%DD_%hh-%mm-%ss_$destination_$ordinal',
        broadcast_backup_segmentation_mode      INTEGER NOT NULL DEFAULT 0,
        broadcast_backup_chunk_duration_minutes INTEGER NOT NULL DEFAULT 5,
        broadcast_event_id                      TEXT    NOT NULL DEFAULT '',
        broadcast_event_title                   TEXT    NOT NULL DEFAULT '',
        broadcast_event_description             TEXT    NOT NULL DEFAULT '',
        broadcast_event_scheduled_start_utc     TEXT    NOT NULL DEFAULT '',
        broadcast_event_status                  TEXT    NOT NULL DEFAULT '',
        broadcast_event_privacy_status          TEXT    NOT NULL DEFAULT '',
        broadcast_event_category_id             TEXT    NOT NULL DEFAULT '',
        broadcast_event_thumbnail_url           TEXT    NOT NULL DEFAULT '',
        broadcast_event_selected_at_utc         TEXT    NOT NULL DEFAULT '',
        ndi_groups                              TEXT    NOT NULL DEFAULT '',
        network_ip_family                       INTEGER NOT NULL DEFAULT 0,
        network_bind_ip_address                 TEXT    NOT NULL DEFAULT '',
        network_tcp_no_delay                    INTEGER NOT NULL DEFAULT 0,
        rist_host                               TEXT    NOT NULL DEFAULT '',
        rist_port                               INTEGER NOT NULL DEFAULT 0,
        rist_profile                            INTEGER NOT NULL DEFAULT 1,
        rist_buffer_ms                          INTEGER NOT NULL DEFAULT 1000,
        rist_fifo_size                          INTEGER NOT NULL DEFAULT 8192,
        rist_packet_size                        INTEGER NOT NULL DEFAULT 1316,
        rist_encryption_key_length              INTEGER NOT NULL DEFAULT 0,
        network_mode                            INTEGER NOT NULL DEFAULT 0,
        network_host                            TEXT    NOT NULL DEFAULT '',
        network_port                            INTEGER NOT NULL DEFAULT 0,
        network_local_port                      INTEGER NOT NULL DEFAULT 0,
        network_rtcp_port                       INTEGER NOT NULL DEFAULT 0,
        network_local_rtcp_port                 INTEGER NOT NULL DEFAULT 0,
        network_packet_size                     INTEGER NOT NULL DEFAULT 1316,
        network_buffer_size_bytes               INTEGER NOT NULL DEFAULT 4194304,
        network_ttl                             INTEGER NOT NULL DEFAULT 16,
        network_dscp                            INTEGER NOT NULL DEFAULT 0,
        network_connect_timeout_ms              INTEGER NOT NULL DEFAULT 5000,
        network_listen_timeout_ms               INTEGER NOT NULL DEFAULT 30000,
        network_tcp_keep_alive                  INTEGER NOT NULL DEFAULT 1,
        live_lan_bind_address                   TEXT    NOT NULL DEFAULT '0.0.0.0',
        live_lan_port                           INTEGER NOT NULL DEFAULT 8080,
        live_lan_segment_duration_seconds       INTEGER NOT NULL DEFAULT 2,
        live_lan_playlist_segment_count         INTEGER NOT NULL DEFAULT 6,
        live_lan_maximum_clients                INTEGER NOT NULL DEFAULT 32,
        manual_marking_enabled                  INTEGER NOT NULL DEFAULT 0,
        auto_marking_enabled                    INTEGER NOT NULL DEFAULT 0,
        auto_mark_on_motion_template            INTEGER NOT NULL DEFAULT 0,
        auto_mark_on_platform_chat              INTEGER NOT NULL DEFAULT 0,
        auto_mark_on_zoom                       INTEGER NOT NULL DEFAULT 0,
        auto_mark_on_draw                       INTEGER NOT NULL DEFAULT 0,
        auto_mark_on_dynamic_image              INTEGER NOT NULL DEFAULT 0,
        auto_mark_on_dynamic_video              INTEGER NOT NULL DEFAULT 0,
        marking_beginning_buffer_ms             INTEGER NOT NULL DEFAULT 0,
        marking_end_buffer_ms                   INTEGER NOT NULL DEFAULT 0,
        updated_utc                             TEXT    NOT NULL,
        UNIQUE(collection_id, kind, name),
        FOREIGN KEY(collection_id) REFERENCES core_collections(id) ON DELETE CASCADE
    ))sql",
    R"sql(CREATE INDEX IF NOT EXISTS core_output_profiles_render_profile_idx ON core_output_profiles(render_profile_id))sql",
    R"sql(CREATE INDEX IF NOT EXISTS core_output_profiles_kind_provider_idx ON core_output_profiles(kind, broadcast_provider_subtype, collection_id))sql",
    // Output profiles whose completed recording files may be reclaimed.
    R"sql(CREATE TABLE IF NOT EXISTS core_recording_reclaim_profiles (
        output_profile_id TEXT PRIMARY KEY REFERENCES core_output_profiles(id) ON DELETE CASCADE
    ))sql",
    // Completed recording files of output profiles.
    R"sql(CREATE TABLE IF NOT EXISTS core_completed_recording_files (
        id         INTEGER PRIMARY KEY,
        profile_id TEXT    NOT NULL,
        chunked    INTEGER NOT NULL,
        folder     TEXT    NOT NULL,
        path       TEXT    NOT NULL UNIQUE,
        volume     INTEGER NOT NULL,
        file_id    INTEGER NOT NULL,
        byte_size  INTEGER NOT NULL,
        modified   INTEGER NOT NULL
    ))sql",
    R"sql(CREATE INDEX IF NOT EXISTS core_completed_recording_files_scope ON core_completed_recording_files(profile_id, chunked, folder, id))sql",
    // Recorded media files that carry recording marks, with their sidecar files.
    R"sql(CREATE TABLE IF NOT EXISTS core_output_mark_artifacts (
        artifact_id         TEXT    PRIMARY KEY,
        collection_id       TEXT    NOT NULL,
        layout_id           TEXT    NOT NULL,
        layout_name         TEXT    NOT NULL,
        profile_id          TEXT    NOT NULL,
        profile_name        TEXT    NOT NULL,
        family              INTEGER NOT NULL,
        media_path          TEXT    NOT NULL,
        manual_sidecar_path TEXT    NOT NULL DEFAULT '',
        auto_sidecar_path   TEXT    NOT NULL DEFAULT '',
        started_unix_ms     INTEGER NOT NULL,
        completed           INTEGER NOT NULL DEFAULT 0,
        updated_utc         TEXT    NOT NULL
    ))sql",
    R"sql(CREATE INDEX IF NOT EXISTS core_output_mark_artifacts_layout_idx ON core_output_mark_artifacts(layout_id, family, started_unix_ms DESC))sql",
    // The marked ranges of one mark artifact.
    R"sql(CREATE TABLE IF NOT EXISTS core_output_mark_ranges (
        artifact_id          TEXT    NOT NULL,
        range_id             TEXT    NOT NULL,
        sort_order           INTEGER NOT NULL,
        category             INTEGER NOT NULL,
        source_occurrence_id TEXT    NOT NULL DEFAULT '',
        source_id            TEXT    NOT NULL DEFAULT '',
        source_name          TEXT    NOT NULL DEFAULT '',
        in_timestamp_ns      INTEGER NOT NULL,
        out_timestamp_ns     INTEGER NOT NULL,
        updated_utc          TEXT    NOT NULL,
        PRIMARY KEY(artifact_id, range_id),
        FOREIGN KEY(artifact_id) REFERENCES core_output_mark_artifacts(artifact_id) ON DELETE CASCADE
    ))sql",
    R"sql(CREATE INDEX IF NOT EXISTS core_output_mark_ranges_artifact_idx ON core_output_mark_ranges(artifact_id, category, sort_order))sql",
    // The ordered output profiles assigned as destinations of a layout.
    R"sql(CREATE TABLE IF NOT EXISTS core_layout_destination_profiles (
        layout_id     TEXT    NOT NULL,
        profile_id    TEXT    NOT NULL,
        display_order INTEGER NOT NULL,
        updated_utc   TEXT    NOT NULL,
        PRIMARY KEY(layout_id, profile_id),
        FOREIGN KEY(layout_id) REFERENCES core_layouts(id) ON DELETE CASCADE,
        FOREIGN KEY(profile_id) REFERENCES core_output_profiles(id) ON DELETE CASCADE
    ))sql",
    // The numbered audio tracks of an output profile and what feeds each.
    R"sql(CREATE TABLE IF NOT EXISTS core_output_audio_tracks (
        output_profile_id       TEXT    NOT NULL,
        track_number            INTEGER NOT NULL,
        name                    TEXT    NOT NULL,
        assignment_kind         INTEGER NOT NULL,
        assignment_id           TEXT    NOT NULL,
        assignment_display_name TEXT    NOT NULL,
        delay_ms                INTEGER NOT NULL DEFAULT 0,
        updated_utc             TEXT    NOT NULL,
        PRIMARY KEY(output_profile_id, track_number),
        FOREIGN KEY(output_profile_id) REFERENCES core_output_profiles(id) ON DELETE CASCADE
    ))sql",
    // Render profiles (built-in and user) with their presets, scope and target.
    R"sql(CREATE TABLE IF NOT EXISTS core_render_profiles (
        id                     TEXT    PRIMARY KEY,
        name                   TEXT    NOT NULL,
        video_preset_id        TEXT    NOT NULL,
        audio_preset_id        TEXT    NOT NULL,
        codec_profile_id       TEXT    NOT NULL,
        video_color_profile_id TEXT    NOT NULL,
        resize_policy_id       TEXT    NOT NULL,
        scope                  INTEGER NOT NULL,
        target_output_kind     INTEGER NOT NULL,
        target_subtype         TEXT    NOT NULL,
        quality_tier           INTEGER NOT NULL,
        is_default             INTEGER NOT NULL DEFAULT 0,
        is_built_in            INTEGER NOT NULL DEFAULT 0,
        updated_utc            TEXT    NOT NULL,
        UNIQUE(name)
    ))sql",
    R"sql(CREATE INDEX IF NOT EXISTS core_render_profiles_scope_target_idx ON core_render_profiles(scope, target_output_kind, target_subtype, quality_tier, is_default, name))sql",
    // User-defined layout presets.
    R"sql(CREATE TABLE IF NOT EXISTS core_custom_layout_presets (
        kind        INTEGER NOT NULL,
        id          TEXT    NOT NULL,
        name        TEXT    NOT NULL,
        details     TEXT    NOT NULL,
        layout_type INTEGER NOT NULL,
        width       INTEGER NOT NULL DEFAULT 0,
        height      INTEGER NOT NULL DEFAULT 0,
        frame_rate  INTEGER NOT NULL DEFAULT 0,
        updated_utc TEXT    NOT NULL,
        PRIMARY KEY(kind, id),
        UNIQUE(kind, name)
    ))sql",

    // ---- Transitions, switchers, triggers, multiviews, channels and panels ----
    // Saved scene transitions of a collection with the settings of every transition kind.
    R"sql(CREATE TABLE IF NOT EXISTS core_saved_scene_transitions (
        id                                          TEXT    PRIMARY KEY,
        collection_id                               TEXT    NOT NULL,
        name                                        TEXT    NOT NULL,
        is_active                                   INTEGER NOT NULL,
        is_default                                  INTEGER NOT NULL,
        is_quick_transition                         INTEGER NOT NULL,
        quick_duration_ms                           INTEGER NOT NULL,
        transition_kind                             INTEGER NOT NULL,
        duration_ms                                 INTEGER NOT NULL,
        easing                                      INTEGER NOT NULL,
        direction                                   INTEGER NOT NULL DEFAULT 1,
        swipe_in                                    INTEGER NOT NULL DEFAULT 1,
        color                                       TEXT    NOT NULL DEFAULT '#FF000000',
        switch_point                                REAL    NOT NULL DEFAULT 0.5,
        luma_wipe_name                              TEXT    NOT NULL DEFAULT 'Linear Horizontal',
        luma_custom_image_path                      TEXT    NOT NULL DEFAULT '',
        luma_invert                                 INTEGER NOT NULL DEFAULT 0,
        luma_softness                               REAL    NOT NULL DEFAULT 0.03,
        stinger_path                                TEXT    NOT NULL DEFAULT '',
        stinger_detected_duration_ms                INTEGER NOT NULL DEFAULT 0,
        stinger_point_type                          INTEGER NOT NULL DEFAULT 1,
        stinger_point_ms                            INTEGER NOT NULL DEFAULT 0,
        stinger_point_frame                         INTEGER NOT NULL DEFAULT 0,
        stinger_track_matte_enabled                 INTEGER NOT NULL DEFAULT 0,
        stinger_matte_layout                        INTEGER NOT NULL DEFAULT 0,
        stinger_invert_matte_colors                 INTEGER NOT NULL DEFAULT 0,
        stinger_audio_monitoring                    INTEGER NOT NULL DEFAULT 0,
        stinger_fade_audio                          INTEGER NOT NULL DEFAULT 0,
        move_switch_point_percent                   REAL    NOT NULL DEFAULT 50,
        move_matched_easing                         INTEGER NOT NULL DEFAULT 3,
        move_appearing_easing                       INTEGER NOT NULL DEFAULT 2,
        move_disappearing_easing                    INTEGER NOT NULL DEFAULT 1,
        move_matched_easing_function                INTEGER NOT NULL DEFAULT 1,
        move_appearing_easing_function              INTEGER NOT NULL DEFAULT 1,
        move_disappearing_easing_function           INTEGER NOT NULL DEFAULT 1,
        move_matched_transition_type                INTEGER NOT NULL DEFAULT 3,
        move_appearing_transition_type              INTEGER NOT NULL DEFAULT 3,
        move_disappearing_transition_type           INTEGER NOT NULL DEFAULT 3,
        move_appearing_position                     INTEGER NOT NULL DEFAULT 1,
        move_disappearing_position                  INTEGER NOT NULL DEFAULT 1,
        move_appearing_custom_x                     REAL    NOT NULL DEFAULT 0,
        move_appearing_custom_y                     REAL    NOT NULL DEFAULT 0,
        move_disappearing_custom_x                  REAL    NOT NULL DEFAULT 0,
        move_disappearing_custom_y                  REAL    NOT NULL DEFAULT 0,
        move_scale_type                             INTEGER NOT NULL DEFAULT 2,
        move_match_by_name_contains                 INTEGER NOT NULL DEFAULT 1,
        move_match_by_name_without_trailing_numbers INTEGER NOT NULL DEFAULT 1,
        move_match_by_name_without_last_word        INTEGER NOT NULL DEFAULT 0,
        move_matched_curve                          REAL    NOT NULL DEFAULT 0,
        move_appearing_curve                        REAL    NOT NULL DEFAULT 0,
        move_disappearing_curve                     REAL    NOT NULL DEFAULT 0,
        move_appearing_zoom_percent                 REAL    NOT NULL DEFAULT 100,
        move_disappearing_zoom_percent              REAL    NOT NULL DEFAULT 100,
        move_appearing_delay_percent                REAL    NOT NULL DEFAULT 0,
        move_disappearing_delay_percent             REAL    NOT NULL DEFAULT 0,
        shader_preset                               INTEGER NOT NULL DEFAULT 1,
        shader_swap_reflection                      REAL    NOT NULL DEFAULT 0.4,
        shader_swap_perspective                     REAL    NOT NULL DEFAULT 0.2,
        shader_swap_depth                           REAL    NOT NULL DEFAULT 3,
        shader_diffuse_samples                      INTEGER NOT NULL DEFAULT 10,
        shader_swap_background_color                TEXT    NOT NULL DEFAULT '#FF000000',
        shader_page_color                           TEXT    NOT NULL DEFAULT '#FFFFFFFF',
        shader_page_transparency                    REAL    NOT NULL DEFAULT 0.5,
        shader_pixel_power                          REAL    NOT NULL DEFAULT 3,
        shader_pixel_center_x                       REAL    NOT NULL DEFAULT 0.5,
        shader_pixel_center_y                       REAL    NOT NULL DEFAULT 0.5,
        shader_zoom_strength                        REAL    NOT NULL DEFAULT 0.3,
        updated_utc                                 TEXT    NOT NULL,
        UNIQUE(collection_id, transition_kind, name),
        FOREIGN KEY(collection_id) REFERENCES core_collections(id) ON DELETE CASCADE
    ))sql",
    R"sql(CREATE UNIQUE INDEX IF NOT EXISTS core_saved_scene_transitions_default_per_collection ON core_saved_scene_transitions(collection_id) WHERE is_default <> 0)sql",
    // The web page settings of a saved browser transition.
    R"sql(CREATE TABLE IF NOT EXISTS core_saved_scene_transition_browser_settings (
        transition_id                     TEXT    PRIMARY KEY,
        local_file                        INTEGER NOT NULL,
        url                               TEXT    NOT NULL,
        local_file_path                   TEXT    NOT NULL,
        custom_css                        TEXT    NOT NULL,
        use_custom_frame_rate             INTEGER NOT NULL,
        frame_rate                        INTEGER NOT NULL,
        shutdown_when_not_visible         INTEGER NOT NULL,
        refresh_when_scene_becomes_active INTEGER NOT NULL,
        page_permission_level             INTEGER NOT NULL,
        control_audio_via_mixer           INTEGER NOT NULL,
        track_matte_enabled               INTEGER NOT NULL,
        matte_layout                      INTEGER NOT NULL,
        invert_matte_colors               INTEGER NOT NULL,
        transition_point_type             INTEGER NOT NULL,
        transition_point_percent          REAL    NOT NULL,
        transition_point_ms               INTEGER NOT NULL,
        audio_fade_style                  INTEGER NOT NULL,
        audio_volume_percent              REAL    NOT NULL,
        audio_monitoring                  INTEGER NOT NULL,
        FOREIGN KEY(transition_id) REFERENCES core_saved_scene_transitions(id) ON DELETE CASCADE
    ))sql",
    // Transition board rules: which transition and duration to use from one scene to another.
    R"sql(CREATE TABLE IF NOT EXISTS core_transition_board_rules (
        id            TEXT    PRIMARY KEY,
        collection_id TEXT    NOT NULL,
        from_scene_id TEXT    NOT NULL DEFAULT '',
        to_scene_id   TEXT    NOT NULL DEFAULT '',
        transition_id TEXT    NOT NULL,
        duration_ms   INTEGER NOT NULL,
        updated_utc   TEXT    NOT NULL,
        UNIQUE(collection_id, from_scene_id, to_scene_id),
        FOREIGN KEY(collection_id) REFERENCES core_collections(id) ON DELETE CASCADE,
        FOREIGN KEY(transition_id) REFERENCES core_saved_scene_transitions(id) ON DELETE CASCADE
    ))sql",
    // Automatic switchers of a collection.
    R"sql(CREATE TABLE IF NOT EXISTS core_auto_switchers (
        run_trigger         INTEGER NOT NULL CHECK(run_trigger BETWEEN 0 AND 2),
        id                  TEXT    PRIMARY KEY,
        collection_id       TEXT    NOT NULL,
        name                TEXT    NOT NULL,
        loop                INTEGER NOT NULL,
        start_from_selected INTEGER NOT NULL,
        clear_overlay       INTEGER NOT NULL,
        clear_underlay      INTEGER NOT NULL,
        updated_utc         TEXT    NOT NULL,
        UNIQUE(collection_id, name),
        FOREIGN KEY(collection_id) REFERENCES core_collections(id) ON DELETE CASCADE
    ))sql",
    // The scenes of an automatic switcher, each with its timing and its own transition settings.
    R"sql(CREATE TABLE IF NOT EXISTS core_auto_switcher_items (
        id                                                     TEXT    PRIMARY KEY,
        auto_switcher_id                                       TEXT    NOT NULL,
        scene_id                                               TEXT    NOT NULL,
        display_order                                          INTEGER NOT NULL,
        is_enabled                                             INTEGER NOT NULL,
        starting_position_enabled                              INTEGER NOT NULL,
        starting_position_ms                                   INTEGER NOT NULL,
        duration_ms                                            INTEGER NOT NULL,
        transition_duration_ms                                 INTEGER NOT NULL,
        transition_name                                        TEXT    NOT NULL DEFAULT 'Cut',
        transition_kind                                        INTEGER NOT NULL DEFAULT 1,
        transition_settings_duration_ms                        INTEGER NOT NULL DEFAULT 0,
        transition_easing                                      INTEGER NOT NULL DEFAULT 1,
        transition_direction                                   INTEGER NOT NULL DEFAULT 1,
        transition_swipe_in                                    INTEGER NOT NULL DEFAULT 1,
        transition_color                                       TEXT    NOT NULL DEFAULT '#FF000000',
        transition_switch_point                                REAL    NOT NULL DEFAULT 0.5,
        transition_luma_wipe_name                              TEXT    NOT NULL DEFAULT 'Linear Horizontal',
        transition_luma_custom_image_path                      TEXT    NOT NULL DEFAULT '',
        transition_luma_invert                                 INTEGER NOT NULL DEFAULT 0,
        transition_luma_softness                               REAL    NOT NULL DEFAULT 0.03,
        transition_stinger_path                                TEXT    NOT NULL DEFAULT '',
        transition_stinger_detected_duration_ms                INTEGER NOT NULL DEFAULT 0,
        transition_stinger_point_type                          INTEGER NOT NULL DEFAULT 1,
        transition_stinger_point_ms                            INTEGER NOT NULL DEFAULT 0,
        transition_stinger_point_frame                         INTEGER NOT NULL DEFAULT 0,
        transition_stinger_track_matte_enabled                 INTEGER NOT NULL DEFAULT 0,
        transition_stinger_matte_layout                        INTEGER NOT NULL DEFAULT 0,
        transition_stinger_invert_matte_colors                 INTEGER NOT NULL DEFAULT 0,
        transition_stinger_audio_monitoring                    INTEGER NOT NULL DEFAULT 0,
        transition_stinger_fade_audio                          INTEGER NOT NULL DEFAULT 0,
        transition_move_switch_point_percent                   REAL    NOT NULL DEFAULT 50,
        transition_move_matched_easing                         INTEGER NOT NULL DEFAULT 3,
        transition_move_appearing_easing                       INTEGER NOT NULL DEFAULT 2,
        transition_move_disappearing_easing                    INTEGER NOT NULL DEFAULT 1,
        transition_move_matched_easing_function                INTEGER NOT NULL DEFAULT 1,
        transition_move_appearing_easing_function              INTEGER NOT NULL DEFAULT 1,
        transition_move_disappearing_easing_function           INTEGER NOT NULL DEFAULT 1,
        transition_move_matched_transition_type                INTEGER NOT NULL DEFAULT 3,
        transition_move_appearing_transition_type              INTEGER NOT NULL DEFAULT 3,
        transition_move_disappearing_transition_type           INTEGER NOT NULL DEFAULT 3,
        transition_move_appearing_position                     INTEGER NOT NULL DEFAULT 1,
        transition_move_disappearing_position                  INTEGER NOT NULL DEFAULT 1,
        transition_move_appearing_custom_x                     REAL    NOT NULL DEFAULT 0,
        transition_move_appearing_custom_y                     REAL    NOT NULL DEFAULT 0,
        transition_move_disappearing_custom_x                  REAL    NOT NULL DEFAULT 0,
        transition_move_disappearing_custom_y                  REAL    NOT NULL DEFAULT 0,
        transition_move_scale_type                             INTEGER NOT NULL DEFAULT 2,
        transition_move_match_by_name_contains                 INTEGER NOT NULL DEFAULT 1,
        transition_move_match_by_name_without_trailing_numbers INTEGER NOT NULL DEFAULT 1,
        transition_move_match_by_name_without_last_word        INTEGER NOT NULL DEFAULT 0,
        transition_move_matched_curve                          REAL    NOT NULL DEFAULT 0,
        transition_move_appearing_curve                        REAL    NOT NULL DEFAULT 0,
        transition_move_disappearing_curve                     REAL    NOT NULL DEFAULT 0,
        transition_move_appearing_zoom_percent                 REAL    NOT NULL DEFAULT 100,
        transition_move_disappearing_zoom_percent              REAL    NOT NULL DEFAULT 100,
        transition_move_appearing_delay_percent                REAL    NOT NULL DEFAULT 0,
        transition_move_disappearing_delay_percent             REAL    NOT NULL DEFAULT 0,
        transition_shader_preset                               INTEGER NOT NULL DEFAULT 1,
        transition_shader_swap_reflection                      REAL    NOT NULL DEFAULT 0.4,
        transition_shader_swap_perspective                     REAL    NOT NULL DEFAULT 0.2,
        transition_shader_swap_depth                           REAL    NOT NULL DEFAULT 3,
        transition_shader_diffuse_samples                      INTEGER NOT NULL DEFAULT 10,
        transition_shader_swap_background_color                TEXT    NOT NULL DEFAULT '#FF000000',
        transition_shader_page_color                           TEXT    NOT NULL DEFAULT '#FFFFFFFF',
        transition_shader_page_transparency                    REAL    NOT NULL DEFAULT 0.5,
        transition_shader_pixel_power                          REAL    NOT NULL DEFAULT 3,
        transition_shader_pixel_center_x                       REAL    NOT NULL DEFAULT 0.5,
        transition_shader_pixel_center_y                       REAL    NOT NULL DEFAULT 0.5,
        transition_shader_zoom_strength                        REAL    NOT NULL DEFAULT 0.3,
        display_type                                           INTEGER NOT NULL,
        updated_utc                                            TEXT    NOT NULL,
        UNIQUE(auto_switcher_id, scene_id),
        FOREIGN KEY(auto_switcher_id) REFERENCES core_auto_switchers(id) ON DELETE CASCADE,
        FOREIGN KEY(scene_id) REFERENCES core_scenes(id) ON DELETE CASCADE
    ))sql",
    // The web page settings of an automatic switcher item's browser transition.
    R"sql(CREATE TABLE IF NOT EXISTS core_auto_switcher_item_browser_transition_settings (
        item_id                           TEXT    PRIMARY KEY,
        local_file                        INTEGER NOT NULL,
        url                               TEXT    NOT NULL,
        local_file_path                   TEXT    NOT NULL,
        custom_css                        TEXT    NOT NULL,
        use_custom_frame_rate             INTEGER NOT NULL,
        frame_rate                        INTEGER NOT NULL,
        shutdown_when_not_visible         INTEGER NOT NULL,
        refresh_when_scene_becomes_active INTEGER NOT NULL,
        page_permission_level             INTEGER NOT NULL,
        control_audio_via_mixer           INTEGER NOT NULL,
        track_matte_enabled               INTEGER NOT NULL,
        matte_layout                      INTEGER NOT NULL,
        invert_matte_colors               INTEGER NOT NULL,
        transition_point_type             INTEGER NOT NULL,
        transition_point_percent          REAL    NOT NULL,
        transition_point_ms               INTEGER NOT NULL,
        audio_fade_style                  INTEGER NOT NULL,
        audio_volume_percent              REAL    NOT NULL,
        audio_monitoring                  INTEGER NOT NULL,
        FOREIGN KEY(item_id) REFERENCES core_auto_switcher_items(id) ON DELETE CASCADE
    ))sql",
    // Triggers of a collection: scope, event and timing.
    R"sql(CREATE TABLE IF NOT EXISTS core_triggers (
        id                         TEXT    PRIMARY KEY,
        collection_id              TEXT    NOT NULL,
        name                       TEXT    NOT NULL,
        scope_kind                 INTEGER NOT NULL,
        scope_id                   TEXT    NOT NULL,
        scope_scene_id             TEXT    NOT NULL DEFAULT '',
        scope_source_definition_id TEXT    NOT NULL DEFAULT '',
        event_kind                 INTEGER NOT NULL,
        is_enabled                 INTEGER NOT NULL,
        delay_ms                   INTEGER NOT NULL,
        cooldown_ms                INTEGER NOT NULL,
        stop_when_scope_inactive   INTEGER NOT NULL,
        display_order              INTEGER NOT NULL,
        event_time_ms              INTEGER NOT NULL,
        updated_utc                TEXT    NOT NULL,
        UNIQUE(collection_id, scope_kind, scope_id, name),
        FOREIGN KEY(collection_id) REFERENCES core_collections(id) ON DELETE CASCADE
    ))sql",
    // The actions of a trigger.
    R"sql(CREATE TABLE IF NOT EXISTS core_trigger_actions (
        id                          TEXT    PRIMARY KEY,
        trigger_id                  TEXT    NOT NULL,
        action_kind                 INTEGER NOT NULL,
        display_order               INTEGER NOT NULL,
        is_enabled                  INTEGER NOT NULL,
        delay_ms                    INTEGER NOT NULL,
        target_scene_id             TEXT    NOT NULL DEFAULT '',
        target_scene_item_id        TEXT    NOT NULL DEFAULT '',
        target_source_definition_id TEXT    NOT NULL DEFAULT '',
        target_auto_switcher_id     TEXT    NOT NULL DEFAULT '',
        command_id                  TEXT    NOT NULL DEFAULT '',
        updated_utc                 TEXT    NOT NULL,
        FOREIGN KEY(trigger_id) REFERENCES core_triggers(id) ON DELETE CASCADE
    ))sql",
    // Typed parameters of a command action.
    R"sql(CREATE TABLE IF NOT EXISTS core_trigger_action_command_parameters (
        action_id     TEXT    NOT NULL,
        parameter_key TEXT    NOT NULL,
        value_kind    INTEGER NOT NULL,
        boolean_value INTEGER NOT NULL DEFAULT 0,
        int64_value   INTEGER NOT NULL DEFAULT 0,
        double_value  REAL    NOT NULL DEFAULT 0,
        text_value    TEXT    NOT NULL DEFAULT '',
        display_order INTEGER NOT NULL,
        updated_utc   TEXT    NOT NULL,
        PRIMARY KEY(action_id, parameter_key),
        FOREIGN KEY(action_id) REFERENCES core_trigger_actions(id) ON DELETE CASCADE
    ))sql",
    // Multiviews of a collection.
    R"sql(CREATE TABLE IF NOT EXISTS core_multiviews (
        id                   TEXT    PRIMARY KEY,
        collection_id        TEXT    NOT NULL,
        name                 TEXT    NOT NULL,
        show_preview         INTEGER NOT NULL,
        show_program         INTEGER NOT NULL,
        show_scenes          INTEGER NOT NULL,
        scene_selection_mode INTEGER NOT NULL,
        grid_mode            INTEGER NOT NULL,
        display_order        INTEGER NOT NULL,
        updated_utc          TEXT    NOT NULL,
        UNIQUE(collection_id, name),
        FOREIGN KEY(collection_id) REFERENCES core_collections(id) ON DELETE CASCADE
    ))sql",
    // Overlay channels of a collection.
    R"sql(CREATE TABLE IF NOT EXISTS core_overlay_channels (
        id            TEXT    PRIMARY KEY,
        collection_id TEXT    NOT NULL,
        name          TEXT    NOT NULL,
        channel_id    TEXT    NOT NULL,
        overlay_type  INTEGER NOT NULL,
        display_order INTEGER NOT NULL,
        updated_utc   TEXT    NOT NULL,
        UNIQUE(collection_id, channel_id),
        FOREIGN KEY(collection_id) REFERENCES core_collections(id) ON DELETE CASCADE
    ))sql",
    // Layers of an overlay channel with their effect, timing, stinger and placement.
    R"sql(CREATE TABLE IF NOT EXISTS core_overlay_channel_layers (
        id                     TEXT    PRIMARY KEY,
        channel_entity_id      TEXT    NOT NULL,
        collection_id          TEXT    NOT NULL,
        name                   TEXT    NOT NULL,
        width                  INTEGER NOT NULL,
        height                 INTEGER NOT NULL,
        effect                 TEXT    NOT NULL,
        effect_duration        INTEGER NOT NULL,
        duration               INTEGER NOT NULL,
        duration_unit          INTEGER NOT NULL,
        stinger_input          TEXT    NOT NULL,
        stinger_cut_point      INTEGER NOT NULL,
        stinger_cut_point_unit INTEGER NOT NULL,
        alpha                  INTEGER NOT NULL,
        overlay_x              REAL    NOT NULL,
        overlay_y              REAL    NOT NULL,
        overlay_width          REAL    NOT NULL,
        overlay_height         REAL    NOT NULL,
        overlay_rotation       REAL    NOT NULL,
        transition_id          TEXT    NOT NULL DEFAULT '',
        updated_utc            TEXT    NOT NULL,
        UNIQUE(channel_entity_id, collection_id),
        FOREIGN KEY(channel_entity_id) REFERENCES core_overlay_channels(id) ON DELETE CASCADE,
        FOREIGN KEY(collection_id) REFERENCES core_collections(id) ON DELETE CASCADE
    ))sql",
    // Underlay channels of a collection.
    R"sql(CREATE TABLE IF NOT EXISTS core_underlay_channels (
        id               TEXT    PRIMARY KEY,
        collection_id    TEXT    NOT NULL,
        name             TEXT    NOT NULL,
        channel_id       TEXT    NOT NULL,
        display_order    INTEGER NOT NULL,
        will_own_overlay INTEGER NOT NULL,
        updated_utc      TEXT    NOT NULL,
        UNIQUE(collection_id, channel_id),
        FOREIGN KEY(collection_id) REFERENCES core_collections(id) ON DELETE CASCADE
    ))sql",
    // Layers of an underlay channel with their effect, timing, stinger and placement.
    R"sql(CREATE TABLE IF NOT EXISTS core_underlay_channel_layers (
        id                     TEXT    PRIMARY KEY,
        channel_entity_id      TEXT    NOT NULL,
        collection_id          TEXT    NOT NULL,
        name                   TEXT    NOT NULL,
        width                  INTEGER NOT NULL,
        height                 INTEGER NOT NULL,
        effect                 TEXT    NOT NULL,
        effect_duration        INTEGER NOT NULL,
        duration               INTEGER NOT NULL,
        duration_unit          INTEGER NOT NULL,
        stinger_input          TEXT    NOT NULL,
        stinger_cut_point      INTEGER NOT NULL,
        stinger_cut_point_unit INTEGER NOT NULL,
        alpha                  INTEGER NOT NULL,
        underlay_x             REAL    NOT NULL,
        underlay_y             REAL    NOT NULL,
        underlay_width         REAL    NOT NULL,
        underlay_height        REAL    NOT NULL,
        underlay_rotation      REAL    NOT NULL,
        transition_id          TEXT    NOT NULL DEFAULT '',
        updated_utc            TEXT    NOT NULL,
        UNIQUE(channel_entity_id, collection_id),
        FOREIGN KEY(channel_entity_id) REFERENCES core_underlay_channels(id) ON DELETE CASCADE,
        FOREIGN KEY(collection_id) REFERENCES core_collections(id) ON DELETE CASCADE
    ))sql",
    // Overlay panel options of a collection.
    R"sql(CREATE TABLE IF NOT EXISTS core_overlay_panel_settings (
        collection_id                   TEXT    PRIMARY KEY,
        also_add_source_to_multiview    INTEGER NOT NULL,
        confirm_add_source_to_multiview INTEGER NOT NULL,
        updated_utc                     TEXT    NOT NULL,
        FOREIGN KEY(collection_id) REFERENCES core_collections(id) ON DELETE CASCADE
    ))sql",
    // Underlay panel options of a collection.
    R"sql(CREATE TABLE IF NOT EXISTS core_underlay_panel_settings (
        collection_id                   TEXT    PRIMARY KEY,
        also_add_source_to_multiview    INTEGER NOT NULL,
        confirm_add_source_to_multiview INTEGER NOT NULL,
        updated_utc                     TEXT    NOT NULL,
        FOREIGN KEY(collection_id) REFERENCES core_collections(id) ON DELETE CASCADE
    ))sql",
    // The scenes shown in the overlay panel, with in and out transitions.
    R"sql(CREATE TABLE IF NOT EXISTS core_overlay_panel_scenes (
        collection_id     TEXT    NOT NULL,
        scene_id          TEXT    NOT NULL,
        display_order     INTEGER NOT NULL,
        in_transition_id  TEXT    NOT NULL DEFAULT '',
        out_transition_id TEXT    NOT NULL DEFAULT '',
        updated_utc       TEXT    NOT NULL,
        PRIMARY KEY(collection_id, scene_id),
        FOREIGN KEY(collection_id) REFERENCES core_collections(id) ON DELETE CASCADE,
        FOREIGN KEY(scene_id) REFERENCES core_scenes(id) ON DELETE CASCADE
    ))sql",
    // The scenes shown in the underlay panel, with in and out transitions.
    R"sql(CREATE TABLE IF NOT EXISTS core_underlay_panel_scenes (
        collection_id     TEXT    NOT NULL,
        scene_id          TEXT    NOT NULL,
        display_order     INTEGER NOT NULL,
        in_transition_id  TEXT    NOT NULL DEFAULT '',
        out_transition_id TEXT    NOT NULL DEFAULT '',
        updated_utc       TEXT    NOT NULL,
        PRIMARY KEY(collection_id, scene_id),
        FOREIGN KEY(collection_id) REFERENCES core_collections(id) ON DELETE CASCADE,
        FOREIGN KEY(scene_id) REFERENCES core_scenes(id) ON DELETE CASCADE
    ))sql",
    // Scenes excluded from an overlay panel scene.
    R"sql(CREATE TABLE IF NOT EXISTS core_overlay_excluded_scenes (
        collection_id TEXT    NOT NULL,
        scene_id      TEXT    NOT NULL,
        item_scene_id TEXT    NOT NULL,
        display_order INTEGER NOT NULL,
        updated_utc   TEXT    NOT NULL,
        PRIMARY KEY(collection_id, scene_id, item_scene_id),
        FOREIGN KEY(collection_id) REFERENCES core_collections(id) ON DELETE CASCADE,
        FOREIGN KEY(scene_id) REFERENCES core_scenes(id) ON DELETE CASCADE
    ))sql",
    // Scenes excluded from an underlay panel scene.
    R"sql(CREATE TABLE IF NOT EXISTS core_underlay_excluded_scenes (
        collection_id TEXT    NOT NULL,
        scene_id      TEXT    NOT NULL,
        item_scene_id TEXT    NOT NULL,
        display_order INTEGER NOT NULL,
        updated_utc   TEXT    NOT NULL,
        PRIMARY KEY(collection_id, scene_id, item_scene_id),
        FOREIGN KEY(collection_id) REFERENCES core_collections(id) ON DELETE CASCADE,
        FOREIGN KEY(scene_id) REFERENCES core_scenes(id) ON DELETE CASCADE
    ))sql",
    // The overlay channel assigned to a scene.
    R"sql(CREATE TABLE IF NOT EXISTS core_overlay_scene_channel_assignments (
        collection_id TEXT NOT NULL,
        scene_id      TEXT NOT NULL,
        channel_id    TEXT NOT NULL,
        updated_utc   TEXT NOT NULL,
        PRIMARY KEY(collection_id, scene_id, channel_id),
        FOREIGN KEY(collection_id) REFERENCES core_collections(id) ON DELETE CASCADE,
        FOREIGN KEY(scene_id) REFERENCES core_scenes(id) ON DELETE CASCADE
    ))sql",
    // The underlay channel assigned to a scene.
    R"sql(CREATE TABLE IF NOT EXISTS core_underlay_scene_channel_assignments (
        collection_id TEXT NOT NULL,
        scene_id      TEXT NOT NULL,
        channel_id    TEXT NOT NULL,
        updated_utc   TEXT NOT NULL,
        PRIMARY KEY(collection_id, scene_id),
        FOREIGN KEY(collection_id) REFERENCES core_collections(id) ON DELETE CASCADE,
        FOREIGN KEY(scene_id) REFERENCES core_scenes(id) ON DELETE CASCADE
    ))sql",

    // ---- Sources, scenes, items, templates and filters ----
    // Source definitions; one source type value (21) marks sources that belong to no collection.
    R"sql(CREATE TABLE IF NOT EXISTS core_sources (
        id                TEXT    PRIMARY KEY,
        collection_id     TEXT,
        source_type_value INTEGER NOT NULL,
        provider_key      TEXT    NOT NULL,
        name              TEXT    NOT NULL,
        created_order     INTEGER NOT NULL,
        hidden_in_mixer   INTEGER NOT NULL,
        updated_utc       TEXT    NOT NULL,
        CHECK ((source_type_value = 21 AND collection_id IS NULL) OR (source_type_value <> 21 AND collection_id IS NOT NULL AND length(collection_id) > 0)),
        FOREIGN KEY(collection_id) REFERENCES core_collections(id) ON DELETE CASCADE
    ))sql",
    // Typed settings of a source, one per key.
    R"sql(CREATE TABLE IF NOT EXISTS core_source_settings (
        source_id     TEXT    NOT NULL,
        key           TEXT    NOT NULL,
        kind          INTEGER NOT NULL,
        boolean_value INTEGER NOT NULL DEFAULT 0,
        int64_value   INTEGER NOT NULL DEFAULT 0,
        double_value  REAL    NOT NULL DEFAULT 0,
        text_value    TEXT    NOT NULL DEFAULT '',
        updated_utc   TEXT    NOT NULL,
        PRIMARY KEY(source_id, key),
        FOREIGN KEY(source_id) REFERENCES core_sources(id) ON DELETE CASCADE
    ))sql",
    // Scene groups of a collection.
    R"sql(CREATE TABLE IF NOT EXISTS core_scene_groups (
        id            TEXT    PRIMARY KEY,
        collection_id TEXT    NOT NULL,
        name          TEXT    NOT NULL,
        display_order INTEGER NOT NULL,
        is_expanded   INTEGER NOT NULL,
        updated_utc   TEXT    NOT NULL,
        FOREIGN KEY(collection_id) REFERENCES core_collections(id) ON DELETE CASCADE
    ))sql",
    // Scenes of a collection.
    R"sql(CREATE TABLE IF NOT EXISTS core_scenes (
        managed_by_system              INTEGER NOT NULL DEFAULT 0,
        id                             TEXT    PRIMARY KEY,
        collection_id                  TEXT    NOT NULL,
        parent_group_id                TEXT    NOT NULL,
        name                           TEXT    NOT NULL,
        display_order                  INTEGER NOT NULL,
        is_hidden                      INTEGER NOT NULL DEFAULT 0,
        scene_type                     INTEGER NOT NULL DEFAULT 0,
        allow_card_preview             INTEGER NOT NULL DEFAULT 1,
        allow_hover_preview            INTEGER NOT NULL DEFAULT 1,
        allow_source_card_preview      INTEGER NOT NULL DEFAULT 1,
        allow_source_hover_preview     INTEGER NOT NULL DEFAULT 1,
        source_reference_scene_id      TEXT    NOT NULL DEFAULT '',
        source_reference_scene_item_id TEXT    NOT NULL DEFAULT '',
        transition_id                  TEXT    NOT NULL DEFAULT '',
        updated_utc                    TEXT    NOT NULL,
        FOREIGN KEY(collection_id) REFERENCES core_collections(id) ON DELETE CASCADE
    ))sql",
    // Scene tabs of a collection.
    R"sql(CREATE TABLE IF NOT EXISTS core_scene_tabs (
        id            TEXT    PRIMARY KEY,
        collection_id TEXT    NOT NULL,
        name          TEXT    NOT NULL,
        color_mode    INTEGER NOT NULL CHECK(color_mode IN(0,1)),
        color         TEXT    NOT NULL,
        display_order INTEGER NOT NULL,
        is_visible    INTEGER NOT NULL CHECK(is_visible IN(0,1)),
        updated_utc   TEXT    NOT NULL,
        FOREIGN KEY(collection_id) REFERENCES core_collections(id) ON DELETE CASCADE,
        UNIQUE(collection_id,name COLLATE NOCASE)
    ))sql",
    // The scenes listed on a scene tab.
    R"sql(CREATE TABLE IF NOT EXISTS core_scene_tab_memberships (
        tab_id        TEXT    NOT NULL,
        scene_id      TEXT    NOT NULL,
        display_order INTEGER NOT NULL,
        is_original   INTEGER NOT NULL CHECK(is_original IN(0,1)),
        updated_utc   TEXT    NOT NULL,
        PRIMARY KEY(tab_id,scene_id),
        FOREIGN KEY(tab_id) REFERENCES core_scene_tabs(id) ON DELETE CASCADE,
        FOREIGN KEY(scene_id) REFERENCES core_scenes(id) ON DELETE CASCADE
    ))sql",
    // Where the scene tabs are placed and which one is active, per collection.
    R"sql(CREATE TABLE IF NOT EXISTS core_scene_tab_settings (
        collection_id TEXT    PRIMARY KEY,
        placement     INTEGER NOT NULL CHECK(placement BETWEEN 0 AND 3),
        active_tab_id TEXT    NOT NULL,
        updated_utc   TEXT    NOT NULL,
        FOREIGN KEY(collection_id) REFERENCES core_collections(id) ON DELETE CASCADE,
        FOREIGN KEY(active_tab_id) REFERENCES core_scene_tabs(id) DEFERRABLE INITIALLY DEFERRED
    ))sql",
    // Rich-text notes attached to a scene or a source.
    R"sql(CREATE TABLE IF NOT EXISTS core_scene_source_notes (
        owner_kind             INTEGER NOT NULL,
        owner_id               TEXT    NOT NULL,
        rich_text_rtf_base64   TEXT    NOT NULL,
        plain_text             TEXT    NOT NULL,
        cursor_position        INTEGER NOT NULL,
        vertical_scroll_offset REAL    NOT NULL,
        is_locked              INTEGER NOT NULL,
        updated_utc            TEXT    NOT NULL,
        PRIMARY KEY(owner_kind, owner_id)
    ))sql",
    // The scenes shown in a multiview.
    R"sql(CREATE TABLE IF NOT EXISTS core_multiview_scenes (
        multiview_id  TEXT    NOT NULL,
        scene_id      TEXT    NOT NULL,
        display_order INTEGER NOT NULL,
        updated_utc   TEXT    NOT NULL,
        PRIMARY KEY(multiview_id, scene_id),
        FOREIGN KEY(multiview_id) REFERENCES core_multiviews(id) ON DELETE CASCADE,
        FOREIGN KEY(scene_id) REFERENCES core_scenes(id) ON DELETE CASCADE
    ))sql",
    // The sources shown in a multiview.
    R"sql(CREATE TABLE IF NOT EXISTS core_multiview_sources (
        multiview_id  TEXT    NOT NULL,
        source_id     TEXT    NOT NULL,
        display_order INTEGER NOT NULL,
        updated_utc   TEXT    NOT NULL,
        PRIMARY KEY(multiview_id, source_id),
        FOREIGN KEY(multiview_id) REFERENCES core_multiviews(id) ON DELETE CASCADE,
        FOREIGN KEY(source_id) REFERENCES core_sources(id) ON DELETE CASCADE
    ))sql",
    // Items that place a source in a scene.
    R"sql(CREATE TABLE IF NOT EXISTS core_scene_items (
        gallery_group_id            TEXT    NOT NULL DEFAULT '',
        visual_filter_solo          INTEGER NOT NULL DEFAULT 0 CHECK(visual_filter_solo IN (0,1)),
        solo_original_filter_edges  INTEGER NOT NULL DEFAULT 0 CHECK(solo_original_filter_edges IN (0,1)),
        shared_source_id            TEXT    NOT NULL,
        id                          TEXT    PRIMARY KEY,
        scene_id                    TEXT    NOT NULL,
        source_id                   TEXT    NOT NULL,
        parent_group_item_id        TEXT    NOT NULL,
        display_order               INTEGER NOT NULL,
        is_enabled                  INTEGER NOT NULL,
        is_locked                   INTEGER NOT NULL,
        hide_in_mixer               INTEGER NOT NULL DEFAULT 0,
        is_group_expanded           INTEGER NOT NULL,
        list_color                  TEXT    NOT NULL DEFAULT '',
        scale_filtering             INTEGER NOT NULL DEFAULT 0,
        blending_mode               INTEGER NOT NULL DEFAULT 0,
        blending_method             INTEGER NOT NULL DEFAULT 0,
        deinterlacing_mode          INTEGER NOT NULL DEFAULT 0,
        deinterlacing_field_order   INTEGER NOT NULL DEFAULT 0,
        show_transition_enabled     INTEGER NOT NULL DEFAULT 0,
        show_transition_id          TEXT    NOT NULL DEFAULT '',
        show_transition_duration_ms INTEGER NOT NULL DEFAULT 0,
        hide_transition_enabled     INTEGER NOT NULL DEFAULT 0,
        hide_transition_id          TEXT    NOT NULL DEFAULT '',
        hide_transition_duration_ms INTEGER NOT NULL DEFAULT 0,
        updated_utc                 TEXT    NOT NULL,
        FOREIGN KEY(scene_id) REFERENCES core_scenes(id) ON DELETE CASCADE,
        FOREIGN KEY(source_id) REFERENCES core_sources(id) ON DELETE RESTRICT
    ))sql",
    // Per-layout geometry of a scene item: position, scale, rotation, crop and bounds.
    R"sql(CREATE TABLE IF NOT EXISTS core_scene_item_layout_states (
        layout_id        TEXT    NOT NULL,
        scene_item_id    TEXT    NOT NULL,
        alignment        INTEGER NOT NULL DEFAULT 5,
        x                REAL    NOT NULL,
        y                REAL    NOT NULL,
        scale_x          REAL    NOT NULL,
        scale_y          REAL    NOT NULL,
        rotation_degrees REAL    NOT NULL,
        crop_left        REAL    NOT NULL,
        crop_top         REAL    NOT NULL,
        crop_right       REAL    NOT NULL,
        crop_bottom      REAL    NOT NULL,
        bounds_type      INTEGER NOT NULL DEFAULT 0,
        bounds_alignment INTEGER NOT NULL DEFAULT 0,
        bounds_width     REAL    NOT NULL DEFAULT 0,
        bounds_height    REAL    NOT NULL DEFAULT 0,
        updated_utc      TEXT    NOT NULL,
        PRIMARY KEY(layout_id, scene_item_id),
        FOREIGN KEY(layout_id) REFERENCES core_layouts(id) ON DELETE CASCADE,
        FOREIGN KEY(scene_item_id) REFERENCES core_scene_items(id) ON DELETE CASCADE
    ))sql",
    // Motion template instances attached to a dynamic source.
    R"sql(CREATE TABLE IF NOT EXISTS core_dynamic_media_templates (
        id                           TEXT    PRIMARY KEY,
        source_id                    TEXT    NOT NULL,
        template_id                  TEXT    NOT NULL,
        name                         TEXT    NOT NULL,
        display_order                INTEGER NOT NULL,
        dynamic_template_created_utc TEXT    NOT NULL,
        dynamic_template_updated_utc TEXT    NOT NULL DEFAULT '',
        updated_utc                  TEXT    NOT NULL,
        UNIQUE(source_id, name COLLATE NOCASE),
        FOREIGN KEY(source_id) REFERENCES core_sources(id) ON DELETE CASCADE
    ))sql",
    R"sql(CREATE INDEX IF NOT EXISTS core_dynamic_media_templates_source_order ON core_dynamic_media_templates(source_id, display_order, id))sql",
    // Field values of a template instance for one content item.
    R"sql(CREATE TABLE IF NOT EXISTS core_dynamic_media_template_field_values (
        content_item_id      TEXT NOT NULL,
        template_instance_id TEXT NOT NULL,
        field_key            TEXT NOT NULL,
        field_value          TEXT NOT NULL,
        updated_utc          TEXT NOT NULL,
        PRIMARY KEY(content_item_id, template_instance_id, field_key),
        FOREIGN KEY(content_item_id) REFERENCES core_dynamic_content_items(id) ON DELETE CASCADE,
        FOREIGN KEY(template_instance_id) REFERENCES core_dynamic_media_templates(id) ON DELETE CASCADE
    ))sql",
    // Visibility of a template instance for one content item.
    R"sql(CREATE TABLE IF NOT EXISTS core_dynamic_media_template_content_states (
        content_item_id      TEXT    NOT NULL,
        template_instance_id TEXT    NOT NULL,
        is_visible           INTEGER NOT NULL DEFAULT 1,
        updated_utc          TEXT    NOT NULL,
        PRIMARY KEY(content_item_id, template_instance_id),
        FOREIGN KEY(content_item_id) REFERENCES core_dynamic_content_items(id) ON DELETE CASCADE,
        FOREIGN KEY(template_instance_id) REFERENCES core_dynamic_media_templates(id) ON DELETE CASCADE
    ))sql",
    // Per-layout placement and visibility of a template instance.
    R"sql(CREATE TABLE IF NOT EXISTS core_dynamic_media_template_layout_states (
        layout_id            TEXT    NOT NULL,
        source_id            TEXT    NOT NULL,
        template_instance_id TEXT    NOT NULL,
        x                    REAL    NOT NULL,
        y                    REAL    NOT NULL,
        scale_x              REAL    NOT NULL,
        scale_y              REAL    NOT NULL,
        rotation_degrees     REAL    NOT NULL,
        is_visible           INTEGER NOT NULL DEFAULT 1,
        updated_utc          TEXT    NOT NULL,
        PRIMARY KEY(layout_id, source_id, template_instance_id),
        FOREIGN KEY(layout_id) REFERENCES core_layouts(id) ON DELETE CASCADE,
        FOREIGN KEY(source_id) REFERENCES core_sources(id) ON DELETE CASCADE,
        FOREIGN KEY(template_instance_id) REFERENCES core_dynamic_media_templates(id) ON DELETE CASCADE
    ))sql",
    // Filter nodes (visual and audio filters) attached to an owner.
    R"sql(CREATE TABLE IF NOT EXISTS core_filter_nodes (
        id            TEXT    PRIMARY KEY,
        name          TEXT    NOT NULL DEFAULT '',
        owner_kind    INTEGER NOT NULL,
        owner_id      TEXT    NOT NULL,
        node_kind     TEXT    NOT NULL,
        display_order INTEGER NOT NULL,
        is_enabled    INTEGER NOT NULL,
        updated_utc   TEXT    NOT NULL
    ))sql",
    // Typed parameters of a filter node.
    R"sql(CREATE TABLE IF NOT EXISTS core_filter_node_parameters (
        filter_node_id TEXT    NOT NULL,
        parameter_id   TEXT    NOT NULL,
        kind           INTEGER NOT NULL,
        boolean_value  INTEGER NOT NULL DEFAULT 0,
        int64_value    INTEGER NOT NULL DEFAULT 0,
        double_value   REAL    NOT NULL DEFAULT 0,
        text_value     TEXT    NOT NULL DEFAULT '',
        updated_utc    TEXT    NOT NULL,
        PRIMARY KEY(filter_node_id, parameter_id),
        FOREIGN KEY(filter_node_id) REFERENCES core_filter_nodes(id) ON DELETE CASCADE
    ))sql",
    // Saved filter chain presets.
    R"sql(CREATE TABLE IF NOT EXISTS core_filter_presets (
        id          TEXT    PRIMARY KEY,
        name        TEXT    NOT NULL,
        owner_kind  INTEGER NOT NULL,
        updated_utc TEXT    NOT NULL,
        UNIQUE(owner_kind,name)
    ))sql",
    // The filters of a preset, by index.
    R"sql(CREATE TABLE IF NOT EXISTS core_filter_preset_items (
        preset_id  TEXT    NOT NULL,
        item_index INTEGER NOT NULL,
        node_kind  TEXT    NOT NULL,
        enabled    INTEGER NOT NULL,
        name       TEXT    NOT NULL DEFAULT '',
        PRIMARY KEY(preset_id,item_index),
        FOREIGN KEY(preset_id) REFERENCES core_filter_presets(id) ON DELETE CASCADE
    ))sql",
    // Typed parameters of a preset's filter.
    R"sql(CREATE TABLE IF NOT EXISTS core_filter_preset_parameters (
        preset_id     TEXT    NOT NULL,
        item_index    INTEGER NOT NULL,
        parameter_id  TEXT    NOT NULL,
        kind          INTEGER NOT NULL,
        boolean_value INTEGER NOT NULL DEFAULT 0,
        int64_value   INTEGER NOT NULL DEFAULT 0,
        double_value  REAL    NOT NULL DEFAULT 0,
        text_value    TEXT    NOT NULL DEFAULT '',
        updated_utc   TEXT    NOT NULL,
        PRIMARY KEY(preset_id,item_index,parameter_id),
        FOREIGN KEY(preset_id,item_index) REFERENCES core_filter_preset_items(preset_id,item_index) ON DELETE CASCADE
    ))sql",
    // Drawing tool presets of a collection.
    R"sql(CREATE TABLE IF NOT EXISTS core_draw_tool_presets (
        id                 TEXT    PRIMARY KEY,
        collection_id      TEXT    NOT NULL,
        name               TEXT    NOT NULL,
        tool               INTEGER NOT NULL,
        tool_image_path    TEXT    NOT NULL DEFAULT '',
        tool_color_rgba    INTEGER NOT NULL,
        tool_alpha_percent REAL    NOT NULL,
        tool_size_pixels   REAL    NOT NULL,
        updated_utc        TEXT    NOT NULL,
        UNIQUE(collection_id, name),
        FOREIGN KEY(collection_id) REFERENCES core_collections(id) ON DELETE CASCADE
    ))sql",

    // ---- Direct render settings, created after every table they refer to ----
    // Render settings owned directly by exactly one layout, render profile or output profile.
    R"sql(CREATE TABLE IF NOT EXISTS core_direct_render_settings (
        layout_id         TEXT    UNIQUE REFERENCES core_layouts(id) ON DELETE CASCADE,
        render_profile_id TEXT    UNIQUE REFERENCES core_render_profiles(id) ON DELETE CASCADE,
        output_profile_id TEXT    UNIQUE REFERENCES core_output_profiles(id) ON DELETE CASCADE,
        sections          INTEGER NOT NULL CHECK(sections BETWEEN 1 AND 31),
        width             INTEGER NOT NULL,
        height            INTEGER NOT NULL,
        frame_rate        INTEGER NOT NULL,
        video_details     TEXT    NOT NULL,
        audio_details     TEXT    NOT NULL,
        codec_details     TEXT    NOT NULL,
        color_details     TEXT    NOT NULL,
        resize_details    TEXT    NOT NULL,
        CHECK ((layout_id IS NOT NULL) + (render_profile_id IS NOT NULL) + (output_profile_id IS NOT NULL) = 1)
    ))sql",
};

} // namespace

// Gives code outside this file its access to the list, which has internal linkage. Nothing is
// copied or allocated, so the call cannot fail. The span and the texts it points to have static
// storage and stay valid for the whole run of the program, so a caller may keep them without
// owning or freeing anything. The elements are const, and their order is the order in which to run
// them.
std::span<const std::string_view> BaselineSchemaStatements() noexcept
{
    // The array converts to a span that takes its length from the array type, so adding or
    // removing a statement needs no separate count to be updated.
    return kBaselineSchema;
}

} // namespace Orvex::Native::Core
