// The capture coordinator against the real camera library with synthetic cameras:
// shared sessions, conflicting asks, reconnecting and restarting, and the frame
// callbacks called directly on a device record.
#include "runtime/av/VisualFrameDiagnostics.h"
#include "runtime/media/capture/camera/CameraCaptureCoordinator.h"
#include "tests/camera_sources/camera_source_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace
{

// Declared ahead because the device screen test uses it before its definition, which stands with
// the callback tests.
std::uint64_t CounterFailures(const std::wstring& owner, std::wstring_view operation);

namespace fs = std::filesystem;
using namespace Orvex::Native::Media::Capture::Camera;
using namespace Orvex::Tests::CameraSources;
using Orvex::Tests::Camera::SyntheticDevices;
using Clock = std::chrono::steady_clock;

// The real library under the file name that the binding accepts; PrepareRuntime takes this full
// path and not the folder.
fs::path RealLibrary()
{
    return fs::path(ORVEX_TEST_CAMERA_ROOTS) / "real" / "Orvex.Camera.Native.so";
}

// One format entry for a synthetic camera. The interval is the length of a frame in seconds as a
// fraction, so [1, 30] means 30 frames a second.
const std::string kYuyv30 = R"({"fourcc": "YUYV", "width": 64, "height": 48, "intervals": [[1, 30]]})";

// Only the device is named and the rest stays at its defaults. Such settings ask for nothing in
// particular, so they fit whatever session already runs on the camera.
CameraSourceSettings DeviceSettings(const std::wstring& deviceId)
{
    CameraSourceSettings settings;
    settings.deviceId = deviceId;
    return settings;
}

// Asks for an exact size and rate. The rate is a fraction, numerator over denominator, so 60 and 2
// ask for the same as 30 and 1.
CameraSourceSettings CustomSettings(const std::wstring& deviceId, std::int32_t width, std::int32_t height,
                                    std::int32_t numerator, std::int32_t denominator)
{
    CameraSourceSettings settings = DeviceSettings(deviceId);
    settings.resolutionFpsMode = CameraResolutionFpsMode::Custom;
    settings.width = width;
    settings.height = height;
    settings.fpsNumerator = numerator;
    settings.fpsDenominator = denominator;
    return settings;
}

// One source's side of a subscription.
struct Source
{
    // The subscription is given the addresses of the two sinks and a copy of the profile's values,
    // so it is built last. Members are initialised in the order of their declaration, not in the
    // order of this list.
    Source(std::wstring id, const CameraSourceSettings& settings)
        : profile(BuildCaptureProfile(settings, Lease())),
          subscription(std::make_shared<CameraCaptureSubscription>(std::move(id), &video, &audio, settings, profile))
    {
    }
    // The sinks go with this object: whatever the test left subscribed must not
    // deliver to them afterwards.
    ~Source()
    {
        // Unsubscribe sets the pointer it is given to null, so a test that passed this member
        // itself leaves nothing to close here.
        if (subscription)
        {
            // Waits for deliveries that are still running, but no longer than 7 seconds, so a
            // stuck callback cannot hang the test run here.
            subscription->CloseAndWaitUntil(Clock::now() + std::chrono::seconds(7));
        }
    }
    // A copy would share a subscription that still points at the sinks of the first object.
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    // Keep both sinks and the profile above the subscription: its construction uses all three, and
    // members are destroyed in reverse order, so the sinks outlive this reference to it.
    RecordingVideoSink video;
    RecordingAudioSink audio;
    CameraCaptureProfile profile;
    std::shared_ptr<CameraCaptureSubscription> subscription;
};

// Cuts each wide character down to a char, which is good enough for the ASCII messages shown when
// a check fails.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// The recovery work changes the state while a test is waiting, so it is read under the device's
// session mutex. The caller must not hold that mutex already.
std::int32_t DeviceState(CameraCaptureDevice& device)
{
    std::lock_guard lock(device.sessionMutex);
    return device.state;
}

// Each new callback binding gets a new epoch. The tests therefore read an unchanged value as the
// same session still running and a larger one as a reopened session.
std::uint64_t DeviceEpoch(CameraCaptureDevice& device)
{
    std::lock_guard lock(device.sessionMutex);
    return device.lastEpoch;
}

// In the order the camera numbered them, none twice. A camera on a loaded machine may
// skip numbers itself, before anything of ours sees the frame.
bool Increasing(const std::vector<std::uint32_t>& numbers)
{
    // Gaps are fine but repeats are not: 1, 3, 4 passes, while 1, 1 fails.
    for (std::size_t i = 1; i < numbers.size(); ++i)
    {
        if (numbers[i] <= numbers[i - 1])
        {
            return false;
        }
    }
    // An empty list counts as a failure, so a source that received nothing cannot pass the check.
    return !numbers.empty();
}

// Follows one camera from its first subscriber to its last: the second source joins the running
// session, the first one leaves without disturbing it, and only the last departure stops the
// camera.
TEST(CameraSourceCoordinator, SourcesOfOneCameraShareOneSessionAndEveryFrame)
{
    SyntheticDevices devices("[" + CameraJson("Desk", kYuyv30) + "]");
    CameraCaptureCoordinator coordinator(nullptr);
    ASSERT_TRUE(coordinator.PrepareRuntime(RealLibrary()).Succeeded());

    Source first(L"source-a", DeviceSettings(CameraId("Desk")));
    OrvexCameraNativeCapability format{};
    const auto subscribed = coordinator.Subscribe(first.subscription, first.profile, format);
    ASSERT_TRUE(subscribed.Succeeded()) << Narrow(subscribed.message);
    EXPECT_EQ(format.width, 64);
    EXPECT_EQ(format.height, 48);
    const std::shared_ptr<CameraCaptureDevice> device = coordinator.FindDevice(first.profile.matchKey);
    ASSERT_TRUE(device);
    // Remembered before the second source joins, so that the comparison afterwards shows whether
    // the session was reopened.
    const std::uint64_t epoch = DeviceEpoch(*device);
    ASSERT_TRUE(WaitUntil([&] { return first.video.Count() >= 3; }));

    // Another spelling of the same camera, asking for what already runs.
    Source second(L"source-b", CustomSettings(L"  " + CameraId("Desk") + L" ", 64, 48, 60, 2));
    // The id differs only by blanks around it, and 60/2 is the same rate as 30/1, so both the
    // device and the running format match.
    ASSERT_TRUE(coordinator.Subscribe(second.subscription, second.profile, format).Succeeded());
    EXPECT_EQ(DeviceEpoch(*device), epoch) << "a fitting subscriber must not restart the session";
    ASSERT_TRUE(WaitUntil([&] { return second.video.Count() >= 10; }));

    // The first list is copied before the second while frames keep coming, so the second may end
    // with newer numbers. The comparisons below are limited to the range that both lists can
    // cover.
    const std::vector<std::uint32_t> early = first.video.Numbers();
    const std::vector<std::uint32_t> late = second.video.Numbers();
    EXPECT_TRUE(Increasing(early));
    EXPECT_TRUE(Increasing(late));
    // While both are subscribed, each frame reaches both, and the fan-out drops none.
    EXPECT_EQ(first.subscription->droppedFrames.load() + second.subscription->droppedFrames.load(), 0u);
    for (const std::uint32_t number : late)
    {
        // With early holding 1 to 13 and late holding 4 to 14, frame 14 is left out here because
        // it may have arrived between the two copies.
        if (number <= early.back())
        {
            EXPECT_NE(std::find(early.begin(), early.end(), number), early.end()) << number;
        }
    }
    for (const std::uint32_t number : early)
    {
        // In the same example, frames 1 to 3 came before the second source joined and are left
        // out; 4 to 13 must be in both lists.
        if (number >= late.front() && number <= late.back())
        {
            EXPECT_NE(std::find(late.begin(), late.end(), number), late.end()) << number;
        }
    }
    EXPECT_EQ(first.video.Malformed() + second.video.Malformed(), 0u);
    EXPECT_EQ(first.subscription->State(), CameraSubscriptionState::Active);

    // A second pointer is passed because Unsubscribe sets its argument to null. The member stays
    // valid for the checks and for the destructor of the source.
    std::shared_ptr<CameraCaptureSubscription> leaving = first.subscription;
    ASSERT_TRUE(coordinator.Unsubscribe(leaving).Succeeded());
    EXPECT_FALSE(leaving);
    EXPECT_EQ(first.video.Clears(), 1u);
    // The other source is still subscribed, so the session must keep running; the growing count
    // below confirms that frames still arrive.
    EXPECT_EQ(DeviceState(*device), CameraCaptureDevice::Running);
    const std::size_t seen = second.video.Count();
    ASSERT_TRUE(WaitUntil([&] { return second.video.Count() > seen + 2; }));

    leaving = second.subscription;
    ASSERT_TRUE(coordinator.Unsubscribe(leaving).Succeeded());
    // With the last subscriber gone the device goes back to Idle, although its record still
    // exists.
    EXPECT_EQ(DeviceState(*device), CameraCaptureDevice::Idle);
    EXPECT_EQ(second.video.Clears(), 1u);
    const std::size_t stopped = second.video.Count();
    // At 30 frames a second this covers about three frame intervals, enough for a delivery that
    // wrongly went on to show up in the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(second.video.Count(), stopped) << "a closed subscription receives nothing";
}

// The first source fixes size, rate, format and buffering. Each case then joins with one change to
// those settings, and the running session is never reopened to please the newcomer.
TEST(CameraSourceCoordinator, ASubscriberAskingForOtherVideoSettingsIsRefused)
{
    SyntheticDevices devices("[" + CameraJson("Desk", kYuyv30) + "]");
    CameraCaptureCoordinator coordinator(nullptr);
    ASSERT_TRUE(coordinator.PrepareRuntime(RealLibrary()).Succeeded());
    CameraSourceSettings base = CustomSettings(CameraId("Desk"), 64, 48, 30, 1);
    base.videoFormat = 5;
    base.buffering = 2;
    Source first(L"first", base);
    OrvexCameraNativeCapability format{};
    ASSERT_TRUE(coordinator.Subscribe(first.subscription, first.profile, format).Succeeded());

    struct Case
    {
        const char* name;
        std::function<void(CameraSourceSettings&)> change;
        bool refused;
    };
    // Rates are compared by value, so 25/1 conflicts with 30/1 but 60/2 does not. Settings that
    // ask for nothing cannot conflict at all.
    const Case cases[] = {
        {"another width", [](CameraSourceSettings& s) { s.width = 32; }, true},
        {"another format", [](CameraSourceSettings& s) { s.videoFormat = 4; }, true},
        {"another buffering", [](CameraSourceSettings& s) { s.buffering = 1; }, true},
        {"25/1 against 30/1", [](CameraSourceSettings& s) { s.fpsNumerator = 25; }, true},
        {"60/2 equals 30/1", [](CameraSourceSettings& s) { s.fpsNumerator = 60, s.fpsDenominator = 2; }, false},
        {"no ask at all", [](CameraSourceSettings& s) { s = DeviceSettings(s.deviceId); }, false},
    };
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.name);
        // Each case starts again from a copy of the first source's settings, so that changes do
        // not add up from case to case.
        CameraSourceSettings settings = base;
        item.change(settings);
        Source second(L"second", settings);
        const auto result = coordinator.Subscribe(second.subscription, second.profile, format);
        if (item.refused)
        {
            EXPECT_EQ(result.code, 1u);
            EXPECT_EQ(result.messageKey, L"native.4cae23b4a01c5914");
            EXPECT_EQ(result.message, L"Camera is already in use with different video settings.");
        }
        else
        {
            ASSERT_TRUE(result.Succeeded()) << Narrow(result.message);
            // An accepted source leaves again before the next case, so each newcomer is compared
            // with the first source alone.
            ASSERT_TRUE(coordinator.Unsubscribe(second.subscription).Succeeded());
        }
    }
    // A refused subscriber left the device alone.
    const auto device = coordinator.FindDevice(first.profile.matchKey);
    ASSERT_TRUE(device);
    // Only the first source is left: the refused ones were never added, and the accepted ones have
    // unsubscribed.
    EXPECT_EQ(device->SubscribersSnapshot().size(), 1u);
    EXPECT_EQ(DeviceState(*device), CameraCaptureDevice::Running);
    // The source was declared after the coordinator and is therefore destroyed before it. Shutting
    // down first ends the deliveries while its sinks still exist.
    coordinator.Shutdown();
}

