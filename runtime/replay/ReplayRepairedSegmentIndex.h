#pragma once

// A recording killed mid-segment has indexed frames the encoder still held: the
// repaired file ends a few frames before its ".vdata" index does. Reading the index
// as it stands would make the segment claim pictures and time it does not hold, so
// after a repair the indexes are cut back to what the file really holds.

#include "runtime/replay/ReplayResult.h"

#include <cstdint>
#include <filesystem>

namespace Orvex::Native::Replay
{

struct ReplayMediaVideoPacketCount
{
    ReplayResult result;
    std::uint64_t packets = 0;
};

// The packets of the first video stream of `mediaPath`, demuxed without decoding
// through the FFmpeg libraries of `ffmpegFolder`.
ReplayMediaVideoPacketCount CountReplayMediaVideoPackets(const std::filesystem::path& mediaPath,
                                                         const std::filesystem::path& ffmpegFolder);

// Cuts the segment's ".vdata" to its first `heldFrames` records and drops the ".adata"
// records that start at or after the end of the last kept frame (its start plus
// `frameInterval`). Indexes already within the file are left untouched; both files
// are flushed to the disk after a cut.
ReplayResult TrimReplaySegmentIndexes(const std::filesystem::path& mediaPath, std::uint64_t heldFrames,
                                      std::int64_t frameInterval);

} // namespace Orvex::Native::Replay
