// External monitor outputs: the X11 window (display choice, placement in points, title,
// properties, a close from the window manager) under a private Xvfb, the session's
// start, stop and audio rules over scripted windows, and the coordinator's start with
// the program drawn into a real window.
#include "runtime/output/ExternalMonitorSession.h"

#include "platform-linux/window/X11MonitorWindow.h"
#include "runtime/audio/AudioGraphRecords.h"
#include "tests/output/CoordinatorHarness.h"
#include "tests/output/support/MonitorXvfb.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

namespace
{

using namespace Orvex::Tests::Output::Mux;
namespace Window = Orvex::Platform::Window;
namespace Gpu = Orvex::Platform::Gpu;
using Orvex::Tests::Output::MonitorXvfb;
using Clock = std::chrono::steady_clock;

// ---- the window ----

TEST(ExternalMonitorWindow, DisplayIdsChooseTheirMonitorOrTheMainOne)
{
    // The main monitor is deliberately last, at index 2. A fallback to it then cannot be mistaken
    // for a fallback to the first entry, which is what the list without a main monitor expects.
    const std::vector<Window::MonitorArea> withPrimary{
        {1, 0, 0, 1920, 1080, false}, {2, 1920, 0, 1280, 720, false}, {3, 3200, 0, 800, 600, true}};
    const std::vector<Window::MonitorArea> withoutPrimary{{1, 0, 0, 1920, 1080, false},
                                                          {2, 1920, 0, 1280, 720, false}};
    struct Case
    {
        std::wstring id;
        std::size_t withPrimary;
        std::size_t withoutPrimary;
    };
    // The expected values are indexes, not monitor numbers: L"display:2" means number 2, which
    // sits at index 1. Trailing text, another prefix, missing digits or a number not in the list
    // all lead to the fallback: index 2 where a main monitor is marked, otherwise index 0.
    // 4294967298 is 2^32 + 2, so it finds monitor 2 as well.
    const Case cases[] = {
        {L"display:2", 1, 1},  {L"2", 1, 1},        {L"display:3", 2, 0}, {L"display:2x", 2, 0},
        {L"screen-2", 2, 0},   {L"display:", 2, 0}, {L"", 2, 0},          {L"display:9", 2, 0},
        {L"4294967298", 1, 1}, // read modulo 2^32
        {L"0", 2, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Window::ChooseMonitor(withPrimary, Window::MonitorNumberOf(c.id)), c.withPrimary)
            << Narrow(c.id);
        EXPECT_EQ(Window::ChooseMonitor(withoutPrimary, Window::MonitorNumberOf(c.id)), c.withoutPrimary)
            << Narrow(c.id);
    }
    // With no monitors there is nothing to fall back to, so the result is empty and not index 0.
    EXPECT_FALSE(Window::ChooseMonitor({}, 2).has_value());
}

TEST(ExternalMonitorWindow, TheContentRectangleIsInPointsMeasuredFromTheScreenTop)
{
    Window::MonitorWindowRequest request;
    request.width = 1920;
    request.height = 1080;
    const Window::PointRect screen{0, 0, 1440, 900};
    // The request is in pixels from the top edge, while the result's y counts upwards from the
    // bottom. At scale 2, 1920x1080 pixels become 960x540 points, and y is 0 + 900 - 0 - 540 =
    // 360.
    EXPECT_EQ(Window::MonitorContentRect(&screen, 2.0, request), (Window::PointRect{0, 360, 960, 540}));

    request.left = 100;
    request.top = 40;
    request.width = 640;
    request.height = 360;
    const Window::PointRect raised{-1440, 200, 1440, 900};
    // The screen's offset enters only the vertical sum: 200 + 900 - 40 - 360 = 700. The x stays at
    // the requested 100 and is not shifted by the screen's -1440.
    EXPECT_EQ(Window::MonitorContentRect(&raised, 1.0, request), (Window::PointRect{100, 700, 640, 360}));
    // A scale of 0 counts as 1; without a screen the top is 0.
    EXPECT_EQ(Window::MonitorContentRect(&raised, 0.0, request), (Window::PointRect{100, 700, 640, 360}));
    // The scale is ignored too when there is no screen: the size stays 640x360 instead of being
    // halved, and y is 0 - 40 - 360 = -400.
    EXPECT_EQ(Window::MonitorContentRect(nullptr, 2.0, request), (Window::PointRect{100, -400, 640, 360}));

    // Full screen gives back the screen's own rectangle; the place and size still in the request,
    // and the scale of 2, have no effect.
    request.fullscreen = true;
    EXPECT_EQ(Window::MonitorContentRect(&raised, 2.0, request), raised);
}

TEST(ExternalMonitorWindow, TitlesThatAreNotUnicodeScalarsFallBackToTheDefault)
{
    EXPECT_EQ(Window::MonitorWindowTitle(L""), "Orvex External Monitor");
    EXPECT_EQ(Window::MonitorWindowTitle(L"Stage"), "Stage");
    EXPECT_EQ(Window::MonitorWindowTitle(L"B\u00fchne"), "B\xc3\xbchne");
    // On Linux wchar_t has 32 bits, so a string can hold values with no valid UTF-8 form:
    // surrogates from 0xD800 to 0xDFFF and anything above 0x10FFFF. One such value discards the
    // whole title, even though the leading a could have been kept.
    EXPECT_EQ(Window::MonitorWindowTitle(std::wstring(L"a") + wchar_t(0xD800)), "Orvex External Monitor");
    EXPECT_EQ(Window::MonitorWindowTitle(std::wstring(1, wchar_t(0xDFFF))), "Orvex External Monitor");
    EXPECT_EQ(Window::MonitorWindowTitle(std::wstring(1, wchar_t(0x110000))), "Orvex External Monitor");
}

TEST(ExternalMonitorWindow, OpensBorderlessBlackAndAboveOnTheChosenMonitor)
{
    // The server has to be running before the window opens, because the window connects to
    // whatever display is current at that moment.
    const MonitorXvfb server;
    ASSERT_TRUE(server.Running()) << "Xvfb did not start";
    const std::vector<Window::MonitorArea> monitors = Window::ListMonitorAreas();
    ASSERT_EQ(monitors.size(), 1u);

    Window::X11MonitorWindow window;
    Window::MonitorWindowRequest request;
    // The number comes from the listed monitor, so the test does not depend on how the server
    // numbers its outputs.
    request.displayId = L"display:" + std::to_wstring(monitors[0].number);
    request.title = L"B\u00fchne";
    request.left = 100;
    request.top = 50;
    request.width = 320;
    request.height = 180;
    std::uint32_t id = 0;
    ASSERT_EQ(window.Open(request, id), Window::MonitorWindowStatus::Ok);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(server.MapState(id), XCB_MAP_STATE_VIEWABLE);
    EXPECT_EQ(server.Placement(id), (std::array<int, 4>{100, 50, 320, 180}));
    EXPECT_EQ(server.Property32(id, server.Atom("_NET_WM_STATE")),
              std::vector<std::uint32_t>{server.Atom("_NET_WM_STATE_ABOVE")});
    // The Motif hint is five 32-bit words. Word 0 says which of the others count, and its bit 2
    // stands for word 2, the decorations. Without that bit a window manager would ignore the 0 and
    // draw its usual frame.
    const std::vector<std::uint32_t> motif = server.Property32(id, server.Atom("_MOTIF_WM_HINTS"));
    ASSERT_EQ(motif.size(), 5u);
    EXPECT_EQ(motif[0] & 2u, 2u) << "decorations are set";
    EXPECT_EQ(motif[2], 0u) << "and there are none";
    EXPECT_EQ(server.PropertyText(id, server.Atom("_NET_WM_NAME")), "B\xc3\xbchne");
    EXPECT_EQ(server.Property32(id, server.Atom("WM_PROTOCOLS")),
              std::vector<std::uint32_t>{server.Atom("WM_DELETE_WINDOW")});
    // There are four bytes for each pixel, 320 * 180 * 4 = 230400 in all, and the check covers the
    // unused fourth byte as well.
    const std::vector<std::uint8_t> pixels = server.Pixels(id, 320, 180);
    ASSERT_EQ(pixels.size(), 320u * 180u * 4u);
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](std::uint8_t v) { return v == 0; })) << "black";

    // Opened once only, and never without a size.
    std::uint32_t again = 0;
    // The request is the one that has just succeeded, so the refusal can only come from the window
    // being open already.
    EXPECT_EQ(window.Open(request, again), Window::MonitorWindowStatus::InvalidRequest);
    Window::X11MonitorWindow unsized;
    request.height = 0;
    EXPECT_EQ(unsized.Open(request, again), Window::MonitorWindowStatus::InvalidRequest);

    // Full screen covers the monitor whatever the size, and says so.
    Window::X11MonitorWindow full;
    request.height = 180;
    // This id names no monitor, so the choice falls back to the only one there is. The request
    // still carries 100, 50 and 320x180, which shows that full screen overrides both place and
    // size.
    request.displayId = L"screen-1";
    request.fullscreen = true;
    std::uint32_t fullId = 0;
    ASSERT_EQ(full.Open(request, fullId), Window::MonitorWindowStatus::Ok);
    EXPECT_EQ(server.Placement(fullId), (std::array<int, 4>{0, 0, 1920, 1080}));
    EXPECT_EQ(server.Property32(fullId, server.Atom("_NET_WM_STATE")),
              (std::vector<std::uint32_t>{server.Atom("_NET_WM_STATE_ABOVE"),
                                          server.Atom("_NET_WM_STATE_FULLSCREEN")}));
}

