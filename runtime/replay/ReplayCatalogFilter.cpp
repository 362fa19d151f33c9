/*
 * Produces a smaller copy of a replay catalog, either by selection or after the loss of
 * recordings. The filter makes sure a session directory is known, normalises the wanted tags and
 * search text once, then moves matching events and playlist items into a new catalog. The
 * invalidation works the other way: it drops events from the catalog it was given, collects the
 * ids of their clips and uses those ids to clean the playlists, so events have to be processed
 * before playlists. Both take the catalog by value and share no state.
 */
#include "runtime/replay/ReplayCatalogFilter.h"

#include "runtime/replay/ReplayCatalogText.h"

#include <algorithm>
#include <set>

namespace Orvex::Native::Replay
{

ReplayCatalogFilterResult FilterReplayCatalog(ReplayCatalogSnapshot catalog, ReplayCatalogFilterRequest request)
{
    if (catalog.session_directory.empty())
    {
        catalog.session_directory = request.session_directory;
    }
    if (catalog.session_directory.empty())
    {
        return ReplayCatalogFilterResult{
            MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.be7a128cda7b3f81"), {}};
    }
    const std::vector<std::wstring> required = NormalizeTagNames(request.tags);
    const std::wstring search = TrimReplayText(request.search_text);
    const bool all = request.include_disabled;

    ReplayCatalogFilterResult filtered;
    ReplayCatalogSnapshot& out = filtered.catalog;
    out.session_directory = std::move(catalog.session_directory);
    out.buffer_id = std::move(catalog.buffer_id);
    out.mark_in_timestamp_ns = catalog.mark_in_timestamp_ns;
    out.tags = std::move(catalog.tags);
    out.event_lists = std::move(catalog.event_lists);

    for (ReplayEventSnapshot& event : catalog.events)
    {
        if (!(all || event.enabled) || !ContainsAllTags(event.tags, required))
        {
            continue;
        }
        // The required tags are looked up on the event but the text on its clips, so an event
        // without clips passes when there is no search text and drops out when there is one.
        const bool matches = search.empty() || std::any_of(event.clips.begin(), event.clips.end(),
                                                           [&](const ReplayClipSnapshot& clip)
                                                           { return TagsContainSearchText(clip.tags, search); });
        if (matches)
        {
            out.events.push_back(std::move(event));
        }
    }

    for (ReplayPlaylistSnapshot& playlist : catalog.playlists)
    {
        const bool eligible = all || playlist.enabled;
        ReplayPlaylistSnapshot copy = playlist;
        copy.items.clear();
        // The test for an empty search comes first because TagsContainSearchText is false for an
        // item without tags even when nothing is searched.
        for (ReplayPlaylistItemSnapshot& item : playlist.items)
        {
            // A disabled playlist's items go only where disabled entries are wanted.
            if (eligible && (all || item.enabled) && ContainsAllTags(item.tags, required) &&
                (search.empty() || TagsContainSearchText(item.tags, search)))
            {
                copy.items.push_back(std::move(item));
            }
        }
        // With tags alone, an eligible playlist stays as an empty entry even when none of its
        // items match; with a search text it goes. Kept items retain their sort_order, so gaps
        // such as 1, 4 can appear.
        if (!copy.items.empty() || (eligible && search.empty()))
        {
            out.playlists.push_back(std::move(copy));
        }
    }
    return filtered;
}

ReplayCatalogMutationResult InvalidateReplayCatalogSegments(ReplayCatalogSnapshot catalog,
                                                            const std::vector<std::filesystem::path>& removed_paths)
{
    ReplayCatalogMutationResult failed;
    if (catalog.session_directory.empty() || removed_paths.empty())
    {
        failed.result = MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.4725e3a46c0f68a6");
        return failed;
    }
    std::set<std::filesystem::path> removed;
    for (const std::filesystem::path& path : removed_paths)
    {
        if (path.empty())
        {
            failed.result =
                MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.ReplayCatalog.c02eedb2a9cb");
            return failed;
        }
        // Paths are compared by spelling after normalisation, without asking the disk, so this
        // works for files already gone: "s/./a.seg" and "s/x/../a.seg" both become "s/a.seg".
        removed.insert(path.lexically_normal());
    }

    std::set<std::wstring> removedClips;
    std::size_t removedEvents = 0;
    std::vector<ReplayEventSnapshot> kept;
    for (ReplayEventSnapshot& event : catalog.events)
    {
        const bool plays =
            std::any_of(event.clips.begin(), event.clips.end(),
                        [&](const ReplayClipSnapshot& clip)
                        {
                            return std::any_of(clip.segments.begin(), clip.segments.end(),
                                               [&](const ReplayBufferSegmentSnapshot& segment)
                                               { return removed.count(segment.path.lexically_normal()) != 0; });
                        });
        if (!plays)
        {
            kept.push_back(std::move(event));
            continue;
        }
        ++removedEvents;
        // The ids of all clips are noted, also of those whose own segments remain, because the
        // event takes them with it.
        for (const ReplayClipSnapshot& clip : event.clips)
        {
            removedClips.insert(clip.clip_id);
        }
    }
    catalog.events = std::move(kept);

    for (ReplayPlaylistSnapshot& playlist : catalog.playlists)
    {
        std::erase_if(playlist.items, [&](const ReplayPlaylistItemSnapshot& item)
                      { return removedClips.count(item.source_clip_id) != 0; });
        // Numbers follow the position in the vector: items 1, 2, 3 without the second become 1, 2.
        std::uint32_t order = 1;
        for (ReplayPlaylistItemSnapshot& item : playlist.items)
        {
            item.sort_order = order++;
        }
    }

    ReplayCatalogMutationResult done;
    done.entity_id = std::to_wstring(removedEvents);
    done.catalog = std::move(catalog);
    return done;
}

} // namespace Orvex::Native::Replay
