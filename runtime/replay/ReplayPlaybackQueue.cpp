// Queues on a playback channel: resolving and loading items, the hard cut to the next
// item, overlapping transitions between items and the queue's wall-clock timeline.

#include "runtime/replay/ReplayPlaybackSession.h"

#include "runtime/replay/ReplayPlaybackSessionDetail.h"

#include <algorithm>

namespace Orvex::Native::Replay
{

using namespace PlaybackDetail;

namespace
{

// The queue speed at an item: the override (or 100), replaced by every item up to and
// including `index` that names a speed of its own.
std::int32_t InheritedSpeedAt(const ReplayPlaybackSession::ChannelState& channel, std::uint64_t index)
{
    // Speeds pass down in list order whatever the playing direction: with an override of 50 and
    // items naming 0, 200 and 0, index 0 gets 50 and indexes 1 and 2 get 200. An item speed of
    // zero or less means it names none.
    std::int32_t speed = 100;
    // An enabled override of zero or less gives 0 rather than falling back to 100.
    // RefreshQueueTimingLocked turns such a speed into an unknown queue duration.
    if (channel.speed_override_enabled)
    {
        speed = channel.speed_override_percent > 0 ? std::min(channel.speed_override_percent, kFastestSpeed) : 0;
    }
    // The second bound keeps an index past the end from reading outside the list; the result is
    // then the speed at the last item.
    for (std::uint64_t k = 0; k <= index && k < channel.queue_items.size(); ++k)
    {
        if (channel.queue_items[k].speed_percent > 0)
        {
            speed = std::min(channel.queue_items[k].speed_percent, kFastestSpeed);
        }
    }
    return speed;
}

} // namespace

// Finds the item's source clip by id first, then swaps it for the clip of another input of the
// same event when a different angle is asked for. The result is a copy, so it stays valid when the
// catalog is replaced.
std::optional<ReplayClipSnapshot> ResolvePlaylistItemClip(const ReplayCatalogSnapshot& catalog,
                                                          const ReplayPlaylistItemSnapshot& item,
                                                          std::uint32_t angle_override_slot)
{
    if (item.source_clip_id.empty())
    {
        return std::nullopt;
    }
    const ReplayClipSnapshot* source = nullptr;
    for (const ReplayEventSnapshot& event : catalog.events)
    {
        for (const ReplayClipSnapshot& clip : event.clips)
        {
            if (clip.clip_id == item.source_clip_id)
            {
                source = &clip;
                break;
            }
        }
        if (source != nullptr)
        {
            break;
        }
    }
    if (source == nullptr)
    {
        return std::nullopt;
    }
    // The channel's override beats the angle stored on the item, and 0 in both means the source
    // clip's own input.
    const std::uint32_t slot = angle_override_slot != 0 ? angle_override_slot : item.primary_angle_slot;
    // The source clip is its own event's clip of its input, also when that event is
    // missing from the catalog.
    if (slot == 0 || slot == source->input_slot)
    {
        return *source;
    }
    // Without an event id there is nothing that ties the source to its sibling angles, and
    // comparing empty ids could pair it with clips of an unrelated event.
    if (source->event_id.empty())
    {
        return std::nullopt;
    }
    for (const ReplayEventSnapshot& event : catalog.events)
    {
        if (event.event_id != source->event_id)
        {
            continue;
        }
        for (const ReplayClipSnapshot& clip : event.clips)
        {
            if (clip.input_slot == slot)
            {
                return clip;
            }
        }
    }
    // A missing angle is not replaced by the source's own picture. The caller gets no clip, and
    // LoadQueuedItemAtIndexLocked reports NotFound.
    return std::nullopt;
}

// Transitions belong to the item being entered, not the one being left. They are looked up by item
// id, so entries that share an id share a transition, and an index past the end gets the channel
// default.
ReplayPlaybackTransitionConfig ReplayPlaybackSession::TransitionForItemLocked(const ChannelState& channel,
                                                                              std::uint64_t index)
{
    if (index < channel.queue_items.size())
    {
        const auto found = channel.item_transitions.find(channel.queue_items[index].item_id);
        if (found != channel.item_transitions.end())
        {
            return found->second;
        }
    }
    return channel.default_transition;
}

// Steps one place in playing direction and wraps only when looping: of three items, index 2 leads
// to 0 forwards and index 0 leads to 2 in reverse. A looping queue of one item yields that same
// item again. On false, `index` is left unwritten.
bool ReplayPlaybackSession::ResolveNextQueuedIndexLocked(const ChannelState& channel, std::uint64_t& index)
{
    const std::uint64_t count = channel.queue_items.size();
    const std::uint64_t current = channel.queue_index;
    if (count == 0 || current >= count)
    {
        return false;
    }
    if (channel.snapshot.reverse)
    {
        if (current > 0)
        {
            index = current - 1;
            return true;
        }
        if (channel.snapshot.loop_enabled)
        {
            index = count - 1;
            return true;
        }
        return false;
    }
    if (current + 1 < count)
    {
        index = current + 1;
        return true;
    }
    if (channel.snapshot.loop_enabled)
    {
        index = 0;
        return true;
    }
    return false;
}

// Shared by the hard cut and by both ends of an overlapping transition. It loads the clip, puts
// the channel's playback settings back and restarts the clock at the item's first position in
// playing direction.
ReplayResult ReplayPlaybackSession::LoadQueuedItemAtIndexLocked(ChannelState& channel, ReplayChannelId id,
                                                                std::uint64_t index, std::int64_t now,
                                                                bool start_playing)
{
    if (index >= channel.queue_items.size())
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::NotFound, L"native.ReplayPlaybackSession.9dd4cad2548d");
    }
    // Copies: the load below rebuilds the channel the catalog and the queue live in.
    const ReplayPlaylistItemSnapshot item = channel.queue_items[index];
    const std::optional<ReplayClipSnapshot> clip =
        ResolvePlaylistItemClip(channel.catalog, item, channel.angle_override_slot);
    if (!clip)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::NotFound, L"native.30d48dfac46c7477");
    }
    // These settings belong to the channel rather than to a clip, so they are kept aside and
    // written back after the load.
    const bool loop = channel.snapshot.loop_enabled;
    const bool reverse = channel.snapshot.reverse;
    const bool audio = channel.snapshot.audio_enabled;
    const bool overrideEnabled = channel.speed_override_enabled;
    const std::int32_t overridePercent = channel.speed_override_percent;
    const std::uint64_t previousIndex = channel.queue_index;
    // The index moves before the load and is put back on failure, so a failed load leaves the
    // queue standing on the item it was on.
    channel.queue_index = index;
    if (ReplayResult loaded = LoadClipIntoChannelLocked(channel, id, *clip, &item, now); loaded.Failed())
    {
        channel.queue_index = previousIndex;
        return loaded;
    }
    ReplayPlaybackChannelSnapshot& snapshot = channel.snapshot;
    snapshot.loop_enabled = loop;
    snapshot.reverse = reverse;
    snapshot.audio_enabled = audio;
    channel.speed_override_enabled = overrideEnabled;
    channel.speed_override_percent = overridePercent;
    // Needs the override fields restored above, since InheritedSpeedAt starts from them.
    snapshot.speed_percent = InheritedSpeedAt(channel, index);
    // Reverse playback enters an item at its out point and runs towards the in point.
    snapshot.position_ns = reverse ? snapshot.out_timestamp_ns : snapshot.in_timestamp_ns;
    snapshot.offset_ns = snapshot.position_ns - snapshot.in_timestamp_ns;
    // The two anchors form a pair: the position the item had at a given clock time. They must
    // change together, or the next clock update would count time from before this item began.
    channel.anchor_position_ns = snapshot.position_ns;
    channel.anchor_clock_ns = now;
    if (start_playing)
    {
        snapshot.state = ReplayPlaybackChannelState::Playing;
    }
    // Comes last because the timeline uses the new index, the current speed and the direction set
    // above.
    RefreshQueueTimingLocked(channel);
    return OkReplayResult();
}

