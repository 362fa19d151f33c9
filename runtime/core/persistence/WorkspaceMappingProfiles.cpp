// Broadcast accounts, output profiles with their reclaim marks and audio tracks, the
// destination profiles of layouts and render profiles. No reference is checked here:
// tracks and destinations of an owner that did not load are dropped.
#include "runtime/core/persistence/WorkspaceMapping.h"

namespace Orvex::Native::Core
{
namespace
{

// Ties the columns of core_broadcast_accounts to the fields of the record. LoadProfiles and
// WriteProfiles both take their SQL and their field order from this one map, so a column added
// here reaches the load and the save together and must exist in the table. The fields ending in
// _utc are mapped as text, so this code passes them through without parsing them.
const ColumnMap<BroadcastAccountRecord>& BroadcastAccountColumns()
{
    using R = BroadcastAccountRecord;
    // Built on the first call and shared from then on. The function returns a reference to this
    // static, so callers may keep using it without a copy.
    static const ColumnMap<R> map =
        ColumnMap<R>()
            .Text("id", &R::id)
            .Text("name", &R::name)
            .Text("subtype", &R::subtype)
            .Text("provider_account_id", &R::provider_account_id)
            .Text("provider_account_handle", &R::provider_account_handle)
            .Text("provider_account_scope", &R::provider_account_scope)
            .Text("provider_access_token_secret_id", &R::provider_access_token_secret_id)
            .Text("provider_refresh_token_secret_id", &R::provider_refresh_token_secret_id)
            .Text("provider_access_token_expires_utc", &R::provider_access_token_expires_utc)
            .Text("provider_last_token_refresh_utc", &R::provider_last_token_refresh_utc)
            .Text("provider_reauthentication_required_utc", &R::provider_reauthentication_required_utc)
            .Text("provider_last_auth_error", &R::provider_last_auth_error);
    // The order of the entries above is the order of the columns in the SELECT and in the INSERT,
    // so a read and a bind have to go through this same map to stay aligned.
    return map;
}

// Ties core_output_profiles to the record's own fields. Two parts of the record are not in this
// map: recording_reclaim_enabled, which LoadProfiles works out from a separate table, and
// audio_tracks, which have one row per track in another table. Code that reads or writes a profile
// through this map alone loses both, so LoadProfiles and WriteProfiles handle them in extra steps.
const ColumnMap<OutputProfileRecord>& OutputProfileColumns()
{
    using R = OutputProfileRecord;
    // Entries may be added or moved freely as long as the table has the column. LoadProfiles finds
    // its extra reclaim column by the size of this map, not by a fixed number, so that column
    // moves along when the map grows.
    static const ColumnMap<R> map =
        ColumnMap<R>()
            .Text("id", &R::id)
            .Text("collection_id", &R::collection_id)
            .Text("name", &R::name)
            .Unsigned("kind", &R::kind)
            .Unsigned("feed_kind", &R::feed_kind)
            .Text("feed_target_id", &R::feed_target_id)
            .Unsigned("render_settings_mode", &R::render_settings_mode)
            .Text("render_profile_id", &R::render_profile_id)
            .Text("video_preset_id", &R::video_preset_id)
            .Text("audio_preset_id", &R::audio_preset_id)
            .Text("codec_profile_id", &R::codec_profile_id)
            .Text("video_color_profile_id", &R::video_color_profile_id)
            .Text("resize_policy_id", &R::resize_policy_id)
            .Text("broadcast_provider_subtype", &R::broadcast_provider_subtype)
            .Text("broadcast_account_id", &R::broadcast_account_id)
            .Unsigned("streaming_protocol", &R::streaming_protocol)
            .Text("destination_name", &R::destination_name)
            .Text("target_url", &R::target_url)
            .Text("target_path", &R::target_path)
            .Text("secret_id", &R::secret_id)
            .Text("recording_format", &R::recording_format)
            .Text("output_folder", &R::output_folder)
            .Flag("record_video", &R::record_video)
            .Flag("record_audio", &R::record_audio)
            .Flag("iso_recording_enabled", &R::iso_recording_enabled)
            .Text("iso_output_mode", &R::iso_output_mode)
            .Text("custom_muxer_settings", &R::custom_muxer_settings)
            .Text("file_name_template", &R::file_name_template)
            .Flag("generate_filename_without_space", &R::generate_filename_without_space)
            .Flag("overwrite_if_file_exists", &R::overwrite_if_file_exists)
            .Flag("automatically_remux_to_mp4", &R::automatically_remux_to_mp4)
            .Unsigned("segmentation_mode", &R::segmentation_mode)
            .Unsigned("chunk_duration_minutes", &R::chunk_duration_minutes)
            .Unsigned("srt_mode", &R::srt_mode)
            .Text("srt_host", &R::srt_host)
            .Unsigned("srt_port", &R::srt_port)
            .Text("srt_stream_id", &R::srt_stream_id)
            .Unsigned("srt_encryption_key_length", &R::srt_encryption_key_length)
            .Unsigned("srt_latency_ms", &R::srt_latency_ms)
            .Unsigned("srt_peer_latency_ms", &R::srt_peer_latency_ms)
            .Text("srt_extra_arguments", &R::srt_extra_arguments)
            .Text("monitor_id", &R::monitor_id)
            .Flag("fullscreen", &R::fullscreen)
            .Text("decklink_device_name", &R::decklink_device_name)
            .Text("decklink_format_code", &R::decklink_format_code)
            .Text("decklink_duplex_mode", &R::decklink_duplex_mode)
            .Text("decklink_sdi_link_mode", &R::decklink_sdi_link_mode)
            .Text("decklink_square_division_mode", &R::decklink_square_division_mode)
            .Text("decklink_level_a_mode", &R::decklink_level_a_mode)
            .Flag("decklink_has_timing_offset_pixels", &R::decklink_has_timing_offset_pixels)
            .Code("decklink_timing_offset_pixels", &R::decklink_timing_offset_pixels)
            .Text("decklink_extra_arguments", &R::decklink_extra_arguments)
            .Int64("priority", &R::priority)
            .Flag("include_audio", &R::include_audio)
            .Text("audio_output_device_id", &R::audio_output_device_id)
            .Text("alpha_channel_mode", &R::alpha_channel_mode)
            .Flag("stream_delay_enabled", &R::stream_delay_enabled)
            .Unsigned("stream_delay_ms", &R::stream_delay_ms)
            .Flag("preserve_stream_delay_on_reconnect", &R::preserve_stream_delay_on_reconnect)
            .Flag("broadcast_backup_recording_enabled", &R::broadcast_backup_recording_enabled)
            .Text("broadcast_backup_recording_folder", &R::broadcast_backup_recording_folder)
            .Text("broadcast_backup_recording_format", &R::broadcast_backup_recording_format)
            .Flag("broadcast_backup_automatic_file_name", &R::broadcast_backup_automatic_file_name)
            .Text("broadcast_backup_file_name_template", &R::broadcast_backup_file_name_template)
            .Unsigned("broadcast_backup_segmentation_mode", &R::broadcast_backup_segmentation_mode)
            .Unsigned("broadcast_backup_chunk_duration_minutes", &R::broadcast_backup_chunk_duration_minutes)
            .Text("broadcast_event_id", &R::broadcast_event_id)
            .Text("broadcast_event_title", &R::broadcast_event_title)
            .Text("broadcast_event_description", &R::broadcast_event_description)
            .Text("broadcast_event_scheduled_start_utc", &R::broadcast_event_scheduled_start_utc)
            .Text("broadcast_event_status", &R::broadcast_event_status)
            .Text("broadcast_event_privacy_status", &R::broadcast_event_privacy_status)
            .Text("broadcast_event_category_id", &R::broadcast_event_category_id)
            .Text("broadcast_event_thumbnail_url", &R::broadcast_event_thumbnail_url)
            .Text("broadcast_event_selected_at_utc", &R::broadcast_event_selected_at_utc)
            .Text("ndi_groups", &R::ndi_groups)
            .Unsigned("network_ip_family", &R::network_ip_family)
            .Text("network_bind_ip_address", &R::network_bind_ip_address)
            .Flag("network_tcp_no_delay", &R::network_tcp_no_delay)
            .Text("rist_host", &R::rist_host)
            .Unsigned("rist_port", &R::rist_port)
            .Unsigned("rist_profile", &R::rist_profile)
            .Unsigned("rist_buffer_ms", &R::rist_buffer_ms)
            .Unsigned("rist_fifo_size", &R::rist_fifo_size)
            .Unsigned("rist_packet_size", &R::rist_packet_size)
            .Unsigned("rist_encryption_key_length", &R::rist_encryption_key_length)
            .Unsigned("network_mode", &R::network_mode)
            .Text("network_host", &R::network_host)
            .Unsigned("network_port", &R::network_port)
            .Unsigned("network_local_port", &R::network_local_port)
            .Unsigned("network_rtcp_port", &R::network_rtcp_port)
            .Unsigned("network_local_rtcp_port", &R::network_local_rtcp_port)
            .Unsigned("network_packet_size", &R::network_packet_size)
            .Unsigned("network_buffer_size_bytes", &R::network_buffer_size_bytes)
            .Unsigned("network_ttl", &R::network_ttl)
            .Unsigned("network_dscp", &R::network_dscp)
            .Unsigned("network_connect_timeout_ms", &R::network_connect_timeout_ms)
            .Unsigned("network_listen_timeout_ms", &R::network_listen_timeout_ms)
            .Flag("network_tcp_keep_alive", &R::network_tcp_keep_alive)
            .Text("live_lan_bind_address", &R::live_lan_bind_address)
            .Unsigned("live_lan_port", &R::live_lan_port)
            .Unsigned("live_lan_segment_duration_seconds", &R::live_lan_segment_duration_seconds)
            .Unsigned("live_lan_playlist_segment_count", &R::live_lan_playlist_segment_count)
            .Unsigned("live_lan_maximum_clients", &R::live_lan_maximum_clients)
            .Flag("manual_marking_enabled", &R::manual_marking_enabled)
            .Flag("auto_marking_enabled", &R::auto_marking_enabled)
            .Flag("auto_mark_on_motion_template", &R::auto_mark_on_motion_template)
            .Flag("auto_mark_on_platform_chat", &R::auto_mark_on_platform_chat)
            .Flag("auto_mark_on_zoom", &R::auto_mark_on_zoom)
            .Flag("auto_mark_on_draw", &R::auto_mark_on_draw)
            .Flag("auto_mark_on_dynamic_image", &R::auto_mark_on_dynamic_image)
            .Flag("auto_mark_on_dynamic_video", &R::auto_mark_on_dynamic_video)
            .Unsigned("marking_beginning_buffer_ms", &R::marking_beginning_buffer_ms)
            .Unsigned("marking_end_buffer_ms", &R::marking_end_buffer_ms);
    // The entry type chosen above must suit the field's type: a flag column goes to a bool-like
    // field, and decklink_timing_offset_pixels is mapped apart from the flag that says whether it
    // is set.
    return map;
}

// A route's columns after the owning profile's id.
const ColumnMap<AudioTrackRouteRecord>& AudioTrackColumns()
{
    using R = AudioTrackRouteRecord;
    // The owner's id is left out because the record has no field for it. LoadProfiles and
    // WriteProfiles name output_profile_id as a leading column instead, which shifts these columns
    // by one place: in the SELECT the owner is column 0, track_number column 1 and delay_ms column
    // 6.
    static const ColumnMap<R> map = ColumnMap<R>()
                                        .Unsigned("track_number", &R::track_number)
                                        .Text("name", &R::name)
                                        .Unsigned("assignment_kind", &R::assignment_kind)
                                        .Text("assignment_id", &R::assignment_id)
                                        .Text("assignment_display_name", &R::assignment_display_name)
                                        .Unsigned("delay_ms", &R::delay_ms);
    // track_number is stored as a value of its own and not derived from the place in the list. The
    // load sorts by it, so after a load the list follows the track numbers even if it was saved in
    // another order.
    return map;
}

// Ties core_render_profiles to the record. Nothing of a render profile lives outside this table
// here, so LoadProfiles and WriteProfiles can pass the map to the generic record helpers and need
// no row code of their own.
const ColumnMap<RenderProfileRecord>& RenderProfileColumns()
{
    using R = RenderProfileRecord;
    // The preset, codec, color and resize ids are plain text here. They are carried over as
    // stored, and whether they name something that exists is not looked at in this code.
    static const ColumnMap<R> map = ColumnMap<R>()
                                        .Text("id", &R::id)
                                        .Text("name", &R::name)
                                        .Text("video_preset_id", &R::video_preset_id)
                                        .Text("audio_preset_id", &R::audio_preset_id)
                                        .Text("codec_profile_id", &R::codec_profile_id)
                                        .Text("video_color_profile_id", &R::video_color_profile_id)
                                        .Text("resize_policy_id", &R::resize_policy_id)
                                        .Code("scope", &R::scope)
                                        .Code("target_output_kind", &R::target_output_kind)
                                        .Text("target_subtype", &R::target_subtype)
                                        .Code("quality_tier", &R::quality_tier)
                                        .Flag("is_default", &R::is_default)
                                        .Flag("is_built_in", &R::is_built_in);
    // is_default is stored per row, and this mapping does not make sure that just one profile has
    // it set.
    return map;
}

} // namespace

CoreResult LoadProfiles(WorkspaceLoadContext& load)
{
    // The id after the name settles the order of accounts with equal names, so repeated loads give
    // the same list.
    static const std::string accounts =
        BroadcastAccountColumns().Select("core_broadcast_accounts", " ORDER BY name, id");
    // The last column tells whether the profile has a reclaim mark.
    static const std::string profiles = []
    {
        // Starts from the SELECT of the map alone, held in a string that can be edited because the
        // map has no way to express a computed column.
        std::string sql =
            OutputProfileColumns().Select("core_output_profiles", " ORDER BY collection_id, kind, name, id");
        // The text goes in just before FROM, which makes it the last item of the select list:
        // "..., marking_end_buffer_ms FROM" becomes "..., marking_end_buffer_ms, EXISTS(...)
        // FROM". If the generated SQL did not contain this exact FROM text, find would return npos
        // and insert would throw. EXISTS yields 0 or 1 per profile, so the number of rows stays
        // the same whatever the mark table holds, which a join would not ensure.
        sql.insert(sql.find(" FROM core_output_profiles"),
                   ", EXISTS(SELECT 1 FROM core_recording_reclaim_profiles r WHERE r.output_profile_id = "
                   "core_output_profiles.id)");
        // The edited text is the result of the lambda, so the static is constant once it has been
        // set.
        return sql;
    }();
    // Names the owner as leading column, so it comes out as column 0 ahead of the mapped ones.
    // Sorting by track_number within an owner lets the loader append rows and still get the tracks
    // in order.
    static const std::string tracks = AudioTrackColumns().Select(
        "core_output_audio_tracks", " ORDER BY output_profile_id, track_number", {"output_profile_id"});
    // Sorted by name for a readable list, with the id to separate equal names.
    static const std::string renderProfiles =
        RenderProfileColumns().Select("core_render_profiles", " ORDER BY name, id");
    // A short alias for the snapshot that the steps below fill. They capture it by reference and
    // run before this function returns.
    DomainSnapshot& s = load.snapshot;
    // The order of the steps matters in one place: the audio tracks look up their owner in
    // s.output_profiles, so the step that fills that list has to come first. The failure of a step
    // becomes the result of the whole load, and what earlier steps put into the snapshot is not
    // taken out again here.
    return FirstFailure({
        [&] { return ReadRecords(load, BroadcastAccountColumns(), accounts, s.broadcast_accounts); },
        [&]
        {
            // Uses the row reader with its own callback, not the record helper, because the SELECT
            // has one column more than the map knows.
            return ReadRows(load, profiles,
                            [&](const SQLiteStatement& statement)
                            {
                                // A new record for each row, so no value of the row before can
                                // leak into this one.
                                OutputProfileRecord profile;
                                // Starts from an empty list whatever a default-built record holds.
                                // The stored tracks are appended in a later step, so a default
                                // track left in here would show up as an additional one.
                                profile.audio_tracks.clear();
                                // Fills the fields from column 0 onward and leaves the extra last
                                // column alone.
                                OutputProfileColumns().Read(statement, profile);
                                // Result columns count from 0, so the mapped columns take 0 to
                                // Size() - 1 and the mark sits at Size(). With a map of 3 columns
                                // they would be 0, 1 and 2, and the mark would be column 3.
                                profile.recording_reclaim_enabled =
                                    statement.ColumnInt(OutputProfileColumns().Size()) != 0;
                                // Moved to avoid copying the many strings. The record is not used
                                // after this line.
                                s.output_profiles.push_back(std::move(profile));
                                return CoreOk();
                            });
        },
        [&]
        {
            // Sorted by layout and then by display_order, because the ids are appended as the rows
            // arrive and their order is the one the layout keeps. The profile id decides between
            // rows with equal display_order.
            return ReadRows(load,
                            "SELECT layout_id, profile_id FROM core_layout_destination_profiles ORDER BY layout_id, "
                            "display_order, profile_id;",
                            [&](const SQLiteStatement& statement)
                            {
                                // Looks for the layout among those already loaded. The pointer
                                // refers into s.layouts, and this step adds no layout, so it stays
                                // valid while it is used.
                                if (LayoutRecord* layout = load.FindLoaded(s.layouts, statement.ColumnText(0));
                                    layout != nullptr)
                                {
                                    // The position in the list takes over the role of
                                    // display_order, whose number is not kept. Rows stored with 0,
                                    // 5 and 9 become positions 0, 1 and 2, and a later save writes
                                    // those.
                                    layout->destination_profile_ids.push_back(statement.ColumnText(1));
                                }
                                else
                                {
                                    // A row without its layout does not stop the load. The flag
                                    // tells the caller that the snapshot holds less than the table
                                    // does.
                                    load.rowsLeftOut = true;
                                }
                                return CoreOk();
                            });
        },
        [&]
        {
            // Runs after the output profiles are complete, since the rows are attached to records
            // in that list.
            return ReadRows(load, tracks,
                            [&](const SQLiteStatement& statement)
                            {
                                // Column 0 is the owner's id that was put in front of the mapped
                                // columns.
                                if (OutputProfileRecord* profile =
                                        load.FindLoaded(s.output_profiles, statement.ColumnText(0));
                                    profile != nullptr)
                                {
                                    AudioTrackRouteRecord route;
                                    // The 1 skips the owner column. Reading from 0 would put the
                                    // profile's id where the track number belongs and shift the
                                    // other fields as well.
                                    AudioTrackColumns().Read(statement, route, 1);
                                    // Appending is enough to get the right order, because the
                                    // query already sorted the rows by track number within a
                                    // profile.
                                    profile->audio_tracks.push_back(std::move(route));
                                }
                                return CoreOk();
                            });
        },
        [&] { return ReadRecords(load, RenderProfileColumns(), renderProfiles, s.render_profiles); },
    });
}

// Writes what the given snapshot holds and stops at the first failure, which it returns. It does
// not undo rows written before that point, so a caller that needs all or nothing has to provide
// for that around this call. The order is accounts, then each output profile with its mark and
// tracks, then the destinations of the layouts, then render profiles.
CoreResult WriteProfiles(WorkspaceRowWriter& writer, const DomainSnapshot& part)
{
    // The statements are built once from the same maps the load uses, so their parameters line up
    // with the fields that the map binds.
    static const std::string accounts = BroadcastAccountColumns().Insert("core_broadcast_accounts", true);
    static const std::string profiles = OutputProfileColumns().Insert("core_output_profiles", true);
    // The row itself is the information: it has no value column here, and the load just tests
    // whether it exists.
    static const std::string reclaim = "INSERT INTO core_recording_reclaim_profiles(output_profile_id) VALUES (?);";
    // The leading column takes parameter 1, and the mapped columns follow from parameter 2. This
    // has to match the leading column in the SELECT of LoadProfiles.
    static const std::string tracks =
        AudioTrackColumns().Insert("core_output_audio_tracks", true, {"output_profile_id"});
    // Has the database supply the time, in UTC with fractions of a second, so it is not bound as a
    // parameter. The statement has no conflict clause, so it does not replace a row that is
    // already there.
    static const std::string destinations =
        "INSERT INTO core_layout_destination_profiles(layout_id, profile_id, display_order, updated_utc) VALUES (?, "
        "?, ?, strftime('%Y-%m-%dT%H:%M:%fZ','now'));";
    static const std::string renderProfiles = RenderProfileColumns().Insert("core_render_profiles", true);

    // Accounts have no dependent rows in this function, so the generic helper writes the whole
    // list.
    if (CoreResult written = WriteRecords(writer, accounts, BroadcastAccountColumns(), part.broadcast_accounts);
        written.Failed())
    {
        return written;
    }
    // Handles one profile completely before the next, so a mark or track row comes after the row
    // of the profile it names.
    for (const OutputProfileRecord& profile : part.output_profiles)
    {
        if (CoreResult written = writer.Insert(profiles, OutputProfileColumns(), profile); written.Failed())
        {
            return written;
        }
        // When the flag is off nothing is written, and no existing mark is deleted here. The
        // absence of a row is what the next load reads as off.
        if (profile.recording_reclaim_enabled)
        {
            // Binds the profile's id as the single parameter. SQLite counts parameters from 1,
            // while the result columns in the load count from 0.
            if (CoreResult written =
                    writer.Run(reclaim, [&](SQLiteStatement& statement) { return statement.BindText(1, profile.id); });
                written.Failed())
            {
                return written;
            }
        }
        for (const AudioTrackRouteRecord& route : profile.audio_tracks)
        {
            // The owner's id is passed separately because the route record does not carry it. The
            // same tracks under another profile would differ in that value alone.
            if (CoreResult written = writer.InsertOwned(tracks, profile.id, AudioTrackColumns(), route);
                written.Failed())
            {
                return written;
            }
        }
    }
    // Goes through the layouts just for their destination lists. The layout rows themselves are
    // not written in this function.
    for (const LayoutRecord& layout : part.layouts)
    {
        // Uses an index and not a range loop because the position is stored as well.
        for (std::size_t position = 0; position < layout.destination_profile_ids.size(); ++position)
        {
            // Writes one row per list entry. For a layout with the destinations A, B and C the
            // rows get display_order 0, 1 and 2, which is the order in which LoadProfiles reads
            // them back. An empty list writes no row.
            if (CoreResult written =
                    writer.Run(destinations,
                               [&](SQLiteStatement& statement)
                               {
                                   // The numbers follow the order of the question marks in the
                                   // statement: layout, profile, position.
                                   return FirstFailure({
                                       [&] { return statement.BindText(1, layout.id); },
                                       [&] { return statement.BindText(2, layout.destination_profile_ids[position]); },
                                       [&] { return statement.BindInt64(3, static_cast<std::int64_t>(position)); },
                                   });
                               });
                written.Failed())
            {
                return written;
            }
        }
    }
    // The last step, so its result is also the result of the whole function.
    return WriteRecords(writer, renderProfiles, RenderProfileColumns(), part.render_profiles);
}

} // namespace Orvex::Native::Core
