// The graph session with its mix thread: start and stop, pacing on the master clock,
// late wake-ups, a caller holding the session lock, a failed quantum and the
// operations of a stopped graph.

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/audio/AudioThreadRuntime.h"
#include "tests/audio/support/AudioTestBlocks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace
{

namespace A = Orvex::Native::Audio;
using namespace Orvex::Tests::Audio;
using namespace std::chrono_literals;

// Runs the call and returns the sentence of the AudioException it throws, or nothing if it returns
// normally. The code is written only when one was thrown; other exception types pass through and
// fail the test.
template <typename Call> std::optional<std::string> Failure(Call&& call, A::AudioErrorCode* code = nullptr)
{
    try
    {
        call();
        return std::nullopt;
    }
    catch (const A::AudioException& failure)
    {
        if (code != nullptr)
        {
            *code = failure.Code();
        }
        return std::string(failure.what());
    }
}

// Polls until `done` holds, for at most ten seconds.
bool WaitFor(const std::function<bool()>& done)
{
    // The steady clock is not moved by changes to the system time, so the limit stays ten seconds.
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end)
    {
        if (done())
        {
            return true;
        }
        std::this_thread::sleep_for(2ms);
    }
    // One last look after the deadline, so a condition that came true during the final sleep still
    // counts.
    return done();
}

// Compares with at least, not equals, because the mix thread keeps running between polls and an
// exact count could be passed unseen.
bool QuantaReach(const A::AudioGraphSession& graph, std::uint64_t quanta)
{
    return WaitFor([&] { return graph.Snapshot().quantaProcessed >= quanta; });
}

// The refused second start must leave the running graph alone, so the test checks the exception
// and then that mixing goes on.
TEST(AudioGraphSession, StartsWithTheDefaultMixAndRefusesASecondStart)
{
    A::AudioGraphSession graph;
    graph.Start(GraphConfig());
    ASSERT_TRUE(QuantaReach(graph, 3));
    // One snapshot serves all the checks below, so they describe the same moment of a graph that
    // is still moving.
    const A::AudioGraphSnapshot started = graph.Snapshot();
    EXPECT_TRUE(started.running);
    EXPECT_EQ(started.status, L"Audio processing is running.");
    EXPECT_EQ(started.platformRuntimeInitialized, 1u);
    EXPECT_EQ(started.buses[0].name, L"Master");
    EXPECT_EQ(started.buses[1].name, L"Bus A");
    EXPECT_EQ(started.buses[8].name, L"Bus H");
    EXPECT_TRUE(started.monitors[0].enabled);
    EXPECT_EQ(started.monitors[0].outputDeviceId, L"default");
    EXPECT_EQ(started.format.sampleRate, 48000u);

    A::AudioErrorCode code{};
    EXPECT_EQ(Failure([&] { graph.Start(GraphConfig()); }, &code), "Audio graph is already running.");
    EXPECT_EQ(code, A::AudioErrorCode::InvalidState);
    // Read after the refused start, so the two further quanta can only have been mixed since then.
    const std::uint64_t before = graph.Snapshot().quantaProcessed;
    EXPECT_TRUE(QuantaReach(graph, before + 2)) << "the first graph keeps mixing";
    graph.Stop();
    // Stopping a graph that has already stopped must be harmless.
    graph.Stop();
    EXPECT_EQ(graph.Snapshot().status, L"Audio processing is stopped.");
}

