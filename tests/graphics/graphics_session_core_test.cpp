/*
 * Drives a graphics session whose render thread runs on virtual time, then checks free functions
 * for media times, audio meters and display feed order. The fixture shares one clock with the
 * session: a test waits until the render thread sleeps on it, advances it by a frame interval and
 * waits for the published frame, which keeps frame numbers exact. Callbacks and providers run
 * apart from the test thread, hence the atomics, the mutex and the promises they share with it.
 * The free-function tests need no session; they use small hand-built frames and lists.
 */
#include "runtime/graphics/GraphicsSession.h"

#include "tests/graphics/support/GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <limits>
#include <optional>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

using Orvex::Native::Graphics::GraphicsDevice;
using Orvex::Native::Graphics::GraphicsSession;
using Orvex::Native::Graphics::GraphicsSessionConfig;
using Orvex::Native::Graphics::MotionDesignerRenderState;
using Orvex::Native::Graphics::SceneRenderAudioMeterFrame;
using Orvex::Native::Graphics::SceneRenderSource;
using Orvex::Native::Graphics::SharedList;
using Orvex::Native::Graphics::VirtualRenderThreadClock;
using Orvex::Tests::Graphics::ThrownBy;

// Start and UpdateFrameRate share this text, also for a rate such as 4294967295/1 whose parts are
// both non-zero.
constexpr const char* kRateMessage = "Graphics frame-rate contract requires a non-zero numerator and denominator.";
// Upper bound for waiting on a frame, so that a frame that does not come fails the test instead of
// hanging it.
constexpr std::int64_t kLongWait = 20'000;

GraphicsSessionConfig ConfigAt(std::uint32_t numerator, std::uint32_t denominator)
{
    GraphicsSessionConfig config;
    config.frameRateNumerator = numerator;
    config.frameRateDenominator = denominator;
    return config;
}

// A session on lavapipe whose render thread runs on virtual time; each NextFrame
// renders exactly one frame.
class GraphicsSessionCore : public ::testing::Test
{
protected:
    // Declared before the session because members are built in declaration order and the session's
    // initializer copies this pointer.
    std::shared_ptr<VirtualRenderThreadClock> clock = std::make_shared<VirtualRenderThreadClock>();
    // Atomic because the factory below need not run on the test's thread.
    std::atomic<int> devicesCreated{0};
    // The factory makes a real device but counts the call first, so a test can tell how often a
    // start got as far as asking for a device.
    GraphicsSession session{clock, [this](std::uint32_t adapter) {
                                ++devicesCreated;
                                return GraphicsDevice::CreateHardware(adapter);
                            }};

    // Runs for tests that never started the session too; Stop is allowed in that state.
    void TearDown() override { session.Stop(); }

    // The first frame is published without advancing the clock, so a test continues from
    // RenderedFrames() == 1. The ASSERT leaves only this helper when it fails, not the calling
    // test.
    void StartAt(std::uint32_t numerator, std::uint32_t denominator)
    {
        session.Start(ConfigAt(numerator, denominator));
        ASSERT_TRUE(session.WaitForPublishedFrame(1, kLongWait));
    }

    // Returns once the render thread sleeps on the virtual clock, which means its current frame is
    // over. There is no timeout here: a render thread that stays busy, for example inside a
    // blocked callback, keeps this loop spinning.
    void WaitUntilIdle()
    {
        while (!clock->HasWaiter())
        {
            std::this_thread::yield();
        }
    }

    // Renders the next frame and waits until it was published.
    void NextFrame()
    {
        // Read before the clock moves. Read afterwards, the count could already include the new
        // frame, and the wait below would be for one frame too many.
        const std::uint64_t next = session.RenderedFrames() + 1;
        WaitUntilIdle();
        // A session that is not running reports the rate 0/0; the guard keeps that zero out of the
        // interval calculation. The interval is taken from the current rate, so this still
        // advances by one frame after UpdateFrameRate.
        clock->Advance(session.FrameRateSnapshot().first == 0
                           ? 0
                           : Orvex::Native::Graphics::FrameIntervalNanoseconds(session.FrameRateSnapshot().first,
                                                                                session.FrameRateSnapshot().second));
        ASSERT_TRUE(session.WaitForPublishedFrame(next, kLongWait));
    }
};

