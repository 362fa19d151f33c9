/*
 * Turns an output profile as given into the record to be stored, or returns the first rule it
 * breaks. NormalizeOutputProfile copies the input, trims its texts, checks the numbered fields and
 * the feed target, then branches by kind: broadcasts settle provider and destination, recordings
 * their file settings, the other kinds their endpoint. Field groups foreign to the kind are set
 * back to default or fixed values. The steps share the one output record and run in a set order,
 * because later ones read what earlier ones decided, such as the provider's protocol or whether
 * audio is included. A failure can leave that record half changed. Rules for render profiles,
 * presets and audio tracks can also be called on their own.
 */
#include "runtime/core/workspace/rules/OutputProfileNormalization.h"

#include "foundation/core/Timestamps.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/network/IpAddressKind.h"
#include "foundation/platform/ApplicationFolders.h"
#include "runtime/core/catalogs/BroadcastProviderCatalog.h"
#include "runtime/core/catalogs/RenderProfileCatalog.h"
#include "runtime/core/domain/DomainIds.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/registries/SrtAddress.h"
#include "runtime/core/workspace/LayoutPresetCatalogForState.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/OutputProfileRules.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <utility>

namespace Orvex::Native::Core
{
namespace
{

// The stored kind numbers of OutputProfileKind, for comparing with the record's field.
constexpr std::int32_t KindNumber(OutputProfileKind kind) noexcept
{
    return static_cast<std::int32_t>(kind);
}
constexpr std::int32_t kBroadcast = KindNumber(OutputProfileKind::Broadcast);
constexpr std::int32_t kRecording = KindNumber(OutputProfileKind::Recording);
constexpr std::int32_t kExternalMonitor = KindNumber(OutputProfileKind::ExternalMonitor);
constexpr std::int32_t kSrt = KindNumber(OutputProfileKind::Srt);
constexpr std::int32_t kNdi = KindNumber(OutputProfileKind::Ndi);
constexpr std::int32_t kDeckLink = KindNumber(OutputProfileKind::DeckLink);
constexpr std::int32_t kRist = KindNumber(OutputProfileKind::Rist);
constexpr std::int32_t kUdpMpegTs = KindNumber(OutputProfileKind::UdpMpegTs);
constexpr std::int32_t kTcpMpegTs = KindNumber(OutputProfileKind::TcpMpegTs);
constexpr std::int32_t kRtpMpegTs = KindNumber(OutputProfileKind::RtpMpegTs);

const std::vector<BroadcastProviderOptionRecord>& Providers()
{
    return BroadcastProviderCatalog();
}

bool StartsWithIgnoreCase(std::wstring_view text, std::wstring_view prefix) noexcept
{
    return text.size() >= prefix.size() && EqualIgnoreCase(text.substr(0, prefix.size()), prefix);
}

// Segment lengths in minutes come from a fixed list, not a range: 5 and 10 pass, while 0, 7 and 60
// fail. Recordings and broadcast backups share the list, so a length added here becomes valid for
// both.
bool IsAllowedChunkDuration(std::int32_t minutes) noexcept
{
    switch (minutes)
    {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 10:
    case 15:
    case 30:
        return true;
    default:
        return false;
    }
}

// An empty bind address means "any"; otherwise the address must be of the family (0 any).
bool IsValidIpAddressForFamily(const std::wstring& address, std::int32_t family)
{
    // Empty returns before the family is looked at, so it passes even with a family number the
    // switch would refuse, such as 5. Callers that take the family from the profile therefore test
    // that number first.
    if (address.empty())
    {
        return true;
    }
    const Orvex::Platform::Foundation::IpAddressKind kind = Orvex::Platform::Foundation::ClassifyIpAddress(address);
    switch (family)
    {
    case 0:
        return kind != Orvex::Platform::Foundation::IpAddressKind::None;
    case 4:
        return kind == Orvex::Platform::Foundation::IpAddressKind::IPv4;
    case 6:
        return kind == Orvex::Platform::Foundation::IpAddressKind::IPv6;
    default:
        return false;
    }
}

// Asks for a root directory in the path, so on Windows "C:\Recordings" passes while "Recordings"
// and "C:Recordings" fail. The disk is not consulted; a folder that does not exist yet passes too.
bool IsAbsoluteFolder(const std::wstring& folder)
{
    return !folder.empty() && std::filesystem::path(folder).has_root_directory();
}

// srt_mode is not among the fields taken back; NormalizeExternalEndpoint sets it separately for
// kinds other than SRT.
void ResetSrt(OutputProfileRecord& out, const OutputProfileRecord& d)
{
    out.srt_host = d.srt_host;
    out.srt_port = d.srt_port;
    out.srt_stream_id = d.srt_stream_id;
    out.srt_encryption_key_length = d.srt_encryption_key_length;
    out.srt_latency_ms = d.srt_latency_ms;
    out.srt_peer_latency_ms = d.srt_peer_latency_ms;
    out.srt_extra_arguments = d.srt_extra_arguments;
}

void ResetRist(OutputProfileRecord& out, const OutputProfileRecord& d)
{
    out.rist_host = d.rist_host;
    out.rist_port = d.rist_port;
    out.rist_profile = d.rist_profile;
    out.rist_buffer_ms = d.rist_buffer_ms;
    out.rist_fifo_size = d.rist_fifo_size;
    out.rist_packet_size = d.rist_packet_size;
    out.rist_encryption_key_length = d.rist_encryption_key_length;
}

// A group apart from the transport fields, because an RTMP or RTMPS broadcast with its own address
// loses the transport fields but keeps its address family and bind address.
void ResetNetworkAddress(OutputProfileRecord& out, const OutputProfileRecord& d)
{
    out.network_ip_family = d.network_ip_family;
    out.network_bind_ip_address = d.network_bind_ip_address;
    out.network_tcp_no_delay = d.network_tcp_no_delay;
}

// The transport fields of the MPEG-TS senders, without the address family group.
void ResetNetworkTransport(OutputProfileRecord& out, const OutputProfileRecord& d)
{
    out.network_mode = d.network_mode;
    out.network_host = d.network_host;
    out.network_port = d.network_port;
    out.network_local_port = d.network_local_port;
    out.network_rtcp_port = d.network_rtcp_port;
    out.network_local_rtcp_port = d.network_local_rtcp_port;
    out.network_packet_size = d.network_packet_size;
    out.network_buffer_size_bytes = d.network_buffer_size_bytes;
    out.network_ttl = d.network_ttl;
    out.network_dscp = d.network_dscp;
    out.network_connect_timeout_ms = d.network_connect_timeout_ms;
    out.network_listen_timeout_ms = d.network_listen_timeout_ms;
    out.network_tcp_keep_alive = d.network_tcp_keep_alive;
}

void ResetMonitor(OutputProfileRecord& out, const OutputProfileRecord& d)
{
    out.monitor_id = d.monitor_id;
    out.fullscreen = d.fullscreen;
}

void ResetDeckLink(OutputProfileRecord& out, const OutputProfileRecord& d)
{
    out.decklink_device_name = d.decklink_device_name;
    // A literal instead of the defaults record's value; an empty code of a DeckLink output is
    // filled with the same "auto" in CheckExternalEndpointOfKind.
    out.decklink_format_code = L"auto";
    out.decklink_duplex_mode = d.decklink_duplex_mode;
    out.decklink_sdi_link_mode = d.decklink_sdi_link_mode;
    out.decklink_square_division_mode = d.decklink_square_division_mode;
    out.decklink_level_a_mode = d.decklink_level_a_mode;
    out.decklink_has_timing_offset_pixels = d.decklink_has_timing_offset_pixels;
    out.decklink_timing_offset_pixels = d.decklink_timing_offset_pixels;
    out.decklink_extra_arguments = d.decklink_extra_arguments;
}

void ResetLiveLan(OutputProfileRecord& out, const OutputProfileRecord& d)
{
    out.live_lan_bind_address = d.live_lan_bind_address;
    out.live_lan_port = d.live_lan_port;
    out.live_lan_segment_duration_seconds = d.live_lan_segment_duration_seconds;
    out.live_lan_playlist_segment_count = d.live_lan_playlist_segment_count;
    out.live_lan_maximum_clients = d.live_lan_maximum_clients;
}

// Except for the chunk length, these are fixed values and not those of the defaults record.
// NormalizeRecording clears target_path as well, so no kind leaves normalization with one.
void ResetRecordingFields(OutputProfileRecord& out, const OutputProfileRecord& d)
{
    out.record_video = false;
    out.record_audio = false;
    out.iso_recording_enabled = false;
    out.iso_output_mode = L"SeparateFiles";
    out.target_path.clear();
    out.recording_format.clear();
    out.output_folder.clear();
    out.custom_muxer_settings.clear();
    out.file_name_template.clear();
    out.generate_filename_without_space = false;
    out.overwrite_if_file_exists = false;
    out.automatically_remux_to_mp4 = false;
    out.segmentation_mode = 0;
    out.chunk_duration_minutes = d.chunk_duration_minutes;
}

// The 20000 ms delay and the "mkv" format are also what NormalizeDelayAndBackup fills into a
// broadcast that left them empty; a change to one place needs the same change in the other.
void ResetDelayAndBackup(OutputProfileRecord& out)
{
    out.stream_delay_enabled = false;
    out.stream_delay_ms = 20000;
    out.preserve_stream_delay_on_reconnect = true;
    out.broadcast_backup_recording_enabled = false;
    out.broadcast_backup_recording_folder.clear();
    out.broadcast_backup_recording_format = L"mkv";
    out.broadcast_backup_automatic_file_name = true;
    out.broadcast_backup_file_name_template = kDefaultRecordingFileNameTemplate;
    out.broadcast_backup_segmentation_mode = 0;
    out.broadcast_backup_chunk_duration_minutes = 5;
}

void ResetMarking(OutputProfileRecord& out)
{
    out.manual_marking_enabled = false;
    out.auto_marking_enabled = false;
    out.auto_mark_on_motion_template = false;
    out.auto_mark_on_platform_chat = false;
    out.auto_mark_on_zoom = false;
    out.auto_mark_on_draw = false;
    out.auto_mark_on_dynamic_image = false;
    out.auto_mark_on_dynamic_video = false;
    out.marking_beginning_buffer_ms = 0;
    out.marking_end_buffer_ms = 0;
}

// Runs ahead of the field checks, so a text of only spaces counts as empty in their `empty()`
// tests. The array points at fields of `out`, so a new text field is trimmed only once it is added
// here. The profile id is trimmed by NormalizeOutputProfile, track texts by
// NormalizeOutputAudioTracks, and collection_id stays as given.
void TrimTexts(OutputProfileRecord& out)
{
    std::wstring* texts[] = {
        &out.name,
        &out.feed_target_id,
        &out.broadcast_provider_subtype,
        &out.broadcast_account_id,
        &out.destination_name,
        &out.target_url,
        &out.target_path,
        &out.secret_id,
        &out.custom_muxer_settings,
        &out.file_name_template,
        &out.srt_host,
        &out.srt_stream_id,
        &out.srt_extra_arguments,
        &out.ndi_groups,
        &out.network_bind_ip_address,
        &out.rist_host,
        &out.network_host,
        &out.live_lan_bind_address,
        &out.monitor_id,
        &out.decklink_device_name,
        &out.decklink_format_code,
        &out.decklink_duplex_mode,
        &out.decklink_sdi_link_mode,
        &out.decklink_square_division_mode,
        &out.decklink_level_a_mode,
        &out.decklink_extra_arguments,
        &out.render_profile_id,
        &out.video_preset_id,
        &out.audio_preset_id,
        &out.codec_profile_id,
        &out.video_color_profile_id,
        &out.resize_policy_id,
        &out.broadcast_backup_file_name_template,
        &out.broadcast_event_id,
        &out.broadcast_event_title,
        &out.broadcast_event_description,
        &out.broadcast_event_scheduled_start_utc,
        &out.broadcast_event_status,
        &out.broadcast_event_privacy_status,
        &out.broadcast_event_category_id,
        &out.broadcast_event_thumbnail_url,
        &out.broadcast_event_selected_at_utc,
    };
    for (std::wstring* text : texts)
    {
        *text = TrimWhitespace(*text);
    }
    // Later steps compare these values with exact literals such as L"wav", L"mkv" and L"None", so
    // each has to pass through its own normalizer first.
    out.recording_format = NormalizeRecordingFormat(out.recording_format);
    out.broadcast_backup_recording_format = NormalizeRecordingFormat(out.broadcast_backup_recording_format);
    out.output_folder = NormalizeFolderPath(out.output_folder);
    out.broadcast_backup_recording_folder = NormalizeFolderPath(out.broadcast_backup_recording_folder);
    out.iso_output_mode = NormalizeRecordingIsoOutputMode(out.iso_output_mode);
    out.alpha_channel_mode = NormalizeOutputAlphaChannelMode(out.alpha_channel_mode);
    out.audio_output_device_id = NormalizeOutputAudioDeviceId(out.audio_output_device_id);
}

// Only feed kinds 3 (a scene) and 4 (a source) keep a target id; kind 5 is refused outright and
// the others lose an id they came with. The caller has already limited feed_kind to 1 to 7 and
// made sure that the collection exists.
CoreResult CheckFeedTarget(const DomainSnapshot& snapshot, OutputProfileRecord& out)
{
    switch (out.feed_kind)
    {
    case 3:
    {
        // An empty id skips the lookup and ends as not found. A scene of another collection gets
        // the same answer, so the error does not reveal that it exists elsewhere.
        const SceneRecord* scene = out.feed_target_id.empty() ? nullptr : FindSceneById(snapshot, out.feed_target_id);
        if (scene == nullptr || scene->collection_id != out.collection_id)
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core output profile scene feed target was not found.",
                               out.feed_target_id);
        }
        // Such a scene was found but may not be picked as a feed, hence InvalidState instead of
        // NotFound.
        if (scene->is_hidden || scene->scene_type == kSceneTypeManagedChannel)
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.a0dd15b804937268");
        }
        break;
    }
    case 4:
    {
        const SourceDefinitionRecord* source =
            out.feed_target_id.empty() ? nullptr : FindSourceDefinition(snapshot, out.feed_target_id);
        if (source == nullptr)
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core output profile source feed target was not found.",
                               out.feed_target_id);
        }
        // Tested ahead of the collection, so a replay source reports this reason whichever
        // collection it belongs to.
        if (IsSourceType(source->source_type_value, SourceType::Replay))
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.847741f6a01b970c");
        }
        // Being in the snapshot is not enough for a source: membership is read from the id list
        // worked out for the profile's collection, and a definition outside that list ends as
        // InvalidState.
        const std::vector<std::wstring> ids = SourceIdsForCollection(snapshot.source_definitions, out.collection_id);
        if (std::find(ids.begin(), ids.end(), source->id) == ids.end())
        {
            return CoreFailure(CoreErrorCode::InvalidState,
                               L"Core output profile source feed target belongs to another collection.",
                               out.feed_target_id);
        }
        break;
    }
    case 5:
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.2a3d04d5faa330d0");
    default:
        out.feed_target_id.clear();
        break;
    }
    return CoreOk();
}

