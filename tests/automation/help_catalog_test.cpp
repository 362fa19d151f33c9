// The offline help catalog as generated from its sources, and its search and paged
// reading. The catalog checks run over all 732 articles, one check per rule.

#include "automation/src/HelpCatalog.h"
#include "automation/src/HelpCatalogData.h"

#include "foundation/json/Json.h"

#include "tests/automation/help_catalog_sections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Automation;
using Help::Detail::HelpArticle;
using Help::Detail::kArticles;
namespace Core = Orvex::Native::Core;
using Core::Security::JsonValue;

// Parses a JSON text for the checks below. A parse failure is recorded with the first 200 bytes of
// the text, but it does not stop the test: the caller still gets a value, and the accessors below
// turn missing members into fallbacks that the comparisons then report.
JsonValue Parse(std::string_view json)
{
    JsonValue value;
    std::wstring error;
    EXPECT_TRUE(Core::Security::ParseJson(json, value, error, Core::Security::kDefaultJsonMaxBytes))
        << std::string(json.substr(0, 200));
    return value;
}

std::string StringAt(const JsonValue& value, std::string_view name)
{
    const std::string* text = Core::Security::JsonString(value.Find(name));
    return text == nullptr ? std::string("<none>") : *text;
}

// The totals and offsets read through this are zero or more, so -1 marks a missing number without
// clashing with a real one.
std::int64_t IntegerAt(const JsonValue& value, std::string_view name)
{
    const std::int64_t* number = Core::Security::JsonInteger(value.Find(name));
    return number == nullptr ? -1 : *number;
}

// Folds "no boolean found" and "false" into one answer, so a true result proves that the member is
// there.
bool BooleanAt(const JsonValue& value, std::string_view name)
{
    const bool* flag = Core::Security::JsonBoolean(value.Find(name));
    return flag != nullptr && *flag;
}

// Returns a reference into the given value, so the parsed document has to outlive it. Callers
// therefore keep the result of Parse in a named variable before they loop over one of its arrays.
const JsonValue::Array& ArrayAt(const JsonValue& value, std::string_view name)
{
    // Static, because the reference handed back on a miss must stay valid after the function
    // returns.
    static const JsonValue::Array empty;
    const JsonValue::Array* array = Core::Security::JsonArrayValue(value.Find(name));
    return array == nullptr ? empty : *array;
}

// Keeps the order of the result, which the paging and ranking tests compare with catalog order.
std::vector<std::string> Ids(const JsonValue& result)
{
    std::vector<std::string> ids;
    for (const JsonValue& article : ArrayAt(result, "articles"))
    {
        ids.push_back(StringAt(article, "id"));
    }
    return ids;
}

// Linear search by exact id. A miss gives the article count, one past the last valid index, so
// callers test for it before they index.
std::size_t Position(std::string_view id)
{
    for (std::size_t index = 0; index < Help::Detail::kArticleCount; ++index)
    {
        if (kArticles[index].id == id)
        {
            return index;
        }
    }
    return Help::Detail::kArticleCount;
}

// Throws on an unknown id because there is no article to refer to. GoogleTest reports the
// exception as a failure of the running test, so a renamed article shows up by name and not as a
// read past the array.
const HelpArticle& ArticleNamed(std::string_view id)
{
    const std::size_t position = Position(id);
    if (position == Help::Detail::kArticleCount)
    {
        throw std::logic_error("no article " + std::string(id));
    }
    return kArticles[position];
}

using OrvexHelpCatalogTest::kSectionTable;
using OrvexHelpCatalogTest::SectionRow;

// Walks the catalog once with a running position, proving that sections are contiguous runs in the
// order of the section table, with no article left over between or after them.
TEST(HelpCatalog, SectionsHoldTheirArticlesInOrderAfterTheThreeTopLevelPages)
{
    ASSERT_EQ(std::size(kArticles), 732u);
    const std::vector<std::string> topLevel = {"getting-started.md", "menus-and-navigation.md",
                                               "keyboard-shortcuts.md"};
    for (std::size_t index = 0; index < topLevel.size(); ++index)
    {
        EXPECT_EQ(kArticles[index].id, topLevel[index]);
        EXPECT_EQ(kArticles[index].section, "");
    }
    // Starts at 3, behind the top-level pages, and is not reset between sections: each section
    // begins where the one before it ended.
    std::size_t position = topLevel.size();
    for (std::size_t section = 0; section < std::size(kSectionTable); ++section)
    {
        EXPECT_EQ(Help::Detail::kSections[section], kSectionTable[section].name);
        for (std::size_t index = 0; index < kSectionTable[section].count; ++index, ++position)
        {
            // Stops the test before an index past the array when the table's counts add up to too
            // many. Counts that add up to too few are caught by the equality after the loops.
            ASSERT_LT(position, std::size(kArticles));
            EXPECT_EQ(kArticles[position].section, kSectionTable[section].name) << kArticles[position].id;
        }
    }
    EXPECT_EQ(position, std::size(kArticles));
    // Index 3 is the first place after the top-level pages, so the questions page opens the first
    // section.
    EXPECT_EQ(kArticles[3].id, "faq.md");
    EXPECT_EQ(kArticles[3].title, "Frequently Asked Questions");
}

