// A scene's own transitions, its settings page and the live preview of its automatic
// arrangement.

#include "runtime/session/ApplicationSession.h"

#include "runtime/core/CoreSession.h"
#include "runtime/core/scenes/AutoArrangement.h"
#include "runtime/core/scenes/NormalAssetEdit.h"
#include "runtime/core/scenes/SourceGroupGeometry.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/RenderStateSceneEditProjections.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/jobs/WorkspaceJobRequest.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <unordered_map>

namespace Orvex::Native::Runtime
{
namespace
{

// The upper limit for both the margin and the padding of a preview request.
constexpr std::uint32_t kLargestArrangementSpacing = 2047;

RuntimeResult CoreUnavailable()
{
    return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
}

RuntimeResult ArrangementRefusal(RuntimeCode code, const wchar_t* key)
{
    return MakeResult(code, UiMessage(key));
}

// The padding arrives as a double and is later cast to an unsigned integer, so it has to be whole
// and in range first. 12.0 passes; 12.5, -1, 2048, NaN and infinity don't.
bool IsWholeSpacing(double padding) noexcept
{
    return std::isfinite(padding) && padding >= 0.0 && padding <= kLargestArrangementSpacing &&
           std::floor(padding) == padding;
}

// Carries the size of the bounds but not their type, so a caller must resolve bounds that depend
// on the type beforehand, as the preview below does for flexy containers.
Graphics::SceneArrangementPlacement PlacementOf(const Core::SceneItemLayoutStateRecord& state)
{
    Graphics::SceneArrangementPlacement placement;
    placement.x = state.x;
    placement.y = state.y;
    placement.horizontalScale = state.scale_x;
    placement.verticalScale = state.scale_y;
    placement.rotationDegrees = state.rotation_degrees;
    placement.alignment = state.alignment;
    placement.boundsWidth = state.bounds.width;
    placement.boundsHeight = state.bounds.height;
    return placement;
}

} // namespace

// An empty optional is passed on as empty, so the Core can tell a missing value from a zero
// duration or an empty id.
RuntimeResult ApplicationSession::SetCoreSceneTransition(const std::wstring& sceneId,
                                                         const std::optional<std::wstring>& transitionId,
                                                         std::optional<std::uint32_t> durationMs,
                                                         const std::optional<std::wstring>& contentTransitionId,
                                                         const std::optional<std::wstring>& spotlightTransitionId,
                                                         std::optional<std::uint32_t> spotlightDurationMs,
                                                         std::optional<std::uint32_t> contentDurationMs)
{
    Core::CoreSession* core = CoreSession();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    // The spotlight duration comes before the content duration. Both have the same type, so
    // swapping them would compile and store each under the other's name.
    return CompleteCoreOperation(core->SetSceneTransition(sceneId, transitionId, durationMs, contentTransitionId,
                                                          spotlightTransitionId, spotlightDurationMs,
                                                          contentDurationMs));
}

RuntimeResult ApplicationSession::SetCoreSceneSettings(const SceneSettingsChange& change)
{
    Core::CoreSession* core = CoreSession();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    // The fields are matched by position alone, so a field added or moved here must follow the
    // parameter order of SetSceneSettings.
    return CompleteCoreOperation(core->SetSceneSettings(
        change.sceneId, change.name, change.sceneType, change.transitionId, change.allowCardPreview,
        change.allowHoverPreview, change.allowSourceCardPreview, change.allowSourceHoverPreview, change.sceneItemId,
        change.excludeFromOverlays, change.excludeFromUnderlays, change.flexy, change.centerAndFit, change.acceptDrop,
        change.transformSync, change.arrangement, change.margin, change.padding, change.durationMs,
        change.contentTransitionId, change.spotlightTransitionId, change.spotlightDurationMs,
        change.contentDurationMs));
}

// Works out how a scene would look with other arrangement settings and sends only the resulting
// placements to graphics. The settings are written into a local snapshot, and no Core edit is
// called. In the request, text8 is the scene, text16 the display key, text24 the layout, number64
// the arrangement, number72 the margin and value224 the padding.
RuntimeResult ApplicationSession::PreviewCoreSceneArrangement(const Jobs::WorkspaceJobRequest& request)
{
    Core::CoreSession* core = CoreSession();
    Graphics::GraphicsSession* graphics = GraphicsSession();
    if (core == nullptr || graphics == nullptr)
    {
        return ArrangementRefusal(RuntimeCode::Failed, L"native.Scene.AutoArrange.PreviewUnavailable");
    }
    // -1 ends the preview by sending an empty one. It is tested before the ids, so a caller can
    // clear the preview without naming a scene.
    if (request.number64 == -1)
    {
        graphics->SetSceneArrangementPreview({});
        return RuntimeOk();
    }
    const std::wstring& sceneId = request.text8;
    const std::wstring& layoutId = request.text24;
    // With -1 already handled, the arrangement must be 0 to 3. These checks also make the casts to
    // 32 bits further down exact.
    if (sceneId.empty() || request.text16.empty() || layoutId.empty() || request.number64 < 0 || request.number64 > 3 ||
        request.number72 > kLargestArrangementSpacing || !IsWholeSpacing(request.value224))
    {
        return ArrangementRefusal(RuntimeCode::InvalidArgument, L"native.Scene.AutoArrange.PreviewInvalid");
    }

    Core::StudioRenderSnapshot studio = core->StudioRenderState({});
    Core::DomainSnapshot& workspace = studio.domain;
    // Not const, because the requested settings are written into this record. It points into the
    // snapshot's scene list, so it isn't used again once the projections below start changing the
    // workspace.
    Core::SceneRecord* scene = nullptr;
    for (Core::SceneRecord& candidate : workspace.scenes)
    {
        if (candidate.id == sceneId)
        {
            scene = &candidate;
            break;
        }
    }
    // The layout has to belong to the scene's own collection; an existing layout from another
    // collection is refused as if it were missing.
    const Core::LayoutRecord* layout = Core::FindLayoutById(workspace, layoutId);
    if (scene == nullptr || layout == nullptr || layout->collection_id != scene->collection_id)
    {
        return ArrangementRefusal(RuntimeCode::NotFound, L"native.Scene.AutoArrange.PreviewTargetMissing");
    }
    // Must be read before the three fields are overwritten, since it describes the stored
    // arrangement.
    const bool arrangedBefore = Core::HasSceneAutoArrangement(*scene);
    scene->auto_arrange = static_cast<std::uint32_t>(request.number64);
    scene->auto_arrange_margin = static_cast<std::uint32_t>(request.number72);
    scene->auto_arrange_padding = static_cast<std::uint32_t>(request.value224);
    const bool arrangedAfter = Core::HasSceneAutoArrangement(*scene);

    Graphics::SceneArrangementPreview preview;
    // Placements are also needed when only the old settings arranged the scene, to show it with
    // the arrangement switched off. If neither did, the preview stays empty and any earlier one is
    // replaced by nothing.
    if (arrangedBefore || arrangedAfter)
    {
        // The order matters: pending scene edits and capture property edits go in first, so that
        // the arrangement is computed from the scene as it is being edited.
        const Core::SceneEditSnapshot edit = core->SceneEditState();
        Core::NormalAssetEdit::ProjectNormalScene(workspace, edit);
        ApplyCapturePropertyEdits(workspace, studio.duplicatedSourceOrigins);
        ProjectSceneAutoArrangement(workspace, sceneId, layoutId);

        preview.displayKey = request.text16;
        preview.sceneId = sceneId;
        preview.layoutId = layoutId;
        // Built after the projections, because it keeps pointers into the workspace's source list.
        // The workspace must not change from here on.
        std::unordered_map<std::wstring, const Core::SourceDefinitionRecord*> sources;
        for (const Core::SourceDefinitionRecord& source : workspace.source_definitions)
        {
            sources.emplace(source.id, &source);
        }
        // Keeps the item's record for the extent calculation, and whether its source is a flexy
        // container, so neither has to be looked up again for each layout state.
        struct ArrangedItem
        {
            const Core::SceneItemRecord* item = nullptr;
            bool flexy = false;
        };
        std::unordered_map<std::wstring, ArrangedItem> arrangedItems;
        for (const Core::SceneItemRecord& item : workspace.scene_items)
        {
            // Only enabled items at the top level of this scene are placed; an item with a parent
            // group is left out.
            if (item.scene_id != sceneId || !item.is_enabled || !item.parent_group_item_id.empty())
            {
                continue;
            }
            // An item whose source is missing, or whose source isn't under the control of the
            // arrangement, is left out without failing the preview.
            const auto source = sources.find(item.source_id);
            if (source != sources.end() && Core::IsAutoArrangeControlledSource(*source->second))
            {
                arrangedItems.emplace(
                    item.id, ArrangedItem{&item, Core::SourceGroups::UsesFlexyContainer(workspace, *source->second)});
            }
        }
        for (const Core::SceneItemLayoutStateRecord& state : workspace.scene_item_layout_states)
        {
            const auto arranged = arrangedItems.find(state.scene_item_id);
            // An item can have a state in several layouts; only the one for the requested layout
            // counts.
            if (state.layout_id != layoutId || arranged == arrangedItems.end())
            {
                continue;
            }
            // A copy, so that resolved bounds don't alter the workspace that is still being read
            // for the remaining items.
            Core::SceneItemLayoutStateRecord placed = state;
            // A flexy container without a size of its own fits its content inside the
            // bounds its natural extent gives.
            if (arranged->second.flexy && placed.bounds.type == 0)
            {
                const auto [width, height] =
                    Core::SourceGroups::NaturalExtent(workspace, layoutId, *arranged->second.item, {});
                placed.bounds = Core::SourceGroups::ResolveFlexyContainerBounds(workspace, placed, width, height);
            }
            // If an item had two states for this layout, the later one would win.
            preview.placements.insert_or_assign(state.scene_item_id, PlacementOf(placed));
        }
    }
    // Replaces the previous preview as a whole, so items absent from the new one don't keep an old
    // placement.
    graphics->SetSceneArrangementPreview(std::move(preview));
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime
