/*
 * Applies edits to an output profile record: render selection, transport options and audio tracks.
 * Transport edits are driven by constant tables, where each entry is looked up by name, checked
 * against its row and then written to the matching field. Render edits combine preset ids with
 * direct settings, first inheriting from the source the profile used before when it moves to its
 * own settings. Edits are written straight into the passed record, and some failures are found
 * only after fields have changed, so a caller should store the record only on success.
 */
#include "runtime/core/workspace/rules/OutputProfileEditRules.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/network/IpAddressKind.h"
#include "foundation/text/CodePointCase.h"
#include "foundation/text/WideClasses.h"
#include "runtime/core/catalogs/BroadcastProviderCatalog.h"
#include "runtime/core/catalogs/RenderProfileCatalog.h"
#include "runtime/core/delivery/OutputAudioDeliveryPlan.h"
#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"

#include <algorithm>
#include <array>
#include <string>

namespace Orvex::Native::Core
{

namespace
{

// The record holds its kind as a signed integer, so the enum values are converted once here for
// direct comparison.
constexpr auto kBroadcast = static_cast<std::int32_t>(OutputProfileKind::Broadcast);
constexpr auto kRecording = static_cast<std::int32_t>(OutputProfileKind::Recording);
constexpr auto kSrt = static_cast<std::int32_t>(OutputProfileKind::Srt);
constexpr auto kRist = static_cast<std::int32_t>(OutputProfileKind::Rist);
constexpr auto kUdpMpegTs = static_cast<std::int32_t>(OutputProfileKind::UdpMpegTs);
constexpr auto kTcpMpegTs = static_cast<std::int32_t>(OutputProfileKind::TcpMpegTs);
constexpr auto kRtpMpegTs = static_cast<std::int32_t>(OutputProfileKind::RtpMpegTs);
// A broadcast profile with this protocol needs no streaming secret; see
// OutputProfileSecretPurpose.
constexpr auto kLiveLan = static_cast<std::int32_t>(OutputStreamingProtocol::ZadoRud);
// Enforced only when a track is added; edits of existing tracks do not test it.
constexpr std::size_t kMaximumAudioTracks = 64;
constexpr std::size_t kMaximumHostLength = 512;

using Option = OutputTransportOption;
constexpr std::int32_t kFlag = kOutputTransportValueFlag;
constexpr std::int32_t kInteger = kOutputTransportValueInteger;
constexpr std::int32_t kText = kOutputTransportValueText;

// The last two columns are inclusive bounds for an integer. For a text only the last one is read,
// as the greatest length, and for a flag neither is. The restriction column ties a row to TCP or
// RTP profiles. Remote port starts at 1, while the local and RTCP ports also take 0.
constexpr OutputTransportOptionRow kOutputMpegTsOptions[] = {
    {Option::MpegTsTransportMode, L"transportMode", L"ui.99483a3b0fd4e2c7", kText, kOutputTransportTcpOnly, 0, 16},
    {Option::MpegTsHost, L"host", L"ui.ExternalDestinationEditorDialog.55d65fe19b6c", kText, kOutputTransportAnyKind, 0,
     512},
    {Option::MpegTsPort, L"port", L"ui.0873fd2a410bcb28", kInteger, kOutputTransportAnyKind, 1, 65535},
    {Option::MpegTsLocalPort, L"localPort", L"ui.4bc6c9b8f848195a", kInteger, kOutputTransportAnyKind, 0, 65535},
    {Option::MpegTsRtcpPort, L"rtcpPort", L"ui.7bcf4c9256c52371", kInteger, kOutputTransportRtpOnly, 0, 65535},
    {Option::MpegTsLocalRtcpPort, L"localRtcpPort", L"ui.9b18ba81cb6be478", kInteger, kOutputTransportRtpOnly, 0,
     65535},
    {Option::IpVersion, L"ipVersion", L"ui.ExternalDestinationEditorDialog.d3d85c617567", kInteger,
     kOutputTransportAnyKind, 0, 6},
    {Option::BindAddress, L"bindAddress", L"ui.5734c2ba56ae7552", kText, kOutputTransportAnyKind, 0, 64},
    {Option::MpegTsPacketSize, L"packetSize", L"ui.ExternalDestinationEditorDialog.d7676d3342a6", kInteger,
     kOutputTransportAnyKind, 188, 65507},
    {Option::MpegTsBufferSizeBytes, L"bufferSizeBytes", L"ui.794a6206e8d7a4a6", kInteger, kOutputTransportAnyKind,
     65536, 268435456},
    {Option::MpegTsTimeToLive, L"timeToLive", L"ui.1d8773c09f36b973", kInteger, kOutputTransportAnyKind, 1, 255},
    {Option::MpegTsDscp, L"dscp", L"ui.28e6643b14b3f102", kInteger, kOutputTransportAnyKind, 0, 63},
    {Option::MpegTsConnectTimeoutMs, L"connectTimeoutMs", L"ui.7a64d97d21f978fb", kInteger, kOutputTransportAnyKind,
     100, 120000},
    {Option::MpegTsListenTimeoutMs, L"listenTimeoutMs", L"ui.54bb2901e24e5735", kInteger, kOutputTransportAnyKind,
     100, 300000},
    {Option::TcpKeepAlive, L"tcpKeepAlive", L"ui.1cb86415e473f6e5", kFlag, kOutputTransportTcpOnly, 0, 0},
    {Option::TcpNoDelay, L"tcpNoDelay", L"ui.3558220ae3fb3887", kFlag, kOutputTransportTcpOnly, 0, 0},
};

// Both latency rows reach 4294967295, beyond a signed 32-bit integer, so the range check has to
// run on the wider entry value before ApplyTransportEntry narrows it.
constexpr OutputTransportOptionRow kOutputSrtOptions[] = {
    {Option::SrtTransportMode, L"transportMode", L"ui.ExternalDestinationEditorDialog.9cc6b9972fd0", kText,
     kOutputTransportAnyKind, 0, 16},
    {Option::SrtHost, L"host", L"ui.ExternalDestinationEditorDialog.af0941b31c9f", kText, kOutputTransportAnyKind, 0,
     512},
    {Option::SrtPort, L"port", L"ui.ExternalDestinationEditorDialog.1ed816e0fa2b", kInteger, kOutputTransportAnyKind, 1,
     65535},
    {Option::SrtEncryptionKeyLength, L"encryptionKeyLength", L"ui.ExternalDestinationEditorDialog.3721040e9f27",
     kInteger, kOutputTransportAnyKind, 0, 32},
    {Option::SrtLatencyMs, L"latencyMs", L"ui.ExternalDestinationEditorDialog.93d4ec7028d6", kInteger,
     kOutputTransportAnyKind, 0, 4294967295},
    {Option::SrtPeerLatencyMs, L"peerLatencyMs", L"ui.ea3bdc6e1a8d3857", kInteger, kOutputTransportAnyKind, 0,
     4294967295},
};

// The length limit on the profile text is only a first check; the word itself is matched against a
// fixed list when the entry is applied.
constexpr OutputTransportOptionRow kOutputRistOptions[] = {
    {Option::RistHost, L"host", L"ui.ExternalDestinationEditorDialog.12f76edb7679", kText, kOutputTransportAnyKind, 0,
     512},
    {Option::RistPort, L"port", L"ui.ExternalDestinationEditorDialog.be574e923c87", kInteger, kOutputTransportAnyKind,
     1, 65535},
    {Option::RistProfile, L"profile", L"ui.ExternalDestinationEditorDialog.584414993470", kText,
     kOutputTransportAnyKind, 0, 16},
    {Option::RistBufferMs, L"bufferMs", L"ui.12199b5789985c92", kInteger, kOutputTransportAnyKind, 0, 30000},
    {Option::RistFifoSize, L"fifoSize", L"ui.bcf10d1908ef2a8d", kInteger, kOutputTransportAnyKind, 32, 262144},
    {Option::RistPacketSize, L"packetSize", L"ui.32caa89f8cdd3bb3", kInteger, kOutputTransportAnyKind, 1, 9972},
    {Option::RistEncryptionKeyLength, L"encryptionKeyLength", L"ui.ExternalDestinationEditorDialog.2dd9fa8239c0",
     kInteger, kOutputTransportAnyKind, 0, 256},
};

// These ids also occur in the MPEG-TS table and write the same fields. TcpNoDelay must stay
// unrestricted here, because the TCP-only restriction demands a TCP MPEG-TS profile and would
// refuse a broadcast one.
constexpr OutputTransportOptionRow kOutputRtmpOptions[] = {
    {Option::IpVersion, L"ipVersion", L"ui.ExternalDestinationEditorDialog.d3d85c617567.OutputTransportOptions",
     kInteger, kOutputTransportAnyKind, 0, 6},
    {Option::BindAddress, L"bindAddress", L"ui.5734c2ba56ae7552.OutputTransportOptions", kText,
     kOutputTransportAnyKind, 0, 64},
    {Option::TcpNoDelay, L"tcpNoDelay", L"ui.564434b0e665f39d", kFlag, kOutputTransportAnyKind, 0, 0},
};

// One shared error for a bad entry count, an unknown or repeated name and an unfit value; it does
// not tell which entry failed.
CoreResult InvalidTransportOptions()
{
    return Localization::Failure(CoreErrorCode::InvalidArgument,
                                 L"automation.output.profile.transport.invalidOptions.CoreSession.UpsertOutputProfile");
}

// Colons, slashes, brackets and percent signs do not pass, so a URL fails here, and IPv6 text
// needs the separate branch in IsPlainOutputHost.
bool IsHostNameCharacter(wchar_t c) noexcept
{
    return Text::IsLetterOrDigitCodePoint(c) || c == L'-' || c == L'.' || c == L'_';
}

bool IsHostName(std::wstring_view text) noexcept
{
    // Holds for an empty text, so the callers test for emptiness themselves.
    return std::all_of(text.begin(), text.end(), IsHostNameCharacter);
}

// Whether the profile's kind admits the family's table at all.
bool FamilyFitsProfile(std::int32_t family, const OutputProfileRecord& profile) noexcept
{
    switch (family)
    {
    case kOutputTransportFamilyMpegTs:
        return profile.kind == kUdpMpegTs || profile.kind == kTcpMpegTs || profile.kind == kRtpMpegTs;
    case kOutputTransportFamilySrt:
        return profile.kind == kSrt;
    case kOutputTransportFamilyRist:
        return profile.kind == kRist;
    case kOutputTransportFamilyRtmp:
        // The broadcast kind covers several streaming protocols, so the kind alone is not enough
        // for this family.
        return profile.kind == kBroadcast &&
               (profile.streaming_protocol == static_cast<std::int32_t>(OutputStreamingProtocol::Rtmp) ||
                profile.streaming_protocol == static_cast<std::int32_t>(OutputStreamingProtocol::Rtmps));
    default:
        return false;
    }
}

// Maps a listed word to its stored number; false for any other text (case counts).
template <std::size_t N>
bool FindWord(const std::array<std::pair<std::wstring_view, std::int32_t>, N>& words, std::wstring_view text,
              std::int32_t& value) noexcept
{
    // The output value is written only on a match; an unknown word leaves the profile's former
    // number in place.
    for (const auto& [word, number] : words)
    {
        if (word == text)
        {
            value = number;
            return true;
        }
    }
    return false;
}

// Stores the host without white space at both ends when it is plain.
bool ApplyHost(std::wstring& field, std::wstring_view text)
{
    // Trimming comes before the check, so " studio " is stored as "studio". A text of blanks only
    // becomes empty and is refused, although the row's minimum is 0.
    std::wstring host = TrimWhitespace(text);
    if (!IsPlainOutputHost(host))
    {
        return false;
    }
    field = std::move(host);
    return true;
}

// Writes one checked entry into the row's field; false when the value is not one the
// field takes.
bool ApplyTransportEntry(OutputProfileRecord& profile, const OutputTransportOptionRow& row,
                         const OutputProfileTransportEntry& entry)
{
    // Each family has its own words: "rendezvous" is accepted for SRT but fails for MPEG-TS, which
    // lists only caller and listener.
    static constexpr std::array<std::pair<std::wstring_view, std::int32_t>, 2> kMpegTsModes{
        {{L"caller", 1}, {L"listener", 2}}};
    static constexpr std::array<std::pair<std::wstring_view, std::int32_t>, 3> kSrtModes{
        {{L"caller", 1}, {L"listener", 2}, {L"rendezvous", 3}}};
    static constexpr std::array<std::pair<std::wstring_view, std::int32_t>, 3> kRistProfiles{
        {{L"simple", 0}, {L"main", 1}, {L"advanced", 2}}};
    // The ranges of the tables keep every integer within the 32-bit fields' bit width.
    const auto integer = static_cast<std::int32_t>(static_cast<std::uint32_t>(entry.integer));
    // Has no default case: an option id without a case reaches the final return and is refused. A
    // new table row therefore needs a case here as well.
    switch (row.id)
    {
    case Option::MpegTsTransportMode:
        return FindWord(kMpegTsModes, entry.text, profile.network_mode);
    case Option::MpegTsHost:
        return ApplyHost(profile.network_host, entry.text);
    case Option::MpegTsPort:
        profile.network_port = integer;
        return true;
    case Option::MpegTsLocalPort:
        profile.network_local_port = integer;
        return true;
    case Option::MpegTsRtcpPort:
        profile.network_rtcp_port = integer;
        return true;
    case Option::MpegTsLocalRtcpPort:
        profile.network_local_rtcp_port = integer;
        return true;
    case Option::IpVersion:
        // The row's range of 0 to 6 is wider than the accepted set. A 5 passes the range check and
        // is stopped here.
        if (integer != 0 && integer != 4 && integer != 6)
        {
            return false;
        }
        profile.network_ip_family = integer;
        return true;
    case Option::BindAddress:
        // An empty text is accepted and clears the address.
        profile.network_bind_ip_address = entry.text;
        return true;
    case Option::MpegTsPacketSize:
        profile.network_packet_size = integer;
        return true;
    case Option::MpegTsBufferSizeBytes:
        profile.network_buffer_size_bytes = integer;
        return true;
    case Option::MpegTsTimeToLive:
        profile.network_ttl = integer;
        return true;
    case Option::MpegTsDscp:
        profile.network_dscp = integer;
        return true;
    case Option::MpegTsConnectTimeoutMs:
        profile.network_connect_timeout_ms = integer;
        return true;
    case Option::MpegTsListenTimeoutMs:
        profile.network_listen_timeout_ms = integer;
        return true;
    case Option::TcpKeepAlive:
        profile.network_tcp_keep_alive = entry.flag;
        return true;
    case Option::TcpNoDelay:
        profile.network_tcp_no_delay = entry.flag;
        return true;
    case Option::SrtTransportMode:
        return FindWord(kSrtModes, entry.text, profile.srt_mode);
    case Option::SrtHost:
        return ApplyHost(profile.srt_host, entry.text);
    case Option::SrtPort:
        profile.srt_port = integer;
        return true;
    case Option::SrtEncryptionKeyLength:
        // A length of 0 also means that OutputProfileSecretPurpose asks for no SRT secret.
        profile.srt_encryption_key_length = integer;
        return true;
    case Option::SrtLatencyMs:
        // A latency above 2147483647 arrives with its 32 bits kept but its sign changed:
        // 4294967295 is -1 in the narrowed integer.
        profile.srt_latency_ms = integer;
        return true;
    case Option::SrtPeerLatencyMs:
        profile.srt_peer_latency_ms = integer;
        return true;
    case Option::RistHost:
        return ApplyHost(profile.rist_host, entry.text);
    case Option::RistPort:
        profile.rist_port = integer;
        return true;
    case Option::RistProfile:
        return FindWord(kRistProfiles, entry.text, profile.rist_profile);
    case Option::RistBufferMs:
        profile.rist_buffer_ms = integer;
        return true;
    case Option::RistFifoSize:
        profile.rist_fifo_size = integer;
        return true;
    case Option::RistPacketSize:
        profile.rist_packet_size = integer;
        return true;
    case Option::RistEncryptionKeyLength:
        // As with SRT, 0 means that no RIST secret is asked for.
        profile.rist_encryption_key_length = integer;
        return true;
    }
    return false;
}

// Whether the entry's value fits its row before it is applied.
bool EntryFitsRow(const OutputProfileRecord& profile, const OutputTransportOptionRow& row,
                  const OutputProfileTransportEntry& entry) noexcept
{
    // Comes first because the later checks read the member that belongs to the row's type.
    if (entry.value_type != row.value_type)
    {
        return false;
    }
    // The family check admits UDP, TCP and RTP profiles to one table; this narrows single rows. A
    // UDP profile, for example, can set neither tcpKeepAlive nor rtcpPort.
    if ((row.restriction == kOutputTransportTcpOnly && profile.kind != kTcpMpegTs) ||
        (row.restriction == kOutputTransportRtpOnly && profile.kind != kRtpMpegTs))
    {
        return false;
    }
    if (row.value_type == kText)
    {
        // Length counts wchar_t units of the text as sent, before a host is trimmed: with a
        // maximum of 512, blanks around a host count too.
        return static_cast<std::int64_t>(entry.text.size()) <= row.maximum &&
               std::none_of(entry.text.begin(), entry.text.end(), Text::IsWideControl);
    }
    if (row.value_type == kInteger)
    {
        return entry.integer >= row.minimum && entry.integer <= row.maximum;
    }
    return true;
}

// The direct render section bits with the fields each of them covers.
void CopyDirectSection(DirectRenderSettings& target, const DirectRenderSettings& source, std::uint32_t section)
{
    // Takes a single section bit, not a mask. A value that matches no case returns early and
    // leaves the target's bits as they were.
    switch (section)
    {
    case kDirectRenderVideoSection:
        // Size and frame rate sit outside video_details but belong to the same section, so the
        // four fields must move together.
        target.width = source.width;
        target.height = source.height;
        target.frame_rate = source.frame_rate;
        target.video_details = source.video_details;
        break;
    case kDirectRenderAudioSection:
        target.audio_details = source.audio_details;
        break;
    case kDirectRenderCodecSection:
        target.codec_details = source.codec_details;
        break;
    case kDirectRenderColorSection:
        target.color_details = source.color_details;
        break;
    case kDirectRenderResizeSection:
        target.resize_details = source.resize_details;
        break;
    default:
        return;
    }
    // The bit is set whether or not the source has it. Callers therefore test the source's bit
    // first, or take the bit away again as ClearDirectSection does.
    target.sections |= section;
}

void ClearDirectSection(DirectRenderSettings& target, std::uint32_t section)
{
    // Copies the values of a fresh settings object over the section, so no old values remain
    // behind a cleared bit.
    DirectRenderSettings cleared;
    cleared.sections = 0;
    CopyDirectSection(target, cleared, section);
    // Must follow the copy, which has just set this bit.
    target.sections &= ~section;
}

// The order must match PresetIds: ApplyRenderComponents uses one index for both, so index 1 means
// audio in each.
constexpr std::uint32_t kDirectSections[] = {kDirectRenderVideoSection, kDirectRenderAudioSection,
                                             kDirectRenderCodecSection, kDirectRenderColorSection,
                                             kDirectRenderResizeSection};

// The five preset ids of a render source, in the order video, audio, codec, colour, resize.
template <typename Record> std::array<const std::wstring*, 5> PresetIds(const Record& record) noexcept
{
    return {&record.video_preset_id, &record.audio_preset_id, &record.codec_profile_id, &record.video_color_profile_id,
            &record.resize_policy_id};
}

// Chosen over the template for a profile that is not const, which yields pointers the callers can
// write through. They point into the record and last only as long as it does.
std::array<std::wstring*, 5> PresetIds(OutputProfileRecord& record) noexcept
{
    return {&record.video_preset_id, &record.audio_preset_id, &record.codec_profile_id, &record.video_color_profile_id,
            &record.resize_policy_id};
}

// Takes over the presets and the direct sections the profile lacks from the layout or
// render profile it rendered with until now.
template <typename Source> void InheritRenderSource(OutputProfileRecord& profile, const Source& source)
{
    // The preset ids are overwritten without a test, whereas direct sections are taken only where
    // the profile has none.
    const auto from = PresetIds(source);
    const auto to = PresetIds(profile);
    for (std::size_t i = 0; i < from.size(); ++i)
    {
        *to[i] = *from[i];
    }
    // The layout's own width and height are its canvas, not its direct video section.
    const DirectRenderSettings& direct = source;
    for (const std::uint32_t section : kDirectSections)
    {
        // If the profile has direct audio and the source has direct audio and codec, only the
        // codec section is copied.
        if ((profile.sections & section) == 0 && (direct.sections & section) != 0)
        {
            CopyDirectSection(profile, direct, section);
        }
    }
}

} // namespace

const wchar_t* OutputProfileSecretPurpose(const OutputProfileRecord& profile) noexcept
{
    // A linked account normally removes the need for a streaming secret, but these two account
    // subtypes still require one. The subtype is compared without regard to case.
    if (profile.kind == kBroadcast && profile.streaming_protocol != kLiveLan &&
        (profile.broadcast_account_id.empty() || EqualIgnoreCase(profile.broadcast_provider_subtype, L"XAccount") ||
         EqualIgnoreCase(profile.broadcast_provider_subtype, L"InstagramAccount")))
    {
        return kStreamingDestinationSecretPurpose;
    }
    if (profile.kind == kSrt && profile.srt_encryption_key_length != 0)
    {
        return kSrtDestinationSecretPurpose;
    }
    if (profile.kind == kRist && profile.rist_encryption_key_length != 0)
    {
        return kRistDestinationSecretPurpose;
    }
    // Null means that the profile in its present state uses no secret.
    return nullptr;
}

std::span<const OutputTransportOptionRow> OutputTransportOptions(std::int32_t family) noexcept
{
    // The spans refer to constant tables that live as long as the program, so callers may keep
    // them. An unknown family gives an empty span.
    switch (family)
    {
    case kOutputTransportFamilyMpegTs:
        return kOutputMpegTsOptions;
    case kOutputTransportFamilySrt:
        return kOutputSrtOptions;
    case kOutputTransportFamilyRist:
        return kOutputRistOptions;
    case kOutputTransportFamilyRtmp:
        return kOutputRtmpOptions;
    default:
        return {};
    }
}

bool IsPlainOutputHost(std::wstring_view host) noexcept
{
    // The length and null character tests apply to both branches below, names as well as
    // addresses.
    if (host.empty() || host.size() > kMaximumHostLength || host.find(L'\0') != std::wstring_view::npos)
    {
        return false;
    }
    // Without a colon the text counts as a name and only its characters are checked. A dotted IPv4
    // address passes this way, since digits and dots are allowed.
    if (host.find(L':') == std::wstring_view::npos)
    {
        return IsHostName(host);
    }
    std::wstring_view address = host;
    // Brackets come off only as a pair and before the zone is split, so a closing bracket cannot
    // end up in the zone. A single bracket stays and is left to the checks below.
    if (address.size() >= 2 && address.front() == L'[' && address.back() == L']')
    {
        address = address.substr(1, address.size() - 2);
    }
    if (const std::size_t percent = address.find(L'%'); percent != std::wstring_view::npos)
    {
        // The zone is the part after the first percent sign. It must not be empty and follows the
        // same character rule as a host name.
        const std::wstring_view zone = address.substr(percent + 1);
        if (zone.empty() || !IsHostName(zone))
        {
            return false;
        }
        address = address.substr(0, percent);
    }
    // Reaching this point means the text had a colon, so nothing but an IPv6 address will do. A
    // name with a port, such as "studio:9000", is refused.
    return Orvex::Platform::Foundation::ClassifyIpAddress(address) == Orvex::Platform::Foundation::IpAddressKind::IPv6;
}

void ApplyRenderComponents(OutputProfileRecord& profile, const OutputProfileRenderSelection& selection,
                           const DirectRenderSettings& direct)
{
    const auto given = PresetIds(selection);
    const auto ids = PresetIds(profile);
    for (std::size_t i = 0; i < given.size(); ++i)
    {
        // An empty id means that the edit leaves this component alone, including its direct
        // section.
        if (!given[i]->empty())
        {
            *ids[i] = *given[i];
            // Removes the old direct values along with the old preset, so they do not remain
            // beside the newly chosen one.
            ClearDirectSection(profile, kDirectSections[i]);
        }
    }
    // Runs after the preset loop on purpose of order: if an edit gives both a preset and direct
    // values for a component, the id is stored and the direct values stay. In reverse, the preset
    // loop would clear them.
    for (const std::uint32_t section : kDirectSections)
    {
        if ((direct.sections & section) != 0)
        {
            CopyDirectSection(profile, direct, section);
        }
    }
}

CoreResult ApplyOutputRenderSelection(const DomainSnapshot& snapshot,
                                      const std::vector<LayoutPresetOptionRecord>& presetOptions,
                                      OutputProfileRecord& profile, const OutputProfileRenderSelection& selection)
{
    // Saved before the mode is overwritten, because the later branches depend on what the profile
    // rendered with until now.
    const std::int32_t previousMode = profile.render_settings_mode;
    if (selection.mode == kOutputRenderActiveLayout && profile.kind == kRecording)
    {
        // A recording with an alpha mode other than empty or "None" cannot follow the active
        // layout. The test precedes the assignment, so a refusal leaves the profile unchanged.
        if (!profile.alpha_channel_mode.empty() && profile.alpha_channel_mode != L"None")
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.3ec30d2a2170c7b8", profile.id);
        }
        profile.render_settings_mode = kOutputRenderActiveLayout;
        return CoreOk();
    }
    profile.render_settings_mode = selection.mode;
    if (selection.mode == kOutputRenderActiveLayout)
    {
        return CoreOk();
    }
    if (selection.mode == kOutputRenderSavedProfile)
    {
        // The workspace checks the reference when the profile is stored.
        profile.render_profile_id = selection.render_profile_id;
        return CoreOk();
    }
    // The profile already has its own components, so the selection is laid over them and nothing
    // is inherited.
    if (previousMode >= kOutputRenderDirectSettings)
    {
        ApplyRenderComponents(profile, selection, selection.direct_settings);
        return CoreOk();
    }
    if (previousMode == kOutputRenderSavedProfile)
    {
        // Searches with the reference the profile still holds, not with the one in the selection.
        // If the render profile is gone, the failure returns after the mode has been changed.
        const auto source = std::find_if(snapshot.render_profiles.begin(), snapshot.render_profiles.end(),
                                         [&](const RenderProfileRecord& render) { return render.id == profile.render_profile_id; });
        if (source == snapshot.render_profiles.end())
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"native.6750c50c53c9b6b5", profile.render_profile_id);
        }
        InheritRenderSource(profile, *source);
    }
    else
    {
        // A profile that followed the layout takes its values from the active layout of its own
        // collection; active layouts of other collections do not count.
        const auto source = std::find_if(snapshot.layouts.begin(), snapshot.layouts.end(), [&](const LayoutRecord& layout) {
            return layout.is_active && layout.collection_id == profile.collection_id;
        });
        if (source == snapshot.layouts.end())
        {
            return Localization::Failure(CoreErrorCode::NotFound,
                                         L"automation.output.read.unavailable.CoreSession.ApplyOutputRenderSelection");
        }
        InheritRenderSource(profile, *source);
    }
    // Has to come after inheriting, so that the components named in the edit replace the inherited
    // ones and the rest keep the former picture and sound.
    ApplyRenderComponents(profile, selection, selection.direct_settings);
    // Applies only if the video preset came from the layout: the edit named none, and no direct
    // video section is set that would already carry the values.
    if (previousMode == kOutputRenderActiveLayout && selection.video_preset_id.empty() &&
        (profile.sections & kDirectRenderVideoSection) == 0)
    {
        // A layout preset meant for another destination is carried as direct values, so
        // the output keeps the picture it had without naming a preset it may not use.
        const LayoutPresetOptionRecord* video =
            FindLayoutPresetOption(presetOptions, LayoutPresetOptionKind::VideoPreset, profile.video_preset_id);
        // An id that is not among the given options yields null and is kept as inherited.
        if (video != nullptr && !LayoutPresetAppliesToOutput(*video, profile, BroadcastProviderCatalog()))
        {
            ApplyRenderComponents(profile, selection,
                                  DirectRenderForComponentPreset(LayoutPresetOptionKind::VideoPreset, video->details,
                                                                 video->width, video->height, video->frameRate));
        }
    }
    return CoreOk();
}

