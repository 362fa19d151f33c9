/*
 * Keeps the playback state of two replay channels, A and B, and works out their positions from a
 * render clock. A playing channel holds an anchor, which is a media position and the clock value
 * it belongs to, and each update derives the position from the time passed since then. Code that
 * moves a position must therefore set the anchor too. Start has to succeed before clips can be
 * loaded; a load builds a fresh channel state, which later updates carry to its end or on through
 * its queue. The state mutex guards the channels, and methods with Locked in their names rely on
 * the caller holding it.
 */
#include "runtime/replay/ReplayPlaybackSession.h"

#include "runtime/replay/ReplayPlaybackSessionDetail.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Replay
{

namespace
{

using PlaybackDetail::DefaultChannel;
using PlaybackDetail::kFastestSpeed;
using PlaybackDetail::NotStarted;
using PlaybackDetail::RoundHalfAway;

} // namespace

std::wstring_view ReplayPlaybackChannelStateText(ReplayPlaybackChannelState state) noexcept
{
    switch (state)
    {
    case ReplayPlaybackChannelState::Loaded:
        return L"Loaded";
    case ReplayPlaybackChannelState::Playing:
        return L"Playing";
    case ReplayPlaybackChannelState::Paused:
        return L"Paused";
    case ReplayPlaybackChannelState::Stopped:
        return L"Stopped";
    case ReplayPlaybackChannelState::Ended:
        return L"Ended";
    // Also catches values outside the listed states, so there is a text for any input.
    default:
        return L"Empty";
    }
}

// ReadsOf dereferences the read states without a check, so they have to exist from construction
// on, before Start.
ReplayPlaybackSession::ReplayPlaybackSession()
    : reads_a_(std::make_unique<ReadStates>()), reads_b_(std::make_unique<ReadStates>()),
      channel_a_(DefaultChannel(ReplayChannelId::A)), channel_b_(DefaultChannel(ReplayChannelId::B))
{
}

ReplayPlaybackSession::~ReplayPlaybackSession() = default;

// Refuses a configuration without a clock before changing anything, so an earlier configuration
// stays in force. Calling it again while started replaces the configuration and resets the channel
// roles, but leaves loaded clips alone.
ReplayResult ReplayPlaybackSession::Start(ReplayPlaybackSessionConfig config)
{
    // The lifecycle mutex is taken before the state mutex, here and in Stop. Taking them in the
    // opposite order elsewhere could deadlock.
    const std::unique_lock lifecycle(lifecycle_mutex_);
    if (!config.render_clock_nanoseconds)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.e6e8c97d2fe71a41");
    }
    const std::lock_guard lock(state_mutex_);
    const ControlObservation observation(*this, true);
    config_ = std::move(config);
    started_ = true;
    channel_a_.snapshot.channel = ReplayChannelId::A;
    channel_b_.snapshot.channel = ReplayChannelId::B;
    control_target_ = ReplayControlTarget::Both;
    preview_channel_ = ReplayChannelId::B;
    program_channel_ = ReplayChannelId::A;
    return OkReplayResult();
}

// Drops both channels' contents and read states but keeps config_, so the clock and the observer
// factory remain set until the next Start.
void ReplayPlaybackSession::Stop()
{
    const std::unique_lock lifecycle(lifecycle_mutex_);
    const std::lock_guard lock(state_mutex_);
    const ControlObservation observation(*this, false);
    // From here ControlStatesLocked reports neither channel as program or preview, whatever
    // program_channel_ and preview_channel_ still hold.
    started_ = false;
    channel_a_ = DefaultChannel(ReplayChannelId::A);
    channel_b_ = DefaultChannel(ReplayChannelId::B);
    for (ReadStates* reads : {reads_a_.get(), reads_b_.get()})
    {
        reads->video.Reset();
        reads->incoming_video.Reset();
        {
            // The read mutex is taken inside the state mutex and held only for the map. Code
            // holding the read mutex must not wait for the state mutex.
            const std::lock_guard readLock(read_mutex_);
            reads->per_input.clear();
        }
        reads->audio.Reset();
    }
}

