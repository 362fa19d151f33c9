/*
 * Opens a borderless, always-on-top X11 window on a chosen monitor and runs its event loop until a
 * stop flag is set or the user closes it. Open turns the request's display id into a monitor,
 * computes a rectangle measured upwards, flips it to X11's downward coordinates, sets the window
 * manager properties and only then maps the window. Run polls the same connection for the close
 * message and reports how the loop ended. Connection, window id and close flag are shared through
 * Impl, so Run and RequestClose act only after a successful Open. The monitor listing uses a
 * short-lived connection of its own.
 */
#include "platform-linux/window/X11MonitorWindow.h"

#include "foundation/platform/X11ConnectLock.h"
#include "foundation/security/EncodingHelpers.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace Orvex::Platform::Window
{
namespace
{

// The DISPLAY server; check the connection for an error, as after xcb_connect.
xcb_connection_t* ConnectToDisplay(int& screenNumber)
{
    // The lock covers only the connect call and is released on return.
    std::lock_guard lock(Foundation::X11ConnectMutex());
    return xcb_connect(nullptr, &screenNumber);
}

// XCB hands out replies as malloc'ed blocks that the caller must release with free, not delete.
struct FreeReply
{
    void operator()(void* reply) const noexcept { std::free(reply); }
};
template <typename T> using ReplyPtr = std::unique_ptr<T, FreeReply>;

// The longest sleep between polls, so it bounds how late an idle Run notices a stop request or a
// close message.
constexpr auto RunPollInterval = std::chrono::milliseconds(8);

// The 0 passed for only_if_exists makes the server create a missing atom, so XCB_ATOM_NONE comes
// back only when the request fails. Each call waits for its reply, which costs one round trip.
xcb_atom_t InternAtom(xcb_connection_t* connection, std::string_view name)
{
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data());
    ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// Gives an empty list on failure, which callers treat as having no monitor to choose from. The
// monitor request arrived with RandR 1.5, so the version is checked before it is sent.
std::vector<MonitorArea> MonitorsOf(xcb_connection_t* connection, xcb_window_t root)
{
    std::vector<MonitorArea> monitors;
    const auto versionCookie = xcb_randr_query_version(connection, 1, 5);
    ReplyPtr<xcb_randr_query_version_reply_t> version(xcb_randr_query_version_reply(connection, versionCookie, nullptr));
    if (!version || (version->major_version == 1 && version->minor_version < 5))
    {
        return monitors;
    }
    // The final 1 asks for active monitors only.
    const auto cookie = xcb_randr_get_monitors(connection, root, 1);
    ReplyPtr<xcb_randr_get_monitors_reply_t> reply(xcb_randr_get_monitors_reply(connection, cookie, nullptr));
    if (!reply)
    {
        return monitors;
    }
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem > 0; xcb_randr_monitor_info_next(&it))
    {
        // The number is the first output's id, or the monitor's name atom when it has no outputs.
        const xcb_randr_monitor_info_t* info = it.data;
        MonitorArea area;
        // The number the capture catalog gives the same monitor.
        area.number = xcb_randr_monitor_info_outputs_length(info) > 0 ? *xcb_randr_monitor_info_outputs(info) : info->name;
        area.x = info->x;
        area.y = info->y;
        area.width = info->width;
        area.height = info->height;
        area.primary = info->primary != 0;
        monitors.push_back(area);
    }
    return monitors;
}

// Format 32 means the length counts 32-bit items, not bytes.
void SetAtoms(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
              const std::vector<xcb_atom_t>& values)
{
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, 32,
                        static_cast<std::uint32_t>(values.size()), values.data());
}

void SetText(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
             std::string_view text)
{
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, 8,
                        static_cast<std::uint32_t>(text.size()), text.data());
}

} // namespace

// Accepts the digits with or without the prefix: "display:42" and "42" both give 42. Empty or
// non-digit input gives 0, which ChooseMonitor reads as no particular monitor.
std::uint32_t MonitorNumberOf(std::wstring_view displayId)
{
    constexpr std::wstring_view prefix = L"display:";
    std::wstring_view digits = displayId;
    if (displayId.size() >= prefix.size() && displayId.substr(0, prefix.size()) == prefix)
    {
        digits = displayId.substr(prefix.size());
    }
    if (digits.empty())
    {
        return 0;
    }
    std::uint32_t number = 0;
    for (const wchar_t c : digits)
    {
        if (c < L'0' || c > L'9')
        {
            return 0;
        }
        // Wraps modulo 2^32, as an unsigned reading of a long number does.
        number = number * 10u + static_cast<std::uint32_t>(c - L'0');
    }
    return number;
}