// The revision goes from 0 to 1 at the first start, to 2 on the explicit refresh and to 3 at the
// second start. Stopping does not reset it, so a revision seen in one run is not given out again
// in the next.
TEST(AudioGraphSession, EveryStartAndEveryRequestRefreshTheEndpointCatalog)
{
    A::AudioGraphSession graph;
    EXPECT_EQ(graph.Snapshot().endpoints.revision, 0u) << "nothing is enumerated before the graph starts";
    graph.Start(GraphConfig());
    const A::AudioGraphSnapshot started = graph.Snapshot();
    EXPECT_EQ(started.endpoints.revision, 1u);
    EXPECT_TRUE(started.endpoints.enumerated);

    const A::AudioEndpointCatalogSnapshot refreshed = graph.RefreshEndpointCatalog();
    EXPECT_EQ(refreshed.revision, 2u);
    EXPECT_EQ(graph.Snapshot().endpoints.revision, 2u);
    EXPECT_EQ(graph.Snapshot().endpoints.endpoints.size(), refreshed.endpoints.size());

    // Meter frames name the catalog revision they were read against.
    A::AudioMeterFrameSnapshot frame;
    // A read can find no frame to hand out and return false, so it is repeated until one arrives.
    ASSERT_TRUE(WaitFor([&] { return graph.TryReadMeterFrame(frame); }));
    EXPECT_EQ(frame.endpointCatalogRevision, 2u);

    graph.Stop();
    graph.Start(GraphConfig());
    EXPECT_EQ(graph.Snapshot().endpoints.revision, 3u);
    graph.Stop();
}

// A refused start must leave the object usable: after two refusals the same graph starts normally.
// The planar refusal has its own sentence, because the mix graph accepts less than the general
// format rules do.
TEST(AudioGraphSession, RefusesAPlanarGraphBeforeChangingAnything)
{
    A::AudioGraphSession graph;
    A::AudioGraphConfig planar = GraphConfig();
    planar.sampleFormat = ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_PLANAR;
    A::AudioErrorCode code{};
    EXPECT_EQ(Failure([&] { graph.Start(planar); }, &code),
              "The authoritative native mix graph requires float32-interleaved samples.");
    EXPECT_EQ(code, A::AudioErrorCode::UnsupportedFormat);
    EXPECT_FALSE(graph.Snapshot().running);
    EXPECT_EQ(Failure([&] { graph.Start(GraphConfig(48000, 7)); }), "Audio graph format is unsupported.");
    graph.Start(GraphConfig());
    // The graph is still running when the test ends, so its destructor also has to cope with a
    // live mix thread.
    EXPECT_TRUE(graph.Snapshot().running);
}

// A quantum is 480 frames at 48000 Hz, or 10 ms, so ten quanta on time put the clock at 4800
// frames. The clock is read once while running and once after the stop, to show that both readings
// belong to one timeline.
TEST(AudioGraphSession, TheClockAdvancesOneQuantumPerPeriodOnTheMonotonicTimeline)
{
    A::AudioGraphSession graph;
    graph.Start(GraphConfig());
    ASSERT_TRUE(QuantaReach(graph, 10));
    const OrvexRuntimeClockObservation running = graph.Snapshot().clock;
    graph.Stop();
    const A::AudioGraphSnapshot snapshot = graph.Snapshot();
    // Every quantum moves the clock by 480 frames; only a late wake-up moves it further.
    if (snapshot.lateDeadlines == 0)
    {
        EXPECT_EQ(snapshot.processedFrames, snapshot.quantaProcessed * 480);
    }
    EXPECT_GE(snapshot.processedFrames, snapshot.quantaProcessed * 480);
    const OrvexRuntimeClockObservation clock = snapshot.clock;
    EXPECT_EQ(clock.position.timebaseDenominator, 48000u);
    // Ticks count quanta, not frames, so a jump of the clock does not add to them.
    EXPECT_EQ(clock.tickCount, snapshot.quantaProcessed);
    EXPECT_EQ(clock.monotonicFrequency, 1000000000);
    EXPECT_EQ(running.running, 1u);
    EXPECT_EQ(clock.running, 0u);
    // Both readings map their position onto one monotonic start time.
    const auto start = [](const OrvexRuntimeClockObservation& o)
    { return o.monotonicTime - o.position.value * 1000000000LL / 48000; };
    // Subtracting the position, converted to nanoseconds, gives the start time: position 4800 is
    // 100000000 ns. The lambda multiplies before it divides so that the fraction is not lost
    // early, and the tolerance of 1 ns absorbs the rounding of the integer division.
    EXPECT_NEAR(static_cast<double>(start(running)), static_cast<double>(start(clock)), 1.0);
    EXPECT_GT(running.position.value, 0);
}

