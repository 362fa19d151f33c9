/*
 * Answers one-time questions about an X server's monitors and windows and about the processes
 * behind them. The public X functions open a connection for the call, send requests and turn
 * missing replies into empty results instead of errors. Window listing takes the stacking order
 * from StackedTopLevelWindows and passes each id through DescribeWindow, which filters as well as
 * describes; the foreground lookup uses the same filter on a single window. The process helpers
 * need no server and read /proc.
 */
#include "platform-linux/capture/X11Capture.h"

#include "platform-linux/capture/X11Connection.h"

#include <xcb/randr.h>
#include <xcb/res.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace Orvex::Platform::Capture
{
namespace
{

// Reads a text property as raw bytes. XCB_ATOM_NONE counts as an absent property and costs no
// round trip.
std::string PropertyText(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    if (property == XCB_ATOM_NONE)
    {
        return {};
    }
    // The length is counted in 32-bit units, so at most 4096 x 4 = 16,384 bytes arrive and longer
    // text is cut there.
    auto cookie = xcb_get_property(connection, 0, window, property, type, 0, 4096);
    ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
    // An absent property is answered with format 0, not with an error, so the format check covers
    // it too.
    if (!reply || reply->format != 8)
    {
        return {};
    }
    const int length = xcb_get_property_value_length(reply.get());
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())), static_cast<std::size_t>(length));
}

std::optional<std::uint32_t> PropertyCardinal(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                              xcb_atom_t type)
{
    if (property == XCB_ATOM_NONE)
    {
        return std::nullopt;
    }
    auto cookie = xcb_get_property(connection, 0, window, property, type, 0, 1);
    ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
    // When the property has another type than the one asked for, the server reports its format but
    // sends no value. The length check keeps the read below inside the reply.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
    {
        return std::nullopt;
    }
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

// Reads a list of window ids, at most 65,536 of them. An empty result stands for an absent, empty
// or unreadable property alike.
std::vector<xcb_window_t> PropertyWindows(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    std::vector<xcb_window_t> windows;
    if (property == XCB_ATOM_NONE)
    {
        return windows;
    }
    auto cookie = xcb_get_property(connection, 0, window, property, XCB_ATOM_WINDOW, 0, 65536);
    ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply || reply->format != 32)
    {
        return windows;
    }
    const auto* values = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 12 bytes are 12 / 4 = 3 ids.
    windows.assign(values, values + xcb_get_property_value_length(reply.get()) / 4);
    return windows;
}

// The windows from bottom to top: the stacking list when a window manager keeps one,
// else the root's children.
std::vector<xcb_window_t> StackedTopLevelWindows(X11Connection& x11)
{
    std::vector<xcb_window_t> windows =
        PropertyWindows(x11.Get(), x11.Root(), x11.Atom("_NET_CLIENT_LIST_STACKING", true));
    if (!windows.empty())
    {
        return windows;
    }
    auto cookie = xcb_query_tree(x11.Get(), x11.Root());
    ReplyPtr<xcb_query_tree_reply_t> reply(xcb_query_tree_reply(x11.Get(), cookie, nullptr));
    if (reply)
    {
        const xcb_window_t* children = xcb_query_tree_children(reply.get());
        windows.assign(children, children + xcb_query_tree_children_length(reply.get()));
    }
    return windows;
}

// Asks the X-Resource extension which local process owns the window's connection, for windows that
// do not name their process themselves; 0 when there is no answer.
std::uint32_t ClientProcessId(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    auto cookie = xcb_res_query_client_ids(connection, 1, &spec);
    ReplyPtr<xcb_res_query_client_ids_reply_t> reply(xcb_res_query_client_ids_reply(connection, cookie, nullptr));
    if (!reply)
    {
        return 0;
    }
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem > 0; xcb_res_client_id_value_next(&it))
    {
        // The length counts 32-bit values, so one is enough to hold the process id.
        if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0 &&
            xcb_res_client_id_value_value_length(it.data) >= 1)
        {
            return *xcb_res_client_id_value_value(it.data);
        }
    }
    return 0;
}

