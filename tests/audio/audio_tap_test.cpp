// Output and input taps: registration limits, delays, reading the oldest and the
// latest block, drops, and the mix-minus of an output tap.

#include "runtime/audio/AudioMixer.h"
#include "tests/audio/support/AudioTestBlocks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{

namespace A = Orvex::Native::Audio;
using namespace Orvex::Tests::Audio;

// Runs the call and turns an AudioException into its message, so a test can compare the exact
// refusal text. An empty optional means the call returned normally. An exception of another type
// isn't caught here and fails the test.
template <typename Call> std::optional<std::string> Failure(Call&& call)
{
    try
    {
        call();
        return std::nullopt;
    }
    catch (const A::AudioException& failure)
    {
        return std::string(failure.what());
    }
}

// The depth counts blocks while the delay is in milliseconds. With the fixture's graph one block
// is 480 frames at 48000 Hz, which is 10 ms.
A::AudioOutputTapDescriptor Tap(const std::wstring& id, std::uint32_t depth, std::uint32_t delay = 0,
                                A::AudioBusId bus = 0)
{
    A::AudioOutputTapDescriptor tap;
    tap.tapId = id;
    tap.bus = bus;
    tap.queueDepth = depth;
    tap.delayMilliseconds = delay;
    return tap;
}

class AudioTapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mixer_.Start(config_);
        driver_.emplace(mixer_, config_);
    }

    // Submits one quantum of constant stereo samples, stamped with the driver's current position
    // so that the next Run mixes it. Call it before Run. The frame must hold two values, because
    // the block is described as two channels.
    void Feed(const std::wstring& id, std::vector<float> frame, std::uint64_t sequence)
    {
        // FloatBlock only borrows the sample pointer, so the samples are kept here for the life of
        // the fixture. When the outer vector grows it moves the inner ones, and their heap buffers
        // stay where they are.
        blocks_.push_back(Constant(480, std::move(frame)));
        const OrvexRuntimeClockObservation clock = driver_->CurrentClock();
        mixer_.SubmitInputBlock(id, FloatBlock(blocks_.back(), 2, 48000, clock.position.value, sequence), clock,
                                nullptr);
    }

    A::AudioGraphConfig config_ = GraphConfig();
    A::AudioMixer mixer_;
    // Optional because the driver has no default constructor and is built in SetUp, once the mixer
    // has started. It refers to mixer_, so it is declared after it and destroyed before it.
    std::optional<QuantumDriver> driver_;
    std::vector<std::vector<float>> blocks_;
};

TEST_F(AudioTapTest, TheQueueMustHoldTheDelayPlusOneBlock)
{
    // A delay of 100 ms holds back ten blocks of 10 ms, and one more slot is needed for the block
    // that can be read. Ten slots are therefore refused and eleven accepted.
    EXPECT_EQ(Failure([&] { mixer_.RegisterOutputTap(Tap(L"t", 10, 100)); }),
              "Audio output tap queue depth does not support the requested delay.");
    EXPECT_FALSE(Failure([&] { mixer_.RegisterOutputTap(Tap(L"t", 11, 100)); }));
    // A delay of 1 ms is 48 frames, less than a block, yet it holds back a whole one. The smallest
    // depth is therefore 2, not 1.
    EXPECT_FALSE(Failure([&] { mixer_.RegisterOutputTap(Tap(L"one-ms", 2, 1)); }));
    EXPECT_EQ(Failure([&] { mixer_.RegisterOutputTap(Tap(L"one-ms-short", 1, 1)); }),
              "Audio output tap queue depth does not support the requested delay.");
    EXPECT_EQ(Failure([&] { mixer_.RegisterOutputTap(Tap(L"t", 11, 100)); }),
              "Audio output tap id is already registered.");
    EXPECT_EQ(Failure([&] { mixer_.RegisterOutputTap(Tap(L"deep", 4097)); }),
              "Audio output tap queue depth is outside the supported range.");
    // 5001 ms would fit in 4096 blocks, so this refusal comes from the limit on the delay itself
    // and not from the depth.
    EXPECT_EQ(Failure([&] { mixer_.RegisterOutputTap(Tap(L"slow", 4096, 5001)); }),
              "Audio output tap delay is outside the supported range.");
    A::AudioOutputTapDescriptor blank = Tap(L"blank", 4);
    blank.excludedInputIds = {L""};
    EXPECT_EQ(Failure([&] { mixer_.RegisterOutputTap(blank); }),
              "Audio output tap exclusions require stable input ids.");
    EXPECT_EQ(mixer_.RejectedOutputTapRegistrations(), 0u) << "only capacity and budget refusals count";
}