TEST(ExternalMonitorWindow, ACloseFromTheWindowManagerOnlyHidesTheWindow)
{
    const MonitorXvfb server;
    ASSERT_TRUE(server.Running()) << "Xvfb did not start";
    Window::X11MonitorWindow window;
    std::atomic<bool> stop{false};
    // A window that was never opened must return at once. The stop flag is false here, so waiting
    // for it would hang the test.
    EXPECT_EQ(window.Run(stop), Window::MonitorWindowStatus::NotOpen);
    Window::MonitorWindowRequest request;
    request.width = 64;
    request.height = 36;
    std::uint32_t id = 0;
    ASSERT_EQ(window.Open(request, id), Window::MonitorWindowStatus::Ok);

    // It starts as Ok so that ClosedByUser can only have been written by Run. It is a plain
    // variable, read only after the join, which orders the thread's write before the read.
    Window::MonitorWindowStatus ran = Window::MonitorWindowStatus::Ok;
    std::thread runner([&] { ran = window.Run(stop); });
    server.SendDeleteWindow(id);
    runner.join();
    EXPECT_EQ(ran, Window::MonitorWindowStatus::ClosedByUser);
    // The unmapping is observed from outside the window object, so it is polled for and not
    // expected at the instant Run returns.
    EXPECT_TRUE(WaitFor([&] { return server.MapState(id) == XCB_MAP_STATE_UNMAPPED; }, 5s));
    EXPECT_NE(server.Placement(id)[2], -1) << "the window still exists";

    // A stop asked for with the close wins.
    stop = true;
    // This call runs on the test's own thread and returns because the flag is already set. The
    // window was closed by the user before, yet the result is Ok, so callers see a requested stop
    // as an ordinary end.
    EXPECT_EQ(window.Run(stop), Window::MonitorWindowStatus::Ok);

    Window::X11MonitorWindow other;
    std::uint32_t otherId = 0;
    ASSERT_EQ(other.Open(request, otherId), Window::MonitorWindowStatus::Ok);
    // No thread is inside Run for this window, so the request has to hide it without help from an
    // event loop.
    other.RequestClose();
    EXPECT_TRUE(WaitFor([&] { return server.MapState(otherId) == XCB_MAP_STATE_UNMAPPED; }, 5s));
}

