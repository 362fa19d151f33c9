// The committed-state observer alone: its one registration, the direct reports and what
// each hands to the host and to the trigger scheduler, closing, and a host callback that
// reports back into the observer on its own thread.

#include "runtime/audio/AudioGraphRecords.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/output/OutputSessionRecords.h"
#include "runtime/replay/ReplayBufferConfig.h"
#include "runtime/replay/ReplayPlaybackSession.h"
#include "runtime/session/CommittedStateObserver.h"
#include "runtime/session/triggers/TriggerContext.h"
#include "runtime/virtualcamera/VirtualCameraPublisherSession.h"
#include "tests/session/support/session_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
namespace Core = Orvex::Native::Core;
namespace Output = Orvex::Native::Output;
namespace Replay = Orvex::Native::Replay;

// Drives a CommittedStateObserver directly and compares what reaches its two receivers: the
// registered host callback, whose batches and contexts the fixture keeps as text, and the trigger
// scheduler, replaced by this listener. The cases report through the Observe calls and mostly
// compare whole vectors, so a missing, extra or reordered fact fails. Most begin with Connect,
// because nothing is delivered to the host until a callback is registered. onBatch runs inside the
// host callback, and the last three cases use it to call back into the observer during a delivery.
class RecordingListener : public TriggerStateListener
{
public:
    void ObserveApplicationState(std::wstring_view active, std::wstring_view inactive, const std::wstring& key,
                                 const std::wstring& value, bool initial) override
    {
        // The slash stays even when a state has no inactive name, so such an entry reads
        // replay.live/|Replay|true.
        states.push_back(std::wstring(active) + L"/" + std::wstring(inactive) + L"|" + key + L"|" + value +
                         (initial ? L"|initial" : L""));
    }
    void ObserveApplicationEvent(const std::wstring& name) override { events.push_back(name); }

    std::vector<std::wstring> states;
    std::vector<std::wstring> events;
};

// The test framework builds a new fixture for each case, so no registration or recorded batch
// carries over from one to the next.
class Observer : public ::testing::Test
{
protected:
    // The callback writes into the same vectors whoever the user is, so a batch count shows that a
    // delivery happened, not which registration received it. The lambda holds a pointer to the
    // fixture and must not be called after it is gone.
    StateObserverRegistration Recording(const void* user)
    {
        return {[this](std::span<const StateFact> batch, const std::wstring& context)
                {
                    std::vector<std::wstring> described;
                    for (const StateFact& fact : batch)
                    {
                        // Flattens a fact to kind, key, scope and value, for example
                        // 9|StudioMode|Global|true. The initial flag adds a suffix, so an initial
                        // fact never compares equal to a later one with the same value.
                        described.push_back(std::to_wstring(fact.kind) + L"|" + fact.key + L"|" + fact.scope + L"|" +
                                            fact.value + (fact.initial ? L"|initial" : L""));
                    }
                    // Stored before onBatch runs, so during the first delivery onBatch already
                    // sees a size of 1. The cases that report back rely on this to act once.
                    batches.push_back(std::move(described));
                    contexts.push_back(context);
                    // Calling an empty std::function throws, and most cases leave onBatch unset.
                    if (onBatch)
                    {
                        onBatch();
                    }
                    return true;
                },
                user};
    }

    // Registers with a null domain, which publishes no initial batch, so the first recorded batch
    // in a case belongs to that case's own first report.
    void Connect()
    {
        ASSERT_TRUE(observer.Register(Recording(&user), nullptr, {}).Succeeded());
        observer.SetTriggerScheduler(listener);
    }

    CommittedStateObserver observer;
    // The fixture keeps its own reference, so the recordings stay readable after the observer has
    // been given another scheduler or none.
    std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
    std::vector<std::vector<std::wstring>> batches;
    std::vector<std::wstring> contexts;
    std::function<void()> onBatch;
    // Only the addresses of user and otherUser matter: they are the identities by which
    // registrations are told apart.
    int user = 0;
    int otherUser = 0;
};

