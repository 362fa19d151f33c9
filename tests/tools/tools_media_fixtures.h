#pragma once

// The media the tools tests work on, made at test time with ffmpeg's test sources,
// and the FFmpeg programs staged beside the test program.

#include "foundation/process/ChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace Orvex::Tests
{

inline std::filesystem::path StagedFfmpegRoot()
{
    return std::filesystem::path(ORVEX_TEST_HELPER_DIR) / "Tools" / "ffmpeg";
}

// Makes a 2 s clip (320 x 180, 30 fps, a 440 Hz tone); `extra` are the output options.
inline void MakeClip(const std::filesystem::path& output, std::vector<std::wstring> extra, bool withVideo = true)
{
    Orvex::Platform::Process::ProcessRunRequest request;
    request.executable = ORVEX_TEST_FFMPEG_PROGRAM;
    request.workingDirectory = output.parent_path();
    request.timeoutMilliseconds = 120000;
    request.arguments = {L"-v", L"error", L"-nostdin", L"-y"};
    if (withVideo)
    {
        request.arguments.insert(request.arguments.end(),
                                 {L"-f", L"lavfi", L"-i", L"testsrc2=size=320x180:rate=30:duration=2"});
    }
    request.arguments.insert(request.arguments.end(),
                             {L"-f", L"lavfi", L"-i", L"sine=frequency=440:sample_rate=48000:duration=2"});
    request.arguments.insert(request.arguments.end(), extra.begin(), extra.end());
    request.arguments.push_back(output.wstring());
    const auto run = Orvex::Platform::Process::Run(request);
    ASSERT_EQ(run.status, Orvex::Platform::Process::ProcessRunStatus::Completed);
    ASSERT_EQ(run.exitCode, 0);
}

} // namespace Orvex::Tests
