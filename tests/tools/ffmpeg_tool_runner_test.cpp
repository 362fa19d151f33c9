// FFmpeg plans run as tool jobs with the staged ffmpeg: the progress read from its
// standard error, the way a child ends turned into the job's result, and cancellation
// before and during the run.

#include "tools/src/FfmpegToolRunner.h"

#include "tools/plan/FfmpegToolProbe.h"

#include "foundation/process/ChildProcess.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/tools/tools_media_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Tools;
using namespace Orvex::Native::Tools::Media;
namespace fs = std::filesystem;

// Collects the reports of one job, which arrive on the child's reader thread.
class Reports
{
public:
    // The default argument is evaluated on each call, so jobs started without a flag do not share
    // one. The callback holds a pointer to this object, which therefore has to outlive any job
    // that still reports through the execution.
    ToolJobExecution Execution(std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false))
    {
        ToolJobDescriptor descriptor;
        descriptor.jobId = 1;
        return ToolJobExecution(descriptor, ToolCancellationToken(std::move(cancel)),
                                [this](const ToolProgressUpdate& update)
                                {
                                    {
                                        // The lock covers only the append. It is released before
                                        // the notification, so a woken waiter does not run
                                        // straight into a held mutex.
                                        std::lock_guard lock(mutex_);
                                        updates_.push_back(update);
                                    }
                                    changed_.notify_all();
                                });
    }

    std::vector<ToolProgressUpdate> All() const
    {
        // Returns a copy made under the lock, so callers can walk the list while further reports
        // arrive.
        std::lock_guard lock(mutex_);
        return updates_;
    }

    // True once a report with this message arrived; waits a generous while.
    bool WaitFor(std::wstring_view message)
    {
        std::unique_lock lock(mutex_);
        // The condition searches the whole history, so a report that came before the wait began
        // counts too, and a spurious wake-up only repeats the search. After 60 seconds without a
        // match the result is false.
        return changed_.wait_for(lock, std::chrono::seconds(60),
                                 [&]
                                 {
                                     for (const ToolProgressUpdate& update : updates_)
                                     {
                                         if (update.message == message)
                                         {
                                             return true;
                                         }
                                     }
                                     return false;
                                 });
    }

private:
    // Mutable because All() is const and still has to lock.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<ToolProgressUpdate> updates_;
};

fs::path StagedFfmpeg()
{
    return Orvex::Tests::StagedFfmpegRoot() / "ffmpeg";
}

// The codec names, picture size and duration ffprobe reads from a file.
std::string ProbeReport(const fs::path& file)
{
    Orvex::Platform::Process::ProcessRunRequest request;
    request.executable = Orvex::Tests::StagedFfmpegRoot() / "ffprobe";
    request.workingDirectory = file.parent_path();
    request.timeoutMilliseconds = 60000;
    // The output format drops section names and keys and leaves values joined by "|". A scaled
    // video stream reads "h264|640|360", and the format's duration stands on a line of its own
    // after the streams.
    request.arguments = {L"-v",
                         L"error",
                         L"-show_entries",
                         L"stream=codec_name,width,height:format=duration",
                         L"-of",
                         L"compact=p=0:nk=1",
                         file.wstring()};
    std::string report;
    // Output may come in several blocks that end anywhere, so they are appended and only the
    // complete text is searched.
    request.standardOutput = [&](std::span<const std::uint8_t> block)
    { report.append(reinterpret_cast<const char*>(block.data()), block.size()); };
    const auto run = Orvex::Platform::Process::Run(request);
    EXPECT_EQ(run.status, Orvex::Platform::Process::ProcessRunStatus::Completed);
    return report;
}

