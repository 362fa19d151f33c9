// The runtime's audio sink over a running mix graph: forwarding and its admission
// answers, physical device identity, guest routes and shutdown.

#include "runtime/media/providers/RuntimeAudioGraphSink.h"

#include "foundation/platform/ProcessIdentity.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

namespace A = Orvex::Native::Audio;
using Orvex::Native::Guest::GuestParticipantStage;
using Orvex::Native::Runtime::Providers::GuestAudioRouteState;
using Orvex::Native::Runtime::Providers::RuntimeAudioGraphSink;

// Runs a graph with the default configuration for each test, which registers inputs by id and
// builds sinks on top. The sinks are locals holding a pointer to the graph, so they are gone
// before the fixture destroys it. Submitting answers with plain numbers: 0 taken or silently
// dropped, 1 queue full, 2 closed or graph stopped, 3 wrong kind of sink. Setting a device
// identity has its own set, where 1 means a member and 4 means closed.
class RuntimeAudioGraphSinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        graph_.Start(A::AudioGraphConfig{});
        // 960 samples fill one block of 480 frames with two samples per frame in a single plane.
        samples_.assign(960, 0.25f);
    }

    // Adds an input that a sink can later address by the same id. The depth is the number of
    // blocks it can queue; the guest route tests pass 2 as the policy.
    void Register(const std::wstring& id, std::uint32_t depth = 4, std::uint32_t policy = 1)
    {
        A::AudioInputDescriptor descriptor;
        descriptor.id = id;
        // Made from the same configuration as the format in Block, so blocks and input agree.
        descriptor.format = A::MakeAudioFormatDescriptor(A::AudioGraphConfig{});
        descriptor.queueDepth = depth;
        descriptor.controlPolicy = policy;
        graph_.RegisterInput(descriptor);
    }

    // Builds a block timed in 48000ths of a second, where each sequence number moves the start on
    // by 480 ticks. Block 2, for example, starts at tick 960, which is 20 ms, and lasts 10 ms.
    OrvexRuntimeAudioBlockView Block(std::uint64_t sequence)
    {
        OrvexRuntimeAudioBlockView block{};
        block.size = sizeof(OrvexRuntimeAudioBlockView);
        block.format = A::MakeAudioFormatDescriptor(A::AudioGraphConfig{});
        block.frameCount = 480;
        block.planes[0].size = sizeof(OrvexRuntimeAudioPlaneView);
        // The view only borrows the fixture's samples, so they must stay unchanged in size while a
        // block is in use.
        block.planes[0].data = samples_.data();
        block.planes[0].byteLength = samples_.size() * sizeof(float);
        block.presentationTime = {
            sizeof(OrvexRuntimeMediaTime), 0, static_cast<std::int64_t>(sequence * 480), 1, 48000, 0, 0};
        block.duration = {sizeof(OrvexRuntimeMediaTime), 0, 480, 1, 48000, 0, 0};
        block.sequenceNumber = sequence;
        return block;
    }

    // Returns a copy that does not follow later changes in the graph, so call it again after each
    // step. An unknown id records a failure and gives back an empty snapshot, letting the test run
    // on.
    A::AudioInputGraphSnapshot InputNamed(const std::wstring& id)
    {
        for (const A::AudioInputGraphSnapshot& input : graph_.Snapshot().inputs)
        {
            if (input.id == id)
            {
                return input;
            }
        }
        ADD_FAILURE() << "no input";
        return {};
    }

    static GuestAudioRouteState Route(GuestParticipantStage stage, bool enabled, bool coordinated)
    {
        GuestAudioRouteState route;
        // These numbers come back as bus indexes in the routing test: 2 for Backstage, 3 for
        // OnScreen and 4 for OnScreen when coordinated.
        route.config = {2, 3, 4};
        route.stage = stage;
        route.audioEnabled = enabled;
        route.coordinated = coordinated;
        return route;
    }

    A::AudioGraphSession graph_;
    std::vector<float> samples_;
};

TEST_F(RuntimeAudioGraphSinkTest, ABlockThroughTheWrongFaceIsRefusedAndReachesNoGraph)
{
    Register(L"source");
    Register(L"guest");
    RuntimeAudioGraphSink plain(&graph_, L"source");
    RuntimeAudioGraphSink guest(&graph_, L"guest", Route(GuestParticipantStage::OnScreen, true, false));
    EXPECT_EQ(plain.SubmitGuestAudioBlock(Block(1), GuestParticipantStage::OnScreen, true, false), 3u);
    EXPECT_EQ(guest.SubmitAudioBlock(Block(1), nullptr), 3u);
    EXPECT_EQ(graph_.Snapshot().acceptedBlocks, 0u);
    // The same block is taken through the right face, so the refusals neither closed the sink nor
    // used up the sequence number.
    EXPECT_EQ(plain.SubmitAudioBlock(Block(1), nullptr), 0u);
    EXPECT_EQ(graph_.Snapshot().acceptedBlocks, 1u);
    // Configuring has no status to return, so the wrong kind of sink is reported by an exception
    // here.
    EXPECT_THROW(plain.ConfigureGuestAudioRoute(GuestAudioRouteState{}), A::AudioException);
}

