// The window state exports: each checks its record before it resolves the runtime
// handle, converts the texts and calls one session operation.

#include "orvex/runtime/window_state.h"

#include "foundation/core/Export.h"
#include "runtime/abi/DisplayExports.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplaysWindowState.h"
#include "runtime/session/UiLocalization.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{

namespace
{

struct ProjectorStateOwner
{
    RuntimeAbiTextOwner texts;
    std::vector<ProjectorWindowState> states;
    std::vector<OrvexRuntimeProjectorWindowView> views;
};

OrvexRuntimeProjectorWindowView ProjectorWindowView(const ProjectorWindowState& state)
{
    OrvexRuntimeProjectorWindowView view{};
    view.size = sizeof(OrvexRuntimeProjectorWindowView);
    view.id = MakeTextView(state.id);
    view.kind = MakeTextView(state.kind);
    view.mode = MakeTextView(state.mode);
    view.screenKey = MakeTextView(state.screenKey);
    view.layoutId = MakeTextView(state.layoutId);
    view.sceneId = MakeTextView(state.sceneId);
    view.sourceId = MakeTextView(state.sourceId);
    view.title = MakeTextView(state.title);
    view.left = state.left;
    view.top = state.top;
    view.width = state.width;
    view.height = state.height;
    view.isMaximized = state.isMaximized ? 1u : 0u;
    return view;
}

ProjectorWindowState ProjectorWindowFromView(const OrvexRuntimeProjectorWindowView& view)
{
    ProjectorWindowState state;
    state.id = FromDisplayTextView(view.id);
    state.kind = FromDisplayTextView(view.kind);
    state.mode = FromDisplayTextView(view.mode);
    state.screenKey = FromDisplayTextView(view.screenKey);
    state.layoutId = FromDisplayTextView(view.layoutId);
    state.sceneId = FromDisplayTextView(view.sceneId);
    state.sourceId = FromDisplayTextView(view.sourceId);
    state.title = FromDisplayTextView(view.title);
    state.left = view.left;
    state.top = view.top;
    state.width = view.width;
    state.height = view.height;
    state.isMaximized = view.isMaximized != 0;
    return state;
}

// The saved windows copied into an owner and laid out as views pointing into it; the
// snapshot is written only once every view is built.
RuntimeResult PrepareProjectorStateView(ApplicationSession& session, OrvexRuntimeProjectorStateSnapshot& snapshot)
{
    auto owner = std::make_unique<ProjectorStateOwner>();
    if (RuntimeResult copied = session.CopyProjectorRestoreState(owner->states); copied.Failed())
    {
        return copied;
    }
    {
        RuntimeAbiTextScope scope(owner->texts);
        owner->views.reserve(owner->states.size());
        for (const ProjectorWindowState& state : owner->states)
        {
            owner->views.push_back(ProjectorWindowView(state));
        }
    }
    OrvexRuntimeProjectorStateSnapshot record{};
    record.size = sizeof(OrvexRuntimeProjectorStateSnapshot);
    record.windows = owner->views.empty() ? nullptr : owner->views.data();
    record.windowCount = owner->views.size();
    record.owner = owner.release();
    snapshot = record;
    return RuntimeOk();
}

struct PanelWindowOwner
{
    RuntimeAbiTextOwner texts;
    std::vector<ExternalPanelWindowState> states;
    std::vector<OrvexRuntimeExternalPanelWindowStateView> views;
};

// The layout's panel windows copied into an owner and laid out as views pointing into
// it; the snapshot, already empty, is written only once every view is built.
RuntimeResult PrepareExternalWindowStateView(ApplicationSession& session, const std::wstring& layoutId,
                                             OrvexRuntimeExternalPanelWindowStateSnapshot& snapshot)
{
    auto owner = std::make_unique<PanelWindowOwner>();
    if (RuntimeResult copied = session.CopyExternalPanelWindowStates(layoutId, owner->states); copied.Failed())
    {
        return copied;
    }
    if (owner->states.size() > kMaxExternalPanelWindowStates)
    {
        return MakeResult(RuntimeCode::Failed, L"External panel window state could not be returned.");
    }
    {
        RuntimeAbiTextScope scope(owner->texts);
        owner->views.reserve(owner->states.size());
        for (const ExternalPanelWindowState& state : owner->states)
        {
            OrvexRuntimeExternalPanelWindowStateView view{};
            view.size = sizeof(view);
            view.layoutId = MakeTextView(state.layoutId);
            view.panelKey = MakeTextView(state.panelKey);
            view.left = state.left;
            view.top = state.top;
            view.width = state.width;
            view.height = state.height;
            view.isOpen = state.isOpen ? 1u : 0u;
            view.isMaximized = state.isMaximized ? 1u : 0u;
            owner->views.push_back(view);
        }
    }
    snapshot.windows = owner->views.empty() ? nullptr : owner->views.data();
    snapshot.windowCount = owner->views.size();
    snapshot.owner = owner.release();
    return RuntimeOk();
}

struct BrowserDockOwner
{
    RuntimeAbiTextOwner texts;
    std::vector<CustomBrowserDockState> states;
    std::vector<OrvexRuntimeCustomBrowserDockView> views;
};

// The collection's saved docks, then its live chat docks when asked for, copied into an
// owner and laid out as views; the snapshot, already empty, is written only at the end.
RuntimeResult PrepareCustomBrowserDockView(ApplicationSession& session, const std::wstring& collectionId, bool liveChat,
                                           OrvexRuntimeCustomBrowserDockSnapshot& snapshot)
{
    auto owner = std::make_unique<BrowserDockOwner>();
    if (RuntimeResult copied = session.CopyCustomBrowserDocks(collectionId, owner->states); copied.Failed())
    {
        return copied;
    }
    if (liveChat)
    {
        session.AppendLiveChatBrowserDocks(collectionId, owner->states);
    }
    {
        RuntimeAbiTextScope scope(owner->texts);
        owner->views.reserve(owner->states.size());
        for (const CustomBrowserDockState& state : owner->states)
        {
            OrvexRuntimeCustomBrowserDockView view{};
            view.size = sizeof(view);
            view.id = MakeTextView(state.id);
            view.title = MakeTextView(state.title);
            view.url = MakeTextView(state.url);
            view.liveChat = state.liveChat ? 1u : 0u;
            owner->views.push_back(view);
        }
    }
    snapshot.docks = owner->views.empty() ? nullptr : owner->views.data();
    snapshot.dockCount = owner->views.size();
    snapshot.owner = owner.release();
    return RuntimeOk();
}

} // namespace

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_projector_get_restore_state(OrvexRuntimeHandle runtime, OrvexRuntimeProjectorStateSnapshot* snapshot)
{
    return GuardStatusExport(
        [&]
        {
            if (snapshot == nullptr || snapshot->size != sizeof(OrvexRuntimeProjectorStateSnapshot))
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                  L"Projector restore-state output did not match the Runtime ABI contract.");
            }
            return WithResolvedRuntime(runtime, [&](const std::shared_ptr<ApplicationSession>& session)
                                       { return ToStatus(PrepareProjectorStateView(*session, *snapshot)); });
        });
}

