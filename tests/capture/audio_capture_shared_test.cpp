/*
 * Tests the layer that lets several sessions share one capture worker per device, with a scripted
 * platform in place of real audio. A session resolves its device to a route key, offers it to the
 * sink and joins or starts the worker for that route; blocks fan out from the worker to the sinks,
 * and one combined answer goes back. The worker hook, the endpoint source and the diagnostics are
 * global to the process, so the fixture restores the hooks and tests compare counters with a
 * snapshot taken beforehand. Workers can outlast their sessions, which is why teardown releases
 * them and waits.
 */
#include "runtime/media/capture/CaptureCatalog.h"
#include "runtime/media/capture/SharedAudioCapture.h"
#include "tests/capture/support/RecordingAudioSink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Orvex::Native::Media::Capture;
using namespace Orvex::Tests::Capture;
using namespace std::chrono_literals;
namespace Providers = Orvex::Native::Runtime::Providers;

namespace
{

// The platform capture a worker runs, scripted: delivers a block every 5 ms until
// stopped, or hangs until released, or returns at once.
struct ScriptedPlatform
{
    // Read when a run starts, so a change affects the next run and not a delivery loop already
    // going.
    enum class Mode
    {
        Deliver,
        Hang,
        ReturnAtOnce,
    };
    std::atomic<Mode> mode{Mode::Deliver};
    // Ends runs in Hang mode; the other modes do not look at it.
    std::atomic<bool> released{false};
    // Counts how often a worker called the platform, which is how tests tell sharing from a second
    // capture.
    std::atomic<int> runs{0};
    // Guards endpoints and answers, which worker threads append to while a test reads them.
    std::mutex mutex;
    std::vector<std::wstring> endpoints;
    std::vector<OrvexRuntimeQueueAdmission> answers;
    // A negative value delivers without limit, 0 pauses, and a positive value is the number of
    // blocks still to send.
    std::atomic<int> blocksToSend{-1};
    std::vector<float> samples = std::vector<float>(960 * 2, 0.25f);

