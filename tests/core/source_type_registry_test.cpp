/*
 * Pins the fixed table of source types and the lookups and yes-or-no questions answered from it.
 * The first tests check the table itself: its size, the rows at its ends, unique names and values,
 * and how lanes, worker groups and dependency domains go together. The later ones check that
 * lookups lead back to the table's own rows and that unassigned values are refused. The tests
 * share no state and can run in any order. Adding a type means changing the row count here, and
 * the composed or natural size set if the type belongs there.
 */
#include "runtime/core/registries/SourceTypeRegistry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace
{

using namespace Orvex::Native::Core;

TEST(SourceTypeRegistry, TableHasSeventySevenUniqueRowsInItsFixedOrder)
{
    const auto rows = SourceTypeRegistry::All();
    ASSERT_EQ(rows.size(), 77u);
    EXPECT_EQ(rows.front().value, SourceType::LiveChatSource);
    EXPECT_EQ(static_cast<std::uint32_t>(rows.front().value), 82u);
    EXPECT_EQ(rows.front().name, L"LiveChatSource");
    EXPECT_EQ(rows[1].name, L"Presentation");
    EXPECT_EQ(rows[2].name, L"Video");
    EXPECT_EQ(rows[rows.size() - 2].name, L"SceneZoom");
    EXPECT_EQ(rows.back().name, L"ApplicationAudioCapture");
    EXPECT_EQ(static_cast<std::uint32_t>(rows.back().value), 78u);

    // The second part of an insert's result is false when the entry was already there, so a
    // repeated value or name fails at the row that repeats it.
    std::set<std::uint32_t> values;
    std::set<std::wstring_view> names;
    for (const SourceTypeMetadataRecord& row : rows)
    {
        EXPECT_TRUE(values.insert(static_cast<std::uint32_t>(row.value)).second) << std::wstring(row.name);
        EXPECT_TRUE(names.insert(row.name).second);
        EXPECT_FALSE(row.name.empty());
        EXPECT_FALSE(row.lane.empty());
        EXPECT_FALSE(row.workerGroup.empty());
    }
    // The set is sorted, so its last entry is the highest value. From 0 to 89 there are 90 values
    // for 77 rows, which leaves the 13 gaps that UnassignedValuesAreUnknown lists before 90.
    EXPECT_EQ(*values.rbegin(), 89u);
}

TEST(SourceTypeRegistry, LanesPairWithOneWorkerGroupAndDependencyDomainsFollowTheLane)
{
    // Two maps are needed to prove a one-to-one pairing. The first alone would still let two lanes
    // share one worker group.
    std::map<std::wstring_view, std::wstring_view> groupOfLane;
    std::map<std::wstring_view, std::wstring_view> laneOfGroup;
    const std::set<std::wstring_view> lanesWithoutDomain{L"L-MEDIA-CAPTURE", L"L-CORE", L"L-INTEGRATIONS"};
    for (const SourceTypeMetadataRecord& row : SourceTypeRegistry::All())
    {
        // When the lane is already known, emplace changes nothing and returns the earlier entry,
        // so each row is compared with the first row of its lane.
        const auto [lane, laneInserted] = groupOfLane.emplace(row.lane, row.workerGroup);
        EXPECT_EQ(lane->second, row.workerGroup) << std::wstring(row.name);
        const auto [group, groupInserted] = laneOfGroup.emplace(row.workerGroup, row.lane);
        EXPECT_EQ(group->second, row.lane) << std::wstring(row.name);
        // Comparing the two answers checks both directions: rows of these three lanes must have no
        // domain, and rows of the other lanes must have one.
        EXPECT_EQ(row.dependencyDomain.empty(), lanesWithoutDomain.contains(row.lane)) << std::wstring(row.name);
    }
    EXPECT_EQ(groupOfLane.size(), 13u);
    EXPECT_EQ(groupOfLane.at(L"L-CORE"), L"E1");
    EXPECT_EQ(groupOfLane.at(L"L-REPLAY"), L"R0");
}

TEST(SourceTypeRegistry, EveryRowIsFoundByItsNameAndByItsValue)
{
    for (const SourceTypeMetadataRecord& row : SourceTypeRegistry::All())
    {
        // Compares addresses, not contents: a lookup has to return the table's own row and not a
        // copy of it.
        EXPECT_EQ(SourceTypeRegistry::FindByName(row.name), &row);
        EXPECT_EQ(SourceTypeRegistry::FindByValue(row.value), &row);
        EXPECT_EQ(SourceTypeRegistry::FindByValue(static_cast<std::uint32_t>(row.value)), &row);
    }
}

TEST(SourceTypeRegistry, NameLookupIsExact)
{
    struct Case
    {
        // A view keeps its length, so the entry of 6 characters includes the null after "Video"
        // and must not match the 5-character name. "L-CORE" is a lane, not a type name.
        std::wstring_view name;
        int expectedValue; // -1: not found
    };
    const Case cases[] = {
        {L"Video", 0},   {L"OBrowserCapture", 83}, {L"SrtInput", 32},
        {L"Ptz", 41},    {L"video", -1},           {L"VIDEO", -1},
        {L"", -1},       {L" Video", -1},          {L"Video ", -1},
        {L"Vide", -1},   {L"Videos", -1},          {std::wstring_view(L"Video\0", 6), -1},
        {L"L-CORE", -1},
    };
    for (const Case& test : cases)
    {
        const SourceTypeMetadataRecord* row = SourceTypeRegistry::FindByName(test.name);
        // Zero is a real value, that of "Video", so a negative number marks the names that must
        // not be found.
        if (test.expectedValue < 0)
        {
            EXPECT_EQ(row, nullptr) << std::wstring(test.name);
        }
        else
        {
            ASSERT_NE(row, nullptr) << std::wstring(test.name);
            EXPECT_EQ(static_cast<int>(row->value), test.expectedValue);
        }
    }
    EXPECT_EQ(SourceTypeRegistry::FindByName(L"OBrowserCapture"), SourceTypeRegistry::FindByValue(83u));
}

TEST(SourceTypeRegistry, UnassignedValuesAreUnknown)
{
    // The gaps below the highest value come first, then the value just past it, a larger one and
    // the largest that 32 bits hold. The predicates answer false for them.
    for (std::uint32_t value :
         {10u, 11u, 13u, 17u, 18u, 19u, 27u, 28u, 29u, 30u, 36u, 43u, 44u, 90u, 1000u, 4294967295u})
    {
        EXPECT_EQ(SourceTypeRegistry::FindByValue(value), nullptr) << value;
        EXPECT_FALSE(SourceTypeRegistry::IsProviderBacked(value)) << value;
        EXPECT_FALSE(SourceTypeRegistry::IsCoreComposed(value)) << value;
        EXPECT_FALSE(SourceTypeRegistry::SupportsPrivateProperties(value)) << value;
    }
}

TEST(SourceTypeRegistry, PredicatesAnswerPerValue)
{
    struct Case
    {
        std::uint32_t value;
        bool providerBacked;
        bool coreComposed;
        bool privateProperties;
        bool naturalSize;
    };
    // The rows for 10 and 90 are unassigned values, where all four answers are false. Value 21 is
    // the assigned one here without private properties.
    const Case cases[] = {
        {0, true, false, true, true},     {8, true, false, true, true},    {9, true, false, true, false},
        {10, false, false, false, false}, {12, true, false, true, true},   {14, false, true, true, true},
        {15, false, true, true, true},    {21, true, false, false, false}, {33, true, false, true, false},
        {41, true, false, true, false},   {78, true, false, true, true},   {80, true, false, true, true},
        {81, true, false, true, false},   {82, true, false, true, true},   {85, false, true, true, true},
        {86, false, true, true, true},    {87, true, false, true, false},  {89, true, false, true, false},
        {90, false, false, false, false},
    };
    for (const Case& test : cases)
    {
        EXPECT_EQ(SourceTypeRegistry::IsProviderBacked(test.value), test.providerBacked) << test.value;
        EXPECT_EQ(SourceTypeRegistry::IsCoreComposed(test.value), test.coreComposed) << test.value;
        EXPECT_EQ(SourceTypeRegistry::SupportsPrivateProperties(test.value), test.privateProperties) << test.value;
        EXPECT_EQ(SourceTypeRegistry::UsesNaturalSizePlacement(test.value), test.naturalSize) << test.value;
    }
}

TEST(SourceTypeRegistry, ExactlyTheFourCoreLaneKindsAreComposedByTheEngine)
{
    std::set<std::uint32_t> composed;
    std::set<std::uint32_t> naturalSize;
    for (const SourceTypeMetadataRecord& row : SourceTypeRegistry::All())
    {
        // For two booleans, not equal means that exactly one is true, so a row that is both or
        // neither fails.
        EXPECT_NE(SourceTypeRegistry::IsProviderBacked(row.value), SourceTypeRegistry::IsCoreComposed(row.value));
        if (SourceTypeRegistry::IsCoreComposed(row.value))
        {
            composed.insert(static_cast<std::uint32_t>(row.value));
        }
        if (SourceTypeRegistry::UsesNaturalSizePlacement(row.value))
        {
            naturalSize.insert(static_cast<std::uint32_t>(row.value));
        }
    }
    // Whole sets are compared, so a type that wrongly joins fails as well as one that drops out.
    EXPECT_EQ(composed, (std::set<std::uint32_t>{14, 15, 85, 86}));
    EXPECT_EQ(naturalSize, (std::set<std::uint32_t>{0,  1,  2,  3,  4,  5,  6,  7,  8,  12, 14, 15,
                                                    22, 23, 35, 78, 79, 80, 82, 83, 84, 85, 86}));
}

} // namespace
