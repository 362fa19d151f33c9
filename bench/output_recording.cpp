// A live recording of the composed program against the ffmpeg command line on the same
// pictures: a graphics session on Mesa's CPU Vulkan driver at 1920×1080, 60/1, whose one
// full-canvas source gets a new BGRA frame of a 60-frame testsrc2 loop before each
// capture; "h264_hardware" (libx264 where no render node answers) "veryfast", "cbr"
// 6,000 kbit/s, 2-second key frames, Matroska under /dev/shm, 600 frames.
//
// BM_OutputRecording1080p60: the mux session as it records live (paced at 60 fps).
// Counters: dropped frames (encoder and network), the writer queue's peak items and
// bytes, RSS growth after the warm-up in MiB, process CPU per frame; the file must
// decode to 600 frames, give or take one.
// BM_OutputRecordingStages1080p60: the same session without pacing (a finite
// recording: capture, encode, fan-out, writer and muxer as fast as they go); wall time
// per frame.
// BM_FfmpegCliRecording1080p60: the staged ffmpeg encoding the same loop from a raw
// file with the same libx264 options into Matroska; wall and CPU (its own) per frame.
#include "bench/support/StagedFfmpeg.h"
#include "platform-linux/gpu/GpuDisplayLayer.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/SourceVideoSink.h"
#include "runtime/output/FfmpegMuxSession.h"
#include "runtime/output/OutputSessionFrameCapture.h"
#include "tests/graphics/support/LayeredScene.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native::Output;
namespace Graphics = Orvex::Native::Graphics;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::uint32_t Width = 1920;
constexpr std::uint32_t Height = 1080;
constexpr std::uint32_t Rate = 60;
constexpr std::uint64_t LoopFrames = 60;
constexpr std::uint64_t Frames = 600;
constexpr std::uint64_t WarmUpFrames = 60;

fs::path ShmFile(const std::string& name)
{
    return fs::path("/dev/shm") / ("orvex-output-recording-" + std::to_string(::getpid()) + "-" + name);
}

// Every child of this benchmark is given ten minutes.
bool RunQuietly(const fs::path& program, std::vector<std::wstring> arguments, std::string* output = nullptr)
{
    return Orvex::Bench::RunQuietly(program, std::move(arguments), output, 600'000);
}

int DecodedFrames(const fs::path& file)
{
    std::string output;
    RunQuietly(ORVEX_BENCH_FFPROBE_PROGRAM,
               {L"-v", L"error", L"-select_streams", L"v:0", L"-count_frames", L"-show_entries",
                L"stream=nb_read_frames", L"-of", L"default=nw=1:nk=1", file.wstring()},
               &output);
    return output.empty() ? -1 : std::atoi(output.c_str());
}

double ProcessCpuMs(int who)
{
    rusage usage{};
    ::getrusage(who, &usage);
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double ResidentMiB()
{
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0;
    std::uint64_t resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE))) / (1024.0 * 1024.0);
}

// Removes the benchmark's file on every way out.
struct RemovedAtExit
{
    fs::path path;
    ~RemovedAtExit()
    {
        std::error_code ignored;
        fs::remove(path, ignored);
    }
};

// The 60 test pictures as BGRA rows, and the same loop as a raw file for the command line.
struct Clip
{
    fs::path rawFile = ShmFile("loop.bgra");
    std::vector<std::vector<std::uint8_t>> frames;
    bool ready = false;

    Clip()
    {
        const std::wstring size = std::to_wstring(Width) + L"x" + std::to_wstring(Height);
        if (!RunQuietly(ORVEX_BENCH_FFMPEG_PROGRAM,
                        {L"-v", L"error", L"-y", L"-f", L"lavfi", L"-i",
                         L"testsrc2=size=" + size + L":rate=" + std::to_wstring(Rate), L"-frames:v",
                         std::to_wstring(LoopFrames), L"-pix_fmt", L"bgra", L"-f", L"rawvideo", rawFile.wstring()}))
        {
            return;
        }
        std::ifstream in(rawFile, std::ios::binary);
        for (std::uint64_t i = 0; i < LoopFrames; ++i)
        {
            std::vector<std::uint8_t> frame(std::size_t{Width} * Height * 4);
            in.read(reinterpret_cast<char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
            if (!in)
            {
                return;
            }
            frames.push_back(std::move(frame));
        }
        ready = true;
    }
    ~Clip()
    {
        std::error_code ignored;
        fs::remove(rawFile, ignored);
    }
};

Clip& SharedClip()
{
    static Clip clip;
    return clip;
}

OutputSessionSnapshot RecordingSnapshot(const fs::path& file)
{
    OutputSessionSnapshot snapshot;
    snapshot.sessionId = L"bench";
    snapshot.kind = OutputDestinationKind::Recording;
    snapshot.outputPath = file;
    snapshot.width = Width;
    snapshot.height = Height;
    snapshot.frameRateNumerator = Rate;
    snapshot.frameRateDenominator = 1;
    OutputRenderProfileConfig& profile = snapshot.renderProfile;
    profile.captureWidth = Width;
    profile.captureHeight = Height;
    profile.captureFrameRateNumerator = Rate;
    profile.captureFrameRateDenominator = 1;
    profile.videoEncoder = L"h264_hardware";
    profile.pixelFormat = L"nv12";
    profile.videoEncoderPreset = L"veryfast";
    profile.rateControl = L"cbr";
    profile.videoBitrateKbps = 6'000;
    profile.keyframeIntervalSeconds = 2;
    snapshot.recordVideo = true;
    snapshot.audioEnabled = false;
    snapshot.overwriteIfFileExists = true;
    return snapshot;
}

// A graphics session whose program is one full-canvas source fed frame by frame.
struct Program
{
    Graphics::GraphicsSession graphics;
    std::shared_ptr<Orvex::Native::Runtime::Av::IRuntimeVideoSink> sink;
    bool ready = false;