    Providers::SourceProviderResult Run(const AudioEndpointCaptureSettings& settings,
                                        const AudioCaptureCallbacks& callbacks)
    {
        // Counted before the mode is examined, so a test can wait for a run that then hangs.
        runs.fetch_add(1);
        {
            std::lock_guard lock(mutex);
            endpoints.push_back(settings.endpointId);
        }
        if (mode.load() == Mode::ReturnAtOnce)
        {
            return Providers::OkProviderResult();
        }
        if (mode.load() == Mode::Hang)
        {
            // Does not ask shouldStop: a capture that ignores the request to stop is just what the
            // quarantine test needs.
            while (!released.load())
            {
                std::this_thread::sleep_for(5ms);
            }
            return Providers::OkProviderResult();
        }
        // Reported once per delivering run; runs that hang or return at once never claim a
        // recovery.
        callbacks.recovered();
        while (!callbacks.shouldStop())
        {
            if (blocksToSend.load() != 0)
            {
                // Apart from size, frame count and number the block stays zeroed, as these tests
                // are about routing and counting and not about sound.
                OrvexRuntimeAudioBlockView block{};
                block.size = sizeof block;
                block.frameCount = 960;
                block.sequenceNumber = callbacks.nextFrameSequence();
                // The sink is called without holding the mutex, so a slow sink does not block a
                // test that reads the recorded values.
                const auto answer = callbacks.sink->SubmitAudioBlock(block, nullptr);
                {
                    std::lock_guard lock(mutex);
                    answers.push_back(answer);
                }
                if (blocksToSend.load() > 0)
                {
                    // Counted down after the answer is stored. An unlimited -1 is left alone, and
                    // a count of 1 gives exactly one block.
                    blocksToSend.fetch_sub(1);
                }
            }
            // The pause also sleeps here, so a new count or a stop request is noticed within about
            // 5 ms.
            std::this_thread::sleep_for(5ms);
        }
        return Providers::OkProviderResult();
    }
};

class AudioCaptureSharedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both hooks capture this fixture, so no worker may still be running when it is destroyed;
        // TearDown sees to that.
        ReplacePlatformAudioCaptureWorker([this](const AudioEndpointCaptureSettings& s, const AudioCaptureCallbacks& c)
                                          { return platform.Run(s, c); });
        CaptureCatalog::ReplaceAudioEndpointSource(
            [this](AudioCaptureEndpointKind kind)
            {
                std::lock_guard lock(endpointsMutex);
                std::vector<AudioEndpointDescriptor> ofKind;
                for (const auto& endpoint : endpoints)
                {
                    if (endpoint.kind == kind)
                    {
                        ofKind.push_back(endpoint);
                    }
                }
                return ofKind;
            });
        SetDefault(0);
    }

    void TearDown() override
    {
        // Set before waiting: a hung run would otherwise keep activeWorkers above zero for the
        // whole bound.
        platform.released = true;
        // Quarantined workers finish once released; wait so no thread outlives the test.
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (GetSharedAudioCaptureDiagnostics().activeWorkers != 0 && std::chrono::steady_clock::now() < end)
        {
            std::this_thread::sleep_for(10ms);
        }
        // The hooks are cleared after the wait, so workers that are finishing still find the
        // fixture's script.
        ReplacePlatformAudioCaptureWorker({});
        CaptureCatalog::ReplaceAudioEndpointSource({});
    }

    // Two input devices with ids unique to this test; `index` is the default one.
    void SetDefault(int index)
    {
        const std::wstring name = Unique();
        std::lock_guard lock(endpointsMutex);
        // The list is replaced in one step under the lock, so a lookup never sees two defaults or
        // none. The ids stay the same between calls, so calling this again moves the default and
        // resets any added entries.
        endpoints = {{name + L"-a", L"Input A", AudioCaptureEndpointKind::Input, index == 0, true},
                     {name + L"-b", L"Input B", AudioCaptureEndpointKind::Input, index == 1, true}};
    }

    std::wstring DeviceId(int index)
    {
        std::lock_guard lock(endpointsMutex);
        return endpoints[static_cast<std::size_t>(index)].endpointId;
    }

    static std::wstring Unique()
    {
        // There is a current test only while one is running, so this cannot be called from static
        // initialisation.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = std::string("dev-") + info->name();
        return std::wstring(name.begin(), name.end());
    }

    static AudioEndpointCaptureSettings Input(std::wstring id)
    {
        AudioEndpointCaptureSettings settings;
        settings.kind = AudioCaptureEndpointKind::Input;
        settings.endpointId = std::move(id);
        return settings;
    }

    ScriptedPlatform platform;
    std::mutex endpointsMutex;
    std::vector<AudioEndpointDescriptor> endpoints;
};

// A sink that also names its physical input, answering from a script.
class IdentitySink : public RecordingAudioSink, public Orvex::Native::Runtime::Av::IRuntimeAudioCaptureIdentitySink
{
public:
    explicit IdentitySink(std::uint32_t answer) : answer_(answer) {}
    // Records the id and the moment of each request, so the two lists have matching indexes and
    // the gaps between requests can be measured.
    std::uint32_t SetPhysicalAudioInputId(std::wstring id) override
    {
        std::lock_guard lock(mutex_);
        ids_.push_back(std::move(id));
        times_.push_back(std::chrono::steady_clock::now());
        return answer_;
    }
    std::vector<std::wstring> Ids()
    {
        std::lock_guard lock(mutex_);
        return ids_;
    }
    std::vector<std::chrono::steady_clock::time_point> Times()
    {
        std::lock_guard lock(mutex_);
        return times_;
    }

private:
    std::uint32_t answer_;
    std::mutex mutex_;
    std::vector<std::wstring> ids_;
    std::vector<std::chrono::steady_clock::time_point> times_;
};

// A sink whose answers are fixed, or that throws.
class FixedSink : public Orvex::Native::Runtime::Av::IRuntimeAudioSink
{
public:
    // A negative answer makes the sink throw; any other value is returned as it is.
    explicit FixedSink(int answer) : answer_(answer) {}
    OrvexRuntimeQueueAdmission SubmitAudioBlock(const OrvexRuntimeAudioBlockView&,
                                                const Orvex::Native::Runtime::Av::AudioPlaybackPosition*) override
    {
        // Counted before the throw, so a failing sink still shows that the block reached it.
        received.fetch_add(1);
        if (answer_ < 0)
        {
            throw std::runtime_error("sink failed");
        }
        return static_cast<OrvexRuntimeQueueAdmission>(answer_);
    }
    std::atomic<int> received{0};

private:
    int answer_;
};

