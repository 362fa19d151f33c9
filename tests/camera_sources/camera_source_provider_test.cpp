// The camera providers as the framework drives them: registration, the instance's
// show, activate, update, hide and destroy against the real camera library beside the
// test program, and the camera audio thread on a scripted audio session.
#include "runtime/media/capture/PortableCaptureProviderBase.h"
#include "runtime/media/capture/camera/CameraSourceProviders.h"
#include "tests/camera_sources/camera_source_test_support.h"
#include "tests/capture/support/CaptureServers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Media::Capture;
using namespace Orvex::Native::Media::Capture::Camera;
using namespace Orvex::Tests::CameraSources;
using Orvex::Native::Runtime::Providers::SourceProviderHealthState;
using Orvex::Tests::Camera::SyntheticDevices;

// Both formats have the same size and rate, so a videoFormat setting alone decides which one a
// source opens. The text is a bare list of objects with no enclosing brackets and goes to
// CameraJson as it is.
const std::string kFormats = R"({"fourcc": "YUYV", "width": 64, "height": 48, "intervals": [[1, 30]]},
    {"fourcc": "NV12", "width": 64, "height": 48, "intervals": [[1, 30]]})";

// Casts each wide character to a char, which keeps only ASCII intact. That is enough here, because
// the result is only printed when an assertion fails.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// The deviceId entry comes first and the extras follow it. The settings parser takes the first
// entry of a key, so an extra deviceId would not replace this one.
Providers::SourceProviderSettings CameraSettings(std::vector<Providers::SourceProviderSetting> extra = {})
{
    Providers::SourceProviderSettings settings{TextSetting(L"deviceId", CameraId("Desk"))};
    settings.insert(settings.end(), extra.begin(), extra.end());
    return settings;
}

// One camera source created by the camera factory, with recording sinks.
struct CameraSource
{
    // The factory is held by reference and must outlive this object. The video sink is attached
    // here, before a test can call Show; a test that wants audio attaches the audio sink itself.
    // The lease argument lets a test hand the source an empty graphics context.
    explicit CameraSource(CameraSourceProviderFactory& factory, Providers::SourceProviderSettings settings,
                          std::function<Orvex::Native::Core::GpuContextLease()> lease = Lease)
        : factory_(factory)
    {
        Providers::SourceProviderCreateContext context;
        context.source.id = L"camera-source";
        context.source.provider_key = L"Camera";
        context.source.source_type_value = CameraSourceTypeValue;
        context.settings = std::move(settings);
        context.gpuContextProvider = std::move(lease);
        instance = factory.CreateProvider(context);
        instance->AttachVideoSink(video);
    }
    // A test may have reset the instance already; resetting an empty pointer again does nothing.
    ~CameraSource()
    {
        // The sinks go with this object.
        instance.reset();
    }
    CameraSource(const CameraSource&) = delete;
    CameraSource& operator=(const CameraSource&) = delete;

    // Finds the device through the factory's coordinator, under the normalized form of the id. The
    // result is null while no source has opened the camera, which one test uses as proof that it
    // stayed closed.
    std::shared_ptr<CameraCaptureDevice> Device() const
    {
        return factory_.Coordinator()->FindDevice(NormalizeMatchText(CameraId("Desk")));
    }
    // Needs a device, so call it only after an activation has opened the camera: the pointer is
    // used without a check. Equal values before and after a change mean the camera session was
    // kept, a larger one means it was opened again.
    std::uint64_t Epoch() const
    {
        const auto device = Device();
        std::lock_guard lock(device->sessionMutex);
        return device->lastEpoch;
    }

    // Reads the state under the session mutex, because the device is also used by threads other
    // than the test's. Like Epoch, it needs a device that exists.
    std::int32_t DeviceState() const
    {
        const auto device = Device();
        std::lock_guard lock(device->sessionMutex);
        return device->state;
    }
    // The number uses the same codes as the videoFormat setting after parsing, so 4 is NV12. It
    // tells which format the device really opened, not which one was asked for.
    std::int32_t ActiveVideoFormat() const
    {
        const auto device = Device();
        std::lock_guard lock(device->sessionMutex);
        return device->activeFormat.videoFormat;
    }

