/*
 * Gives scene items their default placement on the layouts of their collection, and keeps
 * single-active groups down to one enabled member. The creation step and the group rule are
 * templates over a lookup object, so the same code runs with linear scans for one item or one
 * scene and with prebuilt indexes for a pass over every scene. A new state is appended to the
 * snapshot first, then the lookup object is told, and the group rule follows for scenes that
 * gained a state. Everything is edited in place: a failure ends the pass but leaves the states
 * added before it.
 */
#include "runtime/core/workspace/WorkspaceSession.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/GroupKinds.h"
#include "runtime/core/workspace/ItemGeometryFrame.h"
#include "runtime/core/workspace/ItemLayoutStates.h"
#include "runtime/core/workspace/WorkspaceIndex.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

// A template so that one search serves both constant and mutable state lists; the returned pointer
// is const when the list is. It points into the list itself, so adding a state can invalidate it.
// The first match wins, and no match gives null.
template <typename States> auto* FindState(States& states, std::wstring_view layoutId, std::wstring_view sceneItemId)
{
    const auto found = std::find_if(states.begin(), states.end(),
                                    [&](const SceneItemLayoutStateRecord& state)
                                    { return state.layout_id == layoutId && state.scene_item_id == sceneItemId; });
    return found == states.end() ? nullptr : &*found;
}

// Builds the key of the state index from two ids, as neither is unique alone: an item has one
// state per layout. The layout comes first and the item second, and HasState has to pass the pair
// in that same order.
struct LayoutStateKey
{
    std::pair<std::wstring_view, std::wstring_view> operator()(const SceneItemLayoutStateRecord& state) const noexcept
    {
        return {state.layout_id, state.scene_item_id};
    }
};

// Grouping key that lets the index collect the items of each scene.
struct SceneIdOfItem
{
    std::wstring_view operator()(const SceneItemRecord& item) const noexcept { return item.scene_id; }
};

// Grouping key that lets the index collect the layouts of each collection.
struct CollectionIdOfLayout
{
    std::wstring_view operator()(const LayoutRecord& layout) const noexcept { return layout.collection_id; }
};

// The lookups of the state creation, each the first record with the key, and the
// positions of the items of a scene and of the layouts of a collection in vector order:
// linear scans for a single call.
struct LinearLookups
{
    // A reference and not a copy, so a lookup sees a state as soon as it is appended. The snapshot
    // must outlive this object.
    const DomainSnapshot& state;

    const LayoutRecord* Layout(std::wstring_view id) const noexcept { return FindLayoutById(state, id); }
    const SceneItemRecord* Item(std::wstring_view id) const noexcept { return FindSceneItemById(state, id); }
    const SceneRecord* Scene(std::wstring_view id) const noexcept { return FindSceneById(state, id); }
    const SourceDefinitionRecord* Source(std::wstring_view id) const noexcept
    {
        return FindSourceDefinition(state, id);
    }
    bool HasState(std::wstring_view layoutId, std::wstring_view itemId) const noexcept
    {
        return FindState(state.scene_item_layout_states, layoutId, itemId) != nullptr;
    }
    // Nothing to refresh, since HasState scans the live list; the method exists so that the
    // templates can call it on either kind of lookup.
    void StateAdded() noexcept {}
    // Returns positions rather than pointers, so a caller that holds a mutable snapshot can reach
    // the records for writing through them.
    std::vector<std::size_t> ItemsOfScene(std::wstring_view sceneId) const
    {
        std::vector<std::size_t> positions;
        for (std::size_t position = 0; position < state.scene_items.size(); ++position)
        {
            if (state.scene_items[position].scene_id == sceneId)
            {
                positions.push_back(position);
            }
        }
        return positions;
    }
    std::vector<std::size_t> LayoutsOfCollection(std::wstring_view collectionId) const
    {
        std::vector<std::size_t> positions;
        for (std::size_t position = 0; position < state.layouts.size(); ++position)
        {
            if (state.layouts[position].collection_id == collectionId)
            {
                positions.push_back(position);
            }
        }
        return positions;
    }
};

// The same answers through indexes built once for a pass over many scenes. Only layout
// states are added during the pass; every other vector keeps its records and their ids.
class IndexedLookups
{
public:
    // Reads the vectors as they stand now, so it must be built after any other change to layouts,
    // items, scenes or sources and before the first state is added.
    explicit IndexedLookups(const DomainSnapshot& state)
        : layouts_(state.layouts), items_(state.scene_items), scenes_(state.scenes), sources_(state.source_definitions),
          states_(state.scene_item_layout_states), itemsOfScene_(state.scene_items), layoutsOfCollection_(state.layouts)
    {
    }

