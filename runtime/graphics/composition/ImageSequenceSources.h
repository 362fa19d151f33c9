#pragma once

#include "runtime/graphics/renderstate/SceneRecords.h"

#include <cstdint>
#include <filesystem>
#include <span>

// Image sequences: numbered image files played at a frame rate, the frame to show chosen
// from the provider's playback state or the render time.
namespace Orvex::Native::Graphics::GeneratedSources
{

struct ImageSequencePlan
{
    std::filesystem::path Path;
    std::uint32_t NaturalWidth = 0;
    std::uint32_t NaturalHeight = 0;
    std::uint64_t FrameIndex = 0;
    bool Hidden = true;
    std::uint64_t FrameDurationNanoseconds = 1;
    std::uint64_t Hash = 0;
};

ImageSequencePlan BuildImageSequencePlan(const SceneRenderSource& source, double timeSeconds);

// The first frame's path with its trailing number advanced by the index, zero-padded to
// the number's length; empty when the stem ends in no digits or the number overflows.
std::filesystem::path ImageSequenceFramePath(const std::filesystem::path& first, std::uint64_t frameIndex);

// The frame of an animated asset shown after the elapsed time, given each frame's duration
// and their total in nanoseconds; the animation repeats.
std::size_t ResolveTimedFrameIndex(std::span<const std::uint64_t> durations, std::uint64_t total, double elapsedSeconds);

} // namespace Orvex::Native::Graphics::GeneratedSources
