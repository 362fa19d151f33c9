// The output profile exports: a whole profile created or replaced from one record, and
// how far a streaming profile's render settings are from those its platform
// recommends.

#include "orvex/runtime/core_settings.h"

#include "foundation/core/Export.h"
#include "runtime/abi/DirectRenderSettingsArgs.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/WipedSecretText.h"
#include "runtime/core/delivery/BroadcastRenderAssessment.h"
#include "runtime/core/delivery/OutputAudioDeliveryPlan.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/domain/OutputProfileRecords.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <cstring>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{

namespace
{

// Both exports that take tracks compare the caller's count with this before touching the array,
// which bounds the loops and the reserve call. 64 tracks pass and 65 are refused.
constexpr std::uint64_t kMaximumAudioTracks = 64;

// Several fields that go through here, such as id and targetUrl, are not covered by
// RequiredTextsPresent, so a null pointer can arrive and what it turns into is up to FromAbiText.
std::wstring Text(const char16_t* text)
{
    return Abi::FromAbiText(text);
}

// Replaces an out-of-range choice with a fallback instead of failing the call. Both bounds are
// inclusive: with 2, 7 and 1, as used for the feed kind, 7 stays 7, while 0 and 8 both become 1.
// In the calls here the fallback is the value just below low, so a caller that sends it gets it
// back. The comparison is made unsigned, before the cast, so a huge value cannot slip in as a
// negative one.
std::int32_t Kept(std::uint32_t value, std::uint32_t low, std::uint32_t high, std::int32_t otherwise) noexcept
{
    return value >= low && value <= high ? static_cast<std::int32_t>(value) : otherwise;
}

// Converts without any limit, unlike Kept: 4294967295 comes out as -1. A field that must stay
// within a range needs its check somewhere else.
std::int32_t Number(std::uint32_t value) noexcept
{
    return static_cast<std::int32_t>(value);
}

// The list is the same for every output kind, so a recording profile must still send a non-null
// ristHost, for instance. It reads the fields by their offsets, so the record's size has to be
// checked before this is called.
bool RequiredTextsPresent(const OrvexRuntimeCoreOutputProfileMutationArgs& args) noexcept
{
    for (const OrvexRuntimeChar16* text :
         {args.collectionId, args.name, args.renderProfileId, args.videoPresetId, args.audioPresetId,
          args.codecProfileId, args.videoColorProfileId, args.resizePolicyId, args.recordingFormat, args.outputFolder,
          args.isoOutputMode, args.customMuxerSettings, args.fileNameTemplate, args.audioOutputDeviceId,
          args.alphaChannelMode, args.ndiGroups, args.networkBindIpAddress, args.ristHost, args.networkHost})
    {
        // Only null is refused. An empty string passes, which is how a caller sends a required
        // text that does not apply.
        if (text == nullptr)
        {
            return false;
        }
    }
    return true;
}

// Kinds 2 to 6 and 8 to 12 as they are; 7 and anything else is a stream.
std::int32_t OutputKind(std::uint32_t kind) noexcept
{
    // The fallback matters to the upsert export, where 0, 7 and 13 all become 1. The audio plan
    // export refuses those values beforehand, so there the kind passes through unchanged.
    return (kind >= 2 && kind <= 6) || (kind >= 8 && kind <= 12) ? static_cast<std::int32_t>(kind) : 1;
}

// The size must match exactly and is tested first, because the pointers are read at this build's
// offsets. The array is also stepped through by this build's entry size, so one entry of another
// size would shift all those after it.
bool ValidTrackEntry(const OrvexRuntimeCoreOutputAudioTrackArg& track) noexcept
{
    return track.size == sizeof(track) && track.name != nullptr && track.assignmentId != nullptr &&
           track.assignmentDisplayName != nullptr;
}

// Expects an entry that ValidTrackEntry has accepted and repeats none of its checks. Shared by the
// upsert and the audio plan, so both read a track in the same way.
Core::AudioTrackRouteRecord ToAudioTrackRoute(const OrvexRuntimeCoreOutputAudioTrackArg& entry)
{
    Core::AudioTrackRouteRecord track;
    track.track_number = Number(entry.trackNumber);
    track.name = Text(entry.name);
    // Kinds 2 and 3 are kept and any other value, 0 included, becomes 1.
    track.assignment_kind = Kept(entry.assignmentKind, 2, 3, 1);
    track.assignment_id = Text(entry.assignmentId);
    track.assignment_display_name = Text(entry.assignmentDisplayName);
    track.delay_ms = Number(entry.delayMs);
    return track;
}

// Builds the record from the arguments alone, without looking at a stored profile, so a caller
// that changes one setting must still send all the others. The required texts, the track count and
// the track entries must have been checked already. A new argument field has no effect until it is
// copied here.
Core::OutputProfileRecord ToCoreOutputProfileRecord(const OrvexRuntimeCoreOutputProfileMutationArgs& args)
{
    Core::OutputProfileRecord profile;
    profile.id = Text(args.id);
    profile.collection_id = Text(args.collectionId);
    profile.name = Text(args.name);
    profile.kind = OutputKind(args.kind);
    profile.feed_kind = Kept(args.feedKind, 2, 7, 1);
    profile.feed_target_id = Text(args.feedTargetId);
    // The upsert export has already refused values above 2, so for its callers this passes 0, 1
    // and 2 through as they are.
    profile.render_settings_mode = Kept(args.renderSettingsMode, 1, 2, 0);
    profile.render_profile_id = Text(args.renderProfileId);
    profile.video_preset_id = Text(args.videoPresetId);
    profile.audio_preset_id = Text(args.audioPresetId);
    profile.codec_profile_id = Text(args.codecProfileId);
    profile.video_color_profile_id = Text(args.videoColorProfileId);
    profile.resize_policy_id = Text(args.resizePolicyId);
    profile.broadcast_provider_subtype = Text(args.broadcastProviderSubtype);
    profile.broadcast_account_id = Text(args.broadcastAccountId);
    // Protocols 2 to 8 are kept; 0, 1 and 9 all end up as 1.
    profile.streaming_protocol = Kept(args.streamingProtocol, 2, 8, 1);
    profile.destination_name = Text(args.destinationName);
    profile.target_url = Text(args.targetUrl);
    profile.target_path = Text(args.targetPath);
    profile.secret_id = Text(args.secretId);
    profile.recording_format = Text(args.recordingFormat);
    profile.output_folder = Text(args.outputFolder);
    // Flags arrive as integers and any nonzero value counts as true, so 2 means the same as 1. The
    // other switches below follow the same rule.
    profile.record_video = args.recordVideo != 0;
    profile.record_audio = args.recordAudio != 0;
    profile.iso_recording_enabled = args.isoRecording != 0;
    profile.iso_output_mode = Text(args.isoOutputMode);
    profile.custom_muxer_settings = Text(args.customMuxerSettings);
    profile.file_name_template = Text(args.fileNameTemplate);
    profile.generate_filename_without_space = args.fileNameWithoutSpaces != 0;
    profile.overwrite_if_file_exists = args.overwriteExistingFile != 0;
    profile.automatically_remux_to_mp4 = args.remuxToMp4 != 0;
    // Only 1 selects segmentation mode 1. A value of 2 becomes 0 and does not fail the call.
    profile.segmentation_mode = args.segmentationMode == 1 ? 1 : 0;
    profile.chunk_duration_minutes = Number(args.chunkDurationMinutes);
    profile.srt_mode = Kept(args.srtMode, 2, 3, 1);
    profile.srt_host = Text(args.srtHost);
    profile.srt_port = Number(args.srtPort);
    profile.srt_stream_id = Text(args.srtStreamId);
    profile.srt_encryption_key_length = Number(args.srtEncryptionKeyLength);
    profile.srt_latency_ms = Number(args.srtLatencyMs);
    profile.srt_peer_latency_ms = Number(args.srtPeerLatencyMs);
    profile.srt_extra_arguments = Text(args.srtExtraArguments);
    profile.monitor_id = Text(args.monitorId);
    profile.fullscreen = args.fullscreen != 0;
    profile.decklink_device_name = Text(args.deckLinkDeviceName);
    profile.decklink_format_code = Text(args.deckLinkFormatCode);
    profile.decklink_duplex_mode = Text(args.deckLinkDuplexMode);
    profile.decklink_sdi_link_mode = Text(args.deckLinkSdiLinkMode);
    profile.decklink_square_division_mode = Text(args.deckLinkSquareDivisionMode);
    profile.decklink_level_a_mode = Text(args.deckLinkLevelAMode);
    // The flag travels apart from the offset, which lets an offset of 0 be told from no offset at
    // all.
    profile.decklink_has_timing_offset_pixels = args.deckLinkHasTimingOffset != 0;
    profile.decklink_timing_offset_pixels = args.deckLinkTimingOffsetPixels;
    profile.decklink_extra_arguments = Text(args.deckLinkExtraArguments);
    profile.priority = args.priority;
    profile.include_audio = args.includeAudio != 0;
    profile.audio_output_device_id = Text(args.audioOutputDeviceId);
    profile.alpha_channel_mode = Text(args.alphaChannelMode);
    // Drops any tracks a newly constructed record might start with, so a count of zero gives an
    // empty list.
    profile.audio_tracks.clear();
    // The caller's order is kept and duplicates are not merged. A track's number comes from its
    // entry, not from its index here.
    for (std::uint64_t index = 0; index < args.audioTrackCount; ++index)
    {
        profile.audio_tracks.push_back(ToAudioTrackRoute(args.audioTracks[index]));
    }
    profile.stream_delay_enabled = args.streamDelay != 0;
    profile.stream_delay_ms = Number(args.streamDelayMs);
    profile.preserve_stream_delay_on_reconnect = args.preserveStreamDelayOnReconnect != 0;
    profile.broadcast_backup_recording_enabled = args.broadcastBackupRecording != 0;
    profile.broadcast_backup_recording_folder = Text(args.broadcastBackupRecordingFolder);
    profile.broadcast_backup_recording_format = Text(args.broadcastBackupRecordingFormat);
    profile.broadcast_backup_automatic_file_name = args.broadcastBackupAutomaticFileName != 0;
    profile.broadcast_backup_file_name_template = Text(args.broadcastBackupFileNameTemplate);
    // Same rule as segmentation_mode above, but for the backup recording, which has its own mode
    // and chunk length.
    profile.broadcast_backup_segmentation_mode = args.broadcastBackupSegmentationMode == 1 ? 1 : 0;
    profile.broadcast_backup_chunk_duration_minutes = Number(args.broadcastBackupChunkDurationMinutes);
    profile.broadcast_event_id = Text(args.broadcastEventId);
    profile.broadcast_event_title = Text(args.broadcastEventTitle);
    profile.broadcast_event_description = Text(args.broadcastEventDescription);
    profile.broadcast_event_scheduled_start_utc = Text(args.broadcastEventScheduledStartUtc);
    profile.broadcast_event_status = Text(args.broadcastEventStatus);
    profile.broadcast_event_privacy_status = Text(args.broadcastEventPrivacyStatus);
    profile.broadcast_event_category_id = Text(args.broadcastEventCategoryId);
    profile.broadcast_event_thumbnail_url = Text(args.broadcastEventThumbnailUrl);
    profile.broadcast_event_selected_at_utc = Text(args.broadcastEventSelectedAtUtc);
    profile.ndi_groups = Text(args.ndiGroups);
    // 4 and 6 are kept, and anything else, such as 5, becomes 0.
    profile.network_ip_family =
        args.networkIpFamily == 4 || args.networkIpFamily == 6 ? Number(args.networkIpFamily) : 0;
    profile.network_bind_ip_address = Text(args.networkBindIpAddress);
    profile.network_tcp_no_delay = args.networkTcpNoDelay != 0;
    profile.rist_host = Text(args.ristHost);
    profile.rist_port = Number(args.ristPort);
    // Here 0 is a choice in its own right and not a missing value: 0 and 2 are kept, while 1, 3
    // and above give 1. A caller that leaves the field zeroed therefore gets 0 and not the
    // fallback.
    profile.rist_profile = args.ristProfile == 0 || args.ristProfile == 2 ? Number(args.ristProfile) : 1;
    profile.rist_buffer_ms = Number(args.ristBufferMs);
    profile.rist_fifo_size = Number(args.ristFifoSize);
    profile.rist_packet_size = Number(args.ristPacketSize);
    profile.rist_encryption_key_length = Number(args.ristEncryptionKeyLength);
    // Only 2 is kept; 0, 1 and 3 all give 1.
    profile.network_mode = args.networkMode == 2 ? 2 : 1;
    profile.network_host = Text(args.networkHost);
    profile.network_port = Number(args.networkPort);
    profile.network_local_port = Number(args.networkLocalPort);
    profile.network_rtcp_port = Number(args.networkRtcpPort);
    profile.network_local_rtcp_port = Number(args.networkLocalRtcpPort);
    profile.network_packet_size = Number(args.networkPacketSize);
    profile.network_buffer_size_bytes = Number(args.networkBufferSizeBytes);
    profile.network_ttl = Number(args.networkTtl);
    profile.network_dscp = Number(args.networkDscp);
    profile.network_connect_timeout_ms = Number(args.networkConnectTimeoutMs);
    profile.network_listen_timeout_ms = Number(args.networkListenTimeoutMs);
    profile.network_tcp_keep_alive = args.networkTcpKeepAlive != 0;
    profile.live_lan_bind_address = Text(args.liveLanBindAddress);
    profile.live_lan_port = Number(args.liveLanPort);
    profile.live_lan_segment_duration_seconds = Number(args.liveLanSegmentDurationSeconds);
    profile.live_lan_playlist_segment_count = Number(args.liveLanPlaylistSegmentCount);
    profile.live_lan_maximum_clients = Number(args.liveLanMaximumClients);
    profile.manual_marking_enabled = args.manualMarking != 0;
    profile.auto_marking_enabled = args.automaticMarking != 0;
    profile.auto_mark_on_motion_template = args.markOnMotionTemplate != 0;
    profile.auto_mark_on_platform_chat = args.markOnPlatformChat != 0;
    profile.auto_mark_on_zoom = args.markOnZoom != 0;
    profile.auto_mark_on_draw = args.markOnDrawing != 0;
    profile.auto_mark_on_dynamic_image = args.markOnDynamicImage != 0;
    profile.auto_mark_on_dynamic_video = args.markOnDynamicVideo != 0;
    profile.marking_beginning_buffer_ms = Number(args.markingLeadInMs);
    profile.marking_end_buffer_ms = Number(args.markingLeadOutMs);
    profile.recording_reclaim_enabled = args.recordingSpaceReclaim != 0;
    // The render settings are a base part of the record, and the cast makes the assignment replace
    // that part alone. The fields filled in above keep their values.
    static_cast<Core::DirectRenderSettings&>(profile) = ToDirectRenderSettings(args.directRenderSettings);
    return profile;
}

} // namespace

