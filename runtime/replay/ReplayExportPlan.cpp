/*
 * Turns an export request into files to write, and maps their output frames back to recorded time.
 * The planner runs in order: the selection fills groups from the catalog, one output file each,
 * then item preparation settles transitions and speeds and checks ranges, then the picture format
 * and paths are filled in. Timeline layout is a separate later step that works on the items of one
 * group, and its frame positions are what the source time and frame lookup functions read, so it
 * has to run before them. Nothing is stored between calls; the state lives in the request, the
 * plan and the items passed in.
 */
#include "runtime/replay/ReplayExportPlan.h"

#include "foundation/text/Paths.h"
#include "runtime/replay/ReplayBufferConfig.h"
#include "runtime/replay/ReplayFolders.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace Orvex::Native::Replay
{
namespace
{

// Equal to what 60/1 gives after rounding up, so a zero numerator is laid out as 60 fps.
constexpr std::int64_t kFallbackFrameInterval = 16'666'667;
constexpr std::uint32_t kMaximumExportDimension = 8192;
// Upper bound that item preparation enforces after inheritance; the lower bound there is 1.
constexpr std::int64_t kMaximumSpeedPercent = 400;
// A transition of this kind takes no overlap in the layout, whatever duration it carries.
constexpr std::int32_t kCutTransitionKind = 1;

ReplayResult Refused(ReplayErrorCode code, std::wstring_view key)
{
    return MakeLocalizedReplayResult(code, key);
}

bool HasTag(const std::vector<std::wstring>& tags, const std::wstring& tag)
{
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

// The pointer refers into the catalog's own vector, so it holds only while that catalog lives and
// its events are not changed. Null means no such id; with duplicate ids the first one wins.
const ReplayEventSnapshot* FindEvent(const ReplayCatalogSnapshot& catalog, const std::wstring& id)
{
    const auto found = std::find_if(catalog.events.begin(), catalog.events.end(),
                                    [&](const ReplayEventSnapshot& event) { return event.event_id == id; });
    return found != catalog.events.end() ? &*found : nullptr;
}

const ReplayPlaylistSnapshot* FindPlaylist(const ReplayCatalogSnapshot& catalog, const std::wstring& id)
{
    const auto found = std::find_if(catalog.playlists.begin(), catalog.playlists.end(),
                                    [&](const ReplayPlaylistSnapshot& playlist) { return playlist.playlist_id == id; });
    return found != catalog.playlists.end() ? &*found : nullptr;
}

// Searches the playlists in catalog order and also hands back the owner, which the caller needs
// for the playlist id. `playlist` is written only on a hit, so it must not be read when the result
// is null.
const ReplayPlaylistItemSnapshot* FindPlaylistItem(const ReplayCatalogSnapshot& catalog, const std::wstring& id,
                                                   const ReplayPlaylistSnapshot*& playlist)
{
    for (const ReplayPlaylistSnapshot& candidate : catalog.playlists)
    {
        for (const ReplayPlaylistItemSnapshot& item : candidate.items)
        {
            if (item.item_id == id)
            {
                playlist = &candidate;
                return &item;
            }
        }
    }
    return nullptr;
}

// The item plays the clip's whole range at the clip's own speed and at full level. Its playlist
// ids stay empty, which is how item preparation knows to look up no transition for it.
ReplayExportWorkItem ClipItem(const ReplayClipSnapshot& clip)
{
    ReplayExportWorkItem item;
    item.clip = clip;
    item.eventId = clip.event_id;
    item.startTime = clip.in_timestamp_ns;
    item.endTime = clip.out_timestamp_ns;
    item.speedPercent = clip.speed_percent;
    item.audioLevelPercent = 100.0;
    return item;
}

// Range, speed and level come from the playlist entry, not from the clip, so one clip can be
// played differently by several entries. The range is not checked against the clip here; item
// preparation does that.
ReplayExportWorkItem PlaylistItem(const ReplayPlaylistSnapshot& playlist, const ReplayPlaylistItemSnapshot& entry,
                                  const ReplayClipSnapshot& clip)
{
    ReplayExportWorkItem item;
    item.clip = clip;
    item.eventId = clip.event_id;
    item.playlistId = playlist.playlist_id;
    item.playlistItemId = entry.item_id;
    item.startTime = entry.in_timestamp_ns;
    item.endTime = entry.out_timestamp_ns;
    item.speedPercent = entry.speed_percent;
    // NaN has to be replaced before the clamp: its comparisons are all false, so std::clamp would
    // pass it through. NaN and -5 both give 0, and 130 gives 100.
    const double level = std::isnan(entry.audio_level_percent) ? 0.0 : entry.audio_level_percent;
    item.audioLevelPercent = std::clamp(level, 0.0, 100.0);
    return item;
}

// Falls back to the number so that a group without an id still gets a label: an empty id with
// number 7 yields "7".
std::wstring LabelOr(const std::wstring& id, std::uint32_t number)
{
    return id.empty() ? std::to_wstring(number) : id;
}

// The events step: enabled events with the tag, each clip an item, alone or shared.
void AddEvent(const ReplayExportRequest& request, const ReplayEventSnapshot& event,
              std::vector<ReplayExportGroup>& groups, std::size_t& sharedGroup)
{
    // An event that is disabled, untagged or without clips is skipped without an error. If this
    // leaves no group at all, the planner reports it.
    if (!event.enabled || (!request.tag.empty() && !HasTag(event.tags, request.tag)) || event.clips.empty())
    {
        return;
    }
    ReplayExportGroup* group = nullptr;
    if (request.separateFiles)
    {
        group = &groups.emplace_back();
        group->label = LabelOr(event.event_id, event.number);
        group->eventId = event.event_id;
    }
    else
    {
        // `sharedGroup` is the index the shared group will have. While it equals the size, the
        // group does not exist yet and the first event that qualifies creates it; later events
        // find it there. Creating it lazily means a selection with no match leaves no empty group
        // behind. An index also stays valid when the vector grows, which a pointer would not.
        if (sharedGroup == groups.size())
        {
            groups.emplace_back().label = request.exportName.empty() ? L"events" : request.exportName;
        }
        group = &groups[sharedGroup];
    }
    for (const ReplayClipSnapshot& clip : event.clips)
    {
        group->items.push_back(ClipItem(clip));
    }
}

// Appends one group for the playlist, or one per item for separate files. On failure, groups
// already added stay in the vector and the planner clears them.
ReplayResult AddPlaylist(const ReplayExportRequest& request, const ReplayPlaylistSnapshot& playlist,
                         std::vector<ReplayExportGroup>& groups)
{
    if (!playlist.enabled)
    {
        return OkReplayResult();
    }
    // Pointers are sorted instead of items, since the catalog is const and the snapshots need not
    // be copied.
    std::vector<const ReplayPlaylistItemSnapshot*> items;
    for (const ReplayPlaylistItemSnapshot& item : playlist.items)
    {
        items.push_back(&item);
    }
    // The stable sort keeps catalog order among items with the same sort order, so the result is
    // repeatable. The order matters beyond playback: speeds are inherited and transitions overlap
    // from one item to the next.
    std::stable_sort(items.begin(), items.end(),
                     [](const ReplayPlaylistItemSnapshot* a, const ReplayPlaylistItemSnapshot* b)
                     { return a->sort_order < b->sort_order; });
    ReplayExportGroup whole;
    whole.label = LabelOr(playlist.playlist_id, playlist.number);
    whole.playlistId = playlist.playlist_id;
    for (const ReplayPlaylistItemSnapshot* item : items)
    {
        if (!item->enabled || (!request.tag.empty() && !HasTag(item->tags, request.tag)))
        {
            continue;
        }
        // Resolved only after the filters, so a disabled or untagged item with a missing clip does
        // no harm, while a selected one fails the whole export.
        const ReplayClipSnapshot* clip = ResolveReplayPlaylistClip(request.catalog, *item);
        if (clip == nullptr)
        {
            return Refused(ReplayErrorCode::NotFound, L"native.b999c457d2456b87");
        }
        if (request.separateFiles)
        {
            ReplayExportGroup& group = groups.emplace_back();
            group.label = LabelOr(item->item_id, item->sort_order);
            group.eventId = clip->event_id;
            group.clipId = clip->clip_id;
            group.playlistId = playlist.playlist_id;
            group.playlistItemId = item->item_id;
            group.items.push_back(PlaylistItem(playlist, *item, *clip));
        }
        else
        {
            whole.items.push_back(PlaylistItem(playlist, *item, *clip));
        }
    }
    // A playlist with nothing to play writes no empty file.
    if (!request.separateFiles && !whole.items.empty())
    {
        groups.push_back(std::move(whole));
    }
    return OkReplayResult();
}

// Fills the groups by scope and stops at the first missing id or clip. Pointers found here lead
// into the request's catalog, which stays unchanged throughout; the groups take copies.
ReplayResult Select(const ReplayExportRequest& request, std::vector<ReplayExportGroup>& groups)
{
    const ReplayCatalogSnapshot& catalog = request.catalog;
    switch (static_cast<ReplayExportScope>(request.scope))
    {
    case ReplayExportScope::Clip:
    {
        // A clip named directly is taken as it is: neither the tag nor its event's enabled flag is
        // looked at.
        if (request.clipId.empty())
        {
            return Refused(ReplayErrorCode::InvalidArgument, L"native.066688f67be9ebf0");
        }
        const ReplayClipSnapshot* clip = FindReplayClipById(catalog, request.clipId);
        if (clip == nullptr)
        {
            return Refused(ReplayErrorCode::NotFound, L"native.f498cae9f5967301");
        }
        ReplayExportGroup& group = groups.emplace_back();
        group.label = clip->clip_id;
        group.clipId = clip->clip_id;
        group.eventId = clip->event_id;
        group.items.push_back(ClipItem(*clip));
        return OkReplayResult();
    }
    case ReplayExportScope::Event:
    {
        // Repeated ids are dropped and the order of first mention is kept, so "a", "b", "a"
        // exports a and then b. The single event id counts only when this list is empty.
        std::vector<std::wstring> ids;
        for (const std::wstring& id : request.eventIds)
        {
            if (std::find(ids.begin(), ids.end(), id) == ids.end())
            {
                ids.push_back(id);
            }
        }
        if (ids.empty())
        {
            if (request.eventId.empty())
            {
                return Refused(ReplayErrorCode::InvalidArgument, L"native.2308d26f0c54cbf5");
            }
            ids.push_back(request.eventId);
        }
        // The maximum value stands for "not yet set"; the first event found replaces it with the
        // current group count, so the shared group is the next one to be created.
        std::size_t shared = std::numeric_limits<std::size_t>::max();
        for (const std::wstring& id : ids)
        {
            const ReplayEventSnapshot* event = FindEvent(catalog, id);
            if (event == nullptr)
            {
                return Refused(ReplayErrorCode::NotFound, L"native.f66447d18527e11a");
            }
            if (shared == std::numeric_limits<std::size_t>::max())
            {
                shared = groups.size();
            }
            AddEvent(request, *event, groups, shared);
        }
        return OkReplayResult();
    }
    case ReplayExportScope::AllEvents:
    {
        std::size_t shared = groups.size();
        for (const ReplayEventSnapshot& event : catalog.events)
        {
            AddEvent(request, event, groups, shared);
        }
        return OkReplayResult();
    }
    case ReplayExportScope::Playlist:
    {
        if (request.playlistId.empty())
        {
            return Refused(ReplayErrorCode::InvalidArgument, L"native.2407049cc13fbd42");
        }
        const ReplayPlaylistSnapshot* playlist = FindPlaylist(catalog, request.playlistId);
        if (playlist == nullptr)
        {
            return Refused(ReplayErrorCode::NotFound, L"native.2baab001e657a28c");
        }
        return AddPlaylist(request, *playlist, groups);
    }
    case ReplayExportScope::PlaylistItem:
    {
        // Unlike a whole playlist, an item named directly is exported even when it or its playlist
        // is disabled, and the tag is not applied.
        if (request.playlistItemId.empty())
        {
            return Refused(ReplayErrorCode::InvalidArgument, L"native.1ff242a4bc14fdc3");
        }
        const ReplayPlaylistSnapshot* playlist = nullptr;
        const ReplayPlaylistItemSnapshot* item = FindPlaylistItem(catalog, request.playlistItemId, playlist);
        if (item == nullptr)
        {
            return Refused(ReplayErrorCode::NotFound, L"native.5d425af44b34e511");
        }
        const ReplayClipSnapshot* clip = ResolveReplayPlaylistClip(catalog, *item);
        if (clip == nullptr)
        {
            return Refused(ReplayErrorCode::NotFound, L"native.ReplayBufferSession.4dbeb63b5d1f");
        }
        ReplayExportGroup& group = groups.emplace_back();
        group.label = item->item_id;
        group.eventId = clip->event_id;
        group.clipId = clip->clip_id;
        group.playlistId = playlist->playlist_id;
        group.playlistItemId = item->item_id;
        group.items.push_back(PlaylistItem(*playlist, *item, *clip));
        return OkReplayResult();
    }
    case ReplayExportScope::AllPlaylists:
        for (const ReplayPlaylistSnapshot& playlist : catalog.playlists)
        {
            // The first playlist that fails ends the selection; a disabled or empty one succeeds
            // without adding a group.
            if (ReplayResult added = AddPlaylist(request, playlist, groups); added.Failed())
            {
                return added;
            }
        }
        return OkReplayResult();
    }
    // Reached for a scope value outside the enum. No group has been added, so the planner turns
    // this into its empty selection refusal.
    return OkReplayResult();
}

// Makes every item ready for layout, walking groups and items in playing order. Inheritance runs
// across group borders, so splitting a playlist into separate files does not change its speeds.
ReplayResult PrepareItems(const ReplayExportRequest& request, std::vector<ReplayExportGroup>& groups)
{
    std::int64_t inherited = 100;
    const std::wstring* previousPlaylist = nullptr;
    for (ReplayExportGroup& group : groups)
    {
        for (ReplayExportWorkItem& item : group.items)
        {
            if (const auto found = request.playlistItemTransitions.find(item.playlistItemId);
                !item.playlistItemId.empty() && found != request.playlistItemTransitions.end())
            {
                item.transition = found->second;
            }
            // A new playlist starts again at 100. Speeds 0, 50, 0 in one playlist become 100, 50,
            // 50, and a leading 0 in the next playlist becomes 100. The pointer stays valid
            // because neither the groups nor their items are resized during the loop.
            if (previousPlaylist == nullptr || *previousPlaylist != item.playlistId)
            {
                inherited = 100;
            }
            previousPlaylist = &item.playlistId;
            if (item.speedPercent == 0)
            {
                item.speedPercent = inherited;
            }
            // Remembers the settled speed, not the raw one, so a run of several zeros carries the
            // same value forward.
            inherited = item.speedPercent;
            if (item.clip.segments.empty())
            {
                return Refused(ReplayErrorCode::InvalidArgument, L"native.f5a78888e1df322b");
            }
            // Layout and source time rely on a non-empty range: the source time clamp needs the
            // start to be at most one below the end.
            if (item.startTime >= item.endTime)
            {
                return Refused(ReplayErrorCode::InvalidArgument, L"native.c760caabf0d9ad19");
            }
            // A playlist entry may trim its clip but not reach outside it. Touching either bound
            // exactly is accepted.
            if (item.startTime < item.clip.in_timestamp_ns || item.endTime > item.clip.out_timestamp_ns)
            {
                return Refused(ReplayErrorCode::InvalidArgument, L"native.08497cf9db4c3089");
            }
            // Checked after inheritance, because a raw 0 is a valid request to inherit and would
            // be refused here.
            if (item.speedPercent < 1 || item.speedPercent > kMaximumSpeedPercent)
            {
                return Refused(ReplayErrorCode::InvalidArgument, L"native.d1519f19c2792d04");
            }
        }
    }
    return OkReplayResult();
}

// Limits only the upper side, which is enough for the frame counts it is given, as those are
// positive.
std::int64_t Saturated(__int128 value) noexcept
{
    return value > static_cast<__int128>(std::numeric_limits<std::int64_t>::max())
               ? std::numeric_limits<std::int64_t>::max()
               : static_cast<std::int64_t>(value);
}

// Keeps the speed at 1 or more, so the layout never divides by zero even for items that did not
// pass through preparation.
std::int64_t EffectiveSpeed(std::int64_t speedPercent) noexcept
{
    return speedPercent < 2 ? 1 : speedPercent;
}

} // namespace

// Goes through events and their clips in catalog order and returns the first match, as a pointer
// into the catalog.
const ReplayClipSnapshot* FindReplayClipById(const ReplayCatalogSnapshot& catalog, std::wstring_view id)
{
    for (const ReplayEventSnapshot& event : catalog.events)
    {
        for (const ReplayClipSnapshot& clip : event.clips)
        {
            if (clip.clip_id == id)
            {
                return &clip;
            }
        }
    }
    return nullptr;
}

const ReplayClipSnapshot* ResolveReplayPlaylistClip(const ReplayCatalogSnapshot& catalog,
                                                    const ReplayPlaylistItemSnapshot& item)
{
    const ReplayClipSnapshot* clip = FindReplayClipById(catalog, item.source_clip_id);
    // Slot 0 means no angle was chosen, so the source clip itself is played. A missing source clip
    // is returned as null here too, even when an angle is set.
    if (clip == nullptr || item.primary_angle_slot == 0)
    {
        return clip;
    }
    if (clip->event_id.empty())
    {
        return nullptr;
    }
    const ReplayEventSnapshot* event = FindEvent(catalog, clip->event_id);
    if (event == nullptr)
    {
        return nullptr;
    }
    // An event without a clip for the chosen slot gives null instead of falling back to the source
    // clip, so the export fails and does not show another angle.
    const auto angle = std::find_if(event->clips.begin(), event->clips.end(),
                                    [&](const ReplayClipSnapshot& candidate)
                                    { return candidate.input_slot == item.primary_angle_slot; });
    return angle != event->clips.end() ? &*angle : nullptr;
}

ReplayResult CheckReplayExportRequest(const ReplayExportRequest& request)
{
    if (request.sessionFolder.empty())
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.e2b3501393eea3a0");
    }
    if (request.outputFile.empty() && request.outputFolder.empty())
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.b46c1e45623661ac");
    }
    // File and folder are each checked when given, even though only one is used in the end. A
    // relative path such as clips/out.mkv is refused.
    if (!request.outputFile.empty() && !request.outputFile.has_root_directory())
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.d4636c5fdd123c34");
    }
    if (!request.outputFolder.empty() && !request.outputFolder.has_root_directory())
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.7cc13d6ff3d87f0a");
    }
    const bool source =
        request.audioSource == kReplayExportAudioFollow || request.audioSource == kReplayExportAudioMaster;
    // The range test works because the channel choices are the consecutive values 1 to 3.
    const bool channels =
        request.audioChannels >= kReplayExportAllChannels && request.audioChannels <= kReplayExportChannels34;
    // The input's own track is stereo: it has no channels 3-4.
    if (!source || !channels ||
        (request.audioSource == kReplayExportAudioFollow && request.audioChannels == kReplayExportChannels34))
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.b43040ee23c4b4c9");
    }
    return OkReplayResult();
}