// Which reference the output renders from; exactly one is left filled.
CoreResult NormalizeRenderSettings(const DomainSnapshot& snapshot, OutputProfileRecord& out,
                                   const wchar_t* missingDefaultKey)
{
    // In this mode the preset ids are checked but not changed; nothing is filled in for an id that
    // does not resolve.
    if (out.render_settings_mode == kOutputRenderDirectSettings)
    {
        out.render_profile_id.clear();
        return ValidateOutputCustomRenderPresetIds(out, BuildLayoutPresetCatalogForState(snapshot));
    }
    if (out.render_settings_mode == kOutputRenderSavedProfile)
    {
        // A blank id or the default id is replaced by the id of a default render profile that fits
        // this output. `missingDefaultKey` lets recordings and other outputs report the lack of
        // one with different messages.
        if (IsBlank(out.render_profile_id) || out.render_profile_id == kDefaultRenderProfileId)
        {
            const RenderProfileRecord* fallback = FindDefaultRenderProfileForOutput(snapshot, out);
            if (fallback == nullptr)
            {
                return Localization::Failure(CoreErrorCode::NotFound, missingDefaultKey, out.name);
            }
            out.render_profile_id = fallback->id;
        }
        // A profile named by the input may be gone or meant for other outputs. The preset ids are
        // cleared only after this check, so a refused reference leaves them in the record.
        CoreResult reference = ValidateOutputRenderProfileReference(snapshot, out);
        if (reference.Failed())
        {
            return reference;
        }
        ClearOutputCustomRenderPresetIds(out);
        return CoreOk();
    }
    // What remains is the active layout mode. It holds the default profile id whatever the input
    // named, so a saved profile chosen earlier does not linger.
    out.render_profile_id = kDefaultRenderProfileId;
    ClearOutputCustomRenderPresetIds(out);
    return CoreOk();
}

