// The mix thread allocates nothing once it runs: 1,000 quanta with inputs fed from
// another thread, output and input taps, a mix-minus, clip voices, filter chains on an
// input and on the master bus and a transition moving all the while.

#include "runtime/audio/AudioGraphSession.h"
#include "tests/audio/support/AudioFilterTestNodes.h"
#include "tests/support/CountedAllocations.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{

namespace A = Orvex::Native::Audio;
namespace CountedAllocations = Orvex::Tests::CountedAllocations;
using namespace std::chrono_literals;

// The probe reads the counter at quantum 1 and again at quantum 1001, so the difference spans
// 1,000 quanta and leaves out whatever the thread allocates before its first probe call.
constexpr std::uint64_t kFirstQuantum = 1;
constexpr std::uint64_t kLastQuantum = kFirstQuantum + 1000;

// Origin 7 gets control policy 4 and any other origin gets 1. The sfx input, which plays clips, is
// registered with 7; the four fed inputs keep the default of 1.
A::AudioInputDescriptor Input(const std::wstring& id, std::uint32_t origin = 1)
{
    A::AudioInputDescriptor descriptor;
    descriptor.id = id;
    descriptor.format = A::MakeAudioFormatDescriptor(A::AudioGraphConfig{});
    descriptor.queueDepth = 16;
    descriptor.originKind = origin;
    descriptor.controlPolicy = origin == 7 ? 4 : 1;
    return descriptor;
}