// The 30 ms sleep in quantum 5 lasts three periods of 10 ms, so the next deadline is missed by
// about two. The clock then has to skip ahead rather than mix the missed quanta one after another.
TEST(AudioGraphSession, AWakeUpTwoPeriodsLateFlagsTheNextQuantumAndJumpsTheClock)
{
    A::AudioGraphSession graph;
    // Installed before the start so that quantum 5 cannot go by without it.
    graph.SetQuantumProbeForTesting(
        [](std::uint64_t quantum)
        {
            if (quantum == 5)
            {
                std::this_thread::sleep_for(30ms);
            }
        });
    graph.Start(GraphConfig());
    // Twelve is well beyond the stalled quantum, so the one that carries the discontinuity flag
    // has been mixed before the graph stops.
    ASSERT_TRUE(QuantaReach(graph, 12));
    graph.Stop();
    const A::AudioGraphSnapshot snapshot = graph.Snapshot();
    // A busy machine can cause further late wake-ups, so only the forced one is required and no
    // exact count is expected.
    EXPECT_GE(snapshot.lateDeadlines, 1u);
    // Every late wake-up flags the quantum after it; the last one may have ended the loop.
    EXPECT_GE(snapshot.discontinuityCount + 1, snapshot.lateDeadlines);
    EXPECT_LE(snapshot.discontinuityCount, snapshot.lateDeadlines);
    EXPECT_GE(snapshot.discontinuityCount, 1u);
    // Strictly greater: quanta alone would account for 480 frames each, and the rest is the time
    // that was skipped.
    EXPECT_GT(snapshot.processedFrames, snapshot.quantaProcessed * 480) << "the clock caught up with the wall clock";
}

// The mix thread must never wait for the session lock, or a slow caller would be heard as a
// dropout. Registering an input triggers the observer, which holds the lock until five more meter
// frames have appeared.
TEST(AudioGraphSession, ACallerHoldingTheSessionLockDoesNotStallMixing)
{
    A::AudioGraphSession graph;
    graph.Start(GraphConfig());
    ASSERT_TRUE(QuantaReach(graph, 2));
    std::uint64_t quantaDuringHold = 0;
    // Read before the hold, so the difference taken at the end covers it.
    const std::uint64_t skipsBefore = graph.Snapshot().transitionSnapshotSkips;
    A::AudioMeterFrameSnapshot frame;
    // The observer runs with the session lock held; meter frames are read without it,
    // so it can watch the mix go on meanwhile.
    graph.SetInputControlObserver(
        [&](const A::AudioInputControlState&, bool)
        {
            graph.TryReadMeterFrame(frame);
            const std::uint64_t first = frame.sequence;
            // If mixing does stall, the loop gives up after ten seconds and the count below fails,
            // instead of the test hanging with the lock held.
            const auto end = std::chrono::steady_clock::now() + 10s;
            while (std::chrono::steady_clock::now() < end &&
                   (!graph.TryReadMeterFrame(frame) || frame.sequence < first + 5))
            {
                std::this_thread::sleep_for(1ms);
            }
            quantaDuringHold = frame.sequence - first;
        });
    // The observer has to finish before this returns, because the count is checked on the very
    // next line.
    graph.RegisterInput(Input(L"a", GraphConfig()));
    EXPECT_GE(quantaDuringHold, 5u);
    // One skip fewer than the five frames is enough, which leaves room for a quantum that was
    // already under way when the hold began.
    EXPECT_GE(graph.Snapshot().transitionSnapshotSkips, skipsBefore + 4);
}

