#include "runtime/session/BrowserPresetContentTransition.h"

#include "runtime/graphics/renderstate/TransitionRecords.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/RenderStateVisibilityTransitions.h"

namespace Orvex::Native::Runtime
{

std::wstring BrowserPresetRuntimeId(const std::wstring& presetId, bool appearing)
{
    return L"preset:" + presetId + (appearing ? L":in" : L":out");
}

bool ResolveBrowserPresetContentTransition(ApplicationSession& session,
                                           Graphics::SceneRenderVisibilityTransitionStart& start,
                                           const Core::DomainSnapshot& committed, const std::wstring& presetId,
                                           bool appearing, std::uint32_t canvasWidth, std::uint32_t canvasHeight)
{
    const RuntimeResult prepared = session.PrepareBrowserVisibilityRuntime(
        start, committed, BrowserPresetRuntimeId(presetId, appearing), canvasWidth, canvasHeight);
    if (prepared.Failed())
    {
        RecordTransitionRuntimeFailure(L"Preset content transition", prepared);
        return false;
    }
    return true;
}

} // namespace Orvex::Native::Runtime
