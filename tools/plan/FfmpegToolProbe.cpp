/*
 * Runs ffprobe to learn a file's container, length and picture size, and runs ffmpeg on a tiny
 * test job to learn whether an encoder works. Probe starts the child, gathers its standard error
 * up to a limit and passes the text to ParseReport. ResolveHardwareAcceleration uses the encoder
 * test to turn an automatic family into a definite one, which has to happen before a request for
 * H.264 or HEVC can pass Build. No state is kept between calls.
 */
#include "tools/plan/FfmpegToolProbe.h"

#include "foundation/platform/DynamicModules.h"
#include "foundation/process/ChildProcess.h"
#include "foundation/text/TextEncoding.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Orvex::Native::Tools::Media
{
namespace fs = std::filesystem;

namespace
{

namespace Process = Orvex::Platform::Process;

// A report longer than this is cut; the facts come first.
constexpr std::size_t maximumReportBytes = 65536;
// The longest duration whose milliseconds still fit a signed 64-bit count.
constexpr double maximumDurationSeconds = 9223372036.854776;

// Returns a view into the caller's text, so that text must outlive the result. Text of blanks
// alone gives an empty view; past that test the search for the last character cannot fail.
std::string_view Trim(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
    {
        return {};
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Accepts plain digits, so ffprobe's N/A is refused. A number too large for 32 bits, such as
// 4294967296, makes from_chars report an error and leaves the value untouched.
bool ParseDimension(std::string_view text, std::uint32_t& value)
{
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    {
        return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// An empty root stays an empty path, which IsRegularFile refuses; joining it would give a bare
// program name looked up in the current folder.
fs::path ProgramPath(const fs::path& root, const char* name)
{
    return root.empty() ? fs::path() : root / Orvex::Platform::Foundation::NativeExecutableFileName(name);
}

// The error_code form keeps a file system failure from throwing; it counts as no file.
bool IsRegularFile(const fs::path& path)
{
    std::error_code error;
    return !path.empty() && fs::is_regular_file(path, error) && !error;
}

} // namespace

std::vector<std::wstring> FfmpegToolProbe::ProbeArguments(std::wstring_view input)
{
    // The default writer without wrappers prints one key=value pair per line, the form ParseReport
    // reads. The report is sent to standard error because that is the stream Probe collects.
    return {L"-v",
            L"error",
            L"-show_entries",
            L"format=duration,format_name:stream=codec_type,width,height",
            L"-of",
            L"default=noprint_wrappers=1",
            L"-o",
            L"pipe:2",
            std::wstring(input)};
}

// Adds to the snapshot without clearing it, so a caller that reuses one must reset it first, as
// Probe does. Lines with other prefixes, such as error messages on the same stream, are passed
// over.
void FfmpegToolProbe::ParseReport(std::string_view report, FfmpegToolProbeSnapshot& snapshot)
{
    std::size_t position = 0;
    while (position < report.size())
    {
        const auto end = report.find_first_of("\r\n", position);
        const auto line =
            Trim(report.substr(position, end == std::string_view::npos ? std::string_view::npos : end - position));
        // Steps past the line break, so the loop always advances. A CR LF pair yields one extra
        // empty line, which matches no prefix.
        position = end == std::string_view::npos ? report.size() : end + 1;
        if (line.starts_with("format_name="))
        {
            // ffprobe's format names are ASCII; anything else is not a name.
            std::wstring name;
            if (Core::Text::TryUtf8ToWide(Trim(line.substr(12)), name))
            {
                snapshot.formatName = std::move(name);
            }
        }
        else if (line.starts_with("width=") || line.starts_with("height="))
        {
            // The prefix lengths are 6 and 7 characters. Width and height grow independently:
            // streams of 1920x1080 and 1080x1920 give 1920 by 1920, which is the size of neither.
            const bool width = line.starts_with("width=");
            std::uint32_t value = 0;
            if (ParseDimension(line.substr(width ? 6 : 7), value))
            {
                auto& largest = width ? snapshot.width : snapshot.height;
                largest = std::max(largest, value);
            }
        }
        else if (line.starts_with("duration="))
        {
            const auto value = Trim(line.substr(9));
            double seconds = 0.0;
            const auto [parsedEnd, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
            // from_chars also reads inf and nan, hence the finite test, and the upper bound keeps
            // llround within its range. N/A, trailing text, zero and negative lengths are skipped,
            // leaving the earlier duration in place.
            if (value.empty() || error != std::errc() || parsedEnd != value.data() + value.size() ||
                !std::isfinite(seconds) || seconds <= 0 || seconds > maximumDurationSeconds)
            {
                continue;
            }
            // Rounds to the nearest millisecond: 12.3456 seconds becomes 12346. If several usable
            // duration lines occur, the last one stands.
            snapshot.durationMs = static_cast<std::uint64_t>(std::llround(seconds * 1000.0));
        }
    }
}

ToolStatus FfmpegToolProbe::Probe(const fs::path& ffmpegRoot, const fs::path& input, FfmpegToolProbeSnapshot& snapshot)
{
    // Cleared before the first check, so a failure does not leave the facts of an earlier file
    // behind.
    snapshot = {};
    const auto program = ProgramPath(ffmpegRoot, "ffprobe");
    if (!IsRegularFile(program))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::NotFound, L"native.59abd6b281116c75");
    }
    std::wstring inputText;
    if (!IsRegularFile(input) || !Core::Text::TryUtf8ToWide(input.native(), inputText))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.03836640eac78d53");
    }
    Process::ProcessRunRequest request;
    request.executable = program;
    request.workingDirectory = ffmpegRoot;
    request.timeoutMilliseconds = ProbeTimeoutMilliseconds;
    request.arguments = ProbeArguments(inputText);
    std::string report;
    // The callback writes into the local report by reference, so the report must live until Run
    // has returned.
    request.standardError = [&report](std::span<const std::uint8_t> chunk)
    {
        // With 65000 bytes held and a chunk of 1000, room is 536 and the rest is dropped. The
        // inner minimum keeps the unsigned subtraction from wrapping.
        const auto room = maximumReportBytes - std::min(report.size(), maximumReportBytes);
        report.append(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(std::min(room, chunk.size())));
    };
    const auto run = Process::Run(request);
    if (run.status == Process::ProcessRunStatus::Completed && run.exitCode == 0)
    {
        ParseReport(report, snapshot);
        // The format name is the one fact that must be there. Duration and size may still be 0
        // with an Ok status, and may be filled although the name is absent and the status is
        // Failed.
        return snapshot.formatName.empty() ? MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.0a9c2db8619e75af")
                                           : MakeToolStatus(ToolStatusCode::Ok, L"");
    }
    return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.697813eeef222b7e");
}

// Encodes a single black 128x128 frame made by ffmpeg's own lavfi source, so the test needs no
// input file.
std::vector<std::wstring> FfmpegToolProbe::EncoderTestArguments(std::wstring_view encoder)
{
    std::vector<std::wstring> arguments{L"-v",
                                        L"error",
                                        L"-nostdin",
                                        L"-f",
                                        L"lavfi",
                                        L"-i",
                                        L"color=c=black:s=128x128:r=30",
                                        L"-frames:v",
                                        L"1",
                                        L"-an",
                                        L"-c:v",
                                        std::wstring(encoder)};
    // The options the real encode passes, so the test proves what the job will use.
    if (encoder.ends_with(L"_mf"))
    {
        arguments.insert(arguments.end(), {L"-hw_encoding", L"1"});
    }
    // The null muxer throws the encoded data away; the dash only fills the place of an output
    // name.
    arguments.insert(arguments.end(), {L"-f", L"null", L"-"});
    return arguments;
}

// The exit code is the whole answer; the child's messages are not collected. A missing program is
// NotFound, whereas an encoder that fails, or a run that does not complete, is Unavailable.
ToolStatus FfmpegToolProbe::ValidateEncoder(const fs::path& ffmpegRoot, std::wstring_view encoder)
{
    const auto program = ProgramPath(ffmpegRoot, "ffmpeg");
    if (!IsRegularFile(program))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::NotFound, L"native.a39b3b3aa9669932");
    }
    // ResolveVideoEncoder returns an empty name when no family is settled for H.264 or HEVC, and
    // such a name would break the argument list.
    if (encoder.empty())
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.cd56e7024da098a8");
    }
    Process::ProcessRunRequest request;
    request.executable = program;
    request.workingDirectory = ffmpegRoot;
    request.timeoutMilliseconds = EncoderTestTimeoutMilliseconds;
    request.arguments = EncoderTestArguments(encoder);
    const auto run = Process::Run(request);
    if (run.status == Process::ProcessRunStatus::Completed && run.exitCode == 0)
    {
        return MakeToolStatus(ToolStatusCode::Ok, L"");
    }
    return MakeLocalizedToolStatus(ToolStatusCode::Unavailable, L"native.1a8d55fb3804de28");
}

