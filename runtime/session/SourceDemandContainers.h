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
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <span>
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

namespace Detail
{

// An id read through an iterator, by reference.
struct ReadIdText
{
    const std::wstring& operator()(const std::wstring* id) const noexcept { return *id; }
};
using IdTextIterator = ProjectedIterator<const std::wstring* const*, ReadIdText, std::wstring>;

} // namespace Detail

// The ids of one key of a map of sets (SortedIdSetMap, NestedSortedIdSetMap), read in
// place: it reads like a const SortedIdSet and is good until its map changes.
class SortedIdSpan
{
public:
    using key_type = std::wstring;
    using value_type = std::wstring;
    using const_iterator = Detail::IdTextIterator;
    using iterator = const_iterator;

    SortedIdSpan() noexcept = default;
    SortedIdSpan(const std::wstring* const* first, const std::wstring* const* last) noexcept
        : first_(first), last_(last)
    {
    }

    const_iterator begin() const noexcept { return const_iterator(first_); }
    const_iterator end() const noexcept { return const_iterator(last_); }
    std::size_t size() const noexcept { return static_cast<std::size_t>(last_ - first_); }
    bool empty() const noexcept { return first_ == last_; }
    const_iterator find(std::wstring_view id) const
    {
        const auto at = std::lower_bound(first_, last_, id, Detail::IdLess);
        return at != last_ && **at == id ? const_iterator(at) : end();
    }
    bool contains(std::wstring_view id) const { return find(id) != end(); }
    std::size_t count(std::wstring_view id) const { return contains(id) ? 1 : 0; }

    friend bool operator==(const SortedIdSpan& a, const SortedIdSpan& b)
    {
        return std::equal(a.first_, a.last_, b.first_, b.last_,
                          [](const std::wstring* x, const std::wstring* y) { return x == y || *x == *y; });
    }

private:
    const std::wstring* const* first_ = nullptr;
    const std::wstring* const* last_ = nullptr;
};

class SortedIdSet
{
public:
    using key_type = std::wstring;
    using value_type = std::wstring;

    using ReadId = Detail::ReadIdText;
    using const_iterator = Detail::IdTextIterator;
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
    // The same ids read in place, to compare with a set of a map of sets.
    operator SortedIdSpan() const noexcept { return SortedIdSpan(ids_.begin(), ids_.end()); }

private:
    friend class SortedIdSetMap;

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

namespace Detail
{

// Where the entries of one key lie in a block all keys of a container share:
// [first, first + size), with room up to first + capacity.
struct BlockRange
{
    std::uint32_t first = 0;
    std::uint32_t size = 0;
    std::uint32_t capacity = 0;
};

// Puts `value` at `at` (0 to size) of `range`. A full range grows in place when its room
// ends the block; otherwise it moves to the block's end with twice the room. The room it
// leaves is not used again: what a range leaves adds up to less than its own room.
template <typename T> void InsertInRange(std::vector<T>& block, BlockRange& range, std::size_t at, const T& value)
{
    if (range.size == range.capacity)
    {
        const std::uint32_t grown = std::max<std::uint32_t>(2, 2 * range.capacity);
        if (static_cast<std::size_t>(range.first) + range.capacity == block.size())
        {
            block.resize(static_cast<std::size_t>(range.first) + grown);
        }
        else
        {
            const auto first = static_cast<std::uint32_t>(block.size());
            block.resize(block.size() + grown);
            std::copy_n(block.begin() + range.first, range.size, block.begin() + first);
            range.first = first;
        }
        range.capacity = grown;
    }
    const auto begin = block.begin() + range.first;
    std::copy_backward(begin + static_cast<std::ptrdiff_t>(at), begin + range.size, begin + range.size + 1);
    begin[static_cast<std::ptrdiff_t>(at)] = value;
    ++range.size;
}

// One key of a map of sets: its id and its ids in the map's block. The span repeats the
// range as addresses, so that a reader can hold the set by reference.
struct IdSetRow
{
    const std::wstring* id = nullptr;
    BlockRange range;
    SortedIdSpan ids;
};

struct ReadIdSetRow
{
    std::pair<const std::wstring&, const SortedIdSpan&> operator()(const IdSetRow& row) const noexcept
    {
        return {*row.id, row.ids};
    }
};

inline void PointRowInto(IdSetRow& row, const std::vector<const std::wstring*>& block) noexcept
{
    const std::wstring* const* first = block.data() + row.range.first;
    row.ids = SortedIdSpan(first, first + row.range.size);
}

// After the block moved, or the rows were copied from another map.
inline void PointRowsInto(std::vector<IdSetRow>& rows, const std::vector<const std::wstring*>& block) noexcept
{
    for (IdSetRow& row : rows)
    {
        PointRowInto(row, block);
    }
}

inline const IdSetRow* RowLowerBound(const IdSetRow* first, const IdSetRow* last, std::wstring_view id)
{
    return std::lower_bound(first, last, id,
                            [](const IdSetRow& row, std::wstring_view key) { return std::wstring_view(*row.id) < key; });
}

// Where `id` is or belongs among `ids`.
inline std::pair<std::size_t, bool> IdPosition(const SortedIdSpan& ids, std::wstring_view id)
{
    const std::wstring* const* first = ids.begin().Position();
    const std::wstring* const* last = ids.end().Position();
    const auto at = std::lower_bound(first, last, id, IdLess);
    return {static_cast<std::size_t>(at - first), at != last && **at == id};
}

} // namespace Detail

// Rows of a map of sets read in place: a map from id to SortedIdSpan that reads like a
// const SortedIdMap<SortedIdSet>; good until its map changes.
class SortedIdSetMapView
{
public:
    using key_type = std::wstring;
    using mapped_type = SortedIdSpan;
    using value_type = std::pair<std::wstring, SortedIdSpan>;
    using const_iterator = ProjectedIterator<const Detail::IdSetRow*, Detail::ReadIdSetRow, value_type>;
    using iterator = const_iterator;