TEST_F(RuntimeAudioGraphSinkTest, AfterShutdownEveryOperationAnswersClosed)
{
    Register(L"source");
    Register(L"guest");
    RuntimeAudioGraphSink plain(&graph_, L"source");
    RuntimeAudioGraphSink guest(&graph_, L"guest", Route(GuestParticipantStage::OnScreen, true, false));
    plain.Shutdown();
    guest.Shutdown();
    EXPECT_EQ(plain.SubmitAudioBlock(Block(1), nullptr), 2u);
    EXPECT_EQ(plain.SetPhysicalAudioInputId(L"mic"), 4u);
    EXPECT_EQ(guest.SubmitGuestAudioBlock(Block(1), GuestParticipantStage::OnScreen, true, false), 2u);
    // The guest was built as OnScreen with audio on; shutdown overrides what the route state
    // reports.
    EXPECT_EQ(guest.GuestRouteState().stage, GuestParticipantStage::Disconnected);
    EXPECT_FALSE(guest.GuestRouteState().audioEnabled);
    EXPECT_THROW(plain.ConfigureSourceAudioInput(true, {}), A::AudioException);
    // Unlike the connect call above, a late state update is ignored without throwing; an exception
    // here would fail the test.
    guest.UpdateGuestAudioState(GuestParticipantStage::Joined, true, false);
    EXPECT_EQ(graph_.Snapshot().acceptedBlocks, 0u);
}

TEST_F(RuntimeAudioGraphSinkTest, AFullInputQueueAnswersFullAndLeavesTheSinkUsable)
{
    // A depth of one makes the second block overflow, as long as the first one is still waiting.
    Register(L"source", 1);
    RuntimeAudioGraphSink sink(&graph_, L"source");
    // Host-timed ten seconds ahead, so the mix thread leaves the queue alone.
    const auto ahead =
        static_cast<std::int64_t>(Orvex::Platform::Foundation::MonotonicNanosecondsNow()) + 10000000000LL;
    const auto hostTimed = [&](std::uint64_t sequence)
    {
        OrvexRuntimeAudioBlockView block = Block(sequence);
        // Times are in nanoseconds here. Block 1 starts at the chosen moment and block 2 starts 10
        // ms later, which matches the 480-frame length, so the two blocks follow on without a gap.
        block.presentationTime = {sizeof(OrvexRuntimeMediaTime),
                                  0,
                                  ahead + static_cast<std::int64_t>(sequence - 1) * 10000000LL,
                                  1,
                                  1000000000u,
                                  ORVEX_RUNTIME_MEDIA_TIME_FLAG_PRESENTATION_CLOCK,
                                  0};
        return block;
    };
    EXPECT_EQ(sink.SubmitAudioBlock(hostTimed(1), nullptr), 0u);
    EXPECT_EQ(sink.SubmitAudioBlock(hostTimed(2), nullptr), 1u);
    EXPECT_EQ(sink.SetPhysicalAudioInputId(L"mic"), 0u) << "the sink is still usable";
    EXPECT_EQ(graph_.Snapshot().overrunCount, 1u);
    // Stopping comes last, since everything before it needs a running graph. The answer changes
    // from full (1) to unavailable (2).
    graph_.Stop();
    EXPECT_EQ(sink.SubmitAudioBlock(hostTimed(3), nullptr), 2u) << "a stopped graph is unavailable";
}

TEST_F(RuntimeAudioGraphSinkTest, GuestRoutesSendToExactlyTheBusOfTheStage)
{
    // Depth 16 leaves room for all six blocks even if the mix thread takes none of them, so a full
    // queue cannot disturb the answers.
    Register(L"guest", 16, 2);
    struct Case
    {
        GuestParticipantStage stage;
        bool enabled;
        bool coordinated;
        int bus; // -1: none
    };
    const Case cases[] = {
        {GuestParticipantStage::OnScreen, true, false, 3},  {GuestParticipantStage::OnScreen, true, true, 4},
        {GuestParticipantStage::Backstage, true, false, 2}, {GuestParticipantStage::Joined, true, false, 0},
        {GuestParticipantStage::Removed, true, false, -1},  {GuestParticipantStage::OnScreen, false, false, -1},
    };
    // Starts in a stage that no case uses, so the first block already brings a route change.
    RuntimeAudioGraphSink sink(&graph_, L"guest", Route(GuestParticipantStage::Waiting, true, false));
    std::uint64_t sequence = 0;
    for (const Case& c : cases)
    {
        // Each block carries its own route, which is applied before the snapshot is read. The
        // answer is 0 even for routes that reach no bus.
        EXPECT_EQ(sink.SubmitGuestAudioBlock(Block(++sequence), c.stage, c.enabled, c.coordinated), 0u);
        const A::AudioInputGraphSnapshot input = InputNamed(L"guest");
        SCOPED_TRACE(static_cast<int>(c.stage));
        // Checks all nine buses, so a send left on from the previous case fails as well as one
        // that was not turned on.
        for (int b = 0; b < 9; ++b)
        {
            EXPECT_EQ(input.routeSends[b].enabled, b == c.bus) << "bus " << b;
        }
        // Muting follows the audio flag alone: a Removed guest with audio on has no bus but is not
        // muted here.
        EXPECT_EQ(input.monitorSends[0].muted, !c.enabled);
    }
    EXPECT_EQ(sink.GuestRouteState().stage, GuestParticipantStage::OnScreen);
}

