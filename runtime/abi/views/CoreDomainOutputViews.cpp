#include "runtime/abi/views/OwnedCoreDomainSnapshot.h"

#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/abi/views/ViewRecordFields.h"
#include "runtime/core/workspace/WorkspaceSession.h"

namespace Orvex::Native::Runtime
{

namespace
{

// The mapped enumerations of an output profile: the listed values are kept, every other
// one reads as the default.
std::uint32_t MapKind(std::int32_t value) noexcept
{
    return (value >= 2 && value <= 6) || (value >= 8 && value <= 12) ? static_cast<std::uint32_t>(value) : 1u;
}

std::uint32_t MapFeed(std::int32_t value) noexcept
{
    return value >= 2 && value <= 7 ? static_cast<std::uint32_t>(value) : 1u;
}

std::uint32_t MapMode(std::int32_t value) noexcept
{
    return value == 1 || value == 2 ? static_cast<std::uint32_t>(value) : 0u;
}

std::uint32_t MapProtocol(std::int32_t value) noexcept
{
    return value >= 2 && value <= 8 ? static_cast<std::uint32_t>(value) : 1u;
}

std::uint32_t MapOne(std::int32_t value) noexcept
{
    return value == 1 ? 1u : 0u;
}

std::uint32_t MapSrt(std::int32_t value) noexcept
{
    return value == 2 || value == 3 ? static_cast<std::uint32_t>(value) : 1u;
}

std::uint32_t MapIp(std::int32_t value) noexcept
{
    return value == 4 || value == 6 ? static_cast<std::uint32_t>(value) : 0u;
}

std::uint32_t MapRist(std::int32_t value) noexcept
{
    return value == 0 || value == 2 ? static_cast<std::uint32_t>(value) : 1u;
}

std::uint32_t MapNetmode(std::int32_t value) noexcept
{
    return value == 2 ? 2u : 1u;
}

OrvexRuntimeCoreOutputProfileView OutputProfileView(const Core::OutputProfileRecord& profile,
                                                    const std::vector<OrvexRuntimeCoreAudioTrackRouteView>& routes)
{
    OrvexRuntimeCoreOutputProfileView view{};
    view.size = sizeof(view);
    view.id = MakeTextView(profile.id);
    view.collectionId = MakeTextView(profile.collection_id);
    view.name = MakeTextView(profile.name);
    view.kind = MapKind(profile.kind);
    view.feedKind = MapFeed(profile.feed_kind);
    view.feedTargetId = MakeTextView(profile.feed_target_id);
    view.renderSettingsMode = MapMode(profile.render_settings_mode);
    view.renderProfileId = MakeTextView(profile.render_profile_id);
    view.videoPresetId = MakeTextView(profile.video_preset_id);
    view.audioPresetId = MakeTextView(profile.audio_preset_id);
    view.codecProfileId = MakeTextView(profile.codec_profile_id);
    view.videoColorProfileId = MakeTextView(profile.video_color_profile_id);
    view.resizePolicyId = MakeTextView(profile.resize_policy_id);
    view.broadcastProviderSubtype = MakeTextView(profile.broadcast_provider_subtype);
    view.broadcastAccountId = MakeTextView(profile.broadcast_account_id);
    view.streamingProtocol = MapProtocol(profile.streaming_protocol);
    view.destinationName = MakeTextView(profile.destination_name);
    view.targetUrl = MakeTextView(profile.target_url);
    view.targetPath = MakeTextView(profile.target_path);
    view.secretId = MakeTextView(profile.secret_id);
    view.recordingFormat = MakeTextView(profile.recording_format);
    view.outputFolder = MakeTextView(profile.output_folder);
    view.recordVideo = Flag(profile.record_video);
    view.recordAudio = Flag(profile.record_audio);
    view.isoRecordingEnabled = Flag(profile.iso_recording_enabled);
    view.isoOutputMode = MakeTextView(profile.iso_output_mode);
    view.customMuxerSettings = MakeTextView(profile.custom_muxer_settings);
    view.fileNameTemplate = MakeTextView(profile.file_name_template);
    view.generateFilenameWithoutSpace = Flag(profile.generate_filename_without_space);
    view.overwriteIfFileExists = Flag(profile.overwrite_if_file_exists);
    view.automaticallyRemuxToMp4 = Flag(profile.automatically_remux_to_mp4);
    view.segmentationMode = MapOne(profile.segmentation_mode);
    view.chunkDurationMinutes = static_cast<std::uint32_t>(profile.chunk_duration_minutes);
    view.srtMode = MapSrt(profile.srt_mode);
    view.srtHost = MakeTextView(profile.srt_host);
    view.srtPort = static_cast<std::uint32_t>(profile.srt_port);
    view.srtStreamId = MakeTextView(profile.srt_stream_id);
    view.srtEncryptionKeyLength = static_cast<std::uint32_t>(profile.srt_encryption_key_length);
    view.srtLatencyMs = static_cast<std::uint32_t>(profile.srt_latency_ms);
    view.srtPeerLatencyMs = static_cast<std::uint32_t>(profile.srt_peer_latency_ms);
    view.srtExtraArguments = MakeTextView(profile.srt_extra_arguments);
    view.monitorId = MakeTextView(profile.monitor_id);
    view.fullscreen = Flag(profile.fullscreen);
    view.decklinkDeviceName = MakeTextView(profile.decklink_device_name);
    view.decklinkFormatCode = MakeTextView(profile.decklink_format_code);
    view.decklinkDuplexMode = MakeTextView(profile.decklink_duplex_mode);
    view.decklinkSdiLinkMode = MakeTextView(profile.decklink_sdi_link_mode);
    view.decklinkSquareDivisionMode = MakeTextView(profile.decklink_square_division_mode);
    view.decklinkLevelAMode = MakeTextView(profile.decklink_level_a_mode);
    view.decklinkHasTimingOffsetPixels = Flag(profile.decklink_has_timing_offset_pixels);
    view.decklinkTimingOffsetPixels = static_cast<std::uint32_t>(profile.decklink_timing_offset_pixels);
    view.decklinkExtraArguments = MakeTextView(profile.decklink_extra_arguments);
    view.priority = profile.priority;
    view.includeAudio = Flag(profile.include_audio);
    view.audioOutputDeviceId = MakeTextView(profile.audio_output_device_id);
    view.alphaChannelMode = MakeTextView(profile.alpha_channel_mode);
    view.streamDelayEnabled = Flag(profile.stream_delay_enabled);
    view.streamDelayMs = static_cast<std::uint32_t>(profile.stream_delay_ms);
    view.preserveStreamDelayOnReconnect = Flag(profile.preserve_stream_delay_on_reconnect);
    view.broadcastBackupRecordingEnabled = Flag(profile.broadcast_backup_recording_enabled);
    view.broadcastBackupRecordingFolder = MakeTextView(profile.broadcast_backup_recording_folder);
    view.broadcastBackupRecordingFormat = MakeTextView(profile.broadcast_backup_recording_format);
    view.broadcastBackupAutomaticFileName = Flag(profile.broadcast_backup_automatic_file_name);
    view.broadcastBackupFileNameTemplate = MakeTextView(profile.broadcast_backup_file_name_template);
    view.broadcastBackupSegmentationMode = MapOne(profile.broadcast_backup_segmentation_mode);
    view.broadcastBackupChunkDurationMinutes =
        static_cast<std::uint32_t>(profile.broadcast_backup_chunk_duration_minutes);
    view.broadcastEventId = MakeTextView(profile.broadcast_event_id);
    view.broadcastEventTitle = MakeTextView(profile.broadcast_event_title);
    view.broadcastEventDescription = MakeTextView(profile.broadcast_event_description);
    view.broadcastEventScheduledStartUtc = MakeTextView(profile.broadcast_event_scheduled_start_utc);
    view.broadcastEventStatus = MakeTextView(profile.broadcast_event_status);
    view.broadcastEventPrivacyStatus = MakeTextView(profile.broadcast_event_privacy_status);
    view.broadcastEventCategoryId = MakeTextView(profile.broadcast_event_category_id);
    view.broadcastEventThumbnailUrl = MakeTextView(profile.broadcast_event_thumbnail_url);
    view.broadcastEventSelectedAtUtc = MakeTextView(profile.broadcast_event_selected_at_utc);
    view.ndiGroups = MakeTextView(profile.ndi_groups);
    view.networkIpFamily = MapIp(profile.network_ip_family);
    view.networkBindIpAddress = MakeTextView(profile.network_bind_ip_address);
    view.networkTcpNoDelay = Flag(profile.network_tcp_no_delay);
    view.ristHost = MakeTextView(profile.rist_host);
    view.ristPort = static_cast<std::uint32_t>(profile.rist_port);
    view.ristProfile = MapRist(profile.rist_profile);
    view.ristBufferMs = static_cast<std::uint32_t>(profile.rist_buffer_ms);
    view.ristFifoSize = static_cast<std::uint32_t>(profile.rist_fifo_size);
    view.ristPacketSize = static_cast<std::uint32_t>(profile.rist_packet_size);
    view.ristEncryptionKeyLength = static_cast<std::uint32_t>(profile.rist_encryption_key_length);
    view.networkMode = MapNetmode(profile.network_mode);
    view.networkHost = MakeTextView(profile.network_host);
    view.networkPort = static_cast<std::uint32_t>(profile.network_port);
    view.networkLocalPort = static_cast<std::uint32_t>(profile.network_local_port);
    view.networkRtcpPort = static_cast<std::uint32_t>(profile.network_rtcp_port);
    view.networkLocalRtcpPort = static_cast<std::uint32_t>(profile.network_local_rtcp_port);
    view.networkPacketSize = static_cast<std::uint32_t>(profile.network_packet_size);
    view.networkBufferSizeBytes = static_cast<std::uint32_t>(profile.network_buffer_size_bytes);
    view.networkTtl = static_cast<std::uint32_t>(profile.network_ttl);
    view.networkDscp = static_cast<std::uint32_t>(profile.network_dscp);
    view.networkConnectTimeoutMs = static_cast<std::uint32_t>(profile.network_connect_timeout_ms);
    view.networkListenTimeoutMs = static_cast<std::uint32_t>(profile.network_listen_timeout_ms);
    view.networkTcpKeepAlive = Flag(profile.network_tcp_keep_alive);
    view.zadoRudBindAddress = MakeTextView(profile.live_lan_bind_address);
    view.zadoRudPort = static_cast<std::uint32_t>(profile.live_lan_port);
    view.zadoRudSegmentDurationSeconds = static_cast<std::uint32_t>(profile.live_lan_segment_duration_seconds);
    view.zadoRudPlaylistSegmentCount = static_cast<std::uint32_t>(profile.live_lan_playlist_segment_count);
    view.zadoRudMaximumClients = static_cast<std::uint32_t>(profile.live_lan_maximum_clients);
    view.manualMarkingEnabled = Flag(profile.manual_marking_enabled);
    view.autoMarkingEnabled = Flag(profile.auto_marking_enabled);
    view.autoMarkOnMotionTemplate = Flag(profile.auto_mark_on_motion_template);
    view.autoMarkOnPlatformChat = Flag(profile.auto_mark_on_platform_chat);
    view.autoMarkOnZoom = Flag(profile.auto_mark_on_zoom);
    view.autoMarkOnDraw = Flag(profile.auto_mark_on_draw);
    view.autoMarkOnDynamicImage = Flag(profile.auto_mark_on_dynamic_image);
    view.autoMarkOnDynamicVideo = Flag(profile.auto_mark_on_dynamic_video);
    view.markingBeginningBufferMs = static_cast<std::uint32_t>(profile.marking_beginning_buffer_ms);
    view.markingEndBufferMs = static_cast<std::uint32_t>(profile.marking_end_buffer_ms);
    view.hasReclaimProfile = Flag(profile.recording_reclaim_enabled);
    view.audioTrackRoutes = DataOrNull(routes);
    view.audioTrackRouteCount = routes.size();
    CopyDirectRenderBlock(static_cast<const Core::DirectRenderSettings&>(profile), view);
    return view;
}

void BuildOutputProfiles(OwnedCoreDomainSnapshot& owner, const Core::DomainSnapshot& domain)
{
    owner.outputProfiles.reserve(domain.output_profiles.size());
    owner.outputAudioTrackRoutes.resize(domain.output_profiles.size());
    for (std::size_t index = 0; index < domain.output_profiles.size(); ++index)
    {
        const Core::OutputProfileRecord& profile = domain.output_profiles[index];
        std::vector<OrvexRuntimeCoreAudioTrackRouteView>& routes = owner.outputAudioTrackRoutes[index];
        routes.reserve(profile.audio_tracks.size());
        for (const Core::AudioTrackRouteRecord& track : profile.audio_tracks)
        {
            OrvexRuntimeCoreAudioTrackRouteView route{};
            route.size = sizeof(route);
            route.trackNumber = static_cast<std::uint32_t>(track.track_number);
            route.name = MakeTextView(track.name);
            route.assignmentKind = track.assignment_kind == 2 || track.assignment_kind == 3
                                       ? static_cast<std::uint32_t>(track.assignment_kind)
                                       : 1u;
            route.assignmentId = MakeTextView(track.assignment_id);
            route.assignmentDisplayName = MakeTextView(track.assignment_display_name);
            route.delayMs = static_cast<std::uint32_t>(track.delay_ms);
            routes.push_back(route);
        }
        owner.outputProfiles.push_back(OutputProfileView(profile, routes));
    }
}

void BuildRenderProfiles(OwnedCoreDomainSnapshot& owner, const Core::DomainSnapshot& domain)
{
    owner.renderProfiles.reserve(domain.render_profiles.size());
    for (const Core::RenderProfileRecord& profile : domain.render_profiles)
    {
        const Core::CoreResult edit = Core::WorkspaceSession::ValidateRenderProfileEdit(profile);
        const Core::CoreResult remove = Core::WorkspaceSession::ValidateRenderProfileDelete(domain, profile);
        OrvexRuntimeCoreRenderProfileView view{};
        view.size = sizeof(view);
        view.renderProfileId = MakeTextView(profile.id);
        view.name = MakeTextView(profile.name);
        view.videoPresetId = MakeTextView(profile.video_preset_id);
        view.audioPresetId = MakeTextView(profile.audio_preset_id);
        view.codecProfileId = MakeTextView(profile.codec_profile_id);
        view.videoColorProfileId = MakeTextView(profile.video_color_profile_id);
        view.resizePolicyId = MakeTextView(profile.resize_policy_id);
        view.scope = static_cast<std::uint32_t>(profile.scope);
        view.targetOutputKind = static_cast<std::uint32_t>(profile.target_output_kind);
        view.targetSubtype = MakeTextView(profile.target_subtype);
        view.qualityTier = static_cast<std::uint32_t>(profile.quality_tier);
        view.isDefault = Flag(profile.is_default);
        view.builtIn = Flag(profile.is_built_in);
        view.canEdit = Flag(edit.Succeeded());
        view.canDelete = Flag(remove.Succeeded());
        view.editBlockReasonKey = MakeTextView(edit.Succeeded() ? std::wstring() : edit.messageKey);
        view.deleteBlockReasonKey = MakeTextView(remove.Succeeded() ? std::wstring() : remove.messageKey);
        CopyDirectRenderBlock(static_cast<const Core::DirectRenderSettings&>(profile), view);
        owner.renderProfiles.push_back(view);
    }
}

void BuildBroadcast(OwnedCoreDomainSnapshot& owner, const Core::DomainSnapshot& domain)
{
    owner.broadcastAccounts.reserve(domain.broadcast_accounts.size());
    for (const Core::BroadcastAccountRecord& account : domain.broadcast_accounts)
    {
        OrvexRuntimeCoreBroadcastAccountView view{};
        view.size = sizeof(view);
        view.id = MakeTextView(account.id);
        view.name = MakeTextView(account.name);
        view.subtype = MakeTextView(account.subtype);
        view.providerAccountId = MakeTextView(account.provider_account_id);
        view.providerAccountHandle = MakeTextView(account.provider_account_handle);
        view.providerAccountScope = MakeTextView(account.provider_account_scope);
        view.providerAccessTokenSecretId = MakeTextView(account.provider_access_token_secret_id);
        view.providerRefreshTokenSecretId = MakeTextView(account.provider_refresh_token_secret_id);
        view.providerAccessTokenExpiresUtc = MakeTextView(account.provider_access_token_expires_utc);
        view.providerLastTokenRefreshUtc = MakeTextView(account.provider_last_token_refresh_utc);
        view.providerReauthenticationRequiredUtc = MakeTextView(account.provider_reauthentication_required_utc);
        view.providerLastAuthError = MakeTextView(account.provider_last_auth_error);
        owner.broadcastAccounts.push_back(view);
    }
    const CoreDomainViewSource& source = owner.source;
    owner.broadcastProviders.reserve(source.broadcastProviders.size());
    for (const Core::BroadcastProviderOptionRecord& provider : source.broadcastProviders)
    {
        OrvexRuntimeCoreBroadcastProviderView view{};
        view.size = sizeof(view);
        view.subtype = MakeTextView(provider.id);
        view.displayName = MakeTextView(provider.display_name);
        view.familyKey = MakeTextView(provider.family);
        view.familyName = MakeTextView(provider.platform_name);
        view.streamingProtocol = static_cast<std::uint32_t>(provider.protocol);
        view.accountBased = Flag(provider.requires_account);
        view.accountCustomEndpoint = Flag(provider.manual_ingest);
        view.encoderGuidance = MakeTextView(provider.guidance);
        owner.broadcastProviders.push_back(view);
    }
    owner.broadcastEndpoints.reserve(source.broadcastEndpoints.size());
    for (const Core::BroadcastProviderEndpointRecord& endpoint : source.broadcastEndpoints)
    {
        OrvexRuntimeCoreBroadcastEndpointView view{};
        view.size = sizeof(view);
        view.providerSubtype = MakeTextView(endpoint.provider_id);
        view.endpointId = MakeTextView(endpoint.endpoint_id);
        view.displayName = MakeTextView(endpoint.display_name);
        view.url = MakeTextView(endpoint.url);
        view.isDefault = Flag(endpoint.is_default);
        view.isCustom = Flag(endpoint.is_custom);
        owner.broadcastEndpoints.push_back(view);
    }
}

} // namespace

void BuildCoreDomainOutputViews(OwnedCoreDomainSnapshot& owner)
{
    const Core::DomainSnapshot& domain = *owner.source.domain;
    BuildBroadcast(owner, domain);
    BuildOutputProfiles(owner, domain);
    BuildRenderProfiles(owner, domain);
}

} // namespace Orvex::Native::Runtime
