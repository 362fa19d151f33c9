// One mix quantum of N stereo inputs (a gain, a balance, sends to the master bus and
// bus A, one 480-frame block queued per quantum, sample-peak meters, then true-peak
// meters) against two peers in the same run: the same work as one plain loop, the
// floor, and the staged ffmpeg mixing N raw inputs with volume and amix into the null
// muxer (its child CPU time minus a run that only reads the inputs, per quantum).
// Counters: us_per_input, vs_loop (time over the loop's at the same N) and vs_amix
// (cost per input over amix's).

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/process/ChildProcess.h"
#include "runtime/audio/AudioMixer.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

namespace A = Orvex::Native::Audio;
namespace fs = std::filesystem;
namespace Process = Orvex::Platform::Process;

constexpr std::uint32_t kFrames = 480;
constexpr std::uint32_t kChannels = 2;
// One quantum in interleaved floats: 480 × 2 = 960.
constexpr std::size_t kSamples = kFrames * kChannels;
constexpr double kAmixSeconds = 20.0;
// 20 s hold 2000 quanta of 480 frames; BM_FfmpegAmix divides by this.
constexpr double kAmixQuanta = kAmixSeconds * 48000.0 / kFrames;

// Both maps are keyed by the number of inputs. The peers fill them, and MixQuantum leaves a ratio
// out when its key is missing.
std::map<int, double> g_loopMicroseconds;
std::map<int, double> g_amixMicrosecondsPerInput;

double ThreadCpuMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// RUSAGE_CHILDREN covers children that have ended and been waited for, so a difference of two
// readings is meaningful only once the child between them has been reaped. Any other child reaped
// meanwhile would be counted too.
double ChildrenCpuMicroseconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto micro = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e6 + t.tv_usec; };
    return micro(usage.ru_utime) + micro(usage.ru_stime);
}

// The seed picks one of 17 pitches, from 0.01 to 0.026 radians per frame, so inputs 0 and 17 carry
// the same samples. The right channel is the left one inverted.
std::vector<float> TestSignal(std::size_t frames, int seed)
{
    std::vector<float> samples(frames * kChannels);
    for (std::size_t f = 0; f < frames; ++f)
    {
        const float value = 0.3f * std::sin(static_cast<float>(f) * (0.01f + 0.001f * static_cast<float>(seed % 17)));
        samples[2 * f] = value;
        samples[2 * f + 1] = -value;
    }
    return samples;
}

// The mixer with N inputs as the header describes, driven on its own clock.
class MixBench
{
public:
    MixBench(int inputs, A::AudioPeakMeterType peak)
    {
        config_.channelCount = kChannels;
        config_.quantumFrames = kFrames;
        mixer_.Start(config_);
        mixer_.ConfigureMeterSettings({A::AudioMeterDecayRate::Fast, peak});
        mixer_.ConfigureBus(1, L"Stream", L"A", true, L"none", false);
        for (int i = 0; i < inputs; ++i)
        {
            A::AudioInputDescriptor descriptor;
            // Counting from 1000 gives ids of equal length, "input-1000" to "input-1127" for 128
            // inputs, so they also sort in the order of registration.
            descriptor.id = L"input-" + std::to_wstring(1000 + i);
            descriptor.format = A::MakeAudioFormatDescriptor(config_);
            descriptor.queueDepth = 4;
            mixer_.RegisterInput(descriptor);
            // The gain 0.8, balance -0.3 and send level 0.7 are repeated as literals in
            // BM_PlainLoopMix. Change them together, or vs_loop compares different arithmetic.
            mixer_.SetInputGain(descriptor.id, 0.8f);
            mixer_.SetInputBalance(descriptor.id, -0.3f);
            mixer_.ConfigureSend(descriptor.id, 1, 0.7f, true, false, false, 1.0f, 1.0f);
            ids_.push_back(descriptor.id);
            // Runs parallel to ids_: entry i holds the one block that input i submits again for
            // each quantum.
            signals_.push_back(TestSignal(kFrames, i));
        }
        // The outputs get their full quantum size here, before any timing starts.
        for (auto& bus : quantum_.buses)
        {
            bus.assign(kSamples, 0.0f);
        }
        for (auto& monitor : quantum_.monitors)
        {
            monitor.assign(kSamples, 0.0f);
        }
    }

