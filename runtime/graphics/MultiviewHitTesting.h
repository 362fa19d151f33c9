#pragma once

#include "runtime/graphics/renderstate/SceneRenderState.h"

#include <cstdint>
#include <string>

// Which cell of a multiview window lies under a point of the window.
namespace Orvex::Native::Graphics
{

struct MultiviewHitTestRequest
{
    std::wstring multiviewId; // empty: the state's best multiview
    std::wstring layoutId;
    double x = 0.0; // window pixels
    double y = 0.0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t page = 0;    // of the paged grid kinds 4 to 6
    bool sourceBadges = false; // source cells are hit on their corner badge only
};

// Clears both ids, then fills the scene id for a scene cell hit without badges or the
// source id for a source badge hit. The first cell under the point ends the search.
// True when an id was written; a point that is not finite or an empty window hits
// nothing.
bool HitTestMultiviewCell(const SceneRenderState& state, const MultiviewHitTestRequest& request,
                          std::wstring& sceneId, std::wstring& sourceId);

} // namespace Orvex::Native::Graphics
