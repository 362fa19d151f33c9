/*
 * Applies one playlist request to an in-memory replay catalog and returns either the id that
 * changed or a refusal with an error code. The dispatcher at the end sends playlist edits and item
 * additions to their own functions, and all else to one that first finds the playlist and the
 * item. Adding and patching check an item's range against its source clip by the same rule.
 * Pointers and iterators into the catalog's vectors are held across steps, so inserting, erasing
 * or reordering must come after their last use.
 */
#include "runtime/replay/ReplayCatalogMutationDetail.h"
#include "runtime/replay/ReplayCatalogText.h"

#include <algorithm>

namespace Orvex::Native::Replay::Detail
{
namespace
{

using Operation = ReplayCatalogMutationOperation;

// The end may equal the clip's end but must lie after the start. For a clip of 100 to 200, the
// range 100 to 200 passes, while 150 to 150 and 190 to 201 do not.
bool InsideClip(const ReplayClipSnapshot& clip, std::int64_t in, std::int64_t out)
{
    return clip.in_timestamp_ns <= in && in < out && out <= clip.out_timestamp_ns;
}

OperationOutcome UpdatePlaylist(ReplayCatalogSnapshot& catalog, const ReplayCatalogMutationRequest& request)
{
    if (request.playlist_id.empty())
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.21447cd6e1e67566");
    }
    ReplayPlaylistSnapshot* playlist = FindPlaylist(catalog, request.playlist_id);
    if (playlist == nullptr)
    {
        return Refused(ReplayErrorCode::NotFound, L"native.703e2ee97780db25");
    }
    // The number only confirms which playlist is meant: 0 skips the check and a different number
    // is refused, so a playlist cannot be renumbered here.
    if (request.number != 0 && request.number != playlist->number)
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.3302af37dba5daac");
    }
    std::wstring tabName = NormalizeTabName(request.tab_name, L"PL", playlist->number);
    // The playlist itself is left out by id, otherwise its own number would clash on every update.
    // This check still comes before the first write, so a refusal leaves the playlist as it was.
    const bool taken =
        std::any_of(catalog.playlists.begin(), catalog.playlists.end(),
                    [&](const ReplayPlaylistSnapshot& other)
                    {
                        return other.playlist_id != playlist->playlist_id &&
                               (other.number == playlist->number || ReplayNamesEqual(other.tab_name, tabName));
                    });
    if (taken)
    {
        return Refused(ReplayErrorCode::AlreadyExists, L"native.e191c830205f27c8");
    }
    playlist->name = NormalizeNamedEntity(request.name, L"Playlist ", playlist->number);
    playlist->tab_name = std::move(tabName);
    playlist->enabled = request.enabled;
    return Changed(request.playlist_id);
}

