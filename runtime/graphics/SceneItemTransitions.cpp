/*
 * Animates a change between two versions of a scene by rewriting the item list of the target
 * version; nothing is drawn here. The move path asks the move plan for in-between items and writes
 * them over the target's, hiding the rest. The effect path compares which ids are visible before
 * and after, puts a running effect on the entering items and appends prefixed copies of the
 * leaving ones. Both work on ids, and where an id occurs twice the first item counts. The effect
 * they attach is a value that MakeVisibilityTransition derives from a start and a progress, so
 * callers rebuild it for each moment.
 */
#include "runtime/graphics/SceneItemTransitions.h"

#include "runtime/graphics/composition/MoveTransitionPlan.h"
#include "runtime/graphics/composition/SceneItemPlacement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Orvex::Native::Graphics
{
namespace
{

// NaN takes the low end, so a broken start never leaves an effect parameter outside
// the range the composites expect.
double ClampOrLow(double value, double low, double high) noexcept
{
    // The comparison is false for NaN, which selects `low`; std::clamp would hand the NaN through.
    return value >= low ? std::min(value, high) : low;
}

// Casting const away is sound here because the scene itself comes in as non-const. The pointer
// refers into the item list, so use it before items are added.
SceneRenderItem* FindItem(SceneRenderScene& scene, const std::wstring& id)
{
    return const_cast<SceneRenderItem*>(FindSceneItem(scene, id));
}

// Replaces the scene's first item of the same id by `item`, or appends it.
void ReplaceOrAppend(SceneRenderScene& scene, SceneRenderItem item)
{
    if (SceneRenderItem* existing = FindItem(scene, item.id))
    {
        *existing = std::move(item);
    }
    else
    {
        scene.items.push_back(std::move(item));
    }
}

// The visible members of `parentId` in the origin scene, then their members, as
// children of the same ids; a parent cycle ends after as many levels as the scene has
// items.
void AddVisibleMembers(SceneRenderScene& target, const SceneRenderScene& origin, const std::wstring& parentId,
                       std::size_t depth)
{
    // Bounds the recursion by depth, not by visited ids: with 3 items, depths 0 to 3 are scanned
    // and a call at depth 4 returns.
    if (depth > origin.items.size())
    {
        return;
    }
    for (const SceneRenderItem& member : origin.items)
    {
        // A hidden member is skipped before the recursion, so its whole subtree stays out even if
        // items below it are marked visible.
        if (member.parentGroupItemId != parentId || !member.visible)
        {
            continue;
        }
        ReplaceOrAppend(target, member);
        AddVisibleMembers(target, origin, member.id, depth + 1);
    }
}

using ItemIndex = std::unordered_map<std::wstring, const SceneRenderItem*>;

// The index points into the scene's items and does not own them; it must not be used after that
// list has grown or been replaced.
ItemIndex IndexItems(const SceneRenderScene& scene)
{
    ItemIndex index;
    index.reserve(scene.items.size());
    for (const SceneRenderItem& item : scene.items)
    {
        index.emplace(item.id, &item); // the first item of an id counts
    }
    return index;
}

// Ids of the items that are visible with every group above them.
std::unordered_set<std::wstring> VisibleIds(const SceneRenderScene& scene, const ItemIndex& index)
{
    std::unordered_set<std::wstring> visible;
    for (const SceneRenderItem& item : scene.items)
    {
        if (Composition::ParentChainVisible(item, index))
        {
            visible.insert(item.id);
        }
    }
    return visible;
}

// Clamping comes before the cast because converting a negative, NaN or too large double to an
// unsigned integer is undefined. A size of 0 becomes 1, and 1920.7 becomes 1920.
std::uint32_t QuadExtent(double value) noexcept
{
    return static_cast<std::uint32_t>(ClampOrLow(value, 1.0, 16384.0));
}

// Whether a spotlight item is drawn at the same place from the same source in both
// versions of the scene.
bool SameSpotlightPicture(const SceneRenderScene& fromScene, const SceneRenderItem& was,
                          const SceneRenderScene& target, const SceneRenderItem& now)
{
    if (was.sourceId != now.sourceId || was.parentGroupItemId != now.parentGroupItemId)
    {
        return false;
    }
    // Both quads are resolved with the new item's reference size, so a difference in the result
    // comes from the scenes and placements, not from two different input sizes.
    const std::uint32_t width = QuadExtent(now.referenceWidth);
    const std::uint32_t height = QuadExtent(now.referenceHeight);
    const Composition::SceneItemQuad a =
        Composition::ResolveSceneItemQuad(fromScene, was, width, height, false, false, false, 1.0, 0.0, 0.0);
    const Composition::SceneItemQuad b =
        Composition::ResolveSceneItemQuad(target, now, width, height, false, false, false, 1.0, 0.0, 0.0);
    // A placement that cannot be resolved on either side counts as changed.
    if (!a.Valid || !b.Valid)
    {
        return false;
    }
    for (std::size_t i = 0; i < a.Vertices.size(); ++i)
    {
        // The negated form makes a NaN coordinate count as a difference. The tolerance absorbs
        // float rounding, so 0.500001 against 0.5 is still the same picture.
        if (!(std::abs(static_cast<double>(a.Vertices[i]) - static_cast<double>(b.Vertices[i])) <= 1e-5))
        {
            return false;
        }
    }
    return true;
}

// True when an ancestor of the item (walking the from scene) is leaving.
bool ParentLeaving(const SceneRenderItem& item, const ItemIndex& index, const std::unordered_set<std::wstring>& leaving,
                   std::size_t limit)
{
    // The item's own id is not tested, only those above it. `limit` stops the walk when groups
    // form a cycle, and a parent id without an item ends it with false.
    const SceneRenderItem* at = &item;
    for (std::size_t steps = 0; steps < limit && !at->parentGroupItemId.empty(); ++steps)
    {
        if (leaving.contains(at->parentGroupItemId))
        {
            return true;
        }
        const auto parent = index.find(at->parentGroupItemId);
        if (parent == index.end())
        {
            return false;
        }
        at = parent->second;
    }
    return false;
}

} // namespace

const SceneRenderItem* FindSceneItem(const SceneRenderScene& scene, const std::wstring& id)
{
    const auto found =
        std::find_if(scene.items.begin(), scene.items.end(), [&id](const SceneRenderItem& item) { return item.id == id; });
    return found != scene.items.end() ? &*found : nullptr;
}

std::optional<std::size_t> FindSceneRenderSceneIndex(const SceneRenderState& state, const std::wstring& sceneId,
                                                     const std::wstring& layoutId)
{
    for (std::size_t i = 0; i < state.scenes.size(); ++i)
    {
        const SceneRenderScene& scene = state.scenes[i];
        if (scene.id == sceneId && scene.layoutId == layoutId)
        {
            return i;
        }
    }
    return std::nullopt;
}

const SceneRenderScene* FindSceneRenderScene(const SceneRenderState& state, const std::wstring& sceneId,
                                             const std::wstring& layoutId)
{
    const std::optional<std::size_t> index = FindSceneRenderSceneIndex(state, sceneId, layoutId);
    return index ? &state.scenes[*index] : nullptr;
}

SceneRenderVisibilityTransition MakeVisibilityTransition(const SceneRenderVisibilityTransitionStart& start,
                                                         double progress)
{
    SceneRenderVisibilityTransition running;
    running.active = true;
    running.show = start.show;
    running.kind = start.kind;
    running.direction = start.direction;
    running.swipeIn = start.swipeIn;
    // A NaN progress becomes 0, the start of the effect.
    running.progress = ClampOrLow(progress, 0.0, 1.0);
    running.color = start.color;
    // A switch point of 0 becomes 0.01 and one of 1 becomes 0.99, so both sides of the switch keep
    // a share of the progress.
    running.switchPoint = ClampOrLow(start.switchPoint, 0.01, 0.99);
    running.lumaWipePattern = start.lumaWipePattern;
    running.lumaImagePath = start.lumaImagePath;
    running.effect = start.effect;
    // Must follow the copy of the whole effect, which would otherwise put the unclamped softness
    // back.
    running.effect.lumaSoftness = ClampOrLow(start.effect.lumaSoftness, 0.0, 1.0);
    running.browser = start.browser;
    running.stingerPoint = ClampOrLow(start.stingerPoint, 0.0, 1.0);
    running.stingerClip = start.stingerClip;
    return running;
}

void ApplyItemVisibilityTransition(SceneRenderItem& item, const SceneRenderItemVisibilityTransition& transition)
{
    item.visibilityTransition = transition;
}

void ApplySceneItemMoveTransition(const SceneRenderState& state, SceneRenderScene& target,
                                  const SceneRenderScene& fromScene, const GraphicsMoveTransitionSettings& settings,
                                  double progress)
{
    // The plan is built from a copy because target's items are overwritten below while the plan's
    // entries are still being read.
    const SceneRenderScene to = target;
    GraphicsTransitionSnapshot snapshot;
    snapshot.kind = 5;
    snapshot.effect.moveSettings = settings;
    snapshot.progress = progress;
    Composition::MoveTransitionRenderPlan plan =
        Composition::BuildMoveTransitionRenderPlan(state, fromScene, to, snapshot, nullptr);

    // Hiding has to come before the plan is applied: the entries then replace hidden items with
    // their own version, and whatever they do not touch stays hidden.
    for (SceneRenderItem& item : target.items)
    {
        item.visible = false;
    }
    std::int64_t order = 0;
    for (Composition::MoveTransitionRenderEntry& entry : plan.Entries)
    {
        SceneRenderItem item = std::move(entry.Item);
        // The position in the plan becomes the display order, 0, 1, 2 and so on, replacing the
        // order the item had in its scene.
        item.displayOrder = order++;
        // The plan's scale multiplies the item's own opacity: a scale of 0.5 on an item at 0.8
        // gives 0.4.
        item.opacity = entry.OpacityScale * item.opacity;
        // Drops an effect the item may already carry, so that it does not run on top of the move.
        item.visibilityTransition = {};
        // Copied now because `item` is moved away on the next line and the members are still
        // looked up by this id.
        const std::wstring id = item.id;
        ReplaceOrAppend(target, std::move(item));
        // Members from an owned scene are taken as they are, hidden ones included, and can be
        // moved out of the plan. A scene that is only pointed to stays unchanged, so its visible
        // members are copied.
        if (entry.OwnedScene)
        {
            for (SceneRenderItem& member : entry.OwnedScene->items)
            {
                ReplaceOrAppend(target, std::move(member));
            }
        }
        else if (entry.Scene != nullptr)
        {
            AddVisibleMembers(target, *entry.Scene, id, 0);
        }
    }
}

void ApplySceneItemVisibilityEffects(SceneRenderScene& target, const SceneRenderScene& fromScene,
                                     SceneRenderVisibilityTransition transition, const std::wstring& keyPrefix)
{
    // Written as a negation so that a NaN progress also shows the old items.
    if (!(transition.progress > 0.0))
    {
        // When both parameters are the same scene the items are already right and no assignment is
        // needed.
        if (&target != &fromScene)
        {
            target.items = fromScene.items;
        }
        return;
    }
    const ItemIndex fromIndex = IndexItems(fromScene);
    const ItemIndex toIndex = IndexItems(target);
    // Both visibility sets are taken before target is edited; every later decision compares these
    // two snapshots.
    const std::unordered_set<std::wstring> fromVisible = VisibleIds(fromScene, fromIndex);
    const std::unordered_set<std::wstring> toVisible = VisibleIds(target, toIndex);

    // Only the spotlight items can change in place: their framing follows the spotlight.
    std::unordered_set<std::wstring> changed;
    for (const std::wstring& id : {fromScene.spotlightItemId, target.spotlightItemId})
    {
        // An item visible on one side only is handled as entering or leaving below. The test also
        // guarantees that both at() calls find their id, since visible ids come from indexed
        // items.
        if (!fromVisible.contains(id) || !toVisible.contains(id))
        {
            continue;
        }
        if (!SameSpotlightPicture(fromScene, *fromIndex.at(id), target, *toIndex.at(id)))
        {
            changed.insert(id);
        }
    }

    const bool hasFromSpotlight = !fromScene.spotlightItemId.empty();
    const bool bothSpotlights = hasFromSpotlight && !target.spotlightItemId.empty();
    std::unordered_map<std::wstring, std::int64_t> order;
    order.reserve(fromScene.items.size());
    for (const SceneRenderItem& item : fromScene.items)
    {
        // Chooses the display order a leaving copy gets. An old spotlight that gives way to
        // another one goes to -1, before all orders from 0 up. Otherwise, when the old scene had a
        // spotlight, an item takes its order from target if it still exists there. In the
        // remaining cases it keeps its old order.
        std::int64_t z = item.displayOrder;
        if (bothSpotlights && item.id == fromScene.spotlightItemId)
        {
            z = -1;
        }
        else if (hasFromSpotlight)
        {
            if (const auto now = toIndex.find(item.id); now != toIndex.end())
            {
                z = now->second->displayOrder;
            }
        }
        order.emplace(item.id, z);
    }
    if (!hasFromSpotlight)
    {
        // Without an old spotlight the old order rules: an item at 2 before and 7 now is put back
        // to 2 while the effect runs. Items that are new keep their own order.
        for (SceneRenderItem& item : target.items)
        {
            if (const auto z = order.find(item.id); z != order.end())
            {
                item.displayOrder = z->second;
            }
        }
    }

    // `transition` is a by-value copy, so one object serves both passes: shown for entering items
    // here, hidden for leaving ones below.
    transition.show = true;
    for (SceneRenderItem& item : target.items)
    {
        if (!toVisible.contains(item.id))
        {
            continue;
        }
        const bool newOrChanged = !fromVisible.contains(item.id) || changed.contains(item.id);
        if (item.parentGroupItemId.empty())
        {
            if (newOrChanged)
            {
                ApplyItemVisibilityTransition(item, transition);
            }
        }
        else if (fromVisible.contains(item.parentGroupItemId) && newOrChanged &&
                 !changed.contains(item.parentGroupItemId))
        {
            ApplyItemVisibilityTransition(item, transition);
        }
    }

    transition.show = false;
    std::unordered_set<std::wstring> leaving;
    // The full set is collected before any copy is made, because a member may stand before its
    // group in the list. A changed item is in it too: its old framing leaves while the new one
    // enters.
    for (const SceneRenderItem& item : fromScene.items)
    {
        if (fromVisible.contains(item.id) && (!toVisible.contains(item.id) || changed.contains(item.id)))
        {
            leaving.insert(item.id);
        }
    }
    if (leaving.empty())
    {
        return;
    }
    for (const SceneRenderItem& item : fromScene.items)
    {
        if (!fromVisible.contains(item.id))
        {
            continue;
        }
        const bool parentLeaving = ParentLeaving(item, fromIndex, leaving, fromScene.items.size());
        // Members of a leaving group are copied even if they stay visible elsewhere in target, so
        // the group leaves with its full content.
        if (!leaving.contains(item.id) && !parentLeaving)
        {
            continue;
        }
        SceneRenderItem copy = item;
        // Keeps the first origin, so a copy of a copy still names the item it began as.
        if (copy.originItemId.empty())
        {
            copy.originItemId = item.id;
        }
        // The prefix keeps the copy apart from a target item of the same id: with the prefix
        // "old:" the item "cam" becomes "old:cam".
        copy.id = keyPrefix + item.id;
        copy.editSelected = false;
        copy.editSelectionContext = false;
        copy.visibilityTransition = {};
        if (parentLeaving)
        {
            // If some ancestor leaves, the direct parent is copied in this loop as well, so the
            // member is attached to that copy and moves with its effect. Otherwise the item is the
            // top of what leaves: it keeps its parent id and gets the effect itself.
            copy.parentGroupItemId = keyPrefix + item.parentGroupItemId;
        }
        else
        {
            ApplyItemVisibilityTransition(copy, transition);
        }
        // at() cannot fail, because `order` was filled from every item of fromScene.
        copy.displayOrder = order.at(item.id);
        target.items.push_back(std::move(copy));
    }
}

} // namespace Orvex::Native::Graphics