// A faulted graph no longer counts as running for inputs, yet the next start is refused as well.
// No Stop is called here: the refused start must itself leave the graph in a state from which the
// following start succeeds.
TEST(AudioGraphSession, AFailedQuantumFaultsTheGraphUntilItIsStoppedAndStartedAgain)
{
    A::AudioGraphSession graph;
    graph.SetQuantumProbeForTesting(
        [](std::uint64_t quantum)
        {
            if (quantum == 3)
            {
                throw A::AudioException("probe", A::AudioErrorCode::InternalFailure, 42);
            }
        });
    graph.Start(GraphConfig());
    // The exception is thrown inside a quantum and never reaches this thread, so the snapshot is
    // the only place where the fault can be seen.
    ASSERT_TRUE(WaitFor([&] { return graph.Snapshot().faulted == 1; }));
    const A::AudioGraphSnapshot faulted = graph.Snapshot();
    EXPECT_FALSE(faulted.running);
    // The snapshot reports 5, not the 42 passed as the last argument of the exception.
    EXPECT_EQ(faulted.faultCode, 5u);
    EXPECT_EQ(faulted.status, L"Audio processing stopped after a problem.");
    EXPECT_EQ(Failure([&] { graph.RegisterInput(Input(L"a", GraphConfig())); }),
              "Audio input registration requires a running graph.");
    A::AudioErrorCode code{};
    EXPECT_EQ(Failure([&] { graph.Start(GraphConfig()); }, &code), "Audio mixer is already running.");
    EXPECT_EQ(code, A::AudioErrorCode::InvalidState);

    // Clears the probe first; otherwise the new run could throw again when it comes to quantum 3.
    graph.SetQuantumProbeForTesting({});
    graph.Start(GraphConfig());
    EXPECT_EQ(graph.Snapshot().faulted, 0u);
    EXPECT_TRUE(QuantaReach(graph, 5));
    graph.RegisterInput(Input(L"a", GraphConfig()));
}

// Stopped graphs answer in three ways: most changes throw InvalidState, reads come back empty, and
// removing an input or cancelling a transition does nothing.
TEST(AudioGraphSession, AStoppedGraphRefusesChangesAndAnswersReadsEmpty)
{
    A::AudioGraphSession graph;
    // This call reports through its return value and does not throw, so it cannot go in the table
    // below.
    EXPECT_EQ(graph.SetInputPhysicalInputId(L"a", L"mic"), 4u);
    struct Case
    {
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {[&] { graph.SetInputGain(L"a", 0.5f); }, "Audio input gain requires a running graph."},
        {[&] { graph.RegisterOutputTap({}); }, "Audio output tap registration requires a running graph."},
        {[&] { graph.SetTransitionProgress(0.5); }, "Audio transition progress requires a running graph."},
        {[&] { graph.ConfigureBusDefinition(1, L"A", L"A", true, L"none", false); },
         "Audio bus definition requires a running graph."},
        {[&] { graph.PlaySoundClip(L"a", L"p", L"s", nullptr, false, 1.0f); }, "Audio is not running."},
    };
    for (const Case& c : cases)
    {
        A::AudioErrorCode code{};
        EXPECT_EQ(Failure(c.call, &code), c.message);
        EXPECT_EQ(code, A::AudioErrorCode::InvalidState);
    }
    // 960 floats are 480 stereo frames, a well-formed block, so the refusal can only be due to the
    // stopped graph.
    std::vector<float> samples(960, 0.0f);
    EXPECT_EQ(Failure([&] { graph.SubmitInputBlock(L"a", FloatBlock(samples, 2, 48000, 0, 1), nullptr); }),
              "Audio block submission requires a running graph.");
    A::AudioOutputTapBlock block;
    // Starts at 7 so that the zero expected below must have been written by the call, even though
    // it returns false.
    std::uint64_t skipped = 7;
    EXPECT_FALSE(graph.TryReadLatestOutputTapBlock(L"t", block, skipped));
    EXPECT_EQ(skipped, 0u);
    // Nothing is compared for these two calls; an exception from either would fail the test.
    graph.RemoveInput(L"a");
    graph.CancelTransition();
}