// Walks through the coordinator's life in order: subscribing before the library is prepared,
// preparing it, preparing it again with the same and with another path, and using the coordinator
// after Shutdown. Each refusal is identified by its message key.
TEST(CameraSourceCoordinator, TheLibraryIsPreparedOnceAndShutdownIsFinal)
{
    SyntheticDevices devices("[" + CameraJson("Desk", kYuyv30) + "]");
    CameraCaptureCoordinator coordinator(nullptr);
    Source source(L"early", DeviceSettings(CameraId("Desk")));
    OrvexCameraNativeCapability format{};
    const auto early = coordinator.Subscribe(source.subscription, source.profile, format);
    EXPECT_EQ(early.code, 1u);
    EXPECT_EQ(early.messageKey, L"native.1ee2e58ad3e1157d");
    EXPECT_EQ(early.message, L"Camera source must be shown before activation.");

    // An empty path is refused without using up the one preparation, as the next call shows.
    EXPECT_EQ(coordinator.PrepareRuntime({}).messageKey, L"native.CameraSourceProviders.e8892c913178");
    ASSERT_TRUE(coordinator.PrepareRuntime(RealLibrary()).Succeeded());
    std::wstring shouted = (RealLibrary().parent_path() / "." / "ORVEX.camera.NATIVE.so").wstring();
    std::transform(shouted.begin(), shouted.end(), shouted.begin(), [](wchar_t c) { return std::towupper(c); });
    // The path has an extra dot segment and is all in capitals, yet it counts as the library
    // already prepared. On a case-sensitive file system no such file exists, so the answer has to
    // come from comparing paths and not from opening the file.
    EXPECT_TRUE(coordinator.PrepareRuntime(fs::path(shouted)).Succeeded());
    const auto other =
        coordinator.PrepareRuntime(fs::path(ORVEX_TEST_CAMERA_ROOTS) / "standard" / "Orvex.Camera.Native.so");
    EXPECT_EQ(other.code, 1u);
    EXPECT_EQ(other.messageKey, L"native.07d85ed70284d5b9");
    EXPECT_EQ(other.message, L"Camera support is already active.");

    // This is the subscription that was refused at the start. The refusal did not close it, so it
    // can be used again.
    ASSERT_TRUE(coordinator.Subscribe(source.subscription, source.profile, format).Succeeded());
    ASSERT_TRUE(WaitUntil([&] { return source.video.Count() >= 1; }));
    coordinator.Shutdown();
    // A second Shutdown must do nothing more: the sink has still been cleared exactly once
    // afterwards.
    coordinator.Shutdown();
    EXPECT_TRUE(source.subscription->Closed());
    EXPECT_EQ(source.video.Clears(), 1u);

    EXPECT_EQ(coordinator.PrepareRuntime(RealLibrary()).messageKey, L"native.27e638952d8b6787");
    Source late(L"late", DeviceSettings(CameraId("Desk")));
    EXPECT_EQ(coordinator.Subscribe(late.subscription, late.profile, format).messageKey,
              L"native.CameraSourceProviders.64b804057e95");
    // An update after Shutdown is refused as well, but a null subscription keeps its own key even
    // then, as the next check shows.
    EXPECT_EQ(coordinator.UpdateSubscription(late.subscription, DeviceSettings(CameraId("Desk")), Lease()).messageKey,
              L"native.CameraSourceProviders.2860945dd4ed");
    EXPECT_EQ(coordinator.UpdateSubscription(nullptr, DeviceSettings(CameraId("Desk")), Lease()).messageKey,
              L"native.80f1b42a23012161");
}