    SortedIdSetMapView() noexcept = default;
    SortedIdSetMapView(const Detail::IdSetRow* first, const Detail::IdSetRow* last) noexcept
        : first_(first), last_(last)
    {
    }

    const_iterator begin() const noexcept { return const_iterator(first_); }
    const_iterator end() const noexcept { return const_iterator(last_); }
    std::size_t size() const noexcept { return static_cast<std::size_t>(last_ - first_); }
    bool empty() const noexcept { return first_ == last_; }
    const_iterator find(std::wstring_view id) const
    {
        const Detail::IdSetRow* at = Detail::RowLowerBound(first_, last_, id);
        return at != last_ && *at->id == id ? const_iterator(at) : end();
    }
    bool contains(std::wstring_view id) const { return find(id) != end(); }
    std::size_t count(std::wstring_view id) const { return contains(id) ? 1 : 0; }
    const SortedIdSpan& at(std::wstring_view id) const
    {
        const auto found = find(id);
        if (found == end())
        {
            throw std::out_of_range("SortedIdSetMap::at");
        }
        return found.Position()->ids;
    }
    // find for ids looked up in ascending order (see AscendingLowerBound).
    const_iterator FindAscending(std::wstring_view id, std::size_t& cursor) const
    {
        const std::size_t at = Detail::AscendingLowerBound(
            size(), [&](std::size_t index) { return std::wstring_view(*first_[index].id); }, id, cursor);
        return at < size() && *first_[at].id == id ? begin() + static_cast<std::ptrdiff_t>(at) : end();
    }

    friend bool operator==(const SortedIdSetMapView& a, const SortedIdSetMapView& b)
    {
        return std::equal(a.first_, a.last_, b.first_, b.last_,
                          [](const Detail::IdSetRow& x, const Detail::IdSetRow& y)
                          { return (x.id == y.id || *x.id == *y.id) && x.ids == y.ids; });
    }

private:
    const Detail::IdSetRow* first_ = nullptr;
    const Detail::IdSetRow* last_ = nullptr;
};

// An ordered map from id to an ordered set of ids, flat: the keys are one vector and the
// sets' ids one block, so a map of thousands of small sets is three allocations instead
// of a container per key. It reads like SortedIdMap<SortedIdSet>, each set as a
// SortedIdSpan; a key's set is written through a Slot (operator[]). Ids are kept as in
// the other containers here: pointers to interned texts, or copies in the map's own pool.
class SortedIdSetMap
{
public:
    using key_type = std::wstring;
    using mapped_type = SortedIdSpan;
    using value_type = SortedIdSetMapView::value_type;
    using const_iterator = SortedIdSetMapView::const_iterator;
    using iterator = const_iterator;

