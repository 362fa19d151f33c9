/*
 * Opens and owns one xcb connection, then answers atom and extension lookups over it with blocking
 * round trips. Open hands out an object only once it has a working connection and a located
 * screen, so the other methods use both pointers unchecked. The destructor disconnects.
 */
#include "platform-linux/capture/X11Connection.h"

#include "foundation/platform/X11ConnectLock.h"

#include <mutex>

namespace Orvex::Platform::Capture
{

std::unique_ptr<X11Connection> X11Connection::Open(const char* display)
{
    int screenNumber = 0;
    xcb_connection_t* connection = nullptr;
    {
        std::lock_guard lock(Foundation::X11ConnectMutex());
        connection = xcb_connect(display, &screenNumber);
    }
    if (connection == nullptr || xcb_connection_has_error(connection) != 0)
    {
        if (connection != nullptr)
        {
            xcb_disconnect(connection);
        }
        return nullptr;
    }
    // The preferred screen comes from the display string: with ":0.1" screenNumber is 1, so the
    // loop steps once. The screen pointer lies inside setup data that the connection owns, and
    // dies with it.
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && it.rem > 0; ++i)
    {
        xcb_screen_next(&it);
    }
    if (it.rem == 0)
    {
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::unique_ptr<X11Connection>(new X11Connection(connection, it.data));
}

X11Connection::~X11Connection()
{
    xcb_disconnect(connection_);
}

// A failed request also gives XCB_ATOM_NONE, so callers can't tell it from a missing atom.
xcb_atom_t X11Connection::Atom(std::string_view name, bool onlyIfExists) const
{
    auto cookie =
        xcb_intern_atom(connection_, onlyIfExists ? 1 : 0, static_cast<std::uint16_t>(name.size()), name.data());
    ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookie, nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

bool X11Connection::HasExtension(std::string_view name) const
{
    auto cookie = xcb_query_extension(connection_, static_cast<std::uint16_t>(name.size()), name.data());
    ReplyPtr<xcb_query_extension_reply_t> reply(xcb_query_extension_reply(connection_, cookie, nullptr));
    return reply && reply->present != 0;
}

} // namespace Orvex::Platform::Capture