// Takes the request by value because the event defaults overwrite some of its fields; the code
// after that reads the same fields whichever way they were filled.
OperationOutcome AddPlaylistItem(ReplayCatalogSnapshot& catalog, ReplayCatalogMutationRequest request)
{
    if (request.playlist_id.empty() || request.source_clip_id.empty())
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.52e422c6576cccff");
    }
    ReplayPlaylistSnapshot* playlist = FindPlaylist(catalog, request.playlist_id);
    const FoundClip found = FindClip(catalog, request.source_clip_id);
    // A disabled playlist is refused only when event defaults are asked for; an explicit add to it
    // still goes through.
    if (playlist == nullptr || found.clip == nullptr || (request.use_event_defaults && !playlist->enabled))
    {
        return Refused(ReplayErrorCode::NotFound, L"native.a75ac592a9543e9b");
    }
    const ReplayClipSnapshot& clip = *found.clip;
    if (request.use_event_defaults)
    {
        request.display_name = NormalizeNamedEntity(found.event->name, L"Event ", found.event->number);
        request.speed_percent = clip.speed_percent >= 1 ? static_cast<std::uint32_t>(clip.speed_percent) : 100u;
        request.tag_names = NormalizeTagNames(found.event->tags);
        request.primary_angle_slot = clip.input_slot;
    }
    ReplayPlaylistItemSnapshot item;
    item.item_id = GenerateReplayId(L"replay-playlist-item");
    if (item.item_id.empty())
    {
        return Refused(ReplayErrorCode::OperationFailed, L"native.ReplayCatalog.b602ed79f9f3");
    }
    item.playlist_id = playlist->playlist_id;
    item.source_clip_id = clip.clip_id;
    std::uint32_t greatest = 0;
    const ReplayPlaylistItemSnapshot* lastItem = nullptr;
    for (const ReplayPlaylistItemSnapshot& existing : playlist->items)
    {
        // The null test lets the first item count even when its sort order is 0. With orders 1, 2
        // and 5 the greatest is 5 and an appended item gets 6; an empty playlist gives 0 + 1 = 1.
        if (lastItem == nullptr || existing.sort_order > greatest)
        {
            greatest = existing.sort_order;
            lastItem = &existing;
        }
    }
    item.sort_order = request.sort_order != 0 ? request.sort_order : greatest + 1;
    item.enabled = request.enabled;
    item.display_name = !request.display_name.empty() ? request.display_name : clip.clip_id;
    // Each edge falls back to the clip on its own, so the check below has to run on the combined
    // pair: for a clip of 100 to 200, a requested start of 200 alone gives 200 to 200 and is
    // refused.
    item.in_timestamp_ns = request.has_in_timestamp ? request.in_timestamp_ns : clip.in_timestamp_ns;
    item.out_timestamp_ns = request.has_out_timestamp ? request.out_timestamp_ns : clip.out_timestamp_ns;
    if (!InsideClip(clip, item.in_timestamp_ns, item.out_timestamp_ns))
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.9ad663ab04a2a1d6");
    }
    item.speed_percent = static_cast<std::int32_t>(request.speed_percent);
    item.tags = request.tag_names;
    item.primary_angle_slot = request.primary_angle_slot;
    item.audio_level_percent = request.audio_level_percent;
    item.memo = request.memo;
    if (!request.transition_name.empty())
    {
        item.transition_name = request.transition_name;
    }
    else if (lastItem == nullptr)
    {
        item.transition_name = L"None";
    }
    else
    {
        // The new item continues with the transition of the item that sorts last. The pointer aims
        // into the vector, so it has to be read before the push_back below, which may reallocate.
        item.transition_name = lastItem->transition_name;
    }
    if (!EnsureTagsExist(catalog, item.tags, ReplayTagScope::Playlist))
    {
        return Refused(ReplayErrorCode::OperationFailed, L"native.ReplayCatalog.4455e33a98db");
    }
    std::wstring id = item.item_id;
    playlist->items.push_back(std::move(item));
    NormalizePlaylistItemOrders(*playlist);
    return Changed(std::move(id));
}

