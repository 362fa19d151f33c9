// Transport controls of the replay channels, one or both at once, and the session's
// Program, Preview and control-target settings.

#include "runtime/replay/ReplayPlaybackSession.h"

#include "runtime/replay/ReplayBufferManifest.h"
#include "runtime/replay/ReplayPlaybackSessionDetail.h"

#include <algorithm>
#include <utility>

namespace Orvex::Native::Replay
{

using namespace PlaybackDetail;

namespace
{

using Operation = ReplayPlaybackControlOperation;

bool IsQueueMove(Operation operation)
{
    return operation == Operation::NextItem || operation == Operation::PreviousItem;
}

bool IsSeek(Operation operation)
{
    return operation == Operation::Seek || operation == Operation::SeekRelative || operation == Operation::SeekFromIn ||
           operation == Operation::StepFrames;
}

ReplayPlaybackTargetControlRequest TargetRequest(ReplayChannelId channel, Operation operation)
{
    ReplayPlaybackTargetControlRequest request;
    request.target = channel == ReplayChannelId::B ? ReplayControlTarget::B : ReplayControlTarget::A;
    request.operation = operation;
    return request;
}

ReplayPlaybackTargetControlRequest TargetRequest(const ReplayPlaybackChannelControlRequest& channel,
                                                 Operation operation)
{
    // Only the channel is taken over; each wrapper copies the one field its operation reads.
    return TargetRequest(channel.channel, operation);
}

// Frames of the recording as nanoseconds, rounded, held to the signed 64-bit range.
std::int64_t FramesToNanoseconds(std::int64_t frames, std::uint32_t numerator, std::uint32_t denominator)
{
    // One frame at 30000/1001 is 1,001,000,000,000 / 30000, rounded to 33,366,667 ns. The product
    // needs 128 bits: with a denominator of 1001 it leaves the signed 64-bit range after about 9.2
    // million frames.
    return Saturate(DivideRounded(static_cast<__int128>(frames) * 1'000'000'000 * denominator, numerator));
}

// The queue's own speed at the current item: the last item up to it that names one.
std::int32_t QueueSpeedAtCurrentItem(const ReplayPlaybackSession::ChannelState& channel)
{
    std::int32_t speed = 100;
    if (channel.queue_items.empty() || channel.queue_index >= channel.queue_items.size())
    {
        return speed;
    }
    // With item speeds 50, 0, 0, 200 the result is 50 at index 2, since 0 names no speed and the
    // last named one carries on. With no named speed up to the index it is 100.
    for (std::uint64_t k = 0; k <= channel.queue_index; ++k)
    {
        if (channel.queue_items[k].speed_percent > 0)
        {
            speed = std::min(channel.queue_items[k].speed_percent, kFastestSpeed);
        }
    }
    return speed;
}

} // namespace

// Entry point for the transport operations, where requests are validated and made all-or-nothing.
// It checks the request, brings both channels up to date, turns toggles meant for both channels
// into plain settings, then applies the operation to A and after that to B. If either refuses,
// both return to the state saved before.
ReplayResult ReplayPlaybackSession::ControlChannels(ReplayPlaybackTargetControlRequest request)
{
    const std::lock_guard lock(state_mutex_);
    // Declared after the lock, so it is destroyed while the mutex is still held.
    const ControlObservation observation(*this, true);
    if (!started_)
    {
        return NotStarted();
    }
    // Checked as a number: a value outside 1 to 3 would match neither channel below, and a Play,
    // for example, would report success without doing anything.
    const auto target = static_cast<std::uint32_t>(request.target);
    if (target < 1 || target > 3)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.ecbf4eaed511634e");
    }
    // A new operation needs this upper bound raised as well as a case in ApplyControlLocked.
    const auto operation = static_cast<std::uint32_t>(request.operation);
    if (operation < 1 || operation > 20)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument,
                                         L"native.ReplayPlaybackSession.40247c9c9d99");
    }
    if (request.speed_percent < 0 || request.speed_percent > kFastestSpeed)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument,
                                         L"native.ReplayPlaybackSession.55813397fea6");
    }
    // A speed of 0 is accepted for SetSpeed, but a fast wind at 0 would not move.
    if ((request.operation == Operation::FastForward || request.operation == Operation::FastReverse) &&
        request.speed_percent == 0)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.171a0fa8992fc05a");
    }
    // One clock reading serves the whole call, so both channels are anchored to the same instant.
    const std::int64_t now = CurrentRenderClockNanoseconds();
    // Positions have to be current before the operation: a relative seek starts from the position
    // and a toggle from the state. The copies are taken after this, so a rollback does not turn
    // playback back in time.
    UpdateAllChannelsLocked(now);
    const ChannelState savedA = channel_a_;
    const ChannelState savedB = channel_b_;

    const bool both = request.target == ReplayControlTarget::Both;
    if (both)
    {
        // Both channels end alike: a toggle becomes the setting channel A toggles to.
        switch (request.operation)
        {
        case Operation::ToggleDirection:
            request.operation = Operation::SetDirection;
            request.reverse = !channel_a_.snapshot.reverse;
            break;
        case Operation::ToggleLoop:
            request.operation = Operation::SetLoop;
            request.loop_enabled = !channel_a_.snapshot.loop_enabled;
            break;
        // If either channel plays, both pause; only with neither playing do both play. With A
        // paused and B playing the pair therefore ends up paused, not exchanged.
        case Operation::TogglePlayPause:
            request.operation = channel_a_.snapshot.state == ReplayPlaybackChannelState::Playing ||
                                        channel_b_.snapshot.state == ReplayPlaybackChannelState::Playing
                                    ? Operation::Pause
                                    : Operation::Play;
            break;
        default:
            break;
        }
    }
    const bool toA = request.target == ReplayControlTarget::A || both;
    const bool toB = request.target == ReplayControlTarget::B || both;
    bool skipA = false;
    bool skipB = false;
    // With both channels targeted, one without a queue is passed over and the other still moves.
    // The call is refused here only when no targeted channel has a queue.
    if (IsQueueMove(request.operation))
    {
        const bool queueA = toA && !channel_a_.queue_items.empty();
        const bool queueB = toB && !channel_b_.queue_items.empty();
        if (!queueA && !queueB)
        {
            return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.f843d3af646d1625");
        }
        skipA = both && !queueA;
        skipB = both && !queueB;
    }
    ReplayResult applied = OkReplayResult();
    if (toA && !skipA)
    {
        applied = ApplyControlLocked(channel_a_, ReplayChannelId::A, request, now);
    }
    if (applied.Succeeded() && toB && !skipB)
    {
        applied = ApplyControlLocked(channel_b_, ReplayChannelId::B, request, now);
    }
    if (applied.Failed())
    {
        // Undoes A's change when B refuses, and whatever the refusing channel had already changed.
        channel_a_ = savedA;
        channel_b_ = savedB;
        return applied;
    }
    UpdateAllChannelsLocked(now);
    return OkReplayResult();
}

