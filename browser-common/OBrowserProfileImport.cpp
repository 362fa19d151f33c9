/*
 * Lists the profiles of a Chrome user data folder and takes bookmarks, favicons and history of one
 * of them over into the browser's state. Each part works on a copy of the state and moves the
 * result back only after ValidateState accepts it, so a failed part changes nothing and the other
 * parts keep their results. History and favicons come from databases, which are first copied to a
 * temporary folder and then read over a connection with a work limit. Favicons follow bookmarks
 * because they are looked up for the bookmarks already in the state.
 */
#include "browser-common/OBrowserProfileImport.h"

#include "browser-common/OBrowserAddress.h"
#include "browser-common/OBrowserBookmarkImport.h"
#include "browser-common/OBrowserText.h"
#include "foundation/core/RandomIdentifier.h"
#include "foundation/json/Json.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <map>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <unordered_set>

namespace Orvex::Native::Core::OBrowser
{
namespace
{

namespace fs = std::filesystem;

// The top folders are walked at depth 0, so depths 0 to 32 make up the 33 permitted levels.
constexpr std::size_t kMaxBookmarkWalkDepth = kMaxBookmarkListDepth - 1;

// Resolves links and dot segments on both sides before comparing, so a link that leads out of the
// base is refused. With the base /a/b, the target /a/b/c gives c and passes, /a/c gives ../c and
// fails, and /a/b itself gives a single dot and passes. The weak form also accepts a target that
// does not exist yet.
bool Under(const fs::path& base, const fs::path& target)
{
    if (base.empty())
    {
        return false;
    }
    std::error_code error;
    const fs::path canonicalBase = fs::weakly_canonical(base, error);
    if (error)
    {
        return false;
    }
    const fs::path canonicalTarget = fs::weakly_canonical(target, error);
    if (error)
    {
        return false;
    }
    const fs::path relative = canonicalTarget.lexically_relative(canonicalBase);
    if (relative.empty() || relative.has_root_path())
    {
        return false;
    }
    return *relative.begin() != "..";
}

bool IsDirectoryUnder(const fs::path& base, const fs::path& target)
{
    std::error_code error;
    return Under(base, target) && fs::is_directory(target, error) && !error;
}

// What one file looked like: compared before and after a copy.
struct FileStamp
{
    bool exists = false;
    std::uintmax_t size = 0;
    fs::file_time_type written{};

    // A missing file keeps the initial values, so two stamps of a missing file are equal.
    bool operator==(const FileStamp&) const = default;
};

// A missing file is a success with exists left false; a file outside the user data folder, of
// another kind, too large or unreadable is a failure. The location is checked on each call because
// a link can change between two stamps.
bool TakeStamp(const fs::path& userData, const fs::path& file, FileStamp& stamp)
{
    stamp = {};
    if (!Under(userData, file))
    {
        return false;
    }
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    // A missing file can come with an error code as well, so the type is looked at first.
    if (status.type() == fs::file_type::not_found)
    {
        return true;
    }
    if (error || status.type() != fs::file_type::regular)
    {
        return false;
    }
    stamp.exists = true;
    stamp.size = fs::file_size(file, error);
    if (error || stamp.size > kMaxImportDatabaseBytes)
    {
        return false;
    }
    stamp.written = fs::last_write_time(file, error);
    return !error;
}

fs::path WithSuffix(const fs::path& file, std::string_view suffix)
{
    fs::path result = file;
    // Extends the file name itself, so History becomes History-wal; the / operator would name a
    // child instead.
    result += std::string(suffix);
    return result;
}

// A private copy of one of Chrome's databases; the folder goes with the object.
class ImportDatabase
{
public:
    ImportDatabase() = default;
    // Two objects with the same folder would each delete it.
    ImportDatabase(const ImportDatabase&) = delete;
    ImportDatabase& operator=(const ImportDatabase&) = delete;
    ~ImportDatabase()
    {
        if (!folder_.empty())
        {
            // The error code overload keeps a failed removal from throwing out of the destructor.
            std::error_code ignored;
            fs::remove_all(folder_, ignored);
        }
    }

