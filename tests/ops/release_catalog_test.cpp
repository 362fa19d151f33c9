// The release catalog and notes documents: which entries are considered, which
// violations fail the whole document, and how the notes text is composed.

#include "runtime/ops/ReleaseCatalog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvex::Tests::Ops
{
namespace
{

namespace RuntimeOps = Orvex::Native::Runtime::Ops;
using RuntimeOps::ReleaseCatalogSelection;
using RuntimeOps::ReleaseInformationError;
using RuntimeOps::ReleaseSelection;

// Composes small JSON catalogs and notes documents as text and hands them to the version parser,
// the catalog selection and the notes reader, checking what they return or that they throw. Entry
// makes one release, Catalog wraps a list of them, and Select runs the selection with a fixed
// target and address prefix; Notes and NotesDocument do the same for the notes side. The default
// arguments form an accepted document, so a test can break one rule by changing one argument.
// Apart from constants, the tests share no state.
constexpr std::wstring_view kTarget = L"linux-x64";
constexpr std::wstring_view kPrefix = L"https://releases.example.test/releases/";
// The same address as kPrefix in narrow characters, because the JSON is built as std::string while
// Select passes wide text. The two must change together, or no notes address would start with the
// expected prefix.
const std::string kPrefixUtf8 = "https://releases.example.test/releases/";

// Arguments are pasted in without escaping. A caller writes JSON escapes itself, and targets is a
// raw JSON array, which lets a test put a number among the names.
std::string Entry(const std::string& version, const std::string& notesPath = "", const std::string& channel = "stable",
                  const std::string& targets = R"(["linux-x64"])", const std::string& title = "Release")
{
    // An empty notesPath stands for the usual path: version 2.0.0 gives 2.0.0/notes.json below the
    // prefix.
    const std::string path = notesPath.empty() ? version + "/notes.json" : notesPath;
    return R"({"withdrawn":false,"channel":")" + channel + R"(","targets":)" + targets + R"(,"version":")" + version +
           R"(","title":")" + title + R"(","notesUrl":")" + kPrefixUtf8 + path + R"("})";
}

// The schema is pasted without quotes, so "1.0" becomes the JSON number 1.0 and not a string.
// Entries need not be objects either.
std::string Catalog(const std::vector<std::string>& entries, const std::string& schema = "1")
{
    std::string releases;
    for (const std::string& entry : entries)
    {
        releases += (releases.empty() ? "" : ",") + entry;
    }
    return R"({"schemaVersion":)" + schema + R"(,"releases":[)" + releases + "]}";
}

// Entries with version 1.0.0 also count as the installed release unless a test passes another
// installed version.
ReleaseCatalogSelection Select(const std::string& catalog, std::wstring_view installed = L"1.0.0")
{
    return RuntimeOps::SelectReleaseCatalog(catalog, installed, kTarget, kPrefix);
}