// A refused second start must have no effect on the running session, so the test checks the rate,
// the device count and the frame flow after it.
TEST_F(GraphicsSessionCore, StartsOnceAndRefusesASecondStart)
{
    StartAt(60, 1);
    EXPECT_TRUE(session.IsStarted());
    EXPECT_EQ(session.FrameRateSnapshot(), std::make_pair(60u, 1u));
    EXPECT_EQ(ThrownBy([&] { session.Start(ConfigAt(30, 1)); }).message, "GraphicsSession is already started.");
    // Still one device: the second Start threw before it reached the factory.
    EXPECT_EQ(devicesCreated.load(), 1);
    // The running session is untouched: same rate, frames go on.
    EXPECT_EQ(session.FrameRateSnapshot(), std::make_pair(60u, 1u));
    NextFrame();
    // Frame 1 came from StartAt, frame 2 from the single NextFrame.
    EXPECT_EQ(session.RenderedFrames(), 2u);
    // The lease is a local, so it is destroyed before TearDown stops the session.
    const Orvex::Native::Core::GpuContextLease lease = session.AcquireNativeGpuContext();
    EXPECT_NE(lease.context.device, nullptr);
    EXPECT_NE(session.ReadBorrowedFrameImporter(), nullptr);
}

TEST_F(GraphicsSessionCore, AnInvalidRateCreatesNoDevice)
{
    // The third rate has no zero in it, but its frame interval would be 1,000,000,000 /
    // 4,294,967,295 = 0.23 ns, less than one whole nanosecond.
    for (const auto& [numerator, denominator] :
         std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 1}, {60, 0}, {4294967295u, 1}})
    {
        EXPECT_EQ(ThrownBy([&] { session.Start(ConfigAt(numerator, denominator)); }).message, kRateMessage)
            << numerator << "/" << denominator;
    }
    // The rate is checked before the factory is called, so a bad rate costs no device and leaves
    // nothing to undo.
    EXPECT_EQ(devicesCreated.load(), 0);
    EXPECT_FALSE(session.IsStarted());
    EXPECT_EQ(session.FrameRateSnapshot(), std::make_pair(0u, 0u));
    // Without a device the lease is still returned, with a null device in it, rather than an
    // exception.
    EXPECT_EQ(session.AcquireNativeGpuContext().context.device, nullptr);
}

TEST_F(GraphicsSessionCore, StopsInAnyStateAndStartsAgain)
{
    // Stopping before any start, and twice in a row, must neither throw nor prevent the start that
    // follows.
    session.Stop();
    session.Stop();
    StartAt(30, 1);
    session.Stop();
    EXPECT_FALSE(session.IsStarted());
    EXPECT_EQ(session.FrameRateSnapshot(), std::make_pair(0u, 0u));
    EXPECT_EQ(session.ReadBorrowedFrameImporter(), nullptr);
    EXPECT_EQ(session.AcquireNativeGpuContext().context.device, nullptr);
    StartAt(60, 1);
    // Each successful start asks the factory for a new device; the one from the 30/1 run is not
    // used again.
    EXPECT_EQ(devicesCreated.load(), 2);
}

