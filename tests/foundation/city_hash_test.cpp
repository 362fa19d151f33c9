/*
 * Pins the two hash functions to fixed values, so that any change to the algorithm, or to how text
 * becomes bytes, fails here. Byte input comes from Pattern, cut to the length of each case.
 */
#include "foundation/core/CityHash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using Orvex::Native::Core::CityHash64;
using Orvex::Native::Core::TextHash64;

namespace
{

// Bytes (i * 37 + 11) mod 256 for i = 0, 1, ...
std::string Pattern(std::size_t length)
{
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i)
    {
        // For i = 0, 1 and 7 this gives 11, 48 and 14, the last from 270 - 256. As 37 is odd,
        // values repeat only after 256 bytes, so bytes read in the wrong place change the input.
        bytes.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
    }
    return bytes;
}

} // namespace

TEST(CityHash64, MatchesTheReferenceValuesOfEveryLengthClass)
{
    // Reference values of CityHash64 version 1.1: each branch (0, 1-3, 4-7, 8-16, 17-32,
    // 33-64, the 64-byte loop once and more than once) at and around its limits.
    struct Case
    {
        std::size_t length;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {0, 0x9ae16a3b2f90404fULL},   {1, 0x4271b80e2915c76aULL},   {3, 0x373a2b2a12e0c581ULL},
        {4, 0xcc1e778137ae6d69ULL},   {7, 0x960838fbc6d9c975ULL},   {8, 0x7d507025ed4eecfdULL},
        {15, 0x834f200cfa7ed95fULL},  {16, 0xd836480326a974d6ULL},  {17, 0x5cded6cb65c9dac6ULL},
        {31, 0x52a467e87c92d522ULL},  {32, 0xa03300e1b2be6da7ULL},  {33, 0x6e14215d4c7200d4ULL},
        {63, 0xc9fc77dead95c3aaULL},  {64, 0x2a7ab541551d3235ULL},  {65, 0x5709ecef010a51e4ULL},
        {127, 0xecd6ea5dfa196e8cULL}, {128, 0xa9e79ad8f1c9f5a7ULL}, {200, 0xc859bc06968237c1ULL},
    };
    for (const Case& c : cases)
    {
        const std::string bytes = Pattern(c.length);
        EXPECT_EQ(CityHash64(bytes.data(), bytes.size()), c.hash) << "length " << c.length;
    }
}

TEST(CityHash64, TextsHashTheirUtf32CodeUnits)
{
    EXPECT_EQ(TextHash64(std::u32string_view(U"content-a")), 0xd57e7e22446bb631ULL);
    // Equal to the char32_t result because wchar_t is four bytes wide on Linux.
    EXPECT_EQ(TextHash64(std::wstring_view(L"content-a")), 0xd57e7e22446bb631ULL);
    // An empty text gives the same value as length 0 above.
    EXPECT_EQ(TextHash64(std::wstring_view()), 0x9ae16a3b2f90404fULL);
}
