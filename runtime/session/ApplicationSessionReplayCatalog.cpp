/*
 * Translates between replay catalogs in memory and the rows the core stores. Saving flattens a
 * catalog snapshot into one row tree, with segment paths made relative to the session folder where
 * possible. Set-up goes the other way, checking a list of initial names and then applying it to
 * the fixed event lists or playlists through the ordinary catalog mutations. A saved session is
 * found by recomputing the id of each stored row and comparing it with the one asked for. The
 * functions keep no state and take no locks, so callers sharing a catalog between threads must
 * guard it themselves.
 */
#include "runtime/session/ApplicationSessionReplayCatalog.h"

#include "foundation/text/TextEncoding.h"
#include "runtime/core/CoreSession.h"
#include "runtime/replay/ReplayCatalogMutation.h"
#include "runtime/replay/ReplayFolders.h"
#include "runtime/replay/ReplaySessionList.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/ReplayResultStatus.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <set>
#include <system_error>
#include <utility>

namespace Orvex::Native::Runtime
{
namespace
{

// Paths whose bytes are not UTF-8 have no stored form.
std::wstring StoredPathText(const std::filesystem::path& path)
{
    // The generic form uses forward slashes on every platform, so a Windows path a\b is stored as
    // a/b. A failed conversion gives empty text, which callers treat as having no name.
    std::wstring text;
    return Core::Text::TryUtf8ToWide(path.generic_string(), text) ? text : std::wstring{};
}

// The segment's stored name, or empty when it has none.
std::wstring SegmentFileName(const std::filesystem::path& segment, const std::filesystem::path& folder)
{
    // Stays empty until one of two forms fits: a path relative to the session folder, or else the
    // full path. Relative names are preferred because they do not repeat the folder in each
    // segment.
    std::filesystem::path name;
    if (Replay::IsReplayPathWithin(segment, folder))
    {
        std::error_code segmentError;
        std::error_code folderError;
        // Both sides are resolved the same way, so links and dot parts cannot spoil the
        // comparison: /rec/s1/../s1/a.ts in /rec/s1 becomes a.ts. The weak form also accepts paths
        // whose last parts do not exist. If either call fails, the name stays empty and the
        // fallback below decides.
        const std::filesystem::path canonicalSegment = std::filesystem::weakly_canonical(segment, segmentError);
        const std::filesystem::path canonicalFolder = std::filesystem::weakly_canonical(folder, folderError);
        if (!segmentError && !folderError)
        {
            name = canonicalSegment.lexically_relative(canonicalFolder).lexically_normal();
        }
    }
    // Covers segments outside the folder and those that could not be resolved. A relative path is
    // not kept here, since nothing stored with it would say what it is relative to.
    if (name.empty() && segment.has_root_directory())
    {
        name = segment.lexically_normal();
    }
    return StoredPathText(name);
}

Core::PersistedReplayCatalogClipRow ToPersistedClip(const Replay::ReplayClipSnapshot& clip,
                                                    const std::filesystem::path& folder)
{
    // Filled by position, so the values must follow the member order of the row type. The empty
    // last member is the segment list, filled below.
    Core::PersistedReplayCatalogClipRow row{clip.clip_id,
                                            clip.event_id,
                                            clip.input_slot,
                                            clip.in_timestamp_ns,
                                            clip.out_timestamp_ns,
                                            clip.speed_percent,
                                            clip.comment,
                                            clip.tags,
                                            {}};
    std::uint32_t position = 0;
    for (const Replay::ReplayBufferSegmentSnapshot& segment : clip.segments)
    {
        // Counted before the skip, so stored positions keep the clip's own numbering. If the
        // second of three segments has no stored name, the rows carry 1 and 3, and the gap shows
        // that one is absent.
        ++position;
        std::wstring fileName = SegmentFileName(segment.path, folder);
        if (fileName.empty())
        {
            continue;
        }
        row.segments.push_back({position, std::move(fileName), static_cast<std::int64_t>(segment.sizeBytes),
                                segment.startTime, segment.endTime, static_cast<std::int64_t>(segment.videoFrames),
                                static_cast<std::int64_t>(segment.audioBlocks), segment.inputSlots});
    }
    return row;
}

} // namespace

// Copies the whole catalog into rows without changing it. Most rows are filled by position, so a
// member added to or moved in a row type must be matched here.
Core::PersistedReplayCatalogRow ToPersistedReplayCatalog(const std::wstring& collectionId,
                                                         const Replay::ReplayCatalogSnapshot& catalog)
{
    Core::PersistedReplayCatalogRow row;
    row.collectionId = collectionId;
    // The normalized folder becomes the session's key, so different spellings that normalize alike
    // share one key. ResolveReplaySavedSession later turns that key back into a path.
    const std::filesystem::path folder = Replay::NormalizeComparableReplaySessionPath(catalog.session_directory);
    row.sessionKey = StoredPathText(folder);
    row.bufferId = catalog.buffer_id;
    row.markInTimestampNs = catalog.mark_in_timestamp_ns;
    for (const Replay::ReplayTagSnapshot& tag : catalog.tags)
    {
        // Playlist tags are stored as 2 and every other scope as 1.
        row.tags.push_back({tag.tag_id, tag.name, tag.scope == Replay::ReplayTagScope::Playlist ? 2u : 1u});
    }
    for (const Replay::ReplayEventListSnapshot& list : catalog.event_lists)
    {
        row.eventLists.push_back({list.event_list_id, list.number, list.name, list.tab_name, list.enabled});
    }
    for (const Replay::ReplayEventSnapshot& event : catalog.events)
    {
        Core::PersistedReplayCatalogEventRow stored{event.event_id,
                                                    event.event_list_id,
                                                    event.number,
                                                    event.sort_order,
                                                    event.name,
                                                    event.enabled,
                                                    event.created_timestamp_ns,
                                                    event.in_timestamp_ns,
                                                    event.out_timestamp_ns,
                                                    event.tags,
                                                    event.selected_input_slots,
                                                    {}};
        for (const Replay::ReplayClipSnapshot& clip : event.clips)
        {
            // Clips get the folder as the catalog holds it, not the normalized one, because
            // SegmentFileName resolves both paths itself.
            stored.clips.push_back(ToPersistedClip(clip, catalog.session_directory));
        }
        row.events.push_back(std::move(stored));
    }
    for (const Replay::ReplayPlaylistSnapshot& playlist : catalog.playlists)
    {
        Core::PersistedReplayCatalogPlaylistRow stored{playlist.playlist_id, playlist.number,  playlist.name,
                                                       playlist.tab_name,    playlist.enabled, {}};
        for (const Replay::ReplayPlaylistItemSnapshot& item : playlist.items)
        {
            // An item names its source clip by id but stores its own in and out times, speed and
            // tags, so these are written even where they equal the clip's.
            stored.items.push_back({item.item_id, item.playlist_id, item.source_clip_id, item.sort_order, item.enabled,
                                    item.display_name, item.in_timestamp_ns, item.out_timestamp_ns, item.speed_percent,
                                    item.tags, item.primary_angle_slot, item.transition_name, item.audio_level_percent,
                                    item.memo});
        }
        row.playlists.push_back(std::move(stored));
    }
    return row;
}

// Works in two passes: the first checks all row numbers before anything changes, the second
// applies the rows one at a time. A mutation that fails in the second pass returns with the
// earlier rows already in the caller's catalog.
RuntimeResult ApplyReplayInitialCatalogRows(Replay::ReplayCatalogSnapshot& catalog,
                                            const std::vector<ReplayInitialCatalogRowState>& rows, bool playlists)
{
    // No rows means no initial names were given, and the catalog keeps those it has.
    if (rows.empty())
    {
        return RuntimeOk();
    }
    const std::size_t count = playlists ? catalog.playlists.size() : catalog.event_lists.size();
    if (rows.size() != count)
    {
        return MakeResult(RuntimeCode::InvalidArgument,
                          playlists ? L"Replay initial playlist list must match the fixed playlist count."
                                    : L"Replay initial event list must match the fixed event count.");
    }
    std::set<std::uint32_t> numbers;
    for (const ReplayInitialCatalogRowState& row : rows)
    {
        // With as many rows as slots, being in range and unique means each slot is named exactly
        // once, in any order. For four slots, 1, 2, 2, 4 fails at the second 2, and 0 or 5 fails
        // the range test.
        if (row.number < 1 || row.number > count || !numbers.insert(row.number).second)
        {
            return MakeResult(RuntimeCode::InvalidArgument,
                              playlists ? L"Replay initial playlist numbers must match the fixed playlist slots."
                                        : L"Replay initial event numbers must match the fixed event slots.");
        }
    }
    for (const ReplayInitialCatalogRowState& row : rows)
    {
        Replay::ReplayCatalogMutationRequest request;
        request.session_directory = catalog.session_directory;
        if (playlists)
        {
            // Searched afresh for each row, by number rather than index, because the catalog is
            // replaced after each mutation and iterators into the old one do not survive that.
            const auto found = std::find_if(catalog.playlists.begin(), catalog.playlists.end(),
                                            [&](const auto& playlist) { return playlist.number == row.number; });
            // The first pass checked the rows, not the catalog's own numbering, so a slot can
            // still be absent here.
            if (found == catalog.playlists.end())
            {
                return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.75f732c1cb79813b"));
            }
            request.operation = Replay::ReplayCatalogMutationOperation::UpdatePlaylist;
            request.playlist_id = found->playlist_id;
        }
        else
        {
            const auto found = std::find_if(catalog.event_lists.begin(), catalog.event_lists.end(),
                                            [&](const auto& list) { return list.number == row.number; });
            if (found == catalog.event_lists.end())
            {
                return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.2952b697f569f33f"));
            }
            request.operation = Replay::ReplayCatalogMutationOperation::UpdateEventList;
            request.event_list_id = found->event_list_id;
        }
        request.number = row.number;
        request.name = row.name;
        request.tab_name = row.tab_name;
        request.enabled = row.enabled;
        Replay::ReplayCatalogMutationResult mutated = Replay::MutateReplayCatalog(catalog, std::move(request));
        if (mutated.result.Failed())
        {
            return ReplayResultToRuntimeStatus(mutated.result);
        }
        // The next row must build on this result, otherwise only the last row's change would
        // remain.
        catalog = std::move(mutated.catalog);
    }
    return RuntimeOk();
}

// The id cannot be turned back into a folder, so it is matched against the stored sessions of this
// collection. The folder is written only on a match; every other return leaves it as it was.
RuntimeResult ResolveReplaySavedSession(Core::CoreSession& core, const std::wstring& collectionId,
                                        std::wstring_view savedSessionId, std::filesystem::path& sessionFolder)
{
    // Exactly 64 digits or lowercase a to f. An uppercase A is refused, since the comparison below
    // is exact. Testing this first avoids reading the sessions for text that cannot match.
    const bool wellFormed = savedSessionId.size() == 64 &&
                            std::all_of(savedSessionId.begin(), savedSessionId.end(),
                                        [](wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'); });
    if (!wellFormed)
    {
        return MakeResult(
            RuntimeCode::InvalidArgument,
            UiMessage(L"automation.replay.sessionUnavailable.ApplicationSession.ResolveReplaySavedSession"));
    }
    std::vector<Core::PersistedReplayCatalogSessionRow> rows;
    if (const Core::CoreResult listed = core.ListReplayCatalogSessions(collectionId, rows); listed.Failed())
    {
        return CoreResultToRuntimeStatus(listed);
    }
    for (const Core::PersistedReplayCatalogSessionRow& row : rows)
    {
        // The collection goes into the computed id as well as the row, so the same collection must
        // be used here as when the id was made.
        if (Replay::ReplaySavedSessionId(collectionId, row) == savedSessionId)
        {
            sessionFolder = std::filesystem::path(row.sessionKey);
            return RuntimeOk();
        }
    }
    // NotFound marks a well-formed id that no stored session has, as opposed to InvalidArgument
    // for a malformed one.
    return MakeResult(RuntimeCode::NotFound,
                      UiMessage(L"automation.replay.sessionUnavailable.ApplicationSession.ResolveReplaySavedSession2"));
}

} // namespace Orvex::Native::Runtime