// Provider, account and destination of a broadcast. `accountSuppliesDestination` tells
// the caller to skip the address checks.
CoreResult NormalizeBroadcastProvider(const DomainSnapshot& snapshot, OutputProfileRecord& out,
                                      bool& accountSuppliesDestination, const BroadcastAccountRecord*& accountFound)
{
    // Both results are reset first, so a failure or a provider without an account leaves the
    // caller with a null account and the address checks switched on.
    accountSuppliesDestination = false;
    accountFound = nullptr;
    if (out.broadcast_provider_subtype.empty())
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.a42609a4f57b5a68", out.name);
    }
    const BroadcastProviderOptionRecord* provider =
        FindBroadcastProviderOption(Providers(), out.broadcast_provider_subtype);
    if (provider == nullptr)
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.1fe915ee0120419e",
                                     out.broadcast_provider_subtype);
    }
    // The provider decides the protocol, so the number that came with the input is overwritten
    // here.
    out.broadcast_provider_subtype = provider->id;
    out.streaming_protocol = static_cast<std::int32_t>(provider->protocol);
    if (BroadcastProviderAllowsRtmpsUpgrade(*provider) && StartsWithIgnoreCase(out.target_url, L"rtmps://"))
    {
        out.streaming_protocol = static_cast<std::int32_t>(OutputStreamingProtocol::Rtmps);
    }
    // An account id left from another provider is dropped. The account pointer stays null, which
    // later makes NormalizeBroadcastEvent clear a selected event.
    if (!provider->requires_account)
    {
        out.broadcast_account_id.clear();
        return CoreOk();
    }
    if (out.broadcast_account_id.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Select a connected " + provider->display_name + L".",
                           out.name);
    }
    const auto account =
        std::find_if(snapshot.broadcast_accounts.begin(), snapshot.broadcast_accounts.end(),
                     [&](const BroadcastAccountRecord& candidate) { return candidate.id == out.broadcast_account_id; });
    // The account must exist and also have this provider's subtype; one that belongs to a
    // different provider gives the same error as a missing one.
    if (account == snapshot.broadcast_accounts.end() || !EqualIgnoreCase(account->subtype, provider->id))
    {
        return CoreFailure(CoreErrorCode::NotFound,
                           L"The selected " + provider->display_name + L" is unavailable. Reconnect it and try again.",
                           out.broadcast_account_id);
    }
    // Points into the snapshot's vector, so it holds only while the snapshot is unchanged;
    // NormalizeBroadcastEvent reads it near the end of the run.
    accountFound = &*account;
    // Manual ingest needs an account and still takes address and key from the profile. Both must
    // be filled, and the flag stays false so that the address is checked like that of a provider
    // without an account.
    if (provider->manual_ingest)
    {
        if (out.target_url.empty())
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.34262b1a24e7a06e", out.name);
        }
        if (out.secret_id.empty())
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.ef653d97bff90c0e", out.name);
        }
        return CoreOk();
    }
    // Here the destination comes from the account, so an address or secret id typed earlier is
    // removed instead of staying in the record unused.
    out.target_url.clear();
    out.secret_id.clear();
    accountSuppliesDestination = true;
    return CoreOk();
}

