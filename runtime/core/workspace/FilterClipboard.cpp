/*
 * Copies an owner's filter nodes of one processing domain into the session's clipboard and pastes
 * them in place of a target owner's nodes of that domain. Visual and audio nodes have separate
 * slots, so copying one domain leaves the other slot alone. Copied nodes drop their id and owner
 * id, and paste gives each a new id and the target owner. Copy works under a StateLock and paste
 * inside RunEdit, and paste leaves the slot filled so that it can be used again.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "runtime/core/filters/FilterCatalog.h"
#include "runtime/core/workspace/FilterChainComparison.h"

#include <algorithm>

namespace Orvex::Native::Core
{
namespace
{

// A range test, so it relies on the known kinds being numbered without gaps between these two
// ends.
bool KnownOwnerKind(FilterNodeOwnerKind kind) noexcept
{
    return kind >= FilterNodeOwnerKinds::Source && kind <= FilterNodeOwnerKinds::SceneItemAsSource;
}

// Copy and paste pick the audio slot for anything that is not Visual, so other values must be
// turned away here first.
bool KnownDomain(FilterProcessingDomain domain) noexcept
{
    return domain == FilterProcessingDomain::Visual || domain == FilterProcessingDomain::Audio;
}

// Nodes of unknown kinds belong to no domain.
bool NodeOfDomain(std::wstring_view nodeKind, FilterProcessingDomain domain)
{
    const auto entry = FindCoreFilter(nodeKind);
    return entry != nullptr && entry->domain == domain;
}

bool InChain(const FilterNodeRecord& node, FilterNodeOwnerKind ownerKind, std::wstring_view ownerId) noexcept
{
    return node.owner_kind == ownerKind && node.owner_id == ownerId;
}

// The argument checks copy and paste share, before the mutex is taken.
CoreResult CheckClipboardArguments(FilterNodeOwnerKind ownerKind, std::wstring_view ownerId,
                                   FilterProcessingDomain domain)
{
    if (!KnownOwnerKind(ownerKind))
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core filter clipboard owner kind is not recognized.");
    }
    if (!KnownDomain(domain))
    {
        return CoreFailure(CoreErrorCode::InvalidArgument,
                           L"Core filter clipboard processing domain is not recognized.");
    }
    return WorkspaceSession::RequireNonEmpty(ownerId, L"filterClipboard.ownerId");
}

} // namespace

// The slot is assigned only after every check has passed, so a failed copy keeps the earlier
// clipboard content and reports a count of 0.
CoreResult WorkspaceSession::CopyFilterChain(FilterNodeOwnerKind ownerKind, std::wstring_view ownerId,
                                             FilterProcessingDomain domain, std::uint64_t& copiedCount)
{
    copiedCount = 0;
    if (CoreResult result = CheckClipboardArguments(ownerKind, ownerId, domain); result.Failed())
    {
        return result;
    }
    const StateLock lock(*this);
    if (!FilterOwnerExistsLocked(state_, ownerKind, ownerId))
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core filter clipboard owner was not found.");
    }
    std::vector<const FilterNodeRecord*> chain;
    for (const FilterNodeRecord& node : state_.filter_nodes)
    {
        if (InChain(node, ownerKind, ownerId) && NodeOfDomain(node.node_kind, domain))
        {
            chain.push_back(&node);
        }
    }
    // Must come before the copying, because each copy's display order is taken from its position.
    SortByChainOrder(chain);
    if (chain.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidState,
                           L"Core filter clipboard cannot copy an empty processing-domain chain.");
    }
    std::vector<FilterNodeRecord> copies;
    copies.reserve(chain.size());
    for (const FilterNodeRecord* node : chain)
    {
        // Strips what ties the node to its old chain and numbers the copies from 0, so display
        // orders 2, 5 and 9 become 0, 1 and 2. The owner kind stays in the copy, but paste
        // overwrites it.
        FilterNodeRecord copy = *node;
        copy.id.clear();
        copy.owner_id.clear();
        copy.display_order = static_cast<std::int64_t>(copies.size());
        copies.push_back(std::move(copy));
    }
    (domain == FilterProcessingDomain::Visual ? visualFilterClipboard_ : audioFilterClipboard_) = std::move(copies);
    copiedCount = chain.size();
    return CoreOk();
}

// Replaces the target's nodes of this domain instead of adding to them. The count stays 0 unless
// the whole paste, including ValidateState, succeeds.
CoreResult WorkspaceSession::PasteFilterChain(FilterNodeOwnerKind ownerKind, std::wstring_view ownerId,
                                              FilterProcessingDomain domain, std::uint64_t& pastedCount)
{
    pastedCount = 0;
    if (CoreResult result = CheckClipboardArguments(ownerKind, ownerId, domain); result.Failed())
    {
        return result;
    }
    return RunEdit([&] {
        if (!FilterOwnerExistsLocked(state_, ownerKind, ownerId))
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core filter clipboard target owner was not found.");
        }
        const std::vector<FilterNodeRecord>& slot =
            domain == FilterProcessingDomain::Visual ? visualFilterClipboard_ : audioFilterClipboard_;
        if (slot.empty())
        {
            return CoreFailure(CoreErrorCode::InvalidState,
                               L"Core filter clipboard has no chain for the requested processing domain.");
        }
        // Every entry is checked before the erase below, so an unsuitable clipboard does not cost
        // the target its existing nodes.
        for (const FilterNodeRecord& entry : slot)
        {
            if (!NodeOfDomain(entry.node_kind, domain))
            {
                return CoreFailure(CoreErrorCode::InvalidState,
                                   L"Core filter clipboard contains a node from another processing domain.");
            }
            // Checked against the target's owner kind, which can differ from the kind the nodes
            // were copied from.
            if (CoreResult result = ValidateFilterNodeAdmission(ownerKind, entry.node_kind); result.Failed())
            {
                return result;
            }
            if (CoreResult result = ValidateFilterParameterValues(entry.node_kind, entry.parameters); result.Failed())
            {
                return result;
            }
        }
        // The target's nodes of the other domain and of unknown kinds stay, since NodeOfDomain is
        // false for them.
        std::erase_if(state_.filter_nodes, [&](const FilterNodeRecord& node) {
            return InChain(node, ownerKind, ownerId) && NodeOfDomain(node.node_kind, domain);
        });
        // Finds the first order after the remaining nodes, so the pasted ones follow them in their
        // copied sequence. With remaining orders 1 and 4, the pasted nodes get 5, 6 and so on;
        // with none remaining they start at 0.
        std::int64_t next = 0;
        for (const FilterNodeRecord& node : state_.filter_nodes)
        {
            if (InChain(node, ownerKind, ownerId))
            {
                next = std::max(next, node.display_order + 1);
            }
        }
        for (const FilterNodeRecord& entry : slot)
        {
            // Works on a copy so that the slot's entry keeps its blank ids for the next paste.
            FilterNodeRecord node = entry;
            node.id = NewDomainId(L"flt");
            if (node.id.empty())
            {
                return CoreFailure(CoreErrorCode::InternalError,
                                   L"Core filter clipboard could not generate a replacement node id.");
            }
            node.owner_kind = ownerKind;
            node.owner_id = std::wstring(ownerId);
            node.display_order = next++;
            state_.filter_nodes.push_back(std::move(node));
        }
        NormalizeFilterNodeOrder(ownerKind, ownerId);
        if (CoreResult result = ValidateState(); result.Failed())
        {
            return result;
        }
        pastedCount = slot.size();
        return CoreOk();
    });
}

// The flags are filled by position, visual first and then audio. They describe the moment of the
// call, so a paste must still handle an empty slot.
WorkspaceSession::FilterClipboardFlags WorkspaceSession::FilterClipboardState() const
{
    const StateLock lock(*this);
    return {!visualFilterClipboard_.empty(), !audioFilterClipboard_.empty()};
}

} // namespace Orvex::Native::Core
