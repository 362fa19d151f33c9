#pragma once

#include <bitset>
#include <cstddef>
#include <string_view>

namespace Orvex::Native::Core
{

// Equal ids. Ids of one kind mostly share their length and first characters: the last
// character tells most of them apart without a call to compare them whole.
inline bool SameIdText(std::wstring_view left, std::wstring_view right) noexcept
{
    return left.size() == right.size() && (left.empty() || left.back() == right.back()) && left == right;
}

// Whether a key may be one of a few keys, answered from its length and last characters
// without hashing it: for a pass over every row of a workspace that looks up only a few
// ids, most of which belong to other records. A key that was added always passes; a
// key that passes must still be looked up.
class KeySieve
{
public:
    void Add(std::wstring_view key) noexcept { bits_.set(Bit(key)); }
    bool MayHold(std::wstring_view key) const noexcept { return bits_.test(Bit(key)); }

private:
    static std::size_t Bit(std::wstring_view key) noexcept
    {
        std::size_t mixed = key.size() * 0x27d4eb2fU;
        for (std::size_t back = 1; back <= 3 && back <= key.size(); ++back)
        {
            mixed = (mixed ^ static_cast<std::size_t>(key[key.size() - back])) * 0x9e3779b1U;
        }
        return (mixed >> 7) % kBits;
    }

    static constexpr std::size_t kBits = 32768;
    std::bitset<kBits> bits_;
};

} // namespace Orvex::Native::Core