    // Gives each input one block that starts at the current clock position. Call it once before
    // each Mix(), which moves the clock on.
    void QueueBlocks()
    {
        const OrvexRuntimeClockObservation clock = Clock(frames_);
        for (std::size_t i = 0; i < ids_.size(); ++i)
        {
            OrvexRuntimeAudioBlockView block{};
            block.size = sizeof(OrvexRuntimeAudioBlockView);
            block.format = A::MakeAudioFormatDescriptor(config_);
            block.frameCount = kFrames;
            // The view points at the samples in signals_; its byte length is 960 × 4 = 3840.
            block.planes[0] = {sizeof(OrvexRuntimeAudioPlaneView), 0, signals_[i].data(), kSamples * 4, 0, 0};
            block.presentationTime = {sizeof(OrvexRuntimeMediaTime), 0, frames_, 1, 48000, 0, 0};
            block.duration = {sizeof(OrvexRuntimeMediaTime), 0, kFrames, 1, 48000, 0, 0};
            block.sequenceNumber = sequence_;
            mixer_.SubmitInputBlock(ids_[i], block, clock, nullptr);
        }
        // Raised once per round, so the blocks of all inputs in a quantum share a number.
        ++sequence_;
    }

    void Mix()
    {
        // The clock moves before mixing. In the first round the blocks cover frames 0 to 480 and
        // the mixer is called at 480, when they have just been completed.
        frames_ += kFrames;
        mixer_.ProcessQuantum(Clock(frames_), transition_, quantum_);
        benchmark::DoNotOptimize(quantum_.buses[0].data());
    }

private:
    static OrvexRuntimeClockObservation Clock(std::int64_t frames)
    {
        OrvexRuntimeClockObservation clock{};
        clock.size = sizeof(OrvexRuntimeClockObservation);
        clock.clockDomain = ORVEX_RUNTIME_CLOCK_DOMAIN_AUDIO_MASTER;
        clock.position = {sizeof(OrvexRuntimeMediaTime), 0, frames, 1, 48000, 0, 0};
        // Multiplying first keeps the result exact for whole quanta: 480 frames give 10,000,000
        // ns. The product would overflow 64 bits after about 9.2 billion frames, some 53 hours of
        // simulated audio.
        clock.monotonicTime = frames * 1000000000LL / 48000;
        clock.monotonicFrequency = 1000000000;
        clock.running = 1;
        return clock;
    }

    A::AudioGraphConfig config_;
    A::AudioMixer mixer_;
    A::AudioMixQuantum quantum_;
    A::AudioTransitionSnapshot transition_;
    std::vector<std::wstring> ids_;
    std::vector<std::vector<float>> signals_;
    std::int64_t frames_ = 0;
    std::uint64_t sequence_ = 1;
};

void MixQuantum(benchmark::State& state, A::AudioPeakMeterType peak)
{
    const int inputs = static_cast<int>(state.range(0));
    MixBench bench(inputs, peak);
    double cpu = 0.0;
    std::uint64_t quanta = 0;
    for (auto _ : state)
    {
        // Queuing is kept out of the library's time here and out of the counters by the separate
        // CPU readings around Mix().
        state.PauseTiming();
        bench.QueueBlocks();
        state.ResumeTiming();
        const double before = ThreadCpuMicroseconds();
        bench.Mix();
        cpu += ThreadCpuMicroseconds() - before;
        ++quanta;
    }
    const double perQuantum = cpu / static_cast<double>(quanta);
    // The counters come from the thread's CPU time, not from the time the library prints, so they
    // can differ from it.
    state.counters["us_per_input"] = perQuantum / inputs;
    if (const auto loop = g_loopMicroseconds.find(inputs); loop != g_loopMicroseconds.end() && loop->second > 0)
    {
        // Compares whole quanta at the same N, while vs_amix below compares costs per input. At 32
        // inputs, 64 µs per quantum is 2 µs per input, and against an amix cost of 4 µs that gives
        // 0.5.
        state.counters["vs_loop"] = perQuantum / loop->second;
    }
    if (const auto amix = g_amixMicrosecondsPerInput.find(inputs);
        amix != g_amixMicrosecondsPerInput.end() && amix->second > 0)
    {
        state.counters["vs_amix"] = (perQuantum / inputs) / amix->second;
    }
}

void BM_MixQuantum(benchmark::State& state)
{
    MixQuantum(state, A::AudioPeakMeterType::Sample);
}

