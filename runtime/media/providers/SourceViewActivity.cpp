#include "runtime/media/providers/SourceViewActivity.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Orvex::Native::Runtime
{

SourceViewActivityMap SourceViewActivityCatalog(const Core::DomainSnapshot& domain)
{
    SourceViewActivityMap map;
    std::unordered_set<std::wstring> sourceIds;
    for (const Core::SourceDefinitionRecord& source : domain.source_definitions)
    {
        sourceIds.insert(source.id);
        map[{source.id, std::wstring()}] = 0;
    }
    std::unordered_map<std::wstring, std::wstring> sceneCollections;
    for (const Core::SceneRecord& scene : domain.scenes)
    {
        sceneCollections.try_emplace(scene.id, scene.collection_id);
    }
    std::unordered_map<std::wstring, std::vector<std::wstring>> collectionLayouts;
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
        for (const std::wstring& layoutId : layouts->second)
        {
            map[{item.source_id, layoutId}] = 0;
        }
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
