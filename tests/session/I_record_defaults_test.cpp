// The default values of the workspace records the interface creates: every field of
// the five records and their embedded settings in one table.

#include "runtime/core/domain/LayoutRecords.h"
#include "runtime/core/domain/OutputProfileRecords.h"
#include "runtime/core/domain/TransitionRecords.h"
#include "runtime/core/persistence/BroadcastDraftStore.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace Core = Orvex::Native::Core;

namespace
{

// One checked field, reduced to a name and a verdict. Row has already done the comparison by the
// time this exists, so fields of quite different types (text, flags, numbers) can sit in one
// vector. The price of that common shape is that neither the actual nor the expected value is
// kept, so a failure can report the field name but not the value that was found.
struct DefaultRow
{
    // A plain pointer, not a copy. The table passes string literals, which live for the whole
    // program, so the pointer stays valid after Row returns. A name built at run time in a
    // temporary string would dangle by the time the loop prints it.
    const char* field;
    // The finished result of the comparison. It is computed while the table is being built, so
    // changing a record afterwards would have no effect on it.
    bool matches;
};

// Compares one field with its expected value in the field's own type and packs the result. Both
// types are deduced: Actual comes from a const reference, so the const of the records is dropped
// and the type tests below see plain std::wstring or bool. Expected is taken by value, so a
// literal such as L"mkv" arrives as a const wchar_t pointer instead of an array. The returned row
// keeps no reference to the field, only the name pointer and a bool.
template <typename Actual, typename Expected> DefaultRow Row(const char* field, const Actual& actual, Expected expected)
{
    // The branches are chosen at compile time, and the ones not taken are discarded for that
    // instantiation. This matters because the conversions do not suit every pairing: converting a
    // wide literal to a number by static_cast, for instance, would not compile. An ordinary if
    // would require every branch to compile for every row. The type test is exact, so a field of
    // another string type would fall through to the last branch.
    if constexpr (std::is_same_v<Actual, std::wstring>)
    {
        // The literal is turned into a std::wstring so that contents are compared, including case
        // and length. Construction from a pointer stops at the first null character, so an
        // expected text cannot contain one. L"" gives an empty string, which is how the table
        // states that a text field starts out blank.
        return {field, actual == std::wstring(expected)};
    }
    else if constexpr (std::is_same_v<Actual, bool>)
    {
        // A flag is compared after the expected value is reduced to true or false. An expected 2
        // would therefore count as true and match a set flag, so rows for flags should pass true
        // or false to keep the table readable as a statement of the default.
        return {field, actual == static_cast<bool>(expected)};
    }
    else
    {
        // Numbers, and enumerations written as plain numbers, are converted to the field's type
        // before an exact comparison. This matters for fractions: if a field is a float, its 0.03
        // differs from the double 0.03, and only the cast to float makes them equal. The cast also
        // means that an expected value must fit the field. With a 16-bit unsigned field, an
        // expected 65536 would become 0 and match a zero default, so a wrong row could pass. The
        // cast keeps a row compiling if a field changes between an integer and an enumeration.
        return {field, actual == static_cast<Actual>(expected)};
    }
}

// Pins the starting values in one place, so that changing a default in a record also needs a
// deliberate change here. The records are built first, the table is then filled from them, and the
// results are reported last. Values that do not fit the table, namely the blank identities, the
// list of destinations and the page address, are checked after the loop. The table cannot discover
// fields: one added to a record goes unchecked until it gets a row.
TEST(RecordDefaults, EveryFieldOfTheCreatedRecordsStartsFromItsFixedValue)
{
    // Declared without braces on purpose of the check: the values then come from the record's own
    // initialisers or constructors. With empty braces, an aggregate member lacking an initialiser
    // would be zeroed, and a missing default of 0 or false would go unnoticed. Being const, the
    // record cannot be altered between here and the comparisons.
    const Core::OutputProfileRecord output;
    // This record carries two sizes. Its own width and height start at 1920 by 1080, while the
    // members of the same name in its DirectRenderSettings base start at 0. Its rate is likewise
    // held as 30 over 1 in frame_rate_num and frame_rate_den, separately from frame_rate, which
    // starts at 0.
    const Core::LayoutRecord layout;
    // Starts from the same five preset and policy ids as the output and layout records, for
    // example L"video-layout-hd30" for video. The ids are repeated in the table for the three
    // records, so a change to one shared default has to be made in three rows, and a record left
    // behind shows up as a mismatch.
    const Core::RenderProfileRecord render;
    // Unlike a layout, whose is_active starts false, this record starts active, though not as the
    // default. Its shader, browser and move settings are nested members, so constructing this one
    // object also constructs them, and their rows read through it. It starts with a duration_ms of
    // 300 while the separate quick_duration_ms stays at 0.
    const Core::SavedSceneTransitionRecord saved;
    // The flags for saved details, remembering and a pending form start false, so a fresh record
    // can be told from one that was filled in. Some choices are nevertheless preset: privacy is
    // L"unlisted", latency is L"normal", ads are L"none" and enableDvr is true.
    const Core::BroadcastCreateDefaultsRecord form;
    // The name in a row is typed by hand beside the field it describes, and nothing ties the two
    // together, so keep them in step when copying a row. Dependent values are checked even while
    // their switch is off: stream_delay_ms is 20000 although stream_delay_enabled is false. The
    // qualified DirectRenderSettings::width is needed because layout.width alone names the
    // layout's own member, which hides the inherited one: the first is 1920, the second 0. Numbers
    // stand for the stored value of a kind or mode, so renumbering an enumeration breaks its row.
    const std::vector<DefaultRow> rows = {
        Row("output.kind", output.kind, 1),
        Row("output.feed_kind", output.feed_kind, 1),
        Row("output.feed_target_id", output.feed_target_id, L""),
        Row("output.render_settings_mode", output.render_settings_mode, 0),
        Row("output.render_profile_id", output.render_profile_id, L"render-default-active-layout"),
        Row("output.video_preset_id", output.video_preset_id, L"video-layout-hd30"),
        Row("output.audio_preset_id", output.audio_preset_id, L"audio-default-aac-48khz-stereo-160k"),
        Row("output.codec_profile_id", output.codec_profile_id, L"codec-h264-aac-live"),
        Row("output.video_color_profile_id", output.video_color_profile_id, L"video-color-sdr-rec709-limited"),
        Row("output.resize_policy_id", output.resize_policy_id, L"resize-policy-stretch"),
        Row("output.broadcast_provider_subtype", output.broadcast_provider_subtype, L""),
        Row("output.broadcast_account_id", output.broadcast_account_id, L""),
        Row("output.streaming_protocol", output.streaming_protocol, 1),
        Row("output.destination_name", output.destination_name, L""),
        Row("output.target_url", output.target_url, L""),
        Row("output.target_path", output.target_path, L""),
        Row("output.secret_id", output.secret_id, L""),
        Row("output.recording_format", output.recording_format, L"mkv"),
        Row("output.output_folder", output.output_folder, L""),
        Row("output.record_video", output.record_video, true),
        Row("output.record_audio", output.record_audio, true),
        Row("output.iso_recording_enabled", output.iso_recording_enabled, false),
        Row("output.iso_output_mode", output.iso_output_mode, L"SeparateFiles"),
        Row("output.custom_muxer_settings", output.custom_muxer_settings, L""),
        Row("output.file_name_template", output.file_name_template, L"%CCYY-%MM-%DD_%hh-%mm-%ss_$destination_$ordinal"),
        Row("output.generate_filename_without_space", output.generate_filename_without_space, false),
        Row("output.overwrite_if_file_exists", output.overwrite_if_file_exists, false),
        Row("output.automatically_remux_to_mp4", output.automatically_remux_to_mp4, false),
        Row("output.recording_reclaim_enabled", output.recording_reclaim_enabled, false),
        Row("output.segmentation_mode", output.segmentation_mode, 0),
        Row("output.chunk_duration_minutes", output.chunk_duration_minutes, 5),
        Row("output.srt_mode", output.srt_mode, 1),
        Row("output.srt_host", output.srt_host, L""),
        Row("output.srt_port", output.srt_port, 0),
        Row("output.srt_stream_id", output.srt_stream_id, L""),
        Row("output.srt_encryption_key_length", output.srt_encryption_key_length, 0),
        Row("output.srt_latency_ms", output.srt_latency_ms, 120),
        Row("output.srt_peer_latency_ms", output.srt_peer_latency_ms, 0),
        Row("output.srt_extra_arguments", output.srt_extra_arguments, L""),
        Row("output.ndi_groups", output.ndi_groups, L""),
        Row("output.network_ip_family", output.network_ip_family, 0),
        Row("output.network_bind_ip_address", output.network_bind_ip_address, L""),
        Row("output.network_tcp_no_delay", output.network_tcp_no_delay, false),
        Row("output.rist_host", output.rist_host, L""),
        Row("output.rist_port", output.rist_port, 0),
        Row("output.rist_profile", output.rist_profile, 1),
        Row("output.rist_buffer_ms", output.rist_buffer_ms, 1000),
        Row("output.rist_fifo_size", output.rist_fifo_size, 8192),
        Row("output.rist_packet_size", output.rist_packet_size, 1316),
        Row("output.rist_encryption_key_length", output.rist_encryption_key_length, 0),
        Row("output.network_mode", output.network_mode, 1),
        Row("output.network_host", output.network_host, L""),
        Row("output.network_port", output.network_port, 0),
        Row("output.network_local_port", output.network_local_port, 0),
        Row("output.network_rtcp_port", output.network_rtcp_port, 0),
        Row("output.network_local_rtcp_port", output.network_local_rtcp_port, 0),
        Row("output.network_packet_size", output.network_packet_size, 1316),
        Row("output.network_buffer_size_bytes", output.network_buffer_size_bytes, 4194304),
        Row("output.network_ttl", output.network_ttl, 16),
        Row("output.network_dscp", output.network_dscp, 0),
        Row("output.network_connect_timeout_ms", output.network_connect_timeout_ms, 5000),
        Row("output.network_listen_timeout_ms", output.network_listen_timeout_ms, 30000),
        Row("output.network_tcp_keep_alive", output.network_tcp_keep_alive, true),
        Row("output.live_lan_bind_address", output.live_lan_bind_address, L"0.0.0.0"),
        Row("output.live_lan_port", output.live_lan_port, 8080),
        Row("output.live_lan_segment_duration_seconds", output.live_lan_segment_duration_seconds, 2),
        Row("output.live_lan_playlist_segment_count", output.live_lan_playlist_segment_count, 6),
        Row("output.live_lan_maximum_clients", output.live_lan_maximum_clients, 32),
        Row("output.manual_marking_enabled", output.manual_marking_enabled, false),
        Row("output.auto_marking_enabled", output.auto_marking_enabled, false),
        Row("output.auto_mark_on_motion_template", output.auto_mark_on_motion_template, false),
        Row("output.auto_mark_on_platform_chat", output.auto_mark_on_platform_chat, false),
        Row("output.auto_mark_on_zoom", output.auto_mark_on_zoom, false),
        Row("output.auto_mark_on_draw", output.auto_mark_on_draw, false),
        Row("output.auto_mark_on_dynamic_image", output.auto_mark_on_dynamic_image, false),
        Row("output.auto_mark_on_dynamic_video", output.auto_mark_on_dynamic_video, false),
        Row("output.marking_beginning_buffer_ms", output.marking_beginning_buffer_ms, 0),
        Row("output.marking_end_buffer_ms", output.marking_end_buffer_ms, 0),
        Row("output.monitor_id", output.monitor_id, L""),
        Row("output.fullscreen", output.fullscreen, false),
        Row("output.decklink_device_name", output.decklink_device_name, L""),
        Row("output.decklink_format_code", output.decklink_format_code, L"auto"),
        Row("output.decklink_duplex_mode", output.decklink_duplex_mode, L""),
        Row("output.decklink_sdi_link_mode", output.decklink_sdi_link_mode, L""),
        Row("output.decklink_square_division_mode", output.decklink_square_division_mode, L""),
        Row("output.decklink_level_a_mode", output.decklink_level_a_mode, L""),
        Row("output.decklink_has_timing_offset_pixels", output.decklink_has_timing_offset_pixels, false),
        Row("output.decklink_timing_offset_pixels", output.decklink_timing_offset_pixels, 0),
        Row("output.decklink_extra_arguments", output.decklink_extra_arguments, L""),
        Row("output.priority", output.priority, 0),
        Row("output.include_audio", output.include_audio, true),
        Row("output.audio_output_device_id", output.audio_output_device_id, L"default"),
        Row("output.alpha_channel_mode", output.alpha_channel_mode, L"None"),
        Row("output.stream_delay_enabled", output.stream_delay_enabled, false),
        Row("output.stream_delay_ms", output.stream_delay_ms, 20000),
        Row("output.preserve_stream_delay_on_reconnect", output.preserve_stream_delay_on_reconnect, true),
        Row("output.broadcast_backup_recording_enabled", output.broadcast_backup_recording_enabled, false),
        Row("output.broadcast_backup_recording_folder", output.broadcast_backup_recording_folder, L""),
        Row("output.broadcast_backup_recording_format", output.broadcast_backup_recording_format, L"mkv"),
        Row("output.broadcast_backup_automatic_file_name", output.broadcast_backup_automatic_file_name, true),
        Row("output.broadcast_backup_file_name_template", output.broadcast_backup_file_name_template,
            L"%CCYY-%MM-%DD_%hh-%mm-%ss_$destination_$ordinal"),
        Row("output.broadcast_backup_segmentation_mode", output.broadcast_backup_segmentation_mode, 0),
        Row("output.broadcast_backup_chunk_duration_minutes", output.broadcast_backup_chunk_duration_minutes, 5),
        Row("output.broadcast_event_id", output.broadcast_event_id, L""),
        Row("output.broadcast_event_title", output.broadcast_event_title, L""),
        Row("output.broadcast_event_description", output.broadcast_event_description, L""),
        Row("output.broadcast_event_scheduled_start_utc", output.broadcast_event_scheduled_start_utc, L""),
        Row("output.broadcast_event_status", output.broadcast_event_status, L""),
        Row("output.broadcast_event_privacy_status", output.broadcast_event_privacy_status, L""),
        Row("output.broadcast_event_category_id", output.broadcast_event_category_id, L""),
        Row("output.broadcast_event_thumbnail_url", output.broadcast_event_thumbnail_url, L""),
        Row("output.broadcast_event_selected_at_utc", output.broadcast_event_selected_at_utc, L""),
        Row("output.sections", output.sections, 0),
        Row("output.width", output.width, 0),
        Row("output.height", output.height, 0),
        Row("output.frame_rate", output.frame_rate, 0),
        Row("output.video_details", output.video_details, L""),
        Row("output.audio_details", output.audio_details, L""),
        Row("output.codec_details", output.codec_details, L""),
        Row("output.color_details", output.color_details, L""),
        Row("output.resize_details", output.resize_details, L""),
        Row("layout.layout_type", layout.layout_type, 1),
        Row("layout.width", layout.width, 1920),
        Row("layout.height", layout.height, 1080),
        Row("layout.frame_rate_num", layout.frame_rate_num, 30),
        Row("layout.frame_rate_den", layout.frame_rate_den, 1),
        Row("layout.video_preset_id", layout.video_preset_id, L"video-layout-hd30"),
        Row("layout.audio_preset_id", layout.audio_preset_id, L"audio-default-aac-48khz-stereo-160k"),
        Row("layout.codec_profile_id", layout.codec_profile_id, L"codec-h264-aac-live"),
        Row("layout.video_color_profile_id", layout.video_color_profile_id, L"video-color-sdr-rec709-limited"),
        Row("layout.resize_policy_id", layout.resize_policy_id, L"resize-policy-stretch"),
        Row("layout.is_active", layout.is_active, false),
        Row("layout.sections", layout.sections, 0),
        Row("layout.DirectRenderSettings::width", layout.DirectRenderSettings::width, 0),
        Row("layout.DirectRenderSettings::height", layout.DirectRenderSettings::height, 0),
        Row("layout.frame_rate", layout.frame_rate, 0),
        Row("layout.video_details", layout.video_details, L""),
        Row("layout.audio_details", layout.audio_details, L""),
        Row("layout.codec_details", layout.codec_details, L""),
        Row("layout.color_details", layout.color_details, L""),
        Row("layout.resize_details", layout.resize_details, L""),
        Row("render.video_preset_id", render.video_preset_id, L"video-layout-hd30"),
        Row("render.audio_preset_id", render.audio_preset_id, L"audio-default-aac-48khz-stereo-160k"),
        Row("render.codec_profile_id", render.codec_profile_id, L"codec-h264-aac-live"),
        Row("render.video_color_profile_id", render.video_color_profile_id, L"video-color-sdr-rec709-limited"),
        Row("render.resize_policy_id", render.resize_policy_id, L"resize-policy-stretch"),
        Row("render.scope", render.scope, 0),
        Row("render.target_output_kind", render.target_output_kind, 1),
        Row("render.target_subtype", render.target_subtype, L""),
        Row("render.quality_tier", render.quality_tier, 0),
        Row("render.is_default", render.is_default, false),
        Row("render.is_built_in", render.is_built_in, false),
        Row("render.sections", render.sections, 0),
        Row("render.DirectRenderSettings::width", render.DirectRenderSettings::width, 0),
        Row("render.DirectRenderSettings::height", render.DirectRenderSettings::height, 0),
        Row("render.frame_rate", render.frame_rate, 0),
        Row("render.video_details", render.video_details, L""),
        Row("render.audio_details", render.audio_details, L""),
        Row("render.codec_details", render.codec_details, L""),
        Row("render.color_details", render.color_details, L""),
        Row("render.resize_details", render.resize_details, L""),
        Row("saved.is_active", saved.is_active, true),
        Row("saved.is_default", saved.is_default, false),
        Row("saved.is_quick_transition", saved.is_quick_transition, false),
        Row("saved.quick_duration_ms", saved.quick_duration_ms, 0),
        Row("saved.transition_kind", saved.transition_kind, 2),
        Row("saved.duration_ms", saved.duration_ms, 300),
        Row("saved.easing", saved.easing, 1),
        Row("saved.direction", saved.direction, 1),
        Row("saved.swipe_in", saved.swipe_in, true),
        Row("saved.color", saved.color, L"#FF000000"),
        Row("saved.switch_point", saved.switch_point, 0.5),
        Row("saved.luma_wipe_name", saved.luma_wipe_name, L"Linear Horizontal"),
        Row("saved.luma_custom_image_path", saved.luma_custom_image_path, L""),
        Row("saved.luma_invert", saved.luma_invert, false),
        Row("saved.luma_softness", saved.luma_softness, 0.03),
        Row("saved.stinger_path", saved.stinger_path, L""),
        Row("saved.stinger_detected_duration_ms", saved.stinger_detected_duration_ms, 0),
        Row("saved.stinger_point_type", saved.stinger_point_type, 1),
        Row("saved.stinger_point_ms", saved.stinger_point_ms, 0),
        Row("saved.stinger_point_frame", saved.stinger_point_frame, 0),
        Row("saved.stinger_track_matte_enabled", saved.stinger_track_matte_enabled, false),
        Row("saved.stinger_matte_layout", saved.stinger_matte_layout, 0),
        Row("saved.stinger_invert_matte_colors", saved.stinger_invert_matte_colors, false),
        Row("saved.stinger_audio_monitoring", saved.stinger_audio_monitoring, 0),
        Row("saved.stinger_fade_audio", saved.stinger_fade_audio, false),
        Row("saved.shader.shader_preset", saved.shader.shader_preset, 1),
        Row("saved.shader.shader_swap_reflection", saved.shader.shader_swap_reflection, 0.4),
        Row("saved.shader.shader_swap_perspective", saved.shader.shader_swap_perspective, 0.2),
        Row("saved.shader.shader_swap_depth", saved.shader.shader_swap_depth, 3.0),
        Row("saved.shader.shader_diffuse_samples", saved.shader.shader_diffuse_samples, 10),
        Row("saved.shader.shader_swap_background_color", saved.shader.shader_swap_background_color, L"#FF000000"),
        Row("saved.shader.shader_page_color", saved.shader.shader_page_color, L"#FFFFFFFF"),
        Row("saved.shader.shader_page_transparency", saved.shader.shader_page_transparency, 0.5),
        Row("saved.shader.shader_pixel_power", saved.shader.shader_pixel_power, 3.0),
        Row("saved.shader.shader_pixel_center_x", saved.shader.shader_pixel_center_x, 0.5),
        Row("saved.shader.shader_pixel_center_y", saved.shader.shader_pixel_center_y, 0.5),
        Row("saved.shader.shader_zoom_strength", saved.shader.shader_zoom_strength, 0.3),
        Row("saved.browser.local_file", saved.browser.local_file, false),
        Row("saved.browser.local_file_path", saved.browser.local_file_path, L""),
        Row("saved.browser.custom_css", saved.browser.custom_css, L""),
        Row("saved.browser.use_custom_frame_rate", saved.browser.use_custom_frame_rate, false),
        Row("saved.browser.frame_rate", saved.browser.frame_rate, 30),
        Row("saved.browser.shutdown_when_not_visible", saved.browser.shutdown_when_not_visible, false),
        Row("saved.browser.refresh_when_scene_becomes_active", saved.browser.refresh_when_scene_becomes_active, false),
        Row("saved.browser.page_permission_level", saved.browser.page_permission_level, 1),
        Row("saved.browser.control_audio_via_mixer", saved.browser.control_audio_via_mixer, false),
        Row("saved.browser.track_matte_enabled", saved.browser.track_matte_enabled, false),
        Row("saved.browser.matte_layout", saved.browser.matte_layout, 0),
        Row("saved.browser.invert_matte_colors", saved.browser.invert_matte_colors, false),
        Row("saved.browser.transition_point_type", saved.browser.transition_point_type, 0),
        Row("saved.browser.transition_point_percent", saved.browser.transition_point_percent, 50.0),
        Row("saved.browser.transition_point_ms", saved.browser.transition_point_ms, 250),
        Row("saved.browser.audio_fade_style", saved.browser.audio_fade_style, 0),
        Row("saved.browser.audio_volume_percent", saved.browser.audio_volume_percent, 100.0),
        Row("saved.browser.audio_monitoring", saved.browser.audio_monitoring, 0),
        Row("saved.move.move_switch_point_percent", saved.move.move_switch_point_percent, 50.0),
        Row("saved.move.move_matched_easing", saved.move.move_matched_easing, 3),
        Row("saved.move.move_appearing_easing", saved.move.move_appearing_easing, 3),
        Row("saved.move.move_disappearing_easing", saved.move.move_disappearing_easing, 3),
        Row("saved.move.move_matched_easing_function", saved.move.move_matched_easing_function, 1),
        Row("saved.move.move_appearing_easing_function", saved.move.move_appearing_easing_function, 1),
        Row("saved.move.move_disappearing_easing_function", saved.move.move_disappearing_easing_function, 1),
        Row("saved.move.move_matched_transition_type", saved.move.move_matched_transition_type, 3),
        Row("saved.move.move_appearing_transition_type", saved.move.move_appearing_transition_type, 3),
        Row("saved.move.move_disappearing_transition_type", saved.move.move_disappearing_transition_type, 3),
        Row("saved.move.move_appearing_position", saved.move.move_appearing_position, 11),
        Row("saved.move.move_disappearing_position", saved.move.move_disappearing_position, 13),
        Row("saved.move.move_appearing_custom_x", saved.move.move_appearing_custom_x, 0.0),
        Row("saved.move.move_appearing_custom_y", saved.move.move_appearing_custom_y, 0.0),
        Row("saved.move.move_disappearing_custom_x", saved.move.move_disappearing_custom_x, 0.0),
        Row("saved.move.move_disappearing_custom_y", saved.move.move_disappearing_custom_y, 0.0),
        Row("saved.move.move_scale_type", saved.move.move_scale_type, 2),
        Row("saved.move.move_match_by_name_contains", saved.move.move_match_by_name_contains, true),
        Row("saved.move.move_match_by_name_without_trailing_numbers",
            saved.move.move_match_by_name_without_trailing_numbers, true),
        Row("saved.move.move_match_by_name_without_last_word", saved.move.move_match_by_name_without_last_word, false),
        Row("saved.move.move_matched_curve", saved.move.move_matched_curve, 0.0),
        Row("saved.move.move_appearing_curve", saved.move.move_appearing_curve, 0.0),
        Row("saved.move.move_disappearing_curve", saved.move.move_disappearing_curve, 0.0),
        Row("saved.move.move_appearing_zoom_percent", saved.move.move_appearing_zoom_percent, 0.0),
        Row("saved.move.move_disappearing_zoom_percent", saved.move.move_disappearing_zoom_percent, 0.0),
        Row("saved.move.move_appearing_delay_percent", saved.move.move_appearing_delay_percent, 0.0),
        Row("saved.move.move_disappearing_delay_percent", saved.move.move_disappearing_delay_percent, 0.0),
        Row("form.hasSavedDetails", form.hasSavedDetails, false),
        Row("form.rememberForNext", form.rememberForNext, false),
        Row("form.hasPendingForm", form.hasPendingForm, false),
        Row("form.title", form.title, L""),
        Row("form.description", form.description, L""),
        Row("form.tagsOrKeywords", form.tagsOrKeywords, L""),
        Row("form.privacyStatus", form.privacyStatus, L"unlisted"),
        Row("form.categoryId", form.categoryId, L""),
        Row("form.madeForKids", form.madeForKids, false),
        Row("form.latency", form.latency, L"normal"),
        Row("form.liveAds", form.liveAds, L"none"),
        Row("form.enableDvr", form.enableDvr, true),
        Row("form.is360Video", form.is360Video, false),
        Row("form.scheduledStartUtc", form.scheduledStartUtc, L""),
        Row("form.thumbnailFilePath", form.thumbnailFilePath, L""),
    };
    // The comparisons are over by now, so this loop only reports. Iterating by const reference
    // avoids copying rows, and the order of reports follows the order of the table.
    for (const DefaultRow& row : rows)
    {
        // EXPECT lets the loop go on after a mismatch, so one run lists the wrong defaults
        // together; ASSERT would stop at the first. The field name is streamed in because the
        // expression itself reads the same for every row.
        EXPECT_TRUE(row.matches) << row.field;
    }
    // The identifying texts are gathered as pointers because a braced list cannot hold references,
    // and a list of strings would copy them. The list's type is deduced, so its entries must share
    // one type; here they are pointers to const std::wstring because the records are const. The
    // records outlive the loop, which keeps the pointers valid. An id or name field added to a
    // record needs an entry here or a row above.
    for (const std::wstring* text :
         {&output.id, &output.collection_id, &output.name, &layout.id, &layout.collection_id, &layout.name, &render.id,
          &render.name, &saved.id, &saved.collection_id, &saved.name})
    {
        // A default record has no identity: ids, collection ids and names stay blank until
        // something assigns them. A default such as L"New layout" for a name would fail here.
        EXPECT_TRUE(text->empty());
    }
    // A list has no single expected value to convert to, so it is checked apart from the table. A
    // fresh layout is linked to no destination profiles.
    EXPECT_TRUE(layout.destination_profile_ids.empty());
    // A public web page over a secure address; which page is the engine's own choice.
    EXPECT_EQ(saved.browser.url.rfind(L"https://", 0), 0u);
}

// Complements the table, which leaves out audio_tracks because its entries are records with
// several fields. A default output is not silent by configuration: it already holds one track
// routed to the master assignment, which agrees with include_audio starting as true.
TEST(RecordDefaults, ADefaultOutputProfileHasOneMasterTrack)
{
    // A separate object, so this test does not depend on the other one having run and can be run
    // alone.
    const Core::OutputProfileRecord output;
    // ASSERT is needed here, not EXPECT: the next line indexes element 0, which would be undefined
    // behaviour on an empty vector. Exactly one is required, so a second default track would fail
    // as well.
    ASSERT_EQ(output.audio_tracks.size(), 1u);
    // A reference into output's vector, valid because output is const and lives until the end of
    // the test.
    const Core::AudioTrackRouteRecord& track = output.audio_tracks[0];
    // Track numbers count from 1 while vector positions count from 0, so the track at index 0 has
    // number 1. The default name, L"Track 1", carries the same number and has to change along with
    // it.
    EXPECT_EQ(track.track_number, 1);
    EXPECT_EQ(track.name, L"Track 1");
    EXPECT_EQ(track.assignment_kind, 1);
    // The id and the display name differ only in case, L"master" against L"Master", and the
    // comparison is case-sensitive. Swapping them would therefore fail, which keeps the text used
    // as an identifier apart from the text meant for showing.
    EXPECT_EQ(track.assignment_id, L"master");
    EXPECT_EQ(track.assignment_display_name, L"Master");
    // The track starts undelayed; this value is separate from the output's own stream_delay_ms,
    // which starts at 20000.
    EXPECT_EQ(track.delay_ms, 0);
}

} // namespace
