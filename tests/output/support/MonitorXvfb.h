#pragma once

// An Xvfb of one screen on a display number no other server holds, named by DISPLAY
// while the object lives and stopped by its pid at the end; and a connection of the
// test's own that reads what the server shows.
#include "foundation/process/ChildProcess.h"
#include "tests/support/ScopedEnvironment.h"

#include <xcb/xcb.h>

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
    explicit MonitorXvfb(const std::wstring& screen = L"1920x1080x24")
    {
        namespace Process = Orvex::Platform::Process;
        for (int number = 600 + static_cast<int>(::getpid() % 300), tries = 0; tries < 20; ++number, ++tries)
        {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            if (std::filesystem::exists(socket) || std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock"))
            {
                continue;
            }
            Process::ChildProcessStartRequest request;
            request.executable = ORVEX_TEST_XVFB_PROGRAM;
            request.workingDirectory = std::filesystem::temp_directory_path();
            request.arguments = {L":" + std::to_wstring(number), L"-screen", L"0", screen, L"-nolisten", L"tcp"};
            std::uint32_t error = 0;
            server_ = Process::ChildProcess::Start(request, error);
            if (error != 0)
            {
                return;
            }
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (std::chrono::steady_clock::now() < limit)
            {
                if (std::filesystem::exists(socket))
                {
                    display_ = ":" + std::to_string(number);
                    environment_.Set("DISPLAY", display_);
                    connection_ = xcb_connect(display_.c_str(), nullptr);
                    return;
                }
                if (server_.WaitForExit(50).status == Process::ProcessWaitStatus::Exited)
                {
                    break; // another server took the number meanwhile
                }
            }
        }
    }
    ~MonitorXvfb()
    {
        if (connection_ != nullptr)
        {
            xcb_disconnect(connection_);
        }
        static_cast<void>(server_.TerminateAndWait(0, 10'000));
    }
    MonitorXvfb(const MonitorXvfb&) = delete;
    MonitorXvfb& operator=(const MonitorXvfb&) = delete;

    bool Running() const noexcept
    {
        return connection_ != nullptr && xcb_connection_has_error(connection_) == 0;
    }
    xcb_connection_t* Connection() const noexcept { return connection_; }

    xcb_atom_t Atom(const char* name) const
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }

    // The 32-bit values (or the bytes, for 8-bit formats) of a window property.
    std::vector<std::uint32_t> Property32(xcb_window_t window, xcb_atom_t property) const
    {
        std::vector<std::uint32_t> values;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
            nullptr);
        if (reply != nullptr && reply->format == 32)
        {
            const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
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
        message.data.data32[0] = Atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(connection_);
    }

private:
    Orvex::Platform::Process::ChildProcess server_;
    Orvex::Tests::ScopedEnvironment environment_;
    std::string display_;
    xcb_connection_t* connection_ = nullptr;
};

} // namespace Orvex::Tests::Output