// First drops the endpoint groups of other kinds, then splits by protocol. RTMP and RTMPS with
// their own address return early and keep the address family fields; WHIP goes on to the end and
// loses them; ZadoRud keeps the Live LAN fields and no address.
CoreResult NormalizeBroadcastDestination(OutputProfileRecord& out, bool accountSuppliesDestination,
                                         const OutputProfileRecord& d)
{
    // The profile's name stands in; NormalizeOutputProfile has already refused an empty one.
    if (out.destination_name.empty())
    {
        out.destination_name = out.name;
    }
    ResetSrt(out, d);
    out.ndi_groups.clear();
    ResetRist(out, d);
    ResetNetworkTransport(out, d);
    ResetMonitor(out, d);
    ResetDeckLink(out, d);
    const auto protocol = static_cast<OutputStreamingProtocol>(out.streaming_protocol);
    if (!accountSuppliesDestination && protocol != OutputStreamingProtocol::ZadoRud)
    {
        if (out.target_url.empty())
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.c34cab43cfaa65a4", out.name);
        }
        bool matches = false;
        switch (protocol)
        {
        case OutputStreamingProtocol::Rtmp:
            matches = StartsWithIgnoreCase(out.target_url, L"rtmp://");
            break;
        case OutputStreamingProtocol::Rtmps:
            matches = StartsWithIgnoreCase(out.target_url, L"rtmps://");
            break;
        case OutputStreamingProtocol::Whip:
            matches =
                StartsWithIgnoreCase(out.target_url, L"https://") || StartsWithIgnoreCase(out.target_url, L"http://");
            break;
        // Other protocols leave `matches` false, so a broadcast that brings its own address cannot
        // use them.
        default:
            break;
        }
        if (!matches)
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.0ee703404a303d1a", out.name);
        }
        if (protocol == OutputStreamingProtocol::Rtmp || protocol == OutputStreamingProtocol::Rtmps)
        {
            // The family number is tested before the bind address, because an empty address passes
            // IsValidIpAddressForFamily with whatever family it is given.
            const std::int32_t family = out.network_ip_family;
            if ((family != 0 && family != 4 && family != 6) ||
                !IsValidIpAddressForFamily(out.network_bind_ip_address, family))
            {
                return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.118b1616a6f79012", out.name);
            }
            // Returning from here skips the ResetNetworkAddress call further down, which would
            // wipe the family and bind address just checked.
            ResetLiveLan(out, d);
            return CoreOk();
        }
    }
    if (protocol == OutputStreamingProtocol::ZadoRud && !accountSuppliesDestination)
    {
        // Emptiness is tested separately because IsValidIpAddressForFamily lets an empty address
        // pass, while this protocol needs one stated. By the limits for segments, a playlist spans
        // from 3 seconds (3 segments of 1 second) to 300 seconds (30 of 10).
        const bool inRange = !out.live_lan_bind_address.empty() &&
                             IsValidIpAddressForFamily(out.live_lan_bind_address, 0) && out.live_lan_port >= 1 &&
                             out.live_lan_port <= 65535 && out.live_lan_segment_duration_seconds >= 1 &&
                             out.live_lan_segment_duration_seconds <= 10 && out.live_lan_playlist_segment_count >= 3 &&
                             out.live_lan_playlist_segment_count <= 30 && out.live_lan_maximum_clients >= 1 &&
                             out.live_lan_maximum_clients <= 1024;
        if (!inRange)
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.ecfe5cfe7a2e766e", out.name);
        }
    }
    // For the account case this repeats what the provider step did; for ZadoRud it is the place
    // where address and secret id are dropped.
    if (accountSuppliesDestination || protocol == OutputStreamingProtocol::ZadoRud)
    {
        out.target_url.clear();
        out.secret_id.clear();
    }
    ResetNetworkAddress(out, d);
    if (protocol != OutputStreamingProtocol::ZadoRud)
    {
        ResetLiveLan(out, d);
    }
    return CoreOk();
}

// Clears the destination and endpoint groups, checks the file settings, and resolves the render
// settings last, because the WAV and alpha rules before them can change what they depend on.
CoreResult NormalizeRecording(const DomainSnapshot& snapshot, OutputProfileRecord& out, const OutputProfileRecord& d)
{
    out.destination_name.clear();
    out.target_url.clear();
    out.target_path.clear();
    out.secret_id.clear();
    ResetSrt(out, d);
    out.ndi_groups.clear();
    ResetNetworkAddress(out, d);
    ResetRist(out, d);
    ResetNetworkTransport(out, d);
    ResetMonitor(out, d);
    ResetDeckLink(out, d);
    // The fallback has to come before IsAbsoluteFolder, which refuses an empty path.
    if (out.output_folder.empty())
    {
        out.output_folder = DefaultRecordingOutputFolderPath();
    }
    if (!IsAbsoluteFolder(out.output_folder))
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.4bb2c7e67445e43b", out.name);
    }
    if (out.recording_format.empty() || !IsSupportedRecordingFormat(out.recording_format))
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.96233435f853ea74", out.recording_format);
    }
    // No default is filled in for a recording's template, unlike the broadcast backup's template,
    // which gets one when empty.
    if (out.file_name_template.empty())
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.5bc547c75f596fc1", out.name);
    }
    if (!out.record_video && !out.record_audio && !out.iso_recording_enabled)
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.f1cdb18954e31324", out.name);
    }
    // ISO recording has to go together with audio recording: with ISO as the only switch on, the
    // test above passes and this one refuses with its own message.
    if (out.iso_recording_enabled && !out.record_audio)
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.b89bd8ef623744ae", out.name);
    }
    // Comes after the switch tests, so a WAV profile with only video switched on passes them and
    // gets audio turned on here. Setting alpha to None also keeps the alpha rule below from
    // changing the render mode.
    if (out.recording_format == L"wav")
    {
        out.record_audio = true;
        out.alpha_channel_mode = L"None";
        out.automatically_remux_to_mp4 = false;
    }
    if (out.segmentation_mode < 0 || out.segmentation_mode > 1)
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.8f3b16df48d5d1fd", out.name);
    }
    // Tested in both segmentation modes, so a length outside the list, such as 7, fails even with
    // mode 0.
    if (!IsAllowedChunkDuration(out.chunk_duration_minutes))
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.b2a0cc9051e8fb92", out.name);
    }
    // A recording with alpha does not follow the active layout; it is moved to direct settings,
    // and its preset ids must then pass ValidateOutputCustomRenderPresetIds. This has to precede
    // NormalizeRenderSettings, which would clear those ids in the active layout mode.
    if (out.alpha_channel_mode != L"None" && out.render_settings_mode == kOutputRenderActiveLayout)
    {
        out.render_settings_mode = kOutputRenderDirectSettings;
    }
    CoreResult render = NormalizeRenderSettings(snapshot, out, L"native.880521177298187c");
    if (render.Failed())
    {
        return render;
    }
    // Derived here, so the input's value does not count. NormalizeOutputAudioTracks later goes by
    // it: a video-only recording ends with no tracks, one with audio needs at least one.
    out.include_audio = out.record_audio || out.iso_recording_enabled;
    out.audio_output_device_id = L"default";
    return CoreOk();
}

// Comparing as unsigned folds negative values into very large ones: -1 becomes 4294967295 and
// fails the upper bounds used here, so a lower bound of 0 refuses negatives as well.
bool InRange(std::int32_t value, std::uint32_t low, std::uint32_t high) noexcept
{
    const auto u = static_cast<std::uint32_t>(value);
    return u >= low && u <= high;
}

// Tabs and line breaks count as control characters; an empty text has none and passes.
bool HasControlCharacter(std::wstring_view text) noexcept
{
    return std::any_of(text.begin(), text.end(), [](wchar_t c) { return c < 0x20 || c == 0x7f; });
}