TEST(ExternalMonitorWindow, WithoutADisplayTheWindowCannotOpen)
{
    Orvex::Tests::ScopedEnvironment environment;
    environment.Set("DISPLAY", ":1999");
    Window::X11MonitorWindow window;
    Window::MonitorWindowRequest request;
    request.width = 64;
    request.height = 36;
    std::uint32_t id = 0;
    EXPECT_EQ(window.Open(request, id), Window::MonitorWindowStatus::CreateFailed);
    // The same failure seen through the output layer: the platform window turns it into an
    // OutputResult with a general message, which is the text the session and coordinator tests
    // below expect.
    const OutputResult opened = [&]
    {
        PlatformExternalMonitorWindowState state;
        PlatformExternalMonitorWindowConfig config;
        config.width = 64;
        config.height = 36;
        return CreatePlatformExternalMonitorWindow()->Open(config, state);
    }();
    EXPECT_EQ(opened.code, OutputErrorCode::Failed);
    EXPECT_EQ(opened.message, L"External monitor could not be opened.");
}

// ---- the session over scripted windows ----

// What a scripted window does; the test changes it while the session runs.
struct WindowScript
{
    // Decides where the session opens the window: on the thread that calls Start when true, on its
    // window thread when false. This field and the two after it are plain values that a session
    // thread may read, so a test sets them before the Start they are meant for.
    bool callingThreadOpen = true;
    std::chrono::milliseconds openDelay{0};
    OutputResult openResult = OkOutputResult();
    // The user closes the window.
    std::atomic<bool> closeByUser{false};
    // Run goes on after the stop until released.
    std::atomic<bool> holdAfterStop{false};
    // Counted by the factory, not by Open, so a window that is made and dropped unopened counts
    // too. The counters are never reset, so they add up over the sessions of one test.
    std::atomic<int> windowsMade{0};
    std::atomic<int> closeRequests{0};
    // Guards opened, which Open may write on a session thread while the test reads it.
    std::mutex mutex;
    PlatformExternalMonitorWindowConfig opened;
};

class ScriptedWindow final : public IPlatformExternalMonitorWindow
{
public:
    explicit ScriptedWindow(WindowScript& script) : script_(script) {}
    bool RequiresCallingThreadOpen() const override { return script_.callingThreadOpen; }
    OutputResult Open(const PlatformExternalMonitorWindowConfig& config,
                      PlatformExternalMonitorWindowState& state) override
    {
        // The delay comes before the lock is taken, so a slow open does not keep the test waiting
        // on the mutex.
        std::this_thread::sleep_for(script_.openDelay);
        {
            // The configuration is recorded before the scripted result is looked at, so it is
            // there even when the open fails.
            const std::lock_guard lock(script_.mutex);
            script_.opened = config;
        }
        if (script_.openResult.Failed())
        {
            return script_.openResult;
        }
        // The state passes on only the view's handle. Keeping the view in a member makes it live
        // as long as the window, so that the display has a surface to draw on until the window is
        // destroyed.
        view_ = Gpu::HeadlessView::Create(config.width, config.height);
        state.surfaceKind = 4;
        state.nativeSurface = view_->Handle();
        state.width = config.width;
        state.height = config.height;
        return OkOutputResult();
    }
    OutputResult Run(const std::atomic<bool>& stopRequested) override
    {
        // A stop ends the loop unless holdAfterStop is set; a close by the user ends it in either
        // case. The flags are polled every 2 ms, so a change made by the test takes effect without
        // a wake-up.
        while ((!stopRequested || script_.holdAfterStop) && !script_.closeByUser)
        {
            std::this_thread::sleep_for(2ms);
        }
        // A close is an error only when no stop was asked for. With both flags set the run counts
        // as a normal end, the same rule the X11 window follows.
        if (script_.closeByUser && !stopRequested)
        {
            return MakeOutputResult(OutputErrorCode::InvalidState, L"External monitor was closed.");
        }
        return OkOutputResult();
    }
    // This only counts. It does not end Run, so a session that relied on it alone to finish its
    // window thread would hang here.
    void RequestClose() override { ++script_.closeRequests; }

private:
    WindowScript& script_;
    std::shared_ptr<Gpu::HeadlessView> view_;
};

