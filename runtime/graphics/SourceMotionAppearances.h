#pragma once

#include "runtime/graphics/renderstate/SceneRenderState.h"

#include <string>
#include <unordered_set>

// How often each source with a dynamic motion filter has appeared on program or preview;
// the filter restarts its entrance animation when the count grows.
namespace Orvex::Native::Graphics
{

class SourceMotionAppearances
{
public:
    // Carries the counts of `committed` over to `next` (unless they are one state), drops
    // sources `next` lacks and counts each motion source that newly shows on program or
    // preview once.
    void Update(SceneRenderState& next, const SceneRenderState& committed);

    void Clear() noexcept;

    const std::unordered_set<std::wstring>& ProgramSources() const noexcept { return program_; }
    const std::unordered_set<std::wstring>& PreviewSources() const noexcept { return preview_; }

private:
    std::unordered_set<std::wstring> program_;
    std::unordered_set<std::wstring> preview_;
};

} // namespace Orvex::Native::Graphics