ReplayResult ReplayPlaybackSession::LoadQueuedItemAndSignalLocked(ChannelState& channel, ReplayChannelId id,
                                                                  std::uint64_t index, std::int64_t now,
                                                                  bool start_playing)
{
    // Read before the load, while the queue and its transitions are still as the caller left them.
    const ReplayPlaybackTransitionConfig transition = TransitionForItemLocked(channel, index);
    ReplayResult loaded = LoadQueuedItemAtIndexLocked(channel, id, index, now, start_playing);
    // A failed load gives no signal. The clock value is raised to at least 0 because the signal
    // takes an unsigned number, where a negative time would become a huge one.
    if (loaded.Succeeded() && transition.start_signal)
    {
        // A hard cut still starts the item's transition sound at the moment of the cut.
        transition.start_signal->Observe(static_cast<std::uint64_t>(std::max<std::int64_t>(now, 0)));
    }
    return loaded;
}

// Works out where the current item starts on the queue's timeline and how long the whole queue
// lasts, in wall-clock time. Take items of 10 s and 6 s with 2 s transitions into each: the total
// is 14 s, the second item starts at 8 s forwards, and in reverse the first item starts at 4 s.
void ReplayPlaybackSession::RefreshQueueTimingLocked(ChannelState& channel)
{
    ReplayPlaybackChannelSnapshot& snapshot = channel.snapshot;
    channel.queue_item_start_ns = 0;
    snapshot.queue_duration_ns = 0;
    const std::uint64_t count = channel.queue_items.size();
    if (count == 0)
    {
        snapshot.queue_remaining_ns = 0;
        return;
    }
    // -1 marks a length that cannot be known, as opposed to 0 for an empty queue.
    const auto unknown = [&]
    {
        snapshot.queue_duration_ns = -1;
        snapshot.queue_remaining_ns = -1;
    };
    // The timeline is laid out forwards (h) and backwards (g) at once; an item's
    // transition overlaps the item before it in playing order.
    std::int32_t inherited = channel.speed_override_enabled ? channel.speed_override_percent : 100;
    std::int32_t previousSpeed = 100;
    std::int64_t previousWall = 0;
    std::int64_t forwardEnd = 0;
    std::int64_t backwardEnd = 0;
    std::int64_t backwardAtCurrent = 0;
    for (std::uint64_t k = 0; k < count; ++k)
    {
        const ReplayPlaylistItemSnapshot& item = channel.queue_items[k];
        if (item.speed_percent > 0)
        {
            inherited = std::min(item.speed_percent, kFastestSpeed);
        }
        // The current item counts with the speed the channel has now, which may differ from the
        // one it would inherit.
        const std::int32_t speed = k == channel.queue_index ? snapshot.speed_percent : inherited;
        // An item at speed 0 never finishes, so no finite length exists for the queue, even when
        // the other items have one.
        if (speed < 1)
        {
            unknown();
            return;
        }
        const std::int64_t wall = WallLength(item.out_timestamp_ns - item.in_timestamp_ns, speed);
        std::int64_t forwardOverlap = 0;
        std::int64_t backwardOverlap = 0;
        // The first item has no neighbour before it, so a transition over the loop's wrap is not
        // part of the total.
        if (k > 0)
        {
            // An overlap cannot outlast either of the two items, which also keeps each item's
            // contribution from going negative.
            const std::int64_t limit = std::min(wall, previousWall);
            const ReplayPlaybackTransitionConfig into = TransitionForItemLocked(channel, k);
            if (TransitionOverlaps(into))
            {
                // The transition length depends on the speed of the item being left, which is the
                // previous one when playing forwards.
                forwardOverlap = std::min(EffectiveTransitionNanoseconds(into, previousSpeed), limit);
            }
            // In reverse, item k - 1 follows item k, so the transition into k - 1 is the one that
            // overlaps and item k is the one being left.
            const ReplayPlaybackTransitionConfig intoPrevious = TransitionForItemLocked(channel, k - 1);
            if (TransitionOverlaps(intoPrevious))
            {
                backwardOverlap = std::min(EffectiveTransitionNanoseconds(intoPrevious, speed), limit);
            }
        }
        forwardEnd = SaturatingAdd(forwardEnd, wall - forwardOverlap);
        backwardEnd = SaturatingAdd(backwardEnd, wall - backwardOverlap);
        if (k == channel.queue_index)
        {
            // `forwardEnd` already includes this item, so taking its wall length off gives its
            // start with the overlap accounted for.
            channel.queue_item_start_ns = forwardEnd - wall;
            backwardAtCurrent = backwardEnd;
        }
        previousSpeed = speed;
        previousWall = wall;
    }
    snapshot.queue_duration_ns = snapshot.reverse ? backwardEnd : forwardEnd;
    if (snapshot.reverse)
    {
        // Reverse playback begins at the last item, so what lies before the current one is the
        // total minus the sum from the first item through the current one. With the 14 s total
        // above and 10 s up to the first item, that item starts at 4 s.
        channel.queue_item_start_ns = backwardEnd - backwardAtCurrent;
    }
    UpdateQueueProgressLocked(channel);
}

