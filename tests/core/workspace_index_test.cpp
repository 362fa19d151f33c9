#include "runtime/core/workspace/WorkspaceIndex.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

struct Row
{
    std::wstring id;
    std::wstring owner;
};

struct OwnerAndId
{
    std::pair<std::wstring_view, std::wstring_view> operator()(const Row& row) const noexcept
    {
        return {row.owner, row.id};
    }
};

struct OwnerOf
{
    std::wstring_view operator()(const Row& row) const noexcept { return row.owner; }
};

// What the linear finders answer: the first row with the id, or none.
const Row* FirstWithId(const std::vector<Row>& rows, std::wstring_view id)
{
    for (const Row& row : rows)
    {
        if (row.id == id)
        {
            return &row;
        }
    }
    return nullptr;
}

const Row* FirstWithKey(const std::vector<Row>& rows, std::wstring_view owner, std::wstring_view id)
{
    for (const Row& row : rows)
    {
        if (row.owner == owner && row.id == id)
        {
            return &row;
        }
    }
    return nullptr;
}

std::wstring Name(const wchar_t* prefix, unsigned number)
{
    return prefix + std::to_wstring(number);
}

// A long run of appends, removals and id changes over a small set of ids, so that ids
// repeat, the slots grow several times and removals move positions: after each change,
// told as the index asks, every id finds what the linear finder finds.
TEST(WorkspaceIndex, FindsTheFirstRecordOfEveryKeyAfterAppendsRemovalsAndIdChanges)
{
    constexpr unsigned kIds = 40;
    constexpr unsigned kOwners = 3;
    std::mt19937 random(20240601);
    std::vector<Row> rows;
    RecordIndex<Row> byId(rows);
    RecordIndex<Row, OwnerAndId> byKey(rows);
    for (int step = 0; step < 800; ++step)
    {
        const unsigned action = random() % 10;
        if (action < 7 || rows.empty())
        {
            rows.push_back(Row{Name(L"id_", random() % kIds), Name(L"own_", random() % kOwners)});
            byId.Added();
            byKey.Added();
        }
        else if (action < 9)
        {
            rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(random() % rows.size()));
            byId.Rebuild();
            byKey.Rebuild();
        }
        else
        {
            rows[random() % rows.size()].id = Name(L"id_", random() % kIds);
            byId.Rebuild();
            byKey.Rebuild();
        }
        for (unsigned id = 0; id <= kIds; ++id)
        {
            const std::wstring text = Name(L"id_", id);
            ASSERT_EQ(byId.Find(text), FirstWithId(rows, text)) << "step " << step << " id " << id;
            for (unsigned owner = 0; owner < kOwners; ++owner)
            {
                const std::wstring ownerText = Name(L"own_", owner);
                ASSERT_EQ(byKey.Find({ownerText, text}), FirstWithKey(rows, ownerText, text))
                    << "step " << step << " id " << id << " owner " << owner;
            }
        }
    }
    EXPECT_EQ(byId.Find(L""), nullptr);
    EXPECT_EQ(byId.PositionOf(L"id_missing"), byId.npos);
}

// Appends since the last build that grow the table past several sizes stay findable.
TEST(WorkspaceIndex, RecordsAppendedInOneBatchAreFoundAfterOneAdded)
{
    std::vector<Row> rows{{L"first", L""}};
    RecordIndex<Row> index(rows);
    for (unsigned i = 0; i < 1000; ++i)
    {
        rows.push_back(Row{Name(L"row_", i), L""});
    }
    rows.push_back(Row{L"first", L"second copy"});
    index.Added();
    for (unsigned i = 0; i < 1000; ++i)
    {
        ASSERT_EQ(index.PositionOf(Name(L"row_", i)), i + 1) << i;
    }
    EXPECT_EQ(index.PositionOf(L"first"), 0u);
}

// The first positions found while indexing are those a lookup of each record's key
// answers: ids repeat at random, so most rows point at an earlier one.
TEST(WorkspaceIndex, FirstPositionsFoundWhileIndexingAreThoseOfTheFirstRecordOfEachKey)
{
    std::mt19937 random(7);
    std::vector<Row> rows;
    for (unsigned i = 0; i < 600; ++i)
    {
        rows.push_back(Row{Name(L"id_", random() % 150), L""});
    }
    rows.push_back(Row{L"", L""});
    rows.push_back(Row{L"", L""});
    std::vector<std::size_t> firstOf{99, 98};
    const RecordIndex<Row> index(rows, firstOf);
    ASSERT_EQ(firstOf.size(), rows.size());
    for (std::size_t position = 0; position < rows.size(); ++position)
    {
        ASSERT_EQ(&rows[firstOf[position]], FirstWithId(rows, rows[position].id)) << position;
        ASSERT_EQ(index.PositionOf(rows[position].id), firstOf[position]) << position;
    }
    std::vector<Row> none;
    std::vector<std::size_t> empty{1};
    EXPECT_EQ(RecordIndex<Row>(none, empty).PositionOf(L"id_1"), RecordIndex<Row>::npos);
    EXPECT_TRUE(empty.empty());
}

TEST(WorkspaceIndex, GroupsHoldThePositionsOfEachKeyInVectorOrder)
{
    const std::vector<Row> rows{{L"a", L"x"}, {L"b", L"y"}, {L"c", L"x"}, {L"d", L""}, {L"e", L"x"}};
    const RecordGroups<Row, OwnerOf> groups(rows);
    EXPECT_EQ(groups.PositionsOf(L"x"), (std::vector<std::size_t>{0, 2, 4}));
    EXPECT_EQ(groups.PositionsOf(L"y"), (std::vector<std::size_t>{1}));
    EXPECT_EQ(groups.PositionsOf(L""), (std::vector<std::size_t>{3}));
    EXPECT_TRUE(groups.PositionsOf(L"z").empty());
}

} // namespace
} // namespace Orvex::Native::Core