OutputSessionSnapshot MonitorSnapshot(const std::wstring& id)
{
    OutputSessionSnapshot snapshot;
    snapshot.sessionId = id;
    snapshot.kind = OutputDestinationKind::ExternalMonitor;
    snapshot.monitorId = L"display:1";
    snapshot.monitorWidth = Width;
    snapshot.monitorHeight = Height;
    snapshot.width = Width;
    snapshot.height = Height;
    // Audio is off by default, so a test that is not about sound needs neither a format nor a
    // reader.
    snapshot.audioEnabled = false;
    snapshot.audioOutputDeviceId = L"";
    return snapshot;
}

OrvexRuntimeAudioFormatDescriptor StereoFloat()
{
    // Two channels of 4-byte floats. The refusal cases start from this valid format and spoil a
    // single field.
    return {sizeof(OrvexRuntimeAudioFormatDescriptor), ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_INTERLEAVED,
            ORVEX_RUNTIME_SPEAKER_LAYOUT_STEREO, SampleRate, 2, 1, 4};
}

// The session class, under a name the suite does not take.
using MonitorSession = Orvex::Native::Output::ExternalMonitorSession;

class ExternalMonitorSession : public CoordinatorStart
{
protected:
    ExternalMonitorSessionStartConfig Config(const std::wstring& id = L"mon1")
    {
        ExternalMonitorSessionStartConfig config;
        config.snapshot = MonitorSnapshot(id);
        config.graphicsSession = &graphics;
        config.feed.kind = 1;
        // The factory and the observer capture the fixture, so a session must not outlive it. The
        // tests keep their sessions as locals, which are gone before the fixture is destroyed.
        config.windowFactory = [this] { ++script.windowsMade; return std::make_unique<ScriptedWindow>(script); };
        config.stateObserver = [this](const OutputSessionSnapshot& snapshot, bool)
        {
            // State changes can be reported from the session's own threads as well as from the
            // caller of Start or Stop, so the list needs a lock.
            const std::lock_guard lock(observed);
            states.push_back(snapshot.state);
        };
        return config;
    }

    WindowScript script;
    std::mutex observed;
    std::vector<OutputSessionState> states;
};

TEST_F(ExternalMonitorSession, StartsOnceShowsOnTheGraphicsSessionAndStops)
{
    MonitorSession session(Config());
    ASSERT_TRUE(session.Start().Succeeded());
    EXPECT_EQ(session.Snapshot().state, OutputSessionState::Running);
    EXPECT_NE(session.Snapshot().graphicsDisplayId, 0u);
    {
        const std::lock_guard lock(script.mutex);
        EXPECT_EQ(script.opened.title, L"Orvex External Monitor") << "an empty name gives the default title";
        EXPECT_EQ(script.opened.displayId, L"display:1");
        EXPECT_EQ(script.opened.width, Width);
    }
    EXPECT_EQ(graphics.Snapshot().displays.size(), 1u);

    // A second Start is refused without touching the running session: the state stays Running, and
    // the list of states checked at the end has no extra entry.
    const OutputResult again = session.Start();
    EXPECT_EQ(again.code, OutputErrorCode::InvalidState);
    EXPECT_EQ(again.message, L"External monitor session is already active.");
    EXPECT_EQ(session.Snapshot().state, OutputSessionState::Running);

    ASSERT_TRUE(session.Stop(5000).Succeeded());
    EXPECT_EQ(session.Snapshot().state, OutputSessionState::Stopped);
    EXPECT_EQ(session.Snapshot().graphicsDisplayId, 0u);
    EXPECT_EQ(script.closeRequests.load(), 1) << "hidden once the display let go";
    // The session has already cleared its display id, but the graphics session's list is polled,
    // since the display may leave it a little later.
    EXPECT_TRUE(WaitFor([&] { return graphics.Snapshot().displays.empty(); }, 10s));
    // With opening on the calling thread, the window made in Start is also the one that is used,
    // so one is enough. The timeout test below expects two.
    EXPECT_EQ(script.windowsMade.load(), 1);
    const std::lock_guard lock(observed);
    EXPECT_EQ(states, (std::vector<OutputSessionState>{OutputSessionState::Starting, OutputSessionState::Running,
                                                       OutputSessionState::Stopping, OutputSessionState::Stopped}));
}

