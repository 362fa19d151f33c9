#pragma once

// Sorting many ids by their text. Ids of one workspace are mostly "prefix_N": a
// comparison sort spends most of its time comparing the same long prefix again, one
// library call per comparison. This sort skips the prefix the ids share and orders them
// three characters at a time as integers, going deeper only among ids whose three
// characters are the same.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace Orvex::Native::Runtime
{

namespace Detail
{

struct IdSortSlot
{
    std::uint64_t key = 0;
    std::uint32_t tag = 0;
    std::wstring_view text;
};

// Characters are held as value + 1 in 21 bits, so that the end of a text (0) orders
// before every character; a text with a character outside that range is not encoded.
inline constexpr std::uint32_t kIdSortCharacterLimit = 0x1FFFFEu;

inline std::uint64_t IdSortDigit(std::wstring_view text, std::size_t at) noexcept
{
    return at < text.size() ? static_cast<std::uint64_t>(static_cast<std::uint32_t>(text[at])) + 1 : 0;
}

inline void SortIdSlots(IdSortSlot* first, IdSortSlot* last, std::size_t offset)
{
    while (last - first > 1)
    {
        // Skip what every text of the range shares from `offset` on.
        const std::wstring_view lead = first->text;
        std::size_t shared = lead.size() > offset ? lead.size() - offset : 0;
        for (const IdSortSlot* slot = first + 1; slot != last && shared > 0; ++slot)
        {
            const std::wstring_view text = slot->text;
            std::size_t common = 0;
            const std::size_t limit = std::min(shared, text.size() > offset ? text.size() - offset : 0);
            while (common < limit && text[offset + common] == lead[offset + common])
            {
                ++common;
            }
            shared = common;
        }
        offset += shared;
        for (IdSortSlot* slot = first; slot != last; ++slot)
        {
            slot->key = (IdSortDigit(slot->text, offset) << 42) | (IdSortDigit(slot->text, offset + 1) << 21) |
                        IdSortDigit(slot->text, offset + 2);
        }
        std::sort(first, last,
                  [](const IdSortSlot& a, const IdSortSlot& b)
                  { return a.key != b.key ? a.key < b.key : a.tag < b.tag; });
        // Equal keys whose texts go on past the three characters order by what follows;
        // equal keys with an end among them are equal texts, already ordered by tag.
        IdSortSlot* run = first;
        IdSortSlot* longest = nullptr;
        std::ptrdiff_t longestSize = 0;
        while (run != last)
        {
            IdSortSlot* end = run + 1;
            while (end != last && end->key == run->key)
            {
                ++end;
            }
            if (end - run > 1 && (run->key & 0x1FFFFFu) != 0)
            {
                // The largest run is sorted by this loop, the others by recursion, so
                // the depth stays logarithmic.
                if (end - run > longestSize)
                {
                    if (longest != nullptr)
                    {
                        SortIdSlots(longest, longest + longestSize, offset + 3);
                    }
                    longest = run;
                    longestSize = end - run;
                }
                else
                {
                    SortIdSlots(run, end, offset + 3);
                }
            }
            run = end;
        }
        if (longest == nullptr)
        {
            return;
        }
        first = longest;
        last = longest + longestSize;
        offset += 3;
    }
}

} // namespace Detail

// Orders the entries by text, then by their number: the order std::sort gives with
// (text, number) pairs compared as such.
inline void SortByIdText(std::vector<std::pair<std::wstring_view, std::uint32_t>>& entries)
{
    if (entries.size() < 2)
    {
        return;
    }
    const bool encodable = std::all_of(entries.begin(), entries.end(),
                                       [](const auto& entry)
                                       {
                                           return std::all_of(entry.first.begin(), entry.first.end(),
                                                              [](wchar_t character)
                                                              {
                                                                  return character >= 0 &&
                                                                         static_cast<std::uint32_t>(character) <=
                                                                             Detail::kIdSortCharacterLimit;
                                                              });
                                       });
    if (!encodable || entries.size() < 16)
    {
        std::sort(entries.begin(), entries.end());
        return;
    }
    std::vector<Detail::IdSortSlot> slots;
    slots.reserve(entries.size());
    for (const auto& [text, tag] : entries)
    {
        slots.push_back({0, tag, text});
    }
    Detail::SortIdSlots(slots.data(), slots.data() + slots.size(), 0);
    for (std::size_t at = 0; at < slots.size(); ++at)
    {
        entries[at] = {slots[at].text, slots[at].tag};
    }
}

} // namespace Orvex::Native::Runtime
