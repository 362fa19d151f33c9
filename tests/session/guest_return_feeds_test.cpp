// The host's return feeds to guests on a started session: the return picture a feed
// kind's settings choose, rendered on the graphics session, and each guest's
// mix-minus, read from a tap of the running mix graph that leaves the guest's own
// input out.

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/core/CoreSession.h"
#include "runtime/guest/GuestRoomMedia.h"
#include "runtime/guest/GuestSession.h"
#include "runtime/media/providers/RuntimeAudioGraphSink.h"
#include "runtime/media/providers/SourceIdentityTexts.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/audio/support/AudioTestBlocks.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cwchar>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace A = Orvex::Native::Audio;
namespace Core = Orvex::Native::Core;
namespace GuestArea = Orvex::Native::Guest;
using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
using namespace Orvex::Tests::Audio;
using namespace std::chrono_literals;

constexpr wchar_t kRoom[] = L"studio";

// How far ahead of the mix a fed block is placed, and the input queue that holds it:
// a block without a target latency is placed at the mix's current position, and one
// that comes a moment late (a loaded machine delays the feeding thread) is dropped,
// so an input placed just behind the mix would be silent throughout.
constexpr std::uint32_t kFeedLatencyFrames = 20 * 480;
// The lead of 9600 frames is twenty blocks of 480, or 200 ms at 48 kHz, so 32 places hold the
// waiting blocks with twelve to spare.
constexpr std::uint32_t kFeedQueueDepth = 32;

// Feeds constant-valued 10 ms blocks into graph inputs, as guests' microphones would,
// until it is destroyed.
class InputFeeder
{
public:
    // The thread starts inside the initializer list and reads the other members at once, so they
    // must be initialized before it. The graph is held by reference and has to outlive the feeder.
    InputFeeder(A::AudioGraphSession& graph, std::vector<std::pair<std::wstring, float>> inputs)
        : graph_(graph), inputs_(std::move(inputs)), thread_([this] { Run(); })
    {
    }
    ~InputFeeder()
    {
        // The flag is read once per round, so the join waits for the current round and its sleep,
        // about 10 ms. Without the join, destroying a running std::thread would end the process.
        stop_ = true;
        thread_.join();
    }

private:
    void Run()
    {
        std::uint64_t sequence = 0;
        // The deadline advances in fixed 10 ms steps instead of being measured from the end of
        // each round, so the time spent submitting does not add up to drift. After a delay, the
        // rounds run without sleeping until they have caught up.
        auto next = std::chrono::steady_clock::now();
        while (!stop_)
        {
            // Counting starts at one, so the first block is stamped 480 and the next 960. All
            // inputs of one round share the same sequence and time.
            ++sequence;
            for (const auto& [id, value] : inputs_)
            {
                const std::vector<float> samples = Constant(480, {value, value});
                // An exception leaving the thread function would terminate the test program. One
                // test stops the graph while the feeder runs, so a failed submission is dropped
                // and the next round tries again.
                try
                {
                    OrvexRuntimeAudioBlockView block =
                        FloatBlock(samples, 2, 48000, static_cast<std::int64_t>(sequence) * 480, sequence, 0);
                    block.targetLatencyFrames = kFeedLatencyFrames;
                    graph_.SubmitInputBlock(id, block, nullptr);
                }
                catch (...)
                {
                }
            }
            next += 10ms;
            std::this_thread::sleep_until(next);
        }
    }

    A::AudioGraphSession& graph_;
    std::vector<std::pair<std::wstring, float>> inputs_;
    std::atomic<bool> stop_{false};
    // Declared last because members are initialized in declaration order: Run uses the graph, the
    // inputs and the stop flag as soon as the thread exists.
    std::thread thread_;
};