TEST_F(ExternalMonitorSession, StartChecksTheConfigurationInOrder)
{
    struct Case
    {
        const char* name;
        std::function<void(ExternalMonitorSessionStartConfig&)> spoil;
        OutputErrorCode code;
        std::wstring message;
    };
    // The first cases break two things at once to fix the order of the checks. "no id" also clears
    // the width, and the message must still be about the id; likewise the width comes before the
    // video, the video before the feed and the feed before the audio. The last two break one field
    // of the audio format and supply a reader, so only the format can be the cause.
    const std::vector<Case> cases{
        {"no id", [](auto& c) { c.snapshot.sessionId.clear(); c.snapshot.monitorWidth = 0; },
         OutputErrorCode::InvalidArgument, L"External monitor session id is required."},
        {"no width", [](auto& c) { c.snapshot.monitorWidth = 0; c.graphicsSession = nullptr; },
         OutputErrorCode::InvalidArgument, L"External monitor dimensions are required."},
        {"no height", [](auto& c) { c.snapshot.monitorHeight = 0; }, OutputErrorCode::InvalidArgument,
         L"External monitor dimensions are required."},
        {"no video", [](auto& c) { c.graphicsSession = nullptr; c.feed.kind = 0; }, OutputErrorCode::InvalidState,
         L"External monitor video is not available."},
        {"no feed", [](auto& c) { c.feed.kind = 0; c.snapshot.audioEnabled = true; },
         OutputErrorCode::InvalidArgument, L"External monitor requires a resolved output display feed."},
        {"audio without reader", [](auto& c) { c.snapshot.audioEnabled = true; c.audioFormat = StereoFloat(); },
         OutputErrorCode::InvalidState, L"External monitor audio is not available."},
        {"16-bit audio",
         [](auto& c)
         {
             c.snapshot.audioEnabled = true;
             c.audioFormat = StereoFloat();
             c.audioFormat.bytesPerSample = 2;
             c.audioReader = [](Audio::AudioOutputTapBlock&) { return false; };
         },
         OutputErrorCode::InvalidState, L"External monitor audio is not available."},
        {"no channels",
         [](auto& c)
         {
             c.snapshot.audioEnabled = true;
             c.audioFormat = StereoFloat();
             c.audioFormat.channelCount = 0;
             c.audioReader = [](Audio::AudioOutputTapBlock&) { return false; };
         },
         OutputErrorCode::InvalidState, L"External monitor audio is not available."},
    };
    for (const Case& c : cases)
    {
        ExternalMonitorSessionStartConfig config = Config();
        c.spoil(config);
        MonitorSession session(std::move(config));
        const OutputResult refused = session.Start();
        EXPECT_EQ(refused.code, c.code) << c.name;
        EXPECT_EQ(refused.message, c.message) << c.name;
        EXPECT_EQ(session.Snapshot().state, OutputSessionState::Failed) << c.name;
        EXPECT_EQ(session.Snapshot().errorMessage, c.message) << c.name;
        // The count runs across the whole loop, so a window made in an earlier case would show up
        // here too.
        EXPECT_EQ(script.windowsMade.load(), 0) << c.name << ": no window before the checks pass";
    }
}

TEST_F(ExternalMonitorSession, AWindowThatNeverReportsReadyFailsTheStartAfterFiveSeconds)
{
    // The open has to happen on the window thread for this test. On the calling thread the 6.5 s
    // delay would simply block Start, and there would be no one left to give up after 5 s.
    script.callingThreadOpen = false;
    script.openDelay = 6500ms;
    MonitorSession session(Config());
    const auto began = Clock::now();
    const OutputResult started = session.Start();
    const auto took = Clock::now() - began;
    EXPECT_EQ(started.code, OutputErrorCode::TimedOut);
    EXPECT_EQ(started.message, L"External monitor could not be opened.");
    EXPECT_GE(took, 5s);
    EXPECT_EQ(session.Snapshot().state, OutputSessionState::Failed);
    EXPECT_EQ(script.windowsMade.load(), 2) << "the start's window is dropped; the window thread makes its own";
    // The window opens late: the session still ends as the failure it was.
    const OutputResult stopped = session.Stop(5000);
    // The window needs about 1.5 s more to open, well within the 5 s allowed. TimedOut is
    // therefore the start's stored failure and not this stop running out of time, which would have
    // left the state at Stopping.
    EXPECT_EQ(stopped.code, OutputErrorCode::TimedOut);
    EXPECT_EQ(session.Snapshot().state, OutputSessionState::Failed);
    EXPECT_TRUE(graphics.Snapshot().displays.empty()) << "nothing was attached";
}

TEST_F(ExternalMonitorSession, AFailedOpenOrAFailedAttachFailsTheStart)
{
    script.openResult = MakeOutputResult(OutputErrorCode::Failed, L"External monitor could not be opened.", L"mon1", 12);
    {
        // The inner scope destroys this session without a Stop, so a failed start must leave
        // nothing that needs one.
        MonitorSession session(Config());
        const OutputResult refused = session.Start();
        EXPECT_EQ(refused.code, OutputErrorCode::Failed);
        EXPECT_EQ(session.Snapshot().errorMessage, L"External monitor could not be opened.");
    }
    script.openResult = OkOutputResult();
    // Declared before the session that points to it, so it is destroyed after that session.
    Graphics::GraphicsSession stopped; // never started: attaching throws
    ExternalMonitorSessionStartConfig config = Config();
    config.graphicsSession = &stopped;
    MonitorSession session(std::move(config));
    const OutputResult refused = session.Start();
    EXPECT_EQ(refused.code, OutputErrorCode::Failed);
    EXPECT_EQ(refused.message, L"External monitor video could not be started.");
    EXPECT_EQ(session.Snapshot().state, OutputSessionState::Failed);
    // The count covers both sessions. The window that failed to open gets no close request; the
    // one that opened and then could not be attached gets exactly one.
    EXPECT_EQ(script.closeRequests.load(), 1) << "the window thread hid the window";
}

TEST_F(ExternalMonitorSession, AStopThatTimesOutLeavesTheSessionStoppingUntilALaterStop)
{
    MonitorSession never(Config(L"idle"));
    EXPECT_TRUE(never.Stop(0).Succeeded()) << "a session never started stops at once";
    EXPECT_EQ(never.Snapshot().state, OutputSessionState::Stopped);

    MonitorSession session(Config());
    ASSERT_TRUE(session.Start().Succeeded());
    // Set after the start, so the window thread stays in Run even once the stop flag is up. With a
    // timeout of 0 the first Stop has to return before that thread is done.
    script.holdAfterStop = true;
    const OutputResult pending = session.Stop(0);
    EXPECT_EQ(pending.code, OutputErrorCode::TimedOut);
    EXPECT_EQ(pending.message, L"External monitor is still stopping.");
    EXPECT_EQ(session.Snapshot().state, OutputSessionState::Stopping);
    script.holdAfterStop = false;
    // The second Stop picks up the stop already under way: once the window thread is released, the
    // session can reach Stopped.
    EXPECT_TRUE(session.Stop(5000).Succeeded());
    EXPECT_EQ(session.Snapshot().state, OutputSessionState::Stopped);
}

