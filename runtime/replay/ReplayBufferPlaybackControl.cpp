// The buffer session's playback calls: forwards to the playback channels that wake
// the playback thread, and the state the session keeps for playback itself (which
// input each channel and quad channel follows, live or review mode, the review
// position, the audio route, slow audio and the music bed).

#include "runtime/replay/ReplayBufferSession.h"

#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/composition/ReplayFrameSources.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace Orvex::Native::Replay
{

namespace
{

// Most calls here hand a request to playback_, and on success bring the session's own state into
// line and wake the playback thread. That state, guarded by mutex_, is the input per channel, the
// mode, the review position, the quad flag, the audio route and the music values. A channel's
// input is copied back from the playback snapshot after a load, while the review position follows
// the controlled channel. Methods ending in Locked expect mutex_ to be held, whereas
// NotifyPlaybackChanged takes it itself and so comes after the lock is released.
constexpr std::size_t kMaximumConfiguredInputs = 4096;
// These numbers leave the session unchanged as the mode field of PlaybackSnapshot, so a new value
// here also changes what readers of that snapshot see.
constexpr std::uint32_t kLiveMode = 1;
constexpr std::uint32_t kReviewMode = 2;

// Starting and stopping count as running too, so SetPlaybackLiveMode accepts live mode during both
// transitions and refuses it in every other state.
bool IsRunningRecorderState(std::uint32_t state) noexcept
{
    return state == kReplayRecorderStarting || state == kReplayRecorderRecording || state == kReplayRecorderStopping;
}

// The result points into the snapshot passed in, so that snapshot has to outlive it; callers keep
// it in a local variable for this reason. Null means that the snapshot has no entry for the
// channel, which differs from an entry whose is_loaded is false.
const ReplayPlaybackChannelSnapshot* FindChannel(const ReplayPlaybackSnapshot& snapshot,
                                                 ReplayChannelId channel) noexcept
{
    for (const ReplayPlaybackChannelSnapshot& candidate : snapshot.channels)
    {
        if (candidate.channel == channel)
        {
            return &candidate;
        }
    }
    return nullptr;
}

// Both ends are valid, so 0 and 100 pass, while -0.1, 100.5, NaN and the infinities are refused.
bool IsMusicVolume(double volume) noexcept
{
    return std::isfinite(volume) && volume >= 0.0 && volume <= 100.0;
}

// The newest finished event: latest out point, then the later creation stamp, the
// higher number and the greater id.
const ReplayEventSnapshot* LatestFinishedEvent(const ReplayCatalogSnapshot& catalog)
{
    const ReplayEventSnapshot* best = nullptr;
    for (const ReplayEventSnapshot& event : catalog.events)
    {
        // An event whose out point is still zero, whose span is empty or reversed, or which has no
        // clips cannot be played and is passed over, however new it is.
        if (event.in_timestamp_ns <= 0 || event.out_timestamp_ns <= 0 ||
            event.in_timestamp_ns >= event.out_timestamp_ns || event.clips.empty())
        {
            continue;
        }
        // The tuples compare field by field, and a later field counts only when those before it
        // are equal. With out points 900 and 900 and creation stamps 5 and 7, the second event
        // wins; an event with out point 901 beats both whatever its stamp.
        if (best == nullptr ||
            std::tie(event.out_timestamp_ns, event.created_timestamp_ns, event.number, event.event_id) >
                std::tie(best->out_timestamp_ns, best->created_timestamp_ns, best->number, best->event_id))
        {
            best = &event;
        }
    }
    return best;
}

} // namespace

// Entry 0 of channelInputs_ belongs to A and entry 1 to B; the quad channels C and D use entries 2
// and 3, which this method does not reach. It returns a reference so that callers can read or
// assign the entry, and they must hold mutex_ for as long as they use it.
std::uint32_t& ReplayBufferSession::SelectedChannelInputLocked(ReplayChannelId channel) noexcept
{
    return channelInputs_[channel == ReplayChannelId::B ? 1 : 0];
}

// Zero stands for no input, so it is refused before the list is searched.
bool ReplayBufferSession::IsAvailableEventInputLocked(std::uint32_t slot) const noexcept
{
    return slot != 0 &&
           std::find(availableEventInputs_.begin(), availableEventInputs_.end(), slot) != availableEventInputs_.end();
}

// Marks both program clocks before waking the playback thread, so a thread that wakes finds the
// discontinuity already recorded. Call it without mutex_ and after the changed state has been
// stored, otherwise the thread could wake and still read the old values.
void ReplayBufferSession::NotifyPlaybackChanged()
{
    {
        std::lock_guard lock(mutex_);
        programVideoClock_.MarkDiscontinuity();
        programAudioClock_.MarkDiscontinuity();
    }
    playbackWake_.notify_all();
}

// Makes the stored selection follow what playback really loaded, since a queue or playlist item
// can bring its own input. The snapshot is taken before mutex_ is locked. A missing channel, slot
// 0 or a slot outside availableEventInputs_ leaves the earlier selection in place.
void ReplayBufferSession::SynchronizeSelectedPlaybackInputFromChannel(ReplayChannelId channel) noexcept
{
    try
    {
        const ReplayPlaybackSnapshot snapshot = playback_.Snapshot();
        const ReplayPlaybackChannelSnapshot* loaded = FindChannel(snapshot, channel);
        if (loaded == nullptr || loaded->input_slot == 0)
        {
            return;
        }
        std::lock_guard lock(mutex_);
        if (IsAvailableEventInputLocked(loaded->input_slot))
        {
            SelectedChannelInputLocked(channel) = loaded->input_slot;
        }
    }
    catch (...)
    {
        // The selection stays as it was; the playback change itself already happened.
    }
}

// Copies the position of one reference channel into the review position: A or B when that one is
// the control target, otherwise the channel on program. With target B, A at 500 and B at 800, the
// result is 800. With positiveOnly set, a position of zero or less is ignored, so a channel
// without a real position does not wipe out the stored one.
void ReplayBufferSession::UpdateRecordedCursorFromPlaybackSnapshot(const ReplayPlaybackSnapshot& snapshot,
                                                                   bool positiveOnly)
{
    const ReplayChannelId reference = snapshot.control_target == ReplayControlTarget::A   ? ReplayChannelId::A
                                      : snapshot.control_target == ReplayControlTarget::B ? ReplayChannelId::B
                                                                                          : snapshot.program_channel;
    const ReplayPlaybackChannelSnapshot* channel = FindChannel(snapshot, reference);
    if (channel == nullptr || !channel->is_loaded || (positiveOnly && channel->position_ns <= 0))
    {
        return;
    }
    std::lock_guard lock(mutex_);
    // In live mode the review position is kept as it was, so a later return to review mode can
    // resume from it.
    if (liveMode_ == kReviewMode)
    {
        reviewPosition_ = channel->position_ns;
    }
}

// ---- forwards ----

ReplayResult ReplayBufferSession::PlayPlaybackPlaylist(ReplayPlaylistPlaybackRequest request)
{
    // The channel is copied first because the request is moved into playback_ on the next line and
    // should not be read afterwards. The other calls that move their request do the same.
    const ReplayChannelId channel = request.channel;
    ReplayResult result = playback_.PlayPlaylist(std::move(request));
    if (result.Succeeded())
    {
        SynchronizeSelectedPlaybackInputFromChannel(channel);
        NotifyPlaybackChanged();
    }
    return result;
}

ReplayResult ReplayBufferSession::PlayPlaybackEventQueue(ReplayEventQueuePlaybackRequest request)
{
    const ReplayChannelId channel = request.channel;
    ReplayResult result = playback_.PlayEventQueue(std::move(request));
    if (result.Succeeded())
    {
        SynchronizeSelectedPlaybackInputFromChannel(channel);
        NotifyPlaybackChanged();
    }
    return result;
}

ReplayResult ReplayBufferSession::NextPlaybackPlaylistItem(ReplayChannelId channel)
{
    // Moving to another item can change the input the channel plays, so the selection is read back
    // before the playback thread is woken. The previous-item call works the same way.
    ReplayResult result = playback_.NextPlaylistItem(channel);
    if (result.Succeeded())
    {
        SynchronizeSelectedPlaybackInputFromChannel(channel);
        NotifyPlaybackChanged();
    }
    return result;
}

ReplayResult ReplayBufferSession::PreviousPlaybackPlaylistItem(ReplayChannelId channel)
{
    ReplayResult result = playback_.PreviousPlaylistItem(channel);
    if (result.Succeeded())
    {
        SynchronizeSelectedPlaybackInputFromChannel(channel);
        NotifyPlaybackChanged();
    }
    return result;
}

namespace
{

// The playback call is an argument, so it has finished before this body runs and notify sees its
// outcome. A failed call returns its result without marking the clocks or waking the thread.
template <typename Call> ReplayResult NotifyAfter(ReplayResult result, Call notify)
{
    if (result.Succeeded())
    {
        notify();
    }
    return result;
}

} // namespace

// This and the following forwards through SwapPlaybackProgramPreview change neither the input
// selection nor the mode stored in the session; they go straight to playback_ and notify on
// success. A change that should also enter review mode belongs with the calls further down.
ReplayResult ReplayBufferSession::PlayPlaybackChannel(ReplayPlaybackChannelControlRequest request)
{
    return NotifyAfter(playback_.PlayChannel(request), [this] { NotifyPlaybackChanged(); });
}

ReplayResult ReplayBufferSession::PausePlaybackChannel(ReplayChannelId channel)
{
    return NotifyAfter(playback_.PauseChannel(channel), [this] { NotifyPlaybackChanged(); });
}

ReplayResult ReplayBufferSession::StopPlaybackChannel(ReplayChannelId channel)
{
    return NotifyAfter(playback_.StopChannel(channel), [this] { NotifyPlaybackChanged(); });
}

ReplayResult ReplayBufferSession::ClearPlaybackChannel(ReplayChannelId channel)
{
    return NotifyAfter(playback_.ClearChannel(channel), [this] { NotifyPlaybackChanged(); });
}

ReplayResult ReplayBufferSession::SetPlaybackChannelSpeed(ReplayPlaybackChannelControlRequest request)
{
    return NotifyAfter(playback_.SetChannelSpeed(request), [this] { NotifyPlaybackChanged(); });
}

ReplayResult ReplayBufferSession::SetPlaybackChannelLoop(ReplayPlaybackChannelControlRequest request)
{
    return NotifyAfter(playback_.SetChannelLoop(request), [this] { NotifyPlaybackChanged(); });
}

ReplayResult ReplayBufferSession::SetPlaybackChannelDirection(ReplayPlaybackChannelControlRequest request)
{
    return NotifyAfter(playback_.SetChannelDirection(request), [this] { NotifyPlaybackChanged(); });
}

ReplayResult ReplayBufferSession::SetPlaybackChannelAudioEnabled(ReplayPlaybackChannelControlRequest request)
{
    return NotifyAfter(playback_.SetChannelAudioEnabled(request), [this] { NotifyPlaybackChanged(); });
}

ReplayResult ReplayBufferSession::SetPlaybackControlTarget(ReplayControlTarget target)
{
    return NotifyAfter(playback_.SetControlTarget(target), [this] { NotifyPlaybackChanged(); });
}

ReplayResult ReplayBufferSession::PushPlaybackChannelToProgram(ReplayChannelId channel)
{
    return NotifyAfter(playback_.PushChannelToProgram(channel), [this] { NotifyPlaybackChanged(); });
}

ReplayResult ReplayBufferSession::PushPlaybackChannelToPreview(ReplayChannelId channel)
{
    return NotifyAfter(playback_.PushChannelToPreview(channel), [this] { NotifyPlaybackChanged(); });
}

ReplayResult ReplayBufferSession::SwapPlaybackProgramPreview()
{
    return NotifyAfter(playback_.SwapChannels(), [this] { NotifyPlaybackChanged(); });
}

// ---- calls with decisions of their own ----

ReplayResult ReplayBufferSession::LoadPlaybackChannel(ReplayPlaybackLoadRequest request)
{
    const ReplayChannelId channel = request.channel;
    ReplayResult result = playback_.LoadChannel(std::move(request));
    if (result.Failed())
    {
        return result;
    }
    {
        // A loaded recording has to be seen in review mode, so the mode is switched and published
        // under one lock. This happens only after the load succeeded; a failed load leaves a live
        // session live.
        std::lock_guard lock(mutex_);
        liveMode_ = kReviewMode;
        PublishRecorderStateLocked(false);
    }
    SynchronizeSelectedPlaybackInputFromChannel(channel);
    NotifyPlaybackChanged();
    return result;
}

// Shows the recording of one input at a given position. A manual call first tries to seek a
// timeline that is already loaded; otherwise it builds a temporary catalog with a single event
// spanning the recording and loads that event's clip for the input. An automatic call skips the
// seek, and leaves the mode and review position alone and does not notify.
ReplayResult ReplayBufferSession::LoadPlaybackTimelinePreview(ReplayTimelinePreviewLoadRequest request, bool automatic)
{
    if (request.input_slot == 0)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.059b6c574d521faf");
    }
    std::unique_lock lock(mutex_);
    if (!automatic && started_ && !sessionFolder_.empty())
    {
        request.catalog.session_directory = sessionFolder_;
        // Success and having sought are separate answers. A successful result with seeked still
        // false means that the loaded timeline could not be reused, and control falls through to
        // the full build below; a failed result ends the call.
        bool seeked = false;
        ReplayResult fast = playback_.TrySeekTimelinePreview(request, seeked);
        if (fast.Failed())
        {
            return fast;
        }
        if (seeked)
        {
            liveMode_ = kReviewMode;
            reviewPosition_ = request.position_ns;
            PublishRecorderStateLocked(false);
            // NotifyPlaybackChanged locks mutex_ itself, so the lock must be given up before it is
            // called.
            lock.unlock();
            NotifyPlaybackChanged();
            return fast;
        }
    }
    if (!started_)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.ReplayBufferSession.a66b3b00b881");
    }
    if (sessionFolder_.empty())
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.078c9eb2694318bc");
    }
    // Segments without the requested input are dropped before the span is measured, so the
    // timeline covers just the stretch in which this input was recorded.
    std::vector<ReplayBufferSegmentSnapshot> kept;
    for (ReplayBufferSegmentSnapshot& segment : CurrentSegmentsLocked())
    {
        if (std::find(segment.inputSlots.begin(), segment.inputSlots.end(), request.input_slot) !=
            segment.inputSlots.end())
        {
            kept.push_back(std::move(segment));
        }
    }
    if (kept.empty())
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::NotFound, L"native.1e0f359488c9f789");
    }
    // The span is the smallest start and the largest end, so the segments need not be in order.
    // Segments 180 to 300 and 100 to 200 give a span of 100 to 300.
    std::int64_t start = kept.front().startTime;
    std::int64_t end = kept.front().endTime;
    for (const ReplayBufferSegmentSnapshot& segment : kept)
    {
        start = std::min(start, segment.startTime);
        end = std::max(end, segment.endTime);
    }
    if (start >= end)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.2c7d554e41ebb604");
    }
    // Marking the whole span as one event lets the ordinary catalog code work out the clips,
    // instead of repeating that work here. The catalog is made for this call and passed on to
    // playback.
    ReplayEventMarkRequest whole;
    whole.name = L"Replay Timeline Preview";
    whole.in_timestamp_ns = start;
    whole.out_timestamp_ns = end;
    whole.buffer_id = config_.sessionName;
    ReplayCatalogSnapshot timeline = CreateDefaultReplayCatalog(sessionFolder_, L"Replay Timeline");
    for (const ReplayEventListSnapshot& bank : timeline.event_lists)
    {
        // The event goes into the first enabled list. If none is enabled, the request keeps its
        // default list number.
        if (bank.enabled)
        {
            whole.event_list_number = bank.number;
            break;
        }
    }
    ReplayEventMarkResult made = AddReplayEventToCatalog(std::move(timeline), whole, kept);
    if (made.result.Failed())
    {
        return made.result;
    }
    // The first clip of the input is copied, not pointed to, because the catalog that holds it is
    // moved into the request just below.
    std::optional<ReplayClipSnapshot> clip;
    for (const ReplayEventSnapshot& event : made.catalog.events)
    {
        for (const ReplayClipSnapshot& candidate : event.clips)
        {
            if (!clip && candidate.input_slot == request.input_slot)
            {
                clip = candidate;
            }
        }
    }
    if (!clip)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::NotFound, L"native.61c8bd4ed30f779f");
    }
    request.catalog = std::move(made.catalog);
    // A position outside the clip is pulled to its nearest end: with a clip from 100 to 300, a
    // request for 350 shows 300 and one for 20 shows 100.
    request.position_ns = std::clamp(request.position_ns, clip->in_timestamp_ns, clip->out_timestamp_ns);
    if (automatic)
    {
        // An automatic load is dropped, with a success result, when the channel has meanwhile been
        // set to another input. Since mutex_ is held from this check through the load, the
        // selection cannot change between the two.
        if (SelectedChannelInputLocked(request.channel) != request.input_slot)
        {
            return OkReplayResult();
        }
        return playback_.LoadTimelinePreview(std::move(request), std::move(*clip));
    }
    // A manual load runs without mutex_, so other session calls are not held up while it works.
    // Channel and clamped position are copied out first because the request is moved, and the lock
    // is taken again afterwards to store the new mode and position.
    lock.unlock();
    const ReplayChannelId channel = request.channel;
    const std::int64_t position = request.position_ns;
    ReplayResult loaded = playback_.LoadTimelinePreview(std::move(request), std::move(*clip));
    if (loaded.Failed())
    {
        return loaded;
    }
    {
        std::lock_guard relock(mutex_);
        liveMode_ = kReviewMode;
        PublishRecorderStateLocked(false);
        reviewPosition_ = position;
    }
    SynchronizeSelectedPlaybackInputFromChannel(channel);
    NotifyPlaybackChanged();
    return loaded;
}