// Prefers the monitor with the given number, then the primary one, then the first. A number that
// is no longer present therefore still yields a monitor, and only an empty list yields nullopt.
std::optional<std::size_t> ChooseMonitor(const std::vector<MonitorArea>& monitors, std::uint32_t number)
{
    if (number != 0)
    {
        for (std::size_t i = 0; i < monitors.size(); ++i)
        {
            if (monitors[i].number == number)
            {
                return i;
            }
        }
    }
    for (std::size_t i = 0; i < monitors.size(); ++i)
    {
        if (monitors[i].primary)
        {
            return i;
        }
    }
    return monitors.empty() ? std::nullopt : std::optional<std::size_t>(0);
}

// Works with y upwards, so the result's y is the bottom edge. With a frame at y 0 of height 1080,
// scale 2, top 100 and height 300, y is 1080 - 400 / 2 = 880 and the height is 150. Without a
// frame the scale is ignored and the top edge is 0, so the same request gives y = -400.
PointRect MonitorContentRect(const PointRect* screenFrame, double scale, const MonitorWindowRequest& request)
{
    if (screenFrame != nullptr && request.fullscreen)
    {
        return *screenFrame;
    }
    const double factor = screenFrame != nullptr && scale > 0.0 ? scale : 1.0;
    const double top = screenFrame != nullptr ? screenFrame->y + screenFrame->height : 0.0;
    return PointRect{request.left / factor,
                     top - (static_cast<double>(request.top) + request.height) / factor,
                     request.width / factor,
                     request.height / factor};
}

std::string MonitorWindowTitle(std::wstring_view title)
{
    // The conversion is strict: a surrogate or a value above U+10FFFF gives nothing.
    std::string text = title.empty() ? std::string() : Native::Core::Security::WideToUtf8(title);
    return text.empty() ? Native::Core::Security::WideToUtf8(DefaultMonitorWindowTitle) : text;
}

// The window field is set only once the server has confirmed creation, so a failure before that
// leaves Destroy just the connection to close.
struct X11MonitorWindow::Impl
{
    xcb_connection_t* connection = nullptr;
    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_atom_t protocols = XCB_ATOM_NONE;
    xcb_atom_t deleteWindow = XCB_ATOM_NONE;
    std::atomic<bool> closedByUser{false};

    // The flush sends the buffered destroy request before the connection closes. Resetting both
    // fields makes a repeated call do nothing.
    void Destroy() noexcept
    {
        if (connection != nullptr)
        {
            if (window != XCB_WINDOW_NONE)
            {
                xcb_destroy_window(connection, window);
                xcb_flush(connection);
            }
            xcb_disconnect(connection);
        }
        connection = nullptr;
        window = XCB_WINDOW_NONE;
    }
};

X11MonitorWindow::X11MonitorWindow() : impl_(std::make_unique<Impl>()) {}

X11MonitorWindow::~X11MonitorWindow()
{
    impl_->Destroy();
}

