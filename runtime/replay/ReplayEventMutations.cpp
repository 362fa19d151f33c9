/*
 * Applies one requested edit to the events, clips, banks or playlists of a replay catalog, in
 * place. ApplyEventOperation picks a handler by the request's operation; the handler finds its
 * target by id, checks the request and answers with Refused, giving an error code and message key,
 * or with Changed, giving the id of what was edited or created. Events of all banks share one
 * vector and name their bank by event_list_id. Playlist items refer to clips by id, so deleting an
 * event or moving its boundaries has to go through the playlists too.
 */
#include "runtime/replay/ReplayCatalogMutationDetail.h"

#include <algorithm>
#include <limits>
#include <set>

namespace Orvex::Native::Replay::Detail
{
namespace
{

using Operation = ReplayCatalogMutationOperation;

struct SelectionOutcome
{
    ReplayResult result;
    std::vector<std::uint32_t> slots;
};

// Refuses the whole request at the first bad slot: 0, or a slot that no clip of the event was
// recorded from. Otherwise duplicates are dropped and the rest sorted, so 3, 1, 3 gives 1, 3. An
// empty request succeeds with an empty selection. The event is only read; the callers store the
// result.
SelectionOutcome NormalizeSelectedInputSlotsForEvent(const ReplayEventSnapshot& event,
                                                     const std::vector<std::uint32_t>& requested)
{
    SelectionOutcome outcome;
    for (const std::uint32_t slot : requested)
    {
        if (slot == 0)
        {
            return SelectionOutcome{
                MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.b34251a92c3ef3b1"), {}};
        }
        const bool recorded = std::any_of(event.clips.begin(), event.clips.end(),
                                          [slot](const ReplayClipSnapshot& clip) { return clip.input_slot == slot; });
        if (!recorded)
        {
            return SelectionOutcome{
                MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.2616f29f8f5ad2dd"), {}};
        }
        if (std::find(outcome.slots.begin(), outcome.slots.end(), slot) == outcome.slots.end())
        {
            outcome.slots.push_back(slot);
        }
    }
    std::sort(outcome.slots.begin(), outcome.slots.end());
    return outcome;
}

ReplayEventListSnapshot* FindBank(ReplayCatalogSnapshot& catalog, std::wstring_view event_list_id)
{
    const auto found =
        std::find_if(catalog.event_lists.begin(), catalog.event_lists.end(),
                     [&](const ReplayEventListSnapshot& bank) { return bank.event_list_id == event_list_id; });
    return found == catalog.event_lists.end() ? nullptr : &*found;
}

// Name, enabled flag and tags are replaced together, so a caller has to send all three even to
// change one. The input selection stays as it is unless has_selected_input_slots is set.
OperationOutcome UpdateEvent(ReplayCatalogSnapshot& catalog, const ReplayCatalogMutationRequest& request)
{
    if (request.event_id.empty())
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.50b80ce01bcaab40");
    }
    ReplayEventSnapshot* event = FindEvent(catalog, request.event_id);
    if (event == nullptr)
    {
        return Refused(ReplayErrorCode::NotFound, L"native.69dd3ebb211483a6");
    }
    // The number cannot be changed here. For event 7, a request with 0 or 7 passes and one with 8
    // is refused.
    if (request.number != 0 && request.number != event->number)
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.f75ce590c87b3ce2");
    }
    event->name = NormalizeNamedEntity(request.name, L"Event ", event->number);
    event->enabled = request.enabled;
    event->tags = request.tag_names;
    if (request.has_selected_input_slots)
    {
        SelectionOutcome selection = NormalizeSelectedInputSlotsForEvent(*event, request.selected_input_slots);
        if (selection.result.Failed())
        {
            return OperationOutcome{std::move(selection.result), {}};
        }
        event->selected_input_slots = std::move(selection.slots);
    }
    const std::vector<std::wstring> tags = event->tags;
    // The event's tags overwrite those of each of its clips, including tags that UpdateClip had
    // set on a single clip.
    for (ReplayClipSnapshot& clip : event->clips)
    {
        clip.tags = tags;
    }
    if (!EnsureTagsExist(catalog, tags, ReplayTagScope::Event))
    {
        return Refused(ReplayErrorCode::OperationFailed, L"native.ReplayCatalog.7f8bd17713ba");
    }
    return Changed(request.event_id);
}

OperationOutcome DeleteEvent(ReplayCatalogSnapshot& catalog, const ReplayCatalogMutationRequest& request)
{
    if (request.event_id.empty())
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.ae9135f614edbeb7");
    }
    const std::size_t removed = std::erase_if(catalog.events, [&](const ReplayEventSnapshot& event)
                                              { return event.event_id == request.event_id; });
    if (removed == 0)
    {
        return Refused(ReplayErrorCode::NotFound, L"native.ReplayCatalog.d83cdc0bf6cf");
    }
    // Collected after the erase, so the deleted event's clips are missing from the set. A playlist
    // item stays only if its source clip is found here, which also removes items whose clip was
    // already gone.
    std::set<std::wstring> remainingClips;
    for (const ReplayEventSnapshot& event : catalog.events)
    {
        for (const ReplayClipSnapshot& clip : event.clips)
        {
            remainingClips.insert(clip.clip_id);
        }
    }
    for (ReplayPlaylistSnapshot& playlist : catalog.playlists)
    {
        std::erase_if(playlist.items, [&](const ReplayPlaylistItemSnapshot& item)
                      { return remainingClips.count(item.source_clip_id) == 0; });
        NormalizePlaylistItemOrders(playlist);
    }
    return Changed(request.event_id);
}

// Edits a single clip; its event's range, the sibling clips and the playlist items stay as they
// are. Speed, comment and tags are taken from the request each time.
OperationOutcome UpdateClip(ReplayCatalogSnapshot& catalog, const ReplayCatalogMutationRequest& request)
{
    if (request.clip_id.empty())
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.a72d0a80b5ac7558");
    }
    const FoundClip found = FindClip(catalog, request.clip_id);
    if (found.clip == nullptr)
    {
        return Refused(ReplayErrorCode::NotFound, L"native.cf612bbb6ed6501b");
    }
    ReplayClipSnapshot& clip = *found.clip;
    // A boundary without its flag keeps the stored value, and the pair is checked together. For a
    // clip at 100 to 200, a new in of 250 alone is refused, while 250 with an out of 300 passes.
    const std::int64_t in = request.has_in_timestamp ? request.in_timestamp_ns : clip.in_timestamp_ns;
    const std::int64_t out = request.has_out_timestamp ? request.out_timestamp_ns : clip.out_timestamp_ns;
    if (in >= out)
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.50fd1daf797cd35d");
    }
    clip.in_timestamp_ns = in;
    clip.out_timestamp_ns = out;
    clip.speed_percent = static_cast<std::int32_t>(request.speed_percent);
    clip.comment = request.memo;
    clip.tags = request.tag_names;
    if (!EnsureTagsExist(catalog, request.tag_names, ReplayTagScope::Event))
    {
        return Refused(ReplayErrorCode::OperationFailed, L"native.ReplayCatalog.906f5450a1c4");
    }
    return Changed(request.clip_id);
}