// One active collection whose program scene is s1 and whose preview scene is left unset. An
// initial publication of it therefore holds two facts for s1: kind 1 is true and kind 2 is false.
Core::DomainSnapshot OneScene()
{
    Core::DomainSnapshot domain;
    Core::CollectionRecord collection;
    collection.id = L"c1";
    collection.is_active = true;
    collection.program_scene_id = L"s1";
    domain.collections.push_back(collection);
    Core::SceneRecord scene;
    scene.id = L"s1";
    scene.collection_id = L"c1";
    domain.scenes.push_back(scene);
    return domain;
}

TEST_F(Observer, OneHostAtATimeAndTheSameUserReplacesItsCallback)
{
    const Core::DomainSnapshot domain = OneScene();
    ASSERT_TRUE(observer.Register(Recording(&user), &domain, {}).Succeeded());
    // The domain passed to Register has already been delivered when the call returns, with both
    // facts in a single batch.
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0], (std::vector<std::wstring>{L"1|s1|Global|true|initial", L"2|s1|Global|false|initial"}));

    // Another user is refused while the slot is taken, and the refusal publishes nothing: the
    // count below is still 1 although a domain was passed.
    const RuntimeResult second = observer.Register(Recording(&otherUser), &domain, {});
    EXPECT_EQ(second.code, RuntimeCode::Conflict);
    EXPECT_EQ(second.message, L"State feedback is already connected.");
    EXPECT_EQ(second.severity, ErrorSeverity::Error);
    EXPECT_EQ(second.recoverability, ErrorRecoverability::AbandonOperation);
    EXPECT_EQ(batches.size(), 1u);

    // The same user registers again: its new callback gets the domain again.
    ASSERT_TRUE(observer.Register(Recording(&user), &domain, {}).Succeeded());
    EXPECT_EQ(batches.size(), 2u);

    // A null callback publishes nothing and frees the slot for another user.
    ASSERT_TRUE(observer.Register({{}, &user}, &domain, {}).Succeeded());
    EXPECT_FALSE(observer.HasCallback());
    // A report made while no callback is set is dropped, not kept for later: the next registration
    // raises the count from 2 to 3 with its own domain, not to 4.
    observer.ObserveStudioMode(true, false);
    EXPECT_EQ(batches.size(), 2u);
    ASSERT_TRUE(observer.Register(Recording(&otherUser), &domain, {}).Succeeded());
    EXPECT_EQ(batches.size(), 3u);

    // Unregistering someone else changes nothing.
    observer.Unregister(&user);
    EXPECT_TRUE(observer.HasCallback());
    // The slot now belongs to otherUser, so only this pointer frees it.
    observer.Unregister(&otherUser);
    EXPECT_FALSE(observer.HasCallback());
}

TEST_F(Observer, AfterClosingNothingIsDeliveredAndRegistrationIsRefused)
{
    Connect();
    observer.Close();
    // Both receivers were connected before Close, so the empty recordings below come from closing
    // and not from a missing connection.
    observer.ObserveStudioMode(true, false);
    observer.ObserveApplicationEvent(L"switcher.stopped");
    EXPECT_TRUE(batches.empty());
    EXPECT_TRUE(listener->states.empty());
    EXPECT_TRUE(listener->events.empty());
    // The same user could replace its callback on an open observer; after Close it gets Closing, a
    // different code from the Conflict given for a taken slot.
    const RuntimeResult refused = observer.Register(Recording(&user), nullptr, {});
    EXPECT_EQ(refused.code, RuntimeCode::Closing);
    EXPECT_EQ(refused.message, L"State feedback is closing.");
    // Setting a scheduler again does not reopen delivery: the event that follows still leaves the
    // list empty.
    observer.SetTriggerScheduler(listener);
    observer.ObserveApplicationEvent(L"switcher.stopped");
    EXPECT_TRUE(listener->events.empty());
}