// Sends both channels' states whether or not they changed, through an observer made for this call
// and not one of those kept in control_state_observers_. The observer runs with the state mutex
// held, so a slow one holds up other callers.
void ReplayPlaybackSession::PublishControlStates()
{
    const std::lock_guard lock(state_mutex_);
    // One try block spans both channels: if the observer throws for A, B is not sent, and the
    // failure handler is called once.
    try
    {
        if (!config_.control_state_observer_factory)
        {
            return;
        }
        const auto observer = config_.control_state_observer_factory();
        if (!observer)
        {
            return;
        }
        for (const ReplayPlaybackControlState& state : ControlStatesLocked())
        {
            observer(state, true);
        }
    }
    catch (...)
    {
        if (config_.observer_failure_handler)
        {
            config_.observer_failure_handler();
        }
    }
}

// Compares by index with the states taken earlier and reports only channels that differ. Position
// is not part of a control state, so a clip that merely plays on causes no call.
void ReplayPlaybackSession::PublishChangedLocked(const std::array<ReplayPlaybackControlState, 2>& before,
                                                 bool refresh_observer)
{
    const std::array<ReplayPlaybackControlState, 2> after = ControlStatesLocked();
    for (std::size_t i = 0; i < after.size(); ++i)
    {
        if (after[i] == before[i])
        {
            continue;
        }
        // The try block sits inside the loop so that a throwing observer for one channel does not
        // keep the other from being reported.
        try
        {
            auto& observer = control_state_observers_[i];
            // Each channel keeps its own observer. The factory is asked when a refresh is wanted
            // or none is held yet; without a factory, an observer already held goes on being used.
            if ((refresh_observer || !observer) && config_.control_state_observer_factory)
            {
                observer = config_.control_state_observer_factory();
            }
            if (observer)
            {
                observer(after[i], false);
            }
        }
        catch (...)
        {
            if (config_.observer_failure_handler)
            {
                config_.observer_failure_handler();
            }
        }
    }
}

ReplayResult ReplayPlaybackSession::EnsureStartedLocked() const
{
    return started_ ? OkReplayResult() : NotStarted();
}

std::int64_t ReplayPlaybackSession::CurrentRenderClockNanoseconds() const
{
    // Start insists on a clock, so the 0 applies only before the first successful Start.
    return config_.render_clock_nanoseconds ? config_.render_clock_nanoseconds() : 0;
}

ReplayPlaybackSession::ChannelState& ReplayPlaybackSession::ChannelLocked(ReplayChannelId channel) noexcept
{
    // Any value other than B selects A, as in ReadsOf, so state and read states of a channel stay
    // paired.
    return channel == ReplayChannelId::B ? channel_b_ : channel_a_;
}

ReplayPlaybackSession::ReadStates& ReplayPlaybackSession::ReadsOf(ReplayChannelId channel) noexcept
{
    return channel == ReplayChannelId::B ? *reads_b_ : *reads_a_;
}

// Index 0 is A and index 1 is B. PublishChangedLocked compares two such arrays by index and
// depends on that order.
std::array<ReplayPlaybackControlState, 2> ReplayPlaybackSession::ControlStatesLocked() const
{
    std::array<ReplayPlaybackControlState, 2> states;
    const ChannelState* channels[] = {&channel_a_, &channel_b_};
    const ReplayChannelId ids[] = {ReplayChannelId::A, ReplayChannelId::B};
    for (std::size_t i = 0; i < states.size(); ++i)
    {
        const ReplayPlaybackChannelSnapshot& snapshot = channels[i]->snapshot;
        // Program and preview are worked out from the session's own fields, not from the
        // snapshot's flags, which are only refreshed at the end of UpdateAllChannelsLocked.
        states[i] = ReplayPlaybackControlState{snapshot.channel,
                                               snapshot.state,
                                               snapshot.speed_percent,
                                               snapshot.is_loaded,
                                               started_ && program_channel_ == ids[i],
                                               started_ && preview_channel_ == ids[i]};
    }
    return states;
}

