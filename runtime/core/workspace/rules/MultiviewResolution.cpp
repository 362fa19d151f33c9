/*
 * Works out which sources and scenes a multiview displays. Sources come only from the configured
 * list, while scenes come from that list or from the whole collection, depending on the selection
 * mode. Scenes holding preset-owned layers are collected first as a set of ids, and the scene
 * resolver excludes them. That set can be passed in to serve several multiviews. Its ids are views
 * into the model's strings, so the model must stay alive and unchanged while the set is used.
 */
#include "runtime/core/workspace/rules/MultiviewResolution.h"

#include "runtime/core/virtualsets/VirtualSetPresets.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_set>

namespace Orvex::Native::Core
{
namespace
{

// A mode other than these two takes the collection branch without the visibility filter.
constexpr std::int32_t kVisibleSceneSelection = 2;
constexpr std::int32_t kCustomSceneSelection = 3;

// A layer source that belongs to a multilayer preset.
bool IsPresetOwnedSource(const SourceDefinitionRecord& source)
{
    return VirtualSets::IsLayeredSource(source) &&
           !VirtualSets::ReadPresetSetting(source, L"multilayer.presetOwner").empty();
}

// A single-source scene that stands in for another scene or scene item.
bool IsReferenceScene(const SceneRecord& scene) noexcept
{
    return scene.scene_type == kSceneTypeSingleSource &&
           (!scene.source_reference_scene_id.empty() || !scene.source_reference_scene_item_id.empty());
}

template <typename Record>
void SortByDisplayOrder(std::vector<Record>& records)
{
    std::stable_sort(records.begin(), records.end(), [](const Record& left, const Record& right) {
        return left.display_order < right.display_order;
    });
}

} // namespace

std::vector<MultiviewSourceRecord> ResolveMultiviewSources(const DomainSnapshot& model,
                                                           const MultiviewRecord& multiview)
{
    std::vector<MultiviewSourceRecord> sources;
    // Both conditions are needed: the other modes choose scenes automatically and have no
    // configured sources to show.
    if (multiview.scene_selection_mode != kCustomSceneSelection || !multiview.show_scenes)
    {
        return sources;
    }
    sources.reserve(multiview.sources.size());
    for (const MultiviewSourceRecord& configured : multiview.sources)
    {
        const auto definition =
            std::find_if(model.source_definitions.begin(), model.source_definitions.end(),
                         [&](const SourceDefinitionRecord& source) { return source.id == configured.source_id; });
        if (definition != model.source_definitions.end() && !IsPresetOwnedSource(*definition))
        {
            // Copies the configured record with its stored display order; unlike scenes, sources
            // are not renumbered afterwards.
            sources.push_back(configured);
        }
    }
    SortByDisplayOrder(sources);
    return sources;
}

SceneIdSet PresetLayerScenes(const DomainSnapshot& model)
{
    // First pass gathers the ids of preset-owned sources, second pass finds the scenes whose items
    // use them. A set makes each item a single lookup instead of a scan over the sources.
    std::unordered_set<std::wstring_view, WorkspaceKeyHash> presetSources;
    for (const SourceDefinitionRecord& source : model.source_definitions)
    {
        if (IsPresetOwnedSource(source))
        {
            presetSources.insert(source.id);
        }
    }
    SceneIdSet presetScenes;
    if (!presetSources.empty())
    {
        for (const SceneItemRecord& item : model.scene_items)
        {
            if (presetSources.contains(item.source_id))
            {
                presetScenes.insert(item.scene_id);
            }
        }
    }
    return presetScenes;
}

SceneIdSet PresetLayerScenes(const DomainSnapshot& model,
                             const std::vector<const SourceDefinitionRecord*>& itemSources)
{
    const std::vector<SourceDefinitionRecord>& sources = model.source_definitions;
    // One flag per source position, so an item's source pointer can be turned into an index
    // without hashing its id.
    std::vector<char> presetOwned(sources.size(), 0);
    bool any = false;
    // Built at the first preset-owned source, so a model without one pays nothing for the index.
    std::optional<RecordIndex<SourceDefinitionRecord>> firstOfId;
    for (std::size_t position = 0; position < sources.size(); ++position)
    {
        if (!IsPresetOwnedSource(sources[position]))
        {
            continue;
        }
        if (!firstOfId)
        {
            firstOfId.emplace(sources);
        }
        // Suppose a plain source and a later preset copy share an id: the index gives the plain
        // record while the scan stands at the copy. Flags by position would miss items that point
        // to the plain one.
        if (firstOfId->Find(sources[position].id) != &sources[position])
        {
            // A repeated id whose first record is not a preset copy still counts in
            // the form that reads ids: that form answers.
            return PresetLayerScenes(model);
        }
        presetOwned[position] = 1;
        any = true;
    }
    SceneIdSet presetScenes;
    // A list of another length cannot be matched to the items by position. With preset sources
    // present the id form answers instead; without them the result is empty anyway.
    if (!any || itemSources.size() != model.scene_items.size())
    {
        return any ? PresetLayerScenes(model) : presetScenes;
    }
    for (std::size_t position = 0; position < itemSources.size(); ++position)
    {
        const SourceDefinitionRecord* source = itemSources[position];
        // The subtraction is valid only for pointers into this model's source_definitions;
        // pointers into a copy of the model must not be passed.
        if (source != nullptr && presetOwned[static_cast<std::size_t>(source - sources.data())] != 0)
        {
            presetScenes.insert(model.scene_items[position].scene_id);
        }
    }
    return presetScenes;
}

std::vector<MultiviewSceneRecord> ResolveMultiviewScenes(const DomainSnapshot& model,
                                                         const MultiviewRecord& multiview)
{
    // Returns before the preset scan, whose result would not be used.
    if (!multiview.show_scenes)
    {
        return {};
    }
    return ResolveMultiviewScenes(model, multiview, PresetLayerScenes(model));
}

std::vector<MultiviewSceneRecord> ResolveMultiviewScenes(const DomainSnapshot& model,
                                                         const MultiviewRecord& multiview,
                                                         const SceneIdSet& presetScenes)
{
    std::vector<MultiviewSceneRecord> scenes;
    if (!multiview.show_scenes)
    {
        return scenes;
    }
    const auto eligible = [&](const SceneRecord& scene) {
        return scene.collection_id == multiview.collection_id && !scene.managed_by_system &&
               scene.scene_type != kSceneTypeManagedChannel && !IsReferenceScene(scene) &&
               !presetScenes.contains(scene.id);
    };

    if (multiview.scene_selection_mode == kCustomSceneSelection)
    {
        scenes.reserve(multiview.scenes.size());
        for (const MultiviewSceneRecord& configured : multiview.scenes)
        {
            // A configured scene that was deleted or is no longer eligible drops out. Hidden state
            // is not tested here, so a hidden scene chosen by hand is still shown.
            const bool shown = std::any_of(model.scenes.begin(), model.scenes.end(), [&](const SceneRecord& scene) {
                return scene.id == configured.scene_id && eligible(scene);
            });
            if (shown)
            {
                scenes.push_back(configured);
            }
        }
    }
    else
    {
        const bool visibleOnly = multiview.scene_selection_mode == kVisibleSceneSelection;
        for (const SceneRecord& scene : model.scenes)
        {
            // Hidden scenes and those switched off in the user panel are left out only in visible
            // mode.
            if (!eligible(scene) || (visibleOnly && (scene.is_hidden || !scene.user_panel_visible)))
            {
                continue;
            }
            scenes.push_back(MultiviewSceneRecord{scene.id, scene.display_order});
        }
    }
    SortByDisplayOrder(scenes);
    // Numbering has to follow the sort. Stored orders 5, 5 and 9 become 0, 1 and 2, with the two
    // equal ones in their earlier sequence.
    for (std::size_t k = 0; k < scenes.size(); ++k)
    {
        scenes[k].display_order = static_cast<std::int64_t>(k);
    }
    return scenes;
}

} // namespace Orvex::Native::Core