// Checks the shape of ids and, in the same pass, that a section's feature pages stand before its
// how-to pages. It relies on sections being contiguous, which the test above establishes.
TEST(HelpCatalog, IdsFollowTheirFormsAndFeaturePagesComeFirstInEachSection)
{
    // Lowercase words and digits joined by single hyphens. As the whole id must match, a leading,
    // trailing or doubled hyphen is refused.
    const std::regex feature("features/[a-z0-9]+(-[a-z0-9]+)*\\.md");
    // The first group captures the folder, which is compared with the area that the section table
    // gives for the article's section.
    const std::regex workflow("workflows/([a-z]+)/how-to-[a-z0-9]+(-[a-z0-9]+)*\\.md");
    std::map<std::string, std::string> areas;
    for (const SectionRow& row : kSectionTable)
    {
        areas[row.name] = row.area;
    }
    std::set<std::string_view> ids;
    std::map<std::string_view, std::string_view> firstWorkflow;
    // Begins at 4 because the three top-level pages and faq.md have neither a features nor a
    // workflows folder and would match neither form.
    for (std::size_t index = 4; index < std::size(kArticles); ++index)
    {
        const HelpArticle& article = kArticles[index];
        EXPECT_TRUE(ids.insert(article.id).second) << "repeated " << article.id;
        // Both limits count bytes, not characters, since size() is taken on UTF-8 text.
        EXPECT_LE(article.id.size(), 61u) << article.id;
        EXPECT_LE(article.title.size(), 76u) << article.id;
        const std::string id(article.id);
        std::smatch match;
        if (std::regex_match(id, match, workflow))
        {
            // A section missing from the table makes the map lookup yield an empty area. That
            // can't equal the captured folder, which has at least one letter, so the check fails
            // as wanted.
            EXPECT_EQ(match[1].str(), areas[std::string(article.section)]) << id;
            // This page is left out of the ordering record. Were it entered, the feature pages
            // that follow it in its section would be reported as misplaced.
            if (id != "workflows/guests/how-to-spotlight-a-guest-or-source.md")
            {
                // emplace keeps an existing entry, so the map holds the first how-to page of each
                // section, and that is the one named in the failure message.
                firstWorkflow.emplace(article.section, article.id);
            }
        }
        else
        {
            EXPECT_TRUE(std::regex_match(id, feature)) << id;
            // Once a how-to page has been recorded for the section, a later feature page there
            // fails.
            EXPECT_EQ(firstWorkflow.count(article.section), 0u) << id << " follows " << firstWorkflow[article.section];
        }
    }
    // The one how-to page among the feature pages of "Guests & chat" stands where its
    // section places it.
    const std::size_t spotlight = Position("workflows/guests/how-to-spotlight-a-guest-or-source.md");
    // Must come before the neighbour checks: with the page missing, the index would be the article
    // count and the lookups beside it would leave the array.
    ASSERT_LT(spotlight, std::size(kArticles));
    EXPECT_EQ(kArticles[spotlight - 1].id, "features/dynamic-guest-screen.md");
    EXPECT_EQ(kArticles[spotlight + 1].id, "features/guest-identity-graphics.md");
    EXPECT_EQ(ArticleNamed(Help::AgentGuideId).section, "Getting started & account");
}