// Cheap counterpart of RefreshQueueTimingLocked: it reuses the stored start and total and
// recomputes only the time left. With a total of 14 s, a start of 8 s and 4 s played, 2 s remain.
void ReplayPlaybackSession::UpdateQueueProgressLocked(ChannelState& channel)
{
    ReplayPlaybackChannelSnapshot& snapshot = channel.snapshot;
    if (channel.queue_items.empty())
    {
        snapshot.queue_duration_ns = 0;
        snapshot.queue_remaining_ns = 0;
        return;
    }
    // While items overlap, progress is measured on the incoming item, using the start and total
    // that BeginQueuedTransitionLocked stored for it.
    const bool incoming = channel.transition.active;
    const std::int64_t start = incoming ? channel.transition.incoming_queue_start_ns : channel.queue_item_start_ns;
    const std::int64_t total = incoming ? channel.transition.incoming_queue_duration_ns : snapshot.queue_duration_ns;
    const ReplayPlaybackChannelSnapshot& playing = incoming ? channel.transition.incoming : snapshot;
    if (incoming)
    {
        snapshot.queue_duration_ns = total;
    }
    if (total < 0 || playing.speed_percent <= 0)
    {
        snapshot.queue_remaining_ns = -1;
        return;
    }
    const std::int64_t elapsed = WallLength(PlayedMedia(playing), playing.speed_percent);
    // Rounding or a late update can carry the elapsed time past the total, so the result stops at
    // 0; -1 is kept for unknown.
    snapshot.queue_remaining_ns = std::max<std::int64_t>(total - SaturatingAdd(start, elapsed), 0);
}

