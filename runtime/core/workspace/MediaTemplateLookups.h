#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <string_view>

// Lookups shared by the edits of motion template assignments and of their layout states.
namespace Orvex::Native::Core
{

// Success when the source exists and is a dynamic media source; otherwise the failure
// with `missingKey` (not found) or `wrongTypeKey` (another type).
CoreResult CheckDynamicMediaSource(const DomainSnapshot& snapshot, std::wstring_view sourceId,
                                   const wchar_t* missingKey, const wchar_t* wrongTypeKey);

// The first assignment with that id, or null (the editable form of the lookup in
// WorkspaceLookups.h).
DynamicMediaTemplateRecord* FindDynamicMediaTemplate(DomainSnapshot& snapshot, std::wstring_view id) noexcept;

} // namespace Orvex::Native::Core