class GuestReturnFeeds : public testing::Test
{
protected:
    void SetUp() override
    {
        // Both variables point into the temporary folder before the session is created, so paths
        // it derives from them stay out of the real home directory.
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        ApplicationSessionTables tables = CoreAndGraphicsRows();
        AppendAudioSessionRows(tables);
        AppendGuestSessionRows(tables);
        session_ = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        std::move(tables));
        // The tests dereference these three without checking. A fatal failure in SetUp keeps the
        // test body from running, so they can rely on them.
        ASSERT_NE(session_->AudioGraph(), nullptr);
        ASSERT_NE(session_->GraphicsSession(), nullptr);
        ASSERT_NE(session_->ActiveGuestSession(), nullptr) << session_->Outcome().guestStartupMessage;
        ASSERT_TRUE(CreateStudioCollection(*session_).Succeeded());
        session_->ReadActiveWorkspaceIds(collectionId_, &layoutId_);
        ASSERT_FALSE(layoutId_.empty());
    }
    void TearDown() override
    {
        // TearDown also runs after a fatal failure in SetUp, when the session may not have been
        // created.
        if (session_)
        {
            session_->BeginDestroy();
            session_.reset();
        }
    }

    void Set(const std::wstring& key, Core::SettingValue value)
    {
        // A fatal assertion in a helper returns from the helper only. The calling test goes on
        // with the old setting, and the key in the message tells which one failed.
        ASSERT_TRUE(session_->CoreSession()->SetSettingValue(key, std::move(value)).Succeeded()) << key;
    }

    // Ann and Bob in the room; Ann is on screen when asked, else backstage.
    void AddGuests(bool annOnScreen = false)
    {
        GuestArea::GuestRoomRecord room;
        room.id = kRoom;
        room.name = L"Studio";
        room.roomCode = L"studioCode";
        std::vector<GuestArea::GuestParticipantRecord> guests;
        for (const wchar_t* id : {L"ann", L"bob"})
        {
            GuestArea::GuestParticipantRecord guest;
            guest.roomId = kRoom;
            guest.id = id;
            guest.name = id;
            // The stage decides which group of guest.returnFeed settings applies to Ann: backstage
            // or onScreen. Calling the helper again with the other flag therefore switches her
            // feed kind during a test.
            guest.stage = annOnScreen && std::wstring(id) == L"ann" ? GuestArea::GuestParticipantStage::OnScreen
                                                                   : GuestArea::GuestParticipantStage::Backstage;
            guests.push_back(guest);
        }
        ASSERT_TRUE(session_->ActiveGuestSession()
                        ->ReplaceConfiguration(collectionId_, {room}, guests, {}, true, true, 100.0)
                        .Succeeded());
    }

    // A graph input under a guest's participant audio source id, sent to `buses`.
    std::wstring AddGuestInput(const std::wstring& participantId, std::set<A::AudioBusId> buses)
    {
        // The input takes the id derived from room and participant, since that is how a guest's
        // return can tell which input to leave out. The feeder must use the same id to reach it.
        const std::wstring id = GuestParticipantAudioSourceId(kRoom, participantId);
        A::AudioGraphSession& graph = *session_->AudioGraph();
        graph.RegisterInput(Input(id, GraphConfig(), kFeedQueueDepth));
        Providers::ConfigureExactAudioInputBusSends(graph, id, buses);
        return id;
    }

    // The largest sample of the first blocks with sound, or -1 when none came.
    float ReturnLevel(const std::wstring& participantId, int wanted = 10)
    {
        GuestArea::GuestHostAudioBlock block;
        float level = -1.0f;
        // Polls the capture until enough audible blocks have come or 20 seconds have passed. The
        // first capture for a guest also registers its tap, so calling this changes TapCount.
        int heard = 0;
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (heard < wanted && std::chrono::steady_clock::now() < deadline)
        {
            if (session_->CaptureGuestHostReturnAudioBlock(kRoom, participantId, block))
            {
                EXPECT_EQ(block.sampleRate, 48000u);
                EXPECT_EQ(block.channelCount, 2u);
                EXPECT_EQ(block.samples.size(), block.frameCount * 2);
                float peak = 0.0f;
                for (float sample : block.samples)
                {
                    peak = std::max(peak, std::abs(sample));
                }
                // Blocks at or below 0.01 are passed over, since a new tap can deliver silence
                // before the fed audio reaches it. The lowest level fed is 0.125, far above this
                // limit.
                if (peak > 0.01f)
                {
                    // Keeping the maximum means that one block with the guest's own voice mixed in
                    // is enough to raise the result and fail the comparison.
                    level = std::max(level, peak);
                    ++heard;
                }
            }
            else
            {
                // A false return with a succeeded result just means no audio is ready yet, so the
                // loop waits and asks again.
                EXPECT_TRUE(block.result.Succeeded()) << std::string(block.result.message.begin(),
                                                                     block.result.message.end());
                std::this_thread::sleep_for(5ms);
            }
        }
        return level;
    }

    // Counts the taps of the whole graph, not those of one guest, so the expected numbers are one
    // for each guest with a current return.
    std::uint64_t TapCount() const { return session_->AudioGraph()->Snapshot().registeredOutputTapCount; }

    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    std::unique_ptr<ApplicationSession> session_;
    std::wstring collectionId_;
    std::wstring layoutId_;
};