TEST_F(ExternalMonitorSession, AWindowClosedByTheUserFailsTheSession)
{
    MonitorSession session(Config());
    ASSERT_TRUE(session.Start().Succeeded());
    // Run now returns an error without a stop having been asked for, and the session has to notice
    // this by itself; nothing calls Stop until the end of the test.
    script.closeByUser = true;
    ASSERT_TRUE(WaitFor([&] { return session.Snapshot().state == OutputSessionState::Failed; }, 10s));
    EXPECT_EQ(session.Snapshot().errorMessage, L"External monitor was closed.");
    ASSERT_TRUE(WaitFor([&] { return script.closeRequests.load() == 1; }, 10s)) << "detached, then hidden";
    // Stop still succeeds in cleaning up but reports the earlier failure, and the state stays
    // Failed instead of turning into Stopped.
    const OutputResult stopped = session.Stop(5000);
    EXPECT_EQ(stopped.message, L"External monitor was closed.");
    EXPECT_EQ(session.Snapshot().state, OutputSessionState::Failed);
}

TEST_F(ExternalMonitorSession, AudioBlocksGoToTheMonitorAndAnInvalidOneFailsTheStop)
{
    // Both flags are declared before the session because the reader uses them by reference from
    // the session's side until it has stopped.
    std::atomic<int> blocks{0};
    std::atomic<bool> spoil{false};
    ExternalMonitorSessionStartConfig config = Config();
    config.snapshot.audioEnabled = true;
    config.audioFormat = StereoFloat();
    config.audioReader = [&](Audio::AudioOutputTapBlock& block)
    {
        // False means that no block is ready. The reader hands out 20 good blocks and then runs
        // dry, so the count settles at exactly 20 before the test goes on.
        if (blocks.load() >= 20 && !spoil)
        {
            return false;
        }
        ++blocks;
        block.frameCount = 480;
        // A valid block holds frames times channels: 480 * 2 = 960 samples. The spoiled one still
        // claims 480 frames but has only 480 samples, half of what stereo needs.
        block.samples.assign(spoil ? 480 : 960, 0.25F);
        return true;
    };
    MonitorSession session(std::move(config));
    ASSERT_TRUE(session.Start().Succeeded()) << Narrow(session.Snapshot().errorMessage);
    ASSERT_TRUE(WaitFor([&] { return session.Snapshot().audioBlocksSubmitted == 20; }, 10s));
    // The flag is never cleared again, so all blocks from here on are invalid and the submitted
    // count cannot grow past 20.
    spoil = true;
    ASSERT_TRUE(WaitFor([&] { return session.Snapshot().errorMessage == L"External monitor received invalid audio."; },
                        10s))
        << Narrow(session.Snapshot().errorMessage);
    EXPECT_EQ(session.Snapshot().state, OutputSessionState::Running) << "the session keeps running";
    EXPECT_EQ(session.Snapshot().audioBlocksSubmitted, 20u) << "the invalid blocks were dropped";
    const OutputResult stopped = session.Stop(5000);
    // Bad audio does not end the session when it occurs. The error is kept in the snapshot and
    // decides the outcome only at the stop, which then returns Failed.
    EXPECT_EQ(stopped.code, OutputErrorCode::Failed);
    EXPECT_EQ(stopped.message, L"External monitor received invalid audio.");
    EXPECT_EQ(session.Snapshot().state, OutputSessionState::Failed);
}

// ---- the coordinator's start ----

class ExternalMonitorSessionStart : public CoordinatorStart
{
protected:
    ExternalMonitorSessionConfig Monitor(const std::wstring& id, std::uint32_t feedKind = 1)
    {
        ExternalMonitorSessionConfig config;
        config.sessionId = id;
        FillSmallPicture(config);
        config.includeAudio = false;
        config.audioRoutes.clear();
        config.monitorId = monitorId;
        config.feed.kind = feedKind;
        // Both ids are filled in whatever the feed kind, so a test can switch kinds by changing
        // the number alone.
        config.feed.sceneId = L"main";
        config.feed.sourceId = L"solid";
        return config;
    }

    std::wstring monitorId = L"display:1";
};