    // Copies the database and its write-ahead log between two rounds of stamps. A change of
    // presence, size or time in between may mean that the copy mixes two states, so it is given
    // up. Call it once per object: a second call would replace folder_ and leave the first folder
    // behind.
    bool Copy(const fs::path& userData, const fs::path& database)
    {
        std::wstring id;
        if (!Platform::TryCreateRandomIdentifier(L"chrome", id))
        {
            return false;
        }
        std::error_code error;
        const fs::path temporary = fs::temp_directory_path(error);
        if (error)
        {
            return false;
        }
        const fs::path folder = temporary / Utf8(id);
        // Only the user may read what another browser kept.
        if (::mkdir(folder.c_str(), 0700) != 0)
        {
            return false;
        }
        // Set only after mkdir has succeeded. Since mkdir fails for a name that exists, the
        // destructor never removes a folder that this object did not create.
        folder_ = folder;

        const fs::path files[] = {database, WithSuffix(database, "-wal"), WithSuffix(database, "-journal")};
        FileStamp before[3];
        for (int i = 0; i < 3; ++i)
        {
            if (!TakeStamp(userData, files[i], before[i]))
            {
                return false;
            }
        }
        // A journal with content means a write that was rolled back half way.
        if (!before[0].exists || (before[2].exists && before[2].size != 0))
        {
            return false;
        }
        copy_ = folder_ / database.filename();
        if (!fs::copy_file(database, copy_, fs::copy_options::overwrite_existing, error) || error)
        {
            return false;
        }
        // SQLite looks for the log beside the database, under the same name plus -wal, and the
        // latest commits may still be only there. Without it the copy could lack recent entries. A
        // missing or empty log has nothing to add.
        if (before[1].exists && before[1].size != 0 &&
            (!fs::copy_file(files[1], WithSuffix(copy_, "-wal"), fs::copy_options::overwrite_existing, error) || error))
        {
            return false;
        }
        // Has to follow both copies. A log that grew from 0 to 4096 bytes, or a journal that has
        // appeared since, fails the copy here.
        for (int i = 0; i < 3; ++i)
        {
            FileStamp after;
            if (!TakeStamp(userData, files[i], after) || !(after == before[i]))
            {
                return false;
            }
        }
        return true;
    }

    const fs::path& CopyPath() const noexcept { return copy_; }

private:
    fs::path folder_;
    fs::path copy_;
};

// One read-only connection to a copied database with the import's work limit; the
// progress count covers every statement of the connection together.
class ImportConnection
{
public:
    ImportConnection() = default;
    // SQLite keeps the address of this object for the progress callback, so the object must stay
    // where it is.
    ImportConnection(const ImportConnection&) = delete;
    ImportConnection& operator=(const ImportConnection&) = delete;
    ~ImportConnection()
    {
        // The statement goes first, because sqlite3_close refuses to close a connection that still
        // has one.
        if (statement_ != nullptr)
        {
            sqlite3_finalize(statement_);
        }
        if (db_ != nullptr)
        {
            sqlite3_close(db_);
        }
    }

    bool Open(const fs::path& file, const char* sql)
    {
        // SQLite can hand out a handle even when opening fails; it is kept in db_ so that the
        // destructor closes it.
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        {
            return false;
        }
        sqlite3_busy_timeout(db_, kImportBusyTimeoutMilliseconds);
        sqlite3_progress_handler(db_, kImportProgressInstructions, &ImportConnection::Progress, this);
        return sqlite3_prepare_v2(db_, sql, -1, &statement_, nullptr) == SQLITE_OK;
    }

