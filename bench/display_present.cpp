// 1920 x 1080 BGRx frames put into a window of a private Xvfb the way a window display
// shows each image (a MIT-SHM segment, and strips of plain requests without it),
// against GStreamer's ximagesink putting the same frames into a window of the same
// server. Each side runs 60 and 660 frames; the difference cancels start-up, so the
// figures compare frame against frame.
//
// Beside them: one scene edit hit test of a 200-item scene through the running session
// (the workspace copied and projected, the boxes built, the settings read), against the
// bare geometric test of the graphics session over the same 200 boxes.

#include "platform-linux/display/X11WindowPresenter.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/SceneEditHitTesting.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplaysSceneEdit.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Three kinds of measurement share this code: presenting frames from within the process,
// presenting them from a spawned GStreamer program, and hit testing a grid of items. The two
// presenting benchmarks use one lazily started X server, and each reports a long run minus a short
// run as manual time. The hit test pair lays out the same grid twice, once as stored scene items
// behind a running session and once as plain boxes. The costly fixtures are function-level
// statics, so they are built on first use, reused by later calls and torn down at process exit.
extern char** environ;

namespace
{

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;
// The two lengths differ by 600 frames, which is the divisor of the per-frame figures.
constexpr std::uint64_t kShortRun = 60;
constexpr std::uint64_t kLongRun = 660;

// Starts a program found through PATH with its standard streams on /dev/null and returns its
// process id, or -1 when it could not be started. The caller has to wait for the child. A
// non-negative descriptorThree becomes descriptor 3 in the child.
pid_t Spawn(const std::vector<std::string>& arguments, int descriptorThree = -1)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (descriptorThree >= 0)
    {
        // The duplicate does not inherit close-on-exec, so the child keeps descriptor 3 while the
        // pipe's original ends close at exec.
        posix_spawn_file_actions_adddup2(&actions, descriptorThree, 3);
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
    {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    // The argument array must end with a null pointer. Its other entries point into the caller's
    // strings, which outlive the spawn call.
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
    {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// One Xvfb for the whole run, ended at exit, and one mapped 1080p window on it.
struct Display
{
    pid_t pid = -1;
    // Stays empty, or is emptied again, whenever start-up fails; the benchmarks test it before
    // they touch the window.
    std::string name;
    xcb_connection_t* connection = nullptr;
    xcb_window_t window = 0;

    Display()
    {
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0)
        {
            return;
        }
        pid =
            Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1920x1080x24", "-noreset", "-nolisten", "tcp"}, pipe[1]);
        ::close(pipe[1]);
        std::string number;
        pollfd readable{pipe[0], POLLIN, 0};
        // The display number may arrive in pieces, so reading goes on until the newline. The 20 s
        // limit applies to each wait, not to the total. Since the parent has closed its own write
        // end, a server that dies early shows up as end of file and not as a full timeout.
        while (number.find('\n') == std::string::npos && ::poll(&readable, 1, 20000) > 0)
        {
            char buffer[16];
            const ssize_t got = ::read(pipe[0], buffer, sizeof buffer);
            if (got <= 0)
            {
                break;
            }
            number.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(pipe[0]);
        if (number.find('\n') == std::string::npos)
        {
            return;
        }
        // A reply of "7" and a newline gives the name ":7".
        name = ":" + number.substr(0, number.find('\n'));
        ::setenv("DISPLAY", name.c_str(), 1);
        // With no name given, xcb takes the display from the DISPLAY variable, which has just been
        // set.
        connection = xcb_connect(nullptr, nullptr);
        // xcb_connect returns an object even on failure, so the error has to be asked for. The
        // failed connection is still released by the destructor.
        if (xcb_connection_has_error(connection) != 0)
        {
            name.clear();
            return;
        }
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        window = xcb_generate_id(connection);
        // The values must follow the order of the mask bits: the background pixel comes before the
        // override-redirect flag. That flag keeps a window manager from redirecting the window.
        const std::uint32_t values[] = {screen->black_pixel, 1};
        xcb_create_window(connection, 24, window, screen->root, 0, 0, kWidth, kHeight, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(connection, window);
        // Waiting for any reply flushes the queued requests and proves that the server has handled
        // the create and map requests before it. Otherwise another client could name a window that
        // does not exist yet.
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }

    ~Display()
    {
        // The connection is closed while the server still runs; only then is the server terminated
        // and reaped, so no zombie stays behind.
        if (connection != nullptr)
        {
            xcb_disconnect(connection);
        }
        if (pid > 0)
        {
            ::kill(pid, SIGTERM);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
    }
};

Display& SharedDisplay()
{
    // Constructed on the first call, so a run that filters out the presenting benchmarks starts no
    // X server.
    static Display display;
    return display;
}

std::vector<std::uint8_t> Frame(std::uint32_t index)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kWidth) * kHeight * 4);
    for (std::size_t at = 0; at < bytes.size(); at += 4)
    {
        // The first byte follows the pixel position and wraps at 256, shifted by the index. Frames
        // 0 and 1 therefore differ in every pixel: by 1 in the first byte and by 3 in the third.
        bytes[at] = static_cast<std::uint8_t>(at / 4 + index);
        bytes[at + 1] = static_cast<std::uint8_t>(at / 4096);
        bytes[at + 2] = static_cast<std::uint8_t>(index * 3);
        bytes[at + 3] = 255;
    }
    return bytes;
}

// Seconds to open a presenter on the window and put `frames` frames.
double PresentSeconds(std::uint64_t frames, bool sharedMemory, const std::vector<std::vector<std::uint8_t>>& images)
{
    // The clock starts before the presenter is opened, so both run lengths carry the same opening
    // cost and the subtraction removes it. A failure is reported as -1, which no real duration can
    // equal.
    const auto begin = std::chrono::steady_clock::now();
    auto presenter = Orvex::Platform::Display::X11WindowPresenter::Open(SharedDisplay().window, sharedMemory);
    if (!presenter)
    {
        return -1.0;
    }
    for (std::uint64_t frame = 0; frame < frames; ++frame)
    {
        // Alternating the images gives each put different content from the one before.
        if (!presenter->Put(kWidth, kHeight, images[frame % images.size()].data()))
        {
            return -1.0;
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void BM_WindowDisplayPresent(benchmark::State& state)
{
    if (SharedDisplay().name.empty())
    {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    const bool sharedMemory = state.range(0) != 0;
    // The images are built before the loop, so filling about 8.3 MB for each of them is never
    // timed.
    const std::vector<std::vector<std::uint8_t>> images{Frame(0), Frame(1)};
    for (auto _ : state)
    {
        const double shortRun = PresentSeconds(kShortRun, sharedMemory, images);
        const double longRun = PresentSeconds(kLongRun, sharedMemory, images);
        if (shortRun < 0.0 || longRun < 0.0)
        {
            state.SkipWithError("the window display could not put a frame");
            return;
        }
        // If the short run takes 0.2 s and the long one 1.4 s, the iteration counts as 1.2 s, or 2
        // ms per frame. The counter is assigned and not summed, so it shows the last iteration.
        state.SetIterationTime(longRun - shortRun);
        state.counters["ms_per_frame"] = (longRun - shortRun) * 1000.0 / static_cast<double>(kLongRun - kShortRun);
    }
    state.SetLabel(sharedMemory ? "MIT-SHM" : "put-image strips");
}
// Argument 1 selects shared memory and 0 the plain requests. Manual time is needed because the
// framework's clock would count both runs in full.
BENCHMARK(BM_WindowDisplayPresent)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// gst-launch-1.0 putting `frames` BGRx 1080p frames into a window of the same server.
double XImageSinkSeconds(std::uint64_t frames)
{
    const auto begin = std::chrono::steady_clock::now();
    // The buffer count ends the pipeline by itself, and sync=false keeps the sink from pacing
    // frames by the clock, so the process lasts as long as the work does.
    const pid_t pid =
        Spawn({"gst-launch-1.0", "-q", "videotestsrc", "num-buffers=" + std::to_string(frames), "pattern=solid-color",
               "!", "video/x-raw,format=BGRx,width=1920,height=1080,framerate=1000/1", "!", "ximagesink", "sync=false",
               "display=" + SharedDisplay().name});
    if (pid <= 0)
    {
        return -1.0;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The exit code means something only after a normal exit, so that is tested first. A missing
    // plugin or a killed process ends up as -1 like a failed spawn.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        return -1.0;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void BM_XImageSinkPeerPresent(benchmark::State& state)
{
    if (SharedDisplay().name.empty())
    {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    for (auto _ : state)
    {
        const double shortRun = XImageSinkSeconds(kShortRun);
        const double longRun = XImageSinkSeconds(kLongRun);
        if (shortRun < 0.0 || longRun < 0.0)
        {
            state.SkipWithError("gst-launch-1.0 with ximagesink failed (gstreamer1.0-x)");
            return;
        }
        // Process start, plugin loading and pipeline set-up occur in both runs and drop out here,
        // just as the presenter's opening does on the other side.
        state.SetIterationTime(longRun - shortRun);
        state.counters["ms_per_frame"] = (longRun - shortRun) * 1000.0 / static_cast<double>(kLongRun - kShortRun);
    }
}
BENCHMARK(BM_XImageSinkPeerPresent)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

namespace Core = Orvex::Native::Core;
namespace Graphics = Orvex::Native::Graphics;
namespace Runtime = Orvex::Native::Runtime;

constexpr int kHitTestItems = 200;

void Check(bool condition, const char* what)
{
    if (!condition)
    {
        throw std::runtime_error(what);
    }
}

// A session on a temporary database with one scene of 200 solid colour items laid out
// on a 20 x 10 grid of 96 x 108 cells.
class HitTestScene
{
public:
    // The order matters: the environment is set before the session exists, the tables are filled
    // before they are moved into it, and set-up must succeed before a scene can be placed in the
    // active layout. Any failed step throws.
    HitTestScene()
    {
        char pattern[] = "/tmp/orvex-bench-hit-test-XXXXXX";
        Check(::mkdtemp(pattern) != nullptr, "mkdtemp");
        folder_ = pattern;
        ::setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
        ::setenv("VK_DRIVER_FILES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json", 1);
        Runtime::ApplicationSessionTables tables;
        Runtime::AppendCoreSessionRows(tables);
        Runtime::AppendGraphicsSessionRows(tables);
        session_ = std::make_unique<Runtime::ApplicationSession>(
            std::vector<std::wstring>{L"--orvex-core-db=" + (folder_ / "core.db").wstring()}, std::move(tables));
        Check(session_->CoreSession() != nullptr && session_->GraphicsSession() != nullptr, "sessions");
        Core::CoreSession& core = *session_->CoreSession();
        Core::CollectionRecord collection;
        collection.name = L"Show";
        Core::LayoutRecord layout;
        layout.name = L"Main";
        Check(core.CompleteInitialSetup(collection, layout, L"", 0).Succeeded(), "setup");
        // Taken after the set-up so that it contains the new layout. The shared pointer must stay
        // alive while the iterator into its layouts is in use.
        const std::shared_ptr<const Core::DomainSnapshot> domain = core.AcquireDomainState();
        const auto active = std::find_if(domain->layouts.begin(), domain->layouts.end(),
                                         [](const Core::LayoutRecord& candidate) { return candidate.is_active; });
        Check(active != domain->layouts.end(), "layout");
        layoutId_ = active->id;
        Core::SceneRecord scene;
        Check(core.CreateScene(active->collection_id, L"Grid", scene).Succeeded(), "scene");
        sceneId_ = scene.id;
        for (int index = 0; index < kHitTestItems; ++index)
        {
            Core::SourceDefinitionRecord source;
            Check(core.CreateSourceDefinition(L"Solid", L"Cell " + std::to_wstring(index), source).Succeeded(), "source");
            Core::SceneItemRecord item;
            Check(core.AddSourceToScene(sceneId_, layoutId_, source.id, item).Succeeded(), "item");
            // Integer division gives the row and the remainder the column: item 181 is in column 1
            // of row 9 and starts at (96, 972). Twenty columns span 1920 and ten rows span 1080.
            const Core::DomainTransform transform{(index % 20) * 96.0, (index / 20) * 108.0, 90.0, 100.0, 0.0};
            Check(core.SetSceneItemTransform(sceneId_, layoutId_, item.id, transform).Succeeded(), "place");
        }
    }
    ~HitTestScene()
    {
        // The session is shut down and released before its folder goes, because its database lives
        // there.
        session_->BeginDestroy();
        session_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    Runtime::SceneEditHitTestArguments Arguments(double x, double y) const
    {
        Runtime::SceneEditHitTestArguments args;
        args.hasScene = true;
        args.sceneIdOrName = sceneId_;
        args.layoutId = layoutId_;
        args.x = x;
        args.y = y;
        args.canvasWidth = 1920.0;
        args.canvasHeight = 1080.0;
        args.displayScale = 1.0;
        return args;
    }

    Runtime::ApplicationSession& Session() { return *session_; }

private:
    std::filesystem::path folder_;
    std::unique_ptr<Runtime::ApplicationSession> session_;
    std::wstring layoutId_;
    std::wstring sceneId_;
};

HitTestScene& SharedHitTestScene()
{
    // The framework may call a benchmark function several times to settle its iteration count; a
    // shared scene avoids creating 200 sources and items each time.
    static HitTestScene scene;
    return scene;
}

void BM_SceneEditHitTest(benchmark::State& state)
{
    HitTestScene& scene = SharedHitTestScene();
    // The bottom-left cell: the stacking walk passes most of the scene before it.
    const Runtime::SceneEditHitTestArguments args = scene.Arguments(40.0, 1000.0);
    for (auto _ : state)
    {
        Graphics::SceneEditHitTestResult result;
        // A miss counts as an error too, so a wrong point or layout cannot pass as a fast result.
        if (scene.Session().HitTestSceneEdit(args, result, {}, true).Failed() || !result.Hit)
        {
            state.SkipWithError("the hit test failed");
            return;
        }
        benchmark::DoNotOptimize(result);
    }
    state.SetLabel("200 items, through the session");
}
BENCHMARK(BM_SceneEditHitTest)->Unit(benchmark::kMicrosecond);

// Repeats the grid formula of HitTestScene on plain boxes, so the gap between this figure and the
// session's is the cost of everything around the geometry.
void BM_SceneEditViewServicePeer(benchmark::State& state)
{
    std::vector<Graphics::SceneEditItemBox> boxes;
    for (int index = 0; index < kHitTestItems; ++index)
    {
        Graphics::SceneEditItemBox box;
        box.ItemId = L"item" + std::to_wstring(index);
        box.SourceId = L"source" + std::to_wstring(index);
        box.DisplayOrder = index;
        box.X = (index % 20) * 96.0;
        box.Y = (index / 20) * 108.0;
        box.ScaleX = 90.0;
        box.ScaleY = 100.0;
        box.SourceWidth = 1920.0;
        box.SourceHeight = 1080.0;
        boxes.push_back(box);
    }
    Graphics::SceneEditHitTestRequest request;
    request.SceneId = L"scene";
    request.AllowUnselectedItems = true;
    request.X = 40.0;
    // 1000 / 108 lies between 9 and 10 and 40 is below 96, so the point falls in row 9, column 0,
    // which is item 180. The session benchmark asks for the same point.
    request.Y = 1000.0;
    request.CanvasWidth = 1920.0;
    request.CanvasHeight = 1080.0;
    request.Scale = 1.0;
    request.SnapEnabled = true;
    request.SnapScreenEdges = true;
    request.SnapOtherSources = true;
    request.SnapSensitivity = 10.0;
    // The service, the request and the boxes are all prepared outside the loop, so only the test
    // and its result are timed.
    const Graphics::SceneEditViewService service;
    for (auto _ : state)
    {
        Graphics::SceneEditHitTestResult result = service.HitTest(request, boxes);
        benchmark::DoNotOptimize(result);
    }
    state.SetLabel("200 boxes, the geometric test alone");
}
BENCHMARK(BM_SceneEditViewServicePeer)->Unit(benchmark::kMicrosecond);

} // namespace
