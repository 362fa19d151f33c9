/*
 * Builds ffmpeg argument vectors that cut or join recordings without re-encoding, and runs them as
 * a child process with a time limit. A cut that one segment can express is a single run; a cut
 * from the middle needs two segment runs, a concat list naming their outputs, and then a concat
 * run. During a run, standard error is split into lines, and the ones that give an output position
 * become percentages within the base and span the caller assigned to that run. Giving successive
 * runs adjoining ranges therefore yields one continuous progress bar.
 */
#include "runtime/session/MarkProcessingCommands.h"

#include "foundation/process/ChildProcess.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <mutex>

namespace Orvex::Native::Runtime
{
namespace
{

// Every run starts with these. `-progress pipe:2` sends key=value lines to standard error, where
// the line reader expects them, while `-nostats` and `-v error` keep other chatter off that
// stream. `-nostdin` stops ffmpeg waiting for input, and `-n` makes it refuse an output file that
// already exists instead of overwriting it.
constexpr const wchar_t* kCommonPrefix[] = {L"-hide_banner", L"-nostdin",  L"-nostats", L"-v",
                                            L"error",        L"-progress", L"pipe:2",   L"-n"};
// One microsecond, the same size as the last decimal SecondsArgument writes, so marks closer than
// this to an end of the media count as being on it.
constexpr double kEpsilon = 0.000001;

std::vector<std::wstring> CommonPrefix()
{
    return std::vector<std::wstring>(std::begin(kCommonPrefix), std::end(kCommonPrefix));
}

RuntimeResult Failed(const wchar_t* key)
{
    return MakeResult(RuntimeCode::Failed, UiMessage(key));
}

std::wstring Widen(std::string_view ascii)
{
    // Copies byte by byte, which is right only for ASCII, such as the digits SecondsArgument
    // produces.
    return std::wstring(ascii.begin(), ascii.end());
}

std::string_view Trimmed(std::string_view line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
    {
        line.remove_suffix(1);
    }
    return line;
}

bool ReadDouble(std::string_view text, double& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Requiring the whole text to be consumed rejects input such as "1.5x", which from_chars alone
    // would accept as 1.5.
    return error == std::errc() && end == text.data() + text.size();
}

bool ReadWhole(std::string_view text, long long& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// "HH:MM:SS.ffffff" or microseconds; false when the value says nothing usable.
bool ReadOutTime(std::string_view value, double& seconds)
{
    // Values such as "N/A" have no colon and no leading digits, so they fall through to the
    // integer branch and fail there.
    if (value.empty())
    {
        return false;
    }
    if (value.find(':') != std::string_view::npos)
    {
        const std::size_t first = value.find(':');
        const std::size_t second = value.find(':', first + 1);
        if (second == std::string_view::npos)
        {
            return false;
        }
        long long hours = 0;
        long long minutes = 0;
        double rest = 0.0;
        if (!ReadWhole(value.substr(0, first), hours) ||
            !ReadWhole(value.substr(first + 1, second - first - 1), minutes) ||
            !ReadDouble(value.substr(second + 1), rest) || hours < 0 || minutes < 0 || rest < 0.0)
        {
            return false;
        }
        // "00:01:02.500000" splits at positions 2 and 5 into 0 hours, 1 minute and 2.5 seconds,
        // giving 62.5.
        seconds = static_cast<double>(hours) * 3600.0 + static_cast<double>(minutes) * 60.0 + rest;
        return true;
    }
    std::size_t start = 0;
    // from_chars does not skip leading blanks itself, so they are passed over here.
    while (start < value.size() && (value[start] == ' ' || value[start] == '\t'))
    {
        ++start;
    }
    long long microseconds = 0;
    const char* begin = value.data() + start;
    const auto [end, error] = std::from_chars(begin, value.data() + value.size(), microseconds);
    // A negative position is refused instead of being reported as progress. Otherwise 1500000
    // becomes 1.5 seconds.
    if (error != std::errc() || end == begin || microseconds < 0)
    {
        return false;
    }
    seconds = static_cast<double>(microseconds) / 1'000'000.0;
    return true;
}

} // namespace

std::wstring SecondsArgument(double seconds)
{
    // to_chars ignores the locale, so the decimal separator is a point, as ffmpeg requires. A
    // number too long for the buffer falls back to "0.0".
    char digits[64];
    const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), seconds, std::chars_format::fixed, 6);
    std::string text = error == std::errc() ? std::string(digits, end) : std::string("0.0");
    // 12.5 is first written "12.500000" and loses its zeros to become "12.5"; 20 shrinks to "20."
    // and gets one zero back below.
    while (!text.empty() && text.back() == '0')
    {
        text.pop_back();
    }
    if (!text.empty() && text.back() == '.')
    {
        text.push_back('0');
    }
    // A tiny negative such as -0.0000001 rounds to "-0.000000" and ends up here as "-0.0"; the
    // sign is dropped.
    if (text == "-0.0")
    {
        text = "0.0";
    }
    return Widen(text);
}