// Pins single articles to fixed places, so inserting or moving a page near the front of the
// catalog means updating this table.
TEST(HelpCatalog, NamedArticlesStandAtTheirPlaces)
{
    // Positions are 1-based, as the catalog table counts them.
    const std::vector<std::pair<std::size_t, std::string_view>> places = {
        {5, "features/mcp-agent-guide.md"},
        {6, "features/download-and-install.md"},
        {7, "features/first-launch-and-permissions.md"},
        {8, "features/help-and-diagnostics.md"},
        {9, "features/in-app-help.md"},
        {10, "features/local-diagnostics-settings.md"},
        {11, "features/updates-and-release-notes.md"},
        {12, "features/workspace-after-update.md"},
        {13, "workflows/start/how-to-choose-starter-scenes.md"},
        {14, "workflows/start/how-to-first-setup.md"},
        {15, "workflows/start/how-to-get-support.md"},
        {16, "workflows/start/how-to-install-linux.md"},
        {17, "workflows/start/how-to-install-macos.md"},
        {18, "workflows/start/how-to-install-windows.md"},
        {19, "workflows/start/how-to-update.md"},
        {20, "workflows/start/how-to-workspace-after-update.md"},
        {21, "features/preferences.md"},
        {22, "features/settings-advanced.md"},
        {25, "features/settings-general.md"},
    };
    for (const auto& [position, id] : places)
    {
        // The table's 5 is index 4, the place right after faq.md at index 3.
        EXPECT_EQ(kArticles[position - 1].id, id) << "position " << position;
    }
    // For these ids mere presence counts; their places are left free.
    for (const std::string_view id : {"features/scene-zoom.md", "workflows/workspace/how-to-clone-scene.md",
                                      "features/scene-clones.md", "features/ai-assistant.md"})
    {
        EXPECT_LT(Position(id), std::size(kArticles)) << id;
    }
}

// Compares the three forms of an article held in the catalog: the record's own fields, its compact
// JSON document and its plain text. The document is checked as raw bytes for layout and as parsed
// JSON for content.
TEST(HelpCatalog, EveryDocumentMatchesItsRecordItsTextAndItsLinks)
{
    // Lives outside the loop so that digests are compared across the whole catalog.
    std::set<std::string> digests;
    const std::regex hex("[0-9a-f]{64}");
    for (const HelpArticle& article : kArticles)
    {
        SCOPED_TRACE(std::string(article.id));
        const JsonValue document = Parse(article.document);
        // Keys in their fixed order, compact, with only the three escapes.
        const std::string prefix = "{\"id\":\"" + std::string(article.id) + "\",\"title\":";
        // The id is pasted in unescaped, which works because the id forms contain no character
        // that JSON escapes.
        EXPECT_EQ(article.document.substr(0, prefix.size()), prefix);
        EXPECT_EQ(StringAt(document, "title"), article.title);
        EXPECT_EQ(StringAt(document, "section"), article.section);
        // A quotation mark inside a string is escaped, so these members can only be
        // the document's own, and they stand in this order.
        std::size_t at = 0;
        for (const std::string_view key :
             {",\"title\":\"", ",\"section\":\"", ",\"blocks\":[{", "}],\"links\":[", "],\"sha256\":\""})
        {
            // Searching from the previous hit enforces the order: a member that stands too early
            // is not found.
            const std::size_t found = article.document.find(key, at);
            EXPECT_NE(found, std::string_view::npos) << key;
            // After a miss the search position stays put, so the remaining keys are still looked
            // for and one missing member does not drag the others down with it.
            at = found == std::string_view::npos ? at : found;
        }
        // The document must close right after a string value, which leaves sha256 as its last
        // member.
        EXPECT_TRUE(article.document.ends_with("\"}"));
        // Escapes are read pairwise: a backslash opens one, and only three kinds occur.
        for (std::size_t i = article.document.find('\\'); i != std::string_view::npos;
             i = article.document.find('\\', i + 2))
        {
            // A backslash as the final byte would have no partner, and reading one would leave the
            // view.
            ASSERT_LT(i + 1, article.document.size());
            const char escaped = article.document[i + 1];
            // Stepping by two matters here: in the bytes \\n the first backslash escapes the
            // second, and the n is an ordinary letter, not a line break.
            EXPECT_TRUE(escaped == 'n' || escaped == '"' || escaped == '\\') << "\\" << escaped << " at " << i;
        }
        // Line breaks may occur in the document as escapes but not as raw bytes, which keeps it on
        // one line.
        EXPECT_EQ(article.document.find_first_of("\n\t\r"), std::string_view::npos);

        const JsonValue::Array& blocks = ArrayAt(document, "blocks");
        // Fatal, since without blocks the joined text below would say nothing about the article.
        ASSERT_FALSE(blocks.empty());
        std::string joined;
        for (const JsonValue& block : blocks)
        {
            const std::string kind = StringAt(block, "kind");
            EXPECT_TRUE(kind == "body" || kind == "heading" || kind == "table") << kind;
            if (kind == "table")
            {
                std::string row;
                for (const JsonValue& cell : ArrayAt(block, "cells"))
                {
                    // A bar is added once the row holds some text, so cells a, b and c become "a |
                    // b | c" with none in front. The dereference requires each cell to be a JSON
                    // string.
                    row += (row.empty() ? "" : " | ") + *cell.String();
                }
                EXPECT_EQ(row, StringAt(block, "text"));
            }
            joined += (joined.empty() ? "" : "\n") + StringAt(block, "text");
        }
        // Block texts joined by line breaks must give the plain text byte for byte, so a change to
        // one form in the generator has to reach the other.
        EXPECT_EQ(joined, article.text);

        for (const JsonValue& link : ArrayAt(document, "links"))
        {
            const std::string target = StringAt(link, "id");
            // README.md is accepted as a link target although it is no article, which the last
            // line of this test confirms. Other targets must be ids in the catalog.
            EXPECT_TRUE(target == "README.md" || Position(target) < std::size(kArticles)) << target;
            EXPECT_FALSE(StringAt(link, "title").empty());
        }
        const std::string digest = StringAt(document, "sha256");
        EXPECT_TRUE(std::regex_match(digest, hex)) << digest;
        // insert reports whether the digest was new, so two articles sharing one fail at the
        // second.
        EXPECT_TRUE(digests.insert(digest).second) << "repeated digest";
    }
    EXPECT_EQ(Position("README.md"), std::size(kArticles));
}