// Selection errors are reported before format errors. Each refusal after the reset leaves the
// groups and paths empty, so a failed plan names no file to write.
ReplayResult PlanReplayExport(const ReplayExportRequest& request, const ReplayExportRecordedFormat& recorded,
                              ReplayExportPlan& plan)
{
    plan = ReplayExportPlan{};
    if (request.catalog.session_directory.empty())
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.e3b83df2a109f293");
    }
    if (ReplayResult selected = Select(request, plan.groups); selected.Failed())
    {
        plan.groups.clear();
        return selected;
    }
    // Happens when filters removed everything or the scope was not recognised; neither counts as
    // an error during the selection itself.
    if (plan.groups.empty())
    {
        return Refused(ReplayErrorCode::NotFound, L"native.108321b58a23ff8c");
    }
    if (ReplayResult prepared = PrepareItems(request, plan.groups); prepared.Failed())
    {
        plan.groups.clear();
        return prepared;
    }
    // One fixed target cannot hold several groups. This can only be decided now, as the number of
    // groups depends on the filters.
    if (!request.outputFile.empty() && plan.groups.size() > 1)
    {
        plan.groups.clear();
        return Refused(ReplayErrorCode::InvalidArgument, L"native.5262e8f6fc6b96ba");
    }
    // The callback is optional, and calling an empty std::function would throw, hence the first
    // test. It is asked once, before any path is made.
    if (request.cancelRequested && request.cancelRequested())
    {
        plan.groups.clear();
        return Refused(ReplayErrorCode::Cancelled, L"native.ReplayBufferSession.302c874d7574");
    }
    // Each value falls back by itself: a request for width 1280 and height 0 over a 1920 by 1080
    // recording gives 1280 by 1080.
    plan.width = request.width != 0 ? request.width : recorded.width;
    plan.height = request.height != 0 ? request.height : recorded.height;
    plan.fpsNumerator = request.fpsNumerator != 0 ? request.fpsNumerator : recorded.fpsNumerator;
    plan.fpsDenominator = request.fpsDenominator != 0 ? request.fpsDenominator : recorded.fpsDenominator;
    // Tests the merged values, so a recording without a known size is refused here unless the
    // request supplies one.
    if (plan.width < 1 || plan.width > kMaximumExportDimension || plan.height < 1 ||
        plan.height > kMaximumExportDimension)
    {
        plan.groups.clear();
        return Refused(ReplayErrorCode::InvalidArgument, L"native.cb73db8cfb13a1c5");
    }
    if (plan.fpsNumerator == 0 || plan.fpsDenominator == 0)
    {
        plan.groups.clear();
        return Refused(ReplayErrorCode::InvalidArgument, L"native.f7305d168adbf761");
    }
    plan.paths = ReplayExportPathsForGroups(request, plan.groups);
    return OkReplayResult();
}

