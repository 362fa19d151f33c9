#pragma once

#include "runtime/graphics/renderstate/SceneRenderState.h"

#include <cstddef>
#include <optional>
#include <string>

// The building blocks of the animations the graphics session lays over the presented
// render state: finding a scene of a layout, turning the start of a show or hide effect
// into the running effect at one moment, putting it on an item, and drawing one version
// of a scene as a move or as an entering/leaving effect from another version. They hold
// no state; every transition kind (items, arrangements, presets, channel layers, guest
// screens, spotlights) uses them on the render thread.
namespace Orvex::Native::Graphics
{

// The first scene of the state whose id and layout id both equal the given ones (code
// unit comparison, no fallback to another layout); null when there is none.
const SceneRenderScene* FindSceneRenderScene(const SceneRenderState& state, const std::wstring& sceneId,
                                             const std::wstring& layoutId);
// The position of that scene in the state's scene list, for editing it in place.
std::optional<std::size_t> FindSceneRenderSceneIndex(const SceneRenderState& state, const std::wstring& sceneId,
                                                     const std::wstring& layoutId);

// The first item of the scene with that id, or null.
const SceneRenderItem* FindSceneItem(const SceneRenderScene& scene, const std::wstring& id);

// The running effect of `start` at `progress`: active, progress clamped to 0..1, the
// switch point to 0.01..0.99, the luma softness and the stinger cut point to 0..1; the
// other effect parameters as the start holds them. The start's id, length and scene
// lists are not part of the running effect.
SceneRenderVisibilityTransition MakeVisibilityTransition(const SceneRenderVisibilityTransitionStart& start,
                                                         double progress);

// Puts the running effect on the item; nothing else of the item changes.
void ApplyItemVisibilityTransition(SceneRenderItem& item, const SceneRenderItemVisibilityTransition& transition);

// Draws `target` as a move from `fromScene` into target's own items at `progress`: the
// move plan's items (with their group members) replace or join target's items in plan
// order, and every item the plan does not carry is hidden.
void ApplySceneItemMoveTransition(const SceneRenderState& state, SceneRenderScene& target,
                                  const SceneRenderScene& fromScene, const GraphicsMoveTransitionSettings& settings,
                                  double progress);

// Draws `target` as `fromScene` changing into it under one effect: items that are new
// or whose spotlight framing changed enter, items that went away or changed leave as
// copies whose ids begin with `keyPrefix`. At a progress of 0 or less target simply
// shows fromScene's items.
void ApplySceneItemVisibilityEffects(SceneRenderScene& target, const SceneRenderScene& fromScene,
                                     SceneRenderVisibilityTransition transition, const std::wstring& keyPrefix);

} // namespace Orvex::Native::Graphics