ReplayResult ReplayBufferSession::PlayPlaybackPlaylists(std::vector<ReplayPlaylistPlaybackRequest> requests)
{
    // There are two playback channels, A and B, so one or two requests are accepted. They go to
    // playback_ in a single call with a single result, and the thread is woken once, after the
    // selections of all the channels have been updated.
    if (requests.empty() || requests.size() > 2)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.a7785e8025e65535");
    }
    std::vector<ReplayChannelId> channels;
    for (const ReplayPlaylistPlaybackRequest& request : requests)
    {
        channels.push_back(request.channel);
    }
    ReplayResult result = playback_.PlayPlaylists(std::move(requests));
    if (result.Succeeded())
    {
        for (const ReplayChannelId channel : channels)
        {
            SynchronizeSelectedPlaybackInputFromChannel(channel);
        }
        NotifyPlaybackChanged();
    }
    return result;
}

ReplayResult ReplayBufferSession::PlayPlaybackEventQueues(std::vector<ReplayEventQueuePlaybackRequest> requests)
{
    // The same limits and order apply as for PlayPlaybackPlaylists.
    if (requests.empty() || requests.size() > 2)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.8f928c612d2af446");
    }
    std::vector<ReplayChannelId> channels;
    for (const ReplayEventQueuePlaybackRequest& request : requests)
    {
        channels.push_back(request.channel);
    }
    ReplayResult result = playback_.PlayEventQueues(std::move(requests));
    if (result.Succeeded())
    {
        for (const ReplayChannelId channel : channels)
        {
            SynchronizeSelectedPlaybackInputFromChannel(channel);
        }
        NotifyPlaybackChanged();
    }
    return result;
}

