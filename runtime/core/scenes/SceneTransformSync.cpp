/*
 * Keeps the item geometry of duplicated scenes equal to that of the scenes they come from. Both
 * entry points use Order to check the duplicate links and list the scenes origin first; validation
 * stops there. SynchronizeSceneTransforms then pairs items of a synchronised scene with items of
 * its origin scene, copies the geometry per layout and locks the items and their enclosing groups.
 * Its lookups view id texts in the snapshot, so the ids they are keyed by must not change while it
 * runs.
 */
#include "runtime/core/scenes/SceneTransformSync.h"

#include "foundation/localization/LocalizationCatalog.h"

#include <deque>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

CoreResult SyncFailure(std::wstring_view key)
{
    return Localization::Failure(CoreErrorCode::InvalidState, key);
}

// `includeOriginLinks` also counts scenes that merely name a source. Validation sets it, so broken
// links are reported even with sync off; synchronising needs a scene that has sync on.
bool UsesTransformSync(const DomainSnapshot& snapshot, bool includeOriginLinks) noexcept
{
    for (const SceneRecord& scene : snapshot.scenes)
    {
        if (scene.transform_sync || (includeOriginLinks && !scene.duplicate_source.empty()))
        {
            return true;
        }
    }
    return false;
}

// The scenes origin first: every root in stored order, then their duplicates breadth first.
CoreResult Order(const DomainSnapshot& snapshot, std::vector<const SceneRecord*>& order)
{
    const std::size_t count = snapshot.scenes.size();
    std::map<std::wstring_view, std::size_t> index;
    for (std::size_t i = 0; i < count; ++i)
    {
        index.emplace(snapshot.scenes[i].id, i);
    }
    std::vector<std::vector<std::size_t>> children(count);
    // A scene names at most one source, so its count is 0 or 1. Roots start in the queue, and a
    // duplicate enters once its origin is listed.
    std::vector<int> inDegree(count, 0);
    std::deque<std::size_t> queue;
    for (std::size_t i = 0; i < count; ++i)
    {
        const SceneRecord& scene = snapshot.scenes[i];
        if (!scene.duplicate_source.empty())
        {
            const auto origin = index.find(scene.duplicate_source);
            // The origin must exist, be another scene and lie in the same collection, whether or
            // not the duplicate has sync on.
            if (origin == index.end() || origin->second == i ||
                snapshot.scenes[origin->second].collection_id != scene.collection_id)
            {
                return SyncFailure(L"scene.transformSync.originInvalid");
            }
            inDegree[i] = 1;
            children[origin->second].push_back(i);
        }
        else if (scene.transform_sync)
        {
            return SyncFailure(L"scene.transformSync.originMissing");
        }
        else
        {
            queue.push_back(i);
        }
    }
    order.clear();
    order.reserve(count);
    while (!queue.empty())
    {
        const std::size_t current = queue.front();
        queue.pop_front();
        order.push_back(&snapshot.scenes[current]);
        for (const std::size_t child : children[current])
        {
            if (--inDegree[child] == 0)
            {
                queue.push_back(child);
            }
        }
    }
    // Scenes in a loop never enter the queue. With a root A, and B and C naming each other, the
    // order holds 1 of 3 scenes.
    if (order.size() != count)
    {
        return SyncFailure(L"scene.transformSync.cycle");
    }
    return CoreOk();
}

// Locks every group around a synchronised item. The walk is bounded by the item count,
// so a loop in the parent links cannot hang it.
void MarkEnclosingGroups(std::vector<SceneItemRecord>& items,
                         const std::map<std::wstring_view, std::size_t>& itemsById, std::wstring_view parentId)
{
    for (std::size_t steps = 0; steps < items.size() && !parentId.empty(); ++steps)
    {
        const auto parent = itemsById.find(parentId);
        // A parent id that matches no item ends the walk; groups locked so far stay locked.
        if (parent == itemsById.end())
        {
            return;
        }
        SceneItemRecord& group = items[parent->second];
        group.transform_sync_locked = true;
        parentId = group.parent_group_item_id;
    }
}

} // namespace

CoreResult ValidateSceneTransformSync(const DomainSnapshot& snapshot)
{
    if (!UsesTransformSync(snapshot, true))
    {
        return CoreOk();
    }
    std::vector<const SceneRecord*> order;
    return Order(snapshot, order);
}