// One update does up to three things in order: start an overlap that is due, move the incoming
// item along, and hand the channel over once the overlap is complete. A late update can do all
// three in a single call.
void ReplayPlaybackSession::UpdateQueuedTransitionLocked(ChannelState& channel, ReplayChannelId id, std::int64_t now)
{
    ReplayPlaybackChannelSnapshot& snapshot = channel.snapshot;
    // Ended counts too, because an update that comes late may find the item already past its end
    // while its overlap has yet to begin.
    const bool running =
        snapshot.state == ReplayPlaybackChannelState::Playing || snapshot.state == ReplayPlaybackChannelState::Ended;
    std::uint64_t next = 0;
    if (!channel.transition.active && snapshot.is_loaded && running && ResolveNextQueuedIndexLocked(channel, next))
    {
        // The lower bound of 1 keeps a stopped channel from being converted with a speed of 0.
        const std::int32_t speed = std::clamp(snapshot.speed_percent, 1, kFastestSpeed);
        const std::int64_t remaining = WallLength(RemainingMedia(snapshot), speed);
        const ReplayPlaybackTransitionConfig transition = TransitionForItemLocked(channel, next);
        // The overlap is due as soon as the time left is no longer than the transition: one of 2 s
        // starts at the first update with 2 s or less remaining.
        if (TransitionOverlaps(transition) &&
            EffectiveTransitionNanoseconds(transition, snapshot.speed_percent) >= remaining)
        {
            // A late update places the overlap where an update on time would have.
            const std::int64_t start = snapshot.state == ReplayPlaybackChannelState::Ended && channel.ended_clock_ns > 0
                                           ? channel.ended_clock_ns
                                           : now;
            // A refused transition is tried again at the next update; the hard cut
            // takes over when the item ends.
            if (BeginQueuedTransitionLocked(channel, id, next, start).Succeeded())
            {
                channel.transition.incoming.state = ReplayPlaybackChannelState::Playing;
            }
        }
    }

    ChannelState::TransitionState& transition = channel.transition;
    if (!transition.active)
    {
        snapshot.transition_active = false;
        snapshot.transition_progress = 0.0;
        return;
    }
    // Leaves the incoming item and the progress where they stood.
    if (transition.paused)
    {
        return;
    }
    // An overlap of 500 ms out of 2 s gives 0.25. A length below 1 counts as finished, which
    // avoids dividing by zero, and a clock before the start counts as 0.
    const double progress =
        transition.overlap_ns < 1
            ? 1.0
            : std::clamp(static_cast<double>(std::max<std::int64_t>(now - transition.start_clock_ns, 0)) /
                             static_cast<double>(transition.overlap_ns),
                         0.0, 1.0);
    // The incoming item has a snapshot and anchors but no channel of its own, so a temporary one
    // carries them through the ordinary clock update.
    ChannelState scratch;
    scratch.snapshot = transition.incoming;
    scratch.anchor_position_ns = transition.incoming_anchor_position_ns;
    scratch.anchor_clock_ns = transition.incoming_anchor_clock_ns;
    UpdateChannelFromClockLocked(scratch, now);
    transition.incoming = std::move(scratch.snapshot);
    snapshot.transition_active = true;
    snapshot.transition_progress = progress;
    if (progress < 1.0)
    {
        return;
    }

    // `transition` refers to the channel's own state, which is wiped two lines down, so the index
    // and the incoming snapshot must be copied out first.
    const std::uint64_t nextIndex = transition.next_index;
    ReplayPlaybackChannelSnapshot kept = transition.incoming;
    channel.transition = ChannelState::TransitionState{};
    // The plain load is used rather than the signalling one, because the start signal was already
    // given when the overlap began. On failure the channel is left Ended with no active
    // transition, the condition AdvanceQueuedChannelIfEndedLocked needs to try a hard cut.
    if (LoadQueuedItemAtIndexLocked(channel, id, nextIndex, now, true).Failed())
    {
        snapshot.state = ReplayPlaybackChannelState::Ended;
        snapshot.transition_active = false;
        return;
    }
    // The incoming item goes on from where it got during the overlap.
    snapshot = std::move(kept);
    // The load anchored the channel at the item's first position; without new anchors the next
    // update would jump back by the length of the overlap.
    channel.anchor_position_ns = snapshot.position_ns;
    channel.anchor_clock_ns = now;
    snapshot.transition_active = false;
    snapshot.transition_progress = 0.0;
    // The kept snapshot carries queue times from when the overlap began, so they are worked out
    // again for the item that is now current.
    RefreshQueueTimingLocked(channel);
}

