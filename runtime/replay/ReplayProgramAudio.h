#pragma once

// The program channel's recorded sound shaped for the mix: the ranges a playing
// channel moved over since the last tick, and the blocks of those ranges turned round
// for reverse play, folded to stereo and slowed down by interpolation.

#include "runtime/replay/ReplayAudioBlockReading.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Orvex::Native::Replay
{

// The most frames one slowed-down block may grow to.
inline constexpr std::int64_t kReplayProgramAudioMaximumFrames = 4'800'000;

// The half-open spans between the last position and the new one, in the order they
// are heard: forward, a jump back means a loop (the tail [last, end) then the head
// [start, now)); backwards the mirror of that. Nothing when the position stood still.
std::vector<std::pair<std::int64_t, std::int64_t>> ReplayProgramAudioSpans(std::int64_t last, std::int64_t now,
                                                                           std::int64_t rangeStart,
                                                                           std::int64_t rangeEnd, bool reverse);

// The blocks as the program input takes them: with `reverse` in reverse order, each
// block's frames reversed; 32-bit float stereo kept, four channels folded to two, any
// other layout dropped; below 100 percent stretched by linear interpolation (dropped
// below 1 percent or when the stretched block would pass the frame limit).
std::vector<ReplayDecodedAudioBlock> PrepareReplayProgramAudioBlocks(std::vector<ReplayDecodedAudioBlock> blocks,
                                                                     bool reverse, std::int32_t speedPercent);

// A block's duration: its own, or its frames at its rate, else 0.
std::int64_t ReplayAudioBlockDuration(const ReplayDecodedAudioBlock& block) noexcept;

} // namespace Orvex::Native::Replay