TEST(ReleaseCatalog, VersionTextsFollowTheThreeOrFourComponentRule)
{
    struct Case
    {
        std::wstring_view text;
        bool valid;
        // Compared only for valid rows, so the refused ones leave it empty.
        RuntimeOps::ReleaseVersion expected;
    };
    // A missing fourth component becomes 0. A component has at most five digits and a value up to
    // 65535: 00001 is accepted, 000001 is refused for its length although its value is 1, and
    // 65536 is one too large.
    const Case cases[] = {
        {L"1.2.3", true, {1, 2, 3, 0}},
        {L"1.2.3.4", true, {1, 2, 3, 4}},
        {L"00001.0.65535", true, {1, 0, 65535, 0}},
        {L"", false, {}},
        {L"1.2", false, {}},
        {L"1.2.3.4.5", false, {}},
        {L".1.2.3", false, {}},
        {L"1.2.3.", false, {}},
        {L"1..2.3", false, {}},
        {L"1.2.65536", false, {}},
        {L"1.2.000001", false, {}},
        {L"1.2.+3", false, {}},
        {L"1.2. 3", false, {}},
        {L"2.4.1-beta.3", false, {}},
        {L"1.2.\u0663", false, {}}, // a non-ASCII digit
    };
    for (const Case& c : cases)
    {
        const auto version = RuntimeOps::ParseReleaseVersion(c.text);
        // The narrowing serves only the failure message; U+0663 would show there as the letter c.
        EXPECT_EQ(version.has_value(), c.valid) << std::string(c.text.begin(), c.text.end());
        // Guards the dereference below. A row whose validity differs has already been reported,
        // and the loop goes on with the others.
        if (version && c.valid)
        {
            EXPECT_EQ(*version, c.expected);
        }
    }
    // Components compare as numbers. As text, 1.10.0 would sort before 1.9.9.
    EXPECT_LT(*RuntimeOps::ParseReleaseVersion(L"1.9.9"), *RuntimeOps::ParseReleaseVersion(L"1.10.0"));
    EXPECT_EQ(*RuntimeOps::ParseReleaseVersion(L"2.0.0"), *RuntimeOps::ParseReleaseVersion(L"2.0.0.0"));
}

TEST(ReleaseCatalog, LatestKeepsTheFirstOfEqualVersionsAndInstalledTakesTheLast)
{
    const ReleaseCatalogSelection selection =
        Select(Catalog({Entry("2.0.0", "", "stable", R"(["linux-x64"])", "first"),
                        Entry("2.0.0.0", "", "stable", R"(["linux-x64"])", "second"), Entry("1.9.9"),
                        Entry("1.5.0", "", "stable", R"(["linux-x64"])", "old one"),
                        Entry("1.5.0", "", "stable", R"(["other","linux-x64"])", "old two")}),
               L"1.5.0.0");
    ASSERT_TRUE(selection.latest.has_value());
    EXPECT_EQ(selection.latest->version, L"2.0.0");
    EXPECT_EQ(selection.latest->title, L"first");
    EXPECT_EQ(selection.latest->notesUrl, std::wstring(kPrefix) + L"2.0.0/notes.json");
    ASSERT_TRUE(selection.installed.has_value());
    EXPECT_EQ(selection.installed->title, L"old two");
}

TEST(ReleaseCatalog, EntriesNotForThisTargetOrChannelAreSkippedUnread)
{
    // Each skipped entry drops out before its bad part matters: the withdrawn one lacks all other
    // members, the beta one has no valid version, and the arm64 one has a path that would
    // otherwise be refused. "Stable" does not match because case counts. In the 1.2.0 entry the
    // target matches before the number 5 is reached.
    const ReleaseCatalogSelection selection = Select(Catalog({
        R"({"withdrawn":true})",
        Entry("not a version", "", "beta"),
        Entry("3.0.0", "a_b/notes.json", "stable", R"(["linux-arm64"])"),
        Entry("3.0.0", "", "Stable"),
        Entry("1.2.0", "", "stable", R"(["linux-x64", 5])"),
        Entry("1.1.0", "", "stable", R"([])"),
    }));
    ASSERT_TRUE(selection.latest.has_value());
    EXPECT_EQ(selection.latest->version, L"1.2.0");
    EXPECT_FALSE(selection.installed.has_value());

    // An empty release list is a valid catalog and gives two empty selections, not an error.
    const ReleaseCatalogSelection empty = Select(Catalog({}));
    EXPECT_FALSE(empty.latest.has_value());
    EXPECT_FALSE(empty.installed.has_value());
}