    Program()
    {
        // The benchmark measures the CPU driver whatever GPU the machine has.
        ::setenv("VK_DRIVER_FILES", ORVEX_BENCH_LAVAPIPE_ICD, 0);
        Graphics::GraphicsSessionConfig config;
        config.frameRateNumerator = Rate;
        config.frameRateDenominator = 1;
        graphics.Start(config);
        if (!graphics.WaitForPublishedFrame(1, 30'000))
        {
            return;
        }
        sink = graphics.CreateSourceVideoSink(L"clip", 2);
        graphics.UpdateSceneRenderState(Orvex::Tests::Graphics::LayeredSceneState(
            Width, Height, {Orvex::Tests::Graphics::LayerFrameSource(L"clip")}, 1.0));
        ready = sink != nullptr;
    }
    ~Program()
    {
        sink.reset();
        graphics.Stop();
        Orvex::Platform::Gpu::WaitForQueuedBlocks();
    }

    void Push(const Clip& clip, std::uint64_t index)
    {
        Orvex::Tests::Graphics::SubmitCpuFrame(static_cast<Graphics::SourceVideoSink&>(*sink),
                                               ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, Width, Height,
                                               {clip.frames[index % LoopFrames]}, {Width * 4}, index + 1);
    }
};

// The session's frames: a new picture into the source once per rendered frame of the
// graphics session, then the program's capture. Once the benchmark has its frames a
// finite session ends and a live one is refused frames until it is stopped.
struct Feeder
{
    Program& program;
    const Clip& clip;
    OutputSessionSnapshot snapshot;
    bool finite = false;
    std::atomic<bool> enough{false};
    std::uint64_t pushed = 0;
    std::uint64_t pushedAtFrame = ~std::uint64_t{0};
    std::uint64_t captures = 0;

    OutputVideoFrameCapture Next(std::vector<std::byte>& scratch)
    {
        if (enough || (finite && captures >= Frames))
        {
            OutputVideoFrameCapture end;
            if (finite)
            {
                end.endOfStream = true;
            }
            else
            {
                std::this_thread::sleep_for(5ms);
                end.result = MakeOutputResult(OutputErrorCode::TimedOut, L"The benchmark has its frames.");
            }
            return end;
        }
        // The source takes a picture per rendered frame: more would only queue uploads.
        if (const std::uint64_t rendered = program.graphics.RenderedFrames(); rendered != pushedAtFrame)
        {
            program.Push(clip, pushed++);
            pushedAtFrame = rendered;
        }
        OutputVideoFrameCapture capture = CaptureOutputFrameForSession(snapshot, &program.graphics, &scratch);
        ++captures;
        return capture;
    }
};

FfmpegMuxSessionStartConfig StartConfig(Feeder& feeder, bool finite)
{
    FfmpegMuxSessionStartConfig config;
    config.snapshot = feeder.snapshot;
    config.finite = finite;
    // A finite session is paced at the frame rate unless told otherwise; the stage
    // figure takes each frame as soon as the pipeline has room for it.
    config.pacedFinite = false;
    config.ffmpegRuntimeDirectory = Orvex::Bench::StagedFfmpegRoot();
    config.captureVideoFrame = [&feeder](std::vector<std::byte>& scratch) { return feeder.Next(scratch); };
    Graphics::GraphicsSession& graphics = feeder.program.graphics;
    config.acquireGpuContext = [&graphics] { return graphics.AcquireNativeGpuContext(); };
    return config;
}

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

bool Prepared(benchmark::State& state, const Clip& clip, const Program& program)
{
    if (!clip.ready)
    {
        state.SkipWithError("the test clip could not be made");
        return false;
    }
    if (!program.ready)
    {
        state.SkipWithError("the graphics session did not start on lavapipe");
        return false;
    }
    return true;
}

void BM_OutputRecording1080p60(benchmark::State& state)
{
    Clip& clip = SharedClip();
    Program program;
    if (!Prepared(state, clip, program))
    {
        return;
    }
    const fs::path file = ShmFile("live.mkv");
    const RemovedAtExit removed{file};
    for (auto _ : state)
    {
        Feeder feeder{program, clip, RecordingSnapshot(file)};
        FfmpegMuxSession session(StartConfig(feeder, false));
        const auto start = std::chrono::steady_clock::now();
        if (OutputResult started = session.Start(); started.Failed())
        {
            state.SkipWithError("the recording did not start");
            return;
        }
        const auto submitted = [&session] { return session.Snapshot().videoFramesSubmitted; };
        while (submitted() < WarmUpFrames && session.Snapshot().state == OutputSessionState::Running)
        {
            std::this_thread::sleep_for(1ms);
        }
        const double rssAfterWarmUp = ResidentMiB();
        const double cpuBefore = ProcessCpuMs(RUSAGE_SELF);
        const std::uint64_t warm = submitted();
        while (submitted() < Frames && session.Snapshot().state == OutputSessionState::Running)
        {
            std::this_thread::sleep_for(1ms);
        }
        feeder.enough = true;
        const double cpuMs = ProcessCpuMs(RUSAGE_SELF) - cpuBefore;
        const double rssGrowth = ResidentMiB() - rssAfterWarmUp;
        const OutputResult stopped = session.Stop(60s);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        const OutputSessionSnapshot last = session.Snapshot();
        if (stopped.Failed())
        {
            state.SkipWithError(("the recording did not stop cleanly after " +
                                 std::to_string(last.videoFramesSubmitted) + " frames: " + Narrow(stopped.message) +
                                 " / " + Narrow(last.errorMessage))
                                    .c_str());
            return;
        }
        state.PauseTiming();
        const int decoded = DecodedFrames(file);
        state.ResumeTiming();
        if (decoded < static_cast<int>(Frames) - 1 || decoded > static_cast<int>(last.videoFramesSubmitted) + 1)
        {
            state.SkipWithError(("the file decodes to " + std::to_string(decoded) + " frames of " +
                                 std::to_string(last.videoFramesSubmitted) + " submitted")
                                    .c_str());
            return;
        }
        state.counters["dropped"] = static_cast<double>(last.droppedVideoFrames);
        state.counters["peak_queue_items"] = static_cast<double>(last.peakQueueItems);
        state.counters["peak_queue_bytes"] = static_cast<double>(last.peakQueueBytes);
        state.counters["rss_growth_mib"] = rssGrowth;
        state.counters["cpu_ms_per_frame"] = cpuMs / static_cast<double>(last.videoFramesSubmitted - warm);
        state.counters["decoded_frames"] = decoded;
    }
}
BENCHMARK(BM_OutputRecording1080p60)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OutputRecordingStages1080p60(benchmark::State& state)
{
    Clip& clip = SharedClip();
    Program program;
    if (!Prepared(state, clip, program))
    {
        return;
    }
    const fs::path file = ShmFile("stages.mkv");
    const RemovedAtExit removed{file};
    for (auto _ : state)
    {
        Feeder feeder{program, clip, RecordingSnapshot(file), true};
        FfmpegMuxSession session(StartConfig(feeder, true));
        const auto start = std::chrono::steady_clock::now();
        OutputResult ran = session.Start();
        if (ran.Succeeded())
        {
            ran = session.FinishFinite(600s);
        }
        if (ran.Failed())
        {
            state.SkipWithError(("the recording did not run to its end: " + Narrow(ran.message) + " / " +
                                 Narrow(session.Snapshot().errorMessage))
                                    .c_str());
            return;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.PauseTiming();
        const int decoded = DecodedFrames(file);
        state.ResumeTiming();
        if (decoded != static_cast<int>(Frames))
        {
            state.SkipWithError(("the file decodes to " + std::to_string(decoded) + " frames").c_str());
            return;
        }
        state.counters["ms_per_frame"] = seconds * 1000.0 / Frames;
    }
}
BENCHMARK(BM_OutputRecordingStages1080p60)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FfmpegCliRecording1080p60(benchmark::State& state)
{
    Clip& clip = SharedClip();
    if (!clip.ready)
    {
        state.SkipWithError("the test clip could not be made");
        return;
    }
    const fs::path file = ShmFile("cli.mkv");
    const RemovedAtExit removed{file};
    for (auto _ : state)
    {
        const double cpuBefore = ProcessCpuMs(RUSAGE_CHILDREN);
        const auto start = std::chrono::steady_clock::now();
        const bool ran = RunQuietly(Orvex::Bench::StagedFfmpegRoot() / "ffmpeg",
                                    Orvex::Bench::X264CbrReferenceArguments(clip.rawFile, Width, Height, Rate,
                                                                            {L"-f", L"matroska", file.wstring()}));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpuMs = ProcessCpuMs(RUSAGE_CHILDREN) - cpuBefore;
        if (!ran)
        {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["ms_per_frame"] = seconds * 1000.0 / Frames;
        state.counters["cpu_ms_per_frame"] = cpuMs / Frames;
    }
}
BENCHMARK(BM_FfmpegCliRecording1080p60)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