MonitorWindowStatus X11MonitorWindow::Open(const MonitorWindowRequest& request, std::uint32_t& windowId)
{
    // An object holds one window: after a successful Open the id stays set until destruction, so a
    // second Open is refused even if the window has been hidden.
    if (request.width == 0 || request.height == 0 || impl_->window != XCB_WINDOW_NONE)
    {
        return MonitorWindowStatus::InvalidRequest;
    }
    int screenNumber = 0;
    xcb_connection_t* connection = ConnectToDisplay(screenNumber);
    // xcb_connect reports failure through an error state on a non-null connection, which still has
    // to be disconnected.
    if (connection == nullptr || xcb_connection_has_error(connection) != 0)
    {
        if (connection != nullptr)
        {
            xcb_disconnect(connection);
        }
        return MonitorWindowStatus::CreateFailed;
    }
    // Stored before the later steps so that their failure paths can release it through Destroy.
    impl_->connection = connection;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Walks to the screen that DISPLAY names; running out of screens counts as a failure.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
    {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0)
    {
        impl_->Destroy();
        return MonitorWindowStatus::CreateFailed;
    }
    const xcb_screen_t& screen = *screens.data;

    // X11 pixels are points: the scale is 1, and the frame is measured up from the
    // monitor's bottom so that `top` counts down from its top edge.
    const std::vector<MonitorArea> monitors = MonitorsOf(connection, screen.root);
    const std::optional<std::size_t> chosen = ChooseMonitor(monitors, MonitorNumberOf(request.displayId));
    std::optional<PointRect> frame;
    std::int32_t monitorTop = 0;
    if (chosen)
    {
        const MonitorArea& monitor = monitors[*chosen];
        // The frame's y is 0 and the monitor's real top is kept apart in monitorTop, to be added
        // back after the flip.
        frame = PointRect{static_cast<double>(monitor.x), 0.0, static_cast<double>(monitor.width),
                          static_cast<double>(monitor.height)};
        monitorTop = monitor.y;
    }
    const PointRect content = MonitorContentRect(frame ? &*frame : nullptr, 1.0, request);
    const double frameTop = frame ? frame->y + frame->height : 0.0;
    // The protocol carries positions as signed and sizes as unsigned 16-bit values, and converting
    // an out-of-range double would be undefined. For y, a monitor at 200 with height 1080 and a
    // request with top 100 and height 300 gives content.y 680, then 200 + 1080 - 980 = 300, which
    // is 100 below the monitor's top. Sizes start at 1 because X11 rejects a zero-sized window.
    const auto x = static_cast<std::int16_t>(std::clamp(content.x, -32768.0, 32767.0));
    const auto y = static_cast<std::int16_t>(
        std::clamp(monitorTop + frameTop - (content.y + content.height), -32768.0, 32767.0));
    const auto width = static_cast<std::uint16_t>(std::clamp(content.width, 1.0, 65535.0));
    const auto height = static_cast<std::uint16_t>(std::clamp(content.height, 1.0, 65535.0));

    const xcb_window_t window = xcb_generate_id(connection);
    // The values must follow the order of the mask bits, background pixel before event mask.
    const std::uint32_t values[] = {screen.black_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    const xcb_void_cookie_t created =
        xcb_create_window_checked(connection, XCB_COPY_FROM_PARENT, window, screen.root, x, y, width, height, 0,
                                  XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual,
                                  XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    // Waits for the server's verdict on the creation; the returned error is owned here and must be
    // freed.
    if (xcb_generic_error_t* error = xcb_request_check(connection, created))
    {
        std::free(error);
        impl_->Destroy();
        return MonitorWindowStatus::CreateFailed;
    }
    impl_->window = window;

    // Both atoms are kept because Run compares incoming messages with them.
    impl_->protocols = InternAtom(connection, "WM_PROTOCOLS");
    impl_->deleteWindow = InternAtom(connection, "WM_DELETE_WINDOW");
    // Announcing WM_DELETE_WINDOW makes the window manager send a message on close instead of
    // cutting the client off.
    SetAtoms(connection, window, impl_->protocols, XCB_ATOM_ATOM, {impl_->deleteWindow});
    // No decorations: the Motif hints every window manager reads (flags, functions,
    // decorations, input mode, status).
    const xcb_atom_t motif = InternAtom(connection, "_MOTIF_WM_HINTS");
    const std::uint32_t hints[5] = {2, 0, 0, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, motif, motif, 32, 5, hints);
    // The state is written as a property before mapping, when the window manager reads it; on a
    // mapped window a change has to be requested by a message to the root window.
    std::vector<xcb_atom_t> states{InternAtom(connection, "_NET_WM_STATE_ABOVE")};
    if (request.fullscreen)
    {
        states.push_back(InternAtom(connection, "_NET_WM_STATE_FULLSCREEN"));
    }
    SetAtoms(connection, window, InternAtom(connection, "_NET_WM_STATE"), XCB_ATOM_ATOM, states);
    // The position and size are the program's, not the window manager's choice.
    std::uint32_t sizeHints[18] = {};
    sizeHints[0] = 1u | 2u; // user position, user size
    // Negative positions survive the cast: -5 becomes 0xFFFFFFFB, which reads back as -5 in a
    // signed 32-bit field.
    sizeHints[1] = static_cast<std::uint32_t>(x);
    sizeHints[2] = static_cast<std::uint32_t>(y);
    sizeHints[3] = width;
    sizeHints[4] = height;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
                        32, 18, sizeHints);
    const std::string title = MonitorWindowTitle(request.title);
    SetText(connection, window, InternAtom(connection, "_NET_WM_NAME"), InternAtom(connection, "UTF8_STRING"), title);
    SetText(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, title);
    // WM_CLASS holds two null-terminated strings, instance then class. sizeof counts the embedded
    // null and the literal's closing one, where strlen would stop after the first string.
    constexpr char windowClass[] = "orvex-external-monitor\0Orvex";
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        sizeof windowClass, windowClass);
    xcb_map_window(connection, window);
    // A round trip: the window exists and is mapped before anyone draws into it.
    ReplyPtr<xcb_get_input_focus_reply_t> synced(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    if (!synced || xcb_connection_has_error(connection) != 0)
    {
        impl_->Destroy();
        return MonitorWindowStatus::CreateFailed;
    }
    impl_->closedByUser = false;
    windowId = window;
    return MonitorWindowStatus::Ok;
}

// Blocks the calling thread. The user's close stays recorded, so a later Run on the same object
// returns at once.
MonitorWindowStatus X11MonitorWindow::Run(const std::atomic<bool>& stopRequested)
{
    if (impl_->connection == nullptr || impl_->window == XCB_WINDOW_NONE)
    {
        return MonitorWindowStatus::NotOpen;
    }
    while (!stopRequested.load() && !impl_->closedByUser.load())
    {
        // Drains the whole queue before sleeping; each event is owned here and freed after use.
        while (xcb_generic_event_t* event = xcb_poll_for_event(impl_->connection))
        {
            // The top bit marks events sent by another client, as the window manager's close
            // message is, so it is masked off before comparing.
            if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE)
            {
                const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
                if (message->window == impl_->window && message->type == impl_->protocols &&
                    message->format == 32 && message->data.data32[0] == impl_->deleteWindow)
                {
                    // Hidden, not destroyed: the display may still draw into it.
                    xcb_unmap_window(impl_->connection, impl_->window);
                    xcb_flush(impl_->connection);
                    impl_->closedByUser = true;
                }
            }
            std::free(event);
        }
        if (xcb_connection_has_error(impl_->connection) != 0)
        {
            // The display went away with the window on it.
            impl_->closedByUser = true;
            break;
        }
        // Skips the last sleep once the window has been closed.
        if (!impl_->closedByUser.load())
        {
            std::this_thread::sleep_for(RunPollInterval);
        }
    }
    // A stop request wins when both happened: the result is ClosedByUser only if the stop flag is
    // still clear.
    return stopRequested.load() || !impl_->closedByUser.load() ? MonitorWindowStatus::Ok
                                                               : MonitorWindowStatus::ClosedByUser;
}

// Only hides the window. It does not set the close flag, so Run keeps looping until its stop flag
// is set.
void X11MonitorWindow::RequestClose()
{
    if (impl_->connection != nullptr && impl_->window != XCB_WINDOW_NONE)
    {
        xcb_unmap_window(impl_->connection, impl_->window);
        xcb_flush(impl_->connection);
    }
}

// Returns an empty list when the display cannot be reached or the screen is not found. The
// connection is released on every path, including one that failed to connect.
std::vector<MonitorArea> ListMonitorAreas()
{
    int screenNumber = 0;
    xcb_connection_t* connection = ConnectToDisplay(screenNumber);
    std::vector<MonitorArea> monitors;
    if (connection != nullptr && xcb_connection_has_error(connection) == 0)
    {
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        {
            xcb_screen_next(&screens);
        }
        if (screens.rem > 0)
        {
            monitors = MonitorsOf(connection, screens.data->root);
        }
    }
    if (connection != nullptr)
    {
        xcb_disconnect(connection);
    }
    return monitors;
}

} // namespace Orvex::Platform::Window