// Computes the position from the anchor instead of adding to the last position, so rounding does
// not pile up however often it is called. With an anchor at position 1000 and clock 5000, a speed
// of 50 and `now` at 7000, the advance is 2000 * 50 / 100 = 1000 and the position 2000.
void ReplayPlaybackSession::UpdateChannelFromClockLocked(ChannelState& channel, std::int64_t now)
{
    ReplayPlaybackChannelSnapshot& snapshot = channel.snapshot;
    const std::int64_t in = snapshot.in_timestamp_ns;
    const std::int64_t out = snapshot.out_timestamp_ns;
    const std::int64_t length = std::max<std::int64_t>(out - in, 0);
    // A channel that is not playing keeps its position and anchor; only the derived length and
    // offset are refreshed.
    if (snapshot.state != ReplayPlaybackChannelState::Playing || !snapshot.is_loaded)
    {
        snapshot.duration_ns = length;
        snapshot.offset_ns = std::max<std::int64_t>(snapshot.position_ns - in, 0);
        return;
    }
    // An empty range ends at once. Returning here also keeps the loop branch below from dividing
    // by a zero length.
    if (length == 0)
    {
        snapshot.state = ReplayPlaybackChannelState::Ended;
        snapshot.position_ns = in;
        snapshot.duration_ns = 0;
        snapshot.offset_ns = 0;
        return;
    }
    const double speed = static_cast<double>(std::clamp(snapshot.speed_percent, 0, kFastestSpeed));
    // A clock value earlier than the anchor counts as no time passed, so the position does not run
    // against the play direction.
    const std::int64_t advance =
        RoundHalfAway(static_cast<double>(std::max<std::int64_t>(now - channel.anchor_clock_ns, 0)) * speed / 100.0);
    // Gives the clock time at which the end was really reached, which may lie before `now` because
    // updates come at intervals. With 300 ns of media left at the anchor and a speed of 200, that
    // is 150 ns after the anchor's clock. Speed 0 gives 0 and avoids the division.
    const auto endedAfter = [&](std::int64_t media_ns) {
        return speed > 0.0 ? channel.anchor_clock_ns + RoundHalfAway(static_cast<double>(media_ns) * 100.0 / speed) : 0;
    };
    bool ended = false;
    std::int64_t target = 0;
    // Only a single clip wraps here. With a queue the item runs to its end even if looping is on,
    // and AdvanceQueuedChannelIfEndedLocked is called afterwards.
    if (snapshot.loop_enabled && channel.queue_items.empty())
    {
        const std::int64_t p =
            (snapshot.reverse ? channel.anchor_position_ns - advance : channel.anchor_position_ns + advance) - in;
        std::int64_t r = p % length;
        // In C++ the remainder takes the sign of the dividend, so reverse play can give a negative
        // one: with length 100, p = -30 leaves -30, which becomes 70. Going forward, p = 100 gives
        // 0, so the clip restarts at its in point.
        if (r < 0)
        {
            r += length;
        }
        target = in + r;
    }
    else if (snapshot.reverse)
    {
        target = channel.anchor_position_ns - advance;
        if (target <= in)
        {
            // Going backwards, the media left at the anchor is its distance from the in point; the
            // forward branch uses the distance to the out point.
            channel.ended_clock_ns = endedAfter(std::max<std::int64_t>(channel.anchor_position_ns - in, 0));
            snapshot.state = ReplayPlaybackChannelState::Ended;
            target = in;
            ended = true;
        }
    }
    else
    {
        target = channel.anchor_position_ns + advance;
        if (target >= out)
        {
            channel.ended_clock_ns = endedAfter(std::max<std::int64_t>(out - channel.anchor_position_ns, 0));
            snapshot.state = ReplayPlaybackChannelState::Ended;
            target = out;
            ended = true;
        }
    }
    // The clamp holds the position within the range even if the anchor lay outside it.
    snapshot.position_ns = std::clamp(target, in, out);
    snapshot.duration_ns = length;
    snapshot.offset_ns = snapshot.position_ns - in;
    if (ended)
    {
        // Moves the anchor to the resting point, so it agrees with the position the channel
        // stopped at.
        channel.anchor_position_ns = snapshot.position_ns;
        channel.anchor_clock_ns = now;
    }
    else
    {
        // A channel that is still running has no end time, so a value from an earlier end is
        // wiped.
        channel.ended_clock_ns = 0;
    }
}

