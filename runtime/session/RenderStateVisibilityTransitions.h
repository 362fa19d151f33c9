#pragma once

// The show and hide transitions of scene items, guest screens and spotlights as the
// render thread plays them, and the diagnostics of a transition step that failed.

#include "runtime/core/scenes/TransitionResolution.h"
#include "runtime/graphics/renderstate/TransitionRecords.h"
#include "runtime/session/RenderStateBuild.h"
#include "runtime/session/RuntimeResult.h"

#include <optional>
#include <string_view>

namespace Orvex::Native::Runtime
{

// Copies a shader transition's settings into the effect parameters; false, changing
// nothing, when either of its colours does not parse.
bool ApplyShaderTransitionSettings(const Core::ShaderTransitionSettingsRecord& shader,
                                   Graphics::GraphicsTransitionEffectParameters& effect);

// The visibility transition of a resolved saved transition: `start` is emptied first and
// left empty for an immediate change (no saved transition, a cut or 0 ms); otherwise it
// carries every parameter the render thread needs, with the resolved duration. A colour
// that does not parse, a luma wipe without its image and a stinger without a clip
// resolver (or one that fails) are failures, and `start` stays empty.
RuntimeResult BuildSceneItemVisibilityTransitionStart(
    const Core::ResolvedTransition& resolved, bool appearing, const StingerClipResolver& stingerClipResolver,
    std::optional<Graphics::SceneRenderVisibilityTransitionStart>& start);

// Leaves a breadcrumb and a diagnostic report of a failed transition step under the
// component "Native Transitions" ("Transition operation" for an empty operation, "A
// transition operation failed." for an empty message). Nothing for a success; never
// throws.
void RecordTransitionRuntimeFailure(std::wstring_view operation, const RuntimeResult& status) noexcept;

} // namespace Orvex::Native::Runtime