    const LayoutRecord* Layout(std::wstring_view id) const noexcept { return layouts_.Find(id); }
    const SceneItemRecord* Item(std::wstring_view id) const noexcept { return items_.Find(id); }
    const SceneRecord* Scene(std::wstring_view id) const noexcept { return scenes_.Find(id); }
    const SourceDefinitionRecord* Source(std::wstring_view id) const noexcept { return sources_.Find(id); }
    bool HasState(std::wstring_view layoutId, std::wstring_view itemId) const noexcept
    {
        return states_.PositionOf({layoutId, itemId}) != states_.npos;
    }
    // Must be called once after each appended state, otherwise HasState would not know about the
    // new record.
    void StateAdded() { states_.Added(); }
    const std::vector<std::size_t>& ItemsOfScene(std::wstring_view sceneId) const noexcept
    {
        return itemsOfScene_.PositionsOf(sceneId);
    }
    const std::vector<std::size_t>& LayoutsOfCollection(std::wstring_view collectionId) const noexcept
    {
        return layoutsOfCollection_.PositionsOf(collectionId);
    }

private:
    RecordIndex<LayoutRecord> layouts_;
    RecordIndex<SceneItemRecord> items_;
    RecordIndex<SceneRecord> scenes_;
    RecordIndex<SourceDefinitionRecord> sources_;
    RecordIndex<SceneItemLayoutStateRecord, LayoutStateKey> states_;
    RecordGroups<SceneItemRecord, SceneIdOfItem> itemsOfScene_;
    RecordGroups<LayoutRecord, CollectionIdOfLayout> layoutsOfCollection_;
};

// Adds the default state of the item on the layout when it has none; `added` names the
// item whose state was added.
template <typename Lookups>
CoreResult EnsureLayoutState(DomainSnapshot& snapshot, Lookups& find, std::wstring_view layoutId,
                             std::wstring_view sceneItemId, const SceneItemRecord*& added)
{
    // Cleared before any check, so null tells the caller that nothing was added, be it for a
    // failure or for a state that already existed.
    added = nullptr;
    const LayoutRecord* layout = find.Layout(layoutId);
    if (layout == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core scene-item layout state references a missing layout.",
                           std::wstring(layoutId));
    }
    const SceneItemRecord* item = find.Item(sceneItemId);
    if (item == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core scene-item layout state references a missing scene item.",
                           std::wstring(sceneItemId));
    }
    // The item knows its collection only through its scene, so the scene is looked up to make sure
    // that item and layout share one.
    const SceneRecord* scene = find.Scene(item->scene_id);
    if (scene == nullptr || scene->collection_id != layout->collection_id)
    {
        return CoreFailure(CoreErrorCode::InvalidState,
                           L"Core scene-item layout state belongs to a different collection.",
                           std::wstring(sceneItemId));
    }
    // Existing states are left untouched, which makes repeated calls harmless. As this comes
    // before the source lookup, an item that already has its state succeeds even when its source
    // is missing.
    if (find.HasState(layoutId, sceneItemId))
    {
        return CoreOk();
    }

    SceneItemLayoutStateRecord state;
    state.layout_id = layout->id;
    state.scene_item_id = item->id;
    state.alignment = kAlignmentTopLeft;
    const SourceDefinitionRecord* source = find.Source(item->source_id);
    if (source == nullptr)
    {
        return Localization::Failure(CoreErrorCode::NotFound, L"native.d250be6038c27461", item->source_id);
    }
    // Sources without natural-size placement get the layout's size as their scale: on a 1920 by
    // 1080 layout scale_x is 1920 and scale_y is 1080. An empty side gives 1, so the scale never
    // becomes zero.
    if (!SourceTypeRegistry::UsesNaturalSizePlacement(source->source_type_value))
    {
        state.scale_x = LayoutSideAtLeastOne(layout->width);
        state.scale_y = LayoutSideAtLeastOne(layout->height);
    }
    // Independent of the scale above, so both can apply to one state. The box takes the layout's
    // sides unchanged: 1920 by 1080 gives 1920.0 and 1080.0, and an empty side stays 0.0 here.
    if (scene->center_and_fit && scene->auto_arrange == 0)
    {
        state.alignment = kAlignmentTopLeft;
        state.bounds.type = 2;
        state.bounds.alignment = 0;
        state.bounds.width = static_cast<double>(layout->width);
        state.bounds.height = static_cast<double>(layout->height);
    }
    // Appended only after every check has passed, so a failing call leaves the snapshot as it was.
    // The append may move the layout states, but layout, item and scene point into other vectors
    // and stay valid.
    snapshot.scene_item_layout_states.push_back(std::move(state));
    find.StateAdded();
    added = item;
    return CoreOk();
}

