#pragma once

#include "runtime/graphics/renderstate/SceneRenderState.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Filter parameter values shown before the workspace has saved them, the bookkeeping that
// tells when a committed render state carries a previewed value, and the filter chains
// that editors replace between two full render states.
namespace Orvex::Native::Graphics
{

// (filter node id, parameter name).
using FilterParameterKey = std::pair<std::wstring, std::wstring>;

// One previewed parameter value.
struct FilterParameterPreviewDelta
{
    std::wstring filterNodeId;
    SceneRenderFilterParameter parameter;
    std::uint64_t revision = 0; // the revision of the render state that will carry the value; never 0
};

using FilterParameterPreviewMap = std::map<FilterParameterKey, FilterParameterPreviewDelta>;

// A copy of every filter node of the state: each source's chain in order, then per scene
// its own chain followed, per item, by the item's source chain and then its own chain.
std::vector<SceneRenderFilterNode> CollectFilterNodes(const SceneRenderState& state);

// In every node of the chain with that id, replaces the parameter of the same name or
// appends it when the node has none. Returns whether a node had the id.
bool SetFilterParameter(std::vector<SceneRenderFilterNode>& chain, const std::wstring& filterNodeId,
                        const SceneRenderFilterParameter& parameter);

// Per filter node and per parameter, the revision of the committed state that last
// changed it; a preview is acknowledged once the committed state carries its value.
class FilterCommitRevisions
{
public:
    // Records what changed from the nodes of the previous committed state to the new
    // state, at the new state's revision, and forgets nodes the new state lacks.
    void Reconcile(const std::vector<SceneRenderFilterNode>& previousNodes, const SceneRenderState& next);

    // The committed state already carries what the preview shows (or no longer has its node).
    bool IsAcknowledged(const FilterParameterPreviewDelta& preview) const;

    // Records that the committed state carries the parameter from `revision` on.
    void SetParameterRevision(const std::wstring& filterNodeId, const std::wstring& name, std::uint64_t revision);

    void Clear() noexcept;

private:
    std::map<std::wstring, std::uint64_t> nodeRevisions_;
    std::map<FilterParameterKey, std::uint64_t> parameterRevisions_;
};

// Gives the items of a scene that copies another (its origin scene on the same layout)
// the placement of their origin items; their natural size stays their own.
void ApplyLinkedItemGeometry(SceneRenderState& state);

// Lays the previews that `revisions` does not acknowledge over the state, in key order,
// remeasures filtered items when any applied and raises the state's revision to the
// newest applied preview. Only the sources and scenes that hold a previewed node are
// copied.
void ApplyFilterParameterPreviews(SceneRenderState& state, const FilterParameterPreviewMap& previews,
                                  const FilterCommitRevisions& revisions);

// Remeasures the visual extent of every item with a natural size whose source is in the
// state; only scenes whose extents change are copied.
void RefreshFilteredItemExtents(SceneRenderState& state);

// Pending filter chain updates, one per (owner kind, owner id).
using FilterChainUpdateKey = std::pair<SceneRenderFilterOwnerKind, std::wstring>;
using PendingFilterChainUpdates = std::map<FilterChainUpdateKey, SceneRenderFilterChainUpdate>;

// Keeps the update unless one of a higher revision is pending for its owner; a kept
// update inherits the acknowledged pairs of the one it replaces, after its own.
// Returns whether the update was kept.
bool QueueFilterChainUpdate(PendingFilterChainUpdates& pending, SceneRenderFilterChainUpdate update);

// The updates in the order they apply: revision, then owner kind, then owner id.
std::vector<SceneRenderFilterChainUpdate> TakeFilterChainUpdatesInOrder(PendingFilterChainUpdates& pending);

// Gives the owner's chains in the state the update's nodes (and a source its edge
// reference setting). Owners the state lacks change nothing.
void ReplaceOwnerFilterChain(SceneRenderState& state, const SceneRenderFilterChainUpdate& update);

} // namespace Orvex::Native::Graphics
