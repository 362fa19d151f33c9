/*
 * Brings the two replay channels of a layout's collection into their fixed form inside `state_`.
 * Control runs from the shared sources to the choice of scenes, then to the removal of surplus
 * channel scenes, and last to one scene and one item per channel; each step hands on the ids that
 * the next one needs. Existing records are repaired in place so that their ids, and the references
 * to them, survive. A separate pass deletes Replay sources under other names along with what
 * refers to them. Pointers into the state vectors and sets of string views are short-lived here,
 * so the order of gathering and erasing matters.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/CollectionDefaults.h"
#include "runtime/core/workspace/GroupKinds.h"
#include "runtime/core/workspace/PanelRows.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/RecordRules.h"
#include "runtime/core/workspace/rules/RemovalCascades.h"

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_set>

// The two replay playback channels of every collection: scenes of the channel type, each
// with one locked item that shows a workspace-wide Replay source filling every layout.
// The steps create what is missing and put back what users changed, each time the seed
// state runs.
namespace Orvex::Native::Core
{
namespace
{

using IdSet = std::unordered_set<std::wstring_view>;

// Ignores case, as the lookup in EnsureReplaySourceLocked does, so a source which that method
// would take over is not treated as a stray.
bool IsChannelSourceName(std::wstring_view name) noexcept
{
    return EqualIgnoreCase(name, kReplaySuiteChannelASourceName) ||
           EqualIgnoreCase(name, kReplaySuiteChannelBSourceName);
}

// Gives the complete settings list. Assigning it to a source drops every other setting the source
// had.
std::vector<SourceSettingRecord> ReplaySourceSettings(std::wstring_view frameId)
{
    return {SourceSettingRecord{kReplaySourceFrameIdSetting, SettingValue::Text(std::wstring(frameId))}};
}

} // namespace

// Finds the source by type and name, resets it in place or creates it, and returns its id through
// `sourceId`. On failure `sourceId` is left as it was.
CoreResult WorkspaceSession::EnsureReplaySourceLocked(std::wstring_view name, std::wstring_view frameId,
                                                      std::wstring& sourceId)
{
    const SourceTypeMetadataRecord* type = SourceTypeRegistry::FindByName(L"Replay");
    if (type == nullptr || type->value != SourceType::Replay)
    {
        return CoreFailure(CoreErrorCode::NotFound,
                           L"Core Replay source type was not found in the approved source catalog.");
    }
    // Both type and name must match. A source of another type with the same name is left alone,
    // and a new Replay source is then added beside it.
    const auto found = std::find_if(state_.source_definitions.begin(), state_.source_definitions.end(),
                                    [&](const SourceDefinitionRecord& source) {
                                        return IsSourceType(source.source_type_value, SourceType::Replay) &&
                                               EqualIgnoreCase(source.name, name);
                                    });
    if (found != state_.source_definitions.end())
    {
        // The shared sources belong to no collection.
        found->collection_id.clear();
        found->source_type_value = SourceTypeValue(type->value);
        found->provider_key = std::wstring(type->name);
        // The match ignored case, so this restores the exact spelling if only the case had been
        // changed.
        found->name = std::wstring(name);
        found->settings = ReplaySourceSettings(frameId);
        // The id is kept, so scene items that already show this source go on doing so.
        sourceId = found->id;
        return CoreOk();
    }
    SourceDefinitionRecord source;
    source.id = NewDomainId(L"src");
    if (source.id.empty())
    {
        return CoreFailure(CoreErrorCode::InternalError, L"Core domain could not generate the Darara Didir source id.");
    }
    source.source_type_value = SourceTypeValue(type->value);
    source.provider_key = std::wstring(type->name);
    // Always the exact name, even when a user source bears it: the channel scenes are
    // checked for these names.
    source.name = std::wstring(name);
    source.settings = ReplaySourceSettings(frameId);
    // Copied out before `source` is moved into the vector; after the move its id could no longer
    // be relied on.
    sourceId = source.id;
    state_.source_definitions.push_back(std::move(source));
    return CoreOk();
}

// Looks for a scene in three steps: by the known id, then by name among the channel scenes of the
// collection, and failing both it creates one. A scene that is found keeps its id and its place in
// the order, and only its name, visibility, type and group are put back.
CoreResult WorkspaceSession::EnsureManagedChannelSceneLocked(std::wstring_view collectionId, std::wstring_view name,
                                                             std::wstring_view knownSceneId, std::wstring& sceneId)
{
    const auto isChannelScene = [&](const SceneRecord& scene)
    { return scene.collection_id == collectionId && scene.scene_type == kSceneTypeManagedChannel; };
    auto taken = state_.scenes.end();
    if (!knownSceneId.empty())
    {
        taken = std::find_if(state_.scenes.begin(), state_.scenes.end(),
                             [&](const SceneRecord& scene) { return scene.id == knownSceneId; });
        // An id that leads to another collection or to an ordinary scene is dropped here, so that
        // such a scene is not turned into a channel; the search by name takes over.
        if (taken != state_.scenes.end() && !isChannelScene(*taken))
        {
            taken = state_.scenes.end();
        }
    }
    if (taken == state_.scenes.end())
    {
        taken = std::find_if(state_.scenes.begin(), state_.scenes.end(),
                             [&](const SceneRecord& scene)
                             { return isChannelScene(scene) && EqualIgnoreCase(scene.name, name); });
    }
    // Empty when no scene was taken, in which case the name check below leaves out no scene with
    // an id.
    const std::wstring takenId = taken == state_.scenes.end() ? std::wstring() : taken->id;
    // Covers every scene of the collection, not just channel scenes. An ordinary scene that bears
    // the channel name makes the call fail instead of being renamed or taken over, and this
    // happens before anything is written.
    const bool nameInUse = std::any_of(state_.scenes.begin(), state_.scenes.end(),
                                       [&](const SceneRecord& scene) {
                                           return scene.collection_id == collectionId && scene.id != takenId &&
                                                  EqualIgnoreCase(scene.name, name);
                                       });
    if (nameInUse)
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"A Darara Didir managed scene name is already in use.",
                           std::wstring(name));
    }
    if (taken != state_.scenes.end())
    {
        taken->name = std::wstring(name);
        taken->is_hidden = false;
        taken->scene_type = kSceneTypeManagedChannel;
        taken->parent_group_id.clear();
        sceneId = takenId;
        return CoreOk();
    }

    SceneRecord scene;
    scene.id = NewDomainId(L"scn");
    if (scene.id.empty())
    {
        return CoreFailure(CoreErrorCode::InternalError, L"Core domain could not generate a Darara Didir scene id.");
    }
    scene.collection_id = std::wstring(collectionId);
    scene.name = std::wstring(name);
    // Must be set before the next call, which receives it as an argument.
    scene.transition_duration_ms = CollectionDurationSeed(state_, collectionId);
    ApplySceneSpotlightDefaults(state_, scene, scene.transition_duration_ms);
    // Starting at -1 makes the first scene of an empty collection come out at 0. With orders 0, 1
    // and 2 the highest is 2 and the new scene gets 3, which puts it last.
    std::int64_t highest = -1;
    for (const SceneRecord& other : state_.scenes)
    {
        if (other.collection_id == collectionId)
        {
            highest = std::max(highest, other.display_order);
        }
    }
    scene.display_order = std::max<std::int64_t>(0, highest + 1);
    scene.scene_type = kSceneTypeManagedChannel;
    scene.allow_card_preview = true;
    scene.allow_hover_preview = true;
    scene.allow_source_card_preview = true;
    scene.allow_source_hover_preview = true;
    sceneId = scene.id;
    state_.scenes.push_back(std::move(scene));
    return CoreOk();
}

// Leaves exactly one item in the scene that shows the source, and resets its placement for the
// given layout. Items in the scene that show other sources are not removed.
CoreResult WorkspaceSession::EnsureManagedChannelItemLocked(const LayoutRecord& layout, std::wstring_view sceneId,
                                                            std::wstring_view sourceId)
{
    const auto showsSource = [&](const SceneItemRecord& item)
    { return item.scene_id == sceneId && item.source_id == sourceId; };
    std::wstring itemId;
    // The first match in storage order is the one kept; later ones are duplicates.
    const auto found = std::find_if(state_.scene_items.begin(), state_.scene_items.end(), showsSource);
    if (found != state_.scene_items.end())
    {
        itemId = found->id;
        std::vector<std::wstring> extra;
        for (const SceneItemRecord& item : state_.scene_items)
        {
            if (showsSource(item) && item.id != itemId)
            {
                extra.push_back(item.id);
            }
        }
        // The set holds views of the strings in `extra`, which are copies of the item ids. It
        // therefore stays valid while the items themselves are erased, and `extra` must not change
        // as long as the set is used.
        const IdSet extraIds(extra.begin(), extra.end());
        std::erase_if(state_.scene_items,
                      [&](const SceneItemRecord& item) { return showsSource(item) && extraIds.contains(item.id); });
        // Layout states refer to items by id, so those of the erased duplicates have to go too or
        // they would point at nothing.
        std::erase_if(state_.scene_item_layout_states, [&](const SceneItemLayoutStateRecord& layoutState)
                      { return extraIds.contains(layoutState.scene_item_id); });
        if (FindSceneItem(sceneId, itemId) == nullptr)
        {
            return CoreFailure(CoreErrorCode::InternalError, L"Core Darara Didir scene item repair failed.");
        }
    }
    else
    {
        SceneItemRecord item;
        item.id = NewDomainId(L"itm");
        if (item.id.empty())
        {
            return CoreFailure(CoreErrorCode::InternalError,
                               L"Core domain could not generate a Darara Didir scene item id.");
        }
        item.scene_id = std::wstring(sceneId);
        item.source_id = std::wstring(sourceId);
        SeedSourceTransitionDurations(state_, layout.collection_id, item);
        // Behind every item the scene already has.
        std::int64_t lowest = std::numeric_limits<std::int64_t>::max();
        for (const SceneItemRecord& other : state_.scene_items)
        {
            if (other.scene_id == sceneId)
            {
                lowest = std::min(lowest, other.display_order);
            }
        }
        // The untouched maximum means that the scene has no items, which gives 0. With a lowest
        // order of 0 the new item gets -1; with a lowest order of 3 it gets 0, still below the
        // others.
        item.display_order =
            lowest == std::numeric_limits<std::int64_t>::max() ? 0 : std::min<std::int64_t>(0, lowest - 1);
        // Saved before the move, because both branches go on with `itemId` below.
        itemId = item.id;
        state_.scene_items.push_back(std::move(item));
    }
    if (CoreResult result = EnsureSceneItemLayoutStateForLayout(layout.id, itemId); result.Failed())
    {
        return result;
    }
    // Looked up only after the call above, which may have added the state; a pointer taken earlier
    // could be stale.
    SceneItemLayoutStateRecord* layoutState = FindSceneItemLayoutState(layout.id, itemId);
    if (layoutState == nullptr)
    {
        return CoreFailure(CoreErrorCode::InternalError, L"Core Darara Didir scene item layout state repair failed.");
    }
    // Not null at this point: the item was either confirmed by the lookup in the first branch or
    // appended in the second. It is fetched after the append, which may have moved the vector's
    // contents.
    SceneItemRecord* item = FindSceneItem(sceneId, itemId);
    // Undoes a user's disabling or unlocking of the item each time the step runs.
    item->is_enabled = true;
    item->is_locked = true;
    layoutState->x = 0.0;
    layoutState->y = 0.0;
    // The scale takes the layout's size directly: a layout of 1920 by 1080 gives 1920.0 and
    // 1080.0. A width or height of 0 is raised to 1, so the scale cannot become zero.
    layoutState->scale_x = static_cast<double>(std::max<std::uint32_t>(layout.width, 1));
    layoutState->scale_y = static_cast<double>(std::max<std::uint32_t>(layout.height, 1));
    layoutState->rotation_degrees = 0.0;
    layoutState->crop = DomainCrop{};
    NormalizeSceneItemOrder(sceneId);
    return CoreOk();
}

// `scenes` is taken by value because it grows while dependent scenes are gathered. All ids are
// collected before the first record is erased, since the scene items are what links a scene to its
// layout states and filters.
void WorkspaceSession::RemoveManagedChannelScenesLocked(const std::wstring& collectionId,
                                                        std::vector<std::wstring> scenes)
{
    std::vector<std::wstring> items;
    AppendSceneItemsForScenes(state_, scenes, items);
    // The loop runs over this copy because the call inside it may append to `scenes`, which would
    // invalidate iterators into it.
    const std::vector<std::wstring> managed = scenes;
    for (const std::wstring& sceneId : managed)
    {
        AppendSingleSourceReferenceScenesForRemovedTargets(state_, collectionId, sceneId, items, scenes);
    }
    // Runs a second time to pick up the items of the reference scenes that the loop has added.
    AppendSceneItemsForScenes(state_, scenes, items);
    // The sets view the strings in `scenes` and `items`, so they are built only once both lists
    // are final. An append after this point could reallocate a list and leave the views dangling.
    const IdSet sceneIds(scenes.begin(), scenes.end());
    const IdSet itemIds(items.begin(), items.end());
    RemoveFilterNodesOfOwners(state_, {}, items, scenes);
    std::erase_if(state_.scene_items, [&](const SceneItemRecord& item) { return sceneIds.contains(item.scene_id); });
    std::erase_if(state_.scene_item_layout_states, [&](const SceneItemLayoutStateRecord& layoutState)
                  { return itemIds.contains(layoutState.scene_item_id); });
    // A rule goes when either end is removed, as it cannot work with only one scene.
    std::erase_if(state_.transition_board_rules, [&](const TransitionBoardRuleRecord& rule)
                  { return sceneIds.contains(rule.from_scene_id) || sceneIds.contains(rule.to_scene_id); });
    std::erase_if(state_.scenes, [&](const SceneRecord& scene) { return sceneIds.contains(scene.id); });
    RemoveSceneIdsFromMultiviews(state_, scenes);
    RemoveSceneChannelState(state_, scenes);
    // The removal can leave gaps in the scene order and in both panel orders, so these are
    // normalized once the scenes are gone.
    NormalizeSceneOrder(collectionId);
    for (const SceneChannelPanelKind kind : {SceneChannelPanelKind::Overlay, SceneChannelPanelKind::Underlay})
    {
        NormalizePanelSceneOrder(kind, collectionId);
        NormalizeExcludedSceneOrder(kind, collectionId);
    }
}

// Runs the whole repair for the collection that owns the layout. It may be repeated: scenes,
// sources and items already in place are found again and reset instead of being added twice. The
// first failing step ends it with that step's error.
CoreResult WorkspaceSession::EnsureReplayChannelScenesLocked(std::wstring_view layoutId)
{
    const LayoutRecord* found = FindLayoutById(state_, layoutId);
    if (found == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core layout was not found for the Darara Didir scenes.",
                           std::wstring(layoutId));
    }
    // A copy, so that the layout and the `collectionId` reference into it hold steady while the
    // steps below change the state.
    const LayoutRecord layout = *found;
    const std::wstring& collectionId = layout.collection_id;
    std::wstring sourceA;
    std::wstring sourceB;
    if (CoreResult result =
            EnsureReplaySourceLocked(kReplaySuiteChannelASourceName, kReplayChannelASourceFrameId, sourceA);
        result.Failed())
    {
        return result;
    }
    if (CoreResult result =
            EnsureReplaySourceLocked(kReplaySuiteChannelBSourceName, kReplayChannelBSourceFrameId, sourceB);
        result.Failed())
    {
        return result;
    }

    // Holds pointers into `state_.scenes`, so no scene may be added or erased while the list is in
    // use.
    std::vector<const SceneRecord*> managed;
    for (const SceneRecord& scene : state_.scenes)
    {
        if (scene.collection_id == collectionId && scene.scene_type == kSceneTypeManagedChannel)
        {
            managed.push_back(&scene);
        }
    }
    // Storage order must not decide which scene becomes which channel, so the choice follows
    // display order, with the id to settle ties.
    std::sort(managed.begin(), managed.end(),
              [](const SceneRecord* left, const SceneRecord* right)
              {
                  if (left->display_order != right->display_order)
                  {
                      return left->display_order < right->display_order;
                  }
                  return left->id < right->id;
              });
    const auto named = [&](const wchar_t* name)
    {
        const auto match = std::find_if(managed.begin(), managed.end(),
                                        [&](const SceneRecord* scene) { return EqualIgnoreCase(scene->name, name); });
        return match == managed.end() ? std::wstring() : (*match)->id;
    };
    std::wstring sceneA = named(kReplaySuiteChannelASceneName);
    std::wstring sceneB = named(kReplaySuiteChannelBSceneName);
    std::vector<std::wstring> kept;
    AddIdIfPresent(kept, sceneA);
    AddIdIfPresent(kept, sceneB);
    // Unnamed channel scenes that show something take the free channels, in order.
    for (const SceneRecord* scene : managed)
    {
        // A channel scene without items and without a channel name has nothing worth keeping, so
        // it is not adopted and ends up in `removed`. Take three unnamed scenes in order, X with
        // items, Y empty and Z with items: X becomes channel A, Z becomes channel B and Y is
        // removed.
        const bool holdsItems = std::any_of(state_.scene_items.begin(), state_.scene_items.end(),
                                            [&](const SceneItemRecord& item) { return item.scene_id == scene->id; });
        if (ContainsId(kept, scene->id) || !holdsItems)
        {
            continue;
        }
        if (sceneA.empty())
        {
            sceneA = scene->id;
            kept.push_back(scene->id);
        }
        else if (sceneB.empty())
        {
            sceneB = scene->id;
            kept.push_back(scene->id);
            break;
        }
    }
    std::vector<std::wstring> removed;
    for (const SceneRecord* scene : managed)
    {
        if (!ContainsId(kept, scene->id))
        {
            // Copies the id, since the scene behind the pointer is about to be erased.
            removed.push_back(scene->id);
        }
    }
    // The pointers would dangle after the removal that follows, so they are dropped first.
    managed.clear();
    if (!removed.empty())
    {
        RemoveManagedChannelScenesLocked(collectionId, std::move(removed));
    }

    // Pairs each channel name with its chosen scene id, which is empty if none was found, and with
    // the id of its source. The pointers lead to the local strings above.
    const std::pair<const wchar_t*, std::pair<std::wstring*, const std::wstring*>> channels[] = {
        {kReplaySuiteChannelASceneName, {&sceneA, &sourceA}},
        {kReplaySuiteChannelBSceneName, {&sceneB, &sourceB}},
    };
    for (const auto& [name, ids] : channels)
    {
        std::wstring sceneId;
        // The scene id comes back through `sceneId`, because it may belong to a scene created just
        // now; the item step needs that id and not the one chosen earlier.
        if (CoreResult result = EnsureManagedChannelSceneLocked(collectionId, name, *ids.first, sceneId);
            result.Failed())
        {
            return result;
        }
        if (CoreResult result = EnsureManagedChannelItemLocked(layout, sceneId, *ids.second); result.Failed())
        {
            return result;
        }
    }
    // Counted afresh from the state after all the changes, as a final check on the result and not
    // on the steps.
    const auto channelScenes =
        std::count_if(state_.scenes.begin(), state_.scenes.end(),
                      [&](const SceneRecord& scene)
                      { return scene.collection_id == collectionId && scene.scene_type == kSceneTypeManagedChannel; });
    if (channelScenes != 2)
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Darara Didir requires exactly two managed channel scenes.",
                           collectionId);
    }
    return CoreOk();
}

// Covers the sources of all collections, unlike the scene repair, which works on one. The ids are
// gathered first, then what refers to them is cleared, and the definitions themselves go last.
void WorkspaceSession::RemoveStrayReplaySourcesLocked()
{
    std::vector<std::wstring> sources;
    for (const SourceDefinitionRecord& source : state_.source_definitions)
    {
        // A Replay source with a channel name stays even if it is not the one the channel scenes
        // use, because only type and name are tested here.
        if (IsSourceType(source.source_type_value, SourceType::Replay) && !IsChannelSourceName(source.name))
        {
            sources.push_back(source.id);
        }
    }
    if (sources.empty())
    {
        return;
    }
    // Views the copied ids in `sources`, not those in the state, so it stays usable to the end,
    // even while the source definitions are being erased.
    const IdSet sourceIds(sources.begin(), sources.end());
    std::vector<std::wstring> items;
    for (const SceneItemRecord& item : state_.scene_items)
    {
        if (sourceIds.contains(item.source_id))
        {
            items.push_back(item.id);
        }
    }
    // Needed because layout states know only the item id. The link from source to item is lost
    // once the items are erased.
    const IdSet itemIds(items.begin(), items.end());
    RemoveFilterNodesOfOwners(state_, sources, items, {});
    std::erase_if(state_.scene_item_layout_states, [&](const SceneItemLayoutStateRecord& layoutState)
                  { return itemIds.contains(layoutState.scene_item_id); });
    std::erase_if(state_.scene_items, [&](const SceneItemRecord& item) { return sourceIds.contains(item.source_id); });
    RemoveDynamicContentItemsForSourceDefinitionsLocked(sources);
    // Multiview tiles and output audio routes that named a removed source would leave the
    // workspace unloadable: the tiles go, the routes fall back to the master mix.
    for (MultiviewRecord& multiview : state_.multiviews)
    {
        std::erase_if(multiview.sources,
                      [&](const MultiviewSourceRecord& entry) { return sourceIds.contains(entry.source_id); });
        // Closes the gaps: after the middle one of three tiles is gone, the orders 0 and 2 become
        // 0 and 1. The position in the list decides the new number, and multiviews that lost
        // nothing are renumbered in the same way.
        for (std::size_t i = 0; i < multiview.sources.size(); ++i)
        {
            multiview.sources[i].display_order = static_cast<std::int64_t>(i);
        }
    }
    for (OutputProfileRecord& output : state_.output_profiles)
    {
        for (AudioTrackRouteRecord& track : output.audio_tracks)
        {
            // The id counts only for input assignments; under another kind, an equal id does not
            // refer to a source.
            if (track.assignment_kind == kAudioTrackAssignmentInput && sourceIds.contains(track.assignment_id))
            {
                // A default route record supplies the fallback values. Only the three assignment
                // fields are replaced, so the rest of the track keeps its settings.
                const AudioTrackRouteRecord master;
                track.assignment_kind = master.assignment_kind;
                track.assignment_id = master.assignment_id;
                track.assignment_display_name = master.assignment_display_name;
            }
        }
    }
    std::erase_if(state_.source_definitions,
                  [&](const SourceDefinitionRecord& source) { return sourceIds.contains(source.id); });
}

} // namespace Orvex::Native::Core
