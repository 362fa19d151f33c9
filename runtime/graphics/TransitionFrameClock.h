#pragma once

#include <cstdint>

// The clock of every graphics transition: time is counted in frames rendered by the
// render thread, and a length in milliseconds becomes a whole number of frames of the
// session's frame rate. Program, preview, item, arrangement, preset, channel layer,
// guest screen and spotlight transitions all use these rules, so one length lasts the
// same number of frames whatever animates it.
namespace Orvex::Native::Graphics
{

// Frames a duration of `milliseconds` lasts at numerator/denominator frames per second:
// ceil(numerator x ms / (denominator x 1000)), exact, at least 1. A rate part of 0
// counts as 1, a negative duration as 0, and durations above 2^32 - 1 ms as 2^32 - 1.
std::uint64_t FrameClockDurationFrames(std::uint32_t numerator, std::uint32_t denominator,
                                       std::int64_t milliseconds) noexcept;

// Frames elapsed at `frame` since `startFrame`; 0 when the frame lies before the start.
constexpr std::uint64_t FrameClockElapsedFrames(std::uint64_t startFrame, std::uint64_t frame) noexcept
{
    return frame < startFrame ? 0 : frame - startFrame;
}

} // namespace Orvex::Native::Graphics