// Gives nothing for windows a user would not pick: unmapped or with an unmapped ancestor,
// override-redirect such as menus and tooltips, or input-only and so without pixels. A window
// destroyed since it was listed loses its replies and is dropped the same way.
std::optional<X11Window> DescribeWindow(X11Connection& x11, xcb_window_t window)
{
    xcb_connection_t* connection = x11.Get();
    // All three requests go out before the first reply is awaited, which costs one round trip
    // instead of three for each window.
    auto attributesCookie = xcb_get_window_attributes(connection, window);
    auto geometryCookie = xcb_get_geometry(connection, window);
    // The geometry's own x and y are relative to the parent, which is often a window manager's
    // frame, so the window's origin is translated to root coordinates.
    auto translateCookie = xcb_translate_coordinates(connection, window, x11.Root(), 0, 0);
    ReplyPtr<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, attributesCookie, nullptr));
    ReplyPtr<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(connection, geometryCookie, nullptr));
    ReplyPtr<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(connection, translateCookie, nullptr));
    if (!attributes || !geometry || !origin || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
        attributes->override_redirect != 0 || attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
    {
        return std::nullopt;
    }
    X11Window described;
    described.id = window;
    described.x = origin->dst_x;
    described.y = origin->dst_y;
    described.width = geometry->width;
    described.height = geometry->height;
    described.title = PropertyText(connection, window, x11.Atom("_NET_WM_NAME", true), x11.Atom("UTF8_STRING", false));
    if (described.title.empty())
    {
        // Older clients set only WM_NAME; XCB_ATOM_ANY accepts it in whichever text type it has.
        described.title = PropertyText(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY);
    }
    // WM_CLASS holds the instance and the class, each ended by a NUL.
    const std::string wmClass = PropertyText(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    const std::size_t end = wmClass.find('\0');
    // For "foo\0Foo\0" `end` is 3: the instance is "foo", and the class is "Foo" from the rest.
    // Without a NUL the whole text becomes the instance and the class stays empty.
    described.instanceName = wmClass.substr(0, end);
    if (end != std::string::npos)
    {
        const std::string rest = wmClass.substr(end + 1);
        described.className = rest.substr(0, rest.find('\0'));
    }
    // A missing property and a stored 0 both become 0, which leads to the query below.
    described.processId =
        PropertyCardinal(connection, window, x11.Atom("_NET_WM_PID", true), XCB_ATOM_CARDINAL).value_or(0);
    if (described.processId == 0)
    {
        described.processId = ClientProcessId(connection, window);
    }
    described.executableName = ProcessExecutableName(described.processId);
    if (described.executableName.empty())
    {
        // The executable's name is empty when the process is unknown or its link may not be read,
        // as for another user's process.
        described.executableName = described.instanceName;
    }
    return described;
}

// Climbs from a window to the ancestor directly below the root. If 30 has parent 20 and 20 has the
// root as parent, the first pass moves to 20 and the second returns it. The root itself, a
// vanished window or more than 64 levels give XCB_WINDOW_NONE.
xcb_window_t TopLevelAncestor(X11Connection& x11, xcb_window_t window)
{
    for (int depth = 0; depth < 64 && window != XCB_WINDOW_NONE && window != x11.Root(); ++depth)
    {
        auto cookie = xcb_query_tree(x11.Get(), window);
        ReplyPtr<xcb_query_tree_reply_t> reply(xcb_query_tree_reply(x11.Get(), cookie, nullptr));
        if (!reply)
        {
            return XCB_WINDOW_NONE;
        }
        if (reply->parent == x11.Root())
        {
            return window;
        }
        window = reply->parent;
    }
    return XCB_WINDOW_NONE;
}

} // namespace

std::vector<X11Monitor> EnumerateX11Monitors(const char* display)
{
    std::vector<X11Monitor> monitors;
    auto x11 = X11Connection::Open(display);
    if (!x11)
    {
        return monitors;
    }
    xcb_connection_t* connection = x11->Get();
    auto versionCookie = xcb_randr_query_version(connection, 1, 5);
    ReplyPtr<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(connection, versionCookie, nullptr));
    // Monitors came with RandR 1.5: a server at 1.4 gives an empty list, while 1.5, 1.6 or 2.0 go
    // on.
    if (!version || version->major_version < 1 || (version->major_version == 1 && version->minor_version < 5))
    {
        return monitors;
    }
    // The last argument asks for active monitors only.
    auto cookie = xcb_randr_get_monitors(connection, x11->Root(), 1);
    ReplyPtr<xcb_randr_get_monitors_reply_t> reply(xcb_randr_get_monitors_reply(connection, cookie, nullptr));
    if (!reply)
    {
        return monitors;
    }
    // Each record is followed by its own list of outputs and so varies in size; only the library's
    // next function steps over it correctly.
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem > 0; xcb_randr_monitor_info_next(&it))
    {
        const xcb_randr_monitor_info_t* info = it.data;
        X11Monitor monitor;
        monitor.identifier =
            xcb_randr_monitor_info_outputs_length(info) > 0 ? *xcb_randr_monitor_info_outputs(info) : info->name;
        monitor.x = info->x;
        monitor.y = info->y;
        monitor.width = info->width;
        monitor.height = info->height;
        monitor.primary = info->primary != 0;
        monitors.push_back(monitor);
    }
    return monitors;
}

