#pragma once

#include "runtime/graphics/renderstate/SceneRenderState.h"

#include <string>
#include <unordered_set>

// How often each source with a dynamic motion filter has appeared on program or preview;
// the filter restarts its entrance animation when the count grows.
namespace Orvex::Native::Graphics
{

// Carries the counts of `committed` over to `next` (unless they are one state), drops
// sources `next` lacks and counts each motion source that newly shows on program or
// preview once. `programSources` and `previewSources` hold what showed at the last
// update and are replaced.
void UpdateSourceMotionAppearances(SceneRenderState& next, const SceneRenderState& committed,
                                   std::unordered_set<std::wstring>& programSources,
                                   std::unordered_set<std::wstring>& previewSources);

} // namespace Orvex::Native::Graphics
