#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What an X11 server shows: its monitors, its normal top-level windows and which one
// has the user's attention, and the grabbing of their pixels into shared memory. Each
// function opens its own connection to the server `DISPLAY` names (or the one given),
// so every call is independent of every other; texts are UTF-8.
namespace Orvex::Platform::Capture
{

struct X11Monitor
{
    // The XID of the monitor's first output, or its name atom when it has none.
    std::uint32_t identifier = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool primary = false;
};

struct X11Window
{
    std::uint32_t id = 0;
    std::uint32_t processId = 0;
    std::string title;
    std::string instanceName;
    std::string className;
    std::string executableName;
    // In root coordinates.
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The RandR monitors of the default screen in the server's order; empty without a
// server or without RandR 1.5.
std::vector<X11Monitor> EnumerateX11Monitors(const char* display = nullptr);

// The viewable, not override-redirect top-level windows, top-most first: the window
// manager's stacking list reversed, or the root's children without one.
std::vector<X11Window> EnumerateX11Windows(const char* display = nullptr);

// The process of the active window (_NET_ACTIVE_WINDOW), or without a window manager
// of the top-level window holding the input focus.
std::optional<std::uint32_t> X11ForegroundProcessId(const char* display = nullptr);

// A server answers and offers MIT-SHM (with descriptor passing) and Composite.
bool IsX11CaptureAvailable(const char* display = nullptr);

// The executable's file name of a process (/proc/<pid>/exe), empty when unreadable.
std::string ProcessExecutableName(std::uint32_t processId);

// The process exists and is not a zombie.
bool IsProcessRunning(std::uint32_t processId);

// Where one grab lands: a memfd (attached to the server once per grabber) at an offset,
// the same memory mapped in this process, and its row stride.
struct X11GrabTarget
{
    int descriptor = -1;
    std::uint64_t offset = 0;
    std::uint8_t* pixels = nullptr;
    std::uint64_t bytesPerRow = 0;
};

enum class X11GrabStatus
{
    Ok,
    // The window was destroyed or unmapped, or the display's monitor is gone.
    TargetGone,
    // The connection broke or the server refused the request.
    Failed,
};

// Grabs BGRA pixels of one monitor rectangle of the root window or of one window's
// Composite pixmap (so covered windows give their own pixels). Owns its connection;
// used from one thread at a time.
class X11FrameGrabber
{
public:
    struct Impl;
    ~X11FrameGrabber();

    static std::unique_ptr<X11FrameGrabber> OpenRootRectangle(std::int32_t x, std::int32_t y, std::uint32_t width,
                                                              std::uint32_t height, const char* display = nullptr);
    static std::unique_ptr<X11FrameGrabber> OpenWindow(std::uint32_t window, const char* display = nullptr);

    // The size the next grab has: the rectangle, or the window's current size.
    std::uint32_t Width() const noexcept;
    std::uint32_t Height() const noexcept;
    // 24 for drawables without alpha (their pixels are opaque), 32 with alpha.
    std::uint32_t Depth() const noexcept;

    // Looks at the server's events: a resized window renames its pixmap and changes
    // Width and Height; a destroyed or unmapped one gives TargetGone.
    X11GrabStatus Poll();

    // Writes Width() x Height() pixels into the target: straight from the server when
    // the target's stride is Width() x 4, else through a staging segment copied row by
    // row. Depth-24 pixels keep whatever the server leaves in their fourth byte;
    // `drawCursor` blends the pointer's image in.
    X11GrabStatus Grab(const X11GrabTarget& target, bool drawCursor);

private:
    explicit X11FrameGrabber(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace Orvex::Platform::Capture
