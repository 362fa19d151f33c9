// Reading a recorded replay input: a 10 s 1280 x 720 30 fps AVI segment (H.264 with
// noise content, float PCM audio) read frame by frame through ReadReplayVideoFrameAt
// against the ffmpeg program decoding the same file on the same single decoder
// thread, and 60 seeded random exact positions on a warm read state against one
// ffmpeg process per position. The project benchmarks report `ffmpeg_ratio`
// (project time over the peer's time of the same run). The GpuTexture variant reads
// the same frames as surface frames on the graphics device and reports its extra cost
// per frame over the `Any` reads.

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/process/ChildProcess.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/replay/ReplayVideoFrameReading.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Replay;
namespace fs = std::filesystem;
namespace Process = Orvex::Platform::Process;

constexpr std::int64_t kSecond = 1'000'000'000;
// 10 s at 30 fps. It has to agree with the d=10 and r=30 of the ffmpeg source in Segment.
constexpr int kFrames = 300;
constexpr int kRandomPositions = 60;

fs::path PayloadRoot()
{
    return Orvex::Platform::Foundation::ResolveRuntimePayloadRoot();
}

// The peer's program and the reader's ffmpeg folder both come from here, so the two sides use the
// same build.
fs::path FfmpegRoot()
{
    return PayloadRoot() / "Tools" / "ffmpeg";
}

bool Run(const std::vector<std::wstring>& arguments)
{
    Process::ProcessRunRequest request;
    request.executable = FfmpegRoot() / "ffmpeg";
    request.workingDirectory = PayloadRoot();
    request.arguments = arguments;
    const Process::ProcessRunResult result = Process::Run(request);
    // True only when the process ran to its end and returned 0; an ffmpeg that starts and then
    // fails counts as a failure.
    return result.status == Process::ProcessRunStatus::Completed && result.exitCode == 0;
}

// Made once, beside the benchmark, in the form the replay recorder writes.
const fs::path& Segment()
{
    // The lambda runs on the first call and the path is kept for the rest of the process. If it
    // throws, nothing is stored and the next call tries again.
    static const fs::path segment = []
    {
        // The file stays in the payload folder and later runs use it again. A change to the ffmpeg
        // arguments below therefore shows only once the old file is deleted or the name is
        // changed.
        const fs::path path = PayloadRoot() / "bench-replay-720p30-noise.avi";
        // ffmpeg writes under this name and the file is renamed when complete, so a run that is
        // broken off leaves no half-written file for the exists check to accept. The name still
        // ends in .avi because ffmpeg picks the container from it.
        const fs::path partial = PayloadRoot() / "bench-replay-720p30-noise.partial.avi";
        if (!fs::exists(path))
        {
            // The noise changes with each frame, so prediction from the frame before saves little
            // and the decoder has a lot of data to work through.
            if (!Run({L"-y",
                      L"-hide_banner",
                      L"-loglevel",
                      L"error",
                      L"-nostdin",
                      L"-f",
                      L"lavfi",
                      L"-i",
                      L"color=c=gray:s=1280x720:r=30:d=10,format=yuv420p,noise=alls=60:allf=t",
                      L"-f",
                      L"lavfi",
                      L"-i",
                      L"sine=frequency=440:sample_rate=48000:d=10",
                      L"-c:v",
                      L"libx264",
                      L"-preset",
                      L"ultrafast",
                      L"-tune",
                      L"zerolatency",
                      L"-g",
                      L"30",
                      L"-bf",
                      L"0",
                      L"-c:a",
                      L"pcm_f32le",
                      L"-ac",
                      L"2",
                      partial.wstring()}))
            {
                throw std::runtime_error("the benchmark recording could not be made");
            }
            fs::rename(partial, path);
        }
        return path;
    }();
    return segment;
}

std::vector<ReplayBufferSegmentSnapshot> Segments()
{
    ReplayBufferSegmentSnapshot segment;
    segment.path = Segment();
    // The file starts at 1 s on the time line and ends at 11 s, the same bounds that the read
    // calls pass.
    segment.startTime = kSecond;
    segment.endTime = kSecond + 10 * kSecond;
    segment.videoFrames = kFrames;
    segment.inputSlots = {1};
    return {segment};
}

