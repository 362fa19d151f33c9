#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/DomainSnapshot.h"

namespace Orvex::Native::Core
{

// Success when no scene syncs its transforms and no scene names a duplicate source;
// otherwise the duplicate-source links must form a forest within each collection.
ORVEX_EXPORT CoreResult ValidateSceneTransformSync(const DomainSnapshot& snapshot);

// Copies the per-layout geometry of every synchronised item from its counterpart in the
// origin scene, origins first, and marks those items and their enclosing groups
// transform_sync_locked (every other item is cleared). On a failure the changes made so
// far stay.
ORVEX_EXPORT CoreResult SynchronizeSceneTransforms(DomainSnapshot& snapshot);

} // namespace Orvex::Native::Core