OperationOutcome UpdateEventList(ReplayCatalogSnapshot& catalog, const ReplayCatalogMutationRequest& request)
{
    if (request.event_list_id.empty())
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.0d45d489fa497015");
    }
    ReplayEventListSnapshot* bank = FindBank(catalog, request.event_list_id);
    if (bank == nullptr)
    {
        return Refused(ReplayErrorCode::NotFound, L"native.dd24e1684c601f14");
    }
    if (request.number != 0 && request.number != bank->number)
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.07ca0d7651119682");
    }
    std::wstring tabName = NormalizeTabName(request.tab_name, L"E", bank->number);
    // The normalized tab name is compared, so a clash that arises only from normalizing is caught
    // too. The bank itself is left out, or it would clash with its own number.
    const bool taken =
        std::any_of(catalog.event_lists.begin(), catalog.event_lists.end(),
                    [&](const ReplayEventListSnapshot& other)
                    {
                        return other.event_list_id != bank->event_list_id &&
                               (other.number == bank->number || ReplayNamesEqual(other.tab_name, tabName));
                    });
    if (taken)
    {
        return Refused(ReplayErrorCode::AlreadyExists, L"native.843f73f8293efd3f");
    }
    bank->name = NormalizeNamedEntity(request.name, L"Event ", bank->number);
    bank->tab_name = std::move(tabName);
    bank->enabled = request.enabled;
    return Changed(request.event_list_id);
}