CoreResult SynchronizeSceneTransforms(DomainSnapshot& snapshot)
{
    // Cleared before the early return, so turning sync off everywhere also removes the old locks.
    for (SceneItemRecord& item : snapshot.scene_items)
    {
        item.transform_sync_locked = false;
    }
    if (!UsesTransformSync(snapshot, false))
    {
        return CoreOk();
    }
    std::vector<const SceneRecord*> order;
    CoreResult ordered = Order(snapshot, order);
    if (ordered.Failed())
    {
        return ordered;
    }

    using Key = std::pair<std::wstring_view, std::wstring_view>;
    std::vector<SceneItemRecord>& items = snapshot.scene_items;
    std::map<std::wstring_view, std::size_t> itemsById;
    std::map<std::wstring_view, std::vector<std::size_t>> itemsByScene;
    // Finds a counterpart by source when the stored link does not fit; keeping a list shows
    // whether the match is unique.
    std::map<Key, std::vector<std::size_t>> itemsBySceneSource;
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        itemsById.emplace(items[i].id, i);
        itemsByScene[items[i].scene_id].push_back(i);
        itemsBySceneSource[Key(items[i].scene_id, items[i].source_id)].push_back(i);
    }
    std::vector<SceneItemLayoutStateRecord>& states = snapshot.scene_item_layout_states;
    std::map<Key, std::size_t> stateByLayoutItem;
    std::map<std::wstring_view, std::vector<std::size_t>> statesByItem;
    for (std::size_t i = 0; i < states.size(); ++i)
    {
        stateByLayoutItem.emplace(Key(states[i].layout_id, states[i].scene_item_id), i);
        statesByItem[states[i].scene_item_id].push_back(i);
    }

    const std::vector<std::size_t> noStates;
    // In a chain A, B, C the geometry of A reaches B before C copies it, so one pass is enough. If
    // B has sync off, it keeps its own geometry and C copies that.
    for (const SceneRecord* scene : order)
    {
        if (!scene->transform_sync)
        {
            continue;
        }
        const auto sceneItems = itemsByScene.find(scene->id);
        if (sceneItems == itemsByScene.end())
        {
            continue;
        }
        for (const std::size_t itemIndex : sceneItems->second)
        {
            SceneItemRecord& item = items[itemIndex];
            // An item without a source is not paired; it can be locked only as a group around a
            // synchronised item.
            if (item.source_id.empty())
            {
                continue;
            }
            const SceneItemRecord* origin = nullptr;
            const auto linked = itemsById.find(item.transform_origin);
            // The stored link counts only while it names an item of the origin scene with the same
            // source.
            if (!item.transform_origin.empty() && linked != itemsById.end() &&
                items[linked->second].scene_id == scene->duplicate_source &&
                items[linked->second].source_id == item.source_id)
            {
                origin = &items[linked->second];
            }
            else
            {
                const auto candidates = itemsBySceneSource.find(Key(scene->duplicate_source, item.source_id));
                // Only a single candidate is accepted. If the origin scene holds the source twice,
                // the pairing would be ambiguous, so the item keeps its geometry and is not locked
                // here.
                if (candidates == itemsBySceneSource.end() || candidates->second.size() != 1)
                {
                    continue;
                }
                origin = &items[candidates->second.front()];
            }
            // Storing the match keeps the pair together in later runs, even when the origin scene
            // gains a second item of this source.
            item.transform_origin = origin->id;
            item.transform_sync_locked = true;
            const auto itemStates = statesByItem.find(item.id);
            // An item without layout states is still locked; it just has nothing to copy.
            for (const std::size_t stateIndex : itemStates == statesByItem.end() ? noStates : itemStates->second)
            {
                SceneItemLayoutStateRecord& state = states[stateIndex];
                const auto originState = stateByLayoutItem.find(Key(state.layout_id, origin->id));
                // The origin needs a state in every layout where the item has one; the reverse is
                // not required.
                if (originState == stateByLayoutItem.end())
                {
                    return SyncFailure(L"scene.transformSync.geometryUnavailable");
                }
                // The lookups view the id texts, so only the geometry is assigned.
                const SceneItemLayoutStateRecord& source = states[originState->second];
                state.alignment = source.alignment;
                state.x = source.x;
                state.y = source.y;
                state.scale_x = source.scale_x;
                state.scale_y = source.scale_y;
                state.rotation_degrees = source.rotation_degrees;
                state.crop = source.crop;
                state.bounds = source.bounds;
            }
            MarkEnclosingGroups(items, itemsById, item.parent_group_item_id);
        }
    }
    return CoreOk();
}

} // namespace Orvex::Native::Core
