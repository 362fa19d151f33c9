#pragma once

// Ordered sets and maps keyed by source ids, kept as one sorted vector each. The source
// demand writes them in ascending id order, so an insertion is an append and a pass
// allocates one block per member instead of a node per source; a lookup is a binary
// search. They read like the standard ordered containers: iteration in key order,
// find, contains, at, operator[], insertion that keeps an existing key. Any insertion
// may move the elements, so no reference into one survives an insertion into it.

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace Orvex::Native::Runtime
{

class SortedIdSet
{
public:
    using key_type = std::wstring;
    using value_type = std::wstring;
    using const_iterator = std::vector<std::wstring>::const_iterator;
    using iterator = const_iterator;

    SortedIdSet() = default;
    SortedIdSet(std::initializer_list<std::wstring> ids)
    {
        for (const std::wstring& id : ids)
        {
            insert(id);
        }
    }

    template <typename Iterator> SortedIdSet(Iterator first, Iterator last)
    {
        for (; first != last; ++first)
        {
            insert(*first);
        }
    }

    const_iterator begin() const noexcept { return ids_.begin(); }
    const_iterator end() const noexcept { return ids_.end(); }
    std::size_t size() const noexcept { return ids_.size(); }
    bool empty() const noexcept { return ids_.empty(); }
    void clear() noexcept { ids_.clear(); }

    const_iterator find(std::wstring_view id) const
    {
        const auto found = LowerBound(id);
        return found != ids_.end() && *found == id ? found : ids_.end();
    }
    bool contains(std::wstring_view id) const { return find(id) != ids_.end(); }
    std::size_t count(std::wstring_view id) const { return contains(id) ? 1 : 0; }

    std::pair<const_iterator, bool> insert(std::wstring id)
    {
        // Appending in order is the common case: one comparison with the last id.
        if (ids_.empty() || ids_.back() < id)
        {
            ids_.push_back(std::move(id));
            return {std::prev(ids_.end()), true};
        }
        const auto at = LowerBound(id);
        if (at != ids_.end() && *at == id)
        {
            return {at, false};
        }
        const auto offset = at - ids_.begin();
        ids_.insert(ids_.begin() + offset, std::move(id));
        return {ids_.begin() + offset, true};
    }
    const_iterator emplace_hint(const_iterator, std::wstring id) { return insert(std::move(id)).first; }

    std::size_t erase(std::wstring_view id)
    {
        const auto found = find(id);
        if (found == ids_.end())
        {
            return 0;
        }
        ids_.erase(found);
        return 1;
    }

    bool operator==(const SortedIdSet&) const = default;

private:
    const_iterator LowerBound(std::wstring_view id) const
    {
        return std::lower_bound(ids_.begin(), ids_.end(), id,
                                [](const std::wstring& entry, std::wstring_view key) { return entry < key; });
    }

    std::vector<std::wstring> ids_;
};

template <typename Value> class SortedIdMap
{
public:
    using key_type = std::wstring;
    using mapped_type = Value;
    using value_type = std::pair<std::wstring, Value>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    SortedIdMap() = default;
    SortedIdMap(std::initializer_list<value_type> entries)
    {
        for (const value_type& entry : entries)
        {
            try_emplace(entry.first, entry.second);
        }
    }

    iterator begin() noexcept { return entries_.begin(); }
    iterator end() noexcept { return entries_.end(); }
    const_iterator begin() const noexcept { return entries_.begin(); }
    const_iterator end() const noexcept { return entries_.end(); }
    std::size_t size() const noexcept { return entries_.size(); }
    bool empty() const noexcept { return entries_.empty(); }
    void clear() noexcept { entries_.clear(); }

    iterator find(std::wstring_view id)
    {
        const auto found = LowerBound(entries_, id);
        return found != entries_.end() && found->first == id ? found : entries_.end();
    }
    const_iterator find(std::wstring_view id) const
    {
        const auto found = LowerBound(entries_, id);
        return found != entries_.end() && found->first == id ? found : entries_.end();
    }
    bool contains(std::wstring_view id) const { return find(id) != entries_.end(); }
    std::size_t count(std::wstring_view id) const { return contains(id) ? 1 : 0; }

    Value& at(std::wstring_view id)
    {
        const auto found = find(id);
        if (found == entries_.end())
        {
            throw std::out_of_range("SortedIdMap::at");
        }
        return found->second;
    }
    const Value& at(std::wstring_view id) const
    {
        const auto found = find(id);
        if (found == entries_.end())
        {
            throw std::out_of_range("SortedIdMap::at");
        }
        return found->second;
    }
    Value& operator[](const std::wstring& id) { return try_emplace(id).first->second; }

    // Leaves an existing entry as it is, as the standard maps do.
    template <typename... Args> std::pair<iterator, bool> try_emplace(const std::wstring& id, Args&&... args)
    {
        if (entries_.empty() || entries_.back().first < id)
        {
            entries_.emplace_back(std::piecewise_construct, std::forward_as_tuple(id),
                                  std::forward_as_tuple(std::forward<Args>(args)...));
            return {std::prev(entries_.end()), true};
        }
        const auto at = LowerBound(entries_, id);
        if (at != entries_.end() && at->first == id)
        {
            return {at, false};
        }
        const auto offset = at - entries_.begin();
        entries_.emplace(entries_.begin() + offset, std::piecewise_construct, std::forward_as_tuple(id),
                         std::forward_as_tuple(std::forward<Args>(args)...));
        return {entries_.begin() + offset, true};
    }
    template <typename... Args> iterator try_emplace(const_iterator, const std::wstring& id, Args&&... args)
    {
        return try_emplace(id, std::forward<Args>(args)...).first;
    }
    std::pair<iterator, bool> insert(value_type entry) { return try_emplace(entry.first, std::move(entry.second)); }
    template <typename V> std::pair<iterator, bool> insert_or_assign(const std::wstring& id, V&& value)
    {
        auto [at, inserted] = try_emplace(id, std::forward<V>(value));
        if (!inserted)
        {
            at->second = std::forward<V>(value);
        }
        return {at, inserted};
    }

    std::size_t erase(std::wstring_view id)
    {
        const auto found = find(id);
        if (found == entries_.end())
        {
            return 0;
        }
        entries_.erase(found);
        return 1;
    }
    iterator erase(const_iterator at) { return entries_.erase(at); }

    bool operator==(const SortedIdMap&) const = default;

private:
    template <typename Entries> static auto LowerBound(Entries& entries, std::wstring_view id)
    {
        return std::lower_bound(entries.begin(), entries.end(), id,
                                [](const value_type& entry, std::wstring_view key) { return entry.first < key; });
    }

    std::vector<value_type> entries_;
};

} // namespace Orvex::Native::Runtime