// An event id in the request must match exactly; otherwise a bank id takes the first pending event
// of that bank, and with neither the first pending event of the catalog goes. A completed event is
// not matched, even by its id.
OperationOutcome DiscardPendingEvent(ReplayCatalogSnapshot& catalog, const ReplayCatalogMutationRequest& request)
{
    const auto found =
        std::find_if(catalog.events.begin(), catalog.events.end(),
                     [&](const ReplayEventSnapshot& event)
                     {
                         if (!IsReplayEventPending(event))
                         {
                             return false;
                         }
                         if (!request.event_id.empty())
                         {
                             return event.event_id == request.event_id;
                         }
                         return request.event_list_id.empty() || event.event_list_id == request.event_list_id;
                     });
    if (found == catalog.events.end())
    {
        return Refused(ReplayErrorCode::NotFound, L"native.38ffe3e6014e4612");
    }
    std::wstring id = found->event_id;
    catalog.events.erase(found);
    // The catalog's own mark-in time is cleared once no pending event with an in time above 0 is
    // left. A remaining event whose in time is 0 does not keep it.
    const bool markInRemains = std::any_of(catalog.events.begin(), catalog.events.end(),
                                           [](const ReplayEventSnapshot& event)
                                           { return IsReplayEventPending(event) && event.in_timestamp_ns > 0; });
    if (!markInRemains)
    {
        catalog.mark_in_timestamp_ns = 0;
    }
    return Changed(std::move(id));
}

// Only DuplicateEvent falls back to the event's own bank when no destination is given, and the
// destination has to be enabled. A move keeps the event and clip ids, so playlist items still find
// their clips; the other operations add a new event with new ids and leave the source as it was.
OperationOutcome CopyMoveOrDuplicate(ReplayCatalogSnapshot& catalog, const ReplayCatalogMutationRequest& request)
{
    if (request.event_id.empty())
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.7eaef7b43287d10d");
    }
    ReplayEventSnapshot* event = FindEvent(catalog, request.event_id);
    if (event == nullptr)
    {
        return Refused(ReplayErrorCode::NotFound, L"native.ReplayCatalog.cbc1a598092c");
    }
    std::wstring destinationId = request.event_list_id;
    if (request.operation == Operation::DuplicateEvent && destinationId.empty())
    {
        destinationId = event->event_list_id;
    }
    const ReplayEventListSnapshot* destination = FindBank(catalog, destinationId);
    if (destination == nullptr || !destination->enabled)
    {
        return Refused(ReplayErrorCode::NotFound, L"native.ef23e19cac1c33e8");
    }
    const std::uint32_t number = NextEventNumber(catalog.events, destinationId);

    if (request.operation == Operation::MoveEventToEventList)
    {
        // The pointer still marks the emptied element, so its distance from data() is the index to
        // erase. It must not be used after the erase, which is why the returned id comes from the
        // request. The event ends up last in its new bank.
        ReplayEventSnapshot moved = std::move(*event);
        catalog.events.erase(catalog.events.begin() + (event - catalog.events.data()));
        moved.event_list_id = destinationId;
        moved.number = number;
        catalog.events.push_back(std::move(moved));
        return Changed(request.event_id);
    }

    ReplayEventSnapshot copy = *event;
    copy.event_id = GenerateReplayId(L"replay-event");
    if (copy.event_id.empty())
    {
        return Refused(ReplayErrorCode::OperationFailed, L"native.ReplayCatalog.dbfdf6a0a231");
    }
    copy.event_list_id = destinationId;
    copy.number = number;
    copy.created_timestamp_ns = ReplayWallClockNanoseconds();
    // Playlists and FindClip look clips up by id alone, so the copies need ids of their own, and
    // each clip has to point back to the new event. The copy is added only after all ids exist, so
    // a refusal here leaves the catalog unchanged.
    for (ReplayClipSnapshot& clip : copy.clips)
    {
        clip.clip_id = GenerateReplayId(L"replay-clip");
        if (clip.clip_id.empty())
        {
            return Refused(ReplayErrorCode::OperationFailed, L"native.ReplayCatalog.4832461e6243");
        }
        clip.event_id = copy.event_id;
    }
    std::wstring id = copy.event_id;
    catalog.events.push_back(std::move(copy));
    return Changed(std::move(id));
}

