#pragma once

#include "runtime/core/domain/DomainSnapshot.h"

#include <string_view>

namespace Orvex::Native::Core
{

// Whether a saved transition of the snapshot clashes with the candidate: the same id, or
// the same collection and kind with a name equal ignoring case. Inactive transitions
// count (a deleted transition keeps its id and name); the transition whose id equals a
// non-empty `excludedId` is skipped.
bool SavedSceneTransitionIdentityExists(const DomainSnapshot& snapshot, const SavedSceneTransitionRecord& candidate,
                                        std::wstring_view excludedId);

// Whether anything of the snapshot still plays the transition: a channel layer, a scene
// (its transition, content transition or spotlight transition), a scene item's show or
// hide transition, a panel scene's in or out transition, or a source setting that names
// it (a slide show's "transition", a dynamic media source's "contentTransition", a
// layered source's content zoom transitions).
bool SavedSceneTransitionInUse(const DomainSnapshot& snapshot, std::wstring_view transitionId);

} // namespace Orvex::Native::Core
