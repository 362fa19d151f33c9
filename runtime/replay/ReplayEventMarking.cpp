/*
 * Turns In, Out and whole-event marks into events with clips inside a replay catalog. The catalog
 * is passed by value and handed back in the result, so a step that fails returns an error and no
 * partly changed catalog. A mark first closes the events still waiting for a boundary, then either
 * reports the one it completed, opens a new half-marked event, or adds a finished one. Closing and
 * adding share one routine, which picks the overlapping segments and builds a clip per input.
 * Because the catalog is moved from step to step, pointers into it do not outlive a step and ids
 * are copied beforehand.
 */
#include "runtime/replay/ReplayEventMarking.h"

#include "foundation/text/CodePointCase.h"

#include <algorithm>
#include <limits>

namespace Orvex::Native::Replay
{
namespace
{

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

// The catalog and event id of a failed result stay at their defaults, so callers must check the
// result before taking the catalog back.
ReplayEventMarkResult Failure(ReplayResult result)
{
    ReplayEventMarkResult failed;
    failed.result = std::move(result);
    return failed;
}

ReplayEventMarkResult MarkFailure(std::wstring_view message)
{
    // Marking's own refusals carry their English text without a key.
    return Failure(MakeReplayResult(ReplayErrorCode::InvalidArgument, std::wstring(message)));
}

ReplayEventMarkResult KeyFailure(ReplayErrorCode code, std::wstring_view key)
{
    return Failure(MakeLocalizedReplayResult(code, key));
}

ReplayEventMarkResult Success(std::wstring event_id, ReplayCatalogSnapshot catalog)
{
    ReplayEventMarkResult done;
    done.event_id = std::move(event_id);
    done.catalog = std::move(catalog);
    return done;
}

// Converts seconds to nanoseconds and saturates instead of overflowing: 5 gives 5,000,000,000, and
// from 9,223,372,036 seconds on the result is the largest 64-bit value. Callers must therefore
// limit the roll before adding it to a timestamp.
std::int64_t RollNanoseconds(std::uint64_t seconds)
{
    constexpr std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) /
                                    static_cast<std::uint64_t>(kNanosecondsPerSecond);
    return seconds >= limit ? std::numeric_limits<std::int64_t>::max()
                            : static_cast<std::int64_t>(seconds) * kNanosecondsPerSecond;
}

// The first bank with the number decides: if it is disabled the search ends with null. The pointer
// refers into the catalog and must not be used once that catalog has been moved.
const ReplayEventListSnapshot* FindEnabledBank(const ReplayCatalogSnapshot& catalog, std::uint32_t number)
{
    for (const ReplayEventListSnapshot& bank : catalog.event_lists)
    {
        if (bank.number == number)
        {
            return bank.enabled ? &bank : nullptr;
        }
    }
    return nullptr;
}

// Gives distinct slots in ascending order. Requested slots win; only without them are the slots
// recorded in the segments used. {3, 1, 3} becomes {1, 3}, and when neither source names a slot
// the result is {0}.
std::vector<std::uint32_t> NormalizeInputSlots(std::vector<std::uint32_t> input_slots,
                                               const std::vector<ReplayBufferSegmentSnapshot>& segments)
{
    std::vector<std::uint32_t> slots;
    const auto addUnique = [&slots](std::uint32_t slot)
    {
        if (std::find(slots.begin(), slots.end(), slot) == slots.end())
        {
            slots.push_back(slot);
        }
    };
    if (!input_slots.empty())
    {
        for (const std::uint32_t slot : input_slots)
        {
            addUnique(slot);
        }
    }
    else
    {
        for (const ReplayBufferSegmentSnapshot& segment : segments)
        {
            for (const std::uint32_t slot : segment.inputSlots)
            {
                addUnique(slot);
            }
        }
    }
    if (slots.empty())
    {
        slots.push_back(0);
    }
    std::sort(slots.begin(), slots.end());
    return slots;
}

bool SegmentRecords(const ReplayBufferSegmentSnapshot& segment, std::uint32_t slot)
{
    return std::find(segment.inputSlots.begin(), segment.inputSlots.end(), slot) != segment.inputSlots.end();
}

} // namespace