TEST(FfmpegToolRunner, ProgressLinesReportTheMediaTimeAsAShareOfTheExpectedDuration)
{
    struct Case
    {
        const wchar_t* line;
        std::uint64_t totalMs;
        // Without a value the line must cause no report at all, which differs from a report of
        // zero percent.
        std::optional<std::uint32_t> percent;
        std::uint64_t completed;
    };
    // Both time keys carry microseconds, although one ends in "ms": 5000000 is 5000 ms, half of
    // 10000, so 50 percent. A single millisecond would round down to 0 and is raised to 1. With no
    // known total the share is fixed at 5 while the completed time still counts. The largest
    // 64-bit number is accepted and held at 99; one more no longer fits and is ignored, as are
    // zero, signs, missing digits and other keys.
    const Case cases[] = {
        {L"out_time_us=5000000", 10000, 50, 5000},
        {L"out_time_ms=5000000", 10000, 50, 5000},
        {L" \tout_time_us=5000000\r\n", 10000, 50, 5000},
        {L"out_time_us=1000", 10000, 1, 1},
        {L"out_time_us=9990000", 10000, 99, 9990},
        // Beyond the expected end a running job still reports 99, never 100.
        {L"out_time_us=20000000", 10000, 99, 20000},
        {L"out_time_us=3000000", 0, 5, 3000},
        {L"out_time_us=18446744073709551615", 10000, 99, 18446744073709551},
        {L"out_time_us=0", 10000, std::nullopt, 0},
        {L"out_time_us=N/A", 10000, std::nullopt, 0},
        {L"out_time_us=", 10000, std::nullopt, 0},
        {L"out_time_us=-5", 10000, std::nullopt, 0},
        {L"out_time_us=18446744073709551616", 10000, std::nullopt, 0},
        {L"out_time=00:00:05.000000", 10000, std::nullopt, 0},
        {L"frame=12", 10000, std::nullopt, 0},
        {L"progress=end", 10000, std::nullopt, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.line)));
        Reports reports;
        const ToolJobExecution execution = reports.Execution();
        FfmpegToolRunner::ProcessProgressLine(c.line, c.totalMs, execution);
        const std::vector<ToolProgressUpdate> all = reports.All();
        if (!c.percent)
        {
            EXPECT_TRUE(all.empty());
            // Goes on to the next case, since the checks below read the first element of a list
            // that is empty here.
            continue;
        }
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].percent, *c.percent);
        EXPECT_EQ(all[0].completed, c.completed);
        EXPECT_EQ(all[0].total, c.totalMs);
        EXPECT_EQ(all[0].message, L"Processing media.");
        EXPECT_EQ(all[0].messageKey, L"native.4dec2a54dd019098");
    }
}

TEST(FfmpegToolRunner, AConversionRunsToItsOutputWithRisingProgressAndEndsAtOneHundred)
{
    const Orvex::Tests::TemporaryFolder folder;
    const fs::path input = folder.Path() / "clip.mp4";
    Orvex::Tests::MakeClip(input, {L"-c:v", L"libx264", L"-pix_fmt", L"yuv420p", L"-c:a", L"aac", L"-shortest"});
    FfmpegToolPlanRequest request;
    request.ffmpegRoot = Orvex::Tests::StagedFfmpegRoot();
    request.inputPath = input;
    request.outputPath = folder.Path() / "out.mkv";
    // Twice the 320x180 of the generated clip, so the probe at the end can tell a scaled output
    // from a copied stream.
    request.scaleWidth = 640;
    request.scaleHeight = 360;
    request.sourceDurationMs = 2000;
    ASSERT_EQ(FfmpegToolPlanBuilder::ResolveEncodingSettings(request).code, ToolStatusCode::Ok);
    // Must come before Build, because it writes the chosen acceleration into the request from
    // which the plan is made.
    ASSERT_EQ(FfmpegToolProbe::ResolveHardwareAcceleration(request.ffmpegRoot, request).code, ToolStatusCode::Ok);
    FfmpegToolPlan plan;
    ASSERT_EQ(FfmpegToolPlanBuilder::Build(request, plan).code, ToolStatusCode::Ok);

    Reports reports;
    ToolJobExecution execution = reports.Execution();
    // Create only wraps the plan in a callable. Calling it runs the job on this thread and returns
    // once the result is known, so the reports can be read straight afterwards.
    const ToolJobResult result = FfmpegToolRunner::Create(plan)(execution);
    EXPECT_EQ(result.state, ToolJobState::Succeeded);
    EXPECT_EQ(result.message, L"Media processing completed.");
    EXPECT_TRUE(result.detail.empty());

    const std::vector<ToolProgressUpdate> all = reports.All();
    // Stops the test if the first and last reports would be the same element, or if there were
    // none to read.
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all.front().percent, 1u);
    EXPECT_EQ(all.front().message, L"Starting media processing.");
    EXPECT_EQ(all.back().percent, 100u);
    EXPECT_EQ(all.back().completed, plan.expectedDurationMs);
    EXPECT_EQ(all.back().message, L"Media processing completed.");
    std::uint64_t processed = 0;
    // Walks the reports between the first and the last. These stay within 1 to 99, because 100
    // belongs to the closing report alone, and their media time may stand still but not fall back.
    // Writing index + 1 < size avoids a subtraction that would wrap on an unsigned zero.
    for (std::size_t index = 1; index + 1 < all.size(); ++index)
    {
        EXPECT_GE(all[index].percent, 1u);
        EXPECT_LE(all[index].percent, 99u);
        EXPECT_GE(all[index].completed, processed);
        processed = all[index].completed;
    }

    const std::string report = ProbeReport(request.outputPath);
    EXPECT_NE(report.find("h264|640|360"), std::string::npos) << report;
    EXPECT_NE(report.find("aac"), std::string::npos) << report;
    // The search starts before the final newline and so finds the one that ends the line before.
    // For "h264|640|360\naac\n2.0\n" that leaves "2.0" and its newline, where stod stops. With a
    // single line nothing is found and reading starts at 0.
    const std::size_t last = report.find_last_of('\n', report.size() - 2);
    const double duration = std::stod(report.substr(last == std::string::npos ? 0 : last + 1));
    EXPECT_NEAR(duration, 2.0, 0.05);
}

