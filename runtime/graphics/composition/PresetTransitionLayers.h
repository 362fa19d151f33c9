#pragma once

#include "runtime/graphics/renderstate/SceneRenderState.h"

#include <array>
#include <string>
#include <vector>

// The layers of a multilayer preset change split by how they change: group [0] follows
// the preset's first transition, group [1] its second; for sliding transitions the
// groups' layers are gathered into full-canvas viewport scenes that slide as pictures.
namespace Orvex::Native::Graphics::Composition
{

struct PresetTransitionGroups
{
    // [0]: outgoing layers that become more prominent; [1]: all other outgoing layers.
    std::array<SceneRenderScene, 2> FromLayers;
    // [0]: incoming layers that are new, show other content or become more prominent;
    // [1]: all other incoming layers.
    std::array<SceneRenderScene, 2> ToLayers;
};

// Each group scene is a copy of its scene with only the items of its group, in stored order.
PresetTransitionGroups GroupPresetTransitionLayers(const SceneRenderState& fromState, const SceneRenderState& toState,
                                                   SceneRenderScene fromScene, SceneRenderScene toScene);

// How prominent a layer is on its canvas: its visible area in device units (a full-canvas
// layer scores 4) divided by 1 + its centre's squared distance from the canvas centre.
double PresetLayerProminence(const SceneRenderScene& scene, const SceneRenderItem& item);

// For sliding preset transitions: replaces the sliding groups' layers by one proxy item
// per viewport scene made (appended to `viewportScenes`), whose ids begin with idPrefix.
void PreparePresetSlideViewports(PresetTransitionGroups& groups, const MultilayerPresetRenderState& preset,
                                 const std::wstring& idPrefix, std::vector<SceneRenderScene>& viewportScenes);

} // namespace Orvex::Native::Graphics::Composition