    CameraSourceProviderFactory& factory_;
    RecordingVideoSink video;
    RecordingAudioSink audio;
    // Declared after the sinks, so member order also destroys it before them.
    std::unique_ptr<Providers::ISourceProviderInstance> instance;
};

// Puts a scripted audio session in place for the life of the object.
class ScriptedAudio
{
public:
    // With ignoreStop the session does not look at shouldStop and runs until Release or the
    // destructor, which plays an audio call that hangs. Without it the session ends as soon as the
    // source asks it to.
    explicit ScriptedAudio(bool ignoreStop = false) : ignoreStop_(ignoreStop)
    {
        CaptureSessionRunners runners;
        // The runner captures this object by pointer and is called on the source's audio thread,
        // so the object has to stay alive until that call has ended. The destructor sees to that
        // through running_.
        runners.audio = [this](const AudioEndpointCaptureSettings& settings, const AudioCaptureCallbacks& callbacks)
        {
            // Counted before anything else is touched, so the destructor can see that a session is
            // inside the script.
            running_.fetch_add(1);
            {
                // One lock covers the endpoint and its three numbers. A test that sees the
                // endpoint therefore also finds the numbers, and never a half-recorded session.
                std::lock_guard lock(mutex_);
                endpoints_.push_back(settings.endpointId);
                // Three numbers are drawn per session, so that a second session shows whether the
                // counter goes on: 0, 1, 2 and then 3, 4, 5, rather than 0, 1, 2 twice.
                for (int i = 0; i < 3; ++i)
                {
                    sequences_.push_back(callbacks.nextFrameSequence());
                }
            }
            // The condition is evaluated afresh every 5 ms. With ignoreStop_ set only released_
            // counts, so a stop request from the source has no effect until Release is called.
            while (!(ignoreStop_ ? released_.load() : callbacks.shouldStop()))
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            // Last touch of this object on the session's thread.
            running_.fetch_sub(1);
            return Providers::OkProviderResult();
        };
        // The runners that were in place are kept and put back by the destructor, so the next test
        // starts with them again.
        previous_ = ReplaceCaptureSessionRunners(std::move(runners));
    }
    // The order matters: released_ is set first so that a hanging session can end, then the
    // earlier runners return so that no new session enters this script, and only then does the
    // wait for the running ones begin.
    ~ScriptedAudio()
    {
        released_.store(true);
        ReplaceCaptureSessionRunners(std::move(previous_));
        // A session thread left behind must be out of the script before it goes.
        WaitUntil([this] { return running_.load() == 0; });
    }
    ScriptedAudio(const ScriptedAudio&) = delete;
    ScriptedAudio& operator=(const ScriptedAudio&) = delete;

    // Matters only for an object made with ignoreStop; other sessions look at shouldStop alone.
    void Release() { released_.store(true); }
    // Returns a copy made under the lock, because the audio thread may add to the list while the
    // test compares it.
    std::vector<std::wstring> Endpoints() const
    {
        std::lock_guard lock(mutex_);
        return endpoints_;
    }
    std::vector<std::uint64_t> Sequences() const
    {
        std::lock_guard lock(mutex_);
        return sequences_;
    }

private:
    const bool ignoreStop_;
    // Set on the test's thread and polled on the session's thread, hence atomic, as is running_.
    std::atomic<bool> released_{false};
    std::atomic<int> running_{0};
    // Mutable so that the const readers can lock it.
    mutable std::mutex mutex_;
    std::vector<std::wstring> endpoints_;
    std::vector<std::uint64_t> sequences_;
    CaptureSessionRunners previous_;
};