// One subscription changes its settings step by step. The epoch shows whether the coordinator kept
// the session or reopened it.
TEST(CameraSourceCoordinator, AnUpdateKeepsOrReopensTheSessionAsTheNewAskNeeds)
{
    // Both formats have the same size and rate, so a change of the asked format is the only reason
    // for a new session.
    const std::string formats = kYuyv30 + R"(, {"fourcc": "NV12", "width": 64, "height": 48, "intervals": [[1, 30]]})";
    SyntheticDevices devices("[" + CameraJson("Desk", formats) + "]");
    CameraCaptureCoordinator coordinator(nullptr);
    ASSERT_TRUE(coordinator.PrepareRuntime(RealLibrary()).Succeeded());
    CameraSourceSettings settings = DeviceSettings(CameraId("Desk"));
    settings.videoFormat = 5;
    Source source(L"updated", settings);
    OrvexCameraNativeCapability format{};
    ASSERT_TRUE(coordinator.Subscribe(source.subscription, source.profile, format).Succeeded());
    const auto device = coordinator.FindDevice(source.profile.matchKey);
    const std::uint64_t epoch = DeviceEpoch(*device);

    settings.flipVertically = true;
    ASSERT_TRUE(coordinator.UpdateSubscription(source.subscription, settings, Lease()).Succeeded());
    // Flipping the picture does not concern what the camera captures, so the session stays open.
    EXPECT_EQ(DeviceEpoch(*device), epoch);
    EXPECT_TRUE(source.subscription->CaptureProfile().request.videoFormat == 5);

    settings.videoFormat = 4;
    ASSERT_TRUE(coordinator.UpdateSubscription(source.subscription, settings, Lease()).Succeeded());
    // The ask changed from format 5 to format 4, which the running session cannot serve. As this
    // is the only subscriber, the session may be reopened for it.
    EXPECT_GT(DeviceEpoch(*device), epoch);
    EXPECT_EQ(device->activeFormat.videoFormat, 4);

    // An update can change what is asked of the camera but not which camera it is; another device
    // id is refused.
    const auto elsewhere = coordinator.UpdateSubscription(source.subscription, DeviceSettings(L"v4l2:other"), Lease());
    EXPECT_EQ(elsewhere.messageKey, L"native.44a78d8365da4a50");

    // With a second source on the camera, an update may not ask for what it refuses.
    Source other(L"other", settings);
    // The settings ask for format 4 by now, which is what runs, so the second source can join.
    ASSERT_TRUE(coordinator.Subscribe(other.subscription, other.profile, format).Succeeded());
    CameraSourceSettings narrower = DeviceSettings(CameraId("Desk"));
    narrower.videoFormat = 5;
    // The same kind of change succeeded above while the source was alone. Now it would take format
    // 4 away from the other subscriber, so it is refused.
    const auto conflict = coordinator.UpdateSubscription(source.subscription, narrower, Lease());
    EXPECT_EQ(conflict.code, 1u);
    EXPECT_EQ(conflict.messageKey, L"native.CameraSourceProviders.868316e46298");
    EXPECT_EQ(source.subscription->CaptureProfile().request.videoFormat, 4) << "a refused update changes nothing";
    ASSERT_TRUE(coordinator.Unsubscribe(other.subscription).Succeeded());
    ASSERT_TRUE(coordinator.Unsubscribe(source.subscription).Succeeded());
}