// What each external kind needs of its own endpoint fields.
CoreResult CheckExternalEndpointOfKind(OutputProfileRecord& out)
{
    switch (out.kind)
    {
    case kExternalMonitor:
        if (out.monitor_id.empty())
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.7c9907ea340bf412", out.name);
        }
        break;
    case kSrt:
    {
        // The host field may hold a whole SRT URL; its parts fill the profile's columns.
        // A passphrase must not stay in it: it belongs in the protected secret.
        SrtAddress address;
        CoreResult parsed = ParseSrtAddress(out.srt_host, address);
        if (parsed.Failed())
        {
            return parsed;
        }
        if (address.passphrase)
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"srt.address.passphrase.editor.required");
        }
        // The tests below must follow this call, because they have to judge the host, port and key
        // length the record ends up with. An address with a passphrase is refused earlier, before
        // its parts are applied.
        ApplySrtAddress(address, out);
        if (out.srt_host.empty() || !InRange(out.srt_port, 1, 65535))
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.a72b099580aba1ab", out.name);
        }
        // 0 means no encryption. SRT key lengths are in bytes (16, 24 or 32), whereas the RIST
        // lengths further down are in bits (128 or 256).
        if (out.srt_encryption_key_length != 0 && out.srt_encryption_key_length != 16 &&
            out.srt_encryption_key_length != 24 && out.srt_encryption_key_length != 32)
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.c13faf4586e0c755", out.name);
        }
        // Only the reference is tested; whether a secret is really stored under that id is not
        // looked up here.
        if (out.srt_encryption_key_length != 0 && out.secret_id.empty())
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.91085bc2459cd209", out.name);
        }
        break;
    }
    case kNdi:
        // The limit counts characters of the whole groups text: 255 pass and 256 fail. Groups are
        // optional, so empty passes.
        if (out.ndi_groups.size() > 255 || HasControlCharacter(out.ndi_groups))
        {
            return CoreFailure(CoreErrorCode::InvalidArgument,
                               L"NDI output groups contain unsupported characters or exceed the supported length.",
                               out.name);
        }
        break;
    case kDeckLink:
        if (out.decklink_device_name.empty())
        {
            return CoreFailure(CoreErrorCode::InvalidArgument, L"Select an output device for this external output.",
                               out.name);
        }
        // A device must be chosen, but its format need not be: an empty code is filled instead of
        // refused.
        if (out.decklink_format_code.empty())
        {
            out.decklink_format_code = L"auto";
        }
        break;
    case kRist:
    {
        if (out.rist_host.empty() || !InRange(out.rist_port, 1, 65535))
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.9d0db881fa61426b", out.name);
        }
        const auto fifo = static_cast<std::uint32_t>(out.rist_fifo_size);
        // A power of two has a single bit set, so masking it with the number below gives 0: 64 &
        // 63 is 0 and passes, 96 & 95 is 64 and fails. A negative size became huge in the cast and
        // fails the upper bound.
        const bool fifoValid = fifo >= 32 && fifo <= 262144 && (fifo & (fifo - 1)) == 0;
        const std::int32_t keyLength = out.rist_encryption_key_length;
        if (!InRange(out.rist_profile, 0, 2) || !InRange(out.rist_buffer_ms, 0, 30000) || !fifoValid ||
            !InRange(out.rist_packet_size, 1, 9972) || (keyLength != 0 && keyLength != 128 && keyLength != 256))
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.4738d22d77ab6241", out.name);
        }
        if (keyLength != 0 && out.secret_id.empty())
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.9ad043d10bec28ef", out.name);
        }
        break;
    }
    case kUdpMpegTs:
    case kTcpMpegTs:
    case kRtpMpegTs:
    {
        // The packet size must hold whole 188-byte transport stream packets: 1316 is 7 x 188 and
        // passes, 1400 is refused, and the largest that fits is 65424 (348 x 188). The local and
        // RTCP ports may be 0, the main port may not. One message stands for all of these limits,
        // so the caller is not told which one failed.
        const bool inRange =
            InRange(out.network_mode, 1, 2) && !out.network_host.empty() && InRange(out.network_port, 1, 65535) &&
            InRange(out.network_local_port, 0, 65535) && InRange(out.network_rtcp_port, 0, 65535) &&
            InRange(out.network_local_rtcp_port, 0, 65535) && InRange(out.network_packet_size, 188, 65507) &&
            out.network_packet_size % 188 == 0 && InRange(out.network_buffer_size_bytes, 65536, 268435456) &&
            InRange(out.network_ttl, 1, 255) && InRange(out.network_dscp, 0, 63) &&
            InRange(out.network_connect_timeout_ms, 100, 120000) && InRange(out.network_listen_timeout_ms, 100, 300000);
        if (!inRange)
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.acde2899aa9e9336", out.name);
        }
        // Mode 2 got through the range test above but is meant for TCP alone; UDP and RTP have to
        // use mode 1.
        if (out.kind != kTcpMpegTs && out.network_mode != 1)
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.0ce7bd5e9f484c39", out.name);
        }
        // RTCP ports belong to RTP only. They are zeroed after the range test, so an out-of-range
        // port still fails a UDP or TCP output instead of vanishing silently.
        if (out.kind != kRtpMpegTs)
        {
            out.network_rtcp_port = 0;
            out.network_local_rtcp_port = 0;
        }
        break;
    }
    default:
        break;
    }
    return CoreOk();
}

// External outputs keep only the endpoint fields of their own kind.
CoreResult NormalizeExternalEndpoint(OutputProfileRecord& out, const OutputProfileRecord& d)
{
    if (out.destination_name.empty())
    {
        out.destination_name = out.name;
    }
    if (out.kind != kSrt)
    {
        out.srt_mode = 1;
        ResetSrt(out, d);
    }
    if (out.kind != kRist)
    {
        ResetRist(out, d);
    }
    // Relies on the three MPEG-TS kinds having neighbouring numbers, UDP lowest and RTP highest. A
    // kind numbered in between would keep these fields too.
    if (out.kind < kUdpMpegTs || out.kind > kRtpMpegTs)
    {
        ResetNetworkAddress(out, d);
        ResetNetworkTransport(out, d);
    }
    if (out.kind != kExternalMonitor)
    {
        ResetMonitor(out, d);
    }
    if (out.kind != kNdi)
    {
        out.ndi_groups.clear();
    }
    if (out.kind != kDeckLink)
    {
        ResetDeckLink(out, d);
    }
    // For kinds outside MPEG-TS both fields were just set back to their defaults, so a bad family
    // or bind address in the input of, say, an NDI output is dropped and not reported.
    const std::int32_t family = out.network_ip_family;
    if (family != 0 && family != 4 && family != 6)
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.1ce220898cdbb13b", out.name);
    }
    if (!IsValidIpAddressForFamily(out.network_bind_ip_address, family))
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.998be75fa64ed87c", out.name);
    }
    CoreResult own = CheckExternalEndpointOfKind(out);
    if (own.Failed())
    {
        return own;
    }
    // SRT and RIST are the external kinds whose checks ask for a secret when encrypted; the rest
    // must not go on pointing at one left from an earlier kind.
    if (out.kind != kSrt && out.kind != kRist)
    {
        out.secret_id.clear();
    }
    return CoreOk();
}

CoreResult NormalizeDelayAndBackup(OutputProfileRecord& out)
{
    if (out.kind != kBroadcast)
    {
        ResetDelayAndBackup(out);
        return CoreOk();
    }
    // Zero counts as "not set" and is filled even while the delay is off. The limits apply only
    // when it is on: 500 ms is stored as it is with the delay off and refused with it on.
    if (out.stream_delay_ms == 0)
    {
        out.stream_delay_ms = 20000;
    }
    if (out.stream_delay_enabled && (out.stream_delay_ms < 1000 || out.stream_delay_ms > 300000))
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.cc8d5f1bba3c5c62", out.name);
    }
    std::wstring& format = out.broadcast_backup_recording_format;
    if (format.empty())
    {
        format = L"mkv";
    }
    // Checked even while the backup is off, so a bad format cannot wait in the record until
    // somebody turns the backup on. The folder below is looked at only when the backup is on.
    if (format != L"mkv" && format != L"mp4" && format != L"mov" && format != L"ts")
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.a0c7f95ca232feab", format);
    }
    // With automatic naming an empty template becomes the default pattern, with manual naming
    // "Broadcast Backup". The second branch covers switching from automatic to manual: the default
    // pattern is replaced as well. A text of the user's own is kept in both modes.
    std::wstring& backupTemplate = out.broadcast_backup_file_name_template;
    if (backupTemplate.empty())
    {
        backupTemplate =
            out.broadcast_backup_automatic_file_name ? kDefaultRecordingFileNameTemplate : L"Broadcast Backup";
    }
    else if (!out.broadcast_backup_automatic_file_name && backupTemplate == kDefaultRecordingFileNameTemplate)
    {
        backupTemplate = L"Broadcast Backup";
    }
    if (out.broadcast_backup_segmentation_mode < 0 || out.broadcast_backup_segmentation_mode > 1)
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.c7afc2a00a9f0e03", out.name);
    }
    if (!IsAllowedChunkDuration(out.broadcast_backup_chunk_duration_minutes))
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.d7ef819f3cbe7a47", out.name);
    }
    // Fills the folder before it is tested, since an empty path would be refused. With the backup
    // off, an empty folder stays empty.
    if (out.broadcast_backup_recording_enabled && out.broadcast_backup_recording_folder.empty())
    {
        out.broadcast_backup_recording_folder = DefaultRecordingOutputFolderPath();
    }
    if (out.broadcast_backup_recording_enabled && !IsAbsoluteFolder(out.broadcast_backup_recording_folder))
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.43acf7854e192872", out.name);
    }
    return CoreOk();
}

