#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/DomainSnapshot.h"

#include <cstdint>
#include <string_view>

namespace Orvex::Native::Core
{

// The longest duration of a transition kind: 30 s for Browser, 60 s for every other kind.
std::int32_t SceneTransitionDurationCap(std::int32_t transitionKind) noexcept;
// 0 for a Cut, otherwise the duration capped for the kind (a stored negative value counts
// as over the cap).
std::int32_t NormalizedSceneTransitionDuration(std::int32_t transitionKind, std::int32_t durationMs) noexcept;
// 0 unless the transition is quick and not a Cut; then the capped quick duration, or the
// capped duration when the quick one is 0.
std::int32_t NormalizedQuickTransitionDuration(std::int32_t transitionKind, bool isQuick, std::int32_t quickMs,
                                               std::int32_t durationMs) noexcept;

void NormalizeShaderTransitionSettings(ShaderTransitionSettingsRecord& settings);
void NormalizeBrowserTransitionSettings(BrowserTransitionSettingsRecord& settings);
void NormalizeMoveTransitionSettings(MoveTransitionSettingsRecord& settings);

// Refuses an unusable transition and rewrites every other field into its stored form.
CoreResult NormalizeSavedSceneTransition(SavedSceneTransitionRecord& transition);

// The snapshot holds a transition with exactly that id (any collection), active when asked.
bool SavedSceneTransitionExists(const DomainSnapshot& snapshot, std::wstring_view transitionId, bool requireActive);

} // namespace Orvex::Native::Core

namespace Orvex::Native::Core
{

// Runs the saved transition normalization over an Auto Switcher item's override and
// writes the normalized values into `out`.
CoreResult NormalizeSceneTransitionOverride(const SceneTransitionOverrideRecord& stored,
                                            SceneTransitionOverrideRecord& out);
bool SceneTransitionOverridesEqual(const SceneTransitionOverrideRecord& left,
                                   const SceneTransitionOverrideRecord& right) noexcept;
// The override that plays the saved transition: its name, kind, duration (as settings
// duration) and every setting, without its id, collection, flags and quick duration.
SceneTransitionOverrideRecord SceneOverrideFromSavedTransition(const SavedSceneTransitionRecord& transition);

} // namespace Orvex::Native::Core