// Adds a finished event, or completes the pending one named in the request. Everything is
// validated and built on a local event first, and the event list changes only near the end.
ReplayEventMarkResult AddReplayEventToCatalog(ReplayCatalogSnapshot catalog, ReplayEventMarkRequest request,
                                              std::vector<ReplayBufferSegmentSnapshot> segments)
{
    if (catalog.session_directory.empty())
    {
        return KeyFailure(ReplayErrorCode::InvalidArgument, L"native.ReplayCatalog.310c96d7ff6f");
    }
    // Both times must be set and in order: in may be 0, out must be at least 1, and an empty range
    // is refused.
    if (request.out_timestamp_ns < 1 || request.in_timestamp_ns < 0 ||
        request.in_timestamp_ns >= request.out_timestamp_ns)
    {
        return KeyFailure(ReplayErrorCode::InvalidArgument, L"native.65fdaacfbc232687");
    }
    const ReplayEventListSnapshot* bank = FindEnabledBank(catalog, request.event_list_number);
    if (bank == nullptr)
    {
        return KeyFailure(ReplayErrorCode::NotFound, L"native.ReplayCatalog.02bff7c9487e");
    }

    ReplayEventSnapshot event;
    // The list size stands for "not found" until the search below sets a real index.
    std::size_t completedIndex = catalog.events.size();
    const bool completing = !request.pending_event_id.empty();
    if (completing)
    {
        for (std::size_t i = 0; i < catalog.events.size(); ++i)
        {
            const ReplayEventSnapshot& candidate = catalog.events[i];
            // The id alone is not enough: the event must also belong to the requested bank and
            // still be pending, so a finished event cannot be completed twice.
            if (candidate.event_id == request.pending_event_id && candidate.event_list_id == bank->event_list_id &&
                IsReplayEventPending(candidate))
            {
                completedIndex = i;
                break;
            }
        }
        if (completedIndex == catalog.events.size())
        {
            return KeyFailure(ReplayErrorCode::NotFound, L"native.4629adb72f178cc1");
        }
        // The copy keeps the pending event's number, sort order, creation time, tags and selected
        // slots. Only its clips are dropped, since they are rebuilt for the final range.
        event = catalog.events[completedIndex];
        event.clips.clear();
    }
    else
    {
        event.event_id = GenerateReplayId(L"replay-event");
        if (event.event_id.empty())
        {
            return KeyFailure(ReplayErrorCode::OperationFailed, L"native.ReplayCatalog.cdfd1fece082");
        }
        event.number = NextEventNumber(catalog.events, bank->event_list_id);
        event.sort_order = NextEventSortOrder(catalog.events, bank->event_list_id);
        event.created_timestamp_ns = ReplayWallClockNanoseconds();
        event.selected_input_slots = request.selected_input_slots;
    }
    event.event_list_id = bank->event_list_id;
    event.enabled = true;
    event.in_timestamp_ns = request.in_timestamp_ns;
    event.out_timestamp_ns = request.out_timestamp_ns;

    if (!completing)
    {
        // A new event gets its name from the request and its number. A completed one keeps its
        // existing name unless the request brings text that is not blank.
        event.name = NormalizeEventName(request.name, event.number);
    }
    else if (std::wstring trimmed = TrimReplayText(request.name); !trimmed.empty())
    {
        event.name = std::move(trimmed);
    }

    if (const std::wstring tag = TrimReplayText(request.tag); !tag.empty())
    {
        event.tags.push_back(tag);
        const std::wstring lowered = Core::Text::LowerCodePoints(tag);
        // Tag names are compared in lower case and within the event scope, so "Goal" and "goal"
        // share one catalog entry. The event itself keeps the spelling it was given.
        const bool known = std::any_of(catalog.tags.begin(), catalog.tags.end(),
                                       [&](const ReplayTagSnapshot& existing) {
                                           return existing.scope == ReplayTagScope::Event &&
                                                  Core::Text::LowerCodePoints(existing.name) == lowered;
                                       });
        if (!known)
        {
            std::wstring tagId = GenerateReplayId(L"replay-tag");
            if (tagId.empty())
            {
                return KeyFailure(ReplayErrorCode::OperationFailed, L"native.ReplayCatalog.5ae63a672239");
            }
            catalog.tags.push_back(ReplayTagSnapshot{std::move(tagId), tag, ReplayTagScope::Event});
        }
    }

    std::vector<ReplayBufferSegmentSnapshot> kept;
    for (ReplayBufferSegmentSnapshot& segment : segments)
    {
        // Segments that only touch the range count as overlapping. For an event from 100 to 200, a
        // segment from 50 to 100 is kept and one from 201 to 300 is dropped.
        if (segment.endTime < event.in_timestamp_ns || segment.startTime > event.out_timestamp_ns)
        {
            continue;
        }
        const std::filesystem::path fileName = segment.path.filename();
        if (fileName.empty())
        {
            continue;
        }
        // Segments are told apart by file name without their folder; of several with the same
        // name, the first is kept.
        const bool seen =
            std::any_of(kept.begin(), kept.end(),
                        [&](const ReplayBufferSegmentSnapshot& other) { return other.path.filename() == fileName; });
        if (!seen)
        {
            kept.push_back(std::move(segment));
        }
    }
    if (kept.empty())
    {
        return KeyFailure(ReplayErrorCode::NotFound, L"native.ca86f2e2e52f1b8c");
    }

    // Each slot gets a clip spanning the whole event, holding just the segments that recorded that
    // slot. A requested slot found in no kept segment is skipped, and the mark fails only if no
    // clip remains.
    for (const std::uint32_t slot : NormalizeInputSlots(std::move(request.input_slots), kept))
    {
        ReplayClipSnapshot clip;
        for (const ReplayBufferSegmentSnapshot& segment : kept)
        {
            if (SegmentRecords(segment, slot))
            {
                clip.segments.push_back(segment);
            }
        }
        if (clip.segments.empty())
        {
            continue;
        }
        clip.clip_id = GenerateReplayId(L"replay-clip");
        if (clip.clip_id.empty())
        {
            return KeyFailure(ReplayErrorCode::OperationFailed, L"native.ReplayCatalog.5afda044603c");
        }
        clip.event_id = event.event_id;
        clip.session_directory = catalog.session_directory;
        clip.input_slot = slot;
        clip.in_timestamp_ns = event.in_timestamp_ns;
        clip.out_timestamp_ns = event.out_timestamp_ns;
        clip.tags = event.tags;
        event.clips.push_back(std::move(clip));
    }
    if (event.clips.empty())
    {
        return KeyFailure(ReplayErrorCode::NotFound, L"native.d823652aabf83b78");
    }

    // Selected slots survive only if they have a clip, in their given order. With clips for 1 and
    // 2, a selection of {2, 5} becomes {2}, and {5} falls back to {1}, the lowest slot, because
    // clips were built in ascending order.
    std::vector<std::uint32_t> selection;
    for (const std::uint32_t slot : event.selected_input_slots)
    {
        const bool hasClip = std::any_of(event.clips.begin(), event.clips.end(),
                                         [slot](const ReplayClipSnapshot& clip) { return clip.input_slot == slot; });
        if (hasClip)
        {
            selection.push_back(slot);
        }
    }
    if (selection.empty())
    {
        selection.push_back(event.clips.front().input_slot);
    }
    event.selected_input_slots = std::move(selection);

    // Copied before the event is moved into the catalog, as the result still needs the id.
    std::wstring eventId = event.event_id;
    if (completing)
    {
        // The completed event replaces the pending one at the same index, which is still valid
        // because the event list has not changed since the search. The open In mark is cleared
        // with it.
        catalog.events[completedIndex] = std::move(event);
        catalog.mark_in_timestamp_ns = 0;
    }
    else
    {
        catalog.events.push_back(std::move(event));
    }
    // An empty buffer id leaves the catalog's current one in place.
    if (!request.buffer_id.empty())
    {
        catalog.buffer_id = request.buffer_id;
    }
    return Success(std::move(eventId), std::move(catalog));
}

