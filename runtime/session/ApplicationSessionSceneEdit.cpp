// The scene edit state of a running session in the graphics session.

#include "runtime/session/ApplicationSession.h"
#include "runtime/session/triggers/TriggerScheduler.h"

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/filters/ProviderText.h"
#include "runtime/core/scenes/NormalAssetEdit.h"
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/session/RenderStateDynamicMediaTemplates.h"
#include "runtime/session/RenderStateRefresh.h"
#include "runtime/session/SceneEditRenderDelta.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <mutex>

namespace Orvex::Native::Runtime
{

namespace
{

Core::SceneEditSnapshot TakeSceneEditSnapshot(Core::CoreSession& core)
{
    std::lock_guard coreLock(core.SessionMutex());
    return core.SceneEdit().Snapshot();
}

} // namespace

RuntimeResult ApplicationSession::RefreshGraphicsSceneEditState()
{
    if (!coreSession)
    {
        return RuntimeOk();
    }
    // Selection rules fire for the items the edit newly selected, with or without a
    // renderer.
    if (const std::shared_ptr<Triggers::TriggerScheduler> scheduler = TriggerSchedulerInstance())
    {
        scheduler->ObserveSelection(TakeSceneEditSnapshot(*coreSession).selectedItemIds);
    }
    if (!graphicsSession)
    {
        return RuntimeOk();
    }
    try
    {
        // The sources still show the settings a finished drag previewed until a full
        // refresh tells them otherwise.
        if (SceneEditPreviewsSourceSettings(TakeSceneEditSnapshot(*coreSession)) || providerAffectingSceneEdit.load())
        {
            return RefreshGraphicsSceneRenderState(nullptr, nullptr, false);
        }

        Core::DomainSnapshot workspace;
        Core::SceneEditSnapshot edit;
        {
            std::lock_guard refreshLock(renderStateRefreshMutex);
            workspace = coreSession->DomainState();
            edit = TakeSceneEditSnapshot(*coreSession);
            // The delta is drawn from this copy and this edit, as the full refresh draws.
            Core::NormalAssetEdit::ProjectNormalScene(workspace, edit);
            ApplyCapturePropertyEdits(workspace, {});
            if (RuntimeResult restricted = RestrictSelectionForLockedPreview(workspace, edit); restricted.Failed())
            {
                return restricted;
            }
            if (!edit.selectedItemIds.empty())
            {
                AppendDynamicMediaTemplateRenderProjection(workspace, motionSession.get(), &edit.selectedItemIds);
            }
            if (SceneEditChangesProviderRenderContext(workspace, edit))
            {
                // A dynamic camera grid lays out its slots from the moved item: its
                // provider is asked for a new picture at the dragged size.
                if (RuntimeResult synced = SyncSourceProvidersForSceneEdit(edit); synced.Failed())
                {
                    return synced;
                }
            }
        }

        // A screen share on air shows in the edited copy as it does on air.
        (void)ProjectGuestScreenPlacement(workspace, workspace, false);
        graphicsSession->UpdateSceneEditState(BuildGraphicsSceneEditDelta(workspace, edit, graphicsSession.get()));
        return RuntimeOk();
    }
    catch (const Graphics::GraphicsException& exception)
    {
        return GraphicsExceptionToRuntimeStatus(exception);
    }
    catch (const std::exception& exception)
    {
        Ops::CrashDumpService::AppendDiagnosticBreadcrumb(L"RenderState", L"Scene edit state update",
                                                          Core::ProviderText::WidenMessage(exception.what()), 0, 0);
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.ac9aaed6731bac77"));
    }
}

} // namespace Orvex::Native::Runtime