CoreResult NormalizeMarking(OutputProfileRecord& out)
{
    if (out.kind != kBroadcast && out.kind != kRecording)
    {
        ResetMarking(out);
        return CoreOk();
    }
    // Marking in a broadcast depends on its backup recording. Without one both main switches go
    // off, but the auto_mark_on choices and the buffers stay and are there again once backup and
    // marking are turned back on.
    if (out.kind == kBroadcast && !out.broadcast_backup_recording_enabled)
    {
        out.manual_marking_enabled = false;
        out.auto_marking_enabled = false;
    }
    // Uses the same unsigned comparison as InRange: 0 and 600000 ms (600 seconds) pass, 600001 and
    // -1 fail. The buffers are tested even when marking is off.
    const auto withinLimit = [](std::int32_t ms) { return static_cast<std::uint32_t>(ms) <= 600000U; };
    if (!withinLimit(out.marking_beginning_buffer_ms) || !withinLimit(out.marking_end_buffer_ms))
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Marking buffer time must be between 0 and 600 seconds.",
                           out.name);
    }
    return CoreOk();
}

// Only a YouTube account broadcast carries a selected event; everything else loses it.
void NormalizeBroadcastEvent(OutputProfileRecord& out, const BroadcastAccountRecord* account)
{
    // The null test must come first, because the subtype is read through the pointer; the account
    // is null for other kinds and for providers that need no account.
    const bool youTube = account != nullptr && out.kind == kBroadcast &&
                         (EqualIgnoreCase(account->subtype, L"YouTubeAccount") ||
                          EqualIgnoreCase(account->subtype, L"YouTubeHlsAccount"));
    if (youTube)
    {
        // With an event chosen, a missing title falls back to its id and a missing selection time
        // to the current time. A time already present stays, so saving the profile again does not
        // move it. Without an id nothing is filled in.
        if (!out.broadcast_event_id.empty())
        {
            if (out.broadcast_event_title.empty())
            {
                out.broadcast_event_title = out.broadcast_event_id;
            }
            if (out.broadcast_event_selected_at_utc.empty())
            {
                out.broadcast_event_selected_at_utc = UtcTimestampNow();
            }
        }
        return;
    }
    // The loss is silent, not an error, so a profile can change account or kind without the caller
    // clearing the event. A new event text belongs in this list and in TrimTexts.
    std::wstring* fields[] = {
        &out.broadcast_event_id,
        &out.broadcast_event_title,
        &out.broadcast_event_description,
        &out.broadcast_event_scheduled_start_utc,
        &out.broadcast_event_status,
        &out.broadcast_event_privacy_status,
        &out.broadcast_event_category_id,
        &out.broadcast_event_thumbnail_url,
        &out.broadcast_event_selected_at_utc,
    };
    for (std::wstring* field : fields)
    {
        field->clear();
    }
}

} // namespace

// Removes the five ids only; the direct render sections of the record stay as they are.
void ClearOutputCustomRenderPresetIds(OutputProfileRecord& profile) noexcept
{
    profile.video_preset_id.clear();
    profile.audio_preset_id.clear();
    profile.codec_profile_id.clear();
    profile.video_color_profile_id.clear();
    profile.resize_policy_id.clear();
}

// Ids are compared exactly, so a different letter case does not match, and a snapshot without
// render profiles gives false.
bool RenderProfileExists(const DomainSnapshot& snapshot, std::wstring_view renderProfileId) noexcept
{
    return std::any_of(snapshot.render_profiles.begin(), snapshot.render_profiles.end(),
                       [&](const RenderProfileRecord& profile) { return profile.id == renderProfileId; });
}

// Returns the first default profile, in snapshot order, that applies to the output, or null when
// there is none. For a broadcast its target subtype must also equal the provider's family, so the
// default of another family is passed over. The result points into the snapshot and must not
// outlive it.
const RenderProfileRecord* FindDefaultRenderProfileForOutput(const DomainSnapshot& snapshot,
                                                             const OutputProfileRecord& output)
{
    const BroadcastProviderOptionRecord* provider = nullptr;
    if (output.kind == kBroadcast)
    {
        provider = FindBroadcastProviderOption(Providers(), output.broadcast_provider_subtype);
        // An unknown provider has to stop here. In the loop below a null provider stands for "not
        // a broadcast" and would skip the family test.
        if (provider == nullptr)
        {
            return nullptr;
        }
    }
    for (const RenderProfileRecord& profile : snapshot.render_profiles)
    {
        if (!profile.is_default || !RenderProfileAppliesToOutput(profile, output, Providers()))
        {
            continue;
        }
        if (provider == nullptr || profile.target_subtype == provider->family)
        {
            return &profile;
        }
    }
    return nullptr;
}

// The error code tells the two failures apart: NotFound when no profile has the id, InvalidState
// when the profile exists but is not meant for this output. The record itself is not changed.
CoreResult ValidateOutputRenderProfileReference(const DomainSnapshot& snapshot, const OutputProfileRecord& output)
{
    const auto found =
        std::find_if(snapshot.render_profiles.begin(), snapshot.render_profiles.end(),
                     [&](const RenderProfileRecord& profile) { return profile.id == output.render_profile_id; });
    if (found == snapshot.render_profiles.end())
    {
        return Localization::Failure(CoreErrorCode::NotFound,
                                     L"native.6750c50c53c9b6b5.WorkspaceSession.ValidateOutputRenderProfileReference",
                                     output.render_profile_id);
    }
    if (!RenderProfileAppliesToOutput(*found, output, Providers()))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.9cfc5d8f146d0467", output.render_profile_id);
    }
    return CoreOk();
}