TEST_F(ExternalMonitorSessionStart, TheWindowShowsTheProgram)
{
    const MonitorXvfb server;
    ASSERT_TRUE(server.Running()) << "Xvfb did not start";
    ASSERT_TRUE(coordinator.ConfigureExternalMonitorSession(Monitor(L"mon1")).Succeeded());
    ASSERT_TRUE(coordinator.StartExternalMonitorSession(L"mon1").Succeeded()) << Narrow(State(L"mon1").errorMessage);
    EXPECT_EQ(State(L"mon1").state, OutputSessionState::Running);

    const OutputResult again = coordinator.StartExternalMonitorSession(L"mon1");
    EXPECT_EQ(again.message, L"External monitor output is already active.");

    // The program is one #336699 source: the window shows it once the display drew.
    const auto displays = graphics.Snapshot().displays;
    ASSERT_EQ(displays.size(), 1u);
    const std::uint64_t displayId = State(L"mon1").graphicsDisplayId;
    EXPECT_EQ(displays.front().displayId, displayId);
    // The coordinator does not hand out the X window id, so the window is looked up among the
    // root's children by title. No title is configured, which makes the default one the key.
    xcb_window_t window = XCB_WINDOW_NONE;
    {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(
            server.Connection(),
            xcb_query_tree(server.Connection(), xcb_setup_roots_iterator(xcb_get_setup(server.Connection())).data->root),
            nullptr);
        ASSERT_NE(tree, nullptr);
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
        {
            if (server.PropertyText(children[i], server.Atom("_NET_WM_NAME")) == "Orvex External Monitor")
            {
                window = children[i];
            }
        }
        // The children array lies inside the reply, so the id is copied out before the reply is
        // freed. As with other xcb replies, freeing it is up to the caller.
        std::free(tree);
    }
    ASSERT_NE(window, XCB_WINDOW_NONE);
    // Above the largest possible channel difference of 255, so a 256 in the failure message means
    // that no complete picture was ever read.
    int worst = 256;
    ASSERT_TRUE(WaitFor(
        [&]
        {
            const std::vector<std::uint8_t> pixels = server.Pixels(window, Width, Height);
            if (pixels.size() != Width * Height * 4)
            {
                return false;
            }
            worst = 0;
            for (std::size_t at = 0; at < pixels.size(); at += 4)
            {
                // The bytes come as blue, green, red and an unused fourth, which is skipped, so
                // #336699 reads as 0x99, 0x66, 0x33. A window that is still black gives 0x99 = 153
                // and is polled again; a difference of 1 is allowed for rounding.
                worst = std::max({worst, std::abs(pixels[at] - 0x99), std::abs(pixels[at + 1] - 0x66),
                                  std::abs(pixels[at + 2] - 0x33)});
            }
            return worst <= 1;
        },
        30s))
        << "largest channel difference " << worst;

    ASSERT_TRUE(coordinator.StopSession(L"mon1", 5000ms, 0).Succeeded());
    ASSERT_TRUE(WaitFor([&] { return State(L"mon1").state == OutputSessionState::Stopped; }, 10s))
        << Narrow(State(L"mon1").errorMessage);
    // A MapState of -1 tells that the window is gone. This differs from a close by the window
    // manager, which only unmaps it.
    EXPECT_EQ(server.MapState(window), -1) << "the stopped session destroyed its window";
    EXPECT_TRUE(WaitFor([&] { return graphics.Snapshot().displays.empty(); }, 10s));
}

TEST_F(ExternalMonitorSessionStart, FeedKindsAttachAsTheirDisplayKinds)
{
    const MonitorXvfb server;
    ASSERT_TRUE(server.Running()) << "Xvfb did not start";
    // The pairs are feed kind, then display kind. Feed kinds 1 and 3 share display kind 2, so the
    // two numberings are not interchangeable.
    const std::pair<std::uint32_t, std::uint32_t> kinds[] = {{2, 1}, {3, 2}, {1, 2}};
    for (const auto& [feed, display] : kinds)
    {
        ASSERT_TRUE(coordinator.ConfigureExternalMonitorSession(Monitor(L"mon1", feed)).Succeeded()) << feed;
        ASSERT_TRUE(coordinator.StartExternalMonitorSession(L"mon1").Succeeded()) << feed;
        const auto displays = graphics.Snapshot().displays;
        ASSERT_EQ(displays.size(), 1u);
        EXPECT_EQ(displays.front().displayKind, display) << "feed kind " << feed;
        ASSERT_TRUE(coordinator.StopSession(L"mon1", 5000ms, 0).Succeeded());
        ASSERT_TRUE(WaitFor([&] { return State(L"mon1").state == OutputSessionState::Stopped; }, 10s));
        // The same session id is used again in the next round. Waiting until the display is gone
        // keeps that round's count of one from including this one's.
        ASSERT_TRUE(WaitFor([&] { return graphics.Snapshot().displays.empty(); }, 10s));
    }
}

TEST_F(ExternalMonitorSessionStart, RefusesWhatItCannotStart)
{
    // The id exists but belongs to a recording, so the refusal is about the kind of output and not
    // about an unknown id, which gives NotFound at the end of this test.
    ASSERT_TRUE(coordinator.ConfigureRecordingSession(Recording(L"rec1", folder.Path() / "a.mkv")).Succeeded());
    const OutputResult recording = coordinator.StartExternalMonitorSession(L"rec1");
    EXPECT_EQ(recording.code, OutputErrorCode::InvalidArgument);
    EXPECT_EQ(recording.message, L"Selected output is not an external monitor output.");
    EXPECT_EQ(State(L"rec1").state, OutputSessionState::Configured) << "a refused check changes nothing";

    // An id of spaces only counts as no selection at all, and is not looked up as a name.
    const OutputResult blank = coordinator.StartExternalMonitorSession(L"   ");
    EXPECT_EQ(blank.message, L"Output selection is required.");
    EXPECT_TRUE(blank.detail.empty());
    EXPECT_EQ(coordinator.StartExternalMonitorSession(L"nothing").code, OutputErrorCode::NotFound);
}

