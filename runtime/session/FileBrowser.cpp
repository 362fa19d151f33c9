/*
 * Lists one folder as JSON text. BrowseFiles chooses and normalises the folder, reads its entries
 * up to a limit, filters them, updates the view's observation, sorts, and writes a single page.
 * Nothing is kept here between calls: what a view already knows lives in the
 * FileBrowserObservation the caller passes, so the same object must come back on the next listing
 * for new files to be noticed. The observation is updated before the page is written, so the marks
 * in the JSON already reflect this listing and the paths the host reports as seen. Failures leave
 * as exceptions.
 */
#include "runtime/session/FileBrowser.h"

#include "foundation/json/Json.h"
#include "foundation/platform/FileBrowser.h"
#include "foundation/text/Ascii.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace Orvex::Native::Runtime
{
namespace
{

namespace fs = std::filesystem;
namespace Foundation = Platform::Foundation;

// Counted from the listing that found the file, not from its creation. After it the file stays
// unread, without flashing, until the host reports it seen.
constexpr auto kFlashingTime = std::chrono::seconds(10);

// These tables are compared exactly with a lowered extension that includes its dot, so new items
// need lower case and the dot, and the array size must grow with them.
constexpr std::array<std::wstring_view, 10> kImageExtensions{L".png", L".jpg", L".jpeg", L".webp", L".bmp",
                                                             L".gif", L".tif", L".tiff", L".avif", L".heic"};
constexpr std::array<std::wstring_view, 9> kVideoExtensions{L".mp4", L".mov",  L".mkv", L".avi", L".webm",
                                                            L".m4v", L".mpeg", L".mpg", L".ts"};
constexpr std::array<std::wstring_view, 8> kAudioExtensions{L".mp3", L".wav", L".flac", L".aac",
                                                            L".ogg", L".m4a", L".opus", L".aiff"};

// One listed item. Folders keep kind 0 and bytes 0, so those sort keys leave them tied and their
// names decide.
struct Entry
{
    std::wstring name;
    std::wstring path;
    bool folder = false;
    std::uint32_t kind = 0;
    std::uint64_t bytes = 0;
    std::int64_t modified = 0;
    // Last write time in nanoseconds since the Unix epoch, or 0 when it can't be read.
    std::int64_t revision = 0;
};

template <std::size_t N> bool Contains(const std::array<std::wstring_view, N>& table, std::wstring_view value)
{
    return std::find(table.begin(), table.end(), value) != table.end();
}

// Folds ASCII letters only, so "É" and "é" remain different in searches and in the sort order.
std::wstring Lowered(std::wstring_view text)
{
    std::wstring lowered(text);
    Core::Text::LowerAsciiInPlace(lowered);
    return lowered;
}

[[noreturn]] void CannotOpen()
{
    throw std::runtime_error("This folder could not be opened. Check access or choose another folder.");
}

// Opens the folder for real, since one that exists may still deny access. A missing path or a
// plain file gives false as well.
bool CanIterate(const fs::path& folder)
{
    std::error_code error;
    fs::directory_iterator probe(folder, error);
    return !error;
}

// The folder without a trailing separator, so that its parent is the folder above.
fs::path Normalized(const fs::path& folder)
{
    fs::path normal = folder.lexically_normal();
    // "/media/clips/" has an empty last part, and its parent_path is "/media/clips". A root has no
    // last part either but must stay as it is. Observe also relies on this form: with and without
    // the separator, the text compares equal.
    if (!normal.has_filename() && normal != normal.root_path())
    {
        normal = normal.parent_path();
    }
    return normal;
}

fs::path ChooseFolder(const FileBrowserQuery& query, const std::wstring& recent)
{
    // A folder named in the query is returned untested, so that BrowseFiles reports its failure
    // instead of quietly showing another folder.
    if (!query.folder.empty())
    {
        return Core::Paths::FromWideText(query.folder);
    }
    const std::vector<std::wstring> recentPaths = ReadPaths(recent);
    if (!recentPaths.empty())
    {
        const fs::path last = Core::Paths::FromWideText(recentPaths.front());
        // The remembered folder may have been deleted or unmounted since, so it is probed and the
        // home folder used instead.
        if (last.is_absolute() && CanIterate(last))
        {
            return last;
        }
    }
    return Foundation::ResolveFileBrowserHomeDirectory();
}

// Less for ascending order of the sort key, names and paths; folders are first in
// either direction.
bool Before(const Entry& a, const Entry& b, std::uint32_t sortKey, bool descending)
{
    // Decided before `descending` is looked at, which is what keeps folders on top in both
    // directions.
    if (a.folder != b.folder)
    {
        return a.folder;
    }
    int order = 0;
    switch (sortKey)
    {
    case 1:
        order = a.bytes < b.bytes ? -1 : (a.bytes > b.bytes ? 1 : 0);
        break;
    case 2:
        order = a.modified < b.modified ? -1 : (a.modified > b.modified ? 1 : 0);
        break;
    case 3:
        order = a.kind < b.kind ? -1 : (a.kind > b.kind ? 1 : 0);
        break;
    default:
        break;
    }
    // Ties fall back to the name, then to the path, which is unique within a folder. Each page is
    // cut by a separate call and std::sort is not stable, so without a full order tied entries
    // could move between pages.
    if (order == 0)
    {
        order = Lowered(a.name).compare(Lowered(b.name));
    }
    if (order == 0)
    {
        order = a.path.compare(b.path);
    }
    // Equal entries give false in both directions, as std::sort requires.
    return descending ? order > 0 : order < 0;
}

void Observe(FileBrowserObservation& observation, const std::wstring& folder,
             const std::unordered_set<std::wstring>& seen, bool limited, std::chrono::steady_clock::time_point now,
             const std::vector<std::wstring>& seenByHost)
{
    // On the first listing of a folder everything is known and nothing is new; otherwise every
    // file would be marked. Moving to another folder and back therefore drops the marks.
    if (observation.folder != folder)
    {
        observation.folder = folder;
        observation.knownPaths = seen;
        observation.newPaths.clear();
    }
    else
    {
        for (const std::wstring& path : seen)
        {
            // After a limited listing old paths are kept, so the set could otherwise grow with
            // each call. Once it is full, further paths are neither remembered nor marked.
            if (observation.knownPaths.size() >= kFileBrowserEntryLimit)
            {
                break;
            }
            // Only a path not known before gets a time, so later listings neither restart the
            // flashing nor bring back a mark the host has cleared.
            if (observation.knownPaths.insert(path).second)
            {
                observation.newPaths.emplace(path, now);
            }
        }
        // A listing that was cut short doesn't prove that a path is gone, and forgetting it would
        // mark the file as new next time. After a full listing, vanished paths are dropped, so a
        // file that later returns counts as new.
        if (!limited)
        {
            std::erase_if(observation.knownPaths, [&](const std::wstring& path) { return !seen.contains(path); });
            std::erase_if(observation.newPaths, [&](const auto& item) { return !seen.contains(item.first); });
        }
    }
    // Runs last, so a path found by this very listing can be cleared too. It stays in
    // `knownPaths`, which keeps it from being marked again.
    for (const std::wstring& path : seenByHost)
    {
        observation.newPaths.erase(path);
    }
}

void AppendPathArray(std::string& json, const std::vector<std::wstring>& paths)
{
    json += '[';
    for (std::size_t i = 0; i < paths.size(); ++i)
    {
        if (i > 0)
        {
            json += ',';
        }
        json += Quote(paths[i]);
    }
    json += ']';
}

const char* Truth(bool value)
{
    return value ? "true" : "false";
}

} // namespace

std::uint32_t FileBrowserKindOfName(std::wstring_view name)
{
    const std::size_t dot = name.rfind(L'.');
    // A dot at the start makes a hidden name, not an extension: ".png" is kind 4, while
    // "clip.old.MP4" gives ".mp4" and kind 2.
    if (dot == std::wstring_view::npos || dot == 0)
    {
        return 4;
    }
    const std::wstring extension = Lowered(name.substr(dot));
    if (Contains(kImageExtensions, extension))
    {
        return 1;
    }
    if (Contains(kVideoExtensions, extension))
    {
        return 2;
    }
    if (Contains(kAudioExtensions, extension))
    {
        return 3;
    }
    return 4;
}

std::string Utf8(std::wstring_view text)
{
    std::string utf8;
    utf8.reserve(text.size());
    for (const wchar_t c : text)
    {
        if (!Core::Text::Detail::AppendUtf8Scalar(static_cast<std::uint32_t>(c), utf8))
        {
            throw std::invalid_argument("Invalid text");
        }
    }
    return utf8;
}

// Escaping works on the UTF-8 form, so the text is converted first; BrowseFiles widens the
// finished JSON once at the end.
std::string Quote(std::wstring_view text)
{
    return '"' + Core::Security::EscapeJsonString(Utf8(text)) + '"';
}

// With a null `observation` the listing is the same but marks no file as unread or flashing. If
// reading the folder throws, the observation is left untouched.
std::wstring BrowseFiles(const FileBrowserQuery& query, const std::wstring& favourites, const std::wstring& recent,
                         FileBrowserObservation* observation)
{
    const fs::path chosen = ChooseFolder(query, recent);
    if (!chosen.is_absolute())
    {
        throw std::invalid_argument("Choose an absolute folder path.");
    }
    const fs::path folder = Normalized(chosen);
    const std::wstring folderText = Core::Paths::ToWideText(folder);
    const std::wstring search = Lowered(query.search);

    std::error_code error;
    fs::directory_iterator iterator(folder, error);
    if (error)
    {
        CannotOpen();
    }
    // One time serves the whole listing: a file found now is stored with it and so has an age of
    // zero when the page is written.
    const auto now = std::chrono::steady_clock::now();

    std::vector<Entry> entries;
    std::unordered_set<std::wstring> seen;
    bool limited = false;
    std::size_t examined = 0;
    // A failed increment makes the iterator equal to the end, so the loop stops as if finished;
    // `error` is what tells the two apart below.
    for (; iterator != fs::directory_iterator(); iterator.increment(error))
    {
        // Tested before counting, so a folder with exactly 50,000 entries is complete and only one
        // more makes it limited. Hidden and filtered entries count too, which bounds the work.
        if (examined == kFileBrowserEntryLimit)
        {
            limited = true;
            break;
        }
        ++examined;
        const fs::directory_entry& item = *iterator;
        Entry entry;
        entry.path = Core::Paths::ToWideText(item.path());
        entry.name = Core::Paths::ToWideText(item.path().filename());
        // Recorded ahead of the filters. Otherwise a changed search or kind filter would make
        // files seem to vanish and later come back as new.
        seen.insert(entry.path);
        if (!query.includeHidden && Foundation::IsFileBrowserHidden(item.path()))
        {
            continue;
        }
        if (!search.empty() && Lowered(entry.name).find(search) == std::wstring::npos)
        {
            continue;
        }
        std::error_code statusError;
        const fs::file_status status = item.status(statusError);
        // Skips entries deleted since they were read and links whose target is missing. The status
        // follows links, so a link to a folder is listed as a folder.
        if (statusError || !fs::exists(status))
        {
            continue;
        }
        entry.folder = fs::is_directory(status);
        if (!entry.folder)
        {
            entry.kind = FileBrowserKindOfName(entry.name);
            // Applied to files only; folders stay listed under each kind filter, so the user can
            // still move through them.
            if (query.kindFilter != 0 && entry.kind != query.kindFilter)
            {
                continue;
            }
            std::error_code sizeError;
            // Only regular files are asked for a size; pipes, devices and failed reads count as 0
            // bytes.
            const std::uintmax_t size = fs::is_regular_file(status) ? item.file_size(sizeError) : 0;
            entry.bytes = sizeError ? 0 : static_cast<std::uint64_t>(size);
        }
        entry.modified = Foundation::FileBrowserModifiedTime(item.path());
        std::error_code timeError;
        const fs::file_time_type written = item.last_write_time(timeError);
        // Counted from the Unix epoch rather than the file clock's own, which lies in the future.
        entry.revision = timeError ? 0
                                   : std::chrono::duration_cast<std::chrono::nanoseconds>(
                                         std::chrono::file_clock::to_sys(written).time_since_epoch())
                                         .count();
        entries.push_back(std::move(entry));
    }
    // Thrown before Observe runs, so a partial listing can't remove paths from what the view
    // knows.
    if (error)
    {
        throw std::runtime_error("This folder changed or is unavailable. Try again.");
    }

    if (observation != nullptr)
    {
        Observe(*observation, folderText, seen, limited, now, query.seenPaths);
    }

    std::sort(entries.begin(), entries.end(),
              [&](const Entry& a, const Entry& b) { return Before(a, b, query.sortKey, query.descending); });

    const std::size_t total = entries.size();
    // The page is clamped, not rejected: with 450 entries the last page is 449 / 200 = 2, so a
    // request for page 7 shows entries 400 to 449. The test for zero keeps `total - 1` from
    // wrapping in an empty folder.
    const std::size_t lastPage = total == 0 ? 0 : (total - 1) / kFileBrowserPageSize;
    const std::size_t page = std::min<std::size_t>(query.page, lastPage);
    const std::size_t first = std::min(total, page * kFileBrowserPageSize);
    const std::size_t end = std::min(total, first + kFileBrowserPageSize);

    std::vector<std::wstring> roots;
    for (const fs::path& root : Foundation::EnumerateFileBrowserRoots())
    {
        roots.push_back(Core::Paths::ToWideText(root));
    }
    // At a root the parent equals the path itself, which tells the reader that there is nothing
    // above.
    const fs::path parent = folder == folder.root_path() ? folder : folder.parent_path();

    std::string json =
        "{\"path\":" + Quote(folderText) + ",\"parent\":" + Quote(Core::Paths::ToWideText(parent)) + ",\"roots\":";
    AppendPathArray(json, roots);
    json += ",\"favorites\":";
    AppendPathArray(json, ReadPaths(favourites));
    json += ",\"recent\":";
    AppendPathArray(json, ReadPaths(recent));
    json += ",\"limited\":";
    json += Truth(limited);
    json += ",\"total\":" + std::to_string(total) + ",\"page\":" + std::to_string(page) + ",\"entries\":[";
    for (std::size_t i = first; i < end; ++i)
    {
        const Entry& entry = entries[i];
        bool unread = false;
        bool flashing = false;
        // Observe records folders as well, but only files show marks. A file found 4 seconds ago
        // is unread and flashing, one found 12 seconds ago only unread.
        if (observation != nullptr && !entry.folder)
        {
            const auto found = observation->newPaths.find(entry.path);
            unread = found != observation->newPaths.end();
            flashing = unread && now - found->second < kFlashingTime;
        }
        if (i > first)
        {
            json += ',';
        }
        json += "{\"name\":" + Quote(entry.name) + ",\"path\":" + Quote(entry.path) +
                ",\"folder\":" + Truth(entry.folder) + ",\"kind\":" + std::to_string(entry.kind) +
                ",\"bytes\":" + std::to_string(entry.bytes) + ",\"modified\":" + std::to_string(entry.modified) +
                ",\"revision\":" + std::to_string(entry.revision) + ",\"unread\":" + Truth(unread) +
                ",\"flashing\":" + Truth(flashing) + '}';
    }
    json += "]}";

    std::wstring wide;
    if (!Core::Text::TryUtf8ToWide(json, wide))
    {
        throw std::invalid_argument("Invalid text");
    }
    return wide;
}

std::vector<std::uint8_t> FileBrowserThumbnail(const std::wstring& path, std::uint32_t size)
{
    return Foundation::ReadFileBrowserThumbnail(path, size);
}

} // namespace Orvex::Native::Runtime
