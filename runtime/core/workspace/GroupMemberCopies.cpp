/*
 * Copies group definitions and group members inside state_. One method swaps a group-kind source
 * for a copy with its own filters; the other appends captured members to a group item, together
 * with their layout states and filters. When duplicating, each captured source is copied once and
 * shared by the members that used it; otherwise members refer to sources that already exist. New
 * records get new ids, and owner and parent references are rewritten to match. Neither method
 * opens an edit, and appending can fail after records were added, so a failure does not mean that
 * nothing changed.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/core/SettingValue.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/workspace/CreatedOrder.h"
#include "runtime/core/workspace/GroupKinds.h"
#include "runtime/core/workspace/ItemGeometryFrame.h"
#include "runtime/core/workspace/NumberedNames.h"
#include "runtime/core/workspace/ScenePlacement.h"
#include "runtime/core/workspace/SourceSettingPersistence.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/rules/RecordRules.h"

#include <algorithm>
#include <map>

namespace Orvex::Native::Core
{
namespace
{

constexpr int kMaximumCopyNumber = 9999;

// Group kinds and Draw sources cannot be members of a copied group.
bool MayBeCopiedMember(std::uint32_t type) noexcept
{
    return !IsGroupKindSource(type) && type != SourceTypeValue(SourceType::Draw);
}

} // namespace

// The first candidate for "Cam" is "Cam Copy", followed by numbered names starting with "Cam Copy
// ". A blank name counts as "Source", and copying "Cam Copy" starts from "Cam Copy Copy", since an
// existing suffix is not removed.
std::wstring BuildDuplicateSourceName(const DomainSnapshot& snapshot, const SourceDefinitionRecord& source)
{
    std::wstring base = TrimWhitespace(source.name);
    if (base.empty())
    {
        base = L"Source";
    }
    return FirstFreeNumberedName(base + L" Copy", base + L" Copy ", kMaximumCopyNumber,
                                 [&](const std::wstring& candidate) {
                                     return SourceNameExists(snapshot, candidate, {}, source.collection_id);
                                 });
}

// The id is both input and output: it names the original on entry and the copy on success. An
// unknown source or one that is not a group kind succeeds with the id unchanged. State and id are
// touched only after all new ids exist, so a failure leaves both as they were.
CoreResult WorkspaceSession::CopySceneLocalGroupDefinitionLocked(std::wstring& sourceId)
{
    const SourceDefinitionRecord* original = FindSource(sourceId);
    if (original == nullptr || !IsGroupKindSource(original->source_type_value))
    {
        return CoreOk();
    }
    SourceDefinitionRecord copy = *original;
    RemoveNonPersistentSourceSettings(copy);
    copy.id = NewDomainId(L"src");
    if (copy.id.empty())
    {
        return Localization::Failure(CoreErrorCode::InternalError, L"native.f2c5d5cbc5e8a49c");
    }
    copy.created_order = CreatedOrderNow();
    // The original is still an element of source_definitions here; it must not be used after the
    // push_back below, which may move the elements.
    copy.name = BuildDuplicateSourceName(state_, *original);
    // Collected separately because the loop walks state_.filter_nodes, and appending to that list
    // meanwhile could invalidate the iteration.
    std::vector<FilterNodeRecord> filters;
    for (const FilterNodeRecord& node : state_.filter_nodes)
    {
        if (node.owner_id == sourceId &&
            (node.owner_kind == FilterNodeOwnerKinds::Source || node.owner_kind == FilterNodeOwnerKinds::AudioInput))
        {
            FilterNodeRecord filter = node;
            filter.id = NewDomainId(L"flt");
            if (filter.id.empty())
            {
                return Localization::Failure(CoreErrorCode::InternalError, L"native.d999d57fa37d7427");
            }
            // Only id and owner id change. Owner kind and display order are kept, so the copied
            // chain has the same order as the original.
            filter.owner_id = copy.id;
            filters.push_back(std::move(filter));
        }
    }
    // Set only now, because the filter loop above matches on the old id, and before the copy is
    // moved away on the next line.
    sourceId = copy.id;
    state_.source_definitions.push_back(std::move(copy));
    state_.filter_nodes.insert(state_.filter_nodes.end(), std::make_move_iterator(filters.begin()),
                               std::make_move_iterator(filters.end()));
    return CoreOk();
}

// Handles the children in the given order: check the captured record, settle its source, then add
// the item, its layout states and its filters. An empty list succeeds without looking at the group
// or the scene.
CoreResult WorkspaceSession::AppendCopiedGroupChildrenLocked(std::wstring_view sceneId, std::wstring_view groupItemId,
                                                             const std::vector<SceneItemCopyRecord>& children,
                                                             bool duplicate)
{
    if (children.empty())
    {
        return CoreOk();
    }
    const auto group = std::find_if(state_.scene_items.begin(), state_.scene_items.end(),
                                    [&](const SceneItemRecord& item) {
                                        return item.scene_id == sceneId && item.id == groupItemId;
                                    });
    const SourceDefinitionRecord* groupSource =
        group == state_.scene_items.end() ? nullptr : FindSourceDefinition(state_, group->source_id);
    // Null covers both a group item that is not in this scene and an item whose source is gone.
    if (groupSource == nullptr || !IsGroupKindSource(groupSource->source_type_value))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.9d10f9d3d4c7abdf");
    }
    const SceneRecord* scene = FindSceneById(state_, sceneId);
    if (scene == nullptr)
    {
        return Localization::Failure(CoreErrorCode::NotFound, L"native.ea94f6320d7879c8");
    }
    const std::wstring collectionId = scene->collection_id;

    std::vector<std::wstring> seenItems;
    // Captured source id to the id of the copy this call made of it.
    std::map<std::wstring, std::wstring> copiedSources;
    for (const SceneItemCopyRecord& child : children)
    {
        // The captured record must agree with itself: an item id not seen before, a source that is
        // the item's own, and no children, which keeps copying one level deep.
        if (child.item.id.empty() ||
            std::find(seenItems.begin(), seenItems.end(), child.item.id) != seenItems.end() ||
            child.source.id != child.item.source_id || !child.children.empty() ||
            !MayBeCopiedMember(child.source.source_type_value))
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.12f2b1fd4fc55209");
        }
        seenItems.push_back(child.item.id);

        std::wstring memberSourceId;
        bool newSource = false;
        if (duplicate)
        {
            // Members that showed the same source share its copy as well: three items using S, S
            // and T lead to two new sources.
            if (const auto known = copiedSources.find(child.source.id); known != copiedSources.end())
            {
                memberSourceId = known->second;
            }
            else
            {
                SourceDefinitionRecord copy = child.source;
                RemoveNonPersistentSourceSettings(copy);
                copy.collection_id = collectionId;
                copy.created_order = CreatedOrderNow();
                copy.id = NewDomainId(L"src");
                if (copy.id.empty())
                {
                    return Localization::Failure(CoreErrorCode::InternalError, L"native.2c8d37cfe030fab5");
                }
                copy.name = BuildDuplicateSourceName(state_, child.source);
                memberSourceId = copy.id;
                copiedSources.emplace(child.source.id, copy.id);
                state_.source_definitions.push_back(std::move(copy));
                newSource = true;
            }
        }
        else
        {
            // A shared source id, when present, takes precedence over the captured source, but
            // both must exist in the state.
            memberSourceId = child.item.shared_source_id.empty() ? child.source.id : child.item.shared_source_id;
            if (FindSourceDefinition(state_, child.source.id) == nullptr ||
                FindSourceDefinition(state_, memberSourceId) == nullptr)
            {
                return Localization::Failure(CoreErrorCode::NotFound, L"native.5b9331ab49015e72");
            }
        }

        SceneItemRecord item = child.item;
        // The source settled above goes into source_id, so the captured shared id must not be
        // carried over.
        item.shared_source_id.clear();
        item.id = NewDomainId(L"itm");
        if (item.id.empty())
        {
            return Localization::Failure(CoreErrorCode::InternalError, L"native.2a86977d2fca8a2e");
        }
        item.scene_id = std::wstring(sceneId);
        item.source_id = memberSourceId;
        item.parent_group_item_id = std::wstring(groupItemId);
        // Counts the items of the whole scene, including members added by earlier passes: with
        // five items present, the first member gets 5 and the next 6.
        item.display_order = std::count_if(state_.scene_items.begin(), state_.scene_items.end(),
                                           [&](const SceneItemRecord& other) { return other.scene_id == sceneId; });
        // Runs after a copied source was added, so that FindSource can find it, and before the
        // item itself joins the scene.
        if (CoreResult result = ValidateSceneReferenceSourcePlacement(state_, item, *FindSource(memberSourceId));
            result.Failed())
        {
            return result;
        }
        // Kept because the item is moved from on the next line, while its layout states and
        // filters still need the new id.
        const std::wstring newItemId = item.id;
        state_.scene_items.push_back(std::move(item));

        for (const SceneItemLayoutStateRecord& captured : child.layout_states)
        {
            if (!ValidCopiedLayoutState(captured, child.item.id))
            {
                return Localization::Failure(CoreErrorCode::InvalidState, L"native.a0dc94f475e403a1");
            }
            const LayoutRecord* layout = FindLayoutById(state_, captured.layout_id);
            // A layout that is gone or belongs to another collection is skipped rather than
            // treated as an error; its captured geometry is dropped.
            if (layout == nullptr || layout->collection_id != collectionId)
            {
                continue;
            }
            SceneItemLayoutStateRecord state = captured;
            state.scene_item_id = newItemId;
            state_.scene_item_layout_states.push_back(std::move(state));
        }

        // Reads from the captured child and not from state_.filter_nodes, so it can append to that
        // list directly while its callers loop.
        const auto copyFilter = [&](const FilterNodeRecord& node, const std::wstring& owner) {
            FilterNodeRecord filter = node;
            filter.id = NewDomainId(L"flt");
            if (filter.id.empty())
            {
                return Localization::Failure(CoreErrorCode::InternalError, L"native.5f72db258b3a2df9");
            }
            filter.owner_id = owner;
            state_.filter_nodes.push_back(std::move(filter));
            return CoreOk();
        };
        for (const FilterNodeRecord& node : child.item_filters)
        {
            const bool itemOwned = node.owner_kind == FilterNodeOwnerKinds::SceneItem ||
                                   node.owner_kind == FilterNodeOwnerKinds::SceneItemAsSource;
            if (node.node_kind.empty() || !itemOwned || node.owner_id != child.item.id)
            {
                return Localization::Failure(CoreErrorCode::InvalidState, L"native.c6f4a240553e3f94");
            }
            if (CoreResult result = copyFilter(node, newItemId); result.Failed())
            {
                return result;
            }
        }
        // Source filters are copied only along with a new source. A member that reuses a copy or
        // refers to an existing source would otherwise add the same filters to it again.
        if (!newSource)
        {
            continue;
        }
        for (const FilterNodeRecord& node : child.source_filters)
        {
            const bool sourceOwned = node.owner_kind == FilterNodeOwnerKinds::Source ||
                                     node.owner_kind == FilterNodeOwnerKinds::AudioInput;
            if (node.node_kind.empty() || !sourceOwned || node.owner_id != child.source.id)
            {
                return Localization::Failure(CoreErrorCode::InvalidState, L"native.c6f4a240553e3f94");
            }
            if (CoreResult result = copyFilter(node, memberSourceId); result.Failed())
            {
                return result;
            }
        }
    }
    // Runs once at the end, so that it sees all new items together with the layout states taken
    // over above.
    return EnsureSceneItemLayoutStatesForScene(sceneId);
}

} // namespace Orvex::Native::Core