// The sort order counts from 1 within the event's bank, and values past the end mean last: in a
// bank of four, 2 gives index 1 and 9 gives index 3. Event numbers are not changed.
OperationOutcome ReorderEvent(ReplayCatalogSnapshot& catalog, const ReplayCatalogMutationRequest& request)
{
    if (request.event_id.empty() || request.sort_order == 0)
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.f71e2c846d9916ba");
    }
    const ReplayEventSnapshot* event = FindEvent(catalog, request.event_id);
    if (event == nullptr)
    {
        return Refused(ReplayErrorCode::NotFound, L"native.ReplayCatalog.6fe1c38e66e9");
    }
    const std::wstring bankId = event->event_list_id;
    // Indexes in catalog.events that belong to this bank, ascending, with the event's own place
    // among them in at. The list cannot be empty, since the event was found, so the size minus 1
    // below does not wrap.
    std::vector<std::size_t> positions;
    std::size_t at = 0;
    for (std::size_t i = 0; i < catalog.events.size(); ++i)
    {
        if (catalog.events[i].event_list_id == bankId)
        {
            if (catalog.events[i].event_id == request.event_id)
            {
                at = positions.size();
            }
            positions.push_back(i);
        }
    }
    const std::size_t target = std::min<std::size_t>(positions.size() - 1, request.sort_order - 1);
    if (target != at)
    {
        // The bank's events are lifted out, rearranged and put back into the same indexes, so
        // other banks keep their places. With A, B, C at 0, 2, 5 and A sent to place 3, B lands at
        // 0, C at 2 and A at 5.
        std::vector<ReplayEventSnapshot> bank;
        for (const std::size_t position : positions)
        {
            bank.push_back(std::move(catalog.events[position]));
        }
        ReplayEventSnapshot moving = std::move(bank[at]);
        bank.erase(bank.begin() + static_cast<std::ptrdiff_t>(at));
        bank.insert(bank.begin() + static_cast<std::ptrdiff_t>(target), std::move(moving));
        for (std::size_t i = 0; i < positions.size(); ++i)
        {
            catalog.events[positions[i]] = std::move(bank[i]);
        }
    }
    return Changed(request.event_id);
}