TEST(CameraSourceProviders, RegistrationAddsTheCameraAndTheDeviceScreen)
{
    Providers::SourceProviderCatalog catalog;
    ASSERT_TRUE(RegisterCameraSourceProviders(catalog, nullptr).Succeeded());
    std::vector<std::wstring> keys;
    for (const auto& entry : catalog.RegisteredProviders())
    {
        keys.push_back(entry.providerKey);
    }
    EXPECT_NE(std::find(keys.begin(), keys.end(), L"Camera"), keys.end());
    EXPECT_NE(std::find(keys.begin(), keys.end(), L"AppleDeviceScreen"), keys.end());

    // A catalog that already holds a "Camera" provider takes neither.
    Providers::SourceProviderCatalog taken;
    // Serves as the base for the derived factories further down; it is not the one registered in
    // the catalog.
    CameraSourceProviderFactory first(nullptr);
    ASSERT_TRUE(taken.RegisterProvider(std::make_shared<CameraSourceProviderFactory>(nullptr)).Succeeded());
    EXPECT_TRUE(RegisterCameraSourceProviders(taken, nullptr).Failed());
    EXPECT_EQ(taken.RegisteredProviders().size(), 1u);

    // The constructor that takes another factory refuses the plain camera type. This check makes
    // sure that something is thrown; the try block below would pass silently if nothing were, and
    // is there only to compare the text.
    EXPECT_THROW(CameraSourceProviderFactory(CameraSourceTypeValue, first), std::invalid_argument);
    try
    {
        CameraSourceProviderFactory derived(CameraSourceTypeValue, first);
    }
    catch (const std::invalid_argument& error)
    {
        EXPECT_STREQ(error.what(), "Unsupported capture source type.");
    }
    const CameraSourceProviderFactory screen(AppleDeviceScreenSourceTypeValue, first);
    // Sharing the coordinator means that both factories look devices up in the same place.
    EXPECT_EQ(screen.Coordinator(), first.Coordinator());
    EXPECT_EQ(screen.DescribeProvider().displayName, L"iPhone/iPad Screen");

    Providers::SourceProviderCreateContext context;
    // No resolution mode is set, so the custom audio device is the only thing here that the device
    // screen rules refuse.
    context.settings = {BoolSetting(L"useCustomAudioDevice", true)};
    EXPECT_EQ(screen.ValidateSettings(context).messageKey, L"native.appleDeviceScreen.settings");
}

TEST(CameraSourceProviders, EarlyCallsFailWithTheirTexts)
{
    // CameraJson describes one camera, and the brackets turn it into the list that
    // SyntheticDevices reads. The object has to stay in place while a source uses the camera.
    SyntheticDevices devices("[" + CameraJson("Desk", kFormats) + "]");
    CameraSourceProviderFactory factory(nullptr);
    CameraSource source(factory, CameraSettings());
    const auto created = source.instance->Health();
    EXPECT_EQ(created.state, SourceProviderHealthState::Ready);
    EXPECT_EQ(created.statusText, L"Camera source provider ready.");

    // A call in the wrong order is answered with an error but leaves the health alone, so the
    // source can still be shown and activated afterwards. A failure from bad settings or missing
    // graphics, as below, does mark the source Failed.
    const auto early = source.instance->Activate();
    EXPECT_EQ(early.code, 1u);
    EXPECT_EQ(early.diagnostic, L"Camera source provider must be shown before activation.");
    EXPECT_EQ(source.instance->Health().state, SourceProviderHealthState::Ready) << "not marked";

    const auto command = source.instance->ExecuteCommand({});
    EXPECT_EQ(command.code, 1u);
    EXPECT_EQ(command.messageKey, L"native.de87f223b282f737");

    // With no deviceId the instance can still be created; the settings are refused only at Show,
    // with the key that validation gives for a missing device.
    CameraSource anonymous(factory, {});
    EXPECT_TRUE(anonymous.instance->Show().Failed());
    EXPECT_EQ(anonymous.instance->Health().state, SourceProviderHealthState::Failed);
    EXPECT_EQ(anonymous.instance->Health().messageKey, L"native.808490084631b605");

    // Show does not need graphics, so it succeeds with an empty lease. The lease matters at
    // Activate, which fails and marks the source.
    CameraSource noGraphics(factory, CameraSettings(), [] { return Orvex::Native::Core::GpuContextLease{}; });
    ASSERT_TRUE(noGraphics.instance->Show().Succeeded());
    const auto unusable = noGraphics.instance->Activate();
    EXPECT_EQ(unusable.messageKey, L"native.9386971e3f6ab18a");
    EXPECT_EQ(unusable.message, L"Camera preview is unavailable until graphics is ready.");
    EXPECT_EQ(noGraphics.instance->Health().state, SourceProviderHealthState::Failed);
}

