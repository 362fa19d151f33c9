#pragma once

#include "runtime/core/domain/DomainSnapshot.h"

#include <string_view>

namespace Orvex::Native::Core
{

// Whether the source's own filter chain (owner kind Source, exactly that id) is the same
// in both snapshots: equal length and, node by node in chain order (order, then id),
// equal id, kind, order, enabled flag, name, face analysis and parameter values.
bool SourceFilterChainEqual(const DomainSnapshot& left, const DomainSnapshot& right, std::wstring_view sourceId);

} // namespace Orvex::Native::Core