extern "C" ORVEX_EXPORT void
orvex_runtime_projector_state_snapshot_dispose(OrvexRuntimeProjectorStateSnapshot* snapshot)
{
    DisposeOwnedRecord<ProjectorStateOwner>(snapshot);
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_projector_save_state(OrvexRuntimeHandle runtime, const OrvexRuntimeProjectorStateArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            constexpr wchar_t kArgumentsRefused[] =
                L"Projector save-state arguments did not match the Runtime ABI contract.";
            if (args == nullptr || args->size != sizeof(OrvexRuntimeProjectorStateArgs) || args->flags != 0)
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, kArgumentsRefused);
            }
            return WithResolvedRuntime(
                runtime,
                [&](const std::shared_ptr<ApplicationSession>& session)
                {
                    if (args->windowCount > kMaxProjectorWindowStates ||
                        (args->windowCount != 0 && args->windows == nullptr))
                    {
                        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, kArgumentsRefused);
                    }
                    std::vector<ProjectorWindowState> states;
                    states.reserve(args->windowCount);
                    for (std::uint64_t index = 0; index < args->windowCount; ++index)
                    {
                        const OrvexRuntimeProjectorWindowView& view = args->windows[index];
                        if (view.size != sizeof(OrvexRuntimeProjectorWindowView) || view.reserved != 0 ||
                            view.isMaximized > 1)
                        {
                            return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                              L"Projector save-state item did not match the Runtime ABI contract.");
                        }
                        states.push_back(ProjectorWindowFromView(view));
                    }
                    return ToStatus(session->SaveProjectorState(std::move(states)));
                });
        });
}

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

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_ui_external_panel_windows_get(
    OrvexRuntimeHandle runtime, const OrvexRuntimeExternalPanelWindowStateKeyArgs* args,
    OrvexRuntimeExternalPanelWindowStateSnapshot* snapshot)
{
    return GuardStatusExport(
        [&]
        {
            if (snapshot == nullptr)
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                  L"External panel window output did not match the Runtime ABI contract.");
            }
            *snapshot = OrvexRuntimeExternalPanelWindowStateSnapshot{};
            snapshot->size = sizeof(OrvexRuntimeExternalPanelWindowStateSnapshot);
            if (args == nullptr || args->size != sizeof(OrvexRuntimeExternalPanelWindowStateKeyArgs) ||
                args->flags != 0)
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                  L"External panel window query did not match the Runtime ABI contract.");
            }
            return WithResolvedRuntime(runtime,
                                       [&](const std::shared_ptr<ApplicationSession>& session) {
                                           return ToStatus(PrepareExternalWindowStateView(
                                               *session, FromDisplayTextView(args->layoutId), *snapshot));
                                       });
        });
}