// Plays the newest finished event on A (target 1), on B (target 2) or on both (target 3), each
// channel showing the angle of its currently selected input. All checks come before playback_ is
// asked to play, so a refused request leaves both channels as they were.
ReplayResult ReplayBufferSession::PlayLastPlaybackEvent(ReplayLastEventPlaybackRequest request)
{
    if (request.catalog.session_directory.empty())
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.593164ee079a56a1");
    }
    const auto target = static_cast<std::uint32_t>(request.target);
    if (target < 1 || target > 3)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.8d28500f4a89aa27");
    }
    if (request.speed_percent > 400)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.5e21547f4882cf89");
    }
    const ReplayEventSnapshot* event = LatestFinishedEvent(request.catalog);
    if (event == nullptr)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::NotFound, L"native.352f81b9e8bb6ac8");
    }
    // Both selections are copied under one lock, so they belong to the same moment, and the queues
    // can then be built without holding it.
    std::uint32_t inputs[2] = {0, 0};
    {
        std::lock_guard lock(mutex_);
        if (!started_)
        {
            return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.ReplayBufferSession.d5402c150f5f");
        }
        inputs[0] = channelInputs_[0];
        inputs[1] = channelInputs_[1];
    }
    const ReplayPlaybackSnapshot snapshot = playback_.Snapshot();
    std::vector<ReplayEventQueuePlaybackRequest> queues;
    std::vector<ReplayChannelId> channels;
    if (target == 1 || target == 3)
    {
        channels.push_back(ReplayChannelId::A);
    }
    if (target == 2 || target == 3)
    {
        channels.push_back(ReplayChannelId::B);
    }
    for (const ReplayChannelId channel : channels)
    {
        const std::uint32_t slot = inputs[channel == ReplayChannelId::B ? 1 : 0];
        const auto clip = std::find_if(event->clips.begin(), event->clips.end(),
                                       [slot](const ReplayClipSnapshot& c) { return c.input_slot == slot; });
        // Every requested channel needs a clip of its own input. With target 3, A on input 1 and B
        // on input 4, an event that has clips for inputs 1 and 2 only is refused as a whole; A
        // does not start alone.
        if (slot == 0 || clip == event->clips.end())
        {
            return MakeLocalizedReplayResult(ReplayErrorCode::NotFound, L"native.860841f17a19ba43");
        }
        ReplayEventQueuePlaybackRequest queue;
        queue.channel = channel;
        queue.session_directory =
            request.session_directory.empty() ? request.catalog.session_directory : request.session_directory;
        // The catalog is copied here, not moved, because event and clip point into request.catalog
        // and the next round of the loop still needs them.
        queue.catalog = request.catalog;
        queue.event_identifiers = {clip->clip_id};
        queue.angle_override_slot = slot;
        queue.speed_override_percent = static_cast<std::int32_t>(request.speed_percent);
        // The percentage takes effect as an override only when the caller gave a speed, so a zero
        // that was merely left at its default is told apart from a chosen one.
        queue.speed_override_enabled = request.speed_given;
        queue.loop_enabled = request.loop_enabled;
        queue.reverse = request.reverse;
        const ReplayPlaybackChannelSnapshot* current = FindChannel(snapshot, channel);
        // The channel keeps its present audio switch; a channel missing from the snapshot starts
        // with audio on.
        queue.audio_enabled = current == nullptr || current->audio_enabled;
        queues.push_back(std::move(queue));
    }
    ReplayResult result = playback_.PlayEventQueues(std::move(queues));
    if (result.Succeeded())
    {
        for (const ReplayChannelId channel : channels)
        {
            SynchronizeSelectedPlaybackInputFromChannel(channel);
        }
        NotifyPlaybackChanged();
    }
    return result;
}