std::int64_t FrameTime(int frame)
{
    // Frame 1 gives 1 s + 33,333,333 ns + 1 ms. The division drops the fraction, so without the
    // added millisecond the time would lie just short of the frame's exact start and could select
    // frame 0. The product is formed in 64 bits before dividing, which keeps the rounding from
    // adding up over the frames.
    return kSecond + frame * kSecond / 30 + kSecond / 1000;
}

std::vector<int> RandomFrames()
{
    // The fixed seed gives both seek benchmarks the same 60 positions in the same order. They are
    // unsorted and may repeat, so the reader has to go back as well as forward.
    std::mt19937 random(20261228);
    std::uniform_int_distribution<int> pick(0, kFrames - 1);
    std::vector<int> frames(kRandomPositions);
    for (int& frame : frames)
    {
        frame = pick(random);
    }
    return frames;
}

bool ReadAt(ReplayVideoReadState& state, const std::vector<ReplayBufferSegmentSnapshot>& segments, std::int64_t at)
{
    // With Any no graphics device is needed, so the lease is left empty. The state carries over
    // between calls, which is why the callers decide how long it lives.
    const ReplayVideoFrameReadResult read = ReadReplayVideoFrameAt(
        state, segments, kSecond, 11 * kSecond, at, 1, ReplayVideoFrameMemoryRequirement::Any, {}, FfmpegRoot());
    // Uses the address of the picture's bytes so that the compiler can't treat the read as unused.
    benchmark::DoNotOptimize(read.frame.planes[0].plane_bytes.data());
    return read.result.Succeeded() && read.has_frame;
}

// The results that later benchmarks compare with, in milliseconds: per whole file, per position
// and per frame. Each stays 0 until its benchmark has finished, and a 0 leaves out the figure that
// needs it.
double peerSequentialMs = 0.0;
double peerRandomMs = 0.0;
double anySequentialMsPerFrame = 0.0;

double Elapsed(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_FfmpegSequentialRead(benchmark::State& state)
{
    const fs::path& segment = Segment();
    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        // -threads 1 stands before the input for the decoder and again after it for the output
        // side. -an leaves the sound out, since the reader's frames are pictures only.
        if (!Run({L"-hide_banner", L"-loglevel", L"error", L"-nostdin", L"-threads", L"1", L"-i", segment.wstring(),
                  L"-an", L"-threads", L"1", L"-f", L"null", L"-"}))
        {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        total += Elapsed(start);
    }
    // The mean over the iterations. A failed run returns before this line and so leaves the peer's
    // time at 0.
    peerSequentialMs = total / static_cast<double>(state.iterations());
}

void BM_ReplaySequentialRead(benchmark::State& state)
{
    const std::vector<ReplayBufferSegmentSnapshot> segments = Segments();
    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        // A new state for each pass, so opening the file is counted each time, as it is for
        // ffmpeg's new process. It is destroyed after the elapsed time has been added, so closing
        // is not in the counters.
        ReplayVideoReadState reader;
        for (int frame = 0; frame < kFrames; ++frame)
        {
            if (!ReadAt(reader, segments, FrameTime(frame)))
            {
                state.SkipWithError("a frame could not be read");
                return;
            }
        }
        total += Elapsed(start);
    }
    const double perRun = total / static_cast<double>(state.iterations());
    state.counters["ms_per_frame"] = perRun / kFrames;
    // Kept for the GpuTexture variant, which subtracts it.
    anySequentialMsPerFrame = perRun / kFrames;
    if (peerSequentialMs > 0.0)
    {
        state.counters["ffmpeg_ratio"] = perRun / peerSequentialMs;
    }
}