extern "C" ORVEX_EXPORT void
orvex_runtime_ui_external_panel_window_state_snapshot_dispose(OrvexRuntimeExternalPanelWindowStateSnapshot* snapshot)
{
    DisposeOwnedRecord<PanelWindowOwner>(snapshot);
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_ui_external_panel_window_set(
    OrvexRuntimeHandle runtime, const OrvexRuntimeExternalPanelWindowStateView* state)
{
    return GuardStatusExport(
        [&]
        {
            if (state == nullptr)
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                  L"External panel window update did not match the Runtime ABI contract.");
            }
            return WithResolvedRuntime(
                runtime,
                [&](const std::shared_ptr<ApplicationSession>& session)
                {
                    if (state->size != sizeof(OrvexRuntimeExternalPanelWindowStateView) ||
                        (state->reserved & 0xFFFF'FFFFu) != 0 || state->isOpen > 1 || state->isMaximized > 1)
                    {
                        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                          L"External panel window state did not match the Runtime ABI contract.");
                    }
                    ExternalPanelWindowState window;
                    window.layoutId = FromDisplayTextView(state->layoutId);
                    window.panelKey = FromDisplayTextView(state->panelKey);
                    window.left = state->left;
                    window.top = state->top;
                    window.width = state->width;
                    window.height = state->height;
                    window.isOpen = state->isOpen != 0;
                    window.isMaximized = state->isMaximized != 0;
                    return ToStatus(session->SetExternalPanelWindowState(std::move(window)));
                });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_ui_custom_browser_docks_get(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCustomBrowserDockCollectionArgs* args,
    OrvexRuntimeCustomBrowserDockSnapshot* snapshot)
{
    return GuardStatusExport(
        [&]
        {
            if (snapshot == nullptr)
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                  L"Custom browser dock output did not match the Runtime ABI contract.");
            }
            *snapshot = OrvexRuntimeCustomBrowserDockSnapshot{};
            snapshot->size = sizeof(OrvexRuntimeCustomBrowserDockSnapshot);
            if (args == nullptr || args->size != sizeof(OrvexRuntimeCustomBrowserDockCollectionArgs) || args->flags > 1)
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                  L"Custom browser dock query did not match the Runtime ABI contract.");
            }
            return WithResolvedRuntime(
                runtime,
                [&](const std::shared_ptr<ApplicationSession>& session)
                {
                    return ToStatus(PrepareCustomBrowserDockView(*session, FromDisplayTextView(args->collectionId),
                                                                 (args->flags & 1u) != 0, *snapshot));
                });
        });
}