TEST_F(GuestReturnFeeds, TheModeChoosesThePictureAndWhatNamesNothingGivesAnOkFrameWithoutOne)
{
    // Without a scene render state there is no program picture to ask for, so the tests that
    // expect one refresh it before capturing.
    ASSERT_TRUE(session_->RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded());
    Set(L"guest.returnFeed.backstage.layoutId", Core::SettingValue::Text(layoutId_));
    const struct
    {
        const wchar_t* mode;
        const wchar_t* camera;
        bool picture;
    } cases[] = {
        // The settings catalog keeps the mode to its choices, so the letter case and
        // blanks the capture tolerates cannot be stored.
        {L"program", L"", true},
        {L"preview", L"", true},
        {L"none", L"", false},
        {L"camera", L"   ", false},    // a blank camera
        {L"return_scene", L"", false}, // no return scene chosen
    };
    for (const auto& c : cases)
    {
        Set(L"guest.returnFeed.backstage.videoFeedMode", Core::SettingValue::Text(c.mode));
        // Both settings are written in each round, so the blank camera of one case does not carry
        // over into the next.
        Set(L"guest.returnFeed.backstage.cameraId", Core::SettingValue::Text(c.camera));
        const GuestArea::GuestHostVideoFrame frame =
            session_->CaptureGuestHostReturnVideoFrame(GuestArea::GuestReturnFeedKind::Backstage, kRoom);
        // The modes are plain ASCII, so copying character by character gives a narrow string fit
        // for the failure messages.
        const std::string name(c.mode, c.mode + std::wcslen(c.mode));
        EXPECT_TRUE(frame.result.Succeeded()) << name;
        // The rest of the round reads the view only when a picture is expected, so a mismatch here
        // ends the test instead of checking an empty view.
        ASSERT_EQ(frame.hasFrame, c.picture) << name;
        if (c.picture)
        {
            EXPECT_EQ(frame.view.size, 600u) << name;
            EXPECT_EQ(frame.view.format.width, 1920u) << name;
            EXPECT_EQ(frame.view.format.height, 1080u) << name;
            EXPECT_NE(frame.view.resource.handle, 0u) << name;
            EXPECT_EQ(frame.view.sequenceNumber, frame.frameNumber) << name;
            EXPECT_TRUE(frame.lifetime) << name;
            EXPECT_TRUE(GuestArea::IsAcceptableGuestGpuView(frame.view)) << name;
        }
    }
    // A return scene of the layout's collection is rendered at the layout's size.
    const auto domain = session_->CoreSession()->AcquireDomainState();
    const auto scene = std::find_if(domain->scenes.begin(), domain->scenes.end(),
                                    [&](const Core::SceneRecord& s) { return s.collection_id == collectionId_; });
    ASSERT_NE(scene, domain->scenes.end());
    Set(L"guest.returnFeed.backstage.videoFeedMode", Core::SettingValue::Text(L"return_scene"));
    Set(L"guest.returnFeed.backstage.returnSceneId", Core::SettingValue::Text(scene->id));
    const GuestArea::GuestHostVideoFrame sceneFrame =
        session_->CaptureGuestHostReturnVideoFrame(GuestArea::GuestReturnFeedKind::Backstage, kRoom);
    EXPECT_TRUE(sceneFrame.result.Succeeded());
    EXPECT_TRUE(sceneFrame.hasFrame);
    EXPECT_EQ(sceneFrame.view.format.width, 1920u);

    // What is not a feed kind, no room and no layout give no picture and no failure.
    Set(L"guest.returnFeed.backstage.videoFeedMode", Core::SettingValue::Text(L"program"));
    // The mode is back to program, which gave a picture above, so a missing picture comes from the
    // arguments: kinds 0 and 4 lie outside the feed kinds, and the last pair is a real kind with
    // an empty room.
    for (const auto& [kind, room] : {std::pair{0u, kRoom}, std::pair{4u, kRoom}, std::pair{1u, L""}})
    {
        const GuestArea::GuestHostVideoFrame frame =
            session_->CaptureGuestHostReturnVideoFrame(static_cast<GuestArea::GuestReturnFeedKind>(kind), room);
        EXPECT_TRUE(frame.result.Succeeded()) << kind;
        EXPECT_FALSE(frame.hasFrame) << kind;
    }
    Set(L"guest.returnFeed.backstage.layoutId", Core::SettingValue::Text(L"no-such-layout"));
    const GuestArea::GuestHostVideoFrame none =
        session_->CaptureGuestHostReturnVideoFrame(GuestArea::GuestReturnFeedKind::Backstage, kRoom);
    EXPECT_TRUE(none.result.Succeeded());
    EXPECT_FALSE(none.hasFrame);
}