TEST(AudioGraphSessionAllocations, AThousandBusyQuantaAllocateNothingOnTheMixThread)
{
    // These three are written by the probe and read by this thread, hence atomic. They are
    // declared before the graph, so they are destroyed after it and the probe's references stay
    // valid for as long as the graph can call it.
    std::atomic<std::uint64_t> atFirst{0};
    std::atomic<std::uint64_t> atLast{0};
    std::atomic<bool> measured{false};
    A::AudioGraphSession graph;
    // Set before Start, or quantum 1 could pass unseen and atFirst would stay 0. The counter
    // belongs to the calling thread, so allocations made by the producer loop below do not enter
    // the result.
    graph.SetQuantumProbeForTesting(
        [&](std::uint64_t quantum)
        {
            if (quantum == kFirstQuantum)
            {
                atFirst.store(CountedAllocations::OnThisThread());
            }
            else if (quantum == kLastQuantum)
            {
                atLast.store(CountedAllocations::OnThisThread());
                // Stored last: once the test thread sees true, the value in atLast is already
                // visible to it.
                measured.store(true);
            }
        });
    // The graph runs from here on, so the registrations, filter chains and transition below reach
    // a mix that is already working and may fall inside the measured quanta.
    graph.Start(A::AudioGraphConfig{});
    const std::vector<std::wstring> sources = {L"camera", L"guest", L"music", L"screen"};
    for (const std::wstring& id : sources)
    {
        graph.RegisterInput(Input(id));
    }
    graph.RegisterInput(Input(L"sfx", 7));
    graph.SetInputPhysicalInputId(L"camera", L"usb-camera");
    graph.SetInputPhysicalInputId(L"screen", L"usb-camera");
    graph.ConfigureBusDefinition(1, L"Stream", L"S", true, L"none", true);
    graph.ConfigureInputSend(L"music", 1, 0.5f, true, false, false, 1.0f, 0.8f);
    graph.ConfigureInputMonitorSend(L"guest", 1, 1.0f, true, false, false, 0.3f, true);
    graph.ConfigureMonitorDefinition(1, L"1", L"Headphones", L"1", true, L"default", 0.8f);
    graph.SetInputBalance(L"music", -0.4f);
    graph.RegisterOutputTap({L"program", 0, 64, 20, {}});
    graph.RegisterOutputTap({L"guest-return", 0, 64, 0, {L"guest"}});
    // The loop below drains the other two output taps but not this one, so its blocks stay unread
    // for the whole run.
    graph.RegisterOutputTap({L"stream", 1, 8, 0, {}});
    graph.RegisterInputTap({L"guest-tap", L"guest", 32, 0});
    auto clip = std::make_shared<A::AudioClip>();
    clip->sampleRate = 48000;
    clip->channelCount = 2;
    // 700 stereo frames last about 14.6 ms and are no multiple of 480, so the looping voice's wrap
    // point shifts against the 480-frame blocks used here.
    clip->samples.assign(2 * 700, 0.1f);
    graph.PlaySoundClip(L"sfx", L"loop", L"bell", clip, true, 0.7f);
    graph.PlaySoundClip(L"sfx", L"once", L"bell", clip, false, 0.7f);
    {
        using namespace Orvex::Tests::Audio;
        graph.ConfigureInputFilters(L"music",
                                    {GainNode(L"gain", -3), CompressorNode(L"comp", 4, -20, 5, 100, 0, L"guest"),
                                     LimiterNode(L"limit", -6, 5, true), GateNode(L"gate"), ExpanderNode(L"expand"),
                                     UpwardNode(L"upward", 6), EqNode(L"eq", 2, -1, 1), NoiseNode(L"noise")});
        graph.ConfigureBusFilters(
            0, {LimiterNode(L"master-limit", -1, 2), Node(L"flip", A::kAudioInvertPolarityFilterKind, {})});
    }
    graph.StartTransition(
        A::AudioTransitionKind::Stinger, true, 0.0, 0.5, false,
        {{L"camera", A::AudioTransitionInputRole::Outgoing}, {L"music", A::AudioTransitionInputRole::Incoming}});

    // Producers, tap readers and the transition run on this thread.
    std::vector<float> samples(960, 0.2f);
    std::uint64_t sequence = 0;
    A::AudioOutputTapBlock outputBlock;
    A::AudioInputTapBlock inputBlock;
    // The deadline turns a stalled mix thread into a failed assertion instead of a test that
    // hangs.
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (!measured.load() && std::chrono::steady_clock::now() < deadline)
    {
        ++sequence;
        for (const std::wstring& id : sources)
        {
            OrvexRuntimeAudioBlockView block{};
            block.size = sizeof(OrvexRuntimeAudioBlockView);
            block.format = A::MakeAudioFormatDescriptor(A::AudioGraphConfig{});
            block.frameCount = 480;
            block.planes[0] = {sizeof(OrvexRuntimeAudioPlaneView), 0, samples.data(), samples.size() * 4, 0, 0};
            // The time is counted in frames over 48000: sequence 3 gives 1440, which is 30 ms. All
            // four sources share one sequence number and time per pass.
            block.presentationTime = {
                sizeof(OrvexRuntimeMediaTime), 0, static_cast<std::int64_t>(sequence * 480), 1, 48000, 0, 0};
            block.duration = {sizeof(OrvexRuntimeMediaTime), 0, 480, 1, 48000, 0, 0};
            block.sequenceNumber = sequence;
            block.targetLatencyFrames = 960;
            try
            {
                graph.SubmitInputBlock(id, block, nullptr);
            }
            catch (const A::AudioException&)
            {
                // A producer running ahead or behind the mix is refused; the mix goes on.
            }
        }
        // The || stops at the first tap that delivers, so guest-return is read once program is
        // empty and guest-tap once both are. The loop ends when all three have nothing left.
        while (graph.TryReadOutputTapBlock(L"program", outputBlock) ||
               graph.TryReadOutputTapBlock(L"guest-return", outputBlock) ||
               graph.TryReadInputTapBlock(L"guest-tap", inputBlock))
        {
        }
        // Progress climbs from 0 to 0.99 and jumps back every 100 passes; sequence 250 gives 0.5.
        graph.SetTransitionProgress(static_cast<double>(sequence % 100) / 100.0);
        // Roughly every half second the short voice starts again. It lasts under 15 ms, so voices
        // both begin and end while the count runs.
        if (sequence % 50 == 0)
        {
            graph.PlaySoundClip(L"sfx", L"once", L"bell", clip, false, 0.7f);
        }
        // One pass per 10 ms matches the 480 frames submitted for each source at 48 kHz.
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(measured.load()) << "the mix thread reached its thousandth quantum";
    const A::AudioGraphSnapshot snapshot = graph.Snapshot();
    const A::AudioFilterStats filters = graph.FilterStats();
    graph.Stop();
    // A zero difference would prove little on an idle graph, so the checks below demand load as
    // well. Four sources offer about 4,000 blocks in 1,000 passes, which leaves room for refused
    // ones above the limit of 1,000.
    EXPECT_EQ(atLast.load() - atFirst.load(), 0u);
    EXPECT_GT(snapshot.acceptedBlocks, 1000u) << "the inputs were fed";
    EXPECT_GT(snapshot.registeredOutputTapCount, 0u);
    EXPECT_GT(filters.processedBlocks, 1000u) << "the chains ran";
    EXPECT_EQ(filters.filterWarnings, 0u);
}

} // namespace