// Starts a counter at zero for each workflow title, then counts matching headings in the questions
// page. A forgotten question ends at 0 and a repeated one at 2, and both fail.
TEST(HelpCatalog, TheQuestionsAreTheWorkflowPagesOnceEach)
{
    std::map<std::string, int> questions;
    for (const HelpArticle& article : kArticles)
    {
        if (article.id.starts_with("workflows/"))
        {
            questions.emplace(std::string(article.title), 0);
        }
    }
    // The map is keyed by title, so this also fails when two workflow pages share a title and fold
    // into one entry.
    EXPECT_EQ(questions.size(), 240u);
    const JsonValue faq = Parse(ArticleNamed("faq.md").document);
    for (const JsonValue& block : ArrayAt(faq, "blocks"))
    {
        if (StringAt(block, "kind") == "heading")
        {
            const auto question = questions.find(StringAt(block, "text"));
            // Headings that are no workflow title are passed over, so the page may carry other
            // headings too.
            if (question != questions.end())
            {
                ++question->second;
            }
        }
    }
    for (const auto& [title, count] : questions)
    {
        EXPECT_EQ(count, 1) << title;
    }
}

// Looks at one known header row from both sides: as a table block with separate cells, and as a
// line of the plain text.
TEST(HelpCatalog, ATableRowIsItsCellsJoinedByBars)
{
    const JsonValue menus = Parse(ArticleNamed("menus-and-navigation.md").document);
    const std::string row = "Menu | What you can do | Related help";
    bool found = false;
    for (const JsonValue& block : ArrayAt(menus, "blocks"))
    {
        if (StringAt(block, "kind") == "table" && StringAt(block, "text") == row)
        {
            found = true;
            EXPECT_EQ(ArrayAt(block, "cells").size(), 3u);
        }
    }
    EXPECT_TRUE(found);
    const std::string text(ArticleNamed("menus-and-navigation.md").text);
    // The line breaks on both sides demand that the row be a complete line, not a piece of a
    // longer one.
    EXPECT_NE(text.find("\n" + row + "\n"), std::string::npos);
}

// A bar inside a cell stays escaped in the cell and in the plain text, as the page shows it.
TEST(HelpCatalog, AnEscapedBarStaysInItsCell)
{
    // The article must hold a table row whose first cell contains a bar of its own, or there would
    // be nothing to tell apart from a cell separator.
    const JsonValue channels = Parse(ArticleNamed("features/replay-channels-and-playlists.md").document);
    bool found = false;
    for (const JsonValue& block : ArrayAt(channels, "blocks"))
    {
        // The order of the conditions matters: the emptiness test guards front(), and the null
        // test guards the dereference. The C++ literal stands for four characters: A, a backslash,
        // a bar and B.
        if (StringAt(block, "kind") == "table" && !ArrayAt(block, "cells").empty() &&
            Core::Security::JsonString(&ArrayAt(block, "cells").front()) != nullptr &&
            *Core::Security::JsonString(&ArrayAt(block, "cells").front()) == "A\\|B")
        {
            found = true;
        }
    }
    EXPECT_TRUE(found);
    const std::string text(ArticleNamed("features/replay-channels-and-playlists.md").text);
    EXPECT_NE(text.find("\nControl | Use\n"), std::string::npos);
    // Shows both kinds of bar on one line: the escaped one inside the cell and, after it, the
    // plain one with spaces that separates cells.
    EXPECT_NE(text.find("\nA\\|B | "), std::string::npos);
}

