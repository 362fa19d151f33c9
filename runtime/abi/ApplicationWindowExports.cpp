// The platform's services for the host's own windows and the screen: each record is
// checked, then handed to the application surface layer; only the colour sample needs a
// runtime.

#include "orvex/runtime/window_state.h"

#include "foundation/core/Export.h"
#include "foundation/platform/ApplicationSurface.h"
#include "runtime/abi/DisplayExports.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <cstdint>
#include <limits>
#include <string>

namespace Orvex::Native::Runtime
{
namespace
{

namespace Surface = Orvex::Platform::ApplicationSurface;

constexpr std::uint32_t kSampleAttempted = 0x80000000u;
// Platform failures: the platform's category, a warning the host may retry later.
constexpr OrvexRuntimeErrorCategory kPlatformCategory = 12;

OrvexRuntimeStatus Contract(std::wstring message)
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, std::move(message));
}

// The errno goes to the diagnostic log; the status keeps native error 0.
OrvexRuntimeStatus PlatformFailure(std::wstring_view key, std::uint32_t nativeError, const wchar_t* operation)
{
    Ops::CrashDumpService::AppendDiagnosticBreadcrumb(L"ApplicationSurface", operation, std::wstring(key), nativeError,
                                                      0);
    return MakeStatus(ORVEX_RUNTIME_STATUS_FAILED, UiMessage(key), {}, 0, kPlatformCategory,
                      ORVEX_RUNTIME_SEVERITY_WARNING, ORVEX_RUNTIME_RECOVERABILITY_RECOVERABLE);
}

void* Handle(std::uint64_t value) noexcept
{
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(value));
}

bool WithinRange(std::int32_t start, std::int32_t extent) noexcept
{
    return start >= 0 && extent >= 0 &&
           static_cast<std::int64_t>(start) + extent <= std::numeric_limits<std::int32_t>::max();
}

} // namespace
} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_ui_set_surface_clip(const OrvexRuntimeUiSurfaceClipArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            if (args == nullptr || args->size != sizeof(OrvexRuntimeUiSurfaceClipArgs) || args->nativeView == 0 ||
                args->inputTransparent > 1 || !WithinRange(args->x, args->width) || !WithinRange(args->y, args->height))
            {
                return Contract(L"Application surface clip arguments did not match the Runtime ABI contract.");
            }
            const std::wstring kind = FromDisplayTextView(args->handleKind);
            Surface::SurfaceClip clip;
            clip.nativeHandle = Handle(args->nativeView);
            clip.handleType = kind;
            clip.x = args->x;
            clip.y = args->y;
            clip.width = args->width;
            clip.height = args->height;
            clip.clipEnabled = args->clipEnabled != 0;
            clip.receivesInput = args->inputTransparent == 0;
            const Orvex::Platform::Foundation::OperationResult result = Surface::SetSurfaceClip(clip);
            return result.succeeded ? OkStatus()
                                    : PlatformFailure(L"native.7ebd28c092f1f6ad", result.nativeError, L"Surface clip");
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_ui_set_window_capture_exclusion(const OrvexRuntimeUiWindowCaptureExclusionArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            if (args == nullptr || args->size != sizeof(OrvexRuntimeUiWindowCaptureExclusionArgs) ||
                args->nativeView == 0 || args->reserved != 0)
            {
                return Contract(L"Application window protection arguments did not match the Runtime ABI contract.");
            }
            const std::wstring kind = FromDisplayTextView(args->handleKind);
            const Orvex::Platform::Foundation::OperationResult result =
                Surface::SetWindowCaptureExclusion(Handle(args->nativeView), kind, args->exclude != 0);
            return result.succeeded
                       ? OkStatus()
                       : PlatformFailure(L"native.4352132a48e0b58f", result.nativeError, L"Window capture exclusion");
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_ui_configure_tool_window(const OrvexRuntimeUiToolWindowArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            if (args == nullptr || args->size != sizeof(OrvexRuntimeUiToolWindowArgs) || args->nativeView == 0 ||
                args->reserved != 0 || args->kind < 1 || args->kind > 10 || args->taskbar > 1)
            {
                return Contract(UiMessage(L"toolWindow.taskbar.invalidWindow"));
            }
            const std::wstring kind = FromDisplayTextView(args->handleKind);
            const Orvex::Platform::Foundation::OperationResult result = Surface::ConfigureToolWindow(
                Handle(args->nativeView), kind, static_cast<Surface::ToolWindowKind>(args->kind), args->taskbar != 0);
            return result.succeeded
                       ? OkStatus()
                       : PlatformFailure(L"toolWindow.taskbar.applyFailed", result.nativeError, L"Tool window");
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_follow_me_configure_window(const OrvexRuntimeUiWindowCaptureExclusionArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            if (args == nullptr || args->size != sizeof(OrvexRuntimeUiWindowCaptureExclusionArgs) ||
                args->exclude != 0 || args->reserved != 0)
            {
                return Contract(UiMessage(L"followMe.error.window"));
            }
            const std::wstring kind = FromDisplayTextView(args->handleKind);
            const Orvex::Platform::Foundation::OperationResult result =
                Surface::ConfigureFollowMeWindow(Handle(args->nativeView), kind);
            return result.succeeded ? OkStatus()
                                    : PlatformFailure(L"followMe.error.window.RuntimeAbi.context1", result.nativeError,
                                                      L"Follow Me window");
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_ui_sample_screen_color(
    OrvexRuntimeHandle runtime, const OrvexRuntimeScreenColorSampleArgs* args, OrvexRuntimeScreenColorSample* sample)
{
    return GuardStatusExport(
        [&]
        {
            if (sample == nullptr)
            {
                return Contract(L"Screen color sample output did not match the Runtime ABI contract.");
            }
            *sample = OrvexRuntimeScreenColorSample{sizeof(OrvexRuntimeScreenColorSample), 0, 0};
            if (args == nullptr || args->size != sizeof(OrvexRuntimeScreenColorSampleArgs) || args->reserved != 0)
            {
                return Contract(L"Screen color sample arguments did not match the Runtime ABI contract.");
            }
            return WithResolvedRuntime(
                runtime,
                [&](const std::shared_ptr<ApplicationSession>&)
                {
                    const Surface::ScreenColorSampleResult result = Surface::SampleScreenColor(args->x, args->y);
                    sample->flags = kSampleAttempted;
                    if (!result.succeeded)
                    {
                        return PlatformFailure(L"native.3e9b2a8e2fb5f1b7", result.nativeError, L"Screen color sample");
                    }
                    sample->argb = result.argb;
                    return OkStatus();
                });
        });
}
