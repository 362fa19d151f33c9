#pragma once

// What the NDI and OMT sender sessions share besides the pacer: the FourCC a frame is
// sent with, the one metadata text that describes the output, and the timing
// statistics and anomaly rings of their diagnostics block.
#include "orvex/runtime/media_records.h"
#include "runtime/output/OutputSessionRecords.h"

#include <cstdint>
#include <string>
#include <string_view>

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

} // namespace Orvex::Native::Output
