#pragma once

// The last segment of an input that was not stopped cleanly is left as the interrupted
// muxer wrote it. The repair copies every stream of it, without re-encoding, into a new
// file of the same container with the staged `ffmpeg` program and puts that copy in
// its place; the segment's index files stay as they are.

#include "runtime/replay/ReplayResult.h"

#include <cstdint>
#include <filesystem>

namespace Orvex::Native::Replay
{

// Blocks until the child has ended: up to 30 s (the wait's time-out), then it is
// killed and the result has code InvalidState. On failure `mediaPath` is unchanged
// and the temporary copy is gone.
ReplayResult RecoverInterruptedReplayContainerFile(const std::filesystem::path& mediaPath,
                                                   const std::filesystem::path& ffmpegFolder);

namespace Detail
{

// As above, with the wait bounded by `waitMilliseconds`.
ReplayResult RecoverInterruptedReplayContainerFile(const std::filesystem::path& mediaPath,
                                                   const std::filesystem::path& ffmpegFolder,
                                                   std::int64_t waitMilliseconds);

// "<stem>.recovered-<process id><extension>" beside `mediaPath`.
std::filesystem::path ReplayRecoveryTemporaryPath(const std::filesystem::path& mediaPath, std::uint32_t processId);

} // namespace Detail

} // namespace Orvex::Native::Replay
