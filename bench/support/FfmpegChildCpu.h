#pragma once

// CPU time of the benchmark's own thread and of the staged ffmpeg it runs, so that a
// kernel and the ffmpeg command doing the same work compare by CPU rather than wall time.

#include "foundation/process/ChildProcess.h"

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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

// Writes interleaved 48 kHz stereo floats to `raw` once (through a partial file, so a
// stopped run never leaves half a signal behind).
inline void WriteRawStereoFloatsOnce(const std::filesystem::path& raw, const std::vector<float>& samples)
{
    if (std::filesystem::exists(raw))
    {
        return;
    }
    std::ofstream out(raw.string() + ".partial", std::ios::binary);
    out.write(reinterpret_cast<const char*>(samples.data()),
              static_cast<std::streamsize>(samples.size() * sizeof(float)));
    out.close();
    std::filesystem::rename(raw.string() + ".partial", raw);
}

// The CPU time the staged ffmpeg spends on the filter `graph` over the raw 48 kHz stereo
// float file `raw`, less what reading the same file without the graph costs.
inline double StagedFfmpegFilterGraphCpuMicroseconds(const std::filesystem::path& root,
                                                     const std::filesystem::path& raw, const std::wstring& graph)
{
    const std::vector<std::wstring> input = {L"-hide_banner", L"-loglevel", L"error", L"-nostdin",
                                             L"-f",           L"f32le",     L"-ar",   L"48000",
                                             L"-ac",          L"2",         L"-i",    raw.wstring()};
    std::vector<std::wstring> filtered = input;
    filtered.insert(filtered.end(), {L"-af", graph, L"-c:a", L"pcm_f32le", L"-f", L"null", L"-"});
    std::vector<std::wstring> read = input;
    read.insert(read.end(), {L"-c", L"copy", L"-f", L"null", L"-"});
    const double chain = RunStagedFfmpegCpuMicroseconds(root, filtered);
    const double reading = RunStagedFfmpegCpuMicroseconds(root, read);
    return std::max(chain - reading, 0.0);
}

// The median of `values` (taken by value: it is reordered); 0 for none.
inline double Median(std::vector<double> values)
{
    if (values.empty())
    {
        return 0.0;
    }
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2 != 0)
    {
        return *middle;
    }
    return (*middle + *std::max_element(values.begin(), middle)) / 2.0;
}

// The filter graph's CPU time as the median of `repetitions` measurements, each a
// filtered run and a reading run back to back, so that a burst of load on the machine
// moves one measurement rather than the figure.
inline double MedianStagedFfmpegFilterGraphCpuMicroseconds(const std::filesystem::path& root,
                                                           const std::filesystem::path& raw, const std::wstring& graph,
                                                           int repetitions)
{
    std::vector<double> measured;
    for (int i = 0; i < repetitions; ++i)
    {
        measured.push_back(StagedFfmpegFilterGraphCpuMicroseconds(root, raw, graph));
    }
    return Median(std::move(measured));
}

} // namespace OrvexBench
