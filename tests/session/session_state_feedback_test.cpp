// The feedback callbacks that carry output, replay and source state changes to the
// committed-state observer, with the trigger chain they were made in, and the renderer's
// meter frame built from the audio graph's.

#include "runtime/output/OutputSessionRecords.h"
#include "runtime/replay/ReplayPlaybackSession.h"
#include "runtime/session/ApplicationSessionDisplays.h"
#include "runtime/session/CommittedStateObserver.h"
#include "runtime/session/StateFactPump.h"
#include "runtime/session/RendererMeterFrame.h"
#include "runtime/session/StateFeedback.h"
#include "runtime/session/triggers/TriggerContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
namespace Audio = Orvex::Native::Audio;
namespace Graphics = Orvex::Native::Graphics;
namespace Output = Orvex::Native::Output;
namespace Replay = Orvex::Native::Replay;

// Calls the feedback callbacks directly and checks what reaches a recording observer. A factory
// captures the pump and the demand tracker and yields a callback; calling it queues facts in the
// pump, and Drain passes them to the observer, where the fixture writes them down as text with the
// trigger chain in force. Tests therefore drain before they read, except for the source publisher,
// which is given the observer itself. The meter tests at the end need no fixture and check the
// decibel scaling and the frame conversion.
class StateFeedback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(observer
                        ->Register({[this](std::span<const StateFact> batch, const std::wstring&)
                                    {
                                        for (const StateFact& fact : batch)
                                        {
                                            // A fact becomes kind|key|scope|value, with "|initial"
                                            // added for an initial one, for example
                                            // "10|out|Global|true|initial".
                                            facts.push_back(std::to_wstring(fact.kind) + L"|" + fact.key + L"|" +
                                                            fact.scope + L"|" + fact.value +
                                                            (fact.initial ? L"|initial" : L""));
                                        }
                                        // One chain is taken per batch, not per fact, so the size
                                        // of chains counts deliveries.
                                        chains.push_back(Triggers::CaptureTriggerChain());
                                        return true;
                                    },
                                    this},
                                   nullptr, {})
                        .Succeeded());
    }

    static Output::OutputSessionSnapshot RunningRecording()
    {
        Output::OutputSessionSnapshot snapshot;
        snapshot.sessionId = L"out";
        snapshot.kind = Output::OutputDestinationKind::Recording;
        snapshot.state = Output::OutputSessionState::Running;
        snapshot.settledState = Output::OutputSessionState::Running;
        return snapshot;
    }

    // Declaration order matters: the pump's initializer below uses the observer, and members are
    // initialized from top to bottom.
    std::shared_ptr<CommittedStateObserver> observer = std::make_shared<CommittedStateObserver>();
    std::shared_ptr<StateFactPump> pump = std::make_shared<StateFactPump>(observer);
    std::shared_ptr<SourceDemandRefresh> demand = std::make_shared<SourceDemandRefresh>();
    std::vector<std::wstring> facts;
    std::vector<Triggers::TriggerChain> chains;
};

TEST_F(StateFeedback, OutputChangesReachTheObserverAndOnlyOwnChangesRefreshSourceDemand)
{
    // The first call builds the factory and the second makes the callback, as the session would do
    // for each output.
    const Output::OutputStateCallback feedback = MakeOutputStateFeedbackFactory(pump, demand)();
    // The second argument marks an initial report. It still produces a fact, but asks for no
    // refresh of source demand.
    feedback(RunningRecording(), true);
    pump->Drain();
    EXPECT_EQ(demand->RequestCount(), 0u);
    EXPECT_EQ(facts, (std::vector<std::wstring>{L"10|out|Global|true|initial"}));

    facts.clear();
    feedback(RunningRecording(), false);
    pump->Drain();
    EXPECT_EQ(demand->RequestCount(), 1u);
    EXPECT_EQ(facts, (std::vector<std::wstring>{L"10|out|Global|true"}));
}