ReplayResult ReplayBufferSession::SeekPlaybackChannel(ReplayPlaybackChannelControlRequest request)
{
    const ReplayChannelId channel = request.channel;
    ReplayResult result = playback_.SeekChannel(request);
    if (result.Failed())
    {
        return result;
    }
    // The position is read back from playback instead of being taken from the request, so the
    // review position records where the channel really ended up. If the channel is not loaded, the
    // old review position stays.
    const ReplayPlaybackSnapshot snapshot = playback_.Snapshot();
    const ReplayPlaybackChannelSnapshot* sought = FindChannel(snapshot, channel);
    {
        std::lock_guard lock(mutex_);
        liveMode_ = kReviewMode;
        PublishRecorderStateLocked(false);
        if (sought != nullptr && sought->is_loaded)
        {
            reviewPosition_ = sought->position_ns;
        }
    }
    NotifyPlaybackChanged();
    return result;
}

ReplayResult ReplayBufferSession::ControlPlaybackChannels(ReplayPlaybackTargetControlRequest request)
{
    const auto action = static_cast<std::uint32_t>(request.operation);
    ReplayResult result = playback_.ControlChannels(request);
    if (result.Failed())
    {
        return result;
    }
    // These four operations also put the session into review mode and move the review position;
    // the others just notify. The mode must be set first, because
    // UpdateRecordedCursorFromPlaybackSnapshot writes the position in review mode only, and the
    // inner block releases mutex_ before that call locks it again.
    if (action == 5 || action == 10 || action == 13 || action == 14)
    {
        {
            std::lock_guard lock(mutex_);
            liveMode_ = kReviewMode;
            PublishRecorderStateLocked(false);
        }
        UpdateRecordedCursorFromPlaybackSnapshot(playback_.Snapshot(), true);
    }
    NotifyPlaybackChanged();
    return result;
}