bool WaitUntil(std::chrono::milliseconds limit, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tried before the clock, so one that already holds succeeds whatever the
    // limit.
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= end)
        {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

} // namespace

TEST(AudioCaptureSharedRoutes, RouteKeysFoldTheDeviceAndFollowTheDefault)
{
    // The expected key is the kind's number, a bar and the folded device id; built says whether a
    // key can be made at all.
    struct Case
    {
        AudioCaptureEndpointKind kind;
        std::wstring requested;
        std::wstring resolved;
        bool built;
        std::wstring routeKey;
        bool followsDefault;
    };
    // When the request means the default, the resolved device gives the key: a blank request
    // resolved to Pulse becomes 0|pulse. A named device gives its own key, trimmed and in lower
    // case, and the resolved value is ignored. A default that resolves to the word default or to
    // blanks names no device, and application capture is not keyed here, so those rows fail.
    const std::vector<Case> cases{
        {AudioCaptureEndpointKind::Input, L"", L"Pulse", true, L"0|pulse", true},
        {AudioCaptureEndpointKind::Input, L" DEFAULT\t", L"hw:CARD=X,DEV=0", true, L"0|hw:card=x,dev=0", true},
        {AudioCaptureEndpointKind::Output, L" Hw:Card=X ", L"ignored", true, L"1|hw:card=x", false},
        {AudioCaptureEndpointKind::Input, L"default", L"default", false, L"", false},
        {AudioCaptureEndpointKind::Input, L"", L"  ", false, L"", false},
        {AudioCaptureEndpointKind::Application, L"42", L"42", false, L"", false},
    };
    for (const Case& c : cases)
    {
        SharedAudioCaptureRouteIdentity identity;
        // Filled in beforehand to show that a failed build clears the old key and does not leave
        // it behind.
        identity.routeKey = L"left over";
        EXPECT_EQ(TryBuildSharedAudioCaptureRouteIdentity(c.kind, c.requested, c.resolved, identity), c.built)
            << std::string(c.requested.begin(), c.requested.end());
        EXPECT_EQ(identity.routeKey, c.routeKey);
        EXPECT_EQ(identity.captureKey, c.built ? L"capture:" + c.routeKey : L"");
        EXPECT_EQ(identity.followsDefault, c.followsDefault);
    }
}

TEST(AudioCaptureSharedGate, DrainingWaitsForDeliveriesInFlightWithinItsBound)
{
    SharedAudioCaptureAdmissionGate idle(true);
    // With nothing in flight even a bound of zero succeeds, and the gate admits nothing from then
    // on.
    EXPECT_TRUE(idle.DeactivateAndDrainFor(0));
    EXPECT_FALSE(idle.TryAcquire());

    SharedAudioCaptureAdmissionGate busy(true);
    // This admission is held on purpose, so the next drain has to run into its bound.
    ASSERT_TRUE(busy.TryAcquire());
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(busy.DeactivateAndDrainFor(100));
    EXPECT_GE(std::chrono::steady_clock::now() - before, 100ms);
    // The gate closes before it waits and stays closed after a timeout; only the wait has failed.
    EXPECT_FALSE(busy.Active());
    std::thread releaser(
        [&]
        {
            std::this_thread::sleep_for(50ms);
            busy.Release();
        });
    // Draining a closed gate again just waits for what is left. It should end soon after the
    // release at about 50 ms, far below the bound.
    EXPECT_TRUE(busy.DeactivateAndDrainFor(10000));
    // Joined before the gate goes out of scope, because the thread refers to it.
    releaser.join();
    EXPECT_EQ(busy.InFlight(), 0u);
}

