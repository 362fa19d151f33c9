/*
 * Applies one edit to a replay catalog, or the same edit to a list of selected entries.
 * MutateReplayCatalog settles the session directory, normalises the request and hands it to the
 * tag, event or playlist family; a selection goes to RunBatch instead, which calls
 * MutateReplayCatalog again once per entry. The edit works in place on a catalog held by value, so
 * a failure simply drops that copy. Event sort orders are normalised after a successful edit. The
 * functions in Detail hold lookup, naming and ordering rules for the families.
 */
#include "runtime/replay/ReplayCatalogMutation.h"

#include "runtime/replay/ReplayCatalogMutationDetail.h"
#include "runtime/replay/ReplayCatalogText.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Replay
{
namespace Detail
{

// Trims before it cuts, so surrounding blanks do not use up the 1024 characters; longer text is
// shortened without an error.
std::wstring NormalizeMetadataText(std::wstring_view text)
{
    constexpr std::size_t kMetadataLimit = 1024;
    std::wstring trimmed = TrimReplayText(text);
    if (trimmed.size() > kMetadataLimit)
    {
        trimmed.resize(kMetadataLimit);
    }
    return trimmed;
}

// Blank text falls back to the prefix and number, with 0 counted as 1: prefix "P" gives "P1" for
// both 0 and 1.
std::wstring NormalizeNamedEntity(std::wstring_view text, std::wstring_view prefix, std::uint32_t number)
{
    std::wstring trimmed = TrimReplayText(text);
    if (!trimmed.empty())
    {
        return trimmed;
    }
    return std::wstring(prefix) + std::to_wstring(number == 0 ? 1u : number);
}

// The limit of 10 applies to the fallback name as well, as the cut comes after
// NormalizeNamedEntity.
std::wstring NormalizeTabName(std::wstring_view text, std::wstring_view prefix, std::uint32_t number)
{
    constexpr std::size_t kTabNameLimit = 10;
    std::wstring name = NormalizeNamedEntity(text, prefix, number);
    if (name.size() > kTabNameLimit)
    {
        name.resize(kTabNameLimit);
    }
    return name;
}

// Returns the clip with its owning event, or two null pointers. The pointers lead into the
// catalog's vectors, so adding or erasing events or clips can make them invalid.
FoundClip FindClip(ReplayCatalogSnapshot& catalog, std::wstring_view clip_id)
{
    for (ReplayEventSnapshot& event : catalog.events)
    {
        for (ReplayClipSnapshot& clip : event.clips)
        {
            if (clip.clip_id == clip_id)
            {
                return FoundClip{&event, &clip};
            }
        }
    }
    return {};
}

ReplayEventSnapshot* FindEvent(ReplayCatalogSnapshot& catalog, std::wstring_view event_id)
{
    const auto found = std::find_if(catalog.events.begin(), catalog.events.end(),
                                    [&](const ReplayEventSnapshot& event) { return event.event_id == event_id; });
    return found == catalog.events.end() ? nullptr : &*found;
}

ReplayPlaylistSnapshot* FindPlaylist(ReplayCatalogSnapshot& catalog, std::wstring_view playlist_id)
{
    const auto found =
        std::find_if(catalog.playlists.begin(), catalog.playlists.end(),
                     [&](const ReplayPlaylistSnapshot& playlist) { return playlist.playlist_id == playlist_id; });
    return found == catalog.playlists.end() ? nullptr : &*found;
}

void NormalizePlaylistItemOrders(ReplayPlaylistSnapshot& playlist)
{
    // Equal sort orders are settled by item id, so with distinct ids the result does not depend on
    // the incoming order: a=5, c=2, b=2 becomes b=1, c=2, a=3.
    std::stable_sort(playlist.items.begin(), playlist.items.end(),
                     [](const ReplayPlaylistItemSnapshot& left, const ReplayPlaylistItemSnapshot& right)
                     {
                         if (left.sort_order != right.sort_order)
                         {
                             return left.sort_order < right.sort_order;
                         }
                         return left.item_id < right.item_id;
                     });
    std::uint32_t order = 1;
    for (ReplayPlaylistItemSnapshot& item : playlist.items)
    {
        item.sort_order = order++;
    }
}

bool EnsureTagsExist(ReplayCatalogSnapshot& catalog, const std::vector<std::wstring>& names, ReplayTagScope scope)
{
    // The check runs against the growing tag list, so a name that occurs twice is added once. On
    // false, names added earlier in the loop remain in the catalog; MutateReplayCatalog discards
    // that copy when the operation reports failure.
    for (const std::wstring& name : names)
    {
        const bool known = std::any_of(catalog.tags.begin(), catalog.tags.end(),
                                       [&](const ReplayTagSnapshot& tag)
                                       { return tag.scope == scope && ReplayNamesEqual(tag.name, name); });
        if (known)
        {
            continue;
        }
        std::wstring id = GenerateReplayId(L"replay-tag");
        if (id.empty())
        {
            return false;
        }
        catalog.tags.push_back(ReplayTagSnapshot{std::move(id), name, scope});
    }
    return true;
}

} // namespace Detail

namespace
{

using Operation = ReplayCatalogMutationOperation;

ReplayCatalogMutationResult Failure(ReplayResult result)
{
    ReplayCatalogMutationResult failed;
    failed.result = std::move(result);
    return failed;
}

ReplayCatalogMutationResult KeyFailure(std::wstring_view key)
{
    return Failure(MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, key));
}

// Playlists may be present as long as each is empty; a mark-in alone already counts as a
// recording.
bool HasNoRecordings(const ReplayCatalogSnapshot& catalog)
{
    return catalog.events.empty() && catalog.mark_in_timestamp_ns == 0 &&
           std::all_of(catalog.playlists.begin(), catalog.playlists.end(),
                       [](const ReplayPlaylistSnapshot& playlist) { return playlist.items.empty(); });
}

// Lists the operations that RunBatch can repeat with a single id per entry, which it puts into
// event_id or source_clip_id. An operation added here has to fit that scheme.
bool TakesSelection(Operation operation)
{
    switch (operation)
    {
    case Operation::DeleteEvent:
    case Operation::AddPlaylistItem:
    case Operation::DiscardPendingEvent:
    case Operation::CopyEventToEventList:
    case Operation::MoveEventToEventList:
    case Operation::DuplicateEvent:
        return true;
    default:
        return false;
    }
}

void NormalizeRequest(ReplayCatalogMutationRequest& request)
{
    request.tag_names = NormalizeTagNames(request.tag_names);
    request.name = TrimReplayText(request.name);
    request.tab_name = TrimReplayText(request.tab_name);
    request.display_name = TrimReplayText(request.display_name);
    request.transition_name = Detail::NormalizeMetadataText(request.transition_name);
    // The finite check has to come first, since std::clamp would hand NaN back unchanged. NaN and
    // infinity give 100, 130 gives 100 and -5 gives 0.
    request.audio_level_percent =
        std::isfinite(request.audio_level_percent) ? std::clamp(request.audio_level_percent, 0.0, 100.0) : 100.0;
    request.memo = Detail::NormalizeMetadataText(request.memo);
    // 400 is the highest speed kept; 401 becomes 0 rather than 400.
    if (request.speed_percent > 400)
    {
        request.speed_percent = 0;
    }
}

Detail::OperationOutcome Dispatch(ReplayCatalogSnapshot& catalog, const ReplayCatalogMutationRequest& request)
{
    switch (request.operation)
    {
    case Operation::CreateTag:
    case Operation::UpdateTag:
    case Operation::DeleteTag:
    case Operation::SetClipTags:
    case Operation::SetPlaylistItemTags:
        return Detail::ApplyTagOperation(catalog, request);
    case Operation::UpdateEvent:
    case Operation::DeleteEvent:
    case Operation::UpdateClip:
    case Operation::UpdateEventList:
    case Operation::DiscardPendingEvent:
    case Operation::CopyEventToEventList:
    case Operation::MoveEventToEventList:
    case Operation::DuplicateEvent:
    case Operation::ReorderEvent:
    case Operation::SetEventBoundary:
    case Operation::SetEventSpeed:
    case Operation::SetClipComment:
    case Operation::SetEventSelectedInputs:
        return Detail::ApplyEventOperation(catalog, request);
    case Operation::UpdatePlaylist:
    case Operation::AddPlaylistItem:
    case Operation::PatchPlaylistItem:
    case Operation::DeletePlaylistItem:
    case Operation::MovePlaylistItem:
    case Operation::DuplicatePlaylistItem:
        return Detail::ApplyPlaylistOperation(catalog, request);
    }
    // There is no default label, so a compiler can warn about an enumerator without a case; a
    // number outside the enum ends up here.
    return Detail::Refused(ReplayErrorCode::InvalidArgument, L"native.3692388ccf058745");
}

ReplayCatalogMutationResult RunBatch(ReplayCatalogSnapshot catalog, ReplayCatalogMutationRequest request)
{
    // For AddPlaylistItem the entries are the source clips. A source_clip_id given besides them
    // would be overwritten by each entry, so the combination is refused.
    if (!TakesSelection(request.operation) || request.selected_ids.size() > kReplayMaxSelectedIds ||
        (request.operation == Operation::AddPlaylistItem && !request.source_clip_id.empty()))
    {
        return KeyFailure(L"native.4a47f09bac90b26a");
    }
    std::vector<std::wstring> entries = std::move(request.selected_ids);
    // Each single request is copied from this one; a selection left in it would send
    // MutateReplayCatalog back here without end.
    request.selected_ids.clear();
    // The whole list is checked before the first edit. Trimming precedes the comparison, so "e1"
    // and " e1 " are duplicates and refuse the batch.
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        entries[i] = TrimReplayText(entries[i]);
        if (entries[i].empty() || std::find(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(i),
                                            entries[i]) != entries.begin() + static_cast<std::ptrdiff_t>(i))
        {
            return KeyFailure(L"native.34ffad0e25bbba35");
        }
    }
    std::wstring last;
    for (std::wstring& entry : entries)
    {
        ReplayCatalogMutationRequest single = request;
        if (request.operation == Operation::AddPlaylistItem)
        {
            single.source_clip_id = std::move(entry);
            single.use_event_defaults = true;
        }
        else
        {
            single.event_id = std::move(entry);
        }
        // Each step builds on the catalog of the one before. A failing step returns its own result
        // with an empty catalog, so the edits of earlier entries are lost with the working copy.
        ReplayCatalogMutationResult step = MutateReplayCatalog(std::move(catalog), std::move(single));
        if (step.result.Failed())
        {
            return step;
        }
        catalog = std::move(step.catalog);
        last = std::move(step.entity_id);
    }
    ReplayCatalogMutationResult done;
    done.entity_id = std::move(last);
    done.catalog = std::move(catalog);
    return done;
}

} // namespace

ReplayCatalogMutationResult MutateReplayCatalog(ReplayCatalogSnapshot catalog, ReplayCatalogMutationRequest request)
{
    if (catalog.session_directory.empty())
    {
        catalog.session_directory = request.session_directory;
    }
    if (catalog.session_directory.empty())
    {
        // Playlists and event lists can be set up before a session directory is known, as long as
        // the catalog holds nothing recorded.
        const bool bankOrPlaylistEdit =
            request.operation == Operation::UpdatePlaylist || request.operation == Operation::UpdateEventList;
        if (!(bankOrPlaylistEdit && HasNoRecordings(catalog)))
        {
            return KeyFailure(L"native.93ac16c208c86427");
        }
    }
    NormalizeRequest(request);
    if (!request.selected_ids.empty())
    {
        return RunBatch(std::move(catalog), std::move(request));
    }
    Detail::OperationOutcome outcome = Dispatch(catalog, request);
    if (outcome.result.Failed())
    {
        return Failure(std::move(outcome.result));
    }
    NormalizeReplayEventSortOrders(catalog);
    ReplayCatalogMutationResult done;
    done.entity_id = std::move(outcome.entity_id);
    done.catalog = std::move(catalog);
    return done;
}

} // namespace Orvex::Native::Replay
