#pragma once

#include "runtime/graphics/renderstate/SceneRenderState.h"

#include <string>

namespace Orvex::Native::Graphics::Composition
{

// The scene of that id: on the active layout first, else the first of any layout;
// null for an empty id or none.
const SceneRenderScene* FindScene(const SceneRenderState& state, const std::wstring& sceneId);

// The first scene of that id on the layout, with no fallback to other layouts; an empty
// layout id falls back to the form above.
const SceneRenderScene* FindScene(const SceneRenderState& state, const std::wstring& layoutId,
                                  const std::wstring& sceneId);

} // namespace Orvex::Native::Graphics::Composition
