/*
 * Runs a private X server for a test and answers questions about the windows on it. The
 * constructor spawns the server, reads its display name from a pipe, exports the name and
 * connects. A step that fails ends the constructor quietly, so a test has to check Running before
 * it uses the connection or a query. Queries block until their reply arrives and turn a missing
 * reply into an empty or marker value.
 */
#pragma once

// An Xvfb of one screen on a display number it chose itself, named by DISPLAY while
// the object lives and stopped by its pid at the end; and a connection of the
// test's own that reads what the server shows.
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/XvfbDisplayName.h"

#include <xcb/xcb.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace Orvex::Tests::Output
{

class MonitorXvfb
{
public:
    // The server picks a free display number itself and writes it to descriptor 3.
    explicit MonitorXvfb(std::string screen = "1920x1080x24")
    {
        int pipe[2];
        // Close-on-exec keeps both original pipe ends out of the server, which is left with only
        // the copy made on descriptor 3.
        if (::pipe2(pipe, O_CLOEXEC) != 0)
        {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        // A descriptor made by dup2 does not inherit close-on-exec, so number 3 survives into the
        // server while pipe[1] does not.
        posix_spawn_file_actions_adddup2(&actions, pipe[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> arguments{ORVEX_TEST_XVFB_PROGRAM, "-displayfd", "3", "-screen", "0", screen,
                                           "-nolisten", "tcp"};
        // The pointers refer into the strings of arguments, so that vector must stay unchanged
        // until the spawn has returned. The list ends with a null pointer, as exec requires.
        std::vector<char*> argv;
        for (std::string& argument : arguments)
        {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        const int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        // The parent's write end is closed straight after this, which leaves the server as the
        // only writer. If it dies before it names a display, the reader meets end of file and need
        // not sit out the time limit.
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[1]);
        if (spawned != 0)
        {
            // After a failed spawn the content of pid_ is unspecified, so it is reset to keep the
            // destructor from signalling a process that is not ours.
            pid_ = -1;
            ::close(pipe[0]);
            return;
        }
        display_ = Orvex::Tests::ReadXvfbDisplayName(pipe[0], std::chrono::seconds(30));
        // The server may still be running here. pid_ stays set, so the destructor ends it even
        // though no connection was made.
        if (display_.empty())
        {
            return;
        }
        environment_.Set("DISPLAY", display_);
        connection_ = xcb_connect(display_.c_str(), nullptr);
    }
    ~MonitorXvfb()
    {
        // The connection goes first, while the server is still there to take the disconnect.
        if (connection_ != nullptr)
        {
            xcb_disconnect(connection_);
        }
        // The guard matters: kill with -1 would signal every process the user may signal. The wait
        // that follows reaps the child, so no zombie is left and the server is gone when the
        // destructor returns.
        if (pid_ > 0)
        {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    // A copy would disconnect the same connection and signal the same pid a second time.
    MonitorXvfb(const MonitorXvfb&) = delete;
    MonitorXvfb& operator=(const MonitorXvfb&) = delete;

    bool Running() const noexcept
    {
        // xcb_connect hands back an object even when it fails, so a non-null pointer alone does
        // not show that the server was reached.
        return connection_ != nullptr && xcb_connection_has_error(connection_) == 0;
    }
    xcb_connection_t* Connection() const noexcept { return connection_; }

    xcb_atom_t Atom(const char* name) const
    {
        // The 0 asks the server to create the atom if nobody has used the name yet, so
        // XCB_ATOM_NONE comes back only when the request fails.
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        // XCB replies are allocated with malloc and belong to the caller. Freeing null is allowed,
        // so the failed case needs no branch.
        std::free(reply);
        return atom;
    }

    // The 32-bit values (or the bytes, for 8-bit formats) of a window property.
    std::vector<std::uint32_t> Property32(xcb_window_t window, xcb_atom_t property) const
    {
        std::vector<std::uint32_t> values;
        // The length of 256 counts four-byte units, so at most 1,024 bytes are fetched from the
        // start of the property and a longer one is cut off.
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
            nullptr);
        if (reply != nullptr && reply->format == 32)
        {
            const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            // The reply gives its length in bytes: 16 bytes become four values.
            values.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return values;
    }
    std::string PropertyText(xcb_window_t window, xcb_atom_t property) const
    {
        std::string text;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
            nullptr);
        // A missing property has format 0 and a list of 32-bit values has format 32, so both yield
        // an empty string. The bytes are returned as they are, without any decoding.
        if (reply != nullptr && reply->format == 8)
        {
            const auto* data = static_cast<const char*>(xcb_get_property_value(reply));
            text.assign(data, data + xcb_get_property_value_length(reply));
        }
        std::free(reply);
        return text;
    }

    // XCB_MAP_STATE_*, or -1 when the window does not exist.
    int MapState(xcb_window_t window) const
    {
        xcb_get_window_attributes_reply_t* reply =
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
        const int state = reply != nullptr ? reply->map_state : -1;
        std::free(reply);
        return state;
    }

    // The window's top-left corner on the screen and its size; all -1 when it is gone.
    std::array<int, 4> Placement(xcb_window_t window) const
    {
        std::array<int, 4> placement{-1, -1, -1, -1};
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
        if (geometry != nullptr)
        {
            const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
            // A window's geometry is relative to its parent, which need not be the root once a
            // window manager has put a frame around it. Translating its own point 0,0 to the root
            // gives the true screen position.
            xcb_translate_coordinates_reply_t* translated = xcb_translate_coordinates_reply(
                connection_, xcb_translate_coordinates(connection_, window, root, 0, 0), nullptr);
            if (translated != nullptr)
            {
                placement = {translated->dst_x, translated->dst_y, geometry->width, geometry->height};
            }
            std::free(translated);
        }
        std::free(geometry);
        return placement;
    }

    // The window's BGRx pixels, empty when they cannot be read.
    std::vector<std::uint8_t> Pixels(xcb_window_t window, std::uint16_t width, std::uint16_t height) const
    {
        std::vector<std::uint8_t> pixels;
        // The server refuses the request when the window is not viewable or the rectangle reaches
        // beyond it, so a size larger than the window yields nothing rather than a clipped
        // picture.
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            connection_, xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, width, height, ~0u),
            nullptr);
        if (image != nullptr)
        {
            const std::uint8_t* data = xcb_get_image_data(image);
            pixels.assign(data, data + xcb_get_image_data_length(image));
        }
        std::free(image);
        return pixels;
    }

    // What a window manager sends when the user closes the window.
    void SendDeleteWindow(xcb_window_t window) const
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = Atom("WM_PROTOCOLS");
        // The message type names the protocol family and the first data word the request itself; a
        // toolkit checks both before it treats the event as a close.
        message.data.data32[0] = Atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        // No reply is awaited here, so without the flush the event could stay in the client's
        // buffer.
        xcb_flush(connection_);
    }

private:
    pid_t pid_ = -1;
    Orvex::Tests::ScopedEnvironment environment_;
    std::string display_;
    xcb_connection_t* connection_ = nullptr;
};

} // namespace Orvex::Tests::Output