// The direct sections are validated first, because the preset lookups that follow are given them
// as well. Only the video preset is also tested against the output's kind and provider; the other
// four just have to resolve.
CoreResult ValidateOutputCustomRenderPresetIds(const OutputProfileRecord& output,
                                               const std::vector<LayoutPresetOptionRecord>& catalog)
{
    const DirectRenderSettings& direct = output;
    CoreResult settings = ValidateDirectRenderSettings(direct);
    if (settings.Failed())
    {
        return settings;
    }
    const std::optional<LayoutPresetOptionRecord> video =
        ResolveRenderPreset(catalog, LayoutPresetOptionKind::VideoPreset, output.video_preset_id, direct);
    if (!video)
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.aff5b15ab7162088",
                                     output.video_preset_id);
    }
    if (!LayoutPresetAppliesToOutput(*video, output, Providers()))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.4262b7da9a79e40c", output.video_preset_id);
    }
    // The ids are references into the output record and serve only this call. The order of the
    // rows decides which failure is reported when several ids are wrong: audio first, resize
    // policy last.
    const struct
    {
        LayoutPresetOptionKind kind;
        const std::wstring& id;
        const wchar_t* key;
    } components[] = {
        {LayoutPresetOptionKind::AudioPreset, output.audio_preset_id, L"native.f32f558bd463621d"},
        {LayoutPresetOptionKind::CodecProfile, output.codec_profile_id, L"native.04747c71a07dbc9a"},
        {LayoutPresetOptionKind::VideoColorProfile, output.video_color_profile_id, L"native.40fec7424da79f32"},
        {LayoutPresetOptionKind::ResizePolicy, output.resize_policy_id, L"native.a0bc67ec771f5cd2"},
    };
    for (const auto& component : components)
    {
        if (!ResolveRenderPreset(catalog, component.kind, component.id, direct))
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, component.key, component.id);
        }
    }
    return CoreOk();
}

// A given name wins once trimmed. Otherwise an input takes its source's name, bus id "A" becomes
// "Bus A", and master becomes "Master". An input whose source is missing or has a blank name falls
// back to the raw assignment id, as does an unknown kind.
std::wstring AudioTrackAssignmentDisplayName(const DomainSnapshot& snapshot, std::int32_t kind,
                                             std::wstring_view assignmentId, std::wstring_view displayName)
{
    const std::wstring_view trimmed = TrimWhitespaceView(displayName);
    if (!trimmed.empty())
    {
        return std::wstring(trimmed);
    }
    if (kind == kAudioTrackAssignmentInput)
    {
        const SourceDefinitionRecord* source = FindSourceDefinition(snapshot, assignmentId);
        if (source != nullptr && !IsBlank(source->name))
        {
            return TrimWhitespace(source->name);
        }
    }
    else if (kind == kAudioTrackAssignmentFixedBus)
    {
        return L"Bus " + std::wstring(assignmentId);
    }
    else if (kind == kAudioTrackAssignmentMaster)
    {
        return L"Master";
    }
    return std::wstring(assignmentId);
}

// Works on the list in place: sorts it, renumbers and checks each track, then drops repeated
// routes. With audio off the list is emptied, which is a success. A failure partway leaves the
// list sorted and partly rewritten.
CoreResult NormalizeOutputAudioTracks(const DomainSnapshot& snapshot, bool includeAudio,
                                      std::vector<AudioTrackRouteRecord>& tracks)
{
    if (!includeAudio)
    {
        tracks.clear();
        return CoreOk();
    }
    if (tracks.empty())
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument,
                                     L"native.bed2cecd6fd73e65.WorkspaceSession.NormalizeOutputAudioTracks");
    }
    // Counted before repeated routes are dropped, so 65 entries fail even if they would shrink to
    // fewer.
    if (tracks.size() > 64)
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument,
                                     L"native.c2bb363bce5d6b8f.WorkspaceSession.NormalizeOutputAudioTracks");
    }
    // Unsigned comparison sends negative numbers to the end, and the stable sort keeps the given
    // order among equal ones. Numbers 3, 0, -1 and 3 are ordered 0, 3, 3, -1 and then renumbered 1
    // to 4, so gaps and repeats in the input do no harm.
    std::stable_sort(
        tracks.begin(), tracks.end(),
        [](const AudioTrackRouteRecord& left, const AudioTrackRouteRecord& right)
        { return static_cast<std::uint32_t>(left.track_number) < static_cast<std::uint32_t>(right.track_number); });
    for (std::size_t i = 0; i < tracks.size(); ++i)
    {
        AudioTrackRouteRecord& track = tracks[i];
        track.track_number = static_cast<std::int32_t>(i + 1);
        track.name = TrimWhitespace(track.name);
        if (track.name.empty())
        {
            track.name = L"Track " + std::to_wstring(i + 1);
        }
        // With the kind bounded here, the last branch below can take whatever is neither master
        // nor fixed bus as an input source.
        if (track.assignment_kind < kAudioTrackAssignmentMaster || track.assignment_kind > kAudioTrackAssignmentInput)
        {
            return CoreFailure(CoreErrorCode::InvalidArgument,
                               L"Core audio track route assignment kind is not recognized.", track.name);
        }
        // Allows 0 to 5000 ms; the cast turns a negative delay into a huge number, which fails
        // too.
        if (static_cast<std::uint32_t>(track.delay_ms) > 5000U)
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.74b3e4c988629d1d", track.name);
        }
        track.assignment_id = TrimWhitespace(track.assignment_id);
        track.assignment_display_name = TrimWhitespace(track.assignment_display_name);
        // There is just one master, so id and display name are overwritten whatever the input
        // held. That also gives repeated master tracks the same route below.
        if (track.assignment_kind == kAudioTrackAssignmentMaster)
        {
            track.assignment_id = L"master";
            track.assignment_display_name = L"Master";
        }
        else if (track.assignment_kind == kAudioTrackAssignmentFixedBus)
        {
            // Only a single letter is raised, so "b" becomes "B" before the bus test. Longer ids
            // go to the test unchanged.
            if (track.assignment_id.size() == 1)
            {
                track.assignment_id[0] = Text::AsciiUpper(track.assignment_id[0]);
            }
            if (!IsFixedAudioBusId(track.assignment_id))
            {
                return CoreFailure(CoreErrorCode::InvalidArgument, L"Core audio track route must reference Bus A-H.",
                                   track.name);
            }
            track.assignment_display_name = AudioTrackAssignmentDisplayName(
                snapshot, track.assignment_kind, track.assignment_id, track.assignment_display_name);
        }
        else
        {
            if (track.assignment_id.empty() || FindSourceDefinition(snapshot, track.assignment_id) == nullptr)
            {
                return CoreFailure(CoreErrorCode::NotFound, L"Core audio track route input source was not found.",
                                   track.assignment_id);
            }
            // A display name already present is kept, so renaming the source later does not change
            // it here; only an empty one is taken from the source.
            track.assignment_display_name = AudioTrackAssignmentDisplayName(
                snapshot, track.assignment_kind, track.assignment_id, track.assignment_display_name);
        }
    }
    // One track per distinct route: the first one wins, the kept ones are numbered again.
    std::set<std::pair<std::int32_t, std::wstring>> routes;
    std::vector<AudioTrackRouteRecord> kept;
    kept.reserve(tracks.size());
    for (AudioTrackRouteRecord& track : tracks)
    {
        // `second` is false when the pair is already in the set. Lower-casing makes ids that
        // differ only in case one route. Master, Bus A and Master again leave two tracks, numbered
        // 1 and 2.
        if (routes.emplace(track.assignment_kind, LowerCaseText(track.assignment_id)).second)
        {
            kept.push_back(std::move(track));
            kept.back().track_number = static_cast<std::int32_t>(kept.size());
        }
    }
    tracks = std::move(kept);
    if (tracks.empty())
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.7808c4d43e1f9779");
    }
    return CoreOk();
}

