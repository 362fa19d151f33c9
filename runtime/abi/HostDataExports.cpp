// The host's small persistent data through the runtime: the assistant conversation
// history and the desktop window sizes, kept by the core session's database.

#include "orvex/runtime/platform.h"

#include "foundation/core/Export.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <cstring>

namespace Orvex::Native::Runtime
{

// Reads or saves depending on the text: null reads the history into the output, while any other
// pointer, even to an empty string, saves. The output record is required in both cases.
OrvexRuntimeStatus orvex_runtime_assistant_history_implementation(OrvexRuntimeHandle runtime, const char16_t* text,
                                                                  OrvexRuntimeOwnedString* history)
{
    if (history == nullptr)
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(L"assistant.status.unavailable.context4"));
    }
    // Cleared before the handle is resolved, so any later failure leaves the host an empty record
    // instead of leftover pointers.
    std::memset(static_cast<void*>(history), 0, sizeof(*history));
    return WithResolvedRuntime(runtime,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   // The choice has to be made from the pointer, because null and
                                   // empty text both end up as an empty value on the next line.
                                   const bool save = text != nullptr;
                                   std::wstring value = save ? Abi::FromAbiText(text) : std::wstring();
                                   // The value goes both ways: it carries the new text in on a
                                   // save and brings the stored text back on a read.
                                   const RuntimeResult result = session->AssistantHistory(save, value);
                                   if (result.Failed())
                                   {
                                       return ToStatus(result);
                                   }
                                   // A save does not echo the text, so the host gets its record
                                   // back zeroed along with a good status.
                                   if (!save)
                                   {
                                       *history = MakeOwnedString(value);
                                   }
                                   return ToStatus(result);
                               });
}

// Hands out all the sizes as one owned string. The string is made only after the session has
// loaded them, so a failed load returns its status with the record still zeroed.
OrvexRuntimeStatus orvex_runtime_desktop_window_sizes_implementation(OrvexRuntimeHandle runtime,
                                                                     OrvexRuntimeOwnedString* sizes)
{
    if (sizes == nullptr)
    {
        return MakeStatus(
            ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
            UiMessage(L"desktop.windowSize.invalid.RuntimeAbi.ExecuteSceneChannelPanelSettingsOperation"));
    }
    // The null check above must stay ahead of this write, and the write ahead of the session call,
    // so that each failure past this point leaves an empty record.
    std::memset(static_cast<void*>(sizes), 0, sizeof(*sizes));
    return WithResolvedRuntime(runtime,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   std::wstring json;
                                   const RuntimeResult result = session->LoadDesktopWindowSizes(json);
                                   if (result.Failed())
                                   {
                                       return ToStatus(result);
                                   }
                                   *sizes = MakeOwnedString(json);
                                   return ToStatus(result);
                               });
}

// Has no output record; the session's result is the whole answer. Width and height are handed on
// as given, so any limits on them are the session's to apply.
OrvexRuntimeStatus orvex_runtime_save_desktop_window_size_implementation(OrvexRuntimeHandle runtime,
                                                                         const char16_t* identifier,
                                                                         std::uint32_t width, std::uint32_t height)
{
    return WithResolvedRuntime(
        runtime, [&](const std::shared_ptr<ApplicationSession>& session)
        { return ToStatus(session->SaveDesktopWindowSize(Abi::FromAbiText(identifier), width, height)); });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

// The work that can throw, such as converting and copying text, sits inside the lambda given to
// the guard, because a C++ exception must not run out through a C interface. Keep new work inside
// it as well.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_assistant_history(OrvexRuntimeHandle runtime,
                                                                           const OrvexRuntimeChar16* text,
                                                                           OrvexRuntimeOwnedString* history)
{
    return GuardStatusExport([&] { return orvex_runtime_assistant_history_implementation(runtime, text, history); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_desktop_window_sizes(OrvexRuntimeHandle runtime,
                                                                              OrvexRuntimeOwnedString* sizes)
{
    return GuardStatusExport([&] { return orvex_runtime_desktop_window_sizes_implementation(runtime, sizes); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_save_desktop_window_size(OrvexRuntimeHandle runtime,
                                                                                  const OrvexRuntimeChar16* identifier,
                                                                                  std::uint32_t width,
                                                                                  std::uint32_t height)
{
    return GuardStatusExport(
        [&] { return orvex_runtime_save_desktop_window_size_implementation(runtime, identifier, width, height); });
}
