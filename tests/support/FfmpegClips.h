#pragma once

// Clips that tests make at run time with the ffmpeg program the build names: a small
// plain picture for a few seconds, with a tone when asked.

#include "foundation/process/ChildProcess.h"
#include "foundation/text/Paths.h"

#include <filesystem>
#include <stdexcept>
#include <string>

namespace Orvex::Tests
{

// `seconds` of a 64x48 picture of `colour` at 25 frames a second, H.264 in the
// container the name's extension says; with a 440 Hz tone at 48 kHz as AAC when asked.
// Throws when ffmpeg fails.
inline std::filesystem::path MakeFfmpegClip(const std::filesystem::path& ffmpeg, const std::filesystem::path& folder,
                                            const std::string& name, const std::wstring& colour, int seconds,
                                            bool withSound)
{
    namespace Process = Orvex::Platform::Process;
    const std::filesystem::path target = folder / name;
    const std::wstring duration = std::to_wstring(seconds);
    Process::ProcessRunRequest request;
    request.executable = ffmpeg;
    request.workingDirectory = folder;
    request.arguments = {L"-y", L"-nostdin", L"-loglevel", L"error",
                         L"-f", L"lavfi",    L"-i",        L"color=c=" + colour + L":s=64x48:r=25:d=" + duration};
    if (withSound)
    {
        for (const std::wstring& argument : {std::wstring(L"-f"), std::wstring(L"lavfi"), std::wstring(L"-i"),
                                             L"sine=frequency=440:sample_rate=48000:duration=" + duration,
                                             std::wstring(L"-c:a"), std::wstring(L"aac")})
        {
            request.arguments.push_back(argument);
        }
    }
    for (const wchar_t* argument : {L"-c:v", L"libx264", L"-preset", L"ultrafast", L"-pix_fmt", L"yuv420p"})
    {
        request.arguments.push_back(argument);
    }
    request.arguments.push_back(Orvex::Native::Core::Paths::ToWideText(target));
    const Process::ProcessRunResult run = Process::Run(request);
    if (run.status != Process::ProcessRunStatus::Completed || run.exitCode != 0)
    {
        throw std::runtime_error("ffmpeg could not make " + name);
    }
    return target;
}

} // namespace Orvex::Tests