TEST(ReleaseCatalog, AnyRuleViolationFailsTheWholeCatalog)
{
    // One hundred entries is the limit. The copies are identical, so the accepted list also shows
    // that it is the count, not the repetition, that fails with 101.
    std::vector<std::string> hundred(100, Entry("1.0.0"));
    EXPECT_NO_THROW(Select(Catalog(hundred)));
    std::vector<std::string> hundredOne(101, Entry("1.0.0"));

    struct Case
    {
        const char* name;
        std::string catalog;
    };
    // Some rows sit close to accepted input. A channel that merely differs is skipped, but one of
    // 12 characters fails; a number in the targets fails when it comes before the match, though
    // not after it.
    const Case cases[] = {
        {"schema 2", Catalog({Entry("1.0.0")}, "2")},
        {"schema 1.0", Catalog({Entry("1.0.0")}, "1.0")},
        {"schema missing", R"({"releases":[]})"},
        {"releases missing", R"({"schemaVersion":1})"},
        {"root not an object", "[]"},
        {"trailing data", Catalog({}) + " {}"},
        {"repeated member", R"({"schemaVersion":1,"schemaVersion":1,"releases":[]})"},
        {"101 releases", Catalog(hundredOne)},
        {"entry not an object", Catalog({"1"})},
        {"withdrawn missing", Catalog({R"({"channel":"stable"})"})},
        {"withdrawn not Boolean", Catalog({R"({"withdrawn":0})"})},
        {"channel missing", Catalog({R"({"withdrawn":false})"})},
        {"channel over 10 characters", Catalog({Entry("1.0.0", "", "stablestable")})},
        {"six targets", Catalog({Entry("1.0.0", "", "stable", R"(["a","b","c","d","e","linux-x64"])")})},
        {"target number before the match", Catalog({Entry("1.0.0", "", "stable", R"([5,"linux-x64"])")})},
        {"targets missing", Catalog({R"({"withdrawn":false,"channel":"stable"})"})},
        {"bad version", Catalog({Entry("1.0", "1.0/notes.json")})},
        {"control character in title", Catalog({Entry("1.0.0", "", "stable", R"(["linux-x64"])", "a\\rb")})},
        {"dot-dot path", Catalog({Entry("2.0.0", "../x/notes.json")})},
        {"underscore", Catalog({Entry("2.0.0", "a_b/notes.json")})},
        {"query", Catalog({Entry("2.0.0", "2.0.0/notes.json?x=1")})},
        {"other file", Catalog({Entry("2.0.0", "2.0.0/notes.txt")})},
        {"other host",
         Catalog({R"({"withdrawn":false,"channel":"stable","targets":["linux-x64"],"version":"2.0.0","title":"",)"
                  R"("notesUrl":"https://elsewhere.test/releases/2.0.0/notes.json"})"})},
    };
    for (const Case& c : cases)
    {
        EXPECT_THROW(Select(c.catalog), ReleaseInformationError) << c.name;
    }
    // The installed version is checked even when the catalog has no entries to compare it with.
    EXPECT_THROW(Select(Catalog({}), L"2.4"), ReleaseInformationError);
    EXPECT_THROW(Select(std::string(1048577, ' ')), ReleaseInformationError);
}

TEST(ReleaseCatalog, NotesUrlMayShareThePrefixSlash)
{
    // The prefix ends in a slash, and that slash may also be the one that starts "/notes.json".
    const ReleaseCatalogSelection selection = Select(Catalog({Entry("2.0.0", "notes.json")}));
    ASSERT_TRUE(selection.latest.has_value());
    EXPECT_EQ(selection.latest->notesUrl, std::wstring(kPrefix) + L"notes.json");
    // The address ends in "notes.json" but has no slash right before it.
    EXPECT_THROW(Select(Catalog({Entry("2.0.0", "xnotes.json")})), ReleaseInformationError);
}

// Both arguments are raw JSON arrays; the other two sections stay present but empty, since a
// missing section fails the document.
std::string Notes(const std::string& features, const std::string& fixes = "[]")
{
    return R"({"features":)" + features + R"(,"improvements":[],"fixes":)" + fixes + R"(,"knownIssues":[]})";
}

std::string NotesDocument(const std::string& notes, const std::string& targets = "[]",
                          const std::string& version = "2.0.0", const std::string& withdrawn = "false")
{
    return R"({"version":")" + version + R"(","availableTargets":["linux-x64"],"withdrawn":)" + withdrawn +
           R"(,"notes":)" + notes + R"(,"targets":)" + targets + "}";
}

// The version must equal the document's version text, and the title becomes the first line of the
// notes. The last field can stay empty because the reader is given the document itself.
const ReleaseSelection kRelease{L"2.0.0", L"Orvex 2.0", L""};

TEST(ReleaseCatalog, NotesTextListsGeneralThenTargetSections)
{
    // In raw strings \t and \n reach the JSON as escapes and come out as a real tab and line
    // break. The windows-x64 element has no notes, which is accepted because it is not the wanted
    // target.
    const std::string document =
        NotesDocument(Notes(R"(["Scenes", "Tabs\tand\nlines"])", R"(["Crash"])"),
                      R"([{"target":"windows-x64"},{"target":"linux-x64","notes":)" + Notes(R"(["Wayland"])") + "}]");
    // Empty sections leave no heading behind, and the target's sections repeat the headings
    // instead of being merged into the general ones.
    EXPECT_EQ(RuntimeOps::ReadReleaseNotes(document, kRelease, kTarget),
              L"Orvex 2.0\n\n"
              L"New features\n\u2022 Scenes\n\u2022 Tabs\tand\nlines\n\n"
              L"Fixes\n\u2022 Crash\n\n"
              L"New features\n\u2022 Wayland\n\n");
    EXPECT_EQ(RuntimeOps::ReadReleaseNotes(NotesDocument(Notes("[]")), kRelease, kTarget), L"Orvex 2.0\n\n");
    // 1,000 characters is the longest item accepted; the table in the next test has the same item
    // with 1,001.
    EXPECT_NO_THROW(
        RuntimeOps::ReadReleaseNotes(NotesDocument(Notes("[\"" + std::string(1000, 'a') + "\"]")), kRelease, kTarget));
}

TEST(ReleaseCatalog, AnyRuleViolationFailsTheNotesDocument)
{
    struct Case
    {
        const char* name;
        std::string document;
    };
    const Case cases[] = {
        {"other version text", NotesDocument(Notes("[]"), "[]", "2.0.0.0")},
        {"withdrawn", NotesDocument(Notes("[]"), "[]", "2.0.0", "true")},
        {"withdrawn missing",
         R"({"version":"2.0.0","availableTargets":["linux-x64"],"notes":)" + Notes("[]") + R"(,"targets":[]})"},
        {"target unavailable", R"({"version":"2.0.0","availableTargets":["other"],"withdrawn":false,"notes":)" +
                                   Notes("[]") + R"(,"targets":[]})"},
        {"section missing", NotesDocument(R"({"features":[],"improvements":[],"fixes":[]})")},
        {"carriage return", NotesDocument(Notes(R"(["a\rb"])"))},
        {"1,001 characters", NotesDocument(Notes("[\"" + std::string(1001, 'a') + "\"]"))},
        {"item not a string", NotesDocument(Notes("[1]"))},
        {"21 items", NotesDocument(Notes("[" +
                                         []
                                         {
                                             // Starts with one item, and the loop adds 20 more,
                                             // for 21.
                                             std::string items = "\"x\"";
                                             for (int i = 1; i < 21; ++i)
                                             {
                                                 items += ",\"x\"";
                                             }
                                             return items;
                                         }() +
                                         "]"))},
        {"targets missing",
         R"({"version":"2.0.0","availableTargets":["linux-x64"],"withdrawn":false,"notes":)" + Notes("[]") + "}"},
        {"matching target without notes", NotesDocument(Notes("[]"), R"([{"target":"linux-x64"}])")},
        {"target element without target", NotesDocument(Notes("[]"), R"([{}])")},
    };
    for (const Case& c : cases)
    {
        EXPECT_THROW(RuntimeOps::ReadReleaseNotes(c.document, kRelease, kTarget), ReleaseInformationError) << c.name;
    }
}

} // namespace
} // namespace Orvex::Tests::Ops
