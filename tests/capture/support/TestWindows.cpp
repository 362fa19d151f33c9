/*
 * Opens a connection to the test display and puts plain coloured windows on it for capture tests
 * to find. Requests in xcb are buffered and run later by the server, so the methods that change a
 * window end with a request that needs a reply; once it arrives, the server has dealt with what
 * was sent before. The constructor goes further and waits for the map notice, so a window that was
 * built can be captured at once. A window borrows its connection, which must outlive it.
 */
#include "tests/capture/support/TestWindows.h"

#include "tests/capture/support/CaptureServers.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace Orvex::Tests::Capture
{

TestDisplayConnection::TestDisplayConnection()
{
    const std::string& display = XvfbDisplay();
    int screen = 0;
    connection_ = xcb_connect(display.c_str(), &screen);
    // A failed xcb_connect still returns a connection object that carries an error state, so the
    // error query is what detects a display that cannot be reached.
    if (connection_ == nullptr || xcb_connection_has_error(connection_) != 0)
    {
        throw std::runtime_error("cannot connect to the test display");
    }
    // Points into the setup data owned by the connection, so it is not freed and is valid while
    // the connection is open.
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
}

TestDisplayConnection::~TestDisplayConnection()
{
    xcb_disconnect(connection_);
}

xcb_atom_t TestDisplayConnection::Atom(const char* name) const
{
    // The zero asks the server to create the atom when the name is unknown, so XCB_ATOM_NONE comes
    // back just when no reply arrived. Each call costs a round trip.
    auto cookie = xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection_, cookie, nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

TestWindow::TestWindow(TestDisplayConnection& display, const TestWindowSpec& spec) : display_(display)
{
    xcb_connection_t* c = display.Get();
    window_ = xcb_generate_id(c);
    // The values must follow the order of the mask bits, lowest first: background pixel, then
    // event mask. Without the structure events the wait for the map notice below would time out.
    const std::uint32_t values[] = {spec.colour, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, display.Screen()->root, spec.x, spec.y, spec.width, spec.height,
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, display.Screen()->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    SetTitle(spec.title);
    // WM_CLASS is two strings in one property, the instance and then the class, each ended by a
    // zero byte. "app" and "App" give 8 bytes, and both terminators belong to the length sent.
    std::string wmClass = spec.instanceName;
    wmClass.push_back('\0');
    wmClass += spec.className;
    wmClass.push_back('\0');
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(wmClass.size()), wmClass.data());
    // Zero leaves the property out, which gives a window whose process is unknown.
    if (spec.processId != 0)
    {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, display.Atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                            &spec.processId);
    }
    xcb_map_window(c, window_);
    xcb_flush(c);
    // Without a window manager the server maps at once; wait for its notice.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls instead of blocking, so the time limit holds even when no event comes. Other events
    // read here are dropped.
    while (std::chrono::steady_clock::now() < end)
    {
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (event == nullptr)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        // The top bit marks events sent by another client, so it is masked off before the type is
        // compared.
        const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY &&
                            reinterpret_cast<xcb_map_notify_event_t*>(event)->window == window_;
        std::free(event);
        if (mapped)
        {
            // The background is painted on exposure; a round trip lets it happen.
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            return;
        }
    }
    throw std::runtime_error("the test window was not mapped");
}

TestWindow::~TestWindow()
{
    Destroy();
}

void TestWindow::Raise()
{
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(display_.Get(), window_, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    // The focus itself is not used; requests are handled in order, so this reply shows that the
    // restacking was processed.
    std::free(xcb_get_input_focus_reply(display_.Get(), xcb_get_input_focus(display_.Get()), nullptr));
}

void TestWindow::SetTitle(const std::string& title)
{
    xcb_connection_t* c = display_.Get();
    // The length counts UTF-8 bytes, without a terminator.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, display_.Atom("_NET_WM_NAME"), display_.Atom("UTF8_STRING"),
                        8, static_cast<std::uint32_t>(title.size()), title.data());
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

void TestWindow::Destroy()
{
    // Lets a test destroy the window early, to see how a capture reacts, and leaves the destructor
    // nothing to do afterwards.
    if (window_ == XCB_WINDOW_NONE)
    {
        return;
    }
    xcb_destroy_window(display_.Get(), window_);
    std::free(xcb_get_input_focus_reply(display_.Get(), xcb_get_input_focus(display_.Get()), nullptr));
    window_ = XCB_WINDOW_NONE;
}

} // namespace Orvex::Tests::Capture
