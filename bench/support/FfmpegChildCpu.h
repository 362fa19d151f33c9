#pragma once

// CPU time of the benchmark's own thread and of the staged ffmpeg it runs, so that a
// kernel and the ffmpeg command doing the same work compare by CPU rather than wall time.

#include "foundation/process/ChildProcess.h"

#include <sys/resource.h>
#include <time.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace OrvexBench
{

inline double ThreadCpuMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

inline double ChildrenCpuMicroseconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto micro = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e6 + t.tv_usec; };
    return micro(usage.ru_utime) + micro(usage.ru_stime);
}

// Runs "<root>/Tools/ffmpeg/ffmpeg" with `arguments` and answers its CPU time in
// microseconds; throws when it does not complete with exit code 0.
inline double RunStagedFfmpegCpuMicroseconds(const std::filesystem::path& root, std::vector<std::wstring> arguments)
{
    namespace Process = Orvex::Platform::Process;
    Process::ProcessRunRequest request;
    request.executable = root / "Tools" / "ffmpeg" / "ffmpeg";
    request.workingDirectory = root;
    request.arguments = std::move(arguments);
    const double before = ChildrenCpuMicroseconds();
    const Process::ProcessRunResult result = Process::Run(request);
    if (result.status != Process::ProcessRunStatus::Completed || result.exitCode != 0)
    {
        throw std::runtime_error("ffmpeg failed");
    }
    return ChildrenCpuMicroseconds() - before;
}

} // namespace OrvexBench
