// The window state exports: each checks its record before it resolves the runtime
// handle, converts the texts and calls one session operation.

#include "orvex/runtime/window_state.h"

#include "foundation/core/Export.h"
#include "runtime/abi/DisplayExports.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplaysWindowState.h"

#include <string>

using namespace Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_projector_get_policy(OrvexRuntimeHandle runtime, OrvexRuntimeProjectorPolicySnapshot* policy)
{
    return GuardStatusExport(
        [&]
        {
            if (policy == nullptr || policy->size != sizeof(OrvexRuntimeProjectorPolicySnapshot) ||
                policy->reserved != 0)
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                  L"Projector policy output did not match the Runtime ABI contract.");
            }
            ProjectorPolicyState state;
            OrvexRuntimeStatus status =
                WithResolvedRuntime(runtime, [&](const std::shared_ptr<ApplicationSession>& session)
                                    { return ToStatus(session->CopyProjectorPolicy(state)); });
            policy->hideCursor = state.hideCursor ? 1u : 0u;
            policy->alwaysOnTop = state.alwaysOnTop ? 1u : 0u;
            policy->saveOnExit = state.saveOnExit ? 1u : 0u;
            policy->limitOneFullscreenPerScreen = state.limitOneFullscreenPerScreen ? 1u : 0u;
            return status;
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_ui_save_workspace_dock_layout(OrvexRuntimeHandle runtime, const OrvexRuntimeWorkspaceDockLayoutArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            if (args == nullptr || args->size != sizeof(OrvexRuntimeWorkspaceDockLayoutArgs) || args->flags != 0)
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                  L"Workspace layout save arguments did not match the Runtime ABI contract.");
            }
            return WithResolvedRuntime(
                runtime,
                [&](const std::shared_ptr<ApplicationSession>& session)
                {
                    return ToStatus(session->SaveWorkspaceDockLayout(FromDisplayTextView(args->collectionId),
                                                                     FromDisplayTextView(args->dockLayoutId),
                                                                     FromDisplayTextView(args->layoutState)));
                });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_ui_load_workspace_dock_layout(
    OrvexRuntimeHandle runtime, const OrvexRuntimeWorkspaceDockLayoutKeyArgs* args,
    OrvexRuntimeOwnedString* layoutState)
{
    return GuardStatusExport(
        [&]
        {
            if (layoutState == nullptr)
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                  L"Workspace layout load output did not match the Runtime ABI contract.");
            }
            *layoutState = EmptyOwnedString();
            if (args == nullptr || args->size != sizeof(OrvexRuntimeWorkspaceDockLayoutKeyArgs) || args->flags != 0)
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                  L"Workspace layout load arguments did not match the Runtime ABI contract.");
            }
            std::wstring text;
            OrvexRuntimeStatus status = WithResolvedRuntime(
                runtime,
                [&](const std::shared_ptr<ApplicationSession>& session)
                {
                    return ToStatus(session->LoadWorkspaceDockLayout(FromDisplayTextView(args->collectionId),
                                                                     FromDisplayTextView(args->dockLayoutId), text));
                });
            if (status.code == ORVEX_RUNTIME_STATUS_SUCCESS)
            {
                *layoutState = MakeOwnedString(text);
            }
            return status;
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_ui_reset_workspace_dock_layout(
    OrvexRuntimeHandle runtime, const OrvexRuntimeWorkspaceDockLayoutKeyArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            if (args == nullptr || args->size != sizeof(OrvexRuntimeWorkspaceDockLayoutKeyArgs) || args->flags != 0 ||
                args->dockLayoutId.length != 0)
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                  L"Workspace layout reset arguments did not match the Runtime ABI contract.");
            }
            return WithResolvedRuntime(
                runtime, [&](const std::shared_ptr<ApplicationSession>& session)
                { return ToStatus(session->ResetWorkspaceDockLayout(FromDisplayTextView(args->collectionId))); });
        });
}
