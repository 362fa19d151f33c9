// The scene edit state of a running session in the graphics session.

#include "runtime/session/ApplicationSession.h"

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/filters/ProviderText.h"
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/session/RenderStateRefresh.h"
#include "runtime/session/SceneEditRenderDelta.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <mutex>

namespace Orvex::Native::Runtime
{

namespace
{

// A drag that previews new source settings changes what the sources show, which only a
// full render state carries.
bool PreviewsSourceSettings(const Core::SceneEditSnapshot& edit)
{
    return (edit.moveActive || edit.transformDragActive) &&
           std::any_of(edit.transactionItems.begin(), edit.transactionItems.end(),
                       [](const Core::SceneEditTransactionItem& item) {
                           return item.sourceDefinition.has_value() && !item.sourceSettingsPreview.empty();
                       });
}

Core::SceneEditSnapshot TakeSceneEditSnapshot(Core::CoreSession& core)
{
    std::lock_guard coreLock(core.SessionMutex());
    return core.SceneEdit().Snapshot();
}

} // namespace

RuntimeResult ApplicationSession::RefreshGraphicsSceneEditState()
{
    if (!coreSession || !graphicsSession)
    {
        return RuntimeOk();
    }
    try
    {
        if (PreviewsSourceSettings(TakeSceneEditSnapshot(*coreSession)))
        {
            return RefreshGraphicsSceneRenderState(nullptr, nullptr, false);
        }

        Core::DomainSnapshot workspace;
        Core::SceneEditSnapshot edit;
        {
            std::lock_guard refreshLock(renderStateRefreshMutex);
            workspace = coreSession->DomainState();
            edit = TakeSceneEditSnapshot(*coreSession);
            if (SceneEditChangesProviderRenderContext(workspace, edit))
            {
                // A dynamic camera grid lays out its slots from the moved item: its
                // provider is asked for a new picture.
                const std::uint64_t generation = sourceDemandGeneration.fetch_add(1) + 1;
                std::lock_guard generationLock(demandGenerationMutex);
                latestDemandGeneration = std::max(latestDemandGeneration, generation);
            }
        }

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