// Carries out one operation on one channel. The caller holds state_mutex_, has updated the channel
// to `now`, and restores it if this fails. Clear and the moves to a queue item return early; the
// other operations edit the snapshot and then go through the shared end, which adjusts a running
// transition and sets new anchors.
ReplayResult ReplayPlaybackSession::ApplyControlLocked(ChannelState& channel, ReplayChannelId id,
                                                       const ReplayPlaybackTargetControlRequest& request,
                                                       std::int64_t now)
{
    // Comes before the validation so that a channel the check would refuse can still be cleared.
    if (request.operation == Operation::Clear)
    {
        ClearChannelLocked(channel, id, now);
        return OkReplayResult();
    }
    if (ReplayResult valid = ValidateLoadedChannelLocked(channel); valid.Failed())
    {
        return valid;
    }
    ReplayPlaybackChannelSnapshot& snapshot = channel.snapshot;
    const bool wasReverse = snapshot.reverse;
    const std::int32_t wasSpeed = snapshot.speed_percent;
    const auto moveTo = [&](std::int64_t position)
    {
        // With in at 10 s and out at 20 s, a request for 25 s gives position 20 s and offset 10 s.
        // std::clamp requires that in does not exceed out.
        snapshot.position_ns = std::clamp(position, snapshot.in_timestamp_ns, snapshot.out_timestamp_ns);
        snapshot.offset_ns = snapshot.position_ns - snapshot.in_timestamp_ns;
    };
    const auto rewind = [&] { moveTo(snapshot.reverse ? snapshot.out_timestamp_ns : snapshot.in_timestamp_ns); };
    const auto stoppedOrEnded = [&]
    {
        return snapshot.state == ReplayPlaybackChannelState::Stopped ||
               snapshot.state == ReplayPlaybackChannelState::Ended;
    };
    const auto overrideSpeed = [&]
    {
        // The flag records that this speed was set by request; NormalSpeed clears it and returns
        // to the queue's speed.
        channel.speed_override_enabled = true;
        channel.speed_override_percent = std::clamp(request.speed_percent, 0, kFastestSpeed);
        snapshot.speed_percent = channel.speed_override_percent;
    };

    switch (request.operation)
    {
    case Operation::Play:
        if (request.restart_queue && !channel.queue_items.empty())
        {
            // Reversed playback starts the queue from its far end: with five items that is index
            // 4.
            const std::uint64_t first = snapshot.reverse ? channel.queue_items.size() - 1 : 0;
            return LoadQueuedItemAndSignalLocked(channel, id, first, now, true);
        }
        // A paused channel continues where it is; a stopped or ended one, or a requested restart,
        // begins again at the start of its direction.
        if (stoppedOrEnded() || request.restart_queue)
        {
            rewind();
        }
        snapshot.state = ReplayPlaybackChannelState::Playing;
        break;
    case Operation::Pause:
        snapshot.state = ReplayPlaybackChannelState::Paused;
        break;
    case Operation::Stop:
        ClearQueueLocked(channel);
        snapshot.transition_active = false;
        snapshot.transition_progress = 0.0;
        rewind();
        snapshot.state = ReplayPlaybackChannelState::Stopped;
        break;
    case Operation::Seek:
        moveTo(request.value);
        break;
    case Operation::SetSpeed:
        overrideSpeed();
        break;
    case Operation::SetLoop:
        snapshot.loop_enabled = request.loop_enabled;
        break;
    case Operation::SetDirection:
        snapshot.reverse = request.reverse;
        break;
    case Operation::SetAudioEnabled:
        snapshot.audio_enabled = request.audio_enabled;
        break;
    case Operation::SeekRelative:
        // The sum is saturated first, because a huge offset could otherwise overflow before moveTo
        // clamps it.
        moveTo(SaturatingAdd(snapshot.position_ns, request.value));
        break;
    case Operation::NextItem:
    case Operation::PreviousItem:
    {
        const bool next = request.operation == Operation::NextItem;
        const std::uint64_t count = channel.queue_items.size();
        if (count == 0)
        {
            return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState,
                                             next ? L"native.199134cff391e9b3"
                                                  : L"native.ReplayPlaybackSession.c9767e1fb296");
        }
        std::uint64_t index = 0;
        if (next)
        {
            // In a queue of three, index 2 goes on to 0 when looping and is refused otherwise.
            if (channel.queue_index + 1 < count)
            {
                index = channel.queue_index + 1;
            }
            else if (snapshot.loop_enabled)
            {
                index = 0;
            }
            else
            {
                return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.a1dbda851204eb06");
            }
        }
        else if (channel.queue_index > 0)
        {
            // The minimum handles an index beyond the queue: 7 in a queue of three gives 2, the
            // last item, while an index of 2 gives 1.
            index = std::min(channel.queue_index, count) - 1;
        }
        else if (snapshot.loop_enabled)
        {
            index = count - 1;
        }
        else
        {
            return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.39ac7598178ad307");
        }
        // Only a playing channel overlaps into the new item; in other states the item is loaded
        // directly.
        if (TransitionOverlaps(channel.default_transition) && snapshot.state == ReplayPlaybackChannelState::Playing)
        {
            return BeginQueuedTransitionLocked(channel, id, index, now);
        }
        return LoadQueuedItemAndSignalLocked(channel, id, index, now, true);
    }
    case Operation::SeekFromIn:
        moveTo(SaturatingAdd(snapshot.in_timestamp_ns, request.value));
        break;
    case Operation::StepFrames:
    {
        // The frame rate is read from the manifest on each step, before the channel is touched, so
        // a failed read leaves it as it was.
        const ReplayManifestReadResult manifest =
            ReadReplayBufferManifest(snapshot.session_directory / "session.oxrbmanifest");
        if (manifest.result.Failed())
        {
            return manifest.result;
        }
        // The numerator becomes the divisor in FramesToNanoseconds, and a zero denominator would
        // make each step zero long.
        if (manifest.manifest.fpsNumerator == 0 || manifest.manifest.fpsDenominator == 0)
        {
            return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.712799867ac614ef");
        }
        moveTo(SaturatingAdd(snapshot.position_ns, FramesToNanoseconds(request.value, manifest.manifest.fpsNumerator,
                                                                       manifest.manifest.fpsDenominator)));
        break;
    }
    case Operation::TogglePlayPause:
        if (stoppedOrEnded())
        {
            rewind();
            snapshot.state = ReplayPlaybackChannelState::Playing;
        }
        else
        {
            snapshot.state = snapshot.state == ReplayPlaybackChannelState::Playing
                                 ? ReplayPlaybackChannelState::Paused
                                 : ReplayPlaybackChannelState::Playing;
        }
        break;
    case Operation::ToggleLoop:
        snapshot.loop_enabled = !snapshot.loop_enabled;
        break;
    case Operation::ToggleDirection:
        snapshot.reverse = !snapshot.reverse;
        break;
    case Operation::FastForward:
    case Operation::FastReverse:
    {
        overrideSpeed();
        snapshot.reverse = request.operation == Operation::FastReverse;
        // A wind that starts at the end it runs towards has nowhere to go, so it begins at the
        // opposite end.
        if (snapshot.reverse && snapshot.position_ns <= snapshot.in_timestamp_ns)
        {
            moveTo(snapshot.out_timestamp_ns);
        }
        else if (!snapshot.reverse && snapshot.position_ns >= snapshot.out_timestamp_ns)
        {
            moveTo(snapshot.in_timestamp_ns);
        }
        snapshot.state = ReplayPlaybackChannelState::Playing;
        break;
    }
    case Operation::NormalSpeed:
        // Normal means the speed the queue asks for at this item, which need not be 100.
        channel.speed_override_enabled = false;
        channel.speed_override_percent = 100;
        snapshot.speed_percent = QueueSpeedAtCurrentItem(channel);
        break;
    default:
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.61b697f2ed46defe");
    }
    // Left as Ended, the channel would be rewound by the next Play and the sought position lost.
    if (IsSeek(request.operation) && snapshot.state == ReplayPlaybackChannelState::Ended)
    {
        snapshot.state = ReplayPlaybackChannelState::Paused;
    }

    ChannelState::TransitionState& transition = channel.transition;
    if (transition.active)
    {
        // The overlap was set up for the old direction and position, so it is not carried on after
        // a reversal or a seek.
        if (snapshot.reverse != wasReverse || IsSeek(request.operation))
        {
            // The channel stays on the outgoing item.
            transition = ChannelState::TransitionState{};
            snapshot.transition_active = false;
            snapshot.transition_progress = 0.0;
        }
        else
        {
            ReplayPlaybackChannelSnapshot& incoming = transition.incoming;
            // The incoming item runs at the channel's speed. Anchoring it at its current position
            // makes the new speed count from now on, not for the time already played.
            if (snapshot.speed_percent != wasSpeed)
            {
                const std::int32_t speed = snapshot.speed_percent;
                incoming.speed_percent = speed;
                transition.incoming_anchor_position_ns = incoming.position_ns;
                transition.incoming_anchor_clock_ns = now;
                const double progress = std::clamp(snapshot.transition_progress, 0.0, 1.0);
                // At speed 0 there is no finite time to fit, and at full progress the division by
                // `left` would be by zero.
                if (speed > 0 && progress < 1.0)
                {
                    // Re-timed so that the progress shown does not jump and the
                    // overlap still fits both items.
                    const std::int64_t base = channel.default_transition.match_speed
                                                  ? EffectiveTransitionNanoseconds(channel.default_transition, speed)
                                                  : transition.overlap_ns;
                    // Example: a base of 1000 ms at progress 0.4 leaves 0.6, or 600 ms. If one
                    // item has media for only 300 ms, fit is 300, the overlap becomes 300 / 0.6 =
                    // 500 ms, and the start is set 200 ms back. Then 200 / 500 is again 0.4, with
                    // 300 ms to go.
                    const double left = 1.0 - progress;
                    const std::int64_t remaining = RoundHalfAway(static_cast<double>(base) * left);
                    const std::int64_t fit = std::min({remaining, WallLength(RemainingMedia(snapshot), speed),
                                                       WallLength(RemainingMedia(incoming), speed)});
                    std::int64_t overlap = RoundHalfAway(static_cast<double>(fit) / left);
                    // Keeps the overlap at 1 ns or more, so its length is never zero or negative.
                    if (overlap < 2)
                    {
                        overlap = 1;
                    }
                    transition.overlap_ns = overlap;
                    transition.start_clock_ns = now - RoundHalfAway(static_cast<double>(overlap) * progress);
                }
                // RefreshQueueTimingLocked works on a whole channel, so a copy stands in for the
                // channel with the incoming item as the current one. Only the two timing values
                // below are taken from it.
                ChannelState timing = channel;
                timing.snapshot = incoming;
                timing.queue_index = transition.next_index;
                timing.transition = ChannelState::TransitionState{};
                RefreshQueueTimingLocked(timing);
                transition.incoming_queue_start_ns = timing.queue_item_start_ns;
                transition.incoming_queue_duration_ns = timing.snapshot.queue_duration_ns;
                // When re-timed above, the transition already counts from now. Keeping the old
                // pause time would shift it too far on resuming: paused at 10 s, changed at 14 s
                // and resumed at 15 s, it must move by 1 s, not 5.
                if (transition.paused)
                {
                    transition.paused_clock_ns = now;
                }
            }
            // Speed 0 counts as a pause here. The pause time is recorded only on entering the
            // pause, so a repeated Pause does not shorten the wait that is added on resuming.
            if (snapshot.state == ReplayPlaybackChannelState::Paused || snapshot.speed_percent == 0)
            {
                if (!transition.paused)
                {
                    transition.paused = true;
                    transition.paused_clock_ns = now;
                }
                incoming.state = ReplayPlaybackChannelState::Paused;
            }
            else
            {
                if (transition.paused)
                {
                    // Moving both clocks forward by the length of the pause hides it: start 100,
                    // paused at 130, resumed at 150 gives start 120, and 30 have elapsed as
                    // before. A clock that ran backwards adds nothing.
                    const std::int64_t paused = std::max<std::int64_t>(now - transition.paused_clock_ns, 0);
                    transition.start_clock_ns += paused;
                    transition.incoming_anchor_clock_ns += paused;
                    transition.paused = false;
                }
                incoming.state = ReplayPlaybackChannelState::Playing;
            }
            // Carried over so that the settings still hold once the incoming item takes over.
            incoming.loop_enabled = snapshot.loop_enabled;
            incoming.audio_enabled = snapshot.audio_enabled;
        }
    }

    // Playback is measured from this pair, so a new speed, direction or state takes effect from
    // now; with the old anchor it would also be applied to time already played.
    channel.anchor_position_ns = snapshot.position_ns;
    channel.anchor_clock_ns = now;
    RefreshQueueTimingLocked(channel);
    return OkReplayResult();
}