TEST_F(GuestReturnFeeds, AGuestHearsTheOtherGuestButNeverItself)
{
    AddGuests();
    Set(L"guest.returnFeed.backstage.audioBusId", Core::SettingValue::Text(L"master"));
    AddGuestInput(L"ann", {0});
    AddGuestInput(L"bob", {0});
    // The two levels differ and add up to 0.375, so each possible mix can be told apart: Ann
    // alone, Bob alone or both. The tolerance of 0.02 is far smaller than the gaps between them.
    InputFeeder feeder(*session_->AudioGraph(), {{GuestParticipantAudioSourceId(kRoom, L"ann"), 0.125f},
                                                  {GuestParticipantAudioSourceId(kRoom, L"bob"), 0.25f}});
    // Ann's return carries Bob's 0.25 alone (with hers it would reach 0.375), and Bob's
    // carries Ann's 0.125 alone.
    EXPECT_NEAR(ReturnLevel(L"ann"), 0.25f, 0.02f);
    EXPECT_NEAR(ReturnLevel(L"bob"), 0.125f, 0.02f);
    // Each of the two guests heard above has a tap of its own, because each mix leaves out a
    // different input.
    EXPECT_EQ(TapCount(), 2u);
    session_->RemoveGuestHostReturnAudioTaps();
    EXPECT_EQ(TapCount(), 0u);
    EXPECT_NEAR(ReturnLevel(L"ann", 2), 0.25f, 0.02f) << "the next capture registers again";
    EXPECT_EQ(TapCount(), 1u);
}

TEST_F(GuestReturnFeeds, TheGuestSessionsWorkersReachBothCapturesThroughTheHooksOfTheStartUp)
{
    AddGuests();
    // Ann gets no input of her own; her return only needs somebody else to carry.
    AddGuestInput(L"bob", {0});
    InputFeeder feeder(*session_->AudioGraph(), {{GuestParticipantAudioSourceId(kRoom, L"bob"), 0.25f}});
    GuestArea::GuestSession& guest = *session_->ActiveGuestSession();
    GuestArea::GuestHostAudioBlock block;
    bool heard = false;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!heard && std::chrono::steady_clock::now() < deadline)
    {
        // Goes through the guest session instead of the application session, so it succeeds only
        // if the start-up connected the two. Having frames is enough here; the levels are checked
        // in other tests.
        heard = guest.CaptureHostReturnAudioBlock(kRoom, L"ann", block) && block.frameCount > 0;
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(heard);
    EXPECT_EQ(TapCount(), 1u);

    ASSERT_TRUE(session_->RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded());
    // The picture's feed kind is an argument of the capture, so the onScreen settings apply even
    // though both guests are backstage.
    Set(L"guest.returnFeed.onScreen.layoutId", Core::SettingValue::Text(layoutId_));
    Set(L"guest.returnFeed.onScreen.videoFeedMode", Core::SettingValue::Text(L"program"));
    const GuestArea::GuestHostVideoFrame frame =
        guest.CaptureHostReturnVideoFrame(GuestArea::GuestReturnFeedKind::OnScreen, kRoom);
    EXPECT_TRUE(frame.hasFrame);
    EXPECT_TRUE(GuestArea::IsAcceptableGuestGpuView(frame.view));
}

TEST_F(GuestReturnFeeds, AFeedKindOnAnotherBusMovesTheTapAndTheSameBusKeepsIt)
{
    AddGuests();
    A::AudioGraphSession& graph = *session_->AudioGraph();
    // Bus 2 does not reach the master: Bob is heard on bus 2 only.
    graph.ConfigureBusDefinition(2, L"Bus B", L"B", true, L"none", false);
    Set(L"guest.returnFeed.backstage.audioBusId", Core::SettingValue::Text(L"master"));
    // The settings name buses by text: "b" selects the bus configured as number 2 above, and
    // "master" the one the inputs address as 0.
    Set(L"guest.returnFeed.onScreen.audioBusId", Core::SettingValue::Text(L"b"));
    AddGuestInput(L"ann", {0});
    AddGuestInput(L"bob", {2});
    // This third input feeds both buses without being a guest of the room. It gives the master
    // something audible, 0.125, while bus 2 carries 0.25 + 0.125 = 0.375, so the level tells which
    // bus is tapped.
    AddGuestInput(L"cy", {0, 2});
    InputFeeder feeder(graph, {{GuestParticipantAudioSourceId(kRoom, L"bob"), 0.25f},
                               {GuestParticipantAudioSourceId(kRoom, L"cy"), 0.125f}});
    EXPECT_NEAR(ReturnLevel(L"ann"), 0.125f, 0.02f) << "backstage hears the master without Bob";
    // Only Ann's stage changes here, not a setting, so the next capture has to notice that her
    // feed kind now names another bus.
    AddGuests(true);
    EXPECT_NEAR(ReturnLevel(L"ann"), 0.375f, 0.02f) << "on screen hears bus B with Bob";
    EXPECT_EQ(TapCount(), 1u) << "the old tap was removed";

    // Both kinds on the master: moving back keeps the tap.
    Set(L"guest.returnFeed.onScreen.audioBusId", Core::SettingValue::Text(L"master"));
    EXPECT_NEAR(ReturnLevel(L"ann"), 0.125f, 0.02f);
    // The feed kind changes back while the bus stays the master, so neither the level nor the
    // number of taps may change.
    AddGuests(false);
    EXPECT_NEAR(ReturnLevel(L"ann"), 0.125f, 0.02f);
    EXPECT_EQ(TapCount(), 1u);
}

