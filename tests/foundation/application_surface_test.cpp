/*
 * Runs the window, focus and colour sampling functions against a private Xvfb server and reads the
 * results back through Xlib. The fixture starts the server once, points DISPLAY at it and holds
 * one connection shared by its tests; if any of that fails, those tests are skipped. A typical
 * test creates a window, passes its id as an opaque handle to the function under test, then
 * queries the server for the shape, property or pixel that should have changed. Tests outside the
 * fixture cover argument checks and a process without DISPLAY.
 */
#include "foundation/platform/ApplicationSurface.h"
#include "tests/support/XvfbDisplayName.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace Orvex::Platform::ApplicationSurface;

// POSIX leaves this declaration to the program. It is passed to posix_spawnp so that Xvfb inherits
// the test's environment.
extern char** environ;

namespace
{

// A private X server for the whole suite, started and stopped by the tests.
class VirtualDisplay : public ::testing::Test
{
protected:
    // Runs once before the first test of the fixture. Each failure path leaves s_display null,
    // which SetUp turns into a skip, and leaves no server id behind for the teardown to signal.
    static void SetUpTestSuite()
    {
        const char* previous = std::getenv("DISPLAY");
        // An unset and an empty DISPLAY are both kept as an empty string, so the teardown unsets
        // the variable in either case.
        s_previousDisplay = previous != nullptr ? previous : "";
        // Xvfb picks a free display number itself and names it once it accepts clients:
        // a number chosen here could belong to another test's server, which a connection
        // made before this one gave up would reach instead.
        int pipe[2];
        // Close-on-exec keeps both original pipe ends out of Xvfb. The duplicate made on
        // descriptor 3 does not carry the flag, so it is the one end the server keeps.
        if (::pipe2(pipe, O_CLOEXEC) != 0)
        {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], 3);
        // With -displayfd the server writes its display number to descriptor 3. The 320x240 screen
        // size sets the limits used by the off-screen points in the sampling test, and the 24-bit
        // depth lets pure red be stored exactly.
        const char* argv[] = {"Xvfb", "-displayfd", "3", "-screen", "0", "320x240x24", "-nolisten", "tcp", nullptr};
        const int spawned = posix_spawnp(&s_server, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        // The spawn has already used the actions. The parent's write end is closed next, so that
        // if Xvfb dies the reader can meet the end of the pipe instead of being held up by its own
        // open end.
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[1]);
        if (spawned != 0)
        {
            ::close(pipe[0]);
            // The id is not specified after a failed spawn, and the teardown signals any positive
            // value, so it has to be reset.
            s_server = -1;
            return;
        }
        // An empty name means that no display was announced within the 20 seconds allowed.
        const std::string name = Orvex::Tests::ReadXvfbDisplayName(pipe[0], std::chrono::seconds(20));
        s_display = name.empty() ? nullptr : XOpenDisplay(name.c_str());
        if (s_display != nullptr)
        {
            // The functions under test take no display argument, so this variable is what leads
            // them to the private server.
            setenv("DISPLAY", name.c_str(), 1);
        }
        else
        {
            kill(s_server, SIGTERM);
            // Waiting after the signal reaps the server, so it does not stay behind as a zombie.
            waitpid(s_server, nullptr, 0);
            s_server = -1;
        }
    }

