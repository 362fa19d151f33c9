#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/catalogs/LayoutPresetCatalog.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/domain/OutputProfileEditRecords.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// The rules of a partial output profile edit: render selection, transport options and
// audio tracks. Each changes only the record it is given; on failure the record may
// hold part of the change and the caller drops it.
namespace Orvex::Native::Core
{

// The purposes an output profile's shared secret is stored under.
inline constexpr wchar_t kStreamingDestinationSecretPurpose[] = L"output.streaming.stream-key";
inline constexpr wchar_t kSrtDestinationSecretPurpose[] = L"output.srt.passphrase";
inline constexpr wchar_t kRistDestinationSecretPurpose[] = L"output.rist.password";

// The purpose the profile's secret belongs under; null when the profile takes none (a
// broadcast tied to an account that supplies its own key, Live LAN, an unencrypted SRT
// or RIST sender and every other kind).
const wchar_t* OutputProfileSecretPurpose(const OutputProfileRecord& profile) noexcept;

// Option ids of the transport tables; the values are fixed.
enum class OutputTransportOption : std::int32_t
{
    MpegTsTransportMode = 0,
    MpegTsHost = 1,
    MpegTsPort = 2,
    MpegTsLocalPort = 3,
    MpegTsRtcpPort = 4,
    MpegTsLocalRtcpPort = 5,
    IpVersion = 6,
    BindAddress = 7,
    MpegTsPacketSize = 8,
    MpegTsBufferSizeBytes = 9,
    MpegTsTimeToLive = 10,
    MpegTsDscp = 11,
    MpegTsConnectTimeoutMs = 12,
    MpegTsListenTimeoutMs = 13,
    TcpKeepAlive = 14,
    TcpNoDelay = 15,
    SrtTransportMode = 16,
    SrtHost = 17,
    SrtPort = 18,
    SrtEncryptionKeyLength = 19,
    SrtLatencyMs = 20,
    SrtPeerLatencyMs = 21,
    RistHost = 22,
    RistPort = 23,
    RistProfile = 24,
    RistBufferMs = 25,
    RistFifoSize = 26,
    RistPacketSize = 27,
    RistEncryptionKeyLength = 28,
};

// Rows allowed for every kind of the family, only for TCP MPEG-TS, only for RTP MPEG-TS.
inline constexpr std::int32_t kOutputTransportAnyKind = 0;
inline constexpr std::int32_t kOutputTransportTcpOnly = 1;
inline constexpr std::int32_t kOutputTransportRtpOnly = 2;

// One allowed option. For integers `minimum` and `maximum` bound the value, for texts
// `maximum` is the longest length in characters; flags carry 0 and 0.
struct OutputTransportOptionRow
{
    OutputTransportOption id;
    const wchar_t* name;
    // The host editor's label; the engine itself never shows it.
    const wchar_t* label_key;
    std::int32_t value_type;
    std::int32_t restriction;
    std::int64_t minimum;
    std::int64_t maximum;
};

// The allowed options of a family (1 MPEG-TS, 2 SRT, 3 RIST, 4 RTMP); empty for any other.
std::span<const OutputTransportOptionRow> OutputTransportOptions(std::int32_t family) noexcept;

// A host name of letters (any script), digits, "-", "." and "_", or a numeric IPv6
// address, bracketed or not, with an optional zone; 1 to 512 characters. A scheme, a
// port, a path, a space or a user part is never plain.
bool IsPlainOutputHost(std::wstring_view host) noexcept;

// For each of the five preset ids the selection gives, the record takes it and drops
// its direct section of that component; then every section of `direct` is copied in.
void ApplyRenderComponents(OutputProfileRecord& profile, const OutputProfileRenderSelection& selection,
                           const DirectRenderSettings& direct);

// Switches the profile to the layout's render settings, a saved render profile or
// custom presets; custom presets start from what the profile used until now (the
// active layout's or the render profile's presets and direct sections).
CoreResult ApplyOutputRenderSelection(const DomainSnapshot& snapshot,
                                      const std::vector<LayoutPresetOptionRecord>& presetOptions,
                                      OutputProfileRecord& profile, const OutputProfileRenderSelection& selection);

// Applies the entries in order after checking each against its family's table.
CoreResult ApplyOutputTransportOptions(OutputProfileRecord& profile, const OutputProfileTransportEdit& edit);

// Adds, updates or removes one audio track; a route already used by another track fails.
CoreResult ApplyOutputAudioTrackEdit(const DomainSnapshot& snapshot, OutputProfileRecord& profile,
                                     const OutputProfileAudioTrackEdit& edit);

} // namespace Orvex::Native::Core