TEST_F(GuestReturnFeeds, RefusedCapturesReportTheirFailureInTheBlock)
{
    AddGuests();
    AddGuestInput(L"bob", {0});
    InputFeeder feeder(*session_->AudioGraph(), {{GuestParticipantAudioSourceId(kRoom, L"bob"), 0.25f}});
    GuestArea::GuestHostAudioBlock block;
    // Filled beforehand so that the empty check below proves that a refused capture clears the
    // samples left from an earlier one.
    block.samples.assign(960, 1.0f);

    // No guest of that id: no feed kind, nothing read, no failure.
    EXPECT_FALSE(session_->CaptureGuestHostReturnAudioBlock(kRoom, L"nobody", block));
    EXPECT_TRUE(block.result.Succeeded());
    EXPECT_TRUE(block.samples.empty());
    EXPECT_FALSE(session_->CaptureGuestHostReturnAudioBlock(L"", L"ann", block));
    EXPECT_EQ(block.result.message, L"Host return audio is unavailable.");

    // The catalog accepts this text, so the bus name is refused only when the capture applies it.
    // That gives InvalidRequest, unlike the stopped mixer further down, which gives
    // OperationFailed.
    Set(L"guest.returnFeed.backstage.audioBusId", Core::SettingValue::Text(L"bus z"));
    EXPECT_FALSE(session_->CaptureGuestHostReturnAudioBlock(kRoom, L"ann", block));
    EXPECT_EQ(block.result.code, GuestArea::GuestErrorCode::InvalidRequest);
    EXPECT_EQ(block.result.message, L"Host return audio settings could not be applied.");
    Set(L"guest.returnFeed.backstage.audioBusId", Core::SettingValue::Text(L"master"));

    // A mixer that refuses the registration fails the capture and keeps no binding, so
    // the capture after its return registers again.
    session_->RemoveGuestHostReturnAudioTaps();
    A::AudioGraphSession& graph = *session_->AudioGraph();
    // The configuration is read before the stop so that the graph can be started again with the
    // same one.
    const A::AudioGraphConfig config = graph.Snapshot().config;
    graph.Stop();
    EXPECT_FALSE(session_->CaptureGuestHostReturnAudioBlock(kRoom, L"ann", block));
    EXPECT_EQ(block.result.code, GuestArea::GuestErrorCode::OperationFailed);
    EXPECT_EQ(block.result.message, L"Host return audio could not be captured.");
    graph.Start(config);
    // Bob's input is registered anew after the restart; the feeder has kept running under the same
    // id and is heard again once the input exists.
    AddGuestInput(L"bob", {0});
    EXPECT_NEAR(ReturnLevel(L"ann", 2), 0.25f, 0.02f);
    EXPECT_EQ(TapCount(), 1u);
}

TEST_F(GuestReturnFeeds, ChangingAReturnAudioBusThroughTheSettingsDropsEveryTap)
{
    AddGuests();
    AddGuestInput(L"bob", {0});
    InputFeeder feeder(*session_->AudioGraph(), {{GuestParticipantAudioSourceId(kRoom, L"bob"), 0.25f}});
    // One audible block is enough: it shows that Ann's tap is registered and delivering before the
    // setting changes.
    EXPECT_GT(ReturnLevel(L"ann", 1), 0.0f);
    ASSERT_EQ(TapCount(), 1u);
    // Goes through the application session, whereas the Set helper writes to the core session
    // directly. The changed key belongs to the coordinator feed while Ann is backstage, so her tap
    // goes even though her own bus setting stays as it was.
    ASSERT_TRUE(session_
                    ->SetCoreSettings({{L"guest.returnFeed.coordinator.audioBusId", Core::SettingValue::Text(L"a")}},
                                      {})
                    .Succeeded());
    EXPECT_EQ(TapCount(), 0u);
}

} // namespace