void AppendOriginalStreamCopyOutputArguments(std::vector<std::wstring>& arguments, const std::filesystem::path& output)
{
    // `-map 0` keeps all streams of the input, where ffmpeg would otherwise pick one per type.
    // `make_zero` shifts the timestamps so that the output starts at zero even when the cut began
    // later in the source.
    for (const wchar_t* argument :
         {L"-map", L"0", L"-map_metadata", L"0", L"-c", L"copy", L"-avoid_negative_ts", L"make_zero"})
    {
        arguments.emplace_back(argument);
    }
    std::string extension = output.extension().string();
    // Folds only ASCII letters, independent of the locale, so ".MP4" matches ".mp4".
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    if (extension == ".mp4" || extension == ".m4v" || extension == ".mov")
    {
        // Moves the index to the front of the file, so playback can begin before the whole file is
        // read; only the MP4 family has this flag.
        arguments.emplace_back(L"-movflags");
        arguments.emplace_back(L"+faststart");
    }
    // ffmpeg applies options to the output that follows them, so the path has to come after all of
    // them.
    arguments.push_back(Core::Paths::ToWideText(output));
}

std::vector<std::wstring> BuildVideoMarkSegmentCopyArguments(const std::filesystem::path& input,
                                                             const std::filesystem::path& output, bool hasStart,
                                                             double start, bool hasLength, double length)
{
    std::vector<std::wstring> arguments = CommonPrefix();
    if (hasStart)
    {
        // Placed before `-i`, `-ss` seeks in the input, which is quick. As streams are copied and
        // not re-encoded, a video cut can begin only at a keyframe, so the real start may differ a
        // little from the one asked for.
        arguments.emplace_back(L"-ss");
        arguments.push_back(SecondsArgument(start));
    }
    arguments.emplace_back(L"-i");
    arguments.push_back(Core::Paths::ToWideText(input));
    if (hasLength)
    {
        // Placed after `-i`, `-t` limits the output, so it is a length counted from the start
        // point and not an end position in the source.
        arguments.emplace_back(L"-t");
        arguments.push_back(SecondsArgument(length));
    }
    AppendOriginalStreamCopyOutputArguments(arguments, output);
    return arguments;
}

std::vector<std::wstring> BuildVideoMarkConcatCopyArguments(const std::filesystem::path& list,
                                                            const std::filesystem::path& output)
{
    std::vector<std::wstring> arguments = CommonPrefix();
    // `-safe 0` is needed because the concat demuxer otherwise rejects absolute paths in the list.
    for (const wchar_t* argument : {L"-f", L"concat", L"-safe", L"0", L"-i"})
    {
        arguments.emplace_back(argument);
    }
    arguments.push_back(Core::Paths::ToWideText(list));
    AppendOriginalStreamCopyOutputArguments(arguments, output);
    return arguments;
}

