/*
 * Runs texts through FilterWording against a table of two rules and compares the outcome, then
 * asks FirstMatchingWordingRule for the rule behind it. A text that no rule matches has to come
 * back unchanged.
 */
#include "foundation/text/WordingFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace
{

using namespace Orvex::Native::Core::Text;

constexpr std::wstring_view kStorage[] = {L"sqlite", L"database"};
constexpr std::wstring_view kPaths[] = {L":\\", L"://"};
constexpr WordingRule kRules[] = {
    {kStorage, L"Storage failed."},
    {kPaths, L"Location failed."},
};

TEST(WordingFilter, TheFirstMatchingRuleReplacesTheText)
{
    struct Case
    {
        const wchar_t* text;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"", L""},
        {L"All good.", L"All good."},
        {L"SQLite is busy.", L"Storage failed."},
        {L"the DataBase", L"Storage failed."},
        {L"Copied to D:\\clips", L"Location failed."},
        {L"ends with ://", L"Location failed."},
        // Both lists match: the earlier rule wins.
        {L"sqlite://x", L"Storage failed."},
        // Letter case folds only for A-Z.
        {L"\u00C4 database", L"Storage failed."},
        {L"data base", L"data base"},
    };
    for (const Case& c : cases)
    {
        // Narrows the wide text one unit at a time for the trace label; a letter outside ASCII may
        // come out garbled there, which does not touch the comparison below.
        SCOPED_TRACE(std::string(c.text, c.text + std::wstring_view(c.text).size()));
        EXPECT_EQ(FilterWording(c.text, kRules), c.expected);
    }
    // Compares addresses, so the result has to point into the caller's own table and not at a copy
    // of the rule.
    EXPECT_EQ(FirstMatchingWordingRule(L"sqlite://x", kRules), &kRules[0]);
    EXPECT_EQ(FirstMatchingWordingRule(L"x://", kRules), &kRules[1]);
    EXPECT_EQ(FirstMatchingWordingRule(L"plain", kRules), nullptr);
    EXPECT_EQ(FirstMatchingWordingRule(L"sqlite", {}), nullptr);
}

} // namespace