// Refuses malformed arguments before the runtime is resolved, then hands the converted record to
// the session and returns the id the session reports. That id goes out through profileId as an
// owned string.
OrvexRuntimeStatus
orvex_runtime_core_upsert_output_profile_implementation(OrvexRuntimeHandle handle,
                                                        const OrvexRuntimeCoreOutputProfileMutationArgs* args,
                                                        OrvexRuntimeOwnedString* profileId)
{
    // Done ahead of the checks so that a refused or failed call leaves a zeroed string with a
    // valid size. The old contents are overwritten and not freed, so a string still held in this
    // struct must be released before the call.
    if (profileId != nullptr)
    {
        std::memset(static_cast<void*>(profileId), 0, sizeof(*profileId));
        profileId->size = OwnedStringSize;
    }
    // The order of the tests matters: the null and size checks come before anything that reads
    // further into the record. A renderSettingsMode of 3 is refused here, whereas most other
    // out-of-range choices are quietly replaced during conversion. A null track array is accepted
    // when the count is 0.
    if (profileId == nullptr || args == nullptr || args->size != sizeof(*args) || !RequiredTextsPresent(*args) ||
        args->renderSettingsMode > 2 || args->audioTrackCount > kMaximumAudioTracks ||
        (args->audioTrackCount != 0 && args->audioTracks == nullptr))
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                          L"Core output profile arguments did not match the O0 ABI contract.");
    }
    // Every track is checked before the session is involved, so one bad entry refuses the whole
    // profile and nothing is stored.
    for (std::uint64_t index = 0; index < args->audioTrackCount; ++index)
    {
        if (!ValidTrackEntry(args->audioTracks[index]))
        {
            return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                              L"Output audio track arguments did not match the native ABI contract.");
        }
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   const Core::OutputProfileRecord profile = ToCoreOutputProfileRecord(*args);
                                   // The stream key travels beside the profile and not in it;
                                   // ToCoreOutputProfileRecord does not read it. Keep it out of
                                   // the record when adding fields. The holder is local to this
                                   // lambda, so it is destroyed on the failure path as well as on
                                   // success.
                                   WipedSecretText streamKey;
                                   streamKey.text = Abi::FromAbiText(args->streamKey);
                                   std::wstring id;
                                   // The converted text alone may not show whether the caller sent
                                   // a key, so the null test is passed on separately. That lets
                                   // the session tell an empty key from an absent one.
                                   RuntimeResult upserted = session->UpsertCoreOutputProfile(
                                       profile, streamKey.text, id, args->streamKey != nullptr, false);
                                   // Returning here leaves profileId as it was prepared at the
                                   // start, zeroed apart from its size.
                                   if (upserted.Failed())
                                   {
                                       return ToStatus(upserted);
                                   }
                                   *profileId = MakeOwnedString(id);
                                   return OkStatus();
                               });
}