TEST_F(Observer, DirectValuesGoToTheHostForGlobalAndTheLayoutAndOnlyKinds7To17ReachTheScheduler)
{
    Connect();
    // A layout id adds a second fact with scope Layout:L1, after the Global one and in the same
    // batch. This kind is 3, so it leaves no entry in the listener's states.
    observer.ObserveValue(StateFactKind::SceneItemShown, L"item", L"true", L"L1", false);
    observer.ObserveStudioMode(true, true);
    observer.ObserveStudioMode(true, false);
    EXPECT_EQ(batches, (std::vector<std::vector<std::wstring>>{{L"3|item|Global|true", L"3|item|Layout:L1|true"},
                                                               {L"9|StudioMode|Global|true|initial"},
                                                               {L"9|StudioMode|Global|true"}}));
    // Direct values are not compared: the repeated report reaches both.
    EXPECT_EQ(listener->states, (std::vector<std::wstring>{L"studio.enabled/studio.disabled|StudioMode|true|initial",
                                                           L"studio.enabled/studio.disabled|StudioMode|true"}));
    // No trigger chain is open on this thread, which gives an empty array and not an empty string.
    EXPECT_EQ(contexts.front(), L"[]");
}

TEST_F(Observer, TheContextIsTheReportingThreadsTriggerChain)
{
    Connect();
    {
        // The braces limit the chain's life: it ends with the scope object, so the report after
        // the block has an empty context again.
        Triggers::TriggerChainScope scope({L"rule-1", L"rule \"2\""});
        observer.ObserveStudioMode(false, false);
    }
    observer.ObserveStudioMode(false, false);
    ASSERT_EQ(contexts.size(), 2u);
    // The chain is written as a JSON array in its given order, and the quotes inside the second
    // rule name are escaped.
    EXPECT_EQ(contexts[0], L"[\"rule-1\",\"rule \\\"2\\\"\"]");
    EXPECT_EQ(contexts[1], L"[]");
}

TEST_F(Observer, OutputsReportRunningAndSkipTransitionsExceptInTheInitialPublication)
{
    Connect();
    struct Case
    {
        Output::OutputDestinationKind kind;
        Output::OutputSessionState state;
        // The state the output counts as having while it is in transition. A later report made in
        // transition is skipped, but the initial one must say something and uses this value.
        Output::OutputSessionState settled;
        bool initial;
        std::vector<std::wstring> expected;
    };
    // Recording maps to kind 10 and Streaming to 11, while Ndi and Srt share 12. Reconnecting and
    // Paused still count as running. In the last row the state is Stopping but the settled state
    // is Running, so the initial report gives true.
    const std::vector<Case> cases = {
        {Output::OutputDestinationKind::Recording,
         Output::OutputSessionState::Starting,
         Output::OutputSessionState::Stopped,
         false,
         {}},
        {Output::OutputDestinationKind::Recording,
         Output::OutputSessionState::Running,
         Output::OutputSessionState::Running,
         false,
         {L"10|out|Global|true"}},
        {Output::OutputDestinationKind::Streaming,
         Output::OutputSessionState::Reconnecting,
         Output::OutputSessionState::Reconnecting,
         false,
         {L"11|out|Global|true"}},
        {Output::OutputDestinationKind::Ndi,
         Output::OutputSessionState::Paused,
         Output::OutputSessionState::Paused,
         false,
         {L"12|out|Global|true"}},
        {Output::OutputDestinationKind::Srt,
         Output::OutputSessionState::Failed,
         Output::OutputSessionState::Failed,
         false,
         {L"12|out|Global|false"}},
        {Output::OutputDestinationKind::Streaming,
         Output::OutputSessionState::Stopping,
         Output::OutputSessionState::Running,
         true,
         {L"11|out|Global|true|initial"}},
    };
    for (const Case& c : cases)
    {
        // Only the host's batches are cleared per row; the listener's states add up over the whole
        // loop.
        batches.clear();
        Output::OutputSessionSnapshot snapshot;
        snapshot.sessionId = L"out";
        snapshot.kind = c.kind;
        snapshot.state = c.state;
        snapshot.settledState = c.settled;
        observer.ObserveOutput(snapshot, c.initial);
        // Calling front on an empty vector is undefined, so a row that reports nothing is compared
        // as an empty list.
        EXPECT_EQ(batches.empty() ? std::vector<std::wstring>{} : batches.front(), c.expected)
            << static_cast<int>(c.state);
    }
    // Six rows less the skipped Starting one leave five.
    EXPECT_EQ(listener->states.size(), 5u);
    EXPECT_EQ(listener->states.front(), L"recording.started/recording.stopped|out|true");
}

