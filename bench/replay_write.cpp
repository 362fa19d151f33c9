// One replay input's recording against the ffmpeg command on the same pictures and
// sound: 300 frames of 1280 × 720 at 30 fps with a stereo float sine on two tracks,
// libx264 ultrafast zero latency, a key frame every 30 frames, no B-frames,
// pcm_f32le, AVI. The recording writes in real time, so what is compared is the CPU
// time each spends on the same media (all threads of this process for the recording,
// the child for ffmpeg); ffmpeg_ratio is the recording's over ffmpeg's.
#include "bench/support/StagedFfmpeg.h"
#include "platform-linux/gpu/GpuLayer.h"
#include "platform-linux/gpu/GpuSurface.h"
#include "runtime/replay/ReplayMuxInputRecordings.h"
#include "tests/output/SurfaceFrames.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace
{

using namespace Orvex::Native;
namespace Gpu = Orvex::Platform::Gpu;
namespace fs = std::filesystem;
using Orvex::Bench::RunQuietly;

constexpr std::uint32_t Width = 1280;
constexpr std::uint32_t Height = 720;
constexpr std::uint32_t Rate = 30;
// Two seconds of pictures, shown five times to fill the 300 frames. This keeps 60 surfaces in
// memory instead of 300.
constexpr std::uint64_t LoopFrames = 60;
constexpr std::uint64_t Frames = 300;
// 480 / 48,000 s is 10 ms of sound.
constexpr std::uint32_t BlockFrames = 480;
constexpr std::uint32_t SampleRate = 48'000;

// User and system time together, in seconds, as a running total, so callers take the difference of
// two calls. RUSAGE_SELF covers all threads of this process; RUSAGE_CHILDREN covers only children
// that have ended and been waited for.
double CpuSeconds(int who)
{
    rusage usage{};
    ::getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The value depends on the sample's index alone, so the file written for ffmpeg and the blocks
// handed to the recording hold the same sound, with no jump where two blocks meet.
float Sine(std::uint64_t frame)
{
    return 0.25f *
           static_cast<float>(std::sin(2.0 * 3.14159265358979 * 440.0 * static_cast<double>(frame) / SampleRate));
}

// The pictures (60 looped) as a raw BGRA file for ffmpeg and as published surfaces for
// the recording, and the sound as a raw float file.
struct Clip
{
    // Both files are kept in memory-backed /dev/shm, so disk speed stays out of the comparison.
    // The video takes 300 × 3,686,400 bytes, about 1.1 GB of memory.
    fs::path rawVideo = fs::path("/dev/shm") / ("orvex-replay-write-" + std::to_string(::getpid()) + ".bgra");
    fs::path rawAudio = fs::path("/dev/shm") / ("orvex-replay-write-" + std::to_string(::getpid()) + ".f32");
    std::vector<std::shared_ptr<Gpu::Surface>> surfaces;
    // Becomes true only at the end of the constructor; the early returns leave it false and the
    // benchmarks then skip.
    bool ready = false;

    Clip()
    {
        const fs::path loop = fs::path("/dev/shm") / ("orvex-replay-write-loop-" + std::to_string(::getpid()));
        if (!RunQuietly(ORVEX_BENCH_FFMPEG_PROGRAM,
                        {L"-v", L"error", L"-y", L"-f", L"lavfi", L"-i", L"testsrc2=size=1280x720:rate=30",
                         L"-frames:v", std::to_wstring(LoopFrames), L"-pix_fmt", L"bgra", L"-f", L"rawvideo",
                         loop.wstring()}))
        {
            return;
        }
        std::ifstream in(loop, std::ios::binary);
        const std::uint64_t frameBytes = std::uint64_t{Width} * Height * 4;
        std::vector<char> picture(frameBytes);
        std::ofstream video(rawVideo, std::ios::binary);
        // A surface's row may be longer than the 5,120 bytes of picture in it, as the length is
        // aligned. The raw file has no such padding, so the rows are copied one at a time, each
        // side with its own step.
        const std::uint64_t rowBytes = Gpu::AlignSurfaceBytesPerRow(std::uint64_t{Width} * 4);
        for (std::uint64_t i = 0; i < LoopFrames; ++i)
        {
            in.read(picture.data(), static_cast<std::streamsize>(frameBytes));
            auto surface =
                Gpu::Surface::Create({Width, Height, 4, rowBytes, Gpu::AlignSurfaceAllocationSize(rowBytes * Height),
                                      Gpu::kPixelFormatBGRA8Unorm});
            // A short read from the loop file also ends here, so no surface is kept with part of a
            // picture.
            if (!surface || !in)
            {
                return;
            }
            for (std::uint32_t y = 0; y < Height; ++y)
            {
                std::memcpy(surface->PlaneData(0) + y * rowBytes, picture.data() + y * Width * 4, Width * 4);
            }
            // Published after the pixels are in place and before the surface is handed to anyone.
            surface->Publish(1);
            surfaces.push_back(std::move(surface));
        }
        for (std::uint64_t i = 0; i < Frames; ++i)
        {
            // Picture i % 60, so frame 60 is the first picture again. captureFrame picks its
            // surface by the same rule, which gives both sides the same sequence.
            in.seekg(static_cast<std::streamoff>((i % LoopFrames) * frameBytes));
            in.read(picture.data(), static_cast<std::streamsize>(frameBytes));
            video.write(picture.data(), static_cast<std::streamsize>(frameBytes));
        }
        std::ofstream audio(rawAudio, std::ios::binary);
        // 300 × 48,000 / 30 = 480,000 samples per channel, 10 s. Multiplying first keeps the
        // division exact.
        const std::uint64_t samples = Frames * SampleRate / Rate;
        for (std::uint64_t k = 0; k < samples; ++k)
        {
            const float v = Sine(k);
            // Written twice, once for left and once for right, since the file is interleaved
            // stereo.
            audio.write(reinterpret_cast<const char*>(&v), sizeof(v));
            audio.write(reinterpret_cast<const char*>(&v), sizeof(v));
        }
        std::error_code ignored;
        fs::remove(loop, ignored);
        // A failed write, for example when /dev/shm is full, leaves its stream bad and the clip
        // unusable.
        ready = video.good() && audio.good();
    }
    ~Clip()
    {
        std::error_code ignored;
        fs::remove(rawVideo, ignored);
        fs::remove(rawAudio, ignored);
    }
};

Clip& SharedClip()
{
    static Clip clip;
    return clip;
}

using Orvex::Tests::Output::StandInLease;

void Report(benchmark::State& state, double cpuSeconds)
{
    // 1.5 s of CPU time over 300 frames is 5 ms a frame and 200 frames a second.
    state.counters["cpu_ms_per_frame"] = cpuSeconds * 1000.0 / Frames;
    state.counters["cpu_frames_per_second"] = Frames / cpuSeconds;
}

// Set by the ffmpeg run for BM_ReplayWrite; 0 means there is nothing to compare with.
double g_peerCpuSeconds = 0;

void BM_ReplayWritePeerFfmpeg(benchmark::State& state)
{
    Clip& clip = SharedClip();
    if (!clip.ready)
    {
        state.SkipWithError("the test clip could not be made");
        return;
    }
    const fs::path out = fs::path("/dev/shm") / ("orvex-replay-write-peer-" + std::to_string(::getpid()) + ".avi");
    for (auto _ : state)
    {
        // The total already holds the ffmpeg run that made the clip, so only the growth from here
        // on belongs to this run.
        const double before = CpuSeconds(RUSAGE_CHILDREN);
        const auto start = std::chrono::steady_clock::now();
        // The sound is mapped twice to give the file two audio tracks, which doubles the audio the
        // muxer has to write. The raw inputs have no headers, so size, rate and format have to be
        // given and must match what Clip wrote.
        const bool ran = RunQuietly(Orvex::Bench::StagedFfmpegRoot() / "ffmpeg", {L"-v",
                                                                                  L"error",
                                                                                  L"-y",
                                                                                  L"-f",
                                                                                  L"rawvideo",
                                                                                  L"-pix_fmt",
                                                                                  L"bgra",
                                                                                  L"-s",
                                                                                  L"1280x720",
                                                                                  L"-r",
                                                                                  L"30",
                                                                                  L"-i",
                                                                                  clip.rawVideo.wstring(),
                                                                                  L"-f",
                                                                                  L"f32le",
                                                                                  L"-ar",
                                                                                  L"48000",
                                                                                  L"-ac",
                                                                                  L"2",
                                                                                  L"-i",
                                                                                  clip.rawAudio.wstring(),
                                                                                  L"-map",
                                                                                  L"0:v",
                                                                                  L"-map",
                                                                                  L"1:a",
                                                                                  L"-map",
                                                                                  L"1:a",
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
                                                                                  L"-b:v",
                                                                                  L"8000k",
                                                                                  L"-pix_fmt",
                                                                                  L"yuv420p",
                                                                                  L"-c:a",
                                                                                  L"pcm_f32le",
                                                                                  L"-f",
                                                                                  L"avi",
                                                                                  out.wstring()});
        // Wall time is only what the library shows for the iteration; the ratio is built from the
        // CPU time below.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!ran)
        {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        // The child has ended by now, so its time is in the total.
        g_peerCpuSeconds = CpuSeconds(RUSAGE_CHILDREN) - before;
        Report(state, g_peerCpuSeconds);
    }
    std::error_code ignored;
    fs::remove(out, ignored);
}
// Registered ahead of BM_ReplayWrite so that its CPU time is there to divide by.
BENCHMARK(BM_ReplayWritePeerFfmpeg)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReplayWrite(benchmark::State& state)
{
    Clip& clip = SharedClip();
    if (!clip.ready)
    {
        state.SkipWithError("the test clip could not be made");
        return;
    }
    const fs::path folder = fs::path("/dev/shm") / ("orvex-replay-write-" + std::to_string(::getpid()));
    for (auto _ : state)
    {
        fs::create_directories(folder);
        // The callbacks hold these through shared pointers because they move into the recording
        // with the config and must find them alive whenever it calls. captured links the two: the
        // picture callback raises it and the tap reader paces the sound by it.
        auto captured = std::make_shared<std::atomic<std::uint64_t>>(0);
        auto delivered = std::make_shared<std::map<std::wstring, std::uint64_t>>();
        auto audioMutex = std::make_shared<std::mutex>();
        Replay::ReplayMuxRecordingsConfig config;
        config.dependencies = []
        {
            Output::OutputDependencySnapshot dependencies;
            dependencies.ffmpegAvailable = true;
            dependencies.ffmpegPath = Orvex::Bench::StagedFfmpegRoot();
            return std::optional(dependencies);
        };
        config.captureFrame =
            [&clip, captured](const Graphics::DisplayFeedDescriptor&, const std::wstring&, std::uint32_t, std::uint32_t)
        {
            // The load and the store below are separate steps, so this counts right as long as
            // pictures are asked for one at a time.
            const std::uint64_t index = captured->load();
            // After 300 pictures the source reports that it has none, so the recording gets the
            // same number of pictures as ffmpeg.
            if (index >= Frames)
            {
                Output::OutputVideoFrameCapture none;
                none.result = Output::MakeOutputResult(Output::OutputErrorCode::NotFound, L"No picture.");
                return none;
            }
            captured->store(index + 1);
            return Orvex::Tests::Output::SurfaceCapture(clip.surfaces[index % LoopFrames]);
        };
        // Each tap hands the sine in 10 ms blocks, never ahead of the pictures.
        config.tapReader = [captured, delivered, audioMutex](const Replay::ReplayAudioCaptureTapBinding& binding,
                                                             Replay::ReplayCapturedTapBlock& block)
        {
            // The lock covers the map as well as the counts in it, because a tap seen for the
            // first time adds an entry.
            const std::lock_guard lock(*audioMutex);
            // A new tap starts at 0. Each tap has its own count, so two tracks both get the full
            // sine from its start.
            std::uint64_t& frames = (*delivered)[binding.tapId];
            // Compares sound with picture time without dividing. After one picture the limit is
            // 48,000: a third block gives 1,440 × 30 = 43,200 and passes, a fourth gives 57,600
            // and is refused until the next picture.
            if ((frames + BlockFrames) * Rate > captured->load() * SampleRate)
            {
                return false;
            }
            block.format = Replay::ReplayRecordingTrackFormat(2);
            block.frameCount = BlockFrames;
            block.samples.resize(std::size_t{BlockFrames} * 2);
            for (std::uint32_t i = 0; i < BlockFrames; ++i)
            {
                // frames + i continues from the tap's last block, and the same value goes to left
                // and right.
                block.samples[2 * i] = block.samples[2 * i + 1] = Sine(frames + i);
            }
            frames += BlockFrames;
            return true;
        };
        config.gpuContext = [] { return StandInLease(); };
        // The call builds a factory and the last pair of brackets runs it at once. The config has
        // been moved from, so it must be complete before this line.
        std::unique_ptr<Replay::ReplayInputRecordings> recordings =
            Replay::MakeReplayMuxInputRecordingsFactory(std::move(config))();
        Replay::ReplayBufferConfig run;
        run.kind = Replay::kReplayBufferKind;
        run.sessionName = L"bench";
        run.recordingFolder = folder;
        // Size and rate have to match the surfaces and the peer's -s and -r, or the two sides
        // would encode different work.
        run.width = Width;
        run.height = Height;
        run.fpsNumerator = Rate;
        run.fpsDenominator = 1;
        run.quality = 1;
        run.recordAudio = true;
        run.recordingBufferSeconds = 2;
        Replay::ReplayCaptureInputSlot input;
        input.slot = 1;
        input.audioRoute.routeKind = 2;
        run.inputs = {input};
        Replay::ReplayCaptureCounters counters;

        // Taken after the setup above, so the CPU time runs from the start of the recording to the
        // end of its closing. Work on any other thread of this process in that span counts too.
        const double before = CpuSeconds(RUSAGE_SELF);
        const auto start = std::chrono::steady_clock::now();
        if (recordings->Start(run, run.inputs, folder, counters).Failed())
        {
            state.SkipWithError("the recording did not start");
            return;
        }
        // The recording asks for pictures at its own rate, so this takes about 10 s. Sleeping
        // between looks keeps the wait from adding much CPU time to the figure being measured.
        while (captured->load() < Frames)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The last picture is in; the stop finishes the file.
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        // The 40 ms pause above is longer than one frame period of 33.3 ms. Closing is inside both
        // measurements, so finishing the file is paid for here as it is in ffmpeg's run.
        const std::vector<Replay::ReplayBufferSegmentSnapshot> segments = recordings->Close(30'000);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = CpuSeconds(RUSAGE_SELF) - before;
        state.SetIterationTime(wall);
        // All of the media has to be in one file with at least 300 frames. With frames missing,
        // the CPU time would be for less work than ffmpeg did.
        if (segments.size() != 1 || segments.front().videoFrames < Frames)
        {
            state.SkipWithError("the recording did not keep every frame");
            return;
        }
        Report(state, cpu);
        // 10 s of media over the CPU time: 1.25 s gives 8, meaning one core could keep up with
        // about eight such recordings.
        state.counters["media_seconds_per_cpu_second"] = (static_cast<double>(Frames) / Rate) / cpu;
        if (g_peerCpuSeconds > 0)
        {
            state.counters["ffmpeg_ratio"] = cpu / g_peerCpuSeconds;
        }
        std::error_code ignored;
        // Removed in each iteration so that the next one starts with an empty folder and the
        // memory behind /dev/shm is given back.
        fs::remove_all(folder, ignored);
    }
}
BENCHMARK(BM_ReplayWrite)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