    // The set of one key, to read and write in place; good until another key comes.
    class Slot
    {
    public:
        Slot(const Slot&) = default;
        Slot& operator=(const Slot&) = delete;

        const SortedIdSpan& Ids() const noexcept { return map_->rows_[row_].ids; }
        operator const SortedIdSpan&() const noexcept { return Ids(); }
        SortedIdSpan::const_iterator begin() const noexcept { return Ids().begin(); }
        SortedIdSpan::const_iterator end() const noexcept { return Ids().end(); }
        std::size_t size() const noexcept { return Ids().size(); }
        bool empty() const noexcept { return Ids().empty(); }
        bool contains(std::wstring_view id) const { return Ids().contains(id); }

        // Whether the id was not there yet.
        bool insert(std::wstring_view id) { return map_->InsertId(row_, id, nullptr, nullptr); }
        bool InsertInterned(const std::wstring* id, const std::shared_ptr<const IdTextPool>& pool)
        {
            return map_->InsertId(row_, *id, id, &pool);
        }
        Slot& operator=(const SortedIdSet& ids)
        {
            map_->Assign(row_, ids);
            return *this;
        }

    private:
        friend class SortedIdSetMap;
        Slot(SortedIdSetMap& map, std::size_t row) noexcept : map_(&map), row_(row) {}

        SortedIdSetMap* map_;
        std::size_t row_;
    };

