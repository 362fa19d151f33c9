/*
 * Edits the groups that sort content under an owner, either a normal scene or a dynamic source,
 * and reads a source's items in list order. MutateDynamicContentGroup runs one operation under one
 * state lock: ResolveOwner finds the owner, the owner's kind selects the failure texts, and the
 * matching case checks its arguments before it changes `state_`. A group belongs to its owner
 * through `source_id`, which holds a scene id for scene folders. Creation and import number new
 * groups from the group count, and deletion closes the gap it makes so that this keeps working.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/GroupKinds.h"
#include "runtime/core/workspace/SceneKinds.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/RecordRules.h"

#include <algorithm>
#include <unordered_set>

namespace Orvex::Native::Core
{
namespace
{

// Pairs with kHighestGroupOrder: 1024 groups numbered from 0 end at 1023, so the two have to
// change together.
constexpr std::size_t kGroupLimit = 1024;
constexpr std::int64_t kHighestGroupOrder = 1023;
constexpr std::size_t kNameLimit = 200;
constexpr std::size_t kAssignLimit = 10000;

bool IsDynamicSourceType(std::uint32_t type) noexcept
{
    return type == SourceTypeValue(SourceType::DynamicText) || type == SourceTypeValue(SourceType::DynamicMedia);
}

// A scene with a fixed source, or of the managed channel type, can neither own folders nor be the
// scene they are imported from.
bool IsNormalScene(const SceneRecord& scene) noexcept
{
    return scene.fixed_source.empty() && scene.scene_type != kSceneTypeManagedChannel;
}

// The owner of a mutation. Its groups are stored under `id`: a scene owner given by name
// still files its folders under the scene id, which renames cannot break.
struct GroupOwner
{
    // Decides more than the failure texts: scenes reserve the name "Default", have scene items
    // assigned where sources have content items, and alone can import folders.
    bool scene = false;
    std::wstring id;
    // Points into the snapshot for a scene owner and is null for a source, so `scene` has to be
    // tested first, as ImportFolders does.
    const SceneRecord* sceneRecord = nullptr;
};

// The failures of one owner kind: folders of a scene or groups of a dynamic source.
struct FailureKeys
{
    const wchar_t* selection;
    const wchar_t* limit;
    const wchar_t* name;
    const wchar_t* notCreated;
};

constexpr FailureKeys kFolderKeys{L"normal.content.folder.error.selection.WorkspaceSession1",
                                  L"normal.content.folder.error.limit.WorkspaceSession1",
                                  L"normal.content.folder.error.name",
                                  L"normal.content.folder.error.save.WorkspaceSession1"};
constexpr FailureKeys kGroupKeys{L"dynamic.group.mutation.selection", L"dynamic.group.error.limit",
                                 L"dynamic.group.error.name", L"dynamic.group.create.failed"};

// Scenes win: a text that fits both a normal scene and a dynamic source gives the scene. A scene
// that is not normal does not end the search; the text is then tried as a source id.
std::optional<GroupOwner> ResolveOwner(const DomainSnapshot& snapshot, std::wstring_view owner)
{
    if (const SceneRecord* scene = FindSceneByIdOrName(snapshot, owner); scene != nullptr && IsNormalScene(*scene))
    {
        return GroupOwner{true, scene->id, scene};
    }
    if (const SourceDefinitionRecord* source = FindSourceDefinition(snapshot, owner);
        source != nullptr && IsDynamicSourceType(source->source_type_value))
    {
        return GroupOwner{false, source->id, nullptr};
    }
    return std::nullopt;
}

// The result doubles as the next free display order, which holds only while the owner's orders run
// from 0 without gaps.
std::size_t CountGroups(const DomainSnapshot& snapshot, std::wstring_view ownerId)
{
    return static_cast<std::size_t>(
        std::count_if(snapshot.dynamic_content_groups.begin(), snapshot.dynamic_content_groups.end(),
                      [&](const DynamicContentGroupRecord& group) { return group.source_id == ownerId; }));
}

// `exceptGroupId` lets a rename keep its own name or change just the case, such as "intro" to
// "Intro". Creation and import pass an empty id, so that no group with an id is left out.
bool OwnerHasGroupNamed(const DomainSnapshot& snapshot, const GroupOwner& owner, std::wstring_view name,
                        std::wstring_view exceptGroupId)
{
    return std::any_of(snapshot.dynamic_content_groups.begin(), snapshot.dynamic_content_groups.end(),
                       [&](const DynamicContentGroupRecord& group) {
                           return group.source_id == owner.id && group.id != exceptGroupId &&
                                  EqualIgnoreCase(group.name, name);
                       });
}

// Taken by another group of the owner; "Default" is reserved for scenes.
bool NameTaken(const DomainSnapshot& snapshot, const GroupOwner& owner, std::wstring_view name,
               std::wstring_view exceptGroupId)
{
    return (owner.scene && EqualIgnoreCase(name, L"Default")) ||
           OwnerHasGroupNamed(snapshot, owner, name, exceptGroupId);
}

// Expects a trimmed name. Characters below 0x20, such as a tab or line break, are refused anywhere
// in it, while inner spaces pass.
bool NameAcceptable(const DomainSnapshot& snapshot, const GroupOwner& owner, std::wstring_view name,
                    std::wstring_view exceptGroupId)
{
    return !name.empty() && name.size() <= kNameLimit &&
           std::none_of(name.begin(), name.end(), [](wchar_t c) { return static_cast<std::uint32_t>(c) < 0x20; }) &&
           !NameTaken(snapshot, owner, name, exceptGroupId);
}

// The ids are 1 to `limit` (0 to `limit` when empty is allowed) pairwise different
// non-empty texts.
bool DistinctIds(const std::vector<std::wstring>& ids, std::size_t limit, bool allowEmptyList)
{
    if ((ids.empty() && !allowEmptyList) || ids.size() > limit)
    {
        return false;
    }
    // Holds views into `ids`, so no text is copied; the list outlives the set.
    std::unordered_set<std::wstring_view> seen;
    seen.reserve(ids.size());
    for (const std::wstring& id : ids)
    {
        // insert reports false for a text that is already in the set, so {a, b, a} fails at the
        // third entry.
        if (id.empty() || !seen.insert(id).second)
        {
            return false;
        }
    }
    return true;
}

} // namespace

// The arguments change meaning with the operation. `groupId` is the group to rename, delete or
// assign to, the scene to import from, and empty for Create. `ids` lists the items to assign or
// the folders to import and must be empty otherwise. `name` serves Create and Rename and must be
// empty for an import.
CoreResult WorkspaceSession::MutateDynamicContentGroup(DynamicContentGroupOperation operation, std::wstring_view ownerText,
                                                       std::wstring_view groupId, std::wstring_view name,
                                                       const std::vector<std::wstring>& ids)
{
    // Every check comes before the first change, so a failure needs no copy of the state.
    const StateLock lock(*this);
    // Resolved under the lock, since a scene owner keeps a pointer into `state_`.
    const std::optional<GroupOwner> resolved = ResolveOwner(state_, ownerText);
    if (!resolved)
    {
        return Localization::Failure(CoreErrorCode::NotFound, L"dynamic.group.error.source");
    }
    const GroupOwner& owner = *resolved;
    const FailureKeys& keys = owner.scene ? kFolderKeys : kGroupKeys;
    const auto fail = [](CoreErrorCode code, const wchar_t* key) { return Localization::Failure(code, key); };
    const auto selection = [&] { return fail(CoreErrorCode::InvalidArgument, keys.selection); };
    std::vector<DynamicContentGroupRecord>& groups = state_.dynamic_content_groups;
    // Both the id and the owner must match, so a group of another owner counts as not found.
    // ImportFolders does not use this result, because its `groupId` names a scene.
    const auto group = std::find_if(groups.begin(), groups.end(), [&](const DynamicContentGroupRecord& candidate) {
        return !groupId.empty() && candidate.id == groupId && candidate.source_id == owner.id;
    });
    const bool groupFound = group != groups.end();

    switch (operation)
    {
    case DynamicContentGroupOperation::Create:
    {
        if (!ids.empty() || !groupId.empty())
        {
            return selection();
        }
        const std::size_t count = CountGroups(state_, owner.id);
        if (count >= kGroupLimit)
        {
            return fail(CoreErrorCode::InvalidState, keys.limit);
        }
        std::wstring chosen = TrimWhitespace(name);
        if (chosen.empty())
        {
            const std::wstring base = owner.scene ? L"Folder" : L"Group";
            chosen = base;
            // Takes the first free name: with "Folder" and "Folder 3" present, "Folder" is taken
            // and "Folder 2" is chosen. The loop ends because the owner has fewer than 1024 groups
            // at this point.
            for (std::size_t n = 2; NameTaken(state_, owner, chosen, {}); ++n)
            {
                chosen = base + L" " + std::to_wstring(n);
            }
        }
        if (!NameAcceptable(state_, owner, chosen, {}))
        {
            return fail(CoreErrorCode::InvalidState, keys.name);
        }
        DynamicContentGroupRecord record;
        record.id = NewDomainId(L"dcg");
        if (record.id.empty())
        {
            return fail(CoreErrorCode::InternalError, keys.notCreated);
        }
        record.source_id = owner.id;
        record.name = std::move(chosen);
        // Three groups hold the orders 0 to 2, so the next one gets 3.
        record.display_order = static_cast<std::int64_t>(count);
        groups.push_back(std::move(record));
        return CoreOk();
    }
    case DynamicContentGroupOperation::Rename:
    {
        if (!groupFound || !ids.empty())
        {
            return selection();
        }
        std::wstring trimmed = TrimWhitespace(name);
        if (!NameAcceptable(state_, owner, trimmed, group->id))
        {
            return fail(CoreErrorCode::InvalidState, keys.name);
        }
        group->name = std::move(trimmed);
        return CoreOk();
    }
    case DynamicContentGroupOperation::Delete:
    {
        if (!groupFound || !ids.empty())
        {
            return selection();
        }
        // Copied before the erase, after which the iterator no longer stands for this group.
        const std::wstring removedId = group->id;
        const std::int64_t removedOrder = group->display_order;
        // The items stay and become ungrouped; otherwise they would name a group that no longer
        // exists.
        for (DynamicContentItemRecord& item : state_.dynamic_content_items)
        {
            if (item.source_id == owner.id && item.group_id == removedId)
            {
                item.group_id.clear();
            }
        }
        for (SceneItemRecord& item : state_.scene_items)
        {
            if (item.gallery_group_id == removedId)
            {
                item.gallery_group_id.clear();
            }
        }
        groups.erase(group);
        // Closes the gap: orders 0, 1, 2, 3 without 1 become 0, 1, 2. Left at 0, 2, 3, the count
        // of three would give the next group order 3, which is already in use.
        for (DynamicContentGroupRecord& other : groups)
        {
            if (other.source_id == owner.id && other.display_order > removedOrder)
            {
                --other.display_order;
            }
        }
        return CoreOk();
    }
    case DynamicContentGroupOperation::Assign:
    {
        // An empty `groupId` is valid and takes the items out of their groups; a non-empty one
        // must name a group of this owner.
        if ((!groupId.empty() && !groupFound) || !DistinctIds(ids, kAssignLimit, false))
        {
            return selection();
        }
        const std::unordered_set<std::wstring_view> listed(ids.begin(), ids.end());
        const std::wstring target(groupId);
        // Pointers to the fields to change, gathered first so that nothing is written until each
        // id has found its item. They stay good because neither item list changes its size in
        // between.
        std::vector<std::wstring*> members;
        members.reserve(ids.size());
        if (owner.scene)
        {
            for (SceneItemRecord& item : state_.scene_items)
            {
                // Items inside a parent group item do not qualify; listing one makes the whole
                // call fail at the count below.
                if (item.scene_id == owner.id && item.parent_group_item_id.empty() && listed.contains(item.id))
                {
                    members.push_back(&item.gallery_group_id);
                }
            }
        }
        else
        {
            for (DynamicContentItemRecord& item : state_.dynamic_content_items)
            {
                if (item.source_id == owner.id && listed.contains(item.id))
                {
                    members.push_back(&item.group_id);
                }
            }
        }
        // The ids are distinct, so a smaller count means that some id is unknown, belongs to
        // another owner or is nested. With three ids and two members, nothing is assigned.
        if (members.size() != ids.size())
        {
            return selection();
        }
        for (std::wstring* member : members)
        {
            *member = target;
        }
        return CoreOk();
    }
    case DynamicContentGroupOperation::ImportFolders:
    {
        // The scene to import from may be given by id or by name. It must be another normal scene
        // of the same collection.
        const SceneRecord* from = FindSceneByIdOrName(state_, groupId);
        if (!owner.scene || from == nullptr || from->id == owner.id ||
            from->collection_id != owner.sceneRecord->collection_id || !IsNormalScene(*from) || !name.empty() ||
            !DistinctIds(ids, kGroupLimit, true))
        {
            return selection();
        }
        const std::unordered_set<std::wstring_view> listed(ids.begin(), ids.end());
        std::vector<const DynamicContentGroupRecord*> taken;
        for (const DynamicContentGroupRecord& candidate : groups)
        {
            // An empty list stands for all folders of that scene, which is why the count check
            // below applies only to a list with entries.
            if (candidate.source_id == from->id && (listed.empty() || listed.contains(candidate.id)))
            {
                taken.push_back(&candidate);
            }
        }
        if (taken.size() != listed.size() && !listed.empty())
        {
            return selection();
        }
        // The copies are numbered in this sequence, so sorting by display order keeps the
        // arrangement of the other scene, whatever the storage order.
        std::stable_sort(taken.begin(), taken.end(), [](const auto* left, const auto* right) {
            return left->display_order < right->display_order;
        });
        const std::int64_t existing = static_cast<std::int64_t>(CountGroups(state_, owner.id));
        std::vector<DynamicContentGroupRecord> made;
        for (const DynamicContentGroupRecord* folder : taken)
        {
            // A folder whose name the owner already has is passed over without a failure and
            // without using up an order. Only folders are copied, not the items in them.
            if (OwnerHasGroupNamed(state_, owner, folder->name, {}))
            {
                continue;
            }
            // With 1022 folders present, two new ones get 1022 and 1023 and a third makes the call
            // fail. As `made` is local, the first two are then dropped as well.
            const std::int64_t order = existing + static_cast<std::int64_t>(made.size());
            if (order > kHighestGroupOrder)
            {
                return fail(CoreErrorCode::InvalidState, L"normal.content.folder.error.limit");
            }
            DynamicContentGroupRecord record;
            record.id = NewDomainId(L"dcg");
            if (record.id.empty())
            {
                return fail(CoreErrorCode::InternalError, L"normal.content.folder.error.save");
            }
            record.source_id = owner.id;
            record.name = folder->name;
            record.display_order = order;
            made.push_back(std::move(record));
        }
        // `taken` points into `groups`, so this has to wait until the loop is done: growing the
        // vector can move the records and leave those pointers dangling.
        groups.insert(groups.end(), std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
        return CoreOk();
    }
    }
    // Reached for an operation value that has no case above.
    return selection();
}

// Hands out copies, which the caller can use without the lock. An unknown or non-dynamic source
// leaves the list empty, but a failed item check leaves it filled, so the result has to be looked
// at first.
CoreResult WorkspaceSession::ReadDynamicContentItems(std::wstring_view sourceId,
                                                     std::vector<DynamicContentItemRecord>& items) const
{
    const StateLock lock(*this);
    items.clear();
    const SourceDefinitionRecord* source = FindSourceDefinition(state_, sourceId);
    if (source == nullptr)
    {
        return Localization::Failure(CoreErrorCode::NotFound, L"native.WorkspaceSession.156b9162e7e4");
    }
    if (!IsDynamicSourceType(source->source_type_value))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.571027b8239bc640");
    }
    for (const DynamicContentItemRecord& item : state_.dynamic_content_items)
    {
        if (item.source_id == sourceId)
        {
            items.push_back(item);
        }
    }
    std::sort(items.begin(), items.end(), [](const DynamicContentItemRecord& left, const DynamicContentItemRecord& right) {
        // The id breaks ties, because std::sort promises no fixed sequence for items with equal
        // orders.
        return left.display_order != right.display_order ? left.display_order < right.display_order
                                                          : left.id < right.id;
    });
    for (const DynamicContentItemRecord& item : items)
    {
        if (CoreResult result = ValidateDynamicContentItem(state_, item); result.Failed())
        {
            return result;
        }
    }
    return CoreOk();
}

} // namespace Orvex::Native::Core
