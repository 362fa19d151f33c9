#pragma once

// The render-state refresh's steps for virtual sets and multilayer layouts: the item
// source map the build reads, the preset map leading studio copies back to their
// workspace items, and the multilayer preset states with their content transitions.

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/virtualsets/PresetProjections.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/graphics/renderstate/SceneRenderState.h"
#include "runtime/session/RenderStateBuild.h"
#include "runtime/session/RuntimeResult.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Orvex::Native::Runtime
{

// Per item, what the build shows in its place: every asset item maps to the empty text
// (its picture shows through its layer); every layer item with an asset maps to that
// asset, led back through `previewMap` when the asset is a preview copy, or to the
// empty text while the layer is disabled. The first value of an id stays.
SceneItemTextMap BuildItemSourceMap(const Core::DomainSnapshot& workingCopy,
                                    const Core::VirtualSets::AssignmentRoutes& routes,
                                    const SceneItemTextMap& previewMap);
// The same with an index of the working copy's items (the routes' own); an index that
// does not cover every item is not used.
SceneItemTextMap BuildItemSourceMap(const Core::DomainSnapshot& workingCopy,
                                    const Core::VirtualSets::AssignmentRoutes& routes,
                                    const SceneItemTextMap& previewMap,
                                    const Core::VirtualSets::SceneItemIndex& items);

// Entries of the multilayer preset map that name their own item and stand for a studio
// copy now name the workspace item the copy was made from.
void LeadPresetMapToWorkspaceItems(SceneItemTextMap& presetMap,
                                   const std::unordered_map<std::wstring, std::wstring>& studioItemOrigins);

// The transition one side of a preset change plays, and its easing.
struct PresetContentTransition
{
    Graphics::SceneRenderVisibilityTransitionStart start;
    std::uint32_t easing = 0;
};

// Prepares a web-page transition of a preset change under its runtime id
// ("preset:" + preset id + ":in" or ":out"); a failure keeps the change a cut.
using PresetBrowserTransitionPreparation =
    std::function<RuntimeResult(Graphics::SceneRenderVisibilityTransitionStart& start, const std::wstring& runtimeId)>;

// What a preset's content transitions are resolved against.
struct PresetTransitionContext
{
    const Core::DomainSnapshot* workingCopy = nullptr;
    StingerClipResolver stingerClipResolver;
    PresetBrowserTransitionPreparation prepareBrowser;
};

// The in (`appearing`) or out transition of a preset change: a cut unless the preset
// animates; the saved transition of that id in the preset's collection when there is
// one (a failure to build or prepare it is reported and leaves a cut); otherwise the
// zoom shader in or out.
PresetContentTransition ResolvePresetContentTransition(const PresetTransitionContext& context,
                                                       const Core::VirtualSets::ProjectedPreset& preset,
                                                       bool animates, std::wstring_view transitionId, bool appearing);

// Appends one preset state per projected preset, in order: its target, preset id,
// selection and duration, and its in and out transitions, which animate only when the
// graphics session shows another selection of the preset (`shownSelections`) and the
// duration is not 0.
void AppendMultilayerPresetStates(const std::vector<Core::VirtualSets::ProjectedPreset>& presets,
                                  const std::map<std::wstring, std::wstring>& shownSelections,
                                  const PresetTransitionContext& context, Graphics::SceneRenderState& state);

} // namespace Orvex::Native::Runtime
