/*
 * Supplies a mux session with invented picture and sound and measures the file it writes.
 * StartConfig joins the parts: its callbacks pull frames from FrameSource::Capture and blocks from
 * SineSource::Read, and append each reported state to the Harness. They hold the Harness by
 * reference, so it must outlive the session. A live run is paced by the monotonic clock, while a
 * finite one ends at the limits a test has set beforehand. Afterwards Probe and VideoPacketTimes
 * turn ffprobe's text into values to compare.
 */
#pragma once

// A mux session's surroundings in tests: program frames on published surfaces, a sine
// on the audio clock, the start configuration of a small recording and ffprobe's
// reading of what was written.

#include "foundation/platform/ProcessIdentity.h"
#include "foundation/process/ChildProcess.h"
#include "runtime/audio/AudioGraphRecords.h"
#include "runtime/output/FfmpegMuxSession.h"
#include "tests/output/SurfaceFrames.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace Orvex::Tests::Output::Mux
{

using namespace Orvex::Native::Output;
namespace Process = Orvex::Platform::Process;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::uint32_t Width = 320;
constexpr std::uint32_t Height = 180;
constexpr std::uint32_t Fps = 30;
constexpr std::uint32_t SampleRate = 48000;
constexpr std::uint32_t Channels = 2;
// 480 frames at 48000 per second are 10 ms of sound.
constexpr std::uint32_t BlockFrames = 480;
// SurfaceFrame has the 30 written into its time stamps, so a different rate here alone would give
// frames wrong times.
static_assert(Fps == 30, "SurfaceFrame stamps frames at 30 per second");

// An ASCII URL or name as the wide text the output records take.
inline std::wstring Wide(const std::string& text)
{
    // Widens byte by byte without decoding UTF-8, so characters beyond ASCII would come out wrong.
    return std::wstring(text.begin(), text.end());
}

inline std::int64_t MonotonicNow()
{
    return static_cast<std::int64_t>(Orvex::Platform::Foundation::MonotonicNanosecondsNow());
}

// Program frames: `limit` of them and then the end (0: without end); `stallAfter`
// frames before every later capture times out.
struct FrameSource
{
    // The two limits are plain fields, unlike the atomics below: set them before the session
    // starts capturing.
    std::uint64_t limit = 0;
    std::uint64_t stallAfter = 0;
    // Both the number of frames handed out and the index of the next one. Late captures and the
    // end of the stream do not raise it.
    std::atomic<std::uint64_t> captured{0};
    // While set, a capture waits (a render thread that is slow to answer).
    std::atomic<bool> hold{false};
    // A capture is waiting for `hold` to clear.
    std::atomic<bool> waiting{false};
    // While set, frames come unpublished (a GPU that has not finished them) and are
    // kept until PublishHeld.
    std::atomic<bool> unpublished{false};
    // Guards held, which Capture fills while a test may be calling PublishHeld.
    std::mutex heldMutex;
    std::vector<std::shared_ptr<Orvex::Platform::Gpu::Surface>> held;

    // Releases every frame kept so far and forgets it, so none is published twice. It leaves
    // unpublished as it is: while that stays set, later frames are kept again.
    void PublishHeld()
    {
        const std::lock_guard lock(heldMutex);
        for (const auto& surface : held)
        {
            surface->Publish(1);
        }
        held.clear();
    }

    // Checks run in a fixed order: hold, end, stall, then a real frame. It is meant for one
    // capturing thread, as the index is read and stored in separate steps and two callers could
    // receive the same one.
    OutputVideoFrameCapture Capture()
    {
        while (hold)
        {
            waiting = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        waiting = false;
        const std::uint64_t index = captured.load();
        // With a limit of 3 the calls return frames 0, 1 and 2, and the fourth call and all later
        // ones report the end.
        if (limit != 0 && index >= limit)
        {
            OutputVideoFrameCapture end;
            end.endOfStream = true;
            return end;
        }
        // The index stays where it is, so once the stall begins each further call is late too. The
        // short sleep stands for the time a real capture spends waiting.
        if (stallAfter != 0 && index >= stallAfter)
        {
            std::this_thread::sleep_for(20ms);
            OutputVideoFrameCapture late;
            late.result = MakeOutputResult(OutputErrorCode::TimedOut, L"Frame was late.");
            return late;
        }
        // Raised before the picture is drawn, so a test that watches the counter may see a frame
        // that is still being made.
        captured = index + 1;
        if (unpublished)
        {
            OutputVideoFrameCapture frame = SurfaceFrame(Width, Height, index, false, L"rec1");
            const std::lock_guard lock(heldMutex);
            // The capture carries only the surface's id, so the surface is looked up by it. The
            // frame still owns the surface at this point, which keeps the id valid.
            held.push_back(Orvex::Platform::Gpu::Surface::Lookup(static_cast<std::uint32_t>(frame.gpuTexture.handle)));
            return frame;
        }
        return SurfaceFrame(Width, Height, index, true, L"rec1");
    }
};

inline OrvexRuntimeAudioFormatDescriptor AudioFormat()
{
    return {sizeof(OrvexRuntimeAudioFormatDescriptor),
            ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_INTERLEAVED,
            0,
            SampleRate,
            Channels,
            1,
            4};
}

// A stereo sine on the audio clock. Live: a block is ready once its last frame lies in
// the past, stamped with the monotonic instant of its first frame. Finite: `limitFrames`
// frames as fast as they are asked for.
struct SineSource
{
    bool live = true;
    std::uint64_t limitFrames = 0;
    // Set when the object is made, not at the first read. If a live session starts reading 100 ms
    // later, ten blocks are ready at once.
    std::int64_t clockStartNs = MonotonicNow();
    std::uint64_t produced = 0;
    std::mutex mutex;

    // False means there is no block now. For a live source one may come later; for a finite source
    // it is the end.
    bool Read(Orvex::Native::Audio::AudioOutputTapBlock& block)
    {
        const std::lock_guard lock(mutex);
        // The limit is checked per whole block: 1000 frames give three blocks, which are 1440
        // frames.
        if (!live && produced >= limitFrames)
        {
            return false;
        }
        // The first block ends at 480 * 1,000,000,000 / 48000 = 10,000,000 ns after the start.
        // Multiplying before dividing keeps the precision, and the product fits 64 bits for more
        // than four days of sound.
        const std::int64_t endNs =
            clockStartNs + static_cast<std::int64_t>((produced + BlockFrames) * 1'000'000'000ull / SampleRate);
        if (live && endNs > MonotonicNow())
        {
            return false;
        }
        block.format = AudioFormat();
        block.frameCount = BlockFrames;
        block.samples.resize(std::size_t{BlockFrames} * Channels);
        for (std::uint32_t i = 0; i < BlockFrames; ++i)
        {
            // The phase comes from the running frame count and not from the block, so the tone
            // passes from block to block without a click.
            const float v =
                0.25f *
                static_cast<float>(std::sin(2.0 * 3.14159265 * 440.0 * static_cast<double>(produced + i) / SampleRate));
            // Writes the same value to left and right. The factor 2 relies on Channels being 2.
            block.samples[2 * i] = v;
            block.samples[2 * i + 1] = v;
        }
        // The position is counted in frames at the sample rate: the third block starts at 960,
        // which is 20 ms.
        const OrvexRuntimeMediaTime at{
            sizeof(OrvexRuntimeMediaTime), 0, static_cast<std::int64_t>(produced), 1, SampleRate, 0, 0};
        block.presentationTime = at;
        block.clock.size = sizeof(OrvexRuntimeClockObservation);
        block.clock.clockDomain = ORVEX_RUNTIME_CLOCK_DOMAIN_AUDIO_MASTER;
        block.clock.position = at;
        // The same first frame expressed in monotonic time. Position and instant must describe one
        // moment, as together they tie the audio clock to the monotonic one.
        block.clock.monotonicTime = clockStartNs + static_cast<std::int64_t>(produced * 1'000'000'000ull / SampleRate);
        block.clock.monotonicFrequency = 1'000'000'000;
        block.clock.running = 1;
        // Advanced last, because the samples and both stamps above are computed from the block's
        // first frame.
        produced += BlockFrames;
        return true;
    }
};

// observed guards states, which the session's observer appends to, so take it before reading them.
// The mutexes and atomics inside make the struct impossible to copy.
struct Harness
{
    FrameSource frames;
    SineSource audio;
    std::mutex observed;
    std::vector<OutputSessionState> states;
};

inline OutputSessionSnapshot RecordingSnapshot(const fs::path& path)
{
    OutputSessionSnapshot snapshot;
    // The same id that FrameSource gives its frames as owner; change the two together.
    snapshot.sessionId = L"rec1";
    snapshot.kind = OutputDestinationKind::Recording;
    snapshot.outputPath = path;
    snapshot.width = Width;
    snapshot.height = Height;
    snapshot.frameRateNumerator = Fps;
    snapshot.frameRateDenominator = 1;
    snapshot.renderProfile.videoEncoder = L"h264_hardware";
    snapshot.renderProfile.videoEncoderPreset = L"veryfast";
    snapshot.renderProfile.videoBitrateKbps = 1000;
    snapshot.renderProfile.keyframeIntervalSeconds = 1;
    snapshot.renderProfile.audioEncoder = L"aac";
    snapshot.renderProfile.audioSampleRate = SampleRate;
    snapshot.renderProfile.audioChannels = Channels;
    snapshot.renderProfile.audioBitrateKbps = 128;
    snapshot.recordVideo = true;
    snapshot.audioEnabled = true;
    snapshot.overwriteIfFileExists = true;
    return snapshot;
}

inline fs::path StagedFfmpegRuntime()
{
#ifdef ORVEX_TEST_HELPER_DIR
    return fs::path(ORVEX_TEST_HELPER_DIR) / "Tools" / "ffmpeg";
#else
    // Without the helper folder the path is empty, and a test has to pass a runtime folder of its
    // own.
    return {};
#endif
}

// Only the kind of run is chosen here. For a finite one the test sets frames.limit and
// audio.limitFrames itself: left at zero, the picture never ends and the sound ends at once.
inline FfmpegMuxSessionStartConfig StartConfig(OutputSessionSnapshot snapshot, Harness& harness, bool finite,
                                               fs::path ffmpegRuntime = StagedFfmpegRuntime())
{
    FfmpegMuxSessionStartConfig config;
    config.snapshot = std::move(snapshot);
    config.finite = finite;
    config.ffmpegRuntimeDirectory = std::move(ffmpegRuntime);
    // The byte buffer goes unused, since these frames live on surfaces.
    config.captureVideoFrame = [&harness](std::vector<std::byte>&) { return harness.frames.Capture(); };
    config.acquireGpuContext = [] { return StandInLease(); };
    config.stateObserver = [&harness](const OutputSessionSnapshot& s, bool)
    {
        const std::lock_guard lock(harness.observed);
        harness.states.push_back(s.state);
    };
    harness.audio.live = !finite;
    config.audioFormat = AudioFormat();
    FfmpegMuxAudioInputConfig input;
    input.label = L"Program";
    input.format = AudioFormat();
    input.reader = [&harness](Orvex::Native::Audio::AudioOutputTapBlock& block) { return harness.audio.Read(block); };
    // The primary reader and the single input share one SineSource, so a block read through one is
    // gone for the other. The copy has to be made before input is moved away below.
    config.primaryAudioReader = input.reader;
    config.audioInputs.push_back(std::move(input));
    return config;
}

#ifdef ORVEX_TEST_FFPROBE_PROGRAM
// What ffprobe reads of a file: "video.frames", "audio.codec", "duration", ...
inline std::map<std::string, std::string> Probe(const fs::path& file, const std::vector<std::wstring>& extra = {})
{
    Process::ProcessRunRequest request;
    request.executable = ORVEX_TEST_FFPROBE_PROGRAM;
    // A URL has no folder of its own to run in.
    request.workingDirectory = fs::is_directory(file.parent_path()) ? file.parent_path() : fs::temp_directory_path();
    // Frames are counted by decoding the file, which is why the time limit below is generous. The
    // output has one line per stream and one for the format, with key=value fields separated by
    // bars.
    request.arguments = {L"-v",
                         L"error",
                         L"-count_frames",
                         L"-show_entries",
                         L"stream=codec_type,codec_name,nb_read_frames:format=duration",
                         L"-of",
                         L"compact=p=0:nk=0"};
    // Extra options go before the file name, which stays the last argument.
    request.arguments.insert(request.arguments.end(), extra.begin(), extra.end());
    request.arguments.push_back(file.wstring());
    std::string output;
    // Chunks can break in the middle of a line, so the text is gathered whole before it is split.
    request.standardOutput = [&output](std::span<const std::uint8_t> chunk)
    { output.append(reinterpret_cast<const char*>(chunk.data()), chunk.size()); };
    request.timeoutMilliseconds = 120'000;
    Process::Run(request);
    std::map<std::string, std::string> facts;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
    {
        std::map<std::string, std::string> fields;
        std::istringstream parts(line);
        std::string part;
        while (std::getline(parts, part, '|'))
        {
            const std::size_t eq = part.find('=');
            if (eq != std::string::npos)
            {
                fields[part.substr(0, eq)] = part.substr(eq + 1);
            }
        }
        // A line such as codec_name=h264|codec_type=video|nb_read_frames=90 becomes video.codec =
        // h264 and video.frames = 90. With two streams of one type, the later one replaces the
        // earlier.
        if (fields.count("codec_type") != 0)
        {
            const std::string type = fields["codec_type"];
            facts[type + ".codec"] = fields["codec_name"];
            facts[type + ".frames"] = fields["nb_read_frames"];
        }
        else if (fields.count("duration") != 0)
        {
            facts["duration"] = fields["duration"];
        }
    }
    return facts;
}

// Gives -1 for a fact that is missing, empty or N/A, so a comparison in the test fails with a
// readable number where std::stod would throw.
inline double Number(const std::map<std::string, std::string>& facts, const std::string& key)
{
    const auto found = facts.find(key);
    if (found == facts.end() || found->second.empty() || found->second == "N/A")
    {
        return -1;
    }
    return std::stod(found->second);
}

// Video packet times in seconds, in file order.
inline std::vector<double> VideoPacketTimes(const fs::path& file)
{
    Process::ProcessRunRequest request;
    request.executable = ORVEX_TEST_FFPROBE_PROGRAM;
    // Takes a file path with a folder in it; unlike Probe, it has no fallback for a URL.
    request.workingDirectory = file.parent_path();
    request.arguments = {L"-v",  L"error",   L"-select_streams", L"v:0", L"-show_entries", L"packet=pts_time",
                         L"-of", L"csv=p=0", file.wstring()};
    std::string output;
    request.standardOutput = [&output](std::span<const std::uint8_t> chunk)
    { output.append(reinterpret_cast<const char*>(chunk.data()), chunk.size()); };
    request.timeoutMilliseconds = 120'000;
    Process::Run(request);
    std::vector<double> times;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
    {
        // Packets without a time are left out, so the result can be shorter than the number of
        // packets.
        if (!line.empty() && line != "N/A")
        {
            times.push_back(std::stod(line));
        }
    }
    return times;
}

#endif

// The condition is tested before the clock, so one that already holds returns true without any
// sleep, whatever the bound.
template <typename Condition> bool WaitFor(Condition condition, std::chrono::seconds bound = 60s)
{
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= until)
        {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

} // namespace Orvex::Tests::Output::Mux