TEST_F(AudioTapTest, CapacityAndBudgetRefusalsAreCountedAndRemovalMakesRoom)
{
    // The ids run from tap-100 to tap-163, so tap-65 below is a new id and is refused for
    // capacity, not as a duplicate.
    for (int i = 0; i < 64; ++i)
    {
        mixer_.RegisterOutputTap(Tap(L"tap-" + std::to_wstring(100 + i), 1));
    }
    EXPECT_EQ(Failure([&] { mixer_.RegisterOutputTap(Tap(L"tap-65", 1)); }),
              "Audio output tap capacity has been reached.");
    EXPECT_EQ(mixer_.RejectedOutputTapRegistrations(), 1u);
    mixer_.RemoveOutputTap(L"tap-100");
    // The id refused above now registers, which shows that the refusal left no entry behind and
    // that the removal freed a place.
    EXPECT_FALSE(Failure([&] { mixer_.RegisterOutputTap(Tap(L"tap-65", 1)); }));

    // A second mixer keeps the 64 taps above out of the budget count.
    A::AudioMixer fresh;
    fresh.Start(config_);
    for (int i = 0; i < 4; ++i)
    {
        fresh.RegisterOutputTap(Tap(L"big-" + std::to_wstring(i), 4096));
    }
    // Each tap holds 4096 blocks of 480 frames and 2 channels, which is 3932160 samples, and four
    // of them make 15728640. With only four taps the count limit is far off, so the fifth is
    // refused by the budget.
    EXPECT_EQ(fresh.OutputTapAllocatedSamples(), 15728640u);
    EXPECT_EQ(Failure([&] { fresh.RegisterOutputTap(Tap(L"big-4", 4096)); }),
              "Audio output tap resource budget has been reached.");
    EXPECT_EQ(fresh.RejectedOutputTapRegistrations(), 1u);
    EXPECT_EQ(fresh.RegisteredOutputTapCount(), 4u);
}

TEST_F(AudioTapTest, ReadersStayTheDelayBehindAndTheLatestReadSkipsTheRest)
{
    // 20 ms holds back two blocks, and 16 slots are enough for the ten quanta below without a
    // drop.
    mixer_.RegisterOutputTap(Tap(L"t", 16, 20));
    A::AudioOutputTapBlock block;
    for (int q = 0; q < 10; ++q)
    {
        driver_->Run();
    }
    std::uint64_t skipped = 0;
    ASSERT_TRUE(mixer_.TryReadLatestOutputTapBlock(L"t", block, skipped));
    // Ten quanta publish sequences 1 to 10. Blocks 9 and 10 are held back, so 8 is the latest
    // readable one and 1 to 7 are skipped.
    EXPECT_EQ(block.sequence, 8u);
    EXPECT_EQ(skipped, 7u);
    EXPECT_EQ(mixer_.SkippedOutputTapBlocks(), 7u);
    EXPECT_EQ(block.tapId, L"t");
    EXPECT_EQ(block.samples.size(), 960u);
    EXPECT_FALSE(mixer_.TryReadOutputTapBlock(L"t", block)) << "two newer blocks are still held back";
    // The eleventh quantum moves the readable limit to block 9. The latest read consumed
    // everything up to 8, so the plain read continues at 9.
    driver_->Run();
    ASSERT_TRUE(mixer_.TryReadOutputTapBlock(L"t", block));
    EXPECT_EQ(block.sequence, 9u);
}