// The request completed and built as the store does, then run to its end.
ToolJobResult RunRequest(FfmpegToolPlanRequest request)
{
    request.ffmpegRoot = Orvex::Tests::StagedFfmpegRoot();
    request.sourceDurationMs = 2000;
    EXPECT_EQ(FfmpegToolPlanBuilder::ResolveEncodingSettings(request).code, ToolStatusCode::Ok);
    EXPECT_EQ(FfmpegToolProbe::ResolveHardwareAcceleration(request.ffmpegRoot, request).code, ToolStatusCode::Ok);
    FfmpegToolPlan plan;
    const ToolStatus built = FfmpegToolPlanBuilder::Build(request, plan);
    EXPECT_EQ(built.code, ToolStatusCode::Ok) << built.message;
    // Declared before the execution, whose callback points into it.
    Reports reports;
    ToolJobExecution execution = reports.Execution();
    return FfmpegToolRunner::Create(plan)(execution);
}

// One decoded picture of the file at 1 s, as RGB bytes.
std::string FrameAtOneSecond(const fs::path& file)
{
    Orvex::Platform::Process::ProcessRunRequest request;
    request.executable = StagedFfmpeg();
    request.workingDirectory = file.parent_path();
    request.timeoutMilliseconds = 60000;
    // With -ss before -i ffmpeg seeks in the input before decoding. Raw rgb24 has no header and
    // takes three bytes per pixel, so the length of the output alone gives away a missing or
    // wrongly sized picture.
    request.arguments = {L"-v",        L"error", L"-nostdin", L"-ss",      L"1",        L"-i",    file.wstring(),
                         L"-frames:v", L"1",     L"-f",       L"rawvideo", L"-pix_fmt", L"rgb24", L"-"};
    std::string pixels;
    request.standardOutput = [&](std::span<const std::uint8_t> block)
    { pixels.append(reinterpret_cast<const char*>(block.data()), block.size()); };
    const auto run = Orvex::Platform::Process::Run(request);
    EXPECT_EQ(run.status, Orvex::Platform::Process::ProcessRunStatus::Completed);
    EXPECT_EQ(run.exitCode, 0);
    return pixels;
}