// The same 300 frames as GPU texture frames: decoded, then copied into a surface on
// the graphics device (lavapipe here), each frame released before the next.
void BM_ReplaySequentialReadGpuTexture(benchmark::State& state)
{
    const std::unique_ptr<Orvex::Native::Graphics::GraphicsDevice> device =
        Orvex::Native::Graphics::GraphicsDevice::CreateHardware(0);
    // Without a device the lease is a default one, so the single check below covers a missing
    // device and a refused lease. The device is declared first and so is destroyed after the
    // lease.
    const Orvex::Native::Core::GpuContextLease lease =
        device ? device->AcquireNativeGpuContext(1) : Orvex::Native::Core::GpuContextLease{};
    if (!lease.Available())
    {
        state.SkipWithError("no graphics device");
        return;
    }
    const std::vector<ReplayBufferSegmentSnapshot> segments = Segments();
    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        ReplayVideoReadState reader;
        for (int frame = 0; frame < kFrames; ++frame)
        {
            const ReplayVideoFrameReadResult read =
                ReadReplayVideoFrameAt(reader, segments, kSecond, 11 * kSecond, FrameTime(frame), 1,
                                       ReplayVideoFrameMemoryRequirement::GpuTexture, lease, FfmpegRoot());
            // A zero reserved_picture_word fails the run even when a frame came back, so a frame
            // without it is not timed as a surface frame.
            if (read.result.Failed() || !read.has_frame || read.frame.reserved_picture_word == 0)
            {
                state.SkipWithError("a frame could not be read");
                return;
            }
            benchmark::DoNotOptimize(read.frame.gpu_texture.resource.handle);
        }
        total += Elapsed(start);
    }
    const double perRun = total / static_cast<double>(state.iterations());
    state.counters["ms_per_frame"] = perRun / kFrames;
    if (anySequentialMsPerFrame > 0.0)
    {
        // 2.5 ms here against 2.0 ms for the Any reads gives 0.5. Both read the same 300 frames in
        // the same order, so the decoding largely cancels out.
        state.counters["extra_ms_per_frame"] = perRun / kFrames - anySequentialMsPerFrame;
    }
    if (peerSequentialMs > 0.0)
    {
        state.counters["ffmpeg_ratio"] = perRun / peerSequentialMs;
    }
}

void BM_FfmpegRandomSeek(benchmark::State& state)
{
    const fs::path& segment = Segment();
    const std::vector<int> frames = RandomFrames();
    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (const int frame : frames)
        {
            // ffmpeg counts from the start of the file, so the 1 s offset comes off: frame 30
            // becomes 1.001 s, written as 1.001000.
            const std::wstring at = std::to_wstring(static_cast<double>(FrameTime(frame) - kSecond) / 1e9);
            // With -ss before the input ffmpeg seeks to a key frame and decodes up to the
            // position; -frames:v 1 ends it after one picture. Starting the process is part of
            // each position's time.
            if (!Run({L"-hide_banner", L"-loglevel", L"error", L"-nostdin", L"-ss", at, L"-i", segment.wstring(),
                      L"-an", L"-frames:v", L"1", L"-f", L"null", L"-"}))
            {
                state.SkipWithError("ffmpeg failed");
                return;
            }
        }
        total += Elapsed(start);
    }
    // Mean time of a pass over its 60 positions: 6,000 ms for a pass is 100 ms a position.
    peerRandomMs = total / static_cast<double>(state.iterations()) / kRandomPositions;
    state.counters["ms_per_position"] = peerRandomMs;
}

void BM_ReplayRandomSeek(benchmark::State& state)
{
    const std::vector<ReplayBufferSegmentSnapshot> segments = Segments();
    const std::vector<int> frames = RandomFrames();
    // Outside the loop on purpose: the state lives through all the iterations and the read below
    // opens the file before timing starts. Only the moves between positions are measured.
    ReplayVideoReadState reader;
    if (!ReadAt(reader, segments, FrameTime(0)))
    {
        state.SkipWithError("the read state could not be warmed");
        return;
    }
    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (const int frame : frames)
        {
            // Key frames are 30 frames apart, so a jump may cost up to 29 frames of decoding ahead
            // of the wanted one: frame 59 builds on those from 30 on.
            if (!ReadAt(reader, segments, FrameTime(frame)))
            {
                state.SkipWithError("a position could not be read");
                return;
            }
        }
        total += Elapsed(start);
    }
    const double perPosition = total / static_cast<double>(state.iterations()) / kRandomPositions;
    state.counters["ms_per_position"] = perPosition;
    if (peerRandomMs > 0.0)
    {
        state.counters["ffmpeg_ratio"] = perPosition / peerRandomMs;
    }
}

// The order matters: each peer is registered before the benchmark that divides by it, and the Any
// reads before the GpuTexture ones. Real time is used because the CPU time of an ffmpeg child is
// not part of this process's own.
BENCHMARK(BM_FfmpegSequentialRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ReplaySequentialRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ReplaySequentialReadGpuTexture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FfmpegRandomSeek)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ReplayRandomSeek)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