TEST(HelpSearchTerms, SplitOnEveryByteOutsideLettersDigitsAndMultiByteCharacters)
{
    // Terms are lowercased and repeats dropped, with the first occurrence giving the order.
    // Lowercasing covers A to Z only, so the two spellings of the accented word stay separate
    // terms. "a1 A1\tb_2" gives a1 once, and its underscore splits b from 2.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"Scene, scene ZOOM!", {"scene", "zoom"}},
        {"caf\xC3\xA9 Caf\xC3\x89", {"caf\xC3\xA9", "caf\xC3\x89"}},
        {"lower-third", {"lower", "third"}},
        {"  ,;!  ", {}},
        {"", {}},
        {"a1 A1\tb_2", {"a1", "b", "2"}},
    };
    for (const auto& [query, terms] : cases)
    {
        EXPECT_EQ(CommandSearchTerms(query), terms) << query;
    }
}

TEST(HelpSearchScore, CountsTermsFoundAndAddsAThousandForAll)
{
    const std::vector<std::string> sceneZoom = {"scene", "zoom"};
    struct Case
    {
        std::vector<std::string> terms;
        std::string text;
        std::int32_t score;
    };
    // Ten points per term found, plus 1000 when none is missing: two of two give 2 * 10 + 1000 =
    // 1020, one of three gives 10. No hit gives -1, while an empty term list gives 0. Terms match
    // inside words, as "scene" does in "scenes".
    const std::vector<Case> cases = {
        {{}, "Anything", 0},
        {sceneZoom, "A SCENE and a Zoom", 1020},
        {sceneZoom, "only scenes", 10},
        {sceneZoom, "neither", -1},
        {{"a", "b", "c"}, "xax", 10},
        {{"a", "b", "c"}, "abc", 1030},
        {{"caf\xC3\xA9"}, "CAF\xC3\xA9", 1010},
        {{"caf\xC3\xA9"}, "CAF\xC3\x89", -1},
    };
    for (const Case& item : cases)
    {
        // A copy, because the scorer takes the text by reference and lowercases it in place, as
        // the check after this loop shows.
        std::string text = item.text;
        EXPECT_EQ(CommandSearchScore(item.terms, text), item.score) << item.text;
    }
    std::string text = "MiXeD";
    CommandSearchScore({"x"}, text);
    EXPECT_EQ(text, "mixed");

    // How a search ranks: the body score (title, space, text) plus four times the
    // title's own score, a negative title score counting as none.
    const auto rank = [&](std::string title, const std::string& body)
    {
        // Built before the title is scored, and the title parameter is a copy, so the scorer's
        // lowercasing does not reach the caller's strings.
        std::string all = title + " " + body;
        return CommandSearchScore(sceneZoom, all) + 4 * std::max(CommandSearchScore(sceneZoom, title), 0);
    };
    // Both terms are in the title, so body and title each score 1020, and 1020 + 4 * 1020 = 5100.
    EXPECT_EQ(rank("Scene Zoom", "How to frame a shot."), 5100);
    // The body has both terms for 1020, the title only "zoom" for 10: 1020 + 4 * 10 = 1060.
    EXPECT_EQ(rank("Zoom controls", "Zoom into a scene."), 1060);
    // The title scores -1. Clamped to 0 it leaves the body's 10; unclamped, the rank would drop to
    // 6.
    EXPECT_EQ(rank("Notes", "Each scene has notes."), 10);
}

