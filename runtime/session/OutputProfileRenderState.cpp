/*
 * Turns output profile records into the values an output runs with and is compared by: a resolved
 * render state, a feed binding, and fingerprint texts. Both render state resolvers choose where
 * the settings come from and then pass through one shared helper, which overlays them on a copy of
 * the layout and calls the preset resolution. Failures come back as runtime results with a display
 * message, converted from output results where needed. The broadcast account helpers classify
 * subtypes by name. Nothing here keeps state between calls; each answer depends on the records and
 * texts passed in.
 */
#include "runtime/session/OutputProfileRenderState.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/WideClasses.h"
#include "runtime/graphics/composition/ReplayFrameSources.h"
#include "runtime/media/providers/SourceIdentityTexts.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace Orvex::Native::Runtime
{
namespace
{

// Cast once here because profile kinds are stored as plain integers and compared as such below.
constexpr std::int32_t kStreamingKind = static_cast<std::int32_t>(Core::OutputProfileKind::Broadcast);
constexpr std::int32_t kRecordingKind = static_cast<std::int32_t>(Core::OutputProfileKind::Recording);
constexpr std::int32_t kRistKind = static_cast<std::int32_t>(Core::OutputProfileKind::Rist);

// Expects a localization key, not a finished text; UiMessage supplies what the user reads.
RuntimeResult Refuse(RuntimeCode code, std::wstring_view key)
{
    return MakeResult(code, UiMessage(key));
}

std::wstring Number(std::int64_t value)
{
    return std::to_wstring(value);
}

std::wstring Flag(bool value)
{
    return value ? L"1" : L"0";
}

// Joins the pieces with U+001E between them.
template <std::size_t N> std::wstring JoinRecords(const std::array<std::wstring, N>& pieces)
{
    std::wstring fingerprint;
    // Tracked separately because an empty text does not prove that no piece was added: after an
    // empty first piece, the second still needs its separator.
    bool first = true;
    for (const std::wstring& piece : pieces)
    {
        Output::AppendNetworkFingerprintPiece(fingerprint, first, piece);
        first = false;
    }
    return fingerprint;
}

// Common path of every render state resolution. `direct` supplies the direct settings and the id
// arguments supply the presets; both must come from the same record, or the state would mix two
// profiles. `layoutDefault` is true when the layout itself is that record.
RuntimeResult Resolve(const std::vector<Core::LayoutPresetOptionRecord>& presetOptions,
                      const Core::LayoutRecord& layout, const Core::DirectRenderSettings& direct,
                      std::wstring_view renderProfileId, std::wstring_view videoPresetId,
                      std::wstring_view audioPresetId, std::wstring_view codecProfileId,
                      std::wstring_view colorProfileId, std::wstring_view resizePolicyId, bool layoutDefault,
                      Output::OutputRenderProfileState& state)
{
    // The resolution reads the direct settings from the layout it is given.
    Core::LayoutRecord source = layout;
    // Assigns only the DirectRenderSettings base part, so the copy keeps the layout's other fields
    // and the caller's layout is not touched. When `direct` is the layout itself, this changes
    // nothing.
    static_cast<Core::DirectRenderSettings&>(source) = direct;
    if (RuntimeResult resolved = OutputResultToRuntimeStatus(Output::ResolveOutputRenderProfileStateFromPresetIds(
            presetOptions, source, videoPresetId, audioPresetId, codecProfileId, colorProfileId, resizePolicyId,
            layoutDefault, state));
        resolved.Failed())
    {
        return resolved;
    }
    // Set after the resolution has succeeded, since that call receives the preset ids but not this
    // one. After a failure the caller must not rely on `state`.
    state.config.renderProfileId = std::wstring(renderProfileId);
    return RuntimeOk();
}

} // namespace

// The profile's mode selects the record that supplies settings and presets: the profile itself, a
// saved render profile of the snapshot, or the layout. The id stored in the state follows that
// choice.
RuntimeResult ResolveOutputProfileRenderState(const Core::DomainSnapshot& snapshot, const Core::LayoutRecord& layout,
                                              const std::vector<Core::LayoutPresetOptionRecord>& presetOptions,
                                              const Core::OutputProfileRecord& profile,
                                              Output::OutputRenderProfileState& state)
{
    // Trimming lets a stored id such as " abc " match the profile "abc". The view points into the
    // profile's own text and copies nothing.
    const std::wstring_view renderProfileId = Core::Text::TrimWideSpace(profile.render_profile_id);
    switch (profile.render_settings_mode)
    {
    case Core::kOutputRenderDirectSettings:
        return Resolve(presetOptions, layout, profile, profile.id, profile.video_preset_id, profile.audio_preset_id,
                       profile.codec_profile_id, profile.video_color_profile_id, profile.resize_policy_id, false,
                       state);
    case Core::kOutputRenderSavedProfile:
        // An empty or default id names no saved profile and leaves the switch for the
        // InvalidArgument refusal at the end. An id that is named but not in the snapshot gives
        // NotFound instead, so callers can tell the two apart.
        if (!renderProfileId.empty() && renderProfileId != Core::kDefaultRenderProfileId)
        {
            for (const Core::RenderProfileRecord& render : snapshot.render_profiles)
            {
                if (render.id == renderProfileId)
                {
                    return Resolve(presetOptions, layout, render, render.id, render.video_preset_id,
                                   render.audio_preset_id, render.codec_profile_id, render.video_color_profile_id,
                                   render.resize_policy_id, false, state);
                }
            }
            return Refuse(RuntimeCode::NotFound, L"native.344e2d9d386cbb82");
        }
        break;
    case Core::kOutputRenderActiveLayout:
        // An alpha channel needs a codec chosen for it; the layout's may have none.
        if (profile.kind == kRecordingKind && profile.alpha_channel_mode != L"None")
        {
            // Refused before any resolution, so `state` is left as the caller passed it.
            return Refuse(RuntimeCode::InvalidArgument,
                          L"native.3ec30d2a2170c7b8.ApplicationSession.ResolveOutputProfileRenderState");
        }
        return Resolve(presetOptions, layout, layout, Core::kDefaultRenderProfileId, layout.video_preset_id,
                       layout.audio_preset_id, layout.codec_profile_id, layout.video_color_profile_id,
                       layout.resize_policy_id, true, state);
    default:
        break;
    }
    // Reached for an unknown mode and for the saved profile mode without a usable id.
    return Refuse(RuntimeCode::InvalidArgument, L"native.294b617c4c1ec116");
}

RuntimeResult ResolveDirectOutputRenderProfileState(const Core::DomainSnapshot& snapshot,
                                                    const std::vector<Core::LayoutPresetOptionRecord>& presetOptions,
                                                    std::uint32_t width, std::uint32_t height,
                                                    std::uint32_t frameRateNumerator,
                                                    std::uint32_t frameRateDenominator,
                                                    Output::OutputRenderProfileState& state)
{
    // Rejected before the layouts are searched; a zero denominator, for one, would leave a frame
    // rate that cannot be computed.
    if (width == 0 || height == 0 || frameRateNumerator == 0 || frameRateDenominator == 0)
    {
        return Refuse(RuntimeCode::InvalidArgument, L"native.b37f398f704f8253");
    }
    // The first active layout decides alone: if its resolution fails, that failure is returned and
    // later layouts are not tried. Without an active layout the answer is NotFound.
    for (const Core::LayoutRecord& layout : snapshot.layouts)
    {
        if (!layout.is_active)
        {
            continue;
        }
        if (RuntimeResult resolved = Resolve(presetOptions, layout, layout, Core::kDefaultRenderProfileId,
                                             layout.video_preset_id, layout.audio_preset_id, layout.codec_profile_id,
                                             layout.video_color_profile_id, layout.resize_policy_id, true, state);
            resolved.Failed())
        {
            return resolved;
        }
        // Must follow the resolution, which fills the state from the layout. A request for 1280 by
        // 720 at 30000/1001 replaces just these four fields; the rest of the state stays as the
        // layout gave it.
        state.width = width;
        state.height = height;
        state.frameRateNumerator = frameRateNumerator;
        state.frameRateDenominator = frameRateDenominator;
        return RuntimeOk();
    }
    return Refuse(RuntimeCode::NotFound, L"native.51ebbae6a297b4bf");
}

RuntimeResult OutputResultToRuntimeStatus(const Output::OutputResult& result)
{
    if (result.Succeeded())
    {
        return RuntimeOk();
    }
    // Indexed by the numeric output code, so the order must follow that enumeration: 1 and 5 give
    // InvalidArgument, 3 gives NotFound and 8 gives TimedOut. A code inserted in the middle of the
    // enumeration would shift every later entry.
    constexpr std::array<RuntimeCode, 9> kCodes = {
        RuntimeCode::Success,  RuntimeCode::InvalidArgument, RuntimeCode::Failed,
        RuntimeCode::NotFound, RuntimeCode::Failed,          RuntimeCode::InvalidArgument,
        RuntimeCode::Failed,   RuntimeCode::Failed,          RuntimeCode::TimedOut,
    };
    const auto index = static_cast<std::size_t>(result.code);
    // Codes beyond the table, 9 and up, become Failed rather than reading past its end.
    const RuntimeCode code = index < kCodes.size() ? kCodes[index] : RuntimeCode::Failed;
    // The localization key takes precedence over the plain message. The generic text steps in when
    // the chosen one is empty, so a failure does not reach the user without words.
    std::wstring message = result.localizationKey.empty() ? result.message : UiMessage(result.localizationKey);
    if (message.empty())
    {
        message = std::wstring(Output::GenericOutputFailureMessage);
    }
    return MakeResult(code, std::move(message));
}

// Compares the subtype as it is given, without the trimming that SameBroadcastAccountSubtype does
// for the lookups below.
bool RequiresProviderPreparedBroadcastTarget(std::wstring_view subtype)
{
    constexpr std::array<std::wstring_view, 9> kSubtypes = {
        L"YouTubeAccount", L"YouTubeHlsAccount", L"XAccount",        L"TwitchAccount",   L"RestreamAccount",
        L"KickAccount",    L"VimeoAccount",      L"FacebookAccount", L"LinkedInAccount",
    };
    for (std::wstring_view candidate : kSubtypes)
    {
        if (TextEqualsInvariant(subtype, candidate))
        {
            return true;
        }
    }
    return false;
}

// Both sides are trimmed and compared without regard to ASCII case, so " xaccount " equals
// "XAccount". Two texts that are blank after trimming are equal as well.
bool SameBroadcastAccountSubtype(std::wstring_view left, std::wstring_view right)
{
    const auto trim = [](std::wstring_view text)
    {
        // Emptiness is tested first because front() on an empty view is undefined; a text of
        // spaces only ends as an empty view.
        while (!text.empty() && Core::Text::IsWideSpace(text.front()))
        {
            text.remove_prefix(1);
        }
        while (!text.empty() && Core::Text::IsWideSpace(text.back()))
        {
            text.remove_suffix(1);
        }
        return text;
    };
    return Core::Text::EqualsIgnoringAsciiCase(trim(left), trim(right));
}

// A narrower list than that of RequiresProviderPreparedBroadcastTarget: Twitch, Restream and Kick
// accounts need a prepared target but are not answered with true here.
bool UsesRemoteBroadcastEvent(std::wstring_view subtype)
{
    constexpr std::array<std::wstring_view, 6> kSubtypes = {
        L"YouTubeAccount", L"YouTubeHlsAccount", L"XAccount", L"VimeoAccount", L"FacebookAccount", L"LinkedInAccount"};
    return std::any_of(kSubtypes.begin(), kSubtypes.end(),
                       [&](std::wstring_view candidate) { return SameBroadcastAccountSubtype(subtype, candidate); });
}

// Both YouTube subtypes share one name. An unknown or blank subtype gives the neutral "Broadcast",
// so the result is never empty.
std::wstring BroadcastAccountDisplayName(std::wstring_view subtype)
{
    constexpr std::array<std::pair<std::wstring_view, std::wstring_view>, 10> kNames = {{
        {L"YouTubeAccount", L"YouTube"},
        {L"YouTubeHlsAccount", L"YouTube"},
        {L"TwitchAccount", L"Twitch"},
        {L"RestreamAccount", L"Restream"},
        {L"KickAccount", L"Kick"},
        {L"FacebookAccount", L"Facebook"},
        {L"InstagramAccount", L"Instagram"},
        {L"LinkedInAccount", L"LinkedIn"},
        {L"VimeoAccount", L"Vimeo"},
        {L"XAccount", L"X"},
    }};
    for (const auto& [key, name] : kNames)
    {
        if (SameBroadcastAccountSubtype(subtype, key))
        {
            return std::wstring(name);
        }
    }
    return L"Broadcast";
}

Output::OutputFeedBinding ToOutputFeedBinding(const Core::OutputProfileRecord& profile, std::wstring_view layoutId)
{
    Output::OutputFeedBinding binding;
    // Kinds 2 to 7 pass through, anything else becomes 1: a stored 0 or 9 gives 1, and 5 stays 5.
    binding.kind = profile.feed_kind >= 2 && profile.feed_kind <= 7 ? static_cast<std::uint32_t>(profile.feed_kind) : 1;
    binding.layoutId = std::wstring(layoutId);
    // Fills at most one target id, chosen by the stored feed kind. Kinds without a case leave all
    // three target ids as constructed, so the layout id alone identifies the feed.
    switch (static_cast<Core::OutputFeedKind>(profile.feed_kind))
    {
    case Core::OutputFeedKind::Scene:
        binding.sceneId = profile.feed_target_id;
        break;
    case Core::OutputFeedKind::Source:
        binding.sourceId = profile.feed_target_id;
        break;
    case Core::OutputFeedKind::Multiview:
        binding.multiviewId = profile.feed_target_id;
        break;
    // Replay channels have fixed source ids, so the profile's feed_target_id is ignored for them.
    case Core::OutputFeedKind::ReplayChannelA:
        binding.sourceId = std::wstring(Graphics::kReplayChannelASourceId);
        break;
    case Core::OutputFeedKind::ReplayChannelB:
        binding.sourceId = std::wstring(Graphics::kReplayChannelBSourceId);
        break;
    default:
        break;
    }
    return binding;
}

// Condenses the connection settings into one text that changes when one of the included values
// changes. The provider arguments matter only for streaming profiles; RIST and the other kinds
// return before they are read.
std::wstring BuildOutputProfileConfigFingerprint(const Core::OutputProfileRecord& profile, bool needsProviderTarget,
                                                 bool hasPreparedTarget, std::wstring_view sessionId)
{
    if (profile.kind == kRistKind)
    {
        return JoinRecords(std::array<std::wstring, 7>{profile.rist_host, Number(profile.rist_port),
                                                       Number(profile.rist_profile), Number(profile.rist_buffer_ms),
                                                       Number(profile.rist_fifo_size), Number(profile.rist_packet_size),
                                                       Number(profile.rist_encryption_key_length)});
    }
    if (profile.kind != kStreamingKind)
    {
        return Output::BuildNetworkOutputFingerprint(profile);
    }
    // The position of a piece tells which field it is, so reordering changes the text for
    // unchanged settings. Keep the array size equal to the number of entries: with too few entries
    // the array is silently filled up with empty pieces, while too many do not compile.
    std::wstring fingerprint = JoinRecords(std::array<std::wstring, 22>{
        Number(profile.streaming_protocol),
        Number(profile.network_ip_family),
        profile.network_bind_ip_address,
        Flag(profile.network_tcp_no_delay),
        Number(profile.network_mode),
        profile.network_host,
        Number(profile.network_port),
        Number(profile.network_local_port),
        Number(profile.network_rtcp_port),
        Number(profile.network_local_rtcp_port),
        Number(profile.network_packet_size),
        Number(profile.network_buffer_size_bytes),
        Number(profile.network_ttl),
        Number(profile.network_dscp),
        Number(profile.network_connect_timeout_ms),
        Number(profile.network_listen_timeout_ms),
        Flag(profile.network_tcp_keep_alive),
        profile.live_lan_bind_address,
        Number(profile.live_lan_port),
        Number(profile.live_lan_segment_duration_seconds),
        Number(profile.live_lan_playlist_segment_count),
        Number(profile.live_lan_maximum_clients),
    });
    // Adds a 23rd piece for provider targets. It is a fixed placeholder until the target is
    // prepared and the session id afterwards, so the fingerprint changes when the target arrives
    // and again with another session.
    if (needsProviderTarget)
    {
        fingerprint.push_back(Output::kNetworkFingerprintSeparator);
        fingerprint.append(hasPreparedTarget ? std::wstring(sessionId) : std::wstring(L"awaiting-provider-target"));
    }
    return fingerprint;
}

std::wstring BuildRecordingProfileFingerprint(const Core::OutputProfileRecord& profile)
{
    // Includes the profile id, so two profiles with identical settings still differ. A new
    // recording setting has to be added here, with the array size raised from 31, or changing it
    // leaves the fingerprint the same.
    const std::array<std::wstring, 31> pieces = {
        profile.id,
        Number(profile.sections),
        Number(profile.width),
        Number(profile.height),
        Number(profile.frame_rate),
        profile.video_details,
        profile.audio_details,
        profile.codec_details,
        profile.color_details,
        profile.resize_details,
        profile.output_folder,
        profile.recording_format,
        Number(profile.render_settings_mode),
        profile.render_profile_id,
        profile.video_preset_id,
        profile.audio_preset_id,
        profile.codec_profile_id,
        profile.video_color_profile_id,
        profile.resize_policy_id,
        Flag(profile.record_video),
        Flag(profile.record_audio),
        Flag(profile.iso_recording_enabled),
        profile.iso_output_mode,
        profile.alpha_channel_mode,
        profile.custom_muxer_settings,
        Flag(profile.generate_filename_without_space),
        profile.file_name_template,
        Flag(profile.overwrite_if_file_exists),
        Flag(profile.automatically_remux_to_mp4),
        Number(profile.segmentation_mode),
        Number(profile.chunk_duration_minutes),
    };
    std::wstring fingerprint;
    // Uses the audio track piece format, not the U+001E joining of JoinRecords, so the two kinds
    // of fingerprint are built by different rules.
    for (const std::wstring& piece : pieces)
    {
        Output::AppendAudioTrackFingerprintPiece(fingerprint, piece);
    }
    return fingerprint;
}

std::wstring BuildAudioTracksFingerprint(const Core::OutputProfileRecord& profile)
{
    std::wstring fingerprint;
    Output::AppendAudioTrackFingerprintPiece(fingerprint, profile.id);
    // Tracks are added in stored order with six pieces each after the profile id, so two tracks
    // make 13 pieces. Swapping differing tracks or changing one delay changes the text; a profile
    // without tracks gives the id piece alone.
    for (const Core::AudioTrackRouteRecord& track : profile.audio_tracks)
    {
        Output::AppendAudioTrackFingerprintPiece(fingerprint, Number(track.track_number));
        Output::AppendAudioTrackFingerprintPiece(fingerprint, track.name);
        Output::AppendAudioTrackFingerprintPiece(fingerprint, Number(track.assignment_kind));
        Output::AppendAudioTrackFingerprintPiece(fingerprint, track.assignment_id);
        Output::AppendAudioTrackFingerprintPiece(fingerprint, track.assignment_display_name);
        Output::AppendAudioTrackFingerprintPiece(fingerprint, Number(track.delay_ms));
    }
    return fingerprint;
}

} // namespace Orvex::Native::Runtime
