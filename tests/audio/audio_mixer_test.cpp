// The mixer driven directly, one quantum at a time on hand-made clock observations:
// its start state, inputs and admission, controls and routing, and the quantum maths.

#include "runtime/audio/AudioMixer.h"
#include "tests/audio/support/AudioTestBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace
{

namespace A = Orvex::Native::Audio;
using namespace Orvex::Tests::Audio;

// Turns a refusal into a value: the message of an `AudioException`, or nullopt when the call
// succeeds, so `EXPECT_FALSE(Failure(...))` means "accepted". Other exception types pass through
// and fail the test.
template <typename Call> std::optional<std::string> Failure(Call&& call, A::AudioErrorCode* code = nullptr)
{
    try
    {
        call();
        return std::nullopt;
    }
    catch (const A::AudioException& failure)
    {
        // Written just on a failure. After a successful call the variable still holds its earlier
        // value, so check the returned message along with the code.
        if (code != nullptr)
        {
            *code = failure.Code();
        }
        return std::string(failure.what());
    }
}

// Google Test builds a new fixture for each test, so mixer state does not leak between them. The
// usual path is `StartMixer`, `AddInput`, `Feed` once per input and quantum, then
// `driver_->Run()`, whose returned quantum holds the interleaved bus samples the tests check.
class AudioMixerTest : public ::testing::Test
{
protected:
    void StartMixer(A::AudioGraphConfig config = GraphConfig())
    {
        // Kept because `AddInput` and `Feed` build their descriptors and blocks from it; they have
        // to agree with the format the mixer was started with.
        config_ = config;
        mixer_.Start(config_);
        // The driver is created after the start. `Feed` dereferences it, so calling `Feed` before
        // `StartMixer` would be undefined behaviour.
        driver_.emplace(mixer_, config_);
    }

    void AddInput(const std::wstring& id, std::uint32_t depth = 4) { mixer_.RegisterInput(Input(id, config_, depth)); }

    // One quantum of constant frames for `id`, placed at the next quantum's start.
    void Feed(const std::wstring& id, std::vector<float> frame, std::uint64_t sequence, std::uint32_t frames = 0)
    {
        // The block view refers to samples it does not own, so they are stored in the fixture.
        // When `blocks_` grows, the inner vectors are moved and keep their buffers, so views of
        // earlier blocks stay valid. A frame count of 0 stands for a full quantum.
        blocks_.push_back(Constant(frames != 0 ? frames : config_.quantumFrames, std::move(frame)));
        // Timed at the clock, as a producer on the graph's own timeline does.
        const OrvexRuntimeClockObservation clock = driver_->CurrentClock();
        // The null playback position means the block brings no fade position with it; the fade
        // test below submits its block directly for that reason.
        mixer_.SubmitInputBlock(
            id, FloatBlock(blocks_.back(), config_.channelCount, config_.sampleRate, clock.position.value, sequence),
            clock, nullptr);
    }

    const A::AudioInputGraphSnapshot InputNamed(const std::wstring& id)
    {
        for (const A::AudioInputGraphSnapshot& input : mixer_.InputSnapshots())
        {
            if (input.id == id)
            {
                return input;
            }
        }
        // `FAIL` returns without a value and cannot be used in a function that returns one.
        // `ADD_FAILURE` marks the test failed and lets it go on with an empty snapshot.
        ADD_FAILURE() << "no input";
        return {};
    }

    A::AudioGraphConfig config_;
    A::AudioMixer mixer_;
    // Optional because it can be built only once the mixer has a configuration. Declared after
    // `mixer_`, it is also destroyed before the mixer it drives.
    std::optional<QuantumDriver> driver_;
    std::vector<std::vector<float>> blocks_;
};

TEST_F(AudioMixerTest, StartResetsBusesAndMonitorsToTheirFixedDefinitions)
{
    StartMixer();
    const A::AudioBusSnapshots buses = mixer_.BusSnapshots();
    const wchar_t* names[] = {L"Master", L"Bus A", L"Bus B", L"Bus C", L"Bus D",
                              L"Bus E",  L"Bus F", L"Bus G", L"Bus H"};
    const wchar_t* codes[] = {L"M", L"A", L"B", L"C", L"D", L"E", L"F", L"G", L"H"};
    // Nine buses are the master at index 0 and eight lettered ones; the master alone starts
    // enabled.
    for (std::uint32_t b = 0; b < 9; ++b)
    {
        EXPECT_EQ(buses[b].name, names[b]);
        EXPECT_EQ(buses[b].displayCode, codes[b]);
        EXPECT_EQ(buses[b].monitorId, L"none");
        EXPECT_EQ(buses[b].enabled, b == 0);
        EXPECT_EQ(buses[b].gain, 1.0f);
        EXPECT_TRUE(buses[b].monitorSends[3].muted);
    }
    const A::AudioMonitorSnapshots monitors = mixer_.MonitorSnapshots();
    for (std::uint32_t m = 0; m < 8; ++m)
    {
        EXPECT_EQ(monitors[m].name, L"Channel " + std::to_wstring(m));
        EXPECT_EQ(monitors[m].outputDeviceId, L"default");
        EXPECT_EQ(monitors[m].enabled, m == 0);
    }
}

TEST_F(AudioMixerTest, StartRefusesPlanarFloatAndASecondStart)
{
    A::AudioGraphConfig planar = GraphConfig();
    planar.sampleFormat = ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_PLANAR;
    A::AudioErrorCode code{};
    EXPECT_EQ(Failure([&] { mixer_.Start(planar); }, &code),
              "The authoritative native mix graph requires float32-interleaved samples.");
    EXPECT_EQ(code, A::AudioErrorCode::UnsupportedFormat);
    // A refused start must leave the mixer stopped. The `StartMixer` call that follows relies on
    // this, since it starts the same object.
    EXPECT_FALSE(mixer_.IsRunning());

    StartMixer();
    EXPECT_EQ(Failure([&] { mixer_.Start(GraphConfig()); }, &code), "Audio mixer is already running.");
    EXPECT_EQ(code, A::AudioErrorCode::InvalidState);
}

TEST_F(AudioMixerTest, MeterFramesStoreAtMost512InputsAndCountTheRest)
{
    StartMixer();
    // 600 inputs exceed the 512 a frame stores by 88. Numbering from 1000 gives all ids the same
    // length, so text order and numeric order agree. Depth 1 is the smallest queue allowed.
    for (int i = 0; i < 600; ++i)
    {
        AddInput(L"input-" + std::to_wstring(1000 + i), 1);
    }
    A::AudioMeterFrameSnapshot frame;
    // No quantum has run yet, so the counts come from registration alone.
    ASSERT_TRUE(mixer_.TryReadMeterFrame(frame));
    EXPECT_EQ(frame.inputCount, 600u);
    EXPECT_EQ(frame.storedInputCount, 512u);
    EXPECT_EQ(frame.omittedInputCount, 88u);
    EXPECT_EQ(frame.sendCount, 600u) << "every input sends to the master bus";
    EXPECT_TRUE(frame.running);
}

TEST_F(AudioMixerTest, RemovingAnInputNamedLikeABusMeterKeepsTheBusMeter)
{
    StartMixer();
    // These ids equal the names of bus 0 and monitor 3. Taking such an input away must not take
    // away the meter storage of the bus or monitor with the same name.
    AddInput(L"Master");
    AddInput(L"Channel 3");
    Feed(L"Master", {0.5f, 0.5f}, 1);
    driver_->Run();
    mixer_.RemoveInput(L"Master");
    mixer_.RemoveInput(L"Channel 3");
    // Metering throws when its storage was never prepared, so a quantum that runs without an
    // exception shows that the storage is still there.
    EXPECT_NO_THROW(driver_->Run()) << "the master and monitor meters are still prepared";
    EXPECT_EQ(mixer_.MasterMeter().channels.size(), 2u);
}

TEST_F(AudioMixerTest, ARepeatedConfigurationLeavesTheRevisionAlone)
{
    StartMixer();
    AddInput(L"a");
    mixer_.SetInputGain(L"a", 0.5f);
    // Read after the first change, so the comparison covers the repeated calls alone.
    const std::uint64_t revision = mixer_.StateRevision();
    mixer_.SetInputGain(L"a", 0.5f);
    // These are the values a newly registered input already has for its master send, so setting
    // them changes nothing. The empty settings on the next line are likewise the defaults.
    mixer_.ConfigureSend(L"a", 0, 1.0f, true, false, false, 1.0f, 1.0f);
    mixer_.ConfigureMeterSettings({});
    EXPECT_EQ(mixer_.StateRevision(), revision);
    mixer_.SetInputGain(L"a", 0.25f);
    EXPECT_EQ(mixer_.StateRevision(), revision + 1);
}

TEST_F(AudioMixerTest, RegistrationChecksDepthIdAndFormatAndNamesBlankGuests)
{
    StartMixer();
    const char* depth = "Audio input queue depth is outside the supported bounded range.";
    // 0 and 257 are the first values outside the range on either side; the inputs `one` and `max`
    // then show that 1 and 256 are accepted.
    for (const std::uint32_t bad : {0u, 257u})
    {
        EXPECT_EQ(Failure([&] { mixer_.RegisterInput(Input(L"x", config_, bad)); }), depth);
    }
    AddInput(L"one", 1);
    AddInput(L"max", 256);
    EXPECT_EQ(Failure([&] { AddInput(L"one"); }), "Audio input id is already registered.");
    A::AudioInputDescriptor mono = Input(L"mono", config_);
    // Only the channel count differs from the graph, which has two channels, and that is enough
    // for a refusal: the mixer does not convert at registration.
    mono.format = Format(1, 48000, 1);
    A::AudioErrorCode code{};
    EXPECT_EQ(Failure([&] { mixer_.RegisterInput(mono); }, &code),
              "Audio input descriptor must match the normalized graph mix format.");
    EXPECT_EQ(code, A::AudioErrorCode::UnsupportedFormat);

    struct Name
    {
        A::AudioInputOriginKind kind;
        const wchar_t* expected;
    };
    for (const Name& name :
         {Name{2, L"Guest audio"}, Name{4, L"Preview audio"}, Name{3, L"Host audio input"}, Name{1, L"Audio input"}})
    {
        A::AudioInputDescriptor descriptor = Input(L"named-" + std::to_wstring(name.kind), config_);
        // A space, a tab and the ideographic space U+3000. A name made of whitespace counts as
        // blank even where the whitespace is not ASCII, and the origin kind then picks the
        // fallback name.
        descriptor.displayName = L" \t\u3000";
        descriptor.originKind = name.kind;
        mixer_.RegisterInput(descriptor);
        EXPECT_EQ(InputNamed(descriptor.id).displayName, name.expected);
    }
    // Uses the input the loop registered for kind 4. A name that is not blank is kept, without the
    // spaces around it.
    mixer_.SetInputDisplayName(L"named-4", L"  Clip  ");
    EXPECT_EQ(InputNamed(L"named-4").displayName, L"Clip");
}

TEST_F(AudioMixerTest, TwoContiguousHalfQuantaMergeIntoOneQueueSlot)
{
    StartMixer();
    AddInput(L"a", 1);
    // Depth 1 holds one block: the second half fits only by merging into the first.
    Feed(L"a", {0.25f, 0.25f}, 1, 240);
    blocks_.push_back(Constant(240, {0.5f, 0.5f}));
    mixer_.SubmitInputBlock(L"a", FloatBlock(blocks_.back(), 2, 48000, 240, 2), driver_->CurrentClock(), nullptr);
    EXPECT_EQ(mixer_.AcceptedBlocks(), 2u);
    // Samples are interleaved stereo, at index 2 * frame + channel. Frames 239 and 240 lie on
    // either side of the seam, and 2 * 479 + 1 is the last right sample, so a gap or an overlap at
    // the join would show.
    const A::AudioMixQuantum& quantum = driver_->Run();
    EXPECT_FLOAT_EQ(quantum.buses[0][0], 0.25f);
    EXPECT_FLOAT_EQ(quantum.buses[0][2 * 239], 0.25f);
    EXPECT_FLOAT_EQ(quantum.buses[0][2 * 240], 0.5f);
    EXPECT_FLOAT_EQ(quantum.buses[0][2 * 479 + 1], 0.5f);
    EXPECT_EQ(mixer_.UnderrunCount(), 0u);
}

TEST_F(AudioMixerTest, AnOverflowIsRefusedCountedAndMarksTheNextBlockForReplacement)
{
    StartMixer();
    AddInput(L"a", 1);
    Feed(L"a", {0.1f, 0.1f}, 1);
    A::AudioErrorCode code{};
    // The one slot is full and this block is a whole quantum, so there is no room to merge it as
    // in the test above.
    EXPECT_EQ(Failure(
                  [&] {
                      Feed(L"a", {0.1f, 0.1f}, 2);
                  },
                  &code),
              "Audio input queue filled while a block was being prepared.");
    EXPECT_EQ(code, A::AudioErrorCode::QueueFull);
    EXPECT_EQ(mixer_.OverrunCount(), 1u);
    EXPECT_EQ(mixer_.RejectedBlocks(), 1u);
    EXPECT_EQ(InputNamed(L"a").rejectedBlocks, 1u);

    // Running a quantum frees the slot. The refusal by itself reports no discontinuity; the mark
    // waits for the next block that is accepted.
    driver_->Run();
    EXPECT_FALSE(mixer_.ConsumePendingDiscontinuity(driver_->NextClockFrames(), 480));
    // Sequence 3 follows the refused 2, as from a producer that carries on after losing a block.
    Feed(L"a", {0.1f, 0.1f}, 3);
    EXPECT_TRUE(mixer_.ConsumePendingDiscontinuity(driver_->NextClockFrames(), 480))
        << "the block after an overflow carries the replacement bit";
    EXPECT_FALSE(mixer_.ConsumePendingDiscontinuity(driver_->NextClockFrames(), 480)) << "reported once";
}

TEST_F(AudioMixerTest, AMonotonicBlockDueMoreThanASecondAgoIsDroppedAndCountedOnlyAsDropped)
{
    StartMixer();
    AddInput(L"a");
    const OrvexRuntimeClockObservation clock = Clock(480000);
    std::vector<float> samples = Constant(480, {0.5f, 0.5f});
    // Host time of the clock is 10 s; the block says 8.5 s with 10 ms of target latency.
    OrvexRuntimeAudioBlockView block =
        FloatBlock(samples, 2, 48000, 8500000000LL, 1, ORVEX_RUNTIME_MEDIA_TIME_FLAG_PRESENTATION_CLOCK);
    // The time value now counts nanoseconds instead of samples: 8,500,000,000 is 8.5 s. With the
    // 10 ms of latency the block was due at 8.51 s, 1.49 s before the clock.
    block.presentationTime.timebaseDenominator = 1000000000;
    block.targetLatencyFrames = 480;
    mixer_.SubmitInputBlock(L"a", block, clock, nullptr);
    const A::AudioInputGraphSnapshot input = InputNamed(L"a");
    EXPECT_EQ(input.droppedFrames, 480u);
    EXPECT_EQ(input.acceptedBlocks, 0u);
    // The late block goes into the dropped frames and into neither the accepted nor the rejected
    // count, and the call does not throw. A producer that watches for exceptions will not notice
    // the loss.
    EXPECT_EQ(input.rejectedBlocks, 0u);
    EXPECT_EQ(mixer_.AcceptedBlocks(), 0u);
    EXPECT_EQ(mixer_.RejectedBlocks(), 0u);

    // Half a second late is still played.
    block.presentationTime.value = 9500000000LL;
    block.sequenceNumber = 2;
    // Now due at 9.51 s, 0.49 s before the clock and inside the one-second limit.
    mixer_.SubmitInputBlock(L"a", block, clock, nullptr);
    EXPECT_EQ(InputNamed(L"a").acceptedBlocks, 1u);
}

TEST_F(AudioMixerTest, ADepthTwoInputGrowsToItsRingOf102SlotsWhenBufferingReachesOneSecond)
{
    StartMixer();
    AddInput(L"a", 2);
    const OrvexRuntimeClockObservation clock = Clock(480000);
    std::vector<float> samples = Constant(480, {0.0f, 0.0f});
    // Placed 47,500 frames behind the clock: buffering rises to a full second.
    const std::int64_t start = 480000 - 480 - 47500;
    std::size_t accepted = 0;
    // No quantum runs in this loop, so nothing is taken from the queue and it must fill up. 200 is
    // just a ceiling: if no block were refused, the loop would still end and the count below would
    // fail.
    for (std::uint64_t sequence = 1; sequence <= 200; ++sequence)
    {
        // Each block begins where the one before it ended, so the stream has no gaps that could
        // affect the placement.
        OrvexRuntimeAudioBlockView block =
            FloatBlock(samples, 2, 48000, start + static_cast<std::int64_t>(sequence - 1) * 480, sequence,
                       ORVEX_RUNTIME_MEDIA_TIME_FLAG_PRESENTATION_CLOCK);
        block.targetLatencyFrames = 480;
        if (Failure([&] { mixer_.SubmitInputBlock(L"a", block, clock, nullptr); }).has_value())
        {
            break;
        }
        ++accepted;
    }
    EXPECT_EQ(mixer_.BufferingFrames(), 48000u);
    EXPECT_EQ(mixer_.BufferingIncreaseCount(), 1u);
    // One second is 100 blocks of 480 frames; with the configured depth of 2 that makes 102.
    EXPECT_EQ(accepted, 102u);
}

TEST_F(AudioMixerTest, ABlockStartingInsideTheQuantumLeavesSilenceBeforeItAndCountsOneUnderrun)
{
    StartMixer();
    AddInput(L"a");
    // The channels have opposite signs, so swapped channels or an offset of one sample would fail
    // the checks below.
    blocks_.push_back(Constant(480, {0.5f, -0.5f}));
    const OrvexRuntimeAudioBlockView block = FloatBlock(blocks_.back(), 2, 48000, 0, 1);
    // A relative block is placed at the clock plus its latency: 100 frames in.
    OrvexRuntimeAudioBlockView late = block;
    late.targetLatencyFrames = 100;
    mixer_.SubmitInputBlock(L"a", late, driver_->CurrentClock(), nullptr);
    const A::AudioMixQuantum& quantum = driver_->Run();
    EXPECT_EQ(quantum.buses[0][2 * 99], 0.0f);
    EXPECT_EQ(quantum.buses[0][2 * 100], 0.5f);
    EXPECT_EQ(quantum.buses[0][2 * 100 + 1], -0.5f);
    // A gap inside a quantum is one underrun whatever its length; its size is recorded separately,
    // as 100 frames of silence.
    EXPECT_EQ(mixer_.UnderrunCount(), 1u);
    EXPECT_EQ(InputNamed(L"a").silenceFrames, 100u);
}

TEST_F(AudioMixerTest, AnInputThatNeverDeliveredCountsNoUnderrunButOneThatStoppedDoes)
{
    StartMixer();
    AddInput(L"a");
    // No block has arrived yet, so this quantum must add neither an underrun nor silent frames.
    // The 480 frames expected at the end come from the last run alone.
    driver_->Run();
    EXPECT_EQ(mixer_.UnderrunCount(), 0u);
    Feed(L"a", {0.1f, 0.1f}, 1);
    driver_->Run();
    // The previous run used up the one block that was queued, so this one finds the queue empty.
    driver_->Run();
    EXPECT_EQ(mixer_.UnderrunCount(), 1u);
    EXPECT_EQ(InputNamed(L"a").silenceFrames, 480u);
}

TEST_F(AudioMixerTest, BalanceHasAUnityDeadZoneAndAConstantPowerLawBeyondIt)
{
    StartMixer();
    struct Case
    {
        float balance;
        float left;
        float right;
    };
    // Beyond the dead zone the gains are the cosine and sine of (balance + 1) * 45 degrees. For
    // 0.03 the angle is 46.35 degrees, giving 0.690 and 0.724. The law would give 0.707 at the
    // centre, so leaving the dead zone is a step down from 1.0 and not a smooth change.
    const Case cases[] = {
        {0.02f, 1.0f, 1.0f}, {-0.02f, 1.0f, 1.0f}, {0.03f, 0.690f, 0.724f}, {-1.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 1.0f}};
    std::uint64_t sequence = 0;
    for (const Case& c : cases)
    {
        // Each case gets a new input, which is removed at the end of the pass, so one input is
        // heard per quantum and no balance carries over.
        const std::wstring id = L"b" + std::to_wstring(sequence);
        AddInput(id);
        mixer_.SetInputBalance(id, c.balance);
        Feed(id, {1.0f, 1.0f}, ++sequence);
        const A::AudioMixQuantum& quantum = driver_->Run();
        SCOPED_TRACE(c.balance);
        // Indexes 10 and 11 are the left and right samples of frame 5.
        EXPECT_NEAR(quantum.buses[0][10], c.left, 1e-3f);
        EXPECT_NEAR(quantum.buses[0][11], c.right, 1e-3f);
        mixer_.RemoveInput(id);
    }
}

TEST_F(AudioMixerTest, AFadeEnvelopeUnderATransitionRampContributesTheLowerOfTheTwo)
{
    StartMixer();
    AddInput(L"media");
    // Fading in is on, fading out is off, and the length is in milliseconds.
    mixer_.ConfigurePlaybackFadeDefaults(true, false, 10000);
    mixer_.ConfigureTransitionInputRoles({{L"media", A::AudioTransitionInputRole::Incoming}}, 7);
    blocks_.push_back(Constant(480, {1.0f, 1.0f}));
    // Five seconds into a ten-second fade-in: an envelope of 0.5.
    const Orvex::Native::Runtime::Av::AudioPlaybackPosition position{5.0, 0.0, true, false};
    mixer_.SubmitInputBlock(L"media", FloatBlock(blocks_.back(), 2, 48000, 0, 1), driver_->CurrentClock(), &position);
    A::AudioTransitionSnapshot transition;
    // Matches the generation given with the roles above, so that this transition applies to them.
    transition.generation = 7;
    transition.active = true;
    transition.outgoingGain = 0.0f;
    transition.incomingGain = 1.0f;
    const A::AudioMixQuantum& quantum = driver_->Run(transition);
    for (const int frame : {0, 100, 240, 479})
    {
        // The gain goes from 0 at the first frame to the full incoming gain of 1.0 at the last,
        // frame 479.
        const float ramp = frame / 479.0f;
        // Ten seconds are 480,000 frames, so the envelope still rises by 1/480,000 per frame
        // inside the quantum.
        const float envelope = 0.5f + frame / 480000.0f;
        SCOPED_TRACE(frame);
        // At frame 100 the ramp is lower, at 0.209. At 240 the envelope has just taken over, with
        // 0.5005 against 0.5010. Multiplying the two would give about 0.25 there, so this point
        // tells the minimum from a product.
        EXPECT_NEAR(quantum.buses[0][2 * frame], std::min(ramp, envelope), 1e-4f);
    }
}

TEST_F(AudioMixerTest, ASoloedSendSilencesOnlyTheOtherSendsOfItsBus)
{
    StartMixer();
    // The last argument keeps buses A and B out of the master, so the master value below comes
    // from the direct sends alone.
    mixer_.ConfigureBus(1, L"Bus A", L"A", true, L"none", false);
    mixer_.ConfigureBus(2, L"Bus B", L"B", true, L"none", false);
    for (const wchar_t* id : {L"solo", L"other"})
    {
        AddInput(id);
        mixer_.ConfigureSend(id, 2, 1.0f, true, false, false, 1.0f, 1.0f);
    }
    // Muted and soloed in the same call: the solo wins, and the send is heard.
    mixer_.ConfigureSend(L"solo", 1, 1.0f, true, true, true, 1.0f, 1.0f);
    mixer_.ConfigureSend(L"other", 1, 1.0f, true, false, false, 1.0f, 1.0f);
    Feed(L"solo", {0.25f, 0.25f}, 1);
    Feed(L"other", {0.5f, 0.5f}, 1);
    const A::AudioMixQuantum& quantum = driver_->Run();
    EXPECT_FLOAT_EQ(quantum.buses[1][0], 0.25f) << "bus A hears only the soloed send, unmuted by the solo";
    EXPECT_FLOAT_EQ(quantum.buses[2][0], 0.75f) << "bus B hears both";
    // The master also gets 0.25 + 0.5. A solo on bus A leaves the sends to other buses as they
    // were.
    EXPECT_FLOAT_EQ(quantum.buses[0][0], 0.75f);
}

TEST_F(AudioMixerTest, AMutedBusAddsNothingToTheMasterAndGainsScaleTheRest)
{
    StartMixer();
    mixer_.ConfigureBus(1, L"Music", L"A", true, L"none", true);
    AddInput(L"a");
    // The list is indexed by bus. Entry 0 turns off the direct send to the master, so the input
    // can reach it through bus A alone; entry 1 has a left gain of 0.5 and a right gain of 1.0.
    mixer_.ReplaceSends(L"a", {A::AudioRouteSend{false}, A::AudioRouteSend{true, false, false, 1.0f, 0.5f, 1.0f}});
    Feed(L"a", {0.5f, 0.5f}, 1);
    A::AudioMixQuantum& first = driver_->Run();
    EXPECT_FLOAT_EQ(first.buses[0][0], 0.25f) << "bus A's left gain, routed into the master";
    EXPECT_FLOAT_EQ(first.buses[0][1], 0.5f);

    mixer_.SetBusMuted(1, true);
    Feed(L"a", {0.5f, 0.5f}, 2);
    const A::AudioMixQuantum& muted = driver_->Run();
    // The mute empties the bus itself, not just its feed into the master.
    EXPECT_EQ(muted.buses[1][0], 0.0f);
    EXPECT_EQ(muted.buses[0][0], 0.0f);

    mixer_.SetBusMuted(1, false);
    mixer_.SetBusGain(1, 0.5f);
    mixer_.SetInputGain(L"a", 0.5f);
    Feed(L"a", {0.5f, 0.5f}, 3);
    const A::AudioMixQuantum& scaled = driver_->Run();
    // On the right, 0.5 from the block times 0.5 input gain times 0.5 bus gain is 0.125; the
    // send's right gain is 1.0 and changes nothing.
    EXPECT_FLOAT_EQ(scaled.buses[0][1], 0.125f);
}

TEST_F(AudioMixerTest, ControlValuesAreCheckedAtTheirRangeEdges)
{
    StartMixer();
    AddInput(L"a");
    const char* sync = "Audio input sync offset is outside the supported -950 ms to +20000 ms range.";
    // At 48 frames per millisecond, -950 ms is -45,600 frames and 20,000 ms is 960,000. Both ends
    // are allowed, and the values one frame further out are refused.
    EXPECT_FALSE(Failure([&] { mixer_.SetInputSyncOffsetFrames(L"a", -45600); }));
    EXPECT_FALSE(Failure([&] { mixer_.SetInputSyncOffsetFrames(L"a", 960000); }));
    EXPECT_EQ(Failure([&] { mixer_.SetInputSyncOffsetFrames(L"a", -45601); }), sync);
    EXPECT_EQ(Failure([&] { mixer_.SetInputSyncOffsetFrames(L"a", 960001); }), sync);
    // The last accepted value remains; refused calls do not overwrite it.
    EXPECT_EQ(InputNamed(L"a").syncOffsetFrames, 960000);

    const char* gain = "Audio input gain is outside the supported range.";
    // Negative zero compares equal to zero, so it is inside the range although its sign bit is
    // set.
    EXPECT_FALSE(Failure([&] { mixer_.SetInputGain(L"a", -0.0f); }));
    EXPECT_FALSE(Failure([&] { mixer_.SetInputGain(L"a", 1.0f); }));
    // NaN compares false with any number, so a check written as "below 0 or above 1" would let it
    // in. Keep this case when changing the range check.
    for (const float bad : {1.0001f, -0.1f, INFINITY, NAN})
    {
        EXPECT_EQ(Failure([&] { mixer_.SetInputGain(L"a", bad); }), gain) << bad;
    }
    EXPECT_EQ(Failure([&] { mixer_.SetInputGain(L"nobody", 0.5f); }), "Audio input gain referenced an unknown input.");
    EXPECT_EQ(Failure([&] { mixer_.SetInputChannelMode(L"a", static_cast<A::AudioInputChannelMode>(3)); }),
              "Audio input channel-mode is outside the supported range.");
    // Bus ids run from 0 to 8, so 9 is the first one outside.
    EXPECT_EQ(Failure([&] { mixer_.SetBusGain(9, 0.5f); }), "Audio bus id is outside the authoritative bus range.");
}

TEST_F(AudioMixerTest, ASyncOffsetDelaysTheInputAgainstTheOthers)
{
    StartMixer();
    AddInput(L"early");
    AddInput(L"late");
    // Sending `late` to bus A alone puts the two inputs on different buses, where their timing can
    // be compared. Bus A does not feed the master, so the delayed signal cannot mix into it.
    mixer_.ReplaceSends(L"late", {A::AudioRouteSend{false}, A::AudioRouteSend{true}});
    mixer_.ConfigureBus(1, L"Bus A", L"A", true, L"none", false);
    mixer_.SetInputSyncOffsetFrames(L"late", 100);
    Feed(L"early", {1.0f, 1.0f}, 1);
    // Both blocks are timed at the same clock position, so the 100 frames between them come from
    // the sync offset.
    Feed(L"late", {1.0f, 1.0f}, 1);
    const A::AudioMixQuantum& quantum = driver_->Run();
    EXPECT_EQ(quantum.buses[0][0], 1.0f) << "the input without offset is not delayed";
    EXPECT_EQ(quantum.buses[1][2 * 99], 0.0f);
    EXPECT_EQ(quantum.buses[1][2 * 100], 1.0f);
}

TEST_F(AudioMixerTest, BusDisplayCodesAreUpperCasedUniqueAndNeverIOrMOnLetterBuses)
{
    StartMixer();
    // The lower-case `m` is refused too: codes are upper-cased before they are compared, which is
    // also why the second `z` below collides with the stored `Z`.
    EXPECT_EQ(Failure([&] { mixer_.ConfigureBus(1, L"Music", L"m", true, L"none", false); }),
              "I and M are reserved. Choose another character.");
    mixer_.ConfigureBus(1, L"Music", L"z", true, L"none", false);
    EXPECT_EQ(mixer_.BusSnapshots()[1].displayCode, L"Z");
    EXPECT_EQ(Failure([&] { mixer_.ConfigureBus(2, L"Voice", L"z", true, L"none", false); }),
              "This character is already used by another bus.");
    // A blank, two characters and an empty text all fail the rule of one visible character.
    for (const wchar_t* bad : {L" ", L"AB", L""})
    {
        EXPECT_EQ(Failure([&] { mixer_.ConfigureBus(3, L"Voice", bad, true, L"none", false); }),
                  "Enter a bus name and a single display character.");
    }
    // `8` is one past the last monitor. `01` is a number in range but not the exact text of a
    // monitor id, so it is refused as well.
    for (const wchar_t* bad : {L"8", L"01"})
    {
        EXPECT_EQ(Failure([&] { mixer_.ConfigureBus(3, L"Voice", L"v", true, bad, false); }),
                  "Audio bus monitor assignment is outside monitor channels 0-7.");
    }
    // The call on the master is accepted without an error, yet name, code and enabled state stay
    // fixed, and it never routes into itself.
    mixer_.ConfigureBus(0, L"Main", L"x", false, L"3", true);
    const A::AudioBusSnapshot master = mixer_.BusSnapshots()[0];
    EXPECT_EQ(master.name, L"Master");
    EXPECT_EQ(master.displayCode, L"M");
    EXPECT_TRUE(master.enabled);
    EXPECT_FALSE(master.routeToMaster);

    mixer_.ConfigureMonitor(0, L"0", L"Main", L"0", false, L"default", 0.5f);
    EXPECT_TRUE(mixer_.MonitorSnapshots()[0].enabled) << "monitor 0 is always enabled";
    // The id `3` does not belong to index 2. The other arguments would be valid, so the mismatch
    // is what is refused.
    EXPECT_EQ(Failure([&] { mixer_.ConfigureMonitor(2, L"3", L"Two", L"2", true, L"default", 1.0f); }),
              "Audio monitor definition is outside the fixed channel contract.");
}

TEST_F(AudioMixerTest, MonitorSoloRestoresTheMuteItBeganWithOnlyWhenAsked)
{
    StartMixer();
    AddInput(L"a");
    mixer_.ConfigureMonitorSend(L"a", 1, 1.0f, true, true, false, 0.0f, false);
    // Turning the solo on asks for an unmuted send, and the mute it had before is remembered in
    // `muteBeforeSolo`.
    mixer_.ConfigureMonitorSend(L"a", 1, 1.0f, true, false, true, 0.0f, false);
    A::AudioMonitorSend send = InputNamed(L"a").monitorSends[1];
    EXPECT_FALSE(send.muted);
    EXPECT_TRUE(send.solo);
    EXPECT_TRUE(send.muteBeforeSolo);
    // The final true asks for the remembered mute, which overrides the unmuted state passed in the
    // same call.
    mixer_.ConfigureMonitorSend(L"a", 1, 1.0f, true, false, false, 0.0f, true);
    EXPECT_TRUE(InputNamed(L"a").monitorSends[1].muted) << "restored";

    // The send is muted again at this point, restored by the call above. Without that, the second
    // release would have no mute to ignore and the last check would prove nothing.
    mixer_.ConfigureMonitorSend(L"a", 1, 1.0f, true, false, true, 0.0f, false);
    mixer_.ConfigureMonitorSend(L"a", 1, 1.0f, true, false, false, 0.0f, false);
    EXPECT_FALSE(InputNamed(L"a").monitorSends[1].muted) << "as the release asked";
}

TEST_F(AudioMixerTest, APhysicalGroupIsOwnedByItsSourceWhichCarriesTheSendsOfItsMembers)
{
    StartMixer();
    mixer_.ConfigureBus(1, L"Bus A", L"A", true, L"none", false);
    A::AudioInputDescriptor guest = Input(L"guest", config_);
    // This policy sets the guest apart from `source`, which keeps the default one; it is why
    // `source` becomes the owner although the guest joined first.
    guest.controlPolicy = 2;
    mixer_.RegisterInput(guest);
    AddInput(L"source");
    // The id is compared without outer spaces and without regard to case, so this and `usb-mic`
    // name the same device. The guest is alone in the group for now, so the result is plain
    // success.
    EXPECT_EQ(mixer_.SetInputPhysicalInputId(L"guest", L"  USB-Mic "), A::kPhysicalInputApplied);
    EXPECT_EQ(mixer_.SetInputPhysicalInputId(L"source", L"usb-mic"), A::kPhysicalInputApplied);
    // The same assignment now gives another result, because the group has since gained an owner.
    // The code reports the guest's place in the group at the time of the call.
    EXPECT_EQ(mixer_.SetInputPhysicalInputId(L"guest", L"usb-mic"), A::kPhysicalInputAppliedAsMember);
    EXPECT_EQ(mixer_.SetInputPhysicalInputId(L"nobody", L"usb-mic"), A::kPhysicalInputUnknownInput);

    // Only the member sends to bus A; the owner carries the device's audio there.
    mixer_.ConfigureSend(L"guest", 1, 0.5f, true, false, false, 1.0f, 1.0f);
    // Owner and member count as one routed input.
    EXPECT_EQ(mixer_.BusSnapshots()[1].routedInputCount, 1u);
    Feed(L"source", {1.0f, 1.0f}, 1);
    Feed(L"guest", {1.0f, 1.0f}, 1);
    const A::AudioMixQuantum& quantum = driver_->Run();
    // The owner's 1.0 times the member's send gain of 0.5. The guest's own block is not added,
    // neither here nor on the master, which would otherwise read 2.0.
    EXPECT_FLOAT_EQ(quantum.buses[1][0], 0.5f);
    EXPECT_FLOAT_EQ(quantum.buses[0][0], 1.0f) << "the device is heard once on the master";
    const A::AudioInputGraphSnapshot member = InputNamed(L"guest");
    EXPECT_FALSE(member.mixerVisible);
    EXPECT_TRUE(InputNamed(L"source").routeSends[1].enabled);
}

TEST_F(AudioMixerTest, AnIncomingInputKnownToTheRolesStartsSilentAndConflictGroupsStayAtUnity)
{
    StartMixer();
    // The roles are set before the inputs exist and are applied when an input with a matching id
    // is registered.
    mixer_.ConfigureTransitionInputRoles({{L"in", A::AudioTransitionInputRole::Incoming},
                                          {L"shared-a", A::AudioTransitionInputRole::Outgoing},
                                          {L"shared-b", A::AudioTransitionInputRole::Incoming}},
                                         3);
    AddInput(L"in");
    AddInput(L"shared-a");
    AddInput(L"shared-b");
    // One device under an outgoing and an incoming input. Following either role would fade a
    // device that both scenes use, so the group keeps its full level.
    mixer_.SetInputPhysicalInputId(L"shared-a", L"cam");
    mixer_.SetInputPhysicalInputId(L"shared-b", L"cam");
    A::AudioTransitionSnapshot transition;
    transition.generation = 3;
    // With both gains at 0, an input that followed the transition would be silent, whichever side
    // it is on.
    transition.outgoingGain = 0.0f;
    transition.incomingGain = 0.0f;
    Feed(L"in", {1.0f, 1.0f}, 1);
    Feed(L"shared-a", {0.5f, 0.5f}, 1);
    const A::AudioMixQuantum& quantum = driver_->Run(transition);
    // Read at the last frame, where gain ramps have ended. `in` would add 1.0 if it were audible,
    // so 0.5 shows that it is silent and that the shared device is at unity.
    EXPECT_FLOAT_EQ(quantum.buses[0][2 * 479], 0.5f) << "only the device heard in both scenes";
}

} // namespace
