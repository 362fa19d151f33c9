#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string_view>

// One xcb connection to the default screen of a display, with the reply owner every
// request of this layer uses. Internal to the capture layer.
namespace Orvex::Platform::Capture
{

struct FreeReply
{
    void operator()(void* reply) const noexcept { std::free(reply); }
};
template <typename T> using ReplyPtr = std::unique_ptr<T, FreeReply>;

class X11Connection
{
public:
    // Empty when no server answers.
    static std::unique_ptr<X11Connection> Open(const char* display);
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    xcb_connection_t* Get() const noexcept { return connection_; }
    xcb_window_t Root() const noexcept { return screen_->root; }
    const xcb_screen_t& Screen() const noexcept { return *screen_; }
    // XCB_ATOM_NONE when `onlyIfExists` and the server has no such atom.
    xcb_atom_t Atom(std::string_view name, bool onlyIfExists) const;
    bool HasExtension(std::string_view name) const;
    bool Broken() const noexcept { return xcb_connection_has_error(connection_) != 0; }

private:
    X11Connection(xcb_connection_t* connection, xcb_screen_t* screen) : connection_(connection), screen_(screen) {}
    xcb_connection_t* connection_;
    xcb_screen_t* screen_;
};

} // namespace Orvex::Platform::Capture
