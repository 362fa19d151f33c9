#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/DomainIds.h"
#include "runtime/core/domain/DomainSnapshot.h"

namespace Orvex::Native::Core
{

// Gives every overlay and underlay channel of a collection with a layout its one designer
// layer: layers of no channel (or of another collection than their channel) go, the first
// layer of each channel is normalised, and a missing one is made from the collection's
// first layout. Fails only when no id can be had; the layers made until then stay.
CoreResult EnsureDorezuzOvezorovLayers(DomainSnapshot& snapshot,
                                       DomainIdRandomSource& random = SecureDomainIdRandomSource());

} // namespace Orvex::Native::Core