// Brings the target channel to the source's position by loading a timeline preview there. With A
// at 5000 on input 1 and B on input 2, synchronizing B to A loads input 1 at 5000 if
// useSourceInput is set, and input 2 at 5000 if not. As a manual load, it also enters review mode.
ReplayResult ReplayBufferSession::SynchronizePlaybackChannels(ReplayChannelId source, ReplayChannelId target,
                                                              bool useSourceInput)
{
    if (source == target)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.f3cb1e558c864657");
    }
    const ReplayPlaybackSnapshot snapshot = playback_.Snapshot();
    const ReplayPlaybackChannelSnapshot* from = FindChannel(snapshot, source);
    if (from == nullptr || !from->is_loaded)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.cd95e258f572aaf2");
    }
    if (FindChannel(snapshot, target) == nullptr)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.70959b7a41580e7e");
    }
    std::uint32_t slot = 0;
    {
        std::lock_guard lock(mutex_);
        if (!started_)
        {
            return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.ReplayBufferSession.87416db3c039");
        }
        slot = SelectedChannelInputLocked(useSourceInput ? source : target);
        if (!IsAvailableEventInputLocked(slot))
        {
            return MakeLocalizedReplayResult(ReplayErrorCode::NotFound, L"native.3a90eda64b2476fb");
        }
    }
    // The request's catalog stays empty here, since LoadPlaybackTimelinePreview fills it in.
    ReplayTimelinePreviewLoadRequest preview;
    preview.channel = target;
    preview.input_slot = slot;
    preview.position_ns = from->position_ns;
    return LoadPlaybackTimelinePreview(std::move(preview), false);
}

