/*
 * Decides whether one source has the same filter chain in two snapshots by collecting pointers to
 * its nodes, sorting them and comparing them pairwise.
 */
#include "runtime/core/workspace/FilterChainComparison.h"

#include <algorithm>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

// The pointers refer into the snapshot's filter_nodes, so they are valid only while that vector is
// unchanged.
std::vector<const FilterNodeRecord*> SourceChain(const DomainSnapshot& snapshot, std::wstring_view sourceId)
{
    std::vector<const FilterNodeRecord*> chain;
    for (const FilterNodeRecord& node : snapshot.filter_nodes)
    {
        if (node.owner_kind == FilterNodeOwnerKinds::Source && node.owner_id == sourceId)
        {
            chain.push_back(&node);
        }
    }
    // Sorting makes the result independent of the order in which nodes are stored.
    SortByChainOrder(chain);
    return chain;
}

// The owner fields are left out because SourceChain has already selected on them.
bool SameNode(const FilterNodeRecord& left, const FilterNodeRecord& right)
{
    return left.id == right.id && left.node_kind == right.node_kind && left.display_order == right.display_order &&
           left.is_enabled == right.is_enabled && left.name == right.name &&
           left.face_analysis == right.face_analysis && left.parameters == right.parameters;
}

} // namespace

bool SourceFilterChainEqual(const DomainSnapshot& left, const DomainSnapshot& right, std::wstring_view sourceId)
{
    const auto leftChain = SourceChain(left, sourceId);
    const auto rightChain = SourceChain(right, sourceId);
    // Passing both ends makes chains of different length unequal. Two empty chains are equal.
    return std::equal(leftChain.begin(), leftChain.end(), rightChain.begin(), rightChain.end(),
                      [](const FilterNodeRecord* a, const FilterNodeRecord* b) { return SameNode(*a, *b); });
}

} // namespace Orvex::Native::Core