// The order matters. The clock update comes first because it is what marks a channel as Ended, and
// the transition and queue steps then work on current positions. Both channels finish one step
// before either begins the next, and all use the same `now`.
void ReplayPlaybackSession::UpdateAllChannelsLocked(std::int64_t now)
{
    UpdateChannelFromClockLocked(channel_a_, now);
    UpdateChannelFromClockLocked(channel_b_, now);
    UpdateQueuedTransitionLocked(channel_a_, ReplayChannelId::A, now);
    UpdateQueuedTransitionLocked(channel_b_, ReplayChannelId::B, now);
    AdvanceQueuedChannelIfEndedLocked(channel_a_, ReplayChannelId::A, now);
    AdvanceQueuedChannelIfEndedLocked(channel_b_, ReplayChannelId::B, now);
    // Set after the queue step, because loading an item builds a new snapshot that does not carry
    // these flags over.
    channel_a_.snapshot.is_program = started_ && program_channel_ == ReplayChannelId::A;
    channel_a_.snapshot.is_preview = started_ && preview_channel_ == ReplayChannelId::A;
    channel_b_.snapshot.is_program = started_ && program_channel_ == ReplayChannelId::B;
    channel_b_.snapshot.is_preview = started_ && preview_channel_ == ReplayChannelId::B;
    UpdateQueueProgressLocked(channel_a_);
    UpdateQueueProgressLocked(channel_b_);
}