CoreResult ApplyOutputTransportOptions(OutputProfileRecord& profile, const OutputProfileTransportEdit& edit)
{
    // Refuses a mismatched family before a field is touched.
    if (!FamilyFitsProfile(edit.family, profile))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"automation.output.profile.external.kindMismatch");
    }
    const std::span<const OutputTransportOptionRow> table = OutputTransportOptions(edit.family);
    // Names may not repeat, so a valid edit never has more entries than the table has rows. The
    // RTMP table has 3, so 4 entries fail without being looked at.
    if (edit.entries.empty() || edit.entries.size() > table.size())
    {
        return InvalidTransportOptions();
    }
    std::vector<Option> seen;
    seen.reserve(edit.entries.size());
    for (const OutputProfileTransportEntry& entry : edit.entries)
    {
        const auto row = std::find_if(table.begin(), table.end(),
                                      [&](const OutputTransportOptionRow& candidate) { return entry.name == candidate.name; });
        // The order of these tests matters: the row must exist before it is read, and the value
        // must be in range before it is narrowed and stored. Entries ahead of a failing one have
        // already been written to the profile.
        if (row == table.end() || std::find(seen.begin(), seen.end(), row->id) != seen.end() ||
            !EntryFitsRow(profile, *row, entry) || !ApplyTransportEntry(profile, *row, entry))
        {
            return InvalidTransportOptions();
        }
        seen.push_back(row->id);
    }
    return CoreOk();
}

