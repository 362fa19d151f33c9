/*
 * Finds the rows that depend on removed scenes, items, sources or layouts and erases them from a
 * domain snapshot. The Append functions only read the snapshot and grow the caller's id lists. The
 * Remove functions take finished lists and edit the snapshot in place. Each list is turned into a
 * hash set of string views first, so one pass over a table is enough however long the list is.
 * None of the functions erases the scene, scene item or source rows themselves.
 */
#include "runtime/core/workspace/rules/RemovalCascades.h"

#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/core/workspace/WorkspaceSession.h"
#include "runtime/core/workspace/rules/TriggerReferences.h"

#include <algorithm>
#include <unordered_set>

namespace Orvex::Native::Core
{
namespace
{

// Scans the list linearly, which keeps first-seen order in a plain vector, so ids that the caller
// collected earlier are not repeated either.
void AppendOnce(std::vector<std::wstring>& ids, const std::wstring& id)
{
    if (!ContainsId(ids, id))
    {
        ids.push_back(id);
    }
}

// Numbers rows by their position, from 0 without gaps: after the middle of 0, 1, 2 is erased, the
// remaining rows become 0, 1.
template <typename Rows> void RenumberInPlace(Rows& rows)
{
    std::int64_t order = 0;
    for (auto& row : rows)
    {
        row.display_order = order++;
    }
}

using IdSet = std::unordered_set<std::wstring_view>;

// The set holds views into the strings of the list, not copies. The list must outlive the set and
// must not grow or change while the set is in use, since a reallocation would leave the views
// dangling.
IdSet ToSet(const std::vector<std::wstring>& ids)
{
    return IdSet(ids.begin(), ids.end());
}

bool In(const IdSet& ids, std::wstring_view id)
{
    return ids.contains(id);
}

} // namespace

bool ContainsId(const std::vector<std::wstring>& ids, std::wstring_view id) noexcept
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The scene set views sceneIds while itemIds grows, so the two must be different vectors.
void AppendSceneItemsForScenes(const DomainSnapshot& snapshot, const std::vector<std::wstring>& sceneIds,
                               std::vector<std::wstring>& itemIds)
{
    const IdSet scenes = ToSet(sceneIds);
    for (const SceneItemRecord& item : snapshot.scene_items)
    {
        if (In(scenes, item.scene_id))
        {
            AppendOnce(itemIds, item.id);
        }
    }
}

// Makes a single pass: a scene added here is not treated as a removed target in turn, so only
// direct mirrors are found. The growing sceneIds must not be the same vector as removedItemIds,
// which the set views.
void AppendSingleSourceReferenceScenesForRemovedTargets(const DomainSnapshot& snapshot,
                                                        std::wstring_view collectionId,
                                                        std::wstring_view removedSceneId,
                                                        const std::vector<std::wstring>& removedItemIds,
                                                        std::vector<std::wstring>& sceneIds)
{
    const IdSet items = ToSet(removedItemIds);
    for (const SceneRecord& scene : snapshot.scenes)
    {
        // A mirror needs both its scene and its item reference filled in, so a half-configured one
        // is passed over even when the filled half names something removed.
        if (scene.collection_id != collectionId || !scene.is_hidden || scene.scene_type != kSceneTypeSingleSource ||
            scene.source_reference_scene_id.empty() || scene.source_reference_scene_item_id.empty())
        {
            continue;
        }
        if ((!removedSceneId.empty() && scene.source_reference_scene_id == removedSceneId) ||
            In(items, scene.source_reference_scene_item_id))
        {
            AppendOnce(sceneIds, scene.id);
        }
    }
}

// Ownership is read from the source's own settings, where the preset owner is a scene item id.
// Items inside the scenes added here are not reported, because removedItemIds is read-only; a
// caller that needs them has to collect them from removedSceneIds afterwards.
void AppendOwnedMultilayerPresetScenes(const DomainSnapshot& snapshot, const std::vector<std::wstring>& removedItemIds,
                                       std::vector<std::wstring>& removedSceneIds,
                                       std::vector<std::wstring>& removedSourceIds)
{
    const IdSet items = ToSet(removedItemIds);
    for (const SourceDefinitionRecord& source : snapshot.source_definitions)
    {
        if (!VirtualSets::IsLayeredSource(source) ||
            !In(items, SourceSettingText(source.settings, L"multilayer.presetOwner")))
        {
            continue;
        }
        AppendOnce(removedSourceIds, source.id);
        // The same preset source may be placed in several scenes, so the scan goes on after the
        // first hit.
        for (const SceneItemRecord& item : snapshot.scene_items)
        {
            if (item.source_id == source.id && !item.scene_id.empty())
            {
                AppendOnce(removedSceneIds, item.scene_id);
            }
        }
    }
}

void RemoveFilterNodesOfOwners(DomainSnapshot& snapshot, const std::vector<std::wstring>& sourceIds,
                               const std::vector<std::wstring>& itemIds, const std::vector<std::wstring>& sceneIds)
{
    const IdSet sources = ToSet(sourceIds);
    const IdSet items = ToSet(itemIds);
    const IdSet scenes = ToSet(sceneIds);
    // Ids are compared only within the list that fits the owner kind, so a scene and an item that
    // happen to share an id do not affect each other.
    std::erase_if(snapshot.filter_nodes, [&](const FilterNodeRecord& node) {
        switch (node.owner_kind)
        {
        case FilterNodeOwnerKinds::Source:
        // An audio-input chain is keyed by a source id as well, so it goes together with the
        // source chain.
        case FilterNodeOwnerKinds::AudioInput:
            return In(sources, node.owner_id);
        case FilterNodeOwnerKinds::SceneItem:
        case FilterNodeOwnerKinds::SceneItemAsSource:
            return In(items, node.owner_id);
        case FilterNodeOwnerKinds::Scene:
            return In(scenes, node.owner_id);
        // Nodes of an owner kind not handled above are kept.
        default:
            return false;
        }
    });
}

void RemoveSceneIdsFromMultiviews(DomainSnapshot& snapshot, const std::vector<std::wstring>& sceneIds)
{
    if (sceneIds.empty())
    {
        return;
    }
    const IdSet scenes = ToSet(sceneIds);
    for (MultiviewRecord& multiview : snapshot.multiviews)
    {
        std::erase_if(multiview.scenes, [&](const MultiviewSceneRecord& entry) { return In(scenes, entry.scene_id); });
        RenumberInPlace(multiview.scenes);
    }
    for (AutoSwitcherRecord& switcher : snapshot.auto_switchers)
    {
        std::erase_if(switcher.items, [&](const AutoSwitcherItemRecord& item) { return In(scenes, item.scene_id); });
        RenumberInPlace(switcher.items);
    }
    // This call gets only the snapshot and not the ids, so it judges references by the rows still
    // present. The scenes should already be erased from the snapshot when it runs.
    RemoveUnavailableTriggerReferences(snapshot);
}

void RemoveSceneChannelState(DomainSnapshot& snapshot, const std::vector<std::wstring>& sceneIds)
{
    const IdSet scenes = ToSet(sceneIds);
    // The group's source_id is matched against scene ids here; RemoveDynamicContentForSources
    // matches the same field against source ids. With an empty list the set matches nothing.
    std::erase_if(snapshot.dynamic_content_groups,
                  [&](const DynamicContentGroupRecord& group) { return In(scenes, group.source_id); });
    if (sceneIds.empty())
    {
        return;
    }
    const auto panelRow = [&](const SceneChannelPanelSceneRecord& row) { return In(scenes, row.scene_id); };
    std::erase_if(snapshot.overlay_panel_scenes, panelRow);
    std::erase_if(snapshot.underlay_panel_scenes, panelRow);
    // A row names two scenes, the one that excludes and the one behind the excluded item; losing
    // either makes the row meaningless.
    const auto exclusion = [&](const SceneChannelExcludedSceneRecord& row)
    { return In(scenes, row.scene_id) || In(scenes, row.item_scene_id); };
    std::erase_if(snapshot.overlay_excluded_scenes, exclusion);
    std::erase_if(snapshot.underlay_excluded_scenes, exclusion);
    const auto assignment = [&](const SceneChannelAssignmentRecord& row) { return In(scenes, row.scene_id); };
    std::erase_if(snapshot.overlay_scene_channel_assignments, assignment);
    std::erase_if(snapshot.underlay_scene_channel_assignments, assignment);
}

void RemoveDynamicContentForSources(DomainSnapshot& snapshot, const std::vector<std::wstring>& sourceIds)
{
    if (sourceIds.empty())
    {
        return;
    }
    const IdSet sources = ToSet(sourceIds);
    // Template rows stay only while both their item and their template stay (the views
    // into the kept ids remain valid until those rows are erased below).
    IdSet keptItems;
    for (const DynamicContentItemRecord& item : snapshot.dynamic_content_items)
    {
        if (!In(sources, item.source_id))
        {
            keptItems.insert(item.id);
        }
    }
    IdSet keptTemplates;
    for (const DynamicMediaTemplateRecord& instance : snapshot.dynamic_media_templates)
    {
        if (!In(sources, instance.source_id))
        {
            keptTemplates.insert(instance.id);
        }
    }
    const auto dangling = [&](const auto& row)
    { return !In(keptItems, row.content_item_id) || !In(keptTemplates, row.template_instance_id); };
    std::erase_if(snapshot.dynamic_media_template_field_values, dangling);
    std::erase_if(snapshot.dynamic_media_template_content_states, dangling);
    // Layout states carry their own source id, so they are matched directly and not through the
    // kept sets.
    std::erase_if(snapshot.dynamic_media_template_layout_states,
                  [&](const DynamicMediaTemplateLayoutStateRecord& row) { return In(sources, row.source_id); });
    std::erase_if(snapshot.dynamic_content_groups,
                  [&](const DynamicContentGroupRecord& group) { return In(sources, group.source_id); });
    std::erase_if(snapshot.dynamic_content_items,
                  [&](const DynamicContentItemRecord& item) { return In(sources, item.source_id); });
    std::erase_if(snapshot.dynamic_media_templates,
                  [&](const DynamicMediaTemplateRecord& instance) { return In(sources, instance.source_id); });
}

void RemoveLayoutChannelState(DomainSnapshot& snapshot, const std::vector<std::wstring>& layoutIds)
{
    if (layoutIds.empty())
    {
        return;
    }
    const IdSet layouts = ToSet(layoutIds);
    std::erase_if(snapshot.scene_item_layout_states,
                  [&](const SceneItemLayoutStateRecord& state) { return In(layouts, state.layout_id); });
}

// Takes no lock itself and works directly on the session's state_.
void WorkspaceSession::RemoveDynamicContentItemsForSourceDefinitionsLocked(const std::vector<std::wstring>& sourceIds)
{
    RemoveDynamicContentForSources(state_, sourceIds);
}

} // namespace Orvex::Native::Core
