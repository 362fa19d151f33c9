#pragma once

// How a mux session's writer talks to its destination through the FFmpeg muxer:
// which muxer a file path needs, which muxer and protocol options each destination
// gets, how much free space a recording needs and whether old recordings can make
// room, and how the media layer's results become output results.

#include "runtime/media/MediaResult.h"
#include "runtime/media/ffmpeg/FfmpegEncodedMux.h"
#include "runtime/output/OutputResult.h"
#include "runtime/output/OutputSessionRecords.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{
class RecordingFileCatalog;
}

namespace Orvex::Native::Output
{

// The FFmpeg muxer of a recording file, chosen by its extension ignoring case; empty
// when the extension is not a recording format.
std::wstring MuxerForPath(const std::filesystem::path& path);

// Command-line style arguments ("-key value", "-flag") as option pairs. Leading dashes
// are dropped; a key without a value gets "1"; the keys the session sets itself (map,
// f, an, vn, c:v, c:a, force_key_frames) are dropped with their values.
std::vector<Media::FfmpegMuxOption> ParseMuxArgumentList(const std::vector<std::wstring>& arguments);

// The connect time-out in effect for a destination: RTMP-family streams wait at least
// 15 s, because ingest servers are slow to answer under load.
std::uint32_t EffectiveConnectTimeoutMs(const OutputSessionSnapshot& snapshot) noexcept;

struct MuxBranchOptionContext
{
    // A stream destination rather than a file.
    bool network = false;
    // The broadcast backup writer rather than the primary writer.
    bool backupWriter = false;
    // Whether this FFmpeg's TCP protocol knows a local address option; without it a
    // configured bind address has already been refused at configuration.
    bool tcpHasLocalAddress = false;
};

// Adds the muxer and protocol options of the destination to `config`, whose target,
// muxer name, video flag and codec are already set. A RIST target loses its query:
// librist refuses those keys in the URL, so they travel as protocol options.
void AppendMuxBranchOptions(const OutputSessionSnapshot& snapshot, const MuxBranchOptionContext& context,
                            Media::FfmpegEncodedMuxConfig& config);

// Five seconds of media at the configured bitrates (625 bytes per kbit/s), never less
// than 128 MiB: what a recording needs free to finalize its file.
std::uint64_t RequiredRecordingBytes(std::uint32_t videoBitrateKbps, std::uint32_t audioBitrateKbps,
                                     std::size_t audioInputCount) noexcept;

enum class RecordingSpaceVerdict : std::uint32_t
{
    Enough = 0,
    // Enough once old recordings of the profile were removed.
    Reclaimed = 1,
    // Not enough, or the free space cannot be read.
    Insufficient = 2,
};

using FreeSpaceQuery = std::function<std::optional<std::uint64_t>(const std::filesystem::path& folder)>;

// Free bytes for new files in `folder` from the file system; empty when unknown.
std::optional<std::uint64_t> FileSystemFreeSpace(const std::filesystem::path& folder);

// Checks the free space of the target's folder (through `queryFreeSpace` when set) and,
// when reclaim is on and a catalog is given, removes the profile's oldest recordings
// one at a time until enough is free or a removal frees nothing.
RecordingSpaceVerdict CheckRecordingSpace(const std::filesystem::path& target, std::wstring_view outputProfileId,
                                          bool reclaimEnabled, bool chunked, Core::RecordingFileCatalog* catalog,
                                          std::uint64_t requiredBytes, const FreeSpaceQuery& queryFreeSpace);

// A media result as an output result: `fallback` stands in for an empty message, and
// a media result that stopped short (code 4) is marked as a media-layer failure.
OutputResult FromMediaResult(const Media::MediaResult& media, std::wstring_view fallback);

} // namespace Orvex::Native::Output