// Separates two kinds of failed opening. One may pass with time, so Subscribe succeeds and the
// source stays registered; the other cannot, so Subscribe fails and keeps nothing.
TEST(CameraSourceCoordinator, ARefusedCaptureIsRetriedButAnUnsupportedAskIsNotKept)
{
    SyntheticDevices devices("[" + CameraJson("Desk", kYuyv30, R"(, "captureOpenError": "EACCES")") + "," +
                             CameraJson("Small", kYuyv30) + "]");
    CameraCaptureCoordinator coordinator(nullptr);
    ASSERT_TRUE(coordinator.PrepareRuntime(RealLibrary()).Succeeded());
    OrvexCameraNativeCapability format{};

    // A camera that refuses to capture may be released later: it is retried.
    Source refused(L"refused", DeviceSettings(CameraId("Desk")));
    // Success means only that the subscription was accepted. That no picture is coming yet can be
    // seen from the Degraded state.
    ASSERT_TRUE(coordinator.Subscribe(refused.subscription, refused.profile, format).Succeeded());
    EXPECT_EQ(refused.subscription->State(), CameraSubscriptionState::Degraded);
    EXPECT_EQ(coordinator.FindDevice(refused.profile.matchKey)->SubscribersSnapshot().size(), 1u);

    // A size the camera does not have is no temporary failure.
    Source unsupported(L"unsupported", CustomSettings(CameraId("Small"), 1920, 1080, 30, 1));
    // The camera offers 64x48 only, so trying 1920x1080 again could not help.
    const auto result = coordinator.Subscribe(unsupported.subscription, unsupported.profile, format);
    EXPECT_EQ(result.code, 1u);
    EXPECT_EQ(result.messageKey, L"native.10d0ed7eefceec9e");
    const auto device = coordinator.FindDevice(unsupported.profile.matchKey);
    ASSERT_TRUE(device);
    // The device record stays in the coordinator after the failed subscribe, but without a
    // subscriber that would give recovery a reason to go on.
    EXPECT_TRUE(device->SubscribersSnapshot().empty());
    EXPECT_NE(DeviceState(*device), CameraCaptureDevice::Running);
    coordinator.Shutdown();
}

// Records the schedule of the recovery attempts while the camera is missing, checks the growing
// delays, and then adds the camera to the list and waits for the first frames.
TEST(CameraSourceCoordinator, AMissingCameraIsRetriedWithBackOffUntilItIsPluggedBackIn)
{
    SyntheticDevices devices("[]");
    CameraCaptureCoordinator coordinator(nullptr);
    ASSERT_TRUE(coordinator.PrepareRuntime(RealLibrary()).Succeeded());
    Source source(L"unplugged", DeviceSettings(CameraId("Desk")));
    OrvexCameraNativeCapability format{};
    // Taken before the subscribe, so that it is no later than the first failed attempt and can
    // serve as the start of the first delay.
    const Clock::time_point subscribedAt = Clock::now();
    const auto subscribed = coordinator.Subscribe(source.subscription, source.profile, format);
    ASSERT_TRUE(subscribed.Succeeded()) << Narrow(subscribed.message);
    EXPECT_EQ(source.subscription->State(), CameraSubscriptionState::Degraded);
    EXPECT_EQ(source.subscription->Result().message, L"Camera is temporarily unavailable; reconnecting.");
    const auto device = coordinator.FindDevice(source.profile.matchKey);
    ASSERT_TRUE(device);

    // Each failed attempt schedules the next one its back-off later and doubles the
    // back-off up to 2 s; consecutive schedules are therefore at least that far apart.
    std::vector<std::pair<Clock::time_point, std::int64_t>> attempts;
    // The delay before each of the five attempts. The fifth schedule is made no sooner than 250 +
    // 500 + 1000 + 2000 = 3750 ms in, so the limit of 30 seconds leaves ample room on a slow
    // machine.
    const std::int64_t expectedDelays[] = {250, 500, 1000, 2000, 2000};
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            std::lock_guard lock(device->sessionMutex);
            // The test polls, so it sees one schedule many times and records it only when the time
            // changes. A back-off still at 250 has not been doubled by a failed attempt yet and is
            // not counted.
            if (device->nextRecoveryTime != CameraCaptureDevice::NotScheduled() &&
                (attempts.empty() || attempts.back().first != device->nextRecoveryTime) &&
                device->recoveryBackoffMs != 250)
            {
                attempts.emplace_back(device->nextRecoveryTime, device->recoveryBackoffMs);
            }
            return attempts.size() >= std::size(expectedDelays);
        },
        std::chrono::milliseconds(30000)));
    Clock::time_point previous = subscribedAt;
    for (std::size_t i = 0; i < std::size(expectedDelays); ++i)
    {
        SCOPED_TRACE(i);
        // The back-off is read after it was doubled for the following attempt. The first entry is
        // therefore 2 * 250 = 500, and the last two stay at 2000 instead of 4000.
        EXPECT_EQ(attempts[i].second, std::min<std::int64_t>(2 * expectedDelays[i], 2000));
        // Only a lower bound is checked, because a loaded machine may run an attempt late but
        // never early.
        EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(attempts[i].first - previous).count(),
                  expectedDelays[i]);
        previous = attempts[i].first;
    }
    EXPECT_EQ(source.subscription->State(), CameraSubscriptionState::Degraded);

    // The camera now appears in the list, and nobody subscribes again: a scheduled attempt has to
    // find it.
    devices.Rewrite("[" + CameraJson("Desk", kYuyv30) + "]");
    ASSERT_TRUE(WaitUntil([&] { return source.subscription->State() == CameraSubscriptionState::Active; }));
    EXPECT_GE(source.video.Count(), 1u);
    ASSERT_TRUE(coordinator.Unsubscribe(source.subscription).Succeeded());
}

