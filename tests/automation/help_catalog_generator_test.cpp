// The help catalog generator on small source folders: what it accepts, how it reads
// the markup, and each refusal naming the file and the line.

#include "tests/automation/help_catalog_sections.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

struct Row
{
    std::string id;
    std::string section;
    std::string title;
};

// The table and the article files are kept apart and nothing ties them together, so a test can
// break one side alone, for instance by dropping a file whose row remains.
struct Sources
{
    std::vector<Row> rows;
    std::map<std::string, std::string> files; // id -> source text
};

// A complete catalog of the right shape: each section's feature pages, then one
// workflow page.
Sources ValidSources()
{
    Sources sources;
    sources.rows = {{"getting-started.md", "", "Getting started"},
                    {"menus-and-navigation.md", "", "Menus"},
                    {"keyboard-shortcuts.md", "", "Keys"},
                    {"faq.md", "Frequently Asked Questions", "Frequently Asked Questions"}};
    // The FAQ is the fourth top-level row above; the other sections follow it.
    for (const OrvexHelpCatalogTest::SectionRow& section : OrvexHelpCatalogTest::kSectionTable)
    {
        // The FAQ is the one section with an empty area. Without this skip it would be added a
        // second time.
        if (std::string(section.area).empty())
        {
            continue;
        }
        const std::string name = section.name;
        const std::string area = section.area;
        const std::size_t count = section.count;
        // One article fewer than the count, since the workflow page after the loop is the last.
        // Replay with 14 gets features/replay-page-0.md to features/replay-page-12.md and then
        // workflows/replay/how-to-work.md. Writing index + 1 on the left avoids subtracting from
        // an unsigned count.
        for (std::size_t index = 0; index + 1 < count; ++index)
        {
            sources.rows.push_back({"features/" + area + "-page-" + std::to_string(index) + ".md", name,
                                    name + " page " + std::to_string(index)});
        }
        sources.rows.push_back({"workflows/" + area + "/how-to-work.md", name, "How do I work in " + name + "?"});
    }
    for (const Row& row : sources.rows)
    {
        sources.files[row.id] = "# " + row.title + "\n\nA lead.\n";
    }
    return sources;
}

// An unknown id gives rows.size(), one past the last row. The callers index with the result
// directly, so they must ask for an id that ValidSources creates.
std::size_t RowOf(const Sources& sources, const std::string& id)
{
    for (std::size_t index = 0; index < sources.rows.size(); ++index)
    {
        if (sources.rows[index].id == id)
        {
            return index;
        }
    }
    return sources.rows.size();
}

