// Display, window and game capture sources on the test display: finding their targets,
// backing off while a target is missing, frames reaching the sink, keeping or clearing
// the last frame across a settings change, the application audio companion, and the
// game capture modes and commands.

#include "runtime/media/capture/CaptureProviderFactories.h"
#include "runtime/media/capture/CaptureProviderInstances.h"
#include "tests/capture/support/CaptureServers.h"
#include "tests/capture/support/CaptureSourceSupport.h"
#include "tests/capture/support/RecordingAudioSink.h"
#include "tests/capture/support/TestWindows.h"
#include "tests/graphics/support/BackendFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Orvex::Native::Media::Capture;
using namespace Orvex::Tests::Capture;
using namespace std::chrono_literals;
using Providers::SourceProviderHealthState;
using Providers::SourceProviderResult;
using Providers::SourceProviderSettings;

namespace
{

// Shared set-up for sources on the test display. The sink is a fixture member, so it outlives the
// sources that the tests hold as locals and that deliver to it.
class CaptureSourceVisualTest : public ::testing::Test
{
protected:
    // Input focus belongs to the X server and not to a test, so it is reset here. A window focused
    // by an earlier test could otherwise be taken for the game.
    void SetUp() override
    {
        XvfbDisplay();
        FocusNothing();
    }

    // Attaches a video sink and no audio sink. Tests that capture audio must attach one themselves
    // before they activate the source, and game tests switch audio off.
    std::unique_ptr<Providers::ISourceProviderInstance> Create(Providers::ISourceProviderFactory& factory,
                                                               Providers::SourceProviderCreateContext context)
    {
        auto instance = factory.CreateProvider(context);
        instance->AttachVideoSink(video);
        return instance;
    }

    // Gives the focus to the pointer root, so no particular client window holds it.
    void FocusNothing()
    {
        xcb_set_input_focus(display.Get(), XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT,
                            XCB_CURRENT_TIME);
        // XCB buffers requests and doesn't wait for them. Asking for a reply flushes the buffer,
        // and as the server handles one client's requests in order, the focus change is done once
        // the reply is here. The reply is allocated for the caller and must be freed; freeing null
        // after an error is harmless.
        std::free(xcb_get_input_focus_reply(display.Get(), xcb_get_input_focus(display.Get()), nullptr));
    }

    // The window has to be viewable, or the X server refuses the focus. If it later goes away, the
    // focus reverts to the pointer root. The round trip at the end serves the same purpose as in
    // FocusNothing.
    void Focus(const TestWindow& window)
    {
        xcb_set_input_focus(display.Get(), XCB_INPUT_FOCUS_POINTER_ROOT, window.Id(), XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(display.Get(), xcb_get_input_focus(display.Get()), nullptr));
    }

    // Polls, because a source changes its health while it works in the background. An empty text
    // accepts whatever status goes with the state. State and text are taken from one Health()
    // result, so they belong together.
    static bool WaitForHealth(const Providers::ISourceProviderInstance& instance, SourceProviderHealthState state,
                              std::wstring_view text = {})
    {
        return WaitUntil(20s,
                         [&]
                         {
                             const auto health = instance.Health();
                             return health.state == state && (text.empty() || health.statusText == text);
                         });
    }

    TestDisplayConnection display;
    RecordingVideoSink video;
};

// A window session that runs until stop and remembers which window it was given.
struct WindowSessions
{
    ScriptedSession session;
    std::mutex mutex;
    std::vector<WindowTargetDescriptor> targets;
    std::vector<WindowCaptureSettings> settings;