// Sets the in time, the out time or both for the event and all its clips, then fits the playlist
// items cut from those clips. A bad pair is refused, while a single boundary is clamped.
OperationOutcome SetEventBoundary(ReplayCatalogSnapshot& catalog, const ReplayCatalogMutationRequest& request)
{
    if (request.event_id.empty() || (!request.has_in_timestamp && !request.has_out_timestamp))
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.804d9fca1c5752a9");
    }
    ReplayEventSnapshot* event = FindEvent(catalog, request.event_id);
    if (event == nullptr || event->clips.empty())
    {
        return Refused(ReplayErrorCode::NotFound, L"native.ReplayCatalog.1ecd865301b4");
    }
    // The available range is the overlap of what the clips have recorded: clips covering 0 to 100
    // and 20 to 80 leave 20 to 80. One clip without segments refuses the edit.
    std::int64_t availableStart = 0;
    std::int64_t availableEnd = std::numeric_limits<std::int64_t>::max();
    for (const ReplayClipSnapshot& clip : event->clips)
    {
        if (clip.segments.empty())
        {
            return Refused(ReplayErrorCode::NotFound, L"native.ad50e18960d9801d");
        }
        std::int64_t start = clip.segments.front().startTime;
        std::int64_t end = 0;
        for (const ReplayBufferSegmentSnapshot& segment : clip.segments)
        {
            start = std::min(start, segment.startTime);
            end = std::max(end, segment.endTime);
        }
        availableStart = std::max(availableStart, start);
        availableEnd = std::min(availableEnd, end);
    }
    // The current range has to overlap the available one, or clamping a single boundary below
    // could give an in time that is not before the out time.
    if (availableStart >= availableEnd || availableStart >= event->out_timestamp_ns ||
        event->in_timestamp_ns >= availableEnd)
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.094be64f2dfbc40e");
    }
    std::int64_t in = event->in_timestamp_ns;
    std::int64_t out = event->out_timestamp_ns;
    if (request.has_in_timestamp && request.has_out_timestamp)
    {
        if (request.in_timestamp_ns < availableStart || request.in_timestamp_ns >= request.out_timestamp_ns ||
            request.out_timestamp_ns > availableEnd)
        {
            return Refused(ReplayErrorCode::InvalidArgument, L"native.3e2bd38e037c812d");
        }
        in = request.in_timestamp_ns;
        out = request.out_timestamp_ns;
    }
    else if (request.has_in_timestamp)
    {
        in = request.in_timestamp_ns < availableStart ? availableStart
                                                      : std::min(request.in_timestamp_ns, event->out_timestamp_ns - 1);
    }
    else
    {
        // Only the out time moves. With in at 200 and recordings up to 500, a request of 150
        // becomes 201, 900 becomes 500 and 350 is kept. The branch above mirrors this and stops
        // one unit before the out time.
        out = request.out_timestamp_ns <= event->in_timestamp_ns ? event->in_timestamp_ns + 1
                                                                 : std::min(request.out_timestamp_ns, availableEnd);
    }
    event->in_timestamp_ns = in;
    event->out_timestamp_ns = out;
    std::set<std::wstring> clipIds;
    for (ReplayClipSnapshot& clip : event->clips)
    {
        clip.in_timestamp_ns = in;
        clip.out_timestamp_ns = out;
        // Segments that no longer overlap the range leave the clip for good. With segments 0 to
        // 10, 10 to 20 and 20 to 30, a range of 12 to 18 keeps only the middle one, and later
        // edits can reach no further than 10 to 20. Merely touching a boundary is not overlapping.
        std::erase_if(clip.segments, [&](const ReplayBufferSegmentSnapshot& segment)
                      { return !(segment.startTime < out && segment.endTime > in); });
        clipIds.insert(clip.clip_id);
    }
    for (ReplayPlaylistSnapshot& playlist : catalog.playlists)
    {
        for (ReplayPlaylistItemSnapshot& item : playlist.items)
        {
            if (clipIds.count(item.source_clip_id) == 0)
            {
                continue;
            }
            // Fits the item into the new range and leaves it at least one time unit long. For a
            // range of 10 to 20, an item at 5 to 30 becomes 10 to 20, one at 25 to 30 becomes 19
            // to 20, and one at 2 to 8 becomes 10 to 11.
            std::int64_t itemIn = item.in_timestamp_ns;
            if (itemIn < in)
            {
                itemIn = in;
            }
            else if (itemIn >= out)
            {
                itemIn = out - 1;
            }
            item.out_timestamp_ns = item.out_timestamp_ns > itemIn ? std::min(item.out_timestamp_ns, out) : itemIn + 1;
            item.in_timestamp_ns = itemIn;
        }
    }
    return Changed(request.event_id);
}

