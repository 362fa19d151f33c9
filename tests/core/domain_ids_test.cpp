/*
 * Checks the text that GenerateDomainId returns: a prefix, an underscore and 32 lowercase hex
 * digits carrying the version and variant bits of a random UUID. Calls with only a prefix are
 * checked by shape, since their digits vary. Calls that also pass a random source get fixed bytes
 * or a failed fill, so the whole result can be compared.
 */
#include "runtime/core/domain/DomainIds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <set>
#include <span>
#include <string>

namespace Orvex::Native::Core
{
namespace
{

class FailingRandom final : public DomainIdRandomSource
{
public:
    bool Fill(std::span<std::uint8_t>) noexcept override { return false; }
};

// Hands out a fixed byte pattern so the exact id can be checked.
class FixedRandom final : public DomainIdRandomSource
{
public:
    explicit FixedRandom(std::uint8_t value) : value_(value) {}
    bool Fill(std::span<std::uint8_t> bytes) noexcept override
    {
        for (std::uint8_t& byte : bytes)
        {
            byte = value_;
        }
        return true;
    }

private:
    std::uint8_t value_;
};

// The digit groups add up to 12 + 1 + 3 + 1 + 15 = 32. The prefix class has no underscore, so a
// prefix such as trn_fade would not match here.
const std::wregex kIdPattern(LR"(^([a-z-]+)_[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}$)");

TEST(DomainIdTest, NullAndEmptyPrefixesBothGiveTheIdPrefix)
{
    for (const wchar_t* prefix : {static_cast<const wchar_t*>(nullptr), L""})
    {
        const std::wstring id = GenerateDomainId(prefix);
        std::wsmatch match;
        ASSERT_TRUE(std::regex_match(id, match, kIdPattern)) << std::string(id.begin(), id.end());
        EXPECT_EQ(match[1].str(), L"id");
        EXPECT_EQ(id.size(), 2u + 33u);
    }
}

TEST(DomainIdTest, KeepsThePrefixAndSetsVersionAndVariantBits)
{
    for (const wchar_t* prefix : {L"col", L"video-custom", L"trn_fade"})
    {
        const std::wstring id = GenerateDomainId(prefix);
        const std::wstring expectedPrefix = std::wstring(prefix) + L"_";
        ASSERT_EQ(id.substr(0, expectedPrefix.size()), expectedPrefix);
        // Cutting by the prefix length matters because trn_fade holds an underscore of its own.
        const std::wstring hex = id.substr(expectedPrefix.size());
        ASSERT_EQ(hex.size(), 32u);
        EXPECT_EQ(hex[12], L'4');
        EXPECT_NE(std::wstring(L"89ab").find(hex[16]), std::wstring::npos);
        EXPECT_EQ(hex.find_first_not_of(L"0123456789abcdef"), std::wstring::npos);
    }
}

TEST(DomainIdTest, WritesTheBytesHighNibbleFirstWithTheUuidBitsApplied)
{
    // The seventh byte 0xFF becomes 0x4F and the ninth 0xBF; from 0x00 they become 0x40 and 0x80.
    FixedRandom allOnes(0xFF);
    EXPECT_EQ(GenerateDomainId(L"lay", allOnes), L"lay_ffffffffffff4fffbfffffffffffffff");
    FixedRandom allZero(0x00);
    EXPECT_EQ(GenerateDomainId(L"lay", allZero), L"lay_00000000000040008000000000000000");
}

TEST(DomainIdTest, FailingRandomSourceGivesAnEmptyId)
{
    FailingRandom failing;
    EXPECT_EQ(GenerateDomainId(L"col", failing), L"");
    // A failed fill wins over the id fallback.
    EXPECT_EQ(GenerateDomainId(nullptr, failing), L"");
}

TEST(DomainIdTest, SuccessiveIdsDiffer)
{
    std::set<std::wstring> ids;
    for (int index = 0; index < 64; ++index)
    {
        ids.insert(GenerateDomainId(L"scn"));
    }
    // The set drops duplicates, so 64 entries mean no repeats.
    EXPECT_EQ(ids.size(), 64u);
}

} // namespace
} // namespace Orvex::Native::Core