// Assembles a temporary profile from the query and compares it using copies of the session's data.
// The profile is not handed to the session, so settings can be assessed before they are saved.
OrvexRuntimeStatus orvex_runtime_core_assess_broadcast_render_settings_implementation(
    OrvexRuntimeHandle handle, const OrvexRuntimeBroadcastRenderQueryArgs* query, std::uint32_t* assessment)
{
    // A refusal here leaves the caller's value untouched, since it is written only after these
    // checks. From then on it reads as not assessed until the comparison has run, so a failed copy
    // below leaves that value behind.
    if (query == nullptr || assessment == nullptr || query->size != sizeof(*query))
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                          L"Broadcast recommendation query did not match the ABI contract.");
    }
    *assessment = ORVEX_RUNTIME_BROADCAST_RENDER_NOT_ASSESSED;
    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>& session)
        {
            // This copy owns the layouts and render profiles used below, and the layout pointer
            // refers into it, so it has to stay alive and unchanged until the assessment returns.
            Core::DomainSnapshot domain;
            if (RuntimeResult copied = session->CopyCoreDomainSnapshot(domain); copied.Failed())
            {
                return ToStatus(copied);
            }
            std::vector<Core::LayoutPresetOptionRecord> options;
            if (RuntimeResult copied = session->CopyCoreLayoutPresetOptions(options); copied.Failed())
            {
                return ToStatus(copied);
            }
            // Only the fields the query carries are filled in; the rest keep the record's
            // defaults. If the assessment starts to depend on another profile field, the query and
            // this block must supply it too.
            Core::OutputProfileRecord profile;
            // Taken as sent, without the limit of 2 that the upsert applies, so a value of 3
            // reaches the assessment as 3.
            profile.render_settings_mode = static_cast<std::int32_t>(query->renderSettingsMode);
            profile.broadcast_provider_subtype = Abi::FromAbiText(query->broadcastProviderSubtype);
            profile.render_profile_id = Abi::FromAbiText(query->renderProfileId);
            profile.video_preset_id = Abi::FromAbiText(query->videoPresetId);
            profile.audio_preset_id = Abi::FromAbiText(query->audioPresetId);
            profile.codec_profile_id = Abi::FromAbiText(query->codecProfileId);
            profile.video_color_profile_id = Abi::FromAbiText(query->videoColorProfileId);
            static_cast<Core::DirectRenderSettings&>(profile) = ToDirectRenderSettings(query->directRenderSettings);

            const std::wstring layoutId = Abi::FromAbiText(query->layoutId);
            // Stays null when no layout matches, and is passed on that way; an unknown id is not
            // reported as an error here.
            const Core::LayoutRecord* layout = nullptr;
            for (const Core::LayoutRecord& candidate : domain.layouts)
            {
                // An empty id asks for the active layout, and any other id must match exactly.
                // With an empty id and the second layout active, the second is taken; with an id
                // that matches nothing, the active layout is not used instead.
                if (layoutId.empty() ? candidate.is_active : candidate.id == layoutId)
                {
                    // The candidate is a reference, so this is the address of the element inside
                    // the snapshot. Were the loop to copy each layout, the pointer would dangle
                    // once the loop ended.
                    layout = &candidate;
                    break;
                }
            }
            *assessment = Core::AssessBroadcastRenderSettings(profile, layout, domain.render_profiles, options);
            return OkStatus();
        });
}

