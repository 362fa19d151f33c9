/*
 * Deletes a scene together with everything in the workspace that depends on it. The work has two
 * phases: CollectSceneRemoval first lists the scenes, sources and items that must go, and the
 * refusals are decided from that list while the state is untouched. Then, under a mutation guard,
 * rows are erased, references to them are cleared, orders are renumbered and preview and program
 * move to a remaining scene. Geometry is reconciled against the state from before the edit, and
 * the guard is committed only if the final check succeeds.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/filters/FilterCatalog.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/scenes/SourceGroupGeometry.h"
#include "runtime/core/workspace/GeometryNormalization.h"
#include "runtime/core/workspace/ScenePlacement.h"
#include "runtime/core/workspace/SceneKinds.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/rules/RemovalCascades.h"
#include "runtime/core/workspace/rules/TriggerReferences.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace Orvex::Native::Core
{
namespace
{

using IdSet = std::unordered_set<std::wstring_view>;

// What a scene deletion removes, collected before anything changes.
struct SceneRemoval
{
    // The lists own their strings because the rows they came from are erased later. The IdSet
    // lookups hold only views into these strings, so a list must not change while a set built from
    // it is in use.
    std::vector<std::wstring> scenes;
    std::vector<std::wstring> sources;
    std::vector<std::wstring> items;
    // Surviving scenes that lose items because their source goes.
    std::vector<std::wstring> scenesLosingItems;
};

// The deletion may go on when the scene is not needed as the last user scene of its
// collection: another user scene counts (under the reduced level only one that is no
// asset scene and, when the deleted scene shows in the normal panel, shows there too).
bool LeavesAUserScene(const DomainSnapshot& snapshot, const SceneRecord& deleted, bool reduced)
{
    // These scenes can go without counting the others, as the rule protects only the last user
    // scene.
    if (deleted.managed_by_system || deleted.is_hidden)
    {
        return true;
    }
    const auto counts = [&](const SceneRecord& scene)
    {
        if (scene.collection_id != deleted.collection_id || !IsUserScene(scene))
        {
            return false;
        }
        // Example at the reduced level: the deleted scene shows in the normal panel and the only
        // other user scene does not. The other one fails this test, the count stays at 1 and the
        // deletion is refused.
        return !reduced ||
               (!IsAssetScene(scene) && (!deleted.normal_panel_visible || scene.normal_panel_visible));
    };
    // Two are needed because a user scene being deleted meets its own test and is part of the
    // count.
    return std::count_if(snapshot.scenes.begin(), snapshot.scenes.end(), counts) >= 2;
}

// Starts from one scene and follows what depends on it. The order matters: sources lead to items,
// items can lead to further scenes, and those scenes bring items of their own.
SceneRemoval CollectSceneRemoval(const DomainSnapshot& snapshot, const SceneRecord& scene, std::wstring ownedSourceId)
{
    SceneRemoval removal;
    removal.scenes.push_back(scene.id);
    // DeleteScene passes no source here. A caller that gives one has it removed along with the
    // scene.
    if (!ownedSourceId.empty())
    {
        removal.sources.push_back(std::move(ownedSourceId));
    }
    for (const SourceDefinitionRecord& source : snapshot.source_definitions)
    {
        // Finds the sources that show this scene, such as the one CloneScene creates. The last
        // test keeps the owned source from being listed twice.
        if (IsSourceType(source.source_type_value, SourceType::Scene) &&
            SourceSettingText(source, L"sceneId") == scene.id && !ContainsId(removal.sources, source.id))
        {
            removal.sources.push_back(source.id);
        }
    }
    // Used only in the loop below. The later call that takes removal.sources may add to that list,
    // and growth would leave these views dangling.
    const IdSet shownSources(removal.sources.begin(), removal.sources.end());
    for (const SceneItemRecord& item : snapshot.scene_items)
    {
        if (shownSources.contains(item.source_id))
        {
            removal.items.push_back(item.id);
            if (!ContainsId(removal.scenesLosingItems, item.scene_id))
            {
                removal.scenesLosingItems.push_back(item.scene_id);
            }
        }
    }
    AppendSceneItemsForScenes(snapshot, removal.scenes, removal.items);
    AppendSingleSourceReferenceScenesForRemovedTargets(snapshot, scene.collection_id, scene.id, removal.items,
                                                       removal.scenes);
    AppendOwnedMultilayerPresetScenes(snapshot, removal.items, removal.scenes, removal.sources);
    // Repeated because the two calls above may have added scenes, whose items were not covered by
    // the first call.
    AppendSceneItemsForScenes(snapshot, removal.scenes, removal.items);
    return removal;
}

// An output in use blocks the deletion; it is not rerouted. The collected lists are tested, so a
// scene or source that would go only as a consequence blocks it too.
bool FeedsAnOutput(const DomainSnapshot& snapshot, const SceneRemoval& removal)
{
    const IdSet scenes(removal.scenes.begin(), removal.scenes.end());
    const IdSet sources(removal.sources.begin(), removal.sources.end());
    return std::any_of(
        snapshot.output_profiles.begin(), snapshot.output_profiles.end(),
        [&](const OutputProfileRecord& output)
        {
            // The kind is tested along with the id, since the same target field names a scene for
            // one kind of output and a source for the other.
            if ((output.feed_kind == static_cast<std::int32_t>(OutputFeedKind::Scene) &&
                 scenes.contains(output.feed_target_id)) ||
                (output.feed_kind == static_cast<std::int32_t>(OutputFeedKind::Source) &&
                 sources.contains(output.feed_target_id)))
            {
                return true;
            }
            return std::any_of(output.audio_tracks.begin(), output.audio_tracks.end(),
                               [&](const AudioTrackRouteRecord& track) {
                                   // A track counts only when it is assigned to an input, because
                                   // only then is its assignment id looked up as a source.
                                   return track.assignment_kind == kAudioTrackAssignmentInput &&
                                          sources.contains(track.assignment_id);
                               });
        });
}

// Removes the filters of removed owners, and points the source parameters of the other
// filters that named a removed source back at their catalog default.
void RemoveFiltersOfRemovedOwners(DomainSnapshot& snapshot, const SceneRemoval& removal)
{
    const IdSet scenes(removal.scenes.begin(), removal.scenes.end());
    const IdSet sources(removal.sources.begin(), removal.sources.end());
    const IdSet items(removal.items.begin(), removal.items.end());
    // Erasing comes first, so the loop after it spends no work on filters that are going anyway.
    std::erase_if(snapshot.filter_nodes,
                  [&](const FilterNodeRecord& node)
                  {
                      switch (node.owner_kind)
                      {
                      case FilterNodeOwnerKinds::SceneItem:
                      case FilterNodeOwnerKinds::SceneItemAsSource:
                          return items.contains(node.owner_id);
                      case FilterNodeOwnerKinds::Scene:
                          return scenes.contains(node.owner_id);
                      case FilterNodeOwnerKinds::Source:
                      case FilterNodeOwnerKinds::AudioInput:
                          return sources.contains(node.owner_id);
                      default:
                          return false;
                      }
                  });
    for (FilterNodeRecord& node : snapshot.filter_nodes)
    {
        const std::shared_ptr<const FilterCatalogRecord> entry = FindCoreFilter(node.node_kind);
        // Without a catalog entry there is no telling which parameters name a source, so such a
        // filter is left as it is.
        if (entry == nullptr)
        {
            continue;
        }
        for (FilterParameterValueRecord& value : node.parameters)
        {
            if (!sources.contains(value.value.textValue))
            {
                continue;
            }
            const auto definition =
                std::find_if(entry->parameters.begin(), entry->parameters.end(),
                             [&](const FilterParameterDefinitionRecord& parameter)
                             { return parameter.id == value.parameter_id; });
            // A matching text is not enough, because an ordinary text parameter could happen to
            // hold the same characters as a source id. Only a parameter the catalog defines as a
            // source is reset.
            if (definition != entry->parameters.end() && definition->kind == FilterParameterKind::Source)
            {
                value.value = SettingValue::Text(definition->defaultValue);
            }
        }
    }
}

// The scene that takes over preview and program from a removed scene: the user scene of
// the collection first in its order, else the collection's first scene; empty when the
// collection has none left.
std::wstring ReplacementScene(const DomainSnapshot& snapshot, std::wstring_view collectionId)
{
    const SceneRecord* chosen = nullptr;
    for (const SceneRecord& scene : snapshot.scenes)
    {
        // The strict comparison keeps the earlier row on a tie. With orders 3, 1 and 1 the second
        // row is chosen.
        if (scene.collection_id == collectionId && IsUserScene(scene) &&
            (chosen == nullptr || scene.display_order < chosen->display_order))
        {
            chosen = &scene;
        }
    }
    if (chosen == nullptr)
    {
        const auto first = std::find_if(snapshot.scenes.begin(), snapshot.scenes.end(),
                                        [&](const SceneRecord& scene) { return scene.collection_id == collectionId; });
        chosen = first == snapshot.scenes.end() ? nullptr : &*first;
    }
    return chosen == nullptr ? std::wstring() : chosen->id;
}

} // namespace

CoreResult WorkspaceSession::DeleteScene(std::wstring_view sceneIdOrName)
{
    const StateLock lock(*this);
    return DeleteSceneLocked(sceneIdOrName, {});
}

// Expects the caller to hold the state lock already, as DeleteScene does. All refusals come before
// the guard is opened.
CoreResult WorkspaceSession::DeleteSceneLocked(std::wstring_view sceneIdOrName, std::wstring ownedSourceId)
{
    const SceneRecord* scene = FindScene(sceneIdOrName);
    if (scene == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core scene was not found for delete.",
                           std::wstring(sceneIdOrName));
    }
    if (scene->scene_type == kSceneTypeManagedChannel)
    {
        return CoreFailure(CoreErrorCode::InvalidState,
                           L"Darara Didir scenes are managed automatically and can't be deleted.");
    }
    const CollectionRecord* collection = FindCollectionById(state_, scene->collection_id);
    // If the collection cannot be found, the fuller rules apply and asset scenes are not blocked.
    const bool reduced = collection != nullptr && collection->functionality_level == kNormalFunctionalityLevel;
    if (reduced && IsAssetScene(*scene))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"normal.scenes.asset.deleteBlocked");
    }
    if (!LeavesAUserScene(state_, *scene, reduced))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.24ffb998f06fdb64");
    }
    // Has to be collected now, while scene still points at its row and the items and sources can
    // still be followed to each other.
    const SceneRemoval removal = CollectSceneRemoval(state_, *scene, std::move(ownedSourceId));
    if (FeedsAnOutput(state_, removal))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.1052328c40f3b2dd");
    }
    // The id is kept for the renumbering and the fallback below. The pointer is cleared because
    // erasing scenes shifts the rows it points into.
    const std::wstring collectionId = scene->collection_id;
    scene = nullptr;

    DomainMutationGuard guard(state_);
    RemoveFiltersOfRemovedOwners(state_, removal);
    const IdSet scenes(removal.scenes.begin(), removal.scenes.end());
    const IdSet sources(removal.sources.begin(), removal.sources.end());
    const IdSet items(removal.items.begin(), removal.items.end());
    std::erase_if(state_.scene_items, [&](const SceneItemRecord& item) { return items.contains(item.id); });
    std::erase_if(state_.scene_item_layout_states,
                  [&](const SceneItemLayoutStateRecord& row) { return items.contains(row.scene_item_id); });
    // A board rule needs both of its ends, so losing either scene removes it.
    std::erase_if(state_.transition_board_rules, [&](const TransitionBoardRuleRecord& rule)
                  { return scenes.contains(rule.from_scene_id) || scenes.contains(rule.to_scene_id); });
    // A surviving duplicate stays as a scene in its own right. With its original gone there is
    // nothing left to sync transforms with, so that setting is switched off along with the link.
    for (SceneRecord& other : state_.scenes)
    {
        if (scenes.contains(other.duplicate_source))
        {
            other.duplicate_source.clear();
            other.transform_sync = false;
        }
    }
    std::erase_if(state_.scenes, [&](const SceneRecord& removed) { return scenes.contains(removed.id); });
    RemoveSceneIdsFromMultiviews(state_, removal.scenes);
    RemoveSceneChannelState(state_, removal.scenes);
    for (MultiviewRecord& multiview : state_.multiviews)
    {
        std::erase_if(multiview.sources,
                      [&](const MultiviewSourceRecord& entry) { return sources.contains(entry.source_id); });
        // Closes the gap left by removed entries: if the second of three goes, the remaining two
        // become 0 and 1.
        std::int64_t order = 0;
        for (MultiviewSourceRecord& entry : multiview.sources)
        {
            entry.display_order = order++;
        }
    }
    RemoveDynamicContentItemsForSourceDefinitionsLocked(removal.sources);
    std::erase_if(state_.source_definitions,
                  [&](const SourceDefinitionRecord& source) { return sources.contains(source.id); });
    // Runs after the scenes, items and sources are erased, so that it finds the references to them
    // unavailable.
    RemoveUnavailableTriggerReferences(state_);
    for (const std::wstring& sceneId : removal.scenesLosingItems)
    {
        // A scene that lost items may itself be on the removal list, and then it has no order left
        // to renumber.
        if (!scenes.contains(sceneId))
        {
            NormalizeSceneItemOrder(sceneId);
        }
    }
    NormalizeSceneOrder(collectionId);
    NormalizePanelSceneOrder(SceneChannelPanelKind::Overlay, collectionId);
    NormalizePanelSceneOrder(SceneChannelPanelKind::Underlay, collectionId);
    NormalizeExcludedSceneOrder(SceneChannelPanelKind::Overlay, collectionId);
    NormalizeExcludedSceneOrder(SceneChannelPanelKind::Underlay, collectionId);

    // The fallback comes from the deleted scene's own collection, so that preview and
    // program never stay on a removed scene.
    const std::wstring replacement = ReplacementScene(state_, collectionId);
    const auto owner = std::find_if(state_.collections.begin(), state_.collections.end(),
                                    [&](const CollectionRecord& row) { return row.id == collectionId; });
    if (owner != state_.collections.end() && !replacement.empty())
    {
        for (std::wstring* selected : {&owner->preview_scene_id, &owner->program_scene_id})
        {
            // Preview and program are judged separately. If only the program scene was removed,
            // the preview choice stays as it was.
            if (scenes.contains(*selected))
            {
                *selected = replacement;
            }
        }
    }
    // Compares the state held by the guard from before the edit with the present one, so it must
    // run after all the rows are gone and while the guard is still open.
    SourceGroups::ReconcileGeometry(guard.Before(), state_, naturalSize_);
    NormalizeCenterAndFitSceneGeometries(state_);
    CoreResult result = ValidateState();
    if (result.Succeeded())
    {
        guard.Commit();
    }
    return result;
}

} // namespace Orvex::Native::Core
