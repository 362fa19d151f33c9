// One 10 ms block of a browser tab's audio (480 frames, 48 kHz stereo) handed to the mix
// graph through the built-in browser's audio path (one lock, the tab's input looked up
// among 64 playing tabs), against submitting the same block straight to that tab's input
// in the same graph, in the same run. Each submission is timed alone; between timed
// submissions both inputs are made anew every few blocks, untimed, so that both paths
// measure a block the queue takes rather than a full queue's refusal. Counters:
// ns_per_block (ours), direct_ns_per_block and vs_direct (ours over direct, goal
// within 1.1).

#include "runtime/audio/AudioFormat.h"
#include "runtime/audio/AudioGraphSession.h"
#include "runtime/session/obrowser/OBrowserAudio.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

namespace A = Orvex::Native::Audio;
using Orvex::Native::Runtime::OBrowserAudio;

constexpr std::uint32_t kFrames = 480;
constexpr std::int32_t kTabs = 64;
constexpr std::uint64_t kBlocksPerRefill = 4;

A::AudioGraphConfig Config()
{
    A::AudioGraphConfig config;
    config.sampleRate = 48000;
    config.channelCount = 2;
    config.quantumFrames = kFrames;
    return config;
}

A::AudioInputDescriptor Input(const std::wstring& id)
{
    A::AudioInputDescriptor input;
    input.id = id;
    input.displayName = L"OBrowser";
    input.originKind = 4;
    input.controlPolicy = 3;
    input.mixerVisible = false;
    input.format = A::MakeAudioFormatDescriptor(Config());
    input.queueDepth = 8;
    return input;
}

OrvexRuntimeAudioBlockView Block(const std::vector<float>& samples, std::uint64_t sequence)
{
    OrvexRuntimeAudioBlockView block{};
    block.size = sizeof(OrvexRuntimeAudioBlockView);
    block.format = A::MakeAudioFormatDescriptor(Config());
    block.frameCount = kFrames;
    block.planes[0].size = sizeof(OrvexRuntimeAudioPlaneView);
    block.planes[0].data = samples.data();
    block.planes[0].byteLength = samples.size() * sizeof(float);
    block.presentationTime = {sizeof(OrvexRuntimeMediaTime), 0, static_cast<std::int64_t>(sequence * kFrames), 1,
                              48000, 0, 0};
    block.duration = {sizeof(OrvexRuntimeMediaTime), 0, kFrames, 1, 48000, 0, 0};
    block.sequenceNumber = sequence;
    return block;
}

// Both paths in one loop over one graph, block by block in turn, so that the load of the
// machine falls on both alike: the direct input sits beside the 64 tab inputs.
void BM_SubmitPaired(benchmark::State& state)
{
    A::AudioGraphSession graph;
    graph.Start(Config());
    const std::vector<float> samples(kFrames * 2, 0.25f);
    std::uint64_t sequence = 0;
    {
        OBrowserAudio audio(graph);
        for (std::int32_t tab = 1; tab <= kTabs; ++tab)
        {
            audio.Submit(tab, false, Block(samples, ++sequence));
        }
        constexpr std::int32_t tab = kTabs / 2;
        const std::wstring tabInput = OBrowserAudio::TabInputId(tab);
        const std::wstring direct = L"direct";
        graph.RegisterInput(Input(direct));
        double ours = 0.0;
        double theirs = 0.0;
        std::uint64_t blocks = 0;
        for (auto _ : state)
        {
            // The two go first in turn, so that neither warms the caches for the other.
            const auto timed = [](auto&& submit)
            {
                const auto start = std::chrono::steady_clock::now();
                submit();
                return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            };
            const OrvexRuntimeAudioBlockView first = Block(samples, ++sequence);
            const OrvexRuntimeAudioBlockView second = Block(samples, ++sequence);
            const auto submitDirect = [&] { benchmark::DoNotOptimize(graph.SubmitInputBlock(direct, first, nullptr)); };
            const auto submitOurs = [&] { benchmark::DoNotOptimize(audio.Submit(tab, false, second)); };
            double directTime = 0.0;
            double ourTime = 0.0;
            if (blocks % 2 == 0)
            {
                directTime = timed(submitDirect);
                ourTime = timed(submitOurs);
            }
            else
            {
                ourTime = timed(submitOurs);
                directTime = timed(submitDirect);
            }
            theirs += directTime;
            ours += ourTime;
            state.SetIterationTime(ourTime);
            if (++blocks % kBlocksPerRefill == 0)
            {
                for (const std::wstring& id : {direct, tabInput})
                {
                    graph.RemoveInput(id);
                    graph.RegisterInput(Input(id));
                }
            }
        }
        if (blocks > 0)
        {
            state.counters["ns_per_block"] = ours * 1e9 / static_cast<double>(blocks);
            state.counters["direct_ns_per_block"] = theirs * 1e9 / static_cast<double>(blocks);
            state.counters["vs_direct"] = theirs > 0.0 ? ours / theirs : 0.0;
        }
    }
    graph.Stop();
}

} // namespace

BENCHMARK(BM_SubmitPaired)->UseManualTime();