// The camera stops after four frames without reporting an error. The coordinator has to notice the
// silence itself, write a line to the log and open a new session.
TEST(CameraSourceCoordinator, AStalledCameraIsRestartedAndTheLogSaysSo)
{
    SyntheticDevices devices("[" + CameraJson("Desk", kYuyv30, R"(, "stallAfterFrames": 4)") + "]");
    // The mutex and the lines are declared before the coordinator, so they outlive it; its log
    // function refers to both.
    std::mutex linesMutex;
    std::vector<std::wstring> lines;
    CameraCaptureCoordinator coordinator(
        [&](const wchar_t* line)
        {
            // The line is written while the test thread polls the same vector, so both sides take
            // the lock.
            std::lock_guard lock(linesMutex);
            lines.emplace_back(line);
        });
    ASSERT_TRUE(coordinator.PrepareRuntime(RealLibrary()).Succeeded());
    Source source(L"stalling", DeviceSettings(CameraId("Desk")));
    OrvexCameraNativeCapability format{};
    ASSERT_TRUE(coordinator.Subscribe(source.subscription, source.profile, format).Succeeded());
    ASSERT_TRUE(WaitUntil([&] { return source.video.Count() >= 4; }));
    const auto device = coordinator.FindDevice(source.profile.matchKey);
    // Noted as soon as the fourth frame is in. The restart needs at least 5000 ms of silence, so
    // this is still the epoch of the first session.
    const std::uint64_t epoch = DeviceEpoch(*device);

    ASSERT_TRUE(WaitUntil(
        [&]
        {
            std::lock_guard lock(linesMutex);
            return !lines.empty();
        },
        std::chrono::milliseconds(30000)));
    {
        std::lock_guard lock(linesMutex);
        const std::wstring prefix = L"Restarting camera after ";
        ASSERT_EQ(lines.front().rfind(prefix, 0), 0u) << Narrow(lines.front());
        // The number starts right after the prefix, and stoll stops at the first character that is
        // not a digit, so the rest of the line does not matter.
        EXPECT_GE(std::stoll(lines.front().substr(prefix.size())), 5000);
    }
    // The restarted session delivers again; its frame numbers start over.
    ASSERT_TRUE(WaitUntil([&] { return source.video.Count() >= 5 && DeviceEpoch(*device) > epoch; }));
    // Index 4 is the fifth frame received. The first session gave four, so this is the first frame
    // of the new session and carries number 1 again.
    EXPECT_EQ(source.video.Numbers()[4], 1u);
    ASSERT_TRUE(coordinator.Unsubscribe(source.subscription).Succeeded());
}

// Two cameras play the same JPEG pictures of 64x48. One announces that size and decodes for both
// its subscribers; the other announces 128x96, which makes its decoder fail.
TEST(CameraSourceCoordinator, MotionJpegIsDecodedOnceAndAFrameOfAnotherSizeRestartsTheSession)
{
    // Starts without cameras because the JPEG files have to exist before a device description can
    // name them.
    SyntheticDevices devices("[]");
    std::vector<fs::path> frames = devices.MakeJpegFrames(2, "64x48");
    ASSERT_EQ(frames.size(), 2u);
    // This text is placed inside a format object, after its intervals, so it carries the name and
    // the array but no braces of its own.
    const std::string payload = R"("frames": [")" + frames[0].string() + R"(", ")" + frames[1].string() + R"("])";
    devices.Rewrite("[" +
                    CameraJson("Jpeg", R"({"fourcc": "MJPG", "width": 64, "height": 48, "intervals": [[1, 30]], )" +
                                           payload + "}") +
                    ", " +
                    CameraJson("Odd", R"({"fourcc": "MJPG", "width": 128, "height": 96, "intervals": [[1, 30]], )" +
                                          payload + "}") +
                    "]");
    // Counts log lines of any kind. It must outlive the coordinator, whose log function refers to
    // it, so it is declared first.
    std::atomic<int> stallLines{0};
    CameraCaptureCoordinator coordinator([&](const wchar_t*) { stallLines.fetch_add(1); });
    ASSERT_TRUE(coordinator.PrepareRuntime(RealLibrary()).Succeeded());

    Source first(L"jpeg-a", DeviceSettings(CameraId("Jpeg")));
    Source second(L"jpeg-b", DeviceSettings(CameraId("Jpeg")));
    OrvexCameraNativeCapability format{};
    const auto subscribed = coordinator.Subscribe(first.subscription, first.profile, format);
    ASSERT_TRUE(subscribed.Succeeded()) << Narrow(subscribed.message);
    EXPECT_EQ(format.videoFormat, 6);
    ASSERT_TRUE(coordinator.Subscribe(second.subscription, second.profile, format).Succeeded());
    ASSERT_TRUE(WaitUntil([&] { return first.video.Count() >= 3 && second.video.Count() >= 3; }));
    // The second subscriber sees the size of the decoded pictures, not of the compressed packets.
    for (const auto& decoded : second.video.Formats())
    {
        EXPECT_EQ(decoded.width, 64u);
        EXPECT_EQ(decoded.height, 48u);
    }

    Source odd(L"jpeg-odd", DeviceSettings(CameraId("Odd")));
    // The subscribe succeeds because the announced format opens normally. The wrong size shows up
    // only when the first picture has been decoded.
    ASSERT_TRUE(coordinator.Subscribe(odd.subscription, odd.profile, format).Succeeded());
    const auto device = coordinator.FindDevice(odd.profile.matchKey);
    const std::uint64_t epoch = DeviceEpoch(*device);
    ASSERT_TRUE(WaitUntil([&] { return DeviceEpoch(*device) > epoch; }))
        << "a decoded frame of another size must make the recovery pass restart the session";
    EXPECT_EQ(stallLines.load(), 0) << "the restart is for the decoder failure, not for a stall";
    // The pictures of the wrong size never reach the sink, so the subscription has not become
    // Active either.
    EXPECT_EQ(odd.video.Count(), 0u);
    EXPECT_NE(odd.subscription->State(), CameraSubscriptionState::Active);
    // The sinks go before the coordinator: stop delivering to them first.
    coordinator.Shutdown();
}