ReplayResult ReplayPlaybackSession::BeginQueuedTransitionLocked(ChannelState& channel, ReplayChannelId id,
                                                                std::uint64_t next_index, std::int64_t start_clock)
{
    const ReplayPlaybackTransitionConfig transition = TransitionForItemLocked(channel, next_index);
    if (channel.transition.active || !TransitionOverlaps(transition))
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.acea6ccb14b5635d");
    }
    // The next item is loaded into a copy, so the playing channel is untouched if the load fails.
    // The copy also yields the queue start and total as seen from the next item.
    ChannelState incoming = channel;
    incoming.transition = ChannelState::TransitionState{};
    if (ReplayResult loaded = LoadQueuedItemAtIndexLocked(incoming, id, next_index, start_clock, true); loaded.Failed())
    {
        return loaded;
    }
    ReplayPlaybackChannelSnapshot& snapshot = channel.snapshot;
    const std::int32_t current = std::clamp(snapshot.speed_percent, 1, kFastestSpeed);
    const std::int32_t following = std::clamp(incoming.snapshot.speed_percent, 1, kFastestSpeed);
    const std::int64_t currentWall = WallLength(snapshot.out_timestamp_ns - snapshot.in_timestamp_ns, current);
    const std::int64_t followingWall =
        WallLength(incoming.snapshot.out_timestamp_ns - incoming.snapshot.in_timestamp_ns, following);
    // A 3 s transition between items of 10 s and 2 s is cut to 2 s, since neither item can overlap
    // for longer than it lasts.
    const std::int64_t overlap =
        std::min({followingWall, currentWall, EffectiveTransitionNanoseconds(transition, snapshot.speed_percent)});
    // With nothing to overlap the transition is refused, and the channel has not been changed yet.
    if (overlap < 1)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.8c36f00c403e1ae0");
    }
    // The transition ends no later than the current item: with less than the overlap
    // left it starts that much earlier.
    const std::int64_t left = WallLength(RemainingMedia(snapshot), current);
    // With a 2 s overlap and 0.5 s left, the shift is -1.5 s: at `start_clock` the transition is
    // already 75 % through, and it finishes together with the current item.
    const std::int64_t shift = left < overlap ? left - overlap : 0;
    const std::int64_t begins = SaturatingAdd(start_clock, shift);

    ChannelState::TransitionState& state = channel.transition;
    state.active = true;
    state.config = transition;
    state.next_index = next_index;
    state.incoming = incoming.snapshot;
    state.incoming_segments = incoming.segments;
    state.start_clock_ns = begins;
    state.overlap_ns = overlap;
    state.incoming_anchor_position_ns = incoming.snapshot.position_ns;
    // The same moved start as the overlap itself, so the incoming item has already played the part
    // that lies in the past.
    state.incoming_anchor_clock_ns = begins;
    // Kept because `queue_item_start_ns` on the channel still describes the outgoing item until
    // the handover.
    state.incoming_queue_start_ns = incoming.queue_item_start_ns;
    state.incoming_queue_duration_ns = incoming.snapshot.queue_duration_ns;
    state.paused = false;
    state.paused_clock_ns = 0;
    snapshot.transition_active = true;
    snapshot.transition_progress = 0.0;
    snapshot.transition_duration_ms = static_cast<std::int32_t>(overlap / 1'000'000);
    snapshot.transition_kind = channel.default_transition.graphics.kind;
    if (transition.start_signal)
    {
        transition.start_signal->Observe(static_cast<std::uint64_t>(std::max<std::int64_t>(start_clock, 0)));
    }
    return OkReplayResult();
}

