/*
 * Overlays live filter parameter values on a render state, swaps whole filter chains and
 * re-derives the item sizes that depend on them. Reconcile stamps nodes and parameters with the
 * generation in which they last changed; ApplyFilterParameterPreviews asks IsAcknowledged about
 * each preview, writes those still ahead into the chains, then refreshes the extents and raises
 * the generation. Chain replacements take another path: they are queued one per owner, taken out
 * in revision order and written by ReplaceOwnerFilterChain. Sources and scenes are tested through
 * read access first, and Edit is called just for an element that has something to change.
 */
#include "FilterParameterPreviews.h"

#include "SceneItemPlacementCopy.h"
#include "SceneItemTransitions.h"
#include "composition/DisplayFeedResolution.h"
#include "composition/DynamicMotionFrame.h"
#include "composition/SoloFilterInstances.h"
#include "composition/VisualExtentMeasurement.h"
#include "composition/VisualFilterChain.h"

#include <algorithm>
#include <tuple>

namespace Orvex::Native::Graphics
{

namespace
{

using ParameterIdentities = std::map<std::wstring, std::uint64_t>;

// Each parameter hashed alone in an otherwise empty node, so that two values compare by
// one 64-bit look-up whatever their kind; a repeated name keeps its last value.
ParameterIdentities IdentitiesOf(const SceneRenderFilterNode* node)
{
    ParameterIdentities identities;
    // No node gives an empty map, so when Reconcile meets a node for the first time, each of its
    // parameters counts as changed.
    if (node == nullptr)
    {
        return identities;
    }
    // One probe serves all parameters: its other fields, the size of 1 by 1 and the still frame
    // stay constant, so two identities can differ only through the parameter itself.
    std::vector<SceneRenderFilterNode> probe(1);
    probe[0].parameters.resize(1);
    const FilterComposition::DynamicMotionFrame still{};
    for (const SceneRenderFilterParameter& parameter : node->parameters)
    {
        probe[0].parameters[0] = parameter;
        identities[parameter.key] = FilterComposition::VisualFilterChainIdentity(probe, 1, 1, nullptr, still);
    }
    return identities;
}

// The pointers lead into `nodes`, which must outlive the index and stay unresized. When an id
// occurs more than once, the last node wins.
std::map<std::wstring, const SceneRenderFilterNode*> IndexById(const std::vector<SceneRenderFilterNode>& nodes)
{
    std::map<std::wstring, const SceneRenderFilterNode*> index;
    for (const SceneRenderFilterNode& node : nodes)
    {
        index[node.id] = &node;
    }
    return index;
}

bool HasNode(const std::vector<SceneRenderFilterNode>& chain, const std::wstring& id)
{
    return std::any_of(chain.begin(), chain.end(), [&id](const SceneRenderFilterNode& node) { return node.id == id; });
}

// Covers the scene's own chain and both chains of each item, the same three places
// SetFilterParameterInState writes to. A chain added to one must be added to the other.
bool SceneHoldsNode(const SceneRenderScene& scene, const std::wstring& id)
{
    return HasNode(scene.filters, id) ||
           std::any_of(scene.items.begin(), scene.items.end(), [&id](const SceneRenderItem& item) {
               return HasNode(item.sourceFilters, id) || HasNode(item.filters, id);
           });
}

// Sets the parameter in every chain of the state that holds the node.
void SetFilterParameterInState(SceneRenderState& state, const std::wstring& id,
                               const SceneRenderFilterParameter& parameter)
{
    for (std::size_t index = 0; index < state.sources.size(); ++index)
    {
        if (HasNode(state.sources[index].filters, id))
        {
            SetFilterParameter(state.sources.Edit(index).filters, id, parameter);
        }
    }
    for (std::size_t index = 0; index < state.scenes.size(); ++index)
    {
        if (!SceneHoldsNode(state.scenes[index], id))
        {
            continue;
        }
        SceneRenderScene& scene = state.scenes.Edit(index);
        // The results are ignored: SceneHoldsNode has already found the node in at least one of
        // these chains, and a chain without it is left as it was.
        SetFilterParameter(scene.filters, id, parameter);
        for (SceneRenderItem& item : scene.items)
        {
            SetFilterParameter(item.sourceFilters, id, parameter);
            SetFilterParameter(item.filters, id, parameter);
        }
    }
}

bool SourceOwnsChain(const SceneRenderSource& source, const std::wstring& ownerId)
{
    // A source that shares another's chain answers to no Source owner, not even its own id; its
    // chain is replaced through the SharedOwner case instead.
    if (!source.sharedSourceId.empty())
    {
        return false;
    }
    // A copy of a source (grid instance, spotlight copy) takes the chain of its origin.
    return source.originSourceId.empty() ? source.id == ownerId : source.originSourceId == ownerId;
}

// Unlike a copied source, a linked item answers to two owners: with id "b" and origin "a", it
// takes updates for "b" as well as for "a".
bool ItemOwnsChain(const SceneRenderItem& item, const std::wstring& ownerId)
{
    return item.id == ownerId || item.originItemId == ownerId;
}

void SetEdgeReference(SceneRenderSource& source, const std::wstring& value)
{
    const auto found = std::find_if(source.settings.begin(), source.settings.end(),
                                    [](const SceneRenderSourceSetting& setting) {
                                        return setting.key == kVisualFilterEdgeReferenceSetting;
                                    });
    // Built afresh and assigned whole, so an existing entry of another kind becomes text and keeps
    // nothing of its former value.
    SceneRenderSourceSetting setting;
    setting.key = kVisualFilterEdgeReferenceSetting;
    setting.kind = SceneRenderValueText;
    setting.textValue = value;
    if (found == source.settings.end())
    {
        source.settings.push_back(std::move(setting));
    }
    else
    {
        *found = std::move(setting);
    }
}

} // namespace

// Returns copies, so the list can be kept as the previous nodes for Reconcile while the state
// moves on. Duplicates stay in, and the order matters: IndexById keeps the last one, so an item's
// node wins over a source's node with the same id.
std::vector<SceneRenderFilterNode> CollectFilterNodes(const SceneRenderState& state)
{
    std::vector<SceneRenderFilterNode> nodes;
    const auto append = [&nodes](const std::vector<SceneRenderFilterNode>& chain) {
        nodes.insert(nodes.end(), chain.begin(), chain.end());
    };
    for (const SceneRenderSource& source : state.sources)
    {
        append(source.filters);
    }
    for (const SceneRenderScene& scene : state.scenes)
    {
        append(scene.filters);
        for (const SceneRenderItem& item : scene.items)
        {
            append(item.sourceFilters);
            append(item.filters);
        }
    }
    return nodes;
}

bool SetFilterParameter(std::vector<SceneRenderFilterNode>& chain, const std::wstring& filterNodeId,
                        const SceneRenderFilterParameter& parameter)
{
    bool found = false;
    // Runs to the end of the chain, since each node with this id gets the value. The result tells
    // whether a node was found, not whether its value changed.
    for (SceneRenderFilterNode& node : chain)
    {
        if (node.id != filterNodeId)
        {
            continue;
        }
        found = true;
        const auto existing = std::find_if(node.parameters.begin(), node.parameters.end(),
                                           [&parameter](const SceneRenderFilterParameter& candidate) {
                                               return candidate.key == parameter.key;
                                           });
        if (existing == node.parameters.end())
        {
            node.parameters.push_back(parameter);
        }
        else
        {
            *existing = parameter;
        }
    }
    return found;
}

void FilterCommitRevisions::Reconcile(const std::vector<SceneRenderFilterNode>& previousNodes,
                                      const SceneRenderState& next)
{
    const std::vector<SceneRenderFilterNode> nextNodes = CollectFilterNodes(next);
    const auto previousById = IndexById(previousNodes);
    const auto nextById = IndexById(nextNodes);
    const std::uint64_t revision = next.generation;

    // Stamps of nodes that are gone are dropped, so a node that comes back later is stamped as new
    // rather than with its old revision.
    std::erase_if(nodeRevisions_, [&nextById](const auto& entry) { return !nextById.contains(entry.first); });
    std::erase_if(parameterRevisions_,
                  [&nextById](const auto& entry) { return !nextById.contains(entry.first.first); });

    for (const auto& [id, node] : nextById)
    {
        const auto previous = previousById.find(id);
        const SceneRenderFilterNode* before = previous == previousById.end() ? nullptr : previous->second;
        // A node is restamped when it is new, changes its kind, is switched on or off, or has no
        // stamp yet, as after Clear. A change to a parameter alone leaves the node's stamp as it
        // is.
        if (before == nullptr || before->nodeKind != node->nodeKind || before->enabled != node->enabled ||
            !nodeRevisions_.contains(id))
        {
            nodeRevisions_[id] = revision;
        }
        const ParameterIdentities was = IdentitiesOf(before);
        const ParameterIdentities now = IdentitiesOf(node);
        const auto markChanged = [&](const ParameterIdentities& from, const ParameterIdentities& to) {
            for (const auto& [name, identity] : from)
            {
                const auto other = to.find(name);
                if (other == to.end() || other->second != identity)
                {
                    parameterRevisions_[{id, name}] = revision;
                }
            }
        };
        // Both directions are needed: the first finds added and changed parameters, the second
        // removed ones. From {a, b} to {a, c} with `a` unchanged, the first pass stamps `c`, the
        // second stamps `b`, and `a` keeps its older revision.
        markChanged(now, was);
        markChanged(was, now);
    }
}

// True means the committed state already covers the preview, or its node is unknown, so it must
// not be applied. With the node stamped 5 and the parameter 8, previews at 5 and 8 are
// acknowledged and one at 9 is not. A parameter without a stamp leaves the decision to the node
// alone.
bool FilterCommitRevisions::IsAcknowledged(const FilterParameterPreviewDelta& preview) const
{
    const auto node = nodeRevisions_.find(preview.filterNodeId);
    if (node == nodeRevisions_.end() || node->second >= preview.revision)
    {
        return true;
    }
    const auto parameter = parameterRevisions_.find({preview.filterNodeId, preview.parameter.key});
    return parameter != parameterRevisions_.end() && preview.revision <= parameter->second;
}

// Overwrites unconditionally, even with a lower revision. It adds no node stamp, so previews of a
// node that has none still count as acknowledged.
void FilterCommitRevisions::SetParameterRevision(const std::wstring& filterNodeId, const std::wstring& name,
                                                 std::uint64_t revision)
{
    parameterRevisions_[{filterNodeId, name}] = revision;
}

// With no node stamps left, IsAcknowledged answers true for all previews until the next Reconcile
// stamps the nodes again.
void FilterCommitRevisions::Clear() noexcept
{
    nodeRevisions_.clear();
    parameterRevisions_.clear();
}

void ApplyLinkedItemGeometry(SceneRenderState& state)
{
    for (std::size_t index = 0; index < state.scenes.size(); ++index)
    {
        const SceneRenderScene& scene = state.scenes[index];
        if (scene.originSceneId.empty())
        {
            continue;
        }
        // The origin is looked up in the same layout as the copy, so placements never cross from
        // one layout to another. Without such a scene the copy keeps its own placements.
        const SceneRenderScene* linked = FindSceneRenderScene(state, scene.originSceneId, scene.layoutId);
        if (linked == nullptr)
        {
            continue;
        }
        // Null for an item whose origin is not in the linked scene; such an item keeps its own
        // placement.
        const auto originOf = [linked](const SceneRenderItem& item) -> const SceneRenderItem* {
            const auto found = std::find_if(linked->items.begin(), linked->items.end(),
                                            [&item](const SceneRenderItem& candidate) {
                                                return candidate.id == item.originItemId;
                                            });
            return found == linked->items.end() ? nullptr : &*found;
        };
        // Compared first, so a copy that already matches its origin is not edited at all.
        const bool changes = std::any_of(scene.items.begin(), scene.items.end(), [&](const SceneRenderItem& item) {
            const SceneRenderItem* origin = originOf(item);
            return origin != nullptr && !SamePlacement(item, *origin);
        });
        if (!changes)
        {
            continue;
        }
        // `linked` stays valid: editing one element never moves or frees another.
        SceneRenderScene& edited = state.scenes.Edit(index);
        for (SceneRenderItem& item : edited.items)
        {
            if (const SceneRenderItem* origin = originOf(item))
            {
                CopyPlacement(item, *origin);
            }
        }
    }
}

void ApplyFilterParameterPreviews(SceneRenderState& state, const FilterParameterPreviewMap& previews,
                                  const FilterCommitRevisions& revisions)
{
    // The generation ends at the highest revision applied and never goes down: at generation 10,
    // applied previews at 9 and 12 give 12. Skipped previews do not count.
    std::uint64_t revision = state.generation;
    bool applied = false;
    for (const auto& [key, preview] : previews)
    {
        if (revisions.IsAcknowledged(preview))
        {
            continue;
        }
        SetFilterParameterInState(state, preview.filterNodeId, preview.parameter);
        revision = std::max(revision, preview.revision);
        applied = true;
    }
    // A filter parameter can change how far an item reaches, so the sizes are measured once, after
    // all previews are in. With nothing applied they still hold.
    if (applied)
    {
        RefreshFilteredItemExtents(state);
    }
    state.generation = revision;
}

void RefreshFilteredItemExtents(SceneRenderState& state)
{
    // Gives `chain` something valid to point at when the source displays no scene or that scene is
    // not found.
    static const std::vector<SceneRenderFilterNode> kNoChain;
    struct Change
    {
        std::size_t item;
        std::pair<double, double> extent;
    };
    std::vector<Change> changes;
    for (std::size_t index = 0; index < state.scenes.size(); ++index)
    {
        changes.clear();
        const SceneRenderScene& scene = state.scenes[index];
        for (std::size_t itemIndex = 0; itemIndex < scene.items.size(); ++itemIndex)
        {
            const SceneRenderItem& item = scene.items[itemIndex];
            // Written as a negation so that NaN is skipped along with zero and negative sizes.
            // Skipped items keep their reference size.
            if (!(item.naturalWidth > 0.0 && item.naturalHeight > 0.0))
            {
                continue;
            }
            const SceneRenderSource* source = Composition::FindSource(state, item.sourceId);
            if (source == nullptr)
            {
                continue;
            }
            const std::vector<SceneRenderFilterNode>* chain = &kNoChain;
            // A source that displays a scene is measured with that scene's own filters too, taken
            // from the layout of the scene that holds the item.
            if (!source->displayedSceneId.empty())
            {
                if (const SceneRenderScene* nested = FindSceneRenderScene(state, source->displayedSceneId, scene.layoutId))
                {
                    chain = &nested->filters;
                }
            }
            const std::pair<double, double> extent = FilterComposition::MeasureSceneItemVisualExtent(
                *source, item, *chain, item.naturalWidth, item.naturalHeight, static_cast<double>(scene.width),
                static_cast<double>(scene.height));
            // An exact comparison: the slightest difference is written, while equal sizes leave
            // the scene unedited.
            if (extent.first != item.referenceWidth || extent.second != item.referenceHeight)
            {
                changes.push_back({itemIndex, extent});
            }
        }
        if (changes.empty())
        {
            continue;
        }
        // Writing waits until all items of the scene are measured. Changes carry indices rather
        // than pointers because they are applied to the element Edit returns.
        SceneRenderScene& edited = state.scenes.Edit(index);
        for (const Change& change : changes)
        {
            edited.items[change.item].referenceWidth = change.extent.first;
            edited.items[change.item].referenceHeight = change.extent.second;
        }
    }
}

// Keeps at most one pending update per owner kind and id. False means a newer one was already
// waiting and the given update was dropped; at equal revisions the later call wins.
bool QueueFilterChainUpdate(PendingFilterChainUpdates& pending, SceneRenderFilterChainUpdate update)
{
    // The key copies the owner id before `update` is moved from below.
    FilterChainUpdateKey key{update.ownerKind, update.ownerId};
    const auto found = pending.find(key);
    if (found == pending.end())
    {
        pending.emplace(std::move(key), std::move(update));
        return true;
    }
    if (found->second.revision > update.revision)
    {
        return false;
    }
    // The replaced update's id pairs are carried over, or they would be lost with it: pending
    // revision 5 with pair p, followed by revision 6 with pair q, leaves revision 6 with q, then
    // p.
    update.idPairs.insert(update.idPairs.end(), found->second.idPairs.begin(), found->second.idPairs.end());
    found->second = std::move(update);
    return true;
}

std::vector<SceneRenderFilterChainUpdate> TakeFilterChainUpdatesInOrder(PendingFilterChainUpdates& pending)
{
    std::vector<SceneRenderFilterChainUpdate> updates;
    updates.reserve(pending.size());
    for (auto& entry : pending)
    {
        updates.push_back(std::move(entry.second));
    }
    pending.clear();
    // The map is ordered by owner, not by age. Oldest first matters when two updates reach the
    // same item, one through its own id and one through its origin: applied in this order, the
    // newer chain stands. Kind and id settle equal revisions.
    std::stable_sort(updates.begin(), updates.end(),
                     [](const SceneRenderFilterChainUpdate& a, const SceneRenderFilterChainUpdate& b) {
                         return std::tie(a.revision, a.ownerKind, a.ownerId) <
                                std::tie(b.revision, b.ownerKind, b.ownerId);
                     });
    return updates;
}

// Replaces whole chains, without merging nodes. The generation and the items' reference sizes are
// left untouched.
void ReplaceOwnerFilterChain(SceneRenderState& state, const SceneRenderFilterChainUpdate& update)
{
    const std::wstring& owner = update.ownerId;
    const auto editSources = [&](auto owns, auto apply) {
        for (std::size_t index = 0; index < state.sources.size(); ++index)
        {
            if (owns(state.sources[index]))
            {
                apply(state.sources.Edit(index));
            }
        }
    };
    const auto editItems = [&](auto apply) {
        for (std::size_t index = 0; index < state.scenes.size(); ++index)
        {
            const SceneRenderScene& scene = state.scenes[index];
            if (std::none_of(scene.items.begin(), scene.items.end(),
                             [&owner](const SceneRenderItem& item) { return ItemOwnsChain(item, owner); }))
            {
                continue;
            }
            for (SceneRenderItem& item : state.scenes.Edit(index).items)
            {
                // Tested again per item, as one match is enough to open the scene and its other
                // items must keep their chains.
                if (ItemOwnsChain(item, owner))
                {
                    apply(item);
                }
            }
        }
    };

    switch (update.ownerKind)
    {
    case SceneRenderFilterOwnerKind::Source:
        editSources([&owner](const SceneRenderSource& source) { return SourceOwnsChain(source, owner); },
                    [&update](SceneRenderSource& source) {
                        source.filters = update.nodes;
                        // Without an edge reference in the update, the source keeps the setting it
                        // has.
                        if (update.edgeReference)
                        {
                            SetEdgeReference(source, *update.edgeReference);
                        }
                    });
        break;
    case SceneRenderFilterOwnerKind::SceneItem:
        editItems([&update](SceneRenderItem& item) { item.filters = update.nodes; });
        break;
    case SceneRenderFilterOwnerKind::Scene:
        for (std::size_t index = 0; index < state.scenes.size(); ++index)
        {
            const SceneRenderScene& scene = state.scenes[index];
            // Solo render instances are derived from their scene and follow it at the next full state.
            if (scene.renderInstance == 0 && (scene.id == owner || scene.originSceneId == owner))
            {
                state.scenes.Edit(index).filters = update.nodes;
            }
        }
        break;
    // A shared chain lives in two places, the sources that name the owner and the `sourceFilters`
    // of its items; both are written so they stay equal. The items' own `filters` are not touched.
    case SceneRenderFilterOwnerKind::SharedOwner:
        editSources([&owner](const SceneRenderSource& source) { return source.sharedSourceId == owner; },
                    [&update](SceneRenderSource& source) { source.filters = update.nodes; });
        editItems([&update](SceneRenderItem& item) { item.sourceFilters = update.nodes; });
        break;
    }
}

} // namespace Orvex::Native::Graphics
