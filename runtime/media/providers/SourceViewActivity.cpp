/*
 * Stores activity bits per (source id, layout id) pair in a sorted vector and builds the catalog
 * of possible pairs with their bits cleared. Lookups are binary searches, and Touch inserts where
 * the order demands. The three catalog overloads form a chain: the first ranks the sources and
 * resolves the items, the second supplies an interner, and the third gathers layout ranks per
 * source and appends the finished keys in order without comparing. AddSourceViewActivity then ors
 * bits into a map.
 */
#include "runtime/media/providers/SourceViewActivity.h"
#include "runtime/media/providers/SourceViewActivityCatalog.h"

#include <algorithm>
#include <cstdint>
#include <memory>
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

// Orders a key before another (source id first, then layout id).
bool Before(std::wstring_view sourceId, std::wstring_view layoutId, std::wstring_view otherSourceId,
            std::wstring_view otherLayoutId)
{
    // The source id decides alone unless it ties: ("a", "z") comes before ("b", ""), while ("a",
    // "") comes before ("a", "x").
    if (const int order = sourceId.compare(otherSourceId); order != 0)
    {
        return order < 0;
    }
    return layoutId < otherLayoutId;
}

template <typename Map> auto LowerBound(Map& map, std::wstring_view sourceId, std::wstring_view layoutId)
{
    // The 0 is a dummy that the lambda ignores; the wanted ids are captured instead, so no pair of
    // strings is built. The result is the first entry not before the key, which may be another key
    // or the end, so callers must check it with Matches.
    return std::lower_bound(map.begin(), map.end(), 0,
                            [&](const auto& entry, int)
                            { return Before(entry.first.first, entry.first.second, sourceId, layoutId); });
}

template <typename Entry> bool Matches(const Entry& entry, std::wstring_view sourceId, std::wstring_view layoutId)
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
            // Touch returns the present entry for a known key, so without the check above a later
            // duplicate would overwrite the first value. The entries may be listed in any order.
            Touch(entry.first.first, entry.first.second)->second = entry.second;
        }
    }
}

SourceViewActivityMap::iterator SourceViewActivityMap::find(std::wstring_view sourceId, std::wstring_view layoutId)
{
    const auto at = LowerBound(*this, sourceId, layoutId);
    // The end test must come first, because a key greater than all entries yields end, which
    // cannot be read.
    return at != end() && Matches(*at, sourceId, layoutId) ? at : end();
}

SourceViewActivityMap::const_iterator SourceViewActivityMap::find(std::wstring_view sourceId,
                                                                  std::wstring_view layoutId) const
{
    const auto at = LowerBound(*this, sourceId, layoutId);
    return at != end() && Matches(*at, sourceId, layoutId) ? at : end();
}

// Throws for a missing key instead of adding it. The reference goes stale once an insertion moves
// the entries.
std::uint8_t& SourceViewActivityMap::at(const key_type& key)
{
    const auto found = find(key);
    if (found == end())
    {
        throw std::out_of_range("SourceViewActivityMap::at");
    }
    return found->second;
}

const std::uint8_t& SourceViewActivityMap::at(const key_type& key) const
{
    const auto found = find(key);
    if (found == end())
    {
        throw std::out_of_range("SourceViewActivityMap::at");
    }
    return found->second;
}

// A missing key is added with 0 bits, which is what lets callers write |= straight away. Do not
// hold the reference across another insertion.
std::uint8_t& SourceViewActivityMap::operator[](const key_type& key)
{
    return Touch(key.first, key.second)->second;
}

SourceViewActivityMap::iterator SourceViewActivityMap::Touch(std::wstring_view sourceId, std::wstring_view layoutId)
{
    // Copying the ids changes only the text storage, not entries_, so the position passed in is
    // still valid when the entry is inserted.
    const auto added = [&](Entries::iterator at)
    {
        const std::wstring* source = CopyText(sourceId);
        const std::wstring* layout = CopyText(layoutId);
        return iterator(entries_.insert(at, Entry{source, layout, 0}));
    };
    // The comparison is strict, so a repeat of the last key is not appended. With ("b", "x") last,
    // ("b", "y") is appended at once, while ("b", "x") goes on to the search and is found there.
    if (entries_.empty() || Before(*entries_.back().sourceId, *entries_.back().layoutId, sourceId, layoutId))
    {
        return added(entries_.end());
    }
    const auto at = LowerBound(*this, sourceId, layoutId);
    if (at != end() && Matches(*at, sourceId, layoutId))
    {
        return at;
    }
    // Inserting in the middle shifts every later entry, so filling a large map out of order is
    // costly.
    return added(at.Position());
}