    SortedIdSetMap() = default;
    SortedIdSetMap(const SortedIdSetMap& other) : rows_(other.rows_), ids_(other.ids_), texts_(other.texts_)
    {
        Detail::PointRowsInto(rows_, ids_);
    }
    SortedIdSetMap(SortedIdSetMap&&) noexcept = default;
    SortedIdSetMap& operator=(const SortedIdSetMap& other)
    {
        if (this != &other)
        {
            SortedIdSetMap copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    SortedIdSetMap& operator=(SortedIdSetMap&&) noexcept = default;

    SortedIdSetMapView View() const noexcept { return {rows_.data(), rows_.data() + rows_.size()}; }
    const_iterator begin() const noexcept { return View().begin(); }
    const_iterator end() const noexcept { return View().end(); }
    std::size_t size() const noexcept { return rows_.size(); }
    bool empty() const noexcept { return rows_.empty(); }
    const_iterator find(std::wstring_view id) const { return View().find(id); }
    bool contains(std::wstring_view id) const { return View().contains(id); }
    std::size_t count(std::wstring_view id) const { return View().count(id); }
    const SortedIdSpan& at(std::wstring_view id) const { return View().at(id); }
    const_iterator FindAscending(std::wstring_view id, std::size_t& cursor) const
    {
        return View().FindAscending(id, cursor);
    }
    void clear() noexcept
    {
        rows_.clear();
        ids_.clear();
        texts_.Clear();
    }
    void reserve(std::size_t keys, std::size_t ids)
    {
        rows_.reserve(keys);
        ReserveIds(ids);
    }

    // The key's set, made empty when the key is missing (its id copied into the map's pool).
    Slot operator[](std::wstring_view id) { return Slot(*this, Row(id, nullptr, nullptr)); }
    // The same for an id interned in `pool`; the map keeps the pool alive.
    Slot SlotInterned(const std::wstring* id, const std::shared_ptr<const IdTextPool>& pool)
    {
        return Slot(*this, Row(*id, id, &pool));
    }
    // Leaves an existing key as it is, as the standard maps do.
    std::pair<iterator, bool> try_emplace(std::wstring_view id, const SortedIdSet& ids = {})
    {
        return Emplace(id, nullptr, nullptr, ids);
    }
    std::pair<iterator, bool> TryEmplaceInterned(const std::wstring* id, const std::shared_ptr<const IdTextPool>& pool,
                                                 const SortedIdSet& ids = {})
    {
        return Emplace(*id, id, &pool, ids);
    }
    // Appends a key that sorts after every key the map holds, with its set: `ids` in
    // ascending order, each once, all interned in `pool`. Nothing is compared.
    void AppendInterned(const std::wstring* id, std::span<const std::wstring* const> ids,
                        const std::shared_ptr<const IdTextPool>& pool)
    {
        texts_.Keep(pool);
        const auto first = static_cast<std::uint32_t>(ids_.size());
        const auto count = static_cast<std::uint32_t>(ids.size());
        const std::wstring* const* base = ids_.data();
        ids_.insert(ids_.end(), ids.begin(), ids.end());
        Detail::IdSetRow& row = rows_.emplace_back(Detail::IdSetRow{id, {first, count, count}, {}});
        Repoint(base, row);
    }

    friend bool operator==(const SortedIdSetMap& a, const SortedIdSetMap& b) { return a.View() == b.View(); }

private:
    void ReserveIds(std::size_t count)
    {
        const std::wstring* const* base = ids_.data();
        ids_.reserve(count);
        if (ids_.data() != base)
        {
            Detail::PointRowsInto(rows_, ids_);
        }
    }
    // After a change of `row`'s range: every row when the block moved.
    void Repoint(const std::wstring* const* base, Detail::IdSetRow& row) noexcept
    {
        if (ids_.data() != base)
        {
            Detail::PointRowsInto(rows_, ids_);
        }
        else
        {
            Detail::PointRowInto(row, ids_);
        }
    }
    const std::wstring* Keep(std::wstring_view text, const std::wstring* interned,
                             const std::shared_ptr<const IdTextPool>* pool)
    {
        if (interned == nullptr)
        {
            return texts_.Copy(text);
        }
        texts_.Keep(*pool);
        return interned;
    }
    // Where the key is or belongs; appending in order is the common case.
    std::pair<std::size_t, bool> Position(std::wstring_view id) const
    {
        if (rows_.empty() || std::wstring_view(*rows_.back().id) < id)
        {
            return {rows_.size(), false};
        }
        const Detail::IdSetRow* first = rows_.data();
        const Detail::IdSetRow* at = Detail::RowLowerBound(first, first + rows_.size(), id);
        return {static_cast<std::size_t>(at - first), at != first + rows_.size() && *at->id == id};
    }
    std::size_t Row(std::wstring_view id, const std::wstring* interned, const std::shared_ptr<const IdTextPool>* pool)
    {
        const auto [at, found] = Position(id);
        if (!found)
        {
            // An empty range at the block's end: the set's first id grows it in place.
            const auto end = static_cast<std::uint32_t>(ids_.size());
            Detail::IdSetRow& row = *rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at),
                                                  Detail::IdSetRow{Keep(id, interned, pool), {end, 0, 0}, {}});
            Detail::PointRowInto(row, ids_);
        }
        return at;
    }
    std::pair<iterator, bool> Emplace(std::wstring_view id, const std::wstring* interned,
                                      const std::shared_ptr<const IdTextPool>* pool, const SortedIdSet& ids)
    {
        const bool missing = !Position(id).second;
        const std::size_t at = Row(id, interned, pool);
        if (missing && !ids.empty())
        {
            Assign(at, ids);
        }
        return {begin() + static_cast<std::ptrdiff_t>(at), missing};
    }
    bool InsertId(std::size_t at, std::wstring_view text, const std::wstring* interned,
                  const std::shared_ptr<const IdTextPool>* pool)
    {
        Detail::IdSetRow& row = rows_[at];
        const auto [position, found] = Detail::IdPosition(row.ids, text);
        if (found)
        {
            return false;
        }
        const std::wstring* id = Keep(text, interned, pool);
        const std::wstring* const* base = ids_.data();
        Detail::InsertInRange(ids_, row.range, position, id);
        Repoint(base, row);
        return true;
    }
    void Assign(std::size_t at, const SortedIdSet& ids)
    {
        texts_.KeepAll(ids.texts_);
        Detail::IdSetRow& row = rows_[at];
        const auto count = static_cast<std::uint32_t>(ids.size());
        const std::wstring* const* base = ids_.data();
        if (count > row.range.capacity)
        {
            row.range = {static_cast<std::uint32_t>(ids_.size()), 0, count};
            ids_.resize(ids_.size() + count);
        }
        std::copy(ids.ids_.begin(), ids.ids_.end(), ids_.begin() + row.range.first);
        row.range.size = count;
        Repoint(base, row);
    }