    // The lambda keeps `this`, so the struct must stay where it is and outlive the scoped runners;
    // the tests declare it first for that reason.
    CaptureSessionRunners Runners()
    {
        CaptureSessionRunners runners;
        runners.window = [this](const WindowCaptureSettings& s, const WindowTargetDescriptor& target,
                                const PlatformVisualCaptureCallbacks& callbacks)
        {
            {
                // The lock covers just the two push_backs. Run blocks until the source stops, and
                // holding the lock that long would keep a test from reading the targets. Recording
                // comes before Run, so once WaitForEntries(n) succeeds, the first n targets and
                // settings are there.
                std::lock_guard lock(mutex);
                targets.push_back(target);
                settings.push_back(s);
            }
            return session.Run(callbacks.shouldStop);
        };
        return runners;
    }
};

// A missing display is no error for Show or Activate. Both succeed, and the source reports a
// Warning while it goes on looking.
TEST_F(CaptureSourceVisualTest, AnUnknownDisplayShowsActivatesAndReconnects)
{
    ScriptedSession never;
    CaptureSessionRunners runners;
    runners.display = [&](const DisplayCaptureSettings&, const DisplayTargetDescriptor&,
                          const PlatformVisualCaptureCallbacks& callbacks) { return never.Run(callbacks.shouldStop); };
    ScopedCaptureSessionRunners scripted(std::move(runners));
    DisplayCaptureProviderFactory factory;
    auto source = Create(factory, CaptureContext(L"DisplayCapture", 3, {TextSetting(L"displayId", L"display:999999")}));
    ASSERT_TRUE(source->Show().Succeeded());
    ASSERT_TRUE(source->Activate().Succeeded());
    EXPECT_TRUE(WaitForHealth(*source, SourceProviderHealthState::Warning,
                              L"Display is temporarily unavailable; reconnecting."));
    // Longer than the first retry delay of 250 ms that the next test measures, so the state is
    // checked again after there was time for another attempt. The runner must still not have been
    // entered, since there is no target to give it.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(source->Health().state, SourceProviderHealthState::Warning);
    EXPECT_EQ(never.Entries(), 0u);
    EXPECT_TRUE(source->Destroy().Succeeded());
}

// Measures the delays from the outside, as the time between two entries into the runner.
TEST_F(CaptureSourceVisualTest, AnEndingSessionIsRetriedWithADoublingDelayUpToTwoSeconds)
{
    ScriptedSession ending;
    // The run returns at once, so the gap between two entries is practically the retry delay
    // alone.
    ending.returnAtOnce = true;
    ending.result = Failure(4, L"Display is unavailable.");
    CaptureSessionRunners runners;
    runners.display = [&](const DisplayCaptureSettings&, const DisplayTargetDescriptor&,
                          const PlatformVisualCaptureCallbacks& callbacks) { return ending.Run(callbacks.shouldStop); };
    ScopedCaptureSessionRunners scripted(std::move(runners));
    const auto displays = CaptureCatalog::EnumerateDisplays();
    ASSERT_FALSE(displays.empty());
    DisplayCaptureProviderFactory factory;
    auto source = Create(factory, CaptureContext(L"DisplayCapture", 3, {TextSetting(L"displayId", displays[0].id)}));
    ASSERT_TRUE(source->Show().Succeeded());
    ASSERT_TRUE(source->Activate().Succeeded());
    // Six entries give the five gaps compared below. Their delays add up to 250 + 500 + 1000 +
    // 2000 + 2000 = 5750 ms, so the limit of 30 seconds leaves room for a slow machine.
    ASSERT_TRUE(ending.WaitForEntries(6, 30s));
    EXPECT_EQ(source->Health().state, SourceProviderHealthState::Warning);
    // The text is the one from the failed session's result, so a host sees why the last attempt
    // ended.
    EXPECT_EQ(source->Health().statusText, L"Display is unavailable.");
    // The source is stopped before the entry times are read, so no further attempt is added while
    // they are compared.
    ASSERT_TRUE(source->Destroy().Succeeded());
    std::lock_guard lock(ending.mutex);
    const std::chrono::milliseconds expected[] = {250ms, 500ms, 1000ms, 2000ms, 2000ms};
    for (std::size_t i = 0; i < 5; ++i)
    {
        const auto gap =
            std::chrono::duration_cast<std::chrono::milliseconds>(ending.entered[i + 1] - ending.entered[i]);
        // The 5 ms allow for the cast, which cuts fractions off, and for timer jitter; the 750 ms
        // allow for late scheduling. For i = 3 a gap from 1995 to 2750 ms passes, so a delay that
        // went on doubling to 4000 ms at i = 4 would fail.
        EXPECT_GE(gap, expected[i] - 5ms) << i;
        EXPECT_LE(gap, expected[i] + 750ms) << i;
    }
}

// Real frames need a graphics device, so this fixture builds on the graphics one. Its SetUp has to
// call the base version itself, because the override replaces it and the test uses the base's
// `device`.
class CaptureSourceDisplayFramesTest : public Orvex::Tests::Graphics::GraphicsDeviceTest
{
protected:
    void SetUp() override
    {
        GraphicsDeviceTest::SetUp();
        XvfbDisplay();
    }