TEST_F(Observer, AVirtualCameraIsRunningOnlyWhilePublishing)
{
    Connect();
    VirtualCamera::VirtualCameraPublisherSnapshot camera;
    camera.slot = 3;
    camera.layoutId = L"L1";
    // Starting over a settled Stopped is a transition: the first report below is silent, and the
    // initial one gives false from the settled state.
    camera.state = VirtualCamera::kVirtualCameraStarting;
    camera.settledState = VirtualCamera::kVirtualCameraStopped;
    observer.ObserveVirtualCamera(camera, false);
    EXPECT_TRUE(batches.empty());
    observer.ObserveVirtualCamera(camera, true);
    camera.state = VirtualCamera::kVirtualCameraPublishing;
    observer.ObserveVirtualCamera(camera, false);
    // The slot number becomes part of the key, so slot 3 gives VirtualCamera:3. Each report makes
    // a Global and a layout fact in one batch, under the same kind 12 as Ndi and Srt outputs.
    EXPECT_EQ(batches, (std::vector<std::vector<std::wstring>>{
                           {L"12|VirtualCamera:3|Global|false|initial", L"12|VirtualCamera:3|Layout:L1|false|initial"},
                           {L"12|VirtualCamera:3|Global|true", L"12|VirtualCamera:3|Layout:L1|true"}}));
}

TEST_F(Observer, TheMainReplayRecorderAlsoReportsLiveAndTheInstantOneDoesNot)
{
    Connect();
    // The main recorder's report makes two batches, kind 13 and then kind 14 for live, both under
    // the key Replay.
    observer.ObserveReplayRecorder(true, Replay::kReplayRecorderRecording, Replay::kReplayRecorderRecording, true, L"",
                                   false);
    // The instant recorder is in transition here, so this report is silent; the same values marked
    // initial below give false from the settled Stopped, with no live fact.
    observer.ObserveReplayRecorder(false, Replay::kReplayRecorderStarting, Replay::kReplayRecorderStopped, false, L"",
                                   false);
    observer.ObserveReplayRecorder(false, Replay::kReplayRecorderStarting, Replay::kReplayRecorderStopped, false, L"",
                                   true);
    EXPECT_EQ(batches,
              (std::vector<std::vector<std::wstring>>{
                  {L"13|Replay|Global|true"}, {L"14|Replay|Global|true"}, {L"13|InstantReplay|Global|false|initial"}}));
    // Index 1 is the live state, because kind 13 is handed over before kind 14.
    EXPECT_EQ(listener->states.at(1), L"replay.live/|Replay|true");
}

TEST_F(Observer, ReplayPlaybackAndSourcePlaybackTexts)
{
    Connect();
    Replay::ReplayPlaybackControlState channel;
    channel.channel = Replay::ReplayChannelId::B;
    channel.state = Replay::ReplayPlaybackChannelState::Playing;
    channel.speed_percent = 50;
    channel.is_program = true;
    // One channel report becomes three batches of one fact each, kinds 15, 16 and 17 in that
    // order, unlike audio, which puts its facts in one batch.
    observer.ObserveReplayPlayback(channel, false);
    observer.ObserveSourcePlayback(L"media", 5, false);
    // The value 9 is reported as Unavailable; it is neither dropped nor written as a number.
    observer.ObserveSourcePlayback(L"media", 9, false);
    EXPECT_EQ(batches, (std::vector<std::vector<std::wstring>>{{L"15|ChannelB|Global|true"},
                                                               {L"16|ChannelB|Global|Playing"},
                                                               {L"17|ChannelB|Global|50"},
                                                               {L"18|media|Global|Ended"},
                                                               {L"18|media|Global|Unavailable"}}));
    // Source playback is not an application state.
    EXPECT_EQ(listener->states.size(), 3u);
}

TEST_F(Observer, AudioGivesMuteAndVolumeInOneCallAndAMissingInputIsSilent)
{
    Connect();
    Orvex::Native::Audio::AudioInputControlState state;
    state.inputId = L"mic";
    state.muted = true;
    // A quarter is exact in binary floating point, so the text with six decimals is exactly
    // 0.250000.
    state.gain = 0.25f;
    observer.ObserveAudio(L"mic", &state, false);
    // With no state to read, the key comes from the first argument, and the input is reported as
    // unmuted with a volume of zero.
    observer.ObserveAudio(L"gone", nullptr, true);
    EXPECT_EQ(batches, (std::vector<std::vector<std::wstring>>{
                           {L"7|mic|Global|true", L"8|mic|Global|0.250000"},
                           {L"7|gone|Global|false|initial", L"8|gone|Global|0.000000|initial"}}));
    EXPECT_EQ(listener->states.at(0), L"audio.muted/audio.unmuted|mic|true");
    EXPECT_EQ(listener->states.at(1), L"audio.volume/|mic|0.250000");
}