    static void TearDownTestSuite()
    {
        // The connection is closed while the server still runs. In the other order Xlib could hit
        // a broken connection, and its default I/O error handling ends the whole process.
        if (s_display != nullptr)
        {
            XCloseDisplay(s_display);
            s_display = nullptr;
        }
        if (s_server > 0)
        {
            kill(s_server, SIGTERM);
            waitpid(s_server, nullptr, 0);
            s_server = -1;
        }
        if (s_previousDisplay.empty())
        {
            unsetenv("DISPLAY");
        }
        else
        {
            setenv("DISPLAY", s_previousDisplay.c_str(), 1);
        }
    }

    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so the bodies use s_display without
        // checking it.
        if (s_display == nullptr)
        {
            GTEST_SKIP() << "Xvfb could not be started";
        }
    }

    static Window MakeWindow(unsigned long background, int width = 100, int height = 80)
    {
        // The window starts unmapped at (10, 20) with no border, so the given size is its whole
        // extent.
        const Window window =
            XCreateSimpleWindow(s_display, DefaultRootWindow(s_display), 10, 20, width, height, 0, 0, background);
        // Xlib buffers requests. Without the sync, a request sent over another connection could
        // reach the server before this window exists.
        XSync(s_display, False);
        return window;
    }

    // A window is a numeric id on the server, not an address. The pointer only carries the number
    // and must not be dereferenced.
    static void* Handle(Window window) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window)); }

    // Returns how many rectangles make up the window's bounding or input shape and optionally
    // copies the first. With no rectangles, first keeps its old value, so callers check the count
    // before reading it. An unshaped window reports one rectangle, its own outline.
    static int ShapeRectangleCount(Window window, int kind, XRectangle* first = nullptr)
    {
        int count = 0;
        int ordering = 0;
        XRectangle* rectangles = XShapeGetRectangles(s_display, window, kind, &count, &ordering);
        if (rectangles != nullptr)
        {
            if (first != nullptr && count > 0)
            {
                *first = rectangles[0];
            }
            XFree(rectangles);
        }
        return count;
    }

    static inline Display* s_display = nullptr;
    static inline pid_t s_server = -1;
    static inline std::string s_previousDisplay;
};

} // namespace

TEST(ApplicationSurfaceArguments, RefuseNullHandlesAndForeignHandleTypes)
{
    // Gives a non-null pointer that is no window, so these calls have to be refused on the handle
    // type or the feature alone.
    int dummy = 0;
    EXPECT_EQ(ConfigureFollowMeWindow(nullptr, NativeWindowHandleType).nativeError, static_cast<std::uint32_t>(EINVAL));
    EXPECT_EQ(ConfigureFollowMeWindow(&dummy, L"NSView").nativeError, static_cast<std::uint32_t>(EINVAL));
    SurfaceClip clip;
    clip.nativeHandle = &dummy;
    clip.handleType = L"HWND";
    EXPECT_EQ(SetSurfaceClip(clip).nativeError, static_cast<std::uint32_t>(EINVAL));
    EXPECT_EQ(SetWindowCaptureExclusion(nullptr, NativeWindowHandleType, true).nativeError,
              static_cast<std::uint32_t>(EINVAL));
    // The handle type is the right one here, so the error is ENOTSUP for the feature, not EINVAL
    // for the argument.
    EXPECT_EQ(ConfigureToolWindow(&dummy, NativeWindowHandleType, ToolWindowKind::Default, true).nativeError,
              static_cast<std::uint32_t>(ENOTSUP));
    EXPECT_TRUE(SupportsFollowMe());
}

TEST_F(VirtualDisplay, CaptureExclusionIsNotAvailable)
{
    // A real window rules out a bad handle as the cause of the ENOTSUP below.
    const Window window = MakeWindow(0);
    const auto result = SetWindowCaptureExclusion(Handle(window), NativeWindowHandleType, true);
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.nativeError, static_cast<std::uint32_t>(ENOTSUP));
    XDestroyWindow(s_display, window);
}

TEST_F(VirtualDisplay, UnknownWindowsAreRefused)
{
    SurfaceClip clip;
    // The handle is non-null and of the right type, so only the server can tell that no such
    // window exists. Xlib's default error handler would end the process on that error, so it has
    // to come back as a result.
    clip.nativeHandle = reinterpret_cast<void*>(std::uintptr_t{0x7FFFFF0});
    clip.handleType = NativeWindowHandleType;
    EXPECT_EQ(SetSurfaceClip(clip).nativeError, static_cast<std::uint32_t>(EINVAL));
    EXPECT_EQ(ConfigureFollowMeWindow(clip.nativeHandle, NativeWindowHandleType).nativeError,
              static_cast<std::uint32_t>(EINVAL));
}

