/*
 * Prepares what the renderer needs to draw virtual sets and multilayer presets. The map builders
 * decide which source each scene item shows, with an empty value standing for an item that shows
 * none, and a later step can redirect self-mapped entries to their workspace items. The preset
 * part turns each projected preset into a render record with an in and an out transition. It
 * animates only when the selection differs from the one last shown, and a transition that cannot
 * be built is recorded and replaced by a plain block, so the preset is still appended.
 */
#include "runtime/session/RenderStateVirtualSets.h"

#include "runtime/core/scenes/TransitionResolution.h"
#include "runtime/session/BrowserPresetContentTransition.h"
#include "runtime/session/RenderStateVisibilityTransitions.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <optional>

namespace Orvex::Native::Runtime
{
namespace
{

constexpr std::int32_t kBrowserTransitionKind = 10;
constexpr std::int32_t kShaderTransitionKind = 9;
constexpr std::int32_t kShaderZoomIn = 7;
constexpr std::int32_t kShaderZoomOut = 8;
constexpr wchar_t kPresetTransitionOperation[] = L"Preset content transition";

// The plain block that a preset gets when nothing animates or its transition cannot be built:
// shown, with all else at its defaults.
Graphics::SceneRenderVisibilityTransitionStart FreshBlock()
{
    Graphics::SceneRenderVisibilityTransitionStart start;
    start.show = true;
    return start;
}

} // namespace

// For callers without an item index: one is built for this call and passed on.
SceneItemTextMap BuildItemSourceMap(const Core::DomainSnapshot& workingCopy,
                                    const Core::VirtualSets::AssignmentRoutes& routes,
                                    const SceneItemTextMap& previewMap)
{
    const Core::VirtualSets::SceneItemIndex items(workingCopy.scene_items);
    return BuildItemSourceMap(workingCopy, routes, previewMap, items);
}

SceneItemTextMap BuildItemSourceMap(const Core::DomainSnapshot& workingCopy,
                                    const Core::VirtualSets::AssignmentRoutes& routes,
                                    const SceneItemTextMap& previewMap,
                                    const Core::VirtualSets::SceneItemIndex& items)
{
    // Positions from an index over other items would point at the wrong records. In that case the
    // overload above builds a matching index and starts again.
    if (!items.IndexesAllOf(workingCopy.scene_items))
    {
        return BuildItemSourceMap(workingCopy, routes, previewMap);
    }
    SceneItemTextMap map;
    map.reserve(routes.LayerAssets.size() + routes.AssetLayers.size());
    // Assets go in first with an empty value. Since try_emplace never overwrites, an id that is
    // both an asset and a layer stays empty.
    for (const auto& [asset, layer] : routes.AssetLayers)
    {
        map.try_emplace(asset);
    }
    // Layers are few against the items: each is looked up once; the first item of an
    // id decides whether it is enabled.
    for (const auto& [layer, asset] : routes.LayerAssets)
    {
        // A layer without an asset, or one that is not among the items, gets no entry at all,
        // which differs from the empty entry of a disabled layer.
        const std::size_t position = asset.empty() ? Core::VirtualSets::SceneItemIndex::npos : items.PositionOf(layer);
        if (position == Core::VirtualSets::SceneItemIndex::npos)
        {
            continue;
        }
        if (!items.Item(position).is_enabled)
        {
            map.try_emplace(layer);
            continue;
        }
        // The preview map can replace the asset: for layer L with asset A, an entry A to P gives L
        // to P, and no entry gives L to A.
        const auto original = previewMap.find(asset);
        map.try_emplace(layer, original != previewMap.end() ? original->second : asset);
    }
    return map;
}

void LeadPresetMapToWorkspaceItems(SceneItemTextMap& presetMap,
                                   const std::unordered_map<std::wstring, std::wstring>& studioItemOrigins)
{
    if (studioItemOrigins.empty())
    {
        return;
    }
    for (auto& [key, value] : presetMap)
    {
        // Only an entry that maps to itself is redirected. With origin s to w, the entry s to s
        // becomes s to w, while s to x keeps its explicit target. Keys are never changed, so the
        // loop can write as it goes.
        if (value != key)
        {
            continue;
        }
        if (const auto origin = studioItemOrigins.find(key); origin != studioItemOrigins.end())
        {
            value = origin->second;
        }
    }
}

// Resolves one direction of a preset change. `appearing` selects the direction for the built
// transition, the default zoom and the browser runtime id. Every path returns a usable start, so
// callers need no failure check.
PresetContentTransition ResolvePresetContentTransition(const PresetTransitionContext& context,
                                                       const Core::VirtualSets::ProjectedPreset& preset,
                                                       bool animates, std::wstring_view transitionId, bool appearing)
{
    PresetContentTransition result{FreshBlock(), 0};
    if (!animates)
    {
        return result;
    }
    const Core::SavedSceneTransitionRecord* saved = nullptr;
    if (context.workingCopy != nullptr)
    {
        const auto& transitions = context.workingCopy->saved_scene_transitions;
        // The id alone is not enough: a record of another collection or an inactive one counts as
        // missing and leads to the shader zoom. The pointer found here leads into the working
        // copy, which must stay unchanged until the start is built.
        const auto found = std::find_if(transitions.begin(), transitions.end(),
                                        [&](const Core::SavedSceneTransitionRecord& record) {
                                            return record.id == transitionId &&
                                                   record.collection_id == preset.CollectionId && record.is_active;
                                        });
        saved = found == transitions.end() ? nullptr : &*found;
    }
    if (saved == nullptr)
    {
        // Without a saved transition a preset change zooms through the shader.
        result.start.kind = kShaderTransitionKind;
        // A named zoom overrides the direction: trn_shader_zoom_out gives preset 8 even when
        // appearing. With any other id, appearing gives 7 and disappearing gives 8.
        if (transitionId == L"trn_shader_zoom_in")
        {
            result.start.effect.shaderPreset = kShaderZoomIn;
        }
        else if (transitionId == L"trn_shader_zoom_out")
        {
            result.start.effect.shaderPreset = kShaderZoomOut;
        }
        else
        {
            result.start.effect.shaderPreset = appearing ? kShaderZoomIn : kShaderZoomOut;
        }
        return result;
    }
    // Set before building, so the saved easing is returned even if the start falls back to the
    // plain block.
    result.easing = static_cast<std::uint32_t>(saved->easing);
    Core::ResolvedTransition resolved;
    resolved.transition = saved;
    // The duration comes from the preset, not from the saved transition.
    resolved.durationMilliseconds = preset.Duration;
    std::optional<Graphics::SceneRenderVisibilityTransitionStart> start;
    if (RuntimeResult built =
            BuildSceneItemVisibilityTransitionStart(resolved, appearing, context.stingerClipResolver, start);
        built.Failed())
    {
        RecordTransitionRuntimeFailure(kPresetTransitionOperation, built);
        return result;
    }
    // No start without a failure is a valid answer: the plain block is returned and nothing is
    // recorded.
    if (!start)
    {
        return result;
    }
    if (start->kind == kBrowserTransitionKind)
    {
        // A web-page transition needs its browser runtime prepared first.
        const std::wstring runtimeId = BrowserPresetRuntimeId(preset.ItemId, appearing);
        // A missing callback counts as a failure. `result.start` is not replaced until preparation
        // succeeds, so a browser transition that is not ready never reaches the render state.
        const RuntimeResult prepared =
            context.prepareBrowser
                ? context.prepareBrowser(*start, runtimeId)
                : MakeResult(RuntimeCode::Failed, UiMessage(L"native.ApplicationSession.382b715f0e64"));
        if (prepared.Failed())
        {
            RecordTransitionRuntimeFailure(kPresetTransitionOperation, prepared);
            return result;
        }
    }
    result.start = std::move(*start);
    return result;
}

void AppendMultilayerPresetStates(const std::vector<Core::VirtualSets::ProjectedPreset>& presets,
                                  const std::map<std::wstring, std::wstring>& shownSelections,
                                  const PresetTransitionContext& context, Graphics::SceneRenderState& state)
{
    state.multilayerPresets.reserve(state.multilayerPresets.size() + presets.size());
    for (const Core::VirtualSets::ProjectedPreset& preset : presets)
    {
        Graphics::MultilayerPresetRenderState rendered;
        rendered.targetId = preset.SceneId;
        rendered.presetId = preset.ItemId;
        rendered.selection = preset.ActiveId;
        rendered.durationMs = static_cast<std::int32_t>(preset.Duration);
        const auto shown = shownSelections.find(preset.ItemId);
        // A preset not shown before has no selection to change from and does not animate. Shown A,
        // active B and duration 300 animate; shown B, active B or a duration of 0 do not.
        const bool animates = shown != shownSelections.end() && shown->second != preset.ActiveId && preset.Duration != 0;
        // Both directions are resolved even when nothing animates; each then yields the plain
        // block with easing 0, so the record is always filled.
        PresetContentTransition in =
            ResolvePresetContentTransition(context, preset, animates, preset.ZoomInTransitionId, true);
        PresetContentTransition out =
            ResolvePresetContentTransition(context, preset, animates, preset.ZoomOutTransitionId, false);
        rendered.firstTransition = std::move(in.start);
        rendered.firstTransitionParameter = in.easing;
        rendered.secondTransition = std::move(out.start);
        rendered.secondTransitionParameter = out.easing;
        state.multilayerPresets.push_back(std::move(rendered));
    }
}

} // namespace Orvex::Native::Runtime