// The snapshot shows what was stored, not what was asked for. Ducking reads true after the start,
// and a request for true turns it to false where the platform lacks the feature.
TEST(AudioGraphSession, DuckingIsStoredOffWithoutThePlatformFeatureAndMonitorZeroStaysEnabled)
{
    A::AudioGraphSession graph;
    graph.Start(GraphConfig());
    EXPECT_TRUE(graph.Snapshot().systemAudioDucking);
    graph.ConfigureSystemAudioDucking(true);
    EXPECT_FALSE(graph.Snapshot().systemAudioDucking);
    // The request passes false for the enabled state, yet monitor 0 must still read as enabled.
    graph.ConfigureMonitorDefinition(0, L"0", L"Main", L"0", false, L"default", 0.5f);
    EXPECT_TRUE(graph.Snapshot().monitors[0].enabled);
    graph.ConfigureDefaultMonitorOutputDevice(L"hw:1");
    EXPECT_EQ(graph.Snapshot().defaultMonitorOutputDevice, L"hw:1");
}

TEST(AudioGraphSession, ARefusedRealTimePolicyLeavesTheThreadPacedAtNormalPriority)
{
    // Set before the start so that the new mix thread already meets the refusal. Real-time
    // priority is optional: the graph must go on mixing without it and only report it as inactive.
    A::Platform::SetRealTimePolicyRequestForTesting([] { return false; });
    A::AudioGraphSession graph;
    graph.Start(GraphConfig());
    ASSERT_TRUE(QuantaReach(graph, 3));
    const A::AudioGraphSnapshot snapshot = graph.Snapshot();
    // The hook is not tied to this graph object, so it is cleared before the checks and does not
    // carry over into later tests.
    A::Platform::SetRealTimePolicyRequestForTesting({});
    EXPECT_EQ(snapshot.realTimeSchedulingActive, 0u);
    EXPECT_EQ(snapshot.platformRuntimeInitialized, 1u);
}

// Follows the samples from submission to the tap: 0.5 at a gain of 0.5 must arrive as 0.25.
TEST(AudioGraphSession, SubmittedAudioReachesAnOutputTapAndTheControlObserver)
{
    A::AudioGraphSession graph;
    std::vector<std::pair<A::AudioInputControlState, bool>> states;
    graph.SetInputControlObserver([&](const A::AudioInputControlState& state, bool announced)
                                  { states.emplace_back(state, announced); });
    graph.Start(GraphConfig());
    graph.RegisterInput(Input(L"voice", GraphConfig(), 8));
    graph.SetInputGain(L"voice", 0.5f);
    // Registered before any audio is submitted, so the tap cannot miss the blocks it is meant to
    // catch.
    graph.RegisterOutputTap({L"master", 0, 64, 0, {}});
    std::vector<float> samples = Constant(480, {0.5f, 0.5f});
    for (std::uint64_t i = 0; i < 4; ++i)
    {
        // Positions 0, 480, 960 and 1440 with sequence numbers 1 to 4 join up without a gap, so
        // the input sees one continuous stream.
        OrvexRuntimeAudioBlockView block = FloatBlock(samples, 2, 48000, static_cast<std::int64_t>(i * 480), i + 1);
        block.targetLatencyFrames = 960;
        graph.SubmitInputBlock(L"voice", block, nullptr);
    }
    A::AudioOutputTapBlock block;
    bool heard = false;
    ASSERT_TRUE(WaitFor(
        [&]
        {
            // Each poll drains whatever is queued. Blocks mixed before or after the submitted
            // audio hold other values, so a single match is enough and is remembered.
            while (graph.TryReadOutputTapBlock(L"master", block))
            {
                heard = heard || std::fabs(block.samples[0] - 0.25f) < 1e-6f;
            }
            return heard;
        }));
    graph.RemoveInput(L"voice");
    // Registering, setting the gain and removing give one notification each; submitting audio and
    // adding a tap give none. Must be an ASSERT, since the lines below index the vector.
    ASSERT_EQ(states.size(), 3u);
    EXPECT_TRUE(states[0].second);
    EXPECT_TRUE(states[0].first.registered);
    EXPECT_FALSE(states[1].second);
    EXPECT_EQ(states[1].first.gain, 0.5f);
    EXPECT_FALSE(states[2].first.registered);
    EXPECT_EQ(states[2].first.gain, 0.5f) << "a source keeps its controls after removal";
}

} // namespace
