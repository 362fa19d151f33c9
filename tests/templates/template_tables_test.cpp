/*
 * Checks the built-in palettes, then runs the table compiler as a separate process on small tables
 * written to a temporary folder. Malformed tables must make it exit with 1, name the file and
 * line, and write no output; a good one must turn into C++ source with the expected accessor and
 * rows. RunTool joins the two sides by returning the exit status and everything printed, so a
 * failing check can show the tool's own message.
 */
#include "runtime/motion/templates/TemplateTables.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace Orvex::Native::Motion::Templates::Detail;

TEST(BuiltInTemplateTables, PalettesHoldEightOpaqueSetsOnPanelsOfAlphaF5)
{
    const auto palettes = Palettes();
    // Fatal, since entries up to index 7 are read below.
    ASSERT_EQ(palettes.size(), 8u);
    for (const Palette& p : palettes)
    {
        EXPECT_TRUE(p.Background.starts_with(L"#F5"));
        for (const std::wstring_view colour : {p.Surface, p.Accent, p.AccentTint, p.Foreground, p.MutedForeground})
        {
            EXPECT_TRUE(colour.starts_with(L"#FF"));
            // Nine characters are the # and eight hex digits, alpha first.
            EXPECT_EQ(colour.size(), 9u);
        }
    }
    // The one light set: dark text on a light panel.
    EXPECT_EQ(palettes[1].Background, L"#F5F5F1E8");
    EXPECT_EQ(palettes[1].Foreground, L"#FF202127");
    EXPECT_EQ(palettes[0].Accent, L"#FF57D6C7");
    EXPECT_EQ(palettes[7].MutedForeground, L"#FFD9C8D4");
}

// A status of -1 means that the tool could not be started or did not exit normally, which keeps it
// apart from the tool's own 1 for a bad table.
struct ToolRun
{
    int status = -1;
    std::string output;
};

// The single quotes keep paths with spaces whole, as the case names below contain them. Standard
// error is merged into standard output because popen reads only the latter.
ToolRun RunTool(const fs::path& tables, const fs::path& output)
{
    const std::string command =
        std::string("'") + ORVEX_TEMPLATE_TABLE_TOOL + "' '" + tables.string() + "' '" + output.string() + "' 2>&1";
    ToolRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
    {
        return run;
    }
    char buffer[512];
    // A line longer than the buffer arrives in pieces, and appending joins them again.
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
    {
        run.output += buffer;
    }
    const int status = ::pclose(pipe);
    // pclose returns a wait status, not an exit code, so the code has to be extracted and is valid
    // only after a normal exit.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(BuiltInTemplateTables, TheToolNamesFileAndLineOfAMalformedTable)
{
    // Each heading is a column name and its type. The cases show the suffixes at work: a value may
    // not repeat under "!", and a colour may be empty under "?".
    const std::string header = "Name:text!\tSize:number\tCount:int\tShown:flag\tFill:colour\tStroke:colour?\n";
    const struct
    {
        const char* name;
        std::string rows;
        std::string reason;
    } cases[] = {
        {"too few cells", "A\t1\t2\t1\t#FF000000\t\nB\t1\t2\t1\t#FF000000\n", ":3: 5 cells where the table has 6"},
        {"not a number", "A\t1,5\t2\t1\t#FF000000\t\n", ":2: column Size: \"1,5\" is not a finite number"},
        {"not finite", "A\t1e400\t2\t1\t#FF000000\t\n", ":2: column Size: \"1e400\" is not a finite number"},
        {"not whole", "A\t1\t2.5\t1\t#FF000000\t\n", ":2: column Count: \"2.5\" is not a whole number"},
        {"flag of 2", "A\t1\t2\t2\t#FF000000\t\n", ":2: column Shown: a flag is 0 or 1"},
        {"lower-case colour", "A\t1\t2\t1\t#ff000000\t\n", ":2: column Fill: \"#ff000000\" is not a colour"},
        {"empty colour", "A\t1\t2\t1\t\t\n", ":2: column Fill: \"\" is not a colour"},
        {"short colour", "A\t1\t2\t1\t#FF000000\t#FFF\n", ":2: column Stroke: \"#FFF\" is not a colour"},
        {"repeated name", "A\t1\t2\t1\t#FF000000\t\n\nA\t3\t4\t0\t#FF000000\t\n", ":4: column Name: \"A\" is repeated"},
    };
    Orvex::Tests::TemporaryFolder folder;
    for (const auto& c : cases)
    {
        const fs::path tables = folder.Path() / c.name;
        fs::create_directories(tables);
        const fs::path table = tables / "Sample.tsv";
        // The temporary stream closes at the end of this statement, so the table is fully written
        // before the tool opens it.
        std::ofstream(table, std::ios::binary) << header << c.rows;
        const fs::path output = folder.Path() / (std::string(c.name) + ".cpp");
        const ToolRun run = RunTool(tables, output);
        EXPECT_EQ(run.status, 1) << c.name << ": " << run.output;
        EXPECT_NE(run.output.find(table.string() + c.reason), std::string::npos) << c.name << ": " << run.output;
        // A rejected table must leave no file that a later build step could pick up.
        EXPECT_FALSE(fs::exists(output)) << c.name;
    }

    // A good table compiles to its accessor: texts as wide literals with line feeds,
    // numbers in the C locale's notation, flags as Booleans.
    const fs::path tables = folder.Path() / "good";
    fs::create_directories(tables);
    // The first cell holds a backslash followed by n, not a real line break, and the two bytes C3
    // A9 are UTF-8 for U+00E9. The generated literal must contain the line feed escape and that
    // code point.
    std::ofstream(tables / "Sample.tsv", std::ios::binary)
        << header << "Two\\nLines \xC3\xA9\t0.5\t-3\t1\t#FF000000\t\n\"Q\"\t12\t4\t0\t#80FFFFFF\t#FF00FF00\n";
    const fs::path output = folder.Path() / "good.cpp";
    const ToolRun run = RunTool(tables, output);
    ASSERT_EQ(run.status, 0) << run.output;
    std::ifstream in(output);
    const std::string generated((std::istreambuf_iterator<char>(in)), {});
    // The table's file name, Sample, supplies both the row type and the plural accessor.
    EXPECT_NE(generated.find("std::span<const Sample> Samples()"), std::string::npos) << generated;
    EXPECT_NE(generated.find("{L\"Two\\nLines \\U000000E9\", 0.5, -3, true, L\"#FF000000\", L\"\"}"), std::string::npos)
        << generated;
    // Quotes inside a cell are escaped, and the whole number 12 in a number column becomes 12.0
    // while the int column keeps a plain 4.
    EXPECT_NE(generated.find("{L\"\\\"Q\\\"\", 12.0, 4, false, L\"#80FFFFFF\", L\"#FF00FF00\"}"), std::string::npos)
        << generated;
}

} // namespace
