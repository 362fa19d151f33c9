#pragma once

#include "tools/plan/FfmpegToolPlan.h"
#include "tools/src/ToolOperationQueue.h"

#include <cstdint>
#include <string>
#include <string_view>

// An FFmpeg plan run as a tool job: the program runs as a child process, its progress
// is read from the "-progress" lines on its standard error, and the way it ended
// becomes the job's result. Neither its exit code nor its output reaches the user.
namespace Orvex::Native::Tools::Media
{

class FfmpegToolRunner
{
public:
    // Unterminated standard error text kept at most: a child that never ends a line
    // cannot grow it without limit.
    static constexpr std::size_t MaximumPendingErrorBytes = 8192;

    // The job function of the plan; it owns its copy. Nothing runs until the queue calls it.
    static ToolJobFunction Create(FfmpegToolPlan plan);

    // Reports one progress line of the child; every other line is ignored.
    static void ProcessProgressLine(std::wstring_view line, std::uint64_t totalMs, const ToolJobExecution& execution);
};

// The text of `key` in the interface language, through the runtime; the fallback for
// an empty key. Throws std::runtime_error("Application text is unavailable.") when
// the runtime refuses the lookup.
std::wstring ResolveToolUiText(std::wstring_view key, std::wstring_view fallback);

} // namespace Orvex::Native::Tools::Media
