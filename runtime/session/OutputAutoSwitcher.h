#pragma once

// Where the program returns once a before-end switcher has played and its outputs have
// stopped: the first visible user scene of the collection, as the scene list shows it.

#include "runtime/core/domain/DomainSnapshot.h"

namespace Orvex::Native::Runtime
{

// Hidden, system-managed and type 3 scenes never qualify, nor (in grouped mode) scenes
// of collapsed groups; at the basic level background and fixed-source scenes come after
// all others. Grouped scenes sort by their group's order and name. Null when none.
const Core::SceneRecord* ChooseOutputAutoSwitcherReturnScene(const Core::DomainSnapshot& domain,
                                                             const Core::CollectionRecord& collection);

} // namespace Orvex::Native::Runtime
