/*
 * Checks the steps that reshape a loaded table in place: making column names distinct, swapping
 * rows with columns, and picking columns. The functions work on plain tables and definitions
 * without any file, so a test builds its input directly and compares columns and rows afterwards.
 * The two flags in the definition decide whether swapping and picking happen at all.
 */
#include "runtime/integrations/DataTableShaping.h"

#include <gtest/gtest.h>

namespace Orvex::Tests::Integrations
{
namespace
{

using namespace Orvex::Native::Integrations;
using Names = std::vector<std::wstring>;
using Rows = std::vector<std::vector<std::wstring>>;

TEST(DataTableShaping, ColumnNamesAreTrimmedNumberedAndMadeDistinct)
{
    struct Case
    {
        Names in;
        Names out;
    };
    // Names are settled from left to right, and an earlier one keeps its place. In the second case
    // the second A becomes "A 2", so the literal "A 2" after it has to become "A 2 2". A blank
    // name takes its 1-based position, and names that differ in case count as distinct.
    const Case cases[] = {
        {{L"  Name ", L"", L"Name", L"Column 2"}, {L"Name", L"Column 2", L"Name 2", L"Column 2 2"}},
        {{L"A", L"A", L"A 2"}, {L"A", L"A 2", L"A 2 2"}},
        {{L" ", L"\t"}, {L"Column 1", L"Column 2"}},
        {{L"Total", L"Total", L"Total"}, {L"Total", L"Total 2", L"Total 3"}},
        {{L"name", L"Name"}, {L"name", L"Name"}},
    };
    for (const Case& item : cases)
    {
        Names names = item.in;
        MakeColumnNamesUnique(names);
        EXPECT_EQ(names, item.out);
    }
}

TEST(DataTableShaping, ManyEqualNamesGetConsecutiveSuffixesAroundTakenOnes)
{
    Names names(16384, L"x");
    // Suffix 3 is taken before the numbering gets there, so the names run x, x 3, x 2, x 4. From
    // index 3 on, the suffix is the index plus one. Trying suffixes from 2 again for each name
    // would cost about 134 million attempts at this size.
    names[1] = L"x 3";
    MakeColumnNamesUnique(names);
    EXPECT_EQ(names[0], L"x");
    EXPECT_EQ(names[1], L"x 3");
    EXPECT_EQ(names[2], L"x 2");
    EXPECT_EQ(names[3], L"x 4");
    EXPECT_EQ(names.back(), L"x 16384");
}

TEST(DataTableShaping, TransposingMakesOneRowPerColumnAndFillsShortRows)
{
    DataSourceDefinition definition;
    definition.transposeRowsAndColumns = true;

    DataTable table;
    table.columns = {L"A", L"B"};
    // The second row lacks a B value, which must turn into an empty cell in the B row rather than
    // shorten it.
    table.rows = {{L"1", L"2"}, {L"3"}};
    ApplyRowColumnConversionIfRequested(definition, table);
    EXPECT_EQ(table.columns, (Names{L"Field", L"Row 1", L"Row 2"}));
    EXPECT_EQ(table.rows, (Rows{{L"A", L"1", L"3"}, {L"B", L"2", L""}}));

    DataTable noRows;
    noRows.columns = {L"A", L"B"};
    ApplyRowColumnConversionIfRequested(definition, noRows);
    EXPECT_EQ(noRows.columns, (Names{L"Field"}));
    EXPECT_EQ(noRows.rows, (Rows{{L"A"}, {L"B"}}));

    definition.transposeRowsAndColumns = false;
    DataTable untouched;
    untouched.columns = {L"A"};
    untouched.rows = {{L"1"}};
    ApplyRowColumnConversionIfRequested(definition, untouched);
    EXPECT_EQ(untouched.columns, (Names{L"A"}));
    EXPECT_EQ(untouched.rows, (Rows{{L"1"}}));
}

TEST(DataTableShaping, SelectionIsNormalizedInFirstOccurrenceOrder)
{
    DataSourceDefinition definition;
    definition.selectColumns = true;
    // The padded and the plain Price become equal after trimming, so the first position is kept
    // and the blank entry is dropped.
    definition.selectedColumns = {L" Price ", L"", L"Price", L"Name"};
    NormalizeSelectedColumns(definition);
    EXPECT_EQ(definition.selectedColumns, (Names{L"Price", L"Name"}));

    definition.selectColumns = false;
    NormalizeSelectedColumns(definition);
    EXPECT_TRUE(definition.selectedColumns.empty());
}

TEST(DataTableShaping, SelectionFollowsItsOwnOrderAndEmptiesTheTableWhenNothingMatches)
{
    // Builds a fresh table for each case, because ApplySelectedColumns changes its argument.
    const auto table = []
    {
        DataTable t;
        t.columns = {L"Name", L"Price", L"Stock"};
        t.rows = {{L"Pen", L"2", L"7"}, {L"Ink"}};
        return t;
    };
    DataSourceDefinition definition;
    definition.selectColumns = true;

    definition.selectedColumns = {L"Price", L"missing", L"Name"};
    DataTable picked = table();
    ApplySelectedColumns(definition, picked);
    EXPECT_EQ(picked.columns, (Names{L"Price", L"Name"}));
    EXPECT_EQ(picked.rows, (Rows{{L"2", L"Pen"}, {L"", L"Ink"}}));

    // Matching respects case, so "price" finds nothing and the table loses its rows as well as its
    // columns.
    definition.selectedColumns = {L"price"};
    DataTable none = table();
    ApplySelectedColumns(definition, none);
    EXPECT_TRUE(none.columns.empty());
    EXPECT_TRUE(none.rows.empty());

    definition.selectedColumns = {};
    DataTable emptySelection = table();
    ApplySelectedColumns(definition, emptySelection);
    EXPECT_TRUE(emptySelection.columns.empty());
    EXPECT_TRUE(emptySelection.rows.empty());

    definition.selectColumns = false;
    definition.selectedColumns = {L"Price"};
    DataTable off = table();
    ApplySelectedColumns(definition, off);
    EXPECT_EQ(off.columns.size(), 3U);

    definition.selectColumns = true;
    // A table without columns is left alone, even though the selection could not match anything in
    // it.
    DataTable noColumns;
    noColumns.rows = {{L"x"}};
    ApplySelectedColumns(definition, noColumns);
    EXPECT_EQ(noColumns.rows.size(), 1U);
}

} // namespace
} // namespace Orvex::Tests::Integrations
