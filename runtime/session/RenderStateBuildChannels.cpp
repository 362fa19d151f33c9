/*
 * Turns the multiviews and the overlay and underlay channel layers of a projected workspace copy
 * into sorted render definitions. Both channel sides run through one template, fed by a small
 * struct of references into the copy, and each layer yields one definition per layout of its
 * collection. For a layer, the scenes of its channel are collected first, then a show and a hide
 * transition is built for each scene, and these lists are copied into every definition. Channel
 * layers gather in a local list that reaches the render state only when both sides succeed, while
 * the multiviews are written before that.
 */
#include "runtime/session/RenderStateBuildDetail.h"

#include "foundation/text/ArgbColor.h"
#include "runtime/core/scenes/TransitionResolution.h"
#include "runtime/core/transitions/LumaWipes.h"
#include "runtime/core/workspace/rules/MultiviewResolution.h"
#include "runtime/graphics/renderstate/RenderStateOrder.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/RenderStateBuildMoveSettings.h"
#include "runtime/session/RenderStateLumaWipes.h"
#include "runtime/session/RenderStateVisibilityTransitions.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

namespace Orvex::Native::Runtime::RenderStateBuildDetail
{
namespace
{

// These values are compared with what RenderedTransitionKind returns, not with the kind stored in
// the saved record, so a new comparison has to use the converted kind as well.
constexpr std::int32_t kCutKind = 1;
constexpr std::int32_t kStingerKind = 6;
constexpr std::int32_t kLumaWipeKind = 8;
constexpr std::int32_t kShaderKind = 9;

// What differs between the overlay and the underlay side of the channel layer step.
template <typename Channel, typename Layer> struct ChannelSide
{
    // The sides are filled by position, so the field order here must match both initialisers. The
    // overlay and underlay lists of panel scenes, assignments and exclusions share their record
    // types, so mixing up the sides would still compile.
    Graphics::ChannelLayerRenderKind kind;
    // The lists are held by reference, so a side must not outlive the workspace copy it was made
    // from.
    const std::vector<Channel>& channels;
    const std::vector<Layer>& layers;
    const std::vector<Core::SceneChannelPanelSceneRecord>& panelScenes;
    const std::vector<Core::SceneChannelAssignmentRecord>& assignments;
    const std::vector<Core::SceneChannelExcludedSceneRecord>& excludedScenes;
    // Takes the panel scene and the layer and resolves the transition for one direction. The layer
    // type is part of the signature, which ties each side to its own resolver.
    Core::CoreResult (*resolve)(const Core::DomainSnapshot&, const Core::SceneChannelPanelSceneRecord&, const Layer&,
                                Core::TransitionDirection, Core::ResolvedTransition&);
};

// Common form of the placement fields, which carry different names in overlay and underlay
// records. The overloads below let the shared template read either one; they fill it by position,
// so the order of the fields matters. The values are in the layer's own width and height and are
// scaled to a layout later.
struct LayerPlacement
{
    double x;
    double y;
    double width;
    double height;
    double rotation;
};

LayerPlacement PlacementOf(const Core::OverlayChannelLayerRecord& layer) noexcept
{
    return {layer.overlay_x, layer.overlay_y, layer.overlay_width, layer.overlay_height, layer.overlay_rotation};
}

LayerPlacement PlacementOf(const Core::UnderlayChannelLayerRecord& layer) noexcept
{
    return {layer.underlay_x, layer.underlay_y, layer.underlay_width, layer.underlay_height,
            layer.underlay_rotation};
}

RuntimeResult Failure(RuntimeCode code, std::wstring message)
{
    return MakeResult(code, std::move(message));
}

// Returns a pointer into the workspace copy, or null when no active transition has the id. An
// inactive record with a matching id counts as not found. The pointer holds only while the copy's
// transition list is left unchanged.
const Core::SavedSceneTransitionRecord* FindActiveTransition(const Core::DomainSnapshot& copy, std::wstring_view id)
{
    const auto found = std::find_if(copy.saved_scene_transitions.begin(), copy.saved_scene_transitions.end(),
                                    [&](const Core::SavedSceneTransitionRecord& transition) {
                                        return transition.is_active && transition.id == id;
                                    });
    return found == copy.saved_scene_transitions.end() ? nullptr : &*found;
}

// Writes the transition parameters of a saved transition into a channel layer
// definition. A layer starts as a cut of 0 ms, so a failure leaves what was written up
// to that step.
RuntimeResult BuildChannelLayerTransition(const BuildContext& context, std::wstring_view transitionId,
                                          std::uint32_t durationMs, Graphics::ChannelLayerRenderDefinition& layer)
{
    // Set before the first check, so that the early returns for an empty or unknown id leave a
    // defined kind and duration.
    layer.transitionKind = kCutKind;
    layer.transitionDurationMs = 0;
    if (transitionId.empty())
    {
        return Failure(RuntimeCode::InvalidArgument, UiMessage(L"native.44f469a5fd8d4413"));
    }
    const Core::SavedSceneTransitionRecord* record = FindActiveTransition(context.copy, transitionId);
    if (record == nullptr)
    {
        return Failure(RuntimeCode::NotFound, UiMessage(L"native.43987efc9e929cb6"));
    }
    // Everything below branches on the converted kind, and the layer carries that one too.
    const std::int32_t kind = Core::RenderedTransitionKind(record->transition_kind);
    layer.transitionKind = kind;
    layer.transitionId = record->id;
    layer.transitionEffect.moveSettings = ToGraphicsMoveTransitionSettings(record->move);
    // A cut takes no time, so the requested duration is dropped for it: 500 ms with kind 1 gives
    // 0, while 500 ms with kind 8 stays 500.
    layer.transitionDurationMs = kind == kCutKind ? 0 : static_cast<std::int32_t>(durationMs);
    layer.transitionDirection = Core::RenderedTransitionDirection(record->direction);
    layer.transitionSwipeIn = record->swipe_in;
    // The colour is parsed whatever the kind is, so a text that cannot be parsed fails the build
    // even for a transition other than a colour fade.
    const std::optional<std::uint32_t> color = Core::Text::ParseArgbColor(record->color);
    if (!color)
    {
        return Failure(RuntimeCode::InvalidArgument, L"Native channel layer transition has an invalid Fade to Colour value.");
    }
    layer.transitionColor = *color;
    layer.transitionSwitchPoint = record->switch_point;
    if (kind == kLumaWipeKind)
    {
        // Gives the pattern a defined value before the resolver receives it together with the
        // image path.
        layer.transitionLumaWipePattern = 1;
        if (RuntimeResult result =
                ResolveLumaWipePattern(*record, layer.transitionLumaWipePattern, layer.transitionLumaImagePath);
            result.Failed())
        {
            return result;
        }
        layer.transitionEffect.lumaInvert = record->luma_invert ? 1 : 0;
        layer.transitionEffect.lumaSoftness = record->luma_softness;
    }
    if (kind == kShaderKind)
    {
        if (!ApplyShaderTransitionSettings(record->shader, layer.transitionEffect))
        {
            return Failure(RuntimeCode::InvalidArgument, UiMessage(L"native.eb134d51ffb355ef"));
        }
    }
    // Every kind starts with the saved switch point here. For a stinger the resolver below gets
    // this field by reference and can replace it, while transitionSwitchPoint keeps the saved
    // value.
    layer.stingerPoint = record->switch_point;
    if (kind == kStingerKind)
    {
        // Calling an empty std::function throws, so a missing resolver is turned into a failure
        // result. It matters only for stingers; builds without them succeed with no resolver set.
        if (!context.inputs.stingerClipResolver)
        {
            return Failure(RuntimeCode::Failed, L"Native channel layer Stinger resolver is unavailable.");
        }
        // The resolver's result becomes the result of the whole step, so a clip that cannot be
        // resolved fails the build.
        return context.inputs.stingerClipResolver(*record, static_cast<std::uint32_t>(layer.transitionDurationMs),
                                                  layer.stingerClip, layer.stingerPoint);
    }
    return RuntimeOk();
}

// A show or hide start carrying a channel layer's transition parameters; never a
// browser page.
Graphics::SceneRenderVisibilityTransitionStart VisibilityStartOf(Graphics::ChannelLayerRenderDefinition&& layer,
                                                                  bool appearing)
{
    // Only the transition fields are taken from the layer, which serves as a carrier between the
    // two types. Its strings, effect and clip are moved out, so the caller must not read them
    // afterwards.
    Graphics::SceneRenderVisibilityTransitionStart start;
    start.show = appearing;
    start.transitionId = std::move(layer.transitionId);
    start.kind = layer.transitionKind;
    start.durationMs = layer.transitionDurationMs;
    start.direction = layer.transitionDirection;
    start.swipeIn = layer.transitionSwipeIn;
    start.color = layer.transitionColor;
    start.switchPoint = layer.transitionSwitchPoint;
    start.lumaWipePattern = layer.transitionLumaWipePattern;
    start.lumaImagePath = std::move(layer.transitionLumaImagePath);
    start.effect = std::move(layer.transitionEffect);
    start.stingerPoint = layer.stingerPoint;
    start.stingerClip = std::move(layer.stingerClip);
    return start;
}

void BuildMultiviews(const BuildContext& context, Graphics::SceneRenderState& state)
{
    state.multiviews.reserve(context.copy.multiviews.size());
    std::vector<Graphics::MultiviewRenderDefinition> multiviews;
    multiviews.reserve(context.copy.multiviews.size());
    // Found once for every multiview, through each item's source the context found.
    const bool anyShowsScenes = std::any_of(context.copy.multiviews.begin(), context.copy.multiviews.end(),
                                            [](const Core::MultiviewRecord& record) { return record.show_scenes; });
    // When no multiview shows scenes, the search is skipped and an empty set is handed on.
    const Core::SceneIdSet presetLayerScenes =
        anyShowsScenes ? Core::PresetLayerScenes(context.copy, context.itemSources) : Core::SceneIdSet{};
    for (const Core::MultiviewRecord& record : context.copy.multiviews)
    {
        Graphics::MultiviewRenderDefinition& multiview = multiviews.emplace_back();
        multiview.id = record.id;
        multiview.collectionId = record.collection_id;
        multiview.name = record.name;
        multiview.showPreview = record.show_preview;
        multiview.showProgram = record.show_program;
        multiview.showScenes = record.show_scenes;
        multiview.gridMode = record.grid_mode;
        multiview.displayOrder = record.display_order;
        std::vector<Core::MultiviewSceneRecord> scenes = Core::ResolveMultiviewScenes(context.copy, record, presetLayerScenes);
        multiview.scenes.reserve(scenes.size());
        // The resolved rows are a local list, so moving their ids out leaves the workspace copy
        // untouched.
        for (Core::MultiviewSceneRecord& scene : scenes)
        {
            multiview.scenes.push_back({std::move(scene.scene_id), scene.display_order});
        }
        std::sort(multiview.scenes.begin(), multiview.scenes.end(), Graphics::MultiviewSceneComesBefore);
        std::vector<Core::MultiviewSourceRecord> sources = Core::ResolveMultiviewSources(context.copy, record);
        multiview.sources.reserve(sources.size());
        for (Core::MultiviewSourceRecord& row : sources)
        {
            // A row whose source is not among the context's sources is dropped, so a multiview can
            // end up with fewer sources than were resolved. The lookup returns a pointer to a
            // stored pointer, hence the double dereference for the name.
            if (const Core::SourceDefinitionRecord* const* source = Lookup(context.sources, row.source_id))
            {
                multiview.sources.push_back({std::move(row.source_id), (*source)->name, row.display_order});
            }
        }
        std::sort(multiview.sources.begin(), multiview.sources.end(), Graphics::MultiviewSourceComesBefore);
    }
    // Sorting happens in the local list, and the finished definitions are then moved into the
    // state in their final order.
    std::sort(multiviews.begin(), multiviews.end(), Graphics::MultiviewComesBefore);
    for (Graphics::MultiviewRenderDefinition& multiview : multiviews)
    {
        state.multiviews.push_back(std::move(multiview));
    }
}

// Appends the definitions of one side to the list and stops at the first failure, leaving those
// already appended in place. The caller discards the list in that case. A layer whose channel
// shows no scenes still gets its definitions, with empty scene lists.
template <typename Channel, typename Layer>
RuntimeResult BuildChannelLayers(const BuildContext& context, const ChannelSide<Channel, Layer>& side,
                                 std::vector<Graphics::ChannelLayerRenderDefinition>& out)
{
    for (const Layer& layer : side.layers)
    {
        // A layer refers to its channel by the record's id, while assignments use the channel's
        // separate channel_id. A layer without a matching channel record is skipped and is no
        // error.
        const auto channel = std::find_if(side.channels.begin(), side.channels.end(),
                                          [&](const Channel& candidate) { return candidate.id == layer.channel_entity_id; });
        if (channel == side.channels.end())
        {
            continue;
        }
        std::vector<std::wstring> sceneIds =
            CollectChannelScenes(side.panelScenes, side.assignments, layer.collection_id, channel->channel_id);

        std::vector<Graphics::ChannelLayerSceneTransitionDefinition> transitions;
        transitions.reserve(sceneIds.size());
        for (const std::wstring& sceneId : sceneIds)
        {
            // The transition resolver needs the whole panel record, not just the scene id. The
            // collection is compared too, because the list holds the panel scenes of every
            // collection.
            const auto panel = std::find_if(side.panelScenes.begin(), side.panelScenes.end(),
                                            [&](const Core::SceneChannelPanelSceneRecord& candidate) {
                                                return candidate.collection_id == layer.collection_id &&
                                                       candidate.scene_id == sceneId;
                                            });
            if (panel == side.panelScenes.end())
            {
                continue;
            }
            Core::ResolvedTransition show;
            Core::ResolvedTransition hide;
            // In gives the transition that shows the layer for this scene and Out the one that
            // hides it; they are resolved separately and may differ in kind and duration.
            if (Core::CoreResult result = side.resolve(context.copy, *panel, layer, Core::TransitionDirection::In, show);
                result.Failed())
            {
                return CoreResultToRuntimeStatus(result);
            }
            if (Core::CoreResult result = side.resolve(context.copy, *panel, layer, Core::TransitionDirection::Out, hide);
                result.Failed())
            {
                return CoreResultToRuntimeStatus(result);
            }
            // A direction that resolved to no transition gives an empty id, which
            // BuildChannelLayerTransition rejects, so the build fails instead of falling back to a
            // cut. The view points into the resolved transition and is used at once.
            const auto idOf = [](const Core::ResolvedTransition& resolved) {
                return resolved.transition != nullptr ? std::wstring_view(resolved.transition->id) : std::wstring_view();
            };
            // Show and hide each start from a fresh definition, so no luma, shader or stinger
            // values carry over from one to the other.
            Graphics::ChannelLayerRenderDefinition showLayer;
            if (RuntimeResult result =
                    BuildChannelLayerTransition(context, idOf(show), show.durationMilliseconds, showLayer);
                result.Failed())
            {
                return result;
            }
            Graphics::ChannelLayerRenderDefinition hideLayer;
            if (RuntimeResult result =
                    BuildChannelLayerTransition(context, idOf(hide), hide.durationMilliseconds, hideLayer);
                result.Failed())
            {
                return result;
            }
            transitions.push_back(
                {sceneId, VisibilityStartOf(std::move(showLayer), true), VisibilityStartOf(std::move(hideLayer), false)});
        }

        // Rows are matched by collection, and those without an item scene id add nothing. The list
        // does not depend on the layout, so it is built once per layer and copied.
        std::vector<Graphics::ChannelItemSceneExclusion> exclusions;
        for (const Core::SceneChannelExcludedSceneRecord& row : side.excludedScenes)
        {
            if (row.collection_id == layer.collection_id && !row.item_scene_id.empty())
            {
                exclusions.push_back({row.scene_id, row.item_scene_id});
            }
        }

        const LayerPlacement placement = PlacementOf(layer);
        for (const Core::LayoutRecord& layout : context.copy.layouts)
        {
            if (layout.collection_id != layer.collection_id)
            {
                continue;
            }
            // The reference is valid until the next emplace_back, so all writes to the definition
            // have to happen within this pass.
            Graphics::ChannelLayerRenderDefinition& definition = out.emplace_back();
            definition.layerId = layer.id;
            definition.channelEntityId = layer.channel_entity_id;
            definition.channelId = channel->channel_id;
            definition.layoutId = layout.id;
            definition.kind = side.kind;
            definition.channelDisplayOrder = channel->display_order;
            definition.layoutWidth = layout.width;
            definition.layoutHeight = layout.height;
            definition.alpha = static_cast<std::int32_t>(layer.alpha);
            // Placement is scaled from the layer's size to the layout's, with each axis on its
            // own. A layer 1280 wide on a layout 1920 wide gives 1.5, so an x of 100 becomes 150
            // and a width of 640 becomes 960. The cast avoids integer division, and the lower
            // bound of 1 keeps a zero size from dividing by zero.
            const double scaleX = static_cast<double>(std::max(layout.width, 1u)) / std::max(layer.width, 1u);
            const double scaleY = static_cast<double>(std::max(layout.height, 1u)) / std::max(layer.height, 1u);
            definition.placementX = placement.x * scaleX;
            definition.placementY = placement.y * scaleY;
            definition.placementWidth = placement.width * scaleX;
            definition.placementHeight = placement.height * scaleY;
            // The rotation is taken over unscaled, even when the two axes scale differently.
            definition.placementRotation = placement.rotation;
            definition.sceneExclusions = exclusions;
            definition.sceneIds = sceneIds;
            definition.sceneTransitions = transitions;
            // This is the layer's own transition, written straight into the definition next to the
            // per-scene ones. It must resolve too, even if every scene has its own show and hide
            // transition.
            if (RuntimeResult result =
                    BuildChannelLayerTransition(context, layer.transition_id, layer.transition_duration_ms, definition);
                result.Failed())
            {
                return result;
            }
        }
    }
    return RuntimeOk();
}

} // namespace

// Builds overlays before underlays, so a failure on the overlay side is the one reported when both
// would fail. On failure the state already holds the multiviews but no channel layers from this
// call.
RuntimeResult BuildMultiviewsAndChannelLayers(const BuildContext& context, Graphics::SceneRenderState& state)
{
    BuildMultiviews(context, state);

    const Core::DomainSnapshot& copy = context.copy;
    std::vector<Graphics::ChannelLayerRenderDefinition> layers;
    // Upper bound of one definition per layer and layout: 2 layouts with 3 overlay and 1 underlay
    // layers reserve 8. Fewer are made when layouts belong to other collections or a layer has no
    // channel.
    layers.reserve(std::max<std::size_t>(copy.layouts.size(), 1) *
                   (copy.overlay_channel_layers.size() + copy.underlay_channel_layers.size()));
    const ChannelSide<Core::OverlayChannelRecord, Core::OverlayChannelLayerRecord> overlays{
        Graphics::ChannelLayerRenderKind::Overlay, copy.overlay_channels, copy.overlay_channel_layers,
        copy.overlay_panel_scenes, copy.overlay_scene_channel_assignments, copy.overlay_excluded_scenes,
        &Core::ResolveOverlayTransition};
    const ChannelSide<Core::UnderlayChannelRecord, Core::UnderlayChannelLayerRecord> underlays{
        Graphics::ChannelLayerRenderKind::Underlay, copy.underlay_channels, copy.underlay_channel_layers,
        copy.underlay_panel_scenes, copy.underlay_scene_channel_assignments, copy.underlay_excluded_scenes,
        &Core::ResolveUnderlayTransition};
    if (RuntimeResult result = BuildChannelLayers(context, overlays, layers); result.Failed())
    {
        return result;
    }
    if (RuntimeResult result = BuildChannelLayers(context, underlays, layers); result.Failed())
    {
        return result;
    }
    // Both sides are sorted together, so the final order comes from the comparison alone and not
    // from the order in which they were built.
    std::sort(layers.begin(), layers.end(), Graphics::ChannelLayerComesBefore);
    state.channelLayers.reserve(layers.size());
    for (Graphics::ChannelLayerRenderDefinition& layer : layers)
    {
        state.channelLayers.push_back(std::move(layer));
    }
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime::RenderStateBuildDetail

namespace Orvex::Native::Runtime
{

// Walks the panel scenes and keeps those with a matching assignment, so an assignment to a scene
// that has no panel record in the collection adds nothing.
std::vector<std::wstring> CollectChannelScenes(const std::vector<Core::SceneChannelPanelSceneRecord>& panelScenes,
                                               const std::vector<Core::SceneChannelAssignmentRecord>& assignments,
                                               std::wstring_view collectionId, std::wstring_view channelId)
{
    // The views point at the ids inside panelScenes, which avoids copying strings while sorting;
    // the ids are copied only for the returned list.
    std::vector<std::pair<std::int64_t, std::wstring_view>> shown;
    for (const Core::SceneChannelPanelSceneRecord& panel : panelScenes)
    {
        if (panel.collection_id != collectionId)
        {
            continue;
        }
        // Asks only whether a matching assignment exists, so two active assignments of one scene
        // to the same channel do not list it twice. Inactive ones are ignored.
        const bool assigned = std::any_of(assignments.begin(), assignments.end(),
                                          [&](const Core::SceneChannelAssignmentRecord& assignment) {
                                              return assignment.is_active && assignment.collection_id == collectionId &&
                                                     assignment.scene_id == panel.scene_id &&
                                                     assignment.channel_id == channelId;
                                          });
        if (assigned)
        {
            shown.emplace_back(panel.display_order, panel.scene_id);
        }
    }
    // The comparison gets the scene id along with the display order, so the id can take part in
    // the ordering as well.
    std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
        return Graphics::ChannelSceneComesBefore(a.first, a.second, b.first, b.second);
    });
    std::vector<std::wstring> sceneIds;
    sceneIds.reserve(shown.size());
    for (const auto& [order, sceneId] : shown)
    {
        sceneIds.emplace_back(sceneId);
    }
    return sceneIds;
}

} // namespace Orvex::Native::Runtime