SourceViewActivityMap SourceViewActivityCatalog(const Core::DomainSnapshot& domain)
{
    // The first source of each id, ranked by id.
    std::unordered_map<std::wstring_view, std::uint32_t> firstOfId;
    std::vector<std::pair<std::wstring_view, std::uint32_t>> byId;
    for (std::size_t position = 0; position < domain.source_definitions.size(); ++position)
    {
        const std::wstring& id = domain.source_definitions[position].id;
        // Only the first source of an id is ranked; later ones keep kSourceViewNoPosition. Sources
        // b, a, b give sourcesInIdOrder {1, 0} and sourceRank {1, 0, none}. The views point into
        // the domain's strings, which must stay unchanged during the call.
        if (firstOfId.try_emplace(id, static_cast<std::uint32_t>(position)).second)
        {
            byId.emplace_back(id, static_cast<std::uint32_t>(position));
        }
    }
    std::sort(byId.begin(), byId.end());
    std::vector<std::uint32_t> sourcesInIdOrder(byId.size());
    std::vector<std::uint32_t> sourceRank(domain.source_definitions.size(), kSourceViewNoPosition);
    for (std::size_t rank = 0; rank < byId.size(); ++rank)
    {
        sourcesInIdOrder[rank] = byId[rank].second;
        sourceRank[byId[rank].second] = static_cast<std::uint32_t>(rank);
    }
    // Items naming an unknown source keep kSourceViewNoPosition and add no keys.
    std::vector<std::uint32_t> sourceOfItem(domain.scene_items.size(), kSourceViewNoPosition);
    for (std::size_t position = 0; position < domain.scene_items.size(); ++position)
    {
        if (const auto source = firstOfId.find(domain.scene_items[position].source_id); source != firstOfId.end())
        {
            sourceOfItem[position] = source->second;
        }
    }
    return SourceViewActivityCatalog(domain, sourcesInIdOrder, sourceRank, sourceOfItem);
}

SourceViewActivityMap SourceViewActivityCatalog(const Core::DomainSnapshot& domain,
                                                std::span<const std::uint32_t> sourcesInIdOrder,
                                                std::span<const std::uint32_t> sourceRank,
                                                std::span<const std::uint32_t> sourceOfItem)
{
    // The interner can be local because the map shares ownership of its pool, so the id texts
    // outlive this call. The source texts are only scratch here.
    IdInterner ids;
    std::vector<const std::wstring*> sourceTexts(sourcesInIdOrder.size(), nullptr);
    return SourceViewActivityCatalog(domain, sourcesInIdOrder, sourceRank, sourceOfItem, ids, sourceTexts);
}

