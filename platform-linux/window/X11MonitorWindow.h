#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A window that shows an output full size on one monitor of the X11 display named by
// DISPLAY: borderless, black, above other windows. A close asked for by the window
// manager only hides it and is reported to the one running it.
namespace Orvex::Platform::Window
{

struct MonitorWindowRequest
{
    // "display:" and the monitor number, or the bare number; anything else means the
    // main monitor.
    std::wstring displayId;
    // Empty, or holding a value that is not a Unicode scalar value, gives the default.
    std::wstring title;
    // Pixels. `left` is on the whole screen, `top` measured down from the monitor's top.
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Covers the chosen monitor whatever the size.
    bool fullscreen = false;
};

// One RandR monitor: its number is the one display ids carry (its first output, or
// its name atom when it has none).
struct MonitorArea
{
    std::uint32_t number = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool primary = false;
};

// A rectangle in points with its origin at the bottom left, y growing upwards.
struct PointRect
{
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;

    bool operator==(const PointRect&) const = default;
};

inline constexpr std::wstring_view DefaultMonitorWindowTitle = L"Orvex External Monitor";

// The number a display id names; 0 for one that names none.
std::uint32_t MonitorNumberOf(std::wstring_view displayId);
// The monitor whose number is `number` (never for 0), else the primary one, else the
// first; none without monitors.
std::optional<std::size_t> ChooseMonitor(const std::vector<MonitorArea>& monitors, std::uint32_t number);
// Where the window's content goes in points: the whole frame when full screen, else
// the request's pixels divided by the scale, `top` measured down from the frame's top.
// Without a frame the scale is 1 and the top is 0.
PointRect MonitorContentRect(const PointRect* screenFrame, double scale, const MonitorWindowRequest& request);
// The title as UTF-8, or the default title.
std::string MonitorWindowTitle(std::wstring_view title);

enum class MonitorWindowStatus
{
    Ok,
    // No size, or a window is already open.
    InvalidRequest,
    // No display answered or the server refused the window.
    CreateFailed,
    // Run without an open window.
    NotOpen,
    // The window manager asked to close the window.
    ClosedByUser,
};

// Open on any thread; Run on one thread; RequestClose from any thread.
class X11MonitorWindow
{
public:
    X11MonitorWindow();
    ~X11MonitorWindow();
    X11MonitorWindow(const X11MonitorWindow&) = delete;
    X11MonitorWindow& operator=(const X11MonitorWindow&) = delete;

    // Creates and maps the window and waits until the server shows it; `windowId` is
    // the id to draw into.
    MonitorWindowStatus Open(const MonitorWindowRequest& request, std::uint32_t& windowId);
    // Until `stopRequested` or a close asked for by the window manager, polling every
    // 8 ms. Ok when the stop came first or with it.
    MonitorWindowStatus Run(const std::atomic<bool>& stopRequested);
    // Hides the window; it stays until the object goes.
    void RequestClose();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The monitors of the display named by DISPLAY, in the server's order; empty without
// a display or RandR 1.5.
std::vector<MonitorArea> ListMonitorAreas();

} // namespace Orvex::Platform::Window
