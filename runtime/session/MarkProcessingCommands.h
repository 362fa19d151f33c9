#pragma once

#include "runtime/session/RuntimeResult.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The `ffmpeg` runs that cut marked ranges out of recordings: the stream-copy argument
// vectors (one segment, or two segments joined through a concat list), the concat list
// file, and the run itself with its time-out and its progress read from standard error.
namespace Orvex::Native::Runtime
{

// Called with the caller's context, a percent (0 to 100) and a text valid only during
// the call.
using VideoMarkProgressCallback = void (*)(void* context, double percent, const char16_t* text);

inline constexpr std::uint32_t kVideoMarkKeep = 1;
inline constexpr std::uint32_t kVideoMarkTrim = 2;

// Seconds in fixed notation with at most six decimals and no trailing zeros ("12.5",
// "20.0"), whatever the process locale.
std::wstring SecondsArgument(double seconds);

// Appends "-map 0 -map_metadata 0 -c copy -avoid_negative_ts make_zero", "-movflags
// +faststart" for an MP4, M4V or MOV output, and the output path last.
void AppendOriginalStreamCopyOutputArguments(std::vector<std::wstring>& arguments, const std::filesystem::path& output);

// One segment of the input: from `start` when `hasStart`, `length` seconds long when
// `hasLength`.
std::vector<std::wstring> BuildVideoMarkSegmentCopyArguments(const std::filesystem::path& input,
                                                             const std::filesystem::path& output, bool hasStart,
                                                             double start, bool hasLength, double length);

// The two segments of a concat list joined into the output.
std::vector<std::wstring> BuildVideoMarkConcatCopyArguments(const std::filesystem::path& list,
                                                            const std::filesystem::path& output);

// The single run for a keep, a trim from the start or a trim to the end; empty when a
// trim lies inside the media and needs two segments joined.
std::vector<std::wstring> BuildVideoMarkProcessingArguments(const std::filesystem::path& source,
                                                            const std::filesystem::path& target, std::uint32_t kind,
                                                            double markIn, double markOut, double duration);

// The UTF-8 path as it stands between the single quotes of a concat "file" line.
std::string EscapeFfmpegConcatPath(const std::filesystem::path& path);

// Writes the three-line concat list of the two segments.
RuntimeResult WriteFfmpegConcatList(const std::filesystem::path& list, const std::filesystem::path& first,
                                    const std::filesystem::path& second);

void ReportVideoMarkProcessingProgress(VideoMarkProgressCallback callback, void* context, double percent,
                                       std::wstring_view text);

// One progress line of `ffmpeg` turned into at most one report within base..base+span.
void ConsumeFfmpegProgressLine(std::string_view line, double expectedSeconds, double base, double span,
                               VideoMarkProgressCallback callback, void* context, std::wstring_view text);

// The time a run may take: 4 s per second of expected output plus 30 s, 1 to 30 minutes.
std::int64_t VideoMarkProcessingTimeoutMilliseconds(double expectedSeconds) noexcept;

// Runs `ffmpeg` in the tools folder (no shell) and reports base, the progress lines
// and base + span; standard error is read only with a callback.
RuntimeResult RunLockedFfmpegProcess(const std::filesystem::path& program, const std::filesystem::path& toolsRoot,
                                     std::vector<std::wstring> arguments, double expectedSeconds, double base,
                                     double span, VideoMarkProgressCallback callback, void* context,
                                     std::wstring_view stage);

// The same run within a given time-out instead of the one its expected length earns;
// past it the child's process group is killed and the run "took too long".
RuntimeResult RunLockedFfmpegProcess(const std::filesystem::path& program, const std::filesystem::path& toolsRoot,
                                     std::vector<std::wstring> arguments, double expectedSeconds, double base,
                                     double span, VideoMarkProgressCallback callback, void* context,
                                     std::wstring_view stage, std::int64_t timeoutMilliseconds);

} // namespace Orvex::Native::Runtime
