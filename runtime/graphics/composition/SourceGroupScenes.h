#pragma once

#include "runtime/graphics/renderstate/SceneRenderState.h"

#include <optional>
#include <string>

// Scenes rewritten before they are drawn: the synthetic scene of a source group, the
// canvas editing view of a group, and a scene reduced to its spotlight item.
namespace Orvex::Native::Graphics::Composition
{

// The group item's direct children on a canvas of the group's own size (at most 16384
// a side). Throws GraphicsException when the size is not finite or too large.
SceneRenderScene BuildSourceGroupScene(const SceneRenderScene& scene, const SceneRenderItem& groupItem);

// The scene a group source shows in the layout; throws GraphicsException when there is none.
SceneRenderScene SourceGroupScene(const SceneRenderState& state, const SceneRenderSource& groupSource,
                                  const std::wstring& layoutId);

// The group canvas with the edited item placed as its pending canvas edit proposes; no
// scene when the source has no edit or is not a group.
std::optional<SceneRenderScene> SourceCanvasEditScene(const SceneRenderState& state, const std::wstring& sourceId,
                                                      const std::wstring& layoutId);

// Marks the items that belong to the scene's spotlight item.
void PrepareSpotlightScene(SceneRenderScene& scene);

// Frames the spotlight item to fill the canvas, hides the unrelated items and draws
// the spotlighted companions above it.
void ApplySpotlightFraming(SceneRenderScene& scene);

} // namespace Orvex::Native::Graphics::Composition
