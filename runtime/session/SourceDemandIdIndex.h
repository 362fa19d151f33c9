#pragma once

// Positions of records by their ids, in one open-addressed block: a pass indexes tens of
// thousands of sources, items and layout states, and a node per record (as the standard
// hash maps make) costs an allocation to build, one to free, and a cache miss or two per
// lookup. The index keeps views of the records' own ids, so the records must outlive it
// unchanged.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Orvex::Native::Runtime
{

class IdPositionIndex
{
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    IdPositionIndex() = default;
    // Room for `count` ids without growing.
    explicit IdPositionIndex(std::size_t count) { Resize(SlotsFor(count)); }

    // Adds `id` at `position` unless the id is there already; returns the position the
    // id has now, so the first record of an id wins, as a scan in record order finds it.
    std::uint32_t Insert(std::wstring_view id, std::uint32_t position)
    {
        if ((size_ + 1) * 2 > slots_.size())
        {
            Grow();
        }
        const std::uint32_t hash = Hash(id);
        for (std::size_t at = hash & mask_;; at = (at + 1) & mask_)
        {
            Slot& slot = slots_[at];
            if (slot.position == kNone)
            {
                slot = Slot{id, hash, position};
                ++size_;
                return position;
            }
            if (slot.hash == hash && slot.id == id)
            {
                return slot.position;
            }
        }
    }

    // The position of `id`, or kNone.
    std::uint32_t Find(std::wstring_view id) const noexcept
    {
        if (size_ == 0)
        {
            return kNone;
        }
        const std::uint32_t hash = Hash(id);
        for (std::size_t at = hash & mask_;; at = (at + 1) & mask_)
        {
            const Slot& slot = slots_[at];
            if (slot.position == kNone)
            {
                return kNone;
            }
            if (slot.hash == hash && slot.id == id)
            {
                return slot.position;
            }
        }
    }

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }

private:
    struct Slot
    {
        std::wstring_view id;
        std::uint32_t hash = 0;
        std::uint32_t position = kNone;
    };

    // FNV-1a over the code units, folded to 32 bits: ids are short, and a hash that
    // needs no call is most of a lookup's cost.
    static std::uint32_t Hash(std::wstring_view id) noexcept
    {
        std::uint64_t hash = 14695981039346656037ull;
        for (const wchar_t unit : id)
        {
            hash = (hash ^ static_cast<std::uint32_t>(unit)) * 1099511628211ull;
        }
        return static_cast<std::uint32_t>(hash ^ (hash >> 32));
    }
    static std::size_t SlotsFor(std::size_t count) noexcept
    {
        return std::bit_ceil(std::max<std::size_t>(16, count * 2));
    }
    void Resize(std::size_t slots)
    {
        slots_.assign(slots, Slot{});
        mask_ = slots - 1;
    }
    void Grow()
    {
        std::vector<Slot> old = std::move(slots_);
        Resize(old.empty() ? SlotsFor(0) : old.size() * 2);
        for (const Slot& slot : old)
        {
            if (slot.position != kNone)
            {
                for (std::size_t at = slot.hash & mask_;; at = (at + 1) & mask_)
                {
                    if (slots_[at].position == kNone)
                    {
                        slots_[at] = slot;
                        break;
                    }
                }
            }
        }
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t size_ = 0;
};

} // namespace Orvex::Native::Runtime