// Only computes names and never looks at the disk, so uniqueness holds among the groups of this
// call, not against files that already exist.
std::vector<std::filesystem::path> ReplayExportPathsForGroups(const ReplayExportRequest& request,
                                                              const std::vector<ReplayExportGroup>& groups)
{
    std::vector<std::filesystem::path> paths;
    const std::size_t count = groups.size();
    if (!request.outputFile.empty() && count == 1)
    {
        paths.push_back(ApplyReplayExportFormatExtension(request.outputFile, request.format));
        return paths;
    }
    // The export name is cleaned before it is joined to the folder, and "ReplayExport" stands in
    // when none was given.
    const std::wstring base = ReplayFolderNameOf(request.exportName.empty() ? L"ReplayExport" : request.exportName);
    std::set<std::filesystem::path> used;
    for (std::size_t index = 0; index < count; ++index)
    {
        std::wstring name = base;
        if (count > 1)
        {
            // A single group needs no label. With base "Show" and labels "a" and "" the names are
            // Show_a and Show_2, the second one from its position counted from 1.
            const std::wstring& label = groups[index].label;
            name += L"_" + ReplayFolderNameOf(label.empty() ? std::to_wstring(index + 1) : label);
        }
        std::filesystem::path path =
            ApplyReplayExportFormatExtension(request.outputFolder / Core::Paths::FromWideText(name), request.format);
        // Two labels may clean to one name; the later group writes beside the earlier
        // one rather than over it.
        for (std::uint64_t suffix = 2; used.contains(path.lexically_normal()); ++suffix)
        {
            // The number is added to the name before the extension is applied. If two groups both
            // clean to Show_a, the second becomes Show_a_2 and a third Show_a_3.
            path = ApplyReplayExportFormatExtension(
                request.outputFolder / Core::Paths::FromWideText(name + L"_" + std::to_wstring(suffix)),
                request.format);
        }
        // Stored in normal form, the same form the test uses, so two spellings of one path count
        // as the same file.
        used.insert(path.lexically_normal());
        paths.push_back(std::move(path));
    }
    return paths;
}