// Replaces the channel's state with this clip, limited to the item's range if there is an item.
// All checks come before the first change, so a failure leaves the channel as it was. Without an
// item the channel's catalog is dropped, so `clip` must not point into it.
ReplayResult ReplayPlaybackSession::LoadClipIntoChannelLocked(ChannelState& channel, ReplayChannelId id,
                                                              const ReplayClipSnapshot& clip,
                                                              const ReplayPlaylistItemSnapshot* item, std::int64_t now)
{
    if (clip.in_timestamp_ns >= clip.out_timestamp_ns || clip.segments.empty())
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.63de23e3dcd0b5af");
    }
    const std::int64_t in = item != nullptr ? item->in_timestamp_ns : clip.in_timestamp_ns;
    const std::int64_t out = item != nullptr ? item->out_timestamp_ns : clip.out_timestamp_ns;
    // An item may shorten the clip but not extend it: for a clip from 0 to 1000, an item from 200
    // to 800 plays 600, and one ending at 1001 is refused.
    if (in < clip.in_timestamp_ns || out > clip.out_timestamp_ns || in >= out)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.e8d8217f54e4d360");
    }

    // Starting from the default state means that nothing of the previous clip, such as a running
    // transition, remains unless it is copied below. A new field that should outlast a load needs
    // a line here.
    ChannelState fresh = DefaultChannel(id);
    fresh.snapshot.loop_enabled = channel.snapshot.loop_enabled;
    fresh.snapshot.reverse = channel.snapshot.reverse;
    fresh.snapshot.audio_enabled = channel.snapshot.audio_enabled;
    fresh.speed_override_enabled = channel.speed_override_enabled;
    fresh.speed_override_percent = channel.speed_override_percent;
    fresh.default_transition = channel.default_transition;
    // Only a queued item keeps the queue and its catalog; loading a single clip ends the queue.
    // Moving is enough, since the old state is overwritten right after.
    if (item != nullptr)
    {
        fresh.catalog = std::move(channel.catalog);
        fresh.queue_items = std::move(channel.queue_items);
        fresh.queue_index = channel.queue_index;
        fresh.angle_override_slot = channel.angle_override_slot;
        fresh.item_transitions = std::move(channel.item_transitions);
    }
    channel = std::move(fresh);

    ReplayPlaybackChannelSnapshot& snapshot = channel.snapshot;
    snapshot.state = ReplayPlaybackChannelState::Loaded;
    snapshot.is_loaded = true;
    snapshot.event_id = clip.event_id;
    snapshot.clip_id = clip.clip_id;
    snapshot.session_directory = clip.session_directory;
    snapshot.input_slot = clip.input_slot;
    channel.segments = clip.segments;
    snapshot.in_timestamp_ns = in;
    snapshot.out_timestamp_ns = out;
    snapshot.position_ns = in;
    snapshot.duration_ns = out - in;
    snapshot.offset_ns = 0;

    const std::int32_t requested = item != nullptr ? item->speed_percent : clip.speed_percent;
    // A speed of 0 means that the clip or item sets none of its own, and only then does the
    // channel's override apply. An item at 50 with an override of 200 plays at 50, an item at 0
    // plays at 200, and with the override off it plays at 100.
    if (requested == 0)
    {
        snapshot.speed_percent = channel.speed_override_enabled ? channel.speed_override_percent : 100;
    }
    else if (requested < 0)
    {
        snapshot.speed_percent = 100;
    }
    else
    {
        snapshot.speed_percent = std::min(requested, kFastestSpeed);
    }
    snapshot.tags = item != nullptr ? item->tags : clip.tags;
    if (item != nullptr)
    {
        // Tested before clamping because NaN does not compare with the limits and would pass
        // through. Infinity also becomes 100.
        snapshot.audio_level_percent =
            std::isfinite(item->audio_level_percent) ? std::clamp(item->audio_level_percent, 0.0, 100.0) : 100.0;
        snapshot.playlist_id = item->playlist_id;
        snapshot.item_id = item->item_id;
        snapshot.queue_count = static_cast<std::uint32_t>(channel.queue_items.size());
        // Counts from 1, so index 2 in a queue of five shows as 3; the minimum keeps it from
        // exceeding the count.
        snapshot.queue_position =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(snapshot.queue_count, channel.queue_index + 1));
    }
    else
    {
        snapshot.audio_level_percent = 100.0;
    }
    // The channel is only Loaded, so the position stays at the in point until something sets it to
    // Playing. Clearing the end time keeps the previous clip's end from being taken for this
    // one's.
    channel.anchor_position_ns = snapshot.position_ns;
    channel.anchor_clock_ns = now;
    channel.ended_clock_ns = 0;
    return OkReplayResult();
}

ReplayResult ReplayPlaybackSession::ValidateLoadedChannelLocked(const ChannelState& channel)
{
    if (!channel.snapshot.is_loaded)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.f4fe421e984c354b");
    }
    // Being loaded is not enough: an empty range has nothing to play.
    if (channel.snapshot.in_timestamp_ns >= channel.snapshot.out_timestamp_ns)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.3221609c13b1be2a");
    }
    return OkReplayResult();
}