ReplayResult ReplayPlaybackSession::PlayChannel(ReplayPlaybackChannelControlRequest request)
{
    ReplayPlaybackTargetControlRequest target = TargetRequest(request, Operation::Play);
    target.restart_queue = request.restart_queue;
    return ControlChannels(target);
}

ReplayResult ReplayPlaybackSession::PauseChannel(ReplayChannelId channel)
{
    return ControlChannels(TargetRequest(channel, Operation::Pause));
}

ReplayResult ReplayPlaybackSession::StopChannel(ReplayChannelId channel)
{
    return ControlChannels(TargetRequest(channel, Operation::Stop));
}

ReplayResult ReplayPlaybackSession::ClearChannel(ReplayChannelId channel)
{
    // Clear is the one operation that skips the check for a loaded channel.
    return ControlChannels(TargetRequest(channel, Operation::Clear));
}

ReplayResult ReplayPlaybackSession::SeekChannel(ReplayPlaybackChannelControlRequest request)
{
    ReplayPlaybackTargetControlRequest target = TargetRequest(request, Operation::Seek);
    target.value = request.value;
    return ControlChannels(target);
}

ReplayResult ReplayPlaybackSession::SetChannelSpeed(ReplayPlaybackChannelControlRequest request)
{
    ReplayPlaybackTargetControlRequest target = TargetRequest(request, Operation::SetSpeed);
    // Sets an override even at 100, which then stands in place of the queue's own speed.
    target.speed_percent = request.speed_percent;
    return ControlChannels(target);
}