// A group whose source holds "singleActiveSource" keeps at most one enabled member: the
// preferred one when it is enabled, else the first enabled one by order, then id.
template <typename Lookups>
void ApplySingleActiveGroupRuleToGroup(DomainSnapshot& snapshot, const Lookups& find, const SceneItemRecord& group,
                                       std::wstring_view preferredItemId)
{
    const SourceDefinitionRecord* source = find.Source(group.source_id);
    if (source == nullptr || !IsGroupKindSource(source->source_type_value))
    {
        return;
    }
    // The rule applies only when the setting exists, is a Boolean and is true; with any other kind
    // of value the members keep their flags.
    const SourceSettingRecord* single = FindSourceSetting(source->settings, kGroupSingleActiveSourceSetting);
    if (single == nullptr || single->value.kind != SettingValueKind::Boolean || !single->value.booleanValue)
    {
        return;
    }
    // Pointers into scene_items are fine here because the rule only changes is_enabled and never
    // adds or removes items. Only direct members in the group's own scene are collected.
    std::vector<SceneItemRecord*> children;
    for (const std::size_t childPosition : find.ItemsOfScene(group.scene_id))
    {
        SceneItemRecord& child = snapshot.scene_items[childPosition];
        if (child.parent_group_item_id == group.id)
        {
            children.push_back(&child);
        }
    }
    // Sorts the pointers, not the scene's items. Members with order and id (2, b), (1, z), (2, a)
    // become z, a, b; if z is disabled and no preferred member is enabled, a wins and b is turned
    // off.
    std::sort(children.begin(), children.end(),
              [](const SceneItemRecord* left, const SceneItemRecord* right)
              {
                  if (left->display_order != right->display_order)
                  {
                      return left->display_order < right->display_order;
                  }
                  return left->id < right->id;
              });
    const SceneItemRecord* winner = nullptr;
    for (const SceneItemRecord* child : children)
    {
        // A preferred member that is disabled is passed over; the rule never enables an item.
        if (child->is_enabled && child->id == preferredItemId)
        {
            winner = child;
            break;
        }
    }
    if (winner == nullptr)
    {
        const auto first = std::find_if(children.begin(), children.end(),
                                        [](const SceneItemRecord* child) { return child->is_enabled; });
        // With no enabled member, or no members at all, there is nothing to turn off, so a group
        // may stay entirely inactive.
        if (first == children.end())
        {
            return;
        }
        winner = *first;
    }
    for (SceneItemRecord* child : children)
    {
        if (child->id != winner->id)
        {
            child->is_enabled = false;
        }
    }
}

// The rule for every group of the scene (of every scene when empty), in vector order.
template <typename Lookups>
void ApplySingleActiveGroupRule(DomainSnapshot& snapshot, const Lookups& find, std::wstring_view sceneId,
                                std::wstring_view preferredItemId)
{
    // Each item is offered as a possible group, and those whose source is not a group kind return
    // at once. The group's own is_enabled is not read, so the outcome for nested groups does not
    // depend on which is visited first.
    if (sceneId.empty())
    {
        for (std::size_t position = 0; position < snapshot.scene_items.size(); ++position)
        {
            ApplySingleActiveGroupRuleToGroup(snapshot, find, snapshot.scene_items[position], preferredItemId);
        }
        return;
    }
    for (const std::size_t position : find.ItemsOfScene(sceneId))
    {
        ApplySingleActiveGroupRuleToGroup(snapshot, find, snapshot.scene_items[position], preferredItemId);
    }
}

