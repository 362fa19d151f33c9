#pragma once

// The guest steps of the render-state refresh that need only the graphics session: the
// content frames a normal-content screen share keeps while it covers them, and the
// transition with which a guest screen appears or leaves.

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/session/RenderStateBuild.h"

#include <functional>
#include <optional>
#include <string>

namespace Orvex::Native::Graphics
{
class GraphicsSession;
struct GuestScreenRenderPlacement;
struct SceneRenderState;
struct SceneRenderVisibilityTransitionStart;
} // namespace Orvex::Native::Graphics

namespace Orvex::Native::Runtime
{

// For a normal-content placement in `workingCopy`'s active collection, the graphics
// session keeps the frames of the content it is about to cover.
void RetainGuestScreenContentFrames(Graphics::GraphicsSession& graphics,
                                    const std::optional<Graphics::GuestScreenRenderPlacement>& placement,
                                    const Core::DomainSnapshot& workingCopy);

// Gives `state` its guest screen placement and, when the screen appears or leaves
// against the committed state, the Program scene's guest screen transition. A transition
// that cannot be prepared is reported and left out; the state is published without it.
// `prepareBrowser` readies the page of a web-page transition under a runtime id.
using BrowserVisibilityPreparer =
    std::function<RuntimeResult(Graphics::SceneRenderVisibilityTransitionStart& start, const std::wstring& runtimeId)>;
void ApplyGuestScreenVisibility(Graphics::GraphicsSession& graphics, const Core::DomainSnapshot& committed,
                                const std::optional<Graphics::GuestScreenRenderPlacement>& placement,
                                const StingerClipResolver& stingers, const BrowserVisibilityPreparer& prepareBrowser,
                                bool lightweight, Graphics::SceneRenderState& state);

} // namespace Orvex::Native::Runtime
