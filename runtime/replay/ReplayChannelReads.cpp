// What a replay channel shows and sounds at its position: the channel's picture (and
// the incoming item's during a queued transition), another angle of its event, and
// its audio. The channel's data is copied under the state lock; decoding runs after.

#include "runtime/replay/ReplayPlaybackSession.h"

#include "runtime/replay/ReplayPlaybackSessionDetail.h"

#include <algorithm>

namespace Orvex::Native::Replay
{

using namespace PlaybackDetail;

namespace
{

// Matches the event by id, then takes its first clip for the slot. An empty id never matches. The
// pointer reaches into the catalog passed in, so callers here use it only while the state lock
// keeps that catalog in place.
const ReplayClipSnapshot* ClipOfEventInput(const ReplayCatalogSnapshot& catalog, const std::wstring& event_id,
                                           std::uint32_t input_slot)
{
    if (event_id.empty())
    {
        return nullptr;
    }
    for (const ReplayEventSnapshot& event : catalog.events)
    {
        if (event.event_id != event_id)
        {
            continue;
        }
        for (const ReplayClipSnapshot& clip : event.clips)
        {
            if (clip.input_slot == input_slot)
            {
                return &clip;
            }
        }
        // The first event with the id is the channel's event.
        return nullptr;
    }
    return nullptr;
}

// A channel at its out point shows the last frame before it.
std::int64_t ReadPosition(std::int64_t position_ns, std::int64_t range_end_ns)
{
    // The out point is exclusive: with an out point of 5000, position 5000 reads 4999, while
    // position 3000 stays 3000.
    return std::min(position_ns, range_end_ns - 1);
}

} // namespace

// The caller must hold the state lock, and the returned pointer is good only while it does. On
// null, the failure argument says why; on success it is left untouched.
const ReplayPlaybackSession::ChannelState* ReplayPlaybackSession::ReadableChannelLocked(ReplayChannelId id,
                                                                                        ReplayResult& failure)
{
    if (!started_)
    {
        failure = NotStarted();
        return nullptr;
    }
    // Channels are advanced to the render clock first, so the position and transition the caller
    // copies belong to this moment and not to the last control call.
    UpdateAllChannelsLocked(CurrentRenderClockNanoseconds());
    const ChannelState& channel = ChannelLocked(id);
    if (ReplayResult valid = ValidateLoadedChannelLocked(channel); valid.Failed())
    {
        failure = std::move(valid);
        return nullptr;
    }
    return &channel;
}

// Copies the channel under the state lock, then decodes its own picture and, during a transition,
// the incoming one. The shared lifecycle lock is held across both phases, while the state lock is
// dropped before the slower decoding starts.
ReplayChannelVideoReadResult ReplayPlaybackSession::ReadChannelVideoFrames(ReplayChannelId id)
{
    const std::shared_lock lifecycle(lifecycle_mutex_);
    ReplayPlaybackChannelSnapshot snapshot;
    std::vector<ReplayBufferSegmentSnapshot> segments;
    bool transitioning = false;
    ReplayPlaybackChannelSnapshot incoming;
    std::vector<ReplayBufferSegmentSnapshot> incomingSegments;
    double progress = 0.0;
    Graphics::GraphicsTransitionStart graphics;
    {
        const std::lock_guard lock(state_mutex_);
        const ControlObservation observation(*this, false);
        ReplayChannelVideoReadResult failed;
        const ChannelState* readable = ReadableChannelLocked(id, failed.result);
        if (readable == nullptr)
        {
            return failed;
        }
        const ChannelState& channel = *readable;
        snapshot = channel.snapshot;
        segments = channel.segments;
        // The incoming item, its segments, the progress and the graphics are taken under the same
        // lock as the channel itself, so both pictures and the blend value describe one instant.
        if (channel.transition.active)
        {
            transitioning = true;
            incoming = channel.transition.incoming;
            incomingSegments = channel.transition.incoming_segments;
            progress = channel.snapshot.transition_progress;
            graphics = channel.transition.config.graphics;
        }
    }

    // Decoder state lives outside the copied channel data and persists between reads of this
    // channel.
    ReadStates& reads = ReadsOf(id);
    // Called once per decode, so each picture gets its own lease. Without a configured callback an
    // empty lease is passed.
    const auto lease = [this]
    { return config_.acquire_gpu_context ? config_.acquire_gpu_context() : Core::GpuContextLease{}; };
    ReplayVideoFrameReadResult own =
        ReadReplayVideoFrameAt(reads.video, segments, snapshot.in_timestamp_ns, snapshot.out_timestamp_ns,
                               ReadPosition(snapshot.position_ns, snapshot.out_timestamp_ns), snapshot.input_slot,
                               ReplayVideoFrameMemoryRequirement::Any, lease(), config_.ffmpeg_runtime_path);
    ReplayChannelVideoReadResult read;
    read.result = std::move(own.result);
    read.has_frame = own.has_frame;
    read.frame = std::move(own.frame);
    // A failed or missing own picture ends the read before the incoming item is decoded. The
    // transition fields then keep their defaults, just as they do when no transition is running.
    if (read.result.Failed() || !read.has_frame || !transitioning)
    {
        return read;
    }
    // The incoming item is read with its own read state, range and slot, so its decoding does not
    // disturb the state kept for the channel's own picture.
    ReplayVideoFrameReadResult next = ReadReplayVideoFrameAt(
        reads.incoming_video, incomingSegments, incoming.in_timestamp_ns, incoming.out_timestamp_ns,
        ReadPosition(incoming.position_ns, incoming.out_timestamp_ns), incoming.input_slot,
        ReplayVideoFrameMemoryRequirement::Any, lease(), config_.ffmpeg_runtime_path);
    // A failed incoming read drops the channel's own decoded frame too: the caller gets the error
    // alone, not half a transition.
    if (next.result.Failed())
    {
        ReplayChannelVideoReadResult failed;
        failed.result = std::move(next.result);
        return failed;
    }
    // A successful incoming read may still have no frame, so callers must check this flag before
    // blending.
    read.transition_has_frame = next.has_frame;
    read.transition_frame = std::move(next.frame);
    read.transition_progress = progress;
    read.transition = graphics;
    return read;
}

// Keeps only the channel's own picture. The full read still runs, so during a transition the
// incoming item is decoded as well and its failure becomes this result.
ReplayVideoFrameReadResult ReplayPlaybackSession::ReadChannelVideoFrame(ReplayChannelId id)
{
    ReplayChannelVideoReadResult frames = ReadChannelVideoFrames(id);
    ReplayVideoFrameReadResult read;
    read.result = std::move(frames.result);
    read.has_frame = frames.has_frame;
    read.frame = std::move(frames.frame);
    return read;
}

// Shows the channel's event from another input at the channel's current position. Segments come
// from that input's clip in the channel's catalog, and the slot has its own read state.
ReplayVideoFrameReadResult ReplayPlaybackSession::ReadChannelVideoFrameForInput(ReplayChannelId id,
                                                                                std::uint32_t input_slot)
{
    ReplayVideoFrameReadResult read;
    // Slot 0 is refused before any lock is taken.
    if (input_slot == 0)
    {
        read.result =
            MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.ReplayPlaybackSession.549277e88789");
        return read;
    }
    const std::shared_lock lifecycle(lifecycle_mutex_);
    std::vector<ReplayBufferSegmentSnapshot> segments;
    std::int64_t rangeStart = 0;
    std::int64_t rangeEnd = 0;
    std::int64_t position = 0;
    {
        const std::lock_guard lock(state_mutex_);
        const ControlObservation observation(*this, false);
        const ChannelState* readable = ReadableChannelLocked(id, read.result);
        if (readable == nullptr)
        {
            return read;
        }
        const ChannelState& channel = *readable;
        const ReplayPlaybackChannelSnapshot& snapshot = channel.snapshot;
        const ReplayClipSnapshot* clip = ClipOfEventInput(channel.catalog, snapshot.event_id, input_slot);
        if (clip == nullptr)
        {
            read.result = MakeLocalizedReplayResult(ReplayErrorCode::NotFound, L"native.0e3f8f30adf5eccd");
            return read;
        }
        // The readable range is the overlap of the channel's range and the clip's. With channel
        // 100 to 500, clip 200 to 400 and position 450, the range is 200 to 400, the position
        // clamps to 400, and ReadPosition turns it into 399.
        rangeStart = std::max(snapshot.in_timestamp_ns, clip->in_timestamp_ns);
        rangeEnd = std::min(snapshot.out_timestamp_ns, clip->out_timestamp_ns);
        // std::clamp requires its lower bound not to exceed the upper one, so a range without
        // overlap skips it and uses 0.
        position = rangeStart < rangeEnd ? std::clamp(snapshot.position_ns, rangeStart, rangeEnd) : 0;
        segments = clip->segments;
    }

    std::shared_ptr<ReplayVideoReadState> state;
    {
        ReadStates& reads = ReadsOf(id);
        // The mutex covers only finding or creating the slot's entry. The shared pointer copied
        // out keeps the state alive after the lock is released, so decoding runs without it.
        const std::lock_guard readLock(read_mutex_);
        std::shared_ptr<ReplayVideoReadState>& slot = reads.per_input[input_slot];
        if (!slot)
        {
            slot = std::make_shared<ReplayVideoReadState>();
        }
        state = slot;
    }
    Core::GpuContextLease lease = config_.acquire_gpu_context ? config_.acquire_gpu_context() : Core::GpuContextLease{};
    return ReadReplayVideoFrameAt(*state, segments, rangeStart, rangeEnd, ReadPosition(position, rangeEnd), input_slot,
                                  ReplayVideoFrameMemoryRequirement::Any, std::move(lease),
                                  config_.ffmpeg_runtime_path);
}

// Reads audio blocks between the two given times for one input and track. The channel supplies the
// in and out points, the on/off switch and the level, even when the sound comes from another
// input.
ReplayAudioBlockReadResult ReplayPlaybackSession::ReadChannelAudioBlocks(ReplayChannelId id, std::int64_t read_start_ns,
                                                                         std::int64_t read_end_ns,
                                                                         std::uint64_t max_blocks,
                                                                         std::uint32_t input_slot,
                                                                         std::uint32_t audio_track)
{
    const std::shared_lock lifecycle(lifecycle_mutex_);
    ReplayAudioBlockReadResult read;
    ReplayPlaybackChannelSnapshot snapshot;
    std::vector<ReplayBufferSegmentSnapshot> segments;
    {
        const std::lock_guard lock(state_mutex_);
        const ControlObservation observation(*this, false);
        const ChannelState* readable = ReadableChannelLocked(id, read.result);
        if (readable == nullptr)
        {
            return read;
        }
        const ChannelState& channel = *readable;
        snapshot = channel.snapshot;
        // The channel's own slot uses the segments already loaded; another slot needs a clip in
        // the same event. This lookup precedes the audio switch, so an unknown slot fails even
        // when audio is off.
        if (input_slot == snapshot.input_slot)
        {
            segments = channel.segments;
        }
        else
        {
            const ReplayClipSnapshot* clip = ClipOfEventInput(channel.catalog, snapshot.event_id, input_slot);
            if (clip == nullptr)
            {
                read.result = MakeLocalizedReplayResult(ReplayErrorCode::NotFound, L"native.7d96ac0c4081cfe3");
                return read;
            }
            segments = clip->segments;
        }
    }
    // Switched-off audio is a success with no blocks, and nothing is decoded.
    if (!snapshot.audio_enabled)
    {
        read.result = OkReplayResult();
        return read;
    }
    read = ReadReplayAudioBlocksInRange(ReadsOf(id).audio, segments, snapshot.in_timestamp_ns,
                                        snapshot.out_timestamp_ns, read_start_ns, read_end_ns, max_blocks, input_slot,
                                        audio_track, config_.ffmpeg_runtime_path);
    // Levels from 0 up to but not including 100 scale the samples: 25 gives a factor of 0.25, so
    // 0.8 becomes 0.2, and 0 gives silence. Other levels leave the samples as decoded.
    if (read.result.Succeeded() && snapshot.audio_level_percent >= 0.0 && snapshot.audio_level_percent < 100.0)
    {
        const float factor = static_cast<float>(snapshot.audio_level_percent / 100.0);
        for (ReplayDecodedAudioBlock& block : read.blocks)
        {
            for (float& sample : block.samples)
            {
                sample *= factor;
            }
        }
    }
    return read;
}

} // namespace Orvex::Native::Replay
