/*
 * Turns the id of a preset preview feed back into the layered scene item it names, by cutting the
 * item id out of the text and then checking the item and its source.
 */
#include "runtime/core/scenes/PresetPreviewItem.h"

#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/core/virtualsets/VirtualSetRecords.h"

#include <algorithm>

namespace Orvex::Native::Core::VirtualSets
{

const SceneItemRecord* FindPresetPreviewItem(const DomainSnapshot& snapshot, std::wstring_view previewId)
{
    constexpr std::wstring_view prefix(kPresetPreviewPrefix);
    if (previewId.size() < prefix.size() || !previewId.starts_with(prefix))
    {
        return nullptr;
    }
    // "multilayer-preset-preview:item7:zoom2" gives "item7"; without a second colon the whole rest
    // is the item id.
    std::wstring_view itemId = previewId.substr(prefix.size());
    if (const std::size_t colon = itemId.find(L':'); colon != std::wstring_view::npos)
    {
        itemId = itemId.substr(0, colon);
    }
    const auto item = std::find_if(snapshot.scene_items.begin(), snapshot.scene_items.end(),
                                   [&](const SceneItemRecord& candidate)
                                   { return candidate.id == itemId && candidate.parent_group_item_id.empty(); });
    if (item == snapshot.scene_items.end())
    {
        return nullptr;
    }
    const auto source =
        std::find_if(snapshot.source_definitions.begin(), snapshot.source_definitions.end(),
                     [&](const SourceDefinitionRecord& candidate) { return candidate.id == item->source_id; });
    if (source == snapshot.source_definitions.end() || !IsLayeredSource(*source))
    {
        return nullptr;
    }
    // The pointer leads into `snapshot.scene_items` and holds only while that vector is unchanged.
    return &*item;
}

} // namespace Orvex::Native::Core::VirtualSets