TEST_F(AudioCaptureSharedTest, TheDefaultAndItsOwnIdShareOneWorkerAndEachCountsItsOwnSequence)
{
    const auto before = GetSharedAudioCaptureDiagnostics();
    RecordingAudioSink first;
    RecordingAudioSink second;
    RecordedCallbacks firstCallbacks;
    RecordedCallbacks secondCallbacks;
    // Different bases let the numbers show whose counter was used for a block.
    firstCallbacks.sequenceBase = 1000;
    secondCallbacks.sequenceBase = 2000;
    CaptureThread a([&] { return RunSharedAudioCaptureSession(Input(L"default"), firstCallbacks.Make(first)); },
                    &firstCallbacks.stop);
    // The first session must be delivering before the second starts, so that the second joins a
    // running worker.
    ASSERT_TRUE(first.WaitForBlocks(3));
    // Asks by id for the device that is currently the default, so both requests lead to the same
    // capture key.
    CaptureThread b([&] { return RunSharedAudioCaptureSession(Input(DeviceId(0)), secondCallbacks.Make(second)); },
                    &secondCallbacks.stop);
    ASSERT_TRUE(second.WaitForBlocks(5));
    const std::size_t firstCount = first.Blocks().size();
    // Five more blocks for the first sink prove that it goes on receiving after the second has
    // joined.
    ASSERT_TRUE(first.WaitForBlocks(firstCount + 5));
    firstCallbacks.stop = true;
    secondCallbacks.stop = true;
    ASSERT_TRUE(a.WaitDone());
    ASSERT_TRUE(b.WaitDone());
    EXPECT_TRUE(a.Result().Succeeded());
    EXPECT_TRUE(b.Result().Succeeded());
    EXPECT_EQ(platform.runs.load(), 1);
    const auto after = GetSharedAudioCaptureDiagnostics();
    EXPECT_EQ(after.workersStarted - before.workersStarted, 1u);
    for (const auto& [sink, base] : {std::pair{&first, 1000u}, std::pair{&second, 2000u}})
    {
        const auto blocks = sink->Blocks();
        for (std::size_t i = 0; i < blocks.size(); ++i)
        {
            // Numbers run without gaps from 1001 and from 2001, although both sinks are fed by one
            // worker and joined at different times.
            EXPECT_EQ(blocks[i].view.sequenceNumber, base + i + 1);
        }
    }
    // The blocks after the second joined reached both.
    EXPECT_GE(after.fanoutDeliveries - before.fanoutDeliveries, first.Blocks().size() + second.Blocks().size());
}

TEST_F(AudioCaptureSharedTest, TheLastSessionLeavingStopsTheWorkerAndANewOneStartsAnother)
{
    RecordingAudioSink sink;
    RecordedCallbacks callbacks;
    {
        // The inner scope ends this thread object before the next session starts on the same
        // device.
        CaptureThread session([&] { return RunSharedAudioCaptureSession(Input(DeviceId(1)), callbacks.Make(sink)); },
                              &callbacks.stop);
        ASSERT_TRUE(sink.WaitForBlocks(2));
        const auto stopping = std::chrono::steady_clock::now();
        callbacks.stop = true;
        ASSERT_TRUE(session.WaitDone());
        EXPECT_LT(std::chrono::steady_clock::now() - stopping, 2s);
        EXPECT_TRUE(session.Result().Succeeded());
    }
    // Checked without waiting: when the last session has returned, its worker must already have
    // ended.
    EXPECT_EQ(GetSharedAudioCaptureDiagnostics().activeWorkers, 0u);
    RecordingAudioSink again;
    RecordedCallbacks againCallbacks;
    CaptureThread session([&] { return RunSharedAudioCaptureSession(Input(DeviceId(1)), againCallbacks.Make(again)); },
                          &againCallbacks.stop);
    ASSERT_TRUE(again.WaitForBlocks(2));
    againCallbacks.stop = true;
    ASSERT_TRUE(session.WaitDone());
    // A second run shows that the stopped worker was not reused.
    EXPECT_EQ(platform.runs.load(), 2);
}

