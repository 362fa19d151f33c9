#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/DomainSnapshot.h"

#include <string_view>

namespace Orvex::Native::Core
{

// The stored form of a proposed render profile: texts trimmed, the id `existingId` (or
// the record's own, or a new "render" id), a unique name, five preset ids that each name
// a known option unless a direct section overrides it. Without `keepBuiltIn` the profile
// is a plain custom one (no default mark, scope 0, target kind 1, no subtype, tier 0).
// `out` is written even on failure; callers use it only on success.
CoreResult NormalizeRenderProfile(const DomainSnapshot& snapshot, const RenderProfileRecord& record,
                                  std::wstring_view existingId, bool keepBuiltIn, RenderProfileRecord& out);

} // namespace Orvex::Native::Core
