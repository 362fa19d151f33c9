#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

// Positions of the records of one vector by a key of theirs, for a pass that looks
// records up once per row: built once in linear time, then each lookup costs a hash of
// the key. Single lookups keep the linear finders of WorkspaceLookups.
namespace Orvex::Native::Core
{

// The record's `id`, read in place.
struct RecordIdKey
{
    template <typename Record> std::wstring_view operator()(const Record& record) const noexcept { return record.id; }
};

// Ids are short wide strings hashed in every pass over a workspace: this hash reads
// eight bytes per step, several times faster than the standard hash of wide text, and
// mixes the result so that the low bits the index masks with are spread.
struct WorkspaceKeyHash
{
    std::size_t operator()(std::wstring_view key) const noexcept
    {
        constexpr std::uint64_t kMultiplier = 0xbf58476d1ce4e5b9ULL;
        const auto* bytes = reinterpret_cast<const unsigned char*>(key.data());
        std::size_t size = key.size() * sizeof(wchar_t);
        std::uint64_t hash = 0x9e3779b97f4a7c15ULL ^ size;
        for (; size >= sizeof(std::uint64_t); bytes += sizeof(std::uint64_t), size -= sizeof(std::uint64_t))
        {
            std::uint64_t word;
            std::memcpy(&word, bytes, sizeof word);
            hash = std::rotl((hash ^ word) * kMultiplier, 29);
        }
        if (size != 0)
        {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes, size);
            hash = std::rotl((hash ^ word) * kMultiplier, 29);
        }
        hash ^= hash >> 31;
        hash *= 0x94d049bb133111ebULL;
        hash ^= hash >> 32;
        return static_cast<std::size_t>(hash);
    }
    std::size_t operator()(const std::pair<std::wstring_view, std::wstring_view>& key) const noexcept
    {
        const std::size_t first = (*this)(key.first);
        return first ^ ((*this)(key.second) + 0x9e3779b97f4a7c15ULL + (first << 6) + (first >> 2));
    }
};

// The index keeps positions only: keys are read from the records themselves, so no key
// is copied and the index stays right while the vector grows, as long as it is told of
// each appended record (`Added`). Removing records, inserting them elsewhere than at the
// end or changing a key moves what the positions mean: `Rebuild` after such a change.
// Like the linear finders, a key held by several records finds the first of them.
template <typename Record, typename KeyOf = RecordIdKey> class RecordIndex
{
public:
    using Key = std::invoke_result_t<const KeyOf&, const Record&>;
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    explicit RecordIndex(const std::vector<Record>& records, KeyOf keyOf = {})
        : records_(&records), keyOf_(std::move(keyOf))
    {
        Rebuild();
    }

    // The same, and `firstOf[i]` becomes the position of the first record with the key of
    // record i (i itself for the first), found while each record is placed.
    RecordIndex(const std::vector<Record>& records, std::vector<std::size_t>& firstOf, KeyOf keyOf = {})
        : records_(&records), keyOf_(std::move(keyOf))
    {
        slots_.assign(SlotCountFor(records.size()), 0);
        firstOf.resize(records.size());
        for (; indexed_ < records.size(); ++indexed_)
        {
            firstOf[indexed_] = Place(indexed_);
        }
    }

    // Forgets every position and indexes the vector as it is now.
    void Rebuild()
    {
        slots_.assign(SlotCountFor(records_->size()), 0);
        indexed_ = 0;
        Added();
    }

    // Indexes the records appended since the last build or call.
    void Added()
    {
        const std::size_t size = records_->size();
        if (SlotCountFor(size) > slots_.size())
        {
            Grow(SlotCountFor(size));
        }
        for (; indexed_ < size; ++indexed_)
        {
            Place(indexed_);
        }
    }

    // The position of the first record with that key, or npos.
    std::size_t PositionOf(const Key& key) const noexcept
    {
        const std::vector<Record>& records = *records_;
        const std::size_t hash = WorkspaceKeyHash{}(key);
        const std::uint64_t tag = TagOf(hash);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask)
        {
            const std::uint64_t stored = slots_[slot];
            if (stored == 0)
            {
                return npos;
            }
            if ((stored & kTagBits) == tag && keyOf_(records[PositionIn(stored)]) == key)
            {
                return PositionIn(stored);
            }
        }
    }

    // The first record with that key, or null.
    const Record* Find(const Key& key) const noexcept
    {
        const std::size_t position = PositionOf(key);
        return position == npos ? nullptr : &(*records_)[position];
    }

