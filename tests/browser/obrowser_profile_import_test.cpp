/*
 * Builds Chrome user data folders on disk, with JSON files and SQLite databases, and checks what
 * the profile importer takes from them. A test usually lists and creates a profile, writes its
 * bookmark, history or icon data, runs the import on a fresh state, and compares the state and the
 * report. Bookmarks, history and icons are separate parts: one can fail, as its report flag shows,
 * while the import succeeds and the others keep their result. A profile that is refused fails the
 * import as a whole. The last test runs in a child process to check that the database copies are
 * removed.
 */
#include "browser-common/OBrowserBookmarkImport.h"
#include "browser-common/OBrowserProfileImport.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace Orvex::Native::Core::OBrowser;

// A PNG header of the given size (the importer checks the signature, IHDR and size).
std::string Png(std::uint32_t width, std::uint32_t height, char fill = '\0')
{
    // The explicit length of 16 keeps the zero bytes inside the text. Width and height follow with
    // the highest byte first, and the 16 fill bytes bring the total to 40.
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (const std::uint32_t value : {width, height})
    {
        for (int shift = 24; shift >= 0; shift -= 8)
        {
            png.push_back(static_cast<char>((value >> shift) & 0xFF));
        }
    }
    // The fill makes icons differ in their bytes, so a test can tell which one was chosen.
    png.append(16, fill);
    return png;
}