TEST_F(GraphicsSessionCore, AFailedDeviceLeavesTheSessionStopped)
{
    // A second session on the fixture's clock, which is free because the fixture's own session is
    // not started in this test. The return type is spelled out because a lambda that only throws
    // would otherwise be deduced to return void.
    GraphicsSession failing(clock, [](std::uint32_t) -> std::unique_ptr<GraphicsDevice> {
        throw Orvex::Native::Graphics::GraphicsException("The selected graphics adapter is unavailable.");
    });
    EXPECT_EQ(ThrownBy([&] { failing.Start(ConfigAt(60, 1)); }).message,
              "The selected graphics adapter is unavailable.");
    EXPECT_FALSE(failing.IsStarted());
    // Work posted after the failed start is refused with the same kind of error as before any
    // start, so no half-started thread is left to take it.
    EXPECT_EQ(ThrownBy([&] { failing.PostLatestRuntimeWork(1, [] {}); }).message,
              "GraphicsSession must be started before posting runtime work.");
}

TEST_F(GraphicsSessionCore, UpdatesTheFrameRateOnlyWhenItChanges)
{
    // A valid rate on a stopped session fails for the missing start, while an invalid one fails
    // for the rate: the rate is checked first.
    EXPECT_EQ(ThrownBy([&] { session.UpdateFrameRate(30, 1); }).message,
              "GraphicsSession must be started before updating the render frame rate.");
    EXPECT_EQ(ThrownBy([&] { session.UpdateFrameRate(0, 1); }).message, kRateMessage);
    StartAt(60, 1);
    // Hold the render thread inside a frame: work that needs the thread would wait.
    std::promise<void> entered;
    std::promise<void> release;
    // A shared_future can be copied, so the callback can keep its own copy and still be a copyable
    // function object. Capturing a plain future would make the lambda move-only.
    std::shared_future<void> released = release.get_future().share();
    WaitUntilIdle();
    // Only the first call blocks. Later frames must pass straight through, and a second set_value
    // on the same promise would throw. Returning true keeps the callback registered.
    session.SetRuntimeFrameCallback(1, [&entered, released, first = true](std::uint64_t, double) mutable {
        if (first)
        {
            first = false;
            entered.set_value();
            released.wait();
        }
        return true;
    });
    // The clock is advanced by hand because NextFrame would wait for a frame that cannot be
    // published until the callback is released.
    clock->Advance(16'666'666);
    // From here on the render thread is known to be inside the callback.
    entered.get_future().wait();
    // The rate in use returns without touching the busy render thread.
    session.UpdateFrameRate(60, 1);
    // The release has to come before the next call: a real change of rate needs the render thread,
    // and the test would then wait for a callback that waits for the test.
    release.set_value();
    session.UpdateFrameRate(30000, 1001);
    EXPECT_EQ(session.FrameRateSnapshot(), std::make_pair(30000u, 1001u));
    NextFrame();
    // After a change the render clock is the whole frame count taken at the new rate, not a sum
    // over old and new intervals. Three frames, for instance, read 3 * 1001 / 30000 s =
    // 100,100,000 ns, although the first ones ran at 60/1.
    EXPECT_EQ(session.RenderClockNanoseconds(),
              Orvex::Native::Graphics::RenderClockNanoseconds(session.RenderedFrames(), 30000, 1001));
    EXPECT_EQ(ThrownBy([&] { session.UpdateFrameRate(4294967295u, 1); }).message, kRateMessage);
    // The refused rate left the one in use untouched.
    EXPECT_EQ(session.FrameRateSnapshot(), std::make_pair(30000u, 1001u));
}

