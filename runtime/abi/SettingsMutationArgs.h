#pragma once

// The copy of a host's list of setting mutations into setting snapshots, shared by the
// settings set, save and protected setting exports.

#include "orvex/runtime/core_settings.h"
#include "runtime/core/persistence/PersistenceSession.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Orvex::Native::Runtime
{

// Element by element in order; the first element that fails its check ends the copy
// with its code 1 status, which the caller returns without reaching the session. A
// count of 0 gives an empty list.
std::optional<OrvexRuntimeStatus> CopyCoreSettingMutations(const OrvexRuntimeCoreSettingMutationArg* elements,
                                                           std::uint64_t count,
                                                           std::vector<Core::SettingSnapshot>& settings);

} // namespace Orvex::Native::Runtime