TEST_F(AudioCaptureSharedTest, ASinkThatRefusesTheDeviceIsToldOnceAndAskedAgainEvery250Milliseconds)
{
    const auto before = GetSharedAudioCaptureDiagnostics();
    // The answer 2 stands for a refusal of the device, and this sink gives it each time it is
    // asked.
    IdentitySink sink(2);
    RecordedCallbacks callbacks;
    CaptureThread session([&] { return RunSharedAudioCaptureSession(Input(DeviceId(0)), callbacks.Make(sink)); },
                          &callbacks.stop);
    // Four requests give three gaps to measure.
    ASSERT_TRUE(WaitUntil(10s, [&] { return sink.Ids().size() >= 4; }));
    callbacks.stop = true;
    ASSERT_TRUE(session.WaitDone());
    EXPECT_TRUE(session.Result().Succeeded());
    const auto degraded = callbacks.Degraded();
    // The consumer hears of the refusal once, although the sink is asked at least four times.
    ASSERT_EQ(degraded.size(), 1u);
    EXPECT_EQ(degraded[0].code, 3u);
    EXPECT_EQ(degraded[0].message, L"This audio device is already assigned to another filtered input.");
    const auto ids = sink.Ids();
    const auto times = sink.Times();
    // The key contains the id in lower case, so the expected text is folded the same way before it
    // is compared.
    std::wstring folded = DeviceId(0);
    for (auto& c : folded)
    {
        c = static_cast<wchar_t>(std::towlower(c));
    }
    EXPECT_EQ(ids[0], L"capture:0|" + folded);
    for (std::size_t i = 1; i < times.size(); ++i)
    {
        // 10 ms below the interval, to allow for timer rounding.
        EXPECT_GE(times[i] - times[i - 1], 240ms);
    }
    // The sink is asked for its consent before a worker is started, so a refused device is never
    // opened.
    EXPECT_EQ(platform.runs.load(), 0);
    EXPECT_GE(GetSharedAudioCaptureDiagnostics().rejectedSubscriptions - before.rejectedSubscriptions, ids.size());
}

TEST_F(AudioCaptureSharedTest, AnApplicationRouteIsKeyedByItsProcess)
{
    // A refusing sink is enough here: it is told the key, and no capture of the process has to
    // start.
    IdentitySink sink(2);
    RecordedCallbacks callbacks;
    AudioEndpointCaptureSettings settings;
    settings.kind = AudioCaptureEndpointKind::Application;
    settings.processId = 4321;
    CaptureThread session([&] { return RunSharedAudioCaptureSession(settings, callbacks.Make(sink)); },
                          &callbacks.stop);
    ASSERT_TRUE(WaitUntil(10s, [&] { return !sink.Ids().empty(); }));
    callbacks.stop = true;
    ASSERT_TRUE(session.WaitDone());
    EXPECT_EQ(sink.Ids()[0], L"capture:2|4321");

    settings.processId = 0;
    // The earlier callbacks are already stopped, and a stopped consumer returns success at once,
    // which would hide the failure expected here.
    RecordedCallbacks fresh;
    const auto failure = RunSharedAudioCaptureSession(settings, fresh.Make(sink));
    EXPECT_EQ(failure.code, 1u);
    EXPECT_EQ(failure.message, L"Application audio capture requires an application selection.");
}

TEST_F(AudioCaptureSharedTest, AWorkerThatWillNotStopIsQuarantinedAndRefusesNewSessionsUntilItEnds)
{
    platform.mode = ScriptedPlatform::Mode::Hang;
    const auto before = GetSharedAudioCaptureDiagnostics();
    RecordingAudioSink sink;
    RecordedCallbacks callbacks;
    CaptureThread session([&] { return RunSharedAudioCaptureSession(Input(DeviceId(0)), callbacks.Make(sink)); },
                          &callbacks.stop);
    // The worker must be inside the hanging call before the stop; otherwise the session might
    // leave without anything to quarantine.
    ASSERT_TRUE(WaitUntil(10s, [&] { return platform.runs.load() == 1; }));
    callbacks.stop = true;
    // The session gives up on the hung worker after a bounded wait and returns, and the result
    // says that the device is still closing.
    ASSERT_TRUE(session.WaitDone(10s));
    const auto leaving = session.Result();
    EXPECT_EQ(leaving.code, 8u);
    EXPECT_EQ(leaving.message, L"Audio input is still closing.");
    EXPECT_EQ(GetSharedAudioCaptureDiagnostics().quarantinedWorkers - before.quarantinedWorkers, 1u);

    RecordingAudioSink late;
    RecordedCallbacks lateCallbacks;
    CaptureThread refused([&] { return RunSharedAudioCaptureSession(Input(DeviceId(0)), lateCallbacks.Make(late)); },
                          &lateCallbacks.stop);
    // The late session is not ended by the refusal: it reports a degraded state and goes on
    // trying, which is why it can recover below.
    ASSERT_TRUE(lateCallbacks.WaitForDegraded(1));
    EXPECT_EQ(lateCallbacks.Degraded()[0].message, L"Audio input could not start because the device is still closing.");
    // Still one run: a second capture of the device is not opened beside the hung one.
    EXPECT_EQ(platform.runs.load(), 1);
    // Once the old capture ends, the route works again.
    platform.mode = ScriptedPlatform::Mode::Deliver;
    // The mode is changed before the release. In the other order a new worker could still start in
    // Hang mode and return at once instead of delivering.
    platform.released = true;
    ASSERT_TRUE(late.WaitForBlocks(2));
    EXPECT_EQ(lateCallbacks.recovered.load() >= 1, true);
    lateCallbacks.stop = true;
    ASSERT_TRUE(refused.WaitDone());
    EXPECT_TRUE(refused.Result().Succeeded());
    // The counter is a running total: it does not fall when the quarantined worker ends, and the
    // new worker adds nothing to it.
    EXPECT_EQ(GetSharedAudioCaptureDiagnostics().quarantinedWorkers - before.quarantinedWorkers, 1u);
}