TEST(CameraSourceProviders, AManuallyDeactivatedSourceOpensNoCamera)
{
    SyntheticDevices devices("[" + CameraJson("Desk", kFormats) + "]");
    CameraSourceProviderFactory factory(nullptr);
    CameraSource source(factory, CameraSettings({BoolSetting(L"manuallyDeactivated", true)}));
    ASSERT_TRUE(source.instance->Show().Succeeded());
    // Activate reports success although nothing is opened: being switched off by hand is a valid
    // state, and the health stays Visible rather than turning to Live or Failed.
    ASSERT_TRUE(source.instance->Activate().Succeeded());
    EXPECT_EQ(source.instance->Health().state, SourceProviderHealthState::Visible);
    EXPECT_EQ(source.instance->Health().messageKey, L"status.dbb9f55d51e78bbb");
    EXPECT_FALSE(source.Device());

    // Switched back on, the live change activates it.
    ASSERT_TRUE(source.instance->UpdateSettings(CameraSettings(), {}).Succeeded());
    ASSERT_TRUE(source.Device());
    // Frames arrive on another thread, so the first one has to be waited for.
    ASSERT_TRUE(WaitUntil([&] { return source.video.Count() >= 1; }));
    EXPECT_EQ(source.instance->Health().messageKey, L"status.CameraSourceProviders.2de12e525573");
}