// Probes both sides of each limit: 160 bytes for query and section, 1 to 40 for the page size, and
// 100000 as the highest offset.
TEST(HelpSearch, LimitsOfQueryPagingAndSection)
{
    const std::string longText(161, 'a');
    const std::string fitting(160, 'a');
    struct Case
    {
        std::string query;
        std::string section;
        std::uint32_t offset;
        std::uint32_t limit;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"", "", 0, 40, true},       {"", "", 100000, 40, true},     {"", "", 0, 41, false},
        {"", "", 0, 0, false},       {"", "", 100001, 1, false},     {longText, "", 0, 1, false},
        {"", longText, 0, 1, false}, {fitting, fitting, 0, 1, true},
    };
    for (const Case& item : cases)
    {
        SCOPED_TRACE(std::to_string(item.offset) + " " + std::to_string(item.limit) + " " +
                     std::to_string(item.query.size()) + " " + std::to_string(item.section.size()));
        if (item.accepted)
        {
            // An accepted section need not exist: the one made of 160 letters returns without an
            // error.
            EXPECT_NO_THROW(Help::Search(item.query, item.section, item.offset, item.limit));
        }
        else
        {
            // Written out instead of EXPECT_THROW so that the message can be compared as well as
            // the type.
            try
            {
                Help::Search(item.query, item.section, item.offset, item.limit);
                ADD_FAILURE() << "accepted";
            }
            catch (const std::invalid_argument& error)
            {
                EXPECT_STREQ(error.what(), "Invalid help search");
            }
        }
    }
    // An offset past the last article is valid and gives an empty page whose nextOffset repeats
    // the offset asked for.
    const JsonValue far = Parse(Help::Search("", "", 100000, 40));
    EXPECT_TRUE(ArrayAt(far, "articles").empty());
    EXPECT_EQ(IntegerAt(far, "offset"), 100000);
    EXPECT_EQ(IntegerAt(far, "nextOffset"), 100000);
}

TEST(HelpSearch, AnEmptyQueryListsTheSectionOrTheCatalogInOrder)
{
    std::vector<std::string> all;
    std::int64_t total = -1;
    // Twenty pages of 40. Offsets 0 to 680 are full, 720 holds the last 12 articles and 760 is
    // empty, so the loop also covers a page past the end.
    for (std::uint32_t offset = 0; offset < 800; offset += 40)
    {
        // This query holds no letters or digits, so it splits into no terms and must act like an
        // empty one.
        const JsonValue page = Parse(Help::Search(" ,. ", "", offset, 40));
        total = IntegerAt(page, "total");
        EXPECT_EQ(IntegerAt(page, "catalogCount"), 732);
        EXPECT_EQ(StringAt(page, "language"), "en");
        EXPECT_EQ(ArrayAt(page, "sections").size(), 17u);
        const std::vector<std::string> ids = Ids(page);
        EXPECT_EQ(IntegerAt(page, "nextOffset"), offset + static_cast<std::int64_t>(ids.size()));
        all.insert(all.end(), ids.begin(), ids.end());
    }
    EXPECT_EQ(total, 732);
    // Fatal because the comparison below indexes the catalog by the collected size.
    ASSERT_EQ(all.size(), 732u);
    for (std::size_t index = 0; index < all.size(); ++index)
    {
        EXPECT_EQ(all[index], kArticles[index].id);
    }

    const JsonValue replay = Parse(Help::Search("", "Replay", 0, 40));
    EXPECT_EQ(IntegerAt(replay, "total"), 14);
    for (const JsonValue& article : ArrayAt(replay, "articles"))
    {
        EXPECT_EQ(StringAt(article, "section"), "Replay");
    }
    // Section names are compared with case: "replay" selects nothing although "Replay" has 14
    // articles. The next line shows that the filter holds for a query with terms too.
    EXPECT_EQ(IntegerAt(Parse(Help::Search("", "replay", 0, 40)), "total"), 0);
    EXPECT_EQ(IntegerAt(Parse(Help::Search("replay", "replay", 0, 40)), "total"), 0);
}