// The states of the scenes, one scene after the other, each over the layouts of its
// collection and then its items. The group rule reads no layout state, and
// applied once more to a scene it changes nothing, so it runs once per scene that gained a
// state, when the pass ends (on a failure too): the same result as after every state.
template <typename Lookups>
CoreResult EnsureStatesOfScenes(DomainSnapshot& snapshot, Lookups& find, const std::vector<std::wstring_view>& sceneIds)
{
    // The vector keeps the scenes in the order they first gained a state, while the set only
    // filters repeats. Both hold views of ids inside scene_items, which the pass does not move.
    std::vector<std::wstring_view> touchedScenes;
    std::unordered_set<std::wstring_view> touched;
    CoreResult result = CoreOk();
    for (const std::wstring_view sceneId : sceneIds)
    {
        const SceneRecord* scene = find.Scene(sceneId);
        if (scene == nullptr)
        {
            result = CoreFailure(CoreErrorCode::NotFound,
                                 L"Core scene was not found while creating scene-item layout states.",
                                 std::wstring(sceneId));
            break;
        }
        // The reference binds to the index's own list or extends the life of the list returned by
        // the linear lookup. The positions stay right throughout, as only layout states are
        // appended.
        const auto& items = find.ItemsOfScene(sceneId);
        const auto& layouts = find.LayoutsOfCollection(scene->collection_id);
        for (const std::size_t layoutPosition : layouts)
        {
            for (const std::size_t itemPosition : items)
            {
                // With 3 items and 2 layouts this runs 6 times; if 4 states exist already, 2 are
                // added and the scene is still noted once.
                const SceneItemRecord* added = nullptr;
                result = EnsureLayoutState(snapshot, find, snapshot.layouts[layoutPosition].id,
                                           snapshot.scene_items[itemPosition].id, added);
                if (added != nullptr && touched.insert(added->scene_id).second)
                {
                    touchedScenes.push_back(added->scene_id);
                }
                // Each loop level tests the result again, so the first failure leaves all three
                // loops, and later scenes are not visited.
                if (result.Failed())
                {
                    break;
                }
            }
            if (result.Failed())
            {
                break;
            }
        }
        if (result.Failed())
        {
            break;
        }
    }
    // Reached after a failure too, so scenes that gained states before it still get the rule, and
    // the first failure is then returned.
    for (const std::wstring_view sceneId : touchedScenes)
    {
        ApplySingleActiveGroupRule(snapshot, find, sceneId, L"");
    }
    return result;
}

} // namespace

// Besides adding states, this can disable members of single-active groups in the scenes that
// gained one. The views of the scene ids stay valid because the pass does not touch the scenes,
// and the indexes are built once to avoid a scan for every pair of item and layout.
CoreResult EnsureEverySceneItemLayoutState(DomainSnapshot& state)
{
    std::vector<std::wstring_view> sceneIds;
    sceneIds.reserve(state.scenes.size());
    for (const SceneRecord& scene : state.scenes)
    {
        sceneIds.push_back(scene.id);
    }
    IndexedLookups find(state);
    return EnsureStatesOfScenes(state, find, sceneIds);
}

// The pointer allows editing the state in place, but must not be kept across a call that adds
// states.
SceneItemLayoutStateRecord* WorkspaceSession::FindSceneItemLayoutState(std::wstring_view layoutId,
                                                                       std::wstring_view sceneItemId)
{
    return FindState(state_.scene_item_layout_states, layoutId, sceneItemId);
}

const SceneItemLayoutStateRecord* WorkspaceSession::FindSceneItemLayoutState(std::wstring_view layoutId,
                                                                             std::wstring_view sceneItemId) const
{
    return FindState(state_.scene_item_layout_states, layoutId, sceneItemId);
}

// Succeeds without any change when the state is already there: added stays null and the group rule
// is not run, so the members keep their enabled flags.
CoreResult WorkspaceSession::EnsureSceneItemLayoutStateForLayout(std::wstring_view layoutId,
                                                                 std::wstring_view sceneItemId)
{
    LinearLookups find{state_};
    const SceneItemRecord* added = nullptr;
    if (CoreResult result = EnsureLayoutState(state_, find, layoutId, sceneItemId, added); result.Failed())
    {
        return result;
    }
    if (added != nullptr)
    {
        const std::wstring itemSceneId = added->scene_id;
        ApplySourceGroupVisibilityRulesLocked(itemSceneId, L"");
    }
    return CoreOk();
}

CoreResult WorkspaceSession::EnsureSceneItemLayoutStatesForScene(std::wstring_view sceneId)
{
    // The id may be a view of a record that the pass moves; it keeps its own copy.
    const std::wstring id(sceneId);
    // One scene does not repay building indexes over the whole snapshot, so the scans are used.
    LinearLookups find{state_};
    return EnsureStatesOfScenes(state_, find, {std::wstring_view(id)});
}

// Edits the enabled flags in state_ directly and reports nothing: items that are not groups, or
// whose source cannot be found, are passed over. An empty sceneId covers the groups of all scenes.
void WorkspaceSession::ApplySourceGroupVisibilityRulesLocked(std::wstring_view sceneId,
                                                             std::wstring_view preferredItemId)
{
    ApplySingleActiveGroupRule(state_, LinearLookups{state_}, sceneId, preferredItemId);
}

} // namespace Orvex::Native::Core