TEST(CameraSourceProviders, AnActiveSourceFollowsItsSettingsAndReleasesTheCameraWhenHidden)
{
    SyntheticDevices devices("[" + CameraJson("Desk", kFormats) + "]");
    CameraSourceProviderFactory factory(nullptr);
    CameraSource source(factory, CameraSettings({BoolSetting(L"deactivateWhenNotShowing", true)}));
    ASSERT_TRUE(source.instance->Show().Succeeded());
    EXPECT_EQ(source.instance->Health().messageKey, L"status.59236e4486c6fe21");
    const auto activated = source.instance->Activate();
    ASSERT_TRUE(activated.Succeeded()) << Narrow(activated.message);
    // Until its first frame the source shows that the camera is still coming.
    ASSERT_TRUE(WaitUntil([&] { return source.video.Count() >= 3; }));
    EXPECT_EQ(source.instance->Health().state, SourceProviderHealthState::Live);
    EXPECT_EQ(source.instance->Health().messageKey, L"status.8e93a175a13b2156");
    // Activating a live source again is allowed. The epoch is read after this call, so the
    // comparisons below start from a settled session.
    ASSERT_TRUE(source.instance->Activate().Succeeded());
    const std::uint64_t epoch = source.Epoch();

    // Each update hands over a complete list, not a difference. An entry left out falls back to
    // its default, so deactivateWhenNotShowing has to be repeated to stay on.
    auto flipped =
        CameraSettings({BoolSetting(L"deactivateWhenNotShowing", true), BoolSetting(L"flipVertically", true)});
    // Taken before the update, to tell a subscription that was kept from one that was replaced.
    // The call to at throws if the source has no subscription at all.
    const auto subscription = source.Device()->SubscribersSnapshot().at(0);
    ASSERT_TRUE(source.instance->UpdateSettings(flipped, {}).Succeeded());
    EXPECT_EQ(source.Epoch(), epoch) << "a live change keeps the session";
    EXPECT_EQ(source.Device()->SubscribersSnapshot().at(0), subscription) << "and the subscription";
    EXPECT_EQ(source.instance->Health().messageKey, L"status.CameraSourceProviders.2de12e525573");

    // Unlike the flip, the pixel format belongs to the opened camera stream, so it cannot change
    // within the running session.
    flipped.push_back(TextSetting(L"videoFormat", L"NV12"));
    ASSERT_TRUE(source.instance->UpdateSettings(flipped, {}).Succeeded());
    EXPECT_GT(source.Epoch(), epoch) << "another video format re-opens the camera";
    EXPECT_NE(source.Device()->SubscribersSnapshot().at(0), subscription) << "through a new activation";
    EXPECT_EQ(source.ActiveVideoFormat(), 4);
    // The update may return before the first frame of the new session, so Live is waited for
    // instead of read at once.
    EXPECT_TRUE(WaitUntil([&] { return source.instance->Health().state == SourceProviderHealthState::Live; }));

    // With deactivateWhenNotShowing on, Hide also deactivates: the device goes Idle, the sink is
    // cleared, and the health drops to Ready.
    ASSERT_TRUE(source.instance->Hide().Succeeded());
    EXPECT_EQ(source.instance->Health().state, SourceProviderHealthState::Ready);
    EXPECT_EQ(source.instance->Health().messageKey, L"status.2cf142ca34551b89");
    EXPECT_EQ(source.DeviceState(), CameraCaptureDevice::Idle);
    // At least one, not exactly one, since the change of format above may have cleared the sink as
    // well.
    EXPECT_GE(source.video.Clears(), 1u);

    // Hidden, a change is only stored; the next show uses it.
    ASSERT_TRUE(source.instance->UpdateSettings(CameraSettings(), {}).Succeeded());
    EXPECT_EQ(source.instance->Health().statusText, L"Camera source settings updated.");
    ASSERT_TRUE(source.instance->Show().Succeeded());
    ASSERT_TRUE(source.instance->Hide().Succeeded());
    // Another key than after the first Hide: the list stored while hidden no longer has
    // deactivateWhenNotShowing, and the source was not activated in between.
    EXPECT_EQ(source.instance->Health().messageKey, L"status.1978ff990b9049c3");

    // Destroy is final. The object still answers Health, but Show, Activate and UpdateSettings
    // each return code 7 from here on.
    ASSERT_TRUE(source.instance->Destroy().Succeeded());
    EXPECT_EQ(source.instance->Health().state, SourceProviderHealthState::Closed);
    EXPECT_EQ(source.instance->Health().statusText, L"Camera source provider destroyed.");
    EXPECT_EQ(source.instance->Show().code, 7u);
    EXPECT_EQ(source.instance->Activate().code, 7u);
    EXPECT_EQ(source.instance->UpdateSettings(CameraSettings(), {}).code, 7u);
}

TEST(CameraSourceProviders, ACameraWithoutALinkedInputAsksForAnAudioDeviceWhileVideoRuns)
{
    SyntheticDevices devices("[" + CameraJson("Desk", kFormats) + "]");
    // Declared before the factory and the source, so it is destroyed after them. The source can
    // then stop its audio session while the script is still in place.
    ScriptedAudio audio;
    CameraSourceProviderFactory factory(nullptr);
    CameraSource source(factory, CameraSettings());
    // Without an audio sink the same audio settings go Live, as in the test of an active source.
    // With one, the missing input turns the health into a Warning.
    source.instance->AttachAudioSink(source.audio);
    ASSERT_TRUE(source.instance->Show().Succeeded());
    ASSERT_TRUE(source.instance->Activate().Succeeded());
    ASSERT_TRUE(WaitUntil(
        [&]
        { return source.instance->Health().messageKey == L"status.CameraSourceProviders.audioSelectionRequired"; }));
    EXPECT_EQ(source.instance->Health().state, SourceProviderHealthState::Warning);
    // Counted after the warning has appeared, so the further frames prove that the camera runs on
    // in that state.
    const std::size_t frames = source.video.Count();
    ASSERT_TRUE(WaitUntil([&] { return source.video.Count() > frames + 2; })) << "video goes on";
    EXPECT_TRUE(audio.Endpoints().empty());

    // "None" starts no audio at all.
    ASSERT_TRUE(
        source.instance->UpdateSettings(CameraSettings({TextSetting(L"audioOutputMode", L"None")}), {}).Succeeded());
    // Read without a wait: the warning must be gone by the time the update returns.
    EXPECT_EQ(source.instance->Health().state, SourceProviderHealthState::Live);
}