// Recomputes the score of each returned article with the public scorer and compares the sequence,
// so a change to the ranking formula has to be made here as well.
TEST(HelpSearch, RanksByScoreAndKeepsCatalogOrderForEqualScores)
{
    const std::vector<std::string> terms = CommandSearchTerms("scene zoom");
    const JsonValue result = Parse(Help::Search("Scene zoom", "", 0, 40));
    const std::vector<std::string> ids = Ids(result);
    ASSERT_FALSE(ids.empty());
    EXPECT_NE(std::find(ids.begin(), ids.end(), "features/scene-zoom.md"), ids.end());
    // Above any score two terms can reach, which is 5100, so the first article passes and the tie
    // check does not run for it.
    std::int32_t previousScore = 1 << 30;
    std::size_t previousPosition = 0;
    for (const std::string& id : ids)
    {
        const HelpArticle& article = ArticleNamed(id);
        // Fresh copies for each article, because the scorer overwrites the text it is given.
        std::string all = std::string(article.title) + " " + std::string(article.text);
        std::string title(article.title);
        const std::int32_t score = CommandSearchScore(terms, all) + 4 * std::max(CommandSearchScore(terms, title), 0);
        EXPECT_LE(score, previousScore) << id;
        if (score == previousScore)
        {
            // Equal scores must come in rising catalog position, which makes the order of a result
            // repeatable from one call to the next.
            EXPECT_GT(Position(id), previousPosition) << id;
        }
        previousScore = score;
        previousPosition = Position(id);
    }
    // Every article that holds a term is counted, and no other.
    std::int64_t matching = 0;
    for (const HelpArticle& article : kArticles)
    {
        std::string all = std::string(article.title) + " " + std::string(article.text);
        // With at least one term, a score of 0 or more means a hit. The total counts matches over
        // the whole catalog, while the returned page stops at 40.
        matching += CommandSearchScore(terms, all) >= 0 ? 1 : 0;
    }
    EXPECT_EQ(IntegerAt(result, "total"), matching);
}

TEST(HelpArticleRead, TheDocumentOrUnknownForAnyOtherId)
{
    EXPECT_EQ(Help::Article("faq.md"), ArticleNamed("faq.md").document);
    // Near misses: other case, no suffix, empty, a link target that is no article, and a trailing
    // space. Ids are neither trimmed nor folded before the lookup.
    for (const std::string_view id : {"FAQ.md", "faq", "", "README.md", "features/scene-zoom.md "})
    {
        try
        {
            Help::Article(id);
            ADD_FAILURE() << id;
        }
        catch (const std::invalid_argument& error)
        {
            EXPECT_STREQ(error.what(), "Unknown help article");
        }
        EXPECT_THROW(Help::ReadForAssistant(id, 0), std::invalid_argument) << id;
    }
}

// Follows nextOffset from page to page, as a reader would, and glues the pieces together. Offsets
// are byte positions in the article's plain text, not in the JSON that carries it.
TEST(HelpPagedRead, PagesCoverTheTextOnCharacterBoundariesWithLinksFirst)
{
    const HelpArticle& faq = ArticleNamed("faq.md");
    const JsonValue first = Parse(Help::ReadForAssistant("faq.md", 0));
    EXPECT_EQ(StringAt(first, "id"), "faq.md");
    EXPECT_EQ(StringAt(first, "title"), "Frequently Asked Questions");
    EXPECT_LE(StringAt(first, "text").size(), 6000u);
    EXPECT_FALSE(BooleanAt(first, "complete"));
    const JsonValue::Array& links = ArrayAt(first, "links");
    // 24 is the cap on links for the first page, and README.md is left out because it can't be
    // opened as an article.
    EXPECT_EQ(links.size(), 24u);
    for (const JsonValue& link : links)
    {
        EXPECT_NE(StringAt(link, "id"), "README.md");
    }
    // The page's link objects name the id first.
    EXPECT_NE(Help::ReadForAssistant("faq.md", 0).find(",\"links\":[{\"id\":"), std::string::npos);

    std::string joined = StringAt(first, "text");
    std::int64_t next = IntegerAt(first, "nextOffset");
    EXPECT_EQ(next, static_cast<std::int64_t>(joined.size()));
    // The page bound ends the loop if nextOffset ever stops advancing; the comparison after it
    // then reports the missing text.
    for (int pages = 0; pages < 1000 && next < static_cast<std::int64_t>(faq.text.size()); ++pages)
    {
        const std::string raw = Help::ReadForAssistant("faq.md", static_cast<std::uint32_t>(next));
        const JsonValue page = Parse(raw);
        // Links come with offset 0 only, so following pages don't repeat them.
        EXPECT_EQ(page.Find("links"), nullptr);
        EXPECT_LE(StringAt(page, "text").size(), 6000u);
        joined += StringAt(page, "text");
        next = IntegerAt(page, "nextOffset");
    }
    EXPECT_EQ(joined, faq.text);

    // An offset equal to the text size is still valid and gives an empty, complete page. One byte
    // further is refused.
    const JsonValue end = Parse(Help::ReadForAssistant("faq.md", static_cast<std::uint32_t>(faq.text.size())));
    EXPECT_EQ(StringAt(end, "text"), "");
    EXPECT_EQ(IntegerAt(end, "nextOffset"), static_cast<std::int64_t>(faq.text.size()));
    EXPECT_TRUE(BooleanAt(end, "complete"));
    try
    {
        Help::ReadForAssistant("faq.md", static_cast<std::uint32_t>(faq.text.size() + 1));
        ADD_FAILURE() << "accepted";
    }
    catch (const std::invalid_argument& error)
    {
        EXPECT_STREQ(error.what(), "Invalid help page");
    }
}