TEST_F(AudioCaptureSharedTest, ADefaultDeviceChangeMovesTheSessionToTheNewDevice)
{
    const auto before = GetSharedAudioCaptureDiagnostics();
    RecordingAudioSink sink;
    RecordedCallbacks callbacks;
    // An empty id means the default device, so this session has to follow a change of it.
    CaptureThread session([&] { return RunSharedAudioCaptureSession(Input(L""), callbacks.Make(sink)); },
                          &callbacks.stop);
    ASSERT_TRUE(sink.WaitForBlocks(2));
    // Both ids stay in the list and only the flag moves, so the first device has not disappeared;
    // the change of default alone must trigger the move.
    SetDefault(1);
    ASSERT_TRUE(callbacks.WaitForDegraded(1));
    EXPECT_EQ(callbacks.Degraded()[0].message, L"Default audio device changed. Reconnecting.");
    ASSERT_TRUE(WaitUntil(10s, [&] { return platform.runs.load() == 2; }));
    ASSERT_TRUE(WaitUntil(10s, [&] { return callbacks.recovered.load() >= 1; }));
    callbacks.stop = true;
    ASSERT_TRUE(session.WaitDone());
    EXPECT_TRUE(session.Result().Succeeded());
    EXPECT_EQ(GetSharedAudioCaptureDiagnostics().defaultEndpointMigrations - before.defaultEndpointMigrations, 1u);
    std::lock_guard lock(platform.mutex);
    ASSERT_EQ(platform.endpoints.size(), 2u);
    // The second run was given the new device's own id, so the default had been resolved before
    // the platform was called.
    EXPECT_EQ(platform.endpoints[1], DeviceId(1));
}

TEST_F(AudioCaptureSharedTest, ACaptureThatEndsByItselfReconnectsItsSessions)
{
    platform.mode = ScriptedPlatform::Mode::ReturnAtOnce;
    RecordingAudioSink sink;
    RecordedCallbacks callbacks;
    CaptureThread session([&] { return RunSharedAudioCaptureSession(Input(DeviceId(0)), callbacks.Make(sink)); },
                          &callbacks.stop);
    ASSERT_TRUE(callbacks.WaitForDegraded(1));
    EXPECT_EQ(callbacks.Degraded()[0].code, 4u);
    EXPECT_EQ(callbacks.Degraded()[0].message, L"Audio capture is reconnecting.");
    // Three runs mean that the session has reconnected at least twice without help.
    ASSERT_TRUE(WaitUntil(10s, [&] { return platform.runs.load() >= 3; }));
    callbacks.stop = true;
    ASSERT_TRUE(session.WaitDone());
    EXPECT_TRUE(session.Result().Succeeded());
    // Every new worker is a successful attach, which the consumer hears as a recovery
    // before the next end is reported.
    const auto degraded = callbacks.Degraded();
    // With three reported ends there must be at least two recoveries between them; the last end
    // need not have one yet.
    EXPECT_GE(callbacks.recovered.load(), static_cast<int>(degraded.size()) - 1);
    // A run ends at most once, so there cannot be more reports than runs.
    EXPECT_LE(degraded.size(), static_cast<std::size_t>(platform.runs.load()));
    for (const auto& failure : degraded)
    {
        EXPECT_EQ(failure.message, L"Audio capture is reconnecting.");
    }
}

