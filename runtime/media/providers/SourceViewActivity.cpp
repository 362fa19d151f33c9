#include "runtime/media/providers/SourceViewActivity.h"

#include <algorithm>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Orvex::Native::Runtime
{

SourceViewActivityMap SourceViewActivityCatalog(const Core::DomainSnapshot& domain)
{
    // The keys are gathered as views, sorted and written once in order: one ordered
    // insertion per key at the end instead of a search per record.
    using Key = std::pair<std::wstring_view, std::wstring_view>;
    std::vector<Key> keys;
    keys.reserve(domain.source_definitions.size() * (1 + domain.layouts.size()));
    std::unordered_set<std::wstring_view> sourceIds;
    sourceIds.reserve(domain.source_definitions.size());
    for (const Core::SourceDefinitionRecord& source : domain.source_definitions)
    {
        sourceIds.insert(source.id);
        keys.emplace_back(source.id, std::wstring_view());
    }
    std::unordered_map<std::wstring_view, std::wstring_view> sceneCollections;
    for (const Core::SceneRecord& scene : domain.scenes)
    {
        sceneCollections.try_emplace(scene.id, scene.collection_id);
    }
    std::unordered_map<std::wstring_view, std::vector<std::wstring_view>> collectionLayouts;
    for (const Core::LayoutRecord& layout : domain.layouts)
    {
        collectionLayouts[layout.collection_id].push_back(layout.id);
    }
    for (const Core::SceneItemRecord& item : domain.scene_items)
    {
        const auto collection = sceneCollections.find(item.scene_id);
        if (collection == sceneCollections.end() || !sourceIds.contains(item.source_id))
        {
            continue;
        }
        const auto layouts = collectionLayouts.find(collection->second);
        if (layouts == collectionLayouts.end())
        {
            continue;
        }
        for (const std::wstring_view layoutId : layouts->second)
        {
            keys.emplace_back(item.source_id, layoutId);
        }
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    SourceViewActivityMap map;
    for (const Key& key : keys)
    {
        map.emplace_hint(map.end(), std::piecewise_construct, std::forward_as_tuple(key.first, key.second),
                         std::forward_as_tuple(std::uint8_t{0}));
    }
    return map;
}

void AddSourceViewActivity(SourceViewActivityMap& map, const std::wstring& sourceId, const std::wstring& layoutId,
                           std::uint8_t activity)
{
    if (activity == 0 || sourceId.empty())
    {
        return;
    }
    map[{sourceId, std::wstring()}] |= activity;
    if (!layoutId.empty())
    {
        map[{sourceId, layoutId}] |= activity;
    }
}

} // namespace Orvex::Native::Runtime
