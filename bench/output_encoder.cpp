// The platform video encoder against the ffmpeg command line on the same picture:
// 600 frames of 1080p60 BGRA, "cbr" 6,000 kbit/s, 2-second key frames, "veryfast".
#include "bench/support/StagedFfmpeg.h"
#include "platform-linux/gpu/GpuLayer.h"
#include "platform-linux/gpu/GpuSurface.h"
#include "runtime/media/platform/FfmpegHardwareDevice.h"
#include "runtime/output/PlatformGpuVideoEncoder.h"
#include "tests/output/SurfaceFrames.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{

using namespace Orvex::Native::Output;
namespace Gpu = Orvex::Platform::Gpu;
namespace fs = std::filesystem;
using Orvex::Bench::RunQuietly;

// Encodes the same 600 pictures once through the in-process platform encoder and once through the
// ffmpeg command line, and reports wall time per frame for each. Clip has ffmpeg render 60 test
// pictures to a raw file and copies them into surfaces; both benchmarks share it and skip when it
// is not ready. The encoder benchmark wraps each surface in a timestamped capture, gathers the
// packets, and then has ffprobe decode them, so a fast run that lost frames is reported as an
// error.
constexpr std::uint32_t Width = 1920;
constexpr std::uint32_t Height = 1080;
constexpr std::uint32_t Rate = 60;
// The encoder run goes round the loop ten times (600 / 60), so only 60 pictures need to be held:
// 1920 × 1080 × 4 bytes each, about 475 MiB in the raw file.
constexpr std::uint64_t LoopFrames = 60;
constexpr std::uint64_t Frames = 600;

// The loop of 60 test frames, made once: a raw BGRA file under /dev/shm for the
// command line, and the same pictures as published surfaces for the encoder.
struct Clip
{
    fs::path rawFile;
    std::vector<std::shared_ptr<Gpu::Surface>> surfaces;
    // Stays false on any early return below; surfaces may then be only partly filled, so callers
    // check this before indexing them.
    bool ready = false;

