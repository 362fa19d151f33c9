#pragma once

#include "runtime/graphics/renderstate/SceneRenderState.h"

#include <algorithm>
#include <cstddef>
#include <string>

// Look-ups of the session's render-state steps: exact ids, no fallback to other layouts.
namespace Orvex::Native::Graphics
{

// The index of the first scene whose id and layout id both equal the given ones, or the
// size of the list.
inline std::size_t FindSceneRenderSceneIndex(const SharedList<SceneRenderScene>& scenes, const std::wstring& sceneId,
                                             const std::wstring& layoutId)
{
    const auto found = std::find_if(scenes.begin(), scenes.end(), [&](const SceneRenderScene& scene) {
        return scene.id == sceneId && scene.layoutId == layoutId;
    });
    return static_cast<std::size_t>(found - scenes.begin());
}

// The first scene whose id and layout id both equal the given ones, or null.
inline const SceneRenderScene* FindSceneRenderScene(const SceneRenderState& state, const std::wstring& sceneId,
                                                    const std::wstring& layoutId)
{
    const std::size_t index = FindSceneRenderSceneIndex(state.scenes, sceneId, layoutId);
    return index < state.scenes.size() ? &state.scenes[index] : nullptr;
}

} // namespace Orvex::Native::Graphics