TEST_F(ExternalMonitorSessionStart, AFailedSessionStartLeavesTheEntryFailedWithoutTaps)
{
    // No X server answers: the window cannot open.
    Orvex::Tests::ScopedEnvironment environment;
    environment.Set("DISPLAY", ":1999");
    ExternalMonitorSessionConfig config = Monitor(L"mon1");
    // Audio is switched on with one route so that a tap left behind by the failed start would show
    // up in the count at the end.
    config.includeAudio = true;
    config.audioRoutes = {OutputAudioRouteConfig{}};
    ASSERT_TRUE(coordinator.ConfigureExternalMonitorSession(config).Succeeded());
    const OutputResult failed = coordinator.StartExternalMonitorSession(L"mon1");
    EXPECT_EQ(failed.code, OutputErrorCode::Failed);
    EXPECT_EQ(failed.message, L"External monitor could not be opened.");
    // The session's failure is carried over to the coordinator's entry, state and message alike,
    // so it can still be read after Start has returned.
    EXPECT_EQ(State(L"mon1").state, OutputSessionState::Failed);
    EXPECT_EQ(State(L"mon1").errorMessage, L"External monitor could not be opened.");
    EXPECT_EQ(audio.Snapshot().registeredOutputTapCount, 0u);
}

TEST_F(ExternalMonitorSessionStart, AStopOfTheCoordinatorDuringAStartUndoesIt)
{
    const MonitorXvfb server;
    ASSERT_TRUE(server.Running()) << "Xvfb did not start";
    std::atomic<bool> armed{false};
    std::thread stopper;
    // The fixture's coordinator is already running. It is stopped and started again because the
    // callback factory is part of its start configuration.
    coordinator.Stop();
    OutputCoordinatorConfig config;
    config.graphicsSession = &graphics;
    config.audioGraphSession = &audio;
    config.stateCallbackFactory = [&]() -> OutputStateCallback
    {
        // The exchange lets the trap spring once only. A second run would assign to a thread that
        // is still joinable, which ends the program.
        if (armed.exchange(false))
        {
            stopper = std::thread([&] { coordinator.Stop(); });
            // Stop runs on another thread, so starting that thread proves nothing yet. The loop
            // holds the output's start here until the coordinator refuses new operations, which
            // shows that the stop has begun; only then does the start go on and find itself
            // overtaken.
            while (coordinator.TryAcquireOperation())
            {
                std::this_thread::sleep_for(1ms);
            }
        }
        return [](const OutputSessionSnapshot&, bool) {};
    };
    ASSERT_TRUE(coordinator.Start(config).Succeeded());
    ExternalMonitorSessionConfig monitor = Monitor(L"mon1");
    monitor.includeAudio = true;
    monitor.audioRoutes = {OutputAudioRouteConfig{}};
    ASSERT_TRUE(coordinator.ConfigureExternalMonitorSession(monitor).Succeeded());
    // Armed only after the coordinator's start and the configuring, so a factory call made by
    // either of those cannot set off the stop too early.
    armed = true;
    const OutputResult overtaken = coordinator.StartExternalMonitorSession(L"mon1");
    // The join comes before the checks, so the stop has finished when the taps and displays are
    // counted. It also relies on the factory having been called, since joining a thread that was
    // never started throws.
    stopper.join();
    EXPECT_EQ(overtaken.code, OutputErrorCode::InvalidState);
    EXPECT_EQ(overtaken.message, L"Output system stopped before the output could start.");
    EXPECT_EQ(audio.Snapshot().registeredOutputTapCount, 0u) << "the undone start removes its taps";
    EXPECT_TRUE(WaitFor([&] { return graphics.Snapshot().displays.empty(); }, 10s));
}

TEST(ExternalMonitorSessionStartWithout, AnAudioGraphTheEntryFailsWithoutASession)
{
    // This graphics session is never started. The start is refused over the missing audio graph,
    // so the display is not reached. It is declared first and so outlives the coordinator that
    // points to it.
    Graphics::GraphicsSession graphics;
    OutputCoordinator coordinator;
    OutputCoordinatorConfig config;
    config.graphicsSession = &graphics;
    ASSERT_TRUE(coordinator.Start(config).Succeeded());
    ExternalMonitorSessionConfig monitor;
    monitor.sessionId = L"mon1";
    FillSmallPicture(monitor);
    monitor.includeAudio = true;
    monitor.audioRoutes = {OutputAudioRouteConfig{}};
    monitor.feed.kind = 1;
    ASSERT_TRUE(coordinator.ConfigureExternalMonitorSession(monitor).Succeeded());
    const OutputResult refused = coordinator.StartExternalMonitorSession(L"mon1");
    EXPECT_EQ(refused.code, OutputErrorCode::InvalidState);
    EXPECT_EQ(refused.message, L"External monitor audio is not available.");
    std::vector<OutputSessionSnapshot> states = coordinator.Snapshot();
    ASSERT_EQ(states.size(), 1u);
    // The missing audio graph marks the entry as Failed, whereas choosing the wrong kind of output
    // in the earlier test leaves its entry Configured.
    EXPECT_EQ(states.front().state, OutputSessionState::Failed);
    EXPECT_EQ(states.front().errorMessage, L"External monitor audio is not available.");

    OutputCoordinator withoutGraphics;
    ASSERT_TRUE(withoutGraphics.Start({}).Succeeded());
    // Audio is turned off so that the missing graphics session is the only obstacle left, and the
    // message names the output as a whole instead of its audio.
    monitor.includeAudio = false;
    ASSERT_TRUE(withoutGraphics.ConfigureExternalMonitorSession(monitor).Succeeded());
    EXPECT_EQ(withoutGraphics.StartExternalMonitorSession(L"mon1").message, L"External monitor output is not available.");
    coordinator.Stop();
    withoutGraphics.Stop();
}

} // namespace