CoreResult ApplyOutputAudioTrackEdit(const DomainSnapshot& snapshot, OutputProfileRecord& profile,
                                     const OutputProfileAudioTrackEdit& edit)
{
    if (!profile.include_audio)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"automation.output.profile.audioTrack.disabled");
    }
    std::vector<AudioTrackRouteRecord>& tracks = profile.audio_tracks;
    std::size_t index = 0;
    if (edit.operation == kOutputAudioTrackAdd)
    {
        // With 63 tracks one more can be added; with 64 the edit is refused.
        if (tracks.size() >= kMaximumAudioTracks)
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.c2bb363bce5d6b8f");
        }
        AudioTrackRouteRecord added;
        // The new track goes to the end: with 3 tracks present it gets number 4 and the name
        // "Track 4", which a name in the same edit replaces below.
        added.track_number = static_cast<std::int32_t>(tracks.size() + 1);
        added.name = L"Track " + std::to_wstring(added.track_number);
        tracks.push_back(std::move(added));
        index = tracks.size() - 1;
    }
    else
    {
        // Track numbers start at 1, so the bounds are checked before 1 is subtracted for the
        // index. With 3 tracks, 0 and 4 are refused.
        if (edit.track_number < 1 || edit.track_number > tracks.size())
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"automation.output.profile.audioTrack.unavailable");
        }
        index = edit.track_number - 1;
        if (edit.operation == kOutputAudioTrackRemove)
        {
            // A profile that includes audio keeps at least one track.
            if (tracks.size() == 1)
            {
                return Localization::Failure(CoreErrorCode::InvalidState, L"native.bed2cecd6fd73e65");
            }
            // The workspace numbers the remaining tracks from 1 again when it stores them.
            tracks.erase(tracks.begin() + static_cast<std::ptrdiff_t>(index));
            // Removal ends here, so other fields sent with the edit are ignored and the duplicate
            // check is skipped.
            return CoreOk();
        }
    }
    // Taken only after a possible push_back, which may move the tracks in memory and would
    // invalidate an earlier reference.
    AudioTrackRouteRecord& track = tracks[index];
    // Fields that the edit does not carry keep their value, or the default in the case of a new
    // track.
    if (edit.name)
    {
        track.name = *edit.name;
    }
    if (edit.delay_ms)
    {
        track.delay_ms = *edit.delay_ms;
    }
    if (edit.assignment)
    {
        // Only an input assignment is looked up here: its source must exist, must not be a private
        // layer source and must be available in the profile's collection. Other kinds are stored
        // as given.
        if (edit.assignment->kind == kAudioTrackAssignmentInput)
        {
            const SourceDefinitionRecord* source = FindSourceDefinition(snapshot, edit.assignment->id);
            if (source == nullptr || VirtualSets::IsPrivateLayerSource(*source) ||
                !SourceAvailableInCollection(*source, profile.collection_id))
            {
                return Localization::Failure(CoreErrorCode::NotFound,
                                             L"automation.output.profile.audioTrack.inputUnavailable");
            }
        }
        track.assignment_kind = edit.assignment->kind;
        track.assignment_id = edit.assignment->id;
        // The workspace names the route when it stores the profile.
        track.assignment_display_name.clear();
    }
    // Looks at all tracks after the change, since a duplicate concerns the edited track together
    // with another. It also runs when only a name or delay was edited, and a failure returns with
    // the edit already in the record.
    const OutputAudioDeliveryPlan plan = ResolveOutputAudioDeliveryPlan(profile.kind, profile.recording_format, tracks);
    if (plan.duplicateRouteCount != 0)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"automation.output.profile.audioTrack.duplicate");
    }
    return CoreOk();
}

} // namespace Orvex::Native::Core
