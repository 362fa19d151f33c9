#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <string>
#include <vector>

// A private Xvfb for the window displays, started on first use (it sets DISPLAY for the
// whole program) and stopped by its pid when the program ends; one that does not start
// fails the test that needed it. Windows and pixmaps are made with xcb on a connection
// of the test's own.
namespace Orvex::Tests::Displays
{

// Starts the server once; returns its display name (":N"), empty when it did not start.
const std::string& XvfbDisplay();

class X11Connection
{
public:
    X11Connection();
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    bool Connected() const noexcept { return connection_ != nullptr; }
    xcb_connection_t* Get() const noexcept { return connection_; }
    // A mapped top-level window of depth 24 at the screen's origin, cleared to black.
    xcb_window_t MakeWindow(std::uint16_t width, std::uint16_t height);
    // A pixmap of depth 24, larger than the screen if asked.
    xcb_pixmap_t MakePixmap(std::uint16_t width, std::uint16_t height);
    void Destroy(xcb_window_t window);
    // The drawable's pixels as 32-bit BGRx rows (the fourth byte as the server gives it).
    std::vector<std::uint8_t> Read(xcb_drawable_t drawable, std::uint16_t width, std::uint16_t height);

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
};

} // namespace Orvex::Tests::Displays