// Uses a library that delivers two GPU frames and one sound block by itself. The checks follow the
// subscribe without waiting, so they rely on those deliveries being done when Subscribe returns.
TEST(CameraSourceCoordinator, ADeviceScreenSessionDeliversPicturesAndSoundThroughItsCallbacks)
{
    CameraCaptureCoordinator coordinator(nullptr);
    ASSERT_TRUE(coordinator.PrepareRuntime(fs::path(ORVEX_TEST_CAMERA_ROOTS) / "delivering" / "Orvex.Camera.Native.so")
                    .Succeeded());
    CameraSourceSettings settings = DeviceSettings(L"stand-in:1");
    // Marks the source as a device screen, whose picture and sound both come through the camera
    // session.
    settings.isAppleDeviceScreen = 1;
    Source screen(L"device-screen", settings);
    OrvexCameraNativeCapability format{};
    const auto subscribed = coordinator.Subscribe(screen.subscription, screen.profile, format);
    ASSERT_TRUE(subscribed.Succeeded()) << Narrow(subscribed.message);

    // The frame on the renderer's device arrives; the one on another device does not.
    const auto frames = screen.video.GpuFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].sequenceNumber, 1u);
    // The frame from the other device is not lost silently: it counts as dropped for the
    // subscription and as one failure under the id of the source.
    EXPECT_EQ(screen.subscription->droppedFrames.load(), 1u);
    EXPECT_EQ(CounterFailures(L"device-screen", L"Camera GPU capture adapter contract"), 1u);
    // A device screen's sound comes from its own session.
    const auto blocks = screen.audio.Blocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].planes[0].byteLength, 7680u);
    EXPECT_EQ(screen.subscription->State(), CameraSubscriptionState::Active);
    ASSERT_TRUE(coordinator.Unsubscribe(screen.subscription).Succeeded());
}

// A device record whose current session is the binding returned, with one subscriber.
struct DeliveringDevice
{
    // Does by hand what the callbacks need from an open session: a binding, its epoch published as
    // the current one, an open gate and a subscriber. No library or coordinator is involved, so
    // the tests call the static callbacks directly.
    explicit DeliveringDevice(std::wstring sourceId)
        : source(std::move(sourceId), DeviceSettings(L"v4l2:direct")), device(source.profile)
    {
        binding = device.NewBinding();
        // A callback compares the epoch of its binding with this value, so without the store even
        // the first frame would be refused as stale.
        device.callbackEpoch.store(binding->epoch);
        device.OpenCallbackGate();
        device.AddSubscriber(source.subscription);
    }

    // Declared before the device, which is built from its profile. Destruction runs the other way
    // round, so the device goes while the sinks still exist.
    Source source;
    CameraCaptureDevice device;
    CameraCaptureDevice::CallbackBinding* binding = nullptr;
};

struct CpuFrame
{
    // A small valid picture: 4 pixels of 2 bytes give a stride of 8, and two rows make 16 bytes,
    // exactly the four words.
    CpuFrame()
    {
        // The sink reads its frame number from the picture itself, so a delivered frame shows up
        // as 7 although the record's sequence is 1.
        std::fill(std::begin(words), std::end(words), 7u);
        record.format.width = 4;
        record.format.height = 2;
        record.format.pixelKind = ORVEX_CAMERA_PIXEL_YUY2;
        record.format.videoFormat = 5;
        record.format.stride = 8;
        record.data = words;
        record.dataSize = sizeof(words);
        record.timestamp100ns = 1000;
        record.sequence = 1;
    }
    // The record points into this array, so a copied object would still refer to the words of the
    // first one.
    std::uint32_t words[4]{};
    OrvexCameraNativeExternalCpuFrame record{};
};

// Passes frames in through a current binding, a replaced one and a closed gate. A callback returns
// 1 when the frame was taken and 0 when it was refused.
TEST(CameraSourceCallbacks, OnlyTheCurrentSessionInsideAnOpenGateDelivers)
{
    DeliveringDevice target(L"callbacks-epoch");
    CpuFrame frame;
    ASSERT_EQ(CameraCaptureDevice::ExternalCpuCallback(target.binding, &frame.record), 1);
    EXPECT_EQ(target.source.video.Numbers(), std::vector<std::uint32_t>{7u});
    EXPECT_EQ(target.source.subscription->deliveredFrames.load(), 1u);
    EXPECT_EQ(target.device.progressFrames.load(), 1u);

    CameraCaptureDevice::CallbackBinding* stale = target.binding;
    // The older binding is still handed to the callbacks below, so the device has to keep replaced
    // bindings alive: a late callback of an ended session may still carry one.
    CameraCaptureDevice::CallbackBinding* current = target.device.NewBinding();
    target.device.callbackEpoch.store(current->epoch);
    EXPECT_EQ(CameraCaptureDevice::ExternalCpuCallback(stale, &frame.record), 0);
    EXPECT_EQ(target.device.staleCallbacks.load(), 1u);
    OrvexCameraNativeAudioBlock block{};
    std::vector<float> samples(960 * 2, 0.5f);
    block = {samples.data(), 960, 2, 48000, 0, 1000, 1};
    EXPECT_EQ(CameraCaptureDevice::AudioCallback(stale, &block), 0);
    EXPECT_EQ(target.device.staleCallbacks.load(), 1u) << "stale audio is refused without being counted";
    EXPECT_EQ(CameraCaptureDevice::ExternalCpuCallback(current, &frame.record), 1);

    // The deadline is the present moment, so this succeeds only because no callback is running and
    // there is nothing to wait for.
    ASSERT_TRUE(target.device.CloseCallbackGateAndWaitUntil(Clock::now()));
    EXPECT_EQ(CameraCaptureDevice::ExternalCpuCallback(current, &frame.record), 0);
    // Two of the calls so far were delivered, the first one and the one with the new binding. The
    // stale call and the one at the closed gate added nothing.
    EXPECT_EQ(target.source.video.Count(), 2u);
    EXPECT_EQ(target.device.callbacksInFlight, 0);

    // A missing binding or a missing frame is answered with 0 before it is used.
    EXPECT_EQ(CameraCaptureDevice::ExternalCpuCallback(nullptr, &frame.record), 0);
    EXPECT_EQ(CameraCaptureDevice::ExternalCpuCallback(current, nullptr), 0);
}