// Appends an event with one boundary set and no clips; a later mark supplies the other boundary.
// The event takes its number and sort order now, so completing it does not change its place in the
// bank.
ReplayEventMarkResult BeginReplayEventBoundaryInCatalog(ReplayCatalogSnapshot catalog, std::uint32_t event_list_number,
                                                        std::int64_t timestamp_ns, ReplayEventMarkKind kind,
                                                        std::wstring name)
{
    if (catalog.session_directory.empty())
    {
        return KeyFailure(ReplayErrorCode::InvalidArgument, L"native.08d4858c9c59478b");
    }
    // Zero is refused because marking treats a boundary as set only when it is above zero. A whole
    // event has no single boundary to open.
    if (timestamp_ns <= 0 || kind == ReplayEventMarkKind::Whole)
    {
        return KeyFailure(ReplayErrorCode::InvalidArgument, L"native.754a2104c8d4bd41");
    }
    const ReplayEventListSnapshot* bank = FindEnabledBank(catalog, event_list_number);
    if (bank == nullptr)
    {
        return KeyFailure(ReplayErrorCode::NotFound, L"native.b25de6abdce34864");
    }
    ReplayEventSnapshot event;
    event.event_id = GenerateReplayId(L"replay-event");
    if (event.event_id.empty())
    {
        return KeyFailure(ReplayErrorCode::OperationFailed, L"native.246022435ba5c399");
    }
    event.event_list_id = bank->event_list_id;
    event.number = NextEventNumber(catalog.events, bank->event_list_id);
    event.sort_order = NextEventSortOrder(catalog.events, bank->event_list_id);
    event.name = NormalizeEventName(std::move(name), event.number);
    event.enabled = true;
    event.created_timestamp_ns = ReplayWallClockNanoseconds();
    if (kind == ReplayEventMarkKind::In)
    {
        event.in_timestamp_ns = timestamp_ns;
        // The catalog's In mark follows the newest In; opening with an Out resets it.
        catalog.mark_in_timestamp_ns = timestamp_ns;
    }
    else
    {
        event.out_timestamp_ns = timestamp_ns;
        catalog.mark_in_timestamp_ns = 0;
    }
    std::wstring eventId = event.event_id;
    catalog.events.push_back(std::move(event));
    return Success(std::move(eventId), std::move(catalog));
}

