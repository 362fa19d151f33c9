// The capture sources' shared lifecycle, on a scripted capture class: one worker per
// activation, the restart rule of settings changes, the cleared frame, health texts,
// stopping a worker that will not stop, and the re-select command.

#include "runtime/av/VideoFormat.h"
#include "runtime/media/capture/PortableCaptureProviderBase.h"
#include "tests/capture/support/CaptureSourceSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

using namespace Orvex::Native::Media::Capture;
using namespace Orvex::Tests::Capture;
using namespace std::chrono_literals;
using Providers::SourceProviderHealthState;
using Providers::SourceProviderResult;
using Providers::SourceProviderSettings;

namespace
{

// What the scripted class saw and does; shared so that it outlives the instance.
struct Script
{
    // Counts the loops that were entered, so a test can tell a restart (2) from a worker that kept
    // running (1).
    std::atomic<int> workersStarted{0};
    std::atomic<bool> failConfigure{false};
    // The loop ends by itself with this code (0: it waits for stop).
    std::atomic<std::uint32_t> endWithCode{0};
    // Keeps the loop from looking at stop requests; released is then the only way out of it.
    std::atomic<bool> ignoreStop{false};
    std::atomic<bool> released{false};
    std::atomic<bool> loopEnded{false};
    std::atomic<bool> destroyed{false};
    // Guards the list below; the other members are atomic because the worker and the test use them
    // at the same time.
    std::mutex mutex;
    std::vector<std::wstring> healthAtActivation;
};

// Plugs the script into the hooks of the base class, which runs the lifecycle, the health and the
// worker. Configuration and the check of the sinks only answer and record; CaptureLoop is the body
// of the worker and either fails at once, waits for a stop, or hangs until the test releases it.
class ScriptedCapture final : public PortableCaptureProviderBase
{
public:
    ScriptedCapture(Providers::SourceProviderCreateContext context, std::shared_ptr<Script> script)
        : PortableCaptureProviderBase(std::move(context), {}), script_(std::move(script))
    {
    }
    // The flag lives in the shared script, so it can still be read when the instance is gone.
    ~ScriptedCapture() override { script_->destroyed = true; }

    using PortableCaptureProviderBase::MarkFailure;

protected:
    SourceProviderResult ConfigureLocked() override
    {
        return script_->failConfigure ? Failure(1, L"Scripted configuration failed.") : Providers::OkProviderResult();
    }
    SourceProviderResult ValidateSinksLocked() const override
    {
        std::lock_guard lock(script_->mutex);
        // Notes the status before activation replaces it; the restart test reads the update's text
        // here, which the health no longer shows once the source is live.
        script_->healthAtActivation.push_back(HealthLocked().statusText);
        return Providers::OkProviderResult();
    }
    void CaptureLoop() override
    {
        script_->workersStarted.fetch_add(1);
        if (const std::uint32_t code = script_->endWithCode.load(); code != 0)
        {
            // Ends through the base class, which turns the result into the failed health, and
            // leaves loopEnded unset.
            FailAndStop(Failure(code, L"Scripted capture ended."));
            return;
        }
        // Both flags are read on each pass. While stops are ignored WaitForStop is not called at
        // all, so a stop request goes unnoticed until released is set.
        while (script_->ignoreStop ? !script_->released.load() : !WaitForStop(5ms))
        {
            std::this_thread::sleep_for(1ms);
        }
        script_->loopEnded = true;
    }

private:
    std::shared_ptr<Script> script_;
};

class CaptureSourceBaseTest : public ::testing::Test
{
protected:
    // Kept instances are stopped before the sink goes.
    std::shared_ptr<ScriptedCapture> Make(std::uint32_t sourceType = 3, SourceProviderSettings settings = {},
                                          bool keep = true)
    {
        auto instance =
            std::make_shared<ScriptedCapture>(CaptureContext(L"DisplayCapture", sourceType, settings), script);
        instance->AttachVideoSink(sink);
        // Not kept, the caller holds the only reference, which the test of letting go depends on.
        if (keep)
        {
            kept.push_back(instance);
        }
        return instance;
    }