ToolStatus FfmpegToolProbe::ResolveHardwareAcceleration(const fs::path& ffmpegRoot, FfmpegToolPlanRequest& request)
{
    return ResolveHardwareAcceleration(request, [&ffmpegRoot](std::wstring_view encoder)
                                       { return ValidateEncoder(ffmpegRoot, encoder); });
}

// None needs no test, and a named family gets its test result without a fallback to another one.
// Only Auto changes the request.
ToolStatus FfmpegToolProbe::ResolveHardwareAcceleration(FfmpegToolPlanRequest& request,
                                                        const EncoderValidation& validate)
{
    using Hardware = FfmpegToolHardwareAcceleration;
    if (request.hardwareAcceleration == Hardware::None)
    {
        return MakeToolStatus(ToolStatusCode::Ok, L"");
    }
    if (request.hardwareAcceleration != Hardware::Auto)
    {
        return validate(FfmpegToolPlanBuilder::ResolveVideoEncoder(request));
    }
    // Set before the test because ResolveVideoEncoder reads the family from the request: H.264
    // then gives libx264 and HEVC gives libx265.
    request.hardwareAcceleration = Hardware::Platform;
    if (ToolStatusSucceeded(validate(FfmpegToolPlanBuilder::ResolveVideoEncoder(request))))
    {
        return MakeToolStatus(ToolStatusCode::Ok, L"");
    }
    // Restores the caller's value, so that a failed call does not leave a family that did not pass
    // the test.
    request.hardwareAcceleration = Hardware::Auto;
    return MakeLocalizedToolStatus(ToolStatusCode::Unavailable, L"mediaTools.hardwareEncoder.unavailable");
}

} // namespace Orvex::Native::Tools::Media