std::vector<X11Window> EnumerateX11Windows(const char* display)
{
    std::vector<X11Window> windows;
    auto x11 = X11Connection::Open(display);
    if (!x11)
    {
        return windows;
    }
    std::vector<xcb_window_t> stacked = StackedTopLevelWindows(*x11);
    // The stacking list runs from bottom to top, so A, B, C is returned as C, B, A, without those
    // DescribeWindow turns down.
    for (auto it = stacked.rbegin(); it != stacked.rend(); ++it)
    {
        if (auto described = DescribeWindow(*x11, *it))
        {
            windows.push_back(std::move(*described));
        }
    }
    return windows;
}

std::optional<std::uint32_t> X11ForegroundProcessId(const char* display)
{
    auto x11 = X11Connection::Open(display);
    if (!x11)
    {
        return std::nullopt;
    }
    xcb_window_t window = XCB_WINDOW_NONE;
    const std::vector<xcb_window_t> active =
        PropertyWindows(x11->Get(), x11->Root(), x11->Atom("_NET_ACTIVE_WINDOW", true));
    // A window manager may store XCB_WINDOW_NONE while no window is active; the input focus is
    // then asked instead.
    if (!active.empty() && active.front() != XCB_WINDOW_NONE)
    {
        window = active.front();
    }
    else
    {
        auto cookie = xcb_get_input_focus(x11->Get());
        ReplyPtr<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(x11->Get(), cookie, nullptr));
        // With XCB_INPUT_FOCUS_POINTER_ROOT the focus follows the pointer and names no window.
        if (!focus || focus->focus == XCB_WINDOW_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        {
            return std::nullopt;
        }
        // The focus is often on a child window inside the application, while the process is looked
        // up on the top-level one.
        window = TopLevelAncestor(*x11, focus->focus);
    }
    if (window == XCB_WINDOW_NONE)
    {
        return std::nullopt;
    }
    auto described = DescribeWindow(*x11, window);
    // The filter of DescribeWindow applies here too, so an active window that is not viewable
    // gives no process.
    if (!described || described->processId == 0)
    {
        return std::nullopt;
    }
    return described->processId;
}

bool IsX11CaptureAvailable(const char* display)
{
    auto x11 = X11Connection::Open(display);
    return x11 && x11->HasExtension("MIT-SHM") && x11->HasExtension("Composite");
}

std::string ProcessExecutableName(std::uint32_t processId)
{
    if (processId == 0)
    {
        return {};
    }
    char link[64];
    std::snprintf(link, sizeof link, "/proc/%u/exe", processId);
    char target[4096];
    // readlink does not end the text with a NUL, so the string is built from the returned length.
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length <= 0)
    {
        return {};
    }
    std::string path(target, static_cast<std::size_t>(length));
    // The kernel adds this suffix when the file was removed or replaced while the process runs.
    // "/usr/bin/foo (deleted)" is cut from 22 to 12 characters and yields "foo".
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
    {
        path.resize(path.size() - deleted.size());
    }
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole text.
    return path.substr(path.rfind('/') + 1);
}

// Tells about whichever process has the number now; the system may reuse the number of one that
// has ended.
bool IsProcessRunning(std::uint32_t processId)
{
    // Process ids are signed in the system, so 0 and values above 2,147,483,647 cannot name a
    // process.
    if (processId == 0 || static_cast<std::int32_t>(processId) < 0)
    {
        return false;
    }
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%u/stat", processId);
    std::ifstream stat(path);
    std::string line;
    if (!stat || !std::getline(stat, line))
    {
        return false;
    }
    // The state follows the command name, which is in parentheses and may hold any text.
    const std::size_t close = line.rfind(')');
    // In "42 (a) b) S 1" the last parenthesis is at 8 and the state "S" at 10; searching for the
    // first one would read "b". The size check keeps that index inside a shortened line.
    if (close == std::string::npos || close + 2 >= line.size())
    {
        return false;
    }
    const char state = line[close + 2];
    // "Z" is a zombie and "X" a dead process; other states, such as sleeping or stopped, count as
    // running.
    return state != 'Z' && state != 'X';
}

} // namespace Orvex::Platform::Capture