// Empties one channel, including its queue, loop setting and speed override. Unlike Stop it leaves
// the session started and the other channel alone.
void ReplayPlaybackSession::ClearChannelLocked(ChannelState& channel, ReplayChannelId id, std::int64_t now)
{
    ReadStates& reads = ReadsOf(id);
    reads.video.Reset();
    reads.incoming_video.Reset();
    {
        // Resetting the states and clearing the map happen under one hold of the read mutex, so
        // other holders of it do not meet a half-cleared map.
        const std::lock_guard readLock(read_mutex_);
        for (auto& [slot, state] : reads.per_input)
        {
            state->Reset();
        }
        reads.per_input.clear();
    }
    reads.audio.Reset();
    channel = DefaultChannel(id);
    // A cleared channel reports Stopped, not Empty, and gets its own speed and audio settings in
    // place of the defaults.
    channel.snapshot.state = ReplayPlaybackChannelState::Stopped;
    channel.snapshot.speed_percent = 100;
    channel.snapshot.audio_enabled = true;
    channel.anchor_clock_ns = now;
}

// Finds the clip by event id, clip id or both, then optionally swaps it for another input of the
// same event. The channel is changed only once a clip has been found.
ReplayResult ReplayPlaybackSession::LoadChannel(ReplayPlaybackLoadRequest request)
{
    const std::lock_guard lock(state_mutex_);
    const ControlObservation observation(*this, true);
    if (!started_)
    {
        return NotStarted();
    }
    if (request.session_directory.empty())
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.c8588e5a5f5fb684");
    }
    if (request.event_id.empty() && request.clip_id.empty())
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.335bdf449fe1c172");
    }
    if (request.catalog.session_directory.empty())
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.bb4a631904080a66");
    }
    const ReplayClipSnapshot* found = nullptr;
    for (const ReplayEventSnapshot& event : request.catalog.events)
    {
        // With both ids given, both have to match. An event id alone selects the first clip of
        // that event, and a clip id alone is searched for in every event.
        if (!request.event_id.empty() && event.event_id != request.event_id)
        {
            continue;
        }
        for (const ReplayClipSnapshot& clip : event.clips)
        {
            if (request.clip_id.empty() || clip.clip_id == request.clip_id)
            {
                found = &clip;
                break;
            }
        }
        if (found != nullptr)
        {
            break;
        }
    }
    if (request.input_slot != 0)
    {
        // An input slot starts a second search, in which the clip id serves only to find the event
        // if no event id was given. Asking for a clip on input 1 with slot 3 loads the same
        // event's clip on input 3. The id is copied because `found` is reset next.
        const std::wstring eventId =
            !request.event_id.empty() ? request.event_id : (found != nullptr ? found->event_id : std::wstring());
        found = nullptr;
        for (const ReplayEventSnapshot& event : request.catalog.events)
        {
            if (eventId.empty() || event.event_id != eventId || found != nullptr)
            {
                continue;
            }
            for (const ReplayClipSnapshot& clip : event.clips)
            {
                if (clip.input_slot == request.input_slot)
                {
                    found = &clip;
                    break;
                }
            }
        }
    }
    if (found == nullptr)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::NotFound, L"native.d6e1d95a0392cd9f");
    }
    const std::int64_t now = CurrentRenderClockNanoseconds();
    ChannelState& channel = ChannelLocked(request.channel);
    const ReplayChannelId id = request.channel == ReplayChannelId::B ? ReplayChannelId::B : ReplayChannelId::A;
    // The clip stays valid: it lives in the request, not in the channel.
    ChannelState before = channel;
    channel.catalog = ReplayCatalogSnapshot{};
    channel.queue_items.clear();
    channel.queue_index = 0;
    // If the load fails, the saved state goes back, so the previous clip and its queue, cleared
    // just above, return.
    if (ReplayResult loaded = LoadClipIntoChannelLocked(channel, id, *found, nullptr, now); loaded.Failed())
    {
        channel = std::move(before);
        return loaded;
    }
    // Set after the load, which drops the catalog when there is no queue item. SetChannelInput
    // needs it later to find the event's other inputs.
    channel.catalog = request.catalog;
    UpdateAllChannelsLocked(now);
    return OkReplayResult();
}

