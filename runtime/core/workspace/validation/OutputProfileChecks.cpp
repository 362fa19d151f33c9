/*
 * Checks that each output profile in a snapshot is already in its normalized form and carries no
 * settings that belong to another kind of output. CheckOutputProfiles passes the profiles by index
 * to CheckOutputProfile, which verifies identity fields, compares the endpoint fields with a
 * freshly normalized copy and then applies rules by kind. Recording profiles take their own
 * branch, while the other kinds share the render and device checks; feed, audio track and external
 * output rules then apply to both. Settings a kind does not use must sit at fixed defaults. The
 * first failure ends the run and nothing in the snapshot is modified.
 */
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/LayoutPresetCatalogForState.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/OutputProfileNormalization.h"
#include "runtime/core/workspace/rules/OutputProfileRules.h"
#include "runtime/core/workspace/validation/ValidationSteps.h"

#include <algorithm>
#include <filesystem>
#include <tuple>

namespace Orvex::Native::Core::Validation
{
namespace
{

// These are the kinds that the checks below treat differently. The other supported kinds have no
// constant here and are covered by the number ranges in IsSupportedOutputKind.
constexpr std::int32_t kBroadcast = 1;
constexpr std::int32_t kRecording = 2;
constexpr std::int32_t kExternalMonitor = 3;
constexpr std::int32_t kNdi = 5;

// Shorthand for an InvalidState failure with plain text. The detail is taken by value and moved
// on, so callers can pass a profile field and keep their record intact.
RuleFailure Conflict(const wchar_t* message, std::wstring detail)
{
    return Plain(CoreErrorCode::InvalidState, message, std::move(detail));
}

// The accepted range has a hole: 7 is refused, as are values below 1 and above 12. A new kind has
// to be admitted here before any other rule can see it.
bool IsSupportedOutputKind(std::int32_t kind) noexcept
{
    return (kind >= 1 && kind <= 6) || (kind >= 8 && kind <= 12);
}

// The folder must equal its own normalized form and have a root directory. On Windows that refuses
// a drive-relative path such as C:clips, which has a root name but no root directory.
bool IsAbsoluteNormalizedFolder(const std::wstring& folder)
{
    return !folder.empty() && folder == NormalizeFolderPath(folder) &&
           std::filesystem::path(folder).has_root_directory();
}

// Has two halves: a Broadcast profile gets its values range-checked, while any other kind,
// recording included, must hold the exact defaults of these fields.
RuleOutcome CheckBroadcastState(const OutputProfileRecord& profile)
{
    if (profile.kind == kBroadcast)
    {
        // Both ends are inclusive, so 1 and 300000 pass and 0 fails. The range applies even when
        // stream_delay_enabled is off, so a disabled delay still needs a valid stored value.
        if (profile.stream_delay_ms < 1 || profile.stream_delay_ms > 300000)
        {
            return Conflict(L"Core Broadcast delay is outside the native range.", profile.id);
        }
        // Two conditions work together: the format must be unchanged by normalization, and it must
        // be one of the four listed containers. A known format in a non-normalized spelling
        // therefore fails as well.
        const std::wstring& format = profile.broadcast_backup_recording_format;
        if (format != NormalizeRecordingFormat(format) ||
            !(format == L"mkv" || format == L"mp4" || format == L"mov" || format == L"ts"))
        {
            return Conflict(L"Core Broadcast backup recording format is invalid.", profile.id);
        }
        const std::wstring& backupTemplate = profile.broadcast_backup_file_name_template;
        if (backupTemplate.empty() || TrimWhitespaceView(backupTemplate) != backupTemplate)
        {
            return Conflict(L"Core Broadcast backup file naming is invalid.", profile.id);
        }
        // The folder matters once backup recording is on; with it off, an empty or unnormalized
        // folder is accepted. The format and the file name template above are checked in both
        // cases.
        if (profile.broadcast_backup_recording_enabled &&
            !IsAbsoluteNormalizedFolder(profile.broadcast_backup_recording_folder))
        {
            return Conflict(L"Core Broadcast backup recording folder is invalid.", profile.id);
        }
        return std::nullopt;
    }
    // These literals have to agree with the defaults written into profiles of other kinds. If a
    // default changes in one place alone, for instance a delay other than 20000, such profiles
    // start to fail here.
    if (profile.stream_delay_enabled || profile.stream_delay_ms != 20000 ||
        !profile.preserve_stream_delay_on_reconnect || profile.broadcast_backup_recording_enabled ||
        !profile.broadcast_backup_recording_folder.empty() || profile.broadcast_backup_recording_format != L"mkv" ||
        !profile.broadcast_backup_automatic_file_name ||
        profile.broadcast_backup_file_name_template != kDefaultRecordingFileNameTemplate ||
        profile.broadcast_backup_segmentation_mode != 0 || profile.broadcast_backup_chunk_duration_minutes != 5)
    {
        return Conflict(L"Core non-Broadcast output profile contains Broadcast-only state.", profile.id);
    }
    return std::nullopt;
}

// Used for the non-recording kinds. The mode decides which reference may be filled: the render
// profile id, the custom preset ids, or just the default marker. CheckRecording applies the same
// scheme with its own messages, so a change to the modes has to be made in both.
RuleOutcome CheckRenderSettings(const DomainSnapshot& snapshot, const OutputProfileRecord& profile)
{
    const bool presetsEmpty = OutputCustomRenderPresetIdsEmpty(profile);
    switch (profile.render_settings_mode)
    {
    case kOutputRenderActiveLayout:
        if (profile.render_profile_id != kDefaultRenderProfileId)
        {
            return Conflict(L"Core output profile layout-render profile marker must be normalized.", profile.id);
        }
        if (!presetsEmpty)
        {
            return Conflict(L"Core output profile layout-render preset ids must be empty.", profile.id);
        }
        break;
    // A saved profile needs a real id. Ids that IsLayoutRenderSettingsProfileId recognizes are
    // refused, which keeps this mode distinct from following the active layout.
    case kOutputRenderSavedProfile:
        if (IsLayoutRenderSettingsProfileId(profile.render_profile_id) ||
            !IsNonEmptyNormalized(profile.render_profile_id))
        {
            return Conflict(L"Core output profile render profile id must reference a saved render profile.",
                            profile.id);
        }
        if (!presetsEmpty)
        {
            return Conflict(L"Core output profile render-profile preset ids must be empty.", profile.id);
        }
        break;
    // Any mode value other than the two above lands here and is held to the custom rules. The
    // preset ids are validated against a catalog built from this snapshot, and Forward passes on
    // the result of that shared rule.
    default:
        if (!profile.render_profile_id.empty())
        {
            return Conflict(L"Core output profile custom render settings must not reference a render profile.",
                            profile.id);
        }
        return Forward(ValidateOutputCustomRenderPresetIds(profile, BuildLayoutPresetCatalogForState(snapshot)));
    }
    return std::nullopt;
}

// Applies to non-recording kinds. Beyond the device and alpha mode being normalized, the fields
// that describe a recording must be blank or at their defaults.
RuleOutcome CheckDeviceAndRecordingOnlyState(const OutputProfileRecord& profile)
{
    if (profile.audio_output_device_id.empty() ||
        profile.audio_output_device_id != NormalizeOutputAudioDeviceId(profile.audio_output_device_id))
    {
        return Conflict(L"Core output profile audio output device id must be normalized.", profile.id);
    }
    if (profile.alpha_channel_mode != NormalizeOutputAlphaChannelMode(profile.alpha_channel_mode) ||
        !IsKnownOutputAlphaChannelMode(profile.alpha_channel_mode))
    {
        return Conflict(L"Core output profile alpha-channel mode must be normalized.", profile.id);
    }
    // Not every default is empty or false: the ISO mode must read SeparateFiles and the chunk
    // duration must be 5, even though segmentation is off.
    if (!profile.target_path.empty() || !profile.recording_format.empty() || !profile.output_folder.empty() ||
        !profile.custom_muxer_settings.empty() || !profile.file_name_template.empty() || profile.record_video ||
        profile.record_audio || profile.iso_recording_enabled || profile.generate_filename_without_space ||
        profile.overwrite_if_file_exists || profile.automatically_remux_to_mp4 ||
        profile.iso_output_mode != L"SeparateFiles" || profile.segmentation_mode != 0 ||
        profile.chunk_duration_minutes != 5)
    {
        return Conflict(L"Core non-recording output profile contains recording-only state.", profile.id);
    }
    return std::nullopt;
}

// True when none of the SRT, NDI, RIST, network, monitor or DeckLink fields hold a value of their
// own. The numbers are the defaults that a recording profile has to keep, so adding an endpoint
// field or altering a default means updating this list. The DeckLink format code has two accepted
// forms, auto and empty.
bool RecordingEndpointsAtDefaults(const OutputProfileRecord& p)
{
    return p.srt_host.empty() && p.srt_port == 0 && p.srt_stream_id.empty() && p.srt_encryption_key_length == 0 &&
           p.srt_latency_ms == 120 && p.srt_peer_latency_ms == 0 && p.srt_extra_arguments.empty() &&
           p.ndi_groups.empty() && p.rist_host.empty() && p.rist_port == 0 && p.rist_profile == 1 &&
           p.rist_buffer_ms == 1000 && p.rist_fifo_size == 8192 && p.rist_packet_size == 1316 &&
           p.rist_encryption_key_length == 0 && p.network_mode == 1 && p.network_host.empty() && p.network_port == 0 &&
           p.network_local_port == 0 && p.network_rtcp_port == 0 && p.network_local_rtcp_port == 0 &&
           p.network_packet_size == 1316 && p.network_buffer_size_bytes == 4194304 && p.network_ttl == 16 &&
           p.network_dscp == 0 && p.network_connect_timeout_ms == 5000 && p.network_listen_timeout_ms == 30000 &&
           p.network_tcp_keep_alive && p.monitor_id.empty() && !p.fullscreen && p.decklink_device_name.empty() &&
           (p.decklink_format_code == L"auto" || p.decklink_format_code.empty()) && p.decklink_duplex_mode.empty() &&
           p.decklink_sdi_link_mode.empty() && p.decklink_square_division_mode.empty() &&
           p.decklink_level_a_mode.empty() && !p.decklink_has_timing_offset_pixels &&
           p.decklink_timing_offset_pixels == 0 && p.decklink_extra_arguments.empty();
}

// The recording branch, in place of the render, device and recording-only checks.
RuleOutcome CheckRecording(const DomainSnapshot& snapshot, const OutputProfileRecord& profile)
{
    // Unlike the Broadcast backup folder, this one is required without condition, since a
    // recording has to have a destination.
    if (!IsAbsoluteNormalizedFolder(profile.output_folder))
    {
        return Keyed(CoreErrorCode::InvalidState, L"native.WorkspaceSession.929761ef18d3", profile.id);
    }
    if (profile.recording_format != NormalizeRecordingFormat(profile.recording_format) ||
        !IsSupportedRecordingFormat(profile.recording_format))
    {
        return Keyed(CoreErrorCode::InvalidState, L"native.WorkspaceSession.58d274177279", profile.id);
    }
    if (profile.file_name_template.empty() ||
        TrimWhitespaceView(profile.file_name_template) != profile.file_name_template)
    {
        return Keyed(CoreErrorCode::InvalidState, L"native.WorkspaceSession.ae68a94dca8c", profile.id);
    }
    // Normalization alone does not decide the outcome; the value must also be one of the two
    // listed modes. The check runs even when ISO recording is off, so the field needs a valid
    // value in any case.
    if (profile.iso_output_mode != NormalizeRecordingIsoOutputMode(profile.iso_output_mode) ||
        !(profile.iso_output_mode == L"SeparateFiles" || profile.iso_output_mode == L"BusMixAndSeparateFiles"))
    {
        return Keyed(CoreErrorCode::InvalidState, L"native.6de40a1ba8afd0a5", profile.id);
    }
    // Surrounding whitespace is the sole objection here: an empty string passes, and the content
    // of the settings is not examined.
    if (TrimWhitespaceView(profile.custom_muxer_settings) != profile.custom_muxer_settings)
    {
        return Conflict(L"Recording muxer settings must be normalized.", profile.id);
    }
    // WAV holds sound without a picture, so it needs record_audio on, alpha mode None and no remux
    // to MP4. ISO recording does not stand in for record_audio: a wav profile with just
    // iso_recording_enabled fails.
    if (profile.recording_format == L"wav" &&
        (!profile.record_audio || profile.alpha_channel_mode != L"None" || profile.automatically_remux_to_mp4))
    {
        return Keyed(CoreErrorCode::InvalidState, L"native.e081336858a73776", profile.id);
    }
    // Same mode rules as CheckRenderSettings, but each mode folds its conditions into a single
    // message key.
    const bool presetsEmpty = OutputCustomRenderPresetIdsEmpty(profile);
    switch (profile.render_settings_mode)
    {
    case kOutputRenderActiveLayout:
        if (profile.render_profile_id != kDefaultRenderProfileId || !presetsEmpty)
        {
            return Keyed(CoreErrorCode::InvalidState, L"native.4c9816844770198e", profile.id);
        }
        break;
    case kOutputRenderSavedProfile:
        if (IsLayoutRenderSettingsProfileId(profile.render_profile_id) ||
            !IsNonEmptyNormalized(profile.render_profile_id) || !presetsEmpty)
        {
            return Keyed(CoreErrorCode::InvalidState, L"native.99c5bbe75a8432f1", profile.id);
        }
        break;
    default:
        if (!profile.render_profile_id.empty())
        {
            return Keyed(CoreErrorCode::InvalidState, L"native.f314b0979606dd80", profile.id);
        }
        if (RuleOutcome failure =
                Forward(ValidateOutputCustomRenderPresetIds(profile, BuildLayoutPresetCatalogForState(snapshot))))
        {
            return failure;
        }
        // The custom case leaves the switch instead of returning, because the endpoint, audio and
        // device checks below still have to run.
        break;
    }
    if (!RecordingEndpointsAtDefaults(profile))
    {
        return Conflict(L"Recording output contains endpoint-only settings.", profile.id);
    }
    // include_audio is a derived flag and must agree with its two sources in both directions. With
    // record_audio off and ISO recording on it must be true; with both off it must be false, and a
    // true value fails.
    if (profile.include_audio != (profile.record_audio || profile.iso_recording_enabled))
    {
        return Keyed(CoreErrorCode::InvalidState, L"native.96764a0cab21362c", profile.id);
    }
    // A recording has to use the default audio device, but its alpha mode may be any known,
    // normalized one. The WAV rule above has already narrowed that to None for wav files.
    if (profile.audio_output_device_id != L"default" ||
        profile.alpha_channel_mode != NormalizeOutputAlphaChannelMode(profile.alpha_channel_mode) ||
        !IsKnownOutputAlphaChannelMode(profile.alpha_channel_mode))
    {
        return Keyed(CoreErrorCode::InvalidState, L"native.b3e151144c40a45a", profile.id);
    }
    return std::nullopt;
}

// The feed kind decides whether feed_target_id is a scene, a source or nothing. A target that
// cannot be resolved gives NotFound, while one that exists but is not allowed gives InvalidState.
RuleOutcome CheckFeedTarget(const DomainSnapshot& snapshot, const OutputProfileRecord& profile)
{
    switch (profile.feed_kind)
    {
    case 3:
    {
        // An empty id skips the lookup and counts as not found. The null test must come first in
        // the condition below, as the collection comparison dereferences the scene.
        const SceneRecord* scene =
            profile.feed_target_id.empty() ? nullptr : FindSceneById(snapshot, profile.feed_target_id);
        if (scene == nullptr || scene->collection_id != profile.collection_id)
        {
            return Plain(CoreErrorCode::NotFound, L"Core output profile scene feed target is invalid.", profile.id);
        }
        // The scene exists in the right collection at this point, yet hidden scenes and managed
        // channel scenes still cannot be fed to an output.
        if (scene->is_hidden || scene->scene_type == kSceneTypeManagedChannel)
        {
            return Keyed(CoreErrorCode::InvalidState, L"native.WorkspaceSession.00d6d251e68d");
        }
        break;
    }
    case 4:
    {
        const SourceDefinitionRecord* source =
            profile.feed_target_id.empty() ? nullptr : FindSourceDefinition(snapshot, profile.feed_target_id);
        if (source == nullptr)
        {
            return Plain(CoreErrorCode::NotFound, L"Core output profile source feed target is invalid.", profile.id);
        }
        if (IsSourceType(source->source_type_value, SourceType::Replay))
        {
            return Keyed(CoreErrorCode::InvalidState, L"native.WorkspaceSession.c5094f0689be");
        }
        // Sources are matched to a collection through a computed id list, in contrast to scenes,
        // whose collection_id is compared directly. A source that exists but is not in this list
        // belongs elsewhere, so the code is InvalidState and not NotFound.
        const std::vector<std::wstring> ids =
            SourceIdsForCollection(snapshot.source_definitions, profile.collection_id);
        if (std::find(ids.begin(), ids.end(), source->id) == ids.end())
        {
            return Conflict(L"Core output profile source feed target belongs to another collection.", profile.id);
        }
        break;
    }
    // Feed kinds without a target must leave the id empty, so a target left over from an earlier
    // choice is rejected.
    default:
        if (!profile.feed_target_id.empty())
        {
            return Conflict(L"Core output profile non-target feeds cannot carry a target id.", profile.id);
        }
        break;
    }
    return std::nullopt;
}

// Tracks and include_audio are tied one way: without audio the list must be empty, but with audio
// an empty list still passes.
RuleOutcome CheckAudioTracks(const OutputProfileRecord& profile)
{
    if (!profile.include_audio)
    {
        if (!profile.audio_tracks.empty())
        {
            return Keyed(CoreErrorCode::InvalidState, L"native.a02f54ee0d67f83e", profile.id);
        }
        return std::nullopt;
    }
    for (std::size_t i = 0; i < profile.audio_tracks.size(); ++i)
    {
        const AudioTrackRouteRecord& track = profile.audio_tracks[i];
        // Track numbers start at 1 and follow the vector position. Tracks numbered 1, 2, 3 pass,
        // while 1, 3 fails at i = 1, where 2 is expected.
        if (track.track_number != static_cast<std::int32_t>(i + 1) || !IsNonEmptyNormalized(track.name))
        {
            return Keyed(CoreErrorCode::InvalidState, L"native.3f35876a197b1842", profile.id);
        }
        if (!IsNonEmptyNormalized(track.assignment_id))
        {
            return Keyed(CoreErrorCode::InvalidState, L"native.f45850561af00b5d", profile.id);
        }
        // Fixed buses and the master have additional rules for their id. Any other assignment kind
        // needs no more than the non-empty, normalized id tested above.
        if (track.assignment_kind == kAudioTrackAssignmentFixedBus && !IsFixedAudioBusId(track.assignment_id))
        {
            return Keyed(CoreErrorCode::InvalidState, L"native.23b4bf9a95907b2f", profile.id);
        }
        if (track.assignment_kind == kAudioTrackAssignmentMaster &&
            (track.assignment_id != L"master" || track.assignment_display_name != L"Master"))
        {
            return Keyed(CoreErrorCode::InvalidState, L"native.d18d438a78fe96ce", profile.id);
        }
    }
    return std::nullopt;
}

// Closes the device and alpha settings to kinds that do not use them. Broadcast is tested first so
// that it gets its own message; the two checks after it would refuse the same values with a
// different text.
RuleOutcome CheckExternalOutputState(const OutputProfileRecord& profile)
{
    if (profile.kind == kBroadcast &&
        (profile.audio_output_device_id != L"default" || profile.alpha_channel_mode != L"None"))
    {
        return Conflict(L"Core non-external output profile contains external-output-only state.", profile.id);
    }
    if (profile.kind != kExternalMonitor && profile.audio_output_device_id != L"default")
    {
        return Conflict(L"Core output profile audio output device belongs only to external-monitor output.",
                        profile.id);
    }
    // Recording and NDI may carry an alpha mode other than None. An external monitor may choose an
    // audio device but must still leave alpha at None.
    if (profile.kind != kRecording && profile.kind != kNdi && profile.alpha_channel_mode != L"None")
    {
        return Conflict(L"Core output profile alpha-channel mode belongs only to NDI output.", profile.id);
    }
    return std::nullopt;
}

// The stored endpoint state must already be what the normalization writes.
bool EndpointStateNormalized(const OutputProfileRecord& stored, const OutputProfileRecord& normalized)
{
    // std::tie builds tuples of references, so nothing is copied and both profiles must outlive
    // the comparison, which they do here. A field left out of this list is not compared with its
    // normalized value by this function.
    const auto endpoint = [](const OutputProfileRecord& p)
    {
        return std::tie(p.broadcast_provider_subtype, p.broadcast_account_id, p.streaming_protocol, p.destination_name,
                        p.target_url, p.secret_id, p.network_ip_family, p.network_bind_ip_address,
                        p.network_tcp_no_delay, p.live_lan_bind_address, p.live_lan_port,
                        p.live_lan_segment_duration_seconds, p.live_lan_playlist_segment_count,
                        p.live_lan_maximum_clients, p.manual_marking_enabled, p.auto_marking_enabled,
                        p.auto_mark_on_motion_template, p.auto_mark_on_platform_chat, p.auto_mark_on_zoom,
                        p.auto_mark_on_draw, p.auto_mark_on_dynamic_image, p.auto_mark_on_dynamic_video,
                        p.marking_beginning_buffer_ms, p.marking_end_buffer_ms);
    };
    return endpoint(stored) == endpoint(normalized);
}

// Identity and kind are settled before normalization, so the later checks can assume an existing
// collection and a supported kind. The kind-specific checks read the stored profile, not the
// normalized copy.
RuleOutcome CheckOutputProfile(const DomainSnapshot& snapshot, std::size_t index)
{
    const std::vector<OutputProfileRecord>& profiles = snapshot.output_profiles;
    const OutputProfileRecord& profile = profiles[index];
    // The name serves as the detail because the id is the very value in question; once the id has
    // passed, most later failures report the id.
    if (!IsNonEmptyNormalized(profile.id))
    {
        return Conflict(L"Core output profile id must be non-empty and normalized.", profile.name);
    }
    if (!IsNonEmptyNormalized(profile.collection_id))
    {
        return Conflict(L"Core output profile collection id must be non-empty and normalized.", profile.id);
    }
    if (!CollectionExists(snapshot, profile.collection_id))
    {
        return Plain(CoreErrorCode::NotFound, L"Core output profile references a missing collection.",
                     profile.collection_id);
    }
    if (!IsNonEmptyNormalized(profile.name))
    {
        return Conflict(L"Core output profile name must be non-empty and normalized.", profile.id);
    }
    if (!IsSupportedOutputKind(profile.kind))
    {
        return Conflict(L"Core output profile kind is not supported.", profile.id);
    }
    // The copy is scratch data for the comparison below and is dropped afterwards. If
    // normalization itself refuses the profile, its failure is passed on.
    OutputProfileRecord normalized;
    if (RuleOutcome failure = Forward(NormalizeOutputProfile(snapshot, profile, profile.id, normalized)))
    {
        return failure;
    }
    if (!EndpointStateNormalized(profile, normalized))
    {
        return Conflict(L"Core output profile endpoint state must be normalized.", profile.id);
    }
    // Runs for all kinds, ahead of the recording branch, so a recording profile also has its
    // Broadcast fields checked against the defaults.
    if (RuleOutcome failure = CheckBroadcastState(profile))
    {
        return failure;
    }
    if (profile.kind == kRecording)
    {
        if (RuleOutcome failure = CheckRecording(snapshot, profile))
        {
            return failure;
        }
    }
    else
    {
        if (RuleOutcome failure = CheckRenderSettings(snapshot, profile))
        {
            return failure;
        }
        if (RuleOutcome failure = CheckDeviceAndRecordingOnlyState(profile))
        {
            return failure;
        }
    }
    if (RuleOutcome failure = CheckFeedTarget(snapshot, profile))
    {
        return failure;
    }
    if (RuleOutcome failure = CheckAudioTracks(profile))
    {
        return failure;
    }
    if (RuleOutcome failure = CheckExternalOutputState(profile))
    {
        return failure;
    }
    // Later profiles are enough, since the caller visits each index. An id must be unique across
    // the snapshot, whereas a name, compared without case, clashes only within the same kind and
    // collection: a recording and an NDI output may both be called Main.
    for (std::size_t j = index + 1; j < profiles.size(); ++j)
    {
        if (profiles[j].id == profile.id)
        {
            return Conflict(L"Core output profile id is duplicated.", profile.id);
        }
        if (profiles[j].kind == profile.kind && profiles[j].collection_id == profile.collection_id &&
            EqualIgnoreCase(profiles[j].name, profile.name))
        {
            return Conflict(L"Core output profile name is duplicated in its kind.", profile.name);
        }
    }
    return std::nullopt;
}

} // namespace

// An empty profile list passes; nothing in this step requires a collection to have an output.
RuleOutcome CheckOutputProfiles(ValidationContext& context)
{
    for (std::size_t i = 0; i < context.snapshot.output_profiles.size(); ++i)
    {
        if (RuleOutcome failure = CheckOutputProfile(context.snapshot, i))
        {
            return failure;
        }
    }
    return std::nullopt;
}

} // namespace Orvex::Native::Core::Validation