std::vector<std::wstring> BuildVideoMarkProcessingArguments(const std::filesystem::path& source,
                                                            const std::filesystem::path& target, std::uint32_t kind,
                                                            double markIn, double markOut, double duration)
{
    // Keeping 10 to 25 gives `-ss 10.0` and `-t 15.0`. For a trim the marks bound the part to
    // remove, so the remaining cases copy what lies outside them.
    if (kind == kVideoMarkKeep)
    {
        return BuildVideoMarkSegmentCopyArguments(source, target, true, markIn, true, markOut - markIn);
    }
    // Removing 0 to 5 copies from 5 to the end, with no length needed.
    if (kind == kVideoMarkTrim && markIn <= kEpsilon)
    {
        return BuildVideoMarkSegmentCopyArguments(source, target, true, markOut, false, 0.0);
    }
    // Removing 50 to 60 of a 60-second recording copies the first 50 seconds. A duration of zero
    // or less can't show that the mark reaches the end, so such a trim is not handled here.
    if (kind == kVideoMarkTrim && duration > 0.0 && markOut >= duration - kEpsilon)
    {
        return BuildVideoMarkSegmentCopyArguments(source, target, false, 0.0, true, markIn);
    }
    // Removing 10 to 20 of 60 seconds lands here, as does an unknown kind; callers must check for
    // an empty vector before running anything.
    return {};
}

std::string EscapeFfmpegConcatPath(const std::filesystem::path& path)
{
    std::string escaped;
    for (const char byte : Core::Paths::ToUtf8Text(path))
    {
        // Backslashes become slashes, which Windows paths accept too: C:\a\b.mp4 turns into
        // C:/a/b.mp4.
        if (byte == '\\')
        {
            escaped.push_back('/');
        }
        else if (byte == '\'')
        {
            // Nothing can be escaped inside single quotes, so this closes the quote, adds an
            // escaped one and opens it again: it's becomes it'\''s.
            escaped += "'\\''";
        }
        else
        {
            escaped.push_back(byte);
        }
    }
    return escaped;
}

RuntimeResult WriteFfmpegConcatList(const std::filesystem::path& list, const std::filesystem::path& first,
                                    const std::filesystem::path& second)
{
    // Binary mode keeps the line ends as plain "\n" on Windows too.
    std::ofstream file(list, std::ios::binary | std::ios::trunc);
    if (!file.is_open())
    {
        return Failed(L"native.3669f92007d7ad40");
    }
    file << "ffconcat version 1.0\n"
         << "file '" << EscapeFfmpegConcatPath(first) << "'\n"
         << "file '" << EscapeFfmpegConcatPath(second) << "'\n";
    // Flushing before the check brings out write errors, such as a full disk, that buffering would
    // still be hiding.
    file.flush();
    if (!file)
    {
        return Failed(L"native.RuntimeAbi.d6aedef246c6");
    }
    return RuntimeOk();
}

void ReportVideoMarkProcessingProgress(VideoMarkProgressCallback callback, void* context, double percent,
                                       std::wstring_view text)
{
    if (callback == nullptr)
    {
        return;
    }
    std::u16string utf16;
    if (!Core::Text::TryWideToUtf16(text, utf16))
    {
        // Text that can't be converted is reported as empty, so the percentage still gets through.
        utf16.clear();
    }
    callback(context, std::clamp(percent, 0.0, 100.0), utf16.c_str());
}

void ConsumeFfmpegProgressLine(std::string_view line, double expectedSeconds, double base, double span,
                               VideoMarkProgressCallback callback, void* context, std::wstring_view text)
{
    if (callback == nullptr)
    {
        return;
    }
    line = Trimmed(line);
    const std::size_t equals = line.find('=');
    if (line.empty() || equals == std::string_view::npos)
    {
        return;
    }
    const std::string_view key = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    if (key == "progress")
    {
        // The value "continue" closes each intermediate block and carries no position, so only
        // "end" causes a report.
        if (value == "end")
        {
            ReportVideoMarkProcessingProgress(callback, context, base + span, text);
        }
        return;
    }
    // ffmpeg writes microseconds under `out_time_ms` as well as `out_time_us`, so both are read in
    // the same unit.
    if (key != "out_time_us" && key != "out_time_ms" && key != "out_time")
    {
        return;
    }
    double seconds = 0.0;
    if (expectedSeconds > 0.0 && ReadOutTime(value, seconds))
    {
        // With base 50, span 50 and 20 expected seconds, out_time_us=5000000 is 5 seconds, a
        // quarter of the run, and reports 62.5. The clamp keeps output longer than expected from
        // passing base + span.
        ReportVideoMarkProcessingProgress(callback, context,
                                          base + span * std::clamp(seconds / expectedSeconds, 0.0, 1.0), text);
    }
}