std::int64_t ReplayExportFrameInterval(std::uint32_t fpsNumerator, std::uint32_t fpsDenominator) noexcept
{
    if (fpsNumerator == 0)
    {
        return kFallbackFrameInterval;
    }
    // Widened to 64 bits first; even the largest denominator times 10^9 fits. Adding the numerator
    // less one makes the division round up: 30000/1001 gives 33,366,667 ns.
    const std::uint64_t scaled = static_cast<std::uint64_t>(fpsDenominator) * 1'000'000'000ull;
    const std::int64_t interval = static_cast<std::int64_t>((scaled + fpsNumerator - 1) / fpsNumerator);
    // A zero denominator would otherwise give an interval of 0, which the layout divides by.
    return std::max<std::int64_t>(interval, 1);
}

// Rewrites the frame positions of all items from their order, ranges, speeds and transitions, so
// it must run again after any of these change. Calling it twice gives the same result.
std::int64_t LayOutReplayExportTimeline(std::vector<ReplayExportWorkItem>& items, std::uint32_t fpsNumerator,
                                        std::uint32_t fpsDenominator)
{
    const std::int64_t interval = ReplayExportFrameInterval(fpsNumerator, fpsDenominator);
    std::int64_t total = 0;
    std::int64_t previousFrames = 0;
    std::int64_t previousOverlap = 0;
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        ReplayExportWorkItem& item = items[i];
        // The factor 100 cancels the percent in the speed and keeps the sum in whole numbers; 128
        // bits keep the products from overflowing.
        const __int128 span = static_cast<__int128>(item.endTime - item.startTime) * 100;
        const __int128 step = static_cast<__int128>(interval) * EffectiveSpeed(item.speedPercent);
        // Rounds up, so a last partial frame is still shown. Ten seconds at 60 fps and speed 50 is
        // 10^12 / 833,333,350, just under 1200, so 1200 frames. The interval being rounded up as
        // well keeps such a range from spilling into frame 1201.
        const std::int64_t frames = span <= 0 ? 0 : Saturated((span + step - 1) / step);
        std::int64_t transitionFrames = 0;
        if (item.transition.duration_ms != 0 && item.transition.graphics.kind != kCutTransitionKind &&
            fpsDenominator != 0)
        {
            // Duration in output frames, to the nearest one: 500 ms is 30 frames at 60/1, and
            // 14.985 becomes 15 at 30000/1001. The item's speed plays no part.
            transitionFrames = std::llround(static_cast<long double>(item.transition.duration_ms) * fpsNumerator /
                                            (static_cast<long double>(fpsDenominator) * 1000.0L));
        }
        // Frames of the previous item that already lie in its own transition are left out, so no
        // output frame ever blends more than two items. The first item has nothing to overlap.
        item.overlapFrames = i == 0 ? 0 : std::min({previousFrames - previousOverlap, frames, transitionFrames});
        item.overlapFrames = std::max<std::int64_t>(item.overlapFrames, 0);
        // The item begins inside the tail of the one before. After 600 frames, a 300 frame item
        // with overlap 30 gets start 570 and end 870, and the total grows by only 270.
        item.startFrame = total - item.overlapFrames;
        total += frames - item.overlapFrames;
        item.endFrame = total;
        previousFrames = frames;
        previousOverlap = item.overlapFrames;
    }
    return total;
}