TEST_F(Observer, ApplicationEventsGoToTheSchedulerOnly)
{
    Connect();
    observer.ObserveApplicationEvent(L"switcher.stopped");
    EXPECT_EQ(listener->events, std::vector<std::wstring>{L"switcher.stopped"});
    EXPECT_TRUE(batches.empty());
    // An empty pointer disconnects the scheduler, so the second event is lost and the count stays
    // at 1.
    observer.SetTriggerScheduler({});
    observer.ObserveApplicationEvent(L"switcher.stopped");
    EXPECT_EQ(listener->events.size(), 1u);
}

// The host's callback may commit changes on the thread that delivers to it; their facts
// arrive in the batches that follow, in order, and the report that started it returns.
TEST_F(Observer, ReportsMadeFromInsideTheCallbackArriveAfterItReturns)
{
    Connect();
    // Above zero while the nested reports are being made. If one were delivered at once, the
    // callback would run again with depth 1 and fail the check at its end.
    int depth = 0;
    onBatch = [&]
    {
        // Without this guard every delivery would make two more reports and the queue would never
        // empty.
        if (batches.size() == 1)
        {
            ++depth;
            observer.ObserveStudioMode(true, false);
            observer.ObserveValue(StateFactKind::SceneItemLocked, L"i", L"true", L"", false);
            // Nothing is delivered while the callback runs.
            EXPECT_EQ(batches.size(), 1u);
            --depth;
        }
        EXPECT_EQ(depth, 0);
    };
    const Core::DomainSnapshot before = OneScene();
    Core::DomainSnapshot after = before;
    // Only the program scene differs between the snapshots. The preview is unset in both, so the
    // batch holds the kind 1 fact alone.
    after.collections[0].program_scene_id.clear();
    observer.ObserveDomain(before, after, {});
    // Compared straight after ObserveDomain returns, so both queued reports must have been
    // delivered by then, each in its own batch.
    EXPECT_EQ(batches, (std::vector<std::vector<std::wstring>>{
                           {L"1|s1|Global|false"}, {L"9|StudioMode|Global|true"}, {L"4|i|Global|true"}}));
    // The observer is free again for the next report.
    observer.ObserveStudioMode(false, false);
    EXPECT_EQ(batches.size(), 4u);
}

TEST_F(Observer, ADomainReportFromInsideTheCallbackKeepsItsOwnSnapshots)
{
    Connect();
    onBatch = [&]
    {
        if (batches.size() == 1)
        {
            Core::DomainSnapshot before = OneScene();
            Core::DomainSnapshot after = before;
            after.collections[0].program_scene_id = L"";
            // Moving s1 from program to preview changes two facts, which arrive together in one
            // batch, kind 1 before kind 2.
            after.collections[0].preview_scene_id = L"s1";
            // The snapshots go out of scope before the queued report runs.
            observer.ObserveDomain(before, after, {});
        }
    };
    observer.ObserveStudioMode(true, false);
    EXPECT_EQ(batches, (std::vector<std::vector<std::wstring>>{{L"9|StudioMode|Global|true"},
                                                               {L"1|s1|Global|false", L"2|s1|Global|true"}}));
}

TEST_F(Observer, RegisteringFromInsideTheCallbackIsRefusedInsteadOfHanging)
{
    Connect();
    RuntimeResult nested;
    // Needs no size guard, since a refused registration publishes nothing and cannot start another
    // delivery. Waiting here for the delivery to end would never finish, because that delivery is
    // further up the same call stack.
    onBatch = [&] { nested = observer.Register(Recording(&otherUser), nullptr, {}); };
    observer.ObserveStudioMode(true, false);
    EXPECT_EQ(nested.code, RuntimeCode::Conflict);
}

} // namespace