// Its vs_loop divides by the same plain loop, which measures sample peaks, so the extra cost of
// true-peak metering shows up in the ratio.
void BM_MixQuantumTruePeak(benchmark::State& state)
{
    MixQuantum(state, A::AudioPeakMeterType::True);
}

struct Level
{
    float peak[kChannels];
    float rms[kChannels];
};

// Gives each channel its largest absolute sample and the root of its mean square. The squares are
// summed in double, and the divisor is kFrames because each channel has one sample per frame.
Level Measure(const float* samples)
{
    Level level{};
    double sum[kChannels] = {0, 0};
    for (std::size_t f = 0; f < kFrames; ++f)
    {
        for (std::size_t c = 0; c < kChannels; ++c)
        {
            const float x = samples[f * kChannels + c];
            level.peak[c] = std::max(level.peak[c], std::fabs(x));
            sum[c] += static_cast<double>(x) * x;
        }
    }
    for (std::size_t c = 0; c < kChannels; ++c)
    {
        level.rms[c] = static_cast<float>(std::sqrt(sum[c] / kFrames));
    }
    return level;
}

// The floor: the same arithmetic with nothing around it.
void BM_PlainLoopMix(benchmark::State& state)
{
    const int inputs = static_cast<int>(state.range(0));
    std::vector<std::vector<float>> blocks;
    for (int i = 0; i < inputs; ++i)
    {
        blocks.push_back(TestSignal(kFrames, i));
    }
    std::vector<float> work(kSamples);
    // Samples are mixed into outputs 0 and 1; the others are just cleared and measured, which
    // still costs time in each quantum.
    std::vector<std::vector<float>> outputs(17, std::vector<float>(kSamples));
    // An equal-power balance: -0.3 maps to p = 0.35, so the left gain is sin(0.65·π/2) · 0.8 ≈
    // 0.68 and the right sin(0.35·π/2) · 0.8 ≈ 0.42.
    const float p = (-0.3f + 1.0f) * 0.5f;
    const float left = std::sin((1.0f - p) * 1.5707964f) * 0.8f;
    const float right = std::sin(p * 1.5707964f) * 0.8f;
    double cpu = 0.0;
    std::uint64_t quanta = 0;
    for (auto _ : state)
    {
        const double before = ThreadCpuMicroseconds();
        // The outputs accumulate across inputs, so they must start each quantum at zero.
        for (auto& output : outputs)
        {
            std::fill(output.begin(), output.end(), 0.0f);
        }
        for (const auto& block : blocks)
        {
            // The gain is applied in place, so it works on a copy; the source block is needed
            // again in the next iteration.
            std::copy(block.begin(), block.end(), work.begin());
            for (std::size_t i = 0; i < kSamples; i += 2)
            {
                // A NaN or infinite sample becomes silence here; otherwise it would spread into
                // the sums of both outputs.
                work[i] = std::isfinite(work[i]) ? work[i] * left : 0.0f;
                work[i + 1] = std::isfinite(work[i + 1]) ? work[i + 1] * right : 0.0f;
            }
            benchmark::DoNotOptimize(Measure(work.data()));
            for (std::size_t i = 0; i < kSamples; ++i)
            {
                // Output 0 takes the input at full level and output 1 at the send level, matching
                // the master bus and bus 1 in MixBench.
                outputs[0][i] += work[i];
                outputs[1][i] += work[i] * 0.7f;
            }
        }
        for (const auto& output : outputs)
        {
            benchmark::DoNotOptimize(Measure(output.data()));
        }
        cpu += ThreadCpuMicroseconds() - before;
        ++quanta;
    }
    // Repeated calls with more iterations overwrite this entry, so MixQuantum reads the result of
    // the last one.
    g_loopMicroseconds[inputs] = cpu / static_cast<double>(quanta);
    state.counters["us_per_input"] = g_loopMicroseconds[inputs] / inputs;
}

fs::path PayloadRoot()
{
    return Orvex::Platform::Foundation::ResolveRuntimePayloadRoot();
}

