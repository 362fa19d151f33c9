// Filter chains installed on the mixer's inputs and buses: what an equal, a swapped
// and a rebuilt chain keep, the races a preparation outside the lock can lose, and
// what the mix does with filtered, failing and dedicated-output chains.

#include "runtime/audio/AudioMixer.h"
#include "runtime/audio/filters/AudioFilterProcessor.h"
#include "tests/audio/support/AudioFilterTestNodes.h"
#include "tests/audio/support/AudioTestBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>

namespace
{

namespace A = Orvex::Native::Audio;
using namespace Orvex::Tests::Audio;

// Holds what an expected refusal carried, message and code together, so a test can check both from
// one throwing call.
struct Failure
{
    std::string message;
    A::AudioErrorCode code{};
};

// Runs the call and turns an AudioException into a value. A call that does not throw gives an
// empty message, so comparing it with an expected text also fails when nothing was thrown. Other
// exception types are not caught here and end the test.
template <typename Call> Failure FailureOf(Call&& call)
{
    try
    {
        call();
        return {};
    }
    catch (const A::AudioException& e)
    {
        return {e.what(), e.Code()};
    }
}

// Records what it was asked to make and what its senders received.
class RecordingOutputFactory : public A::IAudioFilterDedicatedOutputFactory
{
public:
    class Output : public A::IAudioFilterDedicatedOutput
    {
    public:
        bool Submit(const OrvexRuntimeAudioBlockView& block, std::span<const float> samples) override
        {
            // Counted before the throw below, so a submission that throws counts as an attempt
            // too.
            ++submitted;
            frames = block.frameCount;
            first = samples.empty() ? 0.0f : samples[0];
            if (throwOnSubmit)
            {
                throw A::AudioException("sender failed", A::AudioErrorCode::Unavailable);
            }
            return accept;
        }
        int submitted = 0;
        std::uint64_t frames = 0;
        float first = 0.0f;
        bool accept = true;
        bool throwOnSubmit = false;
    };

    std::shared_ptr<A::IAudioFilterDedicatedOutput>
    CreateDedicatedNdiOutput(const A::AudioFilterDedicatedOutputConfig& config) override
    {
        // Recorded ahead of the hook and the refusal, so the list counts requests, not successful
        // creations.
        configs.push_back(config);
        // The hook runs inside the mixer's own preparation of a chain. Tests use it to change the
        // mixer at exactly that moment, which makes a race repeatable on one thread.
        if (duringCreate)
        {
            duringCreate();
        }
        if (refuse)
        {
            return nullptr;
        }
        last = std::make_shared<Output>();
        // The flag is copied when the sender is made, so a test has to set it before configuring
        // the chain. Changing the factory's flag later does not reach an existing sender.
        last->throwOnSubmit = throwOnSubmit;
        return last;
    }

    std::vector<A::AudioFilterDedicatedOutputConfig> configs;
    // Still points at the previous sender after a refused creation.
    std::shared_ptr<Output> last;
    std::function<void()> duringCreate;
    bool refuse = false;
    bool throwOnSubmit = false;
};

class AudioFilterChainTest : public ::testing::Test
{
protected:
    // Has to run before AddInput and Mix, which read config_ and driver_. Without a factory,
    // factory_ stays null and the test must not dereference it.
    void StartMixer(bool withFactory = true)
    {
        config_ = GraphConfig();
        if (withFactory)
        {
            factory_ = std::make_shared<RecordingOutputFactory>();
            config_.dedicatedOutputFactory = factory_;
        }
        mixer_.Start(config_);
        driver_.emplace(mixer_, config_);
    }

    void AddInput(const std::wstring& id) { mixer_.RegisterInput(Input(id, config_, 4)); }

