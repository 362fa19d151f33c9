#pragma once

// What the NDI and OMT sender sessions share besides the pacer: the FourCC a frame is
// sent with, the one metadata text that describes the output, and the timing
// statistics and anomaly rings of their diagnostics block.
#include "orvex/runtime/media_records.h"
#include "runtime/output/OutputSessionRecords.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Audio
{
struct AudioOutputTapBlock;
}

namespace Orvex::Native::Output
{

// The FourCC (its four letters in memory order) an NDI frame of `format` is sent with;
// 0 for formats NDI does not take. The alpha mode is opaque only when it is "None" in
// any ASCII case.
std::uint32_t ResolveNdiVideoFourCc(OrvexRuntimePixelFormat format, std::wstring_view alphaChannelMode) noexcept;

// The four letters of a FourCC, for messages and tests.
std::string FourCcText(std::uint32_t fourCc);

enum class SenderMetadataFlavor
{
    Ndi,
    Omt,
};

// One empty XML element naming the product, the feed, the picture and whether audio
// goes with it. Only OMT names the provider preview feed; NDI reports it as the
// program.
std::string SenderSessionMetadataText(SenderMetadataFlavor flavor, const OutputSessionSnapshot& snapshot);

// Adds one value; over the threshold only when strictly greater.
void RecordTiming(OutputNdiTimingStatistics& statistics, std::uint64_t valueNs, std::uint64_t thresholdNs) noexcept;

// Keeps an anomaly with flags in the ring of its kind: within one 2-second window only
// the most severe one survives, so a burst cannot push older windows out.
void RetainAnomaly(OutputNdiDiagnosticsSnapshot& diagnostics, OutputNdiTimingAnomaly anomaly) noexcept;

// A sender's frame length: max(1, the rounded frame length) with a zero rate term read
// as 1.
std::uint64_t SenderFrameIntervalNs(std::uint32_t rateNumerator, std::uint32_t rateDenominator) noexcept;

// Resizes `planar` to channels x frames and writes the interleaved samples channel
// after channel: sample i of channel c at c x frames + i.
void MakePlanarSenderAudio(const Audio::AudioOutputTapBlock& block, std::vector<float>& planar);

// The monotonic instant of the block's first sample: its media time carried onto the
// host clock by the block's clock observation. False when the observation or either
// media time cannot be used, or the instant would fall outside 0..2^63-1.
bool AudioBlockHostNanoseconds(const Audio::AudioOutputTapBlock& block, long double& hostNs) noexcept;

} // namespace Orvex::Native::Output
