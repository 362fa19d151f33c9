#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/DomainSnapshot.h"

namespace Orvex::Native::Core
{

// Gives every item of every scene, scene by scene in the order of the snapshot, its
// default state on each layout of its scene's collection where it has none, and applies
// the single-active group rule to each scene that gained a state. The same result as
// `WorkspaceSession::EnsureSceneItemLayoutStatesForScene` over every scene, with every
// record looked up through an index built once for the pass. A failure ends the pass at
// that item, with the states added so far kept.
CoreResult EnsureEverySceneItemLayoutState(DomainSnapshot& state);

} // namespace Orvex::Native::Core
