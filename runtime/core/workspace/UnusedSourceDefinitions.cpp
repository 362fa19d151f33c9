/*
 * Counts, tests and deletes source definitions that have no external references. Apart from the
 * cleanup after an item removal, the public methods work on the collection of the active layout.
 * Bulk counting and bulk deletion pick their sources through UnusedSourceIds, so both follow the
 * same test. Counts and queries take the StateLock themselves, deletions run inside RunEdit, and
 * the methods ending in Locked take no lock of their own. Replay sources are left out on each of
 * these paths.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/workspace/GroupKinds.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/RemovalCascades.h"
#include "runtime/core/workspace/rules/SourceReferences.h"

#include <algorithm>
#include <set>
#include <unordered_set>

namespace Orvex::Native::Core
{
namespace
{

constexpr std::uint32_t kReplaySourceType = SourceTypeValue(SourceType::Replay);

// The keys an operation reports when it finds no active layout or no collection for it.
struct ActiveCollectionKeys
{
    // Both are plain pointers, so the texts must outlive the call; string literals do.
    const wchar_t* noActiveLayout;
    const wchar_t* noCollection;
};

// The collection of the first active layout.
CoreResult FindCleanupCollection(const DomainSnapshot& snapshot, const ActiveCollectionKeys& keys,
                                 std::wstring& collectionId)
{
    // collectionId is written on success alone. A layout that names a missing collection is
    // reported with a key of its own.
    const LayoutRecord* layout = FindActiveLayout(snapshot);
    if (layout == nullptr)
    {
        return Localization::Failure(CoreErrorCode::NotFound, keys.noActiveLayout);
    }
    if (FindCollectionById(snapshot, layout->collection_id) == nullptr)
    {
        return Localization::Failure(CoreErrorCode::NotFound, keys.noCollection);
    }
    collectionId = layout->collection_id;
    return CoreOk();
}

// Gathers the references once into a set, so that testing many sources costs one lookup apiece.
// Repeated ids fold into one entry.
std::unordered_set<std::wstring> ExternalReferences(const DomainSnapshot& snapshot)
{
    std::vector<std::wstring> ids;
    AddExternallyReferencedSourceIds(snapshot, ids);
    return {std::make_move_iterator(ids.begin()), std::make_move_iterator(ids.end())};
}

// The unused sources of the collection in snapshot order, of one type when one is given.
std::vector<std::wstring> UnusedSourceIds(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                          std::optional<std::uint32_t> sourceType)
{
    const std::unordered_set<std::wstring> referenced = ExternalReferences(snapshot);
    std::vector<std::wstring> ids;
    for (const SourceDefinitionRecord& source : snapshot.source_definitions)
    {
        // Without a type the list takes in all types but Replay. Asking for Replay gives an empty
        // list, because the two type tests then exclude each other.
        if (source.collection_id == collectionId && !source.id.empty() &&
            source.source_type_value != kReplaySourceType &&
            (!sourceType || source.source_type_value == *sourceType) && !referenced.contains(source.id))
        {
            ids.push_back(source.id);
        }
    }
    return ids;
}

// Counts what the deletions of the collection would take; a Replay type counts none.
CoreResult CountUnusedSources(const DomainSnapshot& snapshot, const ActiveCollectionKeys& keys,
                              std::optional<std::uint32_t> sourceType, std::uint64_t& count)
{
    std::wstring collectionId;
    if (CoreResult result = FindCleanupCollection(snapshot, keys, collectionId); result.Failed())
    {
        return result;
    }
    // An empty optional is unequal to the Replay type, so a count over all types goes on. For
    // Replay the count is not written, which is why callers set it to 0 first. A missing layout is
    // still reported, since that check comes earlier.
    if (sourceType != kReplaySourceType)
    {
        count = UnusedSourceIds(snapshot, collectionId, sourceType).size();
    }
    return CoreOk();
}

} // namespace

// Deletes without asking whether the sources are in use or of the Replay type; callers have to
// settle that first and call ValidateState afterwards. Filter nodes and dynamic content of the
// sources go along with them, so they are not left behind without an owner.
void WorkspaceSession::DeleteSourceDefinitionsLocked(const std::vector<std::wstring>& sourceIds)
{
    const std::unordered_set<std::wstring> removed(sourceIds.begin(), sourceIds.end());
    RemoveFilterNodesOfOwners(state_, sourceIds, {}, {});
    RemoveDynamicContentForSources(state_, sourceIds);
    std::erase_if(state_.source_definitions,
                  [&](const SourceDefinitionRecord& source) { return removed.contains(source.id); });
}

CoreResult WorkspaceSession::CountUnusedSourceDefinitionsInActiveCollection(std::uint64_t& count) const
{
    const StateLock lock(*this);
    // Set before the first check, so a failed call leaves 0 and not an old number.
    count = 0;
    return CountUnusedSources(state_, {L"native.dd4b4dc4a60ec715", L"native.WorkspaceSession.c10078ab153c"},
                              std::nullopt, count);
}

// A type that no source of the collection has gives 0 and success, as does Replay.
CoreResult WorkspaceSession::CountUnusedSourceDefinitionsInActiveCollectionByType(std::uint32_t sourceType,
                                                                                  std::uint64_t& count) const
{
    const StateLock lock(*this);
    count = 0;
    return CountUnusedSources(state_, {L"native.WorkspaceSession.ffc6a0e70223", L"native.WorkspaceSession.684a2fc4102b"},
                              sourceType, count);
}

// Success with unused set to false means that the source is in use or is a Replay source. A source
// that belongs elsewhere is a failure, not a false.
CoreResult WorkspaceSession::IsSourceDefinitionUnusedInActiveCollection(std::wstring_view sourceId,
                                                                        bool& unused) const
{
    const StateLock lock(*this);
    unused = false;
    if (IsBlank(sourceId))
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.959e3456bf459412");
    }
    std::wstring collectionId;
    if (CoreResult result =
            FindCleanupCollection(state_, {L"native.WorkspaceSession.b38c49eb8cd0", L"native.WorkspaceSession.f468b9b63cb6"},
                                  collectionId);
        result.Failed())
    {
        return result;
    }
    const SourceDefinitionRecord* source = FindSourceDefinition(state_, sourceId);
    if (source == nullptr)
    {
        return Localization::Failure(CoreErrorCode::NotFound, L"native.1d48c05a9dad9947");
    }
    const bool replay = source->source_type_value == kReplaySourceType;
    if (source->collection_id == collectionId)
    {
        unused = !replay && !SourceDefinitionHasExternalReferences(state_, sourceId);
        return CoreOk();
    }
    // A Replay source may have no collection at all. It is accepted here and leaves unused at
    // false, whereas another source without a collection falls through to the failure.
    if (source->collection_id.empty() && replay)
    {
        return CoreOk();
    }
    return CoreFailure(CoreErrorCode::InvalidState, L"This source is not available in this collection.");
}

// Makes all its checks inside the edit, so it does not depend on an earlier query whose answer may
// have changed since. A Replay source is a failure here, where the query just answers false.
CoreResult WorkspaceSession::DeleteUnusedSourceDefinitionInActiveCollection(std::wstring_view sourceId)
{
    return RunEdit([&] {
        if (IsBlank(sourceId))
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.WorkspaceSession.ccd1060ed0aa");
        }
        std::wstring collectionId;
        if (CoreResult result = FindCleanupCollection(
                state_, {L"native.WorkspaceSession.407d70473351", L"native.WorkspaceSession.d5181090864f"},
                collectionId);
            result.Failed())
        {
            return result;
        }
        const SourceDefinitionRecord* source = FindSourceDefinition(state_, sourceId);
        if (source == nullptr)
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"native.WorkspaceSession.1857aed9fda7");
        }
        const bool replay = source->source_type_value == kReplaySourceType;
        // Has to come before the collection test: a Replay source without a collection would
        // otherwise be reported as not available in this collection.
        if (replay && (source->collection_id == collectionId || source->collection_id.empty()))
        {
            return CoreFailure(CoreErrorCode::InvalidState, L"Replay Channel sources are managed by Darara Didir.");
        }
        if (source->collection_id != collectionId)
        {
            return CoreFailure(CoreErrorCode::InvalidState, L"This source is not available in this collection.");
        }
        if (SourceDefinitionHasExternalReferences(state_, sourceId))
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.a9dfe2dfea5f15fe");
        }
        // source points into the list that this call shrinks, so it must not be used afterwards.
        DeleteSourceDefinitionsLocked({std::wstring(sourceId)});
        return ValidateState();
    });
}

// Nothing to delete counts as success and skips ValidateState, because state_ has not changed.
// Callers set deleted to 0 first, since it is written here just when sources were removed.
CoreResult WorkspaceSession::DeleteUnusedSourceDefinitionsLocked(const wchar_t* noActiveLayoutKey,
                                                                 const wchar_t* noCollectionKey,
                                                                 std::optional<std::uint32_t> sourceType,
                                                                 std::uint64_t& deleted)
{
    std::wstring collectionId;
    if (CoreResult result = FindCleanupCollection(state_, {noActiveLayoutKey, noCollectionKey}, collectionId);
        result.Failed())
    {
        return result;
    }
    if (sourceType == kReplaySourceType)
    {
        return CoreOk();
    }
    // The ids are gathered once, before anything is deleted. A source that loses its last
    // reference through this very deletion is therefore not taken, which keeps the result in line
    // with the count methods.
    const std::vector<std::wstring> ids = UnusedSourceIds(state_, collectionId, sourceType);
    if (ids.empty())
    {
        return CoreOk();
    }
    DeleteSourceDefinitionsLocked(ids);
    // Written before the validation, so the number has a meaning only when the call succeeds.
    deleted = ids.size();
    return ValidateState();
}

CoreResult WorkspaceSession::DeleteUnusedSourceDefinitionsInActiveCollection(std::uint64_t& deleted)
{
    deleted = 0;
    return RunEdit([&] {
        return DeleteUnusedSourceDefinitionsLocked(L"native.WorkspaceSession.7ebb76c7306b",
                                                   L"native.WorkspaceSession.d09042d212ee", std::nullopt, deleted);
    });
}

CoreResult WorkspaceSession::DeleteUnusedSourceDefinitionsInActiveCollectionByType(std::uint32_t sourceType,
                                                                                   std::uint64_t& deleted)
{
    deleted = 0;
    return RunEdit([&] {
        return DeleteUnusedSourceDefinitionsLocked(L"native.WorkspaceSession.27adaef277df",
                                                   L"native.WorkspaceSession.0eed715d5122", sourceType, deleted);
    });
}

// Expects the snapshot taken before the items were removed and compares it with state_. Just the
// sources of vanished items are considered, so one that was already unused for other reasons
// stays. No active layout is needed, and the items may come from different collections.
CoreResult WorkspaceSession::DeleteUnusedSourceDefinitionsAfterItemRemoval(const DomainSnapshot& before)
{
    return RunEdit([&] {
        std::unordered_set<std::wstring> remaining;
        for (const SceneItemRecord& item : state_.scene_items)
        {
            remaining.insert(item.id);
        }
        // A set, because several removed items can share one source. Being a candidate is not
        // enough for deletion: if i1 and i2 both use s1 and i1 is removed, s1 still has to be free
        // of external references.
        std::set<std::wstring> candidates;
        for (const SceneItemRecord& item : before.scene_items)
        {
            if (!remaining.contains(item.id))
            {
                candidates.insert(item.source_id);
            }
        }
        // Deleting one source can free another, so the references are gathered anew in each round.
        // If A holds the last reference to B and both are candidates, A goes in the first round
        // and B in the second. A round either removes at least one candidate or ends the loop, so
        // it cannot run forever.
        while (!candidates.empty())
        {
            const std::unordered_set<std::wstring> referenced = ExternalReferences(state_);
            std::vector<std::wstring> ids;
            for (const SourceDefinitionRecord& source : state_.source_definitions)
            {
                // Candidates that are still referenced stay in the set for the next round; Replay
                // sources are passed over even when nothing refers to them.
                if (candidates.contains(source.id) && source.source_type_value != kReplaySourceType &&
                    !referenced.contains(source.id))
                {
                    ids.push_back(source.id);
                }
            }
            if (ids.empty())
            {
                break;
            }
            DeleteSourceDefinitionsLocked(ids);
            for (const std::wstring& id : ids)
            {
                candidates.erase(id);
            }
        }
        // Runs even if no source was deleted.
        return ValidateState();
    });
}

} // namespace Orvex::Native::Core
