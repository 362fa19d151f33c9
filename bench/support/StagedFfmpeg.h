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

} // namespace Orvex::Bench
