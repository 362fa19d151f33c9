/*
 * Turns tag texts into de-duplicated tag lists and carries two such lists, one for events and one
 * for playlists, to and from a file. AddTagsFromText does the splitting in both directions: the
 * writer runs the caller's texts through it before FormatReplayTags sorts and joins them, and the
 * reader runs each content line through it. The caller's `seen` set ties several calls together,
 * so a tag repeated on a later line is still dropped. The two sections have separate sets, so one
 * name may stand in both.
 */
#include "runtime/replay/ReplayTagFiles.h"

#include "runtime/replay/ReplayCatalog.h"

#include "foundation/text/CodePointCase.h"
#include "foundation/text/TextEncoding.h"

#include <fstream>
#include <iterator>
#include <map>
#include <system_error>

namespace Orvex::Native::Replay
{
namespace
{

constexpr std::wstring_view kLineBreak = L"\r\n";

ReplayTagFileReadResult ReadFailure(ReplayErrorCode code, std::wstring_view key)
{
    ReplayTagFileReadResult failed;
    failed.result = MakeLocalizedReplayResult(code, key);
    return failed;
}

} // namespace

// Cuts at each separator and trims the piece, so "Goal, goal;;Foul" appends Goal and Foul: the
// second piece has a lowered form already in `seen`, and the empty one is skipped. `tags` and
// `seen` have to stay paired across calls, since only `seen` is consulted for duplicates.
void AddTagsFromText(std::vector<std::wstring>& tags, std::set<std::wstring>& seen, std::wstring_view text)
{
    std::size_t start = 0;
    // A start equal to the size is one last empty piece, which also covers empty text; end + 1
    // then passes the size and ends the loop.
    while (start <= text.size())
    {
        std::size_t end = text.find_first_of(L"\r\n,;", start);
        if (end == std::wstring_view::npos)
        {
            end = text.size();
        }
        std::wstring piece = TrimReplayText(text.substr(start, end - start));
        if (!piece.empty() && seen.insert(Core::Text::LowerCodePoints(piece)).second)
        {
            tags.push_back(std::move(piece));
        }
        start = end + 1;
    }
}

std::wstring FormatReplayTags(const std::vector<std::wstring>& tags)
{
    std::map<std::wstring, std::wstring> byKey;
    for (const std::wstring& tag : tags)
    {
        std::wstring trimmed = TrimReplayText(tag);
        if (!trimmed.empty())
        {
            // emplace keeps an entry that is already there, so the first spelling wins. std::move
            // is only a cast here, so the key is lowered from the text before the map takes it
            // over.
            byKey.emplace(Core::Text::LowerCodePoints(trimmed), std::move(trimmed));
        }
    }
    std::wstring text;
    for (const auto& [key, spelling] : byKey)
    {
        if (!text.empty())
        {
            text += kLineBreak;
        }
        text += spelling;
    }
    return text;
}

ReplayResult WriteReplayTagFile(const std::filesystem::path& path, const std::wstring& event_tags,
                                const std::wstring& playlist_tags)
{
    if (path.empty())
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.bc942ea6dd6eafef");
    }
    std::vector<std::wstring> events;
    std::vector<std::wstring> playlists;
    std::set<std::wstring> seenEvents;
    std::set<std::wstring> seenPlaylists;
    AddTagsFromText(events, seenEvents, event_tags);
    AddTagsFromText(playlists, seenPlaylists, playlist_tags);

    std::wstring content = L"[Events]";
    content += kLineBreak;
    content += FormatReplayTags(events);
    content += kLineBreak;
    content += kLineBreak;
    content += L"[Playlists]";
    content += kLineBreak;
    content += FormatReplayTags(playlists);
    content += kLineBreak;

    std::string bytes;
    // Encoding comes before the disk is touched, so text that cannot be encoded leaves an existing
    // file as it was.
    if (!Core::Text::TryWideToUtf8(content, bytes))
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.7e41d9f85423da2d");
    }
    if (const std::filesystem::path parent = path.parent_path(); !parent.empty())
    {
        std::error_code error;
        std::filesystem::create_directories(parent, error);
        if (error || !std::filesystem::is_directory(parent, error))
        {
            return MakeLocalizedReplayResult(ReplayErrorCode::StorageFailure, L"native.2d58af2eb4032c05");
        }
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file.is_open())
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::StorageFailure, L"native.62e64a749e99ade1");
    }
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.flush();
    if (!file)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::StorageFailure, L"native.4b03d5e02f38845c");
    }
    return OkReplayResult();
}

ReplayTagFileReadResult ReadReplayTagFile(const std::filesystem::path& path)
{
    if (path.empty())
    {
        return ReadFailure(ReplayErrorCode::InvalidArgument, L"native.97f1cde20f1ffca5");
    }
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open())
    {
        return ReadFailure(ReplayErrorCode::StorageFailure, L"native.eaf8efa963948ead");
    }
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
    {
        return ReadFailure(ReplayErrorCode::StorageFailure, L"native.373e70bd1dc3d841");
    }
    ReplayTagFileReadResult read;
    if (bytes.empty())
    {
        return read;
    }
    std::string_view body = bytes;
    // A UTF-8 byte order mark is optional; it is cut off so that it does not become part of the
    // first line.
    if (body.size() >= 3 && body.substr(0, 3) == "\xEF\xBB\xBF")
    {
        body.remove_prefix(3);
    }
    std::wstring text;
    if (!Core::Text::TryUtf8ToWide(body, text))
    {
        return ReadFailure(ReplayErrorCode::InvalidArgument, L"native.41f29bab0e1c5500");
    }

    std::set<std::wstring> seenEvents;
    std::set<std::wstring> seenPlaylists;
    // Lines ahead of the first heading count as event tags. A heading only switches the target
    // list, so a section may come back later in the file.
    bool playlistSection = false;
    std::size_t start = 0;
    while (start < text.size())
    {
        std::size_t end = text.find_first_of(L"\r\n", start);
        if (end == std::wstring::npos)
        {
            end = text.size();
        }
        const std::wstring line = TrimReplayText(std::wstring_view(text).substr(start, end - start));
        start = end + 1;
        // CR LF is taken as one line end; a lone CR or LF also ends a line.
        if (end < text.size() && text[end] == L'\r' && start < text.size() && text[start] == L'\n')
        {
            ++start;
        }
        if (line.empty())
        {
            continue;
        }
        const std::wstring lowered = Core::Text::LowerCodePoints(line);
        if (lowered == L"[events]")
        {
            playlistSection = false;
        }
        else if (lowered == L"[playlists]")
        {
            playlistSection = true;
        }
        else if (playlistSection)
        {
            AddTagsFromText(read.playlist_tags, seenPlaylists, line);
        }
        else
        {
            AddTagsFromText(read.event_tags, seenEvents, line);
        }
    }
    return read;
}

} // namespace Orvex::Native::Replay