private:
    // At least twice as many slots as records, a power of two, so probes stay short and
    // one slot is always empty.
    static std::size_t SlotCountFor(std::size_t records) noexcept
    {
        std::size_t slots = 16;
        while (slots < 2 * records + 2)
        {
            slots *= 2;
        }
        return slots;
    }

    // A slot holds the high half of its key's hash above position + 1, so that a probe
    // reads another record's key only when the halves agree.
    static constexpr std::uint64_t kTagBits = 0xffffffff00000000ULL;
    static std::uint64_t TagOf(std::size_t hash) noexcept { return static_cast<std::uint64_t>(hash) & kTagBits; }
    static std::size_t PositionIn(std::uint64_t stored) noexcept
    {
        return static_cast<std::size_t>(stored & ~kTagBits) - 1;
    }

    void Grow(std::size_t slotCount)
    {
        std::vector<std::uint64_t> previous(slotCount, 0);
        previous.swap(slots_);
        const std::vector<Record>& records = *records_;
        const std::size_t mask = slots_.size() - 1;
        for (const std::uint64_t stored : previous)
        {
            if (stored == 0)
            {
                continue;
            }
            std::size_t slot = WorkspaceKeyHash{}(keyOf_(records[PositionIn(stored)])) & mask;
            while (slots_[slot] != 0)
            {
                slot = (slot + 1) & mask;
            }
            slots_[slot] = stored;
        }
    }

    // Records an earlier position with the same key keep their place. Answers the
    // position that holds the key.
    std::size_t Place(std::size_t position)
    {
        if (position >= static_cast<std::size_t>(~kTagBits))
        {
            throw std::length_error("too many records to index");
        }
        const std::vector<Record>& records = *records_;
        const Key key = keyOf_(records[position]);
        const std::size_t hash = WorkspaceKeyHash{}(key);
        const std::uint64_t tag = TagOf(hash);
        const std::size_t mask = slots_.size() - 1;
        std::size_t slot = hash & mask;
        for (; slots_[slot] != 0; slot = (slot + 1) & mask)
        {
            const std::uint64_t stored = slots_[slot];
            if ((stored & kTagBits) == tag && keyOf_(records[PositionIn(stored)]) == key)
            {
                return PositionIn(stored);
            }
        }
        slots_[slot] = tag | static_cast<std::uint64_t>(position + 1);
        return position;
    }

    const std::vector<Record>* records_;
    KeyOf keyOf_;
    // Hash tag and position + 1 per used slot, 0 for an empty one.
    std::vector<std::uint64_t> slots_;
    std::size_t indexed_ = 0;
};

// The positions of the records of one vector grouped by a key, each group in vector
// order, for a pass that walks "every record of this owner". The keys are views of the
// records' fields: the vector must keep its records and their keys while the grouping is
// in use.
template <typename Record, typename KeyOf> class RecordGroups
{
public:
    using Key = std::invoke_result_t<const KeyOf&, const Record&>;

    explicit RecordGroups(const std::vector<Record>& records, KeyOf keyOf = {})
    {
        for (std::size_t position = 0; position < records.size(); ++position)
        {
            positions_[keyOf(records[position])].push_back(position);
        }
    }

    // The positions holding that key in vector order; empty for none.
    const std::vector<std::size_t>& PositionsOf(const Key& key) const noexcept
    {
        const auto found = positions_.find(key);
        return found == positions_.end() ? none_ : found->second;
    }

private:
    std::unordered_map<Key, std::vector<std::size_t>, WorkspaceKeyHash> positions_;
    std::vector<std::size_t> none_;
};

} // namespace Orvex::Native::Core
