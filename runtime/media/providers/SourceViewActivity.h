#pragma once

#include "runtime/core/domain/DomainSnapshot.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Orvex::Native::Runtime
{

// Bit 0: on a preview picture; bit 1: on a program picture. The other bits are
// carried and combined alike.
inline constexpr std::uint8_t kSourceViewActivityPreview = 1;
inline constexpr std::uint8_t kSourceViewActivityProgram = 2;

// (source id, layout id) to activity bits; the empty layout id is the source's
// overall entry. Ordered by source id, then layout id, as one sorted vector: a pass
// writes every pair of the workspace in order, so an insertion is an append and the
// map is one block instead of a node per pair. It reads like the standard ordered
// map; any insertion may move the entries.
class SourceViewActivityMap
{
public:
    using key_type = std::pair<std::wstring, std::wstring>;
    using mapped_type = std::uint8_t;
    using value_type = std::pair<key_type, std::uint8_t>;
    using iterator = std::vector<value_type>::iterator;
    using const_iterator = std::vector<value_type>::const_iterator;

    SourceViewActivityMap() = default;
    SourceViewActivityMap(std::initializer_list<value_type> entries);

    iterator begin() noexcept { return entries_.begin(); }
    iterator end() noexcept { return entries_.end(); }
    const_iterator begin() const noexcept { return entries_.begin(); }
    const_iterator end() const noexcept { return entries_.end(); }
    std::size_t size() const noexcept { return entries_.size(); }
    bool empty() const noexcept { return entries_.empty(); }
    void clear() noexcept { entries_.clear(); }
    void reserve(std::size_t count) { entries_.reserve(count); }
    void swap(SourceViewActivityMap& other) noexcept { entries_.swap(other.entries_); }

    iterator find(std::wstring_view sourceId, std::wstring_view layoutId);
    const_iterator find(std::wstring_view sourceId, std::wstring_view layoutId) const;
    iterator find(const key_type& key) { return find(key.first, key.second); }
    const_iterator find(const key_type& key) const { return find(key.first, key.second); }
    bool contains(const key_type& key) const { return find(key) != end(); }
    std::size_t count(const key_type& key) const { return contains(key) ? 1 : 0; }
    std::uint8_t& at(const key_type& key);
    const std::uint8_t& at(const key_type& key) const;
    std::uint8_t& operator[](const key_type& key);

    // Inserts a cleared entry unless the key is there; returns the key's entry. Keys
    // given in ascending order are appended without a search.
    iterator Touch(std::wstring_view sourceId, std::wstring_view layoutId);
    iterator Touch(key_type&& key);
    // Appends a cleared entry without comparing: for a writer whose keys come in strictly
    // ascending order, each once.
    void AppendInOrder(std::wstring_view sourceId, std::wstring_view layoutId)
    {
        entries_.emplace_back(key_type(sourceId, layoutId), std::uint8_t{0});
    }
    void AppendInOrder(key_type&& key, std::uint8_t activity)
    {
        entries_.emplace_back(std::move(key), activity);
    }

    bool operator==(const SourceViewActivityMap&) const = default;

private:
    std::vector<value_type> entries_;
};

// Every pair that can exist in the workspace, all cleared: one overall entry per
// source, plus one per layout of every collection in which a scene places it.
SourceViewActivityMap SourceViewActivityCatalog(const Core::DomainSnapshot& domain);

// Ors the activity into the overall entry and, for a layout, into its entry too.
void AddSourceViewActivity(SourceViewActivityMap& map, const std::wstring& sourceId, const std::wstring& layoutId,
                           std::uint8_t activity);

} // namespace Orvex::Native::Runtime