TEST_F(VirtualDisplay, ClipMasksToTheRectangleAndAWholeWindowRectangleRemovesTheMask)
{
    const Window window = MakeWindow(0);
    SurfaceClip clip;
    clip.nativeHandle = Handle(window);
    clip.handleType = NativeWindowHandleType;
    clip.clipEnabled = true;
    // The clip lies well inside the 100x80 window and its four values all differ, so a swapped
    // coordinate or size would show.
    clip.x = 5;
    clip.y = 6;
    clip.width = 40;
    clip.height = 30;
    ASSERT_TRUE(SetSurfaceClip(clip).succeeded);
    XRectangle first{};
    ASSERT_EQ(ShapeRectangleCount(window, ShapeBounding, &first), 1);
    EXPECT_EQ(first.x, 5);
    EXPECT_EQ(first.y, 6);
    EXPECT_EQ(first.width, 40);
    EXPECT_EQ(first.height, 30);

    // A repeated identical clip leaves the same mask.
    ASSERT_TRUE(SetSurfaceClip(clip).succeeded);
    EXPECT_EQ(ShapeRectangleCount(window, ShapeBounding, &first), 1);
    EXPECT_EQ(first.width, 40);

    // A clip equal to the window has nothing to cut off, so the query goes back to the window's
    // own rectangle.
    clip.x = 0;
    clip.y = 0;
    clip.width = 100;
    clip.height = 80;
    ASSERT_TRUE(SetSurfaceClip(clip).succeeded);
    ASSERT_EQ(ShapeRectangleCount(window, ShapeBounding, &first), 1);
    EXPECT_EQ(first.width, 100); // the unshaped window: its own rectangle
    EXPECT_EQ(first.height, 80);

    // The small x and width are left in on purpose: once clipping is off they must be ignored, so
    // the width stays 100 instead of becoming 2.
    clip.clipEnabled = false;
    clip.x = 1;
    clip.width = 2;
    ASSERT_TRUE(SetSurfaceClip(clip).succeeded);
    ASSERT_EQ(ShapeRectangleCount(window, ShapeBounding, &first), 1);
    EXPECT_EQ(first.width, 100);
    XDestroyWindow(s_display, window);
}

TEST_F(VirtualDisplay, InputTransparencyComesAndGoes)
{
    const Window window = MakeWindow(0);
    SurfaceClip clip;
    clip.nativeHandle = Handle(window);
    clip.handleType = NativeWindowHandleType;
    // An empty input shape lets pointer events through to whatever is below. Asking twice must
    // give the same result as asking once.
    clip.receivesInput = false;
    ASSERT_TRUE(SetSurfaceClip(clip).succeeded);
    ASSERT_TRUE(SetSurfaceClip(clip).succeeded);
    EXPECT_EQ(ShapeRectangleCount(window, ShapeInput), 0);
    clip.receivesInput = true;
    ASSERT_TRUE(SetSurfaceClip(clip).succeeded);
    EXPECT_EQ(ShapeRectangleCount(window, ShapeInput), 1);
    XDestroyWindow(s_display, window);
}

TEST_F(VirtualDisplay, FollowMeWindowsStayAboveOnEveryDesktop)
{
    const Window window = MakeWindow(0);
    ASSERT_TRUE(ConfigureFollowMeWindow(Handle(window), NativeWindowHandleType).succeeded);
    ASSERT_TRUE(ConfigureFollowMeWindow(Handle(window), NativeWindowHandleType).succeeded);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Reads up to 16 32-bit items from the start of the property without deleting it, which is
    // ample for the two atoms expected.
    ASSERT_EQ(XGetWindowProperty(s_display, window, XInternAtom(s_display, "_NET_WM_STATE", False), 0, 16, False,
                                 XA_ATOM, &type, &format, &count, &after, &data),
              Success);
    ASSERT_NE(data, nullptr);
    // Xlib hands out 32-bit property items as an array of C longs, 8 bytes each on 64-bit Linux,
    // so they are read as Atom and not as a 32-bit type.
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    EXPECT_EQ(count, 2u); // set once, however often it is asked
    bool above = false;
    bool sticky = false;
    // The atoms may be stored in either order, so each flag is collected over the whole list.
    for (unsigned long i = 0; i < count; ++i)
    {
        above |= atoms[i] == XInternAtom(s_display, "_NET_WM_STATE_ABOVE", False);
        sticky |= atoms[i] == XInternAtom(s_display, "_NET_WM_STATE_STICKY", False);
    }
    XFree(data);
    EXPECT_TRUE(above);
    EXPECT_TRUE(sticky);
    XDestroyWindow(s_display, window);
}

