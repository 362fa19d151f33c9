#pragma once

#include "runtime/session/RuntimeResult.h"

#include <cstdint>

namespace Orvex::Native::Core
{
struct DomainSnapshot;
} // namespace Orvex::Native::Core

namespace Orvex::Native::Runtime
{

// The frame rate of the snapshot's first active layout. Both outputs are 0 unless it
// succeeds; code 4 "An active layout is required." without an active layout, code 1
// "Active layout frame-rate settings are incomplete." when its numerator or
// denominator is not positive.
RuntimeResult ResolveActiveLayoutGraphicsFrameRate(const Core::DomainSnapshot& domain, std::uint32_t& numerator,
                                                   std::uint32_t& denominator);

} // namespace Orvex::Native::Runtime
