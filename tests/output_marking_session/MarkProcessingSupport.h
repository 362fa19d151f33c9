#pragma once

#include "foundation/process/ChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// What the mark processing tests share: the recordings they cut, made at test time
// by the system's ffmpeg, and a recorder of progress reports.
namespace Orvex::Native::Runtime::Testing
{

// Every progress report of a run, in order.
struct Reports
{
    std::vector<double> percents;
    std::vector<std::u16string> texts;

    static void Record(void* context, double percent, const char16_t* text)
    {
        auto* self = static_cast<Reports*>(context);
        self->percents.push_back(percent);
        self->texts.emplace_back(text);
    }
};

// Runs ffmpeg quietly in `folder` with the arguments; the test fails unless it ends
// well.
inline void RunTestFfmpeg(const std::filesystem::path& folder, const std::vector<std::wstring>& arguments)
{
    Platform::Process::ProcessRunRequest request;
    request.executable = ORVEX_TEST_FFMPEG_PROGRAM;
    request.workingDirectory = folder;
    request.arguments = {L"-hide_banner", L"-v", L"error"};
    request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
    request.timeoutMilliseconds = 120'000;
    const Platform::Process::ProcessRunResult result = Platform::Process::Run(request);
    ASSERT_EQ(result.status, Platform::Process::ProcessRunStatus::Completed);
    ASSERT_EQ(result.exitCode, 0);
}

// A 160x90 MPEG-4 clip of `seconds` at 25 frames per second with a key frame every
// `keyFrameSeconds`, with a tone as AAC when `audio`; its folder is made first.
inline void MakeTestClip(const std::filesystem::path& path, int seconds, int keyFrameSeconds, bool audio = false)
{
    std::filesystem::create_directories(path.parent_path());
    std::vector<std::wstring> arguments = {L"-f", L"lavfi", L"-i",
                                           L"testsrc=size=160x90:rate=25:duration=" + std::to_wstring(seconds)};
    if (audio)
    {
        arguments.insert(arguments.end(),
                         {L"-f", L"lavfi", L"-i", L"sine=duration=" + std::to_wstring(seconds), L"-c:a", L"aac"});
    }
    arguments.insert(arguments.end(),
                     {L"-g", std::to_wstring(25 * keyFrameSeconds), L"-c:v", L"mpeg4", path.wstring()});
    RunTestFfmpeg(path.parent_path(), arguments);
}

} // namespace Orvex::Native::Runtime::Testing
