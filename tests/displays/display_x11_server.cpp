/*
 * Launches one Xvfb process for the whole test program and gives tests an xcb connection on which
 * to make, destroy and read back drawables. The process is started lazily under a mutex, and a
 * static object keeps its pid and display name until the program exits. A connection asks for that
 * name first, so DISPLAY is already set when xcb reads it. Connected has to be checked before the
 * drawing calls, because they use the connection and screen without testing them.
 */
#include "tests/displays/display_x11_server.h"

#include "tests/support/XvfbDisplayName.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

extern char** environ;

namespace Orvex::Tests::Displays
{
namespace
{

struct Server
{
    // Stays at -1 while there is no child; the destructor signals positive ids alone, since kill
    // with 0 or -1 would reach many processes.
    pid_t pid = -1;
    std::string display;
    // Set before the launch, so a failed start is not repeated and later callers get the empty
    // name at once.
    bool tried = false;

    ~Server()
    {
        if (pid <= 0)
        {
            return;
        }
        ::kill(pid, SIGTERM);
        // 100 polls 20 ms apart give the child about two seconds to exit on SIGTERM before it is
        // killed and reaped.
        for (int i = 0; i < 100; ++i)
        {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid)
            {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }

    void Start()
    {
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0)
        {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        // The copy on descriptor 3 stays open across exec, unlike the pipe's own ends. It is made
        // before 1 and 2 are reopened, which could otherwise overwrite the write end.
        posix_spawn_file_actions_adddup2(&actions, pipe[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // The server picks a free display number and writes it to descriptor 3; it must
        // not reset when its last client leaves, as every display connects on its own.
        std::vector<std::string> arguments{ORVEX_TEST_XVFB_PROGRAM, "-displayfd", "3",         "-screen", "0",
                                           "1920x1080x24",          "-noreset",   "-nolisten", "tcp"};
        // These pointers lead into the strings of arguments, which must stay unchanged until the
        // spawn returns.
        std::vector<char*> argv;
        for (std::string& argument : arguments)
        {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        // The parent also closes its write end before reading; while that stayed open, a child
        // that died early would produce no end of file.
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[1]);
        if (spawned != 0)
        {
            pid = -1;
            ::close(pipe[0]);
            return;
        }
        display = Orvex::Tests::ReadXvfbDisplayName(pipe[0], std::chrono::seconds(30));
        // DISPLAY is left alone on failure, but pid stays set, so the destructor still stops the
        // child.
        if (display.empty())
        {
            return;
        }
        ::setenv("DISPLAY", display.c_str(), 1);
    }
};

std::mutex g_mutex;

Server& Instance()
{
    static Server server;
    return server;
}

} // namespace

const std::string& XvfbDisplay()
{
    std::lock_guard lock(g_mutex);
    Server& server = Instance();
    if (!server.tried)
    {
        server.tried = true;
        server.Start();
    }
    return server.display;
}

X11Connection::X11Connection()
{
    if (XvfbDisplay().empty())
    {
        return;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0)
    {
        // xcb_connect returns an object even when it fails, and that object has to be released
        // too.
        xcb_disconnect(connection);
        return;
    }
    connection_ = connection;
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
}

X11Connection::~X11Connection()
{
    if (connection_ != nullptr)
    {
        xcb_disconnect(connection_);
    }
}

xcb_window_t X11Connection::MakeWindow(std::uint16_t width, std::uint16_t height)
{
    const xcb_window_t window = xcb_generate_id(connection_);
    // xcb reads the values in ascending order of the mask bits: back pixel first, then
    // override-redirect.
    const std::uint32_t values[] = {screen_->black_pixel, 1};
    xcb_create_window(connection_, 24, window, screen_->root, 0, 0, width, height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen_->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(connection_, window);
    // Waiting for any reply forces a round trip: requests are handled in order, so the window
    // exists for other connections once this returns.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    return window;
}

xcb_pixmap_t X11Connection::MakePixmap(std::uint16_t width, std::uint16_t height)
{
    const xcb_pixmap_t pixmap = xcb_generate_id(connection_);
    xcb_create_pixmap(connection_, 24, pixmap, screen_->root, width, height);
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    return pixmap;
}

void X11Connection::Destroy(xcb_window_t window)
{
    xcb_destroy_window(connection_, window);
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

std::vector<std::uint8_t> X11Connection::Read(xcb_drawable_t drawable, std::uint16_t width, std::uint16_t height)
{
    std::vector<std::uint8_t> pixels;
    // Row bands keep each reply below the server's request limit.
    const std::uint16_t band = static_cast<std::uint16_t>(std::max(1, (4 << 20) / (width * 4)));
    for (std::uint16_t y = 0; y < height; y = static_cast<std::uint16_t>(y + band))
    {
        const auto rows = static_cast<std::uint16_t>(std::min<int>(band, height - y));
        xcb_get_image_reply_t* reply =
            xcb_get_image_reply(connection_,
                                xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, 0,
                                              static_cast<std::int16_t>(y), width, rows, 0xFFFFFFFFu),
                                nullptr);
        // One failed band discards the rows read so far, so a caller never gets a partial image.
        if (reply == nullptr)
        {
            return {};
        }
        const std::uint8_t* data = xcb_get_image_data(reply);
        pixels.insert(pixels.end(), data, data + xcb_get_image_data_length(reply));
        std::free(reply);
    }
    return pixels;
}

} // namespace Orvex::Tests::Displays
