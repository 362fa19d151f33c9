// ZamCompX2 and ZaMaximX2 at 48 kHz on 480-frame stereo blocks, through the staged
// bridge's process export (interleaved samples, as the runtime hands them over) against
// the same plug-in hosted directly with JUCE (planar processBlock) in this program.
// Counter vs_juce: the bridge's time per block over JUCE's (goal at most 1.05).

#include "orvex/vst3/vst3_bridge.h"
#include "foundation/platform/ApplicationFolders.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// With the 480 frames below, one block is 10 ms of audio (480 / 48000).
constexpr int kRate = 48000;
constexpr int kFrames = 480;
constexpr int kChannels = 2;
const std::array<const char*, 2> kPlugIns = {"/usr/lib/vst3/ZamCompX2.vst3", "/usr/lib/vst3/ZaMaximX2.vst3"};
// Baseline handed from BM_JuceDirect to BM_Bridge, indexed like kPlugIns. An entry stays 0 until
// the direct run for that plug-in has finished, and BM_Bridge reads 0 as "no baseline".
std::array<double, 2> g_juceMicroseconds{};

// CPU time of the calling thread only, so preemption and waiting do not count, and neither does
// work a plug-in does on threads of its own.
double ThreadCpuMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// A 220 Hz sine with peak 0.6. The frame wraps every 48000 frames, one second, which holds exactly
// 220 cycles, so the wrap makes no jump while the float argument stays small enough to keep its
// precision.
float Signal(std::size_t frame)
{
    return 0.6f * std::sin(2.0f * 3.14159265f * 220.0f * static_cast<float>(frame % 48000) / kRate);
}

void BM_JuceDirect(benchmark::State& state)
{
    const auto index = static_cast<std::size_t>(state.range(0));
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::AudioPluginFormat* vst3 = nullptr;
    for (int i = 0; i < formats.getNumFormats(); ++i)
    {
        if (formats.getFormat(i)->getName().containsIgnoreCase("VST3"))
        {
            vst3 = formats.getFormat(i);
        }
    }
    juce::OwnedArray<juce::PluginDescription> types;
    // Without a VST3 format the list stays empty, and the isEmpty test below then keeps vst3 from
    // being dereferenced.
    if (vst3 != nullptr)
    {
        vst3->findAllTypesForFile(types, kPlugIns[index]);
    }
    juce::String error;
    std::unique_ptr<juce::AudioPluginInstance> plugin =
        types.isEmpty() ? nullptr : vst3->createInstanceFromDescription(*types[0], kRate, kFrames, error);
    if (plugin == nullptr)
    {
        state.SkipWithError("the plug-in could not be loaded");
        return;
    }
    juce::AudioProcessor::BusesLayout layout = plugin->getBusesLayout();
    layout.inputBuses.getReference(0) = juce::AudioChannelSet::stereo();
    layout.outputBuses.getReference(0) = juce::AudioChannelSet::stereo();
    plugin->setBusesLayout(layout);
    // Rate, block size and layout have to be in place before prepareToPlay, where a plug-in sets
    // itself up for them.
    plugin->setRateAndBufferSizeDetails(kRate, kFrames);
    plugin->prepareToPlay(kRate, kFrames);
    juce::AudioBuffer<float> buffer(kChannels, kFrames);
    juce::MidiBuffer midi;
    std::size_t frame = 0;
    const double start = ThreadCpuMicroseconds();
    for (auto _ : state)
    {
        for (int c = 0; c < kChannels; ++c)
        {
            float* plane = buffer.getWritePointer(c);
            for (int f = 0; f < kFrames; ++f)
            {
                // Refilled for every block because processBlock writes its output over the input.
                plane[f] = Signal(frame + static_cast<std::size_t>(f));
            }
        }
        frame += kFrames;
        // A plug-in may leave MIDI output in this buffer, which would otherwise be its input in
        // the next block.
        midi.clear();
        juce::ScopedNoDenormals noDenormals;
        plugin->processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    // The library may call this function several times with growing iteration counts. Each call
    // overwrites the entry, so the last one supplies the baseline.
    g_juceMicroseconds[index] = (ThreadCpuMicroseconds() - start) / static_cast<double>(state.iterations());
    state.counters["us_per_block"] = g_juceMicroseconds[index];
    plugin->releaseResources();
}

void BM_Bridge(benchmark::State& state)
{
    const auto index = static_cast<std::size_t>(state.range(0));
    const std::filesystem::path library =
        Orvex::Platform::Foundation::ResolveRuntimePayloadRoot() / "Tools" / "vst3" / "Orvex.Vst3HostBridge.so";
    // RTLD_NOW resolves the functions at load time, so no lazy binding lands in the timed blocks.
    void* module = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
    {
        state.SkipWithError("the bridge is not staged");
        return;
    }
    // decltype only takes the type from the header's declaration, so the program needs no link to
    // the bridge and the pointer follows the declared signature.
    const auto create =
        reinterpret_cast<decltype(&orvex_vst3_create_runtime)>(dlsym(module, "orvex_vst3_create_runtime"));
    const auto process =
        reinterpret_cast<decltype(&orvex_vst3_process_runtime)>(dlsym(module, "orvex_vst3_process_runtime"));
    const auto release =
        reinterpret_cast<decltype(&orvex_vst3_release_runtime)>(dlsym(module, "orvex_vst3_release_runtime"));
    const std::string path = kPlugIns[index];
    // Widens char by char, which is correct only while the paths in kPlugIns are plain ASCII.
    const std::u16string path16(path.begin(), path.end());
    void* handle = nullptr;
    // The pointer tests come first, so create runs only when all three exports were found.
    if (create == nullptr || process == nullptr || release == nullptr ||
        create(path16.c_str(), u"bench", kRate, kChannels, kFrames, &handle) != 0)
    {
        state.SkipWithError("the bridge could not load the plug-in");
        return;
    }
    std::vector<float> interleaved(kFrames * kChannels);
    std::size_t frame = 0;
    const double start = ThreadCpuMicroseconds();
    for (auto _ : state)
    {
        for (int f = 0; f < kFrames; ++f)
        {
            const float v = Signal(frame + static_cast<std::size_t>(f));
            interleaved[2 * f] = v;
            interleaved[2 * f + 1] = v;
        }
        frame += kFrames;
        // The length counts samples over both channels, 960 here, not frames.
        if (process(handle, interleaved.data(), kFrames * kChannels) != 0)
        {
            state.SkipWithError("processing failed");
            break;
        }
        benchmark::DoNotOptimize(interleaved.data());
    }
    const double perBlock = (ThreadCpuMicroseconds() - start) / static_cast<double>(state.iterations());
    state.counters["us_per_block"] = perBlock;
    // Left out when the direct run was filtered away. A bridge at 21 us against a baseline of 20
    // us gives 1.05.
    if (g_juceMicroseconds[index] > 0.0)
    {
        state.counters["vs_juce"] = perBlock / g_juceMicroseconds[index];
    }
    release(handle);
}

} // namespace

// Registered ahead of BM_Bridge so that the baselines exist when it runs. The arguments are
// indices into kPlugIns.
BENCHMARK(BM_JuceDirect)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Bridge)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