std::int64_t VideoMarkProcessingTimeoutMilliseconds(double expectedSeconds) noexcept
{
    // Written as a negated comparison so that NaN is caught along with zero and negative lengths;
    // each gets the minimum of one minute.
    if (!(expectedSeconds > 0.0) || !std::isfinite(expectedSeconds))
    {
        return 60'000;
    }
    // 10 seconds of output earns 70,000 ms; 5 seconds would earn 50,000 and is raised to 60,000.
    // The upper limit is reached at 442.5 seconds.
    const double milliseconds = std::ceil(expectedSeconds * 4000.0 + 30000.0);
    return static_cast<std::int64_t>(std::clamp(milliseconds, 60'000.0, 1'800'000.0));
}

RuntimeResult RunLockedFfmpegProcess(const std::filesystem::path& program, const std::filesystem::path& toolsRoot,
                                     std::vector<std::wstring> arguments, double expectedSeconds, double base,
                                     double span, VideoMarkProgressCallback callback, void* context,
                                     std::wstring_view stage)
{
    return RunLockedFfmpegProcess(program, toolsRoot, std::move(arguments), expectedSeconds, base, span, callback,
                                  context, stage, VideoMarkProcessingTimeoutMilliseconds(expectedSeconds));
}

RuntimeResult RunLockedFfmpegProcess(const std::filesystem::path& program, const std::filesystem::path& toolsRoot,
                                     std::vector<std::wstring> arguments, double expectedSeconds, double base,
                                     double span, VideoMarkProgressCallback callback, void* context,
                                     std::wstring_view stage, std::int64_t timeoutMilliseconds)
{
    ReportVideoMarkProcessingProgress(callback, context, base, stage);
    Platform::Process::ProcessRunRequest request;
    request.executable = program;
    request.workingDirectory = toolsRoot;
    request.arguments = std::move(arguments);
    request.timeoutMilliseconds = timeoutMilliseconds;
    // Written by the process layer's reader thread only, which Run joins before returning.
    std::string pending;
    if (callback != nullptr)
    {
        request.standardError = [&](std::span<const std::uint8_t> chunk)
        {
            if (chunk.empty())
            {
                return;
            }
            // A chunk can end in the middle of a line, so the remainder stays in pending until a
            // later chunk completes it.
            pending.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
            for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n'))
            {
                ConsumeFfmpegProgressLine(std::string_view(pending).substr(0, end + 1), expectedSeconds, base, span,
                                          callback, context, stage);
                pending.erase(0, end + 1);
            }
        };
    }
    const Platform::Process::ProcessRunResult result = Platform::Process::Run(request);
    // A last line without a line end is still waiting here once the process has finished.
    if (!pending.empty())
    {
        ConsumeFfmpegProgressLine(pending, expectedSeconds, base, span, callback, context, stage);
    }
    switch (result.status)
    {
    case Platform::Process::ProcessRunStatus::Completed:
        if (result.exitCode == 0)
        {
            // Reports the full span even if ffmpeg's own closing line never arrived or the
            // expected length was unknown.
            ReportVideoMarkProcessingProgress(callback, context, base + span, stage);
            return RuntimeOk();
        }
        return Failed(L"native.9e29586e17128bf0");
    case Platform::Process::ProcessRunStatus::StartFailed:
        return MakeResult(RuntimeCode::Failed, L"Video processing tools could not start.");
    case Platform::Process::ProcessRunStatus::TimedOut:
        return Failed(L"native.00969abd654087d0");
    default:
        return Failed(L"native.9e29586e17128bf0");
    }
}

} // namespace Orvex::Native::Runtime