// Switches the channel to another input of the same event and stays at the current position as far
// as the new clip covers it. On a channel with nothing loaded it succeeds without doing anything.
ReplayResult ReplayPlaybackSession::SetChannelInput(ReplayChannelId id, std::uint32_t input_slot)
{
    const std::lock_guard lock(state_mutex_);
    const ControlObservation observation(*this, true);
    if (!started_)
    {
        return NotStarted();
    }
    const std::int64_t now = CurrentRenderClockNanoseconds();
    // Brings the position up to `now` first; otherwise the switch would start from wherever the
    // last update left it.
    UpdateAllChannelsLocked(now);
    ChannelState& channel = ChannelLocked(id);
    ReplayPlaybackChannelSnapshot& snapshot = channel.snapshot;
    if (!snapshot.is_loaded)
    {
        return OkReplayResult();
    }
    const ReplayClipSnapshot* found = nullptr;
    for (const ReplayEventSnapshot& event : channel.catalog.events)
    {
        if (snapshot.event_id.empty() || event.event_id != snapshot.event_id || found != nullptr)
        {
            continue;
        }
        for (const ReplayClipSnapshot& clip : event.clips)
        {
            if (clip.input_slot == input_slot)
            {
                found = &clip;
                break;
            }
        }
    }
    if (found == nullptr)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::NotFound, L"native.7c1df4253ac77aa9");
    }
    // Keeps only the part that both clips cover. A range of 100 to 900 and a clip from 300 to 1200
    // give 300 to 900, and a position of 250 moves to 300. Repeated switches can narrow the range
    // but not widen it.
    const std::int64_t in = std::max(snapshot.in_timestamp_ns, found->in_timestamp_ns);
    const std::int64_t out = std::min(snapshot.out_timestamp_ns, found->out_timestamp_ns);
    if (in >= out || found->segments.empty())
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::NotFound, L"native.7bb69a396e76b203");
    }
    // A running transition belongs to the previous input, so it is dropped.
    channel.transition = ChannelState::TransitionState{};
    channel.segments = found->segments;
    snapshot.clip_id = found->clip_id;
    snapshot.input_slot = found->input_slot;
    snapshot.in_timestamp_ns = in;
    snapshot.out_timestamp_ns = out;
    snapshot.position_ns = std::clamp(snapshot.position_ns, in, out);
    snapshot.duration_ns = out - in;
    snapshot.offset_ns = snapshot.position_ns - in;
    // The state is left alone, so a playing channel plays on. Without a new anchor the next update
    // would compute from the old one and undo the clamped position.
    channel.anchor_position_ns = snapshot.position_ns;
    channel.anchor_clock_ns = now;
    return OkReplayResult();
}

// Moves an already loaded timeline preview without building a new channel state. Success with
// `handled` false means that nothing was done and the clip has to be loaded through
// LoadTimelinePreview.
ReplayResult ReplayPlaybackSession::TrySeekTimelinePreview(const ReplayTimelinePreviewLoadRequest& request,
                                                           bool& handled)
{
    handled = false;
    const std::lock_guard lock(state_mutex_);
    ChannelState& channel = ChannelLocked(request.channel);
    const ReplayPlaybackChannelSnapshot& snapshot = channel.snapshot;
    // The seek applies only to the same input and session directory, within the loaded range, both
    // ends included. A request with keep_loaded is left to LoadTimelinePreview, which has the rule
    // for it.
    if (!channel.has_timeline_preview || !snapshot.is_loaded || request.keep_loaded ||
        snapshot.input_slot != request.input_slot ||
        channel.catalog.session_directory != request.catalog.session_directory ||
        request.position_ns < snapshot.in_timestamp_ns || request.position_ns > snapshot.out_timestamp_ns)
    {
        return OkReplayResult();
    }
    // Created only once the seek is certain, so a call that is not handled makes no observation.
    const ControlObservation observation(*this, true);
    const std::int64_t now = CurrentRenderClockNanoseconds();
    channel.snapshot.position_ns = request.position_ns;
    channel.snapshot.offset_ns = request.position_ns - channel.snapshot.in_timestamp_ns;
    channel.snapshot.state = ReplayPlaybackChannelState::Paused;
    // The anchor moves along with the position, so play that resumes from it does not jump back.
    channel.anchor_position_ns = request.position_ns;
    channel.anchor_clock_ns = now;
    UpdateAllChannelsLocked(now);
    handled = true;
    return OkReplayResult();
}