// Works out the plan from the query alone. The session is not used, but the call still goes
// through the handle like the other exports.
OrvexRuntimeStatus
orvex_runtime_core_resolve_output_audio_plan_implementation(OrvexRuntimeHandle handle,
                                                            const OrvexRuntimeCoreOutputAudioPlanQueryArgs* query,
                                                            OrvexRuntimeCoreOutputAudioPlanView* view)
{
    // The view is cleared first, so a caller that ignores a failed status finds zeros and not
    // leftovers from an earlier query.
    if (view != nullptr)
    {
        std::memset(static_cast<void*>(view), 0, sizeof(*view));
        view->size = sizeof(*view);
    }
    // Stricter than the upsert: kinds 0, 7 and above 12 are refused and not turned into 1, and at
    // least one track is needed. Kinds 1 to 6 and 8 to 12 go on.
    if (view == nullptr || query == nullptr || query->size != sizeof(*query) || query->outputKind == 0 ||
        query->outputKind == 7 || query->outputKind > 12 || query->recordingFormat == nullptr ||
        query->tracks == nullptr || query->trackCount == 0 || query->trackCount > kMaximumAudioTracks)
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(L"native.f32502f7ca964b7b"));
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>&)
                               {
                                   std::vector<Core::AudioTrackRouteRecord> routes;
                                   // The count is between 1 and 64 by now, so the narrowing cast
                                   // loses nothing and the allocation stays small.
                                   routes.reserve(static_cast<std::size_t>(query->trackCount));
                                   for (std::uint64_t index = 0; index < query->trackCount; ++index)
                                   {
                                       // Entries are checked as they are converted, not in a pass
                                       // of their own. The view is filled only after the loop, so
                                       // a bad fourth entry after three good ones still leaves it
                                       // zeroed apart from its size.
                                       if (!ValidTrackEntry(query->tracks[index]))
                                       {
                                           return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                                             UiMessage(L"native.b049e9a6896c18c7"));
                                       }
                                       routes.push_back(ToAudioTrackRoute(query->tracks[index]));
                                   }
                                   // The routes go in as sent, duplicates included, and the plan
                                   // reports how many were duplicates.
                                   const Core::OutputAudioDeliveryPlan plan = Core::ResolveOutputAudioDeliveryPlan(
                                       OutputKind(query->outputKind), Text(query->recordingFormat), routes);
                                   // Several names differ between the plan and the view, so match
                                   // them with care: variant takes reason, trackCapacity takes
                                   // trackLimit, and distinctTrackCount takes routeCount, not
                                   // requestedRouteCount.
                                   view->mode = plan.mode;
                                   view->variant = plan.reason;
                                   view->maximumTrackCount = plan.maximumRouteCount;
                                   view->trackCapacity = plan.trackLimit;
                                   view->requestedTrackCount = plan.requestedRouteCount;
                                   view->distinctTrackCount = plan.routeCount;
                                   view->streamCount = plan.streamCount;
                                   view->interleavedTrackCount = plan.interleavedRouteCount;
                                   view->duplicateTrackCount = plan.duplicateRouteCount;
                                   // Booleans leave as 1 or 0, matching the integer flags used
                                   // across this interface.
                                   view->fellBackToMasterMix = plan.fellBackToMasterMix ? 1 : 0;
                                   view->mixAmongSeveral = plan.mixRouteAmongSeveral ? 1 : 0;
                                   return OkStatus();
                               });
}

} // namespace Orvex::Native::Runtime

