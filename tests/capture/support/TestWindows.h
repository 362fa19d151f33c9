#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <string>

// Normal top-level windows made with xcb on the test display, each painted in one
// colour (its background pixel) and named as a window manager would read it.
namespace Orvex::Tests::Capture
{

class TestDisplayConnection
{
public:
    // Connects to the test display (starting it).
    TestDisplayConnection();
    ~TestDisplayConnection();
    TestDisplayConnection(const TestDisplayConnection&) = delete;
    TestDisplayConnection& operator=(const TestDisplayConnection&) = delete;

    xcb_connection_t* Get() const noexcept { return connection_; }
    xcb_screen_t* Screen() const noexcept { return screen_; }
    xcb_atom_t Atom(const char* name) const;

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
};

struct TestWindowSpec
{
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint16_t width = 200;
    std::uint16_t height = 100;
    // 0x00RRGGBB.
    std::uint32_t colour = 0;
    std::string title;
    std::string instanceName;
    std::string className;
    std::uint32_t processId = 0;
};

class TestWindow
{
public:
    // Creates, names and maps the window and waits until the server shows it.
    TestWindow(TestDisplayConnection& display, const TestWindowSpec& spec);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    xcb_window_t Id() const noexcept { return window_; }
    void Raise();
    void SetTitle(const std::string& title);
    void Destroy();

private:
    TestDisplayConnection& display_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
};

} // namespace Orvex::Tests::Capture