TEST_F(AudioCaptureSharedTest, TheFanOutAnswersWithTheBestAnswerOfItsSubscribers)
{
    struct Case
    {
        int first;
        int second;
        OrvexRuntimeQueueAdmission expected;
    };
    // The expected values rank 0 best, then 1, then 3, and 2 last. A sink that throws counts as 3:
    // beside a 2 the result is 3, while beside a 1 the result is 1.
    const std::vector<Case> cases{{1, 0, 0}, {1, 2, 1}, {-1, 2, 3}, {-1, 1, 1}, {2, 2, 2}};
    int index = 0;
    for (const Case& c : cases)
    {
        // Delivery is paused until both sinks have joined; otherwise an early block could reach
        // just the first and give its answer alone.
        platform.blocksToSend = 0;
        {
            std::lock_guard lock(platform.mutex);
            platform.answers.clear();
        }
        // A fresh id per case gives each one its own route and worker, so nothing carries over
        // from the case before.
        const std::wstring id = DeviceId(0) + L"-" + std::to_wstring(index++);
        {
            std::lock_guard lock(endpointsMutex);
            endpoints.push_back({id, L"Case", AudioCaptureEndpointKind::Input, false, true});
        }
        FixedSink first(c.first);
        FixedSink second(c.second);
        RecordedCallbacks firstCallbacks;
        RecordedCallbacks secondCallbacks;
        CaptureThread a([&] { return RunSharedAudioCaptureSession(Input(id), firstCallbacks.Make(first)); },
                        &firstCallbacks.stop);
        ASSERT_TRUE(WaitUntil(10s, [&] { return GetSharedAudioCaptureDiagnostics().activeSubscriptions >= 1; }));
        CaptureThread b([&] { return RunSharedAudioCaptureSession(Input(id), secondCallbacks.Make(second)); },
                        &secondCallbacks.stop);
        ASSERT_TRUE(WaitUntil(10s, [&] { return GetSharedAudioCaptureDiagnostics().activeSubscriptions >= 2; }));
        // Exactly one block is sent, so there is a single combined answer and each sink's count
        // can be compared with 1.
        platform.blocksToSend = 1;
        ASSERT_TRUE(WaitUntil(10s,
                              [&]
                              {
                                  std::lock_guard lock(platform.mutex);
                                  return !platform.answers.empty();
                              }));
        {
            std::lock_guard lock(platform.mutex);
            EXPECT_EQ(platform.answers[0], c.expected) << c.first << "/" << c.second;
        }
        // Both counts are 1 even where the first sink throws, so one failing subscriber does not
        // keep the block from the others.
        EXPECT_EQ(first.received.load(), 1);
        EXPECT_EQ(second.received.load(), 1);
        firstCallbacks.stop = true;
        secondCallbacks.stop = true;
        ASSERT_TRUE(a.WaitDone());
        ASSERT_TRUE(b.WaitDone());
    }
}

TEST_F(AudioCaptureSharedTest, IncompleteCallbacksAndAnAlreadyStoppedConsumerNeverReachAWorker)
{
    RecordingAudioSink sink;
    RecordedCallbacks callbacks;
    AudioCaptureCallbacks incomplete = callbacks.Make(sink);
    // Taking away a single callback is enough for the session to be refused as unable to start.
    incomplete.recovered = nullptr;
    // Called on the test's own thread, since neither of these sessions is expected to wait for
    // anything.
    const auto refused = RunSharedAudioCaptureSession(Input(DeviceId(0)), incomplete);
    EXPECT_EQ(refused.code, 1u);
    EXPECT_EQ(refused.message, L"Audio capture could not start.");
    callbacks.stop = true;
    // A consumer that has stopped beforehand is no failure: the session succeeds at once and opens
    // no device.
    EXPECT_TRUE(RunSharedAudioCaptureSession(Input(DeviceId(0)), callbacks.Make(sink)).Succeeded());
    EXPECT_EQ(platform.runs.load(), 0);
}