ReplayResult ReplayPlaybackSession::SetChannelLoop(ReplayPlaybackChannelControlRequest request)
{
    ReplayPlaybackTargetControlRequest target = TargetRequest(request, Operation::SetLoop);
    target.loop_enabled = request.loop_enabled;
    return ControlChannels(target);
}

ReplayResult ReplayPlaybackSession::SetChannelDirection(ReplayPlaybackChannelControlRequest request)
{
    ReplayPlaybackTargetControlRequest target = TargetRequest(request, Operation::SetDirection);
    target.reverse = request.reverse;
    return ControlChannels(target);
}

ReplayResult ReplayPlaybackSession::SetChannelAudioEnabled(ReplayPlaybackChannelControlRequest request)
{
    ReplayPlaybackTargetControlRequest target = TargetRequest(request, Operation::SetAudioEnabled);
    target.audio_enabled = request.audio_enabled;
    return ControlChannels(target);
}

ReplayResult ReplayPlaybackSession::NextPlaylistItem(ReplayChannelId channel)
{
    return ControlChannels(TargetRequest(channel, Operation::NextItem));
}

ReplayResult ReplayPlaybackSession::PreviousPlaylistItem(ReplayChannelId channel)
{
    return ControlChannels(TargetRequest(channel, Operation::PreviousItem));
}

