#pragma once

// Ordered sets and maps keyed by source ids, kept as one sorted vector each. The source
// demand writes them in ascending id order, so an insertion is an append and a pass
// allocates one block per member instead of a node per source; a lookup is a binary
// search. They read like the standard ordered containers: iteration in key order,
// find, contains, at, operator[], insertion that keeps an existing key. Any insertion
// may move the elements, so no iterator survives an insertion; the id texts themselves
// never move while the container holds them.
//
// The ids are not stored in the containers: each holds pointers to texts in shared,
// append-only pools. The demand interns every id of a pass once and every container of
// its snapshot points into that one pool, so an id shown in ten members is one text,
// and copying or destroying a container frees no text. A pool lives as long as a
// container that points into it. An id inserted from anywhere else is copied into the
// container's own pool; copies of a container read that pool but never write it.

#include "runtime/media/providers/IdTextPool.h"
#include "runtime/media/providers/ProjectedIterator.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Orvex::Native::Runtime
{

namespace Detail
{

inline bool IdLess(const std::wstring* entry, std::wstring_view key) noexcept
{
    return std::wstring_view(*entry) < key;
}

// Where `key` is or belongs among `count` ids in ascending order (`idAt(i)` gives the
// i-th), for lookups that come in ascending order themselves: the search gallops on
// from `cursor`, the previous answer, and leaves the new answer there. A key below the
// cursor falls back to a search of the whole range, so any order gives the right answer.
template <typename IdAt>
std::size_t AscendingLowerBound(std::size_t count, const IdAt& idAt, std::wstring_view key, std::size_t& cursor)
{
    std::size_t first = std::min(cursor, count);
    if (first > 0 && !(idAt(first - 1) < key))
    {
        first = 0;
    }
    std::size_t last = first;
    for (std::size_t step = 1; last < count && idAt(last) < key; step *= 2)
    {
        first = last + 1;
        last = std::min(first + step, count);
    }
    while (first < last)
    {
        const std::size_t middle = first + (last - first) / 2;
        if (idAt(middle) < key)
        {
            first = middle + 1;
        }
        else
        {
            last = middle;
        }
    }
    cursor = first;
    return first;
}

// A container whose own pool holds many more texts than it has entries copies its
// entries into a fresh pool.
inline bool OwnPoolIsMostlyErased(std::size_t owned, std::size_t entries) noexcept
{
    return owned > 64 && owned > 2 * entries;
}

// The id pointers of one set. Most sets of a snapshot hold one or two ids (a source's
// layouts, reasons, the items of a layout), so up to two are kept in place and only a
// larger set takes a block of its own.
class IdPointers
{
public:
    using Pointer = const std::wstring*;

    IdPointers() noexcept = default;
    IdPointers(const IdPointers& other) { Assign(other); }
    IdPointers(IdPointers&& other) noexcept { Take(other); }
    IdPointers& operator=(const IdPointers& other)
    {
        if (this != &other)
        {
            size_ = 0;
            Assign(other);
        }
        return *this;
    }
    IdPointers& operator=(IdPointers&& other) noexcept
    {
        if (this != &other)
        {
            Release();
            Take(other);
        }
        return *this;
    }
    ~IdPointers() { Release(); }

    const Pointer* begin() const noexcept { return Data(); }
    const Pointer* end() const noexcept { return Data() + size_; }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    Pointer operator[](std::size_t index) const noexcept { return Data()[index]; }
    Pointer back() const noexcept { return Data()[size_ - 1]; }
    void clear() noexcept { size_ = 0; }

    void reserve(std::size_t count)
    {
        if (count <= capacity_)
        {
            return;
        }
        auto grown = std::make_unique<Pointer[]>(count);
        std::copy(begin(), end(), grown.get());
        heap_ = std::move(grown);
        capacity_ = count;
    }
    void push_back(Pointer id)
    {
        Grow();
        Data()[size_++] = id;
    }
    void insert(std::size_t at, Pointer id)
    {
        Grow();
        Pointer* data = Data();
        std::copy_backward(data + at, data + size_, data + size_ + 1);
        data[at] = id;
        ++size_;
    }
    void erase(std::size_t at) noexcept
    {
        Pointer* data = Data();
        std::copy(data + at + 1, data + size_, data + at);
        --size_;
    }

private:
    static constexpr std::size_t kInPlace = 2;

    Pointer* Data() noexcept { return heap_ != nullptr ? heap_.get() : inPlace_; }
    const Pointer* Data() const noexcept { return heap_ != nullptr ? heap_.get() : inPlace_; }
    void Grow()
    {
        if (size_ == capacity_)
        {
            reserve(2 * capacity_);
        }
    }
    void Assign(const IdPointers& other)
    {
        reserve(other.size_);
        std::copy(other.begin(), other.end(), Data());
        size_ = other.size_;
    }
    void Take(IdPointers& other) noexcept
    {
        heap_ = std::move(other.heap_);
        capacity_ = other.capacity_;
        size_ = other.size_;
        std::copy(other.inPlace_, other.inPlace_ + kInPlace, inPlace_);
        other.capacity_ = kInPlace;
        other.size_ = 0;
    }
    void Release() noexcept
    {
        heap_.reset();
        capacity_ = kInPlace;
        size_ = 0;
    }

    std::unique_ptr<Pointer[]> heap_;
    std::size_t capacity_ = kInPlace;
    std::size_t size_ = 0;
    Pointer inPlace_[kInPlace] = {};
};

} // namespace Detail

class SortedIdSet
{
public:
    using key_type = std::wstring;
    using value_type = std::wstring;

    // An id read through an iterator, by reference.
    struct ReadId
    {
        const std::wstring& operator()(const std::wstring* id) const noexcept { return *id; }
    };
    using const_iterator = ProjectedIterator<const std::wstring* const*, ReadId, std::wstring>;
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

    const_iterator begin() const noexcept { return const_iterator(ids_.begin()); }
    const_iterator end() const noexcept { return const_iterator(ids_.end()); }
    std::size_t size() const noexcept { return ids_.size(); }
    bool empty() const noexcept { return ids_.empty(); }
    void clear() noexcept
    {
        ids_.clear();
        texts_.Clear();
    }
    void reserve(std::size_t count) { ids_.reserve(count); }

    const_iterator find(std::wstring_view id) const
    {
        const auto found = LowerBound(id);
        return found != ids_.end() && **found == id ? const_iterator(found) : end();
    }
    bool contains(std::wstring_view id) const { return find(id) != end(); }
    std::size_t count(std::wstring_view id) const { return contains(id) ? 1 : 0; }
    // find for ids looked up in ascending order; `cursor` starts at 0 and is kept
    // between the calls (see AscendingLowerBound).
    const_iterator FindAscending(std::wstring_view id, std::size_t& cursor) const
    {
        const std::size_t at = Detail::AscendingLowerBound(
            ids_.size(), [&](std::size_t index) { return std::wstring_view(*ids_[index]); }, id, cursor);
        return at < ids_.size() && *ids_[at] == id ? begin() + static_cast<std::ptrdiff_t>(at) : end();
    }

    std::pair<const_iterator, bool> insert(std::wstring_view id)
    {
        const auto [at, found] = Position(id);
        if (found)
        {
            return {const_iterator(ids_.begin() + at), false};
        }
        ids_.insert(static_cast<std::size_t>(at), texts_.Copy(id));
        if (Detail::OwnPoolIsMostlyErased(texts_.Owned(), ids_.size()))
        {
            Compact(); // keeps the order: the id is still at `at`
        }
        return {const_iterator(ids_.begin() + at), true};
    }
    const_iterator emplace_hint(const_iterator, std::wstring_view id) { return insert(id).first; }

    // Inserts an id interned in `pool`; the set keeps the pool alive.
    std::pair<const_iterator, bool> InsertInterned(const std::wstring* id,
                                                   const std::shared_ptr<const IdTextPool>& pool)
    {
        const auto [at, found] = Position(*id);
        if (found)
        {
            return {const_iterator(ids_.begin() + at), false};
        }
        texts_.Keep(pool);
        ids_.insert(static_cast<std::size_t>(at), id);
        return {const_iterator(ids_.begin() + at), true};
    }

    // Appends an interned id that sorts after every id the set holds, without comparing:
    // for a writer that knows its ids come in ascending order, once each.
    void AppendInterned(const std::wstring* id, const std::shared_ptr<const IdTextPool>& pool)
    {
        texts_.Keep(pool);
        ids_.push_back(id);
    }

    std::size_t erase(std::wstring_view id)
    {
        const auto found = find(id);
        if (found == end())
        {
            return 0;
        }
        ids_.erase(static_cast<std::size_t>(found.Position() - ids_.begin()));
        return 1;
    }

    friend bool operator==(const SortedIdSet& a, const SortedIdSet& b)
    {
        return std::equal(a.ids_.begin(), a.ids_.end(), b.ids_.begin(), b.ids_.end(),
                          [](const std::wstring* x, const std::wstring* y) { return x == y || *x == *y; });
    }

private:
    const std::wstring* const* LowerBound(std::wstring_view id) const
    {
        return std::lower_bound(ids_.begin(), ids_.end(), id, Detail::IdLess);
    }
    // Where the id is or belongs; appending in order is the common case: one comparison.
    std::pair<std::ptrdiff_t, bool> Position(std::wstring_view id) const
    {
        if (ids_.empty() || std::wstring_view(*ids_.back()) < id)
        {
            return {static_cast<std::ptrdiff_t>(ids_.size()), false};
        }
        const auto at = LowerBound(id);
        return {at - ids_.begin(), at != ids_.end() && **at == id};
    }
    void Compact()
    {
        SortedIdSet fresh;
        fresh.ids_.reserve(ids_.size());
        for (const std::wstring* id : ids_)
        {
            fresh.ids_.push_back(fresh.texts_.Copy(*id));
        }
        *this = std::move(fresh);
    }

    Detail::IdPointers ids_;
    Detail::IdTexts texts_;
};

template <typename Value> class SortedIdMap
{
    using Entry = std::pair<const std::wstring*, Value>;
    using Entries = std::vector<Entry>;

public:
    using key_type = std::wstring;
    using mapped_type = Value;
    using value_type = std::pair<std::wstring, Value>;

    // An entry read through an iterator: the id and the value, both by reference.
    struct ReadEntry
    {
        std::pair<const std::wstring&, Value&> operator()(Entry& entry) const noexcept
        {
            return {*entry.first, entry.second};
        }
        std::pair<const std::wstring&, const Value&> operator()(const Entry& entry) const noexcept
        {
            return {*entry.first, entry.second};
        }
    };
    using iterator = ProjectedIterator<typename Entries::iterator, ReadEntry, value_type>;
    using const_iterator = ProjectedIterator<typename Entries::const_iterator, ReadEntry, value_type>;

    SortedIdMap() = default;
    SortedIdMap(std::initializer_list<value_type> entries)
    {
        for (const value_type& entry : entries)
        {
            try_emplace(entry.first, entry.second);
        }
    }

    iterator begin() noexcept { return iterator(entries_.begin()); }
    iterator end() noexcept { return iterator(entries_.end()); }
    const_iterator begin() const noexcept { return const_iterator(entries_.begin()); }
    const_iterator end() const noexcept { return const_iterator(entries_.end()); }
    std::size_t size() const noexcept { return entries_.size(); }
    bool empty() const noexcept { return entries_.empty(); }
    void clear() noexcept
    {
        entries_.clear();
        texts_.Clear();
    }
    void reserve(std::size_t count) { entries_.reserve(count); }

    iterator find(std::wstring_view id)
    {
        const auto [at, found] = Position(id);
        return found ? begin() + at : end();
    }
    const_iterator find(std::wstring_view id) const
    {
        const auto [at, found] = Position(id);
        return found ? begin() + at : end();
    }
    bool contains(std::wstring_view id) const { return Position(id).second; }
    std::size_t count(std::wstring_view id) const { return contains(id) ? 1 : 0; }
    // find for ids looked up in ascending order; `cursor` starts at 0 and is kept
    // between the calls (see AscendingLowerBound).
    const_iterator FindAscending(std::wstring_view id, std::size_t& cursor) const
    {
        const std::size_t at = Detail::AscendingLowerBound(
            entries_.size(), [&](std::size_t index) { return std::wstring_view(*entries_[index].first); }, id,
            cursor);
        return at < entries_.size() && *entries_[at].first == id ? begin() + static_cast<std::ptrdiff_t>(at)
                                                                 : end();
    }

    Value& at(std::wstring_view id)
    {
        const auto [at, found] = Position(id);
        if (!found)
        {
            throw std::out_of_range("SortedIdMap::at");
        }
        return entries_[static_cast<std::size_t>(at)].second;
    }
    const Value& at(std::wstring_view id) const
    {
        const auto [at, found] = Position(id);
        if (!found)
        {
            throw std::out_of_range("SortedIdMap::at");
        }
        return entries_[static_cast<std::size_t>(at)].second;
    }
    Value& operator[](std::wstring_view id) { return try_emplace(id).first->second; }

    // Leaves an existing entry as it is, as the standard maps do.
    template <typename... Args> std::pair<iterator, bool> try_emplace(std::wstring_view id, Args&&... args)
    {
        const auto [at, found] = Position(id);
        if (found)
        {
            return {begin() + at, false};
        }
        entries_.emplace(entries_.begin() + at, std::piecewise_construct, std::forward_as_tuple(texts_.Copy(id)),
                         std::forward_as_tuple(std::forward<Args>(args)...));
        if (Detail::OwnPoolIsMostlyErased(texts_.Owned(), entries_.size()))
        {
            Compact(); // keeps the order: the entry is still at `at`
        }
        return {begin() + at, true};
    }
    template <typename... Args> iterator try_emplace(const_iterator, std::wstring_view id, Args&&... args)
    {
        return try_emplace(id, std::forward<Args>(args)...).first;
    }
    // The same for an id interned in `pool`; the map keeps the pool alive.
    template <typename... Args>
    std::pair<iterator, bool> TryEmplaceInterned(const std::wstring* id, const std::shared_ptr<const IdTextPool>& pool,
                                                 Args&&... args)
    {
        const auto [at, found] = Position(*id);
        if (found)
        {
            return {begin() + at, false};
        }
        texts_.Keep(pool);
        entries_.emplace(entries_.begin() + at, std::piecewise_construct, std::forward_as_tuple(id),
                         std::forward_as_tuple(std::forward<Args>(args)...));
        return {begin() + at, true};
    }
    // Appends an entry for an interned id that sorts after every key the map holds,
    // without comparing (see SortedIdSet::AppendInterned).
    Value& AppendInterned(const std::wstring* id, const std::shared_ptr<const IdTextPool>& pool)
    {
        texts_.Keep(pool);
        return entries_.emplace_back(std::piecewise_construct, std::forward_as_tuple(id), std::forward_as_tuple())
            .second;
    }
    std::pair<iterator, bool> insert(value_type entry) { return try_emplace(entry.first, std::move(entry.second)); }
    template <typename V> std::pair<iterator, bool> insert_or_assign(std::wstring_view id, V&& value)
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
        const auto [at, found] = Position(id);
        if (!found)
        {
            return 0;
        }
        entries_.erase(entries_.begin() + at);
        return 1;
    }
    iterator erase(const_iterator at)
    {
        return iterator(entries_.erase(entries_.begin() + (at.Position() - entries_.cbegin())));
    }

    friend bool operator==(const SortedIdMap& a, const SortedIdMap& b)
    {
        return std::equal(a.entries_.begin(), a.entries_.end(), b.entries_.begin(), b.entries_.end(),
                          [](const Entry& x, const Entry& y)
                          { return (x.first == y.first || *x.first == *y.first) && x.second == y.second; });
    }

private:
    std::pair<std::ptrdiff_t, bool> Position(std::wstring_view id) const
    {
        if (entries_.empty() || std::wstring_view(*entries_.back().first) < id)
        {
            return {static_cast<std::ptrdiff_t>(entries_.size()), false};
        }
        const auto at = std::lower_bound(entries_.begin(), entries_.end(), id,
                                         [](const Entry& entry, std::wstring_view key)
                                         { return std::wstring_view(*entry.first) < key; });
        return {at - entries_.begin(), at != entries_.end() && *at->first == id};
    }
    void Compact()
    {
        SortedIdMap fresh;
        fresh.entries_.reserve(entries_.size());
        for (Entry& entry : entries_)
        {
            fresh.entries_.emplace_back(fresh.texts_.Copy(*entry.first), std::move(entry.second));
        }
        *this = std::move(fresh);
    }

    Entries entries_;
    Detail::IdTexts texts_;
};

} // namespace Orvex::Native::Runtime