// Replaces an existing file, which a test uses to damage "Local State" after a first read. The
// folder has to exist already.
void WriteFile(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

// A SQLite database the test fills; open until destroyed, like Chrome keeps it.
class Database
{
public:
    // EXPECT is used here because a fatal assertion returns from its function, which gtest does
    // not allow in a constructor.
    explicit Database(const fs::path& file) { EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK); }
    ~Database() { sqlite3_close(db_); }
    // Runs several statements separated by semicolons. A failed assertion leaves just this method,
    // not the calling test.
    void Exec(const std::string& sql)
    {
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    }
    // Runs the statement once with the given texts and blobs bound in order.
    void Run(const std::string& sql, const std::vector<std::string>& texts, const std::string& blob = {})
    {
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
        // SQLite counts parameters from 1. The texts take the first numbers and the blob the one
        // after them; with no texts the blob is ?1, as the icon test relies on.
        int index = 1;
        for (const std::string& text : texts)
        {
            // The length is passed along, so zero bytes do not end the value, and SQLITE_TRANSIENT
            // makes SQLite take its own copy.
            sqlite3_bind_text(statement, index++, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        }
        if (!blob.empty())
        {
            sqlite3_bind_blob(statement, index, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
        }
        EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
        sqlite3_finalize(statement);
    }

private:
    sqlite3* db_ = nullptr;
};

// A Chrome user data folder written at test time.
class ChromeFolder
{
public:
    const fs::path& Root() const { return folder_.Path(); }

    // Lists profiles without creating their folders, while Profile creates a folder without
    // listing it. Keeping the two apart lets tests build a listed profile with no folder and a
    // folder that is not listed. The argument goes into the JSON as it is, so callers can also
    // place malformed bytes there.
    void LocalState(const std::string& infoCache)
    {
        WriteFile(Root() / "Local State", "{\"profile\":{\"info_cache\":{" + infoCache + "}}}");
    }
    fs::path Profile(const std::string& id)
    {
        fs::create_directories(Root() / id);
        return Root() / id;
    }
    // The usual case: one listed profile "Default".
    fs::path Default()
    {
        LocalState("\"Default\":{\"name\":\"Person 1\"}");
        return Profile("Default");
    }

private:
    Orvex::Tests::TemporaryFolder folder_;
};

// Name and address are inserted without JSON escaping, so they must not contain quotes or
// backslashes that are meant literally. Malformed UTF-8 passes through, which several rows below
// need.
std::string UrlNode(const std::string& name, const std::string& url)
{
    return "{\"type\":\"url\",\"name\":\"" + name + "\",\"url\":\"" + url + "\"}";
}
// The children are nodes already joined by commas; an empty text gives an empty folder.
std::string FolderNode(const std::string& name, const std::string& children)
{
    return "{\"type\":\"folder\",\"name\":\"" + name + "\",\"children\":[" + children + "]}";
}
std::string RootNode(const std::string& children)
{
    return "{\"children\":[" + children + "]}";
}

// Creates the visited pages table with the columns the tests fill; last_visit_time decides which
// rows are the newest.
void CreateHistory(Database& db)
{
    db.Exec("CREATE TABLE urls(id INTEGER PRIMARY KEY,url LONGVARCHAR,title LONGVARCHAR,last_visit_time INTEGER)");
}

// Two tables work together: icon_mapping leads from a page address to an icon id, and
// favicon_bitmaps holds the images stored for that id.
void CreateFavicons(Database& db)
{
    db.Exec("CREATE TABLE icon_mapping(id INTEGER PRIMARY KEY,page_url LONGVARCHAR,icon_id INTEGER);"
            "CREATE TABLE favicon_bitmaps(id INTEGER PRIMARY KEY,icon_id INTEGER,last_updated INTEGER,"
            "image_data BLOB,width INTEGER,height INTEGER)");
}

// Returns the first bookmark or folder with this title, or null. The pointer is good until the
// state's list changes, so results are fetched again after another import.
const Bookmark* Find(const OBrowserState& state, std::wstring_view title)
{
    for (const Bookmark& b : state.bookmarks)
    {
        if (b.title == title)
        {
            return &b;
        }
    }
    return nullptr;
}

// Starts from a document with empty lists, read the normal way. Tests that count bookmarks compare
// with the size found after this call and do not assume zero.
OBrowserState EmptyState()
{
    OBrowserState state;
    EXPECT_TRUE(ReadState(L"{\"bookmarks\":[],\"history\":[]}", state).Succeeded());
    return state;
}

TEST(OBrowserImports, ProfileNamesAreDefaultOrProfileWithDigits)
{
    const struct
    {
        std::wstring text;
        bool accepted;
    } rows[] = {
        {L"Default", true},
        {L"Profile 1", true},
        {L"Profile " + std::wstring(23, L'9'), true},
        {L"Profile " + std::wstring(24, L'9'), false},
        {L"Profile ", false},
        {L"Profile 1a", false},
        {L"Profile -1", false},
        {L"default", false},
        {L"System Profile", false},
        {L"Guest Profile", false},
        {L"Profile 1/../..", false},
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ(ProfileName(row.text), row.accepted) << std::string(row.text.begin(), row.text.end());
    }
}

TEST(OBrowserImports, ChromeProfilesAreTheListedFoldersThatExist)
{
    ChromeFolder chrome;
    // Three of the nine entries are expected back. The system and guest profiles are left out by
    // name, "Profile 4" has no folder, "Profile 6" has a malformed name, "Profile 7" a malformed
    // key, and "Profile 8" leads outside.
    chrome.LocalState("\"Default\":{\"name\":\"Work\"},"
                      "\"Profile 3\":{\"name\":\"\"},"
                      "\"System Profile\":{\"name\":\"System\"},"
                      "\"Guest Profile\":{\"name\":\"Guest\"},"
                      "\"Profile 4\":{\"name\":\"No folder\"},"
                      "\"Profile 5\":{\"name\":\"" +
                      std::string(200, 'n') +
                      "\"},"
                      "\"Profile 6\":{\"name\":\"bad \xC3\x28 name\"},"
                      "\"Profile 7\xFF\":{\"name\":\"bad key\"},"
                      "\"Profile 8\":{\"name\":\"Elsewhere\"}");
    for (const char* id : {"Default", "Profile 3", "System Profile", "Guest Profile", "Profile 5", "Profile 6"})
    {
        chrome.Profile(id);
    }
    // The folder exists under the malformed name too, so the key itself has to be the reason for
    // leaving the entry out.
    fs::create_directories(chrome.Root() / "Profile 7\xFF");
    // A profile folder that is a link out of the user data folder.
    Orvex::Tests::TemporaryFolder elsewhere;
    fs::create_directory_symlink(elsewhere.Path(), chrome.Root() / "Profile 8");

    const std::vector<ImportProfile> profiles = ChromeImportProfiles(chrome.Root());
    ASSERT_EQ(profiles.size(), 3u);
    std::vector<std::wstring> ids;
    for (const ImportProfile& profile : profiles)
    {
        ids.push_back(profile.id);
    }
    EXPECT_EQ(ids, (std::vector<std::wstring>{L"Default", L"Profile 3", L"Profile 5"}));
    EXPECT_EQ(profiles[0].name, L"Work");
    // An empty name falls back to the profile's id, and the name of 200 characters is cut to 128.
    EXPECT_EQ(profiles[1].name, L"Profile 3");
    EXPECT_EQ(profiles[2].name, std::wstring(128, L'n'));

    EXPECT_TRUE(ChromeImportProfiles({}).empty());
    EXPECT_TRUE(ChromeImportProfiles(chrome.Root() / "missing").empty());
    // Cutting the JSON short gives an empty list, the same answer as for an empty path or a
    // missing folder.
    WriteFile(chrome.Root() / "Local State", "{\"profile\":");
    EXPECT_TRUE(ChromeImportProfiles(chrome.Root()).empty());
}

TEST(OBrowserImports, OnlyAListedProfileInsideTheUserDataFolderImports)
{
    ChromeFolder chrome;
    chrome.Default();
    // This folder exists but is not in "Local State", so existence alone must not be enough.
    chrome.Profile("Profile 9");
    // A listed-looking folder beside the user data folder.
    const std::vector<std::wstring> refused = {L"Profile 9", L"../Default", L"Default/..", L"", L"System Profile"};
    for (const std::wstring& id : refused)
    {
        OBrowserState state = EmptyState();
        state.history.push_back({L"https://kept.test/", L"Kept", L""});
        ProfileImportReport report;
        // A stale count has to be cleared even when the profile is refused before anything is
        // read.
        report.bookmarks = 7;
        const auto result = ImportChromeProfile(chrome.Root(), id, true, true, state, report);
        ASSERT_TRUE(result.Failed());
        EXPECT_EQ(result.messageKey, L"oBrowser.import.failed");
        EXPECT_EQ(report.bookmarks, 0u);
        EXPECT_EQ(state.history.size(), 1u);
    }
}

TEST(OBrowserImports, ChromeBookmarksLandUnderTheirRootsAndImportOnce)
{
    ChromeFolder chrome;
    const fs::path profile = chrome.Default();
    // The bar holds a link, a folder and a separator. Its folder has one web link and one script
    // link, so "News" and "Paper" arrive while the script link and the separator do not.
    WriteFile(profile / "Bookmarks", "{\"roots\":{\"bookmark_bar\":" +
                                         RootNode(UrlNode("Bar link", "https://bar.test/") + "," +
                                                  FolderNode("News", UrlNode("Paper", "https://paper.test/a") + "," +
                                                                         UrlNode("Not web", "javascript:alert(1)")) +
                                                  ",{\"type\":\"separator\",\"name\":\"Sep\"}") +
                                         ",\"other\":" + RootNode(UrlNode("Other link", "https://other.test/")) +
                                         ",\"synced\":" + RootNode(UrlNode("Synced link", "https://synced.test/")) +
                                         ",\"mobile\":" + RootNode(UrlNode("Mobile link", "https://mobile.test/")) +
                                         "}}");
    // The second bookmark file is merged into the same state: its bar link lands in the bar beside
    // those of the first file.
    WriteFile(profile / "AccountBookmarks",
              "{\"roots\":{\"bookmark_bar\":" + RootNode(UrlNode("Account link", "https://account.test/")) + "}}");

    OBrowserState state = EmptyState();
    const std::size_t before = state.bookmarks.size();
    ProfileImportReport report;
    ASSERT_TRUE(ImportChromeProfile(chrome.Root(), L"Default", true, false, state, report).Succeeded());
    EXPECT_FALSE(report.bookmarksFailed);
    // Bar link, News, Paper, Other link, Synced link, Account link.
    EXPECT_EQ(report.bookmarks, 6u);
    EXPECT_EQ(state.bookmarks.size(), before + 6);
    // Links from "synced" are placed under "other", and those from "mobile" are left out.
    const struct
    {
        std::wstring title;
        std::wstring parent;
    } rows[] = {{L"Bar link", L"bar"},
                {L"News", L"bar"},
                {L"Other link", L"other"},
                {L"Synced link", L"other"},
                {L"Account link", L"bar"}};
    for (const auto& row : rows)
    {
        const Bookmark* found = Find(state, row.title);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->parent, row.parent);
    }
    ASSERT_NE(Find(state, L"Paper"), nullptr);
    // A nested entry refers to its folder by id, not by title.
    EXPECT_EQ(Find(state, L"Paper")->parent, Find(state, L"News")->id);
    EXPECT_EQ(Find(state, L"Mobile link"), nullptr);
    EXPECT_EQ(Find(state, L"Not web"), nullptr);
    EXPECT_EQ(Find(state, L"Sep"), nullptr);

    // No "Favicons": the bookmarks stay, only the icon part fails.
    EXPECT_TRUE(report.iconsFailed);

    const OBrowserState once = state;
    ASSERT_TRUE(ImportChromeProfile(chrome.Root(), L"Default", true, false, state, report).Succeeded());
    // The second run finds the same entries already in place, so the count is zero and the list
    // keeps its size.
    EXPECT_EQ(report.bookmarks, 0u);
    EXPECT_EQ(state.bookmarks.size(), once.bookmarks.size());
}

// Wraps one link in folders from the inside out, so "Level 0" is the innermost. A folder adds two
// JSON levels, its object and its list of children: inside a root, 29 folders make 4 + 58 + 1 = 63
// levels and 33 folders make 71.
std::string Nested(int levels)
{
    std::string node = UrlNode("Deep", "https://deep.test/");
    for (int i = 0; i < levels; ++i)
    {
        node = FolderNode("Level " + std::to_string(i), node);
    }
    return node;
}

TEST(OBrowserImports, ABrokenBookmarkFileFailsThatPartOnly)
{
    const struct
    {
        const char* name;
        std::string bookmarks; // empty: no bookmark file at all
        bool failed;
    } rows[] = {
        // The JSON reader's nesting limit leaves room for 29 folders inside a root.
        {"29 nested folders", "{\"roots\":{\"other\":" + RootNode(Nested(29)) + "}}", false},
        {"33 nested folders", "{\"roots\":{\"other\":" + RootNode(Nested(33)) + "}}", true},
        {"no bookmark file", "", true},
        {"not JSON", "{\"roots\":", true},
        {"no roots", "{\"rootz\":{}}", true},
        {"roots not an object", "{\"roots\":[]}", true},
        {"root without children", "{\"roots\":{\"bookmark_bar\":{}}}", true},
        {"folder without children",
         "{\"roots\":{\"bookmark_bar\":{\"children\":[{\"type\":\"folder\",\"name\":\"F\"}]}}}", true},
        {"malformed UTF-8 in a name",
         "{\"roots\":{\"other\":" + RootNode(UrlNode("Bad \xC3\x28", "https://a.test/")) + "}}", true},
        {"malformed UTF-8 in an ignored root",
         "{\"roots\":{\"mobile\":" + RootNode(UrlNode("\xFF", "https://a.test/")) +
             ",\"other\":" + RootNode(UrlNode("Fine", "https://fine.test/")) + "}}",
         false},
    };
    for (const auto& row : rows)
    {
        ChromeFolder chrome;
        const fs::path profile = chrome.Default();
        if (!row.bookmarks.empty())
        {
            WriteFile(profile / "Bookmarks", row.bookmarks);
        }
        {
            Database history(profile / "History");
            CreateHistory(history);
            history.Exec("INSERT INTO urls(url,title,last_visit_time) VALUES('https://visited.test/','Visited',1)");
        }
        OBrowserState state = EmptyState();
        const OBrowserState before = state;
        ProfileImportReport report;
        ASSERT_TRUE(ImportChromeProfile(chrome.Root(), L"Default", true, true, state, report).Succeeded()) << row.name;
        EXPECT_EQ(report.bookmarksFailed, row.failed) << row.name;
        EXPECT_EQ(report.historyFailed, false) << row.name;
        EXPECT_EQ(report.history, 1u) << row.name;
        if (row.failed)
        {
            EXPECT_EQ(report.bookmarks, 0u) << row.name;
            // A broken file adds nothing at all, not even the entries that could be read before
            // the fault.
            EXPECT_EQ(state.bookmarks.size(), before.bookmarks.size()) << row.name;
            // The icon part runs only after the bookmarks arrived.
            EXPECT_FALSE(report.iconsFailed) << row.name;
        }
        else
        {
            EXPECT_GT(report.bookmarks, 0u) << row.name;
        }
    }
}

TEST(OBrowserImports, ChromeHistoryImportsTheNewestThousandFirst)
{
    ChromeFolder chrome;
    const fs::path profile = chrome.Default();
    // Kept open with the log unmerged, as Chrome holds it: the last rows live only in
    // the "-wal" file, so they arrive only when the log is copied too.
    Database history(profile / "History");
    // The write-ahead log is kept from being merged into the main file: automatic checkpoints are
    // off, and the connection stays open because closing the last one would merge and delete the
    // log.
    history.Exec("PRAGMA journal_mode=WAL");
    history.Exec("PRAGMA wal_autocheckpoint=0");
    CreateHistory(history);
    // The visit time equals the row number, so the newest thousand are the rows 3000 down to 2001.
    history.Exec("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM n WHERE x<3000) "
                 "INSERT INTO urls(url,title,last_visit_time) SELECT 'https://site.test/'||x,'Page '||x,x FROM n");
    // The newest rows become special cases: 3000 has no title, 2999 has one of 600 characters, and
    // 2998 is not a web address. Row 2997 is already in the state.
    history.Exec("UPDATE urls SET title=NULL WHERE last_visit_time=3000");
    history.Exec("UPDATE urls SET title=printf('%.600c','t') WHERE last_visit_time=2999");
    history.Exec("UPDATE urls SET url='ftp://site.test/2998' WHERE last_visit_time=2998");
    // Makes sure that the log really holds data; otherwise the test would not show that it is
    // copied.
    ASSERT_GT(fs::file_size(profile / "History-wal"), 0u);

    OBrowserState state = EmptyState();
    state.history.push_back({L"https://site.test/2997", L"Already here", L"2026-01-01T00:00:00Z"});
    state.history.push_back({L"https://older.test/", L"Older", L"2026-01-01T00:00:00Z"});
    ProfileImportReport report;
    ASSERT_TRUE(ImportChromeProfile(chrome.Root(), L"Default", false, true, state, report).Succeeded());
    EXPECT_FALSE(report.historyFailed);
    // The profile has no bookmark file, but a part that was not asked for does not count as
    // failed.
    EXPECT_FALSE(report.bookmarksFailed);
    // The 1000 newest rows less the one not web address and the one already known.
    EXPECT_EQ(report.history, 998u);
    ASSERT_EQ(state.history.size(), 1000u);
    EXPECT_EQ(state.history[0].url, L"https://site.test/3000");
    EXPECT_EQ(state.history[0].title, L"");
    EXPECT_EQ(state.history[0].visitedUtc, L"");
    EXPECT_EQ(state.history[1].title, std::wstring(512, L't'));
    // Rows 2998 and 2997 are skipped, so index 2 holds 2996. From there index k holds row 2998 -
    // k, which puts 2001 at index 997.
    EXPECT_EQ(state.history[2].url, L"https://site.test/2996");
    EXPECT_EQ(state.history[997].url, L"https://site.test/2001");
    // Entries known before follow the imported ones in their old order and keep their own title;
    // 998 + 2 gives 1000.
    EXPECT_EQ(state.history[998].url, L"https://site.test/2997");
    EXPECT_EQ(state.history[998].title, L"Already here");
    EXPECT_EQ(state.history[999].url, L"https://older.test/");

    // Nothing new the second time.
    ASSERT_TRUE(ImportChromeProfile(chrome.Root(), L"Default", false, true, state, report).Succeeded());
    EXPECT_EQ(report.history, 0u);
    EXPECT_EQ(state.history.size(), 1000u);
}

TEST(OBrowserImports, ABrokenHistoryFailsThatPartOnly)
{
    const struct
    {
        const char* name;
        // Runs after the normal table was created, so a row can add to it, drop it or put a view
        // in its place.
        const char* sql;     // run on the History database; null: no database
        const char* journal; // the "-journal" file's content; null: none
    } rows[] = {
        {"no History", nullptr, nullptr},
        {"a non-empty journal", "INSERT INTO urls(url,title,last_visit_time) VALUES('https://a.test/','A',1)", "x"},
        {"no urls table", "DROP TABLE urls", nullptr},
        {"malformed UTF-8 in an address",
         "INSERT INTO urls(url,title,last_visit_time) VALUES(CAST(X'68747470733A2F2F612E746573742FFF' AS TEXT),'A',1)",
         nullptr},
        {"malformed UTF-8 in a title",
         "INSERT INTO urls(url,title,last_visit_time) VALUES('https://a.test/',CAST(X'C328' AS TEXT),1)", nullptr},
        // Sorting three million generated rows is far past the work limit.
        {"more work than the limit",
         "DROP TABLE urls; CREATE VIEW urls AS WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM n "
         "WHERE x<3000000) SELECT 'https://a.test/'||x AS url,'' AS title,x AS last_visit_time FROM n",
         nullptr},
    };
    for (const auto& row : rows)
    {
        ChromeFolder chrome;
        const fs::path profile = chrome.Default();
        WriteFile(profile / "Bookmarks",
                  "{\"roots\":{\"other\":" + RootNode(UrlNode("Link", "https://link.test/")) + "}}");
        if (row.sql != nullptr)
        {
            Database history(profile / "History");
            CreateHistory(history);
            history.Exec(row.sql);
        }
        if (row.journal != nullptr)
        {
            // Written after the block above closed the database, so SQLite does not meet the file
            // while the row is being prepared.
            WriteFile(profile / "History-journal", row.journal);
        }
        OBrowserState state = EmptyState();
        state.history.push_back({L"https://kept.test/", L"Kept", L""});
        ProfileImportReport report;
        ASSERT_TRUE(ImportChromeProfile(chrome.Root(), L"Default", true, true, state, report).Succeeded()) << row.name;
        EXPECT_TRUE(report.historyFailed) << row.name;
        EXPECT_EQ(report.history, 0u) << row.name;
        // The earlier entry has to survive alone: the part may not leave some rows behind when it
        // fails halfway.
        ASSERT_EQ(state.history.size(), 1u) << row.name;
        EXPECT_EQ(state.history[0].url, L"https://kept.test/") << row.name;
        EXPECT_FALSE(report.bookmarksFailed) << row.name;
        EXPECT_EQ(report.bookmarks, 1u) << row.name;
    }
}

TEST(OBrowserImports, BookmarksTakeTheBestIconOfTheirPageOrSite)
{
    ChromeFolder chrome;
    const fs::path profile = chrome.Default();
    WriteFile(profile / "Bookmarks",
              "{\"roots\":{\"bookmark_bar\":" +
                  RootNode(UrlNode("Exact", "https://a.test/page#top") + "," +
                           UrlNode("Same site", "https://a.test/other") + "," +
                           UrlNode("Too large", "https://big.test/") + "," + UrlNode("Not PNG", "https://gif.test/") +
                           "," + UrlNode("Nearest width", "https://sizes.test/") + "," +
                           UrlNode("Other site", "https://a.testing/") + "," + FolderNode("Folder", "")) +
                  "}}");
    {
        // The block closes the database before the import starts, so the rows are fully written.
        Database favicons(profile / "Favicons");
        CreateFavicons(favicons);
        // Adds one page with one icon. The width is stored as the height too, and the image is
        // bound as ?1 because no texts are passed.
        const auto add = [&](const std::string& page, int icon, int width, int updated, const std::string& image)
        {
            favicons.Run("INSERT INTO icon_mapping(page_url,icon_id) VALUES(?1," + std::to_string(icon) + ")", {page});
            favicons.Run("INSERT INTO favicon_bitmaps(icon_id,last_updated,width,height,image_data) VALUES(" +
                             std::to_string(icon) + "," + std::to_string(updated) + "," + std::to_string(width) + "," +
                             std::to_string(width) + ",?1)",
                         {}, image);
        };
        // The address of "Exact" ends in "#top" while the stored page does not, so the match has
        // to ignore that ending.
        add("https://a.test/page", 1, 16, 1, Png(16, 16, 'e'));
        add("https://a.test/elsewhere", 2, 32, 1, Png(32, 32, 's'));
        add("https://big.test/", 3, 256, 1, Png(256, 256, 'b'));
        // The table claims a width of 16, but the bytes are not a PNG, so the image itself has to
        // be checked.
        add("https://gif.test/", 4, 16, 1, "GIF89a" + std::string(40, 'g'));
        add("https://sizes.test/", 5, 64, 9, Png(64, 64, '6'));
        // The 30 pixel icon is expected to win over the 64 pixel one although it was updated
        // earlier (1 against 9), so width counts before age.
        add("https://sizes.test/", 6, 30, 1, Png(30, 30, '3'));
    }

    OBrowserState state = EmptyState();
    ProfileImportReport report;
    ASSERT_TRUE(ImportChromeProfile(chrome.Root(), L"Default", true, false, state, report).Succeeded());
    ASSERT_FALSE(report.bookmarksFailed);
    EXPECT_FALSE(report.iconsFailed);
    // Three bookmarks get an icon: "Exact", "Same site" and "Nearest width".
    EXPECT_EQ(report.icons, 3u);
    const Bookmark* exact = Find(state, L"Exact");
    const Bookmark* sameSite = Find(state, L"Same site");
    const Bookmark* nearest = Find(state, L"Nearest width");
    ASSERT_TRUE(exact && sameSite && nearest);
    EXPECT_FALSE(exact->favicon.empty());
    EXPECT_FALSE(sameSite->favicon.empty());
    // The exact page's icon wins over a closer width of another page of the site.
    EXPECT_NE(exact->favicon, sameSite->favicon);
    EXPECT_EQ(nearest->favicon, EncodePngFavicon(Png(30, 30, '3')));
    EXPECT_EQ(exact->favicon, EncodePngFavicon(Png(16, 16, 'e')));
    // No icon is stored for /other, so one from the same site is taken: of 16 and 32 pixels the
    // wider is chosen.
    EXPECT_EQ(sameSite->favicon, EncodePngFavicon(Png(32, 32, 's')));
    // "Other site" guards the host comparison: a.testing begins with a.test but is another host.
    // The folder has no address to match.
    for (const wchar_t* title : {L"Too large", L"Not PNG", L"Other site", L"Folder"})
    {
        ASSERT_NE(Find(state, title), nullptr);
        // The message prints the length of the title; 9, 7, 10 and 6 differ, so the number tells
        // which one failed.
        EXPECT_TRUE(Find(state, title)->favicon.empty()) << std::wstring(title).size();
    }

    // Unchanged icons are not counted again.
    ASSERT_TRUE(ImportChromeProfile(chrome.Root(), L"Default", true, false, state, report).Succeeded());
    EXPECT_FALSE(report.iconsFailed);
    EXPECT_EQ(report.icons, 0u);
}

// The copies go to the temporary folder and leave nothing behind, also when a part
// fails; checked in a fresh process, since the temporary folder comes from TMPDIR.
void ImportWithOwnTemporaryFolder()
{
    Orvex::Tests::TemporaryFolder temporary;
    ::setenv("TMPDIR", temporary.Path().c_str(), 1);
    ChromeFolder chrome;
    const fs::path profile = chrome.Default();
    WriteFile(profile / "Bookmarks", "{\"roots\":{\"other\":" + RootNode(UrlNode("Link", "https://link.test/")) + "}}");
    {
        // Empty tables are enough for the icon part to succeed, since finding no icon is not a
        // failure.
        Database favicons(profile / "Favicons");
        CreateFavicons(favicons);
    }
    {
        Database history(profile / "History");
        CreateHistory(history);
        history.Exec("INSERT INTO urls(url,title,last_visit_time) VALUES('https://a.test/','A',1)");
    }
    OBrowserState state = EmptyState();
    ProfileImportReport report;
    const bool first = ImportChromeProfile(chrome.Root(), L"Default", true, true, state, report).Succeeded() &&
                       !report.iconsFailed && !report.historyFailed && report.history == 1;
    // A non-empty journal makes the history part fail, which tests the cleanup on that path as
    // well.
    WriteFile(profile / "History-journal", "x");
    const bool second =
        ImportChromeProfile(chrome.Root(), L"Default", false, true, state, report).Succeeded() && report.historyFailed;
    std::size_t left = 0;
    for (const auto& entry : fs::recursive_directory_iterator(temporary.Path()))
    {
        // Counts whatever is left with "chrome_" in its path, after one run that succeeded and one
        // that failed.
        left += entry.path().string().find("chrome_") != std::string::npos ? 1 : 0;
    }
    // The exit code carries the result to the parent process: 0 just when both runs went as
    // expected and no copy remains.
    std::exit(first && second && left == 0 ? 0 : 1);
}

TEST(OBrowserImports, DatabaseCopiesAreRemovedAfterEachPart)
{
    // This style starts the test program again for the child instead of merely forking, so nothing
    // the parent has already worked out about the temporary folder is carried over.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ImportWithOwnTemporaryFolder(), testing::ExitedWithCode(0), "");
}

} // namespace