    TestDisplayConnection display;
    RecordingVideoSink video;
};

TEST_F(CaptureSourceDisplayFramesTest, ADisplaySourceDeliversTheDisplaysPixels)
{
    // Starts at the display's origin and measures 400 by 300, so the probed pixel at 100, 100 lies
    // well inside it.
    TestWindow painted(display, {0, 0, 400, 300, 0x3366CC, "Painted", "painted", "Painted", 7171});
    const auto displays = CaptureCatalog::EnumerateDisplays();
    ASSERT_FALSE(displays.empty());
    // The cursor is left out because it could cover the probed pixel and change its colour.
    auto context = CaptureContext(L"DisplayCapture", 3,
                                  {TextSetting(L"displayId", displays[0].id), BoolSetting(L"captureCursor", false)});
    // Lends the source a context from the fixture's own device. It is a callable, so the source
    // can ask for a lease when it needs one.
    context.gpuContextProvider = [this] { return device->AcquireNativeGpuContext(1); };
    // The probe position is set before the source starts, so it already holds for the first frame.
    video.probeX = 100;
    video.probeY = 100;
    DisplayCaptureProviderFactory factory;
    auto source = factory.CreateProvider(context);
    source->AttachVideoSink(video);
    ASSERT_TRUE(source->Show().Succeeded());
    ASSERT_TRUE(source->Activate().Succeeded());
    ASSERT_TRUE(video.WaitForGpu(3)) << Narrow(source->Health().statusText);
    EXPECT_EQ(source->Health().state, SourceProviderHealthState::Live);
    // Ends the delivery before the frames are read, and also triggers the clearing that is checked
    // at the end.
    ASSERT_TRUE(source->Destroy().Succeeded());
    const auto frames = video.Gpu();
    EXPECT_EQ(frames.back().view.format.width, 1920u);
    EXPECT_EQ(frames.back().view.format.height, 1080u);
    // The bytes are in blue, green, red order. The window colour 0x3366CC has red 0x33, green 0x66
    // and blue 0xCC, so the first byte is 0xCC.
    EXPECT_EQ(frames.back().probe[0], 0xCC);
    EXPECT_EQ(frames.back().probe[1], 0x66);
    EXPECT_EQ(frames.back().probe[2], 0x33);
    // The stopping source cleared its picture.
    ASSERT_FALSE(video.Cleared().empty());
    EXPECT_EQ(video.Cleared().back().presentationFlags, 32u);
}

// An unsupported method is a lasting error: Show itself refuses and the state is Failed, unlike a
// missing target, which is a Warning with retries.
TEST_F(CaptureSourceVisualTest, TheWindowsOnlyMethodIsRefusedInAnyLetterCase)
{
    WindowCaptureProviderFactory factory;
    for (const wchar_t* method : {L"BitBlt", L"bitblt", L"BITBLT"})
    {
        auto source = Create(factory, CaptureContext(L"WindowCapture", 4, {TextSetting(L"method", method)}));
        const SourceProviderResult shown = source->Show();
        EXPECT_EQ(shown.code, 9u) << Narrow(method);
        EXPECT_EQ(shown.message, L"This capture method is only available on Windows.") << Narrow(method);
        EXPECT_EQ(source->Health().state, SourceProviderHealthState::Failed);
    }
    // ReadSettings also ignores case for a method that is supported here, and it can be called
    // without an instance.
    EXPECT_EQ(WindowCaptureProviderInstance::ReadSettings({TextSetting(L"method", L"platformnative")}).method,
              WindowCaptureMethod::PlatformNative);
}

// ReadSettings and ParseMatchPriority work on the settings alone, so no source is created here.
TEST_F(CaptureSourceVisualTest, WindowSettingsAreReadWithTheirDefaults)
{
    const WindowCaptureSettings defaults = WindowCaptureProviderInstance::ReadSettings({});
    EXPECT_EQ(defaults.method, WindowCaptureMethod::Automatic);
    EXPECT_EQ(defaults.matchPriority, WindowMatchPriority::MatchTitleOtherwiseWindowClass);
    EXPECT_TRUE(defaults.captureCursor);
    EXPECT_TRUE(defaults.clientArea);
    EXPECT_FALSE(defaults.captureAudio);
    // The native window can be set as text, as a number or as both; this holds the two values
    // expected after reading.
    struct Case
    {
        SourceProviderSettings settings;
        std::wstring nativeText;
        std::uint64_t nativeValue;
    };
    // A positive number alone also fills the text, so 42 becomes "0x2A". Zero and negative numbers
    // count as not set. Text alone is parsed as hexadecimal, so "0x10" gives 16. When both are
    // given, neither overwrites the other, even if they disagree.
    const Case cases[] = {
        {{IntSetting(L"nativeTargetValue", 0x2A)}, L"0x2A", 0x2A},
        {{IntSetting(L"nativeTargetValue", -5)}, L"", 0},
        {{IntSetting(L"nativeTargetValue", 0)}, L"", 0},
        {{TextSetting(L"windowNativeId", L"0x10"), IntSetting(L"nativeTargetValue", 0x2A)}, L"0x10", 0x2A},
        {{TextSetting(L"windowNativeId", L"0x10")}, L"0x10", 0x10},
    };
    for (const Case& test : cases)
    {
        const WindowCaptureSettings read = WindowCaptureProviderInstance::ReadSettings(test.settings);
        EXPECT_EQ(read.windowNativeId, test.nativeText);
        EXPECT_EQ(read.nativeTargetValue, test.nativeValue);
    }
    // Priority names are matched without regard to case, and an unknown name falls back to the
    // same priority as a missing one.
    for (const auto& [text, priority] :
         {std::pair{L"windowtitlemustmatch", WindowMatchPriority::WindowTitleMustMatch},
          std::pair{L"MatchTitleOtherwiseExecutable", WindowMatchPriority::MatchTitleOtherwiseExecutable},
          std::pair{L"Whatever", WindowMatchPriority::MatchTitleOtherwiseWindowClass}})
    {
        EXPECT_EQ(ParseMatchPriority(text), priority) << Narrow(text);
    }
}

// Both changes restart the capture session, but the last picture may stay on screen only while it
// still shows the chosen window.
TEST_F(CaptureSourceVisualTest, AChangeThatKeepsTheWindowKeepsTheLastFrameAndAnotherWindowClearsIt)
{
    WindowSessions sessions;
    ScopedCaptureSessionRunners scripted(sessions.Runners());
    TestWindow first(display, {10, 10, 200, 100, 0x112233, "Keep first", "first", "KeepFirst", 8181});
    TestWindow second(display, {300, 10, 200, 100, 0x445566, "Keep second", "second", "KeepSecond", 8282});
    WindowCaptureProviderFactory factory;
    auto source = Create(factory, CaptureContext(L"WindowCapture", 4, {TextSetting(L"windowTitle", L"Keep first")}));
    ASSERT_TRUE(source->Show().Succeeded());
    ASSERT_TRUE(source->Activate().Succeeded());
    ASSERT_TRUE(sessions.session.WaitForEntries(1));

    // The title still names the first window and just the cursor setting changes. The second entry
    // shows that the session was restarted, and the empty list that this happened without clearing
    // the picture.
    ASSERT_TRUE(
        source->UpdateSettings({TextSetting(L"windowTitle", L"Keep first"), BoolSetting(L"captureCursor", false)}, {})
            .Succeeded());
    ASSERT_TRUE(sessions.session.WaitForEntries(2));
    EXPECT_TRUE(video.Cleared().empty());

    // Another title leads to another window, whose viewers must not go on seeing the first one's
    // last frame.
    ASSERT_TRUE(source->UpdateSettings({TextSetting(L"windowTitle", L"Keep second")}, {}).Succeeded());
    ASSERT_TRUE(sessions.session.WaitForEntries(3));
    // Counted before Destroy, because a source that stops may clear its picture as well.
    EXPECT_EQ(video.Cleared().size(), 1u);
    ASSERT_TRUE(source->Destroy().Succeeded());
    std::lock_guard lock(sessions.mutex);
    // The targets show that the first two sessions really had the same window, so the missing
    // clear wasn't due to a failed lookup.
    EXPECT_EQ(sessions.targets[0].nativeId, first.Id());
    EXPECT_EQ(sessions.targets[1].nativeId, first.Id());
    EXPECT_FALSE(sessions.settings[1].captureCursor);
    EXPECT_EQ(sessions.targets[2].nativeId, second.Id());
}

TEST_F(CaptureSourceVisualTest, ApplicationAudioNeedsAnAudioSink)
{
    // The window carries the test's own process id, so it names a process that is really running.
    TestWindow window(
        display, {10, 10, 200, 100, 0x112233, "Needs audio", "needs", "Needs", static_cast<std::uint32_t>(::getpid())});
    WindowCaptureProviderFactory factory;
    auto source = Create(
        factory, CaptureContext(L"WindowCapture", 4,
                                {TextSetting(L"windowTitle", L"Needs audio"), BoolSetting(L"captureAudio", true)}));
    ASSERT_TRUE(source->Show().Succeeded());
    // Show still succeeds without an audio sink; the missing one is noticed at activation. The
    // source then ends up Failed and doesn't carry on with video alone.
    const SourceProviderResult activated = source->Activate();
    EXPECT_EQ(activated.code, 1u);
    EXPECT_EQ(activated.message, L"Application audio capture setup is incomplete.");
    EXPECT_EQ(source->Health().state, SourceProviderHealthState::Failed);
}

// Video and application audio of a window are tied together: when the audio side ends, the video
// session is stopped too and the search for the window starts over.
TEST_F(CaptureSourceVisualTest, WhenTheWindowsPlayerQuitsTheVideoSessionEndsAndTheWindowIsLookedForAgain)
{
    PulseAudioHome();
    WindowSessions sessions;
    ScopedCaptureSessionRunners scripted(sessions.Runners());
    ChildProcess player = PlayTone();
    // The window carries the player's process id, which links it to the process whose sound is to
    // be captured.
    TestWindow window(display, {10, 10, 200, 100, 0x112233, "Playing window", "playing", "Playing",
                                static_cast<std::uint32_t>(player.Pid())});
    RecordingAudioSink audio;
    WindowCaptureProviderFactory factory;
    auto source = Create(
        factory, CaptureContext(L"WindowCapture", 4,
                                {TextSetting(L"windowTitle", L"Playing window"), BoolSetting(L"captureAudio", true)}));
    // Attached before Activate, which refuses a source that has to capture audio and has no audio
    // sink.
    source->AttachAudioSink(audio);
    ASSERT_TRUE(source->Show().Succeeded());
    ASSERT_TRUE(source->Activate().Succeeded());
    ASSERT_TRUE(sessions.session.WaitForEntries(1));
    // The companion captures the player's own stream.
    ASSERT_TRUE(audio.WaitForBlocks(20, 30s)) << Narrow(source->Health().statusText);

    // Stops just the playing process. The window belongs to the test's own X connection and stays
    // open, so what follows can't come from a closed window.
    player.Stop();
    // The scripted session runs until it is told to stop, so a finished run means that the source
    // ended it.
    ASSERT_TRUE(WaitUntil(20s,
                          [&]
                          {
                              std::lock_guard lock(sessions.session.mutex);
                              return sessions.session.finished >= 1;
                          }));
    EXPECT_TRUE(WaitForHealth(*source, SourceProviderHealthState::Warning));
    ASSERT_TRUE(sessions.session.WaitForEntries(2));
    ASSERT_TRUE(source->Destroy().Succeeded());
    std::lock_guard lock(sessions.mutex);
    // The second session got the same window, so it was found again although its player had quit.
    EXPECT_EQ(sessions.targets[1].nativeId, window.Id());
}

// SessionSettings turns game settings and a found window into window capture settings. It needs no
// display and no instance, so this test does without the fixture.
TEST(CaptureSourceGameSettings, TheSessionFollowsTheGameSettings)
{
    Game::GameCaptureSourceSettings game;
    WindowTargetDescriptor target;
    target.nativeId = 0x1234;
    target.nativeTargetText = L"0x1234";
    target.title = L"Game";
    game.limitCaptureFramerate = true;
    // With the limit on and no interval set, one frame per 16,666,667 ns is expected, which is
    // about 60 frames a second.
    EXPECT_EQ(Game::PortableGameCaptureProviderInstance::SessionSettings(game, target).minimumFrameIntervalNanoseconds,
              16'666'667);
    // An interval that is set takes the place of that default; 33,333,333 ns is about 30 frames a
    // second.
    game.frameIntervalNanoseconds = 33'333'333;
    EXPECT_EQ(Game::PortableGameCaptureProviderInstance::SessionSettings(game, target).minimumFrameIntervalNanoseconds,
              33'333'333);
    // The interval is still set at this point, but without the limit it must not count, so the
    // result is 0.
    game.limitCaptureFramerate = false;
    const WindowCaptureSettings unlimited = Game::PortableGameCaptureProviderInstance::SessionSettings(game, target);
    EXPECT_EQ(unlimited.minimumFrameIntervalNanoseconds, 0);
    // These values are not read from the game settings: the method and the match priority are
    // fixed for games, while the native value and the title come from the target.
    EXPECT_EQ(unlimited.method, WindowCaptureMethod::PlatformNative);
    EXPECT_EQ(unlimited.nativeTargetValue, 0x1234u);
    EXPECT_EQ(unlimited.windowTitle, L"Game");
    EXPECT_EQ(unlimited.matchPriority, WindowMatchPriority::MatchTitleOtherwiseExecutable);
    // Only the two Rec. 2100 PQ spellings in this list turn forced SDR off. They differ in case
    // and separators, so the comparison has to ignore both.
    for (const auto& [space, sdr] : {std::pair{L"SRgb", true}, std::pair{L"Rec 2100-PQ", false},
                                     std::pair{L"rec_2100_pq", false}, std::pair{L"Rec709", true}})
    {
        game.rgb10A2ColorSpace = space;
        EXPECT_EQ(Game::PortableGameCaptureProviderInstance::SessionSettings(game, target).forceSdr, sdr)
            << Narrow(space);
    }
    // The first text may contain capitals, spaces, hyphens and underscores; the second is given in
    // plain lower case. After that the whole text must match, so "hotkeys" is not "hotkey".
    EXPECT_TRUE(Game::GameOptionIs(L"Any Fullscreen-Application", L"anyfullscreenapplication"));
    EXPECT_TRUE(Game::GameOptionIs(L"HOT_KEY", L"hotkey"));
    EXPECT_FALSE(Game::GameOptionIs(L"hotkeys", L"hotkey"));
}

// In this mode the source doesn't look for a game by itself. It waits in Warning until a command
// names the focused window.
TEST_F(CaptureSourceVisualTest, HotkeyModeWaitsForTheChosenGameAndTheCommandsAnswer)
{
    WindowSessions sessions;
    ScopedCaptureSessionRunners scripted(sessions.Runners());
    Game::GameCaptureSourceProviderFactory factory;
    // Audio is switched off because Create attaches no audio sink.
    auto source =
        Create(factory, CaptureContext(L"GameCapture", 22,
                                       {TextSetting(L"mode", L"Hotkey"), BoolSetting(L"captureAudio", false)}));
    ASSERT_TRUE(source->Show().Succeeded());
    ASSERT_TRUE(source->Activate().Succeeded());
    EXPECT_TRUE(WaitForHealth(*source, SourceProviderHealthState::Warning, L"Choose a game with the capture hotkey."));

    // Kind 140 takes the window that has the focus. The fixture left the focus on no window, so
    // the first try finds no game, and the source goes on waiting for a later one.
    Providers::SourceProviderCommand choose;
    choose.kind = 140;
    const SourceProviderResult none = source->ExecuteCommand(choose);
    EXPECT_EQ(none.code, 4u);
    EXPECT_EQ(none.message, L"No game was found. Keep the game active and try again.");
    // Kind 142 is not handled by this source and is refused with a different code and text than a
    // choice that found no game.
    Providers::SourceProviderCommand other;
    other.kind = 142;
    const SourceProviderResult unavailable = source->ExecuteCommand(other);
    EXPECT_EQ(unavailable.code, 1u);
    EXPECT_EQ(unavailable.message, L"This Game Capture action is unavailable.");

    TestWindow game(display, {20, 20, 300, 200, 0x203040, "Hotkey game", "hotkey", "HotkeyGame", 9191});
    // The focus must be on the game before the command is repeated, since the command looks at the
    // focused window.
    Focus(game);
    ASSERT_TRUE(source->ExecuteCommand(choose).Succeeded());
    ASSERT_TRUE(sessions.session.WaitForEntries(1));
    {
        // Locked in a scope of its own, because the runner takes the same mutex when a session
        // starts and must not be held up by the rest of the test.
        std::lock_guard lock(sessions.mutex);
        EXPECT_EQ(sessions.targets[0].nativeId, game.Id());
    }
    // Kind 141 drops the choice. The source asks for a game again and doesn't try to reconnect to
    // the old one, although that window is still open and focused.
    Providers::SourceProviderCommand forget;
    forget.kind = 141;
    ASSERT_TRUE(source->ExecuteCommand(forget).Succeeded());
    EXPECT_TRUE(WaitForHealth(*source, SourceProviderHealthState::Warning, L"Choose a game with the capture hotkey."));
    ASSERT_TRUE(source->Destroy().Succeeded());
}

// A window has to meet two conditions, having the focus and covering the display, and the test
// starts with a separate window for each.
TEST_F(CaptureSourceVisualTest, TheFullScreenModeCapturesTheFocusedWindowThatCoversTheDisplay)
{
    WindowSessions sessions;
    ScopedCaptureSessionRunners scripted(sessions.Runners());
    TestWindow small(display, {0, 0, 300, 200, 0x102030, "Small game", "small", "SmallGame", 9292});
    TestWindow full(display, {0, 0, 1920, 1080, 0x405060, "Full game", "full", "FullGame", 9393});
    // The small window has the focus but covers just 300 by 200 of the 1920 by 1080 display, while
    // the full one covers it without having the focus. Neither may be captured yet.
    Focus(small);
    Game::GameCaptureSourceProviderFactory factory;
    auto source = Create(factory, CaptureContext(L"GameCapture", 22,
                                                 {TextSetting(L"mode", L"any fullscreen application"),
                                                  BoolSetting(L"captureAudio", false),
                                                  TextSetting(L"rgb10A2ColorSpace", L"Rec2100PQ")}));
    ASSERT_TRUE(source->Show().Succeeded());
    ASSERT_TRUE(source->Activate().Succeeded());
    // Waiting for this text makes sure that the source has looked and found nothing before the
    // entry count is checked.
    EXPECT_TRUE(
        WaitForHealth(*source, SourceProviderHealthState::Warning, L"Game is temporarily unavailable; reconnecting."));
    EXPECT_EQ(sessions.session.Entries(), 0u);
    // Moving the focus is enough. No command or settings change follows, so the source must find
    // the window through its own repeated search.
    Focus(full);
    ASSERT_TRUE(sessions.session.WaitForEntries(1));
    ASSERT_TRUE(source->Destroy().Succeeded());
    std::lock_guard lock(sessions.mutex);
    EXPECT_EQ(sessions.targets[0].nativeId, full.Id());
    EXPECT_EQ(sessions.settings[0].method, WindowCaptureMethod::PlatformNative);
    // The PQ colour space from the source's settings has to reach the capture session, where it
    // switches forced SDR off.
    EXPECT_FALSE(sessions.settings[0].forceSdr);
}

} // namespace