ReplayResult ReplayBufferSession::SetPlaybackLiveMode(bool live)
{
    std::unique_lock lock(mutex_);
    if (!started_)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.ReplayBufferSession.61e0719cf5d1");
    }
    if (live)
    {
        // Without a running recorder there is no live picture to follow, so the call fails before
        // the mode is touched. Leaving live mode has no such condition.
        if (!IsRunningRecorderState(recorderState_))
        {
            return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.ceec0a0198b71061");
        }
        liveMode_ = kLiveMode;
        PublishRecorderStateLocked(false);
        lock.unlock();
        playbackWake_.notify_all();
        return OkReplayResult();
    }
    liveMode_ = kReviewMode;
    PublishRecorderStateLocked(false);
    // Inputs and position are copied before unlocking because the loads below lock mutex_
    // themselves. The copy also gives B the same requested position as A, although loading A
    // rewrites reviewPosition_.
    const std::uint32_t inputs[2] = {channelInputs_[0], channelInputs_[1]};
    const std::int64_t position = reviewPosition_;
    lock.unlock();
    if (position > 0)
    {
        const ReplayPlaybackSnapshot snapshot = playback_.Snapshot();
        for (const ReplayChannelId channel : {ReplayChannelId::A, ReplayChannelId::B})
        {
            const ReplayPlaybackChannelSnapshot* current = FindChannel(snapshot, channel);
            const std::uint32_t slot = inputs[channel == ReplayChannelId::B ? 1 : 0];
            // Only empty channels are filled on entering review mode. A loaded channel keeps its
            // material and position, and one without a selected input stays empty.
            if (current == nullptr || current->is_loaded || slot == 0)
            {
                continue;
            }
            ReplayTimelinePreviewLoadRequest preview;
            preview.channel = channel;
            preview.input_slot = slot;
            preview.position_ns = position;
            // The first failed load ends the call with its result; the session is already in
            // review mode by then and stays there.
            if (ReplayResult loaded = LoadPlaybackTimelinePreview(std::move(preview), false); loaded.Failed())
            {
                return loaded;
            }
        }
    }
    playbackWake_.notify_all();
    return OkReplayResult();
}

