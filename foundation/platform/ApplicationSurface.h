#pragma once

#include "foundation/platform/OperationResult.h"

#include <cstdint>
#include <string_view>

// Window behaviour that only native code can set, for windows the host owns: clip a
// window to a pixel rectangle and make it transparent to pointer input, keep a
// floating follow-me window above the others on every desktop, learn whether the
// studio is the frontmost application, and read the colour of a screen pixel.
//
// Windows are X11 window ids, passed as the handle value with the handle type
// "X11Window", on the display named by DISPLAY. Without a display these answer as a
// machine without those services: ENOTSUP. Nothing here throws.
namespace Orvex::Platform::ApplicationSurface
{

using Foundation::OperationResult;

// The one handle type accepted.
inline constexpr std::wstring_view NativeWindowHandleType = L"X11Window";

enum class ApplicationFocus : std::uint32_t
{
    // No application is named as frontmost.
    Unknown = 0,
    Focused = 1,
    // Another application is frontmost.
    Background = 2,
};

enum class ToolWindowKind : std::uint32_t
{
    Default = 0,
};

struct SurfaceClip
{
    void* nativeHandle = nullptr;
    std::wstring_view handleType;
    // Clip rectangle in pixels, origin at the window's top left.
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // true applies the rectangle as a mask; false removes any mask.
    bool clipEnabled = false;
    // false lets pointer input fall through the window.
    bool receivesInput = true;
};

struct ScreenColorSampleResult
{
    // Alpha in the top byte, then red, green, blue.
    std::uint32_t argb = 0;
    std::uint32_t nativeError = 0;
    bool succeeded = false;
};

ApplicationFocus QueryApplicationFocus() noexcept;
bool SupportsFollowMe() noexcept;
OperationResult ConfigureFollowMeWindow(void* nativeHandle, std::wstring_view handleType) noexcept;
OperationResult SetSurfaceClip(const SurfaceClip& clip) noexcept;
// Tool windows are not supported on this platform.
OperationResult ConfigureToolWindow(void* nativeHandle, std::wstring_view handleType, ToolWindowKind kind,
                                    bool enabled) noexcept;
// Windows cannot be kept out of screen capture here: ENOTSUP after the argument checks.
OperationResult SetWindowCaptureExclusion(void* nativeHandle, std::wstring_view handleType, bool exclude) noexcept;
// A point in the root window's coordinates.
ScreenColorSampleResult SampleScreenColor(std::int32_t x, std::int32_t y) noexcept;

} // namespace Orvex::Platform::ApplicationSurface