// The exported functions sit outside the namespace with C linkage, and the using directive is kept
// inside each body so the names do not spread to the rest of the file.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_assess_broadcast_render_settings(
    OrvexRuntimeHandle runtime, const OrvexRuntimeBroadcastRenderQueryArgs* query, uint32_t* assessment)
{
    using namespace Orvex::Native::Runtime;
    // The implementation builds strings and vectors, which can throw, and an exception must not
    // cross a C boundary. Keep new work inside the guarded lambda and not ahead of it.
    return GuardStatusExport(
        [&] { return orvex_runtime_core_assess_broadcast_render_settings_implementation(runtime, query, assessment); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_upsert_output_profile(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreOutputProfileMutationArgs* args,
    OrvexRuntimeOwnedString* profileId)
{
    using namespace Orvex::Native::Runtime;
    // The profileId reset happens inside the guarded call too, so this wrapper does not touch the
    // output itself.
    return GuardStatusExport(
        [&] { return orvex_runtime_core_upsert_output_profile_implementation(runtime, args, profileId); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_resolve_output_audio_plan(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreOutputAudioPlanQueryArgs* query,
    OrvexRuntimeCoreOutputAudioPlanView* view)
{
    using namespace Orvex::Native::Runtime;
    // The arguments are passed on unchecked; the null and size tests belong to the implementation.
    return GuardStatusExport(
        [&] { return orvex_runtime_core_resolve_output_audio_plan_implementation(runtime, query, view); });
}