// Applies one mark at a position in the buffer. Pending events in every bank are closed along the
// way, not only the one this mark completes, and a failure to close one of them fails the whole
// mark.
ReplayEventMarkResult MarkReplayEventInCatalog(ReplayCatalogSnapshot catalog, ReplayEventMarkRequest request,
                                               const ReplaySessionSettingsSnapshot& settings,
                                               std::int64_t buffer_start_ns, std::int64_t buffer_end_ns,
                                               std::int64_t mark_timestamp_ns, bool live,
                                               const std::vector<ReplayBufferSegmentSnapshot>& segments)
{
    const std::int64_t a = buffer_start_ns;
    const std::int64_t b = buffer_end_ns;
    const std::int64_t c = mark_timestamp_ns;
    // The buffer must be non-empty and the mark inside it, both ends included. The clamps and roll
    // limits below depend on this.
    if (a < 0 || a >= b || c < a || c > b)
    {
        return MarkFailure(L"Select a recorded frame before marking an event.");
    }
    const ReplayEventListSnapshot* bank = FindEnabledBank(catalog, request.event_list_number);
    if (bank == nullptr)
    {
        return MarkFailure(L"Select an enabled Replay event bank before marking an event.");
    }
    // Copied because the bank pointer refers into the catalog, which the closing loop moves away.
    const std::wstring bankId = bank->event_list_id;
    const auto clamp = [a, b](std::int64_t value) { return std::clamp(value, a, b); };

    // Pending events are copied for the same reason: the loop below replaces the catalog on each
    // pass.
    std::vector<ReplayEventSnapshot> pending;
    for (const ReplayEventSnapshot& event : catalog.events)
    {
        if (IsReplayEventPending(event))
        {
            pending.push_back(event);
        }
    }

    // The mark completes the first pending event in its own bank that already has the opposite
    // boundary: an In looks for a set Out, an Out for a set In. A whole mark matches none.
    std::wstring matchedId;
    if (request.kind != ReplayEventMarkKind::Whole)
    {
        for (const ReplayEventSnapshot& event : pending)
        {
            if (event.event_list_id != bankId)
            {
                continue;
            }
            const bool completes =
                request.kind == ReplayEventMarkKind::In ? event.out_timestamp_ns > 0 : event.in_timestamp_ns > 0;
            if (completes)
            {
                matchedId = event.event_id;
                break;
            }
        }
    }
    if (live && request.kind == ReplayEventMarkKind::Out && matchedId.empty())
    {
        return MarkFailure(L"Mark In before marking Out in Live mode.");
    }

    const std::int64_t postRoll = RollNanoseconds(settings.postRollSeconds);
    const std::int64_t preRoll = RollNanoseconds(settings.preRollSeconds);
    std::wstring completedId;
    for (const ReplayEventSnapshot& event : pending)
    {
        // The completion borrows the request's slots and buffer but not its name or tag, so the
        // pending event keeps its own.
        ReplayEventMarkRequest completion = request;
        completion.name.clear();
        completion.tag.clear();
        completion.duration_seconds = 0;
        completion.kind = ReplayEventMarkKind::Whole;
        completion.pending_event_id = event.event_id;
        // A pending event may belong to another bank than the mark, so its own bank's number is
        // passed on. That bank must be enabled for the completion to succeed.
        const auto owner = std::find_if(catalog.event_lists.begin(), catalog.event_lists.end(),
                                        [&](const ReplayEventListSnapshot& list)
                                        { return list.event_list_id == event.event_list_id; });
        if (owner == catalog.event_lists.end())
        {
            return MarkFailure(L"The pending event bank is no longer available.");
        }
        completion.event_list_number = owner->number;

        const bool onlyIn = event.in_timestamp_ns > 0;
        const std::int64_t first = onlyIn ? event.in_timestamp_ns : event.out_timestamp_ns;
        std::int64_t v = c;
        if (event.event_id != matchedId)
        {
            // An unmatched event is closed by the roll from the mark: post-roll after an In,
            // pre-roll before an Out. With the buffer ending at 100, a mark at 90 and a roll of
            // 20, it ends at 90 + min(10, 20) = 100. Taking the minimum first keeps a saturated
            // roll from overflowing.
            v = onlyIn ? c + std::min(b - c, postRoll) : c - std::min(c - a, preRoll);
            // If the roll lands on the existing boundary, a buffer edge is used instead: the end
            // for an In, the start for an Out, or the opposite edge when the boundary already lies
            // there. As the buffer is not empty, one edge always differs.
            if (v == first)
            {
                v = onlyIn && first < b ? b : a;
                if (v == first)
                {
                    v = b;
                }
            }
        }
        // The earlier time becomes In whichever boundary was marked first, and times outside the
        // buffer move to its edge. In a buffer from 40 to 100, a boundary at 10 closed at 90 gives
        // 40 to 90.
        completion.in_timestamp_ns = clamp(std::min(v, first));
        completion.out_timestamp_ns = clamp(std::max(v, first));
        // Reached when a matching mark hits the same frame as the first boundary, or when clamping
        // pulls both times to one edge.
        if (completion.in_timestamp_ns == completion.out_timestamp_ns)
        {
            return MarkFailure(L"Choose a different recorded frame to complete this event.");
        }
        ReplayEventMarkResult closed = AddReplayEventToCatalog(std::move(catalog), std::move(completion), segments);
        if (closed.result.Failed())
        {
            return closed;
        }
        // The catalog was moved into the call, so it must be taken back before the next pending
        // event is handled.
        catalog = std::move(closed.catalog);
        if (event.event_id == matchedId)
        {
            completedId = std::move(closed.event_id);
        }
    }

    ReplayEventMarkResult outcome;
    // Completing an event is the whole outcome of an In or Out mark; a new half-marked event is
    // opened only when nothing matched.
    if (!completedId.empty())
    {
        outcome = Success(std::move(completedId), std::move(catalog));
    }
    else if (request.kind != ReplayEventMarkKind::Whole)
    {
        outcome = BeginReplayEventBoundaryInCatalog(std::move(catalog), request.event_list_number, c, request.kind,
                                                    request.name);
        if (outcome.result.Succeeded())
        {
            // Opening a boundary takes no slot selection, so it is stored on the new event here
            // and later filtered against its clips on completion.
            for (ReplayEventSnapshot& event : outcome.catalog.events)
            {
                if (event.event_id == outcome.event_id)
                {
                    event.selected_input_slots = request.selected_input_slots;
                }
            }
        }
    }
    else
    {
        // Out falls back to the mark when the request has none. A duration takes precedence over
        // the requested In and counts back from Out: Out at 90 s with 10 s gives In at 80 s.
        std::int64_t out = request.out_timestamp_ns > 0 ? request.out_timestamp_ns : c;
        std::int64_t in =
            request.duration_seconds != 0 ? out - RollNanoseconds(request.duration_seconds) : request.in_timestamp_ns;
        // Reversed times are put in order before clamping, so marking backwards still gives a
        // valid range.
        if (in > out)
        {
            std::swap(in, out);
        }
        in = clamp(in);
        out = clamp(out);
        // Both times can end up on one buffer edge after clamping, which leaves no range to
        // record.
        if (in == out)
        {
            return MarkFailure(L"Choose a later recorded frame to create an event.");
        }
        request.in_timestamp_ns = in;
        request.out_timestamp_ns = out;
        outcome = AddReplayEventToCatalog(std::move(catalog), std::move(request), segments);
    }
    // Sorting waits until the outcome is settled, and a failed outcome has no catalog to sort.
    if (outcome.result.Succeeded() && settings.sortNewByTime)
    {
        SortReplayEventsByTime(outcome.catalog);
    }
    return outcome;
}

} // namespace Orvex::Native::Replay
