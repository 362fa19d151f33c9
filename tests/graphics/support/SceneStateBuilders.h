#pragma once

#include "runtime/graphics/renderstate/DisplayRecords.h"
#include "runtime/graphics/renderstate/SceneRenderState.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Render states of a few sources and scenes of the layout "L", for the scene
// preparation and drawing tests.
namespace Orvex::Tests::Graphics
{

inline Orvex::Native::Graphics::SceneRenderSource Source(std::wstring id, std::int32_t type = 0)
{
    Orvex::Native::Graphics::SceneRenderSource source;
    source.id = std::move(id);
    source.sourceType = type;
    return source;
}

// A 16 × 8 scene of the layout "L".
inline Orvex::Native::Graphics::SceneRenderScene Scene(std::wstring id,
                                                       std::vector<Orvex::Native::Graphics::SceneRenderItem> items)
{
    Orvex::Native::Graphics::SceneRenderScene scene;
    scene.id = std::move(id);
    scene.layoutId = L"L";
    scene.width = 16;
    scene.height = 8;
    scene.items = std::move(items);
    return scene;
}

// The program and preview show the scene "main"; the state's revision is 3.
inline Orvex::Native::Graphics::SceneRenderState
StateWith(std::vector<Orvex::Native::Graphics::SceneRenderSource> sources,
          std::vector<Orvex::Native::Graphics::SceneRenderScene> scenes)
{
    Orvex::Native::Graphics::SceneRenderState state;
    state.generation = 3;
    state.layoutId = L"L";
    state.programSceneId = L"main";
    state.previewSceneId = L"main";
    Orvex::Native::Graphics::SharedList<Orvex::Native::Graphics::SceneRenderSource> sourceList;
    for (auto& source : sources)
    {
        sourceList.push_back(std::move(source));
    }
    state.sources = std::move(sourceList);
    Orvex::Native::Graphics::SharedList<Orvex::Native::Graphics::SceneRenderScene> sceneList;
    for (auto& scene : scenes)
    {
        sceneList.push_back(std::move(scene));
    }
    state.scenes = std::move(sceneList);
    return state;
}

inline Orvex::Native::Graphics::DisplayFeedDescriptor ProgramFeed()
{
    Orvex::Native::Graphics::DisplayFeedDescriptor feed;
    feed.kind = 2;
    return feed;
}

} // namespace Orvex::Tests::Graphics
