// The playback thread of a replay buffer session: about sixty times a second it
// brings the channels to the render clock and pushes their pictures into the replay
// sinks (channels, program, quad view, transition sides, recorded-input stills) and
// the program channel's sound into the audio mix.

#include "runtime/replay/ReplayBufferSession.h"

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/OutputFrameCapture.h"
#include "runtime/graphics/composition/ReplayFrameSources.h"
#include "runtime/media/sources/playback/PlaybackPresentation.h"
#include "runtime/replay/ReplayPlaybackFrames.h"
#include "runtime/replay/ReplayPlaybackSessionDetail.h"
#include "runtime/replay/ReplayProgramAudio.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>

namespace Orvex::Native::Replay
{

namespace
{

using PlaybackDetail::SaturatingAdd;

// One sixtieth of a second, rounded up from 16,666,666.67 ns. It is also the duration given to
// program pictures that bring none of their own.
constexpr std::int64_t kTickNanoseconds = 16'666'667;
// Recorded-input stills are refreshed at most ten times a second, which is about every sixth tick.
constexpr std::int64_t kPreviewRefreshNanoseconds = 100'000'000;
constexpr std::uint64_t kAudioBlocksPerSpan = 32;
constexpr std::uint32_t kLiveCaptureDisplayKind = 7;
constexpr std::uint64_t kReplayCaptureFlags = 21;
constexpr std::uint32_t kProgramAudioQueueDepth = 128;

// Sink positions, in the order the session start makes them.
enum SinkIndex : std::size_t
{
    // These values index replaySinks_ directly, SinkSourceId translates them to source ids, and
    // SubmitLiveVideo uses them for channelInputs_ too. Changing the order means changing all of
    // these together.
    kSinkChannelA = 0,
    kSinkChannelB = 1,
    kSinkQuadC = 2,
    kSinkQuadD = 3,
    kSinkProgram = 4,
    kSinkTransitionFromA = 5,
    kSinkTransitionFromB = 6,
    kSinkTransitionToA = 7,
    kSinkTransitionToB = 8,
};

std::size_t ChannelSink(ReplayChannelId channel) noexcept
{
    return channel == ReplayChannelId::B ? kSinkChannelB : kSinkChannelA;
}

// This is the clock PlaybackLoop waits on, so a deadline counted in these nanoseconds can be
// turned straight back into a steady_clock time point.
std::int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The loaded flag alone is not enough: the state must also lie in 1 to 5 before the tick reads
// pictures from the channel.
bool IsLoadedState(const ReplayPlaybackChannelSnapshot& channel) noexcept
{
    const auto state = static_cast<std::uint32_t>(channel.state);
    return channel.is_loaded && state >= 1 && state <= 5;
}

bool IsPlaying(const ReplayPlaybackChannelSnapshot& channel) noexcept
{
    return channel.state == ReplayPlaybackChannelState::Playing;
}

// The result points into the snapshot passed in, so it is good only while that snapshot lives and
// is not reassigned. Null means the channel is not in it.
const ReplayPlaybackChannelSnapshot* FindChannelIn(const ReplayPlaybackSnapshot& snapshot,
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

// The default case covers kSinkTransitionToB and any index above it, so a sink added after the
// ninth needs its own case here to be found by SinkOf.
std::wstring_view SinkSourceId(std::size_t index) noexcept
{
    switch (index)
    {
    case kSinkChannelA:
        return Graphics::kReplayChannelASourceId;
    case kSinkChannelB:
        return Graphics::kReplayChannelBSourceId;
    case kSinkQuadC:
        return Graphics::kReplayQuadChannelCSourceId;
    case kSinkQuadD:
        return Graphics::kReplayQuadChannelDSourceId;
    case kSinkProgram:
        return Graphics::kReplayProgramSourceId;
    case kSinkTransitionFromA:
        return Graphics::kReplayChannelATransitionFromSourceId;
    case kSinkTransitionFromB:
        return Graphics::kReplayChannelBTransitionFromSourceId;
    case kSinkTransitionToA:
        return Graphics::kReplayChannelATransitionToSourceId;
    default:
        return Graphics::kReplayChannelBTransitionToSourceId;
    }
}

} // namespace

// What the playback thread remembers from tick to tick. It lives on PlaybackLoop's stack and is
// passed by reference to the methods that thread calls, so its fields are used without mutex_.
struct ReplayBufferSession::PlaybackLoopState
{
    // The clip and the position up to which a channel's sound has been handled. Entry 0 of follow
    // is channel A and entry 1 channel B; while valid is false the next audible tick only notes
    // where the channel stands.
    struct AudioFollow
    {
        std::wstring clipId;
        std::int64_t lastPosition = 0;
        bool valid = false;
    };

