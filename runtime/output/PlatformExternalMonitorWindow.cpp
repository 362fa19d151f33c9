/*
 * Puts the X11 monitor window behind the interface an external monitor session drives. Open turns
 * the configuration into a window request, translates the window's status into an output result
 * and fills the state the display attach needs. Run blocks on the same window and names the
 * session with the configuration Open kept, so Open has to come first. RequestClose goes straight
 * to the window.
 */
#include "runtime/output/PlatformExternalMonitorWindow.h"

#include "platform-linux/window/X11MonitorWindow.h"

#include <chrono>
#include <thread>

namespace Orvex::Native::Output
{
namespace
{

constexpr std::uint32_t X11WindowSurfaceKind = 5;
// The platform's "out of memory" for a window the server would not make.
constexpr std::uint32_t WindowNotCreatedError = 12;

namespace Window = Platform::Window;

// The X11 window: opened on the calling thread (xcb needs no main thread), run and
// hidden on the session's window thread.
class X11ExternalMonitorWindow final : public IPlatformExternalMonitorWindow
{
public:
    bool RequiresCallingThreadOpen() const override { return true; }

    OutputResult Open(const PlatformExternalMonitorWindowConfig& config,
                      PlatformExternalMonitorWindowState& state) override
    {
        config_ = config;
        Window::MonitorWindowRequest request;
        request.displayId = config.displayId;
        request.title = config.title;
        request.left = config.left;
        request.top = config.top;
        request.width = config.width;
        request.height = config.height;
        request.fullscreen = config.fullscreen;
        std::uint32_t windowId = 0;
        switch (window_.Open(request, windowId))
        {
        case Window::MonitorWindowStatus::Ok:
            break;
        case Window::MonitorWindowStatus::InvalidRequest:
            return MakeOutputResult(OutputErrorCode::InvalidArgument, L"External monitor could not be opened.",
                                    config.sessionId, 0);
        // Every status but Ok and InvalidRequest counts as a window that was not made and carries
        // 12 as its native code.
        default:
            return MakeOutputResult(OutputErrorCode::Failed, L"External monitor could not be opened.",
                                    config.sessionId, WindowNotCreatedError);
        }
        // The state is written after success only, so a failed Open leaves the caller's values
        // alone. The size is the one asked for, not one read back from the window.
        state.surfaceKind = X11WindowSurfaceKind;
        // The window id is a number carried in a pointer field, not an address: it has to be cast
        // back, never dereferenced.
        state.nativeSurface = reinterpret_cast<void*>(static_cast<std::uintptr_t>(windowId));
        state.windowHandle = state.nativeSurface;
        state.width = config.width;
        state.height = config.height;
        // X11 pixels are points.
        state.horizontalScale = 1.0;
        state.verticalScale = 1.0;
        return OkOutputResult();
    }

    OutputResult Run(const std::atomic<bool>& stopRequested) override
    {
        switch (window_.Run(stopRequested))
        {
        case Window::MonitorWindowStatus::Ok:
            return OkOutputResult();
        case Window::MonitorWindowStatus::ClosedByUser:
            return MakeOutputResult(OutputErrorCode::InvalidState, L"External monitor was closed.", config_.sessionId);
        default:
            return MakeOutputResult(OutputErrorCode::InvalidState, L"External monitor is unavailable.",
                                    config_.sessionId);
        }
    }

    void RequestClose() override { window_.RequestClose(); }

private:
    PlatformExternalMonitorWindowConfig config_;
    Window::X11MonitorWindow window_;
};

} // namespace

void IPlatformExternalMonitorWindow::WaitForSurfaceRelease()
{
    // One step of 8 ms. Nothing is checked here, so the caller has to repeat it around its own
    // condition.
    std::this_thread::sleep_for(std::chrono::milliseconds(8));
}

std::unique_ptr<IPlatformExternalMonitorWindow> CreatePlatformExternalMonitorWindow()
{
    return std::make_unique<X11ExternalMonitorWindow>();
}

} // namespace Orvex::Native::Output