SourceViewActivityMap SourceViewActivityCatalog(const Core::DomainSnapshot& domain,
                                                std::span<const std::uint32_t> sourcesInIdOrder,
                                                std::span<const std::uint32_t> sourceRank,
                                                std::span<const std::uint32_t> sourceOfItem, IdInterner& ids,
                                                std::span<const std::wstring*> sourceTexts)
{
    // Every key is a pair of ranks (the source's, the layout's + 1, so that 0 is the
    // overall entry, whose empty layout id sorts first): the keys of one source are
    // gathered in its own bucket, and the buckets follow the source order.
    std::vector<std::wstring_view> layouts;
    layouts.reserve(domain.layouts.size());
    for (const Core::LayoutRecord& layout : domain.layouts)
    {
        layouts.push_back(layout.id);
    }
    // Sorting must come first, as unique drops only adjacent duplicates. The index in this list is
    // the layout's rank.
    std::sort(layouts.begin(), layouts.end());
    layouts.erase(std::unique(layouts.begin(), layouts.end()), layouts.end());
    const auto layoutRank = [&](std::wstring_view id)
    { return static_cast<std::uint32_t>(std::lower_bound(layouts.begin(), layouts.end(), id) - layouts.begin()); };

    std::unordered_map<std::wstring_view, std::wstring_view> sceneCollections;
    for (const Core::SceneRecord& scene : domain.scenes)
    {
        sceneCollections.try_emplace(scene.id, scene.collection_id);
    }
    std::unordered_map<std::wstring_view, std::vector<std::uint32_t>> collectionLayouts;
    for (const Core::LayoutRecord& layout : domain.layouts)
    {
        // With layouts a, b and c, layout b has index 1 and is stored as 2. A repeated layout id
        // puts its rank here twice; the duplicates go later.
        collectionLayouts[layout.collection_id].push_back(layoutRank(layout.id) + 1);
    }
    // The layouts each item adds to its source; items usually come scene by scene.
    std::vector<const std::vector<std::uint32_t>*> itemLayouts(domain.scene_items.size(), nullptr);
    std::vector<std::uint32_t> bucketStart(sourcesInIdOrder.size() + 1, 0);
    {
        const std::wstring* lastScene = nullptr;
        const std::vector<std::uint32_t>* lastLayouts = nullptr;
        for (std::size_t position = 0; position < domain.scene_items.size(); ++position)
        {
            const Core::SceneItemRecord& item = domain.scene_items[position];
            if (sourceOfItem[position] == kSourceViewNoPosition)
            {
                continue;
            }
            if (lastScene == nullptr || *lastScene != item.scene_id)
            {
                lastScene = &item.scene_id;
                // Cleared before the lookup, so that a scene that is unknown, or whose collection
                // has no layouts, does not inherit the previous scene's list.
                lastLayouts = nullptr;
                if (const auto collection = sceneCollections.find(item.scene_id); collection != sceneCollections.end())
                {
                    if (const auto found = collectionLayouts.find(collection->second);
                        found != collectionLayouts.end())
                    {
                        lastLayouts = &found->second;
                    }
                }
            }
            if (lastLayouts != nullptr)
            {
                itemLayouts[position] = lastLayouts;
                // Counted one slot past the rank, so that the running sum turns counts into
                // starts. Counts 2, 0, 3 are held as {0, 2, 0, 3} and become {0, 2, 2, 5}: the
                // second source's bucket is empty and the third holds keys 2 to 4.
                bucketStart[sourceRank[sourceOfItem[position]] + 1] += static_cast<std::uint32_t>(lastLayouts->size());
            }
        }
    }
    for (std::size_t rank = 0; rank < sourcesInIdOrder.size(); ++rank)
    {
        bucketStart[rank + 1] += bucketStart[rank];
    }
    std::vector<std::uint32_t> keys(bucketStart.back());
    // A separate write cursor per bucket, because bucketStart is needed unchanged when the buckets
    // are read back. The last element is the total, not a start, and is left out.
    std::vector<std::uint32_t> filled(bucketStart.begin(), bucketStart.end() - 1);
    for (std::size_t position = 0; position < domain.scene_items.size(); ++position)
    {
        if (itemLayouts[position] == nullptr)
        {
            continue;
        }
        // Taken by reference so that the next item of the same source continues where this one
        // stopped. This pass must visit exactly the items counted above, or writes would run into
        // the next bucket.
        std::uint32_t& at = filled[sourceRank[sourceOfItem[position]]];
        for (const std::uint32_t layout : *itemLayouts[position])
        {
            keys[at++] = layout;
        }
    }
    // Each layout id is one text of the pool, interned when a key first needs it.
    std::vector<const std::wstring*> layoutTexts(layouts.size(), nullptr);
    const std::shared_ptr<const IdTextPool>& pool = ids.Pool();
    SourceViewActivityMap map;
    map.reserve(sourcesInIdOrder.size() + keys.size());
    for (std::size_t rank = 0; rank < sourcesInIdOrder.size(); ++rank)
    {
        const std::wstring* sourceId = ids.AddUnindexed(domain.source_definitions[sourcesInIdOrder[rank]].id);
        // The caller's span needs a slot for every rank.
        sourceTexts[rank] = sourceId;
        // Ranks ascend and each source's layouts are sorted and distinct: every key
        // follows the one before. A layout without an id is the overall entry itself.
        map.AppendInterned(sourceId, nullptr, 0, pool);
        const auto first = keys.begin() + bucketStart[rank];
        auto last = keys.begin() + bucketStart[rank + 1];
        // A source placed in two scenes of one collection collects its layouts twice: {1, 2, 1, 2}
        // is reduced to {1, 2}. Only the local end moves; the leftover tail of the bucket is never
        // read.
        std::sort(first, last);
        last = std::unique(first, last);
        for (auto layout = first; layout != last; ++layout)
        {
            const std::size_t index = *layout - 1;
            if (layouts[index].empty())
            {
                continue;
            }
            if (layoutTexts[index] == nullptr)
            {
                layoutTexts[index] = ids.Intern(layouts[index]);
            }
            // The pool need not be passed again, since appending this source's overall entry has
            // already made the map keep it.
            map.AppendKept(sourceId, layoutTexts[index], 0);
        }
    }
    return map;
}

void AddSourceViewActivity(SourceViewActivityMap& map, const std::wstring& sourceId, const std::wstring& layoutId,
                           std::uint8_t activity)
{
    // Returning early means that a call without activity adds no entry.
    if (activity == 0 || sourceId.empty())
    {
        return;
    }
    // The overall entry gathers the union of its layouts: bits 1 on layout A and 2 on layout B
    // leave 3 here, with A at 1 and B at 2.
    map[{sourceId, std::wstring()}] |= activity;
    if (!layoutId.empty())
    {
        map[{sourceId, layoutId}] |= activity;
    }
}

} // namespace Orvex::Native::Runtime
