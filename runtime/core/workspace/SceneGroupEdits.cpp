/*
 * Creates, renames, toggles and deletes scene groups, and moves scenes and groups within the scene
 * panel of a collection. Keys from the caller are resolved to vector indices, the affected units
 * are sorted into their current order, the list is rearranged, and NumberScenePanel writes the
 * result back as consecutive numbers. Group membership lives in the scene's parent_group_id, so a
 * move into or out of a group changes that field before the panel is renumbered. Reordering
 * several items repeats the single move once per item, inside one edit.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

// Scene groups and the scene panel order. Scenes and groups of a collection share one
// order; a top-level unit is a group or a scene outside every group. Units are held by
// kind and index: the reorder members append nothing, so the indices stay valid.
namespace Orvex::Native::Core
{
namespace
{

// The index refers to scene_groups or to scenes depending on isGroup. Equality compares both
// fields, so scene 2 and group 2 are different units; MoveUnit relies on this to erase and find
// them.
struct PanelUnit
{
    bool isGroup = false;
    std::size_t index = 0;

    bool operator==(const PanelUnit&) const = default;
};

// Like the two accessors below, this expects an index valid in the very snapshot that is passed. A
// unit taken from one snapshot means nothing in another.
const std::int64_t& UnitOrder(const DomainSnapshot& snapshot, const PanelUnit& unit)
{
    return unit.isGroup ? snapshot.scene_groups[unit.index].display_order : snapshot.scenes[unit.index].display_order;
}

const std::wstring& UnitId(const DomainSnapshot& snapshot, const PanelUnit& unit)
{
    return unit.isGroup ? snapshot.scene_groups[unit.index].id : snapshot.scenes[unit.index].id;
}

const std::wstring& UnitCollection(const DomainSnapshot& snapshot, const PanelUnit& unit)
{
    return unit.isGroup ? snapshot.scene_groups[unit.index].collection_id
                        : snapshot.scenes[unit.index].collection_id;
}

// Panel order: display order, then id (code units, the shorter first).
template <typename Unit, typename Order, typename Id> void SortByPanelOrder(std::vector<Unit>& units, Order order, Id id)
{
    std::sort(units.begin(), units.end(), [&](const Unit& left, const Unit& right) {
        // The id settles equal orders, so the outcome does not depend on the order in which the
        // records are stored. Such ties can occur because a new scene and a new group are numbered
        // by separate counts.
        if (order(left) != order(right))
        {
            return order(left) < order(right);
        }
        return id(left) < id(right);
    });
}

// Scenes that have a parent group are left out, since they follow their group. A scene that is to
// become a top-level unit needs its parent_group_id cleared before this is called.
std::vector<PanelUnit> SortedTopLevelUnits(const DomainSnapshot& snapshot, std::wstring_view collectionId)
{
    std::vector<PanelUnit> units;
    for (std::size_t i = 0; i < snapshot.scenes.size(); ++i)
    {
        if (snapshot.scenes[i].collection_id == collectionId && snapshot.scenes[i].parent_group_id.empty())
        {
            units.push_back(PanelUnit{false, i});
        }
    }
    for (std::size_t i = 0; i < snapshot.scene_groups.size(); ++i)
    {
        if (snapshot.scene_groups[i].collection_id == collectionId)
        {
            units.push_back(PanelUnit{true, i});
        }
    }
    SortByPanelOrder(
        units, [&](const PanelUnit& unit) { return UnitOrder(snapshot, unit); },
        [&](const PanelUnit& unit) { return std::wstring_view(UnitId(snapshot, unit)); });
    return units;
}

// The scenes of the group (by index), in panel order.
std::vector<std::size_t> SortedGroupScenes(const DomainSnapshot& snapshot, std::wstring_view groupId)
{
    std::vector<std::size_t> scenes;
    for (std::size_t i = 0; i < snapshot.scenes.size(); ++i)
    {
        if (snapshot.scenes[i].parent_group_id == groupId)
        {
            scenes.push_back(i);
        }
    }
    SortByPanelOrder(
        scenes, [&](std::size_t i) { return snapshot.scenes[i].display_order; },
        [&](std::size_t i) { return std::wstring_view(snapshot.scenes[i].id); });
    return scenes;
}

// Numbers the units 0, 1, ... in the given order, each group followed by its scenes.
void NumberScenePanel(DomainSnapshot& snapshot, const std::vector<PanelUnit>& units)
{
    // One counter runs through groups and scenes alike. For a group G with scenes S1 and S2,
    // followed by a scene T, the numbers are G 0, S1 1, S2 2 and T 3.
    std::int64_t counter = 0;
    for (const PanelUnit& unit : units)
    {
        if (!unit.isGroup)
        {
            snapshot.scenes[unit.index].display_order = counter++;
            continue;
        }
        SceneGroupRecord& group = snapshot.scene_groups[unit.index];
        group.display_order = counter++;
        // The group's scenes are sorted by their old numbers before the loop body assigns new
        // ones. Callers can therefore give members provisional numbers that only have to be right
        // relative to each other.
        for (const std::size_t scene : SortedGroupScenes(snapshot, group.id))
        {
            snapshot.scenes[scene].display_order = counter++;
        }
    }
}

// Takes the moving unit out and puts it directly before or after the target; a target
// that is not listed puts it at the end.
void MoveUnit(std::vector<PanelUnit>& units, const PanelUnit& moving, const std::optional<PanelUnit>& target,
              bool after)
{
    // The target is searched for after the erase, because removing the moving unit shifts those
    // behind it. Moving A after C in A, B, C leaves B, C, finds C at 1 and inserts at 2, giving B,
    // C, A.
    std::erase(units, moving);
    const auto at = target ? std::find(units.begin(), units.end(), *target) : units.end();
    if (at == units.end())
    {
        units.push_back(moving);
        return;
    }
    units.insert(after ? at + 1 : at, moving);
}

// The one scene or the one group the key names; none when it names neither, several of
// one kind, or one of each.
std::optional<PanelUnit> ResolveUnambiguous(const DomainSnapshot& snapshot, std::wstring_view key)
{
    // The matches are counted over scenes and groups together. If a scene and a group are both
    // called "Intro", that name gives two matches and no result, while the id of either one still
    // resolves.
    std::optional<PanelUnit> found;
    std::size_t matches = 0;
    for (std::size_t i = 0; i < snapshot.scenes.size(); ++i)
    {
        if (SameIdOrName(key, snapshot.scenes[i].id, snapshot.scenes[i].name))
        {
            found = PanelUnit{false, i};
            ++matches;
        }
    }
    for (std::size_t i = 0; i < snapshot.scene_groups.size(); ++i)
    {
        if (SameIdOrName(key, snapshot.scene_groups[i].id, snapshot.scene_groups[i].name))
        {
            found = PanelUnit{true, i};
            ++matches;
        }
    }
    return matches == 1 ? found : std::nullopt;
}

// Unlike ResolveUnambiguous, this and FirstGroupIndex settle for the first match in stored order
// and look at one kind only.
std::optional<std::size_t> FirstSceneIndex(const DomainSnapshot& snapshot, std::wstring_view key)
{
    for (std::size_t i = 0; i < snapshot.scenes.size(); ++i)
    {
        if (SameIdOrName(key, snapshot.scenes[i].id, snapshot.scenes[i].name))
        {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> FirstGroupIndex(const DomainSnapshot& snapshot, std::wstring_view key)
{
    for (std::size_t i = 0; i < snapshot.scene_groups.size(); ++i)
    {
        if (SameIdOrName(key, snapshot.scene_groups[i].id, snapshot.scene_groups[i].name))
        {
            return i;
        }
    }
    return std::nullopt;
}

// A range test, so it depends on the placement values lying between Before as the lowest and Into
// as the highest.
bool ValidPlacement(ScenePanelDropPlacement placement) noexcept
{
    return placement >= kScenePanelDropBefore && placement <= kScenePanelDropInto;
}

CoreResult InvalidPlacement()
{
    return CoreFailure(CoreErrorCode::InvalidArgument, L"Core scene panel reorder received an invalid drop placement.");
}

} // namespace

// The pointer leads into state_.scene_groups and loses its validity when groups are added or
// erased there.
SceneGroupRecord* WorkspaceSession::FindSceneGroup(std::wstring_view idOrName)
{
    const std::optional<std::size_t> index = FirstGroupIndex(state_, idOrName);
    return index ? &state_.scene_groups[*index] : nullptr;
}

// Closes gaps and settles ties in one collection without moving anything relative to its
// neighbours. Members that changed a parent group or set provisional numbers call this to make the
// numbers consecutive again.
void WorkspaceSession::ApplyFlattenedScenePanelOrder(std::wstring_view collectionId)
{
    NumberScenePanel(state_, SortedTopLevelUnits(state_, collectionId));
}

CoreResult WorkspaceSession::CreateSceneGroup(std::wstring_view collectionId, std::wstring_view name,
                                              SceneGroupRecord& created)
{
    return RunEdit([&] {
        if (CoreResult result = RequireNonEmpty(name, L"sceneGroup.name"); result.Failed())
        {
            return result;
        }
        if (!CollectionExists(state_, collectionId))
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core scene group collection was not found.",
                               std::wstring(collectionId));
        }
        created = SceneGroupRecord{};
        created.is_expanded = true;
        created.id = NewDomainId(L"scg");
        if (created.id.empty())
        {
            return CoreFailure(CoreErrorCode::InternalError, L"Core domain could not generate a scene group id.");
        }
        created.collection_id = std::wstring(collectionId);
        created.name = std::wstring(name);
        // Only the groups of this collection are counted: with two groups present, the new one
        // gets 2. If a scene holds the same number, the id decides which of them comes first.
        created.display_order =
            std::count_if(state_.scene_groups.begin(), state_.scene_groups.end(),
                          [&](const SceneGroupRecord& group) { return group.collection_id == collectionId; });
        state_.scene_groups.push_back(created);
        return ValidateState();
    });
}

CoreResult WorkspaceSession::RenameSceneGroup(std::wstring_view groupIdOrName, std::wstring_view name)
{
    return RunEdit([&] {
        if (CoreResult result = RequireNonEmpty(name, L"sceneGroup.name"); result.Failed())
        {
            return result;
        }
        SceneGroupRecord* group = FindSceneGroup(groupIdOrName);
        if (group == nullptr)
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core scene group was not found for rename.",
                               std::wstring(groupIdOrName));
        }
        group->name = std::wstring(name);
        return ValidateState();
    });
}

CoreResult WorkspaceSession::ToggleSceneGroupExpanded(std::wstring_view groupIdOrName)
{
    return RunEdit([&] {
        SceneGroupRecord* group = FindSceneGroup(groupIdOrName);
        if (group == nullptr)
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core scene group was not found for expansion.",
                               std::wstring(groupIdOrName));
        }
        group->is_expanded = !group->is_expanded;
        return ValidateState();
    });
}

// Deletes the group but keeps its scenes, which become top-level scenes of the same collection.
CoreResult WorkspaceSession::DeleteSceneGroup(std::wstring_view groupIdOrName)
{
    return RunEdit([&] {
        const SceneGroupRecord* group = FindSceneGroup(groupIdOrName);
        if (group == nullptr)
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core scene group was not found for delete.",
                               std::wstring(groupIdOrName));
        }
        // Both ids are copied because group points into the vector that is about to be erased
        // from. The collection id is still needed afterwards.
        const std::wstring groupId = group->id;
        const std::wstring collectionId = group->collection_id;
        for (SceneRecord& scene : state_.scenes)
        {
            if (scene.parent_group_id == groupId)
            {
                scene.parent_group_id.clear();
            }
        }
        // The scenes were released first, so that none refers to a group that no longer exists.
        std::erase_if(state_.scene_groups, [&](const SceneGroupRecord& other) { return other.id == groupId; });
        NormalizeSceneOrder(collectionId);
        // Triggers name scenes, never scene groups, so none loses its target here.
        return ValidateState();
    });
}

// Puts the chosen scenes into a new group that stands where the first of them stood. It takes the
// lock and the mutation guard itself instead of going through RunEdit, and commits only after the
// validation has passed. The keys are checked completely before created or the state is changed.
CoreResult WorkspaceSession::GroupScenes(const std::vector<std::wstring>& sceneKeys, std::wstring_view name,
                                         SceneGroupRecord& created)
{
    const StateLock lock(*this);
    DomainMutationGuard guard(state_);
    // Used for failures that occur once created has been filled: the caller gets back an empty,
    // expanded record and not a group that was never kept. The earlier checks return directly, as
    // they have not touched created.
    const auto fail = [&](CoreResult result) {
        created = SceneGroupRecord{};
        created.is_expanded = true;
        return result;
    };
    if (CoreResult result = RequireNonEmpty(name, L"sceneGroup.name"); result.Failed())
    {
        return result;
    }
    if (sceneKeys.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core scene grouping requires at least one scene.");
    }
    std::vector<std::size_t> chosen;
    std::wstring collectionId;
    for (std::size_t k = 0; k < sceneKeys.size(); ++k)
    {
        const std::wstring& key = sceneKeys[k];
        if (CoreResult result = RequireNonEmpty(key, L"sceneGroup.sceneId"); result.Failed())
        {
            return result;
        }
        // Compares the key with those before it, by text alone. The same text twice is an error,
        // in contrast to two different keys that lead to the same scene.
        if (std::find(sceneKeys.begin(), sceneKeys.begin() + static_cast<std::ptrdiff_t>(k), key) !=
            sceneKeys.begin() + static_cast<std::ptrdiff_t>(k))
        {
            return CoreFailure(CoreErrorCode::InvalidArgument, L"Core scene grouping contains a duplicate scene.", key);
        }
        const std::optional<std::size_t> index = FirstSceneIndex(state_, key);
        if (!index)
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core scene was not found for grouping.", key);
        }
        const SceneRecord& scene = state_.scenes[*index];
        if (scene.scene_type == kSceneTypeManagedChannel)
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.624796e08c329469", key);
        }
        // Grouping does not take scenes out of another group; they have to be outside every group
        // beforehand.
        if (!scene.parent_group_id.empty())
        {
            return CoreFailure(CoreErrorCode::InvalidState, L"Core scene already belongs to a scene group.", key);
        }
        // The first scene determines the collection, and the later ones have to match it.
        if (chosen.empty())
        {
            collectionId = scene.collection_id;
        }
        else if (scene.collection_id != collectionId)
        {
            return CoreFailure(CoreErrorCode::InvalidState,
                               L"Core scenes from different collections cannot be grouped together.", key);
        }
        // A scene named once by id and once by name is grouped once.
        if (std::find(chosen.begin(), chosen.end(), *index) == chosen.end())
        {
            chosen.push_back(*index);
        }
    }
    // The scenes enter the group in panel order, whatever the order of the keys.
    SortByPanelOrder(
        chosen, [&](std::size_t i) { return state_.scenes[i].display_order; },
        [&](std::size_t i) { return std::wstring_view(state_.scenes[i].id); });

    created = SceneGroupRecord{};
    created.is_expanded = true;
    created.id = NewDomainId(L"scg");
    if (created.id.empty())
    {
        return fail(CoreFailure(CoreErrorCode::InternalError, L"Core domain could not generate a scene group id."));
    }
    created.collection_id = collectionId;
    created.name = std::wstring(name);
    // There is a first element, because sceneKeys is not empty and the first key that passes the
    // checks adds its scene.
    created.display_order = state_.scenes[chosen.front()].display_order;
    for (std::size_t j = 0; j < chosen.size(); ++j)
    {
        SceneRecord& scene = state_.scenes[chosen[j]];
        scene.parent_group_id = created.id;
        // Provisional numbers, which may collide with scenes outside the group. Grouping B and D
        // of A 0, B 1, C 2, D 3 gives the group 1, B 2 and D 3. The renumbering below then yields
        // A 0, group 1, B 2, D 3 and C 4.
        scene.display_order = created.display_order + 1 + static_cast<std::int64_t>(j);
    }
    state_.scene_groups.push_back(created);
    ApplyFlattenedScenePanelOrder(collectionId);
    CoreResult result = ValidateState();
    if (result.Failed())
    {
        return fail(std::move(result));
    }
    guard.Commit();
    // The renumbering changed the stored group and not this copy, so the caller's record is read
    // again to carry the final display order.
    created = *FindSceneGroup(created.id);
    return result;
}

// Moves several scenes and groups to one target while keeping their order relative to each other.
// The dragged keys are put into panel order and checked before the first of them moves.
CoreResult WorkspaceSession::ReorderScenePanelItems(const std::vector<std::wstring>& draggedKeys,
                                                    std::wstring_view targetKey, ScenePanelDropPlacement placement)
{
    return RunEdit([&] {
        if (draggedKeys.empty())
        {
            return CoreFailure(CoreErrorCode::InvalidArgument,
                               L"Core scene-panel reorder requires at least one dragged item.");
        }
        for (std::size_t k = 0; k < draggedKeys.size(); ++k)
        {
            if (CoreResult result = RequireNonEmpty(draggedKeys[k], L"scenePanel.draggedItemId"); result.Failed())
            {
                return result;
            }
            if (std::count(draggedKeys.begin(), draggedKeys.begin() + static_cast<std::ptrdiff_t>(k),
                           draggedKeys[k]) != 0)
            {
                return CoreFailure(CoreErrorCode::InvalidArgument,
                                   L"Core scene-panel reorder contains a duplicate dragged item.", draggedKeys[k]);
            }
        }
        if (CoreResult result = RequireNonEmpty(targetKey, L"scenePanel.targetItemId"); result.Failed())
        {
            return result;
        }
        if (!ValidPlacement(placement))
        {
            return InvalidPlacement();
        }
        // Dropping a selection onto one of its own items changes nothing and counts as success.
        // Here the keys are compared as text, before any of them is looked up.
        if (std::find(draggedKeys.begin(), draggedKeys.end(), targetKey) != draggedKeys.end())
        {
            return CoreOk();
        }

        std::vector<std::wstring> keys = draggedKeys;
        const auto currentOrder = [&](const std::wstring& key) -> std::optional<std::int64_t> {
            if (const auto scene = FirstSceneIndex(state_, key))
            {
                return state_.scenes[*scene].display_order;
            }
            if (const auto group = FirstGroupIndex(state_, key))
            {
                return state_.scene_groups[*group].display_order;
            }
            return std::nullopt;
        };
        // Keys that match nothing sort last and are rejected by the loop below. Equal orders are
        // settled by the key text, so the sequence does not depend on the order in which the
        // caller listed the keys.
        std::sort(keys.begin(), keys.end(), [&](const std::wstring& left, const std::wstring& right) {
            const auto leftOrder = currentOrder(left);
            const auto rightOrder = currentOrder(right);
            if (leftOrder.has_value() != rightOrder.has_value())
            {
                return leftOrder.has_value();
            }
            if (leftOrder && *leftOrder != *rightOrder)
            {
                return *leftOrder < *rightOrder;
            }
            return left < right;
        });
        for (const std::wstring& key : keys)
        {
            // Resolving all keys here means that an unknown or ambiguous one is reported before
            // the panel has been changed.
            const std::optional<PanelUnit> unit = ResolveUnambiguous(state_, key);
            if (!unit)
            {
                return CoreFailure(CoreErrorCode::NotFound,
                                   L"Core scene panel dragged item was not found unambiguously.", key);
            }
            if (!unit->isGroup)
            {
                continue;
            }
            const std::wstring& groupId = state_.scene_groups[unit->index].id;
            // A group already carries its scenes along, so a selection that holds a group and also
            // one of its scenes is refused.
            for (const std::wstring& other : keys)
            {
                const auto scene = FirstSceneIndex(state_, other);
                if (scene && state_.scenes[*scene].parent_group_id == groupId)
                {
                    return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.9b76ac1e6353534c", other);
                }
            }
        }
        // The target lies inside a group that is itself being dragged, so there is no place to
        // move to. The empty parent of a top-level scene matches no key, because empty keys were
        // refused above.
        if (const auto target = FirstSceneIndex(state_, targetKey);
            target && std::find(keys.begin(), keys.end(), state_.scenes[*target].parent_group_id) != keys.end())
        {
            return CoreOk();
        }
        // Each item is placed directly after the target, so the last one has to go first. For A
        // and B after T, placing B gives T, B, and placing A then gives T, A, B. Before the
        // target, the normal order works: A, T and then A, B, T.
        if (placement == kScenePanelDropAfter)
        {
            std::reverse(keys.begin(), keys.end());
        }
        // Each move renumbers the panel, which is why keys are passed on and resolved anew every
        // time, not positions worked out beforehand.
        for (const std::wstring& key : keys)
        {
            if (CoreResult result = ReorderScenePanelItemLocked(key, targetKey, placement); result.Failed())
            {
                return result;
            }
        }
        return ValidateState();
    });
}

// Moves a single unit and has to run inside an edit, as it takes no lock. A dragged scene can end
// up at the end of a group, at the top level or beside a scene within its group; a dragged group
// stays at the top level.
CoreResult WorkspaceSession::ReorderScenePanelItemLocked(std::wstring_view draggedKey, std::wstring_view targetKey,
                                                         ScenePanelDropPlacement placement)
{
    if (CoreResult result = RequireNonEmpty(draggedKey, L"scenePanel.draggedItemId"); result.Failed())
    {
        return result;
    }
    if (CoreResult result = RequireNonEmpty(targetKey, L"scenePanel.targetItemId"); result.Failed())
    {
        return result;
    }
    if (!ValidPlacement(placement))
    {
        return InvalidPlacement();
    }
    const std::optional<PanelUnit> dragged = ResolveUnambiguous(state_, draggedKey);
    if (!dragged)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core scene panel dragged item was not found unambiguously.",
                           std::wstring(draggedKey));
    }
    const std::optional<PanelUnit> target = ResolveUnambiguous(state_, targetKey);
    if (!target)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core scene panel target item was not found unambiguously.",
                           std::wstring(targetKey));
    }
    const std::wstring collectionId = UnitCollection(state_, *dragged);
    if (UnitCollection(state_, *target) != collectionId)
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core scene panel reorder cannot cross collections.");
    }
    // Managed channel scenes are refused for Into whatever the target is, before it matters
    // whether that is a group or a scene.
    if (!dragged->isGroup && placement == kScenePanelDropInto &&
        state_.scenes[dragged->index].scene_type == kSceneTypeManagedChannel)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.WorkspaceSession.1bcd598aeb15");
    }
    if (draggedKey == targetKey)
    {
        return ValidateState();
    }
    // Into counts as not after. A scene dropped into another scene is therefore placed before it.
    const bool after = placement == kScenePanelDropAfter;

    if (!dragged->isGroup)
    {
        SceneRecord& scene = state_.scenes[dragged->index];
        const bool targetIsTopLevelScene = !target->isGroup && state_.scenes[target->index].parent_group_id.empty();
        if (target->isGroup && placement == kScenePanelDropInto)
        {
            SceneGroupRecord& group = state_.scene_groups[target->index];
            // The parent is set first, so the sorted members already include the dragged scene. It
            // is erased from its sorted place and appended, which makes it the last scene, also
            // when it was in this group before.
            scene.parent_group_id = group.id;
            group.is_expanded = true;
            std::vector<std::size_t> members = SortedGroupScenes(state_, group.id);
            std::erase(members, dragged->index);
            members.push_back(dragged->index);
            // These numbers only fix the order within the group and may repeat numbers used
            // elsewhere. The flattening sorts top-level units separately and then replaces them.
            for (std::size_t j = 0; j < members.size(); ++j)
            {
                state_.scenes[members[j]].display_order = static_cast<std::int64_t>(j);
            }
            ApplyFlattenedScenePanelOrder(collectionId);
        }
        else if (target->isGroup || targetIsTopLevelScene)
        {
            // Takes the scene out of its group, if it has one. Only then does SortedTopLevelUnits
            // list it.
            scene.parent_group_id.clear();
            std::vector<PanelUnit> units = SortedTopLevelUnits(state_, collectionId);
            MoveUnit(units, *dragged, *target, after);
            NumberScenePanel(state_, units);
        }
        else
        {
            const std::optional<std::size_t> groupIndex =
                FirstGroupIndex(state_, state_.scenes[target->index].parent_group_id);
            if (!groupIndex)
            {
                return CoreFailure(CoreErrorCode::NotFound,
                                   L"Core scene panel target scene parent group was not found.");
            }
            // The target is a scene in a group, so the dragged scene joins that group. Its parent
            // is changed only after the target's place has been found, so the failures in this
            // branch leave the membership as it was.
            const std::wstring groupId = state_.scene_groups[*groupIndex].id;
            std::vector<std::size_t> members = SortedGroupScenes(state_, groupId);
            // Needed when the dragged scene is already in this group. With A, B, C and A moved
            // before C, the list becomes B, C and then B, A, C, without A appearing twice.
            std::erase(members, dragged->index);
            const auto at = std::find(members.begin(), members.end(), target->index);
            if (at == members.end())
            {
                return CoreFailure(CoreErrorCode::NotFound,
                                   L"Core scene panel target scene was not found in its group.");
            }
            members.insert(after ? at + 1 : at, dragged->index);
            scene.parent_group_id = groupId;
            for (std::size_t j = 0; j < members.size(); ++j)
            {
                state_.scenes[members[j]].display_order = static_cast<std::int64_t>(j);
            }
            ApplyFlattenedScenePanelOrder(collectionId);
        }
        return ValidateState();
    }

    if (placement == kScenePanelDropInto)
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core scene groups cannot be nested by scene-panel reorder.");
    }
    // A scene inside a group stands for that group here, since a dragged group can only be placed
    // next to a top-level unit.
    PanelUnit targetUnit = *target;
    if (!target->isGroup)
    {
        if (const auto group = FirstGroupIndex(state_, state_.scenes[target->index].parent_group_id))
        {
            targetUnit = PanelUnit{true, *group};
        }
    }
    // Reached, for example, when a group is dropped on one of its own scenes; the order stays as
    // it is.
    if (targetUnit == *dragged)
    {
        return ValidateState();
    }
    // The scenes of the moved group need no handling of their own: NumberScenePanel numbers them
    // right behind the group at its new place.
    std::vector<PanelUnit> units = SortedTopLevelUnits(state_, collectionId);
    MoveUnit(units, *dragged, targetUnit, after);
    NumberScenePanel(state_, units);
    return ValidateState();
}

} // namespace Orvex::Native::Core
