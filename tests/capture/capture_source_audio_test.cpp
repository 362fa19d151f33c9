// Audio input, audio output and application audio sources: the endpoint they ask for,
// capturing the private ALSA PCM, waiting for an application, following it when it
// quits and comes back, and a device session that fails.

#include "runtime/media/capture/CaptureProviderFactories.h"
#include "runtime/media/capture/CaptureProviderInstances.h"
#include "tests/capture/support/CaptureServers.h"
#include "tests/capture/support/CaptureSourceSupport.h"
#include "tests/capture/support/RecordingAudioSink.h"
#include "tests/capture/support/TestWindows.h"

#include <gtest/gtest.h>

using namespace Orvex::Native::Media::Capture;
using namespace Orvex::Tests::Capture;
using namespace std::chrono_literals;
using Providers::SourceProviderHealthState;
using Providers::SourceProviderResult;
using Providers::SourceProviderSettings;

namespace
{

// An audio session that records what it was asked for and runs until should stop.
struct AudioSessions
{
    ScriptedSession session;
    // Guards settings and stoppedAt, which the source's worker writes while the test reads them.
    std::mutex mutex;
    std::vector<AudioEndpointCaptureSettings> settings;
    std::vector<std::chrono::steady_clock::time_point> stoppedAt;

    // The runner holds a plain pointer to this object, so it must outlive the source that uses it.
    // The tests declare it before the source, which makes it the later one to be destroyed.
    CaptureSessionRunners Runners()
    {
        CaptureSessionRunners runners;
        runners.audio = [this](const AudioEndpointCaptureSettings& s, const AudioCaptureCallbacks& callbacks)
        {
            {
                // Released before Run, which blocks for as long as the session lasts; a test could
                // not look at the settings otherwise.
                std::lock_guard lock(mutex);
                settings.push_back(s);
            }
            SourceProviderResult result = session.Run(callbacks.shouldStop);
            // Taken only once Run has returned, so the time marks the end of the session, not the
            // request to stop.
            std::lock_guard lock(mutex);
            stoppedAt.push_back(std::chrono::steady_clock::now());
            return result;
        };
        return runners;
    }
};

// The sink is attached before the caller can activate, since activation without one is refused. It
// is passed by reference and has to outlive the instance.
std::unique_ptr<Providers::ISourceProviderInstance> Create(Providers::ISourceProviderFactory& factory,
                                                           Providers::SourceProviderCreateContext context,
                                                           Orvex::Native::Runtime::Av::IRuntimeAudioSink& sink)
{
    auto instance = factory.CreateProvider(context);
    instance->AttachAudioSink(sink);
    return instance;
}

// State and text come from one Health() call, so they belong to the same moment. An empty text
// accepts whatever the status says.
bool WaitForHealth(const Providers::ISourceProviderInstance& instance, SourceProviderHealthState state,
                   std::wstring_view text = {})
{
    return WaitUntil(20s,
                     [&]
                     {
                         const auto health = instance.Health();
                         return health.state == state && (text.empty() || health.statusText == text);
                     });
}

TEST(CaptureSourceAudio, AMissingEndpointMeansTheDefaultDevice)
{
    PulseAudioHome();
    AudioSessions sessions;
    ScopedCaptureSessionRunners scripted(sessions.Runners());
    struct Case
    {
        SourceProviderSettings settings;
        std::wstring endpoint;
        bool deviceTimestamps;
    };
    const Case cases[] = {
        {{}, L"default", true},
        {{TextSetting(L"endpointId", L"orvex_mono"), BoolSetting(L"useDeviceTimestamps", false)}, L"orvex_mono", false},
    };
    AudioInputSourceProviderFactory factory;
    RecordingAudioSink sink;
    for (const Case& test : cases)
    {
        auto source = Create(factory, CaptureContext(L"AudioInput", 6, test.settings), sink);
        ASSERT_TRUE(source->Show().Succeeded()) << Narrow(source->Health().statusText);
        ASSERT_TRUE(source->Activate().Succeeded());
        // The session is asked for on a worker after Activate has been called, so closing at once
        // could come before the request.
        ASSERT_TRUE(WaitUntil(10s,
                              [&]
                              {
                                  std::lock_guard lock(sessions.mutex);
                                  return !sessions.settings.empty();
                              }));
        ASSERT_TRUE(source->Destroy().Succeeded());
        // Locked only after Destroy: the ending session needs the same mutex to note its time, and
        // Destroy waits for it.
        std::lock_guard lock(sessions.mutex);
        EXPECT_EQ(sessions.settings.back().kind, AudioCaptureEndpointKind::Input);
        EXPECT_EQ(sessions.settings.back().endpointId, test.endpoint);
        EXPECT_EQ(sessions.settings.back().useDeviceTimestamps, test.deviceTimestamps);
        // Emptied so that the wait of the next row cannot be met by this row's request.
        sessions.settings.clear();
    }
}

TEST(CaptureSourceAudio, AnAudioInputSourceCapturesThePrivatePcm)
{
    // Held until the end of the test so that the tone is there while the source captures.
    ChildProcess player = PlayTone();
    RecordingAudioSink sink;
    AudioInputSourceProviderFactory factory;
    // The name is a plain char string, widened character by character, which holds for ASCII.
    auto source = Create(
        factory,
        CaptureContext(L"AudioInput", 6,
                       {TextSetting(L"endpointId", std::wstring(kStereoPcm, kStereoPcm + std::strlen(kStereoPcm)))}),
        sink);
    ASSERT_TRUE(source->Show().Succeeded()) << Narrow(source->Health().statusText);
    ASSERT_TRUE(source->Activate().Succeeded());
    ASSERT_TRUE(sink.WaitForBlocks(50, 30s)) << Narrow(source->Health().statusText);
    EXPECT_EQ(source->Health().state, SourceProviderHealthState::Live);
    ASSERT_TRUE(source->Destroy().Succeeded());
    const auto blocks = sink.Blocks();
    float peak = 0.0F;
    for (const RecordedBlock& block : blocks)
    {
        EXPECT_EQ(block.view.format.sampleRate, 48000u);
        // Steps over every second sample, so only one channel of the interleaved stereo is
        // measured.
        for (std::size_t i = 0; i < block.samples.size(); i += 2)
        {
            peak = std::max(peak, std::abs(block.samples[i]));
        }
    }
    // Silence could also deliver blocks; the level shows that the tone itself came through.
    EXPECT_GT(peak, 0.4F);
    // Block numbers come from the source's own counter.
    EXPECT_EQ(blocks.front().view.sequenceNumber, 1u);
}

TEST(CaptureSourceAudio, ASourceWithoutAnAudioSinkIsRefused)
{
    AudioOutputSourceProviderFactory factory;
    // Made by the factory directly, because Create() would attach a sink. Show succeeds without
    // one; the lack is reported by Activate, which also leaves the source failed.
    auto source = factory.CreateProvider(CaptureContext(L"AudioOutput", 7));
    ASSERT_TRUE(source->Show().Succeeded());
    const SourceProviderResult activated = source->Activate();
    EXPECT_EQ(activated.code, 1u);
    EXPECT_EQ(activated.message, L"Audio capture requires an audio sink.");
    EXPECT_EQ(source->Health().state, SourceProviderHealthState::Failed);
}

TEST(CaptureSourceAudio, AFailedDeviceSessionStaysFailedUntilTheNextActivate)
{
    AudioSessions sessions;
    // Each session returns failure 4 at once, without waiting for a stop.
    sessions.session.returnAtOnce = true;
    sessions.session.result = Failure(4, L"Audio capture became unavailable.");
    ScopedCaptureSessionRunners scripted(sessions.Runners());
    RecordingAudioSink sink;
    AudioOutputSourceProviderFactory factory;
    auto source = Create(factory, CaptureContext(L"AudioOutput", 7), sink);
    ASSERT_TRUE(source->Show().Succeeded());
    ASSERT_TRUE(source->Activate().Succeeded());
    ASSERT_TRUE(WaitForHealth(*source, SourceProviderHealthState::Failed, L"Audio capture became unavailable."));
    // Time for an unwanted retry to show itself; the count must still be 1 afterwards. Unlike a
    // missing application, a failed device is not tried again.
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(sessions.session.Entries(), 1u);
    EXPECT_EQ(source->Health().state, SourceProviderHealthState::Failed);
    ASSERT_TRUE(source->Activate().Succeeded());
    ASSERT_TRUE(sessions.session.WaitForEntries(2));
    ASSERT_TRUE(source->Destroy().Succeeded());
}

// Gives the application tests a display and an audio home. Applications are played by sleep
// processes with a window on this connection that carries their process id, so a test decides
// separately when process and window come and go.
class CaptureSourceApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        XvfbDisplay();
        PulseAudioHome();
    }

    TestDisplayConnection display;
};

