/*
 * Builds one workspace in memory from nothing but loop indexes, so each call gives equal content.
 * Records refer to each other by ids made of a prefix and a number, and a modulo keeps every item
 * and filter pointing at a record that exists. The result is shared and const, so its holders can
 * read one copy without changing it for the others.
 */
#pragma once

// The generated workspace of 10,000 rows the view benchmarks share: sources with eight
// settings, scenes, scene items with a layout state each, and filter nodes of one
// active collection.

#include "runtime/core/domain/DomainSnapshot.h"

#include <memory>
#include <string>

namespace Orvex::Bench
{

namespace Core = Orvex::Native::Core;

// Items count twice in the total because each brings a layout state: 2500 + 500 + 2500 + 2500 +
// 2000 = 10,000. The single collection is left out.
inline constexpr int kWorkspaceSources = 2500;
inline constexpr int kWorkspaceScenes = 500;
inline constexpr int kWorkspaceItems = 2500;
inline constexpr int kWorkspaceFilters = 2000;
// Sources, scenes, items, their layout states and filters.
inline constexpr int kWorkspaceRows =
    kWorkspaceSources + kWorkspaceScenes + kWorkspaceItems + kWorkspaceItems + kWorkspaceFilters;

inline std::shared_ptr<const Core::DomainSnapshot> GeneratedWorkspace()
{
    auto domain = std::make_shared<Core::DomainSnapshot>();
    Core::CollectionRecord collection;
    collection.id = L"col_bench";
    collection.name = L"Bench";
    collection.is_active = true;
    domain->collections.push_back(collection);
    for (int index = 0; index < kWorkspaceSources; ++index)
    {
        Core::SourceDefinitionRecord source;
        source.id = L"src_" + std::to_wstring(index);
        source.collection_id = L"col_bench";
        source.name = L"Source number " + std::to_wstring(index);
        source.source_type_value = 1;
        for (int setting = 0; setting < 8; ++setting)
        {
            // Even keys hold text and odd keys a number: source 7 gets "value 7" four times and
            // 3.5 four times.
            source.settings.push_back({L"setting.key." + std::to_wstring(setting),
                                       setting % 2 == 0 ? Core::SettingValue::Text(L"value " + std::to_wstring(index))
                                                        : Core::SettingValue::Double(index * 0.5)});
        }
        domain->source_definitions.push_back(std::move(source));
    }
    for (int index = 0; index < kWorkspaceScenes; ++index)
    {
        Core::SceneRecord scene;
        scene.id = L"scn_" + std::to_wstring(index);
        scene.collection_id = L"col_bench";
        scene.name = L"Scene " + std::to_wstring(index);
        domain->scenes.push_back(std::move(scene));
    }
    for (int index = 0; index < kWorkspaceItems; ++index)
    {
        Core::SceneItemRecord item;
        item.id = L"itm_" + std::to_wstring(index);
        // Items go round the scenes, five to each: scn_1 holds items 1, 501, 1001, 1501 and 2001.
        // Their display orders have gaps but still rise within the scene.
        item.scene_id = L"scn_" + std::to_wstring(index % kWorkspaceScenes);
        item.source_id = L"src_" + std::to_wstring(index % kWorkspaceSources);
        item.display_order = index;
        // Copied, not moved, because the layout state below still reads `item.id`.
        domain->scene_items.push_back(item);
        Core::SceneItemLayoutStateRecord state;
        state.layout_id = L"lay_bench";
        state.scene_item_id = item.id;
        state.x = index;
        domain->scene_item_layout_states.push_back(std::move(state));
    }
    for (int index = 0; index < kWorkspaceFilters; ++index)
    {
        Core::FilterNodeRecord node;
        node.id = L"fil_" + std::to_wstring(index);
        node.owner_kind = 2;
        // With fewer filters than items, the first 2000 items get one filter each and the last 500
        // none.
        node.owner_id = L"itm_" + std::to_wstring(index % kWorkspaceItems);
        node.node_kind = L"orvex_color_correction";
        node.parameters = {{L"gamma", Core::SettingValue::Double(1.0)}, {L"label", Core::SettingValue::Text(L"x")}};
        domain->filter_nodes.push_back(std::move(node));
    }
    return domain;
}

} // namespace Orvex::Bench