    std::vector<Detail::IdSetRow> rows_;
    std::vector<const std::wstring*> ids_;
    Detail::IdTexts texts_;
};

namespace Detail
{

// One key of a map of maps of sets: its id and its rows in the map's row block.
struct IdSetMapKey
{
    const std::wstring* id = nullptr;
    BlockRange range;
    SortedIdSetMapView rows;
};

struct ReadIdSetMapKey
{
    std::pair<const std::wstring&, const SortedIdSetMapView&> operator()(const IdSetMapKey& key) const noexcept
    {
        return {*key.id, key.rows};
    }
};

} // namespace Detail

// An ordered map from id to a map of sets (SortedIdSetMapView), flat in the same way as
// SortedIdSetMap: keys, rows and ids are one vector each. It reads like
// SortedIdMap<SortedIdMap<SortedIdSet>>; a writer inserts one id at a time, or appends
// keys and rows in order.
class NestedSortedIdSetMap
{
public:
    using key_type = std::wstring;
    using mapped_type = SortedIdSetMapView;
    using value_type = std::pair<std::wstring, SortedIdSetMapView>;
    using const_iterator = ProjectedIterator<const Detail::IdSetMapKey*, Detail::ReadIdSetMapKey, value_type>;
    using iterator = const_iterator;

    NestedSortedIdSetMap() = default;
    NestedSortedIdSetMap(const NestedSortedIdSetMap& other)
        : keys_(other.keys_), rows_(other.rows_), ids_(other.ids_), texts_(other.texts_)
    {
        Detail::PointRowsInto(rows_, ids_);
        PointKeys();
    }
    NestedSortedIdSetMap(NestedSortedIdSetMap&&) noexcept = default;
    NestedSortedIdSetMap& operator=(const NestedSortedIdSetMap& other)
    {
        if (this != &other)
        {
            NestedSortedIdSetMap copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    NestedSortedIdSetMap& operator=(NestedSortedIdSetMap&&) noexcept = default;

    const_iterator begin() const noexcept { return const_iterator(keys_.data()); }
    const_iterator end() const noexcept { return const_iterator(keys_.data() + keys_.size()); }
    std::size_t size() const noexcept { return keys_.size(); }
    bool empty() const noexcept { return keys_.empty(); }
    const_iterator find(std::wstring_view id) const
    {
        const auto [at, found] = Position(id);
        return found ? begin() + static_cast<std::ptrdiff_t>(at) : end();
    }
    bool contains(std::wstring_view id) const { return Position(id).second; }
    std::size_t count(std::wstring_view id) const { return contains(id) ? 1 : 0; }
    const SortedIdSetMapView& at(std::wstring_view id) const
    {
        const auto [at, found] = Position(id);
        if (!found)
        {
            throw std::out_of_range("NestedSortedIdSetMap::at");
        }
        return keys_[at].rows;
    }
    void clear() noexcept
    {
        keys_.clear();
        rows_.clear();
        ids_.clear();
        texts_.Clear();
    }
    void reserve(std::size_t keys, std::size_t rows, std::size_t ids)
    {
        keys_.reserve(keys);
        const Detail::IdSetRow* rowBase = rows_.data();
        rows_.reserve(rows);
        const std::wstring* const* idBase = ids_.data();
        ids_.reserve(ids);
        if (ids_.data() != idBase)
        {
            Detail::PointRowsInto(rows_, ids_);
        }
        if (rows_.data() != rowBase)
        {
            PointKeys();
        }
    }

    // Appends a key without rows that sorts after every key the map holds; the map keeps
    // `pool` alive. Nothing is compared.
    void AppendInterned(const std::wstring* id, const std::shared_ptr<const IdTextPool>& pool)
    {
        texts_.Keep(pool);
        const auto end = static_cast<std::uint32_t>(rows_.size());
        keys_.push_back(Detail::IdSetMapKey{id, {end, 0, 0}, {}});
        PointKey(keys_.back());
    }
    // Appends a row to the last key, sorting after its rows, with its set: `ids` in
    // ascending order, each once. The texts are those of the last key's pool.
    void AppendRowInterned(const std::wstring* rowId, std::span<const std::wstring* const> ids)
    {
        const auto first = static_cast<std::uint32_t>(ids_.size());
        const auto count = static_cast<std::uint32_t>(ids.size());
        const std::wstring* const* idBase = ids_.data();
        ids_.insert(ids_.end(), ids.begin(), ids.end());
        if (ids_.data() != idBase)
        {
            Detail::PointRowsInto(rows_, ids_);
        }
        Detail::IdSetMapKey& key = keys_.back();
        const Detail::IdSetRow* rowBase = rows_.data();
        const Detail::IdSetRow row{rowId, {first, count, count}, {}};
        if (key.range.size == key.range.capacity && key.range.first + key.range.capacity == rows_.size())
        {
            // The last key's rows end the block: no room is left over.
            rows_.push_back(row);
            ++key.range.size;
            ++key.range.capacity;
        }
        else
        {
            Detail::InsertInRange(rows_, key.range, key.range.size, row);
        }
        Detail::PointRowInto(rows_[key.range.first + key.range.size - 1], ids_);
        Repoint(rowBase, key);
    }
    // Puts `entry` into the set of `rowId` of the key `id`, making the key and the row
    // when they are missing; all three interned in `pool`.
    void InsertInterned(const std::wstring* id, const std::wstring* rowId, const std::wstring* entry,
                        const std::shared_ptr<const IdTextPool>& pool)
    {
        texts_.Keep(pool);
        auto [at, found] = Position(*id);
        if (!found)
        {
            const auto end = static_cast<std::uint32_t>(rows_.size());
            keys_.insert(keys_.begin() + static_cast<std::ptrdiff_t>(at), Detail::IdSetMapKey{id, {end, 0, 0}, {}});
            PointKey(keys_[at]);
        }
        Detail::IdSetMapKey& key = keys_[at];
        const auto [rowAt, rowFound] = RowPosition(key, *rowId);
        if (!rowFound)
        {
            const Detail::IdSetRow* rowBase = rows_.data();
            const auto end = static_cast<std::uint32_t>(ids_.size());
            Detail::InsertInRange(rows_, key.range, rowAt, Detail::IdSetRow{rowId, {end, 0, 0}, {}});
            Detail::PointRowInto(rows_[key.range.first + rowAt], ids_);
            Repoint(rowBase, key);
        }
        Detail::IdSetRow& row = rows_[key.range.first + rowAt];
        const auto [position, present] = Detail::IdPosition(row.ids, *entry);
        if (present)
        {
            return;
        }
        const std::wstring* const* idBase = ids_.data();
        Detail::InsertInRange(ids_, row.range, position, entry);
        if (ids_.data() != idBase)
        {
            Detail::PointRowsInto(rows_, ids_);
        }
        else
        {
            Detail::PointRowInto(row, ids_);
        }
    }

    friend bool operator==(const NestedSortedIdSetMap& a, const NestedSortedIdSetMap& b)
    {
        return std::equal(a.keys_.begin(), a.keys_.end(), b.keys_.begin(), b.keys_.end(),
                          [](const Detail::IdSetMapKey& x, const Detail::IdSetMapKey& y)
                          { return (x.id == y.id || *x.id == *y.id) && x.rows == y.rows; });
    }

private:
    void PointKey(Detail::IdSetMapKey& key) noexcept
    {
        const Detail::IdSetRow* first = rows_.data() + key.range.first;
        key.rows = SortedIdSetMapView(first, first + key.range.size);
    }
    void PointKeys() noexcept
    {
        for (Detail::IdSetMapKey& key : keys_)
        {
            PointKey(key);
        }
    }
    // After a change of `key`'s rows: every key when the row block moved.
    void Repoint(const Detail::IdSetRow* base, Detail::IdSetMapKey& key) noexcept
    {
        if (rows_.data() != base)
        {
            PointKeys();
        }
        else
        {
            PointKey(key);
        }
    }
    std::pair<std::size_t, bool> Position(std::wstring_view id) const
    {
        if (keys_.empty() || std::wstring_view(*keys_.back().id) < id)
        {
            return {keys_.size(), false};
        }
        const auto at = std::lower_bound(keys_.begin(), keys_.end(), id,
                                         [](const Detail::IdSetMapKey& key, std::wstring_view wanted)
                                         { return std::wstring_view(*key.id) < wanted; });
        return {static_cast<std::size_t>(at - keys_.begin()), at != keys_.end() && *at->id == id};
    }
    static std::pair<std::size_t, bool> RowPosition(const Detail::IdSetMapKey& key, std::wstring_view id)
    {
        const auto first = key.rows.begin().Position();
        const auto last = key.rows.end().Position();
        const Detail::IdSetRow* at = Detail::RowLowerBound(first, last, id);
        return {static_cast<std::size_t>(at - first), at != last && *at->id == id};
    }

    std::vector<Detail::IdSetMapKey> keys_;
    std::vector<Detail::IdSetRow> rows_;
    std::vector<const std::wstring*> ids_;
    Detail::IdTexts texts_;
};

} // namespace Orvex::Native::Runtime