    // Returns once a worker has counted itself in, so callers can rely on a count of 1. The checks
    // are EXPECT because ASSERT cannot be used in a function that returns a value.
    std::shared_ptr<ScriptedCapture> Running(SourceProviderSettings settings = {}, bool keep = true)
    {
        auto instance = Make(3, std::move(settings), keep);
        EXPECT_TRUE(instance->Show().Succeeded());
        EXPECT_TRUE(instance->Activate().Succeeded());
        EXPECT_TRUE(WaitUntil(10s, [&] { return script->workersStarted.load() >= 1; }));
        return instance;
    }

    void TearDown() override
    {
        // Comes first: a loop that ignores stops ends only through this flag, and Deactivate would
        // wait for it in vain.
        script->released = true;
        for (const auto& instance : kept)
        {
            EXPECT_TRUE(instance->Deactivate().Succeeded());
        }
        kept.clear();
    }

    std::shared_ptr<Script> script = std::make_shared<Script>();
    RecordingVideoSink sink;
    std::vector<std::shared_ptr<ScriptedCapture>> kept;
};

TEST(CaptureSourceRestartRule, OnlyGeometryAudioAndBehaviorChangesKeepTheWorker)
{
    const SourceProviderSettings base{TextSetting(L"displayId", L"display:1"), BoolSetting(L"captureCursor", true),
                                      IntSetting(L"geometry.videoWidth", 1280)};
    auto with = [&](Providers::SourceProviderSetting extra)
    {
        SourceProviderSettings settings = base;
        settings.push_back(std::move(extra));
        return settings;
    };
    // NaN differs from itself, so a setting that holds one counts as changed even against its own
    // copy.
    Providers::SourceProviderSetting nan;
    nan.key = L"zoom";
    nan.kind = Providers::SourceProviderSettingKind::Double;
    nan.doubleValue = std::numeric_limits<double>::quiet_NaN();
    // A kind the comparison does not know is not taken as equal, so it too counts as changed.
    Providers::SourceProviderSetting kind7;
    kind7.key = L"opaque";
    kind7.kind = static_cast<Providers::SourceProviderSettingKind>(7);
    struct Case
    {
        const char* name;
        SourceProviderSettings a;
        SourceProviderSettings b;
        bool equivalent;
    };
    SourceProviderSettings otherWidth = base;
    otherWidth[2].intValue = 1920;
    SourceProviderSettings otherCursor = base;
    otherCursor[1].boolValue = false;
    // Same key and a value of 1 for true, but another kind, which is enough to differ.
    SourceProviderSettings cursorAsInt = base;
    cursorAsInt[1] = IntSetting(L"captureCursor", 1);
    // Settings are matched by key, not by position.
    SourceProviderSettings reordered{base[2], base[1], base[0]};
    // Keys beginning with geometry, audio or behavior and a dot are left out on both sides. The
    // prefix is case-sensitive, so Audio.muted counts while audio.muted does not. The text of two
    // characters ending in a null must differ from the text of one, which a comparison up to the
    // first null would miss.
    const Case cases[] = {
        {"identical", base, base, true},
        {"video width", base, otherWidth, true},
        {"a video height only on one side", base, with(IntSetting(L"geometry.videoHeight", 720)), true},
        {"an audio setting", base, with(BoolSetting(L"audio.muted", true)), true},
        {"a behavior setting", base, with(TextSetting(L"behavior.onHide", L"stop")), true},
        {"reordered", base, reordered, true},
        {"a Boolean", base, otherCursor, false},
        {"a kind", base, cursorAsInt, false},
        {"a further setting", base, with(TextSetting(L"method", L"Automatic")), false},
        {"a key in another case", with(TextSetting(L"Audio.muted", L"x")), with(TextSetting(L"audio.muted", L"x")),
         false},
        {"a text by length", with(TextSetting(L"t", L"a")), with(TextSetting(L"t", std::wstring(L"a\0", 2))), false},
        {"NaN", with(nan), with(nan), false},
        {"kind 7 even unchanged", with(kind7), with(kind7), false},
    };
    for (const Case& test : cases)
    {
        EXPECT_EQ(CaptureSettingsEquivalent(test.a, test.b), test.equivalent) << test.name;
    }
}

TEST(CaptureSourceFrameInterval, TheShortestKnownFrameRateDecides)
{
    Providers::SourceProviderRuntimeRenderContext context;
    EXPECT_EQ(TargetFrameIntervalNanoseconds(context), 0);
    context.frameRateNumerator = 30000;
    context.frameRateDenominator = 1001;
    // 1,000,000,000 * 1001 / 30000 is 33,366,666.67; the fraction is cut off, not rounded.
    EXPECT_EQ(TargetFrameIntervalNanoseconds(context), 33'366'666);
    Providers::SourceProviderLayoutRenderContext faster;
    faster.frameRateNumerator = 60;
    faster.frameRateDenominator = 1;
    Providers::SourceProviderLayoutRenderContext unknown;
    // The context without a rate is passed over. Of 33,366,666 and 1,000,000,000 / 60 = 16,666,666
    // the shorter wins.
    context.layoutContexts = {unknown, faster};
    EXPECT_EQ(TargetFrameIntervalNanoseconds(context), 16'666'666);
    context.frameRateNumerator = 0;
    EXPECT_EQ(TargetFrameIntervalNanoseconds(context), 16'666'666);
    context.layoutContexts.clear();
    // A quarter of a nanosecond would be cut to 0, the value for an unknown rate, so this known
    // rate gives 1 instead.
    context.frameRateNumerator = 4'000'000'000u;
    context.frameRateDenominator = 1;
    EXPECT_EQ(TargetFrameIntervalNanoseconds(context), 1);
}

TEST_F(CaptureSourceBaseTest, ASecondActivateStartsNoSecondWorkerAndTheStatesFollowTheLifecycle)
{
    auto instance = Make();
    EXPECT_EQ(instance->Health().state, SourceProviderHealthState::Ready);
    EXPECT_EQ(instance->Health().statusText, L"Capture provider ready.");
    // Activate needs a Show first. The refusal leaves the health alone, and Deactivate succeeds
    // with no worker to stop.
    const SourceProviderResult early = instance->Activate();
    EXPECT_EQ(early.code, 1u);
    // Results naming the provider leave as the generic sentence.
    EXPECT_EQ(early.message, Providers::kGenericProviderStatusMessage);
    EXPECT_EQ(instance->Health().state, SourceProviderHealthState::Ready);
    EXPECT_TRUE(instance->Deactivate().Succeeded());

    ASSERT_TRUE(instance->Show().Succeeded());
    EXPECT_EQ(instance->Health().statusText, L"Capture provider target ready.");
    ASSERT_TRUE(instance->Activate().Succeeded());
    EXPECT_EQ(instance->Health().state, SourceProviderHealthState::Live);
    EXPECT_EQ(instance->Health().statusText, L"Capture provider active.");
    EXPECT_TRUE(instance->Activate().Succeeded());
    ASSERT_TRUE(WaitUntil(10s, [&] { return script->workersStarted.load() >= 1; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(script->workersStarted.load(), 1);

    ASSERT_TRUE(instance->Deactivate().Succeeded());
    EXPECT_TRUE(script->loopEnded.load());
    EXPECT_EQ(instance->Health().state, SourceProviderHealthState::Visible);
    EXPECT_EQ(instance->Health().statusText, L"Capture provider showing.");
    // A stopping worker clears the picture.
    EXPECT_EQ(sink.Cleared().size(), 1u);
    ASSERT_TRUE(instance->Hide().Succeeded());
    EXPECT_EQ(instance->Health().statusText, L"Capture provider hidden.");
    ASSERT_TRUE(instance->Destroy().Succeeded());
    EXPECT_EQ(instance->Health().state, SourceProviderHealthState::Closed);
    EXPECT_EQ(instance->Health().statusText, L"Capture provider destroyed.");
    const SourceProviderResult shownAfter = instance->Show();
    EXPECT_EQ(shownAfter.code, 7u);
    EXPECT_EQ(shownAfter.message, Providers::kGenericProviderStatusMessage);
    // Closed is final: Show and UpdateSettings both answer 7, this one with its own text.
    const SourceProviderResult closing = instance->UpdateSettings({TextSetting(L"displayId", L"x")}, {});
    EXPECT_EQ(closing.code, 7u);
    EXPECT_EQ(closing.message, L"Capture source is closing.");
}

TEST_F(CaptureSourceBaseTest, IgnoredChangesKeepTheWorkerAndOthersRestartItThroughTheUpdatedHealth)
{
    const SourceProviderSettings initial{TextSetting(L"displayId", L"display:1"),
                                         IntSetting(L"geometry.videoWidth", 1280)};
    auto instance = Running(initial);
    // The warning serves as a marker. A restart would put the health back to live, so finding it
    // unchanged shows that the worker was left alone.
    instance->MarkDegraded(Failure(4, L"Display is temporarily unavailable; reconnecting."));

    // Both lists differ from the initial one in ignored keys only. The loop variable hides the
    // fixture's list of the same name.
    for (const SourceProviderSettings& kept :
         {SourceProviderSettings{initial[0], IntSetting(L"geometry.videoWidth", 640)},
          SourceProviderSettings{initial[0], initial[1], BoolSetting(L"audio.monitor", true)}})
    {
        ASSERT_TRUE(instance->UpdateSettings(kept, {}).Succeeded());
        EXPECT_EQ(instance->Health().state, SourceProviderHealthState::Warning);
        EXPECT_EQ(script->workersStarted.load(), 1);
        EXPECT_FALSE(script->loopEnded.load());
    }

    ASSERT_TRUE(instance->UpdateSettings({TextSetting(L"displayId", L"display:2")}, {}).Succeeded());
    ASSERT_TRUE(WaitUntil(10s, [&] { return script->workersStarted.load() == 2; }));
    EXPECT_EQ(instance->Health().state, SourceProviderHealthState::Live);
    EXPECT_EQ(instance->Health().statusText, L"Capture provider active.");
    std::lock_guard lock(script->mutex);
    // Entry 0 comes from Running(), entry 1 from the restart.
    ASSERT_EQ(script->healthAtActivation.size(), 2u);
    EXPECT_EQ(script->healthAtActivation[1], L"Capture source settings updated.");
}

TEST_F(CaptureSourceBaseTest, ASettingOfAnUnknownKindRestartsEvenWhenUnchanged)
{
    Providers::SourceProviderSetting opaque;
    opaque.key = L"opaque";
    opaque.kind = static_cast<Providers::SourceProviderSettingKind>(7);
    auto instance = Running({opaque});
    ASSERT_TRUE(instance->UpdateSettings({opaque}, {}).Succeeded());
    ASSERT_TRUE(WaitUntil(10s, [&] { return script->workersStarted.load() == 2; }));
}

TEST_F(CaptureSourceBaseTest, AFailingConfigurationOnAnActiveSourceSubmitsTheClearedFrameAndStaysFailed)
{
    auto instance = Running({TextSetting(L"displayId", L"display:1")});
    // Set after the source is running, so the first configuration passed and only the update
    // fails.
    script->failConfigure = true;
    const SourceProviderResult failed = instance->UpdateSettings({TextSetting(L"displayId", L"display:2")}, {});
    EXPECT_EQ(failed.code, 1u);
    EXPECT_EQ(instance->Health().state, SourceProviderHealthState::Failed);
    EXPECT_EQ(instance->Health().statusText, failed.message);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(script->workersStarted.load(), 1);

    // One cleared frame as the worker stopped, one for the failure.
    const auto cleared = sink.Cleared();
    ASSERT_EQ(cleared.size(), 2u);
    unsigned char bytes[416];
    // Checking raw bytes pins the layout too: a moved field shows up as a wrong value at its
    // offset. The copied length of 416 is also the value expected at offset 0.
    std::memcpy(bytes, &cleared[1], sizeof(bytes));
    auto u32 = [&](std::size_t offset)
    {
        std::uint32_t value = 0;
        std::memcpy(&value, bytes + offset, 4);
        return value;
    };
    auto u64 = [&](std::size_t offset)
    {
        std::uint64_t value = 0;
        std::memcpy(&value, bytes + offset, 8);
        return value;
    };
    const std::pair<std::size_t, std::uint32_t> fields[] = {
        {0, 416},
        {4, 128},
        {8, 1},
        {12, 3},
        {16, 1},
        {20, 1},
        {24, 1},
        {28, 1},
        {32, 1},
        {36, 24},
        {40, 0},
        {44, 1},
        {48, 1},
        {52, 4},
        {56, 4},
        {280, 1},
        {284, 1'000'000'000},
        {288, 8},
        {312, 1},
        {316, 1'000'000'000},
        {344, 8},
        {348, 32},
    };
    for (const auto& [offset, value] : fields)
    {
        EXPECT_EQ(u32(offset), value) << "offset " << offset;
    }
    EXPECT_EQ(u64(264), 32u);
    EXPECT_EQ(u64(296), 32u);
    const auto now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    // The eight bytes at 272 hold a steady-clock time in nanoseconds: not later than now and less
    // than ten seconds old.
    EXPECT_LE(static_cast<std::int64_t>(u64(272)), now);
    EXPECT_GT(static_cast<std::int64_t>(u64(272)), now - 10'000'000'000);
    // Sequence numbers count up from 1 across the instance's frames.
    EXPECT_EQ(u64(328), 2u);
    std::size_t nonZero = 0;
    // Whatever was not checked above must be zero. The listed ranges follow the fields: 264 to 291
    // is two of eight bytes at 264 and 272, then three of four bytes at 280, 284 and 288. A field
    // that gains a value in the frame needs both a check and a range here.
    for (std::size_t offset = 0; offset < 416; ++offset)
    {
        const bool listed = offset < 60 || (offset >= 264 && offset < 292) || (offset >= 296 && offset < 304) ||
                            (offset >= 312 && offset < 320) || (offset >= 328 && offset < 336) ||
                            (offset >= 344 && offset < 352);
        nonZero += !listed && bytes[offset] != 0 ? 1 : 0;
    }
    EXPECT_EQ(nonZero, 0u);
}

TEST_F(CaptureSourceBaseTest, ASinkRefusingTheClearedFrameFailsTheSource)
{
    auto instance = Running();
    // Changed once the worker runs, so the refused frame is the one sent as it stops. Deactivate
    // still succeeds; the refusal shows only in the health.
    sink.clearedAnswer = ORVEX_RUNTIME_QUEUE_INVALID;
    ASSERT_TRUE(instance->Deactivate().Succeeded());
    EXPECT_EQ(instance->Health().state, SourceProviderHealthState::Failed);
    EXPECT_EQ(instance->Health().statusText, L"Capture source could not close cleanly.");
}

TEST_F(CaptureSourceBaseTest, DegradedAndRecoveredReportsNeverReplaceAFailure)
{
    auto instance = Running();
    // On a live source the reports do move the health to warning and back, which gives the second
    // half its meaning: after the failure the same two calls must change nothing.
    instance->MarkDegraded(Failure(4, L"Display is temporarily unavailable; reconnecting."));
    EXPECT_EQ(instance->Health().state, SourceProviderHealthState::Warning);
    EXPECT_EQ(instance->Health().statusText, L"Display is temporarily unavailable; reconnecting.");
    instance->MarkRecovered();
    EXPECT_EQ(instance->Health().state, SourceProviderHealthState::Live);
    EXPECT_EQ(instance->Health().statusText, L"Capture provider active.");
    instance->MarkFailure(Failure(8, L"Capture could not start."));
    instance->MarkDegraded(Failure(4, L"Display is temporarily unavailable; reconnecting."));
    instance->MarkRecovered();
    EXPECT_EQ(instance->Health().state, SourceProviderHealthState::Failed);
    EXPECT_EQ(instance->Health().statusText, L"Capture could not start.");
}

TEST_F(CaptureSourceBaseTest, AWorkerThatEndsByItselfLeavesTheFailureUntilTheNextActivate)
{
    script->endWithCode = 9;
    auto instance = Make();
    ASSERT_TRUE(instance->Show().Succeeded());
    ASSERT_TRUE(instance->Activate().Succeeded());
    ASSERT_TRUE(WaitUntil(10s, [&] { return instance->Health().state == SourceProviderHealthState::Failed; }));
    EXPECT_EQ(instance->Health().statusText, L"Scripted capture ended.");
    ASSERT_TRUE(sink.WaitForCleared(1));
    // Back to 0, or the second worker would end at once and the live state below would not hold.
    script->endWithCode = 0;
    ASSERT_TRUE(instance->Activate().Succeeded());
    ASSERT_TRUE(WaitUntil(10s, [&] { return script->workersStarted.load() == 2; }));
    EXPECT_EQ(instance->Health().state, SourceProviderHealthState::Live);
}

TEST_F(CaptureSourceBaseTest, DestroyWhileTheWorkerHangsIsRefusedAndTheInstanceStaysUsable)
{
    script->ignoreStop = true;
    auto instance = Running();
    const auto began = std::chrono::steady_clock::now();
    const SourceProviderResult refused = instance->Destroy();
    // Destroy must have waited for the worker before refusing, at least 1.9 s here.
    EXPECT_GE(std::chrono::steady_clock::now() - began, 1900ms);
    EXPECT_EQ(refused.code, 8u);
    EXPECT_EQ(refused.message, L"Capture source could not close yet.");
    EXPECT_NE(instance->Health().state, SourceProviderHealthState::Closed);
    // The refusal is not final: once the loop can end, the same call closes the source.
    script->released = true;
    ASSERT_TRUE(instance->Destroy().Succeeded());
    EXPECT_EQ(instance->Health().state, SourceProviderHealthState::Closed);
}

// Run under AddressSanitizer too: the worker goes on using the instance's state after
// its owner let go, and must find it alive.
TEST_F(CaptureSourceBaseTest, LettingGoOfAHangingSourceFreesNothingUnderItsWorker)
{
    script->ignoreStop = true;
    // Not kept by the fixture, so the handle has the only reference the test holds, and resetting
    // it lets go of the instance.
    auto handle = MakeCaptureProviderHandle(Running({}, false));
    handle.reset();
    EXPECT_FALSE(script->destroyed.load());
    EXPECT_FALSE(script->loopEnded.load());
    script->released = true;
    ASSERT_TRUE(WaitUntil(20s, [&] { return script->destroyed.load(); }));
    EXPECT_TRUE(script->loopEnded.load());
    // The worker's exit still reached the sink with the cleared frame.
    EXPECT_EQ(sink.Cleared().size(), 1u);
}

TEST_F(CaptureSourceBaseTest, ReselectingTheTargetAsksForTheSourceProperties)
{
    // Types 3 and 4 send the user to the properties with code 9; another command on the same
    // source gets code 1.
    for (const std::uint32_t type : {3u, 4u})
    {
        auto instance = Make(type);
        Providers::SourceProviderCommand command;
        command.kind = 142;
        const SourceProviderResult result = instance->ExecuteCommand(command);
        EXPECT_EQ(result.code, 9u);
        EXPECT_EQ(result.message, L"Choose the capture target in source properties.");
        command.kind = 140;
        EXPECT_EQ(instance->ExecuteCommand(command).code, 1u);
    }
    Providers::SourceProviderCommand command;
    command.kind = 142;
    // Only the type number differs from the instances above, and it alone changes the answer.
    const SourceProviderResult audio = Make(6)->ExecuteCommand(command);
    EXPECT_EQ(audio.code, 1u);
    EXPECT_NE(audio.message, L"Choose the capture target in source properties.");
}

TEST_F(CaptureSourceBaseTest, VisualCallbacksReadTheFrameIntervalAndReachTheSinkAndTheSelection)
{
    auto context = CaptureContext(L"DisplayCapture", 3);
    // Shared between this copy of the context and the one in the instance, so the test can read
    // what the callbacks store.
    context.captureConsent = std::make_shared<Providers::SourceProviderCaptureConsent>();
    bool leaseAsked = false;
    // Fails on purpose. The callback must turn the exception into a lease that is not available,
    // not let it reach the capture.
    context.gpuContextProvider = [&]() -> Orvex::Native::Core::GpuContextLease
    {
        leaseAsked = true;
        throw std::runtime_error("no device");
    };
    // Built without Make(), which would attach a sink; the first submission needs a source that
    // has none. Added to kept for TearDown.
    auto instance = std::make_shared<ScriptedCapture>(context, script);
    kept.push_back(instance);
    const PlatformVisualCaptureCallbacks callbacks = PortableCaptureProviderBase::VisualCallbacks(*instance);
    EXPECT_EQ(callbacks.targetFrameIntervalNanoseconds, 16'666'666);
    EXPECT_FALSE(callbacks.acquireGpuContext().Available());
    EXPECT_TRUE(leaseAsked);
    EXPECT_EQ(callbacks.nextFrameSequence(), 1u);
    EXPECT_EQ(callbacks.nextFrameSequence(), 2u);

    OrvexRuntimeGpuTextureFrameView view{};
    view.format = Orvex::Native::Runtime::Av::DescribeVideoFormat(
        ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 64, 32, ORVEX_RUNTIME_COLOR_SPACE_SRGB, ORVEX_RUNTIME_COLOR_RANGE_FULL,
        ORVEX_RUNTIME_TRANSFER_FUNCTION_SRGB);
    // With no sink attached the queue counts as closed. The same callbacks work after
    // AttachVideoSink, so the sink is looked up at each call.
    EXPECT_EQ(callbacks.submitGpuFrame(view, {}), ORVEX_RUNTIME_QUEUE_CLOSED);
    instance->AttachVideoSink(sink);
    EXPECT_EQ(callbacks.submitGpuFrame(view, {}), ORVEX_RUNTIME_QUEUE_ADMITTED);
    // A rectangle that covers the whole 64 by 32 frame is accepted just like an empty one.
    EXPECT_EQ(callbacks.submitGpuFrame(view, {0, 0, 64, 32}), ORVEX_RUNTIME_QUEUE_ADMITTED);
    // A part of a frame is only taken from a borrowed texture.
    EXPECT_EQ(callbacks.submitGpuFrame(view, {0, 0, 32, 32}), ORVEX_RUNTIME_QUEUE_INVALID);
    view.resource.flags = ORVEX_GPU_TEXTURE_FLAG_BORROWED;
    EXPECT_EQ(callbacks.submitGpuFrame(view, {0, 0, 32, 32}), ORVEX_RUNTIME_QUEUE_ADMITTED);
    // The two whole frames and the borrowed part; neither the early nor the refused submission
    // reached the sink.
    EXPECT_EQ(sink.Gpu().size(), 3u);

    callbacks.rememberSelectionToken("token-1", std::make_shared<int>(7));
    EXPECT_EQ(context.captureConsent->consentText, L"token-1");
    EXPECT_NE(context.captureConsent->consentHandle, nullptr);
    EXPECT_EQ(callbacks.takeSelectionToken(), "token-1");
    // Taking the token empties the text but leaves the handle in place.
    EXPECT_EQ(callbacks.takeSelectionToken(), "");
    EXPECT_NE(context.captureConsent->consentHandle, nullptr);
    // An empty token drops the handle too, although a new one is passed along.
    callbacks.rememberSelectionToken("", std::make_shared<int>(8));
    EXPECT_EQ(context.captureConsent->consentHandle, nullptr);
}

} // namespace
