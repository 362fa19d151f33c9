#pragma once

#include "runtime/core/domain/DirectRenderSettings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A partial change of one stored output profile: every part is optional and an absent
// part changes nothing. Within a part an optional value changes its field only when
// present (a present text replaces its field even when empty); a plain text changes
// its field only when not empty, a plain number only when not 0.
namespace Orvex::Native::Core
{

// Where an output takes its render settings from, and which presets or direct
// settings it takes (mode 0 the layout's, 1 a saved render profile, 2 custom presets).
struct OutputProfileRenderSelection
{
    std::int32_t mode = 0;
    std::wstring render_profile_id;
    std::wstring video_preset_id;
    std::wstring audio_preset_id;
    std::wstring codec_profile_id;
    std::wstring video_color_profile_id;
    std::wstring resize_policy_id;
    DirectRenderSettings direct_settings;

    bool operator==(const OutputProfileRenderSelection&) const = default;
};

// The transport option families and the value types of their entries.
inline constexpr std::int32_t kOutputTransportFamilyMpegTs = 1;
inline constexpr std::int32_t kOutputTransportFamilySrt = 2;
inline constexpr std::int32_t kOutputTransportFamilyRist = 3;
inline constexpr std::int32_t kOutputTransportFamilyRtmp = 4;
inline constexpr std::int32_t kOutputTransportValueFlag = 1;
inline constexpr std::int32_t kOutputTransportValueInteger = 2;
inline constexpr std::int32_t kOutputTransportValueText = 4;

// One named option; only the value of its type counts.
struct OutputProfileTransportEntry
{
    std::wstring name;
    std::int32_t value_type = kOutputTransportValueText;
    bool flag = false;
    std::int64_t integer = 0;
    std::wstring text;

    bool operator==(const OutputProfileTransportEntry&) const = default;
};

struct OutputProfileTransportEdit
{
    std::int32_t family = kOutputTransportFamilyMpegTs;
    std::vector<OutputProfileTransportEntry> entries;

    bool operator==(const OutputProfileTransportEdit&) const = default;
};

inline constexpr std::int32_t kOutputAudioTrackAdd = 0;
inline constexpr std::int32_t kOutputAudioTrackUpdate = 1;
inline constexpr std::int32_t kOutputAudioTrackRemove = 2;

struct OutputProfileAudioTrackAssignment
{
    std::int32_t kind = 1;
    std::wstring id;

    bool operator==(const OutputProfileAudioTrackAssignment&) const = default;
};

// Adds, updates or removes one audio track (numbers count from 1).
struct OutputProfileAudioTrackEdit
{
    std::int32_t operation = kOutputAudioTrackUpdate;
    std::uint32_t track_number = 0;
    std::optional<std::wstring> name;
    std::optional<OutputProfileAudioTrackAssignment> assignment;
    std::optional<std::int32_t> delay_ms;

    bool operator==(const OutputProfileAudioTrackEdit&) const = default;
};

struct OutputProfileFeedEdit
{
    std::int32_t kind = 1;
    std::wstring target_id;

    bool operator==(const OutputProfileFeedEdit&) const = default;
};

struct OutputProfileMarkingEdit
{
    std::optional<bool> manual;
    std::optional<bool> automatic;
    std::optional<bool> on_motion_template;
    std::optional<bool> on_platform_chat;
    std::optional<bool> on_zoom;
    std::optional<bool> on_draw;
    std::optional<bool> on_dynamic_image;
    std::optional<bool> on_dynamic_video;
    std::optional<std::int32_t> beginning_buffer_ms;
    std::optional<std::int32_t> end_buffer_ms;

    bool operator==(const OutputProfileMarkingEdit&) const = default;
};

struct OutputProfileLiveLanEdit
{
    std::wstring bind_address;
    std::uint32_t port = 0;
    std::uint32_t segment_duration_seconds = 0;
    std::uint32_t playlist_segment_count = 0;
    std::uint32_t maximum_clients = 0;

    bool operator==(const OutputProfileLiveLanEdit&) const = default;
};

struct OutputProfileRecordingEdit
{
    std::optional<bool> reclaim_on_low_space;
    std::optional<bool> record_video;
    std::optional<bool> record_audio;
    std::optional<bool> iso_recording;
    std::optional<bool> file_names_without_spaces;
    std::optional<bool> overwrite_if_file_exists;
    std::optional<bool> remux_to_mp4;
    std::optional<std::int32_t> segmentation_mode;
    std::uint32_t chunk_duration_minutes = 0;
    std::wstring recording_format;
    std::wstring iso_output_mode;
    std::wstring file_name_template;
    std::wstring alpha_channel_mode;

    bool operator==(const OutputProfileRecordingEdit&) const = default;
};

struct OutputProfileBroadcastEdit
{
    std::optional<bool> reclaim_on_low_space;
    std::optional<bool> stream_delay;
    std::uint32_t stream_delay_ms = 0;
    std::optional<bool> preserve_delay_on_reconnect;
    std::optional<bool> backup_recording;
    std::wstring backup_format;
    std::optional<bool> backup_automatic_file_name;
    std::optional<std::wstring> backup_file_name_template;
    std::optional<std::int32_t> backup_segmentation_mode;
    std::uint32_t backup_chunk_minutes = 0;

    bool operator==(const OutputProfileBroadcastEdit&) const = default;
};

// Monitor and sender options; `kind` names the profile kind the part is meant for.
struct OutputProfileExternalEdit
{
    std::int32_t kind = 0;
    std::optional<std::wstring> monitor_id;
    std::optional<std::wstring> audio_output_device_id;
    std::optional<bool> fullscreen;
    std::optional<std::wstring> ndi_groups;
    std::optional<std::wstring> alpha_channel_mode;

    bool operator==(const OutputProfileExternalEdit&) const = default;
};

struct OutputProfileDeckLinkEdit
{
    std::optional<std::wstring> device_name;
    std::optional<std::wstring> format_code;
    std::optional<std::wstring> duplex_mode;
    std::optional<std::wstring> sdi_link_mode;
    std::optional<std::wstring> square_division_mode;
    std::optional<std::wstring> level_a_mode;
    std::optional<bool> has_timing_offset;
    std::optional<std::int32_t> timing_offset_pixels;

    bool operator==(const OutputProfileDeckLinkEdit&) const = default;
};

struct OutputProfileEdit
{
    std::optional<std::wstring> name;
    std::optional<std::int64_t> priority;
    std::optional<OutputProfileFeedEdit> feed;
    std::optional<OutputProfileRenderSelection> render;
    std::optional<OutputProfileMarkingEdit> marking;
    std::optional<OutputProfileLiveLanEdit> live_lan;
    std::optional<OutputProfileRecordingEdit> recording;
    std::optional<OutputProfileBroadcastEdit> broadcast;
    std::optional<OutputProfileExternalEdit> external;
    std::optional<OutputProfileDeckLinkEdit> decklink;
    std::optional<OutputProfileTransportEdit> transport;
    std::optional<OutputProfileAudioTrackEdit> audio_track;

    bool operator==(const OutputProfileEdit&) const = default;
};

} // namespace Orvex::Native::Core