TEST_F(StateFeedback, AFeedbackCallKeepsTheChainOfItsThreadOrElseTheOneItWasMadeIn)
{
    Output::OutputStateCallback feedback;
    {
        const Triggers::TriggerChainScope started({L"rule-start"});
        // The callback is made inside the scope but called after it has ended, so it must have
        // stored the chain itself.
        feedback = MakeOutputStateFeedbackFactory(pump, demand)();
    }

    // A worker thread without a chain of its own reports in the chain that started it.
    std::thread([&] { feedback(RunningRecording(), false); }).join();
    pump->Drain();
    std::vector<std::wstring> rules;
    // Taking also empties the tracker: the second Take further down returns rule-own alone,
    // without rule-start.
    ASSERT_TRUE(demand->Take(&rules));
    EXPECT_EQ(rules, (std::vector<std::wstring>{L"rule-start"}));
    ASSERT_EQ(chains.size(), 1u);
    // Drain runs on the test's thread, which has no chain, so the chain must have travelled with
    // the queued fact.
    EXPECT_EQ(chains.back(), (Triggers::TriggerChain{L"rule-start"}));

    // A thread that runs trigger work of its own keeps it.
    std::thread(
        [&]
        {
            const Triggers::TriggerChainScope own({L"rule-own"});
            feedback(RunningRecording(), false);
            // Reporting must leave the calling thread's own chain in force afterwards.
            EXPECT_EQ(Triggers::CaptureTriggerChain(), (Triggers::TriggerChain{L"rule-own"}));
        })
        .join();
    pump->Drain();
    ASSERT_TRUE(demand->Take(&rules));
    EXPECT_EQ(rules, (std::vector<std::wstring>{L"rule-own"}));
    EXPECT_EQ(chains.back(), (Triggers::TriggerChain{L"rule-own"}));
    // The chain was only lent for the call.
    EXPECT_TRUE(Triggers::CaptureTriggerChain().empty());
}

TEST_F(StateFeedback, ReplayRecordersReportUnderTheirOwnNamesAndPlaybackNeverRefreshesDemand)
{
    const Replay::ReplayRecorderStateCallback recorder = MakeReplayRecorderFeedbackFactory(pump, demand)();
    Replay::ReplayRecorderControlState main;
    main.recorderState = Replay::kReplayRecorderRecording;
    main.lastSettledState = Replay::kReplayRecorderRecording;
    main.live = true;
    main.playbackEnabled = true;
    recorder(main, false);
    Replay::ReplayRecorderControlState instant = main;
    // The same recorder state with playback disabled is reported as InstantReplay, and without the
    // kind 14 fact that main produced.
    instant.playbackEnabled = false;
    recorder(instant, true);
    pump->Drain();
    EXPECT_EQ(facts, (std::vector<std::wstring>{L"13|Replay|Global|true", L"14|Replay|Global|true",
                                                L"13|InstantReplay|Global|true|initial"}));
    // Two calls but one request: the instant recorder's report was initial and does not count.
    EXPECT_EQ(demand->RequestCount(), 1u);

    facts.clear();
    Replay::ReplayPlaybackControlState channel;
    channel.channel = Replay::ReplayChannelId::B;
    channel.is_program = true;
    // This factory is not given the demand tracker, so the count has to stay at the 1 reached
    // above.
    MakeReplayPlaybackFeedbackFactory(pump)()(channel, false);
    pump->Drain();
    // Guards the front() call; further facts may follow the first, and only the first is pinned.
    ASSERT_FALSE(facts.empty());
    EXPECT_EQ(facts.front(), L"15|ChannelB|Global|true");
    EXPECT_EQ(demand->RequestCount(), 1u);
}

TEST_F(StateFeedback, ASourcePublisherReportsItsSourceInTheChainItWasMadeIn)
{
    // The publisher reports to the observer without a pump, which is why the fact can be read
    // below with no Drain.
    const Providers::SourceProviderPlaybackObserverConfig config = MakeSourcePlaybackObserver(observer, L"media");
    ASSERT_TRUE(config.makePublisher);
    ASSERT_TRUE(config.onPublishFailure);
    Providers::SourceProviderPlaybackPublisher publish;
    {
        const Triggers::TriggerChainScope started({L"rule-play"});
        publish = config.makePublisher();
    }
    // Called outside the scope on a thread without a chain, so rule-play can only come from the
    // moment the publisher was made. State 5 reaches the observer as the text "Ended".
    publish(5, false);
    EXPECT_EQ(facts, (std::vector<std::wstring>{L"18|media|Global|Ended"}));
    ASSERT_EQ(chains.size(), 1u);
    EXPECT_EQ(chains.front(), (Triggers::TriggerChain{L"rule-play"}));
}

