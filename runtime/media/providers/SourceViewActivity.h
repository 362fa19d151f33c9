#pragma once

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/media/providers/IdTextPool.h"
#include "runtime/media/providers/ProjectedIterator.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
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
// map; any insertion may move the entries, never the id texts.
//
// The ids are not stored in the entries: each entry points to its two texts, in pools
// the map keeps alive (see IdTextPool.h). A writer that interned its ids appends
// pointers; any other insertion copies the ids into the map's own pool.
class SourceViewActivityMap
{
    struct Entry
    {
        const std::wstring* sourceId;
        const std::wstring* layoutId;
        std::uint8_t bits;
    };
    using Entries = std::vector<Entry>;

public:
    using key_type = std::pair<std::wstring, std::wstring>;
    using mapped_type = std::uint8_t;
    using value_type = std::pair<key_type, std::uint8_t>;

    // A key read through an iterator: both ids by reference, as long as the map lives.
    class Key
    {
    public:
        explicit Key(const std::wstring& sourceId, const std::wstring& layoutId) noexcept
            : first(sourceId), second(layoutId)
        {
        }
        const std::wstring& first;
        const std::wstring& second;

        operator key_type() const { return {first, second}; }
        friend bool operator==(const Key& a, const Key& b) noexcept
        {
            return a.first == b.first && a.second == b.second;
        }
        friend bool operator==(const Key& a, const key_type& b) noexcept
        {
            return a.first == b.first && a.second == b.second;
        }
    };

    // An entry read through an iterator: the key and the bits, both by reference.
    struct ReadEntry
    {
        std::pair<Key, std::uint8_t&> operator()(Entry& entry) const noexcept
        {
            return {Key(*entry.sourceId, *entry.layoutId), entry.bits};
        }
        std::pair<Key, const std::uint8_t&> operator()(const Entry& entry) const noexcept
        {
            return {Key(*entry.sourceId, *entry.layoutId), entry.bits};
        }
    };
    using iterator = ProjectedIterator<Entries::iterator, ReadEntry, value_type>;
    using const_iterator = ProjectedIterator<Entries::const_iterator, ReadEntry, value_type>;

    SourceViewActivityMap() = default;
    SourceViewActivityMap(std::initializer_list<value_type> entries);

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
    void swap(SourceViewActivityMap& other) noexcept
    {
        entries_.swap(other.entries_);
        std::swap(texts_, other.texts_);
    }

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
    // given in ascending order are appended without a search. A new key's ids are
    // copied into the map's own pool.
    iterator Touch(std::wstring_view sourceId, std::wstring_view layoutId);

    // For a writer whose keys come in strictly ascending order, each once: appends an
    // entry without comparing. The ids are texts of `pool`, which the map keeps alive;
    // a null layout id is the overall entry.
    void AppendInterned(const std::wstring* sourceId, const std::wstring* layoutId, std::uint8_t bits,
                        const std::shared_ptr<const IdTextPool>& pool)
    {
        texts_.Keep(pool);
        AppendKept(sourceId, layoutId, bits);
    }
    // The same for texts this map keeps already: read from an entry of a map whose texts
    // it keeps (KeepTextsOf), or copied into it (CopyText).
    void AppendKept(const std::wstring* sourceId, const std::wstring* layoutId, std::uint8_t bits)
    {
        entries_.push_back(Entry{sourceId, layoutId != nullptr ? layoutId : &NoLayout(), bits});
    }
    // Keeps every text `other` reads alive for as long as this map lives, so that keys
    // read from `other` may be appended by address.
    void KeepTextsOf(const SourceViewActivityMap& other) { texts_.KeepAll(other.texts_); }
    // A copy of the text in the map's own pool.
    const std::wstring* CopyText(std::wstring_view text) { return text.empty() ? &NoLayout() : texts_.Copy(text); }

    friend bool operator==(const SourceViewActivityMap& a, const SourceViewActivityMap& b)
    {
        const auto same = [](const std::wstring* x, const std::wstring* y) { return x == y || *x == *y; };
        return std::equal(a.entries_.begin(), a.entries_.end(), b.entries_.begin(), b.entries_.end(),
                          [&](const Entry& x, const Entry& y)
                          { return x.bits == y.bits && same(x.sourceId, y.sourceId) && same(x.layoutId, y.layoutId); });
    }

private:
    // The empty layout id of every overall entry.
    static const std::wstring& NoLayout() noexcept
    {
        static const std::wstring none;
        return none;
    }

    Entries entries_;
    Detail::IdTexts texts_;
};

// Every pair that can exist in the workspace, all cleared: one overall entry per
// source, plus one per layout of every collection in which a scene places it.
SourceViewActivityMap SourceViewActivityCatalog(const Core::DomainSnapshot& domain);

// Ors the activity into the overall entry and, for a layout, into its entry too.
void AddSourceViewActivity(SourceViewActivityMap& map, const std::wstring& sourceId, const std::wstring& layoutId,
                           std::uint8_t activity);

} // namespace Orvex::Native::Runtime