// The sink's answer decides what is counted. With 1 the frame is dropped but the camera has made
// progress; with 2 it is dropped and progress stays where it was.
TEST(CameraSourceCallbacks, AFullQueueDropsTheFrameButCountsAsProgress)
{
    DeliveringDevice target(L"callbacks-full");
    target.source.video.answer = 1;
    CpuFrame frame;
    EXPECT_EQ(CameraCaptureDevice::ExternalCpuCallback(target.binding, &frame.record), 0);
    EXPECT_EQ(target.source.subscription->droppedFrames.load(), 1u);
    EXPECT_EQ(target.device.progressFrames.load(), 1u);
    // Only a delivered frame makes a subscription Active, so a dropped one leaves it New.
    EXPECT_EQ(target.source.subscription->State(), CameraSubscriptionState::New);

    target.source.video.answer = 2;
    EXPECT_EQ(CameraCaptureDevice::ExternalCpuCallback(target.binding, &frame.record), 0);
    EXPECT_EQ(target.source.subscription->droppedFrames.load(), 2u);
    // Still 1 from the first call: the second refusal added to the dropped frames only.
    EXPECT_EQ(target.device.progressFrames.load(), 1u);

    // A subscription without a video sink receives nothing at all.
    target.source.subscription->videoSink = nullptr;
    // The sink would accept a frame again, so the 0 below can only come from the missing sink
    // pointer.
    target.source.video.answer = 0;
    EXPECT_EQ(CameraCaptureDevice::ExternalCpuCallback(target.binding, &frame.record), 0);
    std::vector<float> samples(960 * 2, 0.5f);
    OrvexCameraNativeAudioBlock block{samples.data(), 960, 2, 48000, 0, 1000, 1};
    // The block is valid and answered with 1 although no sink receives it. The return value
    // therefore does not prove that sound was delivered.
    EXPECT_EQ(CameraCaptureDevice::AudioCallback(target.binding, &block), 1);
    EXPECT_TRUE(target.source.audio.Blocks().empty());
}

// Adds up the failures of all counters that match both names, and gives 0 when there is none. The
// counters belong to the whole process, so each test that uses them needs a source id of its own.
std::uint64_t CounterFailures(const std::wstring& owner, std::wstring_view operation)
{
    std::uint64_t failures = 0;
    for (const auto& counter :
         Orvex::Native::Runtime::Diagnostics::VisualFrameDiagnostics::Instance().Snapshot().counters)
    {
        if (counter.owner == owner && counter.operation == operation)
        {
            failures += counter.failures;
        }
    }
    return failures;
}

// A frame from a foreign device is recorded twice, once for the broken adapter contract and once
// for the failed fan-out. Frames with other faults are recorded only in the fan-out.
TEST(CameraSourceCallbacks, AGpuFrameOfAnotherAdapterIsRefusedWithTwoDiagnostics)
{
    DeliveringDevice target(L"callbacks-adapter");
    OrvexCameraNativeGpuFrame frame{};
    frame.width = 64;
    frame.height = 48;
    frame.pixelKind = 1;
    frame.texture.size = sizeof(OrvexGpuTextureResource);
    frame.texture.handleKind = 4;
    frame.texture.handle = 9;
    frame.texture.deviceIdentity = target.source.profile.gpuContext.adapter;
    // Takes the renderer's identity and changes a single field, so nothing but the identity can
    // cause the refusal.
    frame.texture.deviceIdentity.registryId += 1;
    frame.sync.size = sizeof(OrvexGpuSynchronizationPoint);
    frame.sync.kind = 4;

    EXPECT_EQ(CameraCaptureDevice::GpuFrameCallback(target.binding, &frame, nullptr), 0);
    EXPECT_TRUE(target.source.video.GpuFrames().empty());
    EXPECT_EQ(target.source.subscription->droppedFrames.load(), 1u);
    EXPECT_EQ(CounterFailures(L"callbacks-adapter", L"Camera GPU capture adapter contract"), 1u);
    EXPECT_EQ(CounterFailures(L"callbacks-adapter", L"Camera GPU subscriber fan-out"), 1u);

    // Pixel kind 2 and colour range 3 are refused before anything reaches the sink.
    frame.texture.deviceIdentity = target.source.profile.gpuContext.adapter;
    // The identity is right again, so from here on the pixel kind and then the colour range are
    // the only faults.
    frame.pixelKind = 2;
    EXPECT_EQ(CameraCaptureDevice::GpuFrameCallback(target.binding, &frame, nullptr), 0);
    frame.pixelKind = 1;
    frame.metadata.colorRange = 3;
    EXPECT_EQ(CameraCaptureDevice::GpuFrameCallback(target.binding, &frame, nullptr), 0);
    EXPECT_TRUE(target.source.video.GpuFrames().empty());
    EXPECT_EQ(CounterFailures(L"callbacks-adapter", L"Camera GPU capture adapter contract"), 1u);
    // One failure from the foreign device plus one each for pixel kind and colour range make 3,
    // while the contract counter has stayed at 1.
    EXPECT_EQ(CounterFailures(L"callbacks-adapter", L"Camera GPU subscriber fan-out"), 3u);
}