    sqlite3_stmt* Statement() const noexcept { return statement_; }

private:
    static int Progress(void* context)
    {
        auto* self = static_cast<ImportConnection*>(context);
        // A result other than 0 makes SQLite interrupt the running statement, and sqlite3_step
        // then returns an error that fails the part. The count is not reset between runs of the
        // statement, so many short lookups use up the same allowance as one long query.
        if (self->calls_ >= kImportProgressCallbacks)
        {
            return 1;
        }
        ++self->calls_;
        return 0;
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
    int calls_ = 0;
};

std::string ColumnText(sqlite3_stmt* statement, int column)
{
    // The text must be fetched before its length: this call may convert the value, and
    // sqlite3_column_bytes then gives the size of the converted form. The pointer lasts only until
    // the next step, hence the copy. A NULL column gives an empty string.
    const unsigned char* text = sqlite3_column_text(statement, column);
    if (text == nullptr)
    {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

// Adds the children of one folder below the given parent and goes into each subfolder as it comes
// up. A folder that already exists is returned by Add, so its children are merged into it. Nesting
// that is too deep or a folder without a children array fails the whole walk, while entries of an
// unknown type are passed over.
CoreResult WalkBookmarks(const Security::JsonValue& node, const std::wstring& parent, std::size_t depth,
                         BookmarkImport& import)
{
    if (depth > kMaxBookmarkWalkDepth)
    {
        return ImportFailure();
    }
    const auto* children = Security::JsonArrayValue(node.Find("children"));
    if (children == nullptr)
    {
        return ImportFailure();
    }
    for (const Security::JsonValue& child : *children)
    {
        const std::wstring type = Text(&child, "type");
        const bool folder = type == L"folder";
        if (!folder && type != L"url")
        {
            continue;
        }
        Bookmark* added =
            import.Add(parent, Text(&child, "name"), folder ? std::wstring() : Text(&child, "url"), folder);
        // A null entry alone is no failure: an address that is not a web address is skipped and
        // the walk goes on. Only a full state ends it.
        if (import.LimitReached())
        {
            return ImportFailure();
        }
        if (folder && added != nullptr)
        {
            // The id is copied because the recursion adds entries, and the pointer is valid only
            // until the list grows.
            const std::wstring id = added->id;
            if (CoreResult walked = WalkBookmarks(child, id, depth + 1, import); walked.Failed())
            {
                return walked;
            }
        }
    }
    return CoreResult{};
}

// Reads up to two bookmark files into one copy of the state. They share one BookmarkImport, so an
// address that both hold under the same parent is added once.
CoreResult ImportBookmarkPart(const fs::path& userData, const std::wstring& profileId, OBrowserState& state,
                              std::uint64_t& count)
{
    OBrowserState copy = state;
    BookmarkImport import(copy);
    bool anyFile = false;
    for (const char* name : {"Bookmarks", "AccountBookmarks"})
    {
        const fs::path file = userData / profileId / name;
        if (!Under(userData, file))
        {
            return ImportFailure();
        }
        std::error_code error;
        const fs::file_status status = fs::status(file, error);
        // Either file may be missing; the check after the loop fails the part only when both are.
        if (status.type() == fs::file_type::not_found)
        {
            continue;
        }
        if (error)
        {
            return ImportFailure();
        }
        anyFile = true;
        std::string bytes;
        if (CoreResult read = ReadImportFile(file, kMaxProfileBookmarkFileBytes, bytes); read.Failed())
        {
            return read;
        }
        Security::JsonValue root;
        std::wstring parseError;
        if (!Security::ParseJson(bytes, root, parseError, kMaxProfileBookmarkFileBytes))
        {
            return ImportFailure();
        }
        const Security::JsonObject* roots = Security::JsonObjectValue(root.Find("roots"));
        if (roots == nullptr)
        {
            return ImportFailure();
        }
        for (const auto& [key, node] : *roots)
        {
            std::wstring parent;
            if (key == "bookmark_bar")
            {
                parent = std::wstring(kBookmarksBar);
            }
            else if (key == "other" || key == "synced")
            {
                // Both roots share one parent, so an address at the top of each is added once.
                parent = std::wstring(kOtherBookmarks);
            }
            else
            {
                continue;
            }
            if (CoreResult walked = WalkBookmarks(node, parent, 0, import); walked.Failed())
            {
                return walked;
            }
        }
    }
    if (!anyFile)
    {
        return ImportFailure();
    }
    if (ValidateState(copy).Failed())
    {
        return ImportFailure();
    }
    // The import only adds, so the difference is the number of new entries, folders included: 120
    // before and 150 after gives 30. It must be taken before the move empties the copy.
    count = copy.bookmarks.size() - state.bookmarks.size();
    state.bookmarks = std::move(copy.bookmarks);
    state.history = std::move(copy.history);
    return CoreResult{};
}

// Puts up to 1000 of the most recently visited addresses in front of the existing history, newest
// first.
CoreResult ImportHistoryPart(const fs::path& userData, const std::wstring& profileId, OBrowserState& state,
                             std::uint64_t& count)
{
    OBrowserState copy = state;
    ImportDatabase database;
    if (!database.Copy(userData, userData / profileId / "History"))
    {
        return ImportFailure();
    }
    // Declared after the copied database so that it is closed before the folder is removed.
    ImportConnection connection;
    if (!connection.Open(database.CopyPath(), "SELECT url,title FROM urls ORDER BY last_visit_time DESC LIMIT 1000"))
    {
        return ImportFailure();
    }
    // An address already in the history is skipped, so the existing entry keeps its title.
    std::unordered_set<std::wstring> known;
    for (const HistoryEntry& entry : copy.history)
    {
        known.insert(entry.url);
    }
    std::vector<HistoryEntry> batch;
    sqlite3_stmt* statement = connection.Statement();
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW)
    {
        std::wstring url = Wide(ColumnText(statement, 0));
        if (!IsWebUrl(url) || known.contains(url))
        {
            continue;
        }
        std::wstring title = Wide(ColumnText(statement, 1));
        if (title.size() > kMaxBookmarkTitleLength)
        {
            title.resize(kMaxBookmarkTitleLength);
        }
        batch.push_back({std::move(url), std::move(title), {}});
    }
    // The loop ends on anything but a row. Only SQLITE_DONE means that the result was read to its
    // end; an interrupt by the work limit would otherwise pass for a short but complete history.
    if (step != SQLITE_DONE)
    {
        return ImportFailure();
    }
    // Imported entries go to the front, so the cut below takes the tail of the existing history
    // first.
    copy.history.insert(copy.history.begin(), batch.begin(), batch.end());
    if (copy.history.size() > kMaxHistoryEntries)
    {
        copy.history.resize(kMaxHistoryEntries);
    }
    if (ValidateState(copy).Failed())
    {
        return ImportFailure();
    }
    count = batch.size();
    state.bookmarks = std::move(copy.bookmarks);
    state.history = std::move(copy.history);
    return CoreResult{};
}

bool BindText(sqlite3_stmt* statement, int index, const std::string& text)
{
    // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because callers pass
    // temporaries that are gone before the statement runs.
    return sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) ==
           SQLITE_OK;
}

// Looks up a favicon for every bookmark that is not a folder, including those that were there
// before the import. One prepared statement is run again for each distinct address.
CoreResult ImportProfileIcons(const fs::path& userData, const std::wstring& profileId, OBrowserState& state,
                              std::uint64_t& count)
{
    ImportDatabase database;
    if (!database.Copy(userData, userData / profileId / "Favicons"))
    {
        return ImportFailure();
    }
    ImportConnection connection;
    // Parameter 1 is the page itself; 2 and 3 bound the addresses of the same site. Rows of the
    // exact page come first, then the width closest to 32, then the newest: a width of 16 is 16
    // away and comes before 64, which is 32 away.
    if (!connection.Open(database.CopyPath(),
                         "SELECT b.image_data FROM icon_mapping m JOIN favicon_bitmaps b ON b.icon_id=m.icon_id "
                         "WHERE (m.page_url=?1 OR (m.page_url>=?2 AND m.page_url<?3)) "
                         "AND b.width BETWEEN 1 AND 128 AND b.height BETWEEN 1 AND 128 "
                         "AND length(b.image_data) BETWEEN 24 AND 32768 "
                         "ORDER BY CASE WHEN m.page_url=?1 THEN 0 ELSE 1 END,abs(b.width-32),b.last_updated DESC "
                         "LIMIT 4"))
    {
        return ImportFailure();
    }
    sqlite3_stmt* statement = connection.Statement();
    OBrowserState copy = state;
    // Remembers the result per address, an empty one too, so bookmarks that share an address cost
    // one lookup.
    std::map<std::wstring, std::wstring> icons;
    std::uint64_t changed = 0;
    for (Bookmark& bookmark : copy.bookmarks)
    {
        if (bookmark.folder)
        {
            continue;
        }
        // An address ending in /page#top is looked up as /page. Without a # the search gives npos
        // and the whole address is kept.
        const std::wstring key = bookmark.url.substr(0, bookmark.url.find(L'#'));
        auto found = icons.find(key);
        if (found == icons.end())
        {
            // A lookup that stopped at a good icon leaves the statement in the middle of its rows,
            // and SQLite refuses new bindings until it is reset.
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
            const std::string site = Utf8(WebOrigin(key)) + "/";
            std::string siteEnd = site;
            // The character 0 directly follows the slash in ASCII, so the range from host/ up to
            // but not including host0 holds exactly the texts that begin with host/. It takes in
            // host/a and leaves out host.x and hostb.
            siteEnd.back() = '0';
            if (!BindText(statement, 1, Utf8(key)) || !BindText(statement, 2, site) || !BindText(statement, 3, siteEnd))
            {
                return ImportFailure();
            }
            std::wstring favicon;
            int step = SQLITE_ROW;
            while ((step = sqlite3_step(statement)) == SQLITE_ROW)
            {
                const void* blob = sqlite3_column_blob(statement, 0);
                const int size = sqlite3_column_bytes(statement, 0);
                if (blob == nullptr || size <= 0)
                {
                    continue;
                }
                favicon =
                    EncodePngFavicon(std::string_view(static_cast<const char*>(blob), static_cast<std::size_t>(size)));
                // Up to four candidates are tried in order; one that cannot be used as a PNG
                // favicon gives an empty text and the next row gets its turn.
                if (!favicon.empty())
                {
                    break;
                }
            }
            // SQLITE_ROW is left by the break and SQLITE_DONE by the end of the rows; anything
            // else is an error, such as the work limit.
            if (step != SQLITE_ROW && step != SQLITE_DONE)
            {
                return ImportFailure();
            }
            found = icons.emplace(key, std::move(favicon)).first;
        }
        // Without a usable icon the bookmark keeps the one it has, and an identical icon is not
        // counted as a change.
        if (!found->second.empty() && found->second != bookmark.favicon)
        {
            bookmark.favicon = found->second;
            ++changed;
        }
    }
    if (ValidateState(copy).Failed())
    {
        return ImportFailure();
    }
    state.bookmarks = std::move(copy.bookmarks);
    state.history = std::move(copy.history);
    count = changed;
    return CoreResult{};
}

// Malformed UTF-8 in another browser's files fails the part that read it, never the
// whole import.
template <typename Part> CoreResult RunPart(Part part)
{
    // Other exceptions pass through to the caller. A part writes to the state only after its last
    // check, so text that throws on the way leaves the state unchanged.
    try
    {
        return part();
    }
    catch (const std::invalid_argument&)
    {
        return ImportFailure();
    }
}

} // namespace

// Accepts Default, or the prefix of 8 characters followed by 1 to 23 digits, which gives the
// lengths 9 to 31. Profile 12 passes and Profile 1a fails. The name becomes part of a path, and
// this form leaves no room for separators or dots.
bool ProfileName(std::wstring_view text)
{
    if (text == L"Default")
    {
        return true;
    }
    constexpr std::wstring_view kPrefix = L"Profile ";
    if (text.size() < 9 || text.size() > 31 || !text.starts_with(kPrefix))
    {
        return false;
    }
    for (const wchar_t c : text.substr(kPrefix.size()))
    {
        if (c < L'0' || c > L'9')
        {
            return false;
        }
    }
    return true;
}

// Reads the profile list from Local State, where the keys of info_cache name the profile folders.
// A file that cannot be read or parsed gives an empty list, while a single unusable entry is only
// left out.
std::vector<ImportProfile> ChromeImportProfiles(const fs::path& userData)
{
    std::vector<ImportProfile> profiles;
    if (userData.empty())
    {
        return profiles;
    }
    const fs::path file = userData / "Local State";
    if (!Under(userData, file))
    {
        return profiles;
    }
    std::string bytes;
    if (ReadImportFile(file, kMaxLocalStateFileBytes, bytes).Failed())
    {
        return profiles;
    }
    Security::JsonValue root;
    std::wstring error;
    if (!Security::ParseJson(bytes, root, error, kMaxLocalStateJsonBytes))
    {
        return profiles;
    }
    const Security::JsonObject* cache =
        Security::JsonObjectValue(Security::JsonFind(Security::JsonFind(&root, "profile"), "info_cache"));
    if (cache == nullptr)
    {
        return profiles;
    }
    for (const auto& [key, member] : *cache)
    {
        if (profiles.size() >= kMaxImportProfiles)
        {
            break;
        }
        ImportProfile profile;
        try
        {
            profile.id = Wide(key);
            profile.name = Text(&member, "name");
        }
        catch (const std::invalid_argument&)
        {
            continue;
        }
        // The name is checked before it is joined to a path. A listed profile whose folder is gone
        // is skipped.
        if (!ProfileName(profile.id) || !IsDirectoryUnder(userData, userData / profile.id))
        {
            continue;
        }
        if (profile.name.size() > kMaxImportProfileNameLength)
        {
            profile.name.resize(kMaxImportProfileNameLength);
        }
        if (profile.name.empty())
        {
            profile.name = profile.id;
        }
        profiles.push_back(std::move(profile));
    }
    return profiles;
}

// Fails only when the profile itself is not acceptable. Once the parts run, the result is a
// success even if each of them failed, so the caller must read the flags in the report.
CoreResult ImportChromeProfile(const fs::path& userData, const std::wstring& profileId, bool bookmarks, bool history,
                               OBrowserState& state, ProfileImportReport& report)
{
    report = {};
    if (!ProfileName(profileId) || !Under(userData, userData / profileId))
    {
        return ImportFailure();
    }
    bool listed = false;
    for (const ImportProfile& profile : ChromeImportProfiles(userData))
    {
        listed = listed || profile.id == profileId;
    }
    if (!listed)
    {
        return ImportFailure();
    }
    if (bookmarks)
    {
        std::uint64_t count = 0;
        if (RunPart([&] { return ImportBookmarkPart(userData, profileId, state, count); }).Failed())
        {
            report.bookmarksFailed = true;
        }
        else
        {
            report.bookmarks = count;
            std::uint64_t icons = 0;
            // Runs only after the bookmarks went in, so that the new ones get icons too. A failure
            // here does not take the bookmarks back.
            if (RunPart([&] { return ImportProfileIcons(userData, profileId, state, icons); }).Failed())
            {
                report.iconsFailed = true;
            }
            else
            {
                report.icons = icons;
            }
        }
    }
    // Does not depend on the outcome of the bookmarks.
    if (history)
    {
        std::uint64_t count = 0;
        if (RunPart([&] { return ImportHistoryPart(userData, profileId, state, count); }).Failed())
        {
            report.historyFailed = true;
        }
        else
        {
            report.history = count;
        }
    }
    return CoreResult{};
}

} // namespace Orvex::Native::Core::OBrowser
