/*
 * Holds the plain value records for the destinations the program sends its output to, with the
 * enums and constants their number fields take. A profile inherits its direct render settings, so
 * it carries them at all times, while a mode field says where the settings in force come from.
 * Choices are kept as integers whose defaults are cast from the enums, so a field can hold a
 * number that no enumerator names, and code that switches on one needs a branch for that. The
 * records check nothing themselves; they are filled, copied and compared as data.
 */
#pragma once

#include "runtime/core/domain/DirectRenderSettings.h"
#include "runtime/core/domain/LayoutRecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{

// Destination kinds of an output profile (7 is not used).
enum class OutputProfileKind : std::int32_t
{
    Broadcast = 1,
    Recording = 2,
    ExternalMonitor = 3,
    Srt = 4,
    Ndi = 5,
    DeckLink = 6,
    // Needs its explicit value: counting on from DeckLink would make this 7 and shift the kinds
    // after it.
    Omt = 8,
    Rist = 9,
    UdpMpegTs = 10,
    TcpMpegTs = 11,
    RtpMpegTs = 12,
};

// What an output profile shows.
enum class OutputFeedKind : std::int32_t
{
    Program = 1,
    Preview = 2,
    Scene = 3,
    Source = 4,
    Multiview = 5,
    ReplayChannelA = 6,
    ReplayChannelB = 7,
};

// The numbers are separate from those of OutputProfileKind even where the names match: UdpMpegTs
// is 6 here and 10 there, so a value must be mapped by name and never cast from one enum to the
// other. The underlying type is unsigned, while the profile keeps the protocol in a signed field.
enum class OutputStreamingProtocol : std::uint32_t
{
    Rtmp = 1,
    Rtmps = 2,
    Hls = 3,
    Whip = 4,
    ZadoRud = 5,
    UdpMpegTs = 6,
    TcpMpegTs = 7,
    RtpMpegTs = 8,
};

// Where an output takes its render settings from.
inline constexpr std::int32_t kOutputRenderActiveLayout = 0;
inline constexpr std::int32_t kOutputRenderSavedProfile = 1;
inline constexpr std::int32_t kOutputRenderDirectSettings = 2;

// Assignment kinds of an output audio track.
inline constexpr std::int32_t kAudioTrackAssignmentMaster = 1;
inline constexpr std::int32_t kAudioTrackAssignmentFixedBus = 2;
inline constexpr std::int32_t kAudioTrackAssignmentInput = 3;

// Default of both the recording and the broadcast backup name template, so a change here reaches
// new profiles in both places. The placeholders are ordinary characters at this point; the records
// do not expand them.
inline constexpr wchar_t kDefaultRecordingFileNameTemplate[] = L"%CCYY-%MM-%DD_%hh-%mm-%ss_$destination_$ordinal";

// One audio track of an output and what feeds it. The defaults belong together: kind, id and
// display name all point at the master. Nothing ties them to each other, so setting only
// assignment_kind to 2 would leave a fixed bus route that still carries the id "master".
struct AudioTrackRouteRecord
{
    std::int32_t track_number = 1;
    std::wstring name = L"Track 1";
    std::int32_t assignment_kind = kAudioTrackAssignmentMaster;
    std::wstring assignment_id = L"master";
    std::wstring assignment_display_name = L"Master";
    std::int32_t delay_ms = 0;

    // Includes the display name, so two routes to the same target are unequal when only the shown
    // name differs.
    bool operator==(const AudioTrackRouteRecord&) const = default;
};