// Loads a clip as a paused preview at the requested position. The clip is taken by value, so
// clearing the channel's catalog cannot affect it.
ReplayResult ReplayPlaybackSession::LoadTimelinePreview(ReplayTimelinePreviewLoadRequest request,
                                                        ReplayClipSnapshot clip)
{
    const std::lock_guard lock(state_mutex_);
    const ControlObservation observation(*this, true);
    if (!started_)
    {
        return NotStarted();
    }
    if (request.input_slot == 0 || request.catalog.session_directory.empty())
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument,
                                         L"native.ReplayPlaybackSession.7fc572b81d73");
    }
    const std::int64_t now = CurrentRenderClockNanoseconds();
    ChannelState& channel = ChannelLocked(request.channel);
    // With keep_loaded, whatever the channel already holds stays, and the call still reports
    // success. An empty channel is loaded as usual.
    if (request.keep_loaded && channel.snapshot.is_loaded)
    {
        return OkReplayResult();
    }
    const ReplayChannelId id = request.channel == ReplayChannelId::B ? ReplayChannelId::B : ReplayChannelId::A;
    ChannelState before = channel;
    channel.catalog = ReplayCatalogSnapshot{};
    channel.queue_items.clear();
    channel.queue_index = 0;
    if (ReplayResult loaded = LoadClipIntoChannelLocked(channel, id, clip, nullptr, now); loaded.Failed())
    {
        channel = std::move(before);
        return loaded;
    }
    // Has to follow the load, which starts from a fresh state and would lose the mark.
    // TrySeekTimelinePreview handles only channels that carry it.
    channel.has_timeline_preview = true;
    channel.catalog = std::move(request.catalog);
    ReplayPlaybackChannelSnapshot& snapshot = channel.snapshot;
    // The load put the position at the in point; here it moves to the requested one, held within
    // the range. A request for 950 in a range from 200 to 800 shows 800.
    snapshot.position_ns = snapshot.in_timestamp_ns < snapshot.out_timestamp_ns
                               ? std::clamp(request.position_ns, snapshot.in_timestamp_ns, snapshot.out_timestamp_ns)
                               : 0;
    snapshot.offset_ns = snapshot.position_ns - snapshot.in_timestamp_ns;
    // Paused makes the update below keep this position instead of advancing it.
    snapshot.state = ReplayPlaybackChannelState::Paused;
    channel.anchor_position_ns = snapshot.position_ns;
    channel.anchor_clock_ns = now;
    UpdateAllChannelsLocked(now);
    return OkReplayResult();
}

// Reading is not passive: it first brings both channels up to the clock, which can end a clip or
// move a queue on. The result is a copy, so it can be used after the lock is released.
ReplayPlaybackSnapshot ReplayPlaybackSession::Snapshot()
{
    const std::lock_guard lock(state_mutex_);
    const ControlObservation observation(*this, false);
    const std::int64_t now = CurrentRenderClockNanoseconds();
    UpdateAllChannelsLocked(now);
    ReplayPlaybackSnapshot snapshot;
    snapshot.control_target = control_target_;
    snapshot.preview_channel = preview_channel_;
    snapshot.program_channel = program_channel_;
    // The same reading the positions were computed from, so a caller can relate the two exactly.
    snapshot.clock_ns = now;
    snapshot.channels = {channel_a_.snapshot, channel_b_.snapshot};
    return snapshot;
}

} // namespace Orvex::Native::Replay