TEST_F(VirtualDisplay, FocusFollowsTheActiveWindowsOwner)
{
    const Window root = DefaultRootWindow(s_display);
    const Atom active = XInternAtom(s_display, "_NET_ACTIVE_WINDOW", False);
    // Starts without an active window, where the owner cannot be known and the answer must be
    // Unknown.
    XDeleteProperty(s_display, root, active);
    XSync(s_display, False);
    EXPECT_EQ(QueryApplicationFocus(), ApplicationFocus::Unknown);

    const Window window = MakeWindow(0);
    const Atom pidAtom = XInternAtom(s_display, "_NET_WM_PID", False);
    struct Case
    {
        // The type is unsigned long because XChangeProperty reads format 32 data as C longs; a
        // 32-bit field would be too short where long has 64 bits.
        unsigned long pid;
        ApplicationFocus expected;
    };
    // The window stays the same and only its recorded owner changes: this process's id gives
    // Focused, while id 1 belongs to another process and gives Background.
    for (const Case& c :
         {Case{static_cast<unsigned long>(getpid()), ApplicationFocus::Focused}, Case{1, ApplicationFocus::Background}})
    {
        XChangeProperty(s_display, window, pidAtom, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&c.pid), 1);
        XChangeProperty(s_display, root, active, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&window), 1);
        XSync(s_display, False);
        EXPECT_EQ(QueryApplicationFocus(), c.expected) << c.pid;
    }
    // The root window is shared by the whole suite, so the property is removed before the window
    // it names is destroyed.
    XDeleteProperty(s_display, root, active);
    XDestroyWindow(s_display, window);
    XSync(s_display, False);
}

TEST_F(VirtualDisplay, SamplesAPureRedPixelAndRefusesPointsOffScreen)
{
    const Window window = MakeWindow(0xFF0000);
    XMapWindow(s_display, window);
    XClearWindow(s_display, window);
    XSync(s_display, False);
    ScreenColorSampleResult sample;
    // Drawing may not show at once, so the sample is retried for about half a second, 50 times 10
    // ms. The window covers x 10 to 109 and y 20 to 99, which includes the sampled point (30, 40).
    for (int attempt = 0; attempt < 50; ++attempt)
    {
        sample = SampleScreenColor(30, 40);
        // The pixel 0xFF0000 comes back with a fully opaque alpha byte in front, as 0xFFFF0000.
        if (sample.succeeded && sample.argb == 0xFFFF0000u)
        {
            break;
        }
        usleep(10 * 1000);
    }
    EXPECT_TRUE(sample.succeeded);
    EXPECT_EQ(sample.argb, 0xFFFF0000u);

    // Valid coordinates run from 0 to 319 and from 0 to 239, so each point is exactly one step
    // outside the left, bottom or right edge.
    for (const auto& point : {std::pair{-1, 5}, std::pair{5, 240}, std::pair{320, 0}})
    {
        const auto outside = SampleScreenColor(point.first, point.second);
        EXPECT_FALSE(outside.succeeded);
        EXPECT_EQ(outside.nativeError, static_cast<std::uint32_t>(EINVAL));
    }
    XDestroyWindow(s_display, window);
    XSync(s_display, False);
}

TEST(ApplicationSurfaceWithoutDisplay, AnswersAsAMachineWithoutWindows)
{
    const char* previous = std::getenv("DISPLAY");
    const std::string saved = previous != nullptr ? previous : "";
    unsetenv("DISPLAY");
    int dummy = 0;
    EXPECT_EQ(QueryApplicationFocus(), ApplicationFocus::Unknown);
    // The handle type is valid and the pointer is not null, so the call gets past those checks and
    // reports ENOTSUP for the missing display.
    EXPECT_EQ(ConfigureFollowMeWindow(&dummy, NativeWindowHandleType).nativeError, static_cast<std::uint32_t>(ENOTSUP));
    EXPECT_EQ(SampleScreenColor(0, 0).nativeError, static_cast<std::uint32_t>(ENOTSUP));
    // The environment belongs to the whole process, so the value is put back for tests that run
    // later.
    if (!saved.empty())
    {
        setenv("DISPLAY", saved.c_str(), 1);
    }
}
