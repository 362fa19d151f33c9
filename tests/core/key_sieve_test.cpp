#include "runtime/core/workspace/KeySieve.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

// Every added key passes, whatever its length or where it differs from the others; a
// sieve with no key lets nothing through.
TEST(KeySieve, EveryAddedKeyPassesAndAnEmptySieveHoldsNothing)
{
    const std::vector<std::wstring> keys = {
        L"",
        L"a",
        L"ab",
        L"abc",
        L"item-0000000000000000000000000000001",
        L"xtem-0000000000000000000000000000001", // differs only at the front
        L"item-000000000000000000000000000001",  // one shorter
        std::wstring(300, L'\x00e9'),
    };
    const KeySieve empty;
    KeySieve sieve;
    for (const std::wstring& key : keys)
    {
        EXPECT_FALSE(empty.MayHold(key));
        sieve.Add(key);
    }
    for (const std::wstring& key : keys)
    {
        EXPECT_TRUE(sieve.MayHold(key)) << key.size();
    }
}

// The point of the sieve: a few keys leave most other ids of the same shape out.
TEST(KeySieve, AFewKeysLetFewOtherIdsThrough)
{
    const auto id = [](int number) { return L"item-" + std::to_wstring(100000 + number); };
    KeySieve sieve;
    for (int number = 0; number < 20; ++number)
    {
        sieve.Add(id(number));
    }
    int passed = 0;
    for (int number = 20; number < 2020; ++number)
    {
        passed += sieve.MayHold(id(number)) ? 1 : 0;
    }
    EXPECT_LT(passed, 200);
}

} // namespace
} // namespace Orvex::Native::Core
