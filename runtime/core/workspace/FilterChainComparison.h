#pragma once

#include "runtime/core/domain/DomainSnapshot.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{

// Sorts node pointers into chain order: display order, then id (code units, shorter first).
template <typename NodePointer> void SortByChainOrder(std::vector<NodePointer>& nodes)
{
    std::sort(nodes.begin(), nodes.end(), [](const FilterNodeRecord* left, const FilterNodeRecord* right) {
        if (left->display_order != right->display_order)
        {
            return left->display_order < right->display_order;
        }
        return left->id < right->id;
    });
}

// Whether the source's own filter chain (owner kind Source, exactly that id) is the same
// in both snapshots: equal length and, node by node in chain order (order, then id),
// equal id, kind, order, enabled flag, name, face analysis and parameter values.
bool SourceFilterChainEqual(const DomainSnapshot& left, const DomainSnapshot& right, std::wstring_view sourceId);

} // namespace Orvex::Native::Core