TEST(CameraSourceProviders, AChosenInputIsCapturedAndOnlyItRestartsWhenItChanges)
{
    SyntheticDevices devices("[" + CameraJson("Desk", kFormats) + "]");
    ScriptedAudio audio;
    CameraSourceProviderFactory factory(nullptr);
    // Only the audioDeviceId differs between two of these lists, so any restart seen below comes
    // from the audio input alone.
    const auto custom = [](const wchar_t* id) {
        return CameraSettings({BoolSetting(L"useCustomAudioDevice", true), TextSetting(L"audioDeviceId", id)});
    };
    CameraSource source(factory, custom(L"mic-1"));
    source.instance->AttachAudioSink(source.audio);
    ASSERT_TRUE(source.instance->Show().Succeeded());
    ASSERT_TRUE(source.instance->Activate().Succeeded());
    // Three numbers mean that the first session has fully recorded itself; changing the input
    // earlier could stop it before it reached the script.
    ASSERT_TRUE(WaitUntil([&] { return audio.Sequences().size() == 3; }));
    EXPECT_EQ(audio.Endpoints(), std::vector<std::wstring>{L"mic-1"});
    const std::uint64_t epoch = source.Epoch();

    ASSERT_TRUE(source.instance->UpdateSettings(custom(L"mic-2"), {}).Succeeded());
    // Two sessions of three numbers make six.
    ASSERT_TRUE(WaitUntil([&] { return audio.Sequences().size() == 6; }));
    EXPECT_EQ(audio.Endpoints(), (std::vector<std::wstring>{L"mic-1", L"mic-2"}));
    EXPECT_EQ(source.Epoch(), epoch) << "an audio change leaves the camera session alone";
    // Block numbers start at 0 and go on across audio sessions of one source.
    EXPECT_EQ(audio.Sequences(), (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5}));
    ASSERT_TRUE(source.instance->Deactivate().Succeeded());
}

TEST(CameraSourceProviders, AChosenInputIsCapturedFromItsAlsaPcm)
{
    // Declared first so that the tone plays until the source is gone. No ScriptedAudio is in place
    // here, so the real session runner does the capture.
    Orvex::Tests::Capture::ChildProcess player = Orvex::Tests::Capture::PlayTone();
    SyntheticDevices devices("[" + CameraJson("Desk", kFormats) + "]");
    CameraSourceProviderFactory factory(nullptr);
    CameraSource source(factory, CameraSettings({BoolSetting(L"useCustomAudioDevice", true),
                                                 TextSetting(L"audioDeviceId", L"orvex_tone")}));
    source.instance->AttachAudioSink(source.audio);
    ASSERT_TRUE(source.instance->Show().Succeeded());
    ASSERT_TRUE(source.instance->Activate().Succeeded());
    // Allows 30 seconds, since a real audio device has to be opened, and prints the health text if
    // the blocks do not come.
    ASSERT_TRUE(WaitUntil([&] { return source.audio.Blocks().size() >= 20; }, std::chrono::milliseconds(30000)))
        << Narrow(source.instance->Health().statusText);
    ASSERT_TRUE(source.instance->Deactivate().Succeeded());
    // Copied after Deactivate has succeeded, when the session has ended. At least 20 blocks are
    // there, so front is valid.
    const auto blocks = source.audio.Blocks();
    // The source's own counter numbers the blocks, from 0.
    EXPECT_EQ(blocks.front().sequenceNumber, 0u);
    for (std::size_t i = 1; i < blocks.size(); ++i)
    {
        // Asks only for rising numbers, not for steps of one, so a gap is accepted but a repeat or
        // a restart from 0 is not.
        EXPECT_GT(blocks[i].sequenceNumber, blocks[i - 1].sequenceNumber);
    }
    EXPECT_EQ(blocks.front().format.sampleRate, 48000u);
}

