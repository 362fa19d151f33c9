#include "runtime/media/providers/SourceViewActivity.h"

#include <algorithm>
#include <cstdint>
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
    // The source and layout ids are sorted once each; every key is then a pair of their
    // ranks, so the keys sort as integers and are written once, in order.
    const auto sortedIds = [](std::vector<std::wstring_view>& ids)
    {
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        std::unordered_map<std::wstring_view, std::uint32_t> ranks;
        ranks.reserve(ids.size());
        for (std::size_t rank = 0; rank < ids.size(); ++rank)
        {
            ranks.emplace(ids[rank], static_cast<std::uint32_t>(rank));
        }
        return ranks;
    };
    std::vector<std::wstring_view> sources;
    sources.reserve(domain.source_definitions.size());
    for (const Core::SourceDefinitionRecord& source : domain.source_definitions)
    {
        sources.push_back(source.id);
    }
    const std::unordered_map<std::wstring_view, std::uint32_t> sourceRanks = sortedIds(sources);
    std::vector<std::wstring_view> layouts;
    layouts.reserve(domain.layouts.size());
    for (const Core::LayoutRecord& layout : domain.layouts)
    {
        layouts.push_back(layout.id);
    }
    const std::unordered_map<std::wstring_view, std::uint32_t> layoutRanks = sortedIds(layouts);

    // Layout rank + 1, so that 0 is the overall entry, whose empty layout id sorts first.
    using Key = std::uint64_t;
    const auto key = [](std::uint32_t source, std::uint32_t layoutPlusOne)
    { return (static_cast<Key>(source) << 32) | layoutPlusOne; };
    std::unordered_map<std::wstring_view, std::wstring_view> sceneCollections;
    for (const Core::SceneRecord& scene : domain.scenes)
    {
        sceneCollections.try_emplace(scene.id, scene.collection_id);
    }
    std::unordered_map<std::wstring_view, std::vector<std::uint32_t>> collectionLayouts;
    for (const Core::LayoutRecord& layout : domain.layouts)
    {
        collectionLayouts[layout.collection_id].push_back(layoutRanks.at(layout.id) + 1);
    }
    std::vector<Key> keys;
    keys.reserve(sources.size() + domain.scene_items.size() * (domain.layouts.empty() ? 0 : 2));
    for (std::size_t rank = 0; rank < sources.size(); ++rank)
    {
        keys.push_back(key(static_cast<std::uint32_t>(rank), 0));
    }
    for (const Core::SceneItemRecord& item : domain.scene_items)
    {
        const auto collection = sceneCollections.find(item.scene_id);
        if (collection == sceneCollections.end())
        {
            continue;
        }
        const auto source = sourceRanks.find(item.source_id);
        const auto itemLayouts = collectionLayouts.find(collection->second);
        if (source == sourceRanks.end() || itemLayouts == collectionLayouts.end())
        {
            continue;
        }
        for (const std::uint32_t layout : itemLayouts->second)
        {
            keys.push_back(key(source->second, layout));
        }
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    SourceViewActivityMap map;
    map.reserve(keys.size());
    for (const Key entry : keys)
    {
        const std::uint32_t layout = static_cast<std::uint32_t>(entry & 0xFFFFFFFFu);
        map.Touch(sources[entry >> 32], layout == 0 ? std::wstring_view() : layouts[layout - 1]);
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