TEST(FfmpegToolRunner, SequencesAudioAndSubtitleBurnsRunToTheirOutputs)
{
    const Orvex::Tests::TemporaryFolder folder;
    const fs::path input = folder.Path() / "clip.mp4";
    Orvex::Tests::MakeClip(input, {L"-c:v", L"libx264", L"-pix_fmt", L"yuv420p", L"-c:a", L"aac", L"-shortest"});

    // Two seconds at 30 frames per second, numbered from 5.
    FfmpegToolPlanRequest sequence;
    sequence.operation = FfmpegToolOperation::ImageSequence;
    sequence.inputPath = input;
    // The folder has to exist first, as ffmpeg's image output does not create it. Keeping the
    // pictures apart from the clip also lets the test count everything in it.
    fs::create_directory(folder.Path() / "shots");
    sequence.outputPath = folder.Path() / "shots" / "shot_%04d.png";
    sequence.startNumber = 5;
    sequence.sequenceDurationMs = 2000;
    EXPECT_EQ(RunRequest(sequence).state, ToolJobState::Succeeded);
    std::vector<std::string> frames;
    for (const auto& entry : fs::directory_iterator(folder.Path() / "shots"))
    {
        frames.push_back(entry.path().filename().string());
    }
    // Directory iteration has no set order. The four-digit numbers make name order equal to number
    // order, so front and back are the first and last picture: 5 + 60 - 1 = 64.
    std::sort(frames.begin(), frames.end());
    ASSERT_EQ(frames.size(), 60u);
    EXPECT_EQ(frames.front(), "shot_0005.png");
    EXPECT_EQ(frames.back(), "shot_0064.png");
    EXPECT_NE(ProbeReport(folder.Path() / "shots" / "shot_0005.png").find("png|320|180"), std::string::npos);

    FfmpegToolPlanRequest audio;
    // The operation stays at its default; the job must still end with mp3 sound and without the
    // clip's h264 stream.
    audio.inputPath = input;
    audio.outputPath = folder.Path() / "tone.mp3";
    EXPECT_EQ(RunRequest(audio).state, ToolJobState::Succeeded);
    const std::string audioReport = ProbeReport(audio.outputPath);
    EXPECT_EQ(audioReport.find("h264"), std::string::npos) << audioReport;
    EXPECT_NE(audioReport.find("mp3"), std::string::npos) << audioReport;

    const fs::path subtitles = folder.Path() / "caption.srt";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // job reads it. The caption covers both seconds and is therefore visible in the frame taken at
    // 1 s.
    std::ofstream(subtitles) << "1\n00:00:00,000 --> 00:00:02,000\nBURNT IN CAPTION\n\n";
    FfmpegToolPlanRequest plain;
    plain.inputPath = input;
    plain.outputPath = folder.Path() / "plain.mp4";
    // Copied from the plain request before either runs, so the two jobs differ only in operation,
    // subtitles and output path. Comparing against a plain conversion, not the source, keeps
    // ordinary encoding loss from passing as a caption.
    FfmpegToolPlanRequest burn = plain;
    burn.operation = FfmpegToolOperation::SubtitleBurn;
    burn.subtitlePath = subtitles;
    burn.outputPath = folder.Path() / "burnt.mp4";
    EXPECT_EQ(RunRequest(plain).state, ToolJobState::Succeeded);
    EXPECT_EQ(RunRequest(burn).state, ToolJobState::Succeeded);
    const std::string plainFrame = FrameAtOneSecond(plain.outputPath);
    const std::string burntFrame = FrameAtOneSecond(burn.outputPath);
    // 320 x 180 x 3 is 172800 bytes. Checking both sizes first means the inequality below can only
    // come from picture content, not from an empty or cut-off frame.
    ASSERT_EQ(plainFrame.size(), 320u * 180u * 3u);
    ASSERT_EQ(burntFrame.size(), plainFrame.size());
    EXPECT_NE(burntFrame, plainFrame);
}