// Speed is stored per clip, so every clip gets the same value, replacing speeds set singly through
// UpdateClip.
OperationOutcome SetEventSpeed(ReplayCatalogSnapshot& catalog, const ReplayCatalogMutationRequest& request)
{
    if (request.event_id.empty())
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.a281c78cbac40609");
    }
    ReplayEventSnapshot* event = FindEvent(catalog, request.event_id);
    if (event == nullptr || event->clips.empty())
    {
        return Refused(ReplayErrorCode::NotFound, L"native.ReplayCatalog.cfb71660a731");
    }
    for (ReplayClipSnapshot& clip : event->clips)
    {
        clip.speed_percent = static_cast<std::int32_t>(request.speed_percent);
    }
    return Changed(request.event_id);
}

OperationOutcome SetClipComment(ReplayCatalogSnapshot& catalog, const ReplayCatalogMutationRequest& request)
{
    const FoundClip found = FindClip(catalog, request.clip_id);
    if (found.clip == nullptr)
    {
        return Refused(ReplayErrorCode::NotFound, L"native.1a02d2655b903e4f");
    }
    found.clip->comment = request.memo;
    return Changed(request.clip_id);
}

// Shares the slot check with UpdateEvent but touches nothing else. The flag tells a missing
// selection, which is refused, from an empty one, which clears the stored slots.
OperationOutcome SetEventSelectedInputs(ReplayCatalogSnapshot& catalog, const ReplayCatalogMutationRequest& request)
{
    if (request.event_id.empty() || !request.has_selected_input_slots)
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.30c7630053ebf22b");
    }
    ReplayEventSnapshot* event = FindEvent(catalog, request.event_id);
    if (event == nullptr)
    {
        return Refused(ReplayErrorCode::NotFound, L"native.26af837fae5db5e6");
    }
    SelectionOutcome selection = NormalizeSelectedInputSlotsForEvent(*event, request.selected_input_slots);
    if (selection.result.Failed())
    {
        return OperationOutcome{std::move(selection.result), {}};
    }
    event->selected_input_slots = std::move(selection.slots);
    return Changed(request.event_id);
}

} // namespace

// The default branch serves copy, move and duplicate. A new operation without its own case would
// land there and, not being a move, be carried out as a copy.
OperationOutcome ApplyEventOperation(ReplayCatalogSnapshot& catalog, const ReplayCatalogMutationRequest& request)
{
    switch (request.operation)
    {
    case Operation::UpdateEvent:
        return UpdateEvent(catalog, request);
    case Operation::DeleteEvent:
        return DeleteEvent(catalog, request);
    case Operation::UpdateClip:
        return UpdateClip(catalog, request);
    case Operation::UpdateEventList:
        return UpdateEventList(catalog, request);
    case Operation::DiscardPendingEvent:
        return DiscardPendingEvent(catalog, request);
    case Operation::ReorderEvent:
        return ReorderEvent(catalog, request);
    case Operation::SetEventBoundary:
        return SetEventBoundary(catalog, request);
    case Operation::SetEventSpeed:
        return SetEventSpeed(catalog, request);
    case Operation::SetClipComment:
        return SetClipComment(catalog, request);
    case Operation::SetEventSelectedInputs:
        return SetEventSelectedInputs(catalog, request);
    default:
        return CopyMoveOrDuplicate(catalog, request);
    }
}

} // namespace Orvex::Native::Replay::Detail