TEST_F(GraphicsSessionCore, RuntimeFrameCallbacksRunInKeyOrderUntilTheyDecline)
{
    EXPECT_EQ(ThrownBy([&] { session.SetRuntimeFrameCallback(1, [](std::uint64_t, double) { return true; }); })
                  .message,
              "GraphicsSession must be started before registering runtime frame callbacks.");
    StartAt(30000, 1001);
    // The callbacks write the list on the render thread while the list belongs to the test thread,
    // so both sides take this mutex.
    std::mutex mutex;
    std::vector<std::tuple<std::uint64_t, std::uint64_t, double>> calls; // key, frame, seconds
    // Makes a callback that logs its call and returns keep. The key and the flag are captured by
    // value because they are parameters of this outer lambda and are gone once it returns; the
    // list and the mutex outlive the frames and go by reference.
    const auto recorder = [&](std::uint64_t key, bool keep) {
        return [&, key, keep](std::uint64_t frame, double seconds) {
            std::lock_guard guard(mutex);
            calls.emplace_back(key, frame, seconds);
            return keep;
        };
    };
    // Frame 1 is over at this point, so frame 2 is the first that can see any of the
    // registrations.
    WaitUntilIdle();
    // Keys are registered out of order, 9 before 4, so the expected order 4, 9 cannot come from
    // the order of registration.
    session.SetRuntimeFrameCallback(9, recorder(9, true));
    session.SetRuntimeFrameCallback(4, recorder(4, false));
    // Key 6 runs between 4 and 9. Its exception must not end the render thread or keep key 9 from
    // being called in the same frame.
    session.SetRuntimeFrameCallback(6, [](std::uint64_t, double) -> bool { throw std::runtime_error("callback"); });
    // Set and removed before a frame: never called.
    session.SetRuntimeFrameCallback(7, recorder(7, true));
    session.RemoveRuntimeFrameCallback(7);
    // An empty callback removes the key.
    session.SetRuntimeFrameCallback(5, recorder(5, true));
    session.SetRuntimeFrameCallback(5, nullptr);
    NextFrame();
    NextFrame();
    std::lock_guard guard(mutex);
    // The callback's seconds are frame * denominator / numerator, about 0.0667 for frame 2 at
    // 30000/1001. The tuples are compared exactly, without a tolerance.
    const double frame2 = 2.0 * 1001.0 / 30000.0;
    const double frame3 = 3.0 * 1001.0 / 30000.0;
    // Key 4 returned false in frame 2 and is missing from frame 3; key 9 returned true and is
    // called in both.
    EXPECT_EQ(calls, (std::vector<std::tuple<std::uint64_t, std::uint64_t, double>>{
                         {4, 2, frame2}, {9, 2, frame2}, {9, 3, frame3}}));
}

TEST_F(GraphicsSessionCore, RemovingACallbackWithoutARenderThreadActsAtOnce)
{
    // Without a started session the removal cannot post and must not throw.
    session.RemoveRuntimeFrameCallback(3);
    // An empty id is accepted for removal, although UpdateDesignerRenderState refuses it.
    session.RemoveDesignerRenderState(L"");
    session.RemoveDesignerRenderState(L"doc");
    session.ClearMotionDesignerRenderStateProvider();
    session.ClearAudioFrameProviders();
}

TEST_F(GraphicsSessionCore, RefusesInvalidDesignerRenderStates)
{
    StartAt(60, 1);
    MotionDesignerRenderState valid;
    valid.valid = true;
    valid.canvasWidth = 320;
    valid.canvasHeight = 180;
    // The unchanged state must be accepted first. Only then does each refusal below prove that its
    // one change is the cause.
    session.UpdateDesignerRenderState(L"doc", valid);

    // Copies the valid state and applies one change, so no case inherits the change of another.
    const auto with = [&](auto change) {
        MotionDesignerRenderState state = valid;
        change(state);
        return state;
    };
    const std::vector<std::pair<std::wstring, MotionDesignerRenderState>> invalid = {
        {L"", valid},
        {L"doc", with([](MotionDesignerRenderState& s) { s.valid = false; })},
        {L"doc", with([](MotionDesignerRenderState& s) { s.canvasWidth = 0; })},
        {L"doc", with([](MotionDesignerRenderState& s) { s.canvasHeight = 0; })},
    };
    for (const auto& [id, state] : invalid)
    {
        EXPECT_EQ(ThrownBy([&] { session.UpdateDesignerRenderState(id, state); }).message,
                  "Designer render state is invalid.");
    }
}