ReplayResult ReplayPlaybackSession::SetControlTarget(ReplayControlTarget target)
{
    const std::lock_guard lock(state_mutex_);
    const ControlObservation observation(*this, true);
    if (!started_)
    {
        return NotStarted();
    }
    // Only stored here; ControlChannels goes by the target in its own request.
    control_target_ = target;
    return OkReplayResult();
}

ReplayResult ReplayPlaybackSession::PushChannelToProgram(ReplayChannelId channel)
{
    const std::lock_guard lock(state_mutex_);
    const ControlObservation observation(*this, true);
    if (!started_)
    {
        return NotStarted();
    }
    program_channel_ = channel;
    // Preview takes the other channel, so after this call the two settings differ.
    preview_channel_ = channel == ReplayChannelId::B ? ReplayChannelId::A : ReplayChannelId::B;
    return OkReplayResult();
}

ReplayResult ReplayPlaybackSession::PushChannelToPreview(ReplayChannelId channel)
{
    const std::lock_guard lock(state_mutex_);
    const ControlObservation observation(*this, true);
    if (!started_)
    {
        return NotStarted();
    }
    preview_channel_ = channel;
    return OkReplayResult();
}

// Exchanges the contents of the channels, not the Program and Preview settings: if Program names
// A, it now refers to what B held.
ReplayResult ReplayPlaybackSession::SwapChannels()
{
    const std::lock_guard lock(state_mutex_);
    const ControlObservation observation(*this, true);
    if (!started_)
    {
        return NotStarted();
    }
    const std::int64_t now = CurrentRenderClockNanoseconds();
    UpdateAllChannelsLocked(now);
    std::swap(channel_a_, channel_b_);
    // The swap moved the ids along with the contents, so each channel gets its own back.
    channel_a_.snapshot.channel = ReplayChannelId::A;
    channel_b_.snapshot.channel = ReplayChannelId::B;
    for (ChannelState* channel : {&channel_a_, &channel_b_})
    {
        // Both channels were updated to `now` above, so anchoring them there continues playback
        // without a jump.
        channel->anchor_position_ns = channel->snapshot.position_ns;
        channel->anchor_clock_ns = now;
    }
    return OkReplayResult();
}

} // namespace Orvex::Native::Replay
