/*
 * Edits the filter chains held in state_.filter_nodes, one flat list in which a chain is the set
 * of records sharing an owner kind and owner id, ordered by display_order. The mutating methods
 * run their bodies through RunEdit, find the node by id and finish with ValidateState, whose
 * result becomes the result of the edit. Adding, removing or moving a node also normalizes the
 * order of the chain concerned. ValidateFilterNodeParameter stands apart: it is const, takes the
 * state lock itself and tests a value on copies without storing it.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/filters/FilterCatalog.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/FilterChainComparison.h"
#include "runtime/core/workspace/GroupKinds.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"

#include <algorithm>

namespace Orvex::Native::Core
{
namespace
{

constexpr std::size_t kMaximumFilterNameLength = 256;

// Accepts 1 to 256 wchar_t units, none of them a control character and at least one not a space,
// so three blanks are refused while "a b" passes. Nothing is trimmed, so outer spaces stay in the
// name that gets stored.
bool ValidFilterName(std::wstring_view name)
{
    if (name.empty() || name.size() > kMaximumFilterNameLength)
    {
        return false;
    }
    bool visible = false;
    for (const wchar_t c : name)
    {
        if (Text::IsWideControl(c))
        {
            return false;
        }
        // One non-space character settles this flag, but the loop runs on because a later control
        // character must still reject the name.
        visible = visible || !Text::IsWideSpace(c);
    }
    return visible;
}

// Replaces the value with the same parameter id, or appends it.
void PutParameter(std::vector<FilterParameterValueRecord>& values, const FilterParameterValueRecord& value)
{
    // Only the first match is replaced. It keeps its place in the list, while a value with a new
    // id goes to the end.
    const auto found = std::find_if(values.begin(), values.end(), [&](const FilterParameterValueRecord& existing) {
        return existing.parameter_id == value.parameter_id;
    });
    if (found == values.end())
    {
        values.push_back(value);
    }
    else
    {
        *found = value;
    }
}

// Takes the raw stored number, so a value that matches none of the three kinds simply yields
// false.
bool AcceptsSelectedFaceBlur(std::uint32_t type) noexcept
{
    return type == SourceTypeValue(SourceType::Video) || type == SourceTypeValue(SourceType::Image) ||
           type == SourceTypeValue(SourceType::DynamicMedia);
}

} // namespace

// Takes no lock itself; the edits in these files call it on state_ from inside RunEdit. An owner
// kind not listed in the switch counts as having no owner.
bool FilterOwnerExistsLocked(const DomainSnapshot& snapshot, FilterNodeOwnerKind ownerKind, std::wstring_view ownerId)
{
    switch (ownerKind)
    {
    case FilterNodeOwnerKinds::Source:
        return FindSourceDefinition(snapshot, ownerId) != nullptr;
    case FilterNodeOwnerKinds::SceneItem:
    // The owner id of this kind is a scene item id, not the id of the source behind the item.
    case FilterNodeOwnerKinds::SceneItemAsSource:
        return FindSceneItemById(snapshot, ownerId) != nullptr;
    case FilterNodeOwnerKinds::Scene:
        return FindSceneById(snapshot, ownerId) != nullptr;
    // Audio owners are not looked up in the snapshot: a non-empty id is enough, so true does not
    // prove that such an input or mix has a record.
    case FilterNodeOwnerKinds::AudioInput:
    case FilterNodeOwnerKinds::AudioMix:
        return !ownerId.empty();
    default:
        return false;
    }
}

// The pointer refers to an element of state_.filter_nodes, so adding or erasing nodes can
// invalidate it. Callers copy what they need, or search again by id, after such a change.
FilterNodeRecord* WorkspaceSession::FindFilterNode(std::wstring_view nodeId)
{
    const auto found = std::find_if(state_.filter_nodes.begin(), state_.filter_nodes.end(),
                                    [&](const FilterNodeRecord& node) { return node.id == nodeId; });
    return found == state_.filter_nodes.end() ? nullptr : &*found;
}

// Appends an enabled node with the default parameters of its kind to the end of the owner's chain.
// The output is filled before the final validation, so callers should read it only when the result
// is a success.
CoreResult WorkspaceSession::CreateFilterNode(FilterNodeOwnerKind ownerKind, std::wstring_view ownerId,
                                              std::wstring_view nodeKind, FilterNodeRecord& created)
{
    return RunEdit([&] {
        // The range test relies on Source being the lowest owner kind and SceneItemAsSource the
        // highest; a new kind outside these ends would be refused here.
        if (ownerKind < FilterNodeOwnerKinds::Source || ownerKind > FilterNodeOwnerKinds::SceneItemAsSource)
        {
            return CoreFailure(CoreErrorCode::InvalidArgument, L"Core filter owner kind is not recognized.");
        }
        if (CoreResult result = RequireNonEmpty(ownerId, L"filter.ownerId"); result.Failed())
        {
            return result;
        }
        if (CoreResult result = RequireNonEmpty(nodeKind, L"filter.nodeKind"); result.Failed())
        {
            return result;
        }
        if (CoreResult result = ValidateFilterNodeAdmission(ownerKind, nodeKind); result.Failed())
        {
            return result;
        }
        if (!FilterOwnerExistsLocked(state_, ownerKind, ownerId))
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core filter owner was not found.", std::wstring(ownerId));
        }
        if (nodeKind == SelectedFaceBlurFilterKind)
        {
            // The pointer stays null for owner kinds other than Source, so the one test below
            // refuses both a wrong kind of owner and a source that is not video, image or dynamic
            // media.
            const SourceDefinitionRecord* source =
                ownerKind == FilterNodeOwnerKinds::Source ? FindSourceDefinition(state_, ownerId) : nullptr;
            if (source == nullptr || !AcceptsSelectedFaceBlur(source->source_type_value))
            {
                return Localization::Failure(CoreErrorCode::InvalidState, L"native.WorkspaceSession.ac013501445a");
            }
        }
        NormalizeFilterNodeOrder(ownerKind, ownerId);
        // Ends up one past the highest order in the chain: orders 0, 1 and 2 give 3, and an empty
        // chain gives 0.
        std::int64_t order = 0;
        for (const FilterNodeRecord& node : state_.filter_nodes)
        {
            if (node.owner_kind == ownerKind && node.owner_id == ownerId)
            {
                order = std::max(order, node.display_order + 1);
            }
        }
        FilterNodeRecord node;
        node.id = NewDomainId(L"flt");
        if (node.id.empty())
        {
            return CoreFailure(CoreErrorCode::InternalError, L"Core domain could not generate a filter node id.");
        }
        node.owner_kind = ownerKind;
        node.owner_id = std::wstring(ownerId);
        node.node_kind = std::wstring(nodeKind);
        node.display_order = order;
        node.is_enabled = true;
        if (CoreResult result = BuildDefaultFilterParameterValues(nodeKind, node.parameters); result.Failed())
        {
            return result;
        }
        // Kept separately because the node is moved from on the next line, and the stored record
        // is looked up again after the order has been normalized.
        const std::wstring id = node.id;
        state_.filter_nodes.push_back(std::move(node));
        NormalizeFilterNodeOrder(ownerKind, ownerId);
        created = *FindFilterNode(id);
        return ValidateState();
    });
}

CoreResult WorkspaceSession::RemoveFilterNode(std::wstring_view nodeId)
{
    return RunEdit([&] {
        const FilterNodeRecord* node = FindFilterNode(nodeId);
        if (node == nullptr)
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core filter node was not found for remove.",
                               std::wstring(nodeId));
        }
        // The owner is copied out before the erase, because afterwards the pointer no longer
        // refers to this record, and the normalizing still needs both values.
        const FilterNodeOwnerKind ownerKind = node->owner_kind;
        const std::wstring ownerId = node->owner_id;
        // Subtracting data() turns the pointer into an index, which erase needs as an iterator:
        // the third record gives begin() + 2.
        state_.filter_nodes.erase(state_.filter_nodes.begin() + (node - state_.filter_nodes.data()));
        NormalizeFilterNodeOrder(ownerKind, ownerId);
        return ValidateState();
    });
}

// Reorders a list of pointers to the nodes of one chain, then writes the resulting positions back
// into the records as display_order.
CoreResult WorkspaceSession::MoveFilterNode(std::wstring_view nodeId, DomainMoveKind move)
{
    return RunEdit([&] {
        const FilterNodeRecord* node = FindFilterNode(nodeId);
        if (node == nullptr)
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core filter node was not found for move.",
                               std::wstring(nodeId));
        }
        const FilterNodeOwnerKind ownerKind = node->owner_kind;
        const std::wstring ownerId = node->owner_id;
        NormalizeFilterNodeOrder(ownerKind, ownerId);
        // These pointers refer to elements of state_.filter_nodes, so nothing may be added to or
        // erased from that list while the chain is in use. They are gathered after the first
        // normalizing and used up before the second.
        std::vector<FilterNodeRecord*> chain;
        for (FilterNodeRecord& candidate : state_.filter_nodes)
        {
            if (candidate.owner_kind == ownerKind && candidate.owner_id == ownerId)
            {
                chain.push_back(&candidate);
            }
        }
        SortByChainOrder(chain);
        const auto at = std::find_if(chain.begin(), chain.end(),
                                     [&](const FilterNodeRecord* candidate) { return candidate->id == nodeId; });
        if (at == chain.end())
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core filter node was not found in its order.");
        }
        const std::size_t count = chain.size();
        const std::size_t current = static_cast<std::size_t>(at - chain.begin());
        const std::size_t target = MovedPosition(current, count, move);
        // Must be read before the erase, which invalidates the iterator.
        FilterNodeRecord* moving = *at;
        chain.erase(at);
        // The target counts positions with the moving node already taken out. Moving B to 2 in A B
        // C D first leaves A C D, then gives A C B D.
        chain.insert(chain.begin() + static_cast<std::ptrdiff_t>(target), moving);
        for (std::size_t i = 0; i < chain.size(); ++i)
        {
            chain[i]->display_order = static_cast<std::int64_t>(i);
        }
        NormalizeFilterNodeOrder(ownerKind, ownerId);
        return ValidateState();
    });
}

// The name is tested before the node is looked up, so a bad name yields InvalidArgument even when
// the id is unknown too.
CoreResult WorkspaceSession::RenameFilterNode(std::wstring_view nodeId, std::wstring_view name)
{
    return RunEdit([&] {
        if (!ValidFilterName(name))
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument,
                                         L"filters.rename.invalid.WorkspaceSession.context2");
        }
        FilterNodeRecord* node = FindFilterNode(nodeId);
        if (node == nullptr)
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"filters.rename.missing");
        }
        node->name = std::wstring(name);
        return ValidateState();
    });
}

CoreResult WorkspaceSession::SetFilterNodeEnabled(std::wstring_view nodeId, bool enabled)
{
    return RunEdit([&] {
        FilterNodeRecord* node = FindFilterNode(nodeId);
        if (node == nullptr)
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core filter node was not found for enabled-state update.",
                               std::wstring(nodeId));
        }
        node->is_enabled = enabled;
        return ValidateState();
    });
}

CoreResult WorkspaceSession::SetFilterNodeParameter(std::wstring_view nodeId, const FilterParameterValueRecord& value)
{
    return RunEdit([&] {
        FilterNodeRecord* node = FindFilterNode(nodeId);
        if (node == nullptr)
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core filter node was not found for parameter update.",
                               std::wstring(nodeId));
        }
        if (CoreResult result = RequireNonEmpty(value.parameter_id, L"filter.parameterId"); result.Failed())
        {
            return result;
        }
        // The change is tried on a copy, so a failed normalization or validation returns with the
        // node's own parameters untouched.
        std::vector<FilterParameterValueRecord> values = node->parameters;
        PutParameter(values, value);
        // Normalizing comes first, so validation judges exactly the values that will be stored.
        // Both steps get the full parameter set, not just the changed value.
        if (CoreResult result = NormalizeFilterParameterValues(node->node_kind, values); result.Failed())
        {
            return result;
        }
        if (CoreResult result = ValidateFilterParameterValues(node->node_kind, values); result.Failed())
        {
            return result;
        }
        node->parameters = std::move(values);
        return ValidateState();
    });
}

// A dry run of a parameter change. Unlike SetFilterNodeParameter it requires the filter's catalog
// domain to match the one given, and it does not normalize the set before validating it.
CoreResult WorkspaceSession::ValidateFilterNodeParameter(std::wstring_view nodeId,
                                                         const FilterParameterValueRecord& value,
                                                         FilterProcessingDomain domain) const
{
    if (domain != FilterProcessingDomain::Visual && domain != FilterProcessingDomain::Audio)
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.83ea7f83e0007ee5");
    }
    if (CoreResult result = RequireNonEmpty(value.parameter_id, L"filter.parameterId"); result.Failed())
    {
        return result;
    }
    std::wstring kind;
    std::vector<FilterParameterValueRecord> values;
    {
        // The lock covers only the copying of kind and parameters. The catalog lookup and the
        // validation use these copies, so the answer holds for the node as it was at that moment.
        const StateLock lock(*this);
        const auto node = std::find_if(state_.filter_nodes.begin(), state_.filter_nodes.end(),
                                       [&](const FilterNodeRecord& candidate) { return candidate.id == nodeId; });
        if (node == state_.filter_nodes.end())
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"native.0a47bcface8e52c0");
        }
        kind = node->node_kind;
        values = node->parameters;
    }
    const auto entry = FindCoreFilter(kind);
    // A kind missing from the catalog and a kind of the other domain give the same failure.
    if (entry == nullptr || entry->domain != domain)
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.8ccaab6296586769");
    }
    PutParameter(values, value);
    return ValidateFilterParameterValues(kind, values);
}

} // namespace Orvex::Native::Core