// Sends the same frame twice, first without and then with an interval and the borrowed flag, and
// checks that handle, number, wait value and duration arrive unchanged or correctly derived.
TEST(CameraSourceCallbacks, AGpuFrameOfTheRendererReachesTheSinkAsATextureReference)
{
    DeliveringDevice target(L"callbacks-gpu");
    OrvexCameraNativeGpuFrame frame{};
    frame.width = 64;
    frame.height = 48;
    frame.pixelKind = 3;
    frame.sequence = 41;
    frame.presentationTime100ns = 5000;
    frame.texture.size = sizeof(OrvexGpuTextureResource);
    frame.texture.backend = ORVEX_GPU_BACKEND_VULKAN;
    frame.texture.handleKind = ORVEX_GPU_HANDLE_KIND_SURFACE_ID;
    frame.texture.handle = 9;
    frame.texture.deviceIdentity = target.source.profile.gpuContext.adapter;
    frame.texture.planeCount = 1;
    frame.texture.planes[0].size = sizeof(OrvexGpuTexturePlane);
    frame.texture.planes[0].handle = 9;
    frame.sync.size = sizeof(OrvexGpuSynchronizationPoint);
    frame.sync.kind = ORVEX_GPU_SYNCHRONIZATION_SHARED_EVENT;
    frame.sync.waitValue = 77;

    ASSERT_EQ(CameraCaptureDevice::GpuFrameCallback(target.binding, &frame, nullptr), 1);
    frame.texture.flags = ORVEX_GPU_TEXTURE_FLAG_BORROWED;
    // In units of 100 ns this is 40 ms, or 25 frames a second.
    frame.frameInterval100ns = 400'000;
    ASSERT_EQ(CameraCaptureDevice::GpuFrameCallback(target.binding, &frame, nullptr), 1);
    const auto frames = target.source.video.GpuFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].resource.handle, 9u);
    EXPECT_EQ(frames[0].sequenceNumber, 41u);
    EXPECT_EQ(frames[0].waitValue, 77u);
    EXPECT_EQ(frames[0].format.width, 64u);
    EXPECT_EQ(frames[0].format.pixelFormat, ORVEX_RUNTIME_PIXEL_FORMAT_NV12);
    // Without an interval a frame lasts a thirtieth of a second, in nanoseconds.
    EXPECT_EQ(frames[0].duration.value, 33'333'333);
    EXPECT_EQ(frames[0].duration.timebaseDenominator, 1'000'000'000u);
    // A given interval is passed on as it is, with its own timebase: 400,000 / 10,000,000 = 0.04
    // s. The readers of a duration must therefore use the denominator and not assume nanoseconds.
    EXPECT_EQ(frames[1].duration.value, 400'000);
    EXPECT_EQ(frames[1].duration.timebaseDenominator, 10'000'000u);
    // Only this one bit is checked; the other presentation flags are left open.
    EXPECT_EQ(frames[0].presentationFlags & 4u, 4u);
    EXPECT_EQ(target.source.subscription->deliveredFrames.load(), 2u);
    EXPECT_EQ(target.source.subscription->State(), CameraSubscriptionState::Active);
}

// Each refused block differs from the accepted one in a single value, so frame count, channel
// count and sample rate are tested separately.
TEST(CameraSourceCallbacks, AudioBlocksOutsideTheLimitsAreRefused)
{
    DeliveringDevice target(L"callbacks-audio");
    // Large enough for the highest frame count together with the highest channel count in the
    // cases, so no block claims more samples than there are.
    std::vector<float> samples(48001 * 3, 0.25f);
    struct Case
    {
        std::uint32_t frames;
        std::uint32_t channels;
        std::int32_t rate;
        std::int32_t expected;
    };
    const Case cases[] = {{48001, 2, 48000, 0}, {960, 3, 48000, 0}, {960, 2, 7999, 0}, {960, 2, 48000, 1}};
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.frames * 1000 + item.channels);
        OrvexCameraNativeAudioBlock block{samples.data(), item.frames, item.channels, item.rate, 0, 5000, 3};
        EXPECT_EQ(CameraCaptureDevice::AudioCallback(target.binding, &block), item.expected);
    }
    const auto blocks = target.source.audio.Blocks();
    ASSERT_EQ(blocks.size(), 1u);
    // 960 frames of 2 channels with 4 bytes for each float make 7680 bytes.
    EXPECT_EQ(blocks[0].planes[0].byteLength, 7680u);
    EXPECT_EQ(blocks[0].nominalFrameCount, 960u);
    EXPECT_EQ(blocks[0].frameCount, 960u);

    // A source that takes its sound from an input of its own gets none from the camera.
    CameraSourceSettings own = *target.source.subscription->settings;
    own.useCustomAudioDevice = true;
    // The profile stays the same, since the choice of a sound input does not change what is asked
    // of the camera.
    target.source.subscription->UpdateSettings(own, target.source.profile);
    OrvexCameraNativeAudioBlock block{samples.data(), 960, 2, 48000, 0, 5000, 4};
    // The block is again answered with 1, as it is valid; that the source does not want it shows
    // only in the unchanged number of blocks.
    EXPECT_EQ(CameraCaptureDevice::AudioCallback(target.binding, &block), 1);
    EXPECT_EQ(target.source.audio.Blocks().size(), 1u);
}

// Compares the size announced in a compressed packet with the active format. A mismatch marks the
// decoder as failed, which is what leads the recovery to restart a session.
TEST(CameraSourceCallbacks, AMotionJpegPacketOfAnotherSizeMarksTheDecoderFailed)
{
    DeliveringDevice target(L"callbacks-jpeg");
    // No session was opened here, so the format that packets are compared with is filled in by
    // hand.
    target.device.activeFormat.width = 64;
    target.device.activeFormat.height = 48;
    const std::uint8_t bytes[16] = {0xFF, 0xD8};
    OrvexCameraNativeCompressedFrame packet{};
    packet.format.videoFormat = 6;
    packet.format.width = 32;
    packet.format.height = 48;
    packet.data = bytes;
    packet.dataSize = sizeof(bytes);
    packet.timestamp100ns = 10;
    packet.sequence = 1;
    EXPECT_EQ(CameraCaptureDevice::CompressedCallback(target.binding, &packet), 0);
    EXPECT_TRUE(target.device.decoderFailed.load());

    // Of the right size but with no decoder open, nothing fails and nothing is shown.
    target.device.decoderFailed.store(false);
    // Width 32 against 64 was the only mismatch, so the packet now passes the size check and gets
    // as far as the missing decoder.
    packet.format.width = 64;
    EXPECT_EQ(CameraCaptureDevice::CompressedCallback(target.binding, &packet), 0);
    EXPECT_FALSE(target.device.decoderFailed.load());
    EXPECT_EQ(target.source.video.Count(), 0u);
}

// Starts at the largest value, so the next increment wraps around to 0. That value is passed over:
// the bindings get 1 and then 2.
TEST(CameraSourceCallbacks, EpochsSkipZeroWhenTheCounterWraps)
{
    CameraCaptureDevice device(BuildCaptureProfile(DeviceSettings(L"v4l2:wrap"), Lease()));
    device.lastEpoch = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(device.NewBinding()->epoch, 1u);
    EXPECT_EQ(device.NewBinding()->epoch, 2u);
}

} // namespace
