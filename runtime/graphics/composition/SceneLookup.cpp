/*
 * Finds a scene by id with a linear walk over the state's scenes and hands back a pointer into
 * state.scenes, so a result is good only while that container is left unchanged.
 */
#include "SceneLookup.h"

namespace Orvex::Native::Graphics::Composition
{

const SceneRenderScene* FindScene(const SceneRenderState& state, const std::wstring& sceneId)
{
    if (sceneId.empty())
    {
        return nullptr;
    }
    const SceneRenderScene* any = nullptr;
    for (const SceneRenderScene& scene : state.scenes)
    {
        if (scene.id != sceneId)
        {
            continue;
        }
        if (state.layoutId.empty() || scene.layoutId == state.layoutId)
        {
            return &scene;
        }
        // Keep the first match from another layout but go on looking: a later scene on the active
        // layout still wins over it.
        if (any == nullptr)
        {
            any = &scene;
        }
    }
    return any;
}

const SceneRenderScene* FindScene(const SceneRenderState& state, const std::wstring& layoutId,
                                  const std::wstring& sceneId)
{
    if (sceneId.empty())
    {
        return nullptr;
    }
    if (layoutId.empty())
    {
        return FindScene(state, sceneId);
    }
    for (const SceneRenderScene& scene : state.scenes)
    {
        if (scene.id == sceneId && scene.layoutId == layoutId)
        {
            return &scene;
        }
    }
    return nullptr;
}

} // namespace Orvex::Native::Graphics::Composition