TEST_F(StateFeedback, ACallbackOutlivesTheSessionsHoldOnTheObserver)
{
    const Output::OutputStateCallback feedback = MakeOutputStateFeedbackFactory(pump, demand)();
    std::weak_ptr<CommittedStateObserver> watched = observer;
    // Keeps the pump reachable for the Drain below once the fixture has let go of its own
    // pointers.
    const std::shared_ptr<StateFactPump> held = pump;
    observer.reset();
    pump.reset();
    demand.reset();
    // The fixture's pointer is gone, so what still refers to the observer must share its ownership
    // rather than merely point at it.
    ASSERT_FALSE(watched.expired());
    feedback(RunningRecording(), false);
    held->Drain();
    EXPECT_EQ(facts.size(), 1u);
}

TEST(RendererMeterFrame, LevelsNormaliseOverSixtyDecibelsAndAClippingMeterReadsFull)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Non-finite input reads as 0, and that includes plus infinity, which a plain clamp would turn
    // into 1.
    const float inf = std::numeric_limits<float>::infinity();
    // The level is (dB + 60) / 60, clamped to 0 through 1. So -30 gives 30 / 60 = 0.5, -59.4 gives
    // 0.6 / 60 = 0.01, 3 is cut to 1 and -61 is raised to 0.
    const struct
    {
        float decibels;
        float expected;
    } cases[] = {{-30.0f, 0.5f}, {0.0f, 1.0f},  {3.0f, 1.0f}, {-60.0f, 0.0f}, {-61.0f, 0.0f},
                 {-59.4f, 0.01f}, {nan, 0.0f}, {inf, 0.0f}, {-inf, 0.0f}};
    for (const auto& c : cases)
    {
        EXPECT_NEAR(NormalizedRendererMeterLevel(c.decibels), c.expected, 1e-5f) << c.decibels;
    }
}

TEST(RendererMeterFrame, EntriesTakeTheLoudestChannelAndStopAtTheRendererCapacity)
{
    auto frame = std::make_unique<Audio::AudioMeterFrameSnapshot>();
    frame->sequence = 42;
    // More inputs than the renderer frame can hold; the converted count must stop at 512.
    frame->storedInputCount = 600;
    frame->inputs[0].meterIdentity = 7;
    frame->inputs[0].meter.muted = true;
    frame->inputs[0].meter.channelCount = 2;
    // Peak and level each take their own maximum. The peaks -30 and 3 give 3, which reads 1.0; the
    // rms values -60 and -30 give -30, which reads 0.5. Both come from channel 1 here.
    frame->inputs[0].meter.channels[0].peakDb = -30.0f;
    frame->inputs[0].meter.channels[0].rmsDb = -60.0f;
    frame->inputs[0].meter.channels[1].peakDb = 3.0f;
    frame->inputs[0].meter.channels[1].rmsDb = -30.0f;
    // A channel beyond the count is not read.
    frame->inputs[1].meterIdentity = 8;
    // At 0 dB this peak would read 1.0 if it were used, but channelCount was not set for this
    // input, so 0.0 is expected.
    frame->inputs[1].meter.channels[0].peakDb = 0.0f;

    auto meters = std::make_unique<Graphics::SceneRenderAudioMeterFrame>();
    // Fills the target with leftovers, so an entry the conversion fails to overwrite shows up as
    // key 99 or level 0.7.
    meters->entries.fill({99, 0.7f, 0.7f, true});
    ConvertRendererMeterFrame(*frame, *meters);
    EXPECT_EQ(meters->sequence, 42u);
    EXPECT_EQ(meters->count, 512u);
    EXPECT_EQ(meters->entries[0].key, 7u);
    EXPECT_TRUE(meters->entries[0].inactive);
    EXPECT_FLOAT_EQ(meters->entries[0].peak, 1.0f);
    EXPECT_FLOAT_EQ(meters->entries[0].level, 0.5f);
    EXPECT_EQ(meters->entries[1].key, 8u);
    EXPECT_FALSE(meters->entries[1].inactive);
    EXPECT_EQ(meters->entries[1].peak, 0.0f);
    EXPECT_EQ(meters->entries[511].key, 0u);

    // Converts a shorter frame into the same target. Entry 1 held key 8 a moment ago and must be
    // cleared, although it now lies beyond the count.
    frame->storedInputCount = 1;
    ConvertRendererMeterFrame(*frame, *meters);
    EXPECT_EQ(meters->count, 1u);
    EXPECT_EQ(meters->entries[1].key, 0u);
    EXPECT_EQ(meters->entries[1].level, 0.0f);
}

} // namespace
