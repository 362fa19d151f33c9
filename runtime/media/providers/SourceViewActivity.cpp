#include "runtime/media/providers/SourceViewActivity.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Orvex::Native::Runtime
{

namespace
{

// Orders an entry before the key (source id first, then layout id).
bool Before(const SourceViewActivityMap::value_type& entry, std::wstring_view sourceId, std::wstring_view layoutId)
{
    if (const int order = std::wstring_view(entry.first.first).compare(sourceId); order != 0)
    {
        return order < 0;
    }
    return std::wstring_view(entry.first.second) < layoutId;
}

template <typename Entries> auto LowerBound(Entries& entries, std::wstring_view sourceId, std::wstring_view layoutId)
{
    return std::lower_bound(entries.begin(), entries.end(), 0,
                            [&](const SourceViewActivityMap::value_type& entry, int)
                            { return Before(entry, sourceId, layoutId); });
}

bool Matches(const SourceViewActivityMap::value_type& entry, std::wstring_view sourceId, std::wstring_view layoutId)
{
    return entry.first.first == sourceId && entry.first.second == layoutId;
}

} // namespace

SourceViewActivityMap::SourceViewActivityMap(std::initializer_list<value_type> entries)
{
    for (const value_type& entry : entries)
    {
        // The first of two equal keys stays, as in the standard map.
        if (find(entry.first) == end())
        {
            Touch(entry.first.first, entry.first.second)->second = entry.second;
        }
    }
}

SourceViewActivityMap::iterator SourceViewActivityMap::find(std::wstring_view sourceId, std::wstring_view layoutId)
{
    const auto at = LowerBound(entries_, sourceId, layoutId);
    return at != entries_.end() && Matches(*at, sourceId, layoutId) ? at : entries_.end();
}

SourceViewActivityMap::const_iterator SourceViewActivityMap::find(std::wstring_view sourceId,
                                                                  std::wstring_view layoutId) const
{
    const auto at = LowerBound(entries_, sourceId, layoutId);
    return at != entries_.end() && Matches(*at, sourceId, layoutId) ? at : entries_.end();
}

std::uint8_t& SourceViewActivityMap::at(const key_type& key)
{
    const auto found = find(key);
    if (found == entries_.end())
    {
        throw std::out_of_range("SourceViewActivityMap::at");
    }
    return found->second;
}

const std::uint8_t& SourceViewActivityMap::at(const key_type& key) const
{
    const auto found = find(key);
    if (found == entries_.end())
    {
        throw std::out_of_range("SourceViewActivityMap::at");
    }
    return found->second;
}

std::uint8_t& SourceViewActivityMap::operator[](const key_type& key)
{
    return Touch(key.first, key.second)->second;
}

SourceViewActivityMap::iterator SourceViewActivityMap::Touch(std::wstring_view sourceId, std::wstring_view layoutId)
{
    if (entries_.empty() || Before(entries_.back(), sourceId, layoutId))
    {
        entries_.emplace_back(key_type(sourceId, layoutId), std::uint8_t{0});
        return std::prev(entries_.end());
    }
    if (Matches(entries_.back(), sourceId, layoutId))
    {
        return std::prev(entries_.end());
    }
    const auto at = LowerBound(entries_, sourceId, layoutId);
    if (at != entries_.end() && Matches(*at, sourceId, layoutId))
    {
        return at;
    }
    return entries_.emplace(at, key_type(sourceId, layoutId), std::uint8_t{0});
}

SourceViewActivityMap::iterator SourceViewActivityMap::Touch(key_type&& key)
{
    if (entries_.empty() || Before(entries_.back(), key.first, key.second))
    {
        entries_.emplace_back(std::move(key), std::uint8_t{0});
        return std::prev(entries_.end());
    }
    return Touch(key.first, key.second);
}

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
    map.reserve(keys.size());
    for (const Key& key : keys)
    {
        map.Touch(key.first, key.second);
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
