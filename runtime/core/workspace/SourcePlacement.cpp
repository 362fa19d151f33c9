/*
 * Places existing sources into scenes and keeps each scene within the limits of its type.
 * AddSourceToSceneLocked checks the request, captures what an earlier placement can pass on,
 * stores the new item and then calls ApplySceneTypeSourceRulesLocked, which source creation uses
 * too. Those rules choose one keeper: a single-visible scene hides the other candidates, while a
 * single-source scene deletes the other items with everything that hangs on them. The functions
 * share the session's state, whose lists grow and shrink on the way, so ids are copied wherever a
 * pointer would not last.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/scenes/SceneItemCopy.h"
#include "runtime/core/workspace/GeometryNormalization.h"
#include "runtime/core/workspace/GroupKinds.h"
#include "runtime/core/workspace/ItemGeometryFrame.h"
#include "runtime/core/workspace/ScenePlacement.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/rules/RecordRules.h"
#include "runtime/core/workspace/rules/RemovalCascades.h"
#include "runtime/core/workspace/rules/TriggerReferences.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_set>

namespace Orvex::Native::Core
{
namespace
{

bool NoTransform(const DomainTransform& transform) noexcept
{
    // A default transform stands for "not given", so a caller cannot use it to ask for exactly
    // that placement.
    return transform == DomainTransform{};
}

// These scenes may end up with no visible item at all. The name alone is not enough: the caller
// also requires the scene to be managed by the system.
bool IsMasterSceneName(std::wstring_view name) noexcept
{
    return name == L"content_master" || name == L"video_master" || name == L"sound_master" || name == L"music_master";
}

// A single-source scene built around a normal workspace banner, scroll or chat asset keeps
// the visibility its item has.
bool KeepsAssetVisibility(const DomainSnapshot& snapshot, const SceneRecord& scene)
{
    const SourceDefinitionRecord* fixed = FindSourceDefinition(snapshot, scene.fixed_source);
    const CollectionRecord* collection = FindCollectionById(snapshot, scene.collection_id);
    if (fixed == nullptr || collection == nullptr || collection->functionality_level != kNormalFunctionalityLevel)
    {
        return false;
    }
    // The role counts only together with the matching source type: "chat" on a PlatformChat source
    // keeps its visibility, while "chat" on a MotionTemplate source does not.
    const std::wstring role = SourceSettingText(fixed->settings, L"normal.assetRole");
    if (fixed->source_type_value == SourceTypeValue(SourceType::MotionTemplate))
    {
        return role == L"banner" || role == L"scroll";
    }
    if (fixed->source_type_value == SourceTypeValue(SourceType::PlatformChat))
    {
        return role == L"chat" || role == L"paid-chat" || role == L"member-chat";
    }
    return false;
}

} // namespace

void SeedSourceTransitionDurations(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                   SceneItemRecord& item)
{
    // Showing and hiding start with the same duration. If the collection cannot be found, the
    // default is used instead of failing.
    const CollectionRecord* collection = FindCollectionById(snapshot, collectionId);
    const std::uint32_t duration =
        collection == nullptr ? kDefaultSceneTransitionDurationMs : collection->transition_duration_seed_ms;
    item.show_transition.duration_ms = static_cast<std::int32_t>(duration);
    item.hide_transition.duration_ms = static_cast<std::int32_t>(duration);
}

// The scene has to be given by id, since a name would not match here. The pointer leads into the
// state's item list and must not be kept across a change to that list.
SceneItemRecord* WorkspaceSession::FindSceneItem(std::wstring_view sceneId, std::wstring_view itemId)
{
    const auto found = std::find_if(state_.scene_items.begin(), state_.scene_items.end(),
                                    [&](const SceneItemRecord& item) { return item.scene_id == sceneId && item.id == itemId; });
    return found == state_.scene_items.end() ? nullptr : &*found;
}

// The caller holds the lock and must be able to undo the edit. A non-empty itemId names the item
// that should win; itemJustCreated makes the rules respect its initial hidden state. sceneKey
// should be the scene's id, because the item lookups compare it with scene_id.
CoreResult WorkspaceSession::ApplySceneTypeSourceRulesLocked(std::wstring_view sceneKey, std::wstring_view itemId,
                                                             bool itemJustCreated)
{
    const SceneRecord* found = FindScene(sceneKey);
    if (found == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core scene was not found for scene-type source rules.",
                           std::wstring(sceneKey));
    }
    // A copy is taken because rows may be erased from the scene list further down while the
    // scene's fields are still being read.
    const SceneRecord scene = *found;
    if (scene.scene_type != kSceneTypeSingleSource && scene.scene_type != kSceneTypeSingleVisibleSource)
    {
        ApplySourceGroupVisibilityRulesLocked(sceneKey, itemId);
        return CoreOk();
    }
    const bool singleVisible = scene.scene_type == kSceneTypeSingleVisibleSource;
    bool createdHidden = false;
    bool forced = false;
    if (itemJustCreated)
    {
        SceneItemRecord* item = FindSceneItem(sceneKey, itemId);
        // In a single-visible scene a new hidden item changes nothing, so whatever is showing
        // stays on. In a single-source scene the work goes on, since the older items must still be
        // removed, but the new item is not switched on.
        if (item != nullptr && !item->is_enabled)
        {
            createdHidden = true;
            if (singleVisible)
            {
                return CoreOk();
            }
        }
        // A new item must not take over this scene. It is switched off and then ignored as the
        // preferred keeper: if A is showing and B is added, B goes off and A is found again as the
        // last enabled item.
        if (scene.managed_by_system && scene.name == L"video_master")
        {
            if (item != nullptr)
            {
                item->is_enabled = false;
            }
            forced = true;
        }
    }
    // Routes matter only for single-visible scenes. For single-source scenes they stay empty and
    // filter nothing out.
    const VirtualSets::AssignmentRoutes routes =
        singleVisible ? VirtualSets::ResolveAssignments(state_) : VirtualSets::AssignmentRoutes{};
    // An edit to a routed layer leaves the visibility of the other items alone.
    if (VirtualSets::IsLayerRouted(routes, std::wstring(itemId)))
    {
        return CoreOk();
    }
    // Single-visible scenes choose among top-level, unrouted items, so group children and routed
    // layers are not switched here. Single-source scenes consider every item, including children.
    // The pointers hold because no item is added or erased until the keeper is known.
    std::vector<SceneItemRecord*> candidates;
    for (SceneItemRecord& item : state_.scene_items)
    {
        if (item.scene_id == scene.id &&
            (!singleVisible || (item.parent_group_item_id.empty() && !VirtualSets::IsLayerRouted(routes, item.id))))
        {
            candidates.push_back(&item);
        }
    }
    if (candidates.empty())
    {
        return CoreOk();
    }
    // After sorting, back() is the item with the highest display order; the id settles ties so
    // that the choice is repeatable.
    std::sort(candidates.begin(), candidates.end(), [](const SceneItemRecord* left, const SceneItemRecord* right) {
        if (left->display_order != right->display_order)
        {
            return left->display_order < right->display_order;
        }
        return left->id < right->id;
    });
    SceneItemRecord* keeper = nullptr;
    if (!itemId.empty() && !forced)
    {
        const SceneItemRecord* edited = FindSceneItem(sceneKey, itemId);
        // A child inside a group is represented by its parent: editing child c of group g makes g
        // the keeper, because c is not a candidate in a single-visible scene. In a single-source
        // scene the parent is chosen as well.
        const std::wstring key =
            edited != nullptr && !edited->parent_group_item_id.empty() ? edited->parent_group_item_id : std::wstring(itemId);
        const auto match = std::find_if(candidates.begin(), candidates.end(),
                                        [&](const SceneItemRecord* candidate) { return candidate->id == key; });
        keeper = match == candidates.end() ? nullptr : *match;
    }
    if (keeper == nullptr)
    {
        if (!singleVisible)
        {
            keeper = candidates.back();
        }
        else
        {
            // The search runs from the highest display order down. With order 0 on, 1 on and 2
            // off, the item at 1 is kept.
            const auto lastEnabled = std::find_if(candidates.rbegin(), candidates.rend(),
                                                  [](const SceneItemRecord* candidate) { return candidate->is_enabled; });
            if (lastEnabled != candidates.rend())
            {
                // Having nothing enabled is allowed for background and system master scenes. In
                // other single-visible scenes the last candidate is switched on instead, so one of
                // them shows.
                keeper = *lastEnabled;
            }
            else if (scene.normal_background || (scene.managed_by_system && IsMasterSceneName(scene.name)))
            {
                return CoreOk();
            }
            else
            {
                keeper = candidates.back();
            }
        }
    }
    if (singleVisible)
    {
        for (SceneItemRecord* candidate : candidates)
        {
            // This writes every candidate, so exactly one is left enabled, whatever the state was
            // before.
            candidate->is_enabled = candidate == keeper;
        }
        // When the new item was forced off, its id is withheld here too, just as it was in the
        // choice of keeper.
        ApplySourceGroupVisibilityRulesLocked(sceneKey, forced ? std::wstring_view() : itemId);
        return CoreOk();
    }

    // The keeper of a single-source scene is normally made visible. Two cases leave its flag
    // alone: it was created hidden just now, or the scene is built around one of the asset roles
    // above.
    const bool keepVisibility = KeepsAssetVisibility(state_, scene);
    if (!createdHidden && !keepVisibility)
    {
        keeper->is_enabled = true;
    }
    // A parent group would be among the removed items, so the link to it must go. As the only item
    // left, the keeper takes position 0.
    keeper->parent_group_item_id.clear();
    keeper->display_order = 0;
    // Erasing shifts the elements of the item list, after which the keeper pointer could refer to
    // another item or to none. From here on the id identifies it.
    const std::wstring keeperId = keeper->id;
    std::vector<std::wstring> removedItems;
    for (const SceneItemRecord& item : state_.scene_items)
    {
        if (item.scene_id == scene.id && item.id != keeperId)
        {
            removedItems.push_back(item.id);
        }
    }
    // The hidden mirror scenes of removed items go with them, items and all. Mirrors of the
    // kept item stay: it is still there to show.
    std::vector<std::wstring> removedScenes;
    AppendSingleSourceReferenceScenesForRemovedTargets(state_, scene.collection_id, L"", removedItems, removedScenes);
    // The scenes have to be collected first, because their items are then added to the same
    // removal list and lose their layout states and filter nodes with the rest.
    AppendSceneItemsForScenes(state_, removedScenes, removedItems);
    // The sets hold views into the two lists, so they are built only once both lists are complete;
    // a later append could move the strings away.
    const std::unordered_set<std::wstring_view> items(removedItems.begin(), removedItems.end());
    const std::unordered_set<std::wstring_view> scenes(removedScenes.begin(), removedScenes.end());
    RemoveFilterNodesOfOwners(state_, {}, removedItems, removedScenes);
    std::erase_if(state_.scene_items, [&](const SceneItemRecord& item) {
        return (item.scene_id == scene.id && item.id != keeperId) || scenes.contains(item.scene_id);
    });
    // Layout states know their item but not its scene, so they are matched through the collected
    // item ids.
    std::erase_if(state_.scene_item_layout_states,
                  [&](const SceneItemLayoutStateRecord& state) { return items.contains(state.scene_item_id); });
    // The scene orders and the multiview and channel data need repair only if whole scenes went.
    // The scenes are erased first so that the new orders are built from those that remain.
    if (!removedScenes.empty())
    {
        std::erase_if(state_.scenes, [&](const SceneRecord& removed) { return scenes.contains(removed.id); });
        RemoveSceneIdsFromMultiviews(state_, removedScenes);
        RemoveSceneChannelState(state_, removedScenes);
        NormalizeSceneOrder(scene.collection_id);
        NormalizePanelSceneOrder(SceneChannelPanelKind::Overlay, scene.collection_id);
        NormalizeExcludedSceneOrder(SceneChannelPanelKind::Overlay, scene.collection_id);
    }
    // Trigger references are cleaned after all the erasing, when it is settled which items and
    // scenes still exist.
    RemoveUnavailableTriggerReferences(state_);
    NormalizeSceneItemOrder(scene.id);
    return CoreOk();
}

CoreResult WorkspaceSession::AddSourceToScene(std::wstring_view sceneIdOrName, std::wstring_view layoutId,
                                              std::wstring_view sourceId, bool enabled,
                                              const DomainTransform& transform, SceneItemRecord& item)
{
    // The locked part can fail after it has stored the new item and does not undo that itself, so
    // it belongs inside an edit that can.
    return RunEdit([&] { return AddSourceToSceneLocked(sceneIdOrName, layoutId, sourceId, enabled, transform, item); });
}

CoreResult WorkspaceSession::AddSourceToSceneLocked(std::wstring_view sceneIdOrName, std::wstring_view layoutId,
                                                    std::wstring_view sourceId, bool enabled,
                                                    const DomainTransform& transform, SceneItemRecord& item)
{
    const LayoutRecord* layout = FindLayoutById(state_, layoutId);
    if (layout == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core layout was not found for source add.",
                           std::wstring(layoutId));
    }
    const SceneRecord* scene = FindScene(sceneIdOrName);
    if (scene == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core scene was not found.", std::wstring(sceneIdOrName));
    }
    // Callers may name the scene; everything after the lookup works with its id.
    const std::wstring sceneId = scene->id;
    const std::wstring collectionId = scene->collection_id;
    if (!scene->fixed_source.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Sources cannot be added to this asset scene.");
    }
    if (!SceneBelongsToLayout(state_, sceneId, layoutId))
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core source add layout belongs to a different collection.");
    }
    const bool given = !NoTransform(transform);
    if (given && !IsValidTransform(transform))
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core source add initial transform is not valid.");
    }
    const SourceDefinitionRecord* source = FindSourceDefinition(state_, sourceId);
    if (source == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core source definition was not found.", std::wstring(sourceId));
    }
    // One item of this source with a shared_source_id, in whatever scene, is enough to refuse
    // another placement.
    if (std::any_of(state_.scene_items.begin(), state_.scene_items.end(), [&](const SceneItemRecord& other) {
            return other.source_id == sourceId && !other.shared_source_id.empty();
        }))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.source.propertiesSolo.catalogAddPrivate");
    }
    if (source->source_type_value == SourceTypeValue(SourceType::Replay))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.1a32f949b592fa33");
    }
    // A box source placed without a transform takes over the size it has elsewhere, provided a
    // usable one exists in the same layout.
    std::optional<std::pair<double, double>> inheritedBox;
    if (IsBoxSource(source->source_type_value))
    {
        if (given)
        {
            if (std::abs(transform.scale_x) > LayoutSideAtLeastOne(layout->width) ||
                std::abs(transform.scale_y) > LayoutSideAtLeastOne(layout->height))
            {
                return Localization::Failure(CoreErrorCode::InvalidState, L"native.WorkspaceSession.dad5164c50c9");
            }
        }
        else
        {
            // Items are tried in list order across all scenes, and the first with a valid state in
            // this layout wins. Placements without a state here, or with invalid numbers, are
            // passed over.
            for (const SceneItemRecord& other : state_.scene_items)
            {
                if (other.source_id != sourceId)
                {
                    continue;
                }
                const SceneItemLayoutStateRecord* state = FindSceneItemLayoutState(layoutId, other.id);
                if (state != nullptr &&
                    IsValidTransform({state->x, state->y, state->scale_x, state->scale_y, state->rotation_degrees}))
                {
                    inheritedBox = std::pair{state->scale_x, state->scale_y};
                    break;
                }
            }
        }
    }
    // The group's first existing placement is captured before the new item is stored, so the copy
    // cannot pick up the new, still empty placement.
    std::optional<SceneItemCopyRecord> firstPlacement;
    if (IsGroupKindSource(source->source_type_value))
    {
        const auto placed = std::find_if(state_.scene_items.begin(), state_.scene_items.end(),
                                         [&](const SceneItemRecord& other) { return other.source_id == sourceId; });
        if (placed != state_.scene_items.end())
        {
            SceneItemCopyRecord capture;
            if (CoreResult result = CaptureSceneItemCopy(state_, *placed, capture); result.Failed())
            {
                return result;
            }
            firstPlacement = std::move(capture);
        }
    }

    SceneItemRecord created;
    created.id = NewDomainId(L"itm");
    if (created.id.empty())
    {
        return CoreFailure(CoreErrorCode::InternalError, L"Core domain could not generate a scene item id.");
    }
    created.scene_id = sceneId;
    created.source_id = std::wstring(sourceId);
    // The new item is not stored yet, so the count gives the position after the present ones: two
    // items at 0 and 1 lead to 2.
    created.display_order = std::count_if(state_.scene_items.begin(), state_.scene_items.end(),
                                          [&](const SceneItemRecord& other) { return other.scene_id == sceneId; });
    created.is_enabled = enabled;
    created.is_group_expanded = true;
    SeedSourceTransitionDurations(state_, collectionId, created);
    // This is the last use of the source pointer. The group copy that follows may change the
    // definitions, after which the pointer could be stale.
    if (CoreResult result = ValidateSceneReferenceSourcePlacement(state_, created, *source); result.Failed())
    {
        return result;
    }
    if (firstPlacement)
    {
        // This has to come before the row is moved into the list, since created.source_id can no
        // longer be relied on afterwards. A group without an earlier placement has nothing to copy
        // and skips it.
        if (CoreResult result = CopySceneLocalGroupDefinitionLocked(created.source_id); result.Failed())
        {
            return result;
        }
    }
    // The id is copied out because the next line moves the record away, and the later lookups need
    // it.
    const std::wstring itemId = created.id;
    state_.scene_items.push_back(std::move(created));
    if (CoreResult result = EnsureSceneItemLayoutStatesForScene(sceneId); result.Failed())
    {
        return result;
    }
    SceneItemLayoutStateRecord* state = FindSceneItemLayoutState(layoutId, itemId);
    if (state == nullptr)
    {
        return CoreFailure(CoreErrorCode::InternalError,
                           L"Core scene item layout state was not available for source add.");
    }
    FindSceneItem(sceneId, itemId)->is_enabled = enabled;
    if (given)
    {
        // A transform given by the caller takes precedence over an inherited size.
        WriteTransform(*state, transform);
    }
    else if (inheritedBox && inheritedBox->first != 0 && inheritedBox->second != 0)
    {
        // Only the size is inherited, not the place or the angle. If the other placement is 640 by
        // 360 at 300, 200 and turned by 15 degrees, the new one is 640 by 360 at 0, 0 and upright.
        // A zero side is not taken over, and the state then stays as it was created.
        state->x = 0;
        state->y = 0;
        state->scale_x = inheritedBox->first;
        state->scale_y = inheritedBox->second;
        state->rotation_degrees = 0;
    }
    if (firstPlacement)
    {
        // The children are added once their parent item exists, and before the scene rules, so
        // that the rules see the complete group. A single-source scene keeps only the parent and
        // drops the copied children again.
        if (CoreResult result = AppendCopiedGroupChildrenLocked(sceneId, itemId, firstPlacement->children, false);
            result.Failed())
        {
            return result;
        }
    }
    if (CoreResult result = ApplySceneTypeSourceRulesLocked(sceneId, itemId, true); result.Failed())
    {
        return result;
    }
    NormalizeDrawSourceLayoutGeometries(state_);
    NormalizeCenterAndFitSceneGeometries(state_);
    // The output is read back after the rules, so it shows the visibility, parent and order that
    // were really stored. On the early returns above, item is left as the caller passed it.
    if (const SceneItemRecord* stored = FindSceneItem(sceneId, itemId))
    {
        item = *stored;
    }
    // The outcome of the whole edit depends on this check, even when every single step before it
    // succeeded.
    return ValidateState();
}

} // namespace Orvex::Native::Core