TEST(HelpPagedRead, TheFirstPageListsTheDocumentsFirstArticleLinks)
{
    for (const HelpArticle& article : kArticles)
    {
        SCOPED_TRACE(std::string(article.id));
        std::vector<std::pair<std::string, std::string>> expected;
        const JsonValue document = Parse(article.document);
        for (const JsonValue& link : ArrayAt(document, "links"))
        {
            // README.md is skipped before counting, so it does not use up one of the 24 places.
            if (StringAt(link, "id") != "README.md" && expected.size() < 24)
            {
                expected.emplace_back(StringAt(link, "id"), StringAt(link, "title"));
            }
        }
        std::vector<std::pair<std::string, std::string>> listed;
        const JsonValue page = Parse(Help::ReadForAssistant(article.id, 0));
        for (const JsonValue& link : ArrayAt(page, "links"))
        {
            listed.emplace_back(StringAt(link, "id"), StringAt(link, "title"));
        }
        // Compares ids, titles and order at once, and an article without links must list none.
        EXPECT_EQ(listed, expected);
    }
}

TEST(HelpPagedRead, AnOffsetInsideACharacterStartsAtTheNextOne)
{
    // The first article whose text holds a multi-byte character.
    for (const HelpArticle& article : kArticles)
    {
        // Masking with 0xC0 keeps the top two bits: 11 marks the first byte of a multi-byte UTF-8
        // character, 10 a following byte, and ASCII bytes have a clear top bit.
        const auto lead = std::find_if(article.text.begin(), article.text.end(),
                                       [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0xC0; });
        if (lead == article.text.end())
        {
            continue;
        }
        const std::size_t at = static_cast<std::size_t>(lead - article.text.begin());
        std::size_t next = at + 1;
        // Skips the following bytes to reach the next character. For a two-byte character at 10,
        // the request below asks for offset 11 and the text must start at 12.
        while ((static_cast<unsigned char>(article.text[next]) & 0xC0) == 0x80)
        {
            ++next;
        }
        const JsonValue page = Parse(Help::ReadForAssistant(article.id, static_cast<std::uint32_t>(at + 1)));
        const std::string text = StringAt(page, "text");
        EXPECT_EQ(text, article.text.substr(next, text.size())) << article.id;
        EXPECT_EQ(page.Find("links"), nullptr);
        // One article is enough, so the loop ends at the first that qualifies, and the failure
        // below is reached when none does.
        return;
    }
    ADD_FAILURE() << "no article holds a multi-byte character";
}

TEST(HelpPagedRead, APageEndsBeforeACharacterThatWouldCrossItsLimit)
{
    // Every page of every article: at most 6000 bytes, whole characters, and the next
    // page starts where this one ended.
    for (const HelpArticle& article : kArticles)
    {
        std::size_t offset = 0;
        // Runs the body before testing the offset, so an article is read at least once, whatever
        // its length.
        do
        {
            const JsonValue page = Parse(Help::ReadForAssistant(article.id, static_cast<std::uint32_t>(offset)));
            const std::string text = StringAt(page, "text");
            const auto next = static_cast<std::size_t>(IntegerAt(page, "nextOffset"));
            ASSERT_EQ(text, article.text.substr(offset, next - offset)) << article.id << " at " << offset;
            EXPECT_LE(text.size(), 6000u);
            // A UTF-8 character takes at most 4 bytes, so a page that isn't the last can fall
            // short of the limit by at most 3. A four-byte character starting at 5997 would end at
            // 6001, so that page stops at 5997 bytes.
            EXPECT_TRUE(next == article.text.size() || text.size() > 5996u) << article.id << " at " << offset;
            EXPECT_EQ(BooleanAt(page, "complete"), next == article.text.size());
            // Without this, a page that doesn't advance would repeat the same request forever.
            if (next == offset)
            {
                break;
            }
            offset = next;
        } while (offset < article.text.size());
    }
}

} // namespace