class HelpCatalogGenerator : public ::testing::Test
{
public:
    // This and Table are public because the lambdas in the fault table call them through a
    // reference to the fixture class, where protected members would be out of reach.
    std::string Article(const std::string& id) const { return (folder_ / "help" / "articles" / id).string(); }
    std::string Table() const { return (folder_ / "help" / "catalog.tsv").string(); }

protected:
    void SetUp() override
    {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        folder_ = fs::temp_directory_path() / ("orvex-help-generator-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Writes the sources, runs the generator; its exit status, with its messages in
    // `diagnostics` and the generated unit in `output`.
    int Generate(const Sources& sources, std::string& diagnostics, std::string& output)
    {
        // Each call starts from an empty folder. Otherwise a second call in the same test would
        // find articles its sources no longer list, or read the unit that the previous run
        // generated.
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "help" / "articles");
        {
            // The surrounding braces close the stream, and so flush the table to disk, before the
            // generator starts. Binary mode keeps the line feeds exactly as written.
            std::ofstream table(folder_ / "help" / "catalog.tsv", std::ios::binary);
            for (std::size_t index = 0; index < sources.rows.size(); ++index)
            {
                const Row& row = sources.rows[index];
                table << index + 1 << '\t' << row.id << '\t' << row.section << '\t' << row.title << '\n';
            }
        }
        for (const auto& [id, text] : sources.files)
        {
            const fs::path path = folder_ / "help" / "articles" / id;
            // Ids contain folders, such as workflows/replay/, which must exist before the file can
            // be opened.
            fs::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << text;
        }
        const fs::path unit = folder_ / "HelpCatalog.generated.cpp";
        const fs::path log = folder_ / "log.txt";
        // Every path is quoted for the shell, and the generator's standard error goes to the log
        // file, which is read back as the diagnostics.
        const std::string command = std::string("\"") + ORVEX_TEST_PYTHON + "\" \"" +
                                    ORVEX_TEST_HELP_CATALOG_GENERATOR + "\" \"" + (folder_ / "help").string() +
                                    "\" \"" + unit.string() + "\" 2>\"" + log.string() + "\"";
        const int status = std::system(command.c_str());
        std::ostringstream logText;
        logText << std::ifstream(log).rdbuf();
        diagnostics = logText.str();
        std::ostringstream unitText;
        // A refused run may leave no unit at all. The output is then an empty string, which the
        // fault test checks for.
        if (fs::exists(unit))
        {
            unitText << std::ifstream(unit).rdbuf();
        }
        output = unitText.str();
        // std::system returns a wait status, not the exit code, so it has to be unpacked. The -1
        // stands for a shell that did not exit normally and matches neither the 0 nor the 1 the
        // tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path folder_;
};

TEST_F(HelpCatalogGenerator, WritesConstantLiteralsFromTheMarkup)
{
    Sources sources = ValidSources();
    // The sample links to keyboard-shortcuts.md twice, and the expected links list repeats it, in
    // source order and across body, table and related help. README.md is a permitted target
    // although it has no row.
    sources.files["menus-and-navigation.md"] =
        "# Menus\n\nFirst line with [Replay](features/replay-page-0.md).\nSecond line \xC2\xB7 caf\xC3\xA9.\n\n"
        "## Main menus\n\n| Menu | What you can do |\n|---|:---:|\n| File \\| Edit | [Keys](keyboard-shortcuts.md) "
        "|\n\n"
        "## Related help\n\n[Keys](keyboard-shortcuts.md) \xC2\xB7 [Manual contents](README.md)\n";
    std::string diagnostics;
    std::string output;
    ASSERT_EQ(Generate(sources, diagnostics, output), 0) << diagnostics;
    // The size is the sum of the section table, 729, plus the three articles without a section.
    // The 17 below counts the sections, the FAQ included.
    EXPECT_NE(output.find("constinit const HelpArticle kArticles[732] = {"), std::string::npos);
    EXPECT_NE(output.find("constinit const std::string_view kSections[17] = {"), std::string::npos);
    // The document, as its C++ literal spells it: the body's lines joined by an escaped
    // line feed, links reduced to their text, the separator row skipped, "\|" kept as
    // the escaped bar of its cell, non-ASCII bytes as they are (octal in the literal).
    const std::vector<std::string> fragments = {
        R"({\"kind\":\"body\",\"text\":\"First line with Replay.\\nSecond line \302\267 caf\303\251.\"})",
        R"({\"kind\":\"heading\",\"text\":\"Main menus\"})",
        R"({\"kind\":\"table\",\"text\":\"Menu | What you can do\",\"cells\":[\"Menu\",\"What you can do\"]},)"
        R"({\"kind\":\"table\",\"text\":\"File \\\\| Edit | Keys\",\"cells\":[\"File \\\\| Edit\",\"Keys\"]})",
        R"(\"links\":[{\"title\":\"Replay\",\"id\":\"features/replay-page-0.md\"},{\"title\":\"Keys\",\"id\":)"
        R"(\"keyboard-shortcuts.md\"},{\"title\":\"Keys\",\"id\":\"keyboard-shortcuts.md\"},{\"title\":)"
        R"(\"Manual contents\",\"id\":\"README.md\"}],\"sha256\":\")",
        // The plain text: one line per table row, real line feeds.
        R"("Main menus\n")"
        "\n        "
        R"("Menu | What you can do\n")",
    };
    // The fragments are raw strings, so their backslashes are compared literally. The one
    // backslash before the bar in the source is doubled by JSON and doubled again by the C++
    // literal, which gives the four seen in the table cell.
    for (const std::string& fragment : fragments)
    {
        EXPECT_NE(output.find(fragment), std::string::npos) << fragment;
    }
    // The sample's separator row begins with exactly these characters, so they would turn up if
    // the row had been taken for data.
    EXPECT_EQ(output.find("|---|"), std::string::npos);
}

TEST_F(HelpCatalogGenerator, RefusesEachFaultNamingItsFileAndLine)
{
    struct Case
    {
        const char* name;
        std::function<void(Sources&)> change;
        // A function and not a string, because the messages contain paths in the folder that the
        // fixture picks at run time.
        std::function<std::string(const HelpCatalogGenerator&)> expected;
    };
    const std::vector<Case> cases = {
        {"duplicate id", [](Sources& s) { s.rows[5].id = s.rows[4].id; },
         [](const HelpCatalogGenerator& g)
         { return g.Table() + ":6: the id features/start-page-0.md repeats line 5"; }},
        {"id outside the forms",
         [](Sources& s)
         {
             // The renamed row also gets a file with the right title, so the row itself lacks
             // nothing but a permitted id.
             s.rows[5].id = "features/Start_Page.md";
             s.files[s.rows[5].id] = "# " + s.rows[5].title + "\n\nA lead.\n";
         },
         [](const HelpCatalogGenerator& g)
         { return g.Table() + ":6: the id features/Start_Page.md is neither features/NAME.md nor"; }},
        {"workflow of another area",
         [](Sources& s)
         {
             const std::size_t row = RowOf(s, "workflows/replay/how-to-work.md");
             s.rows[row].id = "workflows/guests/how-to-work-too.md";
             s.files[s.rows[row].id] = "# " + s.rows[row].title + "\n\nA lead.\n";
         },
         [](const HelpCatalogGenerator& g)
         {
             return g.Table() + ":389: the id workflows/guests/how-to-work-too.md names the area 'guests'; section "
                                "'Replay' has 'replay'";
         }},
        {"link to no article",
         [](Sources& s) { s.files["features/start-page-1.md"] += "\n[Gone](features/gone.md)\n"; },
         [](const HelpCatalogGenerator& g)
         {
             return g.Article("features/start-page-1.md") +
                    ":5: the link target features/gone.md is neither an article nor README.md";
         }},
        {"section count",
         [](Sources& s)
         {
             // The file goes first because its key is read from the last row, which pop_back then
             // destroys. Removing both leaves the section one short, 159 instead of 160, without a
             // missing or stray file.
             s.files.erase(s.rows.back().id);
             s.rows.pop_back();
         },
         [](const HelpCatalogGenerator& g)
         { return g.Table() + ": section 'Visual effects' holds 159 articles instead of 160"; }},
        {"section out of its place", [](Sources& s) { s.rows[4].section = "Replay"; },
         [](const HelpCatalogGenerator& g)
         { return g.Table() + ":5: section 'Replay' where the catalog has 'Getting started & account'"; }},
        {"title differs", [](Sources& s) { s.files["features/start-page-2.md"] = "# Another title\n\nA lead.\n"; },
         [](const HelpCatalogGenerator& g)
         {
             return g.Article("features/start-page-2.md") +
                    ":1: the title 'Another title' differs from 'Getting started & account page 2' of " + g.Table() +
                    ":7";
         }},
        {"feature after workflow",
         [](Sources& s)
         {
             const std::size_t row = RowOf(s, "workflows/replay/how-to-work.md");
             std::swap(s.rows[row], s.rows[row - 1]);
         },
         [](const HelpCatalogGenerator& g)
         {
             return g.Table() + ":389: the feature page features/replay-page-12.md follows the workflow page "
                                "workflows/replay/how-to-work.md of its section";
         }},
        {"file the table lacks", [](Sources& s) { s.files["features/stray.md"] = "# Stray\n\nA lead.\n"; },
         [](const HelpCatalogGenerator& g)
         { return g.Article("features/stray.md") + ": the article features/stray.md is not in " + g.Table(); }},
        {"missing file", [](Sources& s) { s.files.erase("features/start-page-3.md"); },
         [](const HelpCatalogGenerator& g)
         { return g.Table() + ":8: the article features/start-page-3.md has no file"; }},
        {"no final line feed", [](Sources& s) { s.files["faq.md"] = "# Frequently Asked Questions\n\nA lead."; },
         [](const HelpCatalogGenerator& g) { return g.Article("faq.md") + ":3: does not end with a line feed"; }},
        {"no title line", [](Sources& s) { s.files["faq.md"] = "Frequently Asked Questions\n\nA lead.\n"; },
         [](const HelpCatalogGenerator& g) { return g.Article("faq.md") + ":1: line 1 must be \"# \" and the title"; }},
        {"no block", [](Sources& s) { s.files["faq.md"] = "# Frequently Asked Questions\n\n"; },
         [](const HelpCatalogGenerator& g) { return g.Article("faq.md") + ":1: has no block after its title"; }},
        {"tab in a block", [](Sources& s) { s.files["faq.md"] = "# Frequently Asked Questions\n\nA\tlead.\n"; },
         [](const HelpCatalogGenerator& g) { return g.Article("faq.md") + ":3: holds the control character U+0009"; }},
        {"table line with three fields", [](Sources& s) { s.rows[9].title += "\textra"; },
         [](const HelpCatalogGenerator& g) { return g.Table() + ":10: 5 fields instead of 4"; }},
    };
    for (const Case& item : cases)
    {
        // Every case changes its own fresh copy of the valid catalog, so the faults do not pile
        // up.
        Sources sources = ValidSources();
        item.change(sources);
        std::string diagnostics;
        std::string output;
        // Exactly 1 is expected, so a generator that fails to start or ends with another status
        // does not count as a refusal.
        EXPECT_EQ(Generate(sources, diagnostics, output), 1) << item.name;
        // A substring search, since some expected texts stop in mid-sentence and other messages
        // may stand around them.
        EXPECT_NE(diagnostics.find(item.expected(*this)), std::string::npos)
            << item.name << "\nexpected: " << item.expected(*this) << "\ngot:\n"
            << diagnostics;
        EXPECT_TRUE(output.empty()) << item.name;
    }
}

TEST_F(HelpCatalogGenerator, AcceptsTheOneWorkflowPageAmongTheGuestFeaturePages)
{
    Sources sources = ValidSources();
    // This page has further feature pages after it, so the replacement puts a workflow page in the
    // middle of them, an order the generator refuses elsewhere.
    const std::size_t row = RowOf(sources, "features/guests-page-3.md");
    // The old file must go before the id is overwritten, because the id is its key. Left behind,
    // it would be an article that the table lacks.
    sources.files.erase(sources.rows[row].id);
    sources.rows[row].id = "workflows/guests/how-to-spotlight-a-guest-or-source.md";
    sources.files[sources.rows[row].id] = "# " + sources.rows[row].title + "\n\nA lead.\n";
    std::string diagnostics;
    std::string output;
    EXPECT_EQ(Generate(sources, diagnostics, output), 0) << diagnostics;

    // Any other how-to page there is refused.
    sources.files.erase(sources.rows[row].id);
    sources.rows[row].id = "workflows/guests/how-to-spotlight.md";
    sources.files[sources.rows[row].id] = "# " + sources.rows[row].title + "\n\nA lead.\n";
    EXPECT_EQ(Generate(sources, diagnostics, output), 1);
    // The refusal names the row after the changed one: the how-to page is taken as the start of
    // the workflow pages, and features/guests-page-4.md is the first feature page to follow it.
    EXPECT_NE(diagnostics.find("the feature page features/guests-page-4.md follows the workflow page "
                               "workflows/guests/how-to-spotlight.md"),
              std::string::npos)
        << diagnostics;
}

} // namespace