    Clip()
    {
        rawFile = fs::path("/dev/shm") / ("orvex-output-encoder-" + std::to_string(::getpid()) + ".bgra");
        const std::wstring size = std::to_wstring(Width) + L"x" + std::to_wstring(Height);
        if (!RunQuietly(ORVEX_BENCH_FFMPEG_PROGRAM,
                        {L"-v", L"error", L"-y", L"-f", L"lavfi", L"-i",
                         L"testsrc2=size=" + size + L":rate=" + std::to_wstring(Rate), L"-frames:v",
                         std::to_wstring(LoopFrames), L"-pix_fmt", L"bgra", L"-f", L"rawvideo", rawFile.wstring()}))
        {
            return;
        }
        std::ifstream in(rawFile, std::ios::binary);
        // Rows in the file are packed at 7,680 bytes, while a surface row may be padded to a
        // larger aligned stride, hence the copy row by row with two different steps.
        const std::uint64_t rowBytes = Gpu::AlignSurfaceBytesPerRow(std::uint64_t{Width} * 4);
        std::vector<char> row(std::size_t{Width} * 4);
        for (std::uint64_t i = 0; i < LoopFrames; ++i)
        {
            auto surface =
                Gpu::Surface::Create({Width, Height, 4, rowBytes, Gpu::AlignSurfaceAllocationSize(rowBytes * Height),
                                      Gpu::kPixelFormatBGRA8Unorm});
            for (std::uint32_t y = 0; y < Height && surface; ++y)
            {
                in.read(row.data(), static_cast<std::streamsize>(row.size()));
                std::memcpy(surface->PlaneData(0) + y * rowBytes, row.data(), row.size());
            }
            // A short read leaves the stream failed, so one check after the last row covers the
            // whole picture, and also a surface that could not be created.
            if (!surface || !in)
            {
                return;
            }
            // Published only once every row is in place.
            surface->Publish(1);
            surfaces.push_back(std::move(surface));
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

OutputVideoFrameCapture Capture(const std::shared_ptr<Gpu::Surface>& surface, std::uint64_t index)
{
    OutputVideoFrameCapture capture = Orvex::Tests::Output::SurfaceCapture(surface, L"bench");
    // Time counts in frames of 1/60 s: index 90 is 1.5 s. The index is the running one, not the
    // wrapped one, so time keeps rising while the pictures repeat.
    capture.presentationTime = {sizeof(OrvexRuntimeMediaTime), 0, static_cast<std::int64_t>(index), 1, Rate, 0, 0};
    capture.duration = {sizeof(OrvexRuntimeMediaTime), 0, 1, 1, Rate, 0, 0};
    return capture;
}

PlatformGpuVideoEncoderConfig EncoderConfig()
{
    PlatformGpuVideoEncoderConfig config;
    config.ownerId = L"bench";
    config.codec = 1;
    config.preset = L"veryfast";
    config.rateControl = L"cbr";
    config.ffmpegToolsRoot = Orvex::Bench::StagedFfmpegRoot();
    config.width = Width;
    config.height = Height;
    config.frameRateNumerator = Rate;
    config.frameRateDenominator = 1;
    config.bitrateKbps = 6'000;
    config.keyFrameIntervalSeconds = 2;
    config.gpuContext = Orvex::Tests::Output::StandInLease();
    return config;
}

// The frames ffprobe decodes from an Annex B stream.
int DecodedFrames(const std::vector<std::byte>& configuration, const std::vector<PlatformEncodedVideoPacket>& packets)
{
    const fs::path file = fs::path("/dev/shm") / ("orvex-output-encoder-" + std::to_string(::getpid()) + ".h264");
    {
        // The inner block closes the file, and so flushes it, before ffprobe opens it.
        std::ofstream out(file, std::ios::binary);
        // The codec configuration goes ahead of the packets because a bare H.264 file has no
        // container header to carry it.
        out.write(reinterpret_cast<const char*>(configuration.data()),
                  static_cast<std::streamsize>(configuration.size()));
        for (const PlatformEncodedVideoPacket& packet : packets)
        {
            out.write(reinterpret_cast<const char*>(packet.data.data()),
                      static_cast<std::streamsize>(packet.data.size()));
        }
    }
    std::string output;
    RunQuietly(ORVEX_BENCH_FFPROBE_PROGRAM,
               {L"-v", L"error", L"-f", L"h264", L"-count_frames", L"-show_entries", L"stream=nb_read_frames", L"-of",
                L"default=nw=1:nk=1", file.wstring()},
               &output);
    std::error_code ignored;
    fs::remove(file, ignored);
    // No output gives -1 and output that is not a number gives 0; neither can pass for the
    // expected 600.
    return output.empty() ? -1 : std::atoi(output.c_str());
}

void BM_PlatformEncoder1080p60(benchmark::State& state)
{
    Clip& clip = SharedClip();
    if (!clip.ready)
    {
        state.SkipWithError("the test clip could not be made");
        return;
    }
    // An empty path tells the encoder that there is no render node, which keeps it off GPU
    // hardware whatever the machine has.
    Orvex::Platform::Media::SetRenderNodeProbeForTesting([] { return fs::path(); });
    for (auto _ : state)
    {
        auto encoder = CreatePlatformGpuVideoEncoder(EncoderConfig());
        if (encoder->Start().Failed())
        {
            state.SkipWithError("the encoder did not start");
            return;
        }
        std::vector<PlatformEncodedVideoPacket> all;
        std::vector<PlatformEncodedVideoPacket> packets;
        all.reserve(Frames);
        // The clock starts after Start(), so opening the encoder is not part of the figure.
        const auto start = std::chrono::steady_clock::now();
        for (std::uint64_t i = 0; i < Frames; ++i)
        {
            OutputVideoFrameCapture capture = Capture(clip.surfaces[i % LoopFrames], i);
            OutputResult result;
            // A full pipeline refuses the frame for now: hand it again shortly.
            while ((result = encoder->Encode(capture, i == 0, packets)).code == OutputErrorCode::TimedOut)
            {
                // A refused call can still hand over finished packets, and they must be taken
                // before the next call reuses the vector.
                std::move(packets.begin(), packets.end(), std::back_inserter(all));
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
            std::move(packets.begin(), packets.end(), std::back_inserter(all));
            if (result.Failed())
            {
                state.SkipWithError("a frame was refused");
                return;
            }
        }
        // Frames still in the pipeline come out here, inside the measured time; without this the
        // last packets would be missing from the decode count.
        encoder->Drain(packets);
        std::move(packets.begin(), packets.end(), std::back_inserter(all));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.PauseTiming();
        const int decoded = DecodedFrames(encoder->CodecConfiguration(), all);
        state.ResumeTiming();
        if (decoded != static_cast<int>(Frames))
        {
            state.SkipWithError(("the packets decode to " + std::to_string(decoded) + " frames").c_str());
            return;
        }
        state.counters["ms_per_frame"] = seconds * 1000.0 / Frames;
        state.counters["peak_queue"] = static_cast<double>(encoder->Snapshot().peakQueueDepth);
    }
    Orvex::Platform::Media::SetRenderNodeProbeForTesting({});
}
BENCHMARK(BM_PlatformEncoder1080p60)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FfmpegCliEncoder1080p60(benchmark::State& state)
{
    Clip& clip = SharedClip();
    if (!clip.ready)
    {
        state.SkipWithError("the test clip could not be made");
        return;
    }
    for (auto _ : state)
    {
        // Unlike the encoder's figure, this one includes starting the process and reading the raw
        // file.
        const auto start = std::chrono::steady_clock::now();
        const bool ran = RunQuietly(
            Orvex::Bench::StagedFfmpegRoot() / "ffmpeg",
            Orvex::Bench::X264CbrReferenceArguments(clip.rawFile, Width, Height, Rate, {L"-f", L"null", L"-"}));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ran)
        {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        state.SetIterationTime(seconds);
        // Dividing by 600 is right only while the arguments make ffmpeg go through the 60-picture
        // file ten times.
        state.counters["ms_per_frame"] = seconds * 1000.0 / Frames;
    }
}
BENCHMARK(BM_FfmpegCliEncoder1080p60)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