TEST(CameraSourceProviders, AStopWhileTheAudioSessionHangsFailsAndALaterStopJoins)
{
    SyntheticDevices devices("[" + CameraJson("Desk", kFormats) + "]");
    ScriptedAudio audio(true);
    CameraSourceProviderFactory factory(nullptr);
    CameraSource source(
        factory, CameraSettings({BoolSetting(L"useCustomAudioDevice", true), TextSetting(L"audioDeviceId", L"mic-1")}));
    source.instance->AttachAudioSink(source.audio);
    ASSERT_TRUE(source.instance->Show().Succeeded());
    ASSERT_TRUE(source.instance->Activate().Succeeded());
    // The session must be inside the script before the stop; a thread stopped earlier would never
    // hang.
    ASSERT_TRUE(WaitUntil([&] { return audio.Endpoints().size() == 1; }));

    // The call gives up waiting and returns an error instead of blocking for good. It stops
    // nothing by halves: the camera goes on running too, so the same call can be made again later.
    const auto stuck = source.instance->Deactivate();
    EXPECT_EQ(stuck.code, 8u);
    EXPECT_EQ(stuck.messageKey, L"native.CameraSourceProviders.66738e535d82");
    EXPECT_EQ(stuck.message, L"Camera audio capture could not close yet.");
    EXPECT_EQ(source.DeviceState(), CameraCaptureDevice::Running) << "the source stays active";

    audio.Release();
    // The second call finds the session ending, joins its thread and then lets the camera go.
    ASSERT_TRUE(source.instance->Deactivate().Succeeded());
    EXPECT_EQ(source.DeviceState(), CameraCaptureDevice::Idle);
}

TEST(CameraSourceProviders, ASourceLetGoWhileItsAudioHangsStopsItsFramesAndLeavesTheThreadBehind)
{
    SyntheticDevices devices("[" + CameraJson("Desk", kFormats) + "]");
    ScriptedAudio audio(true);
    CameraSourceProviderFactory factory(nullptr);
    CameraSource source(
        factory, CameraSettings({BoolSetting(L"useCustomAudioDevice", true), TextSetting(L"audioDeviceId", L"mic-1")}));
    source.instance->AttachAudioSink(source.audio);
    ASSERT_TRUE(source.instance->Show().Succeeded());
    ASSERT_TRUE(source.instance->Activate().Succeeded());
    // Waits for both sides, so that the instance is let go while its audio hangs and its video is
    // delivering frames.
    ASSERT_TRUE(WaitUntil([&] { return audio.Endpoints().size() == 1 && source.video.Count() >= 1; }));
    // Held by the test so that the subscriber list can still be read once the instance is gone.
    const auto device = source.Device();

    // Returns although the audio session is still running, which means that the instance does not
    // wait for that thread without limit.
    source.instance.reset();
    EXPECT_TRUE(device->SubscribersSnapshot().empty());
    // The camera delivers 30 frames a second, one about every 33 ms, so in the 100 ms below about
    // three more would arrive if the source were still subscribed.
    const std::size_t frames = source.video.Count();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(source.video.Count(), frames);
    // The thread still runs in the scripted session; it ends, and frees the source,
    // once the session returns.
    audio.Release();
}

} // namespace
