/*
 * Prepares a guest screen for rendering in two independent steps. The first gives the graphics
 * session the active collection and its program scene so that outgoing content frames can be kept.
 * The second puts the placement into the render state, asks the session whether visibility changes
 * with it, and then resolves, builds and, for a browser kind, prepares a transition. A failure in
 * that chain costs only the transition, not the placement.
 */
#include "runtime/session/RenderStateGuestSteps.h"

#include "runtime/core/domain/TransitionRecords.h"
#include "runtime/core/scenes/TransitionResolution.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/RenderStateVisibilityTransitions.h"

namespace Orvex::Native::Runtime
{

void RetainGuestScreenContentFrames(Graphics::GraphicsSession& graphics,
                                    const std::optional<Graphics::GuestScreenRenderPlacement>& placement,
                                    const Core::DomainSnapshot& workingCopy)
{
    // Mode 0 retains nothing, exactly like an absent placement.
    if (!placement || placement->mode == 0)
    {
        return;
    }
    if (const Core::CollectionRecord* collection = Core::FindActiveCollection(workingCopy))
    {
        graphics.RetainGuestScreenOutgoingContentFrames(*placement, collection->id, collection->program_scene_id);
    }
}

void ApplyGuestScreenVisibility(Graphics::GraphicsSession& graphics, const Core::DomainSnapshot& committed,
                                const std::optional<Graphics::GuestScreenRenderPlacement>& placement,
                                const StingerClipResolver& stingers, const BrowserVisibilityPreparer& prepareBrowser,
                                bool lightweight, Graphics::SceneRenderState& state)
{
    // Must come before both the lightweight exit and the visibility question: a lightweight
    // refresh still carries the placement, and the session compares this very state.
    state.guestScreenPlacement = placement;
    if (lightweight)
    {
        return;
    }
    const std::optional<bool> appearing = graphics.GuestScreenVisibilityChange(state);
    const Core::CollectionRecord* collection = Core::FindActiveCollection(committed);
    const Core::SceneRecord* scene =
        collection != nullptr ? Core::FindSceneById(committed, collection->program_scene_id) : nullptr;
    // Tests presence, not value: an empty optional means no change, while a present false is a
    // screen that leaves and still needs its transition.
    if (!appearing || scene == nullptr)
    {
        return;
    }
    RuntimeResult status = RuntimeOk();
    Core::ResolvedTransition resolved;
    if (Core::CoreResult core = Core::ResolveGuestScreenTransition(committed, *scene, resolved); core.Failed())
    {
        status = CoreResultToRuntimeStatus(core);
    }
    else
    {
        status = BuildSceneItemVisibilityTransitionStart(resolved, *appearing, stingers, state.visibilityTransitionStart);
        // A successful build may still give no start, so presence is checked before the kind is
        // read. For a scene "s1" the runtime id is "guest-screen:s1".
        if (status.Succeeded() && state.visibilityTransitionStart &&
            state.visibilityTransitionStart->kind == Core::TransitionKindValue(Core::SceneTransitionKind::Browser))
        {
            status = prepareBrowser(*state.visibilityTransitionStart, L"guest-screen:" + scene->id);
        }
    }
    if (status.Failed())
    {
        RecordTransitionRuntimeFailure(L"Guest screen visibility", status);
        // The start may already be built when only the browser preparation failed, so it is
        // dropped here.
        state.visibilityTransitionStart.reset();
    }
}

} // namespace Orvex::Native::Runtime
