#pragma once

#include "runtime/graphics/SceneArrangementTransitions.h"
#include "runtime/graphics/composition/PresetTransitionLayers.h"
#include "runtime/graphics/renderstate/SceneRenderState.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Preset changes of multilayer groups drawn over several frames: the group's old and
// new layers are shown together, each of the two layer groups with its own effect (cut,
// move, slide or a show/hide effect), until the committed layers take over. Render
// thread only.
namespace Orvex::Native::Graphics
{

// One running preset change of a group on one layout version of its scene.
struct MultilayerPresetTransition
{
    std::uint64_t startFrame = 0;
    std::uint64_t durationFrames = 1;
    MultilayerPresetRenderState preset; // the newly selected preset's state
    Composition::PresetTransitionGroups groups;
    // The scenes the old layers show through nested groups, and the slide viewports,
    // kept so they can be drawn after the committed state has dropped them.
    std::vector<SceneRenderScene> nestedScenes;
};

// By (preset group id, layout id).
using MultilayerPresetTransitionMap = std::map<std::pair<std::wstring, std::wstring>, MultilayerPresetTransition>;

// Called with a state about to replace `committed`: drops the transitions of groups
// that are gone and starts one, from the look `presented` draws now, for every group
// (already in the committed state) whose selected preset changes, once per layout
// version of its scene. Throws GraphicsException when a group's extent cannot be
// composed; what was erased or started until then stays.
void RetargetMultilayerPresetTransitions(MultilayerPresetTransitionMap& transitions,
                                         const SceneRenderState& committed, const SceneRenderState& presented,
                                         const SceneRenderState& next, std::uint64_t frame, TransitionFrameRate rate);

// Draws the running transitions onto `presented` (only the animated scenes are copied)
// and drops finished ones and those whose scene or group item is gone.
void ApplyMultilayerPresetTransitions(MultilayerPresetTransitionMap& transitions, SceneRenderState& presented,
                                      std::uint64_t frame);

// The full slide of a preset side: direction 1 left, 2 right, 3 up, 4 down across a
// canvas of that size; (0, 0) for any other direction. At eased progress e the old
// layers are offset by e times it and the new ones by (e - 1) times it.
std::pair<double, double> PresetSlideVector(std::int32_t direction, std::uint32_t width,
                                            std::uint32_t height) noexcept;

} // namespace Orvex::Native::Graphics
