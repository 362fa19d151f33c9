#pragma once

// An output profile names five layout preset options instead of storing encoder
// numbers; their details texts carry the values. This turns the five ids and the layout
// into the render profile the output sessions are configured with, and joins the
// pieces of the fingerprints that tell a session rebuild whether a running output
// changed.

#include "runtime/core/catalogs/LayoutPresetCatalog.h"
#include "runtime/core/domain/LayoutRecords.h"
#include "runtime/core/domain/OutputProfileRecords.h"
#include "runtime/output/OutputResult.h"
#include "runtime/output/OutputSessionRecords.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Output
{

struct OutputRenderProfileState
{
    // Carries the five preset ids and the layout's capture size and rate as well.
    OutputRenderProfileConfig config;
    // The size and rate the output renders at: the layout's or the video preset's.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t frameRateNumerator = 0;
    std::uint32_t frameRateDenominator = 0;
};

// `state` starts from the render profile defaults; on failure the caller discards it.
// The layout's own direct render settings win over the options (as everywhere a
// preset is resolved). With `useLayoutSettings` the output size and rate are the
// layout's, otherwise the video preset's (whose rate is whole frames per second).
OutputResult
ResolveOutputRenderProfileStateFromPresetIds(const std::vector<Core::LayoutPresetOptionRecord>& presetOptions,
                                             const Core::LayoutRecord& layout, std::wstring_view videoPresetId,
                                             std::wstring_view audioPresetId, std::wstring_view codecProfileId,
                                             std::wstring_view colorProfileId, std::wstring_view resizePolicyId,
                                             bool useLayoutSettings, OutputRenderProfileState& state);

// The decimal number written just before the first `marker` (both compared without
// case, white space between them allowed): "48000 Hz" with " hz" gives 48000. False,
// with `value` untouched, for no or an empty marker, a marker at the start, no digits
// or a number past 32 bits.
bool TryParseUInt32BeforeMarker(std::wstring_view text, std::wstring_view marker, std::uint32_t& value);

// The pixel format, matrix, primaries, range and (where it resolves) transfer of a
// colour profile option, as FFmpeg names them.
OutputResult ResolveOutputColorProfile(const Core::LayoutPresetOptionRecord& colorProfile,
                                       OutputRenderProfileConfig& config);

// The FFmpeg transfer characteristic of a colour space text ("Rec. 2100 (PQ)" gives
// "smpte2084"); false with `name` unchanged when the text names none.
bool ResolveFfmpegTransferFunction(std::wstring_view spaceText, std::wstring& name);

// U+001E goes before every piece but the first, an empty piece included.
inline constexpr wchar_t kNetworkFingerprintSeparator = L'\x1E';
// U+001F follows every piece.
inline constexpr wchar_t kAudioTrackFingerprintSeparator = L'\x1F';

void AppendNetworkFingerprintPiece(std::wstring& fingerprint, bool firstPiece, std::wstring_view piece);
void AppendAudioTrackFingerprintPiece(std::wstring& fingerprint, std::wstring_view piece);

// The network settings a UDP, TCP or RTP MPEG-TS output runs with, as one text; empty
// for every other kind.
std::wstring BuildNetworkOutputFingerprint(const Core::OutputProfileRecord& profile);

} // namespace Orvex::Native::Output