TEST_F(GraphicsSessionCore, ProvidersNeedAStartedSession)
{
    EXPECT_EQ(ThrownBy([&] { session.SetMotionDesignerRenderStateProvider({}); }).message,
              "GraphicsSession must be started before registering a Viruzi Dedovazu render-state provider.");
    EXPECT_EQ(ThrownBy([&] {
                  session.SetAudioFrameProviders([](SceneRenderAudioMeterFrame&) { return true; }, {});
              }).message,
              "GraphicsSession must be started before registering an audio meter provider.");
    // Without a running thread the designer table refuses the post.
    MotionDesignerRenderState state;
    // The state is a valid one, so the refusal can only come from the missing render thread and
    // not from the state's own checks.
    state.valid = true;
    state.canvasWidth = 2;
    state.canvasHeight = 2;
    EXPECT_EQ(ThrownBy([&] { session.UpdateDesignerRenderState(L"doc", state); }).message,
              "Graphics render thread is not accepting work.");
}

// Builds a media time of value * numerator / denominator seconds. The defaults for flags and size
// are ones the conversion accepts, so a test case only names them when it wants to vary them.
OrvexRuntimeMediaTime MediaTime(std::int64_t value, std::uint32_t numerator, std::uint32_t denominator,
                                std::uint32_t flags = 8, std::uint32_t size = 32)
{
    OrvexRuntimeMediaTime time{};
    time.size = size;
    time.value = value;
    time.timebaseNumerator = numerator;
    time.timebaseDenominator = denominator;
    time.flags = flags;
    return time;
}

TEST_F(GraphicsSessionCore, AMediaClockThatStopsStopsTheFrames)
{
    StartAt(60, 1);
    std::atomic<std::int64_t> mediaSeconds{5};
    std::atomic<int> clockReads{0};
    // The meter provider only has to exist here. The second one supplies the media time that paces
    // the frames: 5 ticks of 1/1 s, so 5 s at first.
    session.SetAudioFrameProviders([](SceneRenderAudioMeterFrame&) { return true; },
                                   [&](const std::wstring&, OrvexRuntimeMediaTime& time) {
                                       time = MediaTime(mediaSeconds.load(), 1, 1);
                                       // Counted after the time is filled in, so a test that sees
                                       // the count rise knows that this reading was complete.
                                       ++clockReads;
                                       return true;
                                   });
    // The first reading of 5 s still renders a frame; only the repeated readings after it do not.
    NextFrame();
    const std::uint64_t rendered = session.RenderedFrames();
    // The media clock stands still: every deadline asks it, no frame is rendered.
    for (int step = 0; step < 3; ++step)
    {
        // Taken before the clock moves. Waiting for the count to change shows that the deadline
        // reached the provider; without that, the frame count could look unchanged merely because
        // the render thread had not woken yet.
        const int reads = clockReads.load();
        WaitUntilIdle();
        clock->Advance(16'666'666);
        while (clockReads.load() == reads)
        {
            std::this_thread::yield();
        }
    }
    EXPECT_EQ(session.RenderedFrames(), rendered);
    // It moves: frames resume.
    mediaSeconds = 6;
    NextFrame();
    // The media time jumped by a full second, which is 60 frames at this rate, yet one deadline
    // renders just one frame.
    EXPECT_EQ(session.RenderedFrames(), rendered + 1);
    // Without the providers the render thread paces itself again.
    session.ClearAudioFrameProviders();
    NextFrame();
    EXPECT_EQ(session.RenderedFrames(), rendered + 2);
}