// Works for either item of a transition: the outgoing one is asked with the same output frame and
// counts from its own start.
std::int64_t ReplayExportSourceTime(const ReplayExportWorkItem& item, std::int64_t frame,
                                    std::int64_t frameInterval) noexcept
{
    // Ten frames in at 60 fps and speed 50 the product is 8,333,333,500, which comes to 83,333,335
    // ns after the division by 100.
    const __int128 offset =
        static_cast<__int128>(frame - item.startFrame) * frameInterval * EffectiveSpeed(item.speedPercent);
    // To the nearest nanosecond, halves up.
    const __int128 rounded = offset >= 0 ? (offset + 50) / 100 : -((-offset + 50) / 100);
    const __int128 time = static_cast<__int128>(item.startTime) + rounded;
    // The out point is exclusive, so the latest time returned is one nanosecond before it.
    // Rounding can reach the out point on the last frame, and frames outside the item hold its
    // first or last moment.
    return static_cast<std::int64_t>(std::clamp<__int128>(time, item.startTime, item.endTime - 1));
}

bool FindReplayExportFrame(const std::vector<ReplayExportWorkItem>& items, std::int64_t frame, std::size_t& item,
                           bool& inTransition) noexcept
{
    // A transition frame lies in both items; it belongs to the later one.
    for (std::size_t i = items.size(); i-- > 0;)
    {
        // With items at [0, 600) and [570, 870) and overlap 30, frame 580 gives the second item in
        // transition and frame 600 the second item alone. An item with no frames never matches. On
        // a miss the outputs are left as they were.
        if (frame >= items[i].startFrame && frame < items[i].endFrame)
        {
            item = i;
            inTransition = frame < items[i].startFrame + items[i].overlapFrames;
            return true;
        }
    }
    return false;
}

} // namespace Orvex::Native::Replay