    // One quantum with `value` on both channels of `id`; returns the master bus.
    const std::vector<float>& Mix(const std::wstring& id, float value)
    {
        // FloatBlock describes these samples through a view, so the fixture keeps every block
        // until the test ends. Growth of the outer vector moves the inner ones and leaves their
        // sample buffers where they are.
        blocks_.push_back(Constant(config_.quantumFrames, {value, value}));
        // Read before Run, so the block is stamped with the driver's current position. The
        // sequence number is raised first and so starts at 1.
        const OrvexRuntimeClockObservation clock = driver_->CurrentClock();
        mixer_.SubmitInputBlock(id, FloatBlock(blocks_.back(), 2, 48000, clock.position.value, ++sequence_), clock,
                                nullptr);
        return driver_->Run().buses[0];
    }

    A::AudioInputGraphSnapshot InputNamed(const std::wstring& id)
    {
        for (const A::AudioInputGraphSnapshot& input : mixer_.InputSnapshots())
        {
            if (input.id == id)
            {
                return input;
            }
        }
        // Not fatal: the test goes on with a default snapshot, and its own expectation on that
        // snapshot is still evaluated.
        ADD_FAILURE() << "no input";
        return {};
    }

    A::AudioGraphConfig config_;
    std::shared_ptr<RecordingOutputFactory> factory_;
    A::AudioMixer mixer_;
    std::optional<QuantumDriver> driver_;
    std::vector<std::vector<float>> blocks_;
    std::uint64_t sequence_ = 0;
};

TEST_F(AudioFilterChainTest, ChainsNeedARunningGraphAndAKnownInput)
{
    // Neither the graph nor the input exists yet; the message shows that the running check is
    // reported ahead of the unknown input.
    EXPECT_EQ(FailureOf([&] { mixer_.ConfigureInputFilters(L"mic", {GainNode(L"g", 0)}); }).message,
              "Audio input filters require a running graph.");
    EXPECT_EQ(FailureOf([&] { mixer_.ConfigureBusFilters(0, {GainNode(L"g", 0)}); }).message,
              "Audio bus filters require a running graph.");
    StartMixer();
    const Failure unknown = FailureOf([&] { mixer_.ConfigureInputFilters(L"mic", {GainNode(L"g", 0)}); });
    EXPECT_EQ(unknown.message, "Audio filter configuration referenced an unknown input.");
    EXPECT_EQ(unknown.code, A::AudioErrorCode::InvalidArgument);
    EXPECT_EQ(FailureOf([&] { mixer_.ConfigureBusFilters(9, {GainNode(L"g", 0)}); }).code,
              A::AudioErrorCode::InvalidArgument);
    // Validation comes first, before any state is looked at.
    AddInput(L"mic");
    EXPECT_EQ(FailureOf([&] { mixer_.ConfigureInputFilters(L"mic", {GainNode(L"g", 99)}); }).message,
              "Audio filter numeric setting is outside the supported range.");
}

TEST_F(AudioFilterChainTest, TheSameChainTwiceChangesNoRevisionAndFiltersTheInput)
{
    StartMixer();
    AddInput(L"mic");
    // 20 x log10(2) is about 6.02 dB, a linear factor of 2, so an input of 0.25 is expected back
    // as 0.5.
    const A::AudioFilterChain chain{GainNode(L"g", 20 * std::log10(2.0))};
    mixer_.ConfigureInputFilters(L"mic", chain);
    // Taken after the first install, so the comparison covers the second, equal call alone.
    const std::uint64_t revision = mixer_.StateRevision();
    mixer_.ConfigureInputFilters(L"mic", chain);
    EXPECT_EQ(mixer_.StateRevision(), revision);

    EXPECT_FLOAT_EQ(Mix(L"mic", 0.25f)[0], 0.5f);
    const A::AudioFilterStats stats = mixer_.FilterStats();
    // One input, one quantum of 480 frames and one node: installing the chain twice must not
    // double any of these counts.
    EXPECT_EQ(stats.filteredInputCount, 1u);
    EXPECT_EQ(stats.processedBlocks, 1u);
    EXPECT_EQ(stats.processedFrames, 480u);
    EXPECT_EQ(stats.appliedFilters, 1u);
}

TEST_F(AudioFilterChainTest, AGainChangeSwapsInPlaceAndTheCompressorKeepsItsEnvelope)
{
    StartMixer();
    AddInput(L"mic");
    // Attack 50 ms: a compressor starting afresh would let the next quantum through
    // nearly unreduced.
    mixer_.ConfigureInputFilters(L"mic", {CompressorNode(L"c", 4, -20, 50, 500), GainNode(L"g", 0)});
    float settled = 0.0f;
    // 60 quanta of 480 frames at 48 kHz last 600 ms, twelve times the attack. An input of 0.5 is
    // about -6 dB, 14 dB over the threshold; ratio 4 takes off 10.5 dB and leaves about 0.15.
    for (int i = 0; i < 60; ++i)
    {
        settled = Mix(L"mic", 0.5f)[0];
    }
    // Fatal, because the comparison after the swap means nothing unless the compressor is already
    // reducing.
    ASSERT_LT(settled, 0.2f);
    const std::uint64_t revision = mixer_.StateRevision();
    mixer_.ConfigureInputFilters(L"mic", {CompressorNode(L"c", 4, -20, 50, 500), GainNode(L"g", 20 * std::log10(2.0))});
    EXPECT_GT(mixer_.StateRevision(), revision);
    // A kept envelope gives about 2 x 0.15 = 0.3. A fresh one would start near 2 x 0.5 = 1.0, far
    // outside the tolerance.
    EXPECT_NEAR(Mix(L"mic", 0.5f)[0], 2 * settled, 1e-3);
}

TEST_F(AudioFilterChainTest, ALookaheadChangeRebuildsTheLimiterWithItsNewLatency)
{
    StartMixer();
    AddInput(L"mic");
    mixer_.ConfigureInputFilters(L"mic", {LimiterNode(L"l", -6, 5)});
    // 5 ms x 48 frames per ms is 240 frames; the 10 ms below doubles that to 480, a whole quantum.
    EXPECT_EQ(InputNamed(L"mic").filterLatencyFrames, 240u);
    mixer_.ConfigureInputFilters(L"mic", {LimiterNode(L"l", -6, 10)});
    EXPECT_EQ(InputNamed(L"mic").filterLatencyFrames, 480u);
    // The rebuilt ring starts silent: the first quantum is all lookahead.
    EXPECT_EQ(Mix(L"mic", 0.25f)[0], 0.0f);
}

TEST_F(AudioFilterChainTest, LatenciesAddUpAndSaturateAtThe32BitRange)
{
    // Each state reports its latency through a different field, so the sum is right only if all
    // three kinds are added.
    A::AudioFilterRuntimeStates states(3);
    states[0].latencyFrames = 4000000000u;
    states[1].providerLatencyFrames = 200000000u;
    // 4000000000 + 200000000 + 94967295 is exactly 4294967295, the largest 32-bit value. One more
    // must stay there, where a wrapped sum would be 0.
    states[2].vst3LatencyFrames = 94967295u;
    EXPECT_EQ(A::AudioFilterProcessor::MaxLatencyFrames(states), 4294967295u);
    states[2].vst3LatencyFrames = 94967296u;
    EXPECT_EQ(A::AudioFilterProcessor::MaxLatencyFrames(states), 4294967295u);
    states[2].vst3LatencyFrames = 5;
    EXPECT_EQ(A::AudioFilterProcessor::MaxLatencyFrames(states), 4200000005u);
    EXPECT_EQ(A::AudioFilterProcessor::MaxLatencyFrames({}), 0u);
}

TEST_F(AudioFilterChainTest, OnlyOneChannelOfASharedDeviceOwnsFilters)
{
    StartMixer();
    AddInput(L"a");
    AddInput(L"b");
    mixer_.SetInputPhysicalInputId(L"a", L"usb-mic");
    mixer_.SetInputPhysicalInputId(L"b", L"usb-mic");
    // Even a 0 dB gain makes the channel the owner: what counts is having a chain, not whether it
    // changes the sound.
    mixer_.ConfigureInputFilters(L"a", {GainNode(L"g", 0)});
    const Failure second = FailureOf([&] { mixer_.ConfigureInputFilters(L"b", {GainNode(L"g", 0)}); });
    EXPECT_EQ(second.message, "Only one channel can own audio filters for a shared audio device.");
    EXPECT_EQ(second.code, A::AudioErrorCode::InvalidState);
    // The refused call must leave the first channel's chain as the only one.
    EXPECT_EQ(mixer_.FilterStats().filteredInputCount, 1u);
    // Clearing the first frees the device for the second.
    mixer_.ConfigureInputFilters(L"a", {});
    EXPECT_NO_THROW(mixer_.ConfigureInputFilters(L"b", {GainNode(L"g", 0)}));
}

TEST_F(AudioFilterChainTest, APreparationThatLosesARaceInstallsNothing)
{
    StartMixer();
    AddInput(L"mic");
    // The chain needs a dedicated output node, since creating its sender is what triggers the
    // hook. By the time the chain would be installed, its input is gone.
    factory_->duringCreate = [&] { mixer_.RemoveInput(L"mic"); };
    const Failure removed = FailureOf([&] { mixer_.ConfigureInputFilters(L"mic", {NdiNode(L"o", L"Studio")}); });
    EXPECT_EQ(removed.message, "Audio input was removed while filters were being prepared.");
    EXPECT_EQ(removed.code, A::AudioErrorCode::InvalidState);

    AddInput(L"mic");
    // The inner chain holds only a gain, so it asks the factory for nothing and the hook does not
    // call itself again.
    factory_->duringCreate = [&] { mixer_.ConfigureInputFilters(L"mic", {GainNode(L"g", 6)}); };
    EXPECT_EQ(FailureOf([&] { mixer_.ConfigureInputFilters(L"mic", {NdiNode(L"o", L"Studio")}); }).message,
              "Audio input filters changed while a new chain was being prepared.");
    // The chain that won stays.
    factory_->duringCreate = nullptr;
    // 6 dB is a factor of about 1.995, giving about 0.499; an input left without a chain would
    // give 0.25.
    EXPECT_FLOAT_EQ(Mix(L"mic", 0.25f)[0], 0.25f * static_cast<float>(std::pow(10.0, 6.0 / 20.0)));

    factory_->duringCreate = [&] { mixer_.ConfigureBusFilters(2, {GainNode(L"g", 6)}); };
    EXPECT_EQ(FailureOf([&] { mixer_.ConfigureBusFilters(2, {NdiNode(L"o", L"Bus")}); }).message,
              "Audio bus filters changed while a new chain was being prepared.");
}

TEST_F(AudioFilterChainTest, DedicatedOutputsAreMadeOnceAndReceiveTheFilteredAudio)
{
    StartMixer();
    AddInput(L"mic");
    // The gain stands before the output node, so the sender should receive the doubled 0.5 and not
    // the 0.25 submitted.
    mixer_.ConfigureInputFilters(L"mic", {GainNode(L"g", 20 * std::log10(2.0)), NdiNode(L"o", L"Studio", L"live")});
    ASSERT_EQ(factory_->configs.size(), 1u);
    EXPECT_EQ(factory_->configs[0].nodeId, L"o");
    EXPECT_EQ(factory_->configs[0].ndiName, L"Studio");
    EXPECT_EQ(factory_->configs[0].ndiGroups, L"live");
    EXPECT_EQ(factory_->configs[0].sampleRate, 48000u);
    EXPECT_EQ(factory_->configs[0].channelCount, 2u);
    EXPECT_EQ(factory_->configs[0].maxFramesPerBlock, 480u);
    // Holding the first sender keeps its address in use, so the later pointer comparison cannot
    // match a new object by chance.
    const auto sender = factory_->last;
    Mix(L"mic", 0.25f);
    EXPECT_EQ(sender->submitted, 1);
    EXPECT_EQ(sender->frames, 480u);
    EXPECT_FLOAT_EQ(sender->first, 0.5f);

    // A gain change keeps the sender; a refused block is a warning.
    mixer_.ConfigureInputFilters(L"mic", {GainNode(L"g", 0), NdiNode(L"o", L"Studio", L"live")});
    EXPECT_EQ(factory_->configs.size(), 1u);
    sender->accept = false;
    // The refused block costs only a warning; the mix still carries the input at 0 dB.
    EXPECT_FLOAT_EQ(Mix(L"mic", 0.25f)[0], 0.25f);
    EXPECT_EQ(mixer_.FilterStats().filterWarnings, 1u);

    // A new name makes a new sender.
    mixer_.ConfigureInputFilters(L"mic", {GainNode(L"g", 0), NdiNode(L"o", L"Booth", L"live")});
    EXPECT_EQ(factory_->configs.size(), 2u);
    EXPECT_NE(factory_->last, sender);

    factory_->refuse = true;
    const Failure refused = FailureOf([&] { mixer_.ConfigureBusFilters(0, {NdiNode(L"m", L"Main")}); });
    EXPECT_EQ(refused.message, "Dedicated audio output could not be prepared.");
    EXPECT_EQ(refused.code, A::AudioErrorCode::Unavailable);
}

TEST_F(AudioFilterChainTest, WithoutAFactoryDedicatedOutputsAreUnavailable)
{
    StartMixer(false);
    AddInput(L"mic");
    const Failure failure = FailureOf([&] { mixer_.ConfigureInputFilters(L"mic", {NdiNode(L"o", L"Studio")}); });
    EXPECT_EQ(failure.message, "Dedicated audio output components are unavailable.");
    EXPECT_EQ(failure.code, A::AudioErrorCode::Unavailable);
    // The refusal comes while configuring, and no chain is left on the input.
    EXPECT_EQ(mixer_.FilterStats().filteredInputCount, 0u);
}

TEST_F(AudioFilterChainTest, AChainThatThrowsEveryQuantumLeavesTheInputAudibleAndCountsWarnings)
{
    StartMixer();
    AddInput(L"mic");
    // Set before the chain is configured, because the sender takes its copy of the flag when it is
    // made.
    factory_->throwOnSubmit = true;
    mixer_.ConfigureInputFilters(L"mic", {GainNode(L"g", 6), NdiNode(L"o", L"Studio")});
    // The gain runs before the failing sender, yet the output is 0.25 and not about 0.5: the input
    // is mixed as submitted, without the part of the chain that had succeeded.
    EXPECT_FLOAT_EQ(Mix(L"mic", 0.25f)[0], 0.25f);
    EXPECT_FLOAT_EQ(Mix(L"mic", 0.25f)[0], 0.25f);
    EXPECT_EQ(mixer_.FilterStats().filterWarnings, 2u);
    // Blocks whose chain threw are counted as warnings, one per quantum, and not as processed.
    EXPECT_EQ(mixer_.FilterStats().processedBlocks, 0u);
}

TEST_F(AudioFilterChainTest, BusChainsFilterTheBusAndAMutedBusStillRunsItsChain)
{
    StartMixer();
    AddInput(L"mic");
    mixer_.ConfigureBusFilters(0, {GainNode(L"g", 20 * std::log10(2.0))});
    EXPECT_EQ(mixer_.FilterStats().filteredBusCount, 1u);
    EXPECT_FLOAT_EQ(Mix(L"mic", 0.25f)[0], 0.5f);

    mixer_.ConfigureBusFilters(0, {GainNode(L"g", 0), NdiNode(L"o", L"Main")});
    const auto sender = factory_->last;
    mixer_.SetBusMuted(0, true);
    // The mute acts after the chain: the master is silent while the sender still gets 0.25.
    EXPECT_EQ(Mix(L"mic", 0.25f)[0], 0.0f);
    // This sender was made after the first quantum, so its single submission is the muted one.
    EXPECT_EQ(sender->submitted, 1);
    EXPECT_FLOAT_EQ(sender->first, 0.25f);

    mixer_.ConfigureBusFilters(0, {});
    EXPECT_EQ(mixer_.FilterStats().filteredBusCount, 0u);
}

} // namespace
