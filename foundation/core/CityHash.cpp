/*
 * Hashes a byte range by choosing one of four routines by length: up to 16 bytes, up to 32, up to
 * 64, and longer. The short routines read words from both ends of the input and let them overlap,
 * so no length needs padding or a leftover loop. Longer input seeds its state from the last 64
 * bytes and then folds in whole chunks from the start. The text overloads pass their characters'
 * memory to the same function. Changing a constant, a rotation or the order of steps changes the
 * resulting hashes.
 */
#include "foundation/core/CityHash.h"

#include <bit>
#include <cstring>
#include <utility>
#include <vector>

namespace Orvex::Native::Core
{

namespace
{

static_assert(std::endian::native == std::endian::little, "the hash reads little-endian words");

constexpr std::uint64_t k0 = 0xc3a5c85c97cb3127ULL;
constexpr std::uint64_t k1 = 0xb492b66fbe98f273ULL;
constexpr std::uint64_t k2 = 0x9ae16a3b2f90404fULL;

using Pair = std::pair<std::uint64_t, std::uint64_t>;

// The pointer may have any alignment, so the word is copied with memcpy; a cast and dereference
// would be undefined behaviour.
std::uint64_t Fetch64(const std::uint8_t* p) noexcept
{
    std::uint64_t value;
    std::memcpy(&value, p, sizeof(value));
    return value;
}

std::uint32_t Fetch32(const std::uint8_t* p) noexcept
{
    std::uint32_t value;
    std::memcpy(&value, p, sizeof(value));
    return value;
}

// Shifts must lie in 0 to 63. Zero is handled apart because the left shift would then be by 64,
// which is undefined for a 64-bit value.
std::uint64_t Rotate(std::uint64_t value, int shift) noexcept
{
    return shift == 0 ? value : ((value >> shift) | (value << (64 - shift)));
}

std::uint64_t ShiftMix(std::uint64_t value) noexcept
{
    return value ^ (value >> 47);
}

std::uint64_t HashLen16(std::uint64_t u, std::uint64_t v, std::uint64_t mul) noexcept
{
    std::uint64_t a = (u ^ v) * mul;
    a ^= a >> 47;
    std::uint64_t b = (v ^ a) * mul;
    b ^= b >> 47;
    return b * mul;
}

std::uint64_t HashLen16(std::uint64_t u, std::uint64_t v) noexcept
{
    return HashLen16(u, v, 0x9ddfea08eb382d69ULL);
}

// The length is mixed into each non-empty case, so inputs whose words read alike but whose lengths
// differ still take different values into the mix.
std::uint64_t HashLen0to16(const std::uint8_t* s, std::size_t len) noexcept
{
    if (len >= 8)
    {
        const std::uint64_t mul = k2 + len * 2;
        const std::uint64_t a = Fetch64(s) + k2;
        // The second word ends at the last byte: for 10 bytes the reads cover bytes 0 to 7 and 2
        // to 9.
        const std::uint64_t b = Fetch64(s + len - 8);
        const std::uint64_t c = Rotate(b, 37) * mul + a;
        const std::uint64_t d = (Rotate(a, 25) + b) * mul;
        return HashLen16(c, d, mul);
    }
    if (len >= 4)
    {
        const std::uint64_t mul = k2 + len * 2;
        const std::uint64_t a = Fetch32(s);
        return HashLen16(len + (a << 3), Fetch32(s + len - 4), mul);
    }
    if (len > 0)
    {
        // First, middle and last byte cover all of 1 to 3 bytes: length 3 reads indexes 0, 1 and
        // 2, length 2 reads 0, 1 and 1, and length 1 reads index 0 three times.
        const std::uint32_t y = static_cast<std::uint32_t>(s[0]) + (static_cast<std::uint32_t>(s[len >> 1]) << 8);
        const std::uint32_t z = static_cast<std::uint32_t>(len) + (static_cast<std::uint32_t>(s[len - 1]) << 2);
        return ShiftMix(y * k2 ^ z * k0) * k2;
    }
    // Empty input returns a constant without touching the pointer, which may then be null.
    return k2;
}

std::uint64_t HashLen17to32(const std::uint8_t* s, std::size_t len) noexcept
{
    const std::uint64_t mul = k2 + len * 2;
    const std::uint64_t a = Fetch64(s) * k1;
    const std::uint64_t b = Fetch64(s + 8);
    const std::uint64_t c = Fetch64(s + len - 8) * mul;
    const std::uint64_t d = Fetch64(s + len - 16) * k2;
    return HashLen16(Rotate(a + b, 43) + Rotate(c, 30) + d, a + Rotate(b + k2, 18) + c, mul);
}

// Folds four words into two running seeds cheaply; the result is only intermediate state, and
// CityHash64 mixes it further before returning.
Pair WeakHashLen32WithSeeds(std::uint64_t w, std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t a,
                            std::uint64_t b) noexcept
{
    a += w;
    b = Rotate(b + a + z, 21);
    const std::uint64_t c = a;
    a += x;
    a += y;
    b += Rotate(a, 44);
    return {a + z, b + c};
}

Pair WeakHashLen32WithSeeds(const std::uint8_t* s, std::uint64_t a, std::uint64_t b) noexcept
{
    return WeakHashLen32WithSeeds(Fetch64(s), Fetch64(s + 8), Fetch64(s + 16), Fetch64(s + 24), a, b);
}

// Needs at least 32 bytes, since it reads the first 32 and the last 32. For 40 bytes those are
// bytes 0 to 31 and 8 to 39.
std::uint64_t HashLen33to64(const std::uint8_t* s, std::size_t len) noexcept
{
    const std::uint64_t mul = k2 + len * 2;
    std::uint64_t a = Fetch64(s) * k2;
    std::uint64_t b = Fetch64(s + 8);
    const std::uint64_t c = Fetch64(s + len - 24);
    const std::uint64_t d = Fetch64(s + len - 32);
    const std::uint64_t e = Fetch64(s + 16) * k2;
    const std::uint64_t f = Fetch64(s + 24) * 9;
    const std::uint64_t g = Fetch64(s + len - 8);
    const std::uint64_t h = Fetch64(s + len - 16) * mul;
    const std::uint64_t u = Rotate(a + g, 43) + (Rotate(b, 30) + c) * 9;
    const std::uint64_t v = ((a + g) ^ d) + f + 1;
    const std::uint64_t w = __builtin_bswap64((u + v) * mul) + h;
    const std::uint64_t x = Rotate(e + f, 42) + c;
    const std::uint64_t y = (__builtin_bswap64((v + w) * mul) + g) * mul;
    const std::uint64_t z = e + f + c;
    a = __builtin_bswap64((x + z) * mul + y) + b;
    b = ShiftMix((z + a) * mul + d + h) * mul;
    return b + x;
}

} // namespace

std::uint64_t CityHash64(const void* data, std::size_t len) noexcept
{
    const auto* s = static_cast<const std::uint8_t*>(data);
    if (len <= 16)
    {
        return HashLen0to16(s, len);
    }
    if (len <= 32)
    {
        return HashLen17to32(s, len);
    }
    if (len <= 64)
    {
        return HashLen33to64(s, len);
    }

    // Longer inputs: the end first, then 64-byte chunks with 56 bytes of state.
    std::uint64_t x = Fetch64(s + len - 40);
    std::uint64_t y = Fetch64(s + len - 16) + Fetch64(s + len - 56);
    std::uint64_t z = HashLen16(Fetch64(s + len - 48) + len, Fetch64(s + len - 24));
    // These two calls absorb the final 64 bytes, and must run before s and len change below. The
    // second also needs x as it was read from the tail, before the first word is added to it.
    Pair v = WeakHashLen32WithSeeds(s + len - 64, len, z);
    Pair w = WeakHashLen32WithSeeds(s + len - 32, y + k1, x);
    x = x * k1 + Fetch64(s);

    // Rounds down to whole chunks, leaving the last 1 to 64 bytes to the tail reads above. 65 and
    // 128 bytes both give 64, one pass; 129 gives 128, two passes. The result is never 0 here, so
    // the do loop's subtraction ends exactly at 0.
    len = (len - 1) & ~static_cast<std::size_t>(63);
    do
    {
        x = Rotate(x + y + v.first + Fetch64(s + 8), 37) * k1;
        y = Rotate(y + v.second + Fetch64(s + 48), 42) * k1;
        x ^= w.second;
        y += v.first + Fetch64(s + 40);
        z = Rotate(z + w.first, 33) * k1;
        v = WeakHashLen32WithSeeds(s, v.second * k1, x + w.first);
        w = WeakHashLen32WithSeeds(s + 32, z + w.second, y + Fetch64(s + 16));
        std::swap(z, x);
        s += 64;
        len -= 64;
    } while (len != 0);
    return HashLen16(HashLen16(v.first, w.first) + ShiftMix(y) * k1 + z, HashLen16(v.second, w.second) + x);
}

std::uint64_t TextHash64(std::u32string_view text) noexcept
{
    return CityHash64(text.data(), text.size() * sizeof(char32_t));
}

// Equal code units give the same hash as the char32_t overload. A platform with 16-bit wchar_t
// fails to compile rather than producing different values.
std::uint64_t TextHash64(std::wstring_view text) noexcept
{
    static_assert(sizeof(wchar_t) == sizeof(char32_t), "wide characters are UTF-32 code units here");
    return CityHash64(text.data(), text.size() * sizeof(wchar_t));
}

} // namespace Orvex::Native::Core
