// 1920 x 1080 BGRx frames put into a window of a private Xvfb the way a window display
// shows each image (a MIT-SHM segment, and strips of plain requests without it),
// against GStreamer's ximagesink putting the same frames into a window of the same
// server. Each side runs 60 and 660 frames; the difference cancels start-up, so the
// figures compare frame against frame.

#include "platform-linux/display/X11WindowPresenter.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace
{

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;
constexpr std::uint64_t kShortRun = 60;
constexpr std::uint64_t kLongRun = 660;

pid_t Spawn(const std::vector<std::string>& arguments, int descriptorThree = -1)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (descriptorThree >= 0)
    {
        posix_spawn_file_actions_adddup2(&actions, descriptorThree, 3);
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
    {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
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
        name = ":" + number.substr(0, number.find('\n'));
        ::setenv("DISPLAY", name.c_str(), 1);
        connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection) != 0)
        {
            name.clear();
            return;
        }
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        window = xcb_generate_id(connection);
        const std::uint32_t values[] = {screen->black_pixel, 1};
        xcb_create_window(connection, 24, window, screen->root, 0, 0, kWidth, kHeight, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(connection, window);
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }

    ~Display()
    {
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
    static Display display;
    return display;
}

std::vector<std::uint8_t> Frame(std::uint32_t index)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kWidth) * kHeight * 4);
    for (std::size_t at = 0; at < bytes.size(); at += 4)
    {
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
    const auto begin = std::chrono::steady_clock::now();
    auto presenter = Orvex::Platform::Display::X11WindowPresenter::Open(SharedDisplay().window, sharedMemory);
    if (!presenter)
    {
        return -1.0;
    }
    for (std::uint64_t frame = 0; frame < frames; ++frame)
    {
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
        state.SetIterationTime(longRun - shortRun);
        state.counters["ms_per_frame"] = (longRun - shortRun) * 1000.0 / static_cast<double>(kLongRun - kShortRun);
    }
    state.SetLabel(sharedMemory ? "MIT-SHM" : "put-image strips");
}
BENCHMARK(BM_WindowDisplayPresent)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// gst-launch-1.0 putting `frames` BGRx 1080p frames into a window of the same server.
double XImageSinkSeconds(std::uint64_t frames)
{
    const auto begin = std::chrono::steady_clock::now();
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
        state.SetIterationTime(longRun - shortRun);
        state.counters["ms_per_frame"] = (longRun - shortRun) * 1000.0 / static_cast<double>(kLongRun - kShortRun);
    }
}
BENCHMARK(BM_XImageSinkPeerPresent)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