TEST_F(CaptureSourceApplicationTest, AnApplicationThatIsNotOpenIsWaitedFor)
{
    AudioSessions sessions;
    ScopedCaptureSessionRunners scripted(sessions.Runners());
    RecordingAudioSink sink;
    ApplicationAudioCaptureSourceProviderFactory factory;
    // With this priority the title must match, so no session can start until a window has it.
    auto source = Create(factory,
                         CaptureContext(L"ApplicationAudioCapture", 78,
                                        {TextSetting(L"matchPriority", L"WindowTitleMustMatch"),
                                         TextSetting(L"windowTitle", L"Not open yet")}),
                         sink);
    ASSERT_TRUE(source->Show().Succeeded()) << Narrow(source->Health().statusText);
    ASSERT_TRUE(source->Activate().Succeeded());
    // A missing application is a warning, not a failure, and no session is opened while there is
    // nothing to capture.
    ASSERT_TRUE(WaitForHealth(*source, SourceProviderHealthState::Warning,
                              L"Application is temporarily unavailable; reconnecting."));
    EXPECT_EQ(sessions.session.Entries(), 0u);

    // The window appears with the awaited title and names the process whose sound is wanted; the
    // process id goes into the session's settings.
    ChildProcess application({"/bin/sleep", "60"});
    TestWindow window(display, {10, 10, 200, 100, 0x102030, "Not open yet", "late", "Late",
                                static_cast<std::uint32_t>(application.Pid())});
    // Found on a later retry, without anything else happening.
    ASSERT_TRUE(sessions.session.WaitForEntries(1));
    ASSERT_TRUE(source->Destroy().Succeeded());
    std::lock_guard lock(sessions.mutex);
    EXPECT_EQ(sessions.settings[0].kind, AudioCaptureEndpointKind::Application);
    EXPECT_EQ(sessions.settings[0].processId, application.Pid());
    // For an application the endpoint is its process id written in decimal.
    EXPECT_EQ(sessions.settings[0].endpointId, std::to_wstring(application.Pid()));
}

