/*
 * Collects the items that represent a scene in the overlay panel, first finding the scene and then
 * choosing between its reference and its own items; an unknown scene id gives an empty list.
 */
#include "runtime/core/scenes/SceneChannelPanelSources.h"

namespace Orvex::Native::Core
{

std::vector<const SceneItemRecord*> SceneChannelPanelSources(const DomainSnapshot& snapshot,
                                                             const std::wstring& sceneId)
{
    std::vector<const SceneItemRecord*> items;
    const SceneRecord* scene = nullptr;
    for (const SceneRecord& candidate : snapshot.scenes)
    {
        if (candidate.id == sceneId)
        {
            scene = &candidate;
            break;
        }
    }
    if (scene == nullptr)
    {
        return items;
    }
    // All four conditions are needed: a hidden scene that lacks one of the two ids falls back to
    // its own top-level items.
    const bool reference = scene->is_hidden && scene->scene_type == 1 && !scene->source_reference_scene_id.empty() &&
                           !scene->source_reference_scene_item_id.empty();
    for (const SceneItemRecord& item : snapshot.scene_items)
    {
        // The referenced item is taken even from inside a group, as only the other branch tests
        // the parent.
        const bool matches = reference ? item.scene_id == scene->source_reference_scene_id &&
                                             item.id == scene->source_reference_scene_item_id
                                       : item.scene_id == sceneId && item.parent_group_item_id.empty();
        if (matches)
        {
            items.push_back(&item);
        }
    }
    return items;
}

} // namespace Orvex::Native::Core