extern "C" ORVEX_EXPORT void
orvex_runtime_ui_custom_browser_dock_snapshot_dispose(OrvexRuntimeCustomBrowserDockSnapshot* snapshot)
{
    DisposeOwnedRecord<BrowserDockOwner>(snapshot);
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_ui_custom_browser_docks_replace(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCustomBrowserDockReplaceArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            if (args == nullptr || args->size != sizeof(OrvexRuntimeCustomBrowserDockReplaceArgs) || args->flags != 0)
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                  L"Custom browser dock update did not match the Runtime ABI contract.");
            }
            return WithResolvedRuntime(
                runtime,
                [&](const std::shared_ptr<ApplicationSession>& session)
                {
                    constexpr wchar_t kSettingsRefused[] =
                        L"Custom browser dock settings did not match the Runtime ABI contract.";
                    if (args->dockCount > kMaxCustomBrowserDocks || (args->dockCount != 0 && args->docks == nullptr))
                    {
                        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, kSettingsRefused);
                    }
                    std::vector<CustomBrowserDockState> docks;
                    docks.reserve(args->dockCount);
                    for (std::uint64_t index = 0; index < args->dockCount; ++index)
                    {
                        const OrvexRuntimeCustomBrowserDockView& view = args->docks[index];
                        if (view.size != sizeof(OrvexRuntimeCustomBrowserDockView) || view.liveChat != 0)
                        {
                            return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, kSettingsRefused);
                        }
                        docks.push_back({FromDisplayTextView(view.id), FromDisplayTextView(view.title),
                                         FromDisplayTextView(view.url), false});
                    }
                    return ToStatus(
                        session->ReplaceCustomBrowserDocks(FromDisplayTextView(args->collectionId), std::move(docks)));
                });
        });
}

namespace
{

constexpr std::uint64_t kLongestFollowMeLayoutId = 512;

bool IsFollowMeLayoutView(const OrvexRuntimeTextView& view) noexcept
{
    return view.size == sizeof(OrvexRuntimeTextView) && view.data != nullptr && view.length >= 1 &&
           view.length <= kLongestFollowMeLayoutId;
}

} // namespace

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_follow_me_read(OrvexRuntimeHandle runtime,
                                                                        const OrvexRuntimeFollowMeArgs* args,
                                                                        OrvexRuntimeFollowMeSnapshot* snapshot)
{
    return GuardStatusExport(
        [&]
        {
            if (args == nullptr || snapshot == nullptr || args->size != sizeof(OrvexRuntimeFollowMeArgs) ||
                snapshot->size != sizeof(OrvexRuntimeFollowMeSnapshot) || args->mask != 0 || args->command != 0 ||
                !IsFollowMeLayoutView(args->layoutId))
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(L"followMe.error.load"));
            }
            snapshot->enabledMask = 0;
            snapshot->visibleMask = 0;
            snapshot->available = 0;
            return WithResolvedRuntime(runtime,
                                       [&](const std::shared_ptr<ApplicationSession>& session)
                                       {
                                           FollowMeState state;
                                           const OrvexRuntimeStatus status = ToStatus(
                                               session->ReadFollowMe(FromDisplayTextView(args->layoutId), state));
                                           snapshot->enabledMask = state.enabledMask;
                                           snapshot->visibleMask = state.visibleMask;
                                           snapshot->available = state.available ? 1u : 0u;
                                           return status;
                                       });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_follow_me_command(OrvexRuntimeHandle runtime,
                                                                           const OrvexRuntimeFollowMeArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            if (args == nullptr || args->size != sizeof(OrvexRuntimeFollowMeArgs) ||
                !IsFollowMeLayoutView(args->layoutId))
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(L"followMe.error.save"));
            }
            return WithResolvedRuntime(runtime,
                                       [&](const std::shared_ptr<ApplicationSession>& session) {
                                           return ToStatus(session->CommandFollowMe(FromDisplayTextView(args->layoutId),
                                                                                    args->mask, args->command));
                                       });
        });
}