ReplayResult ReplayBufferSession::SetPlaybackChannelInput(ReplayChannelId channel, std::uint32_t slot)
{
    if (slot == 0)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.df8d8ebb12ed8128");
    }
    {
        std::lock_guard lock(mutex_);
        if (!started_)
        {
            return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.ReplayBufferSession.6b4b5780c210");
        }
        if (!IsAvailableEventInputLocked(slot))
        {
            return MakeLocalizedReplayResult(ReplayErrorCode::NotFound, L"native.98d61e1713d249fe");
        }
        // In live mode with the active angle shown the channel shows the live feed; the
        // recorded material stays where it is.
        if (liveMode_ == kReviewMode || !showActiveAngle_)
        {
            // The switch is made under mutex_ and before the selection is stored, so a refusal
            // leaves the session's selection matching what playback still shows.
            if (ReplayResult switched = playback_.SetChannelInput(channel, slot); switched.Failed())
            {
                return switched;
            }
        }
        SelectedChannelInputLocked(channel) = slot;
    }
    NotifyPlaybackChanged();
    return OkReplayResult();
}

ReplayResult ReplayBufferSession::SetPlaybackQuadMode(bool enabled)
{
    Graphics::GraphicsSession* graphics = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (!started_)
        {
            return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.ReplayBufferSession.71d0ee793016");
        }
        if (enabled && availableEventInputs_.empty())
        {
            return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.a3ed8544f97d97c3");
        }
        // Switching quad mode off keeps the inputs chosen for C and D, so switching it on again
        // resumes with them.
        quadMode_ = enabled;
        graphics = sessionConfig_.graphics;
    }
    // Frames of C and D are removed once the mode is off, so the graphics session does not go on
    // holding their last pictures. The pointer was copied under the lock, and the removal runs
    // outside it.
    if (!enabled && graphics != nullptr)
    {
        graphics->RemoveSourceFrames(std::wstring(Graphics::kReplayQuadChannelCSourceId));
        graphics->RemoveSourceFrames(std::wstring(Graphics::kReplayQuadChannelDSourceId));
    }
    NotifyPlaybackChanged();
    return OkReplayResult();
}

ReplayResult ReplayBufferSession::SetPlaybackQuadInput(ReplayQuadChannelId quad, std::uint32_t slot)
{
    if ((quad != ReplayQuadChannelId::C && quad != ReplayQuadChannelId::D) || slot == 0)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.2821ee2cbaa1c762");
    }
    {
        std::lock_guard lock(mutex_);
        if (!started_)
        {
            return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.ReplayBufferSession.ab8f59208c65");
        }
        if (!IsAvailableEventInputLocked(slot))
        {
            return MakeLocalizedReplayResult(ReplayErrorCode::NotFound, L"native.ReplayBufferSession.63a5274bb682");
        }
        // The index is 2 for C and 3 for D; the check at the top has already excluded other
        // values. The choice is stored even while quad mode is off.
        channelInputs_[quad == ReplayQuadChannelId::C ? 2 : 3] = slot;
    }
    NotifyPlaybackChanged();
    return OkReplayResult();
}

ReplayResult ReplayBufferSession::ConfigurePlaybackChannels(std::vector<std::uint32_t> inputs, bool showActiveAngle,
                                                            bool showAllAngles)
{
    if (inputs.size() > kMaximumConfiguredInputs)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument,
                                         L"replay.inputs.invalid.ReplayBufferSession2");
    }
    // Zeros go first, then sorting puts equal slots side by side, which std::unique needs to
    // remove duplicates. The list 3, 0, 1, 3 becomes 1, 3.
    inputs.erase(std::remove(inputs.begin(), inputs.end(), 0u), inputs.end());
    std::sort(inputs.begin(), inputs.end());
    inputs.erase(std::unique(inputs.begin(), inputs.end()), inputs.end());
    {
        std::lock_guard lock(mutex_);
        if (!started_)
        {
            return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.ReplayBufferSession.da4afc0309d4");
        }
        availableEventInputs_ = inputs;
        NormalizeEventInputSelectionLocked();
        if (inputs.empty())
        {
            channelInputs_[0] = 0;
            channelInputs_[1] = 0;
        }
        else
        {
            // A selection that is still available is kept; only a lost one is replaced, A by the
            // first input and B by the second, or by the first if there is just one. With inputs 1
            // and 3, a selection of 7 for A and 3 for B becomes 1 and 3.
            if (!IsAvailableEventInputLocked(channelInputs_[0]))
            {
                channelInputs_[0] = inputs[0];
            }
            if (!IsAvailableEventInputLocked(channelInputs_[1]))
            {
                channelInputs_[1] = inputs.size() > 1 ? inputs[1] : inputs[0];
            }
        }
        showActiveAngle_ = showActiveAngle;
        showAllAngles_ = showAllAngles;
    }
    NotifyPlaybackChanged();
    return OkReplayResult();
}