// Twenty seconds of raw stereo float, made once beside the benchmark.
const fs::path& RawInput()
{
    static const fs::path path = []
    {
        const fs::path file = PayloadRoot() / "bench-audio-20s-f32le-stereo.raw";
        // An existing file is reused across runs without a look at its contents. After a change to
        // the signal or its length, delete it or change the name.
        if (!fs::exists(file))
        {
            const std::vector<float> samples = TestSignal(static_cast<std::size_t>(48000 * kAmixSeconds), 3);
            // Written under a temporary name and renamed when closed, so an interrupted run does
            // not leave a partial file under the final name.
            std::ofstream out(file.string() + ".partial", std::ios::binary);
            out.write(reinterpret_cast<const char*>(samples.data()),
                      static_cast<std::streamsize>(samples.size() * sizeof(float)));
            out.close();
            fs::rename(file.string() + ".partial", file);
        }
        return file;
    }();
    return path;
}

// Returns the CPU time of one ffmpeg run in microseconds. A run that does not complete or exits
// with another code than 0 throws, which BM_FfmpegAmix turns into a skip.
double RunFfmpeg(const std::vector<std::wstring>& arguments)
{
    Process::ProcessRunRequest request;
    request.executable = PayloadRoot() / "Tools" / "ffmpeg" / "ffmpeg";
    request.workingDirectory = PayloadRoot();
    request.arguments = arguments;
    const double before = ChildrenCpuMicroseconds();
    const Process::ProcessRunResult result = Process::Run(request);
    if (result.status != Process::ProcessRunStatus::Completed || result.exitCode != 0)
    {
        throw std::runtime_error("ffmpeg failed");
    }
    return ChildrenCpuMicroseconds() - before;
}

void BM_FfmpegAmix(benchmark::State& state)
{
    const int inputs = static_cast<int>(state.range(0));
    std::vector<std::wstring> reads = {L"-hide_banner", L"-loglevel", L"error", L"-nostdin"};
    for (int i = 0; i < inputs; ++i)
    {
        // Raw samples have no header, so format, rate and channels must precede each -i. All
        // inputs open the same file.
        reads.insert(reads.end(), {L"-f", L"f32le", L"-ar", L"48000", L"-ac", L"2", L"-i", RawInput().wstring()});
    }
    // Copied while the list holds just the shared options and inputs; the -map arguments added to
    // reads further down must not end up in the mixing run.
    std::vector<std::wstring> mix = reads;
    std::wstring graph;
    for (int i = 0; i < inputs; ++i)
    {
        graph += L"[" + std::to_wstring(i) + L"]volume=0.8[v" + std::to_wstring(i) + L"];";
    }
    for (int i = 0; i < inputs; ++i)
    {
        graph += L"[v" + std::to_wstring(i) + L"]";
    }
    // For two inputs the graph reads
    // [0]volume=0.8[v0];[1]volume=0.8[v1];[v0][v1]amix=inputs=2:normalize=0. The last option stops
    // amix from scaling its inputs down, so it sums them as our mixer's peer loop does.
    graph += L"amix=inputs=" + std::to_wstring(inputs) + L":normalize=0";
    mix.insert(mix.end(), {L"-filter_complex", graph, L"-c:a", L"pcm_f32le", L"-f", L"null", L"-"});
    for (int i = 0; i < inputs; ++i)
    {
        // Without explicit maps ffmpeg would choose a single audio stream for the output, and the
        // baseline would not cover reading all N inputs.
        reads.insert(reads.end(), {L"-map", std::to_wstring(i) + L":a"});
    }
    reads.insert(reads.end(), {L"-c", L"copy", L"-f", L"null", L"-"});

    double perInput = 0.0;
    try
    {
        for (auto _ : state)
        {
            const double mixed = RunFfmpeg(mix);
            const double read = RunFfmpeg(reads);
            // The two runs are timed separately, so their difference can fall below zero; it is
            // then held at 0, and MixQuantum leaves out vs_amix. A difference of 640,000 µs at 32
            // inputs gives 640,000 / 2000 / 32 = 10 µs.
            perInput = std::max(mixed - read, 0.0) / kAmixQuanta / inputs;
        }
    }
    catch (const std::exception& failure)
    {
        state.SkipWithError(failure.what());
        return;
    }
    g_amixMicrosecondsPerInput[inputs] = perInput;
    state.counters["us_per_input"] = perInput;
}

} // namespace

// The two peers are registered ahead of the mixer, with the same input counts, because MixQuantum
// looks their results up by that count.
BENCHMARK(BM_PlainLoopMix)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FfmpegAmix)->Arg(8)->Arg(32)->Arg(128)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MixQuantum)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MixQuantumTruePeak)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);