TEST_F(RuntimeAudioGraphSinkTest, AnUnchangedRouteMakesNoGraphCall)
{
    Register(L"guest", 4, 2);
    const GuestAudioRouteState route = Route(GuestParticipantStage::OnScreen, true, false);
    RuntimeAudioGraphSink sink(&graph_, L"guest", route);
    graph_.Stop();
    // A graph call on a stopped graph throws; none is made for the same route.
    EXPECT_NO_THROW(sink.ConfigureGuestAudioRoute(route));
    // A different stage does need the graph, so this throws, which confirms that the call before
    // it got through by skipping the graph.
    EXPECT_THROW(sink.ConfigureGuestAudioRoute(Route(GuestParticipantStage::Backstage, true, false)),
                 A::AudioException);
    EXPECT_EQ(sink.GuestRouteState().stage, GuestParticipantStage::OnScreen) << "a failed route is not stored";
}

TEST_F(RuntimeAudioGraphSinkTest, AnIdentityGivenWhileDisconnectedIsAppliedOnTheNextConnection)
{
    Register(L"cam");
    Register(L"mic");
    RuntimeAudioGraphSink camera(&graph_, L"cam");
    RuntimeAudioGraphSink microphone(&graph_, L"mic");
    // Disconnects the sink while its input stays registered, so the snapshot can still be read.
    camera.ConfigureSourceAudioInput(false, [] {});
    // Answers success although the graph has not been told; the sink keeps the identity until it
    // connects.
    EXPECT_EQ(camera.SetPhysicalAudioInputId(L"USB"), 0u);
    EXPECT_TRUE(InputNamed(L"cam").physicalInputId.empty());
    EXPECT_EQ(camera.SubmitAudioBlock(Block(1), nullptr), 0u);
    EXPECT_EQ(graph_.Snapshot().acceptedBlocks, 0u) << "a disconnected sink drops blocks silently";

    bool registered = false;
    // Connecting runs the callback and hands the kept identity to the graph, where it appears in
    // lower case: "USB" becomes "usb".
    camera.ConfigureSourceAudioInput(true, [&] { registered = true; });
    EXPECT_TRUE(registered);
    EXPECT_EQ(InputNamed(L"cam").physicalInputId, L"usb");
    EXPECT_EQ(microphone.SetPhysicalAudioInputId(L"usb"), 1u) << "the second input of a device is a member";
    // The total of one accepted block also shows that block 1 was dropped and not saved up for the
    // connection.
    EXPECT_EQ(camera.SubmitAudioBlock(Block(2), nullptr), 0u);
    EXPECT_EQ(graph_.Snapshot().acceptedBlocks, 1u);
}

TEST_F(RuntimeAudioGraphSinkTest, AConnectionTheGraphRefusesLeavesTheSinkDisconnected)
{
    RuntimeAudioGraphSink sink(&graph_, L"not-registered-yet");
    try
    {
        // The callback is the chance to register the input. This one does nothing, so the graph
        // does not know the id and the connection fails.
        sink.ConfigureSourceAudioInput(true, [] {});
        FAIL();
    }
    catch (const A::AudioException& failure)
    {
        EXPECT_STREQ(failure.what(), "Source audio could not be connected.");
        EXPECT_EQ(failure.Code(), A::AudioErrorCode::InvalidState);
    }
    EXPECT_EQ(sink.SubmitAudioBlock(Block(1), nullptr), 0u) << "dropped without reaching the graph";
    // Now the callback registers the input and connecting succeeds, so the callback must run
    // before the sink reaches for the graph. The earlier failure does not stop a second try.
    sink.ConfigureSourceAudioInput(true, [this] { Register(L"not-registered-yet"); });
    EXPECT_EQ(sink.SubmitAudioBlock(Block(2), nullptr), 0u);
    EXPECT_EQ(graph_.Snapshot().acceptedBlocks, 1u);

    Register(L"guest");
    // Passing a route, even a default one, is what makes this a guest sink.
    RuntimeAudioGraphSink guest(&graph_, L"guest", GuestAudioRouteState{});
    EXPECT_THROW(guest.ConfigureSourceAudioInput(true, [] {}), A::AudioException) << "a guest sink has no source face";
}

} // namespace