// The hard cut, for when an item ends and no overlap has taken over.
void ReplayPlaybackSession::AdvanceQueuedChannelIfEndedLocked(ChannelState& channel, ReplayChannelId id,
                                                              std::int64_t now)
{
    // A running transition brings in the next item by itself; cutting here as well would load it
    // twice.
    if (channel.transition.active || channel.snapshot.state != ReplayPlaybackChannelState::Ended ||
        channel.queue_items.empty() || channel.queue_index >= channel.queue_items.size())
    {
        return;
    }
    std::uint64_t next = 0;
    if (!ResolveNextQueuedIndexLocked(channel, next))
    {
        // The end of a queue that does not loop: the last item stays, ended.
        ClearQueueLocked(channel);
        return;
    }
    // The failed load has put `queue_index` back, so a later call on a channel that is still Ended
    // aims for the same item. Anchoring at the present position keeps the time spent here from
    // counting as playback.
    if (LoadQueuedItemAndSignalLocked(channel, id, next, now, true).Failed())
    {
        channel.anchor_position_ns = channel.snapshot.position_ns;
        channel.anchor_clock_ns = now;
    }
}

// Drops the queue with everything tied to its items, including the angle override and a pending
// transition. The loaded clip, its position and state, the speed override and the default
// transition stay.
void ReplayPlaybackSession::ClearQueueLocked(ChannelState& channel)
{
    channel.queue_items.clear();
    channel.item_transitions.clear();
    channel.queue_index = 0;
    channel.angle_override_slot = 0;
    channel.transition = ChannelState::TransitionState{};
    channel.queue_item_start_ns = 0;
    ReplayPlaybackChannelSnapshot& snapshot = channel.snapshot;
    snapshot.playlist_id.clear();
    snapshot.item_id.clear();
    snapshot.queue_position = 0;
    snapshot.queue_count = 0;
    snapshot.queue_duration_ns = 0;
    snapshot.queue_remaining_ns = 0;
}

} // namespace Orvex::Native::Replay