TEST_F(AudioTapTest, AnUnreadRingDropsOneBlockPerQuantumAndMarksADiscontinuity)
{
    mixer_.RegisterOutputTap(Tap(L"t", 4));
    // Four quanta fill the four slots exactly, so nothing is lost yet.
    for (int q = 0; q < 4; ++q)
    {
        driver_->Run();
    }
    EXPECT_EQ(mixer_.DroppedOutputTapBlocks(), 0u);
    EXPECT_FALSE(mixer_.ConsumePendingDiscontinuity(0, 480));
    // Each further quantum needs a slot and discards the oldest block: first 1, then 2.
    driver_->Run();
    driver_->Run();
    EXPECT_EQ(mixer_.DroppedOutputTapBlocks(), 2u);
    EXPECT_EQ(mixer_.OverrunCount(), 2u);
    EXPECT_TRUE(mixer_.ConsumePendingDiscontinuity(0, 480));
    A::AudioOutputTapBlock block;
    ASSERT_TRUE(mixer_.TryReadOutputTapBlock(L"t", block));
    EXPECT_EQ(block.sequence, 3u) << "the two oldest were discarded";
}

TEST_F(AudioTapTest, AMasterMixMinusOfOneGroupMemberSilencesTheWholeDeviceInTheTapOnly)
{
    for (const wchar_t* id : {L"cam-audio", L"cam-mic", L"music"})
    {
        mixer_.RegisterInput(Input(id, config_));
    }
    // Both camera inputs share one physical input id. The tap below excludes only cam-mic, yet
    // cam-audio must fall silent as well.
    mixer_.SetInputPhysicalInputId(L"cam-audio", L"camera");
    mixer_.SetInputPhysicalInputId(L"cam-mic", L"camera");
    A::AudioOutputTapDescriptor tap = Tap(L"return", 4);
    // A repeated id and an id that is not registered are both accepted in the exclusions, unlike
    // an empty one.
    tap.excludedInputIds = {L"cam-mic", L"cam-mic", L"not-registered"};
    mixer_.RegisterOutputTap(tap);
    mixer_.RegisterOutputTap(Tap(L"plain", 4));
    Feed(L"cam-audio", {0.5f, 0.5f}, 1);
    Feed(L"music", {0.25f, 0.25f}, 1);
    const A::AudioMixQuantum& quantum = driver_->Run();
    EXPECT_FLOAT_EQ(quantum.buses[0][0], 0.75f);
    A::AudioOutputTapBlock block;
    ASSERT_TRUE(mixer_.TryReadOutputTapBlock(L"return", block));
    EXPECT_FLOAT_EQ(block.samples[0], 0.25f) << "only the music is left";
    ASSERT_TRUE(mixer_.TryReadOutputTapBlock(L"plain", block));
    EXPECT_FLOAT_EQ(block.samples[0], 0.75f);
}

TEST_F(AudioTapTest, AnInputTapCarriesTheInputAfterGainAndGoesWithTheInput)
{
    mixer_.RegisterInput(Input(L"voice", config_));
    A::AudioInputTapDescriptor tap{L"voice-tap", L"voice", 4, 0};
    mixer_.RegisterInputTap(tap);
    EXPECT_EQ(Failure(
                  [&] {
                      mixer_.RegisterInputTap({L"x", L"nobody", 4, 0});
                  }),
              "Audio input tap referenced an unknown registered input.");
    // The tap is taken after the gain, so 0.5 x 0.5 gives the 0.25 expected in the first block.
    mixer_.SetInputGain(L"voice", 0.5f);
    Feed(L"voice", {0.5f, 0.5f}, 1);
    driver_->Run();
    // The first quantum is already in the tap when the mute is set, so muting changes only the
    // second block.
    mixer_.SetInputMuted(L"voice", true);
    Feed(L"voice", {0.5f, 0.5f}, 2);
    driver_->Run();
    A::AudioInputTapBlock block;
    ASSERT_TRUE(mixer_.TryReadInputTapBlock(L"voice-tap", block));
    EXPECT_EQ(block.inputId, L"voice");
    EXPECT_FLOAT_EQ(block.samples[0], 0.25f);
    ASSERT_TRUE(mixer_.TryReadInputTapBlock(L"voice-tap", block));
    EXPECT_EQ(block.samples[0], 0.0f) << "a muted input publishes silence";

    mixer_.RemoveInput(L"voice");
    EXPECT_FALSE(mixer_.TryReadInputTapBlock(L"voice-tap", block));
}

} // namespace