    std::int64_t tickDeadline = 0;
    // The lowest possible time, so the first refresh is due at once.
    std::int64_t previewRefreshDeadline = std::numeric_limits<std::int64_t>::min();
    bool previewsActive = false;
    // The three maps are keyed by input slot. This one holds the position of the still last read
    // for the slot, so the same still is not decoded again while the review position rests.
    std::map<std::uint32_t, std::int64_t> previewPositions;
    std::map<std::uint32_t, std::shared_ptr<Runtime::Av::IRuntimeVideoSink>> previewSinks;
    std::map<std::uint32_t, std::unique_ptr<ReplayVideoReadState>> previewReads;
    AudioFollow follow[2];
};

// Empty when the session was given no callback for the location; the callers here turn that into
// an empty path.
std::optional<std::filesystem::path> ReplayBufferSession::MediaRuntimeLocation() const
{
    if (!sessionConfig_.mediaRuntimeLocation)
    {
        return std::nullopt;
    }
    return sessionConfig_.mediaRuntimeLocation();
}

// Hands out a shared pointer copied under the lock, so the sink stays alive for the caller after
// the lock is gone. It takes mutex_ itself, and its callers call it before or outside their own
// locked sections.
std::shared_ptr<Runtime::Av::IRuntimeVideoSink> ReplayBufferSession::SinkOf(std::wstring_view sourceId)
{
    std::lock_guard lock(mutex_);
    for (std::size_t index = 0; index < replaySinks_.size(); ++index)
    {
        if (SinkSourceId(index) == sourceId)
        {
            return replaySinks_[index];
        }
    }
    return nullptr;
}

// Runs until a stop is requested or the session is no longer started, which it checks before the
// tick, after it and after the wait. The stills are torn down at the end on this same thread,
// since their sinks and read states live in its local state.
void ReplayBufferSession::PlaybackLoop()
{
    PlaybackLoopState loop;
    loop.tickDeadline = SteadyNanoseconds();
    for (;;)
    {
        {
            std::lock_guard lock(mutex_);
            if (playbackStopRequested_ || !started_)
            {
                break;
            }
        }
        try
        {
            PlaybackTick(loop);
        }
        catch (...)
        {
            // A failed tick shows nothing new; the next one tries again.
        }
        const std::int64_t now = SteadyNanoseconds();
        // With a deadline of 0 ms, a tick done at 5 ms gives 16.7 ms as the next deadline and
        // waits about 11.7 ms. A tick done at 40 ms gives 40 ms, so the next one follows
        // immediately and the schedule goes on from there.
        loop.tickDeadline = std::max(now, SaturatingAdd(loop.tickDeadline, kTickNanoseconds));
        std::unique_lock lock(mutex_);
        // Checked under the same lock the wait releases, so a stop set during the tick is seen
        // here instead of being slept through.
        if (playbackStopRequested_ || !started_)
        {
            break;
        }
        if (loop.tickDeadline > SteadyNanoseconds())
        {
            // One wait per tick: a control call's notification starts the next tick at
            // once, a late tick moves the schedule instead of catching up.
            playbackWake_.wait_until(
                lock, std::chrono::steady_clock::time_point(std::chrono::nanoseconds(loop.tickDeadline)));
        }
        if (playbackStopRequested_ || !started_)
        {
            break;
        }
    }
    TearDownRecordedInputPreviews(loop);
}

// One pass over everything the playback shows: it settles the channels' inputs, submits channel
// and program pictures, then the quad view, the program sound, the stills and the music. mutex_ is
// taken just long enough to copy settings, so reading frames and rendering do not hold up control
// calls.
void ReplayBufferSession::PlaybackTick(PlaybackLoopState& loop)
{
    ReplayPlaybackAudioRoute route;
    bool slowAudio = false;
    {
        std::lock_guard lock(mutex_);
        route = playbackAudioRoute_;
        slowAudio = slowAudio_;
    }
    ReplayPlaybackSnapshot snapshot = PlaybackSnapshot();
    bool showActiveAngle = false;
    {
        std::lock_guard lock(mutex_);
        showActiveAngle = showActiveAngle_;
    }
    const bool live = snapshot.mode == 1;

    // Keep every channel on its selected input: an empty channel shows its input at the
    // review position, a stopped one in live mode switches to it.
    if (!showActiveAngle || !live)
    {
        bool changed = false;
        for (const ReplayPlaybackChannelSnapshot& channel : snapshot.channels)
        {
            if (channel.selected_input_slot == 0)
            {
                continue;
            }
            if (!channel.is_loaded)
            {
                ReplayTimelinePreviewLoadRequest preview;
                preview.channel = channel.channel;
                preview.input_slot = channel.selected_input_slot;
                preview.position_ns = snapshot.recorded_cursor_ns;
                changed |= LoadPlaybackTimelinePreview(std::move(preview), true).Succeeded();
            }
            else if (live && channel.queue_count == 0 && !IsPlaying(channel) &&
                     channel.input_slot != channel.selected_input_slot)
            {
                // A channel that is playing or still has queued events keeps its input, so a
                // running event is not pulled to another angle.
                changed |= playback_.SetChannelInput(channel.channel, channel.selected_input_slot).Succeeded();
            }
        }
        if (changed)
        {
            // Read again so that the steps below see the new load states and slots; with the old
            // snapshot a channel loaded just now would pass for empty until the next tick.
            snapshot = PlaybackSnapshot();
        }
    }

    // Filled only when the program channel gets as far as its playback read below. If it shows the
    // live feed or is not loaded this stays empty, and the sound part treats that as silence.
    std::optional<ReplayPlaybackChannelSnapshot> program;
    for (const ReplayPlaybackChannelSnapshot& channel : snapshot.channels)
    {
        PlaybackLoopState::AudioFollow& follow = loop.follow[channel.channel == ReplayChannelId::B ? 1 : 0];
        // The live picture goes to the channel's own sink and the rest is skipped, so it is
        // neither sent to the program sink nor followed for sound.
        if (showActiveAngle && live && channel.queue_count == 0 && !IsPlaying(channel))
        {
            const bool b = channel.channel == ReplayChannelId::B;
            SubmitLiveVideo(ChannelSink(channel.channel), channel.selected_input_slot, false,
                            b ? L"replay-live-channel-b" : L"replay-live-channel-a", L"replay-live-channel");
            continue;
        }
        if (!IsLoadedState(channel))
        {
            // Forgetting the position makes a later load start its sound where the channel then
            // stands, not with the stretch since the last clip.
            follow = {};
            continue;
        }
        const ReplayChannelVideoReadResult read = playback_.ReadChannelVideoFrames(channel.channel);
        const bool isProgram = channel.channel == snapshot.program_channel;
        if (read.result.Succeeded() && read.has_frame)
        {
            // Without a transition the decoded picture goes straight to the sinks. During one, the
            // outgoing and incoming pictures are first rendered into a single frame, which then
            // serves both channel and program; if that fails, neither sink gets a new picture this
            // tick.
            if (!read.transition_has_frame)
            {
                SubmitPlaybackChannelVideo(channel.channel, read.frame);
                if (isProgram)
                {
                    SubmitPlaybackProgramVideo(read.frame);
                }
            }
            else
            {
                Graphics::GraphicsOutputVideoFrame composed;
                if (SubmitPlaybackTransitionVideo(channel.channel, read, composed))
                {
                    SubmitPlaybackChannelVideo(channel.channel, composed);
                    if (isProgram)
                    {
                        SubmitPlaybackProgramVideo(composed);
                    }
                }
            }
        }
        if (isProgram)
        {
            // Set even if no picture was read, so the sound does not depend on the video read.
            program = channel;
        }
    }

    if (snapshot.quad_mode_enabled)
    {
        // Quad channel C is tied to channel A and D to channel B. In live mode each shows its own
        // input's feed; in review it shows its input through the channel it follows.
        const struct
        {
            ReplayQuadChannelId quad;
            std::uint32_t slot;
            ReplayChannelId follows;
            std::size_t sink;
            std::wstring_view label;
        } quads[] = {
            {ReplayQuadChannelId::C, snapshot.quad_input_c, ReplayChannelId::A, kSinkQuadC, L"replay-quad-live-c"},
            {ReplayQuadChannelId::D, snapshot.quad_input_d, ReplayChannelId::B, kSinkQuadD, L"replay-quad-live-d"},
        };
        for (const auto& quad : quads)
        {
            if (quad.slot == 0)
            {
                continue;
            }
            if (live)
            {
                SubmitLiveVideo(quad.sink, quad.slot, true, quad.label, L"replay-quad-presentation");
                continue;
            }
            const ReplayPlaybackChannelSnapshot* followed = FindChannelIn(snapshot, quad.follows);
            if (followed == nullptr || !IsLoadedState(*followed))
            {
                continue;
            }
            // Reads the quad input's picture by way of the followed channel, which is why that
            // channel has to be loaded first.
            const ReplayVideoFrameReadResult read = playback_.ReadChannelVideoFrameForInput(quad.follows, quad.slot);
            if (read.result.Succeeded() && read.has_frame)
            {
                SubmitPlaybackQuadVideo(quad.quad, read.frame);
            }
        }
    }

    // The program channel's sound over the span it moved since the last tick.
    const bool audible = program && program->is_loaded && IsPlaying(*program) && program->audio_enabled &&
                         program->speed_percent > 0 && (slowAudio || program->speed_percent > 99);
    // Speeds from 1 to 99 percent are heard only with slow audio switched on: 50 percent is silent
    // without it, 100 percent is not. Silence clears both positions, so when sound returns it
    // starts at the current place and does not replay the stretch passed in between.
    if (!audible)
    {
        loop.follow[0] = {};
        loop.follow[1] = {};
    }
    else
    {
        PlaybackLoopState::AudioFollow& follow = loop.follow[program->channel == ReplayChannelId::B ? 1 : 0];
        // An input route replaces the slot the sound is read from and stays on track 0. The master
        // route keeps the program channel's slot but reads track 1.
        const std::uint32_t slot =
            route.kind == ReplayPlaybackAudioRouteKind::Input ? route.input_slot : program->input_slot;
        const std::uint32_t track = route.kind == ReplayPlaybackAudioRouteKind::Master ? 1u : 0u;
        // If the clip stood at 2.000 s on the last tick and is at 2.017 s now, the sound between
        // the two is read. The first tick of a clip only notes its position in the branch below,
        // and a clip that has not moved takes neither branch.
        if (follow.valid && follow.clipId == program->clip_id && follow.lastPosition != program->position_ns)
        {
            const std::int64_t rangeStart = program->in_timestamp_ns;
            const std::int64_t rangeEnd = program->out_timestamp_ns;
            // The spans are worked out from both positions, the clip's in and out points and the
            // direction; there can be more than one, and they are read and submitted in the order
            // returned.
            for (const auto& [from, to] : ReplayProgramAudioSpans(follow.lastPosition, program->position_ns, rangeStart,
                                                                  rangeEnd, program->reverse))
            {
                ReplayAudioBlockReadResult read =
                    playback_.ReadChannelAudioBlocks(program->channel, from, to, kAudioBlocksPerSpan, slot, track);
                if (read.result.Succeeded() && !read.blocks.empty())
                {
                    SubmitPlaybackProgramAudio(std::move(read.blocks), program->reverse, program->speed_percent);
                }
            }
            // Moves on even when a read failed or gave nothing, so missing sound is skipped and
            // not submitted late.
            follow.lastPosition = program->position_ns;
        }
        else if (!follow.valid || follow.clipId != program->clip_id)
        {
            follow = {program->clip_id, program->position_ns, true};
        }
    }

    // These come last, so an exception earlier in the tick also puts off the stills and the music
    // until the next one.
    UpdateRecordedInputPreviews(loop);
    UpdatePlaybackMusic(snapshot);
}

// Called once per tick with the current snapshot, so the music follows the program channel: it
// runs while that channel plays and stops on the first tick it does not. Start is called again on
// each tick that qualifies, with the file and volume set at that moment.
void ReplayBufferSession::UpdatePlaybackMusic(const ReplayPlaybackSnapshot& snapshot)
{
    const ReplayPlaybackChannelSnapshot* program = FindChannelIn(snapshot, snapshot.program_channel);
    ReplayMusicPlaybackConfig config;
    bool enabled = false;
    {
        std::lock_guard lock(mutex_);
        enabled = musicEnabled_ && started_;
        config.audio_graph = sessionConfig_.audioGraph;
        config.music_path = musicFile_;
        config.volume_percent = musicVolume_;
    }
    // With an error code, exists returns false for a path that cannot be examined where the other
    // overload would throw and end the tick.
    std::error_code missing;
    const bool plays = program != nullptr && program->is_loaded && IsPlaying(*program) && enabled &&
                       config.audio_graph != nullptr && !config.music_path.empty() &&
                       std::filesystem::exists(config.music_path, missing);
    if (plays)
    {
        config.ffmpeg_runtime_path = MediaRuntimeLocation().value_or(std::filesystem::path());
        if (music_.Start(std::move(config)).Succeeded())
        {
            return;
        }
    }
    // Reached when the music should not play and also when Start failed, so music still running
    // from before is stopped in both cases.
    if (music_.Snapshot().active)
    {
        music_.Stop();
    }
}

// Channel sinks get the frame's own time, duration and sequence, unlike the program sink, whose
// stamps come from a clock of its own.
void ReplayBufferSession::SubmitPlaybackChannelVideo(ReplayChannelId channel, const ReplayDecodedVideoFrame& frame)
{
    const std::wstring_view id = SinkSourceId(ChannelSink(channel));
    if (std::shared_ptr<Runtime::Av::IRuntimeVideoSink> sink = SinkOf(id))
    {
        SubmitReplayDecodedFrame(*sink, frame, ReplayFrameOwnStamp(frame),
                                 {id, L"replay-playback", L"Replay channel CPU video frame"});
    }
}

// For a picture rendered from a transition. Its view keeps the timing the renderer gave it, and
// the lease goes along as the texture's owner.
void ReplayBufferSession::SubmitPlaybackChannelVideo(ReplayChannelId channel,
                                                     const Graphics::GraphicsOutputVideoFrame& frame)
{
    if (!HasGraphicsOutputGpuTexturePayload(frame))
    {
        return;
    }
    if (std::shared_ptr<Runtime::Av::IRuntimeVideoSink> sink = SinkOf(SinkSourceId(ChannelSink(channel))))
    {
        SubmitReplayGpuTextureFrame(*sink, frame.GpuTextureFrameView(), frame.lease);
    }
}

// The program picture can come from channel A or B, whose frames carry unrelated times.
// programVideoClock_ therefore stamps them, which keeps one timeline when the program changes
// channel or clip.
void ReplayBufferSession::SubmitPlaybackProgramVideo(const ReplayDecodedVideoFrame& frame)
{
    std::shared_ptr<Runtime::Av::IRuntimeVideoSink> sink = SinkOf(Graphics::kReplayProgramSourceId);
    if (!sink)
    {
        return;
    }
    ReplayFrameStamp stamp;
    {
        std::lock_guard lock(mutex_);
        // A duration below 1 ns is replaced by one tick, 16,666,667 ns. The sink was looked up
        // before, so the clock does not advance for a picture that has nowhere to go.
        const ReplayProgramStamp program =
            programVideoClock_.Stamp(frame.duration_ns >= 1 ? frame.duration_ns : kTickNanoseconds);
        stamp = {program.presentationTimeNs, program.durationNs, program.sequence, program.discontinuityFlags};
    }
    SubmitReplayDecodedFrame(*sink, frame, stamp,
                             {Graphics::kReplayProgramSourceId, L"replay-playback", L"Replay program CPU video frame"});
}

void ReplayBufferSession::SubmitPlaybackProgramVideo(const Graphics::GraphicsOutputVideoFrame& frame)
{
    if (!HasGraphicsOutputGpuTexturePayload(frame))
    {
        return;
    }
    std::shared_ptr<Runtime::Av::IRuntimeVideoSink> sink = SinkOf(Graphics::kReplayProgramSourceId);
    if (!sink)
    {
        return;
    }
    // The view's own timing is replaced with stamps from the same clock the decoded pictures use,
    // so going into a transition and out of it does not break the program's sequence.
    OrvexRuntimeGpuTextureFrameView view = frame.GpuTextureFrameView();
    {
        std::lock_guard lock(mutex_);
        const ReplayProgramStamp program = programVideoClock_.Stamp(kTickNanoseconds);
        view.presentationTime =
            Media::Sources::Playback::NanosecondMediaTime(program.presentationTimeNs, program.discontinuityFlags);
        view.duration = Media::Sources::Playback::NanosecondMediaTime(program.durationNs);
        view.sequenceNumber = program.sequence;
    }
    SubmitReplayGpuTextureFrame(*sink, view, frame.lease);
}

void ReplayBufferSession::SubmitPlaybackQuadVideo(ReplayQuadChannelId quad, const ReplayDecodedVideoFrame& frame)
{
    const std::wstring_view id = SinkSourceId(quad == ReplayQuadChannelId::D ? kSinkQuadD : kSinkQuadC);
    if (std::shared_ptr<Runtime::Av::IRuntimeVideoSink> sink = SinkOf(id))
    {
        SubmitReplayDecodedFrame(*sink, frame, ReplayFrameOwnStamp(frame),
                                 {id, L"replay-quad-playback", L"Replay Quad channel CPU video frame"});
    }
}

// Puts the outgoing and the incoming picture into the channel's two transition sinks, then has the
// graphics session render the transition from those sources. The order matters, because the
// request names the sources by id and not the pictures themselves. True means out holds a complete
// GPU frame.
bool ReplayBufferSession::SubmitPlaybackTransitionVideo(ReplayChannelId channel,
                                                        const ReplayChannelVideoReadResult& read,
                                                        Graphics::GraphicsOutputVideoFrame& out)
{
    const auto usable = [](const ReplayDecodedVideoFrame& frame)
    { return IsReplayGpuFrame(frame) || IsReplayCpuFrame(frame); };
    // Both pictures are checked before either is submitted, so an unusable incoming one does not
    // leave a new outgoing one behind in its sink.
    if (!usable(read.frame) || !usable(read.transition_frame))
    {
        return false;
    }
    const bool b = channel == ReplayChannelId::B;
    const std::wstring_view fromId = SinkSourceId(b ? kSinkTransitionFromB : kSinkTransitionFromA);
    const std::wstring_view toId = SinkSourceId(b ? kSinkTransitionToB : kSinkTransitionToA);
    Graphics::GraphicsSession* graphics = nullptr;
    std::shared_ptr<Runtime::Av::IRuntimeVideoSink> from;
    std::shared_ptr<Runtime::Av::IRuntimeVideoSink> to;
    {
        std::lock_guard lock(mutex_);
        graphics = sessionConfig_.graphics;
        // kSinkTransitionToB is the highest position used, so at least nine sinks must exist
        // before any of the four is indexed.
        if (!started_ || graphics == nullptr || replaySinks_.size() <= kSinkTransitionToB)
        {
            return false;
        }
        from = replaySinks_[b ? kSinkTransitionFromB : kSinkTransitionFromA];
        to = replaySinks_[b ? kSinkTransitionToB : kSinkTransitionToA];
    }
    // The empty diagnostic texts keep these intermediate pictures out of the frame diagnostics. If
    // the first sink refuses its picture, the second is not tried.
    if (!from || !to || !SubmitReplayDecodedFrame(*from, read.frame, ReplayFrameOwnStamp(read.frame), {}) ||
        !SubmitReplayDecodedFrame(*to, read.transition_frame, ReplayFrameOwnStamp(read.transition_frame), {}))
    {
        return false;
    }
    Graphics::GraphicsReplayTransitionFrameRequest request;
    request.streamId = b ? L"replay-event-transition-b" : L"replay-event-transition-a";
    request.outgoingSourceId = std::wstring(fromId);
    request.incomingSourceId = std::wstring(toId);
    // The rendered frame takes the outgoing picture's size, with 0 raised to 1. Progress outside
    // its range is pulled in, so 1.2 renders as 1.0.
    request.width = std::max<std::uint32_t>(read.frame.width, 1);
    request.height = std::max<std::uint32_t>(read.frame.height, 1);
    request.progress = std::clamp(read.transition_progress, 0.0, 1.0);
    request.transition = read.transition;
    request.capabilities.flags = kReplayCaptureFlags;
    request.capabilities.consumerId = request.streamId;
    request.capabilities.purpose = Graphics::kReplayTransitionPurpose;
    out = graphics->CaptureReplayTransitionFrame(request);
    return HasGraphicsOutputGpuTexturePayload(out);
}

// Renders the current feed of a recorded input at the recording size and hands it to a channel or
// quad sink. It returns false if the input is not part of the recording, the session has moved on
// or the sink did not take the frame.
bool ReplayBufferSession::SubmitLiveVideo(std::size_t sinkIndex, std::uint32_t slot, bool quad, std::wstring_view label,
                                          std::wstring_view purpose)
{
    if (slot == 0)
    {
        return false;
    }
    Graphics::GraphicsSession* graphics = nullptr;
    Graphics::GraphicsOutputFrameRequest request;
    std::shared_ptr<Runtime::Av::IRuntimeVideoSink> sink;
    {
        std::lock_guard lock(mutex_);
        const bool running = recorderState_ == kReplayRecorderStarting || recorderState_ == kReplayRecorderRecording ||
                             recorderState_ == kReplayRecorderStopping;
        // The caller works from a snapshot taken earlier in the tick. Checking again under the
        // lock drops the request if the mode, the recorder state, the selected input or the quad
        // view has changed since.
        if (!started_ || liveMode_ != 1 || !running || channelInputs_[sinkIndex] != slot || (quad && !quadMode_) ||
            sessionConfig_.graphics == nullptr || sinkIndex >= replaySinks_.size())
        {
            return false;
        }
        const auto input =
            std::find_if(config_.inputs.begin(), config_.inputs.end(),
                         [slot](const ReplayCaptureInputSlot& candidate) { return candidate.slot == slot; });
        if (input == config_.inputs.end())
        {
            return false;
        }
        // Everything the capture needs is copied here, so the rendering below runs without mutex_.
        graphics = sessionConfig_.graphics;
        sink = replaySinks_[sinkIndex];
        request.feed = input->visualFeed;
        request.width = config_.width;
        request.height = config_.height;
    }
    request.canvasCoverage = 1.0;
    request.displayKind = kLiveCaptureDisplayKind;
    request.capabilities.flags = kReplayCaptureFlags;
    request.streamId = std::wstring(label);
    request.requesterId = std::wstring(label);
    request.requesterArea = std::wstring(purpose);
    request.capabilities.purpose = std::wstring(purpose);
    const Graphics::GraphicsOutputVideoFrame frame = graphics->CaptureOutputFrame(request, {});
    if (!HasGraphicsOutputGpuTexturePayload(frame) || !sink)
    {
        return false;
    }
    return SubmitReplayGpuTextureFrame(*sink, frame.GpuTextureFrameView(), frame.lease) == ORVEX_RUNTIME_QUEUE_ADMITTED;
}

// The sink for a slot is made when its first still arrives and is then kept in the loop state
// until the input disappears or the previews are torn down.
void ReplayBufferSession::SubmitRecordedInputPreviewVideo(PlaybackLoopState& loop, std::uint32_t slot,
                                                          const ReplayDecodedVideoFrame& frame)
{
    if (slot == 0)
    {
        return;
    }
    // Looking the slot up adds an empty entry if there is none, and the reference lets the code
    // below fill it in place. An entry left empty by a failed creation is tried again with the
    // next still.
    std::shared_ptr<Runtime::Av::IRuntimeVideoSink>& sink = loop.previewSinks[slot];
    Graphics::GraphicsSession* graphics = nullptr;
    {
        std::lock_guard lock(mutex_);
        graphics = sessionConfig_.graphics;
    }
    if (!sink && graphics != nullptr)
    {
        try
        {
            sink = graphics->CreateSourceVideoSink(Graphics::ReplayRecordedInputSourceId(slot), 4);
        }
        catch (...)
        {
            // The creation ran unlocked, so the lock is taken here just to record the failure on
            // the session.
            std::lock_guard lock(mutex_);
            FailLocked(MakeLocalizedReplayResult(ReplayErrorCode::OperationFailed,
                                                 L"native.0c6f4d06a28dd2cc.ReplayBufferSession1"));
            return;
        }
    }
    if (!sink)
    {
        return;
    }
    const std::wstring id = Graphics::ReplayRecordedInputSourceId(slot);
    SubmitReplayDecodedFrame(*sink, frame, ReplayFrameOwnStamp(frame),
                             {id, L"replay-recorded-input-preview", L"Replay recorded-input preview CPU video frame"});
}

// Runs on every tick while the stills are off, where the first check makes it return at once, and
// a last time when the playback thread ends.
void ReplayBufferSession::TearDownRecordedInputPreviews(PlaybackLoopState& loop) noexcept
{
    if (!loop.previewsActive && loop.previewSinks.empty())
    {
        return;
    }
    Graphics::GraphicsSession* graphics = nullptr;
    {
        std::lock_guard lock(mutex_);
        graphics = sessionConfig_.graphics;
    }
    // An exception leaving this noexcept function would end the process. It is swallowed here, and
    // the local sinks, positions and read states are still dropped below.
    try
    {
        if (graphics != nullptr)
        {
            for (const auto& entry : loop.previewSinks)
            {
                graphics->RemoveSourceFrames(Graphics::ReplayRecordedInputSourceId(entry.first));
            }
        }
    }
    catch (...)
    {
    }
    loop.previewSinks.clear();
    loop.previewPositions.clear();
    loop.previewReads.clear();
    loop.previewsActive = false;
}

// Shows a still of each available input at the review position while all angles are shown outside
// live mode. It copies what it needs under the lock, then decodes unlocked, and an input whose
// target has not moved is not read again.
void ReplayBufferSession::UpdateRecordedInputPreviews(PlaybackLoopState& loop)
{
    std::unique_lock lock(mutex_);
    // Without an output coordinator there is no FFmpeg to decode the stills with.
    const bool coordinator = static_cast<bool>(sessionConfig_.mediaRuntimeLocation);
    if (liveMode_ == 1 || !showAllAngles_ || reviewPosition_ <= 0 || sessionConfig_.graphics == nullptr || !coordinator)
    {
        // TearDownRecordedInputPreviews takes mutex_ itself, so it has to be released first.
        lock.unlock();
        TearDownRecordedInputPreviews(loop);
        return;
    }
    const std::int64_t now = SteadyNanoseconds();
    // After a refresh at 0 ms, the ticks before 100 ms end here and leave the stills as they are.
    if (now < loop.previewRefreshDeadline)
    {
        loop.previewsActive = true;
        return;
    }
    const std::vector<std::uint32_t> inputs = availableEventInputs_;
    const std::vector<ReplayBufferSegmentSnapshot> segments = CurrentSegmentsLocked();
    const std::int64_t review = reviewPosition_;
    Graphics::GraphicsSession* graphics = sessionConfig_.graphics;
    lock.unlock();
    // Set before the decoding, so the interval counts from the start of a refresh, and an
    // exception while reading does not bring the next attempt forward.
    loop.previewRefreshDeadline = SaturatingAdd(now, kPreviewRefreshNanoseconds);
    const std::filesystem::path ffmpeg = MediaRuntimeLocation().value_or(std::filesystem::path());

    // Drops inputs that are no longer available. The stored position has to go with the sink: if
    // the input came back at the same target, it would count as already shown and stay blank.
    for (auto entry = loop.previewSinks.begin(); entry != loop.previewSinks.end();)
    {
        if (std::find(inputs.begin(), inputs.end(), entry->first) == inputs.end())
        {
            graphics->RemoveSourceFrames(Graphics::ReplayRecordedInputSourceId(entry->first));
            loop.previewPositions.erase(entry->first);
            loop.previewReads.erase(entry->first);
            entry = loop.previewSinks.erase(entry);
        }
        else
        {
            ++entry;
        }
    }
    // A separate pass, because an input whose reads gave no picture has a read state but no sink
    // and is missed by the loop above.
    for (auto entry = loop.previewReads.begin(); entry != loop.previewReads.end();)
    {
        entry = std::find(inputs.begin(), inputs.end(), entry->first) == inputs.end() ? loop.previewReads.erase(entry)
                                                                                      : std::next(entry);
    }

    for (const std::uint32_t slot : inputs)
    {
        if (slot == 0)
        {
            continue;
        }
        // Starts as an inverted range, so an input found in no usable segment still has start
        // above end and is skipped below.
        std::int64_t start = std::numeric_limits<std::int64_t>::max();
        std::int64_t end = std::numeric_limits<std::int64_t>::min();
        for (const ReplayBufferSegmentSnapshot& segment : segments)
        {
            if (segment.startTime < segment.endTime &&
                std::find(segment.inputSlots.begin(), segment.inputSlots.end(), slot) != segment.inputSlots.end())
            {
                // Takes the earliest start and the latest end, so gaps are covered too: segments
                // of 0 to 10 s and 20 to 30 s give 0 to 30 s.
                start = std::min(start, segment.startTime);
                end = std::max(end, segment.endTime);
            }
        }
        if (start >= end)
        {
            continue;
        }
        // The end does not belong to the range, hence the 1 ns less: with 0 to 30 s and a review
        // position of 45 s, the still comes from the last nanosecond before 30 s.
        const std::int64_t target = std::clamp(review, start, end - 1);
        const auto shown = loop.previewPositions.find(slot);
        if (shown != loop.previewPositions.end() && shown->second == target)
        {
            continue;
        }
        // Kept per input between refreshes and passed to each read, so it must not be shared
        // between slots.
        std::unique_ptr<ReplayVideoReadState>& state = loop.previewReads[slot];
        if (!state)
        {
            state = std::make_unique<ReplayVideoReadState>();
        }
        const ReplayVideoFrameReadResult read =
            ReadReplayVideoFrameAt(*state, segments, start, end, target, slot, ReplayVideoFrameMemoryRequirement::Any,
                                   graphics->AcquireNativeGpuContext(), ffmpeg);
        // The position is stored only after a successful read, so a failed one is tried again at
        // the next refresh even if the target stays put.
        if (read.result.Succeeded() && read.has_frame)
        {
            SubmitRecordedInputPreviewVideo(loop, slot, read.frame);
            loop.previewPositions[slot] = target;
        }
    }
    loop.previewsActive = true;
}

// Registers the program's input with the audio graph the first time there is sound to submit, and
// afterwards just confirms it. The registration runs without mutex_, which is why the session is
// looked at again before the flag is set.
bool ReplayBufferSession::EnsurePlaybackProgramAudioInput()
{
    Audio::AudioGraphSession* graph = nullptr;
    std::wstring id;
    {
        std::lock_guard lock(mutex_);
        if (!started_ || sessionConfig_.audioGraph == nullptr || programAudioInputId_.empty())
        {
            return false;
        }
        if (programAudioInputRegistered_)
        {
            return true;
        }
        graph = sessionConfig_.audioGraph;
        id = programAudioInputId_;
    }
    try
    {
        Audio::AudioInputDescriptor descriptor;
        descriptor.id = id;
        // The input is declared in the graph's own current format, not in that of the blocks,
        // which bring theirs along in each view.
        descriptor.format = graph->Snapshot().format;
        descriptor.queueDepth = kProgramAudioQueueDepth;
        graph->RegisterInput(std::move(descriptor));
    }
    catch (...)
    {
        return false;
    }
    std::lock_guard lock(mutex_);
    // While unlocked, the session may have stopped or been given another graph or input id. If
    // not, the clock starts afresh and marks a break, so the first block is not taken as a
    // continuation of earlier sound. If so, the registration is taken back below.
    if (started_ && sessionConfig_.audioGraph == graph && programAudioInputId_ == id)
    {
        programAudioInputRegistered_ = true;
        programAudioClock_.Reset();
        programAudioClock_.MarkDiscontinuity();
        return true;
    }
    try
    {
        graph->RemoveInput(id);
    }
    catch (...)
    {
    }
    return false;
}

// Prepares the decoded blocks for direction and speed, then submits them one by one with stamps
// from the program's audio clock, so the mix sees one timeline whatever clip or channel the sound
// came from.
void ReplayBufferSession::SubmitPlaybackProgramAudio(std::vector<ReplayDecodedAudioBlock> blocks, bool reverse,
                                                     std::int32_t speedPercent)
{
    if (blocks.empty())
    {
        return;
    }
    for (const ReplayDecodedAudioBlock& block :
         PrepareReplayProgramAudioBlocks(std::move(blocks), reverse, speedPercent))
    {
        // Asked for each block, because the session can stop between two of them; the remaining
        // blocks are then dropped.
        if (!EnsurePlaybackProgramAudioInput())
        {
            return;
        }
        OrvexRuntimeAudioBlockView view{};
        view.size = sizeof(view);
        view.format = block.format;
        // All channels lie interleaved in one plane: for stereo in 4-byte samples the stride is 8
        // bytes, and 480 frames take 3,840 bytes.
        view.planes[0].size = sizeof(OrvexRuntimeAudioPlaneView);
        view.planes[0].data = block.samples.data();
        view.planes[0].byteLength = block.samples.size() * sizeof(float);
        view.planes[0].strideBytes = block.format.bytesPerSample * block.format.channelCount;
        view.frameCount = static_cast<std::uint64_t>(block.frame_count);
        Audio::AudioGraphSession* graph = nullptr;
        std::wstring id;
        {
            std::lock_guard lock(mutex_);
            // The duration is measured on the prepared block, so the clock advances by what will
            // be heard. The stamp is taken under the same lock as the graph and id it is submitted
            // with.
            const ReplayProgramStamp program = programAudioClock_.Stamp(ReplayAudioBlockDuration(block));
            view.presentationTime = Media::Sources::Playback::NanosecondMediaTime(program.presentationTimeNs);
            view.duration = Media::Sources::Playback::NanosecondMediaTime(program.durationNs);
            view.sequenceNumber = program.sequence;
            view.discontinuityFlags = program.discontinuityFlags;
            graph = sessionConfig_.audioGraph;
            id = programAudioInputId_;
        }
        if (graph == nullptr)
        {
            return;
        }
        // The view points into block.samples, which lives only until the loop over the prepared
        // blocks ends.
        graph->SubmitInputBlock(id, view, nullptr);
    }
}

} // namespace Orvex::Native::Replay