// Reads `input` and `snapshot` only and writes to `out`, which is ready to store only when the
// result is a success. Each failure returns at once, so the caller learns of one problem at a
// time.
CoreResult NormalizeOutputProfile(const DomainSnapshot& snapshot, const OutputProfileRecord& input,
                                  std::wstring_view id, OutputProfileRecord& out)
{
    // The direct sections are checked in every render mode, and before `out` is assigned, so a
    // failure here leaves `out` as it was.
    CoreResult direct = ValidateDirectRenderSettings(static_cast<const DirectRenderSettings&>(input));
    if (direct.Failed())
    {
        return direct;
    }
    out = input;
    // The reset helpers copy from this default-constructed record, so a changed initial value in
    // the record type also changes what a foreign field is set back to.
    const OutputProfileRecord defaults;
    // Reclaiming on a kind that cannot use it is an error, unlike most foreign fields, which are
    // quietly reset.
    if (out.recording_reclaim_enabled)
    {
        if (!Orvex::Platform::Foundation::SupportsRecordingFileReclaim())
        {
            return CoreFailure(CoreErrorCode::InvalidArgument,
                               L"Safe recording reclamation is unavailable on this platform.");
        }
        if (out.kind != kBroadcast && out.kind != kRecording)
        {
            return CoreFailure(CoreErrorCode::InvalidArgument,
                               L"Disk space policy requires a recording or broadcast profile.");
        }
    }
    TrimTexts(out);
    // A non-empty `id` argument takes precedence over the record's own id. If the chosen one trims
    // to nothing, a new id is generated; an empty result from the generator is reported as an
    // internal error.
    out.id = TrimWhitespace(id.empty() ? std::wstring_view(input.id) : id);
    if (out.id.empty())
    {
        out.id = GenerateDomainId(L"outp");
        if (out.id.empty())
        {
            return CoreFailure(CoreErrorCode::InternalError, L"Core output profile id could not be generated.");
        }
    }
    // TrimTexts leaves collection_id alone, so an id of only spaces has to be caught with IsBlank
    // instead of `empty()`.
    if (IsBlank(out.collection_id))
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core output profile collection cannot be empty.",
                           out.name);
    }
    if (!CollectionExists(snapshot, out.collection_id))
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core output profile references a missing collection.",
                           out.collection_id);
    }
    if (out.name.empty())
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.19b41ef74a2b5850");
    }
    const auto unsignedValue = [](std::int32_t value) { return static_cast<std::uint32_t>(value); };
    const std::uint32_t kind = unsignedValue(out.kind);
    // Kinds run from 1 to the RTP one, with 7 refused although it lies inside that range. The
    // unsigned view makes negative numbers fail the upper bound, as in the checks that follow.
    if (kind == 0 || kind == 7 || kind > unsignedValue(kRtpMpegTs))
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core output profile kind is not recognized.",
                           std::to_wstring(out.kind));
    }
    if (unsignedValue(out.feed_kind) < 1 || unsignedValue(out.feed_kind) > 7)
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core output profile feed kind is not recognized.",
                           std::to_wstring(out.feed_kind));
    }
    // Applies to all kinds, also those without SRT: a bad mode fails here, before a later step
    // could reset it.
    if (unsignedValue(out.srt_mode) < 1 || unsignedValue(out.srt_mode) > 3)
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core output profile SRT mode is not recognized.",
                           std::to_wstring(out.srt_mode));
    }
    if (unsignedValue(out.streaming_protocol) < 1 || unsignedValue(out.streaming_protocol) > 8)
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core output profile streaming protocol is not recognized.",
                           out.name);
    }
    if (unsignedValue(out.render_settings_mode) > 2)
    {
        return CoreFailure(CoreErrorCode::InvalidArgument,
                           L"Core output profile render settings mode is not recognized.",
                           std::to_wstring(out.render_settings_mode));
    }
    if (out.priority < 0 || out.priority > 100)
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.41bf0fa8bc759d3c", out.name);
    }
    // Needs the collection settled above, because a scene or source feed has to belong to it.
    CoreResult feed = CheckFeedTarget(snapshot, out);
    if (feed.Failed())
    {
        return feed;
    }
    bool accountSuppliesDestination = false;
    const BroadcastAccountRecord* account = nullptr;
    if (out.kind == kBroadcast)
    {
        CoreResult provider = NormalizeBroadcastProvider(snapshot, out, accountSuppliesDestination, account);
        if (provider.Failed())
        {
            return provider;
        }
    }
    else
    {
        // The range check above accepts no value for "no protocol", so a kind that does not stream
        // gets Rtmp in place of whatever the input held.
        out.broadcast_provider_subtype.clear();
        out.broadcast_account_id.clear();
        out.streaming_protocol = static_cast<std::int32_t>(OutputStreamingProtocol::Rtmp);
    }
    if (out.kind == kRecording)
    {
        CoreResult recording = NormalizeRecording(snapshot, out, defaults);
        if (recording.Failed())
        {
            return recording;
        }
    }
    else
    {
        if (out.kind != kBroadcast)
        {
            out.target_url.clear();
        }
        // Broadcasts lose these fields as well. Their backup recording has fields of its own,
        // which NormalizeDelayAndBackup handles later.
        ResetRecordingFields(out, defaults);
        if (out.kind == kBroadcast)
        {
            CoreResult destination = NormalizeBroadcastDestination(out, accountSuppliesDestination, defaults);
            if (destination.Failed())
            {
                return destination;
            }
        }
        // For a broadcast this has to follow NormalizeBroadcastProvider, because the search for a
        // default render profile reads the provider subtype. Recordings have already done this
        // step inside NormalizeRecording, with their own message.
        CoreResult render = NormalizeRenderSettings(snapshot, out, L"native.a522b7729e1230ea");
        if (render.Failed())
        {
            return render;
        }
    }
    if (out.kind != kBroadcast)
    {
        ResetLiveLan(out, defaults);
        if (out.kind != kRecording)
        {
            CoreResult endpoint = NormalizeExternalEndpoint(out, defaults);
            if (endpoint.Failed())
            {
                return endpoint;
            }
        }
    }
    if (out.kind != kExternalMonitor)
    {
        out.audio_output_device_id = L"default";
    }
    // Only recordings and NDI outputs keep an alpha mode. The others are set to None before the
    // check below, so an unknown mode on them is replaced and not reported.
    if (out.kind != kRecording && out.kind != kNdi)
    {
        out.alpha_channel_mode = L"None";
    }
    if (!IsKnownOutputAlphaChannelMode(out.alpha_channel_mode))
    {
        return CoreFailure(CoreErrorCode::InvalidArgument,
                           L"Core external output alpha-channel mode is not recognized.", out.alpha_channel_mode);
    }
    CoreResult delay = NormalizeDelayAndBackup(out);
    if (delay.Failed())
    {
        return delay;
    }
    CoreResult marking = NormalizeMarking(out);
    if (marking.Failed())
    {
        return marking;
    }
    // Whether audio is included must be settled by now: NormalizeRecording has derived it for
    // recordings, and the other kinds use the input's value.
    CoreResult tracks = NormalizeOutputAudioTracks(snapshot, out.include_audio, out.audio_tracks);
    if (tracks.Failed())
    {
        return tracks;
    }
    NormalizeBroadcastEvent(out, account);
    // Comes last, because the comparison needs the final collection, kind, trimmed name and id.
    // Passing the id lets an existing profile be saved again under its own name.
    if (OutputProfileNameExists(snapshot, out.collection_id, out.kind, out.name, out.id))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.4b596fbe09fc2832", out.name);
    }
    return CoreOk();
}

} // namespace Orvex::Native::Core