TEST(GraphicsRenderClock, ConvertsOnlyUsableMediaTimes)
{
    // The nanoseconds are only compared when usable is true.
    struct Case
    {
        OrvexRuntimeMediaTime time;
        bool usable;
        std::uint64_t nanoseconds;
    };
    // 3003 ticks of 1/30000 s are 0.1001 s, or 100,100,000 ns. An extra flag beside 8 does no
    // harm, but flags without 8, a size of 24, a zero in the timebase or a negative value make the
    // time unusable. Two ticks of 1/3 ns are 0.67 ns and round to 1. The last case does not fit
    // into 64 bits as nanoseconds.
    const std::vector<Case> cases = {
        {MediaTime(3003, 1, 30000), true, 100'100'000},
        {MediaTime(3003, 1, 30000, 0), false, 0},
        {MediaTime(3003, 1, 30000, 8 | 1), true, 100'100'000},
        {MediaTime(3003, 1, 30000, 8, 24), false, 0},
        {MediaTime(3003, 0, 30000), false, 0},
        {MediaTime(3003, 1, 0), false, 0},
        {MediaTime(-1, 1, 1), false, 0},
        {MediaTime(0, 1, 1), true, 0},
        // 1/3 ns rounds to nearest.
        {MediaTime(2, 1, 3'000'000'000u), true, 1},
        {MediaTime(std::numeric_limits<std::int64_t>::max(), 2, 1), false, 0},
    };
    for (const Case& test : cases)
    {
        // Preset to a value that no case expects, so a conversion that returns true without
        // writing its result fails, even where the expected result is 0.
        std::uint64_t nanoseconds = 7;
        EXPECT_EQ(Orvex::Native::Graphics::MediaTimeToRenderClockNanoseconds(test.time, nanoseconds), test.usable)
            << test.time.value << " " << test.time.flags;
        if (test.usable)
        {
            EXPECT_EQ(nanoseconds, test.nanoseconds);
        }
    }
}

TEST(GraphicsRenderClock, CountsRenderedFramesAtTheRate)
{
    using Orvex::Native::Graphics::RenderClockNanoseconds;
    // 300 * 1001 / 30000 s is 10.01 s. The next check gives 16,666,666.67 ns, which rounds up.
    EXPECT_EQ(RenderClockNanoseconds(300, 30000, 1001), 10'010'000'000);
    EXPECT_EQ(RenderClockNanoseconds(1, 60, 1), 16'666'667);
    // A zero in either part of the rate yields 0 instead of a division by zero.
    EXPECT_EQ(RenderClockNanoseconds(300, 0, 1001), 0);
    EXPECT_EQ(RenderClockNanoseconds(300, 30000, 0), 0);
    // This frame count is itself above the signed 64-bit range and gives the largest signed value.
    // The last check uses a count that still fits, and only its nanoseconds do not.
    EXPECT_EQ(RenderClockNanoseconds(std::numeric_limits<std::uint64_t>::max(), 60, 1),
              std::numeric_limits<std::int64_t>::max());
    // Beyond the signed range after scaling: 0.
    EXPECT_EQ(RenderClockNanoseconds(std::numeric_limits<std::int64_t>::max(), 1, 1), 0);
}

SceneRenderSource MeteredSource(std::wstring id, std::uint64_t key)
{
    SceneRenderSource source;
    source.id = std::move(id);
    source.audioMeterKey = key;
    return source;
}

TEST(GraphicsAudioMeters, SamplesTheProviderAndClampsTheFirstEntryOfEachKey)
{
    using Orvex::Native::Graphics::ApplyAudioMeterFrame;
    using Orvex::Native::Graphics::SampleAudioMeterFrame;
    SceneRenderAudioMeterFrame meters;
    // Entries 0 and 3 are the ones that should reach a source. The levels of entry 0 lie outside
    // 0..1 on both sides to show the clamping.
    SampleAudioMeterFrame(
        [](SceneRenderAudioMeterFrame& frame) {
            frame.count = 4;
            frame.entries[0] = {7, -0.5f, 1.7f, false};
            frame.entries[1] = {7, 0.9f, 0.9f, false}; // the second entry of key 7 does not count
            frame.entries[2] = {8, 0.4f, 0.6f, true};  // inactive
            frame.entries[3] = {9, 0.25f, 0.5f, false};
            return true;
        },
        meters);
    // Source d has key 0 and source e has key 10; neither key has an entry in the frame.
    SharedList<SceneRenderSource> sources{MeteredSource(L"a", 7), MeteredSource(L"b", 8), MeteredSource(L"c", 9),
                                          MeteredSource(L"d", 0), MeteredSource(L"e", 10)};
    ApplyAudioMeterFrame(meters, sources);
    struct Expected
    {
        float level;
        float peak;
        bool hasMeter;
    };
    // Source a takes -0.5 and 1.7 clamped to 0 and 1, not the 0.9 of the later entry. Source b
    // matches only an inactive entry and counts as having no meter. Source c takes its values
    // unchanged.
    const std::vector<Expected> expected = {
        {0.0f, 1.0f, true}, {0.0f, 0.0f, false}, {0.25f, 0.5f, true}, {0.0f, 0.0f, false}, {0.0f, 0.0f, false}};
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(sources[i].audioLevelLeft, expected[i].level) << i;
        EXPECT_EQ(sources[i].audioLevelRight, expected[i].peak) << i;
        EXPECT_EQ(sources[i].hasAudioLevels, expected[i].hasMeter) << i;
    }
}

TEST(GraphicsAudioMeters, AnUnusableFrameGivesNoMeters)
{
    using Orvex::Native::Graphics::ApplyAudioMeterFrame;
    using Orvex::Native::Graphics::SampleAudioMeterFrame;
    // Entry 0 is filled in whatever the count and the result are, so a rejected frame leaves
    // something behind that must be cleared.
    const auto fill = [](std::uint32_t count, bool result) {
        return [count, result](SceneRenderAudioMeterFrame& frame) {
            frame.count = count;
            frame.entries[0] = {7, 0.5f, 0.5f, false};
            return result;
        };
    };
    // Four ways to fail: a count of 513, a false result, an exception and an empty function. None
    // of them may throw out of SampleAudioMeterFrame.
    const std::vector<std::function<bool(SceneRenderAudioMeterFrame&)>> providers = {
        fill(513, true), fill(1, false), [](SceneRenderAudioMeterFrame&) -> bool { throw std::runtime_error("x"); },
        nullptr};
    for (std::size_t i = 0; i < providers.size(); ++i)
    {
        SceneRenderAudioMeterFrame meters;
        // Key 7 matches the entry the providers write, so a leftover entry would show up as a
        // meter on this source.
        SharedList<SceneRenderSource> sources{MeteredSource(L"a", 7)};
        // The source had a meter in the last frame.
        sources.Edit(0).hasAudioLevels = true;
        sources.Edit(0).audioLevelLeft = 0.3f;
        SampleAudioMeterFrame(providers[i], meters);
        EXPECT_EQ(meters.count, 0u) << i;
        EXPECT_EQ(meters.entries[0].key, 0u) << i;
        ApplyAudioMeterFrame(meters, sources);
        EXPECT_FALSE(sources[0].hasAudioLevels) << i;
        // The old level of 0.3 is reset together with the flag.
        EXPECT_EQ(sources[0].audioLevelLeft, 0.0f) << i;
    }
}

TEST(GraphicsAudioMeters, LeavesUnchangedSourcesShared)
{
    // Source b has a meter key, but the empty frame has no entry for it and the source shows no
    // meter yet, so there is nothing to change.
    SharedList<SceneRenderSource> committed{MeteredSource(L"a", 0), MeteredSource(L"b", 5)};
    SharedList<SceneRenderSource> presented = committed;
    Orvex::Native::Graphics::ApplyAudioMeterFrame(SceneRenderAudioMeterFrame{}, presented);
    EXPECT_TRUE(presented.SharesStorageWith(committed));
}

} // namespace

namespace
{

using Orvex::Native::Graphics::DisplayFeedDescriptor;
using Orvex::Native::Graphics::MakeDisplayFeedOrderingWord;

TEST(GraphicsFeedOrders, EachSourceTakesTheSmallestOrderOfTheDisplaysShowingIt)
{
    using Orvex::Native::Graphics::AddFeedOrder;
    using Orvex::Native::Graphics::AssignFeedOrders;
    const std::wstring shown = L"camera";
    const std::wstring other = L"slides";
    Orvex::Native::Graphics::FeedOrderList orders;
    // The camera is shown with the orders 7, 3 and 9 and must end up with 3, whatever the order in
    // which they are added.
    AddFeedOrder(orders, shown, 7);
    AddFeedOrder(orders, other, 4);
    AddFeedOrder(orders, shown, 3);
    AddFeedOrder(orders, shown, 9);

    SceneRenderSource copy;
    copy.id = L"spotlight-copy";
    // A copy has no entry under its own id; it takes the order of the source it was made from.
    copy.originSourceId = shown;
    SceneRenderSource orphan;
    orphan.id = L"orphan-copy";
    orphan.originSourceId = L"gone";
    SceneRenderSource stale;
    stale.id = L"hidden";
    stale.feedOrder = 12; // ordered in an earlier frame, shown by no display now
    SceneRenderSource camera;
    camera.id = shown;
    SceneRenderSource slides;
    slides.id = other;
    SharedList<SceneRenderSource> sources{camera, slides, copy, orphan, stale};
    AssignFeedOrders(orders, sources);
    // The copy gets the camera's 3. The orphan's origin is in no list, and the stale source loses
    // its 12, so both get -1, the value for no order.
    const std::vector<std::int32_t> expected{3, 4, 3, -1, -1};
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(sources[i].feedOrder, expected[i]) << i;
    }

    // A frame that changes nothing shares every source.
    SharedList<SceneRenderSource> again = sources;
    AssignFeedOrders(orders, again);
    EXPECT_TRUE(again.SharesStorageWith(sources));
}

TEST(GraphicsFeedOrders, OrderedDisplaysDrawFirstAndTheOthersKeepTheirIdOrder)
{
    using Orvex::Native::Graphics::DisplayFeedRank;
    using Orvex::Native::Graphics::ShowingDisplay;
    // Builds a feed with the given order, or one whose word carries no order.
    const auto feedWithOrder = [](std::optional<std::uint32_t> order) {
        DisplayFeedDescriptor feed;
        feed.orderingWord = order ? MakeDisplayFeedOrderingWord(*order) : 0x000000FFu; // low byte unused
        return feed;
    };
    // Displays 1..5 in id order: orders 5, none, 2, none, 2.
    const std::vector<std::optional<std::uint32_t>> orders{5, std::nullopt, 2, std::nullopt, 2};
    std::vector<ShowingDisplay> displays;
    for (std::size_t i = 0; i < orders.size(); ++i)
    {
        // The id is the position plus one, so the list starts out in id order.
        displays.push_back({i + 1, nullptr, DisplayFeedRank(feedWithOrder(orders[i]))});
    }
    Orvex::Native::Graphics::SortShowingDisplays(displays);
    std::vector<std::uint64_t> ids;
    for (const ShowingDisplay& display : displays)
    {
        ids.push_back(display.id);
    }
    // Displays 3 and 5 share order 2 and stay in id order, display 1 follows with order 5, and 2
    // and 4 come last because they have none.
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{3, 5, 1, 2, 4}));
    // The largest order still comes before a display without one.
    EXPECT_LT(DisplayFeedRank(feedWithOrder(0x7FFFFF)), DisplayFeedRank(feedWithOrder(std::nullopt)));
    // The order survives being packed into the ordering word and read back.
    EXPECT_EQ(Orvex::Native::Graphics::DisplayFeedOrder(feedWithOrder(0x7FFFFF)), 0x7FFFFFu);
}

} // namespace
