/*
 * Checks the rules for automatic chat settings as plain values, with no chat state or clock. One
 * test runs a table of settings through the validation and compares the outcome and the refusal's
 * texts; the other changes one field at a time and expects the copies to differ.
 */
#include "runtime/integrations/PlatformChatAutomaticSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvex::Tests::Integrations
{
namespace
{

using namespace Orvex::Native::Integrations;

TEST(AutomaticChatSettings, ValidationHoldsTheShowTimeTypeAndFilterBounds)
{
    // Sets just the three validated fields; `automatic` keeps its default.
    const auto with = [](std::uint32_t seconds, std::uint32_t type, std::vector<std::wstring> filters)
    {
        PlatformChatAutomaticSettings settings;
        settings.showSeconds = seconds;
        settings.messageType = type;
        settings.platformFilters = std::move(filters);
        return settings;
    };
    struct Case
    {
        PlatformChatAutomaticSettings settings;
        bool valid;
    };
    // The rows sit on both sides of each bound: 5 and 600 seconds pass, 4 and 605 do not, and 7 is
    // refused although it lies in between, as it is not a multiple of five. Types end at 2. A
    // filter needs 1 to 1024 characters, and a list may hold 1024 of them.
    const Case cases[] = {
        {with(5, 0, {}), true},
        {with(600, 2, {L"YouTube — Main"}), true},
        {with(0, 0, {}), false},
        {with(4, 0, {}), false},
        {with(7, 0, {}), false},
        {with(605, 0, {}), false},
        {with(5, 3, {}), false},
        {with(5, 0, {L""}), false},
        {with(5, 0, {std::wstring(1024, L'a')}), true},
        {with(5, 0, {std::wstring(1025, L'a')}), false},
        {with(5, 0, std::vector<std::wstring>(1024, L"a")), true},
        {with(5, 0, std::vector<std::wstring>(1025, L"a")), false},
    };
    for (const Case& c : cases)
    {
        const IntegrationStatus status = ValidateAutomaticChatSettings(c.settings);
        EXPECT_EQ(status.Succeeded(), c.valid)
            << c.settings.showSeconds << " " << c.settings.messageType << " " << c.settings.platformFilters.size();
        // Whatever was wrong, the refusal is the same, so callers cannot tell from it which field
        // failed.
        if (!c.valid)
        {
            EXPECT_EQ(status.code, IntegrationStatusCode::InvalidArgument);
            EXPECT_EQ(status.localizationKey, L"platformChat.auto.invalidSettings");
            EXPECT_EQ(status.message, L"Choose a valid show time and chat type.");
        }
    }
}

TEST(AutomaticChatSettings, EqualityComparesEveryFieldAndTheFiltersInOrder)
{
    PlatformChatAutomaticSettings base;
    base.automatic = true;
    base.showSeconds = 10;
    base.messageType = 1;
    base.platformFilters = {L"A", L"B"};
    EXPECT_TRUE(base == base);
    // Works on a fresh copy of base, so each inequality below rests on a single changed field.
    auto changed = [&](auto change)
    {
        PlatformChatAutomaticSettings other = base;
        change(other);
        return other;
    };
    EXPECT_FALSE(base == changed([](auto& s) { s.automatic = false; }));
    EXPECT_FALSE(base == changed([](auto& s) { s.showSeconds = 15; }));
    EXPECT_FALSE(base == changed([](auto& s) { s.messageType = 2; }));
    EXPECT_FALSE(base == changed([](auto& s) { s.platformFilters = {L"B", L"A"}; }));
    // Filters are compared by exact case: "b" is not "B".
    EXPECT_FALSE(base == changed([](auto& s) { s.platformFilters = {L"A", L"b"}; }));
    EXPECT_FALSE(base == changed([](auto& s) { s.platformFilters = {L"A"}; }));
}

} // namespace
} // namespace Orvex::Tests::Integrations
