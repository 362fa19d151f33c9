#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Orvex::Native::Media
{

// One FFmpeg input option (name without a leading dash).
struct FfmpegInputOption
{
    std::wstring name;
    std::wstring value;
    // The demuxer or protocol must consume it, or opening fails.
    bool required = false;
};

// How an input is opened. The default opens with FFmpeg's defaults, no time-out and
// no cancellation.
struct FfmpegInputOpenOptions
{
    // A demuxer to force; empty lets FFmpeg probe.
    std::wstring formatName;
    std::vector<FfmpegInputOption> options;
    // Asks the demuxer not to buffer.
    bool noBuffer = false;
    // True stops all blocking I/O of the input. Called on the reading thread.
    std::function<bool()> shouldInterrupt;
    // Bounds each blocking step (open, stream information, each read or seek); 0 is
    // no bound.
    std::uint32_t timeoutMilliseconds = 0;
};

} // namespace Orvex::Native::Media