TEST(FfmpegToolRunner, EveryEndOfTheChildBecomesAPlainResult)
{
    const Orvex::Tests::TemporaryFolder folder;
    Reports failing;
    // Filled in by hand and not by the builder, so that the job starts a real ffmpeg which then
    // fails on its missing input.
    FfmpegToolPlan missingInput;
    missingInput.executablePath = StagedFfmpeg();
    missingInput.arguments = {L"-nostdin", L"-i", (folder.Path() / "missing.mp4").wstring(),
                              (folder.Path() / "out.mkv").wstring()};
    missingInput.outputPath = folder.Path() / "out.mkv";
    ToolJobExecution execution = failing.Execution();
    ToolJobResult result = FfmpegToolRunner::Create(missingInput)(execution);
    EXPECT_EQ(result.state, ToolJobState::Failed);
    EXPECT_EQ(result.message, L"Media processing failed.");
    EXPECT_TRUE(result.detail.empty());
    for (const ToolProgressUpdate& update : failing.All())
    {
        // A failed job must not leave the display at a finished bar.
        EXPECT_NE(update.percent, 100u);
    }

    Reports unstartable;
    // Only the program path changes, so the different message below separates a child that could
    // not start from one that ran and failed.
    FfmpegToolPlan noProgram = missingInput;
    noProgram.executablePath = folder.Path() / "no-ffmpeg";
    // The new execution reports to its own collector, so these reports do not mix with those of
    // the failed run.
    execution = unstartable.Execution();
    result = FfmpegToolRunner::Create(noProgram)(execution);
    EXPECT_EQ(result.state, ToolJobState::Failed);
    EXPECT_EQ(result.message, L"Media processing could not start.");

    // Canceled before the run: nothing starts and nothing is reported.
    Reports early;
    auto cancel = std::make_shared<std::atomic<bool>>(true);
    execution = early.Execution(cancel);
    // The plan would fail if it were launched, so a Canceled result also shows that the flag is
    // checked before the start.
    result = FfmpegToolRunner::Create(missingInput)(execution);
    EXPECT_EQ(result.state, ToolJobState::Canceled);
    EXPECT_EQ(result.message, L"Media processing was canceled before launch.");
    EXPECT_TRUE(early.All().empty());
}

TEST(FfmpegToolRunner, CancelingARunningConversionEndsTheChild)
{
    const Orvex::Tests::TemporaryFolder folder;
    FfmpegToolPlan endless;
    endless.executablePath = StagedFfmpeg();
    // The progress lines go to standard error, which the runner reads. -re slows the hour-long
    // source to real time, so the child cannot finish before it is canceled, and the null output
    // writes no file.
    endless.arguments = {L"-nostdin", L"-hide_banner", L"-progress",
                         L"pipe:2",   L"-re",          L"-f",
                         L"lavfi",    L"-i",           L"testsrc2=size=320x180:rate=30:duration=3600",
                         L"-f",       L"null",         L"-"};
    endless.outputPath = folder.Path() / "unused";
    // 3600 seconds of source in milliseconds; early progress is far below one percent and is
    // reported as 1.
    endless.expectedDurationMs = 3600000;
    Reports reports;
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    ToolJobExecution execution = reports.Execution(cancel);
    std::optional<ToolJobResult> result;
    // The job blocks its caller, so it needs a thread of its own while the test waits and cancels.
    // The result is written there and read only after the join, which makes the access ordered
    // without a lock.
    std::thread worker([&] { result = FfmpegToolRunner::Create(endless)(execution); });
    // This message is sent for a progress line, so the child is already running and the flag
    // cannot be caught by the check before launch.
    const bool progressed = reports.WaitFor(L"Processing media.");
    cancel->store(true);
    worker.join();
    // Checked only after the flag is set and the thread joined. A failed ASSERT returns at once,
    // and destroying a thread that is still joinable would terminate the whole test program;
    // without the flag the join would wait for the hour-long source.
    ASSERT_TRUE(progressed);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->state, ToolJobState::Canceled);
    // Differs from the text for a job canceled before launch, so the two paths cannot be mistaken
    // for each other.
    EXPECT_EQ(result->message, L"Media processing was canceled.");
}

TEST(FfmpegToolRunner, InterfaceTextsComeFromTheRuntimesCatalog)
{
    EXPECT_EQ(ResolveToolUiText(L"", L"As given"), L"As given");
    // A key found in the catalog wins over the text passed beside it.
    EXPECT_EQ(ResolveToolUiText(L"native.36b3b417d57b1226", L"unused"), L"Media processing failed.");
    // An unknown key throws and does not fall back to the given text, so a mistyped key shows up
    // as an error.
    EXPECT_THROW(ResolveToolUiText(L"no.such.key", L"unused"), std::runtime_error);
}

} // namespace
