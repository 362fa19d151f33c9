#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/DomainSnapshot.h"

#include <string_view>

namespace Orvex::Native::Core
{

// True when `tabId` is "stab_all_" followed by exactly `collectionId`: the tab that
// lists every scene of the collection.
bool IsAllSceneTabId(std::wstring_view tabId, std::wstring_view collectionId) noexcept;

// Checks the scene tabs, their memberships and each collection's tab settings; the
// first broken rule is returned (code 6 with a "sceneTabs.error" key).
CoreResult ValidateSceneTabs(const DomainSnapshot& snapshot);

} // namespace Orvex::Native::Core
