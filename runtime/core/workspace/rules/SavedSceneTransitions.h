#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/DomainIds.h"
#include "runtime/core/domain/DomainSnapshot.h"

namespace Orvex::Native::Core
{

// Brings the saved scene transitions into their stored form: every record normalised,
// duplicates dropped (the same id, or the same collection, kind and name ignoring case;
// the first wins), every seed transition a collection lacks added (the Zoom Blur
// spotlight seed also re-activated or renamed to a free name), one active default per
// collection (its first flagged one, else its first Fade, else its first transition),
// durations within their limits, the list sorted by collection, default first, then name;
// then every scene's spotlight transition and duration filled from its collection.
// A refused transition fails the pass and leaves the snapshot as it was.
CoreResult EnsureSavedSceneTransitions(DomainSnapshot& snapshot,
                                       DomainIdRandomSource& random = SecureDomainIdRandomSource());

} // namespace Orvex::Native::Core
