#pragma once

#include "runtime/core/domain/DomainSnapshot.h"

#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{

// Appends, without repeats and without empty ids, every source id that a row outside the
// source definitions refers to, over the whole workspace (every collection): fixed scene
// sources, source-reference filter parameters, scene item sources and shared sources,
// source feeds and input audio tracks of outputs, trigger scopes and action targets, and
// multiview sources. Ids already in `ids` stay and are not repeated.
void AddExternallyReferencedSourceIds(const DomainSnapshot& snapshot, std::vector<std::wstring>& ids);

// Whether the source id is among those references (exact comparison).
bool SourceDefinitionHasExternalReferences(const DomainSnapshot& snapshot, std::wstring_view sourceId);

} // namespace Orvex::Native::Core