// Operations other than delete, move and duplicate leave the switch and are treated as a patch, so
// a new item operation needs its own case here.
OperationOutcome ApplyItemOperation(ReplayCatalogSnapshot& catalog, const ReplayCatalogMutationRequest& request)
{
    if (request.playlist_id.empty() || request.item_id.empty())
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.aaff5ed5039d5807");
    }
    ReplayPlaylistSnapshot* playlist = FindPlaylist(catalog, request.playlist_id);
    if (playlist == nullptr)
    {
        return Refused(ReplayErrorCode::NotFound, L"native.ReplayCatalog.49f065aec2d7");
    }
    const auto found =
        std::find_if(playlist->items.begin(), playlist->items.end(),
                     [&](const ReplayPlaylistItemSnapshot& item) { return item.item_id == request.item_id; });
    if (found == playlist->items.end())
    {
        return Refused(ReplayErrorCode::NotFound, L"native.cb4564244b8ed3f1");
    }
    const std::size_t index = static_cast<std::size_t>(found - playlist->items.begin());

    switch (request.operation)
    {
    case Operation::DeletePlaylistItem:
        playlist->items.erase(found);
        NormalizePlaylistItemOrders(*playlist);
        return Changed(request.item_id);
    case Operation::MovePlaylistItem:
    {
        if (request.sort_order == 0)
        {
            return Refused(ReplayErrorCode::InvalidArgument, L"native.3db6cb539be6c210");
        }
        NormalizePlaylistItemOrders(*playlist);
        // Looked up again by id because the normalising call may reorder the vector, after which
        // the earlier iterator could stand at another item.
        const auto moving =
            std::find_if(playlist->items.begin(), playlist->items.end(),
                         [&](const ReplayPlaylistItemSnapshot& item) { return item.item_id == request.item_id; });
        ReplayPlaylistItemSnapshot item = std::move(*moving);
        playlist->items.erase(moving);
        // The target is a one-based position counted after the item was taken out, capped so that
        // a large value means the end. With A, B, C, D, moving A to 3 leaves B, C, D and inserts
        // at index 2, giving B, C, A, D; 99 becomes 4.
        const std::size_t position = std::min<std::size_t>(request.sort_order, playlist->items.size() + 1);
        playlist->items.insert(playlist->items.begin() + static_cast<std::ptrdiff_t>(position - 1), std::move(item));
        std::uint32_t order = 1;
        for (ReplayPlaylistItemSnapshot& entry : playlist->items)
        {
            entry.sort_order = order++;
        }
        return Changed(request.item_id);
    }
    case Operation::DuplicatePlaylistItem:
    {
        if (FindClip(catalog, found->source_clip_id).clip == nullptr)
        {
            return Refused(ReplayErrorCode::NotFound, L"native.6b7e97d3618d76a6");
        }
        ReplayPlaylistItemSnapshot copy = *found;
        copy.item_id = GenerateReplayId(L"replay-playlist-item");
        if (copy.item_id.empty())
        {
            return Refused(ReplayErrorCode::OperationFailed,
                           L"native.ReplayCatalog.b602ed79f9f3.ReplayCatalog.MutateReplayCatalog");
        }
        // The copy starts enabled even when the original is switched off.
        copy.enabled = true;
        std::wstring id = copy.item_id;
        // The copy goes straight after the original, then all items are renumbered from 1 in
        // vector order: duplicating the second of three gives the copy order 3 and the old third
        // 4.
        playlist->items.insert(playlist->items.begin() + static_cast<std::ptrdiff_t>(index + 1), std::move(copy));
        std::uint32_t order = 1;
        for (ReplayPlaylistItemSnapshot& entry : playlist->items)
        {
            entry.sort_order = order++;
        }
        return Changed(std::move(id));
    }
    default:
        break;
    }

    // A patch of the item's range and of the fields `patch_fields` names.
    const FoundClip source = FindClip(catalog, found->source_clip_id);
    if (source.clip == nullptr)
    {
        return Refused(ReplayErrorCode::NotFound, L"native.6b7e97d3618d76a6");
    }
    // A patch must name a field or bring at least one edge of the range; values above the known
    // field mask are refused instead of ignored.
    if (request.patch_fields > kReplayPatchAllFields ||
        (request.patch_fields == 0 && !request.has_in_timestamp && !request.has_out_timestamp))
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"automation.replay.playlistPatchEmpty");
    }
    ReplayPlaylistItemSnapshot& item = *found;
    // A missing edge comes from the item, not from the clip as on adding. An item of 20 to 60
    // patched with a start of 70 alone becomes 70 to 60 and is refused. The check also runs when
    // only other fields change.
    const std::int64_t in = request.has_in_timestamp ? request.in_timestamp_ns : item.in_timestamp_ns;
    const std::int64_t out = request.has_out_timestamp ? request.out_timestamp_ns : item.out_timestamp_ns;
    if (!InsideClip(*source.clip, in, out))
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.ReplayCatalog.e64bdca357ca");
    }
    item.in_timestamp_ns = in;
    item.out_timestamp_ns = out;
    const std::uint32_t fields = request.patch_fields;
    if ((fields & kReplayPatchSpeed) != 0)
    {
        item.speed_percent = static_cast<std::int32_t>(request.speed_percent);
    }
    if ((fields & kReplayPatchAngle) != 0)
    {
        item.primary_angle_slot = request.primary_angle_slot;
    }
    if ((fields & kReplayPatchTransition) != 0)
    {
        // The flag alone decides, so an empty name is stored as given, without the fallback used
        // on adding.
        item.transition_name = request.transition_name;
    }
    if ((fields & kReplayPatchAudioLevel) != 0)
    {
        item.audio_level_percent = request.audio_level_percent;
    }
    if ((fields & kReplayPatchMemo) != 0)
    {
        item.memo = request.memo;
    }
    if ((fields & kReplayPatchTags) != 0)
    {
        item.tags = request.tag_names;
        if (!EnsureTagsExist(catalog, request.tag_names, ReplayTagScope::Playlist))
        {
            return Refused(ReplayErrorCode::OperationFailed, L"native.ReplayCatalog.1b2f70185588");
        }
    }
    return Changed(request.item_id);
}

} // namespace

OperationOutcome ApplyPlaylistOperation(ReplayCatalogSnapshot& catalog, const ReplayCatalogMutationRequest& request)
{
    switch (request.operation)
    {
    case Operation::UpdatePlaylist:
        return UpdatePlaylist(catalog, request);
    case Operation::AddPlaylistItem:
        return AddPlaylistItem(catalog, request);
    default:
        return ApplyItemOperation(catalog, request);
    }
}

} // namespace Orvex::Native::Replay::Detail