// One destination: stream, recording, network, monitor, NDI, OMT or DeckLink output.
// Which fields a kind may carry is decided by the output profile rules.
struct OutputProfileRecord : DirectRenderSettings
{
    std::wstring id;
    std::wstring collection_id;
    std::wstring name;
    // A scoped enum does not convert to an integer by itself, hence the cast; a new profile holds
    // 1.
    std::int32_t kind = static_cast<std::int32_t>(OutputProfileKind::Broadcast);
    std::int32_t feed_kind = static_cast<std::int32_t>(OutputFeedKind::Program);
    std::wstring feed_target_id;
    // Takes one of the kOutputRender constants. The inherited direct settings and the ids below
    // stay in the record in each mode, so changing the mode discards nothing, and they still count
    // when profiles are compared.
    std::int32_t render_settings_mode = kOutputRenderActiveLayout;
    std::wstring render_profile_id = kDefaultRenderProfileId;
    std::wstring video_preset_id = kDefaultLayoutVideoPresetId;
    std::wstring audio_preset_id = kDefaultLayoutAudioPresetId;
    std::wstring codec_profile_id = kDefaultLayoutCodecProfileId;
    std::wstring video_color_profile_id = kDefaultLayoutVideoColorProfileId;
    std::wstring resize_policy_id = kDefaultLayoutResizePolicyId;
    std::wstring broadcast_provider_subtype;
    std::wstring broadcast_account_id;
    std::int32_t streaming_protocol = static_cast<std::int32_t>(OutputStreamingProtocol::Rtmp);
    std::wstring destination_name;
    std::wstring target_url;
    std::wstring target_path;
    // Id of a protected secret, never the secret.
    std::wstring secret_id;
    std::wstring recording_format = L"mkv";
    std::wstring output_folder;
    bool record_video = true;
    bool record_audio = true;
    bool iso_recording_enabled = false;
    std::wstring iso_output_mode = L"SeparateFiles";
    std::wstring custom_muxer_settings;
    std::wstring file_name_template = kDefaultRecordingFileNameTemplate;
    bool generate_filename_without_space = false;
    bool overwrite_if_file_exists = false;
    bool automatically_remux_to_mp4 = false;
    // Stored as the presence of a reclaim row, not as a column.
    bool recording_reclaim_enabled = false;
    std::int32_t segmentation_mode = 0;
    std::int32_t chunk_duration_minutes = 5;
    std::int32_t srt_mode = 1;
    std::wstring srt_host;
    std::int32_t srt_port = 0;
    std::wstring srt_stream_id;
    std::int32_t srt_encryption_key_length = 0;
    std::int32_t srt_latency_ms = 120;
    std::int32_t srt_peer_latency_ms = 0;
    std::wstring srt_extra_arguments;
    std::wstring ndi_groups;
    std::int32_t network_ip_family = 0;
    std::wstring network_bind_ip_address;
    bool network_tcp_no_delay = false;
    std::wstring rist_host;
    std::int32_t rist_port = 0;
    std::int32_t rist_profile = 1;
    std::int32_t rist_buffer_ms = 1000;
    std::int32_t rist_fifo_size = 8192;
    std::int32_t rist_packet_size = 1316;
    std::int32_t rist_encryption_key_length = 0;
    // A new profile gets 1 although the stored column defaults to 0.
    std::int32_t network_mode = 1;
    std::wstring network_host;
    std::int32_t network_port = 0;
    std::int32_t network_local_port = 0;
    std::int32_t network_rtcp_port = 0;
    std::int32_t network_local_rtcp_port = 0;
    std::int32_t network_packet_size = 1316;
    // 4 MiB, that is 4 * 1024 * 1024 bytes.
    std::int32_t network_buffer_size_bytes = 4194304;
    std::int32_t network_ttl = 16;
    std::int32_t network_dscp = 0;
    std::int32_t network_connect_timeout_ms = 5000;
    std::int32_t network_listen_timeout_ms = 30000;
    bool network_tcp_keep_alive = true;
    // The IPv4 wildcard address: a server bound to it listens on all local IPv4 interfaces.
    std::wstring live_lan_bind_address = L"0.0.0.0";
    std::int32_t live_lan_port = 8080;
    std::int32_t live_lan_segment_duration_seconds = 2;
    // Together with the segment duration this sets how much time the playlist spans: 6 segments of
    // 2 seconds give 12 seconds by default.
    std::int32_t live_lan_playlist_segment_count = 6;
    std::int32_t live_lan_maximum_clients = 32;
    bool manual_marking_enabled = false;
    bool auto_marking_enabled = false;
    bool auto_mark_on_motion_template = false;
    bool auto_mark_on_platform_chat = false;
    bool auto_mark_on_zoom = false;
    bool auto_mark_on_draw = false;
    bool auto_mark_on_dynamic_image = false;
    bool auto_mark_on_dynamic_video = false;
    std::int32_t marking_beginning_buffer_ms = 0;
    std::int32_t marking_end_buffer_ms = 0;
    std::wstring monitor_id;
    bool fullscreen = false;
    std::wstring decklink_device_name;
    std::wstring decklink_format_code = L"auto";
    std::wstring decklink_duplex_mode;
    std::wstring decklink_sdi_link_mode;
    std::wstring decklink_square_division_mode;
    std::wstring decklink_level_a_mode;
    // Tells an offset of 0 apart from no offset at all, which the integer alone cannot do; read it
    // before the value.
    bool decklink_has_timing_offset_pixels = false;
    std::int32_t decklink_timing_offset_pixels = 0;
    std::wstring decklink_extra_arguments;
    std::int64_t priority = 0;
    bool include_audio = true;
    std::wstring audio_output_device_id = L"default";
    std::wstring alpha_channel_mode = L"None";
    // Starts with one default track, not with an empty list. Code that builds its own routes must
    // clear or assign the vector first, because appending would leave the default in front, with
    // two tracks numbered 1 if the added one keeps its default number.
    std::vector<AudioTrackRouteRecord> audio_tracks{AudioTrackRouteRecord{}};
    bool stream_delay_enabled = false;
    // Holds 20 seconds even while the delay is switched off, so a value here does not mean that a
    // delay applies; stream_delay_enabled tells that.
    std::int32_t stream_delay_ms = 20000;
    bool preserve_stream_delay_on_reconnect = true;
    // The backup has its own folder, format, name template and segmentation. They start with the
    // same values as the recording fields above but are independent of them, so an edit to one set
    // leaves the other alone.
    bool broadcast_backup_recording_enabled = false;
    std::wstring broadcast_backup_recording_folder;
    std::wstring broadcast_backup_recording_format = L"mkv";
    bool broadcast_backup_automatic_file_name = true;
    std::wstring broadcast_backup_file_name_template = kDefaultRecordingFileNameTemplate;
    std::int32_t broadcast_backup_segmentation_mode = 0;
    std::int32_t broadcast_backup_chunk_duration_minutes = 5;
    std::wstring broadcast_event_id;
    std::wstring broadcast_event_title;
    std::wstring broadcast_event_description;
    // Kept as text, so equality compares the spelling: the same instant written in two ways makes
    // two profiles differ.
    std::wstring broadcast_event_scheduled_start_utc;
    std::wstring broadcast_event_status;
    std::wstring broadcast_event_privacy_status;
    std::wstring broadcast_event_category_id;
    std::wstring broadcast_event_thumbnail_url;
    std::wstring broadcast_event_selected_at_utc;

    // Covers the DirectRenderSettings base as well as each member, so a new field takes part
    // without an edit here, provided its type can be compared. The audio tracks compare in vector
    // order, so the same routes in another order are unequal.
    bool operator==(const OutputProfileRecord&) const = default;
};

} // namespace Orvex::Native::Core
