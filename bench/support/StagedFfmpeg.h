#pragma once

// The ffmpeg programs staged beside a benchmark (its payload's Tools/ffmpeg), and a
// quiet way to run them or the system's ffmpeg and ffprobe as the benchmark's peers.
// A benchmark that includes this defines ORVEX_BENCH_PAYLOAD_DIR.

#include "foundation/process/ChildProcess.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Orvex::Bench
{

inline std::filesystem::path StagedFfmpegRoot()
{
    return std::filesystem::path(ORVEX_BENCH_PAYLOAD_DIR) / "Tools" / "ffmpeg";
}

// True when the program ran to the end and exited 0; its standard output goes to
// `output` when one is given. A zero timeout waits as long as the program runs.
inline bool RunQuietly(const std::filesystem::path& program, std::vector<std::wstring> arguments,
                       std::string* output = nullptr, std::int64_t timeoutMilliseconds = 0)
{
    namespace Process = Orvex::Platform::Process;
    Process::ProcessRunRequest request;
    request.executable = program;
    request.workingDirectory = std::filesystem::temp_directory_path();
    request.arguments = std::move(arguments);
    request.timeoutMilliseconds = timeoutMilliseconds;
    if (output != nullptr)
    {
        request.standardOutput = [output](std::span<const std::uint8_t> chunk)
        { output->append(reinterpret_cast<const char*>(chunk.data()), chunk.size()); };
    }
    const Process::ProcessRunResult result = Process::Run(request);
    return result.status == Process::ProcessRunStatus::Completed && result.exitCode == 0;
}

// The staged ffmpeg's libx264 reference encode the output benchmarks compare with:
// ten plays of the raw BGRA loop in `rawFile` at `width`x`height` and `rate` frames per
// second, "veryfast" to NV12, CBR 6,000 kbit/s, a key frame every 2 seconds, no
// B-frames and no look-ahead; `output` (format and target) follows.
inline std::vector<std::wstring> X264CbrReferenceArguments(const std::filesystem::path& rawFile, std::uint32_t width,
                                                           std::uint32_t height, std::uint32_t rate,
                                                           const std::vector<std::wstring>& output)
{
    std::vector<std::wstring> arguments = {L"-v",
                                           L"error",
                                           L"-y",
                                           L"-f",
                                           L"rawvideo",
                                           L"-pix_fmt",
                                           L"bgra",
                                           L"-s",
                                           std::to_wstring(width) + L"x" + std::to_wstring(height),
                                           L"-r",
                                           std::to_wstring(rate),
                                           L"-stream_loop",
                                           L"9",
                                           L"-i",
                                           rawFile.wstring(),
                                           L"-c:v",
                                           L"libx264",
                                           L"-preset",
                                           L"veryfast",
                                           L"-pix_fmt",
                                           L"nv12",
                                           L"-b:v",
                                           L"6000k",
                                           L"-maxrate",
                                           L"6000k",
                                           L"-bufsize",
                                           L"6000k",
                                           L"-bf",
                                           L"0",
                                           L"-g",
                                           std::to_wstring(rate * 2),
                                           L"-x264-params",
                                           L"threads=7:sliced-threads=0:rc-lookahead=0:sync-lookahead=0:nal-hrd=cbr"};
    arguments.insert(arguments.end(), output.begin(), output.end());
    return arguments;
}

} // namespace Orvex::Bench
