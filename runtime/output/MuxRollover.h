#pragma once

// When a recording writer closes its file and goes on in the next one, and what the next
// one is called. A chunked recording starts a new chunk once the chunk length is reached;
// a recording whose disk ran low and got space back goes on in a part file beside the
// first (show.mp4, then show_part2.mp4). A recording with video only changes files at a
// key frame, so every file starts decodable.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace Orvex::Native::Output
{

enum class MuxRollover
{
    None,
    Part,  // continue in the next free part file
    Chunk, // continue in the next chunk of the chunk pattern
};

// What the writer knows as the next item arrives.
struct MuxRolloverState
{
    bool partRolloverRequested = false; // space was reclaimed on an unchunked recording
    bool recordsVideo = false;          // the session encodes video
    bool itemIsVideoKeyFrame = false;   // the item is a video packet that is a key frame
    bool chunked = false;
    bool muxerOpen = false;
    std::uint32_t chunkMinutes = 0;
    std::int64_t itemTimeNs = 0; // media time of the item
    std::int64_t firstPtsNs = 0; // media time at which the current file started
};

// A requested part rollover comes first; a chunk starts once the item lies a chunk
// length or more after the current file's start.
MuxRollover DecideRollover(const MuxRolloverState& state) noexcept;

// Whether a file exists; empty when the file system cannot tell.
using PathExistenceProbe = std::function<std::optional<bool>(const std::filesystem::path&)>;

// Asks the file system (a failure to tell gives empty).
std::optional<bool> FileSystemPathExists(const std::filesystem::path& path);

struct NextPartFile
{
    std::filesystem::path path;
    std::uint64_t partNumber = 0;
};

// The first part file from `partNumber` on that does not exist yet: the base's folder
// with stem + "_part" + number + extension. Empty when the probe cannot tell whether a
// name exists (the disk is failing; the recording must not overwrite a file).
std::optional<NextPartFile> NextFreePartFile(const std::filesystem::path& partBase, std::uint64_t partNumber,
                                             const PathExistenceProbe& exists);

} // namespace Orvex::Native::Output
