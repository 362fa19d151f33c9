// Studio mode and the selection of the program and preview scenes.

#include "orvex/runtime/transitions.h"

#include "foundation/core/Export.h"
#include "runtime/abi/CoreEditExportFrame.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/session/UiLocalization.h"

namespace Orvex::Native::Runtime
{
namespace
{

using CoreEdit::HasSize;
using CoreEdit::Run;
using CoreEdit::Text;

// HasSize has to come first: the && stops there for a record it rejects, so sceneId is not read
// from it. An empty scene id still passes, because the pointer is tested and not the text.
bool ValidSceneSelect(const OrvexRuntimeCoreSceneSelectArgs* args) noexcept
{
    return HasSize(args) && args->sceneId != nullptr;
}

} // namespace

// The check is evaluated before Run is entered, and the lambda reads args->sceneId without testing
// it again, so it relies on Run skipping the lambda when the flag is false.
OrvexRuntimeStatus orvex_runtime_core_set_preview_scene_implementation(OrvexRuntimeHandle handle,
                                                                       const OrvexRuntimeCoreSceneSelectArgs* args)
{
    return Run(handle, ValidSceneSelect(args),
               L"Core preview-scene command arguments did not match the E1 ABI contract.",
               [&](ApplicationSession& session) { return session.SetCorePreviewScene(Text(args->sceneId)); });
}

// Differs from the preview variant in the session method and the message. Both share
// ValidSceneSelect, so a change to that check affects the two exports together.
OrvexRuntimeStatus orvex_runtime_core_set_program_scene_implementation(OrvexRuntimeHandle handle,
                                                                       const OrvexRuntimeCoreSceneSelectArgs* args)
{
    return Run(handle, ValidSceneSelect(args),
               L"Core program-scene command arguments did not match the E1 ABI contract.",
               [&](ApplicationSession& session) { return session.SetCoreProgramScene(Text(args->sceneId)); });
}

OrvexRuntimeStatus orvex_runtime_studio_mode_options_set_implementation(OrvexRuntimeHandle handle,
                                                                        const OrvexRuntimeStudioModeOptionsArgs* args)
{
    // The reserved field must be zero, so a caller that leaves it uninitialised is likely to be
    // refused.
    const bool valid = HasSize(args) && args->reserved == 0;
    return Run(handle, valid, UiMessage(L"native.35f003d758fbe523"),
               [&](ApplicationSession& session)
               {
                   // The four options go to the session in one call, so a caller has to send all
                   // of them, including those it does not mean to change. Any non-zero value
                   // counts as on: 1 and 7 both become true.
                   return session.SetStudioModeOptions(args->autoTransition != 0, args->duplicateScene != 0,
                                                       args->duplicateSources != 0, args->swapAfterTransition != 0);
               });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_set_preview_scene(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneSelectArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_set_preview_scene_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_set_program_scene(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneSelectArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_set_program_scene_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_studio_mode_enable(OrvexRuntimeHandle runtime)
{
    // There is no record to check, so this goes directly to WithResolvedRuntime instead of Run,
    // and ToStatus turns the session's result into the status that crosses the C boundary.
    return GuardStatusExport(
        [&]
        {
            return WithResolvedRuntime(runtime, [](const std::shared_ptr<ApplicationSession>& session)
                                       { return ToStatus(session->EnableStudioMode()); });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_studio_mode_disable(OrvexRuntimeHandle runtime)
{
    return GuardStatusExport(
        [&]
        {
            return WithResolvedRuntime(runtime, [](const std::shared_ptr<ApplicationSession>& session)
                                       { return ToStatus(session->DisableStudioMode()); });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_studio_mode_options_set(OrvexRuntimeHandle runtime, const OrvexRuntimeStudioModeOptionsArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_studio_mode_options_set_implementation(runtime, args); });
}