TEST_F(CaptureSourceApplicationTest, AQuittingApplicationStopsItsSessionAndCaptureResumesWhenItReturns)
{
    AudioSessions sessions;
    ScopedCaptureSessionRunners scripted(sessions.Runners());
    RecordingAudioSink sink;
    // Process and window are held apart so that the process can quit first and leave its window
    // behind.
    auto first = std::make_unique<ChildProcess>(std::vector<std::string>{"/bin/sleep", "60"});
    auto window =
        std::make_unique<TestWindow>(display, TestWindowSpec{10, 10, 200, 100, 0x102030, "Returning app", "back",
                                                             "Back", static_cast<std::uint32_t>(first->Pid())});
    ApplicationAudioCaptureSourceProviderFactory factory;
    auto source = Create(factory,
                         CaptureContext(L"ApplicationAudioCapture", 78,
                                        {TextSetting(L"matchPriority", L"WindowTitleMustMatch"),
                                         TextSetting(L"windowTitle", L"Returning app")}),
                         sink);
    ASSERT_TRUE(source->Show().Succeeded()) << Narrow(source->Health().statusText);
    ASSERT_TRUE(source->Activate().Succeeded());
    ASSERT_TRUE(sessions.session.WaitForEntries(1));
    // Let the first process checks pass, then quit.
    std::this_thread::sleep_for(700ms);
    const auto quit = std::chrono::steady_clock::now();
    // Only the process ends here; the window with the matching title stays.
    first->Stop();
    ASSERT_TRUE(WaitUntil(20s,
                          [&]
                          {
                              std::lock_guard lock(sessions.mutex);
                              return !sessions.stoppedAt.empty();
                          }));
    {
        std::lock_guard lock(sessions.mutex);
        // The next check after the quit comes within half a second.
        EXPECT_LE(sessions.stoppedAt[0] - quit, 500ms + 1000ms);
    }
    EXPECT_TRUE(WaitForHealth(*source, SourceProviderHealthState::Warning,
                              L"Application is temporarily unavailable; reconnecting."));
    // The window the quitting process left behind is not captured again.
    std::this_thread::sleep_for(400ms);
    // The title still matches, so the count of 1 shows that the dead process keeps the window from
    // being chosen.
    EXPECT_EQ(sessions.session.Entries(), 1u);

    // Gone before the new window appears, so a single window has the title when the source looks
    // again.
    window.reset();
    ChildProcess second({"/bin/sleep", "60"});
    TestWindow returned(display, {10, 10, 200, 100, 0x102030, "Returning app", "back", "Back",
                                  static_cast<std::uint32_t>(second.Pid())});
    // Looks for the new process id, since the record of the first session is still in the list.
    ASSERT_TRUE(WaitUntil(20s,
                          [&]
                          {
                              std::lock_guard lock(sessions.mutex);
                              return !sessions.settings.empty() && sessions.settings.back().processId == second.Pid();
                          }));
    ASSERT_TRUE(source->Destroy().Succeeded());
}

} // namespace
