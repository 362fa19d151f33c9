#pragma once

// The window an external monitor output draws into, as the session sees it: opened
// with a placement, run until a stop or a close, then hidden. The platform's window
// is the X11 one.
#include "runtime/output/OutputResult.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace Orvex::Native::Output
{

struct PlatformExternalMonitorWindowConfig
{
    // The detail of every failure.
    std::wstring sessionId;
    // "display:" and the display number, or the bare number; anything else is the main
    // display.
    std::wstring displayId;
    // Empty gives "Orvex External Monitor".
    std::wstring title;
    std::int32_t left = 0;
    // Down from the top of the chosen display.
    std::int32_t top = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool fullscreen = false;
};

// What the graphics display attach needs of an opened window; the caller zeroes it
// with both scales at 1.
struct PlatformExternalMonitorWindowState
{
    // 5: an X11 window, whose id `nativeSurface` holds.
    std::uint32_t surfaceKind = 0;
    void* nativeSurface = nullptr;
    void* windowHandle = nullptr;
    std::uint64_t reserved = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double horizontalScale = 1.0;
    double verticalScale = 1.0;
};

class IPlatformExternalMonitorWindow
{
public:
    virtual ~IPlatformExternalMonitorWindow() = default;
    // True: the session opens the window on the thread that starts it.
    virtual bool RequiresCallingThreadOpen() const = 0;
    virtual OutputResult Open(const PlatformExternalMonitorWindowConfig& config,
                              PlatformExternalMonitorWindowState& state) = 0;
    // Until `stopRequested` or a close by the user (code 2 "External monitor was
    // closed." unless the stop was asked for too).
    virtual OutputResult Run(const std::atomic<bool>& stopRequested) = 0;
    // The pacing of the session's waits while the display lets go of the surface.
    virtual void WaitForSurfaceRelease();
    // Hides the window without waiting; it stays until destroyed.
    virtual void RequestClose() = 0;
};

std::unique_ptr<IPlatformExternalMonitorWindow> CreatePlatformExternalMonitorWindow();

} // namespace Orvex::Native::Output