ReplayResult ReplayBufferSession::SetPlaybackMusicEnabled(ReplayPlaybackMusicControlRequest request)
{
    if (!IsMusicVolume(request.volume_percent))
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.cf2ad0b4bafb8e70");
    }
    {
        std::lock_guard lock(mutex_);
        if (!started_)
        {
            return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.ReplayBufferSession.64d509889aa3");
        }
        musicEnabled_ = request.enabled;
        // Only the path is moved out of the request, so its enabled flag can still be read below.
        // File and volume are stored even when music is being switched off.
        musicFile_ = std::move(request.music_file);
        musicVolume_ = request.volume_percent;
    }
    if (!request.enabled)
    {
        // Switching off stops the music here, outside mutex_. Switching on merely stores the
        // values and wakes the playback thread.
        music_.Stop();
    }
    NotifyPlaybackChanged();
    return OkReplayResult();
}

// Changes file and volume without touching the enabled flag, so it neither starts nor stops the
// music bed by itself.
ReplayResult ReplayBufferSession::SetPlaybackMusicSettings(std::filesystem::path path, double volumePercent)
{
    if (!IsMusicVolume(volumePercent))
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.ReplayBufferSession.5a2baf17e6a7");
    }
    {
        std::lock_guard lock(mutex_);
        if (!started_)
        {
            return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.ReplayBufferSession.df8123096175");
        }
        musicFile_ = std::move(path);
        musicVolume_ = volumePercent;
    }
    NotifyPlaybackChanged();
    return OkReplayResult();
}

ReplayResult ReplayBufferSession::SetPlaybackAudioSelection(std::wstring_view text)
{
    ReplayPlaybackAudioRoute route;
    if (!TryParseReplayPlaybackAudioSelection(text, route))
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.ReplayBufferSession.dc0a84f80677");
    }
    {
        std::lock_guard lock(mutex_);
        if (!started_)
        {
            return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.ReplayBufferSession.edb0e0ff3363");
        }
        // The parsed route and the text it came from are stored together, so the settings cannot
        // disagree with the route in use. Text that does not parse is refused before either
        // changes.
        playbackAudioRoute_ = route;
        config_.settings.playbackAudioSource = std::wstring(text);
    }
    NotifyPlaybackChanged();
    return OkReplayResult();
}

ReplayResult ReplayBufferSession::SetPlaybackSlowAudioEnabled(bool enabled)
{
    {
        std::lock_guard lock(mutex_);
        if (!started_)
        {
            return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.ReplayBufferSession.0edeb0408c35");
        }
        // The working flag and the setting hold the same value and must change together under the
        // lock.
        slowAudio_ = enabled;
        config_.settings.playAudioBelow100 = enabled;
        programAudioClock_.MarkDiscontinuity();
    }
    NotifyPlaybackChanged();
    return OkReplayResult();
}

// Combines the playback channels' snapshot with the state kept by the session. Reading it is not
// free of effects: in review mode it first moves the review position to the reference channel, so
// recorded_cursor_ns below already carries the new value.
ReplayPlaybackSnapshot ReplayBufferSession::PlaybackSnapshot()
{
    ReplayPlaybackSnapshot snapshot = playback_.Snapshot();
    UpdateRecordedCursorFromPlaybackSnapshot(snapshot, true);
    {
        std::lock_guard lock(mutex_);
        snapshot.music_enabled = musicEnabled_;
        snapshot.mode = liveMode_;
        snapshot.recorded_cursor_ns = reviewPosition_;
        snapshot.quad_mode_enabled = quadMode_;
        snapshot.quad_input_c = channelInputs_[2];
        snapshot.quad_input_d = channelInputs_[3];
        snapshot.event_input_slots = eventInputSelection_;
        // selected_input_slot is the session's choice and can differ from the input_slot a channel
        // has loaded, for example after an input change in live mode that left the recorded
        // material alone.
        for (ReplayPlaybackChannelSnapshot& channel : snapshot.channels)
        {
            channel.selected_input_slot = SelectedChannelInputLocked(channel.channel);
        }
    }
    snapshot.music_active = music_.Snapshot().active;
    return snapshot;
}

} // namespace Orvex::Native::Replay
