#pragma once

// The runtime payload's own ffmpeg program as a decode benchmark's peer: the H.264 clip
// both sides decode, made once beside the payload, and the program decoding it on one
// thread into the null muxer.

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/process/ChildProcess.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Orvex::Bench
{

inline std::filesystem::path PayloadRoot()
{
    return Orvex::Platform::Foundation::ResolveRuntimePayloadRoot();
}

inline bool RunPayloadFfmpeg(std::vector<std::wstring> arguments)
{
    namespace Process = Orvex::Platform::Process;
    Process::ProcessRunRequest request;
    request.executable = PayloadRoot() / "Tools" / "ffmpeg" / "ffmpeg";
    request.workingDirectory = PayloadRoot();
    request.arguments = std::move(arguments);
    const Process::ProcessRunResult result = Process::Run(request);
    return result.status == Process::ProcessRunStatus::Completed && result.exitCode == 0;
}

// `fileName` in the payload folder, encoded from the lavfi `source` with libx264
// "medium" in yuv420p and then `encoderArguments` when it is not there yet. It is
// written under a partial name and renamed when whole, so a run cut short leaves no
// clip a later run would take for a good one.
inline std::filesystem::path PayloadClip(const std::string& fileName, const std::wstring& source,
                                         const std::vector<std::wstring>& encoderArguments = {})
{
    const std::filesystem::path path = PayloadRoot() / fileName;
    const std::wstring partial = path.wstring() + L".partial.mp4";
    if (!std::filesystem::exists(path))
    {
        std::vector<std::wstring> arguments = {L"-y",      L"-hide_banner", L"-loglevel", L"error",    L"-nostdin",
                                               L"-f",      L"lavfi",        L"-i",        source,      L"-c:v",
                                               L"libx264", L"-preset",      L"medium",    L"-pix_fmt", L"yuv420p"};
        arguments.insert(arguments.end(), encoderArguments.begin(), encoderArguments.end());
        arguments.push_back(partial);
        if (!RunPayloadFfmpeg(std::move(arguments)))
        {
            throw std::runtime_error("the benchmark clip could not be made");
        }
        std::filesystem::rename(partial, path);
    }
    return path;
}

// The program decoding `clip` on one thread into the null muxer; reports and returns
// its milliseconds per frame of a clip of `framesPerClip` frames (0 when it failed).
inline double FfmpegSingleThreadDecode(benchmark::State& state, const std::filesystem::path& clip, double framesPerClip)
{
    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        if (!RunPayloadFfmpeg({L"-hide_banner", L"-loglevel", L"error", L"-nostdin", L"-threads", L"1", L"-i",
                               clip.wstring(), L"-threads", L"1", L"-f", L"null", L"-"}))
        {
            state.SkipWithError("ffmpeg failed");
            return 0.0;
        }
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    const double perFrame = total / (framesPerClip * static_cast<double>(state.iterations()));
    state.counters["ms_per_frame"] = perFrame;
    return perFrame;
}

} // namespace Orvex::Bench
